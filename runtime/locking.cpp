// Sleeping and the sleeping locks.  `schedule` sleeps at most 100 ticks, so
// every wait loop here re-tests its lock at least once a second.
#include "include/kernel/mutex.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"
#include "runtime/os/lockcheck.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// ---- sleeping ----------------------------------------------------------------------

void schedule() {
  spin_section_forget();
  // An interrupt handler must not sleep, so the call only resets the interrupt record's state and
  // returns.
  if (in_hardirq()) {
    irq_task_record.state = TASK_RUNNING;
    return;
  }
  task_record* t = current_task();
  // A task whose state is already TASK_RUNNING does not sleep. Callers therefore set their
  // sleeping state first and call this afterwards.
  if (t->state == TASK_RUNNING || t == &irq_task_record) {
    t->state = TASK_RUNNING;
    return;
  }
  // Without an event there is nothing to wait on, so the task sleeps one tick and its caller tests
  // again.
  if (!t->event.handle) {
    Delay(1);
    t->state = TASK_RUNNING;
    return;
  }
  // A wake-up already noted in woken skips the wait, and the next line clears it so that it counts
  // for one sleep only. The return alone does not tell a wake-up from the 100-tick limit, so
  // callers must re-test their condition.
  if (!t->woken) WaitEventTimeout(t->event.handle, t->event.id, 100);
  t->woken = 0;
  t->state = TASK_RUNNING;
}

long schedule_timeout(long ticks) {
  // This value means no time limit: it is returned unchanged, with no ticks subtracted.
  if (ticks == MAX_SCHEDULE_TIMEOUT) {
    schedule();
    return MAX_SCHEDULE_TIMEOUT;
  }
  spin_section_forget();
  task_record* t = current_task();
  if (ticks <= 0) {
    t->state = TASK_RUNNING;
    return 0;
  }
  jiffies_update();
  const u32 start = jiffies;
  if (t->state != TASK_RUNNING && t != &irq_task_record) {
    if (!t->event.handle) {
      Delay(1);
    } else {
      if (!t->woken) WaitEventTimeout(t->event.handle, t->event.id, static_cast<u32>(ticks));
      t->woken = 0;
    }
  }
  t->state = TASK_RUNNING;
  jiffies_update();
  const u32 elapsed = jiffies - start;
  // The unsigned difference stays right when jiffies wraps: from 0xFFFFFFFE to 3 is 5 ticks, so a
  // request for 10 returns 5. An early wake-up thus reports the time left, a full wait 0.
  return elapsed >= static_cast<u32>(ticks) ? 0 : ticks - static_cast<long>(elapsed);
}

long schedule_timeout_interruptible(long ticks) {
  set_current_state(TASK_INTERRUPTIBLE);
  return schedule_timeout(ticks);
}
long schedule_timeout_uninterruptible(long ticks) {
  set_current_state(TASK_UNINTERRUPTIBLE);
  return schedule_timeout(ticks);
}
long schedule_timeout_killable(long ticks) {
  set_current_state(TASK_KILLABLE);
  return schedule_timeout(ticks);
}

void yield() {
  spin_section_forget();
  ChangeTask();
}

// The caller must hold the lock. It is dropped for a moment, so anything read under it must be
// checked again; the constant 1 says so.
int cond_resched_lock(spinlock_t* lock) {
  spin_unlock(lock);
  cond_resched();
  spin_lock(lock);
  return 1;
}

void usleep_range(unsigned long min_us, unsigned long) {
  // Short waits spin, since msleep works in milliseconds. Longer ones round up: 10000 us sleeps 10
  // ms, 10001 us sleeps 11. The upper bound is ignored.
  if (min_us < 10000)
    ns_busy_wait(static_cast<u64>(min_us) * 1000);
  else
    msleep(static_cast<int>((min_us + 999) / 1000));
}

// ---- the lock wait step ------------------------------------------------------------

