// The display manager's hot-plug handling: the connectors' hot-plug and
// short-pulse handlers, the per-link HPD RX offload work (link-loss
// recovery, compliance tests), DMUB hot-plug notifications, emulated
// detection of forced connectors, and bringing a connector up to date after
// detection (sink, EDID property, panel capabilities, sub-connector type,
// restoring the previous setting when a display comes back).
#pragma once

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct dc_link;
struct drm_dp_aux;
struct drm_dp_mst_topology_mgr;
struct dmub_notification;

// "zeduve.backlight": -1 as the panel says, 0 forces PWM, 1 forces AUX backlight.
extern int zeduve_backlight;

// Rounds of MST sideband processing one short pulse may take.
inline constexpr int DM_MAX_MST_ESI_ROUNDS = 30;

// One deferred short pulse: freed by its work function.
struct hpd_rx_irq_offload_work {
  work_struct work;
  hpd_irq_data data;
  hpd_rx_irq_offload_work_queue* offload_wq;
};

// A DMUB notification handed to "zeduve_dm_hpd_wq": the work owns its copy.
struct dmub_hpd_wrk {
  work_struct handle_hpd_work;
  dmub_notification* dmub_notify;
  zeduve_device* adev;
};

// What the short-pulse handling calls of the Display Core's DP handling
// and of the connector's MST side.  Tests substitute a table of fakes with
// `dm_set_hpd_rx_funcs` (null restores the built one); nothing else changes
// it at run time.
struct dm_hpd_rx_funcs {
  bool (*handle_hpd_rx_irq)(dc_link* link, hpd_irq_data* data, bool* link_loss, bool defer, bool* has_left_work);
  bool (*allow_hpd_rx_irq)(const dc_link* link);
  bool (*check_link_loss_status)(dc_link* link, const hpd_irq_data* data);
  void (*handle_link_loss)(dc_link* link);              // dc_lock held
  void (*handle_automated_test)(dc_link* link);         // dc_lock held
  // The connector's MST manager and AUX channel (null: none), whether the
  // manager is in MST mode, and the DPCD and MST calls made through them.
  drm_dp_mst_topology_mgr* (*mst_mgr)(zeduve_dm_connector* aconnector);
  drm_dp_aux* (*dp_aux)(zeduve_dm_connector* aconnector);
  bool (*mst_mode)(const drm_dp_mst_topology_mgr* mgr);
  ssize_t (*dpcd_read)(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);
  ssize_t (*dpcd_write)(drm_dp_aux* aux, unsigned int offset, void* buffer, size_t size);
  int (*mst_hpd_irq)(drm_dp_mst_topology_mgr* mgr, const u8* esi, bool* handled);
};
void dm_set_hpd_rx_funcs(const dm_hpd_rx_funcs* funcs);
const dm_hpd_rx_funcs* dm_hpd_rx_funcs_in_force();

// Registers every connector's hot-plug and short-pulse handlers (low
// context) and ties each link's offload entry to its connector.
void register_hpd_handlers(zeduve_device* adev);
// Low-context handlers; the argument is the connector.  They take hpd_lock.
void handle_hpd_irq(void* param);
void handle_hpd_irq_helper(zeduve_dm_connector* aconnector);
void handle_hpd_rx_irq(void* param);
// Reads and acknowledges MST sideband event indicators until the manager
// handles nothing more, at most DM_MAX_MST_ESI_ROUNDS rounds.
void dm_handle_mst_sideband_msg(zeduve_dm_connector* aconnector);
void schedule_hpd_rx_offload_work(hpd_rx_irq_offload_work_queue* offload_wq, const hpd_irq_data& data);
void dm_handle_hpd_rx_offload_work(work_struct* work);
// Waits until every link's offload queue is empty.
void hpd_rx_irq_work_suspend(zeduve_display_manager* dm);

// DMUB notifications: a type below DM_DMUB_NOTIFY_TYPES and a callback are
// stored (true); anything else is refused (false).
bool register_dmub_notify_callback(zeduve_device* adev, u32 type, dmub_notify_callback callback, bool offload);
void dmub_hpd_callback(zeduve_device* adev, dmub_notification* notify);
void dm_handle_hpd_work(work_struct* work);

// Detection of a forced connector with nothing attached.
void emulated_link_detect(dc_link* link);
// Link detection (dc_link_detect) of the connector's link, under dc_lock.
// The caller holds hpd_lock, and neither dc_lock nor a mode-setting lock.
bool dm_detect_link_locked(zeduve_dm_connector* aconnector, dc_detect_reason reason);
// Connector state after detection.  The caller holds hpd_lock.
void zeduve_dm_update_connector_after_detect(zeduve_dm_connector* aconnector);
void update_connector_ext_caps(zeduve_dm_connector* aconnector);
void update_subconnector_property(zeduve_dm_connector* aconnector);
// The AUX backlight input range from the sink's content light levels.
u32 dm_aux_max_input_signal(u8 max_cll);
u32 dm_aux_min_input_signal(u32 max_input, u8 min_cll);
// Forces a commit that restores the CRTC's setting when its stream's sink
// is no longer the connector's.  All mode-setting locks held.
void dm_restore_drm_connector_state(drm_device* dev, drm_connector* connector);

}  // namespace orv
