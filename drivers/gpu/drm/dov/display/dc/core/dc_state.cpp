// Validation states: one complete display configuration.  States are
// reference counted and copied wholesale; the pipe links inside a state
// always point into the same state's pipe array and are re-based on every
// copy.  A state holds one reference on each of its streams and one on each
// plane of each stream status.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// Points every pipe link of `state` at the pipe of the same index in
// `state` itself.
void rebase_pipe_links(dc_state* state) {
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    pipe_ctx** links[] = {&pipe->top_pipe, &pipe->bottom_pipe, &pipe->next_odm_pipe, &pipe->prev_odm_pipe};
    // Right after a wholesale copy a link still points into the source state, so the source must
    // stay alive while its pipe_idx is read. If pipe 2 has a top_pipe whose pipe_idx is 0, the
    // link becomes this state's own pipe_ctx[0]. This relies on pipe_idx matching the pipe's
    // position in the array. Null links stay null.
    for (pipe_ctx** link : links)
      if (*link) *link = &state->res_ctx.pipe_ctx[(*link)->pipe_idx];
  }
}

// Takes the state's references on its streams and their planes.
void retain_streams_and_planes(dc_state* state) {
  // Mirrors the release loop in dc_resource_state_destruct: one reference per stream and one per
  // listed plane. Change both together, or the counts drift apart on every copy.
  for (u8 i = 0; i < state->stream_count; ++i) {
    dc_stream_retain(state->streams[i]);
    const dc_stream_status& status = state->stream_status[i];
    for (int j = 0; j < status.plane_count; ++j) dc_plane_state_retain(status.plane_states[j]);
  }
}

}  // namespace

// Returns a state with no streams and one reference, which the caller drops through
// dc_release_state. Returns null without a dc or when the allocation fails. clk_mgr is left null
// here; dc_resource_state_construct fills it in.
dc_state* dc_create_state(dc* dc) {
  if (!dc) return nullptr;
  auto* state = static_cast<dc_state*>(kvzalloc(sizeof(dc_state), GFP_KERNEL));
  if (!state) return nullptr;
  // Every validation works on the state's own copy of the mode library.
  memcpy(&state->bw_ctx.dml, &dc->dml, sizeof(dc->dml));
  refcount_set(&state->refcount, 1);
  return state;
}

// Makes an independent state with its own single reference. Streams and planes are shared with the
// source, not duplicated, so changing a stream through one state shows in the other.
dc_state* dc_copy_state(dc_state* src_ctx) {
  if (!src_ctx) return nullptr;
  // Needs no zeroing, because the memcpy below overwrites the whole allocation.
  auto* state = static_cast<dc_state*>(kvmalloc(sizeof(dc_state), GFP_KERNEL));
  if (!state) return nullptr;
  memcpy(state, src_ctx, sizeof(*state));
  rebase_pipe_links(state);
  retain_streams_and_planes(state);
  // The memcpy also brought over the source's count, which belongs to the source's holders; the
  // copy starts again at one.
  refcount_set(&state->refcount, 1);
  return state;
}

void dc_retain_state(dc_state* context) {
  if (context) refcount_inc(&context->refcount);
}

// Null is accepted. When the last reference goes, the stream and plane references must be dropped
// before the memory is freed, since the lists naming them live inside the state.
void dc_release_state(dc_state* context) {
  if (!context || !refcount_dec_and_test(&context->refcount)) return;
  dc_resource_state_destruct(context);
  kvfree(context);
}

void dc_resource_state_construct(const dc* dc, dc_state* dst_ctx) {
  if (dc && dst_ctx) dst_ctx->clk_mgr = dc->clk_mgr;
}