namespace {

struct lock_waiter {
  list_head list;
  task_record* task;
  u8 writer;
};

// Entered with interrupts disabled; `flags` is the caller's saved word and is
// saved anew on return, with interrupts disabled again.
void lock_wait_step(list_head* wait_list, lock_waiter* w, u32& flags) {
  // The waiter is queued and marked as sleeping while interrupts are still masked, so an unlock
  // that runs right after restore_flags finds it on the list.
  w->task = current_task();
  list_add_tail(&w->list, wait_list);
  w->task->state = TASK_UNINTERRUPTIBLE;
  cpu::restore_flags(flags);
  schedule();
  flags = cpu::save_flags_irq_disable();
  // The waiter unlinks itself, whatever ended its sleep; the record lives on its caller's stack
  // and must not stay linked. Holding the lock is not implied: the caller tests again and, if
  // refused, queues anew at the tail.
  list_del(&w->list);
}

// Wakes without unlinking or handing over the lock, so another task may take it before the woken
// one runs.
void wake_first(list_head* wait_list) {
  if (!list_empty(wait_list)) wake_up_process(list_first_entry(wait_list, lock_waiter, list)->task);
}

void wake_all(list_head* wait_list) {
  list_head* pos;
  list_for_each(pos, wait_list) wake_up_process(list_entry(pos, lock_waiter, list)->task);
}

constinit bool recursive_warned = false;

}  // namespace

// ---- mutex -------------------------------------------------------------------------

void mutex_init(mutex* lock, const char*, void*, const char* site_file, int site_line) {
  lock->owner = nullptr;
  INIT_LIST_HEAD(&lock->wait_list);
  lockcheck::init(lock, lockcheck::kMutex, site_file, site_line);
}

namespace {
// The wait of mutex_lock and ww_mutex_lock's plain form, checked by the caller.
void mutex_take(mutex* lock);
}  // namespace

// The order check comes before the wait, so an acquisition that blocks has been reported already.
// The return address is taken here because inside mutex_take it would name this function instead
// of the caller.
void mutex_lock(mutex* lock) {
  lockcheck::acquire(lock, lockcheck::kMutex, __builtin_return_address(0));
  mutex_take(lock);
}

void mutex_lock_nested(mutex* lock, unsigned subclass) {
  lockcheck::acquire_nested(lock, lockcheck::kMutex, subclass, __builtin_return_address(0));
  mutex_take(lock);
}

namespace {
void mutex_take(mutex* lock) {
  task_record* me = current_task();
  u32 flags = cpu::save_flags_irq_disable();
  if (!lock->owner) {
    lock->owner = me;
    cpu::restore_flags(flags);
    return;
  }
  lock_waiter w{};
  for (;;) {
    // The warning is given once for the whole runtime, with interrupts restored around it; the
    // flag is set first, while they are still masked. The task then waits like any other.
    if (lock->owner == me && !recursive_warned) {
      recursive_warned = true;
      cpu::restore_flags(flags);
      warn_at("runtime/locking", 105, 9, "mutex: recursive lock\n");
      flags = cpu::save_flags_irq_disable();
    }
    lock_wait_step(&lock->wait_list, &w, flags);
    if (!lock->owner) {
      lock->owner = me;
      break;
    }
  }
  cpu::restore_flags(flags);
}
}  // namespace

int mutex_trylock(mutex* lock) {
  task_record* me = current_task();
  {
    irq_masked masked;
    if (lock->owner) return 0;
    lock->owner = me;
  }
  // Reported only after success, since a failed try holds nothing and never waits.
  lockcheck::acquired_try(lock, lockcheck::kMutex, __builtin_return_address(0));
  return 1;
}

void mutex_unlock(mutex* lock) {
  lockcheck::release(lock);
  irq_masked masked;
  // Freeing the owner and waking the first waiter share one masked section, so no waiter can queue
  // between them and miss the wake-up.
  lock->owner = nullptr;
  wake_first(&lock->wait_list);
}

