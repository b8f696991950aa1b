// The display boards of the VI chips (DCE 10, 11 and 11.2), of Vururi
// (DCE 8.5), of Rizov (DCE 6.4) and of Zuvadiv under the Display Core:
// each row boots a board as the OS starts the driver, with the fixture
// monitor on one connector and the Display Core used (1) or refused (0).
// The desktop is handed over on that connector, the monitor shows exactly
// the kernel's framebuffer, and no error line is printed but those of a
// healthy boot.  On each board the "DISPLAY" service then lists the
// monitor's modes and sets every one of them: after each set the monitor
// shows the new framebuffer, scaled the way the display manager scales a
// mode smaller than the monitor's (kept in proportion, centred, each output
// pixel the framebuffer pixel it falls on).
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/scaled_picture.h"
#include "tests/desktop/legacy_picture.h"

namespace vi_boards_test {
namespace {

// The Display Core drives no analog connector: a board's VGA path is
// refused when the links are built.
constexpr const char* kLinkFailed = "*ERROR* BIOS object table - dc_link_construct failed.";

struct Row {
  const char* name;
  uint16_t device;
  bool bridge;            // a discrete SI/CIK part behind its PCIe bridge
  int dc;                 // the "zeduve.dc" value: 1 the Display Core, 0 the legacy display
  const char* connector;
  std::vector<const char*> allowed;   // further error lines this board prints
  // Why the desktop does not reach this connector today (null: it does).
  // Such a row is held dark, so that the day it lights its reason goes.
  const char* dark = nullptr;
};


const Row kRows[] = {
    {"vivur_dc_hdmi", 0x6920, false, 1, "HDMI-A-1", {}},
    {"vivur_dc_dvi", 0x6920, false, 1, "DVI-D-1", {}},
    {"vivur_dc_dp", 0x6920, false, 1, "DP-1", {}},
    {"vivur_legacy_hdmi", 0x6920, false, 0, "HDMI-A-1", {}},
    {"vivur_legacy_dvi", 0x6920, false, 0, "DVI-D-1", {}},
    {"duva_dc_hdmi", 0x7300, false, 1, "HDMI-A-1", {}},
    {"duva_dc_dvi", 0x7300, false, 1, "DVI-D-1", {}},
    {"duva_dc_dp", 0x7300, false, 1, "DP-1", {}},
    {"duva_legacy_hdmi", 0x7300, false, 0, "HDMI-A-1", {}},
    {"duva_legacy_dvi", 0x7300, false, 0, "DVI-D-1", {}},
    {"rerado_dc_hdmi", 0x98E4, false, 1, "HDMI-A-1", {}},
    {"rerado_dc_dp", 0x98E4, false, 1, "DP-1", {}},
    {"rerado_legacy_hdmi", 0x98E4, false, 0, "HDMI-A-1", {}},
    {"zozedez_dc_hdmi", 0x9870, false, 1, "HDMI-A-1", {}},
    {"zozedez_dc_dp", 0x9870, false, 1, "DP-1", {}},
    {"zozedez_legacy_hdmi", 0x9870, false, 0, "HDMI-A-1", {}},
    {"zozedez_legacy_dp", 0x9870, false, 0, "DP-1", {}},
    {"deduzuv10_dc_hdmi", 0x67C0, false, 1, "HDMI-A-1", {}},
    {"deduzuv10_dc_dp", 0x67C0, false, 1, "DP-1", {}},
    {"deduzuv10_dc_dvi", 0x67C0, false, 1, "DVI-D-1", {}},
    {"deduzuv10_legacy_hdmi", 0x67C0, false, 0, "HDMI-A-1", {}},
    {"deduzuv10_legacy_dvi", 0x67C0, false, 0, "DVI-D-1", {}},
    {"deduzuv10_legacy_dp", 0x67C0, false, 0, "DP-1", {}},
    {"deduzuv11_dc_hdmi", 0x67E0, false, 1, "HDMI-A-1", {}},
    {"deduzuv11_dc_dp", 0x67E0, false, 1, "DP-1", {}},
    {"deduzuv11_legacy_hdmi", 0x67E0, false, 0, "HDMI-A-1", {}},
    {"deduzuv11_legacy_dp", 0x67E0, false, 0, "DP-1", {}},
    {"deduzuv12_dc_hdmi", 0x6980, false, 1, "HDMI-A-1", {}},
    {"deduzuv12_dc_dp", 0x6980, false, 1, "DP-1", {}},
    {"deduzuv12_legacy_hdmi", 0x6980, false, 0, "HDMI-A-1", {}},
    {"deduzuv12_legacy_dp", 0x6980, false, 0, "DP-1", {}},
    {"zedam_dc_hdmi", 0x694C, false, 1, "HDMI-A-1", {}},
    {"zedam_dc_dp", 0x694C, false, 1, "DP-1", {}},
    {"zedam_legacy_hdmi", 0x694C, false, 0, "HDMI-A-1", {}},
    {"zedam_legacy_dp", 0x694C, false, 0, "DP-1", {}},
    {"vururi_dc_hdmi", 0x67A0, true, 1, "HDMI-A-1", {}},
    {"vururi_dc_dvi", 0x67A0, true, 1, "DVI-D-1", {}},
    {"vururi_dc_dp", 0x67A0, true, 1, "DP-1", {}},
    {"vururi_legacy_hdmi", 0x67A0, true, 0, "HDMI-A-1", {}},
    {"vururi_legacy_dvi", 0x67A0, true, 0, "DVI-D-1", {}},
    // Zuvadiv's VGA connector is refused by the Display Core.
    {"zuvadiv_dc_hdmi", 0x6640, true, 1, "HDMI-A-1", {kLinkFailed, "Unsupported Connector type:5!"}},
    // Rizov's HDMI on link B of the first transmitter reaches the second
    // of the DCE 6.4 pool's two stream encoders.  (The power-tune line
    // is the SI power manager's, not the display's.)
    {"rizov_dc_hdmi", 0x6600, true, 1, "HDMI-A-1", {"failed to initialize power-tune!"}},
};

std::string row_name(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

class ViBoards : public legacy_picture::LegacyDesktopOf<Row> {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }

  void boot_row(const Row& r, const char* cmdline = nullptr) {
    legacy_picture::BoardSpec b{r.device, r.bridge, r.connector};
    // A monitor is the board's only screen: a built-in panel would take
    // the desktop from it.
    b.panel_fitted = false;
    const int dc = r.dc;
    b.before_boot = [dc](sim::Gpu&) { orv::zeduve_dc = dc; };
    boot(b, cmdline);
  }
  bool allowed(const Row& r, const std::string& line) const {
    if (orv_test::is_allowed_error_line(line)) return true;
    for (const char* a : r.allowed)
      if (line.find(a) != std::string::npos) return true;
    return false;
  }
  // No error or warning line but those of a healthy boot.
  void expect_clean(const Row& r) {
    for (const std::string& l : machine->board_lines()) {
      const bool error = l.find("*ERROR*") != l.npos || l.find("WARNING") != l.npos ||
                         l.find("Failed") != l.npos || l.find("failed") != l.npos;
      if (error) EXPECT_TRUE(allowed(r, l)) << l;
    }
  }
  // The picture the monitor shows now is the kernel's framebuffer, scaled
  // to the monitor's mode where it is smaller (counted in scaled_shown).
  void expect_shows_framebuffer(const std::string& what) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    uint32_t w = 0, h = 0;
    // One vector for every picture of the test (the PNG reader fills it in
    // place, where a new one would be megabytes of fresh pages).
    std::vector<uint32_t>& shown = shown_;
    ASSERT_TRUE(png(&w, &h, &shown)) << what;
    if (w == kw && h == kh) {
      EXPECT_EQ(differing(shown, kernel), 0u) << what;
    } else {
      ASSERT_GE(w, kw) << what;
      ASSERT_GE(h, kh) << what;
      ++scaled_shown;
      // As the display manager scales it: in proportion, centred (the
      // scaler's filter within a step per channel).
      namespace fx = sim::fixtures;
      sim::ScanoutPicture pic;
      pic.width = w, pic.height = h;
      pic.pixels = shown;
      std::string first;
      EXPECT_EQ(fx::scaled_mismatches(pic, kernel, kw, kh, fx::scaled_rect(kw, kh, w, h, fx::PanelScaling::Aspect),
                                      fx::kScaledTolerance, &first),
                0u)
          << what << " shown at " << w << "x" << h << ": " << first;
    }
  }

