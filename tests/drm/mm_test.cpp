// The range allocator's placement rules, reservations, replacement, range
// lookups, printing, takedown and the eviction scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "sim/machine.h"
#include "tests/drm/capture_printer.h"
#include "tests/drm/mm_check.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

// Runs the allocator through small address spaces whose holes are mostly made with reserved nodes,
// so that an expected start can be worked out by hand. The fixture owns the nodes in a deque,
// since the allocator links them by address and a deque does not move its elements when it grows
// at the end. reserve places a node at a fixed start, and TearDown checks the structure after a
// test, so a test must leave mm initialised. The scan tests fill the space, add candidates, put
// them back in reverse, evict and insert into the hit.
struct mm_fixture : ::testing::Test {
  orvtest::Machine machine;
  drm_mm mm;
  std::deque<drm_mm_node> nodes;

  drm_mm_node* node() {
    nodes.emplace_back();
    return &nodes.back();
  }
  // Inserts a node of size at start (which must be free).
  drm_mm_node* reserve(u64 start, u64 size, u32 color = 0) {
    drm_mm_node* n = node();
    n->start = start;
    n->size = size;
    n->color = color;
    EXPECT_EQ(drm_mm_reserve_node(&mm, n), 0) << start << "+" << size;
    return n;
  }
  std::string printed() {
    drmtest::capture c;
    drm_mm_print(&mm, &c.printer);
    return c.text;
  }
  void TearDown() override { EXPECT_EQ(mmtest::check_mm(&mm), ""); }
};

TEST_F(mm_fixture, a_full_allocator_refuses_the_next_unit) {
  drm_mm_init(&mm, 0, 100);
  drm_mm_node* a = node();
  ASSERT_EQ(drm_mm_insert_node(&mm, a, 100), 0);
  EXPECT_EQ(a->start, 0u);
  drm_mm_node* b = node();
  EXPECT_EQ(drm_mm_insert_node(&mm, b, 1), -ENOSPC);
  EXPECT_FALSE(drm_mm_node_allocated(b));
  EXPECT_EQ(drm_mm_insert_node(&mm, b, 0), -ENOSPC);
  drm_mm_remove_node(a);
  EXPECT_EQ(drm_mm_insert_node(&mm, b, 0), -ENOSPC);  // size 0 is never placed
  EXPECT_EQ(drm_mm_insert_node(&mm, b, 101), -ENOSPC);
}

TEST_F(mm_fixture, ranges_at_the_top_of_the_64_bit_space) {
  // A range that ends at 2^64 places nodes up to 2^64 - 1 in every mode; one
  // that passes 2^64 is refused with a warning and holds nothing.
  const u64 half = 1ull << 63;
  for (u32 mode : {DRM_MM_INSERT_BEST, DRM_MM_INSERT_LOW, DRM_MM_INSERT_HIGH, DRM_MM_INSERT_EVICT}) {
    drm_mm_init(&mm, half, half);
    drm_mm_node* a = node();
    ASSERT_EQ(drm_mm_insert_node_in_range(&mm, a, 0x1000, 0x1000, 0, 0, ~0ull, mode), 0) << mode;
    EXPECT_GE(a->start, half);
    // The node ends at 2^64 - 1 at most, the highest value an exclusive 64-bit end can take.
    EXPECT_LE(a->start, ~0ull - 0x1000);
    EXPECT_EQ(mmtest::check_mm(&mm), "");
    drm_mm_remove_node(a);
    drm_mm_takedown(&mm);
  }
  drm_mm_init(&mm, half, half);
  drm_mm_node* top = reserve(~0ull - 0x1000, 0x1000);
  EXPECT_EQ(drm_mm_insert_node(&mm, node(), half - 0x1000), -ENOSPC);  // one unit short
  drm_mm_node* rest = node();
  // The managed size is 2^63 - 1, because the last unit is given up; less the 0x1000 taken at the
  // top, 2^63 - 0x1001 remain, and a node of that size fills the hole down to its start at half.
  EXPECT_EQ(drm_mm_insert_node(&mm, rest, half - 0x1001), 0);
  EXPECT_EQ(rest->start, half);
  drm_mm_remove_node(rest);
  drm_mm_remove_node(top);
  EXPECT_EQ(mmtest::check_mm(&mm), "");

  // Both ranges pass 2^64 by 0x1000: one from just below the top, one from the middle.
  for (u64 start : {u64{~0ull - 0xfff}, half}) {
    size_t before = machine.board().size();
    drm_mm_init(&mm, start, start == half ? half + 0x1000 : 0x2000);
    std::string board = machine.board().substr(before);
    EXPECT_NE(board.find("passes the end of the 64-bit space, refused\n"), std::string::npos) << board;
    EXPECT_EQ(drm_mm_insert_node(&mm, node(), 1), -ENOSPC);
    EXPECT_TRUE(drm_mm_clean(&mm));
  }
}

