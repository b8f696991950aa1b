// The back-end side of the DCN 1.0 hardware sequencer: bringing a stream's
// pixel clock and OTG up (started blanked), tearing down the back ends a new
// state drops or changes, blanking and unblanking the OTG output, driving
// the DisplayPort stream encoder's unblank and immediate secondary data
// packets, and clearing the OTG underflow that the blanking sequence raises
// spuriously.
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Programs and tears down the OTG, clock source and stream encoder behind a pipe, through function
// tables whose slots are tested before the call. Enabling runs in a fixed order: OTG clock, pixel
// clock, timing, blank colour, and the CRTC last. A reset compares the pipes of dc->current_state
// with those of the new state and hands each dropped or changed back end to one helper, which ends
// by clearing the old pipe's stream pointer. Enabling and blanking take the blank colour from the
// same helper, so both show the same black.
bool s10_is_dp_family(signal_type s) {
  return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_EDP;
}

// The OTG's blank colour for the stream: the black of its output colour
// space; 4:2:0 packing carries Y on two channels, so Cr takes the Y value.
void s10_stream_blank_color(const dc* dc, const dc_stream_state* stream, tg_color* black) {
  color_space_to_black_color(dc, stream->output_color_space, black);
  if (stream->timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) black->color_r_cr = black->color_g_y;
}

// Follows one kind of pipe link, chosen by the member pointer, to its end and returns the largest
// vready_offset met, or v if none is larger. A null p returns v unchanged, so a pipe without such
// a neighbour needs no test.
u32 s10_max_vready_along(const pipe_ctx* p, pipe_ctx* pipe_ctx::*link, u32 v) {
  for (; p; p = p->*link)
    if (p->pipe_dlg_param.vready_offset > v) v = p->pipe_dlg_param.vready_offset;
  return v;
}

// Tears down an old pipe's back end: the link's stream and audio, then,
// for the pipe that owns the OTG, the ABM, the OTG and its clock and DRR.
void s10_reset_back_end_for_pipe(dc* dc, pipe_ctx* pipe) {
  // Without a stream encoder there is no back end to take down here, so the pipe only loses its
  // stream.
  if (!pipe->stream_res.stream_enc) {
    pipe->stream = nullptr;
    return;
  }
  dc_stream_state* stream = pipe->stream;
  if (dc->ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS) {
    const bool link_active = stream->link && stream->link->link_status.link_active;
    // An active link outweighs dpms_off: a stream marked off whose link is still up gets the full
    // link disable. Only a stream that is off with its link down takes the audio-only branch.
    if (!stream->dpms_off || link_active) {
      if (dc_layers()->core_link_disable_stream) dc_layers()->core_link_disable_stream(pipe);
    } else if (pipe->stream_res.audio && dc->hwss.disable_audio_stream) {
      dc->hwss.disable_audio_stream(pipe);
    }
    if (audio* a = pipe->stream_res.audio) {
      if (a->funcs && a->funcs->az_disable) a->funcs->az_disable(a);
      if (dc->caps.dynamic_audio) {
        // With dynamic audio the endpoint goes back to the pool's bookkeeping, and the pipe's
        // pointer is cleared so the pipe no longer refers to an endpoint it has given up.
        // Otherwise the pipe keeps its audio.
        update_audio_usage(&dc->current_state->res_ctx, dc->res_pool, a, false);
        pipe->stream_res.audio = nullptr;
      }
    }
  }

  timing_generator* tg = pipe->stream_res.tg;
  // The CRTC stops before its clock is cut, the reverse of the order in
  // dcn10_enable_stream_timing. The null passed to set_drr stands in place of the filled range
  // that dcn10_set_drr hands over.
  if (!pipe->top_pipe && tg && tg->funcs) {
    if (pipe->stream_res.abm && dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe);
    if (tg->funcs->disable_crtc) tg->funcs->disable_crtc(tg);
    if (tg->funcs->enable_optc_clock) tg->funcs->enable_optc_clock(tg, false);
    if (tg->funcs->set_drr) tg->funcs->set_drr(tg, nullptr);
  }
  // dcn10_reset_hw_ctx_wrap skips old pipes without a stream, so clearing this keeps a second pass
  // from tearing the same back end down again.
  pipe->stream = nullptr;
  DRM_DEBUG_KMS("Reset back end for pipe %d, tg:%d\n", pipe->pipe_idx, tg ? tg->inst : -1);
}

}  // namespace

