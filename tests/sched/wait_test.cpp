// Wait queues, completions and variable waits: the wake-up walk in passes of
// 65 with interrupts let in between, exclusive and priority entries, the
// completion counts and the key test of the shared table.
#include <atomic>
#include <vector>

#include "fixture.h"
#include "include/kernel/wait.h"

namespace {

using schedtest::irqs_on;
using schedtest::Runtime;
using namespace orv;

constexpr uint32_t kLine = 11;

sim::Machine* the_machine = nullptr;
int callbacks = 0;
std::vector<int> seen_at_irq;
std::vector<int> woken_ids;

// Tests run several to a process: each starts the records above afresh.
void watch(sim::Machine& m) {
  the_machine = &m;
  callbacks = 0;
  seen_at_irq.clear();
  woken_ids.clear();
}

int32_t note_irq(void*) {
  seen_at_irq.push_back(callbacks);
  return 1;
}

// A waiter that counts its wake-up and asks for an interrupt, which can only
// be taken where the walk lets interrupts in.
int counting_wake(wait_queue_entry* e, unsigned, int, void*) {
  EXPECT_FALSE(irqs_on());
  ++callbacks;
  woken_ids.push_back(static_cast<int>(reinterpret_cast<intptr_t>(e->private_)));
  the_machine->raise_irq(kLine);
  return 1;
}

TEST_F(Runtime, a_wake_up_of_200_waiters_runs_in_passes_of_65) {
  watch(machine);
  run([] {
    ASSERT_NE(AttachIntHandler(kLine, note_irq, nullptr), 0);
    static wait_queue_head wq;
    init_waitqueue_head(&wq, "&wq");
    static wait_queue_entry entries[200];
    for (int i = 0; i < 200; ++i) {
      entries[i] = {0, reinterpret_cast<void*>(intptr_t{i}), counting_wake, {}};
      add_wait_queue_exclusive(&wq, &entries[i]);
    }
    wake_up_queue(&wq, TASK_NORMAL, 0, nullptr);
  });
  EXPECT_EQ(callbacks, 200);
  EXPECT_EQ(seen_at_irq, (std::vector<int>{65, 130, 195, 200}));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(woken_ids[i], i);
}

// An entry whose task was not in a state the wake-up asked for: called, but
// not woken.
int refusing_wake(wait_queue_entry* e, unsigned, int, void*) {
  woken_ids.push_back(static_cast<int>(reinterpret_cast<intptr_t>(e->private_)));
  return 0;
}

TEST_F(Runtime, one_exclusive_wake_takes_the_plain_waiters_in_front_and_one_exclusive) {
  watch(machine);
  run([] {
    static wait_queue_head wq;
    init_waitqueue_head(&wq);
    static wait_queue_entry e[6];
    auto make = [](int i) { e[i] = {0, reinterpret_cast<void*>(intptr_t{i}), counting_wake, {}}; };
    for (int i = 0; i < 5; ++i) make(i);
    e[5] = {0, reinterpret_cast<void*>(intptr_t{5}), refusing_wake, {}};
    add_wait_queue_exclusive(&wq, &e[5]);  // exclusive, but wakes nobody: not counted
    add_wait_queue_exclusive(&wq, &e[2]);
    add_wait_queue_exclusive(&wq, &e[3]);
    add_wait_queue(&wq, &e[1]);           // plain: in front
    add_wait_queue(&wq, &e[0]);
    add_wait_queue_priority(&wq, &e[4]);  // priority: before everything, exclusive
    wake_up_queue(&wq, TASK_NORMAL, 2, nullptr);
  });
  // The priority entry counts as the first exclusive, e[2] as the second;
  // e[5] woke nobody and does not count.
  EXPECT_EQ(woken_ids, (std::vector<int>{4, 0, 1, 5, 2}));
}

std::atomic<int> cond{0};
wait_queue_head cond_wq;

int set_cond_later(void*) {
  msleep(50);
  cond = 1;
  wake_up_all(&cond_wq);
  return 0;
}

TEST_F(Runtime, wait_event_sleeps_until_the_condition_is_set_and_woken) {
  run([] {
    init_waitqueue_head(&cond_wq);
    task_record* t = kthread_create(set_cond_later, nullptr, -1, "setter");
    wake_up_process(t);
    const uint32_t start = GetTimerTicks();
    wait_event(cond_wq, cond.load() != 0);
    const uint32_t took = GetTimerTicks() - start;
    EXPECT_GE(took, 5u);
    EXPECT_LE(took, 7u);  // woken, not the 100-tick re-test
    EXPECT_FALSE(waitqueue_active(&cond_wq));
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    kthread_stop(t);
  });
}

// wait_woken sleeps only when no wake came since the last call: a wake
// before it returns at once with the time left, and the mark is used up.
TEST_F(Runtime, wait_woken_sleeps_only_without_a_wake_since_the_last_call) {
  run([] {
    wait_queue_entry e;
    init_wait_entry(&e, 0);
    e.func = woken_wake_function;
    e.flags |= WQ_FLAG_WOKEN;
    uint32_t start = GetTimerTicks();
    EXPECT_EQ(wait_woken(&e, TASK_INTERRUPTIBLE, 20), 20);
    EXPECT_EQ(GetTimerTicks() - start, 0u);
    EXPECT_EQ(e.flags & WQ_FLAG_WOKEN, 0u);
    start = GetTimerTicks();
    EXPECT_EQ(wait_woken(&e, TASK_INTERRUPTIBLE, 5), 0);
    EXPECT_GE(GetTimerTicks() - start, 5u);
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
  });
}

TEST_F(Runtime, completion_counts) {
  run([] {
    completion x;
    init_completion(&x);
    EXPECT_FALSE(try_wait_for_completion(&x));
    complete(&x);
    complete(&x);
    wait_for_completion(&x);
    EXPECT_EQ(wait_for_completion_timeout(&x, 5), 5);  // at once, with the ticks left
    uint32_t start = GetTimerTicks();
    EXPECT_EQ(wait_for_completion_timeout(&x, 5), 0);
    EXPECT_GE(GetTimerTicks() - start, 5u);
    EXPECT_TRUE(irqs_on());
    complete_all(&x);
    for (int i = 0; i < 5; ++i) wait_for_completion(&x);
    EXPECT_TRUE(try_wait_for_completion(&x));
    EXPECT_EQ(x.done, COMPLETION_ALL);
    reinit_completion(&x);
    EXPECT_FALSE(completion_done(&x));
  });
}

TEST_F(Runtime, completion_waits_end_with_interrupts_enabled) {
  run([] {
    completion x;
    init_completion(&x);
    complete(&x);
    cpu::irq_disable();
    wait_for_completion(&x);
    EXPECT_TRUE(irqs_on());
  });
}

completion late;
int complete_after(void* p) {
  schedule_timeout_uninterruptible(static_cast<long>(reinterpret_cast<intptr_t>(p)));
  complete(&late);
  return 0;
}

TEST_F(Runtime, a_completion_signalled_as_the_time_runs_out_counts_as_signalled) {
  run([] {
    init_completion(&late);
    task_record* t = kthread_create(complete_after, reinterpret_cast<void*>(intptr_t{4}), -1, "late");
    wake_up_process(t);
    const long left = wait_for_completion_timeout(&late, 4);
    EXPECT_GE(left, 1);
    kthread_stop(t);
  });
}

// A timed bit wait whose bit stays set ends with -11 exactly at its
// deadline, at once for 0 ticks; one whose bit is cleared and woken ends
// then with 0.
unsigned long bit_word = 0;
int clear_bit_later(void*) {
  schedule_timeout_uninterruptible(3);
  {
    irq_masked masked;
    bit_word &= ~1ul;
  }
  wake_up_bit(&bit_word, 0);
  return 0;
}

TEST_F(Runtime, a_timed_bit_wait_ends_at_its_deadline_or_when_the_bit_is_cleared) {
  run([] {
    bit_word = 1;
    for (const long ticks : {0L, 1L, 5L}) {
      const uint32_t start = GetTimerTicks();
      EXPECT_EQ(wait_on_bit_timeout(&bit_word, 0, bit_wait_timeout, TASK_UNINTERRUPTIBLE, ticks), -EAGAIN)
          << ticks;
      EXPECT_EQ(GetTimerTicks() - start, static_cast<uint32_t>(ticks)) << ticks;
    }
    task_record* t = kthread_create(clear_bit_later, nullptr, -1, "clearer");
    wake_up_process(t);
    const uint32_t start = GetTimerTicks();
    EXPECT_EQ(wait_on_bit_timeout(&bit_word, 0, bit_wait_timeout, TASK_UNINTERRUPTIBLE, 50), 0);
    EXPECT_LE(GetTimerTicks() - start, 4u);
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    kthread_stop(t);
  });
}

// An exclusive wait goes to the tail with the mark and the state set, and
// says whether the queue was empty before it; a second call does not queue
// the entry twice.
TEST_F(Runtime, an_exclusive_wait_queues_at_the_tail_once_and_tells_an_empty_queue) {
  run([] {
    wait_queue_head wq;
    init_waitqueue_head(&wq, "&wq");
    wait_queue_entry plain, first, second;
    init_wait_entry(&plain, 0);
    init_wait_entry(&first, 0);
    init_wait_entry(&second, 0);
    EXPECT_TRUE(prepare_to_wait_exclusive(&wq, &first, TASK_INTERRUPTIBLE));
    EXPECT_EQ(current_task()->state, TASK_INTERRUPTIBLE);
    EXPECT_NE(first.flags & WQ_FLAG_EXCLUSIVE, 0u);
    EXPECT_FALSE(prepare_to_wait_exclusive(&wq, &second, TASK_UNINTERRUPTIBLE));
    EXPECT_EQ(current_task()->state, TASK_UNINTERRUPTIBLE);
    EXPECT_FALSE(prepare_to_wait_exclusive(&wq, &first, TASK_UNINTERRUPTIBLE));
    prepare_to_wait(&wq, &plain, TASK_UNINTERRUPTIBLE);   // plain waiters go in front
    std::vector<wait_queue_entry*> order;
    wait_queue_entry* e;
    list_for_each_entry(e, &wq.head, entry) order.push_back(e);
    EXPECT_EQ(order, (std::vector<wait_queue_entry*>{&plain, &first, &second}));
    finish_wait(&wq, &plain);
    finish_wait(&wq, &first);
    finish_wait(&wq, &second);
    EXPECT_FALSE(waitqueue_active(&wq));
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
  });
}

// A simple queue's wake-all wakes every sleeper and leaves the queue empty.
swait_queue_head sq;
std::atomic<int> swoken{0};
int swaiter(void*) {
  swait_queue w{};
  INIT_LIST_HEAD(&w.task_list);
  prepare_to_swait_exclusive(&sq, &w, TASK_UNINTERRUPTIBLE);
  EXPECT_EQ(w.task, current_task());
  schedule();
  finish_swait(&sq, &w);
  ++swoken;
  return 0;
}

TEST_F(Runtime, a_simple_wake_all_wakes_every_sleeper) {
  run([] {
    init_swait_queue_head(&sq);
    swoken = 0;
    task_record* t[3];
    for (auto*& k : t) {
      k = kthread_create(swaiter, nullptr, -1, "swaiter");
      wake_up_process(k);
    }
    msleep(5);
    int queued = 0;
    swait_queue* w;
    list_for_each_entry(w, &sq.task_list, task_list) ++queued;
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(swoken.load(), 0);
    swake_up_all(&sq);
    EXPECT_TRUE(list_empty(&sq.task_list));
    EXPECT_TRUE(irqs_on());
    msleep(5);
    EXPECT_EQ(swoken.load(), 3);
    swake_up_all(&sq);   // an empty queue is left as it is
    EXPECT_TRUE(list_empty(&sq.task_list));
    for (auto* k : t) kthread_stop(k);
  });
}

// The bit lock: a clear bit is taken at once; a held one is waited for and
// taken by one waiter per release (the waits are exclusive); an action that
// fails ends the wait with its result and leaves the bit to its holder.
unsigned long lock_word = 0;
std::atomic<int> lock_takers{0};
int take_bit_lock(void*) {
  EXPECT_EQ(wait_on_bit_lock(&lock_word, 3, bit_wait, TASK_UNINTERRUPTIBLE), 0);
  ++lock_takers;
  return 0;
}
int refuse(wait_bit_key*, int) { return -EINTR; }
void release_bit_lock() {
  {
    irq_masked masked;
    lock_word &= ~(1ul << 3);
  }
  wake_up_bit(&lock_word, 3);
}

TEST_F(Runtime, a_bit_lock_is_taken_once_per_release) {
  run([] {
    lock_word = 0;
    lock_takers = 0;
    EXPECT_EQ(wait_on_bit_lock(&lock_word, 3, bit_wait, TASK_UNINTERRUPTIBLE), 0);
    EXPECT_EQ(lock_word, 1ul << 3);
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    EXPECT_FALSE(waitqueue_active(bit_waitqueue(&lock_word, 3)));
    // Held: the failing action is returned and the bit stays as it was.
    EXPECT_EQ(wait_on_bit_lock(&lock_word, 3, refuse, TASK_UNINTERRUPTIBLE), -EINTR);
    EXPECT_EQ(lock_word, 1ul << 3);
    EXPECT_FALSE(waitqueue_active(bit_waitqueue(&lock_word, 3)));
    EXPECT_EQ(current_task()->state, TASK_RUNNING);
    task_record* t[2];
    for (auto*& k : t) {
      k = kthread_create(take_bit_lock, nullptr, -1, "locker");
      wake_up_process(k);
    }
    msleep(5);
    EXPECT_EQ(lock_takers.load(), 0);
    // Both wait exclusively, so a release wakes one of them only.
    int waiting = 0;
    wait_queue_entry* e;
    list_for_each_entry(e, &bit_waitqueue(&lock_word, 3)->head, entry) {
      ++waiting;
      EXPECT_NE(e->flags & WQ_FLAG_EXCLUSIVE, 0u);
    }
    EXPECT_EQ(waiting, 2);
    release_bit_lock();
    msleep(5);
    EXPECT_EQ(lock_takers.load(), 1);
    EXPECT_EQ(lock_word, 1ul << 3);
    release_bit_lock();
    msleep(5);
    EXPECT_EQ(lock_takers.load(), 2);
    EXPECT_EQ(lock_word, 1ul << 3);
    for (auto* k : t) kthread_stop(k);
  });
}

// Three tasks on one bit lock.  The holder releases it and wakes its
// waiter; before the waiter sets the bit again, a third task takes the
// lock (the waiter's action lets it in right after its sleep).  The waiter
// finds the bit taken and waits on: it gets the lock only once the third
// task lets go, so no two tasks ever hold it together.
unsigned long shared_word = 0;
constexpr int kSharedBit = 5;
std::atomic<int> holding{0}, most_holding{0};
std::vector<char> taken_by;
completion third_may_take, third_took;
bool third_let_in = false;

void hold_shared(char who) {
  const int now = ++holding;
  if (now > most_holding) most_holding = now;
  taken_by.push_back(who);
}
void let_go_shared() {
  --holding;
  {
    irq_masked masked;
    shared_word &= ~(1ul << kSharedBit);
  }
  wake_up_bit(&shared_word, kSharedBit);
}
int sleep_then_let_the_third_in(wait_bit_key* key, int mode) {
  const int r = bit_wait(key, mode);
  if (!third_let_in) {
    third_let_in = true;
    complete(&third_may_take);
    wait_for_completion(&third_took);
  }
  return r;
}
int shared_waiter(void*) {
  EXPECT_EQ(wait_on_bit_lock(&shared_word, kSharedBit, sleep_then_let_the_third_in, TASK_UNINTERRUPTIBLE), 0);
  hold_shared('W');
  msleep(2);
  let_go_shared();
  return 0;
}
int shared_third(void*) {
  wait_for_completion(&third_may_take);
  EXPECT_EQ(wait_on_bit_lock(&shared_word, kSharedBit, bit_wait, TASK_UNINTERRUPTIBLE), 0);
  hold_shared('T');
  complete(&third_took);
  msleep(2);
  let_go_shared();
  return 0;
}

TEST_F(Runtime, a_woken_bit_lock_waiter_that_finds_the_bit_taken_again_waits_on) {
  run([] {
    shared_word = 0;
    holding = most_holding = 0;
    taken_by.clear();
    third_let_in = false;
    init_completion(&third_may_take);
    init_completion(&third_took);
    ASSERT_EQ(wait_on_bit_lock(&shared_word, kSharedBit, bit_wait, TASK_UNINTERRUPTIBLE), 0);
    hold_shared('H');
    task_record* w = kthread_create(shared_waiter, nullptr, -1, "waiter");
    task_record* t = kthread_create(shared_third, nullptr, -1, "third");
    wake_up_process(w);
    wake_up_process(t);
    msleep(5);
    EXPECT_EQ(taken_by, std::vector<char>{'H'});   // both wait
    let_go_shared();
    msleep(100);   // each holds it for a tick or two
    EXPECT_EQ(taken_by, (std::vector<char>{'H', 'T', 'W'}));
    EXPECT_EQ(most_holding.load(), 1);
    EXPECT_EQ(holding.load(), 0);
    EXPECT_EQ(shared_word, 0ul);
    EXPECT_FALSE(waitqueue_active(bit_waitqueue(&shared_word, kSharedBit)));
    kthread_stop(w);
    kthread_stop(t);
  });
}

// Two variables on the same table head: waking one leaves the other's waiter asleep.
alignas(64) unsigned long vars[4096];
std::atomic<int> var_woken[2];
unsigned long* var_pair[2];

int wait_on_var(void* p) {
  const int i = static_cast<int>(reinterpret_cast<intptr_t>(p));
  wait_var_event(var_pair[i], *var_pair[i] != 0);
  var_woken[i] = 1;
  return 0;
}

TEST_F(Runtime, waking_a_variable_wakes_only_its_own_waiters) {
  run([] {
    var_pair[0] = &vars[0];
    var_pair[1] = nullptr;
    for (auto& v : vars)
      if (&v != var_pair[0] && var_waitqueue(&v) == var_waitqueue(var_pair[0])) {
        var_pair[1] = &v;
        break;
      }
    ASSERT_NE(var_pair[1], nullptr);
    task_record* t0 = kthread_create(wait_on_var, reinterpret_cast<void*>(intptr_t{0}), -1, "var0");
    task_record* t1 = kthread_create(wait_on_var, reinterpret_cast<void*>(intptr_t{1}), -1, "var1");
    wake_up_process(t0);
    wake_up_process(t1);
    msleep(20);
    *var_pair[0] = 1;
    wake_up_var(var_pair[0]);
    msleep(20);
    EXPECT_EQ(var_woken[0].load(), 1);
    EXPECT_EQ(var_woken[1].load(), 0);
    EXPECT_EQ(t1->state, TASK_UNINTERRUPTIBLE);
    *var_pair[1] = 1;
    wake_up_var(var_pair[1]);
    msleep(20);
    EXPECT_EQ(var_woken[1].load(), 1);
    kthread_stop(t0);
    kthread_stop(t1);
  });
}

}  // namespace

