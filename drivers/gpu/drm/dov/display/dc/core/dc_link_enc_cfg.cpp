// Link-encoder assignment per validation state (see inc/link_enc_cfg.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// The pool's DIG encoder count, never past its table.
u32 dig_encoder_count(const resource_pool* pool) {
  // A missing pool or capability table counts as zero encoders, so every loop bounded by this
  // count runs no pass and never touches the pool pointer.
  if (!pool || !pool->res_cap) return 0;
  const u32 n = pool->res_cap->num_dig_link_enc;
  return n < MAX_DIG_LINK_ENCODERS ? n : MAX_DIG_LINK_ENCODERS;
}

bool is_dig_engine(engine_id eng_id) {
  // Both bounds matter: an engine that passes is used directly as an index into link_enc_avail and
  // the pool's link_encoders.
  return eng_id >= ENGINE_ID_DIGA && static_cast<u32>(eng_id) < MAX_DIG_LINK_ENCODERS;
}

resource_pool* pool_of(const dc_stream_state* stream) {
  return stream->ctx && stream->ctx->dc ? stream->ctx->dc->res_pool : nullptr;
}

// A stream needs a DIG encoder when some pool encoder carries its signal
// and, on DP, its link settings use 8b/10b coding.
bool stream_uses_dig(dc_stream_state* stream) {
  const resource_pool* pool = pool_of(stream);
  const u32 n = dig_encoder_count(pool);
  for (u32 i = 0; i < n; ++i) {
    const link_encoder* enc = pool->link_encoders[i];
    // The first pool encoder that carries the signal decides the result. Empty slots are skipped.
    if (!enc || !(enc->output_signals & stream->signal)) continue;
    if (!dc_is_dp_signal(stream->signal)) return true;
    dc_link_settings settings = {};
    decide_link_settings(stream, &settings);
    // Any rate outside the 8b/10b range LOW to HIGH3 yields false, and the stream then takes no
    // part in assignment or unassignment.
    return settings.link_rate >= LINK_RATE_LOW && settings.link_rate <= LINK_RATE_HIGH3;
  }
  return false;
}

// Finds the stream by pointer identity. The index also selects its entry in link_enc_assignments,
// so the two arrays must stay in step. Gives -1 when the state does not hold the stream.
int stream_index(const dc_state* state, const dc_stream_state* stream) {
  const u32 count = state->stream_count < MAX_STREAMS ? state->stream_count : MAX_STREAMS;
  for (u32 i = 0; i < count; ++i)
    if (state->streams[i] == stream) return static_cast<int>(i);
  return -1;
}

void update_link_enc_assignment(dc_state* state, dc_stream_state* stream, engine_id eng_id, bool add) {
  // Engines outside the pool's DIG table record nothing.
  if (!is_dig_engine(eng_id)) return;
  const int i = stream_index(state, stream);
  if (i < 0) {
    DRM_DEBUG_KMS("%s: Stream not found in dc_state.\n", "update_link_enc_assignment");
    return;
  }
  link_enc_assignment& entry = state->res_ctx.link_enc_assignments[i];
  if (add) {
    entry.valid = true;
    entry.ep_id = {.link_id = stream->link->link_id, .ep_type = stream->link->ep_type};
    entry.eng_id = eng_id;
    // In link_enc_avail a slot holds its own index while the engine is free and ENGINE_ID_UNKNOWN
    // once taken. Assigning engine 2 sets slot 2 to unknown, and removing it stores 2 again.
    state->res_ctx.link_enc_avail[eng_id] = ENGINE_ID_UNKNOWN;
    const resource_pool* pool = pool_of(stream);
    stream->link_enc = pool ? pool->link_encoders[eng_id] : nullptr;
  } else {
    // Only the valid flag is cleared. The endpoint and engine of the old assignment remain in the
    // entry, so readers must test valid before using them.
    entry.valid = false;
    state->res_ctx.link_enc_avail[eng_id] = eng_id;
    stream->link_enc = nullptr;
  }
}

// Picks the lowest-numbered free engine without reserving it; update_link_enc_assignment does
// that. ENGINE_ID_UNKNOWN means that no engine within the pool's count is free.
engine_id find_first_avail_link_enc(const resource_pool* pool, const dc_state* state) {
  const u32 n = dig_encoder_count(pool);
  for (u32 i = 0; i < n; ++i)
    if (state->res_ctx.link_enc_avail[i] != ENGINE_ID_UNKNOWN) return static_cast<engine_id>(i);
  return ENGINE_ID_UNKNOWN;
}

dc_stream_state* get_stream_using_link_enc(dc_state* state, engine_id eng_id) {
  const u32 count = state->stream_count < MAX_STREAMS ? state->stream_count : MAX_STREAMS;
  for (u32 i = 0; i < count; ++i) {
    const link_enc_assignment& entry = state->res_ctx.link_enc_assignments[i];
    if (entry.valid && entry.eng_id == eng_id) return state->streams[i];
  }
  DRM_DEBUG_KMS("%s: No stream using DIG(%d).\n", "get_stream_using_link_enc", static_cast<int>(eng_id));
  return nullptr;
}

}  // namespace

