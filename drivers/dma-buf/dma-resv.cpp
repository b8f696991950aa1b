// Reservation objects: the exclusive fence and the shared fences of a
// buffer, changed under its wound/wait mutex and read without any lock.
//
// Readers and the write section on one processor: a reader finds `seq` odd
// only while a writer thread was switched out inside its write section, and
// it can finish only when that writer runs again.  A reader at thread level
// with interrupts enabled therefore gives the processor away (the OS task
// change) each time it finds `seq` odd instead of spinning.  A reader with
// interrupts masked or in interrupt context can never let the writer run, so
// it does not wait at all: it reports that it has no consistent view (a test
// answers "not signalled", a walk ends marked busy, a snapshot or copy -11).
#include "include/kernel/dma-resv.h"

#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Keeps a buffer's fences consistent for lock-free readers by means of a sequence counter. Writers
// make seq odd, swap the pointers and make it even again; readers note an even value, collect
// fences inside an RCU section and start over if it has moved. A fence found this way may already
// be on its way out, so a reader must win a reference before using it beyond a flag test. Replaced
// fences are put after the write section has closed.
inline u32 seq_read(const dma_resv* obj) { return __atomic_load_n(&obj->seq, __ATOMIC_ACQUIRE); }

// Makes seq odd for the length of the change: 4 becomes 5 here and 6 in write_end(). Sections must
// be paired and not nested, or the parity is lost.
void write_begin(dma_resv* obj) {
  irq_masked masked;
  obj->seq++;
}
void write_end(dma_resv* obj) {
  irq_masked masked;
  obj->seq++;
}

bool reader_can_wait() { return !in_hardirq() && (cpu::save_flags() & cpu::kFlagsIF) != 0; }

// Waits for an even `seq` and stores it; false when the reader may not wait
// for the writer (see above).
bool read_begin(dma_resv* obj, u32* seq) {
  for (;;) {
    const u32 s = seq_read(obj);
    if (!(s & 1)) {
      *seq = s;
      return true;
    }
    if (!reader_can_wait()) return false;
    yield();
  }
}

// A reader that began at 4 sees 5 during a write or 6 after one; both differ, so what it has read
// must be dropped.
inline bool read_retry(const dma_resv* obj, u32 seq) { return seq_read(obj) != seq; }

}  // namespace

void dma_resv_init(dma_resv* obj) {
  ww_mutex_init(&obj->lock, &reservation_ww_class);
  obj->seq = 0;
  obj->fence_excl = nullptr;
  obj->fence = nullptr;
}

// Clears the object without a write section, so no reader or writer may still be using it.
void dma_resv_fini(dma_resv* obj) {
  dma_fence_put(obj->fence_excl);
  obj->fence_excl = nullptr;
  dma_resv_list_free(obj->fence);
  obj->fence = nullptr;
}

// The caller must set shared_count, which is left uninitialised here; until then the list may be
// freed with kfree() but not with dma_resv_list_free().
dma_resv_list* dma_resv_list_alloc(u32 shared_max) {
  size_t size;
  if (__builtin_mul_overflow(static_cast<size_t>(shared_max), sizeof(dma_fence*), &size) ||
      __builtin_add_overflow(size, offsetof(dma_resv_list, shared), &size))
    size = SIZE_MAX;
  auto* list = static_cast<dma_resv_list*>(kmalloc(size, GFP_KERNEL));
  if (!list) return nullptr;
  // The capacity comes from the real block size, so rounding up by the allocator becomes extra
  // slots and shared_max may exceed the request.
  list->shared_max = static_cast<u32>((ksize(list) - offsetof(dma_resv_list, shared)) / sizeof(dma_fence*));
  return list;
}

void dma_resv_list_free(dma_resv_list* list) {
  if (!list) return;
  for (u32 i = 0; i < list->shared_count; ++i) dma_fence_put(list->shared[i]);
  // Readers may still be walking the list, so its memory outlives their RCU sections.
  kfree_rcu(list, rcu);
}

