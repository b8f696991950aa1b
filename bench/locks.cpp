// Uncontended lock pairs on a simulated machine: spin_lock/spin_unlock,
// mutex_lock/mutex_unlock and a bare interrupt-masking section, in OS calls
// per pair and host time per pair, on a thread of an OS program (in a
// request, on the fresh stack every entry from the OS runs on, and on the
// program's own stack) and on a thread the driver started.  Also what finding the current task costs, and
// the pair as it would be if spin_unlock found its nesting record anew
// (GetCurrSlot and GetPid once more), and the irqsave pair of a leaf section
// (no nesting steps), side by side in one run.
#include <stdio.h>

#include <chrono>

#include "bench/bench_status.h"
#include "include/kernel/init.h"
#include "include/kernel/mutex.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"

namespace {

const int kPairs = bench::scaled(2'000'000);
constexpr int kRounds = 3;
// The most OS calls a spin_lock/spin_unlock pair may make.  The count is the
// whole machine's: the runtime's own threads (timers, soft interrupts) run
// now and then during a round and add a few.
constexpr double kPairCallLimit = 2.01;
// On a stack the runtime gave the thread (a request's, a runtime thread's
// own) a pair finds its record from the stack: no OS call of its own; a
// leaf pair needs no record on any thread.
constexpr double kOwnStackPairCallLimit = 0.05;

struct cost {
  double calls = 0;
  double ns = 1e30;
};

orv::spinlock_t lock;
orv::mutex mtx;

void spin_pair() {
  orv::spin_lock(&lock);
  orv::spin_unlock(&lock);
}

struct bench_case {
  const char* name;
  void (*pair)();
};

const bench_case kCases[] = {
    {"irq_masked section", [] { orv::irq_masked masked; }},
    {"one OS call (GetPid)", [] { (void)GetPid(); }},
    {"current_task", [] { (void)orv::current_task(); }},
    {"spin_lock/spin_unlock", spin_pair},
    // The unlock's own lookup of the nesting record: the two OS calls it
    // would make on top of the pair, with interrupts masked as they would be.
    {"  the same, unlock looking up its record",
     [] {
       orv::spin_lock(&lock);
       (void)GetCurrSlot();
       (void)GetPid();
       orv::spin_unlock(&lock);
     }},
    {"spin_lock_irqsave/restore",
     [] {
       orv::u32 flags;
       spin_lock_irqsave(&lock, flags);
       spin_unlock_irqrestore(&lock, flags);
     }},
    {"two nested spin pairs",
     [] {
       orv::spin_lock(&lock);
       spin_pair();
       orv::spin_unlock(&lock);
     }},
    {"mutex_lock/mutex_unlock",
     [] {
       orv::mutex_lock(&mtx);
       orv::mutex_unlock(&mtx);
     }},
    {"mutex_trylock/mutex_unlock",
     [] {
       orv::mutex_trylock(&mtx);
       orv::mutex_unlock(&mtx);
     }},
    // The irqsave form of a section that takes no other lock (a callback
    // add): no nesting steps, so no record to find.
    {"irqsave leaf pair",
     [] {
       orv::u32 flags;
       spin_lock_irqsave_leaf(&lock, flags);
       spin_unlock_irqrestore_leaf(&lock, flags);
     }},
};
constexpr int kCaseCount = int(sizeof kCases / sizeof kCases[0]);
enum { kMasked, kOsCall, kCurrent, kPair, kPairRelookup, kIrqsave, kNested, kMutex, kMutexTry, kLeaf };
static_assert(kLeaf == kCaseCount - 1);

struct thread_costs {
  cost c[kCaseCount];
};

// kRounds rounds, each case once per round, the best round each; the first
// call outside the timing makes the caller's task and nesting records.
thread_costs measure_all(sim::Machine& m) {
  thread_costs t;
  for (const bench_case& b : kCases) b.pair();
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kCaseCount; ++k) {
      void (*const pair)() = kCases[k].pair;
      const uint64_t calls0 = m.service_calls();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPairs; ++i) pair();
      const auto end = std::chrono::steady_clock::now();
      t.c[k].calls = double(m.service_calls() - calls0) / kPairs;
      const double ns = std::chrono::duration<double, std::nano>(end - start).count() / kPairs;
      if (ns < t.c[k].ns) t.c[k].ns = ns;
    }
  }
  return t;
}

