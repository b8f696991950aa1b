// Work queues: the worker pool grows under load to its limit and shrinks
// after 500 idle ticks, highest number first; flush and cancel wait as they
// should; delayed work; kthread workers; irq work and its full table.
#include <atomic>

#include "fixture.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace {

using schedtest::count_of;
using schedtest::Runtime;
using namespace orv;

std::atomic<int> ran{0};
std::atomic<int> concurrent{0};
std::atomic<int> max_concurrent{0};

void slow_item(work_struct*) {
  const int now = ++concurrent;
  int m = max_concurrent.load();
  while (now > m && !max_concurrent.compare_exchange_weak(m, now)) {
  }
  msleep(100);
  --concurrent;
  ++ran;
}

TEST_F(Runtime, the_pool_grows_to_eight_under_load_and_shrinks_after_500_idle_ticks) {
  strlcpy(thread_name_prefix, "dov", sizeof thread_name_prefix);
  static workqueue_struct* wq;
  static work_struct items[12];
  run([] {
    wq = alloc_workqueue("igfx/%d", 0, 4, 0);
    ASSERT_NE(wq, nullptr);
    EXPECT_EQ(wq->workers, 0u);
    for (work_struct& w : items) {
      INIT_WORK(&w, slow_item);
      EXPECT_TRUE(queue_work(wq, &w));
    }
    EXPECT_FALSE(queue_work(wq, &items[11]));  // still pending: queued behind eight running items
    msleep(150);
    EXPECT_EQ(wq->workers, 8u);
    flush_workqueue(wq);
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(max_concurrent.load(), 8);
  });
  EXPECT_NE(thread_names().find("@dov-wq07,"), std::string::npos) << thread_names();
  machine.run_for_ms(4000);  // 400 idle ticks: all stay
  EXPECT_EQ(wq->workers, 8u);
  machine.run_for_ms(1200);  // past 500: the highest goes first
  EXPECT_LT(wq->workers, 8u);
  EXPECT_EQ(wq->worker[7], nullptr);
  EXPECT_EQ(thread_names().find("@dov-wq07,"), std::string::npos) << thread_names();
  machine.run_for_ms(60000);
  EXPECT_EQ(wq->workers, 0u);
  run([] {
    INIT_WORK(&items[0], slow_item);
    queue_work(wq, &items[0]);
    msleep(10);
    EXPECT_GE(wq->workers, 1u);
    EXPECT_NE(wq->worker[0], nullptr);  // the number that became free
    flush_work(&items[0]);
    destroy_workqueue(wq);
  });
}

struct ordered_case {
  const char* name;
  u32 flags;
  int max_active;
};

TEST_F(Runtime, ordered_and_single_queues_never_have_two_workers) {
  const ordered_case cases[] = {{"ordered", WQ_ORDERED, 0}, {"max1", 0, 1}};
  for (const ordered_case& c : cases) {
    max_concurrent = 0;
    run([&] {
      workqueue_struct* wq = alloc_workqueue("%s", c.flags, c.max_active, c.name);
      static work_struct items[4];
      for (work_struct& w : items) {
        INIT_WORK(&w, slow_item);
        queue_work(wq, &w);
      }
      flush_workqueue(wq);
      EXPECT_EQ(wq->max_workers, 1u) << c.name;
      EXPECT_LE(wq->workers, 1u) << c.name;
      EXPECT_EQ(max_concurrent.load(), 1) << c.name;
      destroy_workqueue(wq);
    });
  }
}

std::atomic<int> requeues{0};
work_struct self_requeue;
void requeue_item(work_struct* w) {
  msleep(20);
  if (++requeues < 50) queue_work(system_wq, w);
}

TEST_F(Runtime, flush_of_a_self_requeueing_item_waits_for_one_run_only) {
  run([] {
    INIT_WORK(&self_requeue, requeue_item);
    queue_work(system_wq, &self_requeue);
    msleep(5);
    EXPECT_TRUE(flush_work(&self_requeue));
    EXPECT_LE(requeues.load(), 3);
    cancel_work_sync(&self_requeue);  // queued or running: either way it stops re-queueing
    const int after = requeues.load();
    msleep(100);
    EXPECT_EQ(requeues.load(), after);
    EXPECT_FALSE(flush_work(&self_requeue));  // idle: nothing to wait for
    EXPECT_TRUE(queue_work(system_wq, &self_requeue));  // queueing works again
    cancel_work_sync(&self_requeue);
  });
}

