// DSC policy: the policy for a timing, the compressed-stream bandwidth, the
// bandwidth range and the configuration chosen for a stream (slices, slice
// height, bits per pixel) against a DCN 2.0-like encoder.  Expected values
// are worked out by hand; the comments give the arithmetic.
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "tests/dc/dc_machine.h"

namespace dscpolicy {

using namespace orv;

// The encoder of a DCN 2.0 DSC block: DSC 1.2, slices 1-4 (2, 3, 4 and 8
// above 1187.9999 MHz), 13-bit line buffer, block prediction, RGB, 4:4:4,
// simple 4:2:2 and native 4:2:0, 8-12 bpc, 1200 (2400) MP/s, 5184-pixel
// slices, 1/16 bpp steps.
void dcn20_like_enc_caps(dsc_enc_caps* caps, int pixel_clock_100hz) {
  caps->dsc_version = 0x21;
  if (pixel_clock_100hz > 11879999)
    caps->slice_caps = DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4 | DSC_ENC_SLICES_8;
  else
    caps->slice_caps = DSC_ENC_SLICES_1 | DSC_ENC_SLICES_2 | DSC_ENC_SLICES_3 | DSC_ENC_SLICES_4;
  caps->lb_bit_depth = 13;
  caps->is_block_pred_supported = true;
  caps->color_formats = DSC_FORMAT_RGB | DSC_FORMAT_YCBCR444 | DSC_FORMAT_SIMPLE422 | DSC_FORMAT_NATIVE420;
  caps->color_depth = DSC_DEPTH_8BPC | DSC_DEPTH_10BPC | DSC_DEPTH_12BPC;
  caps->max_total_throughput_mps = pixel_clock_100hz > 11879999 ? 2400 : 1200;
  caps->max_slice_width = 5184;
  caps->bpp_increment_div = 16;
}

constexpr dsc_funcs kFakeDscFuncs = {.dsc_get_enc_caps = dcn20_like_enc_caps};

// The sink of a 4K DisplayPort monitor behind an SST branch: DSC 1.2,
// slices 1/2/4, 12-bit line buffer, RGB/4:4:4/simple 4:2:2/native 4:2:2
// and 4:2:0, 8-12 bpc, 850 MP/s (mode 0) and 400 MP/s (mode 1) per slice,
// 2560-pixel slices, 1/16 bpp steps, no branch limits.
dsc_dec_dpcd_caps monitor() {
  dsc_dec_dpcd_caps c{};
  c.is_dsc_supported = true;
  c.dsc_version = 0x21;
  c.rc_buffer_size = 65536;
  c.slice_caps1 = DSC_SINK_SLICES_1 | DSC_SINK_SLICES_2 | DSC_SINK_SLICES_4;
  c.lb_bit_depth = 12;
  c.is_block_pred_supported = true;
  c.color_formats = 0x1F;
  c.color_depth = 0x0E;
  c.throughput_mode_0_mps = 850;
  c.throughput_mode_1_mps = 400;
  c.max_slice_width = 2560;
  c.bpp_increment_div = 16;
  c.is_dp = true;
  return c;
}

dc_crtc_timing timing(u32 h, u32 v, u32 h_total, u32 v_total, u32 pix_100hz,
                      dc_pixel_encoding enc = PIXEL_ENCODING_RGB, dc_color_depth depth = COLOR_DEPTH_101010) {
  dc_crtc_timing t{};
  t.h_addressable = h;
  t.v_addressable = v;
  t.h_total = h_total;
  t.v_total = v_total;
  t.pix_clk_100hz = pix_100hz;
  t.pixel_encoding = enc;
  t.display_color_depth = depth;
  return t;
}

// 3840x2160 at 60 Hz: 594 MHz over 4400x2250.
dc_crtc_timing uhd(dc_pixel_encoding enc = PIXEL_ENCODING_RGB, dc_color_depth depth = COLOR_DEPTH_101010) {
  return timing(3840, 2160, 4400, 2250, 5940000, enc, depth);
}
// 1920x1080 at 60 Hz: 148.5 MHz over 2200x1125.
dc_crtc_timing fhd(dc_color_depth depth = COLOR_DEPTH_888) { return timing(1920, 1080, 2200, 1125, 1485000, PIXEL_ENCODING_RGB, depth); }
// 7680x4320: 1200 MHz over 8000x4500 (above the encoder's eight-slice clock).
dc_crtc_timing uhd8k() { return timing(7680, 4320, 8000, 4500, 12000000); }

// DP link payload rates (8b/10b), kbps.
constexpr u32 kHbr3x4 = 25920000;
constexpr u32 kHbr2x4 = 17280000;
constexpr u32 kHbrx4 = 8640000;
constexpr u32 kHbrx2 = 4320000;

class DscPolicyTest : public dctest::DcMachineTest {
 protected:
  std::unique_ptr<dc> core = std::make_unique<dc>();
  dc_context ctx{};
  display_stream_compressor dsc{};

