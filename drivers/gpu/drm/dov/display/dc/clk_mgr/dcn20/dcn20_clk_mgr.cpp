// The DCN 2.0 clock manager.  It programs the display clock and the global
// DPP clock itself through the DENTIST divider, moves the per-pipe DPP DTOs
// of the DCCG around each change (DTOs fall before the DENTIST, rise after
// it), and asks the SMU through the power bridge for minimum DCF, deep-sleep
// DCF, SoC and memory clocks, the display-clock voltage and the p-state
// handshake.  Clocks rise on the raising pass and fall only when lowering
// is safe.
#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "include/kernel/string.h"

namespace orv {

namespace r = regs::clk;

// Turns the clocks requested in a dc_state into SMU requests and DENTIST divider and DTO writes,
// with base.clks as the shared record of what was last asked for. An update compares each request
// with that record, stores the accepted value, tells the SMU, and finally hands flags for the
// changed clocks to the programming step. The divider and DTO code reads the record rather than
// the request, so the record must be written first. The constructor picks the hardware or the
// emulator table, and after dcn2_init_clocks the zero display clock makes the first hardware
// update read the running dividers.
constexpr clk_mgr_registers dcn20_clk_mgr_regs = {
    .DENTIST_DISPCLK_CNTL = r::mmDENTIST_DISPCLK_CNTL,
    .CLK3_CLK2_DFS_CNTL = r::mmCLK3_CLK2_DFS_CNTL,
    .CLK3_CLK_PLL_REQ = r::mmCLK3_CLK_PLL_REQ,
};
// Shifts and masks are paired by field name with the table below; a field added to one needs its
// partner in the other.
constexpr clk_mgr_shift dcn20_clk_mgr_shift = {
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_SHIFT,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_SHIFT,
    .DENTIST_DPPCLK_WDIVIDER = r::DENTIST_DPPCLK_WDIVIDER_SHIFT,
    .DENTIST_DPPCLK_CHG_DONE = r::DENTIST_DPPCLK_CHG_DONE_SHIFT,
    .FbMult_int = r::FbMult_int_SHIFT,
    .FbMult_frac = r::FbMult_frac_SHIFT,
};
constexpr clk_mgr_mask dcn20_clk_mgr_mask = {
    .DENTIST_DISPCLK_WDIVIDER = r::DENTIST_DISPCLK_WDIVIDER_MASK,
    .DENTIST_DISPCLK_CHG_DONE = r::DENTIST_DISPCLK_CHG_DONE_MASK,
    .DENTIST_DPPCLK_WDIVIDER = r::DENTIST_DPPCLK_WDIVIDER_MASK,
    .DENTIST_DPPCLK_CHG_DONE = r::DENTIST_DPPCLK_CHG_DONE_MASK,
    .FbMult_int = r::FbMult_int_MASK,
    .FbMult_frac = r::FbMult_frac_MASK,
};

namespace {

constexpr clk_mgr_funcs dcn2_funcs = {
    .update_clocks = dcn2_update_clocks,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dcn2_init_clocks,
    .enable_pme_wa = dcn2_enable_pme_wa,
    .get_clock = dcn2_get_clock,
    .are_clock_states_equal = dcn2_are_clock_states_equal,
    .notify_link_rate_change = dcn2_notify_link_rate_change,
};

// FPGA emulation: the same table with the FPGA update.
constexpr clk_mgr_funcs dcn2_fpga_funcs = {
    .update_clocks = dcn2_update_clocks_fpga,
    .get_dp_ref_clk_frequency = dce12_get_dp_ref_freq_khz,
    .init_clocks = dcn2_init_clocks,
    .enable_pme_wa = dcn2_enable_pme_wa,
    .get_clock = dcn2_get_clock,
    .are_clock_states_equal = dcn2_are_clock_states_equal,
    .notify_link_rate_change = dcn2_notify_link_rate_change,
};

// Stands in when the PLL register yields 0, and is used directly on the emulator, where no
// register is read.
constexpr int DCN20_DEFAULT_VCO_KHZ = 3850000;
// Both limits count in the unit of the FIFO level divided by 4: pixels are added up to 12 on
// entering divider id 127 and dropped down to 4 on leaving it.
constexpr int DCN20_DID_ADD_PIXEL_TARGET = 12;
constexpr int DCN20_DID_DROP_PIXEL_BASE = 4;

u32 get_field(clk_mgr_internal* m, u32 addr, u8 shift, u32 mask) {
  u32 v = 0;
  generic_reg_get(m->base.ctx, addr, shift, mask, &v);
  return v;
}

void update_field(clk_mgr_internal* m, u32 addr, u8 shift, u32 mask, u32 value) {
  generic_reg_update_ex(m->base.ctx, addr, 1, shift, mask, value);
}

// The divider id of a clock: 4 x VCO / clock.  A clock of 0 has no finite
// divider and takes the slowest one.
u32 did_of_clock(int vco_khz, int clk_khz) {
  if (clk_khz <= 0) return 127;
  // Example: a VCO of 3850000 and a clock of 600000 give 15400000 / 600000 = 25, rounded down. The
  // product is 64 bits wide because four times a large VCO can exceed an int, and the quotient is
  // capped before it is narrowed for the lookup.
  const s64 divider = static_cast<s64>(DENTIST_DIVIDER_RANGE_SCALE_FACTOR) * vco_khz / clk_khz;
  return dentist_get_did_from_divider(divider > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(divider));
}

// Returns nullptr for a null interface and for any version but 2, so that callers never touch the
// wrong member.
pp_smu_funcs_v2* v2_of(pp_smu_funcs* pp) { return pp && pp->ctx.ver == PP_SMU_VER_2 ? &pp->v2 : nullptr; }

}  // namespace

void dcn20_clk_mgr_construct(dc_context* ctx, clk_mgr_internal* clk_mgr, pp_smu_funcs* pp_smu, dccg* dccg) {
  clk_mgr->base.ctx = ctx;
  clk_mgr->pp_smu = pp_smu;
  clk_mgr->base.funcs = &dcn2_funcs;
  // The register, shift and mask tables must be set before the PLL and divider reads further down,
  // which go through them.
  clk_mgr->regs = &dcn20_clk_mgr_regs;
  clk_mgr->clk_mgr_shift = &dcn20_clk_mgr_shift;
  clk_mgr->clk_mgr_mask = &dcn20_clk_mgr_mask;
  clk_mgr->dccg = dccg;
  clk_mgr->dfs_bypass_disp_clk = 0;
  clk_mgr->dprefclk_ss_percentage = 0;
  clk_mgr->dprefclk_ss_divider = 1000;
  clk_mgr->ss_on_dprefclk = false;
  // This value lasts only on the emulator; on hardware it is replaced by the clock computed from
  // the PLL and the divider.
  clk_mgr->base.dprefclk_khz = 700000;

  if (ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    clk_mgr->base.funcs = &dcn2_fpga_funcs;
    clk_mgr->base.dentist_vco_freq_khz = DCN20_DEFAULT_VCO_KHZ;
  } else {
    // The whole register is taken as the divider id, with the top bit cleared so that the cast to
    // int cannot turn negative.
    const u32 dprefclk_did = dm_read_reg(ctx, clk_mgr->regs->CLK3_CLK2_DFS_CNTL, "dcn20_clk_mgr_construct");
    const int dprefclk_divider = dentist_get_divider_from_did(static_cast<int>(dprefclk_did & 0x7FFFFFFF));
    u32 fb_int = 0, fb_frac = 0;
    generic_reg_get2(ctx, clk_mgr->regs->CLK3_CLK_PLL_REQ, clk_mgr->clk_mgr_shift->FbMult_int,
                     clk_mgr->clk_mgr_mask->FbMult_int, &fb_int, clk_mgr->clk_mgr_shift->FbMult_frac,
                     clk_mgr->clk_mgr_mask->FbMult_frac, &fb_frac);
    // VCO = feedback multiplier x 100 MHz reference.
    fixed31_32 pll_req = dc_fixpt_from_int(static_cast<int>(fb_int));
    // The fraction counts in 65536ths. Example: an integer part of 38 and a fraction of 32768 make
    // 38.5, and times 100000 kHz that is a VCO of 3850000.
    pll_req = dc_fixpt_add(pll_req, dc_fixpt_from_fraction(fb_frac, 65536));
    clk_mgr->base.dentist_vco_freq_khz = dc_fixpt_floor(dc_fixpt_mul_int(pll_req, 100000));
    // The fallback has to come before the next step, which derives the DP reference clock from the
    // VCO.
    if (clk_mgr->base.dentist_vco_freq_khz == 0) clk_mgr->base.dentist_vco_freq_khz = DCN20_DEFAULT_VCO_KHZ;
    // Dividers are held in quarters, hence the scale factor. Example: 4 x 3850000 / 22 = 700000
    // kHz.
    clk_mgr->base.dprefclk_khz =
        DENTIST_DIVIDER_RANGE_SCALE_FACTOR * clk_mgr->base.dentist_vco_freq_khz / dprefclk_divider;
  }
  clk_mgr->dfs_bypass_enabled = false;
  // Runs last, once the spread-spectrum defaults and the DP reference clock are set.
  dce_clock_read_ss_info(clk_mgr);
}

void dcn2_read_clocks_from_hw_dentist(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* m = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  const u32 disp_did = get_field(m, m->regs->DENTIST_DISPCLK_CNTL, m->clk_mgr_shift->DENTIST_DISPCLK_WDIVIDER,
                                 m->clk_mgr_mask->DENTIST_DISPCLK_WDIVIDER);
  const u32 dpp_did = get_field(m, m->regs->DENTIST_DISPCLK_CNTL, m->clk_mgr_shift->DENTIST_DPPCLK_WDIVIDER,
                                m->clk_mgr_mask->DENTIST_DPPCLK_WDIVIDER);
  const int disp_divider = dentist_get_divider_from_did(static_cast<int>(disp_did));
  const int dpp_divider = dentist_get_divider_from_did(static_cast<int>(dpp_did));
  // Both dividers must be nonzero, or the two cached clocks stay as they were. Example: a divider
  // of 25 with a VCO of 3850000 reads back as 15400000 / 25 = 616000 kHz.
  if (disp_divider && dpp_divider) {
    const int vco = clk_mgr_base->dentist_vco_freq_khz;
    clk_mgr_base->clks.dispclk_khz = DENTIST_DIVIDER_RANGE_SCALE_FACTOR * vco / disp_divider;
    clk_mgr_base->clks.dppclk_khz = DENTIST_DIVIDER_RANGE_SCALE_FACTOR * vco / dpp_divider;
  }
}

void dcn20_update_clocks_update_dpp_dto(clk_mgr_internal* clk_mgr, dc_state* context, bool safe_to_lower) {
  const clk_mgr_dccg_ops* ops = clk_mgr->dccg_ops;
  // Without the DCCG operations no DTO is touched, and the DENTIST alone is programmed.
  if (!ops) return;
  // The global DPP clock is handed over before any pipe's DTO is updated. It comes from the cache,
  // so the caller must have stored the new value already.
  ops->set_ref_dppclk(clk_mgr->dccg, clk_mgr->base.clks.dppclk_khz);
  const unsigned int pipes = clk_mgr->base.ctx->dc->res_pool->pipe_count;
  for (unsigned int i = 0; i < pipes && i < MAX_PIPES; i++) {
    // The pipe index doubles as the DPP instance. The loop does not skip pipes without a plane or
    // stream.
    const int dpp_inst = static_cast<int>(i);
    // Example for the raising pass: a DTO at 300000 moves up to a wanted 400000 at once, while a
    // wanted 200000 waits for the lowering pass.
    const int dppclk_khz = context->res_ctx.pipe_ctx[i].plane_res.bw.dppclk_khz;
    // On the raising pass a DTO may only rise.
    if (safe_to_lower || ops->get_pipe_dppclk_khz(clk_mgr->dccg, dpp_inst) < dppclk_khz)
      ops->update_dpp_dto(clk_mgr->dccg, dpp_inst, dppclk_khz);
  }
}

// Pixel add/drop around the slowest divider: every pipe with a stream whose
// encoder reports its FIFO level.
static void adjust_pixels_for_did_127(clk_mgr_internal* m, dc_state* context, bool entering) {
  const clk_mgr_dccg_ops* ops = m->dccg_ops;
  if (!ops) return;
  const unsigned int pipes = m->base.ctx->dc->res_pool->pipe_count;
  for (unsigned int i = 0; i < pipes && i < MAX_PIPES; i++) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!pipe->stream) continue;
    const int level = ops->get_fifo_cal_average_level(pipe);
    if (level < 0) continue;
    // Example: a level of 20 gives n = 5, so entering adds 12 - 5 = 7 pixels and leaving drops 5 -
    // 4 = 1. If the limit has been reached already, the loop bound is 0 or less and nothing
    // happens.
    const int n = level / 4;
    const u32 otg = ops->otg_inst(pipe);
    // The FIFO error detection override is held only while pixels are added or dropped, and
    // released again for each pipe.
    ops->set_fifo_errdet_ovr_en(m->dccg, true);
    if (entering) {
      for (int k = 0; k < DCN20_DID_ADD_PIXEL_TARGET - n; k++) ops->otg_add_pixel(m->dccg, otg);
    } else {
      for (int k = 0; k < n - DCN20_DID_DROP_PIXEL_BASE; k++) ops->otg_drop_pixel(m->dccg, otg);
    }
    ops->set_fifo_errdet_ovr_en(m->dccg, false);
  }
}

