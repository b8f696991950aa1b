// The range allocator's searches against their earlier form
// (tests/drm/mm_reference.cpp), which walked every hole large enough for the
// size: the same random sequence of insertions (every mode, with and without
// "once", alignments of every class and between them, sub-ranges, colours),
// reservations, replacements and removals runs on both, and every answer and
// every chosen start must be the same.  The aligned capacities the hole trees
// now keep are checked against a recomputation as the sequence runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/machine.h"
#include "tests/drm/mm_check.h"
#include "tests/drm/mm_reference.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

void compare_guard_colours(const drm_mm_node* hole_node, u32 color, u64* start, u64* end) {
  if (drm_mm_node_allocated(hole_node) && hole_node->color != color) *start += 8;
  const drm_mm_node* next = list_entry(hole_node->node_list.next, drm_mm_node, node_list);
  if (drm_mm_node_allocated(next) && next->color != color) *end = *end > 8 ? *end - 8 : 0;
}

u64 aligned_capacity(const drm_mm_node* n, int c) {
  const u64 mask = (u64{1} << DRM_MM_ALIGN_SHIFTS[c]) - 1;
  const u64 pad = (0 - (n->start + n->size)) & mask;
  return std::min<u64>(n->free_size > pad ? n->free_size - pad : 0, DRM_MM_ALIGNED_MAX);
}

// Recomputes one tree's aligned capacities bottom-up; "" or what is stale.
template <bool ByAddr>
u64 check_tree(const rb_node* rb, int c, std::string* err) {
  if (!rb) return 0;
  const drm_mm_node* n = ByAddr ? rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_addr)
                                : rb_entry(const_cast<rb_node*>(rb), drm_mm_node, rb_free_size);
  const u64 m = std::max({aligned_capacity(n, c), check_tree<ByAddr>(rb->rb_left, c, err),
                          check_tree<ByAddr>(rb->rb_right, c, err)});
  const u64 stored = ByAddr ? n->subtree_max_aligned_by_addr[c] : n->subtree_max_aligned_by_size[c];
  if (stored != m && err->empty())
    *err = std::string(ByAddr ? "address" : "size") + " tree: stale capacity of class " + std::to_string(c);
  return m;
}

std::string check_aligned(const drm_mm* mm) {
  std::string err;
  for (int c = 0; c < DRM_MM_ALIGN_CLASSES; ++c) {
    check_tree<true>(mm->free_by_addr.rb_node, c, &err);
    check_tree<false>(mm->free_by_size.rb_root.rb_node, c, &err);
  }
  return err;
}

// One allocator and the nodes it hands out (the same index on both sides).
struct side {
  drm_mm mm;
  std::deque<drm_mm_node> nodes;
};

struct mm_compare : ::testing::TestWithParam<int> {
  orvtest::Machine machine;
};

