// Jobs and the scheduler backend every ring's scheduler is created with.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

constinit int zeduve_job_hang_limit = 0;

namespace {

constinit drm_sched_atomic jobs_live = {};
constexpr int kEHWPOISON = 133;   // memory page has hardware error: the device is dead

bool hw_fence_initialized(const zeduve_job* job) { return job->hw_fence.ops != nullptr; }

void free_record(zeduve_job* job) {
  kfree(job);
  drm_sched_atomic_dec(&jobs_live);
}

// Sets an error on a fence that has not signalled yet.
void set_error(dma_fence* f, int err) {
  if (WARN_ON(dma_fence_is_signaled(f))) return;
  f->error = err;
}

dma_fence* zeduve_job_dependency(drm_sched_job* sched_job, drm_sched_entity* s_entity) {
  zeduve_job* job = to_zeduve_job(sched_job);
  dma_fence* fence = zeduve_sync_get_fence(&job->sync);
  // No entity: the scheduler is killing the job, which waits only for what
  // it was given and never runs (so it needs no VMID).
  if (!s_entity) return fence;
  if (fence && drm_sched_dependency_on_same_sched(fence, s_entity)) {
    const int r = zeduve_sync_add_fence(&job->sched_sync, fence);
    if (r) DRM_ERROR("Error adding fence (%d)\n", r);
  }
  // A job of a client's VM gets its VMID once nothing else is left to wait
  // for; grabbing one may itself add a fence to wait for.
  zeduve_ring* ring = container_of(sched_job->sched, zeduve_ring, sched);
  while (!fence && job->vm && !job->vmid) {
    const int r = zeduve_vmid_grab(static_cast<zeduve_vm*>(job->vm), ring, &job->sync,
                                   &job->base.s_fence->finished, job);
    if (r) DRM_ERROR("Error getting VM ID (%d)\n", r);
    fence = zeduve_sync_get_fence(&job->sync);
    if (r && !fence) break;
  }
  return fence;
}

dma_fence* zeduve_job_run(drm_sched_job* sched_job) {
  zeduve_job* job = to_zeduve_job(sched_job);
  zeduve_ring* ring = container_of(sched_job->sched, zeduve_ring, sched);
  zeduve_device* adev = ring->adev;
  dma_fence* fence = nullptr;
  dma_fence* finished = &job->base.s_fence->finished;
  int r = 0;

  if (zeduve_sync_peek_fence(&job->sync, ring)) bug_at("drivers/gpu/drm/dov/zeduve/zeduve_job", 249);
  if (job->vram_lost_counter != adev->vram_lost_counter) set_error(finished, -ECANCELED);
  // Recovery gave up on the device: nothing reaches its rings any more.
  if (adev->gpu_lost && finished->error >= 0) set_error(finished, -ENODEV);

  if (finished->error < 0) {
    DRM_INFO("Skip scheduling IBs!\n");
  } else {
    r = zeduve_ib_schedule(ring, job->num_ibs, job->ibs, job, &fence);
    if (r) DRM_ERROR("Error scheduling IBs (%d)\n", r);
  }
  // The record keeps the reference the fence was made with (free_job drops
  // it); the scheduler gets one of its own for every run that reached the
  // ring, the first as well as a resubmission after a reset.
  if (fence) dma_fence_get(fence);
  job->job_run_counter++;
  zeduve_job_free_resources(job);
  return r ? ERR_PTR<dma_fence>(r) : fence;
}

drm_gpu_sched_stat zeduve_job_timedout(drm_sched_job* s_job) {
  zeduve_ring* ring = container_of(s_job->sched, zeduve_ring, sched);
  zeduve_job* job = to_zeduve_job(s_job);
  zeduve_device* adev = ring->adev;
  if (adev->ddev.unplugged) {
    DRM_INFO("%s - device unplugged skipping recovery on scheduler:%s", "zeduve_job_timedout", s_job->sched->name);
    return DRM_GPU_SCHED_STAT_ENODEV;
  }
  if (zeduve_gpu_recovery != 0 && zeduve_ring_soft_recovery(ring, job->vmid, s_job->s_fence->parent)) {
    printk(KERN_ERR "ring %s timeout, but soft recovered\n", s_job->sched->name);
    return DRM_GPU_SCHED_STAT_NOMINAL;
  }
  // The submitter as its VM recorded it (blank for a job without one).
  zeduve_task_info ti = {};
  zeduve_vm_get_task_info(adev, job->pasid, &ti);
  printk(KERN_ERR "ring %s timeout, signaled seq=%u, emitted seq=%u\n", s_job->sched->name,
         __atomic_load_n(&ring->fence_drv.last_seq, __ATOMIC_ACQUIRE), ring->fence_drv.sync_seq);
  printk(KERN_ERR "Process information: process %s pid %d thread %s pid %d\n", ti.process_name, ti.tgid,
         ti.task_name, ti.pid);
  if (zeduve_device_should_recover_gpu(ring->adev)) {
    (void)zeduve_device_gpu_recover(ring->adev, job);
  } else {
    ring->unrecovered_seq = ring->fence_drv.sync_seq;
    drm_sched_suspend_timeout(&ring->sched);
    if (zeduve_sriov_vf(adev)) adev->virt.caps |= 0;   // no time-out-debug flag without SR-IOV support
  }
  // A device that recovery gave up on is gone: the time-out is not re-armed.
  return adev->gpu_lost ? DRM_GPU_SCHED_STAT_ENODEV : DRM_GPU_SCHED_STAT_NOMINAL;
}

void zeduve_job_free_cb(drm_sched_job* s_job) {
  zeduve_job* job = to_zeduve_job(s_job);
  drm_sched_job_cleanup(s_job);
  zeduve_sync_free(&job->sync);
  zeduve_sync_free(&job->sched_sync);
  if (hw_fence_initialized(job)) dma_fence_put(&job->hw_fence);
  else free_record(job);
}

}  // namespace

