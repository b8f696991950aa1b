// Bitmaps: searches against a plain model, word operations, regions,
// remapping, parsing and printing.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "include/kernel/bitmap.h"
#include "include/kernel/slab.h"
#include "runtime/os/orvaleos.h"
#include "tests/containers/fixture.h"
#include "tests/support/test_machine.h"

namespace {

using orv::BITS_PER_LONG;

// Checks the bitmap functions mostly by doing the same work twice, on packed words and on a plain
// std::vector<bool> or a hand-worked bit list, and comparing the results. A map allocates one word
// more than its bits need, so p() points at real storage even for zero bits and a write just past
// the end lands where a test can see it. The random tests use constant seeds, so a failure
// repeats. Where a call allocates, reads user memory or masks interrupts, the test runs it on a
// simulated machine.
struct map {
  std::vector<unsigned long> words;
  explicit map(unsigned nbits, unsigned long fill = 0) : words(orv::BITS_TO_LONGS(nbits) + 1, fill) {}
  unsigned long* p() { return words.data(); }
};

// Bit-by-bit search that defines the expected answer: the first index at or after start with the
// wanted value, else n. A start at or beyond n skips the loop and also gives n.
unsigned long model_next(const std::vector<bool>& bits, unsigned long n, unsigned long start, bool set) {
  for (unsigned long i = start; i < n; ++i)
    if (bits[i] == set) return i;
  return n;
}

TEST(find_bit, searches_match_a_model_at_every_start_and_ignore_bits_above_n) {
  std::mt19937 rng(5);
  for (unsigned n : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 200u}) {
    // rng() % 100 is at most 99, so density 100 sets every bit below n and density 0 sets none.
    // These two make the searches for a set or a clear bit come back empty-handed.
    for (int density : {0, 3, 50, 97, 100}) {
      // Bits above n are set in the words: a search must never report them.
      map m(n, ~0UL);
      std::vector<bool> bits(n);
      for (unsigned i = 0; i < n; ++i) {
        bits[i] = static_cast<int>(rng() % 100) < density;
        if (bits[i])
          orv::__set_bit(i, m.p());
        else
          orv::__clear_bit(i, m.p());
      }
      // A second map for the search of bits set in both.
      map m2(n, ~0UL);
      std::vector<bool> both(n);
      for (unsigned i = 0; i < n; ++i) {
        const bool b2 = rng() % 2;
        if (b2)
          orv::__set_bit(i, m2.p());
        else
          orv::__clear_bit(i, m2.p());
        both[i] = bits[i] && b2;
      }
      // Starts run to n + 2, because a start past the end must answer n and not the start it was
      // given.
      for (unsigned long s = 0; s <= n + 2; ++s) {
        ASSERT_EQ(orv::find_next_and_bit(m.p(), m2.p(), n, s), model_next(both, n, s, true)) << n << " " << s;
        ASSERT_EQ(orv::find_next_bit(m.p(), n, s), model_next(bits, n, s, true)) << n << " " << s;
        ASSERT_EQ(orv::find_next_zero_bit(m.p(), n, s), model_next(bits, n, s, false)) << n << " " << s;
      }
      unsigned long last = n;
      for (unsigned i = 0; i < n; ++i)
        if (bits[i]) last = i;
      EXPECT_EQ(orv::find_last_bit(m.p(), n), last);
      unsigned w = 0;
      for (bool b : bits) w += b;
      EXPECT_EQ(orv::bitmap_weight(m.p(), n), w);
    }
  }
  unsigned long none = ~0UL;
  EXPECT_EQ(orv::find_first_bit(&none, 0), 0u);
  EXPECT_EQ(orv::find_first_zero_bit(&none, 0), 0u);
  EXPECT_EQ(orv::find_last_bit(&none, 0), 0u);
  // All n bits set, the bits above n clear: no clear bit is found.
  unsigned long words[2] = {~0UL, 0x7UL};
  EXPECT_EQ(orv::find_first_zero_bit(words, BITS_PER_LONG + 3), BITS_PER_LONG + 3);
}

