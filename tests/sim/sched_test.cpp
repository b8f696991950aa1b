// One deterministic processor: threads, events, virtual time and slices.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/os/cpu.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "tests/support/test_machine.h"

#ifdef ORV_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A workload of several kernel threads that sleep, spin, wait on events and
// take interrupts; returns what a run leaves behind.
struct Outcome {
  std::string digest;
  std::string board;
  uint64_t now;
};

std::vector<uint32_t> g_order;
orv::os::os_event g_ev;
int32_t count_irq(void*) {
  g_order.push_back(1000 + GetTimerTicks());
  RaiseEvent(g_ev.handle, g_ev.id, 0, nullptr);
  return 1;
}

Outcome run_workload(uint64_t seed) {
  sim::MachineConfig c;
  c.seed = seed;
  orvtest::Machine m(c);
  g_order.clear();
  m.run_kernel([&m] {
    g_ev = CreateEvent(nullptr, 0x80000000);
    AttachIntHandler(7, count_irq, nullptr);
    m.at_time(m.now_ns() + 35'000'000, [&m] { m.raise_irq(7); });
    CreateThread(1, [] {
      for (int i = 0; i < 5; ++i) {
        Delay(2);
        SysMsgBoardStr("a");
      }
      orv::os::sys_exit_thread();
    });
    CreateThread(1, [] {
      uint64_t end = orv::cpu::rdtsc() + 50'000'000;  // spin 25 ms
      while (orv::cpu::rdtsc() < end) orv::cpu::pause();
      SysMsgBoardStr("b");
    });
    WaitEventTimeout(g_ev.handle, g_ev.id, 100);
    SysMsgBoardStr("w");
    Delay(20);
  });
  return {m.trace_digest(), m.board(), m.now_ns()};
}

}  // namespace

TEST(Sched, same_seed_and_config_give_the_same_run) {
  Outcome a = run_workload(5);
  Outcome b = run_workload(5);
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_EQ(a.board, b.board);
  EXPECT_EQ(a.now, b.now);
  // The spinning thread is preempted by slices, so the sleeper's output
  // interleaves with it and the interrupt wakes the waiter.
  EXPECT_NE(a.board.find('w'), std::string::npos);
  EXPECT_EQ(std::count(a.board.begin(), a.board.end(), 'a'), 5);
}

TEST(Sched, twenty_second_wait_jumps_the_clock) {
  orvtest::Machine m;
  int32_t r = -1;
  uint64_t before = m.now_ns();
  m.run_program([&] {
    orv::os::os_event ev = CreateEvent(nullptr, 0x80000000);
    r = WaitEventTimeout(ev.handle, ev.id, 2000);
  });
  EXPECT_EQ(r, 0);
  EXPECT_GE(m.now_ns() - before, 20'000'000'000ull);
  EXPECT_LT(m.now_ns() - before, 20'100'000'000ull);
  EXPECT_LT(m.context_switches(), 10u);
}

TEST(Sched, raised_event_wakes_the_waiter_and_is_kept_until_waited_for) {
  orvtest::Machine m;
  static orv::os::os_event ev;
  std::vector<int32_t> got;
  m.run_kernel([&] {
    ev = CreateEvent(nullptr, 0x80000000);
    CreateThread(1, [] {
      Delay(3);
      RaiseEvent(ev.handle, ev.id, 0, nullptr);
    });
    uint32_t t0 = GetTimerTicks();
    got.push_back(WaitEventTimeout(ev.handle, ev.id, 100));
    got.push_back(int32_t(GetTimerTicks() - t0));
    RaiseEvent(ev.handle, ev.id, 0, nullptr);       // nobody waits: it stays raised
    got.push_back(WaitEventTimeout(ev.handle, ev.id, 100));
    got.push_back(WaitEventTimeout(ev.handle, ev.id + 1, 5));  // a stale id is no event
  });
  EXPECT_EQ(got, (std::vector<int32_t>{1, 3, 1, 0}));
}

TEST(Sched, delay_ends_on_tick_boundaries_and_change_task_lets_others_run) {
  orvtest::Machine m;
  static std::string order;
  order.clear();
  m.run_kernel([&] {
    uint64_t t0 = m.now_ns();
    Delay(1);
    EXPECT_EQ(m.now_ns() % 10'000'000, 0u);
    EXPECT_LE(m.now_ns() - t0, 10'000'000u);
    CreateThread(1, [] { order += "other "; });
    order += "before ";
    ChangeTask();
    order += "after";
  });
  EXPECT_EQ(order, "before other after");
}

// The host time of the switches: counted from each hand-off to the moment the
// thread given the processor runs, so it lies between nothing and the run's
// own wall time, and a run whose threads hand the processor over many times
// adds to it.
TEST(Sched, hand_offs_count_their_host_time_within_the_run) {
  orvtest::Machine m;
  EXPECT_EQ(m.handoff_host_ns(), 0u);
  const auto t0 = std::chrono::steady_clock::now();
  m.run_kernel([] {
    CreateThread(1, [] {
      for (int i = 0; i < 50; ++i) ChangeTask();
    });
    for (int i = 0; i < 50; ++i) ChangeTask();
  });
  const uint64_t wall = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - t0)
                                     .count());
  EXPECT_GE(m.context_switches(), 100u);
  EXPECT_GT(m.handoff_host_ns(), 0u);
  EXPECT_LE(m.handoff_host_ns(), wall);
}

