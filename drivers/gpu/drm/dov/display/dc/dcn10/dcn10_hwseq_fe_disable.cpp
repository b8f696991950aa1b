// The DCN 1.0 sequencer's front-end housekeeping around an update: the pipe
// locks and the wait for pending updates, taking a plane off its blending
// tree (disconnect, wait for the MPCC to go idle, clocks off, power gate),
// the work-arounds tied to that, and raising and lowering the clocks and
// watermarks around a change.
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource_calcs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

// Takes planes off the display in two stages. First dcn10_plane_atomic_disconnect unlinks the
// MPCC, marks it pending in its OPP and quiesces the HUBP. Later dcn10_disable_plane, working
// through the private function table, waits for those marks to drain, stops the clocks and gates
// the power. The pending marks and the HUBP's power_gated flag are the state that ties the stages
// together, so the first must have run before the second. dcn10_post_unlock_program_front_end
// drives the second stage for pipes flagged as disabled and then lets clocks and watermarks
// settle.
#define CTX HWS_CTX
#define REG(reg) HWS_REG(reg)
#define FN(reg, field) HWS_FN(reg, field)

namespace orv {

namespace {

// An offset of 0 means the register list has no DC_IP_REQUEST_CNTL; dcn10_plane_atomic_power_down
// then returns without gating anything.
bool fd10_has_ip_request(const dce_hwseq* hws) { return hws && hws->regs && HWS_REG(DC_IP_REQUEST_CNTL) != 0; }

void fd10_ip_request(dce_hwseq* hws, u32 enable) { REG_SET(DC_IP_REQUEST_CNTL, 0, IP_REQUEST_EN, enable); }

// Costs nothing unless sanity checks are on. It brackets the hardware steps below, so a stuck
// p-state is reported close to the step that caused it.
void fd10_verify_pstate(dc* dc) {
  if (dc->debug.sanity_checks && dc->hwseq && dc->hwseq->funcs.verify_allow_pstate_change_high)
    dc->hwseq->funcs.verify_allow_pstate_change_high(dc);
}

unsigned int fd10_pipe_count(const dc* dc) {
  return dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
}

// The head pipes of a state that scan out a plane on a running OTG.
bool fd10_is_locked_pipe(const pipe_ctx* pipe) {
  // Pipes below a head pipe share its OTG, so they are skipped here and the head's lock covers the
  // whole blending tree.
  if (pipe->top_pipe || !pipe->stream || !pipe->plane_state) return false;
  timing_generator* tg = pipe->stream_res.tg;
  return tg && tg->funcs->is_tg_enabled && tg->funcs->is_tg_enabled(tg);
}

// Shared body of the prepare and optimize passes. The optimize flag goes to the clock manager and
// also decides whether the watermark result is recorded; the rest is the same for both.
void fd10_bandwidth(dc* dc, dc_state* context, bool optimize) {
  fd10_verify_pstate(dc);

  if (dc->ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS) {
    // With no stream left the PHY clock request has to drop to 0 before the clock manager reads
    // the context.
    if (context->stream_count == 0) context->bw_ctx.bw.dcn.clk.phyclk_khz = 0;
    if (dc->clk_mgr && dc->clk_mgr->funcs && dc->clk_mgr->funcs->update_clocks)
      dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, optimize);
  }

  hubbub* hb = dc->res_pool->hubbub;
  if (hb && hb->funcs->program_watermarks) {
    // The reference clock is stored in kHz and passed in MHz, rounded down: 48000 becomes 48.
    const bool later = hb->funcs->program_watermarks(hb, &context->bw_ctx.bw.dcn.watermarks,
                                                     dc->res_pool->ref_clocks.dchub_ref_clock_inKhz / 1000, true);
    // The prepare pass keeps the answer in dc for later code to act on; the optimize pass leaves
    // the flag as it was.
    if (!optimize) dc->wm_optimized_required = later;
  }

