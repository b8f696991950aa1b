// The 1366 x 768 repair of generated modes: width, sync pulse and name; the
// rest of the timing stays.
#include <gtest/gtest.h>

#include "include/drm/drm_modes.h"

namespace {

using namespace orv;

// Timing formulas that round widths to multiples of 8 turn 1366 into 1368. The repair takes two
// pixels off the display width and one off both sync edges, so the pulse stays 1584 - 1440 = 1583
// - 1439 = 144 wide.
TEST(ModeFixup1366, moves_display_and_sync_one_pixel_and_renames) {
  struct {
    u32 flags;
    const char* name;
  } const cases[] = {{0, "1366x768"}, {DRM_MODE_FLAG_INTERLACE, "1366x768i"}};
  for (const auto& c : cases) {
    drm_display_mode mode = {};
    mode.clock = 85500;
    mode.h_display = 1368;
    mode.h_sync_start = 1440;
    mode.h_sync_end = 1584;
    mode.h_total = 1800;
    mode.v_display = 768;
    mode.v_sync_start = 769;
    mode.v_sync_end = 772;
    mode.v_total = 795;
    mode.flags = c.flags;
    drm_mode_fixup_1366x768(&mode);
    EXPECT_EQ(mode.h_display, 1366);
    EXPECT_EQ(mode.h_sync_start, 1439);
    EXPECT_EQ(mode.h_sync_end, 1583);
    EXPECT_EQ(mode.h_total, 1800);
    EXPECT_EQ(mode.v_display, 768);
    EXPECT_EQ(mode.v_sync_start, 769);
    EXPECT_EQ(mode.clock, 85500);
    // The name is rebuilt from the repaired size, with an "i" added for interlaced modes.
    EXPECT_STREQ(mode.name, c.name);
  }
}

}  // namespace
