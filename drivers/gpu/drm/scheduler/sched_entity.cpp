// Scheduler entities: one submission queue of a GPU user towards a list of
// candidate schedulers.  Jobs enter in order on the submitting thread and
// leave in the same order on the scheduler thread, each only once the fences
// it depends on have signalled.
//
// The job queue has one producer (the submitter) and one consumer (the
// scheduler thread).  The only step both touch, the queue's last-link
// pointer, changes with interrupts masked, and on the one processor a masked
// section is never preempted.
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

drm_sched_job* to_drm_sched_job(spsc_node* node) {
  return node ? container_of(node, drm_sched_job, queue_node) : nullptr;
}

// Appends; true when the queue was empty before.
bool spsc_queue_push(spsc_queue* queue, spsc_node* node) {
  node->next = nullptr;
  drm_sched_atomic_inc(&queue->job_count);
  spsc_node* volatile* tail;
  {
    irq_masked masked;
    tail = queue->tail;
    queue->tail = &node->next;
    *tail = node;
  }
  return tail == &queue->head;
}


void drm_sched_entity_wakeup(dma_fence* f, dma_fence_cb* cb) {
  drm_sched_entity* entity = container_of(cb, drm_sched_entity, cb);
  entity->dependency = nullptr;
  dma_fence_put(f);
  drm_sched_wakeup(entity->rq->sched);
}

// Whether the entity must wait for its current dependency: drops it and
// answers false when it is one of the entity's own fences or has signalled;
// a scheduled job's finished fence on the same scheduler is replaced by its
// scheduled fence, so the job waits only until that one reached the hardware.
bool drm_sched_entity_add_dependency_cb(drm_sched_entity* entity) {
  drm_gpu_scheduler* sched = entity->rq->sched;
  dma_fence* fence = entity->dependency;
  // `dependency` is cleared or replaced before the fence it held is
  // dropped: a submitter reads it (the context's fence-slot wait).
  if (fence->context == entity->fence_context || fence->context == entity->fence_context + 1) {
    entity->dependency = nullptr;
    dma_fence_put(fence);
    return false;
  }
  drm_sched_fence* s_fence = drm_sched_fence_from_fence(fence);
  if (s_fence && s_fence->sched == sched) {
    dma_fence* held = fence;
    fence = dma_fence_get(&s_fence->scheduled);
    entity->dependency = fence;
    dma_fence_put(held);
  }
  if (dma_fence_add_callback(fence, &entity->cb, drm_sched_entity_wakeup) == 0) return true;
  entity->dependency = nullptr;
  dma_fence_put(fence);
  return false;
}

// Killing a job never blocks on its fences: a dependency that never
// signals (the fence of a job hung on a ring nothing resets) would hold the
// releasing program for ever.  The kill waits for them one after another
// through fence callbacks instead, in the order a blocking kill would
// signal: the job's scheduled fence only once the killed job before it got
// its own and everything the job waited for has signalled (a job of another
// entity on this scheduler that depends on it waits only for that fence),
// then its finished fence after the job before it finished.  What those
// fences protect stays until then.  The backend's dependency slot is asked
// with no entity: the entity may be gone by then, and a job that will never
// run needs nothing from it (no VMID).
void drm_sched_entity_kill_jobs_cb(dma_fence* f, dma_fence_cb* cb);

// The next fence the killed job's scheduled fence waits for: the killed job
// before it, the one its entity held for it, then what the backend still
// gives.
dma_fence* drm_sched_entity_kill_next(drm_sched_job* job) {
  if (dma_fence* f = job->kill_scheduled_after) {
    job->kill_scheduled_after = nullptr;
    return f;
  }
  if (dma_fence* f = job->kill_dependency) {
    job->kill_dependency = nullptr;
    return f;
  }
  return job->sched->ops->dependency(job, nullptr);
}

void drm_sched_entity_kill_jobs_step(drm_sched_job* job) {
  drm_sched_fence* s_fence = job->s_fence;
  if (!dma_fence_test_flag(&s_fence->scheduled, DMA_FENCE_FLAG_SIGNALED_BIT)) {
    while (dma_fence* f = drm_sched_entity_kill_next(job)) {
      // The reference goes with the callback, which drops it.
      if (dma_fence_add_callback(f, &job->finish_cb, drm_sched_entity_kill_jobs_cb) == 0) return;
      dma_fence_put(f);
    }
    drm_sched_fence_scheduled(s_fence);
  }
  if (dma_fence* f = job->kill_finished_after) {
    job->kill_finished_after = nullptr;
    const int r = dma_fence_add_callback(f, &job->finish_cb, drm_sched_entity_kill_jobs_cb);
    if (r == 0) return;
    if (r != -ENOENT) DRM_ERROR("fence add callback failed (%d)\n", r);
    dma_fence_put(f);
  }
  drm_sched_fence_finished(s_fence);
  WARN_ON(s_fence->parent);
  job->sched->ops->free_job(job);
}

