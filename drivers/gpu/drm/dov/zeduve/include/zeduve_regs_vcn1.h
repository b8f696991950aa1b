// Registers of the VCN 1.0 video codec and its JPEG 1.0 decoder (hardware
// IP 16, instance 0), shared by the driver and the machine model.  Dword
// offsets from segment 1 of the instance.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- VCN 1.0 ---------------------------------------------------------------------------
inline constexpr uint32_t vcn1_mmUVD_PGFSM_CONFIG = 0x0C0;
inline constexpr uint32_t vcn1_mmUVD_PGFSM_STATUS = 0x0C1;
inline constexpr uint32_t vcn1_mmUVD_POWER_STATUS = 0x0C4;
inline constexpr uint32_t vcn1_mmUVD_DPG_LMA_CTL = 0x0D1;
inline constexpr uint32_t vcn1_mmUVD_DPG_LMA_DATA = 0x0D2;
inline constexpr uint32_t vcn1_mmUVD_DPG_LMA_MASK = 0x0D3;
inline constexpr uint32_t vcn1_mmUVD_DPG_PAUSE = 0x0D4;
inline constexpr uint32_t vcn1_mmUVD_SCRATCH2 = 0x0D6;
inline constexpr uint32_t vcn1_mmUVD_SCRATCH9 = 0x0DD;
// The address-configuration registers, in the order the start programs
// write them (the DPG start writes the first ten with select 0, the last
// two with select 1).
inline constexpr uint32_t vcn1_addr_config_regs[12] = {0x3D3, 0x3D4, 0x3D5, 0x3D2, 0x192, 0x184,
                                                       0x1C5, 0x186, 0x193, 0x185, 0x21F, 0x238};
