/*
 * Gives a plane a state that also carries kernel mappings of its framebuffer, so that the CPU can
 * read the pixels. Reset and duplicate allocate such a state, prepare attaches the buffer's
 * exclusive fence and maps the framebuffer, cleanup unmaps it, and destroy frees the state. The
 * DRM core sees only the embedded base, so a state passed to the shadow functions must sit inside
 * a drm_shadow_plane_state. The simple-pipe functions forward to the pipe's plane.
 */
#include "include/drm/drm_gem_atomic_helper.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_simple_kms_helper.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/slab.h"

namespace orv {

int drm_gem_plane_helper_prepare_fb(drm_plane*, drm_plane_state* state) {
  if (!state->fb) return 0;
  drm_gem_object* obj = state->fb->obj[0];
  if (!obj) return 0;
  // The exclusive fence is read without the reservation lock; the reference
  // is taken with a retry should the fence change meanwhile.
  rcu_read_lock();
  dma_fence* fence = dma_fence_get_rcu_safe(&obj->resv->fence_excl);
  rcu_read_unlock();
  // Takes over the reference, or drops it when the state has a fence already.
  drm_atomic_set_fence_for_plane(state, fence);
  return 0;
}

void drm_gem_duplicate_shadow_plane_state_base(drm_plane* plane, drm_shadow_plane_state* new_shadow) {
  drm_atomic_helper_plane_duplicate_state_base(plane, &new_shadow->base);
}

drm_plane_state* drm_gem_duplicate_shadow_plane_state(drm_plane* plane) {
  if (!plane->state) return nullptr;
  auto* shadow = static_cast<drm_shadow_plane_state*>(kzalloc(sizeof(drm_shadow_plane_state), GFP_KERNEL));
  if (!shadow) return nullptr;
  // Only the base is filled from the old state. The mappings stay zeroed until
  // drm_gem_prepare_shadow_fb makes new ones.
  drm_gem_duplicate_shadow_plane_state_base(plane, shadow);
  return &shadow->base;
}

void drm_gem_destroy_shadow_plane_state_base(drm_shadow_plane_state* shadow) {
  drm_atomic_helper_plane_destroy_state_base(&shadow->base);
}

void drm_gem_destroy_shadow_plane_state(drm_plane*, drm_plane_state* state) {
  drm_shadow_plane_state* shadow = to_drm_shadow_plane_state(state);
  // The base cleanup works on fields inside the memory freed next, so it comes first. Mappings
  // aren't undone here; drm_gem_cleanup_shadow_fb must have done that.
  drm_gem_destroy_shadow_plane_state_base(shadow);
  kfree(shadow);
}

void drm_gem_reset_shadow_plane_base(drm_plane* plane, drm_shadow_plane_state* shadow) {
  drm_atomic_helper_plane_reset_base(plane, &shadow->base);
}

void drm_gem_reset_shadow_plane(drm_plane* plane) {
  if (plane->state) {
    drm_gem_destroy_shadow_plane_state(plane, plane->state);
    // If the allocation below fails, the plane is left without a state instead of pointing at
    // freed memory, and duplicating it then returns null.
    plane->state = nullptr;
  }
  auto* shadow = static_cast<drm_shadow_plane_state*>(kzalloc(sizeof(drm_shadow_plane_state), GFP_KERNEL));
  if (!shadow) return;
  drm_gem_reset_shadow_plane_base(plane, shadow);
}

int drm_gem_prepare_shadow_fb(drm_plane* plane, drm_plane_state* state) {
  drm_shadow_plane_state* shadow = to_drm_shadow_plane_state(state);
  if (!state->fb) return 0;
  const int ret = drm_gem_plane_helper_prepare_fb(plane, state);
  if (ret) return ret;
  // map keeps the addresses needed for unmapping, while data gets the same ones moved to where
  // each plane's pixels start.
  return drm_gem_fb_vmap(state->fb, shadow->map, shadow->data);
}

void drm_gem_cleanup_shadow_fb(drm_plane*, drm_plane_state* state) {
  if (!state->fb) return;
  drm_gem_fb_vunmap(state->fb, to_drm_shadow_plane_state(state)->map);
}

int drm_gem_simple_kms_prepare_shadow_fb(drm_simple_display_pipe* pipe, drm_plane_state* plane_state) {
  return drm_gem_prepare_shadow_fb(&pipe->plane, plane_state);
}

void drm_gem_simple_kms_cleanup_shadow_fb(drm_simple_display_pipe* pipe, drm_plane_state* plane_state) {
  drm_gem_cleanup_shadow_fb(&pipe->plane, plane_state);
}

void drm_gem_simple_kms_reset_shadow_plane(drm_simple_display_pipe* pipe) { drm_gem_reset_shadow_plane(&pipe->plane); }

drm_plane_state* drm_gem_simple_kms_duplicate_shadow_plane_state(drm_simple_display_pipe* pipe) {
  return drm_gem_duplicate_shadow_plane_state(&pipe->plane);
}

void drm_gem_simple_kms_destroy_shadow_plane_state(drm_simple_display_pipe* pipe, drm_plane_state* plane_state) {
  drm_gem_destroy_shadow_plane_state(&pipe->plane, plane_state);
}

}  // namespace orv
