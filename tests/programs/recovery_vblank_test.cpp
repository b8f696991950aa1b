// What a program sees of the display after a GPU reset on a Display Core
// board: its vblank waits and page flips complete as before the hang, the
// vblank counter goes on counting, and nothing times out.  A compositor
// keeps a vblank event pending, so DRM's vblank handling of the desktop's
// CRTC is on through the whole recovery (no enable call comes after it);
// the other case lets it switch off before the reset.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "include/uapi/drm_mode.h"
#include "sim/fixtures/board_matrix.h"
#include "tests/programs/hang_job.h"
#include "tests/programs/program_board.h"
#include "tests/support/display_program.h"

namespace programs::recovery_vblank {
namespace {

using namespace orv;
using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;

// A program's submission that never finishes; the wait for it ends when
// the recovery cancels it.
void hang_and_recover(ProgramBoard& b) {
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125);
  EXPECT_FALSE(done);
}

// A program with the primary node open (master), the CRTC the desktop
// scans out from and a second framebuffer of the CRTC's size in VRAM.
using orvtest::DisplayProgram;

struct Case {
  const char* name;
  uint16_t device;
  bool event_pending;   // a vblank event queued before the hang, due long after it
};

class FlipAfterRecovery : public ::testing::TestWithParam<Case> {};

TEST_P(FlipAfterRecovery, vblank_waits_and_flips_complete_and_the_counter_counts) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_TRUE(b.adev() && zeduve_device_has_dc_support(b.adev()));
  zeduve_gpu_recovery = -1;
  DisplayProgram p{*b.machine};
  u32 before = 0;
  b.machine->run_program([&] {
    p.open();
    ASSERT_NE(p.crtc, nullptr);
    ASSERT_EQ(p.wait_next(&before), 0);
    // 100000 frames: not due in this test.
    if (GetParam().event_pending) ASSERT_EQ(p.queue_event(100000, 0x7e57), 0);
  });
  ASSERT_NE(p.crtc, nullptr);
  hang_and_recover(b);
  ASSERT_EQ(b.lines_with("GPU reset(").size(), 1u) << b.machine->board();
  ASSERT_EQ(__atomic_load_n(&adev_to_drm(b.adev())->vblank[p.crtc->index].enabled, __ATOMIC_RELAXED),
            GetParam().event_pending);

  b.machine->run_program([&] {
    const s64 t0 = ktime_get_ns();
    u32 a = 0, c = 0;
    EXPECT_EQ(p.wait_next(&a), 0);
    EXPECT_EQ(p.wait_next(&c), 0);
    // Each wait ends on the next frame, not on the 3 s bound.
    EXPECT_LT(ktime_get_ns() - t0, s64(200) * 1000000);
    EXPECT_GT(a, before);
    EXPECT_EQ(c, a + 1);
    ASSERT_EQ(p.flip(0x5eed), 0);
    std::vector<drm_event_vblank> got;
    EXPECT_TRUE(p.event_within(DRM_EVENT_FLIP_COMPLETE, 200, &got));
    for (const drm_event_vblank& e : got)
      if (e.base.type == DRM_EVENT_FLIP_COMPLETE) {
        EXPECT_EQ(e.user_data, 0x5eedu);
        EXPECT_EQ(e.crtc_id, p.crtc->base.id);
        EXPECT_GT(e.sequence, c - 1);
      }
    u32 d = 0;
    EXPECT_EQ(p.wait_next(&d), 0);
    EXPECT_GT(d, c);
  });
  b.machine->run_program([&] { p.close(); });
  EXPECT_TRUE(b.lines_with("timed out").empty()) << b.machine->board();
}

// One DCN board and one DCE 12 board, each with and without a pending event.
const Case kCases[] = {{"ziza10_event_pending", 0x7310, true},
                       {"ziza10", 0x7310, false},
                       {"zeda10_event_pending", 0x6860, true},
                       {"zeda10", 0x6860, false}};
INSTANTIATE_TEST_SUITE_P(boards, FlipAfterRecovery, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace programs::recovery_vblank
