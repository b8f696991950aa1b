// The fence paths around the rings: stop, resubmit and start of a ring's
// scheduler as a GPU reset drives them, a fence emit whose slot wait fails,
// fence collections, the device-wide IB tests, polling fences, and the
// device-wide fence start and stop.
#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "tests/rings/ring_fixture.h"

using namespace rt;

namespace {



// Plain fences a test signals itself; `fail_wait` ones refuse to be waited for.
const char* plain_name(dma_fence*) { return "plain"; }
void plain_release(dma_fence*) {}
long fail_wait(dma_fence*, bool, long) { return -EIO; }
constexpr dma_fence_ops plain_ops = {.get_driver_name = plain_name, .get_timeline_name = plain_name,
                                     .release = plain_release};
constexpr dma_fence_ops failing_ops = {.get_driver_name = plain_name, .get_timeline_name = plain_name,
                                       .wait = fail_wait, .release = plain_release};

struct Plain {
  dma_fence f{};
  spinlock_t lock{};
  Plain(u64 context, u64 seq, const dma_fence_ops* ops = &plain_ops) {
    spin_lock_init(&lock);
    dma_fence_init(&f, ops, &lock, context, seq);
  }
};

}  // namespace

// The reset path of one ring: its scheduler stops with two jobs hung on the
// engine, the jobs' fences leave the ring's slots, the rest complete, the
// queue is programmed again (which empties the ring), the pending jobs are
// resubmitted with fresh sequences and the scheduler starts: all jobs
// complete without error, none twice, and nothing leaks.
TEST_F(Rings, stop_resubmit_start_runs_the_pending_jobs_again_on_an_emptied_ring) {
  run(
      [&](zeduve_device* adev) {
        zeduve_ring* ring = &rings[0].ring;
        drm_sched_entity e;
        ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
        // One job runs before the hang, so the engine's read pointer has moved.
        dma_fence* first = submit(adev, &e);
        ASSERT_TRUE(wait_until([&] { return signalled(first); }));
        rings[0].engine->fault().hang = true;
        std::vector<dma_fence*> fs;
        for (int i = 0; i < 3; ++i) fs.push_back(submit(adev, &e));
        ASSERT_TRUE(wait_until([&] { return ring->fence_drv.sync_seq == 3; }));

        drm_sched_stop(&ring->sched, nullptr);
        zeduve_fence_driver_clear_job_fences(ring);
        zeduve_fence_driver_force_completion(ring);
        for (u32 s = 0; s <= ring->fence_drv.num_fences_mask; ++s) EXPECT_EQ(ring->fence_drv.fences[s], nullptr) << s;
        for (dma_fence* f : fs) EXPECT_FALSE(signalled(f));
        ASSERT_EQ(zeduve_ring_test_helper(ring), 0);   // resets the queue
        EXPECT_EQ(ring->wptr, 0u);
        drm_sched_resubmit_jobs(&ring->sched);
        drm_sched_start(&ring->sched, true);

        ASSERT_TRUE(wait_until([&] { return signalled(fs[2]); })) << board.machine->board();
        for (size_t i = 0; i < fs.size(); ++i) {
          EXPECT_TRUE(signalled(fs[i])) << i;
          EXPECT_EQ(fs[i]->error, 0) << i;
          EXPECT_EQ(ring_seq(fs[i]), u64(4 + i)) << i;
        }
        EXPECT_EQ(rings[0].engine->ibs_run(), 4u) << "each job ran once, the stale ring was never read";
        EXPECT_EQ(rings[0].engine->error(), "");
        dma_fence_put(first);
        for (dma_fence* f : fs) dma_fence_put(f);
        drm_sched_entity_destroy(&e);
        EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 20)) << zeduve_job_live();
      },
      1);
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
  EXPECT_TRUE(board.lines_with("refcount_t:").empty()) << board.machine->board();
}