void dcn20_update_clocks_update_dentist(clk_mgr_internal* clk_mgr, dc_state* context) {
  const int vco = clk_mgr->base.dentist_vco_freq_khz;
  // Both ids come from the cached clocks, so the cache must hold the new values before this is
  // called.
  const u32 dpp_did = did_of_clock(vco, clk_mgr->base.clks.dppclk_khz);
  const u32 disp_did = did_of_clock(vco, clk_mgr->base.clks.dispclk_khz);
  const dc_context* ctx = clk_mgr->base.ctx;
  const u32 reg = clk_mgr->regs->DENTIST_DISPCLK_CNTL;
  const clk_mgr_shift* sh = clk_mgr->clk_mgr_shift;
  const clk_mgr_mask* mk = clk_mgr->clk_mgr_mask;
  // The old divider is read from the register because the cache already describes the new clock.
  const u32 current_did = get_field(clk_mgr, reg, sh->DENTIST_DISPCLK_WDIVIDER, mk->DENTIST_DISPCLK_WDIVIDER);

  // Leaving the slowest divider: the surplus pixels are dropped while 127 is still in force,
  // before the divider changes.
  if (current_did == 127 && disp_did != 127) {
    adjust_pixels_for_did_127(clk_mgr, context, false);
  } else if (disp_did == 127 && current_did != 127) {
    // Entering the slowest divider goes by way of 126: the divider settles there, the pixels are
    // added, and only then does the common write below set 127.
    update_field(clk_mgr, reg, sh->DENTIST_DISPCLK_WDIVIDER, mk->DENTIST_DISPCLK_WDIVIDER, 126);
    generic_reg_wait(ctx, reg, sh->DENTIST_DISPCLK_CHG_DONE, mk->DENTIST_DISPCLK_CHG_DONE, 1, 50, 100,
                     "dcn20_update_clocks_update_dentist", __LINE__);
    adjust_pixels_for_did_127(clk_mgr, context, true);
  }

  // The display divider is written and confirmed before the DPP divider is started. Both are
  // written on each call, even if only one of the clocks changed.
  update_field(clk_mgr, reg, sh->DENTIST_DISPCLK_WDIVIDER, mk->DENTIST_DISPCLK_WDIVIDER, disp_did);
  generic_reg_wait(ctx, reg, sh->DENTIST_DISPCLK_CHG_DONE, mk->DENTIST_DISPCLK_CHG_DONE, 1, 50, 1000,
                   "dcn20_update_clocks_update_dentist", __LINE__);
  update_field(clk_mgr, reg, sh->DENTIST_DPPCLK_WDIVIDER, mk->DENTIST_DPPCLK_WDIVIDER, dpp_did);
  generic_reg_wait(ctx, reg, sh->DENTIST_DPPCLK_CHG_DONE, mk->DENTIST_DPPCLK_CHG_DONE, 1, 5, 100,
                   "dcn20_update_clocks_update_dentist", __LINE__);
}

