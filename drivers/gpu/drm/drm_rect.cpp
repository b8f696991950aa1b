// Rectangles: intersection, clipping with the source scaled alike, scale
// factors, debug lines and rotation with reflection.
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_rect.h"
#include "include/kernel/printk.h"

namespace orv {

// Shrinks r1 in place to its overlap with r2. Rectangles that do not meet leave r1 inverted rather
// than zeroed: x 0..10 against 20..30 gives x1 = 20 and x2 = 10, so callers must go by the return
// value.
bool drm_rect_intersect(drm_rect* r1, const drm_rect* r2) {
  r1->x1 = r1->x1 > r2->x1 ? r1->x1 : r2->x1;
  r1->y1 = r1->y1 > r2->y1 ? r1->y1 : r2->y1;
  r1->x2 = r1->x2 < r2->x2 ? r1->x2 : r2->x2;
  r1->y2 = r1->y2 < r2->y2 ? r1->y2 : r2->y2;
  return drm_rect_visible(r1);
}

namespace {

// The source size left after clipping `clip` of the destination's `dst`
// pixels, keeping the scaling direction.
u32 clip_scaled(s64 src, s64 dst, s64 clip) {
  if (dst == 0) return 0;
  // A clip larger than the whole size would make dst - clip negative and wrap in the unsigned
  // product; capped, it leaves a size of 0.
  if (clip > dst) clip = dst;
  // With src in 16.16 and dst in whole pixels, clipping 50 of 200 pixels from src = 100 << 16
  // leaves 6553600 * 150 / 200 = 4915200, which is 75 << 16.
  const u64 tmp = static_cast<u64>(src) * static_cast<u64>(dst - clip);
  // Upscaling rounds up so it never turns into downscaling, and the reverse.
  if (src < (dst << 16)) return static_cast<u32>((tmp + static_cast<u64>(dst) - 1) / static_cast<u64>(dst));
  return static_cast<u32>(tmp / static_cast<u64>(dst));
}

int calc_scale(int src, int dst) {
  if (WARN_ON(src < 0 || dst < 0)) return -EINVAL;
  if (dst == 0) return 0;
  // Downscaling rounds up and the rest truncates, so a slight downscale is not taken for 1:1: src
  // = 131073 over dst = 2 gives 65537, where truncation would give 65536.
  if (static_cast<s64>(src) > (static_cast<s64>(dst) << 16))
    return static_cast<int>((static_cast<s64>(src) + dst - 1) / dst);
  return src / dst;
}

int check_scale(int scale, int dst, int min, int max) {
  if (scale < 0 || dst == 0) return scale;  // errors and empty destinations pass as they are
  if (scale < min || scale > max) return -ERANGE;
  return scale;
}

}  // namespace

// Trims one edge after another, each time measuring the rectangles as already trimmed. The source
// is recomputed before the matching destination edge moves, because clip_scaled needs the old
// destination size. Left and top cuts hold the far source edge still, right and bottom cuts the
// near one.
bool drm_rect_clip_scaled(drm_rect* src, drm_rect* dst, const drm_rect* clip) {
  // Widened to 64 bits so that the difference of two extreme coordinates cannot overflow.
  s64 diff = static_cast<s64>(clip->x1) - dst->x1;
  if (diff > 0) {
    const u32 new_src_w = clip_scaled(drm_rect_width(src), drm_rect_width(dst), diff);
    src->x1 = src->x2 - static_cast<s32>(new_src_w);
    dst->x1 = clip->x1;
  }
  diff = static_cast<s64>(clip->y1) - dst->y1;
  if (diff > 0) {
    const u32 new_src_h = clip_scaled(drm_rect_height(src), drm_rect_height(dst), diff);
    src->y1 = src->y2 - static_cast<s32>(new_src_h);
    dst->y1 = clip->y1;
  }
  diff = static_cast<s64>(dst->x2) - clip->x2;
  if (diff > 0) {
    const u32 new_src_w = clip_scaled(drm_rect_width(src), drm_rect_width(dst), diff);
    src->x2 = src->x1 + static_cast<s32>(new_src_w);
    dst->x2 = clip->x2;
  }
  diff = static_cast<s64>(dst->y2) - clip->y2;
  if (diff > 0) {
    const u32 new_src_h = clip_scaled(drm_rect_height(src), drm_rect_height(dst), diff);
    src->y2 = src->y1 + static_cast<s32>(new_src_h);
    dst->y2 = clip->y2;
  }
  return drm_rect_visible(dst);
}

int drm_rect_calc_hscale(const drm_rect* src, const drm_rect* dst, int min_hscale, int max_hscale) {
  return check_scale(calc_scale(drm_rect_width(src), drm_rect_width(dst)), drm_rect_width(dst), min_hscale,
                     max_hscale);
}

int drm_rect_calc_vscale(const drm_rect* src, const drm_rect* dst, int min_vscale, int max_vscale) {
  return check_scale(calc_scale(drm_rect_height(src), drm_rect_height(dst)), drm_rect_height(dst), min_vscale,
                     max_vscale);
}

void drm_rect_debug_print(const char* prefix, const drm_rect* r, bool fixed_point) {
  if (fixed_point) {
    // Turns the low 16 bits into six decimals: 1000000 / 65536 reduces to 15625 / 1024, so 0x8000
    // becomes 500000. The largest product, 65535 * 15625, still fits in 32 bits.
    const auto frac = [](s32 v) { return static_cast<unsigned>(((static_cast<u32>(v) & 0xffff) * 15625) >> 10); };
    DRM_DEBUG_KMS("%s%d.%06ux%d.%06u%+d.%06u%+d.%06u\n", prefix, drm_rect_width(r) >> 16, frac(drm_rect_width(r)),
                  drm_rect_height(r) >> 16, frac(drm_rect_height(r)), r->x1 >> 16, frac(r->x1), r->y1 >> 16,
                  frac(r->y1));
  } else {
    DRM_DEBUG_KMS("%s%dx%d%+d%+d\n", prefix, drm_rect_width(r), drm_rect_height(r), r->x1, r->y1);
  }
}

// Reflects first and rotates second; width and height are those of the space before rotation. For
// 90 degrees and width 100, x 10..30 and y 5..15 become x 5..15 and y 70..90.
void drm_rect_rotate(drm_rect* r, int width, int height, unsigned int rotation) {
  drm_rect tmp;
  if (rotation & (DRM_MODE_REFLECT_X | DRM_MODE_REFLECT_Y)) {
    tmp = *r;
    if (rotation & DRM_MODE_REFLECT_X) {
      // Mirroring swaps the edges, so the old x2 yields the new x1 and the order x1 <= x2
      // survives. The copy is needed because x1 is overwritten before x2 is worked out from it.
      r->x1 = width - tmp.x2;
      r->x2 = width - tmp.x1;
    }
    if (rotation & DRM_MODE_REFLECT_Y) {
      r->y1 = height - tmp.y2;
      r->y2 = height - tmp.y1;
    }
  }
  switch (rotation & DRM_MODE_ROTATE_MASK) {
    case DRM_MODE_ROTATE_90:
      tmp = *r;
      r->x1 = tmp.y1;
      r->x2 = tmp.y2;
      r->y1 = width - tmp.x2;
      r->y2 = width - tmp.x1;
      break;
    case DRM_MODE_ROTATE_180:
      tmp = *r;
      r->x1 = width - tmp.x2;
      r->x2 = width - tmp.x1;
      r->y1 = height - tmp.y2;
      r->y2 = height - tmp.y1;
      break;
    case DRM_MODE_ROTATE_270:
      tmp = *r;
      r->x1 = height - tmp.y2;
      r->x2 = height - tmp.y1;
      r->y1 = tmp.x1;
      r->y2 = tmp.x2;
      break;
    default:
      break;
  }
}

// Undoes drm_rect_rotate when given the same width, height and rotation, so the rotation comes off
// first and the reflection last. For 90 degrees and width 100, x 5..15 and y 70..90 return to x
// 10..30 and y 5..15.
void drm_rect_rotate_inv(drm_rect* r, int width, int height, unsigned int rotation) {
  drm_rect tmp;
  switch (rotation & DRM_MODE_ROTATE_MASK) {
    case DRM_MODE_ROTATE_90:
      tmp = *r;
      r->x1 = width - tmp.y2;
      r->x2 = width - tmp.y1;
      r->y1 = tmp.x1;
      r->y2 = tmp.x2;
      break;
    case DRM_MODE_ROTATE_180:
      tmp = *r;
      r->x1 = width - tmp.x2;
      r->x2 = width - tmp.x1;
      r->y1 = height - tmp.y2;
      r->y2 = height - tmp.y1;
      break;
    case DRM_MODE_ROTATE_270:
      tmp = *r;
      r->x1 = tmp.y1;
      r->x2 = tmp.y2;
      r->y1 = height - tmp.x2;
      r->y2 = height - tmp.x1;
      break;
    default:
      break;
  }
  if (rotation & (DRM_MODE_REFLECT_X | DRM_MODE_REFLECT_Y)) {
    tmp = *r;
    if (rotation & DRM_MODE_REFLECT_X) {
      r->x1 = width - tmp.x2;
      r->x2 = width - tmp.x1;
    }
    if (rotation & DRM_MODE_REFLECT_Y) {
      r->y1 = height - tmp.y2;
      r->y2 = height - tmp.y1;
    }
  }
}

}  // namespace orv
