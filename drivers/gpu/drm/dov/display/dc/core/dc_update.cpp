// Plane and stream updates after a mode set: a bundle of surface updates
// and one stream update is classified as fast, medium or full, the new
// values are copied into the plane and stream objects, a new state is built
// and validated only for a full update, and the hardware is programmed with
// the least disruptive sequence the type allows: a fast update flips
// addresses under one pipe's lock; a full one reprograms every front end
// under a lock of all pipes between raised and lowered clocks.
#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Environments of diagnostics builds, where triple buffering is left alone.
constexpr u32 kDceEnvDiag1 = 1;
constexpr u32 kDceEnvDiag2 = 2;
// The largest minimum-TTU value (24 bits).
constexpr u32 kMaxMinTtuVblank = 0xFFFFFF;
// This abm_level value is not passed on as a level: commit_stream_update_to_pipes sends it to the
// immediate-disable hook instead.
constexpr u32 kAbmImmediateDisable = 255;
// The first DCN generation.
constexpr dce_version kFirstDcnVersion = DCN_VERSION_1_0;

// Bounds the loops over pipe_ctx by both the hardware and the array. Without a resource pool it is
// 0, and those loops do nothing.
u32 pipe_limit(const dc* dc) {
  const u32 count = dc->res_pool ? dc->res_pool->pipe_count : 0;
  return count < MAX_PIPES ? count : MAX_PIPES;
}

// Only ever raises the type. It relies on the enum values growing from fast through medium to
// full, as does the comparison in apply_surface_updates.
void elevate(surface_update_type* overall, surface_update_type type) {
  if (type > *overall) *overall = type;
}

bool rect_empty(const rect& r) { return r.width == 0 || r.height == 0; }

// A pool without a bandwidth check refuses nothing.
bool validate_bandwidth(dc* dc, dc_state* context, bool fast) {
  const resource_funcs* funcs = dc->res_pool ? dc->res_pool->funcs : nullptr;
  return !funcs || !funcs->validate_bandwidth || funcs->validate_bandwidth(dc, context, fast);
}

// The two 8-bit ARGB formats go through the input LUT, so only for them a
// gamma change matters.
bool format_uses_input_lut(surface_pixel_format format) {
  return format == SURFACE_PIXEL_FORMAT_GRPH_ARGB8888 || format == SURFACE_PIXEL_FORMAT_GRPH_ABGR8888;
}

// A null state shows nothing, which makes det_surface_update choose a full update.
bool plane_shown_in_state(const dc* dc, const dc_state* state, const dc_plane_state* plane) {
  if (!state) return false;
  for (u32 i = 0; i < pipe_limit(dc); ++i)
    if (state->res_ctx.pipe_ctx[i].plane_state == plane) return true;
  return false;
}

// --- Classification ---

surface_update_type plane_info_update_type(const dc_surface_update* u) {
  // Compares the new plane attributes with those the surface still holds and records each
  // difference as a flag. It must run before copy_surface_update_to_plane, after which old and new
  // are equal and every change would look like a fast update.
  const dc_plane_info* pi = u->plane_info;
  if (!pi) return UPDATE_TYPE_FAST;
  dc_plane_state* s = u->surface;
  dc_surface_update_flags* f = &s->update_flags;
  surface_update_type type = UPDATE_TYPE_FAST;

  if (pi->color_space != s->color_space) {
    f->bits.color_space_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
  }
  if (pi->horizontal_mirror != s->horizontal_mirror) {
    f->bits.horizontal_mirror_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
  }
  if (pi->rotation != s->rotation) {
    f->bits.rotation_change = 1;
    elevate(&type, UPDATE_TYPE_FULL);
  }
  if (pi->format != s->format) {
    f->bits.pixel_format_change = 1;
    elevate(&type, UPDATE_TYPE_FULL);
  }
  if (pi->stereo_format != s->stereo_format) {
    f->bits.stereo_format_change = 1;
    elevate(&type, UPDATE_TYPE_FULL);
  }
  if (pi->per_pixel_alpha != s->per_pixel_alpha) {
    f->bits.per_pixel_alpha_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
  }
  if (pi->global_alpha_value != s->global_alpha_value) {
    f->bits.global_alpha_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
  }
  // Any of the three compression settings is enough, because each change raises the update to
  // full.
  if (pi->dcc.enable != s->dcc.enable || pi->dcc.independent_64b_blks != s->dcc.independent_64b_blks ||
      pi->dcc.meta_pitch != s->dcc.meta_pitch) {
    f->bits.dcc_change = 1;
    elevate(&type, UPDATE_TYPE_FULL);
  }
  // Equal formats have equal depths; only a format change can change it.
  if (pi->format != s->format && resource_pixel_format_to_bpp(pi->format) != resource_pixel_format_to_bpp(s->format)) {
    f->bits.bpp_change = 1;
    elevate(&type, UPDATE_TYPE_FULL);
  }
  if (pi->plane_size.surface_pitch != s->plane_size.surface_pitch ||
      pi->plane_size.chroma_pitch != s->plane_size.chroma_pitch) {
    f->bits.plane_size_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
  }
  // Compares raw bytes, so a difference anywhere in the structure counts as a change. A switch to
  // a linear surface stays medium; a switch to any other swizzle becomes full.
  if (memcmp(&pi->tiling_info, &s->tiling_info, sizeof(pi->tiling_info)) != 0) {
    f->bits.swizzle_change = 1;
    elevate(&type, UPDATE_TYPE_MED);
    // A tiled surface can need other bandwidth.
    if (pi->tiling_info.gfx9.swizzle != DC_SW_LINEAR) {
      f->bits.bandwidth_change = 1;
      elevate(&type, UPDATE_TYPE_FULL);
    }
  }
  return type;
}

