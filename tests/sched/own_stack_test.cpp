// A runtime thread on its own stack, and any thread on a stack the runtime
// gave it for a call (every request of a program), finds its task record and
// its slot's nesting record without an OS call; the answers are those the OS
// lookup (slot and pid) gives, also while other threads run in between, with
// stacks next to each other, and in a slot reused by a new thread, and an
// ended thread's stack names it no longer.
#include <random>
#include <vector>

#include "fixture.h"
#include "include/kernel/mutex.h"
#include "include/kernel/preempt.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/wait.h"

namespace {

using schedtest::count_of;
using schedtest::irqs_on;
using schedtest::Runtime;
using namespace orv;

constexpr size_t kStack = 128 * 1024;

// The lookup through the OS: on a stack the runtime was not told of (a plain
// call_on_stack) the caller's stack cannot name it, so current_task asks for
// the slot and pid.
int own_stack_lookup(void* out) {
  *static_cast<task_record**>(out) = current_task();
  return 0;
}
task_record* task_by_os_lookup() {
  task_record* t = nullptr;
  char* stack = static_cast<char*>(vmalloc(kStack));
  EXPECT_NE(stack, nullptr);
  if (!stack) return nullptr;
  EXPECT_EQ(call_on_stack(own_stack_lookup, &t, stack + kStack), 0);
  vfree(stack);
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

// Back on its own stack from a call on a fresh one (its slot's entry held
// the fresh stack meanwhile), a runtime thread still finds itself from its
// stack; inside the call too.
struct around_a_request {
  own_stack_counts inside, after;
};

int count_around_a_request(void* arg) {
  auto* a = static_cast<around_a_request*>(arg);
  if (call_on_fresh_stack(count_own_stack_calls, &a->inside) != 0) return -1;
  count_own_stack_calls(&a->after);
  return 0;
}

TEST_F(Runtime, a_runtime_thread_back_from_a_call_on_a_fresh_stack_still_finds_itself_from_its_stack) {
  around_a_request a{};
  a.inside.machine = a.after.machine = &machine;
  run([&] {
    mutex_init(&own_stack_mutex);
    init_completion(&a.inside.done);
    init_completion(&a.after.done);
    task_record* t = kthread_create(count_around_a_request, &a, -1, "ownstack");
    ASSERT_FALSE(IS_ERR(t));
    wake_up_process(t);
    wait_for_completion(&a.after.done);
    EXPECT_EQ(kthread_stop(t), 0);
    for (const own_stack_counts* c : {&a.inside, &a.after}) {
      EXPECT_EQ(c->seen, t);
      EXPECT_EQ(c->by_os, t);
    }
  });
  for (const own_stack_counts* c : {&a.inside, &a.after})
    for (size_t i = 0; i < sizeof kOwnStackOps / sizeof kOwnStackOps[0]; ++i)
      EXPECT_EQ(c->calls[i], 0u) << kOwnStackOps[i].name << (c == &a.inside ? ", inside" : ", after");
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
  bool sleepy;      // also holds sections open across a yield
  bool in_request;  // walks inside call_on_fresh_stack, as a program's request runs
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
    switch (rng() % (w->sleepy ? 7 : 6)) {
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
      case 6: {  // a section held while others run (a driver fault): theirs are their own
        spin_lock(&own_stack_lock);
        yield();
        if (irqs_on()) ++w->flag_errors;
        spin_unlock(&own_stack_lock);
        if (!irqs_on()) ++w->flag_errors;
        break;
      }
      default:
        yield();
        break;
    }
  }
  complete(&w->done);
  return 0;
}

// A walker as a program's request runs it: on a fresh stack of the runtime's.
int walk_in_a_request(void* arg) {
  auto* w = static_cast<own_stack_walker*>(arg);
  if (call_on_fresh_stack(walk_own_stack, w) != 0) ++w->flag_errors;
  return 0;
}

TEST_F(Runtime, runtime_threads_find_what_the_os_lookup_finds_while_threads_interleave) {
  constexpr int kThreads = 4;
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<own_stack_walker> walkers(kThreads + 1);
    for (int i = 0; i <= kThreads; ++i) walkers[size_t(i)] = {seed * 100 + uint32_t(i), nullptr, 0, 0, 0, {}, false, false};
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

// Program threads inside requests, runtime threads on their stacks and in
// calls of their own, and a program thread on its own stack, all walking at
// once and holding sections open across yields: every lookup gives what the
// OS lookup gives, and every section its thread's own depth and flags.
TEST_F(Runtime, program_threads_in_requests_find_what_the_os_lookup_finds_while_threads_interleave) {
  constexpr int kThreads = 3, kPrograms = 3;
  for (uint32_t seed : {11u, 12u, 13u}) {
    std::vector<own_stack_walker> walkers(kThreads + kPrograms + 1);
    for (size_t i = 0; i < walkers.size(); ++i) {
      walkers[i] = {seed * 100 + uint32_t(i), nullptr, 0, 0, 0, {}, true, false};
      walkers[i].in_request = i >= kThreads && i < kThreads + kPrograms;
    }
    run([&] {
      for (own_stack_walker& w : walkers) init_completion(&w.done);
      task_record* threads[kThreads];
      for (int i = 0; i < kThreads; ++i) {
        threads[i] = kthread_create(i == 0 ? walk_in_a_request : walk_own_stack, &walkers[size_t(i)], -1,
                                    "walker%d", i);
        ASSERT_FALSE(IS_ERR(threads[i]));
        wake_up_process(threads[i]);
      }
      for (int i = kThreads; i < kThreads + kPrograms; ++i)
        machine.spawn_program([w = &walkers[size_t(i)]] { walk_in_a_request(w); });
      walk_own_stack(&walkers.back());  // this program's thread, on its own stack
      for (int i = 0; i < kThreads; ++i) {
        wait_for_completion(&walkers[size_t(i)].done);
        EXPECT_EQ(kthread_stop(threads[i]), 0);
        EXPECT_EQ(walkers[size_t(i)].self, threads[i]);
      }
      for (int i = kThreads; i < kThreads + kPrograms; ++i) wait_for_completion(&walkers[size_t(i)].done);
    });
    for (const own_stack_walker& w : walkers) {
      EXPECT_EQ(w.steps, 300) << "seed " << w.seed;
      EXPECT_EQ(w.mismatches, 0) << "seed " << w.seed;
      EXPECT_EQ(w.flag_errors, 0) << "seed " << w.seed;
    }
  }
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 0);
}

// A program thread in a request: its pairs, current_task and mutex pairs make
// no OS call once it has its record, also in a request nested in it and in
// the outer one after the nested one returned; on the program's own stack a
// pair asks the OS (slot and pid) as before.
struct request_counts {
  own_stack_counts outer, nested, after;
  task_record* outside;
  uint64_t own_stack_pair_calls;
};

int count_nested_request(void* arg) {
  auto* r = static_cast<request_counts*>(arg);
  count_own_stack_calls(&r->outer);
  if (call_on_fresh_stack(count_own_stack_calls, &r->nested) != 0) return -1;
  count_own_stack_calls(&r->after);
  return 0;
}

TEST_F(Runtime, a_program_thread_in_a_request_locks_and_finds_itself_without_os_calls) {
  request_counts r{};
  r.outer.machine = r.nested.machine = r.after.machine = &machine;
  run([&] {
    mutex_init(&own_stack_mutex);
    for (own_stack_counts* c : {&r.outer, &r.nested, &r.after}) init_completion(&c->done);
    // The thread's first current_task is made inside the request.
    ASSERT_EQ(call_on_fresh_stack(count_nested_request, &r), 0);
    r.outside = current_task();
    const uint64_t before = machine.service_calls();
    spin_lock(&own_stack_lock);
    spin_unlock(&own_stack_lock);
    r.own_stack_pair_calls = machine.service_calls() - before;
  });
  for (const own_stack_counts* c : {&r.outer, &r.nested, &r.after}) {
    EXPECT_EQ(c->seen, r.outside);
    EXPECT_EQ(c->by_os, r.outside);
    EXPECT_EQ(c->in_hardirq, &irq_task_record);
    for (size_t i = 0; i < sizeof kOwnStackOps / sizeof kOwnStackOps[0]; ++i)
      EXPECT_EQ(c->calls[i], 0u) << kOwnStackOps[i].name << (c == &r.nested ? ", nested" : "");
  }
  EXPECT_EQ(r.own_stack_pair_calls, 2u);
}

// Two threads on stacks that touch (one block, the lower half for one, the
// upper for the other), each looking itself up at the top of its stack and
// deep down near its bottom, right after the other did: neither is taken for
// the other.
struct neighbour {
  char* stack;
  task_record* self;
  int mismatches;
  int flag_errors;
  uintptr_t deepest;
  completion done;
};

void neighbour_check(neighbour* n) {
  if (current_task() != n->self) ++n->mismatches;
  spin_lock(&own_stack_lock);
  yield();  // the other thread runs, looks itself up, and comes back here
  if (current_task() != n->self) ++n->mismatches;
  spin_unlock(&own_stack_lock);
  if (!irqs_on()) ++n->flag_errors;
  yield();
}

// Goes down the stack in 4 KB steps until within 24 KB of its bottom (the
// rest is room for what a yield runs on it).
void neighbour_descend(neighbour* n) {
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < n->deepest) n->deepest = here;
  neighbour_check(n);
  if (here - reinterpret_cast<uintptr_t>(n->stack) < 24 * 1024) return;
  volatile char* pad = static_cast<volatile char*>(__builtin_alloca(4096));
  pad[0] = 1;
  neighbour_descend(n);
  pad[4095] = 2;
}

