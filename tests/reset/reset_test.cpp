// GPU recovery, suspend and resume on the booted ZEDA10 board with the test
// rings: a hung engine runs the whole recovery, a GPU that never comes back
// ends in the bounded give-up, and suspend and resume walk the blocks in
// their order.
#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kcd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "tests/rings/ring_fixture.h"
#include "tests/zeduve/memory_fixture.h"
#include "tests/support/test_blocks.h"
#include "tests/support/call_ref.h"

using namespace rt;
using zt::Call;

namespace {

// ZEDA10's list: 0 common, 1 GMC, 2 IH, 3 PSP, 4 GFX, 5 SDMA, 6 SMC, 7 display.
constexpr int kGfx = 4;
// The test rings' job time-out, in ticks: the driver's default.
constexpr long kJobTimeout = 1000;

// What the board's blocks do beyond recording their hooks: the graphics
// block reports a hang while `gfx_hung`, and its resume (the hardware init
// after a reset) programs the test rings again, which resets their queues.
struct GpuState {
  bool gfx_hung = false;
  Rings* fixture = nullptr;
  int rings = 0;
};
GpuState gs;

class Reset : public Rings {
 protected:
  void SetUp() override {
    gs = GpuState{};
    gs.fixture = this;
    orv::zeduve_stub_block_hook = hook;
    saved_recovery_ = zeduve_gpu_recovery;
    zeduve_gpu_recovery = -1;
  }
  void TearDown() override { zeduve_gpu_recovery = saved_recovery_; }

  static int hook(zeduve_device* adev, int index, const char* name, zeduve_stub_hook h, u32 state) {
    // The board's SOC15 operations ask for a full reset on every recovery
    // and reset through the security processor, which is not in the tree;
    // these tests drive the device core's recovery, so once the common block
    // has installed its table a copy takes its place that allows a soft
    // reset, names no reset method (so VRAM counts as kept) and whose SoC
    // reset succeeds at once.
    static zeduve_asic_funcs soft_reset_funcs;
    if (h == ZEDUVE_HOOK_EARLY_INIT && index == 1 && adev->asic_funcs) {
      soft_reset_funcs = *adev->asic_funcs;
      soft_reset_funcs.need_full_reset = nullptr;
      soft_reset_funcs.reset = [](zeduve_device*) { return 0; };
      soft_reset_funcs.reset_method = nullptr;
      adev->asic_funcs = &soft_reset_funcs;
    }
    const int r = zt::record_hook(adev, index, name, h, state);
    if (index == kGfx && h == ZEDUVE_HOOK_CHECK_SOFT_RESET) return gs.gfx_hung ? 1 : 0;
    if (index == kGfx && h == ZEDUVE_HOOK_RESUME && !r) {
      for (int i = 0; i < gs.rings; ++i) (void)zeduve_ring_test_helper(&static_cast<Reset*>(gs.fixture)->rings[i].ring);
      gs.gfx_hung = false;
    }
    return r;
  }

  // Boots the board with two test rings that have an IB test; the device's
  // own delayed IB tests are out of the way.  The rings' job time-out is
  // the driver's default (10 s): the reset's own bounded waits (the IB
  // tests' 1 s, the shadow copies') end well before any job times out, as
  // they do on a real board, so none of them can hold a reset up.
  void run_reset(orvtest::CallRef<void(zeduve_device*)> fn, long timeout_ticks = kJobTimeout) {
    gs.rings = 2;
    run(
        [&](zeduve_device* adev) {
          (void)cancel_delayed_work_sync(&adev->delayed_init_work);
          fn(adev);
        },
        2, timeout_ticks, &te_ib_funcs);
  }

  // A job of a client with a VM, so that a hang raises its karma.
  static dma_fence* submit(zeduve_device* adev, drm_sched_entity* e, bool with_vm = false) {
    zeduve_job* job = nop_job(adev);
    static int vm_tag;
    if (with_vm) {
      job->vm = &vm_tag;
      job->vmid = 1;
    }
    dma_fence* f = nullptr;
    EXPECT_EQ(zeduve_job_submit(job, e, nullptr, &f), 0);
    return f;
  }

  // The lines, in this order, each after the one before.
  void expect_in_order(const std::vector<std::string>& want) {
    const auto lines = board.machine->board_lines();
    auto at = lines.begin();
    for (const std::string& w : want) {
      at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.find(w) != std::string::npos; });
      ASSERT_NE(at, lines.end()) << "missing, or out of order: " << w << "\n" << board.machine->board();
      ++at;
    }
  }

  // The recorded hooks of the given kinds since call number `from`.
  static std::vector<Call> hooks_since(size_t from, std::initializer_list<zeduve_stub_hook> kinds) {
    std::vector<Call> out;
    for (size_t i = from; i < zt::rec.calls.size(); ++i)
      if (std::find(kinds.begin(), kinds.end(), zt::rec.calls[i].hook) != kinds.end()) out.push_back(zt::rec.calls[i]);
    return out;
  }
  std::vector<Call> expect_calls(std::initializer_list<std::pair<int, zeduve_stub_hook>> want) {
    std::vector<Call> out;
    const auto& blocks = board.gpu->profile().blocks;
    for (auto [i, h] : want) out.push_back({i, blocks[size_t(i)].name, h, 0});
    return out;
  }

  int32_t saved_recovery_ = -1;
};

