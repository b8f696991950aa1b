/*
 * Takes the display hardware over from the video BIOS, powers it down, and makes the adjustments
 * that go with a running mode, such as watermarks, timing synchronisation, refresh range and
 * backlight. dce110_init_hw brings the blocks to a known blank state;
 * dce110_enable_accelerated_mode then either keeps the picture the BIOS left or tears everything
 * down through the same two helpers as dce110_power_down. Bandwidth changes come in pairs:
 * dce110_prepare_bandwidth sets safe watermarks before the clocks move, and
 * dce110_optimize_bandwidth writes the calculated ones later. The work goes through the function
 * tables of the pool's blocks, and many hooks are optional and tested before use.
 */
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_pipe_gating.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace pg = regs::dce_pipe_gating;

namespace {

// The BIOS scratch bit that tells the video BIOS the driver has the
// display (bit 4 of scratch register 6).
constexpr u32 ACC_MODE_CHANGE = 1u << 4;

// Static-screen event triggers of the DCE timing generators.
constexpr u32 STATIC_SCREEN_FORCE = 0x1;
constexpr u32 STATIC_SCREEN_CURSOR = 0x2;
constexpr u32 STATIC_SCREEN_SURFACE = 0x80;
constexpr u32 STATIC_SCREEN_OVERLAY = 0x100;
// Contains the surface bit 0x80, so with a compressor present surface updates are a trigger even
// if the caller did not ask for them.
constexpr u32 STATIC_SCREEN_FBC = 0x84;

// Tests the sink that was detected, not the connector, so an eDP connector with no panel found
// gives false.
bool is_edp_sink(const dc_link* link) { return link && link->local_sink && link->local_sink->sink_signal == SIGNAL_TYPE_EDP; }

// DCE 8.x has no eDP fast boot.
bool dce8(const dc* dc) {
  const dce_version v = dc->ctx->dce_version;
  return v == DCE_VERSION_8_0 || v == DCE_VERSION_8_1 || v == DCE_VERSION_8_3;
}

// The display page-table registers a powered-up pipe needs.
void init_pte(dc_context* ctx) {
  u32 v = dm_read_reg(ctx, pg::mmDVMM_PTE_CONTROL, "dce110_init_pte");
  // Clears the fields before setting them, so the register's other bits keep their values.
  v = (v & ~pg::DVMM_PTE_CONTROL_CLEAR) | pg::DVMM_PTE_CONTROL_SET;
  dm_write_reg(ctx, pg::mmDVMM_PTE_CONTROL, v, "dce110_init_pte");

  v = dm_read_reg(ctx, pg::mmDVMM_PTE_REQ, "dce110_init_pte");
  const u32 max_req = (v & pg::DVMM_PTE_REQ_MAX_PTEREQ_MASK) >> pg::DVMM_PTE_REQ_MAX_PTEREQ_SHIFT;
  const u32 min_req = (v & pg::DVMM_PTE_REQ_MIN_PTEREQ_MASK) >> pg::DVMM_PTE_REQ_MIN_PTEREQ_SHIFT;
  // The request register is written only when one of the two limits differs from 4, so repeated
  // calls cost a read and no write.
  if (max_req != 4 || min_req != 4) {
    v &= ~(pg::DVMM_PTE_REQ_LIMIT_MASK | pg::DVMM_PTE_REQ_MAX_PTEREQ_MASK | pg::DVMM_PTE_REQ_MIN_PTEREQ_MASK);
    v |= 0xFF | (4u << pg::DVMM_PTE_REQ_MAX_PTEREQ_SHIFT) | (4u << pg::DVMM_PTE_REQ_MIN_PTEREQ_SHIFT);
    dm_write_reg(ctx, pg::mmDVMM_PTE_REQ, v, "dce110_init_pte");
  }
}

}  // namespace

void dce110_init_pipes(dc*, dc_state*) {}
void dce110_enable_display_pipe_clock_gating(dc_context*, bool) {}

