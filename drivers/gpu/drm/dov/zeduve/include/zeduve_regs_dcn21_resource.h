// Registers of the DCN 2.1 display engine that its resource pool reads or
// hands to the blocks, shared by the driver and the machine model.
//
// The DCN 2.1 blocks keep the DCN 2.0 block layout and segment
// (zeduve_regs_dcn20_*.h with DCN20_SEG2_BASE); the engine has four pipes,
// five DIG blocks, AUX channels and hot-plug lines, three DSC encoders and
// one writeback.  The fixed registers (pipe fuses, pin straps, BIOS
// scratch) are given values.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"

namespace orv::regs::dcn21 {

inline constexpr uint32_t SEG2_BASE = dcn20::DCN20_SEG2_BASE;
inline constexpr uint32_t PIPE_COUNT = 4;
inline constexpr uint32_t LINK_COUNT = 5;   // DIG blocks, PHYs, AUX channels, hot-plug lines
inline constexpr uint32_t DSC_COUNT = 3;

inline constexpr uint32_t mmCC_DC_PIPE_DIS = 0x358A;   // bits 0-3: pipe i fused off
inline constexpr uint32_t DC_PIPE_DIS_MASK = 0xF;
inline constexpr uint32_t mmDC_PINSTRAPS = 0x5D40;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_SHIFT = 14;
inline constexpr uint32_t DC_PINSTRAPS_AUDIO_MASK = 0x0000C000;
inline constexpr uint32_t mmBIOS_SCRATCH_3 = 0x004F;
inline constexpr uint32_t mmBIOS_SCRATCH_6 = 0x0052;

// The fuse register lies in the unused tail of HUBP 0's range.
static_assert(mmCC_DC_PIPE_DIS - SEG2_BASE - dcn20::HUBP_BASE > 0x63 &&
              mmCC_DC_PIPE_DIS - SEG2_BASE - dcn20::HUBP_BASE < dcn20::HUBP_STRIDE);

}  // namespace orv::regs::dcn21
