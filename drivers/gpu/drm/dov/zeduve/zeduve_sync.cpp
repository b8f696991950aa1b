// Fence collections: the latest fence of each fence context that some GPU
// work must wait for, in a 16-bucket hash keyed by the context.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"

#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-resv.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// One remembered fence with one reference of its own. pprev points at whatever pointer leads here,
// either the bucket head or the previous entry's next, so unlink_free removes an entry without
// knowing its bucket.
struct zeduve_sync_entry {
  zeduve_sync_entry* next;
  zeduve_sync_entry** pprev;
  dma_fence* fence;
};

namespace {

constinit kmem_cache* sync_slab = nullptr;
constinit drm_sched_atomic entries_live = {};

void keep_later(dma_fence** keep, dma_fence* fence) {
  // An earlier fence of the same context adds nothing: once the later one has signaled, so has it.
  if (*keep && (*keep)->context == fence->context && dma_fence_is_later(*keep, fence)) return;
  if (*keep) WARN_ON((*keep)->context != fence->context);
  // The old reference goes before the new one is taken. When both are the same fence, the caller's
  // own reference has to keep it alive in between.
  dma_fence_put(*keep);
  *keep = dma_fence_get(fence);
}

void unlink_free(zeduve_sync_entry* e, bool put) {
  *e->pprev = e->next;
  if (e->next) e->next->pprev = e->pprev;
  // zeduve_sync_get_fence passes false because it hands the entry's reference on to its caller.
  if (put) dma_fence_put(e->fence);
  kmem_cache_free(sync_slab, e);
  drm_sched_atomic_dec(&entries_live);
}

bool is_ring_of(zeduve_device* adev, drm_gpu_scheduler* sched) {
  for (u32 i = 0; i < ZEDUVE_MAX_RINGS; ++i)
    if (adev->rings[i] && &adev->rings[i]->sched == sched) return true;
  return false;
}

}  // namespace

s32 zeduve_sync_live() { return drm_sched_atomic_read(&entries_live); }

// Overwrites the heads without dropping references, so it is meant for a fresh or freed
// collection.
void zeduve_sync_create(zeduve_sync* sync) {
  for (auto& b : sync->fences) b = nullptr;
  sync->last_vm_update = nullptr;
}

int zeduve_sync_add_fence(zeduve_sync* sync, dma_fence* f) {
  if (!f) return 0;
  zeduve_sync_entry** head = &sync->fences[zeduve_sync_bucket(f->context)];
  for (zeduve_sync_entry* e = *head; e; e = e->next) {
    if (e->fence->context == f->context) {
      keep_later(&e->fence, f);
      return 0;
    }
  }
  auto* e = static_cast<zeduve_sync_entry*>(kmem_cache_alloc(sync_slab, GFP_KERNEL));
  if (!e) return -ENOMEM;
  drm_sched_atomic_inc(&entries_live);
  e->next = *head;
  e->pprev = head;
  // The old first entry must point back at the new entry's next field, and this needs the old
  // head, so it comes before the head is replaced.
  if (*head) (*head)->pprev = &e->next;
  *head = e;
  e->fence = dma_fence_get(f);
  return 0;
}

int zeduve_sync_vm_fence(zeduve_sync* sync, dma_fence* fence) {
  if (!fence) return 0;
  keep_later(&sync->last_vm_update, fence);
  return zeduve_sync_add_fence(sync, fence);
}

bool zeduve_sync_fence_relevant(zeduve_device* adev, dma_fence* f, u32 mode, void* owner) {
  drm_sched_fence* s = drm_sched_fence_from_fence(f);
  // A fence that no scheduler job stands behind, or one without an owner, is waited for in
  // whatever mode.
  if (!s || !s->owner) return true;
  if (s->owner == ZEDUVE_FENCE_OWNER_KCD && owner != ZEDUVE_FENCE_OWNER_UNDEFINED) return false;
  if (s->owner == ZEDUVE_FENCE_OWNER_VM && owner != ZEDUVE_FENCE_OWNER_UNDEFINED && owner != ZEDUVE_FENCE_OWNER_KCD)
    return false;
  switch (mode) {
    case ZEDUVE_SYNC_ALWAYS: return true;
    // Skipped only if both hold: the fence's scheduler is a ring of this device and the owner is
    // the same. The same owner's fence from another device is still waited for.
    case ZEDUVE_SYNC_NE_OWNER: return !(is_ring_of(adev, s->sched) && s->owner == owner);
    case ZEDUVE_SYNC_EQ_OWNER: return !(is_ring_of(adev, s->sched) && s->owner != owner);
    case ZEDUVE_SYNC_EXPLICIT: return false;
    default: return true;
  }
}

