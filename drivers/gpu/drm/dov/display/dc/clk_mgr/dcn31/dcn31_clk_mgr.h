// The DCN 3.1 clock manager (Vezudo Duro) and its SMU messages: the DCN
// 3.01 design with Z-state allow and disallow, the DTB clock switch, the
// S0i2-ready idle flag, timing generators of blanked streams stopped while
// the display clock changes, and the new clocks told to the DMUB after
// every update.  Its mailbox waits for the previous message first and
// reports failures.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn301/dcn301_clk_mgr.h"

namespace orv {

// The DPM clock table the SMU writes (304 bytes, little-endian); the fields
// the manager reads.
struct dcn31_df_pstate_row {
  u32 fclk;
  u32 memclk;
  u32 voltage;
  u8 wck_ratio;   // 1 means 1:2, 2 means 1:4
  u8 padding[3];
};
static_assert(sizeof(dcn31_df_pstate_row) == 16);
struct dcn31_dpm_clocks {
  u32 dcf_clocks[MAX_NUM_DPM_LVL];
  u32 disp_clocks[MAX_NUM_DPM_LVL];
  u32 dpp_clocks[MAX_NUM_DPM_LVL];
  u32 soc_clocks[MAX_NUM_DPM_LVL];
  u8 reserved0[64];
  u32 soc_voltage[MAX_NUM_DPM_LVL];
  dcn31_df_pstate_row df_pstate_table[4];
  u8 reserved1;
  u8 num_disp_clk_levels_enabled;
  u8 reserved2[14];
};
static_assert(sizeof(dcn31_dpm_clocks) == 304);
static_assert(offsetof(dcn31_dpm_clocks, soc_voltage) == 192);
static_assert(offsetof(dcn31_dpm_clocks, df_pstate_table) == 224);
static_assert(offsetof(dcn31_dpm_clocks, num_disp_clk_levels_enabled) == 289);

// The DMUB command that tells the firmware the new clocks (kHz).
struct dcn31_dmub_clk_mgr_notify_clocks {
  u8 type;       // 73
  u8 sub_type;   // 0
  u8 flags;
  u8 payload_bytes;
  u32 dispclk_khz;
  u32 dppclk_khz;
  u32 dcfclk_khz;
  u32 dcfclk_deep_sleep_khz;
  u8 padding[44];
};
static_assert(sizeof(dcn31_dmub_clk_mgr_notify_clocks) == 64);
inline constexpr u8 DCN31_DMUB_CMD_CLK_MGR = 73;
inline constexpr u8 DCN31_DMUB_CMD_CLK_MGR_NOTIFY_CLOCKS = 0;

void dcn31_clk_mgr_construct(dc_context* ctx, clk_mgr_vq* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg);
void dcn31_clk_mgr_destroy(clk_mgr_internal* clk_mgr);

// --- SMU messages ---------------------------------------------------------------------
// Waits for the previous message, then one transaction.  The parameter
// register after the reply; -1 when the mailbox stayed busy (nothing was
// sent) or the SMU reported the message failed.
int dcn31_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param);
int dcn31_smu_get_smu_version(clk_mgr_internal* clk_mgr);
// Without an SMU the clock wrappers return the request.
int dcn31_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz);
int dcn31_smu_set_dprefclk(clk_mgr_internal* clk_mgr);
int dcn31_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz);
// -1 without the power-feature debug flag.
int dcn31_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz);
int dcn31_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz);
void dcn31_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high);
void dcn31_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low);
void dcn31_smu_transfer_dpm_table_smu_2_dram(clk_mgr_internal* clk_mgr);
void dcn31_smu_transfer_wm_table_dram_2_smu(clk_mgr_internal* clk_mgr);
void dcn31_smu_set_display_idle_optimization(clk_mgr_internal* clk_mgr, u32 idle_info);
void dcn31_smu_enable_phy_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable);
void dcn31_smu_enable_pme_wa(clk_mgr_internal* clk_mgr);
void dcn31_smu_set_zstate_support(clk_mgr_internal* clk_mgr, bool allow);
void dcn31_smu_set_dtbclk(clk_mgr_internal* clk_mgr, bool enable);

// --- Operations -----------------------------------------------------------------------
void dcn31_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void dcn31_init_clocks(clk_mgr* clk_mgr);
void dcn31_enable_pme_wa(clk_mgr* clk_mgr);
bool dcn31_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void dcn31_notify_wm_ranges(clk_mgr* clk_mgr);

// Stops (or restarts) the timing generators of the current state's blanked
// or virtual streams around a display-clock change.
void dcn31_disable_otg_wa(clk_mgr* clk_mgr, bool disable);
int dcn31_get_active_display_cnt_wa(clk_mgr_internal* clk_mgr, dc* dc, dc_state* context);

extern clk_bw_params dcn31_bw_params;

}  // namespace orv