TEST_F(mm_fixture, removing_the_middle_node_merges_both_neighbouring_holes) {
  drm_mm_init(&mm, 0, 100);
  drm_mm_node* a = reserve(10, 10);
  drm_mm_node* b = reserve(30, 10);
  drm_mm_node* c = reserve(60, 10);
  // a's hole is [20, 30) and b's is [40, 60); once b goes, its 10 units join them to [20, 60), 10
  // + 10 + 20 = 40.
  EXPECT_EQ(a->free_size, 10u);
  EXPECT_EQ(b->free_size, 20u);
  drm_mm_remove_node(b);
  EXPECT_EQ(a->free_size, 40u);
  EXPECT_FALSE(drm_mm_hole_follows(b));
  // The merged hole is one hole: a node of 40 fits exactly there.
  drm_mm_node* d = node();
  ASSERT_EQ(drm_mm_insert_node_generic(&mm, d, 40, 0, 0, DRM_MM_INSERT_BEST), 0);
  EXPECT_EQ(d->start, 20u);
  drm_mm_remove_node(a);
  drm_mm_remove_node(c);
  drm_mm_remove_node(d);
  EXPECT_EQ(mm.head_node.free_size, 100u);
}

// Placement in [0, 100) with holes made by reserved nodes.
struct placement_case {
  const char* what;
  std::vector<std::pair<u64, u64>> taken;  // start, size
  u64 size, alignment;
  u64 range_start, range_end;
  u32 mode;
  int ret;
  u64 start;
};

