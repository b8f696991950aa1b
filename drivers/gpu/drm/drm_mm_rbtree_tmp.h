// TEMPORARY: the red-black tree the range allocator needs, until the
// library's own tree (include/kernel/rbtree.h) is in the tree.  When that
// header exists it is used instead and this file and drm_mm_rbtree_tmp.cpp
// compile to nothing; delete both then.
//
// Only what the range allocator calls is here, under the library's names.
#pragma once

#if __has_include("include/kernel/rbtree.h")
#include "include/kernel/rbtree.h"
#else

#include "include/kernel/types.h"

namespace orv {

// Parent address and colour (bit 0: 0 red, 1 black) in one word, then the
// right and the left child.  A node whose parent word points to itself is
// empty (in no tree).
struct alignas(sizeof(long)) rb_node {
  uintptr_t __rb_parent_color;
  rb_node* rb_right;
  rb_node* rb_left;
};

struct rb_root {
  ::orv::rb_node* rb_node;
};

// A root and its leftmost node, kept current by the cached forms.
struct rb_root_cached {
  ::orv::rb_root rb_root;
  rb_node* rb_leftmost;
};

#define RB_ROOT {nullptr}
#define RB_ROOT_CACHED {{nullptr}, nullptr}

inline constexpr uintptr_t RB_RED = 0;
inline constexpr uintptr_t RB_BLACK = 1;

inline rb_node* rb_parent(const rb_node* node) { return reinterpret_cast<rb_node*>(node->__rb_parent_color & ~uintptr_t{3}); }
inline bool RB_EMPTY_NODE(const rb_node* node) { return node->__rb_parent_color == reinterpret_cast<uintptr_t>(node); }
inline void RB_CLEAR_NODE(rb_node* node) { node->__rb_parent_color = reinterpret_cast<uintptr_t>(node); }
inline bool RB_EMPTY_ROOT(const rb_root* root) { return root->rb_node == nullptr; }

#define rb_entry(ptr, type, member) container_of(ptr, type, member)

// Links node as a red leaf below parent at *link (the caller's search result).
inline void rb_link_node(rb_node* node, rb_node* parent, rb_node** link) {
  node->__rb_parent_color = reinterpret_cast<uintptr_t>(parent);
  node->rb_left = node->rb_right = nullptr;
  *link = node;
}

// The augmented value of a subtree is kept current through these.
struct rb_augment_callbacks {
  // Recomputes from node upwards until stop, or until a value stays the same.
  void (*propagate)(rb_node* node, rb_node* stop);
  // new_node takes old_node's place: it gets old_node's value.
  void (*copy)(rb_node* old_node, rb_node* new_node);
  // A rotation: new_top takes old_top's value, then old_top is recomputed.
  void (*rotate)(rb_node* old_top, rb_node* new_top);
};

void rb_insert_color(rb_node* node, rb_root* root);
void rb_erase(rb_node* node, rb_root* root);
void rb_insert_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment);
void rb_erase_color_augmented(rb_node* parent, rb_root* root, void (*rotate)(rb_node* old_top, rb_node* new_top));
rb_node* rb_first(const rb_root* root);
rb_node* rb_last(const rb_root* root);
rb_node* rb_next(const rb_node* node);
rb_node* rb_prev(const rb_node* node);
void rb_replace_node(rb_node* victim, rb_node* new_node, rb_root* root);

// The augmented erase: unlinks node, propagates, and returns the parent at
// which the colour repair must start (NULL when none is needed).
rb_node* __rb_erase_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment);

inline void rb_erase_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  rb_node* rebalance = __rb_erase_augmented(node, root, augment);
  if (rebalance) rb_erase_color_augmented(rebalance, root, augment->rotate);
}

// Cached forms: leftmost says whether the caller's search went left at every
// step.
inline rb_node* rb_first_cached(const rb_root_cached* root) { return root->rb_leftmost; }

inline void rb_insert_color_cached(rb_node* node, rb_root_cached* root, bool leftmost) {
  if (leftmost) root->rb_leftmost = node;
  rb_insert_color(node, &root->rb_root);
}

inline void rb_erase_cached(rb_node* node, rb_root_cached* root) {
  if (root->rb_leftmost == node) root->rb_leftmost = rb_next(node);
  rb_erase(node, &root->rb_root);
}

inline void rb_insert_augmented_cached(rb_node* node, rb_root_cached* root, bool leftmost,
                                       const rb_augment_callbacks* augment) {
  if (leftmost) root->rb_leftmost = node;
  rb_insert_augmented(node, &root->rb_root, augment);
}

inline void rb_erase_augmented_cached(rb_node* node, rb_root_cached* root, const rb_augment_callbacks* augment) {
  if (root->rb_leftmost == node) root->rb_leftmost = rb_next(node);
  rb_erase_augmented(node, &root->rb_root, augment);
}

inline void rb_replace_node_cached(rb_node* victim, rb_node* new_node, rb_root_cached* root) {
  if (root->rb_leftmost == victim) root->rb_leftmost = new_node;
  rb_replace_node(victim, new_node, &root->rb_root);
}

}  // namespace orv

#endif