  // Hardware frame packing does not survive self refresh.
  for (unsigned int i = 0; i < context->stream_count && i < MAX_STREAMS; ++i) {
    const dc_stream_state* s = context->streams[i];
    // One such stream is enough, since the setting belongs to the hub and not to a pipe, hence the
    // break.
    if (s && s->timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING && hb) {
      hubbub1_set_self_refresh_allowed(hb, false);
      break;
    }
  }

  if (dc->debug.pplib_wm_report_mode == WM_REPORT_OVERRIDE) dcn_bw_notify_pplib_of_wm_ranges(dc);

  fd10_verify_pstate(dc);
}

}  // namespace

// Locks or unlocks the OTG of a head pipe. Null and non-head pipes are ignored, so callers may
// pass either.
void dcn10_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock) {
  if (!pipe || pipe->top_pipe) return;
  timing_generator* tg = pipe->stream_res.tg;
  if (!tg || !tg->funcs) return;
  fd10_verify_pstate(dc);
  if (lock) {
    if (tg->funcs->lock) tg->funcs->lock(tg);
  } else if (tg->funcs->unlock) {
    tg->funcs->unlock(tg);
  }
  fd10_verify_pstate(dc);
}

// Both directions use the same filter, so a pipe whose OTG, stream or plane changes between lock
// and unlock would not get its matching unlock from here.
void dcn10_lock_all_pipes(dc* dc, dc_state* context, bool lock) {
  for (unsigned int i = 0; i < fd10_pipe_count(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (fd10_is_locked_pipe(pipe) && dc->hwss.pipe_control_lock) dc->hwss.pipe_control_lock(dc, pipe, lock);
  }
}

// Waits for the locked head pipes one after another, so the time spent can add up to about a frame
// per pipe.
void dcn10_wait_for_pending_cleared(dc* dc, dc_state* context) {
  for (unsigned int i = 0; i < fd10_pipe_count(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!fd10_is_locked_pipe(pipe)) continue;
    timing_generator* tg = pipe->stream_res.tg;
    if (!tg->funcs->wait_for_state) continue;
    // The order matters: reaching VBLANK and then VACTIVE means the OTG has passed the blanking
    // period in which double-buffered registers latch. If it is already in VBLANK, the first wait
    // ends at once.
    tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
    tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
  }
}

// Drains the marks that dcn10_plane_atomic_disconnect left in this pipe's OPP, including those
// left by other pipes on the same OPP. For example, a mark at index 2 waits for MPCC 2 to go idle,
// is cleared, and then blanks the HUBP whose inst is 2.
void dcn10_wait_for_mpcc_disconnect(dc* dc, resource_pool* res_pool, pipe_ctx* pipe_ctx) {
  fd10_verify_pstate(dc);
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  if (!opp) return;

  timing_generator* tg = pipe_ctx->stream_res.tg;
  for (int id = 0; id < MAX_MPCC; ++id) {
    if (!opp->mpcc_disconnect_pending[id]) continue;
    hubp* hp = nullptr;
    for (unsigned int j = 0; j < res_pool->pipe_count && j < MAX_PIPES; ++j) {
      // Matches on inst and not on the array index, so the lookup does not depend on the order of
      // the pool.
      if (res_pool->hubps[j] && res_pool->hubps[j]->inst == id) {
        hp = res_pool->hubps[j];
        break;
      }
    }
    // Without a matching HUBP the mark stays set and the next call comes back to it.
    if (WARN_ON_ONCE(!hp)) continue;
    // The idle check needs a running OTG; with the OTG off the mark is simply cleared and the HUBP
    // blanked.
    if (tg && tg->funcs->is_tg_enabled && tg->funcs->is_tg_enabled(tg) && res_pool->mpc &&
        res_pool->mpc->funcs->assert_idle_mpcc)
      res_pool->mpc->funcs->assert_idle_mpcc(res_pool->mpc, id);
    opp->mpcc_disconnect_pending[id] = false;
    if (hp->funcs->set_blank) hp->funcs->set_blank(hp, true);
  }

  fd10_verify_pstate(dc);
}

void dcn10_plane_atomic_disconnect(dc* dc, pipe_ctx* pipe_ctx) {
  hubp* hp = pipe_ctx->plane_res.hubp;
  dpp* dp = pipe_ctx->plane_res.dpp;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  mpc* mp = dc->res_pool->mpc;
  if (!opp || !dp || !mp || !mp->funcs->get_mpcc_for_dpp) return;

  mpc_tree* tree = &opp->mpc_tree_params;
  mpcc* m = mp->funcs->get_mpcc_for_dpp(tree, dp->inst);
  if (!m) return;  // already reset

  if (mp->funcs->remove_mpcc) mp->funcs->remove_mpcc(mp, tree, m);
  // Records the removal for dcn10_wait_for_mpcc_disconnect, because the MPCC may still be busy
  // when this returns. The bound keeps an out-of-range mpcc_inst from writing past the array.
  if (pipe_ctx->plane_res.mpcc_inst < MAX_MPCC) opp->mpcc_disconnect_pending[pipe_ctx->plane_res.mpcc_inst] = true;
  dc->optimized_required = true;

  if (hp && hp->funcs->hubp_quiesce) hp->funcs->hubp_quiesce(hp);

  fd10_verify_pstate(dc);
}

// The IP request must stay raised across both gating calls and the DPP reset, and is dropped at
// the end.
void dcn10_plane_atomic_power_down(dc* dc, dpp* dpp, hubp* hubp) {
  dce_hwseq* hws = dc->hwseq;
  if (!fd10_has_ip_request(hws)) return;
  fd10_ip_request(hws, 1);
  if (hws->funcs.dpp_pg_control) hws->funcs.dpp_pg_control(hws, static_cast<unsigned int>(dpp->inst), false);
  if (hws->funcs.hubp_pg_control) hws->funcs.hubp_pg_control(hws, static_cast<unsigned int>(hubp->inst), false);
  if (dpp->funcs->dpp_reset) dpp->funcs->dpp_reset(dpp);
  fd10_ip_request(hws, 0);
  DRM_DEBUG_KMS("Power gated front end %d\n", hubp->inst);
}

void dcn10_plane_atomic_disable(dc* dc, pipe_ctx* pipe_ctx) {
  dce_hwseq* hws = dc->hwseq;
  hubp* hp = pipe_ctx->plane_res.hubp;
  dpp* dp = pipe_ctx->plane_res.dpp;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;

  // The MPCC must be idle before the clocks below go off, as it may still be reading from this
  // pipe.
  if (dc->hwss.wait_for_mpcc_disconnect) dc->hwss.wait_for_mpcc_disconnect(dc, dc->res_pool, pipe_ctx);

  if (hp->funcs->hubp_clk_cntl) hp->funcs->hubp_clk_cntl(hp, false);
  if (dp->funcs->dpp_dppclk_control) dp->funcs->dpp_dppclk_control(dp, false, false);

  // The OPP clock is stopped just when the HUBP was tied to an OPP and no MPCC is left in that
  // OPP's tree; otherwise another plane may still need it.
  if (static_cast<u32>(hp->opp_id) != OPP_ID_INVALID && opp && !opp->mpc_tree_params.opp_list &&
      opp->funcs->opp_pipe_clock_control)
    opp->funcs->opp_pipe_clock_control(opp, false);

  hp->power_gated = true;
  dc->optimized_required = false;  // a powered-off pipe needs no optimisation

  if (hws->funcs.plane_atomic_power_down) hws->funcs.plane_atomic_power_down(dc, dp, hp);

  // The clearing comes last because the steps above need these pointers. pipe_idx is left alone,
  // and dcn10_disable_plane still prints it afterwards.
  pipe_ctx->stream = nullptr;
  memset(&pipe_ctx->stream_res, 0, sizeof(pipe_ctx->stream_res));
  memset(&pipe_ctx->plane_res, 0, sizeof(pipe_ctx->plane_res));
  pipe_ctx->top_pipe = nullptr;
  pipe_ctx->bottom_pipe = nullptr;
  pipe_ctx->plane_state = nullptr;
}

void dcn10_disable_plane(dc* dc, pipe_ctx* pipe_ctx) {
  dce_hwseq* hws = dc->hwseq;
  hubp* hp = pipe_ctx->plane_res.hubp;
  // Makes a repeated call harmless: the first one sets power_gated and clears plane_res.
  if (!hp || hp->power_gated || !pipe_ctx->plane_res.dpp) return;

  if (hws->funcs.plane_atomic_disable) hws->funcs.plane_atomic_disable(dc, pipe_ctx);

  // With every pipe gated, HUBP 0 is kept powered (unblanked, ungated
  // request path) so the hub can idle; the next plane enable undoes it.
  if (!dc->debug.disable_stutter && hws->wa.wa_idle_hubp0_power_on) {
    // The pipe just disabled already counts here, as dcn10_plane_atomic_disable has set its
    // power_gated flag. Null HUBP entries do not count against it.
    bool all_gated = true;
    for (unsigned int i = 0; i < fd10_pipe_count(dc); ++i) {
      const hubp* h = dc->res_pool->hubps[i];
      if (h && !h->power_gated) all_gated = false;
    }
    hubp* hubp0 = dc->res_pool->hubps[0];
    if (all_gated && hubp0) {
      if (fd10_has_ip_request(hws)) fd10_ip_request(hws, 1);
      if (hws->funcs.hubp_pg_control) hws->funcs.hubp_pg_control(hws, 0, false);
      if (fd10_has_ip_request(hws)) fd10_ip_request(hws, 0);
      if (hubp0->funcs->hubp_set_blank_bit) hubp0->funcs->hubp_set_blank_bit(hubp0, false);
      hws->wa_state.wa_idle_hubp0_power_on_applied = true;
    }
  }

  DRM_DEBUG_KMS("Power down front end %d\n", pipe_ctx->pipe_idx);
}

void dcn10_post_unlock_program_front_end(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const unsigned int count = fd10_pipe_count(dc);

  for (unsigned int i = 0; i < count; ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (pipe->top_pipe || pipe->prev_odm_pipe || !pipe->stream) continue;
    // The stream's own status record says whether it still shows a plane.
    const dc_stream_status* status = dc_stream_get_status_from_state(context, pipe->stream);
    if (status && status->plane_count != 0) continue;
    if (hws->wa.wa_false_optc_underflow && pipe->stream_res.tg)
      dcn10_false_optc_underflow_wa(dc, pipe->stream, pipe->stream_res.tg);
  }

  bool any_disabled = false;
  for (unsigned int i = 0; i < count; ++i) {
    if (!context->res_ctx.pipe_ctx[i].update_flags.bits.disable) continue;
    any_disabled = true;
    // The new context carries the disable flag, but the pipe in current_state still holds the
    // HUBP, DPP and OPP to shut down.
    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, &dc->current_state->res_ctx.pipe_ctx[i]);
  }
  // Runs once after the whole loop, so the lowered clocks and watermarks reflect the final set of
  // pipes.
  if (any_disabled && dc->hwss.optimize_bandwidth) dc->hwss.optimize_bandwidth(dc, context);

  if (hws->wa.wa_hubbub_wm_change_req && dc->res_pool->hubbub)
    hubbub1_pulse_watermark_change_request(dc->res_pool->hubbub);
}

void dcn10_prepare_bandwidth(dc* dc, dc_state* context) { fd10_bandwidth(dc, context, false); }

void dcn10_optimize_bandwidth(dc* dc, dc_state* context) { fd10_bandwidth(dc, context, true); }

void dcn10_update_dchub(dce_hwseq* hws, dchub_init_data* dh_data) {
  dc* dc = hws->ctx ? hws->ctx->dc : nullptr;
  if (!dc || !dc->res_pool) return;
  hubbub* hb = dc->res_pool->hubbub;
  if (hb && hb->funcs->update_dchub) hb->funcs->update_dchub(hb, dh_data);
}

}  // namespace orv
