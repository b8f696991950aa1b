// Planes and their colour objects (gamma, transfer functions, 3D LUTs).
// Each starts with one reference; the last release of a plane drops the
// references it holds on its colour objects.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// The one retain routine of the colour objects.
void colour_object_retain(refcount_t* refcount) { refcount_inc(refcount); }

// A plane's page-flip interrupt source is the controller's id plus this.
constexpr u32 kPageFlipSourceBase = 25;

}  // namespace

// Gamma objects come from kvzalloc, so they must be freed with kvfree, as dc_gamma_release does.
// The contents start as zero and the caller owns the one reference.
dc_gamma* dc_create_gamma() {
  auto* gamma = static_cast<dc_gamma*>(kvzalloc(sizeof(dc_gamma), GFP_KERNEL));
  if (!gamma) return nullptr;
  refcount_set(&gamma->refcount, 1);
  return gamma;
}

void dc_gamma_retain(dc_gamma* gamma) {
  if (gamma) colour_object_retain(&gamma->refcount);
}

// Takes the address of the caller's pointer and clears it even when other holders remain, so that
// the pointer cannot be released twice. The transfer function and 3D LUT releases leave this to
// the caller.
void dc_gamma_release(dc_gamma** gamma) {
  if (!gamma || !*gamma) return;
  if (refcount_dec_and_test(&(*gamma)->refcount)) kvfree(*gamma);
  *gamma = nullptr;
}

dc_transfer_func* dc_create_transfer_func() {
  auto* tf = static_cast<dc_transfer_func*>(kvzalloc(sizeof(dc_transfer_func), GFP_KERNEL));
  if (!tf) return nullptr;
  refcount_set(&tf->refcount, 1);
  return tf;
}

void dc_transfer_func_retain(dc_transfer_func* tf) {
  if (tf) colour_object_retain(&tf->refcount);
}

// Does not clear the caller's pointer. An owner that lives on has to set it to null itself, as the
// stream and plane releases do.
void dc_transfer_func_release(dc_transfer_func* tf) {
  if (tf && refcount_dec_and_test(&tf->refcount)) kvfree(tf);
}

dc_3dlut* dc_create_3dlut_func() {
  auto* lut = static_cast<dc_3dlut*>(kvzalloc(sizeof(dc_3dlut), GFP_KERNEL));
  if (!lut) return nullptr;
  refcount_set(&lut->refcount, 1);
  lut->state = 0;
  return lut;
}

void dc_3dlut_func_retain(dc_3dlut* lut) {
  if (lut) colour_object_retain(&lut->refcount);
}

void dc_3dlut_func_release(dc_3dlut* lut) {
  if (lut && refcount_dec_and_test(&lut->refcount)) kvfree(lut);
}

namespace {

// A bypass transfer function, or none when memory is short.
dc_transfer_func* create_bypass_tf() {
  dc_transfer_func* tf = dc_create_transfer_func();
  if (tf) tf->type = TF_TYPE_BYPASS;
  return tf;
}

}  // namespace

// Succeeds even if some colour objects could not be allocated, leaving those pointers null. Code
// that uses a plane's gamma, transfer functions or LUT must therefore test them first.
dc_plane_state* dc_create_plane_state(dc* dc) {
  if (!dc) return nullptr;
  auto* plane = static_cast<dc_plane_state*>(kvzalloc(sizeof(dc_plane_state), GFP_KERNEL));
  if (!plane) return nullptr;

  refcount_set(&plane->refcount, 1);
  plane->ctx = dc->ctx;

  plane->gamma_correction = dc_create_gamma();
  if (plane->gamma_correction) plane->gamma_correction->is_identity = true;
  plane->in_transfer_func = create_bypass_tf();
  plane->in_shaper_func = create_bypass_tf();
  plane->lut3d_func = dc_create_3dlut_func();
  plane->blend_tf = create_bypass_tf();
  return plane;
}

void dc_plane_state_retain(dc_plane_state* plane_state) {
  if (plane_state) refcount_inc(&plane_state->refcount);
}

// Each colour object loses just the plane's own reference, so one that is also held elsewhere
// outlives the plane.
void dc_plane_state_release(dc_plane_state* plane_state) {
  if (!plane_state || !refcount_dec_and_test(&plane_state->refcount)) return;
  dc_gamma_release(&plane_state->gamma_correction);
  dc_transfer_func_release(plane_state->in_transfer_func);
  plane_state->in_transfer_func = nullptr;
  dc_transfer_func_release(plane_state->in_shaper_func);
  plane_state->in_shaper_func = nullptr;
  dc_3dlut_func_release(plane_state->lut3d_func);
  plane_state->lut3d_func = nullptr;
  dc_transfer_func_release(plane_state->blend_tf);
  plane_state->blend_tf = nullptr;
  kvfree(plane_state);
}

// Refreshes the flip state from the hardware before returning. The pointer leads into the plane,
// so it must not be used after the plane is released, and a later call changes what it shows.
const dc_plane_status* dc_plane_get_status(dc_plane_state* plane_state) {
  if (WARN_ON_ONCE(!plane_state || !plane_state->ctx || !plane_state->ctx->dc)) return nullptr;
  dc* dc = plane_state->ctx->dc;
  dc_state* state = dc->current_state;
  if (!state) return nullptr;

  const u32 pipe_count = dc->res_pool ? dc->res_pool->pipe_count : 0;
  bool first = true;
  for (u32 i = 0; i < pipe_count && i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    if (pipe->plane_state != plane_state) continue;
    // The flag is cleared once and then set again by any pipe whose flip
    // the hardware still holds.
    if (first) {
      // Clearing in front of each pipe would lose a pending flip already reported by an earlier
      // pipe of the same plane. If no pipe shows the plane, the old status is returned unchanged.
      plane_state->status.is_flip_pending = false;
      first = false;
    }
    dc->hwss.update_pending_status(pipe);
  }
  return &plane_state->status;
}

// Controller id 1 yields interrupt source 1 + 25 = 26.
void enable_surface_flip_reporting(dc_plane_state* plane_state, u32 controller_id) {
  if (!plane_state) return;
  plane_state->irq_source = static_cast<dc_irq_source>(controller_id + kPageFlipSourceBase);
}

}  // namespace orv
