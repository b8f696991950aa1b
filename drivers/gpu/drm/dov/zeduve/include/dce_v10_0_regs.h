// The DCE 10 and DCE 11 display engines' registers (dword offsets), shared
// by the driver and the GPU model.  Both generations use the same values;
// DCE 11 only has more digital encoders and audio pins.  The per-CRTC
// surface, line-buffer, cursor, colour-table and timing registers keep the
// DCE 8 offsets (only the CRTC instances move), so they are taken from the
// DCE 8 header by name; everything that moved is defined here.  Many of
// these registers are changed field by field (read-modify-write): the masks
// below name the fields the driver owns, the rest of each register is kept.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace orv::regs::dce10 {

// Instance offsets.  DCE 10 uses the first 7 digital encoders and audio
// pins, DCE 11 all of them.
inline constexpr uint32_t CRTC_OFFSETS[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00};
inline constexpr uint32_t HPD_OFFSETS[6] = {0x0, 0x8, 0x10, 0x18, 0x20, 0x28};
inline constexpr uint32_t DIG_OFFSETS[9] = {0x0, 0x100, 0x200, 0x300, 0x400, 0x500, 0xA00, 0xC00, 0xD00};
inline constexpr uint32_t AUDIO_PIN_OFFSETS[8] = {0x0, 0x4, 0x8, 0xC, 0x10, 0x14, 0x18, 0x1C};
inline constexpr int DCE10_NUM_DIG_MAX = 7;
inline constexpr int DCE11_NUM_DIG_MAX = 9;

// VGA (as DCE 8).
using dce8::mmVGA_RENDER_CONTROL;
using dce8::VGA_VSTATUS_CNTL_MASK;
using dce8::mmVGA_HDP_CONTROL;
using dce8::VGA_MEMORY_DISABLE;
using dce8::VGA_CONTROL;

// Display interrupt status, one register per CRTC / hot-plug pin index.
inline constexpr uint32_t DISP_INTERRUPT_STATUS[6] = {0x1857, 0x1858, 0x1859, 0x185A, 0x185B, 0x185C};
using dce8::DISP_INT_VBLANK;
using dce8::DISP_INT_VLINE;
using dce8::DISP_INT_HPD;

// Hot-plug pins (+ pin offset).
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1898;
using dce8::DC_HPD_SENSE;
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x1899;
using dce8::DC_HPD_INT_ACK;
using dce8::DC_HPD_INT_POLARITY;
using dce8::DC_HPD_INT_EN;
inline constexpr uint32_t mmDC_HPD1_CONTROL = 0x189A;
using dce8::DC_HPD_EN;
// The toggle filter: connect delay in bits 0-7, disconnect delay in bits
// 20-27; the bits of KEEP belong to other fields.
inline constexpr uint32_t mmDC_HPD1_TOGGLE_FILT_CNTL = 0x189C;
inline constexpr uint32_t DC_HPD_TOGGLE_FILT_KEEP = 0xF00FFF00;
inline constexpr uint32_t DC_HPD_CONNECT_INT_DELAY = 0x32;
inline constexpr uint32_t DC_HPD_DISCONNECT_INT_DELAY_SHIFT = 20;
inline constexpr uint32_t DC_HPD_DISCONNECT_INT_DELAY = 0x0A;
inline constexpr uint32_t mmDC_GPIO_HPD_A = 0x488D;

// Audio endpoints (+ pin offset).
inline constexpr uint32_t mmAUDIO_F0_CODEC_ENDPOINT_INDEX = 0x17A8;
inline constexpr uint32_t mmAUDIO_F0_CODEC_ENDPOINT_DATA = 0x17A9;
using dce8::AZ_CHANNEL_SPEAKER;
using dce8::AZ_RESPONSE_LIPSYNC;
using dce8::AZ_HOT_PLUG_CONTROL;
using dce8::AZ_AUDIO_ENABLED;
using dce8::AZ_CONFIGURATION_DEFAULT;

