// Wait queues, simple wait queues, completions and the bit-wait table.  A
// waiter sets its state before it tests its condition and a waker sets the
// condition before it wakes, so a wake-up between the test and the sleep
// leaves the task running (woken set) and the sleep returns at once.
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

// Puts tasks to sleep on lists and wakes them, with one protocol under several interfaces. A
// waiter links an entry and sets its task state under the queue's lock, tests its condition,
// sleeps, and unlinks itself in a finish step. Wakers walk the list under that lock and call the
// entries' callbacks, which decide whether a task wakes and whether its entry leaves the list.
// Simple wait queues have no callback and wake the stored task directly; completions add a counter
// under the same lock. Bit and variable waits hash an address to a shared queue and compare keys
// in the callback.
constexpr u32 kSignalPendingFlags = (1u << 2) | (1u << 17);
constexpr u32 kKillSignal = 1u << 8;
constexpr int kWalkBatch = 64;  // a pass ends after the 65th entry

// A signal that would end a wait of this state (never true here: nothing
// sets the bits).
bool signal_ends_wait(const task_record* t, int state) {
  if (!(state & (TASK_INTERRUPTIBLE | TASK_WAKEKILL))) return false;
  if (!(t->thread_flags & kSignalPendingFlags)) return false;
  // An interruptible wait ends on a pending signal of whatever kind; a state with just the
  // TASK_WAKEKILL flag also needs the kKillSignal bit in pending_signals.
  return (state & TASK_INTERRUPTIBLE) || (t->pending_signals & kKillSignal);
}

// Inserts behind the priority entries at the front.
void add_behind_priority(wait_queue_head* wq, wait_queue_entry* e) {
  // The caller holds the queue lock. The new entry goes ahead of the ordinary ones: with P a
  // priority entry, A ordinary and X exclusive, adding B to P, A, X gives P, B, A, X. Exclusive
  // waiters at the tail are therefore reached after the ordinary ones.
  list_head* at = &wq->head;
  while (at->next != &wq->head &&
         (list_entry(at->next, wait_queue_entry, entry)->flags & WQ_FLAG_PRIORITY))
    at = at->next;
  list_add(&e->entry, at);
}

// An entry that is on no list points to itself. This holds only if it was set up with
// INIT_LIST_HEAD and later unlinked with list_del_init, so the functions that test it rely on
// both.
bool entry_queued(const wait_queue_entry* e) { return e->entry.next != &e->entry; }

// One pass of the wake-up walk; returns true when it stopped at the
// bookmark and more entries follow.
bool wake_pass(wait_queue_head* wq, unsigned mode, int& nr, void* key, wait_queue_entry* bookmark,
               int wake_flags) {
  // The caller holds the queue lock. nr is a reference so that the count of exclusive wake-ups
  // carries over from one pass to the next.
  list_head* pos = wq->head.next;
  // A bookmark still flagged from the previous pass marks the place to resume. It is unlinked and
  // its flag cleared, so a pass that reaches the end leaves no trace of it in the list.
  if (bookmark && (bookmark->flags & WQ_FLAG_BOOKMARK)) {
    pos = bookmark->entry.next;
    list_del_init(&bookmark->entry);
    bookmark->flags = 0;
  }
  int visited = 0;
  while (pos != &wq->head) {
    wait_queue_entry* e = list_entry(pos, wait_queue_entry, entry);
    // The successor is read before the callback runs, because a callback such as
    // autoremove_wake_function unlinks the entry. The flags are copied first for the same reason.
    list_head* next = pos->next;
    // Another walker may have parked its bookmark here while the lock was dropped. It stands for
    // no task, so its callback must not be called.
    if (!(e->flags & WQ_FLAG_BOOKMARK)) {
      const u32 flags = e->flags;
      const int r = e->func(e, mode, wake_flags, key);
      // A negative result from a callback ends the whole walk, not just this entry.
      if (r < 0) return false;
      // Only exclusive entries that really woke something use up nr. With nr = 1 the first such
      // entry brings it to 0 and the walk stops; with nr = 0 the count goes to -1 and on down, so
      // the walk does not stop there and everyone is tried.
      if (r > 0 && (flags & WQ_FLAG_EXCLUSIVE) && --nr == 0) return false;
      // The pass breaks off only if entries follow. The bookmark is linked just before the next
      // one, so entries added or removed while the lock is free do not lose the position.
      if (bookmark && ++visited > kWalkBatch && next != &wq->head) {
        bookmark->flags = WQ_FLAG_BOOKMARK;
        list_add_tail(&bookmark->entry, next);
        return true;
      }
    }
    pos = next;
  }
  return false;
}

