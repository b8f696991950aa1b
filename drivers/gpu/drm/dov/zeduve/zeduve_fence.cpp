// Ring fences: sequence numbers that the engine writes back, the slot array
// of emitted fences, their processing from interrupts and the fallback
// timer, the polling waits, and the device-wide start and teardown.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

constinit kmem_cache* fence_slab = nullptr;
constinit drm_sched_atomic fences_live = {};
constexpr u32 kFallbackTicks = 50;   // 500 ms

zeduve_ring* fence_ring(dma_fence* f) {
  if (dma_fence_test_flag(f, ZEDUVE_FENCE_FLAG_EMBED_IN_JOB_BIT))
    return container_of(f->lock, zeduve_ring, fence_drv.lock);
  return container_of(f, zeduve_fence, base)->ring;
}

const char* fence_driver_name(dma_fence*) { return "zeduve"; }
const char* fence_timeline_name(dma_fence* f) { return fence_ring(f)->name; }

bool fence_enable_signaling(dma_fence* f) {
  zeduve_ring* ring = fence_ring(f);
  if (!timer_pending(&ring->fence_drv.fallback_timer)) {
    jiffies_update();
    mod_timer(&ring->fence_drv.fallback_timer, static_cast<u32>(jiffies) + kFallbackTicks);
  }
  return true;
}

void fence_free_rcu(rcu_head* rcu) {
  dma_fence* f = container_of(rcu, dma_fence, rcu);
  if (dma_fence_test_flag(f, ZEDUVE_FENCE_FLAG_EMBED_IN_JOB_BIT)) {
    zeduve_job_release_hw_fence(f);
    return;
  }
  kmem_cache_free(fence_slab, container_of(f, zeduve_fence, base));
  drm_sched_atomic_dec(&fences_live);
}

void fence_release(dma_fence* f) { call_rcu(&f->rcu, fence_free_rcu); }

u32 read_back(zeduve_fence_driver* drv) { return drv->cpu_addr ? *drv->cpu_addr : __atomic_load_n(&drv->last_seq, __ATOMIC_ACQUIRE); }

void zeduve_fence_fallback(timer_list* t) {
  zeduve_ring* ring = container_of(t, zeduve_ring, fence_drv.fallback_timer);
  // Fences signalled here waited out the timer, not their interrupt.
  if (zeduve_fence_process(ring)) {
    poll_bound_reached("zeduve_fence_fallback");
    DRM_WARN("Fence fallback timer expired on ring %s\n", ring->name);
  }
}

}  // namespace

const dma_fence_ops zeduve_fence_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = fence_driver_name,
    .get_timeline_name = fence_timeline_name,
    .enable_signaling = fence_enable_signaling,
    .signaled = nullptr,
    .wait = nullptr,
    .release = fence_release,
    .fence_value_str = nullptr,
    .timeline_value_str = nullptr,
};

s32 zeduve_fence_live() { return drm_sched_atomic_read(&fences_live); }

int zeduve_fence_slab_init() {
  fence_slab = kmem_cache_create("zeduve_fence", sizeof(zeduve_fence), 0, SLAB_HWCACHE_ALIGN, nullptr);
  return fence_slab ? 0 : -ENOMEM;
}

void zeduve_fence_slab_fini() {
  rcu_barrier();
  kmem_cache_destroy(fence_slab);
  fence_slab = nullptr;
}

int zeduve_fence_driver_sw_init(zeduve_device*) { return 0; }

