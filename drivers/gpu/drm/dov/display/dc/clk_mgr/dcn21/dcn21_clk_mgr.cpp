// The DCN 2.1 clock manager.  Clock requests go to the SMU over the APU
// display mailbox: DCF clocks first, then the display clock, then the DPP
// clock around the per-pipe DTOs (DTOs fall before the DPP clock does and
// follow it up afterwards).  The display engine drops to its display-off
// state on the lowering pass when no display needs it and returns to
// mission mode on the next raising pass.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/dcn21_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/clk_mgr_apu.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;
namespace msg = regs::clk::dcn21_msg;

namespace {

// The shared steps in clk_mgr_apu.cpp reach the hardware through this table alone. For the
// mailbox, slot 91 is the response, 83 the parameter and 67 the message id; the CLK1 entries serve
// the boot snapshot and the VCO calculation.
constexpr clk_mgr_registers vz_regs = {
    .CLK1_CLK_PLL_REQ = r::mmCLK1_CLK_PLL_REQ,
    .CLK1_CLK0_CURRENT_CNT = r::mmCLK1_CLK0_CURRENT_CNT,
    .CLK1_CLK1_CURRENT_CNT = r::mmCLK1_CLK1_CURRENT_CNT,
    .CLK1_CLK2_CURRENT_CNT = r::mmCLK1_CLK2_CURRENT_CNT,
    .CLK1_CLK3_CURRENT_CNT = r::mmCLK1_CLK3_CURRENT_CNT,
    .CLK1_CLK0_BYPASS_CNTL = r::mmCLK1_CLK0_BYPASS_CNTL,
    .CLK1_CLK1_BYPASS_CNTL = r::mmCLK1_CLK1_BYPASS_CNTL,
    .CLK1_CLK2_BYPASS_CNTL = r::mmCLK1_CLK2_BYPASS_CNTL,
    .CLK1_CLK3_BYPASS_CNTL = r::mmCLK1_CLK3_BYPASS_CNTL,
    .CLK1_CLK3_DS_CNTL = r::mmCLK1_CLK3_DS_CNTL,
    .CLK1_CLK3_ALLOW_DS = r::mmCLK1_CLK3_ALLOW_DS,
    .MP1_SMN_C2PMSG_91 = r::mmMP1_SMN_C2PMSG_91,
    .MP1_SMN_C2PMSG_83 = r::mmMP1_SMN_C2PMSG_83,
    .MP1_SMN_C2PMSG_67 = r::mmMP1_SMN_C2PMSG_67,
};

// The constructor installs this table first and replaces it with vz_fpga_funcs under FPGA
// emulation. The two differ in update_clocks, so a callback added to one normally belongs in the
// other too.
constexpr clk_mgr_funcs vz_funcs = {
    .update_clocks = vz_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .set_low_power_state = vz_set_low_power_state,
    .init_clocks = vz_init_clocks,
    .enable_pme_wa = vz_enable_pme_wa,
    .are_clock_states_equal = vz_are_clock_states_equal,
    .notify_wm_ranges = vz_notify_wm_ranges,
    .notify_link_rate_change = vz_notify_link_rate_change,
};

// FPGA emulation: the same table with the emulator's update.
constexpr clk_mgr_funcs vz_fpga_funcs = {
    .update_clocks = dcn2_update_clocks_fpga,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .set_low_power_state = vz_set_low_power_state,
    .init_clocks = vz_init_clocks,
    .enable_pme_wa = vz_enable_pme_wa,
    .are_clock_states_equal = vz_are_clock_states_equal,
    .notify_wm_ranges = vz_notify_wm_ranges,
    .notify_link_rate_change = vz_notify_link_rate_change,
};

// Used directly under FPGA emulation, and elsewhere when the PLL request register yields a VCO of
// 0.
constexpr int VZ_DEFAULT_VCO_KHZ = 3600000;
constexpr int VZ_DPREFCLK_KHZ = 600000;
constexpr int VZ_MIN_DPPCLK_KHZ = 100000;
constexpr u32 VRAM_TYPE_DDR4 = 26;
constexpr u32 VRAM_TYPE_LPDDR4 = 30;

// Rezad Adiduzi: family 142 revisions 161-254.
bool is_rezad(const dc_context* ctx) {
  // The revision alone is tested; the family is taken for granted.
  const u32 rev = ctx->asic_id.hw_internal_rev;
  return rev >= 161 && rev <= 254;
}

// Built-in watermark tables: row A, then rows B, C and D.
using wm_choice = clk_mgr_wm_times[WM_SET_COUNT];
// Each triple follows the field order of clk_mgr_wm_times: p-state latency, self-refresh exit,
// then self-refresh enter plus exit, all in microseconds.
constexpr wm_choice kDdr4Rezad = {{11.72, 7.09, 8.14}, {11.72, 10.12, 11.48}, {11.72, 10.12, 11.48}, {11.72, 10.12, 11.48}};
constexpr wm_choice kDdr4SingleRank = {{11.72, 13.9, 14.8}, {11.72, 13.9, 14.8}, {11.72, 13.9, 14.8}, {11.72, 13.9, 14.8}};
constexpr wm_choice kDdr4 = {{11.72, 11.9, 12.8}, {11.72, 13.18, 14.3}, {11.72, 13.18, 14.3}, {11.72, 13.18, 14.3}};
constexpr wm_choice kLpddr4NoRetraining = {
    {11.65333, 8.32, 9.38}, {11.65333, 9.82, 11.196}, {11.65333, 9.89, 11.24}, {11.65333, 9.748, 11.102}};
// The three LPDDR4 tables share rows B, C and D. They differ in the self-refresh times of row A:
// 8.32 and 9.38 without retraining, 5.32 and 6.38 here, 7.32 and 8.38 for the remaining chips.
constexpr wm_choice kLpddr4Rezad = {
    {11.65333, 5.32, 6.38}, {11.65333, 9.82, 11.196}, {11.65333, 9.89, 11.24}, {11.65333, 9.748, 11.102}};
constexpr wm_choice kLpddr4Vazezi = {
    {11.65333, 7.32, 8.38}, {11.65333, 9.82, 11.196}, {11.65333, 9.89, 11.24}, {11.65333, 9.748, 11.102}};

// The parameters before the SMU's table replaces them.
constexpr clk_bw_params vz_bw_params_default = {
    .vram_type = VRAM_TYPE_DDR4,
    .num_channels = 1,
    .clk_table = {.entries = {{.voltage = 0, .dcfclk_mhz = 400, .fclk_mhz = 400, .memclk_mhz = 800},
                              {.voltage = 0, .dcfclk_mhz = 483, .fclk_mhz = 800, .memclk_mhz = 1600},
                              {.voltage = 0, .dcfclk_mhz = 602, .fclk_mhz = 1067, .memclk_mhz = 1067},
                              {.voltage = 0, .dcfclk_mhz = 738, .fclk_mhz = 1333, .memclk_mhz = 1600}},
                  .num_entries = 4},
    .wm_table = {},
};

// A missing interface and one of another version both come back as null, so callers have a single
// pointer to test before they look at its callbacks.
pp_smu_funcs_v3* v3_of(pp_smu_funcs* pp) { return pp && pp->ctx.ver == PP_SMU_VER_3 ? &pp->v3 : nullptr; }

}  // namespace

