// DCN 3.0 curve translation, custom floats, curve-memory register
// programming and the shared curve upload.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_cm_common.h"

#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// The transfer function holds 16 samples per power of two; the interval
// from 2^e starts at sample (e + 25) * 16.
constexpr int kSamplesPerOctave = 16;
// The sampled range starts at 2^-25, which is sample 0. A region start below that would give a
// negative index.
constexpr int kFirstOctave = -25;

// For example, 2^0 is sample 25 * 16 = 400, 2^1 is 416 and 2^7 is 512.
int sample_of(int exponent) { return (exponent - kFirstOctave) * kSamplesPerOctave; }

// 2^exponent as e^(exponent * ln 2) with the fixed-point log and exp.
fixed31_32 pow2_by_exp(int exponent) {
  // The result goes through a logarithm and an exponential and may differ from the true power in
  // the last bits; pow2_exact is the variant without that rounding.
  return dc_fixpt_pow(dc_fixpt_from_int(2), dc_fixpt_from_int(exponent));
}

// Exact 2^exponent (-31 .. 30).
fixed31_32 pow2_exact(int exponent) {
  // Negative exponents become a fraction, so -12 gives 1/4096. The 64-bit shift is what allows
  // -31, where a 32-bit signed one would overflow.
  return exponent >= 0 ? dc_fixpt_from_int(1 << exponent) : dc_fixpt_from_fraction(1, s64{1} << -exponent);
}

// Does no range check: the caller must have compared i with TRANSFER_FUNC_POINTS.
void take_sample(pwl_result_data& p, const dc_transfer_func* tf, int i) {
  p.red = tf->tf_pts.red[i];
  p.green = tf->tf_pts.green[i];
  p.blue = tf->tf_pts.blue[i];
}

// Samples `regions` regions of seg_distr[k] (log2 points each) from
// 2^region_start into `p`, puts the sample at 2^region_end into the last
// point and the one after it, and writes the point count and the region
// table.  False when a sample lies beyond the function's last point.
bool sample_regions(const dc_transfer_func* tf, pwl_params* p, const s32* seg_distr, int regions, int region_start,
                    int region_end) {
  // Each region contributes 2^seg_distr[k] points: 32 regions of 3 give 256, 12 regions of 4 give
  // 192.
  u32 hw_points = 0;
  for (int k = 0; k < regions; ++k) hw_points += 1u << seg_distr[k];

  u32 j = 0;
  // Stops one point short, because the last slot is reserved for the sample at 2^region_end. With
  // 154 points the loop fills slots 0 to 152.
  for (int k = 0; k < regions && j < hw_points - 1; ++k) {
    // The distance between samples taken: 3 gives a step of 2, 4 a step of 1, and 1 a step of 8.
    // Values above 4 would give a step of 0 and repeat one sample, so 4 is the finest division.
    const int step = kSamplesPerOctave >> seg_distr[k];
    const int first = sample_of(region_start + k);
    const int next_first = sample_of(region_start + k + 1);
    for (int i = first; i < next_first && j < hw_points - 1; i += step, ++j) {
      if (i >= TRANSFER_FUNC_POINTS) return false;
      take_sample(p->rgb_resulted[j], tf, i);
    }
  }
  // Puts the curve's end exactly on the region border. In the 32-region layout slot 254 holds
  // sample 508 and slot 255 gets sample 512 instead of 510.
  const int last = sample_of(region_end);
  if (last >= TRANSFER_FUNC_POINTS) return false;
  take_sample(p->rgb_resulted[hw_points - 1], tf, last);
  // The extra point lets the callers take a difference for the last point too; it starts out
  // equal, so that difference is 0 unless they adjust it. rgb_resulted must therefore have room
  // for hw_points + 1 entries.
  p->rgb_resulted[hw_points] = p->rgb_resulted[hw_points - 1];

  p->hw_points_num = hw_points;
  p->arr_curve_points[0].offset = 0;
  // Offsets are running sums of the point counts: eight points per region give 0, 8, 16 and so on.
  // The inner check keeps the write of the next offset inside the table when the last region is
  // also the last table entry.
  for (int k = 0; k < regions; ++k) {
    p->arr_curve_points[k].segments_num = seg_distr[k];
    if (k + 1 < MAX_REGIONS_NUMBER)
      p->arr_curve_points[k + 1].offset = p->arr_curve_points[k].offset + (1u << seg_distr[k]);
  }
  return true;
}