int zeduve_fence_driver_init_ring(zeduve_ring* ring, u32 num_hw_submission, drm_sched_atomic* sched_score) {
  zeduve_device* adev = ring->adev;
  if (!adev || num_hw_submission == 0 || (num_hw_submission & (num_hw_submission - 1))) return -EINVAL;
  zeduve_fence_driver* drv = &ring->fence_drv;
  drv->cpu_addr = nullptr;
  drv->gpu_addr = 0;
  drv->sync_seq = 0;
  drv->last_seq = 0;
  drv->initialized = false;
  timer_setup(&drv->fallback_timer, zeduve_fence_fallback, 0);
  if (num_hw_submission > 0x7fffffffu / sizeof(dma_fence*) / 2) return -ENOMEM;
  drv->num_fences_mask = num_hw_submission * 2 - 1;
  drv->fences = static_cast<dma_fence**>(kzalloc(sizeof(dma_fence*) * num_hw_submission * 2, GFP_KERNEL));
  if (!drv->fences) return -ENOMEM;
  if (ring->no_scheduler) return 0;
  long timeout;
  switch (ring->funcs->type) {
    case ZEDUVE_RING_TYPE_GFX: timeout = adev->gfx_timeout; break;
    case ZEDUVE_RING_TYPE_COMPUTE: timeout = adev->compute_timeout; break;
    case ZEDUVE_RING_TYPE_SDMA: timeout = adev->sdma_timeout; break;
    default: timeout = adev->video_timeout; break;
  }
  const int r = drm_sched_init(&ring->sched, &zeduve_sched_ops, num_hw_submission, zeduve_job_hang_limit, timeout,
                               nullptr, sched_score, ring->name);
  if (r) {
    DRM_ERROR("Failed to create scheduler on ring %s.\n", ring->name);
    return r;
  }
  return 0;
}

int zeduve_fence_driver_start_ring(zeduve_ring* ring, zeduve_irq_src* irq_src, u32 irq_type) {
  zeduve_device* adev = ring->adev;
  zeduve_fence_driver* drv = &ring->fence_drv;
  // A UVD decode ring's slot lies behind the firmware image in its
  // instance's VCPU buffer: the first 8-byte-aligned offset after the code
  // (the firmware region keeps 8 bytes for it).
  if (ring->funcs->type != ZEDUVE_RING_TYPE_UVD) {
    drv->cpu_addr = &adev->wb.wb[ring->fence_offs];
    drv->gpu_addr = adev->wb.gpu_addr + 4ull * ring->fence_offs;
  } else if (adev->uvd.inst && adev->uvd.fw && ring->me < adev->uvd.num_uvd_inst &&
             adev->uvd.inst[ring->me].cpu_addr) {
    const zeduve_uvd_inst& in = adev->uvd.inst[ring->me];
    const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(adev->uvd.fw->data);
    const u32 at = (hdr->ucode_size_bytes + 7) & ~7u;
    drv->cpu_addr = reinterpret_cast<volatile u32*>(static_cast<u8*>(in.cpu_addr) + at);
    drv->gpu_addr = in.gpu_addr + at;
  }
  if (drv->cpu_addr) *drv->cpu_addr = drv->last_seq;
  drv->irq_src = irq_src;
  drv->irq_type = irq_type;
  drv->initialized = true;
  DRM_DEBUG_DRIVER("fence driver on ring %s use gpu addr 0x%016llx\n", ring->name,
                   static_cast<unsigned long long>(drv->gpu_addr));
  return 0;
}

int zeduve_fence_emit(zeduve_ring* ring, dma_fence** f, zeduve_job* job, u32 flags) {
  zeduve_fence_driver* drv = &ring->fence_drv;
  const u32 seq = drv->sync_seq + 1;

  // The slot of the new sequence must be free: wait for the fence still in
  // it before anything is allocated or emitted, so that a failed wait
  // leaves no fence, sequence or packet behind.
  dma_fence* volatile* slot = &drv->fences[seq & drv->num_fences_mask];
  if (*slot) {
    dma_fence* old;
    rcu_read_lock();
    old = dma_fence_get_rcu_safe(slot);
    rcu_read_unlock();
    if (old) {
      const long r = dma_fence_wait(old, false);
      dma_fence_put(old);
      if (r < 0) return static_cast<int>(r);
    }
  }

  dma_fence* fence;
  if (!job) {
    auto* am = static_cast<zeduve_fence*>(kmem_cache_alloc(fence_slab, GFP_ATOMIC));
    if (!am) return -ENOMEM;
    drm_sched_atomic_inc(&fences_live);
    am->ring = ring;
    fence = &am->base;
  } else {
    fence = zeduve_job_hw_fence(job);
  }
  drv->sync_seq = seq;
  if (job && zeduve_job_run_counter(job)) {
    fence->seqno = seq;
  } else {
    dma_fence_init(fence, &zeduve_fence_ops, &drv->lock, ring->adev->fence_context + ring->idx, seq);
  }
  if (job) {
    irq_masked masked;
    fence->flags |= 1u << ZEDUVE_FENCE_FLAG_EMBED_IN_JOB_BIT;
  }
  ring->funcs->emit_fence(ring, drv->gpu_addr, seq, flags | ZEDUVE_FENCE_FLAG_INT);
  // The awaited fence may have signalled without passing through the
  // processing that empties its slot: whoever takes a fence out of a slot
  // drops the slot's reference.
  dma_fence* stale;
  {
    irq_masked masked;
    stale = *slot;
    *slot = dma_fence_get(fence);
  }
  dma_fence_put(stale);
  *f = fence;
  return 0;
}

