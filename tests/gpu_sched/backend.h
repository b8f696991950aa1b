// A test backend for the GPU job scheduler and the engine it drives.
//
// The engine is a machine-model device: `run_job` hands it a job, and the
// model finishes the jobs in order, `latency_ns` of virtual time each, by
// writing the last finished sequence number into a write-back word and
// raising the engine's interrupt line.  The driver-side interrupt handler
// signals every hardware fence up to that number.  A stalled engine finishes
// nothing.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/drm/gpu_scheduler.h"
#include "include/kernel/init.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace gst {

using namespace orv;

constexpr u32 kLine = 11;
constexpr u32 kSlots = 256;

struct Engine {
  sim::Machine* machine = nullptr;
  u64 latency_ns = 2'000'000;  // 2 ms per job
  bool stalled = false;
  volatile u32 done_seq = 0;  // the write-back word the model writes
  u32 emitted = 0;
  u32 signalled = 0;
  u64 busy_until = 0;
  dma_fence* fences[kSlots] = {};
  spinlock_t lock;
  u64 context = 0;
  int in_flight = 0;
  int max_in_flight = 0;
  u64 model_ns = 0;  // host time spent in the model's completion events
};

inline Engine engine;

inline const char* engine_name(dma_fence*) { return "engine"; }
inline const dma_fence_ops engine_fence_ops = {
    .use_64bit_seqno = false, .get_driver_name = engine_name, .get_timeline_name = engine_name};

// The model finishes job `seq` at virtual time `at`.
inline void model_complete_at(u64 at, u32 seq) {
  engine.machine->at_time(at, [seq] {
    engine.done_seq = seq;
    engine.machine->raise_irq(kLine);
  });
}

// Hands one job to the engine; the hardware fence with a reference.
inline dma_fence* engine_submit() {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  u32 seq;
  {
    irq_masked masked;
    seq = ++engine.emitted;
    dma_fence_init(f, &engine_fence_ops, &engine.lock, engine.context, seq);
    engine.fences[seq % kSlots] = dma_fence_get(f);
    if (++engine.in_flight > engine.max_in_flight) engine.max_in_flight = engine.in_flight;
  }
  if (!engine.stalled) {
    const u64 now = engine.machine->now_ns();
    const u64 start = engine.busy_until > now ? engine.busy_until : now;
    engine.busy_until = start + engine.latency_ns;
    model_complete_at(engine.busy_until, seq);
  }
  return f;
}

// Driver side: signals every fence the engine reports finished.
inline irqreturn_t engine_irq(int, void*) {
  while (engine.signalled != engine.done_seq) {
    const u32 seq = ++engine.signalled;
    dma_fence* f = engine.fences[seq % kSlots];
    engine.fences[seq % kSlots] = nullptr;
    if (!f) continue;
    engine.in_flight--;
    dma_fence_signal(f);
    dma_fence_put(f);
  }
  return IRQ_HANDLED;
}

// A reset of the engine: what it held is dropped unsignalled and it starts
// again from the next sequence number.
inline void engine_reset() {
  irq_masked masked;
  for (u32 s = engine.signalled + 1; s <= engine.emitted; ++s) {
    dma_fence_put(engine.fences[s % kSlots]);
    engine.fences[s % kSlots] = nullptr;
  }
  engine.signalled = engine.emitted;
  engine.done_seq = engine.emitted;
  engine.in_flight = 0;
  engine.busy_until = 0;
}

// ---- the backend --------------------------------------------------------------

enum class RunAs { engine, null, error, slow };

struct TestJob {
  drm_sched_job base;
  int tag;
  RunAs run = RunAs::engine;
  dma_fence* deps[4] = {};
  int ndeps = 0;
  int runs = 0;
};

struct Record {
  std::vector<int> ran;        // tags in run_job order
  std::vector<int> freed;      // tags in free_job order
  std::vector<int> timed_out;  // tags handed to timedout_job
  std::vector<u32> timed_out_at;  // jiffies at each time-out
  std::function<drm_gpu_sched_stat(drm_sched_job*)> on_timeout;
  std::function<void()> on_run;  // called at the start of each run_job
  bool slow_entered = false, slow_returned = false;
};
inline Record rec;