// The table has static storage and base.bw_params points straight at it, so changes made through
// that pointer land here and no copy has to be freed.
constinit clk_bw_params vz_bw_params = vz_bw_params_default;

// --- SMU messages -------------------------------------------------------------------

u32 vz_vbios_smu_send_msg_with_param(clk_mgr_internal* clk_mgr, u32 msg_id, u32 param) {
  static constexpr const char* kName = "vz_vbios_smu_send_msg_with_param";
  clk_mgr_smu_post(clk_mgr, msg_id, param, kName);
  // The exchange is synchronous: the caller is held until the SMU answers or the wait runs out, so
  // messages sent from one thread cannot overlap.
  const u32 result = clk_mgr_smu_wait_for_response(clk_mgr, kName);
  // A time-out (still busy) and every failure code are reported once; the
  // SMU also takes a request it turned down for a prerequisite.
  WARN_ON_ONCE(result != r::SMU_RESULT_OK && result != r::SMU_RESULT_CMD_REJECTED_PREREQ);
  // The reply is read whatever the result was. A failed message shows up in the warning, not in
  // the value returned.
  return clk_mgr_smu_read_param(clk_mgr, kName);
}

int vz_vbios_smu_get_smu_version(clk_mgr_internal* clk_mgr) {
  return static_cast<int>(vz_vbios_smu_send_msg_with_param(clk_mgr, msg::GetSmuVersion, 0));
}

