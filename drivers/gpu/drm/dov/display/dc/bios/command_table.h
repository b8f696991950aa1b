// The request records of the BIOS command slots, as the Display Core's
// encoders, clock sources and hardware sequencers fill them, and the
// builders of the parsers' command-table records.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/bios/bios_parser_types_internal.h"

namespace orv {

struct bios_encoder_control {
  u32 action;
  u32 engine_id;
  u32 transmitter;
  u32 signal;
  u32 lanes_number;
  u32 color_depth;
  u8 enable_dp_audio;
  u32 pixel_clock;   // kHz
};

struct bios_transmitter_control {
  u32 action;
  u32 engine_id;
  u32 transmitter;
  u32 lanes_number;
  u32 pll_id;
  u32 signal;
  u32 color_depth;
  u32 hpd_sel;
  graphics_object_id connector_obj_id;
  u32 pixel_clock;   // kHz
  u32 lane_select;
  u32 lane_settings;
  u8 coherent;
  u8 multi_path;
};

// Flag bits of a pixel-clock request.
inline constexpr u8 BP_PIXEL_CLOCK_FORCE_PROGRAMMING = 1u << 0;
inline constexpr u8 BP_PIXEL_CLOCK_USE_E_CLOCK_AS_SOURCE = 1u << 1;
inline constexpr u8 BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC = 1u << 2;
inline constexpr u8 BP_PIXEL_CLOCK_PROGRAM_DFS_BYPASS = 1u << 3;
inline constexpr u8 BP_PIXEL_CLOCK_PROGRAM_PHY_PLL_ONLY = 1u << 4;
inline constexpr u8 BP_PIXEL_CLOCK_SUPPORT_YUV_420 = 1u << 5;
inline constexpr u8 BP_PIXEL_CLOCK_SET_GENLOCK_REF_DIV_SRC = 1u << 7;

struct bios_pixel_clock_params {
  u32 controller_id;
  u32 pll_id;
  u32 signal_type;
  u32 target_pixel_clock_100hz;
  u32 reference_divider;
  u32 feedback_divider;
  u32 fractional_feedback_divider;
  u32 pixel_clock_post_divider;
  graphics_object_id encoder_object_id;
  u32 color_depth;           // 0 24 bpp, 1 30, 2 36, 3 48
  u32 dfs_bypass_display_clock;   // kHz, written by program clock
  u8 flags;
};

struct bios_adjust_pixel_clock_params {
  u32 signal_type;
  graphics_object_id encoder_object_id;
  u32 pixel_clock;            // kHz
  u32 adjusted_pixel_clock;   // kHz, out
  u32 reference_divider;      // out
  u32 pixel_clock_post_divider;   // out
  u8 ss_enable;
};

struct bios_ss_params {
  u32 pll_id;
  u32 percentage;
  u32 fractional_amount;
  union {
    struct {
      u32 step, delay, range;   // range in Hz
    } ds;
    struct {
      u32 feedback_amount, fraction_amount, fractional_size;
    } ds_frac;
  };
  u32 flags;   // bit 0 centre spread, bit 1 external
};

inline constexpr u32 BP_CRTC_TIMING_INTERLACE = 1u << 0;
inline constexpr u32 BP_CRTC_TIMING_HSYNC_POSITIVE = 1u << 5;
inline constexpr u32 BP_CRTC_TIMING_VSYNC_POSITIVE = 1u << 6;
inline constexpr u32 BP_CRTC_TIMING_HORZ_COUNT_BY_TWO = 1u << 7;

struct bios_crtc_timing_params {
  u32 controller_id;
  u32 h_total, h_addressable, h_overscan_left, h_overscan_right, h_sync_start, h_sync_width;
  u32 v_total, v_addressable, v_overscan_top, v_overscan_bottom, v_sync_start, v_sync_width;
  u32 flags;
};

struct bios_external_encoder_control {
  u32 action;
  u32 engine_id;
  u32 link_rate;
  u32 lanes_number;
  u32 signal;
  u32 color_depth;
  u32 reserved;
  graphics_object_id encoder_id;
  graphics_object_id connector_obj_id;
  u32 pixel_clock;   // kHz
};

struct bios_dce_clock_params {
  u32 pll_id;
  u32 target_clock_frequency;   // kHz; replaced by the resulting clock
  u32 clock_type;               // 0 display clock, 1 DP reference clock
  u32 flags;                    // bit 1 XTALIN, bit 2 PCIe, bit 3 genlock (DP reference clock)
};

// Fills the legacy parser's command-table record from the revisions of
// the image's command tables.
void bios_init_cmd_tbl(bios_parser* bp);
// The same for the firmware-info parser.
void bios_init_cmd_tbl2(bios_parser* bp);

}  // namespace orv