// Unlike dc_copy_state, this fills a state that already exists. The old contents of dst_ctx are
// overwritten without releasing anything, so it should hold no stream or plane references on
// entry. Copying a state onto itself does nothing, which avoids taking every reference a second
// time.
void dc_resource_state_copy_construct(const dc_state* src_ctx, dc_state* dst_ctx) {
  if (!src_ctx || !dst_ctx || src_ctx == dst_ctx) return;
  // The count belongs to the holders of dst_ctx, so it is saved across the memcpy and put back;
  // otherwise dst_ctx would take on the source's count.
  const refcount_t refcount = dst_ctx->refcount;
  memcpy(dst_ctx, src_ctx, sizeof(*dst_ctx));
  dst_ctx->refcount = refcount;
  rebase_pipe_links(dst_ctx);
  retain_streams_and_planes(dst_ctx);
}

void dc_resource_state_copy_construct_current(const dc* dc, dc_state* dst_ctx) {
  if (dc) dc_resource_state_copy_construct(dc->current_state, dst_ctx);
}

// Drops the stream and plane references but does not free the state or touch its pipes. Counts and
// pointers are cleared along the way, so a second call finds no streams and releases nothing
// twice.
void dc_resource_state_destruct(dc_state* context) {
  if (!context) return;
  for (u8 i = 0; i < context->stream_count; ++i) {
    dc_stream_status& status = context->stream_status[i];
    for (int j = 0; j < status.plane_count; ++j) {
      dc_plane_state_release(status.plane_states[j]);
      status.plane_states[j] = nullptr;
    }
    status.plane_count = 0;
    dc_stream_release(context->streams[i]);
    context->streams[i] = nullptr;
  }
  context->stream_count = 0;
}

// Empties a state for reuse while its holders keep their references. The references on streams and
// planes go first, because the memset erases the pointers to them. The mode library copy and
// clk_mgr are wiped as well, so they have to be set again before code that depends on them uses
// the state.
void dc_reset_state(dc* dc, dc_state* context) {
  if (!context) return;
  dc_resource_state_destruct(context);
  const refcount_t refcount = context->refcount;
  memset(context, 0, sizeof(*context));
  context->refcount = refcount;
}

u8 dc_get_current_stream_count(dc* dc) {
  return dc && dc->current_state ? dc->current_state->stream_count : 0;
}

// The returned pointer is borrowed from the current state, with no reference added. A caller that
// keeps it beyond the life of that state must retain it. An index at or past the stream count
// gives null.
dc_stream_state* dc_get_stream_at_index(dc* dc, u8 i) {
  if (!dc || !dc->current_state || i >= dc->current_state->stream_count) return nullptr;
  return dc->current_state->streams[i];
}

dc_status dc_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* stream) {
  // Both limits apply, and the smaller one wins: with four timing generators, a state that already
  // has four streams refuses a fifth even if MAX_STREAMS is larger.
  if (new_ctx->stream_count >= dc->res_pool->timing_generator_count || new_ctx->stream_count >= MAX_STREAMS) {
    DRM_WARN("Max streams reached, can't add stream %p !\n", stream);
    return DC_ERROR_UNEXPECTED;
  }

  new_ctx->streams[new_ctx->stream_count] = stream;
  dc_stream_retain(stream);
  new_ctx->stream_count++;

  // The stream is already listed and counted when the pool's hook runs. If the hook fails, the
  // stream stays in the state with its reference, so the caller must remove it or discard the
  // state.
  const dc_status res = dc->res_pool->funcs->add_stream_to_ctx(dc, new_ctx, stream);
  if (res != DC_OK) DRM_WARN("Adding stream %p to context failed with err %d!\n", stream, static_cast<int>(res));
  return res;
}

