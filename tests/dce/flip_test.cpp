// Page flips in virtual time: fences waited for in order, the retry inside
// the vblank before the target, one flip per CRTC, completion by the
// flip-done vector (event and unpin), a vector while the flip is pending;
// the scanout position and the CRTC-to-vblank-type map.
#include <gtest/gtest.h>

#include "tests/dce/flip_fixture.h"

namespace dce_flip_test {
namespace {

using dce_flip::display;
using dce_flip::FlipBoard;

TEST(PageFlip, waits_for_the_exclusive_fence_then_every_shared_fence) {
  FlipBoard b;
  b.board.run([&] {
    // Which fence signals first; the flip may only go once both did.
    int next = 1;
    for (bool excl_first : {true, false}) {
      display.flips.clear();
      orv::dma_fence* excl = dce_flip::make_gate();
      orv::dma_fence* shared = dce_flip::make_gate();
      FlipBoard::add_fence(b.bo(next), excl, false);
      FlipBoard::add_fence(b.bo(next), shared, true);
      orv::completion done;
      ASSERT_EQ(b.flip(next, dce_flip::make_event(&done)), 0);
      EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_PENDING);
      EXPECT_EQ(b.bo(next)->tbo.pin_count, 1u);
      (void)orv::dma_fence_signal(excl_first ? excl : shared);
      FlipBoard::ticks(2);
      EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_PENDING) << excl_first;
      EXPECT_TRUE(display.flips.empty());
      (void)orv::dma_fence_signal(excl_first ? shared : excl);
      FlipBoard::ticks(2);
      EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED) << excl_first;
      ASSERT_EQ(display.flips.size(), 1u);
      EXPECT_EQ(display.flips[0], orv::zeduve_bo_gpu_offset(b.bo(next)));
      EXPECT_EQ(FlipBoard::crtc()->base.primary->fb, b.fb(next));
      EXPECT_EQ(FlipBoard::flip_vector(8), 0);
      EXPECT_TRUE(orv::completion_done(&done));
      orv::flush_scheduled_work();
      orv::dma_fence_put(excl);
      orv::dma_fence_put(shared);
      next = 3 - next;
    }
  });
}

TEST(PageFlip, inside_the_vblank_before_the_target_it_retries_each_tick) {
  struct Row {
    uint32_t position;   // vpos
    int ahead;           // target minus the hardware count
    bool at_once;
  };
  // vblank from line 768 to 0: line 780 is inside it, line 100 is not.
  const Row rows[] = {
      {780, 1, false},   // in the vblank before the target: wait
      {100, 1, true},    // scanning out: the hardware flips at the next vblank
      {780, 0, true},    // the target is now
      {780, -3, true},   // the target has passed
  };
  FlipBoard b;
  b.board.run([&] {
    int next = 1;
    for (const Row& r : rows) {
      display.flips.clear();
      display.flip_ticks.clear();
      display.vbl = 768;
      display.position = r.position;
      display.counter = 40;
      const uint32_t start = orv::jiffies;
      ASSERT_EQ(b.flip(next, nullptr, r.ahead), 0);
      EXPECT_EQ(display.flips.size(), r.at_once ? 1u : 0u) << r.position << " " << r.ahead;
      if (!r.at_once) {
        FlipBoard::ticks(1);
        FlipBoard::ticks(1);
        EXPECT_TRUE(display.flips.empty());
        EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_PENDING);
        display.position = 10;   // the vblank is over
        const uint32_t left = orv::jiffies;
        FlipBoard::ticks(2);
        ASSERT_EQ(display.flips.size(), 1u);
        EXPECT_LE(display.flip_ticks[0] - left, 1u);
        EXPECT_GT(display.flip_ticks[0], start);
      }
      EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED);
      EXPECT_EQ(FlipBoard::flip_vector(8), 0);
      orv::flush_scheduled_work();
      next = 3 - next;
    }
  });
}

