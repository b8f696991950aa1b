// DCN 1.0 display pipe processor colour management: input CSC, bias and
// scale, input LUT, degamma, gamut remap, regamma, output CSC and the HDR
// multiplier.  Curves and matrices are double-buffered: the one not in use
// is written, then selected.
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

// Like the macros in the core part, these need a local dcn10_dpp pointer named dpp. The helpers
// below take it as a parameter of that name, while the public functions get it by casting
// dpp_base. A public function finds out which of two sets or memories is active, has a helper fill
// the other, and writes the mode that selects it last, so the picture is not drawn with
// half-written values.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

namespace {

// The test-debug index that reports the matrix sets in use.
constexpr u32 kCmTestDebugMatrixStatus = 9;

// Twelve coefficients, three rows of four: three factors and then a constant offset for each
// output channel.
struct input_csc_row {
  dc_color_space color_space;
  u16 regval[12];
};

constexpr input_csc_row kInputCsc[] = {
    {COLOR_SPACE_SRGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_SRGB_LIMITED, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_YCBCR601,
     {0x2cdd, 0x2000, 0, 0xe991, 0xe926, 0x2000, 0xf4fd, 0x10ef, 0, 0x2000, 0x38b4, 0xe3a6}},
    {COLOR_SPACE_YCBCR601_LIMITED,
     {0x3353, 0x2568, 0, 0xe400, 0xe5dc, 0x2568, 0xf367, 0x1108, 0, 0x2568, 0x40de, 0xdd3a}},
    {COLOR_SPACE_YCBCR709,
     {0x3265, 0x2000, 0, 0xe6ce, 0xf105, 0x2000, 0xfa01, 0x0a7d, 0, 0x2000, 0x3b61, 0xe24f}},
    {COLOR_SPACE_YCBCR709_LIMITED,
     {0x39a6, 0x2568, 0, 0xe0d6, 0xeedd, 0x2568, 0xf925, 0x09a8, 0, 0x2568, 0x43ee, 0xdbb2}},
};

u32 read_matrix_status(dcn10_dpp* dpp, dc_reg_field f) {
  // Starts at 0, a value that the callers treat as "the first set is free".
  u32 v = 0;
  generic_indirect_reg_get(CTX, REG(CM_TEST_DEBUG_INDEX), REG(CM_TEST_DEBUG_DATA), kCmTestDebugMatrixStatus, 1,
                           DC_FIELD(f), &v);
  return v;
}

// Loads twelve coefficients into the registers from first to last. It selects nothing, so the
// caller still has to write the mode.
void program_matrix(dcn10_dpp* dpp, const u16* regval, u32 first, u32 last) {
  const color_matrices_reg m = {.csc_c11 = FN(CM_COEF_FIRST), .csc_c12 = FN(CM_COEF_SECOND),
                                .csc_c11_c12 = first, .csc_c33_c34 = last};
  cm_helper_program_csc_coefficients(CTX, regval, &m);
}

void program_output_csc(dcn10_dpp* dpp, const u16* regval) {
  // Reached when find_color_matrix has no entry for the colour space. The matrix in force is left
  // as it is.
  if (!regval) {
    PIX_BREAK();
    return;
  }
  const u32 in_use = read_matrix_status(dpp, FN(CM_TEST_DEBUG_DATA_ID9_OCSC_MODE));
  // Mode 4 means the CM_OCSC set is active, so the CM_COMB set is filled and mode 5 selects it. In
  // any other state, bypass included, the CM_OCSC set is filled. Starting from bypass, successive
  // calls thus go 4, 5, 4.
  if (in_use == 4) {
    program_matrix(dpp, regval, REG(CM_COMB_C11_C12), REG(CM_COMB_C33_C34));
    REG_SET(CM_OCSC_CONTROL, 0, CM_OCSC_MODE, 5);
  } else {
    program_matrix(dpp, regval, REG(CM_OCSC_C11_C12), REG(CM_OCSC_C33_C34));
    REG_SET(CM_OCSC_CONTROL, 0, CM_OCSC_MODE, 4);
  }
}

// Sends each point as six writes to the same data register: the three colour values, then the
// three deltas to the next point. Two points make twelve writes. The caller must have enabled
// writing, chosen the memory and set the index to 0, as the position is not set again here.
void write_lut_points(dcn10_dpp* dpp, u32 data_reg, const pwl_result_data* rgb, u32 num) {
  // The point count comes from the caller's curve, so it is capped at the capacity of the array.
  if (num > MAX_NUM_HW_POINTS) num = MAX_NUM_HW_POINTS;
  for (u32 i = 0; i < num; ++i) {
    const u32 v[6] = {rgb[i].red_reg, rgb[i].green_reg, rgb[i].blue_reg,
                      rgb[i].delta_red_reg, rgb[i].delta_green_reg, rgb[i].delta_blue_reg};
    for (u32 w : v) generic_reg_set_ex(CTX, data_reg, 0, 1, PIX_F(CM_LUT_DATA), w);
  }
}

void program_curve_regions(dcn10_dpp* dpp, const pwl_params* params, const cm_curve_regs& regs) {
  // One set of field layouts describes the region registers of every curve memory here; only the
  // register numbers change between A and B.
  const xfer_func_reg r = {.masks = FN(CM_REGION), .regs = regs};
  cm_helper_program_xfer_func(CTX, params, &r);
}

}  // namespace

