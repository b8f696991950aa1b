// Registers and packets of the copy engines of the SI and CIK families,
// shared by the driver and the machine model.  Both have two engines; the
// second engine's registers are the first's plus 0x200 dwords.  The SI DMA
// engines speak their own packet family (si_dma_pkt below); the CIK SDMA
// engines speak the SDMA packet language (zeduve_sdma_pkt.h) with the
// differences listed in cik_sdma_pkt.
#pragma once

#include <stdint.h>

namespace orv::regs {

inline constexpr uint32_t LEGACY_DMA_ENGINE1_DELTA = 0x200;

// --- SI DMA -----------------------------------------------------------------------------------
inline constexpr uint32_t si_dma_mmRB_CNTL = 0x3400;
inline constexpr uint32_t si_dma_mmRB_BASE = 0x3401;
inline constexpr uint32_t si_dma_mmRB_RPTR = 0x3402;
inline constexpr uint32_t si_dma_mmRB_WPTR = 0x3403;
inline constexpr uint32_t si_dma_mmRB_RPTR_ADDR_HI = 0x3407;
inline constexpr uint32_t si_dma_mmRB_RPTR_ADDR_LO = 0x3408;
inline constexpr uint32_t si_dma_mmIB_CNTL = 0x3409;
inline constexpr uint32_t si_dma_mmCNTL = 0x340b;
inline constexpr uint32_t si_dma_mmSEM_INCOMPLETE_TIMER_CNTL = 0x3411;
inline constexpr uint32_t si_dma_mmSEM_WAIT_FAIL_TIMER_CNTL = 0x3412;
inline constexpr uint32_t si_dma_mmPOWER_CNTL = 0x342f;
inline constexpr uint32_t si_dma_mmCLK_CTRL = 0x3430;
inline constexpr uint32_t si_dma_mmPG_CONFIG = 0x3436;
inline constexpr uint32_t si_dma_mmPGFSM_WRITE = 0x3437;
// Other blocks' registers the SI DMA block reads or names.
inline constexpr uint32_t si_mmSRBM_STATUS2 = 0x3b1;
inline constexpr uint32_t legacy_mmVM_INVALIDATE_REQUEST = 0x51e;

// Ring control: enable, size (log2 of dwords) in bits 1-5, read-pointer write-back.
inline constexpr uint32_t DMA_RB_ENABLE = 1u << 0;
inline constexpr uint32_t DMA_RB_SIZE_SHIFT = 1;
inline constexpr uint32_t DMA_RB_SIZE_MASK = 0x1fu << 1;
inline constexpr uint32_t DMA_RPTR_WRITEBACK_ENABLE = 1u << 12;
// The byte offsets the SI DMA and CIK SDMA pointer registers carry.
inline constexpr uint32_t DMA_RB_PTR_MASK = 0x3fffc;
// SI indirect-buffer control: IB enable, force the command's VMID.
inline constexpr uint32_t si_DMA_IB_ENABLE = 1u << 0;
inline constexpr uint32_t si_DMA_IB_CMD_VMID_FORCE = 1u << 31;
// SI DMA control: trap interrupt enable, context-empty interrupt enable.
inline constexpr uint32_t si_DMA_TRAP_ENABLE = 1u << 0;
inline constexpr uint32_t si_DMA_CTXEMPTY_INT_ENABLE = 1u << 28;
inline constexpr uint32_t si_DMA_POWER_MEM_POWER_OVERRIDE = 1u << 8;
inline constexpr uint32_t si_DMA_CLK_GATED = 0x100;
inline constexpr uint32_t si_DMA_CLK_UNGATED = 0xff000000u;
inline constexpr uint32_t si_DMA_PG_CONFIG_VALUE = 0x100010ff;
inline constexpr uint32_t si_DMA_PGFSM_WRITE_START = 0x2000;
// Second system-bus status: the engines' busy bits.
inline constexpr uint32_t SRBM_STATUS2_DMA0_BUSY = 1u << 5;
inline constexpr uint32_t SRBM_STATUS2_DMA1_BUSY = 1u << 6;
inline constexpr uint32_t SRBM_STATUS2_DMA_BUSY = SRBM_STATUS2_DMA0_BUSY | SRBM_STATUS2_DMA1_BUSY;

// --- CIK SDMA ---------------------------------------------------------------------------------
inline constexpr uint32_t cik_sdma_mmUCODE_ADDR = 0x3400;
inline constexpr uint32_t cik_sdma_mmUCODE_DATA = 0x3401;
inline constexpr uint32_t cik_sdma_mmPOWER_CNTL = 0x3402;
inline constexpr uint32_t cik_sdma_mmCLK_CTRL = 0x3403;
inline constexpr uint32_t cik_sdma_mmCNTL = 0x3404;
inline constexpr uint32_t cik_sdma_mmTILING_CONFIG = 0x3406;
inline constexpr uint32_t cik_sdma_mmSEM_INCOMPLETE_TIMER_CNTL = 0x3408;
inline constexpr uint32_t cik_sdma_mmSEM_WAIT_FAIL_TIMER_CNTL = 0x3409;
inline constexpr uint32_t cik_sdma_mmF32_CNTL = 0x3412;
inline constexpr uint32_t cik_sdma_mmPHASE0_QUANTUM = 0x3414;
inline constexpr uint32_t cik_sdma_mmPHASE1_QUANTUM = 0x3415;
inline constexpr uint32_t cik_sdma_mmGFX_RB_CNTL = 0x3480;
inline constexpr uint32_t cik_sdma_mmGFX_RB_BASE = 0x3481;
inline constexpr uint32_t cik_sdma_mmGFX_RB_BASE_HI = 0x3482;
inline constexpr uint32_t cik_sdma_mmGFX_RB_RPTR = 0x3483;
inline constexpr uint32_t cik_sdma_mmGFX_RB_WPTR = 0x3484;
inline constexpr uint32_t cik_sdma_mmGFX_RB_RPTR_ADDR_HI = 0x3488;
inline constexpr uint32_t cik_sdma_mmGFX_RB_RPTR_ADDR_LO = 0x3489;
inline constexpr uint32_t cik_sdma_mmGFX_IB_CNTL = 0x348a;
inline constexpr uint32_t cik_sdma_mmGFX_IB_RPTR = 0x348b;
inline constexpr uint32_t cik_sdma_mmGFX_IB_OFFSET = 0x348c;
inline constexpr uint32_t cik_sdma_mmGFX_VIRTUAL_ADDR = 0x34a7;
inline constexpr uint32_t cik_sdma_mmGFX_APE1_CNTL = 0x34a8;
// Other blocks' registers the CIK SDMA block reads or names.
inline constexpr uint32_t cik_mmSRBM_STATUS2 = 0x393;
inline constexpr uint32_t cik_mmSRBM_SOFT_RESET = 0x398;
inline constexpr uint32_t cik_mmGPU_HDP_FLUSH_REQ = 0x1537;
inline constexpr uint32_t cik_mmGPU_HDP_FLUSH_DONE = 0x1538;
inline constexpr uint32_t SRBM_SOFT_RESET_SDMA = 1u << 20;
inline constexpr uint32_t SRBM_SOFT_RESET_SDMA1 = 1u << 6;
inline constexpr uint32_t CIK_HDP_FLUSH_SDMA0 = 1u << 10;
inline constexpr uint32_t CIK_HDP_FLUSH_SDMA1 = 1u << 11;

inline constexpr uint32_t cik_SDMA_TRAP_ENABLE = 1u << 0;
inline constexpr uint32_t cik_SDMA_AUTO_CTXSW_ENABLE = 1u << 18;
inline constexpr uint32_t cik_SDMA_F32_HALT = 1u << 0;
inline constexpr uint32_t cik_SDMA_IB_ENABLE = 1u << 0;
inline constexpr uint32_t cik_SDMA_MEM_POWER_OVERRIDE = 1u << 8;   // light sleep
inline constexpr uint32_t cik_SDMA_CLK_MGCG_ON = 0x100;
inline constexpr uint32_t cik_SDMA_CLK_SOFT_OVERRIDES = 0xff000000u;
inline constexpr uint32_t cik_SDMA_TILING_ADDR_CONFIG_MASK = 0x70;

}  // namespace orv::regs

