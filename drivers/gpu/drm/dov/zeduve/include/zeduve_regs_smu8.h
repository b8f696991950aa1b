// The SMU8 firmware of the Zozedez and Rerado APUs: its message mailbox
// (plain MMIO registers by dword offset), the SMC SRAM window and the
// firmware header's words in SRAM.  The SMU8 SMU manager and the machine
// model's SMU8 firmware both take them from here.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t mmSMU_MP1_SRBM2P_MSG_0 = 0x1C0;    // message number (written last)
inline constexpr uint32_t mmSMU_MP1_SRBM2P_RESP_0 = 0x1D0;   // 0 until the firmware answered
inline constexpr uint32_t mmSMU_MP1_SRBM2P_ARG_0 = 0x1E0;    // argument before the message, reply after it

// SMC SRAM behind the index/data pair (vi_mmSMC_IND_INDEX_APU / _DATA_APU);
// an SRAM address is given with this prefix.
inline constexpr uint32_t SMU8_SMC_RAM_PREFIX = 0x10000000;
inline constexpr uint32_t SMU8_FIRMWARE_HEADER_LOCATION = 0x1FF80;
inline constexpr uint32_t SMU8_FIRMWARE_HEADER_VERSION = 0x0;        // offset of the version word
inline constexpr uint32_t SMU8_FIRMWARE_HEADER_UCODE_STATUS = 0x18;  // offset of the microcode load status
inline constexpr uint32_t ixSMU8_FIRMWARE_VERSION =
    SMU8_SMC_RAM_PREFIX | (SMU8_FIRMWARE_HEADER_LOCATION + SMU8_FIRMWARE_HEADER_VERSION);
inline constexpr uint32_t ixSMU8_UCODE_LOAD_STATUS =
    SMU8_SMC_RAM_PREFIX | (SMU8_FIRMWARE_HEADER_LOCATION + SMU8_FIRMWARE_HEADER_UCODE_STATUS);

}  // namespace orv::regs