TEST_F(mm_fixture, placement_follows_the_search_mode) {
  drm_mm_init(&mm, 0, 100);
  const u64 all = ~u64{0};
  // Some of the numbers: 10 units at the top of [0, 100) begin at 90, which alignment 16 lowers to
  // 80; 11 units begin at 89, which alignment 3 lowers to 87. In the pair with and without once
  // the holes are [5, 20) and [65, 70): the smaller one has no multiple of 16, and the larger
  // takes 4 units at 16, ending exactly at 20.
  const placement_case cases[] = {
      {"best fit takes the hole of 10, not the hole of 50", {{0, 10}, {60, 30}}, 10, 0, 0, all,
       DRM_MM_INSERT_BEST, 0, 90},
      {"low takes the lower hole", {{0, 10}, {60, 30}}, 10, 0, 0, all, DRM_MM_INSERT_LOW, 0, 10},
      {"high sits at the top", {}, 10, 0, 0, all, DRM_MM_INSERT_HIGH, 0, 90},
      {"high aligns downward", {}, 10, 16, 0, all, DRM_MM_INSERT_HIGH, 0, 80},
      {"low aligns upward from a hole at 5", {{0, 5}}, 10, 16, 0, all, DRM_MM_INSERT_LOW, 0, 16},
      {"alignment 3 (no power of two)", {{0, 5}}, 10, 3, 0, all, DRM_MM_INSERT_LOW, 0, 6},
      {"alignment 3 downward", {}, 11, 3, 0, all, DRM_MM_INSERT_HIGH, 0, 87},
      {"alignment 1 is none", {{0, 5}}, 10, 1, 0, all, DRM_MM_INSERT_LOW, 0, 5},
      {"range clips the low end", {}, 10, 0, 33, 60, DRM_MM_INSERT_LOW, 0, 33},
      {"range clips the high end", {}, 10, 0, 33, 60, DRM_MM_INSERT_HIGH, 0, 50},
      {"range too small for the size", {}, 10, 0, 33, 42, DRM_MM_INSERT_LOW, -ENOSPC, 0},
      {"inverted range", {}, 10, 0, 60, 33, DRM_MM_INSERT_LOW, -ENOSPC, 0},
      {"alignment pushes past the hole", {{0, 5}, {30, 70}}, 15, 16, 0, all, DRM_MM_INSERT_LOW, -ENOSPC, 0},
      {"once: the first (smallest) hole is misaligned", {{0, 5}, {20, 45}, {70, 30}}, 4, 16, 0, all,
       DRM_MM_INSERT_BEST | DRM_MM_INSERT_ONCE, -ENOSPC, 0},
      {"without once the next hole serves", {{0, 5}, {20, 45}, {70, 30}}, 4, 16, 0, all, DRM_MM_INSERT_BEST, 0,
       16},
      {"lowest: the first hole is too small, a later one is not tried", {{0, 5}, {10, 10}}, 8, 0, 0, all,
       DRM_MM_INSERT_LOWEST, -ENOSPC, 0},
      {"low without once goes on to the next hole", {{0, 5}, {10, 10}}, 8, 0, 0, all, DRM_MM_INSERT_LOW, 0, 20},
      {"highest: the top hole is too small", {{90, 5}}, 10, 0, 0, all, DRM_MM_INSERT_HIGHEST, 0, 80},
      {"evict takes the newest hole", {{10, 10}, {50, 10}}, 5, 0, 0, all, DRM_MM_INSERT_EVICT, 0, 60},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<drm_mm_node*> taken;
    for (auto& [s, z] : c.taken) taken.push_back(reserve(s, z));
    drm_mm_node* n = node();
    EXPECT_EQ(drm_mm_insert_node_in_range(&mm, n, c.size, c.alignment, 0, c.range_start, c.range_end, c.mode),
              c.ret);
    if (c.ret == 0) {
      EXPECT_EQ(n->start, c.start);
      drm_mm_remove_node(n);
    }
    EXPECT_EQ(mmtest::check_mm(&mm), "");
    // The taken nodes go at the end of the round, which gives the next case an undivided [0, 100)
    // again.
    for (auto* t : taken) drm_mm_remove_node(t);
  }
}

TEST_F(mm_fixture, reservation_refuses_overlaps_empty_and_wrapping_ranges) {
  drm_mm_init(&mm, 0, 100);
  reserve(40, 20);
  // In turn: over the node's end, one unit into it, the same range, inside it, empty, one unit
  // past the managed range, wrapping from 2^64 - 5 to 5, and starting at the end, where no unit is
  // left.
  struct {
    u64 start, size;
  } refused[] = {{50, 20}, {30, 11}, {40, 20}, {45, 1}, {10, 0}, {90, 11}, {~u64{0} - 4, 10}, {100, 1}};
  for (auto& r : refused) {
    drm_mm_node* n = node();
    n->start = r.start;
    n->size = r.size;
    EXPECT_EQ(drm_mm_reserve_node(&mm, n), -ENOSPC) << r.start << "+" << r.size;
    EXPECT_FALSE(drm_mm_node_allocated(n));
  }
  EXPECT_EQ(mmtest::check_mm(&mm), "");
  reserve(30, 10);  // right below the node
  reserve(60, 40);  // right above, to the end
  reserve(0, 30);   // the rest: full
  EXPECT_TRUE(list_empty(&mm.free_stack));
}

