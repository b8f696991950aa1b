// Frame-buffer compression on the Zozedez board (DCE 11.0, the one engine
// with a compressor) as a user meets it: the driver started as the OS
// starts it, through the Display Core, with compression asked for
// ("zeduve.dcfeaturemask" bit 1), the desktop on the built-in eDP panel
// and the fixture monitor on the HDMI connector.  A program sets a 1D-tiled
// framebuffer on the panel's CRTC through SETCRTC: the panel shows that
// framebuffer pixel for pixel, and the engine's compressor runs on the
// panel's pipe with the compressed surface in the display manager's
// compression buffer, confirmed by the hardware at once (no wait runs out).
// Where compression does not apply it stays off: the linear desktop, a
// linear framebuffer set after the tiled one, a second stream (the HDMI
// monitor lit beside the panel), and a board without the feature asked
// for.  The compressor runs from whichever pipe the panel is on, and a
// compressor that never confirms a change makes the driver say so.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_modes.h"
#include "sim/gpu/display/dce11_fbc_model.h"
#include "tests/desktop/flip_rig.h"

namespace dce11_fbc_test {
namespace {

using namespace orv;

constexpr u32 NR_SETCRTC = 0xA2;
constexpr u64 kTiled1d = 2;   // array mode 2 (1D tiled thin) in the tiling flags
constexpr u32 kWidth = 1920, kHeight = 1080;
constexpr int kPanelPin = 0;  // the panel's hot-plug pin on the board
constexpr const char* kWaitExceeded = "wait_for_fbc_state_changed: wait counter exceeded";

// A pattern whose every 8 x 8 tile and every pixel in it differ, so a
// tile or a pixel read from the wrong place shows.
uint32_t pattern(uint32_t x, uint32_t y, uint32_t seed) {
  return ((x * 0x9E37u) ^ (y * 0x7F4Au) ^ (seed * 0x10101u)) & 0xFFFFFF;
}

class Dce11Fbc : public flip_rig::FlipDesktop {
 protected:
  void SetUp() override {
    saved_dc_ = zeduve_dc;
    saved_mask_ = zeduve_dc_feature_mask;
  }
  void TearDown() override {
    FlipDesktop::TearDown();
    file = nullptr;
    zeduve_dc = saved_dc_;
    zeduve_dc_feature_mask = saved_mask_;
  }

  void boot_board(bool fbc_asked, std::function<void(sim::Gpu&)> before = {}) {
    legacy_picture::BoardSpec b{0x9870, false, "HDMI-A-1"};
    const u32 mask = fbc_asked ? saved_mask_ | DC_FBC_MASK : saved_mask_ & ~DC_FBC_MASK;
    b.before_boot = [mask, before](sim::Gpu& g) {
      zeduve_dc = 1;
      zeduve_dc_feature_mask = mask;
      if (before) before(g);
    };
    boot(b, nullptr);
    ASSERT_NE(gpu->dce11_fbc(), nullptr);
  }

  // The lit CRTC whose sink is the panel.
  sim::ScanoutPicture panel_picture() const {
    for (int c = 0; c < 6; ++c) {
      sim::ScanoutPicture p = gpu->dce_scanout()->render(c);
      if (p.lit() && p.pin == kPanelPin) return p;
    }
    return {};
  }
  int lit_crtcs() const {
    int n = 0;
    for (int c = 0; c < 6; ++c) n += gpu->dce_scanout()->render(c).lit();
    return n;
  }

  // On a program thread: the panel's CRTC and connector, and the primary
  // DRM node opened as a program opens it.
  void open_panel() {
    zeduve_device* a = adev();
    ASSERT_NE(a, nullptr);
    drm_device* dev = adev_to_drm(a);
    if (!file) file = drm_open_minor(0);
    ASSERT_NE(file, nullptr);
    drm_crtc* c;
    drm_for_each_crtc(c, dev) if (!crtc && c->primary->state && c->primary->state->fb) crtc = c;
    ASSERT_NE(crtc, nullptr);
    drm_connector_list_iter iter;
    drm_connector* k;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(k, &iter) {
      if (k->connector_type == DRM_MODE_CONNECTOR_eDP) panel = k;
      if (k->connector_type == DRM_MODE_CONNECTOR_HDMIA) hdmi = k;
    }
    drm_connector_list_iter_end(&iter);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(hdmi, nullptr);
  }

