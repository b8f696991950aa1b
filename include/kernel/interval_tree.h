// Interval trees of inclusive 32-bit ranges, on an augmented red-black tree
// that keeps each subtree's largest end.
#pragma once

#include "include/kernel/rbtree.h"

namespace orv {

struct interval_tree_node {
  rb_node rb;
  u32 start;
  u32 last;  // inclusive
  u32 __subtree_last;
};

void interval_tree_insert(interval_tree_node* node, rb_root_cached* root);
void interval_tree_remove(interval_tree_node* node, rb_root_cached* root);
// The first, and the next in start order, of the stored intervals that
// overlap start .. last.
interval_tree_node* interval_tree_iter_first(rb_root_cached* root, u32 start, u32 last);
interval_tree_node* interval_tree_iter_next(interval_tree_node* node, u32 start, u32 last);

}  // namespace orv
