// The range allocator.  See include/drm/drm_mm.h for the shape; the notes
// here say how the trees are kept.
//
// A hole is owned by the node before it: its start is that node's end and
// its size is recorded in the node's free_size.  Nodes with a hole sit in two
// trees: free_by_size (a larger hole to the left, so the cached leftmost is
// the largest) and free_by_addr (by hole start, each node knowing the largest
// hole of its subtree in subtree_max_free).  Allocated nodes sit in the
// interval tree by start, each knowing the largest last unit of its subtree.
//
// For aligned requests both hole trees also keep, per alignment class 2^k,
// the largest capacity of a hole in each subtree: the hole's size less the
// units from its start to the next multiple of 2^k.  A node of alignment A
// fits a hole only if the capacity for the largest class dividing A is at
// least its size, so the searches after the first candidate skip subtrees
// (and holes) that cannot hold it and still reach the same hole first.  The
// skipping is used without a colour callback only, since a callback may move
// a hole's bounds.
#include "include/drm/drm_mm.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

inline u64 node_last(const drm_mm_node* node) { return node->start + node->size - 1; }
inline u64 max64(u64 a, u64 b) { return a > b ? a : b; }
inline u64 min64(u64 a, u64 b) { return a < b ? a : b; }

inline drm_mm_node* next_node(const drm_mm_node* node) {
  return list_entry(node->node_list.next, drm_mm_node, node_list);
}
inline drm_mm_node* prev_node(const drm_mm_node* node) {
  return list_entry(node->node_list.prev, drm_mm_node, node_list);
}

inline drm_mm_node* interval_node(const rb_node* rb) { return rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb); }
inline drm_mm_node* size_node(const rb_node* rb) {
  return rb ? rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_size) : nullptr;
}
inline drm_mm_node* addr_node(const rb_node* rb) {
  return rb ? rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_addr) : nullptr;
}
inline u64 subtree_max_free(const rb_node* rb) { return rb ? addr_node(rb)->subtree_max_free : 0; }

constexpr int kClasses = DRM_MM_ALIGN_CLASSES;

// The largest node aligned to 2^DRM_MM_ALIGN_SHIFTS[c] the hole after node
// could hold (0: none), at most DRM_MM_ALIGNED_MAX as the trees record it.
// Requests of that size or more do not use the classes, so for the others
// "recorded >= size" is exactly "capacity >= size".
inline u32 capacity_of(u64 hole_start, u64 hole_size, int c) {
  const u64 mask = (u64{1} << DRM_MM_ALIGN_SHIFTS[c]) - 1;
  const u64 pad = (0 - hole_start) & mask;
  const u64 capacity = hole_size > pad ? hole_size - pad : 0;
  return capacity < DRM_MM_ALIGNED_MAX ? static_cast<u32>(capacity) : DRM_MM_ALIGNED_MAX;
}
inline u32 hole_capacity(const drm_mm_node* node, int c) {
  return capacity_of(__drm_mm_hole_node_start(node), node->free_size, c);
}

// --- augmented values -------------------------------------------------------

u64 compute_subtree_last(const drm_mm_node* node) {
  u64 last = node_last(node);
  if (node->rb.rb_left) last = max64(last, interval_node(node->rb.rb_left)->__subtree_last);
  if (node->rb.rb_right) last = max64(last, interval_node(node->rb.rb_right)->__subtree_last);
  return last;
}

void interval_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    drm_mm_node* node = interval_node(rb);
    u64 last = compute_subtree_last(node);
    if (node->__subtree_last == last) break;
    node->__subtree_last = last;
    rb = rb_parent(rb);
  }
}
void interval_copy(rb_node* old_rb, rb_node* new_rb) {
  interval_node(new_rb)->__subtree_last = interval_node(old_rb)->__subtree_last;
}
void interval_rotate(rb_node* old_rb, rb_node* new_rb) {
  drm_mm_node* old_top = interval_node(old_rb);
  interval_node(new_rb)->__subtree_last = old_top->__subtree_last;
  old_top->__subtree_last = compute_subtree_last(old_top);
}
constexpr rb_augment_callbacks kIntervalAugment = {interval_propagate, interval_copy, interval_rotate};

u64 compute_max_free(const drm_mm_node* node) {
  return max64(node->free_size,
               max64(subtree_max_free(node->rb_free_addr.rb_left), subtree_max_free(node->rb_free_addr.rb_right)));
}

