// DCN 2.0 pipe topology for the bandwidth validation: undoing every split
// before mode support decides, finding a free pipe to split onto, the ODM
// and MPC splits themselves, the DSC checks of a split state, and the entry
// of the validation, which runs the floating-point steps in an FPU section.
// Integer code only.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource_bw.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Loops over pipes take their bound from here, so none runs past index MAX_PIPES - 1 even when the
// pool reports a larger count.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// A pool with no capability record, or with zero or fewer encoders in it, yields 0, so loops over
// the encoders do nothing.
u32 pool_dsc_count(const resource_pool* pool) {
  if (!pool->res_cap || pool->res_cap->num_dsc <= 0) return 0;
  return static_cast<u32>(pool->res_cap->num_dsc) < MAX_PIPES ? static_cast<u32>(pool->res_cap->num_dsc) : MAX_PIPES;
}

// The stream pointer is the only occupancy mark: a pipe becomes available again as soon as
// clear_merged_pipe nulls it.
bool pipe_is_free(const resource_context* res_ctx, int idx) { return res_ctx->pipe_ctx[idx].stream == nullptr; }

// Gives the pipe the pool's front-end blocks of its own index.
void take_own_plane_resources(const resource_pool* pool, pipe_ctx* pipe) {
  // The split functions call this straight after copying a whole pipe record, so pipe_idx must
  // already be restored to the pipe's own index. Otherwise both pipes would name the same hardware
  // blocks.
  const int idx = pipe->pipe_idx;
  pipe->plane_res.hubp = pool->hubps[idx];
  pipe->plane_res.ipp = pool->ipps[idx];
  pipe->plane_res.xfm = pool->transforms[idx];
  pipe->plane_res.dpp = pool->dpps[idx];
  // The MPCC follows the DPP's instance number, which may differ from the pipe index; the index is
  // used only when the pool has no DPP there.
  pipe->plane_res.mpcc_inst = pool->dpps[idx] ? static_cast<u8>(pool->dpps[idx]->inst) : static_cast<u8>(idx);
  // The copied record still names the source pipe's encoder. Dropping it keeps two pipes from
  // holding one encoder; an ODM split then acquires another where needed.
  pipe->stream_res.dsc = nullptr;
}

// Empties a pipe that a merge took back.
void clear_merged_pipe(pipe_ctx* pipe) {
  // Neighbours that point at this pipe are not touched, so the caller unlinks it from its chain.
  // The pipe_idx field stays as it was.
  pipe->plane_state = nullptr;
  pipe->stream = nullptr;
  pipe->top_pipe = nullptr;
  pipe->bottom_pipe = nullptr;
  pipe->prev_odm_pipe = nullptr;
  pipe->next_odm_pipe = nullptr;
  memset(&pipe->plane_res, 0, sizeof(pipe->plane_res));
  memset(&pipe->stream_res, 0, sizeof(pipe->stream_res));
}

}  // namespace

bool dcn20_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  // The result is held in a local so that the FPU section is closed on success and failure alike
  // before returning.
  dc_fpu_begin(__func__, __LINE__);
  const bool voltage_supported = dcn20_validate_bandwidth_fp(dc, context, fast_validate);
  dc_fpu_end(__func__, __LINE__);
  return voltage_supported;
}

// Finds the encoder by pointer, marks its slot free in this state and nulls the caller's pointer.
// An encoder that is not in the pool leaves both unchanged.
void dcn20_release_dsc(resource_context* res_ctx, const resource_pool* pool, display_stream_compressor** dsc) {
  for (u32 i = 0; i < pool_dsc_count(pool); ++i) {
    if (pool->dscs[i] == *dsc) {
      res_ctx->is_dsc_acquired[i] = false;
      *dsc = nullptr;
      break;
    }
  }
}

