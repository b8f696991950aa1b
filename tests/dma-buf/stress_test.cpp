// Fences signalled from interrupt context while threads wait on them, hang
// callbacks on them, merge them into arrays and take reservation locks in
// opposite orders, under seed-chosen preemption.  A device model completes
// work in bursts at seed-chosen times and raises its line; the driver's
// handler signals every fence up to the completed count, the way a ring's
// fence processing does.  Every wait, callback and lock must end with the
// answer that matches what the fence did.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/init.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/preempt.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

using namespace orv;

namespace {

constexpr int kFences = 96;
constexpr u32 kLine = 11;  // a line no other device uses
constexpr int kWaiters = 3;
constexpr int kAdders = 2;
constexpr int kCbsPerFence = 2;
constexpr long kForever = 0x7fffffff;

const char* stress_drv_name(dma_fence*) { return "stress"; }
const char* stress_tl_name(dma_fence*) { return "ring"; }
const dma_fence_ops ring_ops = {.use_64bit_seqno = false, .get_driver_name = stress_drv_name, .get_timeline_name = stress_tl_name};

struct counted_cb {
  dma_fence_cb cb;
  int fence;
  int order;     // position among this fence's callbacks of one adder
  int add_ret;   // what dma_fence_add_callback answered
  bool removed;  // dma_fence_remove_callback answered true
  int runs;
  bool masked;
  int run_seq;   // the fence's callback sequence when it ran
};

struct state_t {
  sim::Machine* m;
  spinlock_t ring_lock;
  dma_fence* fences[kFences];
  volatile u32 completed;  // written by the device model only
  u32 signalled;           // fences the handler has signalled
  int irq_runs;
  int irq_signal_errors;
  int cb_seq[kFences];     // changed in callbacks, with interrupts masked
  counted_cb cbs[kAdders][kFences][kCbsPerFence];
  dma_resv resv[2];
  int backoffs[2];
  int threads_done;
  int wait_checks;
  std::mt19937 rng;        // model and set-up only
};
state_t* st;

u32 rand_below(u32 n) { return std::uniform_int_distribution<u32>(0, n - 1)(st->rng); }

// ---- the device model (model code) ---------------------------------------
void device_step() {
  const u32 burst = 1 + rand_below(3);
  st->completed = std::min<u32>(kFences, st->completed + burst);
  st->m->raise_irq(kLine);
  if (st->completed < kFences) st->m->at_time(st->m->now_ns() + 1'000'000 + rand_below(6) * 1'000'000, device_step);
}

// ---- driver side ----------------------------------------------------------
irqreturn_t fence_irq(int, void*) {
  const u32 done = st->completed;
  if (st->signalled == done) return IRQ_NONE;
  st->irq_runs++;
  while (st->signalled < done)
    if (dma_fence_signal(st->fences[st->signalled++])) st->irq_signal_errors++;
  // A lock-less reader in interrupt context: it must answer at once, never
  // spin for a writer that was switched out inside its write section.
  (void)dma_resv_test_signaled(&st->resv[0], true);
  return IRQ_HANDLED;
}

void finish_thread() {
  irq_masked masked;
  st->threads_done++;
}

// Waits with assorted time-outs; each answer must match the fence.
int waiter(void* arg) {
  const int w = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
  const long timeouts[] = {0, 1, 3, 20, kForever};
  for (int i = w; i < kFences; i += kWaiters) {
    dma_fence* f = st->fences[i];
    const long t = timeouts[(i * 7 + w) % 5];
    const bool intr = (i % 11) == 3;
    if (intr) current_task()->thread_flags |= 1u << 2;
    const s64 start = ktime_get();
    const long ret = dma_fence_wait_timeout(f, intr, t);
    if (intr) current_task()->thread_flags &= ~(1u << 2);
    const bool sig = dma_fence_test_flag(f, DMA_FENCE_FLAG_SIGNALED_BIT);
    if (ret > 0) {
      EXPECT_TRUE(sig) << "fence " << i << " answered " << ret;
      EXPECT_LE(ret, t ? t : 1);
    } else if (ret == 0) {
      // A time-out: the fence signalled only after the wait had given up.
      if (t > 0 && sig) EXPECT_GE(f->timestamp, start + (t - 1) * 10'000'000) << "fence " << i;
    } else {
      EXPECT_TRUE(intr && ret == -512) << "fence " << i << " answered " << ret;
    }
    __atomic_add_fetch(&st->wait_checks, 1, __ATOMIC_RELAXED);
  }
  finish_thread();
  return 0;
}

void count_cb(dma_fence*, dma_fence_cb* cb) {
  auto* c = container_of(cb, counted_cb, cb);
  c->masked = (cpu::save_flags() & cpu::kFlagsIF) == 0;
  c->runs++;
  c->run_seq = st->cb_seq[c->fence]++;
}

// Adds two callbacks to every fence and takes some of them back.
int adder(void* arg) {
  const int a = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
  for (int i = 0; i < kFences; ++i) {
    for (int k = 0; k < kCbsPerFence; ++k) {
      counted_cb* c = &st->cbs[a][i][k];
      c->fence = i;
      c->order = k;
      c->add_ret = dma_fence_add_callback(st->fences[i], &c->cb, count_cb);
    }
    if ((i + a) % 4 == 0) st->cbs[a][i][1].removed = dma_fence_remove_callback(st->fences[i], &st->cbs[a][i][1].cb);
    if (i % 4 == a) schedule_timeout_uninterruptible(1);  // meet the device halfway
  }
  finish_thread();
  return 0;
}

// Waits for windows of four fences at once.
int any_waiter(void*) {
  for (int i = 0; i + 4 <= kFences; i += 12) {
    u32 idx = 99;
    const long ret = dma_fence_wait_any_timeout(&st->fences[i], 4, false, kForever, &idx);
    EXPECT_GT(ret, 0);
    if (idx >= 4) {
      ADD_FAILURE() << "index " << idx;
      break;
    }
    EXPECT_TRUE(dma_fence_test_flag(st->fences[i + idx], DMA_FENCE_FLAG_SIGNALED_BIT)) << i << "+" << idx;
  }
  finish_thread();
  return 0;
}

// An all-array and an any-array over spread members, waited on without end.
int array_waiter(void*) {
  for (bool any : {true, false}) {
    const int n = 6;
    auto** members = static_cast<dma_fence**>(kcalloc(n, sizeof(dma_fence*), GFP_KERNEL));
    for (int k = 0; k < n; ++k) members[k] = dma_fence_get(st->fences[kFences - 1 - k * 15]);
    dma_fence_array* arr = dma_fence_array_create(n, members, dma_fence_context_alloc(1), 1, any);
    EXPECT_GT(dma_fence_wait_timeout(&arr->base, false, kForever), 0);
    int done = 0;
    for (int k = 0; k < n; ++k) done += dma_fence_test_flag(members[k], DMA_FENCE_FLAG_SIGNALED_BIT);
    if (any)
      EXPECT_GE(done, 1);
    else
      EXPECT_EQ(done, n);
    EXPECT_EQ(arr->base.error, 0);
    dma_fence_put(&arr->base);
  }
  finish_thread();
  return 0;
}

// Locks both reservation objects in its own order under one acquire
// context, backing off on -35 as wait-die asks, and publishes fences.
int locker(void* arg) {
  const int me = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
  for (int round = 0; round < 24; ++round) {
    ww_acquire_ctx ctx;
    ww_acquire_init(&ctx, &reservation_ww_class);
    dma_resv* first = &st->resv[me];
    dma_resv* second = &st->resv[1 - me];
    EXPECT_EQ(dma_resv_lock(first, &ctx), 0);
    for (;;) {
      schedule_timeout_uninterruptible(round % 3 == 0);  // let the other take its first object
      const int r = dma_resv_lock(second, &ctx);
      if (r == 0) break;
      EXPECT_EQ(r, -35);
      st->backoffs[me]++;
      dma_resv_unlock(first);
      EXPECT_EQ(ctx.acquired, 0u);
      EXPECT_EQ(dma_resv_lock(second, &ctx), 0) << "holding nothing it waits";
      dma_resv* t = first;
      first = second;
      second = t;
    }
    EXPECT_EQ(ctx.acquired, 2u);
    const int i = (round * 4 + me) % kFences;
    for (dma_resv* r : {first, second}) {
      EXPECT_EQ(dma_resv_reserve_shared(r, 1), 0);
      dma_resv_add_shared_fence(r, st->fences[i]);
      if (round % 8 == 7) dma_resv_add_excl_fence(r, st->fences[(i + 1) % kFences]);
    }
    dma_resv_unlock(second);
    dma_resv_unlock(first);
    EXPECT_EQ(ctx.acquired, 0u);
  }
  finish_thread();
  return 0;
}

// Lock-less snapshots and waits while the lockers change the objects.
int resv_reader(void*) {
  for (int round = 0; round < 40; ++round) {
    dma_resv* r = &st->resv[round & 1];
    dma_fence* excl = nullptr;
    u32 count = 0;
    dma_fence** shared = nullptr;
    EXPECT_EQ(dma_resv_get_fences(r, &excl, &count, &shared), 0);
    EXPECT_LE(count, 1u) << "every shared fence has the ring's one context";
    for (u32 k = 0; k < count; ++k) {
      EXPECT_GE(kref_read(&shared[k]->refcount), 2u);
      dma_fence_put(shared[k]);
    }
    kfree(shared);
    dma_fence_put(excl);
    EXPECT_GE(dma_resv_wait_timeout(r, true, false, 2), 0);
  }
  finish_thread();
  return 0;
}

class FenceStress : public ::testing::TestWithParam<u64> {};

TEST_P(FenceStress, interrupt_signalled_fences_give_every_waiter_the_right_answer) {
  sim::MachineConfig cfg;
  cfg.seed = GetParam();
  cfg.preempt_every = 6;
  orvtest::Machine m(cfg);
  static state_t state;
  state = state_t{};
  st = &state;
  st->m = &m;
  st->rng.seed(static_cast<u32>(GetParam()));
  m.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    spin_lock_init(&st->ring_lock);
    const u64 ctx = dma_fence_context_alloc(1);
    for (int i = 0; i < kFences; ++i) {
      st->fences[i] = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(st->fences[i], &ring_ops, &st->ring_lock, ctx, static_cast<u64>(i) + 1);
    }
    for (dma_resv& r : st->resv) dma_resv_init(&r);
    ASSERT_EQ(request_irq(kLine, fence_irq, 0, "fencedev", st), 0);

    int threads = 0;
    auto start = [&](int (*fn)(void*), uintptr_t arg, const char* name) {
      wake_up_process(kthread_create(fn, reinterpret_cast<void*>(arg), -1, "%s%u", name, unsigned(arg)));
      ++threads;
    };
    for (int w = 0; w < kWaiters; ++w) start(waiter, w, "wait");
    for (int a = 0; a < kAdders; ++a) start(adder, a, "cbs");
    start(any_waiter, 0, "any");
    start(array_waiter, 0, "array");
    start(locker, 0, "lock");
    start(locker, 1, "lock");
    start(resv_reader, 0, "read");
    m.at_time(m.now_ns() + 2'000'000, device_step);

    // Bounded: a lost wake-up or a deadlock fails the test instead of hanging it.
    for (int t = 0; t < 6000 && __atomic_load_n(&st->threads_done, __ATOMIC_ACQUIRE) < threads; ++t)
      schedule_timeout_uninterruptible(1);
    ASSERT_EQ(st->threads_done, threads) << "a thread never finished";
    while (st->signalled < kFences) schedule_timeout_uninterruptible(1);

    EXPECT_GT(st->irq_runs, 1);
    EXPECT_EQ(st->irq_signal_errors, 0);
    EXPECT_EQ(st->wait_checks, kFences);
    for (int i = 0; i < kFences; ++i) EXPECT_EQ(dma_fence_signal(st->fences[i]), -22) << "signalled once";
    // Callbacks: queued and not taken back ran once, masked, in the order
    // one adder queued them; refused or taken back never ran.
    for (int a = 0; a < kAdders; ++a)
      for (int i = 0; i < kFences; ++i) {
        counted_cb* c = st->cbs[a][i];
        for (int k = 0; k < kCbsPerFence; ++k) {
          if (c[k].add_ret == 0 && !c[k].removed) {
            EXPECT_EQ(c[k].runs, 1) << a << "/" << i << "/" << k;
            EXPECT_TRUE(c[k].masked);
          } else {
            EXPECT_TRUE(c[k].add_ret == -2 || c[k].removed) << c[k].add_ret;
            EXPECT_EQ(c[k].runs, 0) << a << "/" << i << "/" << k;
          }
        }
        if (c[0].runs && c[1].runs) EXPECT_LT(c[0].run_seq, c[1].run_seq) << a << "/" << i;
      }
    for (dma_resv& r : st->resv) {
      EXPECT_EQ(dma_resv_wait_timeout(&r, true, false, kForever), kForever);
      EXPECT_TRUE(dma_resv_test_signaled(&r, true));
      EXPECT_FALSE(dma_resv_is_locked(&r));
      dma_resv_fini(&r);
    }
    free_irq(kLine, st);
    for (dma_fence* f : st->fences) {
      EXPECT_EQ(kref_read(&f->refcount), 1u) << "no reference left behind";
      dma_fence_put(f);
    }
  });
  EXPECT_FALSE(m.stalled());
}

INSTANTIATE_TEST_SUITE_P(seeds, FenceStress, ::testing::Values(1u, 2u, 3u, 7u));

}  // namespace
