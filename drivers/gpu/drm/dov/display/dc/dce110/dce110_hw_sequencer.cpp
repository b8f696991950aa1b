// The stream side of the DCE 11.0 hardware sequencer: applying a validated
// state, tearing down the pipes it no longer has, starting a pipe's timing,
// and enabling, disabling, blanking and unblanking streams with their audio
// and info frames.  The Display Core calls apply_ctx_to_hw before the new
// state becomes current, so `dc->current_state` is the outgoing state here.
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/compressor.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The static-screen event that lets a DRR display stretch its blank.
constexpr u32 kDrrStaticScreenTriggers = 0x80;
// Passed along with the trigger mask for every pipe that is set up, even when that mask is 0.
constexpr u32 kStaticScreenFrames = 2;
// The DCE 11.0 underlay's YCbCr colour space for the dynamic expansion.
constexpr dc_color_space kDynExpansionColorSpace = COLOR_SPACE_YCBCR601;

#define DCE110_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)

bool has_sink_edp(const dc_link* link) {
  return link && link->local_sink && link->local_sink->sink_signal == SIGNAL_TYPE_EDP;
}

// Clamped because the result bounds indexes into pipe arrays of MAX_PIPES entries. Without a
// resource pool it is 0, so the loops that use it do nothing.
unsigned int pipe_count(const dc* dc) {
  const unsigned int n = dc->res_pool ? dc->res_pool->pipe_count : 0;
  return n < MAX_PIPES ? n : MAX_PIPES;
}

// The index is not checked here; callers keep it below pipe_count. Null means that no state has
// been applied yet, which callers treat as a pipe without an old stream.
pipe_ctx* outgoing_pipe(dc* dc, unsigned int i) {
  return dc->current_state ? &dc->current_state->res_ctx.pipe_ctx[i] : nullptr;
}

// The audio wall-clock DTO is set up once per commit, from the first
// head pipe of the wanted signal class whose endpoint is not running yet.
pipe_ctx* audio_dto_pipe(dc* dc, dc_state* context, bool hdmi) {
  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    pipe_ctx* p = &context->res_ctx.pipe_ctx[i];
    if (!p->stream || p->top_pipe || !p->stream_res.audio || p->stream_res.audio->enabled) continue;
    const signal_type s = p->stream->signal;
    if (hdmi ? dc_is_hdmi_signal(s) : dc_is_dp_signal(s)) return p;
  }
  return nullptr;
}

// An HDMI pipe wins over a DisplayPort one, which is looked for only when no HDMI pipe qualifies.
// With neither, the DTO keeps its current setting.
void set_audio_dto(dc* dc, dc_state* context) {
  bool hdmi = true;
  pipe_ctx* p = audio_dto_pipe(dc, context, true);
  if (!p) {
    p = audio_dto_pipe(dc, context, false);
    hdmi = false;
  }
  if (!p) return;
  audio_output out;
  dce110_build_audio_output(context, p, &out);
  dccg* dccg = dc->res_pool->dccg;
  if (hdmi && dccg && dccg->funcs && dccg->funcs->set_audio_dtbclk_dto) dccg->funcs->set_audio_dtbclk_dto(dccg, 0);
  audio* a = p->stream_res.audio;
  if (a->funcs && a->funcs->wall_dto_setup) a->funcs->wall_dto_setup(a, out.signal, &out.crtc_info, &out.pll_info);
}

void program_opp(output_pixel_processor* opp, dc_stream_state* stream) {
  if (!opp || !opp->funcs) return;
  if (opp->funcs->opp_set_dyn_expansion)
    opp->funcs->opp_set_dyn_expansion(opp, kDynExpansionColorSpace, stream->timing.display_color_depth,
                                      stream->signal);
  if (opp->funcs->opp_program_fmt) opp->funcs->opp_program_fmt(opp, &stream->bit_depth_params, &stream->clamping);
}

