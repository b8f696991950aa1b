// The DCN 3.1 clock manager.  Z-states are allowed and the DTB clock
// switched off only on the lowering pass, disallowed and switched on only
// on the raising pass; DCF clocks go first, then the display clock (with
// blanked streams' timing generators stopped around it), then the DPP
// clock; the DMUB learns the result after every update.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn31/dcn31_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;
namespace msg = regs::clk::dcn301_msg;

namespace {

constexpr clk_mgr_registers dcn31_regs = {
    .CLK1_CLK_PLL_REQ = r::mmDCN31_CLK1_CLK_PLL_REQ,
    .MP1_SMN_C2PMSG_91 = r::mmMP1_SMN_C2PMSG_91,
    .MP1_SMN_C2PMSG_83 = r::mmMP1_SMN_C2PMSG_83,
    .MP1_SMN_C2PMSG_67 = r::mmMP1_SMN_C2PMSG_67,
};

constexpr clk_mgr_funcs dcn31_funcs = {
    .update_clocks = dcn31_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dcn31_init_clocks,
    .enable_pme_wa = dcn31_enable_pme_wa,
    .are_clock_states_equal = dcn31_are_clock_states_equal,
    .notify_wm_ranges = dcn31_notify_wm_ranges,
};

constexpr int DCN31_DPREFCLK_KHZ = 600000;
constexpr int DCN31_DTBCLK_REF_KHZ = 600000;
constexpr int DCN31_MIN_DPPCLK_KHZ = 100000;
constexpr u32 VRAM_TYPE_DDR4 = 26;
constexpr u32 VRAM_TYPE_LPDDR5 = 35;
constexpr int SMU_MSG_NOT_SENT = -1;

// Built-in parameters: the DCN 3.01 clock rows until the SMU's table
// replaces them.
constexpr clk_bw_params dcn31_bw_params_default = {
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
    {11.65333, 11.5, 14.5}, {11.65333, 11.5, 14.5}, {11.65333, 11.5, 14.5}, {11.65333, 11.5, 14.5}};
constexpr clk_mgr_wm_times kWmDdr4[WM_SET_COUNT] = {
    {11.72, 9.0, 11.0}, {11.72, 9.0, 11.0}, {11.72, 9.0, 11.0}, {11.72, 9.0, 11.0}};

bool power_features(const clk_mgr_internal* clk_mgr) { return clk_mgr->base.ctx->dc->debug.clk_mgr_power_features; }

}  // namespace

constinit clk_bw_params dcn31_bw_params = dcn31_bw_params_default;

// --- SMU messages ---------------------------------------------------------------------

int dcn31_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param) {
  static constexpr const char* kName = "dcn31_smu_send_msg_with_param";
  // The previous message must be done first; a mailbox that stays busy
  // gets nothing written.
  u32 result = clk_mgr_smu_wait_for_response(clk_mgr, kName);
  WARN_ON_ONCE(result != r::SMU_RESULT_OK);
  if (result == r::SMU_RESULT_BUSY) return SMU_MSG_NOT_SENT;

  clk_mgr_smu_post(clk_mgr, msg_id, param, kName);
  result = clk_mgr_smu_wait_for_response(clk_mgr, kName);
  if (result == r::SMU_RESULT_OK || result == r::SMU_RESULT_CMD_REJECTED_PREREQ)
    return static_cast<int>(clk_mgr_smu_read_param(clk_mgr, kName));
  if (result == r::SMU_RESULT_FAILED) {
    if (msg_id == msg::TransferTableDram2Smu && param == r::DCN301_SMU_TABLE_WATERMARKS)
      printk("\0014[drm] Watermarks table not configured properly by SMU");
    else
      WARN_ON_ONCE(1);
    // Re-arm the mailbox for the next message.
    dm_write_reg(clk_mgr->base.ctx, clk_mgr->regs->MP1_SMN_C2PMSG_91, r::SMU_RESULT_OK, kName);
    return SMU_MSG_NOT_SENT;
  }
  // A time-out or an unknown code: reported, and the reply taken as it is.
  WARN_ON_ONCE(1);
  return static_cast<int>(clk_mgr_smu_read_param(clk_mgr, kName));
}

int dcn31_smu_get_smu_version(clk_mgr_internal* clk_mgr) {
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::GetSmuVersion, 0);
}

int dcn31_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz) {
  if (!clk_mgr->smu_present) return requested_dispclk_khz;
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDispclkFreq, khz_to_mhz_ceil(requested_dispclk_khz)) * 1000;
}

