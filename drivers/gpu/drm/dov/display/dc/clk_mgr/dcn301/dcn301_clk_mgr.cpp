// The DCN 3.01 clock manager.  Like DCN 2.1 it sends every clock to the
// SMU over the APU display mailbox; its display-off state is an
// idle-optimisation message, and its DPM clock table and watermark table
// travel through GPU memory.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn301/dcn301_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;
namespace msg = regs::clk::dcn301_msg;

namespace {

constexpr clk_mgr_registers vq_regs = {
    .CLK1_CLK_PLL_REQ = r::mmDCN301_CLK1_CLK_PLL_REQ,
    .CLK1_CLK0_CURRENT_CNT = r::mmDCN301_CLK1_CLK0_CURRENT_CNT,
    .CLK1_CLK1_CURRENT_CNT = r::mmDCN301_CLK1_CLK1_CURRENT_CNT,
    .CLK1_CLK2_CURRENT_CNT = r::mmDCN301_CLK1_CLK2_CURRENT_CNT,
    .CLK1_CLK3_CURRENT_CNT = r::mmDCN301_CLK1_CLK3_CURRENT_CNT,
    .CLK1_CLK0_BYPASS_CNTL = r::mmDCN301_CLK1_CLK0_BYPASS_CNTL,
    .CLK1_CLK1_BYPASS_CNTL = r::mmDCN301_CLK1_CLK1_BYPASS_CNTL,
    .CLK1_CLK2_BYPASS_CNTL = r::mmDCN301_CLK1_CLK2_BYPASS_CNTL,
    .CLK1_CLK3_BYPASS_CNTL = r::mmDCN301_CLK1_CLK3_BYPASS_CNTL,
    .CLK1_CLK3_DS_CNTL = r::mmDCN301_CLK1_CLK3_DS_CNTL,
    .CLK1_CLK3_ALLOW_DS = r::mmDCN301_CLK1_CLK3_ALLOW_DS,
    .MP1_SMN_C2PMSG_91 = r::mmMP1_SMN_C2PMSG_91,
    .MP1_SMN_C2PMSG_83 = r::mmMP1_SMN_C2PMSG_83,
    .MP1_SMN_C2PMSG_67 = r::mmMP1_SMN_C2PMSG_67,
};

constexpr clk_mgr_funcs vq_funcs = {
    .update_clocks = vq_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = vq_init_clocks,
    .enable_pme_wa = vq_enable_pme_wa,
    .are_clock_states_equal = vq_are_clock_states_equal,
    .notify_wm_ranges = vq_notify_wm_ranges,
};

constexpr clk_mgr_funcs vq_fpga_funcs = {
    .update_clocks = dcn2_update_clocks_fpga,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = vq_init_clocks,
    .enable_pme_wa = vq_enable_pme_wa,
    .are_clock_states_equal = vq_are_clock_states_equal,
    .notify_wm_ranges = vq_notify_wm_ranges,
};

constexpr int VQ_DEFAULT_VCO_KHZ = 3600000;
constexpr int VQ_MIN_DPPCLK_KHZ = 100000;
constexpr u32 VRAM_TYPE_DDR4 = 26;
constexpr u32 VRAM_TYPE_LPDDR4 = 30;
constexpr u32 VRAM_TYPE_LPDDR5 = 35;

constexpr clk_bw_params vq_bw_params_default = {
    .vram_type = VRAM_TYPE_DDR4,
    .num_channels = 1,
    .clk_table = {.entries = {{.voltage = 0, .dcfclk_mhz = 400, .fclk_mhz = 400, .memclk_mhz = 800},
                              {.voltage = 0, .dcfclk_mhz = 483, .fclk_mhz = 800, .memclk_mhz = 1600},
                              {.voltage = 0, .dcfclk_mhz = 602, .fclk_mhz = 1067, .memclk_mhz = 1067},
                              {.voltage = 0, .dcfclk_mhz = 738, .fclk_mhz = 1333, .memclk_mhz = 1600}},
                  .num_entries = 4},
    .wm_table = {},
};

constexpr clk_mgr_wm_times kWmLpddr5[WM_SET_COUNT] = {
    {11.65333, 13.5, 16.5}, {11.65333, 13.5, 16.5}, {11.65333, 13.5, 16.5}, {11.65333, 13.5, 16.5}};
constexpr clk_mgr_wm_times kWmDdr4[WM_SET_COUNT] = {
    {11.72, 6.09, 7.14}, {11.72, 10.12, 11.48}, {11.72, 10.12, 11.48}, {11.72, 10.12, 11.48}};

// Used when no GPU memory could be had: built, never sent.
constinit dcn301_watermarks vq_wm_set_fallback{};

}  // namespace