// A job killed while it waits for two fences it was given (the entity
// holds the first for it, the second is still in its collection): fini
// does not wait, the job asks for the second without its entity (which
// is gone by then) and without a VMID, and finishes with -3 only once
// both have signalled.
TEST_F(Rings, a_killed_job_waits_for_every_fence_it_was_given_without_its_entity) {
  run(
      [&](zeduve_device* adev) {
        Plain a(dma_fence_context_alloc(1), 1), b(dma_fence_context_alloc(1), 1);
        auto* e = static_cast<drm_sched_entity*>(kzalloc(sizeof(drm_sched_entity), GFP_KERNEL));
        ASSERT_EQ(drm_sched_entity_init(e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
        zeduve_job* job = nop_job(adev);
        ASSERT_NE(job, nullptr);
        ASSERT_EQ(zeduve_sync_add_fence(&job->sync, &a.f), 0);
        ASSERT_EQ(zeduve_sync_add_fence(&job->sync, &b.f), 0);
        dma_fence* f = nullptr;
        ASSERT_EQ(zeduve_job_submit(job, e, nullptr, &f), 0);
        ASSERT_TRUE(wait_until([&] { return e->dependency != nullptr; }));
        drm_sched_entity_fini(e);
        memset(e, 0x6b, sizeof *e);   // the entity is freed once fini returns
        kfree(e);
        dma_fence_signal(&a.f);
        EXPECT_FALSE(wait_until([&] { return signalled(f); }, 20)) << "finished before its second fence";
        dma_fence_signal(&b.f);
        ASSERT_TRUE(wait_until([&] { return signalled(f); }));
        EXPECT_EQ(f->error, -ESRCH);
        EXPECT_EQ(rings[0].engine->ibs_run(), 0u);
        dma_fence_put(f);
        EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 20)) << zeduve_job_live();
      },
      1);
  EXPECT_EQ(zeduve_job_live(), 0);
}

// When the fence still in the new sequence's slot cannot be waited for, the
// emit fails and leaves nothing behind: no fence, no sequence, no packet.
TEST_F(Rings, an_emit_whose_slot_wait_fails_leaks_no_fence_and_takes_no_sequence) {
  const s32 live_before = zeduve_fence_live();
  run(
      [&](zeduve_device*) {
        zeduve_ring* ring = &rings[0].ring;
        Plain blocker(dma_fence_context_alloc(1), 1, &failing_ops);
        const u32 seq = ring->fence_drv.sync_seq;
        dma_fence*& slot = ring->fence_drv.fences[(seq + 1) & ring->fence_drv.num_fences_mask];
        slot = dma_fence_get(&blocker.f);
        const u64 wptr = ring->wptr;
        dma_fence* f = nullptr;
        EXPECT_EQ(emit_fence(ring, &f), -EIO);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(zeduve_fence_live(), live_before);
        EXPECT_EQ(ring->fence_drv.sync_seq, seq);
        EXPECT_EQ(ring->wptr, wptr);
        dma_fence_put(slot);
        slot = nullptr;
        dma_fence_signal(&blocker.f);
        // The ring works on with the sequence it did not spend.
        ASSERT_EQ(emit_fence(ring, &f), 0);
        EXPECT_EQ(f->seqno, seq + 1);
        EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
        dma_fence_put(f);
      },
      1, 1000, &te_funcs, false);
  EXPECT_EQ(zeduve_fence_live(), live_before);
}