constexpr auto SUSPEND = ZEDUVE_HOOK_SUSPEND, RESUME = ZEDUVE_HOOK_RESUME, PRE = ZEDUVE_HOOK_PRE_SOFT_RESET,
               SOFT = ZEDUVE_HOOK_SOFT_RESET, POST = ZEDUVE_HOOK_POST_SOFT_RESET;

}  // namespace

// A hung engine: the job times out, the graphics block reports the hang, its
// soft reset does not clear it, so every block is suspended, the ASIC reset
// and every block resumed; the rings pass their IB tests; the hung job's
// entity is marked guilty and its job cancelled, the other jobs are
// resubmitted and complete, and nothing leaks.
TEST_F(Reset, a_hang_runs_the_whole_recovery_and_resubmits_the_other_jobs) {
  run_reset([&](zeduve_device* adev) {
    rings[0].engine->fault().hang = true;
    // A GPU that could link to others but has no peer: the reset leaves it
    // out of any hive.
    adev->gmc.xgmi.supported = true;
    adev->xgmi_num_physical_nodes = 1;
    const u32 resets_before = adev->gpu_reset_counter;
    drm_sched_atomic guilty_a = {}, guilty_b = {};
    drm_sched_entity a, b;
    ASSERT_EQ(drm_sched_entity_init(&a, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, &guilty_a), 0);
    ASSERT_EQ(drm_sched_entity_init(&b, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, &guilty_b), 0);
    gs.gfx_hung = true;
    const size_t calls_before = zt::rec.calls.size();
    dma_fence* a1 = submit(adev, &a, true);
    dma_fence* b1 = submit(adev, &b);
    dma_fence* b2 = submit(adev, &b);
    ASSERT_TRUE(wait_until([&] { return rings[0].ring.fence_drv.sync_seq == 2; }));
    dma_fence* a2 = submit(adev, &a, true);   // queued behind the hang

    ASSERT_TRUE(wait_until([&] { return signalled(a1) && signalled(b1) && signalled(b2) && signalled(a2); }, kJobTimeout + 400))
        << board.machine->board();
    const std::string counter = std::to_string(resets_before + 1);
    EXPECT_EQ(board.lines_equal("ring test0 timeout, signaled seq=0, emitted seq=2"), 1u);
    expect_in_order({"ring test0 timeout, signaled seq=0, emitted seq=2",
                     "zeduve: IP block:gfx_v9_0 is hung!",
                     "zeduve: GPU reset begin!",
                     "zeduve: IP block:gfx_v9_0 is hung!",
                     "zeduve: soft reset failed, will fallback to full reset!",
                     "zeduve: GPU reset succeeded, trying to resume",
                     "zeduve: recover vram bo from shadow start",
                     "zeduve: recover vram bo from shadow done",
                     "zeduve: GPU reset(" + counter + ") succeeded!"});
    EXPECT_EQ(board.lines_with("GPU reset begin!").size(), 1u);
    EXPECT_TRUE(board.lines_with("GPU reset end with ret").empty()) << "a recovery that succeeds reports no error";
    EXPECT_EQ(adev->gpu_reset_counter, resets_before + 1);
    EXPECT_EQ(adev->in_gpu_reset, 0);
    EXPECT_FALSE(adev->gpu_lost);
    EXPECT_EQ(adev->gmc.xgmi.hive, nullptr);
    EXPECT_EQ(adev->gmc.xgmi.hive_id, 0u);
    EXPECT_TRUE(board.lines_with("XGMI").empty()) << board.machine->board();

    // The hung client is guilty: its jobs are cancelled; the other one's run.
    EXPECT_EQ(drm_sched_atomic_read(&guilty_a), 1);
    EXPECT_EQ(drm_sched_atomic_read(&guilty_b), 0);
    EXPECT_EQ(a1->error, -ECANCELED);
    EXPECT_EQ(a2->error, -ECANCELED);
    EXPECT_EQ(b1->error, 0);
    EXPECT_EQ(b2->error, 0);
    // The queue was reset and only the innocent jobs' IBs (and the IB
    // tests) reached it; the resubmitted job got a fresh sequence.
    EXPECT_EQ(rings[0].engine->queue_resets(), 2u);
    EXPECT_EQ(rings[0].engine->ibs_run(), 3u);   // IB test, b1, b2
    EXPECT_EQ(rings[1].engine->ibs_run(), 1u);   // IB test
    EXPECT_GT(ring_seq(b1), 2u);

    // The soft reset of the hung block, then suspend and resume in order.
    EXPECT_EQ(hooks_since(calls_before, {PRE, SOFT, POST, SUSPEND, RESUME}),
              expect_calls({{4, PRE}, {4, SOFT}, {4, POST},
                            {7, SUSPEND}, {6, SUSPEND}, {5, SUSPEND}, {4, SUSPEND}, {3, SUSPEND}, {2, SUSPEND},
                            {1, SUSPEND}, {0, SUSPEND},
                            {0, RESUME}, {1, RESUME}, {2, RESUME}, {3, RESUME}, {4, RESUME}, {5, RESUME},
                            {6, RESUME}, {7, RESUME}}));

    // The rings work on.
    dma_fence* b3 = submit(adev, &b);
    EXPECT_TRUE(wait_until([&] { return signalled(b3); }));
    EXPECT_EQ(b3->error, 0);
    for (dma_fence* f : {a1, a2, b1, b2, b3}) dma_fence_put(f);
    drm_sched_entity_destroy(&a);
    drm_sched_entity_destroy(&b);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
  });
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
  EXPECT_TRUE(board.lines_with("refcount_t:").empty()) << board.machine->board();
}

