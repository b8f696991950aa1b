// The device's display-manager record (`adev->dm`): the Display Core and
// the lock that guards it, firmware, work queues, interrupt tables,
// backlight and audio data.  Kept apart from the display manager's other
// declarations so that the device record can hold it without the Display
// Core's headers.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"

namespace orv {

struct dc;
struct dc_stream_state;
struct dmub_srv;
struct dmub_srv_fb_info;
struct firmware;
struct zeduve_bo;
struct zeduve_device;
struct zeduve_cgs_device;
struct zeduve_ip_block_version;
struct dc_link;
struct dc_sink;
struct dc_state;
struct dc_plane_state;
struct dc_plane_cap;
struct ddc_service;
struct backlight_device;
struct workqueue_struct;
struct drm_device;
struct dmub_notification;
struct zeduve_dm_connector;
struct zeduve_encoder;
struct zeduve_mode_info;
struct drm_mode_config_funcs;
struct mod_zuvedaza;
struct device;

// The number of Display Core interrupt sources and DMUB notification types
// the display manager keeps tables for.
inline constexpr int DM_IRQ_SOURCES = 99;
inline constexpr int DM_DMUB_NOTIFY_TYPES = 6;
inline constexpr int DM_MAX_EDPS = 2;
// CRTCs whose interrupt side the display manager reaches.
inline constexpr int DM_IRQ_CRTCS = 6;

// What the interrupt handlers get: the device and the source.
struct common_irq_params {
  zeduve_device* adev;
  u32 irq_src;
  u64 previous_timestamp;
};

// The backlight range of one panel.
struct dm_backlight_caps {
  u8 ext_caps;
  u32 aux_min_input_signal;
  u32 aux_max_input_signal;
  int min_input_signal;
  int max_input_signal;
  bool caps_valid;
  bool aux_support;
};

// One HPD RX offload queue per link (the hot-plug handling fills the rest).
struct hpd_rx_irq_offload_work_queue {
  workqueue_struct* wq;
  dc_link* link;
  zeduve_dm_connector* aconnector;
  bool is_handling_link_loss;
  spinlock_t offload_lock;   // interrupt masking: guards is_handling_link_loss
};

// The audio component the display manager binds: the audio side's device
// and the operations it reads the ELD through.
struct drm_audio_component;
struct drm_audio_component_ops {
  int (*get_eld)(device* kdev, int port, int pipe, bool* enabled, unsigned char* buf, int max_bytes);
};
// What the audio side gives the display manager: its data and the call
// that tells it a pin's ELD changed (device -1: any device of the pin).
struct drm_audio_component_audio_ops {
  void* audio_ptr;
  void (*pin_eld_notify)(void* audio_ptr, int port, int dev_id);
};
struct drm_audio_component {
  device* dev;
  const drm_audio_component_ops* ops;
  const drm_audio_component_audio_ops* audio_ops;   // null until the audio side binds
};

using dmub_notify_callback = void (*)(zeduve_device* adev, dmub_notification* notify);

struct zeduve_display_manager {
  struct dc* dc;   // the Display Core; null on the legacy display path
  struct dmub_srv* dmub_srv;            // the DMUB service, on chips with a DMUB firmware
  dmub_srv_fb_info* dmub_fb_info;  // where its windows lie in dmub_bo
  const firmware* dmub_fw;
  zeduve_bo* dmub_bo;
  u64 dmub_bo_gpu_addr;
  void* dmub_bo_cpu_addr;
  u32 dmcub_fw_version;            // the DMUB file header's version word
  mutex dc_lock;   // "&adev->dm.dc_lock": held while the Display Core is programmed
  list_head da_list;  // GPU buffers handed to the Display Core (dal_allocation), newest first
  const firmware* dmcu_fw;
  u32 dmcu_fw_version;

  // Filled by the display manager's block.
  dmub_notification* dmub_notify;   // the latest DMUB notification, when notifications are on
  dmub_notify_callback dmub_callback[DM_DMUB_NOTIFY_TYPES];
  bool dmub_thread_offload[DM_DMUB_NOTIFY_TYPES];
  zeduve_cgs_device* cgs_device;
  zeduve_device* adev;
  drm_device* ddev;
  u16 display_indexes_num;          // CRTCs created: the Display Core's stream count
  drm_private_obj atomic_obj;       // its state holds the display manager's validation state
  bool atomic_obj_initialized;
  mutex audio_lock;                 // "&adev->dm.audio_lock"
  drm_audio_component* audio_component;
  bool audio_registered;
  list_head irq_handler_list_low_tab[DM_IRQ_SOURCES];
  list_head irq_handler_list_high_tab[DM_IRQ_SOURCES];
  common_irq_params pflip_params[7];
  common_irq_params vblank_params[6];
  common_irq_params vline0_params[6];
  common_irq_params vupdate_params[6];
  common_irq_params dmub_trace_params[1];
  common_irq_params dmub_outbox_params[1];
  backlight_device* backlight_dev[DM_MAX_EDPS];
  const dc_link* backlight_link[DM_MAX_EDPS];
  u8 num_of_edps;
  dm_backlight_caps backlight_caps[DM_MAX_EDPS];
  mod_zuvedaza* zuvedaza_module;
  workqueue_struct* vblank_control_workqueue;
  drm_atomic_state* cached_state;
  dc_state* cached_dc_state;
  struct {
    zeduve_bo* bo;
    u64 gpu_addr;
    void* cpu_addr;
  } compressor;
  int active_vblank_irq_count;
  hpd_rx_irq_offload_work_queue* hpd_rx_offload_wq;   // one per link
  u32 hpd_rx_offload_wq_count;
  drm_encoder* mst_encoders;        // one per display index (the MST glue's)
  bool force_timing_sync;
  completion dmub_aux_transfer_done;
  workqueue_struct* delayed_hpd_wq;
  u32 brightness[DM_MAX_EDPS];
  u32 actual_brightness[DM_MAX_EDPS];
  // The interrupt tables' lock (interrupt masking).
  spinlock_t irq_handler_list_table_lock;
};

}  // namespace orv
