// Fixed-point values into the sign-and-fraction words of the display
// registers: the 2.13 words of the colour matrices.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

// a rounded half away from zero to fraction_bits fraction bits, kept as a
// 16-bit two's-complement word whose sign bit is bit integer_bits +
// fraction_bits.  Used with 2 and 13: |a| must stay below 4 (larger values
// keep the low 16 bits of the rounded value).
u16 dc_fixpt_to_int_frac(fixed31_32 a, u8 integer_bits, u8 fraction_bits);

// count coefficients, each clamped to [-3, 3], into count s2.13 words.
void convert_float_matrix(u16* matrix, const fixed31_32* coefficients, u32 count);

}  // namespace orv
