// Registers of the UVD video decode blocks, shared by the driver and the
// machine model.  The UVD register window is one layout for every version:
// `uvd::` holds the offsets inside the window; the SI, CIK and VI blocks
// (3.1 to 6.x) reach it at the fixed base 0x3800, UVD 7.0 at segment 1 of
// the UVD block in the register-base table.
#pragma once

#include <stdint.h>

namespace orv::regs::uvd {

// Offsets inside the UVD window (dwords).
inline constexpr uint32_t PGFSM_CONFIG = 0x0C0;
inline constexpr uint32_t POWER_STATUS = 0x0C4;
inline constexpr uint32_t PG0_HARVESTING = 0x0C7;
inline constexpr uint32_t GPCOM_VCPU_CMD = 0x3C3;
inline constexpr uint32_t GPCOM_VCPU_DATA0 = 0x3C4;
inline constexpr uint32_t GPCOM_VCPU_DATA1 = 0x3C5;
inline constexpr uint32_t ENGINE_CNTL = 0x3C6;
inline constexpr uint32_t UDEC_ADDR_CONFIG = 0x3D3;
inline constexpr uint32_t UDEC_DB_ADDR_CONFIG = 0x3D4;
inline constexpr uint32_t UDEC_DBW_ADDR_CONFIG = 0x3D5;
inline constexpr uint32_t SUVD_CGC_GATE = 0x3E4;
inline constexpr uint32_t SUVD_CGC_CTRL = 0x3E6;
inline constexpr uint32_t LMI_VCPU_CACHE1_64BIT_BAR_LOW = 0x3EC;
inline constexpr uint32_t LMI_VCPU_CACHE1_64BIT_BAR_HIGH = 0x3ED;
inline constexpr uint32_t LMI_VCPU_CACHE2_64BIT_BAR_LOW = 0x3F0;
inline constexpr uint32_t LMI_VCPU_CACHE2_64BIT_BAR_HIGH = 0x3F1;
inline constexpr uint32_t NO_OP = 0x3FF;
// UVD 7.0 names this register the register-wait mask; 6.x its scratch 8.
inline constexpr uint32_t GP_SCRATCH8 = 0x40A;
inline constexpr uint32_t GPCOM_VCPU_MASK = 0x40A;
inline constexpr uint32_t GP_SCRATCH9 = 0x40B;
inline constexpr uint32_t RB_BASE_LO2 = 0x421;
inline constexpr uint32_t RB_BASE_HI2 = 0x422;
inline constexpr uint32_t RB_SIZE2 = 0x423;
inline constexpr uint32_t RB_RPTR2 = 0x424;
inline constexpr uint32_t RB_WPTR2 = 0x425;
inline constexpr uint32_t RB_BASE_LO = 0x426;
inline constexpr uint32_t RB_BASE_HI = 0x427;
inline constexpr uint32_t RB_SIZE = 0x428;
inline constexpr uint32_t RB_RPTR = 0x429;
inline constexpr uint32_t RB_WPTR = 0x42A;
inline constexpr uint32_t LMI_VCPU_CACHE_64BIT_BAR_HIGH = 0x45E;
inline constexpr uint32_t LMI_VCPU_CACHE_64BIT_BAR_LOW = 0x45F;
inline constexpr uint32_t LMI_RBC_IB_64BIT_BAR_HIGH = 0x466;
inline constexpr uint32_t LMI_RBC_IB_64BIT_BAR_LOW = 0x467;
inline constexpr uint32_t LMI_RBC_RB_64BIT_BAR_HIGH = 0x468;
inline constexpr uint32_t LMI_RBC_RB_64BIT_BAR_LOW = 0x469;
inline constexpr uint32_t SEMA_CNTL = 0x500;
inline constexpr uint32_t LMI_EXT40_ADDR = 0x526;
inline constexpr uint32_t CGC_GATE = 0x52A;
inline constexpr uint32_t CGC_CTRL = 0x52C;
inline constexpr uint32_t GP_SCRATCH4 = 0x538;
inline constexpr uint32_t LMI_CTRL2 = 0x53D;
inline constexpr uint32_t MASTINT_EN = 0x540;
inline constexpr uint32_t UNNAMED_549 = 0x549;   // bit 2 cleared by the 4.2 stop
inline constexpr uint32_t LMI_ADDR_EXT = 0x565;
inline constexpr uint32_t LMI_CTRL = 0x566;
inline constexpr uint32_t LMI_STATUS = 0x567;
inline constexpr uint32_t LMI_SWAP_CNTL = 0x56D;
inline constexpr uint32_t MP_SWAP_CNTL = 0x56F;
inline constexpr uint32_t MPC_CNTL = 0x577;
inline constexpr uint32_t MPC_SET_MUXA0 = 0x579;
inline constexpr uint32_t MPC_SET_MUXA1 = 0x57A;
inline constexpr uint32_t MPC_SET_MUXB0 = 0x57B;
inline constexpr uint32_t MPC_SET_MUXB1 = 0x57C;
inline constexpr uint32_t MPC_SET_MUX = 0x57D;
inline constexpr uint32_t MPC_SET_ALU = 0x57E;
inline constexpr uint32_t VCPU_CACHE_OFFSET0 = 0x582;
inline constexpr uint32_t VCPU_CACHE_SIZE0 = 0x583;
inline constexpr uint32_t VCPU_CACHE_OFFSET1 = 0x584;
inline constexpr uint32_t VCPU_CACHE_SIZE1 = 0x585;
inline constexpr uint32_t VCPU_CACHE_OFFSET2 = 0x586;
inline constexpr uint32_t VCPU_CACHE_SIZE2 = 0x587;
inline constexpr uint32_t VCPU_CNTL = 0x598;
inline constexpr uint32_t SOFT_RESET = 0x5A0;
inline constexpr uint32_t LMI_RBC_IB_VMID = 0x5A1;   // the 32-bit IB base before UVD 5.0
inline constexpr uint32_t RBC_IB_BASE = 0x5A1;
inline constexpr uint32_t RBC_IB_SIZE = 0x5A2;
inline constexpr uint32_t RBC_RB_BASE = 0x5A3;
inline constexpr uint32_t RBC_RB_RPTR = 0x5A4;
inline constexpr uint32_t RBC_RB_WPTR = 0x5A5;
inline constexpr uint32_t RBC_RB_WPTR_CNTL = 0x5A6;
inline constexpr uint32_t FW_START = 0x5A7;
inline constexpr uint32_t FW_STATUS = 0x5A8;
inline constexpr uint32_t RBC_RB_CNTL = 0x5A9;
inline constexpr uint32_t RBC_RB_RPTR_ADDR = 0x5AA;
inline constexpr uint32_t STATUS = 0x5AF;
inline constexpr uint32_t SEMA_TIMEOUT_STATUS = 0x5B0;
inline constexpr uint32_t SEMA_WAIT_INCOMPLETE_TIMEOUT_CNTL = 0x5B1;
inline constexpr uint32_t SEMA_WAIT_FAULT_TIMEOUT_CNTL = 0x5B2;
inline constexpr uint32_t SEMA_SIGNAL_INCOMPLETE_TIMEOUT_CNTL = 0x5B3;
inline constexpr uint32_t CONTEXT_ID = 0x5BD;

// The fixed base of the window on the SI, CIK and VI chips.
inline constexpr uint32_t LEGACY_BASE = 0x3800;
constexpr uint32_t legacy(uint32_t off) { return LEGACY_BASE + off; }

// The legacy chips' system-bus registers the UVD blocks use.
inline constexpr uint32_t mmSRBM_STATUS = 0x394;        // bit 19 UVD busy, bit 1 also checked by 6.x
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;    // bit 18 (0x40000) UVD
inline constexpr uint32_t SRBM_SOFT_RESET_UVD = 0x40000;
inline constexpr uint32_t SRBM_STATUS_UVD_BUSY = 1u << 19;
inline constexpr uint32_t SRBM_STATUS_UVD_RQ_PENDING = 1u << 1;

// UVD context registers (behind the device's UVD context hooks).
inline constexpr uint32_t ixUVD_LMI_CACHE_CTRL = 0x9B;
inline constexpr uint32_t ixUVD_CGC_MEM_CTRL = 0xC0;
inline constexpr uint32_t ixUVD_CGC_CTRL2 = 0xC1;

// SMC registers (behind the device's SMC hook).
inline constexpr uint32_t ixCURRENT_PG_STATUS = 0xC020029C;       // bit 2 UVD power-gated, bit 1 VCE
inline constexpr uint32_t ixCURRENT_PG_STATUS_APU = 0xD020029C;
inline constexpr uint32_t ixCC_HARVEST_FUSES = 0xC00C0028;        // bit 4 UVD fused off, bits 1-2 VCE
inline constexpr uint32_t CURRENT_PG_STATUS_UVD = 1u << 2;
inline constexpr uint32_t CURRENT_PG_STATUS_VCE = 1u << 1;

// The VM invalidate request register as the UVD 6.x VM flush names it (dword).
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST = 0x51E;

}  // namespace orv::regs::uvd
