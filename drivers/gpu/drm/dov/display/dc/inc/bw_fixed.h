// The signed fixed-point type of the DCE bandwidth model: the number times
// 2^24 in 64 bits (24 fraction bits, 39 integer bits and the sign).  The
// model does all of its arithmetic in it, without floating point.  Range
// faults only warn once per check site; the operations go on with the low
// 64 bits of their computation.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct bw_fixed {
  s64 value;
};

inline constexpr int BW_FIXED_BITS_PER_FRACTIONAL_PART = 24;

bw_fixed bw_fixed_from_int(s64 value);
// The nearest value to numerator / denominator; halves round away from
// zero.  A zero denominator warns once and gives 0.
bw_fixed bw_fixed_from_fraction(s64 numerator, s64 denominator);
bw_fixed bw_fixed_mul(bw_fixed arg1, bw_fixed arg2);
// To a multiple of |significance|, toward zero (floor) or away from zero
// (ceil).  A significance of 0 warns once and returns the argument.
bw_fixed bw_fixed_floor_to(bw_fixed arg, bw_fixed significance);
bw_fixed bw_fixed_ceil_to(bw_fixed arg, bw_fixed significance);

inline bw_fixed bw_fixed_add(bw_fixed a, bw_fixed b) {
  return {static_cast<s64>(static_cast<u64>(a.value) + static_cast<u64>(b.value))};
}
inline bw_fixed bw_fixed_sub(bw_fixed a, bw_fixed b) {
  return {static_cast<s64>(static_cast<u64>(a.value) - static_cast<u64>(b.value))};
}
inline bw_fixed bw_fixed_div(bw_fixed a, bw_fixed b) { return bw_fixed_from_fraction(a.value, b.value); }
// Rounds toward minus infinity.
inline s64 bw_fixed_to_int(bw_fixed a) { return a.value >> BW_FIXED_BITS_PER_FRACTIONAL_PART; }

inline bw_fixed bw_fixed_min(bw_fixed a, bw_fixed b) { return a.value < b.value ? a : b; }
inline bw_fixed bw_fixed_max(bw_fixed a, bw_fixed b) { return a.value > b.value ? a : b; }
inline bw_fixed bw_fixed_min(bw_fixed a, bw_fixed b, bw_fixed c) { return bw_fixed_min(a, bw_fixed_min(b, c)); }
inline bw_fixed bw_fixed_max(bw_fixed a, bw_fixed b, bw_fixed c) { return bw_fixed_max(a, bw_fixed_max(b, c)); }

inline bool bw_fixed_gt(bw_fixed a, bw_fixed b) { return a.value > b.value; }
inline bool bw_fixed_lt(bw_fixed a, bw_fixed b) { return a.value < b.value; }
inline bool bw_fixed_ge(bw_fixed a, bw_fixed b) { return a.value >= b.value; }
inline bool bw_fixed_le(bw_fixed a, bw_fixed b) { return a.value <= b.value; }
inline bool bw_fixed_eq(bw_fixed a, bw_fixed b) { return a.value == b.value; }

}  // namespace orv