namespace {

std::atomic<int> locked_cond{0};
wait_queue_head locked_wq;

int set_locked_cond_later(void*) {
  msleep(30);
  spin_lock(&locked_wq.lock);
  locked_cond = 1;
  wake_up_queue_locked(&locked_wq, TASK_NORMAL, 1);
  spin_unlock(&locked_wq.lock);
  return 0;
}

std::vector<uintptr_t> pollfree_keys;
int note_key_and_stay(wait_queue_entry*, unsigned, int, void* key) {
  pollfree_keys.push_back(reinterpret_cast<uintptr_t>(key));
  return 1;
}
int note_key_and_leave(wait_queue_entry* e, unsigned, int, void* key) {
  pollfree_keys.push_back(reinterpret_cast<uintptr_t>(key));
  list_del_init(&e->entry);   // as a poll waiter drops its entry on the free key
  return 1;
}

}  // namespace

// A wait with the queue's lock held drops the lock while it sleeps and
// holds it again when woken (the plain and the interrupt-enabling form); a
// pending signal ends it at once with -512, the entry queued.
TEST_F(Runtime, a_locked_wait_sleeps_without_the_lock_and_a_signal_ends_it) {
  run([] {
    for (bool irq : {false, true}) {
      SCOPED_TRACE(irq);
      init_waitqueue_head(&locked_wq);
      locked_cond = 0;
      task_record* t = kthread_create(set_locked_cond_later, nullptr, -1, "setter");
      wake_up_process(t);
      wait_queue_entry e;
      init_wait_entry(&e, 0);
      const uint32_t start = GetTimerTicks();
      if (irq) cpu::irq_disable();
      spin_lock(&locked_wq.lock);
      int r = 0;
      while (!locked_cond && !r) r = irq ? do_wait_intr_irq(&locked_wq, &e) : do_wait_intr(&locked_wq, &e);
      EXPECT_EQ(r, 0);
      list_del_init(&e.entry);
      spin_unlock(&locked_wq.lock);
      if (irq) {
        EXPECT_FALSE(irqs_on());
        cpu::irq_enable();
      }
      EXPECT_GE(GetTimerTicks() - start, 3u);
      EXPECT_EQ(current_task()->state, TASK_RUNNING);
      kthread_stop(t);
    }
    task_record* self = current_task();
    const u32 flags = self->thread_flags;
    self->thread_flags |= 1u << 2;   // a signal pending
    wait_queue_entry e;
    init_wait_entry(&e, 0);
    spin_lock(&locked_wq.lock);
    EXPECT_EQ(do_wait_intr(&locked_wq, &e), -512);
    EXPECT_TRUE(waitqueue_active(&locked_wq));
    list_del_init(&e.entry);
    spin_unlock(&locked_wq.lock);
    self->thread_flags = flags;
    self->state = TASK_RUNNING;
  });
}

// A poll queue about to be freed wakes every waiter with the free key; a
// waiter that stays queued after it is a fault, warned about once.
TEST_F(Runtime, a_pollfree_wake_reaches_every_waiter_and_warns_once_about_one_left) {
  run([] {
    pollfree_keys.clear();
    wait_queue_head wq;
    init_waitqueue_head(&wq);
    wait_queue_entry leaves[2], stays;
    for (wait_queue_entry& e : leaves) {
      init_wait_entry(&e, 0);
      e.func = note_key_and_leave;
      add_wait_queue(&wq, &e);
    }
    wake_up_pollfree(&wq);
    EXPECT_FALSE(waitqueue_active(&wq));
    init_wait_entry(&stays, 0);
    stays.func = note_key_and_stay;
    add_wait_queue(&wq, &stays);
    wake_up_pollfree(&wq);
    wake_up_pollfree(&wq);
    EXPECT_TRUE(waitqueue_active(&wq));
    remove_wait_queue(&wq, &stays);
    EXPECT_EQ(pollfree_keys, (std::vector<uintptr_t>{0x4010, 0x4010, 0x4010, 0x4010}));
  });
  EXPECT_EQ(schedtest::count_of(board(), "WARNING: at "), 1) << board();
}
