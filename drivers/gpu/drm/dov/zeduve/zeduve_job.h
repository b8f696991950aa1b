// Fence collections and jobs: what a piece of GPU work waits for, and the
// unit of work that passes through a ring's job scheduler.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace orv {

// --- fence collections -----------------------------------------------------------

// The collection record is in zeduve_ids.h.

enum zeduve_sync_mode : u32 {
  ZEDUVE_SYNC_ALWAYS = 0,
  ZEDUVE_SYNC_NE_OWNER = 1,
  ZEDUVE_SYNC_EQ_OWNER = 2,
  ZEDUVE_SYNC_EXPLICIT = 3,
};
inline void* const ZEDUVE_FENCE_OWNER_UNDEFINED = nullptr;
inline void* const ZEDUVE_FENCE_OWNER_VM = reinterpret_cast<void*>(1);
inline void* const ZEDUVE_FENCE_OWNER_KCD = reinterpret_cast<void*>(2);

void zeduve_sync_create(zeduve_sync* sync);
[[nodiscard]] int zeduve_sync_add_fence(zeduve_sync* sync, dma_fence* f);
[[nodiscard]] int zeduve_sync_vm_fence(zeduve_sync* sync, dma_fence* fence);
// Adds the fences of a reservation object that matter for (mode, owner);
// -22 for none.  The caller holds the reservation.
[[nodiscard]] int zeduve_sync_resv(zeduve_device* adev, zeduve_sync* sync, dma_resv* resv, u32 mode, void* owner);
bool zeduve_sync_fence_relevant(zeduve_device* adev, dma_fence* f, u32 mode, void* owner);
dma_fence* zeduve_sync_peek_fence(zeduve_sync* sync, zeduve_ring* ring);
dma_fence* zeduve_sync_get_fence(zeduve_sync* sync);
[[nodiscard]] int zeduve_sync_wait(zeduve_sync* sync, bool intr);
// Adds every unsignalled fence of source to clone and frees source's
// signalled entries; clone takes source's last page-table update fence.
[[nodiscard]] int zeduve_sync_clone(zeduve_sync* source, zeduve_sync* clone);
void zeduve_sync_free(zeduve_sync* sync);
int zeduve_sync_init();
void zeduve_sync_fini();
// Entries of the "zeduve_sync" cache now allocated (for leak checks).
s32 zeduve_sync_live();
// Bucket of a fence context.
inline u32 zeduve_sync_bucket(u64 context) { return (static_cast<u32>(context) * 0x61C88647u) >> 28; }

// --- jobs ------------------------------------------------------------------------

struct zeduve_job {
  drm_sched_job base;
  void* vm;
  zeduve_sync sync;
  zeduve_sync sched_sync;
  zeduve_ib* ibs;
  dma_fence hw_fence;
  dma_fence* external_hw_fence;
  u32 preamble_status;
  u32 preemption_status;
  u32 num_ibs;
  bool vm_needs_flush;
  u64 vm_pd_addr;
  u32 vmid;
  u32 pasid;
  u32 gds_base, gds_size, gws_base, gws_size, oa_base, oa_size;
  u32 vram_lost_counter;
  u64 uf_addr;
  u64 uf_sequence;
  u32 job_run_counter;
};

inline zeduve_job* to_zeduve_job(drm_sched_job* j) { return container_of(j, zeduve_job, base); }

extern const drm_sched_backend_ops zeduve_sched_ops;
extern int zeduve_job_hang_limit;

[[nodiscard]] int zeduve_job_alloc(zeduve_device* adev, u32 num_ibs, zeduve_job** job, void* vm);
[[nodiscard]] int zeduve_job_alloc_with_ib(zeduve_device* adev, u32 size, zeduve_ib_pool_type pool,
                                           zeduve_job** job);
void zeduve_job_free_resources(zeduve_job* job);
void zeduve_job_free(zeduve_job* job);
[[nodiscard]] int zeduve_job_submit(zeduve_job* job, drm_sched_entity* entity, void* owner, dma_fence** f);
[[nodiscard]] int zeduve_job_submit_direct(zeduve_job* job, zeduve_ring* ring, dma_fence** fence);
void zeduve_job_stop_all_jobs_on_sched(drm_gpu_scheduler* sched);
// Job records now allocated (for leak checks).
s32 zeduve_job_live();

// What the ring fences need of a job.
inline dma_fence* zeduve_job_hw_fence(zeduve_job* job) { return &job->hw_fence; }
inline u32 zeduve_job_run_counter(zeduve_job* job) { return job->job_run_counter; }
// RCU callback of an embedded ring fence: frees the whole job record.
void zeduve_job_release_hw_fence(dma_fence* f);

}  // namespace orv
