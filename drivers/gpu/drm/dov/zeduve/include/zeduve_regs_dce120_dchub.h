// The DCE 12.0 display hub's view of the memory controller's apertures,
// which the DCE 12 sequencer programs from the display manager's hub data,
// and the XGMI frame-buffer region field the DCE 12.1 clock manager reads
// (dword offsets).  Shared by the sequencer and the tests' register files.
#pragma once

#include <stdint.h>

namespace orv::regs::dce120_dchub {

inline constexpr uint32_t mmDCHUB_FB_LOCATION = 0x5A0;  // bits 0-15 base, 16-31 top (16 MB units)
inline constexpr uint32_t FB_BASE_SHIFT = 0, FB_BASE_MASK = 0xFFFFu;
inline constexpr uint32_t FB_TOP_SHIFT = 16, FB_TOP_MASK = 0xFFFFu << 16;
inline constexpr uint32_t mmDCHUB_AGP_BASE = 0x5A1;  // bits 0-17, 4 MB units
inline constexpr uint32_t mmDCHUB_AGP_BOT = 0x5A2;
inline constexpr uint32_t mmDCHUB_AGP_TOP = 0x5A3;
inline constexpr uint32_t AGP_FIELD_MASK = 0x3FFFFu;

// The memory controller's XGMI region: non-zero when the frame buffer is
// shared over XGMI.
inline constexpr uint32_t mmMC_VM_XGMI_LFB_CNTL = 0x5A4;
inline constexpr uint32_t PF_LFB_REGION_SHIFT = 0, PF_LFB_REGION_MASK = 0x7u;

}  // namespace orv::regs::dce120_dchub
