// The tree core shared by the XArray and the radix tree.  Each level takes 6
// bits of the 32-bit index (64 slots a node), so a tree is at most 6 levels
// high; a head that is not a node holds index 0 alone.
#include "lib/xa_tree.h"

#include "include/kernel/printk.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/string.h"

namespace orv::xa_tree {

namespace {

// The read-side section of a lock-free walk: nodes freed meanwhile stay
// readable until it ends.
struct read_section {
  read_section() { rcu_read_lock(); }
  ~read_section() { rcu_read_unlock(); }
  read_section(const read_section&) = delete;
  read_section& operator=(const read_section&) = delete;
};

inline unsigned slot_of(const radix_tree_node* node, u32 index) { return (index >> node->shift) & XA_CHUNK_MASK; }

inline void* node_entry(const radix_tree_node* node) { return xa_mk_node(node); }

void init_node(radix_tree_node* node, xarray* xa, radix_tree_node* parent, unsigned shift, unsigned offset,
               const policy& p) {
  node->shift = static_cast<u8>(shift);
  node->offset = static_cast<u8>(offset);
  node->count = 0;
  node->nr_values = 0;
  node->parent = parent;
  node->array = xa;
  // Slots and tags are clear: the cache's constructor and every free clear them.
  if (p.track_free)
    for (unsigned w = 0; w < XA_MARK_LONGS; ++w) node->tags[XA_FREE_MARK][w] = ~0UL;
}

// Adds one level above the head; 0 or -12.
int grow_one(xarray* xa, const policy& p, node_source* src) {
  void* head = xa->xa_head;
  radix_tree_node* node = src->alloc(src);
  if (!node) return -ENOMEM;
  const unsigned shift = xa_is_node(head) ? xa_to_node(head)->shift + XA_CHUNK_SHIFT : 0;
  init_node(node, xa, nullptr, shift, 0, p);
  if (!head && p.zero_busy) head = XA_ZERO_ENTRY;  // an empty array reserving 0 holds a zero entry there
  if (head) {
    node->slots[0] = head;
    node->count = 1;
    if (xa_is_value(head)) node->nr_values = 1;
    // Slot 0's tags are the array's.
    for (unsigned mark = 0; mark < XA_MAX_MARKS; ++mark) {
      if (p.track_free && mark == XA_FREE_MARK) {
        if (!xa_marked(xa, XA_FREE_MARK)) {
          __clear_bit(0, node->tags[XA_FREE_MARK]);
          xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
        }
      } else if (xa_marked(xa, mark)) {
        __set_bit(0, node->tags[mark]);
      }
    }
    if (xa_is_node(head)) {
      radix_tree_node* child = xa_to_node(head);
      child->parent = node;
      child->offset = 0;
    }
  } else if (p.track_free) {
    xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
  }
  __atomic_store_n(&xa->xa_head, node_entry(node), __ATOMIC_RELEASE);
  return 0;
}

// Removes node (whose count is 0) and every ancestor that becomes empty.
void delete_empty(xarray* xa, radix_tree_node* node, const policy& p) {
  while (node && node->count == 0) {
    radix_tree_node* parent = node->parent;
    if (parent) {
      parent->slots[node->offset] = nullptr;
      parent->count--;
      // The slot is empty now: free when tracking, no other tag.
      for (unsigned mark = 0; mark < XA_MAX_MARKS; ++mark) {
        if (p.track_free && mark == XA_FREE_MARK) {
          if (!node_tag_get(parent, mark, node->offset)) tag_set(xa, parent, node->offset, mark);
        } else if (node_tag_get(parent, mark, node->offset)) {
          tag_clear(xa, parent, node->offset, mark);
        }
      }
    } else {
      xa->xa_head = nullptr;
      // An empty array: no marks, and free unless index 0 is reserved.
      xa->xa_flags &= ~(XA_FLAGS_MARK(0) | XA_FLAGS_MARK(1) | XA_FLAGS_MARK(2));
      if (p.track_free && !p.zero_busy) xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
    }
    node_free_after_grace(node);
    node = parent;
  }
}

// While the top node holds only slot 0, that slot's entry becomes the head.
void shrink(xarray* xa, const policy& p) {
  for (;;) {
    void* head = xa->xa_head;
    if (!xa_is_node(head)) return;
    radix_tree_node* node = xa_to_node(head);
    if (node->count != 1) return;
    void* entry = node->slots[0];
    if (!entry) return;
    const bool child_is_node = xa_is_node(entry);
    if (!child_is_node && node->shift) return;
    if (!child_is_node && p.keep_leaf) return;
    if (!child_is_node && p.zero_busy && xa_is_zero(entry)) entry = nullptr;
    if (p.track_free && !node_tag_get(node, XA_FREE_MARK, 0)) xa->xa_flags &= ~XA_FLAGS_MARK(XA_FREE_MARK);
    if (child_is_node) xa_to_node(entry)->parent = nullptr;
    __atomic_store_n(&xa->xa_head, entry, __ATOMIC_RELEASE);
    if (!entry && !p.zero_busy) xa->xa_flags &= ~(XA_FLAGS_MARK(1) | XA_FLAGS_MARK(2));
    node->count = 0;
    // A lock-free reader still holding the old top looks again from the head.
    node->slots[0] = child_is_node ? nullptr : XA_RETRY_ENTRY;
    node_free_after_grace(node);
    if (!child_is_node) return;
  }
}

}  // namespace

void* load(const xarray* xa, u32 index) {
  read_section reader;
restart:
  void* entry = __atomic_load_n(&xa->xa_head, __ATOMIC_ACQUIRE);
  if (!xa_is_node(entry)) return index == 0 ? entry : nullptr;
  if (index > head_max_index(entry)) return nullptr;
  while (xa_is_node(entry)) {
    const radix_tree_node* node = xa_to_node(entry);
    entry = __atomic_load_n(&node->slots[slot_of(node, index)], __ATOMIC_ACQUIRE);
    if (xa_is_retry(entry)) goto restart;
  }
  return entry;
}

void** lookup_slot(const xarray* xa, u32 index, radix_tree_node** nodep) {
  void* entry = xa->xa_head;
  *nodep = nullptr;
  if (!xa_is_node(entry)) return index == 0 ? const_cast<void**>(&xa->xa_head) : nullptr;
  if (index > head_max_index(entry)) return nullptr;
  for (;;) {
    radix_tree_node* node = xa_to_node(entry);
    void** slot = &node->slots[slot_of(node, index)];
    if (!xa_is_node(*slot) || node->shift == 0) {
      *nodep = node;
      return node->shift == 0 ? slot : nullptr;
    }
    entry = *slot;
  }
}

int create(xarray* xa, u32 index, const policy& p, node_source* src, bool head_ok, void*** slotp,
           radix_tree_node** nodep) {
  void* head = xa->xa_head;
  if (!xa_is_node(head) && index == 0 && head_ok && !p.keep_leaf && !(p.zero_busy && !head)) {
    *slotp = &xa->xa_head;
    *nodep = nullptr;
    return 0;
  }
  if (!head && !p.zero_busy) {
    // An empty tree gets its top node at the height the index needs.
    radix_tree_node* top = src->alloc(src);
    if (!top) return -ENOMEM;
    unsigned shift = 0;
    while ((u64{index} >> shift) > XA_CHUNK_MASK) shift += XA_CHUNK_SHIFT;
    init_node(top, xa, nullptr, shift, 0, p);
    if (p.track_free) xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
    __atomic_store_n(&xa->xa_head, node_entry(top), __ATOMIC_RELEASE);
  }
  // Grow until index fits (an index-0 path that may not use the head grows once).
  while (!xa_is_node(xa->xa_head) || index > head_max_index(xa->xa_head)) {
    int r = grow_one(xa, p, src);
    if (r) return r;
  }
  radix_tree_node* node = xa_to_node(xa->xa_head);
  while (node->shift) {
    const unsigned offset = slot_of(node, index);
    void* entry = node->slots[offset];
    if (!entry) {
      radix_tree_node* child = src->alloc(src);
      if (!child) return -ENOMEM;
      init_node(child, xa, node, node->shift - XA_CHUNK_SHIFT, offset, p);
      __atomic_store_n(&node->slots[offset], node_entry(child), __ATOMIC_RELEASE);
      node->count++;
      node = child;
    } else {
      if (WARN_ON_ONCE(!xa_is_node(entry))) return -EINVAL;  // an entry above a leaf
      node = xa_to_node(entry);
    }
  }
  *slotp = &node->slots[index & XA_CHUNK_MASK];
  *nodep = node;
  return 0;
}

void* store(xarray* xa, radix_tree_node* node, void** slot, void* entry, const policy& p) {
  void* old = *slot;
  if (!node) {
    // The head holds index 0 alone; its tags are the array's.
    if (!entry) xa->xa_flags &= ~(XA_FLAGS_MARK(1) | XA_FLAGS_MARK(2));
    if (p.track_free) {
      if (!entry && !p.zero_busy)
        xa->xa_flags |= XA_FLAGS_MARK(XA_FREE_MARK);
      else if (entry && !old)
        xa->xa_flags &= ~XA_FLAGS_MARK(XA_FREE_MARK);
    } else if (!entry) {
      xa->xa_flags &= ~XA_FLAGS_MARK(0);
    }
    __atomic_store_n(slot, entry, __ATOMIC_RELEASE);
    return old;
  }
  const unsigned offset = static_cast<unsigned>(slot - node->slots);
  if (!entry) {
    for (unsigned mark = 0; mark < XA_MAX_MARKS; ++mark) {
      if (p.track_free && mark == XA_FREE_MARK) {
        if (!node_tag_get(node, mark, offset)) tag_set(xa, node, offset, mark);
      } else if (node_tag_get(node, mark, offset)) {
        tag_clear(xa, node, offset, mark);
      }
    }
  } else if (!old && p.track_free && node_tag_get(node, XA_FREE_MARK, offset)) {
    tag_clear(xa, node, offset, XA_FREE_MARK);
  }
  __atomic_store_n(slot, entry, __ATOMIC_RELEASE);
  node->count = static_cast<u8>(node->count + (entry ? 1 : 0) - (old ? 1 : 0));
  node->nr_values = static_cast<u8>(node->nr_values + (xa_is_value(entry) ? 1 : 0) - (xa_is_value(old) ? 1 : 0));
  if (!entry && old) {
    if (node->count == 0) delete_empty(xa, node, p);
    shrink(xa, p);
  }
  return old;
}

void tag_set(xarray* xa, radix_tree_node* node, unsigned offset, unsigned mark) {
  while (node) {
    if (test_bit(offset, node->tags[mark])) return;
    __set_bit(offset, node->tags[mark]);
    offset = node->offset;
    node = node->parent;
  }
  xa->xa_flags |= XA_FLAGS_MARK(mark);
}

void tag_clear(xarray* xa, radix_tree_node* node, unsigned offset, unsigned mark) {
  while (node) {
    __clear_bit(offset, node->tags[mark]);
    if (node_any_tag(node, mark)) return;
    offset = node->offset;
    node = node->parent;
  }
  xa->xa_flags &= ~XA_FLAGS_MARK(mark);
}

bool tag_get(const xarray* xa, u32 index, unsigned mark) {
  read_section reader;
restart:
  void* entry = __atomic_load_n(&xa->xa_head, __ATOMIC_ACQUIRE);
  if (!xa_is_node(entry)) return index == 0 && entry && xa_marked(xa, mark);
  if (index > head_max_index(entry)) return false;
  for (;;) {
    const radix_tree_node* node = xa_to_node(entry);
    const unsigned offset = slot_of(node, index);
    if (!node_tag_get(node, mark, offset)) return false;
    entry = __atomic_load_n(&node->slots[offset], __ATOMIC_ACQUIRE);
    if (xa_is_retry(entry)) goto restart;
    if (!xa_is_node(entry) || node->shift == 0) return entry != nullptr;
  }
}

namespace {

// One search over slots: `hit(node, offset)` says whether a slot counts (or
// is to be entered, for a node below it).  Returns as find_marked, or -3
// when the walk met a retry entry and must start again from the head.
template <typename Hit>
int search(const xarray* xa, u32* indexp, u32 max, Hit hit, void** entryp) {
  u64 index = *indexp;
  if (index > max) return 0;
  void* head = __atomic_load_n(&xa->xa_head, __ATOMIC_ACQUIRE);
  if (!xa_is_node(head)) return -2;  // the callers decide for a non-node head
  if (index > head_max_index(head)) return -1;  // bounds: index is already past the tree
  const radix_tree_node* node = xa_to_node(head);
  u64 base = 0;  // the first index the current node covers
  unsigned offset = slot_of(node, static_cast<u32>(index));
  for (;;) {
    unsigned found = offset;
    while (found < XA_CHUNK_SIZE && !hit(node, found)) ++found;
    if (found >= XA_CHUNK_SIZE) {
      // Node exhausted: go on after it, in the parent.
      const u64 next = base + node_span(node);
      if (next > max || next >= kIndexLimit) return 0;
      index = next;
      if (!node->parent) {
        *indexp = static_cast<u32>(index);
        return -1;
      }
      offset = node->offset + 1u;
      node = node->parent;
      base &= ~(node_span(node) - 1);
      continue;
    }
    const u64 slot_start = base + (u64{found} << node->shift);
    if (slot_start > index) index = slot_start;
    if (index > max) return 0;
    void* entry = __atomic_load_n(&node->slots[found], __ATOMIC_ACQUIRE);
    if (xa_is_retry(entry)) return -3;  // a node the tree has shrunk away: walk again
    if (node->shift && xa_is_node(entry)) {
      node = xa_to_node(entry);
      base = slot_start;
      offset = slot_of(node, static_cast<u32>(index));
      continue;
    }
    *indexp = static_cast<u32>(index);
    *entryp = entry;
    return 1;
  }
}

}  // namespace

int find_marked(const xarray* xa, u32* index, u32 max, unsigned mark, void** entry) {
  read_section reader;
  const u32 start = *index;
  int r;
  do {
    *index = start;
    r = search(
        xa, index, max, [mark](const radix_tree_node* n, unsigned off) { return node_tag_get(n, mark, off); },
        entry);
  } while (r == -3);
  if (r != -2) return r;
  // A head that is not a node: index 0 when the array carries the mark.
  if (*index == 0 && xa_marked(xa, mark)) {
    *entry = xa->xa_head;
    return 1;
  }
  if (*index == 0) {
    if (max < 1) return 0;
    *index = 1;
  }
  return -1;
}

bool find_present(const xarray* xa, u32* index, u32 max, void** entry) {
  read_section reader;
  const u32 start = *index;
  int r;
  do {
    *index = start;
    r = search(
        xa, index, max, [](const radix_tree_node* n, unsigned off) { return n->slots[off] != nullptr; }, entry);
  } while (r == -3);
  if (r == 1) return true;
  if (r == -2 && *index == 0 && xa->xa_head) {
    *entry = xa->xa_head;
    return true;
  }
  return false;
}

namespace {
void free_subtree(radix_tree_node* node) {
  if (node->shift) {
    for (unsigned i = 0; i < XA_CHUNK_SIZE; ++i)
      if (xa_is_node(node->slots[i])) free_subtree(xa_to_node(node->slots[i]));
  }
  // Readers still inside look again from the head.
  for (unsigned i = 0; i < XA_CHUNK_SIZE; ++i) node->slots[i] = XA_RETRY_ENTRY;
  node_free_after_grace(node);
}
}  // namespace

void destroy_nodes(xarray* xa) {
  void* head = xa->xa_head;
  xa->xa_head = nullptr;
  if (xa_is_node(head)) free_subtree(xa_to_node(head));
}

}  // namespace orv::xa_tree