inline TestJob* to_test_job(drm_sched_job* job) { return container_of(job, TestJob, base); }

inline dma_fence* test_dependency(drm_sched_job* job, drm_sched_entity*) {
  TestJob* t = to_test_job(job);
  return t->ndeps ? t->deps[--t->ndeps] : nullptr;
}

inline dma_fence* test_run_job(drm_sched_job* job) {
  TestJob* t = to_test_job(job);
  t->runs++;
  rec.ran.push_back(t->tag);
  if (rec.on_run) rec.on_run();
  switch (t->run) {
    case RunAs::null: return nullptr;
    case RunAs::error: return ERR_PTR<dma_fence>(-EIO);
    case RunAs::slow:  // the backend sleeps before it submits
      rec.slow_entered = true;
      schedule_timeout_uninterruptible(5);
      rec.slow_returned = true;
      return engine_submit();
    default: return engine_submit();
  }
}

inline drm_gpu_sched_stat test_timedout_job(drm_sched_job* job) {
  rec.timed_out.push_back(to_test_job(job)->tag);
  jiffies_update();
  rec.timed_out_at.push_back(u32{jiffies});
  return rec.on_timeout ? rec.on_timeout(job) : DRM_GPU_SCHED_STAT_NOMINAL;
}

inline void test_free_job(drm_sched_job* job) {
  TestJob* t = to_test_job(job);
  rec.freed.push_back(t->tag);
  drm_sched_job_cleanup(job);
  while (t->ndeps) dma_fence_put(t->deps[--t->ndeps]);
  kfree(t);
}

inline constexpr drm_sched_backend_ops test_ops = {
    .dependency = test_dependency,
    .run_job = test_run_job,
    .timedout_job = test_timedout_job,
    .free_job = test_free_job,
};

// A job for the entity; its finished fence with a reference of the caller's
// own in *finished when asked for.
inline TestJob* new_job(drm_sched_entity* entity, int tag, dma_fence** finished = nullptr) {
  auto* t = static_cast<TestJob*>(kzalloc(sizeof(TestJob), GFP_KERNEL));
  new (t) TestJob{};
  t->tag = tag;
  EXPECT_EQ(drm_sched_job_init(&t->base, entity, nullptr), 0);
  if (finished) *finished = dma_fence_get(&t->base.s_fence->finished);
  return t;
}

inline void push(TestJob* t, drm_sched_entity* entity) { drm_sched_entity_push_job(&t->base, entity); }

// Lets virtual time pass on the calling thread until cond holds (at most
// `ticks` ticks); whether it holds.
inline bool wait_until(orvtest::CallRef<bool()> cond, int ticks = 1000) {
  for (int i = 0; i < ticks && !cond(); ++i) schedule_timeout_uninterruptible(1);
  return cond();
}

inline u32 now_ticks() {
  jiffies_update();
  return jiffies;
}

// Tests run several to a process: each starts with a fresh engine and record.
inline void fresh_engine_and_record() {
  engine = Engine{};
  rec = Record{};
}

// Runs `fn` as a program of `machine` once the runtime is up, the fence
// cache made and the engine's interrupt attached.
inline void run_with_engine(orvtest::Machine& machine, orvtest::CallRef<void()> fn) {
  machine.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    ASSERT_EQ(drm_sched_fence_slab_init(), 0);
    engine.machine = &machine;
    engine.context = dma_fence_context_alloc(1);
    ASSERT_EQ(request_irq(kLine, engine_irq, 0, "engine", &engine), 0);
    fn();
  });
}

// A simulated machine with the runtime up, the fence cache made and the
// engine's interrupt attached.
class GpuSched : public ::testing::Test {
 protected:
  orvtest::Machine machine;

  void SetUp() override { fresh_engine_and_record(); }
  void run(orvtest::CallRef<void()> fn) { run_with_engine(machine, fn); }
  std::string board() const { return machine.board(); }
};

}  // namespace gst