TEST(find_bit, clumps_and_zero_areas) {
  map m(128);
  orv::bitmap_set(m.p(), 13, 2);  // bits 13, 14
  orv::__set_bit(70, m.p());
  unsigned long clump = 0;
  // The answer is the start of the 8-bit group holding the next set bit, not the bit itself: bits
  // 13 and 14 are offsets 5 and 6 of group 8 to 15, giving 8 and 0x60.
  EXPECT_EQ(orv::find_next_clump8(&clump, m.p(), 128, 0), 8u);
  EXPECT_EQ(clump, 0x60u);
  EXPECT_EQ(orv::find_next_clump8(&clump, m.p(), 128, 16), 64u);
  EXPECT_EQ(clump, 0x40u);
  EXPECT_EQ(orv::find_next_clump8(&clump, m.p(), 128, 71), 128u);

  map z(64);
  orv::bitmap_set(z.p(), 0, 3);
  orv::__set_bit(9, z.p());
  // A set bit inside a candidate area restarts the search just after it, and the alignment is
  // applied again. With mask 7, 3 rounds up to 8, the area 8 to 11 holds bit 9, and 10 rounds up
  // to 16.
  EXPECT_EQ(orv::bitmap_find_next_zero_area(z.p(), 64, 0, 4, 0), 3u);   // 3..6
  EXPECT_EQ(orv::bitmap_find_next_zero_area(z.p(), 64, 0, 7, 0), 10u);  // 3..9 holds bit 9
  EXPECT_EQ(orv::bitmap_find_next_zero_area(z.p(), 64, 0, 4, 7), 16u);  // aligned to 8: 8 holds 9
  EXPECT_EQ(orv::bitmap_find_next_zero_area_off(z.p(), 64, 0, 2, 3, 1), 3u);  // 3 + 1 aligned to 4
  // 60 + 8 is 68, more than the 64 bits there are. A result above the size is how failure shows,
  // so a caller must compare it with the size before using it.
  EXPECT_EQ(orv::bitmap_find_next_zero_area(z.p(), 64, 60, 8, 0), 68u);  // past the end: the end
}

TEST(bitmap, word_operations_answer_within_n_bits) {
  const unsigned n = BITS_PER_LONG + 8;
  map a(n), b(n), d(n);
  a.words[1] = 0xf00UL;  // above n only
  b.words[1] = 0xf00UL;
  EXPECT_FALSE(orv::bitmap_and(d.p(), a.p(), b.p(), n));
  EXPECT_TRUE(orv::bitmap_equal(a.p(), map(n).p(), n));
  EXPECT_FALSE(orv::bitmap_intersects(a.p(), b.p(), n));
  EXPECT_FALSE(orv::bitmap_andnot(d.p(), a.p(), map(n).p(), n));
  orv::__set_bit(3, a.p());
  orv::__set_bit(BITS_PER_LONG + 7, a.p());
  orv::__set_bit(3, b.p());
  EXPECT_TRUE(orv::bitmap_and(d.p(), a.p(), b.p(), n));
  EXPECT_EQ(orv::bitmap_weight(d.p(), n), 1u);
  EXPECT_TRUE(orv::bitmap_andnot(d.p(), a.p(), b.p(), n));
  EXPECT_EQ(orv::find_first_bit(d.p(), n), BITS_PER_LONG + 7);
  EXPECT_TRUE(orv::bitmap_subset(b.p(), a.p(), n));
  EXPECT_FALSE(orv::bitmap_subset(a.p(), b.p(), n));
  orv::bitmap_or(d.p(), a.p(), b.p(), n);
  EXPECT_TRUE(orv::bitmap_or_equal(a.p(), b.p(), d.p(), n));
  orv::bitmap_xor(d.p(), a.p(), b.p(), n);
  EXPECT_EQ(orv::bitmap_weight(d.p(), n), 1u);
  orv::bitmap_complement(d.p(), a.p(), n);
  EXPECT_EQ(orv::bitmap_weight(d.p(), n), n - 2);
  map mask(n), nw(n);
  orv::bitmap_set(mask.p(), 0, 8);
  orv::bitmap_fill(nw.p(), n);
  // Where mask is set the bit comes from nw, elsewhere from a. Bits 0 to 7 therefore come out set,
  // covering a's bit 3, and a's top bit makes the ninth.
  orv::bitmap_replace(d.p(), a.p(), nw.p(), mask.p(), n);
  EXPECT_EQ(orv::bitmap_weight(d.p(), n), 9u);  // bits 0-7 and the high one
}

