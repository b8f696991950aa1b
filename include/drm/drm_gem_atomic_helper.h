// Plane helpers for drivers whose framebuffers are GEM objects: the default
// plane preparation makes the plane wait for its buffer's exclusive fence;
// shadow plane states keep a kernel mapping of the framebuffer for drivers
// that copy it in software.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/kernel/dma-buf-map.h"

namespace orv {

int drm_gem_plane_helper_prepare_fb(drm_plane* plane, drm_plane_state* state);

struct drm_shadow_plane_state {
  drm_plane_state base;
  dma_buf_map map[4];   // the kernel mapping of each of the framebuffer's objects
  dma_buf_map data[4];  // map advanced by the framebuffer's plane offsets
};

inline drm_shadow_plane_state* to_drm_shadow_plane_state(drm_plane_state* state) {
  return container_of(state, drm_shadow_plane_state, base);
}

void drm_gem_duplicate_shadow_plane_state_base(drm_plane* plane, drm_shadow_plane_state* new_shadow);
drm_plane_state* drm_gem_duplicate_shadow_plane_state(drm_plane* plane);
void drm_gem_destroy_shadow_plane_state_base(drm_shadow_plane_state* shadow);
void drm_gem_destroy_shadow_plane_state(drm_plane* plane, drm_plane_state* state);
void drm_gem_reset_shadow_plane_base(drm_plane* plane, drm_shadow_plane_state* shadow);
void drm_gem_reset_shadow_plane(drm_plane* plane);
int drm_gem_prepare_shadow_fb(drm_plane* plane, drm_plane_state* state);
void drm_gem_cleanup_shadow_fb(drm_plane* plane, drm_plane_state* state);

// The same for a simple display pipe: each passes the pipe's plane.
struct drm_simple_display_pipe;
int drm_gem_simple_kms_prepare_shadow_fb(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);
void drm_gem_simple_kms_cleanup_shadow_fb(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);
void drm_gem_simple_kms_reset_shadow_plane(drm_simple_display_pipe* pipe);
drm_plane_state* drm_gem_simple_kms_duplicate_shadow_plane_state(drm_simple_display_pipe* pipe);
void drm_gem_simple_kms_destroy_shadow_plane_state(drm_simple_display_pipe* pipe, drm_plane_state* plane_state);

}  // namespace orv
