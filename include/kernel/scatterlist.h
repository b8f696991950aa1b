// Scatter-gather tables: chained arrays of {page, offset, length, DMA address}
// entries in chunks of at most 256, built from page arrays with physically
// contiguous pages merged, with page iterators and copy helpers.
#pragma once

#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// One entry.  The page link holds the page record's address (records and
// chunks live in kernel memory below 4 GB) and two flag bits.
struct scatterlist {
  u32 page_link;
  u32 offset;
  u32 length;
  dma_addr_t dma_address;
};
static_assert(sizeof(scatterlist) == 16, "256 entries fill one page");

inline constexpr u32 SG_CHAIN = 0x1;
inline constexpr u32 SG_END = 0x2;
inline constexpr u32 SG_PAGE_LINK_MASK = SG_CHAIN | SG_END;
inline constexpr unsigned SG_MAX_SINGLE_ALLOC = PAGE_SIZE / sizeof(scatterlist);  // 256

struct sg_table {
  scatterlist* sgl;
  u32 nents;       // entries mapped for DMA
  u32 orig_nents;  // entries in the list
};

// A table being built from pages: the last entry filled so far and the
// number of entries allocated, chain entries included.
struct sg_append_table {
  sg_table sgt;
  scatterlist* prv;
  u32 total_nents;
};

inline bool sg_is_chain(const scatterlist* sg) { return sg->page_link & SG_CHAIN; }
inline bool sg_is_last(const scatterlist* sg) { return sg->page_link & SG_END; }
inline scatterlist* sg_chain_ptr(const scatterlist* sg) {
  return os::os_ptr<scatterlist>(sg->page_link & ~SG_PAGE_LINK_MASK);
}
inline page* sg_page(const scatterlist* sg) { return os::os_ptr<page>(sg->page_link & ~SG_PAGE_LINK_MASK); }
inline void sg_assign_page(scatterlist* sg, page* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // Page records are 4-byte aligned; a set flag bit means a broken pointer.
  BUG_ON((a & SG_PAGE_LINK_MASK) || (static_cast<u64>(a) >> 32));
  sg->page_link = (sg->page_link & SG_PAGE_LINK_MASK) | static_cast<u32>(a);
}
inline void sg_set_page(scatterlist* sg, page* p, u32 len, u32 offset) {
  sg_assign_page(sg, p);
  sg->offset = offset;
  sg->length = len;
}
inline void sg_mark_end(scatterlist* sg) { sg->page_link = (sg->page_link | SG_END) & ~SG_CHAIN; }
inline void sg_unmark_end(scatterlist* sg) { sg->page_link &= ~SG_END; }
// Makes the last of prv's n entries a link to the chunk at next.
inline void sg_chain(scatterlist* prv, unsigned n, scatterlist* next) {
  scatterlist* link = &prv[n - 1];
  link->offset = 0;
  link->length = 0;
  link->page_link = os::os_addr(next) | SG_CHAIN;
}
inline void* sg_virt(const scatterlist* sg) {
  return static_cast<char*>(page_address(sg_page(sg))) + sg->offset;
}
inline dma_addr_t& sg_dma_address(scatterlist* sg) { return sg->dma_address; }
inline u32& sg_dma_len(scatterlist* sg) { return sg->length; }
inline unsigned sg_page_count(const scatterlist* sg) {
  return static_cast<unsigned>((u64{sg->offset} + sg->length + PAGE_SIZE - 1) >> PAGE_SHIFT);
}

void sg_init_table(scatterlist* sgl, unsigned count);
void sg_init_one(scatterlist* sg, const void* buf, u32 len);
scatterlist* sg_next(scatterlist* sg);
int sg_nents(scatterlist* sgl);
int sg_nents_for_len(scatterlist* sgl, u64 len);
scatterlist* sg_last(scatterlist* sgl, unsigned count);

[[nodiscard]] int sg_alloc_table(sg_table* table, unsigned count, gfp_t flags);
void sg_free_table(sg_table* table);
[[nodiscard]] int sg_alloc_append_table_from_pages(sg_append_table* append, page** pages, unsigned n_pages,
                                                   unsigned offset, unsigned long size, unsigned max_segment,
                                                   unsigned left_pages, gfp_t flags);