namespace {

// VRAM restored from shadows after a reset, when a page table's copy back
// from its GTT shadow fails: the copy never finishes (the copy ring is
// stalled) and spends the time budget, or it cannot start (no copy ring).
// Either way the recovery reports the failure rather than success.  The
// second ring is of the copy kind, which has no IB test, so the recovery's
// IB tests pass it by and the copy is the first work to find it stalled.
struct ShadowCase {
  const char* name;
  bool copy_ring;   // false: the device has no copy ring
  const char* line;
};
const ShadowCase kShadowCases[] = {
    {"copy_never_finishes", true, "zeduve: recover vram bo from shadow failed, r is 1, tmo is 0"},
    {"copy_cannot_start", false, "zeduve: recover vram bo from shadow failed, r is -22, tmo is 10"},
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class ShadowRestore : public Reset, public ::testing::WithParamInterface<ShadowCase> {};

}  // namespace

TEST_P(ShadowRestore, a_failed_copy_back_fails_the_recovery) {
  const ShadowCase& c = GetParam();
  run_reset([&](zeduve_device* adev) {
    zt::start_memory(adev);
    rings[1].ring.funcs = &te_copy_funcs;
    adev->mman.buffer_funcs = &te_buffer_funcs_v4;
    adev->mman.buffer_funcs_ring = c.copy_ring ? &rings[1].ring : nullptr;
    zeduve_bo_param bp = {};
    bp.size = 64 * 1024;
    bp.byte_align = 4096;
    bp.domain = ZEDUVE_GEM_DOMAIN_VRAM;
    bp.type = ttm_bo_type_kernel;
    bp.bo_ptr_size = sizeof(zeduve_bo_vm);
    zeduve_bo_vm* table = nullptr;
    ASSERT_EQ(zeduve_bo_create_vm(adev, &bp, &table), 0);
    bp.domain = ZEDUVE_GEM_DOMAIN_GTT;
    bp.bo_ptr_size = sizeof(zeduve_bo);
    ASSERT_EQ(zeduve_bo_create(adev, &bp, &table->shadow), 0);
    ASSERT_EQ(zeduve_bo_reserve(table->shadow, true), 0);
    ASSERT_EQ(zeduve_ttm_alloc_gart(&table->shadow->tbo), 0);
    zeduve_bo_unreserve(table->shadow);
    mutex_lock(&adev->shadow_list_lock);
    list_add_tail(&table->shadow_list, &adev->shadow_list);
    mutex_unlock(&adev->shadow_list_lock);

    rings[0].engine->fault().hang = true;
    rings[1].engine->fault().stall = true;
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    gs.gfx_hung = true;
    dma_fence* f = submit(adev, &e);
    ASSERT_TRUE(wait_until([&] { return !board.lines_with("zeduve: GPU reset end with ret").empty(); }, kJobTimeout + 600))
        << board.machine->board();
    expect_in_order({"zeduve: GPU reset begin!", "zeduve: GPU reset succeeded, trying to resume",
                     "zeduve: recover vram bo from shadow start",
                     c.line, "zeduve: GPU reset(",
                     "zeduve: GPU reset end with ret = -5"});
    EXPECT_TRUE(board.lines_with("zeduve: recover vram bo from shadow done").empty());
    EXPECT_EQ(board.lines_with(") failed").size(), 1u);
    EXPECT_TRUE(board.lines_with(") succeeded!").empty());
    EXPECT_EQ(rings[1].engine->ibs_run(), 0u) << "the copy never ran";

    mutex_lock(&adev->shadow_list_lock);
    list_del_init(&table->shadow_list);
    mutex_unlock(&adev->shadow_list_lock);
    rings[1].engine->fault().stall = false;
    EXPECT_TRUE(wait_until([&] { return signalled(f); }, 400));
    dma_fence_put(f);
    drm_sched_entity_destroy(&e);
    zeduve_fence_driver_force_completion(&rings[1].ring);
    adev->mman.buffer_funcs_ring = nullptr;
    adev->mman.buffer_funcs = nullptr;
    zeduve_bo_unref(&table->shadow);
    zeduve_bo* t = &table->bo;
    zeduve_bo_unref(&t);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
    zt::stop_memory(adev);
  });
  EXPECT_EQ(zeduve_job_live(), 0);
}

INSTANTIATE_TEST_SUITE_P(zeda10, ShadowRestore, ::testing::ValuesIn(kShadowCases),
                         [](const ::testing::TestParamInfo<ShadowCase>& i) { return std::string(i.param.name); });

// The engine never comes back: each full reset's IB tests fail, the
// recovery resets three times, then gives up, marks the device lost and ends
// every job on it with -19; later jobs end the same way without reaching
// the ring, and the time-out is not armed again.
TEST_F(Reset, a_gpu_that_never_recovers_is_given_up_after_three_resets_and_marked_lost) {
  run_reset([&](zeduve_device* adev) {
    rings[0].engine->fault().stall = true;   // survives the queue reset
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    gs.gfx_hung = true;
    dma_fence* f1 = submit(adev, &e);
    dma_fence* f2 = submit(adev, &e);
    dma_fence* f3 = submit(adev, &e);
    ASSERT_TRUE(wait_until([&] { return signalled(f1) && signalled(f2) && signalled(f3); }, kJobTimeout + 1500))
        << board.machine->board();
    EXPECT_EQ(board.lines_with("zeduve: GPU reset succeeded, trying to resume").size(), 3u);
    EXPECT_EQ(board.lines_with("zeduve: ib ring test failed (-110).").size(), 3u) << board.machine->board();
    expect_in_order({"zeduve: GPU reset begin!", "zeduve: ib ring test failed (-110).",
                     "zeduve: GPU did not recover after 3 resets, device lost", "zeduve: GPU reset(",
                     "zeduve: GPU reset end with ret = -19"});
    EXPECT_EQ(board.lines_with(") failed").size(), 1u);
    EXPECT_TRUE(adev->gpu_lost);
    EXPECT_EQ(adev->in_gpu_reset, 0);
    for (dma_fence* f : {f1, f2, f3}) EXPECT_EQ(f->error, -ENODEV);

    const u64 ibs = rings[0].engine->ibs_run();
    dma_fence* late = submit(adev, &e);
    EXPECT_TRUE(wait_until([&] { return signalled(late); }, 10));
    EXPECT_EQ(late->error, -ENODEV);
    EXPECT_EQ(rings[0].engine->ibs_run(), ibs);
    schedule_timeout_uninterruptible(kJobTimeout + 100);
    EXPECT_EQ(board.lines_with("GPU reset begin!").size(), 1u) << "no second recovery";
    for (dma_fence* f : {f1, f2, f3, late}) dma_fence_put(f);
    drm_sched_entity_destroy(&e);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
  });
  EXPECT_EQ(zeduve_job_live(), 0);
}

// With recovery set to 2 the first pending job of each ring runs alone
// after the reset to find the real culprit.  Hangs that the reset cleared
// let them finish: each leaves the pending list and is freed (the timed-out
// one by the time-out handler that holds it), the other jobs run as usual,
// nobody is named the bad job and no job is left behind.
TEST_F(Reset, a_culprit_search_whose_first_jobs_finish_frees_them_and_runs_the_rest) {
  run_reset([&](zeduve_device* adev) {
    zeduve_gpu_recovery = 2;
    for (int i = 0; i < 2; ++i) rings[i].engine->fault().hang = true;   // cleared by the queue reset
    drm_sched_entity e[2];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(drm_sched_entity_init(&e[i], DRM_SCHED_PRIORITY_NORMAL, rings[i].list, 1, nullptr), 0);
    gs.gfx_hung = true;
    dma_fence* f[4] = {submit(adev, &e[0]), submit(adev, &e[0]), submit(adev, &e[1]), submit(adev, &e[1])};
    ASSERT_TRUE(wait_until([&] { return std::all_of(f, f + 4, [](dma_fence* x) { return signalled(x); }); }, kJobTimeout + 600))
        << board.machine->board();
    EXPECT_EQ(board.lines_with("GPU reset begin!").size(), 1u);
    EXPECT_TRUE(board.lines_with("Found the real bad job!").empty()) << board.machine->board();
    EXPECT_FALSE(adev->gpu_lost);
    for (dma_fence* x : f) EXPECT_EQ(x->error, 0);
    for (dma_fence* x : f) dma_fence_put(x);
    for (drm_sched_entity& x : e) drm_sched_entity_destroy(&x);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
  });
  EXPECT_EQ(zeduve_job_live(), 0);
  EXPECT_EQ(zeduve_fence_live(), 0);
}

// A time-out without a hung block, or with recovery switched off, resets
// nothing.
TEST_F(Reset, no_recovery_without_a_hung_block_or_with_recovery_disabled) {
  struct Case { bool hung; int32_t setting; const char* line; };
  const Case cases[] = {{false, -1, "zeduve: Timeout, but no hardware hang detected."},
                        {true, 0, "zeduve: GPU recovery disabled."}};
  for (const Case& c : cases) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      gs.gfx_hung = c.hung;
      zeduve_gpu_recovery = c.setting;
      EXPECT_FALSE(zeduve_device_should_recover_gpu(adev));
    });
    EXPECT_EQ(board.lines_with(c.line).size(), 1u) << c.line;
  }
  EXPECT_TRUE(board.lines_with("GPU reset begin!").empty());
}