constinit clk_bw_params vq_bw_params = vq_bw_params_default;

// --- SMU messages ---------------------------------------------------------------------

u32 dcn301_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param) {
  static constexpr const char* kName = "dcn301_smu_send_msg_with_param";
  clk_mgr_smu_post(clk_mgr, msg_id, param, kName);
  const u32 result = clk_mgr_smu_wait_for_response(clk_mgr, kName);
  // A time-out (still busy) and every failure code are reported once.
  WARN_ON_ONCE(result != r::SMU_RESULT_OK);
  return clk_mgr_smu_read_param(clk_mgr, kName);
}

int dcn301_smu_get_smu_version(clk_mgr_internal* clk_mgr) {
  const int version = static_cast<int>(dcn301_smu_send_msg_with_param(clk_mgr, msg::GetSmuVersion, 0));
  DRM_DEBUG_KMS("%s %x\n", "dcn301_smu_get_smu_version", version);
  return version;
}

int dcn301_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz) {
  DRM_DEBUG_KMS("%s(%d)\n", "dcn301_smu_set_dispclk", requested_dispclk_khz);
  return static_cast<int>(
             dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDispclkFreq, khz_to_mhz_ceil(requested_dispclk_khz))) *
         1000;
}

int dcn301_smu_set_dprefclk(clk_mgr_internal* clk_mgr) {
  DRM_DEBUG_KMS("%s %d\n", "dcn301_smu_set_dprefclk", clk_mgr->base.dprefclk_khz / 1000);
  return static_cast<int>(dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDprefclkFreq,
                                                         khz_to_mhz_ceil(clk_mgr->base.dprefclk_khz))) *
         1000;
}

int dcn301_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz) {
  DRM_DEBUG_KMS("%s(%d)\n", "dcn301_smu_set_dppclk", requested_dpp_khz);
  return static_cast<int>(
             dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDppclkFreq, khz_to_mhz_ceil(requested_dpp_khz))) *
         1000;
}

int dcn301_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz) {
  DRM_DEBUG_KMS("%s(%d)\n", "dcn301_smu_set_hard_min_dcfclk", requested_dcfclk_khz);
  return static_cast<int>(dcn301_smu_send_msg_with_param(clk_mgr, msg::SetHardMinDcfclkByFreq,
                                                         khz_to_mhz_ceil(requested_dcfclk_khz))) *
         1000;
}

int dcn301_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz) {
  DRM_DEBUG_KMS("%s(%d)\n", "dcn301_smu_set_min_deep_sleep_dcfclk", requested_min_ds_dcfclk_khz);
  return static_cast<int>(dcn301_smu_send_msg_with_param(clk_mgr, msg::SetMinDeepSleepDcfclk,
                                                         khz_to_mhz_ceil(requested_min_ds_dcfclk_khz))) *
         1000;
}

void dcn301_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high) {
  DRM_DEBUG_KMS("%s(%x)\n", "dcn301_smu_set_dram_addr_high", addr_high);
  dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDramAddrHigh, addr_high);
}

void dcn301_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low) {
  DRM_DEBUG_KMS("%s(%x)\n", "dcn301_smu_set_dram_addr_low", addr_low);
  dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDramAddrLow, addr_low);
}

void dcn301_smu_set_display_idle_optimization(clk_mgr_internal* clk_mgr, u32 idle_info) {
  DRM_DEBUG_KMS("%s(%x)\n", "dcn301_smu_set_display_idle_optimization", idle_info);
  dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDisplayIdleOptimizations, idle_info);
}

void dcn301_smu_enable_phy_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable) {
  const u32 idle_info = enable ? r::IDLE_DF_REQUESTS_DISABLED | r::IDLE_PHY_REFCLK_OFF : 0;
  DRM_DEBUG_KMS("%s(%x)\n", "dcn301_smu_enable_phy_refclk_pwrdwn", idle_info);
  dcn301_smu_send_msg_with_param(clk_mgr, msg::SetDisplayIdleOptimizations, idle_info);
}

