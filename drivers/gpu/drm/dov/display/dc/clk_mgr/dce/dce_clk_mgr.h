// The clock managers of the DCE 6, 8, 10, 11.0, 11.2 and 12 display
// engines: the display clock through the video BIOS, the requirements of
// the displays through the power bridge.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

// Constructors; each generation starts with the DCE base.
void dce_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);
void dce60_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);
void dce110_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);
void dce112_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);
void dce120_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);
void dce121_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr);

int dce_get_dp_ref_freq_khz(clk_mgr* clk_mgr);
int dce60_get_dp_ref_freq_khz(clk_mgr* clk_mgr);

// Display clock through the video BIOS; each returns the clock set.
int dce_set_clock(clk_mgr* clk_mgr, int requested_clk_khz);
int dce112_set_clock(clk_mgr* clk_mgr, int requested_clk_khz);
int dce112_set_dispclk(clk_mgr_internal* clk_mgr, int requested_clk_khz);
int dce112_set_dprefclk(clk_mgr_internal* clk_mgr);

dm_pp_clocks_state dce_get_required_clocks_state(clk_mgr* clk_mgr, dc_state* context);
u32 dce110_get_min_vblank_time_us(const dc_state* context);
void dce_pplib_apply_display_requirements(dc* dc, clk_mgr* clk_mgr, dc_state* context);
void dce11_pplib_apply_display_requirements(dc* dc, clk_mgr* clk_mgr, dc_state* context);

void dce_clock_read_xgmi_ss_info(clk_mgr_internal* clk_mgr);

}  // namespace orv
