// The "si_dma" block: the two DMA engines of the SI family, with their own
// packet family, the copy ring of buffer moves and the page-table writes.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

extern const zeduve_ip_block_version si_dma_ip_block;
extern const zeduve_ring_funcs si_dma_ring_funcs;
extern const zeduve_buffer_funcs si_dma_buffer_funcs;
extern const zeduve_vm_pte_funcs si_dma_vm_pte_funcs;

// Interrupt source ids of the engines' traps (legacy client).
inline constexpr u32 SI_DMA0_TRAP_SRCID = 224;
inline constexpr u32 SI_DMA1_TRAP_SRCID = 244;

// The IB builders.
void si_dma_emit_copy_buffer(zeduve_ib* ib, u64 src, u64 dst, u32 byte_count, bool tmz);
void si_dma_emit_fill_buffer(zeduve_ib* ib, u32 value, u64 dst, u32 byte_count);
void si_dma_vm_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count);
void si_dma_vm_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr);
void si_dma_vm_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags);

// For tests: the engines' start and stop.
int si_dma_start(zeduve_device* adev);
void si_dma_stop(zeduve_device* adev);

}  // namespace orv
