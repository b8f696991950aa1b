// Every boot of the board matrix on a discrete VI chip (Ruzor, Vivur, Duva,
// Deduzuv 10, 11 and 12, ZedaM) with the board's own monitor (the monitor
// rows vary the monitor alone), as orvsim --report makes it: the power
// block is the live powerkit block, never its stand-in, and the boot shows
// no error line but a healthy boot's.  The display side's own lines where a
// row is dark for the display's reasons (a panel without a DDC line, a board
// without a display) are the display's, listed here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/fixtures/board_matrix.h"

namespace vipower_matrix_test {
namespace {

namespace fx = sim::fixtures;

bool discrete_vi(uint32_t chip) {
  return chip >= orv::CHIP_RUZOR && chip <= orv::CHIP_ZOROV && chip != orv::CHIP_ZOZEDEZ && chip != orv::CHIP_RERADO;
}

std::vector<fx::MatrixBoot> vi_boots() {
  std::vector<fx::MatrixBoot> out;
  for (const fx::MatrixBoot& b : fx::matrix_boots())
    if (discrete_vi(b.chip) && b.monitor == sim::MonitorModel::Fixture) out.push_back(b);
  return out;
}

// Lines of the display side on the rows that are dark for its reasons.
bool display_line(const std::string& l) {
  static const char* const kLines[] = {
      "*ERROR* orv: no connected output",                        // no display, or nothing on the panel
      "*ERROR* Failed to get I2C info for connector!",           // Deduzuv 11's LVDS panel has no DDC line,
      "*ERROR* BIOS object table - dc_link_construct failed.",   // which the Display Core's link needs
  };
  for (const char* k : kLines)
    if (l.find(k) != std::string::npos) return true;
  return false;
}

class ViMatrix : public ::testing::TestWithParam<fx::MatrixBoot> {};

TEST_P(ViMatrix, runs_the_live_power_manager_with_no_error_line) {
  const fx::BootOutcome o = fx::boot_board(GetParam());
  ASSERT_FALSE(o.hung) << o.board;
  EXPECT_TRUE(o.started) << o.board;
  EXPECT_EQ(o.power_manager, "powerkit");
  EXPECT_TRUE(o.pm_live) << fx::report_line(o);
  for (const std::string& l : o.errors) EXPECT_TRUE(display_line(l)) << l;
}

INSTANTIATE_TEST_SUITE_P(Boots, ViMatrix, ::testing::ValuesIn(vi_boots()),
                         [](const ::testing::TestParamInfo<fx::MatrixBoot>& i) { return fx::boot_name(i.param); });

TEST(ViMatrixRows, the_rows_cover_all_seven_discrete_vi_chips) {
  // Distinct chips: the matrix's memory boards repeat a chip after the others.
  std::set<uint32_t> chips;
  for (const fx::MatrixBoot& b : vi_boots()) chips.insert(b.chip);
  EXPECT_EQ(chips.size(), 7u);
}

}  // namespace
}  // namespace vipower_matrix_test