// Makes room before fences are added, because dma_resv_add_shared_fence() cannot allocate or fail.
int dma_resv_reserve_shared(dma_resv* obj, u32 num_fences) {
  dma_resv_list* old = obj->fence;
  u32 max;
  if (old && old->shared_max) {
    if (old->shared_count + num_fences <= old->shared_max) return 0;
    max = old->shared_count + num_fences;
    // At least doubles: a full list of 4 asked for 1 more needs 5 and gets 8.
    if (max < 2 * old->shared_max) max = 2 * old->shared_max;
  } else {
    max = 4;
    if (num_fences > 4) {
      // A first list is rounded up to a power of two, so 6 becomes 8; above 0x80000000 the exact
      // number is used because another shift would wrap.
      max = 1;
      while (max < num_fences && max < 0x80000000u) max <<= 1;
      if (max < num_fences) max = num_fences;
    }
  }
  dma_resv_list* list = dma_resv_list_alloc(max);
  if (!list) return -12;
  // Unsignalled fences fill the new list from the front and signalled ones from the back. The two
  // ends cannot meet early, as the new list has at least as many slots as the old one has fences.
  u32 j = 0, k = list->shared_max;
  for (u32 i = 0; old && i < old->shared_count; ++i) {
    dma_fence* fence = old->shared[i];
    if (dma_fence_is_signaled(fence))
      list->shared[--k] = fence;
    else
      list->shared[j++] = fence;
  }
  list->shared_count = j;
  // Published without a write section: the fences missing from the new list have signalled, so
  // either list gives a reader a valid answer.
  __atomic_store_n(&obj->fence, list, __ATOMIC_RELEASE);
  if (!old) return 0;
  for (u32 i = k; i < list->shared_max; ++i) dma_fence_put(list->shared[i]);
  // Its references have moved to the new list or been put above, so just the memory is freed.
  kfree_rcu(old, rcu);
  return 0;
}

// Needs room from dma_resv_reserve_shared() and takes its own reference on fence.
void dma_resv_add_shared_fence(dma_resv* obj, dma_fence* fence) {
  dma_fence_get(fence);
  dma_resv_list* list = obj->fence;
  BUG_ON(!list);
  dma_fence* old = nullptr;
  write_begin(obj);
  u32 count = list->shared_count;
  for (u32 i = 0; i < count; ++i) {
    dma_fence* f = list->shared[i];
    // A fence of the same context is superseded by the new one and a signalled one no longer
    // matters, so either gives up its slot and the list does not grow.
    if (f->context == fence->context || dma_fence_is_signaled(f)) {
      old = f;
      __atomic_store_n(&list->shared[i], fence, __ATOMIC_RELEASE);
      break;
    }
  }
  if (!old) {
    if (count >= list->shared_max) bug_at("drivers/dma-buf/dma-resv", __LINE__);
    __atomic_store_n(&list->shared[count], fence, __ATOMIC_RELEASE);
    // The count is raised after the slot is filled, so a reader that sees the new count also finds
    // the fence.
    __atomic_store_n(&list->shared_count, count + 1, __ATOMIC_RELEASE);
  }
  write_end(obj);
  // Dropping the old fence may run its release code, so this waits until seq is even again.
  dma_fence_put(old);
}

void dma_resv_add_excl_fence(dma_resv* obj, dma_fence* fence) {
  dma_fence* old_excl = obj->fence_excl;
  dma_resv_list* old = obj->fence;
  // Remember the count now: it is zeroed in the write section, yet the references in those slots
  // must still be put afterwards.
  u32 count = old ? old->shared_count : 0;
  dma_fence_get(fence);
  write_begin(obj);
  __atomic_store_n(&obj->fence_excl, fence, __ATOMIC_RELEASE);
  // The list itself stays in place, empty, and its slots can be used again.
  if (old) __atomic_store_n(&old->shared_count, 0u, __ATOMIC_RELEASE);
  write_end(obj);
  while (count--) dma_fence_put(old->shared[count]);
  dma_fence_put(old_excl);
}

