// Registers of the VCE video encode blocks, shared by the driver and the
// machine model: the fixed dword offsets of VCE 2.0 and 3.x, and the
// offsets of VCE 4.0 inside segment 0 of VCE instance 0.
#pragma once

#include <stdint.h>

namespace orv::regs::vce {

// --- VCE 2.0 and 3.x (fixed offsets) -------------------------------------------------
inline constexpr uint32_t mmVCE_STATUS = 0x8001;
inline constexpr uint32_t mmVCE_VCPU_CNTL = 0x8005;
inline constexpr uint32_t mmVCE_VCPU_CACHE_OFFSET0 = 0x8009;
inline constexpr uint32_t mmVCE_VCPU_CACHE_SIZE0 = 0x800a;
inline constexpr uint32_t mmVCE_VCPU_CACHE_OFFSET1 = 0x800b;
inline constexpr uint32_t mmVCE_VCPU_CACHE_SIZE1 = 0x800c;
inline constexpr uint32_t mmVCE_VCPU_CACHE_OFFSET2 = 0x800d;
inline constexpr uint32_t mmVCE_VCPU_CACHE_SIZE2 = 0x800e;
inline constexpr uint32_t mmVCE_SOFT_RESET = 0x8048;
inline constexpr uint32_t mmVCE_RB_BASE_LO2 = 0x805b, mmVCE_RB_BASE_HI2 = 0x805c, mmVCE_RB_SIZE2 = 0x805d,
                          mmVCE_RB_RPTR2 = 0x805e, mmVCE_RB_WPTR2 = 0x805f;
inline constexpr uint32_t mmVCE_RB_BASE_LO = 0x8060, mmVCE_RB_BASE_HI = 0x8061, mmVCE_RB_SIZE = 0x8062,
                          mmVCE_RB_RPTR = 0x8063, mmVCE_RB_WPTR = 0x8064;
inline constexpr uint32_t mmVCE_RB_BASE_LO3 = 0x80d4, mmVCE_RB_BASE_HI3 = 0x80d5, mmVCE_RB_SIZE3 = 0x80d6,
                          mmVCE_RB_RPTR3 = 0x80d7, mmVCE_RB_WPTR3 = 0x80d8;
inline constexpr uint32_t mmVCE_RB_ARB_CTRL = 0x809f;    // bit 16 clock-gating override (3.x)
inline constexpr uint32_t mmVCE_CLOCK_GATING_A = 0x80be;
inline constexpr uint32_t mmVCE_CLOCK_GATING_B = 0x80bf;
inline constexpr uint32_t mmVCE_UENC_CLOCK_GATING = 0x81ef;
inline constexpr uint32_t mmVCE_UENC_REG_CLOCK_GATING = 0x81f0;
inline constexpr uint32_t mmVCE_CGTT_CLK_OVERRIDE = 0x81e8;
inline constexpr uint32_t mmVCE_UENC_CLOCK_GATING_2 = 0x8210;
inline constexpr uint32_t mmVCE_UENC_DMA_DCLK_CTRL = 0x8390;
// VCE 2.0's memory interface.
inline constexpr uint32_t mmVCE_SYS_INT_EN = 0x84c0;
inline constexpr uint32_t mmVCE_LMI_VCPU_CACHE_40BIT_BAR = 0x8517;
inline constexpr uint32_t mmVCE_LMI_CTRL2 = 0x851d;
inline constexpr uint32_t mmVCE_LMI_CTRL = 0x8526;
inline constexpr uint32_t mmVCE_LMI_STATUS = 0x8527;
inline constexpr uint32_t mmVCE_LMI_VM_CTRL = 0x8528;
inline constexpr uint32_t mmVCE_LMI_SWAP_CNTL = 0x852d;
inline constexpr uint32_t mmVCE_LMI_SWAP_CNTL1 = 0x852e;
inline constexpr uint32_t mmVCE_LMI_CACHE_CTRL = 0x853d;
// VCE 3.x's memory interface.
inline constexpr uint32_t mmVCE_SYS_INT_EN_V3 = 0x8540;
inline constexpr uint32_t mmVCE_SYS_INT_STATUS_V3 = 0x8541;
inline constexpr uint32_t mmVCE_LMI_VCPU_CACHE_40BIT_BAR_V3 = 0x8597;
inline constexpr uint32_t mmVCE_LMI_CTRL2_V3 = 0x859d;
inline constexpr uint32_t mmVCE_LMI_CTRL_V3 = 0x85a6;
inline constexpr uint32_t mmVCE_LMI_VM_CTRL_V3 = 0x85a8;
inline constexpr uint32_t mmVCE_LMI_SWAP_CNTL_V3 = 0x85ad;
inline constexpr uint32_t mmVCE_LMI_SWAP_CNTL1_V3 = 0x85ae;
inline constexpr uint32_t mmVCE_LMI_CACHE_CTRL_V3 = 0x85bd;
inline constexpr uint32_t mmVCE_LMI_VCPU_CACHE_40BIT_BAR0_V3 = 0x8616;
inline constexpr uint32_t mmVCE_LMI_VCPU_CACHE_40BIT_BAR1_V3 = 0x8617;
inline constexpr uint32_t mmVCE_LMI_VCPU_CACHE_40BIT_BAR2_V3 = 0x8618;
inline constexpr uint32_t mmGRBM_GFX_INDEX = 0xc200;
inline constexpr uint32_t GRBM_GFX_INDEX_DEFAULT = 0xe0000000;

// Other blocks' registers the VCE blocks read and write.
inline constexpr uint32_t mmSRBM_STATUS2 = 0x393;         // bit 7 instance 0 busy, bit 14 instance 1
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t SRBM_SOFT_RESET_VCE0 = 0x1000000, SRBM_SOFT_RESET_VCE1 = 0x80000000;
inline constexpr uint32_t SRBM_STATUS2_VCE0_BUSY = 0x80, SRBM_STATUS2_VCE1_BUSY = 0x4000;

// SMC registers of VCE 3.x.
inline constexpr uint32_t ixVCE_HARVEST_FUSE_APU = 0xc0014074;   // bits 27-28
inline constexpr uint32_t ixVCE_HARVEST_FUSE = 0xc00c0028;       // bits 1-2
inline constexpr uint32_t ixVCE_PG_STATUS_APU = 0xd020029c;      // bit 1 VCE power-gated
inline constexpr uint32_t ixVCE_PG_STATUS = 0xc020029c;

// --- VCE 4.0 (segment 0 of VCE instance 0) -----------------------------------------
namespace v4 {
inline constexpr uint32_t STATUS = 0x0a01;
inline constexpr uint32_t VCPU_CNTL = 0x0a05;
inline constexpr uint32_t VCPU_CACHE_OFFSET0 = 0x0a09, VCPU_CACHE_SIZE0 = 0x0a0a;
inline constexpr uint32_t VCPU_CACHE_OFFSET1 = 0x0a0b, VCPU_CACHE_SIZE1 = 0x0a0c;
inline constexpr uint32_t VCPU_CACHE_OFFSET2 = 0x0a0d, VCPU_CACHE_SIZE2 = 0x0a0e;
inline constexpr uint32_t SOFT_RESET = 0x0a48;
inline constexpr uint32_t RB_BASE_LO2 = 0x0a5b, RB_BASE_HI2 = 0x0a5c, RB_SIZE2 = 0x0a5d, RB_RPTR2 = 0x0a5e,
                          RB_WPTR2 = 0x0a5f;
inline constexpr uint32_t RB_BASE_LO = 0x0a60, RB_BASE_HI = 0x0a61, RB_SIZE = 0x0a62, RB_RPTR = 0x0a63,
                          RB_WPTR = 0x0a64;
inline constexpr uint32_t RB_BASE_LO3 = 0x0ad4, RB_BASE_HI3 = 0x0ad5, RB_SIZE3 = 0x0ad6, RB_RPTR3 = 0x0ad7,
                          RB_WPTR3 = 0x0ad8;
inline constexpr uint32_t CLOCK_GATING_A = 0x0abe, CLOCK_GATING_B = 0x0abf;
inline constexpr uint32_t UENC_CLOCK_GATING = 0x0bef, UENC_REG_CLOCK_GATING = 0x0bf0;
inline constexpr uint32_t SYS_INT_EN = 0x0b00;
inline constexpr uint32_t LMI_CTRL2 = 0x0fcf;
inline constexpr uint32_t LMI_CTRL = 0x0fd6;
inline constexpr uint32_t LMI_VM_CTRL = 0x0fd8;
inline constexpr uint32_t LMI_SWAP_CNTL = 0x0fdd, LMI_SWAP_CNTL1 = 0x0fde;
inline constexpr uint32_t LMI_CACHE_CTRL = 0x0fec;
inline constexpr uint32_t LMI_VCPU_CACHE_40BIT_BAR0 = 0x1096, LMI_VCPU_CACHE_40BIT_BAR1 = 0x1097,
                          LMI_VCPU_CACHE_40BIT_BAR2 = 0x1098;
inline constexpr uint32_t LMI_VCPU_CACHE_64BIT_BAR0 = 0x1086, LMI_VCPU_CACHE_64BIT_BAR1 = 0x1087,
                          LMI_VCPU_CACHE_64BIT_BAR2 = 0x1088;
}  // namespace v4

}  // namespace orv::regs::vce