int zeduve_fence_emit_polling(zeduve_ring* ring, u32* s, u32 timeout) {
  if (!s) return -EINVAL;
  zeduve_fence_driver* drv = &ring->fence_drv;
  // The sequence is taken only once the window has room, so a refused emit
  // leaves no sequence that nothing will ever signal.
  const u32 seq = drv->sync_seq + 1;
  const s32 r = zeduve_fence_wait_polling(ring, seq - drv->num_fences_mask, static_cast<s32>(timeout));
  if (r < 1) return -ETIMEDOUT;
  drv->sync_seq = seq;
  ring->funcs->emit_fence(ring, drv->gpu_addr, seq, 0);
  *s = seq;
  return 0;
}

namespace {
bool fence_process(zeduve_ring* ring);
}  // namespace

// The fence interrupt, the fallback timer and the forced completion signal
// fences here.
bool zeduve_fence_process(zeduve_ring* ring) {
  lockcheck::fence_signalling_begin();
  lockcheck::fence_processing_begin();
  const bool r = fence_process(ring);
  lockcheck::fence_processing_end();
  lockcheck::fence_signalling_end();
  return r;
}

namespace {
bool fence_process(zeduve_ring* ring) {
  zeduve_fence_driver* drv = &ring->fence_drv;
  u32 last, seq;
  for (;;) {
    irq_masked masked;
    last = __atomic_load_n(&drv->last_seq, __ATOMIC_ACQUIRE);
    seq = read_back(drv);
    if (__atomic_compare_exchange_n(&drv->last_seq, &last, seq, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) break;
  }
  if (del_timer(&drv->fallback_timer) && seq != drv->sync_seq) {
    jiffies_update();
    mod_timer(&drv->fallback_timer, static_cast<u32>(jiffies) + kFallbackTicks);
  }
  if (seq == last) return false;
  last &= drv->num_fences_mask;
  seq &= drv->num_fences_mask;
  do {
    ++last;
    last &= drv->num_fences_mask;
    dma_fence* fence;
    {
      irq_masked masked;
      fence = drv->fences[last];
      drv->fences[last] = nullptr;
    }
    if (!fence) continue;
    const int r = dma_fence_signal(fence);
    if (r) bug_at("drivers/gpu/drm/dov/zeduve/zeduve_fence", 305);
    dma_fence_put(fence);
  } while (last != seq);
  return true;
}
}  // namespace

s32 zeduve_fence_wait_polling(zeduve_ring* ring, u32 wait_seq, s32 timeout) {
  while (static_cast<s32>(wait_seq - read_back(&ring->fence_drv)) > 0 && timeout > 0) {
    udelay(5);
    timeout -= 5;
  }
  return timeout > 0 ? timeout : 0;
}

int zeduve_fence_wait_empty(zeduve_ring* ring) {
  zeduve_fence_driver* drv = &ring->fence_drv;
  // A wait without a bound, whether a fence is still out or not.
  lockcheck::wait_fence(MAX_SCHEDULE_TIMEOUT, __builtin_return_address(0));
  if (!drv->sync_seq) return 0;
  rcu_read_lock();
  dma_fence* fence = dma_fence_get_rcu_safe(&drv->fences[drv->sync_seq & drv->num_fences_mask]);
  rcu_read_unlock();
  if (!fence) return 0;
  const long r = dma_fence_wait(fence, false);
  dma_fence_put(fence);
  return r <= 0 ? static_cast<int>(r) : 0;
}

long zeduve_fence_wait_empty_timeout(zeduve_ring* ring, long timeout) {
  zeduve_fence_driver* drv = &ring->fence_drv;
  lockcheck::wait_fence(timeout, __builtin_return_address(0));
  const long nothing = timeout ? timeout : 1;
  if (!drv->sync_seq) return nothing;
  rcu_read_lock();
  dma_fence* fence = dma_fence_get_rcu_safe(&drv->fences[drv->sync_seq & drv->num_fences_mask]);
  rcu_read_unlock();
  if (!fence) return nothing;
  const long r = dma_fence_wait_timeout(fence, false, timeout);
  dma_fence_put(fence);
  return r;
}

long zeduve_fence_idle_bound(zeduve_device* adev) {
  long bound = 5 * HZ;   // rings without a job time-out
  for (int i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    const zeduve_ring* ring = adev->rings[i];
    // A ready ring without a scheduler (the KIQ, the MES rings) has no
    // job time-out (0): it bounds nothing.
    if (ring && ring->sched.ready && ring->sched.timeout > 0 && ring->sched.timeout / 2 < bound)
      bound = ring->sched.timeout / 2;
  }
  return bound;
}

u32 zeduve_fence_count_emitted(zeduve_ring* ring) {
  zeduve_fence_process(ring);
  return ring->fence_drv.sync_seq - __atomic_load_n(&ring->fence_drv.last_seq, __ATOMIC_ACQUIRE);
}

void zeduve_fence_driver_clear_job_fences(zeduve_ring* ring) {
  zeduve_fence_driver* drv = &ring->fence_drv;
  if (!drv->fences) return;
  for (u32 i = 0; i <= drv->num_fences_mask; ++i) {
    dma_fence* old;
    {
      irq_masked masked;
      old = drv->fences[i];
      if (!old || !dma_fence_test_flag(old, ZEDUVE_FENCE_FLAG_EMBED_IN_JOB_BIT)) continue;
      drv->fences[i] = nullptr;
    }
    dma_fence_put(old);
  }
}

void zeduve_fence_driver_force_completion(zeduve_ring* ring) {
  if (ring->fence_drv.cpu_addr) *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
  zeduve_fence_process(ring);
}

void zeduve_fence_driver_hw_init(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->fence_drv.initialized) continue;
    if (ring->fence_drv.irq_src) (void)zeduve_irq_get(adev, ring->fence_drv.irq_src, ring->fence_drv.irq_type);
  }
}

