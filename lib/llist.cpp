// Lock-less singly linked lists.
#include "include/kernel/llist.h"

#include "include/kernel/spinlock.h"

namespace orv {

// The nodes from first to last must already be linked; only last->next is set here. True means the
// list was empty before.
bool llist_add_batch(llist_node* first, llist_node* last, llist_head* head) {
  irq_masked masked;
  llist_node* old = head->first;
  last->next = old;
  head->first = first;
  return old == nullptr;
}

llist_node* llist_del_first(llist_head* head) {
  irq_masked masked;
  llist_node* entry = head->first;
  if (!entry) return nullptr;
  head->first = entry->next;
  return entry;
}

llist_node* llist_del_all(llist_head* head) {
  irq_masked masked;
  llist_node* entry = head->first;
  head->first = nullptr;
  return entry;
}

// Nothing is masked here, so pass a detached chain: c, b, a from llist_del_all, added singly,
// becomes a, b, c, oldest first.
llist_node* llist_reverse_order(llist_node* first) {
  llist_node* reversed = nullptr;
  while (first) {
    llist_node* next = first->next;
    first->next = reversed;
    reversed = first;
    first = next;
  }
  return reversed;
}

}  // namespace orv
