// Timer queues on a cached red-black tree.
#include "include/kernel/timerqueue.h"

#include "include/kernel/printk.h"

namespace orv {

bool timerqueue_add(timerqueue_head* head, timerqueue_node* node) {
  // Queueing a node twice would link it into the tree a second time and
  // break the tree: it is refused.
  if (WARN_ON_ONCE(!RB_EMPTY_NODE(&node->node))) return false;
  return rb_add_cached(&node->node, &head->rb_root, [](rb_node* a, rb_node* b) {
    return rb_entry(a, timerqueue_node, node)->expires < rb_entry(b, timerqueue_node, node)->expires;
  });
}

bool timerqueue_del(timerqueue_head* head, timerqueue_node* node) {
  // A node that is not queued is not erased from a tree it is not in.
  if (!WARN_ON_ONCE(RB_EMPTY_NODE(&node->node))) {
    rb_erase_cached(&node->node, &head->rb_root);
    RB_CLEAR_NODE(&node->node);
  }
  return !RB_EMPTY_ROOT(&head->rb_root.rb_root);
}

timerqueue_node* timerqueue_iterate_next(timerqueue_node* node) {
  if (!node) return nullptr;
  rb_node* next = rb_next(&node->node);
  return next ? rb_entry(next, timerqueue_node, node) : nullptr;
}

}  // namespace orv
