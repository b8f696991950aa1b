// The DCE transform: line buffer, scaler (taps, ratios, phases, filter
// coefficients, viewport), overscan, the display plane's output rounding,
// dither and clamps, the gamut remap, the output CSC and the regamma curve.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"

#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "include/drm/drm_print.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "include/kernel/printk.h"

namespace orv {

// These shorthands read a local named xfm_dce, so any function that uses them or the DCE_ register
// macros built on them must have one in scope.
#define CTX xfm_dce->base.ctx
#define REG(r) xfm_dce->regs->r
#define SH(f) xfm_dce->xfm_shift->f
#define MK(f) xfm_dce->xfm_mask->f
#define F DCE_F

namespace {

// Filter types of the coefficient RAM.
enum scl_filter_type : u32 {
  // The value goes straight into the coefficient RAM's select register. Colour and alpha have
  // separate slots for each direction, so program_filters loads one table twice per axis.
  FILTER_TYPE_RGB_Y_VERTICAL = 0,
  FILTER_TYPE_RGB_Y_HORIZONTAL = 2,
  FILTER_TYPE_ALPHA_VERTICAL = 4,
  FILTER_TYPE_ALPHA_HORIZONTAL = 5,
};

// Scaler mode codes.
constexpr u32 SCL_MODE_BYPASS = 0;
constexpr u32 SCL_MODE_RGB = 1;
constexpr u32 SCL_MODE_YCBCR = 2;

// Coefficient memory polls: 1 us apart, at most 10.
constexpr unsigned COEFF_MEM_POLL_US = 1;
constexpr unsigned COEFF_MEM_POLL_TRIES = 10;
// Regamma memory polls: back to back, at most 10.
constexpr int REGAMMA_MEM_POLL_TRIES = 10;

constexpr int FILTER_PHASES = SCL_FILTER_16P_ROWS;  // phases 0 to 8 of 16

// 1.0 in the unsigned 2.19 form.
constexpr u32 U2D19_ONE = 0x80000;

// Compares in the 19-fraction-bit form that program_ratios writes, so a ratio the register could
// not tell from 1.0 counts as no scaling.
bool is_identity(fixed31_32 ratio) { return dc_fixpt_u2d19(ratio) == U2D19_ONE; }

// Half the requested taps (at least 2), or 2 without a request.
u32 chroma_taps(u32 requested) {
  // A request of 8 gives 4 taps and one of 5 gives 2; requests of 1 to 3 are raised to 2.
  if (requested == 0) return 2;
  return requested / 2 < 2 ? 2 : requested / 2;
}

// The borders are what the active area leaves around recout. With h_active 1920, x 100 and width
// 1720, the left and right borders are 100 each.
void program_overscan(dce_transform* xfm_dce, const scaler_data* data) {
  int overscan_right = data->h_active - data->recout.x - data->recout.width;
  int overscan_bottom = data->v_active - data->recout.y - data->recout.height;
  // With visual confirm on, the right and bottom borders grow by 2. This comes before the negative
  // checks, so a recout up to 2 past the edge passes them.
  if (dcn_pixel_visual_confirm(CTX)) {
    overscan_bottom += 2;
    overscan_right += 2;
  }
  // A recout that reaches past the active area gives a negative border. It is reported and set to
  // 0, because a negative number cut to the register field would read as a wide border.
  if (overscan_right < 0) {
    DCE_BREAK();
    overscan_right = 0;
  }
  if (overscan_bottom < 0) {
    DCE_BREAK();
    overscan_bottom = 0;
  }
  DCE_SET(EXT_OVERSCAN_LEFT_RIGHT, 0, F(EXT_OVERSCAN_LEFT, data->recout.x), F(EXT_OVERSCAN_RIGHT, overscan_right));
  DCE_SET(EXT_OVERSCAN_TOP_BOTTOM, 0, F(EXT_OVERSCAN_TOP, data->recout.y), F(EXT_OVERSCAN_BOTTOM, overscan_bottom));
}

// The scaler's mode and taps; false when nothing scales (1 tap each way).
bool setup_scaling_configuration(dce_transform* xfm_dce, const scaler_data* data) {
  DCE_SET(SCL_BYPASS_CONTROL, 0, F(SCL_BYPASS_MODE, 0));
  // dce_transform_get_optimal_number_of_taps gives 1 tap to an axis whose ratio is 1.0, so an
  // unscaled plane arrives here as 1 + 1. The false result makes the caller skip ratios, phases
  // and coefficients, and the remembered filter tables stay as they are.
  if (data->taps.h_taps + data->taps.v_taps <= 2) {
    DCE_UPDATE(SCL_MODE, F(SCL_MODE, SCL_MODE_BYPASS), F(SCL_PSCL_EN, 0));
    return false;
  }
  // The fields hold the tap count less one, so 4 taps are written as 3. Both counts must be at
  // least 1 here, since 0 - 1 would wrap.
  DCE_SET(SCL_TAP_CONTROL, 0, F(SCL_H_NUM_OF_TAPS, data->taps.h_taps - 1),
          F(SCL_V_NUM_OF_TAPS, data->taps.v_taps - 1));
  // This relies on the order of the pixel format enum: whatever sorts from PIXEL_FORMAT_420BPP8
  // upward is scaled as YCbCr. A new RGB format must sort below it.
  const u32 mode = data->format < PIXEL_FORMAT_420BPP8 ? SCL_MODE_RGB : SCL_MODE_YCBCR;
  DCE_UPDATE(SCL_MODE, F(SCL_MODE, mode), F(SCL_PSCL_EN, 1));
  DCE_SET(SCL_CONTROL, 0, F(SCL_BOUNDARY_MODE, 1));
  return true;
}

// (ratio + taps + 1) / 2.
fixed31_32 filter_init(fixed31_32 ratio, u32 taps) {
  // This is the filter's starting position. A ratio of 2.0 with 4 taps gives (2 + 4 + 1) / 2 =
  // 3.5.
  return dc_fixpt_div_int(dc_fixpt_add_int(ratio, static_cast<int>(taps) + 1), 2);
}

void program_ratios(dce_transform* xfm_dce, const scaler_data* data) {
  // The shift by 5 turns 19 fraction bits into 24, with the low five zero. A ratio of 1.5 is
  // 0xC0000 in 2.19 form and is passed as 0x1800000.
  DCE_SET(SCL_HORZ_FILTER_SCALE_RATIO, 0, F(SCL_H_SCALE_RATIO, dc_fixpt_u2d19(data->ratios.horz) << 5));
  DCE_SET(SCL_VERT_FILTER_SCALE_RATIO, 0, F(SCL_V_SCALE_RATIO, dc_fixpt_u2d19(data->ratios.vert) << 5));
}

void program_v_init(dce_transform* xfm_dce, const scaler_data* data) {
  // The start is split into a whole and a fraction part. For 3.5 the whole part is 3 and the
  // fraction is 0x40000, passed as 0x800000 after the shift. It stands apart from the horizontal
  // start because DCE 6 shares only the vertical one.
  const fixed31_32 v_init = filter_init(data->ratios.vert, data->taps.v_taps);
  DCE_SET(SCL_VERT_FILTER_INIT, 0, F(SCL_V_INIT_INT, dc_fixpt_floor(v_init)),
          F(SCL_V_INIT_FRAC, dc_fixpt_u0d19(v_init) << 5));
}

void program_scl_ratios_inits(dce_transform* xfm_dce, const scaler_data* data) {
  program_ratios(xfm_dce, data);
  const fixed31_32 h_init = filter_init(data->ratios.horz, data->taps.h_taps);
  DCE_SET(SCL_HORZ_FILTER_INIT, 0, F(SCL_H_INIT_INT, dc_fixpt_floor(h_init)),
          F(SCL_H_INIT_FRAC, dc_fixpt_u0d19(h_init) << 5));
  program_v_init(xfm_dce, data);
  DCE_WRITE(SCL_AUTOMATIC_MODE_CONTROL, 0);
}

// Loads one table into the coefficient RAM: for each phase the tap pairs,
// the odd tap of an odd count's last pair 0.
void program_multi_taps_filter(dce_transform* xfm_dce, int taps, const u16* coeffs, scl_filter_type filter_type) {
  // An axis without a table loads nothing, and the RAM keeps what it held.
  if (!coeffs) return;
  // A zero register address or a zero field mask means this generation has no such power control;
  // the load then runs without the power steps.
  const bool has_power = REG(DCFE_MEM_PWR_CTRL) != 0 && MK(SCL_COEFF_MEM_PWR_DIS) != 0;
  u32 power_ctl = 0;
  if (has_power) {
    // The whole register is saved and written back after the load, so the memory returns to the
    // power state it was found in. The regamma power bits live in the same register and are put
    // back too.
    power_ctl = DCE_READ(DCFE_MEM_PWR_CTRL);
    DCE_UPDATE(DCFE_MEM_PWR_CTRL, F(SCL_COEFF_MEM_PWR_DIS, 1));
    // State 0 means the memory is powered. The wait comes before the first coefficient write
    // because the RAM has to be awake to take it.
    DCE_WAIT(DCFE_MEM_PWR_STATUS, SCL_COEFF_MEM_PWR_STATE, 0, COEFF_MEM_POLL_US, COEFF_MEM_POLL_TRIES);
  }
  // An odd count rounds up: 5 taps make 3 pairs. The table itself holds no padding, so index moves
  // 5 words per phase, and the nine phases use 45 words.
  const int pairs = (taps + 1) / 2;
  int index = 0;
  for (int phase = 0; phase < FILTER_PHASES; ++phase) {
    for (int pair = 0; pair < pairs; ++pair) {
      const u32 even = coeffs[index++];
      const u32 odd = 2 * pair + 1 < taps ? coeffs[index++] : 0;
      // The select register names the slot that the following data write fills, so the two writes
      // must stay paired and in this order.
      DCE_SET(SCL_COEF_RAM_SELECT, 0, F(SCL_C_RAM_FILTER_TYPE, filter_type), F(SCL_C_RAM_PHASE, phase),
              F(SCL_C_RAM_TAP_PAIR_IDX, pair));
      // Both enable bits are set even when the odd tap is only padding, so that its 0 replaces
      // whatever an earlier table left there.
      DCE_SET(SCL_COEF_RAM_TAP_DATA, 0, F(SCL_C_RAM_EVEN_TAP_COEF, even), F(SCL_C_RAM_EVEN_TAP_COEF_EN, 1),
              F(SCL_C_RAM_ODD_TAP_COEF, odd), F(SCL_C_RAM_ODD_TAP_COEF_EN, 1));
    }
  }
  if (has_power) DCE_WRITE(DCFE_MEM_PWR_CTRL, power_ctl);
}

// Loads the tables of the chosen taps and ratios unless they are the ones
// loaded last; true when it loaded.
bool program_filters(dce_transform* xfm_dce, const scaler_data* data) {
  // Each axis picks its own table from its taps and ratio, so two different ratios may share one
  // table and need no reload.
  const u16* coeffs_v = get_filter_coeffs_16p(static_cast<int>(data->taps.v_taps), data->ratios.vert);
  const u16* coeffs_h = get_filter_coeffs_16p(static_cast<int>(data->taps.h_taps), data->ratios.horz);
  // Tables are compared by address, not by content, so a table must not change once it has been
  // loaded. A change on one axis reloads both.
  if (coeffs_v == xfm_dce->filter_v && coeffs_h == xfm_dce->filter_h) return false;

  // A null entry means that no vertical table is remembered, as after construction or a reset.
  // Only then are the hard-coded 2-tap coefficients switched off, so that the loaded ones count;
  // the horizontal axis does the same below.
  if (!xfm_dce->filter_v) DCE_SET(SCL_VERT_FILTER_CONTROL, 0, F(SCL_V_2TAP_HARDCODE_COEF_EN, 0));
  program_multi_taps_filter(xfm_dce, static_cast<int>(data->taps.v_taps), coeffs_v, FILTER_TYPE_RGB_Y_VERTICAL);
  program_multi_taps_filter(xfm_dce, static_cast<int>(data->taps.v_taps), coeffs_v, FILTER_TYPE_ALPHA_VERTICAL);
  if (!xfm_dce->filter_h) DCE_SET(SCL_HORZ_FILTER_CONTROL, 0, F(SCL_H_2TAP_HARDCODE_COEF_EN, 0));
  program_multi_taps_filter(xfm_dce, static_cast<int>(data->taps.h_taps), coeffs_h, FILTER_TYPE_RGB_Y_HORIZONTAL);
  program_multi_taps_filter(xfm_dce, static_cast<int>(data->taps.h_taps), coeffs_h, FILTER_TYPE_ALPHA_HORIZONTAL);
  // The tables are remembered only after the loads, so a match on the next call stands for
  // coefficients already written.
  xfm_dce->filter_v = coeffs_v;
  xfm_dce->filter_h = coeffs_h;
  return true;
}

void program_viewport(dce_transform* xfm_dce, const rect* view_port) {
  DCE_SET(VIEWPORT_START, 0, F(VIEWPORT_X_START, view_port->x), F(VIEWPORT_Y_START, view_port->y));
  DCE_SET(VIEWPORT_SIZE, 0, F(VIEWPORT_HEIGHT, view_port->height), F(VIEWPORT_WIDTH, view_port->width));
}

// The line-buffer settings of one storage depth.
struct storage_depth {
  dc_color_depth color_depth;
  // This is a hardware code and not an ordering: 30 bits per pixel is 0, 24 is 1, 18 is 2 and 36
  // is 3.
  u32 lb_pixel_depth_code;
  u32 expansion_mode;
  // This is the top of a 14-bit range with only the channel's own bits set. For 8 bits per channel
  // it is 0xFF << 6 = 0x3FC0, and for 10 bits 0x3FF << 4 = 0x3FF0.
  u32 clamp_max;
  u32 denorm_mode;
};

// 18, 24, 30 and 36 bits per pixel.
constexpr storage_depth kDepths[4] = {
    {COLOR_DEPTH_666, 2, 1, 0x3F00, 1},
    {COLOR_DEPTH_888, 1, 1, 0x3FC0, 0},
    {COLOR_DEPTH_101010, 0, 1, 0x3FF0, 3},
    {COLOR_DEPTH_121212, 3, 0, 0x3FFC, 5},
};

// The settings of a depth, or none for an unknown one.
const storage_depth* depth_settings(lb_pixel_depth depth) {
  // The indexes follow the order of kDepths, so the two must change together. On null, both
  // callers fall back to the 30-bit entry.
  switch (depth) {
    case LB_PIXEL_DEPTH_18BPP: return &kDepths[0];
    case LB_PIXEL_DEPTH_24BPP: return &kDepths[1];
    case LB_PIXEL_DEPTH_30BPP: return &kDepths[2];
    case LB_PIXEL_DEPTH_36BPP: return &kDepths[3];
    default: return nullptr;
  }
}

void set_denormalization(dce_transform* xfm_dce, const storage_depth* s) {
  DCE_SET(DENORM_CONTROL, 0, F(DENORM_MODE, s->denorm_mode));
}

void set_clamp(dce_transform* xfm_dce, const storage_depth* s) {
  // All three channels get the same range, from 0 to the ceiling of the storage depth. The DCE 6
  // path does not call this.
  DCE_SET(OUT_CLAMP_CONTROL_R_CR, 0, F(OUT_CLAMP_MIN, 0), F(OUT_CLAMP_MAX, s->clamp_max));
  DCE_SET(OUT_CLAMP_CONTROL_G_Y, 0, F(OUT_CLAMP_MIN, 0), F(OUT_CLAMP_MAX, s->clamp_max));
  DCE_SET(OUT_CLAMP_CONTROL_B_CB, 0, F(OUT_CLAMP_MIN, 0), F(OUT_CLAMP_MAX, s->clamp_max));
}

// Rounding depth codes of the output round control.
constexpr u32 OUT_ROUND_TRUNCATE_10BIT = 4;
constexpr u32 OUT_ROUND_TRUNCATE_8BIT = 2;
constexpr u32 OUT_ROUND_TRUNCATE_12BIT = 0;

struct bit_depth_choice {
  bool spatial_dither;
  u32 round_mode;
  u32 depth_code;
};

// Writes no register despite its name. It only decides, and set_round and set_dither then write
// the result. Truncation wins over spatial dither: with both flags set, dither stays off.
bit_depth_choice program_bit_depth_reduction(const bit_depth_reduction_params* params) {
  bit_depth_choice c{};
  if (params->flags.TRUNCATE_ENABLED) {
    c.spatial_dither = false;
    c.round_mode = params->flags.TRUNCATE_MODE ? 1u : 0u;
    // Depths 0 and 1 both truncate to 10 bits and depth 2 to 8. Any other value is reported and
    // keeps 12 bits, the choice that loses least.
    switch (params->flags.TRUNCATE_DEPTH) {
      case 0:
      case 1: c.depth_code = OUT_ROUND_TRUNCATE_10BIT; break;
      case 2: c.depth_code = OUT_ROUND_TRUNCATE_8BIT; break;
      default:
        DCE_BREAK();
        c.depth_code = OUT_ROUND_TRUNCATE_12BIT;
        break;
    }
  } else {
    c.spatial_dither = params->flags.SPATIAL_DITHER_ENABLED;
    c.round_mode = 0;
    c.depth_code = 0;
  }
  return c;
}

void set_round(dce_transform* xfm_dce, const bit_depth_choice& c) {
  DCE_SET(OUT_ROUND_CONTROL, 0, F(OUT_ROUND_TRUNC_MODE, c.depth_code), F(OUT_ROUND_MODE, c.round_mode));
}

void set_dither(dce_transform* xfm_dce, const bit_depth_choice& c, const bit_depth_reduction_params* params) {
  // The random options are written as requested even when dithering is off; the enable bit alone
  // carries the choice made in program_bit_depth_reduction.
  DCE_SET(DCP_SPATIAL_DITHER_CNTL, 0, F(DCP_SPATIAL_DITHER_EN, c.spatial_dither ? 1 : 0), F(DCP_SPATIAL_DITHER_MODE, 1),
          F(DCP_SPATIAL_DITHER_DEPTH, 0), F(DCP_FRAME_RANDOM_ENABLE, params->flags.FRAME_RANDOM),
          F(DCP_RGB_RANDOM_ENABLE, params->flags.RGB_RANDOM),
          F(DCP_HIGHPASS_RANDOM_ENABLE, params->flags.HIGHPASS_RANDOM));
}

// Two s2.13 words per coefficient register, the first in the low half.
void program_coefficient_pairs(dce_transform* xfm_dce, const u32* regs, const u16* words) {
  // The twelve words are three rows of four, so a row spans two registers: register 1 holds words
  // 2 and 3, the end of the first row. The gamut remap and the output CSC share this loop, each
  // with its own register list.
  for (int i = 0; i < 6; ++i)
    dce_reg_set(CTX, regs[i], 0, F(CSC_COEF_LOW, words[2 * i]), F(CSC_COEF_HIGH, words[2 * i + 1]));
}

// The built-in output matrices, searched in order.
constexpr out_csc_color_matrix kOutputCscMatrices[] = {
    {COLOR_SPACE_SRGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_SRGB_LIMITED, {0x1B60, 0, 0, 0x200, 0, 0x1B60, 0, 0x200, 0, 0, 0x1B60, 0x200}},
    {COLOR_SPACE_YCBCR601,
     {0xE00, 0xF447, 0xFDB9, 0x1000, 0x82F, 0x1012, 0x31F, 0x200, 0xFB47, 0xF6B9, 0xE00, 0x1000}},
    {COLOR_SPACE_YCBCR709,
     {0xE00, 0xF349, 0xFEB7, 0x1000, 0x5D2, 0x1394, 0x1FA, 0x200, 0xFCCB, 0xF535, 0xE00, 0x1000}},
    {COLOR_SPACE_YCBCR601_LIMITED,
     {0xE00, 0xF447, 0xFDB9, 0x1000, 0x991, 0x12C9, 0x3A6, 0x200, 0xFB47, 0xF6B9, 0xE00, 0x1000}},
    {COLOR_SPACE_YCBCR709_LIMITED,
     {0xE00, 0xF349, 0xFEB7, 0x1000, 0x6CE, 0x16E3, 0x24F, 0x200, 0xFCCB, 0xF535, 0xE00, 0x1000}},
};

// Output CSC modes.
constexpr u32 OUTPUT_CSC_MODE_BYPASS = 0;
// Selects the matrix loaded into the coefficient registers. Modes 1 to 3 are the hardware's own
// matrices, chosen in dce110_opp_set_csc_default.
constexpr u32 OUTPUT_CSC_MODE_PROGRAMMED = 4;

void program_regamma_power(dce_transform* xfm_dce, bool on) {
  // The bits disable power-down, hence the sense: 1 keeps the memory powered and 0 lets it power
  // down again.
  DCE_UPDATE(DCFE_MEM_PWR_CTRL, F(REGAMMA_MEM_PWR_DIS0, on ? 1 : 0), F(REGAMMA_MEM_PWR_DIS1, on ? 1 : 0));
}

void regamma_config_regions_and_segments(dce_transform* xfm_dce, const pwl_params* params) {
  // The start and end points are taken from the red channel alone, and no separate points are
  // written for green and blue.
  const curve_points& start = params->corner_points[0].red;
  const curve_points& end = params->corner_points[1].red;
  DCE_SET(REGAMMA_CNTLA_START_CNTL, 0, F(REGAMMA_CNTLA_EXP_REGION_START, start.custom_float_x),
          F(REGAMMA_CNTLA_EXP_REGION_START_SEGMENT, 0));
  DCE_SET(REGAMMA_CNTLA_SLOPE_CNTL, 0, F(REGAMMA_CNTLA_EXP_REGION_LINEAR_SLOPE, start.custom_float_slope));
  DCE_SET(REGAMMA_CNTLA_END_CNTL1, 0, F(REGAMMA_CNTLA_EXP_REGION_END, end.custom_float_x));
  DCE_SET(REGAMMA_CNTLA_END_CNTL2, 0, F(REGAMMA_CNTLA_EXP_REGION_END_BASE, end.custom_float_y),
          F(REGAMMA_CNTLA_EXP_REGION_END_SLOPE, end.custom_float_slope));
  // Sixteen regions are packed two to a register: k = 3 writes regions 6 and 7. The region 0 and 1
  // field names serve for each of the eight registers.
  for (int k = 0; k < 8; ++k) {
    const gamma_curve& even = params->arr_curve_points[2 * k];
    const gamma_curve& odd = params->arr_curve_points[2 * k + 1];
    dce_reg_set(CTX, REG(REGAMMA_CNTLA_REGION[k]), 0, F(REGAMMA_EXP_REGION0_LUT_OFFSET, even.offset),
                F(REGAMMA_EXP_REGION0_NUM_SEGMENTS, even.segments_num), F(REGAMMA_EXP_REGION1_LUT_OFFSET, odd.offset),
                F(REGAMMA_EXP_REGION1_NUM_SEGMENTS, odd.segments_num));
  }
}

void program_pwl(dce_transform* xfm_dce, const pwl_params* params) {
  program_regamma_power(xfm_dce, true);
  // The state is polled only where the generation has both the register and the field.
  if (REG(DCFE_MEM_PWR_STATUS) && MK(REGAMMA_MEM_PWR_STATE)) {
    int tries = 0;
    while (tries < REGAMMA_MEM_POLL_TRIES && DCE_GET(DCFE_MEM_PWR_STATUS, REGAMMA_MEM_PWR_STATE) != 0) ++tries;
    // At most ten reads are made. A 0 on the tenth read leaves tries at 9 and gives no warning;
    // ten non-zero reads leave it at 10.
    if (tries == REGAMMA_MEM_POLL_TRIES)
      DRM_WARN("%s: regamma lut was not powered on in a timely manner, programming still proceeds\n", __func__);
  }
  DCE_UPDATE(REGAMMA_LUT_WRITE_EN_MASK, F(REGAMMA_LUT_WRITE_EN_MASK, 7));
  // The index is set once and never again during the load, so the writes below must run in
  // sequence without gaps.
  DCE_WRITE(REGAMMA_LUT_INDEX, 0);
  // The point count comes with the curve; the record holds no more.
  const u32 points = params->hw_points_num < static_cast<u32>(MAX_NUM_HW_POINTS)
                         ? params->hw_points_num
                         : static_cast<u32>(MAX_NUM_HW_POINTS);
  for (u32 i = 0; i < points; ++i) {
    const pwl_result_data& p = params->rgb_resulted[i];
    // Each point takes six words: the three channel values, then the three deltas. The order is
    // the table's layout, so point 2 begins at the thirteenth write.
    DCE_WRITE(REGAMMA_LUT_DATA, p.red_reg);
    DCE_WRITE(REGAMMA_LUT_DATA, p.green_reg);
    DCE_WRITE(REGAMMA_LUT_DATA, p.blue_reg);
    DCE_WRITE(REGAMMA_LUT_DATA, p.delta_red_reg);
    DCE_WRITE(REGAMMA_LUT_DATA, p.delta_green_reg);
    DCE_WRITE(REGAMMA_LUT_DATA, p.delta_blue_reg);
  }
  // This clears the power bits whatever their state was on entry, unlike the coefficient loader,
  // which restores it. Power turned on earlier through dce110_opp_power_on_regamma_lut does not
  // outlast a curve load.
  program_regamma_power(xfm_dce, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Operations.
// ---------------------------------------------------------------------------

void dce_transform_reset(transform* xfm) {
  // Touches no register. Forgetting the tables makes the next scaled set-up load its coefficients
  // again, which is needed once the RAM may have lost them.
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  xfm_dce->filter_h = nullptr;
  xfm_dce->filter_v = nullptr;
}

// Counts the whole lines that fit in the line buffer. Both divisions round down, and a pixel never
// straddles two entries. If an entry had 144 bits and the memory 1712 entries, 30-bit pixels would
// fit 4 to an entry, and a 1920-pixel line would give 6848 / 1920 = 3 lines.
int dce_transform_get_max_num_of_supported_lines(const dce_transform* xfm_dce, lb_pixel_depth depth,
                                                 int pixel_width) {
  int pixels_per_entries;
  switch (depth) {
    case LB_PIXEL_DEPTH_18BPP: pixels_per_entries = xfm_dce->lb_bits_per_entry / 18; break;
    case LB_PIXEL_DEPTH_24BPP: pixels_per_entries = xfm_dce->lb_bits_per_entry / 24; break;
    case LB_PIXEL_DEPTH_30BPP: pixels_per_entries = xfm_dce->lb_bits_per_entry / 30; break;
    case LB_PIXEL_DEPTH_36BPP: pixels_per_entries = xfm_dce->lb_bits_per_entry / 36; break;
    default:
      DRM_WARN("%s: Invalid LB pixel depth", __func__);
      // With 0 lines the tap choice always fails, so an unknown depth is refused there and not
      // scaled wrongly.
      return 0;
  }
  // Guards the division below; an empty or negative width also counts as no lines.
  if (WARN_ON_ONCE(pixel_width <= 0)) return 0;
  return pixels_per_entries * xfm_dce->lb_memory_size / pixel_width;
}

// Fills in the luma and chroma taps for the ratios, or returns false when the line buffer cannot
// hold enough lines. A false result may come after some taps were written, so the caller must not
// use them.
bool dce_transform_get_optimal_number_of_taps(transform* xfm, scaler_data* scl_data, const scaling_taps* in_taps) {
  const dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  // When the prescaler narrows the picture, the lines are counted at the narrower output width. A
  // 3840-pixel viewport shown at 1920 thus gets about twice the lines.
  int pixel_width = scl_data->viewport.width;
  if (xfm_dce->prescaler_on && scl_data->viewport.width > scl_data->recout.width)
    pixel_width = scl_data->recout.width;

  const int max_num_of_lines =
      dce_transform_get_max_num_of_supported_lines(xfm_dce, scl_data->lb_params.depth, pixel_width);
  // The buffer must hold one line more than the requested taps: a request for 4 fails with 4 lines
  // and passes with 5. A request of 0 passes with a single line and is settled further down.
  if (max_num_of_lines <= static_cast<int>(in_taps->v_taps)) return false;

  scaling_taps& taps = scl_data->taps;
  // A ratio of 1.0 takes 1 tap whatever was requested; otherwise the request counts, or 4 taps
  // without one.
  taps.h_taps = is_identity(scl_data->ratios.horz) ? 1 : in_taps->h_taps ? in_taps->h_taps : 4;
  taps.v_taps = is_identity(scl_data->ratios.vert) ? 1 : in_taps->v_taps ? in_taps->v_taps : 4;
  taps.h_taps_c = is_identity(scl_data->ratios.horz_c) ? 1 : chroma_taps(in_taps->h_taps);
  taps.v_taps_c = is_identity(scl_data->ratios.vert_c) ? 1 : chroma_taps(in_taps->v_taps);

  if (!is_identity(scl_data->ratios.vert)) {
    // Without a request, as many taps as the line buffer leaves room for.
    if (in_taps->v_taps == 0 && max_num_of_lines <= static_cast<int>(taps.v_taps) && taps.v_taps > 1)
      taps.v_taps = static_cast<u32>(max_num_of_lines - 1);
    // With no request and 4 lines, the default of 4 becomes 3. With 2 lines it would become 1, and
    // a single tap cannot scale, so the choice fails.
    if (taps.v_taps <= 1) return false;
  }
  // Chroma is checked on its own ratio. Its 2 default taps need 3 lines; with 2 lines the count
  // drops to 1 and the choice fails.
  if (!is_identity(scl_data->ratios.vert_c)) {
    if (max_num_of_lines <= static_cast<int>(taps.v_taps_c) && taps.v_taps_c > 1)
      taps.v_taps_c = static_cast<u32>(max_num_of_lines - 1);
    if (taps.v_taps_c <= 1) return false;
  }
  return true;
}

void dce_transform_set_scaler(transform* xfm, const scaler_data* data) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  bool filter_updated = false;

  // The size written here is the one the tap choice counted lines with, so the two agree on what
  // fits.
  DCE_SET(LB_MEMORY_CTRL, 0, F(LB_MEMORY_CONFIG, 0), F(LB_MEMORY_SIZE, xfm_dce->lb_memory_size));
  DCE_WRITE(SCL_OPTION_CONTROL, 0);
  program_overscan(xfm_dce, data);
  if (setup_scaling_configuration(xfm_dce, data)) {
    program_scl_ratios_inits(xfm_dce, data);
    filter_updated = program_filters(xfm_dce, data);
  }
  program_viewport(xfm_dce, &data->viewport);
  // Marks the new coefficient set as complete, so it must follow the whole load. When the tables
  // were already loaded there is nothing to announce.
  if (filter_updated) DCE_UPDATE(SCL_UPDATE, F(SCL_COEF_UPDATE_COMPLETE, 1));
  DCE_UPDATE(LB_DATA_FORMAT, F(LB_ALPHA_EN, data->lb_params.alpha_en ? 1 : 0));
}

// DCE 6: a scaler enable in place of the mode, the line buffer's size in a
// register of its own, the horizontal phase fixed at 1.0, and the whole
// set-up inside the scaler update lock.
void dce60_transform_set_scaler(transform* xfm, const scaler_data* data) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  // The lock is held until the write of 0 at the end, so a return added in between would leave the
  // scaler locked.
  DCE_WRITE(SCL_UPDATE, regs::dce6::SCL_UPDATE_LOCK);
  DCE_SET(LB_MEMORY_CTRL, 0, F(LB_MEMORY_CONFIG, 0));
  DCE_SET(LB_MEMORY_SIZE, 0, F(LB_MEMORY_SIZE, xfm_dce->lb_memory_size));
  program_overscan(xfm_dce, data);
  DCE_SET(SCL_BYPASS_CONTROL, 0, F(SCL_BYPASS_MODE, 0));
  // With 1 tap each way the scaler is switched off and its tap count cleared, where the later
  // generations select the bypass mode.
  if (data->taps.h_taps + data->taps.v_taps <= 2) {
    DCE_WRITE(SCL_SCALER_ENABLE, 0);
    DCE_WRITE(SCL_TAP_CONTROL, 0);
    DCE_WRITE(SCL_AUTOMATIC_MODE_CONTROL, 0);
    DCE_WRITE(SCL_OPTION_CONTROL, 0);
  } else {
    DCE_SET(SCL_TAP_CONTROL, 0, F(SCL_H_NUM_OF_TAPS, data->taps.h_taps - 1),
            F(SCL_V_NUM_OF_TAPS, data->taps.v_taps - 1));
    DCE_SET(SCL_SCALER_ENABLE, 0, F(SCL_SCALE_EN, 1));
    program_ratios(xfm_dce, data);
    DCE_SET(SCL_HORZ_FILTER_INIT, 0, F(SCL_H_INIT_INT, 1), F(SCL_H_INIT_FRAC, 0));
    program_v_init(xfm_dce, data);
    DCE_WRITE(SCL_AUTOMATIC_MODE_CONTROL, 0);
    // The result is not needed here: releasing the lock below takes the place of the
    // coefficient-complete flag.
    program_filters(xfm_dce, data);
  }
  program_viewport(xfm_dce, &data->viewport);
  DCE_WRITE(SCL_UPDATE, 0);
}

void dce_transform_set_pixel_storage_depth(transform* xfm, lb_pixel_depth depth,
                                           const bit_depth_reduction_params* bit_depth_params) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  const storage_depth* s = depth_settings(depth);
  // An unknown depth is programmed as 30 bits per pixel, so the registers get a consistent set of
  // values.
  if (!s) {
    DRM_DEBUG_DRIVER("The pixel depth %d is not valid, set COLOR_DEPTH_101010 instead.", static_cast<int>(depth));
    s = &kDepths[2];
  }
  set_denormalization(xfm_dce, s);
  const bit_depth_choice c = program_bit_depth_reduction(bit_depth_params);
  set_clamp(xfm_dce, s);
  set_round(xfm_dce, c);
  set_dither(xfm_dce, c, bit_depth_params);
  DCE_UPDATE(LB_DATA_FORMAT, F(LB_PIXEL_DEPTH, s->lb_pixel_depth_code), F(LB_PIXEL_EXPAN_MODE, s->expansion_mode));
  // Depth values double as capability bits, so one AND tests for support. The test only logs: the
  // registers are already written, and it looks at the requested depth, not the fallback.
  if (!(static_cast<int>(depth) & xfm_dce->lb_pixel_depth_supported))
    DRM_DEBUG_DRIVER("%s: Capability not supported", __func__);
}

// DCE 6 writes neither the output clamps nor the line buffer format here, so the depth decides
// only the denormalization mode.
void dce60_transform_set_pixel_storage_depth(transform* xfm, lb_pixel_depth depth,
                                             const bit_depth_reduction_params* bit_depth_params) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  const storage_depth* s = depth_settings(depth);
  if (!s) {
    DCE_BREAK();
    s = &kDepths[2];
  }
  set_denormalization(xfm_dce, s);
  const bit_depth_choice c = program_bit_depth_reduction(bit_depth_params);
  set_round(xfm_dce, c);
  set_dither(xfm_dce, c, bit_depth_params);
  if (!(static_cast<int>(depth) & xfm_dce->lb_pixel_depth_supported))
    DRM_WARN("%s: Capability not supported", __func__);
}

