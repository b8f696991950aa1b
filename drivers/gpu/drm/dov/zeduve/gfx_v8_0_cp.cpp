// GFX8 CP start and stop: the graphics ring (ring buffer 0 with its
// clear-state preamble), the KIQ programmed directly from its queue
// descriptor, the kernel compute queues that the KIQ maps, the ring tests,
// the CP halts, the HQD dequeue and the hardware teardown.
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx8;

namespace {

// Gives the smallest b with 2^b not below v: 512 gives 9, 513 gives 10, and both 0 and 1 give 0.
u32 order_base_2(u64 v) {
  u32 b = 0;
  while ((1ull << b) < v) ++b;
  return b;
}
// Write-back offsets count dwords, so offset 3 lies 12 bytes into the buffer. The 64-bit factor
// keeps the product from wrapping.
u64 wb_gpu(zeduve_device* adev, u32 offs) { return adev->wb.gpu_addr + offs * 4ull; }

}  // namespace

// --- Interrupt enables and halts ----------------------------------------------------------

void gfx_v8_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable) {
  u32 v = RREG32(mmCP_INT_CNTL_RING0);
  // Only the GUI idle bits change; the other interrupt enables in this register are kept as read.
  v = enable ? v | CP_INT_CNTL_GUI_IDLE_MASK : v & ~CP_INT_CNTL_GUI_IDLE_MASK;
  WREG32(mmCP_INT_CNTL_RING0, v);
}

void gfx_v8_0_cp_gfx_enable(zeduve_device* adev, bool enable) {
  u32 v = RREG32(mmCP_ME_CNTL);
  // The bits are halt bits, so enabling the engines means clearing them.
  v = enable ? v & ~CP_ME_CNTL_HALT_MASK : v | CP_ME_CNTL_HALT_MASK;
  WREG32(mmCP_ME_CNTL, v);
  udelay(50);
}

void gfx_v8_0_cp_compute_enable(zeduve_device* adev, bool enable) {
  if (enable) {
    WREG32(mmCP_MEC_CNTL, 0);
  } else {
    WREG32(mmCP_MEC_CNTL, CP_MEC_CNTL_HALT_MASK);
    // With the compute engines halted the KIQ cannot run, so it is marked not ready until
    // gfx_v8_0_kiq_resume sets it up again.
    adev->gfx.kiq.ring.sched.ready = false;
  }
  udelay(50);
}

// --- Graphics ring --------------------------------------------------------------------------