// Colours: a neighbour of another colour keeps a guard unit free.
void guard_one(const drm_mm_node* hole_node, u32 color, u64* start, u64* end) {
  // The allocated test leaves head_node out: the ends of the managed range have no neighbour and
  // need no guard. The next entry of the last node is head_node too.
  if (drm_mm_node_allocated(hole_node) && hole_node->color != color) *start += 1;
  const drm_mm_node* next = list_entry(hole_node->node_list.next, drm_mm_node, node_list);
  if (drm_mm_node_allocated(next) && next->color != color) *end -= 1;
}

TEST_F(mm_fixture, colour_adjustment_shrinks_holes_for_other_colours) {
  drm_mm_init(&mm, 0, 100);
  mm.color_adjust = guard_one;
  reserve(0, 10, 1);
  reserve(20, 10, 1);
  drm_mm_node* same = node();
  ASSERT_EQ(drm_mm_insert_node_generic(&mm, same, 10, 0, 1, DRM_MM_INSERT_LOW), 0);
  EXPECT_EQ(same->start, 10u);  // same colour: no guard
  drm_mm_remove_node(same);
  drm_mm_node* other = node();
  // Nodes [0, 10) and [20, 30) are both colour 1, so for colour 2 the hole [10, 20) shrinks to
  // [11, 19): 10 units fail and 8 start at 11. The range end of 30 keeps the search out of the
  // free space above.
  EXPECT_EQ(drm_mm_insert_node_in_range(&mm, other, 10, 0, 2, 0, 30, DRM_MM_INSERT_LOW), -ENOSPC);
  ASSERT_EQ(drm_mm_insert_node_in_range(&mm, other, 8, 0, 2, 0, 30, DRM_MM_INSERT_LOW), 0);
  EXPECT_EQ(other->start, 11u);
  // A reservation is checked against the adjusted hole too.
  drm_mm_node* r = node();
  r->start = 30;
  r->size = 5;
  r->color = 2;
  EXPECT_EQ(drm_mm_reserve_node(&mm, r), -ENOSPC);
  // The colour 1 node ends at 30, so unit 30 is the guard and 31 the first usable start.
  r->start = 31;
  EXPECT_EQ(drm_mm_reserve_node(&mm, r), 0);
}

TEST_F(mm_fixture, a_replacement_takes_over_the_range_and_the_hole) {
  drm_mm_init(&mm, 0, 1000);
  drm_mm_node* a = reserve(100, 50, 3);
  drm_mm_node* b = reserve(400, 50);
  drm_mm_node* a2 = node();
  drm_mm_replace_node(a, a2);
  EXPECT_FALSE(drm_mm_node_allocated(a));
  EXPECT_TRUE(drm_mm_node_allocated(a2));
  EXPECT_EQ(a2->start, 100u);
  EXPECT_EQ(a2->size, 50u);
  EXPECT_EQ(a2->color, 3u);
  EXPECT_EQ(a2->free_size, 250u);
  EXPECT_EQ(mmtest::check_mm(&mm), "");
  // Looks the node up by range, so the replacement has to have taken a's place there as well as in
  // the list.
  EXPECT_EQ(__drm_mm_interval_first(&mm, 120, 130), a2);
  drm_mm_remove_node(a2);
  drm_mm_remove_node(b);
  EXPECT_EQ(mm.head_node.free_size, 1000u);
}

TEST_F(mm_fixture, interval_lookup_finds_the_first_overlapping_node) {
  drm_mm_init(&mm, 0, 1000);
  drm_mm_node* n10 = reserve(10, 11);  // [10, 20]
  drm_mm_node* n30 = reserve(30, 11);  // [30, 40]
  drm_mm_node* none = &mm.head_node;
  // Both bounds are inclusive: 20 to 20 still meets [10, 20] and 40 to 40 meets [30, 40], while 21
  // to 29 lies between the two.
  struct {
    u64 first, last;
    drm_mm_node* want;
  } cases[] = {{15, 35, n10}, {21, 29, none}, {20, 20, n10}, {0, 9, none}, {41, 999, none},
               {40, 40, n30}, {0, ~u64{0}, n10}, {25, 30, n30}};
  for (auto& c : cases) EXPECT_EQ(__drm_mm_interval_first(&mm, c.first, c.last), c.want) << c.first << ".." << c.last;
  std::vector<u64> starts;
  drm_mm_node* it;
  drm_mm_for_each_node_in_range(it, &mm, 15, 31) starts.push_back(it->start);
  EXPECT_EQ(starts, (std::vector<u64>{10, 30}));
  starts.clear();
  // Here the end is exclusive: 21 to 30 stops short of the node at 30, while 15 to 31 above
  // includes it.
  drm_mm_for_each_node_in_range(it, &mm, 21, 30) starts.push_back(it->start);
  EXPECT_TRUE(starts.empty());
}

