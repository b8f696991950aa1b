// Records of the pipe's pixel transform shared by the DPP and the
// sequencers: the gamut-adjustment matrix, the degamma modes, the scaler
// modes and the line-buffer pixel depths the scalers program.
#pragma once

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "drivers/gpu/drm/dov/display/dc/dc_color_space.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hw_shared.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/scaler_data.h"

namespace orv {

enum graphics_gamut_adjust_type : u32 {
  GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS = 0,
  GRAPHICS_GAMUT_ADJUST_TYPE_HW = 1,
  GRAPHICS_GAMUT_ADJUST_TYPE_SW = 2,  // software matrix
};

enum graphics_csc_adjust_type : u32 {
  GRAPHICS_CSC_ADJUST_TYPE_BYPASS = 0,
  GRAPHICS_CSC_ADJUST_TYPE_HW = 1,
  GRAPHICS_CSC_ADJUST_TYPE_SW = 2,
};

// The gamut adjustment of a plane or stream: a 3x4 matrix of 31.32
// values, the adjustment type, the coefficient format.
struct xfm_grph_csc_adjustment {
  fixed31_32 temperature_matrix[12];
  graphics_gamut_adjust_type gamut_adjust_type;
  u32 gamut_coef_format;
};

// Degamma stage modes of the DPP.
enum ipp_degamma_mode : u32 {
  IPP_DEGAMMA_MODE_BYPASS = 0,
  IPP_DEGAMMA_MODE_HW_sRGB = 1,
  IPP_DEGAMMA_MODE_HW_xvYCC = 2,
  IPP_DEGAMMA_MODE_USER_PWL = 3,
};

// The input converter's expansion of narrow components.
enum expansion_mode : u32 {
  EXPANSION_MODE_DYNAMIC = 0,
  EXPANSION_MODE_ZERO = 1,
};

// Scaler modes written to the DSCL mode field.
enum dscl_mode_sel : u32 {
  DSCL_MODE_SCALING_444_BYPASS = 0,
  DSCL_MODE_SCALING_444_RGB_ENABLE = 1,
  DSCL_MODE_SCALING_444_YCBCR_ENABLE = 2,
  DSCL_MODE_SCALING_420_YCBCR_ENABLE = 3,
  DSCL_MODE_SCALING_420_LUMA_BYPASS = 4,
  DSCL_MODE_SCALING_420_CHROMA_BYPASS = 5,
  DSCL_MODE_DSCL_BYPASS = 6,
};

// Line-buffer memory configurations.
enum lb_memory_config : u32 {
  LB_MEMORY_CONFIG_0 = 0,  // all three memories shared
  LB_MEMORY_CONFIG_1 = 1,
  LB_MEMORY_CONFIG_2 = 2,
  LB_MEMORY_CONFIG_3 = 3,  // 4:2:0 only
};

// The line-buffer pixel depths a DPP supports, as a bit set.
inline constexpr u32 LB_PIXEL_DEPTH_BIT_18BPP = 1;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_24BPP = 2;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_30BPP = 4;
inline constexpr u32 LB_PIXEL_DEPTH_BIT_36BPP = 8;

// ---------------------------------------------------------------------------
// The DCE transform: the per-pipe scaler and colour stage of a DCE pipe
// (line buffer, scaler, overscan, output rounding, dither and clamp, gamut
// remap, output CSC and the regamma curve).
// ---------------------------------------------------------------------------

struct dc_context;
struct bit_depth_reduction_params;
struct transform_funcs;

// What the default output CSC is chosen from.
struct default_adjustment {
  dc_color_space in_color_space;
  dc_color_space out_color_space;
  dc_color_depth color_depth;
  graphics_csc_adjust_type csc_adjust_type;
  surface_pixel_format surface_format;
  bool force_hw_default;
};

// An output CSC matrix of a colour space: twelve s2.13 register words, a
// 3 x 4 matrix row by row.
struct out_csc_color_matrix {
  dc_color_space color_space;
  u16 regval[12];
};

struct transform {
  const transform_funcs* funcs;
  dc_context* ctx;
  int inst;
  pwl_params regamma_params;  // filled by the sequencer before opp_program_regamma_pwl
};

// The table of a transform.  Every operation is called by the hardware
// sequencer under the Display Core lock, never from interrupt context; the
// coefficient and regamma uploads wait in bounded register polls.  Slots a
// generation leaves empty are tested by the caller.
struct transform_funcs {
  // 0: forget the filter tables last loaded, so the next set-up loads again.
  void (*transform_reset)(transform* xfm);
  // 1: line buffer, overscan, scaler mode, taps, ratios, phases, filters, viewport.
  void (*transform_set_scaler)(transform* xfm, const scaler_data* scl_data);
  // 2: line-buffer depth, denormalisation, rounding, dither and clamps.
  void (*transform_set_pixel_storage_depth)(transform* xfm, lb_pixel_depth depth,
                                            const bit_depth_reduction_params* bit_depth_params);
  // 3: chooses the four tap counts; false when the line buffer cannot hold them.
  bool (*transform_get_optimal_number_of_taps)(transform* xfm, scaler_data* scl_data,
                                               const scaling_taps* in_taps);
  // 4
  void (*transform_set_gamut_remap)(transform* xfm, const xfm_grph_csc_adjustment* adjust);
  // 5
  void (*opp_set_csc_default)(transform* xfm, const default_adjustment* default_adjust);
  // 6
  void (*opp_set_csc_adjustment)(transform* xfm, const out_csc_color_matrix* tbl_entry);
  // 7
  void (*opp_power_on_regamma_lut)(transform* xfm, bool power_on);
  // 8-11: not filled by any DCE table.
  void (*opp_program_regamma_lut)(transform* xfm, const void* gamma);
  void (*opp_program_regamma_lutb_settings)(transform* xfm, const pwl_params* params);
  void (*opp_program_regamma_luta_settings)(transform* xfm, const pwl_params* params);
  void (*opp_program_regamma_lutb)(transform* xfm, const pwl_params* params);
  // 12
  void (*opp_program_regamma_pwl)(transform* xfm, const pwl_params* params);
  // 13: mode is an opp_regamma code.
  void (*opp_set_regamma_mode)(transform* xfm, u32 mode);
  // 14-18: not filled by any DCE table.
  void (*ipp_set_degamma)(transform* xfm, u32 mode);
  void (*ipp_program_input_lut)(transform* xfm, const void* gamma);
  void (*ipp_program_degamma_pwl)(transform* xfm, const pwl_params* params);
  void (*ipp_setup)(transform* xfm, u32 format, u32 expansion_mode, const void* input_csc_color_matrix,
                    u32 input_color_space);
  void (*ipp_full_bypass)(transform* xfm);
  // 19: not filled by any DCE table; the sequencer calls it only when set.
  void (*transform_set_cursor_attributes)(transform* xfm, const dc_cursor_attributes* attr);
  // 20-23: not filled by any DCE table.
  void (*transform_set_cursor_position)(transform* xfm, const dc_cursor_position* pos, u32 width);
  void (*transform_set_hdr_multiplier)(transform* xfm, u32 multiplier);
  void (*transform_set_alpha)(transform* xfm, bool enable);
  void (*transform_dump_state)(transform* xfm, void* state);
};

}  // namespace orv