// The flag speaks of gating while the register bits hold the blocks on, so the value is inverted:
// dce110_init_hw passes false and 1 is written to both fields. A register or mask of 0 means the
// generation lacks it, and it is skipped.
void dce_clock_gating_power_up(dce_hwseq* hws, bool enable) {
  if (!hws || !hws->regs || !hws->masks || !hws->shifts) return;
  const u32 value = enable ? 0 : 1;
  if (hws->regs->DCFEV_CLOCK_CONTROL && hws->masks->DCFEV_CLOCK_ENABLE)
    generic_reg_update_ex(hws->ctx, hws->regs->DCFEV_CLOCK_CONTROL, 1, hws->shifts->DCFEV_CLOCK_ENABLE,
                          hws->masks->DCFEV_CLOCK_ENABLE, value);
  if (hws->regs->DC_MEM_GLOBAL_PWR_REQ_CNTL && hws->masks->DC_MEM_GLOBAL_PWR_REQ_DIS)
    generic_reg_update_ex(hws->ctx, hws->regs->DC_MEM_GLOBAL_PWR_REQ_CNTL, 1, hws->shifts->DC_MEM_GLOBAL_PWR_REQ_DIS,
                          hws->masks->DC_MEM_GLOBAL_PWR_REQ_DIS, value);
}

// Brings the hardware to a known, blank state. The order matters: pipes are reset and powered
// before their controllers are blanked, and the panels are read before the backlight level is
// handed to the ABM.
void dce110_init_hw(dc* dc) {
  resource_pool* pool = dc->res_pool;
  dce_hwseq* hws = dc->hwseq;
  dc_bios* bios = dc->ctx->dc_bios;

  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    transform* xfm = pool->transforms[i];
    if (xfm && xfm->funcs->transform_reset) xfm->funcs->transform_reset(xfm);
    if (hws && hws->funcs.enable_display_power_gating) {
      // Two steps per pipe: the initial setup, then gating off, which powers the pipe up. In
      // dce110_enable_display_power_gating the first step reaches the BIOS for controller 0 alone,
      // while the second is sent for each controller.
      hws->funcs.enable_display_power_gating(dc, u8(i), bios, PIPE_GATING_CONTROL_INIT);
      hws->funcs.enable_display_power_gating(dc, u8(i), bios, PIPE_GATING_CONTROL_DISABLE);
    }
    if (hws && hws->funcs.enable_display_pipe_clock_gating) hws->funcs.enable_display_pipe_clock_gating(dc->ctx, true);
  }

  dce_clock_gating_power_up(hws, false);

  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS; ++i) {
    link_encoder* enc = dc->links[i] ? dc->links[i]->link_enc : nullptr;
    if (enc && enc->funcs->hw_init) enc->funcs->hw_init(enc);
  }

  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    timing_generator* tg = pool->timing_generators[i];
    if (!tg) continue;
    if (tg->funcs->disable_vga) tg->funcs->disable_vga(tg);
    // Blank every controller so nothing of the BIOS picture flashes while
    // the pipes are programmed.
    if (tg->funcs->set_blank) tg->funcs->set_blank(tg, true);
    // Blanking takes effect with a delay, so each controller is waited for before the next step.
    hwss_wait_for_blank_complete(tg);
  }

  for (u32 i = 0; i < pool->audio_count && i < MAX_AUDIOS; ++i) {
    audio* a = pool->audios[i];
    if (a && a->funcs->hw_init) a->funcs->hw_init(a);
  }

  // The level starts at 0xFFFF for systems without a panel control. With several panels, the last
  // one initialised supplies the value for the ABM.
  u32 backlight = 0xFFFF;
  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS; ++i) {
    panel_cntl* pc = dc->links[i] ? dc->links[i]->panel_cntl : nullptr;
    if (pc && pc->funcs->hw_init) backlight = pc->funcs->hw_init(pc);
  }

  abm* a = pool->abm;
  if (a) {
    if (a->funcs->abm_init) a->funcs->abm_init(a, backlight);
    // Recorded once here; dce110_set_backlight_level asks the DMCU again for itself.
    if (pool->dmcu && pool->dmcu->funcs->is_dmcu_initialized)
      a->dmcu_is_running = pool->dmcu->funcs->is_dmcu_initialized(pool->dmcu);
  }

  if (dc->fbc_compressor && dc->fbc_compressor->funcs->power_up_fbc)
    dc->fbc_compressor->funcs->power_up_fbc(dc->fbc_compressor);
}

