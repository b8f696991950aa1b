// The model's lock-order check: two classes taken both ways, two locks of
// one class without a declared nesting, a wait for a work item, a timer's
// callback or a completion under a lock the awaited side takes, a lock
// held past its work item, the orders it must not count, and a thread that
// spins on a wait that returns at once.  The faults are recorded
// (Machine::lock_faults) instead of stopping the process.
#include <string>
#include <vector>

#include "fixture.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace {

using schedtest::count_of;
using namespace orv;

sim::MachineConfig recording() {
  sim::MachineConfig c;
  c.abort_on_lock_fault = false;
  return c;
}

class LockOrder : public schedtest::Runtime {
 protected:
  LockOrder() : Runtime(recording()) {}
  std::string faults() const {
    std::string all;
    for (const std::string& f : machine.lock_faults()) all += f + "\n";
    return all;
  }
};

// Two locks of each kind, initialised on lines of their own (their classes).
struct pair_of_locks {
  mutex m1, m2;
  spinlock_t s1, s2;
  semaphore b1, b2;
  rw_semaphore r1, r2;
  void init() {
    mutex_init(&m1);
    mutex_init(&m2);
    spin_lock_init(&s1);
    spin_lock_init(&s2);
    sema_init(&b1, 1);
    sema_init(&b2, 1);
    init_rwsem(&r1);
    init_rwsem(&r2);
  }
};
pair_of_locks locks;

struct kind_case {
  const char* name;
  const char* class_kind;
  void (*first_then_second)();
  void (*second_then_first)();
};

const kind_case kKinds[] = {
    {"mutex", "mutex ",
     [] {
       mutex_lock(&locks.m1);
       mutex_lock(&locks.m2);
       mutex_unlock(&locks.m2);
       mutex_unlock(&locks.m1);
     },
     [] {
       mutex_lock(&locks.m2);
       mutex_lock(&locks.m1);
       mutex_unlock(&locks.m1);
       mutex_unlock(&locks.m2);
     }},
    {"spin_lock", "spin lock ",
     [] {
       unsigned long flags;
       spin_lock_irqsave(&locks.s1, flags);
       spin_lock(&locks.s2);
       spin_unlock(&locks.s2);
       spin_unlock_irqrestore(&locks.s1, flags);
     },
     [] {
       spin_lock_irq(&locks.s2);
       spin_lock(&locks.s1);
       spin_unlock(&locks.s1);
       spin_unlock_irq(&locks.s2);
     }},
    // The inner lock in the leaf form (nothing else locked inside it): the
    // check sees it taken all the same.
    {"spin_lock_leaf", "spin lock ",
     [] {
       unsigned long flags, inner;
       spin_lock_irqsave(&locks.s1, flags);
       spin_lock_irqsave_leaf(&locks.s2, inner);
       spin_unlock_irqrestore_leaf(&locks.s2, inner);
       spin_unlock_irqrestore(&locks.s1, flags);
     },
     [] {
       unsigned long flags;
       spin_lock_irq(&locks.s2);
       spin_lock_irqsave_leaf(&locks.s1, flags);
       spin_unlock_irqrestore_leaf(&locks.s1, flags);
       spin_unlock_irq(&locks.s2);
     }},
    {"semaphore", "semaphore ",
     [] {
       down(&locks.b1);
       down(&locks.b2);
       up(&locks.b2);
       up(&locks.b1);
     },
     [] {
       down(&locks.b2);
       down(&locks.b1);
       up(&locks.b1);
       up(&locks.b2);
     }},
    {"rw_semaphore", "rw-semaphore ",
     [] {
       down_read(&locks.r1);
       down_write(&locks.r2);
       up_write(&locks.r2);
       up_read(&locks.r1);
     },
     [] {
       down_write(&locks.r2);
       down_read(&locks.r1);
       up_read(&locks.r1);
       up_write(&locks.r2);
     }},
};

class BothWays : public LockOrder, public ::testing::WithParamInterface<kind_case> {};

