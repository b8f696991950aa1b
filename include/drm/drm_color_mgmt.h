// Colour management: the YCbCr encoding and range properties of planes, the
// CRTC's colour tables (degamma, colour matrix, gamma) and the legacy gamma
// table, the checks of a colour table and the colour-matrix conversion.
#pragma once

#include <stddef.h>

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_property.h"

namespace orv {

enum drm_color_encoding : int {
  DRM_COLOR_YCBCR_BT601 = 0,
  DRM_COLOR_YCBCR_BT709 = 1,
  DRM_COLOR_YCBCR_BT2020 = 2,
  DRM_COLOR_ENCODING_MAX,
};

enum drm_color_range : int {
  DRM_COLOR_YCBCR_LIMITED_RANGE = 0,
  DRM_COLOR_YCBCR_FULL_RANGE = 1,
  DRM_COLOR_RANGE_MAX,
};

// One entry of a colour table blob: 8 bytes, little-endian.
struct drm_color_lut {
  u16 red;
  u16 green;
  u16 blue;
  u16 reserved;
};
static_assert(sizeof(drm_color_lut) == 8);

// The tests drm_color_lut_check can make.
enum drm_color_lut_tests : u32 {
  DRM_COLOR_LUT_EQUAL_CHANNELS = 1u << 0,
  DRM_COLOR_LUT_NON_DECREASING = 1u << 1,
};

inline int drm_color_lut_size(const drm_property_blob* blob) {
  return static_cast<int>(blob->length / sizeof(drm_color_lut));
}

// The names of the colour encodings and ranges; "unknown" outside the tables.
const char* drm_get_color_encoding_name(int encoding);
const char* drm_get_color_range_name(int range);
[[nodiscard]] int drm_plane_create_color_properties(drm_plane* plane, u32 supported_encodings,
                                                    u32 supported_ranges, int default_encoding, int default_range);

void drm_crtc_enable_color_mgmt(drm_crtc* crtc, unsigned int degamma_lut_size, bool has_ctm,
                                unsigned int gamma_lut_size);
[[nodiscard]] int drm_crtc_set_gamma_size(drm_crtc* crtc, int gamma_size);
// The record of the legacy gamma requests (32 bytes, little-endian): the
// three channels are addresses of u16 arrays of gamma_size entries in the
// calling program's memory.
struct drm_mode_crtc_lut {
  u32 crtc_id;
  u32 gamma_size;
  u64 red;
  u64 green;
  u64 blue;
};
static_assert(sizeof(drm_mode_crtc_lut) == 32);
static_assert(offsetof(drm_mode_crtc_lut, red) == 8);
static_assert(offsetof(drm_mode_crtc_lut, green) == 16);
static_assert(offsetof(drm_mode_crtc_lut, blue) == 24);

// "DRM_IOCTL_MODE_SETGAMMA" and "DRM_IOCTL_MODE_GETGAMMA".
int drm_mode_gamma_set_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_gamma_get_ioctl(drm_device* dev, void* data, drm_file* file);

[[nodiscard]] int drm_color_lut_check(const drm_property_blob* lut, u32 tests);
// A sign-and-magnitude S31.32 coefficient as a two's-complement Qm.n number.
u64 drm_color_ctm_s31_32_to_qm_n(u64 user_input, u32 m, u32 n);

}  // namespace orv