TEST_F(mm_fixture, print_lists_holes_and_nodes_with_totals) {
  drm_mm_init(&mm, 0, 0x1000);
  EXPECT_EQ(printed(),
            "0x0000000000000000-0x0000000000001000: 4096: free\n"
            "total: 4096, used 0 free 4096\n");
  reserve(0, 0x100);
  reserve(0x800, 0x200);
  reserve(0xa00, 0x600);
  // 0x800 - 0x100 is 1792 free; 256 + 512 + 1536 is 2304 used. The nodes that touch at 0xa00 have
  // no free line between them.
  EXPECT_EQ(printed(),
            "0x0000000000000000-0x0000000000000100: 256: used\n"
            "0x0000000000000100-0x0000000000000800: 1792: free\n"
            "0x0000000000000800-0x0000000000000a00: 512: used\n"
            "0x0000000000000a00-0x0000000000001000: 1536: used\n"
            "total: 4096, used 2304 free 1792\n");
}

TEST_F(mm_fixture, takedown_of_a_busy_allocator_warns) {
  drm_mm_init(&mm, 0, 100);
  size_t before = machine.board().size();
  drm_mm_takedown(&mm);
  // A clean takedown writes nothing. The one below warns but leaves n in place, so it can still be
  // removed.
  EXPECT_EQ(machine.board().substr(before), "");
  drm_mm_node* n = reserve(0, 10);
  drm_mm_takedown(&mm);
  std::string board = machine.board().substr(before);
  EXPECT_NE(board.find("WARNING: at "), std::string::npos);
  EXPECT_NE(board.find("Memory manager not clean during takedown.\n"), std::string::npos);
  drm_mm_remove_node(n);
}

TEST_F(mm_fixture, removing_a_node_twice_warns_and_changes_nothing) {
  drm_mm_init(&mm, 0, 100);
  drm_mm_node* a = reserve(10, 10);
  drm_mm_node* b = reserve(50, 10);
  drm_mm_remove_node(a);
  size_t before = machine.board().size();
  drm_mm_remove_node(a);
  EXPECT_NE(machine.board().substr(before).find("WARNING: at "), std::string::npos);
  EXPECT_EQ(mmtest::check_mm(&mm), "");
  EXPECT_EQ(mm.head_node.free_size, 50u);
  drm_mm_remove_node(b);
}

// --- eviction scan ---------------------------------------------------------------

struct scan_case {
  u64 size, alignment;
  u64 range_start, range_end;
  u32 mode;
  // Turns guard_one on and gives the nodes colour 0 or 1; the request itself has colour 0.
  bool colours;
};

struct mm_scan : mm_fixture, ::testing::WithParamInterface<scan_case> {};