  int saved_dc_ = -1;
  int scaled_shown = 0;
  std::vector<uint32_t> shown_;
};

TEST_P(ViBoards, desktop_on_the_connector_is_the_kernel_framebuffer) {
  const Row& r = GetParam();
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  const std::vector<std::string> handed = lines_with("[drm] orv: desktop 1920x1080@60 on " + std::string(r.connector));
  if (r.dark) {
    const bool shown = handed.size() == 1 && gpu->dce_scanout()->first_active().lit();
    EXPECT_FALSE(shown) << "now lit: delete the row's reason (" << r.dark << ")";
    return;
  }
  EXPECT_EQ(handed.size(), 1u) << machine->board();
  EXPECT_EQ(lines_with("[drm] add ip block number 6 <dm>").size(), r.dc ? 1u : 0u);
  EXPECT_EQ(lines_with("disabled ip block: 6 <dm>").size(), 0u);
  expect_clean(r);
  expect_shows_framebuffer("the desktop");
}

INSTANTIATE_TEST_SUITE_P(Rows, ViBoards, ::testing::ValuesIn(kRows), row_name);

// The built-in panels of Zozedez (eDP, its EDID behind its receiver) and
// Deduzuv 11 (LVDS, its EDID on its DDC line and in the video BIOS's panel
// table), through both paths: fitted, the panel takes the desktop even with
// a monitor on the HDMI connector, at the panel's own mode, and shows the
// kernel's framebuffer (the fixture monitor "plugged" into the panel's own
// connector changes nothing: the panel keeps its EDID); left out, the
// monitor gets it.
struct PanelRow {
  const char* name;
  uint16_t device;
  int dc;
  const char* panel;
  uint32_t width, height;
  std::vector<const char*> allowed;
};

class ViPanels : public legacy_picture::LegacyDesktopOf<PanelRow> {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }
  int saved_dc_ = -1;
};

