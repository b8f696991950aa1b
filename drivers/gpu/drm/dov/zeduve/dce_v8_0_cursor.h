// The DCE 8 hardware cursor: the cursor_set2 and cursor_move slots of the
// CRTC tables, their locked inner steps, and the re-apply after a mode set.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct drm_file;

// 0, -22 for a cursor past 128 x 128 or a buffer smaller than the cursor,
// -2 for an unknown handle, or the reservation or pin error.  Modeset locks held.
[[nodiscard]] int dce_v8_0_crtc_cursor_set2(drm_crtc* crtc, drm_file* file_priv, u32 handle, u32 width, u32 height,
                                            s32 hot_x, s32 hot_y);
int dce_v8_0_crtc_cursor_move(drm_crtc* crtc, int x, int y);
void dce_v8_0_lock_cursor(drm_crtc* crtc, bool lock);
void dce_v8_0_show_cursor(drm_crtc* crtc);
int dce_v8_0_cursor_move_locked(drm_crtc* crtc, int x, int y);
// After a mode set: moves and shows the CRTC's cursor again when it has one.
void dce_v8_0_cursor_reset(drm_crtc* crtc);

}  // namespace orv
