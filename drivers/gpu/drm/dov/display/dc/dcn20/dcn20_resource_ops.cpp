// The DCN 2.0 answers to the Display Core's resource questions: adding a
// stream to a validation state and removing it, DSC encoders for streams
// that need them, an idle pipe for a further plane, the tiling of a plane
// that has none, and the pixel-clock parameters of a head pipe.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Carries a stream through validation: pipes are mapped, a PHY clock source is picked, a DSC is
// attached if the timing asks for one, and the head pipe's clock parameters are derived. The work
// is done on the candidate state passed in, while the committed state is read just to keep a pipe
// on the DSC it already had. DSC ownership is tracked by flags in that candidate's resource
// context, indexed by DSC instance, and has to be kept in step with the pipes' pointers. Further
// planes borrow the head pipe's timing generator and OPP but use their own front-end blocks.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// Zero and negative counts are rejected before the cast; a negative number would otherwise turn
// into a huge unsigned one and be clamped to MAX_PIPES.
u32 pool_dsc_count(const resource_pool* pool) {
  if (!pool->res_cap || pool->res_cap->num_dsc <= 0) return 0;
  const u32 n = static_cast<u32>(pool->res_cap->num_dsc);
  return n < MAX_PIPES ? n : MAX_PIPES;
}

}  // namespace

// The steps run in a fixed order and stop at the first error. Mapping comes first because the DSC
// and clock steps find their pipe by the stream stored in it. Nothing is undone here on failure.
dc_status dcn20_add_stream_to_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream) {
  dc_status result = resource_map_pool_resources(dc, new_ctx, dc_stream);
  if (result == DC_OK) result = dce112_pick_phy_clock_source(dc, new_ctx, dc_stream);
  if (result == DC_OK && dc_stream->timing.flags.DSC) result = dcn20_add_dsc_to_stream_resource(dc, new_ctx, dc_stream);
  if (result == DC_OK) result = dcn20_build_mapped_resource(dc, new_ctx, dc_stream);
  return result;
}

// Serves one pipe per call, the first of the stream without a DSC. Pipes that have one are passed
// over, so a repeated call moves on to the next. If no pipe is left to serve, the answer is DC_OK.
dc_status dcn20_add_dsc_to_stream_resource(dc* dc, dc_state* dc_ctx, dc_stream_state* dc_stream) {
  const resource_pool* pool = dc->res_pool;
  for (u32 i = 0; i < pool_pipe_count(pool); ++i) {
    pipe_ctx* pipe = &dc_ctx->res_ctx.pipe_ctx[i];
    if (pipe->stream != dc_stream || pipe->stream_res.dsc) continue;
    dcn20_acquire_dsc(dc, &dc_ctx->res_ctx, &pipe->stream_res.dsc, static_cast<int>(i));
    return pipe->stream_res.dsc ? DC_OK : DC_NO_DSC_RESOURCE;
  }
  return DC_OK;
}

// The DSC of a pipe: on DCN 2.0 (one DSC per OPP) always the pipe's own;
// otherwise the one the committed state used when it is still free, else
// the first free one.
void dcn20_acquire_dsc(const dc* dc, resource_context* res_ctx, display_stream_compressor** dsc, int pipe_idx) {
  const resource_pool* pool = dc->res_pool;
  // The slot should be empty on entry. Overwriting a held DSC would lose the pointer while its
  // acquired flag stayed set.
  WARN_ON_ONCE(*dsc);
  *dsc = nullptr;
  // The slot is already null here, which the caller reports as DC_NO_DSC_RESOURCE.
  if (pipe_idx < 0 || pipe_idx >= static_cast<int>(MAX_PIPES)) return;
  display_stream_compressor* dsc_old =
      dc->current_state ? dc->current_state->res_ctx.pipe_ctx[pipe_idx].stream_res.dsc : nullptr;
  const u32 num_dsc = pool_dsc_count(pool);

  // With as many DSCs as OPPs the acquired flags need no test, since no other pipe uses this
  // index. With five of each, pipe 4 gets dscs[4] and pipe 5 gets none.
  if (pool->res_cap && pool->res_cap->num_dsc == pool->res_cap->num_opp) {
    if (static_cast<u32>(pipe_idx) < num_dsc) {
      *dsc = pool->dscs[pipe_idx];
      res_ctx->is_dsc_acquired[pipe_idx] = true;
    }
    return;
  }
  // The instance number indexes the flags, so its range is checked first. Keeping the old DSC
  // avoids moving a running pipe to another one.
  if (dsc_old && dsc_old->inst >= 0 && static_cast<u32>(dsc_old->inst) < num_dsc &&
      !res_ctx->is_dsc_acquired[dsc_old->inst]) {
    *dsc = dsc_old;
    res_ctx->is_dsc_acquired[dsc_old->inst] = true;
    return;
  }
  // If all are taken the loop ends with the slot still null.
  for (u32 i = 0; i < num_dsc; ++i) {
    if (!res_ctx->is_dsc_acquired[i]) {
      *dsc = pool->dscs[i];
      res_ctx->is_dsc_acquired[i] = true;
      return;
    }
  }
}

// Gives back the DSCs of the stream's pipes; it does not clear the pipes themselves. Pipes with a
// top_pipe are skipped, as they are layers on another pipe. A stream with no matching pipe yields
// DC_ERROR_UNEXPECTED.
dc_status dcn20_remove_stream_from_ctx(dc* dc, dc_state* new_ctx, dc_stream_state* dc_stream) {
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &new_ctx->res_ctx;
  bool found = false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->stream != dc_stream || pipe->top_pipe) continue;
    found = true;
    if (pipe->stream_res.dsc) dcn20_release_dsc(res_ctx, pool, &pipe->stream_res.dsc);
  }
  return found ? DC_OK : DC_ERROR_UNEXPECTED;
}

