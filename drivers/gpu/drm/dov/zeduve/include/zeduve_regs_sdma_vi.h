// Registers of the SDMA copy engines of the VI family (the "sdma_v2_4" and
// "sdma_v3_0" blocks), shared by the driver and the machine model.  They are
// fixed dword offsets of engine 0; engine 1's copy lies 0x200 higher.  The
// system-bus status and soft-reset registers and the HDP and VM registers
// the packets name as byte addresses are the SoC's.
#pragma once

#include <stdint.h>

namespace orv::regs::sdma_vi {

// Engine 1's registers are engine 0's plus this.
inline constexpr uint32_t ENGINE1_DELTA = 0x200;
inline constexpr uint32_t engine_offset(uint32_t engine) { return engine ? ENGINE1_DELTA : 0; }

// --- Engine registers -----------------------------------------------------------------------
inline constexpr uint32_t mmUCODE_ADDR = 0x3400;      // 0 before loading, the firmware version after
inline constexpr uint32_t mmUCODE_DATA = 0x3401;      // one microcode dword per write
inline constexpr uint32_t mmPOWER_CNTL = 0x3402;      // bit 8 memory light sleep
inline constexpr uint32_t mmCLK_CTRL = 0x3403;        // bits 24-31 soft overrides
inline constexpr uint32_t mmCNTL = 0x3404;            // bit 0 trap, bit 1 ATC L1, bit 18 context switch
inline constexpr uint32_t mmCHICKEN_BITS = 0x3405;    // tuning, golden settings only
inline constexpr uint32_t mmTILING_CONFIG = 0x3406;
inline constexpr uint32_t mmSEM_INCOMPLETE_TIMER_CNTL = 0x3408;
inline constexpr uint32_t mmSEM_WAIT_FAIL_TIMER_CNTL = 0x3409;
inline constexpr uint32_t mmF32_CNTL = 0x3412;        // bit 0 halt
inline constexpr uint32_t mmPHASE0_QUANTUM = 0x3414;
inline constexpr uint32_t mmPHASE1_QUANTUM = 0x3415;

// --- Gfx queue registers --------------------------------------------------------------------
inline constexpr uint32_t mmGFX_RB_CNTL = 0x3480;
inline constexpr uint32_t mmGFX_RB_BASE = 0x3481;
inline constexpr uint32_t mmGFX_RB_BASE_HI = 0x3482;
inline constexpr uint32_t mmGFX_RB_RPTR = 0x3483;     // bytes
inline constexpr uint32_t mmGFX_RB_WPTR = 0x3484;     // bytes
inline constexpr uint32_t mmGFX_RB_WPTR_POLL_CNTL = 0x3485;
inline constexpr uint32_t mmGFX_RB_WPTR_POLL_ADDR_HI = 0x3486;
inline constexpr uint32_t mmGFX_RB_WPTR_POLL_ADDR_LO = 0x3487;
inline constexpr uint32_t mmGFX_RB_RPTR_ADDR_HI = 0x3488;
inline constexpr uint32_t mmGFX_RB_RPTR_ADDR_LO = 0x3489;
inline constexpr uint32_t mmGFX_IB_CNTL = 0x348a;
inline constexpr uint32_t mmGFX_IB_RPTR = 0x348b;
inline constexpr uint32_t mmGFX_IB_OFFSET = 0x348c;
inline constexpr uint32_t mmGFX_DOORBELL = 0x3492;
inline constexpr uint32_t mmGFX_VIRTUAL_ADDR = 0x34a7;   // one copy per VMID (SRBM selection)
inline constexpr uint32_t mmGFX_APE1_CNTL = 0x34a8;
// The IB controls of the two other queues, written only by golden settings.
inline constexpr uint32_t mmRLC0_IB_CNTL = 0x350a;
inline constexpr uint32_t mmRLC1_IB_CNTL = 0x358a;

// --- Fields ---------------------------------------------------------------------------------
inline constexpr uint32_t POWER_CNTL_MEM_POWER_OVERRIDE = 1u << 8;
inline constexpr uint32_t CLK_CTRL_SOFT_OVERRIDES = 0xff000000u;
inline constexpr uint32_t CLK_CTRL_SOFT_OVERRIDE7 = 1u << 31;
inline constexpr uint32_t CLK_CTRL_MGCG_ON = 0x100;     // CIK's medium-grain value
inline constexpr uint32_t CNTL_TRAP_ENABLE = 1u << 0;
inline constexpr uint32_t CNTL_ATC_L1_ENABLE = 1u << 1;
inline constexpr uint32_t CNTL_AUTO_CTXSW_ENABLE = 1u << 18;
inline constexpr uint32_t TILING_CONFIG_MASK = 0x70;      // the GPU's address configuration bits it keeps
inline constexpr uint32_t F32_CNTL_HALT = 1u << 0;
inline constexpr uint32_t RB_CNTL_RB_ENABLE = 1u << 0;
inline constexpr uint32_t RB_CNTL_RB_SIZE_SHIFT = 1;
inline constexpr uint32_t RB_CNTL_RB_SIZE_MASK = 0x3e;
inline constexpr uint32_t RB_CNTL_RPTR_WRITEBACK_ENABLE = 1u << 12;
inline constexpr uint32_t WPTR_POLL_ENABLE = 1u << 0;
inline constexpr uint32_t IB_CNTL_IB_ENABLE = 1u << 0;
inline constexpr uint32_t DOORBELL_OFFSET_MASK = 0x1fffff;   // bits 0-20
inline constexpr uint32_t DOORBELL_ENABLE = 1u << 28;

// --- SoC registers the engines use -------------------------------------------------------------
inline constexpr uint32_t mmSRBM_STATUS2 = 0x393;
inline constexpr uint32_t SRBM_STATUS2_SDMA_BUSY = 1u << 5;    // engine 0
inline constexpr uint32_t SRBM_STATUS2_SDMA1_BUSY = 1u << 6;   // engine 1
inline constexpr uint32_t mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t SRBM_SOFT_RESET_SDMA = 0x100000;     // engine 0
inline constexpr uint32_t SRBM_SOFT_RESET_SDMA1 = 0x40;        // engine 1
inline constexpr uint32_t mmGPU_HDP_FLUSH_REQ = 0x1537;
inline constexpr uint32_t mmGPU_HDP_FLUSH_DONE = 0x1538;
inline constexpr uint32_t HDP_FLUSH_SDMA0 = 0x400;
inline constexpr uint32_t HDP_FLUSH_SDMA1 = 0x800;
inline constexpr uint32_t mmVM_INVALIDATE_REQUEST = 0x51e;

}  // namespace orv::regs::sdma_vi
