// The XArray against a std::map reference: stores, erases, loads, searches,
// marks and free-index allocation over indices that reach several levels;
// then the edge cases of growing, shrinking, reserving and failing.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/xarray.h"
#include "tests/containers/fixture.h"
#include "tests/containers/tree_check.h"
#include "tests/mem/mem_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

void* xt_ptr_of(uint32_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v) * 4 + 0x10000); }

struct model {
  std::map<uint32_t, void*> entries;  // present entries (NULL: reserved)
  std::map<uint32_t, unsigned> marks;
};

// Indices spread so that trees reach 2 to 6 levels.
uint32_t pick_index(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return rng() % 64;
    case 1: return rng() % 4096;
    case 2: return rng() % 300000;
    case 3: return 0xffffffffu - rng() % 100;
    default: return rng();
  }
}

void compare(xarray* xa, const model& m, std::mt19937& rng) {
  for (auto& [i, e] : m.entries) ASSERT_EQ(xa_load(xa, i), e) << "index " << i;
  for (int k = 0; k < 50; ++k) {
    const uint32_t i = pick_index(rng);
    auto it = m.entries.find(i);
    ASSERT_EQ(xa_load(xa, i), it == m.entries.end() ? nullptr : it->second) << "index " << i;
  }
  // Present search from random starts, and a full walk.
  for (int k = 0; k < 20; ++k) {
    unsigned long index = pick_index(rng);
    const unsigned long max = index + (rng() % 2 ? 0xffffffffUL : rng() % 100000);
    auto it = m.entries.lower_bound(static_cast<uint32_t>(index));
    while (it != m.entries.end() && !it->second) ++it;  // reserved indices are not reported
    void* got = xa_find(xa, &index, max > 0xffffffffUL ? 0xffffffffUL : max, XA_PRESENT);
    if (it == m.entries.end() || it->first > max) {
      ASSERT_EQ(got, nullptr);
    } else {
      ASSERT_EQ(got, it->second);
      ASSERT_EQ(index, it->first);
    }
  }
  std::vector<uint32_t> walked;
  unsigned long index;
  void* entry;
  xa_for_each(xa, index, entry) walked.push_back(static_cast<uint32_t>(index));
  std::vector<uint32_t> want;
  for (auto& [i, e] : m.entries)
    if (e) want.push_back(i);
  ASSERT_EQ(walked, want);
  // Marked walks.
  for (xa_mark_t mark = (xa->xa_flags & XA_FLAGS_TRACK_FREE) ? 1 : 0; mark < 3; ++mark) {
    std::vector<uint32_t> got_marked, want_marked;
    xa_for_each_marked(xa, index, entry, mark) got_marked.push_back(static_cast<uint32_t>(index));
    for (auto& [i, bits] : m.marks)
      if (bits & (1u << mark) && m.entries.count(i) && m.entries.at(i)) want_marked.push_back(i);
    ASSERT_EQ(got_marked, want_marked) << "mark " << mark;
  }
}

