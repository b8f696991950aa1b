// Registers of the VI SoC code behind the SMC and PCIe index/data pairs,
// shared by the driver and the machine model.  SMC and PCIE values are
// addresses of those indirect spaces.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- SMC space ---------------------------------------------------------------
inline constexpr uint32_t vi_smnREVISION_APU = 0xC0014044;   // revision id in bits 9-12 (APUs)
inline constexpr uint32_t vi_smnROM_CNTL = 0xC0600000;
inline constexpr uint32_t vi_smnROM_INDEX = 0xC0600010;     // byte address into the ROM
inline constexpr uint32_t vi_smnROM_DATA = 0xC0600014;      // the dword there; the index moves on by 4
inline constexpr uint32_t vi_smnCG_CLKPIN_CNTL = 0xC05001A0;    // bit 1: reference clock divided by 4
inline constexpr uint32_t vi_smnCG_CLKPIN_CNTL_2 = 0xC05001A4;  // bit 8: 1000 (10 kHz units)
inline constexpr uint32_t vi_smnSMC_SYSCON_RESET_CNTL = 0x80000004;
inline constexpr uint32_t vi_smnSMC_PC_C = 0x80000370;
// Video clocks: {control, status} per clock.  Control bits 0-6 (and bit 8
// on discrete chips) hold the post divider; the status shows bit 0
// (discrete) or bit 16 (APU) once the clock has settled.
inline constexpr uint32_t vi_smnCG_VCLK_CNTL = 0xC05000A4, vi_smnCG_VCLK_STATUS = 0xC05000A8;
inline constexpr uint32_t vi_smnCG_DCLK_CNTL = 0xC050009C, vi_smnCG_DCLK_STATUS = 0xC05000A0;
inline constexpr uint32_t vi_smnCG_ECLK_CNTL = 0xC05000AC, vi_smnCG_ECLK_STATUS = 0xC05000B0;
inline constexpr uint32_t vi_smnCG_VCLK_CNTL_APU = 0xD8220110, vi_smnCG_VCLK_STATUS_APU = 0xD822012C;
inline constexpr uint32_t vi_smnCG_DCLK_CNTL_APU = 0xD82200F0, vi_smnCG_DCLK_STATUS_APU = 0xD822010C;
inline constexpr uint32_t vi_smnCG_ECLK_CNTL_APU = 0xD8220130, vi_smnCG_ECLK_STATUS_APU = 0xD822014C;
inline constexpr uint32_t VI_CLK_STATUS_DISCRETE = 1u << 0, VI_CLK_STATUS_APU = 1u << 16;

// --- PCIE space ----------------------------------------------------------------
inline constexpr uint32_t vi_pcieCNTL2 = 0x0140001C;
inline constexpr uint32_t vi_pcieREPLAY0 = 0x0140000E, vi_pcieREPLAY1 = 0x0140000F;
// Performance counters: the event word selects two events (bits 0-7 and
// 8-15) and shows the counters' bits 32-39 in bits 16-23 and 24-31; the
// control takes 5 (reset and start) and 2 (latch and stop).
inline constexpr uint32_t vi_pciePERF_CNTL = 0x01400080, vi_pciePERF_EVENT = 0x01400081;
inline constexpr uint32_t vi_pciePERF_COUNT0 = 0x01400082, vi_pciePERF_COUNT1 = 0x01400083;
inline constexpr uint32_t VI_PCIE_PERF_START = 5, VI_PCIE_PERF_LATCH = 2;

}  // namespace orv::regs