// Sets flags first and derives the type from them at the end. It shares the flag word with
// plane_info_update_type, which runs before it, so a bandwidth flag set there also makes this
// result full.
surface_update_type scaling_info_update_type(const dc* dc, const dc_surface_update* u) {
  const dc_scaling_info* si = u->scaling_info;
  if (!si) return UPDATE_TYPE_FAST;
  dc_plane_state* s = u->surface;
  dc_surface_update_flags* f = &s->update_flags;

  // Only sizes and integer scaling are compared here; a rectangle that merely moves is handled by
  // the position test further down.
  if (si->clip_rect.width != s->clip_rect.width || si->clip_rect.height != s->clip_rect.height ||
      si->dst_rect.width != s->dst_rect.width || si->dst_rect.height != s->dst_rect.height ||
      si->scaling_quality.integer_scaling != s->scaling_quality.integer_scaling) {
    f->bits.scaling_change = 1;
    // A stronger downscale needs more bandwidth.
    if ((si->dst_rect.width < s->dst_rect.width || si->dst_rect.height < s->dst_rect.height) &&
        (si->dst_rect.width < s->src_rect.width || si->dst_rect.height < s->src_rect.height))
      f->bits.bandwidth_change = 1;
  }
  // A larger source means more pixels to fetch, so it also marks the clocks. Going from 1280 to
  // 1920 wide sets scaling_change and clock_change; going back sets only scaling_change.
  if (si->src_rect.width != s->src_rect.width || si->src_rect.height != s->src_rect.height) {
    f->bits.scaling_change = 1;
    if (si->src_rect.width > s->src_rect.width || si->src_rect.height > s->src_rect.height)
      f->bits.clock_change = 1;
  }
  // For sources wider than the limit in caps, even a growing clip rectangle counts as a bandwidth
  // change.
  if (si->src_rect.width > static_cast<int>(dc->caps.max_optimizable_video_width) &&
      (si->clip_rect.width > s->clip_rect.width || si->clip_rect.height > s->clip_rect.height))
    f->bits.bandwidth_change = 1;

  // A pure move is medium. For example, dst_rect.x going from 0 to 100 with equal sizes sets just
  // position_change.
  if (si->src_rect.x != s->src_rect.x || si->src_rect.y != s->src_rect.y || si->clip_rect.x != s->clip_rect.x ||
      si->clip_rect.y != s->clip_rect.y || si->dst_rect.x != s->dst_rect.x || si->dst_rect.y != s->dst_rect.y)
    f->bits.position_change = 1;

  // The decision reads accumulated flags, so stale bits from an earlier update would force a full
  // one. dc_check_update_surfaces_for_stream clears them beforehand.
  if (f->bits.scaling_change || f->bits.bandwidth_change || f->bits.clock_change) return UPDATE_TYPE_FULL;
  if (f->bits.position_change) return UPDATE_TYPE_MED;
  return UPDATE_TYPE_FAST;
}

surface_update_type det_surface_update(const dc* dc, const dc_surface_update* u) {
  dc_plane_state* s = u->surface;
  dc_surface_update_flags* f = &s->update_flags;

  // This flag does not raise the type. It later lets the fast path write the new address and step
  // 16 fire the manual trigger.
  if (u->flip_addr) f->bits.addr_update = 1;

  // A plane not yet on screen has no programmed state to build on, so every flag is set and the
  // field comparisons are skipped.
  if (!plane_shown_in_state(dc, dc->current_state, s) || s->force_full_update) {
    f->raw = 0xFFFFFFFF;
    return UPDATE_TYPE_FULL;
  }

  surface_update_type overall = UPDATE_TYPE_FAST;
  elevate(&overall, plane_info_update_type(u));
  elevate(&overall, scaling_info_update_type(dc, u));

  // These are judged by the presence of a pointer, not by comparing contents: handing in an
  // identical matrix still costs a full update. Callers should leave unchanged items null.
  if (u->in_transfer_func) f->bits.in_transfer_func_change = 1;
  if (u->input_csc_color_matrix) f->bits.input_csc_change = 1;
  if (u->coeff_reduction_factor) f->bits.coeff_reduction_change = 1;
  if (u->gamut_remap_matrix) f->bits.gamut_remap_change = 1;
  if (u->gamma) {
    // Uses the incoming format if the same update changes it, since the gamma will be applied to
    // the new format and not to the old one.
    const surface_pixel_format format = u->plane_info ? u->plane_info->format : s->format;
    if (format_uses_input_lut(format)) f->bits.gamma_change = 1;
  }
  // Zero means that no multiplier was supplied, the same convention that
  // copy_surface_update_to_plane follows.
  if (u->hdr_mult.value != 0 && u->hdr_mult.value != s->hdr_mult.value) {
    f->bits.hdr_mult = 1;
    elevate(&overall, UPDATE_TYPE_MED);
  }
  // A new input transfer function alone stays medium, while the colour matrices, the reduction
  // factor and a relevant gamma go all the way to full.
  if (f->bits.in_transfer_func_change) elevate(&overall, UPDATE_TYPE_MED);
  if (f->bits.input_csc_change || f->bits.coeff_reduction_change || f->bits.gamma_change ||
      f->bits.gamut_remap_change)
    elevate(&overall, UPDATE_TYPE_FULL);
  return overall;
}

surface_update_type check_update_surfaces_for_stream(dc* dc, dc_surface_update* updates, int surface_count,
                                                     dc_stream_update* stream_update,
                                                     const dc_stream_status* stream_status) {
  surface_update_type overall = UPDATE_TYPE_FAST;
  // A fast update has to cover exactly the planes on screen: with two planes committed, an update
  // naming one of them is full. Allowed idle optimisations also force a full update, whose path
  // turns them off.
  if (dc->idle_optimizations_allowed || !stream_status || stream_status->plane_count != surface_count)
    overall = UPDATE_TYPE_FULL;
  if (stream_update && stream_update->pending_test_pattern) overall = UPDATE_TYPE_FULL;

  // Non-null pointers and non-empty rectangles mark what the caller wants changed. The flag word
  // must be zero on entry, as the test of raw below would otherwise see old bits.
  if (stream_update && stream_update->stream) {
    stream_update_flags* su = &stream_update->stream->update_flags;
    if (!rect_empty(stream_update->src) || !rect_empty(stream_update->dst) || stream_update->integer_scaling_update)
      su->bits.scaling = 1;
    if (stream_update->out_transfer_func) su->bits.out_tf = 1;
    if (stream_update->abm_level) su->bits.abm_level = 1;
    if (stream_update->dpms_off) su->bits.dpms_off = 1;
    if (stream_update->gamut_remap) su->bits.gamut_remap = 1;
    if (stream_update->wb_update) su->bits.wb_update = 1;
    if (stream_update->dsc_config) su->bits.dsc_changed = 1;
    // The test must stay ahead of the out_csc assignment below. That way a change of output colour
    // space or matrix sets its flag without turning a fast update into a full one.
    if (su->raw != 0) overall = UPDATE_TYPE_FULL;
    // Reprogrammed with the stream, whatever the type.
    if (stream_update->output_csc_transform || stream_update->output_color_space) su->bits.out_csc = 1;
  }

  for (int i = 0; i < surface_count; ++i) elevate(&overall, det_surface_update(dc, &updates[i]));
  return overall;
}

// --- Copying updates into the objects ---

