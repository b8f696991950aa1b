// A pixel-clock generator of the display engine: a pixel PLL, the external
// (PHY reference) clock or the DP DTO.  The resource pools create one per
// generator with the generation's register, shift and mask records; the
// resource code asks it for dividers and the hardware sequencer programs
// and powers it down.  Every slot runs on the Display Core's commit or
// resource path under the caller's serialisation; the programming slots
// run BIOS command tables and may sleep; none runs in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_src_types.h"

namespace orv {

struct clock_source;
struct dc_bios;

// Clock-source ids are the BIOS parser's (CLOCK_SOURCE_ID_PLL0 = 1 ...,
// CLOCK_SOURCE_ID_EXTERNAL = 4, CLOCK_SOURCE_ID_DP_DTO = 8), so an id goes
// to the BIOS commands unchanged.
using clock_source_id = u32;

inline constexpr u32 CLK_SRC_MAX_TG = 6;

// The registers of one clock source (dword offsets, 0 = absent).  The DTO
// arrays are indexed by timing-generator instance.
struct dce110_clk_src_regs {
  u32 RESYNC_CNTL;         // DCE 11.0: deep-colour resync
  u32 PIXCLK_RESYNC_CNTL;  // DCE 11.2 and later: deep colour and double rate
  u32 PLL_CNTL;
  u32 PHASE[CLK_SRC_MAX_TG];           // DP DTO phase
  u32 MODULO[CLK_SRC_MAX_TG];          // DP DTO modulo
  u32 PIXEL_RATE_CNTL[CLK_SRC_MAX_TG];  // DP DTO enable
};

// Field shifts and masks, in this order for every generation (mask 0 = the
// field does not exist).  The post and reference divider masks are also
// the largest dividers.
struct dce110_clk_src_shift {
  u8 PLL_REF_DIV_SRC;
  u8 DCCG_DEEP_COLOR_CNTL1;
  u8 PHYPLLA_DCCG_DEEP_COLOR_CNTL;
  u8 PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE;
  u8 PLL_POST_DIV_PIXCLK;
  u8 PLL_REF_DIV;
  u8 DP_DTO0_PHASE;
  u8 DP_DTO0_MODULO;
  u8 DP_DTO0_ENABLE;
};
struct dce110_clk_src_mask {
  u32 PLL_REF_DIV_SRC;
  u32 DCCG_DEEP_COLOR_CNTL1;
  u32 PHYPLLA_DCCG_DEEP_COLOR_CNTL;
  u32 PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE;
  u32 PLL_POST_DIV_PIXCLK;
  u32 PLL_REF_DIV;
  u32 DP_DTO0_PHASE;
  u32 DP_DTO0_MODULO;
  u32 DP_DTO0_ENABLE;
};

// One spread-spectrum entry of a signal's table.
struct spread_spectrum_data {
  u32 percentage;
  u32 percentage_divider;
  u32 freq_range_khz;
  u32 modulation_freq_hz;
  struct {
    u32 CENTER_SPREAD : 1;
    u32 EXTERNAL_SS : 1;
  } flags;
};

// The limits of the divider search.
struct calc_pll_clock_source {
  u32 ref_freq_khz;
  u32 min_pix_clock_pll_post_divider;
  u32 max_pix_clock_pll_post_divider;
  u32 min_pll_ref_divider;
  u32 max_pll_ref_divider;
  u32 max_vco_khz;
  u32 min_vco_khz;
  u32 min_pll_input_freq_khz;
  u32 max_pll_input_freq_khz;
  u32 fract_fb_divider_decimal_points_num;
  u32 fract_fb_divider_factor;
  u32 fract_fb_divider_precision;
  u32 fract_fb_divider_precision_factor;
  dc_context* ctx;
};

// What building the search limits takes.
struct calc_pll_clock_source_init_data {
  dc_bios* bp;
  u32 min_pix_clk_pll_post_divider;
  u32 max_pix_clk_pll_post_divider;
  u32 min_pll_ref_divider;
  u32 max_pll_ref_divider;
  u32 min_override_input_pxl_clk_pll_freq_khz;  // 0 = the firmware's
  u32 max_override_input_pxl_clk_pll_freq_khz;  // 0 = the firmware's
  u32 num_fract_fb_divider_decimal_point;
  u32 num_fract_fb_divider_decimal_point_precision;
  dc_context* ctx;
};

// The operations.  `get_pix_clk_dividers` answers 0, the search's
// tolerance, or 0xFFFFFFFF for invalid input.
struct clock_source_funcs {
  bool (*cs_power_down)(clock_source* cs);  // runs a BIOS command; may sleep
  bool (*program_pix_clk)(clock_source* cs, pixel_clk_params* params, pll_settings* pll_settings);  // may sleep
  u32 (*get_pix_clk_dividers)(clock_source* cs, pixel_clk_params* params, pll_settings* pll_settings);
  bool (*get_pixel_clk_frequency_100hz)(const clock_source* cs, unsigned int inst, unsigned int* pixel_clk_khz);
  // DCN 2.0 only; empty elsewhere.
  bool (*override_dp_pix_clk)(clock_source* cs, unsigned int inst, unsigned int pixel_clk,
                              unsigned int ref_clk);
};

struct clock_source {
  const clock_source_funcs* funcs;
  dc_context* ctx;
  clock_source_id id;
  bool dp_clk_src;  // set by the pool; never powered down

  const dce110_clk_src_regs* regs;
  const dce110_clk_src_mask* cs_mask;
  const dce110_clk_src_shift* cs_shift;
  dc_bios* bios;

  spread_spectrum_data* dp_ss_params;
  u32 dp_ss_params_cnt;
  spread_spectrum_data* hdmi_ss_params;
  u32 hdmi_ss_params_cnt;
  spread_spectrum_data* dvi_ss_params;
  u32 dvi_ss_params_cnt;
  spread_spectrum_data* lvds_ss_params;
  u32 lvds_ss_params_cnt;

  u32 ext_clk_khz;
  u32 ref_freq_khz;

  calc_pll_clock_source calc_pll;
  calc_pll_clock_source calc_pll_hdmi;
};

}  // namespace orv
