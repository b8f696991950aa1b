// Plane helpers for drivers whose framebuffers are GEM objects: the default
// plane preparation makes the plane wait for its buffer's exclusive fence.
#pragma once

namespace orv {

struct drm_plane;
struct drm_plane_state;

int drm_gem_plane_helper_prepare_fb(drm_plane* plane, drm_plane_state* state);

}  // namespace orv
