// The DCN 1.0 display pipe processor, also the record of DCN 2.0: its
// register and field records (filled by the pool) and the operations the
// two generations share.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/scaler_data.h"

namespace orv {

// Register numbers of one DPP; 0 where the generation lacks the register.
struct dcn_dpp_registers {
  // Keeps register numbers in one record and field layouts in another, so that the same functions
  // can drive several generations. An operation takes a register from here and a shift and mask
  // from dcn_dpp_fields, and dcn10_dpp binds one pair of tables to one pipe. A register that is
  // absent is 0 and its fields have mask 0, so code shared between generations has to test the
  // mask before it relies on an optional field.
  u32 DPP_CONTROL;
  // Written in two steps by dpp1_cnv_setup: a set that clears the whole register, then an update
  // that adds the alpha switch.
  u32 FORMAT_CONTROL;
  u32 CNVC_SURFACE_PIXEL_FORMAT;
  u32 CURSOR_CONTROL;
  // Shared by the cursor mode, written with the cursor attributes, and the cursor enable, written
  // with the position. Writers must therefore update their own fields and keep the rest.
  u32 CURSOR0_CONTROL;
  u32 CURSOR0_COLOR0;
  u32 CURSOR0_COLOR1;
  // Bias and scale sit in one register and are updated separately.
  u32 CURSOR0_FP_SCALE_BIAS;
  u32 OBUF_MEM_PWR_CTRL;
  u32 COLOR_KEYER_CONTROL;
  u32 COLOR_KEYER_ALPHA;
  u32 COLOR_KEYER_RED;
  u32 COLOR_KEYER_GREEN;
  u32 COLOR_KEYER_BLUE;
  u32 ALPHA_2BIT_LUT;
  // Scaler.
  u32 DSCL_MEM_PWR_CTRL;
  u32 DSCL_MEM_PWR_STATUS;
  u32 DSCL_AUTOCAL;
  u32 RECOUT_START;
  u32 RECOUT_SIZE;
  u32 MPC_SIZE;
  u32 SCL_MODE;
  u32 LB_DATA_FORMAT;
  u32 LB_MEMORY_CTRL;
  u32 SCL_BLACK_OFFSET;
  u32 SCL_TAP_CONTROL;
  u32 DSCL_2TAP_CONTROL;
  u32 SCL_COEF_RAM_TAP_SELECT;
  u32 SCL_COEF_RAM_TAP_DATA;
  u32 SCL_HORZ_FILTER_SCALE_RATIO;
  u32 SCL_VERT_FILTER_SCALE_RATIO;
  u32 SCL_HORZ_FILTER_SCALE_RATIO_C;
  u32 SCL_VERT_FILTER_SCALE_RATIO_C;
  u32 SCL_HORZ_FILTER_INIT;
  u32 SCL_HORZ_FILTER_INIT_C;
  u32 SCL_VERT_FILTER_INIT;
  u32 SCL_VERT_FILTER_INIT_BOT;
  u32 SCL_VERT_FILTER_INIT_C;
  u32 SCL_VERT_FILTER_INIT_BOT_C;
  // Colour management.
  u32 CM_CONTROL;
  u32 CM_CMOUT_CONTROL;
  u32 CM_MEM_PWR_CTRL;
  // An index and data pair: the index chooses which internal status appears in the data register.
  // The matrix code uses it to learn which coefficient set is active.
  u32 CM_TEST_DEBUG_INDEX;
  u32 CM_TEST_DEBUG_DATA;
  u32 CM_ICSC_CONTROL;
  // First input CSC set, chosen by CM_ICSC_MODE 1. Only the first and last registers of a matrix
  // are recorded; the ones between are reached by counting up.
  u32 CM_ICSC_C11_C12;
  u32 CM_ICSC_C33_C34;
  u32 CM_COMA_C11_C12;  // second input CSC set
  u32 CM_COMA_C33_C34;
  // One register for each colour channel, each with a scale and a bias.
  u32 CM_BNS_VALUES_R;
  u32 CM_BNS_VALUES_G;
  u32 CM_BNS_VALUES_B;
  u32 CM_IGAM_CONTROL;
  // Also consulted by the degamma code, because its CM_IGAM_LUT_CONFIG_STATUS field tells which
  // curve memory is occupied for both the input LUT and degamma.
  u32 CM_IGAM_LUT_RW_CONTROL;
  u32 CM_IGAM_LUT_RW_INDEX;
  // Takes the entries one colour at a time in the order red, green, blue, after the index has been
  // set once.
  u32 CM_IGAM_LUT_SEQ_COLOR;
  u32 CM_DGAM_CONTROL;
  u32 CM_DGAM_LUT_WRITE_EN_MASK;
  u32 CM_DGAM_LUT_INDEX;
  u32 CM_DGAM_LUT_DATA;
  // The two degamma memories. The one not in use is filled and then selected by CM_DGAM_LUT_MODE,
  // 3 for A and 4 for B.
  cm_curve_regs CM_DGAM_RAMA;
  cm_curve_regs CM_DGAM_RAMB;
  u32 CM_GAMUT_REMAP_CONTROL;
  // First of six consecutive registers with two coefficients each. dpp1_read_state adds 1 to 5 to
  // this number, so the run must have no gaps.
  u32 CM_GAMUT_REMAP_C11_C12;
  u32 CM_GAMUT_REMAP_C33_C34;
  // A second remap set; the DCN 1.0 remap code writes the first one.
  u32 CM_GAMUT_REMAP_B_C11_C12;
  u32 CM_GAMUT_REMAP_B_C33_C34;
  u32 CM_OCSC_CONTROL;
  // First output CSC set, chosen by CM_OCSC_MODE 4. The CM_COMB registers hold the second, chosen
  // by mode 5.
  u32 CM_OCSC_C11_C12;
  u32 CM_OCSC_C33_C34;
  u32 CM_COMB_C11_C12;
  u32 CM_COMB_C33_C34;
  u32 CM_RGAM_CONTROL;
  u32 CM_RGAM_LUT_WRITE_EN_MASK;
  u32 CM_RGAM_LUT_INDEX;
  u32 CM_RGAM_LUT_DATA;
  // The two regamma memories, used in turn by dpp1_cm_set_regamma_mode.
  cm_curve_regs CM_RGAM_RAMA;
  cm_curve_regs CM_RGAM_RAMB;
  u32 CM_HDR_MULT_COEF;
  // DCN 2.0 curves and 3D LUT.
  u32 CM_BLNDGAM_CONTROL;
  u32 CM_BLNDGAM_LUT_WRITE_EN_MASK;
  u32 CM_BLNDGAM_LUT_INDEX;
  u32 CM_BLNDGAM_LUT_DATA;
  cm_curve_regs CM_BLNDGAM_RAMA;
  cm_curve_regs CM_BLNDGAM_RAMB;
  u32 CM_SHAPER_CONTROL;
  u32 CM_SHAPER_LUT_WRITE_EN_MASK;
  u32 CM_SHAPER_LUT_INDEX;
  u32 CM_SHAPER_LUT_DATA;
  u32 CM_SHAPER_RAMA_START_CNTL_B;  // start B, G, R, end B, G, R, region pairs, consecutive
  // Each region register describes two regions, so the run from 0_1 to 32_33 is 17 registers for
  // 34 regions.
  u32 CM_SHAPER_RAMA_REGION_0_1;
  u32 CM_SHAPER_RAMA_REGION_32_33;
  u32 CM_SHAPER_RAMB_START_CNTL_B;
  u32 CM_SHAPER_RAMB_REGION_0_1;
  u32 CM_SHAPER_RAMB_REGION_32_33;
  u32 CM_3DLUT_MODE;
  u32 CM_3DLUT_READ_WRITE_CONTROL;
  u32 CM_3DLUT_INDEX;
  u32 CM_3DLUT_DATA;
  u32 CM_3DLUT_DATA_30BIT;
  // DCN 3.0.
  u32 FORMAT_RANGE_0;
  u32 FORMAT_RANGE_1;
  u32 VIDEO_FORMAT_0;
  u32 VIDEO_FORMAT_1;
  u32 CM_POST_CSC_CONTROL;
  u32 CM_POST_CSC_C11_C12;
  u32 CM_POST_CSC_C33_C34;
  u32 CM_POST_CSC_B_C11_C12;
  u32 CM_POST_CSC_B_C33_C34;
  u32 CM_GAMCOR_CONTROL;
  u32 CM_GAMCOR_LUT_CONTROL;
  u32 CM_GAMCOR_LUT_INDEX;
  u32 CM_GAMCOR_LUT_DATA;
  cm_curve_regs CM_GAMCOR_RAMA;
  cm_curve_regs CM_GAMCOR_RAMB;
  u32 CM_MEM_PWR_STATUS;
  u32 CM_MEM_PWR_CTRL2;
  u32 CM_MEM_PWR_STATUS2;
  u32 CM_PRE_DEGAM;
  u32 CM_CONTROL_PAIR;
  u32 CM_VALUE_TRIPLE_0;
  u32 CM_VALUE_TRIPLE_1;
};

// Fields; mask 0 where the generation lacks the field.
struct dcn_dpp_fields {
  dc_reg_field DPP_CLOCK_ENABLE;
  // Optional: dpp1_dppclk_control tests its mask and writes only the clock enable where it is 0.
  dc_reg_field DPPCLK_RATE_CONTROL;
  dc_reg_field CNVC_BYPASS;
  dc_reg_field FORMAT_EXPANSION_MODE;
  // Set to 1 for the half-float surface formats and 0 for the rest.
  dc_reg_field OUTPUT_FP;
  dc_reg_field ALPHA_EN;
  dc_reg_field FORMAT_CNV16;
  dc_reg_field CNVC_BYPASS_MSB_ALIGN;
  dc_reg_field CLAMP_POSITIVE;
  dc_reg_field CLAMP_POSITIVE_C;
  dc_reg_field ALPHA_2BIT_LUT0;
  dc_reg_field ALPHA_2BIT_LUT1;
  dc_reg_field ALPHA_2BIT_LUT2;
  dc_reg_field ALPHA_2BIT_LUT3;
  dc_reg_field CNVC_SURFACE_PIXEL_FORMAT;
  dc_reg_field CURSOR_ENABLE;
  dc_reg_field CUR0_MODE;
  dc_reg_field CUR0_EXPANSION_MODE;
  dc_reg_field CUR0_ENABLE;
  dc_reg_field CUR0_ROM_EN;
  // CUR0_COLOR0 and CUR0_COLOR1 are loaded with fixed values for a monochrome cursor.
  dc_reg_field CUR0_COLOR0;
  dc_reg_field CUR0_COLOR1;
  dc_reg_field CUR0_FP_BIAS;
  dc_reg_field CUR0_FP_SCALE;
  dc_reg_field OBUF_MEM_PWR_FORCE;
  dc_reg_field COLOR_KEYER_EN;
  dc_reg_field COLOR_KEYER_MODE;
  dc_reg_field COLOR_KEYER_LOW;
  dc_reg_field COLOR_KEYER_HIGH;
  // Scaler.
  dc_reg_field LUT_MEM_PWR_FORCE;
  dc_reg_field LUT_MEM_PWR_STATE;
  dc_reg_field AUTOCAL_MODE;
  dc_reg_field AUTOCAL_NUM_PIPE;
  dc_reg_field AUTOCAL_PIPE_ID;
  dc_reg_field RECOUT_START_X;
  dc_reg_field RECOUT_START_Y;
  dc_reg_field RECOUT_WIDTH;
  dc_reg_field RECOUT_HEIGHT;
  dc_reg_field MPC_WIDTH;
  dc_reg_field MPC_HEIGHT;
  dc_reg_field DSCL_MODE;
  dc_reg_field SCL_COEF_RAM_SELECT;
  dc_reg_field SCL_COEF_RAM_SELECT_CURRENT;
  dc_reg_field SCL_CHROMA_COEF_MODE;
  dc_reg_field PIXEL_DEPTH;
  dc_reg_field PIXEL_EXPAN_MODE;
  dc_reg_field PIXEL_REDUCE_MODE;
  dc_reg_field DYNAMIC_PIXEL_DEPTH;
  dc_reg_field DITHER_EN;
  dc_reg_field INTERLEAVE_EN;
  // The register name is part of this member's name because FORMAT_CONTROL has an ALPHA_EN field
  // too, and all fields share one record.
  dc_reg_field LB_DATA_FORMAT__ALPHA_EN;
  dc_reg_field MEMORY_CONFIG;
  dc_reg_field LB_MAX_PARTITIONS;
  dc_reg_field SCL_BLACK_OFFSET_RGB_Y;
  dc_reg_field SCL_BLACK_OFFSET_CBCR;
  dc_reg_field SCL_V_NUM_TAPS;
  dc_reg_field SCL_H_NUM_TAPS;
  dc_reg_field SCL_V_NUM_TAPS_C;
  dc_reg_field SCL_H_NUM_TAPS_C;
  dc_reg_field SCL_H_2TAP_HARDCODE_COEF_EN;
  dc_reg_field SCL_H_2TAP_SHARP_EN;
  dc_reg_field SCL_H_2TAP_SHARP_FACTOR;
  dc_reg_field SCL_V_2TAP_HARDCODE_COEF_EN;
  dc_reg_field SCL_V_2TAP_SHARP_EN;
  dc_reg_field SCL_V_2TAP_SHARP_FACTOR;
  dc_reg_field SCL_COEF_RAM_TAP_PAIR_IDX;
  dc_reg_field SCL_COEF_RAM_PHASE;
  dc_reg_field SCL_COEF_RAM_FILTER_TYPE;
  dc_reg_field SCL_COEF_RAM_EVEN_TAP_COEF;
  dc_reg_field SCL_COEF_RAM_EVEN_TAP_COEF_EN;
  dc_reg_field SCL_COEF_RAM_ODD_TAP_COEF;
  dc_reg_field SCL_COEF_RAM_ODD_TAP_COEF_EN;
  dc_reg_field SCL_FILTER_SCALE_RATIO;
  dc_reg_field SCL_FILTER_INIT_FRAC;
  dc_reg_field SCL_FILTER_INIT_INT;
  // Colour management.
  dc_reg_field CM_BYPASS_EN;
  // Used by dpp1_program_bypass in place of CM_BYPASS_EN where the latter has mask 0.
  dc_reg_field CM_BYPASS;
  dc_reg_field CM_CMOUT_ROUND_TRUNC_MODE;
  // Held at 1 while the input LUT is being written and returned to 0 afterwards.
  dc_reg_field SHARED_MEM_PWR_DIS;
  // Reversed in sense to the power_on argument: 0 when the regamma memory is to be powered, 1 when
  // it is not.
  dc_reg_field RGAM_MEM_PWR_FORCE;
  dc_reg_field BLNDGAM_MEM_PWR_FORCE;
  // Has the same name as its register; REG and FN search different records, so the two do not
  // collide.
  dc_reg_field CM_TEST_DEBUG_INDEX;
  // These status fields are valid only while the debug index is 9. They report the set that the
  // hardware is using, which may differ from the mode written last.
  dc_reg_field CM_TEST_DEBUG_DATA_ID9_ICSC_MODE;
  dc_reg_field CM_TEST_DEBUG_DATA_ID9_OCSC_MODE;
  dc_reg_field CM_TEST_DEBUG_DATA_ID9_GAMUT_MODE;
  // 0 bypasses the input CSC, 1 selects the CM_ICSC set and 2 the CM_COMA set.
  dc_reg_field CM_ICSC_MODE;
  // One pair of layouts serves all the matrix registers, since each holds two coefficients: C11 in
  // the first field and C12 in the second, and so on.
  dc_reg_field CM_COEF_FIRST;
  dc_reg_field CM_COEF_SECOND;
  dc_reg_field CM_BNS_BIAS;
  dc_reg_field CM_BNS_SCALE;
  // As written by the DCN 1.0 code: 0 for ordinary surfaces, 1 for half-float ones, and 2 or 3 for
  // the loaded table in RAM A or RAM B.
  dc_reg_field CM_IGAM_LUT_MODE;
  dc_reg_field CM_IGAM_INPUT_FORMAT;
  dc_reg_field CM_IGAM_LUT_FORMAT_R;
  dc_reg_field CM_IGAM_LUT_FORMAT_G;
  dc_reg_field CM_IGAM_LUT_FORMAT_B;
  dc_reg_field CM_IGAM_LUT_HOST_EN;
  dc_reg_field CM_IGAM_LUT_RW_MODE;
  dc_reg_field CM_IGAM_LUT_WRITE_EN_MASK;
  dc_reg_field CM_IGAM_LUT_SEL;
  dc_reg_field CM_IGAM_LUT_CONFIG_STATUS;
  dc_reg_field CM_IGAM_LUT_RW_INDEX;
  dc_reg_field CM_IGAM_LUT_SEQ_COLOR;
  // Receives the ipp_degamma_mode value unchanged in dpp1_set_degamma, so that enum has to match
  // the field's encoding.
  dc_reg_field CM_DGAM_LUT_MODE;
  // The CM_LUT_ fields are shared by the degamma and regamma memories, which lay out their
  // control, index and data registers alike.
  dc_reg_field CM_LUT_WRITE_EN_MASK;
  dc_reg_field CM_LUT_WRITE_SEL;
  dc_reg_field CM_LUT_CONFIG_STATUS;
  dc_reg_field CM_LUT_INDEX;
  dc_reg_field CM_LUT_DATA;
  dc_reg_field CM_SHAPER_LUT_DATA;
  dc_reg_field CM_GAMUT_REMAP_MODE;
  dc_reg_field CM_OCSC_MODE;
  // 0 is bypass, 1 the sRGB curve, 2 the xvYCC curve, 3 the user curve in RAM A and 4 the one in
  // RAM B.
  dc_reg_field CM_RGAM_LUT_MODE;
  dc_reg_field CM_HDR_MULT_COEF;
  dc_reg_field CM_BLNDGAM_LUT_MODE;
  dc_reg_field CM_SHAPER_LUT_MODE;
  dc_reg_field CM_3DLUT_MODE;
  dc_reg_field CM_3DLUT_SIZE;
  dc_reg_field CM_3DLUT_RAM_SEL;
  dc_reg_field CM_3DLUT_30BIT_EN;
  dc_reg_field CM_3DLUT_WRITE_EN_MASK;
  dc_reg_field CM_3DLUT_CONFIG_STATUS;
  dc_reg_field CM_3DLUT_INDEX;
  dc_reg_field CM_3DLUT_DATA0;
  dc_reg_field CM_3DLUT_DATA1;
  dc_reg_field CM_3DLUT_DATA_30BIT;
  dc_reg_field SHAPER_REGION_END;
  dc_reg_field SHAPER_REGION_END_BASE;
  cm_curve_fields CM_REGION;  // every curve RAM's region registers
  // DCN 3.0.
  dc_reg_field FORMAT_CROSSBAR_R;
  dc_reg_field FORMAT_CROSSBAR_G;
  dc_reg_field FORMAT_CROSSBAR_B;
  dc_reg_field CNVC_SURFACE_FORMAT_FLAG;
  dc_reg_field FORMAT_RANGE_LOW;
  dc_reg_field FORMAT_RANGE_HIGH;
  dc_reg_field VIDEO_FORMAT_CLEAR;
  dc_reg_field CM_POST_CSC_MODE;
  dc_reg_field CM_POST_CSC_MODE_CURRENT;
  dc_reg_field CM_GAMCOR_MODE;
  dc_reg_field CM_GAMCOR_SELECT;
  dc_reg_field CM_GAMCOR_MODE_CURRENT;
  dc_reg_field CM_GAMCOR_SELECT_CURRENT;
  dc_reg_field CM_GAMCOR_LUT_WRITE_COLOR_MASK;
  dc_reg_field CM_GAMCOR_LUT_HOST_SEL;
  dc_reg_field CM_GAMCOR_LUT_INDEX;
  dc_reg_field CM_GAMCOR_LUT_DATA;
  dc_reg_field CM_BLNDGAM_SELECT;
  dc_reg_field CM_BLNDGAM_MODE_CURRENT;
  dc_reg_field CM_BLNDGAM_SELECT_CURRENT;
  dc_reg_field CM_BLNDGAM_LUT_DATA;
  dc_reg_field CM_SHAPER_MODE_CURRENT;
  dc_reg_field CM_3DLUT_MODE_CURRENT;
  dc_reg_field GAMCOR_MEM_PWR_FORCE;
  dc_reg_field GAMCOR_MEM_PWR_DIS;
  dc_reg_field BLNDGAM_MEM_PWR_STATE;
  dc_reg_field GAMCOR_MEM_PWR_STATE;
  dc_reg_field SHAPER_MEM_PWR_FORCE;
  dc_reg_field HDR3DLUT_MEM_PWR_FORCE;
  dc_reg_field SHAPER_MEM_PWR_STATE;
  dc_reg_field HDR3DLUT_MEM_PWR_STATE;
  dc_reg_field CM_PRE_DEGAM_EN;
  dc_reg_field CM_PRE_DEGAM_MODE;
  dc_reg_field CM_CONTROL_PAIR_0;
  dc_reg_field CM_CONTROL_PAIR_1;
  dc_reg_field CM_VALUE_TRIPLE_0;
  dc_reg_field CM_VALUE_TRIPLE_1;
  dc_reg_field CM_VALUE_TRIPLE_2;
  cm_curve_fields CM3_REGION;  // the DCN 3.0 gamma-correction and blend curve memories
};

// DCN 1.0 and 2.0 DPP; the dpp comes first.
struct dcn10_dpp {
  // Has to stay the first member: TO_DCN10_DPP turns a pointer to it into a pointer to the whole
  // record without any offset.
  struct dpp base;
  // Both tables are constant and borrowed; they must stay valid for as long as the pipe is used.
  const dcn_dpp_registers* tf_regs;
  const dcn_dpp_fields* tf_fields;  // shift and mask of each field
  // The filter tables last loaded (none after reset).
  const u16* filter_v;
  // The four filter pointers are borrowed, so dpp1_reset just sets them to null. With suffix _c
  // they belong to the chroma planes.
  const u16* filter_h;
  const u16* filter_v_c;
  const u16* filter_h_c;
  // A bit mask of LB_PIXEL_DEPTH values, not a single depth.
  int lb_pixel_depth_supported;
  int lb_memory_size;
  int lb_bits_per_entry;
  // True when the next user regamma curve goes to RAM A, false when it goes to RAM B. It flips
  // after each curve written, so it also tells which memory was written last: false means A.
  // dpp1_reset does not change it.
  bool is_write_to_ram_a_safe;
  scaler_data scl_data;
  // A full copy of the last user regamma curve, kept so that an identical request can skip the
  // upload.
  pwl_params pwl_data;
};

// No check is made, so pass only a dpp that is the base of a dcn10_dpp. A dpp embedded elsewhere
// would give a pointer to unrelated memory.
inline dcn10_dpp* TO_DCN10_DPP(dpp* d) { return reinterpret_cast<dcn10_dpp*>(d); }

// The DCN 1.0 table and capabilities; line-buffer depths 15, memory 5124
// entries of 144 bits.
void dcn10_dpp_construct(dcn10_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                         const dcn_dpp_fields* tf_fields);

// Core and scaler operations shared with DCN 2.0.
void dpp1_reset(dpp* dpp_base);
void dpp1_dscl_set_scaler_manual_scale(dpp* dpp_base, const scaler_data* scl_data);
bool dpp1_get_optimal_number_of_taps(dpp* dpp, scaler_data* scl_data, const scaling_taps* in_taps);
void dpp1_set_cursor_position(dpp* dpp_base, const dc_cursor_position* pos, const dc_cursor_mi_param* param,
                              u32 width, u32 height);
// attr may be null, in which case nothing is written.
void dpp1_set_optional_cursor_attributes(dpp* dpp_base, const dpp_cursor_attributes* attr);
void dpp1_dppclk_control(dpp* dpp_base, bool dppclk_div, bool enable);
void dpp1_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr);
void dpp1_cnv_setup(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                    dc_csc_transform input_csc_color_matrix, dc_color_space input_color_space,
                    const cnv_alpha_2bit_lut* alpha_2bit_lut);