// Repeats passes until one reaches the end or uses up nr, releasing the lock in between so that a
// long queue does not keep interrupts off for the whole walk. The bookmark lives on this stack,
// which works because the last pass always leaves it unlinked.
void wake_walk(wait_queue_head* wq, unsigned mode, int nr, void* key, int wake_flags) {
  wait_queue_entry bookmark{};
  INIT_LIST_HEAD(&bookmark.entry);
  bool more;
  do {
    u32 flags;
    spin_lock_irqsave(&wq->lock, flags);
    more = wake_pass(wq, mode, nr, key, &bookmark, wake_flags);
    spin_unlock_irqrestore(&wq->lock, flags);
  } while (more);
}

constinit bool pollfree_warned = false;

}  // namespace

// ---- wait queues ---------------------------------------------------------------------

void init_waitqueue_head(wait_queue_head* wq, const char*, void*, const char* site_file, int site_line) {
  INIT_LIST_HEAD(&wq->head);
  lockcheck::init(&wq->lock, lockcheck::kSpin, site_file, site_line);
}

// The entry wakes the task that calls this, so it must be initialised by the waiter itself.
// Callers that need another callback replace func afterwards, as wait_on_bit_common does.
void init_wait_entry(wait_queue_entry* e, u32 flags) {
  e->flags = flags;
  e->private_ = current_task();
  e->func = autoremove_wake_function;
  INIT_LIST_HEAD(&e->entry);
}

void add_wait_queue(wait_queue_head* wq, wait_queue_entry* e) {
  u32 flags;
  // The flag is cleared because the entry may have been used for an exclusive wait before; left
  // set, its wake-up would count against nr and could keep a later waiter asleep.
  e->flags &= ~WQ_FLAG_EXCLUSIVE;
  spin_lock_irqsave(&wq->lock, flags);
  add_behind_priority(wq, e);
  spin_unlock_irqrestore(&wq->lock, flags);
}

void add_wait_queue_exclusive(wait_queue_head* wq, wait_queue_entry* e) {
  u32 flags;
  e->flags |= WQ_FLAG_EXCLUSIVE;
  spin_lock_irqsave(&wq->lock, flags);
  // Exclusive waiters join at the tail, which serves them in order of arrival.
  list_add_tail(&e->entry, &wq->head);
  spin_unlock_irqrestore(&wq->lock, flags);
}

void add_wait_queue_priority(wait_queue_head* wq, wait_queue_entry* e) {
  u32 flags;
  // Priority entries are exclusive too, and sit at the front: one that accepts the event can use
  // up nr before the other waiters see it. Among themselves they keep their order of arrival.
  e->flags |= WQ_FLAG_EXCLUSIVE | WQ_FLAG_PRIORITY;
  spin_lock_irqsave(&wq->lock, flags);
  add_behind_priority(wq, e);
  spin_unlock_irqrestore(&wq->lock, flags);
}

void remove_wait_queue(wait_queue_head* wq, wait_queue_entry* e) {
  u32 flags;
  spin_lock_irqsave(&wq->lock, flags);
  list_del(&e->entry);
  spin_unlock_irqrestore(&wq->lock, flags);
}