namespace {

struct PmCase {
  const char* name;
  int fail_index;
  zeduve_stub_hook fail_hook;
  int suspend_result, resume_result;
  std::vector<int> suspended, resumed;   // block indices, in call order
  const char* line;
  bool s0ix = false;   // a suspend to idle: the firmware and graphics blocks stay up
};

const PmCase kPmCases[] = {
    {"all_blocks", -1, SUSPEND, 0, 0, {7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, nullptr},
    // A block that fails to suspend is logged and the walk goes on.
    {"gfx_suspend_fails", kGfx, SUSPEND, 0, 0, {7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7},
     "suspend of IP block <gfx_v9_0> failed -5"},
    // Resume stops at the first block that fails.
    {"sdma_resume_fails", 5, RESUME, 0, -5, {7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5},
     "zeduve: zeduve_device_ip_resume failed (-5)."},
    {"s0ix_keeps_psp_and_gfx", -1, SUSPEND, 0, 0, {7, 6, 5, 2, 1, 0}, {0, 1, 2, 5, 6, 7}, nullptr, true},
};
void PrintTo(const PmCase& c, std::ostream* os) { *os << c.name; }

class SuspendResume : public Reset, public ::testing::WithParamInterface<PmCase> {};

}  // namespace

// Suspend takes the display blocks down first, then every other block in
// reverse list order; resume brings common, memory controller and interrupt
// blocks back, loads firmware (the PSP), then the rest in list order.
TEST_P(SuspendResume, walks_the_blocks_in_order) {
  const PmCase& c = GetParam();
  run_reset([&](zeduve_device* adev) {
    zt::rec.fail_index = c.fail_index;
    zt::rec.fail_hook = c.fail_hook;
    zt::rec.fail_err = -5;
    const size_t from = zt::rec.calls.size();
    adev->in_s0ix = c.s0ix;
    EXPECT_EQ(zeduve_device_suspend(adev_to_drm(adev), false), c.suspend_result);
    EXPECT_TRUE(adev->in_suspend);
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      const dov_ip_block_type t = adev->ip_blocks[i].version->type;
      EXPECT_EQ(adev->ip_blocks[i].status.hw, c.s0ix && (t == DOV_IP_BLOCK_TYPE_PSP || t == DOV_IP_BLOCK_TYPE_GFX))
          << i;
    }
    EXPECT_EQ(zeduve_device_resume(adev_to_drm(adev), false), c.resume_result);
    adev->in_s0ix = false;
    EXPECT_EQ(adev->in_suspend, c.resume_result != 0);
    std::vector<int> suspended, resumed;
    for (const Call& call : hooks_since(from, {SUSPEND, RESUME}))
      (call.hook == SUSPEND ? suspended : resumed).push_back(call.index);
    EXPECT_EQ(suspended, c.suspended);
    EXPECT_EQ(resumed, c.resumed);
    if (c.line) EXPECT_EQ(board.lines_with(c.line).size(), 1u) << board.machine->board();
    if (!c.resume_result) {
      // The rings' IB tests ran again after the resume and the rings work.
      EXPECT_EQ(rings[0].engine->ibs_run(), 1u);
      EXPECT_TRUE(rings[0].ring.sched.ready);
    }
    zt::rec.fail_index = -1;
  });
}

