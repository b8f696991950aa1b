// Derareriz's mode-2 reset handler on a hive of two scratch devices: the
// handler lookup, the engines' suspend, the hive reset with a failure on
// the second device, the restore sequence and its failures.  The power
// manager's mode-2 entry and the SMU's event are answered by test hooks.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/derareriz_reset.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_xgmi.h"
#include "include/kernel/slab.h"
#include "tests/periph/periph_fixture.h"

namespace mode2_test {

using namespace orv;

std::vector<std::string> log;
zeduve_device* devs[2];
int mode2_result[2];
int active_seen[2];   // the device's active reset while its mode-2 ran
const char* fail_hook = nullptr;   // "gfx.suspend", "sdma.resume", ...
int ib_result = 0;

int index_of(zeduve_device* a) { return a == devs[0] ? 0 : 1; }
void rec(zeduve_device* a, const std::string& what) { log.push_back(std::to_string(index_of(a)) + ":" + what); }
int hook(zeduve_device* a, const char* what) {
  rec(a, what);
  return fail_hook && std::string(fail_hook) == what ? -5 : 0;
}

constexpr zeduve_ip_funcs kCommon = {.name = "common", .late_init = [](zeduve_device* a) { return hook(a, "common.late_init"); },
                                     .resume = [](zeduve_device* a) { return hook(a, "common.resume"); }};
constexpr zeduve_ip_funcs kGfx = {.name = "gfx", .late_init = [](zeduve_device* a) { return hook(a, "gfx.late_init"); },
                                  .suspend = [](zeduve_device* a) { return hook(a, "gfx.suspend"); },
                                  .resume = [](zeduve_device* a) { return hook(a, "gfx.resume"); }};
constexpr zeduve_ip_funcs kSdma = {.name = "sdma", .suspend = [](zeduve_device* a) { return hook(a, "sdma.suspend"); },
                                   .resume = [](zeduve_device* a) { return hook(a, "sdma.resume"); }};
constexpr zeduve_ip_funcs kOther = {.name = "psp", .late_init = [](zeduve_device* a) { return hook(a, "psp.late_init"); },
                                    .suspend = [](zeduve_device* a) { return hook(a, "psp.suspend"); },
                                    .resume = [](zeduve_device* a) { return hook(a, "psp.resume"); }};
const zeduve_ip_block_version kBlocks[] = {{DOV_IP_BLOCK_TYPE_COMMON, 1, 0, 0, &kCommon},
                                           {DOV_IP_BLOCK_TYPE_GFX, 9, 0, 0, &kGfx},
                                           {DOV_IP_BLOCK_TYPE_PSP, 13, 0, 0, &kOther},
                                           {DOV_IP_BLOCK_TYPE_SDMA, 4, 0, 0, &kSdma}};

zeduve_gfxhub_funcs gfxhub_funcs() {
  zeduve_gfxhub_funcs f = gfxhub_v1_0_funcs;
  f.init = [](zeduve_device* a) { rec(a, "gfxhub.init"); };
  f.gart_enable = [](zeduve_device* a) { return hook(a, "gfxhub.gart_enable"); };
  return f;
}
zeduve_gfxhub_funcs kHub;

zeduve_pm_funcs kPm = {};
smu_ppt_funcs kPpt = {};

int ring_test(zeduve_ring* r, long) {
  log.push_back("ib " + std::string(r->name));
  return ib_result;
}
constexpr zeduve_ring_funcs kRingFuncs = {.test_ib = ring_test};

struct Hive {
  zeduve_hive_info hive{};
  zeduve_ring rings[2]{};
  Hive(int nodes, bool connected = true) {
    log.clear();
    fail_hook = nullptr;
    ib_result = 0;
    kHub = gfxhub_funcs();
    kPm.asic_reset_mode_2 = [](void* h) {
      auto* a = static_cast<zeduve_device*>(h);
      const int i = index_of(a);
      active_seen[i] = a->reset_cntl->active_reset;
      rec(a, "mode2");
      return mode2_result[i];
    };
    kPpt.wait_for_event = [](smu_context* smu, u32 ev, u64) {
      for (zeduve_device* a : devs)
        if (&a->smu == smu) rec(a, "smu.event " + std::to_string(ev));
      return fail_hook && std::string(fail_hook) == "smu" ? -62 : 0;
    };
    INIT_LIST_HEAD(&hive.device_list);
    for (int i = 0; i < 2; ++i) {
      zeduve_device* a = pt::chip(CHIP_DERARERIZ);
      devs[i] = a;
      mode2_result[i] = 0;
      active_seen[i] = 99;
      for (const auto& v : kBlocks) {
        a->ip_blocks[a->num_ip_blocks] = {{true, true, true, true, false}, &v};
        a->num_ip_blocks++;
      }
      a->gfxhub.funcs = &kHub;
      a->pp_funcs = &kPm;
      a->pp_handle = a;
      a->smu.ppt_funcs = &kPpt;
      mutex_init(&a->smu.lock);
      a->firmware = {};
      a->gmc.xgmi.connected_to_cpu = connected;
      a->xgmi_num_physical_nodes = nodes;
      a->asic_reset_res = 0;
      ::snprintf(rings[i].name, sizeof rings[i].name, "gfx_%d", i);
      rings[i].funcs = &kRingFuncs;
      rings[i].sched.ready = true;
      a->num_rings = 1;
      a->rings[0] = &rings[i];
      EXPECT_EQ(derareriz_reset_init(a), 0);
      list_add_tail(&a->gmc.xgmi.head, &hive.device_list);
    }
  }
  ~Hive() {
    for (zeduve_device* a : devs) {
      (void)derareriz_reset_fini(a);
      st::drop(a);
    }
  }
  zeduve_reset_context ctx(int method = ZEDUVE_RESET_METHOD_MODE2) {
    zeduve_reset_context c{};
    c.method = method;
    c.reset_req_dev = devs[0];
    c.hive = &hive;
    return c;
  }
  zeduve_reset_handler* handler() {
    zeduve_reset_context c = ctx();
    return devs[0]->reset_cntl->get_reset_handler(devs[0]->reset_cntl, &c);
  }
};

}  // namespace mode2_test