int dcn31_smu_set_dprefclk(clk_mgr_internal* clk_mgr) {
  if (!clk_mgr->smu_present) return clk_mgr->base.dprefclk_khz;
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDprefclkFreq, khz_to_mhz_ceil(clk_mgr->base.dprefclk_khz)) *
         1000;
}

int dcn31_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz) {
  if (!clk_mgr->smu_present) return requested_dpp_khz;
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDppclkFreq, khz_to_mhz_ceil(requested_dpp_khz)) * 1000;
}

int dcn31_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz) {
  if (!power_features(clk_mgr)) return -1;
  if (!clk_mgr->smu_present) return requested_dcfclk_khz;
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::SetHardMinDcfclkByFreq, khz_to_mhz_ceil(requested_dcfclk_khz)) *
         1000;
}

int dcn31_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz) {
  if (!power_features(clk_mgr)) return -1;
  if (!clk_mgr->smu_present) return requested_min_ds_dcfclk_khz;
  return dcn31_smu_send_msg_with_param(clk_mgr, msg::SetMinDeepSleepDcfclk,
                                       khz_to_mhz_ceil(requested_min_ds_dcfclk_khz)) *
         1000;
}

void dcn31_smu_set_dram_addr_high(clk_mgr_internal* clk_mgr, u32 addr_high) {
  if (clk_mgr->smu_present) dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDramAddrHigh, addr_high);
}

void dcn31_smu_set_dram_addr_low(clk_mgr_internal* clk_mgr, u32 addr_low) {
  if (clk_mgr->smu_present) dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDramAddrLow, addr_low);
}

void dcn31_smu_transfer_dpm_table_smu_2_dram(clk_mgr_internal* clk_mgr) {
  if (clk_mgr->smu_present)
    dcn31_smu_send_msg_with_param(clk_mgr, msg::TransferTableSmu2Dram, r::DCN301_SMU_TABLE_DPMCLOCKS);
}

void dcn31_smu_transfer_wm_table_dram_2_smu(clk_mgr_internal* clk_mgr) {
  if (clk_mgr->smu_present)
    dcn31_smu_send_msg_with_param(clk_mgr, msg::TransferTableDram2Smu, r::DCN301_SMU_TABLE_WATERMARKS);
}

void dcn31_smu_set_display_idle_optimization(clk_mgr_internal* clk_mgr, u32 idle_info) {
  if (!power_features(clk_mgr) || !clk_mgr->smu_present) return;
  dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDisplayIdleOptimizations, idle_info);
}

void dcn31_smu_enable_phy_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable) {
  dcn31_smu_set_display_idle_optimization(clk_mgr,
                                          enable ? r::IDLE_DF_REQUESTS_DISABLED | r::IDLE_PHY_REFCLK_OFF : 0);
}

void dcn31_smu_enable_pme_wa(clk_mgr_internal* clk_mgr) {
  if (clk_mgr->smu_present) dcn31_smu_send_msg_with_param(clk_mgr, msg::UpdatePmeRestore, 0);
}

void dcn31_smu_set_zstate_support(clk_mgr_internal* clk_mgr, bool allow) {
  if (!clk_mgr->smu_present) return;
  dcn31_smu_send_msg_with_param(clk_mgr, allow ? msg::AllowZstatesEntry : msg::DisallowZstatesEntry, 0);
}

void dcn31_smu_set_dtbclk(clk_mgr_internal* clk_mgr, bool enable) {
  if (clk_mgr->smu_present) dcn31_smu_send_msg_with_param(clk_mgr, msg::SetDtbClk, enable ? 1 : 0);
}

// --- Clock updates ------------------------------------------------------------------

int dcn31_get_active_display_cnt_wa(clk_mgr_internal* clk_mgr, dc* dc, dc_state* context) {
  static constexpr clk_mgr_wa_display_rules kRules = {.count_active_dp_streams = true};
  return clk_mgr_apu_get_active_display_cnt_wa(clk_mgr, dc, context, kRules);
}

void dcn31_disable_otg_wa(clk_mgr* clk_mgr_base, bool disable) {
  dc* dc = clk_mgr_base->ctx->dc;
  for (unsigned int i = 0; i < dc->res_pool->pipe_count && i < MAX_PIPES; i++) {
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    if (pipe->top_pipe || pipe->prev_odm_pipe || !pipe->stream) continue;
    if (!pipe->stream->dpms_off && !dc_is_virtual_signal(pipe->stream->signal)) continue;
    timing_generator* tg = pipe->stream_res.tg;
    if (!tg || !tg->funcs) continue;
    if (disable) {
      if (tg->funcs->immediate_disable_crtc) tg->funcs->immediate_disable_crtc(tg);
    } else if (tg->funcs->enable_crtc) {
      tg->funcs->enable_crtc(tg);
    }
  }
}