bool mutex_is_locked(const mutex* lock) { return lock->owner != nullptr; }

// Returns 1 with the mutex held only when the count reaches zero. A count of 3 becomes 2 without
// touching the mutex.
int atomic_dec_and_mutex_lock(volatile int* counter, mutex* lock) {
  for (;;) {
    const int v = *counter;
    if (v == 1) break;
    irq_masked masked;
    // Stores only if the counter still has the value read before masking; otherwise the loop reads
    // it again.
    if (*counter == v) {
      *counter = v - 1;
      return 0;
    }
  }
  mutex_lock(lock);
  int left;
  {
    irq_masked masked;
    // The count may have risen while mutex_lock waited: if it went from 1 to 2, this leaves 1, and
    // the mutex is released again.
    left = *counter - 1;
    *counter = left;
  }
  if (left == 0) return 1;
  mutex_unlock(lock);
  return 0;
}

// ---- reader-writer semaphore -----------------------------------------------------

namespace {
// Lets new readers queue behind a waiting writer, so that a steady flow of readers cannot keep it
// out. Callers have interrupts masked, which keeps the list still.
bool writer_waits(const list_head* wait_list) {
  for (const list_head* p = wait_list->next; p != wait_list; p = p->next)
    if (list_entry(const_cast<list_head*>(p), lock_waiter, list)->writer) return true;
  return false;
}
}  // namespace

void init_rwsem(rw_semaphore* sem, const char* site_file, int site_line) {
  // The count is 0 when free, the number of readers when shared, and -1 when a writer holds it.
  sem->count = 0;
  sem->owner = nullptr;
  INIT_LIST_HEAD(&sem->wait_list);
  lockcheck::init(sem, lockcheck::kRwsem, site_file, site_line);
}

void down_read(rw_semaphore* sem) {
  lockcheck::acquire(sem, lockcheck::kRwsem, __builtin_return_address(0));
  lock_waiter w{};
  u32 flags = cpu::save_flags_irq_disable();
  while (sem->count < 0 || writer_waits(&sem->wait_list)) lock_wait_step(&sem->wait_list, &w, flags);
  ++sem->count;
  cpu::restore_flags(flags);
}

int down_read_trylock(rw_semaphore* sem) {
  {
    irq_masked masked;
    if (sem->count < 0 || writer_waits(&sem->wait_list)) return 0;
    ++sem->count;
  }
  lockcheck::acquired_try(sem, lockcheck::kRwsem, __builtin_return_address(0));
  return 1;
}

void up_read(rw_semaphore* sem) {
  lockcheck::release(sem);
  irq_masked masked;
  // Only the last reader wakes the waiters. A reader that tests again while a writer is still
  // queued goes back to waiting.
  if (--sem->count == 0) wake_all(&sem->wait_list);
}

void down_write(rw_semaphore* sem) {
  lockcheck::acquire(sem, lockcheck::kRwsem, __builtin_return_address(0));
  task_record* me = current_task();
  lock_waiter w{};
  // Must be set before queueing, because writer_waits reads it from the list to hold readers back.
  w.writer = 1;
  u32 flags = cpu::save_flags_irq_disable();
  while (sem->count != 0) lock_wait_step(&sem->wait_list, &w, flags);
  sem->count = -1;
  sem->owner = me;
  cpu::restore_flags(flags);
}

int down_write_trylock(rw_semaphore* sem) {
  task_record* me = current_task();
  {
    irq_masked masked;
    if (sem->count != 0) return 0;
    sem->count = -1;
    sem->owner = me;
  }
  lockcheck::acquired_try(sem, lockcheck::kRwsem, __builtin_return_address(0));
  return 1;
}

void up_write(rw_semaphore* sem) {
  lockcheck::release(sem);
  irq_masked masked;
  sem->count = 0;
  sem->owner = nullptr;
  wake_all(&sem->wait_list);
}

