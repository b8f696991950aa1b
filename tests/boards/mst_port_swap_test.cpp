// A monitor behind an MST hub replaced by another, as a user does it: the
// monitor on the hub's port pulled and a different one plugged into the same
// port, or the whole hub pulled and plugged back with other monitors while a
// program's mode request is running.  The next mode list is the new
// monitor's: a request for a size only the old monitor offered is refused
// and leaves the desktop as it was, one for a size only the new monitor
// offers lights it exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"

namespace {

namespace fx = sim::fixtures;
using sim::MonitorModel;
using K = fx::ScenarioEvent::Kind;

// A board of every Display Core generation; each drives hubs on its
// DisplayPort connector.
const char* const kHubBoards[] = {
    "VEZIZU_6780_dc_DP",        "ZUVADIV_6640_dc_DP",       "VIVUR_6920_dc_DP",
    "ZOROV_694C_dc_DP",         "ZEDA10_6860_dc_DP",        "DADED_15DD_dc_DP",
    "ZIZA10_7310_dc_DP",        "VAZEZI_15E7_dc_DP",        "ZIZA12_7360_dc_DP",
    "VEROZUD_163F_dc_DP",       "DARA_ZUDIVEVO_73C0_dc_DP", "REDIZAV_UZUVIVEZ_73E0_dc_DP",
    "DORIV_UROV_7420_dc_DP",    "VEZUDO_DURO_164D_dc_DP",
};

bool offers(MonitorModel m, uint32_t w, uint32_t h) {
  for (const sim::OfferedMode& o : sim::monitor_modes(m))
    if (o.width == w && o.height == h) return true;
  return false;
}

size_t edid_blocks(MonitorModel m) { return sim::monitor_edid(m, true).size() / 128; }

struct Swap {
  MonitorModel before, after;
  size_t before_blocks, after_blocks;   // the EDIDs' blocks, as the case means them
  uint32_t old_w, old_h;                // offered by the monitor before only
  uint32_t new_w, new_h;                // offered by the monitor after only
};

// One-block to one-block, one-block to a television whose CTA extension
// alone offers 1280x720, and the television back to a one-block monitor
// (its extension's 1280x720 must not stay offered).
const Swap kSwaps[] = {
    {MonitorModel::Fixture, MonitorModel::Sxga, 1, 1, 1920, 1080, 1280, 1024},
    {MonitorModel::Sxga, MonitorModel::HdmiTv, 1, 2, 1280, 1024, 1280, 720},
    {MonitorModel::HdmiTv, MonitorModel::Sxga, 2, 1, 1280, 720, 1280, 1024},
};

std::string size_text(uint32_t w, uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

void expect_new_monitor_served(const fx::Scenario& s, const fx::ScenarioOutcome& o, const std::string& port,
                               uint32_t new_w, uint32_t new_h, uint32_t old_w, uint32_t old_h) {
  const std::string replay = " (replay: " + fx::scenario_command(s) + ")";
  ASSERT_FALSE(o.boot.hung) << replay;
  // The new monitor's size first, then the old monitor's, which no
  // monitor offers now.
  EXPECT_EQ(o.answers, (std::vector<int32_t>{0, -1})) << replay;
  EXPECT_NE(o.boot.board.find("*ERROR* orv: " + size_text(old_w, old_h) + "@0 not offered by DP-"), std::string::npos)
      << replay;
  EXPECT_EQ(o.desktop.rfind(size_text(new_w, new_h) + "@60 on DP-", 0), 0u) << o.desktop << replay;
  std::string verdict = "(no monitor on " + port + ")";
  for (const fx::ScreenView& v : o.screens)
    if (v.connector == port) verdict = v.verdict();
  EXPECT_EQ(verdict, size_text(new_w, new_h) + " exact") << replay;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{}) << replay;
}

TEST(MstPortSwap, the_monitor_plugged_into_a_hub_port_brings_its_own_modes) {
  for (const Swap& w : kSwaps) {
    // What each case stands for.
    ASSERT_EQ(edid_blocks(w.before), w.before_blocks) << sim::monitor_model_name(w.before);
    ASSERT_EQ(edid_blocks(w.after), w.after_blocks) << sim::monitor_model_name(w.after);
    ASSERT_TRUE(offers(w.before, w.old_w, w.old_h) && !offers(w.after, w.old_w, w.old_h));
    ASSERT_TRUE(offers(w.after, w.new_w, w.new_h) && !offers(w.before, w.new_w, w.new_h));
    for (const char* board : kHubBoards) {
      fx::Scenario s;
      ASSERT_TRUE(fx::find_boot(board, &s.boot)) << board;
      const std::string dp = s.boot.connector;
      s.plugs = {{dp, MonitorModel::Fixture, {w.before}}};
      fx::ScenarioEvent out{1505, K::Unplug, dp};
      out.port = 1;
      fx::ScenarioEvent in{4505, K::Plug, dp, w.after};
      in.port = 1;
      s.events = {out, in, {6000, K::Mode, "", MonitorModel::Fixture, w.new_w, w.new_h, 0},
                  {7000, K::Mode, "", MonitorModel::Fixture, w.old_w, w.old_h, 0}};
      expect_new_monitor_served(s, fx::run_scenario(s), dp + ".1", w.new_w, w.new_h, w.old_w, w.old_h);
    }
  }
}

// The whole hub pulled 100 ms into a mode request and plugged back, with
// another monitor on its port, while the request still runs (it holds on
// through the failing AUX transfers of the link that went): detection then
// finds a branch on the link again, and the hub's next mode list must be
// the new monitor's, not the one the tree of the pulled hub kept.
TEST(MstPortSwap, a_hub_plugged_back_during_a_mode_request_brings_its_own_modes) {
  for (const uint64_t gap_ms : {200u, 400u}) {
    for (const char* board : kHubBoards) {
      fx::Scenario s;
      ASSERT_TRUE(fx::find_boot(board, &s.boot)) << board;
      const std::string dp = s.boot.connector;
      s.plugs = {{dp, MonitorModel::Fixture, {MonitorModel::Fixture}}};
      fx::ScenarioEvent back{1100 + gap_ms, K::Plug, dp};
      back.hub = {MonitorModel::Sxga};
      s.events = {{1000, K::Mode, "", MonitorModel::Fixture, 1024, 768, 0},
                  {1100, K::Unplug, dp},
                  back,
                  {8000, K::Mode, "", MonitorModel::Fixture, 1280, 1024, 0},
                  {10000, K::Mode, "", MonitorModel::Fixture, 1920, 1080, 0}};
      const fx::ScenarioOutcome o = fx::run_scenario(s);
      ASSERT_FALSE(o.answers.empty()) << board;
      // The request the pull ran into answers as it may (its monitor left);
      // the two after it are judged.
      fx::ScenarioOutcome later = o;
      later.answers.erase(later.answers.begin());
      expect_new_monitor_served(s, later, dp + ".1", 1280, 1024, 1920, 1080);
    }
  }
}

}  // namespace