void drm_sched_entity_kill_jobs_work(work_struct* work) {
  drm_sched_entity_kill_jobs_step(container_of(work, drm_sched_job, kill_work));
}

// Runs inside the signalling fence's callback, under its lock: the next
// step goes to the system queue.
void drm_sched_entity_kill_jobs_cb(dma_fence* f, dma_fence_cb* cb) {
  drm_sched_job* job = container_of(cb, drm_sched_job, finish_cb);
  dma_fence_put(f);
  INIT_WORK(&job->kill_work, drm_sched_entity_kill_jobs_work);
  schedule_work(&job->kill_work);
}

// Killed jobs finish in queue order, the first after the entity's last job
// that reached the hardware, each later one after the one before it; each
// is scheduled after the one before it and its own dependencies.  `held` is
// the fence the entity was waiting for on its first job's behalf (its
// reference goes to that job).
void drm_sched_entity_kill_jobs(drm_sched_entity* entity, dma_fence* held) {
  drm_sched_job* job;
  dma_fence* prev = entity->last_scheduled ? dma_fence_get(entity->last_scheduled) : nullptr;
  dma_fence* prev_scheduled = nullptr;
  while ((job = to_drm_sched_job(spsc_queue_pop(&entity->job_queue)))) {
    job->kill_dependency = held;
    held = nullptr;
    job->kill_scheduled_after = prev_scheduled;
    job->kill_finished_after = prev;
    drm_sched_fence* s_fence = job->s_fence;
    if (!WARN_ON(dma_fence_test_flag(&s_fence->finished, DMA_FENCE_FLAG_SIGNALED_BIT)))
      s_fence->finished.error = -ESRCH;
    prev = dma_fence_get(&s_fence->finished);
    prev_scheduled = dma_fence_get(&s_fence->scheduled);
    drm_sched_entity_kill_jobs_step(job);
  }
  dma_fence_put(prev);
  dma_fence_put(prev_scheduled);
  dma_fence_put(held);
}

bool drm_sched_entity_is_idle(drm_sched_entity* entity) {
  return list_empty(&entity->list) || spsc_queue_count(&entity->job_queue) == 0 ||
         __atomic_load_n(&entity->stopped, __ATOMIC_ACQUIRE);
}

// The group leader of the calling task: runtime tasks form no groups, so
// each is its own.
task_record* current_group_leader() { return current_task(); }

}  // namespace

int drm_sched_entity_init(drm_sched_entity* entity, int priority, drm_gpu_scheduler** sched_list,
                          unsigned num_sched_list, drm_sched_atomic* guilty) {
  if (!entity || !sched_list || (num_sched_list && !sched_list[0])) return -EINVAL;
  // A priority outside the four run queues would index past them.
  if (priority < DRM_SCHED_PRIORITY_MIN || priority >= DRM_SCHED_PRIORITY_COUNT) return -EINVAL;
  memset(entity, 0, sizeof(*entity));
  INIT_LIST_HEAD(&entity->list);
  entity->rq = nullptr;
  entity->guilty = guilty;
  entity->num_sched_list = num_sched_list;
  entity->priority = priority;
  entity->sched_list = num_sched_list > 1 ? sched_list : nullptr;
  entity->last_scheduled = nullptr;
  if (num_sched_list) entity->rq = &sched_list[0]->sched_rq[priority];
  init_completion(&entity->entity_idle);
  complete(&entity->entity_idle);
  spin_lock_init(&entity->rq_lock);
  spsc_queue_init(&entity->job_queue);
  drm_sched_atomic_set(&entity->fence_seq, 0);
  entity->fence_context = dma_fence_context_alloc(2);
  INIT_LIST_HEAD(&entity->cb.node);
  return 0;
}

void drm_sched_entity_modify_sched(drm_sched_entity* entity, drm_gpu_scheduler** sched_list,
                                   unsigned num_sched_list) {
  WARN_ON(!num_sched_list || !sched_list);
  spin_lock(&entity->rq_lock);
  entity->sched_list = sched_list;
  entity->num_sched_list = num_sched_list;
  spin_unlock(&entity->rq_lock);
}

void drm_sched_entity_set_priority(drm_sched_entity* entity, int priority) {
  if (priority < DRM_SCHED_PRIORITY_MIN || priority >= DRM_SCHED_PRIORITY_COUNT) return;
  spin_lock(&entity->rq_lock);
  entity->priority = priority;
  spin_unlock(&entity->rq_lock);
}

bool drm_sched_entity_is_ready(drm_sched_entity* entity) {
  return spsc_queue_peek(&entity->job_queue) != nullptr && !entity->dependency;
}