void zeduve_fence_driver_hw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->fence_drv.initialized) continue;
    // The device has no unplug-protected sections yet: its unplugged flag
    // says whether the hardware is still there.
    const bool present = !adev->ddev.unplugged;
    const int r = present ? zeduve_fence_wait_empty(ring) : 0;
    if (!present || r) zeduve_fence_driver_force_completion(ring);
    // Only a reference that was taken: a start-up that failed before the
    // fence driver's hardware init took none.
    if (present && ring->fence_drv.irq_src && zeduve_irq_enabled(adev, ring->fence_drv.irq_src, ring->fence_drv.irq_type))
      (void)zeduve_irq_put(adev, ring->fence_drv.irq_src, ring->fence_drv.irq_type);
    del_timer_sync(&ring->fence_drv.fallback_timer);
  }
}

void zeduve_fence_driver_sw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    if (!ring || !ring->fence_drv.initialized) continue;
    if (ring->sched.ops) drm_sched_fini(&ring->sched);
    // A fence whose signalling was asked for after the hardware part ended
    // re-armed the fallback timer: it must not fire on a ring that is gone.
    del_timer_sync(&ring->fence_drv.fallback_timer);
    for (u32 j = 0; j <= ring->fence_drv.num_fences_mask; ++j) {
      dma_fence_put(ring->fence_drv.fences[j]);
      ring->fence_drv.fences[j] = nullptr;
    }
    kfree(ring->fence_drv.fences);
    ring->fence_drv.fences = nullptr;
    ring->fence_drv.initialized = false;
  }
}

}  // namespace orv