void copy_transfer_func(dc_transfer_func* dst, const dc_transfer_func* src) {
  // Copies member by member on purpose: assigning the whole object would overwrite the reference
  // count of the destination with that of the source.
  dst->sdr_ref_white_level = src->sdr_ref_white_level;
  dst->tf = src->tf;
  dst->type = src->type;
  memcpy(&dst->tf_pts, &src->tf_pts, sizeof(dst->tf_pts));
}

// The plane keeps its own colour objects; an update that points to another
// object has its contents copied in.
void copy_colour_object(dc_transfer_func* own, const dc_transfer_func* update) {
  // The plane's or stream's object can be null if its allocation failed at creation, and then the
  // update is dropped. If both pointers are equal, the contents are already in place.
  if (update && own && update != own) copy_transfer_func(own, update);
}

// Writes the new values into the plane by value. It has to follow classification, which needs the
// old ones, and precede programming, which reads the plane.
void copy_surface_update_to_plane(dc_plane_state* surface, const dc_surface_update* u) {
  if (const dc_flip_addrs* flip = u->flip_addr) {
    surface->address = flip->address;
    surface->flip_immediate = flip->flip_immediate;
    dc_plane_flip_time& t = surface->time;
    // The index is checked before use as well as after the increment, so that an out-of-range
    // value in the plane cannot lead to a write past the table.
    if (t.index >= DC_PLANE_UPDATE_TIMES_MAX) t.index = 0;
    const u32 now_us = static_cast<u32>(flip->flip_timestamp_in_us);
    // Stores the time since the previous flip in a ring. On a new zero-filled plane the previous
    // time is 0, so the first entry holds the timestamp itself rather than an interval.
    t.time_elapsed_in_us[t.index] = now_us - t.prev_update_time_in_us;
    t.prev_update_time_in_us = now_us;
    t.index++;
    if (t.index >= DC_PLANE_UPDATE_TIMES_MAX) t.index = 0;
    surface->triplebuffer_flips = flip->triplebuffer_flips;
  }
  if (const dc_scaling_info* si = u->scaling_info) {
    surface->scaling_quality = si->scaling_quality;
    surface->dst_rect = si->dst_rect;
    surface->src_rect = si->src_rect;
    surface->clip_rect = si->clip_rect;
  }
  if (const dc_plane_info* pi = u->plane_info) {
    surface->color_space = pi->color_space;
    surface->format = pi->format;
    surface->plane_size = pi->plane_size;
    surface->rotation = pi->rotation;
    surface->horizontal_mirror = pi->horizontal_mirror;
    surface->stereo_format = pi->stereo_format;
    surface->tiling_info = pi->tiling_info;
    surface->visible = pi->visible;
    surface->per_pixel_alpha = pi->per_pixel_alpha;
    surface->global_alpha = pi->global_alpha;
    surface->global_alpha_value = pi->global_alpha_value;
    surface->dcc = pi->dcc;
    surface->layer_index = pi->layer_index;
  }
  // Only contents are copied and the pointer is not taken over, so the plane keeps its own object
  // and the caller keeps its reference. The count stays out of the copy for the same reason as in
  // copy_transfer_func.
  if (u->gamma && surface->gamma_correction && u->gamma != surface->gamma_correction) {
    dc_gamma* own = surface->gamma_correction;
    memcpy(&own->entries, &u->gamma->entries, sizeof(own->entries));
    own->is_identity = u->gamma->is_identity;
    own->num_entries = u->gamma->num_entries;
    own->type = u->gamma->type;
  }
  copy_colour_object(surface->in_transfer_func, u->in_transfer_func);
  copy_colour_object(surface->in_shaper_func, u->func_shaper);
  if (u->lut3d_func && surface->lut3d_func && u->lut3d_func != surface->lut3d_func) {
    surface->lut3d_func->lut_3d = u->lut3d_func->lut_3d;
    surface->lut3d_func->hdr_multiplier = u->lut3d_func->hdr_multiplier;
    surface->lut3d_func->state = u->lut3d_func->state;
  }
  copy_colour_object(surface->blend_tf, u->blend_tf);
  if (u->hdr_mult.value != 0) surface->hdr_mult = u->hdr_mult;
  if (u->input_csc_color_matrix) surface->input_csc_color_matrix = *u->input_csc_color_matrix;
  if (u->coeff_reduction_factor) surface->coeff_reduction_factor = *u->coeff_reduction_factor;
  if (u->gamut_remap_matrix) surface->gamut_remap_matrix = *u->gamut_remap_matrix;
}

// A DSC change is tried on a copy of the current state; one the bandwidth
// check refuses is taken back and dropped from the update.
void copy_dsc_update_to_stream(dc* dc, dc_stream_state* stream, dc_stream_update* update) {
  // Saved so that a refused configuration can be undone exactly, including whether DSC was on.
  const dc_dsc_config old_cfg = stream->timing.dsc_cfg;
  const u32 old_flag = stream->timing.flags.DSC;
  // Zero slices in either direction means DSC off: 4 by 1 turns it on, 4 by 0 turns it off.
  const bool enable = update->dsc_config->num_slices_h != 0 && update->dsc_config->num_slices_v != 0;

  dc_state* dsc_validate_context = dc_copy_state(dc->current_state);
  if (!dsc_validate_context) {
    DRM_ERROR("Failed to allocate new validate context for DSC change\n");
    // Clearing the pointer in the caller's update makes commit_stream_update_to_pipes skip
    // dp_update_dsc_config. The stream has not been touched at this point.
    update->dsc_config = nullptr;
    return;
  }
  stream->timing.dsc_cfg = *update->dsc_config;
  stream->timing.flags.DSC = enable ? 1 : 0;
  // The trial uses the quick form of the check. On refusal the stream gets its old settings back,
  // while the rest of the update goes ahead without the DSC change.
  if (!validate_bandwidth(dc, dsc_validate_context, true)) {
    stream->timing.dsc_cfg = old_cfg;
    stream->timing.flags.DSC = old_flag;
    update->dsc_config = nullptr;
  }
  // The copy served only for the trial and is dropped whether the check passed or not.
  dc_release_state(dsc_validate_context);
}

