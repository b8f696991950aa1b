// The GPU job scheduler and its entities against a model engine that
// finishes jobs later and reports them by interrupt.
#include <string.h>

#include "tests/gpu_sched/backend.h"

using namespace gst;

namespace {

struct Sched {
  drm_gpu_scheduler sched{};
  drm_gpu_scheduler* list[1] = {&sched};
  void init(u32 limit = 4, long timeout = DRM_SCHED_NO_TIMEOUT, unsigned hang_limit = 0, const char* name = "gfx") {
    ASSERT_EQ(drm_sched_init(&sched, &test_ops, limit, hang_limit, timeout, nullptr, nullptr, name), 0);
  }
};

bool signalled(dma_fence* f) { return dma_fence_test_flag(f, DMA_FENCE_FLAG_SIGNALED_BIT); }

// Outside fences the tests signal themselves.
spinlock_t outside_lock;
const char* outside_name(dma_fence*) { return "outside"; }
const dma_fence_ops outside_ops = {.use_64bit_seqno = false, .get_driver_name = outside_name,
                                   .get_timeline_name = outside_name};
dma_fence* outside_fence() {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, &outside_ops, &outside_lock, dma_fence_context_alloc(1), 1);
  return f;
}

}  // namespace

TEST_F(GpuSched, fences_count_from_1_on_the_entity_contexts_and_signal_scheduled_then_finished) {
  run([] {
    Sched s;
    s.init();
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.latency_ns = 50'000'000;  // 5 ticks
    dma_fence *f1, *f2;
    TestJob* j1 = new_job(&e, 1, &f1);
    TestJob* j2 = new_job(&e, 2, &f2);
    drm_sched_fence* sf1 = drm_sched_fence_from_fence(f1);
    drm_sched_fence* sf2 = drm_sched_fence_from_fence(f2);
    ASSERT_TRUE(sf1 && sf2);
    EXPECT_EQ(drm_sched_fence_from_fence(&sf1->scheduled), sf1);
    EXPECT_EQ(sf1->scheduled.context, e.fence_context);
    EXPECT_EQ(sf1->finished.context, e.fence_context + 1);
    EXPECT_EQ(sf1->scheduled.seqno, 1u);
    EXPECT_EQ(sf2->finished.seqno, 2u);
    EXPECT_EQ(j2->base.id, j1->base.id + 1);
    EXPECT_STREQ(f1->ops->get_driver_name(f1), "drm_sched");
    EXPECT_STREQ(f1->ops->get_timeline_name(f1), "gfx");
    dma_fence* scheduled = dma_fence_get(&sf1->scheduled);
    push(j1, &e);
    push(j2, &e);
    EXPECT_TRUE(wait_until([&] { return signalled(&sf1->scheduled); }));
    EXPECT_FALSE(signalled(f1)) << "the engine takes 5 ticks";
    EXPECT_TRUE(wait_until([&] { return signalled(f2); }));
    EXPECT_EQ(f1->error, 0);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 2; }));
    EXPECT_EQ(rec.freed, (std::vector<int>{1, 2}));
    dma_fence_put(f1);
    dma_fence_put(f2);
    dma_fence_put(scheduled);
    drm_sched_entity_destroy(&e);
    drm_sched_fini(&s.sched);
    EXPECT_FALSE(s.sched.ready);
    rcu_barrier();
    EXPECT_EQ(drm_sched_fence_live(), 0);
  });
}

// Kernel priority first whenever ready; round robin inside one priority.
TEST_F(GpuSched, jobs_of_two_entities_alternate_and_kernel_priority_goes_first) {
  run([] {
    Sched s;
    s.init(1);
    drm_sched_entity a, b, k;
    ASSERT_EQ(drm_sched_entity_init(&a, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&b, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&k, DRM_SCHED_PRIORITY_KERNEL, s.list, 1, nullptr), 0);
    {
      irq_masked masked;  // all queued before the thread looks
      for (int i = 1; i <= 3; ++i) push(new_job(&a, 10 + i), &a);
      for (int i = 1; i <= 3; ++i) push(new_job(&b, 20 + i), &b);
      for (int i = 1; i <= 2; ++i) push(new_job(&k, 30 + i), &k);
    }
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 8; }));
    EXPECT_EQ(rec.ran, (std::vector<int>{31, 32, 11, 21, 12, 22, 13, 23}));
    drm_sched_entity_destroy(&a);
    drm_sched_entity_destroy(&b);
    drm_sched_entity_destroy(&k);
    drm_sched_fini(&s.sched);
  });
}