TEST(Mode2, get_handler_by_method_and_cpu_link) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      bool connected;
      int method, found_method;   // -2: none
      int method_after;
    };
    const Case cases[] = {
        {false, -1, -2, -1}, {true, -1, 3, 3}, {false, 4, -2, 4}, {true, 4, 3, 3}, {false, 3, 3, 3}, {true, 3, 3, 3},
    };
    for (const Case& c : cases) {
      mode2_test::Hive h(2, c.connected);
      zeduve_reset_control* ctl = mode2_test::devs[0]->reset_cntl;
      ASSERT_NE(ctl, nullptr);
      zeduve_reset_context ctx = h.ctx(c.method);
      zeduve_reset_handler* r = derareriz_get_reset_handler(ctl, &ctx);
      EXPECT_EQ(r ? r->reset_method : -2, c.found_method) << c.connected << " " << c.method;
      EXPECT_EQ(ctx.method, c.method_after) << c.connected << " " << c.method;
      if (r) {
        EXPECT_EQ(r->prepare_env, nullptr);
        EXPECT_EQ(r->restore_env, nullptr);
        EXPECT_EQ(r->do_reset, derareriz_mode2_reset);
      }
      EXPECT_EQ(ctl->active_reset, -1);
      EXPECT_EQ(ctl->adev, mode2_test::devs[0]);
    }
    // A reset work item that runs once the reset is over (no active method)
    // finds no handler and does nothing but say so.
    mode2_test::Hive h(2, true);
    zeduve_reset_control* ctl = mode2_test::devs[0]->reset_cntl;
    const size_t from = b.machine->board_lines().size();
    ctl->async_reset(&ctl->reset_work);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: no reset handler for method -1, reset work skipped").size(), 1u)
        << b.machine->board();
    EXPECT_EQ(mode2_test::devs[0]->asic_reset_res, 0);
  });
}

// The reset control's set-up: a failed allocation of the control or of its
// handler answers -12 and leaves the device without a control.
TEST(Mode2, init_answers_minus_12_when_an_allocation_fails) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    zeduve_reset_control* const saved = adev->reset_cntl;
    for (u64 nth : {1u, 2u}) {
      adev->reset_cntl = nullptr;
      slab_fail_at = slab_allocations + nth;
      EXPECT_EQ(derareriz_reset_init(adev), -ENOMEM) << nth;
      slab_fail_at = 0;
      EXPECT_EQ(adev->reset_cntl, nullptr) << nth;
    }
    adev->reset_cntl = saved;
  });
}

