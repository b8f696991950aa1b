// The range allocator at 1k, 10k and 100k nodes: filling an allocator with N
// nodes of mixed sizes (best fit and low address, with alignments), then
// churn (remove a random node, insert a new one) at that fill, inserts alone
// at that fill (a batch of random nodes removed untimed, then inserted again
// timed), then removing everything, without and with alignments.  Reports nanoseconds per
// operation and how they grow with N: the tree searches and updates make the
// cost grow with log N and with the cache misses of a larger working set;
// with alignments the hole trees' aligned capacities let a search skip the
// holes and subtrees that cannot hold the aligned node, so aligned inserts
// grow as unaligned ones do.  Each case runs three times and reports its
// fastest run of each phase, so a busy host disturbs the ratios less.  The
// aligned cases then run once more by the allocator's earlier walk over
// every hole large enough for the size (the tests' reference).  Ends with
// ratio lines, per mode, of the inserts at 100k nodes against those at 1k
// of the same run, and of the aligned inserts at 100k nodes against the
// earlier walk's.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_status.h"
#include "include/drm/drm_mm.h"
#include "tests/drm/mm_reference.h"

namespace {

using namespace orv;
using clock_type = std::chrono::steady_clock;

struct rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

double ns_since(clock_type::time_point t0, size_t ops) {
  return std::chrono::duration<double, std::nano>(clock_type::now() - t0).count() / static_cast<double>(ops);
}

struct result {
  double fill, churn, insert, drain;
};

// The allocator's own calls, and those of its earlier form that walked every
// hole large enough for the size (tests/drm/mm_reference.cpp).
struct current_allocator {
  static void init(drm_mm* mm, u64 start, u64 size) { drm_mm_init(mm, start, size); }
  static int insert(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment, u32 mode) {
    return drm_mm_insert_node_generic(mm, node, size, alignment, 0, mode);
  }
  static void remove(drm_mm_node* node) { drm_mm_remove_node(node); }
  static void takedown(drm_mm* mm) { drm_mm_takedown(mm); }
};
struct earlier_allocator {
  static void init(drm_mm* mm, u64 start, u64 size) { mm_ref::drm_mm_init(mm, start, size); }
  static int insert(drm_mm* mm, drm_mm_node* node, u64 size, u64 alignment, u32 mode) {
    return mm_ref::drm_mm_insert_node_in_range(mm, node, size, alignment, 0, 0, ~u64{0}, mode);
  }
  static void remove(drm_mm_node* node) { mm_ref::drm_mm_remove_node(node); }
  static void takedown(drm_mm* mm) { mm_ref::drm_mm_takedown(mm); }
};

template <typename A>
result run(size_t n, u32 mode, bool aligned) {
  const size_t churn_ops = size_t(bench::scaled(100'000));
  const u64 aligns[] = {0, 0, 16, 64, 4096};
  auto align_of = [&](uint64_t pick) { return aligned ? aligns[pick % 5] : 0; };
  drm_mm mm;
  // Twice the room the nodes need on average, so holes of all sizes exist.
  A::init(&mm, 0, static_cast<u64>(n) * 2 * 2048);
  // Each node starts a cache line, as in the driver's placement records
  // (kmalloc objects whose node is aligned to a line), so that each group of
  // fields one tree walk reads lies in one line.
  struct alignas(64) line_node {
    drm_mm_node node;
  };
  std::vector<line_node> nodes(n);
  rng r;
  auto size_of = [&] { return 1 + r.next() % 4000; };

  auto t0 = clock_type::now();
  size_t placed = 0;
  for (auto& [node] : nodes)
    if (A::insert(&mm, &node, size_of(), align_of(r.next()), mode) == 0) ++placed;
  result res;
  res.fill = ns_since(t0, n);

  t0 = clock_type::now();
  for (size_t i = 0; i < churn_ops; ++i) {
    drm_mm_node& node = nodes[r.next() % n].node;
    if (drm_mm_node_allocated(&node)) A::remove(&node);
    (void)A::insert(&mm, &node, size_of(), align_of(r.next()), mode);
  }
  res.churn = ns_since(t0, churn_ops);

  double insert_ns = 0;
  size_t inserts = 0;
  std::vector<drm_mm_node*> batch;
  for (size_t round = 0; round < churn_ops / 64; ++round) {
    batch.clear();
    for (int k = 0; k < 64; ++k) {
      drm_mm_node& node = nodes[r.next() % n].node;
      if (drm_mm_node_allocated(&node)) {
        A::remove(&node);
        batch.push_back(&node);
      }
    }
    t0 = clock_type::now();
    for (drm_mm_node* node : batch)
      (void)A::insert(&mm, node, size_of(), align_of(r.next()), mode);
    insert_ns += std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
    inserts += batch.size();
  }
  res.insert = inserts ? insert_ns / static_cast<double>(inserts) : 0;

  t0 = clock_type::now();
  for (auto& [node] : nodes)
    if (drm_mm_node_allocated(&node)) A::remove(&node);
  res.drain = ns_since(t0, n);
  A::takedown(&mm);
  if (placed != n) printf("  (only %zu of %zu nodes placed)\n", placed, n);
  return res;
}

}  // namespace

int main() {
  // The short run: 1k, 2k and 5k nodes.
  const size_t counts[] = {1'000, bench::short_run() ? 2'000u : 10'000u, bench::short_run() ? 5'000u : 100'000u};
  const struct {
    u32 mode;
    const char* name;
  } modes[] = {{DRM_MM_INSERT_BEST, "best"}, {DRM_MM_INSERT_LOW, "low"}, {DRM_MM_INSERT_HIGH, "high"},
               {DRM_MM_INSERT_EVICT, "evict"}};
  printf("range allocator, ns per operation (fill = insert into a growing allocator,\n"
         "churn = remove + insert at that fill, drain = remove)\n");
  printf("%-6s %8s %10s %10s %10s %10s\n", "mode", "nodes", "fill", "churn", "insert", "drain");
  struct growth {
    const char* mode;
    u32 mode_value;
    bool aligned;
    double small, large;            // inserts at 1k and 100k nodes
    double earlier_small, earlier_large;  // the same by the earlier walk (aligned only)
  };
  growth growths[8];
  int ngrowths = 0;
  for (bool aligned : {false, true}) {
    printf(aligned ? "\nsizes 1..4000, alignments none, 16, 64 or 4096\n" : "\nsizes 1..4000, no alignment\n");
    for (auto& m : modes) {
      result first{};
      for (size_t n : counts) {
        result r = run<current_allocator>(n, m.mode, aligned);
        // The best of three runs; the short run takes one.
        for (int again = 0; again < (bench::short_run() ? 0 : 2); ++again) {
          const result o = run<current_allocator>(n, m.mode, aligned);
          r = {std::min(r.fill, o.fill), std::min(r.churn, o.churn), std::min(r.insert, o.insert),
               std::min(r.drain, o.drain)};
        }
        if (n == counts[0]) first = r;
        printf("%-6s %8zu %10.1f %10.1f %10.1f %10.1f   (churn x%.2f, insert x%.2f of 1k)\n", m.name, n, r.fill,
               r.churn, r.insert, r.drain, r.churn / first.churn, r.insert / first.insert);
        if (n == counts[2]) growths[ngrowths++] = {m.name, m.mode, aligned, first.insert, r.insert, 0, 0};
      }
    }
  }
  // The earlier walk, once per case (its aligned inserts at 100k nodes take
  // microseconds each).
  printf("\nthe same, aligned, by the earlier walk over every hole large enough (one run)\n");
  for (int i = 0; i < ngrowths; i++) {
    growth& g = growths[i];
    if (!g.aligned) continue;
    const result s = run<earlier_allocator>(counts[0], g.mode_value, true);
    const result l = run<earlier_allocator>(counts[2], g.mode_value, true);
    g.earlier_small = s.insert;
    g.earlier_large = l.insert;
    printf("%-6s %8zu %10.1f %10.1f %10.1f %10.1f\n", g.mode, counts[0], s.fill, s.churn, s.insert, s.drain);
    printf("%-6s %8zu %10.1f %10.1f %10.1f %10.1f   (insert x%.2f of 1k)\n", g.mode, counts[2], l.fill, l.churn,
           l.insert, l.drain, l.insert / s.insert);
  }
  printf("\n");
  for (int i = 0; i < ngrowths; i++) {
    const growth& g = growths[i];
    printf("ratio range allocator insert, %s, %s, 100k vs 1k nodes | driver %.1f ns | host %.1f ns | %.2f\n", g.mode,
           g.aligned ? "aligned" : "unaligned", g.large, g.small, g.large / g.small);
  }
  for (int i = 0; i < ngrowths; i++) {
    const growth& g = growths[i];
    if (!g.aligned || !g.earlier_large) continue;
    printf("ratio range allocator insert, %s, aligned, earlier walk 100k vs 1k nodes | driver %.1f ns | host %.1f ns | "
           "%.2f\n",
           g.mode, g.earlier_large, g.earlier_small, g.earlier_large / g.earlier_small);
    printf("ratio range allocator insert, %s, aligned, 100k nodes, now vs earlier walk | driver %.1f ns | host %.1f ns | "
           "%.3f\n",
           g.mode, g.large, g.earlier_large, g.large / g.earlier_large);
  }
  return 0;
}