std::string panel_row_name(const ::testing::TestParamInfo<PanelRow>& i) { return i.param.name; }

TEST_P(ViPanels, a_fitted_panel_takes_the_desktop_from_the_monitor) {
  const PanelRow& r = GetParam();
  struct Boot {
    bool fitted;
    const char* monitor;
  };
  for (const Boot& k : {Boot{true, "HDMI-A-1"}, Boot{true, r.panel}, Boot{false, "HDMI-A-1"}}) {
    const bool fitted = k.fitted;
    SCOPED_TRACE(std::string(fitted ? "panel fitted" : "panel left out") + ", monitor on " + k.monitor);
    machine.reset();
    gpu.reset();
    legacy_picture::BoardSpec b{r.device, false, k.monitor};
    b.panel_fitted = fitted;
    const int dc = r.dc;
    b.before_boot = [dc](sim::Gpu&) { orv::zeduve_dc = dc; };
    boot(b, nullptr);
    const std::string on = fitted ? std::to_string(r.width) + "x" + std::to_string(r.height) + "@60 on " + r.panel
                                  : std::string("1920x1080@60 on HDMI-A-1");
    EXPECT_EQ(lines_with("[drm] orv: desktop " + on + ", pitch ").size(), 1u) << machine->board();
    for (const std::string& l : lines_with("*ERROR*")) {
      bool ok = orv_test::is_allowed_error_line(l);
      for (const char* a : r.allowed) ok |= l.find(a) != l.npos;
      EXPECT_TRUE(ok) << l;
    }
    uint32_t kw = 0, kh = 0, w = 0, h = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(w, fitted ? r.width : 1920u);
    EXPECT_EQ(h, fitted ? r.height : 1080u);
    ASSERT_EQ(w, kw);
    ASSERT_EQ(h, kh);
    EXPECT_EQ(differing(shown, kernel), 0u);
  }
}