  void SetUp() override {
    dctest::DcMachineTest::SetUp();
    ctx.dc = core.get();
    core->ctx = &ctx;
    dsc.funcs = &kFakeDscFuncs;
    dsc.ctx = &ctx;
  }

  bool config(const dsc_dec_dpcd_caps& sink, const dc_crtc_timing& t, u32 target_kbps, dc_dsc_config* cfg,
              u32 min_slice_height_override = 0, u32 max_bpp_override = 0, const display_stream_compressor* block = nullptr) {
    bool ok = false;
    std::memset(cfg, 0x5A, sizeof(*cfg));
    machine.run_program([&] {
      ok = dc_dsc_compute_config(block ? block : &dsc, &sink, min_slice_height_override, max_bpp_override,
                                 target_kbps, &t, cfg);
    });
    return ok;
  }
  static bool cleared(const dc_dsc_config& cfg) {
    dc_dsc_config zero;
    std::memset(&zero, 0, sizeof(zero));
    return std::memcmp(&zero, &cfg, sizeof(cfg)) == 0;
  }
  u32 bandwidth(const dc_crtc_timing& t, u32 bpp_x16, u32 slices, bool is_dp) {
    u32 kbps = 0;
    machine.run_program([&] { kbps = dc_dsc_stream_bandwidth_in_kbps(&t, bpp_x16, slices, is_dp); });
    return kbps;
  }
};

}  // namespace dscpolicy

using dscpolicy::DscPolicyTest;
using namespace orv;
namespace dp = dscpolicy;

TEST_F(DscPolicyTest, policy_for_timing) {
  struct Case {
    dc_pixel_encoding enc;
    dc_color_depth depth;
    u32 override_x16;
    u32 min_bpp, max_bpp;
  };
  const Case cases[] = {
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, 0, 6, 15},
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_888, 0, 6, 12},
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_121212, 0, 6, 16},  // 18 lowered to the limit
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, 0, 8, 16},       // 36 lowered to the limit
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0, 8, 16},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, 160, 8, 10},   // override 10 bpp
      {PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_101010, 175, 8, 10},  // 10.9 bpp truncated
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 320, 8, 16},        // a larger override does not raise it
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_666, 0, 0, 0},
      {PIXEL_ENCODING_RGB, COLOR_DEPTH_141414, 0, 0, 0},
      {PIXEL_ENCODING_UNDEFINED, COLOR_DEPTH_888, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enc << "/" << c.depth << "/" << c.override_x16);
    dc_crtc_timing t = dp::uhd(c.enc, c.depth);
    t.dsc_fixed_bits_per_pixel_x16 = 200;
    dc_dsc_policy p;
    std::memset(&p, 0x5A, sizeof(p));
    machine.run_program([&] { dc_dsc_get_policy_for_timing(&t, c.override_x16, &p); });
    EXPECT_TRUE(p.use_min_slices_h);
    EXPECT_EQ(0, p.max_slices_h);
    EXPECT_EQ(108, p.min_slice_height);
    EXPECT_EQ(c.min_bpp, p.min_target_bpp);
    EXPECT_EQ(c.max_bpp, p.max_target_bpp);
    EXPECT_EQ(c.max_bpp ? 200u : 0u, p.preferred_bpp_x16);
    EXPECT_FALSE(p.enable_dsc_when_not_needed);
  }
}

