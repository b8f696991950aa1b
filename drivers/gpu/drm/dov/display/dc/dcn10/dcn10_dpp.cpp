// DCN 1.0 display pipe processor core: construct, read-back, reset, the
// converter's format set-up, the cursor colour and position, the clock.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

// These shorthands expand to expressions on a local variable named dpp, so every function that
// uses them, or the REG_ macros built on them, first casts its dpp_base argument to a dcn10_dpp
// pointer of that name. REG finds a register number and FN a field layout in the tables given at
// construction, which is how one body of code serves generations whose registers differ.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

// Fills the caller's record straight from the registers rather than from cached state, so it
// reports what the hardware holds, including values that other code programmed.
void dpp1_read_state(dpp* dpp_base, dcn_dpp_state* s) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_GET(DPP_CONTROL, DPP_CLOCK_ENABLE, &s->is_enabled);
  REG_GET_2(CM_IGAM_CONTROL, CM_IGAM_LUT_MODE, &s->igam_lut_mode, CM_IGAM_INPUT_FORMAT, &s->igam_input_format);
  REG_GET(CM_DGAM_CONTROL, CM_DGAM_LUT_MODE, &s->dgam_lut_mode);
  REG_GET(CM_RGAM_CONTROL, CM_RGAM_LUT_MODE, &s->rgam_lut_mode);
  REG_GET(CM_GAMUT_REMAP_CONTROL, CM_GAMUT_REMAP_MODE, &s->gamut_remap_mode);
  // The matrix is read only while the remap is on. With mode 0 the six coefficient members keep
  // whatever the caller had in them, so clear the record first if they will be printed.
  if (s->gamut_remap_mode) {
    // Only the first register has to be looked up: the six coefficient registers are consecutive
    // and each holds two of the twelve coefficients, so c + 5 is C33_C34.
    const u32 c = REG(CM_GAMUT_REMAP_C11_C12);
    s->gamut_remap_c11_c12 = dm_read_reg(CTX, c, __func__);
    s->gamut_remap_c13_c14 = dm_read_reg(CTX, c + 1, __func__);
    s->gamut_remap_c21_c22 = dm_read_reg(CTX, c + 2, __func__);
    s->gamut_remap_c23_c24 = dm_read_reg(CTX, c + 3, __func__);
    s->gamut_remap_c31_c32 = dm_read_reg(CTX, c + 4, __func__);
    s->gamut_remap_c33_c34 = dm_read_reg(CTX, c + 5, __func__);
  }
}

// Forgets the software state only; no register is written. The filter pointers are dropped without
// freeing, since the tables are not owned here. Clearing pwl_data makes the next user regamma
// curve differ from the remembered one, so it is written again instead of being taken as
// unchanged.
void dpp1_reset(dpp* dpp_base) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  dpp->filter_h_c = nullptr;
  dpp->filter_v_c = nullptr;
  dpp->filter_h = nullptr;
  dpp->filter_v = nullptr;
  memset(&dpp->scl_data, 0, sizeof(dpp->scl_data));
  memset(&dpp->pwl_data, 0, sizeof(dpp->pwl_data));
}

void dpp1_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // An update rather than a set, because CUR0_ENABLE shares this register and belongs to
  // dpp1_set_cursor_position.
  REG_UPDATE_2(CURSOR0_CONTROL, CUR0_MODE, attr->color_format, CUR0_EXPANSION_MODE, 0);
  // A monochrome cursor has no colours of its own, so its two colours are fixed here: 0 for the
  // first and all ones for the second. The other formats leave the colour registers alone.
  if (attr->color_format == CURSOR_MODE_MONO) {
    REG_SET(CURSOR0_COLOR0, 0, CUR0_COLOR0, 0);
    REG_SET(CURSOR0_COLOR1, 0, CUR0_COLOR1, 0xFFFFFFFFu);
  }
}

// Decides only whether the cursor is on in this pipe; no coordinates are written here. The cursor
// is switched off once its rectangle lies wholly outside the viewport.
void dpp1_set_cursor_position(dpp* dpp_base, const dc_cursor_position* pos, const dc_cursor_mi_param* param,
                              u32 width, u32 height) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // The sums are done in 64 bits so that a hotspot larger than the position gives a negative
  // offset instead of wrapping. Position 5 with hotspot 70 and viewport start 0 gives -65.
  s64 x = s64{pos->x} - pos->x_hotspot - param->viewport.x;
  s64 y = s64{pos->y} - pos->y_hotspot - param->viewport.y;
  s64 w = width, h = height;
  if (param->rotation == ROTATION_ANGLE_90) {
    // At 90 degrees the cursor image is turned, so the two hotspot offsets change places.
    x = s64{pos->x} - pos->y_hotspot - param->viewport.x;
    y = s64{pos->y} - pos->x_hotspot - param->viewport.y;
  } else if (param->rotation == ROTATION_ANGLE_180) {
    x = s64{pos->x} - param->viewport.x;
    y = s64{pos->y} - param->viewport.y;
  }
  // A quarter turn swaps the sides of the cursor on the screen: a 64 by 32 cursor covers 32 by 64.
  if (param->rotation == ROTATION_ANGLE_90 || param->rotation == ROTATION_ANGLE_270) {
    w = height;
    h = width;
  }
  u32 enable = pos->enable ? 1 : 0;
  // A cursor that is partly visible stays on. With width 64, x = -63 still shows one column (-63 +
  // 64 = 1), while x = -64 gives 0 and turns it off. On the far side, x equal to the viewport
  // width is already outside.
  if (x >= param->viewport.width || y >= param->viewport.height || x + w <= 0 || y + h <= 0) enable = 0;
  REG_UPDATE(CURSOR0_CONTROL, CUR0_ENABLE, enable);
}

