// The ATOMIC request: its record, flags and page-flip event record.
#pragma once

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_vblank.h"
#include "include/uapi/drm_mode.h"

namespace orv {

// DRM_MODE_PAGE_FLIP_ASYNC (0x2) is the helpers' page-flip flag.
inline constexpr u32 DRM_MODE_ATOMIC_TEST_ONLY = 0x100;
inline constexpr u32 DRM_MODE_ATOMIC_NONBLOCK = 0x200;
inline constexpr u32 DRM_MODE_ATOMIC_ALLOW_MODESET = 0x400;
inline constexpr u32 DRM_MODE_ATOMIC_FLAGS =
    DRM_MODE_PAGE_FLIP_EVENT | DRM_MODE_PAGE_FLIP_ASYNC | DRM_MODE_ATOMIC_TEST_ONLY | DRM_MODE_ATOMIC_NONBLOCK |
    DRM_MODE_ATOMIC_ALLOW_MODESET;

struct drm_mode_atomic {
  u32 flags;
  u32 count_objs;
  u64 objs_ptr;         // u32 object ids, one per object
  u64 count_props_ptr;  // u32 property counts, one per object
  u64 props_ptr;        // u32 property ids, all objects' one after the other
  u64 prop_values_ptr;  // u64 values, parallel to the property ids
  u64 reserved;         // must be 0
  u64 user_data;        // copied into every page-flip event
};
static_assert(sizeof(drm_mode_atomic) == 56);
static_assert(offsetof(drm_mode_atomic, objs_ptr) == 8 && offsetof(drm_mode_atomic, props_ptr) == 24 &&
              offsetof(drm_mode_atomic, reserved) == 40 && offsetof(drm_mode_atomic, user_data) == 48);

int drm_mode_atomic_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