// Needs hw_points_num and the sampled points, so it must follow sample_regions. Corner 0 is the
// start of the curve, corner 1 its end.
void set_corner_ys(pwl_params* p) {
  curve_points3& s = p->corner_points[0];
  curve_points3& e = p->corner_points[1];
  const pwl_result_data& first = p->rgb_resulted[0];
  const pwl_result_data& last = p->rgb_resulted[p->hw_points_num - 1];
  s.red.y = first.red;
  s.green.y = first.green;
  s.blue.y = first.blue;
  e.red.y = last.red;
  e.green.y = last.green;
  e.blue.y = last.blue;
}

// (1 - end y) / (reach - end x) per channel: the curve goes on to 1 at x =
// reach.
void set_end_slopes_to(curve_points3& e, fixed31_32 reach) {
  // The reach must differ from the end x, since their difference is the divisor.
  curve_points* c[3] = {&e.red, &e.green, &e.blue};
  for (curve_points* cp : c)
    cp->slope = dc_fixpt_div(dc_fixpt_sub(dc_fixpt_one, cp->y), dc_fixpt_sub(reach, cp->x));
}

}  // namespace

// Samples the function, sets the corners, takes differences and converts the result to register
// values. False means a null record, a null or bypass function, or samples beyond the table.
// fixpoint selects the number format of the point registers: fixed point for the packed shaper
// words, custom floats otherwise.
bool cm3_helper_curve_to_pwl(const dc_transfer_func* output_tf, pwl_params* lut_params, bool fixpoint) {
  // A refused curve leaves a cleared record, never the previous one.
  if (!lut_params) return false;
  memset(lut_params, 0, sizeof(*lut_params));
  if (!output_tf || output_tf->type == TF_TYPE_BYPASS) return false;

  s32 seg_distr[MAX_REGIONS_NUMBER];
  int regions, region_start, region_end;
  const dc_transfer_func_predefined tf = output_tf->tf;
  // These three curves get 32 equal regions of 8 points, from 2^-25 to 2^7, 256 points in all.
  if (tf == TRANSFER_FUNCTION_PQ || tf == TRANSFER_FUNCTION_HLG || tf == TRANSFER_FUNCTION_GAMMA22) {
    regions = 32;
    for (int k = 0; k < regions; ++k) seg_distr[k] = 3;
    region_start = -25;
    region_end = 7;
  } else {
    // Other curves run from 2^-10 to 2^1 with 8 + 9 * 16 + 2 = 154 points. Most detail goes to the
    // nine regions from 2^-9 up to 1; the range from 1 to 2 gets only two points.
    regions = 11;
    seg_distr[0] = 3;
    for (int k = 1; k < 10; ++k) seg_distr[k] = 4;
    seg_distr[10] = 1;
    region_start = -10;
    region_end = 1;
  }
  // Marks the unused regions. sample_regions stops at the region count, so the -1 is not used as a
  // shift.
  for (int k = regions; k < MAX_REGIONS_NUMBER; ++k) seg_distr[k] = -1;

  if (!sample_regions(output_tf, lut_params, seg_distr, regions, region_start, region_end)) return false;

  curve_points3& s = lut_params->corner_points[0];
  curve_points3& e = lut_params->corner_points[1];
  const fixed31_32 x_start = pow2_by_exp(region_start);
  const fixed31_32 x_end = pow2_by_exp(region_end);
  s.red.x = s.green.x = s.blue.x = x_start;
  e.red.x = e.green.x = e.blue.x = x_end;
  set_corner_ys(lut_params);
  // The slope of the straight line from the origin to the first point, which covers inputs below
  // the first region.
  s.red.slope = dc_fixpt_div(s.red.y, s.red.x);
  s.green.slope = dc_fixpt_div(s.green.y, s.green.x);
  s.blue.slope = dc_fixpt_div(s.blue.y, s.blue.x);
  // By default the curve is flat past its end; only HLG and PQ replace this.
  e.red.slope = e.green.slope = e.blue.slope = dc_fixpt_zero;
  if (tf == TRANSFER_FUNCTION_HLG)
    set_end_slopes_to(e, dc_fixpt_from_fraction(25, 2));
  else if (tf == TRANSFER_FUNCTION_PQ)
    set_end_slopes_to(e, dc_fixpt_from_int(125));

  const u32 n = lut_params->hw_points_num;
  pwl_result_data* rgb = lut_params->rgb_resulted;
  // Runs upwards, because the repair at the end uses the difference that the previous round
  // stored.
  for (u32 i = 0; i < n; ++i) {
    pwl_result_data& cur = rgb[i];
    pwl_result_data& next = rgb[i + 1];
    // True for the last two points only. Say the point before the last is 0.90, the difference
    // before it 0.02 and the last point 0.85: the last becomes 0.90 + 0.02 = 0.92. In the next
    // round the extra point, still 0.85, becomes 0.92 + 0.02 = 0.94, so the final difference is
    // 0.02.
    if (i + 2 >= n && i > 0) {
      // Keep the end of the curve rising.
      const pwl_result_data& prev = rgb[i - 1];
      if (dc_fixpt_lt(next.red, cur.red)) next.red = dc_fixpt_add(cur.red, prev.delta_red);
      if (dc_fixpt_lt(next.green, cur.green)) next.green = dc_fixpt_add(cur.green, prev.delta_green);
      if (dc_fixpt_lt(next.blue, cur.blue)) next.blue = dc_fixpt_add(cur.blue, prev.delta_blue);
    }
    cur.delta_red = dc_fixpt_sub(next.red, cur.red);
    cur.delta_green = dc_fixpt_sub(next.green, cur.green);
    cur.delta_blue = dc_fixpt_sub(next.blue, cur.blue);
    // 14 bits for the value and 10 for the difference, the widths that
    // cm3_helper_program_shaper_data packs into one word. Without fixpoint these fields are filled
    // by the custom-float conversion below.
    if (fixpoint) {
      cur.red_reg = dc_fixpt_clamp_u0d14(cur.red);
      cur.green_reg = dc_fixpt_clamp_u0d14(cur.green);
      cur.blue_reg = dc_fixpt_clamp_u0d14(cur.blue);
      cur.delta_red_reg = dc_fixpt_clamp_u0d10(cur.delta_red);
      cur.delta_green_reg = dc_fixpt_clamp_u0d10(cur.delta_green);
      cur.delta_blue_reg = dc_fixpt_clamp_u0d10(cur.delta_blue);
    }
  }

  // A failed conversion has been logged; the curve is still handed out.
  cm3_helper_convert_to_custom_float(rgb, lut_params->corner_points, n, fixpoint);
  return true;
}

