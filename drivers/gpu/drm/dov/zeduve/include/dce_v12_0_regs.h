// The DCE 12 display engine's timing-generator and memory-input registers
// (dword offsets), shared by the driver and the GPU model.  DCE 12 moves
// every per-CRTC register of DCE 11 to a new address; the fields keep their
// DCE 11 positions except where a comment says otherwise.  Per-CRTC
// registers add the CRTC's instance offset (0x200 per instance); the DMIF
// buffer control adds 1 per pipe; the VGA controls have no offset.
#pragma once

#include <stdint.h>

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

}  // namespace orv::regs::dce12