int neighbour_walk(void* arg) {
  auto* n = static_cast<neighbour*>(arg);
  n->deepest = UINTPTR_MAX;
  for (int round = 0; round < 3; ++round) neighbour_descend(n);
  return 0;
}

TEST_F(Runtime, threads_on_stacks_next_to_each_other_are_told_apart) {
  neighbour lower{}, upper{};
  char* block = nullptr;
  run([&] {
    block = static_cast<char*>(vmalloc(2 * kStack));
    ASSERT_NE(block, nullptr);
    lower.stack = block;
    upper.stack = block + kStack;
    init_completion(&lower.done);
    init_completion(&upper.done);
    for (neighbour* n : {&lower, &upper})
      machine.spawn_program([n] {
        n->self = current_task();
        EXPECT_EQ(call_on_own_stack(neighbour_walk, n, n->stack), 0);
        complete(&n->done);
      });
    wait_for_completion(&lower.done);
    wait_for_completion(&upper.done);
    vfree(block);
  });
  for (const neighbour* n : {&lower, &upper}) {
    EXPECT_NE(n->self, nullptr);
    EXPECT_EQ(n->mismatches, 0);
    EXPECT_EQ(n->flag_errors, 0);
    EXPECT_LT(n->deepest - reinterpret_cast<uintptr_t>(n->stack), 30u * 1024) << "went down its stack";
  }
  EXPECT_NE(lower.self, upper.self);
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/task:160\n"), 0);
}

