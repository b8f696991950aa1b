// TEMPORARY: see drm_mm_rbtree_tmp.h.  Compiles to nothing once the
// library's own red-black tree header exists; delete it then.
#include "drivers/gpu/drm/drm_mm_rbtree_tmp.h"

#if !__has_include("include/kernel/rbtree.h")

namespace orv {

namespace {

// The colour shares a word with the parent pointer: RB_BLACK set means black, clear means red.
// Null counts as black, so the fixups can test absent children and uncles without a separate
// check.
bool is_red(const rb_node* n) { return n && !(n->__rb_parent_color & RB_BLACK); }
bool is_black(const rb_node* n) { return !is_red(n); }
uintptr_t colour_of(const rb_node* n) { return n->__rb_parent_color & RB_BLACK; }

void set_parent(rb_node* n, rb_node* parent) {
  n->__rb_parent_color = reinterpret_cast<uintptr_t>(parent) | colour_of(n);
}
void set_parent_colour(rb_node* n, rb_node* parent, uintptr_t colour) {
  n->__rb_parent_color = reinterpret_cast<uintptr_t>(parent) | colour;
}
void set_black(rb_node* n) { n->__rb_parent_color |= RB_BLACK; }
void set_red(rb_node* n) { n->__rb_parent_color &= ~RB_BLACK; }

// Writes only the downward link; callers set new_child's parent themselves. A null parent means
// old_child was the root, and new_child may be null when a leaf goes away.
void change_child(rb_node* old_child, rb_node* new_child, rb_node* parent, rb_root* root) {
  if (!parent)
    root->rb_node = new_child;
  else if (parent->rb_left == old_child)
    parent->rb_left = new_child;
  else
    parent->rb_right = new_child;
}

using rotate_fn = void (*)(rb_node*, rb_node*);

// x's right child comes up.  Colours stay with their nodes.
void rotate_left(rb_node* x, rb_root* root, rotate_fn rotate) {
  rb_node* y = x->rb_right;
  // Read first, because x's parent word is overwritten with y below.
  rb_node* parent = rb_parent(x);
  x->rb_right = y->rb_left;
  if (y->rb_left) set_parent(y->rb_left, x);
  y->rb_left = x;
  set_parent(y, parent);
  change_child(x, y, parent, root);
  set_parent(x, y);
  // Runs once all links are final, when x is already a child of y, so a callback can recompute x
  // and then y from their children.
  if (rotate) rotate(x, y);
}

// x's left child comes up.
void rotate_right(rb_node* x, rb_root* root, rotate_fn rotate) {
  rb_node* y = x->rb_left;
  rb_node* parent = rb_parent(x);
  x->rb_left = y->rb_right;
  if (y->rb_right) set_parent(y->rb_right, x);
  y->rb_right = x;
  set_parent(y, parent);
  change_child(x, y, parent, root);
  set_parent(x, y);
  if (rotate) rotate(x, y);
}

// Expects node to be linked in and red, so the only rule that can be broken is a red node under a
// red parent. Inserting 1, 2, 3 in order: 3 is red under red 2 with no uncle, so 2 turns black, 1
// turns red, and rotating 1 left leaves 2 on top of two red children.
void insert_fixup(rb_node* node, rb_root* root, rotate_fn rotate) {
  rb_node* parent;
  while ((parent = rb_parent(node)) && is_red(parent)) {
    rb_node* gparent = rb_parent(parent);  // a red node is never the root
    if (parent == gparent->rb_left) {
      rb_node* uncle = gparent->rb_right;
      // Recolouring keeps the black count of each path through gparent, but gparent is now red and
      // may clash with its own parent, so the loop resumes there.
      if (is_red(uncle)) {
        set_black(parent);
        set_black(uncle);
        set_red(gparent);
        node = gparent;
        continue;
      }
      // An inner grandchild is first rotated to the outside. The two nodes swap roles, so node and
      // parent are reassigned before gparent is rotated.
      if (node == parent->rb_right) {
        rotate_left(parent, root, rotate);
        node = parent;
        parent = rb_parent(node);
      }
      set_black(parent);
      set_red(gparent);
      rotate_right(gparent, root, rotate);
    } else {
      rb_node* uncle = gparent->rb_left;
      if (is_red(uncle)) {
        set_black(parent);
        set_black(uncle);
        set_red(gparent);
        node = gparent;
        continue;
      }
      if (node == parent->rb_left) {
        rotate_right(parent, root, rotate);
        node = parent;
        parent = rb_parent(node);
      }
      set_black(parent);
      set_red(gparent);
      rotate_left(gparent, root, rotate);
    }
  }
  // Recolouring can leave the root red, and a first node arrives red; blackening the root adds one
  // to all paths alike.
  set_black(root->rb_node);
}

void dummy_propagate(rb_node*, rb_node*) {}
void dummy_copy(rb_node*, rb_node*) {}
// The erase code calls copy and propagate unconditionally, so plain trees need real no-op
// functions; rotate may be null because the rotations test it.
constexpr rb_augment_callbacks kNoAugment = {dummy_propagate, dummy_copy, nullptr};

}  // namespace

void rb_insert_color(rb_node* node, rb_root* root) { insert_fixup(node, root, nullptr); }

void rb_insert_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  insert_fixup(node, root, augment->rotate);
}

