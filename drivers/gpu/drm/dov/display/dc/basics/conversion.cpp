// Conversions of fixed-point colour coefficients into register words.
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"

namespace orv {

u16 dc_fixpt_to_int_frac(fixed31_32 a, u8 integer_bits, u8 fraction_bits) {
  const int scaled = dc_fixpt_round(dc_fixpt_mul_int(a, 1 << fraction_bits));
  u16 word = static_cast<u16>(static_cast<u32>(scaled) & 0xFFFF);
  // Two's complement already has the sign bit set for in-range negative
  // values; setting it again keeps a wrapped value negative.
  const u32 sign_bit = integer_bits + fraction_bits;
  if (word && a.value < 0 && sign_bit < 16) word = static_cast<u16>(word | (1u << sign_bit));
  return word;
}

void convert_float_matrix(u16* matrix, const fixed31_32* coefficients, u32 count) {
  const fixed31_32 lowest = dc_fixpt_from_fraction(-30000, 10000);
  const fixed31_32 highest = dc_fixpt_from_fraction(30000, 10000);
  for (u32 i = 0; i < count; ++i) {
    const fixed31_32 c = dc_fixpt_clamp(coefficients[i], lowest, highest);
    matrix[i] = dc_fixpt_to_int_frac(c, 2, 13);
  }
}

}  // namespace orv
