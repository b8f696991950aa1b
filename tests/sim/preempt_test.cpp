// Seed-chosen preemption: threads are switched out at primitives and OS calls
// made with interrupts enabled, never inside a masked section, and the same
// seed gives the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kThreads = 3;
constexpr int kSteps = 400;

std::vector<int> order;
int inside = -1;  // the thread inside a masked section
int broken = 0;
int finished = 0;

void worker_body(int id) {
  for (int i = 0; i < kSteps; ++i) {
    order.push_back(id);
    const uint32_t f = orv::cpu::save_flags_irq_disable();
    inside = id;
    for (int k = 0; k < 4; ++k) {
      orv::cpu::rdtsc();
      GetTimerTicks();
      orv::cpu::save_flags();
      if (inside != id) ++broken;
    }
    inside = -1;
    orv::cpu::restore_flags(f);
  }
  ++finished;
}

struct result {
  std::string digest;
  std::vector<int> order;
  uint64_t preemptions;
};

result run(uint64_t seed, uint32_t every) {
  sim::MachineConfig c;
  c.seed = seed;
  c.preempt_every = every;
  orvtest::Machine m(c);
  order.clear();
  finished = 0;
  m.run_kernel([] {
    CreateThread(1, [] { worker_body(0); });
    CreateThread(1, [] { worker_body(1); });
    CreateThread(1, [] { worker_body(2); });
    while (finished < kThreads) Delay(1);
  });
  return {m.trace_digest(), order, m.preemptions()};
}

int switches_in(const std::vector<int>& o) {
  int n = 0;
  for (size_t i = 1; i < o.size(); ++i) n += o[i] != o[i - 1];
  return n;
}

TEST(preemption, switches_between_sections_never_inside_and_repeats_by_seed) {
  const result off = run(1, 0);
  const result a = run(5, 4);
  const result again = run(5, 4);
  const result other = run(6, 4);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(off.preemptions, 0u);
  EXPECT_LT(switches_in(off.order), 10);   // without it: only at slice ends
  EXPECT_GT(a.preemptions, 500u);
  EXPECT_GT(switches_in(a.order), 300);    // interleaved section by section
  EXPECT_EQ(a.digest, again.digest);
  EXPECT_EQ(a.order, again.order);
  EXPECT_NE(a.digest, other.digest);
}

// Runs `body` in a kernel thread beside one that records 9 each time it
// runs, with a one-shot preemption after `n` primitives set just before;
// returns what was recorded, the body's own marks among it.
std::vector<int> run_with_one_shot(orvtest::Machine& m, uint32_t n, orvtest::CallRef<void()> body) {
  std::vector<int> seen;
  m.run_kernel([&] {
    CreateThread(1, [] {
      for (;;) {
        order.push_back(9);
        Delay(0);
      }
    });
    Delay(0);  // let it start and yield back
    order.clear();
    m.preempt_after(n);
    body();
    seen = order;
  });
  return seen;
}

// What a body that marks 1, is switched out once, then marks 2 records.
void expect_one_switch_between_marks(const orvtest::Machine& m, const std::vector<int>& seen) {
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 9);
  EXPECT_EQ(seen.back(), 2);
  EXPECT_EQ(m.preemptions(), 1u);
}

TEST(preemption, a_one_shot_preemption_lands_after_exactly_n_primitives) {
  orvtest::Machine m;
  const std::vector<int> seen = run_with_one_shot(m, 3, [] {
    orv::cpu::save_flags();     // 1
    order.push_back(1);
    orv::cpu::irq_disable();    // 2
    orv::cpu::save_flags();     // masked: not counted
    orv::cpu::irq_enable();     // 3: switched out here
    order.push_back(2);
  });
  expect_one_switch_between_marks(m, seen);
}

// A time-stamp read and a pause are primitives on their fast path too: they
// count with interrupts on, not while masked, and the one that brings the
// count to 0 switches the thread out.
TEST(preemption, time_stamp_reads_and_pauses_count_only_with_interrupts_on) {
  for (const bool masked_first : {false, true}) {
    SCOPED_TRACE(masked_first ? "masked pauses first" : "reads and pauses");
    orvtest::Machine m;
    const std::vector<int> seen = run_with_one_shot(m, 3, [&] {
      if (masked_first) {
        orv::cpu::irq_disable();  // 1
        orv::cpu::pause();        // masked: not counted
        orv::cpu::rdtsc();        // masked: not counted
        orv::cpu::pause();        // masked: not counted
        orv::cpu::irq_enable();   // 2
      } else {
        orv::cpu::rdtsc();  // 1
        orv::cpu::pause();  // 2
      }
      order.push_back(1);
      orv::cpu::pause();  // 3: switched out here
      order.push_back(2);
    });
    expect_one_switch_between_marks(m, seen);
  }
}

}  // namespace
