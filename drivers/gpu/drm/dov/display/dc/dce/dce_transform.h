// The DCE transform of DCE 6 to 12: its register, shift and mask records
// (one record of each per pipe and generation, handed in by the resource
// pool), the object and its constructors.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"

namespace orv {

// Register addresses of one pipe by role; 0 where the generation lacks the
// register.
struct dce_transform_registers {
  u32 LB_DATA_FORMAT;
  u32 LB_MEMORY_CTRL;
  u32 LB_MEMORY_SIZE;  // DCE 6: the size apart from the configuration
  u32 SCL_MODE;
  u32 SCL_SCALER_ENABLE;  // DCE 6
  u32 SCL_TAP_CONTROL;
  u32 SCL_CONTROL;
  u32 SCL_BYPASS_CONTROL;
  u32 SCL_OPTION_CONTROL;
  u32 EXT_OVERSCAN_LEFT_RIGHT;
  u32 EXT_OVERSCAN_TOP_BOTTOM;
  u32 SCL_VERT_FILTER_CONTROL;
  u32 SCL_HORZ_FILTER_CONTROL;
  u32 DCFE_MEM_PWR_CTRL;
  u32 DCFE_MEM_PWR_STATUS;
  u32 SCL_COEF_RAM_SELECT;
  u32 SCL_COEF_RAM_TAP_DATA;
  u32 VIEWPORT_START;
  u32 VIEWPORT_SIZE;
  u32 SCL_HORZ_FILTER_SCALE_RATIO;
  u32 SCL_VERT_FILTER_SCALE_RATIO;
  u32 SCL_HORZ_FILTER_INIT;
  u32 SCL_VERT_FILTER_INIT;
  u32 SCL_AUTOMATIC_MODE_CONTROL;
  u32 SCL_UPDATE;
  u32 DENORM_CONTROL;
  u32 OUT_ROUND_CONTROL;
  u32 DCP_SPATIAL_DITHER_CNTL;
  u32 OUT_CLAMP_CONTROL_R_CR;
  u32 OUT_CLAMP_CONTROL_G_Y;
  u32 OUT_CLAMP_CONTROL_B_CB;
  u32 GAMUT_REMAP_CONTROL;
  u32 GAMUT_REMAP_COEF[6];  // C11_C12 to C33_C34
  u32 OUTPUT_CSC_CONTROL;
  u32 OUTPUT_CSC_COEF[6];   // C11_C12 to C33_C34
  u32 REGAMMA_CONTROL;
  u32 REGAMMA_LUT_INDEX;
  u32 REGAMMA_LUT_DATA;
  u32 REGAMMA_LUT_WRITE_EN_MASK;
  u32 REGAMMA_CNTLA_START_CNTL;
  u32 REGAMMA_CNTLA_SLOPE_CNTL;
  u32 REGAMMA_CNTLA_END_CNTL1;
  u32 REGAMMA_CNTLA_END_CNTL2;
  u32 REGAMMA_CNTLA_REGION[8];  // regions 0-1 to 14-15
};

// The transform's fields, in one fixed order for the shift and the mask
// records.
#define DCE_XFM_FIELDS(X)                     \
  X(LB_PIXEL_DEPTH)                           \
  X(LB_PIXEL_EXPAN_MODE)                      \
  X(LB_ALPHA_EN)                              \
  X(LB_MEMORY_CONFIG)                         \
  X(LB_MEMORY_SIZE)                           \
  X(SCL_MODE)                                 \
  X(SCL_PSCL_EN)                              \
  X(SCL_SCALE_EN)                             \
  X(SCL_H_NUM_OF_TAPS)                        \
  X(SCL_V_NUM_OF_TAPS)                        \
  X(SCL_BOUNDARY_MODE)                        \
  X(SCL_BYPASS_MODE)                          \
  X(EXT_OVERSCAN_LEFT)                        \
  X(EXT_OVERSCAN_RIGHT)                       \
  X(EXT_OVERSCAN_TOP)                         \
  X(EXT_OVERSCAN_BOTTOM)                      \
  X(SCL_V_2TAP_HARDCODE_COEF_EN)              \
  X(SCL_H_2TAP_HARDCODE_COEF_EN)              \
  X(SCL_COEFF_MEM_PWR_DIS)                    \
  X(REGAMMA_MEM_PWR_DIS0)                     \
  X(REGAMMA_MEM_PWR_DIS1)                     \
  X(SCL_COEFF_MEM_PWR_STATE)                  \
  X(REGAMMA_MEM_PWR_STATE)                    \
  X(SCL_C_RAM_FILTER_TYPE)                    \
  X(SCL_C_RAM_PHASE)                          \
  X(SCL_C_RAM_TAP_PAIR_IDX)                   \
  X(SCL_C_RAM_EVEN_TAP_COEF)                  \
  X(SCL_C_RAM_EVEN_TAP_COEF_EN)               \
  X(SCL_C_RAM_ODD_TAP_COEF)                   \
  X(SCL_C_RAM_ODD_TAP_COEF_EN)                \
  X(VIEWPORT_X_START)                         \
  X(VIEWPORT_Y_START)                         \
  X(VIEWPORT_WIDTH)                           \
  X(VIEWPORT_HEIGHT)                          \
  X(SCL_H_SCALE_RATIO)                        \
  X(SCL_V_SCALE_RATIO)                        \
  X(SCL_H_INIT_FRAC)                          \
  X(SCL_H_INIT_INT)                           \
  X(SCL_V_INIT_FRAC)                          \
  X(SCL_V_INIT_INT)                           \
  X(SCL_COEF_UPDATE_COMPLETE)                 \
  X(DENORM_MODE)                              \
  X(OUT_ROUND_TRUNC_MODE)                     \
  X(OUT_ROUND_MODE)                           \
  X(DCP_SPATIAL_DITHER_EN)                    \
  X(DCP_SPATIAL_DITHER_MODE)                  \
  X(DCP_SPATIAL_DITHER_DEPTH)                 \
  X(DCP_FRAME_RANDOM_ENABLE)                  \
  X(DCP_RGB_RANDOM_ENABLE)                    \
  X(DCP_HIGHPASS_RANDOM_ENABLE)               \
  X(OUT_CLAMP_MIN)                            \
  X(OUT_CLAMP_MAX)                            \
  X(GRPH_GAMUT_REMAP_MODE)                    \
  X(OUTPUT_CSC_GRPH_MODE)                     \
  X(CSC_COEF_LOW)                             \
  X(CSC_COEF_HIGH)                            \
  X(GRPH_REGAMMA_MODE)                        \
  X(REGAMMA_LUT_WRITE_EN_MASK)                \
  X(REGAMMA_CNTLA_EXP_REGION_START)           \
  X(REGAMMA_CNTLA_EXP_REGION_START_SEGMENT)   \
  X(REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE)    \
  X(REGAMMA_CNTLA_EXP_REGION_END)             \
  X(REGAMMA_CNTLA_EXP_REGION_END_BASE)        \
  X(REGAMMA_CNTLA_EXP_REGION_END_SLOPE)       \
  X(REGAMMA_EXP_REGION0_LUT_OFFSET)           \
  X(REGAMMA_EXP_REGION0_NUM_SEGMENTS)         \
  X(REGAMMA_EXP_REGION1_LUT_OFFSET)           \
  X(REGAMMA_EXP_REGION1_NUM_SEGMENTS)

#define DCE_XFM_SHIFT_MEMBER(f) u8 f;
#define DCE_XFM_MASK_MEMBER(f) u32 f;
struct dce_transform_shift {
  DCE_XFM_FIELDS(DCE_XFM_SHIFT_MEMBER)
};
struct dce_transform_mask {
  DCE_XFM_FIELDS(DCE_XFM_MASK_MEMBER)
};
#undef DCE_XFM_SHIFT_MEMBER
#undef DCE_XFM_MASK_MEMBER

inline constexpr int LB_TOTAL_NUMBER_OF_ENTRIES = 1712;  // 0x6B0
inline constexpr int LB_BITS_PER_ENTRY = 144;
inline constexpr int DCE112_LB_TOTAL_NUMBER_OF_ENTRIES = 5124;  // 0x1404, DCE 11.2 and 12

struct dce_transform {
  transform base;
  const dce_transform_registers* regs;
  const dce_transform_shift* xfm_shift;
  const dce_transform_mask* xfm_mask;
  // The coefficient tables last written to the scaler; none after
  // construction or reset.
  const u16* filter_v;
  const u16* filter_h;
  int lb_pixel_depth_supported;  // LB_PIXEL_DEPTH_BIT_* set
  int lb_memory_size;            // line-buffer entries per pipe
  int lb_bits_per_entry;
  bool prescaler_on;
};

inline dce_transform* TO_DCE_TRANSFORM(transform* xfm) { return reinterpret_cast<dce_transform*>(xfm); }

// DCE 8 to 12 (DCE 6: its own scaler and storage-depth operations).
void dce_transform_construct(dce_transform* xfm_dce, dc_context* ctx, u32 inst,
                             const dce_transform_registers* regs, const dce_transform_shift* xfm_shift,
                             const dce_transform_mask* xfm_mask);
void dce60_transform_construct(dce_transform* xfm_dce, dc_context* ctx, u32 inst,
                               const dce_transform_registers* regs, const dce_transform_shift* xfm_shift,
                               const dce_transform_mask* xfm_mask);

// The operations of the tables, for the generations and blocks that reuse
// them (the DCE 11 underlay takes the tap choice).
void dce_transform_reset(transform* xfm);
void dce_transform_set_scaler(transform* xfm, const scaler_data* data);
void dce60_transform_set_scaler(transform* xfm, const scaler_data* data);
void dce_transform_set_pixel_storage_depth(transform* xfm, lb_pixel_depth depth,
                                           const bit_depth_reduction_params* bit_depth_params);
void dce60_transform_set_pixel_storage_depth(transform* xfm, lb_pixel_depth depth,
                                             const bit_depth_reduction_params* bit_depth_params);
bool dce_transform_get_optimal_number_of_taps(transform* xfm, scaler_data* scl_data, const scaling_taps* in_taps);
void dce_transform_set_gamut_remap(transform* xfm, const xfm_grph_csc_adjustment* adjust);
// The built-in output colour matrix of a colour space (the register words
// of its twelve coefficients), or null when there is none.
const u16* dce_transform_output_csc(dc_color_space color_space);
void dce110_opp_set_csc_default(transform* xfm, const default_adjustment* default_adjust);
void dce110_opp_set_csc_adjustment(transform* xfm, const out_csc_color_matrix* tbl_entry);
void dce110_opp_power_on_regamma_lut(transform* xfm, bool power_on);
void dce110_opp_program_regamma_pwl(transform* xfm, const pwl_params* params);
void dce110_opp_set_regamma_mode(transform* xfm, u32 mode);

// The lines of `pixel_width` pixels the line buffer holds at a depth
// (0 for a width of 0 or an unknown depth).
int dce_transform_get_max_num_of_supported_lines(const dce_transform* xfm_dce, lb_pixel_depth depth,
                                                 int pixel_width);

// The register, shift and mask records of a generation: registers of pipe
// `inst` (0 to 5) of DCE 6.x, 8.x, 10, 11, 11.2 and 12; false (and nothing
// filled) for another generation or pipe.
bool dce_transform_get_registers(dce_version version, u32 inst, dce_transform_registers* regs);
const dce_transform_shift* dce_transform_get_shift(dce_version version);
const dce_transform_mask* dce_transform_get_mask(dce_version version);

}  // namespace orv
