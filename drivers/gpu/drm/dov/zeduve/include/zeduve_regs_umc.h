// Registers of the UMC channels (dword offsets per channel, reached through
// the PCIe indirect space at byte address = dword offset x 4) and the RSMU
// index-mode switch of UMC 6.1.  A channel's registers lie at the UMC
// block's base + instance x 0x40000 + channel x the chip's channel stride.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t UMC_V6_INSTANCE_DIST = 0x40000;

// UMC 6.1.
inline constexpr uint32_t umc_v6_1_mmEccErrCntSel = 0x360;
inline constexpr uint32_t umc_v6_1_mmEccErrCnt = 0x361;
// UMC 6.7 and 8.7.
inline constexpr uint32_t umc_v6_7_mmEccErrCntSel = 0x328;
inline constexpr uint32_t umc_v6_7_mmEccErrCnt = 0x329;
// Every version: the 64-bit MCA status and error address.
inline constexpr uint32_t umc_mmMCUMC_STATUST0 = 0x3C2;
inline constexpr uint32_t umc_mmMCUMC_ADDRT0 = 0x3C4;

// Count select: bits 0-3 the chip (0 lower, 1 higher), bits 12-13 the error
// interrupt type.  Count: bits 0-15 correctable errors.
inline constexpr uint32_t UMC_ECC_CNT_SEL_CS_MASK = 0xF;
inline constexpr uint32_t UMC_ECC_CNT_SEL_INT_MASK = 0x3000;
inline constexpr uint32_t UMC_ECC_CNT_SEL_INT_APIC = 0x1000;
inline constexpr uint32_t UMC_ECC_CNT_MASK = 0xFFFF;

// MCA status bits.
inline constexpr uint64_t MCA_STATUS_VAL = 1ull << 63;
inline constexpr uint64_t MCA_STATUS_UC = 1ull << 61;
inline constexpr uint64_t MCA_STATUS_PCC = 1ull << 57;
inline constexpr uint64_t MCA_STATUS_TCC = 1ull << 55;
inline constexpr uint64_t MCA_STATUS_CECC = 1ull << 46;
inline constexpr uint64_t MCA_STATUS_UECC = 1ull << 45;
inline constexpr uint64_t MCA_STATUS_DEFERRED = 1ull << 44;
inline constexpr uint32_t MCA_STATUS_ERRCODEEXT_SHIFT = 16;   // bits 16-21
inline constexpr uint64_t MCA_ADDR_MASK = (1ull << 56) - 1;   // bits 0-55
inline constexpr uint32_t MCA_ADDR_LSB_SHIFT = 56;            // bits 56-61

// UMC 6.0 start-up register (Zeda 10), absolute byte address
// 0x5010C + instance x 0x100000 + channel x 0x2000.
inline constexpr uint32_t umc_v6_0_INIT_REG_BYTE = 0x5010C;
inline constexpr uint32_t umc_v6_0_INIT_INSTANCE_BYTES = 0x100000;
inline constexpr uint32_t umc_v6_0_INIT_CHANNEL_BYTES = 0x2000;
inline constexpr uint32_t umc_v6_0_INIT_VALUE = 0x1002;

// RSMU UMC index register (RSMU segment 0): bit 31 enables index mode.
inline constexpr uint32_t rsmu_mmRSMU_UMC_INDEX_REGISTER = 0xD91;
inline constexpr uint32_t RSMU_UMC_INDEX_MODE_EN = 1u << 31;

}  // namespace orv::regs
