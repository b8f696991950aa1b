// Red-black tree rebalancing, walks and replacement.  The rules: the root is
// black, a red node has no red child, and every path from a node down to its
// leaves passes the same number of black nodes.  Insertion recolours while the
// uncle is red and ends with one or two rotations; erasure puts the in-order
// successor in place of a node with two children and, when a black node left
// the tree, repairs the black height with recolouring and at most three
// rotations.  Augmented trees hear of every rotation and successor move.
#include "include/kernel/rbtree.h"

namespace orv {

namespace {

inline uintptr_t rb_color(const rb_node* n) { return n->__rb_parent_color & 1; }
inline bool rb_is_red(const rb_node* n) { return rb_color(n) == RB_RED; }
inline bool rb_is_black(const rb_node* n) { return rb_color(n) == RB_BLACK; }
inline bool is_black_or_null(const rb_node* n) { return !n || rb_is_black(n); }

inline void set_parent(rb_node* n, rb_node* p) {
  n->__rb_parent_color = rb_color(n) | reinterpret_cast<uintptr_t>(p);
}
inline void set_parent_color(rb_node* n, rb_node* p, uintptr_t color) {
  n->__rb_parent_color = reinterpret_cast<uintptr_t>(p) | color;
}
inline void set_black(rb_node* n) { n->__rb_parent_color |= RB_BLACK; }

inline void change_child(rb_node* old_child, rb_node* new_child, rb_node* parent, rb_root* root) {
  if (parent) {
    if (parent->rb_left == old_child)
      parent->rb_left = new_child;
    else
      parent->rb_right = new_child;
  } else {
    root->rb_node = new_child;
  }
}

inline void change_child_rcu(rb_node* old_child, rb_node* new_child, rb_node* parent, rb_root* root) {
  rb_node** link;
  if (parent)
    link = parent->rb_left == old_child ? &parent->rb_left : &parent->rb_right;
  else
    link = &root->rb_node;
  __atomic_store_n(link, new_child, __ATOMIC_RELEASE);
}

// new_node takes old_node's place and colour; old_node goes below it with `color`.
inline void rotate_set_parents(rb_node* old_node, rb_node* new_node, rb_root* root, uintptr_t color) {
  rb_node* parent = rb_parent(old_node);
  new_node->__rb_parent_color = old_node->__rb_parent_color;
  set_parent_color(old_node, new_node, color);
  change_child(old_node, new_node, parent, root);
}

void no_propagate(rb_node*, rb_node*) {}
void no_copy(rb_node*, rb_node*) {}
void no_rotate(rb_node*, rb_node*) {}
constexpr rb_augment_callbacks kNoAugment = {no_propagate, no_copy, no_rotate};

void insert_fixup(rb_node* node, rb_root* root, void (*rotate)(rb_node*, rb_node*)) {
  rb_node* parent = rb_parent(node);
  for (;;) {
    if (!parent) {
      set_parent_color(node, nullptr, RB_BLACK);
      return;
    }
    if (rb_is_black(parent)) return;
    rb_node* gparent = rb_parent(parent);
    rb_node* tmp = gparent->rb_right;
    if (parent != tmp) {  // parent is the left child
      if (tmp && rb_is_red(tmp)) {
        // Red uncle: recolour and continue from the grandparent.
        set_parent_color(tmp, gparent, RB_BLACK);
        set_parent_color(parent, gparent, RB_BLACK);
        node = gparent;
        parent = rb_parent(node);
        set_parent_color(node, parent, RB_RED);
        continue;
      }
      tmp = parent->rb_right;
      if (node == tmp) {
        // Left rotation at parent turns the inner case into the outer one.
        tmp = node->rb_left;
        parent->rb_right = tmp;
        node->rb_left = parent;
        if (tmp) set_parent_color(tmp, parent, RB_BLACK);
        set_parent_color(parent, node, RB_RED);
        rotate(parent, node);
        parent = node;
        tmp = node->rb_right;
      }
      // Right rotation at the grandparent.
      gparent->rb_left = tmp;
      parent->rb_right = gparent;
      if (tmp) set_parent_color(tmp, gparent, RB_BLACK);
      rotate_set_parents(gparent, parent, root, RB_RED);
      rotate(gparent, parent);
      return;
    }
    tmp = gparent->rb_left;
    if (tmp && rb_is_red(tmp)) {
      set_parent_color(tmp, gparent, RB_BLACK);
      set_parent_color(parent, gparent, RB_BLACK);
      node = gparent;
      parent = rb_parent(node);
      set_parent_color(node, parent, RB_RED);
      continue;
    }
    tmp = parent->rb_left;
    if (node == tmp) {
      tmp = node->rb_right;
      parent->rb_left = tmp;
      node->rb_right = parent;
      if (tmp) set_parent_color(tmp, parent, RB_BLACK);
      set_parent_color(parent, node, RB_RED);
      rotate(parent, node);
      parent = node;
      tmp = node->rb_left;
    }
    gparent->rb_right = tmp;
    parent->rb_left = gparent;
    if (tmp) set_parent_color(tmp, gparent, RB_BLACK);
    rotate_set_parents(gparent, parent, root, RB_RED);
    rotate(gparent, parent);
    return;
  }
}

// Unlinks node; returns the parent below which the black height must be
// repaired, or NULL.
rb_node* erase_unlink(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  rb_node* child = node->rb_right;
  rb_node* tmp = node->rb_left;
  rb_node* parent;
  rb_node* rebalance;
  uintptr_t pc;

  if (!tmp) {
    // At most a right child, which then is a red leaf.
    pc = node->__rb_parent_color;
    parent = reinterpret_cast<rb_node*>(pc & ~uintptr_t{3});
    change_child(node, child, parent, root);
    if (child) {
      child->__rb_parent_color = pc;
      rebalance = nullptr;
    } else {
      rebalance = (pc & RB_BLACK) ? parent : nullptr;
    }
    tmp = parent;
  } else if (!child) {
    // Only a left child, a red leaf.
    tmp->__rb_parent_color = pc = node->__rb_parent_color;
    parent = reinterpret_cast<rb_node*>(pc & ~uintptr_t{3});
    change_child(node, tmp, parent, root);
    rebalance = nullptr;
    tmp = parent;
  } else {
    rb_node* successor = child;
    rb_node* child2;
    tmp = child->rb_left;
    if (!tmp) {
      // The right child is the successor.
      parent = successor;
      child2 = successor->rb_right;
      augment->copy(node, successor);
    } else {
      do {
        parent = successor;
        successor = tmp;
        tmp = tmp->rb_left;
      } while (tmp);
      child2 = successor->rb_right;
      parent->rb_left = child2;
      successor->rb_right = child;
      set_parent(child, successor);
      augment->copy(node, successor);
      augment->propagate(parent, successor);
    }
    tmp = node->rb_left;
    successor->rb_left = tmp;
    set_parent(tmp, successor);
    pc = node->__rb_parent_color;
    tmp = reinterpret_cast<rb_node*>(pc & ~uintptr_t{3});
    change_child(node, successor, tmp, root);
    if (child2) {
      set_parent_color(child2, parent, RB_BLACK);
      rebalance = nullptr;
    } else {
      rebalance = rb_is_black(successor) ? parent : nullptr;
    }
    successor->__rb_parent_color = pc;
    tmp = successor;
  }
  augment->propagate(tmp, nullptr);
  return rebalance;
}

void erase_fixup(rb_node* parent, rb_root* root, void (*rotate)(rb_node*, rb_node*)) {
  rb_node* node = nullptr;
  rb_node* sibling;
  rb_node* tmp1;
  rb_node* tmp2;
  for (;;) {
    sibling = parent->rb_right;
    if (node != sibling) {  // node is the left child (or the removed leaf's place)
      if (rb_is_red(sibling)) {
        // Red sibling: left rotation at parent gives a black sibling.
        tmp1 = sibling->rb_left;
        parent->rb_right = tmp1;
        sibling->rb_left = parent;
        set_parent_color(tmp1, parent, RB_BLACK);
        rotate_set_parents(parent, sibling, root, RB_RED);
        rotate(parent, sibling);
        sibling = tmp1;
      }
      tmp1 = sibling->rb_right;
      if (is_black_or_null(tmp1)) {
        tmp2 = sibling->rb_left;
        if (is_black_or_null(tmp2)) {
          // Both nephews black: the sibling turns red and the deficit moves up.
          set_parent_color(sibling, parent, RB_RED);
          if (rb_is_red(parent)) {
            set_black(parent);
          } else {
            node = parent;
            parent = rb_parent(node);
            if (parent) continue;
          }
          return;
        }
        // Inner nephew red: right rotation at the sibling.
        tmp1 = tmp2->rb_right;
        sibling->rb_left = tmp1;
        tmp2->rb_right = sibling;
        parent->rb_right = tmp2;
        if (tmp1) set_parent_color(tmp1, sibling, RB_BLACK);
        rotate(sibling, tmp2);
        tmp1 = sibling;
        sibling = tmp2;
      }
      // Outer nephew red: left rotation at parent and recolouring.
      tmp2 = sibling->rb_left;
      parent->rb_right = tmp2;
      sibling->rb_left = parent;
      set_parent_color(tmp1, sibling, RB_BLACK);
      if (tmp2) set_parent(tmp2, parent);
      rotate_set_parents(parent, sibling, root, RB_BLACK);
      rotate(parent, sibling);
      return;
    }
    sibling = parent->rb_left;
    if (rb_is_red(sibling)) {
      tmp1 = sibling->rb_right;
      parent->rb_left = tmp1;
      sibling->rb_right = parent;
      set_parent_color(tmp1, parent, RB_BLACK);
      rotate_set_parents(parent, sibling, root, RB_RED);
      rotate(parent, sibling);
      sibling = tmp1;
    }
    tmp1 = sibling->rb_left;
    if (is_black_or_null(tmp1)) {
      tmp2 = sibling->rb_right;
      if (is_black_or_null(tmp2)) {
        set_parent_color(sibling, parent, RB_RED);
        if (rb_is_red(parent)) {
          set_black(parent);
        } else {
          node = parent;
          parent = rb_parent(node);
          if (parent) continue;
        }
        return;
      }
      tmp1 = tmp2->rb_left;
      sibling->rb_right = tmp1;
      tmp2->rb_left = sibling;
      parent->rb_left = tmp2;
      if (tmp1) set_parent_color(tmp1, sibling, RB_BLACK);
      rotate(sibling, tmp2);
      tmp1 = sibling;
      sibling = tmp2;
    }
    tmp2 = sibling->rb_right;
    parent->rb_left = tmp2;
    sibling->rb_right = parent;
    set_parent_color(tmp1, sibling, RB_BLACK);
    if (tmp2) set_parent(tmp2, parent);
    rotate_set_parents(parent, sibling, root, RB_BLACK);
    rotate(parent, sibling);
    return;
  }
}

rb_node* left_deepest(const rb_node* node) {
  for (;;) {
    if (node->rb_left)
      node = node->rb_left;
    else if (node->rb_right)
      node = node->rb_right;
    else
      return const_cast<rb_node*>(node);
  }
}

}  // namespace

void rb_insert_color(rb_node* node, rb_root* root) { insert_fixup(node, root, no_rotate); }

void rb_erase(rb_node* node, rb_root* root) {
  rb_node* rebalance = erase_unlink(node, root, &kNoAugment);
  if (rebalance) erase_fixup(rebalance, root, no_rotate);
}

void rb_insert_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  insert_fixup(node, root, augment->rotate);
}

