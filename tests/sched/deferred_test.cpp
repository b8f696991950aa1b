// Tasklets, RCU and SRCU: where and when deferred functions run.
#include <atomic>

#include "fixture.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/preempt.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/srcu.h"
#include "include/kernel/timer.h"

namespace {

using schedtest::count_of;
using schedtest::Runtime;
using namespace orv;

// The counters below are this file's own; tests run several to a process, so
// each test starts them afresh.
void reset_counters();
// The counters are zeroed before the base brings the runtime up, so no thread of the new machine
// can run while they still hold an earlier test's values. The shared tasklets and ss are not
// covered here: each test that uses one initialises it itself.
class Deferred : public Runtime {
 protected:
  void SetUp() override {
    reset_counters();
    Runtime::SetUp();
  }
};

std::atomic<int> tl_runs{0};
std::atomic<task_record*> tl_ran_on{nullptr};
// Records the calling task beside the count, so a test can tell a run on ksoftirqd from a run on
// the thread that enabled bottom halves.
void tl_fn(unsigned long) {
  ++tl_runs;
  tl_ran_on = current_task();
}

// At namespace scope because the handler is attached with a null argument and reaches the tasklet
// only by this name.
tasklet_struct irq_tl;
int32_t schedule_tl(void*) {
  tasklet_schedule(&irq_tl);
  return 1;
}

TEST_F(Deferred, a_tasklet_scheduled_from_an_interrupt_runs_on_ksoftirqd_within_a_tick) {
  run([&] {
    tasklet_init(&irq_tl, tl_fn, 0);
    ASSERT_NE(AttachIntHandler(13, schedule_tl, nullptr), 0);
    machine.raise_irq(13);
    // The 5-tick limit only keeps a tasklet that never runs from hanging the loop; the bound under
    // test is the single tick checked after it.
    const uint32_t start = GetTimerTicks();
    while (!tl_runs.load() && GetTimerTicks() - start < 5) Delay(1);
    EXPECT_EQ(tl_runs.load(), 1);
    EXPECT_LE(GetTimerTicks() - start, 1u);
    ASSERT_NE(tl_ran_on.load(), nullptr);
    EXPECT_STREQ(tl_ran_on.load()->comm, "ksoftirqd");
  });
}

TEST_F(Deferred, a_tasklet_scheduled_with_bottom_halves_off_runs_at_local_bh_enable) {
  run([] {
    static tasklet_struct t;
    tasklet_init(&t, tl_fn, 0);
    local_bh_disable();
    tasklet_schedule(&t);
    msleep(30);  // ksoftirqd sees bottom halves disabled and waits
    EXPECT_EQ(tl_runs.load(), 0);
    // Nothing sleeps between this call and the checks, so the tasklet must have run inside
    // local_bh_enable, on the calling thread.
    local_bh_enable();
    EXPECT_EQ(tl_runs.load(), 1);
    EXPECT_EQ(tl_ran_on.load(), current_task());
    EXPECT_EQ(context_count & SOFTIRQ_MASK, 0u);
  });
}

TEST_F(Deferred, a_disabled_tasklet_stays_scheduled_until_enabled_then_runs_once) {
  run([] {
    static tasklet_struct t;
    tasklet_init(&t, tl_fn, 0);
    tasklet_disable_nosync(&t);
    tasklet_schedule(&t);
    // The scheduled bit is already set, so this call adds no second run: the count after enabling
    // is 1, not 2.
    tasklet_schedule(&t);
    msleep(50);
    EXPECT_EQ(tl_runs.load(), 0);
    // Bit 0 is the scheduled bit. It stays set while the tasklet is disabled, which is how the
    // pending run survives until tasklet_enable.
    EXPECT_TRUE(t.state & 1);
    tasklet_enable(&t);
    msleep(30);
    EXPECT_EQ(tl_runs.load(), 1);
    EXPECT_EQ(t.state, 0u);
    // The running bit works as a lock: the first try takes it, the second fails, and after an
    // unlock it can be taken again.
    EXPECT_TRUE(tasklet_trylock(&t));
    EXPECT_FALSE(tasklet_trylock(&t));
    tasklet_unlock(&t);
    EXPECT_TRUE(tasklet_trylock(&t));
    tasklet_unlock(&t);
  });
}

TEST_F(Deferred, tasklet_kill_waits_for_a_scheduled_tasklet_and_leaves_it_idle) {
  run([] {
    static tasklet_struct t;
    tasklet_init(&t, tl_fn, 0);
    tasklet_kill(&t);  // idle: at once
    tasklet_schedule(&t);
    // The count is read straight after the kill, without a sleep, so it shows that the kill let
    // the pending run finish rather than dropping it.
    tasklet_kill(&t);
    EXPECT_EQ(tl_runs.load(), 1);
    EXPECT_EQ(t.state, 0u);
  });
}

TEST_F(Deferred, a_listed_tasklet_without_its_scheduled_bit_is_not_called_and_warns_once) {
  run([] {
    static tasklet_struct t;
    tasklet_init(&t, tl_fn, 0);
    // With bottom halves off the tasklet stays queued, which leaves time to clear its bit before
    // the list is processed.
    local_bh_disable();
    tasklet_schedule(&t);
    t.state = t.state & ~1ul;  // the owner cleared it while queued
    local_bh_enable();
    EXPECT_EQ(tl_runs.load(), 0);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/softirq:64\n"), 1);
  EXPECT_EQ(count_of(board(), "orvdrm: tasklet SCHED state not set: func "), 1);
}

// tasklet_unlock_spin_wait polls the running bit: with sleeping allowed it
// sleeps a tick per try until the holder (here a timer on "ktimer") clears
// it; a tasklet that is not running lets it return at once, also with
// interrupts masked.
tasklet_struct spin_tl;
void unlock_spin_tl(timer_list*) { tasklet_unlock(&spin_tl); }

TEST_F(Deferred, tasklet_unlock_spin_wait_sleeps_until_the_running_bit_is_cleared) {
  run([] {
    static timer_list release;
    tasklet_init(&spin_tl, tl_fn, 0);
    const uint32_t t0 = GetTimerTicks();
    tasklet_unlock_spin_wait(&spin_tl);  // not running
    cpu::irq_disable();
    tasklet_unlock_spin_wait(&spin_tl);  // not running, no sleep allowed
    cpu::irq_enable();
    EXPECT_EQ(GetTimerTicks() - t0, 0u);
    // Takes the running bit by hand. The tasklet is never scheduled in this test, so tl_runs stays
    // 0 to the end.
    ASSERT_TRUE(tasklet_trylock(&spin_tl));
    timer_setup(&release, unlock_spin_tl, 0);
    // Brings jiffies up to date before the expiry is computed from it; a stale value would make
    // the timer due early and break the lower bound of 5 ticks.
    jiffies_update();
    const uint32_t start = GetTimerTicks();
    mod_timer(&release, jiffies + 5);
    tasklet_unlock_spin_wait(&spin_tl);
    EXPECT_EQ(spin_tl.state & (1ul << TASKLET_STATE_RUN), 0u);
    EXPECT_GE(GetTimerTicks() - start, 5u);
    EXPECT_LE(GetTimerTicks() - start, 7u);
    EXPECT_EQ(tl_runs.load(), 0);
  });
}

// ---- RCU ------------------------------------------------------------------------

std::atomic<int> cb_runs{0};
std::atomic<uint32_t> cb_ran_at{0};
rcu_head head;
void rcu_cb(rcu_head*) {
  ++cb_runs;
  cb_ran_at = GetTimerTicks();
}

std::atomic<int> leave_a{0}, leave_b{0};
// Stays inside one read section until the flag p points to is set. It does not look at
// kthread_should_stop, so the flag must be set before kthread_stop, or the stop would wait
// forever.
int reader_until(void* p) {
  std::atomic<int>* leave = static_cast<std::atomic<int>*>(p);
  rcu_read_lock();
  while (!leave->load()) msleep(10);  // a read section may sleep
  rcu_read_unlock();
  return 0;
}

TEST_F(Deferred, an_rcu_callback_runs_only_after_every_reader_left) {
  run([] {
    task_record* a = kthread_create(reader_until, &leave_a, -1, "reader_a");
    task_record* b = kthread_create(reader_until, &leave_b, -1, "reader_b");
    wake_up_process(a);
    wake_up_process(b);
    msleep(20);
    EXPECT_EQ(rcu_readers(), 2u);
    call_rcu(&head, rcu_cb);
    msleep(100);
    EXPECT_EQ(cb_runs.load(), 0);
    leave_a = 1;
    msleep(100);
    EXPECT_EQ(cb_runs.load(), 0);  // one reader still inside
    // Read before the flag is set, so the measured delay covers the reader's whole way out.
    const uint32_t told_at = GetTimerTicks();
    leave_b = 1;
    msleep(50);
    EXPECT_EQ(cb_runs.load(), 1);
    EXPECT_LE(cb_ran_at.load() - told_at, 3u);  // the reader sleeps up to a tick before it leaves
    kthread_stop(a);
    kthread_stop(b);
  });
}

TEST_F(Deferred, rcu_barrier_and_synchronize_rcu) {
  run([] {
    const uint32_t before = rcu_batches_completed();
    rcu_barrier();  // an empty list still waits for two passes without readers
    EXPECT_GE(rcu_batches_completed() - before, 2u);
    call_rcu(&head, rcu_cb);
    // The callback was queued before the barrier, so its run can be checked at once, without a
    // sleep.
    rcu_barrier();
    EXPECT_EQ(cb_runs.load(), 1);
    synchronize_rcu();
  });
}

// ---- SRCU -------------------------------------------------------------------------

srcu_struct ss;

TEST_F(Deferred, synchronize_srcu_without_readers_moves_the_counter_by_two) {
  run([] {
    init_srcu_struct(&ss);
    // The cookie stands for a grace period that has not passed yet: polling it fails now and
    // succeeds after synchronize_srcu.
    const unsigned long cookie = get_state_synchronize_srcu(&ss);
    EXPECT_FALSE(poll_state_synchronize_srcu(&ss, cookie));
    synchronize_srcu(&ss);
    EXPECT_EQ(ss.srcu_idx, 2u);
    EXPECT_TRUE(poll_state_synchronize_srcu(&ss, cookie));
    cleanup_srcu_struct(&ss);
  });
  EXPECT_EQ(count_of(board(), "kernel/rcu/srcutiny"), 0);
}

std::atomic<int> srcu_done{0};
// Sets the flag only once synchronize_srcu has returned, so srcu_done at 0 means the grace period
// is still open.
int srcu_sync(void*) {
  synchronize_srcu(&ss);
  srcu_done = 1;
  return 0;
}

TEST_F(Deferred, an_old_srcu_reader_delays_the_grace_period_a_new_one_does_not) {
  run([] {
    init_srcu_struct(&ss);
    const int old_slot = srcu_read_lock(&ss);
    task_record* t = kthread_create(srcu_sync, nullptr, -1, "srcu_sync");
    wake_up_process(t);
    msleep(50);
    EXPECT_EQ(srcu_done.load(), 0);
    // The index goes from 0 to 1 while the grace period waits and reaches 2 when it is over. While
    // it is odd, new readers are counted in the other slot, so they cannot prolong the wait.
    EXPECT_EQ(ss.srcu_idx & 1, 1u);  // waiting for the old slot
    const int new_slot = srcu_read_lock(&ss);
    EXPECT_NE(new_slot, old_slot);
    srcu_read_unlock(&ss, old_slot);
    msleep(30);
    EXPECT_EQ(srcu_done.load(), 1);  // the new reader did not hold it back
    srcu_read_unlock(&ss, new_slot);
    // The thread must be gone before the cleanup, since it works on ss.
    kthread_stop(t);
    cleanup_srcu_struct(&ss);
  });
  EXPECT_EQ(count_of(board(), "kernel/rcu/srcutiny"), 0);
}

TEST_F(Deferred, cleanup_with_a_reader_inside_warns) {
  run([] {
    init_srcu_struct(&ss);
    // The slot is dropped on purpose: this reader never leaves, so the cleanup finds it inside.
    srcu_read_lock(&ss);
    cleanup_srcu_struct(&ss);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at kernel/rcu/srcutiny:82\n"), 1);
}

// Defined after all the counters it clears; a counter added to the tests above needs a line here
// too.
void reset_counters() {
  tl_runs = 0;
  tl_ran_on = nullptr;
  cb_runs = 0;
  cb_ran_at = 0;
  leave_a = 0;
  leave_b = 0;
  srcu_done = 0;
}

}  // namespace

namespace {

using schedtest::Runtime;

DEFINE_STATIC_SRCU(static_ss);

// Uses the plain Runtime fixture, as it touches none of the counters.
TEST_F(Runtime, a_statically_initialised_srcu_structure_works_without_init) {
  run([] {
    const int slot = orv::srcu_read_lock(&static_ss);
    orv::srcu_read_unlock(&static_ss, slot);
    orv::synchronize_srcu(&static_ss);
    // One grace period moves the index from 0 to 2, as it does for a structure set up by
    // init_srcu_struct.
    EXPECT_EQ(static_ss.srcu_idx, 2u);
    orv::cleanup_srcu_struct(&static_ss);
  });
  EXPECT_EQ(schedtest::count_of(board(), "kernel/rcu/srcutiny"), 0);
}

}  // namespace