void dcn2_update_clocks(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  dc* dc = clk_mgr_base->ctx->dc;
  bool update_dppclk = false, update_dispclk = false, dpp_clock_lowered = false, force_reset = false;

  if (dc->work_arounds.skip_clock_update) return;

  // The debug bit forces the same hardware read on each update, even with a filled cache.
  if (cur.dispclk_khz == 0 || (dc->debug.force_clock_mode & 0x1)) {
    // After boot or resume the cache knows nothing: read what runs.
    force_reset = true;
    dcn2_read_clocks_from_hw_dentist(clk_mgr_base);
  }

  // The interface is taken from the resource pool here, while the PME and link rate functions use
  // the one stored by the constructor. If it is null, the cache and dividers are still updated and
  // only the SMU requests drop out.
  pp_smu_funcs_v2* pp_smu = v2_of(dc->res_pool->pp_smu);
  const int display_count = clk_mgr_helper_get_active_display_cnt(dc, context);
  // Going to no display is reported on the lowering pass, leaving it on the
  // raising pass.
  if ((display_count == 0) == safe_to_lower && pp_smu && pp_smu->set_display_count)
    pp_smu->set_display_count(&pp_smu->pp_smu, display_count);

  if (dc->debug.force_min_dcfclk_mhz > 0) {
    const int forced = static_cast<int>(dc->debug.force_min_dcfclk_mhz * 1000);
    // The floor is written into the request itself, so the comparison below and the caller's state
    // both see it. Example: 500 MHz lifts a request of 400000 to 500000.
    if (new_clocks->dcfclk_khz < forced) new_clocks->dcfclk_khz = forced;
  }

  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) {
    // The cache takes the value even if the SMU callback is absent, here and for the clocks below,
    // so it records what was accepted and not what was sent.
    cur.dcfclk_khz = new_clocks->dcfclk_khz;
    if (pp_smu && pp_smu->set_hard_min_dcfclk)
      pp_smu->set_hard_min_dcfclk(&pp_smu->pp_smu, khz_to_mhz_ceil(cur.dcfclk_khz));
  }
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz)) {
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
    if (pp_smu && pp_smu->set_min_deep_sleep_dcfclk)
      pp_smu->set_min_deep_sleep_dcfclk(&pp_smu->pp_smu, khz_to_mhz_ceil(cur.dcfclk_deep_sleep_khz));
  }
  if (should_set_clock(safe_to_lower, new_clocks->socclk_khz, cur.socclk_khz)) {
    cur.socclk_khz = new_clocks->socclk_khz;
    if (pp_smu && pp_smu->set_hard_min_socclk)
      pp_smu->set_hard_min_socclk(&pp_smu->pp_smu, khz_to_mhz_ceil(cur.socclk_khz));
  }

  // With no active plane the p-state change is allowed whatever the request says.
  const bool p_state_change_support =
      new_clocks->p_state_change_support || clk_mgr_helper_get_active_plane_cnt(dc, context) == 0;
  if (should_update_pstate_support(safe_to_lower, p_state_change_support, cur.p_state_change_support)) {
    // The previous setting has to be saved before the current one is replaced.
    cur.prev_p_state_change_support = cur.p_state_change_support;
    cur.p_state_change_support = p_state_change_support;
    if (pp_smu && pp_smu->set_pstate_handshake_support)
      pp_smu->set_pstate_handshake_support(&pp_smu->pp_smu, p_state_change_support);
  }

  if (should_set_clock(safe_to_lower, new_clocks->dramclk_khz, cur.dramclk_khz)) {
    cur.dramclk_khz = new_clocks->dramclk_khz;
    if (pp_smu && pp_smu->set_hard_min_uclk)
      pp_smu->set_hard_min_uclk(&pp_smu->pp_smu, khz_to_mhz_ceil(cur.dramclk_khz));
  }

  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) {
    // Must be noted before the cache is overwritten; the programming step uses it to choose
    // between DTOs first and DENTIST first.
    if (cur.dppclk_khz > new_clocks->dppclk_khz) dpp_clock_lowered = true;
    cur.dppclk_khz = new_clocks->dppclk_khz;
    update_dppclk = true;
  }
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) {
    cur.dispclk_khz = new_clocks->dispclk_khz;
    update_dispclk = true;
  }

  if (update_dppclk || update_dispclk) {
    // One voltage request covers both clocks. Example: with the display clock changing to 600000
    // and the DPP clock at 300000, the level is 600000.
    new_clocks->disp_dpp_voltage_level_khz = new_clocks->dppclk_khz;
    if (update_dispclk && new_clocks->dispclk_khz > new_clocks->dppclk_khz)
      new_clocks->disp_dpp_voltage_level_khz = new_clocks->dispclk_khz;
    cur.disp_dpp_voltage_level_khz = new_clocks->disp_dpp_voltage_level_khz;
    // Goes out before the dividers are programmed, so a rising clock has its voltage requested
    // beforehand.
    if (pp_smu && pp_smu->set_voltage_by_clock)
      pp_smu->set_voltage_by_clock(&pp_smu->pp_smu, PP_SMU_NV_DISPCLK,
                                   khz_to_mhz_ceil(cur.disp_dpp_voltage_level_khz));
  }

  // Called even when neither clock changed, because the DTOs of single pipes may still need to
  // move.
  dcn20_update_clocks_program(clk_mgr, context, safe_to_lower, force_reset, dpp_clock_lowered, update_dppclk,
                              update_dispclk);
}

