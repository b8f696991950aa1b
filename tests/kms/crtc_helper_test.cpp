// Legacy mode setting through the CRTC helpers on a test legacy display:
// two CRTCs made by the helper CRTC initialisation (each with its own
// primary plane), a TMDS and an LVDS encoder, an HDMI and an eDP connector.
// Every helper hook the set-config runs is recorded in order, and the mode
// set and base update can be made to fail.
#include "include/drm/drm_crtc_helper.h"

#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane_helper.h"
#include "include/uapi/drm_mode.h"
#include "tests/kms/kms_fixture.h"

namespace kmstest {
namespace {

struct legacy_log {
  std::vector<std::string> calls;
  bool fail_crtc_mode_set = false;
  int base_result = 0;
  bool encoder_can_pick = true;
  int set_configs = 0;
  drm_mode_set last_set{};
  void add(const std::string& what) { calls.push_back(what); }
};
legacy_log* llog;

std::string idx(const char* what, unsigned int i) { return std::string(what) + std::to_string(i); }

void crtc_dpms(drm_crtc* c, int m) { llog->add(idx("crtc_dpms", c->index) + ":" + std::to_string(m)); }
void crtc_prepare(drm_crtc* c) { llog->add(idx("crtc_prepare", c->index)); }
void crtc_commit(drm_crtc* c) { llog->add(idx("crtc_commit", c->index)); }
bool crtc_fixup(drm_crtc* c, const drm_display_mode*, drm_display_mode*) {
  llog->add(idx("crtc_fixup", c->index));
  return true;
}
int crtc_mode_set(drm_crtc* c, drm_display_mode* mode, drm_display_mode*, int x, int y, drm_framebuffer*) {
  llog->add(idx("crtc_mode_set", c->index) + ":" + mode->name + "@" + std::to_string(x) + "," + std::to_string(y));
  return llog->fail_crtc_mode_set ? -EINVAL : 0;
}
int crtc_mode_set_base(drm_crtc* c, int x, int y, drm_framebuffer*) {
  llog->add(idx("crtc_base", c->index) + ":" + std::to_string(x) + "," + std::to_string(y));
  return llog->base_result;
}
void crtc_disable(drm_crtc* c) { llog->add(idx("crtc_disable", c->index)); }
constexpr drm_crtc_helper_funcs kCrtcHelpers = {.dpms = crtc_dpms,
                                                .prepare = crtc_prepare,
                                                .commit = crtc_commit,
                                                .mode_fixup = crtc_fixup,
                                                .mode_set = crtc_mode_set,
                                                .mode_set_base = crtc_mode_set_base,
                                                .disable = crtc_disable};

void enc_dpms(drm_encoder* e, int m) { llog->add(idx("enc_dpms", e->index) + ":" + std::to_string(m)); }
bool enc_fixup(drm_encoder* e, const drm_display_mode*, drm_display_mode*) {
  llog->add(idx("enc_fixup", e->index));
  return true;
}
void enc_prepare(drm_encoder* e) { llog->add(idx("enc_prepare", e->index)); }
void enc_commit(drm_encoder* e) { llog->add(idx("enc_commit", e->index)); }
void enc_mode_set(drm_encoder* e, drm_display_mode*, drm_display_mode*) { llog->add(idx("enc_mode_set", e->index)); }
constexpr drm_encoder_helper_funcs kEncoderHelpers = {
    .dpms = enc_dpms, .mode_fixup = enc_fixup, .prepare = enc_prepare, .commit = enc_commit, .mode_set = enc_mode_set};

drm_encoder* best_encoder(drm_connector* connector) {
  return llog->encoder_can_pick ? drm_crtc_helper_single_encoder(connector) : nullptr;
}
constexpr drm_connector_helper_funcs kConnectorHelpers = {.best_encoder = best_encoder};
constexpr drm_connector_funcs kLegacyConnectorFuncs = {
    .dpms = drm_crtc_helper_connector_dpms, .fill_modes = connector_fill_modes, .destroy = drm_connector_cleanup};

int recording_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx) {
  llog->set_configs++;
  llog->last_set = *set;
  return drm_crtc_helper_set_config(set, ctx);
}
constexpr drm_crtc_funcs kLegacyCrtcFuncs = {.destroy = drm_crtc_cleanup, .set_config = recording_set_config};

drm_display_mode make_mode(int w, int h) {
  drm_display_mode m{};
  m.clock = 148500;
  m.h_display = w, m.h_sync_start = w + 88, m.h_sync_end = w + 132, m.h_total = w + 280;
  m.v_display = h, m.v_sync_start = h + 4, m.v_sync_end = h + 9, m.v_total = h + 45;
  drm_mode_set_name(&m);
  return m;
}

struct legacy_display {
  drm_crtc crtc[2];
  drm_encoder encoder[2];
  drm_connector connector[2];
};

class CrtcHelperTest : public KmsTest {
 public:
  // Every helper ran with the locks it expects and nothing else warned.
  void TearDown() override { EXPECT_EQ(machine.board().find("WARNING: at"), std::string::npos) << machine.board(); }
  legacy_log hl;
  legacy_display* ld = nullptr;
  drm_framebuffer* fb_x[2] = {};  // XRGB8888
  drm_framebuffer* fb_a = nullptr;  // ARGB8888
  drm_framebuffer* fb_small = nullptr;
  drm_display_mode m1080 = make_mode(1920, 1080), m720 = make_mode(1280, 720);