// The black height below parent lost one on the side where a black node left
// (that side may be empty now).
void rb_erase_color_augmented(rb_node* parent, rb_root* root, rotate_fn rotate) {
  // Starts as null because the erase step reports a parent only when the vacated place is empty.
  // The sibling side still holds a black node, so comparing null with rb_left identifies the short
  // side.
  rb_node* node = nullptr;
  while (parent && is_black(node)) {
    if (node == parent->rb_left) {
      rb_node* sibling = parent->rb_right;
      // Rotating a red sibling up gives node a black sibling, which the cases below require.
      if (is_red(sibling)) {
        set_black(sibling);
        set_red(parent);
        rotate_left(parent, root, rotate);
        sibling = parent->rb_right;
      }
      // With no red nephew, reddening the sibling evens out both sides and moves the shortage up
      // to parent. A red parent ends the loop and is blackened at the end, which repays it.
      if (is_black(sibling->rb_left) && is_black(sibling->rb_right)) {
        set_red(sibling);
        node = parent;
        parent = rb_parent(node);
        continue;
      }
      // Only the near nephew is red, so it is rotated into the sibling's place to put a red node
      // on the far side.
      if (is_black(sibling->rb_right)) {
        set_black(sibling->rb_left);
        set_red(sibling);
        rotate_right(sibling, root, rotate);
        sibling = parent->rb_right;
      }
      // The sibling inherits parent's colour and parent goes down black, giving the short side its
      // missing black; the far nephew turns black to keep its own side's count.
      set_parent_colour(sibling, rb_parent(sibling), colour_of(parent));
      set_black(parent);
      set_black(sibling->rb_right);
      rotate_left(parent, root, rotate);
      node = root->rb_node;
      break;
    } else {
      rb_node* sibling = parent->rb_left;
      if (is_red(sibling)) {
        set_black(sibling);
        set_red(parent);
        rotate_right(parent, root, rotate);
        sibling = parent->rb_left;
      }
      if (is_black(sibling->rb_left) && is_black(sibling->rb_right)) {
        set_red(sibling);
        node = parent;
        parent = rb_parent(node);
        continue;
      }
      if (is_black(sibling->rb_left)) {
        set_black(sibling->rb_right);
        set_red(sibling);
        rotate_left(sibling, root, rotate);
        sibling = parent->rb_left;
      }
      set_parent_colour(sibling, rb_parent(sibling), colour_of(parent));
      set_black(parent);
      set_black(sibling->rb_left);
      rotate_right(parent, root, rotate);
      node = root->rb_node;
      break;
    }
  }
  if (node) set_black(node);
}

