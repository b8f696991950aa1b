// The scaler filter tables: shape and encoding of every table, the rows
// the hardware description fixes, the choice by ratio band and the DCE
// transform's choice by tap count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "tests/dc/dc_machine.h"

namespace dcexfm_filters {

using orv::fixed31_32;
using orv::u16;

// Sign-extends a 14-bit coefficient whose bit 13 is the sign: 0x3EAC becomes 0x3EAC - 0x4000 =
// -340. The upper two bits must be clear, which the row test checks for each word.
int s14(u16 v) { return (v & 0x2000) ? static_cast<int>(v) - 0x4000 : static_cast<int>(v); }

fixed31_32 frac(long long n, long long d) { return orv::dc_fixpt_from_fraction(n, d); }

// The four bands: 0.5, 1.2, 1.5 and 2.0.
const fixed31_32 kBandRatio[4] = {orv::dc_fixpt_half, frac(6, 5), frac(3, 2), orv::dc_fixpt_from_int(2)};

// One family of tables, with all four bands behind one getter. A table is a flat array of rows,
// each `taps` words long, so word k of row r is t[r * taps + k]. It runs from phase 0 to the
// middle phase, giving 16 / 2 + 1 = 9 rows or 64 / 2 + 1 = 33.
struct Set {
  const char* name;
  int taps;
  int rows;
  const u16* (*get)(fixed31_32);
};

// The two-tap tables are left out because their getters take no ratio; they have a test of their
// own.
const Set kSets[] = {
    {"3tap_16p", 3, 9, orv::get_filter_3tap_16p}, {"3tap_64p", 3, 33, orv::get_filter_3tap_64p},
    {"4tap_16p", 4, 9, orv::get_filter_4tap_16p}, {"4tap_64p", 4, 33, orv::get_filter_4tap_64p},
    {"5tap_64p", 5, 33, orv::get_filter_5tap_64p}, {"6tap_64p", 6, 33, orv::get_filter_6tap_64p},
    {"7tap_64p", 7, 33, orv::get_filter_7tap_64p}, {"8tap_64p", 8, 33, orv::get_filter_8tap_64p},
};

TEST(DceXfmFilters, every_row_of_every_table_is_14_bit_and_sums_to_one) {
  for (const Set& s : kSets) {
    for (int band = 0; band < 4; ++band) {
      const u16* t = s.get(kBandRatio[band]);
      ASSERT_NE(t, nullptr) << s.name;
      for (int r = 0; r < s.rows; ++r) {
        int sum = 0;
        for (int k = 0; k < s.taps; ++k) {
          EXPECT_EQ(t[r * s.taps + k] & ~0x3FFF, 0) << s.name << " band " << band << " row " << r;
          sum += s14(t[r * s.taps + k]);
        }
        // 0x1000 stands for 1.0, so a flat area keeps its brightness. Row 4 of the four-tap
        // 16-phase table in band 0 gives -340 + 3556 + 952 - 72 = 4096.
        EXPECT_EQ(sum, 0x1000) << s.name << " band " << band << " row " << r;
      }
    }
  }
}

TEST(DceXfmFilters, bands_are_four_distinct_tables_smoother_as_the_ratio_grows) {
  for (const Set& s : kSets) {
    // Above the largest 14-bit signed value, 0x1FFF, so that band 0 passes the first comparison.
    int previous_peak = 0x7FFF;
    for (int band = 0; band < 4; ++band) {
      const u16* t = s.get(kBandRatio[band]);
      // The row whose sample sits on a tap: phase 0 for an even count, the
      // middle phase for an odd one.
      const int row = s.taps % 2 ? s.rows - 1 : 0;
      // For three taps row 0 would not do: its first word is 0x804 in band 0 and in band 3 alike,
      // while the middle row falls from 0x1000 to 0xA48. With four taps and 16 phases, row 0 falls
      // through 0x1000, 0xCB4, 0xA90 and 0x8A0.
      int peak = 0;
      for (int k = 0; k < s.taps; ++k) peak = std::max(peak, s14(t[row * s.taps + k]));
      EXPECT_LT(peak, previous_peak) << s.name << " band " << band;
      previous_peak = peak;
      // Compares addresses, not contents: the band switching test below tells tables apart by
      // pointer and needs each band to have its own.
      for (int other = 0; other < band; ++other) EXPECT_NE(t, s.get(kBandRatio[other])) << s.name;
    }
  }
}

TEST(DceXfmFilters, rows_given_by_the_hardware_description) {
  struct Pin {
    const u16* (*get)(fixed31_32);
    int taps;
    int band;
    int row;
    std::vector<u16> words;
  };
  // The words are raw 14-bit values, and row 8 is the middle phase. The middle rows are not always
  // exact mirrors, as in 0xF0, 0x714, 0x710, 0xEC, so a table rebuilt by symmetry would fail here.
  const Pin pins[] = {
      {orv::get_filter_4tap_16p, 4, 0, 0, {0, 0x1000, 0, 0}},
      {orv::get_filter_4tap_16p, 4, 0, 4, {0x3EAC, 0xDE4, 0x3B8, 0x3FB8}},
      {orv::get_filter_4tap_16p, 4, 0, 8, {0x3F00, 0x8FC, 0x900, 0x3F04}},
      {orv::get_filter_4tap_16p, 4, 1, 0, {0x1A8, 0xCB4, 0x1A4, 0}},
      {orv::get_filter_4tap_16p, 4, 1, 4, {0x3FD8, 0xBAC, 0x4DC, 0x3FA0}},
      {orv::get_filter_4tap_16p, 4, 1, 8, {0x3F54, 0x8AC, 0x8AC, 0x3F54}},
      {orv::get_filter_4tap_16p, 4, 2, 0, {0x2B8, 0xA90, 0x2B8, 0}},
      {orv::get_filter_4tap_16p, 4, 2, 4, {0xE8, 0xA00, 0x54C, 0x3FCC}},
      {orv::get_filter_4tap_16p, 4, 2, 8, {0x3FFC, 0x804, 0x804, 0x3FFC}},
      {orv::get_filter_4tap_16p, 4, 3, 0, {0x3B0, 0x8A0, 0x3B0, 0}},
      {orv::get_filter_4tap_16p, 4, 3, 4, {0x21C, 0x838, 0x570, 0x3C}},
      {orv::get_filter_4tap_16p, 4, 3, 8, {0xF0, 0x714, 0x710, 0xEC}},
      {orv::get_filter_3tap_16p, 3, 0, 0, {0x804, 0x7FC, 0}},
      {orv::get_filter_3tap_16p, 3, 0, 4, {0x300, 0xD88, 0x3F78}},
      {orv::get_filter_3tap_16p, 3, 0, 8, {0, 0x1000, 0}},
      {orv::get_filter_3tap_16p, 3, 3, 0, {0x804, 0x7FC, 0}},
      {orv::get_filter_3tap_16p, 3, 3, 4, {0x550, 0x9AC, 0x104}},
      {orv::get_filter_3tap_16p, 3, 3, 8, {0x2DC, 0xA48, 0x2DC}},
  };
  for (const Pin& p : pins) {
    const u16* t = p.get(kBandRatio[p.band]);
    for (int k = 0; k < p.taps; ++k)
      EXPECT_EQ(t[p.row * p.taps + k], p.words[k]) << p.taps << " taps band " << p.band << " row " << p.row;
  }
}

TEST(DceXfmFilters, sixteen_phase_rows_are_every_fourth_sixty_four_phase_row) {
  struct Pair {
    const u16* (*p16)(fixed31_32);
    const u16* (*p64)(fixed31_32);
    int taps;
  };
  // Three and four taps are the two counts in kSets that come in both phase counts. Row 8 of the
  // short table maps to row 32, the last of the long one.
  const Pair pairs[] = {{orv::get_filter_3tap_16p, orv::get_filter_3tap_64p, 3},
                        {orv::get_filter_4tap_16p, orv::get_filter_4tap_64p, 4}};
  for (const Pair& p : pairs)
    for (const fixed31_32 ratio : kBandRatio)
      for (int r = 0; r < 9; ++r)
        for (int k = 0; k < p.taps; ++k)
          EXPECT_EQ(p.p16(ratio)[r * p.taps + k], p.p64(ratio)[4 * r * p.taps + k]) << p.taps << " row " << r;
}

TEST(DceXfmFilters, two_tap_tables) {
  // These list the first tap's weight only; the second is the remainder to 0x1000. At the middle
  // row both are 0x800.
  const u16 want16[9] = {0x1000, 0xFF0, 0xFB0, 0xF34, 0xE68, 0xD44, 0xBC4, 0x9FC, 0x800};
  const u16 want64[33] = {0x1000, 0x1000, 0xFFC, 0xFF8, 0xFF0, 0xFE4, 0xFD8, 0xFC4, 0xFB0, 0xF98, 0xF7C,
                          0xF58,  0xF34,  0xF08, 0xED8, 0xEA4, 0xE68, 0xE28, 0xDE4, 0xD98, 0xD44, 0xCEC,
                          0xC90,  0xC2C,  0xBC4, 0xB58, 0xAE8, 0xA74, 0x9FC, 0x980, 0x900, 0x880, 0x800};
  const u16* t16 = orv::get_filter_2tap_16p();
  const u16* t64 = orv::get_filter_2tap_64p();
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(t16[2 * r], want16[r]) << r;
    EXPECT_EQ(t16[2 * r + 1], 0x1000 - want16[r]) << r;
  }
  for (int r = 0; r < 33; ++r) {
    EXPECT_EQ(t64[2 * r], want64[r]) << r;
    EXPECT_EQ(t64[2 * r + 1], 0x1000 - want64[r]) << r;
  }
}

