// The log file: opening, the start-up copy of the debug board, then only the
// driver's own messages through the 64 KB ring, written in 4 KB chunks and
// read back from the simulated file system.
#include <gtest/gtest.h>

#include <string>

#include "include/kernel/printk.h"
#include "runtime/klog.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

constexpr const char* kLog = "/orvgfx.log";

struct log_file : ::testing::Test {
  orvtest::Machine m;
  void program(orvtest::CallRef<void()> fn) { m.run_program(fn); }
  // Runs the writer's loop until it would sleep; returns the passes made.
  static int drain() {
    // Starts at 1 because the final pass, the one whose step returns true, is counted too. A step
    // returning false means more work is waiting.
    int passes = 1;
    while (!orv::klog::step()) ++passes;
    return passes;
  }
};

TEST_F(log_file, opening_truncates_an_existing_file_or_creates_it) {
  m.write_file(kLog, "old contents");
  program([] { EXPECT_EQ(orv::log_file_open(kLog), 1); });
  EXPECT_EQ(m.read_file(kLog), "");
  program([] { EXPECT_EQ(orv::log_file_open("/fresh.log"), 1); });
  EXPECT_EQ(m.read_file("/fresh.log"), "");
  EXPECT_TRUE(orv::klog::log_open());
}

TEST_F(log_file, without_a_log_file_the_ring_stays_empty) {
  program([] {
    // With no file open there is no board copy to finish, so the phase goes to the ring at once
    // instead of through kPhaseLastBoard.
    orv::klog_end_startup();
    EXPECT_EQ(orv::klog::phase(), orv::klog::kPhaseRing);
    orv::printk("to the board only\n");
    EXPECT_EQ(orv::klog::ring_used(), 0u);
  });
}

TEST_F(log_file, start_up_copies_the_board_then_only_the_drivers_messages) {
  program([&] {
    SysMsgBoardStr("kernel: before the driver\n");
    ASSERT_EQ(orv::log_file_open(kLog), 1);
    orv::printk(KERN_INFO "orvdrm: starting\n");
    // SysMsgBoardStr bypasses printk, yet the line reaches the file because start-up copies the
    // whole board.
    SysMsgBoardStr("other: during start-up\n");
    drain();
    orv::klog_end_startup();
    EXPECT_EQ(orv::klog::phase(), orv::klog::kPhaseLastBoard);
    // This line still travels by the board; the expected file holds it once, so it must not enter
    // the ring as well.
    orv::printk(KERN_INFO "orvdrm: last start-up line\n");
    drain();  // the board one last time
    EXPECT_EQ(orv::klog::phase(), orv::klog::kPhaseLastBoard);
    drain();  // a pass that finds the board empty switches to the ring
    EXPECT_EQ(orv::klog::phase(), orv::klog::kPhaseRing);
    SysMsgBoardStr("other: after start-up\n");
    orv::printk(KERN_INFO "orvdrm: running\n");
    // The console level also decides what enters the ring, so the dropped line is missing from the
    // file too.
    orv::printk(KERN_DEBUG "orvdrm: filtered\n");
    drain();
  });
  EXPECT_EQ(m.read_file(kLog),
            "kernel: before the driver\norvdrm: starting\nother: during start-up\n"
            "orvdrm: last start-up line\norvdrm: running\n");
}

TEST_F(log_file, the_board_is_copied_in_full_chunks_without_sleeping) {
  std::string big(10000, 'b');
  program([&] {
    ASSERT_EQ(orv::log_file_open(kLog), 1);
    SysMsgBoardStr(big.c_str());
    // A full chunk returns false to ask for another pass at once; 10000 - 2 * 4096 leaves 1808,
    // and that short chunk returns true.
    EXPECT_FALSE(orv::klog::step());  // 4096
    EXPECT_FALSE(orv::klog::step());  // 4096
    EXPECT_TRUE(orv::klog::step());   // 1808, then sleep
    EXPECT_EQ(orv::klog::file_position(), 10000u);
  });
  EXPECT_TRUE(m.read_file(kLog) == big);
}

TEST_F(log_file, a_full_ring_drops_the_rest_until_the_writer_makes_room) {
  std::string line(99, 'r');
  line += '\n';
  program([&] {
    ASSERT_EQ(orv::log_file_open(kLog), 1);
    orv::klog_end_startup();
    drain();
    ASSERT_EQ(orv::klog::phase(), orv::klog::kPhaseRing);
    // 655 messages of 100 bytes fill 65500 of 65536 bytes, so the last one is cut to its first 36.
    for (int i = 0; i < 656; ++i) orv::printk("%s", line.c_str());  // 65600 bytes offered
    EXPECT_EQ(orv::klog::ring_used(), orv::klog::kRingSize);
    orv::printk("lost entirely\n");
    EXPECT_EQ(orv::klog::ring_used(), orv::klog::kRingSize);
    // One chunk written frees 4096 bytes, enough for the next message, which follows the cut line
    // directly since its newline was lost.
    EXPECT_FALSE(orv::klog::step());  // one full chunk out
    EXPECT_EQ(orv::klog::ring_used(), orv::klog::kRingSize - orv::klog::kChunk);
    orv::printk("after room\n");
    drain();
    EXPECT_EQ(orv::klog::ring_used(), 0u);
  });
  std::string file = m.read_file(kLog);
  std::string expect;
  for (int i = 0; i < 655; ++i) expect += line;
  expect += line.substr(0, 65536 - 655 * 100);  // the message that filled the ring, cut
  expect += "after room\n";
  EXPECT_EQ(file.size(), expect.size());
  EXPECT_TRUE(file == expect);
  EXPECT_EQ(file.find("lost"), std::string::npos);
}

TEST_F(log_file, a_long_message_reaches_the_file_cut_like_the_board) {
  std::string text(600, 'q');
  program([&] {
    ASSERT_EQ(orv::log_file_open(kLog), 1);
    orv::klog_end_startup();
    drain();
    orv::printk("%s", text.c_str());
    drain();
  });
  EXPECT_EQ(m.read_file(kLog), text.substr(0, 511));
}

// CreateThread takes an entry without parameters, while klog_thread expects an argument.
void klog_entry() { orv::klog_thread(nullptr); }

TEST_F(log_file, the_thread_body_flushes_once_per_tick) {
  program([&] {
    ASSERT_EQ(orv::log_file_open(kLog), 1);
    ASSERT_GT(CreateThread(1, klog_entry), 0);
    orv::printk("first\n");
    Delay(5);
    orv::klog_end_startup();
    // Gives the thread time to copy the board a last time and switch to the ring. Without this
    // wait the foreign line below could still be copied from the board.
    Delay(5);
    SysMsgBoardStr("not the driver's\n");
    orv::printk("second\n");
    Delay(5);
  });
  EXPECT_EQ(m.read_file(kLog), "first\nsecond\n");
}

}  // namespace
