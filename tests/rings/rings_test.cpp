// Rings, ring fences, IBs, jobs and the scheduler backend on the GPU model's
// generic ring engine.
#include <string.h>

#include <vector>

#include "include/kernel/poll_bound.h"
#include "tests/rings/ring_fixture.h"

using namespace rt;

namespace {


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
        // The sequence is taken only once the slot is free.
        EXPECT_EQ(ring->fence_drv.sync_seq, 4u);
        rings[0].engine->kick();
        EXPECT_TRUE(wait_until([&] { return e.done; }));
        EXPECT_EQ(ring->fence_drv.sync_seq, 5u);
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
        const u32 bounds0 = orv::poll_bounds_reached();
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
        // The fence waited out the timer: a wait that reached its bound.
        EXPECT_EQ(orv::poll_bounds_reached(), bounds0 + 1);
        dma_fence_put(f);
        // With the interrupt back, no further warning.
        rings[0].engine->fault().lose_irq = false;
        ASSERT_EQ(emit_fence(ring, &f), 0);
        EXPECT_GT(dma_fence_wait_timeout(f, false, 200), 0);
        dma_fence_put(f);
        schedule_timeout_uninterruptible(60);
        EXPECT_EQ(board.lines_with("Fence fallback timer expired").size(), 1u);
        EXPECT_EQ(orv::poll_bounds_reached(), bounds0 + 1);
      },
      1, 1000, &te_funcs, false);
}

// Stopping every job of a scheduler fails the queued ones and the pending
// ones with -133; the queued ones, on no list any more, are freed at once.
TEST_F(Rings, stopping_all_jobs_fails_them_and_frees_the_queued_ones) {
  run([&](zeduve_device* adev) {
    rings[0].engine->fault().stall = true;
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    std::vector<dma_fence*> fs;
    for (int i = 0; i < 4; ++i) fs.push_back(submit(adev, &e));
    ASSERT_TRUE(wait_until([&] { return rings[0].ring.fence_drv.sync_seq == 2; }));
    drm_gpu_scheduler* sched = &rings[0].ring.sched;
    drm_sched_stop(sched, nullptr);
    const s32 live = zeduve_job_live();
    zeduve_job_stop_all_jobs_on_sched(sched);
    EXPECT_EQ(zeduve_job_live(), live - 2) << "the two queued jobs are freed";
    for (dma_fence* f : fs) {
      EXPECT_TRUE(signalled(f));
      EXPECT_EQ(f->error, -133);
    }
    // The engine finishes the two it holds; the scheduler then takes them
    // back as ended and frees them.
    rings[0].engine->fault().stall = false;
    rings[0].engine->kick();
    ASSERT_TRUE(wait_until([&] { return rings[0].ring.fence_drv.last_seq == 2; }));
    drm_sched_start(sched, true);
    put_all(fs);
    drm_sched_entity_destroy(&e);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 10));
  });
}

// A stalled engine: the job times out after the ring's time-out, the
// backend's handler reports the ring's sequences and suspends the time-out;
// once the engine runs again the job completes.
TEST_F(Rings, a_stalled_engine_triggers_the_time_out_and_the_backend_handler) {
  run(
      [&](zeduve_device* adev) {
        // The board's SOC15 operations ask for a full reset, which makes every
        // time-out a recovery; this test is about the handler when no block
        // is hung, so a copy of the table without that answer stands in.
        static zeduve_asic_funcs no_full_reset;
        no_full_reset = *adev->asic_funcs;
        no_full_reset.need_full_reset = nullptr;
        adev->asic_funcs = &no_full_reset;
        rings[0].engine->fault().stall = true;
        drm_sched_entity e;
        ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
        dma_fence* f = submit(adev, &e);
        jiffies_update();
        const u32 t0 = u32(jiffies);
        EXPECT_TRUE(wait_until([&] { return !board.lines_with("timeout, signaled seq=").empty(); }, 200));
        jiffies_update();
        EXPECT_GE(u32(jiffies) - t0, 20u);
        EXPECT_EQ(board.lines_equal("ring test0 timeout, signaled seq=0, emitted seq=1"), 1u)
            << board.machine->board();
        EXPECT_EQ(board.lines_equal("Process information: process  pid 0 thread  pid 0"), 1u);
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
    put_all(fs);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 10)) << zeduve_job_live();
  });
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
  EXPECT_EQ(drm_sched_fence_live(), sched_fences);
}

namespace {

constexpr zeduve_ring_funcs kiq_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.type = ZEDUVE_RING_TYPE_KIQ;
  f.align_mask = 0xff;
  return f;
}();

// IB packets counted as 2 dwords where they take 4: a frame of three IBs
// overruns its reserve.
constexpr zeduve_ring_funcs short_ib_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.align_mask = 0;
  f.emit_ib_size = 2;
  return f;
}();

}  // namespace

