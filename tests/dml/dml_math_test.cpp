// The mode library's scalar helpers: NaN handling of minimum and maximum,
// rounding to a granularity with the ceiling's tolerance, powers, the
// logarithm approximation and the swizzle classes.  Expected values are
// worked out by hand; exact ones are compared bit for bit, so the i386
// build must give the same doubles as the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

namespace dmlmath {

// Checks the scalar helpers one group per test, mostly through tables that pair a function pointer
// with two arguments and the wanted result. The helpers in those tables take floats and return
// doubles, so a wanted value must be the double that the rounded float leads to. The tests share
// no changing state and can run in any order.
const float kNaN = std::nanf("");

// Copies the bytes because reading a double through an integer pointer breaks the aliasing rules.
// Comparing bits also tells 0.0 from -0.0, which == does not.
uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Minimum, maximum, modulo, rounding and power share one signature, so a single row type serves
// all their tables.
struct two_arg_case {
  const char* what;
  double (*fn)(float, float);
  float a, b;
  double want;  // NaN: the result must be NaN
};

TEST(DmlMath, minimum_maximum_and_modulo_follow_the_nan_rules) {
  // A NaN operand yields the other one, and only two NaNs yield NaN. The modulo keeps the sign of
  // the dividend, so -7 mod 3 is -1.
  const two_arg_case cases[] = {
      {"min(NaN,3)", orv::dcn_bw_min, kNaN, 3, 3},
      {"min(3,NaN)", orv::dcn_bw_min, 3, kNaN, 3},
      {"min(2,5)", orv::dcn_bw_min, 2, 5, 2},
      {"min(5,2)", orv::dcn_bw_min, 5, 2, 2},
      {"max(3,NaN)", orv::dcn_bw_max, 3, kNaN, 3},
      {"max(NaN,NaN)", orv::dcn_bw_max, kNaN, kNaN, NAN},
      {"max(2,5)", orv::dcn_bw_max, 2, 5, 5},
      {"max(5,2)", orv::dcn_bw_max, 5, 2, 5},
      {"mod(7,3)", orv::dcn_bw_mod, 7, 3, 1},
      {"mod(-7,3)", orv::dcn_bw_mod, -7, 3, -1},
      {"mod(NaN,3)", orv::dcn_bw_mod, kNaN, 3, 3},
  };
  for (const auto& c : cases) {
    const double got = c.fn(c.a, c.b);
    // NaN is unequal to itself, so an equality check could never pass for such a row.
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << c.what;
    else
      EXPECT_EQ(got, c.want) << c.what;
  }
  // Not the same as nesting the two-argument maximum, which would drop the NaN and return 5.
  EXPECT_TRUE(std::isnan(orv::dcn_bw_max3(kNaN, kNaN, 5)));
  EXPECT_EQ(orv::dcn_bw_max3(1, 2, kNaN), 2);
  EXPECT_EQ(orv::dcn_bw_max3(1, 2, 3), 3);
  EXPECT_EQ(orv::dcn_bw_max5(1, 9, 3, 4, 5), 9);
  EXPECT_EQ(orv::dcn_bw_max5(1, 2, 3, 4, 8), 8);
  // This value has no exact float, so the unsigned maximum must not go through one.
  EXPECT_EQ(orv::dcn_bw_max_uint(0xffffffffu, 1), 0xffffffffu);
  EXPECT_EQ(orv::dcn_bw_max_uint(1, 2), 2u);
}

TEST(DmlMath, minimum_carries_single_precision_rounding) {
  // 0.1 as a double is not 0.1 as a float: the result is the float's value.
  EXPECT_EQ(orv::dcn_bw_min(static_cast<float>(0.1), 1.0f), static_cast<double>(0.1f));
  EXPECT_NE(orv::dcn_bw_min(static_cast<float>(0.1), 1.0f), 0.1);
}

TEST(DmlMath, rounding_to_a_granularity) {
  // A value just above a multiple is returned unchanged and not snapped to 64, while 64.0001 is
  // past the tolerance and goes up to 128. Negative values are not rounded down: the ceiling
  // returns -5 as it is and the floor gives -4. A zero granularity gives 0 instead of a division
  // by zero.
  const two_arg_case cases[] = {
      {"ceil(64,64)", orv::dcn_bw_ceil_to_granularity, 64, 64, 64},
      {"ceil(65,64)", orv::dcn_bw_ceil_to_granularity, 65, 64, 128},
      {"ceil(64.000005,64)", orv::dcn_bw_ceil_to_granularity, 64.000005f, 64,
       static_cast<double>(64.000005f)},
      {"ceil(64.0001,64)", orv::dcn_bw_ceil_to_granularity, 64.0001f, 64, 128},
      {"ceil(v,0)", orv::dcn_bw_ceil_to_granularity, 17, 0, 0},
      {"ceil(-5,4)", orv::dcn_bw_ceil_to_granularity, -5, 4, -5},
      {"ceil(2.5,1)", orv::dcn_bw_ceil_to_granularity, 2.5f, 1, 3},
      {"floor(127.9,64)", orv::dcn_bw_floor_to_granularity, 127.9f, 64, 64},
      {"floor(v,0)", orv::dcn_bw_floor_to_granularity, 127.9f, 0, 0},
      {"floor(-5,4)", orv::dcn_bw_floor_to_granularity, -5, 4, -4},
      {"floor(7.75,0.25)", orv::dcn_bw_floor_to_granularity, 7.8f, 0.25f, 7.75},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.a, c.b), c.want) << c.what;
  EXPECT_TRUE(std::isnan(orv::dcn_bw_floor_to_granularity(5, kNaN)));
  EXPECT_EQ(orv::dcn_bw_floor(2.9f), 2);
  // Cuts towards zero, where the mathematical floor would be -3.
  EXPECT_EQ(orv::dcn_bw_floor(-2.9f), -2);
  EXPECT_EQ(orv::dcn_bw_ceil(2.1f), 3);
  EXPECT_EQ(orv::dcn_bw_ceil(3.0f), 3);
  EXPECT_EQ(orv::dcn_bw_fabs(-1.5), 1.5);
  EXPECT_EQ(orv::dcn_bw_fabs(2.5), 2.5);
}