// Covers only inputs up to 1: 12 regions of 16 points from 2^-12 to 2^0, 192 points. The register
// values are custom floats here, with no fixed-point variant.
bool cm3_helper_degamma_curve_to_pwl(const dc_transfer_func* output_tf, pwl_params* lut_params) {
  if (!lut_params) return false;
  memset(lut_params, 0, sizeof(*lut_params));
  if (!output_tf || output_tf->type == TF_TYPE_BYPASS) return false;

  constexpr int kRegions = 12;
  s32 seg_distr[MAX_REGIONS_NUMBER];
  for (int k = 0; k < MAX_REGIONS_NUMBER; ++k) seg_distr[k] = k < kRegions ? 4 : -1;
  // Every sample from 208 on is taken in turn; the last slot gets sample 400, the value at exactly
  // 1.
  if (!sample_regions(output_tf, lut_params, seg_distr, kRegions, -12, 0)) return false;

  curve_points3& s = lut_params->corner_points[0];
  curve_points3& e = lut_params->corner_points[1];
  s.red.x = s.green.x = s.blue.x = pow2_exact(-12);
  e.red.x = e.green.x = e.blue.x = dc_fixpt_one;
  set_corner_ys(lut_params);
  // The end x is 1, so the divisor is 125 - 1 = 124. An end value of 0.5 gives a slope of 0.5 /
  // 124, about 0.004.
  if (output_tf->tf == TRANSFER_FUNCTION_PQ) set_end_slopes_to(e, dc_fixpt_from_int(125));

  const u32 n = lut_params->hw_points_num;
  pwl_result_data* rgb = lut_params->rgb_resulted;
  // Never falling: each point up to the one after the last is at least
  // the one before it.
  for (u32 i = 1; i <= n; ++i) {
    rgb[i].red = dc_fixpt_max(rgb[i].red, rgb[i - 1].red);
    rgb[i].green = dc_fixpt_max(rgb[i].green, rgb[i - 1].green);
    rgb[i].blue = dc_fixpt_max(rgb[i].blue, rgb[i - 1].blue);
  }
  // A separate pass after the one above, so that the differences come from the corrected points
  // and cannot be negative.
  for (u32 i = 0; i < n; ++i) {
    rgb[i].delta_red = dc_fixpt_sub(rgb[i + 1].red, rgb[i].red);
    rgb[i].delta_green = dc_fixpt_sub(rgb[i + 1].green, rgb[i].green);
    rgb[i].delta_blue = dc_fixpt_sub(rgb[i + 1].blue, rgb[i].blue);
  }
  cm3_helper_convert_to_custom_float(rgb, lut_params->corner_points, n, false);
  return true;
}

