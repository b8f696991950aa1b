// The lock-order check's view of the GPU scheduler: the job run and the
// time-out handler signal fences, so a fence wait that outlasts the job
// time-out under a lock they take is a cycle, and a park or stop of the
// scheduler's thread waits for its job run.  Faults are kept
// (Machine::lock_faults) instead of stopping the process.
#include <string>
#include <vector>

#include "include/kernel/mutex.h"
#include "tests/gpu_sched/backend.h"

using namespace gst;

namespace schedlock {

constexpr long kJobTimeout = 100;  // ticks

sim::MachineConfig recording() {
  sim::MachineConfig c;
  c.abort_on_lock_fault = false;
  return c;
}

int occurrences(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

class SchedLockOrder : public ::testing::Test {
 protected:
  orvtest::Machine machine{recording()};
  void SetUp() override { fresh_engine_and_record(); }
  void run(orvtest::CallRef<void()> fn) { run_with_engine(machine, fn); }
  std::string faults() const {
    std::string all;
    for (const std::string& f : machine.lock_faults()) all += f + "\n";
    return all;
  }
};

mutex backend_lock;
void take_backend_lock() {
  mutex_lock(&backend_lock);
  mutex_unlock(&backend_lock);
}

// A scheduler with the job time-out, one entity, and one job through it
// whose signalling path took backend_lock; `stall` hangs the job so that
// the time-out handler runs instead.
struct OneJob {
  drm_gpu_scheduler sched{};
  drm_gpu_scheduler* list[1] = {&sched};
  drm_sched_entity entity{};
  void run(bool stall) {
    mutex_init(&backend_lock);
    ASSERT_EQ(drm_sched_init(&sched, &test_ops, 4, 0, kJobTimeout, nullptr, nullptr, "gfx"), 0);
    ASSERT_EQ(drm_sched_entity_init(&entity, DRM_SCHED_PRIORITY_NORMAL, list, 1, nullptr), 0);
    if (stall) {
      engine.stalled = true;
      rec.on_timeout = [](drm_sched_job*) {
        take_backend_lock();
        return DRM_GPU_SCHED_STAT_ENODEV;
      };
    } else {
      rec.on_run = take_backend_lock;
    }
    push(new_job(&entity, 1), &entity);
    if (stall)
      ASSERT_TRUE(wait_until([] { return rec.timed_out.size() == 1; }, 2 * kJobTimeout));
    else
      ASSERT_TRUE(wait_until([] { return rec.freed.size() == 1; }));
  }
  void end() {
    drm_sched_fini(&sched);
    drm_sched_entity_fini(&entity);
  }
};

struct fence_wait_case {
  const char* name;
  bool stall;  // the time-out handler takes the lock, else the job run
  void (*wait)(dma_fence* f);
  bool cycle;
};
const fence_wait_case kFenceWaits[] = {
    {"unbounded_after_a_job_run", false, [](dma_fence* f) { (void)dma_fence_wait(f, false); }, true},
    {"unbounded_after_a_time_out", true, [](dma_fence* f) { (void)dma_fence_wait(f, false); }, true},
    {"bound_of_the_job_time_out", false, [](dma_fence* f) { (void)dma_fence_wait_timeout(f, false, kJobTimeout); },
     true},
    {"any_of_unbounded", false,
     [](dma_fence* f) { (void)dma_fence_wait_any_timeout(&f, 1, false, MAX_SCHEDULE_TIMEOUT, nullptr); }, true},
    {"bound_shorter_than_the_job_time_out", false,
     [](dma_fence* f) { (void)dma_fence_wait_timeout(f, false, kJobTimeout - 1); }, false},
    {"a_poll", true, [](dma_fence* f) { (void)dma_fence_wait_timeout(f, false, 0); }, false},
};

class FenceWait : public SchedLockOrder, public ::testing::WithParamInterface<fence_wait_case> {};

// The signalling path ran once and took the lock; later the lock's holder
// waits for a fence that has signalled long since: a cycle with "fence
// signalling" unless the wait ends before a reset is due.
TEST_P(FenceWait, a_wait_under_a_lock_a_signalling_path_takes) {
  run([] {
    OneJob j;
    j.run(GetParam().stall);
    dma_fence* stub = dma_fence_get_stub();
    mutex_lock(&backend_lock);
    GetParam().wait(stub);
    mutex_unlock(&backend_lock);
    dma_fence_put(stub);
    j.end();
  });
  const std::vector<std::string> f = machine.lock_faults();
  if (!GetParam().cycle) {
    EXPECT_EQ(faults(), "");
    return;
  }
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(occurrences(f[0], "lock order: a cycle of 2 classes:"), 1) << f[0];
  EXPECT_EQ(occurrences(f[0], "pseudo-lock \"fence signalling\""), 2) << f[0];
  EXPECT_EQ(occurrences(f[0], "mutex tests/gpu_sched/lockcheck_test.cpp:"), 2) << f[0];
  EXPECT_GE(occurrences(f[0], GetParam().stall ? "drm_sched_job_timedout" : "drm_sched_main"), 1) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Waits, FenceWait, ::testing::ValuesIn(kFenceWaits),
                         [](const ::testing::TestParamInfo<fence_wait_case>& i) { return std::string(i.param.name); });

struct park_case {
  const char* name;
  void (*park)(OneJob& j);
};
const park_case kParks[] = {
    {"kthread_park",
     [](OneJob& j) {
       ASSERT_EQ(kthread_park(j.sched.thread), 0);
       kthread_unpark(j.sched.thread);
     }},
    {"kthread_stop", [](OneJob& j) { drm_sched_fini(&j.sched); }},
};

class ThreadPark : public SchedLockOrder, public ::testing::WithParamInterface<park_case> {};

// A park or stop of the scheduler's thread waits for the job run in
// progress: under a lock the job run takes it is a cycle, though the
// thread was idle.
TEST_P(ThreadPark, under_a_lock_the_job_run_takes_is_a_cycle) {
  run([] {
    OneJob j;
    j.run(false);
    mutex_lock(&backend_lock);
    GetParam().park(j);
    mutex_unlock(&backend_lock);
    j.end();
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(occurrences(f[0], "lock order: a cycle of 2 classes:"), 1) << f[0];
  EXPECT_EQ(occurrences(f[0], "thread orv::(anonymous namespace)::drm_sched_main(void*)"), 2) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Parks, ThreadPark, ::testing::ValuesIn(kParks),
                         [](const ::testing::TestParamInfo<park_case>& i) { return std::string(i.param.name); });

// A job run that waits for a fence without a bound waits inside a
// signalling path: one class held twice.
TEST_F(SchedLockOrder, a_job_run_waiting_for_a_fence_without_a_bound_is_reported) {
  run([] {
    OneJob j;
    mutex_init(&backend_lock);
    ASSERT_EQ(drm_sched_init(&j.sched, &test_ops, 4, 0, kJobTimeout, nullptr, nullptr, "gfx"), 0);
    ASSERT_EQ(drm_sched_entity_init(&j.entity, DRM_SCHED_PRIORITY_NORMAL, j.list, 1, nullptr), 0);
    rec.on_run = [] {
      dma_fence* stub = dma_fence_get_stub();
      (void)dma_fence_wait(stub, false);
      dma_fence_put(stub);
    };
    push(new_job(&j.entity, 1), &j.entity);
    ASSERT_TRUE(wait_until([] { return rec.freed.size() == 1; }));
    j.end();
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(occurrences(f[0], "lock order: two locks of one class held at once"), 1) << f[0];
  EXPECT_EQ(occurrences(f[0], "pseudo-lock \"fence signalling\""), 2) << f[0];
}

}  // namespace schedlock
