// Every SI, CIK and RZ board with a display, booted as the OS starts the
// driver with the fixture monitor on one of its connectors (or on the first
// digital one), through the legacy display block and through the Display
// Core: the desktop is handed over on the connector the driver prefers (a
// board's built-in panel first), the PNG of what that connector shows is
// the kernel's framebuffer pixel for pixel, and no error line appears but
// the stand-ins' (and, on the Display Core, its refusal of a VGA
// connector).  DisplayPort and eDP desktops train their link with the
// model's receiver, at the lane count and rate the driver chose; a
// receiver that cannot train at its highest rate makes the Display Core
// fall back.  "DISPLAY" code 1 lists the modes of the DP, eDP and LVDS
// desktops and code 2 sets each one, the picture following every set.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "tests/desktop/legacy_picture.h"

namespace legacy_boards_test {
namespace {

constexpr const char* kLinkFailed = "*ERROR* BIOS object table - dc_link_construct failed.";

struct Row {
  const char* name;
  uint16_t device;
  bool bridge;           // a discrete part behind its PCIe bridge
  int dc;                // the "zeduve.dc" value
  const char* monitor;   // "": the first digital connector
  const char* shown_on;  // the connector the desktop goes to
  uint32_t width, height;
  int dp_line;           // the DDC line of the DisplayPort receiver that trains (-1: none)
  bool vga_refused;      // the Display Core refuses the board's VGA connector
};

const Row kRows[] = {
    // The legacy display block.
    {"vezizu_dp", 0x6798, true, 0, "DP-1", "DP-1", 1920, 1080, 1, false},
    {"rovazazi_dp", 0x6819, true, 0, "DP-1", "DP-1", 1920, 1080, 1, false},
    {"vodez_dp", 0x6828, true, 0, "DP-1", "DP-1", 1920, 1080, 1, false},
    {"rizov_default_dp", 0x6608, true, 0, "", "DP-1", 1920, 1080, 0, false},
    {"rizov_hdmi", 0x6608, true, 0, "HDMI-A-1", "HDMI-A-1", 1920, 1080, -1, false},
    {"zuvadiv_dp", 0x6649, true, 0, "DP-1", "DP-1", 1920, 1080, 2, false},
    {"razozo_default_edp", 0x1305, false, 0, "", "eDP-1", 1920, 1080, 3, false},
    {"razozo_hdmi_panel_first", 0x1305, false, 0, "HDMI-A-1", "eDP-1", 1920, 1080, 3, false},
    {"vavuzi_default_lvds", 0x9830, false, 0, "", "LVDS-1", 1366, 768, -1, false},
    {"zodudev_default_dp", 0x9850, false, 0, "", "DP-1", 1920, 1080, 0, false},
    {"zodudev_dvi", 0x9850, false, 0, "DVI-D-1", "DVI-D-1", 1920, 1080, -1, false},
    // The Display Core.
    {"dc_vezizu_dp", 0x6798, true, 1, "DP-1", "DP-1", 1920, 1080, 1, true},
    {"dc_rovazazi_dp", 0x6819, true, 1, "DP-1", "DP-1", 1920, 1080, 1, false},
    {"dc_vodez_dp", 0x6828, true, 1, "DP-1", "DP-1", 1920, 1080, 1, false},
    {"dc_rizov_default_dp", 0x6608, true, 1, "", "DP-1", 1920, 1080, 0, false},
    {"dc_zuvadiv_dp", 0x6649, true, 1, "DP-1", "DP-1", 1920, 1080, 2, true},
    {"dc_razozo_default_edp", 0x1305, false, 1, "", "eDP-1", 1920, 1080, 3, false},
    {"dc_zodudev_default_dp", 0x9850, false, 1, "", "DP-1", 1920, 1080, 0, false},
    {"dc_zodudev_dvi", 0x9850, false, 1, "DVI-D-1", "DVI-D-1", 1920, 1080, -1, false},
};

class Boards : public legacy_picture::LegacyDesktop {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }
  void boot_row(const Row& r, const char* cmdline = nullptr, std::function<void(sim::Gpu&)> before = {}) {
    machine.reset();   // one machine at a time
    gpu.reset();
    legacy_picture::BoardSpec b{r.device, r.bridge, r.monitor};
    const int dc = r.dc;
    b.before_boot = [dc, before](sim::Gpu& g) {
      orv::zeduve_dc = dc;
      if (before) before(g);
    };
    boot(b, cmdline);
  }
  // Nothing is an error but a stand-in block's line and, where the row
  // says so, the Display Core's refusal of the VGA connector.
  void expect_no_other_error(const Row& r) {
    for (const std::string& l : lines_with("*ERROR*")) {
      if (r.vga_refused && l.find(kLinkFailed) != l.npos) continue;
      EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    }
  }
  void expect_desktop_on(const Row& r, uint32_t w, uint32_t h) {
    const std::string handed = "[drm] orv: desktop " + std::to_string(w) + "x" + std::to_string(h) + "@60 on " +
                               r.shown_on + ", pitch ";
    EXPECT_EQ(lines_with(handed).size(), 1u) << machine->board();
  }
  void expect_shown_is_framebuffer() {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    ASSERT_EQ(w, kw);
    ASSERT_EQ(h, kh);
    EXPECT_EQ(differing(shown, kernel), 0u);
  }
  void expect_row(const Row& r);
  int saved_dc_ = -1;
};

TEST_F(Boards, every_row_is_lit_pixel_exact_and_trained) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    boot_row(r);
    expect_row(r);
  }
}

