// Legacy paths on an atomic driver: property writes and framebuffer removal
// commit transactions.
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_modes.h"
#include "include/uapi/drm_mode.h"
#include "tests/atomic/atomic_fixture.h"

namespace atomictest {
namespace {

// Runs the legacy ioctls and helpers against an atomic test device and compares the results with
// the atomic states. Two tests install kSwapFuncs, whose check and commit hooks stand in for a
// full driver, and put kConfigFuncs back before teardown. The others set up states by hand or run
// a helper directly, then read back the reply, the recorded calls or the console text. Results of
// the hooks travel through namespace-level variables, so a test resets those it relies on before
// the call it measures.
int checks_refusing_dark_primary = 0;
// A driver that swaps the new states in, and whose check refuses an enabled
// CRTC whose primary plane shows nothing.
int swap_commit(drm_device* dev, drm_atomic_state* s, bool) {
  // Each displaced state is parked in the transaction's state slot, which is the one destroyed
  // when the transaction is cleared. Without the exchange, clearing would free the state just
  // installed and leak the old one.
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    drm_plane* plane = s->planes[i].ptr;
    if (!plane) continue;
    s->planes[i].state = plane->state;
    plane->state = s->planes[i].new_state;
    // The installed state outlives the transaction, so its back pointer must not keep pointing
    // there.
    plane->state->state = nullptr;
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = s->crtcs[i].ptr;
    if (!crtc) continue;
    s->crtcs[i].state = crtc->state;
    crtc->state = s->crtcs[i].new_state;
    crtc->state->state = nullptr;
  }
  // Connector slots are bounded by the transaction's own num_connector, because that array grows
  // on demand, unlike the plane and CRTC arrays sized from the device.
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
    // This yields null when the primary plane is not part of the transaction; such a CRTC passes,
    // since its plane is not being changed.
    const drm_plane_state* ps = drm_atomic_get_new_plane_state(s, crtc->primary);
    if (ps && !ps->fb) {
      checks_refusing_dark_primary++;
      return -EINVAL;
    }
  }
  return 0;
}
// drm_atomic_commit() runs the check before the commit hook, so a refused transaction swaps
// nothing.
constexpr drm_mode_config_funcs kSwapFuncs = {
    .fb_create = kmstest::test_fb_create, .atomic_check = primary_check, .atomic_commit = swap_commit};

