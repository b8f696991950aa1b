// DCN 2.0 writeback scaler (WBSCL): output format, clamps, ratios, initial
// phases and the polyphase filters.  Luma is never scaled on this
// generation; the chroma filters follow the 4:2:0 subsampling.
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dwb.h"
#include "include/drm/drm_print.h"

namespace orv {

// Programs the writeback scaler: dwb2_set_scaler writes the output mode and, unless the format is
// a bypass, the size, rounding and clamps, then calls a horizontal and a vertical half. Each half
// derives a luma ratio, doubles it for chroma, and sets tap counts, initial phases and coefficient
// RAM from the two. The register macros expand against a local named dwbc20, so a function that
// uses them needs one in scope.
#define CTX dwbc20->base.ctx
#define REG(reg) dwbc20->dwbc_regs->reg
#define FN(reg, field) dwbc20->dwbc_shift->field, dwbc20->dwbc_mask->field

namespace {

constexpr int kPhasesStored = 9;   // phases 0 to 8 of 16

// The ratio register: unsigned 3.24 (the 3.19 value shifted left by 5);
// all ones for a ratio of 8 or more, which does not fit.
u32 ratio_register(fixed31_32 ratio) {
  // Three integer bits cannot hold 8 or more, so such ratios saturate. A ratio of 2 gives 2 << 19
  // = 0x100000, then 0x2000000 after the shift.
  if (dc_fixpt_floor(ratio) >= 8) return 0xFFFFFFFFu;
  return dc_fixpt_u3d19(ratio) << 5;
}

// An initial phase as signed 4.19: the integer part (bits 19-23) and the
// fraction (bits 0-18) widened to 24 bits.
void split_phase(fixed31_32 phase, u32* integer, u32* fraction) {
  // Two's complement keeps the fraction positive: -0.5 splits into integer 0x1F (-1) and fraction
  // 0x40000 << 5 = 0x800000 (+0.5).
  const u32 v = dc_fixpt_s4d19(phase);
  *integer = (v >> 19) & 0x1F;
  *fraction = (v & 0x7FFFF) << 5;
}

// (ratio + taps + 1) / 2 - taps
fixed31_32 init_phase(fixed31_32 ratio, u32 taps) {
  // Ratio 2 with 4 taps gives 7 / 2 - 4 = -0.5; ratio 1 with 4 taps gives -1.
  return dc_fixpt_sub_int(dc_fixpt_div_int(dc_fixpt_add_int(ratio, int(taps) + 1), 2), int(taps));
}

// The filter is a flat table with one row of `taps` coefficients per phase, so it must hold at
// least 9 * taps entries. A null filter, as for 1 tap, leaves the coefficient RAM as it was.
void wbscl_set_scaler_filter(dcn20_dwbc* dwbc20, u32 taps, u32 filter_type, const u16* filter) {
  if (!filter) return;
  // Rounds up: 5 taps need 3 pairs, and the odd half of the last pair is written as 0, since
  // reading it would run into the next phase's row.
  const int tap_pairs = int(taps + 1) / 2;
  for (int phase = 0; phase < kPhasesStored; ++phase) {
    for (int pair = 0; pair < tap_pairs; ++pair) {
      const int even = 2 * pair, odd = even + 1;
      const u32 even_coef = filter[phase * int(taps) + even];
      const u32 odd_coef = odd < int(taps) ? filter[phase * int(taps) + odd] : 0;
      // The select write picks the pair, phase and filter that the data write lands in, so the two
      // must stay together in this order.
      REG_SET_3(WBSCL_COEF_RAM_SELECT, 0, WBSCL_COEF_RAM_TAP_PAIR_IDX, pair, WBSCL_COEF_RAM_PHASE, phase,
                WBSCL_COEF_RAM_FILTER_TYPE, filter_type);
      REG_SET_4(WBSCL_COEF_RAM_TAP_DATA, 0, WBSCL_COEF_RAM_EVEN_TAP_COEF, even_coef,
                WBSCL_COEF_RAM_EVEN_TAP_COEF_EN, 1, WBSCL_COEF_RAM_ODD_TAP_COEF, odd_coef,
                WBSCL_COEF_RAM_ODD_TAP_COEF_EN, 1);
    }
  }
}

}  // namespace

const u16* wbscl_get_filter_coeffs_16p(int taps, fixed31_32 ratio) {
  if (taps == 1) return nullptr;
  if (taps == 2) return get_filter_2tap_16p();
  if (taps >= 3 && taps <= 12) {
    int band = 3;
    // The upper bounds are exclusive: a 1:1 ratio falls in band 1, and 1920 to 1440, exactly 4/3,
    // in band 2.
    if (ratio.value < dc_fixpt_one.value)
      band = 0;
    else if (ratio.value < dc_fixpt_from_fraction(4, 3).value)
      band = 1;
    else if (ratio.value < dc_fixpt_from_fraction(5, 3).value)
      band = 2;
    return dwb_filter_table_16p(taps, band);
  }
  DC_BREAK_TO_DEBUGGER();
  return nullptr;
}

bool dwb2_program_horz_scalar(dcn20_dwbc* dwbc20, u32 src_width, u32 dest_width, scaling_taps num_taps) {
  if (dest_width == 0) return false;   // no ratio without a destination
  const fixed31_32 h_ratio_luma = dc_fixpt_from_fraction(src_width, dest_width);
  // Subsampled chroma has half the samples across, hence the doubling. Only the luma ratio goes to
  // a register; the chroma one feeds the initial phase and the filter choice.
  const fixed31_32 h_ratio_chroma = dc_fixpt_mul_int(h_ratio_luma, 2);
  const u32 h_taps_luma = num_taps.h_taps, h_taps_chroma = num_taps.h_taps_c;

  REG_UPDATE(WBSCL_HORZ_FILTER_SCALE_RATIO, WBSCL_H_SCALE_RATIO, ratio_register(h_ratio_luma));
  // The tap fields hold the count minus one: 4 taps write 3.
  REG_UPDATE(WBSCL_TAP_CONTROL, WBSCL_H_NUM_OF_TAPS_Y_RGB, h_taps_luma - 1);
  REG_UPDATE(WBSCL_TAP_CONTROL, WBSCL_H_NUM_OF_TAPS_CBCR, h_taps_chroma - 1);

  u32 integer = 0, fraction = 0;
  split_phase(init_phase(h_ratio_luma, h_taps_luma), &integer, &fraction);
  REG_SET_2(WBSCL_HORZ_FILTER_INIT_Y_RGB, 0, WBSCL_H_INIT_FRAC_Y_RGB, fraction, WBSCL_H_INIT_INT_Y_RGB, integer);
  // Chroma sits a quarter of a luma pixel further on.
  const fixed31_32 chroma_phase =
      dc_fixpt_add(init_phase(h_ratio_chroma, h_taps_chroma), dc_fixpt_from_fraction(1, 4));
  split_phase(chroma_phase, &integer, &fraction);
  REG_SET_2(WBSCL_HORZ_FILTER_INIT_CBCR, 0, WBSCL_H_INIT_FRAC_CBCR, fraction, WBSCL_H_INIT_INT_CBCR, integer);

  wbscl_set_scaler_filter(dwbc20, h_taps_luma, WBSCL_COEF_LUMA_HORZ_FILTER,
                          wbscl_get_filter_coeffs_16p(int(h_taps_luma), h_ratio_luma));
  wbscl_set_scaler_filter(dwbc20, h_taps_chroma, WBSCL_COEF_CHROMA_HORZ_FILTER,
                          wbscl_get_filter_coeffs_16p(int(h_taps_chroma), h_ratio_chroma));
  return true;
}

bool dwb2_program_vert_scalar(dcn20_dwbc* dwbc20, u32 src_height, u32 dest_height, scaling_taps num_taps,
                              u32 subsample_position) {
  if (dest_height == 0) return false;
  const fixed31_32 v_ratio_luma = dc_fixpt_from_fraction(src_height, dest_height);
  const fixed31_32 v_ratio_chroma = dc_fixpt_mul_int(v_ratio_luma, 2);
  const u32 v_taps_luma = num_taps.v_taps, v_taps_chroma = num_taps.v_taps_c;

  REG_UPDATE(WBSCL_VERT_FILTER_SCALE_RATIO, WBSCL_V_SCALE_RATIO, ratio_register(v_ratio_luma));
  REG_UPDATE(WBSCL_TAP_CONTROL, WBSCL_V_NUM_OF_TAPS_Y_RGB, v_taps_luma - 1);
  REG_UPDATE(WBSCL_TAP_CONTROL, WBSCL_V_NUM_OF_TAPS_CBCR, v_taps_chroma - 1);

  u32 integer = 0, fraction = 0;
  split_phase(init_phase(v_ratio_luma, v_taps_luma), &integer, &fraction);
  REG_SET_2(WBSCL_VERT_FILTER_INIT_Y_RGB, 0, WBSCL_V_INIT_FRAC_Y_RGB, fraction, WBSCL_V_INIT_INT_Y_RGB, integer);
  fixed31_32 chroma_phase = init_phase(v_ratio_chroma, v_taps_chroma);
  // Unlike in the horizontal half, the quarter-pixel shift applies only when chroma is cosited.
  if (subsample_position == DWB_COSITED_SUBSAMPLING)
    chroma_phase = dc_fixpt_add(chroma_phase, dc_fixpt_from_fraction(1, 4));
  split_phase(chroma_phase, &integer, &fraction);
  REG_SET_2(WBSCL_VERT_FILTER_INIT_CBCR, 0, WBSCL_V_INIT_FRAC_CBCR, fraction, WBSCL_V_INIT_INT_CBCR, integer);

  wbscl_set_scaler_filter(dwbc20, v_taps_luma, WBSCL_COEF_LUMA_VERT_FILTER,
                          wbscl_get_filter_coeffs_16p(int(v_taps_luma), v_ratio_luma));
  wbscl_set_scaler_filter(dwbc20, v_taps_chroma, WBSCL_COEF_CHROMA_VERT_FILTER,
                          wbscl_get_filter_coeffs_16p(int(v_taps_chroma), v_ratio_chroma));
  return true;
}

bool dwb2_set_scaler(dwbc* dwbc, dc_dwb_params* params) {
  dcn20_dwbc* dwbc20 = TO_DCN20_DWBC(dwbc);
  DRM_DEBUG_KMS("%s inst = %d", __func__, dwbc->inst);

  REG_UPDATE_2(WBSCL_MODE, WBSCL_MODE, params->out_format, WBSCL_OUT_BIT_DEPTH, params->output_depth);
  // Bypass needs only the mode and depth; sizes, clamps and filters keep their earlier values.
  if (params->out_format == DWB_OUT_FORMAT_444_BYPASS) return true;

  REG_UPDATE(WBSCL_DEST_SIZE, WBSCL_DEST_WIDTH, params->dest_width);
  REG_UPDATE(WBSCL_DEST_SIZE, WBSCL_DEST_HEIGHT, params->dest_height);

  REG_SET_2(WBSCL_ROUND_OFFSET, 0, WBSCL_ROUND_OFFSET_Y_RGB, 0x40, WBSCL_ROUND_OFFSET_CBCR, 0x200);
  REG_SET_2(WBSCL_CLAMP_Y_RGB, 0, WBSCL_CLAMP_UPPER_Y_RGB, 0x3FE, WBSCL_CLAMP_LOWER_Y_RGB, 1);
  REG_SET_2(WBSCL_CLAMP_CBCR, 0, WBSCL_CLAMP_UPPER_CBCR, 0x3FE, WBSCL_CLAMP_LOWER_CBCR, 1);
  // Pixels outside the picture repeat its edge.
  REG_UPDATE(WBSCL_OUTSIDE_PIX_STRATEGY, WBSCL_OUTSIDE_PIX_STRATEGY, 1);

  const dwb_cnv_params& cnv = params->cnv_params;
  // The ratio is taken from the cropped picture: a 1280-wide crop to a 1280-wide destination is
  // 1:1 whatever src_width says.
  const u32 src_width = cnv.crop_en ? cnv.crop_width : cnv.src_width;
  const u32 src_height = cnv.crop_en ? cnv.crop_height : cnv.src_height;
  bool ok = dwb2_program_horz_scalar(dwbc20, src_width, params->dest_width, params->scaler_taps);
  // `&& ok` comes last so that the vertical half is programmed even when the horizontal one
  // failed.
  ok = dwb2_program_vert_scalar(dwbc20, src_height, params->dest_height, params->scaler_taps,
                                params->subsample_position) && ok;
  return ok;
}

}  // namespace orv
