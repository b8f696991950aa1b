// Indirect buffers: the three IB pools, the frame one job's IBs make on a
// ring, and the IB tests of all rings.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// Takes indirect buffers from allocation to submission: zeduve_ib_pool_init sets up the pools,
// zeduve_ib_get carves a buffer out of one, zeduve_ib_schedule writes a job's buffers into a ring
// as one fenced submission, and zeduve_ib_free returns the space along with a fence. The pools
// must be set up before a buffer is requested, though a request of size 0 succeeds and leaves the
// ib untouched. ring->sched.ready ties the tests to submission: a ring that fails its IB test is
// refused by zeduve_ib_schedule.
int zeduve_ib_get(zeduve_device* adev, void* vm, u32 size, zeduve_ib_pool_type pool, zeduve_ib* ib) {
  if (!size) return 0;
  int r = zeduve_sa_bo_new(&adev->ib_pools[pool], &ib->sa_bo, size, 256);
  if (r) {
    printk(KERN_ERR "zeduve: failed to get a new IB (%d)\n", r);
    return r;
  }
  ib->ptr = static_cast<u32*>(zeduve_sa_bo_cpu_addr(ib->sa_bo));
  ib->flags = ZEDUVE_IB_FLAG_EMIT_MEM_SYNC;
  // The pool's own address is stored only when no VM is given; otherwise gpu_addr keeps whatever
  // it held before.
  if (!vm) ib->gpu_addr = zeduve_sa_bo_gpu_addr(ib->sa_bo);
  return 0;
}

void zeduve_ib_free(zeduve_device* adev, zeduve_ib* ib, dma_fence* f) { zeduve_sa_bo_free(adev, &ib->sa_bo, f); }

// The checks that can refuse a job run before zeduve_ring_alloc and simply return. Once space is
// reserved, a failure has to call zeduve_ring_undo, and success ends in zeduve_ring_commit.
int zeduve_ib_schedule(zeduve_ring* ring, u32 num_ibs, zeduve_ib* ibs, zeduve_job* job, dma_fence** f) {
  zeduve_device* adev = ring->adev;
  const zeduve_ring_funcs* funcs = ring->funcs;
  if (num_ibs == 0) return -EINVAL;
  void* vm = nullptr;
  u64 fence_ctx = 0;
  if (job) {
    vm = job->vm;
    fence_ctx = job->base.s_fence ? job->base.s_fence->scheduled.context : 0;
  }
  if (!ring->sched.ready) {
    printk(KERN_ERR "zeduve: couldn't schedule ib on ring <%s>\n", ring->name);
    return -EINVAL;
  }
  if (vm && !job->vmid) {
    printk(KERN_ERR "zeduve: VM IB without ID\n");
    return -EINVAL;
  }
  if ((ibs[0].flags & ZEDUVE_IB_FLAGS_SECURE) && funcs->type == ZEDUVE_RING_TYPE_COMPUTE) {
    printk(KERN_ERR "zeduve: secure submissions not supported on compute rings\n");
    return -EINVAL;
  }
  // One reservation covers the whole submission: with a frame size of 100 and 3 IBs at 8 each, it
  // is 124.
  const u32 alloc_size = funcs->emit_frame_size + num_ibs * funcs->emit_ib_size;
  int r = zeduve_ring_alloc(ring, alloc_size);
  if (r) {
    printk(KERN_ERR "zeduve: scheduling IB failed (%d).\n", r);
    return r;
  }
  // current_ctx is updated only after the fence has been emitted, so an abandoned submission
  // leaves the old context for the next comparison. Without a job the context is 0.
  const bool ctx_switch = ring->current_ctx != fence_ctx;
  bool need_pipe_sync = false;
  if (funcs->emit_pipeline_sync && job) {
    dma_fence* tmp = zeduve_sync_get_fence(&job->sched_sync);
    if (tmp || (zeduve_sriov_vf(adev) && ctx_switch) || zeduve_vm_need_pipeline_sync(ring, job)) need_pipe_sync = true;
    dma_fence_put(tmp);
  }
  if ((ibs[0].flags & ZEDUVE_IB_FLAG_EMIT_MEM_SYNC) && funcs->emit_mem_sync) funcs->emit_mem_sync(ring);
  const bool wave_limit = funcs->emit_wave_limit && ring->hw_prio == ZEDUVE_RING_PRIO_HIGH;
  if (wave_limit) funcs->emit_wave_limit(ring, true);
  if (funcs->insert_start) funcs->insert_start(ring);
  // All ones means that no conditional packet is waiting to be patched.
  u32 patch_offset = ~0u;
  if (job) {
    // The job's VM flush (with the pipeline sync decided above) comes first.
    r = zeduve_vm_flush(ring, job, need_pipe_sync);
    if (r) {
      zeduve_ring_undo(ring);
      return r;
    }
    if (funcs->init_cond_exec) patch_offset = funcs->init_cond_exec(ring);
  }
  zeduve_device_flush_hdp(adev, ring);
  u32 status = ctx_switch ? ZEDUVE_HAVE_CTX_SWITCH : 0;
  if (job && funcs->emit_cntxcntl) {
    status |= job->preamble_status | job->preemption_status;
    funcs->emit_cntxcntl(ring, status);
  }
  bool secure = false;
  if (job && funcs->emit_frame_cntl) {
    secure = ibs[0].flags & ZEDUVE_IB_FLAGS_SECURE;
    funcs->emit_frame_cntl(ring, true, secure);
  }
  for (u32 i = 0; i < num_ibs; ++i) {
    zeduve_ib* ib = &ibs[i];
    // The frame is closed and reopened whenever the secure state flips. IBs marked plain, secure,
    // secure, plain give three frames, the second and third IB sharing one.
    if (job && funcs->emit_frame_cntl && secure != !!(ib->flags & ZEDUVE_IB_FLAGS_SECURE)) {
      funcs->emit_frame_cntl(ring, false, secure);
      secure = !secure;
      funcs->emit_frame_cntl(ring, true, secure);
    }
    funcs->emit_ib(ring, job, ib, status);
    // Only the first IB is emitted with the context switch flag.
    status &= ~ZEDUVE_HAVE_CTX_SWITCH;
  }
  if (job && funcs->emit_frame_cntl) funcs->emit_frame_cntl(ring, false, secure);
  zeduve_device_invalidate_hdp(adev, ring);
  // The last IB alone decides this flag, which goes to both the user fence and the job's own.
  const u32 fence_flags = (ibs[num_ibs - 1].flags & ZEDUVE_IB_FLAG_TC_WB_NOT_INVALIDATE) ? ZEDUVE_FENCE_FLAG_TC_WB_ONLY : 0;
  if (job && job->uf_addr)
    funcs->emit_fence(ring, job->uf_addr, job->uf_sequence, fence_flags | ZEDUVE_FENCE_FLAG_64BIT);
  // A frame that does not fit its reserve is abandoned before its fence is
  // emitted, so no fence waits for packets the engine never sees.
  if (zeduve_ring_overrun(ring)) {
    zeduve_ring_undo(ring);
    printk(KERN_ERR "zeduve: scheduling IB failed (%d).\n", -ENOMEM);
    return -ENOMEM;
  }
  r = zeduve_fence_emit(ring, f, job, fence_flags);
  if (r) {
    printk(KERN_ERR "zeduve: failed to emit fence (%d)\n", r);
    zeduve_ring_undo(ring);
    return r;
  }
  if (funcs->insert_end) funcs->insert_end(ring);
  if (patch_offset != ~0u && funcs->patch_cond_exec) funcs->patch_cond_exec(ring, patch_offset);
  ring->current_ctx = fence_ctx;
  if (vm && funcs->emit_switch_buffer) funcs->emit_switch_buffer(ring);
  if (wave_limit) funcs->emit_wave_limit(ring, false);
  zeduve_ring_commit(ring);
  return 0;
}

