// A reusable meeting point for a fixed set of tasks: the hive's reset works
// use it to enter and leave BACO together, or to reset their chips only once
// every member is ready.  The number of tasks is the number of devices in the
// hive (added and removed as devices join and leave, under the hive's mutex);
// the meeting is two-phased, each phase with its own counting semaphore, so
// that a task that leaves a meeting and arrives at the next one cannot
// overtake a peer still leaving the first.
//
// enter: the last task to arrive releases everyone; exit: the last task to
// leave releases everyone.  A full barrier is enter followed by exit.
// Process context; may sleep.
#pragma once

#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_task_barrier {
  u32 n;           // tasks that meet
  u32 count;       // tasks inside the current phase, changed with interrupts masked
  semaphore enter_turnstile;
  semaphore exit_turnstile;
};

inline void zeduve_task_barrier_init(zeduve_task_barrier* tb) {
  tb->n = 0;
  tb->count = 0;
  sema_init(&tb->enter_turnstile, 0);
  sema_init(&tb->exit_turnstile, 0);
}

inline void zeduve_task_barrier_add_task(zeduve_task_barrier* tb) { tb->n++; }
inline void zeduve_task_barrier_rem_task(zeduve_task_barrier* tb) {
  if (tb->n) tb->n--;
}

// Waits until every task has arrived.
inline void zeduve_task_barrier_enter(zeduve_task_barrier* tb) {
  bool last;
  {
    irq_masked masked;
    last = ++tb->count >= tb->n;
  }
  if (last)
    for (u32 i = 0; i < tb->n; i++) up(&tb->enter_turnstile);
  down(&tb->enter_turnstile);
}

// Waits until every task has left the phase that enter began.
inline void zeduve_task_barrier_exit(zeduve_task_barrier* tb) {
  bool last;
  {
    irq_masked masked;
    last = tb->count == 0 || --tb->count == 0;
  }
  if (last)
    for (u32 i = 0; i < tb->n; i++) up(&tb->exit_turnstile);
  down(&tb->exit_turnstile);
}

inline void zeduve_task_barrier_full(zeduve_task_barrier* tb) {
  zeduve_task_barrier_enter(tb);
  zeduve_task_barrier_exit(tb);
}

}  // namespace orv