// A slot reused by a new program thread: the thread before it ended inside
// a section of a request, after the request returned or inside the request
// itself (the request's stack never given back).  The new thread's request
// finds its own record and starts at depth 0, on the fresh stack and on its
// own.
struct reuse_case {
  const char* name;
  bool end_inside_the_request;
};

class slot_reuse : public Runtime, public ::testing::WithParamInterface<reuse_case> {};

struct reuse_run {
  bool end_inside;
  u32 slot;
  task_record* record;
  task_record* by_os;
  bool irqs_after;
};

// The second thread on the stack the first one's request ran on, not told to
// the runtime: that stack names the first thread no longer.
struct on_old_stack {
  task_record* who;
  bool irqs_after;
};
int who_on_the_old_stack(void* arg) {
  auto* o = static_cast<on_old_stack*>(arg);
  o->who = current_task();
  spin_lock(&own_stack_lock);
  spin_unlock(&own_stack_lock);
  o->irqs_after = irqs_on();
  return 0;
}

int leave_a_section_open(void* arg) {
  auto* r = static_cast<reuse_run*>(arg);
  r->slot = GetCurrSlot();
  r->record = current_task();
  spin_lock(&own_stack_lock);
  spin_lock(&own_stack_lock);
  if (r->end_inside) os::sys_exit_thread();
  return 0;
}