  drm_framebuffer* fb(u32 w, u32 h, u32 format) {
    drm_mode_fb_cmd2 cmd{};
    cmd.width = w, cmd.height = h, cmd.pixel_format = format, cmd.pitches[0] = w * 4;
    return test_fb_create(dev, nullptr, &cmd);
  }
  void up_legacy() {
    llog = &hl;
    make_device();
    ld = static_cast<legacy_display*>(kzalloc(sizeof(legacy_display), GFP_KERNEL));
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(drm_modeset_helper_crtc_init(dev, &ld->crtc[i], &kLegacyCrtcFuncs), 0);
      drm_crtc_helper_add(&ld->crtc[i], &kCrtcHelpers);
    }
    const int enc_types[2] = {DRM_MODE_ENCODER_TMDS, DRM_MODE_ENCODER_LVDS};
    const int con_types[2] = {DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_eDP};
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(drm_encoder_init(dev, &ld->encoder[i], &kEncoderFuncs, enc_types[i], nullptr), 0);
      ld->encoder[i].possible_crtcs = 0x3;
      drm_encoder_helper_add(&ld->encoder[i], &kEncoderHelpers);
      ASSERT_EQ(drm_connector_init(dev, &ld->connector[i], &kLegacyConnectorFuncs, con_types[i]), 0);
      ASSERT_EQ(drm_connector_attach_encoder(&ld->connector[i], &ld->encoder[i]), 0);
      drm_connector_helper_add(&ld->connector[i], &kConnectorHelpers);
    }
    ASSERT_EQ(drm_dev_register(dev, 0), 0);
    fb_x[0] = fb(1920, 1080, DRM_FORMAT_XRGB8888);
    fb_x[1] = fb(1920, 1080, DRM_FORMAT_XRGB8888);
    fb_a = fb(1920, 1080, DRM_FORMAT_ARGB8888);
    fb_small = fb(1280, 720, DRM_FORMAT_XRGB8888);
  }
  // Teardown as the legacy engines do it: every CRTC off first, which
  // unbinds the connectors and drops the references binding took.
  void down_legacy() {
    EXPECT_EQ(drm_crtc_helper_force_disable_all(dev), 0);
    for (drm_framebuffer* f : {fb_x[0], fb_x[1], fb_a, fb_small}) drm_framebuffer_put(f);
    drm_dev_unregister(dev);
    drm_dev_put(dev);
    dev = nullptr;
    kfree(ld);
    drm_core_exit();
  }
  // A set-config of CRTC c through the core's wrapper (which keeps the
  // primary planes' framebuffer references), all modeset locks held.
  int set(int c, drm_framebuffer* f, drm_display_mode* mode, std::vector<int> connectors, u32 x = 0, u32 y = 0) {
    drm_connector* list[2];
    for (size_t i = 0; i < connectors.size(); i++) list[i] = &ld->connector[connectors[i]];
    drm_mode_set s{};
    s.crtc = &ld->crtc[c];
    s.fb = f;
    s.mode = mode;
    s.x = x, s.y = y;
    s.connectors = list;
    s.num_connectors = connectors.size();
    hl.calls.clear();
    drm_modeset_lock_all(dev);
    const int ret = drm_mode_set_config_internal(&s);
    drm_modeset_unlock_all(dev);
    return ret;
  }
  unsigned int refs(int connector) { return kref_read(&ld->connector[connector].base.refcount); }
  bool called(const std::string& what) const {
    for (const auto& c : hl.calls)
      if (c == what) return true;
    return false;
  }
};

