// The packet language of the SDMA copy engines (CIK SDMA and later): the
// header's operation, sub-operation and per-operation fields, and the
// constants the ring emitters write.  The driver's emitters and the machine
// model's SDMA engine both take the encodings from here.
#pragma once

#include <stdint.h>

namespace orv::sdma_pkt {

// Operations (header bits 0-7).
inline constexpr uint32_t SDMA_OP_NOP = 0;
inline constexpr uint32_t SDMA_OP_COPY = 1;
inline constexpr uint32_t SDMA_OP_WRITE = 2;
inline constexpr uint32_t SDMA_OP_INDIRECT = 4;
inline constexpr uint32_t SDMA_OP_FENCE = 5;
inline constexpr uint32_t SDMA_OP_TRAP = 6;
inline constexpr uint32_t SDMA_OP_POLL_REGMEM = 8;
inline constexpr uint32_t SDMA_OP_COND_EXE = 9;
inline constexpr uint32_t SDMA_OP_CONST_FILL = 11;
inline constexpr uint32_t SDMA_OP_PTEPDE = 12;
inline constexpr uint32_t SDMA_OP_SRBM_WRITE = 14;
inline constexpr uint32_t SDMA_OP_GCR_REQ = 17;
// Sub-operation (header bits 8-15) of the linear copy and write.
inline constexpr uint32_t SUBOP_LINEAR = 0;

inline constexpr uint32_t op_of(uint32_t hdr) { return hdr & 0xff; }
inline constexpr uint32_t subop_of(uint32_t hdr) { return (hdr >> 8) & 0xff; }
inline constexpr uint32_t header(uint32_t op, uint32_t sub = 0) { return (op & 0xff) | (sub & 0xff) << 8; }

// NOP: bits 16-29 the burst skip count (padding dwords that follow).
inline constexpr uint32_t NOP_COUNT_MASK = 0x3fff;
inline constexpr uint32_t nop_count(uint32_t n) { return (n & NOP_COUNT_MASK) << 16; }
inline constexpr uint32_t nop_count_of(uint32_t hdr) { return (hdr >> 16) & NOP_COUNT_MASK; }
// COPY: bit 18 TMZ.
inline constexpr uint32_t COPY_TMZ = 1u << 18;
// INDIRECT: bits 16-19 the VMID.
inline constexpr uint32_t indirect_vmid(uint32_t vmid) { return (vmid & 0xf) << 16; }
inline constexpr uint32_t indirect_vmid_of(uint32_t hdr) { return (hdr >> 16) & 0xf; }
// FENCE (SDMA 5.x): bits 16-18 memory type, 3 uncached.
inline constexpr uint32_t fence_mtype(uint32_t t) { return (t & 7) << 16; }
inline constexpr uint32_t FENCE_MTYPE_UC = 3;
// POLL_REGMEM: bit 26 HDP flush, bits 28-30 compare function, bit 31 memory.
inline constexpr uint32_t POLL_HDP_FLUSH = 1u << 26;
inline constexpr uint32_t poll_func(uint32_t f) { return (f & 7) << 28; }
inline constexpr uint32_t poll_func_of(uint32_t hdr) { return (hdr >> 28) & 7; }
inline constexpr uint32_t POLL_FUNC_EQUAL = 3;
inline constexpr uint32_t POLL_MEM = 1u << 31;
inline constexpr uint32_t poll_retry(uint32_t retries, uint32_t interval) {
  return (retries & 0xfff) << 16 | (interval & 0xffff);
}
inline constexpr uint32_t POLL_RETRY_REG = poll_retry(0xfff, 10);     // register waits, HDP flush
inline constexpr uint32_t POLL_RETRY_SYNC = poll_retry(0xfff, 4);     // pipeline sync
static_assert(POLL_RETRY_REG == 0x0fff000a && POLL_RETRY_SYNC == 0x0fff0004);
// SRBM_WRITE: bits 28-31 byte enable.
inline constexpr uint32_t srbm_byte_enable(uint32_t be) { return (be & 0xf) << 28; }
// GCR_REQ: the cache-control word the memory sync writes (upper half of dword 2).
inline constexpr uint32_t GCR_CONTROL_MEM_SYNC = 0xc3a1;

// Dwords of each packet, header included.
inline constexpr uint32_t COPY_DW = 7;
inline constexpr uint32_t INDIRECT_DW = 6;
inline constexpr uint32_t FENCE_DW = 4;
inline constexpr uint32_t TRAP_DW = 2;
inline constexpr uint32_t POLL_REGMEM_DW = 6;
inline constexpr uint32_t COND_EXE_DW = 5;
inline constexpr uint32_t CONST_FILL_DW = 5;
inline constexpr uint32_t PTEPDE_DW = 10;
inline constexpr uint32_t SRBM_WRITE_DW = 3;
inline constexpr uint32_t GCR_REQ_DW = 5;
inline constexpr uint32_t WRITE_DW = 4;   // header, address, count; then the data dwords

// The marker init_cond_exec leaves in the count dword until it is patched.
inline constexpr uint32_t COND_EXE_MARKER = 0x55aa55aa;

}  // namespace orv::sdma_pkt
