// Rectangles in whole pixels (destinations) or 16.16 fixed point (sources):
// intersection, scaled clipping, scale factors and rotation.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_rect {
  s32 x1, y1, x2, y2;  // [x1, x2) x [y1, y2)
};

inline s32 drm_rect_width(const drm_rect* r) { return r->x2 - r->x1; }
inline s32 drm_rect_height(const drm_rect* r) { return r->y2 - r->y1; }
inline bool drm_rect_visible(const drm_rect* r) { return drm_rect_width(r) > 0 && drm_rect_height(r) > 0; }

bool drm_rect_intersect(drm_rect* r1, const drm_rect* r2);
bool drm_rect_clip_scaled(drm_rect* src, drm_rect* dst, const drm_rect* clip);
int drm_rect_calc_hscale(const drm_rect* src, const drm_rect* dst, int min_hscale, int max_hscale);
int drm_rect_calc_vscale(const drm_rect* src, const drm_rect* dst, int min_vscale, int max_vscale);
void drm_rect_debug_print(const char* prefix, const drm_rect* r, bool fixed_point);
void drm_rect_rotate(drm_rect* r, int width, int height, unsigned int rotation);
void drm_rect_rotate_inv(drm_rect* r, int width, int height, unsigned int rotation);

}  // namespace orv
