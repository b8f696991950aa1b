// Red-black trees against a std::multiset reference, interval trees against
// a brute-force overlap scan, and timer queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "include/kernel/interval_tree.h"
#include "include/kernel/rbtree.h"
#include "include/kernel/timerqueue.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

using orv::rb_node;
using orv::rb_root;

// Runs intrusive trees and timer queues over nodes in test-owned storage and compares their
// contents with a plain reference. The larger red-black tests repeat inserts and erases on a
// std::multiset of keys; check_tree has check_subtree recurse through links, colours and black
// heights, then compares walks in both directions with that model. The interval tests compare
// query results with hand-picked nodes or a scan of the array, and the timer tests spell out the
// expected order. A key or interval may change only while its node is out of the tree, because its
// position was chosen from it.
struct item {
  rb_node rb;
  int key;
};

item* as_item(rb_node* n) { return rb_entry(n, item, rb); }

// The comparison is strict, so neither of two equal keys is less than the other; check_subtree
// allows for duplicates by accepting an equal key on both sides.
void insert(rb_root* root, item* it) {
  orv::rb_add(&it->rb, root, [](rb_node* a, rb_node* b) { return as_item(a)->key < as_item(b)->key; });
}

// Checks every rule of the tree and the parent links; returns the black height.
int check_subtree(rb_node* n, rb_node* parent, int* count) {
  // A missing child counts as one black level: a black leaf returns 2, a red leaf 1. Failures use
  // EXPECT because an ASSERT needs a function that returns void, so a mismatch lower down still
  // lets the rest be checked.
  if (!n) return 1;
  EXPECT_EQ(orv::rb_parent(n), parent) << "parent link of " << as_item(n)->key;
  const bool red = (n->__rb_parent_color & 1) == orv::RB_RED;
  if (red) {
    EXPECT_TRUE(!n->rb_left || (n->rb_left->__rb_parent_color & 1)) << "red-red link below " << as_item(n)->key;
    EXPECT_TRUE(!n->rb_right || (n->rb_right->__rb_parent_color & 1)) << "red-red link below " << as_item(n)->key;
  }
  // These compare direct children only. With 3 as left child of 5 and 9 as right child of 3, both
  // links pass, and it takes the in-order walk in check_tree (3, 9, 5) to show the misplaced 9.
  if (n->rb_left) EXPECT_LE(as_item(n->rb_left)->key, as_item(n)->key);
  if (n->rb_right) EXPECT_GE(as_item(n->rb_right)->key, as_item(n)->key);
  const int l = check_subtree(n->rb_left, n, count);
  const int r = check_subtree(n->rb_right, n, count);
  EXPECT_EQ(l, r) << "black heights differ below " << as_item(n)->key;
  ++*count;
  return l + (red ? 0 : 1);
}

void check_tree(rb_root* root, const std::multiset<int>& model) {
  int count = 0;
  if (root->rb_node) EXPECT_EQ(root->rb_node->__rb_parent_color & 1, orv::RB_BLACK) << "red root";
  check_subtree(root->rb_node, nullptr, &count);
  ASSERT_EQ(static_cast<size_t>(count), model.size());
  // In-order walks both ways match the model.
  auto it = model.begin();
  for (rb_node* n = orv::rb_first(root); n; n = orv::rb_next(n), ++it) {
    // Guards the dereference below: a walk longer than the model would otherwise read past its
    // end. A walk that stops short is caught after the loop.
    ASSERT_NE(it, model.end());
    EXPECT_EQ(as_item(n)->key, *it);
  }
  EXPECT_EQ(it, model.end());
  auto rit = model.rbegin();
  for (rb_node* n = orv::rb_last(root); n; n = orv::rb_prev(n), ++rit) {
    ASSERT_NE(rit, model.rend());
    EXPECT_EQ(as_item(n)->key, *rit);
  }
}