void wake_up_queue(wait_queue_head* wq, unsigned mode, int nr, void* key) { wake_walk(wq, mode, nr, key, 0); }

// For callers that already hold the queue lock. Without a bookmark the walk is done in one pass,
// however long the queue is.
void wake_up_queue_locked(wait_queue_head* wq, unsigned mode, int nr) {
  wake_pass(wq, mode, nr, nullptr, nullptr, 0);
}

void wake_up_queue_locked_key(wait_queue_head* wq, unsigned mode, void* key) {
  int nr = 1;
  wake_pass(wq, mode, nr, key, nullptr, 0);
}

void wake_up_queue_sync(wait_queue_head* wq, unsigned mode) { wake_walk(wq, mode, 1, nullptr, 0x10); }
void wake_up_queue_sync_key(wait_queue_head* wq, unsigned mode, void* key) { wake_walk(wq, mode, 1, key, 0x10); }
void wake_up_queue_locked_sync_key(wait_queue_head* wq, unsigned mode, void* key) {
  int nr = 1;
  wake_pass(wq, mode, nr, key, nullptr, 0x10);
}

// The caller holds the lock and keeps the bookmark. The result of the pass is dropped, so the
// caller learns from WQ_FLAG_BOOKMARK in the bookmark whether to drop the lock and call again.
void wake_up_queue_bookmark(wait_queue_head* wq, unsigned mode, void* key, wait_queue_entry* bookmark) {
  int nr = 0;
  wake_pass(wq, mode, nr, key, bookmark, 0);
}

void wake_up_pollfree(wait_queue_head* wq) {
  wake_up_queue(wq, TASK_NORMAL, 0, reinterpret_cast<void*>(uintptr_t{0x4010}));
  // After the wake-up the queue is expected to be empty. Entries that stayed are reported once per
  // run of the system, not once per call.
  if (waitqueue_active(wq) && !pollfree_warned) {
    pollfree_warned = true;
    warn_at("runtime/upstream/sched_wait", 245, 9, nullptr);
  }
}

void prepare_to_wait(wait_queue_head* wq, wait_queue_entry* e, int state) {
  u32 flags;
  e->flags &= ~WQ_FLAG_EXCLUSIVE;
  spin_lock_irqsave(&wq->lock, flags);
  // A waiter calls this on every round of its loop. The entry is linked again only if a wake-up
  // has removed it, so a spurious return does not queue it twice.
  if (!entry_queued(e)) add_behind_priority(wq, e);
  // The state is set under the lock, together with the queueing. A waker that gets the lock later
  // finds the entry and can set the task running again, even if it has not gone to sleep yet.
  current_task()->state = static_cast<u32>(state);
  spin_unlock_irqrestore(&wq->lock, flags);
}

bool prepare_to_wait_exclusive(wait_queue_head* wq, wait_queue_entry* e, int state) {
  u32 flags;
  e->flags |= WQ_FLAG_EXCLUSIVE;
  spin_lock_irqsave(&wq->lock, flags);
  const bool was_empty = list_empty(&wq->head);
  if (!entry_queued(e)) list_add_tail(&e->entry, &wq->head);
  current_task()->state = static_cast<u32>(state);
  spin_unlock_irqrestore(&wq->lock, flags);
  // Tells the caller whether it is the first waiter; the value is taken before its own entry is
  // added.
  return was_empty;
}

long prepare_to_wait_event(wait_queue_head* wq, wait_queue_entry* e, int state) {
  task_record* t = current_task();
  u32 flags;
  long result = 0;
  spin_lock_irqsave(&wq->lock, flags);
  if (signal_ends_wait(t, state)) {
    // The entry leaves the queue under the lock, so that a later exclusive wake-up goes to a task
    // that is still waiting instead of being spent on this one.
    list_del_init(&e->entry);
    result = -512;
  } else {
    if (!entry_queued(e)) {
      if (e->flags & WQ_FLAG_EXCLUSIVE)
        list_add_tail(&e->entry, &wq->head);
      else
        add_behind_priority(wq, e);
    }
    t->state = static_cast<u32>(state);
  }
  spin_unlock_irqrestore(&wq->lock, flags);
  return result;
}

