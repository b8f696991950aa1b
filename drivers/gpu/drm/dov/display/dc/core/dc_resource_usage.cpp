// The resource bookkeeping of a validation state: which pipe heads a
// stream, which pool encoders and audio endpoints are taken, how many pipes
// use each clock source, and taking back a pipe that splits a plane.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/string.h"

namespace orv {

// A stream can occupy several pipes through blending, plane splits and ODM. Its head is the one
// with neither a pipe above it nor an earlier ODM slice. Returns null if the stream has no pipe in
// this context.
pipe_ctx* resource_get_head_pipe_for_stream(resource_context* res_ctx, dc_stream_state* stream) {
  if (!res_ctx || !stream) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->stream == stream && !pipe->top_pipe && !pipe->prev_odm_pipe) return pipe;
  }
  return nullptr;
}

// The usage flags are indexed like the pool's encoder array, so the pointer is searched there to
// find its flag. An encoder that is not in the pool changes nothing.
void update_stream_engine_usage(resource_context* res_ctx, const resource_pool* pool,
                                stream_encoder* stream_enc, bool acquired) {
  if (!res_ctx || !pool) return;
  for (u32 i = 0; i < pool->stream_enc_count && i < MAX_STREAM_ENCODERS; ++i)
    if (pool->stream_enc[i] == stream_enc) res_ctx->is_stream_enc_acquired[i] = acquired;
}

void update_audio_usage(resource_context* res_ctx, const resource_pool* pool, audio* audio, bool acquired) {
  if (!res_ctx || !pool) return;
  for (u32 i = 0; i < pool->audio_count && i < MAX_AUDIOS; ++i)
    if (pool->audios[i] == audio) res_ctx->is_audio_acquired[i] = acquired;
}

// Counts one more user of the clock source. Each call needs a matching
// resource_unreference_clock_source, or the source keeps looking busy.
void resource_reference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                     clock_source* clock_source) {
  if (!res_ctx || !pool || !clock_source) return;
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    if (pool->clock_sources[i] == clock_source) {
      res_ctx->clock_source_ref_count[i]++;
      break;
    }
  // The DP clock source has a counter of its own and is tested even after a match above. If the
  // pool lists the same source in both places both counters move, and the unreference does the
  // same.
  if (pool->dp_clock_source == clock_source) res_ctx->dp_clock_source_ref_count++;
}

void resource_unreference_clock_source(resource_context* res_ctx, const resource_pool* pool,
                                       clock_source* clock_source) {
  if (!res_ctx || !pool || !clock_source) return;
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    if (pool->clock_sources[i] == clock_source) {
      // A count that is already 0 stays 0: the byte must not wrap to 255.
      if (res_ctx->clock_source_ref_count[i]) res_ctx->clock_source_ref_count[i]--;
      break;
    }
  if (pool->dp_clock_source == clock_source && res_ctx->dp_clock_source_ref_count)
    res_ctx->dp_clock_source_ref_count--;
}

// Returns 0 for a known source without users and -1 for bad arguments or a source that is not in
// the pool, so the two must not be confused.
int resource_get_clock_source_reference(resource_context* res_ctx, const resource_pool* pool,
                                        clock_source* clock_source) {
  if (!res_ctx || !pool || !clock_source) return -1;
  for (u32 i = 0; i < pool->clk_src_count && i < MAX_CLOCK_SOURCES; ++i)
    if (pool->clock_sources[i] == clock_source) return res_ctx->clock_source_ref_count[i];
  if (pool->dp_clock_source == clock_source) return res_ctx->dp_clock_source_ref_count;
  return -1;
}

// Frees a pipe by undoing a plane split: the first pipe whose upper neighbour shows the same plane
// is taken. Returns its index, or -1 if no plane is split.
int acquire_first_split_pipe(resource_context* res_ctx, const resource_pool* pool, dc_stream_state* stream) {
  if (!res_ctx || !pool) return -1;
  for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i) {
    pipe_ctx* split_pipe = &res_ctx->pipe_ctx[i];
    if (!split_pipe->top_pipe || split_pipe->top_pipe->plane_state != split_pipe->plane_state) continue;

    pipe_ctx* top = split_pipe->top_pipe;
    // Unlinking must precede the rebuild, because the scaling code counts splits along this chain.
    // With two pipes on a 1920 wide plane the upper one then grows from 960 back to 1920.
    top->bottom_pipe = split_pipe->bottom_pipe;
    if (split_pipe->bottom_pipe) split_pipe->bottom_pipe->top_pipe = top;
    if (top->plane_state) resource_build_scaling_params(top);

    // Clears the links, the plane and the old scaling data, so the neighbours had to be
    // reconnected first. The hardware blocks are put back from the pool by the same index, and the
    // pipe returns with a stream but no plane.
    memset(split_pipe, 0, sizeof(*split_pipe));
    split_pipe->stream_res.tg = pool->timing_generators[i];
    split_pipe->plane_res.hubp = pool->hubps[i];
    split_pipe->plane_res.ipp = pool->ipps[i];
    split_pipe->plane_res.dpp = pool->dpps[i];
    split_pipe->stream_res.opp = pool->opps[i];
    if (pool->dpps[i]) split_pipe->plane_res.mpcc_inst = static_cast<u8>(pool->dpps[i]->inst);
    split_pipe->pipe_idx = static_cast<u8>(i);
    split_pipe->stream = stream;
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orv
