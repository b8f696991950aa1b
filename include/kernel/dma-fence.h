// Fences: the one-shot completion events of asynchronous work.  A fence kind
// embeds a dma_fence in its own record and supplies a constant operations
// table.  Flags, callback lists and counts change with interrupts masked, so
// fences may be signalled from interrupt handlers while threads wait on them.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/refcount.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct dma_fence;
struct dma_fence_cb;
using dma_fence_func_t = void (*)(dma_fence* fence, dma_fence_cb* cb);

inline constexpr u32 DMA_FENCE_FLAG_SIGNALED_BIT = 0;
inline constexpr u32 DMA_FENCE_FLAG_TIMESTAMP_BIT = 1;
inline constexpr u32 DMA_FENCE_FLAG_ENABLE_SIGNAL_BIT = 2;

struct dma_fence_ops {
  bool use_64bit_seqno;  // compare whole 64-bit sequence numbers, else wrapping low 32 bits
  const char* (*get_driver_name)(dma_fence* fence);    // required; any context
  const char* (*get_timeline_name)(dma_fence* fence);  // required; any context
  bool (*enable_signaling)(dma_fence* fence);  // fence lock held, interrupts masked; false: already done
  bool (*signaled)(dma_fence* fence);          // any context, must not sleep
  long (*wait)(dma_fence* fence, bool intr, long timeout);  // thread context, may sleep
  void (*release)(dma_fence* fence);           // last reference; any context, must not sleep
  void (*fence_value_str)(dma_fence* fence, char* str, int size);     // never called
  void (*timeline_value_str)(dma_fence* fence, char* str, int size);  // never called
};

struct dma_fence {
  spinlock_t* lock;
  const dma_fence_ops* ops;
  // Callback list while unsignalled, signal time once signalled, RCU link
  // once released.
  union {
    list_head cb_list;
    s64 timestamp;
    rcu_head rcu;
  };
  u64 context;
  u64 seqno;
  u32 flags;
  kref refcount;
  int error;
};

struct dma_fence_cb {
  list_head node;
  dma_fence_func_t func;
};

extern const dma_fence_ops dma_fence_stub_ops;

// Flag bit helpers: single updates run with interrupts masked.
inline bool dma_fence_test_flag(const dma_fence* f, u32 bit) {
  return (__atomic_load_n(&f->flags, __ATOMIC_ACQUIRE) >> bit) & 1u;
}
inline bool dma_fence_test_and_set_flag(dma_fence* f, u32 bit) {
  irq_masked masked;
  const bool old = (f->flags >> bit) & 1u;
  f->flags |= 1u << bit;
  return old;
}
// The same update for a caller that holds the fence's lock: taking it masked
// interrupts already, so the update needs no masked section of its own.
inline bool dma_fence_test_and_set_flag_locked(dma_fence* f, u32 bit) {
  const u32 flags = f->flags;
  if ((flags >> bit) & 1u) return true;
  __atomic_store_n(&f->flags, flags | (1u << bit), __ATOMIC_RELEASE);
  return false;
}

void dma_fence_release(kref* kref);
void dma_fence_free(dma_fence* fence);

inline dma_fence* dma_fence_get(dma_fence* fence) {
  if (fence) kref_get(&fence->refcount);
  return fence;
}
inline void dma_fence_put(dma_fence* fence) {
  if (fence) kref_put(&fence->refcount, dma_fence_release);
}
// For pointers read inside an RCU read section: a reference unless the fence
// is already on its way out.
inline dma_fence* dma_fence_get_rcu(dma_fence* fence) {
  return fence && kref_get_unless_zero(&fence->refcount) ? fence : nullptr;
}
// Reads *slot until a reference is taken on a pointer that did not change
// meanwhile (call inside an RCU read section).
dma_fence* dma_fence_get_rcu_safe(dma_fence* const volatile* slot);

u64 dma_fence_context_alloc(unsigned num);
void dma_fence_init(dma_fence* fence, const dma_fence_ops* ops, spinlock_t* lock, u64 context, u64 seqno);

int dma_fence_signal_timestamp_locked(dma_fence* fence, s64 timestamp);
int dma_fence_signal_timestamp(dma_fence* fence, s64 timestamp);
int dma_fence_signal_locked(dma_fence* fence);
int dma_fence_signal(dma_fence* fence);
bool dma_fence_enable_signaling_locked(dma_fence* fence);
void dma_fence_enable_sw_signaling(dma_fence* fence);
int dma_fence_add_callback(dma_fence* fence, dma_fence_cb* cb, dma_fence_func_t func);
bool dma_fence_remove_callback(dma_fence* fence, dma_fence_cb* cb);
int dma_fence_get_status_locked(dma_fence* fence);
int dma_fence_get_status(dma_fence* fence);
long dma_fence_wait_timeout(dma_fence* fence, bool intr, long timeout);
long dma_fence_default_wait(dma_fence* fence, bool intr, long timeout);
long dma_fence_wait_any_timeout(dma_fence** fences, u32 count, bool intr, long timeout, u32* idx);
inline long dma_fence_wait(dma_fence* fence, bool intr) {
  const long r = dma_fence_wait_timeout(fence, intr, 0x7fffffff);
  return r < 0 ? r : 0;
}
dma_fence* dma_fence_get_stub();
dma_fence* dma_fence_allocate_private_stub();

inline bool dma_fence_is_signaled_locked(dma_fence* fence) {
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return true;
  if (fence->ops->signaled && fence->ops->signaled(fence)) {
    dma_fence_signal_locked(fence);
    return true;
  }
  return false;
}
inline bool dma_fence_is_signaled(dma_fence* fence) {
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return true;
  if (fence->ops->signaled && fence->ops->signaled(fence)) {
    dma_fence_signal(fence);
    return true;
  }
  return false;
}

// Whether seqno f1 comes after f2 on a timeline of this kind.
inline bool __dma_fence_is_later(u64 f1, u64 f2, const dma_fence_ops* ops) {
  if (ops->use_64bit_seqno) return f1 > f2;
  return static_cast<s32>(static_cast<u32>(f1) - static_cast<u32>(f2)) > 0;
}
inline bool dma_fence_is_later(dma_fence* f1, dma_fence* f2) {
  return __dma_fence_is_later(f1->seqno, f2->seqno, f1->ops);
}

// The task whose thread-level wait counts as interrupted.
bool dma_fence_signal_pending();

}  // namespace orv
