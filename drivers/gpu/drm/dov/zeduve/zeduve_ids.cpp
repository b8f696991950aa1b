// PASIDs and VMIDs.  A PASID comes from one allocator for the whole driver,
// widest range first, and is freed once the fences of its VM's work have
// signalled.  Each VM hub has a VMID manager: a job reuses the VMID its VM
// used last when that needs no flush, takes the VM's reserved VMID, or the
// least recently used idle one; when every VMID is busy it gets a fence that
// signals once one becomes idle.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/idr.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// ---- PASIDs ---------------------------------------------------------------------------------

namespace {

// PASIDs live in one ida that is set up on first use; VMIDs live in one slot array per hub,
// guarded by that hub's lock, with an LRU list of the slots open to every VM. A grab first needs
// an idle slot, then prefers the VM's reserved slot or one it used before. The owner,
// page-directory address and fences recorded in the slot decide whether the job must flush.
// zeduve_vmid_mgr_init has to run before resets and reservations, which take the lock it creates.
constinit ida pasid_ida = {};
constinit bool pasid_ida_ready = false;

ida* pasids() {
  if (!pasid_ida_ready) {
    ida_init(&pasid_ida);
    pasid_ida_ready = true;
  }
  return &pasid_ida;
}

struct zeduve_pasid_cb {
  dma_fence_cb cb;
  u32 pasid;
};

// Runs when the fence signals, or directly from zeduve_pasid_free_delayed if it already has. It
// consumes both the fence reference and the node, so the caller may touch neither afterwards.
void pasid_free_cb(dma_fence* fence, dma_fence_cb* cb) {
  zeduve_pasid_cb* node = container_of(cb, zeduve_pasid_cb, cb);
  zeduve_pasid_free(node->pasid);
  dma_fence_put(fence);
  kfree(node);
}

}  // namespace

int zeduve_pasid_alloc(unsigned int bits) {
  if (!bits) return -EINVAL;
  int pasid = -EINVAL;
  // Each pass searches the upper half of what is left: 16 bits tries 32768-65535, then
  // 16384-32767, down to 1-1, so 0 is never handed out. The cap of 31 keeps the result positive in
  // an int. Only a full range (-ENOSPC) leads to the next one.
  for (bits = bits < 31 ? bits : 31; bits; bits--) {
    pasid = ida_alloc_range(pasids(), 1u << (bits - 1), (1u << bits) - 1, GFP_KERNEL);
    if (pasid != -ENOSPC) break;
  }
  return pasid;
}

void zeduve_pasid_free(u32 pasid) {
  if (pasid) ida_free(pasids(), pasid);
}

void zeduve_pasid_free_delayed(dma_resv* resv, u32 pasid) {
  dma_fence* excl = nullptr;
  dma_fence** fences = nullptr;
  u32 count = 0;
  dma_fence* fence = nullptr;
  if (dma_resv_get_fences(resv, &excl, &count, &fences)) goto fallback;
  if (excl) {
    // The exclusive fence joins the shared ones.
    auto** all = static_cast<dma_fence**>(krealloc(fences, (count + 1) * sizeof(dma_fence*), GFP_KERNEL));
    if (!all) {
      dma_fence_put(excl);
      for (u32 i = 0; i < count; ++i) dma_fence_put(fences[i]);
      kfree(fences);
      goto fallback;
    }
    fences = all;
    fences[count++] = excl;
  }
  if (count == 0) {
    kfree(fences);
    zeduve_pasid_free(pasid);
    return;
  }
  if (count == 1) {
    fence = fences[0];
    kfree(fences);
  } else {
    // On success the array fence takes over `fences` and the references in it; on failure both
    // must be released here. With signal-on-any false it signals after its last member.
    dma_fence_array* array = dma_fence_array_create(static_cast<int>(count), fences, dma_fence_context_alloc(1), 1,
                                                    false);
    if (!array) {
      for (u32 i = 0; i < count; ++i) dma_fence_put(fences[i]);
      kfree(fences);
      goto fallback;
    }
    fence = &array->base;
  }
  {
    auto* cb = static_cast<zeduve_pasid_cb*>(kmalloc(sizeof(zeduve_pasid_cb), GFP_KERNEL));
    if (!cb) {
      (void)dma_fence_wait(fence, false);
      dma_fence_put(fence);
      zeduve_pasid_free(pasid);
      return;
    }
    cb->pasid = pasid;
    // Non-zero means the fence has already signalled and will not call back, so the callback is
    // run by hand; otherwise the PASID, the fence reference and the node would leak.
    if (dma_fence_add_callback(fence, &cb->cb, pasid_free_cb)) pasid_free_cb(fence, &cb->cb);
  }
  return;

fallback:
  (void)dma_resv_wait_timeout(resv, true, true, 0x7fffffff);
  zeduve_pasid_free(pasid);
}