// Prepare ungates, then suspends the engines from last to first (other
// blocks untouched); a virtual function does nothing; a failed suspend is
// returned at once.
TEST(Mode2, prepare_suspends_the_engines_from_last_to_first) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    mode2_test::Hive h(2);
    zeduve_device* a = mode2_test::devs[0];
    zeduve_reset_context ctx = h.ctx();
    EXPECT_EQ(derareriz_mode2_prepare_hwcontext(a->reset_cntl, &ctx), 0);
    EXPECT_EQ(mode2_test::log, (std::vector<std::string>{"0:sdma.suspend", "0:gfx.suspend"}));
    EXPECT_FALSE(a->ip_blocks[1].status.hw);
    EXPECT_FALSE(a->ip_blocks[3].status.hw);
    EXPECT_TRUE(a->ip_blocks[2].status.hw);
    mode2_test::log.clear();
    a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(derareriz_mode2_prepare_hwcontext(a->reset_cntl, &ctx), 0);
    EXPECT_TRUE(mode2_test::log.empty());
    a->virt.caps = 0;
    mode2_test::fail_hook = "sdma.suspend";
    const size_t from = b.machine->board_lines().size();
    EXPECT_EQ(derareriz_mode2_prepare_hwcontext(a->reset_cntl, &ctx), -5);
    EXPECT_EQ(mode2_test::log, (std::vector<std::string>{"0:sdma.suspend"}));
    EXPECT_EQ(pt::lines_since(b, from, "suspend of IP block"),
              std::vector<std::string>{"zeduve: suspend of IP block <sdma> failed -5"});
  });
}

// A two-device hive: both work items run with the method set, the mutexes
// are free afterwards and the method is back at -1.
TEST(Mode2, hive_reset_runs_both_work_items_and_releases) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    mode2_test::Hive h(2);
    zeduve_reset_context ctx = h.ctx();
    EXPECT_EQ(derareriz_mode2_perform_reset(mode2_test::devs[0]->reset_cntl, &ctx), 0);
    int runs = 0;
    for (const auto& l : mode2_test::log) runs += l.find(":mode2") != std::string::npos;
    EXPECT_EQ(runs, 2);
    for (int i = 0; i < 2; ++i) {
      zeduve_reset_control* ctl = mode2_test::devs[i]->reset_cntl;
      EXPECT_EQ(mode2_test::active_seen[i], 3);
      EXPECT_EQ(ctl->active_reset, -1);
      EXPECT_FALSE(work_pending(&ctl->reset_work));
      EXPECT_TRUE(mutex_trylock(&ctl->reset_lock));
      mutex_unlock(&ctl->reset_lock);
    }
    // A failing work item's result is the reset's.
    mode2_test::mode2_result[1] = -110;
    EXPECT_EQ(derareriz_mode2_perform_reset(mode2_test::devs[0]->reset_cntl, &ctx), -110);
    EXPECT_EQ(mode2_test::devs[1]->asic_reset_res, -110);
    zeduve_reset_context none = h.ctx();
    none.hive = nullptr;
    EXPECT_EQ(derareriz_mode2_perform_reset(mode2_test::devs[0]->reset_cntl, &none), -22);
    EXPECT_EQ(derareriz_mode2_restore_hwcontext(mode2_test::devs[0]->reset_cntl, &none), -22);
  });
}

// The first device is reset in its work item, the second (a single node)
// directly and fails: the first device's item still runs to its end with
// the method set before perform releases anything, and no item runs later
// without a handler.
TEST(Mode2, failure_on_the_second_device_leaves_no_work_item_running) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    mode2_test::Hive h(2);
    mode2_test::devs[1]->xgmi_num_physical_nodes = 1;
    mode2_test::mode2_result[1] = -5;
    const size_t from = b.machine->board_lines().size();
    zeduve_reset_context ctx = h.ctx();
    EXPECT_EQ(derareriz_mode2_perform_reset(mode2_test::devs[0]->reset_cntl, &ctx), -5);
    EXPECT_EQ(mode2_test::active_seen[0], 3) << "the queued item ran inside the reset";
    EXPECT_EQ(mode2_test::active_seen[1], 3);
    EXPECT_FALSE(work_pending(&mode2_test::devs[0]->reset_cntl->reset_work));
    EXPECT_EQ(pt::lines_since(b, from, "ASIC reset failed").size(), 1u);
    // Let any straggler run: none may find the method gone.
    msleep(20);
    EXPECT_TRUE(pt::lines_since(b, from, "no reset handler").empty());
    EXPECT_EQ(mode2_test::devs[0]->reset_cntl->active_reset, -1);
  });
}