int one_pair_in_a_request(void* arg) {
  auto* r = static_cast<reuse_run*>(arg);
  r->slot = GetCurrSlot();
  r->record = current_task();
  r->by_os = task_by_os_lookup();
  spin_lock(&own_stack_lock);
  spin_unlock(&own_stack_lock);
  r->irqs_after = irqs_on();
  return 0;
}

TEST_P(slot_reuse, the_new_thread_of_a_slot_finds_its_own_records) {
  const bool end_inside = GetParam().end_inside_the_request;
  reuse_run first{end_inside, 0, nullptr, nullptr, false};
  reuse_run second{}, second_fresh{}, second_own{};
  on_old_stack old{};
  u32 first_pid = 0, second_pid = 0;
  task_record* second_outside = nullptr;
  char* first_stack = nullptr;
  char* second_stack = nullptr;
  run([&] {
    first_stack = static_cast<char*>(vmalloc(kStack));
    second_stack = static_cast<char*>(vmalloc(kStack));
  });
  ASSERT_NE(first_stack, nullptr);
  ASSERT_NE(second_stack, nullptr);
  first_pid = machine.run_program([&] { (void)call_on_own_stack(leave_a_section_open, &first, first_stack); });
  second_pid = machine.run_program([&] {
    // Given back when the first thread's request returned, the stack is
    // another's to run on (one that ended inside keeps it for good).
    if (!end_inside) {
      EXPECT_EQ(call_on_stack(who_on_the_old_stack, &old, first_stack + kStack), 0);
    }
    // Otherwise this call is the thread's first into the runtime: the slot
    // table still holds the first thread's record.
    EXPECT_EQ(call_on_own_stack(one_pair_in_a_request, &second, second_stack), 0);
    EXPECT_EQ(call_on_fresh_stack(one_pair_in_a_request, &second_fresh), 0);
    EXPECT_EQ(one_pair_in_a_request(&second_own), 0);  // on the program's own stack
    second_outside = current_task();
  });
  ASSERT_EQ(second.slot, first.slot) << "the slot came round again";
  EXPECT_NE(second_pid, first_pid);
  for (const reuse_run* r : {&second, &second_fresh, &second_own}) {
    EXPECT_NE(r->record, first.record);
    EXPECT_EQ(r->record, second_outside);
    EXPECT_EQ(r->by_os, second_outside);
    EXPECT_TRUE(r->irqs_after);
  }
  if (!end_inside) {
    EXPECT_EQ(old.who, second_outside);
    EXPECT_TRUE(old.irqs_after);
  }
  EXPECT_EQ(second_outside->pid, second_pid);
  run([&] {
    if (!end_inside) vfree(first_stack);
    vfree(second_stack);
  });
}

INSTANTIATE_TEST_SUITE_P(ends, slot_reuse,
                         ::testing::Values(reuse_case{"after_the_request", false},
                                           reuse_case{"inside_the_request", true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
