// Display modes: CVT and GTF per mode (create and free), and sorting and
// pruning a mode list of 1000 modes; sorting also at 10000 to show how it
// grows (n log n: 10000 should cost about 13 times 1000).
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "bench/bench_status.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/vmalloc.h"
#include "sim/machine.h"
#include "bench/bench_time.h"

namespace {

using namespace orv;

using bench::now_s;

struct size_rate {
  int h, v, r;
};
// fill() picks from this table with a literal % 8, so adding or removing a row means changing that
// number too; per_mode_ns() takes the count from sizeof.
constexpr size_rate kSizes[] = {{640, 480, 60},   {1024, 768, 75},  {1280, 720, 50},  {1920, 1080, 60},
                                {1920, 1200, 144}, {2560, 1440, 120}, {3840, 2160, 60}, {7680, 4320, 30}};

// Times make and destroy together over the whole table and divides by the number of modes built:
// 20000 rounds of 8 sizes are 160000 modes. The clocks are summed and tested afterwards so that
// the result of make() is used.
template <typename F>
double per_mode_ns(F make, int rounds) {
  unsigned sink = 0;
  double t0 = now_s();
  for (int i = 0; i < rounds; ++i)
    for (const size_rate& s : kSizes) {
      drm_display_mode* m = make(s);
      sink += static_cast<unsigned>(m->clock);
      drm_mode_destroy(nullptr, m);
    }
  double t = now_s() - t0;
  if (sink == 1) printf("!");
  return t * 1e9 / (rounds * static_cast<double>(sizeof kSizes / sizeof kSizes[0]));
}

// A list of n modes in a scrambled order, as a connector's probed list from
// several sources would be; every fourth mode not OK.
void fill(list_head* list, drm_display_mode* pool, int n, unsigned seed) {
  INIT_LIST_HEAD(list);
  for (int i = 0; i < n; ++i) {
    // A linear congruential step; unsigned overflow wraps, so a given seed gives the same list in
    // every run.
    seed = seed * 1103515245u + 12345u;
    const size_rate& s = kSizes[(seed >> 16) % 8];
    drm_display_mode& m = pool[i];
    // The pool is reused from round to round, so the old contents, list links included, are
    // cleared before the fields are set.
    m = drm_display_mode{};
    m.h_display = static_cast<u16>(s.h);
    m.v_display = static_cast<u16>(s.v);
    m.h_total = static_cast<u16>(s.h + 160);
    m.v_total = static_cast<u16>(s.v + 40);
    // The clock lands in 25000 to 524999.
    m.clock = static_cast<s32>(((seed >> 8) % 500000) + 25000);
    m.type = ((seed >> 4) % 16) == 0 ? DRM_MODE_TYPE_PREFERRED : DRM_MODE_TYPE_DRIVER;
    m.status = (i % 4 == 3) ? MODE_CLOCK_HIGH : MODE_OK;
    list_add_tail(&m.head, list);
  }
}

// Mean microseconds for one sort, or -1 if the pool can't be allocated. Each round refills the
// list outside the timed part, since the previous round left it sorted. The list only links
// entries of the pool, so freeing the pool releases them all.
double sort_us(int n, int rounds) {
  drm_display_mode* pool = static_cast<drm_display_mode*>(vmalloc(sizeof(drm_display_mode) * n));
  if (!pool) return -1;
  double total = 0;
  for (int r = 0; r < rounds; ++r) {
    LIST_HEAD(list);
    fill(&list, pool, n, 777u + r);
    double t0 = now_s();
    drm_mode_sort(&list);
    total += now_s() - t0;
  }
  vfree(pool);
  return total * 1e6 / rounds;
}

// Like sort_us(), but the pool only serves as a template: each round duplicates it, times the
// prune alone, then frees the survivors untimed.
double prune_us(int n, int rounds) {
  drm_display_mode* pool = static_cast<drm_display_mode*>(vmalloc(sizeof(drm_display_mode) * n));
  if (!pool) return -1;
  double total = 0;
  for (int r = 0; r < rounds; ++r) {
    LIST_HEAD(seed_list);
    fill(&seed_list, pool, n, 99u + r);
    // Prune frees what it removes: the list holds kmalloc copies.
    LIST_HEAD(list);
    drm_display_mode* m;
    list_for_each_entry(m, &seed_list, head) {
      drm_display_mode* d = drm_mode_duplicate(nullptr, m);
      if (!d) return -1;
      list_add_tail(&d->head, &list);
    }
    double t0 = now_s();
    drm_mode_list_prune(nullptr, &list, false);
    total += now_s() - t0;
    drm_display_mode* t;
    // The safe form fetches the next entry first, because the body frees the current one.
    list_for_each_entry_safe(m, t, &list, head) {
      list_del(&m->head);
      drm_mode_destroy(nullptr, m);
    }
  }
  vfree(pool);
  return total * 1e6 / rounds;
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([] {
    identify_boot_cpu();
    if (memory_init() != 0) {
      bench::failed = true;
      printf("memory set-up failed\n");
      return;
    }
    const int rounds = 20000;
    double cvt = per_mode_ns(
        [](const size_rate& s) { return drm_mode_cvt_create(nullptr, s.h, s.v, s.r, false, false, false); }, rounds);
    double cvt_rb = per_mode_ns(
        [](const size_rate& s) { return drm_mode_cvt_create(nullptr, s.h, s.v, s.r, true, false, false); }, rounds);
    double gtf =
        per_mode_ns([](const size_rate& s) { return drm_mode_gtf_create(nullptr, s.h, s.v, s.r, false, false); }, rounds);
    // The bare create and destroy cost, contained in the three figures above; the clock is set
    // because per_mode_ns() reads it.
    double pair = per_mode_ns(
        [](const size_rate&) {
          drm_display_mode* m = drm_mode_create(nullptr);
          m->clock = 1;
          return m;
        },
        rounds);
    printf("CVT per mode: %.1f ns, CVT reduced: %.1f ns, GTF: %.1f ns (of which create/destroy: %.1f ns)\n", cvt,
           cvt_rb, gtf, pair);
    // Both calls sort 200000 modes in total. The predicted ratio is 10 * log(10000) / log(1000) =
    // 10 * 4 / 3, about 13.3.
    double s1k = sort_us(1000, 200);
    double s10k = sort_us(10000, 20);
    printf("sort 1000 modes: %.1f us, 10000 modes: %.1f us (ratio %.1f; n log n predicts 13.3)\n", s1k, s10k,
           s10k / s1k);
    double p1k = prune_us(1000, 200);
    printf("prune 1000 modes (250 removed and freed): %.1f us\n", p1k);
    // Set only once every measurement has run; the early return above leaves it untouched.
    bench::completed = true;
  });
  return bench::exit_code();
}