INSTANTIATE_TEST_SUITE_P(zeda10, SuspendResume, ::testing::ValuesIn(kPmCases),
                         [](const ::testing::TestParamInfo<PmCase>& i) { return std::string(i.param.name); });

// The compute-driver hooks find no compute device: driver init reports -2
// (and the driver loaded regardless), no VMID belongs to compute, and the
// reset hooks succeed.
TEST_F(Reset, the_compute_interface_has_no_compute_device) {
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_EQ(zeduve_kcd_init(), -ENOENT);
    EXPECT_FALSE(zeduve_kcd_initialized);
    EXPECT_EQ(adev->kcd_dev, nullptr);
    for (u32 vmid : {0u, 8u, 15u}) EXPECT_FALSE(zeduve_kcd_is_kcd_vmid(adev, vmid)) << vmid;
    EXPECT_EQ(zeduve_kcd_pre_reset(adev), 0);
    EXPECT_EQ(zeduve_kcd_post_reset(adev), 0);
    EXPECT_EQ(zeduve_kcd_resume(adev, false), 0);
    EXPECT_EQ(zeduve_kcd_submit_ib(adev, 5, 0, 0, nullptr, 0), -EINVAL);
    u32 flags = 0;
    EXPECT_EQ(zeduve_kcd_get_dmabuf_info(adev, 3, nullptr, nullptr, nullptr, 0, nullptr, &flags), -EINVAL);
    // Link bandwidth: the generations and widths both sides support.
    const struct { u32 gen, mlw; bool min; int want; } links[] = {
        {0x00070007, 0x00380000, true, 250 * 8},      // gen 1 at x8
        {0x00070007, 0x00380000, false, 984 * 16},    // gen 3 at x16
        {0x001f0003, 0x00200000, false, 500 * 16},    // the GPU stops at gen 2
        {0x00000007, 0x00200000, false, 0},           // the platform reports nothing
    };
    const u32 gen0 = adev->pm.pcie_gen_mask, mlw0 = adev->pm.pcie_mlw_mask;
    for (const auto& l : links) {
      adev->pm.pcie_gen_mask = l.gen;
      adev->pm.pcie_mlw_mask = l.mlw;
      EXPECT_EQ(zeduve_kcd_get_pcie_bandwidth_mbytes(adev, l.min), l.want) << std::hex << l.gen << " " << l.mlw;
    }
    adev->pm.pcie_gen_mask = gen0;
    adev->pm.pcie_mlw_mask = mlw0;
    // Compute going idle switches the compute profile off, busy switches it on.
    static std::vector<std::string> profiles;
    static constexpr zeduve_pm_funcs kProfiles = {
        .switch_power_profile = +[](void*, u32 t, bool en) {
          profiles.push_back(std::to_string(t) + (en ? " on" : " off"));
          return 0;
        },
    };
    const zeduve_pm_funcs* pp0 = adev->pp_funcs;
    adev->pp_funcs = &kProfiles;
    zeduve_kcd_set_compute_idle(adev, false);
    zeduve_kcd_set_compute_idle(adev, true);
    adev->pp_funcs = pp0;
    EXPECT_EQ(profiles, (std::vector<std::string>{"5 on", "5 off"}));
    // TLB flushes for a compute driver: by VMID once per hub on the SOC15
    // family, else once; by PASID on every hub of both SOC15 families.
    static std::vector<std::string> flushes;
    static constexpr zeduve_gmc_funcs kFlush = {
        .flush_gpu_tlb = +[](zeduve_device*, u32 vmid, u32 hub, u32) {
          flushes.push_back("vmid " + std::to_string(vmid) + " hub " + std::to_string(hub));
        },
        .flush_gpu_tlb_pasid = +[](zeduve_device*, u16 pasid, u32 type, bool all) {
          flushes.push_back("pasid " + std::to_string(pasid) + " type " + std::to_string(type) + (all ? " all" : ""));
          return 0;
        },
    };
    const struct { u32 family; std::vector<std::string> want; } tlb[] = {
        {ZEDUVE_FAMILY_AI, {"vmid 9 hub 0", "vmid 9 hub 1", "pasid 7 type 2 all"}},
        {ZEDUVE_FAMILY_RV, {"vmid 9 hub 0", "pasid 7 type 2 all"}},
        {ZEDUVE_FAMILY_NV, {"vmid 9 hub 0", "pasid 7 type 2"}},
    };
    const zeduve_gmc_funcs* gmc0 = adev->gmc.funcs;
    const u32 family0 = adev->family, hubs0 = adev->vmhub_count;
    for (const auto& t : tlb) {
      flushes.clear();
      adev->gmc.funcs = &kFlush;
      adev->family = t.family;
      adev->vmhub_count = 2;
      EXPECT_EQ(zeduve_kcd_flush_gpu_tlb_vmid(adev, 9), 0);
      EXPECT_EQ(zeduve_kcd_flush_gpu_tlb_pasid(adev, 7, 2), 0);
      EXPECT_EQ(flushes, t.want) << t.family;
      adev->gmc.funcs = nullptr;
      EXPECT_EQ(zeduve_kcd_flush_gpu_tlb_vmid(adev, 9), -EINVAL) << "no memory controller";
    }
    adev->gmc.funcs = gmc0;
    adev->family = family0;
    adev->vmhub_count = hubs0;
    // A kernel buffer for a compute driver is bound into the GART, mapped
    // and pinned until it is freed.
    zt::start_memory(adev);
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_kcd_alloc_gtt_mem(adev, 8192, &bo, &gpu, &cpu, false), 0);
    EXPECT_NE(cpu, nullptr);
    EXPECT_EQ(gpu % 4096, 0u);
    EXPECT_GE(gpu, adev->gmc.gart_start);
    EXPECT_TRUE(zeduve_bo_is_pinned(bo));
    memset(cpu, 0x5a, 8192);
    zeduve_kcd_free_gtt_mem(adev, bo);
    zt::stop_memory(adev);
  });
  EXPECT_EQ(board.lines_with("zeduve: Invalid engine in IB submission: 5").size(), 1u);
}