void random_run(gfp_t flags, uint32_t seed, int steps) {
  orvtest::Machine machine;
  containers::run_booted(machine, [&] {
    std::mt19937 rng(seed);
    xarray xa;
    xa_init_flags(&xa, flags);
    const bool alloc = flags & XA_FLAGS_TRACK_FREE;
    model m;
    int max_height = 0;
    for (int step = 0; step < steps; ++step) {
      const unsigned op = rng() % 100;
      if (op < 40) {
        const uint32_t i = pick_index(rng);
        void* e = rng() % 8 ? xt_ptr_of(rng()) : xa_mk_value(rng() % 1000);
        if (alloc && rng() % 10 == 0) e = nullptr;  // reserves the index
        auto it = m.entries.find(i);
        void* want_old = it == m.entries.end() ? nullptr : it->second;
        ASSERT_EQ(xa_store(&xa, i, e, GFP_KERNEL), want_old);
        if (e || alloc) m.entries[i] = e;
        if (!e && !alloc) m.entries.erase(i);
        if (!e && !alloc) m.marks.erase(i);  // a reserving store keeps the marks
      } else if (op < 65) {
        // Erase an existing index mostly.
        uint32_t i = pick_index(rng);
        if (!m.entries.empty() && rng() % 4) {
          auto it = m.entries.lower_bound(i);
          if (it == m.entries.end()) it = m.entries.begin();
          i = it->first;
        }
        auto it = m.entries.find(i);
        void* want_old = it == m.entries.end() ? nullptr : it->second;
        ASSERT_EQ(xa_erase(&xa, i), want_old);
        m.entries.erase(i);
        m.marks.erase(i);
      } else if (op < 85) {
        if (m.entries.empty()) continue;
        auto it = m.entries.lower_bound(pick_index(rng));
        if (it == m.entries.end()) it = m.entries.begin();
        const xa_mark_t mark = alloc ? 1 + rng() % 2 : rng() % 3;
        if (rng() % 3) {
          xa_set_mark(&xa, it->first, mark);
          if (it->second || alloc) m.marks[it->first] |= 1u << mark;
        } else {
          xa_clear_mark(&xa, it->first, mark);
          m.marks[it->first] &= ~(1u << mark);
        }
        ASSERT_EQ(xa_get_mark(&xa, it->first, mark), (m.marks[it->first] >> mark) & 1);
      } else if (alloc) {
        // Allocation of the lowest free index of a range.
        uint32_t lo = rng() % 2 ? 0 : pick_index(rng);
        uint32_t hi = rng() % 3 ? 0xffffffffu : lo + rng() % 200;
        if (hi < lo) hi = 0xffffffffu;
        if (xa.xa_flags & XA_FLAGS_ZERO_BUSY && lo == 0) lo = 0;
        uint32_t want = lo;
        bool full = false;
        for (;;) {
          if (!m.entries.count(want) && !(want == 0 && (flags & XA_FLAGS_ZERO_BUSY))) break;
          if (want == hi) {
            full = true;
            break;
          }
          ++want;
        }
        uint32_t id = 0xdead;
        void* e = xt_ptr_of(rng());
        const int r = xa_alloc(&xa, &id, e, XA_LIMIT(lo, hi), GFP_KERNEL);
        if (full) {
          ASSERT_EQ(r, -EBUSY);
        } else {
          ASSERT_EQ(r, 0);
          ASSERT_EQ(id, want) << "range " << lo << ".." << hi;
          m.entries[id] = e;
        }
      }
      if (step % 500 == 0) {
        auto f = containers::check_tree(&xa);
        if (f.height > max_height) max_height = f.height;
        compare(&xa, m, rng);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    containers::check_tree(&xa);
    compare(&xa, m, rng);
    EXPECT_GE(max_height, 4) << "the run never reached a deep tree";
    // Erasing everything empties the array and frees every node.
    for (auto& [i, e] : m.entries) xa_erase(&xa, i);
    EXPECT_TRUE(xa_empty(&xa));
    containers::check_tree(&xa);
    xa_destroy(&xa);
  });
}

TEST(xarray_random, plain_array_matches_a_map) { random_run(0, 1, 30000); }
TEST(xarray_random, allocating_array_matches_a_map) { random_run(XA_FLAGS_ALLOC, 2, 30000); }
TEST(xarray_random, allocating_array_from_one_matches_a_map) { random_run(XA_FLAGS_ALLOC1, 3, 30000); }

class XaTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  void run(orvtest::CallRef<void()> fn) { containers::run_booted(machine, fn); }
};

TEST_F(XaTest, loads_beyond_the_array_and_of_reserved_indices_are_null) {
  run([] {
    DEFINE_XARRAY_ALLOC(xa);
    EXPECT_EQ(xa_load(&xa, 5), nullptr);
    EXPECT_EQ(xa_store(&xa, 3, xt_ptr_of(3), GFP_KERNEL), nullptr);
    EXPECT_EQ(xa_load(&xa, 1000000), nullptr);
    EXPECT_EQ(xa_store(&xa, 1, nullptr, GFP_KERNEL), nullptr);  // reserved
    EXPECT_EQ(xa_load(&xa, 1), nullptr);
    uint32_t id;
    ASSERT_EQ(xa_alloc(&xa, &id, xt_ptr_of(9), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(xa_alloc(&xa, &id, xt_ptr_of(9), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 2u);  // 1 is reserved, 3 used
    EXPECT_EQ(xa_erase(&xa, 1), nullptr);
    ASSERT_EQ(xa_alloc(&xa, &id, xt_ptr_of(9), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 1u);  // erased: free again
    containers::check_tree(&xa);
    xa_destroy(&xa);
  });
}

TEST_F(XaTest, allocation_start_and_busy_ranges) {
  run([] {
    DEFINE_XARRAY_ALLOC(a);
    DEFINE_XARRAY_ALLOC1(b);
    uint32_t id = 77;
    ASSERT_EQ(xa_alloc(&a, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(xa_alloc(&a, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(xa_alloc(&b, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(xa_alloc(&a, &id, xt_ptr_of(5), XA_LIMIT(5, 5), GFP_KERNEL), 0);
    EXPECT_EQ(id, 5u);
    id = 77;
    EXPECT_EQ(xa_alloc(&a, &id, xt_ptr_of(5), XA_LIMIT(5, 5), GFP_KERNEL), -EBUSY);
    EXPECT_EQ(id, 77u);
    // Index 0 of an array reserving it is never handed out, even once used and erased.
    EXPECT_EQ(xa_store(&b, 0, xt_ptr_of(0), GFP_KERNEL), nullptr);
    EXPECT_EQ(xa_erase(&b, 0), xt_ptr_of(0));
    ASSERT_EQ(xa_alloc(&b, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), 0);
    EXPECT_EQ(id, 2u);
    DEFINE_XARRAY(plain);
    EXPECT_EQ(xa_alloc(&plain, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), -EINVAL);
    // The top index can be handed out, and then nothing more.
    ASSERT_EQ(xa_alloc(&a, &id, xt_ptr_of(2), XA_LIMIT(0xfffffffeu, 0xffffffffu), GFP_KERNEL), 0);
    ASSERT_EQ(xa_alloc(&a, &id, xt_ptr_of(2), XA_LIMIT(0xfffffffeu, 0xffffffffu), GFP_KERNEL), 0);
    EXPECT_EQ(id, 0xffffffffu);
    EXPECT_EQ(xa_alloc(&a, &id, xt_ptr_of(2), XA_LIMIT(0xfffffffeu, 0xffffffffu), GFP_KERNEL), -EBUSY);
    containers::check_tree(&a);
    containers::check_tree(&b);
    xa_destroy(&a);
    xa_destroy(&b);
  });
}

TEST_F(XaTest, cyclic_allocation_wraps_and_reports_it) {
  run([] {
    DEFINE_XARRAY_ALLOC(xa);
    uint32_t next = 0, id;
    for (uint32_t want : {10u, 11u, 12u}) {
      ASSERT_EQ(xa_alloc_cyclic(&xa, &id, xt_ptr_of(1), XA_LIMIT(10, 12), &next, GFP_KERNEL), 0);
      EXPECT_EQ(id, want);
    }
    xa_erase(&xa, 11);
    EXPECT_EQ(xa_alloc_cyclic(&xa, &id, xt_ptr_of(1), XA_LIMIT(10, 12), &next, GFP_KERNEL), 1);  // wrapped
    EXPECT_EQ(id, 11u);
    EXPECT_EQ(xa_alloc_cyclic(&xa, &id, xt_ptr_of(1), XA_LIMIT(10, 12), &next, GFP_KERNEL), -EBUSY);
    // Ending at the top index wraps the next one.
    next = 0xffffffffu;
    ASSERT_EQ(xa_alloc_cyclic(&xa, &id, xt_ptr_of(1), xa_limit_32b, &next, GFP_KERNEL), 0);
    EXPECT_EQ(id, 0xffffffffu);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(xa_alloc_cyclic(&xa, &id, xt_ptr_of(1), xa_limit_32b, &next, GFP_KERNEL), 1);
    EXPECT_EQ(id, 0u);
    xa_destroy(&xa);
  });
}

TEST_F(XaTest, internal_entries_are_refused_with_one_warning) {
  run([] {
    DEFINE_XARRAY(xa);
    void* r = xa_store(&xa, 1, XA_RETRY_ENTRY, GFP_KERNEL);
    EXPECT_TRUE(xa_is_err(r));
    EXPECT_EQ(xa_err(r), -EINVAL);
    // A node-looking entry would corrupt the tree: refused too.
    EXPECT_EQ(xa_err(xa_store(&xa, 1, reinterpret_cast<void*>(0x12346), GFP_KERNEL)), -EINVAL);
    EXPECT_EQ(xa_insert(&xa, 2, xa_mk_internal(5), GFP_KERNEL), -EINVAL);
    EXPECT_TRUE(xa_empty(&xa));
    EXPECT_EQ(xa_insert(&xa, 2, xt_ptr_of(2), GFP_KERNEL), 0);
    EXPECT_EQ(xa_insert(&xa, 2, xt_ptr_of(3), GFP_KERNEL), -EBUSY);
    EXPECT_EQ(xa_load(&xa, 2), xt_ptr_of(2));
    xa_destroy(&xa);
  });
  EXPECT_EQ(containers::count_of(machine.board(), "lib/xarray.cpp:"), 2) << machine.board();  // one per site
}

TEST_F(XaTest, index_64_grows_to_two_levels_and_erasing_it_returns_index_0_to_the_head) {
  run([] {
    DEFINE_XARRAY(xa);
    xa_store(&xa, 0, xt_ptr_of(0), GFP_KERNEL);
    EXPECT_EQ(xa.xa_head, xt_ptr_of(0));
    xa_set_mark(&xa, 0, XA_MARK_1);
    xa_store(&xa, 64, xt_ptr_of(64), GFP_KERNEL);
    ASSERT_TRUE(xa_is_node(xa.xa_head));
    EXPECT_EQ(xa_to_node(xa.xa_head)->shift, 6);
    EXPECT_EQ(containers::check_tree(&xa).nodes, 3);
    EXPECT_TRUE(xa_get_mark(&xa, 0, XA_MARK_1));  // the head's mark went into the new node
    EXPECT_FALSE(xa_get_mark(&xa, 64, XA_MARK_1));
    xa_erase(&xa, 64);
    EXPECT_EQ(xa.xa_head, xt_ptr_of(0));
    EXPECT_TRUE(xa_get_mark(&xa, 0, XA_MARK_1));
    containers::check_tree(&xa);
    // The top index makes six levels.
    xa_store(&xa, 0xffffffffu, xt_ptr_of(1), GFP_KERNEL);
    EXPECT_EQ(containers::check_tree(&xa).height, 6);
    EXPECT_EQ(xa_load(&xa, 0xffffffffu), xt_ptr_of(1));
    xa_erase(&xa, 0xffffffffu);
    EXPECT_EQ(xa.xa_head, xt_ptr_of(0));
    xa_erase(&xa, 0);
    EXPECT_TRUE(xa_empty(&xa));
    EXPECT_FALSE(xa_marked(&xa, XA_MARK_1));
  });
}

// Shrinking index 64 away frees the leaf of 64, the top node and the leaf
// that held index 0 (its slot 0 left as the retry entry).  A reader inside
// its section keeps them readable and out of the cache; after the grace
// period they are back in the cache for the next store.
TEST_F(XaTest, freed_nodes_stay_readable_until_the_readers_leave) {
  run([] {
    DEFINE_XARRAY(xa);
    xa_store(&xa, 0, xt_ptr_of(0), GFP_KERNEL);
    xa_store(&xa, 64, xt_ptr_of(64), GFP_KERNEL);
    radix_tree_node* top = xa_to_node(xa.xa_head);
    radix_tree_node* leaf0 = xa_to_node(top->slots[0]);
    radix_tree_node* leaf64 = xa_to_node(top->slots[1]);
    rcu_read_lock();
    xa_erase(&xa, 64);
    EXPECT_EQ(xa.xa_head, xt_ptr_of(0));
    // What a reader that had reached the old leaf finds there: the retry entry.
    EXPECT_EQ(leaf0->slots[0], XA_RETRY_ENTRY);
    EXPECT_EQ(top->slots[0], nullptr);
    xa_store(&xa, 64, xt_ptr_of(64), GFP_KERNEL);
    const std::set<radix_tree_node*> freed = {top, leaf0, leaf64};
    radix_tree_node* new_top = xa_to_node(xa.xa_head);
    EXPECT_EQ(freed.count(new_top), 0u);
    EXPECT_EQ(freed.count(xa_to_node(new_top->slots[1])), 0u);
    EXPECT_EQ(xa_load(&xa, 0), xt_ptr_of(0));
    rcu_read_unlock();
    rcu_run_callbacks();
    xa_store(&xa, 128, xt_ptr_of(128), GFP_KERNEL);  // needs one new leaf
    EXPECT_EQ(freed.count(xa_to_node(xa_to_node(xa.xa_head)->slots[2])), 1u);
    xa_destroy(&xa);
    rcu_run_callbacks();
  });
}

// Nodes freed by erasures come back to the cache after their grace period:
// cycles of sparse stores and erasures use no more allocator pages than the
// first cycle took.
TEST_F(XaTest, erased_nodes_return_to_the_cache_over_a_long_run) {
  run([] {
    auto class_pages = [] {
      u32 pages[KMALLOC_CLASSES], free_objects[KMALLOC_CLASSES];
      kmalloc_class_usage(pages, free_objects);
      u32 n = 0;
      for (u32 p : pages) n += p;
      return n;
    };
    std::mt19937 rng(9);
    DEFINE_XARRAY(xa);
    u32 after_first = 0;
    for (int cycle = 0; cycle < 12; ++cycle) {
      std::vector<u32> keys(1500);
      for (u32& k : keys) k = rng();
      for (u32 k : keys) ASSERT_EQ(xa_err(xa_store(&xa, k, xt_ptr_of(k), GFP_KERNEL)), 0);
      for (u32 k : keys) xa_erase(&xa, k);
      ASSERT_TRUE(xa_empty(&xa));
      schedule_timeout_uninterruptible(2);  // a grace period passes
      if (cycle == 0) after_first = class_pages();
    }
    EXPECT_LE(class_pages(), after_first + after_first / 20);
    xa_destroy(&xa);
  });
}

TEST_F(XaTest, find_after_at_the_top_index_and_extract) {
  run([] {
    DEFINE_XARRAY(xa);
    for (uint32_t i : {3u, 70u, 5000u, 0xffffffffu}) xa_store(&xa, i, xt_ptr_of(i), GFP_KERNEL);
    xa_set_mark(&xa, 70, XA_MARK_2);
    xa_set_mark(&xa, 0xffffffffu, XA_MARK_2);
    unsigned long index = 0xffffffffu;
    EXPECT_EQ(xa_find_after(&xa, &index, 0xffffffffu, XA_PRESENT), nullptr);
    index = 70;
    EXPECT_EQ(xa_find_after(&xa, &index, 0xffffffffu, XA_MARK_2), xt_ptr_of(0xffffffffu));
    EXPECT_EQ(index, 0xffffffffu);
    index = 71;
    EXPECT_EQ(xa_find(&xa, &index, 4999, XA_PRESENT), nullptr);
    EXPECT_EQ(index, 71u);
    void* out[8];
    EXPECT_EQ(xa_extract(&xa, out, 0, 0xffffffffu, 8, XA_PRESENT), 4u);
    EXPECT_EQ(out[2], xt_ptr_of(5000));
    EXPECT_EQ(xa_extract(&xa, out, 4, 0xffffffffu, 2, XA_PRESENT), 2u);
    EXPECT_EQ(out[0], xt_ptr_of(70));
    EXPECT_EQ(out[1], xt_ptr_of(5000));
    EXPECT_EQ(xa_extract(&xa, out, 0, 0xffffffffu, 8, XA_MARK_2), 2u);
    xa_destroy(&xa);
  });
}

TEST_F(XaTest, cmpxchg_fills_reserved_indices_and_clears_the_free_mark) {
  run([] {
    DEFINE_XARRAY_ALLOC(xa);
    EXPECT_EQ(xa_cmpxchg(&xa, 4, nullptr, xt_ptr_of(4), GFP_KERNEL), nullptr);
    EXPECT_EQ(xa_cmpxchg(&xa, 4, nullptr, xt_ptr_of(5), GFP_KERNEL), xt_ptr_of(4));  // not old: unchanged
    EXPECT_EQ(xa_load(&xa, 4), xt_ptr_of(4));
    EXPECT_EQ(xa_cmpxchg(&xa, 4, xt_ptr_of(4), nullptr, GFP_KERNEL), xt_ptr_of(4));  // NULL keeps it reserved
    EXPECT_EQ(xa_load(&xa, 4), nullptr);
    uint32_t id;
    for (uint32_t want : {0u, 1u, 2u, 3u, 5u}) {
      ASSERT_EQ(xa_alloc(&xa, &id, xt_ptr_of(1), xa_limit_32b, GFP_KERNEL), 0);
      EXPECT_EQ(id, want);
    }
    EXPECT_EQ(xa_cmpxchg(&xa, 4, nullptr, xt_ptr_of(6), GFP_KERNEL), nullptr);  // fills the reservation
    EXPECT_EQ(xa_load(&xa, 4), xt_ptr_of(6));
    containers::check_tree(&xa);
    xa_destroy(&xa);
  });
}

TEST_F(XaTest, destroy_frees_every_node_and_resets_the_marks) {
  run([] {
    DEFINE_XARRAY_ALLOC1(empty);
    xa_destroy(&empty);
    EXPECT_EQ(empty.xa_flags, XA_FLAGS_ALLOC1);
    DEFINE_XARRAY_ALLOC(xa);
    for (uint32_t i = 0; i < 5000; i += 7) xa_store(&xa, i * 13, xt_ptr_of(i), GFP_KERNEL);
    xa_set_mark(&xa, 13 * 7, XA_MARK_1);
    xa_destroy(&xa);
    EXPECT_TRUE(xa_empty(&xa));
    EXPECT_EQ(xa.xa_flags, XA_FLAGS_ALLOC);
  });
}

// Fills every free object of the node's size class while the OS refuses
// memory, so that the next node allocation fails; returns the blocks.
std::vector<void*> xt_exhaust_nodes(sim::Machine& m) {
  std::vector<void*> held;
  memtest::fail_allocations(m, 0, 1 << 30);
  for (;;) {
    void* p = kmalloc(sizeof(radix_tree_node), GFP_NOWAIT);
    if (!p) break;
    held.push_back(p);
  }
  return held;
}
void xt_release(sim::Machine& m, std::vector<void*>& held) {
  m.faults().fail_alloc_at = -1;
  for (void* p : held) kfree(p);
  held.clear();
}

TEST_F(XaTest, store_without_memory_fails_with_minus_12_and_keeps_the_entries) {
  run([&] {
    DEFINE_XARRAY(xa);
    for (uint32_t i = 0; i < 64; ++i) xa_store(&xa, i, xt_ptr_of(i), GFP_KERNEL);
    auto held = xt_exhaust_nodes(machine);
    void* r = xa_store(&xa, 1u << 20, xt_ptr_of(1), GFP_KERNEL);
    EXPECT_EQ(xa_err(r), -ENOMEM);
    EXPECT_EQ(xa_load(&xa, 1u << 20), nullptr);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(xa_load(&xa, i), xt_ptr_of(i));
    uint32_t id;
    DEFINE_XARRAY_ALLOC(a);
    a.xa_head = nullptr;
    EXPECT_EQ(xa_alloc(&a, &id, nullptr, xa_limit_32b, GFP_KERNEL), -ENOMEM);  // a zero entry needs a node
    xt_release(machine, held);
    // With memory again the same store succeeds: the retry allocates.
    EXPECT_EQ(xa_store(&xa, 1u << 20, xt_ptr_of(1), GFP_KERNEL), nullptr);
    EXPECT_EQ(xa_load(&xa, 1u << 20), xt_ptr_of(1));
    xa_destroy(&xa);
    xa_destroy(&a);
  });
}

}  // namespace

namespace {

// Clearing a tag: the entry is answered and keeps its place; the tag goes
// from the entry and, once no entry below holds it, from the node and the
// root; an index without an entry changes nothing and answers null.  On a
// tree of the root entry alone the root's own tag is cleared.
TEST_F(XaTest, radix_tags_clear_up_to_the_root_only_when_no_entry_keeps_them) {
  run([] {
    RADIX_TREE(tree, GFP_KERNEL);
    for (unsigned long i : {3ul, 70ul, 71ul}) ASSERT_EQ(radix_tree_insert(&tree, i, xt_ptr_of(i)), 0) << i;
    for (unsigned long i : {70ul, 71ul}) EXPECT_EQ(radix_tree_tag_set(&tree, i, 1), xt_ptr_of(i));
    EXPECT_TRUE(radix_tree_tagged(&tree, 1));
    EXPECT_EQ(radix_tree_tag_clear(&tree, 70, 1), xt_ptr_of(70));
    EXPECT_EQ(radix_tree_tag_get(&tree, 70, 1), 0);
    EXPECT_EQ(radix_tree_tag_get(&tree, 71, 1), 1);
    EXPECT_TRUE(radix_tree_tagged(&tree, 1)) << "71 still holds it";
    EXPECT_EQ(radix_tree_tag_clear(&tree, 5, 1), nullptr);       // no entry there
    EXPECT_EQ(radix_tree_tag_clear(&tree, 1u << 30, 1), nullptr);
    EXPECT_EQ(radix_tree_tag_clear(&tree, 71, 1), xt_ptr_of(71));
    EXPECT_FALSE(radix_tree_tagged(&tree, 1));
    EXPECT_EQ(radix_tree_lookup(&tree, 71), xt_ptr_of(71));
    for (unsigned long i : {3ul, 70ul, 71ul}) radix_tree_delete(&tree, i);
    // The root entry alone.
    ASSERT_EQ(radix_tree_insert(&tree, 0, xt_ptr_of(1)), 0);
    radix_tree_tag_set(&tree, 0, 0);
    EXPECT_TRUE(radix_tree_tagged(&tree, 0));
    EXPECT_EQ(radix_tree_tag_clear(&tree, 0, 0), xt_ptr_of(1));
    EXPECT_FALSE(radix_tree_tagged(&tree, 0));
    radix_tree_delete(&tree, 0);
  });
}

}  // namespace
