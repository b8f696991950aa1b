// Reservation objects: a wound/wait mutex plus the fences of the work that
// still uses a buffer.  Writers hold the mutex and bracket every change with
// two increments of `seq`; readers take no lock (sequence counter and RCU).
#pragma once

#include "include/kernel/dma-fence.h"
#include "include/kernel/mutex.h"

namespace orv {

struct dma_resv_list {
  rcu_head rcu;
  u32 shared_count;
  u32 shared_max;
  dma_fence* shared[];
};

struct dma_resv {
  ww_mutex lock;
  u32 seq;  // odd while a writer changes the fences
  dma_fence* fence_excl;
  dma_resv_list* fence;
};

struct dma_resv_iter {
  dma_resv* obj;
  bool all_fences;
  dma_fence* fence;
  u32 seq;
  int index;
  dma_resv_list* fences;
  bool is_restarted;
  // Set when a reader that cannot wait (interrupts masked or interrupt
  // context) found a writer inside its write section: the walk ended without
  // a consistent view.
  bool busy;
};

void dma_resv_init(dma_resv* obj);
void dma_resv_fini(dma_resv* obj);
dma_resv_list* dma_resv_list_alloc(u32 shared_max);
void dma_resv_list_free(dma_resv_list* list);
[[nodiscard]] int dma_resv_reserve_shared(dma_resv* obj, u32 num_fences);
void dma_resv_add_shared_fence(dma_resv* obj, dma_fence* fence);
void dma_resv_add_excl_fence(dma_resv* obj, dma_fence* fence);
[[nodiscard]] int dma_resv_copy_fences(dma_resv* dst, dma_resv* src);
[[nodiscard]] int dma_resv_get_fences(dma_resv* obj, dma_fence** pfence_excl, u32* pshared_count,
                                      dma_fence*** pshared);
void dma_resv_iter_begin(dma_resv_iter* cursor, dma_resv* obj, bool all_fences);
dma_fence* dma_resv_iter_first_unlocked(dma_resv_iter* cursor);
dma_fence* dma_resv_iter_next_unlocked(dma_resv_iter* cursor);
inline void dma_resv_iter_end(dma_resv_iter* cursor) { dma_fence_put(cursor->fence); }
long dma_resv_wait_timeout(dma_resv* obj, bool wait_all, bool intr, long timeout);
bool dma_resv_test_signaled(dma_resv* obj, bool test_all);

inline dma_resv_list* dma_resv_shared_list(dma_resv* obj) { return obj->fence; }
inline dma_fence* dma_resv_excl_fence(dma_resv* obj) { return obj->fence_excl; }

inline int dma_resv_lock(dma_resv* obj, ww_acquire_ctx* ctx) { return ww_mutex_lock(&obj->lock, ctx); }
inline int dma_resv_lock_interruptible(dma_resv* obj, ww_acquire_ctx* ctx) {
  return ww_mutex_lock_interruptible(&obj->lock, ctx);
}
inline bool dma_resv_trylock(dma_resv* obj) { return ww_mutex_trylock(&obj->lock, nullptr) != 0; }
inline void dma_resv_unlock(dma_resv* obj) { ww_mutex_unlock(&obj->lock); }
inline bool dma_resv_is_locked(dma_resv* obj) { return ww_mutex_is_locked(&obj->lock); }

}  // namespace orv
