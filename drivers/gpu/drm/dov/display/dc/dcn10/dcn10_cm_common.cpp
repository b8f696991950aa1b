// Curve translation, custom floats and curve/matrix register programming
// shared by the DCN colour stages.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"

#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

// Walks the registers from first to last and takes two coefficients for each, so regval must hold
// twice as many entries as there are registers. Six registers, for example, consume regval[0] to
// regval[11], and the third gets entries 4 and 5.
void cm_helper_program_csc_coefficients(const dc_context* ctx, const u16* regval, const color_matrices_reg* reg) {
  u32 k = 0;
  for (u32 r = reg->csc_c11_c12; r <= reg->csc_c33_c34; ++r, k += 2)
    generic_reg_set_ex(ctx, r, 0, 2, DC_FIELD(reg->csc_c11), u32{regval[k]}, DC_FIELD(reg->csc_c12),
                       u32{regval[k + 1]});
}

// Writes the start corner, the end corner and then the region table of one curve RAM. The values
// must already be in register form, so a translate function or cm_helper_convert_to_custom_float
// has to fill params first. The curve's points themselves are not written here.
void cm_helper_program_xfer_func(const dc_context* ctx, const pwl_params* params, const xfer_func_reg* reg) {
  const cm_curve_fields& f = reg->masks;
  const curve_points3& s = params->corner_points[0];
  const curve_points3& e = params->corner_points[1];

  generic_reg_set_ex(ctx, reg->regs.start_cntl_b, 0, 2, DC_FIELD(f.region_start), s.blue.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);
  generic_reg_set_ex(ctx, reg->regs.start_cntl_g, 0, 2, DC_FIELD(f.region_start), s.green.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);
  generic_reg_set_ex(ctx, reg->regs.start_cntl_r, 0, 2, DC_FIELD(f.region_start), s.red.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);

  generic_reg_set_ex(ctx, reg->regs.start_slope_cntl_b, 0, 1, DC_FIELD(f.region_linear_slope),
                     s.blue.custom_float_slope);
  generic_reg_set_ex(ctx, reg->regs.start_slope_cntl_g, 0, 1, DC_FIELD(f.region_linear_slope),
                     s.green.custom_float_slope);
  generic_reg_set_ex(ctx, reg->regs.start_slope_cntl_r, 0, 1, DC_FIELD(f.region_linear_slope),
                     s.red.custom_float_slope);

  generic_reg_set_ex(ctx, reg->regs.start_end_cntl1_b, 0, 1, DC_FIELD(f.region_end), e.blue.custom_float_x);
  // The end slope and the end base share a register and go out in one write. The base is the
  // corner's y value, in fixed-point or custom float form depending on how the curve was
  // translated.
  generic_reg_set_ex(ctx, reg->regs.start_end_cntl2_b, 0, 2, DC_FIELD(f.region_end_slope), e.blue.custom_float_slope,
                     DC_FIELD(f.region_end_base), e.blue.custom_float_y);
  generic_reg_set_ex(ctx, reg->regs.start_end_cntl1_g, 0, 1, DC_FIELD(f.region_end), e.green.custom_float_x);
  generic_reg_set_ex(ctx, reg->regs.start_end_cntl2_g, 0, 2, DC_FIELD(f.region_end_slope),
                     e.green.custom_float_slope, DC_FIELD(f.region_end_base), e.green.custom_float_y);
  generic_reg_set_ex(ctx, reg->regs.start_end_cntl1_r, 0, 1, DC_FIELD(f.region_end), e.red.custom_float_x);
  generic_reg_set_ex(ctx, reg->regs.start_end_cntl2_r, 0, 2, DC_FIELD(f.region_end_slope), e.red.custom_float_slope,
                     DC_FIELD(f.region_end_base), e.red.custom_float_y);

  // Region pairs; a register range longer than the region array stops at
  // its end.
  u32 i = 0;
  // Each register describes two neighbouring regions. In an 11-region curve, the sixth register
  // pairs region 10 with the unused region 11, whose segment count is still 0 from the cleared
  // parameters. The second bound keeps index 2 * i + 1 inside the array.
  for (u32 r = reg->regs.region_start; r <= reg->regs.region_end && 2 * i + 1 < MAX_REGIONS_NUMBER; ++r, ++i) {
    const gamma_curve& c0 = params->arr_curve_points[2 * i];
    const gamma_curve& c1 = params->arr_curve_points[2 * i + 1];
    generic_reg_set_ex(ctx, r, 0, 4, DC_FIELD(f.region0_lut_offset), c0.offset, DC_FIELD(f.region0_num_segments),
                       static_cast<u32>(c0.segments_num), DC_FIELD(f.region1_lut_offset), c1.offset,
                       DC_FIELD(f.region1_num_segments), static_cast<u32>(c1.segments_num));
  }
}

