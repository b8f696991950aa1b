// Scatter-gather tables.  Entries come in chunks of at most 256 (one page);
// a list that needs more ends each full chunk with a chain entry to the next,
// so a chained chunk carries 255 data entries.
#include "include/kernel/scatterlist.h"

#include "include/kernel/preempt.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Entries in one full chunk. A chunk of exactly this size comes from the page allocator and a
// smaller one from kmalloc, so chunk_free must be given the same count that chunk_alloc got.
constexpr unsigned kMaxEnts = SG_MAX_SINGLE_ALLOC;

scatterlist* chunk_alloc(unsigned n, gfp_t flags) {
  if (n == kMaxEnts) return reinterpret_cast<scatterlist*>(__get_free_pages(flags, 0));
  return static_cast<scatterlist*>(kmalloc_array(n, sizeof(scatterlist), flags));
}

void chunk_free(scatterlist* sg, unsigned n) {
  if (n == kMaxEnts)
    free_pages(reinterpret_cast<unsigned long>(sg), 0);
  else
    kfree(sg);
}

// Frees the chunks of a list of `total` entries (chain entries included).
void free_chunks(sg_table* table, unsigned total) {
  // total leaves out the slots used as chain entries, since a chained chunk takes off only 255.
  // For 300 entries the first pass frees a full chunk and leaves 45, which the second pass frees
  // as a kmalloc chunk.
  scatterlist* sgl = table->sgl;
  if (!sgl) return;
  while (total) {
    unsigned alloc = total;
    unsigned used;
    scatterlist* next;
    if (alloc > kMaxEnts) {
      // The chain pointer lies inside the chunk about to be freed, so it is read first.
      next = sg_chain_ptr(&sgl[kMaxEnts - 1]);
      alloc = kMaxEnts;
      used = kMaxEnts - 1;
    } else {
      used = alloc;
      next = nullptr;
    }
    total -= used;
    chunk_free(sgl, alloc);
    sgl = next;
  }
  table->sgl = nullptr;
}

// The entry after `cur` for a table being built, or a fresh chunk chained in
// when that entry is the list's last and more than one entry is still needed.
scatterlist* next_entry(sg_append_table* t, scatterlist* cur, unsigned long needed, gfp_t flags) {
  scatterlist* next = nullptr;
  if (cur) {
    next = sg_next(cur);
    if (!next) return ERR_PTR<scatterlist>(-EINVAL);  // the list was closed
    // The last slot can hold data only when it is the final entry needed. Otherwise it is given up
    // to become the chain entry.
    if (!sg_is_last(next) || needed == 1) return next;
  }
  const unsigned alloc = needed < kMaxEnts ? static_cast<unsigned>(needed) : kMaxEnts;
  scatterlist* fresh = chunk_alloc(alloc, flags);
  if (!fresh) return ERR_PTR<scatterlist>(-ENOMEM);
  sg_init_table(fresh, alloc);
  if (cur) {
    // The slot that turns into the chain entry was already counted with its own chunk, hence the
    // minus one. A full chunk followed by one of 45 gives 256 + 44 = 300, the form free_chunks
    // expects.
    t->total_nents += alloc - 1;
    sg_chain(next, 1, fresh);
  } else {
    t->sgt.sgl = fresh;
    t->total_nents = alloc;
  }
  return fresh;
}

inline bool contiguous(page** pages, unsigned i) { return page_to_pfn(pages[i]) == page_to_pfn(pages[i - 1]) + 1; }

}  // namespace

// count must be at least 1, because the end mark goes on entry count - 1.
void sg_init_table(scatterlist* sgl, unsigned count) {
  memset(sgl, 0, sizeof(scatterlist) * count);
  sg_mark_end(&sgl[count - 1]);
}

void sg_init_one(scatterlist* sg, const void* buf, u32 len) {
  sg_init_table(sg, 1);
  sg_set_page(sg, virt_to_page(buf), len, static_cast<u32>(reinterpret_cast<uintptr_t>(buf) & (PAGE_SIZE - 1)));
}

scatterlist* sg_next(scatterlist* sg) {
  // The end mark is tested before stepping, so the slot past the last entry is never read. A chain
  // entry is followed at once and is not returned to the caller.
  if (sg_is_last(sg)) return nullptr;
  ++sg;
  if (sg_is_chain(sg)) sg = sg_chain_ptr(sg);
  return sg;
}

int sg_nents(scatterlist* sgl) {
  int n = 0;
  for (; sgl; sgl = sg_next(sgl)) ++n;
  return n;
}

