// The IDR's free-id search on its own: where it finds the lowest free index,
// the path it creates for it, and its range errors.
#include <gtest/gtest.h>

#include "include/kernel/idr.h"
#include "include/kernel/slab.h"
#include "tests/containers/fixture.h"
#include "tests/containers/tree_check.h"
#include "tests/mem/mem_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

class IdrGetFree : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  void run(orvtest::CallRef<void()> fn) { containers::run_booted(machine, fn); }
};

TEST_F(IdrGetFree, an_empty_idr_gets_a_leaf_even_for_index_0) {
  run([] {
    DEFINE_IDR(ids);
    u32 index = 0;
    radix_tree_node* node = nullptr;
    // index is both input and output: the search starts at its value and leaves the chosen id
    // there. node receives the leaf that holds the returned slot.
    void** slot = idr_get_free(&ids.idr_rt, &index, 0x7fffffff, GFP_KERNEL, &node);
    ASSERT_FALSE(IS_ERR(slot));
    EXPECT_EQ(index, 0u);
    // An XArray can keep a lone entry for index 0 directly in its head. The IDR needs a real node
    // even then, because free ids are tracked by marks in nodes.
    ASSERT_TRUE(xa_is_node(ids.idr_rt.xa_head));
    EXPECT_EQ(node, xa_to_node(ids.idr_rt.xa_head));
    EXPECT_EQ(node->shift, 0);
    EXPECT_EQ(slot, &node->slots[0]);
    EXPECT_EQ(*slot, nullptr);  // nothing stored: the caller does that
    idr_destroy(&ids);
  });
}

TEST_F(IdrGetFree, finds_the_lowest_free_index_from_start_and_grows_for_it) {
  run([] {
    DEFINE_IDR(ids);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(idr_alloc(&ids, &ids, 0, 0, GFP_KERNEL), i);
    // The search reserves nothing: no case stores into its slot, so index 3 stays free and the
    // first three cases all find it.
    struct {
      u32 start, max, want;
    } const cases[] = {
        {0, 0x7fffffff, 3},  // past the used ones
        {1, 0x7fffffff, 3},
        {3, 3, 3},
        {200, 0x7fffffff, 200},  // beyond the leaf: the tree grows
    };
    for (const auto& c : cases) {
      u32 index = c.start;
      radix_tree_node* node = nullptr;
      void** slot = idr_get_free(&ids.idr_rt, &index, c.max, GFP_KERNEL, &node);
      ASSERT_FALSE(IS_ERR(slot)) << c.start;
      EXPECT_EQ(index, c.want) << c.start;
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->shift, 0);
      // With 64 slots per node, index 200 falls in slot 200 & 63 = 8 of its leaf, and index 3 in
      // slot 3.
      EXPECT_EQ(slot, &node->slots[c.want & XA_CHUNK_MASK]);
    }
    // One leaf covers 0 to 63. Reaching 200 puts a node of shift 6 on top, covering 0 to 4095,
    // with the leaf in its slot 200 >> 6 = 3. The old entries must remain reachable through it.
    EXPECT_EQ(xa_to_node(ids.idr_rt.xa_head)->shift, 6);
    EXPECT_EQ(idr_find(&ids, 1), &ids);
    idr_destroy(&ids);
  });
}

TEST_F(IdrGetFree, a_full_range_or_a_start_above_max_is_no_space) {
  run([] {
    DEFINE_IDR(ids);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(idr_alloc(&ids, &ids, 0, 0, GFP_KERNEL), i);
    // Ids 0 to 2 are taken, so the first two ranges are full. The last two start above their
    // maximum; the final pair also shows that the comparison is unsigned, as 0xffffffff is not
    // taken for -1.
    struct {
      u32 start, max;
    } const cases[] = {{0, 2}, {1, 2}, {5, 4}, {0xffffffffu, 0x7fffffff}};
    for (const auto& c : cases) {
      u32 index = c.start;
      radix_tree_node* node = nullptr;
      void** slot = idr_get_free(&ids.idr_rt, &index, c.max, GFP_KERNEL, &node);
      ASSERT_TRUE(IS_ERR(slot)) << c.start;
      EXPECT_EQ(PTR_ERR(slot), -ENOSPC) << c.start;
      // A failed search leaves the caller's start value as it was.
      EXPECT_EQ(index, c.start);
    }
    idr_destroy(&ids);
  });
}

TEST_F(IdrGetFree, no_memory_for_the_path_is_an_error_pointer) {
  run([&] {
    DEFINE_IDR(ids);
    // A fresh machine's node cache is empty: its first node needs memory.
    memtest::fail_allocations(machine, 0, 1000);
    u32 index = 0;
    radix_tree_node* node = nullptr;
    void** slot = idr_get_free(&ids.idr_rt, &index, 0x7fffffff, GFP_KERNEL, &node);
    // Allocation works again before anything is checked, so the checks and idr_destroy do not run
    // under the planted failure.
    machine.faults().fail_alloc_count = 0;
    machine.faults().fail_alloc_at = -1;
    ASSERT_TRUE(IS_ERR(slot));
    EXPECT_EQ(PTR_ERR(slot), -ENOMEM);
    idr_destroy(&ids);
  });
}

}  // namespace
