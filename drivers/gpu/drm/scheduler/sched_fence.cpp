// Scheduler fences: each job's "scheduled" and "finished" fence, on its
// entity's two fence contexts, in one record from the "drm_sched_fence" cache.
// The finished fence holds a reference on the scheduled one, so the record
// lives until both are released; the scheduled kind frees it after an RCU
// grace period, since readers may still look at either fence.
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

constinit kmem_cache* sched_fence_slab = nullptr;
constinit drm_sched_atomic sched_fence_count = {};

const char* drm_sched_fence_get_driver_name(dma_fence*) { return "drm_sched"; }

const char* drm_sched_fence_get_timeline_name(dma_fence* f) {
  const drm_sched_fence* fence = drm_sched_fence_from_fence(f);
  return fence->sched->name;
}

void drm_sched_fence_free_rcu(rcu_head* rcu) {
  dma_fence* f = container_of(rcu, dma_fence, rcu);
  drm_sched_fence* fence = container_of(f, drm_sched_fence, scheduled);
  kmem_cache_free(sched_fence_slab, fence);
  drm_sched_atomic_dec(&sched_fence_count);
}

void drm_sched_fence_release_scheduled(dma_fence* f) {
  drm_sched_fence* fence = container_of(f, drm_sched_fence, scheduled);
  dma_fence_put(fence->parent);
  fence->parent = nullptr;
  call_rcu(&fence->scheduled.rcu, drm_sched_fence_free_rcu);
}

void drm_sched_fence_release_finished(dma_fence* f) {
  drm_sched_fence* fence = container_of(f, drm_sched_fence, finished);
  dma_fence_put(&fence->scheduled);
}

const dma_fence_ops drm_sched_fence_ops_scheduled = {
    .use_64bit_seqno = false,
    .get_driver_name = drm_sched_fence_get_driver_name,
    .get_timeline_name = drm_sched_fence_get_timeline_name,
    .release = drm_sched_fence_release_scheduled,
};

const dma_fence_ops drm_sched_fence_ops_finished = {
    .use_64bit_seqno = false,
    .get_driver_name = drm_sched_fence_get_driver_name,
    .get_timeline_name = drm_sched_fence_get_timeline_name,
    .release = drm_sched_fence_release_finished,
};

}  // namespace

int drm_sched_fence_slab_init() {
  if (sched_fence_slab) return 0;
  sched_fence_slab = kmem_cache_create("drm_sched_fence", sizeof(drm_sched_fence), 0, SLAB_HWCACHE_ALIGN, nullptr);
  return sched_fence_slab ? 0 : -ENOMEM;
}

s32 drm_sched_fence_live() { return drm_sched_atomic_read(&sched_fence_count); }

drm_sched_fence* drm_sched_fence_from_fence(dma_fence* f) {
  if (f->ops == &drm_sched_fence_ops_scheduled) return container_of(f, drm_sched_fence, scheduled);
  if (f->ops == &drm_sched_fence_ops_finished) return container_of(f, drm_sched_fence, finished);
  return nullptr;
}

drm_sched_fence* drm_sched_fence_create(drm_sched_entity* entity, void* owner) {
  // The cache is made at start-up; a caller that runs before it (or after
  // its creation failed) gets no fence rather than a fault.
  if (!sched_fence_slab) return nullptr;
  auto* fence = static_cast<drm_sched_fence*>(kmem_cache_zalloc(sched_fence_slab, GFP_KERNEL));
  if (!fence) return nullptr;
  drm_sched_atomic_inc(&sched_fence_count);
  fence->owner = owner;
  fence->sched = entity->rq->sched;
  spin_lock_init(&fence->lock);
  const u32 seq = static_cast<u32>(drm_sched_atomic_add_return(&entity->fence_seq, 1));
  dma_fence_init(&fence->scheduled, &drm_sched_fence_ops_scheduled, &fence->lock, entity->fence_context, seq);
  dma_fence_init(&fence->finished, &drm_sched_fence_ops_finished, &fence->lock, entity->fence_context + 1, seq);
  return fence;
}

void drm_sched_fence_scheduled(drm_sched_fence* fence) { dma_fence_signal(&fence->scheduled); }
void drm_sched_fence_finished(drm_sched_fence* fence) { dma_fence_signal(&fence->finished); }

}  // namespace orv