void finish_wait(wait_queue_head* wq, wait_queue_entry* e) {
  lockcheck::wait_returned();
  current_task()->state = TASK_RUNNING;
  // A wake-up through autoremove_wake_function has usually unlinked the entry already, and then
  // the lock is not needed at all.
  if (entry_queued(e)) {
    u32 flags;
    spin_lock_irqsave(&wq->lock, flags);
    list_del_init(&e->entry);
    spin_unlock_irqrestore(&wq->lock, flags);
  }
}

int autoremove_wake_function(wait_queue_entry* e, unsigned mode, int flags, void* key) {
  const int r = default_wake_function(e, mode, flags, key);
  // Runs under the queue lock that the waker holds. The entry is unlinked only if the task was
  // really woken; otherwise it stays queued for the next wake-up.
  if (r) list_del_init(&e->entry);
  return r;
}

int woken_wake_function(wait_queue_entry* e, unsigned mode, int flags, void* key) {
  // The flag is set before the task is woken and records the event even if the task was not
  // asleep, so that wait_woken does not sleep through it.
  e->flags |= WQ_FLAG_WOKEN;
  return default_wake_function(e, mode, flags, key);
}

long wait_woken(wait_queue_entry* e, unsigned mode, long ticks) {
  task_record* t = current_task();
  // The state is set before the flag is tested: a wake-up after the test turns the task back to
  // running and schedule_timeout returns early. If the flag is already set, or a kernel thread has
  // been told to stop, the sleep is skipped and ticks comes back unchanged.
  t->state = mode;
  if (!(e->flags & WQ_FLAG_WOKEN) && !((t->process_flags & PF_KTHREAD) && t->should_stop))
    ticks = schedule_timeout(ticks);
  t->state = TASK_RUNNING;
  // Consumes the wake-up, so the caller must test its condition again before the next call.
  e->flags &= ~WQ_FLAG_WOKEN;
  return ticks;
}

namespace {
// Called with wq->lock held and returns with it held on both paths. The entry also stays queued on
// both, so the caller removes it. With enable_irqs, interrupts are on only during the sleep, for
// callers that took the lock with interrupts disabled.
int wait_intr(wait_queue_head* wq, wait_queue_entry* e, bool enable_irqs) {
  task_record* t = current_task();
  if (!entry_queued(e)) list_add_tail(&e->entry, &wq->head);
  t->state = TASK_INTERRUPTIBLE;
  if (signal_ends_wait(t, TASK_INTERRUPTIBLE)) return -512;
  spin_unlock(&wq->lock);
  if (enable_irqs) cpu::irq_enable();
  schedule();
  if (enable_irqs) cpu::irq_disable();
  spin_lock(&wq->lock);
  return 0;
}
}  // namespace

int do_wait_intr(wait_queue_head* wq, wait_queue_entry* e) { return wait_intr(wq, e, false); }
int do_wait_intr_irq(wait_queue_head* wq, wait_queue_entry* e) { return wait_intr(wq, e, true); }

// ---- simple wait queues -------------------------------------------------------------------

void init_swait_queue_head(swait_queue_head* q, const char*, void*) {
  INIT_LIST_HEAD(&q->task_list);
  lockcheck::init(&q->lock, lockcheck::kSpin, __FILE__, __LINE__);
}

// Wakes the oldest waiter and takes it off the list; the caller holds the lock. The unlinking is
// what lets swake_up_all_locked reach an empty list.
void swake_up_locked(swait_queue_head* q) {
  if (list_empty(&q->task_list)) return;
  swait_queue* w = list_first_entry(&q->task_list, swait_queue, task_list);
  wake_up_process(w->task);
  list_del_init(&w->task_list);
}