// Fence collections keep the later fence of each context, one entry per
// context even when two contexts share a bucket, hand out only fences that
// have not signalled, and give every entry back.
TEST_F(Rings, fence_collections_keep_the_latest_fence_per_context) {
  board.run([&] {
    const s32 live = zeduve_sync_live();
    // Two contexts of one bucket.
    const u64 c1 = dma_fence_context_alloc(1);
    u64 c2 = dma_fence_context_alloc(1);
    while (zeduve_sync_bucket(c2) != zeduve_sync_bucket(c1)) c2 = dma_fence_context_alloc(1);
    struct Case { u64 first, second, kept; };
    for (const Case& c : {Case{5, 3, 5}, Case{3, 5, 5}, Case{4, 4, 4}}) {
      Plain a(c1, c.first), b(c1, c.second), other(c2, 1);
      zeduve_sync sync;
      zeduve_sync_create(&sync);
      ASSERT_EQ(zeduve_sync_add_fence(&sync, &a.f), 0);
      ASSERT_EQ(zeduve_sync_add_fence(&sync, &b.f), 0);
      ASSERT_EQ(zeduve_sync_add_fence(&sync, &other.f), 0);
      ASSERT_EQ(zeduve_sync_add_fence(&sync, nullptr), 0);
      EXPECT_EQ(zeduve_sync_live(), live + 2) << c.first << "," << c.second;
      std::vector<u64> got;
      while (dma_fence* f = zeduve_sync_get_fence(&sync)) {
        got.push_back(f->context == c1 ? f->seqno : 100 + f->seqno);
        dma_fence_put(f);
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, (std::vector<u64>{c.kept, 101})) << c.first << "," << c.second;
      EXPECT_EQ(zeduve_sync_live(), live);
      zeduve_sync_free(&sync);
    }
    // Signalled fences are dropped, never handed out; free gives back the rest.
    Plain done(c1, 1), pending(c2, 1), third(dma_fence_context_alloc(1), 1);
    dma_fence_signal(&done.f);
    zeduve_sync sync;
    zeduve_sync_create(&sync);
    for (dma_fence* f : {&done.f, &pending.f, &third.f}) ASSERT_EQ(zeduve_sync_add_fence(&sync, f), 0);
    dma_fence* f = zeduve_sync_get_fence(&sync);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, &done.f);
    dma_fence_put(f);
    ASSERT_EQ(zeduve_sync_vm_fence(&sync, &third.f), 0);
    zeduve_sync_free(&sync);
    EXPECT_EQ(zeduve_sync_live(), live);
    EXPECT_EQ(sync.last_vm_update, nullptr);
    // A clone gets the unsignalled fences and the page-table update fence;
    // the source loses its signalled entries.
    {
      Plain s1(c1, 7), s2(c2, 7), vm(dma_fence_context_alloc(1), 1);
      dma_fence_signal(&s1.f);
      zeduve_sync source, clone;
      zeduve_sync_create(&source);
      zeduve_sync_create(&clone);
      ASSERT_EQ(zeduve_sync_add_fence(&source, &s1.f), 0);
      ASSERT_EQ(zeduve_sync_add_fence(&source, &s2.f), 0);
      ASSERT_EQ(zeduve_sync_vm_fence(&source, &vm.f), 0);
      ASSERT_EQ(zeduve_sync_clone(&source, &clone), 0);
      EXPECT_EQ(zeduve_sync_live(), live + 4) << "s2 and vm in both, s1 freed";
      EXPECT_EQ(clone.last_vm_update, &vm.f);
      std::vector<dma_fence*> got;
      while (dma_fence* g = zeduve_sync_get_fence(&clone)) {
        got.push_back(g);
        dma_fence_put(g);
      }
      std::sort(got.begin(), got.end());
      std::vector<dma_fence*> want = {&s2.f, &vm.f};
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
      zeduve_sync_free(&clone);
      zeduve_sync_free(&source);
      EXPECT_EQ(zeduve_sync_live(), live);
    }
    dma_fence_signal(&pending.f);
    dma_fence_signal(&third.f);
    EXPECT_EQ(zeduve_sync_get_fence(&sync), nullptr);
  });
}

// Peek with the fence's own ring only needs the job to be scheduled: a job
// still queued gives its scheduled fence, a running one nothing; without a
// ring the fence itself.  Relevance follows the owner and the sync mode.
TEST_F(Rings, fence_collections_peek_for_the_own_ring_and_filter_by_owner) {
  run([&](zeduve_device* adev) {
    rings[0].engine->fault().stall = true;
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    int owner_x = 0, owner_y = 0;
    dma_fence* running = submit(adev, &e, &owner_x);
    dma_fence* r2 = submit(adev, &e, &owner_x);
    dma_fence* queued = submit(adev, &e, &owner_x);
    ASSERT_TRUE(wait_until([&] { return rings[0].ring.fence_drv.sync_seq == 2; }));
    drm_sched_fence* sq = drm_sched_fence_from_fence(queued);
    zeduve_sync sync;
    zeduve_sync_create(&sync);
    ASSERT_EQ(zeduve_sync_add_fence(&sync, running), 0);
    EXPECT_EQ(zeduve_sync_peek_fence(&sync, &rings[0].ring), nullptr);
    EXPECT_EQ(zeduve_sync_peek_fence(&sync, &rings[1].ring), running);
    EXPECT_EQ(zeduve_sync_peek_fence(&sync, nullptr), running);
    zeduve_sync_free(&sync);
    zeduve_sync_create(&sync);
    ASSERT_EQ(zeduve_sync_add_fence(&sync, queued), 0);
    EXPECT_EQ(zeduve_sync_peek_fence(&sync, &rings[0].ring), &sq->scheduled);
    zeduve_sync_free(&sync);

    struct Case { u32 mode; void* owner; bool relevant; };
    const Case cases[] = {{ZEDUVE_SYNC_ALWAYS, &owner_x, true},   {ZEDUVE_SYNC_NE_OWNER, &owner_x, false},
                          {ZEDUVE_SYNC_NE_OWNER, &owner_y, true}, {ZEDUVE_SYNC_EQ_OWNER, &owner_x, true},
                          {ZEDUVE_SYNC_EQ_OWNER, &owner_y, false}, {ZEDUVE_SYNC_EXPLICIT, &owner_x, false}};
    for (const Case& c : cases)
      EXPECT_EQ(zeduve_sync_fence_relevant(adev, running, c.mode, c.owner), c.relevant) << c.mode;
    Plain plain(dma_fence_context_alloc(1), 1);
    EXPECT_TRUE(zeduve_sync_fence_relevant(adev, &plain.f, ZEDUVE_SYNC_EXPLICIT, &owner_x));
    dma_fence_signal(&plain.f);

    rings[0].engine->kick();
    ASSERT_TRUE(wait_until([&] { return signalled(queued); }));
    for (dma_fence* f : {running, r2, queued}) dma_fence_put(f);
    drm_sched_entity_destroy(&e);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 20));
  });
}

