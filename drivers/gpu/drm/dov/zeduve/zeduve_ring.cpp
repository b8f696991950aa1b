// Rings: creation with their write-back slots, the reserve/write/commit
// protocol, the generic NOP helpers, soft recovery and the ring test.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "runtime/os/cpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Sets rings up and tears them down, and runs the cycle by which packets reach an engine. A
// submission reserves dwords with alloc, writes them, then either commits, which pads and
// publishes the write pointer, or undoes, which rewinds it. The reserve count and the saved write
// pointer in the ring link these steps, so one reservation must be finished before the next
// begins. Chip differences sit behind the ring's function table, whose optional hooks are tested
// before use.
u32 roundup_pow2_u32(u32 v) {
  u32 r = 1;
  while (r < v) r <<= 1;
  return r;
}

}  // namespace

int zeduve_ring_init(zeduve_device* adev, zeduve_ring* ring, u32 max_dw, zeduve_irq_src* irq_src, u32 irq_type,
                     u32 hw_prio, drm_sched_atomic* sched_score) {
  u32 sched_hw_submission = static_cast<u32>(zeduve_sched_hw_submission);
  // A KIQ ring gets room for at least 256 submissions, the first SDMA page ring exactly 256; the
  // others follow the module-wide setting.
  if (ring->funcs->type == ZEDUVE_RING_TYPE_KIQ) sched_hw_submission = sched_hw_submission > 256 ? sched_hw_submission : 256;
  else if (ring == adev->sdma_page_ring0) sched_hw_submission = 256;

  // A null adev marks a ring not yet registered. A second init keeps its index and its fence
  // driver, and so takes no further place in the rings array.
  if (!ring->adev) {
    if (adev->num_rings >= ZEDUVE_MAX_RINGS) return -EINVAL;
    ring->adev = adev;
    ring->idx = adev->num_rings++;
    adev->rings[ring->idx] = ring;
    const int r = zeduve_fence_driver_init_ring(ring, sched_hw_submission, sched_score);
    if (r) return r;
  }

  int r = zeduve_device_wb_alloc(adev, &ring->rptr_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) ring rptr_offs wb alloc failed\n", r);
    return r;
  }
  r = zeduve_device_wb_alloc(adev, &ring->wptr_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) ring wptr_offs wb alloc failed\n", r);
    return r;
  }
  r = zeduve_device_wb_alloc(adev, &ring->fence_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) ring fence_offs wb alloc failed\n", r);
    return r;
  }
  r = zeduve_device_wb_alloc(adev, &ring->trail_fence_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) ring trail_fence_offs wb alloc failed\n", r);
    return r;
  }
  // Write-back offsets count dwords: the CPU indexes the array with them directly, while the GPU
  // address needs bytes, so offset 10 lies 40 bytes in.
  ring->trail_fence_gpu_addr = adev->wb.gpu_addr + 4ull * ring->trail_fence_offs;
  ring->trail_fence_cpu_addr = &adev->wb.wb[ring->trail_fence_offs];
  r = zeduve_device_wb_alloc(adev, &ring->cond_exe_offs);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) ring cond_exec_polling wb alloc failed\n", r);
    return r;
  }
  ring->cond_exe_gpu_addr = adev->wb.gpu_addr + 4ull * ring->cond_exe_offs;
  ring->cond_exe_cpu_addr = &adev->wb.wb[ring->cond_exe_offs];
  *ring->cond_exe_cpu_addr = 1;

  r = zeduve_fence_driver_start_ring(ring, irq_src, irq_type);
  if (r) {
    printk(KERN_ERR "zeduve: failed initializing fences (%d).\n", r);
    return r;
  }

  // The size must be a power of two for the masks to wrap correctly. With max_dw 1024 and 256
  // submissions it is 1 MiB, and buf_mask is 262143. The arithmetic is 32-bit, so the product has
  // to stay within 2^31.
  ring->ring_size = roundup_pow2_u32(max_dw * 4 * sched_hw_submission);
  ring->buf_mask = ring->ring_size / 4 - 1;
  // Rings with 64-bit pointers let them count on without wrapping; the others wrap at the buffer
  // size.
  ring->ptr_mask = ring->funcs->support_64bit_ptrs ? ~0ull : ring->buf_mask;

  if (!ring->ring_obj) {
    void* cpu = nullptr;
    r = zeduve_bo_create_kernel(adev, ring->ring_size + ring->funcs->extra_dw, 4096, 2, &ring->ring_obj,
                                &ring->gpu_addr, &cpu);
    if (r) {
      printk(KERN_ERR "zeduve: (%d) ring create failed\n", r);
      return r;
    }
    ring->ring = static_cast<volatile u32*>(cpu);
    // Filling with NOPs means that dwords not yet written hold a valid packet. The mask is the
    // last index, hence the inclusive bound.
    for (u32 i = 0; i <= ring->buf_mask; ++i) ring->ring[i] = ring->funcs->nop;
  }

  ring->max_dw = max_dw;
  ring->hw_prio = static_cast<int>(hw_prio);

  if (!ring->no_scheduler && ring->funcs->type < ZEDUVE_HW_IP_NUM && hw_prio < ZEDUVE_RING_PRIO_MAX) {
    zeduve_gpu_sched_list& list = adev->gpu_sched[ring->funcs->type][hw_prio];
    if (list.num_scheds < ZEDUVE_MAX_SCHED_PER_LIST) list.sched[list.num_scheds++] = &ring->sched;
  }
  return 0;
}