// ---- VMID managers ----------------------------------------------------------------------

void zeduve_vmid_reset(zeduve_device* adev, u32 vmhub, u32 vmid) {
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[vmhub];
  zeduve_vmid* id = &mgr->ids[vmid];
  mutex_lock(&mgr->lock);
  // With owner 0 no VM matches the slot, so its next user has to flush. The fences in `active`
  // stay, so a busy VMID still counts as busy.
  id->owner = 0;
  id->gds_base = id->gds_size = id->gws_base = id->gws_size = id->oa_base = id->oa_size = 0;
  mutex_unlock(&mgr->lock);
}

void zeduve_vmid_reset_all(zeduve_device* adev) {
  if (!adev->vm_manager.initialized) return;
  for (u32 hub = 0; hub < ZEDUVE_VMID_HUBS; ++hub) {
    zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[hub];
    for (u32 i = 1; i < mgr->num_ids; ++i) zeduve_vmid_reset(adev, hub, i);
  }
}

void zeduve_vmid_mgr_init(zeduve_device* adev) {
  for (u32 hub = 0; hub < ZEDUVE_VMID_HUBS; ++hub) {
    zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[hub];
    mutex_init(&mgr->lock);
    INIT_LIST_HEAD(&mgr->ids_lru);
    __atomic_store_n(&mgr->reserved_vmid_num, 0, __ATOMIC_RELAXED);
    // VMIDs from first_kcd_vmid up are not managed here: with 8, num_ids is 8 and slots 1 to 7 go
    // on the LRU list.
    mgr->num_ids = adev->vm_manager.first_kcd_vmid < ZEDUVE_NUM_VMID ? adev->vm_manager.first_kcd_vmid
                                                                     : ZEDUVE_NUM_VMID;
    for (u32 i = 0; i < ZEDUVE_NUM_VMID; ++i) INIT_LIST_HEAD(&mgr->ids[i].list);
    for (u32 i = 1; i < mgr->num_ids; ++i) {
      zeduve_vmid_reset(adev, hub, i);
      zeduve_sync_create(&mgr->ids[i].active);
      list_add_tail(&mgr->ids[i].list, &mgr->ids_lru);
    }
  }
}

void zeduve_vmid_mgr_fini(zeduve_device* adev) {
  for (u32 hub = 0; hub < ZEDUVE_VMID_HUBS; ++hub) {
    zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[hub];
    for (u32 i = 0; i < ZEDUVE_NUM_VMID; ++i) {
      zeduve_vmid* id = &mgr->ids[i];
      zeduve_sync_free(&id->active);
      dma_fence_put(id->flushed_updates);
      dma_fence_put(id->last_flush);
      dma_fence_put(id->pasid_mapping);
      id->flushed_updates = id->last_flush = id->pasid_mapping = nullptr;
    }
    mutex_destroy(&mgr->lock);
  }
}

bool zeduve_vmid_had_gpu_reset(zeduve_device* adev, zeduve_vmid* id) {
  return id->current_gpu_reset_count != __atomic_load_n(&adev->gpu_reset_counter, __ATOMIC_SEQ_CST);
}