TEST(DceXfmFilters, ratio_bands_switch_at_one_four_thirds_and_five_thirds) {
  const fixed31_32 four_thirds = orv::dc_fixpt_from_fraction(4, 3);
  const fixed31_32 five_thirds = orv::dc_fixpt_from_fraction(5, 3);
  struct Case {
    fixed31_32 ratio;
    int band;
  };
  // Each limit is tried at its exact value and one raw unit below, which shows that a band
  // includes its lower limit and excludes its upper one.
  const Case cases[] = {
      {orv::dc_fixpt_half, 0},
      {fixed31_32{-0x80000000LL}, 0},  // a negative ratio counts as upscaling
      {fixed31_32{orv::dc_fixpt_one.value - 1}, 0},
      {orv::dc_fixpt_one, 1},          // 1.0 is not upscaling
      {frac(13333, 10000), 1},         // 1.3333 lies below 4/3
      {fixed31_32{four_thirds.value - 1}, 1},
      {four_thirds, 2},
      {fixed31_32{five_thirds.value - 1}, 2},
      {five_thirds, 3},
      {frac(17, 10), 3},
      {orv::dc_fixpt_from_int(4), 3},
  };
  for (const Case& c : cases)
    for (const Set& s : kSets)
      EXPECT_EQ(s.get(c.ratio), s.get(kBandRatio[c.band])) << s.name << " raw " << c.ratio.value;
}

