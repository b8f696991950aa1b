// Rings, ring fences, IBs, jobs and the scheduler backend on the GPU model's
// generic ring engine.
#include <string.h>

#include <vector>

#include "tests/rings/ring_fixture.h"

using namespace rt;

namespace {

// Submits one job from entity e; its finished fence with a reference.
dma_fence* submit(zeduve_device* adev, drm_sched_entity* e) {
  zeduve_job* job = nop_job(adev);
  dma_fence* f = nullptr;
  EXPECT_EQ(zeduve_job_submit(job, e, nullptr, &f), 0);
  return f;
}

void put_all(std::vector<dma_fence*>& fs) {
  for (dma_fence* f : fs) dma_fence_put(f);
  fs.clear();
}

}  // namespace

// Two entities on one ring take turns; the ring never holds more than the
// hardware-submission bound (2) of jobs, and a second ring runs its own jobs
// at the same time.
TEST_F(Rings, jobs_of_two_entities_alternate_with_at_most_two_in_flight) {
  run([&](zeduve_device* adev) {
    rings[0].engine->latency_ns = 20'000'000;   // 2 ticks per fence
    drm_sched_entity a, b, c;
    ASSERT_EQ(drm_sched_entity_init(&a, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&b, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&c, DRM_SCHED_PRIORITY_NORMAL, rings[1].list, 1, nullptr), 0);
    std::vector<dma_fence*> fa, fb, fc;
    for (int i = 0; i < 4; ++i) fa.push_back(submit(adev, &a));
    for (int i = 0; i < 4; ++i) fb.push_back(submit(adev, &b));
    for (int i = 0; i < 3; ++i) fc.push_back(submit(adev, &c));
    u32 most = 0;
    EXPECT_TRUE(wait_until([&] {
      zeduve_fence_driver& d = rings[0].ring.fence_drv;
      const u32 out = d.sync_seq - __atomic_load_n(&d.last_seq, __ATOMIC_ACQUIRE);
      if (out > most) most = out;
      return signalled(fa.back()) && signalled(fb.back()) && signalled(fc.back());
    }));
    EXPECT_EQ(most, 2u);
    // Ring 0 ran a1 b1 a2 b2 ...: sequences 1,3,5,7 for a and 2,4,6,8 for b.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ring_seq(fa[size_t(i)]), u64(2 * i + 1)) << i;
      EXPECT_EQ(ring_seq(fb[size_t(i)]), u64(2 * i + 2)) << i;
      EXPECT_EQ(fa[size_t(i)]->error, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ring_seq(fc[size_t(i)]), u64(i + 1));
    EXPECT_EQ(rings[0].engine->ibs_run(), 8u);
    EXPECT_EQ(rings[1].engine->ibs_run(), 3u);
    EXPECT_EQ(rings[0].engine->error(), "");
    put_all(fa);
    put_all(fb);
    put_all(fc);
    drm_sched_entity_destroy(&a);
    drm_sched_entity_destroy(&b);
    drm_sched_entity_destroy(&c);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 300));
  });
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
}

namespace {

// Emits one fence (no job) on the ring and commits.
int emit_fence(zeduve_ring* ring, dma_fence** f) {
  if (int r = zeduve_ring_alloc(ring, 16)) return r;
  const int r = zeduve_fence_emit(ring, f, nullptr, 0);
  if (r) {
    zeduve_ring_undo(ring);
    return r;
  }
  zeduve_ring_commit(ring);
  return 0;
}

struct Emitter {
  zeduve_ring* ring;
  dma_fence* fence = nullptr;
  bool done = false;
};

int emit_thread(void* p) {
  auto* e = static_cast<Emitter*>(p);
  EXPECT_EQ(emit_fence(e->ring, &e->fence), 0);
  e->done = true;
  return 0;
}

}  // namespace

