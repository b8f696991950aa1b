// The debug board: everything written is kept, and 63.2 reads it as a FIFO.
#include <gtest/gtest.h>

#include <string>

#include "runtime/os/orvaleos.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

TEST(Board, reads_back_bytes_in_order_then_reports_empty) {
  orvtest::Machine m;
  SysMsgBoardStr("ab");
  SysMsgBoardStr("c\n");
  std::string got;
  uint8_t b;
  while (orv::os::sys_debug_board_read(&b)) got += char(b);
  EXPECT_EQ(got, "abc\n");
  EXPECT_EQ(orv::os::sys_debug_board_read(&b), 0);
  SysMsgBoardStr("d\n");
  EXPECT_EQ(m.board(), "abc\nd\n");
  EXPECT_EQ(m.board_lines(), (std::vector<std::string>{"abc", "d"}));
  ASSERT_EQ(orv::os::sys_debug_board_read(&b), 1);
  EXPECT_EQ(b, 'd');
}
