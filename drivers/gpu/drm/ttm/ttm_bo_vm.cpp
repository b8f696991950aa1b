// User mappings of buffer objects: setting a mapping up, its open and close
// operations, the fault path that inserts a run of the buffer's pages (or
// device page frames), the dummy page once the device is gone, and
// debugger access through a mapping.
#include "include/drm/drm_device.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/kernel_stubs.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/vm_area.h"

namespace orv {

// Both the normal fault path and the dummy page path insert through this pointer, so replacing it
// redirects both.
constinit ttm_insert_pfn_fn ttm_vm_insert_pfn = vmf_insert_pfn_prot;

namespace {

constexpr long kNoTimeout = 0x7fffffff;

// Waits for a pipelined move into the buffer before its pages are mapped.
int ttm_bo_vm_fault_idle(ttm_buffer_object* bo, vm_fault* vmf) {
  if (!bo->moving) return 0;
  if (dma_fence_is_signaled(bo->moving)) goto out_clear;
  // A first attempt that may be retried must not sleep with mmap_lock held. Once that lock is
  // dropped the mapping could go away, so a reference keeps the buffer alive during the wait. With
  // FAULT_FLAG_RETRY_NOWAIT nothing is waited for and both locks stay held.
  if ((vmf->flags & (FAULT_FLAG_ALLOW_RETRY | FAULT_FLAG_TRIED)) == FAULT_FLAG_ALLOW_RETRY) {
    if (vmf->flags & FAULT_FLAG_RETRY_NOWAIT) return VM_FAULT_RETRY;
    ttm_bo_get(bo);
    up_read(&vmf->vma->vm_mm->mmap_lock);
    dma_fence_wait_timeout(bo->moving, true, kNoTimeout);
    dma_resv_unlock(bo->base.resv);
    ttm_bo_put(bo);
    return VM_FAULT_RETRY;
  }
  {
    const long err = dma_fence_wait_timeout(bo->moving, true, kNoTimeout);
    // After a signal, NOPAGE lets the task handle it; the access then faults again.
    if (err < 0) return err == -ERESTARTSYS ? VM_FAULT_NOPAGE : VM_FAULT_SIGBUS;
  }
out_clear:
  dma_fence_put(bo->moving);
  bo->moving = nullptr;
  return 0;
}

unsigned long ttm_bo_io_mem_pfn(ttm_buffer_object* bo, unsigned long page_offset) {
  if (bo->bdev->funcs->io_mem_pfn) return bo->bdev->funcs->io_mem_pfn(bo, page_offset);
  return (bo->resource->bus.offset >> PAGE_SHIFT) + page_offset;
}

void ttm_bo_release_dummy_page(drm_device*, void* res) { __free_page(static_cast<page*>(res)); }

// Maps and copies one page at a time. With 4 KiB pages, offset 0x1ffe and length 6 take 2 bytes
// from the end of page 1 and 4 from the start of page 2. A negative len would become huge as
// unsigned; ttm_bo_vm_access refuses lengths below 1.
int ttm_bo_vm_access_kmap(ttm_buffer_object* bo, unsigned long offset, u8* buf, int len, int write) {
  unsigned long page = offset >> PAGE_SHIFT;
  unsigned long bytes_left = static_cast<unsigned long>(len);
  offset &= ~PAGE_MASK;
  do {
    unsigned long bytes = bytes_left < PAGE_SIZE - offset ? bytes_left : PAGE_SIZE - offset;
    ttm_bo_kmap_obj map;
    bool is_iomem;
    int ret = ttm_bo_kmap(bo, page, 1, &map);
    if (ret) return ret;
    u8* ptr = static_cast<u8*>(ttm_kmap_obj_virtual(&map, &is_iomem)) + offset;
    WARN_ON_ONCE(is_iomem);
    if (write)
      memcpy(ptr, buf, bytes);
    else
      memcpy(buf, ptr, bytes);
    ttm_bo_kunmap(&map);
    ++page;
    buf += bytes;
    bytes_left -= bytes;
    offset = 0;
  } while (bytes_left);
  return len;
}

}  // namespace

// Returns 0 with the reservation held; after other results it is not held.
int ttm_bo_vm_reserve(ttm_buffer_object* bo, vm_fault* vmf) {
  if (!dma_resv_trylock(bo->base.resv)) {
    if ((vmf->flags & (FAULT_FLAG_ALLOW_RETRY | FAULT_FLAG_TRIED)) == FAULT_FLAG_ALLOW_RETRY) {
      if (!(vmf->flags & FAULT_FLAG_RETRY_NOWAIT)) {
        ttm_bo_get(bo);
        up_read(&vmf->vma->vm_mm->mmap_lock);
        // The lock is taken and released just to wait for its current holder; the retried fault
        // then locks it anew.
        if (!dma_resv_lock_interruptible(bo->base.resv, nullptr)) dma_resv_unlock(bo->base.resv);
        ttm_bo_put(bo);
      }
      return VM_FAULT_RETRY;
    }
    if (dma_resv_lock_interruptible(bo->base.resv, nullptr)) return VM_FAULT_NOPAGE;
  }
  // Imported buffers have no pages of their own to map.
  if (bo->ttm && (bo->ttm->page_flags & TTM_TT_FLAG_EXTERNAL)) {
    dma_resv_unlock(bo->base.resv);
    return VM_FAULT_SIGBUS;
  }
  return 0;
}

// Expects the reservation to be held. Maps a run starting at the faulting page, so that nearby
// accesses need no fault of their own. A missing page is an error only if it is the first.
int ttm_bo_vm_fault_reserved(vm_fault* vmf, pgprot_t prot, unsigned long num_prefault) {
  vm_area_struct* vma = vmf->vma;
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  ttm_device* bdev = bo->bdev;
  unsigned long address = vmf->address;
  int ret = ttm_bo_vm_fault_idle(bo, vmf);
  if (ret) return ret;
  if (ttm_mem_io_reserve(bdev, bo->resource)) return VM_FAULT_SIGBUS;
  const unsigned long node_start = drm_vma_node_start(&bo->base.vma_node);
  // Page numbers count from the start of the buffer, hence the subtraction of the node's start.
  // With the node at 0x10000, vm_pgoff 0x10005 and a fault 3 pages into a 10-page mapping,
  // page_offset is 8 and page_last 15, so the run ends after page 14 at the latest.
  const unsigned long page_offset = ((address - vma->vm_start) >> PAGE_SHIFT) + vma->vm_pgoff - node_start;
  const unsigned long page_last = vma_pages(vma) + vma->vm_pgoff - node_start;
  if (page_offset >= bo->resource->num_pages) return VM_FAULT_SIGBUS;
  prot = ttm_io_prot(bo, bo->resource, prot);
  if (!bo->resource->bus.is_iomem) {
    ttm_operation_ctx ctx = {};
    ctx.force_alloc = true;
    if (ttm_tt_populate(bdev, bo->ttm, &ctx)) return VM_FAULT_OOM;
  }
  ret = 0;
  unsigned long offset = page_offset;
  for (unsigned long i = 0; i < num_prefault; ++i) {
    unsigned long pfn;
    if (bo->resource->bus.is_iomem) {
      pfn = ttm_bo_io_mem_pfn(bo, offset);
    } else {
      page* p = bo->ttm->pages[offset];
      if (!p) {
        if (i == 0) return VM_FAULT_OOM;
        break;
      }
      p->index = node_start + offset;
      pfn = page_to_pfn(p);
    }
    ret = ttm_vm_insert_pfn(vma, address, pfn, prot);
    if (ret & VM_FAULT_ERROR) {
      if (i == 0) return VM_FAULT_NOPAGE;
      break;
    }
    address += PAGE_SIZE;
    if (++offset >= page_last) break;
  }
  return ret;
}

// Backs the whole mapping with one zeroed page, so user accesses go on working without the device.
// The page is freed by an action registered on the DRM device; if registering fails, it is freed
// here.
int ttm_bo_vm_dummy_page(vm_fault* vmf, pgprot_t prot) {
  vm_area_struct* vma = vmf->vma;
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  drm_device* ddev = bo->base.dev;
  page* p = alloc_page(GFP_KERNEL | __GFP_ZERO);
  if (!p) return VM_FAULT_OOM;
  if (drmm_add_action(ddev, ttm_bo_release_dummy_page, p, "ttm_bo_release_dummy_page")) {
    __free_page(p);
    return VM_FAULT_OOM;
  }
  const unsigned long pfn = page_to_pfn(p);
  int ret = VM_FAULT_NOPAGE;
  for (unsigned long address = vma->vm_start; address < vma->vm_end; address += PAGE_SIZE)
    ret = ttm_vm_insert_pfn(vma, address, pfn, prot);
  return ret;
}

int ttm_bo_vm_fault(vm_fault* vmf) {
  vm_area_struct* vma = vmf->vma;
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  drm_device* ddev = bo->base.dev;
  int ret = ttm_bo_vm_reserve(bo, vmf);
  if (ret) return ret;
  const pgprot_t prot = vma->vm_page_prot;
  int idx;
  // Between enter and exit, unplugging the device has to wait, so its memory stays valid while
  // pages are inserted.
  if (drm_dev_unplug_enter(ddev, &idx)) {
    ret = ttm_bo_vm_fault_reserved(vmf, prot, 16);
    drm_dev_unplug_exit(idx);
  } else {
    ret = ttm_bo_vm_dummy_page(vmf, prot);
  }
  // Here ttm_bo_vm_fault_idle has already released the reservation along with mmap_lock. With
  // FAULT_FLAG_RETRY_NOWAIT it kept both, so the unlock below still applies.
  if (ret == VM_FAULT_RETRY && !(vmf->flags & FAULT_FLAG_RETRY_NOWAIT)) return ret;
  dma_resv_unlock(bo->base.resv);
  return ret;
}

// Runs when an area is duplicated, as by fork or a split. The new area needs its own reference,
// which ttm_bo_vm_close drops; ttm_bo_mmap_obj takes the one for the first area.
void ttm_bo_vm_open(vm_area_struct* vma) {
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  WARN_ON(!vma->vm_file || bo->bdev->dev_mapping != vma->vm_file->f_mapping);
  ttm_bo_get(bo);
}

void ttm_bo_vm_close(vm_area_struct* vma) {
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  ttm_bo_put(bo);
  vma->vm_private_data = nullptr;
}

int ttm_bo_vm_access(vm_area_struct* vma, unsigned long addr, void* buf, int len, int write) {
  auto* bo = static_cast<ttm_buffer_object*>(vma->vm_private_data);
  const unsigned long offset =
      (addr - vma->vm_start) + ((vma->vm_pgoff - drm_vma_node_start(&bo->base.vma_node)) << PAGE_SHIFT);
  if (len < 1) return -EIO;
  int ret = ttm_bo_reserve(bo, true, false, nullptr);
  if (ret) return ret;
  // A buffer can be without storage, so this is tested under the reservation before the resource
  // is read.
  if (!bo->resource) {
    ret = -ENODATA;
  } else if ((u64{offset} + static_cast<u64>(len)) >> PAGE_SHIFT > bo->resource->num_pages) {
    ret = -EIO;
  } else {
    switch (bo->resource->mem_type) {
      case TTM_PL_SYSTEM:
      case TTM_PL_TT: ret = ttm_bo_vm_access_kmap(bo, offset, static_cast<u8*>(buf), len, write); break;
      // Other memory types depend on the driver's access_memory hook and give -EIO without it.
      default:
        ret = bo->bdev->funcs->access_memory ? bo->bdev->funcs->access_memory(bo, offset, buf, len, write)
                                             : -EIO;
        break;
    }
  }
  ttm_bo_unreserve(bo);
  return ret;
}

const vm_operations_struct ttm_bo_vm_ops = {
    .open = ttm_bo_vm_open,
    .close = ttm_bo_vm_close,
    .may_split = nullptr,
    .mremap = nullptr,
    .mprotect = nullptr,
    .fault = ttm_bo_vm_fault,
    .huge_fault = nullptr,
    .map_pages = nullptr,
    .pagesize = nullptr,
    .page_mkwrite = nullptr,
    .pfn_mkwrite = nullptr,
    .access = ttm_bo_vm_access,
};

// Takes the reference that ttm_bo_vm_close later drops. Operations already set on the area are
// kept, so a caller can install its own beforehand.
int ttm_bo_mmap_obj(vm_area_struct* vma, ttm_buffer_object* bo) {
  // A private writable mapping would need copy-on-write of device pages.
  if ((vma->vm_flags & (VM_SHARED | VM_MAYWRITE)) == VM_MAYWRITE) return -EINVAL;
  ttm_bo_get(bo);
  if (!vma->vm_ops) vma->vm_ops = &ttm_bo_vm_ops;
  vma->vm_private_data = bo;
  // VM_PFNMAP makes the kernel treat entries as bare page frames, VM_DONTEXPAND stops mremap from
  // growing the area, and VM_DONTDUMP keeps it out of core dumps.
  vma->vm_flags |= VM_PFNMAP | VM_IO | VM_DONTEXPAND | VM_DONTDUMP;
  return 0;
}

}  // namespace orv
