// DMA addressing.  A device sees memory at its physical address, so a DMA
// address is page frame x 4096 + offset: mapping never copies, never fails
// and needs no undoing.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/dma-direction.h"
#include "include/kernel/mm.h"
#include "include/kernel/scatterlist.h"

namespace orv {

constexpr u64 DMA_BIT_MASK(unsigned n) { return n >= 64 ? ~u64{0} : (u64{1} << n) - 1; }

dma_addr_t dma_map_page(device* dev, page* p, unsigned long offset, size_t size, dma_data_direction dir);
inline void dma_unmap_page(device*, dma_addr_t, size_t, dma_data_direction) {}
dma_addr_t dma_map_resource(device* dev, phys_addr_t phys, size_t size, dma_data_direction dir,
                            unsigned long attrs);
inline void dma_unmap_resource(device*, dma_addr_t, size_t, dma_data_direction, unsigned long) {}
inline int dma_mapping_error(device*, dma_addr_t) { return 0; }

int dma_map_sg(device* dev, scatterlist* sgl, int count, dma_data_direction dir);
int dma_map_sgtable(device* dev, sg_table* table, dma_data_direction dir, unsigned long attrs);
inline void dma_unmap_sgtable(device*, sg_table*, dma_data_direction, unsigned long) {}
inline void dma_unmap_sg(device*, scatterlist*, int, dma_data_direction) {}
inline void dma_sync_sg_for_cpu(device*, scatterlist*, int, dma_data_direction) {}
inline void dma_sync_sg_for_device(device*, scatterlist*, int, dma_data_direction) {}
inline void dma_sync_single_for_cpu(device*, dma_addr_t, size_t, dma_data_direction) {}
inline void dma_sync_single_for_device(device*, dma_addr_t, size_t, dma_data_direction) {}

// Zeroed, kernel-mapped pages; *handle receives their bus address.
[[nodiscard]] void* dma_alloc_coherent(device* dev, size_t size, dma_addr_t* handle, gfp_t flags);
void dma_free_coherent(device* dev, size_t size, void* vaddr, dma_addr_t handle);

// Masks narrower than 32 bits are refused with -5.
int dma_set_mask(device* dev, u64 mask);
int dma_set_coherent_mask(device* dev, u64 mask);
inline int dma_set_mask_and_coherent(device* dev, u64 mask) {
  int r = dma_set_mask(dev, mask);
  return r ? r : dma_set_coherent_mask(dev, mask);
}
// 1 when a device with this mask reaches every bus address (the mask covers
// 32 bits), else 0.
int dma_supported(device* dev, u64 mask);
u64 dma_get_required_mask(device* dev);
size_t dma_max_mapping_size(device* dev);

}  // namespace orv