void swake_up_all_locked(swait_queue_head* q) {
  while (!list_empty(&q->task_list)) swake_up_locked(q);
}

void swake_up_one(swait_queue_head* q) {
  u32 flags;
  spin_lock_irqsave(&q->lock, flags);
  swake_up_locked(q);
  spin_unlock_irqrestore(&q->lock, flags);
}

void swake_up_all(swait_queue_head* q) {
  // The waiters are moved to a private list, so tasks that queue again while the lock is dropped
  // are not woken by this call and the loop ends.
  list_head aside;
  INIT_LIST_HEAD(&aside);
  spin_lock_irq(&q->lock);
  if (!list_empty(&q->task_list)) {
    // Splices by hand: the first and last nodes are pointed at the new head, then the old head is
    // made empty. A waiter that gives up meanwhile can still unlink itself under q->lock, since
    // its neighbours are valid.
    aside.next = q->task_list.next;
    aside.prev = q->task_list.prev;
    aside.next->prev = &aside;
    aside.prev->next = &aside;
    INIT_LIST_HEAD(&q->task_list);
  }
  while (!list_empty(&aside)) {
    swait_queue* w = list_first_entry(&aside, swait_queue, task_list);
    wake_up_state(w->task, TASK_NORMAL);
    list_del_init(&w->task_list);
    if (list_empty(&aside)) break;
    // Opens a window for interrupts between two wake-ups. It enables them unconditionally, so this
    // function must be called with interrupts enabled.
    spin_unlock_irq(&q->lock);
    spin_lock_irq(&q->lock);
  }
  spin_unlock_irq(&q->lock);
}

void prepare_to_swait_locked(swait_queue_head* q, swait_queue* w) {
  w->task = current_task();
  // The list node must be initialised before the first call. If it is still linked the waiter
  // keeps its place in the queue.
  if (list_empty(&w->task_list)) list_add_tail(&w->task_list, &q->task_list);
}

void prepare_to_swait_exclusive(swait_queue_head* q, swait_queue* w, int state) {
  u32 flags;
  spin_lock_irqsave(&q->lock, flags);
  prepare_to_swait_locked(q, w);
  current_task()->state = static_cast<u32>(state);
  spin_unlock_irqrestore(&q->lock, flags);
}

long prepare_to_swait_event(swait_queue_head* q, swait_queue* w, int state) {
  task_record* t = current_task();
  u32 flags;
  long result = 0;
  spin_lock_irqsave(&q->lock, flags);
  if (signal_ends_wait(t, state)) {
    list_del_init(&w->task_list);
    result = -512;
  } else {
    prepare_to_swait_locked(q, w);
    t->state = static_cast<u32>(state);
  }
  spin_unlock_irqrestore(&q->lock, flags);
  return result;
}

void finish_swait_locked(swait_queue_head*, swait_queue* w) {
  current_task()->state = TASK_RUNNING;
  if (!list_empty(&w->task_list)) list_del_init(&w->task_list);
}

void finish_swait(swait_queue_head* q, swait_queue* w) {
  current_task()->state = TASK_RUNNING;
  if (!list_empty(&w->task_list)) {
    u32 flags;
    spin_lock_irqsave(&q->lock, flags);
    list_del_init(&w->task_list);
    spin_unlock_irqrestore(&q->lock, flags);
  }
}

// ---- completions ------------------------------------------------------------------------------

void init_completion(completion* x) {
  x->done = 0;
  init_swait_queue_head(&x->wait);
}

void complete(completion* x) {
  u32 flags;
  spin_lock_irqsave(&x->wait.lock, flags);
  // Each call lets one waiter through, and the count keeps calls that come before the wait: after
  // two calls with nobody waiting, the next two waits return at once. COMPLETION_ALL is a sticky
  // value and must not be incremented.
  if (x->done != COMPLETION_ALL) ++x->done;
  swake_up_locked(&x->wait);
  spin_unlock_irqrestore(&x->wait.lock, flags);
}

