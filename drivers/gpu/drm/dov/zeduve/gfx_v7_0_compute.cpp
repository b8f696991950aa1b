// The GFX 7 kernel compute queues.  CIK has no KIQ: every pipe gets its
// end-of-pipe area, and every compute ring's queue descriptor is filled in
// memory and copied straight into the hardware queue registers of its
// (micro engine, pipe, queue), selected through the SRBM.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/device.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx7;

namespace {

// Dword indices of the descriptor's fields.
enum : u32 {
  // The four thread masks are not contiguous: index 25 lies between the SE1 and SE2 entries, so
  // they cannot be filled by a loop from 23.
  MQD_HEADER = 0,
  MQD_STATIC_THREAD_MGMT_SE0 = 23,
  MQD_STATIC_THREAD_MGMT_SE1 = 24,
  MQD_STATIC_THREAD_MGMT_SE2 = 26,
  MQD_STATIC_THREAD_MGMT_SE3 = 27,
};
// The HQD image starts at dword 51; dword 51 + k is register CP_MQD_BASE_ADDR + k.
constexpr u32 hqd(u32 reg) { return HQD_FIRST_MQD_DWORD + (reg - mmCP_MQD_BASE_ADDR); }
// Pins the mapping at compile time: 85 is 51 + 34, so a changed register number or base index
// breaks the build instead of shifting descriptor fields.
static_assert(hqd(mmCP_MQD_CONTROL) == 85);

// Computes the base 2 logarithm of ring_size / 8, rounded up: a 64 KiB ring gives 8192 and so 13.
// The limit of 31 keeps the shift defined.
u32 queue_size_field(u32 ring_size) {
  const u32 q = ring_size / 8;
  u32 n = 0;
  while (n < 31 && (1u << n) < q) ++n;
  return q <= 1 ? 0 : n;
}

void gfx_v7_0_compute_pipe_init(zeduve_device* adev, u32 mec, u32 pipe) {
  mutex_lock(&adev->srbm_mutex);
  // Each pipe owns a 4096-byte slot, numbered across all micro engines. With 4 pipes per engine,
  // mec 1 and pipe 2 use slot 6, at offset 24576.
  const u64 eop = adev->gfx.mec.hpd_eop_gpu_addr + u64(mec * adev->gfx.mec.num_pipe_per_mec + pipe) * 4096;
  // mec counts from 0, but the selector's compute engines start at 1, as 0 is the graphics engine.
  // The selection is shared by the whole device, hence the mutex and the return to 0 before
  // unlocking.
  cik_srbm_select(adev, mec + 1, pipe, 0, 0);
  // The address is programmed in units of 256 bytes: this register takes bits 39-8 and the next
  // one bits 63-40.
  WREG32(mmCP_HPD_EOP_BASE_ADDR, u32(eop >> 8));
  WREG32(mmCP_HPD_EOP_BASE_ADDR_HI, u32(eop >> 32) >> 8);
  WREG32(mmCP_HPD_EOP_VMID, 0);
  WREG32(mmCP_HPD_EOP_CONTROL, (RREG32(mmCP_HPD_EOP_CONTROL) & ~0x3Fu) | 8);
  cik_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
}

int gfx_v7_0_compute_queue_init(zeduve_device* adev, u32 ring_id) {
  zeduve_ring* ring = &adev->gfx.compute_ring[ring_id];
  u64 mqd_gpu_addr = 0;
  void* mqd = nullptr;
  int r = zeduve_bo_create_reserved(adev, GFX7_MQD_DWORDS * 4, 4096, ZEDUVE_GEM_DOMAIN_GTT, &ring->mqd_obj,
                                    &mqd_gpu_addr, &mqd);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create MQD bo failed\n", r);
    return r;
  }
  mutex_lock(&adev->srbm_mutex);
  // The selection must come first, because the three descriptor calls below read and write
  // whichever queue is selected. The old queue is then stopped before the new image is copied over
  // its registers.
  cik_srbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
  gfx_v7_0_mqd_init(adev, static_cast<u32*>(mqd), mqd_gpu_addr, ring);
  gfx_v7_0_mqd_deactivate(adev);
  gfx_v7_0_mqd_commit(adev, static_cast<const u32*>(mqd));
  cik_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  // Only the CPU mapping and the reservation end here. The object itself stays with the ring,
  // since the hardware was given its address, until gfx_v7_0_cp_compute_fini frees it.
  zeduve_bo_kunmap(ring->mqd_obj);
  zeduve_bo_unreserve(ring->mqd_obj);
  return 0;
}

}  // namespace