// Taken one way and later the other, one after the other on one thread (no
// deadlock happens): the second order closes the cycle, and the report names
// both classes by their initialisation lines and where each was taken.
TEST_P(BothWays, the_second_order_is_a_cycle_with_both_chains_named) {
  run([] {
    locks.init();
    GetParam().first_then_second();
    GetParam().first_then_second();
  });
  EXPECT_EQ(faults(), "");
  run([] { GetParam().second_then_first(); });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "lock order: a cycle of 2 classes"), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "\n  now "), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "\n  before "), 1) << f[0];
  // Each class twice (held in one order, taken in the other), by its line.
  const std::string kind = GetParam().class_kind;
  EXPECT_EQ(count_of(f[0], kind + "tests/sched/lockcheck_test.cpp:"), 4) << f[0];
  // Both chains' backtraces reach the test's body (by function: a build
  // without line tables for the tests names no test line).
  EXPECT_GE(count_of(f[0], "BothWays_the_second_order_is_a_cycle_with_both_chains_named_Test::TestBody()"), 2) << f[0];
  // Once found, the order is known: no second report.
  run([] { GetParam().second_then_first(); });
  EXPECT_EQ(machine.lock_faults().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothWays, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<kind_case>& i) { return std::string(i.param.name); });

// Orders that are no cycle: one order many times, two objects of one class
// nested with the nesting declared (either object outer), a try in the
// other order (it cannot wait), a semaphore that starts at 0 (a signal
// given back by another thread, no lock).
TEST_F(LockOrder, orders_that_cannot_deadlock_are_no_cycle) {
  run([] {
    struct obj {
      mutex lock;
      spinlock_t spin;
    } objs[2];
    for (obj& o : objs) {
      mutex_init(&o.lock);
      spin_lock_init(&o.spin);
    }
    mutex_lock(&objs[0].lock);
    mutex_lock_nested(&objs[1].lock, SINGLE_DEPTH_NESTING);
    mutex_unlock(&objs[1].lock);
    mutex_unlock(&objs[0].lock);
    mutex_lock(&objs[1].lock);
    mutex_lock_nested(&objs[0].lock, SINGLE_DEPTH_NESTING);
    spin_lock(&objs[0].spin);
    spin_lock_nested(&objs[1].spin, SINGLE_DEPTH_NESTING);
    spin_unlock(&objs[1].spin);
    spin_unlock(&objs[0].spin);
    mutex_unlock(&objs[0].lock);
    mutex_unlock(&objs[1].lock);

    locks.init();
    for (int i = 0; i < 3; ++i) kKinds[0].first_then_second();
    mutex_lock(&locks.m2);
    ASSERT_EQ(mutex_trylock(&locks.m1), 1);
    mutex_unlock(&locks.m1);
    mutex_unlock(&locks.m2);

    static semaphore signal;
    sema_init(&signal, 0);
    mutex_lock(&locks.m1);
    up(&signal);
    mutex_unlock(&locks.m1);
    down(&signal);
    mutex_lock(&locks.m1);
    mutex_unlock(&locks.m1);
  });
  EXPECT_EQ(faults(), "");
}

// Two locks of one class held at once without a declared nesting (two
// connectors' locks, say): a fault at the first such nesting, whatever the
// order; a nesting declared the other way round (the subclass outer) is a
// cycle of the class and its subclass.
struct one_class_case {
  const char* name;
  void (*nest)(mutex* a, mutex* b);
  const char* expected;
};
const one_class_case kOneClass[] = {
    {"undeclared",
     [](mutex* a, mutex* b) {
       mutex_lock(a);
       mutex_lock(b);
       mutex_unlock(b);
       mutex_unlock(a);
     },
     "lock order: two locks of one class held at once, no nesting declared:"},
    {"undeclared_other_way",
     [](mutex* a, mutex* b) {
       mutex_lock(b);
       mutex_lock(a);
       mutex_unlock(a);
       mutex_unlock(b);
     },
     "lock order: two locks of one class held at once, no nesting declared:"},
    {"subclass_outer",
     [](mutex* a, mutex* b) {
       mutex_lock(a);
       mutex_lock_nested(b, SINGLE_DEPTH_NESTING);
       mutex_unlock(b);
       mutex_unlock(a);
       mutex_lock_nested(b, SINGLE_DEPTH_NESTING);
       mutex_lock(a);
       mutex_unlock(a);
       mutex_unlock(b);
     },
     "lock order: a cycle of 2 classes:"},
};

