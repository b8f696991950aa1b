// Page flips on the CIK desktop board as the OS started it: the board's own
// display events latch the new surface address at the CRTC's next vblank
// and raise the flip-done vector through the interrupt ring, so a
// program's PAGE_FLIP request with an event completes by itself, and the
// monitor then shows the new buffer.  With the frame clock stopped the
// flip waits, and it completes once the clock runs again.
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "sim/gpu/display/dce_irq_model.h"
#include "sim/gpu/ih_writer.h"
#include "tests/desktop/flip_rig.h"

namespace cik_flip_test {
namespace {

using namespace orv;
namespace d = orv::regs::dce8;

class CikFlip : public flip_rig::FlipDesktop {
 protected:
  void SetUp() override { boot({0x6649, true}, "-m1024x768@60"); }

  u32 surface() const {
    return gpu->regs().peek(4 * (d::mmGRPH_PRIMARY_SURFACE_ADDRESS + d::CRTC_OFFSETS[crtc_index()]));
  }
};

TEST_F(CikFlip, a_programs_flip_completes_by_the_boards_flip_vector_and_the_monitor_shows_the_new_buffer) {
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(legacy_picture::kModes[0], &kernel);
  sim::DceIrqModel* events = gpu->dce_events();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(gpu->ih_writer(), nullptr);
  EXPECT_EQ(events->clock(), sim::DceIrqModel::Clock::Armed);
  machine->run_program([&] {
    make_second_framebuffer();
    const int c = crtc_index();
    const uint32_t flips = events->flips(c);
    const uint64_t vectors = gpu->ih_writer()->written();
    ASSERT_EQ(flip(0x5eed), 0);
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    EXPECT_TRUE(read_events().empty()) << "not before the vblank";
    for (int i = 0; i < 10 && to_zeduve_crtc(crtc)->pflip_status != ZEDUVE_FLIP_NONE; i++)
      schedule_timeout_uninterruptible(1);
    const std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].base.type, DRM_EVENT_FLIP_COMPLETE);
    EXPECT_EQ(got[0].user_data, 0x5eedu);
    EXPECT_EQ(got[0].crtc_id, crtc->base.id);
    EXPECT_EQ(events->flips(c), flips + 1);
    EXPECT_GT(gpu->ih_writer()->written(), vectors);
    EXPECT_EQ(events->scanout_address(c), zeduve_bo_gpu_offset(second));
    EXPECT_EQ(surface(), static_cast<u32>(zeduve_bo_gpu_offset(second)));
  });
  // The monitor shows the (cleared) second buffer, not the desktop.
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  EXPECT_GT(differing(shown, kernel), 0u);
}

TEST_F(CikFlip, with_the_frame_clock_stopped_the_flip_waits_until_it_runs_again) {
  sim::DceIrqModel* events = gpu->dce_events();
  ASSERT_NE(events, nullptr);
  events->stop();
  machine->run_program([&] {
    make_second_framebuffer();
    ASSERT_EQ(flip(7), 0);
    schedule_timeout_uninterruptible(10);   // 100 ms: six frames of the monitor
    EXPECT_TRUE(read_events().empty());
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    events->arm();
    for (int i = 0; i < 10 && to_zeduve_crtc(crtc)->pflip_status != ZEDUVE_FLIP_NONE; i++)
      schedule_timeout_uninterruptible(1);
    const std::vector<drm_event_vblank> got = read_events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].user_data, 7u);
  });
}

}  // namespace
}  // namespace cik_flip_test
