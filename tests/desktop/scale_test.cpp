// Desktop scaling: the stretched commit, the lower native mode when
// stretching is refused, the kernel's scale hook, and the choice of the
// lower mode.
#include "tests/desktop/desktop_fixture.h"

namespace desktoptest {
namespace {

// Boots the simulated machine with desktop scaling on and then drives rescales through the
// kernel's hook. The tests read the result from the board log, the display record the kernel sees,
// the desktop's own state and the last primary plane state committed. The configuration and the
// display's refusal switches are read during boot, so a test sets them before boot() unless it
// wants them to act on a later rescale.
class ScaleTest : public DesktopTest {
 public:
  ScaleTest() {
    config.desktop_scaling = true;
    config.desktop_scale = 150;
  }
  // Runs the hook inside kernel() and carries its answer out through the captured r: 0 when the
  // scale was set, -1 when it was refused.
  int32_t hook(int scale) {
    int32_t r = 0;
    kernel([&] { r = desktop_scale_hook(scale); });
    return r;
  }
};

TEST_F(ScaleTest, scale_150_stretches_a_smaller_framebuffer_over_the_mode) {
  // At 150% the desktop is 3840 * 100 / 150 = 2560 by 2160 * 100 / 150 = 1440, while the output
  // stays at 3840x2160.
  hdmi({{3840, 2160, 60, true, 0}, {2560, 1440, 60, false, 0}});
  ASSERT_NE(boot(), 0);
  const std::string b = board();
  EXPECT_NE(b.find("orv: commit 3840x2160, 2560x1440 stretched\n"), std::string::npos) << b;
  EXPECT_NE(b.find("orv: commit returned 0\n"), std::string::npos);
  // The pitch belongs to the smaller framebuffer: 2560 pixels of 4 bytes are 10240.
  EXPECT_NE(b.find("[drm] orv: desktop 2560x1440@60 on HDMI-A-1, pitch 10240\n"), std::string::npos);
  EXPECT_NE(b.find("[drm] orv: stretched to 3840x2160 (150%)\n"), std::string::npos);
  const os::display_record* d = machine->display();
  EXPECT_EQ(d->width, 2560u);
  EXPECT_EQ(d->height, 1440u);
  EXPECT_EQ(d->scale, 150u);
  EXPECT_EQ(d->mode_width, 3840u);
  EXPECT_EQ(d->mode_height, 2160u);
  // The record holds the hook's address in 32 bits, so the pointer is narrowed the same way before
  // comparing.
  EXPECT_EQ(d->scale_hook, static_cast<u32>(reinterpret_cast<uintptr_t>(&desktop_scale_hook)));
  ASSERT_FALSE(disp_setup.primaries.empty());
  const drm_plane_state& ps = disp_setup.primaries.back();
  // Plane source sizes are 16.16 fixed point and the CRTC sizes are whole pixels, hence the shift
  // on one pair only.
  EXPECT_EQ(ps.src_w, 2560u << 16);
  EXPECT_EQ(ps.src_h, 1440u << 16);
  EXPECT_EQ(ps.crtc_w, 3840u);
  EXPECT_EQ(ps.crtc_h, 2160u);
  u32 mw = 0, mh = 0, fw = 0, fh = 0;
  desktop_stretch_info(&mw, &mh, &fw, &fh);
  EXPECT_EQ(mw, 3840u);
  EXPECT_EQ(fw, 2560u);

  // Back to 100%: the unscaled mode, and the stretch factors are 1.
  EXPECT_EQ(hook(100), 0);
  EXPECT_EQ(d->width, 3840u);
  // An unscaled desktop is recorded as scale 0, not 100.
  EXPECT_EQ(d->scale, 0u);
  EXPECT_EQ(disp_setup.primaries.back().src_w, 3840u << 16);
  desktop_stretch_info(&mw, &mh, &fw, &fh);
  // mw and fw still held 3840 and 2560 from the first call, so a sum of 4 also shows that this
  // call overwrites them.
  EXPECT_EQ(mw + mh + fw + fh, 4u);
}

// Primary planes that refuse scaling (-34): the desktop falls back to the
// lower native mode at once, and stretching is never tried again.
TEST_F(ScaleTest, refused_stretch_takes_the_lower_native_mode_for_good) {
  // Set before boot, because the boot itself tries the stretched commit.
  disp_setup.refuse_scaling = true;
  hdmi({{3840, 2160, 60, true, 0}, {2560, 1440, 60, false, 0}, {1920, 1080, 60, false, 0}});
  ASSERT_NE(boot(), 0);
  std::string b = board();
  EXPECT_NE(b.find("orv: commit returned -34\n"), std::string::npos) << b;
  EXPECT_NE(b.find("orv: 2560x1440 for 3840x2160 at 150%\n"), std::string::npos) << b;
  EXPECT_NE(b.find("[drm] orv: desktop 2560x1440@60 on HDMI-A-1, pitch 10240\n"), std::string::npos);
  EXPECT_TRUE(desktop.stretch_failed);
  EXPECT_TRUE(desktop.lower_mode);
  EXPECT_EQ(machine->display()->scale, 150u);
  // The record keeps the unscaled mode's width, 3840, although the plane now covers only 2560.
  // Later scales are reckoned from that unscaled mode.
  EXPECT_EQ(machine->display()->mode_width, 3840u);
  EXPECT_EQ(disp_setup.primaries.back().crtc_w, 2560u);

  // 200%: 1920 is exactly the target; no stretched commit is tried.
  const size_t at = board().size();
  EXPECT_EQ(hook(200), 0);
  // Only the text printed since the rescale is searched, as the boot already logged its own
  // refused commit.
  b = board().substr(at);
  EXPECT_EQ(b.find("stretched"), std::string::npos) << b;
  EXPECT_NE(b.find("orv: 1920x1080 for 3840x2160 at 200%\n"), std::string::npos) << b;
  EXPECT_EQ(machine->display()->width, 1920u);
  EXPECT_EQ(machine->display()->scale, 200u);

  // 125%: the target 3072 has no mode within 15%; nothing changes.
  const drm_client_buffer* before = desktop.buffer;
  // 3840 * 100 / 125 is 3072, and 15% of that is about 460. The nearest lower mode, 2560, is 512
  // away. The refusal leaves the 200% desktop and its buffer in place.
  EXPECT_EQ(hook(125), -1);
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(desktop.scale, 200);

  // 100%: the unscaled mode again, though stretching failed.
  EXPECT_EQ(hook(100), 0);
  EXPECT_EQ(machine->display()->width, 3840u);
  EXPECT_EQ(desktop.scale, 0);
  EXPECT_FALSE(desktop.lower_mode);
}

TEST_F(ScaleTest, scale_that_leaves_less_than_640x360_is_refused_at_once) {
  // Replaces the fixture's 150 so that the desktop starts unscaled.
  config.desktop_scale = 100;
  hdmi({{1920, 1080, 60, true, 0}, {1280, 720, 60, false, 0}});
  ASSERT_NE(boot(), 0);
  EXPECT_EQ(machine->display()->scale, 0u);
  const drm_client_buffer* before = desktop.buffer;
  const size_t at = board().size();
  // 400% of 1920x1080 would leave 480x270. The empty log below shows that the answer comes before
  // any commit is tried.
  EXPECT_EQ(hook(400), -1);
  EXPECT_EQ(board().substr(at), "");
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(hook(150), 0);  // 1280x720 stretched over 1920x1080
  EXPECT_TRUE(desktop.stretched);
  EXPECT_EQ(machine->display()->width, 1280u);
}

// A stretched commit refused with -22 disables stretching for good, as -34
// does.  The unstretched commit after it is refused too: the rescale answers
// -1 and the desktop stays; later scales take the lower native mode.
TEST_F(ScaleTest, stretch_refused_with_minus_22_is_never_tried_again) {
  config.desktop_scale = 100;
  hdmi({{1920, 1080, 60, true, 0}, {1280, 720, 60, false, 0}});
  ASSERT_NE(boot(), 0);
  const drm_client_buffer* before = desktop.buffer;
  // Switched on only after the boot, whose own commit has to succeed. It refuses both the
  // stretched commit and the unstretched one that follows.
  disp_setup.fail_check = true;
  EXPECT_EQ(hook(150), -1);
  disp_setup.fail_check = false;
  EXPECT_TRUE(desktop.stretch_failed);
  EXPECT_EQ(desktop.buffer, before);
  EXPECT_EQ(desktop.scale, 0);
  // Commits pass again here, so taking the lower mode shows that the remembered failure decides,
  // not a fresh refusal. The target 1920 * 100 / 150 = 1280 is in the mode list.
  EXPECT_EQ(hook(150), 0);
  EXPECT_FALSE(desktop.stretched);
  EXPECT_TRUE(desktop.lower_mode);
  EXPECT_EQ(machine->display()->width, 1280u);
}

// On a mode below 640x360 a scale of 100 or less still sets the unscaled
// mode again; every larger scale is refused at once.
TEST_F(ScaleTest, a_mode_below_640x360_takes_100_or_less_and_refuses_more) {
  config.desktop_scale = 100;
  hdmi({{400, 300, 60, true, 0}});
  ASSERT_NE(boot(), 0);
  const struct {
    int scale;
    int32_t result;
  } cases[] = {{100, 0}, {80, 0}, {0, 0}, {101, -1}, {125, -1}};
  // The cases run in turn on one desktop. Scale stays 0 throughout: 100 or less stores 0, and a
  // refused scale leaves the 0 already there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(hook(c.scale), c.result);
    EXPECT_EQ(desktop.scale, 0);
    EXPECT_EQ(machine->display()->width, 400u);
  }
}

TEST_F(ScaleTest, hook_answers_minus_1_before_the_hand_over) {
  boot("", false);
  EXPECT_EQ(hook(150), -1);
  // No hook address is published before the hand-over, and a direct call is refused as well.
  EXPECT_EQ(machine->display()->scale_hook, 0u);
}

// The lower native mode's choice, on the output's own mode list.
struct pick_case {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  std::vector<test_mode> modes;
  int w, h, refresh, scale;
  // A want_w of 0 expects no mode at all; a want_refresh of 0 leaves the refresh rate unchecked.
  int want_w, want_refresh;  // 0: none
};
void PrintTo(const pick_case& c, std::ostream* os) { *os << c.what; }

class pick_scaled : public DesktopTest, public testing::WithParamInterface<pick_case> {};

TEST_P(pick_scaled, chooses_the_mode_nearest_the_target_width) {
  const pick_case& c = GetParam();
  hdmi(c.modes);
  ASSERT_NE(boot(), 0);
  int got_w = 0, got_refresh = 0;
  kernel([&] {
    // The connector's mode list is guarded by this mutex, so the chosen mode is also read before
    // it is released.
    mutex_lock(&desktop.dev->mode_config.mutex);
    // pick_scaled_mode takes the percentage from the desktop's state, not as an argument. It is
    // put back to 0 so that nothing after the call sees a scaled desktop.
    desktop.scale = c.scale;
    const drm_display_mode* m = pick_scaled_mode(c.w, c.h, c.refresh);
    desktop.scale = 0;
    if (m) {
      got_w = m->h_display;
      got_refresh = drm_mode_vrefresh(m);
    }
    mutex_unlock(&desktop.dev->mode_config.mutex);
  });
  EXPECT_EQ(got_w, c.want_w);
  if (c.want_refresh) EXPECT_EQ(got_refresh, c.want_refresh);
}

// The target is the width * 100 / scale. For 1920 at 200% it is 960, and 1280 is 320 away where
// 144 is allowed. For 2050 at 125% it is 1640, so 1600 and 1680 are both 40 away. For 2560 at 133%
// it is about 1924, which 1920 nearly meets, and 60 and 50 Hz are equally far from 55. For 800 at
// 125% it is 640, so 639 fails on the minimum size alone, not on distance.
INSTANTIATE_TEST_SUITE_P(
    desktop, pick_scaled,
    testing::Values(
        pick_case{"target_2048_of_2560_at_125",
                  {{2560, 1440, 60, true, 0}, {1920, 1080, 60, false, 0}, {2048, 1152, 60, false, 0}},
                  2560, 1440, 60, 125, 2048, 0},
        pick_case{"more_than_15_percent_away_is_no_mode",
                  {{1920, 1080, 60, true, 0}, {1280, 720, 60, false, 0}},
                  1920, 1080, 60, 200, 0, 0},
        pick_case{"exactly_15_percent_away_is_taken",  // 1840 is 240 from the target 1600
                  {{2000, 1125, 60, true, 0}, {1840, 1035, 60, false, 0}},
                  2000, 1125, 60, 125, 1840, 0},
        pick_case{"just_past_15_percent_is_no_mode",
                  {{2000, 1125, 60, true, 0}, {1842, 1036, 60, false, 0}},
                  2000, 1125, 60, 125, 0, 0},
        pick_case{"equal_distance_the_wider_wins",
                  {{2560, 1600, 60, true, 0}, {1600, 1000, 60, false, 0}, {1680, 1050, 60, false, 0}},
                  2050, 1281, 60, 125, 1680, 0},
        pick_case{"equal_width_the_nearer_refresh_wins",
                  {{2560, 1440, 60, true, 0}, {1920, 1080, 60, false, 0}, {1920, 1080, 50, false, 0}},
                  2560, 1440, 50, 133, 1920, 50},
        pick_case{"equally_near_refresh_keeps_the_first",
                  {{2560, 1440, 60, true, 0}, {1920, 1080, 60, false, 0}, {1920, 1080, 50, false, 0}},
                  2560, 1440, 55, 133, 1920, 60},
        pick_case{"other_aspect_and_interlaced_modes_are_no_candidates",
                  {{2560, 1440, 60, true, 0}, {1920, 1200, 60, false, 0},
                   {1920, 1080, 60, false, DRM_MODE_FLAG_INTERLACE}},
                  2560, 1440, 60, 133, 0, 0},
        pick_case{"640x360_is_the_smallest_candidate",
                  {{800, 450, 60, true, 0}, {640, 360, 60, false, 0}},
                  800, 450, 60, 125, 640, 0},
        pick_case{"639_wide_is_no_candidate",
                  {{800, 450, 60, true, 0}, {639, 359, 60, false, 0}},
                  800, 450, 60, 125, 0, 0},
        pick_case{"scale_of_100_has_no_lower_mode",
                  {{2560, 1440, 60, true, 0}, {2560, 1440, 50, false, 0}},
                  2560, 1440, 60, 100, 0, 0}),
    [](const testing::TestParamInfo<pick_case>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace desktoptest