// Frees the stream's hardware resources within this state, then takes the stream out of the list.
// Planes should be removed beforehand, since the stream's status is overwritten without releasing
// the planes it lists. The state's reference may be the last one, so a caller that goes on using
// the stream needs its own.
dc_status dc_remove_stream_from_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* stream) {
  resource_context* res_ctx = &new_ctx->res_ctx;
  const resource_pool* pool = dc->res_pool;
  pipe_ctx* del_pipe = resource_get_head_pipe_for_stream(res_ctx, stream);
  if (!del_pipe) {
    DRM_ERROR("Pipe not found for stream %p !\n", stream);
    return DC_ERROR_UNEXPECTED;
  }

  WARN_ON_ONCE(!del_pipe->stream_res.stream_enc);
  // The encoder, audio and clock source are read from the head pipe, so they must be given back
  // before that pipe is zeroed below.
  update_stream_engine_usage(res_ctx, pool, del_pipe->stream_res.stream_enc, false);
  if (del_pipe->stream_res.audio) update_audio_usage(res_ctx, pool, del_pipe->stream_res.audio, false);
  resource_unreference_clock_source(res_ctx, pool, del_pipe->clock_source);

  if (pool->funcs->remove_stream_from_ctx) pool->funcs->remove_stream_from_ctx(dc, new_ctx, stream);

  for (pipe_ctx* odm = del_pipe->next_odm_pipe; odm;) {
    // The next link is read first because the memset clears it along with the rest of the pipe.
    pipe_ctx* next = odm->next_odm_pipe;
    memset(odm, 0, sizeof(*odm));
    odm = next;
  }
  memset(del_pipe, 0, sizeof(*del_pipe));

  u8 i = 0;
  while (i < new_ctx->stream_count && new_ctx->streams[i] != stream) ++i;
  if (i == new_ctx->stream_count) {
    DRM_ERROR("Context doesn't have stream %p !\n", stream);
    return DC_ERROR_UNEXPECTED;
  }

  dc_stream_release(new_ctx->streams[i]);
  new_ctx->stream_count--;
  // Closes the gap so that streams and stream_status stay parallel and dense. Removing B from A,
  // B, C drops the count to 2, moves C with its status into slot 1 and clears slot 2.
  for (; i < new_ctx->stream_count; ++i) {
    new_ctx->streams[i] = new_ctx->streams[i + 1];
    new_ctx->stream_status[i] = new_ctx->stream_status[i + 1];
  }
  new_ctx->streams[new_ctx->stream_count] = nullptr;
  memset(&new_ctx->stream_status[new_ctx->stream_count], 0, sizeof(new_ctx->stream_status[0]));
  return DC_OK;
}

namespace {

// A pipe to show a further plane of the stream that `head` (the head pipe or
// one of its ODM pipes) drives, or none.
pipe_ctx* find_free_pipe_for_plane(const dc* dc, dc_state* context, dc_stream_state* stream, pipe_ctx* head) {
  // The first plane goes on the head itself; further planes need another pipe.
  if (!head->plane_state) return head;

  resource_context* res_ctx = &context->res_ctx;
  const resource_pool* pool = dc->res_pool;
  for (int i = static_cast<int>(pool->pipe_count) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(MAX_PIPES)) continue;
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // A pipe that already belongs to the stream but shows no plane is reused before another one is
    // claimed.
    if (pipe->stream == stream && !pipe->plane_state) return pipe;
  }
  // A pool that supplies this hook decides alone: if the hook returns null, the split pipe search
  // below is not tried.
  if (pool->funcs->acquire_idle_pipe_for_layer) return pool->funcs->acquire_idle_pipe_for_layer(context, pool, stream);
  const int idx = acquire_first_split_pipe(res_ctx, pool, stream);
  return idx >= 0 ? &res_ctx->pipe_ctx[idx] : nullptr;
}

}  // namespace