// Graphics surface (+ CRTC offset).
using dce8::mmGRPH_ENABLE;
using dce8::mmGRPH_CONTROL;
using dce8::mmGRPH_LUT_10BIT_BYPASS;
using dce8::mmGRPH_SWAP_CNTL;
using dce8::mmGRPH_PRIMARY_SURFACE_ADDRESS;
using dce8::mmGRPH_SECONDARY_SURFACE_ADDRESS;
using dce8::mmGRPH_PITCH;
using dce8::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH;
using dce8::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH;
using dce8::mmGRPH_SURFACE_OFFSET_X;
using dce8::mmGRPH_SURFACE_OFFSET_Y;
using dce8::mmGRPH_X_START;
using dce8::mmGRPH_Y_START;
using dce8::mmGRPH_X_END;
using dce8::mmGRPH_Y_END;
using dce8::mmINPUT_GAMMA_CONTROL;
using dce8::mmGRPH_FLIP_CONTROL;
// The surface update waits for the horizontal retrace (DCE 10) / the
// asynchronous flip bit (DCE 11); the surface set-up clears bit 0 only.
inline constexpr uint32_t GRPH_SURFACE_UPDATE_H_RETRACE_EN = 0x1;
inline constexpr uint32_t DCE11_GRPH_SURFACE_UPDATE_IMMEDIATE_EN = 0x10;
using dce8::mmGRPH_INTERRUPT_STATUS;
using dce8::GRPH_PFLIP_INT_OCCURRED;
using dce8::GRPH_PFLIP_INT_CLEAR;
using dce8::mmGRPH_INTERRUPT_CONTROL;
using dce8::GRPH_PFLIP_INT_MASK;
using dce8::mmPRESCALE_GRPH_CONTROL;
using dce8::mmPRESCALE_OVL_CONTROL;
inline constexpr uint32_t PRESCALE_BYPASS = 0x10;
using dce8::mmINPUT_CSC_CONTROL;
using dce8::mmOUTPUT_CSC_CONTROL;
using dce8::mmDENORM_CONTROL;
using dce8::mmDEGAMMA_CONTROL;
using dce8::mmGAMUT_REMAP_CONTROL;

// Cursor (+ CRTC offset): enable bit 0, mode field bits 8-9 (2: 24-bit
// ARGB pre-multiplied); the urgency and other fields are kept.
using dce8::mmCUR_CONTROL;
inline constexpr uint32_t CUR_ENABLE = 0x1;
inline constexpr uint32_t CUR_MODE_MASK = 0x300;
inline constexpr uint32_t CUR_MODE_ARGB = 0x200;
using dce8::mmCUR_SURFACE_ADDRESS;
using dce8::mmCUR_SIZE;
using dce8::mmCUR_SURFACE_ADDRESS_HIGH;
using dce8::mmCUR_POSITION;
using dce8::mmCUR_HOT_SPOT;
using dce8::mmCUR_UPDATE;

// Gamma table (+ CRTC offset).
using dce8::mmDC_LUT_RW_MODE;
using dce8::mmDC_LUT_RW_INDEX;
using dce8::mmDC_LUT_30_COLOR;
using dce8::mmDC_LUT_WRITE_EN_MASK;
using dce8::mmDC_LUT_CONTROL;
using dce8::mmDC_LUT_BLACK_OFFSET_BLUE;
using dce8::mmDC_LUT_BLACK_OFFSET_GREEN;
using dce8::mmDC_LUT_BLACK_OFFSET_RED;
using dce8::mmDC_LUT_WHITE_OFFSET_BLUE;
using dce8::mmDC_LUT_WHITE_OFFSET_GREEN;
using dce8::mmDC_LUT_WHITE_OFFSET_RED;
using dce8::mmREGAMMA_CONTROL;
using dce8::mmALPHA_CONTROL;
inline constexpr uint32_t ALPHA_CURSOR_ALPHA = 0x2;

