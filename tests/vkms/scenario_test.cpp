// A virtual function's display as the in-kernel atomic client sees it: the
// board started with the virtual-display setting offers one virtual
// connector with the 22 modes, the client lights it at 1024x768, vblanks
// arrive from the timer while someone waits for them, and switching off and
// releasing the client gives back every page a second round took.
#include <gtest/gtest.h>

#include "tests/vkms/vkms_fixture.h"

namespace vkms_scenario_test {
namespace {

using namespace orv;
using vkms::Board;

TEST(VkmsScenario, client_lists_commits_counts_vblanks_and_tears_down_without_leaks) {
  Board b;
  uint64_t pages_before = 0;
  auto round = [&](bool measure) {
    b.run([&] {
      vkms::Client cl;
      cl.light();
      drm_connector* c = &Board::output(0)->connector;
      EXPECT_EQ(c->status, connector_status_connected);
      int modes = 0;
      drm_display_mode* m;
      list_for_each_entry(m, &c->modes, head) modes++;
      EXPECT_EQ(modes, ZEDUVE_VKMS_NUM_MODES);
      const drm_mode_set& set = cl.client.modesets[0];
      ASSERT_EQ(set.num_connectors, 1u);
      EXPECT_EQ(set.connectors[0], c);
      EXPECT_EQ(set.mode->h_display, 1024);
      EXPECT_EQ(set.mode->v_display, 768);
      drm_crtc* crtc = Board::crtc(0);
      EXPECT_TRUE(crtc->state->active);
      EXPECT_EQ(crtc->primary->state->fb, cl.buf->fb);

      // 100 ms of virtual time at 60 Hz: a vblank every 16.7 ms, each
      // delivered on the tick at or after it.
      ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
      const u64 c0 = drm_crtc_vblank_count(crtc);
      vkms::sleep_ms(100);
      const u64 n = drm_crtc_vblank_count(crtc) - c0;
      EXPECT_GE(n, 5u);
      EXPECT_LE(n, 7u);
      drm_crtc_vblank_put(crtc);

      cl.release();
      EXPECT_FALSE(crtc->state->active);
      EXPECT_FALSE(hrtimer_active(&Board::output(0)->crtc.vblank_timer));
    });
    if (measure) EXPECT_EQ(b.held_pages(), pages_before);
    else pages_before = b.held_pages();
  };
  b.run();
  const size_t errors = b.lines_with("*ERROR*");   // the blocks not built yet, switched off
  round(false);   // warms the allocator's caches
  round(true);
  EXPECT_EQ(b.lines_with("*ERROR*"), errors);
  EXPECT_EQ(b.lines_with("flip_done timed out"), 0u);
}

}  // namespace
}  // namespace vkms_scenario_test
