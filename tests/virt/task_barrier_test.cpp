// The meeting point of a hive's reset works, under seed-chosen preemption:
// no task leaves a meeting before every task has arrived at it, none leaves
// the second phase before every task has done its work between the two, a
// fast task that runs ahead into the next meeting waits there, and after the
// last meeting nothing is left counted or queued.
#include <gtest/gtest.h>

#include <atomic>

#include "drivers/gpu/drm/dov/zeduve/zeduve_task_barrier.h"
#include "include/kernel/init.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace task_barrier_test {

using namespace orv;

constexpr int kMaxTasks = 4;
constexpr int kRounds = 25;

zeduve_task_barrier tb;
int tasks = 0;
std::atomic<int> arrived[kRounds], worked[kRounds], left[kRounds];
std::atomic<int> early_enter{0}, early_exit{0}, finished{0};
wait_queue_head done_wq;

int member(void* p) {
  const int me = static_cast<int>(reinterpret_cast<intptr_t>(p));
  for (int r = 0; r < kRounds; ++r) {
    // Task 0 hurries; the others dawdle in different places.
    if (me == 1) udelay(3);
    ++arrived[r];
    zeduve_task_barrier_enter(&tb);
    if (arrived[r].load() != tasks) ++early_enter;
    if (me == 2) msleep(1);
    ++worked[r];
    zeduve_task_barrier_exit(&tb);
    if (worked[r].load() != tasks) ++early_exit;
    ++left[r];
  }
  ++finished;
  wake_up_all(&done_wq);
  return 0;
}

struct Case {
  int tasks;
  uint64_t seed;
};

class TaskBarrier : public ::testing::TestWithParam<Case> {};

TEST_P(TaskBarrier, every_task_waits_for_all_at_both_phases_of_every_meeting) {
  const Case c = GetParam();
  sim::MachineConfig config;
  config.seed = c.seed;
  config.preempt_every = 5;
  orvtest::Machine m(config);
  m.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    tasks = c.tasks;
    for (int r = 0; r < kRounds; ++r) arrived[r] = worked[r] = left[r] = 0;
    early_enter = early_exit = finished = 0;
    init_waitqueue_head(&done_wq);
    zeduve_task_barrier_init(&tb);
    for (int i = 0; i < c.tasks; ++i) zeduve_task_barrier_add_task(&tb);
    task_record* t[kMaxTasks];
    for (int i = 0; i < c.tasks; ++i)
      t[i] = kthread_create(member, reinterpret_cast<void*>(intptr_t{i}), -1, "tb%d", i);
    for (int i = 0; i < c.tasks; ++i) wake_up_process(t[i]);
    wait_event_timeout(done_wq, finished.load() == c.tasks, 5000);
    ASSERT_EQ(finished.load(), c.tasks) << "a task is still waiting at a meeting";
    EXPECT_EQ(early_enter.load(), 0);
    EXPECT_EQ(early_exit.load(), 0);
    for (int r = 0; r < kRounds; ++r) EXPECT_EQ(left[r].load(), c.tasks) << r;
    EXPECT_EQ(tb.count, 0u);
    EXPECT_EQ(tb.enter_turnstile.count, 0u);
    EXPECT_EQ(tb.exit_turnstile.count, 0u);
    EXPECT_TRUE(list_empty(&tb.enter_turnstile.wait_list));
    EXPECT_TRUE(list_empty(&tb.exit_turnstile.wait_list));
    for (int i = 0; i < c.tasks; ++i) EXPECT_EQ(kthread_stop(t[i]), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(tasks_and_seeds, TaskBarrier,
                         ::testing::Values(Case{1, 1}, Case{2, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}));

// A device that leaves its hive takes its task out; one that was never
// counted changes nothing.
TEST(TaskBarrierTasks, tasks_are_counted_as_devices_join_and_leave) {
  zeduve_task_barrier b;
  b.n = 7;
  b.count = 3;
  zeduve_task_barrier_init(&b);
  EXPECT_EQ(b.n, 0u);
  EXPECT_EQ(b.count, 0u);
  zeduve_task_barrier_add_task(&b);
  zeduve_task_barrier_add_task(&b);
  EXPECT_EQ(b.n, 2u);
  zeduve_task_barrier_rem_task(&b);
  zeduve_task_barrier_rem_task(&b);
  zeduve_task_barrier_rem_task(&b);
  EXPECT_EQ(b.n, 0u);
}

}  // namespace task_barrier_test
