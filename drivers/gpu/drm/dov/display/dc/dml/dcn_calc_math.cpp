// Scalar helpers of the mode library: NaN-aware minimum and maximum,
// rounding to a granularity with a tolerance on the ceiling, integer powers
// and a base-2 logarithm approximation.  Runs inside floating-point sections.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

#include "include/kernel/printk.h"

namespace orv {

namespace {

// NaN is the one value unequal to itself; this relies on a build that keeps IEEE comparisons.
bool is_nan(double x) { return x != x; }

}  // namespace

int32_t dcn_bw_trunc_i32(double x) {
  // The bounds are exclusive and one beyond the integer range, so -2147483648.5 still truncates to
  // INT32_MIN. The negated form also catches NaN, for which both comparisons are false.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

uint32_t dml_to_u32(double x) {
  // Negative values down to the signed 32-bit minimum count as fitting: -1.0 gives 0xFFFFFFFF
  // without a warning.
  const bool fits = x > -2147483649.0 && x < 4294967296.0;
  WARN_ON_ONCE(!fits);
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
  // Goes through 64 bits because converting a negative or too large double straight to an unsigned
  // type is undefined in C++.
  return static_cast<uint32_t>(static_cast<int64_t>(x));
}

double dcn_bw_min(const float a, const float b) {
  if (is_nan(a)) return b;
  if (is_nan(b)) return a;
  return b > a ? a : b;
}

double dcn_bw_max(const float a, const float b) {
  if (is_nan(a)) return b;
  if (is_nan(b)) return a;
  return a > b ? a : b;
}

double dcn_bw_max3(const float a, const float b, const float c) {
  const double m = dcn_bw_max(a, b);
  // A NaN in c fails the comparison, so the maximum of the other two stands.
  return c > m ? c : m;
}

double dcn_bw_max5(const float a, const float b, const float c, const float d, const float e) {
  // Narrowing the inner result loses nothing, since it is one of the float operands.
  return dcn_bw_max3(d, e, static_cast<float>(dcn_bw_max3(a, b, c)));
}

uint32_t dcn_bw_max_uint(const uint32_t a, const uint32_t b) { return b < a ? a : b; }

double dcn_bw_mod(const float a, const float b) {
  if (is_nan(a)) return b;
  if (is_nan(b)) return a;
  const double da = a;
  const double db = b;
  // The quotient is cut toward zero, so the result takes the sign of a: 7.5 and 2 give 1.5, -7 and
  // 3 give -1. With b zero the product vanishes and a comes back.
  return da - db * dcn_bw_trunc_i32(da / db);
}

double dcn_bw_floor_to_granularity(const float value, const float granularity) {
  const double g = granularity;
  if (g == 0) return 0;
  // Truncation rounds toward zero: 10 at granularity 4 gives 8, and -5 gives -4.
  return g * dcn_bw_trunc_i32(static_cast<double>(value) / g);
}

double dcn_bw_ceil_to_granularity(const float value, const float granularity) {
  const double v = value;
  const double g = granularity;
  if (g == 0) return 0;
  const double f = g * dcn_bw_trunc_i32(v / g);
  // The tolerance keeps rounding noise from adding a whole step: at granularity 4, 10 goes up to
  // 12, while 8.000005 is returned as it is.
  if (f + 0.00001 >= v) return v;
  return f + g;
}

double dcn_bw_floor(const float value) { return dcn_bw_trunc_i32(value); }

double dcn_bw_ceil(const float value) {
  const double v = value;
  const double t = dcn_bw_trunc_i32(v);
  if (t + 0.00001 >= v) return v;
  return t + 1;
}

double dcn_bw_fabs(const double x) { return x > 0 ? x : -x; }

// Raises to the whole part of the exponent by squaring, halving it at each recursion until it
// reaches 0. For 2 to the 5th, r is 4 and the result 4 * (2 * 4) = 32; for -3, r is 0.5 and 0.5 *
// 0.5 / 2 = 0.125.
double dcn_bw_pow(const float base, const float exponent) {
  const int32_t n = dcn_bw_trunc_i32(exponent);
  if (n == 0) return 1;
  const double a = base;
  const double r = dcn_bw_pow(base, static_cast<float>(dcn_bw_trunc_i32(exponent * 0.5f)));
  if ((n & 1) == 0) return r * r;
  if (n > 0) return r * (a * r);
  return r * r / a;
}

namespace {

// Quadratic base-2 logarithm on the bits of a single-precision value.
double log2_approx(const float x) {
  union {
    float f;
    uint32_t u;
  } bits;
  bits.f = x;
  const int32_t e = static_cast<int32_t>((bits.u >> 23) & 0xffu);
  // Keeps sign and mantissa and sets the exponent to that of 1.0, so for a positive normal x, m
  // lies from 1 up to 2.
  bits.u = (bits.u & 0x807fffffu) | (127u << 23);
  const double m = bits.f;
  // The polynomial gives 1 at m = 1 and 2 at m = 2, hence 128 rather than the bias of 127. For 8,
  // e is 130 and the result 1 + 2 = 3; for 6 it is about 2.583 against a true 2.585.
  return (m * static_cast<double>(-0.33333334f) + 2) * m - static_cast<double>(0.6666667f) + (e - 128);
}

}  // namespace

double dcn_bw_log(const float a, const float base) {
  // A base within 0.00001 of 2, or NaN, needs no division. This also ends the recursion below,
  // which passes 2 as the base.
  if (is_nan(base) || (base >= 1.99999 && base <= 2.00001)) return log2_approx(a);
  // Change of base: 64 to base 4 is 6 / 2 = 3.
  return static_cast<float>(log2_approx(a)) / dcn_bw_log(base, 2);
}

int32_t dcn_bw_swizzle_block_class(uint32_t swizzle) {
  switch (swizzle) {
    case 0: case 5: case 6: case 7: case 21: case 22: case 23:
      return 0;
    case 9: case 10: case 11: case 17: case 18: case 25: case 26: case 27:
      return 1;
    case 13: case 14: case 15: case 29: case 30: case 31:
      return 2;
    default:
      // A code in none of the lists, such as 1 or 8, warns once and is treated as class 0.
      WARN_ON_ONCE(true);
      return 0;
  }
}

}  // namespace orv
