// The XArray's operations: lock-free loads and searches, stores under the
// array's lock with the allocation retry, marks, free-index allocation and
// destruction.
#include "include/kernel/xarray.h"

#include "include/kernel/printk.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/slab.h"
#include "lib/xa_tree.h"

namespace orv {

namespace {

using xa_tree::node_source;
using xa_tree::policy;

// Rebuilt from xa_flags at each operation. With keep_leaf false, index 0 may sit directly in the
// head, so code that looks up a slot must cope with a NULL node.
inline policy policy_of(const xarray* xa) {
  return {.track_free = (xa->xa_flags & XA_FLAGS_TRACK_FREE) != 0,
          .keep_leaf = false,
          .zero_busy = (xa->xa_flags & XA_FLAGS_ZERO_BUSY) != 0};
}

inline void* xa_error(int err) { return xa_mk_internal(err); }

// Nodes come from the cursor's preallocated node, else from the cache
// without sleeping; a failure sends the operation to its retry.
struct xa_source : node_source {
  // Owned by the cursor until the tree takes it; at most one node is held at a time.
  radix_tree_node* prealloc = nullptr;
  gfp_t account = 0;
};

radix_tree_node* xa_source_alloc(node_source* s) {
  auto* src = static_cast<xa_source*>(s);
  // The preallocated node goes first, and the pointer is cleared as it is handed over; otherwise
  // ~cursor would return to the cache a node that is now part of the tree.
  if (src->prealloc) {
    radix_tree_node* node = src->prealloc;
    src->prealloc = nullptr;
    return node;
  }
  return xa_tree::cache_alloc(GFP_NOWAIT | __GFP_NOWARN | src->account);
}

struct cursor {
  xarray* xa;
  xa_source src;
  gfp_t gfp;
  explicit cursor(xarray* array, gfp_t flags) : xa(array), gfp(flags) {
    src.alloc = xa_source_alloc;
    if (array->xa_flags & XA_FLAGS_ACCOUNT) src.account = __GFP_ACCOUNT;
  }
  // A node can be left over when the array changed while nomem() had the lock dropped and the
  // retry needed no new node, or found no free index.
  ~cursor() {
    if (src.prealloc) xa_tree::node_free_unused(src.prealloc);
  }
  // The retry after -12: one node with the caller's flags, the lock dropped
  // around the allocation when those flags allow sleeping.  False: no memory.
  bool nomem() {
    // Once the lock is dropped, every slot and node pointer found earlier is stale, so after true
    // the caller must start its lookup again. This also means the _locked functions may release
    // the caller's lock for a while when gfp allows sleeping.
    const bool may_sleep = radix_tree_gfp_may_sleep(gfp);
    if (may_sleep) xa_unlock(xa);
    radix_tree_node* node = xa_tree::cache_alloc(gfp | src.account);
    if (may_sleep) xa_lock(xa);
    if (!node) return false;
    // Nothing is overwritten here: the source hands out its preallocated node before it can fail,
    // so after a failed allocation the pointer is empty.
    src.prealloc = node;
    return true;
  }
};

// Entries a caller may not store: every internal entry but the zero entry
// (a node-looking or sibling entry would corrupt the tree).
inline bool refused_entry(const void* entry) { return xa_is_internal(entry) && !xa_is_zero(entry); }

// Indices are cast to u32 after this check. Without it 0x100000005 would silently become index 5.
inline bool index_ok(unsigned long index) { return index <= 0xffffffffUL; }

// Stores entry (NULL erases) at index; the previous raw entry or an error.
void* store_raw(xarray* xa, u32 index, void* entry, gfp_t gfp) {
  const policy p = policy_of(xa);
  cursor c(xa, gfp);
  for (;;) {
    void** slot;
    radix_tree_node* node;
    // Erasing creates no path and so needs no memory; a missing path means there was nothing to
    // erase.
    if (!entry) {
      slot = xa_tree::lookup_slot(xa, index, &node);
      if (!slot) return nullptr;
    } else {
      // A zero entry is passed with head_ok false, so at index 0 it is placed in a node and not in
      // the head.
      const int r = xa_tree::create(xa, index, p, &c.src, !xa_is_zero(entry), &slot, &node);
      if (r == -ENOMEM) {
        if (c.nomem()) continue;
        return xa_error(-ENOMEM);
      }
      if (r) return xa_error(r);
    }
    return xa_tree::store(xa, node, slot, entry, p);
  }
}

// Hides reservations: a zero entry reads as NULL to callers, while error entries pass through
// unchanged.
inline void* result(void* old) { return xa_is_zero(old) ? nullptr : old; }

}  // namespace

// Takes no lock. An index above 32 bits reads as empty, not as an error.
void* xa_load(xarray* xa, unsigned long index) {
  if (!index_ok(index)) return nullptr;
  void* entry = xa_tree::load(xa, static_cast<u32>(index));
  return xa_is_zero(entry) ? nullptr : entry;
}

void* xa_store_locked(xarray* xa, unsigned long index, void* entry, gfp_t gfp) {
  if (WARN_ON_ONCE(refused_entry(entry))) return xa_error(-EINVAL);
  if (!index_ok(index)) return xa_error(-EINVAL);
  if (!entry && (xa->xa_flags & XA_FLAGS_TRACK_FREE)) entry = XA_ZERO_ENTRY;  // stays reserved
  return result(store_raw(xa, static_cast<u32>(index), entry, gfp));
}

void* xa_store(xarray* xa, unsigned long index, void* entry, gfp_t gfp) {
  xa_lock(xa);
  void* old = xa_store_locked(xa, index, entry, gfp);
  xa_unlock(xa);
  return old;
}

// Passes a real NULL down, so in a tracking array the index becomes free for allocation again,
// whereas xa_store of NULL keeps it reserved. The gfp of 0 is unused because the erase path does
// not allocate.
void* xa_erase_locked(xarray* xa, unsigned long index) {
  if (!index_ok(index)) return nullptr;
  return result(store_raw(xa, static_cast<u32>(index), nullptr, 0));
}

void* xa_erase(xarray* xa, unsigned long index) {
  xa_lock(xa);
  void* old = xa_erase_locked(xa, index);
  xa_unlock(xa);
  return old;
}

void* xa_cmpxchg_locked(xarray* xa, unsigned long index, void* old, void* entry, gfp_t gfp) {
  if (WARN_ON_ONCE(refused_entry(entry))) return xa_error(-EINVAL);
  if (!index_ok(index)) return xa_error(-EINVAL);
  if (!entry && (xa->xa_flags & XA_FLAGS_TRACK_FREE)) entry = XA_ZERO_ENTRY;
  void* curr = xa_tree::load(xa, static_cast<u32>(index));
  // The comparison uses the visible value, so a reserved index matches an old of NULL. On a
  // mismatch the caller gets the current value and nothing is written.
  if (result(curr) != old) return result(curr);
  // Not reached for a tracking array, where a NULL entry has become a zero entry: swapping NULL
  // for NULL there reserves an empty index.
  if (!entry && !curr) return nullptr;
  void* prev = store_raw(xa, static_cast<u32>(index), entry, gfp);
  if (xa_is_err(prev)) return prev;
  return result(prev);
}

void* xa_cmpxchg(xarray* xa, unsigned long index, void* old, void* entry, gfp_t gfp) {
  xa_lock(xa);
  void* curr = xa_cmpxchg_locked(xa, index, old, entry, gfp);
  xa_unlock(xa);
  return curr;
}

int xa_insert_locked(xarray* xa, unsigned long index, void* entry, gfp_t gfp) {
  if (WARN_ON_ONCE(refused_entry(entry))) return -EINVAL;
  if (!index_ok(index)) return -EINVAL;
  if (!entry) entry = XA_ZERO_ENTRY;
  // Tests the raw entry, so a reserved index is busy even though xa_load shows it as NULL.
  if (xa_tree::load(xa, static_cast<u32>(index))) return -EBUSY;
  void* prev = store_raw(xa, static_cast<u32>(index), entry, gfp);
  return xa_err(prev);
}

int xa_insert(xarray* xa, unsigned long index, void* entry, gfp_t gfp) {
  xa_lock(xa);
  const int r = xa_insert_locked(xa, index, entry, gfp);
  xa_unlock(xa);
  return r;
}

int xa_alloc_locked(xarray* xa, u32* id, void* entry, xa_limit limit, gfp_t gfp) {
  if (WARN_ON_ONCE(refused_entry(entry))) return -EINVAL;
  if (WARN_ON_ONCE(!(xa->xa_flags & XA_FLAGS_TRACK_FREE))) return -EINVAL;
  if (!entry) entry = XA_ZERO_ENTRY;
  // An array reserving index 0 never hands it out, even after index 0 was
  // stored to and erased.
  if ((xa->xa_flags & XA_FLAGS_ZERO_BUSY) && limit.min == 0) limit.min = 1;
  // Also catches a range emptied by the line above: limits 0 to 0 in an array that reserves index
  // 0 become 1 to 0.
  if (limit.min > limit.max) return -EBUSY;
  const policy p = policy_of(xa);
  cursor c(xa, gfp);
  for (;;) {
    u32 index = limit.min;
    void* found;
    // Only 0 means full. A result of -1 is a usable index just past the tree's end: with a lone
    // entry in the head at index 0 and limits 0 to 5, the search gives -1 with index 1, and create
    // grows the tree to hold it.
    if (xa_tree::find_marked(xa, &index, limit.max, XA_FREE_MARK, &found) == 0) return -EBUSY;
    void** slot;
    radix_tree_node* node;
    const int r = xa_tree::create(xa, index, p, &c.src, !xa_is_zero(entry), &slot, &node);
    if (r == -ENOMEM) {
      if (c.nomem()) continue;  // the lock may have been dropped: search again
      return -ENOMEM;
    }
    if (r) return r;
    // Filling the empty slot clears its free tag, which is what keeps the next search from handing
    // out the same index.
    xa_tree::store(xa, node, slot, entry, p);
    *id = index;
    return 0;
  }
}

int xa_alloc(xarray* xa, u32* id, void* entry, xa_limit limit, gfp_t gfp) {
  xa_lock(xa);
  const int r = xa_alloc_locked(xa, id, entry, limit, gfp);
  xa_unlock(xa);
  return r;
}

// Returns 0 for an id found going forward, 1 when the search wrapped round, or a negative error,
// which leaves *next as it was. With limits 1 to 3 and *next 4, the first try fails as 4 > 3, the
// second starts from 1, and if 1 is free the result is 1 with *id 1 and *next 2.
int xa_alloc_cyclic_locked(xarray* xa, u32* id, void* entry, xa_limit limit, u32* next, gfp_t gfp) {
  const u32 min = limit.min;
  if (*next > limit.min) limit.min = *next;
  int ret = xa_alloc_locked(xa, id, entry, limit, gfp);
  // The flag records that *next overflowed to 0 after id 0xffffffff. The search then starts at
  // limit.min without failing first, so the wrap has to be reported from the flag, once.
  if ((xa->xa_flags & XA_FLAGS_ALLOC_WRAPPED) && ret == 0) {
    xa->xa_flags &= ~XA_FLAGS_ALLOC_WRAPPED;
    ret = 1;
  }
  // A second try makes sense only if *next had raised the start; otherwise the whole range was
  // already searched.
  if (ret < 0 && limit.min > min) {
    limit.min = min;
    ret = xa_alloc_locked(xa, id, entry, limit, gfp);
    if (ret == 0) ret = 1;
  }
  if (ret >= 0) {
    *next = *id + 1;
    if (*next == 0) xa->xa_flags |= XA_FLAGS_ALLOC_WRAPPED;
  }
  return ret;
}

int xa_alloc_cyclic(xarray* xa, u32* id, void* entry, xa_limit limit, u32* next, gfp_t gfp) {
  xa_lock(xa);
  const int r = xa_alloc_cyclic_locked(xa, id, entry, limit, next, gfp);
  xa_unlock(xa);
  return r;
}

namespace {
void change_mark(xarray* xa, unsigned long index, xa_mark_t mark, bool set) {
  if (!index_ok(index) || mark >= XA_MAX_MARKS) return;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(xa, static_cast<u32>(index), &node);
  if (!slot || !*slot) return;  // marks live on present entries only
  // An entry in the head has no node to hold its tags, so its marks are kept in xa_flags.
  if (!node) {
    if (set)
      xa->xa_flags |= XA_FLAGS_MARK(mark);
    else
      xa->xa_flags &= ~XA_FLAGS_MARK(mark);
    return;
  }
  const unsigned offset = static_cast<unsigned>(slot - node->slots);
  if (set)
    xa_tree::tag_set(xa, node, offset, mark);
  else if (xa_tree::node_tag_get(node, mark, offset))
    xa_tree::tag_clear(xa, node, offset, mark);
}
}  // namespace

void xa_set_mark_locked(xarray* xa, unsigned long index, xa_mark_t mark) { change_mark(xa, index, mark, true); }
void xa_clear_mark_locked(xarray* xa, unsigned long index, xa_mark_t mark) { change_mark(xa, index, mark, false); }

void xa_set_mark(xarray* xa, unsigned long index, xa_mark_t mark) {
  xa_lock(xa);
  change_mark(xa, index, mark, true);
  xa_unlock(xa);
}

void xa_clear_mark(xarray* xa, unsigned long index, xa_mark_t mark) {
  xa_lock(xa);
  change_mark(xa, index, mark, false);
  xa_unlock(xa);
}

bool xa_get_mark(xarray* xa, unsigned long index, xa_mark_t mark) {
  if (!index_ok(index) || mark >= XA_MAX_MARKS) return false;
  return xa_tree::tag_get(xa, static_cast<u32>(index), mark);
}

// A filter below XA_MAX_MARKS searches by that mark; a larger value accepts any present entry.
// *indexp changes only when an entry is found.
void* xa_find(xarray* xa, unsigned long* indexp, unsigned long max, xa_mark_t filter) {
  if (*indexp > 0xffffffffUL) return nullptr;
  if (max > 0xffffffffUL) max = 0xffffffffUL;
  u32 index = static_cast<u32>(*indexp);
  for (;;) {
    void* entry = nullptr;
    bool found;
    if (filter < XA_MAX_MARKS)
      found = xa_tree::find_marked(xa, &index, static_cast<u32>(max), filter, &entry) == 1;
    else
      found = xa_tree::find_present(xa, &index, static_cast<u32>(max), &entry);
    if (!found) return nullptr;
    // Free slots and reserved indices hold no entry to report.
    if (entry && !xa_is_zero(entry)) {
      *indexp = index;
      return entry;
    }
    // Checked before the increment: with max 0xffffffff the u32 index would wrap to 0 and the
    // search would start over.
    if (index >= max) return nullptr;
    ++index;
  }
}

void* xa_find_after(xarray* xa, unsigned long* indexp, unsigned long max, xa_mark_t filter) {
  // Rules out an empty remainder, such as *indexp 7 with max 7, and keeps the + 1 below within 32
  // bits.
  if (*indexp >= 0xffffffffUL || *indexp >= max) return nullptr;
  unsigned long index = *indexp + 1;
  void* entry = xa_find(xa, &index, max, filter);
  if (entry) *indexp = index;
  return entry;
}

// Packs the entries into dst without their indices; dst needs room for n pointers. Each step is a
// separate search, so unless the caller holds the lock the result may mix states of a changing
// array.
unsigned int xa_extract(xarray* xa, void** dst, unsigned long start, unsigned long max, unsigned int n,
                        xa_mark_t filter) {
  if (!n) return 0;
  unsigned int i = 0;
  unsigned long index = start;
  for (void* entry = xa_find(xa, &index, max, filter); entry && i < n;
       entry = i < n ? xa_find_after(xa, &index, max, filter) : nullptr)
    dst[i++] = entry;
  return i;
}

void xa_destroy(xarray* xa) {
  // Declared before the lock is taken, so interrupts stay masked until after xa_unlock.
  irq_masked masked;
  xa_lock(xa);
  xa_tree::destroy_nodes(xa);
  xa->xa_flags &= ~(XA_FLAGS_MARK(0) | XA_FLAGS_MARK(1) | XA_FLAGS_MARK(2));
  // An empty tracking array must show index 0 as free again, or the next allocation would miss it.
  // An array that reserves index 0 leaves the mark clear.
  if ((xa->xa_flags & XA_FLAGS_TRACK_FREE) && !(xa->xa_flags & XA_FLAGS_ZERO_BUSY))
    xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
  xa_unlock(xa);
}

// Empties the range of indices under node. The caller holds the lock. The array, policy and range
// are read up front because the removals may free node itself.
void xa_delete_node(xa_node* node, xa_update_node_t update) {
  xarray* xa = node->array;
  const policy p = policy_of(xa);
  // The node's first index, from its slot in each parent up to the head.
  u64 first = 0;
  // For example, a leaf with shift 0 at offset 3 of a root with shift 6 starts at 3 << 6 = 192;
  // with 64 slots to a node its last index is 255.
  for (const radix_tree_node* n = node; n->parent; n = n->parent) first += u64{n->offset} << n->parent->shift;
  u64 last = first + xa_tree::node_span(node) - 1;
  // A high node can span more than the 32-bit index space, and the cast below would cut the value
  // short.
  if (last > 0xffffffffull) last = 0xffffffffull;
  u32 index = static_cast<u32>(first);
  void* entry;
  // Each removal may free nodes and shrink the array, so every entry is
  // found again from the head by its index.
  while (xa_tree::find_present(xa, &index, static_cast<u32>(last), &entry)) {
    radix_tree_node* leaf;
    void** slot = xa_tree::lookup_slot(xa, index, &leaf);
    // Called before the store, which may free the leaf. An entry in the head has no leaf to
    // report.
    if (update && leaf) update(leaf);
    xa_tree::store(xa, leaf, slot, nullptr, p);
    // Stops before ++index could pass the range, or wrap to 0 when last is 0xffffffff.
    if (index == last) break;
    ++index;
  }
}

}  // namespace orv