  // On a program thread: a kWidth x kHeight XRGB8888 framebuffer in VRAM
  // with these tiling flags, drawn with pattern(seed) in the layout the
  // flags say; its id.
  u32 make_fb(u64 tiling, uint32_t seed) {
    zeduve_device* a = adev();
    drm_device* dev = adev_to_drm(a);
    drm_gem_object* obj = nullptr;
    EXPECT_EQ(zeduve_gem_object_create(a, kWidth * kHeight * 4, ZEDUVE_GEM_DOMAIN_VRAM,
                                       ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED | ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS, &obj),
              0);
    if (!obj) return 0;
    zeduve_bo* bo = gem_to_zeduve_bo(obj);
    EXPECT_EQ(zeduve_bo_reserve(bo, true), 0);
    EXPECT_EQ(zeduve_bo_set_tiling_flags(bo, tiling), 0);
    void* ptr = nullptr;
    EXPECT_EQ(zeduve_bo_kmap(bo, &ptr), 0);
    if (ptr) {
      auto* bytes = static_cast<uint8_t*>(ptr);
      for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
          const uint64_t at = tiling ? sim::dce_tiled_offset(x, y, kWidth, 4) : (uint64_t(y) * kWidth + x) * 4;
          const uint32_t v = pattern(x, y, seed);
          memcpy(bytes + at, &v, 4);
        }
      zeduve_bo_kunmap(bo);
    }
    zeduve_bo_unreserve(bo);
    u32 handle = 0;
    EXPECT_EQ(drm_gem_handle_create(file, obj, &handle), 0);
    drm_gem_object_put(obj);
    drm_mode_fb_cmd2 cmd = {};
    cmd.width = kWidth;
    cmd.height = kHeight;
    cmd.pixel_format = DRM_FORMAT_XRGB8888;
    cmd.handles[0] = handle;
    cmd.pitches[0] = kWidth * 4;
    EXPECT_EQ(drm_mode_addfb2(dev, &cmd, file), 0);
    return cmd.fb_id;
  }