// Steps 8 to 17 of the apply: one head pipe whose stream is new or changed.
void apply_single_controller_ctx_to_hw(pipe_ctx* pipe, dc_state* context, dc* dc) {
  dc_stream_state* stream = pipe->stream;
  dce_hwseq* hws = dc->hwseq;
  timing_generator* tg = pipe->stream_res.tg;
  stream_encoder* enc = pipe->stream_res.stream_enc;

  if (hws && hws->funcs.disable_stream_gating) hws->funcs.disable_stream_gating(dc, pipe);

  if (audio* a = pipe->stream_res.audio) {
    audio_output out;
    dce110_build_audio_output(context, pipe, &out);
    // The encoder is told which audio endpoint feeds it. HDMI also needs the timing record, since
    // its audio clock regeneration depends on the pixel clock; DisplayPort set-up does without it.
    if (enc && enc->funcs) {
      if (dc_is_dp_signal(stream->signal)) {
        if (enc->funcs->dp_audio_setup) enc->funcs->dp_audio_setup(enc, a->inst, &stream->audio_info);
      } else if (enc->funcs->hdmi_audio_setup) {
        enc->funcs->hdmi_audio_setup(enc, a->inst, &stream->audio_info, &out.crtc_info);
      }
    }
    if (a->funcs && a->funcs->az_configure)
      a->funcs->az_configure(a, stream->signal, &out.crtc_info, &stream->audio_info);
  }

  // The apply goes on when the timing fails: the rest of the pipe is still
  // set up, and the failure was logged.
  if (!stream->apply_seamless_boot_optimization && hws && hws->funcs.enable_stream_timing)
    (void)hws->funcs.enable_stream_timing(pipe, context, dc);

  if (hws && hws->funcs.setup_vupdate_interrupt) hws->funcs.setup_vupdate_interrupt(dc, pipe);

  if (tg && tg->funcs) {
    drr_params params = {};
    params.vertical_total_min = stream->adjust.v_total_min;
    params.vertical_total_max = stream->adjust.v_total_max;
    if (tg->funcs->set_drr) tg->funcs->set_drr(tg, &params);
    // Both limits must be set for the stream to count as variable refresh: 1125 and 2250 give the
    // trigger mask, while 0 and 2250 give no triggers.
    const u32 triggers = (params.vertical_total_min && params.vertical_total_max) ? kDrrStaticScreenTriggers : 0;
    if (tg->funcs->set_static_screen_control)
      tg->funcs->set_static_screen_control(tg, triggers, kStaticScreenFrames);
  }

  // A virtual signal has no physical output to connect, so its encoder is left alone.
  if (!dc_is_virtual_signal(stream->signal) && enc && enc->funcs && enc->funcs->dig_connect_to_otg && tg)
    enc->funcs->dig_connect_to_otg(enc, tg->inst);

  program_opp(pipe->stream_res.opp, stream);
  // The apply loop skips pipes that have a previous ODM pipe. This walk therefore has to give
  // their output processors the same format as the head, or parts of one picture would differ.
  for (pipe_ctx* odm = pipe->next_odm_pipe; odm; odm = odm->next_odm_pipe) program_opp(odm->stream_res.opp, stream);

  // A stream with dpms_off gets its timing and format but no link, so that it can be switched on
  // later.
  if (!stream->dpms_off && dc_layers()->core_link_enable_stream) dc_layers()->core_link_enable_stream(context, pipe);

  // Alpha is kept in the line buffer only when a pipe lies below for this one to blend with.
  pipe->plane_res.scl_data.lb_params.alpha_en = pipe->bottom_pipe != nullptr;
  // A fresh set-up starts with self-refresh marked off. dce110_enable_fbc reads this flag and
  // refuses to compress while it is set.
  if (stream->link) stream->link->psr_settings.psr_feature_enabled = false;
}

}  // namespace

// --- The audio set-up record ----------------------------------------------------