// The choice functions report a bad tap count in the log that on_board captures, so these tests
// need the machine, unlike the plain table getters above.
class DceXfmFilterChoice : public dctest::DcMachineTest {};

TEST_F(DceXfmFilterChoice, transform_takes_16_phase_tables_of_two_to_four_taps) {
  const fixed31_32 r = frac(3, 2);
  std::string board = on_board([&] {
    EXPECT_EQ(orv::get_filter_coeffs_16p(4, r), orv::get_filter_4tap_16p(r));
    EXPECT_EQ(orv::get_filter_coeffs_16p(3, r), orv::get_filter_3tap_16p(r));
    EXPECT_EQ(orv::get_filter_coeffs_16p(2, r), orv::get_filter_2tap_16p());
    EXPECT_EQ(orv::get_filter_coeffs_16p(1, r), nullptr);
    EXPECT_EQ(orv::get_filter_coeffs_64p(4, r), orv::get_filter_4tap_64p(r));
    EXPECT_EQ(orv::get_filter_coeffs_64p(2, r), orv::get_filter_2tap_64p());
    EXPECT_EQ(orv::get_filter_coeffs_64p(1, r), nullptr);
  });
  EXPECT_EQ(board.find("():"), std::string::npos) << board;  // one tap is no fault

  struct Bad {
    int taps;
    bool p16;
    const char* line;
  };
  // Zero taps is a fault although one tap is not. The 64-phase choice refuses three taps even
  // though a three-tap 64-phase table exists.
  const Bad bad[] = {{5, true, "get_filter_coeffs_16p():"}, {0, true, "get_filter_coeffs_16p():"},
                     {3, false, "get_filter_coeffs_64p():"}, {8, false, "get_filter_coeffs_64p():"}};
  for (const Bad& b : bad) {
    // A non-null start value that is never dereferenced, so the null check can pass only on the
    // returned pointer.
    const u16* got = reinterpret_cast<const u16*>(1);
    board = on_board([&] {
      got = b.p16 ? orv::get_filter_coeffs_16p(b.taps, r) : orv::get_filter_coeffs_64p(b.taps, r);
    });
    EXPECT_EQ(got, nullptr) << b.taps;
    EXPECT_NE(board.find(b.line), std::string::npos) << board;
  }
}

}  // namespace dcexfm_filters