// Same mode and connectors: a new framebuffer of the same format or a new
// position only moves the scan-out base; another format, another mode or a
// first framebuffer is a full mode set in the fixed hook order.
TEST_F(CrtcHelperTest, set_config_chooses_base_update_or_full_mode_set) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    const std::vector<std::string> full = {
        "enc_fixup0",   "crtc_fixup0",  "enc_prepare0", "enc_dpms1:3",  "crtc_prepare0",
        "crtc_mode_set0:1920x1080@0,0", "enc_mode_set0", "crtc_commit0", "enc_commit0",
        "enc_dpms1:3",  "crtc_disable1"};
    EXPECT_EQ(hl.calls, full);
    EXPECT_TRUE(ld->crtc[0].enabled);
    EXPECT_EQ(ld->crtc[0].primary->fb, fb_x[0]);
    EXPECT_EQ(ld->connector[0].encoder, &ld->encoder[0]);
    EXPECT_EQ(ld->encoder[0].crtc, &ld->crtc[0]);
    EXPECT_EQ(ld->crtc[0].hwmode.h_display, 1920);

    const struct {
      const char* what;
      drm_framebuffer* f;
      u32 x;
      bool full;
    } steps[] = {{"same format", fb_x[1], 0, false},
                 {"new position", fb_x[1], 8, false},
                 {"other format", fb_a, 8, true},
                 {"same again", fb_a, 8, false}};
    for (const auto& k : steps) {
      SCOPED_TRACE(k.what);
      ASSERT_EQ(set(0, k.f, &m1080, {0}, k.x), 0);
      if (k.full)
        EXPECT_TRUE(called("crtc_mode_set0:1920x1080@8,0"));
      else if (k.f == fb_a)
        EXPECT_TRUE(hl.calls.empty());  // nothing changed: nothing programmed
      else
        EXPECT_EQ(hl.calls, (std::vector<std::string>{k.x ? "crtc_base0:8,0" : "crtc_base0:0,0"}));
      EXPECT_EQ(ld->crtc[0].primary->fb, k.f);
      EXPECT_EQ(ld->crtc[0].x, static_cast<int>(k.x));
    }
    // A different mode is a full mode set again.
    ASSERT_EQ(set(0, fb_a, &m720, {0}), 0);
    EXPECT_TRUE(called("crtc_mode_set0:1280x720@0,0"));
    down_legacy();
  });
}

// A sink that changed on a connector of the request since its path was
// programmed (the probe helpers raise the change count on a status or EDID
// change) needs its encoder set up again: a full mode set even for the same
// mode and a framebuffer of the same format, and only once.  A change on a
// connector the request does not name, or a failed attempt, leaves the
// decision to the next request.
TEST_F(CrtcHelperTest, another_sink_on_the_connector_is_a_full_mode_set_once) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    ld->connector[1].epoch_counter++;   // not in the request
    ASSERT_EQ(set(0, fb_x[1], &m1080, {0}), 0);
    EXPECT_EQ(hl.calls, (std::vector<std::string>{"crtc_base0:0,0"}));

    ld->connector[0].epoch_counter += 2;   // pulled, and another monitor plugged
    hl.fail_crtc_mode_set = true;
    EXPECT_EQ(set(0, fb_x[0], &m1080, {0}), -EINVAL);
    hl.fail_crtc_mode_set = false;
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    EXPECT_TRUE(called("crtc_mode_set0:1920x1080@0,0"));
    EXPECT_TRUE(called("enc_mode_set0"));
    EXPECT_EQ(ld->crtc[0].primary->fb, fb_x[0]);

    ASSERT_EQ(set(0, fb_x[1], &m1080, {0}), 0);
    EXPECT_EQ(hl.calls, (std::vector<std::string>{"crtc_base0:0,0"}));
    down_legacy();
  });
}

