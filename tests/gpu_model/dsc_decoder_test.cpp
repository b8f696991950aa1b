// The model's DSC decoder: a picture parameter set read back by the DSC
// standard's byte layout, the rules by which a decoder with given
// capabilities takes one, each at its boundary (the fields the standard
// derives from the others each one off), and the comparison with the
// encoder's parameter set.  The base case is what the DCN boards send
// the DSC monitor: 5120x2880, 8 bits per component, 16 bits per pixel, two
// slices of 2560x120, on a decoder with the monitor's capabilities.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/display/dsc_decoder.h"

namespace {

using sim::DscPps;

// The 128 bytes of a PPS, packed here by the standard's layout.
std::vector<uint8_t> pack(const DscPps& p) {
  // Bytes that nothing below writes stay 0; the layout leaves them reserved.
  std::vector<uint8_t> b(128, 0);
  // Two-byte fields go high byte first: a slice_width of 2560 (0x0A00) is stored as 0x0A, 0x00.
  // Only the low 16 bits of v are kept.
  auto be = [&](size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
  };
  b[0] = uint8_t(p.version_major << 4 | p.version_minor);
  b[2] = p.pps_id;
  b[3] = uint8_t(p.bits_per_component << 4 | p.line_buf_depth);
  // bits_per_pixel is a 10-bit count of sixteenths of a bit. Its top two bits share this byte with
  // the flags and the low eight fill the next, so 256 (16.0 bpp) gives 1 here and 0 in byte 5.
  b[4] = uint8_t(p.block_pred << 5 | p.convert_rgb << 4 | p.simple_422 << 3 | p.vbr << 2 | (p.bits_per_pixel >> 8 & 3));
  b[5] = uint8_t(p.bits_per_pixel);
  be(6, p.pic_height), be(8, p.pic_width), be(10, p.slice_height), be(12, p.slice_width), be(14, p.chunk_size);
  b[16] = uint8_t(p.initial_xmit_delay >> 8 & 3), b[17] = uint8_t(p.initial_xmit_delay);
  be(18, p.initial_dec_delay);
  b[21] = p.initial_scale_value;
  be(22, p.scale_increment_interval);
  // A 12-bit field, so the largest interval it can hold is 4095, the value the rules expect when
  // the initial scale is 8 and no decrement takes place.
  b[24] = uint8_t(p.scale_decrement_interval >> 8 & 0xF), b[25] = uint8_t(p.scale_decrement_interval);
  b[27] = p.first_line_bpg_offset;
  be(28, p.nfl_bpg_offset), be(30, p.slice_bpg_offset), be(32, p.initial_offset), be(34, p.final_offset);
  b[36] = p.flatness_min_qp, b[37] = p.flatness_max_qp;
  be(38, p.rc_model_size);
  b[40] = p.rc_edge_factor, b[41] = p.rc_quant_incr_limit0, b[42] = p.rc_quant_incr_limit1;
  b[43] = uint8_t(p.rc_tgt_offset_high << 4 | p.rc_tgt_offset_low);
  for (int i = 0; i < 14; ++i) b[size_t(44 + i)] = p.rc_buf_thresh[i];
  // Each range is one 16-bit word: min QP in the top 5 bits, max QP in the next 5, and the offset
  // in the low 6 as two's complement. Range 14, {8, 9, -12}, becomes 0x4000 | 0x0240 | 0x34 =
  // 0x4274. Without the mask a negative offset would set the QP bits above it.
  for (int i = 0; i < 15; ++i)
    be(size_t(58 + 2 * i), uint32_t(p.range[i].min_qp << 11 | p.range[i].max_qp << 6 | (p.range[i].bpg_offset & 0x3F)));
  b[88] = uint8_t(p.native_420 << 1 | p.native_422);
  b[89] = p.second_line_bpg_offset;
  be(90, p.nsl_bpg_offset), be(92, p.second_line_offset_adj);
  return b;
}

// An accepted parameter set that each rule below starts from. Several of its fields follow from
// the others, so changing one input usually means recomputing the fields that depend on it, or the
// decoder reports a mismatch there instead of the rule under test.
DscPps base() {
  DscPps p;
  p.version_major = 1, p.version_minor = 2, p.bits_per_component = 8, p.line_buf_depth = 9;
  p.block_pred = true, p.convert_rgb = true, p.bits_per_pixel = 256;
  // The chunk is one slice line in bytes: 2560 pixels * 16 bits / 8 = 5120. That it equals the
  // picture width is a coincidence of 16 bpp and two slices.
  p.pic_height = 2880, p.pic_width = 5120, p.slice_height = 120, p.slice_width = 2560, p.chunk_size = 5120;
  // The decoder delay follows from the worst-case buffer fill: 8192 - 2048 + 256 * 16 + 854 * 15 =
  // 23050 bits, where 854 is the 3-pixel groups in a 2560-pixel line. At 16 bpp that takes 1441
  // pixel times, rounded up, and less the transmit delay of 256 it leaves 1185.
  p.initial_xmit_delay = 256, p.initial_dec_delay = 1185, p.initial_scale_value = 10;
  // The decrement interval is 854 groups / (10 - 8) = 427. The increment interval is 4336 * 2048 /
  // (7 * (259 + 128)), rounded down to 3278; the 7 is the final scale, 16, less 9.
  p.scale_increment_interval = 3278, p.scale_decrement_interval = 427, p.first_line_bpg_offset = 15;
  // With 240 bits of mux padding, final_offset is 8192 - 4096 + 240 = 4336. nfl_bpg_offset spreads
  // the first line's 15 over the other 119 lines in 1/2048 units: 30720 / 119, rounded up to 259.
  // slice_bpg_offset is 2048 * (8192 - 2048 + 240) / (854 * 120), rounded up to 128.
  p.nfl_bpg_offset = 259, p.slice_bpg_offset = 128, p.initial_offset = 2048, p.final_offset = 4336;
  p.flatness_min_qp = 3, p.flatness_max_qp = 12, p.rc_model_size = 8192, p.rc_edge_factor = 6;
  p.rc_quant_incr_limit0 = 11, p.rc_quant_incr_limit1 = 11, p.rc_tgt_offset_high = 3, p.rc_tgt_offset_low = 3;
  // Thresholds are in units of 64 bits, so they must stay below 128, which is the model size of
  // 8192; the last one, 126, stands for 8064.
  const uint8_t thresh[14] = {14, 28, 42, 56, 70, 84, 98, 105, 112, 119, 121, 123, 125, 126};
  for (int i = 0; i < 14; ++i) p.rc_buf_thresh[i] = thresh[i];
  // Each row is min QP, max QP and bpg offset. The offsets are the ones the decoder expects at 16
  // bpp.
  const int ranges[15][3] = {{0, 1, 10}, {0, 2, 8},  {1, 3, 6},  {1, 3, 4},  {2, 4, 2},
                             {2, 4, 0},  {2, 5, -2}, {2, 6, -4}, {2, 6, -6}, {2, 6, -8},
                             {3, 6, -10}, {3, 6, -10}, {3, 6, -12}, {5, 7, -12}, {8, 9, -12}};
  for (int i = 0; i < 15; ++i)
    p.range[i] = {uint8_t(ranges[i][0]), uint8_t(ranges[i][1]), int8_t(ranges[i][2])};
  return p;
}

// The DSC monitor's decoder: DSC 1.2, 16 KB rate buffer, 1, 2 and 4 slices,
// 9-bit line buffer, block prediction, at most 16 bits per pixel, RGB and
// 4:4:4, 8 and 10 bits per component, 800 MP/s a slice, slices up to 2560.
struct Caps {
  // The defaults give each test a fresh, accepting decoder; a rule overwrites single bytes of its
  // own copy to move one capability.
  uint8_t b[16] = {0x01, 0x21, 0x00, 0x0F, 0x0B, 0x00, 0x01, 0x00, 0x01, 0x03, 0x06, 0x0A, 0x08, 0x00, 0x00, 0x00};
};

// The set goes through pack and decode_dsc_pps before it is judged, so a field lost in the byte
// layout shows up here as well. The timing is fixed at 5120x2880; only the pixel clock, in kHz,
// can vary. An empty result means the set is accepted.
std::string problem(const DscPps& p, const Caps& c, uint32_t pixel_clock_khz = 938350) {
  return sim::dsc_pps_problem(sim::decode_dsc_pps(pack(p)), c.b, 5120, 2880, pixel_clock_khz);
}

TEST(DscDecoder, reads_back_every_field_it_packs) {
  const DscPps p = base();
  const DscPps q = sim::decode_dsc_pps(pack(p));
  EXPECT_EQ(sim::dsc_pps_difference(q, p), "");
  EXPECT_EQ(q.version_major, 1);
  // Checked by itself because dsc_pps_difference does not compare initial_dec_delay, as the last
  // test in this file shows.
  EXPECT_EQ(q.initial_dec_delay, 1185);
  // A negative offset has to be sign-extended from 6 bits; read as unsigned, 0x34 would come back
  // as 52.
  EXPECT_EQ(q.range[14].bpg_offset, -12);
  EXPECT_EQ(q.range[0].bpg_offset, 10);
  EXPECT_EQ(sim::dsc_slices_per_line(q), 2u);
  EXPECT_EQ(problem(p, Caps{}), "");
}

// One case: change edits a fresh base set and decoder together, and problem is the exact text
// expected afterwards. The name becomes the test's suffix, so it must be unique and hold only
// letters, digits and underscores.
struct Rule {
  const char* name;
  std::function<void(DscPps&, Caps&)> change;
  const char* problem;   // "" when still accepted
  uint32_t pixel_clock_khz = 938350;
};

// The decoder reports only the first rule broken, so an entry must leave the checks that run
// earlier satisfied, while fields checked later may be left stale. Lowering first_line_bpg_offset
// to 14, for example, also makes initial_dec_delay wrong, but nfl_bpg_offset is named first.
// Throughput messages round up to whole MP/s, which is why 900001 kHz reads as 901.
const Rule kRules[] = {
    {"minor_version_above_the_decoders", [](DscPps& p, Caps&) { p.version_minor = 3; },
     "DSC version 1.3 above the decoder's 1.2"},
    // Twelve bits pad the slice with 64-bit mux words: the final offset,
    // the slice offset and the increment interval follow.
    {"twelve_bits_where_the_decoder_has_them",
     [](DscPps& p, Caps& c) {
       p.bits_per_component = 12;
       // The padding grows from 240 to 320 bits, the largest multiple of 64 within 3 * (64 + 52 -
       // 2) = 342. So final_offset is 4096 + 320 = 4416, and the slice offset and increment
       // interval are recomputed from it.
       p.final_offset = 4416, p.slice_bpg_offset = 130, p.scale_increment_interval = 2906;
       // The limit rises by 2 for each extra bit per component: 11 at 8 bits, 15 at 10 and 19 at
       // 12.
       p.rc_quant_incr_limit0 = p.rc_quant_incr_limit1 = 19;
       c.b[0xA] = 0x08;
     },
     ""},
    // Ten bits pad with 48-bit mux words, as eight do: the same derived fields.
    {"ten_bits_derive_as_eight",
     [](DscPps& p, Caps&) {
       p.bits_per_component = 10;
       p.rc_quant_incr_limit0 = p.rc_quant_incr_limit1 = 15;
     },
     ""},
    {"twelve_bits_without_them", [](DscPps& p, Caps&) { p.bits_per_component = 12; },
     "12 bits per component not decoded"},
    {"ycbcr_444_decoded", [](DscPps& p, Caps&) { p.convert_rgb = false; }, ""},
    {"native_420_not_decoded",
     [](DscPps& p, Caps&) {
       p.convert_rgb = false;
       p.native_420 = true;
       // Native 4:2:0 carries half as many bytes per slice line, so the chunk is halved to match.
       p.chunk_size = 2560;
     },
     "native 4:2:0 not decoded"},
    {"line_buffer_deeper_than_the_decoders", [](DscPps& p, Caps&) { p.line_buf_depth = 10; },
     "line buffer depth 10 (the decoder's 9)"},
    {"line_buffer_code_8_is_8_bits", [](DscPps& p, Caps& c) { c.b[5] = 8; }, "line buffer depth 9 (the decoder's 8)"},
    {"line_buffer_code_7_is_16_bits",
     [](DscPps& p, Caps& c) {
       c.b[5] = 7;
       // Depth 15 is far above the base decoder's 9 and passes only because code 7 is not read as
       // a depth of 7.
       p.line_buf_depth = 15;
     },
     ""},
    {"block_prediction_without_the_decoders", [](DscPps&, Caps& c) { c.b[6] = 0; },
     "block prediction without the decoder's"},
    {"bits_per_pixel_at_the_decoders_maximum_and_above",
     [](DscPps& p, Caps&) {
       p.bits_per_pixel = 257;
       // Kept in step with the new rate, 2560 * 257 / 128 = 5140, so that the range of bits per
       // pixel is the only thing wrong.
       p.chunk_size = 5140;
     },
     "bits per pixel 16.0625 outside 6.0000 to 16.0000"},
    {"bits_per_pixel_below_6", [](DscPps& p, Caps&) { p.bits_per_pixel = 95; p.chunk_size = 1900; },
     "bits per pixel 5.9375 outside 6.0000 to 16.0000"},
    {"bits_per_pixel_off_the_decoders_eighths",
     [](DscPps& p, Caps& c) {
       c.b[0xF] = 1;
       // An odd count of sixteenths cannot be a whole number of eighths; the next case, 254, is
       // 127 eighths and passes.
       p.bits_per_pixel = 255;
       p.chunk_size = 5100;
     },
     "bits per pixel 15.9375 not a step of the decoder's increment"},
    {"bits_per_pixel_on_the_decoders_eighths",
     [](DscPps& p, Caps& c) {
       c.b[0xF] = 1;
       p.bits_per_pixel = 254;
       p.chunk_size = 5080;
       // At 15.875 bpp the transmit delay holds 256 * 254 / 16 = 4064 bits instead of 4096, so
       // final_offset rises by 32 to 4368, and the increment interval and decoder delay follow.
       // slice_bpg_offset does not depend on the rate here and stays 128.
       p.final_offset = 4368, p.scale_increment_interval = 2889, p.initial_dec_delay = 1194;
     },
     ""},
    {"picture_not_the_timings", [](DscPps& p, Caps&) { p.pic_height = 2160; p.slice_height = 108; },
     "picture 5120x2160 for a 5120x2880 timing"},
    {"slice_wider_than_the_decoders", [](DscPps&, Caps& c) { c.b[0xC] = 7; },
     "slice width 2560 above the decoder's 2240"},
    {"width_not_whole_slices", [](DscPps& p, Caps&) { p.slice_width = 2000; p.chunk_size = 4000; },
     "picture width 5120 not a whole number of 2000-pixel slices"},
    {"slice_count_not_decoded", [](DscPps&, Caps& c) { c.b[4] = 0x09; }, "2 slices per line not decoded"},
    {"eight_slices_from_bit_5",
     [](DscPps& p, Caps& c) {
       c.b[4] = 0x20;
       p.slice_width = 640;
       p.chunk_size = 1280;
       // A 640-pixel line has 214 groups, so the decrement interval is 214 / 2 = 107. Fewer groups
       // per slice raise slice_bpg_offset to 510, which in turn shortens the increment interval to
       // 1649.
       p.scale_decrement_interval = 107, p.slice_bpg_offset = 510, p.scale_increment_interval = 1649;
       // The fill is now 10240 + 214 * 15 = 13450 bits, or 841 pixel times rounded up, less 256.
       p.initial_dec_delay = 585;
     },
     ""},
    {"six_slices_are_not_eight",
     [](DscPps& p, Caps& c) {
       // Only the neighbouring bit is set, so a decoder that took it for eight slices would
       // wrongly accept this set. The derived fields can stay at their base values because the
       // slice count is checked before them.
       c.b[4] = 0x10;
       p.slice_width = 640;
       p.chunk_size = 1280;
     },
     "8 slices per line not decoded"},
    {"height_not_whole_slice_rows", [](DscPps& p, Caps&) { p.slice_height = 108; },
     "picture height 2880 not a whole number of 108-line slices"},
    {"throughput_of_one_slice_too_low", [](DscPps&, Caps& c) { c.b[0xB] = 0x01; },
     "939 MP/s over 2 slices (the decoder's 340 MP/s a slice)"},
    // Two slices of 450 MP/s take 900 MP/s, not a kHz more.
    {"throughput_at_the_slices_limit", [](DscPps&, Caps& c) { c.b[0xB] = 0x03; }, "", 900000},
    {"throughput_a_khz_past_the_slices_limit", [](DscPps&, Caps& c) { c.b[0xB] = 0x03; },
     "901 MP/s over 2 slices (the decoder's 450 MP/s a slice)", 900001},
    {"chunk_size_not_the_slice_line", [](DscPps& p, Caps&) { p.chunk_size = 5121; },
     "chunk size 5121 for 5120-byte slice lines"},
    {"model_size_not_8192", [](DscPps& p, Caps&) { p.rc_model_size = 4096; }, "rate-control model size 4096"},
    {"initial_offset_past_the_model", [](DscPps& p, Caps&) { p.initial_offset = 8192; },
     "rate-control offsets 8192 and 4336 past the model"},
    {"thresholds_out_of_order", [](DscPps& p, Caps&) { p.rc_buf_thresh[13] = 125; },
     "rate buffer threshold 13 (125) not rising below the model size"},
    {"threshold_at_the_model_size", [](DscPps& p, Caps&) { p.rc_buf_thresh[13] = 128; },
     "rate buffer threshold 13 (128) not rising below the model size"},
    {"range_min_above_max", [](DscPps& p, Caps&) { p.range[3].min_qp = 4; },
     "rate-control range 3 QP 4 to 3 (at most 15)"},
    {"range_max_above_8_bit_limit", [](DscPps& p, Caps&) { p.range[14].max_qp = 16; },
     "rate-control range 14 QP 8 to 16 (at most 15)"},
    {"range_max_at_8_bit_limit", [](DscPps& p, Caps&) { p.range[14].max_qp = 15; }, ""},
    {"flatness_at_the_limit", [](DscPps& p, Caps&) { p.flatness_max_qp = 15; }, ""},
    {"flatness_one_qp_wide", [](DscPps& p, Caps&) { p.flatness_min_qp = 12; }, ""},
    {"flatness_reversed", [](DscPps& p, Caps&) { p.flatness_min_qp = 13; }, "flatness QP 13 to 12"},
    {"flatness_above_the_limit", [](DscPps& p, Caps&) { p.flatness_max_qp = 16; }, "flatness QP 3 to 16"},
    // The standard's own rate-control settings.
    {"edge_factor_not_the_standards", [](DscPps& p, Caps&) { p.rc_edge_factor = 5; },
     "rate-control edge factor 5 (the standard's 6)"},
    {"target_offset_not_the_standards", [](DscPps& p, Caps&) { p.rc_tgt_offset_high = 4; },
     "rate-control target offsets 4 and 3 (the standard's 3 and 3)"},
    {"threshold_rising_but_not_the_standards", [](DscPps& p, Caps&) { p.rc_buf_thresh[6] = 99; },
     "rate buffer threshold 6 99 (the standard's 98)"},
    {"rgb_increment_limit_not_the_8_bit_one", [](DscPps& p, Caps&) { p.rc_quant_incr_limit1 = 12; },
     "quantisation increment limits 11 and 12 (the standard's 11 at 8 bits)"},
    {"ten_bits_with_the_8_bit_limits", [](DscPps& p, Caps&) { p.bits_per_component = 10; },
     "quantisation increment limits 11 and 11 (the standard's 15 at 10 bits)"},
    {"range_offset_one_above_the_standards", [](DscPps& p, Caps&) { p.range[4].bpg_offset = 3; },
     "rate-control range 4 bpg offset 3 (the standard's 2 at 16.0000 bpp)"},
    {"last_range_offset_one_below_the_standards", [](DscPps& p, Caps&) { p.range[14].bpg_offset = -13; },
     "rate-control range 14 bpg offset -13 (the standard's -12 at 16.0000 bpp)"},
    {"rate_buffer_too_small", [](DscPps&, Caps& c) { c.b[3] = 1; }, "a 23050-bit rate buffer (the decoder's 16384)"},
    // The derived fields, each one off what the others give; a slice one
    // line high has no non-first-line offset, an initial scale of 8 no
    // decrement interval.
    {"final_offset_not_derived", [](DscPps& p, Caps&) { p.final_offset = 4335; },
     "final_offset 4335 where the other fields give 4336"},
    {"scale_decrement_interval_not_derived", [](DscPps& p, Caps&) { p.scale_decrement_interval = 428; },
     "scale_decrement_interval 428 where the other fields give 427"},
    {"initial_scale_value_8_decrements_never",
     [](DscPps& p, Caps&) { p.initial_scale_value = 8; },
     "scale_decrement_interval 427 where the other fields give 4095"},
    {"nfl_bpg_offset_not_derived", [](DscPps& p, Caps&) { p.nfl_bpg_offset = 258; },
     "nfl_bpg_offset 258 where the other fields give 259"},
    {"first_line_offset_moves_the_nfl_offset", [](DscPps& p, Caps&) { p.first_line_bpg_offset = 14; },
     "nfl_bpg_offset 259 where the other fields give 241"},
    {"slice_bpg_offset_plus_50", [](DscPps& p, Caps&) { p.slice_bpg_offset = 178; },
     "slice_bpg_offset 178 where the other fields give 128"},
    {"scale_increment_interval_not_derived", [](DscPps& p, Caps&) { p.scale_increment_interval = 3279; },
     "scale_increment_interval 3279 where the other fields give 3278"},
    {"initial_dec_delay_plus_100", [](DscPps& p, Caps&) { p.initial_dec_delay = 1285; },
     "initial_dec_delay 1285 where the other fields give 1185"},
};
// GoogleTest finds this by argument-dependent lookup and prints the rule's name in failures;
// without it the parameter would be dumped as raw bytes.
void PrintTo(const Rule& r, std::ostream* os) { *os << r.name; }

class DscDecoderRule : public ::testing::TestWithParam<Rule> {};

TEST_P(DscDecoderRule, decoder_takes_or_names_the_first_rule_broken) {
  DscPps p = base();
  // Both objects are local to the test, so what one rule changes cannot reach another.
  Caps c;
  GetParam().change(p, c);
  EXPECT_EQ(problem(p, c, GetParam().pixel_clock_khz), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Rules, DscDecoderRule, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<Rule>& i) { return std::string(i.param.name); });

TEST(DscDecoder, names_the_first_field_that_differs_from_the_encoders) {
  const DscPps encoder = base();
  DscPps sent = encoder;
  sent.initial_dec_delay = 1;   // not held by the encoder's registers
  sent.pps_id = 3;
  EXPECT_EQ(sim::dsc_pps_difference(sent, encoder), "");
  sent.slice_bpg_offset = 129;
  // Two fields now differ, and the earlier one in the comparison's order must be the one named;
  // restoring it below brings the range offset to light.
  sent.range[2].bpg_offset = -6;
  EXPECT_EQ(sim::dsc_pps_difference(sent, encoder), "slice_bpg_offset 129, the encoder's 128");
  sent.slice_bpg_offset = 128;
  EXPECT_EQ(sim::dsc_pps_difference(sent, encoder), "rc_range[2].bpg_offset -6, the encoder's 6");
}

}  // namespace
