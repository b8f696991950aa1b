// DSC helpers: the rate-control parameters computed from a configuration,
// the packed picture parameter set byte for byte, the packet header and the
// rate buffer size codes.
#include "include/drm/drm_dsc.h"

#include <cstring>

#include "tests/dp/dp_fixture.h"

namespace dptest {
namespace {

using orv::drm_dsc_config;
using orv::drm_dsc_picture_parameter_set;

// The standard's recommended rate control for 8 bits per component at
// 8 bits per pixel (rate buffer thresholds in bits; divided by 64 for the
// PPS), on a 1920-pixel-wide slice of 108 lines.
drm_dsc_config config_8bpc_8bpp() {
  static constexpr uint16_t kThresh[14] = {896,  1792, 2688, 3584, 4480, 5376, 6272,
                                           6720, 7168, 7616, 7744, 7872, 8000, 8064};
  static constexpr uint8_t kMin[15] = {0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 5, 7, 13};
  static constexpr uint8_t kMax[15] = {4, 4, 5, 6, 7, 7, 7, 8, 9, 10, 11, 12, 13, 13, 15};
  static constexpr int8_t kOfs[15] = {2, 0, 0, -2, -4, -6, -8, -8, -8, -10, -10, -12, -12, -12, -12};
  drm_dsc_config c{};
  c.dsc_version_major = 1, c.dsc_version_minor = 2;
  c.line_buf_depth = 9, c.bits_per_component = 8, c.convert_rgb = true, c.block_pred_enable = true;
  c.pic_width = 1920, c.pic_height = 1080, c.slice_width = 1920, c.slice_height = 108;
  c.bits_per_pixel = 8 << 4;
  c.rc_model_size = 8192, c.rc_edge_factor = 6, c.rc_tgt_offset_high = 3, c.rc_tgt_offset_low = 3;
  c.rc_quant_incr_limit0 = 11, c.rc_quant_incr_limit1 = 11;
  c.initial_xmit_delay = 512, c.first_line_bpg_offset = 12, c.initial_offset = 6144;
  c.flatness_min_qp = 3, c.flatness_max_qp = 12, c.initial_scale_value = 32, c.mux_word_size = 48;
  for (int i = 0; i < 14; i++) c.rc_buf_thresh[i] = kThresh[i] / 64;
  for (int i = 0; i < 15; i++)
    c.rc_range_params[i] = {kMin[i], kMax[i], static_cast<uint8_t>(kOfs[i] & 0x3f)};
  return c;
}

struct rc_case {
  const char* name;
  bool native_422;
  uint16_t chunk, sdi, final_offset, nfl, sbo, sii, rc_bits, idd;
};

// Worked out by hand from the standard's formulas: RGB input (extra mux
// bits 246, lowered to 240 to fit the slice) and native 4:2:2 (half-width
// groups, extra mux bits 322 lowered to 288).  The RGB case's final offset
// of 4336 is the standard's figure for this rate control.
TEST_F(DpTest, dsc_rc_parameters_match_hand_worked_vectors) {
  const rc_case cases[] = {
      {"rgb", false, 1920, 26, 4336, 230, 68, 4257, 13824, 1216},
      {"native_422", true, 960, 13, 4384, 230, 139, 3041, 9984, 736},
  };
  for (const rc_case& k : cases) {
    SCOPED_TRACE(k.name);
    drm_dsc_config c = config_8bpc_8bpp();
    if (k.native_422) c.convert_rgb = false, c.native_422 = true;
    ASSERT_EQ(orv::drm_dsc_compute_rc_parameters(&c), 0);
    EXPECT_EQ(c.slice_chunk_size, k.chunk);
    EXPECT_EQ(c.initial_scale_value, 32);
    EXPECT_EQ(c.scale_decrement_interval, k.sdi);
    EXPECT_EQ(c.final_offset, k.final_offset);
    EXPECT_EQ(c.nfl_bpg_offset, k.nfl);
    EXPECT_EQ(c.slice_bpg_offset, k.sbo);
    EXPECT_EQ(c.scale_increment_interval, k.sii);
    EXPECT_EQ(c.rc_bits, k.rc_bits);
    EXPECT_EQ(c.initial_dec_delay, k.idd);
  }
}

TEST_F(DpTest, dsc_scale_value_and_single_line_slice_edges) {
  struct {
    uint8_t initial_scale;
    uint16_t slice_width, slice_height;
    uint8_t want_scale;
    uint16_t want_sdi, want_nfl;
  } cases[] = {
      {8, 1920, 108, 8, 4095, 230},    // exactly 8: no decrement interval
      {5, 300, 108, 108, 1, 230},      // below 8 counts as too large: 100 groups + 8
      {32, 1920, 1, 32, 26, 0},        // one line: no non-first-line offset
  };
  for (const auto& k : cases) {
    drm_dsc_config c = config_8bpc_8bpp();
    c.initial_scale_value = k.initial_scale, c.slice_width = k.slice_width, c.slice_height = k.slice_height;
    SCOPED_TRACE(testing::Message() << int(k.initial_scale) << " " << k.slice_width << "x" << k.slice_height);
    ASSERT_EQ(orv::drm_dsc_compute_rc_parameters(&c), 0);
    EXPECT_EQ(c.initial_scale_value, k.want_scale);
    EXPECT_EQ(c.scale_decrement_interval, k.want_sdi);
    EXPECT_EQ(c.nfl_bpg_offset, k.want_nfl);
  }
}

// At 1 bit per pixel the transmission delay costs exactly its own number of
// bits, so a delay equal to the extra mux bits (240) leaves the final offset
// at the model size.
TEST_F(DpTest, dsc_final_offset_at_model_size_is_refused) {
  for (uint16_t delay : {240, 241}) {
    drm_dsc_config c = config_8bpc_8bpp();
    c.bits_per_pixel = 16, c.initial_xmit_delay = delay;
    int ret = 0;
    const std::string out = on_board([&] { ret = orv::drm_dsc_compute_rc_parameters(&c); });
    if (delay == 240) {
      EXPECT_EQ(ret, -34);
      EXPECT_NE(out.find("FinalOfs < RcModelSze for this InitialXmitDelay\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(ret, 0);
      EXPECT_EQ(c.final_offset, 8191);
    }
  }
}

TEST_F(DpTest, dsc_pps_is_packed_byte_for_byte) {
  drm_dsc_config c = config_8bpc_8bpp();
  c.bits_per_pixel = 0x2a5;          // bits 9:8 go to byte 4
  c.slice_width = 960;
  c.slice_chunk_size = 0x1234;
  c.initial_xmit_delay = 0x1ab;
  c.initial_dec_delay = 0x4c0;
  c.scale_increment_interval = 0x1a2b;
  c.scale_decrement_interval = 0x1f19;  // only bits 11:0 are sent
  c.nfl_bpg_offset = 0xe6, c.slice_bpg_offset = 0x44, c.final_offset = 4336;
  c.rc_quant_incr_limit1 = 12;
  c.rc_edge_factor = 9, c.rc_tgt_offset_high = 5, c.rc_tgt_offset_low = 4;  // the PPS sends fixed values
  c.rc_buf_thresh[13] = 0x1ff;
  c.native_420 = true, c.second_line_bpg_offset = 0x0f, c.nsl_bpg_offset = 0x123, c.second_line_offset_adj = 0x456;
  drm_dsc_picture_parameter_set pps;
  memset(&pps, 0xaa, sizeof(pps));
  orv::drm_dsc_pps_payload_pack(&pps, &c);
  const auto* b = reinterpret_cast<const uint8_t*>(&pps);

  uint8_t want[128] = {};
  const uint8_t head[44] = {0x12, 0,    0,    0x89, 0x32, 0xa5, 0x04, 0x38, 0x07, 0x80, 0x00,
                            0x6c, 0x03, 0xc0, 0x12, 0x34, 0x01, 0xab, 0x04, 0xc0, 0,    32,
                            0x1a, 0x2b, 0x0f, 0x19, 0,    12,   0x00, 0xe6, 0x00, 0x44, 0x18,
                            0x00, 0x10, 0xf0, 3,    12,   0x20, 0x00, 6,    11,   12,   0x33};
  memcpy(want, head, sizeof(head));
  const uint8_t thresh[14] = {14, 28, 42, 56, 70, 84, 98, 105, 112, 119, 121, 123, 125, 0xff};
  memcpy(want + 44, thresh, sizeof(thresh));
  // min << 11 | max << 6 | offset (6-bit two's complement), worked by hand.
  const uint16_t ranges[15] = {0x0102, 0x0100, 0x0940, 0x09be, 0x19fc, 0x19fa, 0x19f8, 0x1a38,
                               0x1a78, 0x1ab6, 0x2af6, 0x2b34, 0x2b74, 0x3b74, 0x6bf4};
  for (int i = 0; i < 15; i++) want[58 + 2 * i] = ranges[i] >> 8, want[59 + 2 * i] = ranges[i] & 0xff;
  want[88] = 0x02, want[89] = 0x0f, want[90] = 0x01, want[91] = 0x23, want[92] = 0x04, want[93] = 0x56;
  for (int i = 0; i < 128; i++) EXPECT_EQ(b[i], want[i]) << "byte " << i;
}

TEST_F(DpTest, dsc_sdp_header_and_rc_buffer_size) {
  orv::dp_sdp_header h;
  memset(&h, 0xff, sizeof(h));
  orv::drm_dsc_dp_pps_header_init(&h);
  EXPECT_EQ(h.HB0, 0);
  EXPECT_EQ(h.HB1, 0x10);
  EXPECT_EQ(h.HB2, 127);
  EXPECT_EQ(h.HB3, 0);
  const struct {
    uint8_t block, size;
    int bytes;
  } cases[] = {{0, 0, 1024}, {1, 0, 4096}, {2, 1, 32768}, {3, 0, 65536}, {3, 255, 256 * 65536}, {4, 0, 0}};
  for (const auto& k : cases) EXPECT_EQ(orv::drm_dsc_dp_rc_buffer_size(k.block, k.size), k.bytes) << int(k.block);
}

}  // namespace
}  // namespace dptest
