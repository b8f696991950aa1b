// Registers of the VCN 2.5/2.6 video codec (hardware IP 16, two instances),
// shared by the driver and the machine model.  Dword offsets from segment 1
// of the instance's register base unless said; the multimedia scheduler's
// mailbox is in segment 0 of instance 0.  Also the VCPU-internal register
// numbers of the VCN 2.5 ring packets and the instances' interrupt clients.
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- VCN 2.5, segment 1 --------------------------------------------------------------
inline constexpr uint32_t vcn25_mmUVD_POWER_STATUS = 0x004;
inline constexpr uint32_t vcn25_mmCC_UVD_HARVESTING = 0x007;
inline constexpr uint32_t vcn25_mmUVD_DPG_LMA_CTL = 0x011;
inline constexpr uint32_t vcn25_mmUVD_DPG_LMA_DATA = 0x012;
inline constexpr uint32_t vcn25_mmUVD_DPG_PAUSE = 0x014;
inline constexpr uint32_t vcn25_mmUVD_SCRATCH2 = 0x016;
inline constexpr uint32_t vcn25_mmUVD_SCRATCH9 = 0x01D;
inline constexpr uint32_t vcn25_mmUVD_GFX8_ADDR_CONFIG = 0x049;
inline constexpr uint32_t vcn25_mmUVD_STATUS = 0x080;
inline constexpr uint32_t vcn25_mmUVD_CGC_GATE = 0x088;
inline constexpr uint32_t vcn25_mmUVD_CGC_CTRL = 0x08A;
inline constexpr uint32_t vcn25_mmUVD_SUVD_CGC_GATE = 0x08C;
inline constexpr uint32_t vcn25_mmUVD_SUVD_CGC_CTRL = 0x08E;
inline constexpr uint32_t vcn25_mmUVD_GPCOM_VCPU_CMD = 0x08F;
inline constexpr uint32_t vcn25_mmUVD_GPCOM_VCPU_DATA0 = 0x090;
inline constexpr uint32_t vcn25_mmUVD_GPCOM_VCPU_DATA1 = 0x091;
inline constexpr uint32_t vcn25_mmUVD_MASTINT_EN = 0x0A1;
inline constexpr uint32_t vcn25_mmUVD_NO_OP = 0x0A9;
inline constexpr uint32_t vcn25_mmUVD_RB_BASE_LO = 0x0AA;
inline constexpr uint32_t vcn25_mmUVD_RB_BASE_HI = 0x0AB;
inline constexpr uint32_t vcn25_mmUVD_RB_SIZE = 0x0AC;
inline constexpr uint32_t vcn25_mmUVD_RB_RPTR = 0x0AD;
inline constexpr uint32_t vcn25_mmUVD_RB_WPTR = 0x0AE;
inline constexpr uint32_t vcn25_mmUVD_RB_BASE_LO2 = 0x0AF;
inline constexpr uint32_t vcn25_mmUVD_RB_BASE_HI2 = 0x0B0;
inline constexpr uint32_t vcn25_mmUVD_RB_SIZE2 = 0x0B1;
inline constexpr uint32_t vcn25_mmUVD_RB_RPTR2 = 0x0B2;
inline constexpr uint32_t vcn25_mmUVD_RB_WPTR2 = 0x0B3;
inline constexpr uint32_t vcn25_mmUVD_RB_ARB_CTRL = 0x0C6;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_OFFSET0 = 0x140;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_SIZE0 = 0x141;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_OFFSET1 = 0x142;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_SIZE1 = 0x143;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_OFFSET2 = 0x144;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CACHE_SIZE2 = 0x145;
inline constexpr uint32_t vcn25_mmUVD_VCPU_NONCACHE_OFFSET0 = 0x152;
inline constexpr uint32_t vcn25_mmUVD_VCPU_NONCACHE_SIZE0 = 0x153;
inline constexpr uint32_t vcn25_mmUVD_VCPU_CNTL = 0x156;
inline constexpr uint32_t vcn25_mmUVD_RBC_XX_IB_REG_CHECK = 0x26B;
inline constexpr uint32_t vcn25_mmUVD_REG_XX_MASK = 0x26C;
inline constexpr uint32_t vcn25_mmUVD_MPC_CNTL = 0x2CC;
inline constexpr uint32_t vcn25_mmUVD_MPC_SET_MUXA0 = 0x2CE;
inline constexpr uint32_t vcn25_mmUVD_MPC_SET_MUXB0 = 0x2D0;
inline constexpr uint32_t vcn25_mmUVD_MPC_SET_MUX = 0x2D2;
inline constexpr uint32_t vcn25_mmUVD_RBC_RB_CNTL = 0x2DE;
inline constexpr uint32_t vcn25_mmUVD_RBC_RB_RPTR_ADDR = 0x2DF;
inline constexpr uint32_t vcn25_mmUVD_RBC_RB_RPTR = 0x2E0;
inline constexpr uint32_t vcn25_mmUVD_RBC_RB_WPTR = 0x2E1;
inline constexpr uint32_t vcn25_mmUVD_RBC_RB_WPTR_CNTL = 0x2E6;
inline constexpr uint32_t vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW = 0x432;
inline constexpr uint32_t vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH = 0x433;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW = 0x438;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH = 0x439;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW = 0x43C;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH = 0x43D;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW = 0x468;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH = 0x469;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW = 0x46C;
inline constexpr uint32_t vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH = 0x46D;
inline constexpr uint32_t vcn25_mmUVD_LMI_CTRL2 = 0x4A6;
inline constexpr uint32_t vcn25_mmUVD_LMI_CTRL = 0x4A8;
inline constexpr uint32_t vcn25_mmUVD_LMI_STATUS = 0x4A9;
inline constexpr uint32_t vcn25_mmUVD_LMI_RBC_RB_VMID = 0x4B0;