pipe_ctx* dcn20_acquire_idle_pipe_for_layer(dc_state* state, const resource_pool* pool, dc_stream_state* stream) {
  resource_context* res_ctx = &state->res_ctx;
  pipe_ctx* head_pipe = resource_get_head_pipe_for_stream(res_ctx, stream);
  // A stream without a head pipe is a caller's error and warns, while having no idle pipe is an
  // ordinary shortage and returns null quietly.
  if (!head_pipe) {
    WARN_ON_ONCE(true);
    return nullptr;
  }
  pipe_ctx* idle_pipe = find_idle_secondary_pipe(res_ctx, pool, head_pipe);
  if (!idle_pipe) return nullptr;

  // The links between the pipes are not set here; the new pipe gets just its stream and its
  // blocks.
  const int idx = idle_pipe->pipe_idx;
  idle_pipe->stream = head_pipe->stream;
  idle_pipe->stream_res.tg = head_pipe->stream_res.tg;
  idle_pipe->stream_res.opp = head_pipe->stream_res.opp;
  idle_pipe->plane_res.hubp = pool->hubps[idx];
  idle_pipe->plane_res.ipp = pool->ipps[idx];
  idle_pipe->plane_res.dpp = pool->dpps[idx];
  // The MPCC number follows the instance of the dpp and falls back to the pipe index if the pool
  // has no dpp there.
  idle_pipe->plane_res.mpcc_inst = pool->dpps[idx] ? static_cast<u8>(pool->dpps[idx]->inst) : static_cast<u8>(idx);
  return idle_pipe;
}

dc_status dcn20_patch_unknown_plane_state(dc_plane_state* plane_state) {
  // A 64 bit per pixel format gets the D swizzle, and other depths, such as 32, get S.
  plane_state->tiling_info.gfx9.swizzle =
      resource_pixel_format_to_bpp(plane_state->format) == 64 ? DC_SW_64KB_D : DC_SW_64KB_S;
  return DC_OK;
}

dc_status dcn20_build_mapped_resource(const dc* dc, dc_state* context, dc_stream_state* stream) {
  (void)dc;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&context->res_ctx, stream);
  if (!pipe) return DC_ERROR_UNEXPECTED;
  return dcn20_build_pipe_hw_param(pipe);
}

dc_status dcn20_build_pipe_hw_param(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  const dc_crtc_timing& timing = stream->timing;
  pixel_clk_params& params = pipe_ctx->stream_res.pix_clk_params;
  const dc_layer_funcs* layers = dc_layers();

  // Counting goes forward only, so the function has to be given the first pipe of an ODM chain. A
  // lone pipe counts as 1.
  int opp_cnt = 1;
  for (const struct pipe_ctx* odm = pipe_ctx->next_odm_pipe; odm; odm = odm->next_odm_pipe) ++opp_cnt;

  params.requested_pix_clk_100hz = timing.pix_clk_100hz;
  params.encoder_object_id = stream->link && stream->link->link_enc && layers->link_enc_object_id
                                 ? layers->link_enc_object_id(stream->link->link_enc)
                                 : 0;
  params.signal_type = stream->signal;
  // Controller numbers start at 1: timing generator 0 becomes 1, and 0 means there is none.
  params.controller_id = pipe_ctx->stream_res.tg ? static_cast<u32>(pipe_ctx->stream_res.tg->inst) + 1 : 0;
  params.requested_sym_clk = 162000;  // the lowest DP link rate x 27000 kHz
  params.flags.ENABLE_SS = 0;
  params.flags.DISPLAY_BLANKED = 1;
  params.color_depth = timing.display_color_depth;
  params.pixel_encoding = timing.pixel_encoding;

  // Changes the depth for the clock calculation alone; the clamping below still uses the timing's
  // own depth.
  if (timing.pixel_encoding == PIXEL_ENCODING_YCBCR422) params.color_depth = COLOR_DEPTH_888;
  // The divisions exclude each other. A 594 MHz timing is 5940000 units, giving 1485000 with four
  // pipes and 2970000 with two. Frame packing then doubles the result, which brings the two-pipe
  // case back to 5940000.
  if (opp_cnt == 4)
    params.requested_pix_clk_100hz /= 4;
  else if (opp_cnt == 2 || optc1_is_two_pixels_per_container(&timing))
    params.requested_pix_clk_100hz /= 2;
  if (timing.timing_3d_format == TIMING_3D_FORMAT_HW_FRAME_PACKING) params.requested_pix_clk_100hz *= 2;

  // Must come after the adjustments above, because the dividers are worked out from params.
  // Without the callback pll_settings keeps its earlier contents.
  clock_source* cs = pipe_ctx->clock_source;
  if (cs && cs->funcs && cs->funcs->get_pix_clk_dividers)
    cs->funcs->get_pix_clk_dividers(cs, &params, &pipe_ctx->pll_settings);

  // From here on the results go into the stream itself, not into the pipe context, so they are
  // seen by every holder of the stream.
  stream->clamping.pixel_encoding = timing.pixel_encoding;
  resource_build_bit_depth_reduction_params(stream, &stream->bit_depth_params);
  stream->clamping.clamping_level = CLAMPING_FULL_RANGE;
  stream->clamping.c_depth = timing.display_color_depth;
  stream->clamping.pixel_encoding = timing.pixel_encoding;
  return DC_OK;
}

}  // namespace orv