namespace {

struct IbCase {
  const char* name;
  int stalled;   // ring whose engine is stalled, -1 none
  int result;
  bool ready0, ready1, accel;
  u32 ring1_fences;   // fences emitted on ring 1: 0 when its test never ran
};
const IbCase kIbCases[] = {
    {"all_pass", -1, 0, true, true, true, 1},
    {"second_ring_fails", 1, -ETIMEDOUT, true, false, true, 1},
    {"first_gfx_ring_fails", 0, -ETIMEDOUT, false, true, false, 0},
};
void PrintTo(const IbCase& c, std::ostream* os) { *os << c.name; }
class RingIbTests : public Rings, public ::testing::WithParamInterface<IbCase> {};

}  // namespace

// The device's IB tests run on every ready ring with an IB test: a failing
// ring is marked not ready and its error returned; a failing first graphics
// ring stops the tests and switches acceleration off.
TEST_P(RingIbTests, cover_every_ready_ring_and_a_failing_first_gfx_ring_stops_them) {
  const IbCase& c = GetParam();
  run(
      [&](zeduve_device* adev) {
        (void)cancel_delayed_work_sync(&adev->delayed_init_work);
        adev->accel_working = true;
        if (c.stalled >= 0) rings[c.stalled].engine->fault().stall = true;
        EXPECT_EQ(zeduve_ib_ring_tests(adev), c.result);
        EXPECT_EQ(rings[0].ring.sched.ready, c.ready0);
        EXPECT_EQ(rings[1].ring.sched.ready, c.ready1);
        EXPECT_EQ(adev->accel_working, c.accel);
        EXPECT_EQ(rings[1].ring.fence_drv.sync_seq, c.ring1_fences);
        if (c.stalled >= 0) {
          EXPECT_EQ(board.lines_with("IB test failed on test" + std::to_string(c.stalled) + " (-110).").size(), 1u)
              << board.machine->board();
          rings[c.stalled].engine->kick();
        }
        rings[0].ring.sched.ready = rings[1].ring.sched.ready = true;
      },
      2, 1000, &te_ib_funcs, false);
}

INSTANTIATE_TEST_SUITE_P(test_rings, RingIbTests, ::testing::ValuesIn(kIbCases),
                         [](const ::testing::TestParamInfo<IbCase>& i) { return std::string(i.param.name); });