// The ring of the last 256 completions tells a flusher whether its item
// ran: 255 completions of other items while it runs still leave the answer
// in the ring, so the flush waits for the item's own end.
std::atomic<int> slow_state{0};
std::atomic<int> others_ran{0};
work_struct slow_one;
work_struct others[255];
void slow_fn(work_struct*) {
  slow_state = 1;
  msleep(1000);
  slow_state = 2;
}
void other_fn(work_struct*) { ++others_ran; }
int queue_the_others(void*) {
  msleep(20);  // the flusher has taken its sequence number by now
  for (work_struct& w : others) {
    INIT_WORK(&w, other_fn);
    queue_work(system_unbound_wq, &w);
  }
  return 0;
}

TEST_F(Runtime, flush_waits_for_its_item_through_255_other_completions) {
  run([] {
    slow_state = 0;
    others_ran = 0;
    INIT_WORK(&slow_one, slow_fn);
    queue_work(system_wq, &slow_one);
    while (slow_state.load() == 0) msleep(1);
    task_record* t = kthread_create(queue_the_others, nullptr, -1, "others");
    wake_up_process(t);
    EXPECT_TRUE(flush_work(&slow_one));
    EXPECT_EQ(slow_state.load(), 2);
    flush_workqueue(system_unbound_wq);
    EXPECT_EQ(others_ran.load(), 255);
    kthread_stop(t);
  });
}

std::atomic<int> running_item{0};
work_struct long_item;
void long_run(work_struct*) {
  running_item = 1;
  msleep(100);
  running_item = 2;
}

TEST_F(Runtime, cancel_sync_of_a_running_item_waits_for_its_end) {
  run([] {
    INIT_WORK(&long_item, long_run);
    queue_work(system_unbound_wq, &long_item);
    while (running_item.load() == 0) msleep(1);
    EXPECT_EQ(work_busy(&long_item), 2u);
    EXPECT_FALSE(cancel_work(&long_item));  // not queued, and no wait for the run
    EXPECT_EQ(running_item.load(), 1);
    EXPECT_FALSE(cancel_work_sync(&long_item));
    EXPECT_EQ(running_item.load(), 2);
    EXPECT_EQ(work_busy(&long_item), 0u);
  });
}

// An item that cancels or flushes itself from its own function: both
// return at once with false.
std::atomic<int> self_calls{-1};
work_struct self_item;
void cancels_itself(work_struct* w) {
  const bool cancelled = cancel_work_sync(w);
  const bool flushed = flush_work(w);
  self_calls = (cancelled ? 1 : 0) | (flushed ? 2 : 0);
}

TEST_F(Runtime, an_item_that_cancels_or_flushes_itself_goes_on_at_once) {
  run([] {
    self_calls = -1;
    INIT_WORK(&self_item, cancels_itself);
    EXPECT_TRUE(queue_work(system_wq, &self_item));
    const uint32_t start = GetTimerTicks();
    while (self_calls.load() < 0 && GetTimerTicks() - start < 50) msleep(10);
    EXPECT_EQ(self_calls.load(), 0);
    EXPECT_EQ(work_busy(&self_item), 0u);
  });
}

std::atomic<uint32_t> delayed_ran_at{0};
delayed_work dwork;
void note_tick(work_struct*) { delayed_ran_at = GetTimerTicks(); }

TEST_F(Runtime, delayed_work_waits_its_ticks_and_can_be_moved_or_flushed) {
  run([] {
    INIT_DELAYED_WORK(&dwork, note_tick);
    jiffies_update();
    uint32_t start = jiffies;
    EXPECT_TRUE(queue_delayed_work(system_wq, &dwork, 20));
    EXPECT_FALSE(queue_delayed_work(system_wq, &dwork, 20));
    EXPECT_TRUE(mod_delayed_work(system_wq, &dwork, 5));  // pending before: true, timer moved
    msleep(150);
    EXPECT_GE(delayed_ran_at - start, 5u);
    EXPECT_LE(delayed_ran_at - start, 8u);
    delayed_ran_at = 0;
    EXPECT_TRUE(queue_delayed_work(system_wq, &dwork, 500));
    start = GetTimerTicks();
    EXPECT_TRUE(flush_delayed_work(&dwork));
    EXPECT_NE(delayed_ran_at.load(), 0u);
    EXPECT_LE(delayed_ran_at - start, 2u);
    EXPECT_TRUE(queue_delayed_work(system_wq, &dwork, 10));
    EXPECT_TRUE(cancel_delayed_work_sync(&dwork));
    delayed_ran_at = 0;
    msleep(200);
    EXPECT_EQ(delayed_ran_at.load(), 0u);
  });
}