// Converts the two corners and, without fixpoint, the points. It stops at the first value that
// does not convert and returns false, leaving the remaining register fields as they were.
// corner_points must hold two entries, start and end.
bool cm3_helper_convert_to_custom_float(pwl_result_data* rgb_resulted, curve_points3* corner_points,
                                        u32 hw_points_num, bool fixpoint) {
  // Changed twice below. The lambda captures it by reference, so each new mantissa width applies
  // to the conversions after it and their order cannot be shuffled freely.
  custom_float_format fmt{12, 6, false};
  curve_points3& s = corner_points[0];
  curve_points3& e = corner_points[1];
  auto conv = [&](fixed31_32 v, u32* out, int line) {
    if (dcn_convert_to_custom_float(v, &fmt, out)) return true;
    DRM_DEBUG_DRIVER("%s():%d\n", "cm3_helper_convert_to_custom_float", line);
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

  // The end value must use the same format as the points, so it is clamped to 14 fractional bits
  // in fixed-point mode.
  if (fixpoint) {
    e.red.custom_float_y = dc_fixpt_clamp_u0d14(e.red.y);
    e.green.custom_float_y = dc_fixpt_clamp_u0d14(e.green.y);
    e.blue.custom_float_y = dc_fixpt_clamp_u0d14(e.blue.y);
  } else if (!conv(e.red.y, &e.red.custom_float_y, __LINE__) || !conv(e.green.y, &e.green.custom_float_y, __LINE__) ||
             !conv(e.blue.y, &e.blue.custom_float_y, __LINE__)) {
    return false;
  }

  // The end position and end slope take a mantissa two bits shorter than the other values.
  fmt.mantissa_bits = 10;
  if (!conv(e.red.x, &e.red.custom_float_x, __LINE__) || !conv(e.green.x, &e.green.custom_float_x, __LINE__) ||
      !conv(e.blue.x, &e.blue.custom_float_x, __LINE__))
    return false;
  if (!conv(e.red.slope, &e.red.custom_float_slope, __LINE__) ||
      !conv(e.green.slope, &e.green.custom_float_slope, __LINE__) ||
      !conv(e.blue.slope, &e.blue.custom_float_slope, __LINE__))
    return false;

  // In fixed-point mode the caller has already filled the point registers; converting here would
  // overwrite them.
  if (fixpoint || hw_points_num == 0 || !rgb_resulted) return true;

  // Back to the wider mantissa for the points; leaving it at 10 would encode them in the wrong
  // format.
  fmt.mantissa_bits = 12;
  for (u32 i = 0; i < hw_points_num; ++i) {
    pwl_result_data& p = rgb_resulted[i];
    if (!conv(p.red, &p.red_reg, __LINE__) || !conv(p.green, &p.green_reg, __LINE__) ||
        !conv(p.blue, &p.blue_reg, __LINE__) || !conv(p.delta_red, &p.delta_red_reg, __LINE__) ||
        !conv(p.delta_green, &p.delta_green_reg, __LINE__) || !conv(p.delta_blue, &p.delta_blue_reg, __LINE__))
      return false;
  }
  return true;
}

// Writes the corners and the region table, not the points, which go through
// cm3_helper_program_curve_data. The custom-float fields must already have been converted. Each
// write starts from 0, so fields not named in it are cleared.
void cm3_helper_program_curve_registers(const dc_context* ctx, const pwl_params* params,
                                        const curve_register_set* reg) {
  const cm_curve_fields& f = reg->fields;
  const cm_curve_regs& r = reg->regs;
  const curve_points3& s = params->corner_points[0];
  const curve_points3& e = params->corner_points[1];

  generic_reg_set_ex(ctx, r.start_cntl_b, 0, 2, DC_FIELD(f.region_start), s.blue.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);
  generic_reg_set_ex(ctx, r.start_cntl_g, 0, 2, DC_FIELD(f.region_start), s.green.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);
  generic_reg_set_ex(ctx, r.start_cntl_r, 0, 2, DC_FIELD(f.region_start), s.red.custom_float_x,
                     DC_FIELD(f.region_start_segment), 0u);

  generic_reg_set_ex(ctx, r.start_slope_cntl_b, 0, 1, DC_FIELD(f.region_linear_slope), s.blue.custom_float_slope);
  generic_reg_set_ex(ctx, r.start_slope_cntl_g, 0, 1, DC_FIELD(f.region_linear_slope), s.green.custom_float_slope);
  generic_reg_set_ex(ctx, r.start_slope_cntl_r, 0, 1, DC_FIELD(f.region_linear_slope), s.red.custom_float_slope);

  generic_reg_set_ex(ctx, r.start_end_cntl1_b, 0, 1, DC_FIELD(f.region_end_base), e.blue.custom_float_y);
  generic_reg_set_ex(ctx, r.start_end_cntl1_g, 0, 1, DC_FIELD(f.region_end_base), e.green.custom_float_y);
  generic_reg_set_ex(ctx, r.start_end_cntl1_r, 0, 1, DC_FIELD(f.region_end_base), e.red.custom_float_y);

  generic_reg_set_ex(ctx, r.start_end_cntl2_b, 0, 2, DC_FIELD(f.region_end), e.blue.custom_float_x,
                     DC_FIELD(f.region_end_slope), e.blue.custom_float_slope);
  generic_reg_set_ex(ctx, r.start_end_cntl2_g, 0, 2, DC_FIELD(f.region_end), e.green.custom_float_x,
                     DC_FIELD(f.region_end_slope), e.green.custom_float_slope);
  generic_reg_set_ex(ctx, r.start_end_cntl2_r, 0, 2, DC_FIELD(f.region_end), e.red.custom_float_x,
                     DC_FIELD(f.region_end_slope), e.red.custom_float_slope);

  // Two regions per register; a register range longer than the region
  // table stops at its end.
  u32 i = 0;
  // The register at region_start + i holds regions 2i and 2i + 1. With eight points per region,
  // the third register gets offsets 32 and 40 with segment code 3 each. Regions the curve does not
  // use have segment code 0 from the cleared record.
  for (u32 a = r.region_start; a <= r.region_end && 2 * i + 1 < MAX_REGIONS_NUMBER; ++a, ++i) {
    const gamma_curve& c0 = params->arr_curve_points[2 * i];
    const gamma_curve& c1 = params->arr_curve_points[2 * i + 1];
    generic_reg_set_ex(ctx, a, 0, 4, DC_FIELD(f.region0_lut_offset), c0.offset, DC_FIELD(f.region0_num_segments),
                       static_cast<u32>(c0.segments_num), DC_FIELD(f.region1_lut_offset), c1.offset,
                       DC_FIELD(f.region1_num_segments), static_cast<u32>(c1.segments_num));
  }
}

// Compares the converted register values, so channels that differ only below the register
// precision count as equal. The count is capped to stay inside the array, and an empty range is
// equal.
bool cm3_helper_channels_equal(const pwl_result_data* rgb, u32 num) {
  if (num > MAX_NUM_HW_POINTS) num = MAX_NUM_HW_POINTS;
  for (u32 i = 0; i < num; ++i)
    if (rgb[i].red_reg != rgb[i].green_reg || rgb[i].blue_reg != rgb[i].red_reg) return false;
  return true;
}

namespace {

enum curve_channel { kRed, kGreen, kBlue };

u32 value_reg(const pwl_result_data& p, curve_channel c) {
  return c == kRed ? p.red_reg : c == kGreen ? p.green_reg : p.blue_reg;
}

u32 delta_reg(const pwl_result_data& p, curve_channel c) {
  return c == kRed ? p.delta_red_reg : c == kGreen ? p.delta_green_reg : p.delta_blue_reg;
}

// Writes one channel to a single data register over and over, relying on the hardware to advance
// the index. A curve of 256 points takes 257 writes, one of 0 points none.
void write_channel(const dc_context* ctx, const pwl_params* params, u32 num, const cm3_curve_lut_regs* lut,
                   curve_channel c) {
  const pwl_result_data* rgb = params->rgb_resulted;
  for (u32 i = 0; i < num; ++i) generic_reg_set_ex(ctx, lut->data_reg, 0, 1, DC_FIELD(lut->data), value_reg(rgb[i], c));
  // The end value: where the last segment arrives.
  if (num)
    generic_reg_set_ex(ctx, lut->data_reg, 0, 1, DC_FIELD(lut->data),
                       value_reg(rgb[num - 1], c) + delta_reg(rgb[num - 1], c));
}

}  // namespace

void cm3_helper_program_curve_data(const dc_context* ctx, const pwl_params* params, const cm3_curve_lut_regs* lut) {
  // A curve holds at most 256 points; a larger count would read past the
  // record.
  const u32 num = params->hw_points_num < DCN_MAX_HW_POINTS ? params->hw_points_num : DCN_MAX_HW_POINTS;
  // The short path uploads red once for all channels and leaves the write mask alone, so the
  // caller must have enabled all three channels before the call.
  if (cm3_helper_channels_equal(params->rgb_resulted, num)) {
    write_channel(ctx, params, num, lut, kRed);
    return;
  }
  const curve_channel order[3] = {kRed, kGreen, kBlue};
  // Red is bit 2, green bit 1 and blue bit 0. After this path the mask is left at 1, blue only,
  // and the caller has to widen it before the next shared upload.
  const u32 masks[3] = {4, 2, 1};
  for (int k = 0; k < 3; ++k) {
    // The caller sets the index for the first channel; only the later ones are rewound here, and
    // only where the block asks for it.
    if (k > 0 && lut->reset_index_per_channel) generic_reg_set_ex(ctx, lut->index_reg, 0, 1, DC_FIELD(lut->index), 0u);
    generic_reg_update_ex(ctx, lut->write_mask_reg, 1, DC_FIELD(lut->write_mask), masks[k]);
    write_channel(ctx, params, num, lut, order[k]);
  }
}

// Differs from the curve registers above in two ways: there are no slope registers, and the end
// position and end value share one register per channel.
void cm3_helper_program_shaper_registers(const dc_context* ctx, const pwl_params* params,
                                         const curve_register_set* reg) {
  const cm_curve_fields& f = reg->fields;
  const cm_curve_regs& r = reg->regs;
  const curve_points3& s = params->corner_points[0];
  const curve_points3& e = params->corner_points[1];
  const u32 starts[3] = {r.start_cntl_b, r.start_cntl_g, r.start_cntl_r};
  const u32 ends[3] = {r.start_end_cntl1_b, r.start_end_cntl1_g, r.start_end_cntl1_r};
  const curve_points* sc[3] = {&s.blue, &s.green, &s.red};
  const curve_points* ec[3] = {&e.blue, &e.green, &e.red};
  for (int c = 0; c < 3; ++c)
    generic_reg_set_ex(ctx, starts[c], 0, 2, DC_FIELD(f.region_start), sc[c]->custom_float_x,
                       DC_FIELD(f.region_start_segment), 0u);
  for (int c = 0; c < 3; ++c)
    generic_reg_set_ex(ctx, ends[c], 0, 2, DC_FIELD(f.region_end), ec[c]->custom_float_x, DC_FIELD(f.region_end_base),
                       ec[c]->custom_float_y);
  u32 i = 0;
  for (u32 a = r.region_start; a <= r.region_end && 2 * i + 1 < MAX_REGIONS_NUMBER; ++a, ++i) {
    const gamma_curve& c0 = params->arr_curve_points[2 * i];
    const gamma_curve& c1 = params->arr_curve_points[2 * i + 1];
    generic_reg_set_ex(ctx, a, 0, 4, DC_FIELD(f.region0_lut_offset), c0.offset, DC_FIELD(f.region0_num_segments),
                       static_cast<u32>(c0.segments_num), DC_FIELD(f.region1_lut_offset), c1.offset,
                       DC_FIELD(f.region1_num_segments), static_cast<u32>(c1.segments_num));
  }
}

// Expects a curve built with fixpoint set; the masks would cut custom-float values apart.
void cm3_helper_program_shaper_data(const dc_context* ctx, const pwl_params* params, u32 data_reg,
                                    dc_reg_field data) {
  const u32 num = params->hw_points_num < DCN_MAX_HW_POINTS ? params->hw_points_num : DCN_MAX_HW_POINTS;
  for (u32 i = 0; i < num; ++i) {
    const pwl_result_data& p = params->rgb_resulted[i];
    // Value in bits 0 to 13, difference in bits 14 to 23. A value of 0.5 is 0x2000; with a
    // difference of 0x10 the word is 0x2000 | 0x40000 = 0x42000.
    const u32 words[3] = {(p.red_reg & 0x3FFF) | (p.delta_red_reg & 0x3FF) << 14,
                          (p.green_reg & 0x3FFF) | (p.delta_green_reg & 0x3FF) << 14,
                          (p.blue_reg & 0x3FFF) | (p.delta_blue_reg & 0x3FF) << 14};
    // Red, green and blue alternate point by point, so 256 points take 768 writes. No extra end
    // word follows, because the last word already carries its difference.
    for (u32 w : words) generic_reg_set_ex(ctx, data_reg, 0, 1, DC_FIELD(data), w);
  }
}

namespace {

// Packs two neighbouring entries per write, with three writes per pair for red, green and blue.
// The shift by 4 moves a 12-bit value to bits 4 to 15 of its field. next_first is read only when
// the entry count is odd.
void write_3dlut_12bit(const dc_context* ctx, const cm3_3dlut_regs* r, const dc_rgb* lut, u32 entries,
                       const dc_rgb* next_first) {
  for (u32 i = 0; i < entries; i += 2) {
    const dc_rgb& a = lut[i];
    const dc_rgb& b = i + 1 < entries ? lut[i + 1] : *next_first;
    generic_reg_set_ex(ctx, r->data12_reg, 0, 2, DC_FIELD(r->data12_first), a.red << 4, DC_FIELD(r->data12_second),
                       b.red << 4);
    generic_reg_set_ex(ctx, r->data12_reg, 0, 2, DC_FIELD(r->data12_first), a.green << 4,
                       DC_FIELD(r->data12_second), b.green << 4);
    generic_reg_set_ex(ctx, r->data12_reg, 0, 2, DC_FIELD(r->data12_first), a.blue << 4, DC_FIELD(r->data12_second),
                       b.blue << 4);
  }
}

// One word per entry, red in bits 20 to 29, green in 10 to 19 and blue in 0 to 9. The values are
// not masked, so each must fit in 10 bits or it spills into its neighbour.
void write_3dlut_10bit(const dc_context* ctx, const cm3_3dlut_regs* r, const dc_rgb* lut, u32 entries) {
  for (u32 i = 0; i < entries; ++i)
    generic_reg_set_ex(ctx, r->data10_reg, 0, 1, DC_FIELD(r->data10),
                       (lut[i].red << 20) | (lut[i].green << 10) | lut[i].blue);
}

}  // namespace

void cm3_helper_program_3dlut_tables(const dc_context* ctx, const tetrahedral_params* params,
                                     const cm3_3dlut_regs* regs) {
  const dc_rgb* luts[4];
  u32 sizes[4];
  if (params->use_tetrahedral_9) {
    const tetrahedral_9x9x9& t = params->tetrahedral_9;
    luts[0] = t.lut0; luts[1] = t.lut1; luts[2] = t.lut2; luts[3] = t.lut3;
    // The four parts add up to the whole cube: 183 + 3 * 182 = 729 = 9 * 9 * 9.
    sizes[0] = 183; sizes[1] = sizes[2] = sizes[3] = 182;
  } else {
    const tetrahedral_17x17x17& t = params->tetrahedral_17;
    luts[0] = t.lut0; luts[1] = t.lut1; luts[2] = t.lut2; luts[3] = t.lut3;
    // Likewise 1229 + 3 * 1228 = 4913 = 17 * 17 * 17.
    sizes[0] = 1229; sizes[1] = sizes[2] = sizes[3] = 1228;
  }
  for (u32 k = 0; k < 4; ++k) {
    // Selects one sub-table through a one-bit mask, then rewinds the index, then sends the data.
    // Without the rewind a sub-table would start where the previous one stopped.
    generic_reg_update_ex(ctx, regs->write_ctrl_reg, 1, DC_FIELD(regs->subtable_mask), 1u << k);
    generic_reg_set_ex(ctx, regs->index_reg, 0, 1, DC_FIELD(regs->index), 0u);
    if (params->use_12bits)
      // Only the first sub-table is odd; its last pair borrows the next
      // sub-table's first entry.
      write_3dlut_12bit(ctx, regs, luts[k], sizes[k], k < 3 ? &luts[k + 1][0] : &luts[k][0]);
    else
      write_3dlut_10bit(ctx, regs, luts[k], sizes[k]);
  }
}

}  // namespace orv