class OneClass : public LockOrder, public ::testing::WithParamInterface<one_class_case> {};

TEST_P(OneClass, two_locks_of_one_class_need_a_declared_nesting) {
  run([] {
    struct obj {
      mutex lock;
    } objs[2];
    for (obj& o : objs) mutex_init(&o.lock);
    GetParam().nest(&objs[0].lock, &objs[1].lock);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], GetParam().expected), 1) << f[0];
  EXPECT_GE(count_of(f[0], "mutex tests/sched/lockcheck_test.cpp:"), 2) << f[0];
  EXPECT_GE(count_of(f[0], "OneClass_two_locks_of_one_class_need_a_declared_nesting_Test::TestBody()"), 1) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Nestings, OneClass, ::testing::ValuesIn(kOneClass),
                         [](const ::testing::TestParamInfo<one_class_case>& i) { return std::string(i.param.name); });

// A semaphore taken on one thread and given back by another is no longer
// held by the first: what that thread takes later is not ordered after it.
int give_back(void* sem) {
  up(static_cast<semaphore*>(sem));
  return 0;
}

// A lock initialised again takes the later place's class, also once the
// check has looked its class up: what it orders after that is the new
// class's, so it closes no cycle with what the old class ordered.
TEST_F(LockOrder, a_lock_initialised_again_takes_its_later_class) {
  run([] {
    mutex outer, reused;
    mutex_init(&outer);
    mutex_init(&reused);
    mutex_lock(&outer);
    mutex_lock(&reused);
    mutex_unlock(&reused);
    mutex_unlock(&outer);
    mutex_init(&reused);
    mutex_lock(&reused);
    mutex_lock(&outer);
    mutex_unlock(&outer);
    mutex_unlock(&reused);
  });
  EXPECT_EQ(faults(), "");
}

// A freed block's locks are forgotten, also once the check has looked
// their class up: a lock that the next block at that address holds and
// takes without an init is of the place that takes it, not of the freed
// lock's init, so its orders close no cycle with the freed lock's.
TEST_F(LockOrder, a_freed_blocks_lock_is_forgotten) {
  bool same_block = false;
  run([&same_block] {
    mutex outer;
    mutex_init(&outer);
    auto* first = static_cast<spinlock_t*>(kzalloc(sizeof(spinlock_t), GFP_KERNEL));
    if (!first) return;
    spin_lock_init(first);
    mutex_lock(&outer);
    spin_lock(first);
    spin_unlock(first);
    mutex_unlock(&outer);
    kfree(first);
    auto* second = static_cast<spinlock_t*>(kzalloc(sizeof(spinlock_t), GFP_KERNEL));
    if (!second) return;
    same_block = second == first;
    spin_lock(second);
    mutex_lock(&outer);
    mutex_unlock(&outer);
    spin_unlock(second);
    kfree(second);
  });
  ASSERT_TRUE(same_block) << "the second block is not at the first one's address";
  EXPECT_EQ(faults(), "");
}

TEST_F(LockOrder, a_semaphore_given_back_by_another_thread_is_held_no_more) {
  run([] {
    locks.init();
    down(&locks.b1);
    task_record* t = kthread_create(give_back, &locks.b1, -1, "giver");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    msleep(20);
    mutex_lock(&locks.m1);
    mutex_unlock(&locks.m1);
    // The other order: m1, then the semaphore.
    mutex_lock(&locks.m1);
    down(&locks.b1);
    up(&locks.b1);
    mutex_unlock(&locks.m1);
  });
  EXPECT_EQ(faults(), "");
}

// ---- waits for work items --------------------------------------------------------------

mutex item_lock;
int item_runs = 0;
void takes_item_lock(work_struct*) {
  mutex_lock(&item_lock);
  ++item_runs;
  mutex_unlock(&item_lock);
}

struct wait_case {
  const char* name;
  void (*wait)();  // under item_lock
};
work_struct item;
delayed_work delayed_item;
workqueue_struct* queue;

