// The DCN 2.1 clock manager (Vazezi, Rezad Adiduzi) and its SMU messages:
// every clock request goes to the SMU through the APU display mailbox, the
// display engine enters and leaves its display-off state, the DPM clock
// table of the power bridge (version 3) becomes the bandwidth parameters,
// and watermark ranges go to the power bridge.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

void vz_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg);

// One mailbox transaction; the parameter register after the reply (also
// after a failure or a time-out, which warn once).
u32 vz_vbios_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param);
int vz_vbios_smu_get_smu_version(clk_mgr_internal* clk_mgr);
// The clock wrappers take kHz, send MHz rounded up and return the reply in kHz.
int vz_vbios_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz);
int vz_vbios_smu_set_dprefclk(clk_mgr_internal* clk_mgr);
int vz_vbios_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz);
// -1 without sending anything when the SMU firmware is older than 0x370C00.
int vz_vbios_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz);
int vz_vbios_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz);
void vz_vbios_smu_set_phyclk(clk_mgr_internal* clk_mgr, int requested_phyclk_khz);
void vz_vbios_smu_set_dcn_low_power_state(clk_mgr_internal* clk_mgr, dcn_pwr_state state);
void vz_vbios_smu_enable_48mhz_tmdp_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable);
void vz_vbios_smu_enable_pme_wa(clk_mgr_internal* clk_mgr);
int vz_vbios_smu_is_periodic_retraining_disabled(clk_mgr_internal* clk_mgr);

void vz_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void vz_set_low_power_state(clk_mgr* clk_mgr);
void vz_init_clocks(clk_mgr* clk_mgr);
void vz_enable_pme_wa(clk_mgr* clk_mgr);
bool vz_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void vz_notify_wm_ranges(clk_mgr* clk_mgr);
void vz_notify_link_rate_change(clk_mgr* clk_mgr, dc_link* link);

void vz_dump_clk_registers(clk_state_registers_and_bypass* regs_and_bypass, clk_mgr_internal* clk_mgr);
void vz_update_clocks_update_dpp_dto(clk_mgr_internal* clk_mgr, dc_state* context, int ref_dppclk_khz,
                                     bool safe_to_lower);

// The bandwidth parameters from the power bridge's DPM clock table.
void vz_clk_mgr_helper_populate_bw_params(clk_mgr_internal* clk_mgr, const smu_apu_dpm_clocks* clock_table,
                                          const struct bios_integrated_info* bios_info);

// The static bandwidth parameters every DCN 2.1 manager points at.
extern clk_bw_params vz_bw_params;

}  // namespace orv