int gfx_v8_0_cp_gfx_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  WREG32(mmCP_RB_WPTR_DELAY, 0);
  WREG32(mmCP_RB_VMID, 0);
  // The size is written as a power of two in units of 8 bytes. A 4096-byte ring gives 512 units,
  // so b = 9, the second field is 7 << 8 and cntl becomes 0x00418709.
  const u32 b = order_base_2(ring->ring_size / 8);
  const u32 cntl = b | ((b - 2) << 8 & 0x3F00) | 0x00418000;
  WREG32(mmCP_RB0_CNTL, cntl);
  // Read-pointer writes are enabled only while the pointers are reset. The same value without that
  // bit is written again after the delay.
  WREG32(mmCP_RB0_CNTL, cntl | CP_RB0_CNTL_RPTR_WR_ENA);
  // The software copy and the hardware pointer are reset together; if they differed, the next
  // commit would expose the wrong range of the ring.
  ring->wptr = 0;
  WREG32(mmCP_RB0_WPTR, 0);
  const u64 rptr = wb_gpu(adev, ring->rptr_offs);
  WREG32(mmCP_RB0_RPTR_ADDR, static_cast<u32>(rptr));
  WREG32(mmCP_RB0_RPTR_ADDR_HI, static_cast<u32>(rptr >> 32) & 0xFF);
  const u64 wptr = wb_gpu(adev, ring->wptr_offs);
  WREG32(mmCP_RB_WPTR_POLL_ADDR_LO, static_cast<u32>(wptr));
  WREG32(mmCP_RB_WPTR_POLL_ADDR_HI, static_cast<u32>(wptr >> 32));
  udelay(1000);
  WREG32(mmCP_RB0_CNTL, cntl);
  // The base register takes the address in units of 256 bytes, so the ring buffer must be aligned
  // to that.
  const u64 base = ring->gpu_addr >> 8;
  WREG32(mmCP_RB0_BASE, static_cast<u32>(base));
  WREG32(mmCP_RB0_BASE_HI, static_cast<u32>(base >> 32));
  if (adev->asic_type != CHIP_RUZOR) {
    u32 v = RREG32(mmCP_RB_DOORBELL_CONTROL);
    // The shift comes before the mask. The old offset field is cleared by the first mask, the new
    // index put in its place and the enable bit added.
    if (ring->use_doorbell) v = (v & 0x7F800003u) | (ring->doorbell_index << 2 & CP_DOORBELL_OFFSET_MASK) | CP_DOORBELL_EN;
    else v &= ~CP_DOORBELL_EN;
    WREG32(mmCP_RB_DOORBELL_CONTROL, v);
    if (!gfx_v8_0_is_apu(adev)) {
      WREG32(mmCP_RB_DOORBELL_RANGE_LOWER, adev->doorbell_index.gfx_ring0 << 2 & CP_DOORBELL_OFFSET_MASK);
      WREG32(mmCP_RB_DOORBELL_RANGE_UPPER, CP_DOORBELL_OFFSET_MASK);
    }
  }
  // buf_mask is the last index, so the loop includes it and covers the whole ring. Old packets are
  // overwritten before the engine is let go.
  for (u32 i = 0; i <= ring->buf_mask; ++i) ring->ring[i] = ring->funcs->nop;
  // Start the engine with the clear-state preamble.
  WREG32(mmCP_MAX_CONTEXT, adev->gfx.config.max_hw_contexts - 1);
  WREG32(mmCP_ENDIAN_SWAP, 0);
  WREG32(mmCP_DEVICE_ID, 1);
  // The engine is released while the ring holds only no-ops and both pointers are 0, so it has
  // nothing to fetch until the commit below.
  gfx_v8_0_cp_gfx_enable(adev, true);
  const int r = zeduve_ring_alloc(ring, gfx_v8_0_get_csb_size(adev) + 4);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
  } else {
    auto put = [ring](u32 v) { zeduve_ring_write(ring, v); };
    put(0xC0004A00);
    put(0x20000000);
    put(0xC0012800);
    put(0x80000000);
    put(0x80000000);
    gfx_v8_0_for_each_cs_dword(put);
    // The same packet form as the extents: a count of 2 stands for one offset and two values. It
    // follows them so that this chip's own raster configuration is the one left in force.
    put(0xC0026900);
    put(mmPA_SC_RASTER_CONFIG - 0xA000);
    put(adev->gfx.config.rb_config[0][0].raster_config);
    put(adev->gfx.config.rb_config[0][0].raster_config_1);
    put(0xC0004A00);
    put(0x30000000);
    put(0xC0001200);
    put(0);
    put(0xC0021100);
    put(3);
    put(0x8000);
    put(0x8000);
    // The engine sees nothing of the preamble until this commit, so it is handed over as a whole.
    zeduve_ring_commit(ring);
  }
  ring->sched.ready = true;
  return 0;
}

// --- Queue descriptors ----------------------------------------------------------------------