bool dc_add_plane_to_context(const dc* dc, dc_stream_state* stream, dc_plane_state* plane_state,
                             dc_state* context) {
  dc_stream_status* stream_status = dc_stream_get_status_from_state(context, stream);
  if (!stream_status) {
    DRM_ERROR("Existing stream not found; failed to attach surface!\n");
    return false;
  }
  if (stream_status->plane_count >= static_cast<int>(MAX_SURFACE_NUM)) {
    DRM_ERROR("Surface: can not attach plane_state %p! Maximum is: %d\n", plane_state,
              static_cast<int>(MAX_SURFACE_NUM));
    return false;
  }
  pipe_ctx* head_pipe = resource_get_head_pipe_for_stream(&context->res_ctx, stream);
  if (!head_pipe) {
    DRM_ERROR("Head pipe not found for stream_state %p !\n", stream);
    return false;
  }

  // One reference per stream, however many pipes show the plane.
  dc_plane_state_retain(plane_state);

  // A stream spread over several ODM pipes needs the plane on each of them, so each pass finds one
  // pipe for one ODM pipe's stack.
  for (pipe_ctx* odm_pipe = head_pipe; odm_pipe; odm_pipe = odm_pipe->next_odm_pipe) {
    pipe_ctx* free_pipe = find_free_pipe_for_plane(dc, context, stream, odm_pipe);
    if (!free_pipe) {
      dc_plane_state_release(plane_state);
      return false;
    }

    free_pipe->plane_state = plane_state;
    // The head shows the plane itself, so there is nothing to link into a stack.
    if (free_pipe == odm_pipe) continue;

    pipe_ctx* tail = odm_pipe;
    while (tail->bottom_pipe) tail = tail->bottom_pipe;

    // Pipes stacked for the same output share its output resources, so the new bottom pipe takes
    // them from the pipe above it.
    free_pipe->stream_res.tg = tail->stream_res.tg;
    free_pipe->stream_res.abm = tail->stream_res.abm;
    free_pipe->stream_res.opp = tail->stream_res.opp;
    free_pipe->stream_res.stream_enc = tail->stream_res.stream_enc;
    free_pipe->stream_res.audio = tail->stream_res.audio;
    free_pipe->clock_source = tail->clock_source;
    free_pipe->top_pipe = tail;
    tail->bottom_pipe = free_pipe;

    // Joins the new layer sideways to the same layer in the neighbouring ODM stack, if that one
    // exists yet. With heads P0 and P1, a second plane puts P2 under P0 while P1 has nothing below
    // it, so no link is made. When P3 then goes under P1, the prev_odm_pipe branch links P2 and P3
    // both ways.
    if (!free_pipe->next_odm_pipe && tail->next_odm_pipe && tail->next_odm_pipe->bottom_pipe) {
      free_pipe->next_odm_pipe = tail->next_odm_pipe->bottom_pipe;
      tail->next_odm_pipe->bottom_pipe->prev_odm_pipe = free_pipe;
    }
    if (!free_pipe->prev_odm_pipe && tail->prev_odm_pipe && tail->prev_odm_pipe->bottom_pipe) {
      free_pipe->prev_odm_pipe = tail->prev_odm_pipe->bottom_pipe;
      tail->prev_odm_pipe->bottom_pipe->next_odm_pipe = free_pipe;
    }
  }

  // The plane is listed after every ODM pipe has been served, so the list and its count cover
  // planes whose reference the state keeps.
  stream_status->plane_states[stream_status->plane_count] = plane_state;
  stream_status->plane_count++;
  return true;
}

// Detaches the plane from every pipe showing it, then drops the state's reference. A null plane
// counts as already removed and returns true.
bool dc_remove_plane_from_context(const dc* dc, dc_stream_state* stream, dc_plane_state* plane_state,
                                  dc_state* context) {
  if (!plane_state) return true;
  dc_stream_status* stream_status = dc_stream_get_status_from_state(context, stream);
  if (!stream_status) {
    DRM_ERROR("Existing stream not found; failed to remove plane.\n");
    return false;
  }

  resource_context* res_ctx = &context->res_ctx;
  for (int i = static_cast<int>(MAX_PIPES) - 1; i >= 0; --i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->plane_state != plane_state) continue;
    if (pipe->top_pipe) pipe->top_pipe->bottom_pipe = pipe->bottom_pipe;
    // With H above A above B, removing A joins H and B directly. When the head itself loses its
    // plane, the pipe below keeps its top_pipe; clearing that link would make it look like a head.
    if (pipe->bottom_pipe && pipe->top_pipe) pipe->bottom_pipe->top_pipe = pipe->top_pipe;
    // A pipe below the head is released whole; the head keeps its stream.
    if (pipe->top_pipe)
      memset(pipe, 0, sizeof(*pipe));
    else
      pipe->plane_state = nullptr;
  }

  int i = 0;
  while (i < stream_status->plane_count && stream_status->plane_states[i] != plane_state) ++i;
  if (i == stream_status->plane_count) {
    DRM_ERROR("Existing plane_state not found; failed to detach it!\n");
    return false;
  }

  dc_plane_state_release(plane_state);
  stream_status->plane_count--;
  for (; i < stream_status->plane_count; ++i) stream_status->plane_states[i] = stream_status->plane_states[i + 1];
  stream_status->plane_states[stream_status->plane_count] = nullptr;
  return true;
}

