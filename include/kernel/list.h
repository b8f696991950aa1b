// Intrusive doubly linked lists.  A removed entry's links are poisoned so a
// use after removal shows.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Links entries into a ring through a list_head embedded in each. The head is one more node, so
// insertion and removal need no null checks. It must point at itself before first use, which also
// marks it empty.
struct list_head {
  list_head* next;
  list_head* prev;
};

inline list_head* const LIST_POISON1 = reinterpret_cast<list_head*>(0x100);
inline list_head* const LIST_POISON2 = reinterpret_cast<list_head*>(0x122);

#define LIST_HEAD_INIT(name) {&(name), &(name)}

inline void INIT_LIST_HEAD(list_head* h) {
  h->next = h;
  h->prev = h;
}
inline bool list_empty(const list_head* h) { return h->next == h; }
inline void __list_add(list_head* n, list_head* prev, list_head* next) {
  next->prev = n;
  n->next = next;
  n->prev = prev;
  prev->next = n;
}
inline void list_add(list_head* n, list_head* h) { __list_add(n, h, h->next); }
inline void list_add_tail(list_head* n, list_head* h) { __list_add(n, h->prev, h); }
inline void __list_del_entry(list_head* e) {
  e->next->prev = e->prev;
  e->prev->next = e->next;
}
inline void list_del(list_head* e) {
  __list_del_entry(e);
  e->next = LIST_POISON1;
  e->prev = LIST_POISON2;
}
// Leaves e linked to itself, so list_empty(e) holds and deleting it again is harmless.
inline void list_del_init(list_head* e) {
  __list_del_entry(e);
  INIT_LIST_HEAD(e);
}
// An empty head also has next == prev, hence the first test.
inline bool list_is_singular(const list_head* h) { return !list_empty(h) && h->next == h->prev; }

#define list_entry(ptr, type, member) container_of(ptr, type, member)
// An empty list gives a pointer computed from the head itself, not null.
#define list_first_entry(head, type, member) list_entry((head)->next, type, member)
#define list_for_each(pos, head) for (pos = (head)->next; pos != (head); pos = pos->next)
// n is read before the body runs, so the body may delete pos but not n.
#define list_for_each_safe(pos, n, head) \
  for (pos = (head)->next, n = pos->next; pos != (head); pos = n, n = pos->next)

}  // namespace orv
