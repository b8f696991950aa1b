/*
 * Fills a framebuffer object from a creation request, copying size, flags and the pitches and
 * offsets of four planes; a single modifier, the first, is kept for all.
 */
#include "include/drm/drm_modeset_helper.h"

#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/uapi/drm_mode.h"

namespace orv {

void drm_modeset_helper_fill_fb(drm_device* dev, drm_framebuffer* fb, const drm_mode_fb_cmd2* cmd) {
  fb->dev = dev;
  fb->format = drm_get_format_info(dev, cmd);
  fb->width = cmd->width;
  fb->height = cmd->height;
  for (int i = 0; i < 4; i++) {
    fb->pitches[i] = cmd->pitches[i];
    fb->offsets[i] = cmd->offsets[i];
  }
  fb->modifier = cmd->modifier[0];
  fb->flags = cmd->flags;
}

}  // namespace orv
