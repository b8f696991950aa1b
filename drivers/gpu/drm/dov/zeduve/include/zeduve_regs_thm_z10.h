// THM (thermal) block registers of Zeda 10: dword offsets from the block's
// segment-0 base, as the powerkit back end's thermal and fan unit uses them.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t thm_z10_mmTHM_THERMAL_INT_ENA = 0xa;    // interrupt enable
inline constexpr uint32_t thm_z10_mmTHM_THERMAL_INT_CTRL = 0xb;   // alert range and interrupt control
inline constexpr uint32_t thm_z10_mmCG_MULT_THERMAL_STATUS = 0x5a;   // bits 9-17 current temperature
inline constexpr uint32_t thm_z10_mmCG_FDO_CTRL0 = 0x62;   // bits 0-7 static PWM duty
inline constexpr uint32_t thm_z10_mmCG_FDO_CTRL1 = 0x63;   // bits 0-7 duty of 100 percent
inline constexpr uint32_t thm_z10_mmCG_FDO_CTRL2 = 0x64;   // bits 0-7 minimum temperature, 11-13 PWM mode
inline constexpr uint32_t thm_z10_mmCG_TACH_CTRL = 0x65;   // bits 3 and up target period
inline constexpr uint32_t thm_z10_mmCG_TACH_STATUS = 0x66;   // measured tachometer period
inline constexpr uint32_t thm_z10_mmCG_THERMAL_STATUS = 0x67;   // bits 9-16 current PWM duty

}  // namespace orv::regs