// Shuts the blocks down along the signal path: the DisplayPort streams are blanked, then the links
// go off, then the timing generators, and the clock sources last because the generators run from
// them. A missing block or hook is skipped.
void dce110_power_down_all_hw_blocks(dc* dc) {
  resource_pool* pool = dc->res_pool;

  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (enc && enc->funcs->dp_blank) enc->funcs->dp_blank(enc);
  }

  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS; ++i) {
    dc_link* link = dc->links[i];
    if (!link) continue;
    const signal_type s = link->connector_signal;
    // A link marked to keep its receiver powered skips this step, but its encoder output is still
    // disabled below.
    if ((s == SIGNAL_TYPE_EDP || s == SIGNAL_TYPE_DISPLAY_PORT) && !link->wa_flags.dp_keep_receiver_powered)
      if (dc_layers()->dp_receiver_power_ctrl) dc_layers()->dp_receiver_power_ctrl(link, false);
    if (link->link_enc && link->link_enc->funcs->disable_output)
      link->link_enc->funcs->disable_output(link->link_enc, s == SIGNAL_TYPE_EDP ? SIGNAL_TYPE_EDP : SIGNAL_TYPE_NONE);
    // The software state must follow the hardware: an active flag left set would let the fast boot
    // test in dce110_enable_accelerated_mode take a dead link for a lit one.
    link->link_status.link_active = false;
    link->cur_link_settings = dc_link_settings{};
  }

  for (u32 i = 0; i < pool->timing_generator_count && i < MAX_PIPES; ++i) {
    timing_generator* tg = pool->timing_generators[i];
    if (tg && tg->funcs->disable_crtc) tg->funcs->disable_crtc(tg);
  }

  // A PLL that refuses to power down is reported; the others are still tried.
  clock_source* dp = pool->dp_clock_source;
  if (dp && dp->funcs->cs_power_down && !dp->funcs->cs_power_down(dp))
    DRM_ERROR("Failed to power down pll! (dp clk src)\n");
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i) {
    clock_source* cs = pool->clock_sources[i];
    if (cs && cs->funcs->cs_power_down && !cs->funcs->cs_power_down(cs))
      DRM_ERROR("Failed to power down pll! (clk src index=%d)\n", static_cast<int>(i));
  }

  if (dc->fbc_compressor && dc->fbc_compressor->funcs->disable_fbc)
    dc->fbc_compressor->funcs->disable_fbc(dc->fbc_compressor);
}

// Turns off VGA on the timing generators first, then disables the front end of each pipe of the
// current state.
void dce110_power_gate_all_controllers(dc* dc) {
  resource_pool* pool = dc->res_pool;
  for (u32 i = 0; i < pool->timing_generator_count && i < MAX_PIPES; ++i) {
    timing_generator* tg = pool->timing_generators[i];
    if (tg && tg->funcs->disable_vga) tg->funcs->disable_vga(tg);
  }
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    // dce110_disable_plane uses this index when the pipe has no memory input, so it must be set
    // before the call.
    pipe->pipe_idx = u8(i);
    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, pipe);
  }
}

// The blocks are stopped before their controllers are power gated, the same order as in
// dce110_enable_accelerated_mode.
void dce110_power_down(dc* dc) {
  dce110_power_down_all_hw_blocks(dc);
  dce110_power_gate_all_controllers(dc);
}