int gfx_v8_0_mqd_init(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  u32* m = static_cast<u32*>(ring->mqd_ptr);
  // Descriptor fields are addressed by the register they mirror, and gfx_v8_0_mqd_commit uses the
  // same mapping to write them back.
  auto set = [m](u32 reg, u32 v) { m[mqd_dword_of(reg)] = v; };
  // These reads return the state of the queue selected through SRBM; without the selection,
  // another queue's settings would end up in this descriptor.
  auto cur = [adev](u32 reg) { return RREG32(reg); };
  m[0] = kMqdHeader;
  m[11] = 1;
  m[23] = m[24] = m[26] = m[27] = 0xFFFFFFFF;
  m[32] = 3;
  const u64 mqd = ring->mqd_gpu_addr;
  // The mask lies in the same buffer as the descriptor, and mqd_clear sets it to all ones.
  const u64 cu_mask = mqd + kMqdDynamicCuMaskByte;
  m[126] = static_cast<u32>(cu_mask);
  m[127] = static_cast<u32>(cu_mask >> 32);
  // Only the KIQ is marked active in its descriptor, because the driver programs it directly. The
  // compute queues stay inactive until the KIQ maps them.
  const bool kiq = ring->funcs->type == ZEDUVE_RING_TYPE_KIQ;
  const bool high = !kiq && zeduve_gfx_is_high_priority_compute_queue(adev, ring);
  set(mmCP_MQD_BASE_ADDR, static_cast<u32>(mqd) & ~3u);
  set(mmCP_MQD_BASE_ADDR_HI, static_cast<u32>(mqd >> 32));
  set(mmCP_HQD_ACTIVE, kiq ? 1 : 0);
  set(mmCP_HQD_VMID, 0);
  set(mmCP_HQD_PERSISTENT_STATE, (cur(mmCP_HQD_PERSISTENT_STATE) & ~0x3FF00u) | 0x53u << 8);
  set(mmCP_HQD_PIPE_PRIORITY, high ? 2 : 0);
  set(mmCP_HQD_QUEUE_PRIORITY, high ? 15 : 0);
  set(mmCP_HQD_QUANTUM, cur(mmCP_HQD_QUANTUM));
  // Held in units of 256 bytes and split over two registers, as is the EOP base further down.
  const u64 pq = ring->gpu_addr >> 8;
  set(mmCP_HQD_PQ_BASE, static_cast<u32>(pq));
  set(mmCP_HQD_PQ_BASE_HI, static_cast<u32>(pq >> 32));
  set(mmCP_HQD_PQ_RPTR, cur(mmCP_HQD_PQ_RPTR));
  const u64 rptr = wb_gpu(adev, ring->rptr_offs), wptr = wb_gpu(adev, ring->wptr_offs);
  set(mmCP_HQD_PQ_RPTR_REPORT_ADDR, static_cast<u32>(rptr) & ~3u);
  set(mmCP_HQD_PQ_RPTR_REPORT_ADDR_HI, static_cast<u32>(rptr >> 32) & 0xFFFF);
  set(mmCP_HQD_PQ_WPTR_POLL_ADDR, static_cast<u32>(wptr) & ~3u);
  set(mmCP_HQD_PQ_WPTR_POLL_ADDR_HI, static_cast<u32>(wptr >> 32) & 0xFFFF);
  set(mmCP_HQD_PQ_DOORBELL_CONTROL,
      ring->use_doorbell ? (cur(mmCP_HQD_PQ_DOORBELL_CONTROL) & CP_HQD_PQ_DOORBELL_CONTROL_KEEP) |
                               (ring->doorbell_index << 2 & CP_DOORBELL_OFFSET_MASK) | CP_DOORBELL_EN
                         : 0);
  ring->wptr = 0;
  set(mmCP_HQD_PQ_WPTR, 0);
  // The size field holds the power of two of the dword count, minus one: 4096 bytes are 1024
  // dwords, which gives 10 - 1 = 9.
  const u32 qsize = order_base_2(ring->ring_size / 4) - 1;
  set(mmCP_HQD_PQ_CONTROL, (cur(mmCP_HQD_PQ_CONTROL) & ~(0x3Fu | 0x3F00u | 0x30000000u)) | qsize |
                               CP_HQD_PQ_CONTROL_PRIV_KERNEL);
  set(mmCP_HQD_IB_CONTROL, cur(mmCP_HQD_IB_CONTROL) | 0x18300000);
  set(mmCP_HQD_IQ_TIMER, cur(mmCP_HQD_IQ_TIMER) | 0x18000000);
  set(mmCP_MQD_CONTROL, cur(mmCP_MQD_CONTROL) & ~0xFu);
  const u64 eop = ring->eop_gpu_addr >> 8;
  set(mmCP_HQD_EOP_BASE_ADDR, static_cast<u32>(eop));
  set(mmCP_HQD_EOP_BASE_ADDR_HI, static_cast<u32>(eop >> 32));
  set(mmCP_HQD_EOP_CONTROL, (cur(mmCP_HQD_EOP_CONTROL) & ~0x3Fu) | 9);
  // These registers keep what the hardware holds. Left at zero from the clear, they would be
  // overwritten with zeros when the descriptor is loaded.
  static constexpr u32 kept[] = {mmCP_HQD_EOP_RPTR, mmCP_HQD_EOP_WPTR, mmCP_HQD_EOP_EVENTS,
                                 mmCP_HQD_CTX_SAVE_BASE_ADDR, mmCP_HQD_CTX_SAVE_BASE_ADDR_HI,
                                 mmCP_HQD_CNTL_STACK_OFFSET, mmCP_HQD_CNTL_STACK_SIZE, mmCP_HQD_WG_STATE_OFFSET,
                                 mmCP_HQD_CTX_SAVE_SIZE, mmCP_HQD_ERROR, mmCP_HQD_EOP_WPTR_MEM, mmCP_HQD_EOP_DONES};
  for (u32 r : kept) set(r, cur(r));
  set(mmCP_HQD_CTX_SAVE_CONTROL, cur(mmCP_HQD_CTX_SAVE_CONTROL) | 6);
  return 0;
}

