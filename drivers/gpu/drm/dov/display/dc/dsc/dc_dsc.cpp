// DSC policy: sink capabilities from DPCD, their intersection with the
// encoder's, the slice and bits-per-pixel choice for a stream and the
// bandwidth a compressed stream takes.  Integer and fixed31_32 only.
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Module settings, changed only through the setters.
constinit u32 dsc_policy_max_target_bpp_limit = 16;
// While this is false, setup_dsc_config turns down a stream whose uncompressed rate already fits
// the target bandwidth. The value is copied into each policy, so a change takes effect with the
// next computation.
constinit bool dsc_policy_enable_dsc_when_not_needed = false;
// When set, the per-slice overhead counts as zero in both directions, from bits per pixel to
// bandwidth and back, so the two stay inverse to each other.
constinit bool dsc_policy_disable_dsc_stream_overhead = false;

// The 108-line slice height of the policy.
constexpr int DSC_POLICY_MIN_SLICE_HEIGHT = 108;

// A branch whose line buffer is narrower than this limits ordinary modes.
constexpr u32 DSC_BRANCH_MIN_LINE_WIDTH = 5120;

}  // namespace

// The limit is in whole bits per pixel and applies to all streams computed afterwards. It can
// lower a policy's maximum but not raise it above what the color depth gives.
void dc_dsc_policy_set_max_bpp_limit(u32 limit) { dsc_policy_max_target_bpp_limit = limit; }

void dc_dsc_policy_set_enable_dsc_when_not_needed(bool enable) { dsc_policy_enable_dsc_when_not_needed = enable; }

void dc_dsc_policy_set_disable_stream_overhead(bool disable) { dsc_policy_disable_dsc_stream_overhead = disable; }

// ---------------------------------------------------------------------------
// DPCD fields

namespace {

// Each code step multiplies the block by four, from 1 KiB to 64 KiB. On an unknown code the output
// is left unwritten, so the caller has to look at the return value first.
bool dsc_buff_block_size_from_dpcd(int dpcd_buff_block_size, u32* buff_block_size) {
  switch (dpcd_buff_block_size) {
    case 0: *buff_block_size = 1024; return true;
    case 1: *buff_block_size = 4 * 1024; return true;
    case 2: *buff_block_size = 16 * 1024; return true;
    case 3: *buff_block_size = 64 * 1024; return true;
    default:
      DRM_ERROR("%s: DPCD DSC buffer size not recognized.\n", "dsc_buff_block_size_from_dpcd");
      return false;
  }
}

// The codes do not rise evenly: 0 to 7 stand for 9 to 16 bits, while 8 stands for the smallest
// depth, 8 bits.
bool dsc_line_buff_depth_from_dpcd(int dpcd_line_buff_bit_depth, u32* line_buff_bit_depth) {
  if (dpcd_line_buff_bit_depth >= 0 && dpcd_line_buff_bit_depth <= 7) {
    *line_buff_bit_depth = static_cast<u32>(dpcd_line_buff_bit_depth) + 9;
    return true;
  }
  if (dpcd_line_buff_bit_depth == 8) {
    *line_buff_bit_depth = 8;
    return true;
  }
  DRM_ERROR("%s: DPCD DSC buffer depth not recognized.\n", "dsc_line_buff_depth_from_dpcd");
  return false;
}

// The result is the n of a 1/n bit step, so a larger number means finer control: code 0 gives
// sixteenths, code 4 whole bits. The bits above the low three are masked off before the code is
// judged.
bool dsc_bpp_increment_div_from_dpcd(u8 bpp_increment_dpcd, u32* bpp_increment_div) {
  switch (bpp_increment_dpcd & 7) {
    case 0: *bpp_increment_div = 16; return true;
    case 1: *bpp_increment_div = 8; return true;
    case 2: *bpp_increment_div = 4; return true;
    case 3: *bpp_increment_div = 2; return true;
    case 4: *bpp_increment_div = 1; return true;
    default:
      DRM_ERROR("%s: DPCD DSC bits-per-pixel increment not recognized.\n", "dsc_bpp_increment_div_from_dpcd");
      return false;
  }
}

// Branch overall throughput: 0 none, 1 680 MP/s, n >= 2 600 + 50n MP/s.
u32 dsc_branch_throughput_from_dpcd(u8 code) {
  if (code == 0) return 0;
  if (code == 1) return 680;
  return 600 + 50u * code;
}

// The debug override of the increment divider, rounded down to a power of
// two from 1 to 16.
u32 dsc_round_down_increment_div(int div) {
  if (div >= 16) return 16;
  if (div >= 8) return 8;
  if (div >= 4) return 4;
  if (div >= 2) return 2;
  return 1;
}

}  // namespace

