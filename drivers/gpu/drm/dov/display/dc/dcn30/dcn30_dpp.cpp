// DCN 3.0 display pipe processor: construct, operations table, input
// format and post CSC, pre-degamma, gamut remap, cursor colour, HDR
// multiplier, the colour-management value registers and the tap choice.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dpp.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "include/drm/drm_print.h"

namespace orv {

// Programs one display pipe's pixel front end: surface format decoding, colour conversion, cursor
// colour and the choice of scaler tap counts. Callers reach the operations through the table that
// dpp3_construct installs, and the register macros expand against a local named dpp, so a function
// must cast its base pointer to that name before using them. Surface setup maps the pixel format
// to a small descriptor, writes the format registers from it and then hands over to the post CSC
// routine. That routine and the gamut remap share one coefficient writer and switch their mode
// only after the coefficients are in place. Tap selection touches no registers; it fills in the
// caller's scaler data.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

// Fills in is_enabled alone; the other members of the state keep whatever the caller put there.
void dpp3_read_state(dpp* dpp_base, dcn_dpp_state* s) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_GET(DPP_CONTROL, DPP_CLOCK_ENABLE, &s->is_enabled);
}

namespace {

// Mode 0 is a real curve when enable is 1 (entry 0), so the enable bit, not the mode, tells
// whether the stage runs.
struct pre_degam_entry {
  u8 enable;
  u8 mode;
};

// Pre-degamma enable and mode by predefined transfer-function number.
constexpr pre_degam_entry kPreDegam[10] = {{1, 0}, {1, 4}, {1, 5}, {0, 0}, {0, 0},
                                           {1, 6}, {0, 0}, {1, 1}, {1, 2}, {1, 3}};

}  // namespace

// A number of 10 or more is turned into {0, 0} before the table is indexed, so it switches the
// stage off just as entries 3, 4 and 6 do. For example, tf 5 writes enable 1 with mode 6.
void dpp3_set_pre_degamma(dpp* dpp_base, u32 tf) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  const pre_degam_entry e = tf < 10 ? kPreDegam[tf] : pre_degam_entry{0, 0};
  REG_SET_2(CM_PRE_DEGAM, 0, CM_PRE_DEGAM_EN, e.enable, CM_PRE_DEGAM_MODE, e.mode);
}

void dpp3_program_cm_control_pair(dpp* dpp_base, u32 value0, u32 value1) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_SET_2(CM_CONTROL_PAIR, 0, CM_CONTROL_PAIR_0, value0, CM_CONTROL_PAIR_1, value1);
}

// The three values span two registers: value0 has its own, while value1 and value2 share the
// second and must be written together because the write starts from 0.
void dpp3_program_cm_value_triple(dpp* dpp_base, const dpp_cm_value_triple* v) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_SET(CM_VALUE_TRIPLE_0, 0, CM_VALUE_TRIPLE_0, v->value0);
  REG_SET_2(CM_VALUE_TRIPLE_1, 0, CM_VALUE_TRIPLE_1, v->value1, CM_VALUE_TRIPLE_2, v->value2);
}

// The multiplier goes into the field as given, so the caller must pass it already in the
// register's number format.
void dpp3_set_hdr_multiplier(dpp* dpp_base, u32 multiplier) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  REG_UPDATE(CM_HDR_MULT_COEF, CM_HDR_MULT_COEF, multiplier);
}

namespace {

// The gamut remap and both post CSC sets use the same two-coefficients-per-register layout, so one
// pair of field descriptions serves them all and only the first and last register numbers differ.
// regval must hold twelve entries.
void program_coefficients(dcn3_dpp* dpp, const u16* regval, u32 first, u32 last) {
  const color_matrices_reg m = {.csc_c11 = FN(CM_COEF_FIRST), .csc_c12 = FN(CM_COEF_SECOND),
                                .csc_c11_c12 = first, .csc_c33_c34 = last};
  cm_helper_program_csc_coefficients(CTX, regval, &m);
}

}  // namespace

