// The range allocator against a brute-force model: random insertions (every
// search mode, with and without the "once" flag, with alignments and colours
// and sub-ranges), reservations and removals.  The model keeps the allocated
// ranges in a map and finds each request's answer by trying every hole; every
// few steps the allocator's structure is checked in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <random>

#include "sim/machine.h"
#include "tests/drm/mm_check.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

// A colour rule as a GTT would use one: a node of another colour next to a
// hole keeps a guard of kGuard units free on that side.
constexpr uint64_t kGuard = 8;

// Narrows the hole in place before the fit is tested. The allocated test keeps the sentinel from
// counting as a neighbour, so the edges of the managed range need no guard. For a hole [100, 130)
// between colours 1 and 2, a request of colour 1 sees [100, 122).
void guard_colours(const drm_mm_node* hole_node, u32 color, u64* start, u64* end) {
  if (drm_mm_node_allocated(hole_node) && hole_node->color != color) *start += kGuard;
  const drm_mm_node* next = list_entry(hole_node->node_list.next, drm_mm_node, node_list);
  // Clamps to 0 because the unsigned subtraction would otherwise wrap to a huge end.
  if (drm_mm_node_allocated(next) && next->color != color) *end = *end > kGuard ? *end - kGuard : 0;
}

struct request {
  u64 size, alignment;
  u32 color;
  // Half-open, and it may reach past the managed range; place() cuts it to the hole.
  u64 range_start, range_end;
  u32 mode;
};

struct model {
  u64 base, span;
  bool colours;
  struct alloc {
    u64 size;
    u32 color;
    drm_mm_node* node;
  };
  std::map<u64, alloc> allocs;                 // by start
  // Holds one entry per current hole. take() and remove() must keep it so, because the EVICT check
  // looks owners up with at(), which throws on a missing one.
  std::map<const drm_mm_node*, uint64_t> born;  // hole owner -> creation stamp
  uint64_t clock = 0;
  const drm_mm_node* head;

  struct hole {
    const drm_mm_node* owner;
    u64 start, end;
    std::optional<u32> left_color, right_color;  // neighbours' colours, none at the range edges
  };

  // Rebuilds the gaps in address order from one walk over the allocations, with "at" as the end of
  // the last one. With base 4096, an allocation of 100 at 4096 and the next at 4200, the first gap
  // is [4196, 4200), owned by the first node. Touching allocations yield no hole.
  std::vector<hole> holes() const {
    std::vector<hole> out;
    u64 at = base;
    const drm_mm_node* owner = head;
    std::optional<u32> left;
    for (auto& [start, a] : allocs) {
      if (start > at) out.push_back({owner, at, start, left, a.color});
      at = start + a.size;
      owner = a.node;
      left = a.color;
    }
    if (base + span > at) out.push_back({owner, at, base + span, left, std::nullopt});
    return out;
  }

  // Where a request would start in hole h, if it fits.
  std::optional<u64> place(const hole& h, const request& r) const {
    // Guards are taken from the hole itself before the request's range is applied, so a range edge
    // inside the hole gets no guard of its own.
    u64 cs = h.start, ce = h.end;
    if (colours) {
      if (h.left_color && *h.left_color != r.color) cs += kGuard;
      if (h.right_color && *h.right_color != r.color) ce = ce > kGuard ? ce - kGuard : 0;
    }
    const u64 lo = std::max(cs, r.range_start), hi = std::min(ce, r.range_end);
    // The order test comes first: with hi below lo, hi - lo would wrap and look large enough.
    if (hi < lo || hi - lo < r.size) return std::nullopt;
    const u64 a = r.alignment > 1 ? r.alignment : 1;
    if ((r.mode & ~DRM_MM_INSERT_ONCE) == DRM_MM_INSERT_HIGH) {
      const u64 top = hi - r.size;  // the highest start, rounded down
      // With lo 4100, hi 4300, size 100 and alignment 48, top is 4200 and the start becomes 4176.
      // The other modes round 4100 up to 4128.
      const u64 s = top - top % a;
      if (s < lo) return std::nullopt;
      return s;
    }
    const u64 rem = lo % a;  // the lowest start, rounded up
    // Refuses when rounding up would pass the top of 64 bits and wrap to a low address.
    if (rem && lo > ~u64{0} - (a - rem)) return std::nullopt;
    const u64 s = rem ? lo + (a - rem) : lo;
    if (s > hi || hi - s < r.size) return std::nullopt;
    return s;
  }

  // The clock only grows, so no two holes share a stamp and the newest is unambiguous.
  void stamp(const drm_mm_node* owner) { born[owner] = ++clock; }

