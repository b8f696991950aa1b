// Work queues, delayed and RCU work, kthread workers and irq work, all run on
// runtime threads.  A queue owns up to 8 workers (1 when ordered) named
// "%s/%d" after it, started on demand and retired after 500 idle ticks.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/timer.h"
#include "include/kernel/types.h"

namespace orv {

struct task_record;
struct work_struct;
struct workqueue_struct;
using work_func_t = void (*)(work_struct* work);

inline constexpr u32 WORK_DATA_INIT = 0xffffffe0u;
inline constexpr u32 WORK_PENDING = 0x1;
inline constexpr u32 WORK_CANCELLING = 0x10;
inline constexpr u32 WQ_UNBOUND = 0x2;
inline constexpr u32 WQ_ORDERED = 0x20000;
inline constexpr u32 kWorkqueueMaxWorkers = 8;
inline constexpr u32 kWorkerIdleTicks = 500;

struct work_struct {
  u32 data;
  list_head entry;  // points to itself when not queued
  work_func_t func;
};

struct delayed_work {
  work_struct work;
  timer_list timer;
  workqueue_struct* wq;
};

struct rcu_work {
  work_struct work;
  rcu_head rcu;
  workqueue_struct* wq;
};

struct workqueue_struct {
  char name[24];
  u32 flags;
  u32 max_workers;
  u32 workers;
  u32 idle;
  u32 starting;
  u32 dying;
  list_head work_list;
  task_record* worker[kWorkqueueMaxWorkers];
  work_struct* running[kWorkqueueMaxWorkers];
  list_head link;
};

extern workqueue_struct* system_wq;
extern workqueue_struct* system_highpri_wq;
extern workqueue_struct* system_long_wq;
extern workqueue_struct* system_unbound_wq;
extern workqueue_struct* system_freezable_wq;
extern workqueue_struct* system_power_efficient_wq;
extern workqueue_struct* system_freezable_power_efficient_wq;

void INIT_WORK(work_struct* work, work_func_t func);
void INIT_DELAYED_WORK(delayed_work* dwork, work_func_t func);
void INIT_RCU_WORK(rcu_work* rwork, work_func_t func);
void delayed_work_timer_fn(timer_list* timer);
inline delayed_work* to_delayed_work(work_struct* work) { return container_of(work, delayed_work, work); }
inline bool work_pending(const work_struct* work) { return work->data & WORK_PENDING; }

[[gnu::format(printf, 1, 4)]] workqueue_struct* alloc_workqueue(const char* fmt, u32 flags, int max_active, ...);
#define alloc_ordered_workqueue(fmt, flags, ...) \
  ::orv::alloc_workqueue(fmt, ::orv::WQ_ORDERED | (flags), 1, ##__VA_ARGS__)
void destroy_workqueue(workqueue_struct* wq);

bool queue_work_on(int cpu, workqueue_struct* wq, work_struct* work);
inline bool queue_work(workqueue_struct* wq, work_struct* work) { return queue_work_on(-1, wq, work); }
inline bool schedule_work(work_struct* work) { return queue_work_on(-1, system_wq, work); }
bool queue_delayed_work_on(int cpu, workqueue_struct* wq, delayed_work* dwork, unsigned long ticks);
inline bool queue_delayed_work(workqueue_struct* wq, delayed_work* dwork, unsigned long ticks) {
  return queue_delayed_work_on(-1, wq, dwork, ticks);
}
inline bool schedule_delayed_work(delayed_work* dwork, unsigned long ticks) {
  return queue_delayed_work_on(-1, system_wq, dwork, ticks);
}
bool mod_delayed_work_on(int cpu, workqueue_struct* wq, delayed_work* dwork, unsigned long ticks);
inline bool mod_delayed_work(workqueue_struct* wq, delayed_work* dwork, unsigned long ticks) {
  return mod_delayed_work_on(-1, wq, dwork, ticks);
}
bool queue_rcu_work(workqueue_struct* wq, rcu_work* rwork);
bool cancel_work(work_struct* work);
bool cancel_work_sync(work_struct* work);
bool cancel_delayed_work(delayed_work* dwork);
bool cancel_delayed_work_sync(delayed_work* dwork);
bool flush_work(work_struct* work);
bool flush_delayed_work(delayed_work* dwork);
void flush_workqueue(workqueue_struct* wq);
void drain_workqueue(workqueue_struct* wq);
inline void flush_scheduled_work() { flush_workqueue(system_wq); }
bool workqueue_congested(int cpu, workqueue_struct* wq);
unsigned work_busy(work_struct* work);  // 1 pending, 2 running
work_struct* current_work();
// Workers of every queue now started and not retired: each holds a thread
// (its stack and task record).  A queue keeps the workers its busiest
// moment started until it has had no work for kWorkerIdleTicks, so this is
// the high-water of each queue's concurrency, at most kWorkqueueMaxWorkers.
u32 workqueue_worker_count();
int workqueue_init();
void workqueue_wake_pending();

// kthread workers: one thread running its own list.
struct kthread_worker;
struct kthread_work;
using kthread_work_func_t = void (*)(kthread_work* work);
struct kthread_work {
  list_head node;
  kthread_work_func_t func;
  kthread_worker* worker;
};
struct kthread_worker {
  u32 flags;
  list_head work_list;
  list_head delayed_work_list;
  task_record* task;
  kthread_work* current_work;
};

void kthread_init_work(kthread_work* work, kthread_work_func_t func);
[[gnu::format(printf, 2, 3)]] kthread_worker* kthread_create_worker(u32 flags, const char* namefmt, ...);
bool kthread_queue_work(kthread_worker* worker, kthread_work* work);
void kthread_flush_work(kthread_work* work);
void kthread_flush_worker(kthread_worker* worker);
bool kthread_cancel_work_sync(kthread_work* work);
void kthread_destroy_worker(kthread_worker* worker);

// irq work: 64 slots run by one work item on "events".
struct irq_work {
  list_head node;
  u32 flags;  // bit 0 pending
  void (*func)(irq_work* work);
};
inline constexpr u32 kIrqWorkSlots = 64;
void init_irq_work(irq_work* work, void (*func)(irq_work*));
// True when queued; false when already pending or when no slot is free.
bool irq_work_queue(irq_work* work);
void irq_work_sync(irq_work* work);

}  // namespace orv
