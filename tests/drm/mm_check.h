// Structural checks of a range allocator: the node list, the holes recorded
// in the nodes, the free stack, and the three trees (red-black rules, order,
// parent links, the augmented maxima and the cached leftmost nodes).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/drm/drm_mm.h"

namespace mmtest {

using orv::drm_mm;
using orv::drm_mm_node;
using orv::rb_node;

inline bool rb_red(const rb_node* n) { return n && !(n->__rb_parent_color & 1); }

// Walks a tree: red-black rules and parent links; returns the black height
// and appends the in-order sequence.
inline int rb_walk(const rb_node* n, const rb_node* parent, std::vector<const rb_node*>* order, std::string* err) {
  if (!n) return 1;
  if (orv::rb_parent(n) != parent) *err += "bad parent link; ";
  if (rb_red(n) && (rb_red(n->rb_left) || rb_red(n->rb_right))) *err += "red node with red child; ";
  int lh = rb_walk(n->rb_left, n, order, err);
  order->push_back(n);
  int rh = rb_walk(n->rb_right, n, order, err);
  if (lh != rh) *err += "unequal black height; ";
  return lh + (rb_red(n) ? 0 : 1);
}

inline std::vector<const rb_node*> rb_inorder(const rb_node* root, std::string* err) {
  std::vector<const rb_node*> order;
  if (rb_red(root)) *err += "red root; ";
  rb_walk(root, nullptr, &order, err);
  return order;
}

inline uint64_t node_last(const drm_mm_node* n) { return n->start + n->size - 1; }

// Recomputes the augmented maxima bottom-up in one pass and reports the first
// node that holds a stale value.
template <typename Value>
inline uint64_t check_augmented(const rb_node* rb, Value value, bool* ok) {
  if (!rb) return 0;
  uint64_t stored;
  uint64_t own = value(rb, &stored);
  uint64_t m = std::max({own, check_augmented(rb->rb_left, value, ok), check_augmented(rb->rb_right, value, ok)});
  if (m != stored) *ok = false;
  return m;
}

inline uint64_t interval_value(const rb_node* rb, uint64_t* stored) {
  const drm_mm_node* n = rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb);
  *stored = n->__subtree_last;
  return node_last(n);
}

inline uint64_t free_value(const rb_node* rb, uint64_t* stored) {
  const drm_mm_node* n = rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_addr);
  *stored = n->subtree_max_free;
  return n->free_size;
}

// Everything the allocator keeps must agree; returns "" or what is wrong.
inline std::string check_mm(const drm_mm* mm) {
  std::string err;
  const drm_mm_node* head = &mm->head_node;
  std::vector<const drm_mm_node*> nodes;   // allocated, address order
  std::vector<const drm_mm_node*> with_hole;  // nodes (and the sentinel) followed by a hole
  auto next_of = [](const drm_mm_node* n) { return list_entry(n->node_list.next, drm_mm_node, node_list); };
  const drm_mm_node* n = head;
  size_t guard = 0;
  do {
    if (n != head) {
      nodes.push_back(n);
      if (!orv::drm_mm_node_allocated(n)) err += "listed node not allocated; ";
      if (n->mm != mm) err += "listed node of another allocator; ";
      if (n->size == 0) err += "empty node; ";
    }
    const drm_mm_node* next = next_of(n);
    if (next->node_list.prev != &n->node_list) err += "broken list back link; ";
    uint64_t hole_start = n->start + n->size;
    if (next != head && n != head && next->start < hole_start) err += "nodes overlap; ";
    uint64_t gap = next->start - hole_start;
    if (n->free_size != gap) err += "free_size differs from the gap; ";
    if (gap) with_hole.push_back(n);
    n = next;
    if (++guard > 10000000) return "node list does not close";
  } while (n != head);

  // Free stack: exactly the nodes with a hole.
  std::sort(with_hole.begin(), with_hole.end());
  // Compares a list of nodes, as a set, with the nodes followed by a hole.
  auto same_set = [&](std::vector<const drm_mm_node*> v) {
    std::sort(v.begin(), v.end());
    return v == with_hole;
  };
  std::vector<const drm_mm_node*> stacked;
  for (const orv::list_head* l = mm->free_stack.next; l != &mm->free_stack; l = l->next) {
    stacked.push_back(list_entry(const_cast<orv::list_head*>(l), drm_mm_node, free_stack));
    if (stacked.size() > with_hole.size()) break;
  }
  if (!same_set(stacked)) err += "free stack differs from the holes; ";

  // Interval tree: the allocated nodes by start.
  auto iv = rb_inorder(mm->interval_tree.rb_root.rb_node, &err);
  if (iv.size() != nodes.size()) err += "interval tree size differs; ";
  for (size_t i = 0; i < iv.size() && i < nodes.size(); ++i)
    if (rb_entry(const_cast<rb_node*>(iv[i]), drm_mm_node, rb) != nodes[i]) {
      err += "interval tree order differs; ";
      break;
    }
  bool fresh = true;
  check_augmented(mm->interval_tree.rb_root.rb_node, interval_value, &fresh);
  if (!fresh) err += "stale __subtree_last; ";
  if (mm->interval_tree.rb_leftmost != (iv.empty() ? nullptr : iv.front())) err += "interval leftmost stale; ";

  // Holes by size: larger first.
  auto bs = rb_inorder(mm->free_by_size.rb_root.rb_node, &err);
  std::vector<const drm_mm_node*> in_size;
  uint64_t prev_size = ~uint64_t{0};
  for (auto* rb : bs) {
    const drm_mm_node* h = rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_size);
    in_size.push_back(h);
    if (h->free_size > prev_size) err += "size tree out of order; ";
    prev_size = h->free_size;
  }
  if (!same_set(in_size)) err += "size tree differs from the holes; ";
  if (mm->free_by_size.rb_leftmost != (bs.empty() ? nullptr : bs.front())) err += "size leftmost stale; ";

  // Holes by address, with the largest hole of each subtree.
  auto ba = rb_inorder(mm->free_by_addr.rb_node, &err);
  std::vector<const drm_mm_node*> in_addr;
  bool first = true;
  uint64_t prev_start = 0;
  for (auto* rb : ba) {
    const drm_mm_node* h = rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_addr);
    in_addr.push_back(h);
    uint64_t s = h->start + h->size;
    if (!first && s <= prev_start) err += "address tree out of order; ";
    first = false;
    prev_start = s;
  }
  if (!same_set(in_addr)) err += "address tree differs from the holes; ";
  fresh = true;
  check_augmented(mm->free_by_addr.rb_node, free_value, &fresh);
  if (!fresh) err += "stale subtree_max_free; ";
  return err;
}

}  // namespace mmtest
