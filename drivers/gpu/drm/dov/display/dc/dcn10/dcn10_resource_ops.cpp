// The DCN 1.0 pool's answers to the Display Core's validation: plane and
// global checks, adding a stream to a state, a second pipe for a layer,
// the stream encoder for a link and the swizzle of an unknown plane.
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Accepts or refuses a proposed display state and fills in the parts of it that belong to the
// pool. The plane and global checks read the state and return a status. Adding a stream first maps
// pool resources to it, then completes the pixel-clock parameters and the clamping through the
// stream's head pipe. A layer's second pipe copies that head pipe's shared blocks, so the stream
// has to be in the state before a second pipe is asked for. The encoder search reads the acquired
// flags but does not set them.
bool is_video_format(surface_pixel_format format) { return format >= SURFACE_PIXEL_FORMAT_VIDEO_BEGIN; }

// Compared with >= below, so a source exactly 3840 wide already counts as large.
constexpr u32 kLargeWidth = 3840;

}  // namespace

dc_status dcn10_validate_plane(const dc_plane_state* plane_state, dc_caps* caps) {
  // A limit of 0 means no limit, and a missing plane or capability record passes as well. The
  // limit itself is allowed: with max_video_width 3840, a video source 3840 wide passes and one
  // 3841 wide is refused.
  if (plane_state && caps && is_video_format(plane_state->format) && caps->max_video_width != 0 &&
      plane_state->src_rect.width > static_cast<int>(caps->max_video_width))
    return DC_FAIL_SURFACE_VALIDATE;
  return DC_OK;
}

dc_status dcn10_validate_global(dc* dc, dc_state* context) {
  // These flags gather over the planes of all streams, so the conditions tested together at the
  // end may come from different planes.
  bool video_down_scaled = false;
  bool video_large = false;
  bool desktop_large = false;
  bool dcc_disabled = false;
  bool mpo_enabled = false;

  // Keeps the index below MAX_STREAMS even when the state's count is larger.
  const u32 streams = context->stream_count < MAX_STREAMS ? context->stream_count : MAX_STREAMS;
  for (u32 i = 0; i < streams; ++i) {
    const dc_stream_status& status = context->stream_status[i];
    // Besides refusing a third plane, this bounds the plane loop below to two rounds.
    if (status.plane_count > 2) return DC_FAIL_UNSUPPORTED_1;
    if (status.plane_count == 2) mpo_enabled = true;
    for (int j = 0; j < status.plane_count; ++j) {
      const dc_plane_state* plane = status.plane_states[j];
      if (!plane) continue;
      if (is_video_format(plane->format)) {
        if (plane->src_rect.width > plane->dst_rect.width || plane->src_rect.height > plane->dst_rect.height)
          video_down_scaled = true;
        if (plane->src_rect.width >= static_cast<int>(kLargeWidth)) video_large = true;
      } else {
        if (plane->src_rect.width >= static_cast<int>(kLargeWidth)) desktop_large = true;
        if (!plane->dcc.enable) dcc_disabled = true;
      }
    }
  }

  // Two planes pass with one stream, and several streams pass with one plane each, but not both
  // together.
  if (context->stream_count > 1 && mpo_enabled) return DC_FAIL_UNSUPPORTED_1;

  // Without a Display Core or SoC record this is false, and the combined test below then lets the
  // state pass.
  const bool one_channel = dc && dc->dcn_soc && dc->dcn_soc->number_of_channels == 1;
  // All five conditions are needed. A 3840-wide video shown 1920 wide over a 3840-wide desktop
  // without DCC is refused on one memory channel and accepted on two.
  if (video_down_scaled && video_large && desktop_large && dcc_disabled && one_channel)
    return DC_FAIL_SURFACE_VALIDATE;
  return DC_OK;
}

