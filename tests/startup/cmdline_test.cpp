// The command-line grammar, on a record of its own.
#include <gtest/gtest.h>

#include <string>

#include "orvgfx/startup.h"

namespace {

orv::driver_options parse(const char* line) {
  orv::driver_options o = orv::kDefaultOptions;
  orv::driver_parse_cmdline(&o, line);
  return o;
}

void expect_defaults(const orv::driver_options& o) {
  EXPECT_FALSE(o.force);
  EXPECT_FALSE(o.selftest);
  EXPECT_STREQ(o.modetest, "");
  EXPECT_STREQ(o.firmware_dir, "");
  EXPECT_STREQ(o.log_path, "");
  EXPECT_EQ(o.drm_debug, 0u);
  EXPECT_EQ(o.console_level, 6);
  EXPECT_EQ(o.mode_width, 0);
  EXPECT_EQ(o.mode_height, 0);
  EXPECT_EQ(o.mode_refresh, 0);
  EXPECT_EQ(o.file_budget_mb, 0u);
}

TEST(cmdline, lines_that_set_nothing_leave_the_defaults) {
  const char* lines[] = {
      nullptr,           // no command line at all
      "",                // empty
      "     ",           // blanks only
      "force v7 m800x600",  // tokens without a dash are ignored
      "-selftestx",      // not "-selftest", and "s" is no option letter
      "-",               // a lone dash
      "-q1 -z -Xyz",     // other letters
      "\t-v7",           // a tab is no blank: the token starts with a tab
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line ? line : "(none)");
    expect_defaults(parse(line));
  }
}

TEST(cmdline, blanks_before_and_between_tokens_are_skipped) {
  orv::driver_options o = parse("   -v7   -force");
  EXPECT_EQ(o.console_level, 7);
  EXPECT_TRUE(o.force);
}

TEST(cmdline, numbers_take_leading_digits_only) {
  struct num_case {
    const char* line;
    int32_t level;
    uint32_t debug;
    uint32_t budget_mb = 0;
  };
  const num_case cases[] = {
      {"-v", 0, 0},           // option v without digits: level 0
      {"-vx7", 0, 0},
      {"-v-1", -1, 0},        // signed decimal
      {"-v12abc", 12, 0},
      {"-d1f", 6, 0x1f},      // hexadecimal
      {"-d0x1F", 6, 0x1f},    // "0x" allowed in base 16
      {"-dFFg", 6, 0xff},
      {"-d", 6, 0},
      {"-b256", 6, 0, 256},   // decimal MB
      {"-b64k", 6, 0, 64},
  };
  for (const num_case& c : cases) {
    orv::driver_options o = parse(c.line);
    EXPECT_EQ(o.console_level, c.level) << c.line;
    EXPECT_EQ(o.drm_debug, c.debug) << c.line;
    EXPECT_EQ(o.file_budget_mb, c.budget_mb) << c.line;
  }
}

TEST(cmdline, mode_option_forms) {
  struct mode_case {
    const char* line;
    int32_t w, h, r;
  };
  const mode_case cases[] = {
      {"-m1280x720", 1280, 720, 0},
      {"-m1920x1080x60", 1920, 1080, 60},
      {"-m1920x1080@75", 1920, 1080, 75},
      {"-m1024@60", 1024, 0, 60},   // width straight to refresh
      {"-m800", 800, 0, 0},
      {"-mx600", 0, 600, 0},
      {"-m", 0, 0, 0},
      {"-m640x480y60", 640, 480, 0},
  };
  for (const mode_case& c : cases) {
    orv::driver_options o = parse(c.line);
    EXPECT_EQ(o.mode_width, c.w) << c.line;
    EXPECT_EQ(o.mode_height, c.h) << c.line;
    EXPECT_EQ(o.mode_refresh, c.r) << c.line;
  }
}

TEST(cmdline, flags_texts_and_modetest) {
  orv::driver_options o = parse("-selftest -modetest1280x720 -f/fw/dir -l/tmp/orv.log");
  EXPECT_TRUE(o.selftest);
  EXPECT_FALSE(o.force);
  EXPECT_STREQ(o.modetest, "1280x720");
  EXPECT_STREQ(o.firmware_dir, "/fw/dir");
  EXPECT_STREQ(o.log_path, "/tmp/orv.log");
  // "-modetest" alone leaves the mode test empty.
  EXPECT_STREQ(parse("-modetest").modetest, "");
  // Only the exact "-force" is the flag; "-forced" is option f.
  orv::driver_options forced = parse("-forced");
  EXPECT_FALSE(forced.force);
  EXPECT_STREQ(forced.firmware_dir, "orced");
  // The mode-test text is cut at 31 characters.
  std::string long_test = "-modetest" + std::string(40, '9');
  EXPECT_EQ(std::string(parse(long_test.c_str()).modetest), std::string(31, '9'));
}

TEST(cmdline, overlong_token_continues_as_the_next_token) {
  // 300 characters: the first 255 are option f, the last 45 begin with a dash
  // and are parsed as option l.
  std::string tok = "-f" + std::string(253, 'a') + "-l" + std::string(43, 'b');
  ASSERT_EQ(tok.size(), 300u);
  orv::driver_options o = parse(tok.c_str());
  EXPECT_EQ(std::string(o.firmware_dir), std::string(253, 'a'));
  EXPECT_EQ(std::string(o.log_path), std::string(43, 'b'));
}

TEST(cmdline, later_tokens_override_earlier_ones) {
  orv::driver_options o = parse("-v3 -fone -v5 -ftwo");
  EXPECT_EQ(o.console_level, 5);
  EXPECT_STREQ(o.firmware_dir, "two");
}

}  // namespace
