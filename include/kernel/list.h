// Intrusive circular doubly linked lists: a list_head is both the head of a
// list and the link embedded in each member.  An empty head points at itself.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct list_head {
  list_head* next;
  list_head* prev;
};

// A head that is a list of its own: `list_head name = LIST_HEAD_INIT(name);`.
#define LIST_HEAD_INIT(name) {&(name), &(name)}
#define LIST_HEAD(name) ::orv::list_head name = LIST_HEAD_INIT(name)

inline void INIT_LIST_HEAD(list_head* list) {
  list->next = list;
  list->prev = list;
}

inline void __list_add(list_head* item, list_head* prev, list_head* next) {
  next->prev = item;
  item->next = next;
  item->prev = prev;
  prev->next = item;
}

// Inserts after the head (stack order).
inline void list_add(list_head* item, list_head* head) { __list_add(item, head, head->next); }
// Inserts before the head, at the tail (queue order).
inline void list_add_tail(list_head* item, list_head* head) { __list_add(item, head->prev, head); }

inline void __list_del(list_head* prev, list_head* next) {
  next->prev = prev;
  prev->next = next;
}

// Unlinks the entry and poisons its links, so a second removal or a walk
// through a removed entry faults instead of corrupting a list.
inline constexpr uintptr_t LIST_POISON1 = 0x100;
inline constexpr uintptr_t LIST_POISON2 = 0x122;
inline void list_del(list_head* entry) {
  __list_del(entry->prev, entry->next);
  entry->next = reinterpret_cast<list_head*>(LIST_POISON1);
  entry->prev = reinterpret_cast<list_head*>(LIST_POISON2);
}
// Unlinks the entry and makes it an empty list of its own.
inline void list_del_init(list_head* entry) {
  __list_del(entry->prev, entry->next);
  INIT_LIST_HEAD(entry);
}

inline void list_replace(list_head* old, list_head* item) {
  item->next = old->next;
  item->next->prev = item;
  item->prev = old->prev;
  item->prev->next = item;
}

inline void list_move(list_head* entry, list_head* head) {
  __list_del(entry->prev, entry->next);
  list_add(entry, head);
}
inline void list_move_tail(list_head* entry, list_head* head) {
  __list_del(entry->prev, entry->next);
  list_add_tail(entry, head);
}

inline bool list_is_first(const list_head* entry, const list_head* head) { return entry->prev == head; }
inline bool list_is_last(const list_head* entry, const list_head* head) { return entry->next == head; }
inline bool list_empty(const list_head* head) { return head->next == head; }
inline bool list_is_singular(const list_head* head) { return !list_empty(head) && head->next == head->prev; }

inline size_t list_count_nodes(const list_head* head) {
  size_t n = 0;
  for (const list_head* p = head->next; p != head; p = p->next) ++n;
  return n;
}

// Moves every entry of `list` in front of the entries of `head`; `list` is
// left empty.
inline void list_splice_init(list_head* list, list_head* head) {
  if (list_empty(list)) return;
  list_head* first = list->next;
  list_head* last = list->prev;
  list_head* at = head->next;
  first->prev = head;
  head->next = first;
  last->next = at;
  at->prev = last;
  INIT_LIST_HEAD(list);
}
// Moves every entry of `list` behind the entries of `head`; `list` is left
// empty.
inline void list_splice_tail_init(list_head* list, list_head* head) {
  if (list_empty(list)) return;
  list_head* first = list->next;
  list_head* last = list->prev;
  list_head* at = head->prev;
  first->prev = at;
  at->next = first;
  last->next = head;
  head->prev = last;
  INIT_LIST_HEAD(list);
}

#define list_entry(ptr, type, member) container_of(ptr, type, member)
#define list_first_entry(head, type, member) list_entry((head)->next, type, member)
#define list_last_entry(head, type, member) list_entry((head)->prev, type, member)
#define list_first_entry_or_null(head, type, member) \
  (::orv::list_empty(head) ? nullptr : list_first_entry(head, type, member))
#define list_next_entry(pos, member) list_entry((pos)->member.next, __typeof__(*(pos)), member)
#define list_prev_entry(pos, member) list_entry((pos)->member.prev, __typeof__(*(pos)), member)

#define list_for_each(pos, head) for (pos = (head)->next; pos != (head); pos = pos->next)
#define list_for_each_safe(pos, n, head) \
  for (pos = (head)->next, n = pos->next; pos != (head); pos = n, n = pos->next)
#define list_for_each_entry(pos, head, member)                               \
  for (pos = list_first_entry(head, __typeof__(*pos), member); &pos->member != (head); \
       pos = list_next_entry(pos, member))
#define list_for_each_entry_reverse(pos, head, member)                      \
  for (pos = list_last_entry(head, __typeof__(*pos), member); &pos->member != (head); \
       pos = list_prev_entry(pos, member))
// Safe against removal of the current entry.
#define list_for_each_entry_safe(pos, n, head, member)                      \
  for (pos = list_first_entry(head, __typeof__(*pos), member), n = list_next_entry(pos, member); \
       &pos->member != (head); pos = n, n = list_next_entry(n, member))

// Stable merge sort of a list (lib/list_sort.cpp).  `cmp` returns > 0 when a
// must come after b; entries that compare <= 0 keep their order.  O(n log n)
// comparisons, no allocation.
using list_cmp_func_t = int (*)(void* priv, const list_head* a, const list_head* b);
void list_sort(void* priv, list_head* head, list_cmp_func_t cmp);

}  // namespace orv