// Builds the image in memory, partly from the live registers, so the caller must hold srbm_mutex
// with the ring's queue selected. Fields not set below stay 0 from the memset.
void gfx_v7_0_mqd_init(zeduve_device* adev, u32* mqd, u64 mqd_gpu_addr, zeduve_ring* ring) {
  memset(mqd, 0, GFX7_MQD_DWORDS * 4);
  mqd[MQD_HEADER] = 0xC0310800;
  mqd[MQD_STATIC_THREAD_MGMT_SE0] = 0xFFFFFFFF;
  mqd[MQD_STATIC_THREAD_MGMT_SE1] = 0xFFFFFFFF;
  mqd[MQD_STATIC_THREAD_MGMT_SE2] = 0xFFFFFFFF;
  mqd[MQD_STATIC_THREAD_MGMT_SE3] = 0xFFFFFFFF;

  u32 db = RREG32(mmCP_HQD_PQ_DOORBELL_CONTROL);
  mqd[hqd(mmCP_HQD_PQ_DOORBELL_CONTROL)] = ring->use_doorbell ? db | DOORBELL_EN : db & ~DOORBELL_EN;

  mqd[hqd(mmCP_MQD_BASE_ADDR)] = u32(mqd_gpu_addr) & 0xFFFFFFFC;
  mqd[hqd(mmCP_MQD_BASE_ADDR_HI)] = u32(mqd_gpu_addr >> 32);
  mqd[hqd(mmCP_MQD_CONTROL)] = RREG32(mmCP_MQD_CONTROL) & 0xFFFFFFF0;

  const u64 base = ring->gpu_addr >> 8;
  mqd[hqd(mmCP_HQD_PQ_BASE)] = u32(base);
  mqd[hqd(mmCP_HQD_PQ_BASE_HI)] = u32(base >> 32);

  // Clears two six-bit fields, at bits 0-5 and 8-13, before the queue size goes into the first and
  // 9 into the second.
  u32 ctl = RREG32(mmCP_HQD_PQ_CONTROL) & ~0x3F3Fu;
  ctl |= queue_size_field(ring->ring_size) | 0x900;
  ctl &= ~0x34000000u;   // unordered dispatch, queue/IB flip, volatile
  ctl |= 0xC0000000u;    // privileged state, kernel queue
  mqd[hqd(mmCP_HQD_PQ_CONTROL)] = ctl;

  // The ring's offsets count dwords in the writeback page, so offset 10 lies 40 bytes in.
  const u64 wptr_addr = adev->wb.gpu_addr + 4ull * ring->wptr_offs;
  mqd[hqd(mmCP_HQD_PQ_WPTR_POLL_ADDR)] = u32(wptr_addr) & 0xFFFFFFFC;
  mqd[hqd(mmCP_HQD_PQ_WPTR_POLL_ADDR_HI)] = u32(wptr_addr >> 32) & 0xFFFF;
  const u64 rptr_addr = adev->wb.gpu_addr + 4ull * ring->rptr_offs;
  mqd[hqd(mmCP_HQD_PQ_RPTR_REPORT_ADDR)] = u32(rptr_addr) & 0xFFFFFFFC;
  mqd[hqd(mmCP_HQD_PQ_RPTR_REPORT_ADDR_HI)] = u32(rptr_addr >> 32) & 0xFFFF;

  if (ring->use_doorbell) {
    // Places the 21-bit doorbell index in bits 2-22 and keeps the bits around it; index 0x10
    // becomes 0x40. The next line clears bits 31 and 28 and sets the enable bit.
    db = (RREG32(mmCP_HQD_PQ_DOORBELL_CONTROL) & 0xFF800003) | (ring->doorbell_index & 0x1FFFFF) << 2;
    db = (db & 0x6FFFFFFF) | DOORBELL_EN;
  } else {
    db = 0;
  }
  mqd[hqd(mmCP_HQD_PQ_DOORBELL_CONTROL)] = db;

  ring->wptr = 0;
  mqd[hqd(mmCP_HQD_PQ_WPTR)] = 0;
  mqd[hqd(mmCP_HQD_PQ_RPTR)] = RREG32(mmCP_HQD_PQ_RPTR);
  mqd[hqd(mmCP_HQD_VMID)] = 0;

  static constexpr u32 kKept[] = {
      mmCP_HQD_IB_CONTROL,      mmCP_HQD_IB_BASE_ADDR,    mmCP_HQD_IB_BASE_ADDR_HI,   mmCP_HQD_IB_RPTR,
      mmCP_HQD_PERSISTENT_STATE, mmCP_HQD_SEMA_CMD,       mmCP_HQD_MSG_TYPE,          mmCP_HQD_ATOMIC0_PREOP_LO,
      mmCP_HQD_ATOMIC0_PREOP_HI, mmCP_HQD_ATOMIC1_PREOP_LO, mmCP_HQD_ATOMIC1_PREOP_HI, mmCP_HQD_PQ_RPTR,
      mmCP_HQD_QUANTUM,          mmCP_HQD_PIPE_PRIORITY,  mmCP_HQD_QUEUE_PRIORITY,    mmCP_HQD_IQ_RPTR,
  };
  // The commit writes the whole register range, so these current values are copied into the image;
  // otherwise the memset's zeros would replace them.
  for (u32 reg : kKept) mqd[hqd(reg)] = RREG32(reg);
  mqd[hqd(mmCP_HQD_ACTIVE)] = 1;
}