// The aligned capacities of the subtrees of one hole tree (ByAddr: the tree
// by start, else the tree by size).
template <bool ByAddr>
struct aligned_aug {
  static drm_mm_node* of(const rb_node* rb) { return ByAddr ? addr_node(rb) : size_node(rb); }
  static u32* vals(drm_mm_node* n) { return ByAddr ? n->subtree_max_aligned_by_addr : n->subtree_max_aligned_by_size; }
  static const u32* vals(const drm_mm_node* n) {
    return ByAddr ? n->subtree_max_aligned_by_addr : n->subtree_max_aligned_by_size;
  }
  static const rb_node* link(const drm_mm_node* n) { return ByAddr ? &n->rb_free_addr : &n->rb_free_size; }
  static u32 sub(const rb_node* rb, int c) { return rb ? vals(of(rb))[c] : 0; }
  // Recomputes node's values from its own hole and its children; true when
  // one changed.  The classes are unrolled so that their shifts are
  // constants, and the hole and the children are read once.
  static bool update(drm_mm_node* node) {
    static constexpr u32 kNone[kClasses] = {};
    const rb_node* rb = link(node);
    const u32* left = rb->rb_left ? vals(of(rb->rb_left)) : kNone;
    const u32* right = rb->rb_right ? vals(of(rb->rb_right)) : kNone;
    const u64 hole_start = __drm_mm_hole_node_start(node);
    const u64 hole_size = node->free_size;
    u32* v = vals(node);
    bool changed = false;
#pragma GCC unroll 4
    for (int c = 0; c < kClasses; c++) {
      u32 m = capacity_of(hole_start, hole_size, c);
      if (left[c] > m) m = left[c];
      if (right[c] > m) m = right[c];
      if (v[c] != m) {
        v[c] = m;
        changed = true;
      }
    }
    return changed;
  }
  static void copy(const drm_mm_node* from, drm_mm_node* to) {
    for (int c = 0; c < kClasses; c++) vals(to)[c] = vals(from)[c];
  }
  // Raises an ancestor's values for a hole that goes below it.
  // True when one value rose.
  static bool raise(drm_mm_node* up, const drm_mm_node* node) {
    bool raised = false;
    for (int c = 0; c < kClasses; c++)
      if (vals(up)[c] < vals(node)[c]) {
        vals(up)[c] = vals(node)[c];
        raised = true;
      }
    return raised;
  }
  static void own(drm_mm_node* node) {
    const u64 hole_start = __drm_mm_hole_node_start(node);
#pragma GCC unroll 4
    for (int c = 0; c < kClasses; c++) vals(node)[c] = capacity_of(hole_start, node->free_size, c);
  }

  // The next hole after entry in the tree's order (Left: towards the left)
  // whose capacity for class c is at least size; none when there is none.
  static bool fits(const rb_node* rb, int c, u64 size) { return hole_capacity(of(rb), c) >= size; }
  static bool sub_fits(const rb_node* rb, int c, u64 size) { return sub(rb, c) >= size; }
  template <bool Left>
  static const rb_node* near_child(const rb_node* rb) { return Left ? rb->rb_right : rb->rb_left; }
  template <bool Left>
  static const rb_node* far_child(const rb_node* rb) { return Left ? rb->rb_left : rb->rb_right; }
  // The first fitting hole in rb's subtree (which holds one), in the
  // direction of travel: Left travels towards the left, so it is the
  // rightmost.
  template <bool Left>
  static drm_mm_node* first_in(const rb_node* rb, int c, u64 size) {
    for (;;) {
      const rb_node* near = near_child<Left>(rb);
      if (near && sub_fits(near, c, size)) {
        rb = near;
        continue;
      }
      if (fits(rb, c, size)) return of(rb);
      rb = far_child<Left>(rb);
    }
  }
  template <bool Left>
  static drm_mm_node* next(const drm_mm_node* entry, int c, u64 size) {
    const rb_node* rb = link(entry);
    const rb_node* far = far_child<Left>(rb);
    if (far && sub_fits(far, c, size)) return first_in<Left>(far, c, size);
    for (const rb_node* parent; (parent = rb_parent(rb)); rb = parent) {
      if (rb != near_child<Left>(parent)) continue;
      if (fits(parent, c, size)) return of(parent);
      far = far_child<Left>(parent);
      if (far && sub_fits(far, c, size)) return first_in<Left>(far, c, size);
    }
    return nullptr;
  }
};
using addr_aligned = aligned_aug<true>;
using size_aligned = aligned_aug<false>;

void addr_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    drm_mm_node* node = addr_node(rb);
    u64 max_free = compute_max_free(node);
    const bool aligned_changed = addr_aligned::update(node);
    if (node->subtree_max_free == max_free && !aligned_changed) break;
    node->subtree_max_free = max_free;
    rb = rb_parent(rb);
  }
}
void addr_copy(rb_node* old_rb, rb_node* new_rb) {
  addr_node(new_rb)->subtree_max_free = addr_node(old_rb)->subtree_max_free;
  addr_aligned::copy(addr_node(old_rb), addr_node(new_rb));
}
void addr_rotate(rb_node* old_rb, rb_node* new_rb) {
  drm_mm_node* old_top = addr_node(old_rb);
  addr_node(new_rb)->subtree_max_free = old_top->subtree_max_free;
  addr_aligned::copy(old_top, addr_node(new_rb));
  old_top->subtree_max_free = compute_max_free(old_top);
  addr_aligned::update(old_top);
}
constexpr rb_augment_callbacks kAddrAugment = {addr_propagate, addr_copy, addr_rotate};

