// Records of the pipe's pixel transform shared by the DPP and the
// sequencers: the gamut-adjustment matrix, the degamma modes, the scaler
// modes and the line-buffer pixel depths the scalers program.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

enum graphics_gamut_adjust_type : u32 {
  GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS = 0,
  GRAPHICS_GAMUT_ADJUST_TYPE_HW = 1,
  GRAPHICS_GAMUT_ADJUST_TYPE_SW = 2,  // software matrix
};

enum graphics_csc_adjust_type : u32 {
  GRAPHICS_CSC_ADJUST_TYPE_BYPASS = 0,
  GRAPHICS_CSC_ADJUST_TYPE_HW = 1,
  GRAPHICS_CSC_ADJUST_TYPE_SW = 2,
};

// The gamut adjustment of a plane or stream: a 3x4 matrix of 31.32
// values, the adjustment type, the coefficient format.
struct xfm_grph_csc_adjustment {
  fixed31_32 temperature_matrix[12];
  graphics_gamut_adjust_type gamut_adjust_type;
  u32 gamut_coef_format;
};

// Degamma stage modes of the DPP.
enum ipp_degamma_mode : u32 {
  IPP_DEGAMMA_MODE_BYPASS = 0,
  IPP_DEGAMMA_MODE_HW_sRGB = 1,
  IPP_DEGAMMA_MODE_HW_xvYCC = 2,
  IPP_DEGAMMA_MODE_USER_PWL = 3,
};

// The input converter's expansion of narrow components.
enum expansion_mode : u32 {
  EXPANSION_MODE_DYNAMIC = 0,
  EXPANSION_MODE_ZERO = 1,
};

// Scaler modes written to the DSCL mode field.
enum dscl_mode_sel : u32 {
  DSCL_MODE_SCALING_444_BYPASS = 0,
  DSCL_MODE_SCALING_444_RGB_ENABLE = 1,
  DSCL_MODE_SCALING_444_YCBCR_ENABLE = 2,
  DSCL_MODE_SCALING_420_YCBCR_ENABLE = 3,
  DSCL_MODE_SCALING_420_LUMA_BYPASS = 4,
  DSCL_MODE_SCALING_420_CHROMA_BYPASS = 5,
  DSCL_MODE_DSCL_BYPASS = 6,
};

// Line-buffer memory configurations.
enum lb_memory_config : u32 {
  LB_MEMORY_CONFIG_0 = 0,  // all three memories shared
  LB_MEMORY_CONFIG_1 = 1,
  LB_MEMORY_CONFIG_2 = 2,
  LB_MEMORY_CONFIG_3 = 3,  // 4:2:0 only
};

// The line-buffer pixel depths a DPP supports, as a bit set.
inline constexpr u32 LB_PIXEL_DEPTH_BIT_18BPP = 1;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_24BPP = 2;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_30BPP = 4;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_36BPP = 8;

}  // namespace orv
