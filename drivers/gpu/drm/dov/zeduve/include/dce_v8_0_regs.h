// The DCE 8 display engine's registers (dword offsets), shared by the
// driver and the GPU model: per-CRTC registers add the CRTC's instance
// offset, hot-plug registers the pin's, AFMT registers the digital
// encoder's, audio-endpoint index/data registers the pin's.
#pragma once

#include <stdint.h>

namespace orv::regs::dce8 {

// Instance offsets.
inline constexpr uint32_t CRTC_OFFSETS[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
inline constexpr uint32_t HPD_OFFSETS[6] = {0, 3, 6, 9, 12, 15};
inline constexpr uint32_t DIG_OFFSETS[7] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00, 0x3200};
inline constexpr uint32_t AUDIO_PIN_OFFSETS[7] = {0x0, 0x6, 0xC, 0x12, 0x18, 0x1D, 0x24};

// VGA.
inline constexpr uint32_t mmVGA_RENDER_CONTROL = 0xC0;
inline constexpr uint32_t VGA_VSTATUS_CNTL_MASK = 0x30000;
inline constexpr uint32_t mmVGA_HDP_CONTROL = 0xCA;
inline constexpr uint32_t VGA_MEMORY_DISABLE = 0x10;
inline constexpr uint32_t VGA_CONTROL[6] = {0xCC, 0xCE, 0xF8, 0xF9, 0xFA, 0xFB};

// Display interrupt status, one register per CRTC / hot-plug pin index.
inline constexpr uint32_t DISP_INTERRUPT_STATUS[6] = {0x183D, 0x183E, 0x183F, 0x1840, 0x1853, 0x1854};
inline constexpr uint32_t DISP_INT_VBLANK = 0x8;
inline constexpr uint32_t DISP_INT_VLINE = 0x4;
inline constexpr uint32_t DISP_INT_HPD = 0x20000;

// Hot-plug pins (+ pin offset).
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1807;
inline constexpr uint32_t DC_HPD_SENSE = 0x2;
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x1808;
inline constexpr uint32_t DC_HPD_INT_ACK = 0x1;
inline constexpr uint32_t DC_HPD_INT_POLARITY = 0x100;
inline constexpr uint32_t DC_HPD_INT_EN = 0x10000;
inline constexpr uint32_t mmDC_HPD1_CONTROL = 0x1809;
inline constexpr uint32_t DC_HPD_EN = 0x10000000;
// The GPIO register the video BIOS names for every hot-plug pin.
inline constexpr uint32_t mmDC_GPIO_HPD_A = 0x196D;

// Audio endpoints (+ pin offset).
inline constexpr uint32_t mmAUDIO_F0_CODEC_ENDPOINT_INDEX = 0x1780;
inline constexpr uint32_t mmAUDIO_F0_CODEC_ENDPOINT_DATA = 0x1781;
// Endpoint registers.
inline constexpr uint32_t AZ_CHANNEL_SPEAKER = 0x25;
inline constexpr uint32_t AZ_RESPONSE_LIPSYNC = 0x37;
inline constexpr uint32_t AZ_HOT_PLUG_CONTROL = 0x54;
inline constexpr uint32_t AZ_AUDIO_ENABLED = 0x80000000;
inline constexpr uint32_t AZ_CONFIGURATION_DEFAULT = 0x56;

// Graphics surface (+ CRTC offset).
inline constexpr uint32_t mmGRPH_ENABLE = 0x1A00;
inline constexpr uint32_t mmGRPH_CONTROL = 0x1A01;
inline constexpr uint32_t mmGRPH_LUT_10BIT_BYPASS = 0x1A02;
inline constexpr uint32_t mmGRPH_SWAP_CNTL = 0x1A03;
inline constexpr uint32_t mmGRPH_PRIMARY_SURFACE_ADDRESS = 0x1A04;
inline constexpr uint32_t mmGRPH_SECONDARY_SURFACE_ADDRESS = 0x1A05;
inline constexpr uint32_t mmGRPH_PITCH = 0x1A06;
inline constexpr uint32_t mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH = 0x1A07;
inline constexpr uint32_t mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH = 0x1A08;
inline constexpr uint32_t mmGRPH_SURFACE_OFFSET_X = 0x1A09;
inline constexpr uint32_t mmGRPH_SURFACE_OFFSET_Y = 0x1A0A;
inline constexpr uint32_t mmGRPH_X_START = 0x1A0B;
inline constexpr uint32_t mmGRPH_Y_START = 0x1A0C;
inline constexpr uint32_t mmGRPH_X_END = 0x1A0D;
inline constexpr uint32_t mmGRPH_Y_END = 0x1A0E;
inline constexpr uint32_t mmINPUT_GAMMA_CONTROL = 0x1A10;
inline constexpr uint32_t mmGRPH_FLIP_CONTROL = 0x1A12;
inline constexpr uint32_t mmGRPH_INTERRUPT_STATUS = 0x1A16;
inline constexpr uint32_t GRPH_PFLIP_INT_OCCURRED = 0x1;
inline constexpr uint32_t GRPH_PFLIP_INT_CLEAR = 0x100;
inline constexpr uint32_t mmGRPH_INTERRUPT_CONTROL = 0x1A17;
inline constexpr uint32_t GRPH_PFLIP_INT_MASK = 0x1;
inline constexpr uint32_t mmPRESCALE_GRPH_CONTROL = 0x1A2D;
inline constexpr uint32_t mmPRESCALE_OVL_CONTROL = 0x1A31;
inline constexpr uint32_t mmINPUT_CSC_CONTROL = 0x1A35;
inline constexpr uint32_t mmOUTPUT_CSC_CONTROL = 0x1A3C;
inline constexpr uint32_t mmDENORM_CONTROL = 0x1A50;
inline constexpr uint32_t mmDEGAMMA_CONTROL = 0x1A58;
inline constexpr uint32_t mmGAMUT_REMAP_CONTROL = 0x1A59;

// Cursor (+ CRTC offset).
inline constexpr uint32_t mmCUR_CONTROL = 0x1A66;
inline constexpr uint32_t mmCUR_SURFACE_ADDRESS = 0x1A67;
inline constexpr uint32_t mmCUR_SIZE = 0x1A68;
inline constexpr uint32_t mmCUR_SURFACE_ADDRESS_HIGH = 0x1A69;
inline constexpr uint32_t mmCUR_POSITION = 0x1A6A;
inline constexpr uint32_t mmCUR_HOT_SPOT = 0x1A6B;
inline constexpr uint32_t mmCUR_UPDATE = 0x1A6E;

// Gamma table (+ CRTC offset).
inline constexpr uint32_t mmDC_LUT_RW_MODE = 0x1A78;
inline constexpr uint32_t mmDC_LUT_RW_INDEX = 0x1A79;
inline constexpr uint32_t mmDC_LUT_30_COLOR = 0x1A7C;
inline constexpr uint32_t mmDC_LUT_WRITE_EN_MASK = 0x1A7E;
inline constexpr uint32_t mmDC_LUT_CONTROL = 0x1A80;
inline constexpr uint32_t mmDC_LUT_BLACK_OFFSET_BLUE = 0x1A81;
inline constexpr uint32_t mmDC_LUT_BLACK_OFFSET_GREEN = 0x1A82;
inline constexpr uint32_t mmDC_LUT_BLACK_OFFSET_RED = 0x1A83;
inline constexpr uint32_t mmDC_LUT_WHITE_OFFSET_BLUE = 0x1A84;
inline constexpr uint32_t mmDC_LUT_WHITE_OFFSET_GREEN = 0x1A85;
inline constexpr uint32_t mmDC_LUT_WHITE_OFFSET_RED = 0x1A86;
inline constexpr uint32_t mmREGAMMA_CONTROL = 0x1AA0;
inline constexpr uint32_t mmALPHA_CONTROL = 0x1ABC;

// Line buffer, DMIF and watermarks.
inline constexpr uint32_t mmLB_DATA_FORMAT = 0x1AC0;
inline constexpr uint32_t mmLB_MEMORY_CTRL = 0x1AC1;
inline constexpr uint32_t mmLB_DESKTOP_HEIGHT = 0x1AC3;
inline constexpr uint32_t mmPIPE0_DMIF_BUFFER_CONTROL = 0x328;   // + 8 x CRTC index
inline constexpr uint32_t DMIF_BUFFER_CONTROL_STRIDE = 8;
inline constexpr uint32_t DMIF_BUFFERS_ALLOCATION_COMPLETED = 0x10;
inline constexpr uint32_t mmDPG_WATERMARK_MASK_CONTROL = 0x1B32;
inline constexpr uint32_t mmDPG_PIPE_URGENCY_CONTROL = 0x1B33;
inline constexpr uint32_t mmMC_SHARED_CHMAP = 0x801;

// CRTC interrupts (+ CRTC offset).
inline constexpr uint32_t mmLB_INTERRUPT_MASK = 0x1AC8;
inline constexpr uint32_t VBLANK_INTERRUPT_MASK = 0x1;
inline constexpr uint32_t VLINE_INTERRUPT_MASK = 0x10;
inline constexpr uint32_t mmLB_VLINE_STATUS = 0x1AC9;
inline constexpr uint32_t mmLB_VBLANK_STATUS = 0x1ACB;
inline constexpr uint32_t LB_STATUS_ACK = 0x10;

// Viewport and CRTC timing (+ CRTC offset).
inline constexpr uint32_t mmVIEWPORT_START = 0x1B5C;
inline constexpr uint32_t mmVIEWPORT_SIZE = 0x1B5D;
inline constexpr uint32_t mmCRTC_V_BLANK_START_END = 0x1B8D;
inline constexpr uint32_t mmCRTC_CONTROL = 0x1B9C;
inline constexpr uint32_t CRTC_MASTER_EN = 0x1;
inline constexpr uint32_t mmCRTC_STATUS_POSITION = 0x1BA4;
inline constexpr uint32_t mmCRTC_STATUS_FRAME_COUNT = 0x1BA6;
inline constexpr uint32_t mmCRTC_STATUS_HV_COUNT = 0x1BA8;
inline constexpr uint32_t mmCRTC_UPDATE_LOCK = 0x1BB5;
inline constexpr uint32_t mmMASTER_UPDATE_MODE = 0x1BBE;
inline constexpr uint32_t mmFMT_BIT_DEPTH_CONTROL = 0x1BF2;

// HDMI / AFMT (+ digital encoder offset).
inline constexpr uint32_t mmHDMI_CONTROL = 0x1C0C;
inline constexpr uint32_t mmHDMI_AUDIO_PACKET_CONTROL = 0x1C0E;
inline constexpr uint32_t mmHDMI_ACR_PACKET_CONTROL = 0x1C0F;
inline constexpr uint32_t mmHDMI_VBI_PACKET_CONTROL = 0x1C10;
inline constexpr uint32_t mmHDMI_INFOFRAME_CONTROL0 = 0x1C11;
inline constexpr uint32_t mmHDMI_INFOFRAME_CONTROL1 = 0x1C12;
inline constexpr uint32_t mmHDMI_GC = 0x1C16;
inline constexpr uint32_t mmAFMT_AUDIO_PACKET_CONTROL2 = 0x1C17;
inline constexpr uint32_t mmAFMT_AVI_INFO0 = 0x1C21;   // to INFO3 at 0x1C24
inline constexpr uint32_t mmHDMI_ACR_32_0 = 0x1C37;
inline constexpr uint32_t mmHDMI_ACR_32_1 = 0x1C38;
inline constexpr uint32_t mmHDMI_ACR_44_0 = 0x1C39;
inline constexpr uint32_t mmHDMI_ACR_44_1 = 0x1C3A;
inline constexpr uint32_t mmHDMI_ACR_48_0 = 0x1C3B;
inline constexpr uint32_t mmHDMI_ACR_48_1 = 0x1C3C;
inline constexpr uint32_t mmAFMT_60958_0 = 0x1C41;
inline constexpr uint32_t mmAFMT_60958_1 = 0x1C42;
inline constexpr uint32_t mmAFMT_AUDIO_CRC_CONTROL = 0x1C43;
inline constexpr uint32_t mmAFMT_RAMP_CONTROL0 = 0x1C44;   // to CONTROL3 at 0x1C47
inline constexpr uint32_t mmAFMT_60958_2 = 0x1C48;
inline constexpr uint32_t mmAFMT_AUDIO_PACKET_CONTROL = 0x1C4B;
inline constexpr uint32_t mmAFMT_INFOFRAME_CONTROL0 = 0x1C4D;
inline constexpr uint32_t mmAFMT_AUDIO_SRC_CONTROL = 0x1C4F;

// The audio clock (DTO), device-wide.
inline constexpr uint32_t mmDCCG_AUDIO_DTO_SOURCE = 0x16B;
inline constexpr uint32_t mmDCCG_AUDIO_DTO0_PHASE = 0x16C;
inline constexpr uint32_t mmDCCG_AUDIO_DTO0_MODULE = 0x16D;

// The SRBM soft reset and its display-controller bit.
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t SRBM_SOFT_RESET_DC = 0x20;

// Timing generator of the Display Core's DCE blocks (+ CRTC offset).  These
// keep their offsets from DCE 6 to DCE 11; only the CRTC instances move.
inline constexpr uint32_t mmCRTC_GSL_WINDOW = 0x1B7A;
inline constexpr uint32_t mmCRTC_GSL_CONTROL = 0x1B7B;
inline constexpr uint32_t mmCRTC_H_TOTAL = 0x1B80;
inline constexpr uint32_t mmCRTC_H_BLANK_START_END = 0x1B81;
inline constexpr uint32_t mmCRTC_V_TOTAL = 0x1B87;
inline constexpr uint32_t mmCRTC_V_TOTAL_MIN = 0x1B88;
inline constexpr uint32_t mmCRTC_V_TOTAL_MAX = 0x1B89;
inline constexpr uint32_t mmCRTC_V_TOTAL_CONTROL = 0x1B8A;
inline constexpr uint32_t mmCRTC_V_SYNC_A_CNTL = 0x1B8F;
inline constexpr uint32_t mmCRTC_TRIGB_CNTL = 0x1B96;
inline constexpr uint32_t mmCRTC_FORCE_COUNT_NOW_CNTL = 0x1B98;
// The reset trigger: trigger B's source (bits 0-4; 16 the GSL group-0
// signal) and its edge detection (rising bits 12-13, falling bits 16-17);
// the force-count mode (bits 0-1, armed while not 0), which reports the
// triggered reset in bit 16 until bit 24 (a pulse) clears it.
inline constexpr uint32_t CRTC_TRIGB_SOURCE_SELECT_MASK = 0x1F;
inline constexpr uint32_t CRTC_TRIG_SOURCE_GSL0 = 16;
inline constexpr uint32_t CRTC_TRIGB_EDGE_DETECT_MASK = 0x33000;
inline constexpr uint32_t CRTC_FORCE_COUNT_NOW_MODE_MASK = 0x3;
inline constexpr uint32_t CRTC_FORCE_COUNT_NOW_OCCURRED = 0x10000;
inline constexpr uint32_t CRTC_FORCE_COUNT_NOW_CLEAR = 0x1000000;
inline constexpr uint32_t mmCRTC_BLANK_CONTROL = 0x1B9D;
// CRTC_BLANK_CONTROL: the blank request and the state the CRTC is in.
inline constexpr uint32_t CRTC_CURRENT_BLANK_STATE = 0x1;
inline constexpr uint32_t CRTC_BLANK_DATA_EN = 0x100;
inline constexpr uint32_t mmCRTC_STATUS = 0x1BA3;
inline constexpr uint32_t mmCRTC_NOM_VERT_POSITION = 0x1BA5;
inline constexpr uint32_t mmCRTC_COUNT_CONTROL = 0x1BA9;
inline constexpr uint32_t mmCRTC_COUNT_RESET = 0x1BAC;
inline constexpr uint32_t mmCRTC_START_LINE_CONTROL = 0x1BB3;
inline constexpr uint32_t mmCRTC_DOUBLE_BUFFER_CONTROL = 0x1BB6;
inline constexpr uint32_t mmCRTC_TEST_PATTERN_CONTROL = 0x1BBA;
inline constexpr uint32_t mmCRTC_TEST_PATTERN_PARAMETERS = 0x1BBB;
inline constexpr uint32_t mmCRTC_TEST_PATTERN_COLOR = 0x1BBC;
inline constexpr uint32_t mmCRTC_MASTER_UPDATE_LOCK = 0x1BBD;
inline constexpr uint32_t mmCRTC_OVERSCAN_COLOR = 0x1BC8;
inline constexpr uint32_t mmCRTC_BLANK_DATA_COLOR = 0x1BCA;
inline constexpr uint32_t mmCRTC_BLACK_COLOR = 0x1BCC;
inline constexpr uint32_t mmCRTC_VERTICAL_INTERRUPT0_POSITION = 0x1BCE;
inline constexpr uint32_t mmCRTC_CRC_CNTL = 0x1BD4;
inline constexpr uint32_t mmCRTC_CRC0_WINDOWA_X_CONTROL = 0x1BD5;
inline constexpr uint32_t mmCRTC_CRC0_WINDOWA_Y_CONTROL = 0x1BD6;
inline constexpr uint32_t mmCRTC_CRC0_WINDOWB_X_CONTROL = 0x1BD7;
inline constexpr uint32_t mmCRTC_CRC0_WINDOWB_Y_CONTROL = 0x1BD8;
inline constexpr uint32_t mmCRTC_CRC0_DATA_RG = 0x1BD9;
inline constexpr uint32_t mmCRTC_CRC0_DATA_B = 0x1BDA;
inline constexpr uint32_t mmCRTC_STATIC_SCREEN_CONTROL = 0x1BE7;
// Status bits the model derives from the raster: the generator runs (CRTC
// control bit 16) and the raster is in vertical blank (status bit 0).
inline constexpr uint32_t CRTC_CURRENT_MASTER_EN_STATE = 0x10000;
inline constexpr uint32_t CRTC_V_BLANK = 0x1;
// Display-plane global swap lock (+ display-plane offset), the GSL master
// select (no offset) and the pipe arbitration (+ DMIF offset).
inline constexpr uint32_t mmDCP_GSL_CONTROL = 0x1A90;
// DCP_GSL_CONTROL: the plane takes part in GSL group 0 (bit 0), and is
// its master (bit 16; bit 20 on DCE 12).
inline constexpr uint32_t DCP_GSL0_EN = 0x1;
inline constexpr uint32_t DCP_GSL_MASTER_EN = 0x10000;
inline constexpr uint32_t mmDCIO_GSL_MASTER_SELECT = 0x4826;
inline constexpr uint32_t mmDMIF_PG_PIPE_ARBITRATION_CONTROL1 = 0x1B30;

// Memory input of the Display Core's DCE blocks (+ CRTC offset): the surface
// update and its lock, the page-table fetch, the rotation, the NB p-state
// and stutter watermarks; the DMIF request limit has no offset.
inline constexpr uint32_t mmGRPH_UPDATE = 0x1A11;
inline constexpr uint32_t GRPH_SURFACE_UPDATE_PENDING = 0x4;
inline constexpr uint32_t GRPH_UPDATE_LOCK = 0x10000;
inline constexpr uint32_t mmGRPH_PIPE_OUTSTANDING_REQUEST_LIMIT = 0x1A1C;
inline constexpr uint32_t mmDVMM_PTE_CONTROL = 0x1A8A;
inline constexpr uint32_t mmDVMM_PTE_ARB_CONTROL = 0x1A8C;
inline constexpr uint32_t mmHW_ROTATION = 0x1A9E;
inline constexpr uint32_t mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;
inline constexpr uint32_t mmDPG_PIPE_NB_PSTATE_CHANGE_CONTROL = 0x1B36;
inline constexpr uint32_t mmMC_HUB_RDREQ_DMIF_LIMIT = 0x848;

// ---------------------------------------------------------------------------
// The pipe's display-plane (DCP) and scaler registers, its formatter (FMT)
// and its cursor and input-gamma registers as the Display Core's transform,
// output and input pixel processors program them (+ CRTC offset).  DCE 8,
// 10, 11 and 11.2 share these offsets; a field is NAME__SHIFT and NAME_MASK.
// The DCE 10 and 11 headers name only what differs.
// ---------------------------------------------------------------------------
#ifndef ORV_DCE_FIELD
#define ORV_DCE_FIELD(name, shift, width)            \
  inline constexpr uint32_t name##__SHIFT = (shift); \
  inline constexpr uint32_t name##_MASK = static_cast<uint32_t>(((1ull << (width)) - 1) << (shift));
#endif

// Line buffer.
ORV_DCE_FIELD(LB_PIXEL_DEPTH, 0, 2)
ORV_DCE_FIELD(LB_PIXEL_EXPAN_MODE, 2, 1)
ORV_DCE_FIELD(LB_ALPHA_EN, 31, 1)
ORV_DCE_FIELD(LB_MEMORY_CONFIG, 20, 2)
ORV_DCE_FIELD(LB_MEMORY_SIZE, 0, 12)

// Scaler.
inline constexpr uint32_t mmSCL_COEF_RAM_SELECT = 0x1B40;
ORV_DCE_FIELD(SCL_C_RAM_FILTER_TYPE, 16, 3)
ORV_DCE_FIELD(SCL_C_RAM_PHASE, 8, 4)
ORV_DCE_FIELD(SCL_C_RAM_TAP_PAIR_IDX, 0, 4)
inline constexpr uint32_t mmSCL_COEF_RAM_TAP_DATA = 0x1B41;
ORV_DCE_FIELD(SCL_C_RAM_EVEN_TAP_COEF, 0, 14)
ORV_DCE_FIELD(SCL_C_RAM_EVEN_TAP_COEF_EN, 15, 1)
ORV_DCE_FIELD(SCL_C_RAM_ODD_TAP_COEF, 16, 14)
ORV_DCE_FIELD(SCL_C_RAM_ODD_TAP_COEF_EN, 31, 1)
inline constexpr uint32_t mmSCL_MODE = 0x1B42;
ORV_DCE_FIELD(SCL_MODE, 0, 2)
ORV_DCE_FIELD(SCL_PSCL_EN, 4, 1)   // DCE 10 and later
inline constexpr uint32_t mmSCL_TAP_CONTROL = 0x1B43;
ORV_DCE_FIELD(SCL_H_NUM_OF_TAPS, 8, 4)
ORV_DCE_FIELD(SCL_V_NUM_OF_TAPS, 0, 3)
inline constexpr uint32_t mmSCL_CONTROL = 0x1B44;
ORV_DCE_FIELD(SCL_BOUNDARY_MODE, 0, 1)
inline constexpr uint32_t mmSCL_BYPASS_CONTROL = 0x1B45;
ORV_DCE_FIELD(SCL_BYPASS_MODE, 0, 2)
inline constexpr uint32_t mmSCL_AUTOMATIC_MODE_CONTROL = 0x1B47;   // the ratio-mode register, written whole
inline constexpr uint32_t mmSCL_HORZ_FILTER_CONTROL = 0x1B48;
ORV_DCE_FIELD(SCL_H_2TAP_HARDCODE_COEF_EN, 8, 1)
inline constexpr uint32_t mmSCL_HORZ_FILTER_SCALE_RATIO = 0x1B49;
ORV_DCE_FIELD(SCL_H_SCALE_RATIO, 0, 26)
inline constexpr uint32_t mmSCL_HORZ_FILTER_INIT = 0x1B4A;
ORV_DCE_FIELD(SCL_H_INIT_FRAC, 0, 24)
ORV_DCE_FIELD(SCL_H_INIT_INT, 24, 4)
inline constexpr uint32_t mmSCL_VERT_FILTER_CONTROL = 0x1B4B;
ORV_DCE_FIELD(SCL_V_2TAP_HARDCODE_COEF_EN, 8, 1)
inline constexpr uint32_t mmSCL_VERT_FILTER_SCALE_RATIO = 0x1B4C;
ORV_DCE_FIELD(SCL_V_SCALE_RATIO, 0, 26)
inline constexpr uint32_t mmSCL_VERT_FILTER_INIT = 0x1B4D;
ORV_DCE_FIELD(SCL_V_INIT_FRAC, 0, 24)
ORV_DCE_FIELD(SCL_V_INIT_INT, 24, 3)
inline constexpr uint32_t mmSCL_UPDATE = 0x1B51;
ORV_DCE_FIELD(SCL_COEF_UPDATE_COMPLETE, 24, 1)
inline constexpr uint32_t mmSCL_OPTION_CONTROL = 0x1B53;   // the scaler option register, written whole
ORV_DCE_FIELD(VIEWPORT_X_START, 16, 14)
ORV_DCE_FIELD(VIEWPORT_Y_START, 0, 14)
ORV_DCE_FIELD(VIEWPORT_WIDTH, 16, 14)
ORV_DCE_FIELD(VIEWPORT_HEIGHT, 0, 14)
inline constexpr uint32_t mmEXT_OVERSCAN_LEFT_RIGHT = 0x1B5E;
ORV_DCE_FIELD(EXT_OVERSCAN_LEFT, 16, 13)
ORV_DCE_FIELD(EXT_OVERSCAN_RIGHT, 0, 13)
inline constexpr uint32_t mmEXT_OVERSCAN_TOP_BOTTOM = 0x1B5F;
ORV_DCE_FIELD(EXT_OVERSCAN_TOP, 16, 13)
ORV_DCE_FIELD(EXT_OVERSCAN_BOTTOM, 0, 13)

// DCE 8 has no display-plane memory power registers; the regamma memory is
// powered through the front end's memory control, bits 6 and 2.
inline constexpr uint32_t mmDCFE_MEM_PWR_CTRL = 0x1B7F;
ORV_DCE_FIELD(DCE8_REGAMMA_MEM_PWR_DIS0, 6, 1)
ORV_DCE_FIELD(DCE8_REGAMMA_MEM_PWR_DIS1, 2, 1)
// The layout of the display-plane memory power registers where they exist
// (DCE 10 and later).
ORV_DCE_FIELD(SCL_COEFF_MEM_PWR_DIS, 8, 1)
ORV_DCE_FIELD(DCP_REGAMMA_MEM_PWR_DIS, 5, 1)
ORV_DCE_FIELD(DCP_LUT_MEM_PWR_DIS, 2, 1)
ORV_DCE_FIELD(SCL_COEFF_MEM_PWR_STATE, 4, 2)
ORV_DCE_FIELD(DCP_REGAMMA_MEM_PWR_STATE, 2, 2)

// Display-plane output stage: denormalisation, rounding, dither, clamps.
ORV_DCE_FIELD(DENORM_MODE, 0, 3)
inline constexpr uint32_t mmOUT_ROUND_CONTROL = 0x1A51;
ORV_DCE_FIELD(OUT_ROUND_TRUNC_MODE, 0, 3)
ORV_DCE_FIELD(OUT_ROUND_MODE, 3, 1)
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_B_CB = 0x1A52;
inline constexpr uint32_t mmDCP_SPATIAL_DITHER_CNTL = 0x1A60;
ORV_DCE_FIELD(DCP_SPATIAL_DITHER_EN, 0, 1)
ORV_DCE_FIELD(DCP_SPATIAL_DITHER_MODE, 4, 2)
ORV_DCE_FIELD(DCP_SPATIAL_DITHER_DEPTH, 6, 2)
ORV_DCE_FIELD(DCP_FRAME_RANDOM_ENABLE, 8, 1)
ORV_DCE_FIELD(DCP_RGB_RANDOM_ENABLE, 9, 1)
ORV_DCE_FIELD(DCP_HIGHPASS_RANDOM_ENABLE, 10, 1)
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_G_Y = 0x1A9C;
inline constexpr uint32_t mmOUT_CLAMP_CONTROL_R_CR = 0x1A9D;
ORV_DCE_FIELD(OUT_CLAMP_MIN, 16, 14)
ORV_DCE_FIELD(OUT_CLAMP_MAX, 0, 14)

// Gamut remap and output CSC: six coefficient registers each, two s2.13
// words per register (low half first).
ORV_DCE_FIELD(GRPH_GAMUT_REMAP_MODE, 0, 2)
inline constexpr uint32_t mmGAMUT_REMAP_C11_C12 = 0x1A5A;   // to C33_C34 at 0x1A5F
ORV_DCE_FIELD(OUTPUT_CSC_GRPH_MODE, 0, 3)
inline constexpr uint32_t mmOUTPUT_CSC_C11_C12 = 0x1A3D;    // to C33_C34 at 0x1A42
ORV_DCE_FIELD(CSC_COEF_LOW, 0, 16)
ORV_DCE_FIELD(CSC_COEF_HIGH, 16, 16)

// Regamma curve.
ORV_DCE_FIELD(GRPH_REGAMMA_MODE, 0, 3)
inline constexpr uint32_t mmREGAMMA_LUT_INDEX = 0x1AA1;
inline constexpr uint32_t mmREGAMMA_LUT_DATA = 0x1AA2;
inline constexpr uint32_t mmREGAMMA_LUT_WRITE_EN_MASK = 0x1AA3;
ORV_DCE_FIELD(REGAMMA_LUT_WRITE_EN_MASK, 0, 3)
inline constexpr uint32_t mmREGAMMA_CNTLA_START_CNTL = 0x1AA4;
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_START, 0, 18)
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_START_SEGMENT, 20, 7)
inline constexpr uint32_t mmREGAMMA_CNTLA_SLOPE_CNTL = 0x1AA5;
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE, 0, 18)
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL1 = 0x1AA6;
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_END, 0, 16)
inline constexpr uint32_t mmREGAMMA_CNTLA_END_CNTL2 = 0x1AA7;
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_END_BASE, 16, 16)
ORV_DCE_FIELD(REGAMMA_CNTLA_EXP_REGION_END_SLOPE, 0, 16)
inline constexpr uint32_t mmREGAMMA_CNTLA_REGION_0_1 = 0x1AA8;   // to REGION_14_15 at 0x1AAF
ORV_DCE_FIELD(REGAMMA_EXP_REGION0_LUT_OFFSET, 0, 9)
ORV_DCE_FIELD(REGAMMA_EXP_REGION0_NUM_SEGMENTS, 12, 3)
ORV_DCE_FIELD(REGAMMA_EXP_REGION1_LUT_OFFSET, 16, 9)
ORV_DCE_FIELD(REGAMMA_EXP_REGION1_NUM_SEGMENTS, 28, 3)

