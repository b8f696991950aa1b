// A DisplayPort sink's DSC decoder (see dsc_decoder.h).
#include "sim/display/dsc_decoder.h"

namespace sim {

namespace {

uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
  const uint8_t hi = at < b.size() ? b[at] : 0, lo = at + 1 < b.size() ? b[at + 1] : 0;
  return uint16_t(hi << 8 | lo);
}
uint8_t byte(const std::vector<uint8_t>& b, size_t at) { return at < b.size() ? b[at] : 0; }

std::string num(uint32_t v) { return std::to_string(v); }
// Bits per pixel in 1/16 bit as the decimal "16.0625".
std::string bpp(uint32_t sixteenths) {
  // One sixteenth is 625 ten-thousandths, so four digits are exact. 257 leaves 1, giving "625",
  // and the loop pads it to "0625"; unpadded, 16.0625 would read 16.625.
  std::string frac = num((sixteenths % 16) * 625);
  while (frac.size() < 4) frac = "0" + frac;
  return num(sixteenths / 16) + "." + frac;
}

// The decoder's capability registers, DPCD 0x060 on.
struct Caps {
  // A zero differs in meaning by field. In dsc_pps_problem a max_bpp or throughput of 0 sets no
  // limit, while a line_buf, bpp_step or rc_buffer_bytes of 0 stands for a register code read_caps
  // does not know and makes the PPS fail.
  uint32_t minor, rc_buffer_bytes, line_buf, max_bpp, formats, depths, mode0_mps, mode1_mps, max_slice_width,
      bpp_step;   // in 1/16 bit
  bool block_pred;
  // Bit n of slice_mask stands for n slices per line. The n < 32 test comes first because a wider
  // shift is undefined and a narrow slice can give such a count.
  bool slices(uint32_t n) const { return n < 32 && (slice_mask >> n & 1); }
  uint32_t slice_mask;
};

// Codes 2 to 14 rise by 50, from 400 to 1000. Code 15 lies outside the series, so it is caught
// before the formula would make it 1050.
uint32_t throughput_mps(uint32_t code) {
  if (code == 0) return 0;
  if (code == 1) return 340;
  if (code == 15) return 170;
  return 400 + 50 * (code - 2);
}

Caps read_caps(const uint8_t c[16]) {
  Caps k{};
  k.minor = c[1] >> 4;
  static constexpr uint32_t kBlock[4] = {1024, 4096, 16384, 65536};
  // Values above 3 give a buffer of 0 instead of indexing past kBlock. The count byte is one less
  // than the number of blocks: size code 1 with count 7 is 4096 * 8 = 32768 bytes.
  k.rc_buffer_bytes = (c[2] & 3) == c[2] ? kBlock[c[2]] * (uint32_t(c[3]) + 1) : 0;
  static constexpr uint32_t kSlices1[8] = {1, 2, 0, 4, 6, 8, 10, 12};
  for (int b = 0; b < 8; ++b)
    if ((c[4] >> b & 1) && kSlices1[b]) k.slice_mask |= 1u << kSlices1[b];
  static constexpr uint32_t kSlices2[3] = {16, 20, 24};
  for (int b = 0; b < 3; ++b)
    if (c[13] >> b & 1) k.slice_mask |= 1u << kSlices2[b];
  // Codes 0 to 7 mean 9 to 16 bits, and code 8 means 8. Other codes give 0, below the least depth
  // of 8 that dsc_pps_problem accepts.
  k.line_buf = c[5] <= 7 ? c[5] + 9u : c[5] == 8 ? 8u : 0u;
  k.block_pred = c[6] & 1;
  k.max_bpp = uint32_t(c[7]) | uint32_t(c[8] & 3) << 8;
  k.formats = c[9];
  k.depths = c[10];
  k.mode0_mps = throughput_mps(c[11] & 0xF);
  k.mode1_mps = throughput_mps(c[11] >> 4);
  k.max_slice_width = c[12] * 320u;
  const uint32_t step = c[15] & 7;
  // Code 0 is a step of 1/16 bit, code 4 one whole bit. Higher codes give 0, which has to be
  // tested before taking a remainder by it.
  k.bpp_step = step <= 4 ? 1u << step : 0u;
  return k;
}

// The rate-control fields the standard derives from the picture, slice and
// rate settings of a PPS, as the decoder works them out for itself.
struct Derived {
  uint32_t final_offset, scale_decrement_interval, nfl_bpg_offset, slice_bpg_offset, scale_increment_interval,
      initial_dec_delay;
};

uint32_t ceil_div(uint64_t a, uint64_t b) { return b ? uint32_t((a + b - 1) / b) : 0; }

// Later steps use d's values, not the PPS's own derived fields, so one wrong field there does not
// spoil the others. The figures below follow a 4:4:4 slice of 1920x108 at 8 bits per component,
// bits_per_pixel 128 (8.0), chunk size 1920, model size 8192, initial offset 6144, transmission
// delay 512, scale value 32 and first-line offset 12.
Derived derive(const DscPps& p) {
  Derived d{};
  const bool native = p.native_422 || p.native_420;
  const uint32_t bpc = p.bits_per_component, bpp = p.bits_per_pixel;
  const uint32_t line = native ? p.slice_width / 2u : p.slice_width;
  const uint32_t groups = ceil_div(line, 3);
  // The mux words the slice's last chunk pads: 48 bits up to 10 bits per
  // component, 64 above; the padding comes down until the slice's bits less
  // it fill whole words.
  const uint32_t mux = bpc <= 10 ? 48 : 64;
  // The example starts at 3 * 48 + 36 + 64 - 2 = 242. Its slice of 1658880 bits is a multiple of
  // 48, so the loop below stops at 240.
  int32_t extra = p.convert_rgb   ? int32_t(3 * (mux + 4 * bpc + 4 - 2))
                  : p.native_422 ? int32_t(4 * mux + (4 * bpc + 4) + 3 * (4 * bpc) - 2)
                                 : int32_t(3 * mux + (4 * bpc + 4) + 2 * (4 * bpc) - 2);
  const int64_t slice_bits = int64_t(8) * p.chunk_size * p.slice_height;
  while (extra > 0 && (slice_bits - extra) % mux) --extra;
  const int64_t model = p.rc_model_size;
  // Scale values count eighths. 640 groups over 32 - 8 steps give 26. At 8 or below the 12-bit
  // field's largest value is taken, which also keeps the subtraction from wrapping or giving a
  // zero divisor.
  d.scale_decrement_interval = p.initial_scale_value > 8 ? groups / (p.initial_scale_value - 8u) : 4095;
  // The rate is in sixteenths, and adding 8 rounds to the nearest bit: 512 * 128 / 16 = 4096, so
  // 8192 - 4096 + 240 = 4336. The sum is signed because a long delay can take it below zero.
  const int64_t final_offset = model - (int64_t(p.initial_xmit_delay) * bpp + 8) / 16 + extra;
  d.final_offset = uint32_t(final_offset);
  // The offsets carry 11 fractional bits. The first line's 12 extra bits per group are paid back
  // over the other 107 lines: 24576 / 107 rounds up to 230.
  d.nfl_bpg_offset = p.slice_height > 1 ? ceil_div(uint64_t(p.first_line_bpg_offset) << 11, p.slice_height - 1u) : 0;
  const int64_t rest = model - int64_t(p.initial_offset) + extra;
  // 8192 - 6144 + 240 = 2288 bits spread over 640 * 108 groups: 4685824 / 69120 rounds up to 68.
  d.slice_bpg_offset = rest > 0 ? ceil_div(uint64_t(rest) << 11, uint64_t(groups) * p.slice_height) : 0;
  // In eighths again: 65536 / 3856 gives 16, and the interval below is 4336 * 2048 / (298 * 7) =
  // 4257. A negative final_offset gives a scale below 8, so the test for more than 9 also keeps it
  // from being cast to unsigned.
  const int64_t final_scale = model > final_offset ? model * 8 / (model - final_offset) : 0;
  const uint64_t bpg = uint64_t(d.nfl_bpg_offset) + d.slice_bpg_offset;
  d.scale_increment_interval =
      final_scale > 9 && bpg ? uint32_t(uint64_t(final_offset) * 2048 / (bpg * uint64_t(final_scale - 9))) : 0;
  // The decoder waits until its buffer holds what the worst line needs.
  const int64_t buffer = model - p.initial_offset + ceil_div(uint64_t(p.initial_xmit_delay) * bpp, 16) +
                         int64_t(groups) * p.first_line_bpg_offset;
  // The buffer is 2048 + 4096 + 640 * 12 = 13824 bits, or 1728 pixels at 8 bits each. Taking off
  // the transmission delay of 512 leaves 1216.
  const int64_t hrd = bpp && buffer > 0 ? ceil_div(uint64_t(buffer) * 16, bpp) : 0;
  d.initial_dec_delay = uint32_t(hrd - p.initial_xmit_delay);
  return d;
}

std::string derived_problem(const DscPps& p) {
  const Derived d = derive(p);
  // Wanted values are masked to the width of their PPS fields, 12 bits for the scale decrement
  // interval and 16 for the rest. The order here decides which of several mismatches is named.
  const struct {
    const char* name;
    uint32_t got, want;
  } fields[] = {
      {"final_offset", p.final_offset, d.final_offset & 0xFFFF},
      {"scale_decrement_interval", p.scale_decrement_interval, d.scale_decrement_interval & 0xFFF},
      {"nfl_bpg_offset", p.nfl_bpg_offset, d.nfl_bpg_offset & 0xFFFF},
      {"slice_bpg_offset", p.slice_bpg_offset, d.slice_bpg_offset & 0xFFFF},
      {"scale_increment_interval", p.scale_increment_interval, d.scale_increment_interval & 0xFFFF},
      {"initial_dec_delay", p.initial_dec_delay, d.initial_dec_delay & 0xFFFF},
  };
  for (const auto& f : fields)
    if (f.got != f.want)
      return std::string(f.name) + " " + num(f.got) + " where the other fields give " + num(f.want);
  return "";
}

// The rate-control settings the standard's recommended configurations
// (DSC 1.1 and 1.2) give, held by the decoder itself: the edge factor and
// target offsets, the 14 buffer thresholds (in 64-bit units) of every
// configuration, the quantisation increment limits of RGB input by bits
// per component (11 at 8 bits, 4 more per 2 bits), and the 15 ranges' bits-
// per-group offsets of 4:4:4 input at 15 bits per pixel and above.
std::string published_rc_problem(const DscPps& p) {
  if (p.rc_edge_factor != 6) return "rate-control edge factor " + num(p.rc_edge_factor) + " (the standard's 6)";
  if (p.rc_tgt_offset_high != 3 || p.rc_tgt_offset_low != 3)
    return "rate-control target offsets " + num(p.rc_tgt_offset_high) + " and " + num(p.rc_tgt_offset_low) +
           " (the standard's 3 and 3)";
  static constexpr uint8_t kThresholds[14] = {14, 28, 42, 56, 70, 84, 98, 105, 112, 119, 121, 123, 125, 126};
  for (int i = 0; i < 14; ++i)
    if (p.rc_buf_thresh[i] != kThresholds[i])
      return "rate buffer threshold " + num(uint32_t(i)) + " " + num(p.rc_buf_thresh[i]) + " (the standard's " +
             num(kThresholds[i]) + ")";
  if (p.convert_rgb) {
    // Needs bits per component already checked, as the unsigned subtraction wraps below 8. 12 bits
    // give 11 + 2 * 4 = 19.
    const uint32_t limit = 11 + 2 * (p.bits_per_component - 8u);
    if (p.rc_quant_incr_limit0 != limit || p.rc_quant_incr_limit1 != limit)
      return "quantisation increment limits " + num(p.rc_quant_incr_limit0) + " and " + num(p.rc_quant_incr_limit1) +
             " (the standard's " + num(limit) + " at " + num(p.bits_per_component) + " bits)";
  }
  const bool native = p.native_422 || p.native_420;
  // std::to_string prints these offsets because num takes an unsigned value and would turn -12
  // into a huge number.
  if (!native && p.bits_per_pixel >= 15 * 16) {
    static constexpr int8_t kOffsets15[15] = {10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -10, -12, -12, -12};
    for (int i = 0; i < 15; ++i)
      if (p.range[i].bpg_offset != kOffsets15[i])
        return "rate-control range " + num(uint32_t(i)) + " bpg offset " + std::to_string(p.range[i].bpg_offset) +
               " (the standard's " + std::to_string(kOffsets15[i]) + " at " + bpp(p.bits_per_pixel) + " bpp)";
  }
  return "";
}

}  // namespace