void dcn20_update_clocks_program(clk_mgr_internal* clk_mgr, dc_state* context, bool safe_to_lower, bool force_reset,
                                 bool dpp_clock_lowered, bool update_dppclk, bool update_dispclk) {
  dc* dc = clk_mgr->base.ctx->dc;
  // With forced clocks the dividers and DTOs are left alone, except on a lowering pass that has
  // just read the clocks back from hardware.
  if (!dc->config.forced_clocks || (force_reset && safe_to_lower)) {
    if (dpp_clock_lowered) {
      // The DTOs fall before the DPP clock does, so no pipe runs faster
      // than its clock for a moment.
      dcn20_update_clocks_update_dpp_dto(clk_mgr, context, safe_to_lower);
      dcn20_update_clocks_update_dentist(clk_mgr, context);
    } else {
      // The DENTIST is written only for a changed global clock, but the DTO pass runs in any case:
      // a pipe can want another DPP clock while the global one stays. The DTOs come second so that
      // they rise only once the source is fast enough.
      if (update_dppclk || update_dispclk) dcn20_update_clocks_update_dentist(clk_mgr, context);
      dcn20_update_clocks_update_dpp_dto(clk_mgr, context, safe_to_lower);
    }
  }

  dmcu* dmcu = dc->res_pool->dmcu;
  if (update_dispclk && dmcu && dmcu->funcs && dmcu->funcs->is_dmcu_initialized &&
      dmcu->funcs->is_dmcu_initialized(dmcu) && dmcu->funcs->psr_wait_loop) {
    // Sizes the wait loop from the cached display clock in MHz divided by 7: 600000 kHz gives 600
    // / 7 = 85. It depends on the display clock flag alone, so it also runs when forced clocks
    // skipped the programming.
    dmcu->funcs->psr_wait_loop(dmcu, static_cast<unsigned int>(clk_mgr->base.clks.dispclk_khz / 1000 / 7));
  }
}