// Ring sizes: max_dw x 4 bytes x the hardware submissions, rounded up to a
// power of two; the KIQ takes at least 256 submissions.
TEST_F(Rings, ring_sizes_follow_max_dw_and_the_submission_count) {
  max_dw = 1024;
  run([&](zeduve_device*) {
    EXPECT_EQ(rings[0].ring.ring_size, 8192u);
    EXPECT_EQ(rings[0].ring.buf_mask, 2047u);
    EXPECT_EQ(rings[0].ring.ptr_mask, 2047u);
  }, 1);
}

TEST_F(Rings, a_kiq_ring_of_1024_dwords_per_submission_is_1_mib_and_reserves_whole_blocks) {
  max_dw = 1024;
  run([&](zeduve_device*) {
    zeduve_ring* ring = &rings[0].ring;
    EXPECT_EQ(ring->ring_size, 1u << 20);
    EXPECT_EQ(ring->fence_drv.num_fences_mask, 511u);
    ASSERT_EQ(zeduve_ring_alloc(ring, 1), 0);
    EXPECT_EQ(ring->count_dw, 256);
    zeduve_ring_undo(ring);
  }, 1, 1000, &kiq_funcs, false);
}

// A reserve rounds up to whole alignment blocks (16 dwords) and is refused
// with -12 past the ring's max_dw (256), leaving no reserve behind.
TEST_F(Rings, a_reserve_rounds_up_to_the_alignment_and_is_refused_past_max_dw) {
  struct Case { u32 ndw; int result; s32 count_dw; };
  const Case cases[] = {{1, 0, 16}, {241, 0, 256}, {256, 0, 256}, {257, -ENOMEM, 0}};
  run([&](zeduve_device*) {
    zeduve_ring* ring = &rings[0].ring;
    for (const Case& c : cases) {
      ring->count_dw = 0;
      EXPECT_EQ(zeduve_ring_alloc(ring, c.ndw), c.result) << c.ndw;
      EXPECT_EQ(ring->count_dw, c.count_dw) << c.ndw;
      if (c.result == 0) zeduve_ring_undo(ring);
    }
  }, 1);
}

namespace {

constexpr zeduve_ring_funcs failing_test_funcs = [] {
  zeduve_ring_funcs f = te_funcs;
  f.test_ring = [](zeduve_ring*) { return -ETIMEDOUT; };
  return f;
}();

}  // namespace

// The ring test helper marks the ring ready only when the kind's ring test
// passes, and reports a failure, never a success, as an error.
TEST_F(Rings, the_ring_test_sets_ready_and_reports_only_a_failure) {
  struct Case { const zeduve_ring_funcs* funcs; int result; bool ready; size_t failed_lines; };
  const Case cases[] = {{&te_funcs, 0, true, 0}, {&failing_test_funcs, -ETIMEDOUT, false, 1}};
  run([&](zeduve_device*) {
    zeduve_ring* ring = &rings[0].ring;
    const zeduve_ring_funcs* saved = ring->funcs;
    for (const Case& c : cases) {
      const size_t before = board.lines_with("ring test0 test failed").size();
      ring->funcs = c.funcs;
      EXPECT_EQ(zeduve_ring_test_helper(ring), c.result);
      EXPECT_EQ(ring->sched.ready, c.ready);
      EXPECT_EQ(board.lines_with("ring test0 test failed").size() - before, c.failed_lines) << board.machine->board();
      if (c.result) EXPECT_EQ(board.lines_with("ring test0 test failed (-110)").size(), 1u);
    }
    ring->funcs = saved;
    ring->sched.ready = true;
  }, 1);
}

namespace {

struct SchedListCase {
  const char* name;
  const zeduve_ring_funcs* funcs;
  bool with_scheduler;
  bool listed;   // in the device's graphics list of hardware priority 1
};
const SchedListCase kSchedListCases[] = {
    {"gfx_with_scheduler", &te_funcs, true, true},
    {"gfx_without_scheduler", &te_funcs, false, false},
    {"kiq_with_scheduler", &kiq_funcs, true, false},
};
void PrintTo(const SchedListCase& c, std::ostream* os) { *os << c.name; }
class RingSchedList : public Rings, public ::testing::WithParamInterface<SchedListCase> {};

}  // namespace

// A ring's scheduler joins the device's list of its kind and hardware
// priority, which contexts pick their schedulers from; a ring without a
// scheduler, or of a kind past the lists (the KIQ), joins none, and the
// memory past the lists stays untouched.
TEST_P(RingSchedList, only_scheduled_rings_of_a_listed_kind_join_a_list) {
  const SchedListCase& c = GetParam();
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << board.machine->board();
    const unsigned char* past = reinterpret_cast<const unsigned char*>(adev->gpu_sched + 9);
    unsigned char saved[3 * sizeof(zeduve_gpu_sched_list)];
    memcpy(saved, past, sizeof(saved));
    const u32 gfx_before = adev->gpu_sched[ZEDUVE_RING_TYPE_GFX][1].num_scheds;
    make_rings(board, rings, 1, max_dw, 1000, c.funcs, c.with_scheduler);
    if (HasFatalFailure()) return;
    int found = 0;
    for (auto& kind : adev->gpu_sched)
      for (const zeduve_gpu_sched_list& list : kind)
        for (u32 i = 0; i < list.num_scheds; ++i) found += list.sched[i] == &rings[0].ring.sched;
    EXPECT_EQ(found, c.listed ? 1 : 0);
    EXPECT_EQ(adev->gpu_sched[ZEDUVE_RING_TYPE_GFX][1].num_scheds, gfx_before + (c.listed ? 1u : 0u));
    EXPECT_EQ(memcmp(saved, past, sizeof(saved)), 0) << "the fields after the scheduler lists changed";
    take_rings_down(adev, rings, 1);
  });
}