// Returns a pointer into the constant table, so the caller must not free it. Null means that the
// colour space has no built-in row.
const u16* dpp_input_csc_matrix_of(dc_color_space color_space) {
  for (const input_csc_row& row : kInputCsc)
    if (row.color_space == color_space) return row.regval;
  return nullptr;
}

void dpp1_enable_cm_block(dpp* dpp_base) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_CMOUT_CONTROL, CM_CMOUT_ROUND_TRUNC_MODE, 8);
  REG_UPDATE(CM_CONTROL, CM_BYPASS_EN, 0);
}

// Loads the input matrix into the set that is not active and switches to it. Coefficients from the
// caller take priority over the built-in row.
void dpp1_program_input_csc(dpp* dpp_base, dc_color_space color_space, dcn10_input_csc_select select,
                            const u16* regval) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Bypass needs no coefficients, so regval is ignored and both sets keep their contents.
  if (select == INPUT_CSC_SELECT_BYPASS) {
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 0);
    return;
  }
  if (!regval) regval = dpp_input_csc_matrix_of(color_space);
  // Neither the caller nor the table supplied a matrix, so the current setting stays.
  if (!regval) {
    PIX_BREAK();
    return;
  }
  // The status is read from the hardware because the active set is not remembered in dcn10_dpp.
  const u32 in_use = read_matrix_status(dpp, FN(CM_TEST_DEBUG_DATA_ID9_ICSC_MODE));
  // With the CM_ICSC set active the CM_COMA set is written and mode 2 selects it. For any other
  // status the CM_ICSC set is written and selected by mode 1.
  if (in_use == 1) {
    program_matrix(dpp, regval, REG(CM_COMA_C11_C12), REG(CM_COMA_C33_C34));
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 2);
  } else {
    program_matrix(dpp, regval, REG(CM_ICSC_C11_C12), REG(CM_ICSC_C33_C34));
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 1);
  }
}

void dpp1_cm_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Only a software-supplied matrix turns the remap on; every other adjustment type puts it in
  // bypass.
  if (adjust->gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 0);
    return;
  }
  u16 regval[12];
  convert_float_matrix(regval, adjust->temperature_matrix, 12);
  // Goes to the same coefficient set on each call, with no look at what is active. The mode is
  // written after it, so a remap coming out of bypass starts with its full matrix.
  program_matrix(dpp, regval, REG(CM_GAMUT_REMAP_C11_C12), REG(CM_GAMUT_REMAP_C33_C34));
  REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 1);
}

void dpp1_cm_set_output_csc_default(dpp* dpp_base, dc_color_space colorspace) {
  // Needed only because find_color_matrix returns a length as well; the matrix code always uses
  // twelve coefficients.
  int count = 0;
  const u16* regval = find_color_matrix(colorspace, &count);
  program_output_csc(TO_DCN10_DPP(dpp_base), regval);
}

void dpp1_cm_set_output_csc_adjustment(dpp* dpp_base, const u16* regval) {
  program_output_csc(TO_DCN10_DPP(dpp_base), regval);
}

void dpp1_cm_power_on_regamma_lut(dpp* dpp_base, bool power_on) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_MEM_PWR_CTRL, RGAM_MEM_PWR_FORCE, power_on ? 0 : 1);
}

void dpp1_cm_program_regamma_lut(dpp* dpp_base, const pwl_result_data* rgb, u32 num) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // From here register writes are collected into a sequence instead of being sent one by one. This
  // function does not execute it; dpp1_set_degamma starts the sequence and waits for it.
  reg_sequence_start_gather(CTX);
  write_lut_points(dpp, REG(CM_RGAM_LUT_DATA), rgb, num);
}

void dpp1_cm_configure_regamma_lut(dpp* dpp_base, bool is_ram_a) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Mask 7 opens all three colour channels for writing, and the select bit points the host at RAM
  // A (0) or RAM B (1). The index then goes back to 0 so that the upload begins at the first
  // point.
  REG_UPDATE_2(CM_RGAM_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, is_ram_a ? 0 : 1);
  REG_SET(CM_RGAM_LUT_INDEX, 0, CM_LUT_INDEX, 0);
}