  // On a program thread: SETCRTC of `on` with the framebuffer, driving the
  // connector at its preferred mode.
  long set_crtc(drm_crtc* on, u32 fb, drm_connector* to) {
    drm_display_mode* mode = nullptr;
    drm_display_mode* m;
    list_for_each_entry(m, &to->modes, head) if (!mode && (m->type & DRM_MODE_TYPE_PREFERRED)) mode = m;
    EXPECT_NE(mode, nullptr);
    if (!mode) return -1;
    auto* ids = static_cast<u32*>(machine->user_alloc(sizeof(u32)));
    *ids = to->base.id;
    drm_mode_crtc sc = {};
    sc.set_connectors_ptr = reinterpret_cast<uintptr_t>(ids);
    sc.count_connectors = 1;
    sc.crtc_id = on->base.id;
    sc.fb_id = fb;
    sc.mode_valid = 1;
    drm_mode_to_uapi(&sc.mode, mode);
    auto* u = static_cast<drm_mode_crtc*>(machine->user_alloc(sizeof sc));
    memcpy(u, &sc, sizeof sc);
    return drm_ioctl_entry(file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, NR_SETCRTC, sizeof sc), user_ptr<void>(u));
  }
  // On a program thread: SETCRTC switching `on` off.
  long crtc_off(drm_crtc* on) {
    drm_mode_crtc sc = {};
    sc.crtc_id = on->base.id;
    auto* u = static_cast<drm_mode_crtc*>(machine->user_alloc(sizeof sc));
    memcpy(u, &sc, sizeof sc);
    return drm_ioctl_entry(file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, NR_SETCRTC, sizeof sc), user_ptr<void>(u));
  }
  // A CRTC other than the panel's, for the HDMI monitor.
  drm_crtc* other_crtc() {
    drm_crtc* c;
    drm_for_each_crtc(c, adev_to_drm(adev())) if (c != crtc) return c;
    return nullptr;
  }

  // The panel shows pattern(seed) exactly.
  void expect_panel_shows(uint32_t seed) {
    const sim::ScanoutPicture p = panel_picture();
    ASSERT_TRUE(p.lit()) << p.dark;
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    size_t wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) wrong += (p.at(x, y) & 0xFFFFFF) != pattern(x, y, seed);
    EXPECT_EQ(wrong, 0u) << seed;
  }

  // The compressor runs on the panel's pipe, its compressed surface the
  // display manager's compression buffer with the pitch of the panel's
  // 1920-pixel lines (rounded to 2048, an eighth of it at 1:1).
  void expect_compressing_the_panel() {
    sim::Dce11FbcModel& fbc = *gpu->dce11_fbc();
    EXPECT_TRUE(fbc.enabled());
    const int pipe = panel_picture().crtc;
    ASSERT_GE(pipe, 0);
    EXPECT_EQ(fbc.source_pipe(), uint32_t(pipe));
    uint64_t buffer = 0;
    machine->run_kernel([&] { buffer = adev()->dm.compressor.gpu_addr; });
    EXPECT_NE(buffer, 0u);
    ASSERT_LT(pipe, 3);
    EXPECT_EQ(fbc.compressed_address(unsigned(pipe)), buffer);
    EXPECT_EQ(fbc.compressed_pitch(unsigned(pipe)), 2048u / 8);
  }

  int saved_dc_ = -1;
  u32 saved_mask_ = 0;
  drm_connector* panel = nullptr;
  drm_connector* hdmi = nullptr;
};

