// The pixel-clock request of a pipe and the PLL settings chosen for it.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"

namespace orv {

struct pixel_clk_flags {
  u8 ENABLE_SS : 1;
  u8 DISPLAY_BLANKED : 1;
  u8 PROGRAM_PIXEL_CLOCK : 1;
  u8 PROGRAM_ID_CLOCK : 1;
  u8 SUPPORT_YCBCR420 : 1;
};

struct pixel_clk_params {
  u32 requested_pix_clk_100hz;  // requested pixel clock, 100 Hz units
  u32 requested_sym_clk;        // kHz
  u32 controller_id;            // counted from 1
  u32 encoder_object_id;        // graphics object id as a word
  enum signal_type signal_type;
  u32 pll_id;
  dc_color_depth color_depth;
  pixel_clk_flags flags;
  dc_pixel_encoding pixel_encoding;
  u32 dio_se_pix_per_cycle;
};

struct pll_settings {
  u32 actual_pix_clk_100hz;
  u32 adjusted_pix_clk_100hz;
  u32 calculated_pix_clk_100hz;
  u32 vco_freq;
  u32 reference_freq;
  u32 reference_divider;
  u32 feedback_divider;
  u32 fract_feedback_divider;
  u32 pix_clk_post_divider;
  u32 ss_percentage;
  bool use_external_clk;
};

}  // namespace orv
