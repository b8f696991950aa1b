// Registers the DCE sequencers write around a pipe's BIOS power gating: the
// per-controller memory power control (cleared after each gating command)
// and the display page-table request and control registers initialised
// when a pipe powers up (dword offsets).  Shared by the sequencers and the
// tests' register files.
#pragma once

#include <stdint.h>

namespace orv::regs::dce_pipe_gating {

// The per-controller register cleared after a gating command, at this
// offset in each controller's register block.
inline constexpr uint32_t mmDCFE_MEM_PWR_CTRL = 0x1BBE;
// Controller register blocks of DCE 11.0 (controllers 0 to 3) and of the
// DCE 6/8/10/11.2 sequencers (controllers 0 to 5).
inline constexpr uint32_t kDce110ControllerBlocks[4] = {0x0, 0x200, 0x400, 0x2C00};
inline constexpr uint32_t kDceControllerBlocks[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00};

// Display page-table control: bit 0 cleared, bits 20 and 21 set.
inline constexpr uint32_t mmDVMM_PTE_CONTROL = 0x4629;
inline constexpr uint32_t DVMM_PTE_CONTROL_CLEAR = 1u << 0;
inline constexpr uint32_t DVMM_PTE_CONTROL_SET = (1u << 20) | (1u << 21);
// Display page-table request: bits 0-7 the request limit, bits 8-15 and
// 16-21 the two fields that the initialisation sets to 4.
inline constexpr uint32_t mmDVMM_PTE_REQ = 0x330;
inline constexpr uint32_t DVMM_PTE_REQ_LIMIT_MASK = 0xFF;
inline constexpr uint32_t DVMM_PTE_REQ_MAX_PTEREQ_SHIFT = 8, DVMM_PTE_REQ_MAX_PTEREQ_MASK = 0xFFu << 8;
inline constexpr uint32_t DVMM_PTE_REQ_MIN_PTEREQ_SHIFT = 16, DVMM_PTE_REQ_MIN_PTEREQ_MASK = 0x3Fu << 16;

}  // namespace orv::regs::dce_pipe_gating
