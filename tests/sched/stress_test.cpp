// Under seed-chosen preemption (a switch after every few primitives made with
// interrupts enabled), threads hand completions back and forth, share a
// mutex-guarded counter and wait on one queue: nothing may be lost, counted
// twice or left linked.
#include <atomic>

#include "fixture.h"
#include "include/kernel/mutex.h"
#include "include/kernel/wait.h"
#include "tests/support/test_machine.h"

namespace {

using namespace orv;

// Within one pair the handover already makes the bumps take turns, so counter_lock is contended
// only between pairs. With a single pair it would never be.
constexpr int kPairs = 2;
constexpr int kRounds = 300;

sim::MachineConfig preempting(uint64_t seed) {
  sim::MachineConfig c;
  c.seed = seed;
  c.preempt_every = 7;
  return c;
}

struct pair_state {
  completion to_b, to_a;
};
pair_state pairs[kPairs];
mutex counter_lock;
int counter = 0;  // guarded by counter_lock
wait_queue_head round_wq;
std::atomic<int> finished{0};

// Two threads in here together could both read 5 and both store 6, and the final total would come
// out one short.
void bump() {
  mutex_lock(&counter_lock);
  const int v = counter;
  udelay(1);  // time-stamp-counter reads: places to be preempted
  counter = v + 1;
  mutex_unlock(&counter_lock);
}

// Side a opens each round and bumps only after side b has. Neither side signals again until its
// last signal was consumed, so at most one is pending per completion.
int side_a(void* p) {
  pair_state* s = static_cast<pair_state*>(p);
  for (int i = 0; i < kRounds; ++i) {
    complete(&s->to_b);
    wait_for_completion(&s->to_a);
    bump();
  }
  // Counted before the wake, so the waiter that wakes finds the new value when it rechecks its
  // condition.
  ++finished;
  wake_up_all(&round_wq);
  return 0;
}

int side_b(void* p) {
  pair_state* s = static_cast<pair_state*>(p);
  for (int i = 0; i < kRounds; ++i) {
    wait_for_completion(&s->to_b);
    bump();
    complete(&s->to_a);
  }
  ++finished;
  wake_up_all(&round_wq);
  return 0;
}

class stress : public ::testing::TestWithParam<uint64_t> {};

TEST_P(stress, handovers_and_a_shared_counter_survive_preemption_anywhere) {
  // These globals outlive each seed's machine, so every run has to reset them.
  counter = 0;
  finished = 0;
  orvtest::Machine m(preempting(GetParam()));
  m.run_program([&] {
    ASSERT_EQ(runtime_init(nullptr), 0);
    mutex_init(&counter_lock);
    init_waitqueue_head(&round_wq);
    task_record* t[2 * kPairs];
    for (int i = 0; i < kPairs; ++i) {
      init_completion(&pairs[i].to_a);
      init_completion(&pairs[i].to_b);
      t[2 * i] = kthread_create(side_a, &pairs[i], -1, "side_a%d", i);
      t[2 * i + 1] = kthread_create(side_b, &pairs[i], -1, "side_b%d", i);
    }
    for (task_record* x : t) wake_up_process(x);
    const uint32_t start = GetTimerTicks();
    wait_event_timeout(round_wq, finished.load() == 2 * kPairs, 3000);
    EXPECT_EQ(finished.load(), 2 * kPairs);
    EXPECT_LT(GetTimerTicks() - start, 3000u);
    // Four threads bump 300 times each: 1200.
    EXPECT_EQ(counter, 2 * kPairs * kRounds);
    for (pair_state& s : pairs) {
      // Each completion gets 300 signals and 300 waits, so a remainder means one was counted
      // twice.
      EXPECT_EQ(s.to_a.done, 0u);
      EXPECT_EQ(s.to_b.done, 0u);
      EXPECT_TRUE(list_empty(&s.to_a.wait.task_list));
      EXPECT_TRUE(list_empty(&s.to_b.wait.task_list));
    }
    EXPECT_FALSE(waitqueue_active(&round_wq));
    for (task_record* x : t) EXPECT_EQ(kthread_stop(x), 0);
  });
  // Without this check a run that hardly switched threads would pass and prove nothing.
  EXPECT_GT(m.preemptions(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(seeds, stress, ::testing::Values(1, 2, 3, 4));

}  // namespace
