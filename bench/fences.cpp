// Fences and reservation objects on a simulated machine, against a plain
// host peer in the same run: signalling a fence with 1, 16 and 256
// callbacks, and adding and testing 1, 4 and 64 shared fences of a
// reservation object.  Costs are per item (callback or fence), so a flat
// column means linear growth; the reallocation count shows that the shared
// slot array grows geometrically instead of on every add.  Each add first
// scans the entries for one of the same context or a signalled one to
// replace, so with n distinct contexts the cost per added fence grows slowly
// with n (one pointer comparison per entry) on top of the fixed part.
//
// The host peers do the same work with the host's own tools: a fence is a
// std::mutex, a flag and a vector of callbacks (taken under the mutex per
// add, run after the flag is set); a reservation object is a std::mutex and
// a vector of fence pointers, replacing a same-context entry before growing
// and tested under the mutex.
//
// Each callback add takes the fence's lock once, as its contract says: a
// fence's first add in the full irqsave form (it enables signalling), every
// later one in the leaf form (signalling enabled, nothing else locked inside:
// no nesting steps, no OS call); the signal takes the full form.  The signal
// line also gives what one full lock section costs alone and the OS calls
// made per callback, the part of the cost that is the lock's.  The signal
// rows run three times on the OS program's thread and a thread the driver
// started: in a request (on the fresh stack every entry from the OS runs on,
// where a full lock pair finds its record from the stack: no OS call), on
// the program's own stack (where no entry of the driver runs; a full lock
// pair asks the OS for the thread's slot and pid, two OS calls), and on the
// driver's thread (from its stack, none), as on the threads where the driver
// signals its fences.
#include <stdio.h>

#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/init.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/wait.h"
#include "bench/bench_status.h"
#include "sim/machine.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ns_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
}

// ---- the driver's side -----------------------------------------------------------------

const char* bench_name(orv::dma_fence*) { return "bench"; }
const orv::dma_fence_ops bench_ops = {
    .use_64bit_seqno = false, .get_driver_name = bench_name, .get_timeline_name = bench_name};
orv::spinlock_t bench_lock;

volatile unsigned callback_runs;
void count_cb(orv::dma_fence*, orv::dma_fence_cb*) { callback_runs = callback_runs + 1; }

// One full fence-lock section, as the signal and a fence's first callback
// add take it (the later adds take the cheaper leaf form), for the share of
// the lock in the cost per callback.
double driver_lock_pair(int rounds) {
  const auto t0 = clock_type::now();
  for (int r = 0; r < rounds; ++r) {
    orv::u32 flags;
    spin_lock_irqsave(&bench_lock, flags);
    spin_unlock_irqrestore(&bench_lock, flags);
  }
  return ns_since(t0) / rounds;
}

// Init, n callbacks added, signal: ns per callback.
double driver_signal(int n, int rounds) {
  static orv::dma_fence fence;
  std::vector<orv::dma_fence_cb> cbs(n);
  const auto t0 = clock_type::now();
  for (int r = 0; r < rounds; ++r) {
    orv::dma_fence_init(&fence, &bench_ops, &bench_lock, 1, r);
    for (auto& cb : cbs) orv::dma_fence_add_callback(&fence, &cb, count_cb);
    orv::dma_fence_signal(&fence);
  }
  return ns_since(t0) / (double(rounds) * n);
}

constexpr int kMaxShared = 64;
orv::dma_fence add_fences[kMaxShared];   // unsignalled, one context each
orv::dma_fence test_fences[kMaxShared];  // signalled, one context each

// A fresh object, n fences added one by one as callers do (reserve one
// slot, add): ns per fence, and how often the slot array was replaced.
double driver_add(int n, int rounds, int* reallocations) {
  double total = 0;
  *reallocations = 0;
  for (int r = 0; r < rounds; ++r) {
    orv::dma_resv obj;
    orv::dma_resv_init(&obj);
    const auto t0 = clock_type::now();
    orv::dma_resv_lock(&obj, nullptr);
    for (int k = 0; k < n; ++k) {
      orv::dma_resv_list* before = orv::dma_resv_shared_list(&obj);
      if (orv::dma_resv_reserve_shared(&obj, 1)) return -1;
      if (r == 0 && orv::dma_resv_shared_list(&obj) != before) ++*reallocations;
      orv::dma_resv_add_shared_fence(&obj, &add_fences[k]);
    }
    orv::dma_resv_unlock(&obj);
    total += ns_since(t0);
    orv::dma_resv_fini(&obj);
    if (r % 512 == 511) orv::rcu_barrier();  // let the freed lists go
  }
  orv::rcu_barrier();
  return total / (double(rounds) * n);
}

