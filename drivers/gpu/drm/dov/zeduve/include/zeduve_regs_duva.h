// Registers the Duva SMU manager uses beyond the SMU 7 family's common set:
// the SMC start controls of the protection-mode boot, the clock-stretcher
// and ULV controls, the efuse words of the ring oscillator, and the plain
// registers the AVFS calibration and memory-level build touch.  Shared by
// the driver and the machine model.  mm values are dword offsets.
#pragma once

#include <stdint.h>

namespace orv::regs {

// SMC space.
inline constexpr uint32_t duva_ixSMU_FIRMWARE = 0xE00030A4;     // bit 16: protection mode
inline constexpr uint32_t SMU_FIRMWARE__PROTECTION_MODE = 1u << 16;
inline constexpr uint32_t duva_ixSMU_STATUS = 0xE0003088;       // bit 0 done, bit 1 pass
inline constexpr uint32_t SMU_STATUS__DONE = 1u << 0, SMU_STATUS__PASS = 1u << 1;
inline constexpr uint32_t duva_ixSMU_INPUT_DATA = 0xE00030B8;   // bit 31: auto-start
inline constexpr uint32_t SMU_INPUT_DATA__AUTO_START = 1u << 31;
inline constexpr uint32_t RCU_UC_EVENTS__INTERRUPTS_ENABLED = 1u << 16;
inline constexpr uint32_t FEATURE_STATUS__VOLTAGE_CONTROLLER_ON = 1u << 13;
inline constexpr uint32_t duva_ixCG_MULT_THERMAL_CTRL = 0xC0300010;   // bits 27:20 temperature source
inline constexpr uint32_t duva_ixCG_ULV_PARAMETER = 0xC020015C;
inline constexpr uint32_t DUVA_ULV_PARAMETER_DEFAULT = 0x40035;
inline constexpr uint32_t duva_ixSMU_EFUSE_RO = 0xC0100248;    // bits 31:24 ring-oscillator fuse
inline constexpr uint32_t duva_ixSMU_EFUSE_RO_SEL = 0xC0100250;   // bits 3:0 fuse select
inline constexpr uint32_t duva_ixPWR_CKS_ENABLE = 0xC020034C;  // bits 0-2 stretcher enables
inline constexpr uint32_t duva_ixPWR_CKS_CNTL = 0xC0200350;    // stretcher amount and LDO select
inline constexpr uint32_t PWR_CKS_CNTL__KEEP_MASK = 0xFFC2FF87;

// Plain registers.
inline constexpr uint32_t duva_mmCP_MEC_CNTL = 0x208D;
inline constexpr uint32_t duva_mmGRBM_SOFT_RESET = 0x2008;
inline constexpr uint32_t duva_mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;   // bit 0: stutter on
inline constexpr uint32_t duva_mmGPIOPAD_A = 0x183;
inline constexpr uint32_t duva_mmMC_ARB_DRAM_TIMING = 0x9DD;
inline constexpr uint32_t duva_mmMC_ARB_DRAM_TIMING2 = 0x9DE;
inline constexpr uint32_t duva_mmMC_ARB_BURST_TIME = 0xA02;

}  // namespace orv::regs
