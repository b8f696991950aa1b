// The display pipe processor (DPP): turns the pixels the hub pipe fetched
// for one plane into the pixels the pipe combiner blends.  Its converter
// unpacks and expands the surface format and converts the colour space,
// its colour management applies degamma, gamut remap and regamma (or, from
// DCN 2.0 on, blend gamma, shaper and 3D LUT), its scaler resizes the
// viewport to the recout, and it colours the hardware cursor.  The shared
// block object, its capabilities and the operations table.
//
// Every operation is called with the Display Core lock held, never from
// interrupt context; waits are short register polls.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"

namespace orv {

struct dc_context;
struct scaler_data;
struct scaling_taps;
struct dc_cursor_attributes;
struct dc_cursor_position;
struct dc_cursor_mi_param;

// The cursor's floating-point scale and bias as the hardware takes them.
struct dpp_cursor_attributes {
  int bias;
  int scale;
};

// The alpha colour keyer of DCN 2.0.
struct cnv_color_keyer_params {
  int color_keyer_en;
  int color_keyer_mode;
  int color_keyer_alpha_low;
  int color_keyer_alpha_high;
  int color_keyer_red_low;
  int color_keyer_red_high;
  int color_keyer_green_low;
  int color_keyer_green_high;
  int color_keyer_blue_low;
  int color_keyer_blue_high;
};

// The 2-bit alpha look-up of the 10-bit formats (DCN 2.0).
struct cnv_alpha_2bit_lut {
  int lut0;
  int lut1;
  int lut2;
  int lut3;
};

// Read back for the hardware-state log.
struct dcn_dpp_state {
  u32 is_enabled;
  u32 igam_lut_mode;
  u32 igam_input_format;
  u32 dgam_lut_mode;
  u32 rgam_lut_mode;
  u32 gamut_remap_mode;
  u32 gamut_remap_c11_c12;
  u32 gamut_remap_c13_c14;
  u32 gamut_remap_c21_c22;
  u32 gamut_remap_c23_c24;
  u32 gamut_remap_c31_c32;
  u32 gamut_remap_c33_c34;
};

struct dpp;

// Three caller values for the colour-management value registers (DCN 3.0).
struct dpp_cm_value_triple {
  u32 value0;
  u32 value1;
  u32 value2;
};

// The constant capabilities of a generation's DPP.
struct dpp_caps {
  int dscl_data_proc_format;           // 0 fixed point, 1 floating point
  int max_lb_partitions;               // 31 selects 31 partitions, anything else 63
  // Luma and chroma line-buffer partitions of a memory configuration.
  void (*dscl_calc_lb_num_partitions)(const scaler_data* scl_data, lb_memory_config lb_config, int* num_part_y,
                                      int* num_part_c);
};
inline constexpr int DSCL_DATA_PRCESSING_FIXED_FORMAT = 0;
inline constexpr int DSCL_DATA_PRCESSING_FLOAT_FORMAT = 1;
inline constexpr int LB_PARTITIONS_31 = 31;

struct dpp_funcs;

struct dpp {
  const dpp_funcs* funcs;
  dc_context* ctx;
  int inst;
  const dpp_caps* caps;
  pwl_params regamma_params;
  pwl_params degamma_params;
  pwl_params shaper_params;  // later generations
  dpp_cursor_attributes obj_attr;
  bool cm_bypass_mode;       // later generations
};

// Slot order is fixed; placeholder slots belong to later generations.
struct dpp_funcs {
  // DCN 3.0 on.  Loads the gamma-correction curve (none: bypass); true
  // after a load.
  bool (*dpp_program_gamcor_lut)(dpp* dpp, const pwl_params* params);
  // The pre-degamma of a predefined transfer-function number.
  void (*dpp_set_pre_degamma)(dpp* dpp, u32 tf);
  void (*dpp_program_cm_control_pair)(dpp* dpp, u32 value0, u32 value1);
  void (*dpp_program_cm_value_triple)(dpp* dpp, const dpp_cm_value_triple* values);
  void (*dpp_read_state)(dpp* dpp, dcn_dpp_state* s);
  // Forgets the loaded filters, the cached scaler data and regamma curve.
  void (*dpp_reset)(dpp* dpp);
  void (*dpp_set_scaler)(dpp* dpp, const scaler_data* scl_data);
  void (*slot7)(void);
  // Completes the taps of scl_data; false when the scaling is refused.
  bool (*dpp_get_optimal_number_of_taps)(dpp* dpp, scaler_data* scl_data, const scaling_taps* in_taps);
  void (*dpp_set_gamut_remap)(dpp* dpp, const xfm_grph_csc_adjustment* adjust);
  void (*dpp_set_output_csc_default)(dpp* dpp, dc_color_space colorspace);
  void (*dpp_set_output_csc_adjustment)(dpp* dpp, const u16* regval);
  void (*dpp_power_on_regamma_lut)(dpp* dpp, bool power_on);
  void (*dpp_program_regamma_lut)(dpp* dpp, const pwl_result_data* rgb, u32 num);
  void (*dpp_configure_regamma_lut)(dpp* dpp, bool is_ram_a);
  void (*dpp_program_regamma_lutb_settings)(dpp* dpp, const pwl_params* params);
  void (*dpp_program_regamma_luta_settings)(dpp* dpp, const pwl_params* params);
  // mode: opp_regamma code; params is used for the user curve only.
  void (*dpp_set_regamma_mode)(dpp* dpp, const pwl_params* params, opp_regamma mode);
  void (*dpp_program_bias_and_scale)(dpp* dpp, const dc_bias_and_scale* params);
  void (*dpp_set_degamma)(dpp* dpp, ipp_degamma_mode mode);
  void (*dpp_program_degamma_pwl)(dpp* dpp, const pwl_params* params);
  void (*dpp_program_input_lut)(dpp* dpp, const dc_gamma* gamma);
  void (*dpp_setup)(dpp* dpp, surface_pixel_format format, expansion_mode mode, dc_csc_transform input_csc_color_matrix,
                    dc_color_space input_color_space, const cnv_alpha_2bit_lut* alpha_2bit_lut);
  void (*dpp_full_bypass)(dpp* dpp);
  void (*dpp_set_cursor_attributes)(dpp* dpp, const dc_cursor_attributes* attr);
  void (*dpp_set_cursor_position)(dpp* dpp, const dc_cursor_position* pos, const dc_cursor_mi_param* param,
                                  u32 width, u32 height);
  void (*dpp_set_hdr_multiplier)(dpp* dpp, u32 multiplier);
  void (*dpp_set_optional_cursor_attributes)(dpp* dpp, const dpp_cursor_attributes* attr);
  void (*dpp_dppclk_control)(dpp* dpp, bool dppclk_div, bool enable);
  bool (*dpp_program_blnd_lut)(dpp* dpp, const pwl_params* params);
  bool (*dpp_program_shaper_lut)(dpp* dpp, const pwl_params* params);
  bool (*dpp_program_3dlut)(dpp* dpp, const tetrahedral_params* params);
  void (*dpp_cnv_set_alpha_keyer)(dpp* dpp, const cnv_color_keyer_params* color_keyer);
};

}  // namespace orv
