// RZ power management past the first boot: forced levels, the state print,
// suspend and resume, and the teardown at driver unload.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "tests/rzdpm/rz_fixture.h"

namespace {

using rzt::RzBoard;
using sim::RzSmcModel;
namespace z = orv;

// Forcing the highest and lowest enabled level: Razozo narrows the enabled
// mask to that level, Vavuzi forces the level by its index. After boot the
// SMC's enabled mask holds levels 2 and 3 (the performance state).
TEST(RzLifecycle, forced_levels_follow_the_smc_enabled_mask) {
  struct Case {
    uint32_t chip, level;
    std::vector<std::pair<uint16_t, uint32_t>> sent;   // after the mask query
  } cases[] = {
      {z::CHIP_RAZOZO, z::ZEDUVE_DPM_FORCED_LEVEL_HIGH, {{0x145, 1u << 3}}},
      {z::CHIP_RAZOZO, z::ZEDUVE_DPM_FORCED_LEVEL_LOW, {{0x145, 1u << 2}}},
      {z::CHIP_VAVUZI, z::ZEDUVE_DPM_FORCED_LEVEL_HIGH, {{0x104, 3}}},
      {z::CHIP_VAVUZI, z::ZEDUVE_DPM_FORCED_LEVEL_LOW, {{0x104, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " " << c.level);
    RzBoard b(c.chip);
    b.run();
    b.smc().clear_traces();
    int r = 1;
    b.run([&] {
      z::zeduve_device* adev = RzBoard::adev();
      mutex_lock(&adev->pm.lock);
      r = adev->pp_funcs->force_performance_level(adev, c.level);
      EXPECT_EQ(adev->pm.dpm.forced_level, c.level);
      mutex_unlock(&adev->pm.lock);
    });
    EXPECT_EQ(r, 0);
    const auto& m = b.smc().messages();
    ASSERT_EQ(m.size(), 1 + c.sent.size());
    EXPECT_EQ(m[0].id, 0x162) << "the enabled mask is read first";
    for (size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(m[1 + i].id, c.sent[i].first) << i;
      EXPECT_EQ(m[1 + i].arg, c.sent[i].second) << i;
    }
  }
  // A refused mask query forces nothing and keeps the forced level.
  RzBoard b;
  b.run();
  b.smc().set_answer(0x162, RzSmcModel::Answer::Failed);
  b.smc().clear_traces();
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    mutex_lock(&adev->pm.lock);
    EXPECT_EQ(adev->pp_funcs->force_performance_level(adev, z::ZEDUVE_DPM_FORCED_LEVEL_HIGH), -22);
    EXPECT_EQ(adev->pm.dpm.forced_level, uint32_t(z::ZEDUVE_DPM_FORCED_LEVEL_AUTO));
    mutex_unlock(&adev->pm.lock);
  });
  EXPECT_EQ(b.smc().count(0x145), 0u);
}

// The state print: one line per level with its engine clock and the
// voltage its 8-bit index stands for; no state prints nothing.
TEST(RzLifecycle, print_power_state_lists_each_level) {
  RzBoard b;
  b.run();
  size_t before = 0;
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    z::zeduve_ps ps = *adev->pm.dpm.boot_ps;
    z::rz_ps priv = *z::rz_get_ps(&ps);
    ps.ps_priv = &priv;
    ps.vclk = 26600;
    ps.dclk = 20000;
    priv.num_levels = 2;
    priv.levels[0].sclk = 20000;
    priv.levels[0].vddc_index = 40;
    priv.levels[1].sclk = 62000;
    priv.levels[1].vddc_index = 10;
    adev->pp_funcs->print_power_state(adev, &ps);
    before = b.machine->board_lines().size();
    adev->pp_funcs->print_power_state(adev, nullptr);
  });
  EXPECT_EQ(b.machine->board_lines().size(), before);
  EXPECT_EQ(b.lines_with("uvd    vclk: 26600 dclk: 20000").size(), 1u);
  EXPECT_EQ(b.lines_with("power level 0    sclk: 20000 vddc: 5200").size(), 1u);
  EXPECT_EQ(b.lines_with("power level 1    sclk: 62000 vddc: 5950").size(), 1u);
  EXPECT_TRUE(b.lines_with("power level 2").empty());
}

