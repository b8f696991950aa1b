// The DCE 12 display engine's registers (dword offsets), shared by the
// driver and the GPU model: the timing generator and memory input, and what
// the transform and output pixel processor program.  DCE 12 moves every
// per-CRTC register of DCE 11 to a new address; the fields keep their DCE 11
// (11.2 for the display plane, scaler and formatter) positions except where a
// comment says otherwise.  Per-CRTC registers add the CRTC's instance offset
// (0x200 per instance); the DMIF buffer control adds 1 per pipe; the VGA
// controls have no offset.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace orv::regs::dce12 {

inline constexpr uint32_t CRTC_OFFSETS[6] = {0x0, 0x200, 0x400, 0x600, 0x800, 0xA00};

// VGA control of controllers 1 to 6 (as DCE 8).
using dce8::VGA_CONTROL;

// Timing generator (+ CRTC offset).
inline constexpr uint32_t mmCRTC0_CRTC_H_TOTAL = 0x3B93;
inline constexpr uint32_t mmCRTC0_CRTC_H_BLANK_START_END = 0x3B94;
inline constexpr uint32_t mmCRTC0_CRTC_V_TOTAL = 0x3B9A;
inline constexpr uint32_t mmCRTC0_CRTC_V_TOTAL_MIN = 0x3B9B;
inline constexpr uint32_t mmCRTC0_CRTC_V_TOTAL_MAX = 0x3B9C;
inline constexpr uint32_t mmCRTC0_CRTC_V_TOTAL_CONTROL = 0x3B9D;
inline constexpr uint32_t mmCRTC0_CRTC_V_BLANK_START_END = 0x3BA0;
inline constexpr uint32_t mmCRTC0_CRTC_V_SYNC_A_CNTL = 0x3BA2;
inline constexpr uint32_t mmCRTC0_CRTC_TRIGB_CNTL = 0x3BA9;
inline constexpr uint32_t mmCRTC0_CRTC_FORCE_COUNT_NOW_CNTL = 0x3BAB;
inline constexpr uint32_t mmCRTC0_CRTC_CONTROL = 0x3BAF;
inline constexpr uint32_t mmCRTC0_CRTC_BLANK_CONTROL = 0x3BB0;
inline constexpr uint32_t mmCRTC0_CRTC_STATUS = 0x3BB6;
inline constexpr uint32_t mmCRTC0_CRTC_STATUS_POSITION = 0x3BB7;
inline constexpr uint32_t mmCRTC0_CRTC_NOM_VERT_POSITION = 0x3BB8;
inline constexpr uint32_t mmCRTC0_CRTC_STATUS_FRAME_COUNT = 0x3BB9;
inline constexpr uint32_t mmCRTC0_CRTC_START_LINE_CONTROL = 0x3BC6;
inline constexpr uint32_t mmCRTC0_CRTC_DOUBLE_BUFFER_CONTROL = 0x3BC9;
inline constexpr uint32_t mmCRTC0_CRTC_TEST_PATTERN_CONTROL = 0x3BCB;   // depth code in bits 24-31
inline constexpr uint32_t mmCRTC0_CRTC_TEST_PATTERN_PARAMETERS = 0x3BCC;
inline constexpr uint32_t mmCRTC0_CRTC_TEST_PATTERN_COLOR = 0x3BCD;
inline constexpr uint32_t mmCRTC0_CRTC_MASTER_UPDATE_LOCK = 0x3BCE;     // the lock in bit 16
inline constexpr uint32_t mmCRTC0_CRTC_MASTER_UPDATE_MODE = 0x3BCF;
inline constexpr uint32_t mmCRTC0_CRTC_OVERSCAN_COLOR = 0x3BD7;
inline constexpr uint32_t mmCRTC0_CRTC_BLANK_DATA_COLOR = 0x3BD9;
inline constexpr uint32_t mmCRTC0_CRTC_BLACK_COLOR = 0x3BDB;
inline constexpr uint32_t mmCRTC0_CRTC_VERTICAL_INTERRUPT0_POSITION = 0x3BDD;
inline constexpr uint32_t mmCRTC0_CRTC_CRC_CNTL = 0x3BE3;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_WINDOWA_X_CONTROL = 0x3BE4;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_WINDOWA_Y_CONTROL = 0x3BE5;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_WINDOWB_X_CONTROL = 0x3BE6;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_WINDOWB_Y_CONTROL = 0x3BE7;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_DATA_RG = 0x3BE8;
inline constexpr uint32_t mmCRTC0_CRTC_CRC0_DATA_B = 0x3BE9;
inline constexpr uint32_t mmCRTC0_CRTC_STATIC_SCREEN_CONTROL = 0x3BF6;
inline constexpr uint32_t mmCRTC0_CRTC_GSL_WINDOW = 0x3BF9;
inline constexpr uint32_t mmCRTC0_CRTC_GSL_CONTROL = 0x3BFA;
// Display-plane GSL control (+ CRTC offset): master in bit 20, the
// swap-lock delay field in bits 4-19.
inline constexpr uint32_t mmDCP0_DCP_GSL_CONTROL = 0x3A95;
inline constexpr uint32_t DCP_GSL_MASTER_EN = 0x100000;