// Line buffer, DMIF and watermarks.  The line-buffer configuration field
// is bits 20-21 (the size field beside it is kept); the DMIF buffer
// control of CRTC n is 0x321 + n with the allocation in bits 0-2.
using dce8::mmLB_DATA_FORMAT;
using dce8::mmLB_MEMORY_CTRL;
inline constexpr uint32_t LB_MEMORY_CONFIG_SHIFT = 20;
inline constexpr uint32_t LB_MEMORY_CONFIG_MASK = 0x300000;
using dce8::mmLB_DESKTOP_HEIGHT;
inline constexpr uint32_t mmPIPE0_DMIF_BUFFER_CONTROL = 0x321;   // + CRTC index
inline constexpr uint32_t DMIF_BUFFERS_ALLOCATED_MASK = 0x7;
using dce8::DMIF_BUFFERS_ALLOCATION_COMPLETED;
using dce8::mmDPG_WATERMARK_MASK_CONTROL;
using dce8::mmDPG_PIPE_URGENCY_CONTROL;
using dce8::mmMC_SHARED_CHMAP;

// CRTC interrupts (+ CRTC offset).  The status acknowledge is bit 4, set
// by read-modify-write.
using dce8::mmLB_INTERRUPT_MASK;
using dce8::VBLANK_INTERRUPT_MASK;
using dce8::VLINE_INTERRUPT_MASK;
using dce8::mmLB_VLINE_STATUS;
using dce8::mmLB_VBLANK_STATUS;
using dce8::LB_STATUS_ACK;

// Viewport and CRTC timing (+ CRTC offset).
using dce8::mmVIEWPORT_START;
using dce8::mmVIEWPORT_SIZE;
using dce8::mmCRTC_V_BLANK_START_END;
using dce8::mmCRTC_CONTROL;
using dce8::CRTC_MASTER_EN;
using dce8::mmCRTC_STATUS_POSITION;
using dce8::mmCRTC_STATUS_FRAME_COUNT;
using dce8::mmCRTC_STATUS_HV_COUNT;
using dce8::mmCRTC_UPDATE_LOCK;
using dce8::mmMASTER_UPDATE_MODE;
using dce8::mmFMT_BIT_DEPTH_CONTROL;

// HDMI / AFMT (+ digital encoder offset).
inline constexpr uint32_t mmHDMI_CONTROL = 0x4A09;
inline constexpr uint32_t mmHDMI_AUDIO_PACKET_CONTROL = 0x4A0B;
inline constexpr uint32_t mmHDMI_ACR_PACKET_CONTROL = 0x4A0C;
inline constexpr uint32_t mmHDMI_VBI_PACKET_CONTROL = 0x4A0D;
inline constexpr uint32_t mmHDMI_INFOFRAME_CONTROL0 = 0x4A0E;
inline constexpr uint32_t mmHDMI_INFOFRAME_CONTROL1 = 0x4A0F;
inline constexpr uint32_t mmHDMI_GC = 0x4A13;
inline constexpr uint32_t mmAFMT_AUDIO_PACKET_CONTROL2 = 0x4A14;
inline constexpr uint32_t mmAFMT_AVI_INFO0 = 0x4A1E;   // to INFO3 at 0x4A21
inline constexpr uint32_t mmHDMI_ACR_32_0 = 0x4A2E;
inline constexpr uint32_t mmHDMI_ACR_32_1 = 0x4A2F;
inline constexpr uint32_t mmHDMI_ACR_44_0 = 0x4A30;
inline constexpr uint32_t mmHDMI_ACR_44_1 = 0x4A31;
inline constexpr uint32_t mmHDMI_ACR_48_0 = 0x4A32;
inline constexpr uint32_t mmHDMI_ACR_48_1 = 0x4A33;
inline constexpr uint32_t mmAFMT_60958_0 = 0x4A38;
inline constexpr uint32_t mmAFMT_60958_1 = 0x4A39;
inline constexpr uint32_t mmAFMT_AUDIO_CRC_CONTROL = 0x4A3A;
inline constexpr uint32_t mmAFMT_RAMP_CONTROL0 = 0x4A3B;   // to CONTROL3 at 0x4A3E
inline constexpr uint32_t mmAFMT_60958_2 = 0x4A3F;
inline constexpr uint32_t mmAFMT_AUDIO_PACKET_CONTROL = 0x4A42;
inline constexpr uint32_t mmAFMT_INFOFRAME_CONTROL0 = 0x4A44;
inline constexpr uint32_t mmAFMT_AUDIO_SRC_CONTROL = 0x4A45;
// The low three bits of the audio source select and of the DTO source.
inline constexpr uint32_t AUDIO_SRC_SELECT_MASK = 0x7;

