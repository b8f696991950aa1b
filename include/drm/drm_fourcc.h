// Pixel formats: FourCC codes and the core table that describes each code's
// memory layout.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct drm_device;
struct drm_mode_fb_cmd2;

constexpr u32 fourcc_code(char a, char b, char c, char d) {
  return static_cast<u32>(static_cast<u8>(a)) | (static_cast<u32>(static_cast<u8>(b)) << 8) |
         (static_cast<u32>(static_cast<u8>(c)) << 16) | (static_cast<u32>(static_cast<u8>(d)) << 24);
}

inline constexpr u32 DRM_FORMAT_C8 = fourcc_code('C', '8', ' ', ' ');
inline constexpr u32 DRM_FORMAT_RGB565 = fourcc_code('R', 'G', '1', '6');
inline constexpr u32 DRM_FORMAT_XRGB1555 = fourcc_code('X', 'R', '1', '5');
inline constexpr u32 DRM_FORMAT_RGB888 = fourcc_code('R', 'G', '2', '4');
inline constexpr u32 DRM_FORMAT_XRGB8888 = fourcc_code('X', 'R', '2', '4');
inline constexpr u32 DRM_FORMAT_XBGR8888 = fourcc_code('X', 'B', '2', '4');
inline constexpr u32 DRM_FORMAT_ARGB8888 = fourcc_code('A', 'R', '2', '4');
inline constexpr u32 DRM_FORMAT_XRGB2101010 = fourcc_code('X', 'R', '3', '0');
inline constexpr u32 DRM_FORMAT_XBGR2101010 = fourcc_code('X', 'B', '3', '0');
inline constexpr u32 DRM_FORMAT_NV12 = fourcc_code('N', 'V', '1', '2');
inline constexpr u32 DRM_FORMAT_NV15 = fourcc_code('N', 'V', '1', '5');
inline constexpr u32 DRM_FORMAT_P030 = fourcc_code('P', '0', '3', '0');
inline constexpr u32 DRM_FORMAT_YUV420 = fourcc_code('Y', 'U', '1', '2');
inline constexpr u32 DRM_FORMAT_YUV420_8BIT = fourcc_code('Y', 'U', '0', '8');
inline constexpr u32 DRM_FORMAT_YUV420_10BIT = fourcc_code('Y', 'U', '1', '0');
inline constexpr u32 DRM_FORMAT_VUY101010 = fourcc_code('V', 'U', '3', '0');

inline constexpr u64 DRM_FORMAT_MOD_LINEAR = 0;
inline constexpr u64 DRM_FORMAT_MOD_INVALID = 0x00ffffffffffffffull;
// The tiled NV12 layout whose plane sizes must be multiples of its tiles.
inline constexpr u64 DRM_FORMAT_MOD_SAMSUNG_64_32_TILE = 0x0400000000000001ull;

struct drm_format_info {
  u32 format;
  u8 depth;
  u8 num_planes;
  u8 char_per_block[4];  // 0: exists only with a non-linear modifier
  u8 block_w[4];         // 0 means 1
  u8 block_h[4];
  u8 hsub;
  u8 vsub;
  bool has_alpha;
  bool is_yuv;
};

u32 drm_mode_legacy_fb_format(u32 bpp, u32 depth);
u32 drm_driver_legacy_fb_format(drm_device* dev, u32 bpp, u32 depth);
const drm_format_info* __drm_format_info(u32 format);
const drm_format_info* drm_format_info_lookup(u32 format);  // warns for an unknown code
const drm_format_info* drm_get_format_info(drm_device* dev, const drm_mode_fb_cmd2* mode_cmd);
unsigned int drm_format_info_block_width(const drm_format_info* info, int plane);
unsigned int drm_format_info_block_height(const drm_format_info* info, int plane);
u64 drm_format_min_pitch(const drm_format_info* info, int plane, unsigned int buffer_width);
// The number of records in the core table, and record i (tests, benchmarks).
unsigned int drm_format_table_size();
const drm_format_info* drm_format_table_entry(unsigned int i);

}  // namespace orv