// Copies just what the update supplies. Later programming uses the pointers in the update to tell
// what changed but mostly reads the values from the stream, so this must come before
// commit_planes_for_stream.
void copy_stream_update_to_stream(dc* dc, dc_stream_state* stream, dc_stream_update* update) {
  // An empty rectangle means no change, as in the classification, so a stream cannot be given an
  // empty source or destination this way.
  if (!rect_empty(update->src)) stream->src = update->src;
  if (!rect_empty(update->dst)) stream->dst = update->dst;
  copy_colour_object(stream->out_transfer_func, update->out_transfer_func);
  if (update->hdr_static_metadata) stream->hdr_static_metadata = *update->hdr_static_metadata;
  if (update->abm_level) stream->abm_level = *update->abm_level;
  if (update->periodic_interrupt) stream->periodic_interrupt0 = *update->periodic_interrupt;
  if (update->gamut_remap) stream->gamut_remap_matrix = *update->gamut_remap;
  if (update->output_color_space) stream->output_color_space = *update->output_color_space;
  if (update->output_csc_transform) stream->csc_color_matrix = *update->output_csc_transform;
  if (update->vrr_infopacket) stream->vrr_infopacket = *update->vrr_infopacket;
  if (update->vsc_infopacket) stream->vsc_infopacket = *update->vsc_infopacket;
  if (update->vsp_infopacket) stream->vsp_infopacket = *update->vsp_infopacket;
  if (update->dpms_off) stream->dpms_off = *update->dpms_off;
  if (update->dither_option) stream->dither_option = *update->dither_option;
  if (update->pending_test_pattern) stream->test_pattern = *update->pending_test_pattern;
  if (const dc_writeback_update* wb = update->wb_update) {
    // The stream holds one writeback: the count never exceeds its table.
    WARN_ON_ONCE(wb->num_wb_info > MAX_DWB_PIPES);
    stream->num_wb_info = wb->num_wb_info < MAX_DWB_PIPES ? wb->num_wb_info : MAX_DWB_PIPES;
    for (u32 i = 0; i < stream->num_wb_info; ++i) stream->writeback_info[i] = wb->writeback_info[i];
  }
  // The only step here that can fail; a refusal is not returned but shows as a null dsc_config in
  // the update.
  if (update->dsc_config) copy_dsc_update_to_stream(dc, stream, update);
}

// Copies each surface update into its plane; medium and full updates also
// rebuild the scaling of every pipe of `state` showing the plane.
void apply_surface_updates(dc* dc, dc_surface_update* srf_updates, int surface_count, surface_update_type type,
                           dc_state* state) {
  for (int i = 0; i < surface_count; ++i) {
    dc_plane_state* surface = srf_updates[i].surface;
    copy_surface_update_to_plane(surface, &srf_updates[i]);
    if (type < UPDATE_TYPE_MED) continue;
    for (u32 j = 0; j < pipe_limit(dc); ++j) {
      pipe_ctx* pipe = &state->res_ctx.pipe_ctx[j];
      // The routine gets only the pipe and finds the rectangles through its plane, so the copy
      // above has to come first. Fast updates skip this, as no size or position has changed.
      if (pipe->plane_state == surface) resource_build_scaling_params(pipe);
    }
  }
}

// Installs `context` as the current state and lets the stream's planes go
// back to ordinary classification.
void swap_in_state(dc* dc, dc_state* context, dc_stream_state* stream) {
  // With a state other than the current one, the caller hands over one reference to it. For the
  // state already installed nothing is done, and no reference changes hands.
  if (context == dc->current_state) return;
  dc_state* old = dc->current_state;
  dc->current_state = context;
  // Dropped only after the new state is installed, so current_state never points to a state that
  // may already be freed.
  dc_release_state(old);
  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    if (pipe->stream == stream && pipe->plane_state) pipe->plane_state->force_full_update = false;
  }
}

// --- Programming ---

// The double-buffer lock of the top pipe's timing generator around a DSC
// change: through the DMUB when the link needs it, else the generator's own.
void dsc_doublebuffer_lock(dc* dc, pipe_ctx* top, bool lock) {
  // Needs a timing generator that has a function table; commit_planes_for_stream tests for both,
  // and for the enable hook, before it asks for this lock.
  timing_generator* tg = top->stream_res.tg;
  if (dmub_hw_lock_mgr_is_required(top->stream->link)) {
    dmub_hw_lock_inst_flags inst = {};
    inst.dig_inst = static_cast<u8>(tg->inst);
    dmub_hw_lock_mgr_cmd(dc->ctx ? dc->ctx->dmub_srv : nullptr, lock, DMUB_HW_LOCK_DIG, &inst);
  } else if (lock) {
    // Called without a test because the caller takes this path only when the hook exists. The
    // matching disable hook is optional and is tested.
    tg->funcs->lock_doublebuffer_enable(tg);
  } else if (tg->funcs->lock_doublebuffer_disable) {
    tg->funcs->lock_doublebuffer_disable(tg);
  }
}

void commit_stream_update_to_pipes(dc* dc, dc_stream_update* su, dc_stream_state* stream, surface_update_type type,
                                   dc_state* context) {
  const dc_layer_funcs* layers = dc_layers();
  for (u32 j = 0; j < pipe_limit(dc); ++j) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
    // Works on the head pipe only, the one with no pipe above it and no earlier ODM segment.
    // Stream-wide settings are thus not programmed again for each plane or segment.
    if (pipe->top_pipe || pipe->prev_odm_pipe || pipe->stream != stream) continue;

    if (su->periodic_interrupt && dc->hwss.setup_periodic_interrupt) dc->hwss.setup_periodic_interrupt(dc, pipe);
    // Static HDR metadata travels in the info frame unless the stream uses dynamic metadata; that
    // case is handled by the next test and needs a buffer address as well.
    if ((su->hdr_static_metadata && !stream->use_dynamic_meta) || su->vrr_infopacket || su->vsc_infopacket ||
        su->vsp_infopacket) {
      resource_build_info_frame(pipe);
      if (dc->hwss.update_info_frame) dc->hwss.update_info_frame(pipe);
    }
    if (su->hdr_static_metadata && stream->use_dynamic_meta && stream->dmdata_address.quad_part != 0 &&
        dc->hwss.set_dmdata_attributes)
      dc->hwss.set_dmdata_attributes(pipe);
    if (su->gamut_remap) dc_stream_set_gamut_remap(dc, stream);
    if (su->output_csc_transform) dc_stream_program_csc_matrix(dc, stream);
    if (su->dither_option) {
      // The parameters are computed once for the stream, then written to the output processor of
      // every ODM segment, so that all parts of the picture are dithered alike.
      resource_build_bit_depth_reduction_params(stream, &stream->bit_depth_params);
      for (pipe_ctx* odm = pipe; odm; odm = odm->next_odm_pipe) {
        output_pixel_processor* opp = odm->stream_res.opp;
        if (opp && opp->funcs && opp->funcs->opp_program_fmt)
          opp->funcs->opp_program_fmt(opp, &stream->bit_depth_params, &stream->clamping);
      }
    }

    // Everything above may change during a plain flip. What follows touches the link, the
    // backlight or DSC and needs the stronger locking of medium and full updates.
    if (type == UPDATE_TYPE_FAST) continue;

    // Null by now if the bandwidth check refused the change in copy_dsc_update_to_stream.
    if (su->dsc_config) dp_update_dsc_config(pipe);
    if (su->pending_test_pattern)
      dc_link_dp_set_test_pattern(stream->link, stream->test_pattern.type, stream->test_pattern.color_space,
                                  stream->test_pattern.p_link_settings, stream->test_pattern.p_custom_pattern,
                                  stream->test_pattern.cust_pattern_size);
    if (su->dpms_off) {
      // Switching off leaves the clocks where they are and requests a later reduction. Switching
      // on raises them before the stream is enabled, so the output never starts with too little
      // bandwidth.
      if (*su->dpms_off) {
        if (layers->core_link_disable_stream) layers->core_link_disable_stream(pipe);
        audio* az = pipe->stream_res.audio;
        if (az && !dc->debug.az_endpoint_mute_only && az->funcs && az->funcs->az_disable) az->funcs->az_disable(az);
        dc->optimized_required = true;
      } else {
        if (dc_state_seamless_boot_stream_count(dc->current_state) == 0 && dc->hwss.prepare_bandwidth)
          dc->hwss.prepare_bandwidth(dc, dc->current_state);
        if (layers->core_link_enable_stream) layers->core_link_enable_stream(dc->current_state, pipe);
      }
    }
    if (su->abm_level && pipe->stream_res.abm) {
      timing_generator* tg = pipe->stream_res.tg;
      abm* abm = pipe->stream_res.abm;
      // The level is written only while the generator is showing a picture. On a blanked one the
      // value just stays in the stream.
      if (tg && !dc_tg_is_blanked(tg)) {
        if (stream->abm_level == kAbmImmediateDisable) {
          if (dc->hwss.set_abm_immediate_disable) dc->hwss.set_abm_immediate_disable(pipe);
        } else if (abm->funcs && abm->funcs->set_abm_level) {
          abm->funcs->set_abm_level(abm, stream->abm_level);
        }
      }
    }
  }
}

