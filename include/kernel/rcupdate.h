// RCU on one processor: one global reader count; a grace period has passed
// whenever no reader is inside.  Callbacks run on "ktimer" in the first tick
// without readers.
#pragma once

#include "include/kernel/types.h"
#include "include/kernel/wait.h"

namespace orv {

struct rcu_head {
  rcu_head* next;
  void (*func)(rcu_head* head);  // a value below 4096: kvfree the object at head - value
};

void rcu_read_lock();
void rcu_read_unlock();
void call_rcu(rcu_head* head, void (*func)(rcu_head* head));
void synchronize_rcu();
void rcu_barrier();
u32 rcu_batches_completed();
// The record wakeme_after_rcu completes: a head and the completion after it.
struct rcu_synchronize {
  rcu_head head;
  completion done;
};
// Completes the completion that follows head in the caller's record.
void wakeme_after_rcu(rcu_head* head);
void rcu_run_callbacks();
// Readers inside now (all threads together).
u32 rcu_readers();

// Frees the object that holds `head` at byte `offset` after a grace period.
inline void kvfree_rcu_at(rcu_head* head, uintptr_t offset) {
  call_rcu(head, reinterpret_cast<void (*)(rcu_head*)>(offset));
}
#define kfree_rcu(ptr, field) ::orv::kvfree_rcu_at(&(ptr)->field, offsetof(__typeof__(*(ptr)), field))

}  // namespace orv
