// Plane blending: opacity, rotation, stacking position and blend mode
// properties, and the normalisation of stacking positions in a transaction.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_plane.h"

namespace orv {

inline constexpr u16 DRM_BLEND_ALPHA_OPAQUE = 0xffff;

enum drm_plane_blend_mode : u16 {
  DRM_MODE_BLEND_PREMULTI = 0,
  DRM_MODE_BLEND_COVERAGE = 1,
  DRM_MODE_BLEND_PIXEL_NONE = 2,
};

[[nodiscard]] int drm_plane_create_alpha_property(drm_plane* plane);
[[nodiscard]] int drm_plane_create_rotation_property(drm_plane* plane, unsigned int rotation,
                                                     unsigned int supported_rotations);
// The rotation that shows the same picture using only supported bits.
unsigned int drm_rotation_simplify(unsigned int rotation, unsigned int supported_rotations);
[[nodiscard]] int drm_plane_create_zpos_property(drm_plane* plane, unsigned int zpos, unsigned int min,
                                                 unsigned int max);
[[nodiscard]] int drm_plane_create_zpos_immutable_property(drm_plane* plane, unsigned int zpos);
// Gives the planes of every CRTC whose planes or stacking changed their
// normalised positions 0, 1, 2 ... (by zpos, then by object id).
[[nodiscard]] int drm_atomic_normalize_zpos(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_plane_create_blend_mode_property(drm_plane* plane, unsigned int supported_modes);

}  // namespace orv