// A delayed item whose timer callback takes its time before it queues the
// item (the real callback may block starting a worker): a cancel or a flush
// from another thread meanwhile finds the timer off its list and the item on
// no queue and in no worker, only the callback running.  The cancel returns
// once the callback has ended, with the item never run; the flush returns
// once the run the callback started has ended.  Both sleep meanwhile: a
// wait that returned at once would spin (and on a thread whose calls cost
// no virtual time, stop the clock with the callback unfinished).
std::atomic<int> slow_timer_state{0};
std::atomic<int> slow_timer_item_runs{0};
delayed_work slow_timer_dwork;
void slow_timer_fn(timer_list* t) {
  slow_timer_state = 1;
  msleep(50);
  delayed_work_timer_fn(t);
  slow_timer_state = 2;
}
void count_slow_timer_item(work_struct*) { ++slow_timer_item_runs; }

TEST_F(Runtime, cancel_or_flush_of_a_delayed_item_whose_timer_callback_runs_waits_for_the_callback) {
  struct Case {
    const char* name;
    bool flush;
  };
  for (const Case c : {Case{"cancel_delayed_work_sync", false}, Case{"flush_delayed_work", true}}) {
    SCOPED_TRACE(c.name);
    slow_timer_state = 0;
    slow_timer_item_runs = 0;
    int waiter_blocked = -1;   // the waiting thread, seen halfway through the callback
    run([&] {
      INIT_DELAYED_WORK(&slow_timer_dwork, count_slow_timer_item);
      slow_timer_dwork.timer.function = slow_timer_fn;
      EXPECT_TRUE(queue_delayed_work(system_wq, &slow_timer_dwork, 1));
      while (slow_timer_state.load() == 0) msleep(1);
      ASSERT_EQ(timer_running(), &slow_timer_dwork.timer);
      const uint32_t me = GetPid();
      machine.at_time(machine.now_ns() + 25'300'000, [&, me] {
        for (const sim::ThreadInfo& t : machine.threads())
          if (t.pid == me) waiter_blocked = t.blocked;
      });
      if (c.flush) {
        EXPECT_TRUE(flush_delayed_work(&slow_timer_dwork));
        EXPECT_EQ(slow_timer_item_runs.load(), 1) << "the flush returned before the run it waits for";
      } else {
        EXPECT_TRUE(cancel_delayed_work_sync(&slow_timer_dwork));   // pending until the callback queues it
        EXPECT_EQ(slow_timer_state.load(), 2) << "the cancel returned while the callback ran";
      }
      EXPECT_NE(timer_running(), &slow_timer_dwork.timer);
      msleep(100);
      EXPECT_EQ(slow_timer_item_runs.load(), c.flush ? 1 : 0);
      EXPECT_EQ(work_busy(&slow_timer_dwork.work), 0u);
    });
    EXPECT_EQ(waiter_blocked, 1) << "the waiting thread spun while the callback ran";
  }
}

std::atomic<int> kwork_runs{0};
void kwork_fn(kthread_work*) {
  msleep(10);
  ++kwork_runs;
}
std::atomic<int> kwork_self_done{0};
// Cancels and flushes itself on the worker's own thread: neither waits.
void kwork_self(kthread_work* w) {
  EXPECT_FALSE(kthread_cancel_work_sync(w));
  kthread_flush_work(w);
  ++kwork_self_done;
}

TEST_F(Runtime, a_kthread_worker_runs_its_items_in_order) {
  run([] {
    kthread_worker* worker = kthread_create_worker(0, "kcursor/%d", 0);
    ASSERT_FALSE(IS_ERR_OR_NULL(worker));
    static kthread_work a, b;
    kthread_init_work(&a, kwork_fn);
    kthread_init_work(&b, kwork_fn);
    EXPECT_TRUE(kthread_queue_work(worker, &a));
    EXPECT_FALSE(kthread_queue_work(worker, &a));
    EXPECT_TRUE(kthread_queue_work(worker, &b));
    kthread_flush_work(&a);
    EXPECT_GE(kwork_runs.load(), 1);
    kthread_flush_worker(worker);
    EXPECT_EQ(kwork_runs.load(), 2);
    EXPECT_TRUE(kthread_queue_work(worker, &a));
    EXPECT_TRUE(kthread_cancel_work_sync(&a));
    static kthread_work never, self;
    kthread_init_work(&never, kwork_fn);
    EXPECT_FALSE(kthread_cancel_work_sync(&never));  // never queued: no worker to wait for
    kthread_init_work(&self, kwork_self);
    kwork_self_done = 0;
    EXPECT_TRUE(kthread_queue_work(worker, &self));
    const uint32_t start = GetTimerTicks();
    while (!kwork_self_done.load() && GetTimerTicks() - start < 50) msleep(10);
    EXPECT_EQ(kwork_self_done.load(), 1);
    kthread_destroy_worker(worker);
    EXPECT_EQ(kwork_runs.load(), 2);
  });
}