inline constexpr uint32_t vcn1_mmUVD_JPEG_PITCH = 0x222;
inline constexpr uint32_t vcn1_mmUVD_JPEG_GPCOM_CMD = 0x22C;
inline constexpr uint32_t vcn1_mmUVD_JPEG_GPCOM_DATA0 = 0x22D;
inline constexpr uint32_t vcn1_mmUVD_JPEG_GPCOM_DATA1 = 0x22E;
inline constexpr uint32_t vcn1_mmUVD_RBC_XX_IB_REG_CHECK = 0x26B;
inline constexpr uint32_t vcn1_mmUVD_REG_XX_MASK = 0x26C;
inline constexpr uint32_t vcn1_mmUVD_GPCOM_VCPU_CMD = 0x3C3;
inline constexpr uint32_t vcn1_mmUVD_GPCOM_VCPU_DATA0 = 0x3C4;
inline constexpr uint32_t vcn1_mmUVD_GPCOM_VCPU_DATA1 = 0x3C5;
inline constexpr uint32_t vcn1_mmUVD_SUVD_CGC_GATE = 0x3E4;
inline constexpr uint32_t vcn1_mmUVD_SUVD_CGC_CTRL = 0x3E6;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW = 0x3EC;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH = 0x3ED;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW = 0x3F0;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH = 0x3F1;
inline constexpr uint32_t vcn1_mmUVD_NO_OP = 0x3FF;
inline constexpr uint32_t vcn1_mmUVD_GPCOM_VCPU_MASK = 0x40A;
inline constexpr uint32_t vcn1_mmUVD_RB_BASE_LO2 = 0x421;
inline constexpr uint32_t vcn1_mmUVD_RB_BASE_HI2 = 0x422;
inline constexpr uint32_t vcn1_mmUVD_RB_SIZE2 = 0x423;
inline constexpr uint32_t vcn1_mmUVD_RB_RPTR2 = 0x424;
inline constexpr uint32_t vcn1_mmUVD_RB_WPTR2 = 0x425;
inline constexpr uint32_t vcn1_mmUVD_RB_BASE_LO = 0x426;
inline constexpr uint32_t vcn1_mmUVD_RB_BASE_HI = 0x427;
inline constexpr uint32_t vcn1_mmUVD_RB_SIZE = 0x428;
inline constexpr uint32_t vcn1_mmUVD_RB_RPTR = 0x429;
inline constexpr uint32_t vcn1_mmUVD_RB_WPTR = 0x42A;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_RPTR = 0x457;
inline constexpr uint32_t vcn1_mmUVD_JPEG_VMID = 0x45D;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH = 0x45E;
inline constexpr uint32_t vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW = 0x45F;
inline constexpr uint32_t vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_HIGH = 0x466;
inline constexpr uint32_t vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_LOW = 0x467;
inline constexpr uint32_t vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH = 0x468;
inline constexpr uint32_t vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW = 0x469;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_BAR_LOW = 0x503;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_BAR_HIGH = 0x504;
inline constexpr uint32_t vcn1_mmUVD_JRBC_IB_BAR_LOW = 0x505;
inline constexpr uint32_t vcn1_mmUVD_JRBC_IB_BAR_HIGH = 0x506;
inline constexpr uint32_t vcn1_mmUVD_JRBC_IB_VMID = 0x507;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_VMID = 0x508;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_WPTR = 0x509;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_CNTL = 0x50A;
inline constexpr uint32_t vcn1_mmUVD_JRBC_IB_SIZE = 0x50B;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_LOW = 0x50E;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_MEM_WR_BAR_HIGH = 0x50F;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_LOW = 0x510;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_MEM_RD_BAR_HIGH = 0x511;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_REF_DATA = 0x512;
inline constexpr uint32_t vcn1_mmUVD_JRBC_RB_COND_RD_TIMER = 0x513;
inline constexpr uint32_t vcn1_mmUVD_JRBC_EXTERNAL_REG_BASE = 0x517;
inline constexpr uint32_t vcn1_mmUVD_JRBC_STATUS = 0x51A;
inline constexpr uint32_t vcn1_mmUVD_JPEG_CGC_GATE = 0x526;
inline constexpr uint32_t vcn1_mmUVD_CGC_GATE = 0x52A;
inline constexpr uint32_t vcn1_mmUVD_CGC_CTRL = 0x52C;
inline constexpr uint32_t vcn1_mmUVD_LMI_CTRL2 = 0x53D;
inline constexpr uint32_t vcn1_mmUVD_MASTINT_EN = 0x540;
inline constexpr uint32_t vcn1_mmUVD_SYS_INT_EN = 0x541;
inline constexpr uint32_t vcn1_mmUVD_JPEG_CGC_CTRL = 0x565;
inline constexpr uint32_t vcn1_mmUVD_LMI_CTRL = 0x566;
inline constexpr uint32_t vcn1_mmUVD_LMI_STATUS = 0x567;
inline constexpr uint32_t vcn1_mmUVD_LMI_SWAP_CNTL = 0x56D;
inline constexpr uint32_t vcn1_mmUVD_MPC_CNTL = 0x577;
inline constexpr uint32_t vcn1_mmUVD_MPC_SET_MUXA0 = 0x579;
inline constexpr uint32_t vcn1_mmUVD_MPC_SET_MUXB0 = 0x57B;
inline constexpr uint32_t vcn1_mmUVD_MPC_SET_MUX = 0x57D;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_OFFSET0 = 0x582;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_SIZE0 = 0x583;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_OFFSET1 = 0x584;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_SIZE1 = 0x585;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_OFFSET2 = 0x586;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CACHE_SIZE2 = 0x587;
inline constexpr uint32_t vcn1_mmUVD_VCPU_CNTL = 0x598;
inline constexpr uint32_t vcn1_mmUVD_SOFT_RESET = 0x5A0;
inline constexpr uint32_t vcn1_mmUVD_LMI_RBC_IB_VMID = 0x5A1;
inline constexpr uint32_t vcn1_mmUVD_RBC_IB_SIZE = 0x5A2;
inline constexpr uint32_t vcn1_mmUVD_RBC_RB_RPTR = 0x5A4;
inline constexpr uint32_t vcn1_mmUVD_RBC_RB_WPTR = 0x5A5;
inline constexpr uint32_t vcn1_mmUVD_RBC_RB_WPTR_CNTL = 0x5A6;
inline constexpr uint32_t vcn1_mmUVD_RBC_RB_CNTL = 0x5A9;
inline constexpr uint32_t vcn1_mmUVD_RBC_RB_RPTR_ADDR = 0x5AA;
inline constexpr uint32_t vcn1_mmUVD_IB_REG_CHECK = 0x5AB;
inline constexpr uint32_t vcn1_mmUVD_IB_REG_MASK = 0x5AC;
inline constexpr uint32_t vcn1_mmUVD_STATUS = 0x5AF;
inline constexpr uint32_t vcn1_mmUVD_CONTEXT_ID = 0x5BD;

}  // namespace orv::regs
