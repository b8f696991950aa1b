// The DCN 1.0 and 1.01 clock manager.  The fabric, DCF and deep-sleep DCF
// clocks and the display count go to the SMU through the power bridge's
// version 1 callbacks; the display and DP reference clocks are set by the
// private operations (the SMU's display mailbox, or the video BIOS on
// Daded2).  DPP clocks follow the display clock, at full or half rate.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn10/dcn10_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dce/dce_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

namespace r = regs::clk;

namespace {

// Moves the display hardware from the clocks cached in base.clks to those requested in a dc_state.
// An update first sorts the change into a raise or a drop against the cache, then sends the SMU
// minimums ahead of the display clock for a raise and behind it for a drop. The display clock
// itself goes through the internal function table picked by the constructor, stopping halfway when
// the DPPs must change rate. A constructor has to run before any other entry point, and
// dd1_init_clocks empties the cache so that the next nonzero request counts as a raise.
constexpr clk_mgr_registers dd1_regs = {
    .MP1_SMN_C2PMSG_91 = r::mmMP1_SMN_C2PMSG_91,
    .MP1_SMN_C2PMSG_83 = r::mmMP1_SMN_C2PMSG_83,
    .MP1_SMN_C2PMSG_67 = r::mmMP1_SMN_C2PMSG_67,
};

int dd1_set_dispclk(clk_mgr_internal* m, int khz) { return dd1_vbios_smu_set_dispclk(m, khz); }
int dd1_set_dprefclk_bios(clk_mgr_internal* m) { return dce112_set_dprefclk(m); }
int dd2_set_dispclk(clk_mgr_internal* m, int khz) { return dce112_set_dispclk(m, khz); }

constexpr clk_mgr_internal_funcs dd1_internal_funcs = {.set_dispclk = dd1_set_dispclk,
                                                       .set_dprefclk = dd1_set_dprefclk_bios};
// Differs from the dd1 table in set_dispclk alone; the DP reference clock takes the same path in
// both.
constexpr clk_mgr_internal_funcs dd2_internal_funcs = {.set_dispclk = dd2_set_dispclk,
                                                       .set_dprefclk = dd1_set_dprefclk_bios};

constexpr clk_mgr_funcs dd1_funcs = {
    .update_clocks = dd1_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dd1_init_clocks,
    .enable_pme_wa = dd1_enable_pme_wa,
};

constexpr int DD1_DEFAULT_VCO_KHZ = 3600000;
// With 10 us between reads, 1001 reads give the SMU about 10 ms to answer.
constexpr int DD1_SMU_REPLY_TRIES = 1001;
constexpr u32 DD1_SMU_RESULT_OK = 1;

// The version tag tells which member of pp_smu_funcs may be used. A null pointer and a foreign
// version both become nullptr, so callers need a single test.
pp_smu_funcs_v1* v1_of(pp_smu_funcs* pp) { return pp && pp->ctx.ver == PP_SMU_VER_1 ? &pp->v1 : nullptr; }

// The display clock at which the DPPs switch between full and half rate.
int dd1_determine_dppclk_threshold(clk_mgr_internal* m, const dc_clocks* new_clocks) {
  // Compares against the cached clocks, so it must run before the cache takes the new values. An
  // intermediate stop is returned only when the DPP rate changes while the faster display clock is
  // above the DPP limit.
  const dc_clocks& cur = m->base.clks;
  const bool request_dpp_div = new_clocks->dispclk_khz > new_clocks->dppclk_khz;
  const bool dispclk_increase = new_clocks->dispclk_khz > cur.dispclk_khz;
  const int disp_clk_threshold = new_clocks->max_supported_dppclk_khz;
  const bool cur_dpp_div = cur.dispclk_khz > cur.dppclk_khz;
  // Example: from display and DPP at 300000 to display 600000, DPP 300000, with a limit of 400000,
  // none of the exits applies and 400000 is returned as the first stop.
  if (dispclk_increase) {
    // Raising: the DPPs may not run above their limit for a moment.
    if (cur_dpp_div || new_clocks->dispclk_khz <= disp_clk_threshold || !request_dpp_div)
      return new_clocks->dispclk_khz;
  } else {
    // Example: from display 600000 and DPP 300000 down to 350000 for both, limit 400000: the
    // result is 400000, where the DPPs can go to full rate before the last step down. An unchanged
    // display clock also takes this branch.
    if (!cur_dpp_div || cur.dispclk_khz <= disp_clk_threshold || request_dpp_div) return new_clocks->dispclk_khz;
  }
  return disp_clk_threshold;
}

void ramp_up_dispclk_with_dpp(clk_mgr_internal* m, dc* dc, const dc_clocks* new_clocks, bool safe_to_lower) {
  const int threshold = dd1_determine_dppclk_threshold(m, new_clocks);
  // A DPP clock is never halved on the raising pass.
  const bool request_dpp_div = new_clocks->dispclk_khz > new_clocks->dppclk_khz && safe_to_lower;
  m->funcs->set_dispclk(m, threshold);
  m->funcs->set_dprefclk(m);
  for (unsigned int i = 0; i < dc->res_pool->pipe_count && i < MAX_PIPES; i++) {
    // The pipes come from the state now running, not from the context being applied; those without
    // a plane keep their divider setting.
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    if (!pipe->plane_state) continue;
    dpp* d = pipe->plane_res.dpp;
    if (d && d->funcs && d->funcs->dpp_dppclk_control) d->funcs->dpp_dppclk_control(d, request_dpp_div, true);
  }
  // The second step is needed only if the first one stopped at the DPP limit; otherwise the target
  // is already programmed.
  if (threshold != new_clocks->dispclk_khz) {
    m->funcs->set_dispclk(m, new_clocks->dispclk_khz);
    m->funcs->set_dprefclk(m);
  }
  // The cache keeps the requested values, not what set_dispclk returned, so that later requests
  // are compared like with like.
  m->base.clks.dispclk_khz = new_clocks->dispclk_khz;
  m->base.clks.dppclk_khz = new_clocks->dppclk_khz;
  m->base.clks.max_supported_dppclk_khz = new_clocks->max_supported_dppclk_khz;
}

void send_min_clocks(pp_smu_funcs_v1* pp_smu, const dc_clocks* new_clocks) {
  // All or nothing: if one of the three callbacks is missing, no minimum is sent.
  if (!pp_smu || !pp_smu->set_hard_min_fclk || !pp_smu->set_hard_min_dcfclk || !pp_smu->set_min_deep_sleep_dcfclk)
    return;
  pp_smu->set_hard_min_fclk(&pp_smu->pp_smu, khz_to_mhz_ceil(new_clocks->fclk_khz));
  // The DCF clock asks for its voltage before the display clock rises.
  pp_smu->set_hard_min_dcfclk(&pp_smu->pp_smu, khz_to_mhz_ceil(new_clocks->dcfclk_khz));
  pp_smu->set_min_deep_sleep_dcfclk(&pp_smu->pp_smu, khz_to_mhz_ceil(new_clocks->dcfclk_deep_sleep_khz));
}

}  // namespace

