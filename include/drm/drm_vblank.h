// Vertical-blank bookkeeping of CRTCs as the atomic helpers see it: the
// pending event a commit sends when its frame reaches the screen, and the
// per-CRTC vblank references, counts and timestamp constants.
#pragma once

#include "include/drm/drm_file.h"
#include "include/drm/drm_modes.h"

namespace orv {

struct drm_crtc;
struct drm_device;

// Starts with the generic pending event, so freeing it frees the record.
struct drm_pending_vblank_event {
  drm_pending_event base;
  unsigned int pipe;
  u64 sequence;
};

bool drm_dev_has_vblank(const drm_device* dev);
[[nodiscard]] int drm_crtc_vblank_get(drm_crtc* crtc);
void drm_crtc_vblank_put(drm_crtc* crtc);
void drm_crtc_vblank_reset(drm_crtc* crtc);
u64 drm_crtc_vblank_count(drm_crtc* crtc);
// Sends the event now; the caller holds the device's event lock.
void drm_crtc_send_vblank_event(drm_crtc* crtc, drm_pending_vblank_event* e);
void drm_calc_timestamping_constants(drm_crtc* crtc, const drm_display_mode* mode);

}  // namespace orv
