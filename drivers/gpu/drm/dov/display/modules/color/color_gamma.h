// The colour module: transfer functions (predefined curves or user gamma
// ramps) in the distributed-points form from which the display blocks
// program their degamma and regamma curves.  Fixed-point arithmetic only;
// no floating-point section is needed.  The caller owns every record it
// passes; the shared tables are described in color_table.h.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/modules/color/color_table.h"

namespace orv {

// The regamma's cache of x^(1/gamma) one region lower (x there is exactly
// half), owned by one call chain.  An index of -1 switches the cache off.
struct calculate_buffer {
  int buffer_index;
  fixed31_32 buffer[NUM_PTS_IN_REGION];
  fixed31_32 gamma_of_2;  // 2^(1/gamma)
};

// ZuveDaza HDR parameters of a regamma: with the tone-mapping flag clear a
// gamma 2.2 output is tone mapped.
struct zuvedaza_hdr_params {
  bool skip_tone_mapping;
  u32 max_luminance;  // nits
};

// A user regamma from coefficients: a flags word, then per channel (red,
// green, blue) gamma × 1000, A0 × 10^7 and A1 to A3 × 1000.
struct regamma_coeff {
  u32 flags;
  s32 gamma[3];
  s32 A0[3];
  s32 A1[3];
  s32 A2[3];
  s32 A3[3];
};

// A user regamma from a 256-entry ramp of 16-bit values per channel.
struct regamma_ramp {
  u32 flags;  // REGAMMA_APPLY_DEGAMMA
  u16 gamma[256 * 3];  // red, then green, then blue
};
inline constexpr u32 REGAMMA_APPLY_DEGAMMA = 1u << 6;

// Fills the x-point table (once, at display-manager start-up).
void mod_color_setup_x_points();

// The output (regamma) curve of output_tf, mapped through ramp when asked.
// False for a bypass function or when memory is short.
bool mod_color_calculate_regamma_params(dc_transfer_func* output_tf, const dc_gamma* ramp, bool map_user_ramp,
                                        bool can_rom_be_used, const zuvedaza_hdr_params* hdr_params,
                                        calculate_buffer* cal_buffer);
// The input (degamma) curve of input_tf.  False for a bypass function, an
// unknown curve or when memory is short.
bool mod_color_calculate_degamma_params(const dc_color_caps* dc_caps, dc_transfer_func* input_tf,
                                        const dc_gamma* ramp, bool map_user_ramp);
// The degamma curve of tf into points; false for a curve without one.
bool mod_color_calculate_degamma_curve(dc_transfer_func_predefined tf, dc_transfer_func_distributed_points* points);

bool build_user_regamma_from_coefficients(dc_transfer_func* output_tf, const regamma_coeff* coeff,
                                          calculate_buffer* cal_buffer, const dc_gamma* ramp);
bool build_user_regamma_from_ramp(dc_transfer_func* output_tf, const regamma_ramp* ramp_record,
                                  calculate_buffer* cal_buffer, const dc_gamma* ramp);

// The PQ curve (SMPTE ST 2084) and its inverse on fixed-point values.
fixed31_32 compute_pq_encode(fixed31_32 luminance);
fixed31_32 compute_pq_decode(fixed31_32 encoded);

}  // namespace orv