// With 2 hardware submissions the ring has 4 fence slots: the fifth
// outstanding fence waits in emit until the first has signalled.
TEST_F(Rings, the_fifth_outstanding_fence_waits_in_emit_for_the_first) {
  run(
      [&](zeduve_device*) {
        zeduve_ring* ring = &rings[0].ring;
        EXPECT_EQ(ring->fence_drv.num_fences_mask, 3u);
        rings[0].engine->fault().stall = true;
        dma_fence* f[4] = {};
        for (auto& x : f) ASSERT_EQ(emit_fence(ring, &x), 0);
        Emitter e{ring};
        task_record* t = kthread_create(emit_thread, &e, -1, "emit5");
        ASSERT_FALSE(IS_ERR(t));
        wake_up_process(t);
        schedule_timeout_uninterruptible(20);
        EXPECT_FALSE(e.done) << "the fifth emit must wait";
        EXPECT_EQ(ring->fence_drv.sync_seq, 5u);
        rings[0].engine->kick();
        EXPECT_TRUE(wait_until([&] { return e.done; }));
        EXPECT_TRUE(signalled(f[0]));
        EXPECT_TRUE(wait_until([&] { return signalled(e.fence); }));
        for (auto* x : f) dma_fence_put(x);
        dma_fence_put(e.fence);
      },
      1, 1000, &te_funcs, false);
  EXPECT_EQ(zeduve_fence_live(), 0);
}

// Fences written without an interrupt are signalled by the fallback timer,
// 50 ticks after the wait armed it, with its warning.
TEST_F(Rings, a_lost_interrupt_is_covered_by_the_fallback_timer_with_its_warning) {
  run(
      [&](zeduve_device*) {
        zeduve_ring* ring = &rings[0].ring;
        rings[0].engine->fault().lose_irq = true;
        dma_fence* f = nullptr;
        ASSERT_EQ(emit_fence(ring, &f), 0);
        jiffies_update();
        const u32 t0 = u32(jiffies);
        EXPECT_GT(dma_fence_wait_timeout(f, false, 200), 0);
        jiffies_update();
        EXPECT_GE(u32(jiffies) - t0, 50u);
        EXPECT_LE(u32(jiffies) - t0, 52u);
        EXPECT_EQ(rings[0].engine->irqs_raised(), 0u);
        EXPECT_EQ(board.lines_with("[drm] Fence fallback timer expired on ring test0").size(), 1u)
            << board.machine->board();
        dma_fence_put(f);
        // With the interrupt back, no further warning.
        rings[0].engine->fault().lose_irq = false;
        ASSERT_EQ(emit_fence(ring, &f), 0);
        EXPECT_GT(dma_fence_wait_timeout(f, false, 200), 0);
        dma_fence_put(f);
        schedule_timeout_uninterruptible(60);
        EXPECT_EQ(board.lines_with("Fence fallback timer expired").size(), 1u);
      },
      1, 1000, &te_funcs, false);
}

// A stalled engine: the job times out after the ring's time-out, the
// backend's handler reports the ring's sequences and suspends the time-out;
// once the engine runs again the job completes.
TEST_F(Rings, a_stalled_engine_triggers_the_time_out_and_the_backend_handler) {
  run(
      [&](zeduve_device* adev) {
        rings[0].engine->fault().stall = true;
        drm_sched_entity e;
        ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
        dma_fence* f = submit(adev, &e);
        jiffies_update();
        const u32 t0 = u32(jiffies);
        EXPECT_TRUE(wait_until([&] { return !board.lines_with("timeout, signaled seq=").empty(); }, 200));
        jiffies_update();
        EXPECT_GE(u32(jiffies) - t0, 20u);
        EXPECT_EQ(board.lines_with("zeduve: ring test0 timeout, signaled seq=0, emitted seq=1").size(), 1u)
            << board.machine->board();
        EXPECT_EQ(board.lines_with("zeduve: Process information: process  pid 0 thread  pid 0").size(), 1u);
        EXPECT_FALSE(signalled(f));
        rings[0].engine->kick();
        EXPECT_TRUE(wait_until([&] { return signalled(f); }));
        EXPECT_EQ(f->error, 0);
        schedule_timeout_uninterruptible(40);
        EXPECT_EQ(board.lines_with("timeout, signaled seq=").size(), 1u) << "the time-out was suspended";
        dma_fence_put(f);
        drm_sched_entity_destroy(&e);
        // The timed-out job is freed once it finished, not left unlinked.
        EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 10));
      },
      1, 20);
  EXPECT_EQ(zeduve_job_live(), 0);
}