void dcn2_update_clocks_fpga(clk_mgr* clk_mgr_base, dc_state* context, bool safe_to_lower) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  dc_clocks* new_clocks = &context->bw_ctx.bw.dcn.clk;
  dc_clocks& cur = clk_mgr_base->clks;
  // The emulator runs its fabric at 1.2 GHz at least.
  const int fclk_adj = new_clocks->fclk_khz > 1200000 ? new_clocks->fclk_khz : 1200000;

  // From here on the emulator update only records the accepted clocks; it sends no SMU requests
  // and writes no DENTIST divider.
  if (should_set_clock(safe_to_lower, new_clocks->phyclk_khz, cur.phyclk_khz)) cur.phyclk_khz = new_clocks->phyclk_khz;
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_khz, cur.dcfclk_khz)) cur.dcfclk_khz = new_clocks->dcfclk_khz;
  if (should_set_clock(safe_to_lower, new_clocks->dcfclk_deep_sleep_khz, cur.dcfclk_deep_sleep_khz))
    cur.dcfclk_deep_sleep_khz = new_clocks->dcfclk_deep_sleep_khz;
  if (should_set_clock(safe_to_lower, new_clocks->socclk_khz, cur.socclk_khz)) cur.socclk_khz = new_clocks->socclk_khz;
  if (should_set_clock(safe_to_lower, new_clocks->dramclk_khz, cur.dramclk_khz)) cur.dramclk_khz = new_clocks->dramclk_khz;
  if (should_set_clock(safe_to_lower, new_clocks->dppclk_khz, cur.dppclk_khz)) cur.dppclk_khz = new_clocks->dppclk_khz;
  // Compares the adjusted fabric clock, not the requested one, so the floor of 1200000 applies to
  // the cache.
  if (should_set_clock(safe_to_lower, fclk_adj, cur.fclk_khz)) cur.fclk_khz = fclk_adj;
  if (should_set_clock(safe_to_lower, new_clocks->dispclk_khz, cur.dispclk_khz)) cur.dispclk_khz = new_clocks->dispclk_khz;

  // Both follow the larger of the two on the emulator.
  if (cur.dppclk_khz > cur.fclk_khz)
    cur.fclk_khz = cur.dppclk_khz;
  else
    cur.dppclk_khz = cur.fclk_khz;
  // The two cached clocks are equal by now, so the fabric clock can serve as the DPP reference.
  // Example: DPP 600000 and fabric 1200000 both end at 1200000, and DPP 1300000 pulls both up to
  // 1300000.
  if (clk_mgr->dccg_ops) clk_mgr->dccg_ops->set_ref_dppclk(clk_mgr->dccg, cur.fclk_khz);
}