namespace orv::si_dma_pkt {

// Header: bits 28-31 command, 26 B, 23 T, 22 S, 0-19 count.
inline constexpr uint32_t CMD_WRITE = 0x2;
inline constexpr uint32_t CMD_COPY = 0x3;
inline constexpr uint32_t CMD_INDIRECT_BUFFER = 0x4;
inline constexpr uint32_t CMD_FENCE = 0x6;
inline constexpr uint32_t CMD_TRAP = 0x7;
inline constexpr uint32_t CMD_SRBM_WRITE = 0x9;
inline constexpr uint32_t CMD_CONSTANT_FILL = 0xd;
inline constexpr uint32_t CMD_POLL_REG_MEM = 0xe;
inline constexpr uint32_t CMD_NOP = 0xf;
inline constexpr uint32_t COUNT_MASK = 0xfffff;

inline constexpr uint32_t packet(uint32_t cmd, uint32_t b, uint32_t t, uint32_t s, uint32_t n) {
  return (cmd & 0xf) << 28 | (b & 1) << 26 | (t & 1) << 23 | (s & 1) << 22 | (n & COUNT_MASK);
}
inline constexpr uint32_t cmd_of(uint32_t hdr) { return hdr >> 28; }
// COPY: flag B, the count is in bytes (else in dwords).
inline constexpr uint32_t COPY_BYTE_MODE = 1u << 26;
inline constexpr uint32_t count_of(uint32_t hdr) { return hdr & COUNT_MASK; }
// The PTE/PDE generate form of the write command: bits 26 and 21.
inline constexpr uint32_t PTE_PDE_FLAGS = 1u << 26 | 1u << 21;
inline constexpr uint32_t pte_pde(uint32_t n) { return packet(CMD_WRITE, 0, 0, 0, 0) | PTE_PDE_FLAGS | (n & COUNT_MASK); }
inline constexpr uint32_t PTE_PDE_MAX_N = 0xffffe;
// The indirect buffer carries its VMID in bits 20-23.
inline constexpr uint32_t ib_packet(uint32_t vmid) { return CMD_INDIRECT_BUFFER << 28 | (vmid & 0xf) << 20; }
inline constexpr uint32_t ib_vmid_of(uint32_t hdr) { return (hdr >> 20) & 0xf; }
// POLL_REG_MEM: bit 27 polls memory instead of a register; the last dword is
// (function << 28) | poll interval.
inline constexpr uint32_t POLL_MEM = 1u << 27;
inline constexpr uint32_t POLL_FUNC_ALWAYS = 0;
inline constexpr uint32_t POLL_FUNC_EQUAL = 3;
inline constexpr uint32_t POLL_INTERVAL = 0x20;
inline constexpr uint32_t POLL_RETRY = 0xff;
inline constexpr uint32_t poll_control(uint32_t func) { return func << 28 | POLL_INTERVAL; }

inline constexpr uint32_t NOP = packet(CMD_NOP, 0, 0, 0, 0);
static_assert(NOP == 0xf0000000u && pte_pde(0) == 0x24200000u && packet(CMD_COPY, 1, 0, 0, 0) == 0x34000000u);

// Dwords of each packet, header included.
inline constexpr uint32_t WRITE_DW = 3;   // then the data dwords
inline constexpr uint32_t PTE_PDE_DW = 9;
inline constexpr uint32_t COPY_DW = 5;
inline constexpr uint32_t INDIRECT_DW = 3;
inline constexpr uint32_t FENCE_DW = 4;
inline constexpr uint32_t TRAP_DW = 1;
inline constexpr uint32_t SRBM_WRITE_DW = 3;
inline constexpr uint32_t CONSTANT_FILL_DW = 4;
inline constexpr uint32_t POLL_REG_MEM_DW = 6;

}  // namespace orv::si_dma_pkt

