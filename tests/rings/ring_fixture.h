// Test rings on the GPU model's generic ring engine: a booted board, the
// test ring kind's packet table, and an interrupt handler that processes the
// ring fences the engine reports.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/rings/test_ring_kind.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/ring_engine.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"
#include "tests/support/call_ref.h"

namespace rt {

// Lets virtual time pass on the calling thread until cond holds.
inline bool wait_until(orvtest::CallRef<bool()> cond, int ticks = 2000) {
  for (int i = 0; i < ticks && !cond(); ++i) schedule_timeout_uninterruptible(1);
  return cond();
}

inline bool signalled(dma_fence* f) { return dma_fence_test_flag(f, DMA_FENCE_FLAG_SIGNALED_BIT); }

// Pool space freed against a fence keeps a reference to it (and so to the
// job behind it) until the pool reclaims the space; allocations reclaim in
// ring order only, so the pools are swept for every signalled piece.  Then
// the deferred frees run.
inline void reclaim(zeduve_device* adev) {
  for (auto& pool : adev->ib_pools)
    if (pool.bo) zeduve_sa_bo_reclaim_signalled(&pool);
  rcu_barrier();
}

// Makes `n` test rings (queue i, line kLine0 + i) on the booted board with
// the given kind and scheduler time-out (ticks); each ring's scheduler joins
// the device's list of its kind.  Runs on the board's kernel thread.
inline void make_rings(zt::Board& board, TestRing* rings, int n, u32 max_dw, long timeout_ticks,
                       const zeduve_ring_funcs* funcs, bool with_scheduler) {
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << board.machine->board();
  ASSERT_EQ(drm_sched_fence_slab_init(), 0);
  adev->gfx_timeout = timeout_ticks;
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(start_test_ring(*board.machine, *board.gpu, adev, rings[i], i, max_dw, funcs, with_scheduler), 0);
}

// Takes the rings of make_rings down again (pool space reclaimed first).
inline void take_rings_down(zeduve_device* adev, TestRing* rings, int n) {
  reclaim(adev);
  for (int i = n - 1; i >= 0; --i) stop_test_ring(adev, rings[i], i);
  adev->gpu_sched[ZEDUVE_RING_TYPE_GFX][1].num_scheds = 0;
  rcu_barrier();
}

class Rings : public ::testing::Test {
 protected:
  // The board's copy engines stay a test block: the test rings are the
  // device's first rings, as the ring tests here expect.
  Rings() { orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SDMA; }
  zt::Board board;
  TestRing rings[2];
  u32 max_dw = 256;

  // Boots the board, makes `n` test rings with the given kind and engine
  // latency, runs fn, then takes the rings down.
  void run(orvtest::CallRef<void(zeduve_device*)> fn, int n = 2, long timeout_ticks = 1000,
           const zeduve_ring_funcs* funcs = &te_funcs, bool with_scheduler = true) {
    board.run([&] {
      make_rings(board, rings, n, max_dw, timeout_ticks, funcs, with_scheduler);
      if (::testing::Test::HasFatalFailure()) return;
      zeduve_device* adev = zt::Board::adev();
      fn(adev);
      take_rings_down(adev, rings, n);
    });
  }
};

// A kernel job with one IB of `nops` NOP packets.
inline zeduve_job* nop_job(zeduve_device* adev, u32 nops = 4) {
  zeduve_job* job = nullptr;
  EXPECT_EQ(zeduve_job_alloc_with_ib(adev, 256, ZEDUVE_IB_POOL_DIRECT, &job), 0);
  if (!job) return nullptr;
  for (u32 i = 0; i < nops; ++i) job->ibs[0].ptr[i] = te::NOP;
  job->ibs[0].length_dw = nops;
  return job;
}

// The ring sequence a scheduled job's hardware fence got, 0 before it ran.
inline u64 ring_seq(dma_fence* finished) {
  drm_sched_fence* sf = drm_sched_fence_from_fence(finished);
  return sf && sf->parent ? sf->parent->seqno : 0;
}

// Submits one job from entity e for owner; its finished fence with a
// reference.
inline dma_fence* submit(zeduve_device* adev, drm_sched_entity* e, void* owner = nullptr) {
  zeduve_job* job = nop_job(adev);
  dma_fence* f = nullptr;
  EXPECT_EQ(zeduve_job_submit(job, e, owner, &f), 0);
  return f;
}

// Emits one fence (no job) on the ring and commits.
inline int emit_fence(zeduve_ring* ring, dma_fence** f) {
  if (int r = zeduve_ring_alloc(ring, 16)) return r;
  const int r = zeduve_fence_emit(ring, f, nullptr, 0);
  if (r) {
    zeduve_ring_undo(ring);
    return r;
  }
  zeduve_ring_commit(ring);
  return 0;
}

}  // namespace rt
