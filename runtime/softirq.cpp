// Tasklets and bottom halves.  Two lists, the high-priority one run first;
// "ksoftirqd" runs them, or the thread whose local_bh_enable ends the last
// bottom-half-disabled section.  One thread at a time runs the lists.
#include "include/kernel/interrupt.h"
#include "include/kernel/mutex.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/wait.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

// Scheduling a tasklet sets its SCHED bit and appends it to one of two lists; a runner detaches a
// list, takes each entry's RUN bit, clears SCHED and calls the function. SCHED thus marks a queued
// or claimed tasklet, RUN one being executed or locked, and a nonzero count one that is disabled.
// Entries that can't run yet go back on their list with SCHED still set. List links, state bits
// and counts change with interrupts masked, while waiters sleep on the address of the state word.
constexpr u32 kNoSleepContext = 0xffff00;

// tail holds the address of the pointer that the next append fills: head itself when the list is
// empty, otherwise the last entry's next. Appending therefore needs no empty case.
struct tasklet_list {
  tasklet_struct* head;
  tasklet_struct** tail;
};

constinit tasklet_list tasklet_hi_list = {nullptr, &tasklet_hi_list.head};
constinit tasklet_list tasklet_normal_list = {nullptr, &tasklet_normal_list.head};
constinit mutex tasklet_run_lock = {nullptr, LIST_HEAD_INIT(tasklet_run_lock.wait_list)};
constinit volatile bool tasklet_requeued = false;
constinit task_record* ksoftirqd_task = nullptr;
constinit bool sched_warned = false;

void* state_word(tasklet_struct* t) { return &t->state; }

// Sets a state bit with interrupts disabled; answers whether it was set.
bool test_and_set(tasklet_struct* t, unsigned long bit) {
  irq_masked masked;
  const bool was = (t->state >> bit) & 1;
  t->state |= 1ul << bit;
  return was;
}

void append(tasklet_list* l, tasklet_struct* t) {
  irq_masked masked;
  t->next = nullptr;
  *l->tail = t;
  l->tail = &t->next;
}

void schedule_on(tasklet_list* l, tasklet_struct* t) {
  // A tasklet has one link field, so it may be queued only once: scheduling it three times before
  // it runs gives one run.
  if (test_and_set(t, TASKLET_STATE_SCHED)) return;
  append(l, t);
  if (ksoftirqd_task) wake_up_process(ksoftirqd_task);
}

bool lists_empty() { return !tasklet_hi_list.head && !tasklet_normal_list.head; }

bool tasklet_clear_sched(tasklet_struct* t) {
  bool was;
  {
    irq_masked masked;
    was = t->state & (1ul << TASKLET_STATE_SCHED);
    t->state &= ~(1ul << TASKLET_STATE_SCHED);
  }
  if (was) {
    wake_up_var(state_word(t));
    return true;
  }
  if (!sched_warned) {
    sched_warned = true;
    warn_at("runtime/softirq", 64, 9, "orvdrm: tasklet SCHED state not set: %s %ps\n",
            t->use_callback ? "callback" : "func",
            t->use_callback ? reinterpret_cast<void*>(t->callback) : reinterpret_cast<void*>(t->func));
  }
  return false;
}

void put_back(tasklet_list* l, tasklet_struct* t) {
  append(l, t);
  tasklet_requeued = true;
}

// The whole chain is detached first, so tasklets scheduled or put back during the pass wait on the
// fresh list for a later one.
void run_list(tasklet_list* l) {
  tasklet_struct* t;
  {
    irq_masked masked;
    t = l->head;
    l->head = nullptr;
    l->tail = &l->head;
  }
  while (t) {
    // Read before the tasklet is handled, because put_back, or a callback that schedules its own
    // tasklet again, overwrites the link.
    tasklet_struct* next = t->next;
    if (test_and_set(t, TASKLET_STATE_RUN)) {
      put_back(l, t);
    } else if (t->count != 0) {
      tasklet_unlock(t);
      put_back(l, t);
    } else {
      // SCHED is cleared before the call so that the function can schedule its tasklet again; RUN
      // stays set until it returns.
      if (tasklet_clear_sched(t)) {
        if (t->use_callback)
          t->callback(t);
        else
          t->func(t->data);
      }
      tasklet_unlock(t);
    }
    t = next;
  }
}

bool tasklet_run_pending() {
  if (!mutex_trylock(&tasklet_run_lock)) return false;
  run_list(&tasklet_hi_list);
  run_list(&tasklet_normal_list);
  mutex_unlock(&tasklet_run_lock);
  return true;
}

