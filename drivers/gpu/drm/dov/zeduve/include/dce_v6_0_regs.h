// The DCE 6 display engine's registers (dword offsets), shared by the
// driver and the GPU model.  DCE 6 keeps the DCE 8 layout (instance
// offsets, surface, cursor, gamma, hot-plug, AFMT and audio registers);
// this header names only what moved or is new, and lets every other name
// resolve to the DCE 8 register of the same name.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"

namespace orv::regs::dce6 {

using namespace orv::regs::dce8;

// Line buffer: the desktop height and the split of a pair's buffer trade
// places with DCE 8; the split sits in bits 20-21.
inline constexpr uint32_t mmLB_DESKTOP_HEIGHT = 0x1AC1;
inline constexpr uint32_t mmLB_MEMORY_CTRL = 0x1AC3;
inline constexpr uint32_t LB_MEMORY_SPLIT_SHIFT = 20;
inline constexpr uint32_t LB_MEMORY_SPLIT_MASK = 3u << LB_MEMORY_SPLIT_SHIFT;

// Priority marks of watermark sets A and B (+ CRTC offset).
inline constexpr uint32_t mmPRIORITY_A_CNT = 0x1AC6;
inline constexpr uint32_t mmPRIORITY_B_CNT = 0x1AC7;
inline constexpr uint32_t PRIORITY_MARK_MASK = 0x7FFF;
inline constexpr uint32_t PRIORITY_OFF = 0x10000;
inline constexpr uint32_t PRIORITY_ALWAYS_ON = 0x100000;

// The watermark set select of DPG_WATERMARK_MASK_CONTROL: bits 16-17.
inline constexpr uint32_t WATERMARK_SET_SHIFT = 16;

// CRTC interrupts (+ CRTC offset): only the vblank has an enable; the
// acknowledges have their own registers.
inline constexpr uint32_t mmINT_MASK = 0x1AD0;
inline constexpr uint32_t VBLANK_INT_MASK = 0x1;
inline constexpr uint32_t mmVLINE_STATUS = 0x1AEE;
inline constexpr uint32_t mmVBLANK_STATUS = 0x1AEF;

// The second audio clock (DisplayPort) and the DTO select bit of the source
// register.
inline constexpr uint32_t mmDCCG_AUDIO_DTO1_PHASE = 0x170;
inline constexpr uint32_t mmDCCG_AUDIO_DTO1_MODULE = 0x171;
inline constexpr uint32_t DCCG_AUDIO_DTO_SEL = 0x10;
inline constexpr uint32_t DCCG_AUDIO_DTO0_SOURCE_SEL_MASK = 0x7;

// DisplayPort secondary-data packets (+ digital encoder offset).
inline constexpr uint32_t mmDP_SEC_CNTL = 0x1CA0;
inline constexpr uint32_t DP_SEC_ENABLES = 0x1111;
inline constexpr uint32_t mmDP_SEC_TIMESTAMP = 0x1CA9;
inline constexpr uint32_t DP_SEC_TIMESTAMP_MODE = 0x1;

// The endpoint index register's write-enable bit.
inline constexpr uint32_t AZ_ENDPOINT_REG_WRITE_EN = 0x100;

// Display-plane, scaler and formatter registers of the Display Core's
// pixel processors where DCE 6 differs from DCE 8 (+ CRTC offset).  The
// line buffer's configuration is the split of LB_MEMORY_CTRL above; its
// size has a register of its own (the DCE 8 size field).
inline constexpr uint32_t mmLB_MEMORY_SIZE = 0x1AC2;
// In place of the scaler mode: a plain scaler enable.
inline constexpr uint32_t mmSCL_SCALER_ENABLE = 0x1B42;
ORV_DCE_FIELD(SCL_SCALE_EN, 0, 1)
// The scaler update register is written whole: the update lock while the
// scaler is programmed, then 0.
inline constexpr uint32_t SCL_UPDATE_LOCK = 0x10000;
// Formatter depth fields of one bit.
ORV_DCE_FIELD(DCE6_FMT_TRUNCATE_DEPTH, 4, 1)
ORV_DCE_FIELD(DCE6_FMT_SPATIAL_DITHER_DEPTH, 12, 1)
ORV_DCE_FIELD(DCE6_FMT_TEMPORAL_DITHER_DEPTH, 20, 1)

}  // namespace orv::regs::dce6
