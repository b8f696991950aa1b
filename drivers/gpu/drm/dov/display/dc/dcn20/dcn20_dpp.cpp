// DCN 2.0 display pipe processor: format set-up with the 2-bit alpha look-
// up, double-buffered gamut remap and input CSC, degamma, blend gamma,
// shaper, 3D LUT and colour keyer; scaler, cursor position and clock as on
// DCN 1.0.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_pixel_regs.h"
#include "include/drm/drm_print.h"

namespace orv {

// Programs one display pipe's pixel format, colour matrices, gamma and 3D lookup tables, colour
// keyer and cursor look. dpp2_construct installs the function table through which the methods are
// reached, next to DCN 1.0 routines for the scaler and cursor position. The matrices and tables
// exist in two hardware copies: a method asks the hardware which copy is in use, loads the other,
// and only then writes the mode that selects it. That state lives in the registers, not in the
// object, so this order must be kept. The macros below expect a local named dpp.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

namespace {

constexpr u32 kCmTestDebugMatrixStatus = 9;

// Reads one field of the indirect status word that tells which coefficient set is live. The gamut
// remap and the input CSC share that word, and the field f picks between them.
u32 read_matrix_status(dcn10_dpp* dpp, dc_reg_field f) {
  u32 v = 0;
  generic_indirect_reg_get(CTX, REG(CM_TEST_DEBUG_INDEX), REG(CM_TEST_DEBUG_DATA), kCmTestDebugMatrixStatus, 1,
                           DC_FIELD(f), &v);
  return v;
}

// Only the first and last register of the set are named; the twelve coefficients in regval go into
// the registers from first to last, two to a register.
void program_matrix(dcn10_dpp* dpp, const u16* regval, u32 first, u32 last) {
  const color_matrices_reg m = {.csc_c11 = FN(CM_COEF_FIRST), .csc_c12 = FN(CM_COEF_SECOND),
                                .csc_c11_c12 = first, .csc_c33_c34 = last};
  cm_helper_program_csc_coefficients(CTX, regval, &m);
}

void program_curve_regions(dcn10_dpp* dpp, const pwl_params* params, const cm_curve_regs& regs) {
  const xfer_func_reg r = {.masks = FN(CM_REGION), .regs = regs};
  cm_helper_program_xfer_func(CTX, params, &r);
}

// The caller must already have enabled writing, chosen the RAM and set the index to 0, since this
// function only feeds the data register. A count above MAX_NUM_HW_POINTS is cut to that limit, and
// a count of 0 writes nothing.
void write_lut_points(dcn10_dpp* dpp, u32 data_reg, const pwl_params* params) {
  const u32 num = params->hw_points_num < MAX_NUM_HW_POINTS ? params->hw_points_num : MAX_NUM_HW_POINTS;
  for (u32 i = 0; i < num; ++i) {
    const pwl_result_data& p = params->rgb_resulted[i];
    const u32 v[6] = {p.red_reg, p.green_reg, p.blue_reg, p.delta_red_reg, p.delta_green_reg, p.delta_blue_reg};
    // Each point takes six writes to the same register, the three base values and then the three
    // deltas, so the order of v is the order the hardware receives.
    for (u32 w : v) generic_reg_set_ex(CTX, data_reg, 0, 1, PIX_F(CM_LUT_DATA), w);
  }
}

void set_cm_bypass(dcn10_dpp* dpp) { REG_UPDATE(CM_CONTROL, CM_BYPASS, dcn_pixel_cm_in_bypass(CTX) ? 1 : 0); }

// These two do nothing; they fill table slots so that a call through them leaves the hardware
// unchanged.
void regamma_mode_none(dpp*, const pwl_params*, opp_regamma) {}
void input_lut_none(dpp*, const dc_gamma*) {}

}  // namespace

void dpp20_read_state(dpp* dpp_base, dcn_dpp_state* s) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_GET(DPP_CONTROL, DPP_CLOCK_ENABLE, &s->is_enabled);
  REG_GET(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, &s->dgam_lut_mode);
  REG_GET(CM_GAMUT_REMAP_CONTROL, CM_GAMUT_REMAP_MODE, &s->gamut_remap_mode);
  // With the remap in bypass the coefficient members of s are not written and keep what the caller
  // put there.
  if (s->gamut_remap_mode) {
    // The six coefficient registers are consecutive, so they are addressed as offsets 0 to 5 from
    // the first.
    const u32 c = REG(CM_GAMUT_REMAP_C11_C12);
    s->gamut_remap_c11_c12 = dm_read_reg(CTX, c, __func__);
    s->gamut_remap_c13_c14 = dm_read_reg(CTX, c + 1, __func__);
    s->gamut_remap_c21_c22 = dm_read_reg(CTX, c + 2, __func__);
    s->gamut_remap_c23_c24 = dm_read_reg(CTX, c + 3, __func__);
    s->gamut_remap_c31_c32 = dm_read_reg(CTX, c + 4, __func__);
    s->gamut_remap_c33_c34 = dm_read_reg(CTX, c + 5, __func__);
  }
}

