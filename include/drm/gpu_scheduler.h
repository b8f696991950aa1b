// The GPU job scheduler: one thread per ring that takes jobs from the
// submission queues (entities) of the ring's users, hands them to the driver
// through its backend table, bounds the jobs in flight, frees finished jobs in
// order and watches for hung ones with a time-out.  Each job carries a pair of
// fences on its entity's two timelines: "scheduled" (handed to the hardware)
// and "finished" (complete), which the rest of the system waits on.
#pragma once

#include "include/kernel/dma-fence.h"
#include "include/kernel/list.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_gpu_scheduler;
struct drm_sched_entity;
struct drm_sched_job;

// Run-queue indexes.
enum drm_sched_priority : int {
  DRM_SCHED_PRIORITY_MIN = 0,
  DRM_SCHED_PRIORITY_NORMAL = 1,
  DRM_SCHED_PRIORITY_HIGH = 2,
  DRM_SCHED_PRIORITY_KERNEL = 3,
  DRM_SCHED_PRIORITY_COUNT = 4,
};

// What the backend's time-out handler reports.
enum drm_gpu_sched_stat : int {
  DRM_GPU_SCHED_STAT_NONE = 0,
  DRM_GPU_SCHED_STAT_NOMINAL = 1,
  DRM_GPU_SCHED_STAT_ENODEV = 2,  // the device is gone: the time-out is not armed again
};

inline constexpr long DRM_SCHED_NO_TIMEOUT = 0x7fffffff;

// Counters that the scheduler changes with interrupts masked (one processor).
struct drm_sched_atomic {
  s32 counter;
};
inline s32 drm_sched_atomic_read(const drm_sched_atomic* a) { return __atomic_load_n(&a->counter, __ATOMIC_ACQUIRE); }
inline void drm_sched_atomic_set(drm_sched_atomic* a, s32 v) { __atomic_store_n(&a->counter, v, __ATOMIC_RELEASE); }
inline s32 drm_sched_atomic_add_return(drm_sched_atomic* a, s32 d) {
  irq_masked masked;
  a->counter += d;
  return a->counter;
}
inline void drm_sched_atomic_inc(drm_sched_atomic* a) { drm_sched_atomic_add_return(a, 1); }
inline void drm_sched_atomic_dec(drm_sched_atomic* a) { drm_sched_atomic_add_return(a, -1); }

// Single-producer, single-consumer job queue: the first node, the link that
// the next push fills, and the count.
struct spsc_node {
  spsc_node* volatile next;
};
struct spsc_queue {
  spsc_node* volatile head;
  spsc_node* volatile* volatile tail;
  drm_sched_atomic job_count;
};
inline void spsc_queue_init(spsc_queue* q) {
  q->head = nullptr;
  q->tail = &q->head;
  drm_sched_atomic_set(&q->job_count, 0);
}
inline spsc_node* spsc_queue_peek(spsc_queue* q) { return q->head; }
inline s32 spsc_queue_count(spsc_queue* q) { return drm_sched_atomic_read(&q->job_count); }
// Takes the first node off.
inline spsc_node* spsc_queue_pop(spsc_queue* queue) {
  spsc_node* node = queue->head;
  if (!node) return nullptr;
  spsc_node* next = node->next;
  queue->head = next;
  if (!next) {
    bool reset;
    {
      irq_masked masked;
      reset = queue->tail == &node->next;
      if (reset) queue->tail = &queue->head;
    }
    if (!reset) {
      // A producer has taken the tail after this node but not yet linked its
      // node in.  Push does both steps in one masked section, so on this
      // processor the gap is never seen; should it ever be, the consumer
      // gives the processor up until the producer has run.
      while (!node->next) yield();
      queue->head = node->next;
    }
  }
  drm_sched_atomic_dec(&queue->job_count);
  return node;
}

