// Runtime threads: their OS names, first wake-up, stop, park and unpark,
// and a wake-up that lands between a sleeper's test and its wait.
#include <atomic>

#include "fixture.h"
#include "include/kernel/string.h"
#include "include/kernel/wait.h"

namespace {

using schedtest::Runtime;
using namespace orv;

struct short_name_case {
  const char* name;
  const char* expected;
};

TEST(kthread_names, short_names_follow_the_prefix_table) {
  const short_name_case cases[] = {
      {"events/3", "ev3"},
      {"events/12", "ev12"},
      {"events_unbound/1", "evub1"},
      {"events_highpri/1234567", "123456"},  // six digits leave no room for the text
      {"zeduve_dm_hpd_rx_offload_wq", "hpdrx"},
      {"zeduve_dm_hpd", "hpd"},
      {"card0-crtc2", "crtc2"},
      {"irq/90-zeduve", "irq90"},  // both ends of the digit range
      {"irqpoll/zeduve", "poll"},
      {"ksoftirqd", "sirq"},
      {"foobar_thread", "foobar"},
      {"klog", "klog"},
  };
  for (const short_name_case& c : cases) {
    char out[7];
    kthread_short_name(c.name, out);
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

std::atomic<int> calls{0};
int count_call(void*) {
  ++calls;
  return 7;
}

TEST_F(Runtime, a_thread_never_woken_stops_with_minus_4_without_running) {
  run([] {
    task_record* t = kthread_create(count_call, nullptr, -1, "never%d", 1);
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    msleep(50);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(kthread_stop(t), -EINTR);
    EXPECT_EQ(calls.load(), 0);
  });
}

TEST_F(Runtime, a_woken_thread_runs_its_function_once_and_stop_returns_its_result) {
  run([] {
    task_record* t = kthread_create(count_call, nullptr, -1, "once");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    EXPECT_EQ(wake_up_process(t), 1);
    msleep(20);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(t->exited, 1u);
    EXPECT_EQ(wake_up_process(t), 0);  // running or gone: nothing to wake
    EXPECT_EQ(kthread_stop(t), 7);
  });
}

TEST_F(Runtime, thread_names_appear_in_the_slot_records_with_the_prefix) {
  strlcpy(thread_name_prefix, "dov", sizeof thread_name_prefix);
  task_record* t = nullptr;
  run([&] {
    t = kthread_create(count_call, nullptr, -1, "events_unbound/%d", 1);
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
  });
  const std::string names = thread_names();
  EXPECT_NE(names.find("@dov-evub1,"), std::string::npos) << names;
  EXPECT_NE(names.find("@orv-ktimer,"), std::string::npos) << names;  // started before the prefix was set
  EXPECT_NE(names.find("@orv-sirq,"), std::string::npos) << names;
  run([&] { EXPECT_EQ(kthread_stop(t), -EINTR); });
  EXPECT_EQ(thread_names().find("@dov-evub1,"), std::string::npos);
}


std::atomic<int> loops{0};
int park_loop(void*) {
  while (!kthread_should_stop()) {
    if (kthread_should_park()) kthread_parkme();
    ++loops;
    schedule_timeout_uninterruptible(1);
  }
  return 0;
}

TEST_F(Runtime, park_holds_a_thread_until_unpark) {
  run([] {
    task_record* t = kthread_create(park_loop, nullptr, -1, "parker");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    msleep(50);
    EXPECT_GT(loops.load(), 0);
    EXPECT_EQ(kthread_park(t), 0);
    EXPECT_EQ(t->parked, 1u);
    EXPECT_EQ(t->state, TASK_PARKED | TASK_UNINTERRUPTIBLE);
    EXPECT_EQ(kthread_park(t), 0);  // already asked
    const int held = loops.load();
    msleep(3000);  // longer than a schedule's 100-tick bound
    EXPECT_EQ(loops.load(), held);
    kthread_unpark(t);
    msleep(50);
    EXPECT_GT(loops.load(), held);
    EXPECT_EQ(t->parked, 0u);
    EXPECT_EQ(kthread_stop(t), 0);
  });
}

int park_self(void*) {
  EXPECT_EQ(kthread_park(current_task()), 0);  // does not wait for itself
  EXPECT_TRUE(kthread_should_park());
  return 3;
}

TEST_F(Runtime, park_on_itself_does_not_wait_and_park_after_exit_is_minus_38) {
  run([] {
    task_record* t = kthread_create(park_self, nullptr, -1, "selfpark");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    msleep(30);
    EXPECT_EQ(t->exited, 1u);
    EXPECT_EQ(kthread_park(t), -ENOSYS);
    EXPECT_EQ(kthread_stop(t), 3);
  });
}

// A wake-up may land anywhere between the sleeper's state change and its OS
// wait; the model preempts the sleeper after n primitives for every n of a
// range, so one of the runs puts the waker exactly between the test of the
// woken flag and WaitEventTimeout.  Every run must end at once.
std::atomic<int> armed{0};
std::atomic<int> waker_done{0};
std::atomic<int> flag{0};
task_record* sleeper = nullptr;

int waker(void*) {
  while (!waker_done) {
    if (armed.exchange(0)) {
      flag = 1;
      wake_up_process(sleeper);
    }
    ChangeTask();
  }
  return 0;
}

TEST_F(Runtime, a_wake_up_between_the_test_and_the_wait_is_not_lost) {
  run([&] {
    sleeper = current_task();
    task_record* w = kthread_create(waker, nullptr, -1, "waker");
    ASSERT_FALSE(IS_ERR_OR_NULL(w));
    wake_up_process(w);
    for (uint32_t n = 1; n <= 40; ++n) {
      flag = 0;
      const uint32_t start = GetTimerTicks();
      armed = 1;
      machine.preempt_after(n);
      set_current_state(TASK_UNINTERRUPTIBLE);
      if (!flag) schedule();
      __set_current_state(TASK_RUNNING);
      EXPECT_LT(GetTimerTicks() - start, 3u) << "preempted after " << n;
      while (armed) ChangeTask();
    }
    waker_done = 1;
    EXPECT_EQ(kthread_stop(w), 0);
    EXPECT_GE(machine.preemptions(), 10u);  // the short n land inside the sleep path
  });
}

TEST_F(Runtime, a_wake_up_of_a_running_task_changes_nothing) {
  run([] {
    task_record* me = current_task();
    EXPECT_EQ(wake_up_process(me), 0);
    EXPECT_EQ(me->woken, 0u);
    EXPECT_EQ(wake_up_process(&boot_task_record), 0);
    EXPECT_EQ(wake_up_process(nullptr), 0);
  });
}

}  // namespace
