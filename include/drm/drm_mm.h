// The range allocator: hands out non-overlapping sub-ranges of a 64-bit
// range (bytes, pages or any unit the owner chooses) with a size, an
// alignment and a colour, by one of four search strategies.
//
// Besides the address-ordered node list the allocator keeps three trees: the
// allocated nodes by start (an interval tree), the holes by size (largest
// leftmost) and the holes by start (each subtree knowing its largest hole),
// so every search descends a tree instead of walking the holes.  A hole is
// recorded in the node it follows.  The allocator has no lock: its owner
// serialises every call.
#pragma once

#include "include/kernel/rbtree.h"
#include "include/kernel/list.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_printer;
struct drm_mm;

// Search strategies; bit 31 (`DRM_MM_INSERT_ONCE`) may be added to any.
enum drm_mm_insert_mode : u32 {
  DRM_MM_INSERT_BEST = 0,   // the smallest hole that fits
  DRM_MM_INSERT_LOW = 1,    // the lowest address
  DRM_MM_INSERT_HIGH = 2,   // the highest address; the node sits at the top of its hole
  DRM_MM_INSERT_EVICT = 3,  // the most recently created hole first
  DRM_MM_INSERT_ONCE = 0x80000000u,  // try the first candidate hole only
  DRM_MM_INSERT_HIGHEST = DRM_MM_INSERT_HIGH | DRM_MM_INSERT_ONCE,
  DRM_MM_INSERT_LOWEST = DRM_MM_INSERT_LOW | DRM_MM_INSERT_ONCE,
};

inline constexpr unsigned long DRM_MM_NODE_ALLOCATED_BIT = 0;
inline constexpr unsigned long DRM_MM_NODE_SCANNED_BIT = 1;

// The fields are grouped by the walk that reads them, so that a step of one
// tree's walk reads few cache lines of each node it visits: first the tree
// by hole start (its links and keys: the node's start and size, whose sum is
// the hole's start, then the subtree maxima), then the tree by hole size (its
// links and the hole's size, then the subtree capacities) with the free
// stack, then the interval tree of allocated nodes and the address list.  On
// 64-bit hosts each group is 64 bytes, so a node that starts a cache line
// (as one allocated by itself does) has each group in one line; the node
// asks for no more than its fields' alignment, since the allocators that
// hold it (the managed ones, records that embed it) promise no more.
struct drm_mm_node {
  // The tree by hole start.
  u64 start;
  u64 size;
  rb_node rb_free_addr;  // holes by start (start + size)
  u64 subtree_max_free;  // largest free_size in the rb_free_addr subtree
  // Kept by the allocator for aligned searches: for each alignment class
  // (DRM_MM_ALIGN_SHIFTS), the largest node of that alignment a hole of the
  // subtree could hold, in each hole tree, at most DRM_MM_ALIGNED_MAX (a
  // larger one is recorded as that).  A search skips subtrees that cannot
  // hold its aligned node.
  u32 subtree_max_aligned_by_addr[4];
  // The tree by hole size.
  rb_node rb_free_size;  // holes by size
  u64 free_size;         // the hole after this node; 0 when none follows
  u32 subtree_max_aligned_by_size[4];
  list_head free_stack;  // in drm_mm::free_stack while a hole follows
  // The allocated nodes.
  rb_node rb;            // interval tree of allocated nodes
  u64 __subtree_last;    // largest last unit in the interval subtree
  list_head node_list;   // address order, from and back to the sentinel
  drm_mm* mm;
  u32 color;             // the owner's value, handed to color_adjust
  u32 flags;             // bit 0 allocated, bit 1 taken out by a scan
};
#if defined(__LP64__)
static_assert(sizeof(drm_mm_node) == 3 * 64, "a 64-bit node is three cache lines");
static_assert(__builtin_offsetof(drm_mm_node, rb_free_size) == 64 && __builtin_offsetof(drm_mm_node, rb) == 2 * 64,
              "each tree's fields start a line of their own");
#endif

// The alignment classes the hole trees keep capacities for: 2^3, 2^6, 2^9
// and 2^12 units.
inline constexpr int DRM_MM_ALIGN_CLASSES = 4;
inline constexpr u8 DRM_MM_ALIGN_SHIFTS[DRM_MM_ALIGN_CLASSES] = {3, 6, 9, 12};
inline constexpr u32 DRM_MM_ALIGNED_MAX = 0xFFFFFFFFu;

struct drm_mm {
  // Optional: may shrink [*start, *end) of the hole after node for a node
  // of the given colour.  Called with the owner's lock held.
  void (*color_adjust)(const drm_mm_node* node, u32 color, u64* start, u64* end);
  list_head free_stack;  // nodes followed by a hole, newest hole first
  // Ends and begins the range: start = range end and size = -(range size),
  // so its "end" is the range start and the hole after it is the free space
  // at the beginning.
  drm_mm_node head_node;
  rb_root_cached interval_tree;
  rb_root_cached free_by_size;
  rb_root free_by_addr;
  u32 scan_active;  // nodes currently taken out by a scan
};

