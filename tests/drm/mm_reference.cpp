// The range allocator as it was before its hole trees kept the capacities of
// aligned holes: the same searches walking every hole that is large enough,
// kept to compare the new searches with on random sequences.  The functions
// take the same records; the new trees' extra fields are left alone.
#include "tests/drm/mm_reference.h"


#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv::mm_ref {

namespace {

// Hands out ranges of a 64-bit space to nodes the caller owns, keeping the free gap behind a node
// in that node's own record. A node sits in an address-ordered list and an interval tree; its gap,
// if not empty, sits in a tree by size, a tree by address and a stack with the newest first.
// Insertion picks a hole by mode, hole_fits settles the start, and take_hole splits the hole;
// removal merges the gaps again. The scan unlinks nodes from the list alone, so they must go back
// in reverse order before the allocator is used otherwise.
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
    // An unchanged value ends the walk: the ancestors were computed from it and stay right.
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
  // new_rb now heads the same set of nodes old_rb headed, so it inherits the maximum as it stands.
  // It must be read before the next line recomputes old_top from its new children.
  interval_node(new_rb)->__subtree_last = old_top->__subtree_last;
  old_top->__subtree_last = compute_subtree_last(old_top);
}
constexpr rb_augment_callbacks kIntervalAugment = {interval_propagate, interval_copy, interval_rotate};

u64 compute_max_free(const drm_mm_node* node) {
  return max64(node->free_size,
               max64(subtree_max_free(node->rb_free_addr.rb_left), subtree_max_free(node->rb_free_addr.rb_right)));
}

void addr_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    drm_mm_node* node = addr_node(rb);
    u64 max_free = compute_max_free(node);
    if (node->subtree_max_free == max_free) break;
    node->subtree_max_free = max_free;
    rb = rb_parent(rb);
  }
}
void addr_copy(rb_node* old_rb, rb_node* new_rb) {
  addr_node(new_rb)->subtree_max_free = addr_node(old_rb)->subtree_max_free;
}
void addr_rotate(rb_node* old_rb, rb_node* new_rb) {
  drm_mm_node* old_top = addr_node(old_rb);
  addr_node(new_rb)->subtree_max_free = old_top->subtree_max_free;
  old_top->subtree_max_free = compute_max_free(old_top);
}
constexpr rb_augment_callbacks kAddrAugment = {addr_propagate, addr_copy, addr_rotate};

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
  // The head node is not in the interval tree and has no allocated flag; a node placed after it
  // precedes the others, so the search from the root keeps going left and leftmost stays true.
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
    // The insertion below repairs values only while rotating, so the maxima on the path down have
    // to include the new node before it is linked.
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

void insert_hole_size(rb_root_cached* root, drm_mm_node* node) {
  rb_node** link = &root->rb_root.rb_node;
  rb_node* parent = nullptr;
  bool leftmost = true;
  while (*link) {
    parent = *link;
    // Larger holes go left, so the leftmost entry is the largest hole. Equal sizes go right, which
    // makes best_hole return the one inserted last.
    if (node->free_size > size_node(parent)->free_size) {
      link = &parent->rb_left;
    } else {
      link = &parent->rb_right;
      leftmost = false;
    }
  }
  rb_link_node(&node->rb_free_size, parent, link);
  rb_insert_color_cached(&node->rb_free_size, root, leftmost);
}

void insert_hole_addr(rb_root* root, drm_mm_node* node) {
  rb_node** link = &root->rb_node;
  rb_node* parent = nullptr;
  const u64 start = __drm_mm_hole_node_start(node);
  while (*link) {
    parent = *link;
    drm_mm_node* p = addr_node(parent);
    if (p->subtree_max_free < node->free_size) p->subtree_max_free = node->free_size;
    link = start < __drm_mm_hole_node_start(p) ? &parent->rb_left : &parent->rb_right;
  }
  rb_link_node(&node->rb_free_addr, parent, link);
  rb_insert_augmented(&node->rb_free_addr, root, &kAddrAugment);
}

// Records the hole between node and the next node.  An empty gap is no hole.
void add_hole(drm_mm_node* node) {
  drm_mm* mm = node->mm;
  // The end is the start of the next list entry, so node must already be linked between its final
  // neighbours. The last node's next entry is head_node, whose start is the end of the managed
  // range.
  node->free_size = __drm_mm_hole_node_end(node) - __drm_mm_hole_node_start(node);
  node->subtree_max_free = node->free_size;
  if (!node->free_size) return;
  insert_hole_size(&mm->free_by_size, node);
  insert_hole_addr(&mm->free_by_addr, node);
  list_add(&node->free_stack, &mm->free_stack);
}