void show_all(const thread_costs& t) {
  for (int k = 0; k < kCaseCount; ++k)
    printf("%-40s %7.3f OS calls  %8.1f ns\n", kCases[k].name, t.c[k].calls, t.c[k].ns);
}

void ratio(const char* what, const cost& driver, const cost& peer) {
  printf("ratio %s | driver %.1f ns | host %.1f ns | %.2f\n", what, driver.ns, peer.ns, driver.ns / peer.ns);
}

thread_costs kthread_result;
orv::completion kthread_done;
thread_costs request_result;

int request_fn(void* arg) {
  request_result = measure_all(*static_cast<sim::Machine*>(arg));
  return 0;
}

int kthread_fn(void* arg) {
  kthread_result = measure_all(*static_cast<sim::Machine*>(arg));
  orv::complete(&kthread_done);
  return 0;
}

}  // namespace

int main() {
  sim::Machine machine;
  int status = 1;
  machine.run_program([&] {
    if (orv::runtime_init(nullptr) != 0) {
      printf("runtime set-up failed\n");
      return;
    }
    orv::mutex_init(&mtx);
    orv::init_completion(&kthread_done);
    if (orv::call_on_fresh_stack(request_fn, &machine) != 0) {
      printf("no stack for the request\n");
      return;
    }
    printf("on a thread of an OS program in a request (on the fresh stack of an entry from the OS; best of %d"
           " rounds of %d pairs; OS calls per pair):\n", kRounds, kPairs);
    show_all(request_result);
    const thread_costs prog = measure_all(machine);
    printf("on the OS program's own stack (no entry of the driver runs there):\n");
    show_all(prog);

    orv::task_record* k = orv::kthread_create(kthread_fn, &machine, 0, "bench-locks");
    if (orv::IS_ERR(k)) {
      printf("kernel thread start failed\n");
      return;
    }
    orv::wake_up_process(k);
    orv::wait_for_completion(&kthread_done);
    orv::kthread_stop(k);
    printf("on a thread the driver started (kthread_create; the pairs on its own stack):\n");
    show_all(kthread_result);

    const thread_costs& kt = kthread_result;
    const thread_costs& rq = request_result;
    ratio("spin pair, program request, against a masking section", rq.c[kPair], rq.c[kMasked]);
    ratio("spin pair, OS thread, against a masking section", prog.c[kPair], prog.c[kMasked]);
    ratio("spin pair, driver thread, against a masking section", kt.c[kPair], kt.c[kMasked]);
    ratio("spin pair, OS thread, against unlock looking up", prog.c[kPair], prog.c[kPairRelookup]);
    ratio("spin pair, driver thread against OS thread", kt.c[kPair], prog.c[kPair]);
    ratio("spin pair, program request against OS thread", rq.c[kPair], prog.c[kPair]);
    ratio("current_task, program request, against one OS call", rq.c[kCurrent], rq.c[kOsCall]);
    ratio("current_task, OS thread, against one OS call", prog.c[kCurrent], prog.c[kOsCall]);
    ratio("current_task, driver thread, against one OS call", kt.c[kCurrent], kt.c[kOsCall]);
    status = 0;
    for (const cost& c : {prog.c[kPair], prog.c[kIrqsave]}) {
      if (c.calls > kPairCallLimit) {
        printf("a spin lock pair made %.3f OS calls (limit %.2f)\n", c.calls, kPairCallLimit);
        status = 1;
      }
    }
    ratio("irqsave leaf pair, OS thread, against a masking section", prog.c[kLeaf], prog.c[kMasked]);
    for (const cost& c : {rq.c[kPair], rq.c[kIrqsave], kt.c[kPair], kt.c[kIrqsave], rq.c[kLeaf], kt.c[kLeaf],
                          prog.c[kLeaf]}) {
      if (c.calls > kOwnStackPairCallLimit) {
        printf("a spin lock pair on a stack of the runtime's (or a leaf pair) made %.3f OS calls (limit %.2f)\n",
               c.calls,
               kOwnStackPairCallLimit);
        status = 1;
      }
    }
  });
  return status;
}
