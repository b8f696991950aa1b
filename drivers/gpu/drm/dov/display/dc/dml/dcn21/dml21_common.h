// Rounding shorthands of the DCN 2.1 mode library.  The minimum, maximum
// and granularity helpers take single-precision operands, so every value is
// rounded to float at the call; that rounding is part of each result.
#pragma once

#include <stdint.h>

#include "include/kernel/string.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

namespace orv {
namespace dml21 {

inline double min2(double a, double b) {
  return dcn_bw_min(static_cast<float>(a), static_cast<float>(b));
}
inline double max2(double a, double b) {
  return dcn_bw_max(static_cast<float>(a), static_cast<float>(b));
}
inline double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
inline double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Truncation toward zero; out-of-range values as the conversion gives them.
inline int32_t trunc_i(double x) { return dcn_bw_trunc_i32(x); }

// The unbiased binary exponent of x: floor(log2(x)) for a positive normal
// value, -1023 for 0.
inline int32_t log2floor(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return static_cast<int32_t>((bits >> 52) & 0x7ff) - 1023;
}
// 2^e for an exponent of log2floor: 0 for -1023, infinity past 1023.
inline double pow2i(int32_t e) {
  if (e < -1023) e = -1023;
  if (e > 1024) e = 1024;
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double r;
  memcpy(&r, &bits, sizeof r);
  return r;
}

inline bool is_two_plane(int32_t f) { return f == DML_SRC_420_8 || f == DML_SRC_420_10; }
inline bool is_single_plane(int32_t f) {
  return f == DML_SRC_444_16 || f == DML_SRC_444_32 || f == DML_SRC_444_64 ||
         f == DML_SRC_444_8;
}

// Rounded half up: ceil when the fraction is at least 0.5, else floor.
inline double round_half_up(double x) {
  const double down = floor_g(x, 1);
  return x - down >= 0.5 ? ceil_g(x, 1) : down;
}

// The stages of the mode support, in their order; top is the highest state
// index evaluated.
void ms_configuration_and_bandwidth(display_mode_lib* mode_lib, uint32_t top);
void ms_clocks_pipes_and_outputs(display_mode_lib* mode_lib, uint32_t top);
void ms_prefetch_flip_and_dram(display_mode_lib* mode_lib, uint32_t top);
void ms_final_checks_and_level(display_mode_lib* mode_lib, uint32_t top);

// The stages of the performance calculation after the fetch, in their
// order.
void perf_swath_and_det(dml_vba_vars& v);
void perf_clocks(dml_vba_vars& v);
void perf_bandwidth_and_dsc(display_mode_lib* mode_lib);
void perf_rows_and_latencies(display_mode_lib* mode_lib);
void perf_prefetch_and_flip(display_mode_lib* mode_lib);
void perf_watermarks_and_request_timing(display_mode_lib* mode_lib);
void perf_ttu_dcc_and_stutter(display_mode_lib* mode_lib);

}  // namespace dml21
}  // namespace orv