const wait_case kWaits[] = {
    {"flush_work", [] { flush_work(&item); }},
    {"cancel_work_sync", [] { cancel_work_sync(&item); }},
    {"cancel_delayed_work_sync", [] { cancel_delayed_work_sync(&delayed_item); }},
    {"flush_delayed_work", [] { flush_delayed_work(&delayed_item); }},
    {"flush_workqueue", [] { flush_workqueue(queue); }},
    {"drain_workqueue", [] { drain_workqueue(queue); }},
    // A queue of the same name comes back: the class is the name.
    {"destroy_workqueue",
     [] {
       destroy_workqueue(queue);
       queue = alloc_workqueue("lockcheck", 0, 0);
     }},
};

class WorkWait : public LockOrder, public ::testing::WithParamInterface<wait_case> {};

// The item ran once, long before; then a thread holding the lock the item
// takes waits for it while it is idle: no deadlock happens in this run, and
// the check names the cycle all the same.
TEST_P(WorkWait, a_wait_under_a_lock_the_item_takes_is_a_cycle_whatever_the_timing) {
  run([] {
    mutex_init(&item_lock);
    item_runs = 0;
    queue = alloc_workqueue("lockcheck", 0, 0);
    ASSERT_NE(queue, nullptr);
    INIT_WORK(&item, takes_item_lock);
    INIT_DELAYED_WORK(&delayed_item, takes_item_lock);
    queue_work(queue, &item);
    queue_delayed_work(queue, &delayed_item, 0);
    msleep(50);
    ASSERT_EQ(item_runs, 2);
    // Without the lock the wait orders nothing.
    GetParam().wait();
  });
  EXPECT_EQ(faults(), "");
  run([] {
    mutex_lock(&item_lock);
    GetParam().wait();
    mutex_unlock(&item_lock);
    destroy_workqueue(queue);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "mutex tests/sched/lockcheck_test.cpp:"), 2) << f[0];
  const bool whole_queue = std::string(GetParam().name).find("workqueue") != std::string::npos;
  EXPECT_EQ(count_of(f[0], whole_queue ? "workqueue \"lockcheck\"" : "work (anonymous namespace)::takes_item_lock"), 2) << f[0];
  // The item's own frame, and the worker's with its line.
  EXPECT_EQ(count_of(f[0], "takes_item_lock(orv::work_struct*) at "), 1) << f[0];
  EXPECT_GE(count_of(f[0], "worker_thread(void*) at runtime/workqueue.cpp:"), 1) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Waits, WorkWait, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<wait_case>& i) { return std::string(i.param.name); });

// A work item that returns holding a lock (a failed GPU reset once left the
// display's dc_lock so) fails the run; the worker's next items are not
// ordered after it, or every item of the queue would make a cycle with it.
mutex kept_lock;
void keeps_a_lock(work_struct*) { mutex_lock(&kept_lock); }
void takes_nothing(work_struct*) {}

TEST_F(LockOrder, a_lock_held_past_its_work_item_fails_the_run_and_orders_nothing_the_worker_runs_later) {
  run([] {
    mutex_init(&item_lock);
    mutex_init(&kept_lock);
    item_runs = 0;
    // The order the later item would close a cycle with, were it ordered
    // after the lock left held.
    mutex_lock(&item_lock);
    mutex_lock(&kept_lock);
    mutex_unlock(&kept_lock);
    mutex_unlock(&item_lock);
    workqueue_struct* q = alloc_ordered_workqueue("lockcheck-kept", 0);
    ASSERT_NE(q, nullptr);
    static work_struct keeps, later, idle;
    INIT_WORK(&keeps, keeps_a_lock);
    INIT_WORK(&later, takes_item_lock);
    INIT_WORK(&idle, takes_nothing);
    queue_work(q, &keeps);
    queue_work(q, &later);
    queue_work(q, &idle);
    msleep(50);
    EXPECT_TRUE(mutex_is_locked(&kept_lock));
    EXPECT_EQ(item_runs, 1);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "lock check: "), 1) << f[0];
  EXPECT_EQ(count_of(f[0], " returns from work (anonymous namespace)::keeps_a_lock(orv::work_struct*) holding mutex "
                           "tests/sched/lockcheck_test.cpp:"),
            1)
      << f[0];
}


// ---- kthread workers ---------------------------------------------------------------------------