namespace {

void notify_dmub_of_clocks(dc* dc, const dc_clocks& clks) {
  dc_dmub_srv* srv = dc->ctx->dmub_srv;
  // Without a running DMUB there is nobody to tell.
  if (!srv) return;
  dcn31_dmub_clk_mgr_notify_clocks notify{};
  notify.type = DCN31_DMUB_CMD_CLK_MGR;
  notify.sub_type = DCN31_DMUB_CMD_CLK_MGR_NOTIFY_CLOCKS;
  notify.dispclk_khz = static_cast<u32>(clks.dispclk_khz);
  notify.dppclk_khz = static_cast<u32>(clks.dppclk_khz);
  notify.dcfclk_khz = static_cast<u32>(clks.dcfclk_khz);
  notify.dcfclk_deep_sleep_khz = static_cast<u32>(clks.dcfclk_deep_sleep_khz);
  dmub_rb_cmd cmd;
  static_assert(sizeof(cmd) == sizeof(notify));
  memcpy(&cmd, &notify, sizeof(cmd));
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

void change_dispclk(clk_mgr_internal* clk_mgr, int dispclk_khz) {
  // Blanked streams' timing generators are stopped while the clock moves.
  dcn31_disable_otg_wa(&clk_mgr->base, true);
  clk_mgr->base.clks.dispclk_khz = dispclk_khz;
  dcn31_smu_set_dispclk(clk_mgr, dispclk_khz);
  dcn31_disable_otg_wa(&clk_mgr->base, false);
}

}  // namespace

void dcn31_update_clocks(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  dc* dc = clk_mgr_base->ctx->dc;
  const dc_context* ctx = clk_mgr_base->ctx;

  if (dc->work_arounds.skip_clock_update) return;

  if (safe_to_lower) {
    if (new_clocks->zstate_support == DCN_ZSTATE_SUPPORT_ALLOW && new_clocks->zstate_support != cur.zstate_support) {
      dcn31_smu_set_zstate_support(clk_mgr, true);
      cur.zstate_support = new_clocks->zstate_support;
    }
    if (cur.dtbclk_en && !new_clocks->dtbclk_en) {
      dcn31_smu_set_dtbclk(clk_mgr, false);
      cur.dtbclk_en = new_clocks->dtbclk_en;
    }
    if (cur.pwr_state != DCN_PWR_STATE_LOW_POWER && dcn31_get_active_display_cnt_wa(clk_mgr, dc, context) == 0) {
      dcn31_smu_set_display_idle_optimization(
          clk_mgr, r::IDLE_DF_REQUESTS_DISABLED | r::IDLE_PHY_REFCLK_OFF | r::IDLE_S0I2_READY);
      cur.pwr_state = DCN_PWR_STATE_LOW_POWER;
    }
  } else {
    if (new_clocks->zstate_support == DCN_ZSTATE_SUPPORT_DISALLOW &&
        new_clocks->zstate_support != cur.zstate_support) {
      dcn31_smu_set_zstate_support(clk_mgr, false);
      cur.zstate_support = new_clocks->zstate_support;
    }
    if (!cur.dtbclk_en && new_clocks->dtbclk_en) {
      dcn31_smu_set_dtbclk(clk_mgr, true);
      cur.dtbclk_en = new_clocks->dtbclk_en;
    }
    if (cur.pwr_state != DCN_PWR_STATE_MISSION_MODE) {
      dcn31_smu_set_display_idle_optimization(clk_mgr, 0);
      cur.pwr_state = DCN_PWR_STATE_MISSION_MODE;
    }
  }

  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
    cur.dcfclk_khz = new_clocks->dcfclk_khz;
    dcn31_smu_set_hard_min_dcfclk(clk_mgr, cur.dcfclk_khz);
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
    dcn31_smu_set_min_deep_sleep_dcfclk(clk_mgr, cur.dcfclk_deep_sleep_khz);
  }