bool cm_helper_convert_to_custom_float(pwl_result_data* rgb_resulted, curve_points3* corner_points,
                                       u32 hw_points_num, bool fixpoint) {
  // One format object serves all conversions. The lambda captures it by reference, so the changes
  // to fmt below alter what later conv calls produce, and the blocks cannot be reordered freely.
  custom_float_format fmt{12, 6, false};
  curve_points3& s = corner_points[0];
  curve_points3& e = corner_points[1];
  // Logs the line of the failing call and returns false, which ends the function. Register forms
  // converted before that point stay filled in.
  auto conv = [&](fixed31_32 v, u32* out, int line) {
    if (dcn_convert_to_custom_float(v, &fmt, out)) return true;
    DRM_DEBUG_DRIVER("%s():%d\n", "cm_helper_convert_to_custom_float", line);
    return false;
  };

  if (!conv(s.red.x, &s.red.custom_float_x, __LINE__) || !conv(s.green.x, &s.green.custom_float_x, __LINE__) ||
      !conv(s.blue.x, &s.blue.custom_float_x, __LINE__))
    return false;
  if (!conv(s.red.offset, &s.red.custom_float_offset, __LINE__) ||
      !conv(s.green.offset, &s.green.custom_float_offset, __LINE__) ||
      !conv(s.blue.offset, &s.blue.custom_float_offset, __LINE__))
    return false;
  if (!conv(s.red.slope, &s.red.custom_float_slope, __LINE__) ||
      !conv(s.green.slope, &s.green.custom_float_slope, __LINE__) ||
      !conv(s.blue.slope, &s.blue.custom_float_slope, __LINE__))
    return false;

  // The end corner uses a shorter mantissa than the start corner, for its x, y and slope alike.
  fmt.mantissa_bits = 10;
  if (!conv(e.red.x, &e.red.custom_float_x, __LINE__) || !conv(e.green.x, &e.green.custom_float_x, __LINE__) ||
      !conv(e.blue.x, &e.blue.custom_float_x, __LINE__))
    return false;
  // In fixed-point mode just the y values change form, to a clamped value with 14 fraction bits; x
  // and slope remain custom floats.
  if (fixpoint) {
    e.red.custom_float_y = dc_fixpt_clamp_u0d14(e.red.y);
    e.green.custom_float_y = dc_fixpt_clamp_u0d14(e.green.y);
    e.blue.custom_float_y = dc_fixpt_clamp_u0d14(e.blue.y);
  } else if (!conv(e.red.y, &e.red.custom_float_y, __LINE__) || !conv(e.green.y, &e.green.custom_float_y, __LINE__) ||
             !conv(e.blue.y, &e.blue.custom_float_y, __LINE__)) {
    return false;
  }
  if (!conv(e.red.slope, &e.red.custom_float_slope, __LINE__) ||
      !conv(e.green.slope, &e.green.custom_float_slope, __LINE__) ||
      !conv(e.blue.slope, &e.blue.custom_float_slope, __LINE__))
    return false;

  // With fixpoint set, the translate function has already stored the points' register forms, and
  // converting here would overwrite them. Having no points is a success too, with just the corners
  // filled.
  if (fixpoint || hw_points_num == 0 || !rgb_resulted) return true;

  // Points and their deltas need a sign, since a delta is negative wherever the curve falls.
  fmt.mantissa_bits = 12;
  fmt.sign = true;
  for (u32 i = 0; i < hw_points_num; ++i) {
    pwl_result_data& p = rgb_resulted[i];
    if (!conv(p.red, &p.red_reg, __LINE__) || !conv(p.green, &p.green_reg, __LINE__) ||
        !conv(p.blue, &p.blue_reg, __LINE__) || !conv(p.delta_red, &p.delta_red_reg, __LINE__) ||
        !conv(p.delta_green, &p.delta_green_reg, __LINE__) || !conv(p.delta_blue, &p.delta_blue_reg, __LINE__))
      return false;
  }
  return true;
}