// Unpacks by fixed byte offsets and judges nothing: values out of range come through for
// dsc_pps_problem to refuse.
DscPps decode_dsc_pps(const std::vector<uint8_t>& b) {
  DscPps p;
  p.version_major = byte(b, 0) >> 4;
  p.version_minor = byte(b, 0) & 0xF;
  p.pps_id = byte(b, 2);
  p.bits_per_component = byte(b, 3) >> 4;
  p.line_buf_depth = byte(b, 3) & 0xF;
  const uint8_t flags = byte(b, 4);
  p.block_pred = flags & 0x20;
  p.convert_rgb = flags & 0x10;
  p.simple_422 = flags & 0x08;
  p.vbr = flags & 0x04;
  p.bits_per_pixel = uint16_t((flags & 3) << 8 | byte(b, 5));
  p.pic_height = be16(b, 6);
  p.pic_width = be16(b, 8);
  p.slice_height = be16(b, 10);
  p.slice_width = be16(b, 12);
  p.chunk_size = be16(b, 14);
  p.initial_xmit_delay = uint16_t((byte(b, 16) & 3) << 8 | byte(b, 17));
  p.initial_dec_delay = be16(b, 18);
  p.initial_scale_value = byte(b, 21) & 0x3F;
  p.scale_increment_interval = be16(b, 22);
  p.scale_decrement_interval = uint16_t((byte(b, 24) & 0xF) << 8 | byte(b, 25));
  p.first_line_bpg_offset = byte(b, 27) & 0x1F;
  p.nfl_bpg_offset = be16(b, 28);
  p.slice_bpg_offset = be16(b, 30);
  p.initial_offset = be16(b, 32);
  p.final_offset = be16(b, 34);
  p.flatness_min_qp = byte(b, 36) & 0x1F;
  p.flatness_max_qp = byte(b, 37) & 0x1F;
  p.rc_model_size = be16(b, 38);
  p.rc_edge_factor = byte(b, 40) & 0xF;
  p.rc_quant_incr_limit0 = byte(b, 41) & 0x1F;
  p.rc_quant_incr_limit1 = byte(b, 42) & 0x1F;
  p.rc_tgt_offset_high = byte(b, 43) >> 4;
  p.rc_tgt_offset_low = byte(b, 43) & 0xF;
  for (int i = 0; i < 14; ++i) p.rc_buf_thresh[i] = byte(b, size_t(44 + i));
  for (int i = 0; i < 15; ++i) {
    // A range packs 5 bits of minimum QP, 5 of maximum and 6 of offset. 0x2AF4 splits into 5, 11
    // and 52; bit 0x20 is set, so the offset is 52 - 64 = -12.
    const uint16_t w = be16(b, size_t(58 + 2 * i));
    p.range[i].min_qp = uint8_t(w >> 11 & 0x1F);
    p.range[i].max_qp = uint8_t(w >> 6 & 0x1F);
    const uint8_t off = uint8_t(w & 0x3F);
    p.range[i].bpg_offset = int8_t(off & 0x20 ? int(off) - 64 : int(off));
  }
  p.native_420 = byte(b, 88) & 0x02;
  p.native_422 = byte(b, 88) & 0x01;
  p.second_line_bpg_offset = byte(b, 89) & 0x1F;
  p.nsl_bpg_offset = be16(b, 90);
  p.second_line_offset_adj = be16(b, 92);
  return p;
}

