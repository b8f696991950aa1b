// Registers of the DCN 3.01 display engine that its resource pool reads,
// shared by the driver and the machine model.  The engine's blocks keep
// the DCN 3.0 register layout (zeduve_regs_dcn30_*.h); it has four pipes,
// four DIG blocks and DDC lines, three DSC encoders, one writeback and two
// post-blend 3D LUTs.
#pragma once

#include <stdint.h>

namespace orv::regs::dcn301 {

inline constexpr uint32_t PIPE_COUNT = 4;
inline constexpr uint32_t STREAM_ENC_COUNT = 4;   // stream-encoder register sets: engines 0 to 3

inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x358A;   // bits 0-3: pipe i fused off
inline constexpr uint32_t DC_PIPE_DIS_MASK = 0xF;
inline constexpr uint32_t mmDC_PINSTRAPS = 0x5D40;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_SHIFT = 14;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_MASK = 0x0000C000;
inline constexpr uint32_t mmBIOS_SCRATCH_3 = 0x004F;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = 0x0052;

}  // namespace orv::regs::dcn301
