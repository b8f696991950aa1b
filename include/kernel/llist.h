// Lock-less singly linked lists: a head holding the first node; each node's
// first word points to the next.  Updates run with interrupts masked, so they
// are safe against interrupt handlers on the one processor.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct llist_node {
  llist_node* next;
};

struct llist_head {
  llist_node* first;
};

inline void init_llist_head(llist_head* head) { head->first = nullptr; }
inline bool llist_empty(const llist_head* head) {
  return __atomic_load_n(&head->first, __ATOMIC_RELAXED) == nullptr;
}

// Puts the chain first .. last in front of the list; true when the list was
// empty before.
bool llist_add_batch(llist_node* first, llist_node* last, llist_head* head);
inline bool llist_add(llist_node* node, llist_head* head) { return llist_add_batch(node, node, head); }
// Removes and returns the first node; NULL when empty.
llist_node* llist_del_first(llist_head* head);
// Detaches the whole list.
llist_node* llist_del_all(llist_head* head);
// Reverses a detached chain and returns its new first node.
llist_node* llist_reverse_order(llist_node* first);

}  // namespace orv
