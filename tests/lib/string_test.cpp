// The string search functions, with texts that end at the last readable byte.
#include <gtest/gtest.h>

#include <string>

#include "include/kernel/string.h"
#include "tests/lib/guard_page.h"

namespace {

TEST(strstr, finds_the_first_match_and_never_reads_past_the_text) {
  guard_page guard;
  struct {
    const char* hay;
    const char* needle;
    int at;  // -1: not found
  } cases[] = {
      {"a", "abcdefghijklmnopqrstuvwxyz0123456789", -1},  // first character matches, text far shorter
      {"xa", "abcdefghijklmnopqrstuvwxyz0123456789", -1},
      {"abc", "abcd", -1},
      {"abcabd", "abd", 3},
      {"aaab", "aab", 1},
      {"abc", "abc", 0},
      {"abc", "c", 2},
      {"abc", "", 0},
      {"", "", 0},
      {"", "a", -1},
      {"ab", "b\xff", -1},
  };
  for (auto& c : cases) {
    const char* hay = guard.at_end(c.hay);
    const char* got = orv::strstr(hay, c.needle);
    if (c.at < 0)
      EXPECT_EQ(got, nullptr) << c.hay << " / " << c.needle;
    else
      EXPECT_EQ(got, hay + c.at) << c.hay << " / " << c.needle;
  }
  // The needle may end at the guard too.
  const char* needle = guard.at_end("lo");
  EXPECT_STREQ(orv::strstr("hello", needle), "lo");
}

// The byte and character searches stop at the first (memchr) or keep the
// last (strrchr) match, compare as unsigned bytes, and never read past the
// given length or the terminator; the terminator itself can be searched for.
TEST(memchr_strrchr, find_first_or_last_within_the_text) {
  guard_page guard;
  const char* t = guard.at_end("ab\xff" "ab");
  EXPECT_EQ(orv::memchr(t, 'b', 5), t + 1);
  EXPECT_EQ(orv::memchr(t, 0xff, 5), t + 2);
  EXPECT_EQ(orv::memchr(t, 0x1ff, 5), t + 2);   // only the low byte counts
  EXPECT_EQ(orv::memchr(t, 'b', 1), nullptr);
  EXPECT_EQ(orv::memchr(t, 0, 6), t + 5);       // the terminator, the last readable byte
  EXPECT_EQ(orv::memchr(t, 'z', 0), nullptr);
  EXPECT_EQ(orv::strrchr(t, 'a'), t + 3);
  EXPECT_EQ(orv::strrchr(t, '\xff'), t + 2);
  EXPECT_EQ(orv::strrchr(t, 0), t + 5);
  EXPECT_EQ(orv::strrchr(t, 'z'), nullptr);
}

// strcasecmp orders as lower-case bytes and is zero only for texts equal
// but for case; strcpy copies the terminator and returns its destination.
TEST(strcasecmp_strcpy, compare_without_case_and_copy_whole) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"HDMI-A-1", "hdmi-a-1", 0}, {"", "", 0}, {"abc", "ABD", -1}, {"abd", "ABC", 1},
               {"ab", "ABC", -1},           {"abc", "AB", 1}, {"[", "a", -1}};   // '[' sorts below 'a', above 'A'
  for (const auto& c : cases) {
    const int r = orv::strcasecmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  char buf[8];
  for (char& ch : buf) ch = 'x';
  EXPECT_EQ(orv::strcpy(buf, "abc"), buf);
  EXPECT_EQ(std::string(buf, 5), std::string("abc\0x", 5));
}

// A sysfs word matches with or without one trailing newline on either side
// (and only then); match_string gives the index of the first equal entry,
// stops at an empty slot and answers -22 when nothing matches.
TEST(sysfs_streq_match_string, words_as_written_to_a_sysfs_file) {
  const struct {
    const char* a;
    const char* b;
    bool eq;
  } cases[] = {{"auto", "auto", true},   {"auto", "auto\n", true}, {"auto\n", "auto", true},
               {"auto\n", "auto\n", true}, {"auto", "auto\n\n", false}, {"auto", "autox", false},
               {"auto", "aut", false},   {"", "\n", true},         {"", "", true}};
  for (const auto& c : cases) EXPECT_EQ(orv::sysfs_streq(c.a, c.b), c.eq) << c.a << " / " << c.b;
  const char* const levels[] = {"auto", "low", "high", nullptr, "manual"};
  EXPECT_EQ(orv::match_string(levels, 5, "low"), 1);
  EXPECT_EQ(orv::match_string(levels, 5, "auto"), 0);
  EXPECT_EQ(orv::match_string(levels, 5, "manual"), -22);   // past the empty slot
  EXPECT_EQ(orv::match_string(levels, 2, "high"), -22);     // past the count
  EXPECT_EQ(orv::match_string(levels, 5, "lo"), -22);
}

}  // namespace