TEST_F(DscPolicyTest, policy_follows_the_module_settings) {
  const dc_crtc_timing t = dp::uhd(PIXEL_ENCODING_RGB, COLOR_DEPTH_888);
  dc_dsc_policy p{};
  machine.run_program([&] {
    dc_dsc_policy_set_max_bpp_limit(12);
    dc_dsc_policy_set_enable_dsc_when_not_needed(true);
    dc_dsc_get_policy_for_timing(&t, 0, &p);
  });
  EXPECT_EQ(12u, p.max_target_bpp);
  EXPECT_TRUE(p.enable_dsc_when_not_needed);
  machine.run_program([&] { dc_dsc_get_policy_for_timing(&t, 160, &p); });
  EXPECT_EQ(10u, p.max_target_bpp);
  machine.run_program([&] {
    dc_dsc_policy_set_max_bpp_limit(16);
    dc_dsc_policy_set_enable_dsc_when_not_needed(false);
  });
}

TEST_F(DscPolicyTest, compressed_stream_bandwidth) {
  struct Case {
    dc_crtc_timing t;
    u32 bpp_x16, slices;
    bool is_dp;
    u32 kbps;
  };
  const Case cases[] = {
      // 594000 kHz x 16 bpp, plus 2 slices x 256 bits x 5940000 / (10 x 4400) = 69120.
      {dp::uhd(), 256, 2, true, 9573120},
      {dp::uhd(), 256, 2, false, 9504000},
      {dp::uhd(), 136, 2, true, 5118120},  // 8.5 bpp
      {dp::uhd(), 128, 3, true, 4855680},  // 4752000 + 103680
      // 1080p: 148500 x 8 + 256 x 1485000 / 22000 = 17280.
      {dp::fhd(), 128, 1, true, 1205280},
      // An overhead with a fraction: 3041280000 / 44010 = 69104.29, rounded up with the rest.
      {dp::timing(3840, 2160, 4401, 2250, 5940000), 256, 2, true, 9573105},
      // 148500.1 kHz x 8 = 1188000.8, rounded up.
      {dp::timing(1920, 1080, 2200, 1125, 1485001), 128, 1, false, 1188001},
      {dp::uhd(), 0, 2, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kbps, bandwidth(c.t, c.bpp_x16, c.slices, c.is_dp)) << c.kbps;

  // With the overhead switched off a DP stream costs what a non-DP one does.
  u32 kbps = 0;
  const dc_crtc_timing t = dp::uhd();
  machine.run_program([&] {
    dc_dsc_policy_set_disable_stream_overhead(true);
    kbps = dc_dsc_stream_bandwidth_in_kbps(&t, 256, 2, true);
    dc_dsc_policy_set_disable_stream_overhead(false);
  });
  EXPECT_EQ(9504000u, kbps);
}

// 4K 60 Hz RGB 10 bpc: 17,820,000 kbps uncompressed; 2 slices of 1920
// (3840 / 2560 rounded up; 297000 kHz per slice within 850 MP/s), slices of
// 108 lines (20 per column); bits per pixel 8 to 16.
TEST_F(DscPolicyTest, uhd_rgb10_on_dp_link_rates) {
  struct Case {
    u32 target;
    bool ok;
    u32 bpp_x16;
  };
  const Case cases[] = {
      {dp::kHbr3x4, false, 0},    // fits uncompressed
      {17820000, false, 0},       // exactly the uncompressed rate still fits
      {dp::kHbr2x4, true, 256},   // above the 16 bpp maximum of 9,573,120
      {9573120, true, 256},
      {dp::kHbrx4, true, 230},    // (8640000 - 69120) x 10 / 5940000 = 14.429 bpp
      {4821120, true, 128},       // exactly the 8 bpp minimum
      {4821119, false, 0},
      {dp::kHbrx2, false, 0},     // below the minimum
      {0, true, 0},               // slices only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    dc_dsc_config cfg;
    EXPECT_EQ(c.ok, config(dp::monitor(), dp::uhd(), c.target, &cfg));
    if (!c.ok) {
      EXPECT_TRUE(cleared(cfg));
      continue;
    }
    EXPECT_EQ(2u, cfg.num_slices_h);
    EXPECT_EQ(20u, cfg.num_slices_v);
    EXPECT_EQ(c.bpp_x16, cfg.bits_per_pixel);
    EXPECT_TRUE(cfg.block_pred_enable);
    EXPECT_EQ(12u, cfg.linebuf_depth);
    EXPECT_EQ(2u, cfg.version_minor);
    EXPECT_FALSE(cfg.ycbcr422_simple);
    EXPECT_TRUE(cfg.is_dp);
  }
}

TEST_F(DscPolicyTest, compression_when_not_needed_uses_the_maximum) {
  dc_dsc_config cfg;
  machine.run_program([] { dc_dsc_policy_set_enable_dsc_when_not_needed(true); });
  EXPECT_TRUE(config(dp::monitor(), dp::uhd(), dp::kHbr3x4, &cfg));
  EXPECT_EQ(256u, cfg.bits_per_pixel);
  // 1080p 8 bpc needs no compression at HBR2 x4 (3,564,000 kbps); forced it
  // takes one slice of 1920 and 10 rows of 108 lines.
  EXPECT_TRUE(config(dp::monitor(), dp::fhd(), dp::kHbr2x4, &cfg));
  EXPECT_EQ(1u, cfg.num_slices_h);
  EXPECT_EQ(10u, cfg.num_slices_v);
  EXPECT_EQ(256u, cfg.bits_per_pixel);
  machine.run_program([] { dc_dsc_policy_set_enable_dsc_when_not_needed(false); });
  EXPECT_FALSE(config(dp::monitor(), dp::fhd(), dp::kHbr2x4, &cfg));
  EXPECT_TRUE(cleared(cfg));
}

TEST_F(DscPolicyTest, increment_divider_and_limits_shape_the_bpp) {
  struct Case {
    u32 div;
    dc_pixel_encoding enc;
    u32 fixed_x16;
    u32 override_bpp;
    u32 target;
    u32 bpp_x16;
  };
  const Case cases[] = {
      // 14.429 bpp in steps of 1/div, in 1/16.
      {8, PIXEL_ENCODING_RGB, 0, 0, dp::kHbrx4, 230},
      {4, PIXEL_ENCODING_RGB, 0, 0, dp::kHbrx4, 228},
      {2, PIXEL_ENCODING_RGB, 0, 0, dp::kHbrx4, 224},
      {1, PIXEL_ENCODING_RGB, 0, 0, dp::kHbrx4, 224},
      // A fixed rate inside the range wins; outside it is ignored.
      {16, PIXEL_ENCODING_RGB, 192, 0, dp::kHbr2x4, 192},
      {16, PIXEL_ENCODING_RGB, 192, 0, dp::kHbrx4, 192},
      {16, PIXEL_ENCODING_RGB, 300, 0, dp::kHbr2x4, 256},
      {16, PIXEL_ENCODING_RGB, 100, 0, dp::kHbrx4, 230},
      // An override of 12 bpp: maximum 7,197,120 kbps.
      {16, PIXEL_ENCODING_RGB, 0, 12, dp::kHbr2x4, 192},
      {16, PIXEL_ENCODING_RGB, 0, 12, 7000000, 186},  // 6930880 x 10 / 5940000 = 11.668
      // 14.47 bpp: 231/16 in sixteenths, but 4:2:0 steps at most 1/8.
      {16, PIXEL_ENCODING_RGB, 0, 0, 8664300, 231},
      {16, PIXEL_ENCODING_YCBCR420, 0, 0, 8664300, 230},
      // A fixed rate at either end of the range still counts.
      {16, PIXEL_ENCODING_RGB, 128, 0, dp::kHbrx4, 128},
      {16, PIXEL_ENCODING_RGB, 256, 0, dp::kHbrx4, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.div << "/" << c.fixed_x16 << "/" << c.override_bpp << "/" << c.target);
    dsc_dec_dpcd_caps sink = dp::monitor();
    sink.bpp_increment_div = c.div;
    dc_crtc_timing t = dp::uhd(c.enc);
    t.dsc_fixed_bits_per_pixel_x16 = c.fixed_x16;
    dc_dsc_config cfg;
    ASSERT_TRUE(config(sink, t, c.target, &cfg, 0, c.override_bpp));
    EXPECT_EQ(c.bpp_x16, cfg.bits_per_pixel);
  }
}

TEST_F(DscPolicyTest, slice_counts_from_width_and_throughput) {
  struct Case {
    const char* what;
    dc_crtc_timing t;
    u8 sink_slices;
    u32 mode0_mps;
    u32 max_slice_width;
    bool ok;
    u32 slices_h;
  };
  const Case cases[] = {
      {"340 MP/s keeps the minimum of 2", dp::uhd(), 0x0B, 340, 2560, true, 2},
      {"170 MP/s grows the minimum to 4", dp::uhd(), 0x0B, 170, 2560, true, 4},
      {"1280-pixel slices: 3 rounds up to 4", dp::uhd(), 0x0B, 850, 1280, true, 4},
      {"5184-pixel encoder limit: 1 slice", dp::uhd(), 0x0B, 850, 5440, true, 1},
      {"1920-pixel slices: exactly 2", dp::uhd(), 0x0B, 850, 1920, true, 2},
      {"297000 kHz per slice at exactly 297 MP/s", dp::uhd(), 0x0B, 297, 2560, true, 2},
      {"sink without one slice: 2", dp::fhd(), 0x0A, 850, 2560, true, 2},
      // 1921 is odd: neither 4 nor 2 divides it, and with no smaller common
      // count the maximum steps down to 1.
      {"odd width on a sink without one slice", dp::timing(1921, 1080, 2200, 1125, 1485000), 0x0A, 850, 2560, true,
       1},
      {"slices 1/2 only and 170 MP/s: 3 exceeds the maximum", dp::uhd(), 0x03, 170, 2560, false, 0},
      // 3844 = 4 x 961: the minimum steps from 2 to 3 (one more), which does
      // not divide the width and gives way to the maximum of 2.
      {"one past the largest count, not dividing the width", dp::timing(3844, 2160, 4400, 2250, 5940000), 0x03, 170,
       2560, true, 2},
      {"no common slice count", dp::uhd(), 0xD4, 850, 2560, false, 0},
      {"no slice width", dp::uhd(), 0x0B, 850, 0, false, 0},
      // 3842 = 2 x 1921: 4 does not divide it, so the maximum is 2; the
      // minimum 4 (for 170 MP/s) does not divide it either and gives way.
      {"a minimum that does not divide the width gives way", dp::timing(3842, 2160, 4400, 2250, 5940000), 0x0B, 170,
       2560, true, 2},
      // 8K at 1200 MHz: the encoder offers 2, 3, 4, 8.
      {"8K: minimum 3 rounds up to 4", dp::uhd8k(), 0x2B, 850, 2560, true, 4},
      {"8K at 170 MP/s: 8 slices", dp::uhd8k(), 0x2B, 170, 2560, true, 8},
      {"8K without eight slices at 170 MP/s", dp::uhd8k(), 0x0B, 170, 2560, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsc_dec_dpcd_caps sink = dp::monitor();
    sink.slice_caps1 = c.sink_slices;
    sink.throughput_mode_0_mps = c.mode0_mps;
    sink.max_slice_width = c.max_slice_width;
    dc_dsc_config cfg;
    ASSERT_EQ(c.ok, config(sink, c.t, 0, &cfg));
    EXPECT_EQ(c.slices_h, cfg.num_slices_h);
    if (!c.ok) EXPECT_TRUE(cleared(cfg));
  }
}

TEST_F(DscPolicyTest, slice_height_divides_the_picture) {
  struct Case {
    u32 v_addressable, top, bottom;
    dc_pixel_encoding enc;
    u32 override_lines;
    bool ok;
    u32 slices_v;
  };
  const Case cases[] = {
      {2160, 0, 0, PIXEL_ENCODING_RGB, 0, true, 20},       // 108
      {2156, 2, 2, PIXEL_ENCODING_RGB, 0, true, 20},       // borders count
      {1000, 0, 0, PIXEL_ENCODING_RGB, 0, true, 8},        // 125
      {1000, 0, 0, PIXEL_ENCODING_YCBCR420, 0, true, 5},   // past the odd 125 to 200
      {1125, 0, 0, PIXEL_ENCODING_YCBCR420, 0, false, 0},  // no even divisor
      {2160, 0, 0, PIXEL_ENCODING_RGB, 270, true, 8},
      {2160, 0, 0, PIXEL_ENCODING_RGB, 4000, true, 1},     // at most the picture
      {100, 0, 0, PIXEL_ENCODING_RGB, 0, true, 1},
      {0, 0, 0, PIXEL_ENCODING_RGB, 0, false, 0},          // no lines to slice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v_addressable << "+" << c.top << "+" << c.bottom << " enc " << c.enc
                                    << " override " << c.override_lines);
    dc_crtc_timing t = dp::uhd(c.enc);
    t.v_addressable = c.v_addressable;
    t.v_border_top = c.top;
    t.v_border_bottom = c.bottom;
    dc_dsc_config cfg;
    ASSERT_EQ(c.ok, config(dp::monitor(), t, 0, &cfg, c.override_lines));
    EXPECT_EQ(c.slices_v, cfg.num_slices_v);
  }
}

TEST_F(DscPolicyTest, encodings_depths_and_versions) {
  struct Case {
    const char* what;
    dc_pixel_encoding enc;
    dc_color_depth depth;
    u8 sink_formats;
    u8 sink_depths;
    u8 sink_version;
    bool native422_option;
    bool ok;
    u32 slices_h;
    bool simple422;
    u32 minor;
  };
  // Mode 0 carries 850 MP/s per slice, mode 1 only 170: 2 or 4 slices.
  const Case cases[] = {
      {"RGB", PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0x1F, 0x0E, 0x21, false, true, 2, false, 2},
      {"RGB not offered", PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0x1E, 0x0E, 0x21, false, false, 0, false, 0},
      {"4:4:4", PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_121212, 0x1F, 0x0E, 0x21, false, true, 2, false, 2},
      {"4:4:4 not offered", PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, 0x1D, 0x0E, 0x21, false, false, 0, false, 0},
      {"4:2:2 simple, mode 0", PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, 0x1F, 0x0E, 0x21, false, true, 2, true, 2},
      {"4:2:2 native with the option, mode 1", PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, 0x1F, 0x0E, 0x21, true, true,
       4, false, 2},
      {"4:2:2 neither", PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, 0x13, 0x0E, 0x21, false, false, 0, false, 0},
      {"4:2:0 native, mode 1", PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, 0x1F, 0x0E, 0x21, false, true, 4, false,
       2},
      {"4:2:0 not offered", PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, 0x0F, 0x0E, 0x21, false, false, 0, false, 0},
      {"undefined encoding", PIXEL_ENCODING_UNDEFINED, COLOR_DEPTH_888, 0x1F, 0x0E, 0x21, false, false, 0, false, 0},
      {"12 bpc not offered", PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, 0x1F, 0x06, 0x21, false, false, 0, false, 0},
      {"6 bpc", PIXEL_ENCODING_RGB, COLOR_DEPTH_666, 0x1F, 0x0F, 0x21, false, false, 0, false, 0},
      {"no common depth", PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0x1F, 0x01, 0x21, false, false, 0, false, 0},
      {"DSC 1.1 sink", PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0x1F, 0x0E, 0x11, false, true, 2, false, 1},
      {"version 0", PIXEL_ENCODING_RGB, COLOR_DEPTH_888, 0x1F, 0x0E, 0x00, false, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsc_dec_dpcd_caps sink = dp::monitor();
    sink.color_formats = c.sink_formats;
    sink.color_depth = c.sink_depths;
    sink.dsc_version = c.sink_version;
    sink.throughput_mode_1_mps = 170;
    core->debug.native422_support = c.native422_option;
    dc_dsc_config cfg;
    ASSERT_EQ(c.ok, config(sink, dp::uhd(c.enc, c.depth), 0, &cfg));
    EXPECT_EQ(c.slices_h, cfg.num_slices_h);
    EXPECT_EQ(c.simple422, cfg.ycbcr422_simple);
    EXPECT_EQ(c.minor, cfg.version_minor);
  }
}

TEST_F(DscPolicyTest, sink_branch_and_encoder_limits) {
  struct Case {
    const char* what;
    dc_crtc_timing t;
    bool dsc_supported;
    u32 branch_tp0;
    u32 branch_width;
    bool ok;
  };
  const Case cases[] = {
      {"sink without DSC", dp::uhd(), false, 0, 0, false},
      {"branch line buffer of 3200", dp::uhd(), true, 0, 3200, false},
      {"branch line buffer of 3840", dp::uhd(), true, 0, 3840, true},
      {"branch 680 MP/s carries 594 MHz", dp::uhd(), true, 680, 0, true},
      {"branch 680 MP/s does not carry 1200 MHz", dp::uhd8k(), true, 680, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsc_dec_dpcd_caps sink = dp::monitor();
    sink.slice_caps1 |= DSC_SINK_SLICES_8;
    sink.is_dsc_supported = c.dsc_supported;
    sink.branch_overall_throughput_0_mps = c.branch_tp0;
    sink.branch_max_line_width = c.branch_width;
    dc_dsc_config cfg;
    EXPECT_EQ(c.ok, config(sink, c.t, 0, &cfg));
  }

  // No DSC block, or DSC switched off by the debug option: no encoder.
  dc_dsc_config cfg;
  bool ok = true;
  const dc_crtc_timing t = dp::uhd();
  const dsc_dec_dpcd_caps sink = dp::monitor();
  machine.run_program([&] { ok = dc_dsc_compute_config(nullptr, &sink, 0, 0, dp::kHbr2x4, &t, &cfg); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cleared(cfg));
  core->debug.disable_dsc = true;
  EXPECT_FALSE(config(sink, t, dp::kHbr2x4, &cfg));
  core->debug.disable_dsc = false;
  EXPECT_TRUE(config(sink, t, dp::kHbr2x4, &cfg));
}

TEST_F(DscPolicyTest, bandwidth_range) {
  struct Case {
    const char* what;
    u32 mps;
    bool is_dp;
    u32 min_x16, max_x16;
    dc_dsc_bw_range want;
  };
  const Case cases[] = {
      {"8 to 16 bpp", 850, true, 128, 256, {4821120, 128, 9573120, 256, 17820000}},
      {"not DP: no overhead", 850, false, 128, 256, {4752000, 128, 9504000, 256, 17820000}},
      // 30 bpp would need 17,889,120: capped at the uncompressed rate, whose
      // bpp is (17820000 - 69120) x 10 / 5940000 = 29.884 -> 478/16.
      {"maximum above the stream", 850, true, 128, 480, {4821120, 128, 17820000, 478, 17820000}},
      {"minimum above the maximum", 850, true, 480, 480, {17820000, 478, 17820000, 478, 17820000}},
      // 4 slices at 170 MP/s: overhead 138,240.
      {"four slices", 170, true, 128, 256, {4890240, 128, 9642240, 256, 17820000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsc_dec_dpcd_caps sink = dp::monitor();
    sink.throughput_mode_0_mps = c.mps;
    sink.is_dp = c.is_dp;
    const dc_crtc_timing t = dp::uhd();
    dc_dsc_bw_range r;
    std::memset(&r, 0x5A, sizeof(r));
    bool ok = false;
    machine.run_program([&] { ok = dc_dsc_compute_bandwidth_range(&dsc, 0, c.min_x16, c.max_x16, &sink, &t, &r); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.want.min_kbps, r.min_kbps);
    EXPECT_EQ(c.want.min_target_bpp_x16, r.min_target_bpp_x16);
    EXPECT_EQ(c.want.max_kbps, r.max_kbps);
    EXPECT_EQ(c.want.max_target_bpp_x16, r.max_target_bpp_x16);
    EXPECT_EQ(c.want.stream_kbps, r.stream_kbps);
  }

  // A stream that cannot be compressed has no range.
  dsc_dec_dpcd_caps sink = dp::monitor();
  sink.color_formats = DSC_FORMAT_YCBCR444;
  const dc_crtc_timing t = dp::uhd();
  dc_dsc_bw_range r{};
  bool ok = true;
  machine.run_program([&] { ok = dc_dsc_compute_bandwidth_range(&dsc, 0, 128, 256, &sink, &t, &r); });
  EXPECT_FALSE(ok);
}

TEST_F(DscPolicyTest, native_rate_of_compressed_and_subsampled_timings) {
  // The uncompressed rate the range compares against: 4:2:0 halves the
  // three components, 4:2:2 takes two thirds, Y-only one.
  struct Case {
    dc_pixel_encoding enc;
    dc_color_depth depth;
    bool y_only;
    u32 stream_kbps;
  };
  const Case cases[] = {
      {PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_101010, false, 8910000},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_121212, false, 21384000},
      {PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, true, 4752000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream_kbps);
    dc_crtc_timing t = dp::uhd(c.enc, c.depth);
    t.flags.Y_ONLY = c.y_only;
    const dsc_dec_dpcd_caps sink = dp::monitor();
    dc_dsc_bw_range r{};
    bool ok = false;
    machine.run_program([&] { ok = dc_dsc_compute_bandwidth_range(&dsc, 0, 96, 128, &sink, &t, &r); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.stream_kbps, r.stream_kbps);
  }
}
