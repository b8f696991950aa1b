// An SI board boots with the GFX 6 block live: the CP and RLC microcode is
// in the engines, the graphics ring (CP ring 0) and both compute rings
// (CP rings 1 and 2) pass their ring and IB tests on the GPU model's
// command processor with their fences signalled by interrupt, and no
// error line is new.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/allowed_error_lines.h"
#include "tests/cik_si/cik_si_fixture.h"

namespace {

using orv::zeduve_device;
using sim::GcV6V7Model;

TEST(Gfx6Boot, the_three_cp_rings_pass_their_tests) {
  cst::Rig rig({.device = cst::kVezizu});
  rig.run([&] {
    zeduve_device* adev = cst::Rig::adev();
    ASSERT_NE(adev, nullptr);
    orv::flush_delayed_work(&adev->delayed_init_work);   // the IB tests
    const orv::zeduve_ip_block* blk = nullptr;
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version->type == orv::DOV_IP_BLOCK_TYPE_GFX) blk = &adev->ip_blocks[i];
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->version, &orv::gfx_v6_0_ip_block);
    EXPECT_TRUE(blk->status.hw);
    EXPECT_TRUE(adev->gfx.gfx_ring[0].sched.ready);
    ASSERT_EQ(adev->gfx.num_compute_rings, 2u);
    EXPECT_STREQ(adev->gfx.compute_ring[0].name, "comp_1.0.0");
    EXPECT_STREQ(adev->gfx.compute_ring[1].name, "comp_1.1.1");
    for (uint32_t i = 0; i < 2; ++i) EXPECT_TRUE(adev->gfx.compute_ring[i].sched.ready) << i;
  });
  GcV6V7Model& gc = *rig.gpu->gc_v6_v7();
  for (auto e : {GcV6V7Model::PFP, GcV6V7Model::ME, GcV6V7Model::CE, GcV6V7Model::RLC})
    EXPECT_TRUE(gc.loaded(e)) << e;
  EXPECT_FALSE(gc.loaded(GcV6V7Model::MEC1)) << "SI has no MEC";
  EXPECT_TRUE(gc.gfx_running());
  for (int i = 0; i < 3; ++i) {
    sim::CpEngine* e = gc.ring_engine(i);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->error(), "") << i;
    EXPECT_GE(e->ibs_run(), 1u) << i;
    EXPECT_GE(e->fences_written(), 1u) << i;
    EXPECT_GE(e->irqs_raised(), 1u) << i;
    EXPECT_EQ(e->irqs_refused(), 0u) << i;
  }
  EXPECT_EQ(rig.count("disabled ip block: 3"), 0u);
  for (const std::string& l : rig.lines())
    if (l.find("*ERROR*") != std::string::npos && l.find("ddc bus") == l.npos && l.find("bit i2c") == l.npos)
      EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  EXPECT_EQ(rig.count("test failed"), 0u);
}

// The kernel compute-queue setting decides how many compute rings SI has.
TEST(Gfx6Boot, compute_rings_follow_the_queue_setting) {
  struct Case {
    int32_t kcq;
    uint32_t rings;
  } cases[] = {{0, 0}, {1, 1}, {3, 2}};
  for (const Case& c : cases) {
    const int32_t saved = orv::zeduve_num_kcq;
    orv::zeduve_num_kcq = c.kcq;
    cst::Rig rig({.device = cst::kVezizu});
    rig.run([&] {
      zeduve_device* adev = cst::Rig::adev();
      ASSERT_NE(adev, nullptr) << c.kcq;
      ASSERT_EQ(adev->gfx.num_compute_rings, c.rings) << c.kcq;
      if (c.rings) {
        EXPECT_STREQ(adev->gfx.compute_ring[0].name, "comp_1.0.0");
        EXPECT_EQ(adev->gfx.compute_ring[0].fence_drv.irq_type, 2u);
      }
      EXPECT_TRUE(adev->gfx.gfx_ring[0].sched.ready);
      for (uint32_t i = 0; i < c.rings; ++i) EXPECT_TRUE(adev->gfx.compute_ring[i].sched.ready) << c.kcq;
    });
    orv::zeduve_num_kcq = saved;
    EXPECT_EQ(rig.count("test failed"), 0u) << c.kcq;
  }
}

}  // namespace
