// Page flips on the default board (DCN 2.0) as the OS started it: the
// display manager programs the new surface address, the engine latches it
// at the OTG's next vertical blank and raises the HUBP's flip vector
// through the interrupt ring, so a program's PAGE_FLIP request with an
// event completes by itself and the monitor then shows the new buffer.
// With the engine's vblanks stopped the flip waits, and it completes once
// they run again.
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "sim/gpu/display/dcn20_irq_model.h"
#include "tests/desktop/flip_rig.h"

namespace dcn_flip_test {
namespace {

using namespace orv;
namespace r = orv::regs::dcn20;

class DcnFlip : public flip_rig::FlipDesktop {
 protected:
  void SetUp() override {
    legacy_picture::BoardSpec b{0x731F, false};
    b.dcn = true;
    boot(b, "-m1024x768@60");
  }
  // The address the first pipe (the desktop's) scans out from.
  u64 in_use() const {
    const u32 lo = gpu->regs().peek(4 * r::hubp_reg(r::DCN20_SEG2_BASE, 0, r::HUBP_DCSURF_SURFACE_INUSE));
    const u32 hi = gpu->regs().peek(4 * r::hubp_reg(r::DCN20_SEG2_BASE, 0, r::HUBP_DCSURF_SURFACE_INUSE_HIGH));
    return u64(hi) << 32 | lo;
  }
  // Waits up to `ticks` scheduler ticks for the flip's event.
  std::vector<drm_event_vblank> wait_events(int ticks) {
    std::vector<drm_event_vblank> got;
    for (int i = 0; i < ticks && got.empty(); i++) {
      schedule_timeout_uninterruptible(1);
      got = read_events();
    }
    return got;
  }
};

TEST_F(DcnFlip, a_programs_flip_completes_by_the_flip_vector_and_the_monitor_shows_the_new_buffer) {
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(legacy_picture::kModes[0], &kernel);
  sim::Dcn20IrqModel* events = gpu->dcn20_events();
  ASSERT_NE(events, nullptr);
  machine->run_program([&] {
    make_second_framebuffer();
    const uint32_t flips = events->flips(0);
    const uint64_t vectors = events->vectors();
    ASSERT_EQ(flip(0x5eed), 0);
    const std::vector<drm_event_vblank> got = wait_events(20);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].base.type, DRM_EVENT_FLIP_COMPLETE);
    EXPECT_EQ(got[0].user_data, 0x5eedu);
    EXPECT_EQ(got[0].crtc_id, crtc->base.id);
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_NONE);
    EXPECT_EQ(events->flips(0), flips + 1);
    EXPECT_GT(events->vectors(), vectors);
    EXPECT_EQ(in_use(), zeduve_bo_gpu_offset(second));
    // Nothing else comes: the event is sent once.
    schedule_timeout_uninterruptible(5);
    EXPECT_TRUE(read_events().empty());
  });
  EXPECT_TRUE(lines_with("flip_done timed out").empty()) << machine->board();
  // The monitor shows the (cleared) second buffer, not the desktop.
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  EXPECT_GT(differing(shown, kernel), 0u);
}

TEST_F(DcnFlip, with_the_vblanks_stopped_the_flip_waits_until_they_run_again) {
  sim::Dcn20IrqModel* events = gpu->dcn20_events();
  ASSERT_NE(events, nullptr);
  events->stop();
  machine->run_program([&] {
    make_second_framebuffer();
    ASSERT_EQ(flip(7), 0);
    schedule_timeout_uninterruptible(10);   // 100 ms: six frames of the monitor
    EXPECT_TRUE(read_events().empty());
    EXPECT_EQ(to_zeduve_crtc(crtc)->pflip_status, ZEDUVE_FLIP_SUBMITTED);
    events->arm();
    const std::vector<drm_event_vblank> got = wait_events(20);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].user_data, 7u);
  });
}

}  // namespace
}  // namespace dcn_flip_test