void size_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    if (!size_aligned::update(size_node(rb))) break;
    rb = rb_parent(rb);
  }
}
void size_copy(rb_node* old_rb, rb_node* new_rb) { size_aligned::copy(size_node(old_rb), size_node(new_rb)); }
void size_rotate(rb_node* old_rb, rb_node* new_rb) {
  drm_mm_node* old_top = size_node(old_rb);
  size_aligned::copy(old_top, size_node(new_rb));
  size_aligned::update(old_top);
}
constexpr rb_augment_callbacks kSizeAugment = {size_propagate, size_copy, size_rotate};

// --- the interval tree --------------------------------------------------------

// Links node, which follows hole_node in address order, into the interval
// tree.  Below an allocated hole_node the node's place is in hole_node's
// right subtree, so the search starts there after raising the subtree maxima
// from hole_node upward.
void interval_tree_add_node(drm_mm* mm, drm_mm_node* hole_node, drm_mm_node* node) {
  node->__subtree_last = node_last(node);
  rb_node* parent_rb = nullptr;
  rb_node** link;
  bool leftmost = true;
  if (drm_mm_node_allocated(hole_node)) {
    for (rb_node* rb = &hole_node->rb; rb; rb = rb_parent(rb)) {
      drm_mm_node* up = interval_node(rb);
      if (up->__subtree_last >= node->__subtree_last) break;
      up->__subtree_last = node->__subtree_last;
    }
    parent_rb = &hole_node->rb;
    link = &hole_node->rb.rb_right;
    leftmost = false;
  } else {
    link = &mm->interval_tree.rb_root.rb_node;
  }
  while (*link) {
    parent_rb = *link;
    drm_mm_node* parent = interval_node(parent_rb);
    if (parent->__subtree_last < node->__subtree_last) parent->__subtree_last = node->__subtree_last;
    if (node->start < parent->start) {
      link = &parent_rb->rb_left;
    } else {
      link = &parent_rb->rb_right;
      leftmost = false;
    }
  }
  rb_link_node(&node->rb, parent_rb, link);
  rb_insert_augmented_cached(&node->rb, &mm->interval_tree, leftmost, &kIntervalAugment);
}

void interval_tree_remove_node(drm_mm* mm, drm_mm_node* node) {
  rb_erase_augmented_cached(&node->rb, &mm->interval_tree, &kIntervalAugment);
}

// --- holes --------------------------------------------------------------------

// The descents below read only the tree links and keys; the new hole's
// maxima are raised afterwards from its parent upward, as far as they raise
// anything (an ancestor that already holds them has them for its whole
// subtree, so every ancestor above it has them too).  Raising on the way
// down would touch the maxima of every node on the path.
//
// Links node's hole into free_by_size at link below parent.
void link_hole_size(rb_root_cached* root, drm_mm_node* node, rb_node* parent, rb_node** link, bool leftmost) {
  size_aligned::own(node);
  for (rb_node* up = parent; up && size_aligned::raise(size_node(up), node); up = rb_parent(up)) {
  }
  rb_link_node(&node->rb_free_size, parent, link);
  rb_insert_augmented_cached(&node->rb_free_size, root, leftmost, &kSizeAugment);
}

// Links node's hole into free_by_addr at link below parent.
void link_hole_addr(rb_root* root, drm_mm_node* node, rb_node* parent, rb_node** link) {
  node->subtree_max_free = node->free_size;
  addr_aligned::own(node);
  for (rb_node* up = parent; up; up = rb_parent(up)) {
    drm_mm_node* p = addr_node(up);
    bool raised = addr_aligned::raise(p, node);
    if (p->subtree_max_free < node->free_size) {
      p->subtree_max_free = node->free_size;
      raised = true;
    }
    if (!raised) break;
  }
  rb_link_node(&node->rb_free_addr, parent, link);
  rb_insert_augmented(&node->rb_free_addr, root, &kAddrAugment);
}

void insert_hole_size(rb_root_cached* root, drm_mm_node* node) {
  rb_node** link = &root->rb_root.rb_node;
  rb_node* parent = nullptr;
  bool leftmost = true;
  const u64 size = node->free_size;
  while (*link) {
    parent = *link;
    if (size > size_node(parent)->free_size) {
      link = &parent->rb_left;
    } else {
      link = &parent->rb_right;
      leftmost = false;
    }
  }
  link_hole_size(root, node, parent, link, leftmost);
}

void insert_hole_addr(rb_root* root, drm_mm_node* node) {
  rb_node** link = &root->rb_node;
  rb_node* parent = nullptr;
  const u64 start = __drm_mm_hole_node_start(node);
  while (*link) {
    parent = *link;
    link = start < __drm_mm_hole_node_start(addr_node(parent)) ? &parent->rb_left : &parent->rb_right;
  }
  link_hole_addr(root, node, parent, link);
}

