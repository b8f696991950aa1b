// Pixel formats: the core table of FourCC codes, the legacy bpp/depth
// mapping and the block and pitch arithmetic of a format's planes.
#include "include/drm/drm_device.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/uapi/drm_mode.h"

namespace orv {

namespace {

// Holds a constant table with one record per pixel format and answers questions about formats from
// it. The small constexpr builders turn a four-letter code into a record, so the table is filled
// at build time and lookups can hand out pointers into it that stay valid. Legacy bpp and depth
// pairs are first mapped to a format code, and drm_get_format_info lets the driver answer before
// it searches the table. The block helpers then turn a record, a plane and a width into the
// smallest pitch that holds one line.
constexpr u32 fc(const char (&s)[5]) { return fourcc_code(s[0], s[1], s[2], s[3]); }

// One-plane RGB-like record: depth, bytes per pixel, alpha.
constexpr drm_format_info rgb(const char (&code)[5], u8 depth, u8 cpp, bool alpha = false) {
  // A block is a single pixel here, so char_per_block is simply bytes per pixel. Planes that do
  // not exist stay zero.
  return {.format = fc(code), .depth = depth, .num_planes = 1, .char_per_block = {cpp, 0, 0, 0},
          .block_w = {1, 0, 0, 0}, .block_h = {1, 0, 0, 0}, .hsub = 1, .vsub = 1, .has_alpha = alpha, .is_yuv = false};
}
// Packed YUV, one plane.
constexpr drm_format_info yuv1(const char (&code)[5], u8 cpp, u8 hsub, u8 vsub, bool alpha = false) {
  // Chroma sharing is expressed through hsub and vsub, not through the block size: YUYV has 2
  // bytes per pixel and hsub 2.
  return {.format = fc(code), .depth = 0, .num_planes = 1, .char_per_block = {cpp, 0, 0, 0},
          .block_w = {1, 0, 0, 0}, .block_h = {1, 0, 0, 0}, .hsub = hsub, .vsub = vsub, .has_alpha = alpha,
          .is_yuv = true};
}
// Semi-planar YUV: luma and interleaved chroma.
constexpr drm_format_info yuv2(const char (&code)[5], u8 cpp0, u8 cpp1, u8 hsub, u8 vsub) {
  // cpp1 counts the bytes of one chroma pair. For NV12 at width 1920 the chroma plane has 960
  // pairs of 2 bytes, so both planes need a pitch of 1920.
  return {.format = fc(code), .depth = 0, .num_planes = 2, .char_per_block = {cpp0, cpp1, 0, 0},
          .block_w = {1, 1, 0, 0}, .block_h = {1, 1, 0, 0}, .hsub = hsub, .vsub = vsub, .has_alpha = false,
          .is_yuv = true};
}
// Fully planar YUV.
constexpr drm_format_info yuv3(const char (&code)[5], u8 cpp, u8 hsub, u8 vsub) {
  // The three planes have the same sample size, and only the subsampling makes the chroma planes
  // smaller: YU12 at width 1920 needs 1920 bytes per luma line and 960 per chroma line.
  return {.format = fc(code), .depth = 0, .num_planes = 3, .char_per_block = {cpp, cpp, cpp, 0},
          .block_w = {1, 1, 1, 0}, .block_h = {1, 1, 1, 0}, .hsub = hsub, .vsub = vsub, .has_alpha = false,
          .is_yuv = true};
}
// RGB with a separate 8-bit alpha plane.
constexpr drm_format_info rgba2(const char (&code)[5], u8 depth, u8 cpp0) {
  // The alpha plane has one byte per pixel at full resolution, hence hsub and vsub of 1.
  return {.format = fc(code), .depth = depth, .num_planes = 2, .char_per_block = {cpp0, 1, 0, 0},
          .block_w = {1, 1, 0, 0}, .block_h = {1, 1, 0, 0}, .hsub = 1, .vsub = 1, .has_alpha = true, .is_yuv = false};
}
// Packed YUV in 2x2 blocks.
constexpr drm_format_info tile2x2(const char (&code)[5], bool alpha) {
  // Eight bytes cover 2x2 pixels, which makes 2 bytes per pixel: drm_format_min_pitch gives 100 *
  // 8 / 4 = 200 for a width of 100.
  return {.format = fc(code), .depth = 0, .num_planes = 1, .char_per_block = {8, 0, 0, 0},
          .block_w = {2, 0, 0, 0}, .block_h = {2, 0, 0, 0}, .hsub = 2, .vsub = 2, .has_alpha = alpha,
          .is_yuv = true};
}

// The search returns the first match, so a code must appear only once. A char_per_block of 0, as
// for VU30, means that no linear pitch can be computed; framebuffer_check refuses such a format
// with the linear modifier.
constexpr drm_format_info formats[] = {
    rgb("C8  ", 8, 1), rgb("RGB8", 8, 1), rgb("BGR8", 8, 1),
    rgb("XR12", 0, 2), rgb("XB12", 0, 2), rgb("RX12", 0, 2), rgb("BX12", 0, 2),
    rgb("AR12", 0, 2, true), rgb("AB12", 0, 2, true), rgb("RA12", 0, 2, true), rgb("BA12", 0, 2, true),
    rgb("XR15", 15, 2), rgb("XB15", 15, 2), rgb("RX15", 15, 2), rgb("BX15", 15, 2),
    rgb("AR15", 15, 2, true), rgb("AB15", 15, 2, true), rgb("RA15", 15, 2, true), rgb("BA15", 15, 2, true),
    rgb("RG16", 16, 2), rgb("BG16", 16, 2),
    rgb("RG24", 24, 3), rgb("BG24", 24, 3),
    rgb("XR24", 24, 4), rgb("XB24", 24, 4), rgb("RX24", 24, 4), rgb("BX24", 24, 4),
    rgba2("R5A8", 24, 2), rgba2("B5A8", 24, 2),
    rgb("XR30", 30, 4), rgb("XB30", 30, 4), rgb("RX30", 30, 4), rgb("BX30", 30, 4),
    rgb("AR30", 30, 4, true), rgb("AB30", 30, 4, true), rgb("RA30", 30, 4, true), rgb("BA30", 30, 4, true),
    rgb("AR24", 32, 4, true), rgb("AB24", 32, 4, true), rgb("RA24", 32, 4, true), rgb("BA24", 32, 4, true),
    rgb("XR4H", 0, 8), rgb("XB4H", 0, 8),
    rgb("AR4H", 0, 8, true), rgb("AB4H", 0, 8, true), rgb("AB10", 0, 8, true),
    rgb("XR48", 0, 8), rgb("XB48", 0, 8),
    rgb("AR48", 0, 8, true), rgb("AB48", 0, 8, true),
    rgba2("R8A8", 32, 3), rgba2("B8A8", 32, 3),
    rgba2("XRA8", 32, 4), rgba2("XBA8", 32, 4), rgba2("RXA8", 32, 4), rgba2("BXA8", 32, 4),
    yuv3("YUV9", 1, 4, 4), yuv3("YVU9", 1, 4, 4),
    yuv3("YU11", 1, 4, 1), yuv3("YV11", 1, 4, 1),
    yuv3("YU12", 1, 2, 2), yuv3("YV12", 1, 2, 2),
    yuv3("YU16", 1, 2, 1), yuv3("YV16", 1, 2, 1),
    yuv3("YU24", 1, 1, 1), yuv3("YV24", 1, 1, 1),
    yuv2("NV12", 1, 2, 2, 2), yuv2("NV21", 1, 2, 2, 2),
    yuv2("NV16", 1, 2, 2, 1), yuv2("NV61", 1, 2, 2, 1),
    yuv2("NV24", 1, 2, 1, 1), yuv2("NV42", 1, 2, 1, 1),
    yuv1("YUYV", 2, 2, 1), yuv1("YVYU", 2, 2, 1), yuv1("UYVY", 2, 2, 1), yuv1("VYUY", 2, 2, 1),
    yuv1("XYUV", 4, 1, 1),
    yuv1("VU24", 3, 1, 1),
    yuv1("AYUV", 4, 1, 1, true),
    yuv1("Y210", 4, 2, 1), yuv1("Y212", 4, 2, 1), yuv1("Y216", 4, 2, 1),
    yuv1("Y410", 4, 1, 1, true),
    yuv1("Y412", 8, 1, 1, true), yuv1("Y416", 8, 1, 1, true),
    yuv1("XV30", 4, 1, 1),
    yuv1("XV36", 8, 1, 1), yuv1("XV48", 8, 1, 1),
    tile2x2("Y0L0", true), tile2x2("X0L0", false), tile2x2("Y0L2", true), tile2x2("X0L2", false),
    yuv2("P010", 2, 4, 2, 2), yuv2("P012", 2, 4, 2, 2), yuv2("P016", 2, 4, 2, 2),
    yuv2("P210", 2, 4, 2, 1),
    yuv1("VU30", 0, 1, 1),
    yuv1("YU08", 0, 2, 2), yuv1("YU10", 0, 2, 2),
    {.format = fc("NV15"), .depth = 0, .num_planes = 2, .char_per_block = {5, 5, 0, 0}, .block_w = {4, 2, 0, 0},
     .block_h = {1, 1, 0, 0}, .hsub = 2, .vsub = 2, .has_alpha = false, .is_yuv = true},
    yuv3("Q410", 2, 1, 1), yuv3("Q401", 2, 1, 1),
    {.format = fc("P030"), .depth = 0, .num_planes = 2, .char_per_block = {4, 8, 0, 0}, .block_w = {3, 3, 0, 0},
     .block_h = {1, 1, 0, 0}, .hsub = 2, .vsub = 2, .has_alpha = false, .is_yuv = true},
};
// Adding or removing a row needs this count changed with it, or the build stops.
static_assert(sizeof(formats) / sizeof(formats[0]) == 103);

}  // namespace

// Depth separates formats of equal size: at 32 bpp, depth 24 gives XRGB8888, 30 gives XRGB2101010
// and 32 gives ARGB8888. An unknown pair gives 0, which drm_mode_addfb treats as a refusal.
u32 drm_mode_legacy_fb_format(u32 bpp, u32 depth) {
  switch (bpp) {
    case 8:
      if (depth == 8) return DRM_FORMAT_C8;
      break;
    case 16:
      if (depth == 15) return DRM_FORMAT_XRGB1555;
      if (depth == 16) return DRM_FORMAT_RGB565;
      break;
    case 24:
      if (depth == 24) return DRM_FORMAT_RGB888;
      break;
    case 32:
      if (depth == 24) return DRM_FORMAT_XRGB8888;
      if (depth == 30) return DRM_FORMAT_XRGB2101010;
      if (depth == 32) return DRM_FORMAT_ARGB8888;
      break;
  }
  return 0;
}

u32 drm_driver_legacy_fb_format(drm_device* dev, u32 bpp, u32 depth) {
  u32 fmt = drm_mode_legacy_fb_format(bpp, depth);
  // The quirk touches only the 30-bit result; the other pairs map the same for every driver.
  if (dev->mode_config.quirk_addfb_prefer_xbgr_30bpp && fmt == DRM_FORMAT_XRGB2101010) fmt = DRM_FORMAT_XBGR2101010;
  return fmt;
}

// Quiet lookup: an unknown code gives null without a warning, so it suits codes that come straight
// from a request.
const drm_format_info* __drm_format_info(u32 format) {
  for (const drm_format_info& info : formats)
    if (info.format == format) return &info;
  return nullptr;
}

// For codes that are expected to exist, since a miss raises a kernel warning. It still returns
// null then, so the result needs a check.
const drm_format_info* drm_format_info_lookup(u32 format) {
  const drm_format_info* info = __drm_format_info(format);
  WARN_ON(!info);
  return info;
}

// The driver's hook sees the whole request, not just the code, so its record may differ from the
// table's. A missing hook or a null answer falls back to the table.
const drm_format_info* drm_get_format_info(drm_device* dev, const drm_mode_fb_cmd2* mode_cmd) {
  const drm_format_info* info = nullptr;
  if (dev->mode_config.funcs && dev->mode_config.funcs->get_format_info)
    info = dev->mode_config.funcs->get_format_info(mode_cmd);
  if (!info) info = drm_format_info_lookup(mode_cmd->pixel_format);
  return info;
}

// Returns 0 for a null record or a plane the format lacks, and 1 where the block size is unset, so
// an existing plane never yields 0.
unsigned int drm_format_info_block_width(const drm_format_info* info, int plane) {
  if (!info || plane < 0 || plane >= info->num_planes) return 0;
  return info->block_w[plane] ? info->block_w[plane] : 1;
}

unsigned int drm_format_info_block_height(const drm_format_info* info, int plane) {
  if (!info || plane < 0 || plane >= info->num_planes) return 0;
  return info->block_h[plane] ? info->block_h[plane] : 1;
}

// Divides the bytes of a row of blocks by the pixels in a block, rounding up. NV15 plane 0 packs 4
// pixels into 5 bytes: width 1920 needs 2400, width 1921 needs (9605 + 3) / 4 = 2402.
u64 drm_format_min_pitch(const drm_format_info* info, int plane, unsigned int buffer_width) {
  if (!info || plane < 0 || plane >= info->num_planes) return 0;
  // Cannot be zero: the plane was checked above and both helpers then return at least 1. The
  // 64-bit product below keeps a large width from wrapping.
  const u64 div = u64{drm_format_info_block_width(info, plane)} * drm_format_info_block_height(info, plane);
  const u64 bytes = u64{buffer_width} * info->char_per_block[plane];
  return (bytes + div - 1) / div;
}

unsigned int drm_format_table_size() { return sizeof(formats) / sizeof(formats[0]); }
// Past the end it returns null, so a caller can walk the table by index from 0.
const drm_format_info* drm_format_table_entry(unsigned int i) {
  return i < drm_format_table_size() ? &formats[i] : nullptr;
}

}  // namespace orv
