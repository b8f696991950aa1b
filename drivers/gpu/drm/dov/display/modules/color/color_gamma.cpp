// The colour module: degamma and regamma curves at the 513 x points that
// the display blocks program, from predefined curves (sRGB, BT.709, gamma
// powers, PQ, HLG, linear) or user gamma ramps.  All arithmetic is 31.32
// fixed point.
#include "drivers/gpu/drm/dov/display/modules/color/color_gamma.h"

#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

// The break-point line of a failing function.
#define COLOR_BREAK() DRM_DEBUG_DRIVER("%s():%d\n", __func__, __LINE__)

namespace orv {

namespace {

// Curves are computed at points 0..MAX_HW_POINTS; work arrays hold three
// more entries.
constexpr u32 kCurveEntries = MAX_HW_POINTS + 3;
// A user ramp's points: its entries and three beyond the last.
constexpr u32 kExtraUserPoints = 3;

// One entry of a user ramp, or of the axis the ramp is looked up on. Both arrays are indexed
// alike: entry i of the axis is the position at which entry i of the ramp applies.
struct pwl_float_data {
  fixed31_32 r, g, b;
};

// One point of a computed curve, indexed like coordinates_x. The curve arrays come zeroed from
// kvcalloc, and several builders rely on that for the points they do not write.
struct pwl_float_data_ex {
  fixed31_32 r, g, b;
  fixed31_32 delta_r, delta_g, delta_b;  // not used by this module
};

// Tells how a point's y lies relative to the user axis. Only the middle position is interpolated;
// the other two give a fixed mapped value.
enum hw_point_position : u32 {
  HW_POINT_POSITION_MIDDLE = 0,
  HW_POINT_POSITION_LEFT = 1,
  HW_POINT_POSITION_RIGHT = 2,
};

// Where one curve point lands on the user axis. In the middle position coeff is the fraction of
// the way from left_index to right_index, 0 to 1. The left and right positions store 0 and 2
// there, which calculate_mapped_value does not read.
struct gamma_point {
  s32 left_index;
  s32 right_index;
  hw_point_position pos;
  fixed31_32 coeff;
};

struct pixel_gamma_point {
  gamma_point r, g, b;
};

enum channel_name : int {
  CHANNEL_NAME_RED = 0,
  CHANNEL_NAME_GREEN = 1,
  CHANNEL_NAME_BLUE = 2,
};

// Curve parameters as fixed-point numbers, one array slot per channel in the order red, green,
// blue. The curve is a line of slope a1 up to a0, then (1 + a3) * x^(1/user_gamma) - a2.
struct gamma_coefficients {
  fixed31_32 a0[3], a1[3], a2[3], a3[3], user_gamma[3];
};

inline fixed31_32& channel_of(pwl_float_data& p, channel_name ch) { return ch == CHANNEL_NAME_RED ? p.r : ch == CHANNEL_NAME_GREEN ? p.g : p.b; }
inline const fixed31_32& channel_of(const pwl_float_data& p, channel_name ch) {
  return ch == CHANNEL_NAME_RED ? p.r : ch == CHANNEL_NAME_GREEN ? p.g : p.b;
}
// Reads the scratch y that coordinates_x carries beside each x. The values are whatever the last
// copy or encoding pass stored, so that pass has to come first.
inline const fixed31_32& regamma_y(const hw_x_point& p, channel_name ch) {
  return ch == CHANNEL_NAME_RED ? p.regamma_y_red : ch == CHANNEL_NAME_GREEN ? p.regamma_y_green : p.regamma_y_blue;
}
inline gamma_point& point_of(pixel_gamma_point& p, channel_name ch) { return ch == CHANNEL_NAME_RED ? p.r : ch == CHANNEL_NAME_GREEN ? p.g : p.b; }
inline const fixed31_32* ramp_channel(const dc_gamma* ramp, channel_name ch) {
  return ch == CHANNEL_NAME_RED ? ramp->entries.red : ch == CHANNEL_NAME_GREEN ? ramp->entries.green : ramp->entries.blue;
}
inline fixed31_32* points_channel(dc_transfer_func_distributed_points* pts, channel_name ch) {
  return ch == CHANNEL_NAME_RED ? pts->red : ch == CHANNEL_NAME_GREEN ? pts->green : pts->blue;
}

constexpr channel_name kChannels[3] = {CHANNEL_NAME_RED, CHANNEL_NAME_GREEN, CHANNEL_NAME_BLUE};

// ---- coefficients and the power curves -----------------------------------

struct curve_numbers {
  s64 a0, a1, a2, a3, gamma;  // a0 / 10^7, the others / 1000
};

// Fills all three channels with the same numbers for a predefined curve, or returns false with the
// output untouched. For sRGB, 31308 / 10^7 gives a0 = 0.0031308 and 12920 / 1000 gives a1 = 12.92.
// The plain gamma curves have a0 to a3 all 0, which leaves no linear segment.
bool build_coefficients(gamma_coefficients* coefficients, dc_transfer_func_predefined tf) {
  curve_numbers n;
  switch (tf) {
    case TRANSFER_FUNCTION_SRGB: n = {31308, 12920, 55, 55, 2400}; break;
    case TRANSFER_FUNCTION_BT709: n = {180000, 4500, 99, 99, 2200}; break;
    case TRANSFER_FUNCTION_GAMMA22: n = {0, 0, 0, 0, 2200}; break;
    case TRANSFER_FUNCTION_GAMMA24: n = {0, 0, 0, 0, 2400}; break;
    case TRANSFER_FUNCTION_GAMMA26: n = {0, 0, 0, 0, 2600}; break;
    default: return false;
  }
  for (int i = 0; i < 3; ++i) {
    coefficients->a0[i] = dc_fixpt_from_fraction(n.a0, 10000000);
    coefficients->a1[i] = dc_fixpt_from_fraction(n.a1, 1000);
    coefficients->a2[i] = dc_fixpt_from_fraction(n.a2, 1000);
    coefficients->a3[i] = dc_fixpt_from_fraction(n.a3, 1000);
    coefficients->user_gamma[i] = dc_fixpt_from_fraction(n.gamma, 1000);
  }
  return true;
}

// Inverse of translate_from_linear_space: encoded value in, linear value out. For sRGB the linear
// segment ends at a0 * a1 = 0.04045, and an arg of 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about
// 0.214. Negative args mirror the positive curve.
fixed31_32 translate_to_linear_space(fixed31_32 arg, fixed31_32 a0, fixed31_32 a1, fixed31_32 a2, fixed31_32 a3,
                                     fixed31_32 gamma) {
  const fixed31_32 linear = dc_fixpt_mul(a0, a1);
  // This test has to precede the division by a1. For a plain gamma curve a1 and linear are both 0,
  // so an arg of 0 or less leaves here and a positive arg goes on to the power, and the division
  // is never reached with a zero divisor.
  if (dc_fixpt_le(arg, dc_fixpt_neg(linear)))
    return dc_fixpt_neg(dc_fixpt_pow(dc_fixpt_div(dc_fixpt_sub(a2, arg), dc_fixpt_add(dc_fixpt_one, a3)), gamma));
  if (dc_fixpt_le(arg, linear)) return dc_fixpt_div(arg, a1);
  return dc_fixpt_pow(dc_fixpt_div(dc_fixpt_add(a2, arg), dc_fixpt_add(dc_fixpt_one, a3)), gamma);
}

// Linear value in, encoded value out, limited to 1 for an arg of 1 or more. With the cache on,
// calls must come for one channel and in ascending x order over coordinates_x, because the cached
// value is assumed to belong to exactly half of the current arg. A buffer_index of -1 turns the
// cache off.
fixed31_32 translate_from_linear_space(fixed31_32 arg, fixed31_32 a0, fixed31_32 a1, fixed31_32 a2, fixed31_32 a3,
                                       fixed31_32 gamma, calculate_buffer* cal_buffer) {
  if (dc_fixpt_le(dc_fixpt_one, arg)) return dc_fixpt_one;
  // Linear segment: for sRGB, 0.002 gives 0.002 * 12.92 = 0.02584. Returning here leaves
  // buffer_index alone, so index 0 is the first point on the power part. The cache still lines up,
  // since x doubles every NUM_PTS_IN_REGION points wherever the counting starts.
  if (dc_fixpt_lt(dc_fixpt_neg(a0), arg) && dc_fixpt_lt(arg, a0)) return dc_fixpt_mul(arg, a1);
  const fixed31_32 one_plus_a3 = dc_fixpt_add(dc_fixpt_one, a3);
  // The negative side mirrors the power curve. It negates arg before the power because
  // dc_fixpt_pow takes a logarithm, which needs a positive base. With an a0 of 0, an arg of 0 also
  // comes here and gives a2.
  if (dc_fixpt_le(arg, dc_fixpt_neg(a0)))
    return dc_fixpt_sub(a2, dc_fixpt_mul(one_plus_a3, dc_fixpt_pow(dc_fixpt_neg(arg), dc_fixpt_recip(gamma))));

  // x^(1/gamma) at 2x is 2^(1/gamma) times its value at x: one region up
  // from a cached point only a multiplication is needed.
  const int index = cal_buffer->buffer_index;
  // The factor depends on gamma, so it is worked out again whenever a new curve starts at index 0.
  if (index == 0) cal_buffer->gamma_of_2 = dc_fixpt_pow(dc_fixpt_from_int(2), dc_fixpt_recip(gamma));
  fixed31_32 p;
  // The first region has no cached predecessor and is computed in full, as is each call with the
  // cache off, where index is -1. Indices 224 to 239 are also computed in full, which replaces all
  // 16 cached values and stops the rounding errors of repeated multiplication from building up
  // further.
  if (index < NUM_PTS_IN_REGION || (index >= 224 && index <= 239))
    p = dc_fixpt_pow(arg, dc_fixpt_recip(gamma));
  else
    p = dc_fixpt_mul(cal_buffer->gamma_of_2, cal_buffer->buffer[index % NUM_PTS_IN_REGION]);
  // The slot just read is overwritten with the new value, so the buffer holds the latest
  // NUM_PTS_IN_REGION powers. p is stored before the scaling by 1 + a3 and the offset a2, because
  // only the bare power has the doubling property.
  if (index != -1) {
    cal_buffer->buffer[index % NUM_PTS_IN_REGION] = p;
    cal_buffer->buffer_index++;
  }
  return dc_fixpt_sub(dc_fixpt_mul(one_plus_a3, p), a2);
}

fixed31_32 translate_from_linear_space_ex(fixed31_32 arg, const gamma_coefficients* c, int channel,
                                          calculate_buffer* cal_buffer) {
  return translate_from_linear_space(arg, c->a0[channel], c->a1[channel], c->a2[channel], c->a3[channel],
                                     c->user_gamma[channel], cal_buffer);
}

fixed31_32 translate_to_linear_space_ex(fixed31_32 arg, const gamma_coefficients* c, int channel) {
  return translate_to_linear_space(arg, c->a0[channel], c->a1[channel], c->a2[channel], c->a3[channel],
                                   c->user_gamma[channel]);
}

// The regamma power curve of tf at points 0..hw_points; false (curve left
// as it is) for a tf without coefficients.
bool build_regamma(pwl_float_data_ex* rgb, u32 hw_points, dc_transfer_func_predefined tf, calculate_buffer* cal_buffer) {
  gamma_coefficients coefficients;
  if (!build_coefficients(&coefficients, tf)) return false;
  // A fresh cache for this curve: values left by a curve with another gamma must not be multiplied
  // into this one.
  memset(cal_buffer->buffer, 0, sizeof(cal_buffer->buffer));
  cal_buffer->buffer_index = 0;
  for (u32 i = 0; i <= hw_points; ++i) {
    // Only red is computed and then copied. Computing each channel here would advance buffer_index
    // three times per point and break the pairing of x with its half.
    rgb[i].r = translate_from_linear_space_ex(coordinates_x[i].x, &coefficients, 0, cal_buffer);
    rgb[i].g = rgb[i].r;
    rgb[i].b = rgb[i].r;
  }
  // Leaves the cache off, so a later call outside a sequential pass computes its power directly
  // and does not pick up this curve's values.
  cal_buffer->buffer_index = -1;
  return true;
}

// The degamma power curve: 0 below 2^-12, the curve up to just below 1, 1
// from there.
bool build_degamma(pwl_float_data_ex* curve, u32 hw_points, dc_transfer_func_predefined tf) {
  // With 16 points per doubling, the 192 points from kBegin to kEnd cover the 12 doublings from
  // 2^-12 to 1.
  gamma_coefficients coefficients;
  if (!build_coefficients(&coefficients, tf)) return false;
  constexpr u32 kBegin = 208;  // x = 2^-12
  constexpr u32 kEnd = 400;    // x = 1
  for (u32 i = 0; i <= hw_points; ++i) {
    fixed31_32 y;
    if (i < kBegin)
      y = dc_fixpt_zero;
    else if (i < kEnd)
      y = translate_to_linear_space_ex(coordinates_x[i].x, &coefficients, 0);
    else
      y = dc_fixpt_one;
    curve[i].r = curve[i].g = curve[i].b = y;
  }
  return true;
}

// ---- PQ and HLG ----------------------------------------------------------

struct pq_constants {
  fixed31_32 m1, m2, c1, c2, c3;
};

// The PQ constants of SMPTE ST 2084. They satisfy c1 = c3 - c2 + 1 (18.6875 - 18.8515625 + 1 =
// 0.8359375), which makes an input of 1 map to 1 in both directions.
pq_constants pq_numbers() {
  return {dc_fixpt_from_fraction(159301758, 1000000000), dc_fixpt_from_fraction(7884375, 100000),
          dc_fixpt_from_fraction(8359375, 10000000), dc_fixpt_from_fraction(188515625, 10000000),
          dc_fixpt_from_fraction(186875, 10000)};
}

// 80 nits on the PQ scale of 10,000.
fixed31_32 pq_80_nit_scale() { return dc_fixpt_from_fraction(80, 10000); }

// Fills the shared encode table for a reference white of 80 nits, where x = 1 stands for 80 nits
// and x = 125 for the full 10,000. Points below index 32, where x is under 2^-23, are taken as 0.
void precompute_pq_table() {
  fixed31_32* table = mod_color_table(PQ_TABLE_ENCODE);
  const fixed31_32 scale = pq_80_nit_scale();
  for (int i = 0; i < 32; ++i) table[i] = dc_fixpt_zero;
  for (int i = 32; i <= MAX_HW_POINTS; ++i) table[i] = compute_pq_encode(dc_fixpt_mul(coordinates_x[i].x, scale));
}

// Fills the shared decode table in units of 80 nits: decoding gives 1 for 10,000 nits, and 10,000
// / 80 = 125. The encoded range ends at x = 1, index 400, so the points above it repeat that
// value.
void precompute_de_pq_table() {
  fixed31_32* table = mod_color_table(PQ_TABLE_DECODE);
  for (int i = 0; i <= 208; ++i) table[i] = dc_fixpt_zero;
  for (int i = 209; i <= 400; ++i) table[i] = dc_fixpt_mul_int(compute_pq_decode(coordinates_x[i].x), 125);
  for (int i = 401; i <= MAX_HW_POINTS; ++i) table[i] = table[400];
}

// PQ regamma curve for x = 1 at sdr_white_level nits: a level of 200 makes the scale 0.02. Points
// 0 to 31 are not written, so rgb must arrive zeroed there.
void build_pq(pwl_float_data_ex* rgb, u32 hw_points, u32 sdr_white_level) {
  const fixed31_32 scale = dc_fixpt_from_fraction(sdr_white_level, 10000);
  const bool table_level = sdr_white_level == 80;
  // The table holds the curve for a level of 80 only, so other levels compute each point. It is
  // filled on first use and marked ready only after the fill.
  if (table_level && !mod_color_table_ready(PQ_TABLE_ENCODE)) {
    precompute_pq_table();
    mod_color_set_table_ready(PQ_TABLE_ENCODE, true);
  }
  const fixed31_32* table = mod_color_table(PQ_TABLE_ENCODE);
  for (u32 i = 32; i <= hw_points; ++i) {
    fixed31_32 y = table_level ? table[i] : compute_pq_encode(dc_fixpt_mul(coordinates_x[i].x, scale));
    // At a level of 80 the last point, x = 128, gives 128 * 0.008 = 1.024 and so encodes to
    // slightly more than 1. The limit brings it back.
    y = dc_fixpt_clamp(y, dc_fixpt_zero, dc_fixpt_one);
    rgb[i].r = rgb[i].g = rgb[i].b = y;
  }
}

// PQ degamma curve, copied from a table that is built on first use. The result runs up to 125, not
// 1, so callers that want the high range must not clamp it to the unit interval.
void build_de_pq(pwl_float_data_ex* curve, u32 hw_points) {
  if (!mod_color_table_ready(PQ_TABLE_DECODE)) {
    precompute_de_pq_table();
    mod_color_set_table_ready(PQ_TABLE_DECODE, true);
  }
  const fixed31_32* table = mod_color_table(PQ_TABLE_DECODE);
  const fixed31_32 top = dc_fixpt_from_int(125);
  for (u32 i = 0; i <= hw_points; ++i) {
    const fixed31_32 y = dc_fixpt_clamp(table[i], dc_fixpt_zero, top);
    curve[i].r = curve[i].g = curve[i].b = y;
  }
}

struct hlg_constants {
  fixed31_32 a, b, c;
};

// Constants of the HLG curve, with b = 1 - 4a. They make the square-root and logarithmic parts
// meet at one twelfth, where both give 0.5.
hlg_constants hlg_numbers() {
  return {dc_fixpt_from_fraction(17883277, 100000000), dc_fixpt_from_fraction(28466892, 100000000),
          dc_fixpt_from_fraction(55991073, 100000000)};
}

// HLG encoding with x = 1 at 80 nits on a scale of 1000. At x = 1, s is 0.08, below one twelfth,
// and y = sqrt(0.24), about 0.49. At x = 12.5, s is 1 and y reaches 1. Larger x goes above 1 and
// is not limited here.
void build_hlg_regamma(pwl_float_data_ex* rgb, u32 hw_points) {
  const hlg_constants k = hlg_numbers();
  const fixed31_32 scale = dc_fixpt_from_fraction(80, 1000);
  const fixed31_32 twelfth = dc_fixpt_from_fraction(1, 12);
  for (u32 i = 0; i <= hw_points; ++i) {
    const fixed31_32 s = dc_fixpt_mul(coordinates_x[i].x, scale);
    fixed31_32 y;
    if (dc_fixpt_lt(s, twelfth))
      y = dc_fixpt_pow(dc_fixpt_mul_int(s, 3), dc_fixpt_half);
    else
      y = dc_fixpt_add(dc_fixpt_mul(k.a, dc_fixpt_log(dc_fixpt_sub(dc_fixpt_mul_int(s, 12), k.b))), k.c);
    rgb[i].r = rgb[i].g = rgb[i].b = y;
  }
}

// Inverse of the HLG encoding, with the result in units of 80 nits, hence the scale of 12.5. Both
// branches give one twelfth at x = 0.5, so the curve is continuous there, with y about 1.04.
// Nothing here limits y to 1.
void build_hlg_degamma(pwl_float_data_ex* curve, u32 hw_points) {
  const hlg_constants k = hlg_numbers();
  const fixed31_32 scale = dc_fixpt_from_fraction(1000, 80);
  // Past x of about 4 the exponential leaves the fixed-point range; the
  // curve is far above 1 there and stays at that level.
  const fixed31_32 top_exponent = dc_fixpt_from_int(20);
  for (u32 i = 0; i <= hw_points; ++i) {
    const fixed31_32 x = coordinates_x[i].x;
    fixed31_32 v;
    if (dc_fixpt_le(dc_fixpt_half, x)) {
      // At the cap, e^20 is about 4.85 * 10^8. Dividing by 12 and multiplying by 12.5 gives about
      // 5.05 * 10^8, still below the 2^31 limit of the format; an exponent of 22 would already
      // exceed it.
      const fixed31_32 e = dc_fixpt_min(dc_fixpt_div(dc_fixpt_sub(x, k.c), k.a), top_exponent);
      v = dc_fixpt_div_int(dc_fixpt_add(dc_fixpt_exp(e), k.b), 12);
    } else {
      v = dc_fixpt_div_int(dc_fixpt_sqr(x), 3);
    }
    const fixed31_32 y = dc_fixpt_mul(v, scale);
    curve[i].r = curve[i].g = curve[i].b = y;
  }
}

// The identity curve, which rises to 128 at the last point. Any limit to 1 is up to the caller.
void build_linear(pwl_float_data_ex* curve, u32 hw_points) {
  for (u32 i = 0; i <= hw_points; ++i) curve[i].r = curve[i].g = curve[i].b = coordinates_x[i].x;
}

// ---- user ramps ----------------------------------------------------------

// A ramp whose entries feed user points must have some, and no more than
// its tables hold.
bool ramp_entries_usable(const dc_gamma* ramp) {
  // Zero entries would make the later points[n - 1] index before the array. This case is reported
  // with a warning, while too large a count is refused without one.
  if (WARN_ON(ramp->num_entries == 0)) return false;
  return ramp->num_entries <= GAMMA_MAX_ENTRIES;
}

// Continues the ramp past its end with 1.5, 2 and 2.5 times the last entry. The array must have
// room for n + 3 entries, and n must be at least 1.
void add_extra_points(pwl_float_data* points, u32 n) {
  const fixed31_32 three_halves = dc_fixpt_from_fraction(3, 2);
  const fixed31_32 five_halves = dc_fixpt_from_fraction(5, 2);
  for (channel_name ch : kChannels) {
    const fixed31_32 last = channel_of(points[n - 1], ch);
    channel_of(points[n], ch) = dc_fixpt_mul(last, three_halves);
    channel_of(points[n + 1], ch) = dc_fixpt_mul_int(last, 2);
    channel_of(points[n + 2], ch) = dc_fixpt_mul(last, five_halves);
  }
}

// A 256-entry ramp of 16-bit values: entries over 0xFF00 mean the full
// 16-bit scale.
void scale_user_ramp(const dc_gamma* ramp, pwl_float_data* points) {
  const u32 n = ramp->num_entries;
  const fixed31_32 os_max = dc_fixpt_from_int(0xFF00);
  int scaler = 0xFF00;
  for (u32 i = 0; i < n; ++i) {
    // A single entry above 0xFF00 in any channel switches the whole ramp, so the channels stay in
    // proportion. An entry of 0x8000 becomes 32768 / 65280, about 0.502, on the smaller scale and
    // about 0.5 on the larger.
    if (dc_fixpt_lt(os_max, ramp->entries.red[i]) || dc_fixpt_lt(os_max, ramp->entries.green[i]) ||
        dc_fixpt_lt(os_max, ramp->entries.blue[i])) {
      scaler = 0xFFFF;
      break;
    }
  }
  for (u32 i = 0; i < n; ++i) {
    points[i].r = dc_fixpt_div_int(ramp->entries.red[i], scaler);
    points[i].g = dc_fixpt_div_int(ramp->entries.green[i], scaler);
    points[i].b = dc_fixpt_div_int(ramp->entries.blue[i], scaler);
  }
  add_extra_points(points, n);
}

// Float and custom ramps hold their values already normalised.
void copy_user_ramp(const dc_gamma* ramp, pwl_float_data* points) {
  const u32 n = ramp->num_entries;
  for (u32 i = 0; i < n; ++i) {
    points[i].r = ramp->entries.red[i];
    points[i].g = ramp->entries.green[i];
    points[i].b = ramp->entries.blue[i];
  }
  add_extra_points(points, n);
}

// Spaces the ramp's n entries evenly over 0 to 1: with 256 entries, entry 1 sits at 1/255 and
// entry 255 at 1.
void build_user_axis_points(const dc_gamma* ramp, pwl_float_data* axis) {
  const u32 n = ramp->num_entries;
  for (u32 i = 0; i < n; ++i) {
    axis[i].r = dc_fixpt_from_fraction(i, n - 1);
    axis[i].g = axis[i].r;
    axis[i].b = axis[i].r;
  }
  const fixed31_32 last = axis[n - 1].r;
  // The last entry is 1, so these three are 2/3, 1/2 and 2/5, in falling order. No y can lie
  // between such neighbours, so a y above 1 runs on to the final entry and is classed as right.
  const fixed31_32 beyond[3] = {dc_fixpt_div(last, dc_fixpt_from_fraction(3, 2)), dc_fixpt_div_int(last, 2),
                                dc_fixpt_div(last, dc_fixpt_from_fraction(5, 2))};
  for (u32 k = 0; k < kExtraUserPoints; ++k) axis[n + k].r = axis[n + k].g = axis[n + k].b = beyond[k];
}

// Stores the ideal curve in the shared coordinates_x, where the mapping worker reads it. It copies
// one entry past hw_points, so rgb needs at least hw_points + 2 entries; the builders do not write
// that last one, which keeps its zero from the allocation.
void copy_rgb_regamma_to_coordinates_x(u32 hw_points, const pwl_float_data_ex* rgb) {
  for (u32 i = 0; i <= hw_points + 1; ++i) {
    coordinates_x[i].regamma_y_red = rgb[i].r;
    coordinates_x[i].regamma_y_green = rgb[i].g;
    coordinates_x[i].regamma_y_blue = rgb[i].b;
  }
}

// Where each point's y falls on the user axis: between two axis points
// (middle), before the first (left) or past the last (right).
bool build_custom_gamma_mapping_coefficients_worker(pixel_gamma_point* coeff, const pwl_float_data* axis,
                                                    channel_name channel, u32 number_of_points, u32 hw_points) {
  const s32 last = static_cast<s32>(number_of_points) - 1;
  // Each point searches the axis from the start, and the first matching interval wins. On a
  // 256-entry axis, y = 0.5 falls between entries 127 and 128 with a coeff of about 0.5. A y equal
  // to an inner entry is matched as the right end of the interval before it, with a coeff of 1.
  for (u32 i = 0; i <= hw_points; ++i) {
    const fixed31_32 y = regamma_y(coordinates_x[i], channel);
    gamma_point& point = point_of(coeff[i], channel);
    bool found = false;
    s32 index_left = 0, index_right = 0;
    hw_point_position pos = HW_POINT_POSITION_MIDDLE;
    for (s32 j = 0; j <= last; ++j) {
      const fixed31_32 left = channel_of(axis[j], channel);
      // The last entry has no right neighbour and is paired with itself, which keeps the read
      // inside the axis.
      const fixed31_32 right = channel_of(axis[j == last ? last : j + 1], channel);
      if (dc_fixpt_le(left, y) && dc_fixpt_le(y, right)) {
        index_left = j;
        index_right = j + 1 < last ? j + 1 : last;
        pos = HW_POINT_POSITION_MIDDLE;
        found = true;
        break;
      }
      // Reached only when y lies below the first axis entry, as an equal y has already matched the
      // interval test.
      if (j == 0 && dc_fixpt_le(y, left)) {
        index_left = index_right = 0;
        pos = HW_POINT_POSITION_LEFT;
        found = true;
        break;
      }
      if (j == last && dc_fixpt_le(right, y)) {
        index_left = index_right = last;
        pos = HW_POINT_POSITION_RIGHT;
        found = true;
        break;
      }
    }
    if (!found || index_left > last || index_right > last) {
      COLOR_BREAK();
      return false;
    }
    point.left_index = index_left;
    point.right_index = index_right;
    point.pos = pos;
    if (pos == HW_POINT_POSITION_MIDDLE)
      point.coeff = dc_fixpt_div(dc_fixpt_sub(y, channel_of(axis[index_left], channel)),
                                 dc_fixpt_sub(channel_of(axis[index_right], channel), channel_of(axis[index_left], channel)));
    else if (pos == HW_POINT_POSITION_LEFT)
      point.coeff = dc_fixpt_zero;
    else
      point.coeff = dc_fixpt_from_int(2);
  }
  return true;
}

// Turns a stored position into a ramp value: lo + coeff * (hi - lo) in the middle, 1 on the right.
// max_index is the last valid index of rgb, extra points included, and an index outside it gives 0
// and a log line.
fixed31_32 calculate_mapped_value(const pwl_float_data* rgb, pixel_gamma_point* coeff, channel_name channel,
                                  u32 max_index) {
  const gamma_point& point = point_of(*coeff, channel);
  const s32 top = static_cast<s32>(max_index);
  if (point.left_index < 0 || point.left_index > top || point.right_index < 0 || point.right_index > top) {
    COLOR_BREAK();
    return dc_fixpt_zero;
  }
  switch (point.pos) {
    case HW_POINT_POSITION_MIDDLE: {
      const fixed31_32 lo = channel_of(rgb[point.left_index], channel);
      const fixed31_32 hi = channel_of(rgb[point.right_index], channel);
      return dc_fixpt_add(lo, dc_fixpt_mul(point.coeff, dc_fixpt_sub(hi, lo)));
    }
    case HW_POINT_POSITION_RIGHT:
      return dc_fixpt_one;
    // The left position has no case of its own: it ends here, with a log line and a value of 0.
    default:
      COLOR_BREAK();
      return dc_fixpt_zero;
  }
}

void clamp_curve_to_unit(dc_transfer_func_distributed_points* pts, u32 hw_points) {
  for (channel_name ch : kChannels) {
    fixed31_32* y = points_channel(pts, ch);
    for (u32 i = 0; i <= hw_points; ++i) y[i] = dc_fixpt_clamp(y[i], dc_fixpt_zero, dc_fixpt_one);
  }
}

// The ideal curve into the distributed points, through the user ramp when
// mapping; a point the axis cannot place ends the mapping (logged) and the
// points keep what they held.
void map_curve_through_user_ramp(const dc_gamma* ramp, pixel_gamma_point* coeff, const pwl_float_data* rgb_user,
                                 const pwl_float_data* axis, const pwl_float_data_ex* rgb_regamma, u32 hw_points,
                                 dc_transfer_func_distributed_points* tf_pts, bool map_user_ramp, bool do_clamping) {
  if (map_user_ramp && ramp) {
    // The worker gets a count, n + 3, while calculate_mapped_value gets the last index, n + 2.
    // Both describe the same arrays and have to change together.
    const u32 n = ramp->num_entries;
    copy_rgb_regamma_to_coordinates_x(hw_points, rgb_regamma);
    // All three channels are placed before any output is written, so a failure in one cannot leave
    // the points partly mapped.
    for (channel_name ch : kChannels)
      if (!build_custom_gamma_mapping_coefficients_worker(coeff, axis, ch, n + kExtraUserPoints, hw_points)) return;
    for (u32 i = 0; i <= hw_points; ++i) {
      tf_pts->red[i] = calculate_mapped_value(rgb_user, &coeff[i], CHANNEL_NAME_RED, n + 2);
      tf_pts->green[i] = calculate_mapped_value(rgb_user, &coeff[i], CHANNEL_NAME_GREEN, n + 2);
      tf_pts->blue[i] = calculate_mapped_value(rgb_user, &coeff[i], CHANNEL_NAME_BLUE, n + 2);
    }
  } else {
    for (u32 i = 0; i <= hw_points; ++i) {
      tf_pts->red[i] = rgb_regamma[i].r;
      tf_pts->green[i] = rgb_regamma[i].g;
      tf_pts->blue[i] = rgb_regamma[i].b;
    }
  }
  if (do_clamping) clamp_curve_to_unit(tf_pts, hw_points);
}

// The ramp's 4096-entry tables as a lookup of each point's y (points below
// hw_points, the last one left as it is).
void apply_lut_1d(const dc_gamma* ramp, u32 hw_points, dc_transfer_func_distributed_points* tf_pts) {
  constexpr int kMaxIndex = GAMMA_MAX_ENTRIES - 1;
  const fixed31_32 max_value = dc_fixpt_from_int(kMaxIndex);
  for (channel_name ch : kChannels) {
    fixed31_32* y = points_channel(tf_pts, ch);
    const fixed31_32* lut = ramp_channel(ramp, ch);
    for (u32 i = 0; i < hw_points; ++i) {
      // A y of 0.5 gives 2047.5, and so a value halfway between entries 2047 and 2048. The whole
      // table is read whatever num_entries says, so all its entries need to be filled.
      const fixed31_32 norm = dc_fixpt_mul(max_value, y[i]);
      int index = dc_fixpt_floor(norm);
      // dc_fixpt_floor drops the fraction toward zero, so only a norm of -1 or less is skipped and
      // keeps its y. A norm of -0.5 gives index 0 and a negative delta.
      if (index < 0) continue;
      int next;
      // Beyond the table the last two entries are used and delta is above 1, so the final
      // segment's slope is carried on. At exactly the last index, next equals index and the result
      // is that entry itself.
      if (index > kMaxIndex) {
        index = kMaxIndex - 1;
        next = kMaxIndex;
      } else {
        next = index == kMaxIndex ? kMaxIndex : index + 1;
      }
      const fixed31_32 delta = dc_fixpt_sub(norm, dc_fixpt_from_int(index));
      y[i] = dc_fixpt_add(lut[index], dc_fixpt_mul(delta, dc_fixpt_sub(lut[next], lut[index])));
    }
  }
}

// Records where the curve ends: the exponent of two of its end and the x at which y reaches 1, the
// same for the three channels. The y values themselves are not touched.
void set_unit_end(dc_transfer_func_distributed_points* pts, u16 exponent, u16 x_at_one) {
  pts->end_exponent = exponent;
  pts->x_point_at_y1_red = x_at_one;
  pts->x_point_at_y1_green = x_at_one;
  pts->x_point_at_y1_blue = x_at_one;
}

// The work arrays of one curve computation, freed together.
struct curve_work {
  pwl_float_data* rgb_user = nullptr;
  pwl_float_data* axis = nullptr;
  pwl_float_data_ex* curve = nullptr;
  pixel_gamma_point* coeff = nullptr;