int vz_vbios_smu_set_dispclk(clk_mgr_internal* clk_mgr, int requested_dispclk_khz) {
  const dc_context* ctx = clk_mgr->base.ctx;
  // Requests are rounded up to whole MHz so that rounding cannot undercut them: 594,500 kHz is
  // sent as 595. If the SMU then grants 600, the function returns 600,000.
  const int actual_mhz = static_cast<int>(
      vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetDispclkFreq, khz_to_mhz_ceil(requested_dispclk_khz)));
  // The PSR loop follows the clock that was granted. The constructor leaves dfs_bypass_disp_clk at
  // 0, so with that value any non-zero reply updates the loop.
  if (!clk_mgr_is_fpga_env(ctx) && actual_mhz != clk_mgr->dfs_bypass_disp_clk)
    clk_mgr_set_psr_wait_loop(ctx->dc, actual_mhz);
  // The SMU is to give at least what was asked.
  if (!clk_mgr_is_diag_env(ctx)) WARN_ON_ONCE(actual_mhz * 1000 < requested_dispclk_khz);
  return actual_mhz * 1000;
}

int vz_vbios_smu_set_dprefclk(clk_mgr_internal* clk_mgr) {
  // The request comes from base.dprefclk_khz, which must be filled in before this is called.
  return static_cast<int>(vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetDprefclkFreq,
                                                           khz_to_mhz_ceil(clk_mgr->base.dprefclk_khz))) *
         1000;
}

int vz_vbios_smu_set_dppclk(clk_mgr_internal* clk_mgr, int requested_dpp_khz) {
  // The granted clock matters to the caller: vz_update_clocks passes it on as the reference for
  // the per-pipe DTOs. A request of 300,500 kHz is sent as 301 MHz and, if granted exactly,
  // returns 301,000.
  const int actual_mhz = static_cast<int>(
      vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetDppclkFreq, khz_to_mhz_ceil(requested_dpp_khz)));
  if (!clk_mgr_is_diag_env(clk_mgr->base.ctx)) WARN_ON_ONCE(actual_mhz * 1000 < requested_dpp_khz);
  return actual_mhz * 1000;
}

int vz_vbios_smu_set_hard_min_dcfclk(clk_mgr_internal* clk_mgr, int requested_dcfclk_khz) {
  // Older SMU firmware does not know the message.
  if (static_cast<u32>(clk_mgr->smu_ver) < r::DCN21_SMU_VER_MIN_DCFCLK_MSGS) return -1;
  return static_cast<int>(vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetHardMinDcfclkByFreq,
                                                           khz_to_mhz_ceil(requested_dcfclk_khz))) *
         1000;
}

int vz_vbios_smu_set_min_deep_sleep_dcfclk(clk_mgr_internal* clk_mgr, int requested_min_ds_dcfclk_khz) {
  // The same version gate as for the hard minimum, since both messages are tied to one firmware
  // level.
  if (static_cast<u32>(clk_mgr->smu_ver) < r::DCN21_SMU_VER_MIN_DCFCLK_MSGS) return -1;
  return static_cast<int>(vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetMinDeepSleepDcfclk,
                                                           khz_to_mhz_ceil(requested_min_ds_dcfclk_khz))) *
         1000;
}

void vz_vbios_smu_set_phyclk(clk_mgr_internal* clk_mgr, int requested_phyclk_khz) {
  vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetPhyclkVoltageByFreq, khz_to_mhz_ceil(requested_phyclk_khz));
}

void vz_vbios_smu_set_dcn_low_power_state(clk_mgr_internal* clk_mgr, dcn_pwr_state state) {
  // The message carries the display count: 0 lets the display engine sleep.
  vz_vbios_smu_send_msg_with_param(clk_mgr, msg::SetDisplayCount, state == DCN_PWR_STATE_LOW_POWER ? 0 : 1);
}

void vz_vbios_smu_enable_48mhz_tmdp_refclk_pwrdwn(clk_mgr_internal* clk_mgr, bool enable) {
  vz_vbios_smu_send_msg_with_param(clk_mgr, msg::EnableTmdp48MHzRefclkPwrDown, enable ? 1 : 0);
}