// The test-and-change operations (interrupts masked around them, so on an
// OS thread) answer the old bit and change no other.
TEST(bitmap, test_and_change_answer_the_old_bit) {
  orvtest::Machine mach;
  containers::run_booted(mach, [] {
    map t(2 * BITS_PER_LONG);
    EXPECT_FALSE(orv::test_and_set_bit(BITS_PER_LONG + 1, t.p()));
    EXPECT_TRUE(orv::test_and_set_bit(BITS_PER_LONG + 1, t.p()));
    EXPECT_EQ(t.words[0], 0UL);
    EXPECT_EQ(t.words[1], 2UL);
    EXPECT_TRUE(orv::test_and_clear_bit(BITS_PER_LONG + 1, t.p()));
    EXPECT_FALSE(orv::test_and_clear_bit(BITS_PER_LONG + 1, t.p()));
    EXPECT_EQ(t.words[1], 0UL);
    t.words[0] = 0x5UL;
    EXPECT_FALSE(orv::test_and_set_bit(1, t.p()));
    EXPECT_EQ(t.words[0], 0x7UL);
    t.words[0] = ~0UL;
    EXPECT_TRUE(orv::test_and_clear_bit(0, t.p()));
    EXPECT_EQ(t.words[0], ~1UL);
  }, false);
}

TEST(bitmap, set_clear_shift_and_cut_match_a_model) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const unsigned n = 1 + rng() % 200;
    map m(n);
    std::vector<bool> bits(n);
    for (int k = 0; k < 6; ++k) {
      const unsigned s = rng() % n, len = rng() % (n - s + 1);
      const bool set = rng() & 1;
      if (set)
        orv::bitmap_set(m.p(), s, len);
      else
        orv::bitmap_clear(m.p(), s, len);
      for (unsigned i = s; i < s + len; ++i) bits[i] = set;
    }
    for (unsigned i = 0; i < n; ++i) ASSERT_EQ(orv::test_bit(i, m.p()), bits[i]) << n << " bit " << i;
    // The last word is the spare one that map adds. No run drawn above reaches it, so a nonzero
    // value there is a stray write.
    ASSERT_EQ(m.words.back(), 0UL) << "wrote past the map";
    const unsigned shift = rng() % (n + 2);
    map r(n), l(n), c(n);
    orv::bitmap_shift_right(r.p(), m.p(), shift, n);
    orv::bitmap_shift_left(l.p(), m.p(), shift, n);
    const unsigned first = rng() % n, cut = rng() % (n - first + 1);
    orv::bitmap_cut(c.p(), m.p(), first, cut, n);
    for (unsigned i = 0; i < n; ++i) {
      ASSERT_EQ(orv::test_bit(i, r.p()), i + shift < n && bits[i + shift]) << "right " << shift;
      ASSERT_EQ(orv::test_bit(i, l.p()), i >= shift && bits[i - shift]) << "left " << shift;
      // Bits below first stay, those above the cut move down by cut, and zeros fill the top. With
      // n 10, first 2 and cut 3, bit 2 takes old bit 5 and bits 7 to 9 become clear.
      const bool want = i < first ? bits[i] : (i + cut < n && bits[i + cut]);
      ASSERT_EQ(orv::test_bit(i, c.p()), want) << "cut " << first << "+" << cut << " at " << i;
    }
    orv::bitmap_cut(m.p(), m.p(), first, cut, n);  // in place
    EXPECT_TRUE(orv::bitmap_equal(m.p(), c.p(), n));
  }
}

TEST(bitmap, regions_are_aligned_and_refuse_partly_used_ones) {
  unsigned long m = 0;
  // The last argument is a power of two: order 2 asks for 4 bits starting at a multiple of 4.
  // Success returns the first bit and marks the region used, so the same call then gives 4.
  EXPECT_EQ(orv::bitmap_find_free_region(&m, 10, 2), 0);
  EXPECT_EQ(orv::bitmap_find_free_region(&m, 10, 2), 4);
  EXPECT_EQ(orv::bitmap_find_free_region(&m, 10, 2), -12);  // 8..11 does not fit in 10
  EXPECT_EQ(m, 0xffUL);
  orv::bitmap_release_region(&m, 4, 2);
  orv::__set_bit(5, &m);
  EXPECT_EQ(orv::bitmap_allocate_region(&m, 4, 2), -16);
  EXPECT_EQ(m, 0x2fUL);  // unchanged
  orv::bitmap_release_region(&m, 0, 3);
  EXPECT_EQ(m, 0UL);
  EXPECT_EQ(orv::bitmap_allocate_region(&m, 8, 3), 0);
  EXPECT_EQ(m, 0xff00UL);
  map big(256);
  orv::__set_bit(3, big.p());
  EXPECT_EQ(orv::bitmap_find_free_region(big.p(), 256, 6), 64);  // whole-word region
  EXPECT_EQ(orv::bitmap_weight(big.p(), 256), 65u);
}

