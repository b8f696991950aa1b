// The scheduler thread, run queues, job completion, the time-out work and the
// stop / resubmit / start steps around a GPU reset.
//
// One thread per scheduler serves four run queues from the kernel priority
// down, round robin inside one; it hands a job to the backend only while fewer
// than `hw_submission_limit` jobs are on the hardware, and frees at most one
// finished job per round, oldest first.  The hardware fence's callback (often
// in an interrupt handler) completes a job: it only counts down, signals the
// finished fence and wakes the thread.
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Queues the time-out work unless it is queued already (which keeps its
// expiry).  Called with the job-list lock held or from the thread.
void drm_sched_start_timeout(drm_gpu_scheduler* sched) {
  if (sched->timeout != DRM_SCHED_NO_TIMEOUT && !list_empty(&sched->pending_list))
    queue_delayed_work(sched->timeout_wq, &sched->work_tdr, static_cast<unsigned long>(sched->timeout));
}

// Wakes the thread when it sleeps on `wake_up_worker`.  An empty queue has
// nobody to wake, and its lock need not be taken to see that: the thread
// queues itself before it tests its conditions, so a change made before this
// test is seen either by this test or by the thread's own.
void drm_sched_wake_worker(drm_gpu_scheduler* sched) {
  if (waitqueue_active(&sched->wake_up_worker)) wake_up_interruptible(&sched->wake_up_worker);
}

void drm_sched_job_done(drm_sched_job* job) {
  lockcheck::fence_signalling_begin();
  drm_sched_fence* s_fence = job->s_fence;
  drm_gpu_scheduler* sched = s_fence->sched;
  drm_sched_atomic_dec(&sched->hw_rq_count);
  drm_sched_atomic_dec(sched->score);
  dma_fence_get(&s_fence->finished);
  drm_sched_fence_finished(s_fence);
  dma_fence_put(&s_fence->finished);
  drm_sched_wake_worker(sched);
  lockcheck::fence_signalling_end();
}

void drm_sched_job_done_cb(dma_fence*, dma_fence_cb* cb) { drm_sched_job_done(container_of(cb, drm_sched_job, cb)); }

// Sets a finished fence's error unless the fence has signalled already.
void set_finished_error(drm_sched_fence* s_fence, int error) {
  if (WARN_ON(dma_fence_test_flag(&s_fence->finished, DMA_FENCE_FLAG_SIGNALED_BIT))) return;
  s_fence->finished.error = error;
}

// The first ready entity of one run queue, round robin from the one served
// last (under the run queue's lock).  A queue without entities has none to
// give; seeing that takes one load and no lock.
drm_sched_entity* drm_sched_rq_select_entity(drm_sched_rq* rq) {
  if (list_empty(&rq->entities)) return nullptr;
  spin_lock(&rq->lock);
  drm_sched_entity* entity = rq->current_entity;
  if (entity) {
    for (list_head* pos = entity->list.next; pos != &rq->entities; pos = pos->next) {
      drm_sched_entity* e = container_of(pos, drm_sched_entity, list);
      if (drm_sched_entity_is_ready(e)) {
        rq->current_entity = e;
        reinit_completion(&e->entity_idle);
        spin_unlock(&rq->lock);
        return e;
      }
    }
  }
  for (list_head* pos = rq->entities.next; pos != &rq->entities; pos = pos->next) {
    drm_sched_entity* e = container_of(pos, drm_sched_entity, list);
    if (drm_sched_entity_is_ready(e)) {
      rq->current_entity = e;
      reinit_completion(&e->entity_idle);
      spin_unlock(&rq->lock);
      return e;
    }
    if (e == entity) break;
  }
  spin_unlock(&rq->lock);
  return nullptr;
}

bool drm_sched_ready(drm_gpu_scheduler* sched) {
  return static_cast<u32>(drm_sched_atomic_read(&sched->hw_rq_count)) < sched->hw_submission_limit;
}

drm_sched_entity* drm_sched_select_entity(drm_gpu_scheduler* sched) {
  if (!drm_sched_ready(sched)) return nullptr;
  for (int i = DRM_SCHED_PRIORITY_COUNT - 1; i >= DRM_SCHED_PRIORITY_MIN; --i) {
    drm_sched_entity* entity = drm_sched_rq_select_entity(&sched->sched_rq[i]);
    if (entity) return entity;
  }
  return nullptr;
}

// `self` is the scheduler thread's own task record (the only caller).
// The thread also wakes without an event (its sleep is capped); such a
// round finds the oldest job unfinished and leaves the armed time-out as it
// is, so a hung job's time-out is not pushed out by every wake-up.
drm_sched_job* drm_sched_get_cleanup_job(drm_gpu_scheduler* sched, const task_record* self) {
  if (self->should_park) return nullptr;
  spin_lock(&sched->job_list_lock);
  drm_sched_job* head = list_first_entry_or_null(&sched->pending_list, drm_sched_job, list);
  const bool finished = head && dma_fence_is_signaled(&head->s_fence->finished);
  spin_unlock(&sched->job_list_lock);
  if (!finished) return nullptr;
  if (sched->timeout != DRM_SCHED_NO_TIMEOUT && !cancel_delayed_work(&sched->work_tdr)) return nullptr;
  spin_lock(&sched->job_list_lock);
  drm_sched_job* job = list_first_entry_or_null(&sched->pending_list, drm_sched_job, list);
  if (job && dma_fence_is_signaled(&job->s_fence->finished)) {
    list_del_init(&job->list);
    drm_sched_job* next = list_first_entry_or_null(&sched->pending_list, drm_sched_job, list);
    if (next) {
      // The next job started on the hardware when this one finished.
      dma_fence* finished = &job->s_fence->finished;
      if (WARN_ON(!dma_fence_test_flag(finished, DMA_FENCE_FLAG_TIMESTAMP_BIT)))
        next->s_fence->scheduled.timestamp = ktime_get();
      else
        next->s_fence->scheduled.timestamp = finished->timestamp;
    }
  } else {
    job = nullptr;
    drm_sched_start_timeout(sched);
  }
  spin_unlock(&sched->job_list_lock);
  return job;
}

void drm_sched_job_timedout(work_struct* work) {
  drm_gpu_scheduler* sched = container_of(to_delayed_work(work), drm_gpu_scheduler, work_tdr);
  drm_gpu_sched_stat status = DRM_GPU_SCHED_STAT_NOMINAL;
  // The time-out handler and all it calls (the reset) signal the fences of
  // the jobs it ends: what it takes must not be held across a fence wait.
  lockcheck::fence_signalling_begin();
  spin_lock(&sched->job_list_lock);
  drm_sched_job* job = list_first_entry_or_null(&sched->pending_list, drm_sched_job, list);
  if (job) {
    // Unlinked so that the thread's cleanup cannot free it meanwhile.
    list_del_init(&job->list);
    sched->guilty_relinked = false;
    spin_unlock(&sched->job_list_lock);
    status = sched->ops->timedout_job(job);
    if (sched->free_guilty) {
      sched->ops->free_job(job);
      sched->free_guilty = false;
    } else if (!sched->guilty_relinked) {
      // A backend that neither stopped the scheduler (which puts the job
      // back) nor had it freed leaves the job unlinked: it goes back to the
      // head of the pending list, so that it is freed once it finishes
      // instead of being lost.  A job the stop took back is not touched: once
      // the scheduler was started again its thread may have freed it already.
      spin_lock(&sched->job_list_lock);
      list_add(&job->list, &sched->pending_list);
      spin_unlock(&sched->job_list_lock);
    }
    sched->guilty_relinked = false;
  } else {
    spin_unlock(&sched->job_list_lock);
  }
  if (status != DRM_GPU_SCHED_STAT_ENODEV) {
    spin_lock(&sched->job_list_lock);
    drm_sched_start_timeout(sched);
    spin_unlock(&sched->job_list_lock);
  }
  lockcheck::fence_signalling_end();
}

// The thread's wait condition, evaluated in order: a job to clean up, then
// (unless asked to park, which parks here) an entity to serve, then a stop.
// `self` is the thread's task record, whose stop and park requests these are.
bool drm_sched_wait_for_work(drm_gpu_scheduler* sched, const task_record* self, drm_sched_job** cleanup,
                             drm_sched_entity** entity) {
  *cleanup = drm_sched_get_cleanup_job(sched, self);
  if (*cleanup) return true;
  if (self->should_park) {
    kthread_parkme();
    return false;
  }
  *entity = drm_sched_select_entity(sched);
  if (*entity) return true;
  return self->should_stop;
}

int drm_sched_main(void* param) {
  drm_gpu_scheduler* sched = static_cast<drm_gpu_scheduler*>(param);
  // The thread's own record, looked up once: its stop and park requests are
  // read from it on every round.
  task_record* const self = current_task();
  kthread_raise_priority_low(self);
  while (!self->should_stop) {
    drm_sched_job* cleanup = nullptr;
    drm_sched_entity* entity = nullptr;
    // The conditions are tested once before the thread queues itself: with
    // work at hand (the usual case while jobs flow) it goes on without
    // touching the wait queue.  Else it sleeps on wake_up_worker; schedule()
    // gives the processor up until a wake-up (or its 100-tick cap, after
    // which the conditions are tested again).
    if (!drm_sched_wait_for_work(sched, self, &cleanup, &entity))
      wait_event_interruptible(sched->wake_up_worker, drm_sched_wait_for_work(sched, self, &cleanup, &entity));
    // Between its park points the thread holds its section: a park or a
    // stop waits for the job run or free in progress.
    const void* const section = reinterpret_cast<const void*>(drm_sched_main);
    if (cleanup) {
      lockcheck::section_begin(self, lockcheck::kThread, section);
      sched->ops->free_job(cleanup);
      lockcheck::section_end(self);
      spin_lock(&sched->job_list_lock);
      drm_sched_start_timeout(sched);
      spin_unlock(&sched->job_list_lock);
      continue;
    }
    if (!entity) continue;

    drm_sched_job* job = drm_sched_entity_pop_job(entity);
    if (!job) {
      complete(&entity->entity_idle);
      continue;
    }
    drm_sched_fence* s_fence = job->s_fence;
    drm_sched_atomic_inc(&sched->hw_rq_count);
    spin_lock(&sched->job_list_lock);
    list_add_tail(&job->list, &sched->pending_list);
    drm_sched_start_timeout(sched);
    spin_unlock(&sched->job_list_lock);

    lockcheck::section_begin(self, lockcheck::kThread, section);
    lockcheck::fence_signalling_begin();
    dma_fence* fence = sched->ops->run_job(job);
    complete(&entity->entity_idle);
    drm_sched_fence_scheduled(s_fence);

    if (!IS_ERR_OR_NULL(fence)) {
      s_fence->parent = dma_fence_get(fence);
      const int r = dma_fence_add_callback(fence, &job->cb, drm_sched_job_done_cb);
      if (r == -ENOENT)
        drm_sched_job_done(job);
      else if (r)
        DRM_ERROR("fence add callback failed (%d)\n", r);
      dma_fence_put(fence);
    } else {
      if (IS_ERR(fence)) set_finished_error(s_fence, PTR_ERR(fence));
      drm_sched_job_done(job);
    }
    lockcheck::fence_signalling_end();
    lockcheck::section_end(self);
    // Waiters (entity flushes) are rare; an empty queue needs no lock.
    if (waitqueue_active(&sched->job_scheduled)) wake_up(&sched->job_scheduled);
  }
  return 0;
}

}  // namespace