void vz_vbios_smu_enable_pme_wa(clk_mgr_internal* clk_mgr) {
  vz_vbios_smu_send_msg_with_param(clk_mgr, msg::UpdatePmeRestore, 0);
}

int vz_vbios_smu_is_periodic_retraining_disabled(clk_mgr_internal* clk_mgr) {
  // A non-zero reply means that retraining is disabled; the constructor turns it into a bool.
  return static_cast<int>(vz_vbios_smu_send_msg_with_param(clk_mgr, msg::IsPeriodicRetrainingDisabled, 1));
}

// --- Clock updates ------------------------------------------------------------------

void vz_update_clocks_update_dpp_dto(clk_mgr_internal* clk_mgr, dc_state* context, int ref_dppclk_khz,
                                     bool safe_to_lower) {
  const clk_mgr_dccg_ops* ops = clk_mgr->dccg_ops;
  if (!ops) return;
  // The reference goes in ahead of the pipe loop, so each DTO update below runs with the new
  // global clock already in place.
  ops->set_ref_dppclk(clk_mgr->dccg, ref_dppclk_khz);
  const resource_pool* pool = clk_mgr->base.ctx->dc->res_pool;
  for (unsigned int i = 0; i < pool->pipe_count && i < MAX_PIPES; i++) {
    const dpp* d = pool->dpps[i];
    if (!d) continue;
    // If a pipe runs at 300,000 kHz and the new state asks for 200,000, the raising pass leaves it
    // alone and the lowering pass writes it. A pipe that needs 400,000 is written on either pass.
    const int dppclk_khz = context->res_ctx.pipe_ctx[i].plane_res.bw.dppclk_khz;
    // On the raising pass a DTO may only rise.
    if (safe_to_lower || ops->get_pipe_dppclk_khz(clk_mgr->dccg, static_cast<int>(i)) < dppclk_khz)
      ops->update_dpp_dto(clk_mgr->dccg, d->inst, dppclk_khz);
  }
}