void commit_planes_for_stream(dc* dc, dc_surface_update* srf_updates, int surface_count, dc_stream_state* stream,
                              dc_stream_update* stream_update, surface_update_type update_type, dc_state* context) {
  // The numbered steps below depend on their order: clocks rise before the locks are taken, all
  // programming happens under the locks, and the steps that need latched registers follow the
  // unlock.
  const u32 pipes = pipe_limit(dc);

  // 1, 2. Out of idle; the first update of a seamless-boot stream ends its
  // hold on the firmware's clocks.
  dc_z10_restore(dc);
  if (dc_state_seamless_boot_stream_count(context) > 0 && surface_count > 0 &&
      stream->apply_seamless_boot_optimization) {
    stream->apply_seamless_boot_optimization = false;
    // The count is taken again after the flag is cleared. Only when no such stream remains is a
    // clock reduction requested, as dc_post_update_surfaces_to_stream does nothing while the count
    // is above 0.
    if (dc_state_seamless_boot_stream_count(context) == 0) dc->optimized_required = true;
  }

  // 3. Clocks up for a full update.
  if (update_type == UPDATE_TYPE_FULL) {
    dc_allow_idle_optimizations(dc, false);
    // While any seamless-boot stream is left, the clocks set up by the firmware are not touched.
    if (dc_state_seamless_boot_stream_count(context) == 0 && dc->hwss.prepare_bandwidth)
      dc->hwss.prepare_bandwidth(dc, context);
  }

  // 4. The head pipe that carries the locks.
  pipe_ctx* top = nullptr;
  for (u32 j = 0; j < pipes; ++j) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
    // The loop does not stop at a match, so the last matching head pipe is the one used.
    if (!pipe->top_pipe && !pipe->prev_odm_pipe && pipe->stream == stream) top = pipe;
  }
  if (!top) {
    DRM_DEBUG_DRIVER("%s():%d\n", "commit_planes_for_stream", __LINE__);
    // Leaves before any lock is taken, so there is nothing to undo. The caller gets no report of
    // it.
    return;
  }

  // 5. A test pattern needs no fetch deadline in vblank.
  if (stream->test_pattern.type != DP_TEST_PATTERN_VIDEO_MODE) {
    // The outer walk goes down through the blended planes and the inner one across the ODM
    // segments of each, so the deadline is lifted for the whole picture.
    for (pipe_ctx* tp = top; tp; tp = tp->bottom_pipe)
      for (pipe_ctx* odm = tp; odm; odm = odm->next_odm_pipe) odm->ttu_regs.min_ttu_vblank = kMaxMinTtuVblank;
  }

  // 6, 7. Locks.
  timing_generator* top_tg = top->stream_res.tg;
  // Relies on dsc_changed showing a real DSC change. That is why
  // dc_check_update_surfaces_for_stream preserves this bit when it sets all the others for a full
  // update.
  const bool dsc_lock = update_type != UPDATE_TYPE_FAST && stream->update_flags.bits.dsc_changed && top_tg &&
                        top_tg->funcs && top_tg->funcs->lock_doublebuffer_enable;
  if (dsc_lock) dsc_doublebuffer_lock(dc, top, true);
  // Medium and full updates can shift resources between pipes, so they lock all of them together;
  // without that hook they fall back to the single-pipe lock.
  const bool lock_all = update_type != UPDATE_TYPE_FAST && dc->hwss.interdependent_update_lock;
  // Repeats the choice made when locking, so the two always match. Both exits after this point
  // have to call it.
  auto unlock = [&] {
    if (lock_all)
      dc->hwss.interdependent_update_lock(dc, context, false);
    else if (dc->hwss.pipe_control_lock)
      dc->hwss.pipe_control_lock(dc, top, false);
  };
  // Must follow unlock. Waiting for active, blank and active again guarantees that a whole
  // vertical blank has gone by, whatever the beam position at the start, so the change has latched
  // before the double-buffer lock opens.
  auto release_dsc_lock = [&] {
    if (!dsc_lock) return;
    if (top_tg->funcs->wait_for_state) {
      top_tg->funcs->wait_for_state(top_tg, CRTC_STATE_VACTIVE);
      top_tg->funcs->wait_for_state(top_tg, CRTC_STATE_VBLANK);
      top_tg->funcs->wait_for_state(top_tg, CRTC_STATE_VACTIVE);
    }
    dsc_doublebuffer_lock(dc, top, false);
  };
  if (lock_all)
    dc->hwss.interdependent_update_lock(dc, context, true);
  else if (dc->hwss.pipe_control_lock)
    dc->hwss.pipe_control_lock(dc, top, true);

  // 8. The stream's own changes.
  if (stream_update) commit_stream_update_to_pipes(dc, stream_update, stream, update_type, context);

  // 9. Nothing to show: the front ends go empty.
  if (surface_count == 0) {
    // Zero planes tells the hook to detach everything from the stream. The order of unlock, DSC
    // release and post-unlock work is the same as in the normal exit below.
    if (dc->hwss.apply_ctx_for_surface) dc->hwss.apply_ctx_for_surface(dc, stream, 0, context);
    if (dc->hwss.program_front_end_for_ctx) dc->hwss.program_front_end_for_ctx(dc, context);
    unlock();
    release_dsc_lock();
    if (dc->hwss.post_unlock_program_front_end) dc->hwss.post_unlock_program_front_end(dc, context);
    return;
  }

  // 10. Triple buffering only for fast flips that wait for vsync; a full
  // update flips at vsync while the pipes are reconfigured.
  if (!dc->ctx || (dc->ctx->dce_environment != kDceEnvDiag1 && dc->ctx->dce_environment != kDceEnvDiag2)) {
    for (int i = 0; i < surface_count; ++i) {
      dc_plane_state* plane = srf_updates[i].surface;
      for (u32 j = 0; j < pipes; ++j) {
        if (context->res_ctx.pipe_ctx[j].plane_state != plane) continue;
        // Reset first, so a value copied from the caller's flip does not survive a medium or full
        // update. It is set again only for a fast, vsynced flip with the debug option on.
        plane->triplebuffer_flips = false;
        if (update_type == UPDATE_TYPE_FAST && dc->hwss.program_triplebuffer && dc->debug.enable_tri_buf &&
            !plane->flip_immediate)
          plane->triplebuffer_flips = true;
      }
      // Changes the plane itself, so an immediate flip asked for together with a full update waits
      // for vsync.
      if (update_type == UPDATE_TYPE_FULL) plane->flip_immediate = false;
    }
  }

  // 11. Medium and full: the front ends.
  if (update_type != UPDATE_TYPE_FAST) {
    // Looked up in the state being programmed, not in the current one: after a change of planes
    // the two counts differ.
    const dc_stream_status* status = dc_stream_get_status_from_state(context, stream);
    const int plane_count = status ? status->plane_count : 0;
    for (u32 j = 0; j < pipes; ++j) {
      pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
      if (pipe->top_pipe || pipe->prev_odm_pipe || pipe->stream != stream || !pipe->plane_state) continue;
      // Step 10 has cleared this flag for such updates, except in the diagnostics environments,
      // where it is left alone.
      WARN_ON_ONCE(pipe->plane_state->triplebuffer_flips);
      if (dc->hwss.program_triplebuffer && dc->debug.enable_tri_buf)
        dc->hwss.program_triplebuffer(dc, pipe, pipe->plane_state->triplebuffer_flips);
      if (dc->hwss.apply_ctx_for_surface) dc->hwss.apply_ctx_for_surface(dc, stream, plane_count, context);
    }
    if (dc->hwss.program_front_end_for_ctx) {
      // Called once for the whole state after the loop, whereas apply_ctx_for_surface is called
      // for each head pipe that has a plane.
      dc->hwss.program_front_end_for_ctx(dc, context);
      if (dc->debug.validate_dml_output) {
        for (u32 j = 0; j < pipes; ++j) {
          pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
          hubp* h = pipe->plane_res.hubp;
          if (!pipe->stream || !h || !h->funcs || !h->funcs->validate_dml_output) continue;
          h->funcs->validate_dml_output(h, dc->ctx, &pipe->rq_regs, &pipe->dlg_regs, &pipe->ttu_regs);
        }
      }
    }
  }

  // 12. Fast: flips.
  if (update_type == UPDATE_TYPE_FAST) {
    if (dc->hwss.set_flip_control_gsl) {
      // A separate pass ahead of the address writes: the flip mode of all pipes has to be settled
      // before the first new address goes out.
      for (int i = 0; i < surface_count; ++i) {
        dc_plane_state* plane = srf_updates[i].surface;
        for (u32 j = 0; j < pipes; ++j) {
          pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
          if (pipe->stream == stream && pipe->plane_state == plane)
            dc->hwss.set_flip_control_gsl(pipe, plane->flip_immediate);
        }
      }
    }
    for (int i = 0; i < surface_count; ++i) {
      dc_plane_state* plane = srf_updates[i].surface;
      for (u32 j = 0; j < pipes; ++j) {
        pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
        if (pipe->stream != stream || pipe->plane_state != plane) continue;
        // The buffering mode is written before the address, so that the flip already runs under
        // the new mode.
        if (dc->hwss.program_triplebuffer && dc->debug.enable_tri_buf)
          dc->hwss.program_triplebuffer(dc, pipe, plane->triplebuffer_flips);
        // An update without a flip address leaves this flag clear, and the old address stays in
        // place.
        if (plane->update_flags.bits.addr_update && dc->hwss.update_plane_addr) dc->hwss.update_plane_addr(dc, pipe);
      }
    }
  }

  // 13-15. Unlock, let a DSC change latch, finish the front ends.
  unlock();
  release_dsc_lock();
  // This work has to wait for the unlock, when the new front-end setup can take effect. Fast
  // updates change no front ends and skip it.
  if (update_type != UPDATE_TYPE_FAST && dc->hwss.post_unlock_program_front_end)
    dc->hwss.post_unlock_program_front_end(dc, context);

  // 16. Timing generators that latch only on a manual trigger.
  for (u32 j = 0; j < pipes; ++j) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[j];
    dc_plane_state* plane = pipe->plane_state;
    // Selects the last pipe of each chain, with nothing below it and no further ODM segment, so
    // one chain triggers once. It runs after the unlock, when all the registers to be latched are
    // written.
    if (!plane || pipe->bottom_pipe || pipe->next_odm_pipe || pipe->stream != stream) continue;
    // Also true for full updates, because those set every flag, even for a plane that received no
    // new address.
    if (!plane->update_flags.bits.addr_update || plane->skip_manual_trigger) continue;
    timing_generator* tg = pipe->stream_res.tg;
    if (tg && tg->funcs && tg->funcs->program_manual_trigger) tg->funcs->program_manual_trigger(tg);
  }
}

