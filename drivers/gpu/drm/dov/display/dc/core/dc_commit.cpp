// Committing a validated state: the hardware sequencer programs it in a
// fixed order (leave idle states, take the engine over from the video BIOS,
// raise clocks, tear down planes of streams that go away, program the back
// ends, synchronise timings, program the front ends, wait for flips, lower
// clocks) and the state becomes the dc's current one.  Also the timing
// synchronisation groups, the minimal transition used before pipe-split
// changes, and the per-stream refresh-range and static-screen controls.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Synchronisation of a group of pipes.
enum sync_type : u32 {
  SYNC_NONE = 0,
  SYNC_TIMING = 1,   // identical timings started together
  SYNC_VBLANK = 2,   // close frame times aligned through the clock DTO
};

// Rounds of the pending-flip wait, 1 us apart.
constexpr u32 kFlipWaitRounds = 100000;

u32 pipe_limit(const dc* dc) {
  const u32 count = dc->res_pool ? dc->res_pool->pipe_count : 0;
  return count < MAX_PIPES ? count : MAX_PIPES;
}

bool state_has_stream(const dc_state* state, const dc_stream_state* stream) {
  for (u8 i = 0; i < state->stream_count && i < MAX_STREAMS; ++i)
    if (state->streams[i] == stream) return true;
  return false;
}

// The teardown of step 5 powers the planes of the streams that go away down
// in the current state's own pipe records: the DCN sequencers' disable_plane
// clears the pipe's stream, links and resources there.  The current state
// may still be held by its committer as well (the display manager's
// validation state, committed last and not yet replaced by a plane update's
// state): its next validation copies it and must find every stream it lists
// on its pipes.  Such a shared state is therefore first replaced, as the
// Display Core's current state, by a copy of its own, which alone the
// teardown changes.  Without memory for the copy the teardown runs on the
// shared state as before.
void own_current_state_before_teardown(dc* dc, const dc_state* context) {
  dc_state* cur = dc->current_state;
  if (refcount_read(&cur->refcount) <= 1) return;
  bool goes_away = false;
  for (u32 i = 0; i < pipe_limit(dc) && !goes_away; ++i) {
    const dc_stream_state* old_stream = cur->res_ctx.pipe_ctx[i].stream;
    goes_away = old_stream && !state_has_stream(context, old_stream);
  }
  if (!goes_away) return;
  dc_state* own = dc_copy_state(cur);
  if (!own) return;
  dc->current_state = own;
  dc_release_state(cur);
}

// True when `context` holds exactly the current streams in the same order.
bool streams_unchanged(const dc* dc, const dc_state* context) {
  const dc_state* cur = dc->current_state;
  const u8 cur_count = cur ? cur->stream_count : 0;
  if (context->stream_count != cur_count) return false;
  for (u8 i = 0; i < cur_count && i < MAX_STREAMS; ++i)
    if (cur->streams[i] != context->streams[i]) return false;
  return true;
}

void post_unlock(dc* dc, dc_state* context) {
  if (dc->hwss.post_unlock_program_front_end) dc->hwss.post_unlock_program_front_end(dc, context);
}

void interdependent_lock(dc* dc, dc_state* context, bool lock) {
  if (dc->hwss.interdependent_update_lock) dc->hwss.interdependent_update_lock(dc, context, lock);
}

// The per-stream front-end programming of the generations that program one
// stream at a time.
void apply_surfaces_locked(dc* dc, dc_state* context, dc_stream_state* stream, int plane_count) {
  apply_ctx_interdependent_lock(dc, context, stream, true);
  dc->hwss.apply_ctx_for_surface(dc, stream, plane_count, context);
  apply_ctx_interdependent_lock(dc, context, stream, false);
  post_unlock(dc, context);
}

bool bios_in_accelerated_mode(const dc* dc) {
  dc_bios* bios = dc->ctx ? dc->ctx->dc_bios : nullptr;
  return bios && bios->funcs && bios->funcs->is_accelerated_mode && bios->funcs->is_accelerated_mode(bios);
}