// Moves the display from the BIOS to the driver. It first looks for a reason to keep the present
// picture: an eDP panel that is already lit, or a stream marked for seamless boot. Without one it
// powers everything down, and the panel too if no eDP stream is coming. In both cases it ends by
// setting the scratch bit for the BIOS.
void dce110_enable_accelerated_mode(dc* dc, dc_state* context) {
  // Two lists are kept because they answer different questions: the connectors decide about fast
  // boot, while only a link with a detected panel has a backlight and supply to switch off.
  dc_link* edp_links_with_sink[2] = {};
  dc_link* edp_links[2] = {};
  int with_sink = 0, edp_num = 0;
  for (u32 i = 0; i < dc->link_count && i < MAX_LINKS; ++i) {
    dc_link* link = dc->links[i];
    if (!link) continue;
    if (with_sink < 2 && is_edp_sink(link)) edp_links_with_sink[with_sink++] = link;
    if (edp_num < 2 && link->connector_signal == SIGNAL_TYPE_EDP) edp_links[edp_num++] = link;
  }

  if (dc->hwseq && dc->hwseq->funcs.init_pipes) dc->hwseq->funcs.init_pipes(dc, context);

  dc_stream_state* edp_streams[2] = {};
  int edp_stream_num = 0;
  for (u32 i = 0; i < context->stream_count && i < MAX_STREAMS && edp_stream_num < 2; ++i)
    if (context->streams[i] && context->streams[i]->signal == SIGNAL_TYPE_EDP)
      edp_streams[edp_stream_num++] = context->streams[i];

  bool can_apply_edp_fast_boot = false;
  bool keep_edp_vdd_on = false;
  if (edp_num > 0 && !dce8(dc)) {
    // With an eDP stream in the new state the panel supply stays on. Switching it off would only
    // force the panel's off time, 500 ms or more, before it could be lit again. On DCE 8 this
    // block is skipped, so a detected panel is switched off regardless.
    keep_edp_vdd_on = edp_stream_num > 0;
    for (int i = 0; i < edp_num; ++i) {
      dc_link* link = edp_links[i];
      link_encoder* enc = link->link_enc;
      // Fast boot needs three things: an eDP stream in the new state, a link encoder that is
      // already enabled, and a link recorded as active.
      if (edp_stream_num > 0 && enc && enc->funcs->is_dig_enabled && enc->funcs->is_dig_enabled(enc) &&
          link->link_status.link_active) {
        dc_stream_state* s = edp_streams[0];
        const dc_layer_funcs* layers = dc_layers();
        // A panel that should move to a better link rate cannot keep the present link, so it gives
        // up fast boot. Its supply still stays on.
        const bool ilr = layers->is_edp_ilr_optimization_required &&
                         layers->is_edp_ilr_optimization_required(s->link, &s->timing);
        can_apply_edp_fast_boot = !ilr;
        s->apply_edp_fast_boot_optimization = can_apply_edp_fast_boot;
        keep_edp_vdd_on = true;
        if (!can_apply_edp_fast_boot) DRM_DEBUG_KMS("eDP fast boot disabled to optimize link rate\n");
        // The first lit link settles the question; a second panel is not looked at.
        break;
      }
    }
  }

  bool can_apply_seamless_boot = false;
  for (u32 i = 0; i < context->stream_count && i < MAX_STREAMS; ++i)
    if (context->streams[i] && context->streams[i]->apply_seamless_boot_optimization) can_apply_seamless_boot = true;

  // One stream that wants to keep its picture is enough to skip the power-down for the whole
  // device.
  if (!can_apply_edp_fast_boot && !can_apply_seamless_boot) {
    dc_link* edp_link_with_sink = with_sink > 0 ? edp_links_with_sink[0] : nullptr;
    const bool panel_off = edp_link_with_sink && !keep_edp_vdd_on;
    // The backlight goes first so the panel never shows the blocks going
    // down.
    if (panel_off && dc->hwseq && dc->hwseq->funcs.edp_backlight_control)
      dc->hwseq->funcs.edp_backlight_control(edp_link_with_sink, false);
    // The clock manager leaves its low-power state before the blocks are touched and returns to it
    // when they are all down.
    clk_mgr_exit_optimized_pwr_state(dc, dc->clk_mgr);
    dce110_power_down_all_hw_blocks(dc);
    dce110_power_gate_all_controllers(dc);
    // The supply is cut last, after the backlight and the blocks that fed the panel.
    if (panel_off && dc->hwss.edp_power_control) dc->hwss.edp_power_control(edp_link_with_sink, false);
    clk_mgr_optimize_pwr_state(dc, dc->clk_mgr);
  }

  bios_set_scratch_acc_mode_change(dc->ctx->dc_bios, ACC_MODE_CHANGE);
}

