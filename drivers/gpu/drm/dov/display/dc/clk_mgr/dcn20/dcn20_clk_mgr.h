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
void dcn2_init_clocks(clk_mgr* clk_mgr);
void dcn2_enable_pme_wa(clk_mgr* clk_mgr);
void dcn2_get_clock(clk_mgr* clk_mgr, dc_state* context, dc_clock_type clock_type, dc_clock_config* clock_cfg);
bool dcn2_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void dcn2_notify_link_rate_change(clk_mgr* clk_mgr, dc_link* link);

// Register tables of DCN 2.0.
extern const clk_mgr_registers dcn20_clk_mgr_regs;
extern const clk_mgr_shift dcn20_clk_mgr_shift;
extern const clk_mgr_mask dcn20_clk_mgr_mask;

}  // namespace orv