// Throughput of one slice in megapixels per second. Code 0 succeeds with 0, while codes outside 0
// to 15 fail. Code 15 stands apart from the rising series with 170, below the 340 of code 1.
bool dsc_throughput_from_dpcd(int dpcd_throughput, u32* throughput) {
  if (dpcd_throughput == 0) {
    *throughput = 0;
    return true;
  }
  if (dpcd_throughput == 15) {
    *throughput = 170;
    return true;
  }
  if (dpcd_throughput == 1) {
    *throughput = 340;
    return true;
  }
  if (dpcd_throughput >= 2 && dpcd_throughput <= 14) {
    // 2 -> 400, 3 -> 450, ... 14 -> 1000.
    *throughput = 400 + 50u * static_cast<u32>(dpcd_throughput - 2);
    return true;
  }
  DRM_ERROR("%s: DPCD DSC throughput mode not recognized.\n", "dsc_throughput_from_dpcd");
  return false;
}

// Decodes the sink's raw bytes into plain units. A missing block, a sink without DSC or an unknown
// code ends it with false. Fields decoded up to that point stay written, so the structure may be
// used only after a true result.
bool dc_dsc_parse_dsc_dpcd(const struct dc* dc, const u8* dpcd_dsc_basic_data, const u8* dpcd_dsc_branch_decoder_caps,
                           dsc_dec_dpcd_caps* dsc_sink_caps) {
  if (!dpcd_dsc_basic_data) return false;
  const u8* d = dpcd_dsc_basic_data;

  dsc_sink_caps->is_dsc_supported = (d[0x0] & 0x1) != 0;
  if (!dsc_sink_caps->is_dsc_supported) return false;

  dsc_sink_caps->dsc_version = d[0x1];

  u32 block_size = 0;
  if (!dsc_buff_block_size_from_dpcd(d[0x2], &block_size)) return false;
  // The count byte is stored minus one: block code 1 with a count byte of 3 means 4096 * 4 = 16384
  // bytes.
  dsc_sink_caps->rc_buffer_size = block_size * (static_cast<u32>(d[0x3]) + 1);

  dsc_sink_caps->slice_caps1 = d[0x4];
  if (!dsc_line_buff_depth_from_dpcd(d[0x5], &dsc_sink_caps->lb_bit_depth)) return false;
  dsc_sink_caps->is_block_pred_supported = (d[0x6] & 0x1) != 0;
  // A 16-bit value spread over two bytes, low byte first.
  dsc_sink_caps->edp_max_bits_per_pixel = static_cast<u16>(d[0x7] | (d[0x8] << 8));
  dsc_sink_caps->color_formats = d[0x9];
  dsc_sink_caps->color_depth = d[0xA];

  // One byte holds two throughput codes. The low nibble is mode 0, later used for RGB, 4:4:4 and
  // simple 4:2:2; the high nibble is mode 1, for native 4:2:2 and 4:2:0.
  if (!dsc_throughput_from_dpcd(d[0xB] & 0xF, &dsc_sink_caps->throughput_mode_0_mps)) return false;
  if (!dsc_throughput_from_dpcd((d[0xB] >> 4) & 0xF, &dsc_sink_caps->throughput_mode_1_mps)) return false;

  // The width is counted in units of 320 pixels, so a byte of 8 means slices of up to 2560 pixels.
  dsc_sink_caps->max_slice_width = static_cast<u32>(d[0xC]) * 320;
  dsc_sink_caps->slice_caps2 = d[0xD];

  if (!dsc_bpp_increment_div_from_dpcd(d[0xF], &dsc_sink_caps->bpp_increment_div)) return false;

  // A positive debug value replaces the sink's divider altogether, even with a finer one. It comes
  // after the decoding, so an unknown code from the sink still fails the parse.
  if (dc && dc->debug.dsc_bpp_increment_div > 0)
    dsc_sink_caps->bpp_increment_div = dsc_round_down_increment_div(dc->debug.dsc_bpp_increment_div);

  // Zero in the branch fields means no limit to the checks in setup_dsc_config, so a sink without
  // a branch device in front is judged by its own capabilities alone.
  if (!dpcd_dsc_branch_decoder_caps) {
    dsc_sink_caps->branch_overall_throughput_0_mps = 0;
    dsc_sink_caps->branch_overall_throughput_1_mps = 0;
    dsc_sink_caps->branch_max_line_width = 0;
    return true;
  }

  const u8* b = dpcd_dsc_branch_decoder_caps;
  dsc_sink_caps->branch_overall_throughput_0_mps = dsc_branch_throughput_from_dpcd(b[0x0]);
  dsc_sink_caps->branch_overall_throughput_1_mps = dsc_branch_throughput_from_dpcd(b[0x1]);
  dsc_sink_caps->branch_max_line_width = static_cast<u32>(b[0x2]) * 320;
  // A narrow line buffer is reported but kept. The real check is made per stream, against its
  // picture width.
  WARN_ON_ONCE(dsc_sink_caps->branch_max_line_width != 0 &&
               dsc_sink_caps->branch_max_line_width < DSC_BRANCH_MIN_LINE_WIDTH);
  dsc_sink_caps->is_dp = true;
  return true;
}

// ---------------------------------------------------------------------------
// Encoder capabilities and their intersection with the sink's