void dcn20_merge_pipes_for_validate(dc* dc, dc_state* context) {
  const resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &context->res_ctx;
  const u32 count = pool_pipe_count(pool);

  // ODM chains: mode support decides the combine again.
  for (u32 i = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // Only the head of a chain does the merging; its followers are emptied from there, whatever
    // their index.
    if (pipe->prev_odm_pipe) continue;
    pipe_ctx* odm_pipe = pipe->next_odm_pipe;
    pipe->next_odm_pipe = nullptr;
    while (odm_pipe) {
      pipe_ctx* next = odm_pipe->next_odm_pipe;
      // The release has to come before the clear, which zeroes stream_res and would lose the
      // encoder pointer while its slot stayed marked as acquired.
      if (odm_pipe->stream_res.dsc) dcn20_release_dsc(res_ctx, pool, &odm_pipe->stream_res.dsc);
      clear_merged_pipe(odm_pipe);
      odm_pipe = next;
    }
    // The head was scaled for its own part of the picture and now carries the whole plane again,
    // so its scaling is computed anew.
    if (pipe->plane_state) resource_build_scaling_params(pipe);
  }

  // MPC splits.
  for (u32 i = 0; i < count; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    pipe_ctx* hsplit_pipe = pipe->bottom_pipe;
    // Two stacked pipes showing the same plane are halves of one split; different planes are real
    // layers and stay stacked.
    if (!hsplit_pipe || hsplit_pipe->plane_state != pipe->plane_state) continue;
    // The half is taken out of the middle of the stack: with A, A', B from top to bottom, A and B
    // end up linked to each other before A' is emptied.
    pipe->bottom_pipe = hsplit_pipe->bottom_pipe;
    if (hsplit_pipe->bottom_pipe) hsplit_pipe->bottom_pipe->top_pipe = pipe;
    clear_merged_pipe(hsplit_pipe);
    if (pipe->plane_state) resource_build_scaling_params(pipe);
  }
}

pipe_ctx* dcn20_find_secondary_pipe(dc* dc, resource_context* res_ctx, const resource_pool* pool,
                                    const pipe_ctx* primary_pipe) {
  if (!dc || !primary_pipe || !pool) return nullptr;
  const int count = static_cast<int>(pool_pipe_count(pool));
  pipe_ctx* secondary = nullptr;

  // Prefer the pipe the committed state used for the same purpose, so a
  // commit moves as few pipes as possible.
  if (dc->current_state && primary_pipe->pipe_idx < MAX_PIPES) {
    const resource_context& cur = dc->current_state->res_ctx;
    const pipe_ctx& cur_primary = cur.pipe_ctx[primary_pipe->pipe_idx];
    if (cur_primary.next_odm_pipe) {
      // Only the index is taken from the committed state. The pipe returned belongs to the state
      // under validation, and must be free there.
      const int idx = cur_primary.next_odm_pipe->pipe_idx;
      if (idx < count && pipe_is_free(res_ctx, idx)) secondary = &res_ctx->pipe_ctx[idx];
    }
    if (!secondary && cur_primary.bottom_pipe) {
      const int idx = cur_primary.bottom_pipe->pipe_idx;
      if (idx < count && pipe_is_free(res_ctx, idx)) secondary = &res_ctx->pipe_ctx[idx];
    }
    if (!secondary) {
      for (int j = count - 1; j >= 0; --j) {
        // Pipes that were secondaries in the committed state are passed over, leaving them for
        // their former primaries. The search runs from the highest index down.
        if (!cur.pipe_ctx[j].top_pipe && !cur.pipe_ctx[j].prev_odm_pipe && pipe_is_free(res_ctx, j)) {
          secondary = &res_ctx->pipe_ctx[j];
          break;
        }
      }
    }
  }

  // Reached when no preferred pipe was found or there is no committed state to consult. It warns
  // once, then accepts any free pipe; null is returned when none is left.
  if (WARN_ON_ONCE(!secondary)) {
    for (int j = count - 1; j >= 0; --j) {
      if (pipe_is_free(res_ctx, j)) {
        secondary = &res_ctx->pipe_ctx[j];
        break;
      }
    }
  }
  // Both split functions trust pipe_idx to choose the hardware blocks, so it is set from the
  // record's position in the array.
  if (secondary) secondary->pipe_idx = static_cast<u8>(secondary - res_ctx->pipe_ctx);
  return secondary;
}