// An eDP panel that the video BIOS lit at another pixel clock than the new
// state asks for is switched off before the engine is taken over, so that it
// is brought up again with the new clock.
void disable_vbios_mode_if_required(dc* dc, dc_state* context) {
  const dc_layer_funcs* layers = dc_layers();
  resource_pool* pool = dc->res_pool;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    dc_stream_state* stream = pipe->stream;
    if (!stream || stream->apply_seamless_boot_optimization || pipe->prev_odm_pipe) continue;
    dc_link* link = stream->link;
    if (!link || !link->local_sink || link->local_sink->sink_signal != SIGNAL_TYPE_EDP) continue;
    link_encoder* enc = link->link_enc;
    if (!enc || !layers->link_enc_is_dig_enabled || !layers->link_enc_is_dig_enabled(enc)) continue;
    if (!layers->link_enc_get_dig_frontend || !layers->clock_source_get_pixel_clk_100hz) continue;

    const engine_id fe = layers->link_enc_get_dig_frontend(enc);
    u32 tg_inst = 0;
    for (u32 j = 0; j < pool->stream_enc_count && j < MAX_STREAM_ENCODERS; ++j) {
      stream_encoder* se = pool->stream_enc[j];
      if (!se || !layers->stream_enc_id || layers->stream_enc_id(se) != fe) continue;
      if (layers->stream_enc_dig_source_otg) tg_inst = layers->stream_enc_dig_source_otg(se);
      break;
    }

    u32 pix_clk_100hz = 0;
    if (!pool->dp_clock_source ||
        !layers->clock_source_get_pixel_clk_100hz(pool->dp_clock_source, tg_inst, &pix_clk_100hz))
      continue;
    if (link->link_status.link_active && pix_clk_100hz != pipe->stream_res.pix_clk_params.requested_pix_clk_100hz) {
      if (layers->core_link_disable_stream) layers->core_link_disable_stream(pipe);
      stream->dpms_off = false;
    }
  }
}

// Flips still pending on the state's planes are waited for (bounded); a
// flip that never lands warns once and the commit goes on.
void wait_for_pending_flips(dc* dc, dc_state* context) {
  if (!dc->hwss.update_pending_status) return;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    dc_plane_state* plane = pipe->plane_state;
    if (!plane) continue;
    u32 round = 0;
    for (; round < kFlipWaitRounds; ++round) {
      plane->status.is_flip_pending = false;
      dc->hwss.update_pending_status(pipe);
      if (!plane->status.is_flip_pending) break;
      udelay(1);
    }
    WARN_ONCE(round == kFlipWaitRounds, "DC: a flip on pipe %d is still pending\n", static_cast<int>(i));
  }
}

// Whether the pipe's output is blanked: the OPP's pattern generator when it
// can tell, else the timing generator.  A pipe that cannot tell counts as
// running.
bool pipe_is_blanked(pipe_ctx* pipe) {
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (opp && opp->funcs && opp->funcs->dpg_is_blanked) return opp->funcs->dpg_is_blanked(opp);
  return dc_tg_is_blanked(pipe->stream_res.tg);
}

bool tg_can_align_vblanks(const pipe_ctx* pipe) {
  const timing_generator* tg = pipe->stream_res.tg;
  return tg && tg->funcs && tg->funcs->align_vblanks;
}

// Streams whose timing generator is reset by another stream's event.
void enable_timing_multisync(dc* dc, dc_state* ctx) {
  pipe_ctx* multisync_pipes[MAX_PIPES] = {};
  int count = 0;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &ctx->res_ctx.pipe_ctx[i];
    dc_stream_state* stream = pipe->stream;
    if (!stream || !stream->triggered_crtc_reset.enabled) continue;
    if (stream == stream->triggered_crtc_reset.event_source) continue;
    multisync_pipes[count++] = pipe;
  }
  if (count > 0 && dc->hwss.enable_per_frame_crtc_position_reset)
    dc->hwss.enable_per_frame_crtc_position_reset(dc, count, multisync_pipes);
}