long drm_sched_entity_flush(drm_sched_entity* entity, long timeout) {
  if (!entity->rq) return 0;
  drm_gpu_scheduler* sched = entity->rq->sched;
  task_record* task = current_task();
  const bool exiting = (task->process_flags & DRM_SCHED_TASK_EXITING) != 0;
  long ret = timeout;
  if (exiting && timeout) {
    ret = wait_event_timeout(sched->job_scheduled, drm_sched_entity_is_idle(entity), timeout);
  } else if (exiting) {
    ret = 0;
  } else if (timeout) {
    // Bounded as the exiting path is: no fatal signal can reach a program
    // here, and a job that depends on a hung ring's fence never leaves the
    // queue (drm_sched_entity_fini kills what is left).  Idle gives the
    // time-out passed in, a time-out 0.
    if (!wait_event_killable_timeout(sched->job_scheduled, drm_sched_entity_is_idle(entity), timeout)) ret = 0;
  } else {
    ret = 0;
  }

  task_record* leader = current_group_leader();
  task_record* last_user;
  {
    irq_masked masked;
    last_user = entity->last_user;
    if (last_user == leader) entity->last_user = nullptr;
  }
  if ((!last_user || last_user == leader) && exiting && task->exit_code == DRM_SCHED_KILLED_EXIT_CODE) {
    spin_lock(&entity->rq_lock);
    entity->stopped = true;
    if (entity->rq) drm_sched_rq_remove_entity(entity->rq, entity);
    spin_unlock(&entity->rq_lock);
  }
  return ret;
}

void drm_sched_entity_fini(drm_sched_entity* entity) {
  drm_gpu_scheduler* sched = nullptr;
  if (entity->rq) {
    sched = entity->rq->sched;
    drm_sched_rq_remove_entity(entity->rq, entity);
  }
  // Sleeps until the scheduler thread has left this entity, also when the
  // queue is empty: the thread may still be running the entity's last job,
  // and it completes `entity_idle` after `run_job` returns, so an entity
  // freed earlier would be written after its release.
  if (sched) wait_for_completion(&entity->entity_idle);
  if (spsc_queue_count(&entity->job_queue)) {
    // The fence the entity waited for on its next job's behalf: that job,
    // killed, still waits for it.
    dma_fence* held = nullptr;
    if (entity->dependency) {
      dma_fence_remove_callback(entity->dependency, &entity->cb);
      held = entity->dependency;
      entity->dependency = nullptr;
    }
    drm_sched_entity_kill_jobs(entity, held);
  }
  dma_fence_put(entity->last_scheduled);
  entity->last_scheduled = nullptr;
}

void drm_sched_entity_destroy(drm_sched_entity* entity) {
  drm_sched_entity_flush(entity, 100);
  drm_sched_entity_fini(entity);
}

void drm_sched_entity_select_rq(drm_sched_entity* entity) {
  if (spsc_queue_count(&entity->job_queue) || !entity->sched_list) return;
  dma_fence* fence = entity->last_scheduled;
  if (fence && !dma_fence_is_signaled(fence)) return;
  spin_lock(&entity->rq_lock);
  drm_gpu_scheduler* sched = drm_sched_pick_best(entity->sched_list, entity->num_sched_list);
  drm_sched_rq* rq = sched ? &sched->sched_rq[entity->priority] : nullptr;
  if (rq != entity->rq) {
    if (entity->rq) drm_sched_rq_remove_entity(entity->rq, entity);
    entity->rq = rq;
  }
  if (entity->num_sched_list == 1) entity->sched_list = nullptr;
  spin_unlock(&entity->rq_lock);
}

void drm_sched_entity_push_job(drm_sched_job* job, drm_sched_entity* entity) {
  drm_sched_atomic_inc(job->sched->score);
  __atomic_store_n(&entity->last_user, current_group_leader(), __ATOMIC_RELEASE);
  const bool first = spsc_queue_push(&entity->job_queue, &job->queue_node);
  if (!first) return;
  spin_lock(&entity->rq_lock);
  if (entity->stopped) {
    spin_unlock(&entity->rq_lock);
    DRM_ERROR("Trying to push to a killed entity\n");
    return;
  }
  drm_sched_rq_add_entity(entity->rq, entity);
  spin_unlock(&entity->rq_lock);
  drm_sched_wakeup(entity->rq->sched);
}

drm_sched_job* drm_sched_entity_pop_job(drm_sched_entity* entity) {
  drm_sched_job* job = to_drm_sched_job(spsc_queue_peek(&entity->job_queue));
  if (!job) return nullptr;
  drm_gpu_scheduler* sched = entity->rq->sched;
  while ((entity->dependency = sched->ops->dependency(job, entity))) {
    if (drm_sched_entity_add_dependency_cb(entity)) return nullptr;
  }
  if (entity->guilty && drm_sched_atomic_read(entity->guilty)) {
    if (!WARN_ON(dma_fence_test_flag(&job->s_fence->finished, DMA_FENCE_FLAG_SIGNALED_BIT)))
      job->s_fence->finished.error = -ECANCELED;
  }
  dma_fence_put(entity->last_scheduled);
  entity->last_scheduled = dma_fence_get(&job->s_fence->finished);
  spsc_queue_pop(&entity->job_queue);
  return job;
}

}  // namespace orv