// The backend a driver plugs in.
struct drm_sched_backend_ops {
  // Thread context (scheduler thread, or the finishing thread or a system
  // queue worker for a killed job, then with a null entity); called
  // repeatedly until it returns null.  Returns one fence the job must wait
  // for, its reference passing to the caller.
  dma_fence* (*dependency)(drm_sched_job* job, drm_sched_entity* entity);
  // Scheduler thread, once per job and again at resubmission; may sleep.
  // Returns the hardware fence with a reference, null, or an error pointer.
  dma_fence* (*run_job)(drm_sched_job* job);
  // Time-out work, with the oldest pending job unlinked; may sleep.
  drm_gpu_sched_stat (*timedout_job)(drm_sched_job* job);
  // Scheduler thread, time-out work, a stopping thread or a fence callback
  // (a killed job, interrupts masked): must not sleep.  Releases the job.
  void (*free_job)(drm_sched_job* job);
};

// One priority's run queue.
struct drm_sched_rq {
  spinlock_t lock;
  drm_gpu_scheduler* sched;
  list_head entities;
  drm_sched_entity* current_entity;
};

// A job's scheduled and finished fences.
struct drm_sched_fence {
  dma_fence scheduled;
  dma_fence finished;
  dma_fence* parent;  // the hardware fence, holding a reference, or null
  drm_gpu_scheduler* sched;
  spinlock_t lock;
  void* owner;
};

// The driver embeds this at the start of its own job record.
struct drm_sched_job {
  spsc_node queue_node;
  list_head list;
  drm_gpu_scheduler* sched;
  drm_sched_fence* s_fence;
  dma_fence_cb finish_cb;
  u64 id;
  drm_sched_atomic karma;
  int s_priority;
  drm_sched_entity* entity;
  dma_fence_cb cb;
  // A killed job's next step, run outside the signalling fence's callback;
  // the fence its entity was still waiting for on its behalf (the first
  // killed job's); the scheduled fence of the killed job before it, which
  // its own scheduled fence follows; and the finished fence its finished
  // fence follows (the job before it, or the entity's last job that reached
  // the hardware).  Each holds a reference until the kill takes it.
  work_struct kill_work;
  dma_fence* kill_dependency;
  dma_fence* kill_scheduled_after;
  dma_fence* kill_finished_after;
  // Set by a start without full recovery, which leaves `cb` off the
  // hardware fence: the next stop takes the job back as one still on the
  // hardware instead of waiting for a finished fence that nothing signals.
  // Cleared when a full start hangs `cb` on the fence again.
  bool cb_detached;
};

struct drm_gpu_scheduler {
  const drm_sched_backend_ops* ops;
  u32 hw_submission_limit;
  long timeout;
  const char* name;
  drm_sched_rq sched_rq[DRM_SCHED_PRIORITY_COUNT];
  wait_queue_head wake_up_worker;
  wait_queue_head job_scheduled;
  drm_sched_atomic hw_rq_count;
  u64 job_id_count;  // changed with interrupts masked
  workqueue_struct* timeout_wq;
  delayed_work work_tdr;
  task_record* thread;
  list_head pending_list;
  spinlock_t job_list_lock;
  int hang_limit;
  drm_sched_atomic* score;
  drm_sched_atomic _score;
  bool ready;
  bool free_guilty;
  // Set by drm_sched_stop when it takes the time-out handler's job back into
  // the pending list: the job is then the list's again (the thread may free
  // it as soon as it is started again), not the handler's to put back.
  bool guilty_relinked;
};

struct drm_sched_entity {
  list_head list;
  drm_sched_rq* rq;
  drm_gpu_scheduler** sched_list;
  u32 num_sched_list;
  int priority;
  spinlock_t rq_lock;
  spsc_queue job_queue;
  drm_sched_atomic fence_seq;
  u64 fence_context;
  dma_fence* dependency;
  dma_fence_cb cb;
  drm_sched_atomic* guilty;
  dma_fence* last_scheduled;
  task_record* last_user;
  bool stopped;
  completion entity_idle;
};