TEST(Sched, threads_get_slots_records_and_pids_and_slots_are_reused) {
  orvtest::Machine m;
  static uint32_t slot_rec = 0, pid = 0;
  uint32_t prog = m.run_program([&] {
    slot_rec = GetCurrSlot();
    pid = GetPid();
  });
  uint32_t slot = orv::layout::slot_of_record(slot_rec);
  EXPECT_GE(slot, 2u);
  EXPECT_EQ(pid, prog);
  EXPECT_EQ(orv::os::sys_thread_exists(prog), 0u);
  uint32_t prog2 = m.run_program([&] {
    EXPECT_EQ(GetCurrSlot(), slot_rec);        // the slot comes round again
    EXPECT_NE(GetPid(), pid);                  // with a new pid
    EXPECT_EQ(orv::os::sys_thread_exists(GetPid()), orv::layout::slot_of_record(GetCurrSlot()));
  });
  EXPECT_NE(prog2, prog);
}

// More threads than the kernel range holds host stacks for, each ending
// before the next starts, all in one run: an ended thread's stack range must
// come back while the run goes on.
TEST(Sched, ended_threads_give_their_stack_ranges_back_during_a_run) {
  orvtest::Machine m;
  const uint32_t n = sim::kKernelSpan / (sim::kHostStackSize + sim::kPage) + 8;
  static uint32_t ran = 0;
  ran = 0;
  m.run_kernel([&] {
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_GT(CreateThread(1, [] { ++ran; }), 0) << "thread " << i;
      ChangeTask();  // it runs to its end
    }
  });
  EXPECT_EQ(ran, n);
}

TEST(Sched, thread_name_lives_in_the_first_bytes_of_its_record) {
  orvtest::Machine m;
  m.run_kernel([&] {
    int32_t pid = CreateThread(1, [] {
      char* rec = orv::os::os_ptr<char>(GetCurrSlot());
      memcpy(rec, "@orv-ev3", 9);
      Delay(50);
    });
    EXPECT_GT(pid, 0);
    Delay(2);
    bool found = false;
    for (const sim::ThreadInfo& t : m.threads())
      if (t.pid == uint32_t(pid)) found = t.name == "@orv-ev3";
    EXPECT_TRUE(found);
  });
}

TEST(Sched, failing_thread_creation_returns_no_thread) {
  orvtest::Machine m;
  m.faults().fail_thread_at = 1;
  static int ran = 0;
  ran = 0;
  m.run_kernel([] {
    EXPECT_GT(CreateThread(1, [] { ++ran; }), 0);
    EXPECT_EQ(CreateThread(1, [] { ++ran; }), 0);
    EXPECT_GT(CreateThread(1, [] { ++ran; }), 0);
    Delay(1);
  });
  EXPECT_EQ(ran, 2);
}

TEST(Sched, blocking_calls_from_the_test_body_run_the_machine) {
  orvtest::Machine m;
  static int beats = 0;
  beats = 0;
  CreateThread(1, [] {
    for (;;) {
      ++beats;
      Delay(1);
    }
  });
  Delay(10);  // the test body waits 10 ticks; the thread runs meanwhile
  EXPECT_GE(beats, 10);
  EXPECT_EQ(m.ticks(), 10u);
}

