// Registers the Vuzera (Ruzor) SMU manager reads besides those of the SMU 7
// family: the memory sequencer's DLL state words, read by the memory-level
// build.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t vuzera_mmMC_SEQ_MISC5 = 0xA95;   // bit 1: DLL state
inline constexpr uint32_t vuzera_mmMC_SEQ_MISC6 = 0xA96;   // bit 1: DLL state below the ratio threshold
inline constexpr uint32_t vuzera_mmMC_SEQ_MISC7 = 0xA99;   // bits 16-19: strobe ratio threshold

}  // namespace orv::regs
