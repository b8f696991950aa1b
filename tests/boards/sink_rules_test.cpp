// The sinks' own rules on live boards, with monitors whose EDIDs offer a
// mode the link between source and sink cannot carry beside one it can:
// the driver must choose the one that fits, and the sink shows it exactly.
// Each row would go dark (the sink refusing what reaches it) were the
// driver to send the other:
// - a DVI monitor offering 2560x1440@60 (241.5 MHz) on a connector with one
//   TMDS link (DVI-I, DVI-D and HDMI type A here, and a type 1 DP++
//   adaptor's 165 MHz): one link carries at most 165 MHz;
// - an HDMI monitor with SCDC offering 2560x1440@100 (405.3 MHz) behind a
//   type 2 DP++ adaptor whose limit is 300 MHz;
// - an HDMI monitor with SCDC that scrambles only above 340 MHz, whose
//   preferred mode runs at exactly 340 MHz: plain, at the 1/10 clock ratio;
// - a DisplayPort monitor whose receiver runs one lane at 1.62 Gb/s (1296
//   Mb/s of payload) offering 1920x1080 and the established 1024x768 (1560
//   Mb/s at 24 bits a pixel, 1170 at 18) and 800x600 (960 Mb/s).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"

namespace sink_rules_test {

namespace fx = sim::fixtures;

constexpr fx::DetailedTiming k1080p60{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340};
// 2560x1440 with reduced blanking (2720 x 1481) at 59.95 Hz, and (2720 x
// 1490) at 100 Hz.
constexpr fx::DetailedTiming k1440p60{241500, 2560, 48, 32, 160, 1440, 3, 5, 41, 597, 336, true, false};
constexpr fx::DetailedTiming k1440p100{405280, 2560, 48, 32, 160, 1440, 3, 5, 50, 597, 336, true, false};
// 2720 x 1500 at exactly 340 MHz (83.3 Hz).
constexpr fx::DetailedTiming k1440p83{340000, 2560, 48, 32, 160, 1440, 3, 5, 60, 597, 336, true, false};

// A DVI monitor (no CTA extension) whose preferred mode needs a second link.
fx::Bytes dvi_1440p() {
  fx::BaseBlock b;
  b.name = "ORV DVI QHD";
  b.input = 0xa1;   // digital, 8 bits, DVI
  b.detailed = {k1440p60, k1080p60};
  b.max_clock_10mhz = 25;
  return fx::base_block(b);
}

// An HDMI 2.0 monitor with SCDC (600 MHz) whose preferred mode runs at
// 405.3 MHz.
fx::Bytes hdmi_1440p100() {
  fx::BaseBlock b;
  b.name = "ORV HDMI 100";
  b.revision = 3;
  b.input = 0x80;
  b.detailed = {k1440p100, k1080p60};
  b.range[1] = 100, b.range[3] = 160;
  b.max_clock_10mhz = 45;
  const fx::Bytes cta = fx::cta_block(
      {fx::cta_video_block({16}), fx::cta_hdmi_vsdb(0x1000, 68), fx::cta_hf_vsdb(120, 0x80, 0x00)}, {}, 0xc0);
  return fx::join(fx::base_block(b), {cta});
}

// An HDMI 2.0 monitor with SCDC that does not scramble at 340 MHz and
// below, whose preferred mode runs at exactly 340 MHz.
fx::Bytes hdmi_340() {
  fx::BaseBlock b;
  b.name = "ORV HDMI 340";
  b.revision = 3;
  b.input = 0x80;
  b.detailed = {k1440p83, k1080p60};
  b.range[1] = 85, b.range[3] = 130;
  b.max_clock_10mhz = 35;
  const fx::Bytes cta = fx::cta_block(
      {fx::cta_video_block({16}), fx::cta_hdmi_vsdb(0x1000, 68), fx::cta_hf_vsdb(120, 0x80, 0x00)}, {}, 0xc0);
  return fx::join(fx::base_block(b), {cta});
}

// A DisplayPort monitor offering 1920x1080 and the established 640x480,
// 800x600 and 1024x768.
fx::Bytes dp_1080p() {
  fx::BaseBlock b;
  b.name = "ORV DP SLIM";
  b.detailed = {k1080p60};
  return fx::base_block(b);
}

struct Row {
  const char* boot;
  const char* monitor;    // the EDID's name in the test's name
  fx::Bytes (*edid)();
  bool one_lane_rbr;      // the receiver runs one lane at 1.62 Gb/s at most
  const char* desktop;
  const char* display;    // "lit" or the dark reason
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.boot << "_" << r.monitor; }

const Row kRows[] = {
    // One TMDS link: DVI-I, HDMI type A.
    {"VODEZ_6820_legacy_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-D-1", "lit"},
    {"ZUVADIV_6640_legacy_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-I-1", "lit"},
    {"ZUVADIV_6640_dc_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-D-1", "lit"},
    {"VIVUR_6920_dc_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-D-1", "lit"},
    {"DEDUZUV10_67C0_legacy_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-D-1", "lit"},
    {"ZEDA10_6860_dc_DVI", "dvi1440", dvi_1440p, false, "1920x1080@60 on DVI-D-1", "lit"},
    {"DADED_15DD_dc_HDMI", "dvi1440", dvi_1440p, false, "1920x1080@60 on HDMI-A-1", "lit"},
    {"ZIZA10_7310_dc_HDMI", "dvi1440", dvi_1440p, false, "1920x1080@60 on HDMI-A-1", "lit"},
    {"VEZUDO_DURO_164D_dc_HDMI", "dvi1440", dvi_1440p, false, "1920x1080@60 on HDMI-A-1", "lit"},
    // A type 1 DP++ adaptor: 165 MHz.
    {"VEZIZU_6780_legacy_DP_dvi_dp1", "dvi1440", dvi_1440p, false, "1920x1080@60 on DP-1", "lit"},
    {"VIVUR_6920_dc_DP_dvi_dp1", "dvi1440", dvi_1440p, false, "1920x1080@60 on DP-1", "lit"},
    {"ZIZA10_7310_dc_DP_dvi_dp1", "dvi1440", dvi_1440p, false, "1920x1080@60 on DP-1", "lit"},
    // A type 2 DP++ adaptor: 300 MHz.
    {"VEZIZU_6780_legacy_DP_hdmi_dp2", "hdmi1440at100", hdmi_1440p100, false, "1920x1080@60 on DP-1", "lit"},
    {"VEZIZU_6780_dc_DP_hdmi_dp2", "hdmi1440at100", hdmi_1440p100, false, "1920x1080@60 on DP-1", "lit"},
    {"ZEDA10_6860_dc_DP_hdmi_dp2", "hdmi1440at100", hdmi_1440p100, false, "1920x1080@60 on DP-1", "lit"},
    {"ZIZA10_7310_dc_DP_hdmi_dp2", "hdmi1440at100", hdmi_1440p100, false, "1920x1080@60 on DP-1", "lit"},
    {"VEZUDO_DURO_164D_dc_DP_hdmi_dp2", "hdmi1440at100", hdmi_1440p100, false, "1920x1080@60 on DP-1", "lit"},
    // Exactly 340 MHz: plain TMDS at 1/10, which is all the sink takes there.
    {"VEZIZU_6780_legacy_HDMI", "hdmi340", hdmi_340, false, "2560x1440@83 on HDMI-A-1", "lit"},
    {"ZEDA10_6860_dc_HDMI", "hdmi340", hdmi_340, false, "2560x1440@83 on HDMI-A-1", "lit"},
    {"ZIZA10_7310_dc_HDMI", "hdmi340", hdmi_340, false, "2560x1440@83 on HDMI-A-1", "lit"},
    {"DARA_ZUDIVEVO_73C0_dc_HDMI", "hdmi340", hdmi_340, false, "2560x1440@83 on HDMI-A-1", "lit"},
    // One lane at RBR: the legacy path keeps 8 bits a component and
    // 800x600, the Display Core lowers the depth to 6 bits, which carries
    // 1024x768 in 1170 Mb/s.
    {"VEZIZU_6780_legacy_DP", "dp1080", dp_1080p, true, "800x600@60 on DP-1", "lit"},
    {"VEZIZU_6780_dc_DP", "dp1080", dp_1080p, true, "1024x768@60 on DP-1", "lit"},
    {"VIVUR_6920_dc_DP", "dp1080", dp_1080p, true, "1024x768@60 on DP-1", "lit"},
    {"ZEDA10_6860_dc_DP", "dp1080", dp_1080p, true, "1024x768@60 on DP-1", "lit"},
    {"ZIZA10_7310_dc_DP", "dp1080", dp_1080p, true, "1024x768@60 on DP-1", "lit"},
    {"VEZUDO_DURO_164D_dc_DP", "dp1080", dp_1080p, true, "1024x768@60 on DP-1", "lit"},
};

class SinkRules : public ::testing::TestWithParam<Row> {};

TEST_P(SinkRules, the_driver_sends_what_the_link_carries_and_the_sink_shows_it) {
  const Row& r = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(r.boot, &b)) << r.boot;
  fx::BootOptions options;
  options.submit = false;
  options.frame_rate = false;
  options.before_boot = [&](sim::Gpu& gpu) {
    sim::BoardConnector c;
    ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, b.connector, &c)) << b.connector;
    ASSERT_GE(c.ddc_line, 0);
    gpu.ddc(size_t(c.ddc_line)).eeprom.data = r.edid();
    if (!r.one_lane_rbr) return;
    sim::DpSink* rx = gpu.dp_receiver(size_t(c.ddc_line));
    ASSERT_NE(rx, nullptr);
    rx->dpcd[0x001] = 0x06;                                 // at most 1.62 Gb/s
    rx->dpcd[0x002] = uint8_t((rx->dpcd[0x002] & 0xE0) | 1);   // on one lane
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  EXPECT_EQ(o.desktop, r.desktop) << fx::report_line(o);
  EXPECT_EQ(fx::display_verdict(o), r.display) << fx::report_line(o);
}

INSTANTIATE_TEST_SUITE_P(Boards, SinkRules, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.boot) + "_" + i.param.monitor; });

}  // namespace sink_rules_test
