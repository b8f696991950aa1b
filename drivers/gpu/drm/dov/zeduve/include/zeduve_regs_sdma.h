// Registers of the SDMA copy engines of the SOC15 and NV families, shared by
// the driver and the machine model.  Offsets are dword offsets inside an
// engine instance's register block: on SDMA 4.0 the instance's own segment
// of the register base table, on SDMA 5.x GC segment 0 plus the instance
// stride (instances 2 and 3 of SDMA 5.2: GC segment 2).
#pragma once

#include <stdint.h>

namespace orv::regs {

// --- Per-instance engine registers ---------------------------------------------------------
inline constexpr uint32_t sdma_mmUCODE_ADDR = 0x00;        // SDMA 4.0 only (5.x: GC segment 1, below)
inline constexpr uint32_t sdma_mmUCODE_DATA = 0x01;
inline constexpr uint32_t sdma_mmPOWER_CNTL = 0x1a;
inline constexpr uint32_t sdma_mmCLK_CTRL = 0x1b;
inline constexpr uint32_t sdma_mmCNTL = 0x1c;
inline constexpr uint32_t sdma_mmCHICKEN_BITS = 0x1d;      // golden settings only
inline constexpr uint32_t sdma_mmGB_ADDR_CONFIG = 0x1e;     // golden settings only (SDMA 4.0)
inline constexpr uint32_t sdma_mmGB_ADDR_CONFIG_READ = 0x1f;
// More SDMA 4.0 registers only the golden settings write.
inline constexpr uint32_t sdma_mmRD_BURST_CNTL = 0x0b;
inline constexpr uint32_t sdma_mmCHICKEN_BITS_2 = 0x23;
inline constexpr uint32_t sdma_mmUTCL1_WATERMK = 0x3d;
inline constexpr uint32_t sdma_mmUTCL1_RD_XNACK0 = 0x3e;
inline constexpr uint32_t sdma_mmUTCL1_RD_XNACK1 = 0x3f;
inline constexpr uint32_t sdma_mmUTCL1_WR_XNACK0 = 0x40;
inline constexpr uint32_t sdma_mmUTCL1_WR_XNACK1 = 0x41;
inline constexpr uint32_t sdma_mmUTCL1_INV0 = 0x50;
inline constexpr uint32_t sdma_mmUTCL1_INV1 = 0x51;
inline constexpr uint32_t sdma_mmUTCL1_INV2 = 0x52;
inline constexpr uint32_t sdma_mmPUB_DUMMY_REG3 = 0x54;
inline constexpr uint32_t sdma_mmSEM_WAIT_FAIL_TIMER_CNTL = 0x21;
inline constexpr uint32_t sdma_mmSTATUS_REG = 0x25;
inline constexpr uint32_t sdma_mmF32_CNTL = 0x2a;
inline constexpr uint32_t sdma_mmPHASE0_QUANTUM = 0x2c;
inline constexpr uint32_t sdma_mmPHASE1_QUANTUM = 0x2d;
inline constexpr uint32_t sdma_mmEDC_CONFIG = 0x32;
// Single-error counters of the engine's memories (SDMA 4.0; 4.4 has a second one).
inline constexpr uint32_t sdma_mmEDC_COUNTER = 0x36;
inline constexpr uint32_t sdma_mmEDC_COUNTER2 = 0x37;
inline constexpr uint32_t sdma_mmUTCL1_CNTL = 0x3c;
inline constexpr uint32_t sdma_mmUTCL1_TIMEOUT = 0x47;
inline constexpr uint32_t sdma_mmUTCL1_PAGE = 0x48;
inline constexpr uint32_t sdma_mmPHASE2_QUANTUM = 0x4f;
inline constexpr uint32_t sdma_mmPUB_DUMMY_REG2 = 0x53;
inline constexpr uint32_t sdma_mmULV_CNTL = 0x5e;

// --- Queue registers: the gfx queue here, the page queue (SDMA 4.0) 0x60 above --------------
inline constexpr uint32_t sdma_mmGFX_RB_CNTL = 0x80;
inline constexpr uint32_t sdma_mmGFX_RB_BASE = 0x81;
inline constexpr uint32_t sdma_mmGFX_RB_BASE_HI = 0x82;
inline constexpr uint32_t sdma_mmGFX_RB_RPTR = 0x83;
inline constexpr uint32_t sdma_mmGFX_RB_RPTR_HI = 0x84;
inline constexpr uint32_t sdma_mmGFX_RB_WPTR = 0x85;
inline constexpr uint32_t sdma_mmGFX_RB_WPTR_HI = 0x86;
inline constexpr uint32_t sdma_mmGFX_RB_WPTR_POLL_CNTL = 0x87;
inline constexpr uint32_t sdma_mmGFX_RB_RPTR_ADDR_HI = 0x88;
inline constexpr uint32_t sdma_mmGFX_RB_RPTR_ADDR_LO = 0x89;
inline constexpr uint32_t sdma_mmGFX_IB_CNTL = 0x8a;
inline constexpr uint32_t sdma_mmGFX_DOORBELL = 0x92;
inline constexpr uint32_t sdma_mmGFX_DOORBELL_OFFSET = 0xab;
inline constexpr uint32_t sdma_mmGFX_PREEMPT = 0xb0;       // SDMA 5.x
inline constexpr uint32_t sdma_mmGFX_RB_WPTR_POLL_ADDR_HI = 0xb2;
inline constexpr uint32_t sdma_mmGFX_RB_WPTR_POLL_ADDR_LO = 0xb3;
inline constexpr uint32_t sdma_mmGFX_MINOR_PTR_UPDATE = 0xb5;
inline constexpr uint32_t SDMA_PAGE_QUEUE_DELTA = 0x60;
inline constexpr uint32_t sdma_mmPAGE_RB_WPTR = sdma_mmGFX_RB_WPTR + SDMA_PAGE_QUEUE_DELTA;
inline constexpr uint32_t sdma_mmPAGE_RB_WPTR_HI = sdma_mmGFX_RB_WPTR_HI + SDMA_PAGE_QUEUE_DELTA;
inline constexpr uint32_t sdma_mmPAGE_RB_WPTR_POLL_CNTL = sdma_mmGFX_RB_WPTR_POLL_CNTL + SDMA_PAGE_QUEUE_DELTA;
inline constexpr uint32_t sdma_mmPAGE_IB_CNTL = sdma_mmGFX_IB_CNTL + SDMA_PAGE_QUEUE_DELTA;
static_assert(sdma_mmPAGE_RB_WPTR == 0xe5 && sdma_mmPAGE_RB_WPTR_HI == 0xe6);
// The write-pointer poll controls of the eight user queues (golden settings
// only); the SDMA 4.0 register block holds the first two of them.
inline constexpr uint32_t SDMA_RLC_QUEUES = 8;
inline constexpr uint32_t SDMA4_RLC_QUEUES = 2;
inline constexpr uint32_t sdma_mmRLC_RB_WPTR_POLL_CNTL(uint32_t q) { return 0x147 + 0x80 * q; }
inline constexpr uint32_t sdma_mmRLC_IB_CNTL(uint32_t q) { return 0x14a + 0x80 * q; }   // golden settings (4.0)

// The queue registers the model serves, in order, for tables and names.
inline constexpr uint32_t sdma_queue_regs[] = {
    sdma_mmGFX_RB_CNTL, sdma_mmGFX_RB_BASE, sdma_mmGFX_RB_BASE_HI, sdma_mmGFX_RB_RPTR, sdma_mmGFX_RB_RPTR_HI,
    sdma_mmGFX_RB_WPTR, sdma_mmGFX_RB_WPTR_HI, sdma_mmGFX_RB_WPTR_POLL_CNTL, sdma_mmGFX_RB_RPTR_ADDR_HI,
    sdma_mmGFX_RB_RPTR_ADDR_LO, sdma_mmGFX_IB_CNTL, sdma_mmGFX_DOORBELL, sdma_mmGFX_DOORBELL_OFFSET,
    sdma_mmGFX_PREEMPT, sdma_mmGFX_RB_WPTR_POLL_ADDR_HI, sdma_mmGFX_RB_WPTR_POLL_ADDR_LO,
    sdma_mmGFX_MINOR_PTR_UPDATE};
inline constexpr uint32_t sdma_engine_regs[] = {
    sdma_mmPOWER_CNTL, sdma_mmCLK_CTRL, sdma_mmCNTL, sdma_mmCHICKEN_BITS, sdma_mmSEM_WAIT_FAIL_TIMER_CNTL,
    sdma_mmF32_CNTL, sdma_mmPHASE0_QUANTUM, sdma_mmPHASE1_QUANTUM, sdma_mmEDC_CONFIG, sdma_mmUTCL1_CNTL,
    sdma_mmUTCL1_TIMEOUT, sdma_mmUTCL1_PAGE, sdma_mmPHASE2_QUANTUM, sdma_mmPUB_DUMMY_REG2, sdma_mmULV_CNTL};

// --- Fields --------------------------------------------------------------------------------
inline constexpr uint32_t SDMA_POWER_CNTL_PG_EN = 1u << 0;
inline constexpr uint32_t SDMA_CLK_CTRL_SOFT_OVERRIDE0 = 1u << 24;
inline constexpr uint32_t SDMA_CLK_CTRL_SOFT_OVERRIDES_V4 = 0xffu << 24;   // SDMA 4.0, 5.0
inline constexpr uint32_t SDMA_CLK_CTRL_SOFT_OVERRIDES_V52 = 0x3fu << 26;  // SDMA 5.2
inline constexpr uint32_t SDMA_POWER_CNTL_MEM_LS = 1u << 8;
inline constexpr uint32_t SDMA_CNTL_TRAP_ENABLE = 1u << 0;
inline constexpr uint32_t SDMA_CNTL_UTC_L1_ENABLE = 1u << 1;
inline constexpr uint32_t SDMA_CNTL_MIDCMD_PREEMPT_ENABLE = 1u << 5;
inline constexpr uint32_t SDMA_CNTL_AUTO_CTXSW_ENABLE = 1u << 18;
inline constexpr uint32_t SDMA_CNTL_CTXEMPTY_INT_ENABLE = 1u << 28;
inline constexpr uint32_t SDMA_STATUS_IDLE = 1u << 0;
inline constexpr uint32_t SDMA_F32_CNTL_HALT = 1u << 0;
inline constexpr uint32_t SDMA_EDC_CONFIG_ECC_INT_ENABLE = 1u << 2;
inline constexpr uint32_t SDMA_RB_CNTL_RB_ENABLE = 1u << 0;
inline constexpr uint32_t SDMA_RB_CNTL_RB_SIZE_SHIFT = 1;
inline constexpr uint32_t SDMA_RB_CNTL_RB_SIZE_MASK = 0x1fu << 1;
inline constexpr uint32_t SDMA_RB_CNTL_RPTR_WRITEBACK_ENABLE = 1u << 12;
inline constexpr uint32_t SDMA_IB_CNTL_IB_ENABLE = 1u << 0;
inline constexpr uint32_t SDMA_DOORBELL_ENABLE = 1u << 28;
inline constexpr uint32_t SDMA_DOORBELL_OFFSET_SHIFT = 2;
inline constexpr uint32_t SDMA_DOORBELL_OFFSET_MASK = 0x3ffffffu << 2;
inline constexpr uint32_t SDMA_WPTR_POLL_ENABLE = 1u << 2;

// --- SDMA 5.x ------------------------------------------------------------------------------
inline constexpr uint32_t sdma5_INSTANCE1_DELTA = 0x600;   // instance 1 above instance 0, GC segment 0
inline constexpr uint32_t sdma5_INSTANCE3_DELTA = 0x400;   // instance 3 above instance 2, GC segment 2
// The microcode registers, GC segment 1, 0x20 apart per instance.
inline constexpr uint32_t sdma5_mmUCODE_ADDR = 0x5880;
inline constexpr uint32_t sdma5_mmUCODE_DATA = 0x5881;
inline constexpr uint32_t sdma5_UCODE_STRIDE = 0x20;
// GRBM soft reset (SDMA 5.2), GC segment 0: instance i's bit 23 + i.
inline constexpr uint32_t sdma52_mmGRBM_SOFT_RESET = 0xda8;
inline constexpr uint32_t SDMA52_GRBM_SOFT_RESET_SDMA0 = 1u << 23;

}  // namespace orv::regs