  // Runs on each return path, including those after a failed allocation. Members that were never
  // allocated are null, which kvfree ignores.
  ~curve_work() {
    kvfree(rgb_user);
    kvfree(axis);
    kvfree(curve);
    kvfree(coeff);
  }
  // On failure one of the arrays may already be allocated; it stays in its member for the
  // destructor to free. n must have been checked by ramp_entries_usable first.
  bool alloc_user(u32 n) {
    rgb_user = static_cast<pwl_float_data*>(kvcalloc(n + kExtraUserPoints, sizeof(pwl_float_data), GFP_KERNEL));
    axis = static_cast<pwl_float_data*>(kvcalloc(n + kExtraUserPoints, sizeof(pwl_float_data), GFP_KERNEL));
    return rgb_user && axis;
  }
  bool alloc_curve() {
    curve = static_cast<pwl_float_data_ex*>(kvcalloc(kCurveEntries, sizeof(pwl_float_data_ex), GFP_KERNEL));
    coeff = static_cast<pixel_gamma_point*>(kvcalloc(kCurveEntries, sizeof(pixel_gamma_point), GFP_KERNEL));
    return curve && coeff;
  }
};

}  // namespace

// ---- interfaces ----------------------------------------------------------

void mod_color_setup_x_points() {
  coordinates_x[MAX_HW_POINTS].x = dc_fixpt_from_int(128);
  coordinates_x[MAX_HW_POINTS + 1].x = dc_fixpt_from_int(128);
  fixed31_32 region_start = dc_fixpt_from_int(128);
  for (int r = NUM_REGIONS - 1; r >= 0; --r) {
    region_start = dc_fixpt_div_int(region_start, 2);
    const fixed31_32 step = dc_fixpt_div_int(region_start, NUM_PTS_IN_REGION);
    const int first = r * NUM_PTS_IN_REGION;
    coordinates_x[first].x = region_start;
    for (int j = 1; j < NUM_PTS_IN_REGION; ++j)
      coordinates_x[first + j].x = dc_fixpt_add(coordinates_x[first + j - 1].x, step);
  }
}

// Linear light to PQ, with 1 standing for 10,000 nits. Negative input is treated as 0, which still
// encodes to c1^m2, a tiny positive number, and not to exactly 0.
fixed31_32 compute_pq_encode(fixed31_32 luminance) {
  const pq_constants k = pq_numbers();
  if (dc_fixpt_lt(luminance, dc_fixpt_zero)) luminance = dc_fixpt_zero;
  const fixed31_32 l_pow_m1 = luminance.value == 0 ? dc_fixpt_zero : dc_fixpt_pow(luminance, k.m1);
  const fixed31_32 base = dc_fixpt_div(dc_fixpt_add(k.c1, dc_fixpt_mul(k.c2, l_pow_m1)),
                                       dc_fixpt_add(dc_fixpt_one, dc_fixpt_mul(k.c3, l_pow_m1)));
  return dc_fixpt_pow(base, k.m2);
}

fixed31_32 compute_pq_decode(fixed31_32 encoded) {
  const pq_constants k = pq_numbers();
  if (dc_fixpt_lt(encoded, dc_fixpt_zero)) encoded = dc_fixpt_zero;
  const fixed31_32 e_pow = dc_fixpt_pow(encoded, dc_fixpt_recip(k.m2));
  const fixed31_32 base =
      dc_fixpt_abs(dc_fixpt_div(dc_fixpt_sub(e_pow, k.c1), dc_fixpt_sub(k.c2, dc_fixpt_mul(k.c3, e_pow))));
  if (base.value == 0) return dc_fixpt_zero;
  return dc_fixpt_pow(base, dc_fixpt_recip(k.m1));
}

bool mod_color_calculate_regamma_params(dc_transfer_func* output_tf, const dc_gamma* ramp, bool map_user_ramp,
                                        bool can_rom_be_used, const zuvedaza_hdr_params* hdr_params,
                                        calculate_buffer* cal_buffer) {
  if (output_tf->type == TF_TYPE_BYPASS) return false;

  // The ROM holds the sRGB curve: nothing to compute unless a ramp must be
  // applied.
  if (output_tf->type == TF_TYPE_PREDEFINED && can_rom_be_used && output_tf->tf == TRANSFER_FUNCTION_SRGB) {
    if (!ramp) return true;
    // The ROM curve will do if the ramp changes nothing or is a 256-entry ramp that is not to be
    // mapped. A GAMMA_CS_TFM_1D ramp is never skipped, even when marked as identity. The type
    // stays predefined on these returns.
    if ((ramp->is_identity && ramp->type != GAMMA_CS_TFM_1D) || (!map_user_ramp && ramp->type == GAMMA_RGB_256))
      return true;
  }

  // From here on the type reads as distributed points, even if a later step returns false.
  output_tf->type = TF_TYPE_DISTRIBUTED_POINTS;

  curve_work work;
  // This condition must stay equivalent to that of map further down: mapping reads rgb_user and
  // axis, which remain null when this block is skipped.
  if (ramp && ramp->type != GAMMA_CS_TFM_1D && (map_user_ramp || ramp->type != GAMMA_RGB_256)) {
    if (!ramp_entries_usable(ramp) || !work.alloc_user(ramp->num_entries)) return false;
    build_user_axis_points(ramp, work.axis);
    if (ramp->type == GAMMA_RGB_256) {
      if (map_user_ramp) scale_user_ramp(ramp, work.rgb_user);
    } else {
      copy_user_ramp(ramp, work.rgb_user);
    }
  }
  if (!work.alloc_curve()) return false;

  const dc_transfer_func_predefined tf = output_tf->tf;
  // Only turns off the final limit to the unit range; the curve itself is the same.
  const bool tone_mapped = tf == TRANSFER_FUNCTION_GAMMA22 && hdr_params && !hdr_params->skip_tone_mapping;
  dc_transfer_func_distributed_points* pts = &output_tf->tf_pts;
  switch (tf) {
    case TRANSFER_FUNCTION_LINEAR:
    case TRANSFER_FUNCTION_UNITY:
      set_unit_end(pts, 0, 1);
      build_linear(work.curve, MAX_HW_POINTS);
      break;
    case TRANSFER_FUNCTION_PQ:
      // 10,000 nits is 125 times 80, and the next power of two is 2^7 = 128.
      set_unit_end(pts, 7, 125);
      build_pq(work.curve, MAX_HW_POINTS, output_tf->sdr_ref_white_level);
      break;
    case TRANSFER_FUNCTION_HLG:
      // The HLG curve reaches 1 at x = 12.5, stored as the whole number 12, and 2^4 = 16 is the
      // next power of two.
      set_unit_end(pts, 4, 12);
      build_hlg_regamma(work.curve, MAX_HW_POINTS);
      break;
    default:
      // The tone-mapped gamma 2.2 output uses the plain curve: nothing in
      // this system asks for tone mapping.  An unknown curve stays all 0.
      set_unit_end(pts, 0, 1);
      build_regamma(work.curve, MAX_HW_POINTS, tf, cal_buffer);
      break;
  }

  const bool map = ramp && (map_user_ramp ? ramp->type != GAMMA_CS_TFM_1D
                                          : (ramp->type != GAMMA_RGB_256 && ramp->type != GAMMA_CS_TFM_1D));
  map_curve_through_user_ramp(ramp, work.coeff, work.rgb_user, work.axis, work.curve, MAX_HW_POINTS, pts, map,
                              !tone_mapped);
  // The table is applied after the limit to the unit range, so its own values go out as they are.
  if (ramp && ramp->type == GAMMA_CS_TFM_1D) apply_lut_1d(ramp, MAX_HW_POINTS, pts);
  return true;
}

bool mod_color_calculate_degamma_params(const dc_color_caps* dc_caps, dc_transfer_func* input_tf,
                                        const dc_gamma* ramp, bool map_user_ramp) {
  if (input_tf->type == TF_TYPE_BYPASS) return false;

  const dc_transfer_func_predefined tf = input_tf->tf;
  if (input_tf->type == TF_TYPE_PREDEFINED) {
    // Nothing is computed in these cases, and the transfer function remains predefined for the
    // caller.
    if ((tf == TRANSFER_FUNCTION_SRGB || tf == TRANSFER_FUNCTION_LINEAR) && !map_user_ramp) return true;
    // Curves the pipe's degamma ROM holds.
    if (dc_caps && (dc_caps->dpp & DC_COLOR_CAPS_DCN_ARCH)) {
      if (tf == TRANSFER_FUNCTION_PQ && (dc_caps->dgam_rom_caps & DC_DGAM_ROM_PQ)) return true;
      if (tf == TRANSFER_FUNCTION_GAMMA22 && (dc_caps->dgam_rom_caps & DC_DGAM_ROM_GAMMA22)) return true;
      if (tf == TRANSFER_FUNCTION_HLG && (dc_caps->dgam_rom_caps & DC_DGAM_ROM_HLG)) return true;
    }
  }

  input_tf->type = TF_TYPE_DISTRIBUTED_POINTS;

  curve_work work;
  // Only a 256-entry ramp is mapped through the axis here. If map is false the user arrays stay
  // null, and the mapping function then copies the curve without touching them.
  const bool map = map_user_ramp && ramp && ramp->type == GAMMA_RGB_256;
  if (map) {
    if (!ramp_entries_usable(ramp) || !work.alloc_user(ramp->num_entries)) return false;
    build_user_axis_points(ramp, work.axis);
    scale_user_ramp(ramp, work.rgb_user);
  }
  if (!work.alloc_curve()) return false;

  switch (tf) {
    case TRANSFER_FUNCTION_PQ:
      build_de_pq(work.curve, MAX_HW_POINTS);
      break;
    case TRANSFER_FUNCTION_SRGB:
    case TRANSFER_FUNCTION_BT709:
    case TRANSFER_FUNCTION_GAMMA22:
    case TRANSFER_FUNCTION_GAMMA24:
    case TRANSFER_FUNCTION_GAMMA26:
      build_degamma(work.curve, MAX_HW_POINTS, tf);
      break;
    case TRANSFER_FUNCTION_HLG:
      build_hlg_degamma(work.curve, MAX_HW_POINTS);
      break;
    case TRANSFER_FUNCTION_LINEAR:
      build_linear(work.curve, MAX_HW_POINTS);
      break;
    // A curve without a builder, including TRANSFER_FUNCTION_UNITY, fails here after the type has
    // already been changed to distributed points.
    default:
      return false;
  }

  dc_transfer_func_distributed_points* pts = &input_tf->tf_pts;
  set_unit_end(pts, 0, 1);
  // The PQ branch bypasses the mapping function altogether, so a user ramp does not affect it,
  // even when map is true.
  if (tf == TRANSFER_FUNCTION_PQ) {
    // PQ keeps its values above 1 (up to 125).
    for (u32 i = 0; i <= MAX_HW_POINTS; ++i) {
      pts->red[i] = work.curve[i].r;
      pts->green[i] = work.curve[i].g;
      pts->blue[i] = work.curve[i].b;
    }
  } else {
    map_curve_through_user_ramp(ramp, work.coeff, work.rgb_user, work.axis, work.curve, MAX_HW_POINTS, pts, map, true);
  }
  // Unlike regamma, which applies the table for GAMMA_CS_TFM_1D, degamma does so for GAMMA_CUSTOM.
  if (ramp && ramp->type == GAMMA_CUSTOM) apply_lut_1d(ramp, MAX_HW_POINTS, pts);
  return true;
}

// Computes a bare degamma curve with no ramp and no final limit, so PQ runs up to 125 and HLG far
// above 1. On a false return the y values are untouched, but the end fields have already been set.
bool mod_color_calculate_degamma_curve(dc_transfer_func_predefined tf, dc_transfer_func_distributed_points* points) {
  set_unit_end(points, 0, 1);
  if (tf == TRANSFER_FUNCTION_LINEAR || tf == TRANSFER_FUNCTION_UNITY) {
    for (u32 i = 0; i <= MAX_HW_POINTS; ++i) points->red[i] = points->green[i] = points->blue[i] = coordinates_x[i].x;
    return true;
  }
  curve_work work;
  // Only the curve is allocated, since without a ramp there is nothing to place on an axis; the
  // other members stay null.
  work.curve = static_cast<pwl_float_data_ex*>(kvcalloc(kCurveEntries, sizeof(pwl_float_data_ex), GFP_KERNEL));
  if (!work.curve) return false;
  switch (tf) {
    case TRANSFER_FUNCTION_SRGB:
    case TRANSFER_FUNCTION_BT709:
    case TRANSFER_FUNCTION_GAMMA22:
    case TRANSFER_FUNCTION_GAMMA24:
    case TRANSFER_FUNCTION_GAMMA26:
      build_degamma(work.curve, MAX_HW_POINTS, tf);
      break;
    case TRANSFER_FUNCTION_PQ:
      build_de_pq(work.curve, MAX_HW_POINTS);
      break;
    case TRANSFER_FUNCTION_HLG:
      build_hlg_degamma(work.curve, MAX_HW_POINTS);
      break;
    default:
      return false;
  }
  for (u32 i = 0; i <= MAX_HW_POINTS; ++i) {
    points->red[i] = work.curve[i].r;
    points->green[i] = work.curve[i].g;
    points->blue[i] = work.curve[i].b;
  }
  return true;
}

// Builds a regamma curve from caller-supplied integers in the units of the predefined ones: an A0
// of 31308 is 0.0031308 and a gamma of 2400 is 2.4. Each channel may have its own set.
bool build_user_regamma_from_coefficients(dc_transfer_func* output_tf, const regamma_coeff* coeff,
                                          calculate_buffer* cal_buffer, const dc_gamma* ramp) {
  gamma_coefficients c;
  for (int i = 0; i < 3; ++i) {
    c.a0[i] = dc_fixpt_from_fraction(coeff->A0[i], 10000000);
    c.a1[i] = dc_fixpt_from_fraction(coeff->A1[i], 1000);
    c.a2[i] = dc_fixpt_from_fraction(coeff->A2[i], 1000);
    c.a3[i] = dc_fixpt_from_fraction(coeff->A3[i], 1000);
    c.user_gamma[i] = dc_fixpt_from_fraction(coeff->gamma[i], 1000);
  }
  // The three channels take turns point by point, so the cache of one
  // region lower (which holds one channel's values) stays off.
  cal_buffer->buffer_index = -1;

  dc_transfer_func_distributed_points* pts = &output_tf->tf_pts;
  for (u32 i = 0; i < 32; ++i) pts->red[i] = pts->green[i] = pts->blue[i] = dc_fixpt_zero;
  for (u32 i = 32; i <= MAX_HW_POINTS; ++i) {
    const fixed31_32 x = coordinates_x[i].x;
    pts->red[i] = translate_from_linear_space_ex(x, &c, 0, cal_buffer);
    pts->green[i] = translate_from_linear_space_ex(x, &c, 1, cal_buffer);
    pts->blue[i] = translate_from_linear_space_ex(x, &c, 2, cal_buffer);
  }
  if (ramp && ramp->type == GAMMA_CS_TFM_1D) apply_lut_1d(ramp, MAX_HW_POINTS, pts);
  // Comes after the table so that values it produces outside 0 to 1 are limited too, as are those
  // from unusual coefficients.
  clamp_curve_to_unit(pts, MAX_HW_POINTS);
  output_tf->type = TF_TYPE_DISTRIBUTED_POINTS;
  return true;
}

// Builds a regamma curve from a record of 3 * 256 16-bit values, stored as all reds, then all
// greens, then all blues. Each x, encoded first if the flag asks for it, is looked up in the ramp
// by linear interpolation.
bool build_user_regamma_from_ramp(dc_transfer_func* output_tf, const regamma_ramp* ramp_record,
                                  calculate_buffer* cal_buffer, const dc_gamma* ramp) {
  constexpr u32 kEntries = 256;
  output_tf->type = TF_TYPE_DISTRIBUTED_POINTS;

  pwl_float_data* user = static_cast<pwl_float_data*>(kvcalloc(kEntries + kExtraUserPoints, sizeof(pwl_float_data), GFP_KERNEL));
  if (!user) return false;

  const u16* red = ramp_record->gamma;
  const u16* green = ramp_record->gamma + kEntries;
  const u16* blue = ramp_record->gamma + 2 * kEntries;
  int scaler = 0xFF00;
  // One value above 0xFF00 in any of the three channels selects the full 16-bit scale for all of
  // them.
  for (u32 i = 0; i < kEntries * 3; ++i)
    if (ramp_record->gamma[i] > 0xFF00) {
      scaler = 0xFFFF;
      break;
    }
  for (u32 i = 0; i < kEntries; ++i) {
    user[i].r = dc_fixpt_from_fraction(red[i], scaler);
    user[i].g = dc_fixpt_from_fraction(green[i], scaler);
    user[i].b = dc_fixpt_from_fraction(blue[i], scaler);
  }
  add_extra_points(user, kEntries);

  const bool apply_degamma = (ramp_record->flags & REGAMMA_APPLY_DEGAMMA) != 0;
  // What the flag applies is the linear-to-sRGB encoding of x, stored in the shared coordinates_x.
  // The cache is reset before the pass and turned off after it, as in build_regamma.
  if (apply_degamma) {
    gamma_coefficients c;
    build_coefficients(&c, TRANSFER_FUNCTION_SRGB);
    memset(cal_buffer->buffer, 0, sizeof(cal_buffer->buffer));
    cal_buffer->buffer_index = 0;
    for (int i = 0; i < NUM_X_POINTS; ++i) {
      const fixed31_32 y = translate_from_linear_space_ex(coordinates_x[i].x, &c, 0, cal_buffer);
      coordinates_x[i].regamma_y_red = coordinates_x[i].regamma_y_green = coordinates_x[i].regamma_y_blue = y;
    }
    cal_buffer->buffer_index = -1;
  }

  dc_transfer_func_distributed_points* pts = &output_tf->tf_pts;
  for (u32 i = 0; i < 32; ++i) pts->red[i] = pts->green[i] = pts->blue[i] = dc_fixpt_zero;
  const fixed31_32 top = dc_fixpt_from_int(static_cast<int>(kEntries - 1));
  // Goes one point past MAX_HW_POINTS, so the point arrays need at least MAX_HW_POINTS + 2
  // entries. The table and the limit below stop earlier and do not touch that extra point.
  for (u32 i = 32; i <= MAX_HW_POINTS + 1; ++i) {
    for (channel_name ch : kChannels) {
      fixed31_32 v = apply_degamma ? regamma_y(coordinates_x[i], ch) : coordinates_x[i].x;
      // Keeps the lookup inside the 256 entries: v = 1 gives index 255, where next equals index
      // and the result is the last entry. For v = 0.5, ny is 127.5, halfway between entries 127
      // and 128.
      if (dc_fixpt_lt(dc_fixpt_one, v)) v = dc_fixpt_one;
      if (dc_fixpt_lt(v, dc_fixpt_zero)) continue;
      const fixed31_32 ny = dc_fixpt_mul(top, v);
      const int index = dc_fixpt_floor(ny);
      const int next = index + 1 < static_cast<int>(kEntries) ? index + 1 : index;
      const fixed31_32 lo = channel_of(user[index], ch);
      const fixed31_32 hi = channel_of(user[next], ch);
      points_channel(pts, ch)[i] = dc_fixpt_add(lo, dc_fixpt_mul(dc_fixpt_sub(ny, dc_fixpt_from_int(index)), dc_fixpt_sub(hi, lo)));
    }
  }
  set_unit_end(pts, 0, 1);
  if (ramp && ramp->type == GAMMA_CS_TFM_1D) apply_lut_1d(ramp, MAX_HW_POINTS, pts);
  clamp_curve_to_unit(pts, MAX_HW_POINTS);
  // user is a plain pointer with no destructor to free it, so any return added after its
  // allocation must free it as well.
  kvfree(user);
  return true;
}

}  // namespace orv