void dpp1_cm_program_regamma_lutb_settings(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  program_curve_regions(dpp, params, REG(CM_RGAM_RAMB));
}

void dpp1_cm_program_regamma_luta_settings(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  program_curve_regions(dpp, params, REG(CM_RGAM_RAMA));
}

// Selects a fixed curve directly, or loads a user curve into the memory whose turn it is and then
// selects that one. Modes without a case end in bypass.
void dpp1_cm_set_regamma_mode(dpp* dpp_base, const pwl_params* params, opp_regamma mode) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  u32 lut_mode = 0;
  switch (mode) {
    case OPP_REGAMMA_BYPASS: lut_mode = 0; break;
    case OPP_REGAMMA_SRGB: lut_mode = 1; break;
    case OPP_REGAMMA_XVYCC: lut_mode = 2; break;
    case OPP_REGAMMA_USER:
      // A user mode without a curve keeps the regamma in bypass.
      if (!params) break;
      // The comparison covers every byte of the structure. On a match the upload is skipped and
      // only the mode is written, which brings the curve back after a spell in bypass.
      if (memcmp(&dpp->pwl_data, params, sizeof(*params)) == 0) {
        // Unchanged: select the RAM written last.
        lut_mode = dpp->is_write_to_ram_a_safe ? 4 : 3;
        break;
      }
      // Power comes first, then the write target, then the regions and the points. The points
      // depend on the memory and index chosen by the configure step.
      dpp1_cm_power_on_regamma_lut(dpp_base, true);
      dpp1_cm_configure_regamma_lut(dpp_base, dpp->is_write_to_ram_a_safe);
      if (dpp->is_write_to_ram_a_safe)
        dpp1_cm_program_regamma_luta_settings(dpp_base, params);
      else
        dpp1_cm_program_regamma_lutb_settings(dpp_base, params);
      dpp1_cm_program_regamma_lut(dpp_base, params->rgb_resulted, params->hw_points_num);
      dpp->pwl_data = *params;
      // Must be worked out before the flag flips. With the flag true, RAM A was just written, so
      // mode 3 is selected and the flag becomes false; the same curve sent again then finds false
      // and selects 3 once more.
      lut_mode = dpp->is_write_to_ram_a_safe ? 3 : 4;
      dpp->is_write_to_ram_a_safe = !dpp->is_write_to_ram_a_safe;
      break;
    default: break;
  }
  REG_SET(CM_RGAM_CONTROL, 0, CM_RGAM_LUT_MODE, lut_mode);
}

void dpp1_program_bias_and_scale(dpp* dpp_base, const dc_bias_and_scale* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_SET_2(CM_BNS_VALUES_R, 0, CM_BNS_SCALE, params->scale_red, CM_BNS_BIAS, params->bias_red);
  REG_SET_2(CM_BNS_VALUES_G, 0, CM_BNS_SCALE, params->scale_green, CM_BNS_BIAS, params->bias_green);
  REG_SET_2(CM_BNS_VALUES_B, 0, CM_BNS_SCALE, params->scale_blue, CM_BNS_BIAS, params->bias_blue);
}

void dpp1_set_degamma(dpp* dpp_base, ipp_degamma_mode mode) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Takes the block out of bypass first, since a degamma mode has no effect on pixels that go
  // around the block.
  dpp1_enable_cm_block(dpp_base);
  switch (mode) {
    case IPP_DEGAMMA_MODE_BYPASS:
    case IPP_DEGAMMA_MODE_HW_sRGB:
    case IPP_DEGAMMA_MODE_HW_xvYCC:
    case IPP_DEGAMMA_MODE_USER_PWL:
      // The enum value is written as it stands, so only the modes listed above are let through.
      REG_UPDATE(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, mode);
      break;
    default:
      PIX_BREAK();
      break;
  }
  // Flushes the regamma writes gathered before.
  reg_sequence_start_execute(CTX);
  reg_sequence_wait_done(CTX);
}

// Loads a user degamma curve into one of two memories and selects it. Unlike regamma, it keeps no
// copy of the curve, so each call uploads again.
void dpp1_set_degamma_pwl(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_MEM_PWR_CTRL, SHARED_MEM_PWR_DIS, 0);
  dpp1_enable_cm_block(dpp_base);
  u32 status = 0;
  REG_GET(CM_IGAM_LUT_RW_CONTROL, CM_IGAM_LUT_CONFIG_STATUS, &status);
  // Status 10 sends the new curve to RAM A; every other status sends it to RAM B.
  const bool ram_a = status == 10;  // RAM B holds the degamma curve
  program_curve_regions(dpp, params, ram_a ? REG(CM_DGAM_RAMA) : REG(CM_DGAM_RAMB));
  // Host access to the input LUT is turned off before the degamma memory is opened for writing.
  REG_UPDATE(CM_IGAM_LUT_RW_CONTROL, CM_IGAM_LUT_HOST_EN, 0);
  REG_UPDATE_2(CM_DGAM_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, ram_a ? 0 : 1);
  REG_SET(CM_DGAM_LUT_INDEX, 0, CM_LUT_INDEX, 0);
  write_lut_points(dpp, REG(CM_DGAM_LUT_DATA), params->rgb_resulted, params->hw_points_num);
  // The switch comes after the last point, with 3 for RAM A and 4 for RAM B, matching the select
  // bit used for the upload.
  REG_UPDATE(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, ram_a ? 3 : 4);
}

