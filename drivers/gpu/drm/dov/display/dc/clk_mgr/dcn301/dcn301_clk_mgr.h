// The DCN 3.01 clock manager (Ver Ozud) and its SMU messages: the DCN 2.1
// design with its own message numbers, an idle-optimisation message for
// the display-off state, and the DPM clock table and watermark table
// travelling through GPU memory the SMU reads and writes.  DCN 3.1 builds
// on its record and tables.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/clk_mgr_internal.h"

namespace orv {

// The SMU's watermark table (124 bytes): a SoC-clock and a DCF-clock domain
// of 4 rows each, then padding.
struct dcn301_wm_row {
  u16 min_clk, max_clk;
  u16 min_mclk, max_mclk;
  u8 wm_setting;
  u8 wm_type;
  u8 padding[2];
};
static_assert(sizeof(dcn301_wm_row) == 12);
inline constexpr int WM_SOCCLK = 0;
inline constexpr int WM_DCFCLK = 1;
struct dcn301_watermarks {
  dcn301_wm_row wm_ranges[2][WM_SET_COUNT];
  u8 padding[28];
};
static_assert(sizeof(dcn301_watermarks) == 124);
static_assert(offsetof(dcn301_watermarks, wm_ranges[1]) == 48);

// The DPM clock table the SMU writes (304 bytes, little-endian); the fields
// the manager reads.
struct dcn301_df_pstate_row {
  u32 fclk;
  u32 memclk;
  u32 voltage;
};
struct dcn301_dpm_clocks {
  u32 dcf_clocks[MAX_NUM_DPM_LVL];
  u8 reserved0[176];
  u32 dcf_voltage[MAX_NUM_DPM_LVL];
  dcn301_df_pstate_row df_pstate_table[4];
  u8 reserved1[16];
};
static_assert(sizeof(dcn301_dpm_clocks) == 304);
static_assert(offsetof(dcn301_dpm_clocks, dcf_voltage) == 208);
static_assert(offsetof(dcn301_dpm_clocks, df_pstate_table) == 240);

// The record of DCN 3.01 and 3.1: the private record, then the watermark
// table's buffer.
struct clk_mgr_vq {
  clk_mgr_internal base;
  dcn301_watermarks* wm_set_cpu;   // a static fallback when GPU memory failed
  u64 wm_set_gpu_addr;             // 0 with the fallback: never sent
};
inline clk_mgr_vq* TO_CLK_MGR_VQ(clk_mgr_internal* clk_mgr) { return reinterpret_cast<clk_mgr_vq*>(clk_mgr); }

void vq_clk_mgr_construct(dc_context* ctx, clk_mgr_vq* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg);
void vq_clk_mgr_destroy(clk_mgr_internal* clk_mgr);

// --- SMU messages ---------------------------------------------------------------------
// One transaction; the parameter register after the reply (also after a
// failure or a time-out, which warn once).
u32 dcn301_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param);
int dcn301_smu_get_smu_version(clk_mgr_internal* clk_mgr);
// The clock wrappers take kHz, send MHz rounded up and return the reply in kHz.
int dcn301_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz);
int dcn301_smu_set_dprefclk(clk_mgr_internal* clk_mgr);
int dcn301_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz);
int dcn301_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz);
int dcn301_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz);
void dcn301_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high);
void dcn301_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low);
void dcn301_smu_set_display_idle_optimization(clk_mgr_internal* clk_mgr, u32 idle_info);
void dcn301_smu_enable_phy_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable);

// --- Operations -----------------------------------------------------------------------
void vq_update_clocks(clk_mgr* clk_mgr, dc_state* context, bool safe_to_lower);
void vq_init_clocks(clk_mgr* clk_mgr);
void vq_enable_pme_wa(clk_mgr* clk_mgr);
bool vq_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b);
void vq_notify_wm_ranges(clk_mgr* clk_mgr);
void vq_dump_clk_registers(clk_state_registers_and_bypass* regs_and_bypass, clk_mgr_internal* clk_mgr);

// --- Shared with DCN 3.1 --------------------------------------------------------------
// The messages that hand the watermark table to the SMU.
struct vq_wm_table_msgs {
  void (*set_dram_addr_high)(clk_mgr_internal* clk_mgr, u32 addr_high);
  void (*set_dram_addr_low)(clk_mgr_internal* clk_mgr, u32 addr_low);
  void (*transfer_wm_table_dram_2_smu)(clk_mgr_internal* clk_mgr);
};
// Builds the watermark table from the bandwidth parameters and hands it to
// the SMU: only with an SMU version and a buffer the SMU can reach.
void vq_build_and_send_wm_table(clk_mgr_vq* clk_mgr, const vq_wm_table_msgs& msgs);

// The 124-byte watermark buffer in VRAM (the static fallback with GPU
// address 0 when that fails) and the 304-byte DPM buffer (null when it
// failed).
void vq_alloc_wm_set(clk_mgr_vq* clk_mgr);
void* vq_alloc_dpm_table(clk_mgr_vq* clk_mgr, u64* gpu_addr);
void vq_free_dpm_table(clk_mgr_vq* clk_mgr, void* cpu_addr, u64 gpu_addr);

// The static bandwidth parameters every DCN 3.01 manager points at.
extern clk_bw_params vq_bw_params;

}  // namespace orv