void kthread_takes_item_lock(kthread_work*) {
  mutex_lock(&item_lock);
  ++item_runs;
  mutex_unlock(&item_lock);
}
kthread_worker* kworker;
kthread_work kitem;

const wait_case kKthreadWaits[] = {
    {"kthread_flush_work", [] { kthread_flush_work(&kitem); }},
    {"kthread_cancel_work_sync", [] { kthread_cancel_work_sync(&kitem); }},
    {"kthread_flush_worker", [] { kthread_flush_worker(kworker); }},
};

class KthreadWait : public LockOrder, public ::testing::WithParamInterface<wait_case> {};

// As a work queue's: the item ran once, then a wait for it (or for its
// worker) under the lock it takes.
TEST_P(KthreadWait, a_wait_under_a_lock_the_item_takes_is_a_cycle_whatever_the_timing) {
  run([] {
    mutex_init(&item_lock);
    item_runs = 0;
    kworker = kthread_create_worker(0, "lockcheck-kw");
    ASSERT_FALSE(IS_ERR_OR_NULL(kworker));
    kthread_init_work(&kitem, kthread_takes_item_lock);
    ASSERT_TRUE(kthread_queue_work(kworker, &kitem));
    msleep(50);
    ASSERT_EQ(item_runs, 1);
    GetParam().wait();
  });
  EXPECT_EQ(faults(), "");
  run([] {
    mutex_lock(&item_lock);
    GetParam().wait();
    mutex_unlock(&item_lock);
    kthread_destroy_worker(kworker);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "mutex tests/sched/lockcheck_test.cpp:"), 2) << f[0];
  const bool whole_worker = std::string(GetParam().name) == "kthread_flush_worker";
  EXPECT_EQ(count_of(f[0], whole_worker ? "workqueue \"lockcheck-kw\""
                                        : "work (anonymous namespace)::kthread_takes_item_lock"),
            2)
      << f[0];
  EXPECT_EQ(count_of(f[0], "kthread_takes_item_lock(orv::kthread_work*) at "), 1) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Waits, KthreadWait, ::testing::ValuesIn(kKthreadWaits),
                         [](const ::testing::TestParamInfo<wait_case>& i) { return std::string(i.param.name); });

// ---- timers --------------------------------------------------------------------------------------

mutex timer_lock;
int timer_runs = 0;
timer_list tick_timer;
hrtimer hr_timer;
void tick_callback(timer_list*) {
  mutex_lock(&timer_lock);
  ++timer_runs;
  mutex_unlock(&timer_lock);
}
hrtimer_restart hr_callback(hrtimer*) {
  mutex_lock(&timer_lock);
  ++timer_runs;
  mutex_unlock(&timer_lock);
  return HRTIMER_NORESTART;
}

struct timer_case {
  const char* name;
  void (*arm)();
  void (*cancel)();  // synchronous
  const char* timer_class;
};
const timer_case kTimers[] = {
    {"del_timer_sync",
     [] {
       timer_setup(&tick_timer, tick_callback, 0);
       jiffies_update();
       mod_timer(&tick_timer, static_cast<u32>(jiffies) + 1);
     },
     [] { del_timer_sync(&tick_timer); }, "timer (anonymous namespace)::tick_callback(orv::timer_list*)"},
    {"hrtimer_cancel",
     [] {
       hrtimer_init(&hr_timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
       hr_timer.function = hr_callback;
       hrtimer_start(&hr_timer, 1000000, HRTIMER_MODE_REL);
     },
     [] { hrtimer_cancel(&hr_timer); }, "timer (anonymous namespace)::hr_callback(orv::hrtimer*)"},
};

class TimerCancel : public LockOrder, public ::testing::WithParamInterface<timer_case> {};

// The callback ran once, long before; the holder of the lock it takes then
// cancels the idle timer synchronously: a cycle, though nothing waited.
TEST_P(TimerCancel, a_synchronous_cancel_under_a_lock_the_callback_takes_is_a_cycle) {
  run([] {
    mutex_init(&timer_lock);
    timer_runs = 0;
    GetParam().arm();
    msleep(50);
    ASSERT_EQ(timer_runs, 1);
    GetParam().cancel();
  });
  EXPECT_EQ(faults(), "");
  run([] {
    mutex_lock(&timer_lock);
    GetParam().cancel();
    mutex_unlock(&timer_lock);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "lock order: a cycle of 2 classes:"), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "mutex tests/sched/lockcheck_test.cpp:"), 2) << f[0];
  EXPECT_EQ(count_of(f[0], GetParam().timer_class), 2) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerCancel, ::testing::ValuesIn(kTimers),
                         [](const ::testing::TestParamInfo<timer_case>& i) { return std::string(i.param.name); });

