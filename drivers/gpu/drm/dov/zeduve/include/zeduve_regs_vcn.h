// Registers of the VCN 2.x/3.0 video codec and the JPEG 2.x/3.0 decoder
// (hardware IP 16), shared by the driver and the machine model.  Dword
// offsets from a segment base of the instance; the segment is named with
// each group.  Also the VCPU-internal register numbers the ring packets
// carry and the DPG address conversion constants.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- VCN 2.0, segment 1 --------------------------------------------------------------
inline constexpr uint32_t vcn2_mmUVD_PGFSM_CONFIG = 0x000;
inline constexpr uint32_t vcn2_mmUVD_PGFSM_STATUS = 0x001;
inline constexpr uint32_t vcn2_mmUVD_POWER_STATUS = 0x004;
inline constexpr uint32_t vcn2_mmUVD_DPG_LMA_CTL = 0x011;
inline constexpr uint32_t vcn2_mmUVD_DPG_LMA_DATA = 0x012;
inline constexpr uint32_t vcn2_mmUVD_DPG_PAUSE = 0x014;
inline constexpr uint32_t vcn2_mmUVD_SCRATCH2 = 0x016;
inline constexpr uint32_t vcn2_mmUVD_SCRATCH9 = 0x01D;
inline constexpr uint32_t vcn2_mmUVD_GFX10_ADDR_CONFIG = 0x04A;
inline constexpr uint32_t vcn2_mmUVD_CGC_GATE = 0x1EA;
inline constexpr uint32_t vcn2_mmUVD_CGC_CTRL = 0x1EC;
inline constexpr uint32_t vcn2_mmUVD_LMI_CTRL2 = 0x1FD;
inline constexpr uint32_t vcn2_mmUVD_MASTINT_EN = 0x200;
inline constexpr uint32_t vcn2_mmUVD_LMI_CTRL = 0x226;
inline constexpr uint32_t vcn2_mmUVD_LMI_STATUS = 0x227;
inline constexpr uint32_t vcn2_mmUVD_LMI_SWAP_CNTL = 0x22D;
inline constexpr uint32_t vcn2_mmUVD_MPC_CNTL = 0x237;
inline constexpr uint32_t vcn2_mmUVD_MPC_SET_MUXA0 = 0x239;
inline constexpr uint32_t vcn2_mmUVD_MPC_SET_MUXB0 = 0x23B;
inline constexpr uint32_t vcn2_mmUVD_MPC_SET_MUX = 0x23D;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_OFFSET0 = 0x242;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_SIZE0 = 0x243;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_OFFSET1 = 0x244;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_SIZE1 = 0x245;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_OFFSET2 = 0x246;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CACHE_SIZE2 = 0x247;
inline constexpr uint32_t vcn2_mmUVD_VCPU_NONCACHE_OFFSET0 = 0x254;
inline constexpr uint32_t vcn2_mmUVD_VCPU_NONCACHE_SIZE0 = 0x255;
inline constexpr uint32_t vcn2_mmUVD_VCPU_CNTL = 0x258;
inline constexpr uint32_t vcn2_mmUVD_SOFT_RESET = 0x260;
inline constexpr uint32_t vcn2_mmUVD_LMI_RBC_RB_VMID = 0x263;
inline constexpr uint32_t vcn2_mmUVD_RBC_RB_RPTR = 0x264;
inline constexpr uint32_t vcn2_mmUVD_RBC_RB_WPTR = 0x265;
inline constexpr uint32_t vcn2_mmUVD_RBC_RB_WPTR_CNTL = 0x266;
inline constexpr uint32_t vcn2_mmUVD_RBC_RB_CNTL = 0x269;
inline constexpr uint32_t vcn2_mmUVD_RBC_RB_RPTR_ADDR = 0x26A;
inline constexpr uint32_t vcn2_mmUVD_RBC_XX_IB_REG_CHECK = 0x26B;
inline constexpr uint32_t vcn2_mmUVD_REG_XX_MASK = 0x26C;
inline constexpr uint32_t vcn2_mmUVD_STATUS = 0x26F;
inline constexpr uint32_t vcn2_mmUVD_GPCOM_VCPU_CMD = 0x583;
inline constexpr uint32_t vcn2_mmUVD_GPCOM_VCPU_DATA0 = 0x584;
inline constexpr uint32_t vcn2_mmUVD_GPCOM_VCPU_DATA1 = 0x585;
inline constexpr uint32_t vcn2_mmUVD_SUVD_CGC_GATE = 0x5A4;
inline constexpr uint32_t vcn2_mmUVD_SUVD_CGC_CTRL = 0x5A6;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW = 0x5AC;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH = 0x5AD;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW = 0x5B0;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH = 0x5B1;
inline constexpr uint32_t vcn2_mmUVD_NO_OP = 0x5BF;
inline constexpr uint32_t vcn2_mmUVD_RB_BASE_LO2 = 0x5E1;
inline constexpr uint32_t vcn2_mmUVD_RB_BASE_HI2 = 0x5E2;
inline constexpr uint32_t vcn2_mmUVD_RB_SIZE2 = 0x5E3;
inline constexpr uint32_t vcn2_mmUVD_RB_RPTR2 = 0x5E4;
inline constexpr uint32_t vcn2_mmUVD_RB_WPTR2 = 0x5E5;
inline constexpr uint32_t vcn2_mmUVD_RB_BASE_LO = 0x5E6;
inline constexpr uint32_t vcn2_mmUVD_RB_BASE_HI = 0x5E7;
inline constexpr uint32_t vcn2_mmUVD_RB_SIZE = 0x5E8;
inline constexpr uint32_t vcn2_mmUVD_RB_RPTR = 0x5E9;
inline constexpr uint32_t vcn2_mmUVD_RB_WPTR = 0x5EA;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH = 0x61E;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW = 0x61F;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH = 0x622;
inline constexpr uint32_t vcn2_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW = 0x623;
inline constexpr uint32_t vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH = 0x628;
inline constexpr uint32_t vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW = 0x629;