TEST(rbtree, ascending_inserts_then_every_second_erased_stay_valid) {
  std::vector<item> items(1000);
  rb_root root = RB_ROOT;
  std::multiset<int> model;
  for (int i = 0; i < 1000; ++i) {
    items[i].key = i + 1;
    insert(&root, &items[i]);
    model.insert(i + 1);
  }
  check_tree(&root, model);
  for (int i = 0; i < 1000; i += 2) {
    orv::rb_erase(&items[i].rb, &root);
    model.erase(items[i].key);
  }
  check_tree(&root, model);
  EXPECT_EQ(orv::rb_next(orv::rb_last(&root)), nullptr);
  EXPECT_EQ(orv::rb_prev(orv::rb_first(&root)), nullptr);
  item loose{};
  RB_CLEAR_NODE(&loose.rb);
  EXPECT_EQ(orv::rb_next(&loose.rb), nullptr);
  EXPECT_EQ(orv::rb_prev(&loose.rb), nullptr);
}

TEST(rbtree, random_inserts_and_erases_match_a_multiset) {
  std::mt19937 rng(12345);
  constexpr int kItems = 4000;
  std::vector<item> items(kItems);
  std::vector<int> in_tree;  // indices of linked items
  std::vector<int> free_items;
  for (int i = 0; i < kItems; ++i) free_items.push_back(i);
  rb_root root = RB_ROOT;
  std::multiset<int> model;
  for (int step = 0; step < 40000; ++step) {
    // An empty tree forces an insert and an empty free list forces an erase, so the modulus in the
    // erase branch is never zero. At 55 inserts to 45 erases the tree gains about one node in ten
    // steps, enough to approach all 4000 items by step 40000.
    const bool add = !free_items.empty() && (in_tree.empty() || rng() % 100 < 55);
    if (add) {
      const int i = free_items.back();
      free_items.pop_back();
      items[i].key = static_cast<int>(rng() % 3000);  // duplicates happen
      insert(&root, &items[i]);
      model.insert(items[i].key);
      in_tree.push_back(i);
    } else {
      const size_t pick = rng() % in_tree.size();
      const int i = in_tree[pick];
      in_tree[pick] = in_tree.back();
      in_tree.pop_back();
      orv::rb_erase(&items[i].rb, &root);
      // Erasing through the iterator drops one copy. Erasing by key would drop all duplicates and
      // leave the model smaller than the tree.
      model.erase(model.find(items[i].key));
      free_items.push_back(i);
    }
    if (step % 4000 == 0) check_tree(&root, model);
  }
  check_tree(&root, model);
}

TEST(rbtree, replace_and_postorder_walk) {
  std::vector<item> items(200);
  rb_root root = RB_ROOT;
  std::multiset<int> model;
  for (int i = 0; i < 200; ++i) {
    // 37 and 200 share no factor, so the keys are 0 to 199 once each in scattered order: 0, 37,
    // 74, 111, 148, 185, 22.
    items[i].key = (i * 37) % 200;
    insert(&root, &items[i]);
    model.insert(items[i].key);
  }
  item twin{};
  // The replacement takes over the old node's place without any key comparison, so it needs the
  // same key first; the model then stays as it is.
  twin.key = items[50].key;
  orv::rb_replace_node(&items[50].rb, &twin.rb, &root);
  check_tree(&root, model);
  // The published variant too, on an inner node and on the root.
  item twin2{}, twin3{};
  twin2.key = items[120].key;
  orv::rb_replace_node_rcu(&items[120].rb, &twin2.rb, &root);
  check_tree(&root, model);
  item* top = as_item(root.rb_node);
  twin3.key = top->key;
  orv::rb_replace_node_rcu(root.rb_node, &twin3.rb, &root);
  EXPECT_EQ(root.rb_node, &twin3.rb);
  check_tree(&root, model);
  bool found = false, found2 = false;
  // check_tree sees only keys, which the twins share with the nodes they replaced, so addresses
  // are needed to show that the new nodes are linked.
  for (rb_node* n = orv::rb_first(&root); n; n = orv::rb_next(n)) found |= n == &twin.rb, found2 |= n == &twin2.rb;
  EXPECT_TRUE(found);
  EXPECT_TRUE(found2);
  // Post-order: every node comes after both its children, and all come once.
  std::set<rb_node*> seen;
  for (rb_node* n = orv::rb_first_postorder(&root); n; n = orv::rb_next_postorder(n)) {
    if (n->rb_left) EXPECT_TRUE(seen.count(n->rb_left));
    if (n->rb_right) EXPECT_TRUE(seen.count(n->rb_right));
    EXPECT_TRUE(seen.insert(n).second);
  }
  EXPECT_EQ(seen.size(), 200u);
  rb_root empty = RB_ROOT;
  EXPECT_EQ(orv::rb_first_postorder(&empty), nullptr);
  EXPECT_EQ(orv::rb_first(&empty), nullptr);
  EXPECT_EQ(orv::rb_last(&empty), nullptr);
}