namespace {

bool dsc_is_subsampled(dc_pixel_encoding encoding) {
  return encoding == PIXEL_ENCODING_YCBCR422 || encoding == PIXEL_ENCODING_YCBCR420;
}

// Starts from all zeros, so a missing encoder, a missing callback or the debug switch leaves
// version 0. intersect_dsc_caps then refuses at its first test, and callers need no separate check
// for an absent encoder.
void get_dsc_enc_caps(const display_stream_compressor* dsc, dsc_enc_caps* enc, u32 pixel_clock_100hz) {
  memset(enc, 0, sizeof(*enc));
  if (!dsc) return;
  const struct dc* dc = dsc->ctx ? dsc->ctx->dc : nullptr;
  if (!(dc && dc->debug.disable_dsc) && dsc->funcs && dsc->funcs->dsc_get_enc_caps)
    dsc->funcs->dsc_get_enc_caps(enc, static_cast<int>(pixel_clock_100hz));
  if (dc && dc->debug.native422_support) enc->color_formats |= DSC_FORMAT_NATIVE422;
}

template <typename T>
T dsc_min(T a, T b) {
  return a < b ? a : b;
}

// The largest of 1, 2 and 4 slices that the common capabilities hold.
int dsc_max_slices_without_eight(u8 common_slices) {
  if (common_slices & DSC_ENC_SLICES_4) return 4;
  if (common_slices & DSC_ENC_SLICES_2) return 2;
  if (common_slices & DSC_ENC_SLICES_1) return 1;
  return 0;
}

// Limits take the smaller value and bit masks take the common bits. A zero in a field that a
// stream cannot do without ends it with false, so on success the version, slices, line buffer
// depth, formats, depths and slice width are all nonzero.
bool intersect_dsc_caps(const dsc_dec_dpcd_caps* sink, const dsc_enc_caps* enc, dc_pixel_encoding pixel_encoding,
                        dsc_enc_caps* common) {
  memset(common, 0, sizeof(*common));

  // The minor version sits in the high nibble, as the end of setup_dsc_config reads it, so the
  // byte comparison orders by minor version first: 0x21 against 0x11 gives 0x11.
  common->dsc_version = dsc_min(sink->dsc_version, enc->dsc_version);
  if (!common->dsc_version) return false;

  if ((sink->slice_caps1 & DSC_SINK_SLICES_1) && (enc->slice_caps & DSC_ENC_SLICES_1))
    common->slice_caps |= DSC_ENC_SLICES_1;
  if ((sink->slice_caps1 & DSC_SINK_SLICES_2) && (enc->slice_caps & DSC_ENC_SLICES_2))
    common->slice_caps |= DSC_ENC_SLICES_2;
  if ((sink->slice_caps1 & DSC_SINK_SLICES_4) && (enc->slice_caps & DSC_ENC_SLICES_4))
    common->slice_caps |= DSC_ENC_SLICES_4;
  if ((sink->slice_caps1 & DSC_SINK_SLICES_8) && (enc->slice_caps & DSC_ENC_SLICES_8))
    common->slice_caps |= DSC_ENC_SLICES_8;
  if (!common->slice_caps) return false;

  common->lb_bit_depth = dsc_min(sink->lb_bit_depth, enc->lb_bit_depth);
  if (!common->lb_bit_depth) return false;

  common->is_block_pred_supported = sink->is_block_pred_supported && enc->is_block_pred_supported;

  common->color_formats = sink->color_formats & enc->color_formats;
  if (!common->color_formats) return false;

  common->color_depth = sink->color_depth & enc->color_depth;
  if (!common->color_depth) return false;

  // Subsampled encodings are measured by the sink's mode 1 rate and the rest by mode 0. The
  // product counts at most four slices, even where eight are common to both sides.
  const u32 per_slice =
      dsc_is_subsampled(pixel_encoding) ? sink->throughput_mode_1_mps : sink->throughput_mode_0_mps;
  const u32 sink_total = static_cast<u32>(dsc_max_slices_without_eight(common->slice_caps)) * per_slice;
  common->max_total_throughput_mps = dsc_min(enc->max_total_throughput_mps, sink_total);

  common->max_slice_width = dsc_min(sink->max_slice_width, enc->max_slice_width);
  if (!common->max_slice_width) return false;

  // The smaller divider is the coarser step, which both sides can produce: 16 against 8 gives
  // steps of 1/8 bit. Subsampled encodings are held to 1/8 or coarser in any case.
  common->bpp_increment_div = dsc_min(sink->bpp_increment_div, enc->bpp_increment_div);
  if (dsc_is_subsampled(pixel_encoding)) common->bpp_increment_div = dsc_min(common->bpp_increment_div, 8u);

  common->is_dp = sink->is_dp;
  return true;
}

// ---------------------------------------------------------------------------
// Slice counts over the common capabilities (1, 2, 4, 8)

constexpr int dsc_slice_counts[] = {1, 2, 4, 8};
// Runs parallel to dsc_slice_counts: the bit at an index stands for the count at the same index.
// The search helpers below also rely on the counts rising.
constexpr u8 dsc_slice_bits[] = {DSC_ENC_SLICES_1, DSC_ENC_SLICES_2, DSC_ENC_SLICES_4, DSC_ENC_SLICES_8};

// Searches from the top, so the first hit is the largest common count. 0 means that no slice bit
// is set.
int get_max_dsc_slices(u8 slice_caps) {
  for (int i = 3; i >= 0; --i)
    if (slice_caps & dsc_slice_bits[i]) return dsc_slice_counts[i];
  return 0;
}

// The next smaller common count, or one less when there is none.
int dec_num_slices(u8 slice_caps, int num_slices) {
  // With counts 1, 2 and 4, a start of 4 goes to 2, then 1, then 0. The fallback of one less makes
  // the value fall on each call, so the caller's loop reaches 0 and ends.
  for (int i = 3; i >= 0; --i)
    if ((slice_caps & dsc_slice_bits[i]) && dsc_slice_counts[i] < num_slices) return dsc_slice_counts[i];
  return num_slices - 1;
}

// The next larger common count, or one more when there is none.
int inc_num_slices(u8 slice_caps, int num_slices) {
  // The counterpart for growing: with counts 1, 2 and 4, a start of 2 goes to 4 and then to 5.
  // Past the largest common count the value keeps rising, which takes the caller's loop over its
  // upper bound.
  for (int i = 0; i < 4; ++i)
    if ((slice_caps & dsc_slice_bits[i]) && dsc_slice_counts[i] > num_slices) return dsc_slice_counts[i];
  return num_slices + 1;
}

// The first common count at least num_slices; num_slices when none is.
int fit_num_slices_up(u8 slice_caps, int num_slices) {
  for (int i = 0; i < 4; ++i)
    if ((slice_caps & dsc_slice_bits[i]) && dsc_slice_counts[i] >= num_slices) return dsc_slice_counts[i];
  return num_slices;
}

// ---------------------------------------------------------------------------
// Bandwidth arithmetic

fixed31_32 dsc_fixpt_from_u32(u32 n) { return fixed31_32{static_cast<s64>(static_cast<u64>(n) << 32)}; }

// Rounded up.  A value too close to the top of the range to be rounded up
// warns once and is truncated instead; a negative one gives 0.
u32 dsc_fixpt_ceil_u32(fixed31_32 a) {
  // A negative value can reach this when a subtraction went below zero. Returning early keeps it
  // from turning into a huge unsigned number.
  if (a.value <= 0) return 0;
  constexpr s64 fraction_mask = 0xFFFFFFFFLL;
  if (WARN_ON_ONCE(a.value > 0x7FFFFFFFFFFFFFFFLL - fraction_mask)) return static_cast<u32>(a.value >> 32);
  return static_cast<u32>((a.value + fraction_mask) >> 32);
}

// The DP stream overhead in kbps: 256 bits per slice and line, that is
// slices x v_total x 256 / 1000 x refresh with refresh = pixel clock (100 Hz)
// / h_total / v_total x 100.  The line count cancels; the rest is one
// fraction, so no intermediate rounding enters.
fixed31_32 compute_dsc_max_bandwidth_overhead(const dc_crtc_timing* timing, int num_slices_h, bool is_dp) {
  if (dsc_policy_disable_dsc_stream_overhead || !is_dp) return dc_fixpt_zero;
  // Widened to 64 bits before multiplying. With 4 slices, a 594 MHz clock (5940000) and h_total =
  // 4400 this is 4 * 256 * 5940000 / 44000 = 138240 kbps.
  const s64 numerator = static_cast<s64>(num_slices_h) * 256 * static_cast<s64>(timing->pix_clk_100hz);
  const s64 denominator = 10 * static_cast<s64>(timing->h_total);
  return dc_fixpt_from_fraction(numerator, denominator);
}

fixed31_32 compute_dsc_bandwidth_kbps(const dc_crtc_timing* timing, u32 bpp_x16, int num_slices_h, bool is_dp) {
  const fixed31_32 overhead = compute_dsc_max_bandwidth_overhead(timing, num_slices_h, is_dp);
  const fixed31_32 bits_per_pixel = dc_fixpt_from_fraction(bpp_x16, 16);
  // The clock comes in units of 100 Hz, so a tenth of it is kHz, and kHz times bits per pixel is
  // kbps. For 594 MHz at 8 bits (bpp_x16 = 128), 594000 * 8 = 4752000 kbps, and the overhead of
  // four slices raises it to 4890240.
  fixed31_32 bw = dc_fixpt_from_fraction(timing->pix_clk_100hz, 10);
  bw = dc_fixpt_mul(bw, bits_per_pixel);
  return dc_fixpt_add(bw, overhead);
}

// The largest multiple of 1/bpp_increment_div bits per pixel (in 1/16) that
// bandwidth_kbps carries.
u32 compute_bpp_x16_from_target_bandwidth(u32 bandwidth_in_kbps, const dc_crtc_timing* timing, int num_slices_h,
                                          u32 bpp_increment_div, bool is_dp) {
  const fixed31_32 overhead = compute_dsc_max_bandwidth_overhead(timing, num_slices_h, is_dp);
  // Runs compute_dsc_bandwidth_kbps backwards: the overhead comes off first, then the rest is
  // divided by the clock. 5000000 kbps less 138240 over 594000 kHz leaves about 8.18 bits per
  // pixel.
  fixed31_32 effective = dc_fixpt_sub(dsc_fixpt_from_u32(bandwidth_in_kbps), overhead);
  fixed31_32 bpp = dc_fixpt_from_fraction(dc_fixpt_mul_int(effective, 10).value,
                                          dsc_fixpt_from_u32(timing->pix_clk_100hz).value);
  // Rounds down to a whole number of steps, so that the result does not exceed the bandwidth. With
  // a divider of 4, 8.18 bits are 32.7 steps, cut to 32, which gives bpp_x16 = 128. With 16 it is
  // 130 steps and bpp_x16 = 130.
  const int steps = dc_fixpt_floor(dc_fixpt_mul_int(bpp, static_cast<int>(bpp_increment_div)));
  // An overhead larger than the bandwidth makes the step count negative. The result 0 stands for
  // no usable rate, and the test for a zero divider protects the fraction below.
  if (steps <= 0 || bpp_increment_div == 0) return 0;
  fixed31_32 bpp_x16 = dc_fixpt_from_fraction(steps, bpp_increment_div);
  bpp_x16 = dc_fixpt_mul_int(bpp_x16, 16);
  return static_cast<u32>(dc_fixpt_floor(bpp_x16));
}

// Turns the two bits-per-pixel bounds into bandwidths. The upper end is settled first, because it
// may be cut to the uncompressed rate and the lower end is then compared with the cut value. This
// order keeps min_kbps from exceeding max_kbps.
void decide_dsc_bandwidth_range(u32 min_bpp_x16, u32 max_bpp_x16, int num_slices_h, const dsc_enc_caps* common,
                                const dc_crtc_timing* timing, dc_dsc_bw_range* range) {
  memset(range, 0, sizeof(*range));
  range->stream_kbps = dc_bandwidth_in_kbps_from_timing(timing);

  range->max_target_bpp_x16 = max_bpp_x16;
  range->max_kbps = dsc_fixpt_ceil_u32(compute_dsc_bandwidth_kbps(timing, max_bpp_x16, num_slices_h, common->is_dp));
  if (range->max_kbps > range->stream_kbps) {
    range->max_kbps = range->stream_kbps;
    // Once the bandwidth was cut, the requested bits per pixel no longer match it, so they are
    // derived anew from the uncompressed rate on the common step grid.
    range->max_target_bpp_x16 = compute_bpp_x16_from_target_bandwidth(
        range->stream_kbps, timing, num_slices_h, common->bpp_increment_div, common->is_dp);
  }

  range->min_target_bpp_x16 = min_bpp_x16;
  range->min_kbps = dsc_fixpt_ceil_u32(compute_dsc_bandwidth_kbps(timing, min_bpp_x16, num_slices_h, common->is_dp));
  if (range->min_kbps > range->max_kbps) {
    range->min_kbps = range->max_kbps;
    range->min_target_bpp_x16 = range->max_target_bpp_x16;
  }
}

// The configuration of a stream for a target bandwidth (0: slices only).
bool setup_dsc_config(const dsc_dec_dpcd_caps* dsc_sink_caps, const dsc_enc_caps* enc_caps,
                      u32 target_bandwidth_kbps, const dc_crtc_timing* timing, u32 min_slice_height_override,
                      u32 max_dsc_target_bpp_limit_override_x16, dc_dsc_config* dsc_cfg) {
  // These are declared ahead of the first goto, since C++ does not allow a jump past an
  // initialization into its scope. The common capabilities are read at the end only when
  // is_dsc_possible is true, which cannot happen before intersect_dsc_caps has filled them.
  dsc_enc_caps common;
  dc_dsc_policy policy;
  dc_dsc_bw_range range;
  bool is_dsc_possible = false;
  u32 sink_per_slice_throughput_mps = 0;
  u32 branch_max_throughput_mps = 0;
  int pic_width, pic_height, slice_height;
  int max_slices_h, min_slices_h, num_slices_h = 0;

  memset(dsc_cfg, 0, sizeof(*dsc_cfg));
  dc_dsc_get_policy_for_timing(timing, max_dsc_target_bpp_limit_override_x16, &policy);

  if (!dsc_sink_caps->is_dsc_supported) goto done;

  pic_width = static_cast<int>(timing->h_addressable + timing->h_border_left + timing->h_border_right);
  // The picture width includes the borders. A branch width of 0 means there is no limit.
  if (dsc_sink_caps->branch_max_line_width && dsc_sink_caps->branch_max_line_width < static_cast<u32>(pic_width))
    goto done;

  if (!intersect_dsc_caps(dsc_sink_caps, enc_caps, timing->pixel_encoding, &common)) goto done;

  dsc_cfg->ycbcr422_simple = false;
  switch (timing->pixel_encoding) {
    case PIXEL_ENCODING_RGB:
      is_dsc_possible = (common.color_formats & DSC_FORMAT_RGB) != 0;
      sink_per_slice_throughput_mps = dsc_sink_caps->throughput_mode_0_mps;
      branch_max_throughput_mps = dsc_sink_caps->branch_overall_throughput_0_mps;
      break;
    case PIXEL_ENCODING_YCBCR444:
      is_dsc_possible = (common.color_formats & DSC_FORMAT_YCBCR444) != 0;
      sink_per_slice_throughput_mps = dsc_sink_caps->throughput_mode_0_mps;
      branch_max_throughput_mps = dsc_sink_caps->branch_overall_throughput_0_mps;
      break;
    case PIXEL_ENCODING_YCBCR422:
      is_dsc_possible = (common.color_formats & DSC_FORMAT_NATIVE422) != 0;
      sink_per_slice_throughput_mps = dsc_sink_caps->throughput_mode_1_mps;
      branch_max_throughput_mps = dsc_sink_caps->branch_overall_throughput_1_mps;
      // Simple 4:2:2 is the fallback when native 4:2:2 is not common to both sides. It is marked
      // in the configuration and its slices are measured by the mode 0 rate, which replaces the
      // mode 1 value set just above.
      if (!is_dsc_possible) {
        is_dsc_possible = (common.color_formats & DSC_FORMAT_SIMPLE422) != 0;
        dsc_cfg->ycbcr422_simple = is_dsc_possible;
        sink_per_slice_throughput_mps = dsc_sink_caps->throughput_mode_0_mps;
      }
      break;
    case PIXEL_ENCODING_YCBCR420:
      is_dsc_possible = (common.color_formats & DSC_FORMAT_NATIVE420) != 0;
      sink_per_slice_throughput_mps = dsc_sink_caps->throughput_mode_1_mps;
      branch_max_throughput_mps = dsc_sink_caps->branch_overall_throughput_1_mps;
      break;
    default:
      is_dsc_possible = false;
      break;
  }

  // The clock is rounded up to whole kHz and the branch rate scaled from megapixels to the same
  // unit, so a fraction of a kHz too much already counts as over the limit. A rate of 0 skips the
  // check.
  if (branch_max_throughput_mps && (timing->pix_clk_100hz + 9) / 10 > branch_max_throughput_mps * 1000u)
    is_dsc_possible = false;
  if (!is_dsc_possible) goto done;

  switch (timing->display_color_depth) {
    case COLOR_DEPTH_888: is_dsc_possible = (common.color_depth & DSC_DEPTH_8BPC) != 0; break;
    case COLOR_DEPTH_101010: is_dsc_possible = (common.color_depth & DSC_DEPTH_10BPC) != 0; break;
    case COLOR_DEPTH_121212: is_dsc_possible = (common.color_depth & DSC_DEPTH_12BPC) != 0; break;
    default: is_dsc_possible = false; break;
  }
  if (!is_dsc_possible) goto done;

  // The most slices that divide the picture width.
  max_slices_h = get_max_dsc_slices(common.slice_caps);
  // For a width of 1366 and counts 1, 2 and 4, 4 leaves a remainder of 2, so 2 is chosen. The loop
  // condition keeps 0 from reaching the modulo.
  while (max_slices_h > 0) {
    if (pic_width % max_slices_h == 0) break;
    max_slices_h = dec_num_slices(common.slice_caps, max_slices_h);
  }

  // The fewest slices that the slice width and the sink's throughput allow.
  if (!common.max_slice_width) {
    is_dsc_possible = false;
    goto done;
  }
  // Division rounded up: 3840 pixels with slices of at most 2560 need 2. The next line moves the
  // number to a count both sides have, if there is one that large.
  min_slices_h = static_cast<int>((static_cast<u32>(pic_width) + common.max_slice_width - 1) / common.max_slice_width);
  min_slices_h = fit_num_slices_up(common.slice_caps, min_slices_h);
  // More slices lower the clock each one must handle. At 594 MHz two slices run at 297000 kHz
  // each, which a sink rated 340 accepts, while one rated 170 moves the count on to 4 with 148500
  // kHz.
  while (min_slices_h > 0 && min_slices_h <= max_slices_h) {
    const u32 pix_clk_per_slice_khz = (timing->pix_clk_100hz + 9) / 10 / static_cast<u32>(min_slices_h);
    if (pix_clk_per_slice_khz <= sink_per_slice_throughput_mps * 1000u) break;
    min_slices_h = inc_num_slices(common.slice_caps, min_slices_h);
  }

  if (min_slices_h <= 0 || pic_width % min_slices_h != 0) min_slices_h = 0;
  is_dsc_possible = min_slices_h <= max_slices_h;
  if (min_slices_h == 0 && max_slices_h == 0) is_dsc_possible = false;
  if (!is_dsc_possible) goto done;

  // dc_dsc_get_policy_for_timing sets this flag, so the smaller count is preferred and the larger
  // one serves as the substitute. A policy maximum of 0 means no cap on the substitute.
  if (policy.use_min_slices_h) {
    if (min_slices_h > 0)
      num_slices_h = min_slices_h;
    else if (max_slices_h > 0)
      num_slices_h = (policy.max_slices_h && policy.max_slices_h < max_slices_h) ? policy.max_slices_h : max_slices_h;
  } else {
    if (max_slices_h > 0)
      num_slices_h = (policy.max_slices_h && policy.max_slices_h < max_slices_h) ? policy.max_slices_h : max_slices_h;
    else if (min_slices_h > 0)
      num_slices_h = min_slices_h;
  }
  if (num_slices_h <= 0) {
    is_dsc_possible = false;
    goto done;
  }
  dsc_cfg->num_slices_h = static_cast<u32>(num_slices_h);
  // The larger count was chosen for dividing the picture and was not measured against the slice
  // width, so the final choice is tested here once more.
  if (static_cast<u32>(pic_width / num_slices_h) > common.max_slice_width) {
    is_dsc_possible = false;
    goto done;
  }

  // Slice height: the policy's (or the override), grown to a divisor of the
  // picture height, even for 4:2:0.
  pic_height = static_cast<int>(timing->v_addressable + timing->v_border_top + timing->v_border_bottom);
  // An override of 0 selects the policy's 108 lines. The height is then limited to the picture, so
  // the search below starts at or under the picture height.
  slice_height = min_slice_height_override > 0 ? static_cast<int>(min_slice_height_override) : policy.min_slice_height;
  if (slice_height > pic_height) slice_height = pic_height;
  // 1080 lines divide by 108 at once and give 10 slices; 1440 lines do not, and the height grows
  // to 120 for 12 slices. The picture height divides itself, so the search ends there at the
  // latest.
  while (slice_height > 0 && slice_height < pic_height &&
         (pic_height % slice_height != 0 ||
          (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420 && slice_height % 2 != 0)))
    slice_height++;
  // The search can also stop at the picture height while that is odd. A 4:2:0 picture with such a
  // height is refused here.
  if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420 && slice_height % 2 != 0) is_dsc_possible = false;
  if (slice_height <= 0) is_dsc_possible = false;  // no picture lines: nothing to slice
  if (!is_dsc_possible) goto done;
  dsc_cfg->num_slices_v = static_cast<u32>(pic_height / slice_height);

