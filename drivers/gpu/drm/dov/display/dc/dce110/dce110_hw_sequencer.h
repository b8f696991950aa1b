// The DCE 11.0 hardware sequencer functions that every DCE generation (and
// several DCN tables) install: the stream side that takes a validated state
// onto the hardware, tears down what the new state no longer has, starts a
// pipe's timing and enables, blanks and disables streams with their audio
// and info frames; and the front-end side that programs each stream's
// planes, flips and polls surfaces, locks pipes and moves the cursor.
//
// All of them run in the Display Core's commit and update paths, which the
// display manager serialises under its Display Core lock; some sleep (the
// blank waits and the DP blank), none runs in interrupt context.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"

namespace orv {

struct dce_hwseq;
struct clock_source;

// What the audio endpoint and the stream encoder are set up with for one
// pipe.
struct audio_output {
  orv::engine_id engine_id;
  signal_type signal;
  audio_crtc_info crtc_info;
  audio_pll_info pll_info;
};

// --- Stream side ------------------------------------------------------------
dc_status dce110_apply_ctx_to_hw(dc* dc, dc_state* context);
void dce110_reset_hw_ctx_wrap(dc* dc, dc_state* context);
dc_status dce110_enable_stream_timing(pipe_ctx* pipe_ctx, dc_state* context, dc* dc);
void dce110_enable_stream(pipe_ctx* pipe_ctx);
void dce110_disable_stream(pipe_ctx* pipe_ctx);
void dce110_blank_stream(pipe_ctx* pipe_ctx);
void dce110_unblank_stream(pipe_ctx* pipe_ctx, dc_link_settings* link_settings);
void dce110_enable_audio_stream(pipe_ctx* pipe_ctx);
void dce110_disable_audio_stream(pipe_ctx* pipe_ctx);
void dce110_set_avmute(pipe_ctx* pipe_ctx, bool enable);
void dce110_update_info_frame(pipe_ctx* pipe_ctx);
void dce110_build_audio_output(dc_state* state, const pipe_ctx* pipe_ctx, audio_output* audio_output);
void dce110_enable_fbc(dc* dc, dc_state* context);

// --- Front-end side ---------------------------------------------------------
void dce110_apply_ctx_for_surface(dc* dc, const dc_stream_state* stream, int num_planes, dc_state* context);
void dce110_update_plane_addr(const dc* dc, pipe_ctx* pipe_ctx);
void dce110_update_pending_status(pipe_ctx* pipe_ctx);
void dce110_disable_plane(dc* dc, pipe_ctx* pipe_ctx);
void dce110_program_gamut_remap(pipe_ctx* pipe_ctx);
void dce110_program_output_csc(dc* dc, pipe_ctx* pipe_ctx, dc_color_space colorspace, u16* matrix, int opp_id);
void dce110_set_cursor_position(pipe_ctx* pipe_ctx);
void dce110_set_cursor_attribute(pipe_ctx* pipe_ctx);
bool dce110_set_input_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_plane_state* plane_state);
bool dce110_set_output_transfer_func(dc* dc, pipe_ctx* pipe_ctx, const dc_stream_state* stream);
void dce110_post_unlock_program_front_end(dc* dc, dc_state* context);
void dce110_wait_for_mpcc_disconnect(dc* dc, resource_pool* res_pool, pipe_ctx* pipe_ctx);

// Builds the regamma curve of an output transfer function into `params`
// (cleared first); false when a value does not fit the hardware's custom
// float, in which case the curve is still complete.
bool dce110_translate_regamma_to_hw_format(const dc_transfer_func* output_tf, pwl_params* params);

// The link layer's wait for an eDP sink to finish powering its receiver
// down after the video stopped (bounded).
void edp_receiver_ready_T9(dc_link* link);

}  // namespace orv