// The tiled framebuffer is compressed and shown as it is; the linear
// desktop before it and a linear framebuffer after it are not compressed.
TEST_F(Dce11Fbc, a_tiled_framebuffer_on_the_panel_is_compressed_and_shown_exactly_a_linear_one_is_not) {
  boot_board(true);
  ASSERT_EQ(lines_with("[drm] DM: FBC alloc 9900000").size(), 1u) << machine->board();
  ASSERT_EQ(monitor, "HDMI-A-1");
  ASSERT_EQ(lit_crtcs(), 1) << "the desktop goes to the panel alone";
  ASSERT_TRUE(panel_picture().lit());
  EXPECT_FALSE(gpu->dce11_fbc()->enabled()) << "the desktop is linear";

  u32 tiled = 0, linear = 0;
  machine->run_program([&] {
    open_panel();
    tiled = make_fb(kTiled1d, 1);
    linear = make_fb(0, 2);
    ASSERT_EQ(set_crtc(crtc, tiled, panel), 0);
  });
  machine->run_for_ms(100);
  expect_panel_shows(1);
  expect_compressing_the_panel();

  machine->run_program([&] { ASSERT_EQ(set_crtc(crtc, linear, panel), 0); });
  machine->run_for_ms(100);
  expect_panel_shows(2);
  EXPECT_FALSE(gpu->dce11_fbc()->enabled());

  machine->run_program([&] { ASSERT_EQ(set_crtc(crtc, tiled, panel), 0); });
  machine->run_for_ms(100);
  expect_panel_shows(1);
  expect_compressing_the_panel();
  EXPECT_TRUE(lines_with(kWaitExceeded).empty()) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

// A second stream turns compression off: the HDMI monitor lit beside the
// compressed panel leaves both screens showing their framebuffers and the
// compressor off.
TEST_F(Dce11Fbc, a_second_stream_beside_the_panel_turns_compression_off) {
  boot_board(true);
  u32 tiled = 0, other = 0;
  machine->run_program([&] {
    open_panel();
    tiled = make_fb(kTiled1d, 3);
    other = make_fb(kTiled1d, 4);
    ASSERT_EQ(set_crtc(crtc, tiled, panel), 0);
  });
  machine->run_for_ms(100);
  expect_compressing_the_panel();

  machine->run_program([&] {
    drm_crtc* second = other_crtc();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(set_crtc(second, other, hdmi), 0);
  });
  machine->run_for_ms(100);
  ASSERT_EQ(lit_crtcs(), 2);
  expect_panel_shows(3);
  EXPECT_FALSE(gpu->dce11_fbc()->enabled());
  EXPECT_TRUE(lines_with(kWaitExceeded).empty()) << machine->board();
}

// The compressor follows the panel to the pipe it runs on: with the HDMI
// monitor taking the first pipe before the panel comes back, the panel
// runs on the second.  Once the HDMI stream goes, the panel is alone again,
// but the commit that removes the stream decides on compression with the
// state it leaves (two streams): compression stays off until the panel's
// next plane update, which compresses it from its own pipe.
TEST_F(Dce11Fbc, compression_follows_the_panel_to_its_pipe_and_waits_for_its_next_update_after_a_stream_goes) {
  boot_board(true);
  u32 tiled = 0, again = 0, other = 0;
  drm_crtc* second = nullptr;
  machine->run_program([&] {
    open_panel();
    second = other_crtc();
    ASSERT_NE(second, nullptr);
    tiled = make_fb(kTiled1d, 6);
    again = make_fb(kTiled1d, 7);
    other = make_fb(0, 8);
    ASSERT_EQ(crtc_off(crtc), 0);
    ASSERT_EQ(set_crtc(second, other, hdmi), 0);
    ASSERT_EQ(set_crtc(crtc, tiled, panel), 0);
  });
  machine->run_for_ms(100);
  ASSERT_EQ(lit_crtcs(), 2);
  const int pipe = panel_picture().crtc;
  ASSERT_EQ(pipe, 1) << "the HDMI stream took the first pipe";
  expect_panel_shows(6);
  EXPECT_FALSE(gpu->dce11_fbc()->enabled());

  machine->run_program([&] { ASSERT_EQ(crtc_off(second), 0); });
  machine->run_for_ms(100);
  ASSERT_EQ(lit_crtcs(), 1);
  expect_panel_shows(6);
  EXPECT_FALSE(gpu->dce11_fbc()->enabled()) << "decided on the outgoing state";

  machine->run_program([&] { ASSERT_EQ(set_crtc(crtc, again, panel), 0); });
  machine->run_for_ms(100);
  expect_panel_shows(7);
  expect_compressing_the_panel();
  EXPECT_EQ(gpu->dce11_fbc()->source_pipe(), 1u);
  EXPECT_TRUE(lines_with(kWaitExceeded).empty()) << machine->board();
}

// Without the feature asked for the core has no compressor: the tiled
// framebuffer is shown and nothing turns the compressor on.  A compressor
// that never confirms makes the driver's bounded wait run out with its
// warning (the line the tests above check is absent).
TEST_F(Dce11Fbc, without_the_feature_nothing_compresses_and_an_unconfirmed_change_is_reported) {
  struct Case {
    bool fbc_asked, stuck;
    bool enabled, warned;
  } cases[] = {{false, false, false, false}, {true, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fbc_asked);
    machine.reset();
    gpu.reset();
    file = nullptr;
    crtc = nullptr;
    boot_board(c.fbc_asked, [&](sim::Gpu& g) {
      if (c.stuck) g.dce11_fbc()->set_stuck(true);
    });
    u32 tiled = 0;
    machine->run_program([&] {
      open_panel();
      tiled = make_fb(kTiled1d, 5);
      ASSERT_EQ(set_crtc(crtc, tiled, panel), 0);
    });
    machine->run_for_ms(100);
    expect_panel_shows(5);
    EXPECT_EQ(gpu->dce11_fbc()->enabled(), c.enabled);
    EXPECT_EQ(!lines_with(kWaitExceeded).empty(), c.warned) << machine->board();
    machine->run_program([&] { drm_release_file(file); });
    file = nullptr;
  }
}

}  // namespace
}  // namespace dce11_fbc_test
