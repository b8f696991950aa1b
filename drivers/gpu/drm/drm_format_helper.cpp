// Framebuffer clip copies and pixel format conversion in software.
#include "include/drm/drm_format_helper.h"

#include "include/drm/drm_fourcc.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Copies a clip rectangle out of a framebuffer's CPU mapping, either unchanged or converted from
// 32-bit XRGB8888 to a smaller format. The functions share one pattern: clip_offset finds the
// first source pixel, then a loop handles one line per step and moves the source on by pitches[0].
// Functions with dstclip in their name place the clip at its own x and y inside a destination with
// its own pitch, while the others pack the lines from the start of dst. The converters work
// through a one-line kmalloc buffer, and the blit functions at the end pick a dstclip function by
// format pair.
unsigned int fb_cpp(const drm_framebuffer* fb) { return fb->format->char_per_block[0]; }

// Byte offset of the clip's top-left pixel: with x1 = 10, y1 = 2, a pitch of 4096 and cpp 4 it is
// 8192 + 40 = 8232. The coordinates must not be negative, because the cast to size_t would turn
// them into huge offsets.
size_t clip_offset(const drm_rect* clip, unsigned int pitch, unsigned int cpp) {
  return static_cast<size_t>(clip->y1) * pitch + static_cast<size_t>(clip->x1) * cpp;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops the X byte. 0xFF8040 gives 0xF800
// | 0x0400 | 0x0008 = 0xFC08, or 0x08FC with swab.
u16 rgb565(u32 p, bool swab) {
  u16 v = static_cast<u16>(((p & 0xF80000) >> 8) | ((p & 0xFC00) >> 5) | ((p & 0xF8) >> 3));
  return swab ? static_cast<u16>((v << 8) | (v >> 8)) : v;
}

// Assembles the pixel byte by byte, so the result does not depend on the CPU's byte order and p
// needs no alignment. The cast on p[3] keeps its top bit out of the sign bit of int.
u32 load32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Stores the low byte first on any CPU: 0xFC08 goes out as 08 FC, and as FC 08 when rgb565 has
// swapped it.
void line_to_rgb565(u8* dst, const u8* src, unsigned int pixels, bool swab) {
  for (unsigned int x = 0; x < pixels; x++) {
    u16 v = rgb565(load32(src + 4 * x), swab);
    dst[2 * x] = static_cast<u8>(v);
    dst[2 * x + 1] = static_cast<u8>(v >> 8);
  }
}

void line_to_rgb888(u8* dst, const u8* src, unsigned int pixels) {
  for (unsigned int x = 0; x < pixels; x++) {
    dst[3 * x] = src[4 * x];          // blue
    dst[3 * x + 1] = src[4 * x + 1];  // green
    dst[3 * x + 2] = src[4 * x + 2];  // red
  }
}

}  // namespace

// Drops the source's line padding: a clip 100 pixels wide at 4 bytes per pixel gives lines exactly
// 400 bytes apart. dst must hold clip height times len bytes, and a clip with y1 >= y2 copies
// nothing.
void drm_fb_memcpy(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip) {
  const unsigned int cpp = fb_cpp(fb);
  const size_t len = static_cast<size_t>(drm_rect_width(clip)) * cpp;
  const u8* src = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], cpp);
  u8* d = static_cast<u8*>(dst);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    memcpy(d, src, len);
    src += fb->pitches[0];
    d += len;
  }
}

// The same cpp serves both offsets, so the destination must use the framebuffer's pixel size.
// Bytes of dst outside the clip keep their old content.
void drm_fb_memcpy_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr, const drm_framebuffer* fb,
                           const drm_rect* clip) {
  const unsigned int cpp = fb_cpp(fb);
  const size_t len = static_cast<size_t>(drm_rect_width(clip)) * cpp;
  const u8* src = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], cpp);
  u8* d = static_cast<u8*>(dst) + clip_offset(clip, dst_pitch, cpp);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    memcpy(d, src, len);
    src += fb->pitches[0];
    d += dst_pitch;
  }
}

// Reverses the bytes within each pixel and writes packed lines. With cached set the source is read
// directly; otherwise each line is first fetched with one memcpy.
void drm_fb_swab(void* dst, const void* src, const drm_framebuffer* fb, const drm_rect* clip, bool cached) {
  const unsigned int cpp = fb_cpp(fb);
  if (cpp != 2 && cpp != 4) {
    WARN_ON_ONCE(1);
    return;
  }
  const unsigned int pixels = static_cast<unsigned int>(drm_rect_width(clip));
  const size_t len = static_cast<size_t>(pixels) * cpp;
  // A failed allocation is no error here: buf stays null and the loop reads the source directly,
  // with the same result.
  u8* buf = cached ? nullptr : static_cast<u8*>(kmalloc(len, GFP_KERNEL));
  const u8* s = static_cast<const u8*>(src) + clip_offset(clip, fb->pitches[0], cpp);
  u8* d = static_cast<u8*>(dst);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    const u8* line = s;
    if (buf) {
      memcpy(buf, s, len);
      line = buf;
    }
    // With cpp 4 the bytes 1 2 3 4 become 4 3 2 1. Without buf the source line must not overlap d,
    // since d[0] is written before line[0] is read.
    for (unsigned int x = 0; x < pixels; x++)
      for (unsigned int b = 0; b < cpp; b++) d[x * cpp + b] = line[x * cpp + cpp - 1 - b];
    s += fb->pitches[0];
    d += len;
  }
  kfree(buf);
}

