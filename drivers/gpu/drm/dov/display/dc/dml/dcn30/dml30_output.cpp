// DCN 3.0 and 3.1 output side of a pipe: the bits per pixel a link can
// carry (with or without DSC), the DSC encoder delay, and the writeback
// delay and display clock.  Minimums, maximums and roundings go through the
// single-precision helpers.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/dcn_calc_math.h"

namespace orv {

namespace {

// Both arguments are narrowed to float before they are compared, so a result carries single
// precision even though it is returned as double. Exchanging these helpers for double-precision
// ones can shift a value that sits on a rounding boundary by a whole step.
double min2(double a, double b) { return dcn_bw_min(static_cast<float>(a), static_cast<float>(b)); }
double max2(double a, double b) { return dcn_bw_max(static_cast<float>(a), static_cast<float>(b)); }
double ceil_g(double x, double g) {
  return dcn_bw_ceil_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
double floor_g(double x, double g) {
  return dcn_bw_floor_to_granularity(static_cast<float>(x), static_cast<float>(g));
}
// Halves go up: 2.5 gives 3 and 2.4 gives 2.
double round_whole(double x) {
  return x - floor_g(x, 1) >= 0.5 ? ceil_g(x, 1) : floor_g(x, 1);
}

enum class bpp_rule { dcn30, dcn31 };

// Returns the bits per pixel to use, or 0 when no permitted value exists. With desired_bpp 0 it
// picks the highest rate the link can carry; otherwise it only checks that the requested rate is
// permitted for the format, and max_link plays no part.
double valid_bpp(bpp_rule rule, double lanes, double link_bit_rate, double pixel_clock,
                 double desired_bpp, bool dsc_enable, int32_t output, int32_t output_format,
                 uint32_t dsc_input_bpc, uint32_t odm_combine) {
  const double b = dsc_input_bpc;
  double non_dsc[3];
  double min_dsc, max_dsc;
  if (output_format == DML_OUTPUT_420) {
    non_dsc[0] = 12, non_dsc[1] = 15, non_dsc[2] = 18;
    min_dsc = 6;
    // With 8 bits per component the DSC ceiling for 4:2:0 is 11.9375 under the dcn30 rule and 12
    // under dcn31.
    max_dsc = rule == bpp_rule::dcn30 ? 1.5 * b - 1.0 / 16 : 1.5 * b;
  } else if (output_format == DML_OUTPUT_444) {
    non_dsc[0] = 24, non_dsc[1] = 30, non_dsc[2] = 36;
    min_dsc = 8;
    max_dsc = 3 * b - 1.0 / 16;
  } else {
    // All three entries are 24 for HDMI here, so the descending tests below can yield only one
    // uncompressed rate whatever the colour depth.
    if (output == DML_OUTPUT_HDMI) {
      non_dsc[0] = 24, non_dsc[1] = 24, non_dsc[2] = 24;
    } else {
      non_dsc[0] = 16, non_dsc[1] = 20, non_dsc[2] = 24;
    }
    if (output_format == DML_OUTPUT_N422) {
      min_dsc = 7;
      max_dsc = 2 * b - 1.0 / 16;
    } else {
      min_dsc = 8;
      max_dsc = 3 * b - 1.0 / 16;
    }
  }

  // Eight of every ten link bits are payload. Four lanes at 8100 with a pixel clock of 594 give
  // 8100 / 10 * 8 * 4 / 594, about 43.6 bits per pixel. The link rate and pixel clock must share a
  // unit, and the pixel clock must not be zero.
  double max_link = link_bit_rate / 10 * 8 * lanes / pixel_clock;
  if (dsc_enable && output == DML_OUTPUT_DP) max_link *= 0.976;
  // The ODM caps apply after the link limit, so the 43.6 above becomes 32 or 16. Uncompressed
  // 4:4:4 needs at least 24, so with odm_combine 2 the automatic choice returns 0.
  if (odm_combine == 2)
    max_link = min2(max_link, 16);
  else if (odm_combine == 1)
    max_link = min2(max_link, 32);

  if (desired_bpp == 0) {
    if (dsc_enable) {
      if (max_link < min_dsc) return 0;
      if (max_link >= max_dsc) return max_dsc;
      // DSC rates move in sixteenths and are rounded down so that the link is not exceeded: 10.3
      // becomes floor(164.8) / 16 = 10.25.
      return floor_g(16 * max_link, 1) / 16;
    }
    // The tests run from the highest rate to the lowest, so the first one that fits is the best
    // one.
    if (max_link >= non_dsc[2]) return non_dsc[2];
    if (max_link >= non_dsc[1]) return non_dsc[1];
    if (max_link >= non_dsc[0]) return rule == bpp_rule::dcn30 ? non_dsc[0] : 16;
    return 0;
  }

  // A requested DSC rate is neither clamped nor rounded. For 4:4:4 at 8 bits per component, values
  // from 8 to 23.9375 pass unchanged and 24 returns 0.
  if (dsc_enable) return desired_bpp >= min_dsc && desired_bpp <= max_dsc ? desired_bpp : 0;
  if (rule == bpp_rule::dcn30) {
    const bool ok = desired_bpp == non_dsc[2] || desired_bpp == non_dsc[1] ||
                    desired_bpp == non_dsc[0] || desired_bpp == 18;
    return ok ? desired_bpp : 0;
  }
  const bool ok =
      desired_bpp == non_dsc[2] || desired_bpp == non_dsc[1] || desired_bpp <= non_dsc[0];
  return ok ? desired_bpp : 0;
}

}  // namespace

double dml30_truncate_to_valid_bpp(double lanes, double link_bit_rate, double pixel_clock,
                                   double desired_bpp, bool dsc_enable, int32_t output,
                                   int32_t output_format, uint32_t dsc_input_bits_per_component,
                                   uint32_t odm_combine) {
  return valid_bpp(bpp_rule::dcn30, lanes, link_bit_rate, pixel_clock, desired_bpp, dsc_enable,
                   output, output_format, dsc_input_bits_per_component, odm_combine);
}

double dml31_truncate_to_valid_bpp(double lanes, double link_bit_rate, double pixel_clock,
                                   double desired_bpp, bool dsc_enable, int32_t output,
                                   int32_t output_format, uint32_t dsc_input_bits_per_component,
                                   uint32_t odm_combine) {
  return valid_bpp(bpp_rule::dcn31, lanes, link_bit_rate, pixel_clock, desired_bpp, dsc_enable,
                   output, output_format, dsc_input_bits_per_component, odm_combine);
}

uint32_t dml30_calculate_dsc_encoder_delay(uint32_t bits_per_component, uint32_t slice_width,
                                           uint32_t num_slices, double bpp,
                                           int32_t output_format) {
  const uint32_t p = output_format == DML_OUTPUT_420 || output_format == DML_OUTPUT_N422 ? 2 : 1;
  const uint32_t w = slice_width / p;
  // A stream without a slice, a slice narrower than one clock or no bit
  // rate has nothing to encode; the formula below would divide by zero.
  if (w == 0 || num_slices == 0 || !(bpp > 0)) return 0;

  const uint32_t i = static_cast<uint32_t>(dcn_bw_trunc_i32(round_whole(4096 / bpp / p)));
  const uint32_t d = bits_per_component == 8 ? 81 : bits_per_component == 10 ? 89 : 113;
  const uint32_t s = output_format > DML_OUTPUT_N422 ? 1 : 0;
  const uint32_t ix = i + 45;
  const uint32_t wx = (w + 2) / 3;
  // Padding fills the last group of three: w = 640 gives wx = 214 and pad = 2.
  const uint32_t pad = 3 * wx - w;
  const uint32_t l0 = ix / w;
  const uint32_t a = ix + pad * l0;
  const uint32_t ax = (a + 2) / 3 + d + 6 + 1;
  const uint32_t lines = (ax + wx - 1) / wx;
  const uint32_t lstall = ix % w == 0 && pad != 0 ? 1 : 0;
  // num_slices - 1 is unsigned, so it relies on the early return above for zero slices; without
  // that it would wrap to a huge count.
  const uint32_t delay = lines * wx * (num_slices - 1) + ax + s + lstall + 22;
  return delay * 3 * p;
}

// The result is in display clocks, which the caller divides by DISPCLK. With 4 taps, a 1920x1080
// destination, ratio 1, source height 1080 and htotal 2200, line_length is 1920 and last_line is
// 1079 - 1077 = 2, giving 3840 + 280 + 80 = 4200. wb_vratio must not be zero.
double dml30_calculate_writeback_delay(uint32_t wb_vtaps, double wb_dst_width,
                                       double wb_dst_height, double wb_vratio,
                                       double wb_src_height, uint32_t htotal) {
  const double line_length = max2(wb_dst_width, ceil_g(wb_dst_width / 6.0, 1) * wb_vtaps);
  const double last_line =
      wb_dst_height - 1 -
      ceil_g((wb_src_height - (wb_vratio + wb_vtaps + 1) / 2) / wb_vratio, 1);
  if (last_line < 0) return 0;
  return last_line * line_length + (htotal - wb_dst_width) + 80;
}

double dml30_calculate_writeback_dispclk(int32_t wb_pixel_format, double pixel_clock,
                                         double wb_hratio, double wb_vratio, uint32_t wb_htaps,
                                         uint32_t wb_vtaps, double wb_src_width,
                                         uint32_t wb_dst_width, uint32_t htotal,
                                         double wb_line_buffer_size) {
  // Three independent lower bounds on the clock are computed and the largest wins. Horizontal taps
  // cost in groups of eight, so 8 taps need one pass and 9 need two.
  const double horizontal = pixel_clock * ceil_g(wb_htaps / 8.0, 1) / wb_hratio;
  const double vertical =
      pixel_clock * (wb_vtaps * ceil_g(wb_dst_width / 6.0, 1) + 8.0) / htotal;
  // This bound turns negative once the line buffer exceeds 57 * wb_vtaps * wb_dst_width, for
  // example above 437760 for 4 taps and 1920 pixels; the maximum below then discards it.
  const double blank = pixel_clock * wb_vtaps *
                       (static_cast<double>(wb_vtaps * wb_dst_width) - wb_line_buffer_size / 57) /
                       6 / wb_src_width;
  return max2(horizontal, max2(vertical, blank));
}

}  // namespace orv
