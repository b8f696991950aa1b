// The out-of-line operations of the Display Core's 31.32 fixed-point type:
// exact division and multiplication, the series for sine, cosine and the
// exponential, the logarithm by Newton's method, and the conversions into the
// fixed-point fields of the display registers.  Integer arithmetic only.
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

#define DC_FIXPT_SOURCE "drivers/gpu/drm/dov/display/dc/basics/fixpt31_32"
#define CHECK(cond) DC_FIXPT_CHECK_ONCE(DC_FIXPT_SOURCE, cond)

namespace orv {

namespace {

constexpr u64 kSignedMax = 0x7FFFFFFFFFFFFFFFULL;

inline u64 magnitude(s64 v) { return v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v); }
inline s64 with_sign(u64 m, bool negative) { return static_cast<s64>(negative ? 0 - m : m); }

inline u64 upper(u64 v) { return v >> 32; }
inline u64 lower(u64 v) { return v & 0xFFFFFFFFULL; }

// The field of the given integer and fraction bits of a raw value.
u32 ux_dy(s64 value, u32 integer_bits, u32 fraction_bits) {
  const u64 raw = static_cast<u64>(value);
  const u32 integer = static_cast<u32>(upper(raw)) & ((1u << integer_bits) - 1);
  const u32 fraction = static_cast<u32>(lower(raw) >> (32 - fraction_bits));
  return (integer << fraction_bits) | fraction;
}

u32 clamp_ux_dy(s64 value, u32 fraction_bits) {
  const u32 all_ones = (1u << fraction_bits) - 1;
  if (value >= dc_fixpt_one.value) return all_ones;
  const u32 field = ux_dy(value, 0, fraction_bits);
  return field ? field : 1;
}

constinit bool inline_site_warned[DC_FIXPT_INLINE_SITES] = {};

}  // namespace

void dc_fixpt_inline_warn(unsigned site, int line) {
  if (site >= DC_FIXPT_INLINE_SITES || inline_site_warned[site]) return;
  inline_site_warned[site] = true;
  warn_at("drivers/gpu/drm/dov/display/include/fixed31_32", line, 9, nullptr);
}

fixed31_32 dc_fixpt_from_fraction(s64 numerator, s64 denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const u64 n = magnitude(numerator);
  const u64 d = magnitude(denominator);
  // A zero denominator has no quotient; zero is what the callers get.
  if (CHECK(d == 0)) return dc_fixpt_zero;

  u64 q = n / d;
  u64 r = n % d;
  CHECK(q > 0x7FFFFFFFULL);

  for (int i = 0; i < 32; ++i) {
    r <<= 1;
    q <<= 1;
    if (r >= d) {
      q |= 1;
      r -= d;
    }
  }
  // r < d <= 2^63, so 2r does not wrap.
  if (2 * r >= d) {
    CHECK(q >= kSignedMax);
    ++q;
  }
  return {with_sign(q, negative)};
}

fixed31_32 dc_fixpt_mul(fixed31_32 a, fixed31_32 b) {
  const bool negative = (a.value < 0) != (b.value < 0);
  const u64 ma = magnitude(a.value), mb = magnitude(b.value);
  const u64 ia = upper(ma), fa = lower(ma);
  const u64 ib = upper(mb), fb = lower(mb);

  u64 res = ia * ib;
  CHECK(res > 0x7FFFFFFFULL);
  res <<= 32;

  u64 tmp = ia * fb;
  CHECK(tmp > kSignedMax - res);
  res += tmp;

  tmp = ib * fa;
  CHECK(tmp > kSignedMax - res);
  res += tmp;

  // The fraction product rounds up whenever it reaches one half as a whole.
  const u64 p = fa * fb;
  tmp = upper(p) + (p >= static_cast<u64>(dc_fixpt_half.value) ? 1 : 0);
  CHECK(tmp > kSignedMax - res);
  res += tmp;

  return {with_sign(res, negative)};
}

fixed31_32 dc_fixpt_sqr(fixed31_32 a) {
  const u64 m = magnitude(a.value);
  const u64 i = upper(m), f = lower(m);

  u64 res = i * i;
  CHECK(res > 0x7FFFFFFFULL);
  res <<= 32;

  const u64 cross = i * f;
  CHECK(cross > kSignedMax - res);
  res += cross;
  CHECK(cross > kSignedMax - res);
  res += cross;

  const u64 p = f * f;
  const u64 tmp = upper(p) + (p >= static_cast<u64>(dc_fixpt_half.value) ? 1 : 0);
  CHECK(tmp > kSignedMax - res);
  res += tmp;

  return {static_cast<s64>(res)};
}

fixed31_32 dc_fixpt_recip(fixed31_32 a) {
  CHECK(a.value == 0);
  return dc_fixpt_from_fraction(dc_fixpt_one.value, a.value);
}

