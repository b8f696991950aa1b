// A runtime thread on its own stack finds its task record and its slot's
// nesting record without an OS call; the answers are those the OS lookup
// (slot and pid) gives, also while other threads run in between, and an
// ended thread's stack names it no longer.
#include <random>
#include <vector>

#include "fixture.h"
#include "include/kernel/mutex.h"
#include "include/kernel/preempt.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"

namespace {

using schedtest::count_of;
using schedtest::irqs_on;
using schedtest::Runtime;
using namespace orv;

// The lookup through the OS: on a fresh stack the caller's own stack cannot
// name it, so current_task asks for the slot and pid.
int own_stack_lookup(void* out) {
  *static_cast<task_record**>(out) = current_task();
  return 0;
}
task_record* task_by_os_lookup() {
  task_record* t = nullptr;
  EXPECT_EQ(call_on_fresh_stack(own_stack_lookup, &t), 0);
  return t;
}

struct own_stack_op {
  const char* name;
  void (*op)();
  int pairs;  // lock pairs one op makes
};

DEFINE_SPINLOCK(own_stack_lock);
mutex own_stack_mutex;

const own_stack_op kOwnStackOps[] = {
    {"spin pair",
     [] {
       spin_lock(&own_stack_lock);
       spin_unlock(&own_stack_lock);
     },
     1},
    {"irqsave pair",
     [] {
       u32 flags;
       spin_lock_irqsave(&own_stack_lock, flags);
       spin_unlock_irqrestore(&own_stack_lock, flags);
     },
     1},
    {"nested pairs",
     [] {
       spin_lock(&own_stack_lock);
       spin_lock(&own_stack_lock);
       spin_unlock(&own_stack_lock);
       spin_unlock(&own_stack_lock);
     },
     2},
    {"current_task", [] { (void)current_task(); }, 1},
    {"mutex pair",
     [] {
       mutex_lock(&own_stack_mutex);
       mutex_unlock(&own_stack_mutex);
     },
     1},
};

struct own_stack_counts {
  sim::Machine* machine;
  uint64_t calls[sizeof kOwnStackOps / sizeof kOwnStackOps[0]];
  task_record* seen;
  task_record* by_os;
  task_record* in_hardirq;
  completion done;
};

int count_own_stack_calls(void* arg) {
  auto* c = static_cast<own_stack_counts*>(arg);
  c->seen = current_task();
  c->by_os = task_by_os_lookup();
  context_count += HARDIRQ_OFFSET;  // hard-interrupt context wins over the stack
  c->in_hardirq = current_task();
  context_count -= HARDIRQ_OFFSET;
  for (size_t i = 0; i < sizeof kOwnStackOps / sizeof kOwnStackOps[0]; ++i) {
    kOwnStackOps[i].op();
    const uint64_t before = c->machine->service_calls();
    for (int n = 0; n < 10; ++n) kOwnStackOps[i].op();
    c->calls[i] = c->machine->service_calls() - before;
  }
  complete(&c->done);
  return 0;
}

TEST_F(Runtime, a_runtime_thread_on_its_stack_locks_and_finds_itself_without_os_calls) {
  own_stack_counts c{};
  c.machine = &machine;
  run([&] {
    mutex_init(&own_stack_mutex);
    init_completion(&c.done);
    task_record* t = kthread_create(count_own_stack_calls, &c, -1, "ownstack");
    ASSERT_FALSE(IS_ERR(t));
    wake_up_process(t);
    wait_for_completion(&c.done);
    EXPECT_EQ(kthread_stop(t), 0);
    // Its record is the one kthread_create gave, as the OS lookup finds it.
    EXPECT_EQ(c.seen, t);
    EXPECT_EQ(c.by_os, t);
    EXPECT_EQ(c.in_hardirq, &irq_task_record);
  });
  for (size_t i = 0; i < sizeof kOwnStackOps / sizeof kOwnStackOps[0]; ++i)
    EXPECT_EQ(c.calls[i], 0u) << kOwnStackOps[i].name;
}

// Runtime threads and the program's thread take turns at random (sleeping,
// yielding), each nesting sections at random depths, some ended on a fresh
// stack, and compare what they find with what the OS lookup gives.
struct own_stack_walker {
  uint32_t seed;
  task_record* self;  // filled by the thread itself
  int mismatches;
  int flag_errors;
  int steps;
  completion done;
};

int one_section(void* depth_arg) {
  const int depth = *static_cast<int*>(depth_arg);
  for (int i = 0; i < depth; ++i) spin_lock(&own_stack_lock);
  const bool off = !irqs_on();
  for (int i = 0; i < depth; ++i) spin_unlock(&own_stack_lock);
  return off ? 0 : 1;
}

int walk_own_stack(void* arg) {
  auto* w = static_cast<own_stack_walker*>(arg);
  std::mt19937 rng(w->seed);
  w->self = current_task();
  for (int step = 0; step < 300; ++step, ++w->steps) {
    switch (rng() % 6) {
      case 0:
      case 1: {
        if (current_task() != task_by_os_lookup() || current_task() != w->self) ++w->mismatches;
        break;
      }
      case 2: {  // sections on the thread's own stack, interrupts on or off before
        const bool start_off = rng() % 2;
        if (start_off) cpu::irq_disable();
        int depth = 1 + int(rng() % 3);
        if (one_section(&depth) != 0) ++w->flag_errors;
        if (irqs_on() == start_off) ++w->flag_errors;
        cpu::irq_enable();
        break;
      }
      case 3: {  // opened here, closed on a fresh stack: the same nesting record
        spin_lock(&own_stack_lock);
        int depth = 1 + int(rng() % 2);
        if (call_on_fresh_stack(one_section, &depth) != 0) ++w->flag_errors;
        if (irqs_on()) ++w->flag_errors;
        spin_unlock(&own_stack_lock);
        if (!irqs_on()) ++w->flag_errors;
        break;
      }
      case 4:
        msleep(int(rng() % 3));
        break;
      default:
        yield();
        break;
    }
  }
  complete(&w->done);
  return 0;
}

TEST_F(Runtime, runtime_threads_find_what_the_os_lookup_finds_while_threads_interleave) {
  constexpr int kThreads = 4;
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<own_stack_walker> walkers(kThreads + 1);
    for (int i = 0; i <= kThreads; ++i) walkers[size_t(i)] = {seed * 100 + uint32_t(i), nullptr, 0, 0, 0, {}};
    run([&] {
      for (own_stack_walker& w : walkers) init_completion(&w.done);
      task_record* threads[kThreads];
      for (int i = 0; i < kThreads; ++i) {
        threads[i] = kthread_create(walk_own_stack, &walkers[size_t(i)], -1, "walker%d", i);
        ASSERT_FALSE(IS_ERR(threads[i]));
        wake_up_process(threads[i]);
      }
      walk_own_stack(&walkers[kThreads]);  // the program's thread walks too
      for (int i = 0; i < kThreads; ++i) {
        wait_for_completion(&walkers[size_t(i)].done);
        EXPECT_EQ(kthread_stop(threads[i]), 0);
        EXPECT_EQ(walkers[size_t(i)].self, threads[i]);
      }
    });
    for (const own_stack_walker& w : walkers) {
      EXPECT_EQ(w.steps, 300) << "seed " << w.seed;
      EXPECT_EQ(w.mismatches, 0) << "seed " << w.seed;
      EXPECT_EQ(w.flag_errors, 0) << "seed " << w.seed;
    }
  }
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 0);
}