void dpp2_cm_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Any adjustment type other than the software one means bypass; the coefficient registers are
  // left as they are.
  if (adjust->gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 0);
    return;
  }
  u16 regval[12];
  convert_float_matrix(regval, adjust->temperature_matrix, 12);
  // Status 1 means the first set is live, so the B set is loaded and mode 2 selects it; any other
  // status loads the first set and selects mode 1. Writing the mode last keeps a half-written
  // matrix off the screen.
  if (read_matrix_status(dpp, FN(CM_TEST_DEBUG_DATA_ID9_GAMUT_MODE)) == 1) {
    program_matrix(dpp, regval, REG(CM_GAMUT_REMAP_B_C11_C12), REG(CM_GAMUT_REMAP_B_C33_C34));
    REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 2);
  } else {
    program_matrix(dpp, regval, REG(CM_GAMUT_REMAP_C11_C12), REG(CM_GAMUT_REMAP_C33_C34));
    REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 1);
  }
}

void dpp2_program_input_csc(dpp* dpp_base, dc_color_space color_space, dcn10_input_csc_select select,
                            const u16* regval) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (select == INPUT_CSC_SELECT_BYPASS) {
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 0);
    return;
  }
  // A matrix from the caller wins; without one the built-in matrix for the colour space is used.
  // If there is none either, the function breaks and leaves the CSC registers untouched.
  if (!regval) regval = dpp_input_csc_matrix_of(color_space);
  if (!regval) {
    PIX_BREAK();
    return;
  }
  // Same exchange of sets as in the gamut remap: the CM_COMA registers are the second set,
  // selected by mode 2, and the CM_ICSC registers the first, selected by mode 1.
  if (read_matrix_status(dpp, FN(CM_TEST_DEBUG_DATA_ID9_ICSC_MODE)) == 1) {
    program_matrix(dpp, regval, REG(CM_COMA_C11_C12), REG(CM_COMA_C33_C34));
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 2);
  } else {
    program_matrix(dpp, regval, REG(CM_ICSC_C11_C12), REG(CM_ICSC_C33_C34));
    REG_SET(CM_ICSC_CONTROL, 0, CM_ICSC_MODE, 1);
  }
}

void dpp2_set_degamma(dpp* dpp_base, ipp_degamma_mode mode) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  set_cm_bypass(dpp);
  switch (mode) {
    case IPP_DEGAMMA_MODE_BYPASS:
    case IPP_DEGAMMA_MODE_HW_sRGB:
    case IPP_DEGAMMA_MODE_HW_xvYCC:
    case IPP_DEGAMMA_MODE_USER_PWL:
      // The enum value is written to the field unchanged, so these enumerators must keep the
      // numbers the hardware uses.
      REG_UPDATE(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, mode);
      break;
    default:
      PIX_BREAK();
      break;
  }
}

