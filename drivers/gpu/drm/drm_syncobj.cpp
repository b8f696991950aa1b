// Sync objects: creation and references, the per-file handle table, fence
// replacement and timeline points, waits for fences to appear and to signal,
// and the sync-object requests.  Arrays of handles and points named by a
// request are read and written with the checked program copies; their counts
// are checked before anything is allocated.
#include "include/drm/drm_syncobj.h"

#include "include/drm/drm_print.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/sync_file.h"
#include "include/kernel/timer.h"
#include "include/kernel/uaccess.h"

namespace orv {

namespace {

// What a sync-object handle charges to its file: the object and its slot.
constexpr u64 kSyncobjHandleCost = sizeof(drm_syncobj) + 64;

// Keeps the descriptors handed out here from surviving an exec.
constexpr unsigned kCloseOnExec = 0x80000;
// The wait-for-submit lookup gives up after five seconds.
constexpr u64 kFindFenceTimeoutNs = 5000000000ull;
// The largest array a request may name, in bytes.
constexpr size_t kMaxArrayBytes = 0x7fffffff;


// Offers the object's current fence to one queued waiter (lock held).
void syncobj_wait_syncobj_func(drm_syncobj* syncobj, syncobj_wait_entry* wait) {
  // The lookup works on a reference of its own, as it may swap the fence for the chain link that
  // covers the wanted point.
  dma_fence* fence = dma_fence_get(syncobj->fence);
  // A non-zero lookup result means the point has not been submitted yet; the waiter stays queued
  // for the next fence.
  if (!fence || dma_fence_chain_find_seqno(&fence, wait->point)) {
    dma_fence_put(fence);
    return;
  }
  // A null fence after a successful lookup means the point has already signalled. The stub, a
  // signalled fence, stands in for it, so a non-null wait->fence reliably tells the waiter that
  // its point has arrived.
  wait->fence = fence ? fence : dma_fence_get_stub();
  wake_up_process(wait->task);
  list_del_init(&wait->node);
}

void drm_syncobj_fence_add_wait(drm_syncobj* syncobj, syncobj_wait_entry* wait) {
  // The array wait passes in its entries without sorting them, so those that found a fence in the
  // first pass are skipped here.
  if (wait->fence) return;
  spin_lock(&syncobj->lock);
  // The fence may have arrived since the caller looked: try once more
  // before queueing.
  dma_fence* fence = dma_fence_get(syncobj->fence);
  // Looking and queueing happen under one hold of the lock that drm_syncobj_replace_fence also
  // takes, so no fence can slip in between unnoticed. The later test for a null fence is reached
  // only when the lookup succeeded and cleared it.
  if (!fence || dma_fence_chain_find_seqno(&fence, wait->point)) {
    dma_fence_put(fence);
    list_add_tail(&wait->node, &syncobj->cb_list);
  } else if (!fence) {
    wait->fence = dma_fence_get_stub();
  } else {
    wait->fence = fence;
  }
  spin_unlock(&syncobj->lock);
}

void drm_syncobj_remove_wait(drm_syncobj* syncobj, syncobj_wait_entry* wait) {
  // A zeroed entry that was never queued has a null link. One that was already taken off points to
  // itself, so it can be removed again, and taking the lock makes sure a waker has finished with
  // the entry before its memory goes away.
  if (!wait->node.next) return;
  spin_lock(&syncobj->lock);
  list_del_init(&wait->node);
  spin_unlock(&syncobj->lock);
}

void syncobj_wait_fence_func(dma_fence*, dma_fence_cb* cb) {
  syncobj_wait_entry* wait = container_of(cb, syncobj_wait_entry, fence_cb);
  // Only wakes the task; the wait loop itself finds out which fence has signalled.
  wake_up_process(wait->task);
}

int drm_syncobj_assign_null_handle(drm_syncobj* syncobj) {
  dma_fence* fence = dma_fence_allocate_private_stub();
  if (IS_ERR(fence)) return static_cast<int>(PTR_ERR(fence));
  drm_syncobj_replace_fence(syncobj, fence);
  // The object took its own reference in the call above, so the one from the allocation is
  // dropped.
  dma_fence_put(fence);
  return 0;
}

// A program's array of count elements of size bytes: its byte length, or
// -14 (with a one-time warning) when it is larger than any request may name.
long array_bytes(u32 count, size_t size) {
  // Dividing the limit avoids overflow in count * size. For 8-byte points the largest accepted
  // count is 0x7fffffff / 8 = 268435455.
  if (count > kMaxArrayBytes / size) {
    WARN_ONCE(true, "sync object array of %u elements is too large\n", count);
    return -EFAULT;
  }
  return static_cast<long>(count * size);
}

// Reads count u64 points from the program, or zeroes without a pointer.
int copy_points(u64 user_points, u32 count, u64** out) {
  const long bytes = array_bytes(count, sizeof(u64));
  if (bytes < 0) return static_cast<int>(bytes);
  auto* points = static_cast<u64*>(kmalloc_array(count, sizeof(u64), GFP_KERNEL));
  if (!points) return -ENOMEM;
  // A null pointer selects point 0 for each object, which drm_syncobj_wait_ioctl uses for its
  // plain, point-less wait.
  if (!user_points) {
    memset(points, 0, static_cast<size_t>(bytes));
  } else if (copy_from_user(points, u64_to_user_ptr<const void>(user_points), static_cast<size_t>(bytes))) {
    kfree(points);
    return -EFAULT;
  }
  *out = points;
  return 0;
}

// Looks up count handles from the program's array; one reference per object.
int drm_syncobj_array_find(drm_file* file, u64 user_handles, u32 count, drm_syncobj*** out) {
  const long bytes = array_bytes(count, sizeof(u32));
  if (bytes < 0) return static_cast<int>(bytes);
  auto* handles = static_cast<u32*>(kmalloc_array(count, sizeof(u32), GFP_KERNEL));
  if (!handles) return -ENOMEM;
  if (copy_from_user(handles, u64_to_user_ptr<const void>(user_handles), static_cast<size_t>(bytes))) {
    kfree(handles);
    return -EFAULT;
  }
  auto* syncobjs = static_cast<drm_syncobj**>(kmalloc_array(count, sizeof(drm_syncobj*), GFP_KERNEL));
  if (!syncobjs) {
    kfree(handles);
    return -ENOMEM;
  }
  for (u32 i = 0; i < count; ++i) {
    // A handle named twice yields two references to the same object, and drm_syncobj_array_free
    // drops them one by one.
    syncobjs[i] = drm_syncobj_find(file, handles[i]);
    // Gives back what was found before the unknown handle: failing at index 2 releases entries 1
    // and 0. The caller receives either the full array or nothing.
    if (!syncobjs[i]) {
      while (i-- > 0) drm_syncobj_put(syncobjs[i]);
      kfree(handles);
      kfree(syncobjs);
      return -ENOENT;
    }
  }
  kfree(handles);
  *out = syncobjs;
  return 0;
}

void drm_syncobj_array_free(drm_syncobj** syncobjs, u32 count) {
  for (u32 i = 0; i < count; ++i) drm_syncobj_put(syncobjs[i]);
  kfree(syncobjs);
}

// Returns the ticks left, or a negative error. A first pass collects fences that exist already,
// waiters are then queued for the rest if the flags allow it, and the loop sleeps until enough are
// ready. All exits after the entries exist go through the cleanup.
long drm_syncobj_array_wait_timeout(drm_syncobj** syncobjs, u64 user_points, u32 count, u32 flags, long timeout,
                                    u32* idx) {
  u64* points = nullptr;
  int ret = copy_points(user_points, count, &points);
  if (ret) return ret;
  // Zeroing matters: a null fence, a null list link and a null callback function are how the loop
  // and the cleanup recognise what has not been set up.
  auto* entries = static_cast<syncobj_wait_entry*>(kcalloc(count, sizeof(syncobj_wait_entry), GFP_KERNEL));
  if (!entries) {
    kfree(points);
    return -ENOMEM;
  }
  const u32 submit_flags = DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT | DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE;
  u32 signaled_count = 0;
  for (u32 i = 0; i < count; ++i) {
    entries[i].task = current_task();
    entries[i].point = points[i];
    dma_fence* fence = drm_syncobj_fence_get(syncobjs[i]);
    if (!fence || dma_fence_chain_find_seqno(&fence, points[i])) {
      dma_fence_put(fence);
      // A fence that does not exist yet is acceptable only if the caller chose to wait for
      // submission or availability; its entry keeps a null fence for now.
      if (flags & submit_flags) continue;
      timeout = -EINVAL;
      goto cleanup_entries;
    }
    entries[i].fence = fence ? fence : dma_fence_get_stub();
    // When waiting for availability, a fence that exists counts as ready whether or not it has
    // signalled.
    if ((flags & DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE) || dma_fence_is_signaled(entries[i].fence)) {
      if (signaled_count == 0 && idx) *idx = i;
      signaled_count++;
    }
  }
  // With one of three ready, a wait for any ends here without sleeping, while a wait for all goes
  // on.
  if (signaled_count == count || (signaled_count > 0 && !(flags & DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL)))
    goto cleanup_entries;

  // Waiters for fences that have not been submitted yet.
  if (flags & submit_flags)
    for (u32 i = 0; i < count; ++i) drm_syncobj_fence_add_wait(syncobjs[i], &entries[i]);

  for (;;) {
    // Set before the fences are examined: a wake-up arriving between the checks and
    // schedule_timeout makes the task runnable again, so the sleep ends at once instead of missing
    // it.
    set_current_state(TASK_INTERRUPTIBLE);
    signaled_count = 0;
    for (u32 i = 0; i < count; ++i) {
      dma_fence* fence = entries[i].fence;
      // Still not submitted; syncobj_wait_syncobj_func will fill in the fence and wake this task.
      if (!fence) continue;
      bool done = (flags & DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE) || dma_fence_is_signaled(fence);
      // The function pointer shows whether a callback is already registered, so it is added once
      // and not on each pass. A non-zero result from adding it means the fence has signalled in
      // the meantime.
      if (!done && !entries[i].fence_cb.func)
        done = dma_fence_add_callback(fence, &entries[i].fence_cb, syncobj_wait_fence_func) != 0;
      if (done) {
        signaled_count++;
        if (!(flags & DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL)) {
          if (idx) *idx = i;
          goto done_waiting;
        }
      }
    }
    if (signaled_count == count) goto done_waiting;
    // Tested after the fences, so a timeout of zero still polls them once, and a fence that
    // signals during the last sleep wins over the timeout.
    if (timeout == 0) {
      timeout = -ETIME;
      goto done_waiting;
    }
    if (dma_fence_signal_pending()) {
      timeout = -ERESTARTSYS;
      goto done_waiting;
    }
    // Returns what is left of the timeout, so repeated wake-ups share one budget.
    timeout = schedule_timeout(timeout);
  }
done_waiting:
  // The loop can be left without sleeping, with the task still marked interruptible.
  __set_current_state(TASK_RUNNING);

cleanup_entries:
  for (u32 i = 0; i < count; ++i) {
    // Comes first: once the entry is off the object's list, its fence can no longer be set, and
    // the callback and reference can be released.
    drm_syncobj_remove_wait(syncobjs[i], &entries[i]);
    if (entries[i].fence_cb.func) dma_fence_remove_callback(entries[i].fence, &entries[i].fence_cb);
    dma_fence_put(entries[i].fence);
  }
  kfree(entries);
  kfree(points);
  return timeout;
}

// Flattens a chain into an array of its links (head first), so a chain is
// never stored inside another chain's link.
int flatten_chain(dma_fence** pfence) {
  dma_fence* fence = *pfence;
  // A fence that is not a chain needs no flattening and stays with its reference.
  if (!to_dma_fence_chain(fence)) return 0;
  u32 num = 0;
  dma_fence* iter;
  dma_fence_chain_for_each(iter, fence) num++;
  auto* fences = static_cast<dma_fence**>(kmalloc_array(num, sizeof(dma_fence*), GFP_KERNEL));
  if (!fences) return -ENOMEM;
  u32 i = 0;
  dma_fence_chain_for_each(iter, fence) {
    // The chain can shrink between the two walks as signalled links are dropped, so i, not num, is
    // the true length. The bound keeps the second walk within the allocation.
    if (i < num) fences[i++] = dma_fence_get(iter);
  }
  // The array signals when its members have all signalled. On success it owns both the list and
  // the references in it.
  dma_fence_array* array =
      dma_fence_array_create(static_cast<int>(i), fences, dma_fence_context_alloc(1), 1, false);
  if (!array) {
    while (i-- > 0) dma_fence_put(fences[i]);
    kfree(fences);
    return -ENOMEM;
  }
  // The caller's reference moves from the chain to the array. On the failure paths above the chain
  // is left in place, so the caller has exactly one fence to put either way.
  dma_fence_put(fence);
  *pfence = &array->base;
  return 0;
}

}  // namespace

void drm_syncobj_free(kref* kref) {
  drm_syncobj* syncobj = container_of(kref, drm_syncobj, refcount);
  // Drops the object's fence reference. Waits hold references to the object while they are queued,
  // so none can be on its list by now.
  drm_syncobj_replace_fence(syncobj, nullptr);
  kfree(syncobj);
}

dma_fence* drm_syncobj_fence_get(drm_syncobj* syncobj) {
  // Without the lock, another thread could replace the fence and drop its last reference between
  // the read and the get.
  spin_lock(&syncobj->lock);
  dma_fence* fence = dma_fence_get(syncobj->fence);
  spin_unlock(&syncobj->lock);
  return fence;
}

int drm_syncobj_create(drm_syncobj** out, u32 flags, dma_fence* fence) {
  auto* syncobj = static_cast<drm_syncobj*>(kzalloc(sizeof(drm_syncobj), GFP_KERNEL));
  if (!syncobj) return -ENOMEM;
  kref_init(&syncobj->refcount);
  INIT_LIST_HEAD(&syncobj->cb_list);
  spin_lock_init(&syncobj->lock);
  // The reference count, list and lock are set up before this step because the failure path frees
  // the object through drm_syncobj_put, which uses them.
  if (flags & DRM_SYNCOBJ_CREATE_SIGNALED) {
    const int ret = drm_syncobj_assign_null_handle(syncobj);
    if (ret) {
      drm_syncobj_put(syncobj);
      return ret;
    }
  }
  // The caller keeps its own reference to the fence, and receives the object's initial reference
  // through out.
  if (fence) drm_syncobj_replace_fence(syncobj, fence);
  *out = syncobj;
  return 0;
}

int drm_syncobj_get_handle(drm_file* file, drm_syncobj* syncobj, u32* handle) {
  // Charged before the table grows, so a file over its limit fails early; the charge is returned
  // if no handle can be allocated.
  if (drm_file_charge(file, kSyncobjHandleCost)) return -ENOMEM;
  // The table's reference must exist before the handle does, since another thread could destroy
  // the handle as soon as the lock is released.
  drm_syncobj_get(syncobj);
  // Memory is set aside while sleeping is still allowed, because the allocation under the spinlock
  // must not sleep.
  idr_preload(GFP_KERNEL);
  spin_lock(&file->syncobj_table_lock);
  // Handles start at 1, and an end of 0 means no upper limit, so 0 is never handed out.
  const int ret = idr_alloc(&file->syncobj_idr, syncobj, 1, 0, GFP_NOWAIT);
  spin_unlock(&file->syncobj_table_lock);
  idr_preload_end();
  if (ret < 0) {
    drm_file_uncharge(file, kSyncobjHandleCost);
    drm_syncobj_put(syncobj);
    return ret;
  }
  *handle = static_cast<u32>(ret);
  return 0;
}

int drm_syncobj_file_release(void* private_data) {
  drm_syncobj_put(static_cast<drm_syncobj*>(private_data));
  return 0;
}

constinit const drm_syncobj_file_operations drm_syncobj_file_fops = {.release = drm_syncobj_file_release};

struct file* drm_syncobj_file_create(drm_syncobj* syncobj) {
  struct file* f = anon_inode_getfile("syncobj_file", &drm_syncobj_file_fops, syncobj, 0);
  if (IS_ERR(f)) return f;
  drm_syncobj_get(syncobj);  // the file's, dropped by its release
  return f;
}

int drm_syncobj_get_fd(drm_syncobj* syncobj, int* p_fd) {
  // The descriptor is reserved first and installed last. Installing makes it visible to the
  // program and cannot be taken back, so it has to follow the steps that may fail.
  const int fd = get_unused_fd_flags(kCloseOnExec);
  if (fd < 0) return fd;
  struct file* f = drm_syncobj_file_create(syncobj);
  if (IS_ERR(f)) {
    put_unused_fd(static_cast<unsigned>(fd));
    return static_cast<int>(PTR_ERR(f));
  }
  fd_install(static_cast<unsigned>(fd), f);
  *p_fd = fd;
  return 0;
}

drm_syncobj* drm_syncobj_find(drm_file* file, u32 handle) {
  spin_lock(&file->syncobj_table_lock);
  auto* syncobj = static_cast<drm_syncobj*>(idr_find(&file->syncobj_idr, handle));
  // Taken under the table lock, so a concurrent destroy cannot drop the last reference between the
  // lookup and this line.
  if (syncobj) drm_syncobj_get(syncobj);
  spin_unlock(&file->syncobj_table_lock);
  return syncobj;
}

void drm_syncobj_replace_fence(drm_syncobj* syncobj, dma_fence* fence) {
  if (fence) dma_fence_get(fence);
  spin_lock(&syncobj->lock);
  dma_fence* old = syncobj->fence;
  syncobj->fence = fence;
  // Setting the same fence again cannot satisfy a waiter that it did not satisfy before.
  if (fence != old) {
    syncobj_wait_entry *cur, *tmp;
    // The walk has to be the deletion-safe kind, as a satisfied waiter is taken off the list
    // during its turn.
    list_for_each_entry_safe(cur, tmp, &syncobj->cb_list, node) syncobj_wait_syncobj_func(syncobj, cur);
  }
  spin_unlock(&syncobj->lock);
  // Put outside the lock, since dropping the last reference runs the fence's release.
  dma_fence_put(old);
}

// Takes over the chain link, which must be freshly allocated, and takes its own reference to
// fence. The link becomes the object's current fence with the former one behind it.
void drm_syncobj_add_point(drm_syncobj* syncobj, dma_fence_chain* chain, dma_fence* fence, u64 point) {
  dma_fence_get(fence);
  spin_lock(&syncobj->lock);
  // Adds to the reference the object already held: one of the two passes to the new link, the
  // other protects prev during the walk below and is dropped at the end.
  dma_fence* prev = dma_fence_get(syncobj->fence);
  // A point that is out of order is only logged; it is added all the same.
  if (prev && prev->seqno >= point) DRM_DEBUG("You are adding an unorder point to timeline!\n");
  dma_fence_chain_init(chain, prev, fence, point);
  syncobj->fence = &chain->base;
  syncobj_wait_entry *cur, *tmp;
  list_for_each_entry_safe(cur, tmp, &syncobj->cb_list, node) syncobj_wait_syncobj_func(syncobj, cur);
  spin_unlock(&syncobj->lock);
  // Walking the chain once sheds the links that have signalled.
  dma_fence* iter;
  dma_fence_chain_for_each(iter, prev) {}
  dma_fence_put(prev);
}

// On success the caller owns a reference to the fence for the point. Without the wait-for-submit
// flag a missing fence is an immediate -EINVAL; with it, the task sleeps until one arrives, the
// time runs out or a signal comes in.
int drm_syncobj_find_fence(drm_file* file, u32 handle, u64 point, u64 flags, dma_fence** fence) {
  drm_syncobj* syncobj = drm_syncobj_find(file, handle);
  *fence = nullptr;
  if (!syncobj) return -ENOENT;
  int ret;
  *fence = drm_syncobj_fence_get(syncobj);
  if (*fence) {
    ret = dma_fence_chain_find_seqno(fence, point);
    if (!ret) {
      // The point lies behind links that have already signalled, so a signalled stub is returned
      // instead of null.
      if (!*fence) *fence = dma_fence_get_stub();
      goto out;
    }
    dma_fence_put(*fence);
    *fence = nullptr;
  } else {
    ret = -EINVAL;
  }
  if (!(flags & DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT)) goto out;
  {
    syncobj_wait_entry wait{};
    wait.task = current_task();
    wait.point = point;
    drm_syncobj_fence_add_wait(syncobj, &wait);
    long timeout = static_cast<long>(nsecs_to_jiffies(kFindFenceTimeoutNs));
    for (;;) {
      set_current_state(TASK_INTERRUPTIBLE);
      // Checked before the timeout and the signal, so a fence that arrived during the last sleep
      // is still returned.
      if (wait.fence) {
        ret = 0;
        break;
      }
      if (timeout == 0) {
        ret = -ETIME;
        break;
      }
      if (dma_fence_signal_pending()) {
        ret = -ERESTARTSYS;
        break;
      }
      timeout = schedule_timeout(timeout);
    }
    __set_current_state(TASK_RUNNING);
    *fence = wait.fence;
    // The entry lives on this stack, so it must be off the object's list before the function
    // returns.
    drm_syncobj_remove_wait(syncobj, &wait);
  }
out:
  drm_syncobj_put(syncobj);
  return ret;
}

void drm_syncobj_open(drm_file* file) {
  idr_init_base(&file->syncobj_idr, 1);
  spin_lock_init(&file->syncobj_table_lock);
}

// Drops the reference each remaining handle held. Objects still used by a wait or an exported file
// live on until those let go.
void drm_syncobj_release(drm_file* file) {
  idr_for_each(
      &file->syncobj_idr,
      [](int, void* ptr, void*) {
        drm_syncobj_put(static_cast<drm_syncobj*>(ptr));
        return 0;
      },
      nullptr);
  // Frees only the table's own storage, so it follows the walk that needs it.
  idr_destroy(&file->syncobj_idr);
}

// Converts an absolute deadline in nanoseconds to a number of ticks from now. Zero and deadlines
// in the past give 0, which makes a wait poll once.
long drm_timeout_abs_to_jiffies(s64 timeout_nsec) {
  if (timeout_nsec == 0) return 0;
  const s64 now = ktime_get_ns();
  if (timeout_nsec <= now) return 0;
  const u64 ticks = nsecs_to_jiffies64(static_cast<u64>(timeout_nsec - now));
  // Stays below MAX_SCHEDULE_TIMEOUT, which schedule_timeout would take as a sleep without end.
  if (ticks >= MAX_SCHEDULE_TIMEOUT - 1) return MAX_SCHEDULE_TIMEOUT - 1;
  // The extra tick makes up for the current one being partly over, so the wait does not end early:
  // 3 ticks become 4.
  return static_cast<long>(ticks) + 1;
}

// --- requests ---

int drm_syncobj_create_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<struct drm_syncobj_create*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->flags & ~DRM_SYNCOBJ_CREATE_SIGNALED) return -EINVAL;
  drm_syncobj* syncobj;
  int ret = drm_syncobj_create(&syncobj, args->flags, nullptr);
  if (ret) return ret;
  ret = drm_syncobj_get_handle(file, syncobj, &args->handle);
  // Drops the creation reference in both cases: after success the table keeps the object alive,
  // after a failure this frees it.
  drm_syncobj_put(syncobj);
  return ret;
}

