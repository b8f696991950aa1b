// The constant register base tables of the SOC15 chips and of Ziza 10:
// per block row and instance, the segment bases (dword offsets into the
// register aperture).  The driver points its base table at them and the
// machine model routes its registers through the same values.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"

namespace orv::regs {

using u32 = uint32_t;

// One block of a chip's table: its row and, per instance, the segment
// bases (missing segments and instances are zero).
template <int Inst, int Seg>
struct block_bases {
  u32 ip;
  u32 base[Inst][Seg];
};

using z10 = block_bases<5, 5>;
inline constexpr z10 zeda10_bases[] = {
    {GC_HWIP, {{0x2000, 0xA000}}},
    {HDP_HWIP, {{0xF20}}},
    {SDMA0_HWIP, {{0x1260}}},
    {SDMA1_HWIP, {{0x1460}}},
    {MMHUB_HWIP, {{0x1A000}}},
    {ATHUB_HWIP, {{0xC20}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}},
    {MP0_HWIP, {{0x16000}}},
    {MP1_HWIP, {{0x16000}}},
    {UVD_HWIP, {{0x7800, 0x7E00}}},
    {VCE_HWIP, {{0x7E00, 0x48800}}},
    {DF_HWIP, {{0x7000}}},
    {DCE_HWIP, {{0x12, 0xC0, 0x34C0}}},
    {OSSSYS_HWIP, {{0x10A0}}},
    {SMUIO_HWIP, {{0x16800}}},
    {PWR_HWIP, {{0x16A00}}},
    {NBIF_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}},
    {THM_HWIP, {{0x16600}}},
    {CLK_HWIP, {{0x16C00}, {0x16E00}, {0x17000}, {0x17200}, {0x17E00}}},
};

using z20 = block_bases<6, 6>;
inline constexpr z20 zeda20_bases[] = {
    {GC_HWIP, {{0x2000, 0xA000}}},
    {HDP_HWIP, {{0xF20}}},
    {SDMA0_HWIP, {{0x1260}}},
    {SDMA1_HWIP, {{0x1860}}},
    {MMHUB_HWIP, {{0x1A000}}},
    {ATHUB_HWIP, {{0xC20}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}},
    {MP0_HWIP, {{0x16000}}},
    {MP1_HWIP, {{0x16000}}},
    {UVD_HWIP, {{0x7800, 0x7E00}, {0x0, 0x9000}}},
    {VCE_HWIP, {{0x7E00}}},
    {DF_HWIP, {{0x7000}}},
    {DCE_HWIP, {{0x12, 0xC0, 0x34C0}}},
    {OSSSYS_HWIP, {{0x10A0}}},
    {SMUIO_HWIP, {{0x16800, 0x16A00}}},
    {NBIF_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}},
    {THM_HWIP, {{0x16600}}},
    {CLK_HWIP, {{0x16C00, 0x16E00, 0x17000, 0x17200, 0x1B000, 0x1B200}}},
    {UMC_HWIP, {{0x14000}}},
    {RSMU_HWIP, {{0x12000}}},
};