void dce110_build_audio_output(dc_state* state, const pipe_ctx* pipe_ctx, audio_output* audio_output) {
  *audio_output = {};
  // The pipe must have a stream, which is not checked here. The record was cleared above, so every
  // field skipped below reads as 0.
  const dc_stream_state* stream = pipe_ctx->stream;
  const dc_crtc_timing& t = stream->timing;
  if (pipe_ctx->stream_res.stream_enc) audio_output->engine_id = pipe_ctx->stream_res.stream_enc->id;
  audio_output->signal = stream->signal;

  audio_crtc_info& crtc = audio_output->crtc_info;
  crtc.h_total = t.h_total;
  crtc.h_active = t.h_border_left + t.h_addressable + t.h_border_right;
  crtc.v_active = t.v_border_top + t.v_addressable + t.v_border_bottom;
  crtc.pixel_repetition = 1;
  crtc.requested_pixel_clock_100Hz = pipe_ctx->stream_res.pix_clk_params.requested_pix_clk_100hz;
  crtc.calculated_pixel_clock_100Hz = crtc.requested_pixel_clock_100Hz;
  // YCbCr 4:2:0 over HDMI sends two pixels per clock, so the clock is halved, for example 5940000
  // to 2970000. The comparison with the timing's own clock stops a request that was already halved
  // from being halved again.
  if (dc_is_hdmi_signal(stream->signal) && crtc.requested_pixel_clock_100Hz == t.pix_clk_100hz &&
      pipe_ctx->stream_res.pix_clk_params.pixel_encoding == PIXEL_ENCODING_YCBCR420) {
    crtc.requested_pixel_clock_100Hz /= 2;
    crtc.calculated_pixel_clock_100Hz /= 2;
  }
  // A timing without totals has no refresh rate (and no division by zero).
  const u64 frame = static_cast<u64>(t.h_total) * t.v_total;
  // The clock is in units of 100 Hz, hence the factor 100: 1485000 * 100 / (2200 * 1125) is 60.
  // The division truncates, so 59.94 Hz is reported as 59. The 64-bit product keeps high clocks
  // from wrapping.
  crtc.refresh_rate = frame ? static_cast<u32>(static_cast<u64>(t.pix_clk_100hz) * 100 / frame) : 0;
  crtc.color_depth = t.display_color_depth;
  crtc.interlaced = t.flags.INTERLACE;

  audio_pll_info& pll = audio_output->pll_info;
  // The reference clock is read for DisplayPort and MST but not for eDP, where the field stays 0.
  // The state may be null, and then it stays 0 as well.
  if ((stream->signal == SIGNAL_TYPE_DISPLAY_PORT || stream->signal == SIGNAL_TYPE_DISPLAY_PORT_MST) && state &&
      state->clk_mgr && state->clk_mgr->funcs && state->clk_mgr->funcs->get_dp_ref_clk_frequency)
    pll.dp_dto_source_clock_in_khz = static_cast<u32>(state->clk_mgr->funcs->get_dp_ref_clk_frequency(state->clk_mgr));
  pll.feed_back_divider = pipe_ctx->pll_settings.feedback_divider;
  const timing_generator* tg = pipe_ctx->stream_res.tg;
  // Source numbers start at 1: generator 0 gives 1 and generator 5 gives 6. A missing generator or
  // one outside that range gives 0.
  pll.audio_dto_source = (tg && tg->inst >= 0 && tg->inst <= 5) ? static_cast<u32>(tg->inst) + 1 : 0;
  pll.ss_enabled = true;
  pll.ss_percentage = pipe_ctx->pll_settings.ss_percentage;
}

// --- Applying a state -------------------------------------------------------------

void dce110_reset_hw_ctx_wrap(dc* dc, dc_state* context) {
  // On the first apply there is no outgoing state and so nothing to tear down.
  if (!dc->current_state) return;
  for (unsigned int i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* old = &dc->current_state->res_ctx.pipe_ctx[i];
    pipe_ctx* now = &context->res_ctx.pipe_ctx[i];
    if (!old->stream || old->top_pipe) continue;
    // A pipe that keeps a stream and needs no reprogramming goes on running undisturbed. One that
    // lost its stream, or whose set-up changed, is torn down below.
    if (now->stream && !pipe_need_reprogram(old, now)) continue;

    // Remembered before the shutdown calls, which work on the same pipe record; the reference
    // check further down needs it.
    clock_source* old_clk = old->clock_source;
    // Link and audio are shut down here unless the pipe's new stream has dpms_off set. The timing
    // generator below is stopped in both cases.
    if (!(now->stream && now->stream->dpms_off)) {
      if (dc_layers()->core_link_disable_stream) dc_layers()->core_link_disable_stream(old);
      if (audio* a = old->stream_res.audio) {
        if (a->funcs && a->funcs->az_disable) a->funcs->az_disable(a);
        // With dynamic audio the endpoint goes back to the pool, and the pointer is cleared so
        // that this pipe cannot release it a second time.
        if (dc->caps.dynamic_audio) {
          update_audio_usage(&dc->current_state->res_ctx, dc->res_pool, a, false);
          old->stream_res.audio = nullptr;
        }
      }
    }

    timing_generator* tg = old->stream_res.tg;
    if (tg && tg->funcs) {
      // The picture is blanked, and the blank waited for, before the generator stops, so that
      // scan-out does not end in the middle of visible data. A blank that does not complete is
      // logged and the teardown goes on.
      if (tg->funcs->set_blank) tg->funcs->set_blank(tg, true);
      if (!hwss_wait_for_blank_complete(tg)) DCE110_BREAK();
      if (tg->funcs->disable_crtc) tg->funcs->disable_crtc(tg);
    }
    mem_input* mi = old->plane_res.mi;
    if (mi && mi->funcs && mi->funcs->free_mem_input) mi->funcs->free_mem_input(mi, dc->current_state->stream_count);

    // Pipes can share a clock source, so it is powered down only when the new state holds no
    // reference to it. Otherwise a display that stays on would lose its clock.
    if (old_clk && old_clk->funcs && old_clk->funcs->cs_power_down &&
        resource_get_clock_source_reference(&context->res_ctx, dc->res_pool, old_clk) == 0)
      old_clk->funcs->cs_power_down(old_clk);

    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, old);
    // Later steps read this pointer: dce110_enable_stream_timing returns early while the old pipe
    // still has a stream, so without the clearing a changed pipe would never get its new timing.
    old->stream = nullptr;
  }
}

