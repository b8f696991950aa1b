// The Display Core's 31.32 fixed-point type, its register conversions, the
// 2.13 matrix words, the growable array and the small sequencer helpers.
// Expected values are worked out by hand or computed independently here
// (exact integer division, long double functions of the C library).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"
#include "drivers/gpu/drm/dov/display/dc/basics/vector.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/kernel/slab.h"
#include "tests/dc/dc_machine.h"

namespace dcfixpt {

using dctest::fx;
using dctest::raw;
using dctest::raw_error;
using dctest::to_ld;
using orv::fixed31_32;

// n / d rounded as the division does (half up on the magnitude), for
// |n| < 2^31, with one exact 64-bit division.
long long fraction_reference(long long n, long long d) {
  const bool negative = (n < 0) != (d < 0);
  const unsigned long long an = static_cast<unsigned long long>(n < 0 ? -n : n);
  const unsigned long long ad = static_cast<unsigned long long>(d < 0 ? -d : d);
  const unsigned long long scaled = an << 32;
  unsigned long long q = scaled / ad;
  if (2 * (scaled % ad) >= ad) ++q;
  return negative ? -static_cast<long long>(q) : static_cast<long long>(q);
}

const std::string kOutOfLine = "WARNING: at drivers/gpu/drm/dov/display/dc/basics/fixpt31_32:";
const std::string kInline = "WARNING: at drivers/gpu/drm/dov/display/include/fixed31_32:";

TEST(dc_fixpt_fraction, rounds_the_last_bit_from_the_remainder) {
  struct c {
    long long n, d, want;
  } cases[] = {
      {1, 3, 0x55555555LL},           // 33rd bit 0: no round-up
      {2, 3, 0xAAAAAAABLL},           // rounded up
      {-1, 3, -0x55555555LL},         // negation of 1/3
      {1, -3, -0x55555555LL},
      {-2, -3, 0xAAAAAAABLL},         // two signs cancel
      {7, 2, 0x380000000LL},          // exact
      {0, 5, 0},
      {1, 1LL << 33, 1},              // half a raw unit rounds up
      {3, 1LL << 33, 2},              // 1.5 units rounds up
      {30000, 10000, 3LL << 32},      // the matrix clamp bound
  };
  for (const c& k : cases) EXPECT_EQ(orv::dc_fixpt_from_fraction(k.n, k.d).value, k.want) << k.n << "/" << k.d;
}

TEST(dc_fixpt_fraction, agrees_with_exact_division_over_a_sweep) {
  const long long nums[] = {1, 2, 5, 17, 255, 256, 1000, 65535, 1234567, 99999999, 2147483647, -3, -65536, -2147483647};
  const long long dens[] = {1, 3, 7, 10, 255, 1000, 4095, 65536, 10000000, 2147483647, -9, -1000};
  for (long long n : nums)
    for (long long d : dens) {
      if ((n < 0 ? -n : n) / (d < 0 ? -d : d) > 0x7FFFFFFF) continue;
      EXPECT_EQ(orv::dc_fixpt_from_fraction(n, d).value, fraction_reference(n, d)) << n << "/" << d;
    }
}

TEST(dc_fixpt_mul, fraction_product_of_a_half_rounds_up) {
  // 0.5 * 0.5: the fraction product is 2^62, at least one half: +1.
  EXPECT_EQ(orv::dc_fixpt_mul(orv::dc_fixpt_half, orv::dc_fixpt_half).value, 0x40000001LL);
  // Whole numbers have no fraction product.
  EXPECT_EQ(orv::dc_fixpt_mul(orv::dc_fixpt_from_int(6), orv::dc_fixpt_from_int(-7)).value, -42LL << 32);
  // 1.5 * 2: fraction times integer is exact.
  EXPECT_EQ(orv::dc_fixpt_mul(fx(1.5L), orv::dc_fixpt_from_int(2)).value, 3LL << 32);
  EXPECT_EQ(orv::dc_fixpt_mul(fx(-1.5L), orv::dc_fixpt_from_int(2)).value, -(3LL << 32));
  EXPECT_EQ(orv::dc_fixpt_mul(fx(-1.5L), fx(-0.25L)).value, orv::dc_fixpt_mul(fx(1.5L), fx(0.25L)).value);
  // Multiplying by one changes nothing.
  EXPECT_EQ(orv::dc_fixpt_mul(raw(0x123456789ALL), orv::dc_fixpt_one).value, 0x123456789ALL);
  // 1.5 squared: the fraction product reaches one half once more.
  EXPECT_EQ(orv::dc_fixpt_sqr(fx(-1.5L)).value, (9LL << 30) + 1);
  EXPECT_EQ(orv::dc_fixpt_mul_int(fx(0.25L), 12).value, 3LL << 32);
  // A fraction product of exactly one half (2^31 * 1) rounds up too.
  EXPECT_EQ(orv::dc_fixpt_mul(orv::dc_fixpt_half, raw(1)).value, 1);
  // Squares of raw 46340 and 46341 fall either side of one half.
  EXPECT_EQ(orv::dc_fixpt_sqr(raw(46340)).value, 0);
  EXPECT_EQ(orv::dc_fixpt_sqr(raw(46341)).value, 1);
}

TEST(dc_fixpt_mul, stays_within_one_unit_of_the_exact_product) {
  const long double values[] = {0.0L, 1e-9L, 0.1L, 0.333333L, 0.5L, 0.999999L, 1.0L, 1.7L, 3.14159L,
                                12.5L, 255.0L, 1000.001L, -0.75L, -2.5L, -77.7L};
  for (long double a : values)
    for (long double b : values) {
      const fixed31_32 fa = fx(a), fb = fx(b);
      const long double exact = to_ld(fa) * to_ld(fb);
      EXPECT_LE(raw_error(orv::dc_fixpt_mul(fa, fb), exact), 1.0L) << a << " * " << b;
      if (a == b && a >= 0) EXPECT_EQ(orv::dc_fixpt_sqr(fa).value, orv::dc_fixpt_mul(fa, fa).value) << a;
    }
}

TEST(dc_fixpt_recip_div, divide_exactly_and_round) {
  EXPECT_EQ(orv::dc_fixpt_recip(orv::dc_fixpt_from_int(4)).value, 1LL << 30);
  EXPECT_EQ(orv::dc_fixpt_recip(orv::dc_fixpt_from_int(3)).value, 0x55555555LL);
  EXPECT_EQ(orv::dc_fixpt_div(orv::dc_fixpt_from_int(2), orv::dc_fixpt_from_int(3)).value, 0xAAAAAAABLL);
  EXPECT_EQ(orv::dc_fixpt_div_int(orv::dc_fixpt_from_int(-9), 4).value, -(9LL << 30));
  // n is taken as 32-bit: 2^32 + 2 divides by 2.
  EXPECT_EQ(orv::dc_fixpt_div_int(orv::dc_fixpt_from_int(5), (1LL << 32) + 2).value, 5LL << 31);
}

TEST(dc_fixpt_floor_round, keep_the_sign_of_the_argument) {
  struct c {
    long double x;
    int floor, round;
  } cases[] = {
      {2.5L, 2, 3},   {-2.5L, -2, -3}, {2.49L, 2, 2},    {-2.49L, -2, -2}, {0.0L, 0, 0},
      {0.5L, 0, 1},   {-0.5L, 0, -1},  {7.999L, 7, 8},   {-7.999L, -7, -8}, {100.0L, 100, 100},
  };
  for (const c& k : cases) {
    EXPECT_EQ(orv::dc_fixpt_floor(fx(k.x)), k.floor) << k.x;
    EXPECT_EQ(orv::dc_fixpt_round(fx(k.x)), k.round) << k.x;
  }
  EXPECT_EQ(orv::dc_fixpt_floor(orv::dc_fixpt_from_int(-2147483647 - 1)), -2147483647 - 1);
}

TEST(dc_fixpt_trig, sine_and_cosine_follow_the_library_within_range) {
  // The series' last terms limit the accuracy towards 2 pi: a few tens of
  // raw units up to pi, some hundreds beyond.
  for (int i = -628; i <= 628; i += 7) {
    const fixed31_32 a = fx(i / 100.0L);
    const long double x = to_ld(a);
    const long double tolerance = std::fabs(x) <= 3.15L ? 64.0L : 512.0L;
    EXPECT_LE(raw_error(orv::dc_fixpt_sin(a), sinl(x)), tolerance) << x;
    EXPECT_LE(raw_error(orv::dc_fixpt_cos(a), cosl(x)), tolerance) << x;
    if (i) EXPECT_LE(raw_error(orv::dc_fixpt_sinc(a), sinl(x) / x), tolerance) << x;
  }
  EXPECT_EQ(orv::dc_fixpt_sinc(orv::dc_fixpt_zero).value, orv::dc_fixpt_one.value);
  EXPECT_EQ(orv::dc_fixpt_cos(orv::dc_fixpt_zero).value, orv::dc_fixpt_one.value);
}

TEST(dc_fixpt_trig, sine_reduces_arguments_past_two_pi_and_cosine_does_not) {
  // sin(7) reduces to 7 - 2 pi and rescales by a'/a.
  for (long double x : {7.0L, -7.0L, 13.0L, 20.5L}) {
    const fixed31_32 a = fx(x);
    EXPECT_LE(raw_error(orv::dc_fixpt_sin(a), sinl(to_ld(a))), 256.0L) << x;
  }
  // Far outside the series' range the cosine drifts away.
  const fixed31_32 far = orv::dc_fixpt_from_int(20);
  EXPECT_GT(raw_error(orv::dc_fixpt_cos(far), cosl(20.0L)), 1e6L);
}

TEST(dc_fixpt_exp, is_exact_at_zero_and_accurate_on_both_paths) {
  EXPECT_EQ(orv::dc_fixpt_exp(orv::dc_fixpt_zero).value, orv::dc_fixpt_one.value);
  // Just below ln 2 / 2 the series alone answers; from there on the
  // argument is reduced by multiples of ln 2.
  const fixed31_32 below = raw(orv::dc_fixpt_ln2_div_2.value - 1);
  EXPECT_EQ(orv::dc_fixpt_exp(below).value, orv::dc_fixpt_exp_taylor(below).value);
  for (fixed31_32 a : {below, orv::dc_fixpt_ln2_div_2, orv::dc_fixpt_neg(below), orv::dc_fixpt_neg(orv::dc_fixpt_ln2_div_2)})
    EXPECT_LE(raw_error(orv::dc_fixpt_exp(a), expl(to_ld(a))), 8.0L) << to_ld(a);
  for (int i = -2000; i <= 2100; i += 37) {
    const fixed31_32 a = fx(i / 100.0L);
    const long double want = expl(to_ld(a));
    // A few units, relative to the size of the result.
    EXPECT_LE(raw_error(orv::dc_fixpt_exp(a), want), 16.0L + want * 1e-8L * dctest::kRawUnit) << to_ld(a);
  }
}

TEST(dc_fixpt_exp, very_negative_arguments_give_the_nearest_raw_unit) {
  // m = -31 and below: the scale-down no longer fits the 32-bit divisor; the
  // result is the rounded tiny value, never negative.
  for (long double x : {-21.2L, -21.5L, -21.8L, -22.2L, -23.0L, -30.0L, -100.0L, -1000.0L}) {
    const fixed31_32 got = orv::dc_fixpt_exp(fx(x));
    EXPECT_GE(got.value, 0) << x;
    EXPECT_LE(raw_error(got, expl(x)), 1.0L) << x;
  }
  // e^-21.5 is 1.993 raw units: the nearest is 2; e^-21.9 (1.33) gives 1.
  EXPECT_EQ(orv::dc_fixpt_exp(fx(-21.5L)).value, 2);
  EXPECT_EQ(orv::dc_fixpt_exp(fx(-21.9L)).value, 1);
}

TEST(dc_fixpt_log, converges_near_the_library_logarithm) {
  // ln(1) within 100 raw units of 0.
  EXPECT_LE(std::llabs(orv::dc_fixpt_log(orv::dc_fixpt_one).value), 100);
  const long double values[] = {1.0L / (1LL << 30), 1e-6L, 0.001L, 0.0031308L, 0.25L, 0.5L, 0.9L, 1.5L,
                                2.0L,  2.718281828L, 7.9L, 8.0L, 8.7L, 12.0L, 100.0L, 122.6L, 128.0L, 4096.0L,
                                1e6L,  2e9L};
  // Near its answer the iteration divides by exponentials as small as the
  // argument, which carry a relative error of about one raw unit in a_raw:
  // that bounds the accuracy for small arguments.
  for (long double v : values) {
    const fixed31_32 a = fx(v);
    const long double tolerance = 400.0L + 4.0L * dctest::kRawUnit / static_cast<long double>(a.value);
    EXPECT_LE(raw_error(orv::dc_fixpt_log(a), logl(to_ld(a))), tolerance) << v;
  }
}

TEST(dc_fixpt_pow, zero_base_and_powers_of_the_curves) {
  EXPECT_EQ(orv::dc_fixpt_pow(orv::dc_fixpt_zero, orv::dc_fixpt_zero).value, orv::dc_fixpt_one.value);
  EXPECT_EQ(orv::dc_fixpt_pow(orv::dc_fixpt_zero, fx(2.2L)).value, 0);
  const long double exps[] = {0.5L, 1.0L / 2.4L, 2.2L, 2.4L, 2.6L, 78.84375L, 0.159301758L};
  const long double bases[] = {0.01L, 0.1L, 0.5L, 0.9L, 1.0L};
  for (long double e : exps)
    for (long double b : bases) {
      const long double want = powl(to_ld(fx(b)), to_ld(fx(e)));
      EXPECT_LE(raw_error(orv::dc_fixpt_pow(fx(b), fx(e)), want), 2000.0L) << b << "^" << e;
    }
}

TEST(dc_fixpt_fields, register_fields_truncate_and_mask) {
  EXPECT_EQ(orv::dc_fixpt_u2d19(fx(5.5L)), 0xC0000u);  // 5 masked to 2 bits: 01, then .1
  EXPECT_EQ(orv::dc_fixpt_u0d19(orv::dc_fixpt_half), 0x40000u);
  EXPECT_EQ(orv::dc_fixpt_u4d19(fx(15.75L)), 0x7E0000u);
  EXPECT_EQ(orv::dc_fixpt_u3d19(fx(9.25L)), (1u << 19) | 0x20000u);
  // One raw unit below 2^-19 truncates to 0, 2^-19 itself is 1.
  EXPECT_EQ(orv::dc_fixpt_u0d19(raw((1LL << 13) - 1)), 0u);
  EXPECT_EQ(orv::dc_fixpt_u0d19(raw(1LL << 13)), 1u);
  // The signed form negates the magnitude's field.
  EXPECT_EQ(orv::dc_fixpt_s4d19(fx(-1.5L)), 0u - 0xC0000u);
  EXPECT_EQ(orv::dc_fixpt_s4d19(fx(1.5L)), 0xC0000u);
  // A negative value in an unsigned field: the two's-complement upper word, masked.
  EXPECT_EQ(orv::dc_fixpt_u2d19(fx(-0.5L)), (3u << 19) | 0x40000u);

  EXPECT_EQ(orv::dc_fixpt_clamp_u0d14(orv::dc_fixpt_zero), 1u);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d14(orv::dc_fixpt_one), 0x3FFFu);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d14(fx(2.5L)), 0x3FFFu);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d14(orv::dc_fixpt_half), 0x2000u);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d14(raw(orv::dc_fixpt_one.value - 1)), 0x3FFFu);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d10(orv::dc_fixpt_half), 0x200u);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d10(orv::dc_fixpt_zero), 1u);
  EXPECT_EQ(orv::dc_fixpt_clamp_u0d10(raw(1LL << 21)), 1u);  // the top 10 bits are zero: at least 1
}