bool dc_rem_all_planes_for_stream(const dc* dc, dc_stream_state* stream, dc_state* context) {
  dc_stream_status* stream_status = dc_stream_get_status_from_state(context, stream);
  if (!stream_status) {
    DRM_ERROR("Existing stream %p not found!\n", stream);
    return false;
  }

  dc_plane_state* del_planes[MAX_SURFACE_NUM] = {};
  int count = stream_status->plane_count;
  if (count > static_cast<int>(MAX_SURFACE_NUM)) count = MAX_SURFACE_NUM;
  // Works from a snapshot because each removal shifts the live list. Walking the live list of A,
  // B, C by index would remove A, then find C at index 1 and skip B.
  for (int i = 0; i < count; ++i) del_planes[i] = stream_status->plane_states[i];

  for (int i = 0; i < count; ++i)
    if (!dc_remove_plane_from_context(dc, stream, del_planes[i], context)) return false;
  return true;
}

// Stops at the first plane that cannot be added. Planes added before it stay attached, so on
// failure the caller must remove them or discard the state.
bool dc_add_all_planes_for_stream(const dc* dc, dc_stream_state* stream, dc_plane_state* const* plane_states,
                                  int plane_count, dc_state* context) {
  const u8 count = static_cast<u8>(plane_count);
  for (u8 i = 0; i < count; ++i)
    if (!dc_add_plane_to_context(dc, stream, plane_states[i], context)) return false;
  return true;
}

// A missing stream on either side counts as changed, even when both are null. Timing and audio are
// compared byte for byte, so any differing byte in those structures also counts as a change.
bool dc_is_stream_unchanged(const dc_stream_state* old_stream, const dc_stream_state* stream) {
  if (!old_stream || !stream) return false;
  if (old_stream != stream) {
    if (old_stream->output_color_space != stream->output_color_space) return false;
    if (memcmp(&old_stream->timing, &stream->timing, sizeof(stream->timing)) != 0) return false;
    if (old_stream->signal != stream->signal) return false;
    if (old_stream->dpms_off != stream->dpms_off) return false;
  }
  if (old_stream->ignore_msa_timing_param != stream->ignore_msa_timing_param) return false;
  if (memcmp(&old_stream->audio_info, &stream->audio_info, sizeof(stream->audio_info)) != 0) return false;
  return true;
}

namespace {
bool rect_equal(const rect& a, const rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

// Compares the source and destination rectangles by value. Here two null streams count as
// unchanged, unlike in dc_is_stream_unchanged.
bool dc_is_stream_scaling_unchanged(const dc_stream_state* old_stream, const dc_stream_state* stream) {
  if (old_stream == stream) return true;
  if (!old_stream || !stream) return false;
  return rect_equal(old_stream->src, stream->src) && rect_equal(old_stream->dst, stream->dst);
}

bool dc_resource_is_dsc_encoding_supported(const dc* dc) {
  return dc && dc->res_pool && dc->res_pool->res_cap && dc->res_pool->res_cap->num_dsc > 0;
}

}  // namespace orv
