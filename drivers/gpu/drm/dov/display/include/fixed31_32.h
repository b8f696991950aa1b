// The Display Core's number type outside floating-point sections: a signed
// 64-bit raw value read as a number with 32 fraction bits.  Scaling ratios,
// colour matrices, transfer curves, DSC rates and clock relations are all
// computed with it.
//
// Every check is a one-shot warning per check site, after which the
// computation goes on with the wrapped 64-bit result: arithmetic never fails.
// The cheap operations are inline here; multiplication, division and the
// transcendental functions live in dc/basics/fixpt31_32.cpp.
#pragma once

#include "include/kernel/printk.h"
#include "include/kernel/types.h"

namespace orv {

struct fixed31_32 {
  s64 value;
};

inline constexpr fixed31_32 dc_fixpt_zero = {0};
inline constexpr fixed31_32 dc_fixpt_one = {0x100000000LL};
inline constexpr fixed31_32 dc_fixpt_half = {0x80000000LL};
inline constexpr fixed31_32 dc_fixpt_two_pi = {26986075409LL};
inline constexpr fixed31_32 dc_fixpt_ln2 = {2977044471LL};
inline constexpr fixed31_32 dc_fixpt_ln2_div_2 = {1488522236LL};

}  // namespace orv

// One flag per check site; the report names the file the operation belongs
// to (without its extension) and the line of the check.  The flags of the
// inline operations' sites live beside the out-of-line ones (a static in an
// inline function would be a section of its own).
#define DC_FIXPT_CHECK_ONCE(source, cond)                 \
  ({                                                      \
    static bool __dc_fixpt_warned;                        \
    bool __c = !!(cond);                                  \
    if (__builtin_expect(__c, 0) && !__dc_fixpt_warned) { \
      __dc_fixpt_warned = true;                           \
      ::orv::warn_at(source, __LINE__, 9, nullptr);       \
    }                                                     \
    __c;                                                  \
  })

#define DC_FIXPT_INLINE_CHECK(site, cond)                                   \
  ({                                                                        \
    bool __c = !!(cond);                                                    \
    if (__builtin_expect(__c, 0)) ::orv::dc_fixpt_inline_warn(site, __LINE__); \
    __c;                                                                    \
  })