// Where a hole of some size goes in free_by_size: between the last hole
// ordered before it (pred: larger or the same size) and the first ordered
// after it (succ: smaller).
struct size_gap {
  rb_node* pred = nullptr;
  rb_node* succ = nullptr;
  bool operator==(const size_gap&) const = default;
};

// The holes before and after a place in free_by_addr (either may be none).
struct addr_neighbours {
  rb_node* pred;
  rb_node* succ;
};

// The gaps of two sizes, found by one walk down the tree for both: where
// their paths part, each step of one path is independent of the other's, so
// the processor waits for the two paths' nodes together.
void size_gaps(const rb_root_cached* root, u64 a, u64 b, size_gap* ga, size_gap* gb) {
  auto step = [](rb_node*& at, u64 size, size_gap* gap) {
    if (size > size_node(at)->free_size) {
      gap->succ = at;
      at = at->rb_left;
    } else {
      gap->pred = at;
      at = at->rb_right;
    }
  };
  rb_node* x = root->rb_root.rb_node;
  rb_node* y = x;
  while (x || y) {
    if (x) step(x, a, ga);
    if (y) step(y, b, gb);
  }
}

// The free link between two nodes next to each other in a tree's order
// (either may be none), and in *parent the node it hangs from.  Of two
// neighbours in a search tree one is the other's descendant, so exactly one
// of pred's right link and succ's left link is free: the very place a
// descent from the root would reach, so a node linked there gives the tree
// the shape the descent would give it, and the searches that depend on the
// shape (the first candidate by address) answer the same.
rb_node** link_between(rb_node* pred, rb_node* succ, rb_node** root_link, rb_node** parent) {
  if (pred && !pred->rb_right) {
    *parent = pred;
    return &pred->rb_right;
  }
  *parent = succ;
  return succ ? &succ->rb_left : root_link;
}

// Links node into free_by_size in gap, without a descent.
void insert_hole_size_at(rb_root_cached* root, drm_mm_node* node, const size_gap& gap) {
  rb_node* parent;
  rb_node** link = link_between(gap.pred, gap.succ, &root->rb_root.rb_node, &parent);
  link_hole_size(root, node, parent, link, !gap.pred);
}

// Links node into free_by_addr between pred and succ, holes next to each
// other in address order, without a descent.
void insert_hole_addr_between(rb_root* root, rb_node* pred, rb_node* succ, drm_mm_node* node) {
  rb_node* parent;
  rb_node** link = link_between(pred, succ, &root->rb_node, &parent);
  link_hole_addr(root, node, parent, link);
}

// Records the hole between node and the next node.  An empty gap is no hole.
// With where, the holes next to it in address order, it goes into the tree
// by start between them instead of by a descent.
void add_hole(drm_mm_node* node, const addr_neighbours* where = nullptr) {
  drm_mm* mm = node->mm;
  node->free_size = __drm_mm_hole_node_end(node) - __drm_mm_hole_node_start(node);
  node->subtree_max_free = node->free_size;
  if (!node->free_size) return;
  insert_hole_size(&mm->free_by_size, node);
  if (where)
    insert_hole_addr_between(&mm->free_by_addr, where->pred, where->succ, node);
  else
    insert_hole_addr(&mm->free_by_addr, node);
  list_add(&node->free_stack, &mm->free_stack);
}

void rm_hole(drm_mm_node* node) {
  if (!drm_mm_hole_follows(node)) return;
  drm_mm* mm = node->mm;
  list_del(&node->free_stack);
  rb_erase_augmented_cached(&node->rb_free_size, &mm->free_by_size, &kSizeAugment);
  rb_erase_augmented(&node->rb_free_addr, &mm->free_by_addr, &kAddrAugment);
  node->free_size = 0;
  node->subtree_max_free = 0;
  for (int c = 0; c < kClasses; c++) node->subtree_max_aligned_by_addr[c] = node->subtree_max_aligned_by_size[c] = 0;
}

// The hole whose node is nearest to addr on the path down free_by_addr,
// not descending into subtrees without a hole of at least size; with cls,
// the class of an aligned request, nor into those without a hole that could
// hold the aligned node (the walk from there meets the same fitting holes
// in the same order, and climbs back less).
drm_mm_node* find_hole_addr(const drm_mm* mm, u64 addr, u64 size, int cls) {
  const rb_node* rb = mm->free_by_addr.rb_node;
  drm_mm_node* node = nullptr;
  while (rb) {
    drm_mm_node* n = addr_node(rb);
    if (cls >= 0 ? n->subtree_max_aligned_by_addr[cls] < size : n->subtree_max_free < size) break;
    node = n;
    const u64 hole_start = __drm_mm_hole_node_start(n);
    if (addr < hole_start)
      rb = n->rb_free_addr.rb_left;
    else if (addr > hole_start + n->free_size)
      rb = n->rb_free_addr.rb_right;
    else
      break;
  }
  return node;
}

