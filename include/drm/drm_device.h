// The DRM device, in the least form the display-mode helpers need until the
// DRM core lands: the mode configuration with its device-level mode check and
// the holder mark of its mutex.  The DRM core replaces this record with its
// own (same names), keeping these members.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_device;
struct drm_display_mode;
enum drm_mode_status : int;

struct drm_mode_config_funcs {
  // Device-wide mode check after the basic rules; may be null.  Must not sleep.
  drm_mode_status (*mode_valid)(drm_device* dev, const drm_display_mode* mode);
};

struct drm_mode_config {
  // Stands for the mode-configuration mutex until the DRM core's mutex
  // exists: `held` is set while the holder has it.  Only the checks that
  // warn when the mutex is not held read it.
  struct {
    bool held;
  } mutex;
  const drm_mode_config_funcs* funcs;
};

struct drm_device {
  drm_mode_config mode_config;
};

inline bool drm_mode_config_mutex_held(const drm_device* dev) { return dev && dev->mode_config.mutex.held; }

}  // namespace orv