// Any adjustment type other than the software one selects bypass, and the matrix is then not read.
void dpp3_set_gamut_remap(dpp* dpp_base, const xfm_grph_csc_adjustment* adjust) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (adjust->gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 0);
    return;
  }
  u16 regval[12];
  convert_float_matrix(regval, adjust->temperature_matrix, 12);
  // The DCN 3.0 DPP has one coefficient set.
  program_coefficients(dpp, regval, REG(CM_GAMUT_REMAP_C11_C12), REG(CM_GAMUT_REMAP_C33_C34));
  // Enabled last, so that a stage coming out of bypass does not start with the previous matrix.
  REG_SET(CM_GAMUT_REMAP_CONTROL, 0, CM_GAMUT_REMAP_MODE, 1);
}

void dpp3_set_cursor_attributes(dpp* dpp_base, const dc_cursor_attributes* attr) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  constexpr u32 kCursorDegammaFlag = 1u << 7;
  const bool alpha = attr->color_format == CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA ||
                     attr->color_format == CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA;
  // The degamma flag counts only for the two alpha colour formats; for other cursor formats the
  // ROM is turned off even when the flag is set.
  const bool expand = alpha && (attr->attribute_flags & kCursorDegammaFlag);
  REG_UPDATE_3(CURSOR0_CONTROL, CUR0_MODE, attr->color_format, CUR0_EXPANSION_MODE, 0, CUR0_ROM_EN, expand ? 1 : 0);
  if (attr->color_format == CURSOR_MODE_MONO) {
    REG_UPDATE(CURSOR0_COLOR0, CUR0_COLOR0, 0);
    // Shifting the mask down gives the largest value the field can hold, so a mono cursor's second
    // colour is full scale whatever the field's width; the first is 0.
    REG_UPDATE(CURSOR0_COLOR1, CUR0_COLOR1, FN(CUR0_COLOR1).mask >> FN(CUR0_COLOR1).shift);
  }
}

namespace {

// The built-in post CSC rows (s2.13), searched in this order.
struct post_csc_row {
  dc_color_space color_space;
  u16 regval[12];
};

// Each row is a 3x4 matrix, row by row, with the offset in every fourth entry; negatives are two's
// complement. 0x2000 is 1.0 and 0x2568 is about 1.169. The YCBCR601 row starts 0x2cdd = 1.402,
// 0x2000 = 1.0, 0, 0xe991 = -0.701: the offset is minus half the chroma gain, which recentres
// chroma whose zero lies at 0.5.
constexpr post_csc_row kPostCsc[] = {
    {COLOR_SPACE_SRGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_SRGB_LIMITED, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_YCBCR601,
     {0x2cdd, 0x2000, 0, 0xe991, 0xe926, 0x2000, 0xf4fd, 0x10ef, 0, 0x2000, 0x38b4, 0xe3a6}},
    {COLOR_SPACE_YCBCR601_LIMITED,
     {0x3353, 0x2568, 0, 0xe400, 0xe5dc, 0x2568, 0xf367, 0x1108, 0, 0x2568, 0x40de, 0xdd3a}},
    {COLOR_SPACE_YCBCR709,
     {0x3265, 0x2000, 0, 0xe6ce, 0xf105, 0x2000, 0xfa01, 0xa7d, 0, 0x2000, 0x3b61, 0xe24f}},
    {COLOR_SPACE_YCBCR709_LIMITED,
     {0x39a6, 0x2568, 0, 0xe0d6, 0xeedd, 0x2568, 0xf925, 0x9a8, 0, 0x2568, 0x43ee, 0xdbb2}},
};

// Returns null for a colour space without a row, which the caller has to check. The pointer refers
// to the constant table and stays valid.
const u16* post_csc_row_of(dc_color_space cs) {
  for (const post_csc_row& r : kPostCsc)
    if (r.color_space == cs) return r.regval;
  return nullptr;
}

}  // namespace