namespace {

// The transfer function holds 16 points per power of two.
constexpr int kPointsPerOctave = 16;

// 2^exp for the region bounds (-25 .. 7).
fixed31_32 pow2(int exp) {
  // Negative exponents become a fraction because a shift by a negative count is undefined: pow2(7)
  // is 128 and pow2(-10) is 1/1024.
  return exp >= 0 ? dc_fixpt_from_int(1 << exp) : dc_fixpt_from_fraction(1, s64{1} << -exp);
}

// Takes the distributed points of `tf` into `p`: the regions of
// seg_distr (log2 points each) from 2^region_start to 2^region_end, the
// last point (and the one after it) at 2^region_end.  False when an index
// leaves the function's points; `log_overflow` then prints the error.
bool take_points(const dc_transfer_func* tf, pwl_params* p, const s32* seg_distr, int regions, int region_start,
                 int region_end, bool log_overflow) {
  // Each region adds 2^seg_distr points: 32 regions of 8 give 256, and 8 + 9 * 16 + 2 gives 154.
  u32 hw_points = 0;
  for (int k = 0; k < regions; ++k) hw_points += 1u << seg_distr[k];

  u32 j = 0;
  // Sampling stops one short of hw_points because the last slot is kept for the exact end point.
  // The final region therefore loses its last sample: with 154 points, source index 400 fills slot
  // 152, and 408 is skipped in favour of the end point.
  for (int k = 0; k < regions && j < hw_points - 1; ++k) {
    // A region with fewer points than the source strides over it: 8 points give a step of 2. A
    // seg_distr above 4 would make the step 0 and repeat one source point, so the range is 0 to 4.
    const int step = kPointsPerOctave >> seg_distr[k];
    // Source index 0 stands for x = 2^-25, and each power of two takes 16 entries. A curve
    // starting at 2^-10 thus begins at index 15 * 16 = 240.
    const int base = (region_start + k + 25) * kPointsPerOctave;
    for (int m = 0; m < (1 << seg_distr[k]) && j < hw_points - 1; ++m, ++j) {
      const int i = base + m * step;
      if (i >= TRANSFER_FUNC_POINTS) {
        if (log_overflow)
          DRM_ERROR("Index out of bounds: i=%d, TRANSFER_FUNC_POINTS=%d\n", i, TRANSFER_FUNC_POINTS);
        return false;
      }
      p->rgb_resulted[j].red = tf->tf_pts.red[i];
      p->rgb_resulted[j].green = tf->tf_pts.green[i];
      p->rgb_resulted[j].blue = tf->tf_pts.blue[i];
    }
  }
  const int last = (region_end + 25) * kPointsPerOctave;
  // Writes the end value into slots hw_points - 1 and hw_points. The callers read rgb_resulted[i +
  // 1] for the last point's delta, so the extra slot must exist and makes that delta 0. An end at
  // 2^1 reads source index 26 * 16 = 416.
  for (u32 n = hw_points - 1; n <= hw_points; ++n) {
    p->rgb_resulted[n].red = tf->tf_pts.red[last];
    p->rgb_resulted[n].green = tf->tf_pts.green[last];
    p->rgb_resulted[n].blue = tf->tf_pts.blue[last];
  }

  p->arr_curve_points[0].offset = 0;
  // Every region's offset is the running total of points before it: counts of 8, 16, 16 give
  // offsets 0, 8, 24, 40. The entry after the last used region receives the total, provided the
  // array has room for it.
  for (int k = 0; k < regions; ++k) {
    p->arr_curve_points[k].segments_num = seg_distr[k];
    if (k + 1 < MAX_REGIONS_NUMBER)
      p->arr_curve_points[k + 1].offset = p->arr_curve_points[k].offset + (1u << seg_distr[k]);
  }
  p->hw_points_num = hw_points;

  const fixed31_32 x_start = pow2(region_start);
  const fixed31_32 x_end = pow2(region_end);
  curve_points3& s = p->corner_points[0];
  curve_points3& e = p->corner_points[1];
  s.red.x = s.green.x = s.blue.x = x_start;
  e.red.x = e.green.x = e.blue.x = x_end;
  // The corner heights are copied from the sampled points, so this has to come after both sampling
  // loops.
  s.red.y = p->rgb_resulted[0].red;
  s.green.y = p->rgb_resulted[0].green;
  s.blue.y = p->rgb_resulted[0].blue;
  e.red.y = p->rgb_resulted[hw_points - 1].red;
  e.green.y = p->rgb_resulted[hw_points - 1].green;
  e.blue.y = p->rgb_resulted[hw_points - 1].blue;
  return true;
}

}  // namespace