void rm_hole(drm_mm_node* node) {
  if (!drm_mm_hole_follows(node)) return;
  drm_mm* mm = node->mm;
  list_del(&node->free_stack);
  rb_erase_cached(&node->rb_free_size, &mm->free_by_size);
  rb_erase_augmented(&node->rb_free_addr, &mm->free_by_addr, &kAddrAugment);
  node->free_size = 0;
  node->subtree_max_free = 0;
}

// The hole whose node is nearest to addr on the path down free_by_addr,
// not descending into subtrees without a hole of at least size.
drm_mm_node* find_hole_addr(const drm_mm* mm, u64 addr, u64 size) {
  const rb_node* rb = mm->free_by_addr.rb_node;
  drm_mm_node* node = nullptr;
  while (rb) {
    drm_mm_node* n = addr_node(rb);
    // The last hole seen on the path is returned, so the result is null only if the root already
    // fails. That hole may itself be smaller than size, since the subtree maximum was tested and
    // not its own size, so callers check it.
    if (n->subtree_max_free < size) break;
    node = n;
    const u64 hole_start = __drm_mm_hole_node_start(n);
    // An address equal to the hole's end counts as inside, so a downward search from the end of a
    // hole begins with that hole.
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
  // At the top parent is null and addr_node passes that on, which ends the caller's loop.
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

drm_mm_node* first_hole(drm_mm* mm, u64 start, u64 end, u64 size, u32 mode) {
  switch (mode) {
    default:
    case DRM_MM_INSERT_BEST: return best_hole(mm, size);
    // With holes [5, 10) and [20, 100), the first at the root, a search from 0 for 8 units gets
    // [5, 10), as its subtree maximum is 80. hole_fits rejects it and next_hole_up goes on to [20,
    // 100).
    case DRM_MM_INSERT_LOW: return find_hole_addr(mm, start, size);
    case DRM_MM_INSERT_HIGH: return find_hole_addr(mm, end, size);
    case DRM_MM_INSERT_EVICT:
      return list_empty(&mm->free_stack) ? nullptr : list_first_entry(&mm->free_stack, drm_mm_node, free_stack);
  }
}

drm_mm_node* next_hole(drm_mm* mm, drm_mm_node* node, u64 size, u32 mode) {
  switch (mode) {
    default:
    // Sizes in this tree fall from left to right, so the predecessor is the next larger hole; past
    // the largest one size_node turns null into null.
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
  // HIGH starts from the top and rounds down: in [0, 100) 10 units aligned to 16 begin at 90, 90 &
  // 15 is 10, and the start becomes 80. The other modes round up: from 5, 5 - 5 + 16 gives 16.
  if (req.mode == DRM_MM_INSERT_HIGH) adj_start = adj_end - req.size;
  if (req.alignment) {
    const u64 rem = req.remainder_mask ? adj_start & req.remainder_mask : adj_start % req.alignment;
    if (rem) {
      adj_start -= rem;
      if (req.mode != DRM_MM_INSERT_HIGH) adj_start += req.alignment;
      // Rounding can leave the window at either end. This line catches a start below lo, also one
      // that wrapped past 2^64, and too little room; the next one catches a start beyond hi, where
      // hi - adj_start wraps. In [5, 12) with alignment 16 the start is 16 and 12 - 16 is huge.
      if (adj_start < lo || hi - adj_start < req.size) return false;
      if (adj_end <= adj_start || adj_end - adj_start < req.size) return false;
    }
  }
  *start = adj_start;
  return true;
}

void init_request(hole_request* req, u64 size, u64 alignment, u32 color, u64 start, u64 end, u32 mode) {
  if (alignment <= 1) alignment = 0;
  req->size = size;
  req->alignment = alignment;
  // 64 & 63 is 0, so 64 gives the mask 63; 48 & 47 is 32, so 48 gives 0 and hole_fits falls back
  // to the modulo.
  req->remainder_mask = alignment && !(alignment & (alignment - 1)) ? alignment - 1 : 0;
  req->range_start = start;
  req->range_end = end;
  req->color = color;
  // hole_fits and the insertion compare the mode with ==, so the extra bit has to go; the
  // insertion reads it from its own argument.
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
  // The node is linked before holes are added, since add_hole reads the end of a hole from the
  // next list entry. Placing [30, 40) into [20, 60) leaves [20, 30) behind hole_node and [40, 60)
  // behind node; the upper part is added last and so tops the free stack.
  list_add(&node->node_list, &hole_node->node_list);
  interval_tree_add_node(mm, hole_node, node);
  rm_hole(hole_node);
  if (node->start > hole_start) add_hole(hole_node);
  if (node->start + node->size < hole_end) add_hole(node);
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
  // A colour callback is dropped here, so it has to be set after initialisation.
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
  // head_node stands for what lies outside the range: it starts at the range's end, and start +
  // size wraps round to the range's start. For [0, 100) it is 100 and -100, so the hole behind it
  // runs from 0 to the next start, 100 while the list is empty.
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

  for (drm_mm_node* hole = first_hole(mm, range_start, range_end, size, req.mode); hole;
       hole = once ? nullptr : next_hole(mm, hole, size, req.mode)) {
    const u64 hole_start = __drm_mm_hole_node_start(hole);
    const u64 hole_end = hole_start + hole->free_size;
    // LOW walks upward, so past range_end no later hole can serve; HIGH stops likewise below
    // range_start. The other modes have no address order and leave this to hole_fits.
    if (req.mode == DRM_MM_INSERT_LOW && hole_start >= range_end) return -ENOSPC;
    if (req.mode == DRM_MM_INSERT_HIGH && hole_end <= range_start) return -ENOSPC;
    u64 start;
    if (!hole_fits(mm, hole, hole_start, hole_end, req, &start)) continue;
    // node is written on a fit alone, and before take_hole, which links it by its start and size.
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
  // Catches a size of 0 and a range that wraps: start 2^64 - 5 with size 10 ends at 5.
  if (end <= node->start) return -ENOSPC;
  // Size 0 prunes nothing, so the search reaches the hole that contains the start, if there is
  // one; otherwise the check of both ends refuses what it found.
  drm_mm_node* hole = find_hole_addr(mm, node->start, 0);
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
  // node's own hole leaves the trees first; after list_del, prev's hole is dropped with its old
  // size and added again up to the next node. Removing [30, 40) between holes [20, 30) and [40,
  // 60) leaves prev one hole of 40.
  rm_hole(node);
  interval_tree_remove_node(mm, node);
  list_del(&node->node_list);
  rm_hole(prev);
  add_hole(prev);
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
  // No match is reported as head_node, not null, so callers compare with that.
  drm_mm_node* none = const_cast<drm_mm_node*>(&mm->head_node);
  const rb_node* rb = mm->interval_tree.rb_root.rb_node;
  if (!rb || interval_node(rb)->__subtree_last < first) return none;
  const rb_node* leftmost = mm->interval_tree.rb_leftmost;
  if (leftmost && interval_node(leftmost)->start > last) return none;
  for (;;) {
    drm_mm_node* n = interval_node(rb);
    // If the left subtree reaches first, the answer is there or nowhere: should its lowest node
    // that reaches first begin after last, everything to the right begins later still. That is why
    // the loop need not come back.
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
  // An empty hit: with hit_end 0 the test in drm_mm_scan_remove_block is false for whatever node
  // comes back, until a fit was found.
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
  // The hole trees, free_size and the interval tree are left as they were; only the list shows the
  // gap grown by node.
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
  // The end comes from the list, so the hole tested spans this node and the free space or unlinked
  // nodes next to it. Gaps elsewhere have not changed and need no test.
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
  // Both ranges are half open. For a hit of [16, 26), a node [16, 40) overlaps and has to be
  // evicted, while [10, 16) ends where the hit begins and stays.
  return !(scan->hit_end <= node->start || node->start + node->size <= scan->hit_start);
}

drm_mm_node* drm_mm_scan_color_evict(drm_mm_scan* scan) {
  drm_mm* mm = scan->mm;
  if (!mm->color_adjust) return nullptr;
  drm_mm_node* hole;
  bool found = false;
  // Works on real holes, so the nodes named by drm_mm_scan_remove_block have to be removed first.
  // The whole hit must lie in the hole; one that merely touches a side has other neighbours.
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
  // If the adjusted hole cuts into the hit from below, the node before it is in the way; from
  // above, the node after it. One node is named per call, so the caller removes it and asks again
  // until null.
  if (hole_start > scan->hit_start) return hole;
  if (hole_end < scan->hit_end) return next_node(hole);
  return nullptr;
}

}  // namespace orv::mm_ref