// Every surface whose own source or destination is empty must come with a
// scaling update that gives it non-empty rectangles.
bool surface_rects_valid(const dc_surface_update* srf_updates, int surface_count) {
  for (int i = 0; i < surface_count; ++i) {
    const dc_plane_state* s = srf_updates[i].surface;
    // A plane from dc_create_plane_state has zeroed rectangles, so its first update always needs
    // scaling information. Afterwards, flips may come without it.
    if (!rect_empty(s->src_rect) && !rect_empty(s->dst_rect)) continue;
    const dc_scaling_info* si = srf_updates[i].scaling_info;
    // The clip rectangle is required here too, although the surface's own clip is not looked at
    // above.
    if (!si || rect_empty(si->src_rect) || rect_empty(si->dst_rect) || rect_empty(si->clip_rect)) {
      DRM_ERROR("Invalid src/dst rects in surface update!\n");
      return false;
    }
  }
  return true;
}

// Builds what the update needs: the classified type and the state to
// program (the current one, or a new validated one for a full update).
bool update_planes_and_stream_state(dc* dc, dc_surface_update* srf_updates, int surface_count,
                                    dc_stream_state* stream, dc_stream_update* stream_update,
                                    surface_update_type* new_update_type, dc_state** new_context) {
  dc_state* context = dc->current_state;
  const dc_stream_status* stream_status = dc_stream_get_status_from_state(context, stream);
  if (!stream_status) {
    // An update with surfaces for an uncommitted stream is a caller's mistake and is reported
    // once; without surfaces it just fails quietly.
    if (surface_count) WARN_ONCE(true, "DC: update for a stream that is not committed\n");
    return false;
  }
  // Runs before classification and copying, so a refusal here leaves the planes and the stream
  // unchanged.
  if (!surface_rects_valid(srf_updates, surface_count)) return false;

  const surface_update_type type =
      dc_check_update_surfaces_for_stream(dc, srf_updates, surface_count, stream_update, stream_status);
  // Follows classification, which has to see the old DSC and scaling values, and precedes building
  // the state, so that the planes are attached to the updated stream.
  if (stream_update) copy_stream_update_to_stream(dc, stream, stream_update);

  if (type == UPDATE_TYPE_FULL) {
    context = dc_create_state(dc);
    if (!context) {
      DRM_ERROR("Failed to allocate new validate context!\n");
      return false;
    }
    // Starts from a copy of the current state, so other streams keep their pipes. All changes go
    // into the copy, and the hardware still matches the current state if a later step fails.
    dc_resource_state_copy_construct(dc->current_state, context);
    dc_plane_state* planes[MAX_SURFACE_UPDATES] = {};
    // Keeps the loop inside the fixed array. Planes beyond MAX_SURFACE_UPDATES are not attached to
    // the new state.
    const int count = surface_count < MAX_SURFACE_UPDATES ? surface_count : MAX_SURFACE_UPDATES;
    for (int i = 0; i < count; ++i) planes[i] = srf_updates[i].surface;
    // Removing all planes and adding them again assigns the pipes afresh. The planes are attached
    // in the order of the updates.
    if (!dc_rem_all_planes_for_stream(dc, stream, context) ||
        !dc_add_all_planes_for_stream(dc, stream, planes, count, context)) {
      DRM_DEBUG_DRIVER("%s():%d\n", "update_planes_and_stream_state", __LINE__);
      dc_release_state(context);
      return false;
    }
  }

  apply_surface_updates(dc, srf_updates, surface_count, type, context);

  // Checked only after the new values are in the planes and the scaling is rebuilt, since the
  // check must judge the new setup. This is the thorough form, unlike the DSC trial. On failure
  // the outputs stay unset and the built state is released.
  if (type == UPDATE_TYPE_FULL && !validate_bandwidth(dc, context, false)) {
    DRM_DEBUG_DRIVER("%s():%d\n", "update_planes_and_stream_state", __LINE__);
    dc_release_state(context);
    return false;
  }
  *new_context = context;
  *new_update_type = type;
  return true;
}

}  // namespace