// ---- completions of a known section --------------------------------------------------------------

mutex tail_lock;
completion tail_done;
int tail(void*) {
  lockcheck::section_begin(&tail_done, lockcheck::kSection, "test tail");
  mutex_lock(&tail_lock);
  mutex_unlock(&tail_lock);
  complete_all(&tail_done);
  lockcheck::section_end(&tail_done);
  return 0;
}

struct completion_case {
  const char* name;
  void (*wait)();
  bool cycle;
};
const completion_case kCompletionWaits[] = {
    {"wait_for_completion", [] { wait_for_completion(&tail_done); }, true},
    {"wait_for_completion_interruptible", [] { (void)wait_for_completion_interruptible(&tail_done); }, true},
    {"wait_for_completion_timeout", [] { (void)wait_for_completion_timeout(&tail_done, 100); }, false},
};

class CompletionWait : public LockOrder, public ::testing::WithParamInterface<completion_case> {};

// A completion that a known section completes: a wait for it without a
// bound, under a lock the section takes, is a cycle once the section ran;
// a bounded wait is none.
TEST_P(CompletionWait, an_unbounded_wait_takes_what_the_completing_section_takes) {
  run([] {
    mutex_init(&tail_lock);
    init_completion(&tail_done);
    lockcheck::completion_section(&tail_done, lockcheck::kSection, "test tail");
    task_record* t = kthread_create(tail, nullptr, -1, "tail");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    msleep(20);
    ASSERT_TRUE(completion_done(&tail_done));
    mutex_lock(&tail_lock);
    GetParam().wait();
    mutex_unlock(&tail_lock);
  });
  const std::vector<std::string> f = machine.lock_faults();
  if (!GetParam().cycle) {
    EXPECT_EQ(faults(), "");
    return;
  }
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "pseudo-lock \"test tail\""), 2) << f[0];
  EXPECT_EQ(count_of(f[0], "mutex tests/sched/lockcheck_test.cpp:"), 2) << f[0];
}

INSTANTIATE_TEST_SUITE_P(Waits, CompletionWait, ::testing::ValuesIn(kCompletionWaits),
                         [](const ::testing::TestParamInfo<completion_case>& i) { return std::string(i.param.name); });

// ---- spins ---------------------------------------------------------------------------------

wait_queue_head spin_wait;
int spinner(void*) {
  // A wait whose condition holds at once, in a loop that waits for
  // something else: virtual time never moves on.
  for (;;) (void)wait_event_timeout(spin_wait, true, 1);
  return 0;
}

TEST_F(LockOrder, a_thread_spinning_on_a_wait_that_returns_at_once_is_reported_with_its_backtrace) {
  run([] {
    init_waitqueue_head(&spin_wait);
    task_record* t = kthread_create(spinner, nullptr, -1, "spinner");
    ASSERT_FALSE(IS_ERR_OR_NULL(t));
    wake_up_process(t);
    // The spinner holds the processor until the check ends it.
    msleep(10);
  });
  const std::vector<std::string> f = machine.lock_faults();
  ASSERT_EQ(f.size(), 1u) << faults();
  EXPECT_EQ(count_of(f[0], "spin: "), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "loops on a wait that returns at once"), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "spinner(void*) at "), 1) << f[0];
  EXPECT_EQ(count_of(f[0], "kthread_body(void*) at runtime/task.cpp:"), 1) << f[0];
}

// A wait that sleeps each time lets virtual time move: no spin.
TEST_F(LockOrder, waits_that_sleep_are_no_spin) {
  run([] {
    init_waitqueue_head(&spin_wait);
    for (int i = 0; i < 300; ++i) (void)wait_event_timeout(spin_wait, false, 1);
  });
  EXPECT_EQ(faults(), "");
}

}  // namespace
