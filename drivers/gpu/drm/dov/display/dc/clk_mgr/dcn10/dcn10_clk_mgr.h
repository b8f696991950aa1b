// The DCN 1.0 and 1.01 clock manager and the SMU's display mailbox.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

void dd1_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu);
// The same with the video BIOS setting the display clock (Daded2).
void dd2_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu);

// One mailbox transaction; returns the parameter register after the reply.
u32 dd1_vbios_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param);
int dd1_vbios_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz);
int dd1_vbios_smu_set_dprefclk(clk_mgr_internal* clk_mgr);

void dd1_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void dd1_init_clocks(clk_mgr* clk_mgr);
void dd1_enable_pme_wa(clk_mgr* clk_mgr);

inline constexpr u32 DD1_SMU_MSG_SET_DISPCLK_FREQ = 4;
inline constexpr u32 DD1_SMU_MSG_SET_DPREFCLK_FREQ = 5;

}  // namespace orv
