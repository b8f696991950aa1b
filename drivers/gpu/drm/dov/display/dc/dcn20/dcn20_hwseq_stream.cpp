// The output side of a DCN 2.0 pipe: starting a stream's timing on its OTG
// with ODM combine across several OPPs, blanking and unblanking through the
// OPPs' pattern generators, enabling and unblanking the stream encoder,
// resetting the back ends of streams that go away, switching ODM combine,
// powering the DSC domains of an ODM chain, placing the VUPDATE interrupt
// and stretching a timing for fast transport.  The context apply and the
// link code call these through the two sequencer tables.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq_internal.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Pattern-generator codes and colour spaces of the OPP's DPG.
constexpr u32 kDpgVideoMode = 7;
constexpr u32 kDpgColorSquares = 3;
constexpr u32 kDpgColorRamp = 6;
constexpr u32 kDpgSolidColor = 12;
constexpr u32 kDpgColorSpaceRgb = 0;
constexpr u32 kDpgColorSpaceUndefined = 3;

// The static-screen event that lets a DRR display stretch its blank.
constexpr u32 kDrrStaticScreenTriggers = 0x80;
constexpr u32 kStaticScreenFrames = 2;

// 1000 polls 100 us apart bound the wait for blank at about 100 ms.
constexpr int kBlankPolls = 1000;
constexpr u32 kBlankPollUs = 100;

// Logs the place and nothing more; execution continues, so the code using it must return by
// itself.
#define DCN20_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)

bool is_two_pixels(const dc_crtc_timing* timing) { return optc1_is_two_pixels_per_container(timing); }

}  // namespace

// Fills opp_inst in chain order and returns how many entries are valid; entries beyond that are
// left untouched. A pipe without an OPP is listed as instance 0. The MAX_PIPES limit protects the
// caller's array and also ends the walk.
int dcn20_odm_opp_list(const pipe_ctx* pipe, int opp_inst[MAX_PIPES]) {
  int n = 0;
  for (const struct pipe_ctx* p = pipe; p && n < int(MAX_PIPES); p = p->next_odm_pipe) {
    opp_inst[n++] = p->stream_res.opp ? int(p->stream_res.opp->inst) : 0;
  }
  return n;
}

// Uses the same walk and limit as dcn20_odm_opp_list, so both give the same number. The result is
// at least 1 for a non-null pipe, which lets dcn20_blank_pixel_data divide by it.
int dcn20_odm_opp_count(const pipe_ctx* pipe) {
  int n = 0;
  for (const struct pipe_ctx* p = pipe; p && n < int(MAX_PIPES); p = p->next_odm_pipe) ++n;
  return n;
}

void dcn20_wait_one_frame(const dc_crtc_timing* timing) {
  // A timing without pixel clock never started an OTG: nothing to wait for.
  if (timing->pix_clk_100hz == 0) return;
  // The clock is in units of 100 Hz, hence the factor 10000 to get microseconds. An h_total of
  // 2000 at 100 MHz (1000000) gives 20 us a line, and 1000 lines give 20000 us. The 64-bit type
  // keeps the product from overflowing.
  const u64 line_us = u64(timing->h_total) * 10000u / timing->pix_clk_100hz;
  const u64 frame_us = line_us * timing->v_total;
  // Very short waits spin, those up to 20 ms use the finer-grained sleep, and longer ones are
  // rounded up to whole milliseconds: 33300 us sleeps 34 ms. The last two branches sleep, so
  // callers must be in a context that allows it.
  if (frame_us <= 10) {
    udelay(u32(frame_us));
  } else if (frame_us <= 20000) {
    usleep_range(static_cast<unsigned long>(frame_us), static_cast<unsigned long>(2 * frame_us));
  } else {
    msleep(int((frame_us + 999) / 1000));
  }
}

