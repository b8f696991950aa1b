// The pointer extensions of the formatter: what each prints, exactly.
#include <gtest/gtest.h>

#include "tests/lib/on_machine.h"
#include <string.h>

#include <string>

#include "include/kernel/dcache.h"
#include "include/kernel/inet.h"
#include "include/kernel/ioport.h"
#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"
#include "include/kernel/time64.h"

#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

namespace {

// Formats one pointer extension at a time and compares the whole text, including the error texts
// for unknown letters and null pointers. F does the work for nearly all cases: it prints into a
// local buffer, checks that the returned length matches the text and hands back a string. nested
// and nested2 go through it too, wrapping a format and its arguments in a va_format record for
// %pV. Cases whose output is cut or contains a NUL byte call snprintf directly, because the length
// check in F would reject them.
template <typename... A>
std::string F(const char* fmt, A... args) {
  char buf[1024];
  int n = orv::snprintf(buf, sizeof(buf), fmt, args...);
  EXPECT_EQ(n, static_cast<int>(::strlen(buf))) << fmt;
  return buf;
}

// The number only becomes a pointer value to print; nothing lies at such an address, so it may be
// used only with formats that do not read through the pointer.
const void* P(uintptr_t v) { return reinterpret_cast<const void*>(v); }

TEST(pointer_symbol, prints_the_address_as_eight_hex_digits_ignoring_width) {
  EXPECT_EQ(F("%ps", P(4096)), "0x00001000");
  // The text is ten characters long, so a width of 20 would put ten spaces in front of it if it
  // were honoured.
  EXPECT_EQ(F("%20ps|", P(4096)), "0x00001000|");
  EXPECT_EQ(F("%pS", P(0xc0ffee)), "0x00c0ffee");
  EXPECT_EQ(F("%pB", P(0)), "0x00000000");
}

TEST(pointer_hex_string, separators_width_and_limits) {
  const unsigned char b[] = {0x01, 0x02, 0x0a, 0xff};
  // The width here is the number of bytes to read, not a field width, so the array must hold at
  // least that many.
  EXPECT_EQ(F("%*ph", 4, b), "01 02 0a ff");
  EXPECT_EQ(F("%*phC", 4, b), "01:02:0a:ff");
  EXPECT_EQ(F("%*phD", 4, b), "01-02-0a-ff");
  EXPECT_EQ(F("%*phN", 4, b), "01020aff");
  EXPECT_EQ(F("%ph", b), "01");           // no width: one byte
  EXPECT_EQ(F("%3ph", b), "01 02 0a");    // a literal width counts bytes too
  EXPECT_EQ(F("[%*ph]", 0, nullptr), "[]");  // width 0: the pointer is not even checked
  // With a nonzero count a null pointer is caught and named instead of read.
  EXPECT_EQ(F("%*ph", 4, nullptr), "(null)");
  unsigned char big[100] = {};
  // Only 64 of the 100 bytes are printed, at two digits each.
  EXPECT_EQ(F("%*phN", 100, big), std::string(128, '0'));  // at most 64 bytes
}

TEST(pointer_bitmap, hexadecimal_groups_and_range_lists) {
  // Two words guarantee 64 bits even where unsigned long has 32. The width in these formats is the
  // number of bits.
  unsigned long all[2] = {~0ul, ~0ul};
  EXPECT_EQ(F("%*pb", 32, all), "ffffffff");
  unsigned long five[1] = {5};
  EXPECT_EQ(F("%*pb", 4, five), "5");
  unsigned long masked[1] = {0xff};
  EXPECT_EQ(F("%*pb", 4, masked), "f");  // bits past the count are not shown
  unsigned long forty[2] = {};
  forty[0] = 1;
  // Bit 39 is placed by word and offset, so the test holds for both word sizes: word 0 bit 39 with
  // 64-bit longs, word 1 bit 7 with 32-bit ones.
  forty[39 / (8 * sizeof(unsigned long))] |= 1ul << (39 % (8 * sizeof(unsigned long)));
  // Groups cover 32 bits each, counted from the low end. The 8 bits left over for the first group
  // take just two digits.
  EXPECT_EQ(F("%*pb", 40, forty), "80,00000001");
  EXPECT_EQ(F("%*pb", 64, all), "ffffffff,ffffffff");
  unsigned long list[1] = {0x387};  // bits 0-2, 7-9
  // Bit 5 has no neighbour, so it is listed as a single number between the two ranges.
  list[0] |= 1ul << 5;
  EXPECT_EQ(F("%*pbl", 16, list), "0-2,5,7-9");
  unsigned long empty[1] = {0};
  EXPECT_EQ(F("[%*pbl]", 16, empty), "[]");
  EXPECT_EQ(F("[%*pb]", 0, nullptr), "[]");
  EXPECT_EQ(F("%*pbl", 64, all), "0-63");
  unsigned long top[2] = {};
  top[0] = 1ul << 3;
  EXPECT_EQ(F("%*pbl", 4, top), "3");  // a run that ends at the last bit
}

TEST(pointer_escaped, classes_chosen_by_letters) {
  const unsigned char b[] = {0x41, 0x0a, 0x01, 0x5c};
  EXPECT_EQ(F("%*pE", 4, b), "A\\n\\001\\");  // default: any and printable pass
  EXPECT_EQ(F("%*pEh", 4, b), "\\x41\\x0a\\x01\\x5c");
  // Adding p lets printable bytes pass before the hex rule, so A and the backslash stay as they
  // are.
  EXPECT_EQ(F("%*pEhp", 4, b), "A\\x0a\\x01\\");
  // Only the space class is active, so 0x01 and the backslash come out raw.
  EXPECT_EQ(F("%*pEs", 4, b), "A\\n\x01\\");
  EXPECT_EQ(F("%*pEo", 2, b), "\\101\\012");
  const unsigned char z[] = {0x00, 0x07};
  EXPECT_EQ(F("%*pEn", 2, z), std::string("\\0\x07"));
  char buf[8];
  // Here the NUL byte passes unescaped and would end the text early for strlen. The length is 1
  // for the NUL and 2 for \a.
  EXPECT_EQ(orv::snprintf(buf, sizeof(buf), "%*pEc", 2, z), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("\0\\a", 3));
  EXPECT_EQ(F("[%*pE]", 0, nullptr), "[]");
}

TEST(pointer_error, names_numbers_and_ordinary_pointers) {
  on_machine([&] {
    EXPECT_EQ(F("%pe", orv::ERR_PTR(-12)), "-ENOMEM");
    // Numbers without a name fall back to signed decimal.
    EXPECT_EQ(F("%pe", orv::ERR_PTR(-520)), "-520");
    EXPECT_EQ(F("%pe", orv::ERR_PTR(-41)), "-41");
    EXPECT_EQ(F("%10pe|", orv::ERR_PTR(-5)), "      -EIO|");
    // The precision counts the minus sign, so three characters leave -EI.
    EXPECT_EQ(F("%.3pe", orv::ERR_PTR(-5)), "-EI");
    EXPECT_EQ(F("%pe", orv::ERR_PTR(-517)), "-EPROBE_DEFER");
    EXPECT_EQ(F("%pe", orv::ERR_PTR(-4095)), "-4095");
    int object;
    orv::initialize_ptr_random();
    // An address that is not an error value prints just as plain %p prints it. The address of
    // object is not known beforehand, so two outputs are compared instead of a literal.
    EXPECT_EQ(F("%pe", &object), F("%p", &object));
  });
}

TEST(pointer_error, name_table_covers_its_ranges) {
  struct {
    int err;
    const char* name;
  } cases[] = {{5, "EIO"}, {-5, "-EIO"}, {1, "EPERM"}, {-40, "-ELOOP"}, {-42, "-ENOMSG"},
               {-57, "-EBADSLT"}, {-59, "-EBFONT"}, {-133, "-EHWPOISON"}, {-512, "-ERESTARTSYS"},
               {519, "ENOPARAM"}, {521, "EBADHANDLE"}, {-530, "-ERECALLCONFLICT"}};
  // The sign carries over into the name: 5 gives EIO and -5 gives -EIO.
  for (auto& c : cases) EXPECT_STREQ(orv::errname(c.err), c.name) << c.err;
  // These numbers are the gaps and outer edges next to named ones: 41 lies between ELOOP and
  // ENOMSG, 134 follows EHWPOISON and 511 precedes ERESTARTSYS.
  for (int unnamed : {0, 41, 58, 134, 511, 520, 531, -41, -520})
    EXPECT_EQ(orv::errname(unnamed), nullptr) << unnamed;
}

TEST(pointer_fourcc, prints_characters_order_and_code) {
  // The characters are read from the lowest byte up: 0x58, 0x52, 0x32, 0x34 are X, R, 2, 4.
  orv::u32 xr24 = 0x34325258;
  EXPECT_EQ(F("%p4cc", &xr24), "XR24 little-endian (0x34325258)");
  // The top bit marks big-endian order and is left out of the last character, so 0xb4 still prints
  // as 4, while the code in parentheses keeps it.
  orv::u32 be = 0x34325258 | 0x80000000u;
  EXPECT_EQ(F("%p4cc", &be), "XR24 big-endian (0xb4325258)");
  // Only 0x41 is printable; 0x7f, 0xff and 0x00 are replaced by dots.
  orv::u32 odd = 0x00ff7f41;
  EXPECT_EQ(F("%p4cc", &odd), "A... little-endian (0x00ff7f41)");
  EXPECT_EQ(F("%p4x", &xr24), "(%p4?)");
  EXPECT_EQ(F("%.4p4cc", &xr24), "XR24");
  EXPECT_EQ(F("%p4cc", nullptr), "(null)");
}

std::string nested(const char* outer, const char* inner, ...) {
  va_list ap;
  va_start(ap, inner);
  // The record holds pointers to the inner format and to ap, so both must stay alive until F has
  // returned; va_end may only follow the formatting.
  orv::va_format vaf = {inner, &ap};
  std::string s = F(outer, &vaf);
  va_end(ap);
  return s;
}

std::string nested2(const char* innermost, ...) {
  va_list ap;
  va_start(ap, innermost);
  orv::va_format in = {innermost, &ap};
  // Two levels are resolved from the inside out: %u gives 7, the middle format makes [mid 7] of it
  // and the outer one adds the angle brackets.
  std::string s = nested("<%pV>", "[%s %pV]", "mid", &in);
  va_end(ap);
  return s;
}

TEST(pointer_nested, formats_the_record_and_counts_its_full_length) {
  // The bar ends the run of letters after %pV; without it the z would be swallowed, as the next
  // case shows.
  EXPECT_EQ(nested("a%pV|z", "%d-%s", 42, "x"), "a42-x|z");
  EXPECT_EQ(nested("a%pVz", "%d", 1), "a1");  // letters after an extension belong to it
  EXPECT_EQ(nested2("%u", 7u), "<[mid 7]>");
  // The inner output's full length counts, also when it is cut.
  char buf[4];
  // The returned length cannot match the text when the output is cut, so this lambda builds its
  // own record and calls snprintf itself.
  auto cut = [&](const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    orv::va_format vaf = {fmt, &ap};
    int n = orv::snprintf(buf, sizeof(buf), "ab%pV-cd", &vaf);
    va_end(ap);
    return n;
  };
  // ab, ten digits and -cd make 15, although the buffer only has room for ab0 and the terminator.
  EXPECT_EQ(cut("%s", "0123456789"), 15);
  EXPECT_STREQ(buf, "ab0");
}

TEST(pointer_uuid, byte_orders_and_case) {
  unsigned char u[16];
  for (int i = 0; i < 16; ++i) u[i] = static_cast<unsigned char>(i);
  // A byte with hex letters is needed to tell the upper-case and lower-case forms apart.
  u[10] = 0xab;
  EXPECT_EQ(F("%pUb", u), "00010203-0405-0607-0809-ab0b0c0d0e0f");
  EXPECT_EQ(F("%pUB", u), "00010203-0405-0607-0809-AB0B0C0D0E0F");
  // The little-endian form swaps the bytes within the first three fields only; the last two groups
  // keep memory order.
  EXPECT_EQ(F("%pUl", u), "03020100-0504-0706-0809-ab0b0c0d0e0f");
  EXPECT_EQ(F("%pUL", u), "03020100-0504-0706-0809-AB0B0C0D0E0F");
  // No letter, or an unknown one, gives the same output as b.
  EXPECT_EQ(F("%pU", u), "00010203-0405-0607-0809-ab0b0c0d0e0f");
  EXPECT_EQ(F("%pUx", u), "00010203-0405-0607-0809-ab0b0c0d0e0f");
}

TEST(pointer_ip, ipv4_forms_and_byte_orders) {
  const unsigned char a[4] = {192, 168, 0, 1};
  EXPECT_EQ(F("%pI4", a), "192.168.0.1");
  // The lower-case i pads each number to three digits.
  EXPECT_EQ(F("%pi4", a), "192.168.000.001");
  EXPECT_EQ(F("%pI4n", a), "192.168.0.1");
  EXPECT_EQ(F("%pI4b", a), "192.168.0.1");
  // On a little-endian machine the host order, like the explicit l, reads the four bytes from last
  // to first.
  EXPECT_EQ(F("%pI4h", a), "1.0.168.192");
  EXPECT_EQ(F("%pI4l", a), "1.0.168.192");
  // The address has 11 characters, so a width of 16 adds five spaces, unlike for symbols, where
  // the width is ignored.
  EXPECT_EQ(F("%16pI4|", a), "     192.168.0.1|");
  EXPECT_EQ(F("%pIx", a), "(%pI?)");
  EXPECT_EQ(F("%pix", a), "(%pi?)");
  EXPECT_EQ(F("%pI4", nullptr), "(null)");
}

// Stores each 16-bit group with its high byte first, as IPv6 addresses lie in memory. The callers'
// arrays are uninitialised, so a list needs exactly eight words to fill all 16 bytes.
void ip6(unsigned char out[16], std::initializer_list<unsigned> words) {
  int i = 0;
  for (unsigned w : words) {
    out[2 * i] = static_cast<unsigned char>(w >> 8);
    out[2 * i + 1] = static_cast<unsigned char>(w);
    ++i;
  }
}

TEST(pointer_ip, ipv6_full_and_rfc5952_compressed_forms) {
  struct {
    std::initializer_list<unsigned> words;
    const char* compressed;
  } cases[] = {
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}, "2001:db8:0:1:1:1:1:1"},  // one zero group stays
      {{0x2001, 0, 0, 1, 0, 0, 0, 1}, "2001:0:0:1::1"},             // the longest run
      {{0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}, "2001:db8::1:0:0:1"},     // the first of equal runs
      {{0x2001, 0xdb8, 0xaaaa, 0xbbbb, 0xcccc, 0xdddd, 0xeeee, 0xabcd}, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:abcd"},
      {{0xfe80, 0, 0, 0, 0x204, 0x61ff, 0xfe9d, 0xf156}, "fe80::204:61ff:fe9d:f156"},
      {{0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}, "::ffff:192.0.2.1"},  // IPv4-mapped
      {{0xfe80, 0, 0, 0, 0, 0x5efe, 0xc000, 0x0221}, "fe80::5efe:192.0.2.33"},  // ISATAP
      {{0xfe80, 0, 0, 0, 0x200, 0x5efe, 0xc000, 0x0221}, "fe80::200:5efe:192.0.2.33"},
      {{0, 0, 0, 0, 0, 0, 0xc000, 0x0201}, "::c000:201"},  // IPv4-compatible is plain
  };
  for (auto& c : cases) {
    unsigned char a[16];
    ip6(a, c.words);
    // In 2001:0:0:1::1 the run of three zero groups is shortened and the earlier run of two stays.
    // In the IPv4 endings each byte becomes one number: 0xc000 and 0x0221 give 192.0.2.33.
    EXPECT_EQ(F("%pI6c", a), c.compressed);
  }
  unsigned char a[16];
  ip6(a, {0x2001, 0xdb8, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(F("%pI6", a), "2001:0db8:0000:0000:0000:0000:0000:0001");
  // The lower-case i drops the colons but keeps the leading zeros, leaving 32 digits.
  EXPECT_EQ(F("%pi6", a), "20010db8000000000000000000000001");
}

TEST(pointer_ip, socket_addresses) {
  orv::sockaddr_in in4 = {};
  in4.sin_family = orv::AF_INET;
  // The port is stored in network byte order, so it has to be converted here to come out as 8080.
  in4.sin_port = orv::htons(8080);
  const unsigned char a4[4] = {10, 0, 0, 7};
  ::memcpy(in4.sin_addr, a4, 4);
  EXPECT_EQ(F("%pIS", &in4), "10.0.0.7");
  EXPECT_EQ(F("%pISp", &in4), "10.0.0.7:8080");
  EXPECT_EQ(F("%piSp", &in4), "010.000.000.007:8080");
  // The h turns round the address bytes but leaves the port alone.
  EXPECT_EQ(F("%pISph", &in4), "7.0.0.10:8080");

  orv::sockaddr_in6 in6 = {};
  in6.sin6_family = orv::AF_INET6;
  in6.sin6_port = orv::htons(443);
  // The leading f is not part of the printed flow value: what remains, 0x12345, is 74565 in
  // decimal.
  in6.sin6_flowinfo = orv::htonl(0xf0012345);
  in6.sin6_scope_id = 3;
  ip6(in6.sin6_addr, {0x2001, 0xdb8, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(F("%pISc", &in6), "2001:db8::1");
  EXPECT_EQ(F("%pISpc", &in6), "[2001:db8::1]:443");
  // The brackets appear as soon as a port, flow or scope follows the address, to keep that part
  // separate from it.
  EXPECT_EQ(F("%pISfsc", &in6), "[2001:db8::1]/74565%3");
  EXPECT_EQ(F("%pIS", &in6), "2001:0db8:0000:0000:0000:0000:0000:0001");
  EXPECT_EQ(F("%piSc", &in6), "20010db8000000000000000000000001");  // "c" only with "I"
  EXPECT_EQ(F("%pISpfsc", &in6), "[2001:db8::1]:443/74565%3");

  orv::sockaddr other = {};
  // A family that is neither AF_INET nor AF_INET6 gives the error text instead of an address.
  other.sa_family = 3;
  EXPECT_EQ(F("%pIS", &other), "(einval)");
}

TEST(pointer_resource, decoded_and_raw_forms) {
  using namespace orv;
  resource io = {0x3f8, 0x3ff, "serial", IORESOURCE_IO};
  EXPECT_EQ(F("%pR", &io), "[io  0x03f8-0x03ff]");
  EXPECT_EQ(F("%pr", &io), "[io  0x03f8-0x03ff flags 0x100]");
  // The mask reduces the end address to 0xbffff, so the range is 0xa0000 to 0xbffff.
  resource vga = {0xa0000, 0xbfffff & 0xbffff, "vga", IORESOURCE_MEM};
  EXPECT_EQ(F("%pR", &vga), "[mem 0x000a0000-0x000bffff]");
  resource bar = {0xe0000000, 0xefffffff, "bar0", IORESOURCE_MEM | IORESOURCE_MEM_64 | IORESOURCE_PREFETCH};
  EXPECT_EQ(F("%pR", &bar), "[mem 0xe0000000-0xefffffff 64bit pref]");
  resource all = {0x1000, 0x1fff, nullptr,
                  IORESOURCE_MEM | IORESOURCE_MEM_64 | IORESOURCE_PREFETCH | IORESOURCE_WINDOW | IORESOURCE_DISABLED};
  EXPECT_EQ(F("%pR", &all), "[mem 0x00001000-0x00001fff 64bit pref window disabled]");
  resource unset = {0, 0x0fffffff, nullptr, IORESOURCE_MEM | IORESOURCE_UNSET};
  // An unset resource has no meaningful address yet, so its size is shown: 0x0fffffff - 0 + 1 is
  // 0x10000000. The raw form still prints the range.
  EXPECT_EQ(F("%pR", &unset), "[mem size 0x10000000]");
  EXPECT_EQ(F("%pr", &unset), "[mem 0x00000000-0x0fffffff flags 0x20000200]");
  resource irq = {11, 11, nullptr, IORESOURCE_IRQ};
  // Equal start and end collapse into a single number; the DMA range below shows both.
  EXPECT_EQ(F("%pR", &irq), "[irq 11]");
  resource dma = {2, 3, nullptr, IORESOURCE_DMA};
  EXPECT_EQ(F("%pR", &dma), "[dma 2-3]");
  resource bus = {0, 0xff, nullptr, IORESOURCE_BUS};
  EXPECT_EQ(F("%pR", &bus), "[bus 00-ff]");
  resource none = {0x1000, 0x1fff, nullptr, 0};
  // Without a type bit the kind is unknown, and the flags are printed even in the decoded form.
  EXPECT_EQ(F("%pR", &none), "[??? 0x00001000-0x00001fff flags 0x0]");
  // The width covers the whole bracketed text: 24 minus 8 characters leaves 16 spaces.
  EXPECT_EQ(F("%24pR|", &irq), "                [irq 11]|");
  EXPECT_EQ(F("%pR", nullptr), "(null)");
}

TEST(pointer_misc, hardware_addresses_feature_words_and_address_values) {
  const unsigned char mac[6] = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
  EXPECT_EQ(F("%pM", mac), "00:11:22:aa:bb:cc");
  EXPECT_EQ(F("%pMF", mac), "00-11-22-aa-bb-cc");
  EXPECT_EQ(F("%pMR", mac), "cc:bb:aa:22:11:00");
  EXPECT_EQ(F("%pm", mac), "001122aabbcc");
  EXPECT_EQ(F("%pmR", mac), "ccbbaa221100");
  orv::u64 features = 0xff;
  // The value is padded to all 16 digits of a 64-bit word.
  EXPECT_EQ(F("%pNF", &features), "0x00000000000000ff");
  EXPECT_EQ(F("%pNx", &features), "(%pN?)");
  orv::u32 addr = 0x12345678;
  // The argument is the address of the variable holding the value, not the value cast to a
  // pointer. A d or p after it is consumed as part of the format.
  EXPECT_EQ(F("%pa", &addr), "0x12345678");
  EXPECT_EQ(F("%pad", &addr), "0x12345678");
  EXPECT_EQ(F("%pap", &addr), "0x12345678");
}

TEST(pointer_misc, directory_entry_names) {
  // The root is its own parent, which marks the top of the tree and ends the walk upwards.
  orv::dentry root = {&root, "/"};
  orv::dentry a = {&root, "a"};
  orv::dentry b = {&a, "bee"};
  EXPECT_EQ(F("%pd", &b), "bee");
  EXPECT_EQ(F("%pd2", &b), "a/bee");
  // The root's name is already a slash, so no second one is put after it. Asking for four levels
  // where three exist prints the same path.
  EXPECT_EQ(F("%pd3", &b), "/a/bee");
  EXPECT_EQ(F("%pd4", &b), "/a/bee");
  // The precision cuts the joined path a/bee, not each name separately.
  EXPECT_EQ(F("%.3pd2", &b), "a/b");
  EXPECT_EQ(F("%.2pd2", &b), "a/");
  EXPECT_EQ(F("%6pd|", &b), "   bee|");
  EXPECT_EQ(F("%-6pd|", &b), "bee   |");
  EXPECT_EQ(F("%pd", nullptr), "(null)");
  orv::dentry broken = {nullptr, "x"};
  // The second level needs the parent, which is null here, so the whole output becomes the null
  // text.
  EXPECT_EQ(F("%pd2", &broken), "(null)");
  int file;
  // This form prints an empty name padded to the width, so a plain int can take the place of a
  // file.
  EXPECT_EQ(F("[%4pD]", &file), "[    ]");
}

TEST(pointer_time, second_counts_and_calendar_records) {
  orv::time64_t zero = 0;
  EXPECT_EQ(F("%ptT", &zero), "1970-01-01T00:00:00");
  EXPECT_EQ(F("%ptTd", &zero), "1970-01-01");
  EXPECT_EQ(F("%ptTt", &zero), "00:00:00");
  EXPECT_EQ(F("%ptTs", &zero), "1970-01-01 00:00:00");
  // The added 3723 seconds are 1 hour, 2 minutes and 3 seconds into the leap day.
  orv::time64_t leap = 951782400 + 3723;
  EXPECT_EQ(F("%ptT", &leap), "2000-02-29T01:02:03");
  EXPECT_EQ(F("%30ptT|", &leap), "2000-02-29T01:02:03|");  // width ignored
  orv::rtc_time r = {};
  r.tm_year = 124;
  r.tm_mon = 0;
  r.tm_mday = 5;
  r.tm_hour = 23;
  r.tm_min = 9;
  r.tm_sec = 59;
  EXPECT_EQ(F("%ptR", &r), "2024-01-05T23:09:59");
  // The raw form leaves out the usual corrections, 1900 for the year and 1 for the month, so 124
  // and 0 appear as stored.
  EXPECT_EQ(F("%ptRr", &r), "0124-00-05T23:09:59");
  EXPECT_EQ(F("%ptRdr", &r), "0124-00-05");
  EXPECT_EQ(F("%ptRts", &r), "23:09:59");
  EXPECT_EQ(F("%ptX", &r), "(%pt?)");
  EXPECT_EQ(F("%ptT", nullptr), "(null)");
}

// Years before 0 (and any negative field of a raw record) print signed, as
// "%04d" and "%02d" print them.
TEST(pointer_time, negative_years_and_fields_print_signed) {
  struct {
    orv::time64_t secs;
    const char* want;
  } counts[] = {
      {-62167219201, "-001-12-31T23:59:59"},  // one second before 0000-01-01
      {-62167219200, "0000-01-01T00:00:00"},
      {-62198755200, "-001-01-01T00:00:00"},
      {-65322892800, "-100-01-01T00:00:00"},
      {-1, "1969-12-31T23:59:59"},
  };
  // One second before year 0 must land on the last day of year -1, so the division into days and
  // years has to round down for negative counts.
  for (auto& c : counts) EXPECT_EQ(F("%ptT", &c.secs), c.want) << c.secs;
  orv::rtc_time r = {};
  r.tm_year = -50;
  r.tm_mon = 11;
  r.tm_mday = 31;
  // The sign takes one of the four places, so -50 is padded to -050. The decoded form computes
  // 1900 - 50 and 11 + 1.
  EXPECT_EQ(F("%ptRr", &r), "-050-11-31T00:00:00");
  EXPECT_EQ(F("%ptRd", &r), "1850-12-31");
  r.tm_year = -1905;
  EXPECT_EQ(F("%ptRd", &r), "-005-12-31");
  r.tm_year = -12345;
  // Five digits and a sign exceed the minimum width, and nothing is cut.
  EXPECT_EQ(F("%ptRdr", &r), "-12345-11-31");
  r.tm_mon = -1;
  r.tm_mday = -3;
  r.tm_hour = -4;
  // Each dash before a negative field is the separator, followed by the field's own sign: month -1
  // and day -3 give --1--3.
  EXPECT_EQ(F("%ptRr", &r), "-12345--1--3T-4:00:00");
}

TEST(pointer_misc, flag_words) {
  orv::u32 w = 0x40000400;
  // Bit 30 is split off and shown as the zone number, while the remaining 0x400 stays in hex.
  EXPECT_EQ(F("%pGp", &w), "0x400|zone=1");
  orv::u32 z = 0;
  // The zone is printed even when it is 0, whereas an empty word in the v form prints nothing.
  EXPECT_EQ(F("%pGp", &z), "zone=0");
  EXPECT_EQ(F("[%pGv]", &z), "[]");
  orv::u32 g = 0x10;
  EXPECT_EQ(F("%pGg", &g), "0x10");
  EXPECT_EQ(F("%pGv", &g), "0x10");
  EXPECT_EQ(F("%pGx", &g), "(%pG?)");
}

TEST(pointer_misc, names_this_system_cannot_resolve) {
  int node;
  EXPECT_EQ(F("%pC", &node), "(%pC?)");
  EXPECT_EQ(F("%pCn", &node), "(%pC?)");
  EXPECT_EQ(F("%pO", &node), "(%pO?)");
  EXPECT_EQ(F("%pOF", &node), "(%pOF?)");
  // Here the unresolved name comes out empty rather than as an error text, and a width still pads
  // it.
  EXPECT_EQ(F("[%pfw]", &node), "[]");
  EXPECT_EQ(F("[%5pfwP]", &node), "[     ]");
  EXPECT_EQ(F("%pfx", &node), "(%pf?)");
  EXPECT_EQ(F("%pus", "user text"), "user text");
  EXPECT_EQ(F("%.4pks", "kernel"), "kern");
  EXPECT_EQ(F("%pux", "x"), "(einval)");
  // The error text (%pC?) is itself cut to three characters.
  EXPECT_EQ(F("%.3pC", &node), "(%p");  // error texts take the precision
}

}  // namespace