// The compute interface's read-outs: each firmware kind's version (0 for an
// unknown kind), the VRAM split into the CPU-visible and the private part
// with the memory clock by the power state, a GWS buffer for the compute
// driver, and no ring for an engine the device does not have.
TEST_F(Reset, the_compute_interface_reports_firmware_memory_and_gws) {
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    adev->gfx.pfp_fw_version = 11;
    adev->gfx.me_fw_version = 12;
    adev->gfx.ce_fw_version = 13;
    adev->gfx.mec_fw_version = 14;
    adev->fw.mec[1].version = 15;
    adev->gfx.rlc_fw_version = 16;
    adev->sdma_fw_version[0] = 17;
    adev->sdma_fw_version[1] = 18;
    const u32 kinds[] = {ZEDUVE_KCD_FW_PFP, ZEDUVE_KCD_FW_ME,  ZEDUVE_KCD_FW_CE,    ZEDUVE_KCD_FW_MEC1,
                         ZEDUVE_KCD_FW_MEC2, ZEDUVE_KCD_FW_RLC, ZEDUVE_KCD_FW_SDMA1, ZEDUVE_KCD_FW_SDMA2};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(zeduve_kcd_get_fw_version(adev, kinds[i]), 11 + i) << kinds[i];
    EXPECT_EQ(zeduve_kcd_get_fw_version(adev, 0), 0u);
    EXPECT_EQ(zeduve_kcd_get_fw_version(adev, 99), 0u);
    const bool dpm0 = adev->dpm_enabled;
    const u32 mclk0 = adev->dpm_max_mclk;
    struct {
      bool dpm;
      u32 max_mclk, want;
    } clocks[] = {{false, 0, 100}, {true, 87500, 875}};
    for (const auto& c : clocks) {
      adev->dpm_enabled = c.dpm;
      adev->dpm_max_mclk = c.max_mclk;
      zeduve_kcd_local_mem_info m;
      memset(&m, 0xAB, sizeof(m));
      zeduve_kcd_get_local_mem_info(adev, &m);
      EXPECT_EQ(m.local_mem_size_public, adev->visible_vram_size);
      EXPECT_EQ(m.local_mem_size_private, adev->real_vram_size - adev->visible_vram_size);
      EXPECT_EQ(m.vram_width, adev->vram_width);
      EXPECT_EQ(m.mem_clk_max, c.want) << c.dpm;
    }
    adev->dpm_enabled = dpm0;
    adev->dpm_max_mclk = mclk0;
    // No ring of the device is a KIQ or copy ring here.
    for (u32 engine : {ZEDUVE_KCD_ENGINE_COMPUTE, ZEDUVE_KCD_ENGINE_SDMA1, ZEDUVE_KCD_ENGINE_SDMA2})
      EXPECT_EQ(zeduve_kcd_submit_ib(adev, engine, 0, 0, nullptr, 0), -EINVAL) << engine;
    zt::start_memory(adev);
    zeduve_bo* gws = reinterpret_cast<zeduve_bo*>(1);
    ASSERT_EQ(zeduve_kcd_alloc_gws(adev, 16, &gws), 0);
    ASSERT_NE(gws, nullptr);
    // Created in system memory, to be placed among the 16 GWS units on use.
    EXPECT_EQ(gws->preferred_domains, ZEDUVE_GEM_DOMAIN_GWS);
    EXPECT_EQ(zeduve_bo_mem_type(gws), ZEDUVE_GEM_DOMAIN_CPU);
    EXPECT_EQ(gws->tbo.base.size, 16u * 4096);
    zeduve_kcd_free_gws(adev, gws);
    zt::stop_memory(adev);
  });
  EXPECT_TRUE(board.lines_with("failed to allocate gws BO").empty());
}