// Starts the OTG for a stream. The order matters: ODM routing, OTG clock and pixel clock come
// before the timing, and the OPPs are clocked and blanked before the OTG is enabled. Variable
// refresh and static-screen control wait until one frame has passed. A failing pixel clock or OTG
// enable ends it with DC_ERROR_UNEXPECTED.
dc_status dcn20_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* context, dc* dc) {
  // Only the top pipe of a tree owns the timing.
  if (pipe_ctx->top_pipe) return DC_OK;

  dce_hwseq* hws = dc->hwseq;
  dc_stream_state* stream = pipe_ctx->stream;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  const bool two_pix = stream->timing.flags.INTERLACE || is_two_pixels(&stream->timing);

  int opp_inst[MAX_PIPES] = {};
  // A single OPP needs no combining, so the call below is left out for it.
  const int opp_cnt = dcn20_odm_opp_list(pipe_ctx, opp_inst);
  if (opp_cnt > 1) tg->funcs->set_odm_combine(tg, opp_inst, opp_cnt, &stream->timing);

  tg->funcs->enable_optc_clock(tg, true);

  if (!pipe_ctx->clock_source->funcs->program_pix_clk(pipe_ctx->clock_source, &pipe_ctx->stream_res.pix_clk_params,
                                                        &pipe_ctx->pll_settings)) {
    DCN20_BREAK();
    return DC_ERROR_UNEXPECTED;
  }

  // The DCN 2.0 private table has no entry for this slot, so the call is made only where another
  // table fills it, and then not for DisplayPort signals.
  if (hws && hws->funcs.dpms_off_stream_cycle_wa && !dc_is_dp_signal(stream->signal))
    hws->funcs.dpms_off_stream_cycle_wa(context, pipe_ctx);

  const dml_pipe_dest_params& dlg = pipe_ctx->pipe_dlg_param;
  tg->funcs->program_timing(tg, &stream->timing, int(dlg.vready_offset), int(dlg.vstartup_start),
                            int(dlg.vupdate_offset), int(dlg.vupdate_width), u32(stream->signal), true);

  mpc* mpc = dc->res_pool->mpc;
  // The MPCs of later generations control their output rate; DCN 2.0's
  // leaves the slot empty.
  const auto flow = mpc ? mpc->funcs->set_output_rate_control : nullptr;
  if (flow) {
    const bool rate_2x = two_pix || opp_cnt > 1;
    const dc_crtc_timing& t = stream->timing;
    // Horizontal blank in pixels, scaled to what one OPP handles. With h_total 4400 and 3840
    // active pixels without borders it is 560; two OPPs make it 280, four make it 140, and a
    // single OPP carrying two pixels per container also gets 280.
    int count = int(t.h_total) - int(t.h_addressable) - int(t.h_border_left) - int(t.h_border_right);
    if (opp_cnt == 4)
      count /= 4;
    else if (opp_cnt == 2 || opp_cnt == 3)
      count /= 2;
    else if (opp_cnt == 1 && is_two_pixels(&t))
      count /= 2;
    mpc_dwb_flow_control fc = {0, 0x80, count};
    for (int i = 0; i < opp_cnt; ++i) flow(mpc, opp_inst[i], true, rate_2x, &fc);
  }

  // The OPPs need their clock before the blanking below programs their pattern generators. Every
  // pipe of the chain must have an OPP here, as the pointers are used untested.
  for (struct pipe_ctx* odm = pipe_ctx->next_odm_pipe; odm; odm = odm->next_odm_pipe)
    odm->stream_res.opp->funcs->opp_pipe_clock_control(odm->stream_res.opp, true);
  pipe_ctx->stream_res.opp->funcs->opp_pipe_clock_control(pipe_ctx->stream_res.opp, true);

  // Done before the OTG starts, so that its first frames carry the blank pattern instead of
  // undefined pixels.
  if (hws && hws->funcs.blank_pixel_data) hws->funcs.blank_pixel_data(dc, pipe_ctx, true);

  if (!tg->funcs->enable_crtc(tg)) {
    DCN20_BREAK();
    return DC_ERROR_UNEXPECTED;
  }

  // The OTG needs one whole frame before its pipes can be programmed.
  dcn20_wait_one_frame(&stream->timing);

  if (tg->funcs->set_drr) {
    const drr_params params = {stream->adjust.v_total_min, stream->adjust.v_total_max, stream->adjust.v_total_mid,
                               stream->adjust.v_total_mid_frame_num};
    tg->funcs->set_drr(tg, &params);
  }

  // Static-screen triggers make sense only with a variable refresh range, recognised by both
  // limits being non-zero; otherwise the event mask is 0.
  const u32 events = (stream->adjust.v_total_min != 0 && stream->adjust.v_total_max != 0) ? kDrrStaticScreenTriggers
                                                                                          : 0;
  if (tg->funcs->set_static_screen_control) tg->funcs->set_static_screen_control(tg, events, kStaticScreenFrames);

  (void)context;
  return DC_OK;
}