TEST_P(mm_compare, every_search_chooses_the_hole_the_earlier_search_chose) {
  const int seed = GetParam();
  std::mt19937_64 rng(0x5eed0000u + seed);
  const bool colours = seed % 4 == 3;
  // Small spans fill up and fragment; the larger reach many tree levels; the
  // largest holds nodes beyond the capacities the trees record exactly.
  const u64 span = seed == 6 ? u64{1} << 40 : seed % 2 ? u64{1} << 22 : u64{1} << 18;
  const u64 base = seed % 3 == 0 ? 0 : 0x1000 * seed + 5;
  side a, b;  // a: the allocator, b: the earlier searches
  drm_mm_init(&a.mm, base, span);
  mm_ref::drm_mm_init(&b.mm, base, span);
  if (colours) a.mm.color_adjust = b.mm.color_adjust = compare_guard_colours;
  const int kNodes = 1500;
  a.nodes.resize(kNodes + 1);
  b.nodes.resize(kNodes + 1);
  std::vector<int> live, spare;
  for (int i = 0; i < kNodes; ++i) spare.push_back(i);
  int spare_slot = kNodes;  // the one node kept out, for replacements
  const u64 aligns[] = {0, 1, 2, 4, 8, 16, 24, 64, 96, 512, 640, 4096, 4096, 4096, 12288, 8192, 65536, 1u << 20, 1000};
  const u32 modes[] = {DRM_MM_INSERT_BEST, DRM_MM_INSERT_LOW, DRM_MM_INSERT_HIGH, DRM_MM_INSERT_EVICT};
  int placed = 0, refused = 0, aligned_placed = 0;
  for (int step = 0; step < 12000; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    const unsigned what = rng() % 16;
    if ((what < 10 && !spare.empty()) || live.empty()) {
      const int i = spare.back();
      u64 size = rng() % 8 == 0 ? 1 + rng() % 20000 : 1 + rng() % 4000;
      if (span > (u64{1} << 32) && rng() % 4 == 0) size = 1 + rng() % (span / 8);
      const u64 alignment = rng() % 5 == 0 ? rng() % 70000 : aligns[rng() % std::size(aligns)];
      const u32 color = colours ? rng() % 3 : 0;
      u32 mode = modes[rng() % 4];
      if (rng() % 8 == 0) mode |= DRM_MM_INSERT_ONCE;
      u64 lo = 0, hi = ~u64{0};
      if (rng() % 4 == 0) {
        lo = base + rng() % span;
        hi = lo + rng() % span;
      }
      a.nodes[i] = {};
      b.nodes[i] = {};
      const int ra = drm_mm_insert_node_in_range(&a.mm, &a.nodes[i], size, alignment, color, lo, hi, mode);
      const int rb = mm_ref::drm_mm_insert_node_in_range(&b.mm, &b.nodes[i], size, alignment, color, lo, hi, mode);
      ASSERT_EQ(ra, rb) << "size " << size << " alignment " << alignment << " mode " << mode;
      if (ra == 0) {
        ASSERT_EQ(a.nodes[i].start, b.nodes[i].start)
            << "size " << size << " alignment " << alignment << " mode " << mode;
        spare.pop_back();
        live.push_back(i);
        ++placed;
        if (alignment > 1) ++aligned_placed;
      } else {
        ++refused;
      }
    } else if (what < 11 && !spare.empty()) {
      const int i = spare.back();
      a.nodes[i] = {};
      a.nodes[i].start = base + rng() % span;
      a.nodes[i].size = rng() % 3000;
      a.nodes[i].color = colours ? rng() % 3 : 0;
      b.nodes[i] = a.nodes[i];
      const int ra = drm_mm_reserve_node(&a.mm, &a.nodes[i]);
      ASSERT_EQ(ra, mm_ref::drm_mm_reserve_node(&b.mm, &b.nodes[i]));
      if (ra == 0) {
        spare.pop_back();
        live.push_back(i);
      }
    } else if (what < 12) {
      // The kept-out node takes a live node's place.
      const size_t k = rng() % live.size();
      const int i = live[k];
      a.nodes[spare_slot] = {};
      b.nodes[spare_slot] = {};
      drm_mm_replace_node(&a.nodes[i], &a.nodes[spare_slot]);
      mm_ref::drm_mm_replace_node(&b.nodes[i], &b.nodes[spare_slot]);
      live[k] = spare_slot;
      spare_slot = i;
    } else {
      const size_t k = rng() % live.size();
      const int i = live[k];
      live[k] = live.back();
      live.pop_back();
      drm_mm_remove_node(&a.nodes[i]);
      mm_ref::drm_mm_remove_node(&b.nodes[i]);
      spare.push_back(i);
    }
    if (step % 64 == 0) {
      ASSERT_EQ(check_aligned(&a.mm), "");
      ASSERT_EQ(mmtest::check_mm(&a.mm), "");
      // The same layout: each node at the same place in both, and the same
      // free stack order.
      for (int i : live) ASSERT_EQ(a.nodes[i].start, b.nodes[i].start) << "node " << i;
      // Each side's nodes by address, so that the walk is not quadratic in
      // the nodes (the sentinel is -1, a node of neither side -2).
      auto indices = [](const side& s) {
        std::unordered_map<const drm_mm_node*, long> m;
        m.reserve(s.nodes.size() + 1);
        for (size_t i = 0; i < s.nodes.size(); ++i) m.emplace(&s.nodes[i], long(i));
        m.emplace(&s.mm.head_node, -1);
        return m;
      };
      const auto ia = indices(a), ib = indices(b);
      auto index = [](const std::unordered_map<const drm_mm_node*, long>& m, const list_head* l) -> long {
        const auto it = m.find(list_entry(const_cast<list_head*>(l), drm_mm_node, free_stack));
        return it == m.end() ? -2 : it->second;
      };
      const list_head* la = a.mm.free_stack.next;
      const list_head* lb = b.mm.free_stack.next;
      for (; la != &a.mm.free_stack && lb != &b.mm.free_stack; la = la->next, lb = lb->next)
        ASSERT_EQ(index(ia, la), index(ib, lb));
      ASSERT_EQ(la == &a.mm.free_stack, lb == &b.mm.free_stack);
    }
  }
  EXPECT_GT(placed, 2000);
  EXPECT_GT(aligned_placed, 1000);
  EXPECT_GT(refused, 200);
  for (int i : live) {
    drm_mm_remove_node(&a.nodes[i]);
    mm_ref::drm_mm_remove_node(&b.nodes[i]);
  }
  ASSERT_EQ(check_aligned(&a.mm), "");
  EXPECT_TRUE(drm_mm_clean(&a.mm));
  drm_mm_takedown(&a.mm);
  mm_ref::drm_mm_takedown(&b.mm);
}

