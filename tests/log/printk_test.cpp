// printk's level filter and the debug board, warnings, the fatal reports and
// the device messages, read back from the simulated debug board.
#include <gtest/gtest.h>

#include <string>

#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"
#include "include/kernel/string_helpers.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

struct log_board : ::testing::Test {
  orvtest::Machine m;
  // Runs fn on an OS thread and returns what it added to the board.
  std::string on_board(orvtest::CallRef<void()> fn) {
    // The board keeps growing over the test, so the old length is noted first and only newer text
    // is returned.
    size_t before = m.board().size();
    m.run_program(fn);
    return m.board().substr(before);
  }
};

TEST_F(log_board, level_prefixes_filter_against_the_console_level) {
  // A message is shown when its level number is not above the console level: 6 passes at 6 and
  // fails at 5. Octal escapes end after three digits, so \0017 is byte 1 followed by the character
  // 7.
  struct {
    int console;
    const char* msg;
    const char* shown;  // nullptr: dropped
  } cases[] = {
      {6, "\0017debug\n", nullptr},
      {7, "\0017debug\n", "debug\n"},
      {6, "\0016info\n", "info\n"},
      {0, "\0016info\n", nullptr},
      {0, "\0010emerg\n", "emerg\n"},
      {0, "plain\n", "plain\n"},                 // no level: every console level
      {6, "\0013\0017last wins\n", nullptr},     // the last prefix counts
      {6, "\0013\0016err then info\n", "err then info\n"},
      {5, "\0013\0016err then info\n", nullptr},
      {0, "\0013\001ccont\n", "cont\n"},         // continuation: no level
      {0, "\001ccontinued\n", "continued\n"},
      {7, "\001xodd\n", "\001xodd\n"},           // 0x01 with another character stays
      {-1, "\0010emerg\n", nullptr},
  };
  for (auto& c : cases) {
    std::string got = on_board([&] {
      orv::console_set_level(c.console);
      orv::printk("%s", c.msg);
    });
    // shown may be null, which std::string cannot be compared with, so it becomes an empty text.
    // msg + 1 keeps a leading 0x01 out of the failure message.
    EXPECT_EQ(got, c.shown ? c.shown : "") << "console " << c.console << " message " << c.msg + 1;
  }
}

TEST_F(log_board, a_dropped_line_does_not_drop_its_continuation) {
  std::string got = on_board([] {
    orv::console_set_level(6);
    // The filter keeps no memory of the dropped line; pr_cont carries no level and therefore
    // prints.
    orv::printk(KERN_DEBUG "hidden start ");
    pr_cont("shown end\n");
  });
  EXPECT_EQ(got, "shown end\n");
}

TEST_F(log_board, long_messages_are_cut_to_511_characters) {
  std::string long_text(600, 'x');
  // The running alphabet replaces the equal letters so that a shifted or repeated piece would
  // show; the last kept character, index 510, is q.
  for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char>('a' + i % 26);
  std::string got = on_board([&] { orv::printk("%s", long_text.c_str()); });
  EXPECT_EQ(got, long_text.substr(0, 511));
}

TEST_F(log_board, warnings_print_cut_here_with_file_and_line_and_go_on) {
  bool after = false;
  std::string got = on_board([&] {
    orv::warn_at("drivers/x.cpp", 42, 9, "value %d\n", 7);
    orv::warn_at("lib/y.cpp", 3, 9, nullptr);
    after = true;
  });
  EXPECT_TRUE(after);
  EXPECT_EQ(got,
            "------------[ cut here ]------------\nWARNING: at drivers/x.cpp:42\nvalue 7\n"
            "------------[ cut here ]------------\nWARNING: at lib/y.cpp:3\n");
}

TEST_F(log_board, one_shot_warnings_report_once_per_site) {
  std::string got = on_board([] {
    for (int i = 0; i < 3; ++i) {
      // The condition holds in all three rounds, yet each one-time site reports only in the first.
      // With the plain WARN_ON in the last round that makes three reports.
      WARN_ON_ONCE(i >= 0);
      WARN_ONCE(true, "once %d\n", i);
      WARN_ON(i == 2);
    }
  });
  size_t cuts = 0;
  for (size_t p = got.find("cut here"); p != std::string::npos; p = got.find("cut here", p + 1)) ++cuts;
  EXPECT_EQ(cuts, 3u);
  EXPECT_NE(got.find("once 0\n"), std::string::npos);
  EXPECT_EQ(got.find("once 1"), std::string::npos);
  EXPECT_NE(got.find("WARNING: at " __FILE__ ":"), std::string::npos);
}