std::atomic<int> irq_work_runs{0};
void irq_work_fn(irq_work*) { ++irq_work_runs; }

// With every slot taken the item cannot run: irq_work_queue says so.
TEST_F(Runtime, irq_work_with_every_slot_taken_is_refused_and_reported_false) {
  run([] {
    static irq_work items[66];
    for (irq_work& w : items) init_irq_work(&w, irq_work_fn);
    cpu::irq_disable();  // nothing runs meanwhile
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(irq_work_queue(&items[i])) << i;
    EXPECT_FALSE(irq_work_queue(&items[0]));   // pending
    EXPECT_FALSE(irq_work_queue(&items[64]));  // the 65th: dropped, and said so
    EXPECT_FALSE(irq_work_queue(&items[65]));
    EXPECT_FALSE(items[64].flags & 1);
    cpu::irq_enable();
    irq_work_sync(&items[63]);
    EXPECT_EQ(irq_work_runs.load(), 64);
    EXPECT_TRUE(irq_work_queue(&items[64]));  // room again
    irq_work_sync(&items[64]);
    EXPECT_EQ(irq_work_runs.load(), 65);
  });
  EXPECT_EQ(count_of(board(), "WARNING: at runtime/workqueue:756\n"), 1);
}

// Items queued where no worker can be started (interrupts disabled): ktimer
// starts the first worker, and each worker that takes an item while more
// wait and none is idle starts the next, so the pool does not wait for
// ktimer to add its workers one by one.
void backlog_item(work_struct*) { msleep(300); }

TEST_F(Runtime, a_backlog_queued_with_interrupts_off_gets_its_workers_from_the_workers) {
  run([] {
    static work_struct items[8];
    workqueue_struct* wq = alloc_workqueue("igfx/%d", 0, 4, 0);
    ASSERT_NE(wq, nullptr);
    cpu::irq_disable();
    for (work_struct& w : items) {
      INIT_WORK(&w, backlog_item);
      EXPECT_TRUE(queue_work(wq, &w));
    }
    EXPECT_EQ(wq->workers, 0u);
    cpu::irq_enable();
    msleep(120);  // a worker start takes a tick: all eight are there by now
    EXPECT_EQ(wq->workers, 8u);
    flush_workqueue(wq);
    destroy_workqueue(wq);
  });
}

// Start-up of the work queues fails with -12 when either system queue
// cannot be made.  The runtime is already up here: the handles are put back
// after each attempt.
TEST_F(Runtime, workqueue_init_fails_when_either_system_queue_cannot_be_made) {
  for (const u64 which : {1u, 2u}) {
    run([&] {
      workqueue_struct* const saved[] = {system_wq, system_highpri_wq, system_long_wq, system_unbound_wq,
                                         system_freezable_wq, system_power_efficient_wq,
                                         system_freezable_power_efficient_wq};
      slab_fail_at = slab_allocations + which;
      EXPECT_EQ(workqueue_init(), -ENOMEM) << "allocation " << which;
      slab_fail_at = 0;
      system_wq = saved[0];
      system_highpri_wq = saved[1];
      system_long_wq = saved[2];
      system_unbound_wq = saved[3];
      system_freezable_wq = saved[4];
      system_power_efficient_wq = saved[5];
      system_freezable_power_efficient_wq = saved[6];
    });
  }
}

work_struct from_irq;
std::atomic<int> from_irq_ran{0};
void from_irq_fn(work_struct*) { ++from_irq_ran; }
int32_t queue_from_irq(void*) {
  queue_work(system_unbound_wq, &from_irq);
  return 1;
}

TEST_F(Runtime, work_queued_from_an_interrupt_runs_once_ktimer_starts_a_worker) {
  run([&] {
    INIT_WORK(&from_irq, from_irq_fn);
    ASSERT_NE(AttachIntHandler(12, queue_from_irq, nullptr), 0);
    EXPECT_EQ(system_unbound_wq->workers, 0u);
    machine.raise_irq(12);
    const uint32_t start = GetTimerTicks();
    while (!from_irq_ran.load() && GetTimerTicks() - start < 10) Delay(1);
    EXPECT_EQ(from_irq_ran.load(), 1);
    EXPECT_LE(GetTimerTicks() - start, 3u);
  });
}

}  // namespace
