// Fences: signalling, callbacks, waits, release and the stub fence.
#include "include/kernel/dma-fence.h"

#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Implements the life of a fence: it is initialised with one reference, collects callbacks,
// signals once and is freed after an RCU grace period. The signalled bit and the callback list
// change under the fence's lock, and callbacks run with that lock held. The first callback or wait
// turns signalling on through the kind's enable_signaling hook, which may answer that the fence is
// already done. Waits are built on the same callbacks, each waking the waiting task.
constinit u64 dma_fence_context_counter = 1;  // context 0 belongs to the stub fences
constinit dma_fence dma_fence_stub = {};
// Shared by the static stub and every private stub, so it must outlive them all.
constinit spinlock_t dma_fence_stub_lock = {};
constinit bool dma_fence_stub_ready = false;

const char* dma_fence_stub_get_name(dma_fence*) { return "stub"; }

// The callback record is embedded so that the callback can find the task to wake from the
// dma_fence_cb it is handed.
struct default_wait_cb {
  dma_fence_cb base;
  task_record* task;
};

void dma_fence_default_wait_cb(dma_fence*, dma_fence_cb* cb) {
  wake_up_state(container_of(cb, default_wait_cb, base)->task, TASK_NORMAL);
}

}  // namespace

const dma_fence_ops dma_fence_stub_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = dma_fence_stub_get_name,
    .get_timeline_name = dma_fence_stub_get_name,
};

// Either of the two tested flag bits is enough to end an interruptible wait.
bool dma_fence_signal_pending() {
  const u32 f = current_task()->thread_flags;
  return (f & ((1u << 2) | (1u << 17))) != 0;
}

// Call inside an RCU read section, which keeps the fence's memory readable while its count is
// tried. A count already at 0 means the slot is being replaced, so it is read again. The second
// read of the slot confirms that the reference was taken on the fence it still holds.
dma_fence* dma_fence_get_rcu_safe(dma_fence* const volatile* slot) {
  for (;;) {
    dma_fence* fence = *slot;
    if (!fence) return nullptr;
    if (!dma_fence_get_rcu(fence)) continue;
    if (fence == *slot) return fence;
    dma_fence_put(fence);
  }
}

// Hands out num consecutive contexts and returns the first: with the counter at 1, a request for 3
// returns 1 and the next caller gets 4.
u64 dma_fence_context_alloc(unsigned num) {
  WARN_ON(num == 0);
  irq_masked masked;
  const u64 first = dma_fence_context_counter;
  dma_fence_context_counter += num;
  return first;
}

// The caller provides the lock, which must live as long as the fence, and owns the single initial
// reference. Error and flags are reset, so anything special must be set afterwards.
void dma_fence_init(dma_fence* fence, const dma_fence_ops* ops, spinlock_t* lock, u64 context, u64 seqno) {
  BUG_ON(!lock);
  BUG_ON(!ops || !ops->get_driver_name || !ops->get_timeline_name);
  fence->lock = lock;
  fence->ops = ops;
  INIT_LIST_HEAD(&fence->cb_list);
  fence->context = context;
  fence->seqno = seqno;
  fence->flags = 0;
  kref_init(&fence->refcount);
  fence->error = 0;
}

