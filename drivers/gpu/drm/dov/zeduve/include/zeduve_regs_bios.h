// Registers the video BIOS's command tables use, shared by the driver and the
// machine model: the BIOS scratch registers and the BIOS service window
// through which a board's tables ask the GPU's boot firmware to act.
#pragma once

#include <stdint.h>

namespace orv::regs {

// BIOS scratch registers 0 to 7 (dword offsets); the classic images keep
// them here, and the model's firmware-info images name the same place.
inline constexpr uint32_t mmBIOS_SCRATCH_0 = 0x5C9;
inline constexpr uint32_t BIOS_SCRATCH_COUNT = 8;
inline constexpr uint32_t BIOS_S7_ASIC_INIT_COMPLETE = 0x200;   // scratch 7 bit 9

// BIOS service window: the table writes a command and its argument dwords,
// then the doorbell; the GPU's boot firmware acts, leaves its answers in the
// argument dwords and sets the status.
inline constexpr uint32_t mmBIOS_SVC_CMD = 0x5D8;
inline constexpr uint32_t mmBIOS_SVC_ARG0 = 0x5D9;   // four argument dwords
inline constexpr uint32_t BIOS_SVC_ARG_COUNT = 4;
inline constexpr uint32_t mmBIOS_SVC_DOORBELL = 0x5DD;
inline constexpr uint32_t mmBIOS_SVC_STATUS = 0x5DE;
// The answer's data bytes, a dword per read (the first read after the
// doorbell gives bytes 0-3).
inline constexpr uint32_t mmBIOS_SVC_DATA = 0x5DF;
inline constexpr uint32_t BIOS_SVC_DATA_DWORDS = 64;

inline constexpr uint32_t BIOS_SVC_STATUS_DONE = 0x1;
inline constexpr uint32_t BIOS_SVC_STATUS_ERROR = 0x80000000u;

// Commands.
inline constexpr uint32_t BIOS_SVC_SET_CLOCKS = 1;   // arg0 engine clock, arg1 memory clock (10 kHz); answers both
inline constexpr uint32_t BIOS_SVC_INIT_MEMORY = 2;  // trains the memory; answers the VRAM size in MB in arg0
// One I2C transaction of the GPU's I2C engine: arg0 and arg1 are the two
// dwords of the hardware-I2C table's parameter block; read bytes answer
// through the data port.
inline constexpr uint32_t BIOS_SVC_HW_I2C = 3;

}  // namespace orv::regs
