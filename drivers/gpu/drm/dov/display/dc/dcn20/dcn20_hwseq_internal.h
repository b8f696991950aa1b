// Helpers of the DCN 2.0 sequencer's stream and front-end programming
// that its own files share and that later sequencers may reuse.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"

namespace orv {

struct mpc;

// The OPP instances of a top pipe's ODM chain (the pipe, then its next ODM
// pipes), at most MAX_PIPES; the result is the OPP count.
int dcn20_odm_opp_list(const pipe_ctx* pipe, int opp_inst[MAX_PIPES]);
int dcn20_odm_opp_count(const pipe_ctx* pipe);
// Waits one frame of the timing after its OTG started.
void dcn20_wait_one_frame(const dc_crtc_timing* timing);
// Tears down a stream's back end on a pipe of `context` (the current state).
void dcn20_reset_back_end_for_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);
// Raises the timing's pixel clock to the link's maximum input rate and
// stretches its vertical front porch so the refresh rate stays; false,
// with the timing unchanged, when the maximum is below the pixel clock.
bool dcn20_optimize_timing_for_fast_transport(dc_crtc_timing* timing, int max_input_rate_in_khz);

// Front end.
void dcn20_detect_pipe_changes(pipe_ctx* old_pipe, pipe_ctx* new_pipe);
void dcn20_program_pipe(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);
void dcn20_update_dchubp_dpp(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);
void dcn20_enable_plane(dc* dc, pipe_ctx* pipe_ctx, dc_state* context);
int dcn20_calculate_vready_offset_for_group(pipe_ctx* pipe);
// Takes (enable) or gives back the pipe's global swap lock group.
void dcn20_setup_gsl_group_as_lock(const dc* dc, pipe_ctx* pipe_ctx, bool enable);

}  // namespace orv