// Lock-less test of an object holding n signalled shared fences: ns per fence.
double driver_test(int n, int rounds) {
  orv::dma_resv obj;
  orv::dma_resv_init(&obj);
  orv::dma_resv_lock(&obj, nullptr);
  for (int k = 0; k < n; ++k) {
    if (orv::dma_resv_reserve_shared(&obj, 1)) return -1;
    orv::dma_resv_add_shared_fence(&obj, &test_fences[k]);
  }
  orv::dma_resv_unlock(&obj);
  // Signalled only now, so none replaced another while being added.
  for (int k = 0; k < n; ++k) orv::dma_fence_signal(&test_fences[k]);
  bool all = true;
  const auto t0 = clock_type::now();
  for (int r = 0; r < rounds; ++r) all = orv::dma_resv_test_signaled(&obj, true) && all;
  const double ns = ns_since(t0) / (double(rounds) * n);
  orv::dma_resv_fini(&obj);
  for (int k = 0; k < n; ++k) orv::dma_fence_init(&test_fences[k], &bench_ops, &bench_lock, 1000 + k, 1);
  return all ? ns : -1;
}

// ---- the host peers --------------------------------------------------------------------

struct host_fence;
using host_cb_fn = void (*)(host_fence*, void*);
struct host_fence {
  std::mutex lock;
  std::atomic<bool> signalled{false};
  unsigned long long context = 0;
  std::vector<std::pair<host_cb_fn, void*>> cbs;
};
void host_count_cb(host_fence*, void*) { callback_runs = callback_runs + 1; }

double host_signal(int n, int rounds) {
  static host_fence fence;
  std::vector<int> cbs(n);
  const auto t0 = clock_type::now();
  for (int r = 0; r < rounds; ++r) {
    fence.signalled = false;
    fence.cbs.clear();
    for (auto& cb : cbs) {
      std::lock_guard<std::mutex> g(fence.lock);
      if (!fence.signalled) fence.cbs.emplace_back(host_count_cb, &cb);
    }
    std::vector<std::pair<host_cb_fn, void*>> run;
    {
      std::lock_guard<std::mutex> g(fence.lock);
      fence.signalled = true;
      run.swap(fence.cbs);
    }
    for (auto& [fn, arg] : run) fn(&fence, arg);
    fence.cbs.swap(run);  // keep the capacity, as the driver's list needs none
  }
  return ns_since(t0) / (double(rounds) * n);
}

struct host_resv {
  std::mutex lock;
  std::vector<host_fence*> shared;
};
host_fence host_fences[kMaxShared];

void host_add_fence(host_resv& obj, host_fence* f) {
  for (auto& slot : obj.shared)
    if (slot->context == f->context || slot->signalled) {
      slot = f;
      return;
    }
  obj.shared.push_back(f);
}

double host_add(int n, int rounds) {
  double total = 0;
  for (int r = 0; r < rounds; ++r) {
    host_resv obj;
    const auto t0 = clock_type::now();
    {
      std::lock_guard<std::mutex> g(obj.lock);
      for (int k = 0; k < n; ++k) host_add_fence(obj, &host_fences[k]);
    }
    total += ns_since(t0);
  }
  return total / (double(rounds) * n);
}

double host_test(int n, int rounds) {
  host_resv obj;
  for (int k = 0; k < n; ++k) host_add_fence(obj, &host_fences[k]);
  for (int k = 0; k < n; ++k) host_fences[k].signalled = true;
  bool all = true;
  const auto t0 = clock_type::now();
  for (int r = 0; r < rounds; ++r) {
    std::lock_guard<std::mutex> g(obj.lock);
    bool done = true;
    for (host_fence* f : obj.shared) done = done && f->signalled.load(std::memory_order_acquire);
    all = all && done;
  }
  const double ns = ns_since(t0) / (double(rounds) * n);
  for (int k = 0; k < n; ++k) host_fences[k].signalled = false;
  return all ? ns : -1;
}

void ratio(const char* what, double driver, double host) {
  printf("ratio %s | driver %.1f ns | host %.1f ns | %.2f\n", what, driver, host, driver / host);
}

constexpr int kSignalRounds = 3;