// The stack of a thread that ended (its record still held by its creator),
// run on by another thread: the caller is that other thread.
int own_stack_returns(void*) {
  (void)current_task();  // its entry is now the last one found
  return 5;
}
int own_stack_who(void* out) {
  *static_cast<task_record**>(out) = current_task();
  u32 flags;
  spin_lock_irqsave(&own_stack_lock, flags);
  spin_unlock_irqrestore(&own_stack_lock, flags);
  return 0;
}

TEST_F(Runtime, an_ended_threads_stack_no_longer_names_it) {
  run([&] {
    task_record* me = current_task();
    task_record* t = kthread_create(own_stack_returns, nullptr, -1, "ends");
    ASSERT_FALSE(IS_ERR(t));
    wake_up_process(t);
    // Yield until it has ended, so that no other runtime thread is likely to
    // have run since (the ended thread's entry was the last one found).
    while (!t->exited) yield();
    task_record* who = nullptr;
    EXPECT_EQ(call_on_stack(own_stack_who, &who, static_cast<char*>(t->stack) + 128 * 1024), 0);
    EXPECT_EQ(who, me);
    EXPECT_TRUE(irqs_on());
    EXPECT_EQ(kthread_stop(t), 5);
  });
}

// A runtime thread that ends inside its section (a driver fault) leaves its
// slot's depth behind; the runtime thread that gets the slot next starts at
// depth 0, so its unlock gives the interrupts back.
struct own_stack_slot_use {
  u32 slot;
  bool irqs_after;
  completion done;
};

int end_inside_a_section(void* arg) {
  auto* u = static_cast<own_stack_slot_use*>(arg);
  u->slot = GetCurrSlot();
  spin_lock(&own_stack_lock);
  spin_lock(&own_stack_lock);
  complete(&u->done);
  return 0;
}

int one_pair_in_the_slot(void* arg) {
  auto* u = static_cast<own_stack_slot_use*>(arg);
  u->slot = GetCurrSlot();
  spin_lock(&own_stack_lock);
  spin_unlock(&own_stack_lock);
  u->irqs_after = irqs_on();
  complete(&u->done);
  return 0;
}

TEST_F(Runtime, a_runtime_thread_in_a_reused_slot_starts_with_depth_zero) {
  own_stack_slot_use first{}, second{};
  run([&] {
    init_completion(&first.done);
    init_completion(&second.done);
    task_record* a = kthread_create(end_inside_a_section, &first, -1, "faulty");
    ASSERT_FALSE(IS_ERR(a));
    wake_up_process(a);
    wait_for_completion(&first.done);
    EXPECT_EQ(kthread_stop(a), 0);
    task_record* b = kthread_create(one_pair_in_the_slot, &second, -1, "next");
    ASSERT_FALSE(IS_ERR(b));
    wake_up_process(b);
    wait_for_completion(&second.done);
    EXPECT_EQ(kthread_stop(b), 0);
  });
  ASSERT_EQ(second.slot, first.slot) << "the slot came round again";
  EXPECT_TRUE(second.irqs_after);
}

}  // namespace
