// CIK boards boot with the GFX 7 block live: its microcode is in the
// engines, the graphics ring and every compute queue pass their ring and
// IB tests on the GPU model's command processor, their fences come back
// by interrupt, and no error line is new.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/allowed_error_lines.h"
#include "tests/cik_si/cik_si_fixture.h"

namespace {

using orv::zeduve_device;
using sim::GcV6V7Model;

const orv::zeduve_ip_block* gfx_block(zeduve_device* adev) {
  for (int i = 0; i < adev->num_ip_blocks; ++i)
    if (adev->ip_blocks[i].version->type == orv::DOV_IP_BLOCK_TYPE_GFX) return &adev->ip_blocks[i];
  return nullptr;
}

struct CikBoard {
  const char* name;
  uint16_t device;
  uint32_t minor;           // the block version the chip takes
  bool mec2;                // the second MEC's microcode is loaded
  uint32_t compute_rings;
};

class Gfx7Boot : public ::testing::TestWithParam<CikBoard> {};

TEST_P(Gfx7Boot, rings_pass_their_tests_on_the_command_processor) {
  const CikBoard& b = GetParam();
  cst::Rig rig({.device = b.device});
  rig.run([&] {
    zeduve_device* adev = cst::Rig::adev();
    ASSERT_NE(adev, nullptr);
    orv::flush_delayed_work(&adev->delayed_init_work);   // the IB tests
    const orv::zeduve_ip_block* blk = gfx_block(adev);
    ASSERT_NE(blk, nullptr);
    EXPECT_STREQ(blk->version->funcs->name, "gfx_v7_0");
    EXPECT_EQ(blk->version->minor, b.minor);
    EXPECT_TRUE(blk->status.hw);
    EXPECT_TRUE(adev->gfx.gfx_ring[0].sched.ready);
    ASSERT_EQ(adev->gfx.num_compute_rings, b.compute_rings);
    for (uint32_t i = 0; i < adev->gfx.num_compute_rings; ++i)
      EXPECT_TRUE(adev->gfx.compute_ring[i].sched.ready) << adev->gfx.compute_ring[i].name;
  });
  GcV6V7Model& gc = *rig.gpu->gc_v6_v7();
  for (auto e : {GcV6V7Model::PFP, GcV6V7Model::ME, GcV6V7Model::CE, GcV6V7Model::MEC1, GcV6V7Model::RLC})
    EXPECT_TRUE(gc.loaded(e)) << e;
  EXPECT_EQ(gc.loaded(GcV6V7Model::MEC2), b.mec2);
  EXPECT_TRUE(gc.gfx_running());
  EXPECT_TRUE(gc.mec_running());
  // The graphics ring ran its ring test, then its IB test; its fences
  // were written and signalled by interrupt.
  sim::CpEngine* g = gc.ring_engine(0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->error(), "");
  EXPECT_GE(g->ibs_run(), 1u);
  EXPECT_GE(g->fences_written(), 1u);
  EXPECT_GE(g->irqs_raised(), 1u);
  EXPECT_EQ(g->irqs_refused(), 0u);
  // One engine per kernel compute queue, each with its IB run.
  rig.run([&] {
    zeduve_device* adev = cst::Rig::adev();
    for (uint32_t i = 0; i < adev->gfx.num_compute_rings; ++i) {
      const orv::zeduve_ring& r = adev->gfx.compute_ring[i];
      sim::CpEngine* q = gc.hqd_engine(r.me, r.pipe, r.queue);
      ASSERT_NE(q, nullptr) << r.name;
      EXPECT_TRUE(q->active()) << r.name;
      EXPECT_EQ(q->error(), "") << r.name;
      EXPECT_GE(q->ibs_run(), 1u) << r.name;
      EXPECT_EQ(q->identity().me, 1u);
      // The queue the descriptor committed: the ring, its size and doorbell.
      EXPECT_EQ(q->ring().base, r.gpu_addr) << r.name;
      EXPECT_EQ(q->ring().size_dw, r.ring_size / 4) << r.name;
      EXPECT_EQ(q->ring().doorbell, r.doorbell_index) << r.name;
    }
  });
  EXPECT_EQ(rig.count("disabled ip block: 3"), 0u);
  // The rig has no display data channel; anything else is a known line.
  for (const std::string& l : rig.lines())
    if (l.find("*ERROR*") != std::string::npos && l.find("ddc bus") == l.npos && l.find("bit i2c") == l.npos)
      EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  EXPECT_EQ(rig.count("test failed"), 0u);
}

INSTANTIATE_TEST_SUITE_P(boards, Gfx7Boot,
                         ::testing::Values(CikBoard{"zuvadiv", cst::kZuvadiv, 2, false, 8},
                                           CikBoard{"razozo", cst::kRazozo, 1, true, 8}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