int dma_resv_copy_fences(dma_resv* dst, dma_resv* src) {
  dma_resv_list* dst_list;
  dma_fence* new_excl;
retry:
  dst_list = nullptr;
  rcu_read_lock();
  {
    dma_resv_list* src_list = __atomic_load_n(&src->fence, __ATOMIC_ACQUIRE);
    if (src_list) {
      const u32 count = src_list->shared_count;
      // The allocation may sleep, so it is made outside the RCU section. The list can change
      // meanwhile and is loaded again; if it now holds more than was allocated for, the copy
      // starts over.
      rcu_read_unlock();
      dst_list = dma_resv_list_alloc(count);
      if (!dst_list) return -12;
      rcu_read_lock();
      src_list = __atomic_load_n(&src->fence, __ATOMIC_ACQUIRE);
      if (!src_list || src_list->shared_count > count) {
        // The count is not set yet, so plain kfree() is the right way to drop this list.
        kfree(dst_list);
        dst_list = nullptr;
        if (src_list) {
          rcu_read_unlock();
          goto retry;
        }
      }
    }
    if (dst_list) {
      dst_list->shared_count = 0;
      const u32 n = __atomic_load_n(&src_list->shared_count, __ATOMIC_ACQUIRE);
      for (u32 i = 0; i < n; ++i) {
        dma_fence* fence = __atomic_load_n(&src_list->shared[i], __ATOMIC_ACQUIRE);
        if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) continue;
        // The last reference is already gone, which means the source is being changed. The
        // references gathered so far are dropped with the list and the copy restarts.
        if (!dma_fence_get_rcu(fence)) {
          dma_resv_list_free(dst_list);
          rcu_read_unlock();
          goto retry;
        }
        if (dma_fence_is_signaled(fence))
          dma_fence_put(fence);
        else
          dst_list->shared[dst_list->shared_count++] = fence;
      }
    }
    new_excl = dma_fence_get_rcu_safe(&src->fence_excl);
  }
  rcu_read_unlock();
  // The old contents of dst are set aside and released after the new ones are visible.
  dma_resv_list* old = dst->fence;
  dma_fence* old_excl = dst->fence_excl;
  write_begin(dst);
  __atomic_store_n(&dst->fence_excl, new_excl, __ATOMIC_RELEASE);
  __atomic_store_n(&dst->fence, dst_list, __ATOMIC_RELEASE);
  write_end(dst);
  dma_resv_list_free(old);
  dma_fence_put(old_excl);
  return 0;
}