TEST_P(mm_scan, evicting_the_roster_frees_the_hit_range) {
  const scan_case& c = GetParam();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    drm_mm_init(&mm, 0, 4096);
    if (c.colours) mm.color_adjust = guard_one;
    std::mt19937 rng(seed);
    std::vector<drm_mm_node*> lru;
    for (;;) {  // fill with nodes of random sizes and colours
      drm_mm_node* n = node();
      // Sizes run from 8 to 127. The first refusal ends the filling, so small holes may stay
      // between nodes and the scan has to join them with evicted neighbours.
      if (drm_mm_insert_node_generic(&mm, n, 8 + rng() % 120, 0, c.colours ? rng() % 2 : 0, DRM_MM_INSERT_LOW))
        break;
      lru.push_back(n);
    }
    std::shuffle(lru.begin(), lru.end(), rng);
    const std::string before = printed();

    drm_mm_scan scan;
    drm_mm_scan_init_with_range(&scan, &mm, c.size, c.alignment, 0, c.range_start, c.range_end, c.mode);
    std::vector<drm_mm_node*> added;
    bool hit = false;
    for (drm_mm_node* n : lru) {
      added.push_back(n);
      if (drm_mm_scan_add_block(&scan, n)) {
        hit = true;
        break;
      }
    }
    // With the whole roster unlinked the space would be one hole, so a hit has to come by then in
    // these cases.
    ASSERT_TRUE(hit);
    EXPECT_EQ(mm.scan_active, added.size());
    EXPECT_EQ(scan.hit_end - scan.hit_start, c.size);
    std::vector<drm_mm_node*> evict;
    // The last one added goes back first: a node's links name its neighbours at the time it was
    // unlinked, and those must be in the list again. Nodes that do not overlap the hit are kept.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (drm_mm_scan_remove_block(&scan, *it)) evict.push_back(*it);
    EXPECT_EQ(mm.scan_active, 0u);
    EXPECT_EQ(printed(), before);  // the scan leaves the allocator as it was
    ASSERT_EQ(mmtest::check_mm(&mm), "");

    for (drm_mm_node* n : evict) {
      EXPECT_TRUE(n->start < scan.hit_end && scan.hit_start < n->start + n->size);
      drm_mm_remove_node(n);
    }
    while (drm_mm_node* n = drm_mm_scan_color_evict(&scan)) drm_mm_remove_node(n);
    drm_mm_node* fresh = node();
    // The range is exactly the hit, so the insertion can succeed at that one start and only if its
    // units are free. With colours, the loop above has removed neighbours whose guard unit would
    // cut into it.
    ASSERT_EQ(drm_mm_insert_node_in_range(&mm, fresh, c.size, c.alignment, 0, scan.hit_start, scan.hit_end,
                                          c.mode),
              0);
    EXPECT_EQ(fresh->start, scan.hit_start);
    if (c.alignment) EXPECT_EQ(fresh->start % c.alignment, 0u);
    EXPECT_GE(fresh->start, c.range_start);
    EXPECT_LE(fresh->start + c.size, c.range_end);

    drm_mm_node* n;
    drm_mm_node* next;
    drm_mm_for_each_node_safe(n, next, &mm) drm_mm_remove_node(n);
    ASSERT_EQ(mmtest::check_mm(&mm), "");
  }
}

// 48 is no power of two, so a mask cannot stand in for the remainder there. The cases with ranges
// inside [0, 4096) check that the hit stays within them.
INSTANTIATE_TEST_SUITE_P(requests, mm_scan,
                         ::testing::Values(scan_case{300, 0, 0, ~u64{0}, DRM_MM_INSERT_BEST, false},
                                           scan_case{300, 64, 0, ~u64{0}, DRM_MM_INSERT_LOW, false},
                                           scan_case{200, 48, 1000, 3000, DRM_MM_INSERT_HIGH, false},
                                           scan_case{500, 256, 0, ~u64{0}, DRM_MM_INSERT_HIGH, false},
                                           scan_case{300, 0, 0, ~u64{0}, DRM_MM_INSERT_LOW, true},
                                           scan_case{150, 32, 512, 2048, DRM_MM_INSERT_HIGH, true}),
                         [](const ::testing::TestParamInfo<scan_case>& info) { return std::to_string(info.index); });

