// kmalloc/kfree pairs of mixed small sizes against the host C library's
// malloc/free in the same run, on a simulated machine; then the allocator's
// memory overhead after a typical pattern of long-lived objects.  The pair
// costs are the medians of several interleaved rounds (one round moves by
// a fifth on a loaded host), with the best round of each printed too; the
// ratio is the median of each kmalloc round's against the malloc round
// after it.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_status.h"
#include "include/kernel/mm.h"
#include "include/kernel/slab.h"
#include "runtime/os/cpu.h"
#include "sim/machine.h"

namespace {

const int kPairs = bench::scaled(2'000'000);
constexpr int kWindow = 64;  // blocks alive at a time
constexpr int kSizes = 4096;
constexpr int kRounds = 15;  // timed rounds of each, interleaved

double median(const double (&v)[kRounds]) {
  double s[kRounds];
  std::copy(v, v + kRounds, s);
  std::sort(s, s + kRounds);
  return s[kRounds / 2];
}
double best(const double (&v)[kRounds]) { return *std::min_element(v, v + kRounds); }
double highest(const double (&v)[kRounds]) { return *std::max_element(v, v + kRounds); }

struct rng {
  uint32_t s = 0x2545F491u;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Mostly small objects, as the driver's records are: 8..256 bytes, some up to 2 KB.
std::vector<uint32_t> mixed_sizes() {
  rng r;
  std::vector<uint32_t> sizes(kSizes);
  for (uint32_t& s : sizes) s = (r.next() % 8) ? 8 + r.next() % 249 : 257 + r.next() % 1792;
  return sizes;
}

template <typename Alloc, typename Free>
double ns_per_pair(const std::vector<uint32_t>& sizes, Alloc alloc, Free release) {
  void* live[kWindow] = {};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPairs; ++i) {
    void*& slot = live[i % kWindow];
    release(slot);
    slot = alloc(sizes[i % kSizes]);
    static_cast<volatile char*>(slot)[0] = 1;
  }
  auto end = std::chrono::steady_clock::now();
  for (void* p : live) release(p);
  return std::chrono::duration<double, std::nano>(end - start).count() / kPairs;
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([] {
    if (orv::memory_init() != 0) {
      bench::failed = true;
      printf("memory set-up failed\n");
      return;
    }
    const std::vector<uint32_t> sizes = mixed_sizes();
    // Overhead, on the fresh allocator: 20,000 objects of the mixed sizes stay, every third one is
    // freed again, as records come and go during start-up.
    std::vector<void*> kept;
    uint64_t requested = 0;
    for (int i = 0; i < 20000; ++i) {
      uint32_t n = sizes[(i * 7) % kSizes];
      void* p = orv::kmalloc(n, orv::GFP_KERNEL);
      if (i % 3 == 2) {
        orv::kfree(p);
      } else {
        kept.push_back(p);
        requested += n;
      }
    }
    uint32_t pages[orv::KMALLOC_CLASSES], free_objs[orv::KMALLOC_CLASSES];
    orv::kmalloc_class_usage(pages, free_objs);
    uint64_t held = 0;
    for (int c = 0; c < orv::KMALLOC_CLASSES; ++c) held += uint64_t(pages[c]) * 4096;
    printf("overhead: %llu bytes requested by %zu live objects, %llu bytes of class pages taken (%.1f%% more)\n",
           (unsigned long long)requested, kept.size(), (unsigned long long)held,
           100.0 * (double(held) - double(requested)) / double(requested));
    for (void* p : kept) orv::kfree(p);

    // A warm-up round of each, so both have their pages; then rounds of
    // each in turn, so that a stretch of a loaded host slows both alike.
    // The ratio is the medians'; the best round of each is given beside it.
    auto kmalloc_pair = [](size_t n) { return orv::kmalloc(n, orv::GFP_KERNEL); };
    auto kfree_pair = [](void* p) { orv::kfree(p); };
    auto malloc_pair = [](size_t n) { return malloc(n); };
    auto free_pair = [](void* p) { free(p); };
    ns_per_pair(sizes, kmalloc_pair, kfree_pair);
    ns_per_pair(sizes, malloc_pair, free_pair);
    double ks[kRounds], cs[kRounds], ms[kRounds];
    for (int r = 0; r < kRounds; ++r) {
      ks[r] = ns_per_pair(sizes, kmalloc_pair, kfree_pair);
      cs[r] = ns_per_pair(sizes, malloc_pair, free_pair);
      // Each pair masks interrupts twice; on the machine model that is a
      // call into the model each way.
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPairs; ++i) {
        orv::cpu::restore_flags(orv::cpu::save_flags_irq_disable());
        orv::cpu::restore_flags(orv::cpu::save_flags_irq_disable());
      }
      ms[r] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kPairs;
    }
    // Each round's ratio is taken against the malloc round right after it,
    // so a change of the host's load between rounds moves few ratios.
    double rs[kRounds];
    for (int r = 0; r < kRounds; ++r) rs[r] = ks[r] / cs[r];
    const double k = median(ks), c = median(cs), m = median(ms), ratio = median(rs);
    printf("%d rounds of %d pairs each: kmalloc/kfree median %.1f ns (best %.1f), malloc/free median %.1f ns "
           "(best %.1f); best against best %.2f; per-round ratios from %.2f to %.2f\n",
           kRounds, kPairs, k, best(ks), c, best(cs), best(ks) / best(cs), best(rs), highest(rs));
    printf("ratio kmalloc/kfree pair vs malloc/free, median of %d paired rounds | driver %.1f ns | host %.1f ns | "
           "%.2f\n",
           kRounds, k, c, ratio);
    printf("of which interrupt masking: %.1f ns (median); allocator without it / malloc: %.2f\n", m, (k - m) / c);

    bench::completed = true;
  });
  return bench::exit_code();
}