u32 dd1_vbios_smu_send_msg_with_param(clk_mgr_internal* m, u32 msg_id, u32 param) {
  static constexpr const char* kName = "dd1_vbios_smu_send_msg_with_param";
  const dc_context* ctx = m->base.ctx;
  const clk_mgr_registers* regs = m->regs;
  // Clearing the reply register first keeps an old answer from being taken for the new one. The
  // message id is written last because it starts the transaction, and the parameter must be in
  // place by then.
  dm_write_reg(ctx, regs->MP1_SMN_C2PMSG_91, 0, kName);
  dm_write_reg(ctx, regs->MP1_SMN_C2PMSG_83, param, kName);
  dm_write_reg(ctx, regs->MP1_SMN_C2PMSG_67, msg_id, kName);
  u32 result = 0;
  for (int i = 0; i < DD1_SMU_REPLY_TRIES; i++) {
    result = dm_read_reg(ctx, regs->MP1_SMN_C2PMSG_91, kName);
    if (result != 0) break;
    udelay(10);
  }
  // Busy after the last read, or a failure code: reported once, not retried.
  WARN_ON_ONCE(result != DD1_SMU_RESULT_OK);
  // The SMU answers in the parameter register. The result code is not passed on, so callers see
  // this value after a timeout or failure too.
  return dm_read_reg(ctx, regs->MP1_SMN_C2PMSG_83, kName);
}

int dd1_vbios_smu_set_dispclk(clk_mgr_internal* m, int requested_dispclk_khz) {
  const dc_context* ctx = m->base.ctx;
  // The SMU replies with the clock it set, in MHz. A reply of 600 gives a PSR wait loop of 600 / 7
  // = 85 and a return value of 600000 kHz.
  const int actual_mhz = static_cast<int>(
      dd1_vbios_smu_send_msg_with_param(m, DD1_SMU_MSG_SET_DISPCLK_FREQ, khz_to_mhz_ceil(requested_dispclk_khz)));
  if (ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS && ctx->dc && ctx->dc->res_pool) {
    dmcu* d = ctx->dc->res_pool->dmcu;
    if (d && d->funcs && d->funcs->is_dmcu_initialized && d->funcs->is_dmcu_initialized(d) &&
        actual_mhz != m->dfs_bypass_disp_clk && d->funcs->psr_wait_loop)
      d->funcs->psr_wait_loop(d, static_cast<unsigned int>(actual_mhz / 7));
  }
  return actual_mhz * 1000;
}

int dd1_vbios_smu_set_dprefclk(clk_mgr_internal* m) {
  // Takes the frequency from base.dprefclk_khz, which the constructor must have filled in, and
  // turns the MHz reply back into kHz.
  return static_cast<int>(dd1_vbios_smu_send_msg_with_param(m, DD1_SMU_MSG_SET_DPREFCLK_FREQ,
                                                            khz_to_mhz_ceil(m->base.dprefclk_khz))) *
         1000;
}