void downgrade_write(rw_semaphore* sem) {
  irq_masked masked;
  // Goes from -1 straight to 1, never through 0, so no other writer gets in between. The caller is
  // now a reader and must finish with up_read.
  sem->count = 1;
  sem->owner = nullptr;
  wake_all(&sem->wait_list);
}

// ---- counting semaphore -------------------------------------------------------------

void sema_init(semaphore* sem, u32 count, const char* site_file, int site_line) {
  sem->count = count;
  INIT_LIST_HEAD(&sem->wait_list);
  // Only a semaphore starting at 1 acts as a lock with one holder; other counts are left out of
  // the order check.
  if (count == 1)
    lockcheck::init(sem, lockcheck::kSemaphore, site_file, site_line);
  else
    lockcheck::untracked(sem);
}

void down(semaphore* sem) {
  lockcheck::acquire(sem, lockcheck::kSemaphore, __builtin_return_address(0));
  lock_waiter w{};
  u32 flags = cpu::save_flags_irq_disable();
  while (sem->count == 0) lock_wait_step(&sem->wait_list, &w, flags);
  --sem->count;
  cpu::restore_flags(flags);
}

namespace {
bool sema_try(semaphore* sem) {
  irq_masked masked;
  if (sem->count == 0) return false;
  --sem->count;
  return true;
}
}  // namespace

int down_trylock(semaphore* sem) {
  // The result is reversed from mutex_trylock: 0 means taken, 1 means refused.
  if (!sema_try(sem)) return 1;
  lockcheck::acquired_try(sem, lockcheck::kSemaphore, __builtin_return_address(0));
  return 0;
}

// A wait for the semaphore that may end without it: its order is that of a
// wait all the same.
int down_timeout(semaphore* sem, long ticks) {
  lockcheck::acquire(sem, lockcheck::kSemaphore, __builtin_return_address(0));
  const u32 deadline = jiffies + static_cast<u32>(ticks);
  for (;;) {
    // The try comes before the deadline test, so even a timeout of 0 gets one attempt.
    if (sema_try(sem)) return 0;
    jiffies_update();
    // The signed difference survives a wrap of jiffies: with the deadline at 5 and jiffies at
    // 0xFFFFFFFE it is -7, so the wait goes on.
    if (static_cast<s32>(jiffies - deadline) >= 0) {
      // Takes back the acquire reported on entry, as the semaphore was not obtained.
      lockcheck::release(sem);
      return -ETIME;
    }
    schedule_timeout_uninterruptible(1);
  }
}

void up(semaphore* sem) {
  lockcheck::release(sem);
  irq_masked masked;
  ++sem->count;
  // All waiters wake for one unit; those that find the count at 0 again go back to waiting.
  wake_all(&sem->wait_list);
}

// ---- rt-mutex ---------------------------------------------------------------------------

void rt_mutex_init(rt_mutex* lock, const char* site_file, int site_line) {
  lock->owner = nullptr;
  lockcheck::init(lock, lockcheck::kRtMutex, site_file, site_line);
}

namespace {
bool rt_mutex_try(rt_mutex* lock) {
  task_record* me = current_task();
  irq_masked masked;
  if (lock->owner) return false;
  lock->owner = me;
  return true;
}
}  // namespace

// There is no wait list: a blocked task tries again every tick, which is why rt_mutex_unlock wakes
// nobody.
void rt_mutex_lock(rt_mutex* lock) {
  lockcheck::acquire(lock, lockcheck::kRtMutex, __builtin_return_address(0));
  while (!rt_mutex_try(lock)) schedule_timeout_uninterruptible(1);
}

int rt_mutex_trylock(rt_mutex* lock) {
  if (!rt_mutex_try(lock)) return 0;
  lockcheck::acquired_try(lock, lockcheck::kRtMutex, __builtin_return_address(0));
  return 1;
}

void rt_mutex_unlock(rt_mutex* lock) {
  lockcheck::release(lock);
  irq_masked masked;
  lock->owner = nullptr;
}