// Switches a controller's power through the BIOS. ENABLE means that gating is on and the power is
// off; other values leave the pipe powered. A missing BIOS hook counts as success, and the FPGA
// environment returns true without touching anything.
bool dce110_enable_display_power_gating(dc* dc, u8 controller_id, dc_bios* dcb, u32 power_gating) {
  if (dc->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) return true;
  const bool underlay = controller_id == dc->res_pool->underlay_pipe_index;
  bios_parser_result bp_result = BP_RESULT_OK;
  bool called = false;
  if (power_gating == PIPE_GATING_CONTROL_INIT) {
    // The initial setup is sent once for the device, with controller 0; for other controllers this
    // step makes no BIOS call.
    if (controller_id == 0 && !underlay && dcb && dcb->funcs->enable_disp_power_gating) {
      bp_result = dcb->funcs->enable_disp_power_gating(dcb, controller_id + 1, PIPE_GATING_CONTROL_INIT);
      called = true;
    }
  } else if (dcb && dcb->funcs->enable_disp_power_gating) {
    const u32 action = power_gating == PIPE_GATING_CONTROL_ENABLE ? 1 : 0;
    // The BIOS counts controllers from 1, so controller 2 is passed as 3. The underlay pipe has
    // the fixed number 7.
    const u32 bios_id = underlay ? 7 : u32(controller_id) + 1;
    bp_result = dcb->funcs->enable_disp_power_gating(dcb, bios_id, action);
    called = true;
  }
  // After a gating command the controller's memory power control starts
  // from 0 (only the display controllers have one).
  if (called && !underlay && controller_id < 4)
    dm_write_reg(dc->ctx, pg::kDce110ControllerBlocks[controller_id] + pg::mmDCFE_MEM_PWR_CTRL, 0,
                 "dce110_enable_display_power_gating");

  const bool ok = bp_result == BP_RESULT_OK;
  // A pipe that has just been gated off needs no page-table setup. In the other cases the
  // registers are set up even when the BIOS reported a failure, and the result is still returned.
  if (power_gating == PIPE_GATING_CONTROL_ENABLE) return ok;
  init_pte(dc->ctx);
  return ok;
}

// Writes watermarks that hold for any clock, for use while the clocks change. Urgent, stutter exit
// and line time get 0xFFFF, stutter entry gets 0 and the memory clock change gets 0x7FFF. Pipes
// without a stream or a memory input are left alone.
void dce110_set_safe_displaymarks(resource_context* res_ctx, const resource_pool* pool) {
  const dce_watermarks nbp_marks = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};
  const dce_watermarks min_marks = {0, 0, 0, 0};
  const dce_watermarks ffff = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    mem_input* mi = pipe->plane_res.mi;
    if (!pipe->stream || !mi) continue;
    if (mi->funcs->mem_input_program_display_marks)
      mi->funcs->mem_input_program_display_marks(mi, nbp_marks, ffff, min_marks, ffff, 0xFFFF);
    if (i == pool->underlay_pipe_index && mi->funcs->mem_input_program_chroma_display_marks)
      mi->funcs->mem_input_program_chroma_display_marks(mi, nbp_marks, ffff, ffff, 0xFFFF);
  }
}