// Later rules depend on earlier ones. Bits per component are settled before 8 is subtracted from
// them, slice width and height are known to be non-zero before they divide, and the initial offset
// is below the model size before the buffer sum subtracts it. Reordering the checks can divide by
// zero or wrap.
std::string dsc_pps_problem(const DscPps& p, const uint8_t raw[16], uint32_t h_active, uint32_t v_active,
                            uint32_t pixel_clock_khz) {
  const Caps c = read_caps(raw);
  if (p.version_major != 1 || p.version_minor > c.minor)
    return "DSC version " + num(p.version_major) + "." + num(p.version_minor) + " above the decoder's 1." +
           num(c.minor);
  const uint32_t bpc = p.bits_per_component;
  const uint32_t depth_bit = bpc == 8 ? 1 : bpc == 10 ? 2 : bpc == 12 ? 3 : 0;
  if (!depth_bit || !(c.depths >> depth_bit & 1))
    return num(bpc) + " bits per component not decoded";
  const int kinds = int(p.convert_rgb) + int(p.simple_422) + int(p.native_422) + int(p.native_420);
  if (kinds > 1) return "more than one colour format";
  // Plain 4:4:4 has no flag of its own; it is what remains when none of the four is set. The bit
  // number also indexes kFormat, so the two have to keep one order.
  const uint32_t format_bit = p.convert_rgb ? 0 : p.simple_422 ? 2 : p.native_422 ? 3 : p.native_420 ? 4 : 1;
  static const char* const kFormat[5] = {"RGB", "YCbCr 4:4:4", "simple 4:2:2", "native 4:2:2", "native 4:2:0"};
  if (!(c.formats >> format_bit & 1)) return std::string(kFormat[format_bit]) + " not decoded";
  if (p.line_buf_depth < 8 || p.line_buf_depth > c.line_buf)
    return "line buffer depth " + num(p.line_buf_depth) + " (the decoder's " + num(c.line_buf) + ")";
  if (p.block_pred && !c.block_pred) return "block prediction without the decoder's";

  const bool native = p.native_422 || p.native_420;
  // At 8 bits this is 3 * 8 * 16 = 384, or 24 bits per pixel; the native formats are allowed twice
  // that.
  const uint32_t most = native ? 2 * 3 * bpc * 16 : 3 * bpc * 16;
  if (p.bits_per_pixel < 6 * 16 || p.bits_per_pixel > most || (c.max_bpp && p.bits_per_pixel > c.max_bpp))
    return "bits per pixel " + bpp(p.bits_per_pixel) + " outside 6.0000 to " +
           bpp(c.max_bpp && c.max_bpp < most ? c.max_bpp : most);
  if (!c.bpp_step || p.bits_per_pixel % c.bpp_step)
    return "bits per pixel " + bpp(p.bits_per_pixel) + " not a step of the decoder's increment";

  if (p.pic_width != h_active || p.pic_height != v_active)
    return "picture " + num(p.pic_width) + "x" + num(p.pic_height) + " for a " + num(h_active) + "x" +
           num(v_active) + " timing";
  if (!p.slice_width || p.slice_width > c.max_slice_width)
    return "slice width " + num(p.slice_width) + " above the decoder's " + num(c.max_slice_width);
  if (p.pic_width % p.slice_width)
    return "picture width " + num(p.pic_width) + " not a whole number of " + num(p.slice_width) + "-pixel slices";
  const uint32_t slices = p.pic_width / p.slice_width;
  if (!c.slices(slices)) return num(slices) + " slices per line not decoded";
  if (!p.slice_height || p.pic_height % p.slice_height)
    return "picture height " + num(p.pic_height) + " not a whole number of " + num(p.slice_height) + "-line slices";
  const uint32_t per_slice = native ? c.mode1_mps : c.mode0_mps;
  // The clock rounds up to whole MHz so that a fraction over the limit counts. 594000 kHz fits two
  // slices at 340 each (680) but not one.
  if (per_slice && (pixel_clock_khz + 999) / 1000 > per_slice * slices)
    return num((pixel_clock_khz + 999) / 1000) + " MP/s over " + num(slices) + " slices (the decoder's " +
           num(per_slice) + " MP/s a slice)";
  const uint32_t line = native ? p.slice_width / 2u : p.slice_width;
  // Pixels times sixteenths of a bit, over 16 * 8 and rounded up: 1920 * 128 / 128 = 1920 bytes.
  // derive builds the slice's bit count on chunk_size, so this is settled before derived_problem
  // runs.
  const uint32_t chunk = (line * p.bits_per_pixel + 127) / 128;
  if (p.chunk_size != chunk) return "chunk size " + num(p.chunk_size) + " for " + num(chunk) + "-byte slice lines";

  if (p.rc_model_size != 8192) return "rate-control model size " + num(p.rc_model_size);
  if (p.initial_offset >= p.rc_model_size || p.final_offset >= p.rc_model_size)
    return "rate-control offsets " + num(p.initial_offset) + " and " + num(p.final_offset) + " past the model";
  for (int i = 0; i < 14; ++i)
    if ((i && p.rc_buf_thresh[i] <= p.rc_buf_thresh[i - 1]) || p.rc_buf_thresh[i] * 64u >= p.rc_model_size)
      return "rate buffer threshold " + num(uint32_t(i)) + " (" + num(p.rc_buf_thresh[i]) + ") not rising below the model size";
  const uint32_t max_qp = 15 + 2 * (bpc - 8);
  for (int i = 0; i < 15; ++i)
    if (p.range[i].min_qp > p.range[i].max_qp || p.range[i].max_qp > max_qp)
      return "rate-control range " + num(uint32_t(i)) + " QP " + num(p.range[i].min_qp) + " to " +
             num(p.range[i].max_qp) + " (at most " + num(max_qp) + ")";
  if (p.flatness_min_qp > p.flatness_max_qp || p.flatness_max_qp > max_qp)
    return "flatness QP " + num(p.flatness_min_qp) + " to " + num(p.flatness_max_qp);
  const std::string published = published_rc_problem(p);
  if (!published.empty()) return published;
  const uint32_t groups = (line + 2) / 3;
  // The same sum as the buffer in derive, here held against the decoder's memory: the example
  // there needs 13824 bits, or 1728 bytes.
  const uint32_t need_bits = p.rc_model_size - p.initial_offset + (p.initial_xmit_delay * p.bits_per_pixel + 15) / 16 +
                             groups * p.first_line_bpg_offset;
  if (need_bits > c.rc_buffer_bytes * 8)
    return "a " + num(need_bits) + "-bit rate buffer (the decoder's " + num(c.rc_buffer_bytes * 8) + ")";
  return derived_problem(p);
}