// ---- run queues -------------------------------------------------------------

void drm_sched_rq_add_entity(drm_sched_rq* rq, drm_sched_entity* entity) {
  if (!list_empty(&entity->list)) return;
  spin_lock(&rq->lock);
  drm_sched_atomic_inc(rq->sched->score);
  list_add_tail(&entity->list, &rq->entities);
  spin_unlock(&rq->lock);
}

void drm_sched_rq_remove_entity(drm_sched_rq* rq, drm_sched_entity* entity) {
  if (list_empty(&entity->list)) return;
  spin_lock(&rq->lock);
  drm_sched_atomic_dec(rq->sched->score);
  list_del_init(&entity->list);
  if (rq->current_entity == entity) rq->current_entity = nullptr;
  spin_unlock(&rq->lock);
}

// ---- set-up and tear-down ---------------------------------------------------

int drm_sched_init(drm_gpu_scheduler* sched, const drm_sched_backend_ops* ops, u32 hw_submission,
                   unsigned hang_limit, long timeout, workqueue_struct* timeout_wq, drm_sched_atomic* score,
                   const char* name) {
  sched->ops = ops;
  sched->hw_submission_limit = hw_submission;
  sched->name = name;
  sched->timeout = timeout;
  lockcheck::job_timeout(timeout);
  sched->timeout_wq = timeout_wq ? timeout_wq : system_wq;
  sched->hang_limit = static_cast<int>(hang_limit);
  sched->score = score ? score : &sched->_score;
  for (int i = DRM_SCHED_PRIORITY_MIN; i < DRM_SCHED_PRIORITY_COUNT; ++i) {
    drm_sched_rq* rq = &sched->sched_rq[i];
    spin_lock_init(&rq->lock);
    INIT_LIST_HEAD(&rq->entities);
    rq->current_entity = nullptr;
    rq->sched = sched;
  }
  init_waitqueue_head(&sched->wake_up_worker, "&sched->wake_up_worker");
  init_waitqueue_head(&sched->job_scheduled, "&sched->job_scheduled");
  INIT_LIST_HEAD(&sched->pending_list);
  spin_lock_init(&sched->job_list_lock);
  drm_sched_atomic_set(&sched->hw_rq_count, 0);
  INIT_DELAYED_WORK(&sched->work_tdr, drm_sched_job_timedout);
  drm_sched_atomic_set(&sched->_score, 0);
  sched->job_id_count = 0;
  sched->free_guilty = false;
  sched->guilty_relinked = false;
  sched->ready = false;

  task_record* thread = kthread_create(drm_sched_main, sched, -1, "%s", name);
  if (IS_ERR(thread)) {
    sched->thread = nullptr;
    DRM_ERROR("Failed to create scheduler for %s.\n", name);
    return PTR_ERR(thread);
  }
  sched->thread = thread;
  wake_up_process(thread);
  sched->ready = true;
  return 0;
}

