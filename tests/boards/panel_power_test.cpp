// The eDP panel's power sequencer as a Display Core start-up meets it: the
// panel control reads the sequencer's state, so a panel that is on is not
// powered up again, and a power-up waits the panel's minimum off time (T12,
// 500 ms) only when it follows a power-off (or no power-off was ever
// stamped).  Each board boots with its panel off at power-on and with the
// panel the video BIOS left lit; the waits the boot makes are those the
// power sequence gives, and the desktop lights.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/fixtures/board_matrix.h"

namespace panel_power_test {
namespace {

namespace fx = sim::fixtures;

struct Row {
  const char* boot;
  bool lit_by_bios;
  // The T12 waits of the boot: how many, and the least and most they may
  // add up to (ms).  A power-up after a power-off waits what is left of
  // 500 ms; one with no power-off stamped waits all of it.  A DCE 8 engine
  // keeps no panel supply across the first state's hardware set-up: the
  // panel goes down there and comes up again in the mode set.
  size_t count;
  long least, most;
};

const Row kRows[] = {
    {"ZOZEDEZ_9870_dc_panel", false, 1, 500, 500}, {"ZOZEDEZ_9870_dc_panel", true, 0, 0, 0},
    {"DADED_15DD_dc_panel", false, 1, 500, 500},   {"DADED_15DD_dc_panel", true, 0, 0, 0},
    {"VAZEZI_15E7_dc_panel", false, 1, 500, 500},  {"VAZEZI_15E7_dc_panel", true, 0, 0, 0},
    {"RAZOZO_1304_dc_panel", false, 2, 1000, 1000}, {"RAZOZO_1304_dc_panel", true, 1, 1, 500},
};

std::vector<long> t12_waits(const std::string& board) {
  std::vector<long> waits;
  const std::string tag = "dce110_edp_power_control: wait ";
  std::stringstream in(board);
  for (std::string l; std::getline(in, l);) {
    const size_t at = l.find(tag);
    if (at != std::string::npos) waits.push_back(std::stol(l.substr(at + tag.size())));
  }
  return waits;
}

TEST(PanelPowerSequencer, a_display_core_edp_boot_waits_t12_only_where_the_power_sequence_needs_it) {
  for (const Row& r : kRows) {
    fx::MatrixBoot b;
    ASSERT_TRUE(fx::find_boot(r.boot, &b)) << r.boot;
    fx::BootOptions opt;
    opt.submit = false;
    opt.cmdline = "-d4 -v8";   // the mode-setting lines, where the waits are logged
    opt.panel_lit_by_bios = r.lit_by_bios;
    const fx::BootOutcome o = fx::boot_board(b, opt);
    const std::string what = std::string(r.boot) + (r.lit_by_bios ? " (lit by the video BIOS)" : " (off at power-on)");
    EXPECT_TRUE(o.lit()) << what << ": " << o.dark;
    EXPECT_EQ(o.errors, std::vector<std::string>{}) << what;
    const std::vector<long> waits = t12_waits(o.board);
    long sum = 0;
    for (long w : waits) sum += w;
    EXPECT_EQ(waits.size(), r.count) << what;
    EXPECT_GE(sum, r.least) << what;
    EXPECT_LE(sum, r.most) << what;
    // No more than the waits and the rest of the start-up: the same board
    // boots its monitor rows in well under 1.1 s.
    EXPECT_LT(o.boot_us, uint64_t(r.most + 1200) * 1000) << what;
  }
}

}  // namespace
}  // namespace panel_power_test
