// The intrusive list helpers and the stable merge sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "include/kernel/list.h"

namespace {

using namespace orv;

// Links small items into lists and reads their order back as seq numbers, so an expected order is
// a plain vector. The first test follows one set of items through the helpers, each step building
// on the last. The second sorts lists of several lengths and compares them with std::stable_sort,
// while by_key counts its calls through the pointer given to list_sort.
struct item {
  int key;
  int seq;
  list_head link;
};

// The subtraction cannot overflow, because the sorted keys lie between 0 and 16.
int by_key(void* priv, const list_head* a, const list_head* b) {
  ++*static_cast<long*>(priv);
  const item* x = container_of(const_cast<list_head*>(a), item, link);
  const item* y = container_of(const_cast<list_head*>(b), item, link);
  return x->key - y->key;
}

std::vector<int> seqs(list_head* head) {
  std::vector<int> v;
  item* it;
  list_for_each_entry(it, head, link) v.push_back(it->seq);
  return v;
}

TEST(list, add_delete_move_and_splice) {
  LIST_HEAD(a);
  LIST_HEAD(b);
  item x[4] = {{0, 0, {}}, {0, 1, {}}, {0, 2, {}}, {0, 3, {}}};
  EXPECT_TRUE(list_empty(&a));
  list_add_tail(&x[0].link, &a);
  EXPECT_TRUE(list_is_singular(&a));
  list_add_tail(&x[1].link, &a);
  list_add(&x[2].link, &a);  // at the front
  EXPECT_EQ(seqs(&a), (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(list_is_first(&x[2].link, &a));
  EXPECT_TRUE(list_is_last(&x[1].link, &a));
  list_del(&x[0].link);
  EXPECT_EQ(seqs(&a), (std::vector<int>{2, 1}));
  list_add_tail(&x[3].link, &b);
  list_move_tail(&x[2].link, &b);
  EXPECT_EQ(seqs(&b), (std::vector<int>{3, 2}));
  list_splice_tail_init(&b, &a);
  EXPECT_TRUE(list_empty(&b));
  // The nodes of b keep their order and follow the 1 that was left in a.
  EXPECT_EQ(seqs(&a), (std::vector<int>{1, 3, 2}));
  list_move(&x[2].link, &b);
  list_splice_init(&b, &a);
  EXPECT_EQ(seqs(&a), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(list_count_nodes(&a), 3u);
  list_del_init(&x[1].link);
  // The removed node points to itself again, so it reads as an empty list.
  EXPECT_TRUE(list_empty(&x[1].link));
  // Backward links are checked by hand, since seqs only walks forward.
  EXPECT_EQ(a.prev, &x[3].link);
  EXPECT_EQ(x[3].link.prev, &x[2].link);
}

TEST(list, sort_is_stable_and_relinks_both_ways) {
  for (int n : {0, 1, 2, 3, 7, 64, 1000, 4097}) {
    // Sized once, so the linked nodes never move in memory.
    std::vector<item> items(n);
    LIST_HEAD(head);
    unsigned rng = 12345;
    for (int i = 0; i < n; ++i) {
      rng = rng * 1103515245u + 12345u;
      items[i].key = static_cast<int>((rng >> 16) % 17);  // many equal keys
      items[i].seq = i;
      list_add_tail(&items[i].link, &head);
    }
    long compares = 0;
    list_sort(&compares, &head, by_key);
    // The copied links still point into the old list; only key and seq of the copies are used.
    std::vector<item> want(items.begin(), items.end());
    std::stable_sort(want.begin(), want.end(), [](const item& a, const item& b) { return a.key < b.key; });
    std::vector<int> want_seq;
    for (const item& it : want) want_seq.push_back(it.seq);
    EXPECT_EQ(seqs(&head), want_seq) << n;
    std::vector<int> back;
    item* it;
    list_for_each_entry_reverse(it, &head, link) back.push_back(it->seq);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want_seq) << n;
    // n log2 n comparisons at most.
    long bound = 0;
    // Adds n per merge level: 7 goes to 4, 2 and 1, so the limit is 21.
    for (int m = n; m > 1; m = (m + 1) / 2) bound += n;
    EXPECT_LE(compares, bound) << n;
  }
}

}  // namespace
