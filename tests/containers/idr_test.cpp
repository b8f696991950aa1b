// The IDR and the IDA against std::map / std::set references, the radix
// tree's own operations, and the node reserve for allocations that cannot
// sleep.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "include/kernel/idr.h"
#include "include/kernel/slab.h"
#include "tests/containers/fixture.h"
#include "tests/containers/tree_check.h"
#include "tests/mem/mem_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

// An IDA chunk is free while it has a clear bit.
bool ida_chunk_free(const void* e) {
  if (xa_is_value(e)) return true;  // bits 31.. are always free
  // The search answers IDA_BITMAP_BITS when no bit is clear, so a full bitmap gives false. The IDA
  // tests hand this function to check_tree.
  return find_first_zero_bit(static_cast<const ida_bitmap*>(e)->bitmap, IDA_BITMAP_BITS) < IDA_BITMAP_BITS;
}

// Multiples of four leave the two low bits clear, which the XArray uses to tell plain pointers
// from value entries and internal nodes. The offset keeps ptr_of(0) from being null. The results
// are stored and compared, never dereferenced here.
void* ptr_of(uint32_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v) * 4 + 0x10000); }

class IdrTest : public ::testing::Test {
 protected:
  // A member, so that it outlives run() and a test can still read the board for warnings
  // afterwards.
  orvtest::Machine machine;
  void run(orvtest::CallRef<void()> fn) { containers::run_booted(machine, fn); }
};

// Lowest id >= start and <= max absent from the model, or -1.
long lowest_free(const std::map<uint32_t, void*>& m, uint32_t start, uint32_t max) {
  // Walks the run of consecutive taken ids that begins at start. With 5, 6 and 8 taken and start 5
  // the answer is 7; with max 6 it is -1, because the walk stops at max before stepping past it.
  uint32_t id = start;
  for (auto it = m.lower_bound(start); it != m.end() && it->first == id; ++it) {
    if (id == max) return -1;
    ++id;
  }
  return id <= max ? id : -1;
}