// Tears down first, then powers the pipes, sets the audio clock and programs each changed head
// pipe. Both exits return DC_OK, so a pipe whose timing failed is not visible to the caller.
dc_status dce110_apply_ctx_to_hw(dc* dc, dc_state* context) {
  dce_hwseq* hws = dc->hwseq;
  dc_bios* dcb = dc->ctx ? dc->ctx->dc_bios : nullptr;

  if (hws && hws->funcs.reset_hw_ctx_wrap) hws->funcs.reset_hw_ctx_wrap(dc, context);
  // A state without streams needs only the teardown. Leaving here, before the critical-state flag
  // is raised, means that the flag cannot stay set.
  if (context->stream_count == 0) return DC_OK;

  // Raised around the whole programming sequence and lowered at the end; a new return between the
  // two calls would have to lower it too.
  if (dcb && dcb->funcs && dcb->funcs->set_scratch_critical_state) dcb->funcs->set_scratch_critical_state(dcb, true);

  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    pipe_ctx* now = &context->res_ctx.pipe_ctx[i];
    pipe_ctx* old = outgoing_pipe(dc, i);
    if (!now->stream || now->top_pipe) continue;
    // The teardown has already cleared the old stream of changed pipes, so equal pointers mean a
    // stream that keeps running. It needs at most a move to another clock source.
    if (old && now->stream == old->stream) {
      if (now->clock_source != old->clock_source) dce_crtc_switch_to_clk_src(hws, now->clock_source, i);
      continue;
    }
    // Power gating is lifted for all new head pipes before the second loop touches their
    // registers.
    if (hws && hws->funcs.enable_display_power_gating)
      hws->funcs.enable_display_power_gating(dc, static_cast<u8>(i), dcb, PIPE_GATING_CONTROL_DISABLE);
  }

  // Compression stays off while the pipes are reprogrammed; dce110_enable_fbc below decides
  // whether it may run again.
  if (dc->fbc_compressor && dc->fbc_compressor->funcs && dc->fbc_compressor->funcs->disable_fbc)
    dc->fbc_compressor->funcs->disable_fbc(dc->fbc_compressor);

  set_audio_dto(dc, context);

  for (unsigned int i = 0; i < pipe_count(dc); ++i) {
    pipe_ctx* now = &context->res_ctx.pipe_ctx[i];
    pipe_ctx* old = outgoing_pipe(dc, i);
    if (!now->stream) continue;
    // Kept streams with a valid link and pipes without changes are left alone. Secondary pipes are
    // skipped as well, because the head pipe's set-up covers their ODM output processors.
    if (old && now->stream == old->stream && now->stream->link && now->stream->link->link_state_valid) continue;
    if (old && old->stream && !pipe_need_reprogram(old, now)) continue;
    if (now->top_pipe || now->prev_odm_pipe) continue;
    apply_single_controller_ctx_to_hw(now, context, dc);
  }

  if (dc->fbc_compressor) dce110_enable_fbc(dc, dc->current_state);

  if (dcb && dcb->funcs && dcb->funcs->set_scratch_critical_state) dcb->funcs->set_scratch_critical_state(dcb, false);
  return DC_OK;
}

