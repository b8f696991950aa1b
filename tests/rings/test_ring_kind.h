// The test ring kind on the GPU model's generic ring engine: its packet
// table, a ring with its engine, and the interrupt handler that processes
// the ring fences the engine reports.  Used by the ring tests and the ring
// benchmark.
#pragma once

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_test_engine.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/ring_engine.h"

namespace rt {

using namespace orv;
namespace te = orv::test_engine;

constexpr u32 kLine0 = 11;   // interrupt line of queue 0; queue q uses kLine0 + q

// --- the test ring kind ------------------------------------------------------------

inline u64 te_get_rptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  return RREG32(te::reg(ring->me, te::RB_RPTR));
}
inline u64 te_get_wptr(zeduve_ring* ring) { return ring->wptr; }
inline void te_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  WREG32(te::reg(ring->me, te::RB_WPTR), static_cast<u32>(ring->wptr & ring->buf_mask));
}
inline void te_emit_ib(zeduve_ring* ring, zeduve_job*, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, te::header(te::OP_IB, 3));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
}
inline void te_emit_fence(zeduve_ring* ring, u64 addr, u64 seq, u32 flags) {
  zeduve_ring_write(ring, te::header(te::OP_FENCE, 4));
  zeduve_ring_write(ring, static_cast<u32>(addr));
  zeduve_ring_write(ring, static_cast<u32>(addr >> 32));
  zeduve_ring_write(ring, static_cast<u32>(seq));
  zeduve_ring_write(ring, flags & ZEDUVE_FENCE_FLAG_INT ? te::FENCE_INT : 0);
}
// Programs the queue: ring base and size, read-pointer write-back.
inline int te_test_ring(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u64 rptr_addr = adev->wb.gpu_addr + 4ull * ring->rptr_offs;
  WREG32(te::reg(ring->me, te::RB_BASE_LO), static_cast<u32>(ring->gpu_addr));
  WREG32(te::reg(ring->me, te::RB_BASE_HI), static_cast<u32>(ring->gpu_addr >> 32));
  u32 log2 = 0;
  while ((1u << log2) < ring->ring_size / 4) ++log2;
  WREG32(te::reg(ring->me, te::RB_CNTL), log2);
  WREG32(te::reg(ring->me, te::RB_RPTR_ADDR_LO), static_cast<u32>(rptr_addr));
  WREG32(te::reg(ring->me, te::RB_RPTR_ADDR_HI), static_cast<u32>(rptr_addr >> 32));
  ring->wptr = te_get_rptr(ring);
  return 0;
}

inline constexpr zeduve_ring_funcs te_funcs = {
    .type = ZEDUVE_RING_TYPE_GFX,
    .align_mask = 0xf,
    .nop = te::NOP,
    .support_64bit_ptrs = false,
    .get_rptr = te_get_rptr,
    .get_wptr = te_get_wptr,
    .set_wptr = te_set_wptr,
    .emit_frame_size = te::FENCE_DW,
    .emit_ib_size = te::IB_DW,
    .emit_ib = te_emit_ib,
    .emit_fence = te_emit_fence,
    .test_ring = te_test_ring,
    .insert_nop = zeduve_ring_insert_nop,
    .pad_ib = zeduve_ring_generic_pad_ib,
};

// The IB test: one IB of one NOP and its fence, waited for `timeout` ticks.
inline int te_test_ib(zeduve_ring* ring, long timeout) {
  zeduve_device* adev = ring->adev;
  zeduve_ib ib{};
  int r = zeduve_ib_get(adev, nullptr, 256, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) return r;
  ib.ptr[0] = te::NOP;
  ib.length_dw = 1;
  dma_fence* f = nullptr;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (!r) {
    const long t = dma_fence_wait_timeout(f, false, timeout);
    r = t == 0 ? -ETIMEDOUT : t < 0 ? static_cast<int>(t) : 0;
  }
  zeduve_ib_free(adev, &ib, f);
  dma_fence_put(f);
  return r;
}

// The test kind with its IB test, for the device-wide IB tests (kept out of
// te_funcs so that the device's delayed IB tests leave the other ring tests'
// rings alone).
inline constexpr zeduve_ring_funcs te_ib_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.test_ib = te_test_ib;
  return f;
}();

// The same kind with room for a user fence in each frame (submissions of
// programs).
inline constexpr zeduve_ring_funcs te_cs_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.emit_frame_size = 2 * te::FENCE_DW;
  return f;
}();

// --- the test copy engine -----------------------------------------------------------
// The same queue as a copy engine: buffer-move functions that emit the test
// engine's copy and fill packets, with the per-packet limits of a chosen
// copy-engine generation, and IBs padded to 8 dwords as copy engines pad
// them.