TEST(rbtree, cached_root_keeps_the_leftmost) {
  std::vector<item> items(300);
  orv::rb_root_cached root = RB_ROOT_CACHED;
  std::mt19937 rng(7);
  std::multiset<int> model;
  for (auto& it : items) {
    it.key = static_cast<int>(rng() % 1000);
    orv::rb_add_cached(&it.rb, &root, [](rb_node* a, rb_node* b) { return as_item(a)->key < as_item(b)->key; });
    model.insert(it.key);
    ASSERT_EQ(orv::rb_first_cached(&root), orv::rb_first(&root.rb_root));
  }
  for (auto& it : items) {
    // Erasing in insertion order hits random positions; when the leftmost node goes, the cache has
    // to move to its successor, and to null after the last one.
    orv::rb_erase_cached(&it.rb, &root);
    ASSERT_EQ(orv::rb_first_cached(&root), orv::rb_first(&root.rb_root));
  }
  EXPECT_EQ(root.rb_leftmost, nullptr);
}

// --- interval trees ---

std::vector<orv::interval_tree_node*> query(orv::rb_root_cached* root, uint32_t s, uint32_t l) {
  std::vector<orv::interval_tree_node*> out;
  for (auto* n = orv::interval_tree_iter_first(root, s, l); n; n = orv::interval_tree_iter_next(n, s, l))
    out.push_back(n);
  return out;
}

TEST(interval_tree, finds_overlaps_in_start_order) {
  orv::interval_tree_node a{}, b{};
  // Both ends belong to the interval: a covers 10 to 20, so a query of 20..20 finds it and 21..29
  // falls between a and b.
  a.start = 10, a.last = 20;
  b.start = 30, b.last = 40;
  orv::rb_root_cached root = RB_ROOT_CACHED;
  orv::interval_tree_insert(&a, &root);
  orv::interval_tree_insert(&b, &root);
  EXPECT_EQ(query(&root, 15, 35), (std::vector<orv::interval_tree_node*>{&a, &b}));
  EXPECT_TRUE(query(&root, 21, 29).empty());
  EXPECT_EQ(query(&root, 20, 20), (std::vector<orv::interval_tree_node*>{&a}));
  EXPECT_TRUE(query(&root, 41, 0xffffffffu).empty());
  EXPECT_TRUE(query(&root, 0, 9).empty());
  orv::interval_tree_remove(&a, &root);
  EXPECT_EQ(query(&root, 0, 0xffffffffu), (std::vector<orv::interval_tree_node*>{&b}));
}

// Every stored interval's subtree end is the maximum below it.
uint32_t check_subtree_last(rb_node* rb) {
  if (!rb) return 0;
  auto* n = rb_entry(rb, orv::interval_tree_node, rb);
  uint32_t m = std::max({n->last, check_subtree_last(rb->rb_left), check_subtree_last(rb->rb_right)});
  EXPECT_EQ(n->__subtree_last, m);
  return m;
}