int drm_syncobj_destroy_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_destroy*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->pad) return -EINVAL;
  spin_lock(&file->syncobj_table_lock);
  // Removing the entry hands its reference to this function, and the lock ensures that of two
  // concurrent destroys only one receives the object.
  auto* syncobj = static_cast<drm_syncobj*>(idr_remove(&file->syncobj_idr, args->handle));
  spin_unlock(&file->syncobj_table_lock);
  if (!syncobj) return -EINVAL;
  drm_file_uncharge(file, kSyncobjHandleCost);
  drm_syncobj_put(syncobj);
  return 0;
}

int drm_syncobj_handle_to_fd_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_handle*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->pad) return -EINVAL;
  if (args->flags != 0 && args->flags != DRM_SYNCOBJ_HANDLE_TO_FD_FLAGS_EXPORT_SYNC_FILE) return -EINVAL;
  // Without flags the object itself is exported, so later fences are seen through the descriptor;
  // the other branch exports just the fence it holds now.
  if (args->flags == 0) {
    drm_syncobj* syncobj = drm_syncobj_find(file, args->handle);
    if (!syncobj) return -EINVAL;
    const int ret = drm_syncobj_get_fd(syncobj, &args->fd);
    drm_syncobj_put(syncobj);
    return ret;
  }
  // Export the current fence as a sync file.
  const int fd = get_unused_fd_flags(kCloseOnExec);
  if (fd < 0) return fd;
  dma_fence* fence;
  // Point 0 and no flags take the current fence without waiting; an object that has none gives
  // -EINVAL.
  int ret = drm_syncobj_find_fence(file, args->handle, 0, 0, &fence);
  if (ret) {
    put_unused_fd(static_cast<unsigned>(fd));
    return ret;
  }
  sync_file* sf = sync_file_create(fence);
  dma_fence_put(fence);
  if (!sf) {
    put_unused_fd(static_cast<unsigned>(fd));
    return -EINVAL;
  }
  fd_install(static_cast<unsigned>(fd), sf->file_);
  args->fd = fd;
  return 0;
}