TEST(Sched, run_for_ms_advances_virtual_time_with_threads_asleep) {
  orvtest::Machine m;
  m.run_for_ms(1500);
  EXPECT_EQ(m.now_ns(), 1'500'000'000u);
  EXPECT_EQ(GetTimerTicks(), 150u);
  EXPECT_EQ(GetCpuFreq(), 2'000'000'000u);
  EXPECT_GE(GetClockNs(), 1'500'000'000u);
}

TEST(Sched, busy_wait_on_the_time_stamp_counter_ends) {
  orvtest::Machine m;
  uint64_t start = orv::cpu::rdtsc();
  uint64_t reads = 0;
  while (orv::cpu::rdtsc() - start < 2'000'000) ++reads;  // 1 ms at 2 GHz
  EXPECT_GT(reads, 100u);
  EXPECT_LT(reads, 10000u);
}

// Every OS thread of a machine runs on the host thread that made it, each on
// a stack of its own, and a thread's registers and floating-point control
// words survive the hand-offs between them.
TEST(HostThread, every_os_thread_runs_on_the_makers_host_thread_and_keeps_its_state_across_hand_offs) {
  orvtest::Machine m;
  const pthread_t maker = pthread_self();
  std::vector<bool> same;
  std::vector<const void*> stacks;
  m.run_program([&] {
    same.push_back(pthread_equal(pthread_self(), maker) != 0);
    int here = 0;
    stacks.push_back(&here);
  });
  m.run_kernel([&] {
    same.push_back(pthread_equal(pthread_self(), maker) != 0);
    m.run_program([&] { same.push_back(pthread_equal(pthread_self(), maker) != 0); });  // a thread started by a thread
  });
  ASSERT_EQ(same.size(), 3u);
  for (bool s : same) EXPECT_TRUE(s);
  int mine = 0;
  EXPECT_GT(std::abs(static_cast<const char*>(stacks[0]) - reinterpret_cast<const char*>(&mine)), 4096)
      << "a thread runs on a stack of its own";

  // Two threads, each with its own rounding mode, interleaved: each sees its
  // own after every hand-off, and the values it keeps in registers too.
  static std::string bad;
  static bool done;
  bad.clear();
  done = false;
  static void (*body)(unsigned, uint64_t) = [](unsigned mode, uint64_t seed) {
    unsigned csr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
    csr = (csr & ~0x6000u) | (mode << 13);
    __asm__ __volatile__("ldmxcsr %0" ::"m"(csr));
    volatile uint64_t sum = 0;
    uint64_t x = seed;
    for (int i = 0; i < 20; ++i) {
      x = x * 6364136223846793005ull + 1;
      const uint64_t before = x;
      ChangeTask();
      unsigned now = 0;
      __asm__ __volatile__("stmxcsr %0" : "=m"(now));
      if (((now >> 13) & 3u) != mode) bad += "rounding mode lost; ";
      if (x != before) bad += "register lost; ";
      sum = sum + x;
    }
    csr &= ~0x6000u;
    __asm__ __volatile__("ldmxcsr %0" ::"m"(csr));
  };
  m.run_kernel([] {
    CreateThread(1, [] {
      body(1, 7);
      done = true;
    });
    body(3, 11);
    while (!done) ChangeTask();
  });
  EXPECT_EQ(bad, "");
}

// A blocked OS thread's stack is no host thread's, yet what only it points
// to is not a leak: the leak checker, run while the thread waits (as a fuzz
// target's checks between inputs run beside its live machine), finds none.
TEST(HostThread, what_only_a_waiting_threads_stack_points_to_is_no_leak) {
#ifndef ORV_ASAN
  GTEST_SKIP() << "the sanitizer build's leak checker";
#else
  orvtest::Machine m;
  static volatile bool release;
  static volatile bool holding;
  release = false;
  holding = false;
  m.run_kernel([] {
    CreateThread(1, [] {
      void* volatile block = malloc(4096);
      holding = true;
      while (!release) Delay(1);
      free(block);
    });
    while (!holding) Delay(1);
  });
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  release = true;
  m.run_kernel([] { Delay(3); });
#endif
}

#ifdef ORV_ASAN
namespace {
// Whether the sanitizer's record of the running stack holds `p`: the record
// is read by a switch to a scratch extent and back, without moving.
bool sanitizer_stack_holds(const void* p) {
  static char scratch[64];
  void* fake = nullptr;
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_start_switch_fiber(&fake, scratch, sizeof scratch);
  __sanitizer_finish_switch_fiber(fake, &bottom, &size);
  __sanitizer_start_switch_fiber(&fake, bottom, size);
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
  const char* b = static_cast<const char*>(bottom);
  return static_cast<const char*>(p) >= b && static_cast<const char*>(p) < b + size;
}
}  // namespace
#endif

// After hand-offs each context's sanitizer record is its own stack again, the
// controller's as much as a thread's (a wrong one makes the sanitizer
// ignore, with a warning, the clean-up of a call that does not return).
TEST(HostThread, each_context_comes_back_on_its_own_stack_for_the_sanitizer) {
#ifndef ORV_ASAN
  GTEST_SKIP() << "the sanitizer build's record of the stacks";
#else
  orvtest::Machine m;
  static bool in_thread;
  in_thread = false;
  m.run_kernel([] {
    CreateThread(1, [] {
      for (int i = 0; i < 3; ++i) Delay(1);
    });
    Delay(2);
    int here = 0;
    in_thread = sanitizer_stack_holds(&here);
  });
  int mine = 0;
  EXPECT_TRUE(in_thread);
  EXPECT_TRUE(sanitizer_stack_holds(&mine));
#endif
}