// Writes the calculated watermarks. The results are packed by active pipe, not by pipe number, so
// a separate index runs beside the loop and skips pipes without a stream.
void dce110_set_displaymarks(const dc* dc, dc_state* context) {
  const dce_bw_output& bw = context->bw_ctx.bw.dce;
  // The blackout duration in nanoseconds (the bandwidth model's fixed point
  // has 24 fraction bits).
  const u32 blackout_ns = dc->bw_vbios ? u32((dc->bw_vbios->blackout_duration.value * 1000) >> 24) : 0;
  u32 n = 0;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (!pipe->stream) continue;
    mem_input* mi = pipe->plane_res.mi;
    // Each pipe takes the next mark index, the underlay two; the results
    // hold one per pipe.
    if (n >= MAX_PIPES) break;
    const dc_crtc_timing& t = pipe->stream->timing;
    u32 line_ns = blackout_ns;
    // Adds the time of one line in ns. With h_total 2200 and a clock of 1485000 (148.5 MHz) it is
    // 2200 * 10^7 / 1485000 = 14814. The product is far above 32 bits, hence the 64-bit
    // arithmetic; a zero clock leaves the blackout time alone.
    if (t.pix_clk_100hz) line_ns += u32(u64(t.h_total) * 10000000ull / t.pix_clk_100hz);
    if (mi && mi->funcs->mem_input_program_display_marks)
      mi->funcs->mem_input_program_display_marks(mi, bw.nbp_state_change_wm_ns[n], bw.stutter_exit_wm_ns[n],
                                                 bw.stutter_entry_wm_ns[n], bw.urgent_wm_ns[n], line_ns);
    if (i == dc->res_pool->underlay_pipe_index) {
      // The underlay has separate luma and chroma marks. If its luma used index 2, its chroma uses
      // 3 and the next pipe 4.
      n++;
      if (n < MAX_PIPES && mi && mi->funcs->mem_input_program_chroma_display_marks)
        mi->funcs->mem_input_program_chroma_display_marks(mi, bw.nbp_state_change_wm_ns[n], bw.stutter_exit_wm_ns[n],
                                                          bw.urgent_wm_ns[n], line_ns);
    }
    // Counted even when the pipe has no memory input, so the pipes after it keep their own
    // results.
    n++;
  }
}

// Runs before a mode or plane change. The safe watermarks must be in place before the clocks move,
// since the old ones were calculated for the old clocks.
void dce110_prepare_bandwidth(dc* dc, dc_state* context) {
  dce110_set_safe_displaymarks(&context->res_ctx, dc->res_pool);
  if (dc->clk_mgr && dc->clk_mgr->funcs->update_clocks) dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, false);
}

// The counterpart of dce110_prepare_bandwidth, for when the new configuration is running. It
// replaces the safe marks with the calculated ones, then updates the clocks with the last argument
// true instead of false.
void dce110_optimize_bandwidth(dc* dc, dc_state* context) {
  dce110_set_displaymarks(dc, context);
  if (dc->clk_mgr && dc->clk_mgr->funcs->update_clocks) dc->clk_mgr->funcs->update_clocks(dc->clk_mgr, context, true);
}

// Waits up to 10 frames for a generator's reset, about 167 ms at 60 Hz, sleeping or polling in the
// wait hooks. The trigger must be armed before the call.
bool dce110_wait_for_reset_trigger(timing_generator* tg) {
  constexpr int kFrames = 10;
  for (int i = 0; i < kFrames; ++i) {
    // With a stopped counter the waits below could not make progress, so the loop ends at once.
    // The timeout message is logged as well in that case.
    if (!tg->funcs->is_counter_moving(tg)) {
      DRM_ERROR("TG counter is not moving!\n");
      break;
    }
    if (tg->funcs->did_triggered_reset_occur(tg)) {
      DRM_DEBUG_KMS("GSL: reset occurred at wait count: %d\n", i);
      return true;
    }
    // One frame: the end of the active region, then of the blank.
    tg->funcs->wait_for_state(tg, CRTC_STATE_VACTIVE);
    tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
  }
  DRM_ERROR("GSL: Timeout on reset trigger!\n");
  return false;
}