void rb_erase_color_augmented(rb_node* parent, rb_root* root, void (*rotate)(rb_node*, rb_node*)) {
  erase_fixup(parent, root, rotate);
}

void rb_erase_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  rb_node* rebalance = erase_unlink(node, root, augment);
  if (rebalance) erase_fixup(rebalance, root, augment->rotate);
}

rb_node* rb_first(const rb_root* root) {
  rb_node* n = root->rb_node;
  if (!n) return nullptr;
  while (n->rb_left) n = n->rb_left;
  return n;
}

rb_node* rb_last(const rb_root* root) {
  rb_node* n = root->rb_node;
  if (!n) return nullptr;
  while (n->rb_right) n = n->rb_right;
  return n;
}

rb_node* rb_next(const rb_node* node) {
  if (RB_EMPTY_NODE(node)) return nullptr;
  if (node->rb_right) {
    node = node->rb_right;
    while (node->rb_left) node = node->rb_left;
    return const_cast<rb_node*>(node);
  }
  rb_node* parent;
  while ((parent = rb_parent(node)) && node == parent->rb_right) node = parent;
  return parent;
}

rb_node* rb_prev(const rb_node* node) {
  if (RB_EMPTY_NODE(node)) return nullptr;
  if (node->rb_left) {
    node = node->rb_left;
    while (node->rb_right) node = node->rb_right;
    return const_cast<rb_node*>(node);
  }
  rb_node* parent;
  while ((parent = rb_parent(node)) && node == parent->rb_left) node = parent;
  return parent;
}