TEST_F(GpuSched, submission_bound_keeps_jobs_in_flight_at_the_limit) {
  run([] {
    Sched s;
    s.init(2);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.latency_ns = 30'000'000;  // 3 ticks each
    dma_fence* first;
    TestJob* j1 = new_job(&e, 1, &first);
    push(j1, &e);
    for (int i = 2; i <= 5; ++i) push(new_job(&e, i), &e);
    EXPECT_TRUE(wait_until([] { return rec.ran.size() == 2; }));
    schedule_timeout_uninterruptible(1);
    EXPECT_EQ(rec.ran.size(), 2u) << "the third waits for one of the first two";
    EXPECT_FALSE(signalled(first));
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 5; }));
    EXPECT_EQ(engine.max_in_flight, 2);
    EXPECT_EQ(rec.freed, (std::vector<int>{1, 2, 3, 4, 5}));
    dma_fence_put(first);
    drm_sched_entity_destroy(&e);
    drm_sched_fini(&s.sched);
  });
}

TEST_F(GpuSched, run_job_giving_null_or_an_error_completes_at_once) {
  run([] {
    Sched s;
    s.init();
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.stalled = true;  // nothing may wait for the engine
    const struct { RunAs run; int error; } cases[] = {{RunAs::null, 0}, {RunAs::error, -EIO}};
    for (auto c : cases) {
      dma_fence* f;
      TestJob* j = new_job(&e, 1, &f);
      j->run = c.run;
      push(j, &e);
      EXPECT_TRUE(wait_until([&] { return signalled(f); }, 5));
      EXPECT_EQ(f->error, c.error);
      dma_fence_put(f);
    }
    EXPECT_EQ(drm_sched_atomic_read(&s.sched.hw_rq_count), 0);
    drm_sched_entity_destroy(&e);
    drm_sched_fini(&s.sched);
  });
}

TEST_F(GpuSched, a_job_that_never_finishes_reaches_timedout_job_after_the_time_out) {
  run([] {
    Sched s;
    s.init(4, 20);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.stalled = true;
    rec.on_timeout = [](drm_sched_job*) { return DRM_GPU_SCHED_STAT_ENODEV; };
    push(new_job(&e, 7), &e);
    ASSERT_TRUE(wait_until([] { return rec.ran.size() == 1; }));
    const u32 start = now_ticks();
    EXPECT_TRUE(wait_until([] { return rec.timed_out.size() == 1; }, 100));
    ASSERT_EQ(rec.timed_out, (std::vector<int>{7}));
    const u32 waited = rec.timed_out_at[0] - start;
    EXPECT_GE(waited, 19u);
    EXPECT_LE(waited, 22u);
    // A gone device: not armed again.
    schedule_timeout_uninterruptible(60);
    EXPECT_EQ(rec.timed_out.size(), 1u);
    // The handler unlinked the job; the test frees it.
    drm_sched_fini(&s.sched);
    drm_sched_entity_fini(&e);
  });
}

TEST_F(GpuSched, without_a_time_out_nothing_is_armed_and_a_fault_runs_the_handler_at_once) {
  run([] {
    Sched s;
    s.init(4, DRM_SCHED_NO_TIMEOUT);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.stalled = true;
    rec.on_timeout = [](drm_sched_job* job) {
      // Recovery: the engine finishes it after all.
      engine.stalled = false;
      engine.done_seq = engine.emitted;
      engine.machine->raise_irq(kLine);
      return DRM_GPU_SCHED_STAT_NOMINAL;
    };
    dma_fence* f;
    push(new_job(&e, 3, &f), &e);
    schedule_timeout_uninterruptible(300);
    EXPECT_TRUE(rec.timed_out.empty());
    EXPECT_FALSE(work_pending(&s.sched.work_tdr.work));
    const u32 start = now_ticks();
    drm_sched_fault(&s.sched);
    EXPECT_TRUE(wait_until([] { return rec.timed_out.size() == 1; }, 10));
    EXPECT_LE(rec.timed_out_at[0] - start, 1u);
    EXPECT_TRUE(wait_until([&] { return signalled(f); }, 10));
    dma_fence_put(f);
    drm_sched_fini(&s.sched);
    drm_sched_entity_fini(&e);
  });
}

// A suspended time-out does not fire; resuming it with the ticks the suspend
// gave back fires it that much later while a job is pending, and only
// cancels it when none is.
TEST_F(GpuSched, a_suspended_time_out_resumes_with_the_ticks_left_or_is_cancelled_without_jobs) {
  run([] {
    Sched s;
    s.init(4, 20);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.stalled = true;
    rec.on_timeout = [](drm_sched_job*) { return DRM_GPU_SCHED_STAT_ENODEV; };
    push(new_job(&e, 5), &e);
    ASSERT_TRUE(wait_until([] { return rec.ran.size() == 1; }));
    schedule_timeout_uninterruptible(8);
    const unsigned long left = drm_sched_suspend_timeout(&s.sched);
    EXPECT_GE(left, 10u);
    EXPECT_LE(left, 13u);
    schedule_timeout_uninterruptible(100);
    EXPECT_TRUE(rec.timed_out.empty()) << "suspended";
    const u32 start = now_ticks();
    drm_sched_resume_timeout(&s.sched, left);
    EXPECT_TRUE(wait_until([] { return rec.timed_out.size() == 1; }, 100));
    ASSERT_EQ(rec.timed_out, (std::vector<int>{5}));
    EXPECT_GE(rec.timed_out_at[0] - start, static_cast<u32>(left) - 1);
    EXPECT_LE(rec.timed_out_at[0] - start, static_cast<u32>(left) + 2);
    drm_sched_fini(&s.sched);
    drm_sched_entity_fini(&e);

    // No job pending: the resume cancels the suspended time-out.
    Sched idle;
    idle.init(4, 20);
    EXPECT_EQ(drm_sched_suspend_timeout(&idle.sched), 20u) << "nothing was armed";
    EXPECT_TRUE(work_pending(&idle.sched.work_tdr.work));
    drm_sched_resume_timeout(&idle.sched, 3);
    EXPECT_FALSE(work_pending(&idle.sched.work_tdr.work));
    drm_sched_fini(&idle.sched);
  });
}

