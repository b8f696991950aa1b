// Interrupt attachment: handlers on OrvaleOS lines, the pre-filter, the
// interrupt stack, disabling, freeing, unusable lines and polling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/kernel/cpufeature.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/mm.h"
#include "include/kernel/preempt.h"
#include "include/kernel/spinlock.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

using namespace orv;

namespace {

struct Seen {
  int runs = 0;
  bool on_stack = false, hardirq = false;
  int irq = -1;
  void* dev_id = nullptr;
  int result = IRQ_HANDLED;
};
Seen seen;
int prefilter_calls = 0;
bool prefilter_answer = true;
int cookie;

irqreturn_t handler(int irq, void* dev_id) {
  int local = 0;
  seen.runs++;
  seen.on_stack = on_irq_stack(&local);
  seen.hardirq = in_hardirq();
  seen.irq = irq;
  seen.dev_id = dev_id;
  return seen.result;
}

// Tests run several to a process: each starts with nothing seen.
void forget() {
  seen = {};
  prefilter_calls = 0;
  prefilter_answer = true;
}
class irq : public ::testing::Test {
 protected:
  void SetUp() override { forget(); }
};

bool prefilter(unsigned int irq, void* dev_id) {
  prefilter_calls++;
  EXPECT_EQ(dev_id, &cookie);
  EXPECT_EQ(irq, 16u);
  return prefilter_answer;
}

sim::MachineConfig one_gpu() {
  sim::MachineConfig c;
  auto gpu = sim::make_gpu(0x731F);
  gpu->set_address(0, 8, 0);
  c.pci.push_back(gpu);
  return c;
}

void run_driver(sim::Machine& m, orvtest::CallRef<void()> fn) {
  m.run_kernel([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    fn();
  });
}

// The action the kernel holds for a line (the last attached), or null.
irqaction* attached(uint32_t line) {
  auto& h = sim::g_kernel->irq_handlers[line];
  return h.empty() ? nullptr : static_cast<irqaction*>(h.back().arg);
}

// Raises the GPU's line and lets the kernel deliver it.
void interrupt(sim::Machine& m) {
  m.config().pci[0]->raise_irq();
  GetPid();
}

}  // namespace

TEST_F(irq, interrupt_runs_the_handler_on_the_interrupt_stack) {
  orvtest::Machine m(one_gpu());
  const uint32_t line = m.config().pci[0]->irq_line();
  ASSERT_EQ(line, 16u);
  run_driver(m, [&] {
    ASSERT_EQ(request_irq(line, handler, IRQF_SHARED, "gpu", &cookie), 0);
    const u32 before = context_count;
    interrupt(m);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.on_stack);
    EXPECT_TRUE(seen.hardirq);
    EXPECT_EQ(seen.irq, 16);
    EXPECT_EQ(seen.dev_id, &cookie);
    EXPECT_EQ(context_count, before);
    int local;
    EXPECT_FALSE(on_irq_stack(&local));
    // The entry's answer: handled for 1 and 2 (no thread to wake), not for 0.
    irqaction* a = attached(line);
    ASSERT_NE(a, nullptr);
    for (auto [result, answer] : {std::pair{IRQ_HANDLED, 1}, {IRQ_WAKE_THREAD, 1}, {IRQ_NONE, 0}}) {
      seen.result = result;
      EXPECT_EQ(irq_entry(a), answer) << result;
    }
    EXPECT_EQ(a->wake, 0) << "nothing to wake";
  });
  EXPECT_EQ(m.board().find("polling only"), std::string::npos);
}