surface_update_type dc_check_update_surfaces_for_stream(dc* dc, dc_surface_update* updates, int surface_count,
                                                        dc_stream_update* stream_update,
                                                        const dc_stream_status* stream_status) {
  // Flags live in the objects between updates, so they are cleared before the classification adds
  // to them. This makes the function change the planes and the stream even though it only reports
  // a type.
  if (stream_update && stream_update->stream) stream_update->stream->update_flags.raw = 0;
  for (int i = 0; i < surface_count; ++i) updates[i].surface->update_flags.raw = 0;

  const surface_update_type type =
      check_update_surfaces_for_stream(dc, updates, surface_count, stream_update, stream_status);

  // A full update reprograms everything, so all flags are set and no later step is skipped.
  // dsc_changed keeps its true value; setting it as well would bring the DSC lock and its frame
  // waits into every full update.
  if (type == UPDATE_TYPE_FULL) {
    if (stream_update && stream_update->stream) {
      stream_update_flags* su = &stream_update->stream->update_flags;
      const u32 dsc_changed = su->bits.dsc_changed;
      su->raw = 0xFFFFFFFF;
      su->bits.dsc_changed = dsc_changed;
    }
    for (int i = 0; i < surface_count; ++i) updates[i].surface->update_flags.raw = 0xFFFFFFFF;
  }

  if (type == UPDATE_TYPE_FAST) {
    // Clocks a previous update left high come down later, outside the flip.
    clk_mgr* clk = dc->clk_mgr;
    if (clk && dc->current_state) {
      const dc_clocks* state_clks = &dc->current_state->bw_ctx.bw.dcn.clk;
      if (clk->funcs && clk->funcs->are_clock_states_equal) {
        // If the programmed clocks differ from what the current state needs, only the request is
        // noted here. dc_post_update_surfaces_to_stream acts on it.
        if (!clk->funcs->are_clock_states_equal(&clk->clks, state_clks)) dc->optimized_required = true;
      } else if (memcmp(&clk->clks, state_clks, offsetof(dc_clocks, prev_p_state_change_support)) != 0) {
        dc->optimized_required = true;
      }
    }
    // Adds a pending watermark request to the general one, so that a single flag decides whether
    // the later step runs.
    dc->optimized_required = dc->optimized_required || dc->wm_optimized_required;
  }
  return type;
}

