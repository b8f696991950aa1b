// Registers the ZedaM SMU manager reads beyond the SMU 7 family's common
// set: the five memory-arbiter words of an SCLK/MCLK pair's timing entry
// and the display stutter control the memory levels follow.  Shared by the
// driver and the machine model.  mm values are dword offsets.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t zorov_mmMC_ARB_DRAM_TIMING = 0x9DD;
inline constexpr uint32_t zorov_mmMC_ARB_DRAM_TIMING2 = 0x9DE;
inline constexpr uint32_t zorov_mmMC_ARB_BURST_TIME = 0xA02;   // the whole register
inline constexpr uint32_t zorov_mmMC_ARB_TIMING_WORD3 = 0x9EC;
inline constexpr uint32_t zorov_mmMC_ARB_TIMING_WORD4 = 0x9CD;
inline constexpr uint32_t zorov_mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;   // bit 0: stutter on

}  // namespace orv::regs