  // The SMU's lowest DPP clock is 100 MHz.
  if (!clk_mgr_is_diag_env(ctx) && !clk_mgr_is_fpga_env(ctx) && new_clocks->dppclk_khz < DCN31_MIN_DPPCLK_KHZ)
    new_clocks->dppclk_khz = DCN31_MIN_DPPCLK_KHZ;

  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) {
    cur.dppclk_khz = new_clocks->dppclk_khz;
    if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz))
      change_dispclk(clk_mgr, new_clocks->dispclk_khz);
    dcn31_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
  } else if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) {
    change_dispclk(clk_mgr, new_clocks->dispclk_khz);
    dcn31_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
  }

  notify_dmub_of_clocks(dc, cur);
}

void dcn31_init_clocks(clk_mgr* clk_mgr) {
  memset(&clk_mgr->clks, 0, sizeof(clk_mgr->clks));
  clk_mgr->clks.p_state_change_support = true;
  clk_mgr->clks.prev_p_state_change_support = true;
  clk_mgr->clks.pwr_state = DCN_PWR_STATE_UNKNOWN;
  clk_mgr->clks.zstate_support = DCN_ZSTATE_SUPPORT_UNKNOWN;
}

void dcn31_enable_pme_wa(clk_mgr* clk_mgr_base) { dcn31_smu_enable_pme_wa(TO_CLK_MGR_INTERNAL(clk_mgr_base)); }

bool dcn31_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b) {
  return a->dispclk_khz == b->dispclk_khz && a->dppclk_khz == b->dppclk_khz && a->dcfclk_khz == b->dcfclk_khz &&
         a->dcfclk_deep_sleep_khz == b->dcfclk_deep_sleep_khz && a->zstate_support == b->zstate_support &&
         a->dtbclk_en == b->dtbclk_en;
}

namespace {

constexpr vq_wm_table_msgs dcn31_wm_msgs = {
    .set_dram_addr_high = dcn31_smu_set_dram_addr_high,
    .set_dram_addr_low = dcn31_smu_set_dram_addr_low,
    .transfer_wm_table_dram_2_smu = dcn31_smu_transfer_wm_table_dram_2_smu,
};

}  // namespace

void dcn31_notify_wm_ranges(clk_mgr* clk_mgr_base) {
  vq_build_and_send_wm_table(TO_CLK_MGR_VQ(TO_CLK_MGR_INTERNAL(clk_mgr_base)), dcn31_wm_msgs);
}

// --- Construction -------------------------------------------------------------------

namespace {

// The clock of the level at exactly `voltage`, else of the highest level
// below it (the later one of equals); 0 with a warning when every level
// runs higher.
u32 find_clk_for_voltage(const dcn31_dpm_clocks* table, const u32* clocks, u32 voltage) {
  int best = -1;
  u32 best_voltage = 0;
  for (int i = 0; i < MAX_NUM_DPM_LVL; i++) {
    const u32 v = table->soc_voltage[i];
    if (v == voltage) return clocks[i];
    if (v < voltage && (best < 0 || v >= best_voltage)) {
      best = i;
      best_voltage = v;
    }
  }
  if (WARN_ON_ONCE(best < 0)) return 0;
  return clocks[best];
}

u8 wck_ratio_of(u8 smu_ratio) {
  if (smu_ratio == 1) return 2;   // 1:2
  if (smu_ratio == 2) return 4;   // 1:4
  return 1;
}

void dcn31_populate_bw_params(clk_mgr_internal* clk_mgr, const dcn31_dpm_clocks* table,
                              const bios_integrated_info* bios_info) {
  clk_bw_params* bw_params = clk_mgr->base.bw_params;
  int top = -1;
  for (int i = 3; i >= 0; i--) {
    if (table->df_pstate_table[i].fclk != 0) {
      top = i;
      break;
    }
  }
  if (WARN_ON_ONCE(top < 0)) return;

  // The enabled display-clock level count comes from the SMU: more than
  // the table holds gives no limit at all.
  u32 max_dispclk = 0, max_dppclk = 0;
  const u32 num_levels = table->num_disp_clk_levels_enabled;
  if (!WARN_ON_ONCE(num_levels > MAX_NUM_DPM_LVL)) {
    for (u32 i = 0; i < num_levels; i++) {
      if (table->disp_clocks[i] > max_dispclk) max_dispclk = table->disp_clocks[i];
      if (table->dpp_clocks[i] > max_dppclk) max_dppclk = table->dpp_clocks[i];
    }
  }

  const u32 row_count = static_cast<u32>(top + 1);
  bw_params->clk_table.num_entries = row_count;
  for (int i = 0; i <= top; i++) {
    const dcn31_df_pstate_row& df = table->df_pstate_table[top - i];
    clk_limit_table_entry& row = bw_params->clk_table.entries[i];
    row.fclk_mhz = df.fclk;
    row.memclk_mhz = df.memclk;
    row.voltage = df.voltage;
    row.wck_ratio = wck_ratio_of(df.wck_ratio);
    row.dcfclk_mhz = find_clk_for_voltage(table, table->dcf_clocks, df.voltage);
    row.socclk_mhz = find_clk_for_voltage(table, table->soc_clocks, df.voltage);
    row.dispclk_mhz = max_dispclk;
    row.dppclk_mhz = max_dppclk;
  }
  bw_params->vram_type = bios_info->memory_type;
  bw_params->num_channels = bios_info->uma_channel_number;
  clk_mgr_apu_set_wm_rows(bw_params, row_count, false);
}

}  // namespace