void complete_all(completion* x) {
  u32 flags;
  spin_lock_irqsave(&x->wait.lock, flags);
  x->done = COMPLETION_ALL;
  swake_up_all_locked(&x->wait);
  spin_unlock_irqrestore(&x->wait.lock, flags);
}

bool try_wait_for_completion(completion* x) {
  u32 flags;
  spin_lock_irqsave(&x->wait.lock, flags);
  const bool done = x->done != 0;
  // Takes one unit, as a successful wait does, but leaves COMPLETION_ALL in place so that later
  // waits pass as well.
  if (done && x->done != COMPLETION_ALL) --x->done;
  spin_unlock_irqrestore(&x->wait.lock, flags);
  return done;
}

bool completion_done(completion* x) { return x->done != 0; }

namespace {
// The one wait all eight forms share; ends with interrupts enabled.
long completion_wait(completion* x, int state, long ticks, const void* site) {
  // A wait without a bound for a completion a known section completes
  // takes what that section takes.
  if (ticks == MAX_SCHEDULE_TIMEOUT) lockcheck::wait_completion(x, site);
  task_record* t = current_task();
  swait_queue w{};
  INIT_LIST_HEAD(&w.task_list);
  long result;
  spin_lock_irq(&x->wait.lock);
  // The count is tested under the lock that complete() takes, so a completion is either seen here
  // or finds this waiter queued.
  if (x->done == 0) {
    do {
      if (signal_ends_wait(t, state)) {
        result = -512;
        goto leave;
      }
      w.task = t;
      // complete() unlinks the waiter it wakes. If another task takes the unit first, done is 0
      // again and this one goes back in at the tail.
      if (list_empty(&w.task_list)) list_add_tail(&w.task_list, &x->wait.task_list);
      t->state = static_cast<u32>(state);
      spin_unlock_irq(&x->wait.lock);
      ticks = schedule_timeout(ticks);
      spin_lock_irq(&x->wait.lock);
    } while (x->done == 0 && ticks != 0);
    if (!list_empty(&w.task_list)) list_del_init(&w.task_list);
    t->state = TASK_RUNNING;
  }
  if (x->done != 0) {
    if (x->done != COMPLETION_ALL) --x->done;
    // A completion that arrives with the last tick still counts as success: 0 would mean a
    // timeout, so 1 is returned instead. With 7 ticks left the result is 7.
    result = ticks ? ticks : 1;
  } else {
    result = 0;
  }
leave:
  // Needed for the signal path, which jumps here past the clean-up above and may still be queued
  // from an earlier round.
  if (!list_empty(&w.task_list)) list_del_init(&w.task_list);
  t->state = TASK_RUNNING;
  spin_unlock_irq(&x->wait.lock);
  return result;
}
}  // namespace

void wait_for_completion(completion* x) {
  completion_wait(x, TASK_UNINTERRUPTIBLE, MAX_SCHEDULE_TIMEOUT, __builtin_return_address(0));
}
void wait_for_completion_io(completion* x) {
  completion_wait(x, TASK_UNINTERRUPTIBLE, MAX_SCHEDULE_TIMEOUT, __builtin_return_address(0));
}
long wait_for_completion_timeout(completion* x, long ticks) {
  return completion_wait(x, TASK_UNINTERRUPTIBLE, ticks, __builtin_return_address(0));
}
long wait_for_completion_io_timeout(completion* x, long ticks) {
  return completion_wait(x, TASK_UNINTERRUPTIBLE, ticks, __builtin_return_address(0));
}
int wait_for_completion_interruptible(completion* x) {
  const long r = completion_wait(x, TASK_INTERRUPTIBLE, MAX_SCHEDULE_TIMEOUT, __builtin_return_address(0));
  // The remaining ticks, a huge positive number for an unbounded wait, are reduced to 0; only the
  // negative signal result is passed on.
  return r < 0 ? static_cast<int>(r) : 0;
}
int wait_for_completion_killable(completion* x) {
  const long r = completion_wait(x, TASK_KILLABLE, MAX_SCHEDULE_TIMEOUT, __builtin_return_address(0));
  return r < 0 ? static_cast<int>(r) : 0;
}
long wait_for_completion_interruptible_timeout(completion* x, long ticks) {
  return completion_wait(x, TASK_INTERRUPTIBLE, ticks, __builtin_return_address(0));
}
long wait_for_completion_killable_timeout(completion* x, long ticks) {
  return completion_wait(x, TASK_KILLABLE, ticks, __builtin_return_address(0));
}