INSTANTIATE_TEST_SUITE_P(test_rings, RingSchedList, ::testing::ValuesIn(kSchedListCases),
                         [](const ::testing::TestParamInfo<SchedListCase>& i) { return std::string(i.param.name); });

// Commit pads with NOPs to the kind's alignment (0xf: 16 dwords).
TEST_F(Rings, commit_pads_with_nops_to_the_alignment) {
  struct Case { u32 start, writes, nops; };
  const Case cases[] = {{0, 0, 0}, {0, 3, 13}, {0, 16, 0}, {16, 1, 15}, {2032, 3, 13}};
  run(
      [&](zeduve_device*) {
        zeduve_ring* ring = &rings[0].ring;
        rings[0].engine->fault().stall = true;
        for (const Case& c : cases) {
          ring->wptr = c.start;
          ASSERT_EQ(zeduve_ring_alloc(ring, 32), 0);
          for (u32 i = 0; i < c.writes; ++i) zeduve_ring_write(ring, 0x12345678);
          const u64 before = ring->wptr;
          zeduve_ring_commit(ring);
          const u64 added = (ring->wptr - before) & ring->ptr_mask;
          EXPECT_EQ(added, c.nops) << c.start << "+" << c.writes;
          for (u64 i = 0; i < added; ++i) EXPECT_EQ(ring->ring[(before + i) & ring->buf_mask], te::NOP);
          EXPECT_EQ(ring->wptr & 0xf, 0u);
        }
        // Without 64-bit pointers the write pointer wraps at the ring's end.
        EXPECT_EQ(ring->wptr, 0u);
      },
      1, 1000, &te_funcs, false);
}

// A submission that would write past what it reserved is undone: the write
// pointer goes back to where the reserve began, the engine is handed
// nothing, and the error says so once.
TEST_F(Rings, a_write_past_the_reserve_undoes_the_submission) {
  run(
      [&](zeduve_device* adev) {
        zeduve_ring* ring = &rings[0].ring;
        const u64 start = ring->wptr;
        ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
        for (int i = 0; i < 18; ++i) zeduve_ring_write(ring, te::NOP);
        zeduve_ring_commit(ring);
        EXPECT_EQ(ring->wptr, start);
        EXPECT_EQ(board.lines_with("zeduve: writing more dwords to the ring than expected!").size(), 1u);
        schedule_timeout_uninterruptible(2);
        EXPECT_EQ(rings[0].engine->nops(), 0u) << "nothing reached the engine";
        // The ring works on afterwards.
        dma_fence* f = nullptr;
        ASSERT_EQ(emit_fence(ring, &f), 0);
        EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
        dma_fence_put(f);
        (void)adev;
      },
      1, 1000, &te_funcs, false);
}

TEST_F(Rings, an_ib_frame_that_overruns_its_reserve_fails_before_its_fence) {
  run(
      [&](zeduve_device* adev) {
        zeduve_ring* ring = &rings[0].ring;
        zeduve_job* job = nullptr;
        ASSERT_EQ(zeduve_job_alloc(adev, 3, &job, nullptr), 0);
        for (u32 i = 0; i < 3; ++i) {
          ASSERT_EQ(zeduve_ib_get(adev, nullptr, 256, ZEDUVE_IB_POOL_DIRECT, &job->ibs[i]), 0);
          job->ibs[i].ptr[0] = te::NOP;
          job->ibs[i].length_dw = 1;
        }
        const u64 start = ring->wptr;
        const u32 seq = ring->fence_drv.sync_seq;
        dma_fence* f = nullptr;
        EXPECT_EQ(zeduve_ib_schedule(ring, 3, job->ibs, nullptr, &f), -12);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(ring->wptr, start);
        EXPECT_EQ(ring->fence_drv.sync_seq, seq) << "no fence was emitted";
        EXPECT_EQ(board.lines_with("zeduve: writing more dwords to the ring than expected!").size(), 1u);
        EXPECT_EQ(board.lines_with("zeduve: scheduling IB failed (-12).").size(), 1u);
        zeduve_job_free(job);
        EXPECT_EQ(rings[0].engine->ibs_run(), 0u);
      },
      1, 1000, &short_ib_funcs, false);
  EXPECT_EQ(zeduve_job_live(), 0);
}