void gfx_v8_0_mqd_commit(zeduve_device* adev, const u32* mqd) {
  auto put = [adev, mqd](u32 reg) { WREG32(reg, mqd[mqd_dword_of(reg)]); };
  // Write-pointer polling is switched off through bit 31 before any queue register changes.
  WREG32(mmCP_PQ_WPTR_POLL_CNTL, RREG32(mmCP_PQ_WPTR_POLL_CNTL) & ~(1u << 31));
  // The ranges assume that the registers between the two names are consecutive and that each has a
  // place in the descriptor.
  for (u32 r = mmCP_HQD_VMID; r <= mmCP_HQD_EOP_CONTROL; ++r) put(r);
  // Vivur's EOP read and write pointers are left as the hardware has them.
  if (adev->asic_type != CHIP_VIVUR) {
    put(mmCP_HQD_EOP_RPTR);
    put(mmCP_HQD_EOP_WPTR);
    put(mmCP_HQD_EOP_WPTR_MEM);
  }
  for (u32 r = mmCP_HQD_EOP_EVENTS; r <= mmCP_HQD_ERROR; ++r) put(r);
  // This range is written last because it ends with CP_HQD_ACTIVE, so the queue turns active only
  // when its other registers are in place.
  for (u32 r = mmCP_MQD_BASE_ADDR; r <= mmCP_HQD_ACTIVE; ++r) put(r);
}

namespace {

// After the clear, the two dynamic masks are set to all ones. Because this wipes the whole
// descriptor, it has to run before gfx_v8_0_mqd_init.
void mqd_clear(zeduve_ring* ring) {
  u8* m = static_cast<u8*>(ring->mqd_ptr);
  memset(m, 0, kMqdBytes);
  *reinterpret_cast<u32*>(m + kMqdDynamicCuMaskByte) = 0xFFFFFFFF;
  *reinterpret_cast<u32*>(m + kMqdDynamicRbMaskByte) = 0xFFFFFFFF;
}

// On success the buffer stays reserved and mapped until mqd_unmap. On failure neither is left
// behind, so callers can return at once.
int mqd_map(zeduve_device* adev, zeduve_ring* ring) {
  int r = zeduve_bo_reserve(ring->mqd_obj, false);
  if (r) return r;
  r = zeduve_bo_kmap(ring->mqd_obj, &ring->mqd_ptr);
  if (r) zeduve_bo_unreserve(ring->mqd_obj);
  (void)adev;
  return r;
}

void mqd_unmap(zeduve_ring* ring) {
  zeduve_bo_kunmap(ring->mqd_obj);
  // Cleared so that a stale CPU address is not kept between mappings; each resume maps the
  // descriptor afresh.
  ring->mqd_ptr = nullptr;
  zeduve_bo_unreserve(ring->mqd_obj);
}

void ring_fill_nops(zeduve_ring* ring) {
  for (u32 i = 0; i <= ring->buf_mask; ++i) ring->ring[i] = ring->funcs->nop;
}

}  // namespace