void dcn31_clk_mgr_construct(dc_context* ctx, clk_mgr_vq* vq, pp_smu_funcs* pp_smu, dccg* dccg) {
  clk_mgr_internal* clk_mgr = &vq->base;
  dc* dc = ctx->dc;
  clk_mgr->base.ctx = ctx;
  clk_mgr->pp_smu = pp_smu;
  clk_mgr->base.funcs = &dcn31_funcs;
  clk_mgr->regs = &dcn31_regs;
  clk_mgr->dccg = dccg;
  clk_mgr->dprefclk_ss_percentage = 0;
  clk_mgr->dprefclk_ss_divider = 1000;
  clk_mgr->ss_on_dprefclk = false;
  clk_mgr->dfs_ref_freq_khz = 48000;
  clk_mgr->dfs_bypass_disp_clk = 0;
  dcn31_bw_params = dcn31_bw_params_default;

  vq_alloc_wm_set(vq);
  u64 dpm_gpu_addr = 0;
  auto* dpm_table = static_cast<dcn31_dpm_clocks*>(vq_alloc_dpm_table(vq, &dpm_gpu_addr));

  const bios_integrated_info* info = ctx->dc_bios ? ctx->dc_bios->integrated_info : nullptr;
  if (clk_mgr_is_fpga_env(ctx)) {
    clk_mgr->base.funcs = &clk_mgr_dcn3x_fpga_funcs;
  } else {
    const int version = dcn31_smu_get_smu_version(clk_mgr);
    // A mailbox that never freed up sent nothing: no SMU answers.
    clk_mgr->smu_ver = version == SMU_MSG_NOT_SENT ? 0 : version;
    if (clk_mgr->smu_ver) clk_mgr->smu_present = true;
    clk_mgr->base.dentist_vco_freq_khz = clk_mgr_apu_vco_from_pll_req(clk_mgr, clk_mgr->regs->CLK1_CLK_PLL_REQ, 0);
    clk_mgr_apu_copy_wm_table(&dcn31_bw_params, info && info->memory_type == VRAM_TYPE_LPDDR5 ? kWmLpddr5 : kWmDdr4);
  }

  clk_mgr->base.dprefclk_khz = DCN31_DPREFCLK_KHZ;
  if (clk_mgr->dccg_ops && clk_mgr->dccg_ops->set_dtbclk_ref)
    clk_mgr->dccg_ops->set_dtbclk_ref(dccg, DCN31_DTBCLK_REF_KHZ);
  dce_clock_read_ss_info(clk_mgr);
  clk_mgr->base.bw_params = &dcn31_bw_params;

  if (dc->debug.clk_mgr_power_features) {
    bool table_read = false;
    if (clk_mgr->smu_ver != 0 && dpm_table && dpm_gpu_addr != 0) {
      memset(dpm_table, 0, sizeof(*dpm_table));
      dcn31_smu_set_dram_addr_high(clk_mgr, static_cast<u32>(dpm_gpu_addr >> 32));
      dcn31_smu_set_dram_addr_low(clk_mgr, static_cast<u32>(dpm_gpu_addr));
      dcn31_smu_transfer_dpm_table_smu_2_dram(clk_mgr);
      table_read = true;
    }
    // Only a table the SMU was asked to write is read: a buffer nobody
    // filled holds no clocks.
    if (info && table_read) dcn31_populate_bw_params(clk_mgr, dpm_table, info);
  }
  vq_free_dpm_table(vq, dpm_table, dpm_gpu_addr);
}

void dcn31_clk_mgr_destroy(clk_mgr_internal* clk_mgr) { vq_clk_mgr_destroy(clk_mgr); }

}  // namespace orv
