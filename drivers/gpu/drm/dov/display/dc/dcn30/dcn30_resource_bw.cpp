// The DCN 3.0 pool's integer bandwidth steps: the FPU sections around the
// validation and the watermark calculation, the choice and linking of split
// partners, the mode-library pipe records with their line-buffer depth, and
// the hand-out of the three post-blend 3D LUTs.
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constexpr int kLbDepth48Bpp = 4;   // the mode library's code of 48 bits per pixel

// Cuts the pool's count to MAX_PIPES, so an index made from it stays below that limit even if
// pipe_count is larger.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

// A missing capability record, zero or a negative count gives no LUTs. The sign test has to come
// before the cast: -1 as u32 would be huge and end up clamped to MAX_MPC_3DLUTS.
u32 num_luts(const resource_pool* pool) {
  const int n = pool->res_cap ? pool->res_cap->num_mpc_3dlut : 0;
  return n <= 0 ? 0u : static_cast<u32>(n) < MAX_MPC_3DLUTS ? static_cast<u32>(n) : MAX_MPC_3DLUTS;
}

}  // namespace

bool dcn30_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  const u32 count = pool_pipe_count(dc->res_pool);
  // At least one record is requested, so an empty pool does not ask for a zero-sized block. The
  // array goes to the validation body and then to the watermark slot, hence the free after both.
  auto* pipes = static_cast<dml_pipe_params*>(kzalloc(sizeof(dml_pipe_params) * (count ? count : 1), GFP_ATOMIC));
  int pipe_cnt = 0;
  int vlevel = 0;

  dc_fpu_begin("dcn30_validate_bandwidth", __LINE__);
  bool out = dcn30_internal_validate_bw(dc, context, pipes, &pipe_cnt, &vlevel, fast_validate);
  // Closed before the watermark step because that slot opens an FPU section of its own.
  dc_fpu_end("dcn30_validate_bandwidth", __LINE__);

  // The body reports its pipe count only on success, so a failure is
  // reported whatever the count.
  if (!out) {
    // The status is read at index num_states, capped at the last entry: with num_states 8, entry 8
    // is reported as long as DML_MAX_STATES is above 8.
    const display_mode_lib& lib = context->bw_ctx.dml;
    const u32 top = lib.soc.num_states < DML_MAX_STATES - 1 ? lib.soc.num_states : DML_MAX_STATES - 1;
    pr_warn("[drm] Mode Validation Warning: %s failed validation.\n",
            dml_get_status_message(static_cast<int32_t>(lib.vba.ValidationStatus[top])));
  } else if (pipe_cnt != 0 && !fast_validate && dc->res_pool->funcs && dc->res_pool->funcs->calculate_wm_and_dlg) {
    dc->res_pool->funcs->calculate_wm_and_dlg(dc, context, pipes, pipe_cnt, vlevel);
  }
  kfree(pipes);
  return out;
}

void dcn30_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel) {
  dc_fpu_begin("dcn30_calculate_wm_and_dlg", __LINE__);
  dcn30_calculate_wm_and_dlg_fp(dc, context, static_cast<dml_pipe_params*>(pipes), pipe_cnt, vlevel);
  dc_fpu_end("dcn30_calculate_wm_and_dlg", __LINE__);
}

// Free means no stream in the new state. The result is not reserved: until the caller gives it a
// stream, a second call can return the same pipe.
pipe_ctx* dcn30_find_split_pipe(dc* dc, dc_state* context, int old_index) {
  const u32 count = pool_pipe_count(dc->res_pool);
  pipe_ctx* pipes = context->res_ctx.pipe_ctx;
  pipe_ctx* found = nullptr;
  if (old_index >= 0 && static_cast<u32>(old_index) < count && !pipes[old_index].stream) found = &pipes[old_index];
  // Best a pipe that heads nothing in the current state, so the hardware
  // keeps its trees.
  if (!found && dc->current_state) {
    const pipe_ctx* cur = dc->current_state->res_ctx.pipe_ctx;
    // Passes over pipes that sit below another pipe or later in an ODM chain of the current state;
    // the last loop still accepts those. Both scans run downwards, so with six pipes the first
    // candidate is pipe 5.
    for (int i = static_cast<int>(count) - 1; i >= 0 && !found; --i)
      if (!cur[i].top_pipe && !cur[i].prev_odm_pipe && !pipes[i].stream) found = &pipes[i];
  }
  for (int i = static_cast<int>(count) - 1; i >= 0 && !found; --i)
    if (!pipes[i].stream) found = &pipes[i];
  // dcn30_split_stream_for_mpc_or_odm picks the partner's hardware blocks by this index, so it has
  // to match the slot.
  if (found) found->pipe_idx = static_cast<u8>(found - pipes);
  return found;
}

