// Scalar helpers of the mode library's bandwidth, clock and watermark
// calculations.  Operands are single precision: a caller holding doubles
// rounds them at the call, and that rounding is part of every result.  The
// helpers compute from the rounded operands in double precision.  NaN-aware
// means that when one operand is NaN the other is the result.
#pragma once

#include <stdint.h>

namespace orv {

double dcn_bw_min(const float a, const float b);
double dcn_bw_max(const float a, const float b);
double dcn_bw_max3(const float a, const float b, const float c);
double dcn_bw_max5(const float a, const float b, const float c, const float d, const float e);
uint32_t dcn_bw_max_uint(const uint32_t a, const uint32_t b);
double dcn_bw_mod(const float a, const float b);
double dcn_bw_floor_to_granularity(const float value, const float granularity);
double dcn_bw_ceil_to_granularity(const float value, const float granularity);
double dcn_bw_floor(const float value);
double dcn_bw_ceil(const float value);
double dcn_bw_fabs(const double x);
double dcn_bw_pow(const float base, const float exponent);
double dcn_bw_log(const float a, const float base);

// Truncation toward zero into a signed 32-bit integer as the processor's
// conversion does it: values outside the range (and NaN) give INT32_MIN.
int32_t dcn_bw_trunc_i32(double x);

// A real value stored into a 32-bit register or integer field: truncated
// toward zero, low 32 bits kept; a value outside the 64-bit range gives 0.
// A value that does not fit in 32 bits raises the one-time warning.
uint32_t dml_to_u32(double x);

// Macro-tile size class (0, 1 or 2) of a surface swizzle code.
int32_t dcn_bw_swizzle_block_class(uint32_t swizzle);

}  // namespace orv