uint32_t count_of(const std::vector<RzSmcModel::Message>& m, uint16_t id) {
  uint32_t n = 0;
  for (const auto& x : m) n += x.id == id;
  return n;
}

// Suspend runs the disable sequence and drops to the boot state; resume
// enables DPM again; unloading the driver disables it once more and frees
// the power information.
TEST(RzLifecycle, suspend_resume_and_unload_disable_and_enable_the_smc) {
  RzBoard b;
  b.run();
  ASSERT_TRUE(b.smc().dpm_enabled());
  b.smc().clear_traces();
  sim::IndirectSpace& space = b.gpu->smc();
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    ASSERT_EQ(z::zeduve_device_suspend(z::adev_to_drm(adev), false), 0);
    const z::rz_power_info* pi = RzBoard::pi();
    EXPECT_EQ(pi->current_ps.num_levels, 1u) << "the boot state";
    EXPECT_EQ(pi->current_ps.levels[0].sclk, pi->boot_pl.sclk);
    EXPECT_EQ(pi->requested_ps.num_levels, 1u);
    EXPECT_EQ(adev->pm.dpm.requested_ps, &RzBoard::pi()->requested_rps);
    EXPECT_FALSE(pi->cac_enabled);
    EXPECT_TRUE(adev->dpm_enabled) << "resume enables again";
  });
  std::vector<uint16_t> ids = b.message_ids();
  // BAPM off, CAC off, DPM off, ULV off, in this order.
  std::vector<uint16_t> order;
  for (uint16_t id : ids)
    if (id == 0x121 || id == 0x54 || id == 0x14F || id == 0x63) order.push_back(id);
  EXPECT_EQ(order, (std::vector<uint16_t>{0x121, 0x54, 0x14F, 0x63}));
  EXPECT_FALSE(b.smc().dpm_enabled());
  EXPECT_TRUE(b.smc().acp_powered()) << "ACP and SAMU are powered up";
  EXPECT_TRUE(b.smc().samu_powered());
  EXPECT_EQ(space.peek(z::rz_ixCG_FREQ_TRAN_VOTING_0), 0u);
  EXPECT_EQ(space.peek(z::rz_ixSCLK_PWRMGT_CNTL) & 0x30u, 0x30u);

  b.smc().clear_traces();
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    ASSERT_EQ(z::zeduve_device_resume(z::adev_to_drm(adev), false), 0);
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_TRUE(RzBoard::pi()->cac_enabled);
  });
  ids = b.message_ids();
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 3), (std::vector<uint16_t>{0x62, 0x14E, 0x53}));
  EXPECT_TRUE(b.smc().dpm_enabled());
  EXPECT_EQ(space.peek(z::rz_ixCG_FREQ_TRAN_VOTING_0), 0x3FFFC100u);

  b.smc().clear_traces();
  b.run([&] {
    z::zeduve_exit();
    EXPECT_EQ(RzBoard::adev(), nullptr);
  });
  EXPECT_FALSE(b.smc().dpm_enabled());
  EXPECT_EQ(count_of(b.smc().messages(), 0x14F), 1u) << "one disable at the teardown";
  EXPECT_EQ(count_of(b.smc().messages(), 0x63), 1u);
  EXPECT_EQ(b.lines_with("zeduve: zeduve: finishing device.").size(), 1u);
  // Loading and unloading again gives back all it took, the power
  // information and the states with the rest (the first reload may fill a
  // cache page; from then on the memory held stays the same).
  sim::Machine::HeldMemory held[3];
  for (auto& h : held) {
    b.run([&] {
      ASSERT_EQ(z::zeduve_init(), 0);
      ASSERT_NE(RzBoard::adev(), nullptr);
      EXPECT_TRUE(RzBoard::adev()->dpm_enabled);
      z::zeduve_exit();
    });
    h = b.machine->held_memory();
  }
  EXPECT_EQ(held[1], held[0]);
  EXPECT_EQ(held[2], held[0]);
}

}  // namespace