void dpp1_set_optional_cursor_attributes(dpp* dpp_base, const dpp_cursor_attributes* attr) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // Without attributes the bias and scale already programmed stay in force.
  if (!attr) return;
  REG_UPDATE(CURSOR0_FP_SCALE_BIAS, CUR0_FP_BIAS, attr->bias);
  REG_UPDATE(CURSOR0_FP_SCALE_BIAS, CUR0_FP_SCALE, attr->scale);
}

void dpp1_dppclk_control(dpp* dpp_base, bool dppclk_div, bool enable) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (enable) {
    // A zero mask means this generation has no rate field, so only the clock enable is written.
    // Where the field exists, the rate and the enable go out in one register write. Switching off
    // leaves the rate as it was.
    if (FN(DPPCLK_RATE_CONTROL).mask)
      REG_UPDATE_2(DPP_CONTROL, DPPCLK_RATE_CONTROL, dppclk_div, DPP_CLOCK_ENABLE, 1);
    else
      REG_UPDATE(DPP_CONTROL, DPP_CLOCK_ENABLE, 1);
  } else {
    REG_UPDATE(DPP_CONTROL, DPP_CLOCK_ENABLE, 0);
  }
}

namespace {

// What one surface format needs from the converter: the hardware format code, the alpha switch,
// the colour space to assume when the caller names none, whether input colour conversion is
// needed, and whether the cursor must be off.
struct cnv_format {
  u32 pixel_format;
  u32 alpha_en;
  dc_color_space color_space;
  bool input_csc;
  bool cursor_off;
};

cnv_format dcn10_format_of(surface_pixel_format format) {
  // The cases are the raw values of surface_pixel_format, so a change in that enum's numbering
  // must be carried over here. Formats without a case get the same settings as case 7.
  switch (static_cast<u32>(format)) {
    case 1: return {1, 1, COLOR_SPACE_SRGB, false, false};
    case 2: return {3, 0, COLOR_SPACE_SRGB, false, false};
    case 3: case 4: return {8, 1, COLOR_SPACE_SRGB, false, false};
    case 5: case 6: return {10, 1, COLOR_SPACE_SRGB, false, false};
    case 7: return {0, 1, COLOR_SPACE_SRGB, false, false};
    case 8: case 9: return {26, 1, COLOR_SPACE_SRGB, false, false};
    case 10: return {24, 1, COLOR_SPACE_SRGB, false, false};
    case 11: return {25, 1, COLOR_SPACE_SRGB, false, false};
    case 18: return {65, 1, COLOR_SPACE_YCBCR709, true, false};
    case 19: return {64, 1, COLOR_SPACE_YCBCR709, true, true};
    case 20: return {67, 1, COLOR_SPACE_YCBCR709, true, true};
    case 21: return {66, 1, COLOR_SPACE_YCBCR709, true, true};
    default: return {0, 1, COLOR_SPACE_SRGB, false, false};
  }
}

}  // namespace

void dpp1_cnv_setup(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                    dc_csc_transform input_csc_color_matrix, dc_color_space input_color_space,
                    const cnv_alpha_2bit_lut*) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  const bool fp16 = format == SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F || format == SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F;
  // This set starts from 0 and so also clears ALPHA_EN, which is why the alpha switch is written
  // by a later update. Reversing the two would lose it.
  REG_SET_3(FORMAT_CONTROL, 0, CNVC_BYPASS, 0, FORMAT_EXPANSION_MODE, mode, OUTPUT_FP, fp16 ? 1 : 0);
  REG_UPDATE_2(CM_IGAM_CONTROL, CM_IGAM_INPUT_FORMAT, fp16 ? 3 : 2, CM_IGAM_LUT_MODE, fp16 ? 1 : 0);

  const cnv_format f = dcn10_format_of(format);
  REG_SET(CNVC_SURFACE_PIXEL_FORMAT, 0, CNVC_SURFACE_PIXEL_FORMAT, f.pixel_format);
  REG_UPDATE(FORMAT_CONTROL, ALPHA_EN, f.alpha_en);

  // The caller's colour space wins over the one implied by the format. Format 19 with
  // COLOR_SPACE_UNKNOWN is treated as YCBCR709; with YCBCR601 given, the 601 row is used instead.
  const dc_color_space cs = input_color_space != COLOR_SPACE_UNKNOWN ? input_color_space : f.color_space;
  if (input_csc_color_matrix.enable_adjustment) {
    u16 regval[12];
    convert_float_matrix(regval, input_csc_color_matrix.matrix, 12);
    // This relies on the order of dc_color_space: values above COLOR_SPACE_SCRGB go through the
    // input matrix. For the others bypass is selected and the caller's converted matrix is not
    // written.
    dpp1_program_input_csc(dpp_base, cs, cs > COLOR_SPACE_SCRGB ? INPUT_CSC_SELECT_ICSC : INPUT_CSC_SELECT_BYPASS,
                           regval);
  } else {
    // Passing no coefficients makes dpp1_program_input_csc look up the built-in row for the colour
    // space.
    dpp1_program_input_csc(dpp_base, cs, f.input_csc ? INPUT_CSC_SELECT_ICSC : INPUT_CSC_SELECT_BYPASS, nullptr);
  }

  // Runs last and clears both cursor enables. A later dpp1_set_cursor_position can set CUR0_ENABLE
  // again, as it does not know the surface format.
  if (f.cursor_off) {
    REG_UPDATE(CURSOR_CONTROL, CURSOR_ENABLE, 0);
    REG_UPDATE(CURSOR0_CONTROL, CUR0_ENABLE, 0);
  }
}