void dpp3_program_post_csc(dpp* dpp_base, dc_color_space color_space, u32 select, const u16* regval) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  if (select == 0) {
    REG_SET(CM_POST_CSC_CONTROL, 0, CM_POST_CSC_MODE, 0);
    return;
  }
  if (!regval) regval = post_csc_row_of(color_space);
  if (!regval) {
    // With neither caller coefficients nor a built-in row, the stage is left exactly as it was; it
    // is not put into bypass.
    DRM_DEBUG_DRIVER("%s():%d\n", "dpp3_program_post_csc", __LINE__);
    return;
  }
  // Asks the hardware which set is live, so that the other one can be rewritten without disturbing
  // the picture. Current 1 (set A) leads to set B and mode 2; current 2 or bypass leads to set A
  // and mode 1.
  u32 current = 0;
  REG_GET(CM_POST_CSC_CONTROL, CM_POST_CSC_MODE_CURRENT, &current);
  u32 mode;
  if (current == 1) {  // set A in use
    program_coefficients(dpp, regval, REG(CM_POST_CSC_B_C11_C12), REG(CM_POST_CSC_B_C33_C34));
    mode = 2;
  } else {
    program_coefficients(dpp, regval, REG(CM_POST_CSC_C11_C12), REG(CM_POST_CSC_C33_C34));
    mode = 1;
  }
  // The switch must follow the coefficient writes, otherwise the pipe could run on a half-written
  // set.
  REG_SET(CM_POST_CSC_CONTROL, 0, CM_POST_CSC_MODE, mode);
}

namespace {

// What a pixel format needs from the setup code: code and flag go into the surface format
// register, alpha_2bit allows the 2-bit alpha table to be loaded, video_clear asks for the two
// video format registers to be cleared, and post_csc_select 0 means no conversion when the caller
// gives no matrix.
struct cnv3_format {
  u32 code;
  u32 flag;
  bool alpha_2bit;
  bool video_clear;
  u32 post_csc_select;
  dc_color_space color_space;
  u32 alpha_en;
};

cnv3_format dcn30_format_of(surface_pixel_format format) {
  constexpr dc_color_space rgb = COLOR_SPACE_SRGB, yuv = COLOR_SPACE_YCBCR709;
  // The labels are the numeric values of surface_pixel_format, so renumbering that enum would
  // silently change this mapping. Formats 16 and 17 share code 116 and differ only in the flag;
  // format 2 is the one with alpha disabled. Unlisted values fall back to code 0 as plain RGB.
  switch (static_cast<u32>(format)) {
    case 1: return {1, 0, false, false, 0, rgb, 1};
    case 2: return {3, 0, false, false, 0, rgb, 0};
    case 3: case 4: return {8, 0, false, false, 0, rgb, 1};
    case 5: case 6: return {10, 0, true, false, 0, rgb, 1};
    case 7: return {0, 0, false, false, 0, rgb, 1};
    case 8: case 9: return {26, 0, false, false, 0, rgb, 1};
    case 10: return {24, 0, false, false, 0, rgb, 1};
    case 11: return {25, 0, false, false, 0, rgb, 1};
    case 12: return {112, 0, false, false, 0, rgb, 1};
    case 13: return {113, 0, false, false, 0, rgb, 1};
    case 14: return {118, 0, false, false, 0, rgb, 1};
    case 15: return {119, 0, false, false, 0, rgb, 1};
    case 16: return {116, 0, false, false, 0, rgb, 1};
    case 17: return {116, 1, false, false, 0, rgb, 1};
    case 18: return {65, 0, false, false, 1, yuv, 1};
    case 19: return {64, 0, false, true, 1, yuv, 1};
    case 20: return {67, 0, false, true, 1, yuv, 1};
    case 21: return {66, 0, false, true, 1, yuv, 1};
    case 22: return {0, 0, false, false, 0, rgb, 1};
    case 23: return {114, 0, true, false, 1, yuv, 1};
    case 24: return {115, 0, true, false, 1, yuv, 1};
    case 25: return {12, 0, false, false, 1, yuv, 1};
    default: return {0, 0, false, false, 0, rgb, 1};
  }
}

}  // namespace