bool cm_helper_translate_curve_to_hw_format(const dc_transfer_func* output_tf, pwl_params* lut_params,
                                            bool fixpoint) {
  // These rejections come before the clearing, so the caller's parameters are untouched. A failure
  // in take_points happens later and leaves them cleared or partly filled.
  if (!output_tf || !lut_params || output_tf->type == TF_TYPE_BYPASS) return false;
  memset(lut_params, 0, sizeof(*lut_params));

  s32 seg_distr[MAX_REGIONS_NUMBER];
  int regions, region_start, region_end;
  // PQ and gamma 2.2 are sampled evenly over the whole range from 2^-25 to 2^7, 8 points per
  // region. The other functions cover 2^-10 to 2^1 with denser regions in the middle.
  if (output_tf->tf == TRANSFER_FUNCTION_PQ || output_tf->tf == TRANSFER_FUNCTION_GAMMA22) {
    regions = 32;
    for (int k = 0; k < regions; ++k) seg_distr[k] = 3;
    region_start = -25;
    region_end = 7;
  } else {
    regions = 11;
    seg_distr[0] = 3;
    for (int k = 1; k < 10; ++k) seg_distr[k] = 4;
    seg_distr[10] = 1;
    region_start = -10;
    region_end = 1;
  }
  // Marks the unused entries. take_points stops at the region count, so -1 does not reach its
  // shifts.
  for (int k = regions; k < MAX_REGIONS_NUMBER; ++k) seg_distr[k] = -1;

  if (!take_points(output_tf, lut_params, seg_distr, regions, region_start, region_end, true)) return false;

  curve_points3& s = lut_params->corner_points[0];
  curve_points3& e = lut_params->corner_points[1];
  // Below the first point the curve is a straight line through the origin, so its slope is y / x
  // there. The divisor is 2^region_start and cannot be zero.
  s.red.slope = dc_fixpt_div(s.red.y, s.red.x);
  s.green.slope = dc_fixpt_div(s.green.y, s.green.x);
  s.blue.slope = dc_fixpt_div(s.blue.y, s.blue.x);
  if (output_tf->tf == TRANSFER_FUNCTION_PQ) {
    // Continues to 1.0 at x = 125.
    const fixed31_32 run = dc_fixpt_sub(dc_fixpt_from_int(125), e.red.x);
    e.red.slope = dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, e.red.y), run);
    e.green.slope = dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, e.green.y), run);
    e.blue.slope = dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, e.blue.y), run);
  } else {
    // Curves other than PQ stay flat beyond their last point.
    e.red.slope = e.green.slope = e.blue.slope = dc_fixpt_zero;
  }

  const u32 n = lut_params->hw_points_num;
  pwl_result_data* rgb = lut_params->rgb_resulted;
  // Runs in ascending order because the correction below uses the previous point's delta and may
  // change the next point before that point is visited itself.
  for (u32 i = 0; i < n; ++i) {
    pwl_result_data& cur = rgb[i];
    pwl_result_data& next = rgb[i + 1];
    // Covers the last two points. With a current value of 0.90, a previous delta of 0.02 and a
    // next value of 0.85, the next value becomes 0.92. The following pass then finds the extra
    // slot still at 0.85 and raises it to 0.94. The test for i > 0 guards the read of rgb[i - 1].
    if (i >= n - 2 && i > 0) {
      // Keep the end of the curve from falling.
      const pwl_result_data& prev = rgb[i - 1];
      if (dc_fixpt_lt(next.red, cur.red)) next.red = dc_fixpt_add(cur.red, prev.delta_red);
      if (dc_fixpt_lt(next.green, cur.green)) next.green = dc_fixpt_add(cur.green, prev.delta_green);
      if (dc_fixpt_lt(next.blue, cur.blue)) next.blue = dc_fixpt_add(cur.blue, prev.delta_blue);
    }
    cur.delta_red = dc_fixpt_sub(next.red, cur.red);
    cur.delta_green = dc_fixpt_sub(next.green, cur.green);
    cur.delta_blue = dc_fixpt_sub(next.blue, cur.blue);
    // Fixed-point curves get their point registers here, deltas clamped to 10 fraction bits and
    // values to 14, after any correction of the curve's end.
    if (fixpoint) {
      cur.delta_red_reg = dc_fixpt_clamp_u0d10(cur.delta_red);
      cur.delta_green_reg = dc_fixpt_clamp_u0d10(cur.delta_green);
      cur.delta_blue_reg = dc_fixpt_clamp_u0d10(cur.delta_blue);
      cur.red_reg = dc_fixpt_clamp_u0d14(cur.red);
      cur.green_reg = dc_fixpt_clamp_u0d14(cur.green);
      cur.blue_reg = dc_fixpt_clamp_u0d14(cur.blue);
    }
  }

  // Must come last: it turns the slopes, corners and, without fixpoint, the corrected points into
  // register form.
  cm_helper_convert_to_custom_float(rgb, lut_params->corner_points, n, fixpoint);
  return true;
}