void dce_transform_set_gamut_remap(transform* xfm, const xfm_grph_csc_adjustment* adjust) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  // Only a software adjustment brings a matrix; any other type turns the remap off and leaves the
  // coefficients alone.
  if (adjust->gamut_adjust_type != GRAPHICS_GAMUT_ADJUST_TYPE_SW) {
    DCE_SET(GAMUT_REMAP_CONTROL, 0, F(GRPH_GAMUT_REMAP_MODE, 0));
    return;
  }
  u16 words[12];
  convert_float_matrix(words, adjust->temperature_matrix, 12);
  program_coefficient_pairs(xfm_dce, xfm_dce->regs->GAMUT_REMAP_COEF, words);
  // The remap is switched on after all twelve coefficients are written, so switching it on never
  // precedes its matrix.
  DCE_SET(GAMUT_REMAP_CONTROL, 0, F(GRPH_GAMUT_REMAP_MODE, 1));
}

// Returns the first match, or null for a space not in the table. The words are s2.13, so 0x2000 is
// 1.0. Limited-range sRGB uses 0x1B60, about 0.855, with an offset of 0x200, or 0.0625.
const u16* dce_transform_output_csc(dc_color_space color_space) {
  for (const out_csc_color_matrix& m : kOutputCscMatrices)
    if (m.color_space == color_space) return m.regval;
  return nullptr;
}