bool dcn30_split_stream_for_mpc_or_odm(const dc* dc, resource_context* res_ctx, pipe_ctx* pri_pipe,
                                       pipe_ctx* sec_pipe, bool odm) {
  const resource_pool* pool = dc->res_pool;
  // Saved because the whole-record copy below overwrites it with the primary's index.
  const u8 idx = sec_pipe->pipe_idx;
  *sec_pipe = *pri_pipe;
  sec_pipe->pipe_idx = idx;
  sec_pipe->plane_res.mi = pool->mis[idx];
  sec_pipe->plane_res.hubp = pool->hubps[idx];
  sec_pipe->plane_res.ipp = pool->ipps[idx];
  sec_pipe->plane_res.xfm = pool->transforms[idx];
  sec_pipe->plane_res.dpp = pool->dpps[idx];
  sec_pipe->plane_res.mpcc_inst = pool->dpps[idx] ? static_cast<u8>(pool->dpps[idx]->inst) : idx;
  // The copied compressor belongs to the primary. The ODM branch acquires a separate one when DSC
  // is on; an MPC partner stays without.
  sec_pipe->stream_res.dsc = nullptr;

  if (odm) {
    sec_pipe->top_pipe = nullptr;
    sec_pipe->bottom_pipe = nullptr;
    // Inserts the partner right after the primary: chain 0 -> 3 with partner 5 becomes 0 -> 5 ->
    // 3.
    if (pri_pipe->next_odm_pipe) {
      WARN_ON_ONCE(pri_pipe->next_odm_pipe == sec_pipe);
      sec_pipe->next_odm_pipe = pri_pipe->next_odm_pipe;
      sec_pipe->next_odm_pipe->prev_odm_pipe = sec_pipe;
    }
    // If the layer above is already split, the partner goes under that layer's partner. With pipe
    // 0 above pipe 1 and 0 split to 4, splitting 1 to 5 puts 5 under 4.
    if (pri_pipe->top_pipe && pri_pipe->top_pipe->next_odm_pipe) {
      pri_pipe->top_pipe->next_odm_pipe->bottom_pipe = sec_pipe;
      sec_pipe->top_pipe = pri_pipe->top_pipe->next_odm_pipe;
    }
    if (pri_pipe->bottom_pipe && pri_pipe->bottom_pipe->next_odm_pipe) {
      pri_pipe->bottom_pipe->next_odm_pipe->top_pipe = sec_pipe;
      sec_pipe->bottom_pipe = pri_pipe->bottom_pipe->next_odm_pipe;
    }
    pri_pipe->next_odm_pipe = sec_pipe;
    sec_pipe->prev_odm_pipe = pri_pipe;
    // Needs the top_pipe link set above: layers stacked in one ODM slice share an OPP, and the
    // topmost one uses the OPP of its own index.
    sec_pipe->stream_res.opp = sec_pipe->top_pipe ? sec_pipe->top_pipe->stream_res.opp : pool->opps[idx];
    if (sec_pipe->stream->timing.flags.DSC == 1) {
      dcn20_acquire_dsc(dc, res_ctx, &sec_pipe->stream_res.dsc, idx);
      WARN_ON_ONCE(!sec_pipe->stream_res.dsc);
      if (!sec_pipe->stream_res.dsc) return false;
    }
  } else {
    // Inserts the partner directly below the primary: 0 over 2 with partner 5 becomes 0 over 5
    // over 2.
    if (pri_pipe->bottom_pipe) {
      WARN_ON_ONCE(pri_pipe->bottom_pipe == sec_pipe);
      sec_pipe->bottom_pipe = pri_pipe->bottom_pipe;
      sec_pipe->bottom_pipe->top_pipe = sec_pipe;
    }
    pri_pipe->bottom_pipe = sec_pipe;
    sec_pipe->top_pipe = pri_pipe;
    WARN_ON_ONCE(!pri_pipe->plane_state);
  }
  return true;
}

int dcn30_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  // Runs first, since the loop below overrides the line-buffer depth in the records it fills.
  dcn20_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
  int n = 0;
  for (u32 i = 0; i < pool_pipe_count(dc->res_pool); ++i) {
    if (!context->res_ctx.pipe_ctx[i].stream) continue;
    // Records are packed: streams on pipes 0, 2 and 5 use records 0, 1 and 2, and the return value
    // is 3.
    pipes[n++].pipe.scale_ratio_depth.lb_depth = kLbDepth48Bpp;
  }
  return n;
}

int dcn30_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate) {
  return dcn30_populate_dml_pipes_from_context(dc, context, static_cast<dml_pipe_params*>(pipes), fast_validate);
}

bool dcn30_acquire_post_bldn_3dlut(resource_context* res_ctx, const resource_pool* pool, int mpcc_id,
                                   dc_3dlut** lut, dc_transfer_func** shaper) {
  WARN_ON_ONCE(*lut || *shaper);
  *lut = nullptr;
  *shaper = nullptr;
  for (u32 i = 0; i < num_luts(pool); ++i) {
    if (res_ctx->is_mpc_3dlut_acquired[i]) continue;
    dc_3dlut* l = pool->mpc_lut[i];
    if (!l) continue;
    *lut = l;
    *shaper = pool->mpc_shaper[i];
    // The taken flag lives in the resource context while the LUT objects belong to the pool, so
    // release has to be given the same context.
    res_ctx->is_mpc_3dlut_acquired[i] = true;
    // Example: LUT 2 for MPCC 3 gives 0x2 | 0x8 | (3 << 13) = 0x600A.
    u32 state = DCN30_LUT_RMU_INDEX_VALID | (i << DCN30_LUT_RMU_NUM_SHIFT);
    state |= (static_cast<u32>(mpcc_id) & 0xF) << (DCN30_LUT_MPC_RMU0_SHIFT + 4 * i);
    l->state = state;
    return true;
  }
  return false;
}

bool dcn30_release_post_bldn_3dlut(resource_context* res_ctx, const resource_pool* pool, dc_3dlut** lut,
                                   dc_transfer_func** shaper) {
  for (u32 i = 0; i < num_luts(pool); ++i) {
    // Both pointers have to match at the same index; a LUT paired with another index's shaper is
    // not released, and the caller's pointers stay as they were.
    if (pool->mpc_lut[i] != *lut || pool->mpc_shaper[i] != *shaper) continue;
    res_ctx->is_mpc_3dlut_acquired[i] = false;
    pool->mpc_lut[i]->state = 0;
    *lut = nullptr;
    *shaper = nullptr;
    return true;
  }
  return false;
}

}  // namespace orv
