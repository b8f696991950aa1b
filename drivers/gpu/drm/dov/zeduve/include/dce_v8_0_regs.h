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
inline constexpr uint32_t mmCRTC_BLANK_CONTROL = 0x1B9D;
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

}  // namespace orv::regs::dce8
