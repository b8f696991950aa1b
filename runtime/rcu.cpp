// RCU with one global reader count.  The "ktimer" thread runs the queued
// callbacks in the first tick in which no reader is inside.
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/vmalloc.h"
#include "include/kernel/wait.h"

namespace orv {

namespace {
// Readers only raise and lower one count, and call_rcu appends to one tail-linked list.
// rcu_run_callbacks detaches that list when the count is zero and runs it in queue order with
// interrupts no longer masked by it.
constinit volatile u32 rcu_reader_count = 0;
constinit rcu_head* rcu_callback_list = nullptr;
constinit rcu_head** rcu_callback_tail = &rcu_callback_list;
constinit volatile u32 rcu_batches = 0;
// A func value up to this is no function but the offset of the rcu_head in its object: head 0x1010
// with func 16 frees 0x1000.
constexpr uintptr_t kMaxFreeOffset = 4095;
}  // namespace

void rcu_read_lock() {
  irq_masked masked;
  rcu_reader_count = rcu_reader_count + 1;
}

void rcu_read_unlock() {
  irq_masked masked;
  rcu_reader_count = rcu_reader_count - 1;
}

u32 rcu_readers() { return rcu_reader_count; }

void call_rcu(rcu_head* head, void (*func)(rcu_head*)) {
  head->next = nullptr;
  head->func = func;
  irq_masked masked;
  *rcu_callback_tail = head;
  rcu_callback_tail = &head->next;
}

// Must not be called inside a read section, as the caller would wait for itself.
void synchronize_rcu() {
  while (rcu_reader_count != 0) schedule_timeout_uninterruptible(1);
}

// A batch is counted before its callbacks run, so only the second new count shows that the first
// has finished.
void rcu_barrier() {
  const u32 start = rcu_batches;
  while (rcu_callback_list || rcu_batches - start < 2) schedule_timeout_uninterruptible(1);
}

u32 rcu_batches_completed() { return rcu_batches; }

void wakeme_after_rcu(rcu_head* head) {
  complete(&container_of(head, rcu_synchronize, head)->done);
}

void rcu_run_callbacks() {
  rcu_head* list;
  {
    irq_masked masked;
    if (rcu_reader_count != 0) return;
    list = rcu_callback_list;
    rcu_callback_list = nullptr;
    rcu_callback_tail = &rcu_callback_list;
  }
  {
    irq_masked masked;
    rcu_batches = rcu_batches + 1;
  }
  while (list) {
    // Read first, because the callback may free the node.
    rcu_head* next = list->next;
    const uintptr_t func = reinterpret_cast<uintptr_t>(list->func);
    if (func <= kMaxFreeOffset)
      kvfree(reinterpret_cast<char*>(list) - func);
    else
      list->func(list);
    list = next;
  }
}

}  // namespace orv