// Hands the pattern to the OPP of exactly this pipe. Walking an ODM chain is up to the caller, as
// dcn20_blank_pixel_data does.
void dcn20_set_disp_pattern_generator(const dc* dc, pipe_ctx* pipe_ctx, u32 test_pattern, u32 color_space,
                                      dc_color_depth color_depth, const tg_color* solid_color, int width, int height,
                                      int offset) {
  (void)dc;
  output_pixel_processor* opp = pipe_ctx->stream_res.opp;
  opp->funcs->opp_set_disp_pattern_generator(opp, test_pattern, color_space, u32(color_depth), solid_color, width,
                                             height, offset);
}

// Switches a whole ODM chain between its blank pattern and live video; pipe_ctx must be the head
// of the chain. While the link shows a test pattern it returns at once, since programming the
// generators would wipe that pattern.
void dcn20_blank_pixel_data(dc* dc, pipe_ctx* pipe_ctx, bool blank) {
  dc_stream_state* stream = pipe_ctx->stream;
  if (stream->link && stream->link->test_pattern_enabled) return;

  tg_color black = {};
  color_space_to_black_color(dc, stream->output_color_space, &black);

  const dc_crtc_timing& t = stream->timing;
  int width = int(t.h_addressable + t.h_border_left + t.h_border_right);
  const int height = int(t.v_addressable + t.v_border_top + t.v_border_bottom);
  // Each OPP paints its own share of the line: 3840 pixels over two OPPs make a width of 1920 for
  // both.
  width /= dcn20_odm_opp_count(pipe_ctx);

  const bool confirm = dc->debug.visual_confirm != 0;
  u32 pattern = kDpgVideoMode;
  u32 space = kDpgColorSpaceUndefined;
  if (blank) {
    // Backlight modulation is stopped before the picture goes black. The unblank path at the end
    // sets the stream's level again.
    if (dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe_ctx);
    pattern = confirm ? kDpgColorSquares : kDpgSolidColor;
    space = confirm ? kDpgColorSpaceRgb : kDpgColorSpaceUndefined;
  }

  if (dc->hwss.set_disp_pattern_generator) {
    dc->hwss.set_disp_pattern_generator(dc, pipe_ctx, pattern, space, t.display_color_depth, &black, width, height, 0);
    // With visual confirm on, the head pipe shows squares and the other ODM pipes a ramp, so the
    // segments can be told apart on screen. Without it they share one pattern.
    const u32 odm_pattern = (blank && confirm) ? kDpgColorRamp : pattern;
    for (struct pipe_ctx* odm = pipe_ctx->next_odm_pipe; odm; odm = odm->next_odm_pipe)
      dc->hwss.set_disp_pattern_generator(dc, odm, odm_pattern, space, t.display_color_depth, &black, width, height, 0);
  }

  // Runs after the generators are back in video mode, so the adaptive backlight level is applied
  // to live content. set_pipe goes first, ahead of the level.
  if (!blank && pipe_ctx->stream_res.abm) {
    if (dc->hwss.set_pipe) dc->hwss.set_pipe(pipe_ctx);
    abm* a = pipe_ctx->stream_res.abm;
    a->funcs->set_abm_level(a, stream->abm_level);
  }
}

