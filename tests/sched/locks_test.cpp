// Sleeping locks: mutex release without hand-over, reader-writer and counting
// semaphores, the sleep helpers, and the wait-die rules of wait/wound mutexes.
#include <atomic>
#include <vector>

#include "fixture.h"
#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"

namespace {

using schedtest::count_of;
using schedtest::Runtime;
using namespace orv;

std::vector<int> order;

struct waiter_arg {
  mutex* lock;
  int id;
};

int take_and_note(void* p) {
  waiter_arg* a = static_cast<waiter_arg*>(p);
  mutex_lock(a->lock);
  order.push_back(a->id);
  mutex_unlock(a->lock);
  return 0;
}

TEST_F(Runtime, mutex_unlock_wakes_only_the_first_waiter) {
  run([] {
    static DEFINE_MUTEX(lock);
    mutex_lock(&lock);
    waiter_arg a1{&lock, 1}, a2{&lock, 2};
    task_record* t1 = kthread_create(take_and_note, &a1, -1, "w1");
    task_record* t2 = kthread_create(take_and_note, &a2, -1, "w2");
    wake_up_process(t1);
    msleep(20);
    wake_up_process(t2);
    msleep(20);
    EXPECT_EQ(t1->state, TASK_UNINTERRUPTIBLE);
    EXPECT_EQ(t2->state, TASK_UNINTERRUPTIBLE);
    EXPECT_EQ(mutex_trylock(&lock), 0);
    mutex_unlock(&lock);
    EXPECT_EQ(t1->state, TASK_RUNNING);         // the first waiter is woken
    EXPECT_EQ(t2->state, TASK_UNINTERRUPTIBLE);  // the second by the next unlock
    msleep(20);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(mutex_is_locked(&lock));
    kthread_stop(t1);
    kthread_stop(t2);
  });
  // Waiting behind another owner is no recursive lock.
  EXPECT_EQ(count_of(board(), "mutex: recursive lock"), 0);
}

TEST_F(Runtime, a_recursive_mutex_lock_warns_once) {
  run([] {
    static DEFINE_MUTEX(lock);
    mutex_lock(&lock);
    // A helper releases it after a while, so the recursive lock can finish.
    task_record* t = kthread_create([](void*) -> int {
      msleep(30);
      mutex_unlock(&lock);
      return 0;
    }, nullptr, -1, "rel");
    wake_up_process(t);
    mutex_lock(&lock);
    mutex_unlock(&lock);
    kthread_stop(t);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/locking:105\n"), 1);
  EXPECT_EQ(count_of(board(), "mutex: recursive lock\n"), 1);
}

TEST_F(Runtime, atomic_dec_and_mutex_lock_takes_the_mutex_only_at_zero) {
  run([] {
    static DEFINE_MUTEX(lock);
    volatile int counter = 3;
    EXPECT_EQ(atomic_dec_and_mutex_lock(&counter, &lock), 0);
    EXPECT_EQ(counter, 2);
    EXPECT_FALSE(mutex_is_locked(&lock));
    counter = 1;
    EXPECT_EQ(atomic_dec_and_mutex_lock(&counter, &lock), 1);
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(mutex_is_locked(&lock));
    mutex_unlock(&lock);
  });
}

std::atomic<int> readers_in{0};
int reader(void* p) {
  rw_semaphore* sem = static_cast<rw_semaphore*>(p);
  down_read(sem);
  ++readers_in;
  up_read(sem);
  return 0;
}
int writer(void* p) {
  rw_semaphore* sem = static_cast<rw_semaphore*>(p);
  down_write(sem);
  msleep(10);
  up_write(sem);
  return 0;
}

TEST_F(Runtime, a_waiting_writer_keeps_new_readers_out) {
  run([] {
    static rw_semaphore sem;
    init_rwsem(&sem);
    ASSERT_EQ(down_read_trylock(&sem), 1);  // free: a reader takes it
    EXPECT_EQ(sem.count, 1);
    up_read(&sem);
    down_read(&sem);
    task_record* w = kthread_create(writer, &sem, -1, "writer");
    wake_up_process(w);
    msleep(20);
    EXPECT_EQ(down_read_trylock(&sem), 0);  // readers only hold it, but a writer waits
    task_record* r = kthread_create(reader, &sem, -1, "reader");
    wake_up_process(r);
    msleep(20);
    EXPECT_EQ(readers_in.load(), 0);
    up_read(&sem);
    msleep(50);
    EXPECT_EQ(readers_in.load(), 1);
    EXPECT_EQ(sem.count, 0);
    EXPECT_EQ(down_write_trylock(&sem), 1);
    EXPECT_EQ(sem.count, -1);
    downgrade_write(&sem);
    EXPECT_EQ(sem.count, 1);
    EXPECT_EQ(down_read_trylock(&sem), 1);
    up_read(&sem);
    up_read(&sem);
    kthread_stop(w);
    kthread_stop(r);
  });
}

TEST_F(Runtime, counting_semaphore_trylock_and_timeout) {
  run([] {
    static semaphore sem;
    sema_init(&sem, 1);
    EXPECT_EQ(down_trylock(&sem), 0);
    EXPECT_EQ(down_trylock(&sem), 1);
    uint32_t start = GetTimerTicks();
    EXPECT_EQ(down_timeout(&sem, 0), -ETIME);
    EXPECT_EQ(GetTimerTicks() - start, 0u);
    start = GetTimerTicks();
    EXPECT_EQ(down_timeout(&sem, 5), -ETIME);
    EXPECT_GE(GetTimerTicks() - start, 5u);
    EXPECT_LE(GetTimerTicks() - start, 6u);
    up(&sem);
    EXPECT_EQ(down_timeout(&sem, 5), 0);
  });
}

TEST_F(Runtime, schedule_timeout_bounds) {
  run([] {
    EXPECT_EQ(schedule_timeout(MAX_SCHEDULE_TIMEOUT), MAX_SCHEDULE_TIMEOUT);  // running: returns at once
    EXPECT_EQ(schedule_timeout(0), 0);
    EXPECT_EQ(schedule_timeout(-5), 0);
    const uint32_t start = GetTimerTicks();
    EXPECT_EQ(schedule_timeout_uninterruptible(7), 0);
    EXPECT_GE(GetTimerTicks() - start, 7u);
    // A plain schedule with nobody to wake it ends after at most 100 ticks.
    const uint32_t s2 = GetTimerTicks();
    set_current_state(TASK_UNINTERRUPTIBLE);
    schedule();
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    EXPECT_LE(GetTimerTicks() - s2, 100u);
    EXPECT_GE(GetTimerTicks() - s2, 99u);
    // A zero timeout in a sleep state neither sleeps nor uses up a wake-up
    // that came before it (last here: that wake-up also raised the event).
    task_record* me = current_task();
    set_current_state(TASK_UNINTERRUPTIBLE);
    EXPECT_EQ(wake_up_process(me), 1);
    set_current_state(TASK_UNINTERRUPTIBLE);
    const uint32_t s0 = GetTimerTicks();
    EXPECT_EQ(schedule_timeout(0), 0);
    EXPECT_EQ(GetTimerTicks() - s0, 0u);
    EXPECT_EQ(me->state, TASK_RUNNING);
    EXPECT_EQ(me->woken, 1u);
  });
}

struct usleep_case {
  unsigned long min_us;
  uint64_t min_ns, max_ns;
};

TEST_F(Runtime, usleep_range_busy_waits_below_ten_ms_and_sleeps_from_there) {
  const usleep_case cases[] = {
      {9999, 9999000, 9999000 + 2000000},   // busy wait, in clock reads
      {10000, 10000000, 30000000},         // msleep(10): two ticks
      {10001, 20000000, 40000000},         // msleep(11): three ticks
  };
  run([&] {
    for (const usleep_case& c : cases) {
      const uint64_t start = GetClockNs();
      const uint32_t ticks = GetTimerTicks();
      usleep_range(c.min_us, c.min_us + 100);
      const uint64_t took = GetClockNs() - start;
      EXPECT_GE(took, c.min_ns) << c.min_us;
      EXPECT_LE(took, c.max_ns) << c.min_us;
      if (c.min_us < 10000) EXPECT_LE(GetTimerTicks() - ticks, 2u);
    }
  });
}

// ---- wait/wound -------------------------------------------------------------------

ww_mutex obj_a, obj_b;
std::atomic<int> done_count{0};
std::atomic<int> backoffs_old{0}, backoffs_young{0};

struct ww_arg {
  ww_mutex* first;
  ww_mutex* second;
  std::atomic<int>* backoffs;
  int start_delay_ms;
};

// Locks both objects in the given order under one context, backing off as
// the wait-die rule asks: drop everything, wait for the contended lock
// holding nothing, then take the rest.
int lock_both(void* p) {
  ww_arg* a = static_cast<ww_arg*>(p);
  msleep(a->start_delay_ms);
  ww_acquire_ctx ctx;
  ww_acquire_init(&ctx, &st_ww_class);
  ww_mutex* first = a->first;
  ww_mutex* second = a->second;
  EXPECT_EQ(ww_mutex_lock(first, &ctx), 0);
  msleep(30);  // the other context takes its first object meanwhile
  for (;;) {
    const int r = ww_mutex_lock(second, &ctx);
    if (r == 0) break;
    EXPECT_EQ(r, -EDEADLK);
    ++*a->backoffs;
    ww_mutex_unlock(first);
    EXPECT_EQ(ctx.acquired, 0u);
    EXPECT_EQ(ww_mutex_lock(second, &ctx), 0);  // holding nothing: waits
    ww_mutex* t = first;
    first = second;
    second = t;
  }
  EXPECT_EQ(ww_mutex_lock(first, &ctx), -EALREADY);
  EXPECT_EQ(ctx.acquired, 2u);
  msleep(10);
  ww_mutex_unlock(first);
  ww_mutex_unlock(second);
  EXPECT_EQ(ctx.acquired, 0u);
  ++done_count;
  return 0;
}

TEST_F(Runtime, opposite_lock_orders_end_with_both_done_and_the_younger_backing_off) {
  run([] {
    ww_mutex_init(&obj_a, &st_ww_class);
    ww_mutex_init(&obj_b, &st_ww_class);
    ww_arg older{&obj_a, &obj_b, &backoffs_old, 0};
    ww_arg younger{&obj_b, &obj_a, &backoffs_young, 5};
    task_record* t1 = kthread_create(lock_both, &older, -1, "ww_old");
    task_record* t2 = kthread_create(lock_both, &younger, -1, "ww_young");
    wake_up_process(t1);
    wake_up_process(t2);
    msleep(2000);
    EXPECT_EQ(done_count.load(), 2);
    EXPECT_EQ(backoffs_old.load(), 0);
    EXPECT_EQ(backoffs_young.load(), 1);
    EXPECT_FALSE(ww_mutex_is_locked(&obj_a));
    EXPECT_FALSE(ww_mutex_is_locked(&obj_b));
    kthread_stop(t1);
    kthread_stop(t2);
  });
}

std::atomic<int> young_got{-1};
int young_takes_held(void* p) {
  ww_acquire_ctx* ctx = static_cast<ww_acquire_ctx*>(p);
  young_got = ww_mutex_lock(&obj_a, ctx);  // holds nothing: waits even though younger
  ww_mutex_unlock(&obj_a);
  return 0;
}

TEST_F(Runtime, a_younger_context_holding_nothing_waits_for_an_older_holder) {
  run([] {
    ww_mutex_init(&obj_a, &st_ww_class);
    ww_acquire_ctx old_ctx, young_ctx;
    ww_acquire_init(&old_ctx, &st_ww_class);
    ww_acquire_init(&young_ctx, &st_ww_class);
    EXPECT_EQ(ww_mutex_lock(&obj_a, &old_ctx), 0);
    task_record* t = kthread_create(young_takes_held, &young_ctx, -1, "young");
    wake_up_process(t);
    msleep(30);
    EXPECT_EQ(young_got.load(), -1);
    ww_mutex_unlock(&obj_a);
    msleep(30);
    EXPECT_EQ(young_got.load(), 0);
    kthread_stop(t);
  });
}

// cond_resched_lock gives the lock up for a moment: an interrupt held back
// by the section is taken inside the call, and the caller has the section
// (interrupts masked) again when it returns 1.
std::atomic<int> irq_taken_in_section{-1};
std::atomic<int> irqs_seen{0};
int32_t note_section_irq(void*) {
  ++irqs_seen;
  return 1;
}

TEST_F(Runtime, cond_resched_lock_lets_a_held_back_interrupt_in_and_takes_the_lock_again) {
  irqs_seen = 0;
  run([&] {
    ASSERT_NE(AttachIntHandler(11, note_section_irq, nullptr), 0);
    DEFINE_SPINLOCK(lock);
    spin_lock(&lock);
    machine.raise_irq(11);
    ndelay(1000);  // device time runs, the interrupt waits for the section's end
    EXPECT_EQ(irqs_seen.load(), 0);
    EXPECT_EQ(cond_resched_lock(&lock), 1);
    EXPECT_EQ(irqs_seen.load(), 1) << "the lock was not given up";
    EXPECT_FALSE(schedtest::irqs_on()) << "the lock was not taken again";
    spin_unlock(&lock);
    EXPECT_TRUE(schedtest::irqs_on());
  });
}

}  // namespace