void dpp2_set_degamma_pwl(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_MEM_PWR_CTRL, SHARED_MEM_PWR_DIS, 0);
  set_cm_bypass(dpp);
  u32 status = 0;
  REG_GET(CM_DGAM_LUT_WRITE_EN_MASK, CM_LUT_CONFIG_STATUS, &status);
  // Only status 4 leads to RAM A; any other value, including the 0 of an idle block, loads RAM B.
  const bool ram_a = status == 4;  // RAM B in use
  program_curve_regions(dpp, params, ram_a ? REG(CM_DGAM_RAMA) : REG(CM_DGAM_RAMB));
  REG_UPDATE_2(CM_DGAM_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, ram_a ? 0 : 1);
  // The index goes back to 0 before the points are written, since write_lut_points never sets it.
  REG_SET(CM_DGAM_LUT_INDEX, 0, CM_LUT_INDEX, 0);
  write_lut_points(dpp, REG(CM_DGAM_LUT_DATA), params);
  // Switching the mode is the last step, so the new RAM becomes live only once its regions and
  // points are complete. Mode 3 selects RAM A and mode 4 RAM B, the same coding as the status read
  // above.
  REG_UPDATE(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, ram_a ? 3 : 4);
}

// The fields have opposite senses: the SHARED_MEM_PWR_DIS bit is 1 for power on, while the two
// FORCE bits are 0.
void dpp2_power_on_obuf(dpp* dpp_base, bool power_on) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_MEM_PWR_CTRL, SHARED_MEM_PWR_DIS, power_on ? 1 : 0);
  REG_UPDATE(OBUF_MEM_PWR_CTRL, OBUF_MEM_PWR_FORCE, power_on ? 0 : 1);
  REG_UPDATE(DSCL_MEM_PWR_CTRL, LUT_MEM_PWR_FORCE, power_on ? 0 : 1);
}

namespace {

// What dpp2_cnv_setup needs to know about a surface format: the hardware format code and alpha
// enable, the colour space, and whether the input CSC runs, the cursor is switched off, and the
// 2-bit alpha table applies.
struct cnv2_format {
  u32 pixel_format;
  u32 alpha_en;
  dc_color_space color_space;
  bool input_csc;
  bool cursor_off;
  bool alpha_2bit;
};

// Maps the surface format's number to its settings. The initialisers are positional, so the order
// of the members in cnv2_format must not change without changing every row.
cnv2_format dcn20_format_of(surface_pixel_format format) {
  switch (static_cast<u32>(format)) {
    case 1: return {1, 1, COLOR_SPACE_SRGB, false, false, false};
    case 2: return {3, 0, COLOR_SPACE_SRGB, false, false, false};
    case 3: case 4: return {8, 1, COLOR_SPACE_SRGB, false, false, false};
    case 5: case 6: return {10, 1, COLOR_SPACE_SRGB, false, false, true};
    case 7: return {0, 1, COLOR_SPACE_SRGB, false, false, false};
    case 8: case 9: return {26, 1, COLOR_SPACE_SRGB, false, false, false};
    case 10: return {24, 1, COLOR_SPACE_SRGB, false, false, false};
    case 11: return {25, 1, COLOR_SPACE_SRGB, false, false, false};
    case 12: return {112, 0, COLOR_SPACE_SRGB, false, false, false};
    case 13: return {113, 0, COLOR_SPACE_SRGB, false, false, false};
    case 14: return {118, 0, COLOR_SPACE_SRGB, false, false, false};
    case 15: return {119, 0, COLOR_SPACE_SRGB, false, false, false};
    case 18: return {65, 1, COLOR_SPACE_YCBCR709, true, false, false};
    case 19: return {64, 1, COLOR_SPACE_YCBCR709, true, true, false};
    case 20: return {67, 1, COLOR_SPACE_YCBCR709, true, true, false};
    case 21: return {66, 1, COLOR_SPACE_YCBCR709, true, true, false};
    case 23: return {114, 1, COLOR_SPACE_YCBCR709, true, false, true};
    case 24: return {115, 1, COLOR_SPACE_YCBCR709, true, false, true};
    case 25: return {12, 1, COLOR_SPACE_YCBCR709, true, false, false};
    default: return {0, 1, COLOR_SPACE_SRGB, false, false, false};  // 16, 17, 22 and unknown codes
  }
}

}  // namespace

