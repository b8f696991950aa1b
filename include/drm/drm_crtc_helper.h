// Legacy mode setting for display engines that are not atomic drivers: the
// routing lives only in the object links (connector -> encoder -> CRTC ->
// primary framebuffer), and a set-config either updates the scan-out base or
// runs a full mode set through the CRTC and encoder helper tables in a fixed
// order, restoring the previous links and mode when a step fails.
#pragma once

#include "include/drm/drm_crtc.h"

namespace orv {

struct drm_connector;
struct drm_device;
struct drm_encoder;
struct drm_framebuffer;
struct drm_display_mode;
struct drm_modeset_acquire_ctx;

// All modeset locks held by the caller (the legacy request path holds them).
[[nodiscard]] int drm_crtc_helper_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx);
// All modeset locks held; true on success.
bool drm_crtc_helper_set_mode(drm_crtc* crtc, drm_display_mode* mode, int x, int y, drm_framebuffer* old_fb);
// Turns off every encoder and CRTC that no connector reaches; takes all modeset locks.
void drm_crtc_helper_disable_unused(drm_device* dev);
// The same with all modeset locks already held.
void drm_crtc_helper_disable_unused_locked(drm_device* dev);
// The connector funcs' dpms slot: stores the level and derives encoder and CRTC power from it; 0.
int drm_crtc_helper_connector_dpms(drm_connector* connector, int mode);
// Programs every enabled CRTC again with its current mode (after a reset or at resume).
void drm_crtc_helper_resume_force_mode(drm_device* dev);
// Turns every enabled CRTC off through the core's set-config; 0 or the first error.
int drm_crtc_helper_force_disable_all(drm_device* dev);

bool drm_crtc_helper_encoder_in_use(drm_encoder* encoder);
bool drm_crtc_helper_crtc_in_use(drm_crtc* crtc);
int drm_crtc_helper_encoder_dpms_level(drm_encoder* encoder);
int drm_crtc_helper_crtc_dpms_level(drm_crtc* crtc);
void drm_crtc_helper_encoder_disable(drm_encoder* encoder);

}  // namespace orv
