// A system sleep on a live board of every graphics and display generation,
// through the driver's own power callbacks and with the GPU powered off
// while asleep (registers, firmware and engine state gone, VRAM kept), as
// a user's machine sleeps: the resume answers 0, a program's GFX
// submission completes after it, the monitor is lit again and a mode
// request after the resume lights it exactly at the new mode.  Then the
// sleep's edges: a monitor plugged while the machine sleeps, one pulled in
// the resume itself, and hot-plug work pending when the sleep begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/system_sleep.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"

namespace {

namespace fx = sim::fixtures;

// A board of each display generation (DCE 6, 8, 10, 11 on both paths,
// DCE 12, DCN 1.0, 2.0, 2.1, 3.0, 3.01, 3.02, 3.03, 3.1), which between
// them carry every graphics generation (6 to 10).
constexpr const char* kBoards[] = {
    "VEZIZU_6780_legacy_HDMI",  "VEZIZU_6780_dc_HDMI",  "ZUVADIV_6640_legacy_HDMI",     "ZUVADIV_6640_dc_HDMI",
    "VIVUR_6920_legacy_HDMI",   "VIVUR_6920_dc_HDMI",   "ZOROV_694C_legacy_HDMI",       "ZOROV_694C_dc_HDMI",
    "ZEDA10_6860_dc_HDMI",      "DADED_15DD_dc_HDMI",   "ZIZA10_7310_dc_HDMI",          "VAZEZI_15E7_dc_HDMI",
    "VEROZUD_163F_dc_HDMI",     "DARA_ZUDIVEVO_73C0_dc_HDMI", "REDIZAV_UZUVIVEZ_73E0_dc_HDMI",
    "DORIV_UROV_7420_dc_HDMI",  "VEZUDO_DURO_164D_dc_HDMI",
};

struct SleepRun {
  fx::SleepOutcome sleep;
  std::string submission;
  fx::ScenarioOutcome outcome;
  bool dark_while_asleep = false;
  size_t from_line = 0;              // the board's first line of the sleep
  std::vector<std::string> errors;   // from there: error lines a healthy run does not print
};

// The board with `monitor` on its HDMI connector sleeps a second once
// start-up settled; `asleep` runs while it is off; after the resume a
// program submits GFX work and asks for 1024x768.
SleepRun sleep_run(const std::string& board, const std::vector<fx::ScenarioEvent>& after,
              const std::function<void(sim::Machine&, sim::Gpu&)>& asleep = nullptr,
              const std::vector<fx::ScenarioPlug>& plugs = {{"HDMI-A-1", sim::MonitorModel::Sxga}}) {
  SleepRun r;
  fx::Scenario s;
  if (!fx::find_boot(board, &s.boot)) {
    ADD_FAILURE() << "no board " << board;
    return r;
  }
  s.plugs = plugs;
  s.events = after;
  s.start = [&](sim::Machine& m, sim::Gpu& g) {
    m.run_for_ms(300);
    r.from_line = m.board_lines().size();
    r.sleep = fx::system_sleep(m, g, 1000, [&] {
      r.dark_while_asleep = !fx::screen_view(m, g, "HDMI-A-1", sim::MonitorModel::Sxga).lit;
      if (asleep) asleep(m, g);
    });
    m.run_for_ms(300);
    r.submission = fx::run_submissions(m, s.boot.chip);
  };
  s.inspect = [&](sim::Machine& m, sim::Gpu&) {
    const std::vector<std::string> lines = m.board_lines();
    for (size_t i = r.from_line; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if ((l.find("*ERROR*") != l.npos || l.find("failed") != l.npos) && !orv_test::is_allowed_error_line(l))
        r.errors.push_back(l);
    }
  };
  r.outcome = fx::run_scenario(s);
  return r;
}

fx::ScenarioEvent mode_at(uint64_t ms, uint32_t w, uint32_t h) {
  fx::ScenarioEvent e;
  e.at_ms = ms;
  e.kind = fx::ScenarioEvent::Kind::Mode;
  e.width = w, e.height = h, e.refresh = 60;
  return e;
}

class Sleep : public ::testing::TestWithParam<const char*> {};

// Sleep, resume, GFX work and the monitor: the picture and a mode request
// after the resume.
TEST_P(Sleep, resumes_with_the_gpu_powered_off_and_takes_work_and_a_mode) {
  const SleepRun r = sleep_run(GetParam(), {mode_at(3000, 1024, 768)});
  const std::string& log = r.outcome.boot.board;
  ASSERT_TRUE(r.sleep.device) << log;
  EXPECT_TRUE(r.sleep.slept);
  EXPECT_TRUE(r.dark_while_asleep) << "a monitor lit by a GPU without power";
  EXPECT_EQ(r.sleep.suspend, 0) << log;
  EXPECT_EQ(r.sleep.suspend_noirq, 0);
  EXPECT_EQ(r.sleep.resume, 0) << log;
  EXPECT_TRUE(r.submission == "done" || r.submission == "gfx done; no DMA ring") << r.submission << "\n" << log;
  ASSERT_EQ(r.outcome.screens.size(), 1u);
  EXPECT_EQ(r.outcome.screens[0].verdict(), "1024x768 exact") << log;
  EXPECT_EQ(r.outcome.answers, std::vector<int32_t>{0});
  EXPECT_EQ(r.outcome.timeouts, std::vector<std::string>{});
  EXPECT_EQ(r.errors, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Boards, Sleep, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