void vz_update_clocks(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  // This points into the caller's state, so the clamping and the fallback to running clocks below
  // are written back to it. cur holds what was last requested, and each step compares against it
  // and then updates it.
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  dc* dc = clk_mgr_base->ctx->dc;
  bool update_dppclk = false, update_dispclk = false, dpp_clock_lowered = false;

  // Nothing has been recorded in cur at this point, so a later update still sees every difference
  // that was skipped here.
  if (dc->work_arounds.skip_clock_update) return;

  if (safe_to_lower && !dc->debug.disable_48mhz_pwrdwn) {
    // The display engine may sleep once no link and no TMDS or DP stream
    // needs it.
    static constexpr clk_mgr_wa_display_rules kRules = {.dp_sst_keeps_mission_mode = true};
    // The recorded state is tested first, so the streams and links are not counted and no message
    // is repeated while the engine is already in low power.
    if (cur.pwr_state != DCN_PWR_STATE_LOW_POWER &&
        clk_mgr_apu_get_active_display_cnt_wa(clk_mgr, dc, context, kRules) == 0) {
      vz_vbios_smu_set_dcn_low_power_state(clk_mgr, DCN_PWR_STATE_LOW_POWER);
      cur.pwr_state = DCN_PWR_STATE_LOW_POWER;
    }
  } else if (cur.pwr_state != DCN_PWR_STATE_MISSION_MODE) {
    // Reached on a raising pass, and on a lowering one when disable_48mhz_pwrdwn is set. Mission
    // mode is restored before any of the clock requests below go out.
    vz_vbios_smu_set_dcn_low_power_state(clk_mgr, DCN_PWR_STATE_MISSION_MODE);
    cur.pwr_state = DCN_PWR_STATE_MISSION_MODE;
  }

  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
    // What is recorded is the request, not the SMU's reply, and the return value is not used.
    // Firmware that lacks the message therefore does not cause the same request on every update.
    cur.dcfclk_khz = new_clocks->dcfclk_khz;
    vz_vbios_smu_set_hard_min_dcfclk(clk_mgr, cur.dcfclk_khz);
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
    vz_vbios_smu_set_min_deep_sleep_dcfclk(clk_mgr, cur.dcfclk_deep_sleep_khz);
  }

  // The SMU's lowest DPP clock is 100 MHz; a state without display or DPP
  // clock keeps what runs.
  if (new_clocks->dppclk_khz > 0 && new_clocks->dppclk_khz < VZ_MIN_DPPCLK_KHZ) new_clocks->dppclk_khz = VZ_MIN_DPPCLK_KHZ;
  // One zero is enough to replace both clocks. They then equal the current ones, so the two
  // comparisons below find no change and neither clock is lowered to zero.
  if (new_clocks->dppclk_khz == 0 || new_clocks->dispclk_khz == 0) {
    new_clocks->dppclk_khz = cur.dppclk_khz;
    new_clocks->dispclk_khz = cur.dispclk_khz;
  }

  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) {
    // The direction must be worked out before cur is overwritten on the next line; afterwards both
    // values would be the same.
    if (cur.dppclk_khz > new_clocks->dppclk_khz) dpp_clock_lowered = true;
    cur.dppclk_khz = new_clocks->dppclk_khz;
    update_dppclk = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) {
    cur.dispclk_khz = new_clocks->dispclk_khz;
    // cur.dispclk_khz keeps the request, for comparison with the next state, while
    // actual_dispclk_khz keeps what the SMU granted, which may be higher.
    cur.actual_dispclk_khz = vz_vbios_smu_set_dispclk(clk_mgr, cur.dispclk_khz);
    update_dispclk = true;
  }

  // A change of the display clock alone also enters this branch. The DPP clock is then requested
  // again at its current value and the DTOs are refreshed.
  if (update_dppclk || update_dispclk) {
    if (dpp_clock_lowered) {
      // The DTOs fall first, so no pipe outruns the global DPP clock.
      vz_update_clocks_update_dpp_dto(clk_mgr, context, cur.dppclk_khz, safe_to_lower);
      // The first DTO pass had to use the requested clock because the granted one was not known
      // yet. Going down to 300,500 kHz, the DTOs are first set against 300,500 and, once the SMU
      // grants 301 MHz, again against 301,000.
      cur.actual_dppclk_khz = vz_vbios_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
      vz_update_clocks_update_dpp_dto(clk_mgr, context, cur.actual_dppclk_khz, safe_to_lower);
    } else {
      // Going up, the global clock has to rise first; a DTO raised earlier would ask for more than
      // the global clock delivers.
      cur.actual_dppclk_khz = vz_vbios_smu_set_dppclk(clk_mgr, cur.dppclk_khz);
      vz_update_clocks_update_dpp_dto(clk_mgr, context, cur.actual_dppclk_khz, safe_to_lower);
    }
  } else {
    // Even with the global clocks unchanged, the new state can divide the DPP clock differently
    // among the pipes, so the DTOs are refreshed against the clock already running.
    vz_update_clocks_update_dpp_dto(clk_mgr, context, cur.actual_dppclk_khz, safe_to_lower);
  }

  // The division cuts off the fraction: 594,500 kHz becomes 594 MHz, which gives a loop count of
  // 84.
  if (update_dispclk) clk_mgr_set_psr_wait_loop(dc, cur.dispclk_khz / 1000);
}

void vz_set_low_power_state(clk_mgr* clk_mgr_base) {
  // Unlike the update, this does not look at the display count. Recording the state lets the next
  // raising pass notice it and return to mission mode.
  vz_vbios_smu_set_dcn_low_power_state(TO_CLK_MGR_INTERNAL(clk_mgr_base), DCN_PWR_STATE_LOW_POWER);
  clk_mgr_base->clks.pwr_state = DCN_PWR_STATE_LOW_POWER;
}

void vz_init_clocks(clk_mgr* clk_mgr) {
  // With all recorded clocks at zero, any non-zero clock in the next state counts as a rise and is
  // requested anew. No message is sent from here, and the flags below have to be set after the
  // clearing.
  memset(&clk_mgr->clks, 0, sizeof(clk_mgr->clks));
  clk_mgr->clks.p_state_change_support = true;
  clk_mgr->clks.prev_p_state_change_support = true;
  // Unknown: the next update sends the display count either way.
  clk_mgr->clks.pwr_state = DCN_PWR_STATE_UNKNOWN;
}

void vz_enable_pme_wa(clk_mgr* clk_mgr_base) { vz_vbios_smu_enable_pme_wa(TO_CLK_MGR_INTERNAL(clk_mgr_base)); }