int gfx_v8_0_kiq_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.kiq.ring;
  int r = mqd_map(adev, ring);
  if (r) return r;
  u32 v = RREG32(mmRLC_CP_SCHEDULERS);
  // The low byte names the KIQ's queue: ME 2, pipe 1, queue 0 gives 0x48. It is written once as it
  // is and then again with bit 7 set, 0xC8.
  v = (v & ~0xFFu) | ring->me << 5 | ring->pipe << 3 | ring->queue;
  WREG32(mmRLC_CP_SCHEDULERS, v);
  WREG32(mmRLC_CP_SCHEDULERS, v | 0x80);
  // The last backup slot belongs to the KIQ, while the compute rings use the slots by ring number
  // from 0.
  void* backup = adev->gfx.mec.mqd_backup[ZEDUVE_MAX_MQD_BACKUP - 1];
  // After a GPU reset the saved descriptor is put back and loaded, instead of being built from
  // registers that the reset may have changed.
  if (adev->in_gpu_reset) {
    if (backup) memcpy(ring->mqd_ptr, backup, kMqdBytes);
    ring->wptr = 0;
    ring_fill_nops(ring);
    // The selection redirects the queue registers for the whole device, so it is made under the
    // mutex and returned to 0 before the mutex is released.
    mutex_lock(&adev->srbm_mutex);
    vi_srbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
    gfx_v8_0_mqd_commit(adev, static_cast<const u32*>(ring->mqd_ptr));
    vi_srbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
  } else {
    mqd_clear(ring);
    mutex_lock(&adev->srbm_mutex);
    vi_srbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
    gfx_v8_0_mqd_init(ring);
    gfx_v8_0_mqd_commit(adev, static_cast<const u32*>(ring->mqd_ptr));
    vi_srbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
    // The copy is taken after the descriptor is complete, for the reset path above to restore.
    if (backup) memcpy(backup, ring->mqd_ptr, kMqdBytes);
  }
  mqd_unmap(ring);
  ring->sched.ready = true;
  return 0;
}

u64 gfx_v8_0_kcq_queue_mask(zeduve_device* adev) {
  u64 mask = 0;
  for (u32 i = 0; i < ZEDUVE_MAX_COMPUTE_QUEUES; ++i) {
    if (!zeduve_gfx_bitmap_test(adev->gfx.mec.queue_bitmap, i)) continue;
    // The mask has 64 bits and a wider shift would be undefined, so the loop stops at the first
    // enabled queue beyond them and keeps the bits found so far.
    if (i >= 64) {
      WARN_ON(true);
      DRM_ERROR("Invalid KCQ enabled: %d\n", i);
      break;
    }
    mask |= 1ull << i;
  }
  return mask;
}