TEST(PageFlip, a_second_flip_gets_ebusy_and_the_vector_completes_the_first_with_event_and_unpin) {
  FlipBoard b;
  b.board.run([&] {
    orv::completion done;
    ASSERT_EQ(b.flip(1, dce_flip::make_event(&done)), 0);
    ASSERT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED);
    orv::zeduve_flip_work* first = FlipBoard::crtc()->pflip_works;
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(b.flip(2, nullptr), -16);
    EXPECT_EQ(b.bo(2)->tbo.pin_count, 0u);   // the refused request left nothing pinned
    EXPECT_EQ(FlipBoard::crtc()->pflip_works, first);
    EXPECT_EQ(FlipBoard::crtc()->base.primary->fb, b.fb(1));
    EXPECT_EQ(b.board.lines_with("flip queue: crtc already busy").size(), 0u);   // a debug line

    EXPECT_EQ(b.bo(0)->tbo.pin_count, 1u);
    EXPECT_FALSE(orv::completion_done(&done));
    EXPECT_EQ(FlipBoard::flip_vector(8), 0);
    EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_NONE);
    EXPECT_EQ(FlipBoard::crtc()->pflip_works, nullptr);
    EXPECT_TRUE(orv::completion_done(&done));
    orv::flush_scheduled_work();
    EXPECT_EQ(b.bo(0)->tbo.pin_count, 0u);   // the old buffer is released
    EXPECT_EQ(b.bo(1)->tbo.pin_count, 1u);   // the new one stays while scanned out

    // The CRTC takes the next flip.
    EXPECT_EQ(b.flip(2, nullptr), 0);
    EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED);
  });
}

TEST(PageFlip, a_vector_while_pending_leaves_the_flip_pending_and_sends_no_event) {
  FlipBoard b;
  b.board.run([&] {
    orv::dma_fence* excl = dce_flip::make_gate();
    FlipBoard::add_fence(b.bo(1), excl, false);
    orv::completion done;
    ASSERT_EQ(b.flip(1, dce_flip::make_event(&done)), 0);
    EXPECT_EQ(FlipBoard::flip_vector(8), 0);
    EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_PENDING);
    EXPECT_NE(FlipBoard::crtc()->pflip_works, nullptr);
    EXPECT_FALSE(orv::completion_done(&done));
    (void)orv::dma_fence_signal(excl);
    FlipBoard::ticks(2);
    EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED);
    EXPECT_EQ(FlipBoard::flip_vector(8), 0);
    EXPECT_TRUE(orv::completion_done(&done));
    orv::dma_fence_put(excl);
  });
}

TEST(PageFlip, the_model_latches_the_address_at_vblank_and_its_vector_ends_the_flip) {
  FlipBoard b;
  b.board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    namespace d = orv::regs::dce8;
    WREG32(d::mmCRTC_CONTROL, RREG32(d::mmCRTC_CONTROL) | d::CRTC_MASTER_EN);
    display.counter_from_model = true;
    b.model->start();
    orv::completion done;
    ASSERT_EQ(b.flip(1, dce_flip::make_event(&done)), 0);
    ASSERT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_SUBMITTED);
    EXPECT_EQ(b.model->flips(0), 0u);
    const uint32_t t0 = orv::jiffies;
    for (int i = 0; i < 10 && !orv::completion_done(&done); i++) FlipBoard::ticks(1);
    EXPECT_TRUE(orv::completion_done(&done));
    EXPECT_EQ(b.model->flips(0), 1u);
    EXPECT_EQ(b.model->scanout_address(0), orv::zeduve_bo_gpu_offset(b.bo(1)));
    EXPECT_LE(orv::jiffies - t0, 3u);   // one 60 Hz frame at most, and the tick it lands in
    EXPECT_EQ(FlipBoard::status(), orv::ZEDUVE_FLIP_NONE);
    EXPECT_EQ(RREG32(d::mmGRPH_INTERRUPT_STATUS) & d::GRPH_PFLIP_INT_OCCURRED, 0u);   // acknowledged
    b.model->stop();
    orv::flush_scheduled_work();
    EXPECT_EQ(b.bo(0)->tbo.pin_count, 0u);
  });
}