// Blanks the generator, starts the pixel clock, loads the timing and only then enables the
// generator. An error leaves the steps already taken in place.
dc_status dce110_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* /*context*/, dc* dc) {
  dc_stream_state* stream = pipe_ctx->stream;
  // The modulo keeps the index inside the pipe array whatever number the pipe carries.
  const struct pipe_ctx* old =
      dc->current_state ? &dc->current_state->res_ctx.pipe_ctx[pipe_ctx->pipe_idx % MAX_PIPES] : nullptr;
  if (old && old->stream) return DC_OK;  // the timing already runs

  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (!tg || !tg->funcs) return DC_ERROR_UNEXPECTED;
  // Colour and blank are set before the generator runs, so that the first frames show black in the
  // stream's own colour space, not undefined content.
  tg_color black = {};
  color_space_to_black_color(dc, stream->output_color_space, &black);
  if (tg->funcs->program_blank_color) tg->funcs->program_blank_color(tg, &black);
  if (tg->funcs->set_blank) tg->funcs->set_blank(tg, true);

  clock_source* cs = pipe_ctx->clock_source;
  // A missing clock source or operation is treated like a failed one, since the generator cannot
  // run without a pixel clock.
  if (!cs || !cs->funcs || !cs->funcs->program_pix_clk ||
      !cs->funcs->program_pix_clk(cs, &pipe_ctx->stream_res.pix_clk_params, &pipe_ctx->pll_settings)) {
    DCE110_BREAK();
    return DC_ERROR_UNEXPECTED;
  }

  // The timing must be in place before the generator is enabled below, or the first frame would
  // run with stale totals.
  if (tg->funcs->program_timing) tg->funcs->program_timing(tg, &stream->timing, 0, 0, 0, 0, stream->signal, true);

  if (!tg->funcs->enable_crtc || !tg->funcs->enable_crtc(tg)) {
    DCE110_BREAK();
    return DC_ERROR_UNEXPECTED;
  }
  return DC_OK;
}

// --- Streams --------------------------------------------------------------------

void dce110_enable_stream(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  dc* dc = link && link->dc ? link->dc : nullptr;

  // The link encoder is joined to the stream encoder before info frames and audio are sent through
  // it; dce110_disable_stream undoes this as its last step.
  if (link && link->link_enc && link->link_enc->funcs && link->link_enc->funcs->connect_dig_be_to_fe && enc)
    link->link_enc->funcs->connect_dig_be_to_fe(link->link_enc, enc->id, true);
  if (dc && dc->hwss.update_info_frame) dc->hwss.update_info_frame(pipe_ctx);

  const dc_crtc_timing& t = stream->timing;
  const u32 active = t.h_border_left + t.h_addressable + t.h_border_right;
  const u32 lanes = link ? static_cast<u32>(link->cur_link_settings.lane_count) : 0;
  u32 early_control = 0;
  if (lanes) {
    // The remainder of active pixels over lanes, with an even split counted as a full set: 1366 on
    // 4 lanes gives 2, while 1920 gives 4. A lane count of 0 skips the division and leaves the
    // value at 0.
    early_control = active % lanes;
    if (early_control == 0) early_control = lanes;
  }
  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (tg && tg->funcs && tg->funcs->set_early_control) tg->funcs->set_early_control(tg, early_control);

  // Only DisplayPort audio is switched on at the encoder here; an HDMI stream passes this step
  // unchanged.
  if (pipe_ctx->stream_res.audio && dc_is_dp_signal(stream->signal) && enc && enc->funcs &&
      enc->funcs->dp_audio_enable)
    enc->funcs->dp_audio_enable(enc);
}

// Stops the info packets, then the audio, and separates the two encoders last, because the earlier
// steps still work on the connected stream encoder.
void dce110_disable_stream(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  dc* dc = link ? link->dc : nullptr;

  if (enc && enc->funcs) {
    if (dc_is_hdmi_signal(stream->signal)) {
      if (enc->funcs->stop_hdmi_info_packets) enc->funcs->stop_hdmi_info_packets(enc);
      if (enc->funcs->hdmi_reset_stream_attribute) enc->funcs->hdmi_reset_stream_attribute(enc);
    } else if (dc_is_dp_signal(stream->signal)) {
      if (enc->funcs->stop_dp_info_packets) enc->funcs->stop_dp_info_packets(enc);
    }
  }
  // Called through the sequencer's table, so a different implementation than
  // dce110_disable_audio_stream may run; an empty slot skips it.
  if (dc && dc->hwss.disable_audio_stream) dc->hwss.disable_audio_stream(pipe_ctx);
  if (link && link->link_enc && link->link_enc->funcs && link->link_enc->funcs->connect_dig_be_to_fe && enc)
    link->link_enc->funcs->connect_dig_be_to_fe(link->link_enc, enc->id, false);
}

