// The scaling record of a pipe: what part of the surface is fetched, where
// it lands, the ratios, taps, initial phases and line-buffer settings.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

// The surface format as the scaler sees it.
enum pixel_format : u32 {
  PIXEL_FORMAT_UNINITIALIZED = 0,
  PIXEL_FORMAT_INDEX8 = 1,
  PIXEL_FORMAT_RGB565 = 2,
  PIXEL_FORMAT_ARGB8888 = 3,
  PIXEL_FORMAT_ARGB2101010 = 4,
  PIXEL_FORMAT_ARGB2101010_XRBIAS = 5,
  PIXEL_FORMAT_FP16 = 6,
  PIXEL_FORMAT_420BPP8 = 7,
  PIXEL_FORMAT_420BPP10 = 8,
  PIXEL_FORMAT_INVALID = 9,
};

enum lb_pixel_depth : u32 {
  LB_PIXEL_DEPTH_18BPP = 1,
  LB_PIXEL_DEPTH_24BPP = 2,
  LB_PIXEL_DEPTH_30BPP = 4,
  LB_PIXEL_DEPTH_36BPP = 8,
};

enum pixel_expansion_mode : u32 {
  PIXEL_EXPANSION_MODE_ZERO = 0,
  PIXEL_EXPANSION_MODE_DYNAMIC = 1,
};

struct line_buffer_params {
  bool alpha_en;
  pixel_expansion_mode mode;
  bool interleave_en;
  bool dynamic_pixel_depth;
  lb_pixel_depth depth;
};

struct scaling_ratios {
  fixed31_32 horz;
  fixed31_32 vert;
  fixed31_32 horz_c;
  fixed31_32 vert_c;
};

struct sharpness_adj {
  int horz;
  int vert;
};

struct scl_inits {
  fixed31_32 h;
  fixed31_32 h_c;
  fixed31_32 v;
  fixed31_32 v_c;
};

struct scaler_data {
  int h_active;
  int v_active;
  scaling_taps taps;
  rect viewport;
  rect viewport_c;
  rect recout;
  scaling_ratios ratios;
  scl_inits inits;
  sharpness_adj sharpness;
  pixel_format format;
  line_buffer_params lb_params;
};

}  // namespace orv
