// The legacy memory-controller and VM registers of the SI, CIK and VI
// families (GMC 6 to 8), absolute dword offsets, shared by the driver and
// the machine model's legacy MC and sequencer model.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t mmVGA_RENDER_CONTROL = 0xC0;
inline constexpr uint32_t mmVGA_HDP_CONTROL = 0xCA;
inline constexpr uint32_t mmD1VGA_CONTROL = 0xCC;

inline constexpr uint32_t mmVM_L2_CNTL = 0x500;
inline constexpr uint32_t mmVM_L2_CNTL2 = 0x501;
inline constexpr uint32_t mmVM_L2_CNTL3 = 0x502;
inline constexpr uint32_t mmVM_CONTEXT0_CNTL = 0x504;
inline constexpr uint32_t mmVM_CONTEXT1_CNTL = 0x505;
inline constexpr uint32_t mmVM_CONTEXT0_CNTL2 = 0x50C;
inline constexpr uint32_t mmVM_CONTEXT1_CNTL2 = 0x50D;
inline constexpr uint32_t mmVM_CONTEXT8_PAGE_TABLE_BASE_ADDR = 0x50E;   // contexts 8-15
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST = 0x51E;
inline constexpr uint32_t mmVM_INVALIDATE_RESPONSE = 0x51F;
inline constexpr uint32_t mmVM_PRT_APERTURE0_LOW_ADDR = 0x52C;   // 0x52C-0x52F
inline constexpr uint32_t mmVM_PRT_APERTURE0_HIGH_ADDR = 0x530;  // 0x530-0x533
inline constexpr uint32_t mmVM_PRT_CNTL = 0x534;
inline constexpr uint32_t mmVM_CONTEXT1_PROTECTION_FAULT_STATUS = 0x537;
inline constexpr uint32_t mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT = 0x539;
inline constexpr uint32_t mmVM_CONTEXT1_PROTECTION_FAULT_ADDR = 0x53F;
inline constexpr uint32_t mmVM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR = 0x546;
inline constexpr uint32_t mmVM_CONTEXT1_PROTECTION_FAULT_DEFAULT_ADDR = 0x547;
inline constexpr uint32_t mmVM_CONTEXT0_PAGE_TABLE_BASE_ADDR = 0x54F;   // contexts 0-7
inline constexpr uint32_t mmVM_CONTEXT0_PAGE_TABLE_START_ADDR = 0x557;
inline constexpr uint32_t mmVM_CONTEXT1_PAGE_TABLE_START_ADDR = 0x558;
inline constexpr uint32_t mmVM_CONTEXT0_PAGE_TABLE_END_ADDR = 0x55F;
inline constexpr uint32_t mmVM_CONTEXT1_PAGE_TABLE_END_ADDR = 0x560;
inline constexpr uint32_t mmVM_L2_CONTEXT1_IDENTITY_APERTURE_LOW_ADDR = 0x575;
inline constexpr uint32_t mmVM_L2_CONTEXT1_IDENTITY_APERTURE_HIGH_ADDR = 0x576;
inline constexpr uint32_t mmVM_L2_CONTEXT_IDENTITY_PHYSICAL_OFFSET = 0x577;
inline constexpr uint32_t mmVM_L2_CNTL4 = 0x578;

inline constexpr uint32_t mmMC_SHARED_CHMAP = 0x801;
inline constexpr uint32_t mmMC_VM_FB_LOCATION = 0x809;
inline constexpr uint32_t mmMC_VM_AGP_TOP = 0x80A;
inline constexpr uint32_t mmMC_VM_AGP_BOT = 0x80B;
inline constexpr uint32_t mmMC_VM_AGP_BASE = 0x80C;
inline constexpr uint32_t mmMC_VM_SYSTEM_APERTURE_LOW_ADDR = 0x80D;
inline constexpr uint32_t mmMC_VM_SYSTEM_APERTURE_HIGH_ADDR = 0x80E;
inline constexpr uint32_t mmMC_VM_SYSTEM_APERTURE_DEFAULT_ADDR = 0x80F;
inline constexpr uint32_t mmMC_VM_MX_L1_TLB_CNTL = 0x819;
inline constexpr uint32_t mmMC_VM_FB_OFFSET = 0x81A;
inline constexpr uint32_t mmMC_SHARED_BLACKOUT_CNTL = 0x82B;
inline constexpr uint32_t mmMC_HUB_MISC_HUB_CG = 0x82E;
inline constexpr uint32_t mmMC_ARB_RAMCFG = 0x9D8;
inline constexpr uint32_t mmMC_SEQ_SUP_CNTL = 0xA32;
inline constexpr uint32_t mmMC_SEQ_SUP_PGM = 0xA33;
inline constexpr uint32_t mmMC_SEQ_TRAIN_WAKEUP_CNTL = 0xA3A;
inline constexpr uint32_t mmMC_SEQ_MISC0 = 0xA80;
inline constexpr uint32_t mmMC_SEQ_MISC0_DUVA = 0xA71;   // Duva and ZedaM
inline constexpr uint32_t mmMC_SEQ_IO_DEBUG_INDEX = 0xA91;
inline constexpr uint32_t mmMC_SEQ_IO_DEBUG_DATA = 0xA92;