TEST_F(log_board, formatter_misuse_warns_once_and_the_output_stops) {
  std::string got = on_board([] {
    char buf[32];
    // %f and %q share one one-time warning, so only %f is named. The widths share another: 9000000
    // exceeds 8388607 and warns, 9000001 adds no report.
    orv::snprintf(buf, sizeof(buf), "a%fb", 1.0);
    orv::snprintf(buf, sizeof(buf), "a%qb", 1);
    orv::snprintf(buf, sizeof(buf), "%*d", 9000000, 1);
    orv::snprintf(buf, sizeof(buf), "%*d", 9000001, 1);
    orv::snprintf(buf, sizeof(buf), "%.*d", 40000, 1);
  });
  EXPECT_NE(got.find("Please remove unsupported %f in format string\n"), std::string::npos);
  // Source paths in reports are relative to the project, wherever it was built.
  EXPECT_NE(got.find("\nWARNING: at lib/vsprintf.cpp:"), std::string::npos) << got;
  EXPECT_EQ(got.find("%q"), std::string::npos);
  // Each one-time warning ends its line: the next report starts on its own.
  EXPECT_NE(got.find("field width 9000000 too large\n------------[ cut here ]"), std::string::npos) << got;
  EXPECT_EQ(got.find("9000001"), std::string::npos);
  EXPECT_NE(got.find("precision 40000 too large\n"), std::string::npos) << got;
}