using vov = block_bases<8, 6>;
inline constexpr vov vovudaru_bases[] = {
    {GC_HWIP, {{0x2000, 0xA000, 0x12160, 0x402C00}}},
    {HDP_HWIP, {{0xF20, 0x12520, 0x40A400}}},
    {SDMA0_HWIP, {{0x1260, 0x12540, 0x40A800}}},
    {SDMA1_HWIP, {{0x1860, 0x12560, 0x40AC00}}},
    {SDMA2_HWIP, {{0x13760, 0x1E000, 0x42EC00}}},
    {SDMA3_HWIP, {{0x13780, 0x1E400, 0x42F000}}},
    {SDMA4_HWIP, {{0x137A0, 0x1E800, 0x42F400}}},
    {SDMA5_HWIP, {{0x137C0, 0x1EC00, 0x42F800}}},
    {SDMA6_HWIP, {{0x137E0, 0x1F000, 0x42FC00}}},
    {SDMA7_HWIP, {{0x13800, 0x1F400, 0x430000}}},
    {MMHUB_HWIP, {{0x12440, 0x1A000, 0x408800}}},
    {ATHUB_HWIP, {{0xC20, 0x12460, 0x408C00}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400, 0x12D80, 0x41B000}}},
    {MP0_HWIP, {{0x16000}}},
    {MP1_HWIP, {{0x16000}}},
    {UVD_HWIP, {{0x7800, 0x7E00, 0x12180, 0x403000}, {0x7A00, 0x9000, 0x136E0, 0x42DC00}}},
    {DF_HWIP, {{0x7000, 0x125C0, 0x40B800}}},
    {OSSSYS_HWIP, {{0x10A0, 0x12500, 0x40A000}}},
    {SMUIO_HWIP, {{0x16800, 0x16A00}}},
    {THM_HWIP, {{0x16600}}},
    {UMC_HWIP,
     {{0x132C0, 0x14000, 0x425800}, {0x132E0, 0x54000, 0x425C00}, {0x13300, 0x94000, 0x426000},
      {0x13320, 0xD4000, 0x426400}, {0x13340, 0x114000, 0x426800}, {0x13360, 0x154000, 0x426C00},
      {0x13380, 0x194000, 0x427000}, {0x133A0, 0x1D4000, 0x427400}}},
    {RSMU_HWIP, {{0x12000}}},
};

using drz = block_bases<7, 6>;
inline constexpr drz derareriz_bases[] = {
    {GC_HWIP, {{0x2000, 0xA000, 0x2402C00}}},
    {HDP_HWIP, {{0xF20, 0x240A400}}},
    {SDMA0_HWIP, {{0x1260, 0x12540, 0x40A800}}},
    {SDMA1_HWIP, {{0x1860, 0x12560, 0x40AC00}}},
    {SDMA2_HWIP, {{0x13760, 0x1E000, 0x42EC00}}},
    {SDMA3_HWIP, {{0x13780, 0x1E400, 0x42F000}}},
    {SDMA4_HWIP, {{0x137A0, 0x1E800, 0x42F400}}},
    {MMHUB_HWIP, {{0x1A000, 0x2408800}}},
    {ATHUB_HWIP, {{0xC20, 0x2408C00}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400, 0x241B000, 0x4040000}}},
    {MP0_HWIP, {{0x16000, 0xDC0000, 0xE00000, 0xE40000, 0x243FC00}}},
    {MP1_HWIP, {{0x16000, 0xDC0000, 0xE00000, 0xE40000, 0x243FC00}}},
    {UVD_HWIP, {{0x7800, 0x7E00, 0x2403000}, {0x7A00, 0x9000, 0x2445000}}},
    {DF_HWIP, {{0x7000, 0x240B800, 0x7C00000}}},
    {OSSSYS_HWIP, {{0x10A0, 0x240A000}}},
    {SMUIO_HWIP, {{0x16800, 0x16A00, 0x2401000, 0x3440000}}},
    {THM_HWIP, {{0x16600, 0x2400C00}}},
    {UMC_HWIP,
     {{0x14000, 0x54000, 0x2425800}, {0x94000, 0xD4000, 0x2425C00}, {0x114000, 0x154000, 0x2426000},
      {0x194000, 0x1D4000, 0x2426400}}},
};

// Ziza 10: the SDMA rows are the GC row itself (SDMA registers live in the
// graphics register space).
using zz10 = block_bases<6, 6>;
inline constexpr zz10 ziza10_bases[] = {
    {GC_HWIP, {{0x1260, 0xA000}}},
    {HDP_HWIP, {{0xF20}}},
    {MMHUB_HWIP, {{0x1A000}}},
    {ATHUB_HWIP, {{0xC00}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}},
    {MP0_HWIP, {{0x16000}}},
    {MP1_HWIP, {{0x16000}}},
    {UVD_HWIP, {{0x7800, 0x7E00}}},
    {DF_HWIP, {{0x7000}}},
    {DCE_HWIP, {{0x12, 0xC0, 0x34C0, 0x9000}}},
    {OSSSYS_HWIP, {{0x10A0}}},
    {SMUIO_HWIP, {{0x16800, 0x16A00}}},
    {THM_HWIP, {{0x16600}}},
    {CLK_HWIP, {{0x16C00, 0x16E00, 0x17000, 0x17200, 0x17E00, 0x1B000}}},
};


}  // namespace orv::regs