void Boards::expect_row(const Row& r) {
  expect_desktop_on(r, r.width, r.height);
  expect_no_other_error(r);
  expect_shown_is_framebuffer();
  if (r.dp_line < 0) return;
  // The receiver saw clock recovery (pattern 1) then equalisation (pattern
  // 2) at the settings the driver chose, ending trained and in sync.
  sim::DpSink* sink = gpu->dp_receiver(size_t(r.dp_line));
  ASSERT_NE(sink, nullptr);
  ASSERT_FALSE(sink->training_trace.empty());
  const sim::DpSink::TrainingStep& last = sink->training_trace.back();
  EXPECT_TRUE(last.aligned);
  EXPECT_EQ(last.pattern, 2);
  EXPECT_EQ(last.lanes, 4);
  // The legacy block takes the lowest rate that carries the mode (4 lanes
  // at 1.62 Gbps for 1920x1080 at 148.5 MHz).
  if (r.dc == 0) EXPECT_EQ(last.rate, 0x06);
  // The receiver asks for voltage swing 1: the driver raised it from 0.
  EXPECT_EQ(sink->training_trace.front().lane0_set & 0x3, 0);
  EXPECT_EQ(last.lane0_set & 0x3, 1);
  const std::vector<std::string> summary = sink->training_summary();
  ASSERT_FALSE(summary.empty());
  EXPECT_NE(summary.back().find("patterns 1 2, trained"), std::string::npos) << summary.back();
  EXPECT_EQ(sink->dpcd[0x205] & 1, 1);   // the receive port is in sync
}

// A receiver that cannot train at its highest rate (2.7 Gbps): the Display
// Core's link check fails there, falls back to 1.62 Gbps, and the desktop
// still lights.
TEST_F(Boards, display_core_falls_back_below_a_rate_that_does_not_train) {
  const Row r = {"dc_vezizu_dp", 0x6798, true, 1, "DP-1", "DP-1", 1920, 1080, 1, true};
  boot_row(r, nullptr, [](sim::Gpu& g) { g.dp_receiver(1)->fail_rate = 0x0A; });
  expect_desktop_on(r, r.width, r.height);
  expect_shown_is_framebuffer();
  sim::DpSink* sink = gpu->dp_receiver(1);
  ASSERT_NE(sink, nullptr);
  bool failed_high = false;
  for (const sim::DpSink::TrainingStep& s : sink->training_trace)
    if (s.rate == 0x0A) {
      EXPECT_FALSE(s.clock_recovery);
      failed_high = true;
    }
  EXPECT_TRUE(failed_high);
  ASSERT_FALSE(sink->training_trace.empty());
  EXPECT_EQ(sink->training_trace.back().rate, 0x06);
  EXPECT_TRUE(sink->training_trace.back().aligned);
}

// The eDP panel's receiver answers only while the panel is powered, and its
// pin rises only after power-on: both paths power it before they read it.
TEST_F(Boards, edp_panel_is_powered_before_its_receiver_answers) {
  for (int dc : {0, 1}) {
    const Row r = {"razozo", 0x1305, false, dc, "", "eDP-1", 1920, 1080, 3, false};
    boot_row(r);
    expect_desktop_on(r, r.width, r.height);
    sim::DpSink* sink = gpu->dp_receiver(3);
    ASSERT_NE(sink, nullptr);
    size_t answered = 0;
    for (const sim::DpSink::Transaction& t : sink->trace) answered += t.result != -110;
    EXPECT_GT(answered, 0u) << dc;
    EXPECT_TRUE(gpu->bios_display()->panel_power) << dc;
    EXPECT_TRUE(gpu->hpd_plugged(0)) << dc;
    gpu->bios_display()->panel_power = false;
    EXPECT_FALSE(gpu->hpd_plugged(0)) << dc;
    uint8_t b = 0, reply = 0;
    EXPECT_EQ(sink->transfer(sim::DpSink::kNativeRead, 0, &b, 1, &reply), -110) << dc;
  }
}