TEST_F(AtomicTest, property_write_on_atomic_driver_commits_it) {
  on_board([&] {
    up_atomic();
    dev->mode_config.funcs = &kSwapFuncs;
    drm_mode_obj_set_property arg{};
    // Property values travel as u64, so a negative coordinate is sign-extended to 64 bits first
    // and comes back as -12 in the plane state.
    arg.value = static_cast<u64>(s64{-12});
    arg.prop_id = dev->mode_config.prop_crtc_x->base.id;
    arg.obj_id = ad->overlay.base.id;
    arg.obj_type = DRM_MODE_OBJECT_PLANE;
    ASSERT_EQ(drm_mode_obj_set_property_ioctl(dev, &arg, nullptr), 0);
    // The state is read through the plane again because the commit replaced the object it points
    // to.
    EXPECT_EQ(ad->overlay.state->crtc_x, -12);
    // "DPMS" belongs to connectors only.
    arg.prop_id = dev->mode_config.dpms_property->base.id;
    arg.obj_id = ad->crtc[0].base.id;
    arg.obj_type = DRM_MODE_OBJECT_CRTC;
    // Zero is DRM_MODE_DPMS_ON, a valid value for the property, so the refusal comes from the
    // object it is written to.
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
    // The plane states below are filled in directly, without the helper that maintains this mask,
    // so it has to be set by hand to match them.
    cs->plane_mask = drm_plane_mask(&ad->primary[0]) | drm_plane_mask(&ad->overlay);
    for (int i : {0, 2}) {
      ad->plane_state[i]->crtc = &ad->crtc[0];
      // Each plane state owns a reference of its own; the creation reference is the one
      // drm_framebuffer_remove() consumes.
      drm_framebuffer_get(fb);
      ad->plane_state[i]->fb = fb;
      ad->plane_state[i]->crtc_w = ad->plane_state[i]->crtc_h = 64;
      // Source sizes are 16.16 fixed point while the CRTC sizes are whole pixels, so both describe
      // 64 by 64 without scaling.
      ad->plane_state[i]->src_w = ad->plane_state[i]->src_h = 64u << 16;
    }
    console_set_level(8);
    drm_debug_mask = DRM_UT_KMS;
    const size_t before = machine.board().size();
    // The first transaction clears the planes but leaves CRTC 0 enabled, so primary_check returns
    // -EINVAL and counts one. The retry also disables the CRTC, which the check then skips,
    // leaving the count at 1.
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

// The set handed to the CRTC's set_config by the last SETCRTC.
drm_framebuffer* set_config_fb = nullptr;
u32 set_config_connectors = 0;
int record_set_config(drm_mode_set* set, drm_modeset_acquire_ctx*) {
  // Just the pointer is stored, with no reference taken, so it serves for comparison while the
  // framebuffer is alive.
  set_config_fb = set->fb;
  set_config_connectors = set->num_connectors;
  return 0;
}

// What scans out on an atomic driver lives in the plane's and the CRTC's
// states, not in the legacy fields: the getters and SETCRTC's "current
// framebuffer" read the states.
TEST_F(AtomicTest, legacy_getters_and_setcrtc_read_the_atomic_states) {
  on_board([&] {
    up_atomic();
    // The CRTC points at this local copy from here on, so it must stay in scope until
    // down_atomic() has finished.
    drm_crtc_funcs funcs = kCrtcFuncs;
    funcs.set_config = record_set_config;
    ad->crtc[0].funcs = &funcs;
    drm_file* file = drm_open_minor(0);
    drm_mode_fb_cmd2 cmd{};
    cmd.width = 1024, cmd.height = 768, cmd.pixel_format = DRM_FORMAT_XRGB8888, cmd.pitches[0] = 4096;
    drm_framebuffer* fb = kmstest::test_fb_create(dev, nullptr, &cmd);
    drm_display_mode* m = drm_mode_cvt_create(dev, 800, 600, 60, false, false, false);
    drm_crtc_state* cs = ad->crtc_state[0];
    drm_mode_copy(&cs->mode, m);
    drm_mode_destroy(dev, m);
    cs->enable = cs->active = true;
    drm_plane_state* ps = ad->plane_state[0];
    ps->crtc = &ad->crtc[0];
    ps->fb = fb;  // takes the creation reference
    // The getter drops the 16 fractional bits and reports 16 and 8. The 800x600 view still fits
    // the framebuffer: 16 + 800 = 816 of 1024 and 8 + 600 = 608 of 768.
    ps->src_x = 16u << 16, ps->src_y = 8u << 16;
    ASSERT_EQ(ad->primary[0].fb, nullptr) << "the legacy field stays empty";
    drm_mode_crtc gc{};
    gc.crtc_id = ad->crtc[0].base.id;
    ASSERT_EQ(request(file, 0xA1, &gc), 0);
    EXPECT_EQ(gc.fb_id, fb->base.id);
    EXPECT_EQ(gc.x, 16u);
    EXPECT_EQ(gc.y, 8u);
    EXPECT_EQ(gc.mode_valid, 1u);
    EXPECT_EQ(gc.mode.h_display, 800);
    EXPECT_EQ(gc.mode.v_display, 600);
    drm_mode_get_plane gp{};
    gp.plane_id = ad->primary[0].base.id;
    ASSERT_EQ(request(file, 0xB6, &gp), 0);
    EXPECT_EQ(gp.fb_id, fb->base.id);
    EXPECT_EQ(gp.crtc_id, ad->crtc[0].base.id);
    // Keep what is shown, with the same mode and one connector.
    auto* ids = user<u32>(4);
    ids[0] = ad->connector[0].base.id;
    // Copying the reply carries over the CRTC id, the mode and mode_valid = 1, so only the
    // framebuffer, position and connectors need filling in.
    drm_mode_crtc sc = gc;
    // SETCRTC takes an id of all ones as the framebuffer now shown, which here can be found in the
    // plane state alone.
    sc.fb_id = 0xffffffffu;
    sc.x = sc.y = 0;
    sc.count_connectors = 1;
    sc.set_connectors_ptr = addr(ids);
    set_config_fb = nullptr;
    ASSERT_EQ(request(file, 0xA2, &sc), 0);
    EXPECT_EQ(set_config_fb, fb);
    EXPECT_EQ(set_config_connectors, 1u);
    // A disabled CRTC state shows no mode.
    cs->enable = false;
    // gc still holds mode_valid = 1 from the first query, so the zero below shows that the getter
    // rewrote it. record_set_config swapped nothing, so cs is still the CRTC's current state.
    ASSERT_EQ(request(file, 0xA1, &gc), 0);
    EXPECT_EQ(gc.mode_valid, 0u);
    drm_release_file(file);
    down_atomic();
  });
}

// Without GEM a plane with no preparation hook of its own is skipped, with
// no warning: there is no buffer whose fence could be waited for. A plane
// whose preparation fails undoes the planes prepared before it, and only
// those.
namespace prepare_planes {
std::vector<std::string>* log;
// fail_at is the zero-based number of the prepare call that fails; calls starts at 0, so -1 never
// matches.
int fail_at = -1, calls = 0;
int prepare(drm_plane* p, drm_plane_state*) {
  // Logging comes before the result is chosen, so a failing call appears in the log too. With
  // fail_at = 1, A returns 0, B returns -5, and the log reads prepare A, prepare B, cleanup A.
  log->push_back(std::string("prepare ") + p->name);
  return calls++ == fail_at ? -5 : 0;
}
void cleanup(drm_plane* p, drm_plane_state*) { log->push_back(std::string("cleanup ") + p->name); }
constexpr drm_plane_helper_funcs kFuncs = {.prepare_fb = prepare, .cleanup_fb = cleanup};
}  // namespace prepare_planes

TEST_F(AtomicTest, prepare_planes_skips_planes_of_a_device_without_gem) {
  const std::string board = on_board([&] {
    up_atomic();
    struct {
      bool hooks, gem;
      int fail_at;
      int want;
      std::vector<std::string> calls;
    } cases[] = {
        {false, false, -1, 0, {}},
        {true, true, -1, 0, {"prepare A", "prepare B"}},
        {true, true, 1, -5, {"prepare A", "prepare B", "cleanup A"}},
        {true, true, 0, -5, {"prepare A"}},
    };
    drm_plane* planes[2] = {&ad->primary[0], &ad->primary[1]};
    // The hooks and names are saved because the replacement names are stack arrays, and plane
    // cleanup frees the name. They must be back in place before down_atomic().
    const void* saved[2] = {planes[0]->helper_private, planes[1]->helper_private};
    char* names[2] = {planes[0]->name, planes[1]->name};
    char a[] = "A", b[] = "B";
    planes[0]->name = a;
    planes[1]->name = b;
    for (const auto& c : cases) {
      std::vector<std::string> seen;
      prepare_planes::log = &seen;
      prepare_planes::fail_at = c.fail_at;
      prepare_planes::calls = 0;
      if (!c.gem) dev->driver_features &= ~DRIVER_GEM;
      for (drm_plane* p : planes) p->helper_private = c.hooks ? &prepare_planes::kFuncs : nullptr;
      drm_atomic_state* s = begin();
      for (drm_plane* p : planes) ASSERT_FALSE(IS_ERR(drm_atomic_get_plane_state(s, p)));
      EXPECT_EQ(drm_atomic_helper_prepare_planes(dev, s), c.want);
      EXPECT_EQ(seen, c.calls) << c.fail_at;
      end(s);
      // The feature bit is restored after every case, so the next one starts with GEM whatever
      // this one cleared.
      dev->driver_features |= DRIVER_GEM;
    }
    for (int i = 0; i < 2; ++i) planes[i]->helper_private = saved[i], planes[i]->name = names[i];
    down_atomic();
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

// A mode blob that does not convert logs the status by its name and the
// mode line.
TEST_F(AtomicTest, invalid_mode_blob_logs_its_status_name) {
  // Kept outside the lambda because the expected text is built after the device is gone.
  u32 crtc_id = 0;
  const std::string board = on_board([&] {
    up_atomic();
    drm_mode_modeinfo m{};
    // Horizontal sync starts at 60, inside the 64 visible pixels, which makes the mode illegal.
    // The vertical timings are in order (64, 66, 68, 70), so the status names the horizontal
    // fault.
    m.clock = 1000, m.h_display = 64, m.h_sync_start = 60, m.h_sync_end = 70, m.h_total = 80;
    m.v_display = 64, m.v_sync_start = 66, m.v_sync_end = 68, m.v_total = 70;
    drm_property_blob* blob = drm_property_create_blob(dev, sizeof(m), &m);
    ASSERT_FALSE(IS_ERR(blob));
    console_set_level(8);
    drm_debug_mask = DRM_UT_ATOMIC | DRM_UT_KMS;
    crtc_id = ad->crtc[0].base.id;
    EXPECT_EQ(drm_atomic_set_crtc_mode_blob(ad->crtc_state[0], blob), -EINVAL);
    drm_debug_mask = 0;
    EXPECT_FALSE(ad->crtc_state[0]->enable);
    // The failed call leaves the creation reference with the test, which drops it here.
    drm_property_blob_put(blob);
    down_atomic();
  });
  const std::string want = "[CRTC:" + std::to_string(crtc_id) + ":crtc-0] invalid mode (ret=-22, status=H_ILLEGAL):";
  const size_t at = board.find(want);
  ASSERT_NE(at, std::string::npos) << board;
  const size_t end = board.find('\n', at);
  // The line must end right after the colon; the Modeline search then starts from that newline, so
  // it has to come later in the log.
  EXPECT_EQ(end, at + want.size()) << board;
  EXPECT_NE(board.find("Modeline ", end), std::string::npos) << board;
}

}  // namespace
}  // namespace atomictest