int zeduve_ib_pool_init(zeduve_device* adev) {
  if (adev->ib_pool_ready) return 0;
  for (u32 i = 0; i < ZEDUVE_IB_POOL_MAX; ++i) {
    const u32 size = i == ZEDUVE_IB_POOL_DIRECT ? ZEDUVE_IB_POOL_DIRECT_SIZE : ZEDUVE_IB_POOL_SIZE;
    const int r = zeduve_sa_bo_manager_init(adev, &adev->ib_pools[i], size, 4096, 2);
    // A failure at index 2 tears down pools 1 and 0, skips the one that failed, and leaves
    // ib_pool_ready false.
    if (r) {
      while (i--) zeduve_sa_bo_manager_fini(adev, &adev->ib_pools[i]);
      return r;
    }
  }
  adev->ib_pool_ready = true;
  return 0;
}

void zeduve_ib_pool_fini(zeduve_device* adev) {
  if (!adev->ib_pool_ready) return;
  for (u32 i = 0; i < ZEDUVE_IB_POOL_MAX; ++i) zeduve_sa_bo_manager_fini(adev, &adev->ib_pools[i]);
  adev->ib_pool_ready = false;
}

int zeduve_ib_ring_tests(zeduve_device* adev) {
  long tmo_gfx, tmo_mm;
  tmo_mm = tmo_gfx = 100;
  if (zeduve_sriov_runtime(adev)) tmo_gfx = 800;
  if (zeduve_sriov_vf(adev)) tmo_mm = 800;
  int ret = 0;
  for (u32 i = 0; i < adev->num_rings; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->sched.ready || !ring->funcs->test_ib) continue;
    // A range test, so it relies on the multimedia ring types staying contiguous in the enum.
    const bool mm = ring->funcs->type >= ZEDUVE_RING_TYPE_UVD && ring->funcs->type <= ZEDUVE_RING_TYPE_VCN_JPEG;
    const int r = ring->funcs->test_ib(ring, mm ? tmo_mm : tmo_gfx);
    if (!r) {
      DRM_DEBUG_DRIVER("ib test on %s succeeded\n", ring->name);
      continue;
    }
    ring->sched.ready = false;
    DRM_ERROR("IB test failed on %s (%d).\n", ring->name, r);
    // A failing graphics ring in slot 0 turns acceleration off and ends the run, leaving later
    // rings untested. Other failures let the loop go on and the last error is returned: if rings 2
    // and 5 fail, the caller sees ring 5's.
    if (ring == adev->rings[0] && ring->funcs->type == ZEDUVE_RING_TYPE_GFX) {
      adev->accel_working = false;
      return r;
    }
    ret = r;
  }
  return ret;
}

}  // namespace orv