bool vz_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b) {
  // Four clocks decide equality. The PHY clock, the power state and the p-state flags are left
  // out, so states that differ in those alone compare equal.
  return a->dispclk_khz == b->dispclk_khz && a->dppclk_khz == b->dppclk_khz && a->dcfclk_khz == b->dcfclk_khz &&
         a->dcfclk_deep_sleep_khz == b->dcfclk_deep_sleep_khz;
}

void vz_notify_link_rate_change(clk_mgr* clk_mgr_base, dc_link* link) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  // The table holds one entry per link of the Display Core.
  if (link->link_index >= MAX_LINKS_CLK) return;
  // One unit of link rate stands for 27,000 kHz, so a rate of 30 needs 810,000 kHz. A rate of 0
  // removes the link's demand from the table.
  clk_mgr->cur_phyclk_req_table[link->link_index] = link->cur_link_settings.link_rate * 27000u;
  unsigned int max_phyclk_req = 0;
  for (unsigned int req : clk_mgr->cur_phyclk_req_table)
    if (req > max_phyclk_req) max_phyclk_req = req;
  // The SMU receives one value for all links, the highest. With links at 810,000 and 270,000, a
  // change of the slower one to 162,000 sends nothing; if the faster one drops to 162,000 instead,
  // the maximum falls to 270,000 and is sent right away.
  if (static_cast<int>(max_phyclk_req) != clk_mgr_base->clks.phyclk_khz) {
    clk_mgr_base->clks.phyclk_khz = static_cast<int>(max_phyclk_req);
    vz_vbios_smu_set_phyclk(clk_mgr, clk_mgr_base->clks.phyclk_khz);
  }
}

void vz_notify_wm_ranges(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  if (clk_mgr_base->ctx->dc->debug.disable_pplib_wm_range) return;
  // The ranges live in the clock manager and survive between calls, which is why the sets can be
  // read back below before they are rebuilt.
  pp_smu_wm_range_sets& ranges = clk_mgr_base->ranges;

  // A retraining row keeps the drain range its set had.
  clk_mgr_wm_row rows[WM_SET_COUNT];
  for (int i = 0; i < WM_SET_COUNT; i++) {
    const pp_smu_wm_set_range& s = ranges.reader_wm_sets[i];
    rows[i] = {.wm_inst = s.wm_inst, .wm_type = s.wm_type, .min_clk = s.min_fill_clk_mhz,
               .max_clk = s.max_fill_clk_mhz, .min_mem = s.min_drain_clk_mhz, .max_mem = s.max_drain_clk_mhz};
  }
  // In the shared row format min_clk and max_clk are the fill clock and min_mem and max_mem the
  // drain clock; the two copies around this call must keep that pairing.
  const int num_sets = clk_mgr_apu_build_wm_rows(clk_mgr_base->bw_params, rows);
  // Sets beyond this count keep their old contents, so the count, and not the data, tells the
  // receiver where the list ends.
  ranges.num_reader_wm_sets = static_cast<u32>(num_sets);
  for (int i = 0; i < num_sets; i++) {
    pp_smu_wm_set_range& s = ranges.reader_wm_sets[i];
    s.wm_inst = rows[i].wm_inst;
    s.wm_type = rows[i].wm_type;
    s.min_fill_clk_mhz = rows[i].min_clk;
    s.max_fill_clk_mhz = rows[i].max_clk;
    s.min_drain_clk_mhz = rows[i].min_mem;
    s.max_drain_clk_mhz = rows[i].max_mem;
  }
  // A single writer set covers the full fill and drain range, so set 0 applies to writes at every
  // clock.
  ranges.num_writer_wm_sets = 1;
  ranges.writer_wm_sets[0].wm_inst = 0;
  ranges.writer_wm_sets[0].min_fill_clk_mhz = 0;
  ranges.writer_wm_sets[0].max_fill_clk_mhz = 0xFFFF;
  ranges.writer_wm_sets[0].min_drain_clk_mhz = 0;
  ranges.writer_wm_sets[0].max_drain_clk_mhz = 0xFFFF;

  pp_smu_funcs_v3* pp_smu = v3_of(clk_mgr->pp_smu);
  // The ranges are filled in even without a version 3 interface; only the hand-over depends on it.
  if (pp_smu && pp_smu->set_watermark_ranges) pp_smu->set_watermark_ranges(&pp_smu->pp_smu, &ranges);
}

