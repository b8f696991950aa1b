// Small mode-setting helpers: filling a framebuffer record from an
// add-framebuffer request.
#pragma once

namespace orv {

struct drm_device;
struct drm_framebuffer;
struct drm_mode_fb_cmd2;

void drm_modeset_helper_fill_fb(drm_device* dev, drm_framebuffer* fb, const drm_mode_fb_cmd2* cmd);

}  // namespace orv