// --- VCN 2.5 multimedia scheduler mailbox, segment 0 of instance 0 ------------------
inline constexpr uint32_t vcn25_mmMMSCH_VF_VMID = 0x00B;
inline constexpr uint32_t vcn25_mmMMSCH_VF_CTX_ADDR_LO = 0x00C;
inline constexpr uint32_t vcn25_mmMMSCH_VF_CTX_ADDR_HI = 0x00D;
inline constexpr uint32_t vcn25_mmMMSCH_VF_CTX_SIZE = 0x00E;
inline constexpr uint32_t vcn25_mmMMSCH_VF_MAILBOX_HOST = 0x012;
inline constexpr uint32_t vcn25_mmMMSCH_VF_MAILBOX_RESP = 0x013;

// VCPU-internal register numbers of the VCN 2.5/2.6 ring packets.
inline constexpr uint32_t vcn25_internal_data0 = 0x10;
inline constexpr uint32_t vcn25_internal_data1 = 0x11;
inline constexpr uint32_t vcn25_internal_cmd = 0xF;
inline constexpr uint32_t vcn25_internal_nop = 0x29;
inline constexpr uint32_t vcn25_internal_context_id = 0x27;
inline constexpr uint32_t vcn25_internal_ib_vmid = 0x431;
inline constexpr uint32_t vcn25_internal_ib_bar_low = 0x3B4;
inline constexpr uint32_t vcn25_internal_ib_bar_high = 0x3B5;
inline constexpr uint32_t vcn25_internal_ib_size = 0x25C;
inline constexpr uint32_t vcn25_internal_gp_scratch8 = 0x66;
inline constexpr uint32_t vcn25_internal_scratch9 = 0xC01D;

// Interrupt client of each instance (the JPEG 2.5/2.6 instances use the same).
inline constexpr uint32_t vcn25_irq_client[2] = {16, 14};

}  // namespace orv::regs