// Memory input (+ CRTC offset; DMIF buffer control + pipe number).
inline constexpr uint32_t mmDCP0_GRPH_ENABLE = 0x3A1A;
inline constexpr uint32_t mmDCP0_GRPH_CONTROL = 0x3A1B;
inline constexpr uint32_t mmDCP0_GRPH_SWAP_CNTL = 0x3A1D;
inline constexpr uint32_t mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS = 0x3A1E;
inline constexpr uint32_t mmDCP0_GRPH_SECONDARY_SURFACE_ADDRESS = 0x3A1F;
inline constexpr uint32_t mmDCP0_GRPH_PITCH = 0x3A20;
inline constexpr uint32_t mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH = 0x3A21;
inline constexpr uint32_t mmDCP0_GRPH_SECONDARY_SURFACE_ADDRESS_HIGH = 0x3A22;
inline constexpr uint32_t mmDCP0_GRPH_X_START = 0x3A25;
inline constexpr uint32_t mmDCP0_GRPH_Y_START = 0x3A26;
inline constexpr uint32_t mmDCP0_GRPH_X_END = 0x3A27;
inline constexpr uint32_t mmDCP0_GRPH_Y_END = 0x3A28;
inline constexpr uint32_t mmDCP0_GRPH_UPDATE = 0x3A2A;
inline constexpr uint32_t mmDCP0_GRPH_FLIP_CONTROL = 0x3A2B;
inline constexpr uint32_t mmDCP0_GRPH_PIPE_OUTSTANDING_REQUEST_LIMIT = 0x3A35;
inline constexpr uint32_t mmDCP0_PRESCALE_GRPH_CONTROL = 0x3A36;
inline constexpr uint32_t mmDCP0_DVMM_PTE_CONTROL = 0x3A90;
inline constexpr uint32_t mmDCP0_DVMM_PTE_ARB_CONTROL = 0x3A92;
inline constexpr uint32_t mmDCP0_HW_ROTATION = 0x3A9E;
inline constexpr uint32_t mmDMIF_PG0_DPG_PIPE_ARBITRATION_CONTROL1 = 0x3B3A;
inline constexpr uint32_t mmDMIF_PG0_DPG_WATERMARK_MASK_CONTROL = 0x3B3C;
inline constexpr uint32_t mmDMIF_PG0_DPG_PIPE_URGENCY_CONTROL = 0x3B3D;
inline constexpr uint32_t mmDMIF_PG0_DPG_PIPE_STUTTER_CONTROL = 0x3B3F;
inline constexpr uint32_t mmDMIF_PG0_DPG_PIPE_STUTTER_CONTROL2 = 0x3B40;
inline constexpr uint32_t mmDMIF_PG0_DPG_PIPE_DPM_CONTROL = 0x3B41;
inline constexpr uint32_t mmPIPE0_DMIF_BUFFER_CONTROL = 0x35AF;

// ---- Display plane, scaler and formatter ----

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

// Hardware cursor (+ CRTC offset), in the display plane after its dither
// control; the fields keep their DCE 11 places (enable bit 0 and mode bits
// 8-9 of the control, x in bits 16-29 and y in bits 0-13 of the position,
// the hot spot's x in bits 16-22 and y in bits 0-6, width - 1 in bits 16-22
// and height - 1 in bits 0-6 of the size, the update lock in bit 16).
inline constexpr uint32_t mmDCP0_CUR_CONTROL = 0x3A6B;
inline constexpr uint32_t mmDCP0_CUR_SURFACE_ADDRESS = 0x3A6C;
inline constexpr uint32_t mmDCP0_CUR_SIZE = 0x3A6D;
inline constexpr uint32_t mmDCP0_CUR_SURFACE_ADDRESS_HIGH = 0x3A6E;
inline constexpr uint32_t mmDCP0_CUR_POSITION = 0x3A6F;
inline constexpr uint32_t mmDCP0_CUR_HOT_SPOT = 0x3A70;
inline constexpr uint32_t mmDCP0_CUR_COLOR1 = 0x3A71;
inline constexpr uint32_t mmDCP0_CUR_COLOR2 = 0x3A72;
inline constexpr uint32_t mmDCP0_CUR_UPDATE = 0x3A73;

// Input colour of the display plane (+ CRTC offset), in dwords of the plane
// no other register takes, each in the place the DCE 11 plane gives it
// relative to its neighbours: the graphics prescale values after the
// prescale control, the input gamma control after them, the degamma
// control before the gamut remap, and the gamma table's access registers
// after the cursor at the cursor's DCE 11 distances.  The fields keep their
// DCE 11 places (prescale bypass bit 4, scale bits 16-31 and bias bits
// 0-15 of each value, input gamma mode bit 0, the table's index bits 0-7,
// sequential colour bits 0-15 and channel formats bits 22, 14 and 6, the
// graphics degamma mode bits 0-1).
inline constexpr uint32_t mmDCP0_PRESCALE_VALUES_GRPH_R = 0x3A37;
inline constexpr uint32_t mmDCP0_PRESCALE_VALUES_GRPH_G = 0x3A38;
inline constexpr uint32_t mmDCP0_PRESCALE_VALUES_GRPH_B = 0x3A39;
inline constexpr uint32_t mmDCP0_INPUT_GAMMA_CONTROL = 0x3A3A;
inline constexpr uint32_t mmDCP0_DEGAMMA_CONTROL = 0x3A5E;
inline constexpr uint32_t mmDCP0_DC_LUT_RW_MODE = 0x3A7D;
inline constexpr uint32_t mmDCP0_DC_LUT_RW_INDEX = 0x3A7E;
inline constexpr uint32_t mmDCP0_DC_LUT_SEQ_COLOR = 0x3A7F;
inline constexpr uint32_t mmDCP0_DC_LUT_30_COLOR = 0x3A81;
inline constexpr uint32_t mmDCP0_DC_LUT_WRITE_EN_MASK = 0x3A83;
inline constexpr uint32_t mmDCP0_DC_LUT_CONTROL = 0x3A85;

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
