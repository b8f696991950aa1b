// DRM files: allocation and teardown, open and release on a minor, and the
// event queue a file reads.
#include "include/drm/drm_client.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_prime.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_syncobj.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/fs.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/vm_area.h"

namespace orv {

// Creates and destroys the per-open state of a DRM device, delivers events to it and keeps a
// memory charge for it. drm_open takes a minor, raises the device's open_count, allocates the file
// and puts it on the device's filelist; the release functions undo this and run drm_lastclose when
// the count reaches zero. An event is first reserved against the file's event_space, then sent to
// its event_list, and finally copied out by drm_read. The device's event_lock guards both event
// lists and the space counter, while event_read_lock keeps readers apart.
drm_file* drm_file_alloc(drm_minor* minor) {
  drm_device* dev = minor->dev;
  auto* file = static_cast<drm_file*>(kzalloc(sizeof(drm_file), GFP_KERNEL));
  if (!file) return ERR_PTR<drm_file>(-ENOMEM);
  file->pid = task_pid_nr(current_task());
  file->minor = minor;
  file->authenticated = true;  // every new file starts authenticated
  INIT_LIST_HEAD(&file->lhead);
  INIT_LIST_HEAD(&file->fbs);
  mutex_init(&file->fbs_lock, "&file->fbs_lock");
  INIT_LIST_HEAD(&file->blobs);
  INIT_LIST_HEAD(&file->pending_event_list);
  INIT_LIST_HEAD(&file->event_list);
  init_waitqueue_head(&file->event_wait, "&file->event_wait");
  // Bytes of events the file may have outstanding. Reserving takes from it; reading or cancelling
  // gives back.
  file->event_space = 4096;
  mutex_init(&file->event_read_lock, "&file->event_read_lock");
  drm_syncobj_open(file);
  drm_prime_init_file_private(&file->prime);
  if (drm_core_check_feature(dev, DRIVER_GEM)) drm_gem_open(dev, file);
  if (dev->driver->open) {
    // Runs after all other setup, so the driver sees a complete file. Only a negative result is a
    // failure; a positive one counts as success.
    int ret = dev->driver->open(dev, file);
    if (ret < 0) {
      // Undo the whole file, in reverse.
      if (drm_core_check_feature(dev, DRIVER_GEM)) drm_gem_release(dev, file);
      drm_prime_destroy_file_private(&file->prime);
      drm_syncobj_release(file);
      kfree(file);
      return ERR_PTR<drm_file>(ret);
    }
  }
  return file;
}

// Accepts null. The file must already be off the device's filelist, or never have been on it,
// because lhead is not unlinked here.
void drm_file_free(drm_file* file) {
  if (!file) return;
  drm_device* dev = file->minor->dev;
  DRM_DEBUG("comm=\"%s\", pid=%d, dev=0x%lx, open_count=%d\n", current_task()->comm,
            static_cast<int>(task_pid_nr(current_task())), drm_minor_devnum(file->minor), dev->open_count);
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  // Reserved events still belong to whoever will send or cancel them, so they are detached, not
  // freed. The null file_priv tells drm_send_event_timestamp_locked to free the event and
  // drm_event_cancel_free to skip the list and the space counter.
  while (!list_empty(&file->pending_event_list)) {
    drm_pending_event* e = list_first_entry(&file->pending_event_list, drm_pending_event, pending_link);
    list_del_init(&e->pending_link);
    e->file_priv = nullptr;
  }
  // Delivered events belong to the file, and no reader is left to take them, so they are freed
  // here.
  while (!list_empty(&file->event_list)) {
    drm_pending_event* e = list_first_entry(&file->event_list, drm_pending_event, link);
    list_del(&e->link);
    kfree(e);
  }
  spin_unlock_irqrestore(&dev->event_lock, flags);
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    drm_fb_release(file);
    drm_property_destroy_user_blobs(dev, file);
  }
  drm_syncobj_release(file);
  if (drm_core_check_feature(dev, DRIVER_GEM)) drm_gem_release(dev, file);
  if (drm_is_primary_client(file)) drm_master_release(file);
  if (dev->driver->postclose) dev->driver->postclose(dev, file);
  WARN_ON(!list_empty(&file->event_list));
  drm_prime_destroy_file_private(&file->prime);
  kfree(file);
}