TEST(bitmap, ranks_and_remapping) {
  unsigned long old_map = 0, new_map = 0, src = 0, dst = 0;
  // old {1, 4, 6}, new {10, 12}
  orv::__set_bit(1, &old_map), orv::__set_bit(4, &old_map), orv::__set_bit(6, &old_map);
  orv::__set_bit(10, &new_map), orv::__set_bit(12, &new_map);
  // A rank counts the set bits below a set position: 4 has only bit 1 below it, so its rank is 1.
  // A clear position gives -1, and a rank with no bit gives the size, 32.
  EXPECT_EQ(orv::bitmap_pos_to_rank(&old_map, 4, 32), 1);
  EXPECT_EQ(orv::bitmap_pos_to_rank(&old_map, 5, 32), -1);
  EXPECT_EQ(orv::bitmap_rank_to_pos(&old_map, 2, 32), 6u);
  EXPECT_EQ(orv::bitmap_rank_to_pos(&old_map, 3, 32), 32u);
  // 1 -> rank 0 -> 10; 6 -> rank 2 mod 2 = 0 -> 10; 3 not in old -> 3.
  orv::__set_bit(1, &src), orv::__set_bit(6, &src), orv::__set_bit(3, &src);
  orvtest::Machine mach;
  mach.run_program([&] { orv::bitmap_remap(&dst, &src, &old_map, &new_map, 32); });
  EXPECT_EQ(dst, (1UL << 10) | (1UL << 3));
  // 4 has rank 1 in old_map, and rank 1 in new_map is bit 12. A position outside old_map, or an
  // empty new_map, leaves the bit number as it was.
  EXPECT_EQ(orv::bitmap_bitremap(4, &old_map, &new_map, 32), 12);
  EXPECT_EQ(orv::bitmap_bitremap(5, &old_map, &new_map, 32), 5);
  unsigned long empty = 0;
  EXPECT_EQ(orv::bitmap_bitremap(4, &old_map, &empty, 32), 4);
  unsigned long same = src;
  orv::bitmap_remap(&same, &same, &old_map, &new_map, 32);
  EXPECT_EQ(same, src);  // the same map: nothing happens
}

std::vector<unsigned> bits_of(const unsigned long* m, unsigned n) {
  std::vector<unsigned> out;
  for (unsigned i = 0; i < n; ++i)
    if (orv::test_bit(i, m)) out.push_back(i);
  return out;
}

TEST(bitmap_parselist, regions_patterns_and_errors) {
  // A pattern is first-last:used/group, so 0-1023:2/256 takes the first 2 bits of each 256. N is
  // the last bit, n - 1. The failures differ: -22 for malformed or reversed ranges, -34 for a bit
  // at or above n, -75 for a number beyond 32 bits, hence the neighbours 4294967295 and
  // 4294967296.
  struct {
    const char* text;
    unsigned n;
    int result;
    std::vector<unsigned> bits;
  } cases[] = {
      {"0-1023:2/256", 1024, 0, {0, 1, 256, 257, 512, 513, 768, 769}},
      {"5-3", 1024, -22, {}},
      {"2000", 1024, -34, {}},
      {"1,3-5\n9", 16, 0, {1, 3, 4, 5}},  // a line feed ends the list
      {" 2 , 4 ", 16, 0, {2, 4}},
      {"ALL:1/4", 10, 0, {0, 4, 8}},
      {"N", 8, 0, {7}},
      {"0-7:0/2", 8, 0, {}},
      {"0-7:3/2", 8, -22, {}},
      {"0-7:1/0", 8, -22, {}},
      {"0-7:1", 8, -22, {}},
      {"1-", 8, -22, {}},
      {"x", 8, -22, {}},
      {"3x", 8, -22, {}},
      {"4294967296", 8, -75, {}},
      {"4294967295", 8, -34, {}},
      {"", 8, 0, {}},
  };
  for (auto& c : cases) {
    map m(c.n, 0);
    const int r = orv::bitmap_parselist(c.text, m.p(), static_cast<int>(c.n));
    EXPECT_EQ(r, c.result) << c.text;
    if (r == 0) EXPECT_EQ(bits_of(m.p(), c.n), c.bits) << c.text;
  }
  map all(1024);
  ASSERT_EQ(orv::bitmap_parselist("1-N", all.p(), 1024), 0);
  EXPECT_EQ(orv::bitmap_weight(all.p(), 1024), 1023u);
  EXPECT_FALSE(orv::test_bit(0, all.p()));
}