// Does nothing for a ring that was never registered or whose slot now holds another ring.
void zeduve_ring_fini(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (!adev || adev->rings[ring->idx] != ring) return;
  // The scheduler's thread stops with its ring: a block may clear its rings'
  // records right after this, and a ring whose fence driver never started
  // (a start-up that failed) is passed by the fence driver's teardown.
  if (ring->sched.thread) drm_sched_fini(&ring->sched);
  ring->sched.ready = false;
  zeduve_device_wb_free(adev, ring->rptr_offs);
  zeduve_device_wb_free(adev, ring->wptr_offs);
  zeduve_device_wb_free(adev, ring->cond_exe_offs);
  zeduve_device_wb_free(adev, ring->fence_offs);
  zeduve_device_wb_free(adev, ring->trail_fence_offs);
  // The cast drops volatile, because the free helper takes a plain pointer.
  void* cpu = const_cast<u32*>(ring->ring);
  zeduve_bo_free_kernel(&ring->ring_obj, &ring->gpu_addr, &cpu);
  ring->ring = nullptr;
  dma_fence_put(ring->vmid_wait);
  ring->vmid_wait = nullptr;
  ring->me = 0;
}

// Rounds the request up to the alignment that commit pads to, so the padding NOPs are covered by
// the reserve: with align_mask 255, a request for 10 dwords reserves 256. The mask must be a power
// of two minus one. After -ENOMEM nothing is reserved and begin_use hasn't run, so neither commit
// nor undo may follow.
int zeduve_ring_alloc(zeduve_ring* ring, u32 ndw) {
  const u32 align = ring->funcs->align_mask + 1;
  ndw = (ndw + ring->funcs->align_mask) & ~ring->funcs->align_mask;
  (void)align;
  if (ndw > ring->max_dw) {
    // The flag is shared by all rings, so only the first oversized request is reported.
    static bool warned;
    if (!warned) {
      warned = true;
      warn_at("drivers/gpu/drm/dov/zeduve/zeduve_ring", 70, 9, nullptr);
    }
    return -ENOMEM;
  }
  ring->count_dw = static_cast<s32>(ndw);
  ring->wptr_old = ring->wptr;
  if (ring->funcs->begin_use) ring->funcs->begin_use(ring);
  return 0;
}

