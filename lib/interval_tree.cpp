// Interval trees: an augmented red-black tree ordered by start, each node
// keeping the largest end of its subtree so that overlap searches skip
// subtrees that end too early.
#include "include/kernel/interval_tree.h"

namespace orv {

namespace {

// Stores closed intervals, so two that merely share an end point overlap. Insertion raises the
// subtree maxima on its way down and then leaves balancing to the red-black code, which keeps them
// correct through the kAugment callbacks. A query begins with interval_tree_iter_first and goes on
// with interval_tree_iter_next, given the same bounds, and yields the overlaps in order of start.
// Nodes belong to the caller, and no lock is taken here.
inline interval_tree_node* itn(rb_node* rb) { return rb ? rb_entry(rb, interval_tree_node, rb) : nullptr; }

u32 compute_subtree_last(const interval_tree_node* node) {
  u32 max = node->last;
  if (node->rb.rb_left && itn(node->rb.rb_left)->__subtree_last > max) max = itn(node->rb.rb_left)->__subtree_last;
  if (node->rb.rb_right && itn(node->rb.rb_right)->__subtree_last > max)
    max = itn(node->rb.rb_right)->__subtree_last;
  return max;
}

void augment_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    interval_tree_node* node = itn(rb);
    const u32 augmented = compute_subtree_last(node);
    // An unchanged maximum cannot alter the ancestors' values, so the climb may stop early.
    if (node->__subtree_last == augmented) break;
    node->__subtree_last = augmented;
    rb = rb_parent(&node->rb);
  }
}

void augment_copy(rb_node* old_node, rb_node* new_node) { itn(new_node)->__subtree_last = itn(old_node)->__subtree_last; }

void augment_rotate(rb_node* old_node, rb_node* new_node) {
  itn(new_node)->__subtree_last = itn(old_node)->__subtree_last;
  // new_node now heads the same set of nodes and inherits the old maximum; old_node heads a
  // smaller subtree and is recomputed.
  itn(old_node)->__subtree_last = compute_subtree_last(itn(old_node));
}

constexpr rb_augment_callbacks kAugment = {augment_propagate, augment_copy, augment_rotate};

// The leftmost interval of node's subtree that overlaps start .. last.
interval_tree_node* subtree_search(interval_tree_node* node, u32 start, u32 last) {
  for (;;) {
    if (node->rb.rb_left) {
      interval_tree_node* left = itn(node->rb.rb_left);
      // Going left needs no way back. If the left subtree reaches start but holds no overlap, its
      // interval that reaches start begins after last, and so does everything further right.
      // Searching 5 .. 6 with 8 .. 9 on the left ends there with null.
      if (start <= left->__subtree_last) {
        node = left;
        continue;
      }
    }
    if (node->start <= last) {
      if (start <= node->last) return node;
      if (node->rb.rb_right) {
        node = itn(node->rb.rb_right);
        if (start <= node->__subtree_last) continue;
      }
    }
    return nullptr;
  }
}

}  // namespace

void interval_tree_insert(interval_tree_node* node, rb_root_cached* root) {
  rb_node** link = &root->rb_root.rb_node;
  rb_node* rb_parent_node = nullptr;
  const u32 start = node->start;
  const u32 last = node->last;
  bool leftmost = true;
  while (*link) {
    rb_parent_node = *link;
    interval_tree_node* parent = itn(rb_parent_node);
    // The new node will sit below this one, so the maximum is raised during the descent.
    if (parent->__subtree_last < last) parent->__subtree_last = last;
    if (start < parent->start) {
      link = &parent->rb.rb_left;
    } else {
      // Equal starts go right, behind the nodes already present. One step right also means that
      // the new node is not the leftmost.
      link = &parent->rb.rb_right;
      leftmost = false;
    }
  }
  node->__subtree_last = last;
  rb_link_node(&node->rb, rb_parent_node, link);
  rb_insert_augmented_cached(&node->rb, root, leftmost, &kAugment);
}

void interval_tree_remove(interval_tree_node* node, rb_root_cached* root) {
  rb_erase_augmented_cached(&node->rb, root, &kAugment);
}

interval_tree_node* interval_tree_iter_first(rb_root_cached* root, u32 start, u32 last) {
  if (!root->rb_root.rb_node) return nullptr;
  interval_tree_node* node = itn(root->rb_root.rb_node);
  if (node->__subtree_last < start) return nullptr;
  // The smallest start lies beyond the range, so nothing can overlap.
  if (itn(root->rb_leftmost)->start > last) return nullptr;
  return subtree_search(node, start, last);
}

interval_tree_node* interval_tree_iter_next(interval_tree_node* node, u32 start, u32 last) {
  rb_node* rb = node->rb.rb_right;
  for (;;) {
    // Every interval of the right subtree starts at or after node's start.
    if (rb) {
      interval_tree_node* right = itn(rb);
      if (start <= right->__subtree_last) return subtree_search(right, start, last);
    }
    // Climb until coming up from a left child.
    rb_node* prev;
    do {
      rb = rb_parent(&node->rb);
      if (!rb) return nullptr;
      prev = &node->rb;
      node = itn(rb);
      // Coming up from the right child means that this node was already passed in order, so the
      // climb goes on.
      rb = node->rb.rb_right;
    } while (prev == rb);
    // Nodes further on start no earlier than this one, so none of them can overlap either.
    if (last < node->start) return nullptr;
    if (start <= node->last) return node;
  }
}

}  // namespace orv