// Formatter (+ CRTC offset).
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_R = 0x1BE8;
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_G = 0x1BE9;
inline constexpr uint32_t mmFMT_CLAMP_COMPONENT_B = 0x1BEA;
ORV_DCE_FIELD(FMT_CLAMP_LOWER, 0, 16)
ORV_DCE_FIELD(FMT_CLAMP_UPPER, 16, 16)
inline constexpr uint32_t mmFMT_DYNAMIC_EXP_CNTL = 0x1BED;
ORV_DCE_FIELD(FMT_DYNAMIC_EXP_EN, 0, 1)
ORV_DCE_FIELD(FMT_DYNAMIC_EXP_MODE, 4, 1)
inline constexpr uint32_t mmFMT_CONTROL = 0x1BEE;
ORV_DCE_FIELD(FMT_SPATIAL_DITHER_FRAME_COUNTER_MAX, 8, 4)        // DCE 10 and later
ORV_DCE_FIELD(FMT_SPATIAL_DITHER_FRAME_COUNTER_BIT_SWAP, 12, 2)  // DCE 10 and later
ORV_DCE_FIELD(FMT_SRC_SELECT, 24, 3)
ORV_DCE_FIELD(FMT_PIXEL_ENCODING, 16, 1)
ORV_DCE_FIELD(FMT_SUBSAMPLING_MODE, 17, 1)
ORV_DCE_FIELD(FMT_SUBSAMPLING_ORDER, 18, 1)
// FMT_BIT_DEPTH_CONTROL (0x1BF2, above).
ORV_DCE_FIELD(FMT_TRUNCATE_EN, 0, 1)
ORV_DCE_FIELD(FMT_TRUNCATE_MODE, 1, 1)
ORV_DCE_FIELD(FMT_TRUNCATE_DEPTH, 4, 2)
ORV_DCE_FIELD(FMT_SPATIAL_DITHER_EN, 8, 1)
ORV_DCE_FIELD(FMT_SPATIAL_DITHER_MODE, 9, 2)
ORV_DCE_FIELD(FMT_SPATIAL_DITHER_DEPTH, 11, 2)
ORV_DCE_FIELD(FMT_FRAME_RANDOM_ENABLE, 13, 1)
ORV_DCE_FIELD(FMT_RGB_RANDOM_ENABLE, 14, 1)
ORV_DCE_FIELD(FMT_HIGHPASS_RANDOM_ENABLE, 15, 1)
ORV_DCE_FIELD(FMT_TEMPORAL_DITHER_EN, 16, 1)
ORV_DCE_FIELD(FMT_TEMPORAL_DITHER_DEPTH, 17, 2)
ORV_DCE_FIELD(FMT_TEMPORAL_DITHER_OFFSET, 21, 2)
ORV_DCE_FIELD(FMT_TEMPORAL_LEVEL, 24, 1)
ORV_DCE_FIELD(FMT_TEMPORAL_DITHER_RESET, 25, 1)
ORV_DCE_FIELD(FMT_25FRC_SEL, 26, 2)
ORV_DCE_FIELD(FMT_50FRC_SEL, 28, 2)
ORV_DCE_FIELD(FMT_75FRC_SEL, 30, 2)
inline constexpr uint32_t mmFMT_DITHER_RAND_R_SEED = 0x1BF3;
inline constexpr uint32_t mmFMT_DITHER_RAND_G_SEED = 0x1BF4;
inline constexpr uint32_t mmFMT_DITHER_RAND_B_SEED = 0x1BF5;
ORV_DCE_FIELD(FMT_RAND_SEED, 0, 8)
inline constexpr uint32_t mmFMT_TEMPORAL_DITHER_PATTERN_CONTROL = 0x1BF6;
inline constexpr uint32_t mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_S_MATRIX = 0x1BF7;
inline constexpr uint32_t mmFMT_TEMPORAL_DITHER_PROGRAMMABLE_PATTERN_T_MATRIX = 0x1BF8;
inline constexpr uint32_t mmFMT_CLAMP_CNTL = 0x1BF9;
ORV_DCE_FIELD(FMT_CLAMP_DATA_EN, 0, 1)
ORV_DCE_FIELD(FMT_CLAMP_COLOR_FORMAT, 16, 3)