// Busy-waits until the OPP reports blank. On a time-out it logs an error and returns normally, so
// callers cannot tell the two outcomes apart.
void dcn20_wait_for_blank_complete(output_pixel_processor* opp) {
  for (int i = 0; i < kBlankPolls; ++i) {
    if (opp->funcs->dpg_is_blanked(opp)) return;
    udelay(kBlankPollUs);
  }
  DRM_ERROR("DC: failed to blank crtc!\n");
}

void dcn20_enable_stream(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  dc* dc = link->dc;
  stream_encoder* senc = pipe_ctx->stream_res.stream_enc;
  // The link's fixed encoder takes precedence; a link without one uses the encoder assigned to the
  // stream. Both may be null, which the test below allows for.
  link_encoder* lenc = link->link_enc ? link->link_enc : stream->link_enc;
  const u32 lanes = u32(link->cur_link_settings.lane_count);

  if (lenc && lenc->funcs->connect_dig_be_to_fe) lenc->funcs->connect_dig_be_to_fe(lenc, senc->id, true);

  if (pipe_ctx->plane_state && !pipe_ctx->plane_state->flip_immediate && dc->hwss.program_dmdata_engine)
    dc->hwss.program_dmdata_engine(pipe_ctx);

  if (dc->hwss.update_info_frame) dc->hwss.update_info_frame(pipe_ctx);

  u32 early = 0;
  if (lanes) {
    const dc_crtc_timing& t = stream->timing;
    // Remainder of the active width over the lanes, with a full lane count in place of zero: 1366
    // pixels on 4 lanes give 2, 1920 give 4. Without trained lanes the value stays 0, which also
    // avoids dividing by zero.
    early = (t.h_addressable + t.h_border_left + t.h_border_right) % lanes;
    if (early == 0) early = lanes;
  }
  timing_generator* tg = pipe_ctx->stream_res.tg;
  tg->funcs->set_early_control(tg, early);

  if (pipe_ctx->stream_res.audio && dc_is_dp_signal(stream->signal) && senc->funcs->dp_audio_enable)
    senc->funcs->dp_audio_enable(senc);
}

// Starts sending pixels to the sink. The encoder is unblanked first and an eDP panel's backlight
// comes on last, so the panel is not lit before there is a picture.
void dcn20_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  dce_hwseq* hws = link->dc ? link->dc->hwseq : nullptr;
  stream_encoder* senc = pipe_ctx->stream_res.stream_enc;

  encoder_unblank_param params = {};
  params.opp_cnt = dcn20_odm_opp_count(pipe_ctx);
  params.timing = stream->timing;
  params.link_settings.link_rate = link_settings->link_rate;

  if (dc_is_dp_signal(stream->signal)) {
    // With two pixels per clock, or several OPPs, the encoder is given half the pixel clock:
    // 5940000 becomes 2970000. The change is made to the copy in params; the stream's own timing
    // keeps its value.
    if (is_two_pixels(&stream->timing) || params.opp_cnt > 1) params.timing.pix_clk_100hz /= 2;
    senc->funcs->dp_set_odm_combine(senc, params.opp_cnt > 1);
    senc->funcs->dp_unblank(senc, &params);
  }

  if (link->local_sink && link->local_sink->sink_signal == SIGNAL_TYPE_EDP && hws &&
      hws->funcs.edp_backlight_control)
    hws->funcs.edp_backlight_control(link, true);
}