// The smallest hole of at least size.
drm_mm_node* best_hole(const drm_mm* mm, u64 size) {
  const rb_node* rb = mm->free_by_size.rb_root.rb_node;
  drm_mm_node* best = nullptr;
  while (rb) {
    drm_mm_node* n = size_node(rb);
    if (size <= n->free_size) {
      best = n;
      rb = rb->rb_right;
    } else {
      rb = rb->rb_left;
    }
  }
  return best;
}

// The next hole upward in address order that may hold size: into the right
// subtree and down its left side while a subtree can still hold size, else
// the first ancestor reached from its left.
drm_mm_node* next_hole_up(drm_mm_node* entry, u64 size) {
  const rb_node* rb = &entry->rb_free_addr;
  if (rb->rb_right && subtree_max_free(rb->rb_right) >= size) {
    rb = rb->rb_right;
    while (rb->rb_left && subtree_max_free(rb->rb_left) >= size) rb = rb->rb_left;
    return addr_node(rb);
  }
  const rb_node* parent;
  while ((parent = rb_parent(rb)) && rb == parent->rb_right) rb = parent;
  return addr_node(parent);
}

// The mirror image: the next hole downward.
drm_mm_node* next_hole_down(drm_mm_node* entry, u64 size) {
  const rb_node* rb = &entry->rb_free_addr;
  if (rb->rb_left && subtree_max_free(rb->rb_left) >= size) {
    rb = rb->rb_left;
    while (rb->rb_right && subtree_max_free(rb->rb_right) >= size) rb = rb->rb_right;
    return addr_node(rb);
  }
  const rb_node* parent;
  while ((parent = rb_parent(rb)) && rb == parent->rb_left) rb = parent;
  return addr_node(parent);
}

drm_mm_node* first_hole(drm_mm* mm, u64 start, u64 end, u64 size, u32 mode, int cls) {
  switch (mode) {
    default:
    case DRM_MM_INSERT_BEST: return best_hole(mm, size);
    case DRM_MM_INSERT_LOW: return find_hole_addr(mm, start, size, cls);
    case DRM_MM_INSERT_HIGH: return find_hole_addr(mm, end, size, cls);
    case DRM_MM_INSERT_EVICT:
      return list_empty(&mm->free_stack) ? nullptr : list_first_entry(&mm->free_stack, drm_mm_node, free_stack);
  }
}

// With cls, the class of an aligned request (see aligned_class), the next
// candidate that can hold the aligned node: the same holes in the same order,
// less those that cannot.
drm_mm_node* next_hole(drm_mm* mm, drm_mm_node* node, u64 size, u32 mode, int cls) {
  if (cls >= 0) {
    switch (mode) {
      case DRM_MM_INSERT_BEST: return size_aligned::next<true>(node, cls, size);
      case DRM_MM_INSERT_LOW: return addr_aligned::next<false>(node, cls, size);
      case DRM_MM_INSERT_HIGH: return addr_aligned::next<true>(node, cls, size);
      default: break;
    }
  }
  switch (mode) {
    default:
    case DRM_MM_INSERT_BEST: return size_node(rb_prev(&node->rb_free_size));
    case DRM_MM_INSERT_LOW: return next_hole_up(node, size);
    case DRM_MM_INSERT_HIGH: return next_hole_down(node, size);
    case DRM_MM_INSERT_EVICT: {
      list_head* next = node->free_stack.next;
      return next == &mm->free_stack ? nullptr : list_entry(next, drm_mm_node, free_stack);
    }
  }
}

// What a request asks of a hole.
struct hole_request {
  u64 size;
  u64 alignment;       // 0: none
  u64 remainder_mask;  // alignment - 1 for a power of two, else 0
  u64 range_start;
  u64 range_end;
  u32 color;
  u32 mode;            // without the "once" bit
};

// Tests the hole [hole_start, hole_end) after hole_node for req; on a fit
// stores where the node would start.
bool hole_fits(const drm_mm* mm, const drm_mm_node* hole_node, u64 hole_start, u64 hole_end,
               const hole_request& req, u64* start) {
  u64 col_start = hole_start;
  u64 col_end = hole_end;
  if (mm->color_adjust) mm->color_adjust(hole_node, req.color, &col_start, &col_end);
  const u64 lo = max64(col_start, req.range_start);
  const u64 hi = min64(col_end, req.range_end);
  u64 adj_start = lo;
  const u64 adj_end = hi;
  if (adj_end <= adj_start || adj_end - adj_start < req.size) return false;
  if (req.mode == DRM_MM_INSERT_HIGH) adj_start = adj_end - req.size;
  if (req.alignment) {
    const u64 rem = req.remainder_mask ? adj_start & req.remainder_mask : adj_start % req.alignment;
    if (rem) {
      adj_start -= rem;
      if (req.mode != DRM_MM_INSERT_HIGH) adj_start += req.alignment;
      if (adj_start < lo || hi - adj_start < req.size) return false;
      if (adj_end <= adj_start || adj_end - adj_start < req.size) return false;
    }
  }
  *start = adj_start;
  return true;
}

