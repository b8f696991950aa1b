// The mode configuration every DRM device embeds: the registry of its
// mode-setting objects, the limits and capabilities the driver declares, the
// standard properties, the driver's configuration operations and the locks
// over all of it.
#pragma once

#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/idr.h"
#include "include/kernel/list.h"
#include "include/kernel/llist.h"
#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_device;
struct drm_file;
struct drm_display_mode;
struct drm_framebuffer;
struct drm_format_info;
struct drm_mode_fb_cmd2;
struct drm_atomic_state;
struct drm_property;
enum drm_mode_status : int;

// The driver's configuration operations.  Every slot may be empty.
struct drm_mode_config_funcs {
  // Add-framebuffer requests: a new framebuffer or an error pointer.  Sleeps.
  drm_framebuffer* (*fb_create)(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd);
  // A description for driver-specific formats, or none for the core table.
  const drm_format_info* (*get_format_info)(const drm_mode_fb_cmd2* cmd);
  // Hot-plug event of the helper library; mode-configuration mutex not held.
  void (*output_poll_changed)(drm_device* dev);
  // Device-wide mode check after the basic rules (0 = OK).  Must not sleep.
  drm_mode_status (*mode_valid)(drm_device* dev, const drm_display_mode* mode);
  // Transaction check: 0 or the refusing error.  Modeset locks held.
  int (*atomic_check)(drm_device* dev, drm_atomic_state* state);
  // Commit (with nonblock the work may finish later); a filled slot also marks
  // the device as one that uses atomic mode setting.
  int (*atomic_commit)(drm_device* dev, drm_atomic_state* state, bool nonblock);
  drm_atomic_state* (*atomic_state_alloc)(drm_device* dev);
  void (*atomic_state_clear)(drm_atomic_state* state);
  void (*atomic_state_free)(drm_atomic_state* state);
};

struct drm_mode_config {
  ::orv::mutex mutex;  // "&dev->mode_config.mutex": the outer display lock
  struct drm_modeset_lock connection_mutex;
  struct drm_modeset_acquire_ctx* acquire_ctx;  // set only inside drm_modeset_lock_all
  ::orv::mutex idr_mutex;  // object_idr and tile_idr
  idr object_idr;
  idr tile_idr;
  ::orv::mutex fb_lock;
  int num_fb;
  list_head fb_list;
  // Connectors: the list lock masks interrupts.
  spinlock_t connector_list_lock;
  int num_connector;
  ida connector_ida;
  list_head connector_list;
  llist_head connector_free_list;
  work_struct connector_free_work;
  int num_encoder;
  list_head encoder_list;
  int num_total_plane;
  list_head plane_list;
  int num_crtc;
  list_head crtc_list;
  list_head property_list;
  list_head privobj_list;
  int min_width, min_height;
  int max_width, max_height;
  const drm_mode_config_funcs* funcs;
  u32 fb_base;
  // Output polling of the helper library.
  bool poll_enabled;
  bool poll_running;
  bool delayed_event;
  delayed_work output_poll_work;
  ::orv::mutex blob_lock;  // property_blob_list and every file's blobs
  list_head property_blob_list;
  // Standard properties.
  drm_property* edid_property;
  drm_property* dpms_property;
  drm_property* path_property;
  drm_property* tile_property;
  drm_property* link_status_property;
  drm_property* plane_type_property;
  drm_property* prop_src_x;
  drm_property* prop_src_y;
  drm_property* prop_src_w;
  drm_property* prop_src_h;
  drm_property* prop_crtc_x;
  drm_property* prop_crtc_y;
  drm_property* prop_crtc_w;
  drm_property* prop_crtc_h;
  drm_property* prop_fb_id;
  drm_property* prop_in_fence_fd;
  drm_property* prop_out_fence_ptr;
  drm_property* prop_crtc_id;
  drm_property* prop_fb_damage_clips;
  drm_property* prop_active;
  drm_property* prop_mode_id;
  drm_property* prop_vrr_enabled;
  drm_property* dvi_i_subconnector_property;
  drm_property* dvi_i_select_subconnector_property;
  drm_property* dp_subconnector_property;
  drm_property* tv_subconnector_property;
  drm_property* tv_select_subconnector_property;
  drm_property* tv_mode_property;
  drm_property* tv_left_margin_property;
  drm_property* tv_right_margin_property;
  drm_property* tv_top_margin_property;
  drm_property* tv_bottom_margin_property;
  drm_property* tv_brightness_property;
  drm_property* tv_contrast_property;
  drm_property* tv_flicker_reduction_property;
  drm_property* tv_overscan_property;
  drm_property* tv_saturation_property;
  drm_property* tv_hue_property;
  drm_property* scaling_mode_property;
  drm_property* aspect_ratio_property;
  drm_property* content_type_property;
  drm_property* degamma_lut_property;
  drm_property* degamma_lut_size_property;
  drm_property* ctm_property;
  drm_property* gamma_lut_property;
  drm_property* gamma_lut_size_property;
  drm_property* suggested_x_property;
  drm_property* suggested_y_property;
  drm_property* non_desktop_property;
  drm_property* panel_orientation_property;
  drm_property* writeback_fb_id_property;
  drm_property* writeback_pixel_formats_property;
  drm_property* writeback_out_fence_ptr_property;
  drm_property* hdr_output_metadata_property;
  // Capabilities (reported by GET_CAP).
  u32 preferred_depth, prefer_shadow;
  bool quirk_addfb_prefer_xbgr_30bpp;  // legacy 32/30 becomes XB30
  bool quirk_addfb_prefer_host_byte_order;
  bool fbdev_use_iomem;
  bool async_page_flip;
  bool allow_fb_modifiers;
  bool normalize_zpos;
  drm_property* modifiers_property;  // "IN_FORMATS"
  u32 cursor_width, cursor_height;
  drm_atomic_state* suspend_state;
  const void* helper_private;
};


[[nodiscard]] int drm_mode_config_init(drm_device* dev);
void drm_mode_config_init_release(drm_device* dev, void* ptr);
void drm_mode_config_cleanup(drm_device* dev);
void drm_mode_config_reset(drm_device* dev);
[[nodiscard]] int drm_modeset_register_all(drm_device* dev);
void drm_modeset_unregister_all(drm_device* dev);
void drm_mode_config_validate(drm_device* dev);
int drm_mode_getresources(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