void dpp3_setup_input_format(dpp* dpp_base, surface_pixel_format format, expansion_mode mode,
                             dc_csc_transform input_csc_color_matrix, dc_color_space input_color_space,
                             const cnv_alpha_2bit_lut* alpha_2bit_lut) {
  dcn3_dpp* dpp = TO_DCN10_DPP(dpp_base);
  // This write builds FORMAT_CONTROL from 0, so it has to come before the updates below; moved
  // later, it would wipe the crossbar and ALPHA_EN.
  REG_SET_2(FORMAT_CONTROL, 0, CNVC_BYPASS, 0, FORMAT_EXPANSION_MODE, mode);
  REG_UPDATE(FORMAT_CONTROL, FORMAT_CNV16, 0);
  REG_UPDATE(FORMAT_CONTROL, CNVC_BYPASS_MSB_ALIGN, 0);
  REG_UPDATE(FORMAT_CONTROL, CLAMP_POSITIVE, 0);
  REG_UPDATE(FORMAT_CONTROL, CLAMP_POSITIVE_C, 0);
  REG_UPDATE_3(FORMAT_CONTROL, FORMAT_CROSSBAR_R, 0, FORMAT_CROSSBAR_G, 1, FORMAT_CROSSBAR_B, 2);

  const cnv3_format f = dcn30_format_of(format);
  // The table is loaded only if the format has 2-bit alpha and the caller supplied one; otherwise
  // the register keeps its earlier contents.
  if (f.alpha_2bit && alpha_2bit_lut)
    REG_UPDATE_4(ALPHA_2BIT_LUT, ALPHA_2BIT_LUT0, alpha_2bit_lut->lut0, ALPHA_2BIT_LUT1, alpha_2bit_lut->lut1,
                 ALPHA_2BIT_LUT2, alpha_2bit_lut->lut2, ALPHA_2BIT_LUT3, alpha_2bit_lut->lut3);
  REG_SET_2(CNVC_SURFACE_PIXEL_FORMAT, 0, CNVC_SURFACE_PIXEL_FORMAT, f.code, CNVC_SURFACE_FORMAT_FLAG, f.flag);
  REG_UPDATE(FORMAT_CONTROL, ALPHA_EN, f.alpha_en);
  REG_SET_2(FORMAT_RANGE_0, 0, FORMAT_RANGE_LOW, 0, FORMAT_RANGE_HIGH, 0);
  REG_SET_2(FORMAT_RANGE_1, 0, FORMAT_RANGE_LOW, 0, FORMAT_RANGE_HIGH, 0);

  if (input_csc_color_matrix.enable_adjustment) {
    u16 regval[12];
    convert_float_matrix(regval, input_csc_color_matrix.matrix, 12);
    (void)input_color_space;  // only names the caller's coefficients
    // The comparison depends on the order of dc_color_space: a format whose colour space sorts at
    // or before COLOR_SPACE_SCRGB gets select 0, which bypasses the stage and ignores the caller's
    // matrix.
    dpp3_program_post_csc(dpp_base, f.color_space, f.color_space > COLOR_SPACE_SCRGB ? 1 : 0, regval);
  } else {
    // The null matrix makes the post CSC routine look up its built-in row, which for the YUV
    // formats here is YCBCR709.
    dpp3_program_post_csc(dpp_base, f.color_space, f.post_csc_select, nullptr);
  }

  if (f.video_clear) {
    REG_UPDATE(VIDEO_FORMAT_0, VIDEO_FORMAT_CLEAR, 0);
    REG_UPDATE(VIDEO_FORMAT_1, VIDEO_FORMAT_CLEAR, 0);
  }
}