// --- VCN 2.0 multimedia scheduler mailbox, segment 0 ----------------------------------
inline constexpr uint32_t vcn2_mmMMSCH_VF_VMID = 0x00B;
inline constexpr uint32_t vcn2_mmMMSCH_VF_CTX_ADDR_LO = 0x00C;
inline constexpr uint32_t vcn2_mmMMSCH_VF_CTX_ADDR_HI = 0x00D;
inline constexpr uint32_t vcn2_mmMMSCH_VF_CTX_SIZE = 0x00E;
inline constexpr uint32_t vcn2_mmMMSCH_VF_MAILBOX_HOST = 0x012;
inline constexpr uint32_t vcn2_mmMMSCH_VF_MAILBOX_RESP = 0x013;

// VCPU-internal register numbers of the VCN 2.0 ring packets.
inline constexpr uint32_t vcn2_internal_data0 = 0x504;
inline constexpr uint32_t vcn2_internal_data1 = 0x505;
inline constexpr uint32_t vcn2_internal_cmd = 0x503;
inline constexpr uint32_t vcn2_internal_nop = 0x53F;
inline constexpr uint32_t vcn2_internal_context_id = 0x1FD;
inline constexpr uint32_t vcn2_internal_ib_vmid = 0x1E1;
inline constexpr uint32_t vcn2_internal_ib_bar_low = 0x5A7;
inline constexpr uint32_t vcn2_internal_ib_bar_high = 0x5A6;
inline constexpr uint32_t vcn2_internal_ib_size = 0x1E2;
inline constexpr uint32_t vcn2_internal_gp_scratch8 = 0x54A;
inline constexpr uint32_t vcn2_internal_scratch9 = 0xC01D;