// On success the caller owns a reference to each returned fence and the array itself. With a null
// pfence_excl the exclusive fence is appended to the shared ones. Nothing is handed over on -11 or
// -12.
int dma_resv_get_fences(dma_resv* obj, dma_fence** pfence_excl, u32* pshared_count, dma_fence*** pshared) {
  dma_fence** shared = nullptr;
  dma_fence* fence_excl;
  u32 shared_count;
  for (;;) {
    shared_count = 0;
    u32 seq;
    rcu_read_lock();
    if (!read_begin(obj, &seq)) {
      rcu_read_unlock();
      kfree(shared);
      return -11;
    }
    fence_excl = __atomic_load_n(&obj->fence_excl, __ATOMIC_ACQUIRE);
    if (fence_excl && !dma_fence_get_rcu(fence_excl)) {
      rcu_read_unlock();
      continue;
    }
    dma_resv_list* list = __atomic_load_n(&obj->fence, __ATOMIC_ACQUIRE);
    // Sized by capacity, not by the current count, with one more slot if the exclusive fence is to
    // be appended: a list with 4 slots then asks for 5.
    u32 sz = list ? list->shared_max : 0;
    if (!pfence_excl && fence_excl) ++sz;
    if (sz) {
      // Sleeping is not allowed inside the RCU section, so a quick attempt comes first. If that
      // fails, the section is left, a normal allocation is made and the snapshot is taken again
      // with the larger buffer.
      auto* nshared = static_cast<dma_fence**>(krealloc(shared, sz * sizeof(*shared), GFP_NOWAIT | __GFP_NOWARN));
      if (!nshared) {
        rcu_read_unlock();
        dma_fence_put(fence_excl);
        fence_excl = nullptr;
        nshared = static_cast<dma_fence**>(krealloc(shared, sz * sizeof(*shared), GFP_KERNEL));
        if (nshared) {
          shared = nshared;
          continue;
        }
        // A failed krealloc() leaves the old buffer alive, so it must be freed here.
        kfree(shared);
        return -12;
      }
      shared = nshared;
      shared_count = list ? __atomic_load_n(&list->shared_count, __ATOMIC_ACQUIRE) : 0;
      bool failed = false;
      u32 i = 0;
      for (; i < shared_count; ++i) {
        shared[i] = dma_fence_get_rcu(__atomic_load_n(&list->shared[i], __ATOMIC_ACQUIRE));
        if (!shared[i]) {
          failed = true;
          break;
        }
      }
      // At this point i is the number of references really taken, even when the loop stopped
      // early, so exactly those are put before trying again. The buffer is kept for the next
      // round.
      if (failed || read_retry(obj, seq)) {
        while (i--) dma_fence_put(shared[i]);
        dma_fence_put(fence_excl);
        rcu_read_unlock();
        continue;
      }
    } else if (read_retry(obj, seq)) {
      dma_fence_put(fence_excl);
      rcu_read_unlock();
      continue;
    }
    rcu_read_unlock();
    break;
  }
  if (pfence_excl)
    *pfence_excl = fence_excl;
  else if (fence_excl)
    shared[shared_count++] = fence_excl;
  // An empty result is reported as a null array with count 0, even if a buffer had been allocated.
  if (!shared_count) {
    kfree(shared);
    shared = nullptr;
  }
  *pshared_count = shared_count;
  *pshared = shared;
  return 0;
}

void dma_resv_iter_begin(dma_resv_iter* cursor, dma_resv* obj, bool all_fences) {
  cursor->obj = obj;
  cursor->all_fences = all_fences;
  cursor->fence = nullptr;
  cursor->seq = 0;
  // An index of -1 means the exclusive fence comes next; from 0 on it counts shared slots.
  cursor->index = -1;
  cursor->fences = nullptr;
  cursor->is_restarted = false;
  cursor->busy = false;
}

namespace {

// Moves to the next unsignalled fence, dropping the reference on the previous one. A null fence
// afterwards means either the end or a fence that was being freed, so callers must compare seq
// before trusting it.
void iter_walk_unlocked(dma_resv_iter* cursor) {
  dma_resv* obj = cursor->obj;
  do {
    dma_fence_put(cursor->fence);
    cursor->fence = nullptr;
    dma_fence* candidate;
    if (cursor->index == -1) {
      cursor->index = 0;
      candidate = __atomic_load_n(&obj->fence_excl, __ATOMIC_ACQUIRE);
      // In a do-while loop this goes on to the condition, which is true while fence is null, so
      // the walk proceeds to the shared fences.
      if (!candidate) continue;
    } else if (!cursor->fences ||
               static_cast<u32>(cursor->index) >= __atomic_load_n(&cursor->fences->shared_count, __ATOMIC_ACQUIRE)) {
      return;
    } else {
      candidate = __atomic_load_n(&cursor->fences->shared[cursor->index++], __ATOMIC_ACQUIRE);
    }
    cursor->fence = dma_fence_get_rcu(candidate);
    if (!cursor->fence) return;
  } while (!cursor->fence || dma_fence_is_signaled(cursor->fence));
}

// Restarts the walk; false when the reader may not wait for a writer.
bool iter_restart(dma_resv_iter* cursor) {
  do {
    if (!read_begin(cursor->obj, &cursor->seq)) {
      dma_fence_put(cursor->fence);
      cursor->fence = nullptr;
      cursor->busy = true;
      return false;
    }
    cursor->index = -1;
    cursor->fences = cursor->all_fences ? __atomic_load_n(&cursor->obj->fence, __ATOMIC_ACQUIRE) : nullptr;
    // Tells the user of the cursor that the walk is back at the start and fences seen before may
    // turn up again.
    cursor->is_restarted = true;
    iter_walk_unlocked(cursor);
  } while (read_retry(cursor->obj, cursor->seq));
  return true;
}

}  // namespace