TEST_F(CrtcHelperTest, connector_in_dpms_off_forces_full_mode_set_and_comes_back_on) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    hl.calls.clear();
    drm_modeset_lock_all(dev);
    EXPECT_EQ(drm_crtc_helper_connector_dpms(&ld->connector[0], 3), 0);
    drm_modeset_unlock_all(dev);
    EXPECT_EQ(hl.calls, (std::vector<std::string>{"enc_dpms0:3", "crtc_dpms0:3"}));  // encoder first going off
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    EXPECT_TRUE(called("crtc_mode_set0:1920x1080@0,0"));
    EXPECT_EQ(ld->connector[0].dpms, 0);
    // Coming on: the CRTC before the encoder.
    const std::vector<std::string> want_tail = {"crtc_dpms0:0", "enc_dpms0:0"};
    auto at = std::search(hl.calls.begin(), hl.calls.end(), want_tail.begin(), want_tail.end());
    EXPECT_NE(at, hl.calls.end());
    down_legacy();
  });
}

TEST_F(CrtcHelperTest, two_connectors_on_one_encoder_keep_it_on_until_the_last_goes_off) {
  on_board([&] {
    up_legacy();
    drm_modeset_lock_all(dev);
    ld->connector[0].encoder = &ld->encoder[0];
    ld->connector[1].encoder = &ld->encoder[0];
    ld->encoder[0].crtc = &ld->crtc[0];
    EXPECT_EQ(drm_crtc_helper_connector_dpms(&ld->connector[0], 3), 0);
    EXPECT_EQ(hl.calls, (std::vector<std::string>{"enc_dpms0:0", "crtc_dpms0:0"}));
    hl.calls.clear();
    EXPECT_EQ(drm_crtc_helper_connector_dpms(&ld->connector[1], 3), 0);
    EXPECT_EQ(hl.calls, (std::vector<std::string>{"enc_dpms0:3", "crtc_dpms0:3"}));
    hl.calls.clear();
    EXPECT_EQ(drm_crtc_helper_connector_dpms(&ld->connector[1], 3), 0);  // no change: nothing runs
    EXPECT_TRUE(hl.calls.empty());
    ld->connector[0].encoder = ld->connector[1].encoder = nullptr;
    ld->encoder[0].crtc = nullptr;
    drm_modeset_unlock_all(dev);
    down_legacy();
  });
}

// The driver refuses the new mode: the request fails with -22, and the
// CRTC's mode, position, framebuffer and every link are as before, the old
// mode programmed again, the connector the request tried to add unbound
// with its reference given back.
TEST_F(CrtcHelperTest, failing_mode_set_restores_previous_configuration_and_links) {
  const std::string out = on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}, 4, 2), 0);
    const unsigned int refs1 = refs(1);
    hl.fail_crtc_mode_set = true;
    EXPECT_EQ(set(0, fb_small, &m720, {0, 1}), -22);
    EXPECT_TRUE(called("crtc_mode_set0:1280x720@0,0"));
    EXPECT_EQ(hl.calls.back().rfind("enc_", 0) == 0 || hl.calls.back().rfind("crtc_", 0) == 0, true);
    EXPECT_TRUE(called("crtc_mode_set0:1920x1080@4,2"));  // the restore
    EXPECT_EQ(ld->crtc[0].mode.h_display, 1920);
    EXPECT_EQ(ld->crtc[0].x, 4);
    EXPECT_EQ(ld->crtc[0].y, 2);
    EXPECT_EQ(ld->crtc[0].primary->fb, fb_x[0]);
    EXPECT_EQ(ld->connector[0].encoder, &ld->encoder[0]);
    EXPECT_EQ(ld->connector[1].encoder, nullptr);
    EXPECT_EQ(ld->encoder[0].crtc, &ld->crtc[0]);
    EXPECT_EQ(ld->encoder[1].crtc, nullptr);
    EXPECT_EQ(refs(1), refs1);
    hl.fail_crtc_mode_set = false;
    down_legacy();
  });
  EXPECT_NE(out.find("failed to set mode on [CRTC:"), std::string::npos) << out;
  // The restore programmed the old mode while the driver still refused.
  EXPECT_NE(out.find("failed to restore config after modeset failure\n"), std::string::npos);
}

