// Registers of the NV memory controller and its neighbours: the four NV VM
// hub maps (GFX hubs 2.0 and 2.1 in GC segment 0, MM hub 2.0 in MM hub
// segment 0, MM hub 2.3 in MM hub segment 1), their clock-gating and
// harvest registers, the ATHUB 2.1 control, the display registers the
// GMC 10 block reads, and the NV SoC registers.  Offsets are dword offsets
// inside the segment named beside them; the driver and the machine model
// share them.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"

namespace orv::regs {

// --- VM hub maps (field order of vmhub_map) ---------------------------------------------
inline constexpr vmhub_map gfxhub_v2_0_map = {
    0x15E0, 0x15E1, 0x15E2, 0x15E8, 0x15E9, 0x15EC, 0x15EF, 0x15F0, 0x15F2, 0x15F8, 0x1620, 0x1631, 0x1643, 0x1655,
    0x1667, 0x1668, 0x168B, 0x168C, 0x16AB, 0x16AC, 0x16CB, 0x16CC, 0x170B, 0x170C, 0x170D, 0, 0,
    0x1720, 0, 0x1722, 0x1723, 0x1724, 0x1725, 0x1726, 0x1727, 0};
inline constexpr vmhub_map mmhub_v2_0_map = {
    0x680, 0x681, 0x682, 0x688, 0x689, 0x68C, 0x68F, 0x690, 0x692, 0x698, 0x6C0, 0x6D1, 0x6E3, 0x6F5,
    0x707, 0x708, 0x72B, 0x72C, 0x74B, 0x74C, 0x76B, 0x76C, 0, 0x858, 0x859, 0, 0,
    0, 0, 0x86E, 0x86F, 0x870, 0x871, 0x872, 0x873, 0x64A};
inline constexpr vmhub_map gfxhub_v2_1_map = {
    0x15BC, 0x15BD, 0x15BE, 0x15C4, 0x15C5, 0x15C8, 0x15CB, 0x15CC, 0x15CE, 0x15D4, 0x15FC, 0x160D, 0x161F, 0x1631,
    0x1643, 0x1644, 0x1667, 0x1668, 0x1687, 0x1688, 0x16A7, 0x16A8, 0x16E7, 0x16E8, 0x16E9, 0x16F7, 0x16F8,
    0x16FC, 0x16FD, 0x16FE, 0x16FF, 0x1700, 0x1701, 0x1702, 0x1703, 0};
inline constexpr vmhub_map mmhub_v2_3_map = {
    0x700, 0x701, 0x702, 0x708, 0x709, 0x70C, 0x70F, 0x710, 0x712, 0x718, 0x740, 0xA00, 0xA01, 0xA02,
    0xA03, 0xA04, 0x940, 0x941, 0x942, 0x943, 0x944, 0x945, 0, 0x8D8, 0x8D9, 0, 0,
    0x8EC, 0x8ED, 0x8EE, 0x8EF, 0x8F0, 0x8F1, 0x8F2, 0x8F3, 0x6CF};

// L2 control 5 of each member.
inline constexpr uint32_t gfxhub_v2_0_mmL2_CNTL5 = 0x1601;
inline constexpr uint32_t mmhub_v2_0_mmL2_CNTL5 = 0x6A1;
inline constexpr uint32_t gfxhub_v2_1_mmL2_CNTL5 = 0x15DC;
inline constexpr uint32_t mmhub_v2_3_mmL2_CNTL5 = 0x720;

// Distances between contexts and engines: context control, context
// page-table pair, engine semaphore/request/acknowledge, engine range pair.
struct vmhub_strides {
  uint32_t ctx, ctx_addr, eng, eng_addr;
};
inline constexpr vmhub_strides VMHUB_STRIDES_DEFAULT = {1, 2, 1, 2};
inline constexpr vmhub_strides VMHUB_STRIDES_MM_2_3 = {1, 8, 8, 8};

// MM hub 2.0 clock gating: control and client register; the second pair on
// Roroze Zaruzor, Dara Zudivevo, Redizav Uzuvivez and Doriv Urov.
inline constexpr uint32_t mmhub_v2_0_mmCGTT_CLK_CTRL = 0x64A;
inline constexpr uint32_t mmhub_v2_0_mmDAGB0_CNTL_MISC2 = 0x71;
inline constexpr uint32_t mmhub_v2_0_mmCGTT_CLK_CTRL_rz = 0x64D;
inline constexpr uint32_t mmhub_v2_0_mmDAGB0_CNTL_MISC2_rz = 0x70;
// MM hub 2.3 clock gating (segment 1).
inline constexpr uint32_t mmhub_v2_3_mmCGTT_CLK_CTRL = 0x6CF;
inline constexpr uint32_t mmhub_v2_3_mmDAGB0_CNTL_MISC2 = 0x96;
inline constexpr uint32_t mmhub_v2_3_mmDAGB0_WR_CGTT_CLK_CTRL = 0x65;
inline constexpr uint32_t mmhub_v2_3_mmDAGB0_RD_CGTT_CLK_CTRL = 0x24;

// GC segment 0: shader-array disables (bits 8-15) and, on Vezudo Duro, the
// harvested-group bypass of the UTCL2 (the address of GFX hub 2.1's XGMI
// region size, which that chip lacks).
inline constexpr uint32_t gc_mmCC_GC_SA_UNIT_DISABLE = 0xFE9;
inline constexpr uint32_t gc_mmGC_USER_SA_UNIT_DISABLE = 0xFEA;
inline constexpr uint32_t gc_mmGCUTCL2_HARVEST_BYPASS_GROUPS = 0x16F8;

// Display registers of the GMC 10 block's pre-OS framebuffer size.
inline constexpr uint32_t dce_mmHUBP0_DCSURF_PRI_VIEWPORT_DIMENSION = 0x5EA;   // segment 2, bits 16-29 height
inline constexpr uint32_t dce_mmHUBPREQ0_DCSURF_SURFACE_PITCH = 0x607;          // segment 2, bits 0-13

// --- NV SoC registers (GC segment 0) -----------------------------------------------------
inline constexpr uint32_t nv_gc_mmGRBM_GFX_CNTL = 0xDC2;
inline constexpr uint32_t nv_gc_mmDIDT_IND_INDEX = 0x2020;
inline constexpr uint32_t nv_gc_mmDIDT_IND_DATA = 0x2021;
inline constexpr uint32_t nv_gc_mmGB_ADDR_CONFIG = 0x13DE;
// The registers user space may read: graphics status words, the two SDMA
// status registers (SDMA0 and SDMA1 rows), the CP status words.
inline constexpr uint32_t nv_gc_mmGRBM_STATUS = 0xDA4;
inline constexpr uint32_t nv_gc_mmGRBM_STATUS2 = 0xDA2;
inline constexpr uint32_t nv_gc_mmGRBM_STATUS_SE0 = 0xDA5;
inline constexpr uint32_t nv_gc_mmGRBM_STATUS_SE1 = 0xDA6;
inline constexpr uint32_t nv_gc_mmGRBM_STATUS_SE2 = 0xDAE;
inline constexpr uint32_t nv_gc_mmGRBM_STATUS_SE3 = 0xDAF;
inline constexpr uint32_t nv_sdma0_mmSDMA0_STATUS_REG = 0x25;
inline constexpr uint32_t nv_sdma1_mmSDMA1_STATUS_REG = 0x625;
inline constexpr uint32_t nv_gc_mmCP_STAT = 0xF40;
inline constexpr uint32_t nv_gc_mmCP_STALLED_STAT1 = 0xF3D;
inline constexpr uint32_t nv_gc_mmCP_STALLED_STAT2 = 0xF3E;
inline constexpr uint32_t nv_gc_mmCP_STALLED_STAT3 = 0xF3C;
inline constexpr uint32_t nv_gc_mmCP_CPF_BUSY_STAT = 0xE28;
inline constexpr uint32_t nv_gc_mmCP_CPF_STALLED_STAT1 = 0xE29;
inline constexpr uint32_t nv_gc_mmCP_CPF_STATUS = 0xE27;
inline constexpr uint32_t nv_gc_mmCP_CPC_BUSY_STAT = 0xE25;
inline constexpr uint32_t nv_gc_mmCP_CPC_STALLED_STAT1 = 0xE26;
inline constexpr uint32_t nv_gc_mmCP_CPC_STATUS = 0xE24;

}  // namespace orv::regs