void dce110_opp_set_csc_default(transform* xfm, const default_adjustment* default_adjust) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  bool programmed = false;
  const u16* words =
      default_adjust->force_hw_default ? nullptr : dce_transform_output_csc(default_adjust->out_color_space);
  if (words) {
    program_coefficient_pairs(xfm_dce, xfm_dce->regs->OUTPUT_CSC_COEF, words);
    programmed = true;
  }
  DCE_SET(OUTPUT_CSC_CONTROL, 0, F(OUTPUT_CSC_GRPH_MODE, OUTPUT_CSC_MODE_BYPASS));

  u32 mode = OUTPUT_CSC_MODE_BYPASS;
  // A software request uses the loaded matrix. Without one it falls through to the hardware's own,
  // so a forced default in limited-range sRGB ends at mode 1. Any other adjustment type stays in
  // bypass.
  if (programmed && default_adjust->csc_adjust_type == GRAPHICS_CSC_ADJUST_TYPE_SW) {
    mode = OUTPUT_CSC_MODE_PROGRAMMED;
  } else if (default_adjust->csc_adjust_type == GRAPHICS_CSC_ADJUST_TYPE_HW ||
             default_adjust->csc_adjust_type == GRAPHICS_CSC_ADJUST_TYPE_SW) {
    // The hardware's own matrices.
    switch (default_adjust->out_color_space) {
      case COLOR_SPACE_SRGB: mode = 0; break;
      case COLOR_SPACE_SRGB_LIMITED: mode = 1; break;
      case COLOR_SPACE_YCBCR601:
      case COLOR_SPACE_YCBCR601_LIMITED: mode = 2; break;
      case COLOR_SPACE_YCBCR709:
      case COLOR_SPACE_YCBCR709_LIMITED: mode = 3; break;
      // A space without a hardware matrix leaves the output in the bypass mode written above.
      default: return;
    }
  }
  DCE_SET(OUTPUT_CSC_CONTROL, 0, F(OUTPUT_CSC_GRPH_MODE, mode));
}