void dce110_blank_stream(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  dc* dc = link ? link->dc : nullptr;

  // The backlight goes off before the video is blanked, so that the panel does not show the
  // change.
  if (has_sink_edp(link)) {
    if (dc && dc->hwseq && dc->hwseq->funcs.edp_backlight_control) dc->hwseq->funcs.edp_backlight_control(link, false);
    if (dc && dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe_ctx);
  }
  if (dc_is_dp_signal(stream->signal)) {
    stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
    if (enc && enc->funcs && enc->funcs->dp_blank) enc->funcs->dp_blank(enc);
    // An eDP panel has its own receiver-ready wait, so it is spared the fixed 60 ms sleep that
    // other DisplayPort sinks get.
    if (stream->signal == SIGNAL_TYPE_EDP) {
      edp_receiver_ready_T9(link);
    } else {
      // A DP sink needs the idle pattern for a while before the link changes.
      msleep(60);
    }
  }
}

// Mirrors dce110_blank_stream: video returns first and the backlight last, so the panel lights up
// on a valid picture.
void dce110_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  dc* dc = link ? link->dc : nullptr;

  if (dc_is_dp_signal(stream->signal)) {
    encoder_unblank_param params = {};
    params.timing = stream->timing;
    // Only the link rate is taken over. Without settings it stays 0, and the encoder gets the
    // timing alone.
    if (link_settings) params.link_settings.link_rate = link_settings->link_rate;
    stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
    if (enc && enc->funcs && enc->funcs->dp_unblank) enc->funcs->dp_unblank(enc, &params);
  }
  if (has_sink_edp(link) && dc && dc->hwseq && dc->hwseq->funcs.edp_backlight_control)
    dc->hwseq->funcs.edp_backlight_control(link, true);
}

// --- Audio ------------------------------------------------------------------------

namespace {

clk_mgr* audio_clk_mgr(const pipe_ctx* pipe_ctx) {
  const dc_link* link = pipe_ctx->stream ? pipe_ctx->stream->link : nullptr;
  return link && link->dc ? link->dc->clk_mgr : nullptr;
}

// Runs after each actual start or stop of an endpoint, and does nothing when the clock manager
// cannot be reached or has no such operation.
void pme_workaround(const pipe_ctx* pipe_ctx) {
  clk_mgr* cm = audio_clk_mgr(pipe_ctx);
  if (cm && cm->funcs && cm->funcs->enable_pme_wa) cm->funcs->enable_pme_wa(cm);
}

}  // namespace

void dce110_enable_audio_stream(pipe_ctx* pipe_ctx) {
  if (!pipe_ctx || !pipe_ctx->stream) return;
  audio* a = pipe_ctx->stream_res.audio;
  // The flag makes a repeated enable harmless: an endpoint that already runs is not started again.
  if (!a || a->enabled) return;
  // The endpoint is started before the encoder is unmuted, so that the sink does not hear the
  // start-up.
  if (a->funcs && a->funcs->az_enable) a->funcs->az_enable(a);
  pme_workaround(pipe_ctx);
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (enc && enc->funcs && enc->funcs->audio_mute_control) enc->funcs->audio_mute_control(enc, false);
  // Also read by audio_dto_pipe, which passes over running endpoints when it picks the pipe for
  // the audio clock.
  a->enabled = true;
}