namespace orv {

// The check sites of the inline operations.
enum dc_fixpt_inline_site : unsigned {
  DC_FIXPT_SITE_ADD,
  DC_FIXPT_SITE_SUB,
  DC_FIXPT_SITE_SHL,
  DC_FIXPT_SITE_ROUND,
  DC_FIXPT_INLINE_SITES,
};
// The first failure at an inline site prints the warning report naming
// drivers/gpu/drm/dov/display/include/fixed31_32 and the line.
void dc_fixpt_inline_warn(unsigned site, int line);

// Out-of-line operations (dc/basics/fixpt31_32.cpp).
fixed31_32 dc_fixpt_from_fraction(s64 numerator, s64 denominator);
fixed31_32 dc_fixpt_mul(fixed31_32 a, fixed31_32 b);
fixed31_32 dc_fixpt_sqr(fixed31_32 a);
fixed31_32 dc_fixpt_recip(fixed31_32 a);
fixed31_32 dc_fixpt_sinc(fixed31_32 a);
fixed31_32 dc_fixpt_sin(fixed31_32 a);
fixed31_32 dc_fixpt_cos(fixed31_32 a);
fixed31_32 dc_fixpt_exp_taylor(fixed31_32 a);  // |a| < 1; the series of dc_fixpt_exp
fixed31_32 dc_fixpt_exp(fixed31_32 a);
fixed31_32 dc_fixpt_log(fixed31_32 a);  // a > 0

// Register fields: the integer bits taken from the raw value's upper word
// (masked), the fraction bits the top bits of the lower word (truncated).
u32 dc_fixpt_u4d19(fixed31_32 a);
u32 dc_fixpt_u3d19(fixed31_32 a);
u32 dc_fixpt_u2d19(fixed31_32 a);
u32 dc_fixpt_u0d19(fixed31_32 a);
u32 dc_fixpt_s4d19(fixed31_32 a);
u32 dc_fixpt_clamp_u0d14(fixed31_32 a);  // 1 .. 0x3FFF
u32 dc_fixpt_clamp_u0d10(fixed31_32 a);  // 1 .. 0x3FF

inline constexpr fixed31_32 dc_fixpt_from_int(int n) { return {static_cast<s64>(static_cast<u64>(static_cast<s64>(n)) << 32)}; }

inline constexpr fixed31_32 dc_fixpt_neg(fixed31_32 a) { return {static_cast<s64>(0 - static_cast<u64>(a.value))}; }

inline constexpr fixed31_32 dc_fixpt_abs(fixed31_32 a) { return a.value < 0 ? dc_fixpt_neg(a) : a; }

inline constexpr bool dc_fixpt_lt(fixed31_32 a, fixed31_32 b) { return a.value < b.value; }
inline constexpr bool dc_fixpt_le(fixed31_32 a, fixed31_32 b) { return a.value <= b.value; }
inline constexpr bool dc_fixpt_eq(fixed31_32 a, fixed31_32 b) { return a.value == b.value; }

inline constexpr fixed31_32 dc_fixpt_min(fixed31_32 a, fixed31_32 b) { return a.value <= b.value ? a : b; }
inline constexpr fixed31_32 dc_fixpt_max(fixed31_32 a, fixed31_32 b) { return a.value <= b.value ? b : a; }
// a limited to [low, high].
inline constexpr fixed31_32 dc_fixpt_clamp(fixed31_32 a, fixed31_32 low, fixed31_32 high) {
  return dc_fixpt_le(a, low) ? low : dc_fixpt_le(high, a) ? high : a;
}

inline fixed31_32 dc_fixpt_add(fixed31_32 a, fixed31_32 b) {
  s64 sum;
  DC_FIXPT_INLINE_CHECK(DC_FIXPT_SITE_ADD, __builtin_add_overflow(a.value, b.value, &sum));
  return {sum};
}

inline fixed31_32 dc_fixpt_add_int(fixed31_32 a, int n) { return dc_fixpt_add(a, dc_fixpt_from_int(n)); }

inline fixed31_32 dc_fixpt_sub(fixed31_32 a, fixed31_32 b) {
  s64 diff;
  DC_FIXPT_INLINE_CHECK(DC_FIXPT_SITE_SUB, __builtin_sub_overflow(a.value, b.value, &diff));
  return {diff};
}

inline fixed31_32 dc_fixpt_sub_int(fixed31_32 a, int n) { return dc_fixpt_sub(a, dc_fixpt_from_int(n)); }

// Raw a shifted left.  A shift of 64 or more moves every bit out (zero).
inline fixed31_32 dc_fixpt_shl(fixed31_32 a, unsigned shift) {
  const s64 top = shift >= 63 ? 0 : (static_cast<s64>(0x7FFFFFFFFFFFFFFFLL) >> shift);
  const bool fits = shift >= 64 ? a.value == 0 : a.value >= 0 ? a.value <= top : a.value >= ~top;
  DC_FIXPT_INLINE_CHECK(DC_FIXPT_SITE_SHL, !fits);
  if (shift >= 64) return dc_fixpt_zero;
  return {static_cast<s64>(static_cast<u64>(a.value) << shift)};
}

inline fixed31_32 dc_fixpt_mul_int(fixed31_32 a, int n) { return dc_fixpt_mul(a, dc_fixpt_from_int(n)); }

inline fixed31_32 dc_fixpt_div(fixed31_32 a, fixed31_32 b) { return dc_fixpt_from_fraction(a.value, b.value); }

// n is taken as a 32-bit integer.
inline fixed31_32 dc_fixpt_div_int(fixed31_32 a, s64 n) {
  return dc_fixpt_from_fraction(a.value, dc_fixpt_from_int(static_cast<int>(n)).value);
}

// Integer part of |a| with the sign of a: -2.5 gives -2.
inline int dc_fixpt_floor(fixed31_32 a) {
  const u32 whole = static_cast<u32>(static_cast<u64>(dc_fixpt_abs(a).value) >> 32);
  return static_cast<int>(a.value < 0 ? 0u - whole : whole);
}

// Half away from zero.
inline int dc_fixpt_round(fixed31_32 a) {
  const s64 magnitude = dc_fixpt_abs(a).value;
  DC_FIXPT_INLINE_CHECK(DC_FIXPT_SITE_ROUND, magnitude > 0x7FFFFFFFFFFFFFFFLL - dc_fixpt_half.value);
  const u32 whole = static_cast<u32>((static_cast<u64>(magnitude) + static_cast<u64>(dc_fixpt_half.value)) >> 32);
  return static_cast<int>(a.value < 0 ? 0u - whole : whole);
}

// e^(ln(a) * b); a base of exactly 0 gives one when b is 0, else zero.
inline fixed31_32 dc_fixpt_pow(fixed31_32 a, fixed31_32 b) {
  if (a.value == 0) return b.value == 0 ? dc_fixpt_one : dc_fixpt_zero;
  return dc_fixpt_exp(dc_fixpt_mul(dc_fixpt_log(a), b));
}

}  // namespace orv