INSTANTIATE_TEST_SUITE_P(seeds, mm_compare, ::testing::Range(0, 8));

// The benchmark's sequence (bench/drm_mm.cpp) on a few thousand nodes, so
// that the trees are deep and every update and rotation runs many levels
// up: a fill, then batches of random removals followed by as many
// insertions, in one mode with the alignments none, 16, 64 and 4096.  Both
// allocators must place every node at the same start, and the subtree
// values must match a recomputation after each batch.
struct mm_compare_deep : ::testing::TestWithParam<u32> {
  orvtest::Machine machine;
};

TEST_P(mm_compare_deep, the_benchmark_sequence_places_every_node_as_the_earlier_search) {
  const u32 mode = GetParam();
  std::mt19937_64 rng(0xbe7c4u + mode);
  const int kNodes = 3000;
  side a, b;
  drm_mm_init(&a.mm, 0, u64{kNodes} * 2 * 2048);
  mm_ref::drm_mm_init(&b.mm, 0, u64{kNodes} * 2 * 2048);
  a.nodes.resize(kNodes);
  b.nodes.resize(kNodes);
  const u64 aligns[] = {0, 0, 16, 64, 4096};
  int placed = 0;
  auto insert = [&](int i) {
    const u64 size = 1 + rng() % 4000;
    const u64 alignment = aligns[rng() % 5];
    a.nodes[i] = {};
    b.nodes[i] = {};
    const int ra = drm_mm_insert_node_generic(&a.mm, &a.nodes[i], size, alignment, 0, mode);
    const int rb = mm_ref::drm_mm_insert_node_in_range(&b.mm, &b.nodes[i], size, alignment, 0, 0, ~u64{0}, mode);
    ASSERT_EQ(ra, rb) << "node " << i << " size " << size << " alignment " << alignment;
    if (ra == 0) {
      ASSERT_EQ(a.nodes[i].start, b.nodes[i].start) << "node " << i << " size " << size << " alignment " << alignment;
      ++placed;
    }
  };
  for (int i = 0; i < kNodes; ++i) ASSERT_NO_FATAL_FAILURE(insert(i));
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> batch;
    for (int k = 0; k < 64; ++k) {
      const int i = static_cast<int>(rng() % kNodes);
      if (!drm_mm_node_allocated(&a.nodes[i])) continue;
      drm_mm_remove_node(&a.nodes[i]);
      mm_ref::drm_mm_remove_node(&b.nodes[i]);
      batch.push_back(i);
    }
    for (int i : batch) ASSERT_NO_FATAL_FAILURE(insert(i));
    ASSERT_EQ(check_aligned(&a.mm), "");
    ASSERT_EQ(mmtest::check_mm(&a.mm), "");
  }
  EXPECT_GT(placed, kNodes * 3 / 2);
  for (int i = 0; i < kNodes; ++i)
    if (drm_mm_node_allocated(&a.nodes[i])) {
      drm_mm_remove_node(&a.nodes[i]);
      mm_ref::drm_mm_remove_node(&b.nodes[i]);
    }
  EXPECT_TRUE(drm_mm_clean(&a.mm));
  drm_mm_takedown(&a.mm);
  mm_ref::drm_mm_takedown(&b.mm);
}

INSTANTIATE_TEST_SUITE_P(modes, mm_compare_deep,
                         ::testing::Values(DRM_MM_INSERT_BEST, DRM_MM_INSERT_LOW, DRM_MM_INSERT_HIGH,
                                           DRM_MM_INSERT_EVICT));

}  // namespace
