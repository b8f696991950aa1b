// The in-kernel client's commit on a legacy mode-setting driver: planes
// other than the primary ones are switched off first, then every mode set
// goes through the legacy set-config path.
#include "include/drm/drm_client.h"
#include "kms_fixture.h"

namespace {

using namespace kmstest;

// The client wants dumb buffers; this commit allocates none.
int no_dumb(drm_file*, drm_device*, struct drm_mode_create_dumb*) { return -ENOMEM; }

TEST_F(KmsTest, legacy_client_commit_switches_off_the_other_planes_then_sets_each_crtc) {
  on_board([&] {
    static constexpr drm_driver with_dumb = [] {
      drm_driver d = kDriver;
      d.dumb_create = no_dumb;
      return d;
    }();
    make_device(&with_dumb);
    make_display();
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    // The cursor plane of CRTC 0 still shows a framebuffer; the primary
    // planes show nothing.
    drm_mode_fb_cmd2 cmd{};
    cmd.width = cmd.height = 64;
    cmd.pixel_format = DRM_FORMAT_ARGB8888;
    cmd.pitches[0] = 256;
    drm_framebuffer* fb = test_fb_create(dev, nullptr, &cmd);
    ASSERT_FALSE(IS_ERR(fb));
    disp->cursor[0].fb = fb;
    disp->cursor[0].crtc = &disp->crtc[0];
    drm_client_dev client{};
    ASSERT_EQ(drm_client_init(dev, &client, "orv", nullptr), 0);
    // Without atomic mode setting there is nothing to test a mode set with.
    EXPECT_EQ(drm_client_modeset_check(&client), 0);
    EXPECT_EQ(log.disables + log.set_configs, 0) << "the check touched nothing";
    ASSERT_EQ(drm_client_modeset_commit(&client), 0);
    EXPECT_EQ(log.disables, 1) << "only the plane with a framebuffer";
    EXPECT_EQ(disp->cursor[0].fb, nullptr);
    EXPECT_EQ(disp->cursor[0].crtc, nullptr);
    EXPECT_EQ(log.fbs_destroyed, 1) << "the plane's reference was the last";
    EXPECT_EQ(log.set_configs, 2) << "one set-config per CRTC";
    EXPECT_EQ(log.last_set.crtc, &disp->crtc[1]);
    EXPECT_EQ(log.last_set.mode, nullptr);
    drm_client_release(&client);
    down();
  });
}

}  // namespace