// The locked entry points run with the fence's lock held (interrupts masked),
// so their flag updates need no masked section of their own.
int dma_fence_signal_timestamp_locked(dma_fence* fence, s64 timestamp) {
  // Only the first signal counts; later ones get -22 and leave the timestamp and callbacks alone.
  if (dma_fence_test_and_set_flag_locked(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return -22;
  list_head cbs;
  INIT_LIST_HEAD(&cbs);
  // The callbacks move to a private list first, leaving cb_list empty while they run.
  list_splice_init(&fence->cb_list, &cbs);
  fence->timestamp = timestamp;
  dma_fence_test_and_set_flag_locked(fence, DMA_FENCE_FLAG_TIMESTAMP_BIT);
  for (list_head* pos = cbs.next; pos != &cbs;) {
    // Fetch the next entry before the call, since the callback may free or reuse its record.
    list_head* next = pos->next;
    dma_fence_cb* cb = container_of(pos, dma_fence_cb, node);
    // An empty node marks the callback as taken, so that dma_fence_remove_callback() reports false
    // and waiters do not unlink it again.
    INIT_LIST_HEAD(&cb->node);
    cb->func(fence, cb);
    pos = next;
  }
  return 0;
}

int dma_fence_signal_timestamp(dma_fence* fence, s64 timestamp) {
  if (!fence) return -22;
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  const int ret = dma_fence_signal_timestamp_locked(fence, timestamp);
  spin_unlock_irqrestore(fence->lock, flags);
  return ret;
}

int dma_fence_signal_locked(dma_fence* fence) { return dma_fence_signal_timestamp_locked(fence, ktime_get()); }

int dma_fence_signal(dma_fence* fence) {
  if (!fence) return -22;
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  const int ret = dma_fence_signal_timestamp_locked(fence, ktime_get());
  spin_unlock_irqrestore(fence->lock, flags);
  return ret;
}

namespace {

// Taken by every callback add, so it is expanded there rather than called.
[[gnu::always_inline]] inline bool enable_signaling_locked(dma_fence* fence) {
  // The bit is set before the hook is considered, so the hook is called at most once per fence,
  // with the fence's lock held.
  const bool was_set = dma_fence_test_and_set_flag_locked(fence, DMA_FENCE_FLAG_ENABLE_SIGNAL_BIT);
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return false;
  if (!was_set && fence->ops->enable_signaling && !fence->ops->enable_signaling(fence)) {
    // A hook that returns false has nothing left to wait for, so the fence is signalled here on
    // its behalf.
    dma_fence_signal_locked(fence);
    return false;
  }
  return true;
}

}  // namespace

bool dma_fence_enable_signaling_locked(dma_fence* fence) { return enable_signaling_locked(fence); }

void dma_fence_enable_sw_signaling(dma_fence* fence) {
  // Just a shortcut; the same bit is tested again under the lock.
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return;
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  dma_fence_enable_signaling_locked(fence);
  spin_unlock_irqrestore(fence->lock, flags);
}

namespace {
// Under the fence's lock: the callback appended when the fence is still to
// signal (0), else left on no list (-2).
int queue_callback(dma_fence* fence, dma_fence_cb* cb, dma_fence_func_t func, bool pending) {
  if (pending) {
    cb->func = func;
    list_add_tail(&cb->node, &fence->cb_list);
    return 0;
  }
  // Leaves the node valid, so removing a callback that was never queued is harmless and returns
  // false.
  INIT_LIST_HEAD(&cb->node);
  return -2;
}
}  // namespace

// Returns 0 when the callback is queued and will run at signalling. With -2 the fence has already
// signalled and func is not called, so the caller must do that work itself.
int dma_fence_add_callback(dma_fence* fence, dma_fence_cb* cb, dma_fence_func_t func) {
  if (WARN_ON(!fence || !func)) return -22;
  const u32 seen = __atomic_load_n(&fence->flags, __ATOMIC_ACQUIRE);
  if (seen & (1u << DMA_FENCE_FLAG_SIGNALED_BIT)) {
    INIT_LIST_HEAD(&cb->node);
    return -2;
  }
  u32 flags;
  int ret;
  if (seen & (1u << DMA_FENCE_FLAG_ENABLE_SIGNAL_BIT)) {
    // Signalling is enabled already and the bit stays set, so enabling it
    // under the lock only tests bit 0 (the kind's hook is not called): the
    // section takes no other lock and is a leaf.  Every callback after a
    // fence's first takes this way.
    spin_lock_irqsave_leaf(fence->lock, flags);
    // The fence may have signalled since the flags were sampled, so the bit is tested again under
    // the lock.
    ret = queue_callback(fence, cb, func, !dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT));
    spin_unlock_irqrestore_leaf(fence->lock, flags);
    return ret;
  }
  spin_lock_irqsave(fence->lock, flags);
  // Enabling comes before queuing: if the hook finds the fence done, it is signalled while this
  // callback is not yet on the list, and the result is -2.
  ret = queue_callback(fence, cb, func, enable_signaling_locked(fence));
  spin_unlock_irqrestore(fence->lock, flags);
  return ret;
}

// True means the callback was still queued and will not run. The record must have been through
// dma_fence_add_callback(), which makes its node valid.
bool dma_fence_remove_callback(dma_fence* fence, dma_fence_cb* cb) {
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  const bool queued = !list_empty(&cb->node);
  if (queued) list_del_init(&cb->node);
  spin_unlock_irqrestore(fence->lock, flags);
  return queued;
}

// Gives 0 while unsignalled, 1 for success and otherwise the error, so a fence that failed with
// -35 yields -35.
int dma_fence_get_status_locked(dma_fence* fence) {
  if (!dma_fence_is_signaled_locked(fence)) return 0;
  return fence->error ? fence->error : 1;
}

int dma_fence_get_status(dma_fence* fence) {
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  const int status = dma_fence_get_status_locked(fence);
  spin_unlock_irqrestore(fence->lock, flags);
  return status;
}

long dma_fence_wait_timeout(dma_fence* fence, bool intr, long timeout) {
  if (WARN_ON(timeout < 0)) return -22;
  // Signalled or not: a wait outlasting a reset waits for the signalling paths.
  lockcheck::wait_fence(timeout, __builtin_return_address(0));
  if (fence->ops->wait) return fence->ops->wait(fence, intr, timeout);
  return dma_fence_default_wait(fence, intr, timeout);
}

// Returns the time left, 0 on timeout or -512 when interrupted. A wait of 100 ended with 60 left
// returns 60; a zero timeout on a signalled fence returns 1, so that success differs from a
// timeout.
long dma_fence_default_wait(dma_fence* fence, bool intr, long timeout) {
  const long success = timeout ? timeout : 1;
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) return success;
  u32 flags;
  spin_lock_irqsave(fence->lock, flags);
  long ret = timeout;
  if (intr && dma_fence_signal_pending()) {
    ret = -512;
  } else if (!dma_fence_enable_signaling_locked(fence)) {
    ret = success;
  } else if (timeout == 0) {
    ret = 0;
  } else {
    default_wait_cb cb;
    cb.base.func = dma_fence_default_wait_cb;
    cb.task = current_task();
    // The record lives on this stack frame, so it must be off the list before the function
    // returns.
    list_add(&cb.base.node, &fence->cb_list);
    while (!dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT) && ret > 0) {
      // The state is set before the lock is released. Signalling needs the lock, so its wake-up
      // comes after this and cannot be lost.
      set_current_state(intr ? TASK_INTERRUPTIBLE : TASK_UNINTERRUPTIBLE);
      spin_unlock_irqrestore(fence->lock, flags);
      ret = schedule_timeout(ret);
      spin_lock_irqsave(fence->lock, flags);
      if (ret > 0 && intr && dma_fence_signal_pending()) ret = -512;
    }
    // Signalling has already emptied the node if the callback ran; otherwise it is still linked
    // and must be removed.
    if (!list_empty(&cb.base.node)) list_del(&cb.base.node);
    __set_current_state(TASK_RUNNING);
    // A wait that ran out exactly as the fence signalled still succeeds.
    if (ret == 0 && dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT)) ret = 1;
  }
  spin_unlock_irqrestore(fence->lock, flags);
  return ret;
}