// Takes the largest vready_offset of the pipe and of the four chains that start at it. With 10 on
// this pipe, 14 on the one below and 12 on the next ODM pipe, the result is 14.
u32 dcn10_calculate_vready_offset_for_group(pipe_ctx* pipe) {
  u32 v = pipe->pipe_dlg_param.vready_offset;
  v = s10_max_vready_along(pipe->bottom_pipe, &pipe_ctx::bottom_pipe, v);
  v = s10_max_vready_along(pipe->top_pipe, &pipe_ctx::top_pipe, v);
  v = s10_max_vready_along(pipe->next_odm_pipe, &pipe_ctx::next_odm_pipe, v);
  v = s10_max_vready_along(pipe->prev_odm_pipe, &pipe_ctx::prev_odm_pipe, v);
  return v;
}

dc_status dcn10_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* context, dc* dc) {
  (void)context;
  // A pipe below another shares that pipe's back end.
  if (pipe_ctx->top_pipe) return DC_OK;

  dc_stream_state* stream = pipe_ctx->stream;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (!stream || !tg || !tg->funcs) {
    DC_BREAK_TO_DEBUGGER();
    return DC_ERROR_UNEXPECTED;
  }
  // The OTG clock goes on ahead of the timing, colour and blank programming below.
  if (tg->funcs->enable_optc_clock) tg->funcs->enable_optc_clock(tg, true);

  clock_source* cs = pipe_ctx->clock_source;
  // A missing clock source or slot is treated like a program_pix_clk that returns false: the OTG
  // must not be started without its pixel clock.
  if (!cs || !cs->funcs || !cs->funcs->program_pix_clk ||
      !cs->funcs->program_pix_clk(cs, &pipe_ctx->stream_res.pix_clk_params, &pipe_ctx->pll_settings)) {
    DC_BREAK_TO_DEBUGGER();
    return DC_ERROR_UNEXPECTED;
  }

  // One OTG serves the whole group of pipes, so it gets the group's largest vready offset and not
  // this pipe's own.
  if (tg->funcs->program_timing)
    tg->funcs->program_timing(tg, &stream->timing, static_cast<int>(dcn10_calculate_vready_offset_for_group(pipe_ctx)),
                              static_cast<int>(pipe_ctx->pipe_dlg_param.vstartup_start),
                              static_cast<int>(pipe_ctx->pipe_dlg_param.vupdate_offset),
                              static_cast<int>(pipe_ctx->pipe_dlg_param.vupdate_width), stream->signal, true);

  tg_color black = {};
  s10_stream_blank_color(dc, stream, &black);
  if (tg->funcs->program_blank_color) tg->funcs->program_blank_color(tg, &black);

  // An OTG that is still showing pixels is blanked, and the blank has to complete before the
  // workaround samples the underflow flag. Without an is_blanked slot the whole step is skipped.
  if (tg->funcs->is_blanked && !tg->funcs->is_blanked(tg)) {
    if (tg->funcs->set_blank) tg->funcs->set_blank(tg, true);
    hwss_wait_for_blank_complete(tg);
    if (dc->hwseq && dc->hwseq->wa.wa_false_optc_underflow) dcn10_false_optc_underflow_wa(dc, stream, tg);
  }

  // Enabling comes last, so scan-out starts with timing and blank colour already programmed. A
  // missing slot counts as a failure.
  if (!tg->funcs->enable_crtc || !tg->funcs->enable_crtc(tg)) {
    DC_BREAK_TO_DEBUGGER();
    return DC_ERROR_UNEXPECTED;
  }
  return DC_OK;
}

// Samples the underflow flag on entry and clears it at the end only if it was raised in between.
// If it was already set on entry it stays set, so an earlier underflow can still be reported.
void dcn10_false_optc_underflow_wa(dc* dc, const dc_stream_state* stream, timing_generator* tg) {
  const bool underflow_before =
      tg->funcs->is_optc_underflow_occurred ? tg->funcs->is_optc_underflow_occurred(tg) : false;

  if (dc->current_state && dc->res_pool) {
    // Waits on each pipe of the current state that carries this stream, since several pipes can
    // feed one OTG.
    for (unsigned int i = 0; i < dc->res_pool->pipe_count && i < MAX_PIPES; ++i) {
      pipe_ctx* old = &dc->current_state->res_ctx.pipe_ctx[i];
      if (old->stream == stream && dc->hwss.wait_for_mpcc_disconnect)
        dc->hwss.wait_for_mpcc_disconnect(dc, dc->res_pool, old);
    }
  }

  if (tg->funcs->set_blank_data_double_buffer) tg->funcs->set_blank_data_double_buffer(tg, true);

  if (tg->funcs->is_optc_underflow_occurred && tg->funcs->is_optc_underflow_occurred(tg) && !underflow_before &&
      tg->funcs->clear_optc_underflow)
    tg->funcs->clear_optc_underflow(tg);
}

