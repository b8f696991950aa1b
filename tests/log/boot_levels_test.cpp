// What start-up puts on the board at different console levels, and the log
// file of a whole boot read back.
#include <gtest/gtest.h>

#include <string>

#include "include/kernel/printk.h"
#include "runtime/klog.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// Start-up prints nothing at debug level yet, so v7 shows what v6 shows.
struct boot_console_level : ::testing::TestWithParam<const char*> {};

TEST_P(boot_console_level, info_and_errors_reach_the_board_without_prefix_bytes) {
  orvtest::Machine m;
  m.boot(GetParam());
  auto lines = m.board_lines();
  EXPECT_TRUE(has_line_starting(lines, "orvgfx (zeduve"));
  EXPECT_TRUE(has_line_starting(lines, "orvgfx: no supported GPU initialised"));
  EXPECT_TRUE(has_line_starting(lines, "orvgfx: init failed (-19), driver stays idle"));
  for (auto& l : lines) EXPECT_EQ(l.find('\001'), std::string::npos) << l;
}

INSTANTIATE_TEST_SUITE_P(levels, boot_console_level, ::testing::Values("-force -v7", "-force -v6", "-force"));

TEST(boot_levels, v3_keeps_errors_and_drops_info) {
  orvtest::Machine m;
  m.boot("-force -v3");
  auto lines = m.board_lines();
  EXPECT_FALSE(has_line_starting(lines, "orvgfx (zeduve"));
  EXPECT_FALSE(has_line_starting(lines, "orvgfx: no supported GPU initialised"));
  EXPECT_TRUE(has_line_starting(lines, "orvgfx: init failed (-19), driver stays idle"));
}

// A deferred message (the form for contexts that must not print at once
// elsewhere) is a message like any other here: the console level decides,
// the level bytes never reach the board, and it answers what it printed.
TEST(boot_levels, deferred_messages_follow_the_console_level) {
  for (const char* level : {"-force -v6", "-force -v3"}) {
    SCOPED_TRACE(level);
    orvtest::Machine m;
    m.boot(level);
    int info = -1, err = -1;
    m.run_program([&] {
      info = orv::printk_deferred(KERN_INFO "orvdrm: deferred %d\n", 7);
      err = orv::printk_deferred(KERN_ERR "orvdrm: deferred error\n");
    });
    const bool v6 = std::string(level) == "-force -v6";
    EXPECT_EQ(has_line_starting(m.board_lines(), "orvdrm: deferred 7"), v6);
    EXPECT_TRUE(has_line_starting(m.board_lines(), "orvdrm: deferred error"));
    EXPECT_EQ(info, v6 ? int(sizeof("orvdrm: deferred 7\n") - 1) : 0) << info;
    EXPECT_GT(err, 0);
    for (auto& l : m.board_lines()) EXPECT_EQ(l.find('\001'), std::string::npos) << l;
  }
}

TEST(boot_log_file, holds_the_start_up_board_then_only_driver_messages) {
  orvtest::Machine m;
  m.boot("-force -l/boot.log");
  // No kernel threads exist yet to run "klog": act as its thread.
  m.run_program([] {
    ASSERT_TRUE(orv::klog::log_open());
    while (orv::klog::phase() != orv::klog::kPhaseRing) orv::klog::step();
    SysMsgBoardStr("desktop: not the driver's\n");
    orv::printk(KERN_INFO "orvdrm: after start-up\n");
    while (!orv::klog::step()) {
    }
  });
  std::string file = m.read_file("/boot.log");
  std::string board = m.board();
  size_t startup = board.find("desktop: not the driver's");
  ASSERT_NE(startup, std::string::npos);
  EXPECT_EQ(file, board.substr(0, startup) + "orvdrm: after start-up\n");
  EXPECT_NE(file.find("init failed (-19)"), std::string::npos);
}

}  // namespace