int gfx_v8_0_kcq_resume(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // The compute engines must be running before the KIQ can process the mapping packets submitted
  // at the end.
  gfx_v8_0_cp_compute_enable(adev, true);
  for (u32 i = 0; i < g.num_compute_rings; ++i) {
    zeduve_ring* ring = &g.compute_ring[i];
    int r = mqd_map(adev, ring);
    if (r) return r;
    void* backup = g.mec.mqd_backup[i];
    // There are three cases: a first start builds and saves the descriptor, a GPU reset restores
    // the saved one and rewinds the ring, and a resume from suspend keeps the descriptor and only
    // clears the ring.
    if (!adev->in_gpu_reset && !adev->in_suspend) {
      mqd_clear(ring);
      mutex_lock(&adev->srbm_mutex);
      vi_srbm_select(adev, ring->me, ring->pipe, ring->queue, 0);
      // Unlike the KIQ's, this descriptor is not committed to the registers here. The queue is
      // selected only because the build reads its current values.
      gfx_v8_0_mqd_init(ring);
      vi_srbm_select(adev, 0, 0, 0, 0);
      mutex_unlock(&adev->srbm_mutex);
      if (backup) memcpy(backup, ring->mqd_ptr, kMqdBytes);
    } else if (adev->in_gpu_reset) {
      if (backup) memcpy(ring->mqd_ptr, backup, kMqdBytes);
      ring->wptr = 0;
      ring_fill_nops(ring);
    } else {
      ring_fill_nops(ring);
    }
    mqd_unmap(ring);
  }
  if (adev->asic_type > CHIP_VIVUR) {
    // The indexes are shifted by 2 into byte offsets. The range starts at the KIQ's doorbell and
    // ends at that of the eighth MEC ring.
    WREG32(mmCP_MEC_DOORBELL_RANGE_LOWER, adev->doorbell_index.kiq << 2);
    WREG32(mmCP_MEC_DOORBELL_RANGE_UPPER, adev->doorbell_index.mec_ring7 << 2);
  }
  WREG32(mmCP_PQ_STATUS, RREG32(mmCP_PQ_STATUS) | CP_PQ_STATUS_DOORBELL_ENABLE);
  const u64 mask = gfx_v8_0_kcq_queue_mask(adev);
  zeduve_ring* kiq = &g.kiq.ring;
  // Space is reserved once for all packets: 8 dwords for each ring and 8 for the resources packet,
  // so 8 rings need 72.
  const int r = zeduve_ring_alloc(kiq, 8 * g.num_compute_rings + 8);
  if (r) {
    DRM_ERROR("Failed to lock KIQ (%d).\n", r);
    return r;
  }
  // The resources packet goes first because it tells the KIQ which queues it may use before any of
  // them is mapped.
  gfx_v8_0_kiq_set_resources(kiq, mask);
  for (u32 i = 0; i < g.num_compute_rings; ++i) gfx_v8_0_kiq_map_queues(kiq, &g.compute_ring[i]);
  zeduve_ring_commit(kiq);
  return 0;
}

// --- Ring tests and CP resume ---------------------------------------------------------------

int gfx_v8_0_cp_test_gfx_kiq(zeduve_device* adev) {
  int r = zeduve_ring_test_helper(&adev->gfx.gfx_ring[0]);
  if (r) return r;
  return zeduve_ring_test_helper(&adev->gfx.kiq.ring);
}

void gfx_v8_0_cp_test_all_rings(zeduve_device* adev) {
  (void)gfx_v8_0_cp_test_gfx_kiq(adev);
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) (void)zeduve_ring_test_helper(&adev->gfx.compute_ring[i]);
}

// The order matters: the KIQ comes up first because mapping the compute queues depends on it, and
// the tests run once all rings are started.
int gfx_v8_0_cp_resume(zeduve_device* adev) {
  if (!gfx_v8_0_is_apu(adev)) gfx_v8_0_enable_gui_idle_interrupt(adev, false);
  int r = gfx_v8_0_kiq_resume(adev);
  if (r) return r;
  r = gfx_v8_0_cp_gfx_resume(adev);
  if (r) return r;
  r = gfx_v8_0_kcq_resume(adev);
  if (r) return r;
  r = gfx_v8_0_cp_test_gfx_kiq(adev);
  if (r) return r;
  // A failing compute ring does not fail the resume, whereas a failing graphics ring or KIQ has
  // already returned above.
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) (void)zeduve_ring_test_helper(&adev->gfx.compute_ring[i]);
  gfx_v8_0_enable_gui_idle_interrupt(adev, true);
  return 0;
}

