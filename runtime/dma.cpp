// DMA mapping: the bus address is the physical address.  Coherent memory is a
// zeroed page block with a permanent kernel mapping.
#include "include/kernel/dma-mapping.h"

namespace orv {

namespace {
// The narrowest mask accepted: a device must reach at least the full 32-bit range.
constexpr u64 kMask32 = 0xFFFFFFFFu;
}

dma_addr_t dma_map_page(device*, page* p, unsigned long offset, size_t, dma_data_direction) {
  // A page at 0x12345000 with offset 0x80 maps to 0x12345080. Nothing is recorded for the mapping.
  return page_to_phys(p) + static_cast<dma_addr_t>(offset);
}

dma_addr_t dma_map_resource(device*, phys_addr_t phys, size_t, dma_data_direction, unsigned long) { return phys; }

int dma_map_sg(device*, scatterlist* sgl, int count, dma_data_direction) {
  scatterlist* sg;
  int i;
  for_each_sg(sgl, sg, count, i) sg->dma_address = page_to_phys(sg_page(sg)) + sg->offset;
  // Entries are mapped one to one and never merged, so the count returned equals the count passed
  // in.
  return count;
}

int dma_map_sgtable(device* dev, sg_table* table, dma_data_direction dir, unsigned long) {
  dma_map_sg(dev, table->sgl, static_cast<int>(table->orig_nents), dir);
  table->nents = table->orig_nents;
  return 0;
}

void* dma_alloc_coherent(device*, size_t size, dma_addr_t* handle, gfp_t flags) {
  // Always zeroed, always with a kernel mapping.
  const gfp_t f = (flags & ~(__GFP_HIGHMEM | __GFP_DMA32 | __GFP_ZERO)) | __GFP_ZERO;
  // Sizes are rounded up to a power of two of pages: with 4 KB pages, 5000 bytes take order 1,
  // which is 8192 bytes.
  page* p = alloc_pages(f, get_order(size));
  if (!p) return nullptr;
  if (handle) *handle = page_to_phys(p);
  return page_address(p);
}

void dma_free_coherent(device*, size_t size, void* vaddr, dma_addr_t) {
  if (!vaddr) return;
  // The order is worked out again from size, so the caller must pass the same size as at
  // allocation.
  put_page_order(virt_to_page(vaddr), get_order(size));
}

int dma_set_mask(device* dev, u64 mask) {
  // A 31-bit mask, 0x7FFFFFFF, is refused and leaves the device's mask unchanged.
  if (mask < kMask32) return -EIO;
  if (dev && dev->dma_mask) *dev->dma_mask = mask;
  return 0;
}

int dma_set_coherent_mask(device* dev, u64 mask) {
  if (mask < kMask32) return -EIO;
  if (dev) dev->coherent_dma_mask = mask;
  return 0;
}

int dma_supported(device*, u64 mask) { return mask >= kMask32 ? 1 : 0; }

u64 dma_get_required_mask(device*) { return kMask32; }

size_t dma_max_mapping_size(device*) { return 0xFFFFFFFFu; }

}  // namespace orv
