// Registers the Vivur SMU manager reaches beyond the SMU 7 family's common
// set (zeduve_regs_smu7.h, zeduve_regs_smu7_pm.h): the SMC start sequence
// of the protected firmware, the feature status word, the clock-stretcher
// and ULV controls, the efuse words read for the clock stretcher, and the
// plain memory-controller, display and GPIO registers the DPM table build
// reads.  Shared by the driver and its tests.  MMIO values are dword
// offsets; ix values are addresses of the SMC indirect space (CGS space 1).
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- SMC space -------------------------------------------------------------------
inline constexpr uint32_t vivur_ixSMU_FIRMWARE = 0xE00030A4;    // bit 16: protection mode
inline constexpr uint32_t SMU_FIRMWARE__PROTECTION_MODE = 1u << 16;
inline constexpr uint32_t vivur_ixSMU_STATUS = 0xE0003088;      // bit 0 done, bit 1 pass
inline constexpr uint32_t SMU_STATUS__DONE = 1u << 0;
inline constexpr uint32_t SMU_STATUS__PASS = 1u << 1;
inline constexpr uint32_t vivur_ixSMU_INPUT_DATA = 0xE00030B8;  // bit 31: auto-start
inline constexpr uint32_t SMU_INPUT_DATA__AUTO_START = 1u << 31;
inline constexpr uint32_t RCU_UC_EVENTS__INTERRUPTS_ENABLED = 1u << 16;   // of smu7_ixRCU_UC_EVENTS
inline constexpr uint32_t vivur_ixFEATURE_STATUS = 0x3F810;     // SMC RAM; bit 13 voltage controller on
inline constexpr uint32_t FEATURE_STATUS__VOLTAGE_CONTROLLER_ON = 1u << 13;
inline constexpr uint32_t vivur_ixPWR_ULV_CNTL = 0xC020015C;    // written 0x40035 with a ULV state
inline constexpr uint32_t VIVUR_ULV_CNTL_VALUE = 0x40035;
inline constexpr uint32_t vivur_ixPWR_CKS_ENABLE = 0xC020034C;  // bits 0-2 of the stretcher's enable dance
inline constexpr uint32_t vivur_ixCG_MULT_THERMAL_CTRL = 0xC0300010;   // bits 20-27: temperature source
inline constexpr uint32_t vivur_ixEFUSE_RO = 0xC0100248;        // bits 24-31: ring-oscillator fuse
inline constexpr uint32_t vivur_ixEFUSE_RO_KIND = 0xC0100250;   // bits 0-3: which formula the fuse takes

// --- MMIO ------------------------------------------------------------------------
inline constexpr uint32_t vivur_mmGPIOPAD_A = 0x183;            // pin bits read for the polarity
inline constexpr uint32_t vivur_mmMC_SHARED_CHMAP = 0x96E;      // bits 1-4: channel count code
inline constexpr uint32_t vivur_mmMC_SEQ_MISC5 = 0xA95;         // bit 1: DLL state
inline constexpr uint32_t vivur_mmMC_SEQ_MISC6 = 0xA96;         // bit 1: DLL state past the ratio
inline constexpr uint32_t vivur_mmMC_SEQ_MISC7 = 0xA99;         // bits 16-19: strobe ratio threshold
inline constexpr uint32_t vivur_mmDPG_PIPE_STUTTER_CONTROL = 0x1B35;   // bit 0: stutter enable

}  // namespace orv::regs
