// The lenient parsers, the strict parsers, sscanf and num_to_str.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <string>

#include "include/kernel/kstrtox.h"
#include "tests/lib/guard_page.h"

#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

namespace {

// Calls the parsers and the formatter directly and compares the return value, the stored result
// and the stop position with literals. The lenient parsers report how far they got through an end
// pointer, the strict ones return 0, -22 or -34, and sscanf returns a count of the fields it
// assigned. The tests share no state, so their order does not matter. Only the test of refused
// bases puts its text against a guard page, which turns a read past the NUL into a fault.
TEST(simple_strto, picks_the_base_and_reports_where_it_stopped) {
  // A base of 0 lets the text choose. "089" is octal by its leading 0 and stops at the 8, so 0
  // after one character. "0x" without a hex digit gives 0 and stops at the x when the base is 0,
  // but with base 16 the prefix is consumed and the end is 2.
  struct {
    const char* text;
    unsigned base;
    unsigned long long value;
    // An offset from the start of text, so 0 means that nothing was consumed.
    size_t end;
  } cases[] = {
      {"0x1f", 0, 31, 4},  {"017", 0, 15, 3},   {"0x", 0, 0, 1},      {"0x", 16, 0, 2},
      {"0xg", 16, 0, 2},   {"0Xff", 0, 255, 4}, {"1234z", 10, 1234, 4}, {"z", 10, 0, 0},
      {"089", 0, 0, 1},    {"ff", 16, 255, 2},  {"FF", 16, 255, 2},   {"777", 8, 511, 3},
      {"78", 8, 7, 1},     {"+5", 10, 0, 0},    {" 5", 10, 0, 0},     {"", 10, 0, 0},
      {"0x10", 10, 0, 1},  {"1f", 10, 1, 1},    {"09", 10, 9, 2},
      {"18446744073709551616", 10, 0, 20},  // wraps modulo 2^64
      {"18446744073709551615", 10, ~0ULL, 20},
  };
  for (auto& c : cases) {
    char* end = nullptr;
    EXPECT_EQ(orv::simple_strtoull(c.text, &end, c.base), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.end) << c.text;
  }
  // The end pointer is optional.
  EXPECT_EQ(orv::simple_strtoull("12", nullptr, 10), 12u);
}

TEST(simple_strto, signed_and_32_bit_forms) {
  char* end;
  const char* t = "-12abc";
  EXPECT_EQ(orv::simple_strtol(t, &end, 10), -12);
  // The sign counts as consumed: "-12" is three characters.
  EXPECT_EQ(end, t + 3);
  EXPECT_EQ(orv::simple_strtol(" 5", &end, 10), 0);
  EXPECT_EQ(orv::simple_strtol("+5", &end, 10), 0);
  EXPECT_EQ(orv::simple_strtol("-0x10", nullptr, 0), -16);
  EXPECT_EQ(orv::simple_strtoul("4294967297", nullptr, 10), 1u);  // a 32-bit value
  // 4294967295 is 2^32 - 1, which has the same 32 bits as -1.
  EXPECT_EQ(orv::simple_strtol("4294967295", nullptr, 10), -1);
  // The magnitude 2^63 alone is one more than LLONG_MAX; only the negated value fits.
  EXPECT_EQ(orv::simple_strtoll("-9223372036854775808", nullptr, 10), LLONG_MIN);
  EXPECT_EQ(orv::simple_strtoll("-", &end, 10), 0);
}

TEST(kstrto, accepts_whole_numbers_and_one_line_end) {
  unsigned long long u;
  EXPECT_EQ(orv::kstrtoull("18446744073709551615", 10, &u), 0);
  EXPECT_EQ(u, ~0ULL);
  // A plus sign, a prefix found by base 0 and one final newline are accepted together: 0x1F is 31.
  EXPECT_EQ(orv::kstrtoull("+0x1F\n", 0, &u), 0);
  EXPECT_EQ(u, 31u);
  // With base 0 the leading 0 means octal, as in the C++ literal it is compared with.
  EXPECT_EQ(orv::kstrtoull("0755", 0, &u), 0);
  EXPECT_EQ(u, 0755u);
  EXPECT_EQ(orv::kstrtoull("ff", 16, &u), 0);
  EXPECT_EQ(u, 255u);
  int i;
  EXPECT_EQ(orv::kstrtoint("-2147483648", 10, &i), 0);
  EXPECT_EQ(i, INT_MIN);
  EXPECT_EQ(orv::kstrtoint("+7", 10, &i), 0);
  EXPECT_EQ(i, 7);
  orv::u32 v32;
  EXPECT_EQ(orv::kstrtou32("4294967295", 10, &v32), 0);
  EXPECT_EQ(v32, 0xffffffffu);
  orv::s32 s32;
  EXPECT_EQ(orv::kstrtos32("-1\n", 10, &s32), 0);
  EXPECT_EQ(s32, -1);
  orv::u8 b;
  EXPECT_EQ(orv::kstrtou8("255", 10, &b), 0);
  EXPECT_EQ(b, 255);
  long long ll;
  EXPECT_EQ(orv::kstrtoll("-9223372036854775808", 10, &ll), 0);
  EXPECT_EQ(ll, LLONG_MIN);
}

TEST(kstrto, refuses_malformed_text_and_values_that_do_not_fit) {
  // 77 is a marker: the checks after the failing calls show that the output was not written.
  unsigned long long u = 77;
  int i = 77;
  unsigned int ui = 77;
  // -22 and -34 are the negated Linux EINVAL and ERANGE. The first marks text that is not a number
  // as a whole, such as "12\n\n" with its second newline; the second marks a well-formed number
  // too large for the type, such as 2^64.
  struct {
    const char* text;
    int want;
  } ull_cases[] = {{"", -22}, {"\n", -22}, {"12a", -22}, {"12\n\n", -22}, {" 12", -22}, {"-1", -22},
                   {"0x", -22}, {"++1", -22}, {"18446744073709551616", -34}, {"99999999999999999999999", -34}};
  for (auto& c : ull_cases) EXPECT_EQ(orv::kstrtoull(c.text, 0, &u), c.want) << c.text;
  EXPECT_EQ(u, 77u);  // untouched on failure
  // The two values lie just outside the range, at INT_MAX + 1 and INT_MIN - 1.
  EXPECT_EQ(orv::kstrtoint("2147483648", 10, &i), -34);
  EXPECT_EQ(orv::kstrtoint("-2147483649", 10, &i), -34);
  EXPECT_EQ(orv::kstrtoint("--1", 10, &i), -22);
  EXPECT_EQ(i, 77);
  EXPECT_EQ(orv::kstrtouint("4294967296", 10, &ui), -34);
  EXPECT_EQ(orv::kstrtouint("-0", 10, &ui), -22);  // no "-" for the unsigned forms
  orv::u8 b;
  EXPECT_EQ(orv::kstrtou8("256", 10, &b), -34);
  orv::s8 sb;
  // -129 and -128 sit on either side of the lower limit of a signed byte.
  EXPECT_EQ(orv::kstrtos8("-129", 10, &sb), -34);
  EXPECT_EQ(orv::kstrtos8("-128", 10, &sb), 0);
  long long ll;
  EXPECT_EQ(orv::kstrtoll("9223372036854775808", 10, &ll), -34);
  EXPECT_EQ(orv::kstrtoll("-9223372036854775809", 10, &ll), -34);
}

// The digit set ends at "f": a base above 16, or of 1, is refused, and no
// parser reads past the end of its text looking for digits of such a base.
TEST(strto, a_base_without_a_digit_set_is_refused_within_the_text) {
  guard_page guard;
  // The empty text leaves only its NUL readable, so even one character of lookahead past it would
  // fault.
  const char* texts[] = {"1", "12", "0", "g", "0x1", "-5", ""};
  unsigned bases[] = {1, 17, 20, 36, 37, 1000};
  for (const char* text : texts) {
    for (unsigned base : bases) {
      // All texts share the one page, so t holds its text only until the next at_end call, which
      // may write over it.
      const char* t = guard.at_end(text);
      // Preset to an unrelated string, so the comparison with t passes only if the parser stores
      // the start of the text itself.
      char* end = const_cast<char*>("unset");
      EXPECT_EQ(orv::simple_strtoull(t, &end, base), 0u) << text << " base " << base;
      EXPECT_EQ(end, t) << text << " base " << base;
      EXPECT_EQ(orv::simple_strtoul(t, nullptr, base), 0u);
      EXPECT_EQ(orv::simple_strtol(t, nullptr, base), 0);
      EXPECT_EQ(orv::simple_strtoll(t, nullptr, base), 0);
      // Declared inside the loop so that each text and base starts again from the marker 77.
      unsigned long long u = 77;
      long long ll = 77;
      int i = 77;
      orv::u8 b = 77;
      EXPECT_EQ(orv::kstrtoull(t, base, &u), -22) << text << " base " << base;
      EXPECT_EQ(orv::kstrtoll(t, base, &ll), -22) << text << " base " << base;
      EXPECT_EQ(orv::kstrtoint(t, base, &i), -22);
      EXPECT_EQ(orv::kstrtou8(t, base, &b), -22);
      EXPECT_EQ(u, 77u);
      EXPECT_EQ(ll, 77);
    }
  }
  // The bases the digit set covers still read to the last digit and stop at the NUL.
  unsigned long long u;
  EXPECT_EQ(orv::kstrtoull(guard.at_end("fF"), 16, &u), 0);
  EXPECT_EQ(u, 255u);
  EXPECT_EQ(orv::kstrtoull(guard.at_end("101"), 2, &u), 0);
  EXPECT_EQ(u, 5u);
  char* end;
  const char* t = guard.at_end("777");
  EXPECT_EQ(orv::simple_strtoull(t, &end, 8), 511u);
  EXPECT_EQ(end, t + 3);
}

TEST(sscanf, integers_widths_and_literals) {
  int w = 0, h = 0;
  EXPECT_EQ(orv::sscanf("1920x1080", "%dx%d", &w, &h), 2);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // The text ends before the second number, so only the first conversion counts.
  EXPECT_EQ(orv::sscanf("1920x", "%dx%d", &w, &h), 1);
  int a = 0, n = 0;
  // "%3d" takes 123 and leaves 45; "%n" then stores the 3 characters consumed without adding to
  // the count.
  EXPECT_EQ(orv::sscanf("12345", "%3d%n", &a, &n), 1);
  EXPECT_EQ(a, 123);
  EXPECT_EQ(n, 3);
  unsigned char c = 0;
  EXPECT_EQ(orv::sscanf("300", "%hhu", &c), 1);
  // 300 does not fit a byte and is cut to its low 8 bits: 300 - 256 = 44.
  EXPECT_EQ(c, 44);
  short s = 0;
  EXPECT_EQ(orv::sscanf("-70000", "%hd", &s), 1);
  // The value is cut to 16 bits here as well: -70000 + 65536 = -4464.
  EXPECT_EQ(s, static_cast<short>(-70000));
  unsigned x = 0, o = 0;
  EXPECT_EQ(orv::sscanf("  0x1F 017", "%x %o", &x, &o), 2);
  EXPECT_EQ(x, 0x1fu);
  EXPECT_EQ(o, 017u);
  int i1 = 0, i2 = 0, i3 = 0;
  // "%i" picks the base from the prefix of each number, so similar digits give 16, 8 and 10.
  EXPECT_EQ(orv::sscanf("0x10 010 10", "%i %i %i", &i1, &i2, &i3), 3);
  EXPECT_EQ(i1, 16);
  EXPECT_EQ(i2, 8);
  EXPECT_EQ(i3, 10);
  long long ll = 0;
  unsigned long long ull = 0;
  EXPECT_EQ(orv::sscanf("-5000000000 18446744073709551615", "%lld %llu", &ll, &ull), 2);
  EXPECT_EQ(ll, -5000000000LL);
  EXPECT_EQ(ull, ~0ULL);
  long l = 0;
  size_t z = 0;
  EXPECT_EQ(orv::sscanf("-3 9", "%ld %zu", &l, &z), 2);
  EXPECT_EQ(l, -3);
  EXPECT_EQ(z, 9u);
  int m = 0;
  EXPECT_EQ(orv::sscanf("-", "%1d", &m), 0);      // a width of 1 cannot hold "-" and a digit
  EXPECT_EQ(orv::sscanf("-7", "%2d", &m), 1);     // the "-" counts in the width
  EXPECT_EQ(m, -7);
  // The sign and the 7 fill the width of 2, and the 8 stays unread.
  EXPECT_EQ(orv::sscanf("-78", "%2d", &m), 1);
  EXPECT_EQ(m, -7);
  EXPECT_EQ(orv::sscanf("0x12", "%2x", &x), 1);   // the prefix uses up the width
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(orv::sscanf("   ", "%d", &m), 0);
  EXPECT_EQ(orv::sscanf("abc", "%d", &m), 0);
  EXPECT_EQ(orv::sscanf("9", "%o", &m), 0);
  EXPECT_EQ(orv::sscanf("12", "%0d", &m), 0);     // a width of 0 ends the scan
  EXPECT_EQ(orv::sscanf("5", "%jd", &m), 0);      // "j" is no qualifier
  // "%%" matches a literal percent sign and adds nothing to the count.
  EXPECT_EQ(orv::sscanf("100%", "%d%%", &m), 1);
  // The x does not match the percent sign, so the scan ends before the second number.
  EXPECT_EQ(orv::sscanf("100x", "%d%%%d", &m, &a), 1);
}

TEST(sscanf, strings_characters_and_sets) {
  char a[8] = "", b[8] = "", c[8] = "";
  // Each set takes up to two characters that are not a colon, and the literal colons in the format
  // step over the separators.
  EXPECT_EQ(orv::sscanf("00:0a:95", "%2[^:]:%2[^:]:%2[^:]", a, b, c), 3);
  EXPECT_STREQ(a, "00");
  EXPECT_STREQ(b, "0a");
  EXPECT_STREQ(c, "95");
  EXPECT_EQ(orv::sscanf("abc", "%3[abc", a), 0);  // no closing bracket
  EXPECT_EQ(orv::sscanf("abc", "%[abc]", a), 0);  // no width
  EXPECT_EQ(orv::sscanf("abc", "%3[]", a), 0);    // an empty set
  EXPECT_EQ(orv::sscanf("xbc", "%3[abc]", a), 0); // the first character must be in the set
  // A width of 7 leaves room for the NUL in the 8-byte array; the scan stops earlier, at the d.
  EXPECT_EQ(orv::sscanf("abcd", "%7[abc]", a), 1);
  EXPECT_STREQ(a, "abc");
  char s[8] = "zzz";
  EXPECT_EQ(orv::sscanf("   ", "%s", s), 1);  // an empty field still counts
  EXPECT_STREQ(s, "");
  // The first field skips the blanks and stops at its width; the second goes on from there and
  // ends at the space.
  EXPECT_EQ(orv::sscanf("  hello world", "%3s%s", a, b), 2);
  EXPECT_STREQ(a, "hel");
  EXPECT_STREQ(b, "lo");
  char ch[4] = {'-', '-', '-', '-'};
  EXPECT_EQ(orv::sscanf("xy", "%3c", ch), 1);  // stops early at the end, no NUL
  EXPECT_EQ(std::string(ch, 4), "xy--");
  EXPECT_EQ(orv::sscanf("", "%c", ch), 0);
  int v = 0, n = -1;
  // The star consumes "skip" without storing or counting it, so v is the first argument used.
  EXPECT_EQ(orv::sscanf("skip 42", "%*s %d", &v), 1);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(orv::sscanf("a b", "%*[ab] %d", &v), 0);  // a "[" in a skipped conversion ends the scan
  EXPECT_EQ(orv::sscanf("ab", "ab%n", &n), 0);
  EXPECT_EQ(n, 2);  // "%n" works at the end of the text and is not counted
  EXPECT_EQ(orv::sscanf("x", "y%d", &v), 0);
  EXPECT_EQ(orv::sscanf("7", "%d %d", &v, &n), 1);
}

TEST(num_to_str, right_aligns_and_refuses_what_does_not_fit) {
  char buf[32];
  // The filler shows which bytes were written: the "#" after the five characters below proves that
  // no NUL is added.
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(orv::num_to_str(buf, 8, 42, 5), 5);
  EXPECT_EQ(std::string(buf, 6), "   42#");
  // Two digits do not fit a size of 1, and in the next call the width of 5 exceeds the size of 4;
  // both return 0.
  EXPECT_EQ(orv::num_to_str(buf, 1, 42, 0), 0);
  EXPECT_EQ(orv::num_to_str(buf, 4, 42, 5), 0);
  // Twenty digits fill a size of exactly 20, as no byte is needed for a NUL.
  EXPECT_EQ(orv::num_to_str(buf, 20, ~0ULL, 0), 20);
  EXPECT_EQ(std::string(buf, 20), "18446744073709551615");
  EXPECT_EQ(orv::num_to_str(buf, 8, 0, 0), 1);
  EXPECT_EQ(buf[0], '0');
}

}  // namespace
