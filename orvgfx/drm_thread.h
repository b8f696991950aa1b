// Per-thread DRM files: one DRM file for each address space that sends DRM
// requests through the "DISPLAY" service.
#pragma once

#include "runtime/os/orvaleos.h"

namespace orv {

struct drm_device;

// Every DRM code of the service lands here, on the caller's thread: 0, a
// positive status, or a negative error number.
int drm_thread_dispatch(drm_device* dev, os::service_request* request);

}  // namespace orv