// --- JPEG 2.x / 3.0, segment 0 unless said --------------------------------------------
inline constexpr uint32_t jpeg2_mmUVD_JPEG_PITCH = 0x09F;
inline constexpr uint32_t jpeg2_mmJPEG_DEC_GFX8_ADDR_CONFIG = 0x0A3;
inline constexpr uint32_t jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG = 0x0A6;
inline constexpr uint32_t jpeg2_mmJPEG_ENC_GFX10_ADDR_CONFIG = 0x0EC;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_WPTR = 0x100;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_CNTL = 0x101;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_STATUS = 0x109;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_RPTR = 0x10A;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_SIZE = 0x113;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_VMID = 0x150;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_BAR_LOW = 0x166;
inline constexpr uint32_t jpeg2_mmUVD_JRBC_RB_BAR_HIGH = 0x167;
inline constexpr uint32_t jpeg2_mmUVD_JMI_CNTL = 0x192;
inline constexpr uint32_t jpeg2_mmJPEG_SYS_INT_EN = 0x1C1;
inline constexpr uint32_t jpeg2_mmJPEG_CGC_GATE = 0x1E0;
inline constexpr uint32_t jpeg2_mmJPEG_CGC_CTRL = 0x1E1;
// Segment 1.
inline constexpr uint32_t jpeg2_mmUVD_PGFSM_CONFIG = 0x000;
inline constexpr uint32_t jpeg2_mmUVD_PGFSM_STATUS = 0x001;
inline constexpr uint32_t jpeg2_mmCC_UVD_HARVESTING = 0x007;
inline constexpr uint32_t jpeg2_mmUVD_JPEG_POWER_STATUS = 0x00A;

// Ring-internal addresses of the JPEG 2.x ring packets.
inline constexpr uint32_t jpeg2_internal_JPEG_PITCH = 0x401F;
inline constexpr uint32_t jpeg2_internal_GPCOM_CMD = 0x4029;
inline constexpr uint32_t jpeg2_internal_GPCOM_DATA0 = 0x402A;
inline constexpr uint32_t jpeg2_internal_GPCOM_DATA1 = 0x402B;
inline constexpr uint32_t jpeg2_internal_JRBC_IB_SIZE = 0x4082;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_REF_DATA = 0x4084;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_COND_RD_TIMER = 0x4085;
inline constexpr uint32_t jpeg2_internal_JRBC_STATUS = 0x4089;
inline constexpr uint32_t jpeg2_internal_JRBC_IB_VMID = 0x40CF;
inline constexpr uint32_t jpeg2_internal_JPEG_VMID = 0x40D1;
inline constexpr uint32_t jpeg2_internal_JRBC_IB_BAR_LOW = 0x40E8;
inline constexpr uint32_t jpeg2_internal_JRBC_IB_BAR_HIGH = 0x40E9;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_MEM_WR_BAR_LOW = 0x40EA;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_MEM_WR_BAR_HIGH = 0x40EB;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_MEM_RD_BAR_LOW = 0x40EC;
inline constexpr uint32_t jpeg2_internal_JRBC_RB_MEM_RD_BAR_HIGH = 0x40ED;
inline constexpr uint32_t jpeg2_internal_JRBC_EXTERNAL_REG_BASE = 0x1BFFF;
inline constexpr uint32_t jpeg2_JRBC_DEC_EXTERNAL_REG_WRITE_ADDR = 0x18000;

// --- DPG internal register numbers ----------------------------------------------------------
inline constexpr uint32_t vcn_dpg_video_range_base = 0x1FA00;
inline constexpr uint32_t vcn_dpg_aon_range_base = 0x1F800;
inline constexpr uint32_t vcn1_dpg_video_range_base = 0x48200;
inline constexpr uint32_t vcn1_dpg_aon_range_base = 0x48000;
inline constexpr uint32_t vcn_dpg_video_range_size = 0x25FF;
inline constexpr uint32_t vcn_dpg_aon_range_size = 0x5FF;
inline constexpr uint32_t vcn_dpg_aon_internal_base = 0x30000;

}  // namespace orv::regs