// --- Construction -------------------------------------------------------------------

void vz_dump_clk_registers(clk_state_registers_and_bypass* regs_and_bypass, clk_mgr_internal* clk_mgr) {
  clk_mgr_apu_dump_clk_registers(regs_and_bypass, clk_mgr);
}

namespace {

// The clock of the level that runs at exactly `voltage`; 0 (with a
// warning) when none does.
u32 find_clk_for_voltage(const smu_apu_dpm_clock* levels, int count, u32 voltage) {
  // The voltage must match exactly, without rounding to the next level. If several levels share a
  // voltage, the first one wins.
  for (int i = 0; i < count; i++)
    if (levels[i].vol == voltage) return levels[i].freq;
  WARN_ON_ONCE(1);
  return 0;
}

}  // namespace

void vz_clk_mgr_helper_populate_bw_params(clk_mgr_internal* clk_mgr, const smu_apu_dpm_clocks* clock_table,
                                          const bios_integrated_info* bios_info) {
  // The rows are written through this pointer, so base.bw_params must be set before the call.
  clk_bw_params* bw_params = clk_mgr->base.bw_params;
  int max_fclk_level = -1;
  // The highest fabric level the SMU reports a clock and voltage for.
  for (int i = 3; i >= 0; i--) {
    // A level counts only if both values are present. With levels 0 to 2 filled and level 3 empty,
    // the scan stops at 2 and three rows result.
    if (clock_table->fclocks[i].freq != 0 && clock_table->fclocks[i].vol != 0) {
      max_fclk_level = i;
      break;
    }
  }
  if (WARN_ON_ONCE(max_fclk_level < 0)) return;   // the static table stays

  const u32 row_count = static_cast<u32>(max_fclk_level + 1);
  bw_params->clk_table.num_entries = row_count;
  for (int i = 0; i <= max_fclk_level; i++) {
    // Rows ascend: row 0 is the lowest fabric level.
    const int level = max_fclk_level - i;
    // The order is reversed: with three levels, row 0 takes level 2 and row 2 takes level 0.
    // clk_mgr_apu_build_wm_rows relies on ascending rows, because each band starts where the
    // previous row's DCF clock ends.
    clk_limit_table_entry& row = bw_params->clk_table.entries[i];
    row.fclk_mhz = clock_table->fclocks[level].freq;
    row.memclk_mhz = clock_table->mem_clocks[level].freq;
    row.voltage = clock_table->fclocks[level].vol;
    // The fabric level's voltage is the key that ties the tables together: the row gets the DCF
    // and SOC clocks listed at that same voltage.
    row.dcfclk_mhz = find_clk_for_voltage(clock_table->dcef_clocks, MAX_NUM_DPM_LVL, row.voltage);
    row.socclk_mhz = find_clk_for_voltage(clock_table->soc_clocks, MAX_NUM_DPM_LVL, row.voltage);
  }
  // bios_info is read without a test; the constructor calls this function only when the BIOS
  // information exists.
  bw_params->vram_type = bios_info->memory_type;
  bw_params->num_channels = bios_info->uma_channel_number;
  // This replaces the all-valid marking left by the built-in table. With three clock rows on DDR4,
  // set D becomes invalid; on LPDDR4 it becomes the retraining set.
  clk_mgr_apu_set_wm_rows(bw_params, row_count, bw_params->vram_type == VRAM_TYPE_LPDDR4);
}

