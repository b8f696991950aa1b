// CPU cache maintenance for pages, scatter-gather tables and kernel ranges,
// the fast copy out of write-combined memory, the DMA-width test of system
// memory, and the registry of firmware framebuffer apertures.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/kernel/mm.h"

namespace orv {

struct pci_dev;
struct sg_table;

void drm_clflush_pages(page* pages[], unsigned long num_pages);
void drm_clflush_sg(sg_table* st);
void drm_clflush_virt_range(void* addr, unsigned long length);

// Switches the streaming-load copy on when the processor can (SSE4.1, not
// under a hypervisor); called by the DRM core's init.
void drm_memcpy_init_early();
// Whether the streaming-load copy is on (for tests).
bool drm_memcpy_streaming();
// Copies len bytes; either side may be device memory.
void drm_memcpy_from_wc(dma_buf_map* dst, const dma_buf_map* src, unsigned long len);

// Whether system memory reaches beyond what dma_bits of address cover.
bool drm_memory_exceeds_dma_bits(u16 dma_bits);

// Apertures of firmware framebuffer drivers.
[[nodiscard]] int devm_aperture_acquire_from_firmware(drm_device* dev, resource_size_t base, resource_size_t size);
int drm_aperture_remove_conflicting_framebuffers(resource_size_t base, resource_size_t size, bool primary,
                                                 const drm_driver* req_driver);
int drm_aperture_remove_conflicting_pci_fbs(pci_dev* pdev, const drm_driver* req_driver);

}  // namespace orv