// Shuts down the link side first, then audio, then the OTG with its clock, and finally detaches
// the stream. The stream pointer is needed throughout, so it has to be cleared last.
void dcn20_reset_back_end_for_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context) {
  // Without a stream encoder there is no back end to stop, so dropping the stream is enough.
  if (!pipe_ctx->stream_res.stream_enc) {
    pipe_ctx->stream = nullptr;
    return;
  }

  if (dc->ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS) {
    dc_link* link = pipe_ctx->stream->link;
    // A stream that is switched off may still have an active link, for instance one left running
    // earlier, so both are checked. If neither calls for a link shutdown, audio alone is stopped.
    if (!pipe_ctx->stream->dpms_off || (link && link->link_status.link_active))
      core_link_disable_stream(pipe_ctx);
    else if (pipe_ctx->stream_res.audio && dc->hwss.disable_audio_stream)
      dc->hwss.disable_audio_stream(pipe_ctx);

    if (audio* aud = pipe_ctx->stream_res.audio) {
      aud->funcs->az_disable(aud);
      // With dynamic audio the endpoint goes back to the pool, so another stream can claim it;
      // otherwise the pipe keeps it.
      if (dc->caps.dynamic_audio) {
        update_audio_usage(&dc->current_state->res_ctx, dc->res_pool, aud, false);
        pipe_ctx->stream_res.audio = nullptr;
      }
    }
  } else if (pipe_ctx->stream_res.dsc) {
    dp_set_dsc_enable(pipe_ctx, false);
  }

  if (!pipe_ctx->top_pipe) {
    if (dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe_ctx);
    timing_generator* tg = pipe_ctx->stream_res.tg;
    // The OTG is stopped before its clock is taken away. ODM bypass and the null DRR parameters
    // then clear what the old stream had set up, so the next user of this OTG does not inherit it.
    tg->funcs->disable_crtc(tg);
    tg->funcs->enable_optc_clock(tg, false);
    if (tg->funcs->set_odm_bypass) tg->funcs->set_odm_bypass(tg, &pipe_ctx->stream->timing);
    if (tg->funcs->set_drr) tg->funcs->set_drr(tg, nullptr);
  }

  struct pipe_ctx* const first = &context->res_ctx.pipe_ctx[0];
  // Confirms that pipe_ctx lies in the pipe array of this context before detaching the stream, so
  // a pipe from another state is left alone.
  if (pipe_ctx >= first && pipe_ctx < first + MAX_PIPES) {
    pipe_ctx->stream = nullptr;
    DRM_DEBUG_KMS("Reset back end for pipe %d, tg:%d\n", int(pipe_ctx->pipe_idx),
                  pipe_ctx->stream_res.tg ? pipe_ctx->stream_res.tg->inst : -1);
  }
}

// Runs before a new context is applied and resets the back ends that it drops or changes. Hardware
// is torn down from the old pipe contexts, as they describe what is running now.
void dcn20_reset_hw_ctx_wrap(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  const unsigned int count = dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
  for (int i = int(count) - 1; i >= 0; --i) {
    struct pipe_ctx* old = &dc->current_state->res_ctx.pipe_ctx[i];
    struct pipe_ctx* nu = &context->res_ctx.pipe_ctx[i];
    // The head of a pipe tree and ODM chain owns the back end; the other pipes share it and would
    // reset it a second time.
    if (!old->stream || old->top_pipe || old->prev_odm_pipe) continue;
    // A stream that stays and needs no reprogramming keeps running undisturbed. A pipe that loses
    // its stream goes on to the reset.
    if (nu->stream && !pipe_need_reprogram(old, nu)) continue;

    clock_source* cs = old->clock_source;
    dcn20_reset_back_end_for_pipe(dc, old, dc->current_state);
    // Works although the reset has just detached the stream, since it looks only at the DSC and
    // ODM links of the old pipe.
    if (hws && hws->funcs.enable_stream_gating) hws->funcs.enable_stream_gating(dc, old);
    // The clock source goes last, after the OTG it feeds has been stopped.
    if (cs) cs->funcs->cs_power_down(cs);
  }
}

// Reprograms the OTG for the current length of the chain: several OPPs are combined, and a single
// one puts the OTG back into bypass, which also undoes an earlier combine.
void dcn20_update_odm(dc* dc, dc_state* context, pipe_ctx* pipe_ctx) {
  (void)dc;
  (void)context;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  int opp_inst[MAX_PIPES] = {};
  const int opp_cnt = dcn20_odm_opp_list(pipe_ctx, opp_inst);
  if (opp_cnt > 1)
    tg->funcs->set_odm_combine(tg, opp_inst, opp_cnt, &pipe_ctx->stream->timing);
  else
    tg->funcs->set_odm_bypass(tg, &pipe_ctx->stream->timing);
}

