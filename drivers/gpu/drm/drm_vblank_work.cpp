// Vblank work (a driver function run on the CRTC's worker thread once the
// vblank count reaches a target) and flip work (values collected from any
// context, each handed to a function later on a work queue).
#include "include/drm/drm_vblank_work.h"

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/preempt.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "runtime/os/cpu.h"

namespace orv {

// --- vblank work ---

int drm_vblank_worker_init(drm_vblank_crtc* vblank) {
  // The list and wait queue are set up before the thread is created, so they are valid even when
  // creation fails and an error is returned.
  INIT_LIST_HEAD(&vblank->pending_work);
  init_waitqueue_head(&vblank->work_wait_queue, "&vblank->work_wait_queue");
  drm_device* dev = vblank->dev;
  const int minor = dev->primary ? dev->primary->index : 0;
  kthread_worker* worker = kthread_create_worker(0, "card%d-crtc%d", minor, static_cast<int>(vblank->pipe));
  if (IS_ERR(worker)) return PTR_ERR(worker);
  vblank->worker = worker;
  kthread_raise_priority(worker->task);
  return 0;
}

void drm_vblank_work_init(drm_vblank_work* work, drm_crtc* crtc, void (*func)(kthread_work* work)) {
  kthread_init_work(&work->base, func);
  // An empty node is how the other functions recognise work that is not waiting for a count, so
  // this must run before the first schedule.
  INIT_LIST_HEAD(&work->node);
  work->vblank = drm_crtc_vblank_crtc(crtc);
}

// Returns 1 if the work was listed, moved to a new count or newly queued on the worker, 0 if
// nothing changed, and a negative error if no vblank reference could be had. Work being cancelled,
// or a CRTC in a mode set, is turned down with 0.
int drm_vblank_work_schedule(drm_vblank_work* work, u64 count, bool nextonmiss) {
  drm_vblank_crtc* vblank = work->vblank;
  drm_device* dev = vblank->dev;
  bool wake = false;
  int ret = 0;
  u32 flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  if (work->cancelling) goto out;
  {
    u32 inmodeset;
    // The order is event_lock first, then vbl_lock. The plain form is enough because interrupts
    // are already masked.
    spin_lock(&dev->vbl_lock);
    inmodeset = vblank->inmodeset;
    spin_unlock(&dev->vbl_lock);
    if (inmodeset) goto out;
  }
  {
    const bool rescheduling = !list_empty(&work->node);
    if (!rescheduling) {
      // Each listed work owns exactly one reference. Moving it to another count keeps the one it
      // has, so none is taken then.
      ret = drm_vblank_get(dev, vblank->pipe);
      if (ret) goto out;
    } else if (work->count == count) {
      goto out;  // already scheduled for this count: ret 0
    }
    work->count = count;
    const u64 cur = drm_vblank_count(dev, vblank->pipe);
    const bool passed = drm_vblank_passed(cur, count);
    if (passed)
      DRM_DEBUG("crtc %d vblank %llu already passed (current %llu)\n", static_cast<int>(vblank->pipe),
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(cur));
    // With count 50 and current 52, the work goes to the worker at once, and the put drops its
    // reference, whether just taken or held since an earlier schedule. With nextonmiss it stays
    // listed instead, and the next pass of drm_handle_vblank_works picks it up.
    if (!nextonmiss && passed) {
      drm_vblank_put(dev, vblank->pipe);
      ret = kthread_queue_work(vblank->worker, &work->base) ? 1 : 0;
      if (rescheduling) {
        list_del_init(&work->node);
        wake = true;
      }
    } else {
      if (!rescheduling) list_add_tail(&work->node, &vblank->pending_work);
      ret = 1;
    }
  }
out:
  spin_unlock_irqrestore(&dev->event_lock, flags);
  if (wake) wake_up_all(&vblank->work_wait_queue);
  return ret;
}

void drm_handle_vblank_works(drm_vblank_crtc* vblank) {
  drm_device* dev = vblank->dev;
  const u64 count = drm_vblank_count(dev, vblank->pipe);
  bool wake = false;
  drm_vblank_work *work, *next;
  // No lock is taken here, although the list is changed under event_lock elsewhere, so the caller
  // must hold it. The safe form of the loop is needed because entries are unlinked during the
  // walk.
  list_for_each_entry_safe(work, next, &vblank->pending_work, node) {
    if (!drm_vblank_passed(count, work->count)) continue;
    list_del_init(&work->node);
    drm_vblank_put(dev, vblank->pipe);
    kthread_queue_work(vblank->worker, &work->base);
    wake = true;
  }
  if (wake) wake_up_all(&vblank->work_wait_queue);
}

void drm_vblank_cancel_pending_works(drm_vblank_crtc* vblank) {
  drm_device* dev = vblank->dev;
  drm_vblank_work *work, *next;
  // The works are dropped without running. Their references go with them, and the wake-up lets
  // flushers see the emptied nodes.
  list_for_each_entry_safe(work, next, &vblank->pending_work, node) {
    list_del_init(&work->node);
    drm_vblank_put(dev, vblank->pipe);
  }
  wake_up_all(&vblank->work_wait_queue);
}

bool drm_vblank_work_cancel_sync(drm_vblank_work* work) {
  drm_vblank_crtc* vblank = work->vblank;
  drm_device* dev = vblank->dev;
  bool ret = false;
  spin_lock_irq(&dev->event_lock);
  if (!list_empty(&work->node)) {
    list_del_init(&work->node);
    drm_vblank_put(dev, vblank->pipe);
    ret = true;
  }
  // While this is nonzero, drm_vblank_work_schedule refuses the work, so it cannot be queued again
  // while the lock is released for the blocking cancel. It is a count, not a flag, so that
  // overlapping cancels do not end each other's protection.
  work->cancelling++;
  spin_unlock_irq(&dev->event_lock);
  wake_up_all(&vblank->work_wait_queue);
  if (kthread_cancel_work_sync(&work->base)) ret = true;
  spin_lock_irq(&dev->event_lock);
  work->cancelling--;
  spin_unlock_irq(&dev->event_lock);
  return ret;
}

void drm_vblank_work_flush(drm_vblank_work* work) {
  drm_vblank_crtc* vblank = work->vblank;
  drm_device* dev = vblank->dev;
  spin_lock_irq(&dev->event_lock);
  for (;;) {
    if (list_empty(&work->node)) break;
    wait_queue_entry entry;
    init_wait_entry(&entry, 0);
    // The task joins the wait queue before event_lock is released. Work is unlinked under that
    // lock and the wake-up follows, so a removal just after the unlock still wakes this task.
    prepare_to_wait_event(&vblank->work_wait_queue, &entry, 2);
    spin_unlock_irq(&dev->event_lock);
    schedule();
    finish_wait(&vblank->work_wait_queue, &entry);
    spin_lock_irq(&dev->event_lock);
  }
  spin_unlock_irq(&dev->event_lock);
  // Leaving the list only means the work was handed to the worker or cancelled; this waits for a
  // queued or running function to finish.
  kthread_flush_work(&work->base);
}

// --- flip work ---

namespace {

void flip_worker(work_struct* w) {
  drm_flip_work* work = container_of(w, drm_flip_work, worker);
  for (;;) {
    list_head tasks;
    INIT_LIST_HEAD(&tasks);
    u32 flags;
    spin_lock_irqsave(&work->lock, flags);
    // The committed tasks move to a private list, so the functions run without the lock and may
    // queue more values. The outer loop then looks again and returns once nothing is left.
    list_splice_tail_init(&work->committed, &tasks);
    spin_unlock_irqrestore(&work->lock, flags);
    if (list_empty(&tasks)) return;
    drm_flip_task *task, *next;
    // The safe form reads the next entry first, because each task is freed inside the loop.
    list_for_each_entry_safe(task, next, &tasks, node) {
      work->func(work, task->data);
      kfree(task);
    }
  }
}

}  // namespace

void drm_flip_work_init(drm_flip_work* work, const char* name, drm_flip_func_t func) {
  work->name = name;
  INIT_LIST_HEAD(&work->queued);
  INIT_LIST_HEAD(&work->committed);
  spin_lock_init(&work->lock);
  work->func = func;
  INIT_WORK(&work->worker, flip_worker);
}

void drm_flip_work_cleanup(drm_flip_work* work) {
  // This only warns about values never handed over; it neither runs the function on them nor frees
  // their tasks.
  WARN(!list_empty(&work->queued) || !list_empty(&work->committed), "%s", "drivers/gpu/drm/drm_flip_work");
}

drm_flip_task* drm_flip_work_allocate_task(void* data, gfp_t flags) {
  auto* task = static_cast<drm_flip_task*>(kzalloc(sizeof(drm_flip_task), flags));
  if (task) task->data = data;
  return task;
}

void drm_flip_work_queue_task(drm_flip_work* work, drm_flip_task* task) {
  u32 flags;
  spin_lock_irqsave(&work->lock, flags);
  list_add_tail(&task->node, &work->queued);
  spin_unlock_irqrestore(&work->lock, flags);
}

void drm_flip_work_queue(drm_flip_work* work, void* val) {
  // A caller with interrupts masked (every spin lock masks them) may not sleep.
  const bool may_sleep = (cpu::save_flags() & cpu::kFlagsIF) != 0 && !in_hardirq();
  drm_flip_task* task = drm_flip_work_allocate_task(val, may_sleep ? GFP_KERNEL : GFP_ATOMIC);
  if (task) {
    drm_flip_work_queue_task(work, task);
    return;
  }
  // No value is lost: without a task the function runs now.
  DRM_ERROR("%s could not allocate task!\n", work->name);
  // The function then runs in the caller's own context, possibly with interrupts masked, and ahead
  // of values still waiting for a commit, so it must tolerate both.
  work->func(work, val);
}

void drm_flip_work_commit(drm_flip_work* work, workqueue_struct* wq) {
  u32 flags;
  spin_lock_irqsave(&work->lock, flags);
  // Values reach the worker only through this move, which keeps their order. Those queued later
  // wait for the next commit.
  list_splice_tail_init(&work->queued, &work->committed);
  spin_unlock_irqrestore(&work->lock, flags);
  queue_work(wq, &work->worker);
}

}  // namespace orv
