// Rings, ring fences, indirect buffers, fence collections and jobs: how work
// reaches a GPU engine queue and how the driver learns that it is done.
//
// A ring is a power-of-two buffer of dwords the driver fills between a
// reserve and a commit; the engine consumes it up to the write pointer.  Each
// ring has a fence driver (sequence numbers written back by the engine), a job
// scheduler, and a constant per-kind packet table.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"   // the IP kinds (ZEDUVE_HW_IP_*)
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/types.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring_types.h"

namespace orv {

struct zeduve_job;
struct zeduve_ib;
struct zeduve_irq_src;
struct zeduve_cs_parser;
struct dma_resv;


// --- rings ------------------------------------------------------------------------

[[nodiscard]] int zeduve_ring_init(zeduve_device* adev, zeduve_ring* ring, u32 max_dw, zeduve_irq_src* irq_src,
                                   u32 irq_type, u32 hw_prio, drm_sched_atomic* sched_score);
void zeduve_ring_fini(zeduve_ring* ring);
[[nodiscard]] int zeduve_ring_alloc(zeduve_ring* ring, u32 ndw);
void zeduve_ring_commit(zeduve_ring* ring);
void zeduve_ring_undo(zeduve_ring* ring);
void zeduve_ring_insert_nop(zeduve_ring* ring, u32 count);
void zeduve_ring_generic_pad_ib(zeduve_ring* ring, zeduve_ib* ib);
void zeduve_ring_emit_reg_write_reg_wait_helper(zeduve_ring* ring, u32 reg0, u32 reg1, u32 ref, u32 mask);
bool zeduve_ring_soft_recovery(zeduve_ring* ring, u32 vmid, dma_fence* fence);
int zeduve_ring_test_helper(zeduve_ring* ring);
// True while the ring holds more dwords than its reserve allowed; the write
// that overran was dropped and the commit undoes the whole submission.
inline bool zeduve_ring_overrun(const zeduve_ring* ring) { return ring->count_dw < 0; }

// One dword into the current reserve.  A write past the reserve is refused:
// it would overwrite commands the engine has not read yet.
void zeduve_ring_write_overrun(zeduve_ring* ring);
inline void zeduve_ring_write(zeduve_ring* ring, u32 v) {
  if (ring->count_dw <= 0) {
    zeduve_ring_write_overrun(ring);
    return;
  }
  ring->ring[ring->wptr & ring->buf_mask] = v;
  ring->wptr = (ring->wptr + 1) & ring->ptr_mask;
  ring->count_dw--;
}

// --- ring fences ------------------------------------------------------------------

int zeduve_fence_slab_init();
void zeduve_fence_slab_fini();
int zeduve_fence_driver_sw_init(zeduve_device* adev);
[[nodiscard]] int zeduve_fence_driver_init_ring(zeduve_ring* ring, u32 num_hw_submission,
                                                drm_sched_atomic* sched_score);
int zeduve_fence_driver_start_ring(zeduve_ring* ring, zeduve_irq_src* irq_src, u32 irq_type);
[[nodiscard]] int zeduve_fence_emit(zeduve_ring* ring, dma_fence** f, zeduve_job* job, u32 flags);
[[nodiscard]] int zeduve_fence_emit_polling(zeduve_ring* ring, u32* s, u32 timeout);
bool zeduve_fence_process(zeduve_ring* ring);
s32 zeduve_fence_wait_polling(zeduve_ring* ring, u32 wait_seq, s32 timeout);
int zeduve_fence_wait_empty(zeduve_ring* ring);
// The same for at most `timeout` ticks: the ticks left, at least 1 (all of
// `timeout` when there is nothing to wait for), 0 when the last fence is
// still unsignalled at the bound, or a negative error.
long zeduve_fence_wait_empty_timeout(zeduve_ring* ring, long timeout);
// The bound, in ticks, of a wait for rings to run dry that a GPU reset may
// have to wait behind (a wait under a lock the reset takes, or in a job
// run, which the reset parks): half the shortest job time-out among the
// device's rings with a ready scheduler, at most 5 s.
long zeduve_fence_idle_bound(zeduve_device* adev);
u32 zeduve_fence_count_emitted(zeduve_ring* ring);
void zeduve_fence_driver_force_completion(zeduve_ring* ring);
// Drops the fences embedded in jobs from the ring's slots (a GPU reset keeps
// them with their jobs for the resubmission).
void zeduve_fence_driver_clear_job_fences(zeduve_ring* ring);
void zeduve_fence_driver_hw_init(zeduve_device* adev);
void zeduve_fence_driver_hw_fini(zeduve_device* adev);
void zeduve_fence_driver_sw_fini(zeduve_device* adev);
extern const dma_fence_ops zeduve_fence_ops;
// Ring fences taken from the "zeduve_fence" cache and not yet released.
s32 zeduve_fence_live();

// Enable references on a ring's interrupt source (the interrupt sources own them).
int zeduve_irq_get(zeduve_device* adev, zeduve_irq_src* src, u32 type);
int zeduve_irq_put(zeduve_device* adev, zeduve_irq_src* src, u32 type);

// --- sub-allocated pools ------------------------------------------------------------

// One piece of a pool.
struct zeduve_sa_bo {
  list_head olist;              // in the manager's allocation list
  list_head flist;              // in a fence list once freed with an unsignalled fence
  zeduve_sa_manager* manager;
  u32 soffset;
  u32 eoffset;
  dma_fence* fence;             // the guarding fence (a reference) or none
};
[[nodiscard]] int zeduve_sa_bo_manager_init(zeduve_device* adev, zeduve_sa_manager* m, u32 size, u32 align,
                                            u32 domain);
void zeduve_sa_bo_manager_fini(zeduve_device* adev, zeduve_sa_manager* m);
[[nodiscard]] int zeduve_sa_bo_new(zeduve_sa_manager* m, zeduve_sa_bo** sa_bo, u32 size, u32 align);
void zeduve_sa_bo_free(zeduve_device* adev, zeduve_sa_bo** sa_bo, dma_fence* fence);
u64 zeduve_sa_bo_gpu_addr(const zeduve_sa_bo* sa_bo);
void* zeduve_sa_bo_cpu_addr(const zeduve_sa_bo* sa_bo);
// Frees every freed piece whose fence has signalled, wherever it lies
// (allocations reclaim only in ring order); for leak checks.
void zeduve_sa_bo_reclaim_signalled(zeduve_sa_manager* m);
// Byte offset and size of a piece within its pool.
u32 zeduve_sa_bo_offset(const zeduve_sa_bo* sa_bo);
u32 zeduve_sa_bo_size(const zeduve_sa_bo* sa_bo);

// --- indirect buffers --------------------------------------------------------------

struct zeduve_ib {
  zeduve_sa_bo* sa_bo;
  u32 length_dw;
  u64 gpu_addr;
  u32* ptr;
  u32 flags;
};

[[nodiscard]] int zeduve_ib_get(zeduve_device* adev, void* vm, u32 size, zeduve_ib_pool_type pool, zeduve_ib* ib);
void zeduve_ib_free(zeduve_device* adev, zeduve_ib* ib, dma_fence* f);
[[nodiscard]] int zeduve_ib_schedule(zeduve_ring* ring, u32 num_ibs, zeduve_ib* ibs, zeduve_job* job,
                                     dma_fence** f);
int zeduve_ib_pool_init(zeduve_device* adev);
void zeduve_ib_pool_fini(zeduve_device* adev);
int zeduve_ib_ring_tests(zeduve_device* adev);

}  // namespace orv