TEST(DmlMath, powers_use_the_integer_part_of_the_exponent) {
  // An exponent of 2.9 counts as 2, so the result is 4 and not about 7.5.
  const two_arg_case cases[] = {
      {"2^13", orv::dcn_bw_pow, 2, 13, 8192},
      {"2^-1", orv::dcn_bw_pow, 2, -1, 0.5},
      {"2^2.9", orv::dcn_bw_pow, 2, 2.9f, 4},
      {"0^0", orv::dcn_bw_pow, 0, 0, 1},
      {"3^5", orv::dcn_bw_pow, 3, 5, 243},
      {"2^-3", orv::dcn_bw_pow, 2, -3, 0.125},
      {"2^30", orv::dcn_bw_pow, 2, 30, 1073741824.0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.a, c.b), c.want) << c.what;
}

TEST(DmlMath, logarithm_is_the_quadratic_approximation) {
  // L(8): mantissa 1, exponent field 130: (2 - 1/3) - 2/3 + 2 in float constants.
  const double l8 = (1.0 * static_cast<double>(-0.33333334f) + 2) * 1.0 -
                    static_cast<double>(0.6666667f) + 2;
  // Bit equality needs the expected value to be computed with the same constants in the same order
  // as the helper.
  EXPECT_EQ(bits(orv::dcn_bw_log(8, 2)), bits(l8));
  EXPECT_NEAR(orv::dcn_bw_log(8, 2), 2.99999997, 1e-8);
  // 10 is 1.25 * 2^3, so (2 - 1.25 / 3) * 1.25 - 2/3 + 2 = 3.3125, while the true logarithm is
  // about 3.3219.
  EXPECT_NEAR(orv::dcn_bw_log(10, 2), 3.3125, 1e-6);
  EXPECT_NEAR(orv::dcn_bw_log(1000, 10), 3.0092, 1e-4);
  // Dividing two approximations, 9.968 / 3.3125, misses the exact 3, so code using this must not
  // expect whole results for exact powers.
  EXPECT_NE(orv::dcn_bw_log(1000, 10), 3.0);
  // A NaN base and a base just off 2 both count as 2.
  EXPECT_EQ(orv::dcn_bw_log(8, kNaN), l8);
  EXPECT_EQ(orv::dcn_bw_log(8, 2.000005f), l8);
}

TEST(DmlMath, truncation_to_integers) {
  EXPECT_EQ(orv::dcn_bw_trunc_i32(-2.7), -2);
  // 3e9 is above the largest int32 value. A plain C++ cast would be undefined for it and for NaN,
  // so the helper has to give a fixed result.
  EXPECT_EQ(orv::dcn_bw_trunc_i32(3e9), INT32_MIN);
  EXPECT_EQ(orv::dcn_bw_trunc_i32(NAN), INT32_MIN);
  EXPECT_EQ(orv::dml_to_u32(7.9), 7u);
  EXPECT_EQ(orv::dml_to_u32(4294967295.0), 4294967295u);
  // Truncates to -1 first and then wraps to the largest unsigned value.
  EXPECT_EQ(orv::dml_to_u32(-1.5), 0xffffffffu);
}

TEST(DmlMath, swizzle_codes_map_to_block_classes) {
  // The classes do not rise with the code: 21 to 23 return to class 0 after 13 to 15 gave class 2.
  // The fixture's sw_mode 9 falls in class 1.
  const struct {
    uint32_t first, last;  // inclusive runs
    int32_t cls;
  } runs[] = {{0, 0, 0}, {5, 7, 0}, {21, 23, 0}, {9, 11, 1}, {17, 18, 1},
              {25, 27, 1}, {13, 15, 2}, {29, 31, 2}};
  for (const auto& r : runs)
    for (uint32_t s = r.first; s <= r.last; ++s)
      EXPECT_EQ(orv::dcn_bw_swizzle_block_class(s), r.cls) << s;
}

}  // namespace dmlmath
