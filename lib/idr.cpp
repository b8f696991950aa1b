// ID allocators: the IDR on the radix tree, the IDA on the XArray.
#include "include/kernel/idr.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "lib/xa_tree.h"

namespace orv {

namespace {

// Hands out integer ids in two ways. The IDR half maps an id to a pointer: allocation searches
// XA_FREE_MARK for a free index, creates its slot and stores the pointer there, while lookup,
// removal and replacement go straight to the slot. The IDA half records just which ids are taken,
// in chunks of IDA_BITMAP_BITS ids; a chunk is a value entry held in the slot itself or an
// allocated ida_bitmap, and its free mark says that it still has room. The IDA entry points do
// their tree work under irq_masked, whereas the IDR functions take no lock of their own.
constexpr unsigned long kIntMax = 0x7fffffffUL;

constexpr xa_tree::policy kIdrPolicy = {.track_free = true, .keep_leaf = true, .zero_busy = false};

// Carries the caller's gfp flags through the tree code, whose alloc callback receives nothing but
// the node_source pointer.
struct idr_source : xa_tree::node_source {
  gfp_t gfp;
};

// The radix tree's node rule, with the caller's flags.
radix_tree_node* idr_node_alloc(xa_tree::node_source* s) {
  // The downcast holds because idr_get_free installs this callback on an idr_source and nowhere
  // else.
  return xa_tree::radix_node_alloc(static_cast<idr_source*>(s)->gfp);
}

// An empty slot means a free id, so a null pointer is stored as XA_ZERO_ENTRY to keep its id
// allocated.
inline void* stored(void* ptr) { return ptr ? ptr : XA_ZERO_ENTRY; }
// Undoes stored(). A null result from idr_find can therefore mean a free id or an id allocated
// with a null pointer.
inline void* shown(void* entry) { return xa_is_zero(entry) ? nullptr : entry; }
}  // namespace

// On entry *index is the lowest acceptable index; on success it becomes the index found, and on
// failure it is left alone. The caller must then store an entry in the returned slot to claim the
// index. Errors come back as ERR_PTR values.
void** idr_get_free(radix_tree_root* root, u32* index, u32 max, gfp_t gfp, radix_tree_node** node) {
  // The free tags lead to the lowest free index; past the tree's range every
  // index is free.
  u32 start = *index;
  void* entry;
  // Just a result of 0 means that nothing is free up to max. A negative result reports a free
  // index beyond the present tree, which create() can still reach.
  if (start > max || xa_tree::find_marked(root, &start, max, XA_FREE_MARK, &entry) == 0)
    return static_cast<void**>(ERR_PTR(-ENOSPC));
  idr_source src;
  src.alloc = idr_node_alloc;
  src.gfp = gfp;
  void** slot;
  // Index 0 too lives in a node: the head never holds an id.
  const int r = xa_tree::create(root, start, kIdrPolicy, &src, false, &slot, node);
  if (r) return static_cast<void**>(ERR_PTR(r));
  *index = start;
  return slot;
}

// Both *nextid and max are real ids, and max is inclusive. The tree works on id - idr_base;
// *nextid gets the new id on success and keeps its value on failure, which idr_alloc_cyclic relies
// on for its second try.
int idr_alloc_u32(idr* idr, void* ptr, u32* nextid, unsigned long max, gfp_t gfp) {
  // Internal entries are the tree's own markers, so a caller's pointer that looks like one cannot
  // be stored.
  BUG_ON(xa_is_internal(ptr));
  xarray* rt = &idr->idr_rt;
  if (WARN_ON_ONCE(!(rt->xa_flags & ROOT_IS_IDR))) rt->xa_flags |= IDR_RT_MARKER;
  const unsigned long base = idr->idr_base;
  // The clamp and the test against base ensure that max - base neither wraps nor loses bits when
  // narrowed to u32.
  if (max > 0xffffffffUL) max = 0xffffffffUL;
  if (max < base) return -ENOSPC;
  // A request below the base starts at index 0: with idr_base 1 and *nextid 0, the first id handed
  // out is 1.
  u32 index = *nextid < base ? 0 : static_cast<u32>(*nextid - base);
  radix_tree_node* node;
  void** slot = idr_get_free(rt, &index, static_cast<u32>(max - base), gfp, &node);
  if (IS_ERR(slot)) return static_cast<int>(PTR_ERR(slot));
  xa_tree::store(rt, node, slot, stored(ptr), kIdrPolicy);
  *nextid = static_cast<u32>(index + base);
  return 0;
}

int idr_alloc(idr* idr, void* ptr, int start, int end, gfp_t gfp) {
  if (WARN_ON_ONCE(start < 0)) return -EINVAL;
  u32 id = static_cast<u32>(start);
  // end is exclusive, and zero or less means no limit but INT_MAX. With start 5 and end 8 the
  // candidates are 5, 6 and 7.
  const unsigned long max = end > 0 ? static_cast<unsigned long>(end) - 1 : kIntMax;
  const int r = idr_alloc_u32(idr, ptr, &id, max, gfp);
  if (r) return r;
  return static_cast<int>(id);
}

int idr_alloc_cyclic(idr* idr, void* ptr, int start, int end, gfp_t gfp) {
  if (WARN_ON_ONCE(start < 0)) return -EINVAL;
  const unsigned long max = end > 0 ? static_cast<unsigned long>(end) - 1 : kIntMax;
  u32 id = idr->idr_next;
  // After id 0x7fffffff is handed out idr_next becomes 0x80000000, which this test sends back to
  // start.
  if (id < static_cast<u32>(start) || id > kIntMax) id = static_cast<u32>(start);
  int err = idr_alloc_u32(idr, ptr, &id, max, gfp);
  // The upper part of the range is used up, so the search wraps round to start. With start 1, end
  // 4 and idr_next 4, the first try fails and the second looks at 1 to 3. If the first try already
  // began at start, a second would find nothing new.
  if (err == -ENOSPC && id > static_cast<u32>(start)) {
    id = static_cast<u32>(start);
    err = idr_alloc_u32(idr, ptr, &id, max, gfp);
  }
  if (err) return err;
  idr->idr_next = id + 1;
  return static_cast<int>(id);
}

void* idr_find(const idr* idr, unsigned long id) {
  // Checked before the subtraction is narrowed: otherwise an id below the base, or one too large,
  // could alias another index.
  if (id < idr->idr_base || id - idr->idr_base > 0xffffffffUL) return nullptr;
  return shown(xa_tree::load(&idr->idr_rt, static_cast<u32>(id - idr->idr_base)));
}

void* idr_remove(idr* idr, unsigned long id) {
  if (id < idr->idr_base || id - idr->idr_base > 0xffffffffUL) return nullptr;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(&idr->idr_rt, static_cast<u32>(id - idr->idr_base), &node);
  // An empty slot is an id that was not allocated. One allocated with a null pointer holds
  // XA_ZERO_ENTRY and passes.
  if (!slot || !*slot) return nullptr;
  return shown(xa_tree::store(&idr->idr_rt, node, slot, nullptr, kIdrPolicy));
}

// Replaces the pointer of an id that is already allocated and does not allocate one: a free id
// gives ERR_PTR(-ENOENT).
void* idr_replace(idr* idr, void* ptr, unsigned long id) {
  BUG_ON(xa_is_internal(ptr));
  if (id < idr->idr_base || id - idr->idr_base > 0xffffffffUL) return ERR_PTR(-ENOENT);
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(&idr->idr_rt, static_cast<u32>(id - idr->idr_base), &node);
  if (!slot || !*slot) return ERR_PTR(-ENOENT);
  return shown(xa_tree::store(&idr->idr_rt, node, slot, stored(ptr), kIdrPolicy));
}

int idr_for_each(const idr* idr, int (*fn)(int id, void* p, void* data), void* data) {
  u32 index = 0;
  void* entry;
  while (xa_tree::find_present(&idr->idr_rt, &index, 0xffffffffu, &entry)) {
    const unsigned long id = index + static_cast<unsigned long>(idr->idr_base);
    if (WARN_ON_ONCE(id > kIntMax)) break;
    // A non-zero result from fn ends the walk and is passed on. Ids allocated with null are
    // visited too, with p null.
    const int ret = fn(static_cast<int>(id), shown(entry), data);
    if (ret) return ret;
    // Incrementing the last index would wrap to 0 and start the walk again.
    if (index == 0xffffffffu) break;
    ++index;
  }
  return 0;
}

void* idr_get_next(const idr* idr, int* nextid) {
  const unsigned long base = idr->idr_base;
  unsigned long id = *nextid < 0 ? 0 : static_cast<unsigned long>(*nextid);
  u32 index = id < base ? 0 : static_cast<u32>(id - base);
  void* entry;
  while (xa_tree::find_present(&idr->idr_rt, &index, 0xffffffffu, &entry)) {
    // Ids holding a null pointer are skipped, because null is this function's result for the end
    // of the walk. *nextid is set to the id found, so the caller must add one before asking for
    // the next.
    if (!xa_is_zero(entry)) {
      id = index + base;
      if (WARN_ON_ONCE(id > kIntMax)) return nullptr;
      *nextid = static_cast<int>(id);
      return entry;
    }
    if (index == 0xffffffffu) break;
    ++index;
  }
  return nullptr;
}

bool idr_is_empty(const idr* idr) {
  return idr->idr_rt.xa_head == nullptr && radix_tree_tagged(&idr->idr_rt, XA_FREE_MARK);
}

void idr_destroy(idr* idr) {
  xa_tree::destroy_nodes(&idr->idr_rt);
  // With the free mark back on the root, searches again see free indexes and idr_is_empty can
  // hold.
  idr->idr_rt.xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
}

// --- IDA ---

namespace {

constexpr xa_tree::policy kIdaPolicy = {.track_free = true, .keep_leaf = false, .zero_busy = false};

// IDA chunks need XArray nodes; a shortage is retried with the caller's
// flags without leaving the masked section.
struct ida_source : xa_tree::node_source {
  // A node obtained with the caller's flags, handed out once by ida_node_alloc.
  radix_tree_node* prealloc = nullptr;
};

radix_tree_node* ida_node_alloc(xa_tree::node_source* s) {
  auto* src = static_cast<ida_source*>(s);
  if (src->prealloc) {
    radix_tree_node* node = src->prealloc;
    src->prealloc = nullptr;
    return node;
  }
  return xa_tree::cache_alloc(GFP_NOWAIT | __GFP_NOWARN);
}

// Sets the chunk's free mark to `free`.
void mark_chunk(xarray* xa, u32 index, bool free) {
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(xa, index, &node);
  if (!slot) return;
  // Without a node the entry sits in the root's head, so its mark is kept in the root's flags.
  if (!node) {
    if (free)
      xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
    else
      xa->xa_flags &= ~XA_FLAGS_MARK(XA_FREE_MARK);
    return;
  }
  const unsigned offset = static_cast<unsigned>(slot - node->slots);
  const bool now = xa_tree::node_tag_get(node, XA_FREE_MARK, offset);
  if (free && !now) xa_tree::tag_set(xa, node, offset, XA_FREE_MARK);
  if (!free && now) xa_tree::tag_clear(xa, node, offset, XA_FREE_MARK);
}

// Stores a chunk at index; 0 or -12.
int store_chunk(xarray* xa, u32 index, void* chunk, bool full, gfp_t gfp) {
  ida_source src;
  src.alloc = ida_node_alloc;
  for (;;) {
    void** slot;
    radix_tree_node* node;
    const int r = xa_tree::create(xa, index, kIdaPolicy, &src, true, &slot, &node);
    // create() ran out of nodes and had no spare: fetch one with the caller's flags and try again.
    // If that fails too, -ENOMEM is returned.
    if (r == -ENOMEM && !src.prealloc) {
      src.prealloc = xa_tree::cache_alloc(gfp);
      if (src.prealloc) continue;
    }
    if (src.prealloc) xa_tree::node_free_unused(src.prealloc);
    if (r) return r;
    xa_tree::store(xa, node, slot, chunk, kIdaPolicy);
    // Set after the store so that it has the last word. For the IDA the mark means that the chunk
    // has a free bit, not that the slot is empty.
    mark_chunk(xa, index, !full);
    return 0;
  }
}

inline bool chunk_full(const ida_bitmap* b) { return find_first_zero_bit(b->bitmap, IDA_BITMAP_BITS) >= IDA_BITMAP_BITS; }

}  // namespace

// Finds the lowest free id in min .. max, both inclusive. The inner loop walks the free-marked
// chunks; the outer one repeats the search when a bitmap had to be allocated outside the masked
// section.
int ida_alloc_range(ida* ida, unsigned int min, unsigned int max, gfp_t gfp) {
  if (min > kIntMax) return -ENOSPC;
  if (max > kIntMax) max = kIntMax;
  if (min > max) return -ENOSPC;
  xarray* xa = &ida->xa;
  ida_bitmap* spare = nullptr;  // a chunk allocated outside the masked section
  for (;;) {
    int result = -ENOSPC;
    bool want_chunk = false;
    {
      irq_masked masked;
      u32 index = min / IDA_BITMAP_BITS;
      unsigned bit = min % IDA_BITMAP_BITS;
      for (;;) {
        void* entry = nullptr;
        const u32 first = index;
        const int found = xa_tree::find_marked(xa, &index, max / IDA_BITMAP_BITS, XA_FREE_MARK, &entry);
        if (found == 0) break;
        if (found < 0) entry = nullptr;  // past the tree: no chunk yet
        // The starting bit belongs to min's own chunk; a later chunk is searched from bit 0.
        if (index != first) bit = 0;
        const u64 base = static_cast<u64>(index) * IDA_BITMAP_BITS;
        if (base + bit > max) break;
        if (xa_is_value(entry)) {
          unsigned long v = xa_to_value(entry);
          if (bit < IDA_VALUE_BITS) {
            while (bit < IDA_VALUE_BITS && ((v >> bit) & 1)) ++bit;
            if (bit < IDA_VALUE_BITS) {
              if (base + bit > max) break;
              store_chunk(xa, index, xa_mk_value(v | (1UL << bit)), false, gfp);  // in place: no node needed
              result = static_cast<int>(base + bit);
              break;
            }
          }
          // No bit left among the 31: the chunk becomes a bitmap.
          ida_bitmap* b = spare;
          // Ownership moves to b, so the kfree(spare) at the end cannot free a chunk that is in
          // the tree.
          spare = nullptr;
          if (!b) b = static_cast<ida_bitmap*>(kzalloc(sizeof(ida_bitmap), GFP_NOWAIT | __GFP_NOWARN));
          if (!b) {
            want_chunk = true;
            break;
          }
          // The ids already taken in the value chunk keep their bits in the bitmap. The code below
          // then looks for a free bit as in any other bitmap.
          b->bitmap[0] = v & ((1UL << IDA_VALUE_BITS) - 1);
          store_chunk(xa, index, b, false, gfp);
          entry = b;
        }
        if (entry) {
          auto* b = static_cast<ida_bitmap*>(entry);
          bit = static_cast<unsigned>(find_next_zero_bit(b->bitmap, IDA_BITMAP_BITS, bit));
          // The free mark covers the whole chunk, but its free bits may lie below the starting
          // one: starting at bit 40 is no use if just bit 5 is free.
          if (bit >= IDA_BITMAP_BITS) {
            // Nothing free from the starting bit: the next free-marked chunk.
            if (index >= max / IDA_BITMAP_BITS) break;
            ++index;
            bit = 0;
            continue;
          }
          if (base + bit > max) break;
          __set_bit(bit, b->bitmap);
          // A full chunk loses its mark, so later searches pass over it until ida_free sets the
          // mark again.
          if (chunk_full(b)) mark_chunk(xa, index, false);
          result = static_cast<int>(base + bit);
          break;
        }
        // No chunk yet: a value chunk for the low bits, else a bitmap.
        if (bit < IDA_VALUE_BITS) {
          const int r = store_chunk(xa, index, xa_mk_value(1UL << bit), false, gfp);
          result = r ? r : static_cast<int>(base + bit);
          break;
        }
        ida_bitmap* b = spare;
        spare = nullptr;
        if (!b) b = static_cast<ida_bitmap*>(kzalloc(sizeof(ida_bitmap), GFP_NOWAIT | __GFP_NOWARN));
        if (!b) {
          want_chunk = true;
          break;
        }
        __set_bit(bit, b->bitmap);
        const int r = store_chunk(xa, index, b, false, gfp);
        // A failed store leaves the bitmap outside the tree, so it is still owned here.
        if (r) kfree(b);
        result = r ? r : static_cast<int>(base + bit);
        break;
      }
    }
    if (!want_chunk) {
      kfree(spare);  // a preallocated chunk that ended up unused
      return result;
    }
    spare = static_cast<ida_bitmap*>(kzalloc(sizeof(ida_bitmap), gfp));
    if (!spare) return -ENOMEM;
    // ... and the search starts again from min.
  }
}

void ida_free(ida* ida, unsigned int id) {
  if (id > kIntMax) return;
  xarray* xa = &ida->xa;
  const u32 index = id / IDA_BITMAP_BITS;
  const unsigned bit = id % IDA_BITMAP_BITS;
  bool allocated = false;
  {
    irq_masked masked;
    radix_tree_node* node;
    void** slot = xa_tree::lookup_slot(xa, index, &node);
    void* entry = slot ? *slot : nullptr;
    if (xa_is_value(entry)) {
      const unsigned long v = xa_to_value(entry);
      if (bit < IDA_VALUE_BITS && ((v >> bit) & 1)) {
        allocated = true;
        const unsigned long left = v & ~(1UL << bit);
        // The last id of a value chunk empties the slot instead of leaving a value of 0: v 0x4
        // with bit 2 cleared leaves nothing.
        if (left)
          xa_tree::store(xa, node, slot, xa_mk_value(left), kIdaPolicy);
        else
          xa_tree::store(xa, node, slot, nullptr, kIdaPolicy);
      }
    } else if (entry && !xa_is_internal(entry)) {
      auto* b = static_cast<ida_bitmap*>(entry);
      if (test_bit(bit, b->bitmap)) {
        allocated = true;
        __clear_bit(bit, b->bitmap);
        mark_chunk(xa, index, true);
        if (bitmap_empty(b->bitmap, IDA_BITMAP_BITS)) {
          // Taken out of the tree before it is freed, so that no slot points to freed memory.
          xa_tree::store(xa, node, slot, nullptr, kIdaPolicy);
          kfree(b);
        }
      }
    }
  }
  if (!allocated) WARN(1, "ida_free called for id=%d which is not allocated.\n", id);
}

void ida_destroy(ida* ida) {
  xarray* xa = &ida->xa;
  irq_masked masked;
  u32 index = 0;
  void* entry;
  while (xa_tree::find_present(xa, &index, 0xffffffffu, &entry)) {
    // Bitmaps are separate allocations and must go while the slots still lead to them; value
    // chunks live in the slot and need no freeing.
    if (!xa_is_value(entry) && !xa_is_internal(entry)) kfree(entry);
    if (index == 0xffffffffu) break;
    ++index;
  }
  xa_tree::destroy_nodes(xa);
  xa->xa_flags &= ~(XA_FLAGS_MARK(0) | XA_FLAGS_MARK(1) | XA_FLAGS_MARK(2));
  xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
}

}  // namespace orv