void dpp2_cnv_setup(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                    dc_csc_transform input_csc_color_matrix, dc_color_space, const cnv_alpha_2bit_lut* alpha_2bit_lut) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // This write starts from 0 and so clears every other field of FORMAT_CONTROL, the alpha enable
  // included. It must stay ahead of the updates to that register below.
  REG_SET_2(FORMAT_CONTROL, 0, CNVC_BYPASS, 0, FORMAT_EXPANSION_MODE, mode);
  REG_UPDATE(FORMAT_CONTROL, FORMAT_CNV16, 0);
  REG_UPDATE(FORMAT_CONTROL, CNVC_BYPASS_MSB_ALIGN, 0);
  REG_UPDATE(FORMAT_CONTROL, CLAMP_POSITIVE, 0);
  REG_UPDATE(FORMAT_CONTROL, CLAMP_POSITIVE_C, 0);

  const cnv2_format f = dcn20_format_of(format);
  // Without a table from the caller the register keeps its earlier contents, even for a format
  // with 2-bit alpha.
  if (f.alpha_2bit && alpha_2bit_lut)
    REG_UPDATE_4(ALPHA_2BIT_LUT, ALPHA_2BIT_LUT0, alpha_2bit_lut->lut0, ALPHA_2BIT_LUT1, alpha_2bit_lut->lut1,
                 ALPHA_2BIT_LUT2, alpha_2bit_lut->lut2, ALPHA_2BIT_LUT3, alpha_2bit_lut->lut3);
  REG_SET(CNVC_SURFACE_PIXEL_FORMAT, 0, CNVC_SURFACE_PIXEL_FORMAT, f.pixel_format);
  REG_UPDATE(FORMAT_CONTROL, ALPHA_EN, f.alpha_en);

  // The format's colour space decides, not the caller's.
  if (input_csc_color_matrix.enable_adjustment) {
    u16 regval[12];
    convert_float_matrix(regval, input_csc_color_matrix.matrix, 12);
    // The caller's matrix takes effect only if the format's colour space comes after
    // COLOR_SPACE_SCRGB in the enum; otherwise the CSC goes to bypass and regval is not used.
    dpp2_program_input_csc(dpp_base, f.color_space,
                           f.color_space > COLOR_SPACE_SCRGB ? INPUT_CSC_SELECT_ICSC : INPUT_CSC_SELECT_BYPASS, regval);
  } else {
    // The null matrix makes dpp2_program_input_csc look up the built-in one for the colour space.
    dpp2_program_input_csc(dpp_base, f.color_space, f.input_csc ? INPUT_CSC_SELECT_ICSC : INPUT_CSC_SELECT_BYPASS,
                           nullptr);
  }

  // The cursor is only ever switched off here; a format without cursor_off leaves both enables as
  // they were.
  if (f.cursor_off) {
    REG_UPDATE(CURSOR_CONTROL, CURSOR_ENABLE, 0);
    REG_UPDATE(CURSOR0_CONTROL, CUR0_ENABLE, 0);
  }
  dpp2_power_on_obuf(dpp_base, true);
}

