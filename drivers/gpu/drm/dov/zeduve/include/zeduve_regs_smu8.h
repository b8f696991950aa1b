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

// SMC registers the SMU8 hardware-manager back end reads and writes through
// the CGS indirect space SMC.
inline constexpr uint32_t ixSMU8_DPM_CONTROL = 0xD02001A8;        // written when DPM starts and stops
inline constexpr uint32_t SMU8_DPM_CONTROL_ENABLE = 0x3FFFC102;
inline constexpr uint32_t ixSMU8_CURRENT_PROFILE_INDEX = 0xD0200014;
inline constexpr uint32_t SMU8_CURR_SCLK_INDEX_SHIFT = 16, SMU8_CURR_SCLK_INDEX_MASK = 0x1F0000;
inline constexpr uint32_t SMU8_CURR_MCLK_INDEX_SHIFT = 8, SMU8_CURR_MCLK_INDEX_MASK = 0xF00;
inline constexpr uint32_t ixSMU8_CURRENT_PROFILE_INDEX_2 = 0xD02000F4;
inline constexpr uint32_t SMU8_CURR_UVD_INDEX_SHIFT = 0, SMU8_CURR_UVD_INDEX_MASK = 0xF;
inline constexpr uint32_t SMU8_CURR_VCE_INDEX_SHIFT = 8, SMU8_CURR_VCE_INDEX_MASK = 0xF00;
inline constexpr uint32_t ixSMU8_NB_VOLTAGE = 0xD8230044;         // index in bits 24-31
inline constexpr uint32_t ixSMU8_GFX_VOLTAGE = 0xD8230048;        // index in bits 24-31
inline constexpr uint32_t SMU8_VOLTAGE_INDEX_SHIFT = 24;
inline constexpr uint32_t ixSMU8_THM_TEMPERATURE = 0xD8200CA4;    // whole degrees in bits 24-31
inline constexpr uint32_t SMU8_TEMP_SHIFT = 24, SMU8_TEMP_RANGE_SEL = 1u << 19;

}  // namespace orv::regs
