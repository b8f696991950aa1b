// Resource helpers of the validation state: pipes of a stream, the
// acquired-resource bookkeeping of a state's resource context, and the
// scaling parameters of a pipe.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

// The stream's first pipe: no top pipe and no previous ODM pipe; none when
// no pipe shows the stream.
pipe_ctx* resource_get_head_pipe_for_stream(resource_context* res_ctx, dc_stream_state* stream);

// Mark a pool stream encoder (audio endpoint) acquired or free in the state.
void update_stream_engine_usage(resource_context* res_ctx, const resource_pool* pool,
                                stream_encoder* stream_enc, bool acquired);
void update_audio_usage(resource_context* res_ctx, const resource_pool* pool, audio* audio, bool acquired);

// Per-state clock-source reference counts; the DP clock source has its own.
void resource_reference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                     clock_source* clock_source);
void resource_unreference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                       clock_source* clock_source);
int resource_get_clock_source_reference(resource_context* res_ctx, const resource_pool* pool,
                                        clock_source* clock_source);

// Takes back the first pipe that splits a plane with the pipe above it and
// gives it to the stream; its index, or -1.
int acquire_first_split_pipe(resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream);

// Other pipes in the pipe's ODM chain; pipes above and below it showing its
// plane (MPC split).
int resource_count_odm_pipes(const pipe_ctx* pipe);
int resource_get_num_mpc_splits(const pipe_ctx* pipe);

// Fills the scaler data of a pipe that has a plane and a stream.
bool resource_build_scaling_params(pipe_ctx* pipe_ctx);

// Bits per pixel of a surface format, -1 (with a warning) for others.
int resource_pixel_format_to_bpp(surface_pixel_format format);

}  // namespace orv
