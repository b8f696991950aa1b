// Timer queues: nodes ordered by 64-bit expiry on a cached red-black tree,
// so the earliest is at hand.  Equal expiries keep their queueing order.
#pragma once

#include "include/kernel/rbtree.h"

namespace orv {

struct timerqueue_node {
  rb_node node;
  s64 expires;
};

struct timerqueue_head {
  rb_root_cached rb_root;
};

inline void timerqueue_init_head(timerqueue_head* head) { head->rb_root = RB_ROOT_CACHED; }
inline void timerqueue_init(timerqueue_node* node) { RB_CLEAR_NODE(&node->node); }
inline timerqueue_node* timerqueue_getnext(timerqueue_head* head) {
  rb_node* leftmost = rb_first_cached(&head->rb_root);
  return leftmost ? rb_entry(leftmost, timerqueue_node, node) : nullptr;
}

// Queues node; true when it became the first.
bool timerqueue_add(timerqueue_head* head, timerqueue_node* node);
// Removes node; true while the queue still has nodes.
bool timerqueue_del(timerqueue_head* head, timerqueue_node* node);
timerqueue_node* timerqueue_iterate_next(timerqueue_node* node);

}  // namespace orv
