// Removing every entry below one XArray node: only that node's index range
// goes, the update hook sees each leaf before it changes, and the array
// shrinks as after erasing the entries one by one.
#include <gtest/gtest.h>

#include <vector>

#include "include/kernel/slab.h"
#include "include/kernel/xarray.h"
#include "tests/containers/fixture.h"
#include "tests/containers/tree_check.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

void* mf_ptr(uint32_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v) * 4 + 0x10000); }

std::vector<const xa_node*> mf_updated;
void mf_record(xa_node* node) { mf_updated.push_back(node); }

// The node holding index (the leaf whose slot it is).
xa_node* mf_leaf_of(xarray* xa, uint32_t index) {
  void* e = xa->xa_head;
  xa_node* node = nullptr;
  while (xa_is_node(e)) {
    node = xa_to_node(e);
    e = node->slots[(index >> node->shift) & XA_CHUNK_MASK];
  }
  return node;
}

class XaDeleteNode : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  void SetUp() override { mf_updated.clear(); }
  void run(orvtest::CallRef<void()> fn) { containers::run_booted(machine, fn); }
};

TEST_F(XaDeleteNode, removes_only_the_range_of_a_leaf_and_reports_it) {
  run([] {
    DEFINE_XARRAY(xa);
    // Leaves 64..127 and 4096..4159 below a three-level array.
    for (uint32_t i : {64u, 70u, 126u, 127u, 63u, 128u, 4096u, 4100u}) xa_store(&xa, i, mf_ptr(i), GFP_KERNEL);
    xa_node* leaf = mf_leaf_of(&xa, 70);
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->shift, 0);
    xa_lock(&xa);
    xa_delete_node(leaf, mf_record);
    xa_unlock(&xa);
    for (uint32_t i : {64u, 70u, 126u, 127u}) EXPECT_EQ(xa_load(&xa, i), nullptr) << i;
    for (uint32_t i : {63u, 128u, 4096u, 4100u}) EXPECT_EQ(xa_load(&xa, i), mf_ptr(i)) << i;
    // Four entries went, each from the same leaf, the last two at its end.
    ASSERT_EQ(mf_updated.size(), 4u);
    for (const xa_node* n : mf_updated) EXPECT_EQ(n, leaf);
    containers::check_tree(&xa);
    xa_destroy(&xa);
  });
}

TEST_F(XaDeleteNode, removing_an_inner_node_frees_its_subtree_and_shrinks) {
  run([] {
    DEFINE_XARRAY_ALLOC(xa);
    // Index 0 in one subtree of the top node, 4096.. in another.
    for (uint32_t i : {0u, 1u, 4096u, 4160u, 8191u}) xa_store(&xa, i, mf_ptr(i), GFP_KERNEL);
    xa_store(&xa, 4200, nullptr, GFP_KERNEL);  // reserved: goes too
    const int before = containers::check_tree(&xa).nodes;
    xa_node* inner = xa_to_node(xa_to_node(xa.xa_head)->slots[1]);  // indices 4096..8191
    ASSERT_EQ(inner->shift, 6);
    xa_lock(&xa);
    xa_delete_node(inner, nullptr);
    xa_unlock(&xa);
    for (uint32_t i : {4096u, 4160u, 8191u}) EXPECT_EQ(xa_load(&xa, i), nullptr) << i;
    EXPECT_EQ(xa_load(&xa, 0), mf_ptr(0));
    EXPECT_EQ(xa_load(&xa, 1), mf_ptr(1));
    // The reserved index is free again, and the array shrank to one leaf.
    uint32_t id;
    ASSERT_EQ(xa_alloc(&xa, &id, mf_ptr(9), XA_LIMIT(4200, 4200), GFP_KERNEL), 0);
    xa_erase(&xa, 4200);
    const containers::tree_facts after = containers::check_tree(&xa);
    EXPECT_LT(after.nodes, before);
    EXPECT_EQ(after.height, 1);
    xa_destroy(&xa);
  });
}

TEST_F(XaDeleteNode, removing_the_top_node_empties_the_array) {
  run([] {
    DEFINE_XARRAY(xa);
    for (uint32_t i : {0u, 5u, 0xffffffffu}) xa_store(&xa, i, mf_ptr(i), GFP_KERNEL);
    xa_lock(&xa);
    xa_delete_node(xa_to_node(xa.xa_head), mf_record);
    xa_unlock(&xa);
    EXPECT_TRUE(xa_empty(&xa));
    EXPECT_EQ(mf_updated.size(), 3u);
  });
}

}  // namespace