// Task flag of a task that is exiting, and the exit code of one killed by
// the fatal signal.
inline constexpr u32 DRM_SCHED_TASK_EXITING = 0x4;
inline constexpr int DRM_SCHED_KILLED_EXIT_CODE = 9;

// ---- the scheduler ----------------------------------------------------------

[[nodiscard]] int drm_sched_init(drm_gpu_scheduler* sched, const drm_sched_backend_ops* ops, u32 hw_submission,
                                 unsigned hang_limit, long timeout, workqueue_struct* timeout_wq,
                                 drm_sched_atomic* score, const char* name);
void drm_sched_fini(drm_gpu_scheduler* sched);
void drm_sched_wakeup(drm_gpu_scheduler* sched);
drm_gpu_scheduler* drm_sched_pick_best(drm_gpu_scheduler** sched_list, unsigned num_sched_list);
bool drm_sched_dependency_on_same_sched(dma_fence* fence, drm_sched_entity* entity);
void drm_sched_fault(drm_gpu_scheduler* sched);
unsigned long drm_sched_suspend_timeout(drm_gpu_scheduler* sched);
void drm_sched_resume_timeout(drm_gpu_scheduler* sched, unsigned long remaining);
void drm_sched_stop(drm_gpu_scheduler* sched, drm_sched_job* bad);
void drm_sched_start(drm_gpu_scheduler* sched, bool full_recovery);
void drm_sched_resubmit_jobs_ext(drm_gpu_scheduler* sched, int max);
void drm_sched_resubmit_jobs(drm_gpu_scheduler* sched);
void drm_sched_increase_karma_ext(drm_sched_job* bad, int type);
void drm_sched_increase_karma(drm_sched_job* bad);
void drm_sched_reset_karma(drm_sched_job* bad);

// Run-queue membership (under the run queue's lock inside).
void drm_sched_rq_add_entity(drm_sched_rq* rq, drm_sched_entity* entity);
void drm_sched_rq_remove_entity(drm_sched_rq* rq, drm_sched_entity* entity);

// ---- jobs and entities ------------------------------------------------------

[[nodiscard]] int drm_sched_job_init(drm_sched_job* job, drm_sched_entity* entity, void* owner);
void drm_sched_job_cleanup(drm_sched_job* job);

[[nodiscard]] int drm_sched_entity_init(drm_sched_entity* entity, int priority, drm_gpu_scheduler** sched_list,
                                        unsigned num_sched_list, drm_sched_atomic* guilty);
void drm_sched_entity_modify_sched(drm_sched_entity* entity, drm_gpu_scheduler** sched_list,
                                   unsigned num_sched_list);
void drm_sched_entity_set_priority(drm_sched_entity* entity, int priority);
long drm_sched_entity_flush(drm_sched_entity* entity, long timeout);
void drm_sched_entity_fini(drm_sched_entity* entity);
void drm_sched_entity_destroy(drm_sched_entity* entity);
void drm_sched_entity_push_job(drm_sched_job* job, drm_sched_entity* entity);
void drm_sched_entity_select_rq(drm_sched_entity* entity);
drm_sched_job* drm_sched_entity_pop_job(drm_sched_entity* entity);
bool drm_sched_entity_is_ready(drm_sched_entity* entity);

// ---- scheduler fences -------------------------------------------------------

int drm_sched_fence_slab_init();
drm_sched_fence* drm_sched_fence_create(drm_sched_entity* entity, void* owner);
void drm_sched_fence_scheduled(drm_sched_fence* fence);
void drm_sched_fence_finished(drm_sched_fence* fence);
drm_sched_fence* drm_sched_fence_from_fence(dma_fence* f);
// Objects of the "drm_sched_fence" cache now allocated and not yet freed
// (for leak checks).
s32 drm_sched_fence_live();

}  // namespace orv
