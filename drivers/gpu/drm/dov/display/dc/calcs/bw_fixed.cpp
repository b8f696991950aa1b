// The bandwidth model's fixed-point operations that are more than one line
// (see bw_fixed.h).  Integer arithmetic only.
#include "drivers/gpu/drm/dov/display/dc/inc/bw_fixed.h"

#include "include/kernel/printk.h"

namespace orv {

namespace {

constexpr s64 kMaxI32 = (1ll << 39) - 1;  // largest integer part
constexpr s64 kMinI32 = -(1ll << 39);
constexpr u64 kFractionMask = (1ull << BW_FIXED_BITS_PER_FRACTIONAL_PART) - 1;
constexpr u64 kMaxValue = 0x7FFFFFFFFFFFFFFFull;

u64 magnitude(s64 v) { return v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v); }

}  // namespace

bw_fixed bw_fixed_from_int(s64 value) {
  // The upper bound itself is out of range, as the model's inputs never
  // come near it.
  WARN_ON_ONCE(!(value > kMinI32 && value < kMaxI32));
  return {static_cast<s64>(static_cast<u64>(value) << BW_FIXED_BITS_PER_FRACTIONAL_PART)};
}

bw_fixed bw_fixed_from_fraction(s64 numerator, s64 denominator) {
  if (WARN_ON_ONCE(denominator == 0)) return {0};
  const bool negative = (numerator < 0) != (denominator < 0);
  const u64 n = magnitude(numerator);
  const u64 d = magnitude(denominator);
  u64 q = n / d;
  u64 r = n % d;
  WARN_ON_ONCE(q >= (1ull << 39));
  for (int i = 0; i < BW_FIXED_BITS_PER_FRACTIONAL_PART; ++i) {
    q <<= 1;
    // r < d, so doubling it stays below 2^64 for every d below 2^63.
    r <<= 1;
    if (r >= d) {
      q += 1;
      r -= d;
    }
  }
  const u64 summand = (r << 1) >= d ? 1 : 0;  // halves away from zero
  WARN_ON_ONCE(q > kMaxValue - summand);
  q += summand;
  return {negative ? static_cast<s64>(0 - q) : static_cast<s64>(q)};
}

bw_fixed bw_fixed_mul(bw_fixed arg1, bw_fixed arg2) {
  const bool negative = (arg1.value < 0) != (arg2.value < 0);
  const u64 a = magnitude(arg1.value);
  const u64 b = magnitude(arg2.value);
  const u64 ai = a >> BW_FIXED_BITS_PER_FRACTIONAL_PART, af = a & kFractionMask;
  const u64 bi = b >> BW_FIXED_BITS_PER_FRACTIONAL_PART, bf = b & kFractionMask;

  u64 t = ai * bi;
  WARN_ON_ONCE(t >= (1ull << 39));
  u64 res = t << BW_FIXED_BITS_PER_FRACTIONAL_PART;

  t = ai * bf;
  WARN_ON_ONCE(res > kMaxValue - t);
  res += t;

  t = bi * af;
  WARN_ON_ONCE(res > kMaxValue - t);
  res += t;

  t = af * bf;  // 48 fraction bits
  t = (t >> BW_FIXED_BITS_PER_FRACTIONAL_PART) + ((t & kFractionMask) >= (1ull << 23) ? 1 : 0);
  WARN_ON_ONCE(res > kMaxValue - t);
  res += t;

  return {negative ? static_cast<s64>(0 - res) : static_cast<s64>(res)};
}

bw_fixed bw_fixed_floor_to(bw_fixed arg, bw_fixed significance) {
  const s64 m = static_cast<s64>(magnitude(significance.value));
  if (WARN_ON_ONCE(m == 0)) return arg;
  const s64 result = (arg.value / m) * m;
  WARN_ON_ONCE(magnitude(result) > magnitude(arg.value));
  return {result};
}

bw_fixed bw_fixed_ceil_to(bw_fixed arg, bw_fixed significance) {
  const s64 m = static_cast<s64>(magnitude(significance.value));
  if (WARN_ON_ONCE(m == 0)) return arg;
  s64 result = (arg.value / m) * m;
  if (magnitude(result) < magnitude(arg.value)) result = arg.value < 0 ? result - m : result + m;
  return {result};
}

}  // namespace orv