void dcn2_init_clocks(clk_mgr* clk_mgr) {
  // The zero display clock is also the signal that makes the next dcn2_update_clocks read the
  // dividers from hardware.
  memset(&clk_mgr->clks, 0, sizeof(clk_mgr->clks));
  // Assume the hardware allows p-state changes until told otherwise.
  clk_mgr->clks.p_state_change_support = true;
  clk_mgr->clks.prev_p_state_change_support = true;
}

void dcn2_enable_pme_wa(clk_mgr* clk_mgr_base) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  pp_smu_funcs_v2* pp_smu = v2_of(clk_mgr->pp_smu);
  // Does nothing without a version 2 interface or the callback.
  if (pp_smu && pp_smu->set_pme_workaround) pp_smu->set_pme_workaround(&pp_smu->pp_smu);
}

void dcn2_get_clock(clk_mgr* clk_mgr, dc_state* context, dc_clock_type clock_type, dc_clock_config* clock_cfg) {
  const dc_clocks& want = context->bw_ctx.bw.dcn.clk;
  // The limits and the bandwidth need come from the given context, the current clock from the
  // cache. For clock types other than these two, clock_cfg is left unchanged, so the caller must
  // not rely on its contents.
  if (clock_type == DC_CLOCK_TYPE_DISPCLK) {
    clock_cfg->max_clock_khz = static_cast<u32>(want.max_supported_dispclk_khz);
    clock_cfg->min_clock_khz = 100000;   // DCN 2.0's lowest display clock
    clock_cfg->current_clock_khz = static_cast<u32>(clk_mgr->clks.dispclk_khz);
    clock_cfg->bw_requirequired_clock_khz = static_cast<u32>(want.bw_dispclk_khz);
  } else if (clock_type == DC_CLOCK_TYPE_DPPCLK) {
    clock_cfg->max_clock_khz = static_cast<u32>(want.max_supported_dppclk_khz);
    clock_cfg->min_clock_khz = 100000;
    clock_cfg->current_clock_khz = static_cast<u32>(clk_mgr->clks.dppclk_khz);
    clock_cfg->bw_requirequired_clock_khz = static_cast<u32>(want.bw_dppclk_khz);
  }
}