const PanelRow kPanelRows[] = {
    {"zozedez_legacy", 0x9870, 0, "eDP-1", 1920, 1080, {}},
    {"deduzuv11_legacy", 0x67E0, 0, "LVDS-1", 1366, 768, {}},
    {"zozedez_dc", 0x9870, 1, "eDP-1", 1920, 1080, {}},
    {"deduzuv11_dc", 0x67E0, 1, "LVDS-1", 1366, 768, {}},
};

INSTANTIATE_TEST_SUITE_P(Boards, ViPanels, ::testing::ValuesIn(kPanelRows), panel_row_name);

// DisplayPort on the DCE 10, 11 and 11.2 boards, through both paths, with a
// receiver that never trains at its highest rate (2.7 Gbps): the Display
// Core tries that rate first, sees clock recovery fail and falls back to
// 1.62 Gbps; the legacy block asks for the lowest rate that carries the
// mode and never tries the failing one.  Either way the link ends trained
// on four lanes (patterns 1 then 2, lane 0 raised to the receiver's swing)
// and the monitor shows the kernel's framebuffer.
struct DpRow {
  const char* name;
  uint16_t device;
  int dc;
  std::vector<const char*> allowed;
};

class ViDisplayPort : public legacy_picture::LegacyDesktopOf<DpRow> {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }
  int saved_dc_ = -1;
};

std::string dp_row_name(const ::testing::TestParamInfo<DpRow>& i) { return i.param.name; }

TEST_P(ViDisplayPort, trains_below_a_rate_that_never_trains_and_lights) {
  const DpRow& r = GetParam();
  int line = -1;
  legacy_picture::BoardSpec b{r.device, false, "DP-1"};
  const int dc = r.dc;
  b.before_boot = [dc, &line](sim::Gpu& g) {
    orv::zeduve_dc = dc;
    for (const sim::BoardConnector& c : sim::board_connectors(g.profile().chip))
      if (c.name == "DP-1") line = c.ddc_line;
    ASSERT_GE(line, 0);
    g.dp_receiver(size_t(line))->fail_rate = 0x0A;
  };
  boot(b, nullptr);
  ASSERT_EQ(monitor, "DP-1");
  EXPECT_EQ(lines_with("[drm] orv: desktop 1920x1080@60 on DP-1").size(), 1u) << machine->board();
  sim::DpSink* sink = gpu->dp_receiver(size_t(line));
  ASSERT_NE(sink, nullptr);
  const std::vector<std::string> summary = sink->training_summary();
  ASSERT_FALSE(summary.empty());
  bool tried_high = false;
  for (const sim::DpSink::TrainingStep& s : sink->training_trace)
    if (s.rate == 0x0A) {
      EXPECT_FALSE(s.clock_recovery);
      tried_high = true;
    }
  EXPECT_EQ(tried_high, r.dc == 1) << ::testing::PrintToString(summary);
  const sim::DpSink::TrainingStep& last = sink->training_trace.back();
  EXPECT_EQ(last.rate, 0x06);
  EXPECT_EQ(last.lanes, 4);
  EXPECT_TRUE(last.aligned);
  EXPECT_EQ(last.lane0_set & 0x3, 1);
  EXPECT_EQ(summary.back(), "4 lanes at 0x06: patterns 1 2, trained");
  EXPECT_EQ(sink->dpcd[0x205] & 1, 1);
  for (const std::string& l : lines_with("*ERROR*")) {
    bool ok = orv_test::is_allowed_error_line(l);
    for (const char* a : r.allowed) ok |= l.find(a) != l.npos;
    EXPECT_TRUE(ok) << l;
  }
  uint32_t kw = 0, kh = 0, w = 0, h = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  std::vector<uint32_t> shown;
  ASSERT_TRUE(png(&w, &h, &shown));
  ASSERT_EQ(w, kw);
  ASSERT_EQ(h, kh);
  EXPECT_EQ(differing(shown, kernel), 0u);
}