// A node the scan kept (it does not overlap the hit) can end up next to the
// hit with another colour once its neighbours are gone: colour eviction
// names it.  A hole on one side of the hit and away from the kept node,
// made after the hit's hole (so it is the newer one on the free stack),
// must not be taken for the hole that holds the hit.
TEST_F(mm_fixture, colour_evict_names_a_kept_neighbour_of_another_colour) {
  // The first case in numbers: dropping [10, 16) frees 6 units, too few for 10. Dropping [16, 40)
  // as well gives [10, 40), and the first multiple of 16 in it makes the hit [16, 26). The node
  // [10, 16) lies outside and is kept, but its colour 1 asks for a guard at 16.
  struct {
    const char* what;
    std::vector<std::pair<u64, u64>> nodes;  // start, colour; each runs to the next start (the last to 100)
    size_t kept, evicted;                     // indices: the colour-1 node kept by the scan, the node evicted
    u64 alignment;
    u32 mode;
    u64 hit_start;
    int other;  // a node removed after the evicted one, leaving a hole beside the hit (-1: none)
  } cases[] = {
      {"kept node below the hit", {{0, 0}, {10, 1}, {16, 0}, {40, 0}}, 1, 2, 16, DRM_MM_INSERT_LOW, 16, -1},
      {"kept node above the hit", {{0, 0}, {10, 0}, {34, 1}, {40, 0}}, 2, 1, 8, DRM_MM_INSERT_HIGH, 24, -1},
      {"kept node below the hit, newer hole below it", {{0, 0}, {4, 0}, {10, 1}, {16, 0}, {40, 0}}, 2, 3, 16,
       DRM_MM_INSERT_LOW, 16, 0},
      {"kept node above the hit, newer hole above it", {{0, 0}, {10, 0}, {34, 1}, {40, 0}, {60, 0}}, 2, 1, 8,
       DRM_MM_INSERT_HIGH, 24, 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    drm_mm_init(&mm, 0, 100);
    std::vector<drm_mm_node*> n;
    for (size_t i = 0; i < c.nodes.size(); ++i) {
      u64 end = i + 1 < c.nodes.size() ? c.nodes[i + 1].first : 100;
      n.push_back(reserve(c.nodes[i].first, end - c.nodes[i].first, static_cast<u32>(c.nodes[i].second)));
    }
    // Set after the nodes are placed: they touch across colours, which the guard rule would
    // refuse.
    mm.color_adjust = guard_one;
    drm_mm_scan scan;
    drm_mm_scan_init(&scan, &mm, 10, c.alignment, 0, c.mode);
    EXPECT_FALSE(drm_mm_scan_add_block(&scan, n[c.kept]));
    ASSERT_TRUE(drm_mm_scan_add_block(&scan, n[c.evicted]));
    // In the HIGH cases the gap [10, 40) puts 10 units at 30, lowered by alignment 8 to 24, so the
    // hit [24, 34) ends right at the kept node.
    EXPECT_EQ(scan.hit_start, c.hit_start);
    EXPECT_TRUE(drm_mm_scan_remove_block(&scan, n[c.evicted]));
    EXPECT_FALSE(drm_mm_scan_remove_block(&scan, n[c.kept]));
    drm_mm_remove_node(n[c.evicted]);
    // This hole is newer than the one that holds the hit, so a search that settled for the newest
    // hole would look at the wrong neighbours.
    if (c.other >= 0) drm_mm_remove_node(n[c.other]);
    EXPECT_EQ(drm_mm_scan_color_evict(&scan), n[c.kept]);
    mm.color_adjust = nullptr;  // without a colour rule nothing is named
    EXPECT_EQ(drm_mm_scan_color_evict(&scan), nullptr);
    mm.color_adjust = guard_one;
    // With the kept node gone both neighbours of the hole have colour 0, so nothing is left to
    // name.
    drm_mm_remove_node(n[c.kept]);
    EXPECT_EQ(drm_mm_scan_color_evict(&scan), nullptr);
    drm_mm_node* fresh = node();
    ASSERT_EQ(drm_mm_insert_node_in_range(&mm, fresh, 10, c.alignment, 0, scan.hit_start, scan.hit_end, c.mode), 0);
    EXPECT_EQ(fresh->start, c.hit_start);
    drm_mm_node* it;
    drm_mm_node* next;
    drm_mm_for_each_node_safe(it, next, &mm) drm_mm_remove_node(it);
  }
}

}  // namespace
