// Registers of the SOC15 memory controller and its neighbours: the HDP
// block, the data fabric, the ATHUB, the GFX and MM hubs, and the display
// registers the GMC 9 block touches.  Offsets are dword offsets inside the
// segment named beside them; the driver and the machine model share them.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- HDP, segment 0 ---------------------------------------------------------------------
inline constexpr uint32_t hdp_mmHDP_NONSURFACE_BASE = 0x40;
inline constexpr uint32_t hdp_mmHDP_NONSURFACE_BASE_HI = 0x42;
inline constexpr uint32_t hdp_mmHDP_READ_CACHE_INVALIDATE = 0xD1;
inline constexpr uint32_t hdp_mmHDP_MISC_CNTL = 0xD3;          // bit 0: flush and invalidate the cache
inline constexpr uint32_t hdp_mmHDP_MEM_POWER_CTRL = 0xD4;
inline constexpr uint32_t hdp_mmHDP_MMHUB_CNTL = 0xD5;         // bit 1
inline constexpr uint32_t hdp_mmHDP_EDC_CNT = 0xD6;            // memory error counter
inline constexpr uint32_t hdp_mmHDP_CLK_CNTL = 0xD8;
// The memory-flush control is the first dword of the MMIO remap hole.
inline constexpr uint32_t mmHDP_MEM_FLUSH_CNTL_REMAP = 0x7F000 / 4;

// --- Data fabric, segment 0 ---------------------------------------------------------------
inline constexpr uint32_t df_mmDRAM_BASE_ADDR0 = 0x44;         // channel code: 1.7 bits 4-7, 3.6 bits 2-5
inline constexpr uint32_t df_mmDRAM_BASE_ADDR0_deraz = 0x64;   // bits 2-6
inline constexpr uint32_t df_mmGLOBAL_CLK_GATER = 0xFC;        // bits 0-3: gating mode
inline constexpr uint32_t df_mmGLOBAL_CTRL = 0xFE;             // hash bits 20, 21, 22
inline constexpr uint32_t df_mmCS_MODE_CTRL = 0x214;           // bit 3: forced ECC partial-write RMW
inline constexpr uint32_t df_mmFABRIC_CONFIG_ACCESS_CNTL = 0x410;   // bit 0: broadcast off
// Fabric addresses behind the NBIO PCIe index/data pair.
inline constexpr uint32_t smn_DF_FICAA3 = 0x1D05C;
inline constexpr uint32_t smn_DF_FICADL3 = 0x1D098;
inline constexpr uint32_t smn_DF_FICADH3 = 0x1D09C;
inline constexpr uint32_t smn_DF_PERF_CTL_LO0 = 0x1D880;       // + 8 i; high word + 4
inline constexpr uint32_t smn_DF_PERF_CTR_LO0 = 0x1D790;       // + 8 i; high word + 4

// --- ATHUB, segment 0 -----------------------------------------------------------------------
inline constexpr uint32_t athub_mmATHUB_MISC_CNTL = 0xA;       // bit 18 MGCG, bit 19 LS
inline constexpr uint32_t athub_mmATC_VMID0_PASID_MAPPING = 0xC;   // + VMID; bit 31 valid, bits 0-15 PASID
inline constexpr uint32_t athub_mmRPB_ARB_CNTL = 0xD2;         // golden
inline constexpr uint32_t athub_mmRPB_ARB_CNTL2 = 0xD3;        // golden

// --- MM hub golden and gating, MM hub segment 0 ------------------------------------------
inline constexpr uint32_t mmhub_mmDAGB0_CNTL_MISC2 = 0xAE;     // golden
inline constexpr uint32_t mmhub_mmMMEA1_DRAM_WR_CLI2GRP_MAP0 = 0x242;   // golden

// --- OSSSYS, segment 0: the IH's VMID lookup of the two hubs ------------------------------
inline constexpr uint32_t osssys_mmIH_VMID_0_LUT = 0x0;        // + VMID (GFX hub)
inline constexpr uint32_t osssys_mmIH_VMID_0_LUT_MM = 0x10;    // + VMID (MM hub 0)

