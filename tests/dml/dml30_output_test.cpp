// DCN 3.x output side: the bits per pixel a link carries with and without
// DSC in both generations, the DSC encoder delay, and the writeback delay
// and display clock.  Expected values are worked out by hand.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

namespace dml30output {

constexpr int32_t DP = orv::DML_OUTPUT_DP, HDMI = orv::DML_OUTPUT_HDMI;
constexpr int32_t F444 = 0, F420 = 1, N422 = 2, S422 = 3;

TEST(Dml30Output, valid_bpp_of_a_link) {
  // One lane at a pixel clock of 100 MHz: the link's bit rate is 125 x its
  // largest bpp (rate / 10 x 8 / 100).
  const struct {
    const char* what;
    double link_max, desired;
    bool dsc;
    int32_t output, format;
    uint32_t bpc, odm;
    double dcn30, dcn31;
  } cases[] = {
      {"444 full", 36, 0, false, DP, F444, 8, 0, 36, 36},
      {"444 30", 35, 0, false, DP, F444, 8, 0, 30, 30},
      {"444 only 24 fits", 25.5, 0, false, DP, F444, 8, 0, 24, 16},
      {"444 none fits", 23.9, 0, false, DP, F444, 8, 0, 0, 0},
      {"420 18", 18, 0, false, DP, F420, 8, 0, 18, 18},
      {"420 15", 16, 0, false, DP, F420, 8, 0, 15, 15},
      {"420 only 12 fits", 12.5, 0, false, DP, F420, 8, 0, 12, 16},
      {"native 422 on DP", 20, 0, false, DP, N422, 8, 0, 20, 20},
      {"simple 422 on DP", 17, 0, false, DP, S422, 8, 0, 16, 16},
      {"422 on HDMI", 24, 0, false, HDMI, N422, 8, 0, 24, 24},
      {"422 on HDMI short", 23, 0, false, HDMI, S422, 8, 0, 0, 0},
      // DSC: 3 x 10 - 1/16; 4:2:0 1.5 x 10 less 1/16 only on DCN 3.0
      {"dsc 444 max", 40, 0, true, HDMI, F444, 10, 0, 29.9375, 29.9375},
      {"dsc 420 max", 40, 0, true, HDMI, F420, 10, 0, 14.9375, 15},
      {"dsc native 422 max", 40, 0, true, HDMI, N422, 8, 0, 15.9375, 15.9375},
      {"dsc simple 422 max", 40, 0, true, HDMI, S422, 8, 0, 23.9375, 23.9375},
      {"dsc floored to 1/16", 20.37, 0, true, HDMI, F444, 8, 0, 20.3125, 20.3125},
      // DisplayPort with DSC keeps 97.6 %: 24.4 -> 24.375
      {"dsc on DP", 25, 0, true, DP, F444, 10, 0, 24.375, 24.375},
      {"dsc on HDMI", 25, 0, true, HDMI, F444, 10, 0, 25, 25},
      {"dsc below 444 minimum", 7.9, 0, true, HDMI, F444, 8, 0, 0, 0},
      {"dsc at 444 minimum", 8, 0, true, HDMI, F444, 8, 0, 8, 8},
      {"dsc 420 minimum 6", 7.9, 0, true, HDMI, F420, 8, 0, 7.875, 7.875},
      {"dsc native 422 minimum 7", 7.5, 0, true, HDMI, N422, 8, 0, 7.5, 7.5},
      {"dsc simple 422 minimum 8", 7.5, 0, true, HDMI, S422, 8, 0, 0, 0},
      // ODM caps the link before the choice
      {"odm 4:1 caps at 16", 36, 0, false, DP, F444, 8, 2, 0, 0},
      {"odm 4:1 420", 36, 0, false, DP, F420, 8, 2, 15, 15},
      {"odm 4:1 dsc", 36, 0, true, HDMI, F444, 8, 2, 16, 16},
      {"odm 2:1 dsc", 36, 0, true, HDMI, F444, 12, 1, 32, 32},
      {"odm 2:1 above the dsc maximum", 36, 0, true, HDMI, F444, 8, 1, 23.9375, 23.9375},
      // a desired bpp is checked against the format, not the link
      {"desired 36 on a short link", 10, 36, false, DP, F444, 8, 0, 36, 36},
      {"desired 30", 36, 30, false, DP, F444, 8, 0, 30, 30},
      {"desired 29", 36, 29, false, DP, F444, 8, 0, 0, 0},
      {"desired 18 native 422", 36, 18, false, DP, N422, 8, 0, 18, 0},
      {"desired 12 on 444", 36, 12, false, DP, F444, 8, 0, 0, 12},
      {"desired 24 on 444", 36, 24, false, DP, F444, 8, 0, 24, 24},
      {"desired dsc 8", 36, 8, true, DP, F444, 8, 0, 8, 8},
      {"desired dsc 7.5", 36, 7.5, true, DP, F444, 8, 0, 0, 0},
      {"desired dsc at maximum", 36, 23.9375, true, DP, F444, 8, 0, 23.9375, 23.9375},
      {"desired dsc above maximum", 36, 24, true, DP, F444, 8, 0, 0, 0},
      {"desired dsc 15 on 420", 36, 15, true, DP, F420, 10, 0, 0, 15},
  };
  for (const auto& c : cases) {
    const double rate = c.link_max * 125;
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(orv::dml30_truncate_to_valid_bpp(1, rate, 100, c.desired, c.dsc, c.output,
                                                      c.format, c.bpc, c.odm),
                     c.dcn30);
    EXPECT_DOUBLE_EQ(orv::dml31_truncate_to_valid_bpp(1, rate, 100, c.desired, c.dsc, c.output,
                                                      c.format, c.bpc, c.odm),
                     c.dcn31);
  }
}

TEST(Dml30Output, link_rate_lanes_and_pixel_clock_scale_the_maximum) {
  // HBR2 on four lanes at 720 MHz: 5400 / 10 x 8 x 4 / 720 = 24; at 721 MHz
  // 24 no longer fits; two lanes at 360 MHz are the same link.
  EXPECT_EQ(orv::dml30_truncate_to_valid_bpp(4, 5400, 720, 0, false, DP, F444, 8, 0), 24);
  EXPECT_EQ(orv::dml30_truncate_to_valid_bpp(4, 5400, 721, 0, false, DP, F444, 8, 0), 0);
  EXPECT_EQ(orv::dml30_truncate_to_valid_bpp(2, 5400, 360, 0, false, DP, F444, 8, 0), 24);
}

TEST(Dml30Output, dsc_encoder_delay) {
  const struct {
    const char* what;
    uint32_t bpc, slice_width, slices;
    double bpp;
    int32_t format;
    uint32_t pixels;
  } cases[] = {
      // i 512, wx 640, P 0, ax 274, L 1: 296 x 3
      {"8 bpc 444", 8, 1920, 1, 8, F444, 888},
      // two slices add L x wx = 640
      {"two slices", 8, 1920, 2, 8, F444, 2808},
      // 2 pixels per clock: i = round(170.67) = 171, w 960, wx 320, ax 168,
      // 320 + 168 + 22 = 510, x 6
      {"10 bpc 420", 10, 1920, 2, 12, F420, 3060},
      {"10 bpc native 422", 10, 1920, 2, 12, N422, 3060},
      // 12 bpc: D 113; w 557 divides ix 557 with P 1: lstall 1, l0 1, ax 306, L 2
      {"stall", 12, 557, 1, 8, F444, 987},
      {"stall simple 422", 12, 557, 1, 8, S422, 990},
      // w 558: P 0, no stall, ax 306
      {"no stall", 12, 558, 1, 8, F444, 984},
      // w 1000: P 2 but 557 % 1000 != 0: no stall; wx 334, ax 274
      {"pad without stall", 8, 1000, 1, 8, F444, 888},
      // wx 274 = ax: one line per slice: 274 + 274 + 22
      {"whole lines", 8, 822, 2, 8, F444, 1710},
      // 4096 / 8192 = 0.5 rounds up to 1: ix 46, ax 104
      {"half rounds up", 8, 1920, 1, 8192, F444, 378},
      // nothing to encode
      {"no slice width", 8, 0, 1, 8, F444, 0},
      {"narrower than a clock", 8, 1, 1, 8, F420, 0},
      {"no slices", 8, 1920, 0, 8, F444, 0},
      {"no bit rate", 8, 1920, 1, 0, F444, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orv::dml30_calculate_dsc_encoder_delay(c.bpc, c.slice_width, c.slices, c.bpp,
                                                     c.format),
              c.pixels)
        << c.what;
  }
}

TEST(Dml30Output, writeback_delay) {
  const struct {
    const char* what;
    uint32_t vtaps;
    double dst_w, dst_h, vratio, src_h;
    uint32_t htotal;
    double delay;
  } cases[] = {
      // last output line 1080 - 1 - ceil(1078.5) = 0: 2200 - 1920 + 80
      {"1:1", 1, 1920, 1080, 1, 1080, 2200, 360},
      {"one line", 1, 1920, 1, 1, 1080, 2200, 0},
      // ceil((2000 - 5.5) / 2) = 998: line 81 of max(960, 160 x 8) = 1280 pixels
      {"downscaled", 8, 960, 1080, 2, 2000, 2200, 81 * 1280 + 1240 + 80},
      // one tap: ceil((2000 - 2) / 2) = 999, line 80 of the destination width
      {"downscaled one tap", 1, 960, 1080, 2, 2000, 2200, 80 * 960 + 1240 + 80},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orv::dml30_calculate_writeback_delay(c.vtaps, c.dst_w, c.dst_h, c.vratio, c.src_h,
                                                   c.htotal),
              c.delay)
        << c.what;
  }
}

TEST(Dml30Output, writeback_dispclk_is_the_largest_of_three) {
  const struct {
    const char* what;
    double hratio;
    uint32_t htaps, vtaps;
    double lb;
    double mhz;
  } cases[] = {
      {"horizontal", 1, 1, 1, 0, 148.5},
      {"horizontal taps", 1, 12, 1, 0, 297},   // ceil(12 / 8) = 2
      {"horizontal ratio", 2, 12, 1, 0, 148.5},
      // 148.5 x (8 x 320 + 8) / 2200; the blank term is 0 with 15360 x 57 bits
      {"vertical", 1, 1, 8, 15360 * 57, 148.5 * 2568 / 2200},
      // 148.5 x 2 x 3840 / 6 / 1920 = 99 above 74.25 and 43.74
      {"blank", 2, 1, 2, 0, 99},
      // 1920 x 57 bits of line buffer halve it: 49.5 < 74.25
      {"blank with line buffer", 2, 1, 2, 1920 * 57, 74.25},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(orv::dml30_calculate_writeback_dispclk(0, 148.5, c.hratio, 1, c.htaps,
                                                           c.vtaps, 1920, 1920, 2200, c.lb),
                    c.mhz)
        << c.what;
  }
}

}  // namespace dml30output
