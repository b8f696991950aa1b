// The DCE 8 hardware cursor: up to 128 x 128 pixels read from a pinned VRAM
// buffer, moved and re-shaped under the cursor update lock, with the hot
// spot kept on the same screen point when it changes.
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_cursor.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"

namespace orv {

namespace r8 = regs::dce8;

namespace {
constexpr u32 CUR_SHOW = 0x04000201;   // enable, 24-bit ARGB mode 2, urgency 4
// Differs from CUR_SHOW only in bit 0, so hiding leaves the mode and urgency fields as they were.
constexpr u32 CUR_HIDE = 0x04000200;
constexpr u32 CUR_UPDATE_LOCK = 0x10000;
constexpr u32 CUR_BYTES_PER_PIXEL = 4;

void hide_cursor(zeduve_device* adev, zeduve_crtc* zc) { WREG32(r8::mmCUR_CONTROL + zc->crtc_offset, CUR_HIDE); }
}  // namespace

// Read-modify-write of the lock bit alone. The lock does not nest: the first unlock ends it, which
// is why the inner move and show steps leave locking to their callers.
void dce_v8_0_lock_cursor(drm_crtc* crtc, bool lock) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  u32 v = RREG32(r8::mmCUR_UPDATE + zc->crtc_offset);
  v = lock ? v | CUR_UPDATE_LOCK : v & ~CUR_UPDATE_LOCK;
  WREG32(r8::mmCUR_UPDATE + zc->crtc_offset, v);
}

// Loads the address from cursor_addr before enabling, so cursor_addr must already hold a pinned
// buffer's address. Call with the update lock held.
void dce_v8_0_show_cursor(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  WREG32(r8::mmCUR_SURFACE_ADDRESS_HIGH + zc->crtc_offset, static_cast<u32>(zc->cursor_addr >> 32));
  WREG32(r8::mmCUR_SURFACE_ADDRESS + zc->crtc_offset, static_cast<u32>(zc->cursor_addr));
  WREG32(r8::mmCUR_CONTROL + zc->crtc_offset, CUR_SHOW);
}

int dce_v8_0_cursor_move_locked(drm_crtc* crtc, int x, int y) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  // Stored before panning and clamping, because later calls feed these values back in; storing the
  // sums would add the panning twice.
  zc->cursor_x = x;
  zc->cursor_y = y;

  // The position is relative to the viewport; add the panning.
  x += crtc->x;
  y += crtc->y;
  DRM_DEBUG("x %d y %d c->x %d c->y %d\n", x, y, crtc->x, crtc->y);

  // Off the top or left edge the engine draws from position 0 and starts
  // reading the image that many pixels in.
  int xorigin = 0, yorigin = 0;
  if (x < 0) {
    // With a maximum width of 128, x = -10 gives position 0 and origin 10, while x = -200 stops at
    // origin 127, the last column.
    xorigin = -x < zc->max_cursor_width - 1 ? -x : zc->max_cursor_width - 1;
    x = 0;
  }
  if (y < 0) {
    yorigin = -y < zc->max_cursor_height - 1 ? -y : zc->max_cursor_height - 1;
    y = 0;
  }
  // Both values are non-negative by now; a negative y would spill its sign bits into the x half.
  WREG32(r8::mmCUR_POSITION + zc->crtc_offset, static_cast<u32>(x) << 16 | static_cast<u32>(y));
  WREG32(r8::mmCUR_HOT_SPOT + zc->crtc_offset, static_cast<u32>(xorigin) << 16 | static_cast<u32>(yorigin));
  // The register takes size minus one: 64 x 64 is written as 0x003F003F.
  WREG32(r8::mmCUR_SIZE + zc->crtc_offset,
         static_cast<u32>(zc->cursor_width - 1) << 16 | static_cast<u32>(zc->cursor_height - 1));
  return 0;
}

int dce_v8_0_crtc_cursor_move(drm_crtc* crtc, int x, int y) {
  dce_v8_0_lock_cursor(crtc, true);
  const int ret = dce_v8_0_cursor_move_locked(crtc, x, y);
  dce_v8_0_lock_cursor(crtc, false);
  return ret;
}

