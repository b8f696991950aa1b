// Legacy paths on an atomic driver: property writes and framebuffer removal
// commit transactions.
#include "include/drm/drm_mode_object.h"
#include "include/uapi/drm_mode.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

int checks_refusing_dark_primary = 0;
// A driver that swaps the new states in, and whose check refuses an enabled
// CRTC whose primary plane shows nothing.
int swap_commit(drm_device* dev, drm_atomic_state* s, bool) {
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    drm_plane* plane = s->planes[i].ptr;
    if (!plane) continue;
    s->planes[i].state = plane->state;
    plane->state = s->planes[i].new_state;
    plane->state->state = nullptr;
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = s->crtcs[i].ptr;
    if (!crtc) continue;
    s->crtcs[i].state = crtc->state;
    crtc->state = s->crtcs[i].new_state;
    crtc->state->state = nullptr;
  }
  for (int i = 0; i < s->num_connector; i++) {
    drm_connector* c = s->connectors[i].ptr;
    if (!c) continue;
    s->connectors[i].state = c->state;
    c->state = s->connectors[i].new_state;
    c->state->state = nullptr;
  }
  return 0;
}
int primary_check(drm_device* dev, drm_atomic_state* s) {
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = s->crtcs[i].ptr;
    if (!crtc || !s->crtcs[i].new_state->enable) continue;
    const drm_plane_state* ps = drm_atomic_get_new_plane_state(s, crtc->primary);
    if (ps && !ps->fb) {
      checks_refusing_dark_primary++;
      return -EINVAL;
    }
  }
  return 0;
}
constexpr drm_mode_config_funcs kSwapFuncs = {
    .fb_create = kmstest::test_fb_create, .atomic_check = primary_check, .atomic_commit = swap_commit};

TEST_F(AtomicTest, property_write_on_atomic_driver_commits_it) {
  on_board([&] {
    up_atomic();
    dev->mode_config.funcs = &kSwapFuncs;
    drm_mode_obj_set_property arg{};
    arg.value = static_cast<u64>(s64{-12});
    arg.prop_id = dev->mode_config.prop_crtc_x->base.id;
    arg.obj_id = ad->overlay.base.id;
    arg.obj_type = DRM_MODE_OBJECT_PLANE;
    ASSERT_EQ(drm_mode_obj_set_property_ioctl(dev, &arg, nullptr), 0);
    EXPECT_EQ(ad->overlay.state->crtc_x, -12);
    // "DPMS" belongs to connectors only.
    arg.prop_id = dev->mode_config.dpms_property->base.id;
    arg.obj_id = ad->crtc[0].base.id;
    arg.obj_type = DRM_MODE_OBJECT_CRTC;
    arg.value = 0;
    EXPECT_EQ(drm_mode_obj_set_property_ioctl(dev, &arg, nullptr), -EINVAL);
    arg.obj_id = ad->connector[0].base.id;
    arg.obj_type = DRM_MODE_OBJECT_CONNECTOR;
    arg.value = DRM_MODE_DPMS_OFF;
    EXPECT_EQ(drm_mode_obj_set_property_ioctl(dev, &arg, nullptr), 0);
    EXPECT_EQ(ad->connector[0].dpms, DRM_MODE_DPMS_OFF);
    dev->mode_config.funcs = &kConfigFuncs;
    down_atomic();
  });
}

TEST_F(AtomicTest, removing_a_shown_framebuffer_switches_its_planes_and_then_crtc_off) {
  on_board([&] {
    up_atomic();
    dev->mode_config.funcs = &kSwapFuncs;
    checks_refusing_dark_primary = 0;
    drm_mode_fb_cmd2 cmd{};
    cmd.width = 64, cmd.height = 64, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = 256;
    drm_framebuffer* fb = kmstest::test_fb_create(dev, nullptr, &cmd);
    u8 data[68] = {};
    drm_property_blob* blob = drm_property_create_blob(dev, sizeof(data), data);
    // CRTC 0 on, its primary plane and the overlay showing the framebuffer.
    drm_crtc_state* cs = ad->crtc_state[0];
    cs->enable = cs->active = true;
    cs->mode_blob = blob;
    cs->plane_mask = drm_plane_mask(&ad->primary[0]) | drm_plane_mask(&ad->overlay);
    for (int i : {0, 2}) {
      ad->plane_state[i]->crtc = &ad->crtc[0];
      drm_framebuffer_get(fb);
      ad->plane_state[i]->fb = fb;
      ad->plane_state[i]->crtc_w = ad->plane_state[i]->crtc_h = 64;
      ad->plane_state[i]->src_w = ad->plane_state[i]->src_h = 64u << 16;
    }
    console_set_level(8);
    drm_debug_mask = DRM_UT_KMS;
    const size_t before = machine.board().size();
    drm_framebuffer_remove(fb);
    const std::string board = machine.board().substr(before);
    drm_debug_mask = 0;
    EXPECT_EQ(board.find("remove_fb failed"), std::string::npos) << board;
    EXPECT_EQ(checks_refusing_dark_primary, 1) << "the first try leaves the CRTC on";
    EXPECT_NE(board.find("Disabling [CRTC:"), std::string::npos) << board;
    EXPECT_EQ(ad->primary[0].state->fb, nullptr);
    EXPECT_EQ(ad->overlay.state->fb, nullptr);
    EXPECT_EQ(ad->overlay.state->crtc, nullptr);
    EXPECT_FALSE(ad->crtc[0].state->enable);
    EXPECT_FALSE(ad->crtc[0].state->active);
    EXPECT_EQ(ad->crtc[0].state->mode_blob, nullptr);
    dev->mode_config.funcs = &kConfigFuncs;
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