// The reset sequence a driver's time-out handler runs: stop, blame, reset the
// engine, resubmit, start.  Every job then completes once, and with a hang
// limit the blamed job's context is cancelled.
TEST_F(GpuSched, stop_resubmit_and_start_complete_every_job_once) {
  const struct { unsigned hang_limit; int error; } cases[] = {{1, 0}, {0, -ECANCELED}};
  run([&] {
    for (auto c : cases) {
      SCOPED_TRACE(c.hang_limit);
      rec = Record{};
      engine.stalled = true;
      Sched s;
      s.init(3, 10, c.hang_limit, "reset");
      drm_sched_entity e;
      drm_sched_atomic guilty{0};
      ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, &guilty), 0);
      static drm_gpu_scheduler* cur;
      cur = &s.sched;
      rec.on_timeout = [](drm_sched_job* bad) {
        drm_sched_stop(cur, bad);
        drm_sched_increase_karma(bad);
        engine_reset();
        engine.stalled = false;
        drm_sched_resubmit_jobs(cur);
        drm_sched_start(cur, true);
        return DRM_GPU_SCHED_STAT_NOMINAL;
      };
      dma_fence* f[3];
      for (int i = 0; i < 3; ++i) push(new_job(&e, i + 1, &f[i]), &e);
      EXPECT_TRUE(wait_until([] { return rec.freed.size() == 3; }, 200));
      EXPECT_EQ(rec.timed_out, (std::vector<int>{1}));
      EXPECT_EQ(rec.ran, (std::vector<int>{1, 2, 3, 1, 2, 3}));
      EXPECT_EQ(rec.freed, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(drm_sched_atomic_read(&guilty), 1);
      for (dma_fence* x : f) {
        EXPECT_TRUE(signalled(x));
        EXPECT_EQ(x->error, c.error);
        dma_fence_put(x);
      }
      schedule_timeout_uninterruptible(30);
      EXPECT_EQ(rec.freed.size(), 3u) << "no job freed twice";
      EXPECT_EQ(drm_sched_atomic_read(&s.sched.hw_rq_count), 0);
      drm_sched_entity_destroy(&e);
      drm_sched_fini(&s.sched);
    }
  });
}

// A reset that fails restarts the scheduler without full recovery: the
// pending job keeps no callback on its hardware fence and times out again.
// The next reset's stop takes it back (it does not wait for a finished
// fence that nothing signals); once its hardware fence has signalled, a
// full start completes and frees it.  Later full starts put the callback
// back for the stops after them to remove.
TEST_F(GpuSched, a_stop_after_a_start_without_full_recovery_ends_and_a_full_start_completes_the_job) {
  run([] {
    rec = Record{};
    engine.stalled = true;
    Sched s;
    s.init(3, 10, 0, "failed");
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    static drm_gpu_scheduler* cur;
    static int resets;
    cur = &s.sched;
    resets = 0;
    rec.on_timeout = [](drm_sched_job* bad) {
      drm_sched_stop(cur, bad);
      ++resets;
      // The fourth reset finds the engine done with the job while the
      // scheduler is stopped.
      if (resets == 4) {
        irq_masked masked;
        engine.done_seq = engine.emitted;
        engine_irq(int(kLine), nullptr);
      }
      // The first reset fails: nothing is resubmitted and the scheduler
      // starts without full recovery.
      drm_sched_start(cur, resets > 1);
      return DRM_GPU_SCHED_STAT_NOMINAL;
    };
    dma_fence* f = nullptr;
    push(new_job(&e, 1, &f), &e);
    ASSERT_TRUE(wait_until([] { return rec.timed_out.size() == 1; }, 100));
    EXPECT_EQ(drm_sched_atomic_read(&s.sched.hw_rq_count), 1);
    // The engine finishes the job after the failed reset; no callback
    // completes it.
    model_complete_at(engine.machine->now_ns() + 1'000'000, engine.emitted);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 1; }, 100)) << rec.timed_out.size() << " time-outs";
    EXPECT_EQ(rec.timed_out, (std::vector<int>{1, 1}));
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(signalled(f));
    EXPECT_EQ(drm_sched_atomic_read(&s.sched.hw_rq_count), 0);
    dma_fence_put(f);

    // After a full start the stop takes the callback off again: a job that
    // hangs through one reset and finishes while the next one has the
    // scheduler stopped completes once, at that reset's start.
    push(new_job(&e, 2, &f), &e);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 2; }, 100));
    EXPECT_EQ(rec.timed_out, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(rec.freed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(signalled(f));
    EXPECT_EQ(drm_sched_atomic_read(&s.sched.hw_rq_count), 0);
    dma_fence_put(f);
    drm_sched_entity_destroy(&e);
    drm_sched_fini(&s.sched);
    engine.stalled = false;
  });
}

