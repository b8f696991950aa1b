// The DCN 2.0 clock manager: the display and DPP clocks through the DENTIST
// divider, the per-pipe DPP clock DTOs through the DCCG, and the minimum
// clocks, voltage and p-state handshake through the power bridge's
// version 2 callbacks.  Its DENTIST, DTO and FPGA steps serve the later
// DCN generations too.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

void dcn20_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg);

void dcn2_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void dcn2_update_clocks_fpga(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void dcn20_update_clocks_update_dentist(clk_mgr_internal* clk_mgr, dc_state* context);
void dcn20_update_clocks_update_dpp_dto(clk_mgr_internal* clk_mgr, dc_state* context, bool safe_to_lower);
void dcn2_read_clocks_from_hw_dentist(clk_mgr* clk_mgr);
// The DENTIST and DTO steps that close an update (also DCN 3.0's): with
// forced clocks only a force reset's lowering pass programs them; a lowered
// DPP clock moves the DTOs first.  A new display clock then moves the
// DMCU's PSR wait loop.
void dcn20_update_clocks_program(clk_mgr_internal* clk_mgr, dc_state* context, bool safe_to_lower, bool force_reset,
                                 bool dpp_clock_lowered, bool update_dppclk, bool update_dispclk);
void dcn2_init_clocks(clk_mgr* clk_mgr);
void dcn2_enable_pme_wa(clk_mgr* clk_mgr);
void dcn2_get_clock(clk_mgr* clk_mgr, dc_state* context, dc_clock_type clock_type, dc_clock_config* clock_cfg);
bool dcn2_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void dcn2_notify_link_rate_change(clk_mgr* clk_mgr, dc_link* link);

// Whether the p-state support changes: it may be granted only when
// lowering is safe and withdrawn only on the raising pass.
inline bool should_update_pstate_support(bool safe_to_lower, bool calc_support, bool cur_support) {
  if (cur_support != calc_support) {
    if (calc_support && safe_to_lower) return true;
    if (!calc_support && !safe_to_lower) return true;
  }
  return false;
}

// Register tables of DCN 2.0.
extern const clk_mgr_registers dcn20_clk_mgr_regs;
extern const clk_mgr_shift dcn20_clk_mgr_shift;
extern const clk_mgr_mask dcn20_clk_mgr_mask;

}  // namespace orv
