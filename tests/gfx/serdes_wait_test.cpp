// The RLC serdes waits of GFX 6 and GFX 7 on booted boards: they end at
// once while the RLC is idle, and a serdes that never idles makes each
// wait run out its bound, which the driver counts under the wait's name
// (the wait logs nothing, so only the count shows it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "include/kernel/poll_bound.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/support/poll_bounds.h"
#include "tests/cik_si/cik_si_fixture.h"

namespace {

using orv::zeduve_device;
namespace g6 = orv::regs::gfx6;
namespace g7 = orv::regs::gfx7;

std::vector<std::string> bounded() { return orvtest::polls_at_bound(); }

struct Case {
  const char* name;
  uint16_t device;
  void (*wait)(zeduve_device*);
  const char* counted;   // the name the busy serdes is counted under
  uint32_t polls;        // the waits of one call: GFX 6 two masters; GFX 7 each bank, then the non-CU master
  uint32_t busy[2];      // the busy registers
};

class SerdesWait : public ::testing::TestWithParam<Case> {};

TEST_P(SerdesWait, ends_at_once_while_the_rlc_idles_and_counts_each_bound_of_a_busy_serdes) {
  const Case& c = GetParam();
  cst::Rig rig{{.device = c.device}};
  rig.run([&] {
    zeduve_device* adev = cst::Rig::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_EQ(bounded(), std::vector<std::string>{}) << "the boot itself reached no bound";
    // Whatever the registers last held, an idle RLC's serdes reads idle.
    for (uint32_t r : c.busy) rig.gpu->regs().poke(4 * r, 0xFFFFFFFFu);
    const uint32_t before = orv::poll_bounds_reached();
    const uint64_t t0 = rig.machine->now_ns();
    c.wait(adev);
    EXPECT_EQ(orv::poll_bounds_reached(), before);
    EXPECT_LT(rig.machine->now_ns() - t0, 100'000u) << "an idle serdes answers the first read";
    rig.gpu->gc_v6_v7()->fault().serdes_busy = true;
    c.wait(adev);
    rig.gpu->gc_v6_v7()->fault().serdes_busy = false;
    const uint32_t polls = c.polls ? c.polls
                                   : adev->gfx.config.max_shader_engines * adev->gfx.config.max_sh_per_se + 1;
    EXPECT_EQ(orv::poll_bounds_reached(), before + polls);
    EXPECT_EQ(bounded(), std::vector<std::string>{std::string(c.counted) + "*" + std::to_string(polls)});
  });
}

void gfx7_wait(zeduve_device* adev) { orv::gfx_v7_0_wait_for_rlc_serdes(adev); }

INSTANTIATE_TEST_SUITE_P(
    Gfx67, SerdesWait,
    ::testing::Values(Case{"gfx6", cst::kVezizu, orv::gfx_v6_0_wait_for_rlc_serdes, "gfx_v6_0_wait_for_rlc_serdes", 2,
                           {g6::mmRLC_SERDES_MASTER_BUSY_0, g6::mmRLC_SERDES_MASTER_BUSY_1}},
                      Case{"gfx7", cst::kZuvadiv, gfx7_wait, "gfx_v7_0_wait_for_rlc_serdes", 0,
                           {g7::mmRLC_SERDES_CU_MASTER_BUSY, g7::mmRLC_SERDES_NONCU_MASTER_BUSY}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