TEST_F(GpuSched, resubmission_with_a_limit_of_1_reruns_only_the_oldest_and_kernel_jobs_keep_karma) {
  run([] {
    Sched s;
    s.init(4);
    drm_sched_entity e, k;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&k, DRM_SCHED_PRIORITY_KERNEL, s.list, 1, nullptr), 0);
    engine.stalled = true;
    TestJob* kj = new_job(&k, 9);
    push(kj, &k);
    for (int i = 1; i <= 2; ++i) push(new_job(&e, i), &e);
    ASSERT_TRUE(wait_until([] { return rec.ran.size() == 3; }));
    drm_sched_increase_karma(&kj->base);
    EXPECT_EQ(drm_sched_atomic_read(&kj->base.karma), 0);
    drm_sched_stop(&s.sched, nullptr);
    engine_reset();
    engine.stalled = false;
    drm_sched_resubmit_jobs_ext(&s.sched, 1);
    drm_sched_resubmit_jobs_ext(&s.sched, 0);
    EXPECT_EQ(rec.ran, (std::vector<int>{9, 1, 2, 9}));
    // The others still wait on fences the reset dropped: resubmit all.
    drm_sched_resubmit_jobs(&s.sched);
    EXPECT_EQ(rec.ran, (std::vector<int>{9, 1, 2, 9, 9, 1, 2}));
    drm_sched_start(&s.sched, true);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 3; }));
    drm_sched_entity_destroy(&e);
    drm_sched_entity_destroy(&k);
    drm_sched_fini(&s.sched);
  });
}

// A dependency on an outside fence holds the job back; one on its own
// entity's fence does not; one on another entity's finished fence on the same
// scheduler waits only until that job is scheduled.
TEST_F(GpuSched, dependencies_order_jobs) {
  run([] {
    Sched s;
    s.init(4);
    drm_sched_entity a, b;
    ASSERT_EQ(drm_sched_entity_init(&a, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&b, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.latency_ns = 50'000'000;  // 5 ticks
    dma_fence* gate = outside_fence();
    dma_fence *a1_done, *a2_done;
    TestJob* a1 = new_job(&a, 1, &a1_done);
    a1->deps[a1->ndeps++] = dma_fence_get(gate);
    TestJob* a2 = new_job(&a, 2, &a2_done);
    a2->deps[a2->ndeps++] = dma_fence_get(a1_done);  // own entity: no wait
    TestJob* b1 = new_job(&b, 3);
    b1->deps[b1->ndeps++] = dma_fence_get(a2_done);  // same scheduler: until scheduled
    EXPECT_TRUE(drm_sched_dependency_on_same_sched(a2_done, &b));
    EXPECT_TRUE(drm_sched_dependency_on_same_sched(&drm_sched_fence_from_fence(a1_done)->scheduled, &a));
    EXPECT_FALSE(drm_sched_dependency_on_same_sched(gate, &a));
    push(a1, &a);
    push(a2, &a);
    push(b1, &b);
    schedule_timeout_uninterruptible(20);
    EXPECT_TRUE(rec.ran.empty()) << "a1 waits for the gate, b1 for a2";
    dma_fence_signal(gate);
    EXPECT_TRUE(wait_until([] { return rec.ran.size() == 3; }, 4));
    EXPECT_EQ(rec.ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(signalled(a2_done)) << "b1 did not wait for a2 to finish";
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 3; }));
    dma_fence_put(gate);
    dma_fence_put(a1_done);
    dma_fence_put(a2_done);
    drm_sched_entity_destroy(&a);
    drm_sched_entity_destroy(&b);
    drm_sched_fini(&s.sched);
  });
}