dc_status dcn10_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream) {
  // Mapping comes first because the head pipe used below is looked up in the state it fills. The
  // first failing step's status goes back to the caller unchanged.
  dc_status result = resource_map_pool_resources(dc, new_ctx, dc_stream);
  if (result != DC_OK) return result;
  result = dce112_pick_phy_clock_source(dc, new_ctx, dc_stream);
  if (result != DC_OK) return result;

  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&new_ctx->res_ctx, dc_stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;

  dc_stream_state* stream = pipe->stream;
  const dc_crtc_timing& timing = stream->timing;
  pixel_clk_params& params = pipe->stream_res.pix_clk_params;
  const dc_layer_funcs* layers = dc_layers();

  params.requested_pix_clk_100hz = timing.pix_clk_100hz;
  params.encoder_object_id = stream->link && stream->link->link_enc && layers->link_enc_object_id
                                 ? layers->link_enc_object_id(stream->link->link_enc)
                                 : 0;
  params.signal_type = stream->signal;
  // Ids start at 1 here: generator instance 0 gives 1, and 0 is left to mean no timing generator.
  params.controller_id = pipe->stream_res.tg ? static_cast<u32>(pipe->stream_res.tg->inst) + 1 : 0;
  params.requested_sym_clk = 162000;
  params.flags.ENABLE_SS = 0;
  params.flags.DISPLAY_BLANKED = 1;
  params.color_depth = timing.display_color_depth;
  params.pixel_encoding = timing.pixel_encoding;
  // Changes the depth handed to the clock source but not the clamping depth set further down,
  // which keeps the timing's own value.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR422) params.color_depth = COLOR_DEPTH_888;
  // Two 4:2:0 pixels share one clock, so 5940000 (594 MHz) becomes 2970000. Frame packing doubles
  // the rate instead, and a timing with both ends at its original rate.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR420) params.requested_pix_clk_100hz /= 2;
  if (timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) params.requested_pix_clk_100hz *= 2;

  clock_source* cs = pipe->clock_source;
  // Has to follow the rate changes above, since the dividers are worked out from params.
  if (cs && cs->funcs && cs->funcs->get_pix_clk_dividers) cs->funcs->get_pix_clk_dividers(cs, &params, &pipe->pll_settings);

  stream->clamping.pixel_encoding = timing.pixel_encoding;
  resource_build_bit_depth_reduction_params(stream, &stream->bit_depth_params);
  stream->clamping.clamping_level = CLAMPING_FULL_RANGE;
  stream->clamping.c_depth = timing.display_color_depth;
  stream->clamping.pixel_encoding = timing.pixel_encoding;
  return DC_OK;
}

pipe_ctx* dcn10_acquire_idle_pipe_for_layer(dc_state* context, const resource_pool* pool, dc_stream_state* stream) {
  if (!context || !pool || !stream) return nullptr;
  resource_context* res_ctx = &context->res_ctx;
  pipe_ctx* head_pipe = resource_get_head_pipe_for_stream(res_ctx, stream);
  pipe_ctx* idle_pipe = find_idle_secondary_pipe(res_ctx, pool, head_pipe);
  // A stream without a head pipe is reported as a caller's mistake; running out of idle pipes is a
  // normal result and returns none quietly.
  if (!head_pipe) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  if (!idle_pipe) return nullptr;

  const u32 idx = idle_pipe->pipe_idx;
  // The pool's blocks of that pipe index; an index past the pool has none.
  if (idx >= MAX_PIPES || !pool->dpps[idx]) return nullptr;
  // Both pipes feed the same output, so the second shares the head's timing generator, ABM and
  // OPP, while its plane blocks come from its own index.
  idle_pipe->stream = head_pipe->stream;
  idle_pipe->stream_res.tg = head_pipe->stream_res.tg;
  idle_pipe->stream_res.abm = head_pipe->stream_res.abm;
  idle_pipe->stream_res.opp = head_pipe->stream_res.opp;
  idle_pipe->plane_res.hubp = pool->hubps[idx];
  idle_pipe->plane_res.ipp = pool->ipps[idx];
  idle_pipe->plane_res.dpp = pool->dpps[idx];
  idle_pipe->plane_res.mpcc_inst = static_cast<u8>(pool->dpps[idx]->inst);
  return idle_pipe;
}

stream_encoder* dcn10_find_first_free_match_stream_enc_for_link(resource_context* res_ctx,
                                                                const resource_pool* pool,
                                                                dc_stream_state* stream) {
  if (!res_ctx || !pool || !stream) return nullptr;
  const link_encoder* le = stream->link ? stream->link->link_enc : nullptr;
  const engine_id preferred = le ? le->preferred_engine : ENGINE_ID_UNKNOWN;
  stream_encoder* last_free = nullptr;
  const u32 count = pool->stream_enc_count < MAX_STREAM_ENCODERS ? pool->stream_enc_count : MAX_STREAM_ENCODERS;
  for (u32 i = 0; i < count; ++i) {
    stream_encoder* enc = pool->stream_enc[i];
    if (!enc || res_ctx->is_stream_enc_acquired[i]) continue;
    // Testing le as well keeps an encoder from matching ENGINE_ID_UNKNOWN when the link has no
    // encoder.
    if (le && enc->id == preferred) return enc;
    // Overwritten on each free encoder: with 0, 2 and 3 free and no preferred match, the result is
    // encoder 3.
    last_free = enc;
  }
  return last_free;
}

dc_status dcn10_patch_unknown_plane_state(dc_plane_state* plane_state) {
  if (!plane_state) return DC_ERROR_UNEXPECTED;
  // Overwrites whatever swizzle the plane carried: 64 bits per pixel gets the D mode, every other
  // size the S mode.
  plane_state->tiling_info.gfx9.swizzle =
      resource_pixel_format_to_bpp(plane_state->format) == 64 ? DC_SW_64KB_D : DC_SW_64KB_S;
  return DC_OK;
}

}  // namespace orv
