// The JPEG common layer: idle power-down, ring-use hooks and the ring and
// IB tests of every JPEG ring kind.
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

namespace {

bool present(zeduve_device* adev, u32 i) { return !(adev->jpeg.harvest_config & (1u << i)); }

void counter_add(s32* c, s32 d) {
  unsigned long flags = 0;
  local_irq_save(flags);
  *c += d;
  local_irq_restore(flags);
}

bool pitch_shows(zeduve_device* adev, u32 reg) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(reg) == 0xDEADBEEF) return true;
    udelay(1);
  }
  return false;
}

}  // namespace

int zeduve_jpeg_sw_init(zeduve_device* adev) {
  INIT_DELAYED_WORK(&adev->jpeg.idle_work, zeduve_jpeg_idle_work_handler);
  mutex_init(&adev->jpeg.jpeg_pg_lock, "&adev->jpeg.jpeg_pg_lock");
  adev->jpeg.total_submission_cnt = 0;
  return 0;
}

int zeduve_jpeg_sw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < adev->jpeg.num_jpeg_inst && i < ZEDUVE_MAX_JPEG_INSTANCES; ++i)
    if (present(adev, i)) zeduve_ring_fini(adev->jpeg.inst[i].ring_dec());
  return 0;
}

int zeduve_jpeg_suspend(zeduve_device* adev) {
  cancel_delayed_work_sync(&adev->jpeg.idle_work);
  return 0;
}

int zeduve_jpeg_resume(zeduve_device*) { return 0; }

void zeduve_jpeg_idle_work_handler(work_struct* work) {
  zeduve_device* adev = container_of(work, zeduve_device, jpeg.idle_work.work);
  u32 fences = 0;
  for (u32 i = 0; i < adev->jpeg.num_jpeg_inst && i < ZEDUVE_MAX_JPEG_INSTANCES; ++i)
    if (present(adev, i)) fences += zeduve_fence_count_emitted(adev->jpeg.inst[i].ring_dec());
  if (fences || __atomic_load_n(&adev->jpeg.total_submission_cnt, __ATOMIC_ACQUIRE)) {
    schedule_delayed_work(&adev->jpeg.idle_work, JPEG_IDLE_TIMEOUT);
    return;
  }
  mutex_lock(&adev->jpeg.jpeg_pg_lock);
  zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_JPEG, DOV_PG_STATE_GATE);
  mutex_unlock(&adev->jpeg.jpeg_pg_lock);
}

void zeduve_jpeg_ring_begin_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  counter_add(&adev->jpeg.total_submission_cnt, 1);
  cancel_delayed_work_sync(&adev->jpeg.idle_work);
  mutex_lock(&adev->jpeg.jpeg_pg_lock);
  zeduve_device_ip_set_powergating_state(adev, DOV_IP_BLOCK_TYPE_JPEG, DOV_PG_STATE_UNGATE);
  mutex_unlock(&adev->jpeg.jpeg_pg_lock);
}

void zeduve_jpeg_ring_end_use(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  counter_add(&adev->jpeg.total_submission_cnt, -1);
  schedule_delayed_work(&adev->jpeg.idle_work, JPEG_IDLE_TIMEOUT);
}

int zeduve_jpeg_dec_ring_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32 reg = adev->jpeg.inst[ring->me].external.jpeg_pitch;
  WREG32(reg, 0xCAFEDEAD);
  int r = zeduve_ring_alloc(ring, 3);
  if (r) return r;
  zeduve_ring_write(ring, adev->jpeg.internal.jpeg_pitch & 0xFFFF);
  zeduve_ring_write(ring, 0xDEADBEEF);
  zeduve_ring_commit(ring);
  return pitch_shows(adev, reg) ? 0 : -ETIMEDOUT;
}

int zeduve_jpeg_dec_ring_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, 64, ZEDUVE_IB_POOL_DIRECT, &job);
  if (r) return r;
  zeduve_ib* ib = &job->ibs[0];
  ib->ptr[0] = PACKETJ(adev->jpeg.internal.jpeg_pitch, 0, 0, PACKETJ_TYPE0);
  ib->ptr[1] = 0xDEADBEEF;
  for (u32 i = 2; i < 16; i += 2) {
    ib->ptr[i] = PACKETJ(0, 0, 0, PACKETJ_TYPE6);
    ib->ptr[i + 1] = 0;
  }
  ib->length_dw = 16;
  dma_fence* f = nullptr;
  r = zeduve_job_submit_direct(job, ring, &f);
  if (r) {
    zeduve_job_free(job);
    return r;
  }
  const long t = dma_fence_wait_timeout(f, false, timeout);
  if (t == 0) r = -ETIMEDOUT;
  else if (t < 0) r = static_cast<int>(t);
  else r = pitch_shows(adev, adev->jpeg.inst[ring->me].external.jpeg_pitch) ? 0 : -ETIMEDOUT;
  dma_fence_put(f);
  return r;
}

}  // namespace orv
