// The string search functions, with texts that end at the last readable byte.
#include <gtest/gtest.h>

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

}  // namespace