// --- HQD dequeue and teardown -----------------------------------------------------------------

int gfx_v8_0_deactivate_hqd(zeduve_device* adev, u32 req) {
  int r = 0;
  // An inactive queue skips the request and the wait, and only has its registers cleared below.
  if (RREG32(mmCP_HQD_ACTIVE) & 1) {
    WREG32(mmCP_HQD_DEQUEUE_REQUEST, (RREG32(mmCP_HQD_DEQUEUE_REQUEST) & ~7u) | (req & 7));
    // The timeout is assumed first and replaced by 0 when the active bit drops. The wait lasts
    // about usec_timeout microseconds, one per pass.
    r = -ETIMEDOUT;
    for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
      if (!(RREG32(mmCP_HQD_ACTIVE) & 1)) {
        r = 0;
        break;
      }
      udelay(1);
    }
  }
  // The request and both pointers are cleared after a timeout as well, so the next user of the
  // queue does not start from old positions.
  WREG32(mmCP_HQD_DEQUEUE_REQUEST, 0);
  WREG32(mmCP_HQD_PQ_RPTR, 0);
  WREG32(mmCP_HQD_PQ_WPTR, 0);
  return r;
}

int gfx_v8_0_hw_fini(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  (void)zeduve_irq_put(adev, &g.priv_reg_irq, 0);
  (void)zeduve_irq_put(adev, &g.priv_inst_irq, 0);
  (void)zeduve_irq_put(adev, &g.cp_ecc_error_irq, 0);
  (void)zeduve_irq_put(adev, &g.sq_irq, 0);
  zeduve_ring* kiq = &g.kiq.ring;
  // Six dwords for each unmap packet. If the reservation fails, the queues are not unmapped but
  // the teardown carries on.
  const int r = zeduve_ring_alloc(kiq, 6 * g.num_compute_rings);
  if (r) {
    DRM_ERROR("Failed to lock KIQ (%d).\n", r);
  } else {
    // Committed by the ring test below, together with its own packet.
    for (u32 i = 0; i < g.num_compute_rings; ++i) gfx_v8_0_kiq_unmap_queues(kiq, &g.compute_ring[i]);
  }
  // The test packet sits behind the unmap packets, so its completion shows that the KIQ has got
  // past them. This must precede the compute halt, which stops the KIQ.
  if (zeduve_ring_test_helper(kiq)) DRM_ERROR("KCQ disable failed\n");
  // A virtual function ends here and leaves the engine halts and the RLC untouched.
  if (zeduve_sriov_vf(adev)) return 0;
  zeduve_gfx_rlc_enter_safe_mode(adev);
  // Zero means idle. A busy CP is left running and only logged, and the RLC is still tried
  // separately below.
  if (!gfx_v8_0_wait_for_idle(adev)) {
    gfx_v8_0_cp_gfx_enable(adev, false);
    gfx_v8_0_cp_compute_enable(adev, false);
  } else {
    dev_err(adev->dev, "zeduve: cp is busy, skip halt cp\n");
  }
  bool idle = false;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    // The whole register is compared, not one bit, so another status bit that is set also counts
    // as busy.
    if (RREG32(mmGRBM_STATUS2) == GRBM_STATUS2_IDLE) {
      idle = true;
      break;
    }
    udelay(1);
  }
  if (idle) g.rlc.funcs->stop(adev);
  else dev_err(adev->dev, "zeduve: rlc is busy, skip halt rlc\n");
  // Reached whether or not the CP and RLC were stopped, so that entering the mode above is always
  // matched by leaving it.
  zeduve_gfx_rlc_exit_safe_mode(adev);
  return 0;
}

int gfx_v8_0_suspend(zeduve_device* adev) { return gfx_v8_0_hw_fini(adev); }

}  // namespace orv