// Aligns the timing of a group of pipes to the first one. All generators join the swap lock, the
// others are armed to reset on the trigger, each is waited for, and the lock is released. The
// first pipe is the reference, so the loops that arm and wait start at 1.
void dce110_enable_timing_synchronization(dc*, int, int group_size, pipe_ctx* grouped_pipes[]) {
  if (group_size <= 0) return;
  DRM_DEBUG_KMS("GSL: Setting-up...\n");
  dcp_gsl_params gsl = {0, grouped_pipes[0]->stream_res.tg->inst};
  for (int i = 0; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->setup_global_swap_lock(tg, &gsl);
  }
  DRM_DEBUG_KMS("GSL: enabling trigger-reset\n");
  // All triggers are armed before the first wait, so the generators can reset during the same
  // frames instead of one after the other.
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->enable_reset_trigger(tg, gsl.gsl_group);
  }
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    DRM_DEBUG_KMS("GSL: waiting for reset to occur.\n");
    dce110_wait_for_reset_trigger(tg);
    // Disarmed whether or not the reset came; a timeout is only logged, and the remaining pipes
    // are still handled.
    tg->funcs->disable_reset_trigger(tg);
  }
  DRM_DEBUG_KMS("GSL: Restoring register states.\n");
  for (int i = 0; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->tear_down_global_swap_lock(tg);
  }
  DRM_DEBUG_KMS("GSL: Set-up complete.\n");
}

// Like dce110_enable_timing_synchronization, but each pipe resets by its own stream's
// triggered_crtc_reset settings. The reset is not disarmed here, because it is meant to repeat
// with each frame; only the swap lock is released.
void dce110_enable_per_frame_crtc_position_reset(dc*, int group_size, pipe_ctx* grouped_pipes[]) {
  if (group_size <= 0) return;
  dcp_gsl_params gsl = {0, 0};
  for (int i = 0; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->setup_global_swap_lock(tg, &gsl);
  }
  DRM_DEBUG_KMS("GSL: enabling trigger-reset\n");
  for (int i = 1; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    // The DCE 8 and 6 generators have no per-frame reset.
    if (tg->funcs->enable_crtc_reset)
      tg->funcs->enable_crtc_reset(tg, gsl.gsl_master, &grouped_pipes[i]->stream->triggered_crtc_reset);
  }
  DRM_DEBUG_KMS("GSL: waiting for reset to occur.\n");
  for (int i = 1; i < group_size; ++i) dce110_wait_for_reset_trigger(grouped_pipes[i]->stream_res.tg);
  for (int i = 0; i < group_size; ++i) {
    timing_generator* tg = grouped_pipes[i]->stream_res.tg;
    tg->funcs->tear_down_global_swap_lock(tg);
  }
}

// Sets the range of total lines for variable refresh. With 2200 pixels per line at 148.5 MHz, 1125
// to 2250 lines means 60 down to 30 Hz.
void dce110_set_drr(pipe_ctx** pipe_ctx, int num_pipes, dc_crtc_timing_adjust adjust) {
  drr_params params = {};
  params.vertical_total_min = adjust.v_total_min;
  params.vertical_total_max = adjust.v_total_max;
  const bool both = adjust.v_total_min != 0 && adjust.v_total_max != 0;
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    tg->funcs->set_drr(tg, &params);
    // Surface updates become the static screen event only when both limits are set. Limits of zero
    // are still passed to set_drr above.
    if (both) tg->funcs->set_static_screen_control(tg, STATIC_SCREEN_SURFACE, 2);
  }
}

