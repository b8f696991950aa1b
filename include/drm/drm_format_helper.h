// Software copies of a clip rectangle of a framebuffer, with conversion
// from XRGB8888 to RGB565, RGB888 or 8-bit gray and byte swapping.
#pragma once

#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_rect.h"

namespace orv {

// Packed destination: consecutive lines of the clip's width.
void drm_fb_memcpy(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip);
// Destination laid out like a buffer of `dst_pitch` bytes per line; the clip
// lands at the same place in it.
void drm_fb_memcpy_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr, const drm_framebuffer* fb,
                           const drm_rect* clip);
void drm_fb_swab(void* dst, const void* src, const drm_framebuffer* fb, const drm_rect* clip, bool cached);
void drm_fb_xrgb8888_to_rgb565(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip,
                               bool swab);
void drm_fb_xrgb8888_to_rgb565_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr,
                                       const drm_framebuffer* fb, const drm_rect* clip, bool swab);
void drm_fb_xrgb8888_to_rgb888_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr,
                                       const drm_framebuffer* fb, const drm_rect* clip);
void drm_fb_xrgb8888_to_gray8(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip);
// 0, or -22 for a pair of formats there is no conversion for.
[[nodiscard]] int drm_fb_blit_rect_dstclip(void* dst, unsigned int dst_pitch, u32 dst_format, const void* vmap,
                                           const drm_framebuffer* fb, const drm_rect* clip);
[[nodiscard]] int drm_fb_blit_dstclip(void* dst, unsigned int dst_pitch, u32 dst_format, const void* vmap,
                                      const drm_framebuffer* fb);

}  // namespace orv
