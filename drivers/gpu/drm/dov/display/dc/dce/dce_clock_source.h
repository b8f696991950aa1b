// The pixel clock sources of the DCE and DCN display engines: the divider
// search, the spread-spectrum tables read from the video BIOS, the
// per-generation programming through the BIOS's set-pixel-clock command and
// the DP DTO registers, and the four operation tables.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"

namespace orv {

// Result of a divider search or divider request that found the input invalid.
inline constexpr u32 CLK_SRC_INVALID_DIVIDERS = 0xFFFFFFFF;
// Passes of the divider search before it gives up: the tolerance grows by a
// tenth per pass, so a search that finds nothing by then never will.
inline constexpr u32 CLK_SRC_MAX_SEARCH_PASSES = 256;

// One row of the video-optimised pixel rates of DCN 3.x.
struct pixel_rate_range_table_entry {
  unsigned int range_min_khz;
  unsigned int range_max_khz;
  unsigned int target_pixel_rate_khz;
  unsigned short mult_factor;
  unsigned short div_factor;
};

// Constructors: store the arguments and the table; false when the video
// BIOS's firmware information is not valid (or, on DCE 11.0, the divider
// limits cannot be built).  May allocate the spread-spectrum tables.
[[nodiscard]] bool dce110_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                            const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                            const dce110_clk_src_mask* cs_mask);
[[nodiscard]] bool dce112_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                            const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                            const dce110_clk_src_mask* cs_mask);
[[nodiscard]] bool dcn20_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                           const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                           const dce110_clk_src_mask* cs_mask);
[[nodiscard]] bool dcn301_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                            const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                            const dce110_clk_src_mask* cs_mask);
[[nodiscard]] bool dcn3_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                                          const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                                          const dce110_clk_src_mask* cs_mask);
// Frees the spread-spectrum tables a constructor read (the pool frees the
// record itself).
void dce110_clk_src_release_ss_tables(clock_source* cs);

// The pieces, public so that they can be checked on their own.
[[nodiscard]] bool calc_pll_construct(calc_pll_clock_source* calc_pll_cs, const calc_pll_clock_source_init_data* init);
u32 calculate_pixel_clock_pll_dividers(const calc_pll_clock_source* calc_pll_cs, pll_settings* pll_settings);
const spread_spectrum_data* clk_src_find_ss_data(const clock_source* cs, signal_type signal, u32 pix_clk_khz);
const pixel_rate_range_table_entry* dcn3_find_optimized_rate(unsigned int pixel_rate_khz);
// Whether a DCN 3.x clock source can give the pixel clock of a request: its
// DP DTO divides the DP reference clock (phase over modulo), so for a
// DisplayPort signal it gives at most that reference.  True for the other
// clock sources and signals, and while the reference is not known.  A DTO
// it judges puts its reference (kHz) in `ref_khz` when that is given.
[[nodiscard]] bool dcn3_dp_dto_can_give(const clock_source* cs, const pixel_clk_params* params,
                                        int* ref_khz = nullptr);
// The BIOS's delta-sigma amounts of a spread.
struct delta_sigma_data {
  u32 feedback_amount;
  u32 nfrac_amount;
  u32 ds_frac_amount;
  u32 ds_frac_size;
};
delta_sigma_data calculate_ss_delta_sigma(const pll_settings* pll_settings, const spread_spectrum_data* ss);

extern const clock_source_funcs dce110_clk_src_funcs;
extern const clock_source_funcs dce112_clk_src_funcs;
extern const clock_source_funcs dcn20_clk_src_funcs;
extern const clock_source_funcs dcn3_clk_src_funcs;

}  // namespace orv