// Killing an entity: queued jobs get their scheduled fence once the fence
// the entity still waited for has signalled, and their finished fence with
// -3 after the last job that reached the hardware, in queue order; nothing
// is left allocated.
TEST_F(GpuSched, killing_an_entity_ends_its_queued_jobs_with_minus_3_and_leaks_nothing) {
  run([&] {
    Sched s;
    s.init(4);
    engine.latency_ns = 100'000'000;  // 10 ticks
    auto round = [&](bool check) {
      rec = Record{};
      drm_sched_entity e;
      ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
      dma_fence* gate = outside_fence();
      dma_fence* f[4];
      for (int i = 0; i < 4; ++i) {
        TestJob* j = new_job(&e, i + 1, &f[i]);
        if (i == 1) j->deps[j->ndeps++] = dma_fence_get(gate);
        push(j, &e);
      }
      ASSERT_TRUE(wait_until([] { return rec.ran.size() == 1; }));
      std::vector<int> order;
      struct cb_rec {
        dma_fence_cb cb;
        std::vector<int>* order;
        int tag;
      } cbs[3];
      for (int i = 1; i < 4; ++i) {
        cbs[i - 1] = {{}, &order, i + 1};
        ASSERT_EQ(dma_fence_add_callback(f[i], &cbs[i - 1].cb,
                                         [](dma_fence*, dma_fence_cb* cb) {
                                           auto* r = container_of(cb, cb_rec, cb);
                                           r->order->push_back(r->tag);
                                         }),
                  0);
      }
      drm_sched_entity_fini(&e);
      for (int i = 1; i < 4; ++i) EXPECT_FALSE(signalled(f[i])) << "not before job 1 finished";
      // Job 2's gate, which the entity still waited for, holds the killed
      // jobs until it signals, the later ones' scheduled fences too.
      EXPECT_TRUE(wait_until([&] { return signalled(f[0]); }));
      EXPECT_FALSE(wait_until([&] { return signalled(f[1]); }, 20)) << "not before job 2's gate";
      for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(signalled(&drm_sched_fence_from_fence(f[i])->scheduled)) << "not before job 2's gate";
      dma_fence_signal(gate);
      EXPECT_TRUE(wait_until([&] { return signalled(f[3]); }));
      for (int i = 1; i < 4; ++i) EXPECT_TRUE(signalled(&drm_sched_fence_from_fence(f[i])->scheduled));
      EXPECT_EQ(order, (std::vector<int>{2, 3, 4}));
      EXPECT_EQ(f[0]->error, 0);
      for (int i = 1; i < 4; ++i) EXPECT_EQ(f[i]->error, -ESRCH);
      EXPECT_TRUE(wait_until([] { return rec.freed.size() == 4; }));
      if (check) EXPECT_EQ(rec.ran, (std::vector<int>{1}));
      dma_fence_put(gate);
      for (dma_fence* x : f) dma_fence_put(x);
    };
    round(false);  // warms the size classes
    rcu_barrier();
    const u32 pages_before = engine.machine->free_pages();
    u32 cls[KMALLOC_CLASSES], free_before[KMALLOC_CLASSES], free_after[KMALLOC_CLASSES];
    kmalloc_class_usage(cls, free_before);
    u32 cls_before[KMALLOC_CLASSES];
    memcpy(cls_before, cls, sizeof cls);
    round(true);
    // Job 1 finished before the killed jobs were through their gate: the
    // callback on its fence finds it signalled, which is no error.
    EXPECT_EQ(board().find("fence add callback failed"), std::string::npos) << board();
    rcu_barrier();
    EXPECT_EQ(drm_sched_fence_live(), 0);
    kmalloc_class_usage(cls, free_after);
    for (int c = 0; c < KMALLOC_CLASSES; ++c) {
      EXPECT_EQ(cls[c], cls_before[c]) << c;
      EXPECT_EQ(free_after[c], free_before[c]) << c;
    }
    EXPECT_EQ(engine.machine->free_pages(), pages_before);
    drm_sched_fini(&s.sched);
  });
}

// A queued job whose dependency never signals (a hung ring's fence, with
// nothing to reset it) does not hold the killer: fini returns at once, and
// the killed job's finished fence signals only once that dependency has,
// so what it protects stays until then.  The flush of such an entity by a
// task that is not exiting ends at its time-out.
TEST_F(GpuSched, a_killed_job_waits_for_its_dependency_without_holding_the_killer) {
  run([&] {
    Sched s;
    s.init(1);   // job 1 holds the engine, so job 2 stays queued with its dependency
    engine.latency_ns = 50'000'000;   // 5 ticks
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    dma_fence* hung = outside_fence();
    dma_fence *f1 = nullptr, *f2 = nullptr;
    push(new_job(&e, 1, &f1), &e);
    TestJob* j2 = new_job(&e, 2, &f2);
    j2->deps[j2->ndeps++] = dma_fence_get(hung);
    push(j2, &e);
    ASSERT_TRUE(wait_until([] { return rec.ran.size() == 1; }));
    const u32 start = now_ticks();
    EXPECT_EQ(drm_sched_entity_flush(&e, 20), 0) << "job 2 never reaches the engine";
    const u32 took = now_ticks() - start;
    EXPECT_GE(took, 20u);
    EXPECT_LE(took, 22u);
    drm_sched_entity_fini(&e);
    EXPECT_TRUE(wait_until([&] { return signalled(f1); }));
    EXPECT_FALSE(wait_until([&] { return signalled(f2); }, 50)) << "finished before its dependency";
    EXPECT_FALSE(signalled(&drm_sched_fence_from_fence(f2)->scheduled)) << "scheduled before its dependency";
    dma_fence_signal(hung);
    EXPECT_TRUE(wait_until([&] { return signalled(f2); }));
    EXPECT_EQ(f2->error, -ESRCH);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 2; }));
    EXPECT_EQ(rec.ran, (std::vector<int>{1}));
    dma_fence_put(hung);
    dma_fence_put(f1);
    dma_fence_put(f2);
    drm_sched_fini(&s.sched);
  });
}