void dpp2_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  constexpr u32 kCursorDegammaEnable = 1u << 7;  // attribute flag
  const bool alpha = attr->color_format == CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA ||
                     attr->color_format == CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA;
  // The ROM is used only when the colour format carries alpha and the attribute flag is set; the
  // flag alone has no effect on the other formats.
  const bool rom_en = alpha && (attr->attribute_flags & kCursorDegammaEnable);
  REG_UPDATE_3(CURSOR0_CONTROL, CUR0_MODE, attr->color_format, CUR0_EXPANSION_MODE, 0, CUR0_ROM_EN, rom_en ? 1 : 0);
  // A monochrome cursor has no colours of its own, so its two entries are set to all zeros and all
  // ones.
  if (attr->color_format == CURSOR_MODE_MONO) {
    REG_SET(CURSOR0_COLOR0, 0, CUR0_COLOR0, 0);
    REG_SET(CURSOR0_COLOR1, 0, CUR0_COLOR1, 0xFFFFFFFFu);
  }
}

bool dpp20_program_blnd_lut(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // No parameters means bypass. The false result tells the caller that no curve is active, not
  // that an error occurred.
  if (!params) {
    REG_SET(CM_BLNDGAM_CONTROL, 0, CM_BLNDGAM_LUT_MODE, 0);
    return false;
  }
  u32 status = 0;
  REG_GET(CM_BLNDGAM_LUT_WRITE_EN_MASK, CM_LUT_CONFIG_STATUS, &status);
  // Only status 2 leads to RAM A; any other value loads RAM B. The mode written at the end uses
  // the same coding, 1 for RAM A and 2 for RAM B.
  const bool ram_a = status == 2;  // RAM B in use
  // The forced power state is lifted before the first write to the table memory.
  REG_UPDATE(CM_MEM_PWR_CTRL, BLNDGAM_MEM_PWR_FORCE, 0);
  REG_UPDATE_2(CM_BLNDGAM_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, ram_a ? 0 : 1);
  REG_SET(CM_BLNDGAM_LUT_INDEX, 0, CM_LUT_INDEX, 0);
  program_curve_regions(dpp, params, ram_a ? REG(CM_BLNDGAM_RAMA) : REG(CM_BLNDGAM_RAMB));
  write_lut_points(dpp, REG(CM_BLNDGAM_LUT_DATA), params);
  REG_SET(CM_BLNDGAM_CONTROL, 0, CM_BLNDGAM_LUT_MODE, ram_a ? 1 : 2);
  return true;
}