int ksoftirqd_thread(void*) {
  task_record* me = current_task();
  while (!kthread_should_stop()) {
    // The state is set before the lists are tested: a wake-up arriving in between turns it back to
    // TASK_RUNNING instead of being lost.
    me->state = TASK_INTERRUPTIBLE;
    if (lists_empty()) {
      schedule();
      continue;
    }
    me->state = TASK_RUNNING;
    if (context_count & SOFTIRQ_MASK) {
      schedule_timeout_uninterruptible(1);
      continue;
    }
    tasklet_requeued = false;
    // A disabled tasklet keeps its list non-empty, so without this pause the loop would spin on
    // it.
    if (!tasklet_run_pending() || tasklet_requeued) schedule_timeout_uninterruptible(1);
  }
  return 0;
}

bool may_sleep() {
  return (cpu::save_flags() & cpu::kFlagsIF) && !(context_count & kNoSleepContext);
}

}  // namespace

void tasklet_init(tasklet_struct* t, void (*func)(unsigned long), unsigned long data) {
  t->next = nullptr;
  t->state = 0;
  t->count = 0;
  t->use_callback = 0;
  t->func = func;
  t->data = data;
}

void tasklet_setup(tasklet_struct* t, void (*callback)(tasklet_struct*)) {
  t->next = nullptr;
  t->state = 0;
  t->count = 0;
  t->use_callback = 1;
  t->callback = callback;
  t->data = 0;
}

void tasklet_schedule(tasklet_struct* t) { schedule_on(&tasklet_normal_list, t); }
void tasklet_hi_schedule(tasklet_struct* t) { schedule_on(&tasklet_hi_list, t); }

bool tasklet_trylock(tasklet_struct* t) { return !test_and_set(t, TASKLET_STATE_RUN); }

void tasklet_unlock(tasklet_struct* t) {
  {
    irq_masked masked;
    t->state &= ~(1ul << TASKLET_STATE_RUN);
  }
  wake_up_var(state_word(t));
}

void tasklet_unlock_wait(tasklet_struct* t) {
  wait_var_event(state_word(t), !(t->state & (1ul << TASKLET_STATE_RUN)));
}

void tasklet_unlock_spin_wait(tasklet_struct* t) {
  while (t->state & (1ul << TASKLET_STATE_RUN)) {
    if (may_sleep())
      schedule_timeout_uninterruptible(1);
    else
      cpu::pause();
  }
}

void tasklet_disable_nosync(tasklet_struct* t) {
  irq_masked masked;
  ++t->count;
}

// On return the function is not running and won't start until the count is back to zero. Called
// from the tasklet's own function, this would wait for itself.
void tasklet_disable(tasklet_struct* t) {
  tasklet_disable_nosync(t);
  tasklet_unlock_wait(t);
}

// Disables nest, so two need two enables. Nothing is woken here: a tasklet scheduled meanwhile is
// still on its list, where ksoftirqd's retry finds it.
void tasklet_enable(tasklet_struct* t) {
  irq_masked masked;
  --t->count;
}

void tasklet_kill(tasklet_struct* t) {
  if (context_count & kNoSleepContext) printk(KERN_NOTICE "Attempt to kill tasklet from interrupt\n");
  // Waits out a pending run, then claims SCHED so that schedule calls have no effect until the bit
  // is cleared at the end. A queued tasklet that is disabled holds this loop up until it is
  // enabled.
  while (test_and_set(t, TASKLET_STATE_SCHED))
    wait_var_event(state_word(t), !(t->state & (1ul << TASKLET_STATE_SCHED)));
  if (t->state & (1ul << TASKLET_STATE_RUN)) tasklet_unlock_wait(t);
  tasklet_clear_sched(t);
}

void local_bh_disable() {
  irq_masked masked;
  context_count += SOFTIRQ_DISABLE_OFFSET;
}

void local_bh_enable_ip(uintptr_t, u32 amount) {
  {
    irq_masked masked;
    context_count -= amount;
  }
  if (!(context_count & kNoSleepContext) && (cpu::save_flags() & cpu::kFlagsIF) && !lists_empty())
    tasklet_run_pending();
}

int ksoftirqd_init() {
  task_record* t = kthread_create(ksoftirqd_thread, nullptr, -1, "ksoftirqd");
  if (IS_ERR(t)) return static_cast<int>(PTR_ERR(t));
  wake_up_process(t);
  ksoftirqd_task = t;
  // Tasklets queued before ksoftirqd_task was set woke nobody, so they are looked for once here.
  if (!lists_empty()) wake_up_process(t);
  return 0;
}

}  // namespace orv