// A job of another entity on the same scheduler that depends on a killed
// job waits only for that job's scheduled fence: it still starts only once
// what the killed job waited for has signalled, whether the killed job
// itself waited for it or the killed job before it did.
class KilledDependency : public GpuSched, public ::testing::WithParamInterface<int> {};

TEST_P(KilledDependency, a_dependant_on_the_same_scheduler_starts_only_after_the_killed_jobs_dependency) {
  const int target = GetParam();   // the killed job b1 depends on: 2 (gated) or 3 (behind it)
  run([&] {
    Sched s;
    s.init(1);   // job 1 holds the engine
    engine.latency_ns = 50'000'000;   // 5 ticks
    drm_sched_entity a, b;
    ASSERT_EQ(drm_sched_entity_init(&a, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&b, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    dma_fence* gate = outside_fence();
    dma_fence* f[3] = {};
    for (int i = 0; i < 3; ++i) {
      TestJob* j = new_job(&a, i + 1, &f[i]);
      if (i == 1) j->deps[j->ndeps++] = dma_fence_get(gate);
      push(j, &a);
    }
    ASSERT_TRUE(wait_until([] { return rec.ran.size() == 1; }));
    TestJob* b1 = new_job(&b, 10);
    b1->deps[b1->ndeps++] = dma_fence_get(f[target - 1]);
    push(b1, &b);
    drm_sched_entity_fini(&a);
    EXPECT_TRUE(wait_until([&] { return signalled(f[0]); }));
    schedule_timeout_uninterruptible(20);
    EXPECT_EQ(rec.ran, (std::vector<int>{1})) << "b1 started before the killed job's gate";
    EXPECT_FALSE(signalled(&drm_sched_fence_from_fence(f[target - 1])->scheduled));
    dma_fence_signal(gate);
    EXPECT_TRUE(wait_until([] { return rec.ran.size() == 2; }));
    EXPECT_EQ(rec.ran, (std::vector<int>{1, 10}));
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 4; }));
    for (int i = 1; i < 3; ++i) EXPECT_EQ(f[i]->error, -ESRCH);
    dma_fence_put(gate);
    for (dma_fence* x : f) dma_fence_put(x);
    drm_sched_entity_destroy(&b);
    drm_sched_fini(&s.sched);
    rcu_barrier();
    EXPECT_EQ(drm_sched_fence_live(), 0);
  });
}
INSTANTIATE_TEST_SUITE_P(killed, KilledDependency, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 2 ? std::string("on_the_gated_job") : std::string("on_the_job_behind_it");
                         });

// Flushing: an idle entity does not wait; a task exiting with the kill
// signal's code stops the entity, and a later push is refused with the error
// line (the job then ends at fini with -3).
TEST_F(GpuSched, flush_of_an_idle_entity_returns_at_once_and_a_killed_process_stops_it) {
  run([] {
    Sched s;
    s.init(4);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    const u32 start = now_ticks();
    EXPECT_EQ(drm_sched_entity_flush(&e, 100), 100);
    EXPECT_EQ(now_ticks(), start);
    push(new_job(&e, 1), &e);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 1; }));
    task_record* me = current_task();
    me->process_flags |= DRM_SCHED_TASK_EXITING;
    me->exit_code = DRM_SCHED_KILLED_EXIT_CODE;
    EXPECT_GE(drm_sched_entity_flush(&e, 100), 1);
    me->process_flags &= ~DRM_SCHED_TASK_EXITING;
    me->exit_code = 0;
    EXPECT_TRUE(e.stopped);
    dma_fence* f;
    push(new_job(&e, 2, &f), &e);
    schedule_timeout_uninterruptible(5);
    EXPECT_EQ(rec.ran, (std::vector<int>{1}));
    drm_sched_entity_fini(&e);
    EXPECT_TRUE(wait_until([&] { return signalled(f); }));
    EXPECT_EQ(f->error, -ESRCH);
    dma_fence_put(f);
    drm_sched_fini(&s.sched);
  });
  EXPECT_NE(board().find("*ERROR* Trying to push to a killed entity\n"), std::string::npos);
}