const DpRow kDpRows[] = {
    {"vivur_dc", 0x6920, 1, {}},
    {"vivur_legacy", 0x6920, 0, {}},
    {"rerado_dc", 0x98E4, 1, {}},
    {"rerado_legacy", 0x98E4, 0, {}},
    {"deduzuv10_dc", 0x67C0, 1, {}},
    {"deduzuv10_legacy", 0x67C0, 0, {}},
    {"zedam_dc", 0x694C, 1, {}},
    {"zedam_legacy", 0x694C, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Boards, ViDisplayPort, ::testing::ValuesIn(kDpRows), dp_row_name);

// One row per board and path: the service lists the monitor's modes, and
// each set mode shows its framebuffer.
using ViBoardModes = ViBoards;

const Row kModeRows[] = {
    {"vivur_dc", 0x6920, false, 1, "HDMI-A-1", {}},
    {"vivur_legacy", 0x6920, false, 0, "HDMI-A-1", {}},
    {"duva_dc", 0x7300, false, 1, "HDMI-A-1", {}},
    {"rerado_dc", 0x98E4, false, 1, "HDMI-A-1", {}},
    {"deduzuv10_dc", 0x67C0, false, 1, "HDMI-A-1", {}},
    {"deduzuv12_dc", 0x6980, false, 1, "HDMI-A-1", {}},
    {"zedam_dc", 0x694C, false, 1, "HDMI-A-1", {}},
    {"zedam_legacy", 0x694C, false, 0, "HDMI-A-1", {}},
    {"vururi_dc", 0x67A0, true, 1, "HDMI-A-1", {}},
    {"zuvadiv_dc", 0x6640, true, 1, "HDMI-A-1", {kLinkFailed, "Unsupported Connector type:5!"}},
};

TEST_P(ViBoardModes, every_listed_mode_sets_and_shows_its_framebuffer) {
  const Row& r = GetParam();
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  struct Mode {
    uint32_t w, h, bpp, hz;
  };
  // The records go into the input buffer, which lies in the program's
  // memory; the count (on entry, how many fit) comes back in the output.
  constexpr uint32_t kMax = 64;
  std::vector<Mode> modes;
  uint32_t count = kMax;
  int32_t rc = -1;
  machine->run_program([&] {
    Mode* user = static_cast<Mode*>(machine->user_alloc(kMax * sizeof(Mode)));
    rc = machine->call_service("DISPLAY", 1, user, kMax * sizeof(Mode), &count, 4);
    if (rc == 0 && count <= kMax) modes.assign(user, user + count);
  });
  ASSERT_EQ(rc, 0);
  ASSERT_GT(count, 1u);
  ASSERT_EQ(modes.size(), count);
  // The monitor's own modes; the display manager adds the scaled ones,
  // which the monitor shows at its native mode.
  static const std::pair<uint32_t, uint32_t> kAdded[] = {{1680, 1050}, {1280, 1024}, {1440, 900}, {1280, 800}, {1280, 720}};
  size_t native = 0, added = 0;
  for (const Mode& m : modes) {
    native += m.w == 1920 && m.h == 1080;
    for (const auto& [w, h] : kAdded) added += m.w == w && m.h == h;
  }
  EXPECT_GE(native, 1u);
  if (r.dc) EXPECT_EQ(added, 5u);
  for (const Mode& m : modes) {
    const std::string what = std::to_string(m.w) + "x" + std::to_string(m.h) + "@" + std::to_string(m.hz);
    SCOPED_TRACE(what);
    const Mode set = {m.w, m.h, 32, m.hz};
    machine->run_program([&] { rc = machine->call_service("DISPLAY", 2, &set, sizeof set, nullptr, 0); });
    ASSERT_EQ(rc, 0) << machine->board();
    machine->run_for_ms(50);
    uint32_t kw = 0, kh = 0;
    (void)machine->screen_pixels(&kw, &kh);
    EXPECT_EQ(kw, m.w);
    EXPECT_EQ(kh, m.h);
    expect_shows_framebuffer(what);
  }
  // Only the added modes are scaled.
  EXPECT_EQ(size_t(scaled_shown), r.dc ? added : 0u);
  expect_clean(r);
}

INSTANTIATE_TEST_SUITE_P(Boards, ViBoardModes, ::testing::ValuesIn(kModeRows), row_name);

}  // namespace
}  // namespace vi_boards_test
