// The display manager: the device's `dm` record (the Display Core and the
// lock that guards it, firmware, work queues, backlight and audio data),
// the IP block that creates it, and the DRM objects it presents the Display
// Core through (planes, CRTCs, encoders, connectors) with their extended
// atomic states.  The port layer's cursor hooks read `dc`, `dc_lock` and the
// CRTC state's stream.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/i2c.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/wait.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_record.h"

namespace orv {

// A CRTC state of a display-manager CRTC: the generic state first, so the
// atomic helpers can duplicate and destroy it as theirs.
struct dm_crtc_state {
  drm_crtc_state base;
  dc_stream_state* stream;  // null when the CRTC drives no stream
  bool has_degamma;
  bool degamma_is_srgb;
  u32 update_type;          // the Display Core update type of the last check
  int active_planes;        // enabled non-cursor planes
  bool zuvedaza_timing_changed;
  bool zuvedaza_vrr_info_changed;
  bool dsc_force_changed;
  bool vrr_supported;
  mod_zuvedaza_config zuvedaza_config;
  dc_info_packet vrr_infopacket;
  int abm_level;
};

inline dm_crtc_state* to_dm_crtc_state(drm_crtc_state* state) { return container_of(state, dm_crtc_state, base); }

// A plane state with the Display Core plane the atomic check built.
struct dm_plane_state {
  drm_plane_state base;
  dc_plane_state* dc_state;   // referenced, or null
};
inline dm_plane_state* to_dm_plane_state(drm_plane_state* state) { return container_of(state, dm_plane_state, base); }

// A connector state with the display manager's scaling and panel settings.
struct dm_connector_state {
  drm_connector_state base;
  int scaling;                // 0 none, 1 full screen, 2 centre, 3 aspect
  u8 underscan_vborder;
  u8 underscan_hborder;
  bool underscan_enable;
  bool zuvedaza_capable;
  u8 abm_level;
  int vcpi_slots;
  u64 pbn;
};
inline dm_connector_state* to_dm_connector_state(drm_connector_state* state) {
  return container_of(state, dm_connector_state, base);
}

// The display manager's private atomic state: its Display Core validation state.
struct dm_atomic_state {
  drm_private_state base;
  dc_state* context;
};

// The I2C adapter of one link's DDC line.
struct zeduve_i2c_adapter {
  i2c_adapter base;
  struct ddc_service* ddc_service;
};

// The DSC settings a user forces on a connector.
inline constexpr u32 DSC_CLK_FORCE_DEFAULT = 0;
inline constexpr u32 DSC_CLK_FORCE_ENABLE = 1;
inline constexpr u32 DSC_CLK_FORCE_DISABLE = 2;
struct dsc_preferred_settings {
  u32 dsc_force_enable;          // DSC_CLK_FORCE_*
  u32 dsc_num_slices_v;
  u32 dsc_num_slices_h;
  u32 dsc_bits_per_pixel;        // 1/16 bit per pixel; 0: chosen by the search
};

// The display manager's connector: one per Display Core link.
struct zeduve_dm_connector {
  drm_connector base;
  int connector_id;           // link index; -1 after a failed initialisation
  struct dc_link* dc_link;
  struct dc_sink* dc_sink;    // referenced
  struct dc_sink* dc_em_sink;        // referenced (an emulated sink of a forced connector)
  const u8* edid;             // the sink's raw EDID, or null
  int num_modes;
  mutex hpd_lock;             // "&aconnector->hpd_lock"
  zeduve_i2c_adapter* i2c;
  zeduve_dm_connector* mst_port;   // the parent of an MST child, else null
  bool mst_mgr_initialized;
  bool fake_enable;
  int audio_inst;             // audio endpoint instance, -1 without audio
  int min_vfreq, max_vfreq;
  bool zuvedaza_capable;
  // Stream construction: set only while a stream is retried in 4:2:0.
  bool force_yuv420_output;
  // The connector's highest-refresh mode of its native size (clock 0
  // until it is looked up).
  drm_display_mode zuvedaza_vid_base;
  // Fast updates left before the panel may enter self refresh.
  int psr_skip_count;
  // DisplayPort and eDP: the AUX channel and the MST topology manager
  // (zeduve_dm_mst.h; owned, null before set-up); of an MST port connector
  // its port (with a memory reference) and the channel its DSC is
  // controlled through.
  struct zeduve_dm_dp_glue* dp;
  struct drm_dp_mst_port* port;
  struct drm_dp_aux* dsc_aux;
  // Of an MST port connector: the port's plug-change count when the
  // connector last detected it; a later count means the monitor it read
  // may have been swapped since.
  u32 port_plug_changes;
  // Single-stream DSC overrides; 0 everywhere keeps the policy's choice.
  dsc_preferred_settings dsc_settings;
  int pixel_clock_mhz;
};
inline zeduve_dm_connector* to_zeduve_dm_connector(drm_connector* c) {
  return container_of(c, zeduve_dm_connector, base);
}

// --- Settings (built-in defaults; tests change them) ---
extern u32 zeduve_dc_feature_mask;    // "zeduve.dcfeaturemask", 2
extern u32 zeduve_dc_debug_mask;      // "zeduve.dcdebugmask", 0
extern int zeduve_dm_abm_level;       // "zeduve.abmlevel", 0
extern int zeduve_dm_audio;           // "zeduve.audio", -1
inline constexpr u32 DC_FBC_MASK = 0x1;
inline constexpr u32 DC_MULTI_MON_PP_MCLK_SWITCH_MASK = 0x2;
inline constexpr u32 DC_DISABLE_FRACTIONAL_PWM_MASK = 0x4;
inline constexpr u32 DC_PSR_MASK = 0x8;
inline constexpr u32 DC_EDP_NO_POWER_SEQUENCING = 0x10;
inline constexpr u32 DC_DISABLE_PIPE_SPLIT = 0x1;
inline constexpr u32 DC_DISABLE_STUTTER = 0x2;
inline constexpr u32 DC_DISABLE_DSC = 0x4;
inline constexpr u32 DC_DISABLE_CLOCK_GATING = 0x8;
inline constexpr u32 PP_STUTTER_MODE = 0x20000;

// --- The IP block ---
extern const zeduve_ip_block_version dm_ip_block;   // {display, 1, 0, 0}
int dm_early_init(zeduve_device* adev);
int dm_late_init(zeduve_device* adev);
int dm_early_fini(zeduve_device* adev);
int dm_hw_init(zeduve_device* adev);
int dm_hw_fini(zeduve_device* adev);
// Creates and wires the Display Core and the DRM objects: 0 or -22 (after
// undoing everything).
[[nodiscard]] int zeduve_dm_init(zeduve_device* adev);
// Releases what exists; a second call does nothing.
void zeduve_dm_fini(zeduve_device* adev);
// The display counts of a chip: 0, or -22 for a chip the display manager does not drive.
struct dm_display_counts {
  int crtcs, hpds, digs;
};
[[nodiscard]] int dm_display_counts_for_chip(u32 asic_type, dm_display_counts* out);
// Whether a PCI device is on the stutter quirk list.
bool dm_should_disable_stutter(u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem_device, u8 revision);
// The Display Core's description of the GPU's physical address space.
struct dc_phy_addr_space_config;
void mmhub_read_system_context(zeduve_device* adev, dc_phy_addr_space_config* pa_config);

// --- DRM objects ---
extern const drm_plane_funcs dm_plane_funcs;
extern const drm_crtc_funcs zeduve_dm_crtc_funcs;
extern const drm_connector_funcs zeduve_dm_connector_funcs;
extern const drm_encoder_funcs zeduve_dm_encoder_funcs;
extern const drm_mode_config_funcs zeduve_dm_mode_funcs;
extern const i2c_algorithm zeduve_dm_i2c_algo;
extern const drm_audio_component_ops zeduve_dm_audio_component_ops;

[[nodiscard]] int initialize_plane(zeduve_display_manager* dm, struct zeduve_mode_info* mode_info, int plane_id,
                                   drm_plane_type plane_type, const dc_plane_cap* plane_cap);
[[nodiscard]] int zeduve_dm_plane_init(zeduve_display_manager* dm, drm_plane* plane, unsigned long possible_crtcs,
                                       const dc_plane_cap* plane_cap);
// The plane's formats (at most `max`): their count.
int dm_plane_formats(drm_plane_type type, const dc_plane_cap* cap, u32* formats, int max);
// The plane's modifier list, ended by INVALID (kfree it), or null with no
// list for the family; -12 in *err when memory ran out.
u64* dm_plane_modifiers(zeduve_device* adev, drm_plane_type type, int* err);
bool dm_plane_format_mod_supported(drm_plane* plane, u32 format, u64 modifier);
int dm_plane_atomic_async_check(drm_plane* plane, drm_atomic_state* state);
void dm_drm_plane_reset(drm_plane* plane);
drm_plane_state* dm_drm_plane_duplicate_state(drm_plane* plane);
void dm_drm_plane_destroy_state(drm_plane* plane, drm_plane_state* state);
void dm_crtc_reset_state(drm_crtc* crtc);
drm_crtc_state* dm_crtc_duplicate_state(drm_crtc* crtc);
void dm_crtc_destroy_state(drm_crtc* crtc, drm_crtc_state* state);
[[nodiscard]] int zeduve_dm_crtc_init(zeduve_display_manager* dm, drm_plane* plane, u32 crtc_index);
[[nodiscard]] int zeduve_dm_encoder_init(drm_device* dev, zeduve_encoder* aencoder, u32 link_index);
u32 zeduve_dm_get_encoder_crtc_mask(zeduve_device* adev);
[[nodiscard]] int zeduve_dm_connector_init(zeduve_display_manager* dm, zeduve_dm_connector* aconnector,
                                           u32 link_index, zeduve_encoder* aencoder);
// The connector set-up every display-manager connector gets (MST port
// connectors too), and the encoders' helper table.
void zeduve_dm_connector_init_helper(zeduve_display_manager* dm, zeduve_dm_connector* aconnector, int connector_type,
                                     struct dc_link* link, u32 link_index);
const struct drm_encoder_helper_funcs* zeduve_dm_encoder_helper_table();
void zeduve_dm_connector_funcs_reset(drm_connector* connector);
drm_connector_state* zeduve_dm_connector_atomic_duplicate_state(drm_connector* connector);
int zeduve_dm_connector_atomic_set_property(drm_connector* connector, drm_connector_state* state,
                                            drm_property* property, u64 val);
int zeduve_dm_connector_atomic_get_property(drm_connector* connector, const drm_connector_state* state,
                                            drm_property* property, u64* val);
drm_connector_status zeduve_dm_connector_detect(drm_connector* connector, bool force);
int zeduve_dm_connector_get_modes(drm_connector* connector);
void zeduve_dm_connector_add_common_modes(drm_encoder* encoder, drm_connector* connector);
int zeduve_dm_i2c_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
u32 zeduve_dm_i2c_func(i2c_adapter* adap);
int zeduve_dm_audio_component_bind(zeduve_device* adev, drm_audio_component* acomp);
void zeduve_dm_audio_component_unbind(zeduve_device* adev, drm_audio_component* acomp);
int zeduve_dm_audio_component_get_eld(device* kdev, int port, int pipe, bool* enabled, unsigned char* buf,
                                      int max_bytes);
void zeduve_dm_trigger_timing_sync(drm_device* dev);
drm_private_state* dm_atomic_duplicate_state(drm_private_obj* obj);
void dm_atomic_destroy_state(drm_private_obj* obj, drm_private_state* state);
// Frees every DRM object the display manager made (the device's teardown).
void zeduve_dm_destroy_drm_device(zeduve_display_manager* dm);

}  // namespace orv
