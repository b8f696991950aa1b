// The GART table: the dummy page, the table buffer in VRAM, entries written
// and cleared through the memory controller's entry writer, and TLB flushes
// of every hub.
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/printk.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {
constexpr u64 kPage = 4096;
}  // namespace

// A nonzero dummy_page_addr marks the work as done, so a repeated call returns 0 and leaves the
// page counts alone. zeduve_gart_unbind writes this address into the entries it clears, so this
// has to run first.
int zeduve_gart_init(zeduve_device* adev) {
  if (adev->dummy_page_addr) return 0;
  page* dummy = ttm_glob.dummy_read_page;
  const dma_addr_t addr =
      dummy ? dma_map_page(&adev->pdev->dev, dummy, 0, kPage, DMA_BIDIRECTIONAL) : static_cast<dma_addr_t>(~0u);
  // The null test comes first, so dma_mapping_error is not asked about an address that was never
  // mapped.
  if (!dummy || dma_mapping_error(&adev->pdev->dev, addr) || addr == static_cast<dma_addr_t>(~0u)) {
    dev_err(adev->dev, "zeduve: Failed to DMA MAP the dummy page\n");
    adev->dummy_page_addr = 0;
    return -ENOMEM;
  }
  adev->dummy_page_addr = addr;
  // Sizes below one page are dropped by the division; a gart_size of 512 MiB gives 131072 pages
  // for both counts.
  adev->gart.num_cpu_pages = adev->gart.num_gpu_pages = static_cast<u32>(adev->gmc.gart_size / kPage);
  DRM_INFO("GART: num cpu pages %u, num gpu pages %u\n", adev->gart.num_cpu_pages, adev->gart.num_gpu_pages);
  return 0;
}

// The unmap repeats the size and direction of the mapping, as the DMA API requires. Zeroing the
// address makes a second call harmless and lets zeduve_gart_init map again.
void zeduve_gart_dummy_page_fini(zeduve_device* adev) {
  if (!adev->dummy_page_addr) return;
  dma_unmap_page(&adev->pdev->dev, static_cast<dma_addr_t>(adev->dummy_page_addr), kPage, DMA_BIDIRECTIONAL);
  adev->dummy_page_addr = 0;
}

int zeduve_gart_table_vram_alloc(zeduve_device* adev) {
  if (adev->gart.bo) return 0;
  zeduve_bo_param bp = {};
  bp.size = adev->gart.table_size;
  bp.byte_align = static_cast<int>(kPage);
  bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
  // CPU access is needed because zeduve_gart_table_vram_pin maps the table and entries are written
  // through that mapping.
  bp.flags = ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS;
  bp.type = ttm_bo_type_kernel;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  return zeduve_bo_create(adev, &bp, &adev->gart.bo);
}

// The buffer is pinned before it is mapped, so that it cannot move away from under gart.ptr. Each
// failure undoes the steps already taken, and the reservation is held only for the duration of the
// call.
int zeduve_gart_table_vram_pin(zeduve_device* adev) {
  zeduve_bo* bo = adev->gart.bo;
  if (!bo) return -EINVAL;
  int r = zeduve_bo_reserve(bo, false);
  if (r) return r;   // the reserve reported anything but an interrupted wait
  r = zeduve_bo_pin(bo, ZEDUVE_GEM_DOMAIN_VRAM);
  if (r) {
    zeduve_bo_unreserve(bo);
    return r;
  }
  r = zeduve_bo_kmap(bo, &adev->gart.ptr);
  // A failed mapping drops the pin, then shares the unreserve below with the success path and
  // returns the error.
  if (r) {
    zeduve_bo_unpin(bo);
    adev->gart.ptr = nullptr;
  }
  zeduve_bo_unreserve(bo);
  return r;
}

void zeduve_gart_table_vram_unpin(zeduve_device* adev) {
  zeduve_bo* bo = adev->gart.bo;
  if (!bo) return;
  if (zeduve_bo_reserve(bo, true)) return;
  // Reverse order of the pin path: the CPU mapping goes while the buffer is still pinned and
  // reserved.
  zeduve_bo_kunmap(bo);
  zeduve_bo_unpin(bo);
  zeduve_bo_unreserve(bo);
  adev->gart.ptr = nullptr;
}

void zeduve_gart_table_vram_free(zeduve_device* adev) {
  zeduve_bo_unref(&adev->gart.bo);
  adev->gart.ptr = nullptr;
}

// The offset is in bytes and dma_addr must hold one address per page: offset 0x5000 with 3 pages
// writes entries 5, 6 and 7. Taking dst as a parameter lets a caller fill a table other than
// gart.ptr. The TLBs are not flushed here.
int zeduve_gart_map(zeduve_device* adev, u64 offset, u32 pages, const dma_addr_t* dma_addr, u64 flags, void* dst) {
  if (!adev->gart.ready) {
    WARN(1, "trying to bind memory to uninitialized GART !\n");
    return -EINVAL;
  }
  const u64 first = offset / kPage;
  for (u32 i = 0; i < pages; ++i)
    (void)zeduve_gmc_write_pte(adev, dst, static_cast<u32>(first + i), dma_addr[i], flags);
  return 0;
}

int zeduve_gart_bind(zeduve_device* adev, u64 offset, u32 pages, const dma_addr_t* dma_addr, u64 flags) {
  if (!adev->gart.ready) {
    WARN(1, "trying to bind memory to uninitialized GART !\n");
    return -EINVAL;
  }
  // Without a CPU mapping of the table nothing is written, yet the call reports success.
  if (!adev->gart.ptr) return 0;
  return zeduve_gart_map(adev, offset, pages, dma_addr, flags, adev->gart.ptr);
}

int zeduve_gart_unbind(zeduve_device* adev, u64 offset, u32 pages) {
  if (!adev->gart.ready) {
    WARN(1, "trying to unbind memory from uninitialized GART !\n");
    return -EINVAL;
  }
  if (adev->gart.ptr) {
    const u64 first = offset / kPage;
    // Cleared entries get the dummy page's address with zero flags instead of the old page's
    // address.
    for (u32 i = 0; i < pages; ++i)
      (void)zeduve_gmc_write_pte(adev, adev->gart.ptr, static_cast<u32>(first + i), adev->dummy_page_addr, 0);
  }
  // Flushed once after the whole range, so that stale translations to the released pages are
  // dropped; this runs even when no table is mapped.
  zeduve_gart_invalidate_tlb(adev);
  return 0;
}

void zeduve_gart_invalidate_tlb(zeduve_device* adev) {
  // The order matters: the fence completes the CPU's entry writes, the HDP flush pushes them on
  // towards VRAM, and only then are the TLBs flushed. Flushing them earlier could let a hub reload
  // an old entry.
  cpu::mfence();
  zeduve_device_flush_hdp(adev, nullptr);
  if (!adev->gmc.funcs || !adev->gmc.funcs->flush_gpu_tlb) return;
  for (u32 hub = 0; hub < adev->vmhub_count; ++hub) adev->gmc.funcs->flush_gpu_tlb(adev, 0, hub, 0);
}

const void* zeduve_gart_table_ptr(zeduve_device* adev) { return adev->gart.ptr; }
u64 zeduve_gart_pte_flags(zeduve_device* adev) { return adev->gart.gart_pte_flags; }
zeduve_bo* zeduve_gart_table_bo(zeduve_device* adev) { return adev->gart.bo; }

}  // namespace orv
