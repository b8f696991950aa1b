// DCN 3.0 display pipe processor (DPP) registers.  A DCN 3.0 DPP keeps the
// DCN 2.0 layout (zeduve_regs_dcn20_dpp.h: instance i at 0x1000 + 0x200 i
// of segment 2, core, scaler and colour-management ranges, curve blocks
// from 0x0C0) for the registers both generations have; the gamma-correction
// curve takes the two curve blocks of the DCN 2.0 degamma, and the
// registers DCN 3.0 adds sit in the free rest of the core and colour
// ranges.  Offsets are relative to the instance, as in the DCN 2.0 header.
// Shared by the driver and the GPU model.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"

namespace orv::regs::dcn30 {

// Fields: NAME__SHIFT and NAME_MASK (mask already shifted).
#define ORV_DCN30_FIELD(name, shift, width)                  \
  inline constexpr uint32_t name##__SHIFT = (shift);         \
  inline constexpr uint32_t name##_MASK = static_cast<uint32_t>(((uint64_t{1} << (width)) - 1) << (shift));

// ---- Core and converter additions ---------------------------------------
inline constexpr uint32_t mmDPP_FORMAT_RANGE_0 = 0x00F;
inline constexpr uint32_t mmDPP_FORMAT_RANGE_1 = 0x010;
inline constexpr uint32_t mmDPP_VIDEO_FORMAT_0 = 0x011;
inline constexpr uint32_t mmDPP_VIDEO_FORMAT_1 = 0x012;

// The channel crossbar of the format control (beside the DCN 2.0 fields).
ORV_DCN30_FIELD(FORMAT_CROSSBAR_R, 16, 2)
ORV_DCN30_FIELD(FORMAT_CROSSBAR_G, 18, 2)
ORV_DCN30_FIELD(FORMAT_CROSSBAR_B, 20, 2)
// The DCN 3.0 format flag of the surface-format register.
ORV_DCN30_FIELD(CNVC_SURFACE_FORMAT_FLAG, 8, 1)
ORV_DCN30_FIELD(FORMAT_RANGE_LOW, 0, 16)
ORV_DCN30_FIELD(FORMAT_RANGE_HIGH, 16, 16)
ORV_DCN30_FIELD(VIDEO_FORMAT_CLEAR, 0, 1)

// ---- Colour-management additions ----------------------------------------
inline constexpr uint32_t mmCM_POST_CSC_CONTROL = 0x089;
inline constexpr uint32_t mmCM_POST_CSC_C11_C12 = 0x08A;    // set A, to + 5
inline constexpr uint32_t mmCM_POST_CSC_B_C11_C12 = 0x090;  // set B, to + 5
inline constexpr uint32_t mmCM_GAMCOR_CONTROL = 0x096;
inline constexpr uint32_t mmCM_GAMCOR_LUT_CONTROL = 0x097;
inline constexpr uint32_t mmCM_GAMCOR_LUT_INDEX = 0x098;
inline constexpr uint32_t mmCM_GAMCOR_LUT_DATA = 0x099;
inline constexpr uint32_t mmCM_MEM_PWR_STATUS = 0x09A;
inline constexpr uint32_t mmCM_MEM_PWR_CTRL2 = 0x09B;   // shaper and 3D table
inline constexpr uint32_t mmCM_MEM_PWR_STATUS2 = 0x09C;
inline constexpr uint32_t mmCM_PRE_DEGAM = 0x09D;
inline constexpr uint32_t mmCM_CONTROL_PAIR = 0x09E;     // two caller values
inline constexpr uint32_t mmCM_VALUE_TRIPLE_0 = 0x09F;   // first of three caller values
inline constexpr uint32_t mmCM_VALUE_TRIPLE_1 = 0x0A0;   // second and third

// The gamma-correction curve memories: the DCN 2.0 degamma curve blocks.
inline constexpr regs::dcn20::dpp_curve_block GAMCOR_RAMA = regs::dcn20::DGAM_RAMA;
inline constexpr regs::dcn20::dpp_curve_block GAMCOR_RAMB = regs::dcn20::DGAM_RAMB;

ORV_DCN30_FIELD(CM_POST_CSC_MODE, 0, 2)
ORV_DCN30_FIELD(CM_POST_CSC_MODE_CURRENT, 4, 2)
ORV_DCN30_FIELD(CM_GAMUT_REMAP_MODE_CURRENT, 4, 2)
// Gamma-correction, blend and (mode fields only) shaper and 3D controls.
ORV_DCN30_FIELD(CM_GAMCOR_MODE, 0, 2)
ORV_DCN30_FIELD(CM_GAMCOR_SELECT, 4, 1)
ORV_DCN30_FIELD(CM_GAMCOR_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(CM_GAMCOR_SELECT_CURRENT, 12, 1)
ORV_DCN30_FIELD(CM_GAMCOR_LUT_WRITE_COLOR_MASK, 0, 3)
ORV_DCN30_FIELD(CM_GAMCOR_LUT_HOST_SEL, 4, 1)
ORV_DCN30_FIELD(CM_GAMCOR_LUT_INDEX, 0, 9)
ORV_DCN30_FIELD(CM_GAMCOR_LUT_DATA, 0, 18)
ORV_DCN30_FIELD(CM_BLNDGAM_MODE, 0, 2)
ORV_DCN30_FIELD(CM_BLNDGAM_SELECT, 4, 1)
ORV_DCN30_FIELD(CM_BLNDGAM_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(CM_BLNDGAM_SELECT_CURRENT, 12, 1)
ORV_DCN30_FIELD(CM_BLNDGAM_LUT_DATA, 0, 18)
ORV_DCN30_FIELD(CM_SHAPER_MODE_CURRENT, 8, 2)
ORV_DCN30_FIELD(CM_3DLUT_MODE_CURRENT, 8, 2)
// Memory power: blend and gamma-correction in the DCN 2.0 CM_MEM_PWR_CTRL.
ORV_DCN30_FIELD(GAMCOR_MEM_PWR_FORCE, 12, 2)
ORV_DCN30_FIELD(GAMCOR_MEM_PWR_DIS, 16, 1)
ORV_DCN30_FIELD(BLNDGAM_MEM_PWR_STATE, 0, 2)
ORV_DCN30_FIELD(GAMCOR_MEM_PWR_STATE, 4, 2)
ORV_DCN30_FIELD(SHAPER_MEM_PWR_FORCE, 0, 2)
ORV_DCN30_FIELD(HDR3DLUT_MEM_PWR_FORCE, 4, 2)
ORV_DCN30_FIELD(SHAPER_MEM_PWR_STATE, 0, 2)
ORV_DCN30_FIELD(HDR3DLUT_MEM_PWR_STATE, 4, 2)
ORV_DCN30_FIELD(CM_PRE_DEGAM_EN, 0, 1)
ORV_DCN30_FIELD(CM_PRE_DEGAM_MODE, 4, 3)
ORV_DCN30_FIELD(CM_CONTROL_PAIR_0, 0, 16)
ORV_DCN30_FIELD(CM_CONTROL_PAIR_1, 16, 16)
ORV_DCN30_FIELD(CM_VALUE_TRIPLE_0, 0, 16)
ORV_DCN30_FIELD(CM_VALUE_TRIPLE_1, 0, 16)
ORV_DCN30_FIELD(CM_VALUE_TRIPLE_2, 16, 16)

// The region fields of the DCN 3.0 curve memories (gamma correction and
// blend): end y alone in the first end register, end x and end slope in
// the second.
ORV_DCN30_FIELD(CURVE3_REGION_START, 0, 18)
ORV_DCN30_FIELD(CURVE3_REGION_START_SEGMENT, 20, 7)
ORV_DCN30_FIELD(CURVE3_REGION_LINEAR_SLOPE, 0, 18)
ORV_DCN30_FIELD(CURVE3_REGION_END_BASE, 0, 18)
ORV_DCN30_FIELD(CURVE3_REGION_END, 0, 16)
ORV_DCN30_FIELD(CURVE3_REGION_END_SLOPE, 16, 16)
ORV_DCN30_FIELD(CURVE3_REGION0_LUT_OFFSET, 0, 9)
ORV_DCN30_FIELD(CURVE3_REGION0_NUM_SEGMENTS, 12, 3)
ORV_DCN30_FIELD(CURVE3_REGION1_LUT_OFFSET, 16, 9)
ORV_DCN30_FIELD(CURVE3_REGION1_NUM_SEGMENTS, 28, 3)

inline constexpr uint32_t dpp_reg(uint32_t inst, uint32_t reg) { return regs::dcn20::dpp_reg(inst, reg); }

}  // namespace orv::regs::dcn30
