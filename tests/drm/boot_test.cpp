// The d option seen from a boot: the DRM core's debug lines reach the debug
// board only for the categories the option names (and, being debug-level
// lines, only with the console at level 7).
#include <gtest/gtest.h>

#include <string>

#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

struct debug_boot_case {
  const char* what;
  const char* cmdline;
  bool core_lines;   // the core's "Initialized" line is on the board
  bool other_lines;  // other categories' debug lines may be on the board
};

void PrintTo(const debug_boot_case& c, std::ostream* os) { *os << c.what; }

size_t count(const std::string& board, const std::string& text) {
  size_t n = 0;
  for (size_t at = board.find(text); at != std::string::npos; at = board.find(text, at + 1)) ++n;
  return n;
}

class core_debug_boot : public testing::TestWithParam<debug_boot_case> {};

TEST_P(core_debug_boot, core_debug_lines_follow_the_d_option) {
  const debug_boot_case& c = GetParam();
  sim::MachineConfig config;
  auto gpu = sim::make_gpu(0x731F);
  gpu->set_address(1, 0, 0);
  config.pci.push_back(gpu);
  orvtest::Machine m(config);
  m.boot(c.cmdline);
  // Error reports carry the same tag at every level; the debug lines are
  // what the option switches.
  std::string board;
  {
    const std::string all = m.board();
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\n', at);
      end = end == std::string::npos ? all.size() : end + 1;
      const std::string one = all.substr(at, end - at);
      if (one.find("] *ERROR* ") == std::string::npos) board += one;
      at = end;
    }
  }
  ASSERT_NE(board.find("[drm] zeduve kernel modesetting enabled.\n"), std::string::npos)
      << "start-up ran past the DRM core:\n" << board;
  // "[drm:<caller>] Initialized": the core init's debug line, once.
  size_t tag = board.find("[drm:");
  size_t line = board.find("] Initialized\n");
  if (c.core_lines) {
    ASSERT_NE(line, std::string::npos) << board;
    EXPECT_EQ(count(board, "] Initialized\n"), 1u) << board;
    EXPECT_EQ(board.rfind("[drm:", line), tag) << "the line carries the debug tag:\n" << board;
    EXPECT_EQ(board.find('\n', tag), line + 13) << "one line:\n" << board;
  } else {
    EXPECT_EQ(line, std::string::npos) << board;
    if (!c.other_lines) EXPECT_EQ(tag, std::string::npos) << "no DRM debug line at all:\n" << board;
  }
}

INSTANTIATE_TEST_SUITE_P(
    options, core_debug_boot,
    testing::Values(debug_boot_case{"d1f_at_level_7", "-d1f -v7", true, true},
                    debug_boot_case{"core_bit_alone", "-d1 -v7", true, false},
                    debug_boot_case{"no_d_option", "-v7", false, false},
                    // The display probe's own debug lines (KMS) come, the core's do not.
                    debug_boot_case{"other_categories_only", "-d1e -v7", false, true},
                    debug_boot_case{"d1f_at_the_default_level", "-d1f", false, false}),
    [](const testing::TestParamInfo<debug_boot_case>& info) { return std::string(info.param.what); });

}  // namespace
