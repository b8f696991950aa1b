// Interrupt lines and the interrupt flag.
#include <gtest/gtest.h>

#include "runtime/os/cpu.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {
// Raises interrupt lines on a simulated machine and checks when, and on which thread, an attached
// handler runs. The handler leaves its hit count, flags and slot in these globals, which the tests
// read afterwards, so each test that counts hits zeroes g_hits first. A line raised while the
// running thread has interrupts masked waits until that thread sets the flag again, unless it is
// lowered before then.
int g_hits;
uint32_t g_flags_in_handler;
uint32_t g_slot_in_handler;
int32_t handler(void* arg) {
  ++g_hits;
  g_flags_in_handler = orv::cpu::save_flags();
  g_slot_in_handler = orv::layout::slot_of_record(GetCurrSlot());
  // With an os_event as argument the handler also wakes the thread waiting on it; the other tests
  // pass null.
  if (arg) RaiseEvent(static_cast<orv::os::os_event*>(arg)->handle, static_cast<orv::os::os_event*>(arg)->id, 0, nullptr);
  return 1;
}
}  // namespace

TEST(Irq, line_is_not_delivered_while_masked_and_is_on_reenable) {
  orvtest::Machine m;
  g_hits = 0;
  m.run_kernel([&] {
    ASSERT_NE(AttachIntHandler(9, handler, nullptr), 0);
    orv::cpu::irq_disable();
    m.raise_irq(9);
    for (int i = 0; i < 100; ++i) GetTimerTicks();  // preemption points
    EXPECT_EQ(g_hits, 0);
    EXPECT_EQ(orv::cpu::save_flags() & orv::cpu::kFlagsIF, 0u);
    orv::cpu::irq_enable();
    EXPECT_EQ(g_hits, 1);
    EXPECT_EQ(g_flags_in_handler & orv::cpu::kFlagsIF, 0u);  // entry masks interrupts
    EXPECT_NE(orv::cpu::save_flags() & orv::cpu::kFlagsIF, 0u);
    // restore_flags with IF set is a delivery point too.
    uint32_t f = orv::cpu::save_flags_irq_disable();
    m.raise_irq(9);
    GetPid();
    EXPECT_EQ(g_hits, 1);
    orv::cpu::restore_flags(f);
    EXPECT_EQ(g_hits, 2);
  });
}

TEST(Irq, interrupt_flag_belongs_to_each_thread) {
  orvtest::Machine m;
  g_hits = 0;
  m.run_kernel([&] {
    AttachIntHandler(9, handler, nullptr);
    CreateThread(1, [] {
      orv::cpu::irq_disable();
      Delay(5);
      orv::cpu::irq_enable();
    });
    Delay(1);  // the other thread now sleeps with interrupts masked
    EXPECT_NE(orv::cpu::save_flags() & orv::cpu::kFlagsIF, 0u);
    m.raise_irq(9);
    GetPid();
    EXPECT_EQ(g_hits, 1);
  });
}

TEST(Irq, idle_cpu_takes_the_interrupt_on_the_kernel_thread) {
  orvtest::Machine m;
  g_hits = 0;
  static orv::os::os_event ev;
  int32_t woke = -1;
  uint32_t my_slot = 0;
  m.run_kernel([&] {
    ev = CreateEvent(nullptr, 0x80000000);
    AttachIntHandler(11, handler, &ev);
    my_slot = orv::layout::slot_of_record(GetCurrSlot());
    // Fires 55 ms on in simulated time, when this thread is already blocked in the wait and
    // another must take the interrupt.
    m.at_time(m.now_ns() + 55'000'000, [&m] { m.raise_irq(11); });
    woke = WaitEventTimeout(ev.handle, ev.id, 1000);
  });
  EXPECT_EQ(woke, 1);
  EXPECT_EQ(g_hits, 1);
  EXPECT_NE(g_slot_in_handler, my_slot);
  EXPECT_LT(m.now_ns(), 100'000'000u);
}

TEST(Irq, attach_refuses_bad_and_refused_lines) {
  orvtest::Machine m;
  m.faults().refused_irq_lines = {5};
  EXPECT_EQ(AttachIntHandler(0, handler, nullptr), 0);
  EXPECT_EQ(AttachIntHandler(255, handler, nullptr), 0);
  EXPECT_EQ(AttachIntHandler(5, handler, nullptr), 0);
  EXPECT_NE(AttachIntHandler(1, handler, nullptr), 0);
  EXPECT_NE(AttachIntHandler(254, handler, nullptr), 0);
}

TEST(Irq, lowered_line_is_not_delivered) {
  orvtest::Machine m;
  g_hits = 0;
  AttachIntHandler(9, handler, nullptr);
  orv::cpu::irq_disable();
  m.raise_irq(9);
  m.lower_irq(9);
  orv::cpu::irq_enable();
  EXPECT_EQ(g_hits, 0);
}
