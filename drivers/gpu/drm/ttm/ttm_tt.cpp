// Page arrays: creation for a buffer, their tables, population through the
// pool with the system-wide page accounting (swapping other buffers out over
// the limits), and swapping contents out to a memory-backed file and back.
#include "include/drm/ttm/ttm_tt.h"

#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

namespace orv {

// Keeps count of the pages that buffers hold and gives each buffer its page array, its memory and
// its swap copy. Populating charges the shared counters first, swaps other buffers out while a
// limit is exceeded, and then allocates the pages; unpopulating frees them and takes the charge
// back. Swapping out parks the contents in a file and sets a flag that makes the next populate
// read them back. External page arrays take no part in the counting.
constinit unsigned long ttm_pages_allocated = 0;
constinit unsigned long ttm_dma32_pages_allocated = 0;
constinit unsigned long ttm_pages_limit = 0;
constinit unsigned long ttm_dma32_pages_limit = 0;

namespace {

// The sign is 1 or -1. A negative product wraps when converted to unsigned long, so the addition
// then subtracts. A charge and its release must see the same num_pages, or the totals drift.
void account(ttm_device* bdev, ttm_tt* ttm, long sign) {
  irq_masked masked;
  ttm_pages_allocated += static_cast<unsigned long>(sign * ttm->num_pages);
  if (bdev->pool.use_dma32) ttm_dma32_pages_allocated += static_cast<unsigned long>(sign * ttm->num_pages);
}

bool over_limits() {
  irq_masked masked;
  return ttm_pages_allocated > ttm_pages_limit || ttm_dma32_pages_allocated > ttm_dma32_pages_limit;
}

// Local mappings nest like a stack, so the source, mapped last, is unmapped first.
void copy_page_contents(page* to, page* from) {
  void* dst = kmap_local_page(to);
  void* src = kmap_local_page(from);
  memcpy(dst, src, PAGE_SIZE);
  kunmap_local(src);
  kunmap_local(dst);
}

void ttm_tt_init_fields(ttm_tt* ttm, ttm_buffer_object* bo, u32 page_flags, ttm_caching caching) {
  // Rounds up to whole pages: with 4096-byte pages, 4097 bytes give 2. Adding in 64 bits keeps a
  // size near the top of a 32-bit range from wrapping to a tiny count.
  ttm->num_pages = static_cast<u32>((u64{bo->base.size} + PAGE_SIZE - 1) >> PAGE_SHIFT);
  ttm->caching = caching;
  ttm->page_flags = page_flags;
  ttm->dma_address = nullptr;
  ttm->swap_storage = nullptr;
  ttm->sg = bo->sg;
  ttm->pages = nullptr;
}

void ttm_tt_add_mapping(ttm_device* bdev, ttm_tt* ttm) {
  if (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) return;
  for (u32 i = 0; i < ttm->num_pages; ++i) ttm->pages[i]->mapping = bdev->dev_mapping;
}

void ttm_tt_clear_mapping(ttm_tt* ttm) {
  if (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) return;
  for (u32 i = 0; i < ttm->num_pages; ++i) {
    if (!ttm->pages[i]) continue;
    ttm->pages[i]->mapping = nullptr;
    ttm->pages[i]->index = 0;
  }
}

}  // namespace

void ttm_tt_mgr_init(unsigned long num_pages, unsigned long num_dma32_pages) {
  // A limit that is already non-zero is kept, so a value set earlier wins over the one passed in.
  if (!ttm_pages_limit) ttm_pages_limit = num_pages;
  if (!ttm_dma32_pages_limit) ttm_dma32_pages_limit = num_dma32_pages;
}

int ttm_tt_create(ttm_buffer_object* bo, bool zero_alloc) {
  u32 page_flags = 0;
  // A second call for the same buffer succeeds and leaves the existing page array alone.
  if (bo->ttm) return 0;
  switch (bo->type) {
    case ttm_bo_type_device:
      // Only device buffers pass the zeroing request on; for the other types zero_alloc has no
      // effect.
      if (zero_alloc) page_flags |= TTM_TT_FLAG_ZERO_ALLOC;
      break;
    case ttm_bo_type_kernel: break;
    case ttm_bo_type_sg: page_flags |= TTM_TT_FLAG_EXTERNAL; break;
    default: pr_err("[TTM] Illegal buffer object type\n"); return -EINVAL;
  }
  bo->ttm = bo->bdev->funcs->ttm_tt_create(bo, page_flags);
  return bo->ttm ? 0 : -ENOMEM;
}

int ttm_tt_init(ttm_tt* ttm, ttm_buffer_object* bo, u32 page_flags, ttm_caching caching) {
  ttm_tt_init_fields(ttm, bo, page_flags, caching);
  ttm->pages = static_cast<page**>(kvcalloc(ttm->num_pages, sizeof(page*), GFP_KERNEL));
  if (!ttm->pages) {
    pr_err("[TTM] Failed allocating page table\n");
    return -ENOMEM;
  }
  return 0;
}

int ttm_sg_tt_init(ttm_tt* ttm, ttm_buffer_object* bo, u32 page_flags, ttm_caching caching) {
  ttm_tt_init_fields(ttm, bo, page_flags, caching);
  if (page_flags & TTM_TT_FLAG_EXTERNAL) {
    // External arrays get DMA addresses but no page table. pages stays null, which is how
    // ttm_tt_fini knows which block to free.
    ttm->dma_address = static_cast<dma_addr_t*>(kvcalloc(ttm->num_pages, sizeof(dma_addr_t), GFP_KERNEL));
    if (!ttm->dma_address) goto fail;
    return 0;
  }
  // One block holds both tables: with 8-byte pointers and 4 pages, the DMA addresses start 32
  // bytes in. They go away together with pages and must not be freed on their own.
  ttm->pages = static_cast<page**>(kvcalloc(ttm->num_pages, sizeof(page*) + sizeof(dma_addr_t), GFP_KERNEL));
  if (!ttm->pages) goto fail;
  ttm->dma_address = reinterpret_cast<dma_addr_t*>(ttm->pages + ttm->num_pages);
  return 0;
fail:
  pr_err("[TTM] Failed allocating page table\n");
  return -ENOMEM;
}

void ttm_tt_fini(ttm_tt* ttm) {
  if (ttm->pages)
    kvfree(ttm->pages);
  else
    kvfree(ttm->dma_address);
  ttm->pages = nullptr;
  ttm->dma_address = nullptr;
}

void ttm_tt_destroy(ttm_device* bdev, ttm_tt* ttm) { bdev->funcs->ttm_tt_destroy(bdev, ttm); }

// Gives back the memory and the swap file but not the tables. ttm_tt_fini has to come afterwards,
// because unpopulating still walks pages.
void ttm_tt_destroy_common(ttm_device* bdev, ttm_tt* ttm) {
  ttm_tt_unpopulate(bdev, ttm);
  if (ttm->swap_storage) fput(ttm->swap_storage);
  ttm->swap_storage = nullptr;
}

ttm_tt* ttm_tt_alloc_plain(ttm_buffer_object* bo, u32 page_flags, ttm_caching caching) {
  auto* tt = static_cast<ttm_tt*>(kzalloc(sizeof(ttm_tt), GFP_KERNEL));
  if (!tt) return nullptr;
  if (ttm_tt_init(tt, bo, page_flags, caching)) {
    kfree(tt);
    return nullptr;
  }
  return tt;
}

void ttm_tt_free_plain(ttm_device* bdev, ttm_tt* ttm) {
  ttm_tt_destroy_common(bdev, ttm);
  ttm_tt_fini(ttm);
  kfree(ttm);
}

int ttm_tt_populate(ttm_device* bdev, ttm_tt* ttm, ttm_operation_ctx* ctx) {
  if (!ttm) return -EINVAL;
  if (ttm_tt_is_populated(ttm)) return 0;
  const bool counted = !(ttm->page_flags & TTM_TT_FLAG_EXTERNAL);
  int ret;
  // Charged before the limits are tested, so that the test includes this request; the error path
  // takes the charge back.
  if (counted) account(bdev, ttm, 1);
  while (over_limits()) {
    ret = ttm_global_swapout(ctx, GFP_KERNEL);
    if (ret == 0) break;  // nothing left to swap: go ahead over the limit
    if (ret < 0) goto error;
  }
  ret = bdev->funcs->ttm_tt_populate ? bdev->funcs->ttm_tt_populate(bdev, ttm, ctx)
                                     : ttm_pool_alloc(&bdev->pool, ttm, ctx);
  if (ret) goto error;
  ttm_tt_add_mapping(bdev, ttm);
  // Set before the swap-in, whose failure path calls ttm_tt_unpopulate, and that returns at once
  // for an array that does not count as populated.
  ttm->page_flags |= TTM_TT_FLAG_PRIV_POPULATED;
  if (ttm->page_flags & TTM_TT_FLAG_SWAPPED) {
    ret = ttm_tt_swapin(ttm);
    if (ret) {
      // The swap file and the swapped flag survive this failure, so a later populate can try the
      // swap-in again.
      ttm_tt_unpopulate(bdev, ttm);
      return ret;
    }
  }
  return 0;
error:
  if (counted) account(bdev, ttm, -1);
  return ret;
}

void ttm_tt_unpopulate(ttm_device* bdev, ttm_tt* ttm) {
  if (!ttm_tt_is_populated(ttm)) return;
  // The links to the device mapping have to go while the pages still belong to this array, before
  // they are handed back.
  ttm_tt_clear_mapping(ttm);
  if (bdev->funcs->ttm_tt_unpopulate)
    bdev->funcs->ttm_tt_unpopulate(bdev, ttm);
  else
    ttm_pool_free(&bdev->pool, ttm);
  if (!(ttm->page_flags & TTM_TT_FLAG_EXTERNAL)) account(bdev, ttm, -1);
  ttm->page_flags &= ~TTM_TT_FLAG_PRIV_POPULATED;
}

int ttm_tt_swapout(ttm_device* bdev, ttm_tt* ttm, gfp_t gfp_flags) {
  const loff_t size = static_cast<loff_t>(ttm->num_pages) << PAGE_SHIFT;
  file* swap_storage = shmem_file_setup("ttm swap", size, 0);
  if (IS_ERR(swap_storage)) {
    pr_err("[TTM] Failed allocating swap storage\n");
    return static_cast<int>(PTR_ERR(swap_storage));
  }
  address_space* swap_space = swap_storage->f_mapping;
  gfp_flags &= swap_space->gfp_mask;
  for (u32 i = 0; i < ttm->num_pages; ++i) {
    page* from_page = ttm->pages[i];
    // An empty slot leaves no data to save, so its place in the file is not written.
    if (!from_page) continue;
    page* to_page = shmem_read_mapping_page_gfp(swap_space, i, gfp_flags);
    if (IS_ERR(to_page)) {
      int ret = static_cast<int>(PTR_ERR(to_page));
      // The array still owns all its pages at this point, so dropping the half-written file loses
      // nothing.
      fput(swap_storage);
      return ret;
    }
    copy_page_contents(to_page, from_page);
    // Without the dirty mark, memory reclaim could drop the file page and the saved contents with
    // it.
    set_page_dirty(to_page);
    mark_page_accessed(to_page);
    put_page(to_page);
  }
  // The pages are released only after every copy has succeeded.
  ttm_tt_unpopulate(bdev, ttm);
  ttm->swap_storage = swap_storage;
  ttm->page_flags |= TTM_TT_FLAG_SWAPPED;
  return static_cast<int>(ttm->num_pages);
}

// Needs a populated array and a swap file. The file and the flag are dropped only after the last
// page is copied, so an error part-way keeps the saved contents whole.
int ttm_tt_swapin(ttm_tt* ttm) {
  file* swap_storage = ttm->swap_storage;
  BUG_ON(!swap_storage);
  address_space* swap_space = swap_storage->f_mapping;
  const gfp_t gfp_mask = swap_space->gfp_mask;
  for (u32 i = 0; i < ttm->num_pages; ++i) {
    page* from_page = shmem_read_mapping_page_gfp(swap_space, i, gfp_mask);
    if (IS_ERR(from_page)) return static_cast<int>(PTR_ERR(from_page));
    page* to_page = ttm->pages[i];
    if (!to_page) {
      put_page(from_page);
      return -ENOMEM;
    }
    copy_page_contents(to_page, from_page);
    put_page(from_page);
  }
  fput(swap_storage);
  ttm->swap_storage = nullptr;
  ttm->page_flags &= ~TTM_TT_FLAG_SWAPPED;
  return 0;
}

}  // namespace orv