// Cursor and input gamma (+ CRTC offset), beside the cursor registers above.
ORV_DCE_FIELD(CURSOR_UPDATE_LOCK, 16, 1)
ORV_DCE_FIELD(CURSOR_EN, 0, 1)
ORV_DCE_FIELD(CURSOR_MODE, 8, 2)
ORV_DCE_FIELD(CURSOR_2X_MAGNIFY, 16, 1)
ORV_DCE_FIELD(CUR_INV_TRANS_CLAMP, 4, 1)
ORV_DCE_FIELD(CURSOR_X_POSITION, 16, 14)
ORV_DCE_FIELD(CURSOR_Y_POSITION, 0, 14)
ORV_DCE_FIELD(CURSOR_HOT_SPOT_X, 16, 7)
ORV_DCE_FIELD(CURSOR_HOT_SPOT_Y, 0, 7)
inline constexpr uint32_t mmCUR_COLOR1 = 0x1A6C;
inline constexpr uint32_t mmCUR_COLOR2 = 0x1A6D;
ORV_DCE_FIELD(CUR_COLOR_BLUE, 0, 8)
ORV_DCE_FIELD(CUR_COLOR_GREEN, 8, 8)
ORV_DCE_FIELD(CUR_COLOR_RED, 16, 8)
ORV_DCE_FIELD(CURSOR_WIDTH, 16, 7)
ORV_DCE_FIELD(CURSOR_HEIGHT, 0, 7)
ORV_DCE_FIELD(CURSOR_SURFACE_ADDRESS_HIGH, 0, 8)
ORV_DCE_FIELD(CURSOR_SURFACE_ADDRESS, 0, 32)
ORV_DCE_FIELD(GRPH_PRESCALE_BYPASS, 4, 1)
inline constexpr uint32_t mmPRESCALE_VALUES_GRPH_R = 0x1A2E;
inline constexpr uint32_t mmPRESCALE_VALUES_GRPH_G = 0x1A2F;
inline constexpr uint32_t mmPRESCALE_VALUES_GRPH_B = 0x1A30;
ORV_DCE_FIELD(GRPH_PRESCALE_SCALE, 16, 16)
ORV_DCE_FIELD(GRPH_PRESCALE_BIAS, 0, 16)
ORV_DCE_FIELD(GRPH_INPUT_GAMMA_MODE, 0, 1)
ORV_DCE_FIELD(DC_LUT_WRITE_EN_MASK, 0, 3)
ORV_DCE_FIELD(DC_LUT_RW_MODE, 0, 1)
ORV_DCE_FIELD(DC_LUT_DATA_R_FORMAT, 22, 2)
ORV_DCE_FIELD(DC_LUT_DATA_G_FORMAT, 14, 2)
ORV_DCE_FIELD(DC_LUT_DATA_B_FORMAT, 6, 2)
ORV_DCE_FIELD(DC_LUT_RW_INDEX, 0, 8)
inline constexpr uint32_t mmDC_LUT_SEQ_COLOR = 0x1A7A;
ORV_DCE_FIELD(DC_LUT_SEQ_COLOR, 0, 16)
ORV_DCE_FIELD(GRPH_DEGAMMA_MODE, 0, 2)
ORV_DCE_FIELD(CURSOR_DEGAMMA_MODE, 12, 2)
ORV_DCE_FIELD(CURSOR2_DEGAMMA_MODE, 8, 2)

}  // namespace orv::regs::dce8
