// The bandwidth model's fixed-point type and the custom float conversion
// of the display registers.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/inc/bw_fixed.h"
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"
#include "tests/dc/dc_machine.h"

namespace bwfixed {

using orv::bw_fixed;
// One in the 24-fraction-bit format. Expectations compare raw values, so 1.0 is 16777216 and the
// smallest step is a raw 1.
constexpr orv::s64 kOne = 1ll << 24;

// The cast cuts toward zero. 7.5 or 0.25 convert exactly; 0.3 becomes 5033164 instead of
// 5033164.8, which is harmless where it only has to lie between two multiples.
bw_fixed fx(long double v) { return {static_cast<orv::s64>(v * kOne)}; }

class BwFixed : public dctest::DcMachineTest {};

// The accepted range ends at 2^39 - 2. One above that already warns, although its shifted value,
// 2^63 - 2^24, would still fit in 64 bits.
TEST_F(BwFixed, from_int_warns_once_outside_its_range_and_still_shifts) {
  std::string board = on_board([] {
    EXPECT_EQ(orv::bw_fixed_from_int((1ll << 39) - 2).value, ((1ll << 39) - 2) << 24);
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  board = on_board([] {
    EXPECT_EQ(orv::bw_fixed_from_int((1ll << 39) - 1).value,
              static_cast<orv::s64>(static_cast<orv::u64>((1ll << 39) - 1) << 24));
    // Shifting -(2^39) left by 24 gives exactly the lowest 64-bit value. The expected value is
    // shifted as unsigned so that no negative number is shifted.
    EXPECT_EQ(orv::bw_fixed_from_int(-(1ll << 39)).value,
              static_cast<orv::s64>(static_cast<orv::u64>(-(1ll << 39)) << 24));
  });
  // Two calls went out of range in this run, yet one warning is expected.
  EXPECT_EQ(dctest::count_of(board, "WARNING"), 1) << board;
}

TEST_F(BwFixed, fractions_round_to_nearest_with_halves_away_from_zero) {
  machine.run_program([] {
    // 666.66 = 666 + 0.66; 0.66 * 2^24 = 11072962.56 -> 11072963.
    EXPECT_EQ(orv::bw_fixed_from_fraction(66666, 100).value, 666 * kOne + 11072963);
    EXPECT_EQ(orv::bw_fixed_from_fraction(1, 2).value, 1ll << 23);
    const orv::s64 third = orv::bw_fixed_from_fraction(1, 3).value;
    EXPECT_EQ(third, 5592405);  // 2^24 / 3 = 5592405.33
    // The sign must not affect the rounding: a negative numerator or denominator mirrors the
    // positive result, and two negatives cancel.
    EXPECT_EQ(orv::bw_fixed_from_fraction(-1, 3).value, -third);
    EXPECT_EQ(orv::bw_fixed_from_fraction(1, -3).value, -third);
    EXPECT_EQ(orv::bw_fixed_from_fraction(-1, -3).value, third);
    // 2/3 * 2^24 = 11184810.67 -> up; 1 / 2^25 is exactly half a unit -> up.
    EXPECT_EQ(orv::bw_fixed_from_fraction(2, 3).value, 11184811);
    EXPECT_EQ(orv::bw_fixed_from_fraction(1, 1ll << 25).value, 1);
    EXPECT_EQ(orv::bw_fixed_from_fraction(-1, 1ll << 25).value, -1);
    // Both operands carry the same 2^24 scale, which cancels in the quotient, so the result has to
    // be scaled again.
    EXPECT_EQ(orv::bw_fixed_div(fx(7.5), fx(2.5)).value, 3 * kOne);
  });
}

TEST_F(BwFixed, a_zero_denominator_warns_and_gives_zero) {
  std::string board = on_board([] { EXPECT_EQ(orv::bw_fixed_from_fraction(5, 0).value, 0); });
  EXPECT_EQ(dctest::count_of(board, "WARNING"), 1) << board;
}

TEST_F(BwFixed, products_round_their_fraction_to_nearest) {
  machine.run_program([] {
    EXPECT_EQ(orv::bw_fixed_mul(fx(1.5), fx(2.5)).value, fx(3.75).value);
    EXPECT_EQ(orv::bw_fixed_mul(bw_fixed{1}, fx(0.5)).value, 1);  // half a unit rounds up
    // The exact product is 2^-24 of a unit, far below one half, so it vanishes.
    EXPECT_EQ(orv::bw_fixed_mul(bw_fixed{1}, bw_fixed{1}).value, 0);
    EXPECT_EQ(orv::bw_fixed_mul(fx(-1.5), fx(2.5)).value, -fx(3.75).value);
    EXPECT_EQ(orv::bw_fixed_mul(fx(-1.5), fx(-2.5)).value, fx(3.75).value);
    EXPECT_EQ(orv::bw_fixed_mul(fx(1000), fx(0.25)).value, fx(250).value);  // integer x fraction parts
  });
}

// Both functions work on the magnitude: floor moves toward zero and ceil away from it, so -7.5 by
// 2 gives -6 and -8. The sign of the significance is ignored, and exact multiples stay put.
TEST_F(BwFixed, floor_and_ceil_to_a_multiple) {
  machine.run_program([] {
    struct Case {
      long double arg, sig, floor, ceil;
    };
    const Case cases[] = {{7.5, 2, 6, 8},    {-7.5, 2, -6, -8}, {7.5, -2, 6, 8},
                          {6, 2, 6, 6},      {-6, 2, -6, -6},   {0.3, 0.25, 0.25, 0.5},
                          {0, 2, 0, 0}};
    for (const Case& c : cases) {
      EXPECT_EQ(orv::bw_fixed_floor_to(fx(c.arg), fx(c.sig)).value, fx(c.floor).value) << (double)c.arg;
      EXPECT_EQ(orv::bw_fixed_ceil_to(fx(c.arg), fx(c.sig)).value, fx(c.ceil).value) << (double)c.arg;
    }
    // Unlike the floor above, conversion to an integer rounds toward minus infinity, so -0.5
    // becomes -1 and not 0.
    EXPECT_EQ(orv::bw_fixed_to_int(fx(-0.5)), -1);
    EXPECT_EQ(orv::bw_fixed_to_int(fx(2.999)), 2);
    EXPECT_EQ(orv::bw_fixed_min(fx(1), fx(-2), fx(3)).value, fx(-2).value);
    EXPECT_EQ(orv::bw_fixed_max(fx(1), fx(-2), fx(3)).value, fx(3).value);
  });
}

TEST_F(BwFixed, a_zero_significance_warns_and_keeps_the_argument) {
  std::string board = on_board([] {
    EXPECT_EQ(orv::bw_fixed_floor_to(fx(7.5), bw_fixed{0}).value, fx(7.5).value);
    EXPECT_EQ(orv::bw_fixed_ceil_to(fx(7.5), bw_fixed{0}).value, fx(7.5).value);
  });
  // The floor and the ceil call each add a warning.
  EXPECT_EQ(dctest::count_of(board, "WARNING"), 2) << board;
}

// This format has 32 fraction bits, so even 2^-31, the smallest magnitude tested below, is a
// nonzero raw 2.
orv::fixed31_32 fp(long double v) { return {static_cast<orv::s64>(v * 4294967296.0L)}; }

TEST_F(BwFixed, custom_float_values_of_the_register_formats) {
  // The fields are mantissa bits, exponent bits and whether a sign bit exists. With 12 and 6 the
  // exponent starts at bit 12 and the sign is bit 18.
  const orv::custom_float_format s12e6 = {12, 6, true};
  const orv::custom_float_format u12e6 = {12, 6, false};
  const orv::custom_float_format u10e6 = {10, 6, false};
  struct Case {
    long double value;
    const orv::custom_float_format* format;
    orv::u32 word;
  };
  // One mantissa step at 1.0 for a 12-bit mantissa.
  const long double two_m12 = 1.0L / 4096;
  // The exponent bias is 31. For example, 3.0 is 1.5 x 2, so the exponent is 32 and the mantissa
  // 0.5 x 4096 = 2048, giving 0x20800. Without a sign bit, -1.0 encodes like 1.0.
  const Case cases[] = {
      {0, &s12e6, 0},
      {0, &u12e6, 0},
      {1.0, &u12e6, 0x1F000},
      {0.5, &u12e6, 0x1E000},
      {3.0, &u12e6, 0x20800},
      {1.25, &u12e6, 0x1F400},
      {-1.0, &s12e6, 0x5F000},
      {-1.0, &u12e6, 0x1F000},
      {1.0L / (1ll << 30), &u12e6, 0x1000},       // exponent 1
      {1.0L / (1ll << 31), &u12e6, 0},            // too small
      {-1.0L / (1ll << 31), &s12e6, 1u << 18},    // too small: only the sign
      {-1.0L / (1ll << 31), &u12e6, 0},
      {2 - two_m12, &u12e6, 32u << 12},           // T itself encodes 2.0
      {4 - 2 * two_m12, &u12e6, (32u << 12) | 4095},
      {1 + two_m12 / 2, &u12e6, 0x1F000},         // truncated, not rounded
      {1.5, &u10e6, (31u << 10) | 512},
  };
  machine.run_program([&] {
    for (const Case& c : cases) {
      // The nonzero start value proves that the zero results are really written.
      orv::u32 word = 0xDEAD;
      EXPECT_TRUE(orv::dcn_convert_to_custom_float(fp(c.value), c.format, &word));
      EXPECT_EQ(word, c.word) << std::hex << (double)c.value;
    }
  });
}

TEST_F(BwFixed, custom_float_fields_that_do_not_fit_are_clamped) {
  // A 2-bit exponent (bias 1) cannot hold 2^3: the exponent becomes all ones.
  const orv::custom_float_format tiny = {4, 2, false};
  orv::u32 word = 0;
  // 8.0 is 1.0 x 2^3, so the biased exponent would be 4 while two bits hold at most 3. The
  // mantissa stays 0, and the log names the function that clamped.
  std::string board = on_board([&] { orv::dcn_convert_to_custom_float(fp(8.0), &tiny, &word); });
  EXPECT_EQ(word, 3u << 4);
  EXPECT_NE(board.find("setup_custom_float():"), std::string::npos) << board;
}

}  // namespace bwfixed