TEST_F(IdrTest, random_allocations_and_removals_match_a_map) {
  run([] {
    std::mt19937 rng(21);
    for (unsigned base : {0u, 1u}) {
      idr idr;
      idr_init_base(&idr, base);
      std::map<uint32_t, void*> m;
      int max_height = 0;
      for (int step = 0; step < 40000; ++step) {
        const unsigned op = rng() % 100;
        if (op < 55) {
          // Start and end drawn so that ranges fill up now and then.
          int start = static_cast<int>(rng() % 3 ? rng() % 70000 : rng() % 100);
          // Three in four calls pass 0, which means no upper limit. The others allow 1 to 40 ids
          // from start, narrow enough to run full and give -ENOSPC.
          int end = rng() % 4 ? 0 : start + 1 + static_cast<int>(rng() % 40);
          void* p = rng() % 20 ? ptr_of(rng()) : nullptr;
          // Ids below the base are not handed out, so the model starts no lower than it. With base
          // 1, start 0 and end 1 the range holds only id 0, lowest_free sees 1 > 0, and the
          // expected result is -ENOSPC.
          const uint32_t lo = std::max<uint32_t>(start, base);
          const long want = lowest_free(m, lo, end > 0 ? static_cast<uint32_t>(end - 1) : 0x7fffffffu);
          const int id = idr_alloc(&idr, p, start, end, GFP_KERNEL);
          if (want < 0) {
            ASSERT_EQ(id, -ENOSPC) << start << ".." << end;
          } else {
            ASSERT_EQ(id, want) << start << ".." << end;
            m[static_cast<uint32_t>(id)] = p;
          }
        } else if (op < 90) {
          if (m.empty()) continue;
          auto it = m.lower_bound(rng() % 70000);
          if (it == m.end()) it = m.begin();
          ASSERT_EQ(idr_remove(&idr, it->first), it->second);
          ASSERT_EQ(idr_find(&idr, it->first), nullptr);
          m.erase(it);
        } else if (op < 95) {
          const uint32_t id = rng() % 70000;
          auto it = m.find(id);
          void* p = ptr_of(rng());
          // Replacing works only on an allocated id. On a free one it must report -ENOENT and
          // store nothing, which the idr_find after it confirms.
          void* old = idr_replace(&idr, p, id);
          if (it == m.end()) {
            ASSERT_EQ(old, ERR_PTR(-ENOENT));
            ASSERT_EQ(idr_find(&idr, id), nullptr);
          } else {
            ASSERT_EQ(old, it->second);
            it->second = p;
          }
        } else {
          int id = static_cast<int>(rng() % 70000);
          auto it = m.lower_bound(static_cast<uint32_t>(id));
          while (it != m.end() && !it->second) ++it;  // ids holding NULL are passed over
          void* p = idr_get_next(&idr, &id);
          if (it == m.end()) {
            ASSERT_EQ(p, nullptr);
          } else {
            ASSERT_EQ(p, it->second);
            ASSERT_EQ(static_cast<uint32_t>(id), it->first);
          }
        }
        if (step % 1000 == 0) {
          for (auto& [id, p] : m) ASSERT_EQ(idr_find(&idr, id), p) << id;
          auto f = containers::check_tree(&idr.idr_rt, true);
          max_height = std::max(max_height, f.height);
          // A fatal assertion inside check_tree returns only from that helper, so the test has to
          // look for it and stop here itself.
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
      // A node has 64 slots, so two levels reach 64 * 64 = 4096 ids. Starts up to 69999 need a
      // third level, and this shows that the checks above really saw one.
      EXPECT_GE(max_height, 3);
      // idr_for_each visits the model in order.
      std::vector<std::pair<int, void*>> seen;
      idr_for_each(
          &idr,
          [](int id, void* p, void* data) {
            static_cast<std::vector<std::pair<int, void*>>*>(data)->emplace_back(id, p);
            return 0;
          },
          &seen);
      // The sizes must agree before the loop below, which advances the map iterator once per
      // visited entry without testing for its end.
      ASSERT_EQ(seen.size(), m.size());
      auto it = m.begin();
      for (auto& [id, p] : seen) {
        EXPECT_EQ(static_cast<uint32_t>(id), it->first);
        EXPECT_EQ(p, it->second);
        ++it;
      }
      idr_destroy(&idr);
      EXPECT_TRUE(idr_is_empty(&idr));
    }
  });
}

TEST_F(IdrTest, lowest_free_id_rules) {
  run([] {
    DEFINE_IDR(a);
    EXPECT_EQ(idr_alloc(&a, ptr_of(1), 1, 0, GFP_KERNEL), 1);
    EXPECT_EQ(idr_alloc(&a, ptr_of(2), 1, 0, GFP_KERNEL), 2);
    EXPECT_EQ(idr_remove(&a, 1), ptr_of(1));
    EXPECT_EQ(idr_alloc(&a, ptr_of(3), 1, 0, GFP_KERNEL), 1);
    EXPECT_EQ(idr_alloc(&a, ptr_of(5), 5, 6, GFP_KERNEL), 5);
    EXPECT_EQ(idr_alloc(&a, ptr_of(5), 5, 6, GFP_KERNEL), -ENOSPC);
    EXPECT_EQ(idr_alloc(&a, ptr_of(5), -1, 0, GFP_KERNEL), -EINVAL);
    EXPECT_EQ(idr_alloc(&a, ptr_of(5), -1, 0, GFP_KERNEL), -EINVAL);
    EXPECT_EQ(idr_find(&a, 5), ptr_of(5));
    EXPECT_EQ(idr_replace(&a, ptr_of(9), 77), ERR_PTR(-ENOENT));
    EXPECT_EQ(idr_find(&a, 77), nullptr);
    // An id allocated with NULL is taken, and released by remove.
    EXPECT_EQ(idr_alloc(&a, nullptr, 10, 0, GFP_KERNEL), 10);
    // idr_find gives null for an id holding NULL just as for a free one. That 10 is taken shows
    // only in the next allocation, which moves on to 11.
    EXPECT_EQ(idr_find(&a, 10), nullptr);
    EXPECT_EQ(idr_alloc(&a, ptr_of(11), 10, 0, GFP_KERNEL), 11);
    EXPECT_EQ(idr_remove(&a, 10), nullptr);
    EXPECT_EQ(idr_alloc(&a, ptr_of(10), 10, 0, GFP_KERNEL), 10);
    EXPECT_EQ(idr_remove(&a, 12345), nullptr);
    // A leaf whose only other id holds NULL stays: that id remains allocated.
    EXPECT_EQ(idr_alloc(&a, ptr_of(1), 640, 0, GFP_KERNEL), 640);
    EXPECT_EQ(idr_alloc(&a, nullptr, 640, 0, GFP_KERNEL), 641);
    // The leaf for 640 to 703 now has nothing but null slots, yet 641 is still allocated. Freeing
    // the leaf by looking at its pointers alone would lose that id, and the next call would return
    // 641 instead of 642.
    EXPECT_EQ(idr_remove(&a, 640), ptr_of(1));
    EXPECT_EQ(idr_alloc(&a, ptr_of(2), 641, 0, GFP_KERNEL), 642);
    EXPECT_EQ(idr_remove(&a, 641), nullptr);
    EXPECT_EQ(idr_alloc(&a, ptr_of(3), 641, 0, GFP_KERNEL), 641);
    // The top of the range.
    EXPECT_EQ(idr_alloc(&a, ptr_of(1), 0x7fffffff, 0, GFP_KERNEL), 0x7fffffff);
    EXPECT_EQ(idr_alloc(&a, ptr_of(1), 0x7fffffff, 0, GFP_KERNEL), -ENOSPC);
    // Here the id passed in is the start and the limit is inclusive, unlike the exclusive end of
    // idr_alloc, so this range holds exactly one id.
    u32 id = 0x7ffffffe;
    EXPECT_EQ(idr_alloc_u32(&a, ptr_of(1), &id, 0x7ffffffe, GFP_KERNEL), 0);
    EXPECT_EQ(id, 0x7ffffffeu);
    containers::check_tree(&a.idr_rt, true);
    idr_destroy(&a);
    idr b = IDR_INIT_BASE(1);
    EXPECT_EQ(idr_alloc(&b, ptr_of(1), 0, 0, GFP_KERNEL), 1);
    // The tree index is the id minus the base, so the first id of a base-1 IDR fills slot 0 and
    // wastes none.
    EXPECT_EQ(xa_to_node(b.idr_rt.xa_head)->slots[0], ptr_of(1));  // id 1 at tree index 0
    EXPECT_EQ(idr_find(&b, 0), nullptr);
    id = 0;
    EXPECT_EQ(idr_alloc_u32(&b, ptr_of(1), &id, 0, GFP_KERNEL), -ENOSPC);  // max below the base
    idr_destroy(&b);
  });
  EXPECT_EQ(containers::count_of(machine.board(), "lib/idr.cpp:"), 1) << machine.board();
}

TEST_F(IdrTest, cyclic_allocation_moves_on_then_wraps) {
  run([] {
    DEFINE_IDR(a);
    for (int want : {1, 2, 3}) EXPECT_EQ(idr_alloc_cyclic(&a, ptr_of(1), 1, 6, GFP_KERNEL), want);
    // The range holds ids 1 to 5. A freed id is not reused at once: the search resumes after 3,
    // gives 4 and 5, and only then wraps round to find 2.
    idr_remove(&a, 2);
    EXPECT_EQ(idr_alloc_cyclic(&a, ptr_of(1), 1, 6, GFP_KERNEL), 4);
    EXPECT_EQ(idr_alloc_cyclic(&a, ptr_of(1), 1, 6, GFP_KERNEL), 5);
    EXPECT_EQ(idr_alloc_cyclic(&a, ptr_of(1), 1, 6, GFP_KERNEL), 2);  // wrapped
    EXPECT_EQ(idr_alloc_cyclic(&a, ptr_of(1), 1, 6, GFP_KERNEL), -ENOSPC);
    idr_destroy(&a);
  });
}

TEST_F(IdrTest, ids_0_to_64_make_two_levels_and_removing_1_to_64_leaves_one_leaf) {
  run([] {
    DEFINE_IDR(a);
    EXPECT_TRUE(idr_is_empty(&a));
    EXPECT_EQ(idr_alloc(&a, ptr_of(0), 0, 0, GFP_KERNEL), 0);
    ASSERT_TRUE(xa_is_node(a.idr_rt.xa_head));  // even id 0 lives in a node
    // Ids 0 to 63 fill one leaf, so 64 needs a second leaf and a top node above both. Removing 1
    // to 64 must free the second leaf and the top again, while id 0 keeps its leaf.
    for (int i = 1; i <= 64; ++i) ASSERT_EQ(idr_alloc(&a, ptr_of(i), 0, 0, GFP_KERNEL), i);
    EXPECT_EQ(containers::check_tree(&a.idr_rt, true).height, 2);
    for (int i = 1; i <= 64; ++i) ASSERT_EQ(idr_remove(&a, i), ptr_of(i));
    auto f = containers::check_tree(&a.idr_rt, true);
    EXPECT_EQ(f.height, 1);
    EXPECT_EQ(f.nodes, 1);
    EXPECT_EQ(idr_find(&a, 0), ptr_of(0));
    EXPECT_FALSE(idr_is_empty(&a));
    idr_remove(&a, 0);
    EXPECT_TRUE(idr_is_empty(&a));
  });
}

// Fills the node's size class while the OS refuses memory, so that the next
// node allocation from the cache fails.
std::vector<void*> exhaust_nodes(sim::Machine& m) {
  std::vector<void*> held;
  memtest::fail_allocations(m, 0, 1 << 30);
  for (;;) {
    void* p = kmalloc(sizeof(radix_tree_node), GFP_NOWAIT);
    // Blocks the cache already holds are still handed out after the OS starts refusing, so null
    // marks the point where none are left. The caller must pass the list to release().
    if (!p) break;
    held.push_back(p);
  }
  return held;
}
void release(sim::Machine& m, std::vector<void*>& held) {
  m.faults().fail_alloc_at = -1;
  for (void* p : held) kfree(p);
  held.clear();
}

TEST_F(IdrTest, atomic_allocations_draw_on_the_11_node_reserve) {
  run([&] {
    EXPECT_EQ(radix_tree_reserve_count(), 0);
    idr_preload(GFP_KERNEL);
    EXPECT_EQ(radix_tree_reserve_count(), 11);
    idr_preload(GFP_KERNEL);
    EXPECT_EQ(radix_tree_reserve_count(), 11);  // at most 11
    DEFINE_IDR(a);
    // The reserve has to be filled before this, since topping it up needs memory as well.
    auto held = exhaust_nodes(machine);
    // Ids spread over many leaves: each new leaf takes a reserve node.
    int got = 0;
    int last = 0;
    // Twenty is more than the reserve can serve, so the loop ends through the break: id 0 takes 1
    // node, 64 takes 2, and 128 to 576 take 8, which uses up all 11 before 640.
    for (int i = 0; i < 20; ++i) {
      last = idr_alloc(&a, ptr_of(i), i * 64, 0, GFP_ATOMIC);
      if (last < 0) break;
      ++got;
    }
    EXPECT_EQ(last, -ENOMEM);
    EXPECT_EQ(radix_tree_reserve_count(), 0);
    EXPECT_EQ(got, 10);  // a leaf for id 0, a new top and a leaf for 64, then a leaf each: 11 nodes
    // Sleeping flags never use the reserve: they fail at once without memory.
    EXPECT_EQ(idr_alloc(&a, ptr_of(1), 5000, 0, GFP_KERNEL), -ENOMEM);
    EXPECT_EQ(radix_tree_preload(GFP_KERNEL), -ENOMEM);
    release(machine, held);
    // The allocations that failed must not have disturbed the ids already stored.
    for (int i = 0; i < got; ++i) EXPECT_EQ(idr_find(&a, i * 64), ptr_of(i));
    containers::check_tree(&a.idr_rt, true);
    EXPECT_EQ(radix_tree_preload(GFP_KERNEL), 0);
    EXPECT_EQ(radix_tree_reserve_count(), 11);
    EXPECT_EQ(radix_tree_maybe_preload(GFP_ATOMIC), 0);  // does nothing
    EXPECT_EQ(radix_tree_preload(GFP_ATOMIC), 0);        // warns once: the flags cannot sleep
    EXPECT_EQ(radix_tree_preload(GFP_ATOMIC), 0);
    idr_destroy(&a);
  });
  EXPECT_EQ(containers::count_of(machine.board(), "lib/radix-tree.cpp:"), 1) << machine.board();
}

TEST_F(IdrTest, radix_tree_insert_lookup_tags_and_iteration) {
  run([] {
    RADIX_TREE(root, GFP_KERNEL);
    std::map<uint32_t, void*> m;
    std::mt19937 rng(4);
    for (int i = 0; i < 3000; ++i) {
      const uint32_t idx = rng() % 2 ? rng() % 5000 : rng();
      // The mask keeps the index times four within 32 bits, so the stored pointer cannot wrap
      // round to null, which would look like a missing entry.
      const int r = radix_tree_insert(&root, idx, ptr_of(idx & 0xffffff));
      ASSERT_EQ(r, m.count(idx) ? -EEXIST : 0);
      m.emplace(idx, ptr_of(idx & 0xffffff));
    }
    containers::check_tree(&root);
    for (auto& [i, p] : m) ASSERT_EQ(radix_tree_lookup(&root, i), p);
    // Tag every third entry with tag 1.
    std::vector<uint32_t> tagged;
    int k = 0;
    for (auto& [i, p] : m)
      if (k++ % 3 == 0) {
        EXPECT_EQ(radix_tree_tag_set(&root, i, 1), p);
        tagged.push_back(i);
      }
    EXPECT_TRUE(radix_tree_tagged(&root, 1));
    EXPECT_FALSE(radix_tree_tagged(&root, 2));
    containers::check_tree(&root);
    void* results[16];
    ASSERT_EQ(radix_tree_gang_lookup_tag(&root, results, 0, 16, 1), 16u);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(results[j], m.at(tagged[j]));
    // This lookup ignores tags and includes its start index, so the first result is the entry at
    // tagged[5] itself.
    ASSERT_EQ(radix_tree_gang_lookup(&root, results, tagged[5], 4), 4u);
    EXPECT_EQ(results[0], m.at(tagged[5]));
    void** slots[4];
    ASSERT_EQ(radix_tree_gang_lookup_tag_slot(&root, slots, tagged[2], 4, 1), 4u);
    EXPECT_EQ(*slots[0], m.at(tagged[2]));
    // Iteration, deleting tagged entries on the way.
    radix_tree_iter iter;
    void** slot;
    size_t visited = 0;
    radix_tree_for_each_tagged(slot, &root, &iter, 0, 1) {
      EXPECT_EQ(iter.index, tagged[visited]);
      ++visited;
      // Deleting can free the node being walked, so the loop must go on from the slot this call
      // returns and not from the old one.
      slot = radix_tree_iter_delete(&root, &iter, slot);
    }
    EXPECT_EQ(visited, tagged.size());
    EXPECT_FALSE(radix_tree_tagged(&root, 1));
    for (uint32_t i : tagged) m.erase(i);
    size_t all = 0;
    radix_tree_for_each_slot(slot, &root, &iter, 0) {
      EXPECT_TRUE(m.count(static_cast<uint32_t>(iter.index)));
      ++all;
    }
    EXPECT_EQ(all, m.size());
    containers::check_tree(&root);
    // delete_item deletes only the given item.
    auto first = m.begin();
    EXPECT_EQ(radix_tree_delete_item(&root, first->first, ptr_of(1)), nullptr);
    EXPECT_EQ(radix_tree_delete_item(&root, first->first, first->second), first->second);
    EXPECT_EQ(radix_tree_lookup(&root, first->first), nullptr);
    m.erase(first);
    void** s = radix_tree_lookup_slot(&root, m.begin()->first);
    ASSERT_NE(s, nullptr);
    radix_tree_replace_slot(&root, s, ptr_of(7));
    EXPECT_EQ(radix_tree_lookup(&root, m.begin()->first), ptr_of(7));
    // Only the keys matter here: the first entry was replaced above and no longer matches the
    // map's pointer, but deletion goes by index.
    for (auto& [i, p] : m) radix_tree_delete(&root, i);
    EXPECT_EQ(root.xa_head, nullptr);
  });
}

// --- IDA ---

TEST_F(IdrTest, ida_random_allocations_match_a_set) {
  run([] {
    std::mt19937 rng(8);
    DEFINE_IDA(ida);
    std::set<uint32_t> s;
    for (int step = 0; step < 30000; ++step) {
      if (rng() % 100 < 60) {
        const uint32_t min = rng() % 3 ? rng() % 5000 : rng() % 3000000;
        const uint32_t max = rng() % 3 ? ~0u : min + rng() % 50;
        uint32_t want = min;
        bool full = false;
        // Steps over consecutive taken ids up to the limit, which is max capped at 0x7fffffff.
        // With 7 and 8 taken, min 7 and max 8, want reaches 8, equals the limit, and the range is
        // full.
        for (auto it = s.lower_bound(min); it != s.end() && *it == want; ++it) {
          if (want == std::min<uint32_t>(max, 0x7fffffff)) {
            full = true;
            break;
          }
          ++want;
        }
        if (want > std::min<uint32_t>(max, 0x7fffffff)) full = true;
        const int id = ida_alloc_range(&ida, min, max, GFP_KERNEL);
        if (full) {
          ASSERT_EQ(id, -ENOSPC);
        } else {
          ASSERT_EQ(id, static_cast<int>(want)) << min << ".." << max;
          s.insert(want);
        }
      } else if (!s.empty()) {
        auto it = s.lower_bound(rng() % 3000000);
        if (it == s.end()) it = s.begin();
        ida_free(&ida, *it);
        s.erase(it);
      }
      if (step % 2000 == 0) {
        containers::check_tree(&ida.xa, false, ida_chunk_free);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    for (uint32_t id : s) ida_free(&ida, id);
    EXPECT_TRUE(ida_is_empty(&ida));
    ida_destroy(&ida);
  });
  // Each id freed was in the set, so a complaint here would mean the IDA had lost an allocation.
  EXPECT_EQ(containers::count_of(machine.board(), "which is not allocated"), 0) << machine.board();
}

TEST_F(IdrTest, ida_chunks_values_bitmaps_and_misuse) {
  run([] {
    DEFINE_IDA(ida);
    EXPECT_EQ(ida_alloc_range(&ida, 0, 0, GFP_KERNEL), 0);
    EXPECT_EQ(ida_alloc_range(&ida, 0, 0, GFP_KERNEL), -ENOSPC);
    for (int i = 1; i <= 30; ++i) ASSERT_EQ(ida_alloc(&ida, GFP_KERNEL), i);
    EXPECT_TRUE(xa_is_value(ida.xa.xa_head));  // ids 0 to 30 in one value entry
    // 31 ids are 31 one bits, all that a value entry can hold next to its tag bit. Id 31 therefore
    // forces the change to a separate bitmap.
    EXPECT_EQ(xa_to_value(ida.xa.xa_head), 0x7fffffffUL);
    EXPECT_EQ(ida_alloc(&ida, GFP_KERNEL), 31);
    ASSERT_FALSE(xa_is_value(ida.xa.xa_head));  // a bitmap chunk now
    for (int i = 0; i <= 31; ++i) ida_free(&ida, i);
    EXPECT_TRUE(ida_is_empty(&ida));
    EXPECT_EQ(ida_alloc_range(&ida, 0x80000000u, ~0u, GFP_KERNEL), -ENOSPC);
    EXPECT_EQ(ida_alloc_range(&ida, 2000, 0xffffffffu, GFP_KERNEL), 2000);  // a bitmap straight away
    EXPECT_EQ(ida_alloc_range(&ida, 1024, 0xffffffffu, GFP_KERNEL), 1024);  // a value chunk at index 1
    EXPECT_EQ(ida_alloc_range(&ida, 0x7fffffff, ~0u, GFP_KERNEL), 0x7fffffff);
    EXPECT_EQ(ida_alloc_range(&ida, 0x7fffffff, ~0u, GFP_KERNEL), -ENOSPC);
    // Id 7 was freed in the loop above, so this second free must be reported, and exactly once, as
    // the board check after the run expects.
    ida_free(&ida, 7);
    ida_free(&ida, 0x80000000u);  // ignored silently
    ida_destroy(&ida);
    EXPECT_TRUE(ida_is_empty(&ida));
  });
  EXPECT_EQ(containers::count_of(machine.board(), "ida_free called for id=7 which is not allocated.\n"), 1)
      << machine.board();
}

TEST_F(IdrTest, ida_full_chunks_move_on_and_memory_failure_is_minus_12) {
  run([&] {
    DEFINE_IDA(ida);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(ida_alloc(&ida, GFP_KERNEL), i);
    containers::check_tree(&ida.xa, false, ida_chunk_free);
    ida_free(&ida, 1500);
    EXPECT_EQ(ida_alloc_range(&ida, 1000, ~0u, GFP_KERNEL), 1500);
    // Everything from 1000 to 2999 is taken again, so the search has to cross the full chunks to
    // reach 3000.
    EXPECT_EQ(ida_alloc_range(&ida, 1000, ~0u, GFP_KERNEL), 3000);
    memtest::fail_allocations(machine, 0, 1 << 30);
    std::vector<void*> held;
    for (;;) {
      void* p = kmalloc(sizeof(ida_bitmap), GFP_NOWAIT);
      if (!p) break;
      held.push_back(p);
    }
    // No id near 5000 is in use, so its chunk needs a new bitmap, and the loop above has used up
    // every free block of that size.
    EXPECT_EQ(ida_alloc_range(&ida, 5000, ~0u, GFP_KERNEL), -ENOMEM);  // a new bitmap chunk
    machine.faults().fail_alloc_at = -1;
    for (void* p : held) kfree(p);
    // The failed attempt must leave nothing marked, so the same request now gets 5000 and not
    // 5001.
    EXPECT_EQ(ida_alloc_range(&ida, 5000, ~0u, GFP_KERNEL), 5000);
    ida_destroy(&ida);
  });
}

}  // namespace