// The audio clock (DTO), device-wide (as DCE 8).
using dce8::mmDCCG_AUDIO_DTO_SOURCE;
using dce8::mmDCCG_AUDIO_DTO0_PHASE;
using dce8::mmDCCG_AUDIO_DTO0_MODULE;

// The SRBM soft reset and its display-controller bit (as DCE 8).
using dce8::mmSRBM_SOFT_RESET;
using dce8::SRBM_SOFT_RESET_DC;

// Registers only the golden settings touch (they are not otherwise
// programmed by the display code).
inline constexpr uint32_t mmDC_GOLDEN_3E4 = 0x3E4;
inline constexpr uint32_t mmDC_GOLDEN_3E6 = 0x3E6;
inline constexpr uint32_t mmDC_GOLDEN_319 = 0x319;
inline constexpr uint32_t mmDC_GOLDEN_29C = 0x29C;
inline constexpr uint32_t mmDC_GOLDEN_2A2 = 0x2A2;
inline constexpr uint32_t mmDC_GOLDEN_287 = 0x287;
inline constexpr uint32_t mmDC_GOLDEN_1BB6 = 0x1BB6;   // + CRTC 0, beside the update lock

// The golden settings: {dword offset, AND mask, OR value} triples.
inline constexpr uint32_t GOLDEN_VIVUR_MGCG[] = {0x3E4, 0xFFFFFFFF, 0x100, 0x3E6, 0x101, 0x0};
inline constexpr uint32_t GOLDEN_VIVUR[] = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70,
                                            0x2A2, 0x1F311FFF, 0x12300000, 0x4A09, 0x31000111, 0x11};
inline constexpr uint32_t GOLDEN_DUVA_MGCG[] = {0x3E4, 0xFFFFFFFF, 0x100, 0x3E6, 0x101, 0x0};
inline constexpr uint32_t GOLDEN_DUVA[] = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70,
                                           0x2A2, 0x1F311FFF, 0x12300000, 0x4A09, 0x31000111, 0x11};
inline constexpr uint32_t GOLDEN_ZOZEDEZ_MGCG[] = {0x3E4, 0xFFFFFFFF, 0x100, 0x3E6, 0x101, 0x0};
inline constexpr uint32_t GOLDEN_ZOZEDEZ[] = {0x1BB6, 0x10101, 0x10000, 0x2A2, 0x1F311FFF, 0x14300000};
inline constexpr uint32_t GOLDEN_RERADO[] = {0x1BB6, 0x10101, 0x10000, 0x2A2, 0x1F311FFF, 0x14302000};
inline constexpr uint32_t GOLDEN_DEDUZUV10[] = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70,
                                                0x2A2, 0x9F313FFF, 0x14302008, 0x4A09, 0x313F031F, 0x11};
inline constexpr uint32_t GOLDEN_DEDUZUV11[] = {0x319, 0x80, 0x0, 0x29C, 0xF0, 0x70, 0x287, 0xFFFFFFFF, 0x8,
                                                0x2A2, 0x9F313FFF, 0x14302008, 0x4A09, 0x313F031F, 0x11};

// ---------------------------------------------------------------------------
// Display-plane, formatter and cursor registers of the Display Core's pixel
// processors: DCE 10, 11 and 11.2 keep the DCE 8 offsets and fields
// (orv::regs::dce8) except for what follows.
// ---------------------------------------------------------------------------
// DCE 10: the display-plane memory power control is the front end's memory
// control (0x1B7F, the DCE 8 register), with a status register of its own.
inline constexpr uint32_t mmDCFE_MEM_PWR_STATUS = 0x1BB9;
// DCE 11 and 11.2 move both (the fields keep their places).
inline constexpr uint32_t DCE11_mmDCFE_MEM_PWR_CTRL = 0x1B03;
inline constexpr uint32_t DCE11_mmDCFE_MEM_PWR_STATUS = 0x1B05;

