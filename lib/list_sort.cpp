// Stable bottom-up merge sort of an intrusive list.
//
// The entries are unlinked into a NULL-terminated chain through `next`.  Bin i
// holds a sorted run of 2^i entries, all earlier in the list than the entries
// of bins below it; each new entry is carried up like a binary counter, so at
// most log2(n) runs are pending and the sort needs no allocation.  A merge
// takes from the earlier run while cmp(earlier, later) <= 0, which keeps equal
// entries in their order.  The `prev` links are rebuilt at the end.
#include "include/kernel/list.h"

namespace orv {

namespace {

list_head* merge(void* priv, list_cmp_func_t cmp, list_head* earlier, list_head* later) {
  list_head head;
  list_head* tail = &head;
  while (earlier && later) {
    if (cmp(priv, earlier, later) <= 0) {
      tail->next = earlier;
      earlier = earlier->next;
    } else {
      tail->next = later;
      later = later->next;
    }
    tail = tail->next;
  }
  tail->next = earlier ? earlier : later;
  return head.next;
}

constexpr int kBins = sizeof(size_t) * 8;

}  // namespace

void list_sort(void* priv, list_head* head, list_cmp_func_t cmp) {
  if (list_empty(head) || list_is_singular(head)) return;
  list_head* bins[kBins] = {};
  list_head* chain = head->next;
  head->prev->next = nullptr;
  while (chain) {
    list_head* carry = chain;
    chain = chain->next;
    carry->next = nullptr;
    int i = 0;
    for (; i < kBins - 1 && bins[i]; ++i) {
      carry = merge(priv, cmp, bins[i], carry);
      bins[i] = nullptr;
    }
    if (bins[i]) carry = merge(priv, cmp, bins[i], carry);  // last bin: keeps growing
    bins[i] = carry;
  }
  list_head* sorted = nullptr;
  for (int i = 0; i < kBins; ++i)
    if (bins[i]) sorted = merge(priv, cmp, bins[i], sorted);
  list_head* prev = head;
  for (list_head* p = sorted; p; p = p->next) {
    p->prev = prev;
    prev->next = p;
    prev = p;
  }
  prev->next = head;
  head->prev = prev;
}

}  // namespace orv