// Groups the head pipes into synchronisation groups and synchronises each
// group of two or more pipes that are not already running together.
void program_timing_sync(dc* dc, dc_state* ctx) {
  pipe_ctx* unsynced[MAX_PIPES] = {};
  int unsynced_count = 0;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &ctx->res_ctx.pipe_ctx[i];
    if (!pipe->stream || pipe->top_pipe) continue;
    unsynced[unsynced_count++] = pipe;
  }

  int group_number = 0;  // every group, single ones too
  int group_index = 0;   // groups handed to the sequencer
  for (int i = 0; i < unsynced_count; ++i) {
    if (!unsynced[i]) continue;
    pipe_ctx* group[MAX_PIPES] = {};
    int size = 0;
    group[size++] = unsynced[i];
    unsynced[i] = nullptr;
    sync_type type = SYNC_NONE;

    for (int j = i + 1; j < unsynced_count; ++j) {
      pipe_ctx* cand = unsynced[j];
      if (!cand) continue;
      if (type != SYNC_TIMING && dc->hwss.enable_vblanks_synchronization && tg_can_align_vblanks(cand) &&
          resource_are_vblanks_synchronizable(cand->stream, group[0]->stream)) {
        type = SYNC_VBLANK;
      } else if (type != SYNC_VBLANK && resource_are_streams_timing_synchronizable(cand->stream, group[0]->stream)) {
        type = SYNC_TIMING;
      } else {
        continue;
      }
      group[size++] = cand;
      unsynced[j] = nullptr;
    }

    // The first running pipe is the master.
    for (int j = 0; j < size; ++j) {
      if (pipe_is_blanked(group[j])) continue;
      pipe_ctx* tmp = group[0];
      group[0] = group[j];
      group[j] = tmp;
      break;
    }

    for (int k = 0; k < size; ++k) {
      dc_stream_status* status = dc_stream_get_status_from_state(ctx, group[k]->stream);
      if (!status) continue;
      status->timing_sync_info.group_id = group_number;
      status->timing_sync_info.group_size = size;
      status->timing_sync_info.master = k == 0;
    }
    group_number++;

    // Running pipes beside the master already run in sync with it.
    for (int j = 1; j < size; ++j) {
      if (pipe_is_blanked(group[j])) continue;
      group[j] = group[size - 1];
      group[size - 1] = nullptr;
      size--;
      j--;
    }

    if (size > 1) {
      if (type == SYNC_VBLANK) {
        dc->hwss.enable_vblanks_synchronization(dc, group_index, size, group);
      } else if (dc->hwss.enable_timing_synchronization) {
        dc->hwss.enable_timing_synchronization(dc, group_index, size, group);
      }
      group_index++;
    }
  }
}

void trigger_sync_steps(dc* dc, dc_state* context) {
  enable_timing_multisync(dc, context);
  program_timing_sync(dc, context);
}

}  // namespace

// Locks the pipes of a stream: the whole state at once when the sequencer
// can, else each head pipe of the stream that has (or had) a plane.
void apply_ctx_interdependent_lock(dc* dc, dc_state* context, dc_stream_state* stream, bool lock) {
  if (dc->hwss.interdependent_update_lock) {
    dc->hwss.interdependent_update_lock(dc, context, lock);
    return;
  }
  if (!dc->hwss.pipe_control_lock) return;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    const pipe_ctx* old_pipe = dc->current_state ? &dc->current_state->res_ctx.pipe_ctx[i] : nullptr;
    if (pipe->stream != stream || pipe->top_pipe) continue;
    if (pipe->plane_state || (old_pipe && old_pipe->plane_state)) dc->hwss.pipe_control_lock(dc, pipe, lock);
  }
}

bool dc_tg_is_blanked(timing_generator* tg) {
  return tg && tg->funcs && tg->funcs->is_blanked && tg->funcs->is_blanked(tg);
}

int dc_state_seamless_boot_stream_count(const dc_state* state) {
  int count = 0;
  for (u8 i = 0; i < state->stream_count && i < MAX_STREAMS; ++i)
    if (state->streams[i]->apply_seamless_boot_optimization) ++count;
  return count;
}

void dc_trigger_sync(dc* dc, dc_state* context) {
  if (context->stream_count < 2 || dc->debug.disable_timing_sync) return;
  trigger_sync_steps(dc, context);
}

bool dc_commit_state(dc* dc, dc_state* context) {
  if (streams_unchanged(dc, context)) return true;
  DRM_DEBUG_KMS("%s: %d streams\n", "dc_commit_state", static_cast<int>(context->stream_count));
  for (u8 i = 0; i < context->stream_count && i < MAX_STREAMS; ++i) dc_stream_log(dc, context->streams[i]);
  return dc_commit_state_no_check(dc, context) == DC_OK;
}