TEST(dc_fixpt_words, matrix_words_are_rounded_s2_13) {
  struct c {
    long double x;
    unsigned short want;
  } cases[] = {
      {1.0L, 0x2000},   {-1.0L, 0xE000},  {5.0L, 0x6000},   // 5 clamps to 3
      {-3.0L, 0xA000},  {-7.0L, 0xA000},  {0.5L, 0x1000},
      {1.0L / 16384, 0x0001},                              // half a step rounds away from zero
      {-1.0L / 16384, 0xFFFF},
      {-1.0L / 65536, 0x0000},                             // rounds to 0: no sign bit
      {2.9998779296875L, 0x5FFF},
  };
  for (const c& k : cases) {
    const fixed31_32 in[1] = {fx(k.x)};
    unsigned short out[1] = {0x1234};
    orv::convert_float_matrix(out, in, 1);
    EXPECT_EQ(out[0], k.want) << k.x;
  }
  // Twelve coefficients in, twelve words out, nothing past them.
  fixed31_32 m[12];
  for (int i = 0; i < 12; ++i) m[i] = orv::dc_fixpt_from_fraction(i - 6, 4);
  unsigned short words[13];
  std::memset(words, 0x5a, sizeof(words));
  orv::convert_float_matrix(words, m, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(words[i], static_cast<unsigned short>((i - 6) * 2048)) << i;
  EXPECT_EQ(words[12], 0x5a5a);
  EXPECT_EQ(orv::dc_fixpt_to_int_frac(fx(0.75L), 2, 13), 0x1800);
}

class DcFixptWarnTest : public dctest::DcMachineTest {};

TEST_F(DcFixptWarnTest, checks_warn_once_per_site_and_go_on_with_the_wrapped_value) {
  fixed31_32 sum{}, diff{}, shifted{}, zero_div{};
  const std::string board = on_board([&] {
    const fixed31_32 big = raw(0x7FFFFFFFFFFFFFF0LL);
    sum = orv::dc_fixpt_add(big, raw(0x20));
    orv::dc_fixpt_add(big, raw(0x20));
    diff = orv::dc_fixpt_sub(orv::dc_fixpt_neg(big), raw(0x20));
    shifted = orv::dc_fixpt_shl(orv::dc_fixpt_from_int(3), 31);
    zero_div = orv::dc_fixpt_from_fraction(5, 0);
    orv::dc_fixpt_from_fraction(6, 0);
  });
  EXPECT_EQ(static_cast<unsigned long long>(sum.value), 0x8000000000000010ULL);
  EXPECT_EQ(static_cast<unsigned long long>(diff.value), 0x7FFFFFFFFFFFFFF0ULL);
  EXPECT_EQ(static_cast<unsigned long long>(shifted.value), 3ULL << 63);
  EXPECT_EQ(zero_div.value, 0);
  // add, sub and shl: one report each from the inline header; the division
  // by zero once from the out-of-line file, for two calls.
  EXPECT_EQ(dctest::count_of(board, kInline), 3) << board;
  EXPECT_EQ(dctest::count_of(board, kOutOfLine), 1) << board;
}

TEST_F(DcFixptWarnTest, arithmetic_in_range_is_silent) {
  const std::string board = on_board([] {
    orv::dc_fixpt_exp(fx(3.0L));
    orv::dc_fixpt_log(fx(100.0L));
    orv::dc_fixpt_sin(fx(7.0L));
    orv::dc_fixpt_pow(fx(0.5L), fx(2.4L));
    // The top of the range: an integer product of 0x7FFFFFFF, a sum of
    // exactly the largest raw value.
    EXPECT_EQ(orv::dc_fixpt_mul(orv::dc_fixpt_from_int(0x7FFFFFFF), orv::dc_fixpt_one).value, 0x7FFFFFFFLL << 32);
    EXPECT_EQ(orv::dc_fixpt_mul(raw(0x7FFFFFFFFFFFFFFFLL), orv::dc_fixpt_one).value, 0x7FFFFFFFFFFFFFFFLL);
    EXPECT_EQ(orv::dc_fixpt_mul(orv::dc_fixpt_one, raw(0x7FFFFFFFFFFFFFFFLL)).value, 0x7FFFFFFFFFFFFFFFLL);
    EXPECT_EQ(orv::dc_fixpt_add(raw(0x7FFFFFFFFFFFFFF0LL), raw(0xF)).value, 0x7FFFFFFFFFFFFFFFLL);
    EXPECT_EQ(orv::dc_fixpt_from_fraction(0x7FFFFFFF, 1).value, 0x7FFFFFFFLL << 32);
  });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(DcFixptWarnTest, log_of_a_non_positive_value_warns_and_returns) {
  fixed31_32 r0{}, rn{};
  const std::string board = on_board([&] {
    r0 = orv::dc_fixpt_log(orv::dc_fixpt_zero);
    rn = orv::dc_fixpt_log(orv::dc_fixpt_from_int(-3));
  });
  EXPECT_EQ(dctest::count_of(board, kOutOfLine), 1) << board;
  EXPECT_EQ(r0.value, rn.value);
}

// --- the growable array ---------------------------------------------------

class DcVectorTest : public dctest::DcMachineTest {};

TEST_F(DcVectorTest, append_past_capacity_doubles_it_and_keeps_the_elements) {
  machine.run_program([] {
    orv::dal_vector* v = orv::dal_vector_create(nullptr, 4, sizeof(int));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(orv::dal_vector_append(v, &i));
    EXPECT_EQ(orv::dal_vector_capacity(v), 8u);
    EXPECT_EQ(orv::dal_vector_get_count(v), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<int*>(orv::dal_vector_at_index(v, i)), i);
    EXPECT_EQ(orv::dal_vector_at_index(v, 5), nullptr);
    orv::dal_vector_destroy(&v);
    EXPECT_EQ(v, nullptr);
    orv::dal_vector_destroy(&v);  // a null vector is ignored
    orv::dal_vector_destroy(nullptr);
  });
}

TEST_F(DcVectorTest, insert_and_remove_move_the_neighbours) {
  machine.run_program([] {
    orv::dal_vector v;
    ASSERT_TRUE(orv::dal_vector_construct(&v, nullptr, 2, sizeof(short)));
    const short a = 10, b = 20, c = 30, d = 5;
    ASSERT_TRUE(orv::dal_vector_append(&v, &a));
    ASSERT_TRUE(orv::dal_vector_append(&v, &c));
    ASSERT_TRUE(orv::dal_vector_insert_at(&v, &b, 1));
    ASSERT_TRUE(orv::dal_vector_insert_at(&v, &d, 0));
    EXPECT_FALSE(orv::dal_vector_insert_at(&v, &d, 9));  // past the count
    auto at = [&](unsigned i) { return *static_cast<short*>(orv::dal_vector_at_index(&v, i)); };
    EXPECT_EQ(orv::dal_vector_get_count(&v), 4u);
    EXPECT_EQ(at(0), 5);
    EXPECT_EQ(at(1), 10);
    EXPECT_EQ(at(2), 20);
    EXPECT_EQ(at(3), 30);
    // Removing the last element only lowers the count.
    ASSERT_TRUE(orv::dal_vector_remove_at_index(&v, 3));
    EXPECT_EQ(orv::dal_vector_get_count(&v), 3u);
    EXPECT_EQ(at(2), 20);
    ASSERT_TRUE(orv::dal_vector_remove_at_index(&v, 0));
    EXPECT_EQ(at(0), 10);
    EXPECT_EQ(at(1), 20);
    EXPECT_FALSE(orv::dal_vector_remove_at_index(&v, 2));
    const short e = 99;
    orv::dal_vector_set_at_index(&v, &e, 1);
    EXPECT_EQ(at(1), 99);
    orv::dal_vector_clear(&v);
    EXPECT_EQ(orv::dal_vector_get_count(&v), 0u);
    EXPECT_EQ(orv::dal_vector_capacity(&v), 4u);
    orv::dal_vector_destruct(&v);
    EXPECT_EQ(orv::dal_vector_capacity(&v), 0u);
    // A destructed vector grows new storage when used again.
    ASSERT_TRUE(orv::dal_vector_append(&v, &e));
    EXPECT_EQ(at(0), 99);
    orv::dal_vector_destruct(&v);
  });
}

TEST_F(DcVectorTest, refusals_log_the_break_point_line) {
  const std::string board = on_board([] {
    orv::dal_vector v;
    EXPECT_FALSE(orv::dal_vector_construct(&v, nullptr, 0, 4));
    EXPECT_EQ(v.container, nullptr);
    EXPECT_FALSE(orv::dal_vector_construct(&v, nullptr, 4, 0));
    EXPECT_EQ(orv::dal_vector_create(nullptr, 0, 4), nullptr);
    EXPECT_EQ(orv::dal_vector_presized_create(nullptr, 0, nullptr, 4), nullptr);
    // 2^13 elements of 2^20 bytes pass 32 bits.
    EXPECT_FALSE(orv::dal_vector_construct(&v, nullptr, 1u << 13, 1u << 20));
    orv::dal_vector* w = orv::dal_vector_create(nullptr, 1, 4);
    ASSERT_NE(w, nullptr);
    const int x = 1;
    orv::dal_vector_set_at_index(w, &x, 0);  // index 0 is past the count
    EXPECT_FALSE(orv::dal_vector_reserve(w, 0x80000000u));
    EXPECT_EQ(orv::dal_vector_capacity(w), 1u);
    orv::dal_vector_destroy(&w);
  });
  // dal_vector_create's refusal passes through dal_vector_construct.
  EXPECT_EQ(dctest::count_of(board, "dal_vector_construct():"), 3) << board;
  EXPECT_EQ(dctest::count_of(board, "dal_vector_create():"), 1) << board;
  EXPECT_EQ(dctest::count_of(board, "dal_vector_presized_costruct():"), 1) << board;
  EXPECT_EQ(dctest::count_of(board, "dal_vector_presized_create():"), 1) << board;
  EXPECT_EQ(dctest::count_of(board, "dal_vector_set_at_index():"), 1) << board;
}

TEST_F(DcVectorTest, failed_growth_leaves_the_vector_as_it_was) {
  machine.run_program([] {
    // Elements of 64 bytes: the doubled storage needs a new block.
    struct big {
      int v[16];
    };
    orv::dal_vector* v = orv::dal_vector_create(nullptr, 2, sizeof(big));
    ASSERT_NE(v, nullptr);
    const big a = {{1}}, b = {{2}}, c = {{3}};
    ASSERT_TRUE(orv::dal_vector_append(v, &a));
    ASSERT_TRUE(orv::dal_vector_append(v, &b));
    orv::u8* storage = v->container;
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_FALSE(orv::dal_vector_append(v, &c));
    orv::slab_fail_at = 0;
    EXPECT_EQ(v->container, storage);
    EXPECT_EQ(orv::dal_vector_get_count(v), 2u);
    EXPECT_EQ(orv::dal_vector_capacity(v), 2u);
    EXPECT_EQ(*static_cast<int*>(orv::dal_vector_at_index(v, 1)), 2);
    orv::dal_vector_destroy(&v);
  });
}

TEST_F(DcVectorTest, presized_and_cloned_vectors) {
  machine.run_program([] {
    const int seven = 7;
    orv::dal_vector* p = orv::dal_vector_presized_create(nullptr, 3, &seven, sizeof(int));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(orv::dal_vector_get_count(p), 3u);
    EXPECT_EQ(orv::dal_vector_capacity(p), 3u);
    EXPECT_EQ(p->ctx, nullptr);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(*static_cast<int*>(orv::dal_vector_at_index(p, i)), 7);
    orv::dal_vector* zeroed = orv::dal_vector_presized_create(nullptr, 2, nullptr, sizeof(int));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(*static_cast<int*>(orv::dal_vector_at_index(zeroed, 1)), 0);

    const int nine = 9;
    orv::dal_vector_set_at_index(p, &nine, 2);
    orv::dal_vector* copy = orv::dal_vector_clone(p);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(orv::dal_vector_get_count(copy), 3u);
    EXPECT_NE(copy->container, p->container);
    EXPECT_EQ(*static_cast<int*>(orv::dal_vector_at_index(copy, 2)), 9);

    auto* ctx = reinterpret_cast<orv::dc_context*>(0x1000);
    orv::dal_vector* empty = orv::dal_vector_create(ctx, 5, sizeof(int));
    ASSERT_NE(empty, nullptr);
    orv::dal_vector* empty_copy = orv::dal_vector_clone(empty);
    ASSERT_NE(empty_copy, nullptr);
    EXPECT_EQ(orv::dal_vector_get_count(empty_copy), 0u);
    EXPECT_EQ(orv::dal_vector_capacity(empty_copy), 5u);
    EXPECT_EQ(empty_copy->ctx, ctx);
    for (orv::dal_vector* v : {p, zeroed, copy, empty, empty_copy}) orv::dal_vector_destroy(&v);
  });
}

// --- colour spaces, blending trees, prescale ------------------------------

class DcCommonTest : public dctest::DcMachineTest {};

TEST_F(DcCommonTest, rgb_colour_spaces) {
  std::string board = on_board([] {
    for (int cs : {1, 3, 11, 12, 14}) EXPECT_TRUE(orv::is_rgb_cspace(static_cast<orv::dc_color_space>(cs))) << cs;
    for (int cs : {5, 6, 9, 10, 13}) EXPECT_FALSE(orv::is_rgb_cspace(static_cast<orv::dc_color_space>(cs))) << cs;
  });
  EXPECT_EQ(board.find("is_rgb_cspace"), std::string::npos);
  board = on_board([] {
    for (int cs : {0, 2, 20}) EXPECT_FALSE(orv::is_rgb_cspace(static_cast<orv::dc_color_space>(cs))) << cs;
  });
  EXPECT_EQ(dctest::count_of(board, "is_rgb_cspace():"), 3) << board;
}

TEST(dc_common, pipe_tree_visibility_passes_over_pipes_without_planes) {
  // Three pipes top to bottom; each case: plane present and visible per
  // pipe, the pipe asked, the answer.
  struct c {
    int planes[3];  // 0 none, 1 hidden plane, 2 visible plane
    int asked;
    bool visible;
  } cases[] = {
      {{0, 0, 0}, 1, false}, {{1, 1, 1}, 1, false}, {{2, 0, 0}, 2, true},  {{0, 0, 2}, 0, true},
      {{0, 2, 0}, 1, true},  {{2, 1, 1}, 1, true},  {{1, 0, 2}, 1, true},  {{1, 1, 0}, 2, false},
  };
  for (const c& k : cases) {
    orv::dc_plane_state planes[3] = {};
    orv::pipe_ctx pipes[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (k.planes[i]) pipes[i].plane_state = &planes[i];
      planes[i].visible = k.planes[i] == 2;
      if (i > 0) pipes[i].top_pipe = &pipes[i - 1];
      if (i < 2) pipes[i].bottom_pipe = &pipes[i + 1];
    }
    EXPECT_EQ(orv::is_pipe_tree_visible(&pipes[k.asked]), k.visible)
        << k.planes[0] << k.planes[1] << k.planes[2] << " asked " << k.asked;
  }
  // One direction each.
  orv::dc_plane_state shown = {};
  shown.visible = true;
  orv::pipe_ctx top = {}, bottom = {};
  top.plane_state = &shown;
  top.bottom_pipe = &bottom;
  bottom.top_pipe = &top;
  EXPECT_TRUE(orv::is_upper_pipe_tree_visible(&bottom));
  EXPECT_FALSE(orv::is_lower_pipe_tree_visible(&bottom));
}

TEST(dc_common, prescale_scales_video_planes_with_a_reduction_factor) {
  struct c {
    unsigned format;
    bool adjust;
    long double factor;
    unsigned short want;
  } cases[] = {
      // 0.5 * 256 / 255 * 8192 = 4112.06: 0x1010.
      {18, true, 0.5L, 0x1010},
      {25, true, 0.5L, 0x1010},
      {17, true, 0.5L, 0x2000},   // a graphics format
      {26, true, 0.5L, 0x2000},   // the invalid format
      {19, false, 0.5L, 0x2000},  // no adjustment
      {19, true, 0.0L, 0x2000},   // no factor
      // 219/255 (video range) * 256/255 = 0.86223 * 8192 = 7063.4: 0x1B97.
      {19, true, 219.0L / 255.0L, 0x1B97},
  };
  for (const c& k : cases) {
    orv::dc_plane_state plane = {};
    plane.format = static_cast<orv::surface_pixel_format>(k.format);
    plane.input_csc_color_matrix.enable_adjustment = k.adjust;
    plane.coeff_reduction_factor = fx(k.factor);
    orv::dc_bias_and_scale bs = {1, 2, 3, 4, 5, 6};
    orv::build_prescale_params(&bs, &plane);
    EXPECT_EQ(bs.scale_red, k.want) << k.format;
    EXPECT_EQ(bs.scale_green, k.want);
    EXPECT_EQ(bs.scale_blue, k.want);
    EXPECT_EQ(bs.bias_red, 2);
    EXPECT_EQ(bs.bias_green, 4);
    EXPECT_EQ(bs.bias_blue, 6);
  }
}

}  // namespace dcfixpt