namespace {

// ceil() of a non-negative ratio.
u32 ceil_of(fixed31_32 a) {
  // The value is 32.32 fixed point, so adding one less than 1.0 before dropping the fraction
  // rounds up: 1.5 becomes 2, while exactly 2.0 stays 2. Zero and negative ratios give 0.
  if (a.value <= 0) return 0;
  return static_cast<u32>((static_cast<u64>(a.value) + 0xFFFFFFFFull) >> 32);
}

u32 horz_taps_for(fixed31_32 ratio) {
  const u32 c = ceil_of(ratio);
  return c > 1 ? (2 * c < 8 ? 2 * c : 8) : 4;
}

// Doubles before rounding up, unlike the horizontal choice, so odd counts are possible: a ratio of
// 1.2 gives ceil(2.4) = 3 taps here but 4 horizontally.
u32 vert_taps_for(fixed31_32 ratio) {
  const u32 c = ceil_of(ratio);
  const u32 two = ceil_of(dc_fixpt_mul_int(ratio, 2));
  return c > 1 ? (two < 8 ? two : 8) : 4;
}

// Steep downscaling takes line-buffer partitions away from the filter: with 8 partitions, a
// rounded-up ratio of 4 leaves 8 - (4 - 2) = 6 taps, while ratios up to 2 leave all 8.
int max_taps_of(int partitions, u32 ceil_ratio) {
  return ceil_ratio > 2 ? partitions - static_cast<int>(ceil_ratio - 2) : partitions;
}

}  // namespace

// Nonzero requests are taken first, zero means choose from the ratio, and the line-buffer limits
// are applied afterwards. The tap fields are already written when a later check returns false, so
// the caller must not use them then.
bool dpp3_get_optimal_taps(dpp* dpp_base, scaler_data* d, const scaling_taps* in) {
  d->taps.h_taps = in->h_taps ? in->h_taps : horz_taps_for(d->ratios.horz);
  d->taps.v_taps = in->v_taps ? in->v_taps : vert_taps_for(d->ratios.vert);
  d->taps.v_taps_c = in->v_taps_c ? in->v_taps_c : vert_taps_for(d->ratios.vert_c);
  // An odd chroma request above 1 is lowered to the even count below it, 5 to 4 for instance; a
  // request of 1 is kept.
  if (in->h_taps_c == 0)
    d->taps.h_taps_c = horz_taps_for(d->ratios.horz_c);
  else if (in->h_taps_c % 2 != 0 && in->h_taps_c > 1)
    d->taps.h_taps_c = in->h_taps_c - 1;
  else
    d->taps.h_taps_c = in->h_taps_c;

  const dc* core = dpp_base->ctx ? dpp_base->ctx->dc : nullptr;
  const u32 max_src = core ? core->caps.max_downscale_src_width : 0;
  // The width limit applies only when downscaling horizontally; a missing context or a limit of 0
  // turns the check off.
  if (d->viewport.width > d->h_active && max_src != 0 && static_cast<u32>(d->viewport.width) > max_src) return false;

  const lb_memory_config cfg =
      d->format == PIXEL_FORMAT_420BPP8 || d->format == PIXEL_FORMAT_420BPP10 ? LB_MEMORY_CONFIG_3 : LB_MEMORY_CONFIG_0;
  int part_y = 0, part_c = 0;
  dpp_base->caps->dscl_calc_lb_num_partitions(d, cfg, &part_y, &part_c);

  const u32 ceil_v = ceil_of(d->ratios.vert);
  const u32 ceil_vc = ceil_of(d->ratios.vert_c);
  const int max_y = max_taps_of(part_y, ceil_v);
  const int max_c = max_taps_of(part_c, ceil_vc);
  // The filter needs at least as many lines as the rounded-up ratio. With 3 partitions and a ratio
  // of 3, max_taps_of leaves 2, so the mode is refused.
  if (max_y < static_cast<int>(ceil_v) || max_c < static_cast<int>(ceil_vc)) return false;
  // This cap also overrides a count the caller asked for explicitly.
  if (static_cast<int>(d->taps.v_taps) > max_y) d->taps.v_taps = static_cast<u32>(max_y);
  if (static_cast<int>(d->taps.v_taps_c) > max_c) d->taps.v_taps_c = static_cast<u32>(max_c);

  // 1 << 19 is 1.0 in the 3.19 format, so an unscaled direction drops to a single tap, even
  // against an explicit request, unless the always-scale option is set. Each direction and plane
  // is judged on its own.
  if (!dcn_pixel_always_scale(dpp_base->ctx)) {
    constexpr u32 kOne3d19 = 1u << 19;
    if (dc_fixpt_u3d19(d->ratios.horz) == kOne3d19) d->taps.h_taps = 1;
    if (dc_fixpt_u3d19(d->ratios.vert) == kOne3d19) d->taps.v_taps = 1;
    if (dc_fixpt_u3d19(d->ratios.horz_c) == kOne3d19) d->taps.h_taps_c = 1;
    if (dc_fixpt_u3d19(d->ratios.vert_c) == kOne3d19) d->taps.v_taps_c = 1;
  }
  return true;
}

