// The desktop on a mode the path can drive: a mode the desktop chose by
// itself that passes the output's mode check but that the display refuses
// as a whole (here the DCE 11.0 bandwidth model, on an APU whose video BIOS
// gives display clocks of at most 300 MHz, refuses the television's
// 3840x2160@30 at 297 MHz) gives way to the output's next mode of a lower
// pixel clock, and the start-up goes on; a mode a program asks for keeps
// its refusal.
#include <gtest/gtest.h>

#include <string>

#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/cz_power_tables.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"

namespace {

namespace fx = sim::fixtures;
using sim::MonitorModel;

// The board's video BIOS with display clocks of 100, 200 and 300 MHz at its
// three voltage levels.
void low_display_clocks(sim::GpuConfig& c, uint32_t chip) {
  fx::CzSysInfo info;
  info.display = {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
  fx::SyntheticBios b{chip, true, c.device_id};
  b.panel_fitted = c.panel_fitted;
  b.cz_sys_info = &info;
  c.vbios = fx::synthetic_vbios(b);
}

struct Row {
  const char* board;
  uint32_t chip;
};

TEST(DesktopLowerMode, a_refused_chosen_mode_gives_way_to_a_lower_one) {
  for (const Row& row : {Row{"ZOZEDEZ_9870_dc_HDMI", orv::CHIP_ZOZEDEZ}, Row{"RERADO_98E4_dc_HDMI", orv::CHIP_RERADO}}) {
    for (bool ask : {false, true}) {
      fx::Scenario s;
      ASSERT_TRUE(fx::find_boot(row.board, &s.boot)) << row.board;
      s.plugs = {{"HDMI-A-1", MonitorModel::HdmiTv}};
      // A program asks for the refused mode after start-up.
      if (ask) s.events = {{100, fx::ScenarioEvent::Kind::Mode, "", MonitorModel::Fixture, 3840, 2160, 30}};
      const uint32_t chip = row.chip;
      s.configure = [chip](sim::GpuConfig& c) { low_display_clocks(c, chip); };
      const fx::ScenarioOutcome o = fx::run_scenario(s);
      const std::string& log = o.boot.board;
      EXPECT_FALSE(o.boot.hung) << row.board;
      EXPECT_TRUE(o.timeouts.empty()) << row.board;
      EXPECT_NE(log.find("orv: 3840x2160@30 refused, trying 1920x1080@60\n"), std::string::npos) << row.board;
      EXPECT_EQ(log.find("init failed"), std::string::npos) << row.board;
      EXPECT_EQ(o.desktop, "1920x1080@60 on HDMI-A-1") << row.board << (ask ? " after the request" : "");
      ASSERT_EQ(o.screens.size(), 1u) << row.board;
      EXPECT_EQ(o.screens[0].verdict(), "1920x1080 exact") << row.board;
      if (ask) {
        ASSERT_EQ(o.answers.size(), 1u) << row.board;
        EXPECT_EQ(o.answers[0], -1) << row.board;   // the service's refusal
        EXPECT_NE(log.find("orv: modeset 3840x2160 failed: -22\n"), std::string::npos) << row.board;
      }
    }
  }
}

// With the board's own display clocks (352 to 643 MHz, the engine's clock
// states) the bandwidth model passes the television's 3840x2160@30; its
// 4:2:0-only 60 Hz modes are refused (the DCE 11.0 encoders carry no 4:2:0).
TEST(DesktopLowerMode, the_apus_own_clocks_take_the_televisions_30_hz_mode) {
  for (const char* board : {"ZOZEDEZ_9870_dc_HDMI", "RERADO_98E4_dc_HDMI"}) {
    fx::Scenario s;
    ASSERT_TRUE(fx::find_boot(board, &s.boot)) << board;
    s.plugs = {{"HDMI-A-1", MonitorModel::HdmiTv}};
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    EXPECT_FALSE(o.boot.hung) << board;
    EXPECT_TRUE(o.timeouts.empty()) << board;
    EXPECT_EQ(o.boot.board.find("refused, trying"), std::string::npos) << board;
    EXPECT_EQ(o.desktop, "3840x2160@30 on HDMI-A-1") << board;
    ASSERT_EQ(o.screens.size(), 1u) << board;
    EXPECT_EQ(o.screens[0].verdict(), "3840x2160 exact") << board;
  }
}

}  // namespace
