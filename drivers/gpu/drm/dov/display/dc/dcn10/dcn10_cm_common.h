// Curve and matrix operations shared by the colour stages of the DCN
// blocks (DPP, MPC output gamma, writeback): the translation of a transfer
// function into a hardware curve, the custom floating-point register
// forms of its values, and the programming of a curve's region registers
// and of a coefficient matrix.  Plain integer code on fixed31_32 values.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"

namespace orv {

// The fields of one curve RAM's region registers.
struct cm_curve_fields {
  dc_reg_field region_start;
  dc_reg_field region_start_segment;
  dc_reg_field region_linear_slope;
  dc_reg_field region_end;
  dc_reg_field region_end_slope;
  dc_reg_field region_end_base;
  dc_reg_field region0_lut_offset;
  dc_reg_field region0_num_segments;
  dc_reg_field region1_lut_offset;
  dc_reg_field region1_num_segments;
};

// The region registers of one curve RAM; the region pairs lie at
// consecutive numbers from region_start to region_end.
struct cm_curve_regs {
  u32 start_cntl_b;
  u32 start_cntl_g;
  u32 start_cntl_r;
  u32 start_slope_cntl_b;
  u32 start_slope_cntl_g;
  u32 start_slope_cntl_r;
  u32 start_end_cntl1_b;
  u32 start_end_cntl2_b;
  u32 start_end_cntl1_g;
  u32 start_end_cntl2_g;
  u32 start_end_cntl1_r;
  u32 start_end_cntl2_r;
  u32 region_start;
  u32 region_end;
};

struct xfer_func_reg {
  cm_curve_fields masks;
  cm_curve_regs regs;
};

// A coefficient matrix: two coefficients per register from csc_c11_c12 to
// csc_c33_c34 at consecutive numbers.
struct color_matrices_reg {
  dc_reg_field csc_c11;
  dc_reg_field csc_c12;
  u32 csc_c11_c12;
  u32 csc_c33_c34;
};

void cm_helper_program_csc_coefficients(const dc_context* ctx, const u16* regval, const color_matrices_reg* reg);
void cm_helper_program_xfer_func(const dc_context* ctx, const pwl_params* params, const xfer_func_reg* reg);

// Fills the register forms of the corners and, unless fixpoint is set,
// of the first hw_points_num points.
bool cm_helper_convert_to_custom_float(pwl_result_data* rgb_resulted, curve_points3* corner_points,
                                       u32 hw_points_num, bool fixpoint);

// A regamma or shaper curve from the transfer function's points; false
// for no function, no curve or a bypass function.
bool cm_helper_translate_curve_to_hw_format(const dc_transfer_func* output_tf, pwl_params* lut_params,
                                            bool fixpoint);
// A degamma curve: 12 regions of 16 points from 2^-12 to 1.
bool cm_helper_translate_curve_to_degamma_hw_format(const dc_transfer_func* output_tf, pwl_params* lut_params);

}  // namespace orv