bool dcn20_split_stream_for_odm(const dc* dc, resource_context* res_ctx, pipe_ctx* prev_odm_pipe,
                                pipe_ctx* next_odm_pipe) {
  const resource_pool* pool = dc->res_pool;
  // The structure copy below overwrites the index, so it is saved first. A false return from this
  // function does not undo links or widths already changed.
  const u8 pipe_idx = next_odm_pipe->pipe_idx;

  *next_odm_pipe = *prev_odm_pipe;
  next_odm_pipe->pipe_idx = pipe_idx;
  take_own_plane_resources(pool, next_odm_pipe);

  // Inserts the new pipe into an existing chain: splitting A in A, C gives A, B, C, with C's back
  // link moved to B.
  if (prev_odm_pipe->next_odm_pipe && prev_odm_pipe->next_odm_pipe != next_odm_pipe) {
    next_odm_pipe->next_odm_pipe = prev_odm_pipe->next_odm_pipe;
    next_odm_pipe->next_odm_pipe->prev_odm_pipe = next_odm_pipe;
  }
  // If the layer above or below is already split, its right-hand pipe is stacked with the new one,
  // so each half of the screen has its own blending column.
  if (prev_odm_pipe->top_pipe && prev_odm_pipe->top_pipe->next_odm_pipe) {
    prev_odm_pipe->top_pipe->next_odm_pipe->bottom_pipe = next_odm_pipe;
    next_odm_pipe->top_pipe = prev_odm_pipe->top_pipe->next_odm_pipe;
  }
  if (prev_odm_pipe->bottom_pipe && prev_odm_pipe->bottom_pipe->next_odm_pipe) {
    prev_odm_pipe->bottom_pipe->next_odm_pipe->top_pipe = next_odm_pipe;
    next_odm_pipe->bottom_pipe = prev_odm_pipe->bottom_pipe->next_odm_pipe;
  }
  prev_odm_pipe->next_odm_pipe = next_odm_pipe;
  next_odm_pipe->prev_odm_pipe = prev_odm_pipe;

  if (prev_odm_pipe->plane_state) {
    // Each half drives half of the active width; the plane's output
    // rectangle and viewport are cut at the middle.
    scaler_data* sd = &prev_odm_pipe->plane_res.scl_data;
    sd->h_active /= 2;
    if (sd->recout.x + 16 >= sd->h_active) return false;  // at least 16 pixels per side
    int new_width = sd->h_active - sd->recout.x;
    // Source pixels are removed in proportion to the output lost. With active width 3840, recout x
    // 100, width 3000 and ratio 2, the left half keeps 1820 output pixels and a 6000 wide viewport
    // shrinks by 2 * 1180 to 3640.
    sd->viewport.width -= dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz, sd->recout.width - new_width));
    sd->viewport_c.width -= dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz_c, sd->recout.width - new_width));
    sd->recout.width = new_width;

    // This scaler data was copied before the left pipe was cut, so it still holds the full plane
    // and is halved independently.
    sd = &next_odm_pipe->plane_res.scl_data;
    sd->h_active /= 2;
    if (new_width <= 16) return false;
    // What lies right of the middle remains: in the same example 3000 + 100 - 1920 = 1180 output
    // pixels, with a viewport of 6000 - 2 * 1820 = 2360.
    new_width = sd->recout.width + sd->recout.x - sd->h_active;
    sd->viewport.width -= dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz, sd->recout.width - new_width));
    sd->viewport_c.width -= dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz_c, sd->recout.width - new_width));
    sd->recout.width = new_width;
    // The viewport start skips what the left pipe fetches, 2 * (1920 - 100) = 3640 in the example.
    // This must precede zeroing recout.x, which it reads.
    sd->viewport.x += dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz, sd->h_active - sd->recout.x));
    sd->viewport_c.x += dc_fixpt_floor(dc_fixpt_mul_int(sd->ratios.horz_c, sd->h_active - sd->recout.x));
    sd->recout.x = 0;
  }

  // Pipes stacked in one blending column feed one OPP, so only the top pipe takes the OPP of its
  // own index and lower layers inherit it.
  if (!next_odm_pipe->top_pipe) next_odm_pipe->stream_res.opp = pool->opps[next_odm_pipe->pipe_idx];
  else next_odm_pipe->stream_res.opp = next_odm_pipe->top_pipe->stream_res.opp;

  // The encoder belongs to the column's top pipe; lower layers hold none. Failing to get one fails
  // the split.
  if (next_odm_pipe->stream->timing.flags.DSC && !next_odm_pipe->top_pipe) {
    dcn20_acquire_dsc(dc, res_ctx, &next_odm_pipe->stream_res.dsc, next_odm_pipe->pipe_idx);
    if (WARN_ON_ONCE(!next_odm_pipe->stream_res.dsc)) return false;
  }
  return true;
}