void dce110_disable_audio_stream(pipe_ctx* pipe_ctx) {
  if (!pipe_ctx || !pipe_ctx->stream) return;
  audio* a = pipe_ctx->stream_res.audio;
  // An endpoint that is already stopped ends the call. A pipe with no endpoint goes on, and its
  // encoder is still muted below.
  if (a && !a->enabled) return;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  const bool enc_ok = enc && enc->funcs;
  // Muting comes first so that the stop itself is not audible.
  if (enc_ok && enc->funcs->audio_mute_control) enc->funcs->audio_mute_control(enc, true);
  if (!a) return;
  a->enabled = false;
  if (enc_ok) {
    if (dc_is_dp_signal(pipe_ctx->stream->signal)) {
      if (enc->funcs->dp_audio_disable) enc->funcs->dp_audio_disable(enc);
    } else if (enc->funcs->hdmi_audio_disable) {
      enc->funcs->hdmi_audio_disable(enc);
    }
  }
  pme_workaround(pipe_ctx);
}

void dce110_set_avmute(pipe_ctx* pipe_ctx, bool enable) {
  if (!pipe_ctx) return;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (enc && enc->funcs && enc->funcs->set_avmute) enc->funcs->set_avmute(enc, enable);
}

void dce110_update_info_frame(pipe_ctx* pipe_ctx) {
  if (!pipe_ctx) return;
  // A pipe without a stream is a caller's mistake: it is warned about once, and nothing is sent.
  if (!pipe_ctx->stream) {
    WARN_ON_ONCE(true);
    return;
  }
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (!enc || !enc->funcs) return;
  const signal_type s = pipe_ctx->stream->signal;
  // The signal picks the packet format. Signals that are neither HDMI nor DisplayPort carry no
  // info frames, so nothing is done for them. The frames must already be filled in on the pipe.
  if (dc_is_hdmi_signal(s)) {
    if (enc->funcs->update_hdmi_info_packets)
      enc->funcs->update_hdmi_info_packets(enc, &pipe_ctx->stream_res.encoder_info_frame);
  } else if (dc_is_dp_signal(s)) {
    if (enc->funcs->update_dp_info_packets)
      enc->funcs->update_dp_info_packets(enc, &pipe_ctx->stream_res.encoder_info_frame);
  }
}

// --- Frame-buffer compression -----------------------------------------------------------

void dce110_enable_fbc(dc* dc, dc_state* context) {
  compressor* cp = dc->fbc_compressor;
  if (!cp) {
    WARN_ON_ONCE(true);
    return;
  }
  // Compression needs its buffer and exactly one stream; with 0 or 2 streams it is not enabled.
  // These are ordinary conditions, so the return is silent.
  if (!context || !dc->ctx || dc->ctx->fbc_gpu_addr == 0 || context->stream_count != 1) return;

  pipe_ctx* pipe = nullptr;
  const unsigned int underlay = dc->res_pool ? dc->res_pool->underlay_pipe_index : NO_UNDERLAY_PIPE;
  for (unsigned int i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* p = &context->res_ctx.pipe_ctx[i];
    // The first pipe with a stream is taken, but never the underlay pipe. Without a pool the
    // underlay index is NO_UNDERLAY_PIPE.
    if (p->stream && p->pipe_idx != underlay) {
      pipe = p;
      break;
    }
  }
  if (!pipe) return;
  const dc_link* link = pipe->stream->link;
  // Only an eDP panel without active self-refresh qualifies.
  if (!link || link->connector_signal != SIGNAL_TYPE_EDP || link->psr_settings.psr_feature_enabled) return;
  // The pipe must have a plane, and a plane with array mode 0 is not compressed.
  if (!pipe->plane_state || pipe->plane_state->tiling_info.gfx8.array_mode == 0) return;
  if (!cp->funcs || !pipe->stream_res.tg) return;

  // Stored in the compressor first, because the address call below receives only the compressor
  // and the parameters. Enabling comes last, once address and triggers are set.
  cp->compr_surface_address.quad_part = dc->ctx->fbc_gpu_addr;
  compressor_params params = {};
  params.inst = static_cast<u32>(pipe->stream_res.tg->inst);
  // The size comes from the stream's addressable area, not from the plane, so a 1920 by 1080
  // timing gives 1920 by 1080 even with a smaller plane.
  params.source_view_width = pipe->stream->timing.h_addressable;
  params.source_view_height = pipe->stream->timing.v_addressable;
  if (cp->funcs->program_compressed_surface_address_and_pitch)
    cp->funcs->program_compressed_surface_address_and_pitch(cp, &params);
  if (cp->funcs->set_fbc_invalidation_triggers) cp->funcs->set_fbc_invalidation_triggers(cp, 1);
  if (cp->funcs->enable_fbc) cp->funcs->enable_fbc(cp, &params);
}

}  // namespace orv