// The largest kept alignment class dividing an alignment (0 for none), or -1
// when no class applies, a colour callback may move the holes' bounds or the
// size is beyond what the trees record.
int aligned_class(const drm_mm* mm, u64 size, u64 alignment) {
  if (!alignment || mm->color_adjust || size >= DRM_MM_ALIGNED_MAX) return -1;
  int cls = -1;
  for (int c = 0; c < kClasses; c++)
    if (!(alignment & ((u64{1} << DRM_MM_ALIGN_SHIFTS[c]) - 1))) cls = c;
  return cls;
}

void init_request(hole_request* req, u64 size, u64 alignment, u32 color, u64 start, u64 end, u32 mode) {
  if (alignment <= 1) alignment = 0;
  req->size = size;
  req->alignment = alignment;
  req->remainder_mask = alignment && !(alignment & (alignment - 1)) ? alignment - 1 : 0;
  req->range_start = start;
  req->range_end = end;
  req->color = color;
  req->mode = mode & ~static_cast<u32>(DRM_MM_INSERT_ONCE);
}

// Puts node into the hole after hole_node; the hole splits around it.
void take_hole(drm_mm* mm, drm_mm_node* hole_node, drm_mm_node* node) {
  const u64 hole_start = __drm_mm_hole_node_start(hole_node);
  const u64 hole_end = hole_start + hole_node->free_size;
  node->mm = mm;
  node->free_size = 0;
  node->subtree_max_free = 0;
  node->flags = 1ul << DRM_MM_NODE_ALLOCATED_BIT;
  list_add(&node->node_list, &hole_node->node_list);
  interval_tree_add_node(mm, hole_node, node);
  // The pieces go into the address tree between the hole's neighbours there.
  rb_node* pred = rb_prev(&hole_node->rb_free_addr);
  rb_node* succ = rb_next(&hole_node->rb_free_addr);
  rm_hole(hole_node);
  const u64 before = node->start - hole_start;
  const u64 after = hole_end - (node->start + node->size);
  if (before && after) {
    // Both pieces' places in the size tree are found by one walk; the piece
    // before goes in first, so when both fall in the same gap it is the
    // later one's neighbour (before it when at least as large).
    size_gap gp, ga;
    size_gaps(&mm->free_by_size, before, after, &gp, &ga);
    hole_node->free_size = before;
    insert_hole_size_at(&mm->free_by_size, hole_node, gp);
    if (gp == ga) (before >= after ? ga.pred : ga.succ) = &hole_node->rb_free_size;
    node->free_size = after;
    insert_hole_size_at(&mm->free_by_size, node, ga);
    insert_hole_addr_between(&mm->free_by_addr, pred, succ, hole_node);
    list_add(&hole_node->free_stack, &mm->free_stack);
    insert_hole_addr_between(&mm->free_by_addr, &hole_node->rb_free_addr, succ, node);
    list_add(&node->free_stack, &mm->free_stack);
    return;
  }
  const addr_neighbours where = {pred, succ};
  if (before) add_hole(hole_node, &where);
  if (after) add_hole(node, &where);
}

void list_replace_entry(list_head* old_entry, list_head* new_entry) {
  new_entry->next = old_entry->next;
  new_entry->next->prev = new_entry;
  new_entry->prev = old_entry->prev;
  new_entry->prev->next = new_entry;
}

u64 dump_hole(drm_printer* p, const drm_mm_node* entry) {
  const u64 size = entry->free_size;
  if (size) {
    const u64 start = __drm_mm_hole_node_start(entry);
    drm_printer_printf(p, "%#018llx-%#018llx: %llu: free\n", static_cast<unsigned long long>(start),
                       static_cast<unsigned long long>(start + size), static_cast<unsigned long long>(size));
  }
  return size;
}

}  // namespace

// Node and hole ends are exclusive 64-bit values, so nothing can end at 2^64:
// a range that ends there hands out [start, 2^64 - 1), as "the whole range"
// of an insertion does, instead of a sentinel whose start wraps to 0 and
// leaves a hole no insertion can use. A range that passes 2^64 is refused
// with a warning and the allocator is left empty.
void drm_mm_init(drm_mm* mm, u64 start, u64 size) {
  if (size && start + size == 0) {
    size -= 1;
  } else if (start + size < start) {
    WARN(true, "drm_mm: range %#llx + %#llx passes the end of the 64-bit space, refused\n",
         static_cast<unsigned long long>(start), static_cast<unsigned long long>(size));
    size = 0;
  }
  mm->color_adjust = nullptr;
  INIT_LIST_HEAD(&mm->free_stack);
  mm->interval_tree = RB_ROOT_CACHED;
  mm->free_by_size = RB_ROOT_CACHED;
  mm->free_by_addr = RB_ROOT;

  drm_mm_node* head = &mm->head_node;
  INIT_LIST_HEAD(&head->node_list);
  head->flags = 0;
  head->color = 0;
  head->mm = mm;
  head->start = start + size;
  head->size = -size;
  head->__subtree_last = 0;
  add_hole(head);
  mm->scan_active = 0;
}