// Simpler than the regamma translation: one fixed region layout, no correction of a falling end
// and no corner slopes, which stay zero from the clearing.
bool cm_helper_translate_curve_to_degamma_hw_format(const dc_transfer_func* output_tf, pwl_params* lut_params) {
  if (!output_tf || !lut_params || output_tf->type == TF_TYPE_BYPASS) return false;
  memset(lut_params, 0, sizeof(*lut_params));

  s32 seg_distr[MAX_REGIONS_NUMBER];
  const int regions = 12;
  for (int k = 0; k < MAX_REGIONS_NUMBER; ++k) seg_distr[k] = k < regions ? 4 : -1;
  // Gives 12 * 16 = 192 points: source indices 208 to 398 in steps of 1, then the end point from
  // index 400, which is x = 1. An index overflow returns false without logging.
  if (!take_points(output_tf, lut_params, seg_distr, regions, -12, 0, false)) return false;

  const u32 n = lut_params->hw_points_num;
  pwl_result_data* rgb = lut_params->rgb_resulted;
  // The last pass reads slot n, where take_points stored a second copy of the end point, so the
  // final delta is 0.
  for (u32 i = 0; i < n; ++i) {
    rgb[i].delta_red = dc_fixpt_sub(rgb[i + 1].red, rgb[i].red);
    rgb[i].delta_green = dc_fixpt_sub(rgb[i + 1].green, rgb[i].green);
    rgb[i].delta_blue = dc_fixpt_sub(rgb[i + 1].blue, rgb[i].blue);
  }
  // With fixpoint false, the points and their deltas are converted to signed custom floats along
  // with the corners.
  cm_helper_convert_to_custom_float(rgb, lut_params->corner_points, n, false);
  return true;
}

}  // namespace orv