// ---- bit and variable waits -----------------------------------------------------------------------

namespace {
constexpr u32 kGoldenRatio32 = 0x61C88647u;
constinit wait_queue_head bit_wait_table[256] = {};
}  // namespace

void wait_bit_init() {
  for (wait_queue_head& h : bit_wait_table) init_waitqueue_head(&h, "bit_wait_table + i");
}

wait_queue_head* bit_waitqueue(void* word, int bit) {
  // The multiplication leaves five low bits free for a bit number of 0 to 31. Address 0x1000 and
  // bit 3 give 0x20003; times the constant, modulo 2^32, that is 0x31E792D5, and the top eight
  // bits select entry 0x31, or 49. Different words can share an entry, so the callbacks compare
  // the full key.
  const u32 v = (static_cast<u32>(reinterpret_cast<uintptr_t>(word)) * 32u) | static_cast<u32>(bit);
  return &bit_wait_table[(v * kGoldenRatio32) >> 24];
}

wait_queue_head* var_waitqueue(void* var) {
  return &bit_wait_table[(static_cast<u32>(reinterpret_cast<uintptr_t>(var)) * kGoldenRatio32) >> 24];
}

void wake_up_bit(void* word, int bit) {
  wait_queue_head* wq = bit_waitqueue(word, bit);
  wait_bit_key key{word, bit, 0};
  // Call this after the bit has been cleared: wake_bit_function tests it again and leaves waiters
  // asleep if it is set. At most one exclusive waiter is woken, but every ordinary one that
  // matches.
  if (waitqueue_active(wq)) wake_up_queue(wq, TASK_NORMAL, 1, &key);
}

void wake_up_var(void* var) {
  wait_queue_head* wq = var_waitqueue(var);
  // Bit number -1 marks a variable key, so it cannot match a bit waiter that shares the hashed
  // queue.
  wait_bit_key key{var, -1, 0};
  if (waitqueue_active(wq)) wake_up_queue(wq, TASK_NORMAL, 1, &key);
}

void init_wait_var_entry(wait_bit_queue_entry* e, void* var, u32 flags) {
  e->key = {var, -1, 0};
  e->wq_entry.flags = flags;
  e->wq_entry.private_ = current_task();
  e->wq_entry.func = var_wake_function;
  INIT_LIST_HEAD(&e->wq_entry.entry);
}

namespace {
bool test_bit_in(const void* word, int bit) {
  const unsigned long* w = static_cast<const unsigned long*>(word);
  constexpr int kBits = 8 * sizeof(unsigned long);
  return (w[bit / kBits] >> (bit % kBits)) & 1;
}
}  // namespace

int wake_bit_function(wait_queue_entry* e, unsigned mode, int flags, void* arg) {
  const wait_bit_key* key = static_cast<const wait_bit_key*>(arg);
  wait_bit_queue_entry* w = container_of(e, wait_bit_queue_entry, wq_entry);
  // Returning 0 leaves the entry queued and does not count against nr. That covers a waiter for
  // another key and a bit that somebody has set again in the meantime.
  if (w->key.flags != key->flags || w->key.bit_nr != key->bit_nr || test_bit_in(key->flags, key->bit_nr))
    return 0;
  return autoremove_wake_function(e, mode, flags, arg);
}