// Writes into s only what it reads; the remap coefficients are skipped while the remap is off.
void dpp1_read_state(dpp* dpp_base, dcn_dpp_state* s);
void dpp1_dscl_calc_lb_num_partitions(const scaler_data* scl_data, lb_memory_config lb_config, int* num_part_y,
                                      int* num_part_c);
void dpp2_dscl_calc_lb_num_partitions(const scaler_data* scl_data, lb_memory_config lb_config, int* num_part_y,
                                      int* num_part_c);
// The colour-management block on: output rounding mode 8, bypass off.
void dpp1_enable_cm_block(dpp* dpp_base);

// Colour operations (dcn10_dpp_cm).
void dpp1_cm_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust);
void dpp1_cm_set_output_csc_default(dpp* dpp_base, dc_color_space colorspace);
// regval points to twelve coefficients in register format, in row order.
void dpp1_cm_set_output_csc_adjustment(dpp* dpp_base, const u16* regval);
void dpp1_cm_power_on_regamma_lut(dpp* dpp_base, bool power_on);
// num counts curve points, not register writes; each point takes six writes.
void dpp1_cm_program_regamma_lut(dpp* dpp_base, const pwl_result_data* rgb, u32 num);
void dpp1_cm_configure_regamma_lut(dpp* dpp_base, bool is_ram_a);
void dpp1_cm_program_regamma_lutb_settings(dpp* dpp_base, const pwl_params* params);
void dpp1_cm_program_regamma_luta_settings(dpp* dpp_base, const pwl_params* params);
// params matters only for the user mode and may be null, which then gives bypass.
void dpp1_cm_set_regamma_mode(dpp* dpp_base, const pwl_params* params, opp_regamma mode);
void dpp1_program_bias_and_scale(dpp* dpp_base, const dc_bias_and_scale* params);
void dpp1_set_degamma(dpp* dpp_base, ipp_degamma_mode mode);
void dpp1_set_degamma_pwl(dpp* dpp_base, const pwl_params* params);
void dpp1_program_input_lut(dpp* dpp_base, const dc_gamma* gamma);
void dpp1_program_bypass(dpp* dpp_base);
void dpp1_set_hdr_multiplier(dpp* dpp_base, u32 multiplier);
// Input CSC: bypass, or the caller's coefficients, or the built-in row of
// the colour space; the set not in use is written and selected.
enum dcn10_input_csc_select : u32 {
  // The last two values have the same effect in dpp1_program_input_csc: either asks for
  // conversion, and the set written depends on which one the hardware is using, not on the choice
  // made here.
  INPUT_CSC_SELECT_BYPASS = 0,
  INPUT_CSC_SELECT_ICSC = 1,
  INPUT_CSC_SELECT_COMA = 2,
};
// With regval null the built-in row of color_space is used; otherwise color_space has no
// influence.
void dpp1_program_input_csc(dpp* dpp_base, dc_color_space color_space, dcn10_input_csc_select input_select,
                            const u16* regval);
// The built-in input CSC row of a colour space, or none.
const u16* dpp_input_csc_matrix_of(dc_color_space color_space);

}  // namespace orv