bool dc_update_planes_and_stream(dc* dc, dc_surface_update* srf_updates, int surface_count,
                                 dc_stream_state* stream, dc_stream_update* stream_update) {
  // 1. With dynamic pipe split a change in plane count goes through a
  // minimal transition: before adding planes, after removing them.
  bool transition_before = false;
  // At most one of the two flags is set: going from 2 planes to 1 sets transition_after, and 1 to
  // 2 sets transition_before. An equal count, or a policy that avoids splitting, sets neither.
  bool transition_after = false;
  const dc_stream_status* cur_status = dc_stream_get_status_from_state(dc->current_state, stream);
  if (cur_status && dc->debug.pipe_split_policy != MPC_SPLIT_AVOID) {
    if (cur_status->plane_count > surface_count) transition_after = true;
    if (cur_status->plane_count < surface_count) transition_before = true;
  }

  // 2.
  if (transition_before && !commit_minimal_transition_state(dc, dc->current_state)) return false;

  // 3.
  surface_update_type update_type = UPDATE_TYPE_FAST;
  // Filled only on success. It is then either the current state, on which no new reference was
  // taken, or a new one that this function must hand over or release.
  dc_state* context = nullptr;
  if (!update_planes_and_stream_state(dc, srf_updates, surface_count, stream, stream_update, &update_type, &context))
    return false;

  // 4.
  if (transition_after) {
    if (!commit_minimal_transition_state(dc, context)) {
      // Only a state built for this update may be released here; dropping the current one would
      // take away a reference that belongs to the Display Core.
      if (context != dc->current_state) dc_release_state(context);
      return false;
    }
    // Raised because the transition has changed the pipe setup, so the full programming path must
    // run even if the classification was lower.
    update_type = UPDATE_TYPE_FULL;
  }

  // 5, 6.
  commit_planes_for_stream(dc, srf_updates, surface_count, stream, stream_update, update_type, context);
  // Comes after programming, so current_state describes the old setup until the hardware has been
  // given the new one. The creation reference of a new state passes to the Display Core.
  swap_in_state(dc, context, stream);
  return true;
}

// Works from a state supplied by the caller instead of the current one and returns nothing, so
// failures show only in the log. A full update builds on a copy, and the caller's state is then
// neither installed nor modified by the pipe rebuild.
void dc_commit_updates_for_stream(dc* dc, dc_surface_update* srf_updates, int surface_count,
                                  dc_stream_state* stream, dc_stream_update* stream_update, dc_state* state) {
  const dc_stream_status* stream_status = dc_stream_get_status_from_state(dc->current_state, stream);
  const bool is_dcn = dc->ctx && dc->ctx->dce_version >= kFirstDcnVersion;
  dc_state* context = state;

  // 1.
  const surface_update_type update_type =
      dc_check_update_surfaces_for_stream(dc, srf_updates, surface_count, stream_update, stream_status);
  if (update_type == UPDATE_TYPE_FULL) {
    context = dc_create_state(dc);
    if (!context) {
      DRM_ERROR("Failed to allocate new validate context!\n");
      return;
    }
    dc_resource_state_copy_construct(state, context);
    // A pipe that shows another plane than before is programmed in full.
    for (u32 i = 0; i < pipe_limit(dc); ++i) {
      pipe_ctx* new_pipe = &context->res_ctx.pipe_ctx[i];
      const pipe_ctx* old_pipe = dc->current_state ? &dc->current_state->res_ctx.pipe_ctx[i] : nullptr;
      // Only pipes that have a plane on both sides are compared. The mark makes the next
      // classification of that plane full; swap_in_state clears it for the planes of this stream.
      if (new_pipe->plane_state && old_pipe && old_pipe->plane_state && new_pipe->plane_state != old_pipe->plane_state)
        new_pipe->plane_state->force_full_update = true;
    }
  } else if (update_type == UPDATE_TYPE_FAST && is_dcn) {
    // The previous frame has finished: its clocks may come down first.
    dc_post_update_surfaces_to_stream(dc);
  }

  // 2.
  apply_surface_updates(dc, srf_updates, surface_count, update_type, context);
  // Here the surfaces are applied first and the stream second, the reverse of
  // update_planes_and_stream_state; both come before the bandwidth check.
  if (stream_update) copy_stream_update_to_stream(dc, stream, stream_update);

  // 3.
  if (update_type == UPDATE_TYPE_FULL && !validate_bandwidth(dc, context, false)) {
    DRM_ERROR("Mode validation failed for stream update!\n");
    // Drops the only reference to the state built above. The caller's own state is not affected,
    // as this branch is reached by full updates only.
    dc_release_state(context);
    return;
  }

  // 4.
  commit_planes_for_stream(dc, srf_updates, surface_count, stream, stream_update, update_type, context);
  // The dc takes its own reference on the caller's state; a state built
  // here hands its creation reference over.
  if (context != dc->current_state) {
    // swap_in_state takes over one reference. The caller keeps the one it came with, so a second
    // is needed, while a state built here already has one to give.
    if (context == state) dc_retain_state(context);
    swap_in_state(dc, context, stream);
  }

  // 5.
  if (update_type == UPDATE_TYPE_FULL && !is_dcn) dc_post_update_surfaces_to_stream(dc);
}

// Does the delayed half of an update: switches off unused pipes and lowers the clocks once no flip
// is pending. It may be called at any time and returns true on every path, so the result does not
// tell whether the work was done.
bool dc_post_update_surfaces_to_stream(dc* dc) {
  dc_state* context = dc->current_state;
  // Also waits while a seamless-boot stream is left. The request flag stays set, so a later call
  // can still carry it out.
  if (!dc->optimized_required || !context || dc_state_seamless_boot_stream_count(context) > 0) return true;

  // A flip still pending keeps the clocks up until the next call.
  if (dc->hwss.update_pending_status) {
    for (u32 i = 0; i < MAX_PIPES; ++i) {
      pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
      if (!pipe->plane_state) continue;
      // Cleared before each query, because the hook reports by setting it. The first pending flip
      // ends the call with optimized_required untouched.
      pipe->plane_state->status.is_flip_pending = false;
      dc->hwss.update_pending_status(pipe);
      if (pipe->plane_state->status.is_flip_pending) return true;
    }
  }

  for (u32 i = 0; i < pipe_limit(dc); ++i) {
    pipe_ctx* pipe = &context->res_ctx.pipe_ctx[i];
    // A pipe needs both a stream and a plane to count as used. The index is written first, as the
    // disable hook gets only the pipe to identify it.
    if (pipe->stream && pipe->plane_state) continue;
    pipe->pipe_idx = static_cast<u8>(i);
    if (dc->hwss.disable_plane) dc->hwss.disable_plane(dc, pipe);
  }

  // Lowering the clocks comes last, when the unused pipes no longer need bandwidth. Both request
  // flags are then cleared, so repeated calls return at once until a new update asks again.
  if (dc->hwss.optimize_bandwidth) dc->hwss.optimize_bandwidth(dc, context);
  dc->optimized_required = false;
  dc->wm_optimized_required = false;
  return true;
}

}  // namespace orv