// Works on the selected queue and returns at once if it is idle. Otherwise it asks for a dequeue,
// and withdraws the request and zeroes both pointers once the active bit reads clear.
void gfx_v7_0_mqd_deactivate(zeduve_device* adev) {
  if (!(RREG32(mmCP_HQD_ACTIVE) & CP_HQD_ACTIVE_BIT)) return;
  WREG32(mmCP_HQD_DEQUEUE_REQUEST, 1);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (!(RREG32(mmCP_HQD_ACTIVE) & CP_HQD_ACTIVE_BIT)) {
      WREG32(mmCP_HQD_DEQUEUE_REQUEST, 0);
      WREG32(mmCP_HQD_PQ_RPTR, 0);
      WREG32(mmCP_HQD_PQ_WPTR, 0);
      return;
    }
    udelay(1);
  }
}

// Copies the image into the selected queue, using hqd() to find each register's dword. Registers
// without a value in the image are written as 0.
void gfx_v7_0_mqd_commit(zeduve_device* adev, const u32* mqd) {
  WREG32(mmCP_PQ_WPTR_POLL_CNTL, RREG32(mmCP_PQ_WPTR_POLL_CNTL) & 0x7FFFFFFF);
  for (u32 reg = mmCP_HQD_VMID; reg <= mmCP_MQD_CONTROL; ++reg) WREG32(reg, mqd[hqd(reg)]);
  // The active bit goes last: it starts the queue.
  for (u32 reg = mmCP_MQD_BASE_ADDR; reg <= mmCP_HQD_ACTIVE; ++reg) WREG32(reg, mqd[hqd(reg)]);
}

void gfx_v7_0_cp_compute_fini(zeduve_device* adev) {
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
    zeduve_ring* ring = &adev->gfx.compute_ring[i];
    // Rings without a descriptor are skipped, so this also cleans up after a resume that failed
    // partway.
    if (ring->mqd_obj) zeduve_bo_free_kernel(&ring->mqd_obj, nullptr, nullptr);
  }
}

// The order matters: pipes get their end-of-pipe areas, then the queues are loaded, and only then
// is the compute processor enabled and tested. One failed queue releases the descriptors of all
// rings.
int gfx_v7_0_cp_compute_resume(zeduve_device* adev) {
  WREG32(mmCP_CPF_DEBUG, RREG32(mmCP_CPF_DEBUG) | 0x800000);
  for (u32 m = 0; m < adev->gfx.mec.num_mec; ++m)
    for (u32 p = 0; p < adev->gfx.mec.num_pipe_per_mec; ++p) gfx_v7_0_compute_pipe_init(adev, m, p);
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) {
    const int r = gfx_v7_0_compute_queue_init(adev, i);
    if (r) {
      gfx_v7_0_cp_compute_fini(adev);
      return r;
    }
  }
  gfx_v7_0_cp_compute_enable(adev, true);
  // The test result is dropped here, so a ring that fails its test does not make the resume fail.
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) (void)zeduve_ring_test_helper(&adev->gfx.compute_ring[i]);
  return 0;
}

}  // namespace orv
