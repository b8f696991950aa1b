// THM (thermal) block registers of Zeda 12 and Zeda 20: dword offsets from
// the block's segment-0 base, and the fields the powerkit back ends use.
#pragma once

#include <stdint.h>

namespace orv::regs {

// Both chips.
inline constexpr uint32_t thm_z12_mmTHM_THERMAL_INT_ENA = 0xa;    // interrupt enable
inline constexpr uint32_t thm_z12_mmTHM_THERMAL_INT_CTRL = 0xb;   // alert range and interrupt control
inline constexpr uint32_t THM_INT_ENA_THERM_INTH_CLR = 1u << 3, THM_INT_ENA_THERM_INTL_CLR = 1u << 4,
                          THM_INT_ENA_THERM_TRIGGER_CLR = 1u << 5;
inline constexpr uint32_t THM_INT_CTRL_DIG_THERM_INTH_MASK = 0xffu, THM_INT_CTRL_DIG_THERM_INTH_SHIFT = 0;
inline constexpr uint32_t THM_INT_CTRL_DIG_THERM_INTL_MASK = 0xff00u, THM_INT_CTRL_DIG_THERM_INTL_SHIFT = 8;
inline constexpr uint32_t THM_INT_CTRL_THERM_TRIGGER_MASK = 1u << 26;
inline constexpr uint32_t THM_INT_CTRL_THERM_INTH_EN = 1u << 28;   // hardware interrupt enable
inline constexpr uint32_t THM_INT_CTRL_MAX_IH_CREDIT_MASK = 0xe0000000u, THM_INT_CTRL_MAX_IH_CREDIT_SHIFT = 29;
// Current temperature, degrees Celsius, in the status register.
inline constexpr uint32_t THM_CTF_TEMP_MASK = 0x3fe00u, THM_CTF_TEMP_SHIFT = 9;

// Zeda 12.
inline constexpr uint32_t thm_z12_mmCG_MULT_THERMAL_STATUS = 0x5a;

// Zeda 20: status and the fan controller.
inline constexpr uint32_t thm_z20_mmCG_MULT_THERMAL_STATUS = 0x5f;
inline constexpr uint32_t thm_z20_mmCG_FDO_CTRL0 = 0x67;   // bits 0-7 static PWM duty
inline constexpr uint32_t thm_z20_mmCG_FDO_CTRL1 = 0x68;   // bits 0-7 duty of 100 percent
inline constexpr uint32_t thm_z20_mmCG_FDO_CTRL2 = 0x69;   // bits 0-7 minimum temperature, 11-13 PWM mode
inline constexpr uint32_t thm_z20_mmCG_TACH_CTRL = 0x6a;   // bits 3 and up target period
inline constexpr uint32_t thm_z20_mmCG_THERMAL_STATUS = 0x6c;   // bits 9-16 current PWM duty
inline constexpr uint32_t FDO_STATIC_DUTY_MASK = 0xffu;
inline constexpr uint32_t FDO_PWM_MODE_MASK = 0x3800u, FDO_PWM_MODE_SHIFT = 11;
inline constexpr uint32_t FDO_PWM_MODE_STATIC = 1, FDO_PWM_MODE_STATIC_RPM = 5;
inline constexpr uint32_t TACH_TARGET_PERIOD_SHIFT = 3, TACH_KEEP_MASK = 0x7u;
inline constexpr uint32_t FDO_PWM_DUTY_MASK = 0x1fe00u, FDO_PWM_DUTY_SHIFT = 9;

}  // namespace orv::regs
