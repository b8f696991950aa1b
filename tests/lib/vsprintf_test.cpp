// The formatter against the host C library for the conversions both share,
// and the places where this formatter is specified to differ.
#include <gtest/gtest.h>

#include "tests/lib/on_machine.h"
#include <limits.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"
#include "include/kernel/slab.h"

namespace {

// Each call also checks that the returned length matches the stored text, so results must fit in
// 511 characters and hold no NUL character.
template <typename... A>
std::string orv_fmt(const char* fmt, A... args) {
  char buf[512];
  int n = orv::snprintf(buf, sizeof(buf), fmt, args...);
  EXPECT_EQ(n, static_cast<int>(::strlen(buf))) << fmt;
  return buf;
}

template <typename... A>
std::string host_fmt(const char* fmt, A... args) {
  char buf[512];
  ::snprintf(buf, sizeof(buf), fmt, args...);
  return buf;
}

#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-zero-length"

// The arguments are expanded twice, once per formatter, so they must have no side effects. At
// least one is needed after the format, or a stray comma is left in both calls.
#define EXPECT_LIKE_HOST(fmt, ...) EXPECT_EQ(orv_fmt(fmt, __VA_ARGS__), host_fmt(fmt, __VA_ARGS__)) << "format " << fmt

// No entry combines the 0 flag with a precision, since the two formatters disagree there.
const char* const kIntFormats[] = {
    "%d", "%i", "%u", "%x", "%X", "%o", "%5d", "%-5d|", "%05d", "%+d", "% d", "%+5d", "%-+5d|",
    "%.3d", "%8.3d", "%-8.3d|", "%#x", "%#X", "%#o", "%#10x", "%#-10x|", "%#010x",
    "%2d", "%+.0d", "%3u", "%-3u|", "%010u", "%.10u", "%#.5x", "% 05d",
};

TEST(vsnprintf_like_host, int_conversions_of_every_flag_width_and_precision) {
  const int values[] = {0, 1, -1, 7, -42, 100, 255, 4096, INT_MAX, INT_MIN, 123456789, -987654321};
  for (const char* f : kIntFormats)
    for (int v : values) {
      // The alternate hexadecimal form of 0 and precision 0 of 0 differ (below).
      if (v == 0 && ((::strchr(f, '#') && (::strchr(f, 'x') || ::strchr(f, 'X'))) || ::strstr(f, ".0d"))) continue;
      EXPECT_LIKE_HOST(f, v);
    }
}

TEST(vsnprintf_like_host, integers_of_every_size_and_base) {
  // Many values sit next to a type's limit, so narrowing shows: 128 under %hhd prints -128, 65537
  // under %hd prints 1, and 4294967296 passed as int becomes 0.
  const long long values[] = {0, 1, -1, 127, 128, 255, 256, -129, 32767, 32768, 65535, 65537,
                              INT_MAX, INT_MIN, UINT_MAX, 99999999, 100000000, 4294967296LL,
                              1234567890123LL, 9999999999999999LL, 10000000000000000LL,
                              LLONG_MAX, LLONG_MIN};
  const char* const fmts[] = {"%lld", "%lli", "%llu", "%llx", "%llX", "%llo", "%Lu",
                              "%hhd", "%hhu", "%hhx", "%hd", "%hu", "%hx", "%d", "%u", "%x", "%o",
                              "%ld", "%lu", "%lx", "%zu", "%zx", "%zd", "%25lld", "%-25llu|", "%025llx",
                              "%.20llu", "%#llo", "%+lld", "% lld"};
  for (const char* f : fmts)
    for (long long v : values) {
      std::string ff = f;
      // The argument's type must match what the conversion reads, or the variable arguments are
      // misread. The check for ll comes before the one for l because %lld contains both.
      if (ff.find("ll") != std::string::npos || ff.find("L") != std::string::npos)
        EXPECT_LIKE_HOST(f, v);
      else if (ff.find('l') != std::string::npos)
        EXPECT_LIKE_HOST(f, static_cast<long>(v));
      else if (ff.find('z') != std::string::npos)
        EXPECT_LIKE_HOST(f, static_cast<size_t>(v));
      else
        EXPECT_LIKE_HOST(f, static_cast<int>(v));
    }
}

TEST(vsnprintf_like_host, every_decimal_length_round_trips) {
  // The decimal conversion has a short path below 10^8 and a 64-bit path.
  unsigned long long v = 1;
  for (int digits = 1; digits <= 20; ++digits, v *= 10) {
    // v is a power of ten, and v * 9 + (v - 1) is the largest number with the same digit count:
    // 100 gives 99, 100, 101 and 999. In the 20-digit round the sum wraps, which is defined for
    // unsigned types and hands the same value to both formatters.
    for (unsigned long long x : {v - 1, v, v + 1, v * 9 + (v - 1)}) EXPECT_LIKE_HOST("%llu", x);
  }
  EXPECT_LIKE_HOST("%llu", ~0ULL);
  // The sequence is fixed, so a failure repeats. Shifting by i % 64 mixes long and short numbers.
  for (uint64_t x = 0x9e3779b97f4a7c15ULL, i = 0; i < 2000; ++i, x = x * 6364136223846793005ULL + 1442695040888963407ULL) {
    EXPECT_LIKE_HOST("%llu", static_cast<unsigned long long>(x >> (i % 64)));
    EXPECT_LIKE_HOST("%u", static_cast<unsigned>(x >> 32));
  }
}

TEST(vsnprintf_like_host, characters_strings_and_percent) {
  EXPECT_LIKE_HOST("%c", 'a');
  EXPECT_LIKE_HOST("%5c|", 'b');
  EXPECT_LIKE_HOST("%-5c|", 'c');
  EXPECT_LIKE_HOST("[%s]", "hello");
  EXPECT_LIKE_HOST("[%10s]", "ab");
  EXPECT_LIKE_HOST("[%-10s]", "ab");
  EXPECT_LIKE_HOST("[%.3s]", "abcdef");
  EXPECT_LIKE_HOST("[%8.3s]", "abcdef");
  EXPECT_LIKE_HOST("[%-8.3s]", "abcdef");
  EXPECT_LIKE_HOST("[%.0s]", "abc");
  EXPECT_LIKE_HOST("[%.10s]", "abc");
  EXPECT_LIKE_HOST("[%*s]", 6, "ab");
  // A negative width argument means left alignment with its absolute value: -6 gives ab followed
  // by four spaces.
  EXPECT_LIKE_HOST("[%*s]", -6, "ab");
  EXPECT_LIKE_HOST("[%.*s]", 2, "abc");
  EXPECT_LIKE_HOST("[%*.*s]", 5, 1, "abc");
  EXPECT_LIKE_HOST("100%% %s", "done");
  EXPECT_LIKE_HOST("%*d|", -4, 1);
  EXPECT_LIKE_HOST("%s=%d, %s=%u (%x)", "a", -3, "b", 4000000000u, 0xbeefu);
}

// --- Where the formatter differs from the C library -------------------------

TEST(vsnprintf_differs, bad_string_pointers_print_error_texts) {
  EXPECT_EQ(orv_fmt("%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(orv_fmt("%.3s", static_cast<const char*>(nullptr)), "(nu");
  EXPECT_EQ(orv_fmt("%10s|", static_cast<const char*>(nullptr)), "    (null)|");
  // Small addresses such as 16 and 4095, and error values, which lie at the top of the address
  // space, must yield a text without being read.
  EXPECT_EQ(orv_fmt("%s", reinterpret_cast<const char*>(16)), "(efault)");
  EXPECT_EQ(orv_fmt("%s", orv::ERR_PTR<const char>(-5)), "(efault)");
  EXPECT_EQ(orv_fmt("%.2s", reinterpret_cast<const char*>(4095)), "(e");
}

TEST(vsnprintf_differs, zero_precision_and_alternate_zero_still_print_digits) {
  on_machine([&] {
    // C prints nothing for precision 0 of 0 and a bare 0 for %#x of 0; here a digit and the 0x
    // prefix appear.
    EXPECT_EQ(orv_fmt("%.0d", 0), "0");
    EXPECT_EQ(orv_fmt("%#x", 0), "0x0");
    EXPECT_EQ(orv_fmt("%#X", 255), "0XFF");
    EXPECT_EQ(orv_fmt("%#o", 0), "0");
    EXPECT_EQ(orv_fmt("%#o", 8), "010");
    // C would treat the negative precision as absent and print abc.
    EXPECT_EQ(orv_fmt("%.*s|", -1, "abc"), "|");  // a negative precision argument is 0
  });
}

TEST(vsnprintf_differs, zero_padding_holds_with_a_precision_and_octal_always_gets_its_zero) {
  // C drops the 0 flag once a precision is given and would pad with spaces; here zeros fill the
  // width, after the sign for -42. The - flag still wins over 0.
  EXPECT_EQ(orv_fmt("%08.3d", 7), "00000007");
  EXPECT_EQ(orv_fmt("%08.3d", -42), "-0000042");
  EXPECT_EQ(orv_fmt("%-08.3d|", 7), "007     |");
  // C adds no further zero when the precision already supplies one, giving 00007; here the octal
  // prefix comes on top, giving six digits.
  EXPECT_EQ(orv_fmt("%#.5o", 7), "000007");
  EXPECT_EQ(orv_fmt("%#10x", 0), "       0x0");
}

TEST(vsnprintf_differs, pointer_difference_is_sign_extended_to_64_bits) {
  // Sixteen digits are expected even where ptrdiff_t has 32 bits: the value is widened with its
  // sign before conversion.
  EXPECT_EQ(orv_fmt("%tx", static_cast<ptrdiff_t>(-1)), "ffffffffffffffff");
  EXPECT_EQ(orv_fmt("%td", static_cast<ptrdiff_t>(-5)), "-5");
  EXPECT_EQ(orv_fmt("%zd", static_cast<size_t>(-5)), "-5");
  EXPECT_EQ(orv_fmt("%zu", static_cast<size_t>(5)), "5");
}

TEST(vsnprintf_differs, invalid_conversion_stops_the_output) {
  on_machine([&] {
    // Text before the bad conversion stays and everything after it is dropped, here def. orv_fmt
    // also confirms that the returned length is 3.
    EXPECT_EQ(orv_fmt("abc%fdef", 1.0), "abc");
    EXPECT_EQ(orv_fmt("abc%ndef", nullptr), "abc");
    EXPECT_EQ(orv_fmt("abc%"), "abc");
    EXPECT_EQ(orv_fmt("abc%-"), "abc");
    EXPECT_EQ(orv_fmt("%d%jd%d", 1, 2, 3), "1");  // "j" is no qualifier here
    EXPECT_EQ(orv_fmt("%d %Zd", 1, 2), "1 ");
    EXPECT_EQ(orv_fmt("%d %qd", 1, 2), "1 ");
  });
}

TEST(vsnprintf_differs, width_and_precision_arguments_are_clamped) {
  on_machine([&] {
    // With a null buffer and size 0 the call only measures, so huge widths need no memory. The
    // limits are 2^23 - 1 for width and 2^15 - 1 for precision, and a negative width is clamped by
    // magnitude.
    EXPECT_EQ(orv::snprintf(nullptr, 0, "%*d", 10000000, 1), 8388607);
    EXPECT_EQ(orv::snprintf(nullptr, 0, "%*d", -10000000, 1), 8388607);
    EXPECT_EQ(orv::snprintf(nullptr, 0, "%.*d", 100000, 1), 32767);
    // Literal digits keep their low 24 (width) or 16 (precision) bits.
    EXPECT_EQ(orv_fmt("%.65537d", 5), "5");
    EXPECT_EQ(orv_fmt("%.40000d", 5), "5");  // wraps negative, becomes 0
    // 16777219 is 2^24 + 3, so width 3 is left.
    EXPECT_EQ(orv::snprintf(nullptr, 0, "%16777219d", 5), 3);
  });
}

// --- Sizes, truncation and the return values --------------------------------

TEST(vsnprintf_bounds, truncates_and_returns_the_full_length) {
  char buf[8];
  ::memset(buf, 'x', sizeof(buf));
  // The return value is the length the whole text needs, while four letters and the terminator are
  // stored; byte 5 must stay untouched.
  EXPECT_EQ(orv::snprintf(buf, 5, "%s", "abcdefgh"), 8);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], 'x');
  // scnprintf returns the characters actually stored, without the terminator, which allows adding
  // it to a write position.
  EXPECT_EQ(orv::scnprintf(buf, 5, "%s", "abcdefgh"), 4);
  ::memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(orv::snprintf(buf, 0, "%s", "abcdefgh"), 8);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(orv::scnprintf(buf, 0, "%s", "abcdefgh"), 0);
  EXPECT_EQ(orv::snprintf(nullptr, 0, "%d-%s", 12345, "xy"), 8);
  EXPECT_EQ(orv::scnprintf(buf, sizeof(buf), "%d", 42), 2);
  EXPECT_EQ(orv::snprintf(buf, 1, "abc"), 3);
  EXPECT_STREQ(buf, "");
}

TEST(vsnprintf_bounds, every_cut_stores_exactly_size_bytes) {
  // Written out by hand so that the formatter is not compared with itself. Its 29 characters need
  // size 30, so the loop up to 31 covers every cut and two sizes that fit.
  const std::string full = "[  -1234|0x00ff|ab        |%]";
  for (size_t size = 0; size <= full.size() + 2; ++size) {
    char buf[64];
    ::memset(buf, '#', sizeof(buf));
    int n = orv::snprintf(buf, size, "[%7d|%#06x|%-10s|%%]", -1234, 255, "ab");
    EXPECT_EQ(n, static_cast<int>(full.size()));
    if (size) EXPECT_EQ(std::string(buf), full.substr(0, size - 1));
    for (size_t i = size; i < sizeof(buf); ++i) ASSERT_EQ(buf[i], '#') << "size " << size;
  }
}

TEST(vsnprintf_bounds, size_above_int_max_writes_nothing) {
  on_machine([&] {
    char buf[4] = {'x', 'x', 'x', 'x'};
    // The cast comes before the addition, since INT_MAX + 1 would overflow int.
    EXPECT_EQ(orv::snprintf(buf, static_cast<size_t>(INT_MAX) + 1, "abc"), 0);
    EXPECT_EQ(buf[0], 'x');
  });
}

TEST(vsnprintf_bounds, sprintf_and_vsprintf_format_whole) {
  char buf[64];
  EXPECT_EQ(orv::sprintf(buf, "%s-%04d", "id", 7), 7);
  EXPECT_STREQ(buf, "id-0007");
}

TEST(kasprintf, allocates_the_formatted_text) {
  on_machine([&] {
    char* p = orv::kasprintf(orv::GFP_KERNEL, "card%d-crtc%d", 0, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "card0-crtc3");
    orv::kfree(p);
  });
}

const char* const_copy(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const char* r = orv::kvasprintf_const(orv::GFP_KERNEL, fmt, ap);
  va_end(ap);
  return r;
}

TEST(kasprintf, const_form_copies_plain_formats_and_lone_percent_s) {
  on_machine([&] {
    const char* a = const_copy("plain 100%% text");  // has "%": formatted
    EXPECT_STREQ(a, "plain 100% text");
    const char* b = const_copy("no percent");
    EXPECT_STREQ(b, "no percent");
    const char* c = const_copy("%s", "%d stays");
    EXPECT_STREQ(c, "%d stays");
    const char* d = const_copy("%s-%d", "x", 1);
    EXPECT_STREQ(d, "x-1");
    for (const char* p : {a, b, c, d}) orv::kfree_const(p);
  });
}

// --- Plain pointers and the key --------------------------------------------

TEST(pointer_plain, prints_ptrval_until_the_key_is_drawn_then_a_stable_hash) {
  on_machine([&] {
    int object;
    // These checks must come before initialize_ptr_random: without a key there is nothing to hash
    // with, and the placeholder ignores the width of 20.
    EXPECT_EQ(orv_fmt("%p", &object), "(ptrval)");
    EXPECT_EQ(orv_fmt("%pK", &object), "(ptrval)");
    EXPECT_EQ(orv_fmt("%20p|", &object), "(ptrval)|");
    unsigned long h = 0x55;
    // -11 is -EAGAIN; the output parameter keeps its old value on failure.
    EXPECT_EQ(orv::ptr_to_hashval(&object, &h), -11);
    EXPECT_EQ(h, 0x55u);

    EXPECT_EQ(orv::initialize_ptr_random(), 0);
    std::string first = orv_fmt("%p", &object);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(orv_fmt("%p", &object), first);
    EXPECT_EQ(orv_fmt("%pK", &object), first);
    ASSERT_EQ(orv::ptr_to_hashval(&object, &h), 0);
    EXPECT_EQ(orv_fmt("%08lx", h), first);
    // The hash is not the address.
    EXPECT_NE(first, orv_fmt("%px", &object));
    // Another key gives other digits.
    orv::initialize_ptr_random();
    EXPECT_NE(orv_fmt("%p", &object), first);
  });
}

TEST(pointer_plain, null_and_error_pointers_are_not_hashed) {
  on_machine([&] {
    orv::initialize_ptr_random();
    EXPECT_EQ(orv_fmt("%p", nullptr), "00000000");
    EXPECT_EQ(orv_fmt("%px", reinterpret_cast<void*>(0x1234)), "00001234");
    // An explicit width replaces the default zero padding to eight digits with spaces.
    EXPECT_EQ(orv_fmt("%12px|", reinterpret_cast<void*>(0x1234)), "        1234|");
    std::string err = orv_fmt("%p", orv::ERR_PTR(-12));
    EXPECT_EQ(err, sizeof(void*) == 4 ? "fffffff4" : "fffffffffffffff4");
  });
}

TEST(pointer_plain, letters_after_the_extension_are_consumed) {
  on_machine([&] {
    orv::initialize_ptr_random();
    int object;
    std::string h = orv_fmt("%p", &object);
    EXPECT_EQ(orv_fmt("%pabc|", &object), orv_fmt("%pa|", &object));
    // Letters and digits directly after %p are swallowed, ZZ9 here, and an unknown extension
    // prints the plain hash. Output resumes at the space.
    EXPECT_EQ(orv_fmt("[%pZZ9 x]", &object), "[" + h + " x]");
  });
}

}  // namespace