namespace {

// Same context, and f1 has the higher sequence number.  Fences of different
// contexts cannot be ordered: warned about and not later.
bool fence_is_later(dma_fence* f1, dma_fence* f2) {
  if (f1->context != f2->context) {
    printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_ids: fences of two contexts compared\n");
    return false;
  }
  return dma_fence_is_later(f1, f2);
}

u64 vm_owner(zeduve_vm* vm) { return vm->immediate.fence_context; }

dma_fence* blocking_fence(zeduve_device* adev, zeduve_vmid* id, zeduve_ring* ring) {
  return zeduve_sync_peek_fence(&id->active, adev->vm_manager.concurrent_flush ? nullptr : ring);
}

// A return of 0 with *idle null means that a fence to wait for went into `sync`. The early return
// for ring->vmid_wait does not write *idle, so the caller must have set it to null.
int zeduve_vmid_grab_idle(zeduve_vm*, zeduve_ring* ring, zeduve_sync* sync, zeduve_vmid** idle) {
  zeduve_device* adev = ring->adev;
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[ring->funcs->vmhub];
  if (ring->vmid_wait && !dma_fence_is_signaled(ring->vmid_wait)) return zeduve_sync_add_fence(sync, ring->vmid_wait);
  auto** fences = static_cast<dma_fence**>(kmalloc_array(mgr->num_ids, sizeof(dma_fence*), GFP_KERNEL));
  if (!fences) return -ENOMEM;
  u32 i = 0;
  zeduve_vmid* id;
  list_for_each_entry(id, &mgr->ids_lru, list) {
    fences[i] = blocking_fence(adev, id, ring);
    if (!fences[i]) break;
    ++i;
  }
  // A walk that ran to its end leaves `id` at the list head's pseudo-entry, which tells it from a
  // break. The fences collected so far carry no references of their own, so freeing the array is
  // enough.
  if (&id->list != &mgr->ids_lru) {
    *idle = id;
    kfree(fences);
    return 0;
  }
  *idle = nullptr;
  for (u32 j = 0; j < i; ++j) dma_fence_get(fences[j]);
  const u32 ctx_index = ring->idx;
  // Signal-on-any is true, since one idle VMID is enough to try again. The context and counter are
  // per ring, so successive wait fences of one ring are ordered.
  dma_fence_array* array = dma_fence_array_create(static_cast<int>(i), fences,
                                                  adev->vm_manager.fence_context + ctx_index,
                                                  ++adev->vm_manager.seqno[ctx_index], true);
  if (!array) {
    for (u32 j = 0; j < i; ++j) dma_fence_put(fences[j]);
    kfree(fences);
    return -ENOMEM;
  }
  const int r = zeduve_sync_add_fence(sync, &array->base);
  dma_fence_put(ring->vmid_wait);
  // The creation reference moves to the ring, even if adding to `sync` failed, so the next grab
  // waits on this fence instead of building another.
  ring->vmid_wait = &array->base;
  return r;
}

// True for a pending fence of a context other than this ring's; a flush of the ring's own context
// is already queued ahead of the job. With fence_context 100 and idx 3, a pending fence of context
// 105 gives true, one of 103 false.
bool ring_own_and_unsignalled(zeduve_ring* ring, dma_fence* f) {
  const u64 ring_ctx = ring->adev->fence_context + ring->idx;
  return f->context != ring_ctx && !dma_fence_is_signaled(f);
}

int zeduve_vmid_grab_reserved(zeduve_vm* vm, zeduve_ring* ring, zeduve_sync* sync, dma_fence* fence, zeduve_job* job,
                  zeduve_vmid** out) {
  zeduve_device* adev = ring->adev;
  const u32 hub = ring->funcs->vmhub;
  zeduve_vmid* id = vm->reserved_vmid[hub];
  dma_fence* updates = sync->last_vm_update;
  bool needs_flush = vm->use_cpu_for_update;
  // An update already covered by a flush is dropped: sequence 7 against a flushed 7 goes, 8 stays.
  // Updates of another context cannot be ordered, so they stay and force a flush.
  if (updates && id->flushed_updates && updates->context == id->flushed_updates->context &&
      !fence_is_later(updates, id->flushed_updates))
    updates = nullptr;
  if (id->owner != vm_owner(vm) || job->vm_pd_addr != id->pd_gpu_addr || updates || !id->last_flush ||
      ring_own_and_unsignalled(ring, id->last_flush)) {
    // A zeroed address no longer matches the job's, so later attempts come back to this branch
    // until the slot has drained and a grab succeeds.
    id->pd_gpu_addr = 0;
    if (dma_fence* tmp = blocking_fence(adev, id, ring)) {
      *out = nullptr;
      return zeduve_sync_add_fence(sync, tmp);
    }
    needs_flush = true;
  }
  int r = zeduve_sync_add_fence(&id->active, fence);
  if (r) return r;
  if (updates) {
    dma_fence_put(id->flushed_updates);
    id->flushed_updates = dma_fence_get(updates);
  }
  job->vm_needs_flush = needs_flush;
  *out = id;
  return 0;
}

// Searches from the most recently used end. A matching slot may still be busy, as it holds the
// same VM's address space. If none fits, the result is 0 with *out null and the caller takes the
// idle slot.
int zeduve_vmid_grab_used(zeduve_vm* vm, zeduve_ring* ring, zeduve_sync* sync, dma_fence* fence, zeduve_job* job,
              zeduve_vmid** out) {
  zeduve_device* adev = ring->adev;
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[ring->funcs->vmhub];
  dma_fence* updates = sync->last_vm_update;
  job->vm_needs_flush = vm->use_cpu_for_update;
  zeduve_vmid* id;
  list_for_each_entry_reverse(id, &mgr->ids_lru, list) {
    if (id->owner != vm_owner(vm) || job->vm_pd_addr != id->pd_gpu_addr) continue;
    // A flush is needed if none is recorded, if another ring's is still pending, or if an update
    // is newer than the flushed one: flushed 5 with update 7 needs it, 7 with 7 does not.
    bool needs_flush = !id->last_flush || ring_own_and_unsignalled(ring, id->last_flush) ||
                       (updates && (!id->flushed_updates || fence_is_later(updates, id->flushed_updates)));
    // The slot may be in use, so flushing it needs concurrent flush support; without that, keep
    // looking.
    if (needs_flush && !adev->vm_manager.concurrent_flush) continue;
    int r = zeduve_sync_add_fence(&id->active, fence);
    if (r) return r;
    if (updates && (!id->flushed_updates || fence_is_later(updates, id->flushed_updates))) {
      dma_fence_put(id->flushed_updates);
      id->flushed_updates = dma_fence_get(updates);
    }
    job->vm_needs_flush |= needs_flush;
    *out = id;
    return 0;
  }
  *out = nullptr;
  return 0;
}

}  // namespace

