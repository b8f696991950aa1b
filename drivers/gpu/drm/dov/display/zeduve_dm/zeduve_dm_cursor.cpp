// The display manager's cursor planes: each update of a CRTC's cursor plane
// becomes the stream's cursor attributes (image address, size, pitch,
// format) and position (with the hotspot that keeps a cursor partly off the
// top or left edge in place).  Updates come from the commit tail and from
// the asynchronous plane update of legacy cursor moves; the Display Core
// calls run under `dc_lock`, which also keeps the OS cursor hooks out.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace {

// Attribute flag: the cursor's degamma goes through the pixel processor's
// sRGB ROM.
constexpr u32 kCursorDegammaRomEnable = 1u << 7;

}  // namespace

int get_cursor_position(drm_plane* plane, drm_crtc* crtc, dc_cursor_position* position) {
  *position = dc_cursor_position{};
  if (!crtc || !plane->state->fb) return 0;
  const zeduve_crtc* acrtc = to_zeduve_crtc(crtc);
  const drm_plane_state* s = plane->state;
  const int max_w = acrtc->max_cursor_width, max_h = acrtc->max_cursor_height;
  if (static_cast<s64>(s->crtc_w) > max_w || static_cast<s64>(s->crtc_h) > max_h) {
    DRM_ERROR("%s: bad cursor width or height %d x %d\n", "get_cursor_position", static_cast<int>(s->crtc_w),
              static_cast<int>(s->crtc_h));
    return -EINVAL;
  }
  int x = s->crtc_x, y = s->crtc_y;
  // Entirely above or left of the screen: the cursor stays off.
  if (x <= -max_w || y <= -max_h) return 0;
  int xorigin = 0, yorigin = 0;
  if (x < 0) {
    xorigin = -x < max_w - 1 ? -x : max_w - 1;
    x = 0;
  }
  if (y < 0) {
    yorigin = -y < max_h - 1 ? -y : max_h - 1;
    y = 0;
  }
  position->enable = true;
  position->translate_by_source = true;
  position->x = static_cast<u32>(x);
  position->y = static_cast<u32>(y);
  position->x_hotspot = static_cast<u32>(xorigin);
  position->y_hotspot = static_cast<u32>(yorigin);
  return 0;
}

void handle_cursor_update(drm_plane* plane, drm_plane_state* old_plane_state) {
  zeduve_device* adev = drm_to_adev(plane->dev);
  drm_framebuffer* fb = plane->state->fb;
  if (!fb && !(old_plane_state && old_plane_state->fb)) return;
  drm_crtc* crtc = fb ? plane->state->crtc : old_plane_state->crtc;
  zeduve_crtc* acrtc = crtc ? to_zeduve_crtc(crtc) : nullptr;
  const dm_crtc_state* crtc_state = crtc && crtc->state ? to_dm_crtc_state(crtc->state) : nullptr;
  const u64 address = fb ? to_zeduve_framebuffer(fb)->address : 0;

  dc_cursor_position position;
  if (get_cursor_position(plane, crtc, &position)) return;

  if (!position.enable) {
    // Off screen or no image: the stream's cursor is switched off.
    if (crtc_state && crtc_state->stream) {
      mutex_lock(&adev->dm.dc_lock);
      dc_stream_set_cursor_position(crtc_state->stream, &position);
      mutex_unlock(&adev->dm.dc_lock);
    }
    return;
  }

  acrtc->cursor_width = static_cast<int>(plane->state->crtc_w);
  acrtc->cursor_height = static_cast<int>(plane->state->crtc_h);

  dc_cursor_attributes attributes{};
  attributes.address = address;
  attributes.width = plane->state->crtc_w;
  attributes.height = plane->state->crtc_h;
  attributes.color_format = CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;
  attributes.attribute_flags = 0;
  if (crtc_state && crtc_state->degamma_is_srgb && adev->dm.dc &&
      (adev->dm.dc->caps.color.dpp & DC_COLOR_CAPS_GAMMA_CORR))
    attributes.attribute_flags |= kCursorDegammaRomEnable;
  const u8 cpp = fb->format ? fb->format->char_per_block[0] : 0;
  attributes.pitch = cpp ? fb->pitches[0] / cpp : 0;

  if (crtc_state && crtc_state->stream) {
    mutex_lock(&adev->dm.dc_lock);
    if (!dc_stream_set_cursor_attributes(crtc_state->stream, &attributes))
      DRM_ERROR("DC failed to set cursor attributes\n");
    if (!dc_stream_set_cursor_position(crtc_state->stream, &position))
      DRM_ERROR("DC failed to set cursor position\n");
    mutex_unlock(&adev->dm.dc_lock);
  }
}

void dm_commit_cursors(drm_atomic_state* state) {
  const int n = state->dev->mode_config.num_total_plane;
  for (int i = 0; i < n; ++i) {
    __drm_planes_state& e = state->planes[i];
    if (e.ptr && e.ptr->type == DRM_PLANE_TYPE_CURSOR) handle_cursor_update(e.ptr, e.old_state);
  }
}

void dm_plane_atomic_async_update(drm_plane* plane, drm_atomic_state* state) {
  drm_plane_state* new_state = drm_atomic_get_new_plane_state(state, plane);
  drm_plane_state* old_state = drm_atomic_get_old_plane_state(state, plane);
  if (!new_state) return;
  drm_plane_state* cur = plane->state;
  // The new state, freed with the transaction, takes the previous
  // framebuffer (and its reference) along.
  drm_framebuffer* fb = cur->fb;
  cur->fb = new_state->fb;
  new_state->fb = fb;
  cur->src_x = new_state->src_x;
  cur->src_y = new_state->src_y;
  cur->src_w = new_state->src_w;
  cur->src_h = new_state->src_h;
  cur->crtc_x = new_state->crtc_x;
  cur->crtc_y = new_state->crtc_y;
  cur->crtc_w = new_state->crtc_w;
  cur->crtc_h = new_state->crtc_h;
  handle_cursor_update(plane, old_state);
}

}  // namespace orv