// --- Display registers of the GMC 9 block -----------------------------------------------------
inline constexpr uint32_t dce_mmVGA_RENDER_CONTROL = 0x0;      // segment 1; bits 16-17 render mode
inline constexpr uint32_t dce_mmVGA_HDP_CONTROL = 0xA;         // segment 1; bit 4 lock out the aperture
inline constexpr uint32_t dce_mmVGA_CONTROL = 0xC;             // segment 1; bit 0 VGA mode
inline constexpr uint32_t dce_mmHUBP0_SDPIF_CNTL_daded = 0x49D;   // segment 2
inline constexpr uint32_t dce_mmVIEWPORT_SIZE_daded = 0x55D;   // segment 2
inline constexpr uint32_t dce_mmVIEWPORT_SIZE_vazezi = 0x5EA;  // segment 2
inline constexpr uint32_t dce_mmVIEWPORT_SIZE = 0x6B0;         // segment 2, other chips

// --- UMC ECC controls (Zeda 10 and Zeda 12), absolute dword offsets ------------------------
inline constexpr uint32_t umc_mmECC_CTRL0 = 0x143C0;          // + u 0x40000 + c 0x800
inline constexpr uint32_t umc_mmECC_CTRL_MASK0 = 0x143E0;
inline constexpr uint32_t UMC_INSTANCE_STRIDE = 0x40000;
inline constexpr uint32_t UMC_CHANNEL_STRIDE = 0x800;

// --- VM hubs ------------------------------------------------------------------------------------
// One hub member's register map (dword offsets in its segment).  Contexts
// 1-15 follow context 0 (control + 1 each, page-table pairs + 2 each);
// engines 1-17 follow engine 0 (semaphore/request/acknowledge + 1 each,
// address ranges + 2 each).  0 marks a register the member lacks.
struct vmhub_map {
  uint32_t l2_cntl, l2_cntl2, l2_cntl3;
  uint32_t fault_cntl, fault_cntl2, fault_status;
  uint32_t fault_default_lo, fault_default_hi;
  uint32_t identity_lo_lo;    // 6 registers: low (lo, hi), high (lo, hi), offset (lo, hi)
  uint32_t l2_cntl4;
  uint32_t ctx0_cntl;
  uint32_t eng0_sem, eng0_req, eng0_ack;
  uint32_t eng0_addr_lo, eng0_addr_hi;
  uint32_t ctx0_base_lo, ctx0_base_hi;
  uint32_t ctx0_start_lo, ctx0_start_hi;
  uint32_t ctx0_end_lo, ctx0_end_hi;
  uint32_t fb_offset;
  uint32_t default_page_lo, default_page_hi;
  uint32_t xgmi_region_cntl, xgmi_region_size;
  uint32_t fb_base, fb_top;
  uint32_t agp_top, agp_bot, agp_base;
  uint32_t sys_low, sys_high;
  uint32_t l1_tlb_cntl;
  uint32_t cg_cntl;
};

inline constexpr vmhub_map gfxhub_v1_0_map = {
    0x840, 0x841, 0x842, 0x847, 0x848, 0x84B, 0x84E, 0x84F, 0x851, 0x857, 0x880, 0x891, 0x8A3, 0x8B5,
    0x8C7, 0x8C8, 0x8EB, 0x8EC, 0x90B, 0x90C, 0x92B, 0x92C, 0x96B, 0x96C, 0x96D, 0x977, 0x978,
    0x980, 0x981, 0x982, 0x983, 0x984, 0x985, 0x986, 0x987, 0};