// Polling fences: an emit without an interrupt, waited for by polling; the
// wait runs out on a stalled engine, and an emit refuses once the slot window
// is full of unfinished fences.
TEST_F(Rings, polling_fences_are_waited_for_and_refused_when_the_window_is_full) {
  run(
      [&](zeduve_device*) {
        zeduve_ring* ring = &rings[0].ring;
        u32 seq = 0;
        ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
        ASSERT_EQ(zeduve_fence_emit_polling(ring, &seq, 1000), 0);
        zeduve_ring_commit(ring);
        EXPECT_GT(zeduve_fence_wait_polling(ring, seq, 1'000'000), 0);
        EXPECT_EQ(rings[0].engine->irqs_raised(), 0u);
        EXPECT_EQ(zeduve_fence_emit_polling(ring, nullptr, 1000), -EINVAL);

        rings[0].engine->fault().stall = true;
        const u32 mask = ring->fence_drv.num_fences_mask;
        for (u32 i = 0; i < mask; ++i) {
          ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
          ASSERT_EQ(zeduve_fence_emit_polling(ring, &seq, 1000), 0) << i;
          zeduve_ring_commit(ring);
        }
        EXPECT_EQ(zeduve_fence_wait_polling(ring, seq, 100), 0);
        ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
        const u32 before = ring->fence_drv.sync_seq;
        EXPECT_EQ(zeduve_fence_emit_polling(ring, &seq, 100), -ETIMEDOUT);
        EXPECT_EQ(ring->fence_drv.sync_seq, before) << "a refused emit takes no sequence";
        zeduve_ring_undo(ring);
        rings[0].engine->kick();
        EXPECT_GT(zeduve_fence_wait_polling(ring, ring->fence_drv.sync_seq - 1, 1'000'000), 0);

        // A fence window must be a power of two of at least one submission,
        // on a ring of a device.
        zeduve_ring scratch{};
        scratch.adev = ring->adev;
        for (u32 n : {0u, 3u, 6u}) EXPECT_EQ(zeduve_fence_driver_init_ring(&scratch, n, nullptr), -EINVAL) << n;
        // One too large for its slot array's size to be computed.
        EXPECT_EQ(zeduve_fence_driver_init_ring(&scratch, 1u << 30, nullptr), -ENOMEM);
        EXPECT_EQ(scratch.fence_drv.fences, nullptr);
        scratch.adev = nullptr;
        EXPECT_EQ(zeduve_fence_driver_init_ring(&scratch, 4, nullptr), -EINVAL);
      },
      1, 1000, &te_funcs, false);
}

namespace {

struct StopCase {
  const char* name;
  bool unplugged, stalled;
  int enabled_after_stop;   // the fence interrupt's enable count after the stop (1 before)
};
const StopCase kStopCases[] = {{"present_device_waits", false, false, 0},
                               {"unplugged_device_completes", true, true, 1}};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
class FenceStop : public Rings, public ::testing::WithParamInterface<StopCase> {};

}  // namespace

// The device-wide fence stop waits for each ring's outstanding fences on a
// present device and drops its fence interrupt reference; on an unplugged
// one it completes them at once and leaves the absent hardware's interrupt
// alone.  The start takes the interrupt references again and the ring works
// on.
TEST_P(FenceStop, waits_on_a_present_device_and_completes_on_an_unplugged_one) {
  const StopCase& c = GetParam();
  run(
      [&](zeduve_device* adev) {
        zeduve_ring* ring = &rings[0].ring;
        rings[0].engine->latency_ns = 50'000'000;   // 5 ticks per fence
        rings[0].engine->fault().stall = c.stalled;
        dma_fence* f[2] = {};
        for (auto& x : f) ASSERT_EQ(emit_fence(ring, &x), 0);
        static int enabled[1];
        static int switched;
        static constexpr zeduve_irq_src_funcs fence_irq_funcs = {
            .set = [](zeduve_device*, zeduve_irq_src*, u32, u32) { ++switched; return 0; }, .process = nullptr};
        zeduve_irq_src fence_irq{1, enabled, &fence_irq_funcs};
        enabled[0] = 1;
        switched = 0;
        ring->fence_drv.irq_src = &fence_irq;
        ring->fence_drv.irq_type = 0;
        adev->ddev.unplugged = c.unplugged;
        zeduve_fence_driver_hw_fini(adev);
        adev->ddev.unplugged = false;
        ring->fence_drv.irq_src = nullptr;
        EXPECT_EQ(enabled[0], c.enabled_after_stop);
        EXPECT_EQ(switched, 1 - c.enabled_after_stop);
        for (auto* x : f) EXPECT_TRUE(signalled(x));
        EXPECT_EQ(rings[0].engine->fences_written(), c.stalled ? 0u : 2u);
        // As a resume would: the queue is programmed again, fences start.
        rings[0].engine->fault().stall = false;
        ASSERT_EQ(zeduve_ring_test_helper(ring), 0);
        zeduve_fence_driver_hw_init(adev);
        dma_fence* g = nullptr;
        ASSERT_EQ(emit_fence(ring, &g), 0);
        EXPECT_GT(dma_fence_wait_timeout(g, false, 200), 0);
        for (auto* x : f) dma_fence_put(x);
        dma_fence_put(g);
      },
      1, 1000, &te_funcs, false);
}