namespace orv::cik_sdma_pkt {

// How the CIK SDMA packets differ from the later generations' forms.
inline constexpr uint32_t INDIRECT_DW = 4;   // no context-save address
inline constexpr uint32_t TRAP_DW = 1;       // no interrupt-context word
inline constexpr uint32_t COPY_DW = 7;
inline constexpr uint32_t CONST_FILL_DW = 5;
inline constexpr uint32_t PTEPDE_DW = 10;
// The headers of the polls the ring emitters write.
inline constexpr uint32_t POLL_HDP_FLUSH_HDR = 0x34000008;   // HDP flush, function equal
inline constexpr uint32_t POLL_MEM_EQUAL_HDR = 0xb0000008;   // memory, function equal
inline constexpr uint32_t POLL_REG_ALWAYS_HDR = 0x00000008;  // register, function always
inline constexpr uint32_t SRBM_WRITE_HDR = 0xf000000e;
// The HDP flush registers and the VM invalidation register as byte addresses.
inline constexpr uint32_t HDP_FLUSH_DONE_BYTES = 0x54e0;
inline constexpr uint32_t HDP_FLUSH_REQ_BYTES = 0x54dc;
inline constexpr uint32_t VM_INVALIDATE_REQUEST_BYTES = 0x1478;

}  // namespace orv::cik_sdma_pkt