namespace {

// Powers the DSCs along an ODM chain. The head pipe decides: if it has no DSC, the rest of the
// chain is not looked at. Further down, pipes without a DSC are just skipped.
void dsc_chain_power(dc* dc, pipe_ctx* pipe_ctx, bool power_on) {
  dce_hwseq* hws = dc->hwseq;
  if (!pipe_ctx->stream_res.dsc || !hws || !hws->funcs.dsc_pg_control) return;
  hws->funcs.dsc_pg_control(hws, unsigned(pipe_ctx->stream_res.dsc->inst), power_on);
  for (struct pipe_ctx* odm = pipe_ctx->next_odm_pipe; odm; odm = odm->next_odm_pipe)
    if (odm->stream_res.dsc) hws->funcs.dsc_pg_control(hws, unsigned(odm->stream_res.dsc->inst), power_on);
}

}  // namespace

// The name speaks of gating, not power: disabling the gating powers the DSC domains up, and
// dcn20_enable_stream_gating below powers them down.
void dcn20_disable_stream_gating(dc* dc, pipe_ctx* pipe_ctx) { dsc_chain_power(dc, pipe_ctx, true); }

void dcn20_enable_stream_gating(dc* dc, pipe_ctx* pipe_ctx) { dsc_chain_power(dc, pipe_ctx, false); }

void dcn20_setup_vupdate_interrupt(dc* dc, pipe_ctx* pipe_ctx) {
  timing_generator* tg = pipe_ctx->stream_res.tg;
  int start_line = dc->hwss.get_vupdate_offset_from_vsync ? dc->hwss.get_vupdate_offset_from_vsync(pipe_ctx) : 0;
  if (start_line < 0) start_line = 0;
  if (tg->funcs->setup_vertical_interrupt2) tg->funcs->setup_vertical_interrupt2(tg, u32(start_line));
}

// Adapter for the void slot in the public table; the success flag is dropped, and on failure the
// timing is simply unchanged.
void dcn20_optimize_timing_for_fsft(dc_crtc_timing* timing, int max_input_rate_in_khz) {
  dcn20_optimize_timing_for_fast_transport(timing, max_input_rate_in_khz);
}

bool dcn20_optimize_timing_for_fast_transport(dc_crtc_timing* timing, int max_input_rate_in_khz) {
  // A negative or zero limit can never carry the stream.
  if (max_input_rate_in_khz <= 0 || timing->pix_clk_100hz == 0) return false;
  // Converts kHz to the 100 Hz units of the timing: 297000 kHz becomes 2970000. The 64-bit product
  // cannot wrap, and the next line rejects results that do not fit the 32-bit clock field.
  const u64 max_rate = u64(u32(max_input_rate_in_khz)) * 10u;
  if (max_rate < timing->pix_clk_100hz || max_rate > 0xFFFFFFFFu) return false;

  const u32 old_v_total = timing->v_total;
  const u32 old_front_porch = timing->v_front_porch;
  const u32 old_pix_clk = timing->pix_clk_100hz;

  // Keeps the original rate in the timing, since pix_clk_100hz is overwritten on the next line.
  timing->fast_transport_output_rate_100hz = old_pix_clk;
  timing->pix_clk_100hz = u32(max_rate);

  // Total lines grow by the same factor as the clock, so the frame time holds: 1125 lines at
  // 1485000 become 2250 at 2970000. The division rounds down to whole lines, and a limit equal to
  // the present clock changes nothing.
  const u64 new_v_total = u64(old_v_total) * max_rate / old_pix_clk;
  timing->v_total = u32(new_v_total);
  // All added lines go into the front porch, leaving active area, sync width and back porch as
  // they were. In the example above a porch of 4 becomes 4 + 1125 = 1129.
  timing->v_front_porch = old_front_porch + (u32(new_v_total) - old_v_total);
  return true;
}

}  // namespace orv