// Loads the caller's matrix as it is, without looking at its colour space. The coefficients go in
// first, and the mode then passes through bypass to the programmed matrix.
void dce110_opp_set_csc_adjustment(transform* xfm, const out_csc_color_matrix* tbl_entry) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  program_coefficient_pairs(xfm_dce, xfm_dce->regs->OUTPUT_CSC_COEF, tbl_entry->regval);
  DCE_SET(OUTPUT_CSC_CONTROL, 0, F(OUTPUT_CSC_GRPH_MODE, OUTPUT_CSC_MODE_BYPASS));
  DCE_SET(OUTPUT_CSC_CONTROL, 0, F(OUTPUT_CSC_GRPH_MODE, OUTPUT_CSC_MODE_PROGRAMMED));
}

void dce110_opp_power_on_regamma_lut(transform* xfm, bool power_on) {
  program_regamma_power(TO_DCE_TRANSFORM(xfm), power_on);
}

// Writes the region layout and then the points, and handles the memory power itself. It does not
// select the curve; that takes dce110_opp_set_regamma_mode.
void dce110_opp_program_regamma_pwl(transform* xfm, const pwl_params* params) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  regamma_config_regions_and_segments(xfm_dce, params);
  program_pwl(xfm_dce, params);
}

void dce110_opp_set_regamma_mode(transform* xfm, u32 mode) {
  dce_transform* xfm_dce = TO_DCE_TRANSFORM(xfm);
  // The mode goes to the field unchecked, so the caller must pass a valid hardware code.
  DCE_SET(REGAMMA_CONTROL, 0, F(GRPH_REGAMMA_MODE, mode));
}

