// The test ring kind: a generic engine queue with a small packet set, used by
// the ring, fence, IB and scheduler tests and their benchmark.  The driver's
// test kind and the machine model's ring engine both take the registers and
// packet encodings from here.
#pragma once

#include <stdint.h>

namespace orv::test_engine {

// Per-queue registers (dword offsets), `kStride` dwords apart.
inline constexpr uint32_t kRegBase = 0xF000;
inline constexpr uint32_t kStride = 8;
inline constexpr uint32_t RB_BASE_LO = 0;     // ring buffer GPU address, 256-byte aligned
inline constexpr uint32_t RB_BASE_HI = 1;
inline constexpr uint32_t RB_CNTL = 2;        // base-2 logarithm of the ring size in dwords
inline constexpr uint32_t RB_RPTR_ADDR_LO = 3;  // where the engine writes its read pointer
inline constexpr uint32_t RB_RPTR_ADDR_HI = 4;
inline constexpr uint32_t RB_WPTR = 5;        // write pointer in dwords; a write starts the engine
inline constexpr uint32_t RB_RPTR = 6;        // read pointer in dwords (read only)
inline constexpr uint32_t kMaxQueues = 4;
inline constexpr uint32_t reg(uint32_t queue, uint32_t r) { return kRegBase + queue * kStride + r; }

// Packets: header = op << 28 | payload dword count.
inline constexpr uint32_t OP_NOP = 0xF;      // one dword, no payload
inline constexpr uint32_t OP_IB = 0x1;       // addr lo, addr hi, length in dwords[, VMID]
inline constexpr uint32_t OP_FENCE = 0x2;    // addr lo, addr hi, value, flags
// The copy packets of the test copy engine: a copy moves `bytes` from the
// source to the destination GPU address (flags: COPY_TMZ, trusted memory);
// a fill writes the 32-bit pattern over `bytes` at the destination.
inline constexpr uint32_t OP_COPY = 0x3;     // src lo, src hi, dst lo, dst hi, bytes, flags
inline constexpr uint32_t OP_FILL = 0x4;     // dst lo, dst hi, pattern, bytes
inline constexpr uint32_t COPY_DW = 7;
inline constexpr uint32_t FILL_DW = 5;
inline constexpr uint32_t COPY_TMZ = 0x1;
// The page-table packets: write `count` 64-bit entries at `pe`, the first
// `value` and each next one `incr` higher (WRITE_PTE), or generate them as
// (addr + i x incr) | flags (SET_PTE_PDE); entries are copied from staged
// words with OP_COPY (8 bytes each).
inline constexpr uint32_t OP_WRITE_PTE = 0x5;   // pe lo, pe hi, value lo, value hi, count, incr
inline constexpr uint32_t OP_SET_PTE_PDE = 0x6; // pe lo, pe hi, addr lo, addr hi, count, incr, flags lo, flags hi
inline constexpr uint32_t WRITE_PTE_DW = 7;
inline constexpr uint32_t SET_PTE_PDE_DW = 9;
// The VM packets: a VM flush loads VMID's page-directory base into its hub
// context and drops that VMID's translations; a register write writes one
// register (the VMID-to-PASID registers among them).  The copy and fill
// packets of an IB that names a VMID reach memory through that VMID.
inline constexpr uint32_t OP_VM_FLUSH = 0x7;  // vmid, pd lo, pd hi
inline constexpr uint32_t OP_WREG = 0x8;      // register (dword offset), value
inline constexpr uint32_t VM_FLUSH_DW = 4;
inline constexpr uint32_t WREG_DW = 3;
inline constexpr uint32_t IB_VM_DW = 5;
inline constexpr uint32_t kMaxPayload = 8;
inline constexpr uint32_t header(uint32_t op, uint32_t n) { return op << 28 | n; }
inline constexpr uint32_t NOP = header(OP_NOP, 0);
inline constexpr uint32_t IB_DW = 4;
inline constexpr uint32_t FENCE_DW = 5;
// Fence flags: raise the queue's interrupt.
inline constexpr uint32_t FENCE_INT = 0x2;

}  // namespace orv::test_engine