// Loads the gamma ramp into the input LUT memory that is not occupied, then makes it active.
void dpp1_program_input_lut(dpp* dpp_base, const dc_gamma* gamma) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_MEM_PWR_CTRL, SHARED_MEM_PWR_DIS, 1);
  dpp1_enable_cm_block(dpp_base);
  u32 status = 0;
  REG_GET(CM_IGAM_LUT_RW_CONTROL, CM_IGAM_LUT_CONFIG_STATUS, &status);
  // These three states count RAM A as taken, so the ramp goes to RAM B, with select 1 and later
  // mode 3. Otherwise it goes to RAM A, with select 0 and mode 2.
  const bool ram_a_occupied = status == 1 || status == 3 || status == 4;
  REG_UPDATE_3(CM_IGAM_LUT_RW_CONTROL, CM_IGAM_LUT_SEL, ram_a_occupied ? 1 : 0, CM_IGAM_LUT_RW_MODE, 0,
               CM_IGAM_LUT_WRITE_EN_MASK, 7);
  REG_UPDATE_4(CM_IGAM_CONTROL, CM_IGAM_INPUT_FORMAT, 0, CM_IGAM_LUT_FORMAT_R, 3, CM_IGAM_LUT_FORMAT_G, 3,
               CM_IGAM_LUT_FORMAT_B, 3);
  // Set once before the loop; the entries then follow one another through the sequence register.
  REG_SET(CM_IGAM_LUT_RW_INDEX, 0, CM_IGAM_LUT_RW_INDEX, 0);
  // The ramp holds at most GAMMA_MAX_ENTRIES entries, whatever its count says.
  const u32 n = gamma->num_entries < static_cast<u32>(GAMMA_MAX_ENTRIES) ? gamma->num_entries
                                                                         : static_cast<u32>(GAMMA_MAX_ENTRIES);
  // Each entry is three writes in the order red, green, blue, rounded from fixed point to an
  // integer. An empty ramp writes nothing, yet the memory is still selected below.
  for (u32 i = 0; i < n; ++i) {
    REG_SET(CM_IGAM_LUT_SEQ_COLOR, 0, CM_IGAM_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.red[i]));
    REG_SET(CM_IGAM_LUT_SEQ_COLOR, 0, CM_IGAM_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.green[i]));
    REG_SET(CM_IGAM_LUT_SEQ_COLOR, 0, CM_IGAM_LUT_SEQ_COLOR, dc_fixpt_round(gamma->entries.blue[i]));
  }
  REG_UPDATE(CM_MEM_PWR_CTRL, SHARED_MEM_PWR_DIS, 0);
  REG_UPDATE(CM_IGAM_CONTROL, CM_IGAM_LUT_MODE, ram_a_occupied ? 3 : 2);
  u32 mode = 0;
  REG_GET(CM_IGAM_CONTROL, CM_IGAM_LUT_MODE, &mode);
}

void dpp1_program_bypass(dpp* dpp_base) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Code 8 is the one that dcn10_format_of gives for formats 3 and 4, here combined with alpha
  // switched off.
  REG_SET(CNVC_SURFACE_PIXEL_FORMAT, 0, CNVC_SURFACE_PIXEL_FORMAT, 8);
  REG_SET_3(FORMAT_CONTROL, 0, CNVC_BYPASS, 0, ALPHA_EN, 0, FORMAT_EXPANSION_MODE, 0);
  // The bypass bit has a different field name depending on the generation, and a zero mask shows
  // that CM_BYPASS_EN is absent.
  if (FN(CM_BYPASS_EN).mask)
    REG_SET(CM_CONTROL, 0, CM_BYPASS_EN, 1);
  else
    REG_SET(CM_CONTROL, 0, CM_BYPASS, 1);
  REG_SET(CM_DGAM_CONTROL, 0, CM_DGAM_LUT_MODE, 0);
}

void dpp1_set_hdr_multiplier(dpp* dpp_base, u32 multiplier) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // The multiplier is written as given, so the caller must already have it in the register's
  // format.
  REG_UPDATE(CM_HDR_MULT_COEF, CM_HDR_MULT_COEF, multiplier);
}

}  // namespace orv