int zeduve_vmid_grab(zeduve_vm* vm, zeduve_ring* ring, zeduve_sync* sync, dma_fence* fence, zeduve_job* job) {
  zeduve_device* adev = ring->adev;
  const u32 hub = ring->funcs->vmhub;
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[hub];
  if (!adev->vm_manager.initialized) {
    // No VM manager (no memory controller started it): the VM maps nothing
    // and every job runs in the first client VMID.
    job->vmid = 1;
    job->pasid = vm->pasid;
    return 0;
  }
  mutex_lock(&mgr->lock);
  zeduve_vmid* idle = nullptr;
  zeduve_vmid* id = nullptr;
  // Comes first even for a VM with a reserved slot, which therefore also waits while every listed
  // slot is busy.
  int r = zeduve_vmid_grab_idle(vm, ring, sync, &idle);
  if (r || !idle) goto out;
  if (vm->reserved_vmid[hub]) {
    r = zeduve_vmid_grab_reserved(vm, ring, sync, fence, job, &id);
    if (r || !id) goto out;
  } else {
    r = zeduve_vmid_grab_used(vm, ring, sync, fence, job, &id);
    if (r) goto out;
    if (!id) {
      id = idle;
      r = zeduve_sync_add_fence(&id->active, fence);
      if (r) goto out;
      dma_fence* updates = sync->last_vm_update;
      dma_fence_put(id->flushed_updates);
      id->flushed_updates = dma_fence_get(updates);
      job->vm_needs_flush = true;
    }
    // Marks the slot as most recently used. A reserved slot skips this: it is off the list, and
    // moving it would offer it to other VMs.
    list_move_tail(&id->list, &mgr->ids_lru);
  }
  id->pd_gpu_addr = job->vm_pd_addr;
  id->owner = vm_owner(vm);
  // A null last_flush makes later grabs ask for a flush too, until a new flush fence is stored.
  if (job->vm_needs_flush) {
    dma_fence_put(id->last_flush);
    id->last_flush = nullptr;
  }
  job->vmid = static_cast<u32>(id - mgr->ids);
  job->pasid = vm->pasid;
out:
  mutex_unlock(&mgr->lock);
  return r;
}

int zeduve_vmid_alloc_reserved(zeduve_device* adev, zeduve_vm* vm, u32 vmhub) {
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[vmhub];
  int r = 0;
  mutex_lock(&mgr->lock);
  if (vm->reserved_vmid[vmhub]) goto unlock;
  // One reservation per hub: a second VM raises the count from 1 to 2, is refused, and the count
  // goes back to 1.
  if (__atomic_add_fetch(&mgr->reserved_vmid_num, 1, __ATOMIC_SEQ_CST) > 1) {
    DRM_ERROR("Over limitation of reserved vmid\n");
    __atomic_sub_fetch(&mgr->reserved_vmid_num, 1, __ATOMIC_SEQ_CST);
    r = -EINVAL;
    goto unlock;
  }
  if (list_empty(&mgr->ids_lru)) {
    // No managed VMID on this hub.
    __atomic_sub_fetch(&mgr->reserved_vmid_num, 1, __ATOMIC_SEQ_CST);
    r = -EINVAL;
    goto unlock;
  }
  {
    // The oldest slot may still be busy; zeduve_vmid_grab_reserved waits for its fences before a
    // flush. Once off the list it cannot be found by another VM's grab.
    zeduve_vmid* idle = list_first_entry(&mgr->ids_lru, zeduve_vmid, list);
    list_del_init(&idle->list);
    vm->reserved_vmid[vmhub] = idle;
  }
unlock:
  mutex_unlock(&mgr->lock);
  return r;
}

void zeduve_vmid_free_reserved(zeduve_device* adev, zeduve_vm* vm, u32 vmhub) {
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[vmhub];
  if (!vm->reserved_vmid[vmhub]) return;
  mutex_lock(&mgr->lock);
  // Goes back at the head, so the next search for an idle slot looks at it first.
  list_add(&vm->reserved_vmid[vmhub]->list, &mgr->ids_lru);
  vm->reserved_vmid[vmhub] = nullptr;
  __atomic_sub_fetch(&mgr->reserved_vmid_num, 1, __ATOMIC_SEQ_CST);
  mutex_unlock(&mgr->lock);
}

}  // namespace orv