// Both release functions call this when the last open file goes. The driver's hook runs before the
// in-kernel clients are restored.
void drm_lastclose(drm_device* dev) {
  DRM_DEBUG("\n");
  if (dev->driver->lastclose) dev->driver->lastclose(dev);
  DRM_DEBUG("driver lastclose completed\n");
  // The in-kernel clients take the display back.
  drm_client_dev_restore(dev);
}

file* mock_drm_getfile(drm_minor* minor, unsigned int flags) {
  drm_device* dev = minor->dev;
  drm_file* priv = drm_file_alloc(minor);
  if (IS_ERR(priv)) return ERR_PTR<file>(PTR_ERR(priv));
  file* f = anon_inode_getfile("drm", dev->driver->fops, priv, static_cast<int>(flags));
  if (IS_ERR(f)) {
    // The new file never took over priv, so it has to be freed here. On success the file carries
    // priv and a device reference.
    drm_file_free(priv);
    return f;
  }
  // All files of the device share one mappable space.
  if (dev->anon_inode) f->f_mapping = static_cast<inode*>(dev->anon_inode)->i_mapping;
  drm_dev_get(dev);
  priv->filp = f;
  return f;
}

unsigned long drm_get_unmapped_area(file* f, unsigned long addr, unsigned long len, unsigned long pgoff,
                                    unsigned long flags) {
  mm_struct* mm = current_task()->mm;
  // A task without an address space, such as a kernel thread, has nowhere to map. Errors travel as
  // negative codes cast to unsigned long.
  if (!mm || !mm->get_unmapped_area) return static_cast<unsigned long>(-ENOMEM);
  return mm->get_unmapped_area(f, addr, len, pgoff, flags);
}

drm_file* drm_open_minor(unsigned int minor_id) { return drm_open(minor_id, 0); }

drm_file* drm_open(unsigned int minor_id, u32 open_flags) {
  drm_minor* minor = drm_minor_acquire(minor_id);
  if (IS_ERR(minor)) return ERR_PTR<drm_file>(PTR_ERR(minor));
  drm_device* dev = minor->dev;
  const bool global = drm_dev_needs_global_mutex(dev);
  if (global) mutex_lock(&drm_global_mutex);
  // Counted before the file exists, so each failure below must drop the count again; the shared
  // exit at the end does that.
  __atomic_add_fetch(&dev->open_count, 1, __ATOMIC_SEQ_CST);
  drm_file* file = nullptr;
  int ret = 0;
  if (open_flags & DRM_OPEN_EXCLUSIVE) {
    ret = -EBUSY;
  } else if (dev->switch_power_state != 0 && dev->switch_power_state != 3) {
    // States 0 and 3 let the open go on; any other value refuses it.
    ret = -EINVAL;
  } else {
    DRM_DEBUG("comm=\"%s\", pid=%d, minor=%d\n", current_task()->comm, static_cast<int>(task_pid_nr(current_task())),
              minor->index);
    file = drm_file_alloc(minor);
    if (IS_ERR(file)) {
      ret = static_cast<int>(PTR_ERR(file));
    } else if (drm_is_primary_client(file) && (ret = drm_master_open(file)) != 0) {
      drm_file_free(file);
    } else {
      // The file joins the list only once it is fully set up, so a walk of filelist does not meet
      // a half-built one.
      mutex_lock(&dev->filelist_mutex);
      list_add(&file->lhead, &dev->filelist);
      mutex_unlock(&dev->filelist_mutex);
    }
  }
  if (ret) {
    __atomic_sub_fetch(&dev->open_count, 1, __ATOMIC_SEQ_CST);
    if (global) mutex_unlock(&drm_global_mutex);
    drm_minor_release(minor);
    return ERR_PTR<drm_file>(ret);
  }
  if (global) mutex_unlock(&drm_global_mutex);
  return file;
}

int drm_release_file(drm_file* file) { return drm_release(file); }

int drm_release(drm_file* file) {
  // Saved now because drm_file_free frees the file, while the minor and device are needed until
  // the end.
  drm_minor* minor = file->minor;
  drm_device* dev = minor->dev;
  const bool global = drm_dev_needs_global_mutex(dev);
  if (global) mutex_lock(&drm_global_mutex);
  DRM_DEBUG("open_count = %d\n", dev->open_count);
  mutex_lock(&dev->filelist_mutex);
  list_del(&file->lhead);
  mutex_unlock(&dev->filelist_mutex);
  drm_file_free(file);
  if (__atomic_sub_fetch(&dev->open_count, 1, __ATOMIC_SEQ_CST) == 0) drm_lastclose(dev);
  if (global) mutex_unlock(&drm_global_mutex);
  // The minor reference goes last, after the final use of dev.
  drm_minor_release(minor);
  return 0;
}