// Builds one trigger mask and gives it to each pipe. Surface and cursor give 0x82; a compressor
// makes it 0x86. An empty list returns first, because the compressor is looked up through pipe 0.
void dce110_set_static_screen_control(pipe_ctx** pipe_ctx, int num_pipes, const dc_static_screen_params* params) {
  if (num_pipes <= 0) return;
  u32 triggers = 0;
  if (params->triggers.overlay_update) triggers |= STATIC_SCREEN_OVERLAY;
  if (params->triggers.surface_update) triggers |= STATIC_SCREEN_SURFACE;
  if (params->triggers.cursor_update) triggers |= STATIC_SCREEN_CURSOR;
  if (params->triggers.force_trigger) triggers |= STATIC_SCREEN_FORCE;
  const dc* core = pipe_ctx[0]->stream && pipe_ctx[0]->stream->ctx ? pipe_ctx[0]->stream->ctx->dc : nullptr;
  if (core && core->fbc_compressor) triggers |= STATIC_SCREEN_FBC;
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    tg->funcs->set_static_screen_control(tg, triggers, params->num_frames);
  }
}

void dce110_get_position(pipe_ctx** pipe_ctx, int num_pipes, crtc_position* position) {
  for (int i = 0; i < num_pipes; ++i) {
    timing_generator* tg = pipe_ctx[i]->stream_res.tg;
    tg->funcs->get_position(tg, position);
  }
}

// Sets the backlight through the ABM, or directly when the DMCU reports that it is not running.
// False means that no level was set because the pipe lacks an ABM, a panel control or the ABM's
// hook. The ABM is required even for the direct route.
bool dce110_set_backlight_level(pipe_ctx* pipe_ctx, u32 backlight_pwm_u16_16, u32 frame_ramp) {
  dc_link* link = pipe_ctx->stream ? pipe_ctx->stream->link : nullptr;
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* pc = link ? link->panel_cntl : nullptr;
  if (!a || !pc || !a->funcs->set_backlight_level_pwm) return false;
  dc* core = link->ctx ? link->ctx->dc : nullptr;
  dmcu* d = core && core->res_pool ? core->res_pool->dmcu : nullptr;
  // Without a running DMCU the driver sets the PWM itself.
  if (d && d->funcs->is_dmcu_initialized && !d->funcs->is_dmcu_initialized(d) && pc->funcs->driver_set_backlight) {
    // The direct route takes no ramp, so frame_ramp has no effect here.
    pc->funcs->driver_set_backlight(pc, backlight_pwm_u16_16);
    return true;
  }
  // The ABM counts controllers from 1, so timing generator 0 is passed as 1; dce110_set_pipe uses
  // the same numbering.
  const u32 controller_id = u32(pipe_ctx->stream_res.tg->inst) + 1;
  a->funcs->set_backlight_level_pwm(a, backlight_pwm_u16_16, frame_ramp, controller_id, pc->inst);
  return true;
}

// Stops the ABM and then has the panel control store its level, in that order. Without a panel
// control the ABM is stopped for instance 0 and nothing is stored.
void dce110_set_abm_immediate_disable(pipe_ctx* pipe_ctx) {
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* pc = pipe_ctx->stream && pipe_ctx->stream->link ? pipe_ctx->stream->link->panel_cntl : nullptr;
  if (a && a->funcs->set_abm_immediate_disable) a->funcs->set_abm_immediate_disable(a, pc ? pc->inst : 0);
  if (pc && pc->funcs->store_backlight_level) pc->funcs->store_backlight_level(pc);
}

// Tells the ABM which controller feeds which panel. Nothing happens if either block or the hook is
// missing.
void dce110_set_pipe(pipe_ctx* pipe_ctx) {
  abm* a = pipe_ctx->stream_res.abm;
  panel_cntl* pc = pipe_ctx->stream && pipe_ctx->stream->link ? pipe_ctx->stream->link->panel_cntl : nullptr;
  if (!a || !pc || !a->funcs->set_pipe) return;
  a->funcs->set_pipe(a, u32(pipe_ctx->stream_res.tg->inst) + 1, pc->inst);
}

}  // namespace orv
