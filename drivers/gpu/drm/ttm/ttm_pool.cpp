// The page pool: fills page arrays with chunks of the largest order that
// fits, sets the CPU caching of fresh pages in batches, keeps freed chunks
// per caching mode and order (zeroed as they come back), and shrinks the
// kept chunks round-robin over the pool types when they exceed the limit.
#include "include/drm/ttm/ttm_pool.h"

#include "include/drm/ttm/ttm_tt.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

namespace orv {

// ttm_pool_alloc takes chunks from a pool type first and from the allocator second; ttm_pool_free
// hands them back and shrinks until the global page count is within ttm_page_pool_size. A pool
// with use_dma_alloc owns a type for each caching mode and order. Other pools share the global
// arrays, which cover write-combined and uncached pages, so their cached chunks go straight back
// to the allocator. Each type guards its chunks with its own lock, while shrinker_lock guards the
// list of types that ttm_pool_shrink rotates. ttm_pool_mgr_init has to run before the pools are
// used.
constinit unsigned long ttm_pool_allocated_pages = 0;
constinit unsigned long ttm_page_pool_size = 0;

namespace {

// Allocation flags the pool adds.
constexpr gfp_t kRetryMayFail = 0x4000;
constexpr gfp_t kHigherOrder = 0x92800;  // no reserves, no retry, no warning, background reclaim only
constexpr unsigned long kShrinkEmpty = ~0ul - 1;
constexpr unsigned long kShrinkStop = ~0ul;

// A chunk from the DMA allocator: its bus address and kernel address, the
// order in the low 12 bits of the latter.
struct ttm_pool_dma {
  dma_addr_t addr;
  // Chunk addresses are page-aligned, which leaves the low bits free: address 0x200000 with order
  // 3 is stored as 0x200003.
  unsigned long vaddr;
};

constinit ttm_pool_type global_write_combined[TTM_POOL_MAX_ORDER] = {};
constinit ttm_pool_type global_uncached[TTM_POOL_MAX_ORDER] = {};
constinit ttm_pool_type global_dma32_write_combined[TTM_POOL_MAX_ORDER] = {};
constinit ttm_pool_type global_dma32_uncached[TTM_POOL_MAX_ORDER] = {};

constinit mutex shrinker_lock = {};
constinit list_head shrinker_list = {};

unsigned long pool_count_objects(shrinker*, shrink_control*);
unsigned long pool_scan_objects(shrinker*, shrink_control*);
constinit shrinker mm_shrinker = {.count_objects = pool_count_objects, .scan_objects = pool_scan_objects, .seeks = 1};

// Taking an order-3 chunk passes -8: the cast wraps it, and the unsigned addition then lowers the
// counter by 8.
void allocated_add(long n) {
  irq_masked masked;
  ttm_pool_allocated_pages += static_cast<unsigned long>(n);
}

unsigned long allocated_read() {
  irq_masked masked;
  return ttm_pool_allocated_pages;
}

// Index of the highest set bit; 0 for 0 (the loop below also asks once the array is full).
unsigned fls_index(unsigned long n) { return n ? 31u - static_cast<unsigned>(__builtin_clz(static_cast<u32>(n))) : 0; }

// Leaves in private_ what the free path needs: the order for a chunk from alloc_pages, or the
// ttm_pool_dma record for a coherent one.
page* ttm_pool_alloc_page(ttm_pool* pool, gfp_t gfp_flags, unsigned order) {
  const size_t size = size_t{PAGE_SIZE} << order;
  if (order) gfp_flags |= kHigherOrder;
  if (!pool->use_dma_alloc) {
    page* p = alloc_pages(gfp_flags, order);
    if (p) p->private_ = order;
    return p;
  }
  auto* dma = static_cast<ttm_pool_dma*>(kmalloc(sizeof(ttm_pool_dma), GFP_KERNEL));
  if (!dma) return nullptr;
  void* vaddr = dma_alloc_coherent(pool->dev, size, &dma->addr, gfp_flags);
  if (!vaddr) {
    kfree(dma);
    return nullptr;
  }
  page* p = virt_to_page(vaddr);  // a vmalloc address and the linear map alike
  dma->vaddr = reinterpret_cast<unsigned long>(vaddr) | order;
  p->private_ = reinterpret_cast<unsigned long>(dma);
  return p;
}

void ttm_pool_free_page(ttm_pool* pool, ttm_caching caching, unsigned order, page* p) {
  // The kernel mapping has to be write-back again before the allocator hands the pages to other
  // users. High pages have no permanent mapping to restore.
  if (caching != ttm_cached && !page_is_high(p)) set_pages_wb(p, 1 << order);
  if (!pool || !pool->use_dma_alloc) {
    __free_pages(p, order);
    return;
  }
  auto* dma = reinterpret_cast<ttm_pool_dma*>(p->private_);
  void* vaddr = reinterpret_cast<void*>(dma->vaddr & PAGE_MASK);
  dma_free_coherent(pool->dev, size_t{PAGE_SIZE} << order, vaddr, dma->addr);
  kfree(dma);
}

int ttm_pool_apply_caching(page** first, page** last, ttm_caching caching) {
  const int num_pages = static_cast<int>(last - first);
  if (!num_pages) return 0;
  switch (caching) {
    case ttm_cached: break;
    case ttm_write_combined: return set_pages_array_wc(first, num_pages);
    case ttm_uncached: return set_pages_array_uc(first, num_pages);
  }
  return 0;
}

// Writes one address per page and advances the caller's cursor past them: an order-2 chunk at
// 0x10000 with 4 KiB pages fills in 0x10000, 0x11000, 0x12000 and 0x13000. On failure the cursor
// stays put.
int ttm_pool_map(ttm_pool* pool, unsigned order, page* p, dma_addr_t** dma_addr) {
  dma_addr_t addr;
  if (pool->use_dma_alloc) {
    addr = reinterpret_cast<ttm_pool_dma*>(p->private_)->addr;
  } else {
    addr = dma_map_page(pool->dev, p, 0, size_t{PAGE_SIZE} << order, DMA_BIDIRECTIONAL);
    if (dma_mapping_error(pool->dev, addr)) return -EFAULT;
  }
  for (u32 i = 1u << order; i; --i) {
    **dma_addr = addr;
    ++*dma_addr;
    addr += PAGE_SIZE;
  }
  return 0;
}

void ttm_pool_unmap(ttm_pool* pool, dma_addr_t dma_addr, unsigned num_pages) {
  if (pool->use_dma_alloc) return;
  dma_unmap_page(pool->dev, dma_addr, size_t{num_pages} << PAGE_SHIFT, DMA_BIDIRECTIONAL);
}

// ttm_pool_alloc uses pooled chunks as they are, even for TTM_TT_FLAG_ZERO_ALLOC, so without the
// clearing here one user's data would reach the next. It is done before the chunk is on the list,
// outside the spinlock.
void ttm_pool_type_give(ttm_pool_type* pt, page* p) {
  const u32 num_pages = 1u << pt->order;
  for (u32 i = 0; i < num_pages; ++i) {
    void* v = kmap_local_page(p + i);
    memset(v, 0, PAGE_SIZE);
    kunmap_local(v);
  }
  spin_lock(&pt->lock);
  // The lru field of the chunk's first page serves as the next pointer, so the list is last in,
  // first out and needs no extra memory.
  p->lru = reinterpret_cast<uintptr_t>(pt->pages);
  pt->pages = p;
  spin_unlock(&pt->lock);
  allocated_add(num_pages);
}

page* ttm_pool_type_take(ttm_pool_type* pt) {
  spin_lock(&pt->lock);
  page* p = pt->pages;
  if (p) {
    pt->pages = reinterpret_cast<page*>(p->lru);
    p->lru = 0;
    allocated_add(-(long{1} << pt->order));
  }
  spin_unlock(&pt->lock);
  return p;
}

void ttm_pool_type_init(ttm_pool_type* pt, ttm_pool* pool, ttm_caching caching, unsigned order) {
  pt->pool = pool;
  pt->caching = caching;
  pt->order = order;
  spin_lock_init(&pt->lock);
  pt->pages = nullptr;
  mutex_lock(&shrinker_lock);
  list_add_tail(&pt->shrinker_list, &shrinker_list);
  mutex_unlock(&shrinker_lock);
}

// Unlisting comes first: ttm_pool_shrink holds shrinker_lock while it takes and frees a chunk, so
// afterwards it can no longer reach this type and the remaining chunks can be drained.
void ttm_pool_type_fini(ttm_pool_type* pt) {
  mutex_lock(&shrinker_lock);
  list_del(&pt->shrinker_list);
  mutex_unlock(&shrinker_lock);
  while (page* p = ttm_pool_type_take(pt)) ttm_pool_free_page(pt->pool, pt->caching, pt->order, p);
}

// A null result means that no pool keeps such chunks, as for ttm_cached without use_dma_alloc;
// callers then go to the allocator directly.
ttm_pool_type* ttm_pool_select_type(ttm_pool* pool, ttm_caching caching, unsigned order) {
  if (pool->use_dma_alloc) return &pool->caching[caching].orders[order];
  return ttm_pool_global_type(caching, pool->use_dma32, order);
}

unsigned ttm_pool_page_order(ttm_pool* pool, page* p) {
  if (pool->use_dma_alloc) return reinterpret_cast<ttm_pool_dma*>(p->private_)->vaddr & ~PAGE_MASK;
  return static_cast<unsigned>(p->private_);
}

// Appends a chunk to the array: its DMA addresses and page pointers.
int ttm_pool_page_allocated(ttm_pool* pool, unsigned order, page* p, dma_addr_t** dma_addr,
                            unsigned long* num_pages, page*** pages) {
  // Mapping comes before the bookkeeping, so a chunk that fails here is not yet counted in
  // num_pages and the caller has to free it itself.
  if (*dma_addr) {
    int r = ttm_pool_map(pool, order, p, dma_addr);
    if (r) return r;
  }
  *num_pages -= 1ul << order;
  for (u32 i = 1u << order; i; --i, ++*pages, ++p) **pages = p;
  return 0;
}

// Gives the pages start .. end of the array back: to the pool type for the
// caching and order when there is one, else to the allocator.
void ttm_pool_free_range(ttm_pool* pool, ttm_tt* tt, ttm_caching caching, unsigned long start_page,
                         unsigned long end_page) {
  unsigned nr;
  for (unsigned long i = start_page; i < end_page; i += nr) {
    page* p = tt->pages[i];
    const unsigned order = ttm_pool_page_order(pool, p);
    nr = 1u << order;
    // One mapping covers the whole chunk, so it is undone once, from the address of its first
    // page, and the walk then steps by the chunk size. start_page therefore has to be the first
    // page of a chunk.
    if (tt->dma_address) ttm_pool_unmap(pool, tt->dma_address[i], nr);
    for (unsigned k = 0; k < nr && i + k < end_page; ++k) tt->pages[i + k] = nullptr;
    ttm_pool_type* pt = ttm_pool_select_type(pool, caching, order);
    if (pt)
      ttm_pool_type_give(pt, p);
    else
      ttm_pool_free_page(pool, caching, order, p);
  }
}

unsigned long pool_count_objects(shrinker*, shrink_control*) {
  const unsigned long num_pages = allocated_read();
  return num_pages ? num_pages : kShrinkEmpty;
}

unsigned long pool_scan_objects(shrinker*, shrink_control* sc) {
  unsigned long num_freed = 0;
  // At least once, then on while fewer pages than asked came back.
  do {
    num_freed += ttm_pool_shrink();
  } while (num_freed < sc->nr_to_scan && allocated_read());
  sc->nr_scanned = num_freed;
  // Nothing freed is reported as kShrinkStop rather than 0, which tells reclaim to stop asking for
  // now.
  return num_freed ? num_freed : kShrinkStop;
}

}  // namespace

shrinker* ttm_pool_shrinker() { return &mm_shrinker; }

ttm_pool_type* ttm_pool_global_type(ttm_caching caching, bool dma32, u32 order) {
  switch (caching) {
    case ttm_write_combined: return dma32 ? &global_dma32_write_combined[order] : &global_write_combined[order];
    case ttm_uncached: return dma32 ? &global_dma32_uncached[order] : &global_uncached[order];
    default: return nullptr;
  }
}

u32 ttm_pool_type_count(ttm_pool_type* pt) {
  u32 n = 0;
  spin_lock(&pt->lock);
  for (page* p = pt->pages; p; p = reinterpret_cast<page*>(p->lru)) ++n;
  spin_unlock(&pt->lock);
  return n;
}

// Looks at a single type per call and returns 0 when that type is empty, which does not mean that
// the others are; callers loop on the page count instead. The type moves to the back either way,
// so repeated calls reach the rest.
unsigned ttm_pool_shrink() {
  unsigned num_freed = 0;
  mutex_lock(&shrinker_lock);
  if (list_empty(&shrinker_list)) {
    mutex_unlock(&shrinker_lock);
    return 0;
  }
  ttm_pool_type* pt = list_first_entry(&shrinker_list, ttm_pool_type, shrinker_list);
  if (page* p = ttm_pool_type_take(pt)) {
    ttm_pool_free_page(pt->pool, pt->caching, pt->order, p);
    num_freed = 1u << pt->order;
  }
  list_move_tail(&pt->shrinker_list, &shrinker_list);
  mutex_unlock(&shrinker_lock);
  return num_freed;
}

int ttm_pool_alloc(ttm_pool* pool, ttm_tt* tt, ttm_operation_ctx* ctx) {
  unsigned long num_pages = tt->num_pages;
  dma_addr_t* dma_addr = tt->dma_address;
  // caching marks where the next conversion starts, while pages is the next entry to fill. Fresh
  // pages gather between the two, so that one call can convert a long run instead of one chunk at
  // a time.
  page** caching = tt->pages;
  page** pages = tt->pages;
  ttm_caching page_caching = ttm_cached;
  page* p = nullptr;
  unsigned order;
  int r;
  WARN_ON(!num_pages || ttm_tt_is_populated(tt));
  WARN_ON(dma_addr && !pool->dev);
  gfp_t gfp_flags = GFP_USER;
  if (tt->page_flags & TTM_TT_FLAG_ZERO_ALLOC) gfp_flags |= __GFP_ZERO;
  if (ctx->gfp_retry_mayfail) gfp_flags |= kRetryMayFail;
  gfp_flags |= pool->use_dma32 ? __GFP_DMA32 : __GFP_HIGHMEM;
  if (!num_pages) return 0;
  // The order never goes up: it is held to the largest power of two that still fits and is lowered
  // after a failed allocation. Where order 3 is allowed and nothing fails, 13 pages are filled as
  // chunks of 8, 4 and 1.
  for (order = fls_index(num_pages) < TTM_POOL_MAX_ORDER - 1 ? fls_index(num_pages) : TTM_POOL_MAX_ORDER - 1;
       num_pages; order = order < fls_index(num_pages) ? order : fls_index(num_pages)) {
    ttm_pool_type* pt = ttm_pool_select_type(pool, tt->caching, order);
    p = pt ? ttm_pool_type_take(pt) : nullptr;
    if (p) {
      // Pooled chunks have their caching: convert the fresh pages before them.
      r = ttm_pool_apply_caching(caching, pages, tt->caching);
      if (r) {
        page_caching = tt->caching;
        goto error_free_page;
      }
      do {
        r = ttm_pool_page_allocated(pool, order, p, &dma_addr, &num_pages, &pages);
        if (r) {
          page_caching = tt->caching;
          goto error_free_page;
        }
        caching = pages;
        // Leaves p set, which keeps the !p test below from taking a finished order for a failed
        // allocation.
        if (num_pages < (1ul << order)) break;
        p = ttm_pool_type_take(pt);
      } while (p);
    }
    page_caching = ttm_cached;
    while (num_pages >= (1ul << order) && (p = ttm_pool_alloc_page(pool, gfp_flags, order))) {
      // High pages stay out of the conversion runs: the run before the page is converted first,
      // and the marker then steps over the page once it is in the array.
      if (page_is_high(p)) {
        r = ttm_pool_apply_caching(caching, pages, tt->caching);
        if (r) goto error_free_page;
        caching = pages;
      }
      r = ttm_pool_page_allocated(pool, order, p, &dma_addr, &num_pages, &pages);
      if (r) goto error_free_page;
      if (page_is_high(p)) caching = pages;
    }
    if (!p) {
      // A failed order is tried again one smaller; the whole request fails only when not even a
      // single page can be had.
      if (order) {
        --order;
        continue;
      }
      r = -ENOMEM;
      goto error_free_all;
    }
  }
  r = ttm_pool_apply_caching(caching, pages, tt->caching);
  if (r) goto error_free_all;
  return 0;

error_free_page:
  ttm_pool_free_page(pool, page_caching, order, p);
error_free_all:
  {
    // num_pages now holds the part not filled, so the difference counts the entries to give back.
    // With 16 wanted and 5 missing, entries 0 to 10 are returned.
    const unsigned long filled = tt->num_pages - num_pages;
    const unsigned long caching_divide = static_cast<unsigned long>(caching - tt->pages);
    ttm_pool_free_range(pool, tt, tt->caching, 0, caching_divide);
    ttm_pool_free_range(pool, tt, ttm_cached, caching_divide, filled);
  }
  return r;
}

void ttm_pool_free(ttm_pool* pool, ttm_tt* tt) {
  ttm_pool_free_range(pool, tt, tt->caching, 0, tt->num_pages);
  while (allocated_read() > ttm_page_pool_size) ttm_pool_shrink();
}

void ttm_pool_init(ttm_pool* pool, device* dev, bool use_dma_alloc, bool use_dma32) {
  WARN_ON(!dev && use_dma_alloc);
  pool->dev = dev;
  pool->use_dma_alloc = use_dma_alloc;
  pool->use_dma32 = use_dma32;
  if (!use_dma_alloc) return;
  for (u32 i = 0; i < TTM_NUM_CACHING_TYPES; ++i)
    for (u32 j = 0; j < TTM_POOL_MAX_ORDER; ++j)
      ttm_pool_type_init(&pool->caching[i].orders[j], pool, static_cast<ttm_caching>(i), j);
}

void ttm_pool_fini(ttm_pool* pool) {
  if (!pool->use_dma_alloc) return;
  for (u32 i = 0; i < TTM_NUM_CACHING_TYPES; ++i)
    for (u32 j = 0; j < TTM_POOL_MAX_ORDER; ++j) ttm_pool_type_fini(&pool->caching[i].orders[j]);
}

int ttm_pool_mgr_init(unsigned long num_pages) {
  if (!ttm_page_pool_size) ttm_page_pool_size = num_pages;
  // The lock and the list have to be ready before the loop, since ttm_pool_type_init adds each
  // type to them.
  mutex_init(&shrinker_lock, "&shrinker_lock");
  INIT_LIST_HEAD(&shrinker_list);
  for (u32 i = 0; i < TTM_POOL_MAX_ORDER; ++i) {
    ttm_pool_type_init(&global_write_combined[i], nullptr, ttm_write_combined, i);
    ttm_pool_type_init(&global_uncached[i], nullptr, ttm_uncached, i);
    ttm_pool_type_init(&global_dma32_write_combined[i], nullptr, ttm_write_combined, i);
    ttm_pool_type_init(&global_dma32_uncached[i], nullptr, ttm_uncached, i);
  }
  return register_shrinker(&mm_shrinker);
}

void ttm_pool_mgr_fini() {
  for (u32 i = 0; i < TTM_POOL_MAX_ORDER; ++i) {
    ttm_pool_type_fini(&global_write_combined[i]);
    ttm_pool_type_fini(&global_uncached[i]);
    ttm_pool_type_fini(&global_dma32_write_combined[i]);
    ttm_pool_type_fini(&global_dma32_uncached[i]);
  }
  unregister_shrinker(&mm_shrinker);
  // Warns if a pool with its own types has not been finished yet, since those types sit on the
  // same list.
  WARN_ON(!list_empty(&shrinker_list));
}

}  // namespace orv