// Differs from drm_release in its locking: closing a file that is not the last one never takes
// drm_global_mutex, so such closes do not wait for each other on it.
int drm_release_noglobal(drm_file* file) {
  drm_minor* minor = file->minor;
  drm_device* dev = minor->dev;
  DRM_DEBUG("open_count = %d\n", dev->open_count);
  mutex_lock(&dev->filelist_mutex);
  list_del(&file->lhead);
  mutex_unlock(&dev->filelist_mutex);
  drm_file_free(file);
  // The global mutex only around the last close.
  if (atomic_dec_and_mutex_lock(&dev->open_count, &drm_global_mutex)) {
    drm_lastclose(dev);
    mutex_unlock(&drm_global_mutex);
  }
  drm_minor_release(minor);
  return 0;
}

// Copies whole events, oldest first, and returns the bytes copied or a negative error. With count
// 64 and three 32-byte events waiting, two are copied, the third goes back and the result is 64.
// If the first event is larger than count, the result is 0 and the event stays queued.
long drm_read(drm_file* file, user_ptr<void> buffer, size_t count) {
  drm_device* dev = file->minor->dev;
  long ret = 0;
  ret = mutex_lock_interruptible(&file->event_read_lock);
  if (ret) return ret;
  for (;;) {
    drm_pending_event* e = nullptr;
    u32 flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    if (!list_empty(&file->event_list)) {
      e = list_first_entry(&file->event_list, drm_pending_event, link);
      // The event leaves the list under the spinlock because copy_to_user may fault and sleep,
      // which is not allowed while holding it.
      file->event_space += static_cast<int>(e->event->length);
      list_del(&e->link);
    }
    spin_unlock_irqrestore(&dev->event_lock, flags);
    if (!e) {
      // Something has been copied already, so return that rather than wait for more.
      if (ret) break;
      if (file->nonblock) {
        ret = -EAGAIN;
        break;
      }
      // The mutex is dropped for the wait so that a sleeping reader does not block others. Another
      // reader may take the event first, so the loop looks at the list again after relocking.
      mutex_unlock(&file->event_read_lock);
      ret = wait_event_interruptible(file->event_wait, !list_empty(&file->event_list));
      if (ret >= 0) ret = mutex_lock_interruptible(&file->event_read_lock);
      // An interrupted wait holds no lock any more.
      if (ret) return ret;
      continue;
    }
    const u32 length = e->event->length;
    // Cannot wrap: ret grows only by lengths that fitted, so it never exceeds count.
    bool put_back = length > count - static_cast<size_t>(ret);
    if (!put_back && (length > 0x7fffffffu ||
                      copy_to_user(buffer.offset(static_cast<uintptr_t>(ret)), e->event, length) != 0)) {
      // A fault after earlier events were copied still returns their byte count; -EFAULT is
      // reported only when nothing was copied.
      if (ret == 0) ret = -EFAULT;
      put_back = true;
    }
    if (put_back) {
      spin_lock_irqsave(&dev->event_lock, flags);
      file->event_space -= static_cast<int>(length);
      // Goes back at the head, so events keep their order for the next read. The space returned
      // above is taken again first.
      list_add(&e->link, &file->event_list);
      spin_unlock_irqrestore(&dev->event_lock, flags);
      // Another reader may have gone to sleep while the list looked empty, so it is woken for the
      // returned event. The key 0x41 is the mask drm_poll reports.
      wake_up_queue(&file->event_wait, 1, 1, reinterpret_cast<void*>(0x41));
      break;
    }
    ret += length;
    kfree(e);
  }
  mutex_unlock(&file->event_read_lock);
  return ret;
}

// Counts delivered events only; reserved ones on pending_event_list do not make the file readable.
unsigned int drm_poll(drm_file* file) { return list_empty(&file->event_list) ? 0 : 0x41; }

// The caller must hold the device's event_lock; drm_event_reserve_init is the form that takes it.
// On failure p is not touched and stays with the caller.
int drm_event_reserve_init_locked(drm_device*, drm_file* file, drm_pending_event* p, drm_event* e) {
  // With the initial 4096 bytes and 32-byte events, 128 reservations fit and the next gets
  // -ENOMEM. Space is claimed here so that sending later cannot fail for lack of it.
  if (file->event_space < static_cast<int>(e->length)) return -ENOMEM;
  file->event_space -= static_cast<int>(e->length);
  p->event = e;
  list_add(&p->pending_link, &file->pending_event_list);
  p->file_priv = file;
  return 0;
}