void rb_replace_node(rb_node* victim, rb_node* new_node, rb_root* root) {
  rb_node* parent = rb_parent(victim);
  *new_node = *victim;
  if (victim->rb_left) set_parent(victim->rb_left, new_node);
  if (victim->rb_right) set_parent(victim->rb_right, new_node);
  change_child(victim, new_node, parent, root);
}

void rb_replace_node_rcu(rb_node* victim, rb_node* new_node, rb_root* root) {
  rb_node* parent = rb_parent(victim);
  *new_node = *victim;
  if (victim->rb_left) set_parent(victim->rb_left, new_node);
  if (victim->rb_right) set_parent(victim->rb_right, new_node);
  // One store publishes the fully formed new node.
  change_child_rcu(victim, new_node, parent, root);
}

void rb_replace_node_cached(rb_node* victim, rb_node* new_node, rb_root_cached* root) {
  if (root->rb_leftmost == victim) root->rb_leftmost = new_node;
  rb_replace_node(victim, new_node, &root->rb_root);
}

rb_node* rb_first_postorder(const rb_root* root) {
  if (!root->rb_node) return nullptr;
  return left_deepest(root->rb_node);
}

rb_node* rb_next_postorder(const rb_node* node) {
  if (!node) return nullptr;
  rb_node* parent = rb_parent(node);
  if (parent && node == parent->rb_left && parent->rb_right) return left_deepest(parent->rb_right);
  return parent;
}

}  // namespace orv