inline constexpr uint32_t mmHDP_HOST_PATH_CNTL = 0xB00;
inline constexpr uint32_t mmHDP_NONSURFACE_BASE = 0xB01;
inline constexpr uint32_t mmHDP_NONSURFACE_INFO = 0xB02;
inline constexpr uint32_t mmHDP_NONSURFACE_SIZE = 0xB03;
inline constexpr uint32_t mmHDP_SURFACE0 = 0xB05;   // 32 surfaces of six registers, five written
inline constexpr uint32_t mmHDP_MISC_CNTL = 0xBD3;
inline constexpr uint32_t mmATC_VMID0_PASID_MAPPING = 0xCE7;
inline constexpr uint32_t mmIH_VMID_0_LUT = 0xE00;
inline constexpr uint32_t mmIH_VMID_0_LUT_CIK = 0xF50;   // GMC 7
inline constexpr uint32_t mmCHUB_CONTROL = 0x619;        // Razozo: bit 0 VM bypass
inline constexpr uint32_t mmHDP_MEM_POWER_LS = 0xBD4;
inline constexpr uint32_t ixPCIE_CNTL2 = 0x0140001C;     // PCIe indirect space
inline constexpr uint32_t mmBIF_FB_EN = 0x1524;
inline constexpr uint32_t mmHDP_REG_COHERENCY_FLUSH_CNTL = 0x1528;
inline constexpr uint32_t mmVIEWPORT_SIZE = 0x1B5D;

// Sequencer control values and status bits.
inline constexpr uint32_t MC_SEQ_SUP_CNTL_RUN = 1u << 0;
inline constexpr uint32_t MC_SEQ_SUP_CNTL_RESET = 0x8;
inline constexpr uint32_t MC_SEQ_SUP_CNTL_WRITABLE = 0x10;
inline constexpr uint32_t MC_SEQ_SUP_CNTL_ACTIVE_STEP = 0x4;
inline constexpr uint32_t MC_SEQ_TRAIN_WAKEUP_D0 = 1u << 30;
inline constexpr uint32_t MC_SEQ_TRAIN_WAKEUP_D1 = 1u << 31;
inline constexpr uint32_t MC_SEQ_MISC0_BIT6 = 1u << 6;
inline constexpr uint32_t MC_SEQ_MISC0_TRAIN_DONE = 1u << 7;
// Memory type in bits 28-31 of MC miscellaneous 0 (the board's memory).
inline constexpr uint32_t MC_SEQ_MISC0_MEMORY_TYPE_SHIFT = 28;
inline constexpr uint32_t MC_SEQ_MISC0_MEMORY_GDDR5 = 0x5;
inline constexpr uint32_t MC_SEQ_MISC0_MEMORY_HBM = 0x6;
inline constexpr uint32_t MC_SEQ_MISC0_MEMORY_DDR3 = 0xB;
inline constexpr uint32_t MC_SEQ_IO_DEBUG_MEM_TYPE = 0x9F;   // the index that tells Deduzuv 12 boards apart

// Invalidate request: VMID bits 0-15.
// Context control fields.
inline constexpr uint32_t VM_CONTEXT_CNTL_ENABLE = 1u << 0;
inline constexpr uint32_t VM_CONTEXT_CNTL_DEPTH_SHIFT = 1;    // bits 1-2
inline constexpr uint32_t VM_CONTEXT_CNTL_RANGE_FAULT_DEFAULT = 1u << 4;
inline constexpr uint32_t VM_CONTEXT_CNTL_BLOCK_SIZE_SHIFT = 24;   // bits 24-27
// The seven fault defaults (range, dummy page, PDE0, valid, read, write,
// execute) and their interrupt enables.
inline constexpr uint32_t VM_CONTEXT_CNTL_FAULT_DEFAULTS7 =
    (1u << 4) | (1u << 7) | (1u << 10) | (1u << 13) | (1u << 16) | (1u << 19) | (1u << 22);
inline constexpr uint32_t VM_CONTEXT_CNTL_FAULT_INTRS7 = 0x249248u;
inline constexpr uint32_t VM_CONTEXT_CNTL_FAULT_DEFAULTS6 =
    (1u << 4) | (1u << 7) | (1u << 10) | (1u << 13) | (1u << 16) | (1u << 19);
inline constexpr uint32_t VM_CONTEXT_CNTL_FAULT_INTRS6 = 0x49248u;

inline constexpr uint32_t SRBM_STATUS_VMC_BUSY = 1u << 8;
inline constexpr uint32_t SRBM_STATUS_MC_BUSY_MASK = 0x1E00u;    // bits 9-12
inline constexpr uint32_t SRBM_STATUS_GMC_IDLE_MASK = 0x3F00u;   // bits 8-13
inline constexpr uint32_t SRBM_STATUS_GMC7_IDLE_MASK = 0x1F00u;  // bits 8-12 (GMC 7 and 6)
inline constexpr uint32_t SRBM_SOFT_RESET_VMC = 0x20000u;
inline constexpr uint32_t SRBM_SOFT_RESET_MC = 0x800u;

}  // namespace orv::regs