inline constexpr uint32_t gfxhub_mmXGMI_REGION_CNTL_deraz = 0x978;
inline constexpr uint32_t gfxhub_mmXGMI_REGION_SIZE_deraz = 0x979;
inline constexpr vmhub_map mmhub_v1_0_map = {
    0x680, 0x681, 0x682, 0x687, 0x688, 0x68B, 0x68E, 0x68F, 0x691, 0x697, 0x6C0, 0x6D1, 0x6E3, 0x6F5,
    0x707, 0x708, 0x72B, 0x72C, 0x74B, 0x74C, 0x76B, 0x76C, 0, 0x818, 0x819, 0, 0,
    0x82C, 0x82D, 0x82E, 0x82F, 0x830, 0x831, 0x832, 0x833, 0x64A};
inline constexpr vmhub_map mmhub_v9_4_map = {
    0x9C0, 0x9C1, 0x9C2, 0x9C7, 0x9C8, 0x9CB, 0x9CE, 0x9CF, 0x9D1, 0x9D7, 0xA00, 0xA11, 0xA23, 0xA35,
    0xA47, 0xA48, 0xA6B, 0xA6C, 0xA8B, 0xA8C, 0xAAB, 0xAAC, 0, 0xAEC, 0xAED, 0, 0,
    0xB00, 0xB01, 0xB02, 0xB03, 0xB04, 0xB05, 0xB06, 0xB07, 0x98B};
inline constexpr vmhub_map mmhub_v1_7_map = {
    0xB80, 0xB81, 0xB82, 0xB87, 0xB88, 0xB8B, 0xB8E, 0xB8F, 0xB91, 0xB97, 0xBC0, 0, 0xBE3, 0xBF5,
    0xC07, 0xC08, 0xC2B, 0xC2C, 0xC4B, 0xC4C, 0xC6B, 0xC6C, 0, 0xCAC, 0xCAD, 0, 0,
    0xCC0, 0xCC1, 0xCC2, 0xCC3, 0xCC4, 0xCC5, 0xCC6, 0xCC7, 0xB4B};
inline constexpr uint32_t MMHUB_V9_4_INSTANCE_STRIDE = 0x3000;   // second instance, dwords
inline constexpr uint32_t VMHUB_CONTEXTS = 16;
inline constexpr uint32_t VMHUB_ENGINES = 18;

// Client clock-gating registers of the MM hubs (same segment as the map).
inline constexpr uint32_t mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG = 0x63;
inline constexpr uint32_t mmhub_v1_0_mmDAGB1_CNTL_MISC2_CG = 0xE3;
inline constexpr uint32_t mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG_daded = 0x8F;
inline constexpr uint32_t mmhub_v9_4_mmDAGB0_CNTL_MISC2_CG = 0x67;   // + 0x80 j
inline constexpr uint32_t mmhub_v1_7_mmDAGB0_CNTL_MISC2_CG = 0x6A;
inline constexpr uint32_t mmhub_v1_7_mmDAGB1_CNTL_MISC2_CG = 0xEA;

// Fields.
inline constexpr uint32_t VM_L2_CNTL_AND = 0xFC03FEFFu;
inline constexpr uint32_t VM_L2_CNTL_OR = 0x80003u;
inline constexpr uint32_t VM_L2_CNTL3_WALK_FURTHER = 0x8014800Cu;
inline constexpr uint32_t VM_L2_CNTL3_DEFAULT = 0x80130009u;
inline constexpr uint32_t VM_L1_TLB_CNTL_OR = 0x3859u;
inline constexpr uint32_t VM_CTX_CNTL_FAULT_DEFAULTS = 0x555400u;
inline constexpr uint32_t VM_CTX_CNTL_FAULT_INTERRUPTS = 0x2AAA00u;
inline constexpr uint32_t VM_FAULT_CNTL_DEFAULT_MASK = 0x1FFCu;     // bits 2-12
inline constexpr uint32_t VM_FAULT_CNTL_HALT = 0xC0000000u;         // bits 30-31
inline constexpr uint32_t VM_INV_REQ_FLUSH_ALL = 0x7C0000u;         // bits 18-22

}  // namespace orv::regs
