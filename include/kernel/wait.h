// Wait queues, simple wait queues, completions and bit/variable waits.
// Entries live on the waiters' stacks; every list change happens inside an
// interrupt-masking section.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct task_record;
struct wait_queue_entry;

// Wake callback: below 0 ends the walk, above 0 means the waiter was woken.
using wait_queue_func_t = int (*)(wait_queue_entry* entry, unsigned mode, int flags, void* key);

inline constexpr u32 WQ_FLAG_EXCLUSIVE = 0x01;
inline constexpr u32 WQ_FLAG_WOKEN = 0x02;
inline constexpr u32 WQ_FLAG_BOOKMARK = 0x04;
inline constexpr u32 WQ_FLAG_PRIORITY = 0x20;

inline constexpr unsigned TASK_NORMAL = 3;  // wake either sleep state

struct wait_queue_head {
  spinlock_t lock;
  list_head head;
};

struct wait_queue_entry {
  u32 flags;
  void* private_;  // the waiting task_record
  wait_queue_func_t func;
  list_head entry;
};

void init_waitqueue_head(wait_queue_head* wq, const char* name = nullptr, void* key = nullptr ORV_LOCK_SITE);
void init_wait_entry(wait_queue_entry* entry, u32 flags);
void add_wait_queue(wait_queue_head* wq, wait_queue_entry* entry);
void add_wait_queue_exclusive(wait_queue_head* wq, wait_queue_entry* entry);
void add_wait_queue_priority(wait_queue_head* wq, wait_queue_entry* entry);
void remove_wait_queue(wait_queue_head* wq, wait_queue_entry* entry);
void wake_up_queue(wait_queue_head* wq, unsigned mode, int nr_exclusive, void* key);
void wake_up_queue_locked(wait_queue_head* wq, unsigned mode, int nr);
void wake_up_queue_locked_key(wait_queue_head* wq, unsigned mode, void* key);
void wake_up_queue_sync(wait_queue_head* wq, unsigned mode);
void wake_up_queue_sync_key(wait_queue_head* wq, unsigned mode, void* key);
void wake_up_queue_locked_sync_key(wait_queue_head* wq, unsigned mode, void* key);
void wake_up_queue_bookmark(wait_queue_head* wq, unsigned mode, void* key, wait_queue_entry* bookmark);
void wake_up_pollfree(wait_queue_head* wq);
void prepare_to_wait(wait_queue_head* wq, wait_queue_entry* entry, int state);
bool prepare_to_wait_exclusive(wait_queue_head* wq, wait_queue_entry* entry, int state);
long prepare_to_wait_event(wait_queue_head* wq, wait_queue_entry* entry, int state);
void finish_wait(wait_queue_head* wq, wait_queue_entry* entry);
long wait_woken(wait_queue_entry* entry, unsigned mode, long ticks);
int do_wait_intr(wait_queue_head* wq, wait_queue_entry* entry);
int do_wait_intr_irq(wait_queue_head* wq, wait_queue_entry* entry);

int default_wake_function(wait_queue_entry* entry, unsigned mode, int flags, void* key);
int autoremove_wake_function(wait_queue_entry* entry, unsigned mode, int flags, void* key);
int woken_wake_function(wait_queue_entry* entry, unsigned mode, int flags, void* key);

inline void wake_up(wait_queue_head* wq) { wake_up_queue(wq, TASK_NORMAL, 1, nullptr); }
inline void wake_up_all(wait_queue_head* wq) { wake_up_queue(wq, TASK_NORMAL, 0, nullptr); }
inline void wake_up_interruptible(wait_queue_head* wq) { wake_up_queue(wq, 1, 1, nullptr); }
inline void wake_up_interruptible_all(wait_queue_head* wq) { wake_up_queue(wq, 1, 0, nullptr); }
inline bool waitqueue_active(const wait_queue_head* wq) { return !list_empty(&wq->head); }

// Simple wait queues.
struct swait_queue_head {
  spinlock_t lock;
  list_head task_list;
};
struct swait_queue {
  task_record* task;
  list_head task_list;
};

void init_swait_queue_head(swait_queue_head* q, const char* name = nullptr, void* key = nullptr);
void swake_up_locked(swait_queue_head* q);
void swake_up_all_locked(swait_queue_head* q);
void swake_up_one(swait_queue_head* q);
void swake_up_all(swait_queue_head* q);
void prepare_to_swait_locked(swait_queue_head* q, swait_queue* wait);
void prepare_to_swait_exclusive(swait_queue_head* q, swait_queue* wait, int state);
long prepare_to_swait_event(swait_queue_head* q, swait_queue* wait, int state);
void finish_swait_locked(swait_queue_head* q, swait_queue* wait);
void finish_swait(swait_queue_head* q, swait_queue* wait);

// Completions.  done 0xffffffff: done for every present and future waiter.
struct completion {
  u32 done;
  swait_queue_head wait;
};
inline constexpr u32 COMPLETION_ALL = 0xffffffffu;