TEST(bitmap_parse, hex_groups_fill_words_from_the_end) {
  // A group holds up to 32 bits of hex and the last group fills the lowest bits, so 1,00000003
  // sets 0, 1 and 32. A space separates groups as a comma does: in "80 1" the 80 is bit 7 of the
  // second group, 32 + 7 = 39. With a len of 100 the terminator ends the text first.
  struct {
    const char* text;
    unsigned len;
    unsigned n;
    int result;
    std::vector<unsigned> bits;
  } cases[] = {
      {"1,00000003", 100, 64, 0, {0, 1, 32}},
      {"123456789", 100, 64, -75, {}},
      {"1,0,0", 100, 64, -75, {}},  // more groups than words
      {"ff", 100, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"1ff", 100, 8, -75, {}},  // bits at or above n
      {"A0\n", 100, 8, 0, {5, 7}},
      {"a0,", 100, 64, -22, {}},  // an empty group
      {"fg", 100, 8, -22, {}},
      {"80 1", 100, 64, 0, {0, 39}},
      {"1,2", 1, 64, 0, {0}},  // the length ends the text
  };
  for (auto& c : cases) {
    map m(c.n, 0);
    m.words[0] = 0x5a5a;  // words not given are cleared
    const int r = orv::bitmap_parse(c.text, c.len, m.p(), static_cast<int>(c.n));
    EXPECT_EQ(r, c.result) << c.text;
    if (r == 0) EXPECT_EQ(bits_of(m.p(), c.n), c.bits) << c.text;
  }
}

TEST(bitmap, allocation_user_parsing_and_printing) {
  orvtest::Machine mach;
  containers::run_booted(mach, [] {
    unsigned long* z = orv::bitmap_zalloc(100, orv::GFP_KERNEL);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(orv::bitmap_empty(z, 100));
    orv::bitmap_set(z, 3, 3);
    orv::__set_bit(64, z);
    char* page = static_cast<char*>(orv::kmalloc(4096, orv::GFP_KERNEL));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(orv::bitmap_print_to_pagebuf(true, page, z, 100), 7);
    EXPECT_STREQ(page, "3-5,64\n");
    // Bounded by the end of buf's page: 4 bytes before the end hold 3 characters.
    EXPECT_EQ(orv::bitmap_print_to_pagebuf(false, page + 4092, z, 100), 3);
    EXPECT_STREQ(page + 4092, "0,0");
    char out[8];
    memset(out, '#', sizeof(out));
    EXPECT_EQ(orv::bitmap_print_list_to_buf(out, z, 100, 2, 4), 4);
    EXPECT_EQ(std::string(out, 4), "5,64");
    // The whole text with its NUL is 8 bytes, so from offset 5 only 3 are left, although 8 were
    // asked for.
    EXPECT_EQ(orv::bitmap_print_list_to_buf(out, z, 100, 5, 8), 3);  // "4\n" and the NUL
    EXPECT_EQ(std::string(out, 3), std::string("4\n\0", 3));
    EXPECT_EQ(orv::bitmap_print_bitmask_to_buf(out, z, 8, 0, 8), 4);
    EXPECT_STREQ(out, "38\n");
    EXPECT_EQ(orv::bitmap_print_bitmask_to_buf(out, z, 8, 40, 8), 0);

    char* user = static_cast<char*>(UserAlloc(4096));
    ASSERT_NE(user, nullptr);
    memcpy(user, "2-4", 3);  // no terminator: the copy adds one
    EXPECT_EQ(orv::bitmap_parselist_user(user, 3, z, 100), 0);
    // Bits 5 and 64, set earlier, are gone: parsing replaces the map's content and does not add to
    // it.
    EXPECT_EQ(bits_of(z, 100), (std::vector<unsigned>{2, 3, 4}));
    memcpy(user, "f0", 2);
    EXPECT_EQ(orv::bitmap_parse_user(user, 2, z, 100), 0);
    EXPECT_EQ(bits_of(z, 100), (std::vector<unsigned>{4, 5, 6, 7}));
    EXPECT_EQ(orv::bitmap_parse_user(reinterpret_cast<char*>(page), 2, z, 100), -14);  // kernel address
    orv::bitmap_free(z);
    orv::kfree(page);
  });
}

}  // namespace