void drm_sched_fini(drm_gpu_scheduler* sched) {
  if (sched->thread) kthread_stop(sched->thread);
  sched->thread = nullptr;
  for (int i = DRM_SCHED_PRIORITY_COUNT - 1; i >= DRM_SCHED_PRIORITY_MIN; --i) {
    drm_sched_rq* rq = &sched->sched_rq[i];
    spin_lock(&rq->lock);
    for (list_head* pos = rq->entities.next; pos != &rq->entities; pos = pos->next)
      container_of(pos, drm_sched_entity, list)->stopped = true;
    spin_unlock(&rq->lock);
  }
  wake_up_all(&sched->job_scheduled);
  cancel_delayed_work_sync(&sched->work_tdr);
  sched->ready = false;
}

// ---- waking, choosing, faults -----------------------------------------------

void drm_sched_wakeup(drm_gpu_scheduler* sched) {
  if (drm_sched_ready(sched)) drm_sched_wake_worker(sched);
}

drm_gpu_scheduler* drm_sched_pick_best(drm_gpu_scheduler** sched_list, unsigned num_sched_list) {
  drm_gpu_scheduler* picked = nullptr;
  u32 min_score = 0xffffffffu;
  for (unsigned i = 0; i < num_sched_list; ++i) {
    drm_gpu_scheduler* sched = sched_list[i];
    if (!sched->ready) {
      printk(KERN_WARNING "[drm] scheduler %s is not ready, skipping", sched->name);
      continue;
    }
    const u32 score = static_cast<u32>(drm_sched_atomic_read(sched->score));
    if (score < min_score) {
      min_score = score;
      picked = sched;
    }
  }
  return picked;
}