bool dpp20_program_shaper(dpp* dpp_base, const pwl_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // As with blend gamma, a null curve selects bypass and returns false.
  if (!params) {
    REG_SET(CM_SHAPER_CONTROL, 0, CM_SHAPER_LUT_MODE, 0);
    return false;
  }
  u32 status = 0;
  REG_GET(CM_SHAPER_LUT_WRITE_EN_MASK, CM_LUT_CONFIG_STATUS, &status);
  const bool ram_a = status == 2;  // RAM B in use
  REG_UPDATE_2(CM_SHAPER_LUT_WRITE_EN_MASK, CM_LUT_WRITE_EN_MASK, 7, CM_LUT_WRITE_SEL, ram_a ? 0 : 1);
  REG_SET(CM_SHAPER_LUT_INDEX, 0, CM_LUT_INDEX, 0);

  const u32 start = ram_a ? REG(CM_SHAPER_RAMA_START_CNTL_B) : REG(CM_SHAPER_RAMB_START_CNTL_B);
  const u32 first = ram_a ? REG(CM_SHAPER_RAMA_REGION_0_1) : REG(CM_SHAPER_RAMB_REGION_0_1);
  const u32 last = ram_a ? REG(CM_SHAPER_RAMA_REGION_32_33) : REG(CM_SHAPER_RAMB_REGION_32_33);
  const curve_points3& s = params->corner_points[0];
  const curve_points3& e = params->corner_points[1];
  const cm_curve_fields& f = FN(CM_REGION);
  // Blue, green, red is the order of the registers from START_CNTL_B on, so the loop index c
  // serves as the register offset.
  const curve_points* sc[3] = {&s.blue, &s.green, &s.red};
  const curve_points* ec[3] = {&e.blue, &e.green, &e.red};
  for (u32 c = 0; c < 3; ++c) {
    generic_reg_set_ex(CTX, start + c, 0, 2, DC_FIELD(f.region_start), sc[c]->custom_float_x,
                       DC_FIELD(f.region_start_segment), 0u);
    // The three end registers directly follow the three start registers: blue's end is at start +
    // 3 and red's at start + 5.
    generic_reg_set_ex(CTX, start + 3 + c, 0, 2, PIX_F(SHAPER_REGION_END), ec[c]->custom_float_x,
                       PIX_F(SHAPER_REGION_END_BASE), ec[c]->custom_float_y);
  }
  u32 i = 0;
  // Register i holds regions 2i and 2i + 1, so the seventeenth, with i = 16, holds regions 32 and
  // 33. The second condition stops the loop before it would read past MAX_REGIONS_NUMBER regions.
  for (u32 r = first; r <= last && 2 * i + 1 < MAX_REGIONS_NUMBER; ++r, ++i) {
    const gamma_curve& c0 = params->arr_curve_points[2 * i];
    const gamma_curve& c1 = params->arr_curve_points[2 * i + 1];
    generic_reg_set_ex(CTX, r, 0, 4, DC_FIELD(f.region0_lut_offset), c0.offset, DC_FIELD(f.region0_num_segments),
                       static_cast<u32>(c0.segments_num), DC_FIELD(f.region1_lut_offset), c1.offset,
                       DC_FIELD(f.region1_num_segments), static_cast<u32>(c1.segments_num));
  }

  const u32 num = params->hw_points_num < MAX_NUM_HW_POINTS ? params->hw_points_num : MAX_NUM_HW_POINTS;
  for (u32 n = 0; n < num; ++n) {
    const pwl_result_data& p = params->rgb_resulted[n];
    // Each colour is packed into one 24-bit word, with the value in the low 14 bits and the delta
    // in the 10 above. A value of 0x123 with a delta of 5 gives 0x14123. Unlike the gamma tables,
    // a point takes three writes instead of six.
    const u32 words[3] = {((p.delta_red_reg << 14) | (p.red_reg & 0x3FFF)) & 0xFFFFFF,
                          ((p.delta_green_reg << 14) | (p.green_reg & 0x3FFF)) & 0xFFFFFF,
                          ((p.delta_blue_reg << 14) | (p.blue_reg & 0x3FFF)) & 0xFFFFFF};
    for (u32 w : words) REG_SET(CM_SHAPER_LUT_DATA, 0, CM_SHAPER_LUT_DATA, w);
  }
  REG_SET(CM_SHAPER_CONTROL, 0, CM_SHAPER_LUT_MODE, ram_a ? 1 : 2);
  return true;
}

namespace {

void write_3dlut_12bit(dcn10_dpp* dpp, const dc_rgb* lut, u32 entries) {
  // Two entries per write; an odd table's last pair has 0 in its second half.
  for (u32 i = 0; i < entries; i += 2) {
    const dc_rgb& a = lut[i];
    const dc_rgb b = i + 1 < entries ? lut[i + 1] : dc_rgb{0, 0, 0};
    // Each 12-bit component is shifted to the top of its 16-bit half, so 0xFFF is written as
    // 0xFFF0. One write carries the same colour of two neighbouring entries.
    REG_SET_2(CM_3DLUT_DATA, 0, CM_3DLUT_DATA0, a.red << 4, CM_3DLUT_DATA1, b.red << 4);
    REG_SET_2(CM_3DLUT_DATA, 0, CM_3DLUT_DATA0, a.green << 4, CM_3DLUT_DATA1, b.green << 4);
    REG_SET_2(CM_3DLUT_DATA, 0, CM_3DLUT_DATA0, a.blue << 4, CM_3DLUT_DATA1, b.blue << 4);
  }
}

void write_3dlut_10bit(dcn10_dpp* dpp, const dc_rgb* lut, u32 entries) {
  // A whole entry fits in one write, with red on top: red 1, green 2, blue 3 gives 0x100803. The
  // components are not masked, so each must fit in 10 bits or it would spill into its neighbour.
  for (u32 i = 0; i < entries; ++i)
    REG_SET(CM_3DLUT_DATA_30BIT, 0, CM_3DLUT_DATA_30BIT, (lut[i].red << 20) | (lut[i].green << 10) | lut[i].blue);
}

}  // namespace

