// The legacy display's records: connectors, encoders and CRTCs as the
// video-BIOS layer (DDC buses, PLLs, the CRTC and encoder command tables)
// sees them.  The display blocks that create them embed the DRM objects.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_zuvedaza.h"

namespace orv {

struct zeduve_i2c_chan;
struct backlight_device;
struct edid;

// Device bits of connectors and encoders.
inline constexpr u32 ATOM_DEVICE_CRT1_SUPPORT = 0x1;
inline constexpr u32 ATOM_DEVICE_LCD1_SUPPORT = 0x2;
inline constexpr u32 ATOM_DEVICE_TV1_SUPPORT = 0x4;
inline constexpr u32 ATOM_DEVICE_DFP1_SUPPORT = 0x8;
inline constexpr u32 ATOM_DEVICE_CRT2_SUPPORT = 0x10;
inline constexpr u32 ATOM_DEVICE_LCD2_SUPPORT = 0x20;
inline constexpr u32 ATOM_DEVICE_DFP6_SUPPORT = 0x40;
inline constexpr u32 ATOM_DEVICE_DFP2_SUPPORT = 0x80;
inline constexpr u32 ATOM_DEVICE_CV_SUPPORT = 0x100;
inline constexpr u32 ATOM_DEVICE_DFP3_SUPPORT = 0x200;
inline constexpr u32 ATOM_DEVICE_DFP4_SUPPORT = 0x400;
inline constexpr u32 ATOM_DEVICE_DFP5_SUPPORT = 0x800;
inline constexpr u32 ATOM_DEVICE_LCD_SUPPORT = 0x22;
inline constexpr u32 ATOM_DEVICE_DFP_SUPPORT = 0xEC8;
inline constexpr u32 ATOM_DEVICE_CRT_SUPPORT = 0x11;

// Encoder modes handed to the BIOS.
inline constexpr int ATOM_ENCODER_MODE_DP = 0;
inline constexpr int ATOM_ENCODER_MODE_LVDS = 1;
inline constexpr int ATOM_ENCODER_MODE_DVI = 2;
inline constexpr int ATOM_ENCODER_MODE_HDMI = 3;
inline constexpr int ATOM_ENCODER_MODE_DP_MST = 5;
inline constexpr int ATOM_ENCODER_MODE_TV = 13;
inline constexpr int ATOM_ENCODER_MODE_CRT = 15;
inline constexpr int ATOM_ENCODER_MODE_DVO = 16;

inline constexpr bool ENCODER_MODE_IS_DP(int mode) {
  return mode == ATOM_ENCODER_MODE_DP || mode == ATOM_ENCODER_MODE_DP_MST;
}

// A DisplayPort-capable connector's extension.
struct zeduve_connector_atom_dig {
  u8 dpcd[15];               // DPCD 0x000-0x00E
  u8 downstream_ports[16];   // DPCD 0x080-0x08F
  u8 dp_sink_type;           // 19 DisplayPort, 20 eDP, else a passive adaptor
  int dp_clock;              // kHz, 0 when no link configuration fits
  int dp_lane_count;
  bool edp_on;
};

struct zeduve_connector {
  drm_connector base;
  u32 connector_id;
  u32 devices;
  zeduve_i2c_chan* ddc_bus;   // null: no DDC
  bool shared_ddc;
  bool use_digital;
  struct edid* edid;          // cached copy, owned
  zeduve_connector_atom_dig* con_priv;
  bool dac_load_detect;
  bool detected_by_load;
  u16 connector_object_id;
  zeduve_hpd hpd;
  zeduve_router router;
  zeduve_i2c_chan* router_bus;   // the bus of the router's mux chip
  int audio;
  int dither;
  u32 pixelclock_for_modeset;   // kHz
};

inline zeduve_connector* to_zeduve_connector(drm_connector* c) { return container_of(c, zeduve_connector, base); }

// A digital encoder's extension.
struct zeduve_encoder_atom_dig {
  bool linkb;
  bool coherent_mode;
  int dig_encoder;   // -1: none assigned
  u32 lcd_misc;
  u16 panel_pwr_delay;
  u32 lcd_ss_id;
  drm_display_mode native_mode;
  backlight_device* bl_dev;
  int dpms_mode;
  u8 backlight_level;
  int panel_mode;
  void* afmt;
};

struct zeduve_encoder {
  drm_encoder base;
  u32 encoder_enum;
  u32 encoder_id;
  u32 devices;
  u32 active_device;
  u32 flags;
  u32 pixel_clock;
  int rmx_type;
  int underscan_type;
  u32 underscan_hborder, underscan_vborder;
  drm_display_mode native_mode;
  void* enc_priv;   // zeduve_encoder_atom_dig for DIG and LCD encoders
  bool is_ext_encoder;
  u16 caps;
};

inline zeduve_encoder* to_zeduve_encoder(drm_encoder* e) { return container_of(e, zeduve_encoder, base); }

// Unsigned 32-bit fixed point with 12 fraction bits.
struct fixed20_12 {
  u32 full;
};
inline constexpr u32 dfixed_const(u32 a) { return a << 12; }

// Page-flip states of a CRTC.
inline constexpr int ZEDUVE_FLIP_NONE = 0;
inline constexpr int ZEDUVE_FLIP_PENDING = 1;
inline constexpr int ZEDUVE_FLIP_SUBMITTED = 2;

struct zeduve_flip_work;
struct drm_pending_vblank_event;

// The interrupt-side copy of a display-manager CRTC's state: written by the
// commit tail under the DRM device's event lock, read by the vblank,
// v-update and page-flip handlers.
struct zeduve_dm_irq_params {
  dc_stream_state* stream;            // referenced while the CRTC's interrupts are on
  mod_zuvedaza_config zuvedaza_config;
  mod_vrr_params vrr_params;
  int active_planes;
  u32 last_flip_vblank;               // vblank count of the last completed flip
  bool allow_psr_entry;
};

// The legacy display's CRTC.
struct zeduve_crtc {
  drm_crtc base;
  int crtc_id;
  bool enabled;
  u32 crtc_offset;   // dword offset of this CRTC's register instance
  struct drm_gem_object* cursor_bo;
  u64 cursor_addr;
  // The CRTC holds one pin on its primary framebuffer's buffer while it
  // scans it out.  Set when that pin was let go with the framebuffer still
  // in place (display suspend, CRTC disable): the next base set takes the
  // pin anew rather than trading it for the old one.
  bool fb_pin_dropped;
  int cursor_x, cursor_y;
  int cursor_hot_x, cursor_hot_y;
  int cursor_width, cursor_height;
  int max_cursor_width, max_cursor_height;
  int rmx_type;
  u32 h_border, v_border;
  fixed20_12 vsc, hsc;
  drm_display_mode native_mode;
  u32 pll_id;   // 0-2, or ZEDUVE_PLL_INVALID
  zeduve_flip_work* pflip_works;
  int pflip_status;
  zeduve_atom_ss ss;
  bool ss_enabled;
  u32 adjusted_clock;   // kHz
  int bpc;
  u32 pll_reference_div;
  u32 pll_post_div;
  u32 pll_flags;
  drm_encoder* encoder;
  drm_connector* connector;
  u32 line_time;
  u32 wm_low, wm_high;
  u32 lb_vblank_lead_lines;
  drm_display_mode hw_mode;
  hrtimer vblank_timer;   // the virtual display's vblank source
  int otg_inst;           // the display manager's timing generator of the CRTC, -1 without a stream
  // The display manager's pending flip event (sent by the page-flip
  // interrupt) and the CRTC's interrupt-side state; event lock.
  drm_pending_vblank_event* event;
  zeduve_dm_irq_params dm_irq_params;
};

inline zeduve_crtc* to_zeduve_crtc(drm_crtc* c) { return container_of(c, zeduve_crtc, base); }

}  // namespace orv