dc_status dc_commit_state_no_check(dc* dc, dc_state* context) {
  if (!dc->hwss.apply_ctx_to_hw) {
    DRM_ERROR("DC: the hardware has no %s\n", "apply_ctx_to_hw");
    return DC_ERROR_UNEXPECTED;
  }
  const u32 pipes = pipe_limit(dc);
  const u8 stream_count = context->stream_count < MAX_STREAMS ? context->stream_count : MAX_STREAMS;

  // 1. Out of the deepest idle state, and no idle optimisations meanwhile.
  dc_z10_restore(dc);
  dc_allow_idle_optimizations(dc, false);

  // 2. The streams to set stereo up for at the end.
  dc_stream_state* dc_streams[MAX_STREAMS] = {};
  for (u8 i = 0; i < stream_count; ++i) dc_streams[i] = context->streams[i];

  // 3. Take the engine over from the video BIOS.
  if (!bios_in_accelerated_mode(dc)) {
    disable_vbios_mode_if_required(dc, context);
    if (dc->hwss.enable_accelerated_mode) dc->hwss.enable_accelerated_mode(dc, context);
  }

  // 4. Clocks up first, unless every stream comes from seamless boot.
  const bool all_seamless = stream_count > 0 && stream_count <= dc_state_seamless_boot_stream_count(context);
  if (!all_seamless && dc->hwss.prepare_bandwidth) dc->hwss.prepare_bandwidth(dc, context);

  // 5. Planes of streams that go away are torn down on a copy of the
  // current state, which then becomes current.
  if (dc->current_state) {
    own_current_state_before_teardown(dc, context);
    dc_state* dangling = dc_copy_state(dc->current_state);
    if (dangling) {
      dc_state* cur = dc->current_state;
      for (u32 i = 0; i < pipes; ++i) {
        dc_stream_state* old_stream = cur->res_ctx.pipe_ctx[i].stream;
        if (!old_stream || state_has_stream(context, old_stream)) continue;
        dc_rem_all_planes_for_stream(dc, old_stream, dangling);
        for (u32 wb = 0; wb < old_stream->num_wb_info && wb < MAX_DWB_PIPES; ++wb)
          old_stream->writeback_info[wb].wb_enabled = false;
        if (dc->hwss.apply_ctx_for_surface) {
          apply_ctx_interdependent_lock(dc, cur, old_stream, true);
          dc->hwss.apply_ctx_for_surface(dc, old_stream, 0, dangling);
          apply_ctx_interdependent_lock(dc, cur, old_stream, false);
          post_unlock(dc, dangling);
        }
        if (dc->hwss.program_front_end_for_ctx) {
          interdependent_lock(dc, cur, true);
          dc->hwss.program_front_end_for_ctx(dc, dangling);
          interdependent_lock(dc, cur, false);
          post_unlock(dc, dangling);
        }
      }
      dc->current_state = dangling;
      dc_release_state(cur);
    }
  }

  // 6. Streams whose mode stays: their planes first.
  if (dc->hwss.apply_ctx_for_surface) {
    for (u8 i = 0; i < stream_count; ++i) {
      if (context->streams[i]->mode_changed) continue;
      apply_surfaces_locked(dc, context, context->streams[i], context->stream_status[i].plane_count);
    }
  }

  // 7, 8. Back ends.
  if (dc->hwss.wait_for_mpcc_disconnect)
    for (u32 i = 0; i < pipes; ++i) dc->hwss.wait_for_mpcc_disconnect(dc, dc->res_pool, &context->res_ctx.pipe_ctx[i]);
  const dc_status result = dc->hwss.apply_ctx_to_hw(dc, context);
  if (result != DC_OK) return result;

  // 9. Timings synchronised before the front ends run.
  dc_trigger_sync(dc, context);

  // 10. All front ends at once.
  if (dc->hwss.program_front_end_for_ctx) {
    interdependent_lock(dc, context, true);
    dc->hwss.program_front_end_for_ctx(dc, context);
    interdependent_lock(dc, context, false);
    post_unlock(dc, context);
  }

  // 11. Streams whose mode changed.
  for (u8 i = 0; i < stream_count; ++i) {
    dc_stream_state* stream = context->streams[i];
    if (!stream->mode_changed) continue;
    if (dc->hwss.apply_ctx_for_surface) apply_surfaces_locked(dc, context, stream, context->stream_status[i].plane_count);
    if (dc->hwss.setup_stereo) {
      for (u32 k = 0; k < MAX_PIPES; ++k) {
        pipe_ctx* pipe = &context->res_ctx.pipe_ctx[k];
        for (u8 l = 0; l < stream_count; ++l) {
          if (pipe->stream != context->streams[l]) continue;
          dc->hwss.setup_stereo(pipe, dc);
          break;
        }
      }
    }
    DRM_DEBUG("{%dx%d, %dx%d@%dKhz}", static_cast<int>(stream->timing.h_addressable),
              static_cast<int>(stream->timing.v_addressable), static_cast<int>(stream->timing.h_total),
              static_cast<int>(stream->timing.v_total), static_cast<int>(stream->timing.pix_clk_100hz / 10));
  }

  // 12. Stereo.
  if (dc->hwss.setup_stereo) {
    for (u32 i = 0; i < MAX_PIPES; ++i) {
      pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
      for (u8 k = 0; k < stream_count; ++k)
        if (dc_streams[k] && pipe->stream == dc_streams[k]) dc->hwss.setup_stereo(pipe, dc);
    }
  }

  // 13. Clocks down once every flip has landed.
  if (!all_seamless) {
    wait_for_pending_flips(dc, context);
    if (dc->hwss.optimize_bandwidth) dc->hwss.optimize_bandwidth(dc, context);
    dc_trigger_sync(dc, context);
  }

  // 14. The firmware learns which pipes carry streams.
  context->stream_mask = 0;
  for (u32 i = 0; i < pipes; ++i)
    if (context->res_ctx.pipe_ctx[i].stream) context->stream_mask |= static_cast<u8>(1u << i);
  const u8 old_mask = dc->current_state ? dc->current_state->stream_mask : 0;
  if (context->stream_mask != old_mask && dc->ctx && dc->ctx->dmub_srv)
    dc_dmub_srv_notify_stream_mask(dc->ctx->dmub_srv, context->stream_mask);

  // 15, 16. Install.
  for (u8 i = 0; i < stream_count; ++i) context->streams[i]->mode_changed = false;
  // The new state's reference is taken first, so that committing the state
  // that is already current never frees it on the way.
  dc_retain_state(context);
  dc_release_state(dc->current_state);
  dc->current_state = context;
  return result;
}