const drm_sched_backend_ops zeduve_sched_ops = {
    .dependency = zeduve_job_dependency,
    .run_job = zeduve_job_run,
    .timedout_job = zeduve_job_timedout,
    .free_job = zeduve_job_free_cb,
};

s32 zeduve_job_live() { return drm_sched_atomic_read(&jobs_live); }

void zeduve_job_release_hw_fence(dma_fence* f) { free_record(container_of(f, zeduve_job, hw_fence)); }

int zeduve_job_alloc(zeduve_device* adev, u32 num_ibs, zeduve_job** job, void* vm) {
  if (num_ibs == 0) return -EINVAL;
  auto* j = static_cast<zeduve_job*>(kzalloc(sizeof(zeduve_job) + num_ibs * sizeof(zeduve_ib), GFP_KERNEL));
  if (!j) return -ENOMEM;
  drm_sched_atomic_inc(&jobs_live);
  j->base.sched = adev->rings[0] ? &adev->rings[0]->sched : nullptr;
  j->vm = vm;
  j->ibs = reinterpret_cast<zeduve_ib*>(j + 1);
  j->num_ibs = num_ibs;
  zeduve_sync_create(&j->sync);
  zeduve_sync_create(&j->sched_sync);
  j->vram_lost_counter = adev->vram_lost_counter;
  j->vm_pd_addr = 0x7fffffff;
  *job = j;
  return 0;
}

int zeduve_job_alloc_with_ib(zeduve_device* adev, u32 size, zeduve_ib_pool_type pool, zeduve_job** job) {
  int r = zeduve_job_alloc(adev, 1, job, nullptr);
  if (r) return r;
  r = zeduve_ib_get(adev, nullptr, size, pool, &(*job)->ibs[0]);
  if (r) {
    free_record(*job);
    *job = nullptr;
  }
  return r;
}

void zeduve_job_free_resources(zeduve_job* job) {
  zeduve_ring* ring = job->base.sched ? container_of(job->base.sched, zeduve_ring, sched) : nullptr;
  dma_fence* f;
  if (job->base.s_fence && job->base.s_fence->finished.ops) f = &job->base.s_fence->finished;
  else if (hw_fence_initialized(job)) f = &job->hw_fence;
  else f = job->external_hw_fence;
  for (u32 i = 0; i < job->num_ibs; ++i) zeduve_ib_free(ring ? ring->adev : nullptr, &job->ibs[i], f);
}

void zeduve_job_free(zeduve_job* job) {
  zeduve_job_free_resources(job);
  zeduve_sync_free(&job->sync);
  zeduve_sync_free(&job->sched_sync);
  if (hw_fence_initialized(job)) dma_fence_put(&job->hw_fence);
  else free_record(job);
}

int zeduve_job_submit(zeduve_job* job, drm_sched_entity* entity, void* owner, dma_fence** f) {
  if (!f) return -EINVAL;
  const int r = drm_sched_job_init(&job->base, entity, owner);
  if (r) return r;
  *f = dma_fence_get(&job->base.s_fence->finished);
  zeduve_job_free_resources(job);
  drm_sched_entity_push_job(&job->base, entity);
  return 0;
}

int zeduve_job_submit_direct(zeduve_job* job, zeduve_ring* ring, dma_fence** fence) {
  job->base.sched = &ring->sched;
  const int r = zeduve_ib_schedule(ring, job->num_ibs, job->ibs, nullptr, fence);
  job->external_hw_fence = r ? nullptr : dma_fence_get(*fence);
  if (r) return r;
  zeduve_job_free(job);
  dma_fence_put(*fence);   // the reference external_hw_fence took
  return 0;
}

void zeduve_job_stop_all_jobs_on_sched(drm_gpu_scheduler* sched) {
  // A popped job is on no list of the scheduler any more, so nobody else
  // would free it: it is freed here, once the run queue's lock is dropped.
  LIST_HEAD(popped);
  for (int i = DRM_SCHED_PRIORITY_COUNT - 1; i >= DRM_SCHED_PRIORITY_MIN; --i) {
    drm_sched_rq* rq = &sched->sched_rq[i];
    spin_lock(&rq->lock);
    drm_sched_entity* entity;
    list_for_each_entry(entity, &rq->entities, list) {
      while (spsc_node* node = spsc_queue_pop(&entity->job_queue)) {
        drm_sched_job* s_job = container_of(node, drm_sched_job, queue_node);
        drm_sched_fence* s_fence = s_job->s_fence;
        dma_fence_signal(&s_fence->scheduled);
        set_error(&s_fence->finished, -kEHWPOISON);
        dma_fence_signal(&s_fence->finished);
        list_add_tail(&s_job->list, &popped);
      }
    }
    spin_unlock(&rq->lock);
  }
  drm_sched_job *s_job, *next;
  list_for_each_entry_safe(s_job, next, &popped, list) {
    list_del_init(&s_job->list);
    sched->ops->free_job(s_job);
  }
  list_for_each_entry(s_job, &sched->pending_list, list) {
    set_error(&s_job->s_fence->finished, -kEHWPOISON);
    dma_fence_signal(&s_job->s_fence->finished);
  }
}

}  // namespace orv