TEST_F(GpuSched, pick_best_takes_the_lowest_score_and_skips_schedulers_not_ready) {
  run([] {
    drm_gpu_scheduler a{}, b{}, c{};
    a.name = "a";
    b.name = "b";
    c.name = "c";
    for (drm_gpu_scheduler* x : {&a, &b, &c}) x->score = &x->_score;
    a._score.counter = 3;
    b._score.counter = 1;
    c._score.counter = 1;
    a.ready = b.ready = c.ready = true;
    drm_gpu_scheduler* list[] = {&a, &b, &c};
    EXPECT_EQ(drm_sched_pick_best(list, 3), &b) << "the first of equal ones";
    EXPECT_EQ(drm_sched_pick_best(list, 0), nullptr);
    a.ready = b.ready = c.ready = false;
    EXPECT_EQ(drm_sched_pick_best(list, 3), nullptr);
  });
  for (const char* n : {"a", "b", "c"})
    EXPECT_NE(board().find(std::string("[drm] scheduler ") + n + " is not ready, skipping"), std::string::npos) << n;
}

// An entity with three candidates moves to the least loaded one only once
// its queue is empty and its last job has finished.
TEST_F(GpuSched, an_entity_moves_between_schedulers_only_when_idle) {
  run([] {
    Sched s[3];
    const char* names[] = {"r0", "r1", "r2"};
    for (int i = 0; i < 3; ++i) s[i].init(4, DRM_SCHED_NO_TIMEOUT, 0, names[i]);
    drm_gpu_scheduler* list[] = {&s[0].sched, &s[1].sched, &s[2].sched};
    drm_sched_entity busy, e;
    ASSERT_EQ(drm_sched_entity_init(&busy, DRM_SCHED_PRIORITY_NORMAL, list, 1, nullptr), 0);
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, list, 3, nullptr), 0);
    engine.latency_ns = 50'000'000;
    push(new_job(&busy, 1), &busy);  // r0 now has a load
    dma_fence* f;
    TestJob* j = new_job(&e, 2, &f);
    EXPECT_EQ(j->base.sched, &s[1].sched);
    push(j, &e);
    // Load r2 above r1... r1 holds e's unfinished job: e stays.
    TestJob* j3 = new_job(&e, 3);
    EXPECT_EQ(j3->base.sched, &s[1].sched);
    push(j3, &e);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 3; }));
    dma_fence_put(f);
    // Idle now: r1 carries e itself, the others nothing; e picks r0 (first of equal).
    drm_sched_entity_fini(&busy);
    TestJob* j4 = new_job(&e, 4);
    EXPECT_EQ(j4->base.sched, &s[0].sched);
    push(j4, &e);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 4; }));
    drm_sched_entity_destroy(&e);
    for (auto& x : s) drm_sched_fini(&x.sched);
  });
}

TEST_F(GpuSched, entity_init_refuses_bad_arguments) {
  run([] {
    Sched s;
    s.init();
    drm_sched_entity e;
    drm_gpu_scheduler* none[] = {nullptr};
    EXPECT_EQ(drm_sched_entity_init(nullptr, 1, s.list, 1, nullptr), -EINVAL);
    EXPECT_EQ(drm_sched_entity_init(&e, 1, nullptr, 1, nullptr), -EINVAL);
    EXPECT_EQ(drm_sched_entity_init(&e, 1, none, 1, nullptr), -EINVAL);
    EXPECT_EQ(drm_sched_entity_init(&e, 4, s.list, 1, nullptr), -EINVAL);
    EXPECT_EQ(drm_sched_entity_init(&e, -1, s.list, 1, nullptr), -EINVAL);
    ASSERT_EQ(drm_sched_entity_init(&e, 1, s.list, 0, nullptr), 0);
    EXPECT_EQ(e.rq, nullptr);
    TestJob* j = static_cast<TestJob*>(kzalloc(sizeof(TestJob), GFP_KERNEL));
    EXPECT_EQ(drm_sched_job_init(&j->base, &e, nullptr), -ENOENT);
    kfree(j);
    EXPECT_EQ(drm_sched_entity_flush(&e, 100), 0);
    drm_sched_entity_fini(&e);
    drm_sched_fini(&s.sched);
  });
}

// Fini of an entity whose last job the thread is still handing over waits
// until the thread has left the entity, so the entity may be freed after.
TEST_F(GpuSched, entity_fini_waits_for_the_thread_to_leave_the_entity) {
  run([] {
    Sched s;
    s.init();
    auto* e = static_cast<drm_sched_entity*>(kzalloc(sizeof(drm_sched_entity), GFP_KERNEL));
    ASSERT_EQ(drm_sched_entity_init(e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    TestJob* j = new_job(e, 1);
    j->run = RunAs::slow;
    push(j, e);
    ASSERT_TRUE(wait_until([] { return rec.slow_entered; }));
    EXPECT_EQ(spsc_queue_count(&e->job_queue), 0);
    drm_sched_entity_fini(e);
    EXPECT_TRUE(rec.slow_returned);
    memset(e, 0x6b, sizeof *e);
    kfree(e);
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 1; }));
    drm_sched_fini(&s.sched);
  });
}