// ---------------------------------------------------------------------------
// Tables and constructors.
// ---------------------------------------------------------------------------

namespace {

constexpr transform_funcs dce_transform_funcs = {
    .transform_reset = dce_transform_reset,
    .transform_set_scaler = dce_transform_set_scaler,
    .transform_set_pixel_storage_depth = dce_transform_set_pixel_storage_depth,
    .transform_get_optimal_number_of_taps = dce_transform_get_optimal_number_of_taps,
    .transform_set_gamut_remap = dce_transform_set_gamut_remap,
    .opp_set_csc_default = dce110_opp_set_csc_default,
    .opp_set_csc_adjustment = dce110_opp_set_csc_adjustment,
    .opp_power_on_regamma_lut = dce110_opp_power_on_regamma_lut,
    .opp_program_regamma_pwl = dce110_opp_program_regamma_pwl,
    .opp_set_regamma_mode = dce110_opp_set_regamma_mode,
};

// Differs from the table above only in the scaler and the storage depth; the rest are the same
// functions.
constexpr transform_funcs dce60_transform_funcs = {
    .transform_reset = dce_transform_reset,
    .transform_set_scaler = dce60_transform_set_scaler,
    .transform_set_pixel_storage_depth = dce60_transform_set_pixel_storage_depth,
    .transform_get_optimal_number_of_taps = dce_transform_get_optimal_number_of_taps,
    .transform_set_gamut_remap = dce_transform_set_gamut_remap,
    .opp_set_csc_default = dce110_opp_set_csc_default,
    .opp_set_csc_adjustment = dce110_opp_set_csc_adjustment,
    .opp_power_on_regamma_lut = dce110_opp_power_on_regamma_lut,
    .opp_program_regamma_pwl = dce110_opp_program_regamma_pwl,
    .opp_set_regamma_mode = dce110_opp_set_regamma_mode,
};

// Sets up the record without touching the hardware. The register, shift and mask tables are kept
// by pointer and must outlive the transform. The operations table is left to the two constructors.
void construct_common(dce_transform* xfm_dce, dc_context* ctx, u32 inst, const dce_transform_registers* regs,
                      const dce_transform_shift* xfm_shift, const dce_transform_mask* xfm_mask) {
  xfm_dce->base.ctx = ctx;
  xfm_dce->base.inst = static_cast<int>(inst);
  xfm_dce->regs = regs;
  xfm_dce->xfm_shift = xfm_shift;
  xfm_dce->xfm_mask = xfm_mask;
  // With no tables remembered, the first scaled set-up loads its coefficients.
  xfm_dce->filter_v = nullptr;
  xfm_dce->filter_h = nullptr;
  xfm_dce->prescaler_on = true;
  xfm_dce->lb_pixel_depth_supported =
      LB_PIXEL_DEPTH_BIT_18BPP | LB_PIXEL_DEPTH_BIT_24BPP | LB_PIXEL_DEPTH_BIT_30BPP | LB_PIXEL_DEPTH_BIT_36BPP;
  // These two values feed the line count in the tap choice, and the second is also written to the
  // hardware as the line buffer's size.
  xfm_dce->lb_bits_per_entry = LB_BITS_PER_ENTRY;
  xfm_dce->lb_memory_size = LB_TOTAL_NUMBER_OF_ENTRIES;
}

}  // namespace

void dce_transform_construct(dce_transform* xfm_dce, dc_context* ctx, u32 inst, const dce_transform_registers* regs,
                             const dce_transform_shift* xfm_shift, const dce_transform_mask* xfm_mask) {
  construct_common(xfm_dce, ctx, inst, regs, xfm_shift, xfm_mask);
  xfm_dce->base.funcs = &dce_transform_funcs;
}

void dce60_transform_construct(dce_transform* xfm_dce, dc_context* ctx, u32 inst,
                               const dce_transform_registers* regs, const dce_transform_shift* xfm_shift,
                               const dce_transform_mask* xfm_mask) {
  construct_common(xfm_dce, ctx, inst, regs, xfm_shift, xfm_mask);
  xfm_dce->base.funcs = &dce60_transform_funcs;
}

}  // namespace orv