bool drm_sched_dependency_on_same_sched(dma_fence* fence, drm_sched_entity* entity) {
  if (!fence || dma_fence_is_signaled(fence)) return false;
  if (fence->context == entity->fence_context) return true;
  drm_sched_fence* s_fence = drm_sched_fence_from_fence(fence);
  return s_fence && entity->rq && s_fence->sched == entity->rq->sched;
}

void drm_sched_fault(drm_gpu_scheduler* sched) { mod_delayed_work(sched->timeout_wq, &sched->work_tdr, 0); }

unsigned long drm_sched_suspend_timeout(drm_gpu_scheduler* sched) {
  jiffies_update();
  const u32 now = jiffies;
  const u32 expires = sched->work_tdr.timer.expires;
  if (mod_delayed_work(sched->timeout_wq, &sched->work_tdr, DRM_SCHED_NO_TIMEOUT) && time_after(expires, now))
    return expires - now;
  return static_cast<unsigned long>(sched->timeout);
}

void drm_sched_resume_timeout(drm_gpu_scheduler* sched, unsigned long remaining) {
  spin_lock(&sched->job_list_lock);
  if (list_empty(&sched->pending_list))
    cancel_delayed_work(&sched->work_tdr);
  else
    mod_delayed_work(sched->timeout_wq, &sched->work_tdr, remaining);
  spin_unlock(&sched->job_list_lock);
}