// Init, n callbacks added, signal, for 1, 16 and 256 callbacks: the driver's
// cost per callback beside the host peer's (the best of three rounds each),
// the OS calls per callback, what one full fence-lock section costs alone on the
// calling thread, and the thread switches a round took: a program thread's
// OS calls charge virtual time, so its rows meet ticks (and the runtime's
// timer thread) where a driver thread's hardly do.
void signal_rows(sim::Machine& machine, const char* where) {
  char what[128];
  double first = 0;
  for (int n : {1, 16, 256}) {
    const int rounds = bench::scaled(2'000'000) / n;
    driver_signal(n, rounds / 10);  // warm-up
    host_signal(n, rounds / 10);
    // The best of kSignalRounds rounds of each, taken in turn, so that a
    // stretch in which the loaded host runs others' work counts for neither.
    double d = 1e30, h = 1e30;
    uint64_t calls_made = 0, switches = 0, best_switches = 0, best_handoff_ns = 0;
    for (int k = 0; k < kSignalRounds; ++k) {
      const uint64_t calls0 = machine.service_calls(), switches0 = machine.context_switches();
      const uint64_t handoff0 = machine.handoff_host_ns();
      const double round = driver_signal(n, rounds);
      calls_made += machine.service_calls() - calls0;
      const uint64_t round_switches = machine.context_switches() - switches0;
      switches += round_switches;
      if (round < d) {
        d = round;
        best_switches = round_switches;
        best_handoff_ns = machine.handoff_host_ns() - handoff0;
      }
      h = std::min(h, host_signal(n, rounds));
    }
    const double calls = double(calls_made) / (double(rounds) * n * kSignalRounds);
    // What the host's thread switches added to the best round's cost per
    // callback: its hand-offs' host time over its callbacks.
    const double switch_us = best_switches ? double(best_handoff_ns) / double(best_switches) / 1000 : 0;
    const double switch_share = double(best_handoff_ns) / (double(rounds) * n);
    switches /= kSignalRounds;
    const double lock = driver_lock_pair(rounds * n);
    if (n == 1) first = d;
    printf("  %3d callbacks: %7.1f ns per callback (%.2f of the 1-callback cost), %.2f OS calls;"
           " one full fence-lock section alone %.1f ns; %llu thread switches in %d signals (per round);"
           " in the best round %.1f us each on the host, %.1f ns per callback\n",
           n, d, d / first, calls, lock, (unsigned long long)switches, rounds, switch_us, switch_share);
    snprintf(what, sizeof(what), "fence signal, %s, %d callback%s, per callback", where, n, n == 1 ? "" : "s");
    ratio(what, d, h);
  }
}

orv::completion kthread_done;

struct rows_call {
  sim::Machine* machine;
  const char* where;
};
int rows_on_stack(void* arg) {
  const rows_call* r = static_cast<const rows_call*>(arg);
  signal_rows(*r->machine, r->where);
  return 0;
}

int kthread_fn(void* arg) {
  printf("fence signal on a thread the driver started (kthread_create): the same rows\n");
  signal_rows(*static_cast<sim::Machine*>(arg), "driver thread");
  orv::complete(&kthread_done);
  return 0;
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([&machine] {
    if (orv::runtime_init(nullptr) != 0) {
      printf("runtime set-up failed\n");
      bench::failed = true;
      return;
    }
    for (int k = 0; k < kMaxShared; ++k) {
      orv::dma_fence_init(&add_fences[k], &bench_ops, &bench_lock, 100 + k, 1);
      orv::dma_fence_init(&test_fences[k], &bench_ops, &bench_lock, 1000 + k, 1);
      host_fences[k].context = 100 + k;
    }
    char what[96];

    printf("fence signal on a thread of an OS program in a request (on the fresh stack of an entry from the OS):"
           " init, n callbacks added, signal; ns per callback, best of %d rounds\n", kSignalRounds);
    rows_call request{&machine, "program request"};
    if (orv::call_on_fresh_stack(rows_on_stack, &request) != 0) {
      printf("no stack for the request\n");
      bench::failed = true;
      return;
    }
    printf("fence signal on the OS program's own stack (no entry of the driver runs there; each full lock section,"
           " the signal's and a fence's first add, asks the OS for the slot and pid): the same rows\n");
    signal_rows(machine, "program own stack");
    // The driver signals its fences in interrupt context and on its own
    // threads (the scheduler's, the work queues'): the same rows there.
    orv::init_completion(&kthread_done);
    orv::task_record* k = orv::kthread_create(kthread_fn, &machine, 0, "bench-fences");
    if (orv::IS_ERR(k)) {
      printf("kernel thread start failed\n");
      bench::failed = true;
      return;
    }
    orv::wake_up_process(k);
    orv::wait_for_completion(&kthread_done);
    orv::kthread_stop(k);

    printf("reservation object: a fresh object, n shared fences added (reserve 1, add); ns per fence\n");
    for (int n : {1, 4, 64}) {
      const int rounds = bench::scaled(400'000) / n;
      int reallocs = 0;
      driver_add(n, rounds / 10, &reallocs);
      host_add(n, rounds / 10);
      const double d = driver_add(n, rounds, &reallocs);
      const double h = host_add(n, rounds);
      printf("  %2d fences: %7.1f ns per fence, slot array replaced %d time%s\n", n, d, reallocs,
             reallocs == 1 ? "" : "s");
      snprintf(what, sizeof(what), "resv add, %d shared fence%s, per fence", n, n == 1 ? "" : "s");
      ratio(what, d, h);
    }

    printf("reservation object: lock-less test of n signalled shared fences; ns per fence\n");
    for (int n : {1, 4, 64}) {
      const int rounds = bench::scaled(4'000'000) / n;
      const double d = driver_test(n, rounds);
      const double h = host_test(n, rounds);
      printf("  %2d fences: %7.1f ns per fence\n", n, d);
      snprintf(what, sizeof(what), "resv test, %d shared fence%s, per fence", n, n == 1 ? "" : "s");
      ratio(what, d, h);
    }
    bench::completed = true;
  });
  return bench::exit_code();
}
