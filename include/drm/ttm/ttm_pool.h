// The page pool: page arrays are filled with chunks of 2^order pages whose
// CPU caching is already set; freed chunks are kept per caching mode and
// order for reuse, up to a limit.
#pragma once

#include "include/drm/ttm/ttm_resource.h"
#include "include/kernel/mm.h"

namespace orv {

struct device;
struct ttm_tt;
struct ttm_pool;

inline constexpr u32 TTM_POOL_MAX_ORDER = 11;  // orders 0 .. 10

struct ttm_pool_type {
  ttm_pool* pool;  // none for the global types
  u32 order;
  ttm_caching caching;
  list_head shrinker_list;  // under "&shrinker_lock"
  // Free chunks, newest first, linked through the first page's `lru` word.
  page* pages;
  spinlock_t lock;
};

struct ttm_pool {
  device* dev;
  bool use_dma_alloc;  // chunks from the DMA allocator, kept in this pool's own types
  bool use_dma32;      // chunks must lie in the 32-bit DMA zone
  struct {
    ttm_pool_type orders[TTM_POOL_MAX_ORDER];
  } caching[TTM_NUM_CACHING_TYPES];
};

// Pages held in all pool types, and the limit ("orvdrm.page_pool_size").
extern unsigned long ttm_pool_allocated_pages;
extern unsigned long ttm_page_pool_size;

void ttm_pool_init(ttm_pool* pool, device* dev, bool use_dma_alloc, bool use_dma32);
void ttm_pool_fini(ttm_pool* pool);
[[nodiscard]] int ttm_pool_alloc(ttm_pool* pool, ttm_tt* tt, ttm_operation_ctx* ctx);
void ttm_pool_free(ttm_pool* pool, ttm_tt* tt);
int ttm_pool_mgr_init(unsigned long num_pages);
void ttm_pool_mgr_fini();

// The global type for a caching mode and order, for tests: the 32-bit or
// normal family.  None for the cached mode.
ttm_pool_type* ttm_pool_global_type(ttm_caching caching, bool dma32, u32 order);
// Chunks kept in a pool type.
u32 ttm_pool_type_count(ttm_pool_type* pt);
// Frees one pooled chunk round-robin over the types; the pages freed.
unsigned ttm_pool_shrink();
// The shrinker record handed to the shrinker registration.
shrinker* ttm_pool_shrinker();

}  // namespace orv