// Marks the engines free before any assignment in this state. Slots beyond the pool's count or
// without an encoder become unknown and are thus not offered: with four encoders and slot 2 empty,
// slots 0, 1 and 3 are free.
void link_enc_cfg_init(struct dc* dc, dc_state* state) {
  const resource_pool* pool = dc->res_pool;
  const u32 n = dig_encoder_count(pool);
  for (u32 i = 0; i < MAX_DIG_LINK_ENCODERS; ++i)
    state->res_ctx.link_enc_avail[i] =
        i < n && pool->link_encoders[i] ? static_cast<engine_id>(i) : ENGINE_ID_UNKNOWN;
}

// Releases what the given streams hold, then assigns again in two passes. The streams must already
// be in the state, because update_link_enc_assignment looks them up there and records nothing for
// a stranger.
void link_enc_cfg_link_encs_assign(struct dc* dc, dc_state* state, dc_stream_state* streams[], u8 stream_count) {
  const resource_funcs* funcs = dc->res_pool ? dc->res_pool->funcs : nullptr;
  for (u32 i = 0; i < stream_count; ++i) {
    if (funcs && funcs->link_enc_unassign)
      funcs->link_enc_unassign(state, streams[i]);
    else
      link_enc_cfg_link_enc_unassign(state, streams[i]);
  }

  // Fixed links first: their engine is theirs whatever the stream order.
  for (u32 i = 0; i < stream_count; ++i) {
    dc_stream_state* stream = streams[i];
    if (!stream_uses_dig(stream) || stream->link->is_dig_mapping_flexible) continue;
    update_link_enc_assignment(state, stream, stream->link->eng_id, true);
  }
  // Flexible links share what the fixed ones left. If a fixed link took engine 0 and engine 1 is
  // free, the first flexible stream gets engine 1 and the next one searches from there on.
  for (u32 i = 0; i < stream_count; ++i) {
    dc_stream_state* stream = streams[i];
    if (!stream_uses_dig(stream) || !stream->link->is_dig_mapping_flexible) continue;
    update_link_enc_assignment(state, stream, find_first_avail_link_enc(dc->res_pool, state), true);
  }
}

void link_enc_cfg_link_enc_unassign(dc_state* state, dc_stream_state* stream) {
  if (!stream_uses_dig(stream)) return;
  // The engine to release comes from the encoder the stream points to, not from the assignment
  // entry, so link_enc must still be set at this point.
  const engine_id eng_id = stream->link_enc ? stream->link_enc->preferred_engine : ENGINE_ID_UNKNOWN;
  update_link_enc_assignment(state, stream, eng_id, false);
}

// True only if a stream in this state holds the encoder's preferred engine and that stream's link
// is flexible. An unused encoder gives false.
bool link_enc_cfg_is_transmitter_mappable(dc_state* state, link_encoder* link_enc) {
  const dc_stream_state* stream = get_stream_using_link_enc(state, link_enc->preferred_engine);
  return stream && stream->link->is_dig_mapping_flexible;
}

dc_link* link_enc_cfg_get_link_using_link_enc(dc_state* state, engine_id eng_id) {
  const dc_stream_state* stream = get_stream_using_link_enc(state, eng_id);
  if (stream) return stream->link;
  DRM_DEBUG_KMS("%s: No link using DIG(%d).\n", "link_enc_cfg_get_link_using_link_enc", static_cast<int>(eng_id));
  return nullptr;
}

link_encoder* link_enc_cfg_get_link_enc_used_by_link(dc_state* state, const dc_link* link) {
  const u32 count = state->stream_count < MAX_STREAMS ? state->stream_count : MAX_STREAMS;
  // Links are matched by object id and endpoint type, the pair stored at assignment, rather than
  // by pointer.
  const u32 link_id = dal_graphics_object_id_to_uint(link->link_id);
  for (u32 i = 0; i < count; ++i) {
    const link_enc_assignment& entry = state->res_ctx.link_enc_assignments[i];
    if (entry.valid && dal_graphics_object_id_to_uint(entry.ep_id.link_id) == link_id &&
        entry.ep_id.ep_type == link->ep_type)
      return state->streams[i]->link_enc;
  }
  return nullptr;
}

// Same search as find_first_avail_link_enc, but hands out the encoder itself. Nothing is reserved,
// so two calls without an assignment between them return the same encoder.
link_encoder* link_enc_cfg_get_next_avail_link_enc(const struct dc* dc, const dc_state* state) {
  const resource_pool* pool = dc->res_pool;
  const u32 n = dig_encoder_count(pool);
  for (u32 i = 0; i < n; ++i)
    if (state->res_ctx.link_enc_avail[i] != ENGINE_ID_UNKNOWN) return pool->link_encoders[i];
  return nullptr;
}

}  // namespace orv