void dcn20_split_stream_for_mpc(resource_context* res_ctx, const resource_pool* pool, pipe_ctx* primary_pipe,
                                pipe_ctx* secondary_pipe) {
  (void)res_ctx;
  const u8 pipe_idx = secondary_pipe->pipe_idx;
  // The secondary's own lower neighbour is kept across the copy, since the copied link would be
  // the primary's.
  pipe_ctx* sec_bot_pipe = secondary_pipe->bottom_pipe;

  *secondary_pipe = *primary_pipe;
  secondary_pipe->bottom_pipe = sec_bot_pipe;
  secondary_pipe->pipe_idx = pipe_idx;
  // Only the front-end blocks become the secondary's own. It keeps the primary's OPP, plane and
  // uncut scaler data, and the shared plane is how dcn20_merge_pipes_for_validate later recognises
  // the split.
  take_own_plane_resources(pool, secondary_pipe);

  if (primary_pipe->bottom_pipe && primary_pipe->bottom_pipe != secondary_pipe) {
    WARN_ON_ONCE(secondary_pipe->bottom_pipe);
    secondary_pipe->bottom_pipe = primary_pipe->bottom_pipe;
    secondary_pipe->bottom_pipe->top_pipe = secondary_pipe;
  }
  primary_pipe->bottom_pipe = secondary_pipe;
  secondary_pipe->top_pipe = primary_pipe;
  WARN_ON_ONCE(!primary_pipe->plane_state);
}

bool dcn20_validate_dsc(dc* dc, dc_state* new_ctx) {
  for (u32 i = 0; i < pool_pipe_count(dc->res_pool); ++i) {
    const pipe_ctx* pipe = &new_ctx->res_ctx.pipe_ctx[i];
    // Each compressed stream is checked once, at its top, leftmost pipe. A state without
    // compressed streams passes.
    if (!pipe->stream || pipe->top_pipe || pipe->prev_odm_pipe || !pipe->stream->timing.flags.DSC) continue;
    u32 opp_cnt = 1;
    for (const pipe_ctx* odm = pipe->next_odm_pipe; odm; odm = odm->next_odm_pipe) ++opp_cnt;

    const dc_crtc_timing& timing = pipe->stream->timing;
    dsc_config cfg{};
    // Each encoder sees only its share of the line: 3840 pixels with 4 slices over two ODM pipes
    // become 1920 pixels with 2 slices each. The slice count is divided in the local copy, so the
    // stream's timing is unchanged.
    cfg.pic_width = (timing.h_addressable + timing.h_border_left + timing.h_border_right) / opp_cnt;
    cfg.pic_height = timing.v_addressable + timing.v_border_top + timing.v_border_bottom;
    cfg.pixel_encoding = timing.pixel_encoding;
    cfg.color_depth = timing.display_color_depth;
    cfg.is_odm = pipe->next_odm_pipe != nullptr;
    cfg.dc_dsc_cfg = timing.dsc_cfg;
    cfg.dc_dsc_cfg.num_slices_h /= opp_cnt;

    // A compressed stream whose head pipe holds no encoder cannot be shown.
    const display_stream_compressor* dsc = pipe->stream_res.dsc;
    if (!dsc || !dsc->funcs || !dsc->funcs->dsc_validate_stream) return false;
    if (!dsc->funcs->dsc_validate_stream(pipe->stream_res.dsc, &cfg)) return false;
  }
  return true;
}

}  // namespace orv