// A recovery while another one runs on the device bails out with -11.
TEST_F(Reset, a_second_recovery_while_one_runs_bails_out) {
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const u32 resets = adev->gpu_reset_counter;
    adev->in_gpu_reset = 1;
    EXPECT_EQ(zeduve_device_gpu_recover(adev, nullptr), -EAGAIN);
    adev->in_gpu_reset = 0;
    EXPECT_EQ(adev->gpu_reset_counter, resets);
  });
  EXPECT_EQ(board.lines_with("zeduve: Bailing on TDR for s_job:ffffffffffffffff, as another already in progress")
                .size(),
            1u)
      << board.machine->board();
  EXPECT_TRUE(board.lines_with("GPU reset end with ret").empty()) << "a bail-out is no failed reset";
}

// The PCI error callbacks: a normal channel can go on and a permanent
// failure disconnects, both without touching the device; MMIO enabled
// reports recovered.
TEST_F(Reset, pci_error_states_give_their_results_without_touching_the_device) {
  board.run([&] {
    pci_dev* pdev = zt::Board::pdev();
    struct Case { u32 state, result; };
    for (const Case& c : {Case{1, 2}, Case{3, 4}}) {
      const uint64_t before = board.gpu->register_accesses();
      EXPECT_EQ(zeduve_pci_error_detected(pdev, c.state), c.result) << c.state;
      EXPECT_EQ(board.gpu->register_accesses(), before) << c.state;
    }
    EXPECT_EQ(zeduve_pci_mmio_enabled(pdev), 5u);
  });
  EXPECT_EQ(board.lines_with("[drm] PCI error: detected callback, state(3)!!").size(), 1u);
}

// The device's PCI state: nothing to load before one was cached; a cached
// state loads back.  Only Derareriz has a reset controller of its own.
TEST_F(Reset, pci_state_loads_only_once_cached_and_only_derareriz_gets_a_reset_controller) {
  board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    pci_dev* pdev = zt::Board::pdev();
    pci_saved_state* const saved = adev->pci_state;
    adev->pci_state = nullptr;
    EXPECT_FALSE(zeduve_device_load_pci_state(pdev)) << "no state cached";
    EXPECT_TRUE(zeduve_device_cache_pci_state(pdev));
    ASSERT_NE(adev->pci_state, nullptr);
    EXPECT_TRUE(zeduve_device_load_pci_state(pdev));
    kfree(adev->pci_state);
    adev->pci_state = saved;

    ASSERT_NE(adev->asic_type, u32{CHIP_DERARERIZ});
    zeduve_reset_control* const ctl = adev->reset_cntl;
    adev->reset_cntl = nullptr;
    EXPECT_EQ(zeduve_reset_init(adev), 0);
    EXPECT_EQ(adev->reset_cntl, nullptr) << "no reset controller on this chip";
    adev->reset_cntl = ctl;
  });
}