int var_wake_function(wait_queue_entry* e, unsigned mode, int flags, void* arg) {
  const wait_bit_key* key = static_cast<const wait_bit_key*>(arg);
  wait_bit_queue_entry* w = container_of(e, wait_bit_queue_entry, wq_entry);
  if (w->key.flags != key->flags || w->key.bit_nr != key->bit_nr) return 0;
  return autoremove_wake_function(e, mode, flags, arg);
}

int bit_wait(wait_bit_key*, int mode) {
  schedule();
  return signal_ends_wait(current_task(), mode) ? -EINTR : 0;
}
int bit_wait_io(wait_bit_key* key, int mode) { return bit_wait(key, mode); }

int bit_wait_timeout(wait_bit_key* key, int mode) {
  jiffies_update();
  const u32 now = jiffies;
  // The signed difference keeps the test right when jiffies wraps. With a deadline of 5 and now at
  // 0xFFFFFFFE the difference is -7, so the deadline lies ahead and the sleep lasts 7 ticks.
  if (static_cast<s32>(now - static_cast<u32>(key->timeout)) >= 0) return -EAGAIN;
  schedule_timeout(static_cast<long>(static_cast<u32>(key->timeout) - now));
  return signal_ends_wait(current_task(), mode) ? -EINTR : 0;
}
int bit_wait_io_timeout(wait_bit_key* key, int mode) { return bit_wait_timeout(key, mode); }

namespace {
int wait_on_bit_common(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode, unsigned long timeout) {
  wait_queue_head* wq = bit_waitqueue(word, bit);
  wait_bit_queue_entry w;
  w.key = {word, bit, timeout};
  init_wait_entry(&w.wq_entry, 0);
  // Must follow init_wait_entry, which installs the callback that ignores keys.
  w.wq_entry.func = wake_bit_function;
  int ret = 0;
  do {
    // Queued again on each round, because a wake-up removes the entry. The bit is tested only
    // after this, so one cleared just before is noticed without sleeping.
    prepare_to_wait(wq, &w.wq_entry, static_cast<int>(mode));
    if (test_bit_in(word, bit)) ret = action(&w.key, static_cast<int>(mode));
  } while (test_bit_in(word, bit) && !ret);
  finish_wait(wq, &w.wq_entry);
  return ret;
}
}  // namespace

int wait_on_bit(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode) {
  return wait_on_bit_common(word, bit, action, mode, 0);
}

int wait_on_bit_timeout(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode,
                        unsigned long ticks) {
  jiffies_update();
  return wait_on_bit_common(word, bit, action, mode, jiffies + ticks);
}

int wait_on_bit_lock(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode) {
  wait_queue_head* wq = bit_waitqueue(word, bit);
  wait_bit_queue_entry w;
  w.key = {word, bit, 0};
  init_wait_entry(&w.wq_entry, 0);
  w.wq_entry.func = wake_bit_function;
  constexpr int kBits = 8 * sizeof(unsigned long);
  for (;;) {
    // Waits exclusively, since only one task can take the bit: waking more of them for one release
    // would just send the rest back to sleep.
    prepare_to_wait_exclusive(wq, &w.wq_entry, static_cast<int>(mode));
    if (test_bit_in(word, bit)) {
      const int ret = action(&w.key, static_cast<int>(mode));
      if (ret) {
        finish_wait(wq, &w.wq_entry);
        return ret;
      }
    }
    bool was_set;
    {
      // Reading and setting the bit must not be split by an interrupt, or two tasks could both see
      // it clear and both believe they own it. If it was set already, the loop waits again.
      irq_masked masked;
      was_set = (word[bit / kBits] >> (bit % kBits)) & 1;
      word[bit / kBits] |= 1ul << (bit % kBits);
    }
    if (!was_set) {
      finish_wait(wq, &w.wq_entry);
      return 0;
    }
  }
}

}  // namespace orv