TEST(interval_tree, random_intervals_match_a_brute_force_scan) {
  std::mt19937 rng(99);
  constexpr int kNodes = 1500;
  std::vector<orv::interval_tree_node> nodes(kNodes);
  std::vector<bool> in(kNodes, false);
  orv::rb_root_cached root = RB_ROOT_CACHED;
  for (int step = 0; step < 12000; ++step) {
    const int i = static_cast<int>(rng() % kNodes);
    if (in[i]) {
      orv::interval_tree_remove(&nodes[i], &root);
      in[i] = false;
    } else {
      nodes[i].start = rng() % 100000;
      // Seven draws in eight add less than 300, the eighth up to 19999, so a few long intervals
      // reach over many short ones and a subtree's end can come from a node with a smaller start.
      nodes[i].last = nodes[i].start + rng() % (rng() % 8 ? 300 : 20000);
      orv::interval_tree_insert(&nodes[i], &root);
      in[i] = true;
    }
    if (step % 97 == 0) {
      check_subtree_last(root.rb_root.rb_node);
      const uint32_t s = rng() % 110000, l = s + rng() % 5000;
      std::multimap<uint32_t, orv::interval_tree_node*> want;
      for (int j = 0; j < kNodes; ++j)
        if (in[j] && nodes[j].start <= l && nodes[j].last >= s) want.emplace(nodes[j].start, &nodes[j]);
      auto got = query(&root, s, l);
      // Equal sizes keep w from running past the end of want in the loop below.
      ASSERT_EQ(got.size(), want.size()) << "query " << s << ".." << l;
      auto w = want.begin();
      for (auto* g : got) {
        EXPECT_EQ(g->start, w->first);  // start order (ties in any order)
        EXPECT_TRUE(g->start <= l && g->last >= s);
        ++w;
      }
    }
  }
}

// --- timer queues ---

TEST(timerqueue, equal_expiries_keep_their_order_and_the_first_is_reported) {
  orv::timerqueue_head head;
  orv::timerqueue_init_head(&head);
  orv::timerqueue_node a, b, c;
  for (auto* n : {&a, &b, &c}) orv::timerqueue_init(n);
  a.expires = 50, b.expires = 50, c.expires = 10;
  // The result tells whether the added node is now the first to expire: true for a in an empty
  // queue, false for b, true for c with 10 before 50.
  EXPECT_TRUE(orv::timerqueue_add(&head, &a));
  EXPECT_FALSE(orv::timerqueue_add(&head, &b));  // equal expiry goes behind
  EXPECT_EQ(orv::timerqueue_getnext(&head), &a);
  EXPECT_EQ(orv::timerqueue_iterate_next(&a), &b);
  EXPECT_TRUE(orv::timerqueue_add(&head, &c));
  EXPECT_EQ(orv::timerqueue_getnext(&head), &c);
  EXPECT_EQ(orv::timerqueue_iterate_next(&b), nullptr);
  EXPECT_EQ(orv::timerqueue_iterate_next(nullptr), nullptr);
  EXPECT_TRUE(orv::timerqueue_del(&head, &c));
  EXPECT_EQ(orv::timerqueue_getnext(&head), &a);
  EXPECT_TRUE(RB_EMPTY_NODE(&c.node));
  // Deleting reports whether anything is still queued: b remains after a, nothing after b.
  EXPECT_TRUE(orv::timerqueue_del(&head, &a));
  EXPECT_FALSE(orv::timerqueue_del(&head, &b));
  EXPECT_EQ(orv::timerqueue_getnext(&head), nullptr);
}

TEST(timerqueue, double_add_and_stray_delete_warn_once_and_leave_the_queue_intact) {
  orvtest::Machine m;
  m.run_program([&] {
    orv::timerqueue_head head;
    orv::timerqueue_init_head(&head);
    orv::timerqueue_node a, b;
    orv::timerqueue_init(&a);
    orv::timerqueue_init(&b);
    a.expires = 1, b.expires = 2;
    orv::timerqueue_add(&head, &a);
    orv::timerqueue_add(&head, &b);
    // Both refused adds share one warning site and the stray delete further down has another, so
    // three misuses leave two warnings.
    EXPECT_FALSE(orv::timerqueue_add(&head, &a));
    EXPECT_FALSE(orv::timerqueue_add(&head, &b));
    EXPECT_EQ(orv::timerqueue_getnext(&head), &a);
    EXPECT_EQ(orv::timerqueue_iterate_next(&a), &b);
    EXPECT_EQ(orv::timerqueue_iterate_next(&b), nullptr);
    orv::timerqueue_del(&head, &a);
    EXPECT_TRUE(orv::timerqueue_del(&head, &a));  // not queued: b is still there
    EXPECT_EQ(orv::timerqueue_getnext(&head), &b);
  });
  const std::string board = m.board();
  size_t warnings = 0;
  for (size_t at = board.find("lib/timerqueue.cpp:"); at != std::string::npos;
       at = board.find("lib/timerqueue.cpp:", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 2u) << board;  // one per site
}

}  // namespace
