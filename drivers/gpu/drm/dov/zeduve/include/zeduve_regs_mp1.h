// MP1 (power-management microcontroller) registers: the three-register
// mailbox as dword offsets from the MP1 block's segment-0 base, and the SMN
// addresses (PCIe indirect space) of its firmware flags, its SRAM and its
// public control register, which the direct firmware upload uses.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t mmMP1_SMN_C2PMSG_66 = 0x282;   // message number (written last; starts the firmware)
inline constexpr uint32_t mmMP1_SMN_C2PMSG_82 = 0x292;   // argument before the message, reply after it
inline constexpr uint32_t mmMP1_SMN_C2PMSG_90 = 0x29A;   // response code, cleared before each message
// The same mailbox as a single SR-IOV virtual function sees it.
inline constexpr uint32_t mmMP1_SMN_C2PMSG_101 = 0x2A5;   // message
inline constexpr uint32_t mmMP1_SMN_C2PMSG_102 = 0x2A6;   // argument
inline constexpr uint32_t mmMP1_SMN_C2PMSG_103 = 0x2A7;   // response

// Response codes the firmware leaves in C2PMSG_90.
inline constexpr uint32_t SMU_RESP_NONE = 0x0;
inline constexpr uint32_t SMU_RESP_OK = 0x1;
inline constexpr uint32_t SMU_RESP_DEBUG_END = 0xFB;
inline constexpr uint32_t SMU_RESP_BUSY_OTHER = 0xFC;
inline constexpr uint32_t SMU_RESP_PREREQ = 0xFD;    
inline constexpr uint32_t SMU_RESP_CMD_UNKNOWN = 0xFE;
inline constexpr uint32_t SMU_RESP_FAIL = 0xFF;   // done, failed

// SMN addresses behind the PCIe index/data pair.
inline constexpr uint32_t smnMP1_FIRMWARE_FLAGS = 0x3B10024;   // bit 0: the firmware runs
inline constexpr uint32_t MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED = 0x1;
inline constexpr uint32_t smnMP1_SMU9_FIRMWARE_FLAGS = 0x3B10028;   // the SMU 9 firmware's flags; bit 0: it runs
inline constexpr uint32_t smnMP1_SRAM = 0x3C00000;              // where a direct upload puts the image
inline constexpr uint32_t smnMP1_PUB_CTRL = 0x3B10B14;          // 1 then 0: start the uploaded image

}  // namespace orv::regs