  // The hole bookkeeping of placing n (start s) into hole h.
  void take(const hole& h, drm_mm_node* n, u64 s, u64 size, u32 color) {
    // The old hole disappears and up to two remainders are stamped, left before right, so the
    // right one counts as newer. Placing 20 units at 140 in [100, 200) leaves [100, 140) with the
    // old owner and [160, 200) with n. A start at the hole's own start leaves the old owner
    // without an entry.
    born.erase(h.owner);
    if (s > h.start) stamp(h.owner);
    if (s + size < h.end) stamp(n);
    allocs[s] = {size, color, n};
  }

  // The freed range merges with any hole on either side into one hole owned by the predecessor, or
  // by the sentinel for the first allocation. That merged hole gets a new stamp even if the
  // predecessor already had one. The start must belong to an allocation, since the lookup is not
  // checked.
  void remove(u64 start) {
    auto it = allocs.find(start);
    const drm_mm_node* prev = it == allocs.begin() ? head : std::prev(it)->second.node;
    born.erase(it->second.node);
    allocs.erase(it);
    stamp(prev);
  }
};

struct mm_random : ::testing::TestWithParam<u32> {
  orvtest::Machine machine;
};

TEST_P(mm_random, insertions_reservations_and_removals_agree_with_the_hole_list) {
  const u32 mode = GetParam();
  const u32 base_mode = mode & ~DRM_MM_INSERT_ONCE;
  const bool once = mode & DRM_MM_INSERT_ONCE;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 7919 + mode);
    const bool colours = seed != 1;
    drm_mm mm;
    // The third seed places the range near the top of the 64-bit space, where sums that lose high
    // bits or wrap would show.
    const u64 base = seed == 3 ? 0xffffffff00000000ull : 4096 * seed;
    const u64 span = 1 << 20;
    drm_mm_init(&mm, base, span);
    if (colours) mm.color_adjust = guard_colours;
    model m{base, span, colours, {}, {}, 0, &mm.head_node};
    // The untouched range is one hole owned by the sentinel and needs a stamp before the first
    // EVICT request.
    m.stamp(&mm.head_node);
    // A deque keeps its elements in place as it grows, so the node pointers held by the allocator,
    // the model and the lists stay valid.
    std::deque<drm_mm_node> pool;
    std::vector<drm_mm_node*> free_nodes, live;
    auto fresh = [&] {
      if (free_nodes.empty()) {
        pool.emplace_back();
        return &pool.back();
      }
      drm_mm_node* n = free_nodes.back();
      free_nodes.pop_back();
      return n;
    };
    const u64 aligns[] = {0, 1, 2, 16, 4096, 3, 48, 1000};
    int placed = 0, refused = 0;
    size_t most_live = 0;
    for (int step = 0; step < 3000; ++step) {
      const unsigned what = rng() % 10;
      if (what < 6 || live.empty()) {
        request r;
        r.size = rng() % 4 == 0 ? 1 + rng() % 16384 : 1 + rng() % 700;
        r.alignment = aligns[rng() % 8];
        r.color = colours ? rng() % 3 : 0;
        if (rng() % 3 == 0) {
          r.range_start = base + rng() % span;
          // The length can be 0, which no hole satisfies, and the end can lie beyond the managed
          // range.
          r.range_end = r.range_start + rng() % (span / 2);
        } else {
          r.range_start = 0;
          r.range_end = ~u64{0};
        }
        r.mode = mode;
        // The model's answer: every hole that fits, in the mode's order.
        auto holes = m.holes();
        // Entries point into holes, which must stay unchanged until take() has run. They follow
        // address order, so the front is the lowest fit and the back the highest.
        std::vector<std::pair<const model::hole*, u64>> fits;
        for (auto& h : holes)
          if (auto s = m.place(h, r)) fits.push_back({&h, *s});
        std::optional<u64> want;
        std::vector<u64> best_starts;
        if (!fits.empty()) {
          switch (base_mode) {
            case DRM_MM_INSERT_LOW: want = fits.front().second; break;
            case DRM_MM_INSERT_HIGH: want = fits.back().second; break;
            case DRM_MM_INSERT_EVICT: {
              auto top = fits.front();
              for (auto& f : fits)
                if (m.born.at(f.first->owner) > m.born.at(top.first->owner)) top = f;
              want = top.second;
              break;
            }
            default: {
              u64 smallest = ~u64{0};
              // Size here is the whole hole, before guards and range limits. Equal sizes are all
              // accepted: with fitting holes of 64, 64 and 100, either start in a 64 hole passes.
              for (auto& f : fits) smallest = std::min(smallest, f.first->end - f.first->start);
              for (auto& f : fits)
                if (f.first->end - f.first->start == smallest) best_starts.push_back(f.second);
              break;
            }
          }
        }
        drm_mm_node* n = fresh();
        *n = {};
        int ret = drm_mm_insert_node_in_range(&mm, n, r.size, r.alignment, r.color, r.range_start, r.range_end,
                                              r.mode);
        if (fits.empty()) {
          ASSERT_EQ(ret, -ENOSPC) << "step " << step;
        } else if (once && ret == -ENOSPC) {
          // Only the first candidate was tried; an EVICT candidate is the newest hole.
          if (base_mode == DRM_MM_INSERT_EVICT) {
            // Looks for the newest of all holes, fitting or not; a refusal is right only if that
            // one does not fit.
            const drm_mm_node* top = nullptr;
            for (auto& [owner, t] : m.born)
              if (!top || t > m.born.at(top)) top = owner;
            for (auto& f : fits) ASSERT_NE(f.first->owner, top) << "step " << step;
          }
        } else {
          ASSERT_EQ(ret, 0) << "step " << step;
        }
        if (ret == 0) {
          ++placed;
          ASSERT_EQ(n->size, r.size);
          ASSERT_EQ(n->color, r.color);
          if (base_mode == DRM_MM_INSERT_BEST)
            ASSERT_NE(std::find(best_starts.begin(), best_starts.end(), n->start), best_starts.end())
                << "best fit chose another hole, step " << step;
          else
            ASSERT_EQ(n->start, *want) << "step " << step;
          // Holes are disjoint, so the start identifies a single fit, and the checks above have
          // already shown that it is among them.
          const model::hole* h = nullptr;
          for (auto& f : fits)
            if (f.second == n->start) h = f.first;
          m.take(*h, n, n->start, r.size, r.color);
          live.push_back(n);
        } else {
          ++refused;
          ASSERT_FALSE(drm_mm_node_allocated(n));
          free_nodes.push_back(n);
        }
      } else if (what < 8) {
        // Reserve a random range: it must succeed exactly when one hole
        // (after the colour rule) holds it.
        drm_mm_node* n = fresh();
        *n = {};
        n->start = base + rng() % span;
        // Size 0 does come up; fit then stays null and the reservation must be refused.
        n->size = rng() % 64;
        n->color = colours ? rng() % 3 : 0;
        const model::hole* fit = nullptr;
        auto holes = m.holes();
        // The range is exactly the wanted extent, so place() can only return n->start or nothing.
        // For start 5000 and size 40, a hole from 4995 behind another colour is cut to 5003, which
        // leaves 37 units and a refusal.
        request r{n->size, 0, n->color, n->start, n->start + n->size, DRM_MM_INSERT_LOW};
        if (n->size)
          for (auto& h : holes)
            if (h.start <= n->start && n->start < h.end && m.place(h, r) == n->start) fit = &h;
        int ret = drm_mm_reserve_node(&mm, n);
        ASSERT_EQ(ret, fit ? 0 : -ENOSPC) << "reserve at " << n->start << " size " << n->size;
        if (ret == 0) {
          m.take(*fit, n, n->start, n->size, n->color);
          live.push_back(n);
        } else {
          free_nodes.push_back(n);
        }
      } else {
        size_t i = rng() % live.size();
        drm_mm_node* n = live[i];
        live[i] = live.back();
        live.pop_back();
        // The model finds the allocation by n->start, so it is updated while the node is still in
        // the allocator.
        m.remove(n->start);
        drm_mm_remove_node(n);
        ASSERT_FALSE(drm_mm_node_allocated(n));
        free_nodes.push_back(n);
      }
      most_live = std::max(most_live, live.size());
      if (step % 8 == 0) ASSERT_EQ(mmtest::check_mm(&mm), "") << "step " << step;
    }
    // Both outcomes must have been exercised, and the tree must have grown
    // several levels deep.
    EXPECT_GT(placed, 300);
    EXPECT_GT(refused, 20);
    EXPECT_GT(most_live, 120u);
    for (drm_mm_node* n : live) drm_mm_remove_node(n);
    ASSERT_EQ(mmtest::check_mm(&mm), "");
    EXPECT_TRUE(drm_mm_clean(&mm));
    // With every node gone, the holes must have merged back into a single one, owned by the
    // sentinel and covering the whole span.
    ASSERT_EQ(mm.head_node.free_size, span);
    drm_mm_takedown(&mm);
  }
}

// The low two bits pick the name and the flag adds the suffix. The test framework needs the
// results to be unique within the suite.
std::string mode_name(const ::testing::TestParamInfo<u32>& info) {
  const char* names[] = {"best", "low", "high", "evict"};
  std::string s = names[info.param & 3];
  if (info.param & DRM_MM_INSERT_ONCE) s += "_once";
  return s;
}

INSTANTIATE_TEST_SUITE_P(modes, mm_random,
                         ::testing::Values(DRM_MM_INSERT_BEST, DRM_MM_INSERT_LOW, DRM_MM_INSERT_HIGH,
                                           DRM_MM_INSERT_EVICT, DRM_MM_INSERT_BEST | DRM_MM_INSERT_ONCE,
                                           DRM_MM_INSERT_LOWEST, DRM_MM_INSERT_HIGHEST,
                                           DRM_MM_INSERT_EVICT | DRM_MM_INSERT_ONCE),
                         mode_name);

}  // namespace
