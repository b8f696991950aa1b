// Helpers of the DCN 2.0 register records of the pixel-side blocks: a
// field from the register header, and the curve region fields and
// registers, laid out alike in every curve RAM of the DPP and the MPC.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"

namespace orv {

#define DCN20_RF(name) \
  ::orv::dc_reg_field { static_cast<::orv::u8>(::orv::regs::dcn20::name##__SHIFT), ::orv::regs::dcn20::name##_MASK }

inline constexpr cm_curve_fields dcn20_curve_fields = {
    .region_start = DCN20_RF(CURVE_REGION_START),
    .region_start_segment = DCN20_RF(CURVE_REGION_START_SEGMENT),
    .region_linear_slope = DCN20_RF(CURVE_REGION_LINEAR_SLOPE),
    .region_end = DCN20_RF(CURVE_REGION_END),
    .region_end_slope = DCN20_RF(CURVE_REGION_END_SLOPE),
    .region_end_base = DCN20_RF(CURVE_REGION_END_BASE),
    .region0_lut_offset = DCN20_RF(CURVE_REGION0_LUT_OFFSET),
    .region0_num_segments = DCN20_RF(CURVE_REGION0_NUM_SEGMENTS),
    .region1_lut_offset = DCN20_RF(CURVE_REGION1_LUT_OFFSET),
    .region1_num_segments = DCN20_RF(CURVE_REGION1_NUM_SEGMENTS),
};

// The registers of one region block at `block` (absolute), its region
// pairs running to `last_region` within the block.
constexpr cm_curve_regs dcn20_curve_regs(u32 block, u32 last_region) {
  using namespace regs::dcn20;
  return {
      .start_cntl_b = block + CURVE_START_CNTL_B,
      .start_cntl_g = block + CURVE_START_CNTL_G,
      .start_cntl_r = block + CURVE_START_CNTL_R,
      .start_slope_cntl_b = block + CURVE_START_SLOPE_CNTL_B,
      .start_slope_cntl_g = block + CURVE_START_SLOPE_CNTL_G,
      .start_slope_cntl_r = block + CURVE_START_SLOPE_CNTL_R,
      .start_end_cntl1_b = block + CURVE_END_CNTL1_B,
      .start_end_cntl2_b = block + CURVE_END_CNTL2_B,
      .start_end_cntl1_g = block + CURVE_END_CNTL1_G,
      .start_end_cntl2_g = block + CURVE_END_CNTL2_G,
      .start_end_cntl1_r = block + CURVE_END_CNTL1_R,
      .start_end_cntl2_r = block + CURVE_END_CNTL2_R,
      .region_start = block + CURVE_REGION_0_1,
      .region_end = block + last_region,
  };
}

}  // namespace orv