int drm_event_reserve_init(drm_device* dev, drm_file* file, drm_pending_event* p, drm_event* e) {
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  int ret = drm_event_reserve_init_locked(dev, file, p, e);
  spin_unlock_irqrestore(&dev->event_lock, flags);
  return ret;
}

// For an event that was reserved but will not be sent. It frees p, so the caller must not use it
// afterwards.
void drm_event_cancel_free(drm_device* dev, drm_pending_event* p) {
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  // Null once the file has been freed: the event is then on no list and there is no counter to
  // credit.
  if (p->file_priv) {
    p->file_priv->event_space += static_cast<int>(p->event->length);
    list_del(&p->pending_link);
  }
  spin_unlock_irqrestore(&dev->event_lock, flags);
  if (p->fence) dma_fence_put(p->fence);
  kfree(p);
}

// The caller must hold event_lock and gives up p: it is either queued for a reader or freed, and
// could be read and freed as soon as the lock is dropped.
void drm_send_event_timestamp_locked(drm_device*, drm_pending_event* p, s64 timestamp) {
  if (p->completion) {
    complete_all(p->completion);
    if (p->completion_release) p->completion_release(p->completion);
    p->completion = nullptr;
  }
  // The fence is signalled even when the file is gone: waiters on it must
  // not depend on a reader of the event.
  if (p->fence) {
    // Timestamp 0 means none was given, which is what drm_send_event_locked passes.
    if (timestamp)
      (void)dma_fence_signal_timestamp(p->fence, timestamp);
    else
      (void)dma_fence_signal(p->fence);
    dma_fence_put(p->fence);
    p->fence = nullptr;
  }
  // The file was closed after the reservation, or there never was one, so nobody will read the
  // event.
  if (!p->file_priv) {
    kfree(p);
    return;
  }
  // Moves the event from reserved to readable; the tail keeps delivery order. Its space stays
  // charged until drm_read takes it.
  list_del(&p->pending_link);
  list_add_tail(&p->link, &p->file_priv->event_list);
  wake_up_queue(&p->file_priv->event_wait, 1, 1, reinterpret_cast<void*>(0x41));
}

void drm_send_event_locked(drm_device* dev, drm_pending_event* p) { drm_send_event_timestamp_locked(dev, p, 0); }

void drm_send_event(drm_device* dev, drm_pending_event* p) {
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  drm_send_event_locked(dev, p);
  spin_unlock_irqrestore(&dev->event_lock, flags);
}

// ---- memory budget ----------------------------------------------------------

constinit u32 drm_file_budget_mb = 0;

// With 4 GiB of memory the reserve is 512 MiB, the cap 3.5 GiB and the default half, 2 GiB, is the
// result. With 12 MiB the reserve rises to its 8 MiB minimum, so the cap of 4 MiB wins over the
// half of 6 MiB. At 8 MiB or less the budget is 0.
u64 drm_file_budget() {
  const u64 total = u64{totalram_pages()} * PAGE_SIZE;
  u64 reserve = total / 8;
  if (reserve < (8ull << 20)) reserve = 8ull << 20;
  const u64 cap = total > reserve ? total - reserve : 0;
  // A setting of 0 selects half of memory. Widening to 64 bits before the shift keeps settings of
  // 4096 MiB and more from overflowing.
  const u64 want = drm_file_budget_mb ? u64{drm_file_budget_mb} << 20 : total / 2;
  return want < cap ? want : cap;
}

int drm_file_charge(drm_file* file, u64 bytes) {
  const u64 budget = drm_file_budget();
  irq_masked masked;
  // Testing bytes first keeps budget - bytes from wrapping below zero. With a budget of 100 and 60
  // charged, 40 more is accepted and 41 is refused. Kernel clients skip the limit but are still
  // counted.
  if (!file->kernel_client && (bytes > budget || file->charged > budget - bytes)) return -ENOMEM;
  file->charged += bytes;
  return 0;
}

void drm_file_uncharge(drm_file* file, u64 bytes) {
  irq_masked masked;
  // Stops at zero, so returning more than was charged does not wrap to a huge value that would
  // make later charges fail.
  file->charged = file->charged > bytes ? file->charged - bytes : 0;
}

}  // namespace orv
