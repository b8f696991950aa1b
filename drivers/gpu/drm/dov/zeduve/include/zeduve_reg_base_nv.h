// The register base tables of the NV chips other than Ziza 10, used when IP
// discovery is off or fails.  Each has the rows and sizes of its chip; the
// segment values are Ziza 10's, and Ver Ozud and Vezudo Duro add the MM
// hub's second segment, where their MM hub 2.3 registers sit.  SDMA rows
// are the GC row (set by the init routines).  The driver points its base
// table at them and the machine model routes its registers through them.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base.h"

namespace orv::regs {

#define ORV_NV_COMMON_ROWS                                                  \
  {GC_HWIP, {{0x1260, 0xA000}}}, {HDP_HWIP, {{0xF20}}},                     \
      {MMHUB_HWIP, {{0x1A000}}}, {ATHUB_HWIP, {{0xC00}}},                   \
      {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}}, {MP0_HWIP, {{0x16000}}},  \
      {MP1_HWIP, {{0x16000}}}, {UVD_HWIP, {{0x7800, 0x7E00}}},              \
      {DF_HWIP, {{0x7000}}}, {DCE_HWIP, {{0x12, 0xC0, 0x34C0, 0x9000}}},    \
      {OSSSYS_HWIP, {{0x10A0}}}, {SMUIO_HWIP, {{0x16800, 0x16A00}}},        \
      {THM_HWIP, {{0x16600}}}

// Ziza 14 and Ziza 12: as Ziza 10, 5 segments, 7 instances.
using nv57 = block_bases<7, 5>;
inline constexpr nv57 ziza1x_bases[] = {
    ORV_NV_COMMON_ROWS, {CLK_HWIP, {{0x16C00}, {0x16E00}, {0x17000}, {0x17200}, {0x17E00}, {0x1B000}}}};
// Roroze Zaruzor and Dara Zudivevo: as Ziza 10 without CLK (SDMA0 to SDMA3).
inline constexpr nv57 roroze_zaruzor_bases[] = {ORV_NV_COMMON_ROWS};
// Redizav Uzuvivez and Doriv Urov: as Roroze Zaruzor, 6 segments.
using nv67 = block_bases<7, 6>;
inline constexpr nv67 redizav_bases[] = {ORV_NV_COMMON_ROWS};
// Ver Ozud (8 instances) and Vezudo Duro (7): MM hub segment 1, two SMUIO
// instances (the second at the first one's bases).
#define ORV_NV_APU_ROWS                                                     \
  {GC_HWIP, {{0x1260, 0xA000}}}, {HDP_HWIP, {{0xF20}}},                     \
      {MMHUB_HWIP, {{0x1A000, 0x1A400}}}, {ATHUB_HWIP, {{0xC00}}},          \
      {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}}, {MP0_HWIP, {{0x16000}}},  \
      {MP1_HWIP, {{0x16000}}}, {UVD_HWIP, {{0x7800, 0x7E00}}},              \
      {DF_HWIP, {{0x7000}}}, {DCE_HWIP, {{0x12, 0xC0, 0x34C0, 0x9000}}},    \
      {OSSSYS_HWIP, {{0x10A0}}}, {SMUIO_HWIP, {{0x16800, 0x16A00}, {0x16800, 0x16A00}}}, \
      {THM_HWIP, {{0x16600}}}
using nv68 = block_bases<8, 6>;
inline constexpr nv68 verozud_bases[] = {ORV_NV_APU_ROWS};
inline constexpr nv67 vezudo_duro_bases[] = {ORV_NV_APU_ROWS};
// Dive Daredadiz: 5 segments, 6 instances, no THM.
using nv56 = block_bases<6, 5>;
inline constexpr nv56 vudazi_rozev_bases[] = {
    {GC_HWIP, {{0x1260, 0xA000}}}, {HDP_HWIP, {{0xF20}}}, {MMHUB_HWIP, {{0x1A000}}}, {ATHUB_HWIP, {{0xC00}}},
    {NBIO_HWIP, {{0x0, 0x14, 0xD20, 0x10400}}}, {MP0_HWIP, {{0x16000}}}, {MP1_HWIP, {{0x16000}}},
    {UVD_HWIP, {{0x7800, 0x7E00}}}, {DF_HWIP, {{0x7000}}}, {DCE_HWIP, {{0x12, 0xC0, 0x34C0, 0x9000}}},
    {OSSSYS_HWIP, {{0x10A0}}}, {SMUIO_HWIP, {{0x16800, 0x16A00}}}};
#undef ORV_NV_COMMON_ROWS
#undef ORV_NV_APU_ROWS

}  // namespace orv::regs
