// Records shared by the display pipe blocks of every DCN generation: the
// piecewise-linear colour curve that the curve translation builds and the
// DPP, MPC and writeback blocks program, the 3D look-up table, and the
// colour value of the blank, background and pattern paths.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

// Regions of a hardware curve and the most points one can hold (256
// distributed points plus the end points).
inline constexpr int MAX_REGIONS_NUMBER = 34;
inline constexpr int DCN_MAX_HW_POINTS = 256;
inline constexpr int MAX_NUM_HW_POINTS = DCN_MAX_HW_POINTS + 3;

// One region of a curve: where its points start in the LUT and log2 of
// their number (-1 for a region not in use).
struct gamma_curve {
  u32 offset;
  s32 segments_num;
};

// A corner of a curve for one colour, with the register (custom float)
// forms of its values.
struct curve_points {
  fixed31_32 x;
  fixed31_32 y;
  fixed31_32 offset;
  fixed31_32 slope;
  u32 custom_float_x;
  u32 custom_float_y;
  u32 custom_float_offset;
  u32 custom_float_slope;
};

struct curve_points3 {
  curve_points red;
  curve_points green;
  curve_points blue;
};

// One curve point: the value and the step to the next point per colour,
// and their register forms.
struct pwl_result_data {
  fixed31_32 red;
  fixed31_32 green;
  fixed31_32 blue;
  fixed31_32 delta_red;
  fixed31_32 delta_green;
  fixed31_32 delta_blue;
  u32 red_reg;
  u32 green_reg;
  u32 blue_reg;
  u32 delta_red_reg;
  u32 delta_green_reg;
  u32 delta_blue_reg;
};

// A piecewise-linear colour curve as the hardware takes it.  Compared byte
// for byte to skip reprogramming an unchanged curve, so builders clear the
// whole record first.
struct pwl_params {
  gamma_curve arr_curve_points[MAX_REGIONS_NUMBER];
  curve_points3 corner_points[2];  // [0] start, [1] end
  pwl_result_data rgb_resulted[MAX_NUM_HW_POINTS];
  u32 hw_points_num;
};

// The colour of a blank pipe, an MPCC background or a pattern: 10-bit
// components in 16-bit fields.
struct tg_color {
  u16 color_r_cr;
  u16 color_g_y;
  u16 color_b_cb;
};

struct dc_rgb {
  u32 red;
  u32 green;
  u32 blue;
};

// Lattice sizes of the 3D look-up table, split into four tables in the
// order the hardware loads them.
inline constexpr int LUT3D_SIZE_17CUBE = 17 * 17 * 17;
inline constexpr int LUT3D_SIZE_9CUBE = 9 * 9 * 9;

struct tetrahedral_17x17x17 {
  dc_rgb lut0[1229];
  dc_rgb lut1[1228];
  dc_rgb lut2[1228];
  dc_rgb lut3[1228];
};

struct tetrahedral_9x9x9 {
  dc_rgb lut0[183];
  dc_rgb lut1[182];
  dc_rgb lut2[182];
  dc_rgb lut3[182];
};

struct tetrahedral_params {
  union {
    tetrahedral_17x17x17 tetrahedral_17;
    tetrahedral_9x9x9 tetrahedral_9;
  };
  bool use_tetrahedral_9;
  bool use_12bits;  // 12-bit entries; 10-bit otherwise
};

// The colour-space conversion codes of the output stages.
enum opp_regamma {
  OPP_REGAMMA_BYPASS = 0,
  OPP_REGAMMA_SRGB,
  OPP_REGAMMA_XVYCC,
  OPP_REGAMMA_USER,
};

}  // namespace orv