void sg_free_append_table(sg_append_table* append);
[[nodiscard]] int sg_alloc_table_from_pages(sg_table* table, page** pages, unsigned n_pages, unsigned offset,
                                            unsigned long size, unsigned max_segment, gfp_t flags);

#define for_each_sg(sglist, sg, nr, i) \
  for ((i) = 0, (sg) = (sglist); (i) < (nr); (i)++, (sg) = ::orv::sg_next(sg))
#define for_each_sgtable_sg(sgt, sg, i) for_each_sg((sgt)->sgl, sg, (sgt)->orig_nents, i)

// Page iteration over the pages of a list's entries.
struct sg_page_iter {
  scatterlist* sg;         // current entry
  unsigned sg_pgoffset;    // page offset within it
  unsigned __nents;        // entries left
  int __pg_advance;        // step of the next advance
};
struct sg_dma_page_iter {
  sg_page_iter base;
};

void sg_page_iter_start(sg_page_iter* piter, scatterlist* sgl, unsigned nents, unsigned long pgoffset);
bool sg_page_iter_next(sg_page_iter* piter);
bool sg_page_iter_dma_next(sg_dma_page_iter* diter);
inline page* sg_page_iter_page(const sg_page_iter* piter) { return sg_page(piter->sg) + piter->sg_pgoffset; }
inline dma_addr_t sg_page_iter_dma_address(const sg_dma_page_iter* diter) {
  return diter->base.sg->dma_address + (diter->base.sg_pgoffset << PAGE_SHIFT);
}

#define for_each_sg_page(sglist, piter, nents, pgoffset) \
  for (::orv::sg_page_iter_start((piter), (sglist), (nents), (pgoffset)); ::orv::sg_page_iter_next(piter);)
#define for_each_sgtable_page(sgt, piter, pgoffset) for_each_sg_page((sgt)->sgl, piter, (sgt)->orig_nents, pgoffset)
#define for_each_sg_dma_page(sglist, diter, nents, pgoffset)                 \
  for (::orv::sg_page_iter_start(&(diter)->base, (sglist), (nents), (pgoffset)); \
       ::orv::sg_page_iter_dma_next(diter);)
#define for_each_sgtable_dma_page(sgt, diter, pgoffset) for_each_sg_dma_page((sgt)->sgl, diter, (sgt)->nents, pgoffset)

// Mapping iteration: each piece is mapped and handed to the caller.
inline constexpr unsigned SG_MITER_ATOMIC = 0x1;
inline constexpr unsigned SG_MITER_TO_SG = 0x2;
inline constexpr unsigned SG_MITER_FROM_SG = 0x4;

struct sg_mapping_iter {
  page* page_;         // current page
  void* addr;          // kernel address of the current piece
  size_t length;       // its length
  size_t consumed;     // bytes the caller used of it
  sg_page_iter piter;
  unsigned __offset;     // offset within the current page
  unsigned __remaining;  // bytes left in the current entry's page
  unsigned __flags;
};

void sg_miter_start(sg_mapping_iter* miter, scatterlist* sgl, unsigned nents, unsigned flags);
bool sg_miter_skip(sg_mapping_iter* miter, u64 offset);
bool sg_miter_next(sg_mapping_iter* miter);
void sg_miter_stop(sg_mapping_iter* miter);

size_t sg_copy_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen, u64 skip, bool to_buffer);
size_t sg_copy_from_buffer(scatterlist* sgl, unsigned nents, const void* buf, size_t buflen);
size_t sg_copy_to_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen);
size_t sg_pcopy_from_buffer(scatterlist* sgl, unsigned nents, const void* buf, size_t buflen, u64 skip);
size_t sg_pcopy_to_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen, u64 skip);
size_t sg_zero_buffer(scatterlist* sgl, unsigned nents, size_t buflen, u64 skip);

}  // namespace orv
