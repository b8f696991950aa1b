// Intrusive red-black trees.  Callers embed an rb_node in their records, find
// the link position themselves (rb_link_node), then call rb_insert_color to
// rebalance.  Augmented trees keep a value per subtree current through three
// callbacks.  No locking: a tree's owner serialises its changes.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr uintptr_t RB_RED = 0;
inline constexpr uintptr_t RB_BLACK = 1;

struct rb_node {
  uintptr_t __rb_parent_color;  // parent address | colour (bit 0: 1 black)
  rb_node* rb_right;
  rb_node* rb_left;
} __attribute__((aligned(sizeof(long))));

struct rb_root {
  ::orv::rb_node* rb_node;
};

struct rb_root_cached {
  ::orv::rb_root rb_root;
  rb_node* rb_leftmost;
};

#define RB_ROOT ::orv::rb_root { nullptr }
#define RB_ROOT_CACHED ::orv::rb_root_cached { {nullptr}, nullptr }

inline rb_node* rb_parent(const rb_node* n) { return reinterpret_cast<rb_node*>(n->__rb_parent_color & ~uintptr_t{3}); }
inline bool RB_EMPTY_ROOT(const rb_root* root) { return root->rb_node == nullptr; }
// A node whose parent word points to itself is in no tree.
inline bool RB_EMPTY_NODE(const rb_node* n) {
  return n->__rb_parent_color == reinterpret_cast<uintptr_t>(n);
}
inline void RB_CLEAR_NODE(rb_node* n) { n->__rb_parent_color = reinterpret_cast<uintptr_t>(n); }

#define rb_entry(ptr, type, member) container_of(ptr, type, member)
#define rb_entry_safe(ptr, type, member) \
  ({ auto* __p = (ptr); __p ? rb_entry(__p, type, member) : nullptr; })

// Links node as a red leaf at *link below parent.
inline void rb_link_node(rb_node* node, rb_node* parent, rb_node** link) {
  node->__rb_parent_color = reinterpret_cast<uintptr_t>(parent);
  node->rb_left = node->rb_right = nullptr;
  *link = node;
}
// Publishing twin for lock-free readers: the link is one store.
inline void rb_link_node_rcu(rb_node* node, rb_node* parent, rb_node** link) {
  node->__rb_parent_color = reinterpret_cast<uintptr_t>(parent);
  node->rb_left = node->rb_right = nullptr;
  __atomic_store_n(link, node, __ATOMIC_RELEASE);
}

void rb_insert_color(rb_node* node, rb_root* root);
void rb_erase(rb_node* node, rb_root* root);

rb_node* rb_first(const rb_root* root);
rb_node* rb_last(const rb_root* root);
rb_node* rb_next(const rb_node* node);
rb_node* rb_prev(const rb_node* node);

// victim's place, colour and children go to new_node; no rebalancing, so
// both must sort the same.
void rb_replace_node(rb_node* victim, rb_node* new_node, rb_root* root);
void rb_replace_node_rcu(rb_node* victim, rb_node* new_node, rb_root* root);
void rb_replace_node_cached(rb_node* victim, rb_node* new_node, rb_root_cached* root);

// Post-order walk: children before parents, so nodes may be freed on the way.
rb_node* rb_first_postorder(const rb_root* root);
rb_node* rb_next_postorder(const rb_node* node);

// Cached forms: the leftmost node is kept current.
inline rb_node* rb_first_cached(const rb_root_cached* root) { return root->rb_leftmost; }
inline void rb_insert_color_cached(rb_node* node, rb_root_cached* root, bool leftmost) {
  if (leftmost) root->rb_leftmost = node;
  rb_insert_color(node, &root->rb_root);
}
inline void rb_erase_cached(rb_node* node, rb_root_cached* root) {
  if (root->rb_leftmost == node) root->rb_leftmost = rb_next(node);
  rb_erase(node, &root->rb_root);
}

// Inserts node with the ordering less(a, b); returns whether it became the
// leftmost.  Equal keys go right, so they keep their insertion order.
template <typename Less>
inline bool rb_add_cached(rb_node* node, rb_root_cached* tree, Less less) {
  rb_node** link = &tree->rb_root.rb_node;
  rb_node* parent = nullptr;
  bool leftmost = true;
  while (*link) {
    parent = *link;
    if (less(node, parent)) {
      link = &parent->rb_left;
    } else {
      link = &parent->rb_right;
      leftmost = false;
    }
  }
  rb_link_node(node, parent, link);
  rb_insert_color_cached(node, tree, leftmost);
  return leftmost;
}

template <typename Less>
inline void rb_add(rb_node* node, rb_root* tree, Less less) {
  rb_node** link = &tree->rb_node;
  rb_node* parent = nullptr;
  while (*link) {
    parent = *link;
    link = less(node, parent) ? &parent->rb_left : &parent->rb_right;
  }
  rb_link_node(node, parent, link);
  rb_insert_color(node, tree);
}

// Augmented trees.  propagate: recompute from node upwards until stop (or
// until a value does not change); copy: the new node takes the old node's
// value; rotate: the new subtree top takes the old top's value, then the old
// top's value is recomputed.
struct rb_augment_callbacks {
  void (*propagate)(rb_node* node, rb_node* stop);
  void (*copy)(rb_node* old_node, rb_node* new_node);
  void (*rotate)(rb_node* old_node, rb_node* new_node);
};

void rb_insert_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment);
inline void rb_insert_augmented_cached(rb_node* node, rb_root_cached* root, bool leftmost,
                                       const rb_augment_callbacks* augment) {
  if (leftmost) root->rb_leftmost = node;
  rb_insert_augmented(node, &root->rb_root, augment);
}
// The colour repair after an augmented unlink (the unlink is in
// rb_erase_augmented).
void rb_erase_color_augmented(rb_node* parent, rb_root* root, void (*rotate)(rb_node*, rb_node*));
// Unlinks node, propagates, then repairs the colours.
void rb_erase_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment);
inline void rb_erase_augmented_cached(rb_node* node, rb_root_cached* root,
                                      const rb_augment_callbacks* augment) {
  if (root->rb_leftmost == node) root->rb_leftmost = rb_next(node);
  rb_erase_augmented(node, &root->rb_root, augment);
}

}  // namespace orv