bool dcn2_are_clock_states_equal(const dc_clocks* a, const dc_clocks* b) {
  // Fabric and PHY clocks, the supported maximums and the previous p-state setting take no part,
  // so states that differ only in those count as equal.
  return a->dispclk_khz == b->dispclk_khz && a->dppclk_khz == b->dppclk_khz &&
         a->disp_dpp_voltage_level_khz == b->disp_dpp_voltage_level_khz && a->dcfclk_khz == b->dcfclk_khz &&
         a->socclk_khz == b->socclk_khz && a->dcfclk_deep_sleep_khz == b->dcfclk_deep_sleep_khz &&
         a->dramclk_khz == b->dramclk_khz && a->p_state_change_support == b->p_state_change_support;
}

void dcn2_notify_link_rate_change(clk_mgr* clk_mgr_base, dc_link* link) {
  clk_mgr_internal* clk_mgr = TO_CLK_MGR_INTERNAL(clk_mgr_base);
  pp_smu_funcs_v2* pp_smu = v2_of(clk_mgr->pp_smu);
  // Returns before the table is touched, so link rates are recorded only while the voltage
  // callback exists.
  if (!pp_smu || !pp_smu->set_voltage_by_clock) return;
  // The table holds one entry per link of the Display Core.
  if (link->link_index >= MAX_LINKS_CLK) return;
  // A link rate step is worth 27000 kHz. Example: a rate of 20 is stored as 540000.
  clk_mgr->cur_phyclk_req_table[link->link_index] = link->cur_link_settings.link_rate * 27000u;
  // The links share one PHY clock request, so the highest entry decides. With entries of 540000
  // and 810000 the request is 810000, and it falls once the faster link's entry is lowered.
  unsigned int max_phyclk_req = 0;
  for (unsigned int req : clk_mgr->cur_phyclk_req_table)
    if (req > max_phyclk_req) max_phyclk_req = req;
  // The SMU is asked only when the maximum changes. The cached PHY clock is kept up to date here,
  // since dcn2_update_clocks does not touch it.
  if (static_cast<int>(max_phyclk_req) != clk_mgr_base->clks.phyclk_khz) {
    clk_mgr_base->clks.phyclk_khz = static_cast<int>(max_phyclk_req);
    pp_smu->set_voltage_by_clock(&pp_smu->pp_smu, PP_SMU_NV_PHYCLK, khz_to_mhz_ceil(clk_mgr_base->clks.phyclk_khz));
  }
}

}  // namespace orv