INSTANTIATE_TEST_SUITE_P(test_rings, FenceStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// A fence whose signalling is first asked for after the device-wide stop
// (a buffer freed while the blocks go down waits for it) arms the fallback
// timer again; the software teardown stops it, so it never fires on a ring
// that is gone.
TEST_F(Rings, the_software_teardown_stops_a_fallback_timer_armed_after_the_stop) {
  run(
      [&](zeduve_device* adev) {
        zeduve_ring* ring = &rings[0].ring;
        zeduve_fence_driver_hw_fini(adev);
        EXPECT_FALSE(timer_pending(&ring->fence_drv.fallback_timer));
        rings[0].engine->fault().stall = true;   // the fence never lands
        dma_fence* f = nullptr;
        ASSERT_EQ(emit_fence(ring, &f), 0);
        dma_fence_enable_sw_signaling(f);
        EXPECT_TRUE(timer_pending(&ring->fence_drv.fallback_timer));
        zeduve_fence_driver_sw_fini(adev);
        EXPECT_FALSE(timer_pending(&ring->fence_drv.fallback_timer));
        dma_fence_put(f);
        // The fixture takes the ring down itself and wants a slot array.
        ring->fence_drv.fences = static_cast<dma_fence**>(
            kzalloc(sizeof(dma_fence*) * (ring->fence_drv.num_fences_mask + 1), GFP_KERNEL));
      },
      1, 1000, &te_funcs, false);
}

// A wait for a ring to run dry that a GPU reset may have to wait behind
// lasts at most the idle bound, half the shortest job time-out of the ready
// rings: it answers at once when nothing was emitted, with the ticks left
// when the last fence lands, and 0 at the bound when it never does.
namespace {

struct DrainCase {
  const char* name;
  bool emit, stalled;
};
const DrainCase kDrainCases[] = {
    {"nothing_emitted", false, false}, {"fence_lands", true, false}, {"fence_never_lands", true, true}};
void PrintTo(const DrainCase& c, std::ostream* os) { *os << c.name; }
class BoundedDrain : public Rings, public ::testing::WithParamInterface<DrainCase> {};

}  // namespace

TEST_P(BoundedDrain, ends_by_half_the_shortest_job_timeout) {
  const DrainCase& c = GetParam();
  run(
      [&](zeduve_device* adev) {
        ASSERT_TRUE(rings[0].ring.sched.ready);
        const long bound = zeduve_fence_idle_bound(adev);
        EXPECT_GT(bound, 0);
        EXPECT_LE(bound, rings[0].ring.sched.timeout / 2);
        zeduve_ring* ring = &rings[0].ring;
        rings[0].engine->latency_ns = 50'000'000;   // 5 ticks per fence
        rings[0].engine->fault().stall = c.stalled;
        dma_fence* f = nullptr;
        if (c.emit) ASSERT_EQ(emit_fence(ring, &f), 0);
        jiffies_update();
        const u32 start = jiffies;
        const long left = zeduve_fence_wait_empty_timeout(ring, bound);
        jiffies_update();
        const long took = long(jiffies - start);
        if (!c.emit) {
          EXPECT_EQ(left, bound);
          EXPECT_EQ(took, 0);
        } else if (!c.stalled) {
          EXPECT_GT(left, 0);
          EXPECT_LT(took, bound);
        } else {
          EXPECT_EQ(left, 0);
          EXPECT_GE(took, bound);
          EXPECT_LE(took, bound + 1);
        }
        rings[0].engine->fault().stall = false;
        if (f) {
          rings[0].engine->kick();
          EXPECT_GT(dma_fence_wait_timeout(f, false, 200), 0);
          dma_fence_put(f);
        }
      },
      2, 40);
}

INSTANTIATE_TEST_SUITE_P(test_rings, BoundedDrain, ::testing::ValuesIn(kDrainCases),
                         [](const ::testing::TestParamInfo<DrainCase>& i) { return std::string(i.param.name); });

// A ring that passed its test but has no scheduler (a KIQ or MES ring) has
// no job time-out: it leaves the bound to the rings that have one, rather
// than making it 0 (every bounded wait would then give up at once).
TEST_F(Rings, the_idle_bound_leaves_out_ready_rings_without_a_job_timeout) {
  run(
      [&](zeduve_device* adev) {
        ASSERT_TRUE(rings[1].ring.sched.ready);
        const long with_scheduler = rings[1].ring.sched.timeout;
        rings[1].ring.sched.timeout = 0;
        EXPECT_EQ(zeduve_fence_idle_bound(adev), rings[0].ring.sched.timeout / 2);
        rings[1].ring.sched.timeout = with_scheduler;
      },
      2, 40);
}