// The state of an eviction scan.
struct drm_mm_scan {
  drm_mm* mm;
  u64 size;
  u64 alignment;
  u64 remainder_mask;
  u64 range_start;
  u64 range_end;
  u64 hit_start;
  u64 hit_end;
  u32 color;
  u32 mode;
};

inline bool drm_mm_node_allocated(const drm_mm_node* node) { return node->flags & (1ul << DRM_MM_NODE_ALLOCATED_BIT); }
inline bool drm_mm_node_scanned(const drm_mm_node* node) { return node->flags & (1ul << DRM_MM_NODE_SCANNED_BIT); }
inline bool drm_mm_initialized(const drm_mm* mm) { return mm->head_node.mm == mm; }
inline bool drm_mm_hole_follows(const drm_mm_node* node) { return node->free_size != 0; }
inline u64 __drm_mm_hole_node_start(const drm_mm_node* node) { return node->start + node->size; }
inline u64 drm_mm_hole_node_start(const drm_mm_node* node) { return __drm_mm_hole_node_start(node); }
inline u64 __drm_mm_hole_node_end(const drm_mm_node* node) {
  return list_entry(node->node_list.next, drm_mm_node, node_list)->start;
}
inline u64 drm_mm_hole_node_end(const drm_mm_node* node) { return __drm_mm_hole_node_end(node); }
inline list_head* drm_mm_nodes(drm_mm* mm) { return &mm->head_node.node_list; }
// No node is allocated.
inline bool drm_mm_clean(const drm_mm* mm) { return list_empty(&mm->head_node.node_list); }

// The allocated nodes in address order.
#define drm_mm_for_each_node(entry, mm) list_for_each_entry(entry, ::orv::drm_mm_nodes(mm), node_list)
#define drm_mm_for_each_node_safe(entry, next, mm) \
  list_for_each_entry_safe(entry, next, ::orv::drm_mm_nodes(mm), node_list)

void drm_mm_init(drm_mm* mm, u64 start, u64 size);
// Warns when a node is still allocated; frees nothing.
void drm_mm_takedown(drm_mm* mm);
void drm_mm_print(const drm_mm* mm, drm_printer* p);

// 0, or -28 with the allocator unchanged.  An alignment of 0 or 1 is none;
// the node lies within [range_start, range_end).
[[nodiscard]] int drm_mm_insert_node_in_range(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment,
                                              u32 color, u64 range_start, u64 range_end, u32 mode);
[[nodiscard]] inline int drm_mm_insert_node_generic(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment,
                                                    u32 color, u32 mode) {
  return drm_mm_insert_node_in_range(mm, node, size, alignment, color, 0, ~u64{0}, mode);
}
[[nodiscard]] inline int drm_mm_insert_node(drm_mm* mm, drm_mm_node* node, u64 size) {
  return drm_mm_insert_node_generic(mm, node, size, 0, 0, DRM_MM_INSERT_BEST);
}
// Places node at its preset start, size and colour; 0 or -28.
[[nodiscard]] int drm_mm_reserve_node(drm_mm* mm, drm_mm_node* node);
void drm_mm_remove_node(drm_mm_node* node);
// new_node takes old_node's place and range; old_node is free afterwards.
void drm_mm_replace_node(drm_mm_node* old_node, drm_mm_node* new_node);

// The first allocated node (in start order) overlapping [first, last], else
// the sentinel.
drm_mm_node* __drm_mm_interval_first(const drm_mm* mm, u64 first, u64 last);
// The allocated nodes overlapping [start, end).
#define drm_mm_for_each_node_in_range(node__, mm__, start__, end__)                         \
  for (node__ = ::orv::__drm_mm_interval_first((mm__), (start__), (end__) - 1);             \
       node__ != &(mm__)->head_node && node__->start < (end__);                             \
       node__ = list_entry(node__->node_list.next, ::orv::drm_mm_node, node_list))

// Eviction scan: add candidate nodes until one call answers true (a hole of
// the request's size now exists), then remove every added node in reverse
// order; those answering true must be evicted.  No other operation may run
// on the allocator meanwhile.
void drm_mm_scan_init_with_range(drm_mm_scan* scan, drm_mm* mm, u64 size, u64 alignment, u32 color,
                                 u64 start, u64 end, u32 mode);
inline void drm_mm_scan_init(drm_mm_scan* scan, drm_mm* mm, u64 size, u64 alignment, u32 color,
                             u32 mode) {
  drm_mm_scan_init_with_range(scan, mm, size, alignment, color, 0, ~u64{0}, mode);
}
[[nodiscard]] bool drm_mm_scan_add_block(drm_mm_scan* scan, drm_mm_node* node);
[[nodiscard]] bool drm_mm_scan_remove_block(drm_mm_scan* scan, drm_mm_node* node);
// After the evictions: a neighbour that must go as well because of its
// colour, or NULL.
drm_mm_node* drm_mm_scan_color_evict(drm_mm_scan* scan);

}  // namespace orv