TEST_F(CrtcHelperTest, refused_routes_restore_links) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    // The LVDS encoder cannot drive CRTC 0.
    ld->encoder[1].possible_crtcs = 0x2;
    const unsigned int refs1 = refs(1);
    EXPECT_EQ(set(0, fb_x[0], &m1080, {0, 1}), -22);
    EXPECT_EQ(ld->connector[1].encoder, nullptr);
    EXPECT_EQ(ld->encoder[1].crtc, nullptr);
    EXPECT_EQ(ld->connector[0].encoder, &ld->encoder[0]);
    EXPECT_EQ(refs(1), refs1);
    // No encoder for a connector of the request.
    hl.encoder_can_pick = false;
    EXPECT_EQ(set(0, fb_x[0], &m1080, {0}), -22);
    EXPECT_EQ(ld->connector[0].encoder, &ld->encoder[0]);
    EXPECT_EQ(ld->encoder[0].crtc, &ld->crtc[0]);
    hl.encoder_can_pick = true;
    down_legacy();
  });
}

TEST_F(CrtcHelperTest, failing_base_update_restores_position_and_framebuffer) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    hl.base_result = -16;
    EXPECT_EQ(set(0, fb_x[1], &m1080, {0}, 16, 0), -16);
    EXPECT_EQ(ld->crtc[0].x, 0);
    EXPECT_EQ(ld->crtc[0].primary->fb, fb_x[0]);
    hl.base_result = 0;
    down_legacy();
  });
}

TEST_F(CrtcHelperTest, set_config_without_framebuffer_unbinds_and_disables) {
  on_board([&] {
    up_legacy();
    const unsigned int refs0 = refs(0);
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    EXPECT_EQ(refs(0), refs0 + 1);  // bound: one reference held
    ASSERT_EQ(set(0, nullptr, nullptr, {}), 0);
    EXPECT_EQ(ld->connector[0].encoder, nullptr);
    EXPECT_EQ(ld->connector[0].dpms, 3);
    EXPECT_EQ(ld->encoder[0].crtc, nullptr);
    EXPECT_FALSE(ld->crtc[0].enabled);
    EXPECT_EQ(ld->crtc[0].primary->fb, nullptr);
    EXPECT_TRUE(called("enc_dpms0:3"));
    EXPECT_TRUE(called("crtc_disable0"));
    EXPECT_EQ(refs(0), refs0);
    down_legacy();
  });
}

TEST_F(CrtcHelperTest, resume_reprograms_enabled_crtcs_and_force_disable_turns_them_off) {
  on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    ASSERT_EQ(set(1, fb_x[1], &m720, {1}), 0);
    drm_modeset_lock_all(dev);
    (void)drm_crtc_helper_connector_dpms(&ld->connector[1], 3);
    drm_modeset_unlock_all(dev);
    hl.calls.clear();
    drm_crtc_helper_resume_force_mode(dev);
    EXPECT_TRUE(called("crtc_mode_set0:1920x1080@0,0"));
    EXPECT_TRUE(called("crtc_mode_set1:1280x720@0,0"));
    // CRTC 1's output was off: after programming it goes off again.
    const std::vector<std::string> off = {"enc_dpms1:3", "crtc_dpms1:3"};
    EXPECT_NE(std::search(hl.calls.begin(), hl.calls.end(), off.begin(), off.end()), hl.calls.end());
    EXPECT_FALSE(called("crtc_dpms0:3"));

    hl.set_configs = 0;
    EXPECT_EQ(drm_crtc_helper_force_disable_all(dev), 0);
    EXPECT_EQ(hl.set_configs, 2);
    EXPECT_FALSE(ld->crtc[0].enabled);
    EXPECT_FALSE(ld->crtc[1].enabled);
    EXPECT_EQ(ld->crtc[0].primary->fb, nullptr);
    down_legacy();
  });
}