// Counts the entries needed to cover len bytes: with entries of 4096 bytes each, a len of 5000
// gives 2. A zero len gives 0, and a list that is too short gives -EINVAL.
int sg_nents_for_len(scatterlist* sgl, u64 len) {
  if (!len) return 0;
  u64 total = 0;
  int n = 0;
  for (scatterlist* sg = sgl; sg; sg = sg_next(sg)) {
    ++n;
    total += sg->length;
    if (total >= len) return n;
  }
  return -EINVAL;
}

// count must reach exactly the entry that carries the end mark; any other count, zero included,
// stops at the BUG_ON.
scatterlist* sg_last(scatterlist* sgl, unsigned count) {
  scatterlist* last = nullptr;
  scatterlist* sg;
  unsigned i;
  for_each_sg(sgl, sg, count, i) last = sg;
  BUG_ON(!last || !sg_is_last(last));
  return last;
}

int sg_alloc_table(sg_table* table, unsigned count, gfp_t flags) {
  // Cleared before the count is checked, so that even a table refused with -EINVAL can be passed
  // to sg_free_table.
  memset(table, 0, sizeof *table);
  if (count == 0) return -EINVAL;
  scatterlist* prv = nullptr;
  unsigned left = count;
  while (left) {
    unsigned alloc;
    unsigned used;
    if (left > kMaxEnts) {
      alloc = kMaxEnts;
      // The last slot of a full chunk is kept for the chain entry. A count of 256 still fits one
      // chunk; 257 becomes 255 + 2.
      used = kMaxEnts - 1;
    } else {
      alloc = used = left;
    }
    scatterlist* sg = chunk_alloc(alloc, flags);
    if (!sg) {
      // The reserved chain slot counts, so freeing walks the chunks right.
      if (prv) table->nents = ++table->orig_nents;
      free_chunks(table, table->orig_nents);
      return -ENOMEM;
    }
    left -= used;
    sg_init_table(sg, alloc);
    table->nents = table->orig_nents += used;
    if (prv)
      sg_chain(prv, kMaxEnts, sg);
    else
      table->sgl = sg;
    if (!left) sg_mark_end(&sg[used - 1]);
    prv = sg;
  }
  return 0;
}

// Goes by orig_nents, the count the chunks were sized from. sgl is null afterwards, so a second
// call does nothing.
void sg_free_table(sg_table* table) { free_chunks(table, table->orig_nents); }

// total_nents is used here because a table still being built may own slots that hold no data yet,
// and these are missing from sgt.orig_nents.
void sg_free_append_table(sg_append_table* append) {
  free_chunks(&append->sgt, append->total_nents);
  append->prv = nullptr;
}

// Adds pages to the table, going on from t->prv if an earlier call set it. left_pages is how many
// pages later calls will still bring: it enlarges new chunks in advance, and only when it is 0 is
// the list closed with an end mark. After that, a call that needs another entry fails with
// -EINVAL.
int sg_alloc_append_table_from_pages(sg_append_table* t, page** pages, unsigned n_pages, unsigned offset,
                                     unsigned long size, unsigned max_segment, unsigned left_pages,
                                     gfp_t flags) {
  // Rounded down to whole pages; a limit below one page becomes 0 and is refused.
  max_segment &= ~(PAGE_SIZE - 1);
  if (WARN_ON(max_segment < PAGE_SIZE)) return -EINVAL;
  scatterlist* s = t->prv;
  u32 prv_len = 0;
  if (t->prv) {
    // Only the first page of the whole table may start at an offset.
    if (WARN_ON(offset)) return -EINVAL;
    // Merge pages that continue the last entry's frames into it.
    scatterlist* last = t->prv;
    unsigned long next_pfn =
        (page_to_pfn(sg_page(last)) * PAGE_SIZE + last->offset + last->length) / PAGE_SIZE;
    // Kept so that a failure further down can undo the merge.
    prv_len = last->length;
    while (n_pages && page_to_pfn(pages[0]) == next_pfn) {
      if (u64{last->length} + PAGE_SIZE > max_segment) break;
      last->length += PAGE_SIZE;
      ++next_pfn;
      ++pages;
      --n_pages;
    }
    if (!n_pages) {
      if (!left_pages) sg_mark_end(s);
      return 0;
    }
  } else if (!n_pages) {
    return -EINVAL;
  }

  // Chunks of physically contiguous pages, each at most one maximum segment.
  unsigned chunks = 1;
  u64 seg = 0;
  for (unsigned i = 1; i < n_pages; ++i) {
    seg += PAGE_SIZE;
    if (seg >= max_segment || !contiguous(pages, i)) {
      ++chunks;
      seg = 0;
    }
  }

  unsigned added = 0;
  unsigned cur = 0;
  for (unsigned c = 0; c < chunks; ++c) {
    unsigned j;
    seg = 0;
    for (j = cur + 1; j < n_pages; ++j) {
      seg += PAGE_SIZE;
      if (seg >= max_segment || !contiguous(pages, j)) break;
    }
    scatterlist* e = next_entry(t, s, u64{chunks - c} + left_pages, flags);
    if (IS_ERR(e)) {
      // Takes back the merged length. Chunks already chained in stay with t and are counted in
      // total_nents, so sg_free_append_table still releases them.
      if (t->prv) t->prv->length = prv_len;
      return static_cast<int>(PTR_ERR(e));
    }
    s = e;
    const u64 chunk_len = (u64{j - cur} << PAGE_SHIFT) - offset;
    const u64 len = size < chunk_len ? size : chunk_len;
    sg_set_page(s, pages[cur], static_cast<u32>(len), offset);
    ++added;
    // A size shorter than the pages leaves the later entries empty.
    size -= static_cast<unsigned long>(len);
    // The offset applies to the first entry alone.
    offset = 0;
    cur = j;
  }
  t->sgt.nents += added;
  t->sgt.orig_nents = t->sgt.nents;
  t->prv = s;
  if (!left_pages) sg_mark_end(s);
  return 0;
}