// A write past the reserve would overwrite packets the engine may not have
// read yet, and a half-written packet would hang it: the dword is dropped,
// the reserve is marked overrun, and the commit abandons the submission.
void zeduve_ring_write_overrun(zeduve_ring* ring) {
  // Setting the count to -1 below also silences this message for the further dwords of the same
  // submission.
  if (ring->count_dw == 0) printk(KERN_ERR "zeduve: writing more dwords to the ring than expected!\n");
  ring->count_dw = -1;
}

// Either path calls end_use once, matching the begin_use from alloc.
void zeduve_ring_commit(zeduve_ring* ring) {
  if (zeduve_ring_overrun(ring)) {
    zeduve_ring_undo(ring);
    return;
  }
  const u32 mask = ring->funcs->align_mask;
  // Distance to the next aligned position, with the final modulo turning a full block into 0. For
  // mask 255, a wptr of 260 gives 252 NOPs and ends at 512, while a wptr of 512 needs none.
  const u32 count = static_cast<u32>(((~ring->wptr) & mask) + 1) % (mask + 1);
  if (count) ring->funcs->insert_nop(ring, count);
  // The packets must be in memory before the new write pointer is published, or the engine could
  // fetch stale dwords.
  cpu::mfence();
  ring->funcs->set_wptr(ring);
  if (ring->funcs->end_use) ring->funcs->end_use(ring);
}

// The dropped dwords stay in the buffer, but the pointer was never published with them and the
// next reservation writes over them.
void zeduve_ring_undo(zeduve_ring* ring) {
  ring->wptr = ring->wptr_old;
  ring->count_dw = 0;
  if (ring->funcs->end_use) ring->funcs->end_use(ring);
}

// Goes through the normal write, so padding counts against the reserve too.
void zeduve_ring_insert_nop(zeduve_ring* ring, u32 count) {
  for (u32 i = 0; i < count; ++i) zeduve_ring_write(ring, ring->funcs->nop);
}

// The buffer needs room for up to align_mask more dwords: with a mask of 7, a length of 13 grows
// to 16.
void zeduve_ring_generic_pad_ib(zeduve_ring* ring, zeduve_ib* ib) {
  while (ib->length_dw & ring->funcs->align_mask) ib->ptr[ib->length_dw++] = ring->funcs->nop;
}

// Does the job with two separate packets. The wait gets mask as both value and mask, so ref
// matters only to the write.
void zeduve_ring_emit_reg_write_reg_wait_helper(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask) {
  ring->funcs->emit_wreg(ring, reg0, ref);
  ring->funcs->emit_reg_wait(ring, reg1, mask, mask);
}

// Returns false at once for a virtual function, a ring without the hook or a null fence. The reset
// counter goes up for each real attempt, even one that fails.
bool zeduve_ring_soft_recovery(zeduve_ring* ring, u32 vmid, dma_fence* fence) {
  zeduve_device* adev = ring->adev;
  if (zeduve_sriov_vf(adev) || !ring->funcs->soft_recovery || !fence) return false;
  {
    irq_masked masked;
    adev->gpu_reset_counter++;
  }
  // Repeats the hook for up to 10 ms. The fence is tested once more at the end, so one that
  // signals right at the deadline still counts as recovered.
  const s64 deadline = ktime_get_ns() + 10'000'000;
  while (!dma_fence_is_signaled(fence) && ktime_get_ns() < deadline) ring->funcs->soft_recovery(ring, vmid);
  return dma_fence_is_signaled(fence);
}

int zeduve_ring_test_helper(zeduve_ring* ring) {
  const int r = ring->funcs->test_ring(ring);
  if (r == 0) DRM_DEBUG_DRIVER("ring test on %s succeeded\n", ring->name);
  else DRM_ERROR("ring %s test failed (%d)\n", ring->name, r);
  // A failed test leaves the scheduler marked not ready, and a later passing test marks it ready
  // again.
  ring->sched.ready = r == 0;
  return r;
}

}  // namespace orv