int drm_syncobj_fd_to_handle_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_handle*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->pad) return -EINVAL;
  if (args->flags != 0 && args->flags != DRM_SYNCOBJ_FD_TO_HANDLE_FLAGS_IMPORT_SYNC_FILE) return -EINVAL;
  if (args->flags == 0) {
    // The descriptor must name an open "syncobj_file".  Files of this system
    // carry no operations to tell one by, and no descriptor names a file.
    struct file* f = fget(static_cast<unsigned>(args->fd));
    if (!f) return -EINVAL;
    fput(f);
    return -EINVAL;
  }
  dma_fence* fence = sync_file_get_fence(args->fd);
  if (!fence) return -EINVAL;
  drm_syncobj* syncobj = drm_syncobj_find(file, args->handle);
  if (!syncobj) {
    dma_fence_put(fence);
    return -ENOENT;
  }
  // Both the object and the fence were looked up first, so an unknown handle changes nothing. The
  // object takes a reference of its own, and the one from the sync file is dropped next.
  drm_syncobj_replace_fence(syncobj, fence);
  dma_fence_put(fence);
  drm_syncobj_put(syncobj);
  return 0;
}

int drm_syncobj_transfer_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_transfer*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ_TIMELINE)) return -EOPNOTSUPP;
  if (args->pad) return -EINVAL;
  drm_syncobj* dst = drm_syncobj_find(file, args->dst_handle);
  if (!dst) return -ENOENT;
  dma_fence* fence;
  // May sleep when the flags ask to wait for submission; the reference to dst, taken earlier,
  // keeps it valid meanwhile even if its handle is destroyed.
  int ret = drm_syncobj_find_fence(file, args->src_handle, args->src_point, args->flags, &fence);
  if (ret) {
    drm_syncobj_put(dst);
    return ret;
  }
  // Destination point 0 replaces the whole content of the object, while another value adds a point
  // to its timeline.
  if (args->dst_point == 0) {
    drm_syncobj_replace_fence(dst, fence);
  } else {
    ret = flatten_chain(&fence);
    if (!ret) {
      auto* chain = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
      if (!chain)
        ret = -ENOMEM;
      else
        drm_syncobj_add_point(dst, chain, fence, args->dst_point);
    }
  }
  // By now this may be the array that flatten_chain put in place of the original; either way it is
  // one reference.
  dma_fence_put(fence);
  drm_syncobj_put(dst);
  return ret;
}