// The new buffer is checked and pinned before any cursor state changes, so each error return
// leaves the old cursor in place. On success the lookup reference and the pin are held through
// cursor_bo until a later call replaces it.
int dce_v8_0_crtc_cursor_set2(drm_crtc* crtc, drm_file* file_priv, u32 handle, u32 width, u32 height, s32 hot_x,
                              s32 hot_y) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  drm_gem_object* obj = nullptr;

  if (!handle) {
    hide_cursor(adev, zc);
  } else {
    if (width > static_cast<u32>(zc->max_cursor_width) || height > static_cast<u32>(zc->max_cursor_height)) {
      DRM_ERROR("bad cursor width or height %d x %d\n", width, height);
      return -EINVAL;
    }
    obj = drm_gem_object_lookup(file_priv, handle);
    if (!obj) {
      DRM_ERROR("Cannot find cursor object %x for crtc %d\n", handle, zc->crtc_id);
      return -ENOENT;
    }
    // The engine reads width x height pixels from the buffer: a smaller
    // buffer would put the VRAM behind it on the screen.
    if (obj->size < static_cast<u64>(width) * height * CUR_BYTES_PER_PIXEL) {
      DRM_ERROR("cursor object %x too small for %d x %d\n", handle, width, height);
      drm_gem_object_put(obj);
      return -EINVAL;
    }
    zeduve_bo* aobj = gem_to_zeduve_bo(obj);
    int ret = zeduve_bo_reserve(aobj, false);
    if (ret) {
      drm_gem_object_put(obj);
      return ret;
    }
    ret = zeduve_bo_pin(aobj, ZEDUVE_GEM_DOMAIN_VRAM);
    // Dropped before the result is tested, so success and failure both leave the buffer
    // unreserved; the pin outlasts the reservation.
    zeduve_bo_unreserve(aobj);
    if (ret) {
      DRM_ERROR("Failed to pin new cursor BO (%d)\n", ret);
      drm_gem_object_put(obj);
      return ret;
    }
    zc->cursor_addr = zeduve_bo_gpu_offset(aobj);

    dce_v8_0_lock_cursor(crtc, true);
    // With the same size and hot spot, only the surface address needs to change.
    if (static_cast<int>(width) != zc->cursor_width || static_cast<int>(height) != zc->cursor_height ||
        hot_x != zc->cursor_hot_x || hot_y != zc->cursor_hot_y) {
      // Uses the old hot spot, so this must precede the assignments below. With cursor_x 100 and
      // hot_x going from 4 to 10, x becomes 94 and the hot point stays at 104.
      const int x = zc->cursor_x + zc->cursor_hot_x - hot_x;
      const int y = zc->cursor_y + zc->cursor_hot_y - hot_y;
      // Set before the move, which programs CUR_SIZE from these fields.
      zc->cursor_width = static_cast<int>(width);
      zc->cursor_height = static_cast<int>(height);
      zc->cursor_hot_x = hot_x;
      zc->cursor_hot_y = hot_y;
      (void)dce_v8_0_cursor_move_locked(crtc, x, y);
    }
    dce_v8_0_show_cursor(crtc);
    dce_v8_0_lock_cursor(crtc, false);
  }

  // Released only after the registers show the new image or hide the cursor. Setting the same
  // buffer again works because its new pin and reference were taken first.
  if (zc->cursor_bo) {
    zeduve_bo* aobj = gem_to_zeduve_bo(zc->cursor_bo);
    if (zeduve_bo_reserve(aobj, true) == 0) {
      zeduve_bo_unpin(aobj);
      zeduve_bo_unreserve(aobj);
    }
    drm_gem_object_put(zc->cursor_bo);
  }
  // Null after a hide, which makes dce_v8_0_cursor_reset do nothing.
  zc->cursor_bo = obj;
  return 0;
}

void dce_v8_0_cursor_reset(drm_crtc* crtc) {
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  if (!zc->cursor_bo) return;
  dce_v8_0_lock_cursor(crtc, true);
  (void)dce_v8_0_cursor_move_locked(crtc, zc->cursor_x, zc->cursor_y);
  dce_v8_0_show_cursor(crtc);
  dce_v8_0_lock_cursor(crtc, false);
}

}  // namespace orv