// Every mode "DISPLAY" code 1 lists on a DP, eDP and LVDS desktop of the
// legacy display, set with code 2: the kernel's framebuffer takes the
// mode's size each time, and a mode the CRTC runs itself shows that
// framebuffer pixel for pixel.  A panel keeps its native timing and scales
// the other modes; the model's scan-out renders no scaler, so those sets
// are checked for the panel's native timing only.
TEST_F(Boards, every_listed_mode_sets_and_shows_the_framebuffer) {
  const Row rows[] = {
      {"vezizu_dp", 0x6798, true, 0, "DP-1", "DP-1", 1920, 1080, 1, false},
      {"zodudev_dp", 0x9850, false, 0, "", "DP-1", 1920, 1080, 0, false},
      {"razozo_edp", 0x1305, false, 0, "", "eDP-1", 1920, 1080, 3, false},
      {"vavuzi_lvds", 0x9830, false, 0, "", "LVDS-1", 1366, 768, -1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    boot_row(r);
    const bool panel = std::string(r.shown_on) != "DP-1";
    std::vector<uint32_t> modes;
    machine->run_program([&] {
      auto* count = static_cast<uint32_t*>(machine->user_alloc(4));
      auto* rec = static_cast<uint32_t*>(machine->user_alloc(64 * 16));
      *count = 64;
      ASSERT_EQ(machine->call_service("DISPLAY", 1, rec, 64 * 16, count, 4), 0);
      modes.assign(rec, rec + 4 * (*count < 64 ? *count : 64));
    });
    ASSERT_GT(modes.size(), 4u);
    size_t exact = 0;
    for (size_t i = 0; i + 3 < modes.size(); i += 4) {
      const uint32_t w = modes[i], h = modes[i + 1], refresh = modes[i + 3];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(refresh));
      int32_t result = -1;
      machine->run_program([&] {
        auto* set = static_cast<uint32_t*>(machine->user_alloc(16));
        set[0] = w, set[1] = h, set[2] = 32, set[3] = refresh;
        result = machine->call_service("DISPLAY", 2, set, 16, nullptr, 0);
      });
      EXPECT_EQ(result, 0);
      machine->run_for_ms(50);
      uint32_t kw = 0, kh = 0;
      (void)machine->screen_pixels(&kw, &kh);
      EXPECT_EQ(kw, w);
      EXPECT_EQ(kh, h);
      const sim::ScanoutPicture pic = gpu->dce_scanout()->first_active();
      ASSERT_TRUE(pic.lit()) << pic.dark;
      if (panel && (w != r.width || h != r.height)) {
        EXPECT_EQ(pic.width, r.width);
        EXPECT_EQ(pic.height, r.height);
        continue;
      }
      expect_shown_is_framebuffer();
      ++exact;
    }
    EXPECT_GE(exact, 1u);
    expect_no_other_error(r);
  }
}

// The frame-buffer compression buffer of an eDP panel: with the feature
// asked for, a Display Core with a compressor (the DCE 11 pools) takes one
// GTT buffer of four bytes per pixel of the largest total of the panel's
// modes, once, and names its size; without the feature, or on a pool with
// no compressor (DCE 8), there is none.
TEST_F(Boards, edp_panel_gets_one_compression_buffer_where_the_core_compresses) {
  const orv::u32 saved_mask = orv::zeduve_dc_feature_mask;
  struct Case {
    const char* name;
    uint16_t device;
    bool fbc_asked;
    const char* alloc;   // the FBC line, "" for none
  } cases[] = {
      // This panel answers no EDID on the Display Core's path yet: its modes
      // are the no-EDID ones up to 640 x 480, the largest total 800 x 525.
      {"zozedez", 0x9870, true, "[drm] DM: FBC alloc 1680000"},
      {"zozedez", 0x9870, false, ""},
      {"razozo", 0x1305, true, ""},
  };
  for (const Case& c : cases) {
    const Row r = {c.name, c.device, false, 1, "", "eDP-1", 1920, 1080, -1, false};
    orv::zeduve_dc_feature_mask = c.fbc_asked ? saved_mask | orv::DC_FBC_MASK : saved_mask & ~orv::DC_FBC_MASK;
    boot_row(r);
    orv::zeduve_dc_feature_mask = saved_mask;
    const std::vector<std::string> lines = lines_with("DM: FBC alloc");
    EXPECT_EQ(lines, *c.alloc ? std::vector<std::string>{c.alloc} : std::vector<std::string>{}) << c.name;
    EXPECT_TRUE(lines_with("DM: Failed to initialize FBC").empty()) << c.name;
  }
}

}  // namespace
}  // namespace legacy_boards_test