bool dpp20_program_3dlut(dpp* dpp_base, const tetrahedral_params* params) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (!params) {
    REG_UPDATE_2(CM_3DLUT_MODE, CM_3DLUT_MODE, 0, CM_3DLUT_SIZE, 1);
    return false;
  }
  u32 status = 0, en_30bit = 0;
  REG_GET_2(CM_3DLUT_READ_WRITE_CONTROL, CM_3DLUT_CONFIG_STATUS, &status, CM_3DLUT_30BIT_EN, &en_30bit);
  // The fallback differs from the gamma tables: only status 1 leads to RAM B, and any other value
  // loads RAM A.
  const bool ram_b = status == 1;  // RAM A in use
  // The 30-bit enable must agree with the writer chosen in the loop below, as both follow
  // use_12bits.
  REG_UPDATE_2(CM_3DLUT_READ_WRITE_CONTROL, CM_3DLUT_RAM_SEL, ram_b ? 1 : 0, CM_3DLUT_30BIT_EN,
               params->use_12bits ? 0 : 1);

  const dc_rgb* luts[4];
  u32 sizes[4];
  if (params->use_tetrahedral_9) {
    const tetrahedral_9x9x9& t = params->tetrahedral_9;
    luts[0] = t.lut0; luts[1] = t.lut1; luts[2] = t.lut2; luts[3] = t.lut3;
    // The cube is split over four tables, with the odd entry in the first: 183 + 3 * 182 = 729,
    // which is 9 * 9 * 9.
    sizes[0] = 183; sizes[1] = sizes[2] = sizes[3] = 182;
  } else {
    const tetrahedral_17x17x17& t = params->tetrahedral_17;
    luts[0] = t.lut0; luts[1] = t.lut1; luts[2] = t.lut2; luts[3] = t.lut3;
    // Likewise 1229 + 3 * 1228 = 4913, which is 17 * 17 * 17.
    sizes[0] = 1229; sizes[1] = sizes[2] = sizes[3] = 1228;
  }
  for (u32 k = 0; k < 4; ++k) {
    // The write mask takes the values 1, 2, 4 and 8, so each pass reaches just one of the four
    // tables. The index must return to 0 for each, since the previous pass has advanced it.
    REG_UPDATE(CM_3DLUT_READ_WRITE_CONTROL, CM_3DLUT_WRITE_EN_MASK, 1u << k);
    REG_SET(CM_3DLUT_INDEX, 0, CM_3DLUT_INDEX, 0);
    if (params->use_12bits)
      write_3dlut_12bit(dpp, luts[k], sizes[k]);
    else
      write_3dlut_10bit(dpp, luts[k], sizes[k]);
  }
  // The new RAM and its cube size are selected in one update, after all four tables are loaded.
  REG_UPDATE_2(CM_3DLUT_MODE, CM_3DLUT_MODE, ram_b ? 2 : 1, CM_3DLUT_SIZE, params->use_tetrahedral_9 ? 1 : 0);
  return true;
}