void init_completion(completion* x);
inline void reinit_completion(completion* x) { x->done = 0; }
void complete(completion* x);
void complete_all(completion* x);
bool try_wait_for_completion(completion* x);
bool completion_done(completion* x);
void wait_for_completion(completion* x);
void wait_for_completion_io(completion* x);
long wait_for_completion_timeout(completion* x, long ticks);
long wait_for_completion_io_timeout(completion* x, long ticks);
int wait_for_completion_interruptible(completion* x);
int wait_for_completion_killable(completion* x);
long wait_for_completion_interruptible_timeout(completion* x, long ticks);
long wait_for_completion_killable_timeout(completion* x, long ticks);

// Bit and variable waits on the shared 256-head table.
struct wait_bit_key {
  void* flags;  // address of the watched word
  int bit_nr;   // -1 for a variable wait
  unsigned long timeout;
};
struct wait_bit_queue_entry {
  wait_bit_key key;
  wait_queue_entry wq_entry;
};
using wait_bit_action_f = int (*)(wait_bit_key* key, int mode);

void wait_bit_init();
wait_queue_head* bit_waitqueue(void* word, int bit);
wait_queue_head* var_waitqueue(void* var);
void wake_up_bit(void* word, int bit);
void wake_up_var(void* var);
void init_wait_var_entry(wait_bit_queue_entry* entry, void* var, u32 flags);
int wake_bit_function(wait_queue_entry* entry, unsigned mode, int flags, void* key);
int var_wake_function(wait_queue_entry* entry, unsigned mode, int flags, void* key);
int bit_wait(wait_bit_key* key, int mode);
int bit_wait_io(wait_bit_key* key, int mode);
int bit_wait_timeout(wait_bit_key* key, int mode);
int bit_wait_io_timeout(wait_bit_key* key, int mode);
int wait_on_bit(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode);
int wait_on_bit_timeout(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode,
                        unsigned long ticks);
int wait_on_bit_lock(unsigned long* word, int bit, wait_bit_action_f action, unsigned mode);

}  // namespace orv

// The wait-event construction: prepare, test, sleep, finish.  `cond` is
// re-tested after every sleep; `schedule` waits at most 100 ticks, so a lost
// wake-up only delays the waiter.
#define __orv_wait_event(wq, cond, state)                        \
  do {                                                           \
    ::orv::wait_queue_entry __we;                                \
    ::orv::init_wait_entry(&__we, 0);                            \
    for (;;) {                                                   \
      ::orv::prepare_to_wait_event((wq), &__we, (state));        \
      if (cond) break;                                           \
      ::orv::schedule();                                         \
    }                                                            \
    ::orv::finish_wait((wq), &__we);                             \
  } while (0)
#define wait_event(wq, cond) __orv_wait_event(&(wq), cond, 2)
#define wait_event_interruptible(wq, cond) ({ __orv_wait_event(&(wq), cond, 1); 0; })
#define wait_event_killable(wq, cond) ({ __orv_wait_event(&(wq), cond, 0x102); 0; })
// Timed form: the ticks left (at least 1) when cond came true, 0 on time-out.
#define wait_event_timeout(wq, cond, ticks) __orv_wait_event_timeout(wq, cond, ticks, 2)
// The same in the killable sleeping state.
#define wait_event_killable_timeout(wq, cond, ticks) __orv_wait_event_timeout(wq, cond, ticks, 0x102)
#define __orv_wait_event_timeout(wq, cond, ticks, state)                 \
  ({                                                                     \
    long __left = (ticks);                                               \
    ::orv::wait_queue_entry __we;                                        \
    ::orv::init_wait_entry(&__we, 0);                                    \
    for (;;) {                                                           \
      ::orv::prepare_to_wait_event(&(wq), &__we, (state));               \
      if (cond) {                                                        \
        if (__left == 0) __left = 1;                                     \
        break;                                                           \
      }                                                                  \
      if (__left == 0) break;                                            \
      __left = ::orv::schedule_timeout(__left);                          \
      if (__left == 0 && (cond)) __left = 1;                             \
      if (__left == 0) break;                                            \
    }                                                                    \
    ::orv::finish_wait(&(wq), &__we);                                    \
    __left;                                                              \
  })
#define wait_event_interruptible_timeout(wq, cond, ticks) wait_event_timeout(wq, cond, ticks)
#define wait_var_event(var, cond)                                  \
  do {                                                             \
    ::orv::wait_bit_queue_entry __wbe;                             \
    ::orv::wait_queue_head* __wqh = ::orv::var_waitqueue(var);     \
    ::orv::init_wait_var_entry(&__wbe, (var), 0);                  \
    for (;;) {                                                     \
      ::orv::prepare_to_wait_event(__wqh, &__wbe.wq_entry, 2);     \
      if (cond) break;                                             \
      ::orv::schedule();                                           \
    }                                                              \
    ::orv::finish_wait(__wqh, &__wbe.wq_entry);                    \
  } while (0)
