// Structural checks of the trees shared by the XArray and the IDR: links,
// counts, tag bits against the entries below them, and the shape rules.
#pragma once

#include <gtest/gtest.h>

#include "include/kernel/xarray.h"

namespace containers {

struct tree_facts {
  int nodes = 0;
  int height = 0;  // 0: no node
};

// Returns whether the subtree below slot `offset` of node carries `mark`
// (for the free tag of a tracking tree: has a free index).
using entry_free_fn = bool (*)(const void* entry);
inline bool never_free(const void*) { return false; }

inline bool check_node(const orv::radix_tree_node* node, const orv::xarray* xa, bool track_free, tree_facts* f,
                       bool marked_below[3], entry_free_fn entry_free) {
  using namespace orv;
  ++f->nodes;
  EXPECT_EQ(node->array, xa);
  int count = 0, values = 0;
  bool any[3] = {false, false, false};
  for (unsigned i = 0; i < XA_CHUNK_SIZE; ++i) {
    void* e = node->slots[i];
    bool below[3] = {false, false, false};
    if (e) ++count;
    if (xa_is_value(e)) ++values;
    if (xa_is_node(e)) {
      EXPECT_NE(node->shift, 0) << "node below a leaf";
      const radix_tree_node* child = xa_to_node(e);
      EXPECT_EQ(child->parent, node);
      EXPECT_EQ(child->offset, i);
      EXPECT_EQ(child->shift + XA_CHUNK_SHIFT, node->shift);
      EXPECT_GT(child->count, 0) << "empty node left in the tree";
      check_node(child, xa, track_free, f, below, entry_free);
    } else {
      // Each assertion below runs only when its plain test fails: the
      // random runs check every slot of the tree every few hundred steps,
      // and an assertion's own cost in an unoptimised test was most of
      // their time.
      if (xa_is_retry(e)) EXPECT_FALSE(xa_is_retry(e)) << "retry entry in a live node";
      if (node->shift && e) EXPECT_EQ(e, nullptr) << "entry above the leaf level";
      // An entry's own marks are the leaf's tag bits; a free slot is an empty one.
      for (unsigned m = 0; m < 3; ++m) below[m] = test_bit(i, node->tags[m]);
      if (track_free) {
        below[0] = e == nullptr || entry_free(e);
        if (test_bit(i, node->tags[0]) != below[0])
          EXPECT_EQ(test_bit(i, node->tags[0]), below[0]) << "free tag of slot " << i;
      }
      if (!e)
        for (unsigned m = track_free ? 1 : 0; m < 3; ++m)
          if (test_bit(i, node->tags[m])) EXPECT_FALSE(test_bit(i, node->tags[m])) << "mark on an empty slot";
    }
    if (track_free && !e) below[0] = true;
    for (unsigned m = 0; m < 3; ++m) {
      if (test_bit(i, node->tags[m]) != below[m])
        EXPECT_EQ(test_bit(i, node->tags[m]), below[m]) << "tag " << m << " of slot " << i << " shift " << +node->shift;
      any[m] |= below[m];
    }
  }
  EXPECT_EQ(node->count, count);
  EXPECT_EQ(node->nr_values, values);
  for (unsigned m = 0; m < 3; ++m) marked_below[m] = any[m];
  return true;
}

// Checks the whole tree and the array's mark bits; keep_leaf: an IDR.
inline tree_facts check_tree(const orv::xarray* xa, bool keep_leaf = false, entry_free_fn entry_free = never_free) {
  using namespace orv;
  tree_facts f;
  const bool track_free = xa->xa_flags & XA_FLAGS_TRACK_FREE;
  void* head = xa->xa_head;
  if (!xa_is_node(head)) {
    if (head && track_free) EXPECT_EQ(xa_marked(xa, 0), entry_free(head)) << "free mark of the head entry";
    if (track_free && !head && !(xa->xa_flags & XA_FLAGS_ZERO_BUSY)) EXPECT_TRUE(xa_marked(xa, 0)) << "empty array not free";
    if (!head)
      for (unsigned m = track_free ? 1 : 0; m < 3; ++m) EXPECT_FALSE(xa_marked(xa, m)) << "mark on an empty array";
    return f;
  }
  const radix_tree_node* top = xa_to_node(head);
  EXPECT_EQ(top->parent, nullptr);
  bool below[3];
  check_node(top, xa, track_free, &f, below, entry_free);
  for (unsigned m = 0; m < 3; ++m) EXPECT_EQ(xa_marked(xa, m), below[m]) << "array mark " << m;
  // Shape: the top node is needed (more than slot 0 used, or a leaf kept by an IDR).
  if (top->count == 1 && top->slots[0])
    EXPECT_TRUE(top->shift == 0 && (keep_leaf || xa_is_zero(top->slots[0]))) << "tree not shrunk";
  f.height = top->shift / XA_CHUNK_SHIFT + 1;
  return f;
}

}  // namespace containers