TEST(ScanoutPosition, table_of_windows_flags_and_lead_lines) {
  struct Row {
    uint32_t vbl, position;
    unsigned flags;
    uint32_t lead;
    int scanout_result;
    int ret, vpos, hpos;
  };
  constexpr unsigned kDist = orv::GET_DISTANCE_TO_VBLANKSTART, kReal = orv::USE_REAL_VBLANKSTART;
  // Mode: vdisplay 768, vtotal 806.
  const Row rows[] = {
      // No window from the display: vdisplay is vblank start, not accurate.
      {0, 100 | 5u << 16, 0, 0, 0, 1, 100, 5},
      {0, 790, 0, 0, 0, 1 | 2, 790 - 806, 0},
      // A window 770..10: accurate.
      {770 | 10u << 16, 300, 0, 0, 0, 1 | 4, 290, 0},
      {770 | 10u << 16, 5, 0, 0, 0, 1 | 2 | 4, -5, 0},
      {770 | 10u << 16, 10, 0, 0, 0, 1 | 4, 0, 0},   // the vblank ends at its end line
      {770 | 10u << 16, 780, 0, 0, 0, 1 | 2 | 4, 780 - 806 - 10, 0},
      // Past vtotal (variable refresh): counted from 0.
      {770 | 10u << 16, 900, 0, 0, 0, 1 | 2 | 4, -10, 0},
      // Lead lines move the start earlier unless the real start is asked for.
      {770 | 10u << 16, 765, 0, 6, 0, 1 | 2 | 4, 765 - 806 - 10, 0},
      {770 | 10u << 16, 765, kReal, 6, 0, 1 | 4, 755, 0},
      // Distance to vblank start.
      {770 | 10u << 16, 700, kDist | kReal, 0, 0, 1 | 4, -70, -70},
      {770 | 10u << 16, 700, kDist, 6, 0, 1 | 4, -64, -70},
      // The display could not read the position: not valid.
      {770 | 10u << 16, 300, 0, 0, -22, 4, 290, 0},
  };
  FlipBoard b;
  b.board.run([&] {
    orv::drm_display_mode mode = {};
    mode.crtc_v_display = 768;
    mode.crtc_v_total = 806;
    for (const Row& r : rows) {
      display.vbl = r.vbl;
      display.position = r.position;
      display.scanout_result = r.scanout_result;
      FlipBoard::crtc()->lb_vblank_lead_lines = r.lead;
      int vpos = 0, hpos = 0;
      const int ret = orv::zeduve_display_get_crtc_scanoutpos(dce::Board::dev(), 0, r.flags, &vpos, &hpos, nullptr,
                                                              nullptr, &mode);
      EXPECT_EQ(ret, r.ret) << r.position << " flags " << r.flags;
      EXPECT_EQ(vpos, r.vpos) << r.position << " flags " << r.flags;
      EXPECT_EQ(hpos, r.hpos) << r.position << " flags " << r.flags;
    }
  });
}

// Between the early vblank start (lead lines) and the real one, the
// hardware count already names the frame whose vblank began.
TEST(ScanoutPosition, the_vblank_counter_counts_the_coming_frame_inside_the_lead_lines) {
  struct Row {
    uint32_t vbl, position, lead, count;
  };
  const Row rows[] = {
      {770 | 10u << 16, 700, 6, 40},   // scanning out
      {770 | 10u << 16, 766, 6, 41},   // past the early start, before the real one
      {770 | 10u << 16, 764, 6, 41},   // at the early start
      {770 | 10u << 16, 770, 6, 40},   // the hardware stepped at the real start
      {770 | 10u << 16, 766, 0, 40},   // no lead lines
      {0, 766, 6, 40},                 // no window: not accurate, taken as it is
  };
  FlipBoard b;
  b.board.run([&] {
    display.counter = 40;
    for (const Row& r : rows) {
      display.vbl = r.vbl;
      display.position = r.position;
      FlipBoard::crtc()->lb_vblank_lead_lines = r.lead;
      EXPECT_EQ(orv::zeduve_kms_get_vblank_counter(&FlipBoard::crtc()->base), r.count) << r.position << " " << r.lead;
    }
  });
}

TEST(ScanoutPosition, crtc_index_to_vblank_type_is_255_outside_the_chip) {
  struct Row {
    int num_crtc, index, type;
  };
  const Row rows[] = {{6, 0, 0}, {6, 5, 5}, {6, 6, 255}, {6, -1, 255}, {2, 1, 1}, {2, 2, 255}, {2, 7, 255}};
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    const int saved = adev->mode_info.num_crtc;
    for (const Row& r : rows) {
      adev->mode_info.num_crtc = r.num_crtc;
      EXPECT_EQ(orv::zeduve_display_crtc_idx_to_irq_type(adev, r.index), r.type) << r.num_crtc << " " << r.index;
    }
    adev->mode_info.num_crtc = saved;
  });
}

}  // namespace
}  // namespace dce_flip_test