int drm_syncobj_wait_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_wait*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->flags & ~(DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL | DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT)) return -EINVAL;
  if (args->count_handles == 0) return -EINVAL;
  drm_syncobj** syncobjs;
  int ret = drm_syncobj_array_find(file, args->handles, args->count_handles, &syncobjs);
  if (ret) return ret;
  // Stays in place when a wait for all finishes without the first pass having seen a ready object.
  u32 first = 0xffffffffu;
  const long timeout = drm_syncobj_array_wait_timeout(syncobjs, 0, args->count_handles, args->flags,
                                                       drm_timeout_abs_to_jiffies(args->timeout_nsec), &first);
  drm_syncobj_array_free(syncobjs, args->count_handles);
  // On an error or a timeout first_signaled is left as the program passed it.
  if (timeout < 0) return static_cast<int>(timeout);
  args->first_signaled = first;
  return 0;
}

int drm_syncobj_timeline_wait_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_timeline_wait*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ_TIMELINE)) return -EOPNOTSUPP;
  if (args->flags & ~(DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL | DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT |
                      DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE))
    return -EINVAL;
  if (args->count_handles == 0) return -EINVAL;
  drm_syncobj** syncobjs;
  int ret = drm_syncobj_array_find(file, args->handles, args->count_handles, &syncobjs);
  if (ret) return ret;
  u32 first = 0xffffffffu;
  // Unlike the plain wait, this one passes the program's points, and it also accepts the flag that
  // is satisfied by a fence merely existing.
  const long timeout = drm_syncobj_array_wait_timeout(syncobjs, args->points, args->count_handles, args->flags,
                                                       drm_timeout_abs_to_jiffies(args->timeout_nsec), &first);
  drm_syncobj_array_free(syncobjs, args->count_handles);
  if (timeout < 0) return static_cast<int>(timeout);
  args->first_signaled = first;
  return 0;
}

