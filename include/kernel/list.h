// The plain intrusive doubly linked list: a list head is a sentinel entry,
// and an empty list's head points to itself both ways.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct list_head {
  list_head* next;
  list_head* prev;
};

#define LIST_HEAD_INIT(name) {&(name), &(name)}

inline void INIT_LIST_HEAD(list_head* list) {
  list->next = list;
  list->prev = list;
}

inline void __list_add(list_head* entry, list_head* prev, list_head* next) {
  next->prev = entry;
  entry->next = next;
  entry->prev = prev;
  prev->next = entry;
}

// Inserts entry right after head (at the front of the list).
inline void list_add(list_head* entry, list_head* head) { __list_add(entry, head, head->next); }

// Inserts entry right before head (at the end of the list).
inline void list_add_tail(list_head* entry, list_head* head) { __list_add(entry, head->prev, head); }

// Unlinks entry; its own links are cleared, so a stale use faults.
inline void list_del(list_head* entry) {
  entry->next->prev = entry->prev;
  entry->prev->next = entry->next;
  entry->next = nullptr;
  entry->prev = nullptr;
}

inline bool list_empty(const list_head* head) { return head->next == head; }

#define list_entry(ptr, type, member) container_of(ptr, type, member)
#define list_first_entry(head, type, member) list_entry((head)->next, type, member)

#define list_for_each_entry(pos, head, member)                                      \
  for (pos = list_entry((head)->next, __typeof__(*pos), member); &pos->member != (head); \
       pos = list_entry(pos->member.next, __typeof__(*pos), member))

// The same, but pos may be unlinked (and freed) inside the loop.
#define list_for_each_entry_safe(pos, n, head, member)                               \
  for (pos = list_entry((head)->next, __typeof__(*pos), member),                     \
      n = list_entry(pos->member.next, __typeof__(*pos), member);                    \
       &pos->member != (head); pos = n, n = list_entry(n->member.next, __typeof__(*n), member))

}  // namespace orv