  // With a target of 0 the function stops at the slice layout and bits_per_pixel stays 0.
  // dc_dsc_compute_bandwidth_range uses this to learn the slice count before it works out
  // bandwidths.
  if (target_bandwidth_kbps > 0) {
    decide_dsc_bandwidth_range(policy.min_target_bpp * 16, policy.max_target_bpp * 16, num_slices_h, &common, timing,
                               &range);
    // The order of these tests matters. A stream that fits uncompressed is turned down first, then
    // a preferred rate within the range is taken, and only after that does the target decide. At
    // or above the range it gets the maximum, below the range compression is refused, and in
    // between the rate is computed from the target.
    if (!policy.enable_dsc_when_not_needed && target_bandwidth_kbps >= range.stream_kbps) {
      is_dsc_possible = false;  // the stream fits uncompressed
    } else if (policy.preferred_bpp_x16 && policy.preferred_bpp_x16 >= range.min_target_bpp_x16 &&
               policy.preferred_bpp_x16 <= range.max_target_bpp_x16) {
      dsc_cfg->bits_per_pixel = policy.preferred_bpp_x16;
    } else if (target_bandwidth_kbps >= range.max_kbps) {
      dsc_cfg->bits_per_pixel = range.max_target_bpp_x16;
    } else if (target_bandwidth_kbps < range.min_kbps) {
      is_dsc_possible = false;
    } else {
      dsc_cfg->bits_per_pixel = compute_bpp_x16_from_target_bandwidth(
          target_bandwidth_kbps, timing, num_slices_h, common.bpp_increment_div, common.is_dp);
    }
  }

done:
  // All paths meet here. A refusal can come after slice counts were already written, so the
  // configuration is cleared again and the caller sees either a complete result or zeros.
  if (is_dsc_possible) {
    dsc_cfg->block_pred_enable = common.is_block_pred_supported;
    dsc_cfg->linebuf_depth = common.lb_bit_depth;
    // The version byte keeps the minor number in its high nibble: 0x21 gives 2.
    dsc_cfg->version_minor = (common.dsc_version & 0xF0) >> 4;
    dsc_cfg->is_dp = dsc_sink_caps->is_dp;
  } else {
    memset(dsc_cfg, 0, sizeof(*dsc_cfg));
  }
  return is_dsc_possible;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries

u32 dc_dsc_stream_bandwidth_in_kbps(const dc_crtc_timing* timing, u32 bpp_x16, u32 num_slices_h, bool is_dp) {
  // Rounds up to whole kbps, so a fraction is not lost when the result is compared with a link's
  // capacity. It shares its arithmetic with the range calculation, so equal inputs give equal
  // numbers.
  return dsc_fixpt_ceil_u32(compute_dsc_bandwidth_kbps(timing, bpp_x16, static_cast<int>(num_slices_h), is_dp));
}

void dc_dsc_get_policy_for_timing(const dc_crtc_timing* timing, u32 max_target_bpp_limit_override_x16,
                                  dc_dsc_policy* policy) {
  // The defaults are written before the color depth and encoding are examined. An unknown depth or
  // encoding returns early and leaves bounds of 0 bits per pixel together with a valid slice
  // policy.
  policy->use_min_slices_h = true;
  policy->max_slices_h = 0;
  policy->min_slice_height = DSC_POLICY_MIN_SLICE_HEIGHT;
  policy->max_target_bpp = 0;
  policy->min_target_bpp = 0;
  policy->preferred_bpp_x16 = 0;
  policy->enable_dsc_when_not_needed = false;

  u32 bpc;
  switch (timing->display_color_depth) {
    case COLOR_DEPTH_888: bpc = 8; break;
    case COLOR_DEPTH_101010: bpc = 10; break;
    case COLOR_DEPTH_121212: bpc = 12; break;
    default: return;
  }
  switch (timing->pixel_encoding) {
    case PIXEL_ENCODING_RGB:
    case PIXEL_ENCODING_YCBCR444:
    case PIXEL_ENCODING_YCBCR422:
      policy->min_target_bpp = 8;
      // The upper bound is the uncompressed size of a pixel: three components of bpc bits, or half
      // of that for 4:2:0. With 10 bits per component these are 30 and 15, and the module limit of
      // 16 then lowers the first but not the second.
      policy->max_target_bpp = 3 * bpc;
      break;
    case PIXEL_ENCODING_YCBCR420:
      policy->min_target_bpp = 6;
      policy->max_target_bpp = 3 * bpc / 2;
      break;
    default: return;
  }

  policy->preferred_bpp_x16 = timing->dsc_fixed_bits_per_pixel_x16;

  if (policy->max_target_bpp > dsc_policy_max_target_bpp_limit)
    policy->max_target_bpp = dsc_policy_max_target_bpp_limit;
  // The override comes in sixteenths of a bit and is cut to whole bits: 200 / 16 counts as 12. A
  // value of 0 means no override. Like the module limit it can only reduce the bound.
  if (max_target_bpp_limit_override_x16 && policy->max_target_bpp > max_target_bpp_limit_override_x16 / 16)
    policy->max_target_bpp = max_target_bpp_limit_override_x16 / 16;

  policy->enable_dsc_when_not_needed = dsc_policy_enable_dsc_when_not_needed;
}

// Computes the configuration for a concrete target bandwidth. The bits-per-pixel override is given
// here in whole bits and scaled by 16 for setup_dsc_config, while dc_dsc_compute_bandwidth_range
// takes its bounds already in sixteenths.
bool dc_dsc_compute_config(const display_stream_compressor* dsc, const dsc_dec_dpcd_caps* dsc_sink_caps,
                           u32 dsc_min_slice_height_override, u32 max_target_bpp_limit_override,
                           u32 target_bandwidth_kbps, const dc_crtc_timing* timing, dc_dsc_config* dsc_cfg) {
  dsc_enc_caps enc_caps;
  get_dsc_enc_caps(dsc, &enc_caps, timing->pix_clk_100hz);
  return setup_dsc_config(dsc_sink_caps, &enc_caps, target_bandwidth_kbps, timing, dsc_min_slice_height_override,
                          max_target_bpp_limit_override * 16, dsc_cfg);
}

bool dc_dsc_compute_bandwidth_range(const display_stream_compressor* dsc, u32 dsc_min_slice_height_override,
                                    u32 min_bpp_x16, u32 max_bpp_x16, const dsc_dec_dpcd_caps* dsc_sink_caps,
                                    const dc_crtc_timing* timing, dc_dsc_bw_range* range) {
  dsc_enc_caps enc_caps;
  dsc_enc_caps common_caps;
  dc_dsc_config config;

  // Cleared first, so each refusal below returns an empty range together with false.
  memset(range, 0, sizeof(*range));
  get_dsc_enc_caps(dsc, &enc_caps, timing->pix_clk_100hz);

  // setup_dsc_config keeps its own intersection to itself, so it is built here as well:
  // decide_dsc_bandwidth_range needs the common step size and the DP flag. Each step runs only if
  // the one before succeeded, so config is read only after it was filled.
  bool is_dsc_possible = intersect_dsc_caps(dsc_sink_caps, &enc_caps, timing->pixel_encoding, &common_caps);
  if (is_dsc_possible)
    is_dsc_possible = setup_dsc_config(dsc_sink_caps, &enc_caps, 0, timing, dsc_min_slice_height_override,
                                       max_bpp_x16, &config);
  if (is_dsc_possible)
    decide_dsc_bandwidth_range(min_bpp_x16, max_bpp_x16, static_cast<int>(config.num_slices_h), &common_caps,
                               timing, range);
  return is_dsc_possible;
}

}  // namespace orv