inline void te_emit_copy(zeduve_ib* ib, u64 src, u64 dst, u32 bytes, bool tmz) {
  u32* p = ib->ptr + ib->length_dw;
  p[0] = te::header(te::OP_COPY, te::COPY_DW - 1);
  p[1] = static_cast<u32>(src);
  p[2] = static_cast<u32>(src >> 32);
  p[3] = static_cast<u32>(dst);
  p[4] = static_cast<u32>(dst >> 32);
  p[5] = bytes;
  p[6] = tmz ? te::COPY_TMZ : 0;
  ib->length_dw += te::COPY_DW;
}
inline void te_emit_fill(zeduve_ib* ib, u32 pattern, u64 dst, u32 bytes) {
  u32* p = ib->ptr + ib->length_dw;
  p[0] = te::header(te::OP_FILL, te::FILL_DW - 1);
  p[1] = static_cast<u32>(dst);
  p[2] = static_cast<u32>(dst >> 32);
  p[3] = pattern;
  p[4] = bytes;
  ib->length_dw += te::FILL_DW;
}
inline void te_pad_ib8(zeduve_ring*, zeduve_ib* ib) {
  while (ib->length_dw & 7) ib->ptr[ib->length_dw++] = te::NOP;
}

// Limits of the SDMA 3.0 and SDMA 4.0 generations.
inline constexpr zeduve_buffer_funcs te_buffer_funcs_v3 = {0x3fffe0, te::COPY_DW, te_emit_copy,
                                                           0x3fffe0, te::FILL_DW, te_emit_fill};
inline constexpr zeduve_buffer_funcs te_buffer_funcs_v4 = {0x400000, te::COPY_DW, te_emit_copy,
                                                           0x400000, te::FILL_DW, te_emit_fill};

inline constexpr zeduve_ring_funcs te_copy_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.type = ZEDUVE_RING_TYPE_SDMA;
  f.align_mask = 0x7;
  f.pad_ib = te_pad_ib8;
  return f;
}();

// --- rings on the board ------------------------------------------------------------

struct TestRing {
  zeduve_ring ring{};
  std::unique_ptr<sim::RingEngine> engine;
  drm_gpu_scheduler* list[1] = {};
  u64 irqs_seen = 0;
};

inline TestRing* irq_rings[te::kMaxQueues];

inline irqreturn_t ring_irq(int line, void*) {
  // The runtime also calls handlers from its line poll; like an interrupt
  // status register, the engine's count of raised interrupts says whether
  // this queue interrupted at all.
  TestRing* t = irq_rings[static_cast<u32>(line) - kLine0];
  if (!t || t->engine->irqs_raised() == t->irqs_seen) return IRQ_NONE;
  t->irqs_seen = t->engine->irqs_raised();
  zeduve_fence_process(&t->ring);
  return IRQ_HANDLED;
}

// Starts test ring `i` (queue i, line kLine0 + i) on the board's GPU: its
// engine, the ring with its fence driver and (unless `with_scheduler` is
// false) its scheduler in the device's list of the kind, and the interrupt
// handler.  0 or the first error.  Runs on a driver thread.
inline int start_test_ring(sim::Machine& machine, sim::Gpu& gpu, zeduve_device* adev, TestRing& t, int i,
                           u32 max_dw, const zeduve_ring_funcs* funcs, bool with_scheduler) {
  t.engine = std::make_unique<sim::RingEngine>(machine, gpu, u32(i), kLine0 + u32(i));
  t.ring.funcs = funcs;
  t.ring.me = u32(i);
  t.ring.no_scheduler = !with_scheduler;
  orv::snprintf(t.ring.name, sizeof(t.ring.name), "test%d", i);
  int r = zeduve_ring_init(adev, &t.ring, max_dw, nullptr, 0, 1, nullptr);
  if (!r) r = zeduve_ring_test_helper(&t.ring);
  if (r) return r;
  if (!with_scheduler) t.ring.sched.ready = true;
  t.list[0] = &t.ring.sched;
  irq_rings[i] = &t;
  return request_irq(int(kLine0) + i, ring_irq, 0, t.ring.name, &t);
}

// Takes test ring `i` down again: scheduler, fences, interrupt handler, ring.
inline void stop_test_ring(zeduve_device* adev, TestRing& t, int i) {
  if (t.ring.sched.ops) drm_sched_fini(&t.ring.sched);
  zeduve_fence_driver_force_completion(&t.ring);
  free_irq(int(kLine0) + i, &t);
  irq_rings[i] = nullptr;
  for (u32 s = 0; s <= t.ring.fence_drv.num_fences_mask; ++s) {
    dma_fence_put(t.ring.fence_drv.fences[s]);
    t.ring.fence_drv.fences[s] = nullptr;
  }
  kfree(t.ring.fence_drv.fences);
  t.ring.fence_drv.fences = nullptr;
  del_timer_sync(&t.ring.fence_drv.fallback_timer);
  zeduve_ring_fini(&t.ring);
  adev->rings[t.ring.idx] = nullptr;
  adev->num_rings--;
}

}  // namespace rt
