// Deferred work of display drivers: vblank work runs a function on the
// CRTC's own worker thread once its vblank count reaches a target; flip work
// collects values from any context and runs a function on each of them later
// on a work queue.
#pragma once

#include "include/drm/drm_vblank.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_crtc;

struct drm_vblank_work {
  kthread_work base;        // run by the CRTC's worker; carries the function
  drm_vblank_crtc* vblank;  // record of the CRTC it belongs to
  u64 count;                // target vblank count
  int cancelling;           // cancellations in progress; scheduling does nothing meanwhile
  list_head node;           // link in the record's pending_work; empty when not scheduled
};

inline drm_vblank_work* to_drm_vblank_work(kthread_work* w) { return container_of(w, drm_vblank_work, base); }

// Made by drm_vblank_init for every record; the record's managed release
// destroys the worker.
[[nodiscard]] int drm_vblank_worker_init(drm_vblank_crtc* vblank);
void drm_vblank_work_init(drm_vblank_work* work, drm_crtc* crtc, void (*func)(kthread_work* work));
// Thread context.  1: scheduled or queued to run; 0: nothing done; negative:
// the vblank reference could not be taken.
int drm_vblank_work_schedule(drm_vblank_work* work, u64 count, bool nextonmiss);
// Thread context.  True when the work was scheduled or queued and is cancelled.
bool drm_vblank_work_cancel_sync(drm_vblank_work* work);
// Thread context.  Returns once the work is neither scheduled nor running.
void drm_vblank_work_flush(drm_vblank_work* work);
// event_lock held: queue the due work (vblank interrupt) / drop all of it (turn-off).
void drm_handle_vblank_works(drm_vblank_crtc* vblank);
void drm_vblank_cancel_pending_works(drm_vblank_crtc* vblank);

struct drm_flip_work;
using drm_flip_func_t = void (*)(drm_flip_work* work, void* val);

struct drm_flip_task {
  list_head node;
  void* data;
};

struct drm_flip_work {
  const char* name;
  drm_flip_func_t func;
  work_struct worker;
  list_head queued;
  list_head committed;
  spinlock_t lock;  // over both lists, interrupts masked
};

void drm_flip_work_init(drm_flip_work* work, const char* name, drm_flip_func_t func);
void drm_flip_work_cleanup(drm_flip_work* work);
drm_flip_task* drm_flip_work_allocate_task(void* data, gfp_t flags);
void drm_flip_work_queue_task(drm_flip_work* work, drm_flip_task* task);
// Any context; without memory for a task the function runs at once.
void drm_flip_work_queue(drm_flip_work* work, void* val);
void drm_flip_work_commit(drm_flip_work* work, workqueue_struct* wq);

}  // namespace orv