namespace {

void vq_transfer_dpm_table_smu_2_dram(clk_mgr_internal* clk_mgr) {
  dcn301_smu_send_msg_with_param(clk_mgr, msg::TransferTableSmu2Dram, r::DCN301_SMU_TABLE_DPMCLOCKS);
}

void vq_transfer_wm_table_dram_2_smu(clk_mgr_internal* clk_mgr) {
  dcn301_smu_send_msg_with_param(clk_mgr, msg::TransferTableDram2Smu, r::DCN301_SMU_TABLE_WATERMARKS);
}

constexpr vq_wm_table_msgs vq_wm_msgs = {
    .set_dram_addr_high = dcn301_smu_set_dram_addr_high,
    .set_dram_addr_low = dcn301_smu_set_dram_addr_low,
    .transfer_wm_table_dram_2_smu = vq_transfer_wm_table_dram_2_smu,
};

}  // namespace

// --- Clock updates ------------------------------------------------------------------

void vq_update_clocks(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  dc* dc = clk_mgr_base->ctx->dc;
  const dc_context* ctx = clk_mgr_base->ctx;
  bool update_dppclk = false, update_dispclk = false, dpp_clock_lowered = false;

  if (dc->work_arounds.skip_clock_update) return;

  if (safe_to_lower) {
    if (cur.pwr_state != DCN_PWR_STATE_LOW_POWER) {
      static constexpr clk_mgr_wa_display_rules kRules = {};
      const int display_count = clk_mgr_apu_get_active_display_cnt_wa(clk_mgr, dc, context, kRules);
      // Data-fabric requests and the PHY reference clock may stop.
      if (display_count == 0 && !clk_mgr_is_fpga_env(ctx) && !clk_mgr_is_diag_env(ctx)) {
        dcn301_smu_set_display_idle_optimization(clk_mgr, r::IDLE_DF_REQUESTS_DISABLED | r::IDLE_PHY_REFCLK_OFF);
        cur.pwr_state = DCN_PWR_STATE_LOW_POWER;
      }
    }
  } else if (cur.pwr_state != DCN_PWR_STATE_MISSION_MODE) {
    dcn301_smu_set_display_idle_optimization(clk_mgr, 0);
    cur.pwr_state = DCN_PWR_STATE_MISSION_MODE;
  }

  if (!dc->debug.disable_min_fclk) {
    if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
      cur.dcfclk_khz = new_clocks->dcfclk_khz;
      dcn301_smu_set_hard_min_dcfclk(clk_mgr, cur.dcfclk_khz);
    }
    if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
      cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
      dcn301_smu_set_min_deep_sleep_dcfclk(clk_mgr, cur.dcfclk_deep_sleep_khz);
    }
  }

  // The SMU's lowest DPP clock is 100 MHz.
  if (!clk_mgr_is_diag_env(ctx) && !clk_mgr_is_fpga_env(ctx) && new_clocks->dppclk_khz < VQ_MIN_DPPCLK_KHZ)
    new_clocks->dppclk_khz = VQ_MIN_DPPCLK_KHZ;

  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) {
    if (cur.dppclk_khz > new_clocks->dppclk_khz) dpp_clock_lowered = true;
    cur.dppclk_khz = new_clocks->dppclk_khz;
    update_dppclk = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) {
    cur.dispclk_khz = new_clocks->dispclk_khz;
    dcn301_smu_set_dispclk(clk_mgr, cur.dispclk_khz);
    update_dispclk = true;
  }

  if (dpp_clock_lowered) {
    // The DTOs fall before the global DPP clock does.
    dcn20_update_clocks_update_dpp_dto(clk_mgr, context, safe_to_lower);
    dcn301_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
  } else {
    if (update_dppclk || update_dispclk) dcn301_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
    if (new_clocks->dppclk_khz >= dc->current_state->bw_ctx.bw.dcn.clk.dppclk_khz)
      dcn20_update_clocks_update_dpp_dto(clk_mgr, context, safe_to_lower);
  }
}

void vq_init_clocks(clk_mgr* clk_mgr) {
  memset(&clk_mgr->clks, 0, sizeof(clk_mgr->clks));
  clk_mgr->clks.p_state_change_support = true;
  clk_mgr->clks.prev_p_state_change_support = true;
  clk_mgr->clks.pwr_state = DCN_PWR_STATE_UNKNOWN;
}

void vq_enable_pme_wa(clk_mgr* clk_mgr_base) {
  dcn301_smu_send_msg_with_param(TO_CLK_MGR_INTERNAL(clk_mgr_base), msg::UpdatePmeRestore, 0);
}

bool vq_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b) {
  return a->dispclk_khz == b->dispclk_khz && a->dppclk_khz == b->dppclk_khz && a->dcfclk_khz == b->dcfclk_khz &&
         a->dcfclk_deep_sleep_khz == b->dcfclk_deep_sleep_khz;
}