void vz_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg) {
  dc* dc = ctx->dc;
  clk_mgr->base.ctx = ctx;
  clk_mgr->pp_smu = pp_smu;
  clk_mgr->base.funcs = &vz_funcs;
  // The context and the register table must be in place before the version query below, which is
  // the first message over the mailbox.
  clk_mgr->regs = &vz_regs;
  clk_mgr->dccg = dccg;
  clk_mgr->dfs_bypass_disp_clk = 0;
  clk_mgr->dprefclk_ss_percentage = 0;
  clk_mgr->dprefclk_ss_divider = 1000;
  clk_mgr->ss_on_dprefclk = false;
  // The VCO calculation further down multiplies by this reference, so it has to be set before that
  // point.
  clk_mgr->dfs_ref_freq_khz = 48000;
  // A new manager starts from the built-in parameters, whatever an earlier
  // one read from its SMU.
  vz_bw_params = vz_bw_params_default;
  // The version is read early because the DCF clock messages, the display clock floor and the 48
  // MHz power-down all depend on it. The query runs under FPGA emulation as well.
  clk_mgr->smu_ver = vz_vbios_smu_get_smu_version(clk_mgr);

  // Without BIOS information the memory type counts as 0, which selects a DDR4 table, and the
  // SMU's clock table is not applied.
  const bios_integrated_info* info = ctx->dc_bios ? ctx->dc_bios->integrated_info : nullptr;
  if (clk_mgr_is_fpga_env(ctx)) {
    clk_mgr->base.funcs = &vz_fpga_funcs;
    clk_mgr->base.dentist_vco_freq_khz = VZ_DEFAULT_VCO_KHZ;
  } else {
    // Must be known before the watermark table is chosen, since it decides among the LPDDR4
    // tables.
    clk_mgr->periodic_retraining_disabled = vz_vbios_smu_is_periodic_retraining_disabled(clk_mgr) != 0;
    // Newer SMU firmware keeps the display clock's floor itself.
    if (static_cast<u32>(clk_mgr->smu_ver) >= r::DCN21_SMU_VER_NO_MIN_DISPCLK) dc->debug.min_disp_clk_khz = 0;
    clk_mgr->base.dentist_vco_freq_khz =
        clk_mgr_apu_vco_from_pll_req(clk_mgr, clk_mgr->regs->CLK1_CLK_PLL_REQ, VZ_DEFAULT_VCO_KHZ);

    const u32 vram_type = info ? info->memory_type : 0;
    const wm_choice* wm;
    if (vram_type == VRAM_TYPE_LPDDR4) {
      // Disabled retraining takes precedence over the chip type; the revision matters only while
      // retraining is active.
      wm = clk_mgr->periodic_retraining_disabled ? &kLpddr4NoRetraining : is_rezad(ctx) ? &kLpddr4Rezad : &kLpddr4Vazezi;
    } else {
      // Any type other than LPDDR4 lands here. The chip is tested before the rank, so a
      // single-rank module on Rezad still gets the Rezad table.
      wm = is_rezad(ctx) ? &kDdr4Rezad : dc->config.is_single_rank_dimm ? &kDdr4SingleRank : &kDdr4;
    }
    // The table is named directly because base.bw_params is not set until further down. It has to
    // be filled before the SMU's clock rows arrive, as that step changes which rows are valid but
    // supplies no self-refresh times.
    clk_mgr_apu_copy_wm_table(&vz_bw_params, *wm);
    // The snapshot is taken before this manager has requested any clock, so it shows the clocks as
    // they were found.
    vz_dump_clk_registers(&clk_mgr->base.boot_snapshot, clk_mgr);
  }

  clk_mgr->base.dprefclk_khz = VZ_DPREFCLK_KHZ;
  dce_clock_read_ss_info(clk_mgr);
  clk_mgr->base.bw_params = &vz_bw_params;

  pp_smu_funcs_v3* v3 = v3_of(pp_smu);
  if (v3 && v3->get_dpm_clock_table) {
    // Zeroed, so that levels the SMU does not fill in read as frequency 0 and are passed over when
    // the rows are counted.
    smu_apu_dpm_clocks clock_table{};
    if (v3->get_dpm_clock_table(&v3->pp_smu, &clock_table) == PP_SMU_RESULT_OK && info) {
      vz_clk_mgr_helper_populate_bw_params(clk_mgr, &clock_table, info);
      // This must follow the helper, which sets the channel count from the BIOS information and
      // would overwrite the value.
      if (dc->config.is_asymmetric_memory) clk_mgr->base.bw_params->num_channels = 1;
    }
  }

  // On firmware that knows the message it is sent in both cases, with 1 to allow the power-down
  // and 0 when the debug option forbids it, so the setting does not depend on what the firmware
  // had before.
  if (!clk_mgr_is_fpga_env(ctx) && static_cast<u32>(clk_mgr->smu_ver) >= r::DCN21_SMU_VER_48MHZ_PWRDWN)
    vz_vbios_smu_enable_48mhz_tmdp_refclk_pwrdwn(clk_mgr, !dc->debug.disable_48mhz_pwrdwn);
}

}  // namespace orv