// --- the legacy primary plane ---

TEST_F(CrtcHelperTest, helper_crtc_init_makes_a_default_primary_plane) {
  on_board([&] {
    up_legacy();
    drm_plane* p = ld->crtc[0].primary;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, DRM_PLANE_TYPE_PRIMARY);
    EXPECT_TRUE(p->format_default);
    ASSERT_EQ(p->format_count, 2u);
    EXPECT_EQ(p->format_types[0], DRM_FORMAT_XRGB8888);
    EXPECT_EQ(p->format_types[1], DRM_FORMAT_ARGB8888);
    EXPECT_EQ(p->funcs, &drm_primary_helper_funcs);
    EXPECT_EQ(p->funcs->disable_plane(p, nullptr), -22);
    down_legacy();  // the planes' destroy frees them
  });
}

TEST_F(CrtcHelperTest, primary_plane_update_becomes_set_config_with_integer_source_position) {
  console_set_level(8);
  drm_debug_mask = DRM_UT_KMS;
  const std::string out = on_board([&] {
    up_legacy();
    ASSERT_EQ(set(0, fb_x[0], &m1080, {0}), 0);
    drm_plane* p = ld->crtc[0].primary;
    hl.set_configs = 0;
    drm_modeset_lock_all(dev);
    // Source (16.5, 0) in 16.16 on a 1920-wide framebuffer, 1900 wide on screen.
    drm_framebuffer* big = fb(1940, 1080, DRM_FORMAT_XRGB8888);
    // Through the core's plane request path, which keeps the references.
    EXPECT_EQ(__setplane_internal(p, &ld->crtc[0], big, 0, 0, 1920, 1080, (16 << 16) | 0x8000, 0, 1920 << 16,
                                  1080 << 16, dev->mode_config.acquire_ctx),
              0);
    EXPECT_EQ(hl.set_configs, 1);
    EXPECT_EQ(hl.last_set.x, 16u);
    EXPECT_EQ(hl.last_set.y, 0u);
    EXPECT_EQ(hl.last_set.fb, big);
    EXPECT_EQ(hl.last_set.num_connectors, 1u);
    EXPECT_EQ(hl.last_set.mode, &ld->crtc[0].mode);
    // A framebuffer smaller than the mode cannot cover the CRTC.
    EXPECT_EQ(__setplane_internal(p, &ld->crtc[0], fb_small, 0, 0, 1280, 720, 0, 0, 1280 << 16, 720 << 16,
                                  dev->mode_config.acquire_ctx),
              -22);
    EXPECT_EQ(p->fb, big);
    EXPECT_EQ(hl.set_configs, 1);
    drm_modeset_unlock_all(dev);
    drm_framebuffer_put(big);
    down_legacy();
  });
  EXPECT_NE(out.find("Plane must cover entire CRTC"), std::string::npos);
}

TEST_F(CrtcHelperTest, panels_first_moves_panel_connectors_to_the_head_in_order) {
  on_board([&] {
    make_device();
    const int types[] = {DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_DSI, DRM_MODE_CONNECTOR_VGA,
                         DRM_MODE_CONNECTOR_LVDS, DRM_MODE_CONNECTOR_eDP};
    drm_connector c[5] = {};
    for (int i = 0; i < 5; i++) ASSERT_EQ(drm_connector_init(dev, &c[i], &kConnectorFuncs, types[i]), 0);
    drm_modeset_helper_panels_first(dev);
    std::vector<int> order;
    drm_connector* it;
    list_for_each_entry(it, &dev->mode_config.connector_list, head) order.push_back(it->connector_type);
    EXPECT_EQ(order, (std::vector<int>{DRM_MODE_CONNECTOR_DSI, DRM_MODE_CONNECTOR_LVDS, DRM_MODE_CONNECTOR_eDP,
                                       DRM_MODE_CONNECTOR_HDMIA, DRM_MODE_CONNECTOR_VGA}));
    for (auto& k : c) drm_connector_cleanup(&k);
    drm_dev_put(dev);
    dev = nullptr;
    drm_core_exit();
  });
}

}  // namespace
}  // namespace kmstest