int drm_syncobj_reset_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_array*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->pad || args->count_handles == 0) return -EINVAL;
  drm_syncobj** syncobjs;
  const int ret = drm_syncobj_array_find(file, args->handles, args->count_handles, &syncobjs);
  if (ret) return ret;
  // The handles were all resolved beforehand, so a bad one fails the request before any object
  // loses its fence.
  for (u32 i = 0; i < args->count_handles; ++i) drm_syncobj_replace_fence(syncobjs[i], nullptr);
  drm_syncobj_array_free(syncobjs, args->count_handles);
  return 0;
}

int drm_syncobj_signal_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_array*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ)) return -EOPNOTSUPP;
  if (args->pad || args->count_handles == 0) return -EINVAL;
  drm_syncobj** syncobjs;
  int ret = drm_syncobj_array_find(file, args->handles, args->count_handles, &syncobjs);
  if (ret) return ret;
  // Each object gets a signalled fence of its own. The loop stops at the first failure, and
  // objects handled before it stay signalled.
  for (u32 i = 0; i < args->count_handles && !ret; ++i) ret = drm_syncobj_assign_null_handle(syncobjs[i]);
  drm_syncobj_array_free(syncobjs, args->count_handles);
  return ret;
}

int drm_syncobj_timeline_signal_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_timeline_array*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ_TIMELINE)) return -EOPNOTSUPP;
  if (args->flags != 0 || args->count_handles == 0) return -EINVAL;
  const u32 count = args->count_handles;
  drm_syncobj** syncobjs;
  int ret = drm_syncobj_array_find(file, args->handles, count, &syncobjs);
  if (ret) return ret;
  // Both pointers are set before the first goto, so the shared exit can free them however far the
  // function got.
  u64* points = nullptr;
  dma_fence_chain** chains = nullptr;
  ret = copy_points(args->points, count, &points);
  if (ret) goto err_points;
  chains = static_cast<dma_fence_chain**>(kcalloc(count, sizeof(dma_fence_chain*), GFP_KERNEL));
  if (!chains) {
    ret = -ENOMEM;
    goto err_chains;
  }
  // The links are allocated up front because adding a point cannot be undone; running out of
  // memory therefore leaves the timelines untouched.
  for (u32 i = 0; i < count; ++i) {
    chains[i] = static_cast<dma_fence_chain*>(kzalloc(sizeof(dma_fence_chain), GFP_KERNEL));
    if (!chains[i]) {
      while (i-- > 0) kfree(chains[i]);
      ret = -ENOMEM;
      goto err_chains;
    }
  }
  for (u32 i = 0; i < count; ++i) {
    dma_fence* fence = dma_fence_get_stub();
    // The link now belongs to the object, so the exit path, which success also runs through, frees
    // only the array of pointers.
    drm_syncobj_add_point(syncobjs[i], chains[i], fence, points[i]);
    dma_fence_put(fence);
  }