dma_fence* dma_resv_iter_first_unlocked(dma_resv_iter* cursor) {
  rcu_read_lock();
  iter_restart(cursor);
  rcu_read_unlock();
  return cursor->fence;
}

dma_fence* dma_resv_iter_next_unlocked(dma_resv_iter* cursor) {
  rcu_read_lock();
  cursor->is_restarted = false;
  // Checked before and after the step: a write since the last call makes the saved index
  // meaningless, and one during the step may have spoiled its result.
  bool restart = read_retry(cursor->obj, cursor->seq);
  if (!restart) {
    iter_walk_unlocked(cursor);
    restart = read_retry(cursor->obj, cursor->seq);
  }
  if (restart) iter_restart(cursor);
  rcu_read_unlock();
  return cursor->fence;
}

// Returns the time left, 0 on timeout or a negative error. An object with nothing to wait for
// gives the timeout back, or 1 if that was 0.
long dma_resv_wait_timeout(dma_resv* obj, bool wait_all, bool intr, long timeout) {
  long ret = timeout ? timeout : 1;
  dma_resv_iter cursor;
  dma_resv_iter_begin(&cursor, obj, wait_all);
  for (dma_fence* fence = dma_resv_iter_first_unlocked(&cursor); fence;
       fence = dma_resv_iter_next_unlocked(&cursor)) {
    // The waits share one budget: if the first of two uses 40 of 100, the second gets 60. A zero
    // timeout passes 0 every time, so the fences are only polled.
    ret = dma_fence_wait_timeout(fence, intr, timeout ? ret : 0);
    if (ret <= 0) break;
  }
  dma_resv_iter_end(&cursor);
  // A reader that could not wait for a writer has seen nothing complete.
  if (cursor.busy && ret > 0) ret = 0;
  return ret;
}

namespace {

// 1 signalled, 0 not, -1 the fence was being freed (restart).
int test_signaled_single(dma_fence* passed) {
  // The flag can be read without a reference while the caller is in an RCU section; the fuller
  // test below needs one.
  if (dma_fence_test_flag(passed, DMA_FENCE_FLAG_SIGNALED_BIT)) return 1;
  dma_fence* fence = dma_fence_get_rcu(passed);
  if (!fence) return -1;
  const int ret = dma_fence_is_signaled(fence) ? 1 : 0;
  dma_fence_put(fence);
  return ret;
}

}  // namespace

bool dma_resv_test_signaled(dma_resv* obj, bool test_all) {
  for (;;) {
    u32 seq;
    rcu_read_lock();
    if (!read_begin(obj, &seq)) {
      rcu_read_unlock();
      return false;
    }
    int ret = 1;
    if (test_all) {
      dma_resv_list* list = __atomic_load_n(&obj->fence, __ATOMIC_ACQUIRE);
      const u32 count = list ? __atomic_load_n(&list->shared_count, __ATOMIC_ACQUIRE) : 0;
      // Stops at the first fence that has not signalled or could not be referenced, and the
      // exclusive fence is then not tested either.
      for (u32 i = 0; i < count && ret == 1; ++i)
        ret = test_signaled_single(__atomic_load_n(&list->shared[i], __ATOMIC_ACQUIRE));
    }
    if (ret == 1) {
      dma_fence* excl = __atomic_load_n(&obj->fence_excl, __ATOMIC_ACQUIRE);
      if (excl) ret = test_signaled_single(excl);
    }
    const bool changed = read_retry(obj, seq);
    rcu_read_unlock();
    // An answer counts only if no write overlapped it; a fence being freed (-1) also leads to
    // another round. With no fences at all the result is true.
    if (ret >= 0 && !changed) return ret == 1;
  }
}

}  // namespace orv