TEST_F(log_board, a_lone_percent_at_the_end_warns_whole) {
  std::string got = on_board([] {
    char buf[32];
    // No letter follows the percent, so the warning must name the percent alone. Printing the
    // terminating NUL in its place would end the message early and lose the words after it.
    EXPECT_EQ(orv::snprintf(buf, sizeof(buf), "abc%"), 3);
    EXPECT_STREQ(buf, "abc");
    orv::snprintf(buf, sizeof(buf), "abc%q");  // later letters stop without a warning
    orv::printk("next\n");
  });
  EXPECT_NE(got.find("\nPlease remove unsupported % in format string\nnext\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("%q"), std::string::npos);
}

TEST_F(log_board, warning_messages_end_their_line_whatever_the_format) {
  // Only a missing newline is added: a text that ends with one keeps it, and an empty text adds no
  // line.
  struct {
    const char* fmt;
    const char* shown;
  } cases[] = {
      {"no end %d", "no end 7\n"},
      {"own end %d\n", "own end 7\n"},
      {"two lines\nsecond %d", "two lines\nsecond 7\n"},
      {"", ""},
      {"cut %c here", "cut \n"},  // a NUL character ends the text, then the line
  };
  for (auto& c : cases) {
    std::string got = on_board([&] {
      // The row beginning with c needs 0 as its %c argument; the others take 7, which the empty
      // format ignores.
      orv::warn_at("drivers/x.cpp", 1, 9, c.fmt, c.fmt[0] == 'c' ? 0 : 7);
      orv::printk("next\n");
    });
    EXPECT_EQ(got, std::string("------------[ cut here ]------------\nWARNING: at drivers/x.cpp:1\n") + c.shown + "next\n")
        << c.fmt;
  }
  // The precision warning, the first one-time warning of this process.
  std::string got = on_board([] {
    char buf[8];
    // A negative precision argument is out of range as well. The warning must not have been used
    // up earlier in the process, for example by the precision of 40000 above.
    orv::snprintf(buf, sizeof(buf), "%.*d", -1, 5);
    orv::printk("next\n");
  });
  EXPECT_NE(got.find("\nprecision -1 too large\nnext\n"), std::string::npos) << got;
}

TEST_F(log_board, stack_dump_prints_24_words_on_one_line) {
  std::string got = on_board([] { orv::dump_stack(); });
  ASSERT_EQ(got.rfind("stack:", 0), 0u) << got;
  std::string words = got.substr(6);
  // Each of the 24 words is a space and eight hex digits, so 216 characters plus the newline. The
  // assertion also guards the indexing below.
  ASSERT_EQ(words.size(), 24u * 9 + 1) << got;
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(words[9 * i], ' ');
    EXPECT_EQ(words.substr(9 * i + 1, 8).find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(words.back(), '\n');
}

// The flags are at file scope because the thread entries take no parameters and cannot capture;
// they are to stay false.
volatile bool bug_returned = false;
void bug_thread() {
  orv::bug_at("drivers/z.cpp", 77);
  bug_returned = true;
}
volatile bool panic_returned = false;
void panic_thread() {
  orv::panic("bad state %d\n", 5);
  panic_returned = true;
}

TEST_F(log_board, bug_and_panic_report_and_stop_only_the_calling_thread) {
  std::string got = on_board([&] {
    ASSERT_GT(CreateThread(1, bug_thread), 0);
    ASSERT_GT(CreateThread(1, panic_thread), 0);
    Delay(500);  // five seconds: the stopped threads sleep on
    orv::printk("still running\n");
  });
  EXPECT_FALSE(bug_returned);
  EXPECT_FALSE(panic_returned);
  EXPECT_NE(got.find("orvdrm: BUG at drivers/z.cpp:77\nstack:"), std::string::npos) << got;
  EXPECT_NE(got.find("Kernel panic - not syncing: bad state 5\nstack:"), std::string::npos) << got;
  EXPECT_NE(got.find("still running\n"), std::string::npos);
}

TEST_F(log_board, power_requests_are_answered_with_a_message_only) {
  std::string got = on_board([] {
    // At console level 0 the two messages still have to appear; printk_ratelimit answers 1 and
    // adds no text.
    orv::console_set_level(0);
    orv::orderly_poweroff(true);
    orv::emergency_restart();
    EXPECT_EQ(orv::printk_ratelimit(), 1);
  });
  EXPECT_EQ(got, "orvdrm: GPU critical temperature, power off now\norvdrm: emergency_restart ignored\n");
}

TEST_F(log_board, device_messages_name_driver_and_device) {
  orv::device_driver drv = {"zeduve"};
  orv::bus_type bus = {"pci"};
  orv::device_class cls = {"drm", nullptr};
  orv::device d = {};
  d.kobj.name = "0000:01:00.0";
  // Fields are filled in one at a time to show the order of choice: driver name, then bus, then
  // class, then nothing, which leaves the leading space. init_name likewise replaces kobj.name,
  // giving card0.
  std::string got = on_board([&] {
    orv::dev_info(&d, "no driver %d\n", 1);
    d.class_ = &cls;
    orv::dev_warn(&d, "class\n");
    d.bus = &bus;
    orv::dev_err(&d, "bus\n");
    d.driver = &drv;
    d.init_name = "card0";
    orv::dev_notice(&d, "driver %s\n", "x");
    orv::dev_printk(KERN_INFO, nullptr, "nobody %u\n", 3u);
  });
  EXPECT_EQ(got,
            " 0000:01:00.0: no driver 1\n"
            "drm 0000:01:00.0: class\n"
            "pci 0000:01:00.0: bus\n"
            "zeduve card0: driver x\n"
            "(NULL device *): nobody 3\n");
  std::string filtered = on_board([&] {
    orv::console_set_level(3);
    orv::dev_info(&d, "info dropped\n");
    orv::dev_err(&d, "error kept\n");
  });
  EXPECT_EQ(filtered, "zeduve card0: error kept\n");
}

TEST_F(log_board, hex_dump_rows_by_prefix_kind_never_show_raw_addresses) {
  unsigned char data[40];
  // Values from 0x30 up are printable characters, so the text column can be read against the
  // bytes. The 40 bytes make rows of 16, 16 and 8, the last padded to keep its text aligned.
  for (int i = 0; i < 40; ++i) data[i] = static_cast<unsigned char>(0x30 + i);
  std::string off = on_board([&] {
    orv::print_hex_dump(KERN_INFO, "edid: ", orv::DUMP_PREFIX_OFFSET, 16, 1, data, sizeof(data), true);
  });
  EXPECT_EQ(off,
            "edid: 00000000: 30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f  0123456789:;<=>?\n"
            "edid: 00000010: 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f  @ABCDEFGHIJKLMNO\n"
            "edid: 00000020: 50 51 52 53 54 55 56 57                          PQRSTUVW\n");
  std::string none = on_board([&] {
    // Groups of 4 are printed as little-endian words: bytes 30 31 32 33 appear as 33323130.
    orv::print_hex_dump(KERN_INFO, "", orv::DUMP_PREFIX_NONE, 32, 4, data, 8, false);
  });
  EXPECT_EQ(none, "33323130 37363534\n");
  std::string addr = on_board([&] {
    // Without a key %p would print (ptrval) and there would be no hash to compare.
    orv::initialize_ptr_random();
    orv::print_hex_dump(KERN_INFO, "", orv::DUMP_PREFIX_ADDRESS, 16, 1, data, 16, false);
  });
  char raw[32];
  snprintf(raw, sizeof(raw), "%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)));
  EXPECT_EQ(addr.find(raw), std::string::npos) << addr;
  char hashed[32];
  // Formats the same address with the same key, so the row must start with exactly this text.
  orv::snprintf(hashed, sizeof(hashed), "%p: ", data);
  EXPECT_EQ(addr.rfind(hashed, 0), 0u) << addr;
}

}  // namespace