void dcn10_reset_hw_ctx_wrap(dc* dc, dc_state* context) {
  if (!dc->current_state || !dc->res_pool) return;
  const unsigned int count = dc->res_pool->pipe_count < MAX_PIPES ? dc->res_pool->pipe_count : MAX_PIPES;
  dce_hwseq* hws = dc->hwseq;

  for (int i = static_cast<int>(count) - 1; i >= 0; --i) {
    pipe_ctx* old = &dc->current_state->res_ctx.pipe_ctx[i];
    pipe_ctx* now = &context->res_ctx.pipe_ctx[i];
    // A pipe below another has no back end of its own; it is covered when its top pipe is reset.
    if (!old->stream || old->top_pipe) continue;
    // A back end survives only if the new state has a stream on the same pipe index and
    // pipe_need_reprogram finds no relevant change. A null new stream means reset without asking.
    if (now->stream && !pipe_need_reprogram(old, now)) continue;

    // Read before the teardown, so the power-down does not depend on what the teardown leaves in
    // the old pipe. The clock source goes down last, after the OTG it feeds has stopped.
    clock_source* old_clk = old->clock_source;
    s10_reset_back_end_for_pipe(dc, old);
    if (hws && hws->funcs.enable_stream_gating) hws->funcs.enable_stream_gating(dc, now);
    if (old_clk && old_clk->funcs && old_clk->funcs->cs_power_down) old_clk->funcs->cs_power_down(old_clk);
  }
}

void dcn10_blank_pixel_data(dc* dc, pipe_ctx* pipe_ctx, bool blank) {
  dc_stream_state* stream = pipe_ctx->stream;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  if (!stream || !tg || !tg->funcs) return;

  tg_color black = {};
  s10_stream_blank_color(dc, stream, &black);
  if (tg->funcs->program_blank_color) tg->funcs->program_blank_color(tg, &black);

  // The two directions mirror each other: unblanking shows the picture first and then restores the
  // ABM level, while blanking disables ABM first and then hides the picture.
  if (!blank) {
    if (tg->funcs->set_blank) tg->funcs->set_blank(tg, false);
    if (abm* a = pipe_ctx->stream_res.abm) {
      if (dc->hwss.set_pipe) dc->hwss.set_pipe(pipe_ctx);
      if (a->funcs && a->funcs->set_abm_level) a->funcs->set_abm_level(a, stream->abm_level);
    }
    return;
  }
  if (dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe_ctx);
  if (tg->funcs->set_blank) {
    // Waiting for vertical blank makes the switch fall between frames and not partway through the
    // active area.
    if (tg->funcs->wait_for_state) tg->funcs->wait_for_state(tg, CRTC_STATE_VBLANK);
    tg->funcs->set_blank(tg, true);
  }
}

void dcn10_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings) {
  dc_stream_state* stream = pipe_ctx->stream;
  if (!stream) return;
  dc_link* link = stream->link;

  encoder_unblank_param params = {};
  // The timing is a copy, so halving the clock below leaves the stream's own timing unchanged. Of
  // the link settings only the rate is carried over; the others stay zero.
  params.timing = stream->timing;
  if (link_settings) params.link_settings.link_rate = link_settings->link_rate;

  if (s10_is_dp_family(stream->signal)) {
    // In 4:2:0 two pixels travel per clock, so a pixel clock of 5940000 (594 MHz) is passed as
    // 2970000.
    if (params.timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) params.timing.pix_clk_100hz /= 2;
    stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
    if (enc && enc->funcs && enc->funcs->dp_unblank) enc->funcs->dp_unblank(enc, &params);
  }

  // The backlight comes on after the encoder is unblanked, so the panel is not lit ahead of its
  // picture. The test uses the sink's signal, not the stream's.
  if (link && link->local_sink && link->local_sink->sink_signal == SIGNAL_TYPE_EDP) {
    dce_hwseq* hws = link->dc ? link->dc->hwseq : nullptr;
    if (hws && hws->funcs.edp_backlight_control) hws->funcs.edp_backlight_control(link, true);
  }
}

void dcn10_send_immediate_sdp_message(pipe_ctx* pipe_ctx, const u8* custom_sdp_message,
                                      unsigned int sdp_message_size) {
  // Secondary data packets exist only on DisplayPort links, so for other signals the call returns
  // without effect.
  if (!pipe_ctx->stream || !s10_is_dp_family(pipe_ctx->stream->signal)) return;
  stream_encoder* enc = pipe_ctx->stream_res.stream_enc;
  if (enc && enc->funcs && enc->funcs->send_immediate_sdp_message)
    enc->funcs->send_immediate_sdp_message(enc, custom_sdp_message, sdp_message_size);
}

}  // namespace orv