// Programs the colour keyer from k, which must not be null. Each channel register holds both the
// low and the high limit, so every limit is a separate update that preserves the other.
void dpp2_program_value_block(dpp* dpp_base, const cnv_color_keyer_params* k) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(COLOR_KEYER_CONTROL, COLOR_KEYER_EN, k->color_keyer_en);
  REG_UPDATE(COLOR_KEYER_CONTROL, COLOR_KEYER_MODE, k->color_keyer_mode);
  REG_UPDATE(COLOR_KEYER_ALPHA, COLOR_KEYER_LOW, k->color_keyer_alpha_low);
  REG_UPDATE(COLOR_KEYER_ALPHA, COLOR_KEYER_HIGH, k->color_keyer_alpha_high);
  REG_UPDATE(COLOR_KEYER_RED, COLOR_KEYER_LOW, k->color_keyer_red_low);
  REG_UPDATE(COLOR_KEYER_RED, COLOR_KEYER_HIGH, k->color_keyer_red_high);
  REG_UPDATE(COLOR_KEYER_GREEN, COLOR_KEYER_LOW, k->color_keyer_green_low);
  REG_UPDATE(COLOR_KEYER_GREEN, COLOR_KEYER_HIGH, k->color_keyer_green_high);
  REG_UPDATE(COLOR_KEYER_BLUE, COLOR_KEYER_LOW, k->color_keyer_blue_low);
  REG_UPDATE(COLOR_KEYER_BLUE, COLOR_KEYER_HIGH, k->color_keyer_blue_high);
}

namespace {

constexpr dpp_caps dcn20_dpp_cap = {
    .dscl_data_proc_format = DSCL_DATA_PRCESSING_FLOAT_FORMAT,
    .max_lb_partitions = 0,
    .dscl_calc_lb_num_partitions = dpp2_dscl_calc_lb_num_partitions,
};

constexpr dpp_funcs dcn20_dpp_funcs = {
    .dpp_read_state = dpp20_read_state,
    .dpp_reset = dpp1_reset,
    .dpp_set_scaler = dpp1_dscl_set_scaler_manual_scale,
    .dpp_get_optimal_number_of_taps = dpp1_get_optimal_number_of_taps,
    .dpp_set_gamut_remap = dpp2_cm_set_gamut_remap,
    .dpp_set_regamma_mode = regamma_mode_none,
    .dpp_set_degamma = dpp2_set_degamma,
    .dpp_program_degamma_pwl = dpp2_set_degamma_pwl,
    .dpp_program_input_lut = input_lut_none,
    .dpp_setup = dpp2_cnv_setup,
    .dpp_full_bypass = dpp1_program_bypass,
    .dpp_set_cursor_attributes = dpp2_set_cursor_attributes,
    .dpp_set_cursor_position = dpp1_set_cursor_position,
    .dpp_set_hdr_multiplier = dpp1_set_hdr_multiplier,
    .dpp_set_optional_cursor_attributes = dpp1_set_optional_cursor_attributes,
    .dpp_dppclk_control = dpp1_dppclk_control,
    .dpp_program_blnd_lut = dpp20_program_blnd_lut,
    .dpp_program_shaper_lut = dpp20_program_shaper,
    .dpp_program_3dlut = dpp20_program_3dlut,
    .dpp_cnv_set_alpha_keyer = dpp2_program_value_block,
};

}  // namespace

// Sets up storage that the caller provides and allocates nothing. The register and field records
// are kept by pointer and read on every access, so they must outlive the pipe.
void dpp2_construct(dcn10_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                    const dcn_dpp_fields* tf_fields) {
  dpp->base.ctx = ctx;
  dpp->base.inst = static_cast<int>(inst);
  dpp->base.funcs = &dcn20_dpp_funcs;
  dpp->base.caps = &dcn20_dpp_cap;
  dpp->tf_regs = tf_regs;
  dpp->tf_fields = tf_fields;
  dpp->lb_pixel_depth_supported =
      LB_PIXEL_DEPTH_BIT_18BPP | LB_PIXEL_DEPTH_BIT_24BPP | LB_PIXEL_DEPTH_BIT_30BPP | LB_PIXEL_DEPTH_BIT_36BPP;
  dpp->lb_bits_per_entry = 144;
  dpp->lb_memory_size = 5124;
}

}  // namespace orv