namespace {

// Shared by all pipes built here; the partition callback lets common scaler code ask for this
// generation's line-buffer split.
constexpr dpp_caps dcn10_dpp_cap = {
    .dscl_data_proc_format = DSCL_DATA_PRCESSING_FIXED_FORMAT,
    .max_lb_partitions = 63,
    .dscl_calc_lb_num_partitions = dpp1_dscl_calc_lb_num_partitions,
};

// The table through which callers reach these operations without knowing the generation. It is
// constant and shared, so everything that differs per pipe has to live in dcn10_dpp.
constexpr dpp_funcs dcn10_dpp_funcs = {
    .dpp_read_state = dpp1_read_state,
    .dpp_reset = dpp1_reset,
    .dpp_set_scaler = dpp1_dscl_set_scaler_manual_scale,
    .dpp_get_optimal_number_of_taps = dpp1_get_optimal_number_of_taps,
    .dpp_set_gamut_remap = dpp1_cm_set_gamut_remap,
    .dpp_set_output_csc_default = dpp1_cm_set_output_csc_default,
    .dpp_set_output_csc_adjustment = dpp1_cm_set_output_csc_adjustment,
    .dpp_power_on_regamma_lut = dpp1_cm_power_on_regamma_lut,
    .dpp_program_regamma_lut = dpp1_cm_program_regamma_lut,
    .dpp_configure_regamma_lut = dpp1_cm_configure_regamma_lut,
    .dpp_program_regamma_lutb_settings = dpp1_cm_program_regamma_lutb_settings,
    .dpp_program_regamma_luta_settings = dpp1_cm_program_regamma_luta_settings,
    .dpp_set_regamma_mode = dpp1_cm_set_regamma_mode,
    .dpp_program_bias_and_scale = dpp1_program_bias_and_scale,
    .dpp_set_degamma = dpp1_set_degamma,
    .dpp_program_degamma_pwl = dpp1_set_degamma_pwl,
    .dpp_program_input_lut = dpp1_program_input_lut,
    .dpp_setup = dpp1_cnv_setup,
    .dpp_full_bypass = dpp1_program_bypass,
    .dpp_set_cursor_attributes = dpp1_set_cursor_attributes,
    .dpp_set_cursor_position = dpp1_set_cursor_position,
    .dpp_set_hdr_multiplier = dpp1_set_hdr_multiplier,
    .dpp_set_optional_cursor_attributes = dpp1_set_optional_cursor_attributes,
    .dpp_dppclk_control = dpp1_dppclk_control,
};

}  // namespace

// Ties a pipe to its context and tables without touching the hardware. The two tables are kept by
// pointer and must outlive the pipe. The filter pointers, scl_data, pwl_data and
// is_write_to_ram_a_safe are not set here, so they start as the caller's storage left them.
void dcn10_dpp_construct(dcn10_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                         const dcn_dpp_fields* tf_fields) {
  dpp->base.ctx = ctx;
  dpp->base.inst = static_cast<int>(inst);
  dpp->base.funcs = &dcn10_dpp_funcs;
  dpp->base.caps = &dcn10_dpp_cap;
  dpp->tf_regs = tf_regs;
  dpp->tf_fields = tf_fields;
  // A mask of the pixel depths that the line buffer can store, one bit for each depth.
  dpp->lb_pixel_depth_supported =
      LB_PIXEL_DEPTH_BIT_18BPP | LB_PIXEL_DEPTH_BIT_24BPP | LB_PIXEL_DEPTH_BIT_30BPP | LB_PIXEL_DEPTH_BIT_36BPP;
  dpp->lb_bits_per_entry = 144;
  // Counted in entries, not bytes: 5124 entries of 144 bits make 737856 bits.
  dpp->lb_memory_size = 5124;
}

}  // namespace orv
