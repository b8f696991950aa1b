// The core check's rejection table for planes and CRTCs.
#include "include/uapi/drm_mode.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

struct plane_case {
  const char* name;
  void (*change)(drm_plane_state* s, drm_crtc* crtc, drm_framebuffer* fb);
  int expected;
  const char* message;
};

// Base: overlay on CRTC 0 showing the whole 640x480 framebuffer.
void base(drm_plane_state* s, drm_crtc* crtc, drm_framebuffer* fb) {
  s->crtc = crtc;
  s->fb = fb;
  s->crtc_w = 640, s->crtc_h = 480;
  s->src_w = 640u << 16, s->src_h = 480u << 16;
}

const plane_case kPlaneCases[] = {
    {"valid", [](drm_plane_state*, drm_crtc*, drm_framebuffer*) {}, 0, nullptr},
    {"crtc_no_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->fb = nullptr; }, -EINVAL,
     "CRTC set but no FB"},
    {"fb_no_crtc", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc = nullptr; }, -EINVAL,
     "FB set but no CRTC"},
    {"neither", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc = nullptr, s->fb = nullptr, s->src_w = ~0u; },
     0, nullptr},
    {"crtc_w_overflow", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_w = 0x80000000u; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"crtc_x_plus_w_overflow",
     [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_x = 2147483647 - 639; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"crtc_x_at_limit", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_x = 2147483647 - 640; }, 0,
     nullptr},
    {"crtc_y_plus_h_overflow",
     [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->crtc_y = 2147483647 - 479; }, -ERANGE,
     "invalid CRTC coordinates"},
    {"src_w_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_w = (640u << 16) + 1; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_x_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_x = 1; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_h_past_fb", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_y = 1u << 16; }, -ENOSPC,
     "invalid source coordinates"},
    {"src_inside", [](drm_plane_state* s, drm_crtc*, drm_framebuffer*) { s->src_x = 1u << 16, s->src_w = 639u << 16; },
     0, nullptr},
};

TEST_F(AtomicTest, plane_core_check_rejection_table) {
  on_board([&] {
    up_atomic();
    drm_mode_fb_cmd2 cmd{};
    cmd.width = 640, cmd.height = 480, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = 2560;
    drm_framebuffer* fb = kmstest::test_fb_create(dev, nullptr, &cmd);
    ASSERT_FALSE(IS_ERR(fb));
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const plane_case& c : kPlaneCases) {
      SCOPED_TRACE(c.name);
      drm_atomic_state* s = begin();
      drm_plane_state* ps = drm_atomic_get_plane_state(s, &ad->overlay);
      ASSERT_FALSE(IS_ERR(ps));
      base(ps, &ad->crtc[0], fb);
      c.change(ps, &ad->crtc[0], fb);
      if (ps->fb) drm_framebuffer_get(ps->fb);  // the state holds one
      std::string board;
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), c.expected);
      board = machine.board().substr(before);
      if (c.message) EXPECT_NE(board.find(c.message), std::string::npos) << board;
      end(s);
    }
    drm_debug_mask = 0;
    drm_framebuffer_put(fb);
    down_atomic();
  });
}

TEST_F(AtomicTest, crtc_core_check_rejection_table) {
  struct row {
    const char* name;
    bool active, enable, with_blob;
    int expected;
    const char* message;
  };
  const row rows[] = {
      {"off", false, false, false, 0, nullptr},
      {"active_without_enable", true, false, false, -EINVAL, "active without enabled"},
      {"enabled_without_blob", false, true, false, -EINVAL, "enabled without mode blob"},
      {"disabled_with_blob", false, false, true, -EINVAL, "disabled with mode blob"},
      {"on", true, true, true, 0, nullptr},
  };
  on_board([&] {
    up_atomic();
    u8 data[68] = {};
    drm_property_blob* blob = drm_property_create_blob(dev, sizeof(data), data);
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC;
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      drm_atomic_state* s = begin();
      drm_crtc_state* cs = drm_atomic_get_crtc_state(s, &ad->crtc[1]);
      cs->active = r.active;
      cs->enable = r.enable;
      if (r.with_blob) cs->mode_blob = drm_property_blob_get(blob);
      const size_t before = machine.board().size();
      EXPECT_EQ(drm_atomic_check_only(s), r.expected);
      end(s);
      const std::string board = machine.board().substr(before);
      if (r.message) {
        EXPECT_NE(board.find(r.message), std::string::npos) << board;
        EXPECT_NE(board.find("atomic core check failed"), std::string::npos);
      }
    }
    drm_debug_mask = 0;
    drm_property_blob_put(blob);
    down_atomic();
  });
}

}  // namespace
}  // namespace atomictest
