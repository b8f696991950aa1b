// Small floating-point register values with fixed field widths (curve
// points and slopes, HDR multipliers, the cursor's white-level scale),
// made from fixed31_32 values with integer code only.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"

namespace orv {

struct custom_float_format {
  u32 mantissa_bits;
  u32 exponent_bits;
  bool sign;  // the format has a sign bit above the exponent
};

// Mantissa in the low bits (leading 1 not stored), then the exponent
// biased by 2^(e-1) - 1, then the sign bit when the format has one.  No
// subnormals: values too small become 0.  Fields that do not fit are
// clamped to all ones.  Always true.
bool dcn_convert_to_custom_float(fixed31_32 value, const custom_float_format* format, u32* result);

}  // namespace orv