void drm_mm_takedown(drm_mm* mm) {
  WARN(!drm_mm_clean(mm), "Memory manager not clean during takedown.\n");
}

int drm_mm_insert_node_in_range(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment, u32 color,
                                u64 range_start, u64 range_end, u32 mode) {
  if (size == 0 || range_end < range_start || range_end - range_start < size) return -ENOSPC;
  drm_mm_node* largest = size_node(rb_first_cached(&mm->free_by_size));
  if (!largest || largest->free_size < size) return -ENOSPC;

  hole_request req;
  init_request(&req, size, alignment, color, range_start, range_end, mode);
  const bool once = mode & DRM_MM_INSERT_ONCE;
  const int cls = aligned_class(mm, size, req.alignment);

  for (drm_mm_node* hole = first_hole(mm, range_start, range_end, size, req.mode, once ? -1 : cls); hole;
       hole = once ? nullptr : next_hole(mm, hole, size, req.mode, cls)) {
    const u64 hole_start = __drm_mm_hole_node_start(hole);
    const u64 hole_end = hole_start + hole->free_size;
    if (req.mode == DRM_MM_INSERT_LOW && hole_start >= range_end) return -ENOSPC;
    if (req.mode == DRM_MM_INSERT_HIGH && hole_end <= range_start) return -ENOSPC;
    u64 start;
    if (!hole_fits(mm, hole, hole_start, hole_end, req, &start)) continue;
    node->size = size;
    node->start = start;
    node->color = color;
    take_hole(mm, hole, node);
    return 0;
  }
  return -ENOSPC;
}

int drm_mm_reserve_node(drm_mm* mm, drm_mm_node* node) {
  const u64 end = node->start + node->size;
  if (end <= node->start) return -ENOSPC;
  drm_mm_node* hole = find_hole_addr(mm, node->start, 0, -1);
  if (!hole) return -ENOSPC;
  u64 adj_start = __drm_mm_hole_node_start(hole);
  u64 adj_end = adj_start + hole->free_size;
  if (mm->color_adjust) mm->color_adjust(hole, node->color, &adj_start, &adj_end);
  if (adj_start > node->start || adj_end < end) return -ENOSPC;
  take_hole(mm, hole, node);
  return 0;
}

void drm_mm_remove_node(drm_mm_node* node) {
  // Removing a node that is not in an allocator (or is out for a scan)
  // would unlink through stale links.
  if (WARN_ON_ONCE(!drm_mm_node_allocated(node) || drm_mm_node_scanned(node))) return;
  drm_mm* mm = node->mm;
  drm_mm_node* prev = prev_node(node);
  // prev's new hole spans its old one and node's, so in the address tree it
  // goes between the neighbours of those two; when neither was a hole it is
  // placed by a descent.
  const bool known = drm_mm_hole_follows(prev) || drm_mm_hole_follows(node);
  addr_neighbours where = {};
  if (known) {
    where.pred = rb_prev(drm_mm_hole_follows(prev) ? &prev->rb_free_addr : &node->rb_free_addr);
    where.succ = rb_next(drm_mm_hole_follows(node) ? &node->rb_free_addr : &prev->rb_free_addr);
  }
  rm_hole(node);
  interval_tree_remove_node(mm, node);
  list_del(&node->node_list);
  rm_hole(prev);
  add_hole(prev, known ? &where : nullptr);
  node->flags &= ~(1ul << DRM_MM_NODE_ALLOCATED_BIT);
}

void drm_mm_replace_node(drm_mm_node* old_node, drm_mm_node* new_node) {
  drm_mm* mm = old_node->mm;
  new_node->color = old_node->color;
  new_node->start = old_node->start;
  new_node->size = old_node->size;
  new_node->mm = mm;
  new_node->__subtree_last = old_node->__subtree_last;
  new_node->free_size = old_node->free_size;
  new_node->subtree_max_free = old_node->subtree_max_free;
  addr_aligned::copy(old_node, new_node);
  size_aligned::copy(old_node, new_node);
  new_node->flags = 1ul << DRM_MM_NODE_ALLOCATED_BIT;
  list_replace_entry(&old_node->node_list, &new_node->node_list);
  rb_replace_node_cached(&old_node->rb, &new_node->rb, &mm->interval_tree);
  if (drm_mm_hole_follows(old_node)) {
    list_replace_entry(&old_node->free_stack, &new_node->free_stack);
    rb_replace_node_cached(&old_node->rb_free_size, &new_node->rb_free_size, &mm->free_by_size);
    rb_replace_node(&old_node->rb_free_addr, &new_node->rb_free_addr, &mm->free_by_addr);
  }
  old_node->flags &= ~(1ul << DRM_MM_NODE_ALLOCATED_BIT);
}

