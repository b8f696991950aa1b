// The "cik_sdma" block: the two SDMA engines of the CIK chips, their
// microcode upload through registers, the copy ring of buffer moves and the
// page-table writes.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

extern const zeduve_ip_block_version cik_sdma_ip_block;
extern const zeduve_ring_funcs cik_sdma_ring_funcs;
extern const zeduve_buffer_funcs cik_sdma_buffer_funcs;
extern const zeduve_vm_pte_funcs cik_sdma_vm_pte_funcs;

// Interrupt source ids (legacy client): the trap of both engines and the
// illegal-instruction sources.
inline constexpr u32 CIK_SDMA_TRAP_SRCID = 224;
inline constexpr u32 CIK_SDMA_ILLEGAL_SRCID0 = 241;
inline constexpr u32 CIK_SDMA_ILLEGAL_SRCID1 = 247;

// The IB builders.
void cik_sdma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool tmz);
void cik_sdma_emit_fill_buffer(zeduve_ib* ib, u32 pattern, u64 dst, u32 byte_count);
void cik_sdma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count);
void cik_sdma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr);
void cik_sdma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags);

// For tests: the engine switch, the context switch, the start and the soft reset.
void cik_sdma_enable(zeduve_device* adev, bool on);
void cik_ctx_switch_enable(zeduve_device* adev, bool on);
int cik_sdma_start(zeduve_device* adev);
int cik_sdma_soft_reset(zeduve_device* adev);

}  // namespace orv