// ---- reset ------------------------------------------------------------------

void drm_sched_stop(drm_gpu_scheduler* sched, drm_sched_job* bad) {
  if (sched->thread) kthread_park(sched->thread);
  if (bad && bad->sched == sched) {
    list_add(&bad->list, &sched->pending_list);
    sched->guilty_relinked = true;
  }

  for (list_head* pos = sched->pending_list.prev, *prev; pos != &sched->pending_list; pos = prev) {
    prev = pos->prev;
    drm_sched_job* job = container_of(pos, drm_sched_job, list);
    drm_sched_fence* s_fence = job->s_fence;
    // A job that the last start left without its callback (after a failed
    // reset) has no callback to remove and none to signal its finished
    // fence: it is taken back as still on the hardware, like one whose
    // callback was removed, and the start after this reset puts the
    // callback back or leaves it off again.
    if (job->cb_detached || (s_fence->parent && dma_fence_remove_callback(s_fence->parent, &job->cb))) {
      drm_sched_atomic_dec(&sched->hw_rq_count);
      continue;
    }
    // The hardware finished it already: wait for the finished fence, which
    // the callback signals, then free it (the bad job is freed by the
    // time-out handler that holds it).
    spin_lock(&sched->job_list_lock);
    list_del_init(&job->list);
    spin_unlock(&sched->job_list_lock);
    dma_fence_wait(&s_fence->finished, false);
    if (bad != job)
      sched->ops->free_job(job);
    else
      sched->free_guilty = true;
  }
  cancel_delayed_work(&sched->work_tdr);
}

void drm_sched_start(drm_gpu_scheduler* sched, bool full_recovery) {
  for (list_head* pos = sched->pending_list.next, *next; pos != &sched->pending_list; pos = next) {
    next = pos->next;
    drm_sched_job* job = container_of(pos, drm_sched_job, list);
    dma_fence* fence = job->s_fence->parent;
    drm_sched_atomic_inc(&sched->hw_rq_count);
    job->cb_detached = !full_recovery;
    if (!full_recovery) continue;
    if (fence) {
      const int r = dma_fence_add_callback(fence, &job->cb, drm_sched_job_done_cb);
      if (r == -ENOENT)
        drm_sched_job_done(job);
      else if (r)
        DRM_ERROR("fence add callback failed (%d)\n", r);
    } else {
      drm_sched_job_done(job);
    }
  }
  if (full_recovery) {
    spin_lock(&sched->job_list_lock);
    drm_sched_start_timeout(sched);
    spin_unlock(&sched->job_list_lock);
  }
  if (sched->thread) kthread_unpark(sched->thread);
}

