// Page arrays: the pages (and DMA addresses) behind a buffer in a memory
// type with page arrays, the system-wide page accounting, and swapping into
// memory-backed files.
#pragma once

#include "include/drm/ttm/ttm_resource.h"
#include "include/kernel/mm.h"

namespace orv {

struct file;
struct sg_table;

// Page-array flags.
inline constexpr u32 TTM_TT_FLAG_SWAPPED = 0x10;          // contents live in swap_storage
inline constexpr u32 TTM_TT_FLAG_ZERO_ALLOC = 0x40;       // new pages must be zero-filled
inline constexpr u32 TTM_TT_FLAG_EXTERNAL = 0x100;        // imported: DMA addresses only, no accounting
inline constexpr u32 TTM_TT_FLAG_PRIV_POPULATED = 0x80000000u;

struct ttm_tt {
  page** pages;
  u32 page_flags;
  u32 num_pages;
  sg_table* sg;
  dma_addr_t* dma_address;
  file* swap_storage;
  ttm_caching caching;
};

inline bool ttm_tt_is_populated(const ttm_tt* tt) { return tt->page_flags & TTM_TT_FLAG_PRIV_POPULATED; }
inline void ttm_tt_mark_for_clear(ttm_tt* tt) { tt->page_flags |= TTM_TT_FLAG_ZERO_ALLOC; }

// The accounting: pages in populated, non-imported arrays, and the limits
// ("orvdrm.pages_limit", "orvdrm.dma32_pages_limit"); 0 until the first
// device sets them.
extern unsigned long ttm_pages_allocated;
extern unsigned long ttm_dma32_pages_allocated;
extern unsigned long ttm_pages_limit;
extern unsigned long ttm_dma32_pages_limit;
void ttm_tt_mgr_init(unsigned long num_pages, unsigned long num_dma32_pages);

[[nodiscard]] int ttm_tt_create(ttm_buffer_object* bo, bool zero_alloc);
[[nodiscard]] int ttm_tt_init(ttm_tt* ttm, ttm_buffer_object* bo, u32 page_flags, ttm_caching caching);
[[nodiscard]] int ttm_sg_tt_init(ttm_tt* ttm, ttm_buffer_object* bo, u32 page_flags, ttm_caching caching);
void ttm_tt_fini(ttm_tt* ttm);
void ttm_tt_destroy(ttm_device* bdev, ttm_tt* ttm);
void ttm_tt_destroy_common(ttm_device* bdev, ttm_tt* ttm);
// The usual hooks of a driver whose page arrays are plain ttm_tt records:
// allocate and initialise one (null without memory or when initialising
// fails), and unpopulate, finish and free one.
ttm_tt* ttm_tt_alloc_plain(ttm_buffer_object* bo, u32 page_flags, ttm_caching caching);
void ttm_tt_free_plain(ttm_device* bdev, ttm_tt* ttm);
[[nodiscard]] int ttm_tt_populate(ttm_device* bdev, ttm_tt* ttm, ttm_operation_ctx* ctx);
void ttm_tt_unpopulate(ttm_device* bdev, ttm_tt* ttm);
[[nodiscard]] int ttm_tt_swapout(ttm_device* bdev, ttm_tt* ttm, gfp_t gfp_flags);
[[nodiscard]] int ttm_tt_swapin(ttm_tt* ttm);

}  // namespace orv