bool commit_minimal_transition_state(dc* dc, dc_state* base) {
  dc_state* transition = dc_create_state(dc);
  if (!transition) return false;
  const pipe_split_policy saved_policy = dc->debug.pipe_split_policy;
  dc->debug.pipe_split_policy = MPC_SPLIT_AVOID;

  dc_resource_state_copy_construct(base, transition);

  dc_status ret = DC_ERROR_UNEXPECTED;
  // A pool without a bandwidth check refuses nothing.
  const resource_funcs* funcs = dc->res_pool ? dc->res_pool->funcs : nullptr;
  if (!funcs || !funcs->validate_bandwidth || funcs->validate_bandwidth(dc, transition, false)) {
    // Every flip of the transition waits for vsync.
    for (u8 i = 0; i < transition->stream_count && i < MAX_STREAMS; ++i) {
      const dc_stream_status& status = transition->stream_status[i];
      for (int j = 0; j < status.plane_count && j < static_cast<int>(MAX_SURFACE_NUM); ++j)
        status.plane_states[j]->flip_immediate = false;
    }
    ret = dc_commit_state_no_check(dc, transition);
  }

  dc_release_state(transition);
  dc->debug.pipe_split_policy = saved_policy;

  if (ret != DC_OK) {
    DRM_DEBUG_DRIVER("%s():%d\n", "commit_minimal_transition_state", __LINE__);
    return false;
  }

  // The next update of every plane is a full one.
  dc_state* cur = dc->current_state;
  for (u8 i = 0; i < cur->stream_count && i < MAX_STREAMS; ++i) {
    const dc_stream_status& status = cur->stream_status[i];
    for (int j = 0; j < status.plane_count && j < static_cast<int>(MAX_SURFACE_NUM); ++j)
      status.plane_states[j]->update_flags.raw = 0xFFFFFFFF;
  }
  return true;
}

bool dc_stream_adjust_vmin_vmax(dc* dc, dc_stream_state* stream, const dc_crtc_timing_adjust* adjust) {
  if (!dc || !stream || !adjust) return false;
  stream->adjust = *adjust;
  if (!dc->current_state || !dc->hwss.set_drr) return false;
  bool programmed = false;
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    if (pipe->stream != stream || !pipe->stream_res.tg) continue;
    dc->hwss.set_drr(&pipe, 1, *adjust);
    programmed = true;
  }
  return programmed;
}

void dc_stream_set_static_screen_params(dc* dc, dc_stream_state** streams, int num_streams,
                                        const dc_static_screen_params* params) {
  if (!dc || !dc->current_state || !dc->hwss.set_static_screen_control || (num_streams > 0 && !streams)) return;
  // A pipe is listed once per stream given; the list holds at most one
  // entry per pipe of the table even when a stream is given twice.
  pipe_ctx* pipes_affected[MAX_PIPES] = {};
  int count = 0;
  for (int s = 0; s < num_streams; ++s) {
    for (u32 i = 0; i < MAX_PIPES && count < static_cast<int>(MAX_PIPES); ++i) {
      pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
      if (pipe->stream && pipe->stream == streams[s]) pipes_affected[count++] = pipe;
    }
  }
  dc->hwss.set_static_screen_control(pipes_affected, count, params);
}

}  // namespace orv