// DCE 11.2: a wider line-buffer size, the 4:2:0 formatter memory and the
// 4:2:0 fields of the formatter control.
ORV_DCE_FIELD(DCE112_LB_MEMORY_SIZE, 0, 13)
inline constexpr uint32_t DCE112_mmFMT_420_MEMORY_CONTROL = 0x1888;   // + CRTC offset
ORV_DCE_FIELD(FMT_420_MEM0_SOURCE_SEL, 0, 3)
ORV_DCE_FIELD(FMT_420_MEM0_PWR_FORCE, 4, 2)
ORV_DCE_FIELD(DCE112_FMT_PIXEL_ENCODING, 16, 2)
ORV_DCE_FIELD(DCE112_FMT_SUBSAMPLING_MODE, 18, 2)
ORV_DCE_FIELD(DCE112_FMT_SUBSAMPLING_ORDER, 20, 1)
ORV_DCE_FIELD(FMT_CBCR_BIT_REDUCTION_BYPASS, 21, 1)
ORV_DCE_FIELD(FMT_420_PIXEL_PHASE_LOCKED, 30, 1)
ORV_DCE_FIELD(FMT_420_PIXEL_PHASE_LOCKED_CLEAR, 31, 1)

// The DCE 11 frame-buffer compressor (device-wide, read and written whole;
// the bit masks name what the driver changes).
inline constexpr uint32_t mmFBC_CNTL = 0x280;
inline constexpr uint32_t FBC_GRPH_COMP_EN = 0x1;
ORV_DCE_FIELD(FBC_SRC_SEL, 1, 3)
inline constexpr uint32_t FBC_CNTL_BIT8 = 0x100;   // cleared while clock gating is disabled
ORV_DCE_FIELD(FBC_COHERENCY_MODE, 16, 2)
inline constexpr uint32_t FBC_EN = 0x80000000;
inline constexpr uint32_t mmFBC_IDLE_FORCE_CLEAR_MASK = 0x282;
inline constexpr uint32_t mmFBC_COMP_CNTL = 0x284;
ORV_DCE_FIELD(FBC_MIN_COMPRESSION, 0, 4)
inline constexpr uint32_t FBC_COMP_CNTL_BIT19 = 0x80000;
inline constexpr uint32_t mmFBC_COMP_MODE = 0x285;
inline constexpr uint32_t FBC_COMP_MODE_BITS = 0x10101;   // bits 0, 8 and 16
inline constexpr uint32_t mmFBC_IND_LUT0 = 0x289;
inline constexpr uint32_t mmFBC_IND_LUT1 = 0x28A;
inline constexpr uint32_t mmFBC_CLIENT_REGION_MASK = 0x29B;
ORV_DCE_FIELD(FBC_MEMORY_REGION_MASK, 16, 4)
inline constexpr uint32_t mmFBC_MISC = 0x2A2;   // the register the golden settings name mmDC_GOLDEN_2A2
inline constexpr uint32_t FBC_MISC_BIT3 = 0x8;
inline constexpr uint32_t FBC_STOP_ON_HFLIP_EVENT = 0x2000;   // bit 13
inline constexpr uint32_t FBC_MISC_BIT16 = 0x10000;
ORV_DCE_FIELD(FBC_MISC_BITS_24_28, 24, 5)
inline constexpr uint32_t mmFBC_STATUS = 0x2A3;
inline constexpr uint32_t FBC_ENABLE_STATUS = 0x1;
// Per pipe (+ CRTC offset).
inline constexpr uint32_t mmGRPH_COMPRESS_SURFACE_ADDRESS = 0x1A19;
inline constexpr uint32_t mmGRPH_COMPRESS_PITCH = 0x1A1A;
ORV_DCE_FIELD(GRPH_COMPRESS_PITCH, 6, 11)
inline constexpr uint32_t mmGRPH_COMPRESS_SURFACE_ADDRESS_HIGH = 0x1A1B;
inline constexpr uint32_t mmLB_SYNC_RESET_SEL = 0x1ACC;
ORV_DCE_FIELD(LB_SYNC_RESET_SEL, 0, 2)
inline constexpr uint32_t LB_SYNC_RESET_SEL2 = 0x10;   // bit 4

}  // namespace orv::regs::dce10
