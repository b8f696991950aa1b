// The DCE 12 display engine's registers (dword offsets) that the Display
// Core's transform and output pixel processor program, shared by the
// driver and the GPU model.  DCE 12 moves every display-plane, scaler and
// formatter register; the fields keep their DCE 11.2 places (orv::regs::dce8
// and orv::regs::dce10 name them).  Per-pipe registers add 0x200 per pipe.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"

namespace orv::regs::dce12 {

inline constexpr uint32_t CRTC_OFFSETS[6] = {0x0, 0x200, 0x400, 0x600, 0x800, 0xA00};

// Line buffer and scaler.
inline constexpr uint32_t mmLB_DATA_FORMAT = 0x3ADA;
inline constexpr uint32_t mmLB_MEMORY_CTRL = 0x3ADB;
inline constexpr uint32_t mmDCFE_MEM_PWR_CTRL = 0x3B1D;
inline constexpr uint32_t mmDCFE_MEM_PWR_STATUS = 0x3B1F;
inline constexpr uint32_t mmSCL_COEF_RAM_SELECT = 0x3B5A;
inline constexpr uint32_t mmSCL_COEF_RAM_TAP_DATA = 0x3B5B;
inline constexpr uint32_t mmSCL_MODE = 0x3B5C;
inline constexpr uint32_t mmSCL_TAP_CONTROL = 0x3B5D;
inline constexpr uint32_t mmSCL_CONTROL = 0x3B5E;
inline constexpr uint32_t mmSCL_BYPASS_CONTROL = 0x3B5F;
inline constexpr uint32_t mmSCL_AUTOMATIC_MODE_CONTROL = 0x3B61;
inline constexpr uint32_t mmSCL_HORZ_FILTER_CONTROL = 0x3B62;
inline constexpr uint32_t mmSCL_HORZ_FILTER_SCALE_RATIO = 0x3B63;
inline constexpr uint32_t mmSCL_HORZ_FILTER_INIT = 0x3B64;
inline constexpr uint32_t mmSCL_VERT_FILTER_CONTROL = 0x3B65;
inline constexpr uint32_t mmSCL_VERT_FILTER_SCALE_RATIO = 0x3B66;
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT = 0x3B67;
inline constexpr uint32_t mmSCL_UPDATE = 0x3B6A;
inline constexpr uint32_t mmSCL_OPTION_CONTROL = 0x3B6B;
inline constexpr uint32_t mmVIEWPORT_START = 0x3B6F;
inline constexpr uint32_t mmVIEWPORT_SIZE = 0x3B70;
inline constexpr uint32_t mmEXT_OVERSCAN_LEFT_RIGHT = 0x3B71;
inline constexpr uint32_t mmEXT_OVERSCAN_TOP_BOTTOM = 0x3B72;

// Display-plane output stage.
inline constexpr uint32_t mmOUTPUT_CSC_CONTROL = 0x3A41;
inline constexpr uint32_t mmOUTPUT_CSC_C11_C12 = 0x3A42;   // to C33_C34 at 0x3A47
inline constexpr uint32_t mmDENORM_CONTROL = 0x3A54;
inline constexpr uint32_t mmOUT_ROUND_CONTROL = 0x3A55;
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_B_CB = 0x3A56;
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_G_Y = 0x3A57;
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_R_CR = 0x3A58;
inline constexpr uint32_t mmGAMUT_REMAP_CONTROL = 0x3A5F;
inline constexpr uint32_t mmGAMUT_REMAP_C11_C12 = 0x3A60;  // to C33_C34 at 0x3A65
inline constexpr uint32_t mmDCP_SPATIAL_DITHER_CNTL = 0x3A66;
inline constexpr uint32_t mmREGAMMA_CONTROL = 0x3AA0;
inline constexpr uint32_t mmREGAMMA_LUT_INDEX = 0x3AA1;
inline constexpr uint32_t mmREGAMMA_LUT_DATA = 0x3AA2;
inline constexpr uint32_t mmREGAMMA_LUT_WRITE_EN_MASK = 0x3AA3;
inline constexpr uint32_t mmREGAMMA_CNTLA_START_CNTL = 0x3AA4;
inline constexpr uint32_t mmREGAMMA_CNTLA_SLOPE_CNTL = 0x3AA5;
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL1 = 0x3AA6;
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL2 = 0x3AA7;
inline constexpr uint32_t mmREGAMMA_CNTLA_REGION_0_1 = 0x3AA8;   // to REGION_14_15 at 0x3AAF

// Formatter; DCE 12 has no temporal dither pattern registers.
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_R = 0x3C02;
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_G = 0x3C03;
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_B = 0x3C04;
inline constexpr uint32_t mmFMT_DYNAMIC_EXP_CNTL = 0x3C05;
inline constexpr uint32_t mmFMT_CONTROL = 0x3C06;
inline constexpr uint32_t mmFMT_BIT_DEPTH_CONTROL = 0x3C07;
inline constexpr uint32_t mmFMT_DITHER_RAND_R_SEED = 0x3C08;
inline constexpr uint32_t mmFMT_DITHER_RAND_G_SEED = 0x3C09;
inline constexpr uint32_t mmFMT_DITHER_RAND_B_SEED = 0x3C0A;
inline constexpr uint32_t mmFMT_CLAMP_CNTL = 0x3C0E;
inline constexpr uint32_t mmFMT_420_MEMORY_CONTROL = 0x4AB0;

}  // namespace orv::regs::dce12