// Sections released out of order: a plain lock taken with interrupts on,
// an irqsave lock inside it, the plain one released first.  The irqsave
// release ends the outermost section, so interrupts come on for a moment
// (a pending one is taken there) and then go back to the caller's word.
TEST_F(irq, an_irqsave_release_that_ends_a_plain_section_opens_it_first) {
  orvtest::Machine m(one_gpu());
  run_driver(m, [&] {
    ASSERT_EQ(request_irq(16, handler, 0, "gpu", &cookie), 0);
    DEFINE_SPINLOCK(a);
    DEFINE_SPINLOCK(b);
    u32 flags;
    spin_lock(&a);
    spin_lock_irqsave(&b, flags);
    interrupt(m);
    spin_unlock(&a);
    EXPECT_EQ(seen.runs, 0) << "still inside the irqsave section";
    spin_unlock_irqrestore(&b, flags);
    EXPECT_EQ(seen.runs, 1) << "taken when the outermost section ended";
    EXPECT_FALSE(cpu::save_flags() & cpu::kFlagsIF) << "the caller's word, saved with interrupts off";
    cpu::irq_enable();
    // In order, the irqsave release of a section it opened gives the
    // caller's word and nothing in between.
    spin_lock_irqsave(&b, flags);
    interrupt(m);
    spin_unlock_irqrestore(&b, flags);
    EXPECT_EQ(seen.runs, 2) << "taken when the caller's word came back";
  });
}

TEST_F(irq, prefilter_saying_nothing_pending_keeps_the_handler_from_running) {
  orvtest::Machine m(one_gpu());
  run_driver(m, [&] {
    irq_prefilter = prefilter;
    prefilter_answer = false;
    ASSERT_EQ(request_irq(16, handler, 0, "gpu", &cookie), 0);
    interrupt(m);
    EXPECT_EQ(prefilter_calls, 1);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(irq_entry(attached(16)), 0);
    prefilter_answer = true;
    interrupt(m);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(prefilter_calls, 3);
    irq_prefilter = nullptr;
  });
}

TEST_F(irq, disabled_actions_do_not_run_until_enabled_as_often) {
  orvtest::Machine m(one_gpu());
  run_driver(m, [&] {
    ASSERT_EQ(request_irq(16, handler, IRQF_NO_AUTOEN, "gpu", &cookie), 0);
    irqaction* a = attached(16);
    interrupt(m);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(irq_entry(a), 0);
    disable_irq(16);
    enable_irq(16);
    EXPECT_EQ(irq_entry(a), 0) << "still one disable left";
    enable_irq(16);
    EXPECT_EQ(a->disable_count, 0u);
    enable_irq(16);
    EXPECT_EQ(a->disable_count, 0u) << "enabling at 0 stays 0";
    EXPECT_EQ(irq_entry(a), 1);
    disable_irq_nosync(16);
    EXPECT_EQ(irq_entry(a), 0);
    disable_irq(99);  // no action: ignored
    enable_irq(99);
  });
}

TEST_F(irq, freed_action_stays_attached_but_never_runs) {
  orvtest::Machine m(one_gpu());
  static int other;
  run_driver(m, [&] {
    ASSERT_EQ(request_irq(16, handler, 0, "gpu", &cookie), 0);
    irqaction* a = attached(16);
    EXPECT_EQ(free_irq(16, &other), nullptr);
    EXPECT_EQ(free_irq(17, nullptr), nullptr);
    EXPECT_STREQ(static_cast<const char*>(free_irq(16, &cookie)), "gpu");
    EXPECT_EQ(attached(16), a);
    interrupt(m);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_EQ(irq_entry(a), 0);
    EXPECT_EQ(free_irq(16, nullptr), nullptr) << "gone from the list";
    enable_irq(16);
    EXPECT_EQ(irq_entry(a), 0) << "no longer reachable by line";
    // A new request on the line takes the freed record over instead of
    // giving the kernel a second entry; another line gets a record of its own.
    ASSERT_EQ(request_irq(16, handler, 0, "gpu again", &cookie), 0);
    EXPECT_EQ(sim::g_kernel->irq_handlers[16].size(), 1u);
    EXPECT_EQ(attached(16), a);
    interrupt(m);
    EXPECT_EQ(seen.runs, 1);
    ASSERT_EQ(request_irq(17, handler, 0, "other", &other), 0);
    EXPECT_NE(attached(17), a);
    EXPECT_STREQ(static_cast<const char*>(free_irq(16, &cookie)), "gpu again");
    EXPECT_STREQ(static_cast<const char*>(free_irq(17, &other)), "other");
  });
}