fixed31_32 dc_fixpt_sinc(fixed31_32 a) {
  fixed31_32 reduced = a;
  bool was_reduced = false;
  if (dc_fixpt_le(dc_fixpt_two_pi, dc_fixpt_abs(a))) {
    const int k = static_cast<int>(a.value / dc_fixpt_two_pi.value);
    reduced = dc_fixpt_sub(a, dc_fixpt_mul_int(dc_fixpt_two_pi, k));
    was_reduced = true;
  }

  const fixed31_32 square = dc_fixpt_sqr(reduced);
  fixed31_32 res = dc_fixpt_one;
  for (int n = 27; n >= 3; n -= 2)
    res = dc_fixpt_sub(dc_fixpt_one, dc_fixpt_div_int(dc_fixpt_mul(square, res), n * (n - 1)));

  // sin(a') / a' rescaled to sin(a) / a, since sin(a') = sin(a).
  if (was_reduced) res = dc_fixpt_div(dc_fixpt_mul(res, reduced), a);
  return res;
}

fixed31_32 dc_fixpt_sin(fixed31_32 a) { return dc_fixpt_mul(a, dc_fixpt_sinc(a)); }

// The series without range reduction: accurate for |a| up to about 2 pi.
fixed31_32 dc_fixpt_cos(fixed31_32 a) {
  const fixed31_32 square = dc_fixpt_sqr(a);
  fixed31_32 res = dc_fixpt_one;
  for (int n = 26; n >= 2; n -= 2)
    res = dc_fixpt_sub(dc_fixpt_one, dc_fixpt_div_int(dc_fixpt_mul(square, res), n * (n - 1)));
  return res;
}

fixed31_32 dc_fixpt_exp_taylor(fixed31_32 a) {
  CHECK(dc_fixpt_le(dc_fixpt_one, a));
  fixed31_32 res = dc_fixpt_from_fraction(11, 10);
  for (int n = 9; n >= 2; --n) res = dc_fixpt_add(dc_fixpt_one, dc_fixpt_div_int(dc_fixpt_mul(a, res), n));
  return dc_fixpt_add(dc_fixpt_one, dc_fixpt_mul(a, res));
}

fixed31_32 dc_fixpt_exp(fixed31_32 a) {
  if (a.value == 0) return dc_fixpt_one;
  if (dc_fixpt_lt(dc_fixpt_abs(a), dc_fixpt_ln2_div_2)) return dc_fixpt_exp_taylor(a);

  // e^a = 2^m * e^r with |r| <= ln 2 / 2.
  const int m = dc_fixpt_round(dc_fixpt_div(a, dc_fixpt_ln2));
  const fixed31_32 r = dc_fixpt_sub(a, dc_fixpt_mul_int(dc_fixpt_ln2, m));
  CHECK(m == 0);
  CHECK(dc_fixpt_le(dc_fixpt_one, dc_fixpt_abs(r)));

  const fixed31_32 e = dc_fixpt_exp_taylor(r);
  if (m > 0) return dc_fixpt_shl(e, static_cast<unsigned>(m));
  if (m < 0) {
    const unsigned down = 0u - static_cast<unsigned>(m);
    if (down <= 30) return dc_fixpt_div_int(e, 1LL << down);
    // 2^down no longer fits the 32-bit divisor: the same rounded division
    // as a shift (e is positive).  The result is a raw unit or two at most.
    if (down >= 62) return dc_fixpt_zero;
    return {static_cast<s64>((static_cast<u64>(e.value) + (1ULL << (down - 1))) >> down)};
  }
  return e;
}

fixed31_32 dc_fixpt_log(fixed31_32 a) {
  // A non-positive value has no logarithm, and Newton's step would walk
  // down for ever: the start value is the (meaningless) answer.
  if (CHECK(a.value <= 0)) return dc_fixpt_from_int(-1);

  // From the start value -1, the first step lands at -2 + e * a, whose
  // exponential leaves the representable range for a of about 8.6 and more.
  // Such values are reduced by a power of two into [4, 8) first and the
  // power's logarithm added back.
  int halvings = 0;
  fixed31_32 x = a;
  while (x.value >= 8LL << 32) {
    x.value >>= 1;
    ++halvings;
  }

  fixed31_32 res = dc_fixpt_from_int(-1);
  fixed31_32 error;
  // The iteration converges for every positive value in range; the bound
  // only guards against a cycle of rounding.
  int steps = 0;
  do {
    const fixed31_32 next = dc_fixpt_add(dc_fixpt_sub(res, dc_fixpt_one), dc_fixpt_div(x, dc_fixpt_exp(res)));
    error = dc_fixpt_sub(res, next);
    res = next;
  } while (magnitude(error.value) > 100 && ++steps < 200);

  if (halvings) res = dc_fixpt_add(res, dc_fixpt_mul_int(dc_fixpt_ln2, halvings));
  return res;
}

u32 dc_fixpt_u4d19(fixed31_32 a) { return ux_dy(a.value, 4, 19); }
u32 dc_fixpt_u3d19(fixed31_32 a) { return ux_dy(a.value, 3, 19); }
u32 dc_fixpt_u2d19(fixed31_32 a) { return ux_dy(a.value, 2, 19); }
u32 dc_fixpt_u0d19(fixed31_32 a) { return ux_dy(a.value, 0, 19); }

u32 dc_fixpt_s4d19(fixed31_32 a) {
  const u32 field = ux_dy(dc_fixpt_abs(a).value, 4, 19);
  return a.value < 0 ? 0u - field : field;
}

u32 dc_fixpt_clamp_u0d14(fixed31_32 a) { return clamp_ux_dy(a.value, 14); }
u32 dc_fixpt_clamp_u0d10(fixed31_32 a) { return clamp_ux_dy(a.value, 10); }

}  // namespace orv