namespace {

// dpp3_get_optimal_taps calls the partition function through this record, so caps must be
// installed before taps are chosen.
constexpr dpp_caps dcn30_dpp_cap = {
    .dscl_data_proc_format = DSCL_DATA_PRCESSING_FLOAT_FORMAT,
    .max_lb_partitions = 0,
    .dscl_calc_lb_num_partitions = dpp2_dscl_calc_lb_num_partitions,
};

// One constant table serves all instances. The dpp1_ and dpp2_ entries can be used directly
// because dcn3_dpp is the same type as dcn10_dpp.
constexpr dpp_funcs dcn30_dpp_funcs = {
    .dpp_program_gamcor_lut = dpp3_program_gamcor_lut,
    .dpp_set_pre_degamma = dpp3_set_pre_degamma,
    .dpp_program_cm_control_pair = dpp3_program_cm_control_pair,
    .dpp_program_cm_value_triple = dpp3_program_cm_value_triple,
    .dpp_read_state = dpp3_read_state,
    .dpp_reset = dpp1_reset,
    .dpp_set_scaler = dpp1_dscl_set_scaler_manual_scale,
    .dpp_get_optimal_number_of_taps = dpp3_get_optimal_taps,
    .dpp_set_gamut_remap = dpp3_set_gamut_remap,
    .dpp_setup = dpp3_setup_input_format,
    .dpp_full_bypass = dpp1_program_bypass,
    .dpp_set_cursor_attributes = dpp3_set_cursor_attributes,
    .dpp_set_cursor_position = dpp1_set_cursor_position,
    .dpp_set_hdr_multiplier = dpp3_set_hdr_multiplier,
    .dpp_set_optional_cursor_attributes = dpp1_set_optional_cursor_attributes,
    .dpp_dppclk_control = dpp1_dppclk_control,
    .dpp_program_blnd_lut = dpp3_program_blnd_lut,
    .dpp_program_shaper_lut = dpp3_program_shaper,
    .dpp_program_3dlut = dpp3_program_3dlut,
    .dpp_cnv_set_alpha_keyer = dpp2_program_value_block,
};

}  // namespace

// Only stores pointers and the instance number, without touching the hardware. The register and
// field records are not copied, so they must outlive the object.
bool dpp3_construct(dcn3_dpp* dpp, dc_context* ctx, u32 inst, const dcn_dpp_registers* tf_regs,
                    const dcn_dpp_fields* tf_fields) {
  dpp->base.ctx = ctx;
  dpp->base.inst = static_cast<int>(inst);
  dpp->base.funcs = &dcn30_dpp_funcs;
  dpp->base.caps = &dcn30_dpp_cap;
  dpp->tf_regs = tf_regs;
  dpp->tf_fields = tf_fields;
  return true;
}

}  // namespace orv