int sg_alloc_table_from_pages(sg_table* table, page** pages, unsigned n_pages, unsigned offset,
                              unsigned long size, unsigned max_segment, gfp_t flags) {
  sg_append_table append = {};
  int err = sg_alloc_append_table_from_pages(&append, pages, n_pages, offset, size, max_segment, 0, flags);
  if (err) {
    sg_free_append_table(&append);
    return err;
  }
  *table = append.sgt;
  // With no pages left to come, each allocated slot must have been filled, so the two counts agree
  // and sg_free_table can rely on orig_nents.
  WARN_ON(append.total_nents != table->orig_nents);
  return 0;
}

// ---------------------------------------------------------------------------
// Page iteration
// ---------------------------------------------------------------------------

void sg_page_iter_start(sg_page_iter* piter, scatterlist* sgl, unsigned nents, unsigned long pgoffset) {
  piter->sg = sgl;
  piter->sg_pgoffset = static_cast<unsigned>(pgoffset);
  piter->__nents = nents;
  // Zero makes the first sg_page_iter_next land on pgoffset itself; later calls advance by one
  // page.
  piter->__pg_advance = 0;
}

bool sg_page_iter_next(sg_page_iter* piter) {
  if (!piter->__nents || !piter->sg) return false;
  piter->sg_pgoffset += piter->__pg_advance;
  piter->__pg_advance = 1;
  // Carries the page offset across entries. Starting at page 3 over entries of 2 and 3 pages, it
  // moves on to page 1 of the second entry. An entry with no pages is passed over.
  while (piter->sg_pgoffset >= sg_page_count(piter->sg)) {
    piter->sg_pgoffset -= sg_page_count(piter->sg);
    piter->sg = sg_next(piter->sg);
    if (!--piter->__nents || !piter->sg) return false;
  }
  return true;
}

bool sg_page_iter_dma_next(sg_dma_page_iter* diter) { return sg_page_iter_next(&diter->base); }

// ---------------------------------------------------------------------------
// Mapping iteration and copies
// ---------------------------------------------------------------------------

namespace {

// Moves to the next piece: the rest of the current entry's page, or the
// next page of the list.
bool miter_next_piece(sg_mapping_iter* m) {
  if (m->__remaining) return true;
  if (!sg_page_iter_next(&m->piter)) return false;
  scatterlist* sg = m->piter.sg;
  // Only the first page of an entry starts at the entry's offset. An offset of a page or more is
  // then split into whole pages skipped and the rest within the page.
  m->__offset = m->piter.sg_pgoffset ? 0 : sg->offset;
  m->piter.sg_pgoffset += m->__offset >> PAGE_SHIFT;
  m->__offset &= PAGE_SIZE - 1;
  // For offset 100 and length 5000 with 4096-byte pages, the first piece is 3996 bytes and the
  // second is 5100 - 4096 = 1004.
  const u64 left = u64{sg->offset} + sg->length - (u64{m->piter.sg_pgoffset} << PAGE_SHIFT) - m->__offset;
  const u64 room = PAGE_SIZE - m->__offset;
  m->__remaining = static_cast<unsigned>(left < room ? left : room);
  return true;
}

}  // namespace

void sg_miter_start(sg_mapping_iter* miter, scatterlist* sgl, unsigned nents, unsigned flags) {
  // The zeroed addr and __remaining mean that nothing is mapped and no piece is open, which
  // sg_miter_stop and miter_next_piece depend on.
  memset(miter, 0, sizeof *miter);
  sg_page_iter_start(&miter->piter, sgl, nents, 0);
  WARN_ON(!(flags & (SG_MITER_TO_SG | SG_MITER_FROM_SG)));
  miter->__flags = flags;
}