void drm_sched_resubmit_jobs_ext(drm_gpu_scheduler* sched, int max) {
  u64 guilty_context = 0;
  bool found_guilty = false;
  int i = 0;
  for (list_head* pos = sched->pending_list.next, *next; pos != &sched->pending_list; pos = next) {
    next = pos->next;
    if (i >= max) break;
    ++i;
    drm_sched_job* job = container_of(pos, drm_sched_job, list);
    drm_sched_fence* s_fence = job->s_fence;
    if (!found_guilty && drm_sched_atomic_read(&job->karma) > sched->hang_limit) {
      found_guilty = true;
      guilty_context = s_fence->scheduled.context;
    }
    if (found_guilty && s_fence->scheduled.context == guilty_context) set_finished_error(s_fence, -ECANCELED);

    dma_fence_put(s_fence->parent);
    s_fence->parent = nullptr;
    dma_fence* fence = sched->ops->run_job(job);
    if (IS_ERR_OR_NULL(fence)) {
      if (IS_ERR(fence)) set_finished_error(s_fence, PTR_ERR(fence));
    } else {
      s_fence->parent = fence;
    }
  }
}

void drm_sched_resubmit_jobs(drm_gpu_scheduler* sched) { drm_sched_resubmit_jobs_ext(sched, 0x7fffffff); }

void drm_sched_increase_karma_ext(drm_sched_job* bad, int type) {
  if (!bad || bad->s_priority == DRM_SCHED_PRIORITY_KERNEL) return;
  drm_gpu_scheduler* sched = bad->sched;
  if (type == 0)
    drm_sched_atomic_set(&bad->karma, 0);
  else if (type == 1)
    drm_sched_atomic_inc(&bad->karma);
  for (int i = DRM_SCHED_PRIORITY_MIN; i < DRM_SCHED_PRIORITY_KERNEL; ++i) {
    drm_sched_rq* rq = &sched->sched_rq[i];
    spin_lock(&rq->lock);
    for (list_head* pos = rq->entities.next; pos != &rq->entities; pos = pos->next) {
      drm_sched_entity* entity = container_of(pos, drm_sched_entity, list);
      if (bad->s_fence->scheduled.context == entity->fence_context) {
        if (entity->guilty) drm_sched_atomic_set(entity->guilty, type);
        spin_unlock(&rq->lock);
        return;
      }
    }
    spin_unlock(&rq->lock);
  }
}

void drm_sched_increase_karma(drm_sched_job* bad) { drm_sched_increase_karma_ext(bad, 1); }
void drm_sched_reset_karma(drm_sched_job* bad) { drm_sched_increase_karma_ext(bad, 0); }

// ---- jobs -------------------------------------------------------------------

int drm_sched_job_init(drm_sched_job* job, drm_sched_entity* entity, void* owner) {
  drm_sched_entity_select_rq(entity);
  if (!entity->rq) return -ENOENT;
  drm_gpu_scheduler* sched = entity->rq->sched;
  job->sched = sched;
  job->entity = entity;
  job->s_priority = static_cast<int>(entity->rq - sched->sched_rq);
  job->s_fence = drm_sched_fence_create(entity, owner);
  if (!job->s_fence) return -ENOMEM;
  {
    irq_masked masked;
    job->id = ++sched->job_id_count;
  }
  INIT_LIST_HEAD(&job->list);
  INIT_LIST_HEAD(&job->cb.node);
  INIT_LIST_HEAD(&job->finish_cb.node);
  job->cb_detached = false;
  return 0;
}

void drm_sched_job_cleanup(drm_sched_job* job) {
  if (job->s_fence) dma_fence_put(&job->s_fence->finished);
  job->s_fence = nullptr;
}

}  // namespace orv