// The restore tests' devices count one physical node each: these scratch
// devices have no XGMI application to send a topology to (the exchange
// with the application is pinned by the hive tests).
constexpr int kRestoreNodes = 1;

// Restore: the whole sequence per device in hive order.
TEST(Mode2, restore_runs_the_sequence_per_device_in_order) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    mode2_test::Hive h(kRestoreNodes);
    for (zeduve_device* a : mode2_test::devs)
      for (int i = 0; i < a->num_ip_blocks; ++i) a->ip_blocks[i].status.hw = a->ip_blocks[i].status.late_initialized = false;
    const size_t from = b.machine->board_lines().size();
    zeduve_reset_context ctx = h.ctx();
    EXPECT_EQ(derareriz_mode2_restore_hwcontext(mode2_test::devs[0]->reset_cntl, &ctx), 0);
    std::vector<std::string> want;
    for (int i = 0; i < 2; ++i) {
      const std::string d = std::to_string(i) + ":";
      for (const char* s : {"common.resume", "gfxhub.init", "gfxhub.gart_enable", "smu.event 0", "gfx.resume",
                            "sdma.resume", "common.late_init", "gfx.late_init"})
        want.push_back(d + s);
      want.push_back("ib gfx_" + std::to_string(i));
    }
    EXPECT_EQ(mode2_test::log, want);
    EXPECT_EQ(pt::lines_since(b, from, "GPU reset succeeded, trying to resume").size(), 2u);
    for (zeduve_device* a : mode2_test::devs) {
      EXPECT_TRUE(a->ip_blocks[1].status.hw);
      EXPECT_TRUE(a->ip_blocks[3].status.hw);
      EXPECT_FALSE(a->ip_blocks[2].status.hw) << "only the engines come back";
      EXPECT_TRUE(a->ip_blocks[0].status.late_initialized);
      EXPECT_FALSE(a->ip_blocks[2].status.late_initialized);
    }
  });
}

// Failures of restore: each stops the hook with its line; a failed IB test
// leaves -11 as the device's reset result.
TEST(Mode2, restore_failures_stop_with_their_lines) {
  zt::Board b;
  b.run([&] {
    using namespace orv;
    struct Case {
      const char* fail;
      int result;
      const char* line;
      size_t entries;   // log entries before the stop
    };
    const Case cases[] = {
        {"common.resume", -5, nullptr, 1},
        {"gfxhub.gart_enable", -5, "zeduve: GFXHUB gart reenable failed after reset", 3},
        {"smu", -62, "zeduve: Failed to get response from firmware after reset", 4},
        {"sdma.resume", -5, "zeduve: resume of IP block <sdma> failed -5", 6},
        {"gfx.late_init", -5, "zeduve: late_init of IP block <gfx> failed -5 after reset", 8},
    };
    for (const Case& c : cases) {
      mode2_test::Hive h(kRestoreNodes);
      mode2_test::fail_hook = c.fail;
      const size_t from = b.machine->board_lines().size();
      zeduve_reset_context ctx = h.ctx();
      EXPECT_EQ(derareriz_mode2_restore_hwcontext(mode2_test::devs[0]->reset_cntl, &ctx), c.result) << c.fail;
      EXPECT_EQ(mode2_test::log.size(), c.entries) << c.fail;
      if (c.line) EXPECT_EQ(pt::lines_since(b, from, c.line).size(), 1u) << c.fail;
    }
    mode2_test::Hive h(kRestoreNodes);
    mode2_test::ib_result = -110;
    const size_t from = b.machine->board_lines().size();
    zeduve_reset_context ctx = h.ctx();
    EXPECT_EQ(derareriz_mode2_restore_hwcontext(mode2_test::devs[0]->reset_cntl, &ctx), -11);
    EXPECT_EQ(mode2_test::devs[0]->asic_reset_res, -11);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: ib ring test failed (-110).").size(), 1u);
    EXPECT_EQ(mode2_test::log.back(), "ib gfx_0") << "the second device is not restored";
  });
}
