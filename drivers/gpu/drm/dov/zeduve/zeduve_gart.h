// The GART: the GPU's one-level page table for system memory, a table of
// 64-bit entries in VRAM, one per 4096-byte page of the GART aperture
// (VMID 0); the dummy page that entries without a page point at; writing and
// clearing entries; and flushing the GPU's translation caches.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_bo;
struct zeduve_device;

struct zeduve_gart {
  zeduve_bo* bo;          // the table buffer (VRAM), unpinned until the GART is enabled
  void* ptr;              // CPU address of the table; none while unmapped
  u32 num_gpu_pages;      // GART size / 4096
  u32 num_cpu_pages;
  u32 table_size;         // bytes; set by the memory-controller block
  bool ready;             // set and cleared by the memory-controller block
  u64 gart_pte_flags;     // added to every entry of a buffer's pages; set by the block
};

// Dummy page and page counts; 0 or -12.  Sleeps.
[[nodiscard]] int zeduve_gart_init(zeduve_device* adev);
void zeduve_gart_dummy_page_fini(zeduve_device* adev);
// The table buffer's life (software init, enable, disable, software teardown).
[[nodiscard]] int zeduve_gart_table_vram_alloc(zeduve_device* adev);
[[nodiscard]] int zeduve_gart_table_vram_pin(zeduve_device* adev);
void zeduve_gart_table_vram_unpin(zeduve_device* adev);
void zeduve_gart_table_vram_free(zeduve_device* adev);
// Writes `pages` entries from byte offset `offset` of the aperture into
// `dst` (any mapped table); 0 or -22 before the GART is ready.  No flush.
[[nodiscard]] int zeduve_gart_map(zeduve_device* adev, u64 offset, u32 pages, const dma_addr_t* dma_addr,
                                  u64 flags, void* dst);
// The same into the GART table; 0 without writing while it is unmapped.
[[nodiscard]] int zeduve_gart_bind(zeduve_device* adev, u64 offset, u32 pages, const dma_addr_t* dma_addr,
                                   u64 flags);
// Points the entries back at the dummy page and flushes; 0 or -22.
[[nodiscard]] int zeduve_gart_unbind(zeduve_device* adev, u64 offset, u32 pages);
// Barrier, HDP flush, and a VMID-0 TLB flush of every hub.
void zeduve_gart_invalidate_tlb(zeduve_device* adev);

// What other parts read of the GART.
const void* zeduve_gart_table_ptr(zeduve_device* adev);   // null: no mapped table
u64 zeduve_gart_pte_flags(zeduve_device* adev);
zeduve_bo* zeduve_gart_table_bo(zeduve_device* adev);      // null: no table

}  // namespace orv