err_chains:
  kfree(chains);
err_points:
  kfree(points);
  drm_syncobj_array_free(syncobjs, count);
  return ret;
}

int drm_syncobj_query_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* args = static_cast<drm_syncobj_timeline_array*>(data);
  if (!drm_core_check_feature(dev, DRIVER_SYNCOBJ_TIMELINE)) return -EOPNOTSUPP;
  if ((args->flags & ~DRM_SYNCOBJ_QUERY_FLAGS_LAST_SUBMITTED) || args->count_handles == 0) return -EINVAL;
  drm_syncobj** syncobjs;
  int ret = drm_syncobj_array_find(file, args->handles, args->count_handles, &syncobjs);
  if (ret) return ret;
  const user_ptr<void> points = u64_to_user_ptr(args->points);
  for (u32 i = 0; i < args->count_handles; ++i) {
    dma_fence* fence = drm_syncobj_fence_get(syncobjs[i]);
    dma_fence_chain* chain = to_dma_fence_chain(fence);
    // Stays 0 for an object without a fence or with one that is not part of a timeline.
    u64 point = 0;
    if (chain) {
      if (args->flags & DRM_SYNCOBJ_QUERY_FLAGS_LAST_SUBMITTED) {
        // The head of the chain is the newest submitted point, signalled or not.
        point = fence->seqno;
      } else {
        dma_fence* iter;
        dma_fence* last = nullptr;
        // Walks from the newest link to the oldest, shedding signalled ones on the way, so last
        // ends up as the oldest link still pending, or the head if nothing is.
        dma_fence_chain_for_each(iter, fence) {
          if (iter->context != fence->context) {
            // The walk holds a reference to the current link, which has to be dropped by hand when
            // leaving early.
            dma_fence_put(iter);
            break;
          }
          dma_fence_put(last);
          last = dma_fence_get(iter);
        }
        if (last) {
          dma_fence_chain* link = to_dma_fence_chain(last);
          // If the oldest remaining link is pending, the last completed point is the one before
          // it. With points 1, 2 and 3 and only 1 signalled, the walk ends at 2 and reports 1;
          // with all three signalled it reports 3.
          point = dma_fence_is_signaled(last) || !link ? last->seqno : link->prev_seqno;
          dma_fence_put(last);
        }
      }
    }
    dma_fence_put(fence);
    // Results go out one at a time, so points written before a failed copy stay in the program's
    // array.
    if (copy_to_user(points.offset(i * sizeof(u64)), &point, sizeof(point))) {
      ret = -EFAULT;
      break;
    }
  }
  drm_syncobj_array_free(syncobjs, args->count_handles);
  return ret;
}

}  // namespace orv