// Stopping the scheduler, resubmitting and starting it again completes every
// job exactly once, each with a new ring sequence.
TEST_F(Rings, stop_resubmit_and_start_complete_every_job_once) {
  run([&](zeduve_device* adev) {
    zeduve_ring* ring = &rings[0].ring;
    rings[0].engine->fault().stall = true;
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    std::vector<dma_fence*> fs;
    for (int i = 0; i < 4; ++i) fs.push_back(submit(adev, &e));
    EXPECT_TRUE(wait_until([&] { return ring->fence_drv.sync_seq == 2; }));
    drm_sched_stop(&ring->sched, nullptr);
    // What a reset does to the ring: the engine's queue is emptied and the
    // fences it held are completed by the driver.
    zeduve_fence_driver_force_completion(ring);
    drm_sched_resubmit_jobs(&ring->sched);
    rings[0].engine->kick();
    drm_sched_start(&ring->sched, true);
    EXPECT_TRUE(wait_until([&] { return signalled(fs.back()); }));
    for (dma_fence* f : fs) {
      EXPECT_TRUE(signalled(f));
      EXPECT_EQ(f->error, 0);
    }
    // Jobs 1 and 2 ran twice (sequences 3 and 4 the second time), 3 and 4 once.
    EXPECT_EQ(ring_seq(fs[0]), 3u);
    EXPECT_EQ(ring_seq(fs[1]), 4u);
    EXPECT_EQ(ring_seq(fs[2]), 5u);
    EXPECT_EQ(ring_seq(fs[3]), 6u);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }));
    put_all(fs);
    drm_sched_entity_destroy(&e);
  });
  EXPECT_EQ(zeduve_job_live(), 0);
}

// Killing an entity ends its queued jobs with -3 (no such process) and
// leaks no job, ring fence or scheduler fence.
TEST_F(Rings, a_killed_entity_ends_its_queued_jobs_with_minus_3_and_leaks_nothing) {
  const s32 sched_fences = drm_sched_fence_live();
  run([&](zeduve_device* adev) {
    zeduve_ring* ring = &rings[0].ring;
    rings[0].engine->fault().stall = true;
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    std::vector<dma_fence*> fs;
    for (int i = 0; i < 5; ++i) fs.push_back(submit(adev, &e));
    EXPECT_TRUE(wait_until([&] { return ring->fence_drv.sync_seq == 2; }));
    // The submitting process is killed: its entity is torn down at exit.
    task_record* task = current_task();
    task->process_flags |= DRM_SCHED_TASK_EXITING;
    task->exit_code = DRM_SCHED_KILLED_EXIT_CODE;
    drm_sched_entity_destroy(&e);
    task->process_flags &= ~DRM_SCHED_TASK_EXITING;
    task->exit_code = 0;
    EXPECT_FALSE(signalled(fs[2])) << "killed jobs end after the last scheduled one";
    rings[0].engine->kick();   // the two on the ring finish
    EXPECT_TRUE(wait_until([&] { return signalled(fs.back()); }));
    for (size_t i = 0; i < fs.size(); ++i) {
      EXPECT_TRUE(signalled(fs[i])) << i;
      EXPECT_EQ(fs[i]->error, i < 2 ? 0 : -3) << i;
    }
    EXPECT_EQ(rings[0].engine->ibs_run(), 2u);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }));
    put_all(fs);
  });
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
  EXPECT_EQ(drm_sched_fence_live(), sched_fences);
}