drm_mm_node* __drm_mm_interval_first(const drm_mm* mm, u64 first, u64 last) {
  drm_mm_node* none = const_cast<drm_mm_node*>(&mm->head_node);
  const rb_node* rb = mm->interval_tree.rb_root.rb_node;
  if (!rb || interval_node(rb)->__subtree_last < first) return none;
  const rb_node* leftmost = mm->interval_tree.rb_leftmost;
  if (leftmost && interval_node(leftmost)->start > last) return none;
  for (;;) {
    drm_mm_node* n = interval_node(rb);
    if (rb->rb_left && interval_node(rb->rb_left)->__subtree_last >= first) {
      rb = rb->rb_left;
      continue;
    }
    if (n->start > last) return none;
    if (node_last(n) >= first) return n;
    rb = rb->rb_right;
    if (!rb || interval_node(rb)->__subtree_last < first) return none;
  }
}

void drm_mm_print(const drm_mm* mm, drm_printer* p) {
  u64 total_used = 0;
  u64 total_free = dump_hole(p, &mm->head_node);
  const drm_mm_node* entry;
  list_for_each_entry(entry, &mm->head_node.node_list, node_list) {
    drm_printer_printf(p, "%#018llx-%#018llx: %llu: used\n", static_cast<unsigned long long>(entry->start),
                       static_cast<unsigned long long>(entry->start + entry->size),
                       static_cast<unsigned long long>(entry->size));
    total_used += entry->size;
    total_free += dump_hole(p, entry);
  }
  drm_printer_printf(p, "total: %llu, used %llu free %llu\n",
                     static_cast<unsigned long long>(total_used + total_free),
                     static_cast<unsigned long long>(total_used), static_cast<unsigned long long>(total_free));
}

// --- eviction scan --------------------------------------------------------------

void drm_mm_scan_init_with_range(drm_mm_scan* scan, drm_mm* mm, u64 size, u64 alignment, u32 color, u64 start,
                                 u64 end, u32 mode) {
  hole_request req;
  init_request(&req, size, alignment, color, start, end, mode);
  scan->mm = mm;
  scan->size = req.size;
  scan->alignment = req.alignment;
  scan->remainder_mask = req.remainder_mask;
  scan->range_start = start;
  scan->range_end = end;
  scan->hit_start = ~u64{0};
  scan->hit_end = 0;
  scan->color = color;
  scan->mode = req.mode;
}

bool drm_mm_scan_add_block(drm_mm_scan* scan, drm_mm_node* node) {
  drm_mm* mm = scan->mm;
  node->flags |= 1ul << DRM_MM_NODE_SCANNED_BIT;
  ++mm->scan_active;

  // Unlink from the node list but keep the node's own links, so that it can
  // go back between the same neighbours.
  drm_mm_node* hole = prev_node(node);
  node->node_list.prev->next = node->node_list.next;
  node->node_list.next->prev = node->node_list.prev;

  const hole_request req = {
      .size = scan->size,
      .alignment = scan->alignment,
      .remainder_mask = scan->remainder_mask,
      .range_start = scan->range_start,
      .range_end = scan->range_end,
      .color = scan->color,
      .mode = scan->mode,
  };
  u64 start;
  if (!hole_fits(mm, hole, __drm_mm_hole_node_start(hole), __drm_mm_hole_node_end(hole), req, &start)) return false;
  scan->hit_start = start;
  scan->hit_end = start + scan->size;
  return true;
}

bool drm_mm_scan_remove_block(drm_mm_scan* scan, drm_mm_node* node) {
  node->flags &= ~(1ul << DRM_MM_NODE_SCANNED_BIT);
  --scan->mm->scan_active;
  // Nodes come back in reverse order, so the previous node the links still
  // name is in the list again.
  list_add(&node->node_list, node->node_list.prev);
  return !(scan->hit_end <= node->start || node->start + node->size <= scan->hit_start);
}

drm_mm_node* drm_mm_scan_color_evict(drm_mm_scan* scan) {
  drm_mm* mm = scan->mm;
  if (!mm->color_adjust) return nullptr;
  drm_mm_node* hole;
  bool found = false;
  list_for_each_entry(hole, &mm->free_stack, free_stack) {
    const u64 hole_start = __drm_mm_hole_node_start(hole);
    if (hole_start <= scan->hit_start && hole_start + hole->free_size >= scan->hit_end) {
      found = true;
      break;
    }
  }
  if (!found) return nullptr;
  u64 hole_start = __drm_mm_hole_node_start(hole);
  u64 hole_end = hole_start + hole->free_size;
  mm->color_adjust(hole, scan->color, &hole_start, &hole_end);
  if (hole_start > scan->hit_start) return hole;
  if (hole_end < scan->hit_end) return next_node(hole);
  return nullptr;
}

}  // namespace orv