long dma_fence_wait_any_timeout(dma_fence** fences, u32 count, bool intr, long timeout, u32* idx) {
  if (WARN_ON(!fences || !count || timeout < 0)) return -22;
  lockcheck::wait_fence(timeout, __builtin_return_address(0));
  if (timeout == 0) {
    for (u32 i = 0; i < count; ++i) {
      if (dma_fence_is_signaled(fences[i])) {
        if (idx) *idx = i;
        return 1;
      }
    }
    return 0;
  }
  auto* cb = static_cast<default_wait_cb*>(kcalloc(count, sizeof(default_wait_cb), GFP_KERNEL));
  if (!cb) return -12;
  long ret = timeout;
  u32 added = 0;
  for (; added < count; ++added) {
    // Set the task before adding the callback, which may fire as soon as it is queued.
    cb[added].task = current_task();
    // Non-zero means no callback was queued, normally because this fence has signalled. It is not
    // counted in added, so the cleanup removes the earlier ones alone.
    if (dma_fence_add_callback(fences[added], &cb[added].base, dma_fence_default_wait_cb)) {
      if (idx) *idx = added;
      goto out;
    }
  }
  while (ret > 0) {
    // Set the state before scanning the flags: a fence that signals after its flag was read then
    // makes the task runnable again and the sleep ends early.
    set_current_state(intr ? TASK_INTERRUPTIBLE : TASK_UNINTERRUPTIBLE);
    bool found = false;
    for (u32 i = 0; i < count; ++i) {
      if (dma_fence_test_flag(fences[i], DMA_FENCE_FLAG_SIGNALED_BIT)) {
        if (idx) *idx = i;
        found = true;
        break;
      }
    }
    if (found) break;
    ret = schedule_timeout(ret);
    if (ret > 0 && intr && dma_fence_signal_pending()) ret = -512;
  }
  __set_current_state(TASK_RUNNING);
out:
  while (added-- > 0) dma_fence_remove_callback(fences[added], &cb[added].base);
  // The records can be freed only now that none of them is on a fence's list.
  kfree(cb);
  return ret;
}

