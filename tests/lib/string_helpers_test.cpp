// Escaping, size strings, hex digits, hex-dump rows, UUIDs and the calendar.
#include <gtest/gtest.h>

#include "tests/lib/on_machine.h"
#include <string.h>
#include <time.h>

#include <string>

#include "include/kernel/slab.h"
#include "include/kernel/string_helpers.h"
#include "include/kernel/time64.h"
#include "include/kernel/uuid.h"

namespace {

// Runs the string, hex, UUID and calendar helpers on fixed inputs and compares their output and
// return values with literals. The wrappers escape and row fill an array with '#' before the call,
// so a write beyond the stated size or a lacking terminator shows up. Both hand back the text as a
// std::string and, if asked, the raw return value, which counts the whole output even when the
// buffer cut it. The last calendar test keeps a second calendar of its own and advances it in step
// with the function under test.
std::string escape(const std::string& in, unsigned flags, const char* only = nullptr, size_t osz = 64,
                   int* len = nullptr) {
  char out[256];
  memset(out, '#', sizeof(out));
  int n = orv::string_escape_mem(in.data(), in.size(), out, osz, flags, only);
  if (len) *len = n;
  // This reads the first byte after the size given to the call, so osz has to stay below 256.
  EXPECT_EQ(out[osz], '#') << "wrote past the destination size";
  // The output may itself hold NUL bytes, so its length comes from n, capped at osz because n also
  // counts bytes that did not fit.
  return std::string(out, static_cast<size_t>(n) < osz ? static_cast<size_t>(n) : osz);
}

TEST(string_escape_mem, follows_the_class_rules_in_order) {
  const std::string b("\x41\x0a\x01\x5c", 4);
  // The printable rule comes before the special class: the backslash passes unchanged here, but is
  // doubled below where only the space and special classes are on.
  EXPECT_EQ(escape(b, 0x1f), "A\\n\\001\\");
  int len = 0;
  EXPECT_EQ(escape(b, 0x1f, nullptr, 3, &len), "A\\n");
  // The full length is 1 for A, 2 for \n, 4 for \001 and 1 for the backslash, while the three
  // bytes of room hold just the first two items.
  EXPECT_EQ(len, 8);  // counts what did not fit
  EXPECT_EQ(escape(b, orv::ESCAPE_SPACE | orv::ESCAPE_SPECIAL), "A\\n\x01\\\\");
  EXPECT_EQ(escape("\x01\x7f", orv::ESCAPE_HEX), "\\x01\\x7f");
  EXPECT_EQ(escape(std::string("\0", 1), orv::ESCAPE_NULL | orv::ESCAPE_OCTAL), "\\0");
  EXPECT_EQ(escape("\x07\x1b\"", orv::ESCAPE_SPECIAL), "\\a\\e\\\"");
  EXPECT_EQ(escape("\xe9\x80", orv::ESCAPE_NP | orv::ESCAPE_HEX), "\xe9\\x80");  // Latin-1 0xe9 prints
  EXPECT_EQ(escape("\xe9", orv::ESCAPE_NAP | orv::ESCAPE_HEX), "\\xe9");          // but is not 7-bit
  EXPECT_EQ(escape("\x01\xe9", orv::ESCAPE_NA | orv::ESCAPE_HEX), "\x01\\xe9");
  EXPECT_EQ(escape("\t\x01", orv::ESCAPE_OCTAL), "\\011\\001");
  EXPECT_EQ(escape("zz", 0), "zz");
}

TEST(string_escape_mem, the_only_set_limits_escaping) {
  // The tab belongs to the space class too, but it is not in the set and so stays raw.
  EXPECT_EQ(escape("a\tb\n", orv::ESCAPE_SPACE, "\n"), "a\tb\\n");
  // With ESCAPE_APPEND every byte follows the rules, and the set's bytes may
  // not pass even when printable.
  EXPECT_EQ(escape("ab\\", orv::ESCAPE_NP | orv::ESCAPE_HEX | orv::ESCAPE_APPEND, "a"), "\\x61b\\");
  // 0x01 is outside the set, yet ESCAPE_APPEND still puts it through the hex class.
  EXPECT_EQ(escape("a\x01", orv::ESCAPE_HEX | orv::ESCAPE_APPEND, "a"), "\\x61\\x01");
  EXPECT_EQ(escape("a\x01", orv::ESCAPE_HEX, ""), "\\x61\\x01");  // an empty set is no set
  // The set's terminator is not a member: a NUL byte outside it passes.
  EXPECT_EQ(escape(std::string("\0a", 2), orv::ESCAPE_HEX, "a"), std::string("\0\\x61", 5));
}

// An escape outside the chosen classes keeps its backslash, as \t does under UNESCAPE_SPECIAL, and
// so does a lone backslash at the end. Hex takes one or two digits: \x4g gives byte 0x04 followed
// by g, while \xz has no digit and stays as it is.
TEST(string_unescape, decodes_the_chosen_classes) {
  struct {
    const char* in;
    unsigned flags;
    const char* out;
  } cases[] = {
      {"a\\tb\\n", orv::UNESCAPE_SPACE, "a\tb\n"},
      {"\\101\\60\\7x", orv::UNESCAPE_OCTAL, "A0\ax"},
      {"\\x41\\x4g\\xz", orv::UNESCAPE_HEX, "A\x04g\\xz"},
      {"\\\"\\\\\\a\\e", orv::UNESCAPE_SPECIAL, "\"\\\a\x1b"},
      {"\\t\\q", orv::UNESCAPE_SPECIAL, "\\t\\q"},
      {"\\n\\101\\x42\\\\", orv::UNESCAPE_ANY, "\nAB\\"},
      {"end\\", orv::UNESCAPE_ANY, "end\\"},
  };
  for (auto& c : cases) {
    char src[64], dst[64];
    // Each input has to fit in 64 bytes with its terminator, since strcpy checks nothing.
    strcpy(src, c.in);
    int n = orv::string_unescape(src, dst, sizeof(dst), c.flags);
    EXPECT_STREQ(dst, c.out) << c.in;
    EXPECT_EQ(n, static_cast<int>(strlen(c.out))) << c.in;
  }
  char src[] = "abcdef", dst[4];
  // A size of 4 leaves room for three characters and the terminator, and the return value counts
  // the characters without it.
  EXPECT_EQ(orv::string_unescape(src, dst, sizeof(dst), 0), 3);
  EXPECT_STREQ(dst, "abc");
}

// The value shown is size times blk, so 8 blocks of 512 give 4096 bytes or 4.00 KiB. Rounding can
// carry into the leading digit: 1999 becomes 2.00 kB. The product may exceed 64 bits: 2^33 times
// 2^33 is 2^66, which is 64 EiB, and the largest pair gives about 340 times 10^36, beyond the last
// unit name, hence UNK.
TEST(string_get_size, three_significant_digits_in_either_unit) {
  struct {
    unsigned long long size, blk;
    orv::string_size_units units;
    const char* text;
  } cases[] = {
      {1000, 1, orv::STRING_UNITS_10, "1.00 kB"}, {1024, 1, orv::STRING_UNITS_2, "1.00 KiB"},
      {0, 512, orv::STRING_UNITS_10, "0 B"},      {5, 0, orv::STRING_UNITS_10, "0 B"},
      {999, 1, orv::STRING_UNITS_10, "999 B"},     {1, 1, orv::STRING_UNITS_2, "1.00 B"},
      {1536, 1, orv::STRING_UNITS_2, "1.50 KiB"},  {12345, 1, orv::STRING_UNITS_10, "12.3 kB"},
      {123456, 1, orv::STRING_UNITS_10, "123 kB"}, {1999, 1, orv::STRING_UNITS_10, "2.00 kB"},
      {8, 512, orv::STRING_UNITS_2, "4.00 KiB"},   {1ULL << 40, 1, orv::STRING_UNITS_2, "1.00 TiB"},
      {1ULL << 33, 1ULL << 33, orv::STRING_UNITS_2, "64.0 EiB"},
      {~0ULL, ~0ULL, orv::STRING_UNITS_10, "340 UNK"},
  };
  for (auto& c : cases) {
    char buf[32];
    orv::string_get_size(c.size, c.blk, c.units, buf, sizeof(buf));
    EXPECT_STREQ(buf, c.text) << c.size << " x " << c.blk;
  }
}

TEST(hex_digits, convert_both_ways_and_refuse_bad_characters) {
  EXPECT_EQ(orv::hex_to_bin('0'), 0);
  EXPECT_EQ(orv::hex_to_bin('a'), 10);
  EXPECT_EQ(orv::hex_to_bin('F'), 15);
  // The three refused characters sit right next to the accepted ranges: g follows f, ':' follows 9
  // and '@' precedes A.
  EXPECT_EQ(orv::hex_to_bin('g'), -1);
  EXPECT_EQ(orv::hex_to_bin(':'), -1);
  EXPECT_EQ(orv::hex_to_bin('@'), -1);
  orv::u8 out[3] = {};
  // The count is in output bytes, so 3 consumes six digits, and upper and lower case may be mixed.
  EXPECT_EQ(orv::hex2bin(out, "00ffA5", 3), 0);
  EXPECT_EQ(out[1], 0xff);
  EXPECT_EQ(out[2], 0xa5);
  EXPECT_EQ(orv::hex2bin(out, "0z", 1), -22);
  char text[8] = "#######";
  // The result points just past the last digit, and no terminator is added: the seventh character
  // is still '#'.
  EXPECT_EQ(orv::bin2hex(text, "\x01\xab\xff", 3), text + 6);
  EXPECT_EQ(std::string(text, 7), "01abff#");
}

std::string row(const void* buf, size_t len, int rowsize, int groupsize, bool ascii, size_t linebuflen = 200,
                int* ret = nullptr) {
  char line[200];
  memset(line, '#', sizeof(line));
  int n = orv::hex_dump_to_buffer(buf, len, rowsize, groupsize, line, linebuflen, ascii);
  if (ret) *ret = n;
  // A terminator must lie within linebuflen, which may not exceed the 200 bytes of line. A size of
  // 0 leaves no room for one, so that case calls the function directly.
  EXPECT_NE(memchr(line, 0, linebuflen), nullptr);
  return line;
}

TEST(hex_dump_to_buffer, rows_of_the_documented_layouts) {
  const unsigned char four[] = {0x41, 0x42, 0x00, 0xff};
  int n;
  // The text column starts at a fixed place, however few bytes the row holds: 16 bytes at 3
  // characters each plus 1 is 49. The hex part fills 11 of these, the rest is spaces, and four
  // text characters bring the length to 53.
  EXPECT_EQ(row(four, 4, 16, 1, true, 200, &n), "41 42 00 ff" + std::string(49 - 11, ' ') + "AB..");
  EXPECT_EQ(n, 53);
  // Groups print as whole numbers, so on a little-endian machine 41 42 00 ff reads ff004241. Four
  // groups of 8 digits, each with a space, plus 1 put the text column at 37.
  EXPECT_EQ(row(four, 4, 16, 4, true, 200, &n), "ff004241" + std::string(37 - 8, ' ') + "AB..");
  EXPECT_EQ(row(four, 4, 16, 2, false, 200, &n), "4241 ff00");
  EXPECT_EQ(n, 9);
  const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(row(six, 6, 16, 4, false), "01 02 03 04 05 06");  // 4 does not divide 6
  unsigned char twenty[20];
  for (int i = 0; i < 20; ++i) twenty[i] = static_cast<unsigned char>('a' + i);
  std::string r = row(twenty, 20, 20, 1, true);  // row size 20 becomes 16
  EXPECT_EQ(r.substr(0, 47), "61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70");
  EXPECT_EQ(r.substr(49), "abcdefghijklmnop");
  const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(row(eight, 8, 32, 8, false), "0807060504030201");
  EXPECT_EQ(row(eight, 8, 16, 3, false), "01 02 03 04 05 06 07 08");  // not a power of two
  EXPECT_EQ(row(eight, 0, 16, 1, true, 200, &n), "");
  EXPECT_EQ(n, 0);
}

TEST(hex_dump_to_buffer, a_short_line_buffer_is_cut_and_reports_the_needed_length) {
  const unsigned char four[] = {0x41, 0x42, 0x00, 0xff};
  int n;
  // Six bytes hold five characters and the terminator, but the return value is still that of the
  // uncut row.
  EXPECT_EQ(row(four, 4, 16, 1, true, 6, &n), "41 42");
  EXPECT_EQ(n, 49 + 4);
  EXPECT_EQ(row(four, 4, 16, 1, false, 5, &n), "41 4");
  EXPECT_EQ(n, 11);
  // The nine characters need ten bytes, so the last digit is lost. A return value equal to the
  // size therefore already means the row was cut.
  EXPECT_EQ(row(four, 4, 16, 2, false, 9, &n), "4241 ff0");
  EXPECT_EQ(n, 9);
  char line[4] = {'#', '#', '#', '#'};
  // With size 0 not even a terminator is written, yet the needed length is reported.
  EXPECT_EQ(orv::hex_dump_to_buffer(four, 4, 16, 1, line, 0, false), 11);
  EXPECT_EQ(line[0], '#');
}

TEST(uuid, validation_parsing_and_generation) {
  on_machine([&] {
    const char* good = "00010203-0405-0607-0809-0a0b0c0d0e0f";
    EXPECT_TRUE(orv::uuid_is_valid(good));
    // The text still has 36 characters; only the first dash has moved, from position 8 to 9.
    EXPECT_FALSE(orv::uuid_is_valid("000102030-405-0607-0809-0a0b0c0d0e0f"));  // "-" at 9
    EXPECT_FALSE(orv::uuid_is_valid("00010203-0405-0607-0809-0a0b0c0d0e0g"));
    EXPECT_FALSE(orv::uuid_is_valid("00010203-0405-0607-0809-0a0b0c0d0e0"));
    orv::uuid_t u;
    ASSERT_EQ(orv::uuid_parse(good, &u), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(u.b[i], i);
    orv::guid_t g;
    ASSERT_EQ(orv::guid_parse(good, &g), 0);
    // A GUID stores its first three fields in little-endian order, so 00010203 becomes 3, 2, 1, 0,
    // while the last eight bytes keep the order of the text.
    const orv::u8 guid_bytes[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(memcmp(g.b, guid_bytes, 16), 0);
    EXPECT_EQ(orv::uuid_parse("nonsense", &u), -22);
    // The generated values are random, so only their fixed bits can be checked: version 4 in the
    // upper half of one byte and the variant bits 10 at the top of byte 8.
    for (int i = 0; i < 8; ++i) {
      orv::uuid_gen(&u);
      EXPECT_EQ(u.b[6] & 0xf0, 0x40);
      EXPECT_EQ(u.b[8] & 0xc0, 0x80);
      orv::guid_gen(&g);
      // The version moves to byte 7 here, because the third field of a GUID has its two bytes
      // swapped.
      EXPECT_EQ(g.b[7] & 0xf0, 0x40);
      EXPECT_EQ(g.b[8] & 0xc0, 0x80);
      unsigned char r[16];
      orv::generate_random_uuid(r);
      EXPECT_EQ(r[6] & 0xf0, 0x40);
      orv::generate_random_guid(r);
      EXPECT_EQ(r[7] & 0xf0, 0x40);
    }
  });
}

TEST(time64_to_tm, documented_dates) {
  orv::tm t;
  orv::time64_to_tm(0, 0, &t);
  EXPECT_EQ(t.tm_year, 70);
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_wday, 4);
  EXPECT_EQ(t.tm_yday, 0);
  // This is midnight of 2000-02-29: months count from 0, and 31 days of January plus 28 of
  // February make it day 59 of the year.
  orv::time64_to_tm(951782400, 0, &t);
  EXPECT_EQ(t.tm_mon, 1);
  EXPECT_EQ(t.tm_mday, 29);
  EXPECT_EQ(t.tm_yday, 59);
  // Times before 1970 have to round down to the earlier day; rounding towards zero would leave -1
  // on 1970-01-01.
  orv::time64_to_tm(-1, 0, &t);
  EXPECT_EQ(t.tm_year, 69);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 23);
  EXPECT_EQ(t.tm_min, 59);
  EXPECT_EQ(t.tm_sec, 59);
  EXPECT_EQ(t.tm_wday, 3);
  orv::time64_to_tm(0, -1, &t);  // the offset moves across the day
  EXPECT_EQ(t.tm_year, 69);
  EXPECT_EQ(t.tm_yday, 364);
  // 86399 plus 259203 is 345602, which is four whole days and 2 seconds after 1970-01-01.
  orv::time64_to_tm(86399, 86401 * 3, &t);
  EXPECT_EQ(t.tm_mday, 5);
  EXPECT_EQ(t.tm_sec, 2);
}

TEST(time64_to_tm, agrees_with_a_day_by_day_calendar_from_1900_to_2100) {
  // The calendar walked one day at a time from 1900-01-01, a Monday, with a
  // second that moves through the day and offsets of -3 to +3 hours.
  int year = 1900, mon = 0, mday = 1, yday = 0, wday = 1;
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900-01-01 lies 25567 days before 1970-01-01. The span contains 1900 and 2100, which are not
  // leap years, and 2000, which is.
  for (long long day = -25567, k = 0; year <= 2100; ++day, ++k) {
    int sod = static_cast<int>((k * 3607) % 86400);
    int offset = static_cast<int>((k % 7) - 3) * 3600;
    long long secs = day * 86400 + sod - offset;  // offset brings it back to this day
    orv::tm t;
    orv::time64_to_tm(secs, offset, &t);
    ASSERT_EQ(t.tm_year, year - 1900) << secs;
    ASSERT_EQ(t.tm_mon, mon) << secs;
    ASSERT_EQ(t.tm_mday, mday) << secs;
    ASSERT_EQ(t.tm_yday, yday) << secs;
    ASSERT_EQ(t.tm_wday, wday) << secs;
    ASSERT_EQ(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec, sod) << secs;
    // A 32-bit time_t cannot hold dates as early as 1900, so the host comparison needs the 64-bit
    // type.
    if (sizeof(time_t) == 8) {  // the host's calendar too, where it reaches
      // gmtime_r knows no offset, so it is added beforehand to reach the same local day and
      // second.
      time_t hs = static_cast<time_t>(secs + offset);
      struct ::tm h;
      ASSERT_NE(gmtime_r(&hs, &h), nullptr);
      ASSERT_EQ(t.tm_year, h.tm_year);
      ASSERT_EQ(t.tm_yday, h.tm_yday);
      ASSERT_EQ(t.tm_wday, h.tm_wday);
      ASSERT_EQ(t.tm_sec, h.tm_sec);
    }
    wday = (wday + 1) % 7;
    ++yday;
    // The comparison adds 1 to the limit for February in a leap year, so the 29th is kept there
    // and March starts a day later.
    if (++mday > mdays[mon] + (mon == 1 && leap(year))) {
      mday = 1;
      if (++mon == 12) {
        mon = 0;
        yday = 0;
        ++year;
      }
    }
  }
}

TEST(quotable, escapes_control_quote_and_backslash_as_hex) {
  on_machine([&] {
    char* q = orv::kstrdup_quotable("a\tb\"c\\d\ne", orv::GFP_KERNEL);
    ASSERT_NE(q, nullptr);
    // The backslash is escaped as well, so a \x in the result can only come from an escape.
    EXPECT_STREQ(q, "a\\x09b\\x22c\\x5cd\\x0ae");
    orv::kfree(q);
    EXPECT_EQ(orv::kstrdup_quotable(nullptr, orv::GFP_KERNEL), nullptr);
    // Unlike the plain string, a null file or command line yields a real allocated string, which
    // the caller has to free.
    char* f = orv::kstrdup_quotable_file(nullptr, orv::GFP_KERNEL);
    EXPECT_STREQ(f, "<unknown>");
    orv::kfree(f);
    char* c = orv::kstrdup_quotable_cmdline(nullptr, orv::GFP_KERNEL);
    EXPECT_STREQ(c, "");
    orv::kfree(c);
    char** arr = static_cast<char**>(orv::kmalloc(2 * sizeof(char*), orv::GFP_KERNEL));
    arr[0] = orv::kstrdup("x", orv::GFP_KERNEL);
    arr[1] = orv::kstrdup("y", orv::GFP_KERNEL);
    // This call releases the two strings along with the array, so nothing here may be freed again.
    // The next line passes a null array with a nonzero count, which has to be tolerated.
    orv::kfree_strarray(arr, 2);
    orv::kfree_strarray(nullptr, 3);
  });
}

TEST(memcpy_and_pad, copies_then_pads_or_cuts) {
  char d[6];
  orv::memcpy_and_pad(d, 6, "abc", 3, '.');
  EXPECT_EQ(std::string(d, 6), "abc...");
  // With a destination smaller than the source only two bytes are copied and no padding is added.
  orv::memcpy_and_pad(d, 2, "xyz", 3, '.');
  EXPECT_EQ(std::string(d, 2), "xy");
}

}  // namespace