// System sleep through the driver's power-management table: suspend (S3)
// and freeze (S4, which then resets the GPU through the SoC table) take
// every block down with the flag of the state set; resume and thaw bring
// them back in order, clear the flag again, the rings pass their IB tests
// and take work.
namespace {
int soc_resets = 0;
}  // namespace
TEST_F(Reset, suspend_freeze_resume_and_thaw_through_the_power_table) {
  run_reset([&](zeduve_device* adev) {
    device* dev = &zt::Board::pdev()->dev;
    EXPECT_EQ(zeduve_pci_driver.driver.pm, static_cast<const void*>(&zeduve_pm_ops));
    const zeduve_asic_funcs* const saved = adev->asic_funcs;
    zeduve_asic_funcs counting = *saved;
    counting.reset = [](zeduve_device*) {
      ++soc_resets;
      return 0;
    };
    adev->asic_funcs = &counting;
    struct Case {
      const char* name;
      int (*down)(device*);
      int (*up)(device*);
      bool zeduve_device::*flag;
      int resets;
    } cases[] = {
        {"suspend", zeduve_pm_ops.suspend, zeduve_pm_ops.resume, &zeduve_device::in_s3, 0},
        {"freeze", zeduve_pm_ops.freeze, zeduve_pm_ops.thaw, &zeduve_device::in_s4, 1},
    };
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      soc_resets = 0;
      adev->suspend_complete = true;
      const size_t from = zt::rec.calls.size();
      const uint64_t ibs = rings[0].engine->ibs_run();
      ASSERT_EQ(c.down(dev), 0);
      EXPECT_TRUE(adev->*c.flag);
      EXPECT_TRUE(adev->in_suspend);
      if (c.flag == &zeduve_device::in_s3) EXPECT_FALSE(adev->suspend_complete);
      EXPECT_EQ(soc_resets, c.resets);
      for (int i = 0; i < adev->num_ip_blocks; ++i) EXPECT_FALSE(adev->ip_blocks[i].status.hw) << i;
      ASSERT_EQ(c.up(dev), 0);
      EXPECT_FALSE(adev->*c.flag);
      EXPECT_FALSE(adev->in_suspend);
      std::vector<int> suspended, resumed;
      for (const Call& call : hooks_since(from, {SUSPEND, RESUME}))
        (call.hook == SUSPEND ? suspended : resumed).push_back(call.index);
      EXPECT_EQ(suspended, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
      EXPECT_EQ(resumed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
      EXPECT_EQ(rings[0].engine->ibs_run(), ibs + 1) << "the IB test after the resume";
      dma_fence* f = submit(adev, &e);
      EXPECT_TRUE(wait_until([&] { return signalled(f); })) << board.machine->board();
      EXPECT_EQ(f->error, 0);
      dma_fence_put(f);
    }
    drm_sched_entity_destroy(&e);
    adev->asic_funcs = saved;
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
  });
}

// PCI error recovery through the driver's error table: a frozen channel
// stops the schedulers (work waits), the slot reset restores the PCI
// state, re-initialises the device and reports it recovered, and the resume
// restarts the schedulers so the waiting work completes.  A device whose
// configuration never reads back is given up (disconnected) and unlocked.
TEST_F(Reset, a_frozen_channel_recovers_through_slot_reset_and_resume) {
  run_reset([&](zeduve_device* adev) {
    pci_dev* pdev = zt::Board::pdev();
    const auto* eh = static_cast<const pci_error_handlers*>(zeduve_pci_driver.err_handler);
    ASSERT_EQ(eh, &zeduve_pci_error_funcs);
    (void)zeduve_device_cache_pci_state(pdev);
    drm_sched_entity e;
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, rings[0].list, 1, nullptr), 0);
    const u32 resets = adev->gpu_reset_counter;
    EXPECT_EQ(eh->error_detected(pdev, ZEDUVE_PCI_CHANNEL_FROZEN), ZEDUVE_PCI_ERS_RESULT_NEED_RESET);
    EXPECT_EQ(adev->gpu_reset_counter, resets + 1);
    EXPECT_EQ(adev->in_gpu_reset, 1);
    dma_fence* f = submit(adev, &e);
    EXPECT_FALSE(wait_until([&] { return signalled(f); }, 20)) << "ran while the channel was frozen";
    const size_t from = zt::rec.calls.size();
    EXPECT_EQ(eh->slot_reset(pdev), ZEDUVE_PCI_ERS_RESULT_RECOVERED);
    EXPECT_FALSE(hooks_since(from, {RESUME}).empty()) << "the blocks were brought up again";
    EXPECT_FALSE(signalled(f));
    eh->resume(pdev);
    EXPECT_EQ(adev->in_gpu_reset, 0);
    EXPECT_TRUE(wait_until([&] { return signalled(f); })) << board.machine->board();
    EXPECT_EQ(f->error, 0);
    dma_fence_put(f);
    // A resume of a channel that was not frozen leaves the device alone: a
    // scheduler stopped by someone else stays stopped.
    adev->pci_channel_state = ZEDUVE_PCI_CHANNEL_NORMAL;
    drm_sched_stop(&rings[0].ring.sched, nullptr);
    dma_fence* held = submit(adev, &e);
    eh->resume(pdev);
    EXPECT_EQ(adev->in_gpu_reset, 0);
    EXPECT_FALSE(wait_until([&] { return signalled(held); }, 20)) << "the resume restarted a stopped scheduler";
    drm_sched_start(&rings[0].ring.sched, true);
    EXPECT_TRUE(wait_until([&] { return signalled(held); }));
    dma_fence_put(held);

    // The configuration never reads back: recovery fails and lets go of the device.
    EXPECT_EQ(eh->error_detected(pdev, ZEDUVE_PCI_CHANNEL_FROZEN), ZEDUVE_PCI_ERS_RESULT_NEED_RESET);
    const zeduve_asic_funcs* const saved = adev->asic_funcs;
    zeduve_asic_funcs gone = *saved;
    gone.get_config_memsize = [](zeduve_device*) { return 0xffffffffu; };
    adev->asic_funcs = &gone;
    EXPECT_EQ(eh->slot_reset(pdev), ZEDUVE_PCI_ERS_RESULT_DISCONNECT);
    adev->asic_funcs = saved;
    EXPECT_EQ(adev->in_gpu_reset, 0);
    for (zeduve_ring* r : {&rings[0].ring, &rings[1].ring}) drm_sched_start(&r->sched, true);
    drm_sched_entity_destroy(&e);
    EXPECT_TRUE(wait_until([&] { reclaim(adev); return zeduve_job_live() == 0; }, 50)) << zeduve_job_live();
  });
  EXPECT_EQ(board.lines_with("[drm] PCI error: slot reset callback!!").size(), 2u);
  EXPECT_EQ(board.lines_with("[drm] PCIe error recovery succeeded").size(), 1u) << board.machine->board();
  EXPECT_EQ(board.lines_with("*ERROR* PCIe error recovery failed, err:-62").size(), 1u) << board.machine->board();
  EXPECT_EQ(board.lines_with("[drm] PCI error: resume callback!!").size(), 2u);
}
