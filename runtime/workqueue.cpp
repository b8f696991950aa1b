// Work queues on runtime threads, delayed and RCU work, kthread workers and
// irq work.  A work item never runs on two workers at once, in any queue;
// flushers find an item's next completion in a ring of the last 256.
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/cpu.h"
#include "runtime/os/lockcheck.h"

namespace orv {

// Runs queued functions on threads that are created on demand and retire when idle. Queueing marks
// an item pending, appends it to its queue's list and wakes the workers; a worker takes it off,
// publishes it in its running slot, calls it and records the end for flushers. Delayed and RCU
// items reach the same list from a timer or an RCU callback. Shared state is changed with
// interrupts masked, while creating threads, calling items and waiting happen outside those
// sections. Kthread workers are a separate scheme with one thread each, and irq work is funnelled
// through one ordinary work item.
constinit workqueue_struct* system_wq = nullptr;
constinit workqueue_struct* system_highpri_wq = nullptr;
constinit workqueue_struct* system_long_wq = nullptr;
constinit workqueue_struct* system_unbound_wq = nullptr;
constinit workqueue_struct* system_freezable_wq = nullptr;
constinit workqueue_struct* system_power_efficient_wq = nullptr;
constinit workqueue_struct* system_freezable_power_efficient_wq = nullptr;

namespace {

constexpr u32 kRingSize = 256;
// Bits of context_count that forbid sleeping; with one of them set maybe_start_worker does not
// create a thread.
constexpr u32 kNoSleepContext = 0xffff00;

// One finished run. The item pointer serves for comparison only and is never followed, since an
// item may have freed itself in its function.
struct completion_record {
  work_struct* item;
  u32 seq;
};

constinit list_head workqueue_list = LIST_HEAD_INIT(workqueue_list);
constinit wait_queue_head workqueue_flush_wait = {{}, LIST_HEAD_INIT(workqueue_flush_wait.head)};
constinit completion_record work_completion_ring[kRingSize] = {};
constinit volatile u32 work_done_seq = 0;

// Hands a new thread its queue and slot number. It is allocated by start_worker and freed by
// worker_thread once both values have been copied.
struct worker_start {
  workqueue_struct* wq;
  u32 number;
};

// Whether any worker of any queue runs the item now.  Interrupts disabled.
bool running_anywhere(const work_struct* work) {
  list_head* pos;
  list_for_each(pos, &workqueue_list) {
    workqueue_struct* wq = list_entry(pos, workqueue_struct, link);
    // Looks at every slot, used or not. Slots without a running item hold null and match nothing.
    for (u32 i = 0; i < kWorkqueueMaxWorkers; ++i)
      if (wq->running[i] == work) return true;
  }
  return false;
}

// A node that is on no list points to itself, so items must be initialised before first use and
// unlinked with list_del_init.
bool queued(const work_struct* work) { return work->entry.next != &work->entry; }

// First item of the queue that no worker runs now.  Interrupts disabled.
work_struct* first_runnable(workqueue_struct* wq) {
  // An item queued again while it still runs stays in the list and is passed over, so items behind
  // it may overtake it. This is how two runs of one item are kept from overlapping.
  list_head* pos;
  list_for_each(pos, &wq->work_list) {
    work_struct* w = list_entry(pos, work_struct, entry);
    if (!running_anywhere(w)) return w;
  }
  return nullptr;
}

void wake_workers(workqueue_struct* wq) {
  for (task_record* t : wq->worker)
    if (t) wake_up_process(t);
}

// Appends the item and wakes the queue's workers.  Interrupts disabled.
void insert_work(workqueue_struct* wq, work_struct* work) {
  list_add_tail(&work->entry, &wq->work_list);
  wake_workers(wq);
}

int worker_thread(void* arg);

void start_worker(workqueue_struct* wq) {
  u32 number;
  {
    irq_masked masked;
    if (wq->starting || wq->dying || wq->workers >= wq->max_workers) return;
    // Claims the right to add a worker. While starting is set no second caller gets past the test
    // and the last worker does not retire, so the number read here stays the next free slot
    // through the unmasked part, where the allocation and the thread creation may sleep.
    wq->starting = 1;
    number = wq->workers;
  }
  worker_start* start = static_cast<worker_start*>(kmalloc(sizeof(worker_start), GFP_KERNEL));
  task_record* t = start ? kthread_create(worker_thread, start, -1, "%s/%u", wq->name, number) : nullptr;
  if (IS_ERR_OR_NULL(t)) {
    kfree(start);
    irq_masked masked;
    // The claim is given back on failure, or the queue could never grow again. Items already
    // queued stay in the list.
    wq->starting = 0;
    return;
  }
  // Filled in after the thread is created but before it is woken: it does not enter worker_thread
  // until wake_up_process below.
  start->wq = wq;
  start->number = number;
  {
    irq_masked masked;
    wq->worker[number] = t;
    wq->running[number] = nullptr;
    ++wq->workers;
    wq->starting = 0;
  }
  wake_up_process(t);
}

void maybe_start_worker(workqueue_struct* wq) {
  // An idle worker has been woken by insert_work already and will take the item.
  if (wq->idle || wq->workers >= wq->max_workers) return;
  // Creating a thread may sleep, so nothing is started from a context that forbids it or with
  // interrupts off. The item then stays in the list, and workqueue_wake_pending starts a worker
  // when it is next called.
  if (context_count & kNoSleepContext) return;
  if (!(cpu::save_flags() & cpu::kFlagsIF)) return;
  start_worker(wq);
}

int worker_thread(void* arg) {
  worker_start* start = static_cast<worker_start*>(arg);
  workqueue_struct* wq = start->wq;
  const u32 number = start->number;
  kfree(start);
  task_record* me = current_task();
  for (;;) {
    work_struct* work;
    bool want_more = false;
    {
      irq_masked masked;
      work = first_runnable(wq);
      if (work) {
        // Unlinking the item, publishing it as running and clearing WORK_PENDING form one masked
        // step, so a flusher or canceller never finds it neither queued nor running. The flag is
        // cleared before the function runs, which allows the item to be queued again from then on,
        // even by itself.
        list_del_init(&work->entry);
        wq->running[number] = work;
        work->data &= ~WORK_PENDING;
        // More work waits, nobody is idle and there is room. With three items queued at once,
        // worker 0 takes the first and starts worker 1, which takes the second and starts worker
        // 2.
        want_more = first_runnable(wq) && wq->idle == 0 && wq->workers < wq->max_workers;
      } else if (!wq->dying) {
        // Counted idle and marked sleeping in the same masked section that found no work. An item
        // inserted right after it sets the thread running again, and the sleep below ends at once.
        ++wq->idle;
        me->state = TASK_INTERRUPTIBLE;
      }
    }
    if (work) {
      // Comes before the item runs, because the item may block for long and the others should not
      // wait for it.
      if (want_more) start_worker(wq);
      // The item may free itself: its function is what the check knows it by.
      const work_func_t func = work->func;
      lockcheck::work_begin(wq, reinterpret_cast<const void*>(func));
      func(work);
      lockcheck::work_end(wq, reinterpret_cast<const void*>(func));
      {
        irq_masked masked;
        wq->running[number] = nullptr;
        // From here on the item is used only as an address. Slots are reused in turn: run 256 goes
        // to slot 0, run 257 to slot 1, over the record of run 1.
        const u32 seq = work_done_seq + 1;
        work_done_seq = seq;
        work_completion_ring[seq % kRingSize] = {work, seq};
      }
      wake_up_all(&workqueue_flush_wait);
      // Looks for more work before sleeping, which also picks up an item that was queued again
      // during its own run.
      continue;
    }
    if (wq->dying) return 0;
    const long left = schedule_timeout(kWorkerIdleTicks);
    bool retire;
    {
      irq_masked masked;
      --wq->idle;
      // Only the highest-numbered worker may retire, and only after a full idle period without
      // work. Slots 0 to workers - 1 thus stay filled: of three workers, number 2 leaves first and
      // workers becomes 2, the number the next one started will get.
      retire = left == 0 && !wq->dying && !wq->starting && number + 1 == wq->workers && !first_runnable(wq) &&
               !me->should_stop;
      if (retire) {
        wq->worker[number] = nullptr;
        wq->workers = number;
      }
    }
    if (retire) {
      put_task_record(me);  // the queue's handle: the record goes when the thread ends
      return 0;
    }
  }
}

// Takes an item off its timer and its list.  Interrupts disabled.
bool grab_work(work_struct* work, timer_list* timer) {
  bool was = false;
  // An armed timer, a place in a list or the pending flag alone each count as pending. The last
  // case covers RCU work that is still waiting for its callback, which neither of the first two
  // tests sees.
  if (timer && del_timer(timer)) was = true;
  if (queued(work)) {
    list_del_init(&work->entry);
    was = true;
  }
  if (work->data & WORK_PENDING) was = true;
  return was;
}

bool cancel_common(work_struct* work, timer_list* timer, bool wait, const void* site) {
  if (wait && current_work() != work) lockcheck::wait_work(reinterpret_cast<const void*>(work->func), site);
  bool was;
  {
    irq_masked masked;
    // A plain cancel does not interfere with one that is already under way.
    if (!wait && (work->data & WORK_CANCELLING)) return false;
    // The two flags close every way back in: WORK_PENDING makes the queueing functions return
    // false, and WORK_CANCELLING stops the timer and RCU callbacks and mod_delayed_work_on. An
    // item that queues itself therefore cannot restart while its running call is waited for.
    work->data |= WORK_CANCELLING;
    was = grab_work(work, timer);
    work->data |= WORK_PENDING;
  }
  // An item that cancels itself must not wait for its own end, which would never come.
  if (wait && current_work() != work) {
    // Busy while a worker runs the item or its timer's callback runs now:
    // the wait sleeps a tick at a time until neither holds (the callback's
    // end wakes nobody, and a wait that returned at once would keep the
    // timer thread from ever finishing it).
    auto busy = [&] {
      irq_masked masked;
      return running_anywhere(work) || (timer && timer_running() == timer);
    };
    while (busy()) wait_event_timeout(workqueue_flush_wait, !busy(), 1);
  }
  irq_masked masked;
  // Opens the item for queueing again. The result tells whether it was pending, not whether it was
  // running.
  work->data &= ~(WORK_PENDING | WORK_CANCELLING);
  return was;
}

bool done_since(const work_struct* work, u32 seq) {
  irq_masked masked;
  if (work_done_seq - seq > kRingSize - 1) return true;
  for (const completion_record& r : work_completion_ring)
    if (r.item == work && static_cast<s32>(r.seq - seq) > 0) return true;
  // Covers items that leave no record, such as one cancelled while it was queued; without this its
  // flusher would go on waiting.
  return !queued(work) && !running_anywhere(work);
}

// Idle means that nothing is listed and nothing runs. Delayed items whose timer has not fired are
// in neither place and do not count.
bool queue_idle(workqueue_struct* wq) {
  irq_masked masked;
  if (!list_empty(&wq->work_list)) return false;
  for (work_struct* w : wq->running)
    if (w) return false;
  return true;
}

// ---- irq work ------------------------------------------------------------------------

constinit irq_work* irq_work_slots[kIrqWorkSlots] = {};
constinit bool irq_work_full_warned = false;

void irq_work_run(work_struct*) {
  for (irq_work*& slot : irq_work_slots) {
    irq_work* item;
    {
      // The slot and the flag are released before the call, so the function may queue the same
      // item again or free it. Interrupts are unmasked while it runs.
      irq_masked masked;
      item = slot;
      slot = nullptr;
      if (item) item->flags &= ~1u;
    }
    if (item) item->func(item);
  }
}

// One item serves all the slots; however many irq_work_queue calls come before it starts, a single
// run drains them.
constinit work_struct irq_work_runner = {WORK_DATA_INIT, LIST_HEAD_INIT(irq_work_runner.entry), irq_work_run};

// ---- kthread workers -----------------------------------------------------------------

constinit wait_queue_head kthread_worker_flush_wait = {{}, LIST_HEAD_INIT(kthread_worker_flush_wait.head)};

int kthread_worker_fn(void* arg) {
  kthread_worker* worker = static_cast<kthread_worker*>(arg);
  task_record* me = current_task();
  for (;;) {
    // The state is set before the stop flag and the list are tested. A stop request or a new item
    // that arrives after the tests sets the thread running again, and schedule() returns instead
    // of losing the wake-up.
    me->state = TASK_INTERRUPTIBLE;
    // Tested ahead of the list, so a stopped thread leaves the remaining items unrun;
    // kthread_destroy_worker flushes first for that reason.
    if (me->should_stop) {
      me->state = TASK_RUNNING;
      return 0;
    }
    kthread_work* work = nullptr;
    {
      irq_masked masked;
      if (!list_empty(&worker->work_list)) {
        work = list_first_entry(&worker->work_list, kthread_work, node);
        // The move from the list to current_work is one masked step, so the busy tests of the
        // flush functions see the item in one place or the other.
        list_del_init(&work->node);
        worker->current_work = work;
      }
    }
    if (!work) {
      schedule();
      continue;
    }
    me->state = TASK_RUNNING;
    // Copied because the item may free itself, and the address is needed again after the call.
    const kthread_work_func_t func = work->func;
    lockcheck::work_begin(worker, reinterpret_cast<const void*>(func));
    func(work);
    lockcheck::work_end(worker, reinterpret_cast<const void*>(func));
    {
      irq_masked masked;
      worker->current_work = nullptr;
    }
    wake_up_all(&kthread_worker_flush_wait);
  }
}

}  // namespace

// ---- work items ----------------------------------------------------------------------------

void INIT_WORK(work_struct* work, work_func_t func) {
  // Must not be applied to an item that is queued or running: it drops the flags and makes the
  // node point to itself while its neighbours still refer to it.
  work->data = WORK_DATA_INIT;
  INIT_LIST_HEAD(&work->entry);
  work->func = func;
}

void INIT_DELAYED_WORK(delayed_work* dwork, work_func_t func) {
  INIT_WORK(&dwork->work, func);
  timer_setup(&dwork->timer, delayed_work_timer_fn, 0);
  // Remains null until the item is first queued; flush_delayed_work falls back to system_wq in
  // that case.
  dwork->wq = nullptr;
}

void INIT_RCU_WORK(rcu_work* rwork, work_func_t func) {
  INIT_WORK(&rwork->work, func);
  rwork->wq = nullptr;
}

// ---- queues ----------------------------------------------------------------------------------

workqueue_struct* alloc_workqueue(const char* fmt, u32 flags, int max_active, ...) {
  workqueue_struct* wq = static_cast<workqueue_struct*>(kzalloc(sizeof(workqueue_struct), GFP_KERNEL));
  if (!wq) return nullptr;
  va_list args;
  va_start(args, max_active);
  vsnprintf(wq->name, sizeof wq->name, fmt, args);
  va_end(args);
  lockcheck::queue_init(wq, wq->name);
  wq->flags = flags;
  // The limit is either one worker or the full number: max_active of 0 or 4 gives
  // kWorkqueueMaxWorkers, while 1 or WQ_ORDERED gives one worker, which runs the items one at a
  // time. No thread is made here; the first queued item starts it.
  wq->max_workers = (flags & WQ_ORDERED) || max_active == 1 ? 1 : kWorkqueueMaxWorkers;
  INIT_LIST_HEAD(&wq->work_list);
  irq_masked masked;
  // Linked last, when the lists and limits are valid, because running_anywhere, current_work and
  // others walk this list.
  list_add_tail(&wq->link, &workqueue_list);
  return wq;
}

// The caller must first stop everything that could still queue here. An armed delayed item is not
// waited for by the flush, yet it holds a pointer to this queue that its timer callback would use
// after the free.
void destroy_workqueue(workqueue_struct* wq) {
  // Waits for every item the queue runs, as a flush does.
  lockcheck::wait_queue(wq, __builtin_return_address(0));
  flush_workqueue(wq);
  // Set after the flush: workers that find no work now exit instead of going idle, and no new one
  // is started or retires.
  wq->dying = 1;
  for (u32 i = 0; i < kWorkqueueMaxWorkers; ++i) {
    task_record* t;
    {
      // Each handle is taken out of its slot first, then stopped outside the masked section, since
      // stopping waits for the thread. All threads have left the queue's memory before it is
      // freed.
      irq_masked masked;
      t = wq->worker[i];
      wq->worker[i] = nullptr;
    }
    if (t) kthread_stop(t);
  }
  {
    irq_masked masked;
    list_del(&wq->link);
  }
  kfree(wq);
}

bool queue_work_on(int, workqueue_struct* wq, work_struct* work) {
  {
    irq_masked masked;
    // An item that is pending but has not started is not queued a second time, so several requests
    // merge into one run.
    if (work->data & WORK_PENDING) return false;
    work->data |= WORK_PENDING;
    insert_work(wq, work);
  }
  maybe_start_worker(wq);
  return true;
}

bool queue_delayed_work_on(int, workqueue_struct* wq, delayed_work* dwork, unsigned long ticks) {
  {
    irq_masked masked;
    if (dwork->work.data & WORK_PENDING) return false;
    dwork->work.data |= WORK_PENDING;
    // The timer callback receives only the timer, so the target queue is kept in the item. With a
    // delay the item stays off the list but counts as pending; with 0 ticks no timer is involved.
    dwork->wq = wq;
    if (ticks) {
      mod_timer(&dwork->timer, jiffies + static_cast<u32>(ticks));
      return true;
    }
    insert_work(wq, &dwork->work);
  }
  maybe_start_worker(wq);
  return true;
}

void delayed_work_timer_fn(timer_list* timer) {
  delayed_work* dwork = container_of(timer, delayed_work, timer);
  workqueue_struct* wq = dwork->wq;
  {
    irq_masked masked;
    const u32 d = dwork->work.data;
    // The item may have been cancelled, be in the middle of a cancel, or have been put on a list
    // while this callback was on its way; in each case it must not be inserted.
    if ((d & WORK_PENDING) && !(d & WORK_CANCELLING) && !queued(&dwork->work)) insert_work(wq, &dwork->work);
  }
  maybe_start_worker(wq);
}

namespace {
void rcu_work_rcufn(rcu_head* head) {
  rcu_work* rwork = container_of(head, rcu_work, rcu);
  workqueue_struct* wq = rwork->wq;
  {
    irq_masked masked;
    const u32 d = rwork->work.data;
    if ((d & WORK_PENDING) && !(d & WORK_CANCELLING) && !queued(&rwork->work)) insert_work(wq, &rwork->work);
  }
  maybe_start_worker(wq);
}
}  // namespace

bool mod_delayed_work_on(int, workqueue_struct* wq, delayed_work* dwork, unsigned long ticks) {
  bool was;
  {
    irq_masked masked;
    // While a cancel is under way the item is left as it is.
    if (dwork->work.data & WORK_CANCELLING) return false;
    // Takes the item off its timer or list wherever it was, so a pending item gets the new delay
    // and may change queues. A run that has already begun is not disturbed.
    was = grab_work(&dwork->work, &dwork->timer);
    dwork->work.data |= WORK_PENDING;
    dwork->wq = wq;
    if (ticks) {
      mod_timer(&dwork->timer, jiffies + static_cast<u32>(ticks));
      return was;
    }
    insert_work(wq, &dwork->work);
  }
  maybe_start_worker(wq);
  return was;
}

bool queue_rcu_work(workqueue_struct* wq, rcu_work* rwork) {
  {
    irq_masked masked;
    if (rwork->work.data & WORK_PENDING) return false;
    // The flag stays set until the work starts, so the embedded rcu_head is not handed to call_rcu
    // again while it is in use.
    rwork->work.data |= WORK_PENDING;
    rwork->wq = wq;
  }
  call_rcu(&rwork->rcu, rcu_work_rcufn);
  return true;
}

bool cancel_work(work_struct* work) { return cancel_common(work, nullptr, false, nullptr); }
bool cancel_work_sync(work_struct* work) {
  return cancel_common(work, nullptr, true, __builtin_return_address(0));
}
bool cancel_delayed_work(delayed_work* dwork) { return cancel_common(&dwork->work, &dwork->timer, false, nullptr); }
bool cancel_delayed_work_sync(delayed_work* dwork) {
  return cancel_common(&dwork->work, &dwork->timer, true, __builtin_return_address(0));
}

namespace {
// A flush waits for what the item takes whether it runs now or not: the
// check sees the order without the timing that makes it a deadlock.
bool flush_work_from(work_struct* work, const void* site) {
  // An item that flushes itself would wait for its own end.
  if (current_work() == work) return false;
  lockcheck::wait_work(reinterpret_cast<const void*>(work->func), site);
  u32 seq;
  {
    irq_masked masked;
    // The sequence is read in the same masked section that finds the item queued or running, so a
    // run that ends later has a higher number. An item that waits only on its timer is not waited
    // for.
    seq = work_done_seq;
    if (!queued(work) && !running_anywhere(work)) return false;
  }
  while (!done_since(work, seq)) wait_event_timeout(workqueue_flush_wait, done_since(work, seq), 100);
  return true;
}
}  // namespace

bool flush_work(work_struct* work) { return flush_work_from(work, __builtin_return_address(0)); }

bool flush_delayed_work(delayed_work* dwork) {
  // A timer callback that runs now has taken the item off its timer and is
  // about to queue it: its end is waited for (a tick at a time, as
  // del_timer_sync does), so that the flush waits for the run it starts.
  bool waited = false;
  while (timer_running() == &dwork->timer) {
    schedule_timeout_uninterruptible(1);
    waited = true;
  }
  {
    irq_masked masked;
    if (del_timer(&dwork->timer) && !(dwork->work.data & WORK_CANCELLING))
      insert_work(dwork->wq ? dwork->wq : system_wq, &dwork->work);
  }
  return flush_work_from(&dwork->work, __builtin_return_address(0)) || waited;
}

// Waits for the whole queue to become idle, including items added meanwhile. It must not be called
// from an item of the same queue, whose running slot would never clear.
void flush_workqueue(workqueue_struct* wq) {
  lockcheck::wait_queue(wq, __builtin_return_address(0));
  while (!queue_idle(wq)) wait_event_timeout(workqueue_flush_wait, queue_idle(wq), 100);
}

void drain_workqueue(workqueue_struct* wq) {
  lockcheck::wait_queue(wq, __builtin_return_address(0));
  while (!queue_idle(wq)) wait_event_timeout(workqueue_flush_wait, queue_idle(wq), 100);
}

u32 workqueue_worker_count() {
  irq_masked masked;
  u32 n = 0;
  list_head* pos;
  list_for_each(pos, &workqueue_list) n += list_entry(pos, workqueue_struct, link)->workers;
  return n;
}

bool workqueue_congested(int, workqueue_struct* wq) { return !list_empty(&wq->work_list); }

unsigned work_busy(work_struct* work) {
  irq_masked masked;
  unsigned r = 0;
  // Bit 1 means pending and bit 2 running; an item queued again during its own run gives 3.
  if (work->data & WORK_PENDING) r |= 1;
  if (running_anywhere(work)) r |= 2;
  return r;
}

// Finds the calling thread among all workers and returns the item it runs, or null for other
// threads. The cancel and flush functions use it to avoid waiting for themselves.
work_struct* current_work() {
  task_record* me = current_task();
  irq_masked masked;
  list_head* pos;
  list_for_each(pos, &workqueue_list) {
    workqueue_struct* wq = list_entry(pos, workqueue_struct, link);
    for (u32 i = 0; i < kWorkqueueMaxWorkers; ++i)
      if (wq->worker[i] == me) return wq->running[i];
  }
  return nullptr;
}

int workqueue_init() {
  system_wq = alloc_workqueue("events", 0, 0);
  system_unbound_wq = alloc_workqueue("events_unbound", WQ_UNBOUND, 0);
  if (!system_wq || !system_unbound_wq) return -ENOMEM;
  // These names share one queue and its workers, so a blocked item on one of them takes a worker
  // from the others.
  system_highpri_wq = system_long_wq = system_freezable_wq = system_wq;
  system_power_efficient_wq = system_freezable_power_efficient_wq = system_wq;
  return 0;
}

void workqueue_wake_pending() {
  list_head* pos;
  list_for_each(pos, &workqueue_list) {
    workqueue_struct* wq = list_entry(pos, workqueue_struct, link);
    if (list_empty(&wq->work_list)) continue;
    // Serves items whose queueing context could not start a thread. Idle workers are woken;
    // otherwise start_worker checks the limit itself. It may allocate, so the caller must be able
    // to sleep.
    if (wq->idle) {
      irq_masked masked;
      wake_workers(wq);
    } else {
      start_worker(wq);
    }
  }
}

// ---- kthread workers --------------------------------------------------------------------------

void kthread_init_work(kthread_work* work, kthread_work_func_t func) {
  INIT_LIST_HEAD(&work->node);
  work->func = func;
  work->worker = nullptr;
}

kthread_worker* kthread_create_worker(u32 flags, const char* namefmt, ...) {
  kthread_worker* worker = static_cast<kthread_worker*>(kzalloc(sizeof(kthread_worker), GFP_KERNEL));
  if (!worker) return ERR_PTR<kthread_worker>(-ENOMEM);
  worker->flags = flags;
  INIT_LIST_HEAD(&worker->work_list);
  INIT_LIST_HEAD(&worker->delayed_work_list);
  char name[16];
  va_list args;
  va_start(args, namefmt);
  // The name is cut to 15 characters. It goes through "%s" below so that a percent sign in it is
  // not read as a format.
  vsnprintf(name, sizeof name, namefmt, args);
  va_end(args);
  task_record* t = kthread_create(kthread_worker_fn, worker, -1, "%s", name);
  if (IS_ERR(t)) {
    kfree(worker);
    return ERR_PTR<kthread_worker>(PTR_ERR(t));
  }
  // Stored before the worker is returned, because kthread_queue_work wakes the thread through this
  // pointer.
  worker->task = t;
  // The worker is the queue of its items for the lock-order check.
  lockcheck::queue_init(worker, name);
  wake_up_process(t);
  return worker;
}

bool kthread_queue_work(kthread_worker* worker, kthread_work* work) {
  {
    irq_masked masked;
    // A linked node means the item is already waiting. The thread unlinks it before calling its
    // function, so it can be queued again while it runs.
    if (!list_empty(&work->node)) return false;
    work->worker = worker;
    list_add_tail(&work->node, &worker->work_list);
  }
  wake_up_process(worker->task);
  return true;
}

void kthread_flush_work(kthread_work* work) {
  kthread_worker* worker = work->worker;
  // An item never queued has no worker and needs no wait. On the worker's own thread the wait
  // could not end, because that thread would have to run the item.
  if (!worker || current_task() == worker->task) return;
  lockcheck::wait_work(reinterpret_cast<const void*>(work->func), __builtin_return_address(0));
  auto busy = [&] {
    irq_masked masked;
    return !list_empty(&work->node) || worker->current_work == work;
  };
  while (busy()) wait_event_timeout(kthread_worker_flush_wait, !busy(), 100);
}

void kthread_flush_worker(kthread_worker* worker) {
  if (current_task() != worker->task) lockcheck::wait_queue(worker, __builtin_return_address(0));
  auto busy = [&] {
    irq_masked masked;
    return !list_empty(&worker->work_list) || worker->current_work;
  };
  while (busy()) wait_event_timeout(kthread_worker_flush_wait, !busy(), 100);
}

bool kthread_cancel_work_sync(kthread_work* work) {
  kthread_worker* worker = work->worker;
  bool was = false;
  {
    irq_masked masked;
    // Only an item taken off the list counts as cancelled. One that is already running gives
    // false, and its end is waited for below unless the caller is the worker itself.
    if (!list_empty(&work->node)) {
      list_del_init(&work->node);
      was = true;
    }
  }
  if (worker && current_task() != worker->task) {
    lockcheck::wait_work(reinterpret_cast<const void*>(work->func), __builtin_return_address(0));
    wait_event(kthread_worker_flush_wait, worker->current_work != work);
  }
  return was;
}

void kthread_destroy_worker(kthread_worker* worker) {
  // The order matters: the flush lets queued items run, the stop ends the thread, and only then
  // may the memory go that the thread reads.
  kthread_flush_worker(worker);
  kthread_stop(worker->task);
  kfree(worker);
}

// ---- irq work --------------------------------------------------------------------------------------

void init_irq_work(irq_work* work, void (*func)(irq_work*)) {
  INIT_LIST_HEAD(&work->node);
  work->flags = 0;
  work->func = func;
}

bool irq_work_queue(irq_work* work) {
  {
    irq_masked masked;
    // Bit 0 of flags says that the item occupies a slot; it prevents the same item from taking
    // two.
    if (work->flags & 1) return false;
    irq_work** free_slot = nullptr;
    for (irq_work*& slot : irq_work_slots)
      if (!slot) {
        free_slot = &slot;
        break;
      }
    if (!free_slot) {
      // Every slot is taken: the item is dropped, and the caller is told so.
      if (!irq_work_full_warned) {
        irq_work_full_warned = true;
        warn_at("runtime/workqueue", 756, 9, nullptr);
      }
      return false;
    }
    *free_slot = work;
    work->flags |= 1;
  }
  // If the runner is already pending this adds nothing, and none is needed: it has not started and
  // will find the new slot. Once it runs its pending flag is clear, so another run is queued.
  queue_work_on(-1, system_highpri_wq, &irq_work_runner);
  return true;
}

void irq_work_sync(irq_work* work) {
  while (work->flags & 1) schedule_timeout_uninterruptible(1);
  // The flag is cleared before the function is called, so it may still be running when the loop
  // ends; flushing the runner waits for that call.
  flush_work(&irq_work_runner);
}

}  // namespace orv
