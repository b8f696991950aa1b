// Calls of the hot-plug, suspend and resume handling into work that is not in the tree yet: the
// Display Core's DP short-pulse handling and the connector's MST topology
// manager and DRM AUX channel, and the panel's backlight level.  Their stand-ins are weak definitions in
// zeduve_dm_pending_hpd.cpp, so the real ones replace them without edits.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct drm_dp_aux;
struct drm_dp_mst_topology_mgr;
struct zeduve_dm_connector;

// What a DP sink reports with a short pulse, in the order it is read.
union hpd_irq_data {
  struct {
    u8 sink_cnt;             // bits 0-5 sink count
    u8 device_service_irq;   // 0x02 automated test, 0x10 down reply, 0x20 up request
    u8 lane01_status;
    u8 lane23_status;
    u8 lane_status_updated;  // bit 0 inter-lane align done
    u8 sink_status;
  } bytes;
  u8 raw[6];
};
static_assert(sizeof(hpd_irq_data) == 6);

// The Display Core's short-pulse handling of a link.
bool dc_link_handle_hpd_rx_irq(dc_link* link, hpd_irq_data* out_hpd_irq_dpcd_data, bool* out_link_loss,
                               bool defer_handling, bool* has_left_work);
bool dc_link_check_link_loss_status(dc_link* link, const hpd_irq_data* hpd_irq_dpcd_data);
bool dc_link_dp_allow_hpd_rx_irq(const dc_link* link);
void dc_link_dp_handle_link_loss(dc_link* link);
void dc_link_dp_handle_automated_test(dc_link* link);

// The connector's MST topology manager and its link's DRM AUX channel, or
// null while the connector has none.
drm_dp_mst_topology_mgr* zeduve_dm_connector_mst_mgr(zeduve_dm_connector* aconnector);
drm_dp_aux* zeduve_dm_connector_dp_aux(zeduve_dm_connector* aconnector);

// Sets the panel's backlight to a user brightness (panel capabilities).
struct zeduve_display_manager;
void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness);

}  // namespace orv