TEST_F(irq, needs_a_handler_or_a_thread_function) {
  orvtest::Machine m(one_gpu());
  run_driver(m, [] { EXPECT_EQ(request_threaded_irq(16, nullptr, nullptr, 0, "gpu", &cookie), -EINVAL); });
}

// A handler that finds work asks for its thread; "irq/<line>" then runs the
// thread function once per request, at thread level.  The polling thread
// offers the handler every tick too, so work whose interrupt was lost is
// still found.
TEST_F(irq, handler_asking_for_its_thread_runs_the_thread_function_once_per_request) {
  orvtest::Machine m(one_gpu());
  static int pending, handler_wakes, thread_runs;
  static bool thread_in_hardirq;
  pending = handler_wakes = thread_runs = 0;
  thread_in_hardirq = true;
  run_driver(m, [&] {
    auto check = [](int, void*) -> irqreturn_t {
      if (!pending) return IRQ_NONE;
      pending--;
      handler_wakes++;
      return IRQ_WAKE_THREAD;
    };
    auto thread_fn = [](int, void*) -> irqreturn_t {
      thread_runs++;
      thread_in_hardirq = in_hardirq();
      return IRQ_HANDLED;
    };
    ASSERT_EQ(request_threaded_irq(16, check, thread_fn, 0, "gpu", &cookie), 0);
    Delay(3);
    EXPECT_EQ(thread_runs, 0) << "the thread runs only when woken";
    pending = 1;
    interrupt(m);
    Delay(3);
    EXPECT_EQ(handler_wakes, 1);
    EXPECT_EQ(thread_runs, 1);
    EXPECT_FALSE(thread_in_hardirq);
    pending = 1;  // work without an interrupt: the polling thread finds it
    Delay(3);
    EXPECT_EQ(thread_runs, 2);
    EXPECT_NE(free_irq(16, &cookie), nullptr);
  });
}

TEST_F(irq, handler_thread_that_cannot_be_created_installs_nothing) {
  orvtest::Machine m(one_gpu());
  run_driver(m, [&] {
    m.faults().fail_thread_at = 0;
    EXPECT_EQ(request_threaded_irq(16, handler, handler, 0, "gpu", &cookie), -ENOMEM);
    EXPECT_EQ(attached(16), nullptr);
    EXPECT_EQ(free_irq(16, nullptr), nullptr);
  });
  EXPECT_EQ(m.board().find("polling only"), std::string::npos);
}

namespace {

struct Unusable {
  const char* name;
  uint32_t line;
  bool refused;
};
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }
class irq_line : public ::testing::TestWithParam<Unusable> {
 protected:
  void SetUp() override { forget(); }
};

}  // namespace

// A line outside 1-254 or one the kernel refuses is served by polling alone:
// the request still succeeds, and the polling thread runs the handler once
// per tick.
TEST_P(irq_line, unusable_line_is_served_by_polling_alone) {
  const Unusable& u = GetParam();
  orvtest::Machine m(one_gpu());
  if (u.refused) m.faults().refused_irq_lines.push_back(u.line);
  bool polled = false;
  run_driver(m, [&] {
    ASSERT_EQ(request_irq(u.line, handler, 0, "gpu", &cookie), 0);
    polled = m.board().find("no IRQ poll thread") == std::string::npos;
  });
  EXPECT_NE(m.board().find("orvdrm: gpu: IRQ " + std::to_string(u.line) + " not usable, polling only\n"),
            std::string::npos)
      << m.board();
  if (u.line >= 1 && u.line <= 254) EXPECT_TRUE(sim::g_kernel->irq_handlers[u.line].empty());
  ASSERT_TRUE(polled) << m.board();
  m.run_for_ms(100);
  EXPECT_GE(seen.runs, 9);
  EXPECT_LE(seen.runs, 11);
  EXPECT_FALSE(seen.on_stack) << "polling runs on the polling thread's stack";
  EXPECT_TRUE(seen.hardirq);
}

INSTANTIATE_TEST_SUITE_P(cases, irq_line,
                         ::testing::Values(Unusable{"line_0", 0, false}, Unusable{"line_255", 255, false},
                                           Unusable{"refused_line", 16, true}),
                         [](const auto& info) { return std::string(info.param.name); });