// --- Watermarks -----------------------------------------------------------------------

void vq_build_and_send_wm_table(clk_mgr_vq* clk_mgr, const vq_wm_table_msgs& msgs) {
  clk_mgr_internal* in = &clk_mgr->base;
  if (in->smu_ver == 0 || !clk_mgr->wm_set_cpu || clk_mgr->wm_set_gpu_addr == 0) return;
  dcn301_watermarks* table = clk_mgr->wm_set_cpu;
  memset(table, 0, sizeof(*table));

  clk_mgr_wm_row rows[WM_SET_COUNT] = {};
  const int num_sets = clk_mgr_apu_build_wm_rows(in->base.bw_params, rows);
  for (int i = 0; i < num_sets; i++) {
    dcn301_wm_row& out = table->wm_ranges[WM_DCFCLK][i];
    out.wm_setting = rows[i].wm_inst;
    out.wm_type = rows[i].wm_type;
    out.min_clk = rows[i].min_clk;
    out.max_clk = rows[i].max_clk;
    out.min_mclk = rows[i].min_mem;
    out.max_mclk = rows[i].max_mem;
  }
  // One SoC-clock set covers every clock.
  dcn301_wm_row& soc = table->wm_ranges[WM_SOCCLK][0];
  soc.wm_setting = 0;
  soc.min_clk = 0;
  soc.max_clk = 0xFFFF;
  soc.min_mclk = 0;
  soc.max_mclk = 0xFFFF;

  msgs.set_dram_addr_high(in, static_cast<u32>(clk_mgr->wm_set_gpu_addr >> 32));
  msgs.set_dram_addr_low(in, static_cast<u32>(clk_mgr->wm_set_gpu_addr));
  msgs.transfer_wm_table_dram_2_smu(in);
}

void vq_notify_wm_ranges(clk_mgr* clk_mgr_base) {
  vq_build_and_send_wm_table(TO_CLK_MGR_VQ(TO_CLK_MGR_INTERNAL(clk_mgr_base)), vq_wm_msgs);
}

// --- Construction -------------------------------------------------------------------

void vq_dump_clk_registers(clk_state_registers_and_bypass* regs_and_bypass, clk_mgr_internal* clk_mgr) {
  clk_mgr_apu_dump_clk_registers(regs_and_bypass, clk_mgr);
}

void vq_alloc_wm_set(clk_mgr_vq* clk_mgr) {
  clk_mgr->wm_set_cpu = static_cast<dcn301_watermarks*>(clk_mgr_gpu_mem_alloc(
      &clk_mgr->base, DC_MEM_ALLOC_TYPE_FRAME_BUFFER, sizeof(dcn301_watermarks), &clk_mgr->wm_set_gpu_addr));
  if (!clk_mgr->wm_set_cpu) {
    clk_mgr->wm_set_cpu = &vq_wm_set_fallback;
    clk_mgr->wm_set_gpu_addr = 0;
  }
}

void* vq_alloc_dpm_table(clk_mgr_vq* clk_mgr, u64* gpu_addr) {
  void* table = clk_mgr_gpu_mem_alloc(&clk_mgr->base, DC_MEM_ALLOC_TYPE_FRAME_BUFFER, sizeof(dcn301_dpm_clocks),
                                      gpu_addr);
  if (!table) *gpu_addr = 0;
  return table;
}

void vq_free_dpm_table(clk_mgr_vq* clk_mgr, void* cpu_addr, u64 gpu_addr) {
  if (cpu_addr && gpu_addr != 0) clk_mgr_gpu_mem_free(&clk_mgr->base, DC_MEM_ALLOC_TYPE_FRAME_BUFFER, cpu_addr);
}

void vq_clk_mgr_destroy(clk_mgr_internal* clk_mgr_int) {
  clk_mgr_vq* clk_mgr = TO_CLK_MGR_VQ(clk_mgr_int);
  if (clk_mgr->wm_set_cpu && clk_mgr->wm_set_gpu_addr != 0)
    clk_mgr_gpu_mem_free(clk_mgr_int, DC_MEM_ALLOC_TYPE_FRAME_BUFFER, clk_mgr->wm_set_cpu);
  clk_mgr->wm_set_cpu = nullptr;
  clk_mgr->wm_set_gpu_addr = 0;
}