// ---- wait/wound mutex --------------------------------------------------------------------

constinit ww_class crtc_ww_class = {0, "crtc_ww_class_acquire", "crtc_ww_class_mutex", 0};
constinit ww_class reservation_ww_class = {0, "reservation_ww_class_acquire", "reservation_ww_class_mutex", 1};
constinit ww_class st_ww_class = {0, "st_ww_class_acquire", "st_ww_class_mutex", 1};

void ww_acquire_init(ww_acquire_ctx* ctx, ww_class* cls) {
  ctx->task = current_task();
  {
    irq_masked masked;
    // Stamps grow within a class, so a smaller stamp means an older context; ww_mutex_lock uses
    // this to decide who backs off.
    ctx->stamp = ++cls->stamp;
  }
  ctx->acquired = 0;
  ctx->wounded = 0;
  ctx->is_wait_die = static_cast<u16>(cls->is_wait_die);
}

// Every mutex of a class is one class of the lock-order check: a context
// takes any number of them in any order.
void ww_mutex_init(ww_mutex* lock, ww_class* cls) {
  mutex_init(&lock->base);
  lock->ctx = nullptr;
  // Replaces the plain mutex registration that mutex_init has just made, so it must come second.
  lockcheck::init(&lock->base, lockcheck::kWwMutex, nullptr, 0, cls ? cls->mutex_name : "ww_mutex");
}

int ww_mutex_lock(ww_mutex* lock, ww_acquire_ctx* ctx) {
  lockcheck::acquire(&lock->base, lockcheck::kWwMutex, __builtin_return_address(0));
  if (!ctx) {
    mutex_take(&lock->base);
    return 0;
  }
  task_record* me = current_task();
  u32 flags = cpu::save_flags_irq_disable();
  int result = 0;
  if (!lock->base.owner) goto take;
  if (lock->ctx == ctx) {
    result = -EALREADY;
    goto out;
  }
  {
    // The inner block keeps this record out of the scope that the jump to take enters; C++ forbids
    // jumping past its initialization.
    lock_waiter w{};
    for (;;) {
      if (lock->ctx == ctx) {
        result = -EALREADY;
        goto out;
      }
      // A younger context that already holds locks of the class backs off instead of waiting,
      // which prevents a cycle: stamp 7 against a holder's 5 gets -EDEADLK, 5 against 7 waits.
      // With nothing acquired it may wait. The test repeats after each wake-up because the holder
      // may have changed.
      if (lock->ctx && ctx->acquired > 0 && static_cast<s32>(ctx->stamp - lock->ctx->stamp) > 0) {
        result = -EDEADLK;
        goto out;
      }
      lock_wait_step(&lock->base.wait_list, &w, flags);
      if (!lock->base.owner) break;
    }
  }
take:
  lock->ctx = ctx;
  lock->base.owner = me;
  ++ctx->acquired;
out:
  cpu::restore_flags(flags);
  // A refused lock (a back-off, or one the context holds) is not held.
  if (result) lockcheck::release(&lock->base);
  return result;
}

int ww_mutex_trylock(ww_mutex* lock, ww_acquire_ctx* ctx) {
  task_record* me = current_task();
  {
    irq_masked masked;
    if (lock->base.owner) return 0;
    lock->base.owner = me;
    lock->ctx = ctx;
    if (ctx) ++ctx->acquired;
  }
  lockcheck::acquired_try(&lock->base, lockcheck::kWwMutex, __builtin_return_address(0));
  return 1;
}

void ww_mutex_unlock(ww_mutex* lock) {
  {
    irq_masked masked;
    if (lock->ctx) {
      --lock->ctx->acquired;
      // The context is cleared while the mutex is still owned; after mutex_unlock a new owner
      // could have stored its own context here.
      lock->ctx = nullptr;
    }
  }
  mutex_unlock(&lock->base);
}

}  // namespace orv