std::string dsc_pps_difference(const DscPps& r, const DscPps& e) {
  auto differ = [](const char* name, uint32_t got, uint32_t want) {
    return std::string(name) + " " + num(got) + ", the encoder's " + num(want);
  };
// A use returns from the whole function at the first difference, so the list below is also the
// reporting order. The message takes its field name from the member's spelling, so renaming a
// member changes the text.
#define ORV_SAME(f) \
  if (r.f != e.f) return differ(#f, uint32_t(r.f), uint32_t(e.f));
  ORV_SAME(version_minor) ORV_SAME(bits_per_component) ORV_SAME(line_buf_depth) ORV_SAME(block_pred)
  ORV_SAME(convert_rgb) ORV_SAME(simple_422) ORV_SAME(native_422) ORV_SAME(native_420) ORV_SAME(bits_per_pixel)
  ORV_SAME(pic_height) ORV_SAME(pic_width) ORV_SAME(slice_height) ORV_SAME(slice_width) ORV_SAME(chunk_size)
  ORV_SAME(initial_xmit_delay) ORV_SAME(initial_scale_value) ORV_SAME(scale_increment_interval)
  ORV_SAME(scale_decrement_interval) ORV_SAME(first_line_bpg_offset) ORV_SAME(second_line_bpg_offset)
  ORV_SAME(nfl_bpg_offset) ORV_SAME(slice_bpg_offset) ORV_SAME(nsl_bpg_offset) ORV_SAME(second_line_offset_adj)
  ORV_SAME(initial_offset) ORV_SAME(final_offset) ORV_SAME(flatness_min_qp) ORV_SAME(flatness_max_qp)
  ORV_SAME(rc_model_size) ORV_SAME(rc_edge_factor) ORV_SAME(rc_quant_incr_limit0) ORV_SAME(rc_quant_incr_limit1)
  ORV_SAME(rc_tgt_offset_high) ORV_SAME(rc_tgt_offset_low)
#undef ORV_SAME
  for (int i = 0; i < 14; ++i)
    if (r.rc_buf_thresh[i] != e.rc_buf_thresh[i])
      return differ(("rc_buf_thresh[" + num(uint32_t(i)) + "]").c_str(), r.rc_buf_thresh[i], e.rc_buf_thresh[i]);
  for (int i = 0; i < 15; ++i) {
    const std::string at = "rc_range[" + num(uint32_t(i)) + "].";
    if (r.range[i].min_qp != e.range[i].min_qp) return differ((at + "min_qp").c_str(), r.range[i].min_qp, e.range[i].min_qp);
    if (r.range[i].max_qp != e.range[i].max_qp) return differ((at + "max_qp").c_str(), r.range[i].max_qp, e.range[i].max_qp);
    // Formatted apart from differ, whose uint32_t parameters would print -2 as 4294967294.
    if (r.range[i].bpg_offset != e.range[i].bpg_offset)
      return at + "bpg_offset " + std::to_string(r.range[i].bpg_offset) + ", the encoder's " +
             std::to_string(e.range[i].bpg_offset);
  }
  return "";
}

}  // namespace sim