namespace {

void vq_populate_bw_params(clk_mgr_internal* clk_mgr, const dcn301_dpm_clocks* table,
                           const bios_integrated_info* bios_info) {
  clk_bw_params* bw_params = clk_mgr->base.bw_params;
  int top = -1;
  for (int i = 3; i >= 0; i--) {
    if (table->df_pstate_table[i].fclk != 0) {
      top = i;
      break;
    }
  }
  if (WARN_ON_ONCE(top < 0)) return;   // the static table stays

  const u32 row_count = static_cast<u32>(top + 1);
  bw_params->clk_table.num_entries = row_count;
  for (int i = 0; i <= top; i++) {
    const dcn301_df_pstate_row& df = table->df_pstate_table[top - i];
    clk_limit_table_entry& row = bw_params->clk_table.entries[i];
    row.fclk_mhz = df.fclk;
    row.memclk_mhz = df.memclk;
    row.voltage = df.voltage;
    row.dcfclk_mhz = 0;
    bool found = false;
    for (int l = 0; l < MAX_NUM_DPM_LVL; l++) {
      if (table->dcf_voltage[l] == df.voltage) {
        row.dcfclk_mhz = table->dcf_clocks[l];
        found = true;
        break;
      }
    }
    WARN_ON_ONCE(!found);
  }
  bw_params->vram_type = bios_info->memory_type;
  bw_params->num_channels = bios_info->uma_channel_number;
  clk_mgr_apu_set_wm_rows(bw_params, row_count, bw_params->vram_type == VRAM_TYPE_LPDDR4);
}

}  // namespace

void vq_clk_mgr_construct(dc_context* ctx, clk_mgr_vq* vq, pp_smu_funcs* pp_smu, dccg* dccg) {
  clk_mgr_internal* clk_mgr = &vq->base;
  clk_mgr->base.ctx = ctx;
  clk_mgr->pp_smu = pp_smu;
  clk_mgr->base.funcs = &vq_funcs;
  clk_mgr->regs = &vq_regs;
  clk_mgr->dccg = dccg;
  clk_mgr->dprefclk_ss_percentage = 0;
  clk_mgr->dprefclk_ss_divider = 1000;
  clk_mgr->ss_on_dprefclk = false;
  clk_mgr->dfs_ref_freq_khz = 48000;
  clk_mgr->dfs_bypass_disp_clk = 0;
  vq_bw_params = vq_bw_params_default;

  vq_alloc_wm_set(vq);
  u64 dpm_gpu_addr = 0;
  auto* dpm_table = static_cast<dcn301_dpm_clocks*>(vq_alloc_dpm_table(vq, &dpm_gpu_addr));

  const bios_integrated_info* info = ctx->dc_bios ? ctx->dc_bios->integrated_info : nullptr;
  if (clk_mgr_is_fpga_env(ctx)) {
    clk_mgr->base.funcs = &vq_fpga_funcs;
    clk_mgr->base.dentist_vco_freq_khz = VQ_DEFAULT_VCO_KHZ;
  } else {
    clk_mgr->smu_ver = dcn301_smu_get_smu_version(clk_mgr);
    if (clk_mgr->smu_ver) clk_mgr->smu_present = true;
    clk_mgr->base.dentist_vco_freq_khz =
        clk_mgr_apu_vco_from_pll_req(clk_mgr, clk_mgr->regs->CLK1_CLK_PLL_REQ, VQ_DEFAULT_VCO_KHZ);
    clk_mgr_apu_copy_wm_table(&vq_bw_params, info && info->memory_type == VRAM_TYPE_LPDDR5 ? kWmLpddr5 : kWmDdr4);
    vq_dump_clk_registers(&clk_mgr->base.boot_snapshot, clk_mgr);
  }

  clk_mgr->base.dprefclk_khz = 600000;
  dce_clock_read_ss_info(clk_mgr);
  clk_mgr->base.bw_params = &vq_bw_params;

  if (clk_mgr->smu_ver != 0 && dpm_table && dpm_gpu_addr != 0) {
    memset(dpm_table, 0, sizeof(*dpm_table));
    dcn301_smu_set_dram_addr_high(clk_mgr, static_cast<u32>(dpm_gpu_addr >> 32));
    dcn301_smu_set_dram_addr_low(clk_mgr, static_cast<u32>(dpm_gpu_addr));
    vq_transfer_dpm_table_smu_2_dram(clk_mgr);
    if (info) vq_populate_bw_params(clk_mgr, dpm_table, info);
  }
  vq_free_dpm_table(vq, dpm_table, dpm_gpu_addr);
}

}  // namespace orv