int zeduve_sync_resv(zeduve_device* adev, zeduve_sync* sync, dma_resv* resv, u32 mode, void* owner) {
  if (!resv) return -EINVAL;
  // The exclusive fence may be a chain: the first link whose own fence
  // matters is waited for, and with it everything the chain holds below it.
  if (dma_fence* excl = dma_resv_excl_fence(resv)) {
    dma_fence* f;
    dma_fence_chain_for_each(f, excl) {
      dma_fence_chain* chain = to_dma_fence_chain(f);
      // Relevance is judged by the fence a link carries, but the link itself is added, since it
      // also covers the links below.
      if (zeduve_sync_fence_relevant(adev, chain ? chain->fence : f, mode, owner)) {
        const int r = zeduve_sync_add_fence(sync, f);
        // The iterator holds a reference to the current link, and leaving the loop early means
        // dropping it by hand.
        dma_fence_put(f);
        if (r) return r;
        break;
      }
    }
  }
  if (dma_resv_list* list = dma_resv_shared_list(resv)) {
    for (u32 i = 0; i < list->shared_count; ++i) {
      dma_fence* f = list->shared[i];
      if (!zeduve_sync_fence_relevant(adev, f, mode, owner)) continue;
      const int r = zeduve_sync_add_fence(sync, f);
      if (r) return r;
    }
  }
  return 0;
}

// The result is borrowed: its entry keeps the reference. Signaled entries are pruned on the way,
// hence the next pointer saved before each possible free.
dma_fence* zeduve_sync_peek_fence(zeduve_sync* sync, zeduve_ring* ring) {
  for (auto& head : sync->fences) {
    zeduve_sync_entry* next;
    for (zeduve_sync_entry* e = head; e; e = next) {
      next = e->next;
      dma_fence* f = e->fence;
      if (dma_fence_is_signaled(f)) {
        unlink_free(e, true);
        continue;
      }
      drm_sched_fence* s = ring ? drm_sched_fence_from_fence(f) : nullptr;
      if (s && s->sched == &ring->sched) {
        // Work bound for the same ring need only wait until the earlier job is scheduled; if it
        // already is, the entry stays but is passed over.
        if (dma_fence_is_signaled(&s->scheduled)) continue;
        return &s->scheduled;
      }
      return f;
    }
  }
  return nullptr;
}

dma_fence* zeduve_sync_get_fence(zeduve_sync* sync) {
  for (auto& head : sync->fences) {
    while (zeduve_sync_entry* e = head) {
      dma_fence* f = e->fence;
      unlink_free(e, false);
      if (!dma_fence_is_signaled(f)) return f;
      dma_fence_put(f);
    }
  }
  return nullptr;
}

int zeduve_sync_wait(zeduve_sync* sync, bool intr) {
  for (auto& head : sync->fences) {
    while (zeduve_sync_entry* e = head) {
      const long r = dma_fence_wait(e->fence, intr);
      // Entries not yet waited for stay in the collection, so an interrupted wait can be taken up
      // again.
      if (r < 0) return static_cast<int>(r);
      unlink_free(e, true);
    }
  }
  return 0;
}

int zeduve_sync_clone(zeduve_sync* source, zeduve_sync* clone) {
  for (auto& head : source->fences) {
    for (zeduve_sync_entry* e = head; e;) {
      zeduve_sync_entry* next = e->next;
      if (dma_fence_is_signaled(e->fence)) {
        unlink_free(e, true);
      } else {
        const int r = zeduve_sync_add_fence(clone, e->fence);
        // The clone keeps what it received so far; the caller still has to free it.
        if (r) return r;
      }
      e = next;
    }
  }
  dma_fence_put(clone->last_vm_update);
  clone->last_vm_update = dma_fence_get(source->last_vm_update);
  return 0;
}

void zeduve_sync_free(zeduve_sync* sync) {
  for (auto& head : sync->fences)
    while (head) unlink_free(head, true);
  dma_fence_put(sync->last_vm_update);
  sync->last_vm_update = nullptr;
}

int zeduve_sync_init() {
  sync_slab = kmem_cache_create("zeduve_sync", sizeof(zeduve_sync_entry), 0, SLAB_HWCACHE_ALIGN, nullptr);
  return sync_slab ? 0 : -ENOMEM;
}

void zeduve_sync_fini() {
  kmem_cache_destroy(sync_slab);
  sync_slab = nullptr;
}

}  // namespace orv
