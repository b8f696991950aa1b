// Conversion of fixed31_32 values into the display registers' small
// floating-point formats (see custom_float.h).
#include "drivers/gpu/drm/dov/display/dc/inc/custom_float.h"

#include "include/drm/drm_print.h"

namespace orv {

namespace {

struct custom_float_value {
  u32 mantissa;
  u32 exponenta;
  bool negative;
};

void build_custom_float(fixed31_32 value, const custom_float_format* format, custom_float_value* out) {
  const u32 m = format->mantissa_bits;
  const u32 bias = (1u << (format->exponent_bits - 1)) - 1;
  out->mantissa = 0;
  out->exponenta = 0;
  out->negative = false;
  if (value.value == 0) return;

  if (value.value < 0) {
    out->negative = format->sign;
    value = dc_fixpt_abs(value);
  }

  // T = 2 - 2^-m: the largest value whose mantissa still fits.
  const fixed31_32 top = dc_fixpt_from_fraction((1ll << (m + 1)) - 1, 1ll << m);
  if (dc_fixpt_lt(value, dc_fixpt_one)) {
    u32 i = 0;
    do {
      value = dc_fixpt_shl(value, 1);
      ++i;
    } while (dc_fixpt_lt(value, dc_fixpt_one));
    if (bias <= i) return;  // below the smallest normal number: zero (sign kept)
    out->exponenta = bias - i;
  } else if (dc_fixpt_le(top, value)) {
    u32 k = 0;
    do {
      value.value >>= 1;  // positive here: the low fraction bits drop out
      ++k;
    } while (dc_fixpt_lt(top, value));
    out->exponenta = bias + k;
  } else {
    out->exponenta = bias;
  }

  const fixed31_32 f = dc_fixpt_sub(value, dc_fixpt_one);
  if (f.value < 0 || dc_fixpt_lt(dc_fixpt_one, f)) {
    out->mantissa = 0;
    return;
  }
  // The integer part of f * 2^m, truncated.
  const u64 raw = static_cast<u64>(f.value);
  out->mantissa = static_cast<u32>(m <= 32 ? raw >> (32 - m) : raw << (m - 32));
}

void setup_custom_float(const custom_float_format* format, custom_float_value* v, u32* result) {
  const u32 m = format->mantissa_bits;
  const u32 e = format->exponent_bits;
  const u32 mantissa_max = m >= 32 ? 0xFFFFFFFFu : (1u << m) - 1;
  const u32 exponent_max = e >= 32 ? 0xFFFFFFFFu : (1u << e) - 1;
  if (v->mantissa > mantissa_max) {
    DRM_DEBUG_DRIVER("%s():%d\n", "setup_custom_float", __LINE__);
    v->mantissa = mantissa_max;
  }
  if (v->exponenta > exponent_max) {
    DRM_DEBUG_DRIVER("%s():%d\n", "setup_custom_float", __LINE__);
    v->exponenta = exponent_max;
  }
  // Packed in 64 bits, so wide formats cannot shift past the word; only
  // the low 32 bits are a register value.
  u64 word = v->mantissa | static_cast<u64>(v->exponenta) << m;
  if (v->negative) word |= 1ull << (m + e);
  *result = static_cast<u32>(word);
}

}  // namespace

bool dcn_convert_to_custom_float(fixed31_32 value, const custom_float_format* format, u32* result) {
  custom_float_value v;
  build_custom_float(value, format, &v);
  setup_custom_float(format, &v, result);
  return true;
}

}  // namespace orv
