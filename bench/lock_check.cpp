// What the lock-order check of host builds costs a lock: the same
// uncontended pairs (spin_lock/spin_unlock, the irqsave form, two nested
// spin pairs, mutex_lock/mutex_unlock) timed with the model's check taking
// note of them and with it paused, in turns, in a request and on a thread
// the driver started (where the driver takes most of its locks).  The image
// carries no check, and the bench preset builds the driver with the hooks
// empty as the image has them (ORV_LOCKCHECK_OFF), so there both columns
// time the same pair; in the other host builds, whose tests and board rows
// run with the check, the difference is the check's price.
//
// Before timing, each pair is taken once both ways while the context's held
// locks are looked at, so that a pause that did not pause (or a check that
// saw nothing) fails the benchmark instead of printing a price of nothing.
#include <stdio.h>

#include <chrono>
#include <initializer_list>

#include "bench/bench_status.h"
#include "include/kernel/init.h"
#include "include/kernel/mutex.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "sim/os/lockcheck.h"

namespace {

#if defined(ORV_LOCKCHECK_OFF)
constexpr bool kCheckBuilt = false;
#else
constexpr bool kCheckBuilt = true;
#endif

const int kPairs = bench::scaled(1'000'000);
constexpr int kRounds = 3;

orv::spinlock_t outer, inner;
orv::mutex mtx;

struct bench_case {
  const char* name;
  void (*pair)();
  const void* lock;   // the lock the pair holds in its middle
  void (*holding)();  // the pair's first half: takes `lock` and leaves it held
  void (*release)();  // the second half
};

const bench_case kCases[] = {
    {"spin_lock/spin_unlock",
     [] {
       orv::spin_lock(&outer);
       orv::spin_unlock(&outer);
     },
     &outer, [] { orv::spin_lock(&outer); }, [] { orv::spin_unlock(&outer); }},
    {"spin_lock_irqsave/restore",
     [] {
       orv::u32 flags;
       spin_lock_irqsave(&outer, flags);
       spin_unlock_irqrestore(&outer, flags);
     },
     &outer, [] { orv::spin_lock(&outer); }, [] { orv::spin_unlock(&outer); }},
    {"two nested spin pairs",
     [] {
       orv::spin_lock(&outer);
       orv::spin_lock(&inner);
       orv::spin_unlock(&inner);
       orv::spin_unlock(&outer);
     },
     &outer, [] { orv::spin_lock(&outer); }, [] { orv::spin_unlock(&outer); }},
    {"mutex_lock/mutex_unlock",
     [] {
       orv::mutex_lock(&mtx);
       orv::mutex_unlock(&mtx);
     },
     &mtx, [] { orv::mutex_lock(&mtx); }, [] { orv::mutex_unlock(&mtx); }},
};
constexpr int kCaseCount = int(sizeof kCases / sizeof kCases[0]);

struct costs {
  double on[kCaseCount], off[kCaseCount];
  bool measured = false;
};

// Whether the running context's held locks name `lock`.
bool check_holds(const void* lock) {
  sim::Kernel* k = sim::g_kernel;
  if (!k) return false;
  const sim::HeldLocks& h = k->held_here();
  for (int i = 0; i < h.n; ++i)
    if (h.e[i].lock == lock) return true;
  return false;
}

// Each case's lock, held, is seen by the check when it runs and not while
// it is paused (in a build that has the check; elsewhere never).
bool switch_works(const char* where) {
  bool ok = true;
  for (const bench_case& b : kCases) {
    for (bool paused : {false, true}) {
      sim::lockcheck_paused = paused;
      b.holding();
      const bool seen = check_holds(b.lock);
      b.release();
      sim::lockcheck_paused = false;
      const bool expected = kCheckBuilt && !paused;
      if (seen != expected) {
        printf("%s: %s with the check %s: the check %s the lock held\n", where, b.name, paused ? "paused" : "running",
               seen ? "has" : "does not have");
        ok = false;
      }
    }
  }
  return ok;
}

double time_pairs(void (*pair)()) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPairs; ++i) pair();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kPairs;
}

// kRounds rounds, each case with the check and then paused; the best round
// of each.  Nothing else takes a lock while the check is paused: the pairs
// make no OS call, so no other thread runs in between.
costs measure(const char* where) {
  costs c;
  for (int k = 0; k < kCaseCount; ++k) c.on[k] = c.off[k] = 1e30;
  if (!switch_works(where)) return c;
  for (const bench_case& b : kCases) b.pair();
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kCaseCount; ++k) {
      const double on = time_pairs(kCases[k].pair);
      sim::lockcheck_paused = true;
      const double off = time_pairs(kCases[k].pair);
      sim::lockcheck_paused = false;
      if (on < c.on[k]) c.on[k] = on;
      if (off < c.off[k]) c.off[k] = off;
    }
  }
  c.measured = true;
  return c;
}

void show(const char* where, const costs& c) {
  printf("%s (best of %d rounds of %d pairs each way):\n", where, kRounds, kPairs);
  for (int k = 0; k < kCaseCount; ++k)
    printf("  %-28s check on %7.1f ns, paused %7.1f ns: the check's price %7.1f ns a pair (%.2f times)\n",
           kCases[k].name, c.on[k], c.off[k], c.on[k] - c.off[k], c.on[k] / c.off[k]);
}

costs request_costs, kthread_costs;
orv::completion kthread_done;

int request_fn(void*) {
  request_costs = measure("in a request");
  return 0;
}

int kthread_fn(void*) {
  kthread_costs = measure("on a driver thread");
  orv::complete(&kthread_done);
  return 0;
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([&] {
    if (orv::runtime_init(nullptr) != 0) {
      bench::failed = true;
      printf("runtime set-up failed\n");
      return;
    }
    orv::spin_lock_init(&outer);
    orv::spin_lock_init(&inner);
    orv::mutex_init(&mtx);
    orv::init_completion(&kthread_done);
    if (!kCheckBuilt)
      printf("this build has the lock-order check's hooks empty (ORV_LOCKCHECK_OFF, as the image): both columns"
             " time the same pair\n");
    if (orv::call_on_fresh_stack(request_fn, nullptr) != 0) {
      bench::failed = true;
      printf("no stack for the request\n");
      return;
    }
    orv::task_record* t = orv::kthread_create(kthread_fn, nullptr, 0, "bench-lock-check");
    if (orv::IS_ERR(t)) {
      bench::failed = true;
      printf("kernel thread start failed\n");
      return;
    }
    orv::wake_up_process(t);
    orv::wait_for_completion(&kthread_done);
    orv::kthread_stop(t);
    if (!request_costs.measured || !kthread_costs.measured) {
      bench::failed = true;
      return;
    }
    show("in a request", request_costs);
    show("on a driver thread", kthread_costs);
    bench::completed = true;
  });
  return bench::exit_code(machine.board());
}