void dd1_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m, pp_smu_funcs* pp_smu) {
  m->base.ctx = ctx;
  m->pp_smu = pp_smu;
  m->base.funcs = &dd1_funcs;
  m->funcs = &dd1_internal_funcs;
  m->regs = &dd1_regs;
  m->dfs_bypass_disp_clk = 0;
  // These spread-spectrum defaults must be in place before dce_clock_read_ss_info runs at the end.
  m->dprefclk_ss_percentage = 0;
  m->dprefclk_ss_divider = 1000;
  m->ss_on_dprefclk = false;
  m->base.dprefclk_khz = 600000;

  dc_bios* bp = ctx->dc_bios;
  const bios_integrated_info* info = bp ? bp->integrated_info : nullptr;
  // The VCO frequency comes from the integrated info first. If that leaves 0 and the firmware info
  // is valid, the PLL output frequency is used, and 3600000 if that is 0 as well.
  if (info) m->base.dentist_vco_freq_khz = static_cast<int>(info->dentist_vco_freq);
  if (bp && bp->fw_info_valid && m->base.dentist_vco_freq_khz == 0) {
    m->base.dentist_vco_freq_khz = static_cast<int>(bp->fw_info.smu_gpu_pll_output_freq);
    if (m->base.dentist_vco_freq_khz == 0) m->base.dentist_vco_freq_khz = DD1_DEFAULT_VCO_KHZ;
  }
  // Without integrated info the bypass stays off; the debug option can also turn it off.
  m->dfs_bypass_enabled = info && (info->gpu_cap_info & 0x10) && !(ctx->dc && ctx->dc->debug.disable_dfs_bypass);
  dce_clock_read_ss_info(m);
}

void dd2_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* m, pp_smu_funcs* pp_smu) {
  dd1_clk_mgr_construct(ctx, m, pp_smu);
  // Must follow the shared constructor, which would otherwise put the dd1 table back.
  m->funcs = &dd2_internal_funcs;
}

void dd1_update_clocks(clk_mgr* base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(base);
  dc* dc = base->ctx->dc;
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = base->clks;
  bool send_request_to_lower = false;

  if (dc->work_arounds.skip_clock_update) return;
  pp_smu_funcs_v1* pp_smu = v1_of(m->pp_smu);
  // A missing version 1 interface is reported, but the update goes on: the display clock is still
  // programmed and only the SMU requests drop out.
  WARN_ON_ONCE(!pp_smu);

  const int display_count = clk_mgr_helper_get_active_display_cnt(dc, context);
  // Going to no display is reported on the lowering pass, leaving it on the
  // raising pass.
  if ((display_count == 0) == safe_to_lower && pp_smu && pp_smu->set_display_count)
    pp_smu->set_display_count(&pp_smu->pp_smu, display_count);

  // Has to be worked out before the cache is overwritten below, or a raise would no longer show.
  const bool send_request_to_increase = new_clocks->dispclk_khz > cur.dispclk_khz ||
                                        new_clocks->phyclk_khz > cur.phyclk_khz ||
                                        new_clocks->fclk_khz > cur.fclk_khz || new_clocks->dcfclk_khz > cur.dcfclk_khz;

  if (should_set_clock(safe_to_lower, new_clocks->phyclk_khz, cur.phyclk_khz)) {
    cur.phyclk_khz = new_clocks->phyclk_khz;
    send_request_to_lower = true;
  }
  if (dc->debug.force_fclk_khz != 0) new_clocks->fclk_khz = static_cast<int>(dc->debug.force_fclk_khz);
  if (should_set_clock(safe_to_lower, new_clocks->fclk_khz, cur.fclk_khz)) {
    cur.fclk_khz = new_clocks->fclk_khz;
    send_request_to_lower = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
    cur.dcfclk_khz = new_clocks->dcfclk_khz;
    send_request_to_lower = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
    send_request_to_lower = true;
  }

  // On a raise the minimums go out before the display clock moves, so the higher demand is
  // announced first.
  if (send_request_to_increase) send_min_clocks(pp_smu, new_clocks);

  // An unchanged display clock is programmed again: after a resume the
  // hardware may not run what the cache says.
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz) ||
      new_clocks->dispclk_khz == cur.dispclk_khz) {
    // The display clock is not cached before this call, because the threshold is chosen from the
    // old value.
    ramp_up_dispclk_with_dpp(m, dc, new_clocks, safe_to_lower);
    cur.dispclk_khz = new_clocks->dispclk_khz;
    send_request_to_lower = true;
  }

  // Without a raise the minimums follow the display clock change, so they are not dropped while
  // the old clock still runs. A raise has sent them already, and they are not sent twice.
  if (!send_request_to_increase && send_request_to_lower) send_min_clocks(pp_smu, new_clocks);
}

// With a zeroed cache the next nonzero request for the display, PHY, fabric or DCF clock counts as
// an increase.
void dd1_init_clocks(clk_mgr* base) { memset(&base->clks, 0, sizeof(base->clks)); }

void dd1_enable_pme_wa(clk_mgr* base) {
  pp_smu_funcs_v1* pp_smu = v1_of(TO_CLK_MGR_INTERNAL(base)->pp_smu);
  if (pp_smu && pp_smu->set_pme_workaround) pp_smu->set_pme_workaround(&pp_smu->pp_smu);
}

}  // namespace orv