// Unlinks node without rebalancing. A non-null result is the parent of a spot one black short and
// must go to rb_erase_color_augmented. Erasing black leaf 1 from black 2 with black children 1 and
// 3 returns 2; the fixup then just reddens 3.
rb_node* __rb_erase_augmented(rb_node* node, rb_root* root, const rb_augment_callbacks* augment) {
  rb_node* child = node->rb_right;
  rb_node* tmp = node->rb_left;
  rb_node* rebalance = nullptr;
  rb_node* propagate_from;

  if (!tmp || !child) {
    // At most one child: it takes node's place.
    rb_node* only = tmp ? tmp : child;
    rb_node* parent = rb_parent(node);
    change_child(node, only, parent, root);
    if (only) {
      // node was black with a red child: the child turns black.
      set_parent_colour(only, parent, RB_BLACK);
    } else if (is_black(node)) {
      rebalance = parent;
    }
    propagate_from = parent;
  } else {
    // Two children: the in-order successor takes node's place.
    rb_node* successor = child;
    rb_node* parent;
    rb_node* child2;
    tmp = child->rb_left;
    // The successor is node's own right child and keeps its right subtree, so any gap lies
    // directly below the successor itself.
    if (!tmp) {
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
      // The path from the successor's old parent lost a node; values there are refreshed before
      // those from the successor upwards.
      augment->propagate(parent, successor);
    }
    rb_node* left = node->rb_left;
    successor->rb_left = left;
    set_parent(left, successor);
    rb_node* node_parent = rb_parent(node);
    change_child(node, successor, node_parent, root);
    // Must be read before the successor takes node's colour: the colour that vanishes from the
    // tree is the successor's old one.
    const bool successor_was_black = is_black(successor);
    set_parent_colour(successor, node_parent, colour_of(node));
    if (child2) {
      set_parent_colour(child2, parent, RB_BLACK);
    } else if (successor_was_black) {
      rebalance = parent;
    }
    propagate_from = successor;
  }
  // Runs before any recolouring, so later rotations start from current augmented values. It is
  // skipped when the root is removed with at most one child.
  if (propagate_from) augment->propagate(propagate_from, nullptr);
  return rebalance;
}

void rb_erase(rb_node* node, rb_root* root) {
  rb_node* rebalance = __rb_erase_augmented(node, root, &kNoAugment);
  if (rebalance) rb_erase_color_augmented(rebalance, root, nullptr);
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
    rb_node* n = node->rb_right;
    while (n->rb_left) n = n->rb_left;
    return n;
  }
  // Without a right subtree, climb until arriving from a left child. In a tree of 2 over 1 and 3,
  // going on from 1 gives 2, while 3 climbs past the root and gives null.
  rb_node* parent;
  while ((parent = rb_parent(node)) && node == parent->rb_right) node = parent;
  return parent;
}

rb_node* rb_prev(const rb_node* node) {
  if (RB_EMPTY_NODE(node)) return nullptr;
  if (node->rb_left) {
    rb_node* n = node->rb_left;
    while (n->rb_right) n = n->rb_right;
    return n;
  }
  rb_node* parent;
  while ((parent = rb_parent(node)) && node == parent->rb_left) node = parent;
  return parent;
}

// Swaps in place with no comparison or rebalancing, so new_node must sort exactly where victim
// did. It takes over victim's colour and links, and victim's own fields are left unchanged.
void rb_replace_node(rb_node* victim, rb_node* new_node, rb_root* root) {
  rb_node* parent = rb_parent(victim);
  *new_node = *victim;
  if (victim->rb_left) set_parent(victim->rb_left, new_node);
  if (victim->rb_right) set_parent(victim->rb_right, new_node);
  change_child(victim, new_node, parent, root);
}

}  // namespace orv

#endif