// Moves forward without mapping any page. Skipping exactly to the end gives true, and the next
// sg_miter_next then gives false; going beyond the end gives false.
bool sg_miter_skip(sg_mapping_iter* miter, u64 offset) {
  sg_miter_stop(miter);
  while (offset) {
    if (!miter_next_piece(miter)) return false;
    const unsigned used = offset < miter->__remaining ? static_cast<unsigned>(offset) : miter->__remaining;
    miter->__offset += used;
    miter->__remaining -= used;
    offset -= used;
  }
  return true;
}

// Unmaps the previous piece, so its addr must not be used after this call.
bool sg_miter_next(sg_mapping_iter* miter) {
  sg_miter_stop(miter);
  if (!miter_next_piece(miter)) return false;
  miter->page_ = sg_page_iter_page(&miter->piter);
  // The whole piece counts as consumed by default. A caller that used less lowers consumed, and
  // the next call returns the rest of the same piece.
  miter->consumed = miter->length = miter->__remaining;
  char* base;
  if (miter->__flags & SG_MITER_ATOMIC) {
    // Page faults stay disabled until sg_miter_stop, so each successful atomic step must be
    // followed by another step or a stop.
    pagefault_disable();
    base = static_cast<char*>(kmap_local_page_prot(miter->page_, PAGE_KERNEL));
  } else {
    base = static_cast<char*>(kmap(miter->page_));
  }
  miter->addr = base + miter->__offset;
  return true;
}

void sg_miter_stop(sg_mapping_iter* miter) {
  WARN_ON(miter->consumed > miter->length);
  // A null addr means nothing is mapped, which makes repeated stops harmless.
  if (!miter->addr) return;
  miter->__offset += static_cast<unsigned>(miter->consumed);
  miter->__remaining -= static_cast<unsigned>(miter->consumed);
  if (miter->__flags & SG_MITER_ATOMIC) {
    kunmap_local(miter->addr);
    pagefault_enable();
  } else {
    kunmap(miter->page_);
  }
  miter->page_ = nullptr;
  miter->addr = nullptr;
  miter->length = 0;
  miter->consumed = 0;
}

// Returns the bytes copied, which is less than buflen when the list ends first and 0 when skip
// runs past the list.
size_t sg_copy_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen, u64 skip, bool to_buffer) {
  sg_mapping_iter miter;
  sg_miter_start(&miter, sgl, nents, SG_MITER_ATOMIC | (to_buffer ? SG_MITER_FROM_SG : SG_MITER_TO_SG));
  if (!sg_miter_skip(&miter, skip)) return 0;
  size_t done = 0;
  char* b = static_cast<char*>(buf);
  while (done < buflen && sg_miter_next(&miter)) {
    const size_t len = miter.length < buflen - done ? miter.length : buflen - done;
    if (to_buffer)
      memcpy(b + done, miter.addr, len);
    else
      memcpy(miter.addr, b + done, len);
    miter.consumed = len;
    done += len;
  }
  sg_miter_stop(&miter);
  return done;
}

size_t sg_copy_from_buffer(scatterlist* sgl, unsigned nents, const void* buf, size_t buflen) {
  // Dropping const is sound because with to_buffer false the buffer is only read.
  return sg_copy_buffer(sgl, nents, const_cast<void*>(buf), buflen, 0, false);
}
size_t sg_copy_to_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen) {
  return sg_copy_buffer(sgl, nents, buf, buflen, 0, true);
}
size_t sg_pcopy_from_buffer(scatterlist* sgl, unsigned nents, const void* buf, size_t buflen, u64 skip) {
  return sg_copy_buffer(sgl, nents, const_cast<void*>(buf), buflen, skip, false);
}
size_t sg_pcopy_to_buffer(scatterlist* sgl, unsigned nents, void* buf, size_t buflen, u64 skip) {
  return sg_copy_buffer(sgl, nents, buf, buflen, skip, true);
}

// Same walk as sg_copy_buffer, and the result likewise falls short of buflen when the list ends
// early.
size_t sg_zero_buffer(scatterlist* sgl, unsigned nents, size_t buflen, u64 skip) {
  sg_mapping_iter miter;
  sg_miter_start(&miter, sgl, nents, SG_MITER_ATOMIC | SG_MITER_TO_SG);
  if (!sg_miter_skip(&miter, skip)) return 0;
  size_t done = 0;
  while (done < buflen && sg_miter_next(&miter)) {
    const size_t len = miter.length < buflen - done ? miter.length : buflen - done;
    memset(miter.addr, 0, len);
    miter.consumed = len;
    done += len;
  }
  sg_miter_stop(&miter);
  return done;
}

}  // namespace orv