namespace {

// The entity choice as the scheduler made it when every run queue was looked
// at under its lock (kept here as the reference): priorities from the kernel
// queue down; inside one queue the first ready entity after the one served
// last, else from the start up to and including it.  An entity is listed in
// its queue at its first push and stays there; it is ready while it holds
// jobs.
struct RefSched {
  std::vector<int> rq[DRM_SCHED_PRIORITY_COUNT];
  int current[DRM_SCHED_PRIORITY_COUNT] = {-1, -1, -1, -1};
  std::vector<int> left;

  int select_in(int prio) {
    const std::vector<int>& list = rq[prio];
    const int cur = current[prio];
    if (cur >= 0) {
      size_t at = 0;
      while (list[at] != cur) ++at;
      for (size_t i = at + 1; i < list.size(); ++i)
        if (left[list[i]] > 0) return current[prio] = list[i];
    }
    for (int e : list) {
      if (left[e] > 0) return current[prio] = e;
      if (e == cur) break;
    }
    return -1;
  }
  int select() {
    for (int p = DRM_SCHED_PRIORITY_COUNT - 1; p >= DRM_SCHED_PRIORITY_MIN; --p) {
      const int e = select_in(p);
      if (e >= 0) return e;
    }
    return -1;
  }
};

}  // namespace

// Random sets of entities over the four priorities (so some queues stay
// empty), each with 0 to 5 jobs pushed in a random interleaving before the
// thread looks: the jobs run in the order the reference choice gives, for
// submission limits of 1, 2 and 4.
TEST_F(GpuSched, random_entity_sets_run_in_the_reference_order) {
  run([] {
    u64 seed = 0x5eed0f0ddba11u;
    auto rnd = [&seed](u32 n) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<u32>(seed >> 33) % n;
    };
    engine.latency_ns = 100'000;
    for (int round = 0; round < 40; ++round) {
      rec = Record{};
      Sched s;
      s.init(1u << rnd(3));
      const int n = 1 + static_cast<int>(rnd(6));
      drm_sched_entity ent[6];
      RefSched ref;
      std::vector<int> order;  // entity of each push, interleaved
      for (int i = 0; i < n; ++i) {
        const int prio = static_cast<int>(rnd(DRM_SCHED_PRIORITY_COUNT));
        ASSERT_EQ(drm_sched_entity_init(&ent[i], prio, s.list, 1, nullptr), 0);
        const int jobs = static_cast<int>(rnd(6));
        ref.left.push_back(jobs);
        for (int k = 0; k < jobs; ++k) order.insert(order.begin() + rnd(static_cast<u32>(order.size() + 1)), i);
      }
      std::vector<int> pushed(n, 0);
      {
        irq_masked masked;  // all queued before the thread looks
        for (int i : order) {
          drm_sched_entity* e = &ent[i];
          if (pushed[i] == 0) ref.rq[e->priority].push_back(i);
          push(new_job(e, i * 100 + pushed[i]++), e);
        }
      }
      std::vector<int> want;
      std::vector<int> ran(n, 0);
      for (int e; (e = ref.select()) >= 0;) {
        ref.left[e]--;
        want.push_back(e * 100 + ran[e]++);
      }
      EXPECT_TRUE(wait_until([&] { return rec.freed.size() == order.size(); }));
      EXPECT_EQ(rec.ran, want) << "round " << round;
      for (int i = 0; i < n; ++i) drm_sched_entity_destroy(&ent[i]);
      drm_sched_fini(&s.sched);
    }
  });
}

// A flush of an entity with queued jobs ends as soon as the thread has
// handed the last of them over: the thread wakes `job_scheduled` after each
// hand-over, so the flush does not sleep out its 100-tick cap.
TEST_F(GpuSched, flush_of_a_busy_entity_ends_when_its_last_job_is_handed_over) {
  run([] {
    Sched s;
    s.init(1);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, s.list, 1, nullptr), 0);
    engine.latency_ns = 30'000'000;  // 3 ticks each, one at a time
    for (int i = 1; i <= 3; ++i) push(new_job(&e, i), &e);
    const u32 start = now_ticks();
    EXPECT_EQ(drm_sched_entity_flush(&e, 100), 100);
    const u32 took = now_ticks() - start;
    EXPECT_EQ(rec.ran, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(took, 5u) << "the third job goes to the engine when the second is done";
    EXPECT_LE(took, 10u) << "the flush waited for more than the hand-over";
    EXPECT_TRUE(wait_until([] { return rec.freed.size() == 3; }));
    drm_sched_entity_destroy(&e);
    drm_sched_fini(&s.sched);
  });
}
