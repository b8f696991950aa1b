// Registers of the DCN 3.0 display engine that its resource pool reads or
// hands to the blocks, shared by the driver and the machine model.
//
// The DCN 3.0 blocks sit in the DCN 2.0 display segment (DCN20_SEG2_BASE);
// the engine has six pipes, six DIG blocks, AUX channels and hot-plug
// lines, six DSC encoders, one writeback and three post-blend 3D LUTs.  The
// fixed registers (pipe fuses, pin straps) are given values.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn30 {

inline constexpr uint32_t SEG2_BASE = dcn20::DCN20_SEG2_BASE;
inline constexpr uint32_t PIPE_COUNT = 6;
inline constexpr uint32_t LINK_COUNT = 6;   // DIG blocks, PHYs, AUX channels, hot-plug lines
inline constexpr uint32_t DSC_COUNT = 6;
inline constexpr uint32_t MPC_3DLUT_COUNT = 3;

inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x358A;   // bits 0-5: pipe i fused off
inline constexpr uint32_t DC_PIPE_DIS_MASK = 0x3F;
inline constexpr uint32_t mmDC_PINSTRAPS = 0x5D40;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_SHIFT = 14;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_MASK = 0x0000C000;
inline constexpr uint32_t mmBIOS_SCRATCH_3 = 0x004F;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = 0x0052;

}  // namespace orv::regs::dcn30
