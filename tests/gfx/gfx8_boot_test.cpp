// VI boards boot with the GFX8 block live: its graphics ring, compute
// rings and KIQ pass their ring tests, the IB tests pass, and device init
// adds no error line.
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/fixtures/mc_firmware.h"

using namespace gfx8_test;

namespace {

// The ring and IB test results are driver debug lines.
struct DebugLines {
  DebugLines() {
    orv::drm_debug_mask = orv::DRM_UT_DRIVER;
    level = orv::console_set_level(8);
  }
  ~DebugLines() {
    orv::drm_debug_mask = 0;
    orv::console_set_level(level);
  }
  int level;
};

}  // namespace

class Gfx8Boot : public ::testing::TestWithParam<uint16_t> {};
TEST_P(Gfx8Boot, rings_and_ibs_pass_with_no_new_error_line) {
  DebugLines debug;
  Gfx8Board b(GetParam());
  for (const auto& f : sim::fixtures::mc_chip_files(b.gpu->profile().chip)) b.machine->write_file(f.first, f.second);
  std::vector<std::string> rings;
  std::string kiq;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    // The IB tests are the device's delayed init work.
    orv::flush_delayed_work(&adev->delayed_init_work);
    orv::zeduve_gfx& g = adev->gfx;
    EXPECT_TRUE(g.gfx_ring[0].sched.ready);
    EXPECT_TRUE(g.kiq.ring.sched.ready);
    ASSERT_EQ(g.num_compute_rings, 8u);
    for (u32 i = 0; i < g.num_compute_rings; ++i) EXPECT_TRUE(g.compute_ring[i].sched.ready) << i;
    // Each compute ring runs on the queue it was mapped to.
    for (u32 i = 0; i < g.num_compute_rings; ++i) {
      const orv::zeduve_ring& r = g.compute_ring[i];
      ASSERT_NE(b.gc().engine(r.me, r.pipe, r.queue), nullptr) << r.name;
      EXPECT_EQ(b.gc().engine(r.me, r.pipe, r.queue)->ring().doorbell, r.doorbell_index) << r.name;
      rings.push_back(r.name);
    }
    rings.push_back(g.gfx_ring[0].name);
    kiq = g.kiq.ring.name;
    rings.push_back(kiq);
  });
  EXPECT_EQ(b.lines_with("Initialized zeduve").size(), 1u) << b.machine->board();
  for (const std::string& r : rings) {
    EXPECT_EQ(b.lines_with("ring test on " + r + " succeeded").size(), 1u) << r;
    // The KIQ has no IB test.
    EXPECT_EQ(b.lines_with("ib test on " + r + " succeeded").size(), r == kiq ? 0u : 1u) << r;
  }
  EXPECT_TRUE(b.lines_with("failed").empty()) << b.machine->board();
  b.no_errors();
}
INSTANTIATE_TEST_SUITE_P(boards, Gfx8Boot, ::testing::Values(kVivur, kDuva, kRerado, kDeduzuv10),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           char n[16];
                           snprintf(n, sizeof n, "dev%04x", i.param);
                           return std::string(n);
                         });