void dma_fence_release(kref* ref) {
  dma_fence* fence = container_of(ref, dma_fence, refcount);
  // The last reference went while callbacks were still queued. They are run with error -35 instead
  // of being left waiting for a signal that can no longer come.
  if (!dma_fence_test_flag(fence, DMA_FENCE_FLAG_SIGNALED_BIT) && !list_empty(&fence->cb_list)) {
    printk(KERN_WARNING "Fence %s:%s:%llx:%llx released with pending signals!\n",
           fence->ops->get_driver_name(fence), fence->ops->get_timeline_name(fence),
           static_cast<unsigned long long>(fence->context), static_cast<unsigned long long>(fence->seqno));
    u32 flags;
    spin_lock_irqsave(fence->lock, flags);
    fence->error = -35;
    dma_fence_signal_locked(fence);
    spin_unlock_irqrestore(fence->lock, flags);
  }
  if (fence->ops->release)
    fence->ops->release(fence);
  else
    dma_fence_free(fence);
}

void dma_fence_free(dma_fence* fence) {
  // Freeing is delayed past current RCU readers, because dma_fence_get_rcu_safe() may still be
  // looking at the reference count.
  if (fence) kfree_rcu(fence, rcu);
}

dma_fence* dma_fence_get_stub() {
  {
    irq_masked masked;
    // Set up on first use. Masked interrupts keep a second caller from initialising it halfway
    // through and stand in for the lock that the locked signal call expects.
    if (!dma_fence_stub_ready) {
      dma_fence_init(&dma_fence_stub, &dma_fence_stub_ops, &dma_fence_stub_lock, 0, 0);
      dma_fence_signal_locked(&dma_fence_stub);
      dma_fence_stub_ready = true;
    }
  }
  // The initial reference is never given away, so balanced gets and puts do not release the static
  // fence.
  return dma_fence_get(&dma_fence_stub);
}

dma_fence* dma_fence_allocate_private_stub() {
  auto* fence = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  // Failure is an error pointer, not null, so callers must test for it accordingly.
  if (!fence) return ERR_PTR<dma_fence>(-12);
  dma_fence_init(fence, &dma_fence_stub_ops, &dma_fence_stub_lock, 0, 0);
  dma_fence_signal(fence);
  return fence;
}

}  // namespace orv