// Fetches each source line into buf with one memcpy and converts from there, so the framebuffer is
// not read byte by byte. The source is taken as 4 bytes per pixel whatever fb->format says.
void drm_fb_xrgb8888_to_rgb565(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip,
                               bool swab) {
  const unsigned int pixels = static_cast<unsigned int>(drm_rect_width(clip));
  u8* buf = static_cast<u8*>(kmalloc(static_cast<size_t>(pixels) * 4, GFP_KERNEL));
  if (!buf) return;
  const u8* s = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], 4);
  u8* d = static_cast<u8*>(dst);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    memcpy(buf, s, static_cast<size_t>(pixels) * 4);
    line_to_rgb565(d, buf, pixels, swab);
    s += fb->pitches[0];
    d += static_cast<size_t>(pixels) * 2;
  }
  kfree(buf);
}

// Here buf sits on the destination side: the line is converted into it and reaches dst in a single
// memcpy.
void drm_fb_xrgb8888_to_rgb565_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr,
                                       const drm_framebuffer* fb, const drm_rect* clip, bool swab) {
  const unsigned int pixels = static_cast<unsigned int>(drm_rect_width(clip));
  u8* buf = static_cast<u8*>(kmalloc(static_cast<size_t>(pixels) * 2, GFP_KERNEL));
  if (!buf) return;
  const u8* s = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], 4);
  // Source and destination need different pixel sizes for the same clip: x1 = 10 lies 40 bytes
  // into a source line but 20 bytes into a destination line.
  u8* d = static_cast<u8*>(dst) + clip_offset(clip, dst_pitch, 2);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    line_to_rgb565(buf, s, pixels, swab);
    memcpy(d, buf, static_cast<size_t>(pixels) * 2);
    s += fb->pitches[0];
    d += dst_pitch;
  }
  kfree(buf);
}

void drm_fb_xrgb8888_to_rgb888_dstclip(void* dst, unsigned int dst_pitch, const void* vaddr,
                                       const drm_framebuffer* fb, const drm_rect* clip) {
  const unsigned int pixels = static_cast<unsigned int>(drm_rect_width(clip));
  u8* buf = static_cast<u8*>(kmalloc(static_cast<size_t>(pixels) * 3, GFP_KERNEL));
  if (!buf) return;
  const u8* s = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], 4);
  // Three bytes per destination pixel, so x1 = 10 lands 30 bytes into the line.
  u8* d = static_cast<u8*>(dst) + clip_offset(clip, dst_pitch, 3);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    line_to_rgb888(buf, s, pixels);
    memcpy(d, buf, static_cast<size_t>(pixels) * 3);
    s += fb->pitches[0];
    d += dst_pitch;
  }
  kfree(buf);
}

void drm_fb_xrgb8888_to_gray8(void* dst, const void* vaddr, const drm_framebuffer* fb, const drm_rect* clip) {
  // Unlike the other converters here, this one checks the source format itself and leaves dst
  // untouched on a mismatch.
  if (WARN_ON(fb->format->format != DRM_FORMAT_XRGB8888)) return;
  const unsigned int pixels = static_cast<unsigned int>(drm_rect_width(clip));
  u8* buf = static_cast<u8*>(kmalloc(static_cast<size_t>(pixels) * 4, GFP_KERNEL));
  if (!buf) return;
  const u8* s = static_cast<const u8*>(vaddr) + clip_offset(clip, fb->pitches[0], 4);
  u8* d = static_cast<u8*>(dst);
  for (s32 y = clip->y1; y < clip->y2; y++) {
    memcpy(buf, s, static_cast<size_t>(pixels) * 4);
    for (unsigned int x = 0; x < pixels; x++) {
      const u32 p = load32(buf + 4 * x);
      // The weights 3, 6 and 1 add up to 10, so white stays 2550 / 10 = 255 and the result fits a
      // byte; pure red gives 765 / 10 = 76.
      const u32 r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      *d++ = static_cast<u8>((3 * r + 6 * g + b) / 10);
    }
    s += fb->pitches[0];
  }
  kfree(buf);
}

// The return value tells whether the format pair is supported: -EINVAL means that no copy was
// started.
int drm_fb_blit_rect_dstclip(void* dst, unsigned int dst_pitch, u32 dst_format, const void* vmap,
                             const drm_framebuffer* fb, const drm_rect* clip) {
  u32 fb_format = fb->format->format;
  // Alpha is not looked at: ARGB8888 copies and converts like XRGB8888.
  if (fb_format == DRM_FORMAT_ARGB8888) fb_format = DRM_FORMAT_XRGB8888;
  if (dst_format == DRM_FORMAT_ARGB8888) dst_format = DRM_FORMAT_XRGB8888;
  // Equal formats need only a byte copy, which works for any pixel size. After the folding above,
  // ARGB8888 to XRGB8888 and the reverse end up here too.
  if (dst_format == fb_format) {
    drm_fb_memcpy_dstclip(dst, dst_pitch, vmap, fb, clip);
    return 0;
  }
  if (fb_format == DRM_FORMAT_XRGB8888 && dst_format == DRM_FORMAT_RGB565) {
    drm_fb_xrgb8888_to_rgb565_dstclip(dst, dst_pitch, vmap, fb, clip, false);
    return 0;
  }
  if (fb_format == DRM_FORMAT_XRGB8888 && dst_format == DRM_FORMAT_RGB888) {
    drm_fb_xrgb8888_to_rgb888_dstclip(dst, dst_pitch, vmap, fb, clip);
    return 0;
  }
  return -EINVAL;
}

int drm_fb_blit_dstclip(void* dst, unsigned int dst_pitch, u32 dst_format, const void* vmap,
                        const drm_framebuffer* fb) {
  // x2 and y2 are exclusive, so width and height can be used as they are.
  const drm_rect full = {0, 0, static_cast<s32>(fb->width), static_cast<s32>(fb->height)};
  return drm_fb_blit_rect_dstclip(dst, dst_pitch, dst_format, vmap, fb, &full);
}

}  // namespace orv
