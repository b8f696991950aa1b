// The model's monitor: it shows a timing only when its EDID offers it
// (totals, sync starts and widths, polarities, interlace, the pixel clock
// within 0.5 %), and every display engine's scanout holds what its CRTC or
// OTG sends to that judgement.  The board table boots one board of each
// engine generation and path, checks it lit, then plants each of the four
// timing faults (a vertical sync 3 lines wider, a horizontal sync 2 pixels
// later, the horizontal sync's polarity flipped, the pixel clock 5 % fast)
// in what the engine was programmed with, one at a time, and checks the
// monitor goes dark with the field named.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/display/monitor.h"
#include "sim/display/timing_tables.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/display_boards.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"

namespace {

namespace fx = sim::fixtures;
using sim::WireTiming;

// The boards' monitor: 1920x1080 at 148.5 MHz with positive syncs, and
// 640x480, 800x600 and 1024x768 at 60 Hz among its established modes.
std::vector<uint8_t> monitor_edid() {
  fx::BaseBlock b;
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
  return fx::base_block(b);
}

WireTiming wire(uint32_t ha, uint32_t hf, uint32_t hs, uint32_t ht, uint32_t va, uint32_t vf, uint32_t vs,
                uint32_t vt, bool hneg, bool vneg, uint32_t khz) {
  WireTiming t;
  t.h_active = ha, t.h_front = hf, t.h_sync = hs, t.h_total = ht;
  t.v_active = va, t.v_front = vf, t.v_sync = vs, t.v_total = vt;
  t.h_negative = hneg, t.v_negative = vneg, t.clock_khz = khz;
  return t;
}

const WireTiming k1080 = wire(1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, 148500);

struct VerdictCase {
  const char* name;
  std::function<void(WireTiming&)> change;
  const char* verdict;   // "" shown
};

TEST(MonitorVerdict, OffersTheEdidTimingsAndRefusesEveryOtherOne) {
  const std::vector<uint8_t> edid = monitor_edid();
  const VerdictCase cases[] = {
      {"detailed", [](WireTiming&) {}, ""},
      {"clock 0.4 % fast", [](WireTiming& t) { t.clock_khz = 149090; }, ""},
      {"clock 0.5 % slow", [](WireTiming& t) { t.clock_khz = 147758; }, ""},
      {"established 1024x768",
       [](WireTiming& t) { t = wire(1024, 24, 136, 1344, 768, 3, 6, 806, true, true, 65000); }, ""},
      {"established 800x600", [](WireTiming& t) { t = wire(800, 40, 128, 1056, 600, 1, 4, 628, false, false, 40000); },
       ""},
      {"established 640x480", [](WireTiming& t) { t = wire(640, 16, 96, 800, 480, 10, 2, 525, true, true, 25175); },
       ""},
      {"v sync 3 lines wider", [](WireTiming& t) { t.v_sync += 3; },
       "out of range: 1920x1080 v sync width 8 (offered 5)"},
      {"h sync 2 pixels later", [](WireTiming& t) { t.h_front += 2; },
       "out of range: 1920x1080 h sync start 2010 (offered 2008)"},
      {"v sync 1 line earlier", [](WireTiming& t) { t.v_front -= 1; },
       "out of range: 1920x1080 v sync start 1083 (offered 1084)"},
      {"h sync negative", [](WireTiming& t) { t.h_negative = true; },
       "out of range: 1920x1080 h sync negative (offered positive)"},
      {"v sync negative", [](WireTiming& t) { t.v_negative = true; },
       "out of range: 1920x1080 v sync negative (offered positive)"},
      {"clock 5 % fast", [](WireTiming& t) { t.clock_khz = 155925; },
       "out of range: 1920x1080 pixel clock 155925 kHz (offered 148500 kHz)"},
      {"clock 0.6 % slow", [](WireTiming& t) { t.clock_khz = 147609; },
       "out of range: 1920x1080 pixel clock 147609 kHz (offered 148500 kHz)"},
      {"h total one more", [](WireTiming& t) { t.h_total += 1; },
       "out of range: 1920x1080 h total 2201 (offered 2200)"},
      {"v total one more", [](WireTiming& t) { t.v_total += 1; },
       "out of range: 1920x1080 v total 1126 (offered 1125)"},
      {"interlaced", [](WireTiming& t) { t.interlaced = true; }, "out of range: 1920x1080i is not offered"},
      {"1024x768 at the 1080p timing", [](WireTiming& t) { t.h_active = 1024, t.v_active = 768; },
       "out of range: 1024x768 h total 2200 (offered 1344)"},
      {"a size not offered", [](WireTiming& t) { t.h_active = 1280, t.v_active = 720; },
       "out of range: 1280x720 is not offered"},
      // The 1024x768 mode closest to it is the 60 Hz one: its negative
      // syncs are the one difference named.
      {"established mode with positive syncs",
       [](WireTiming& t) { t = wire(1024, 24, 136, 1344, 768, 3, 6, 806, false, true, 65000); },
       "out of range: 1024x768 h sync positive (offered negative)"},
  };
  for (const VerdictCase& c : cases) {
    WireTiming t = k1080;
    c.change(t);
    EXPECT_EQ(sim::monitor_verdict(edid, t), c.verdict) << c.name;
  }
  // A sink that answers no EDID offers nothing to judge by.
  WireTiming odd = k1080;
  odd.v_sync = 9;
  EXPECT_EQ(sim::monitor_verdict({}, odd), "");
}

// Before EDID 1.3 the first aspect code of a standard timing is 1:1 (from
// 1.3 on 16:10); a size the list lacks is the GTF timing of a default-GTF
// EDID.
TEST(MonitorVerdict, ReadsTheSquareAspectOfEarlyStandardTimings) {
  for (uint8_t revision : {2, 3}) {
    fx::BaseBlock b;
    b.revision = revision;
    b.features = 0x0b;
    b.established[0] = b.established[1] = b.established[2] = 0;
    b.standard = {fx::standard_timing(1024, 0, 60)};
    const std::vector<uint8_t> edid = fx::base_block(b);
    WireTiming square, wide;
    ASSERT_TRUE(sim::gtf_timing(1024, 1024, 60, &square));
    ASSERT_TRUE(sim::gtf_timing(1024, 640, 60, &wide));
    EXPECT_EQ(sim::monitor_verdict(edid, revision < 3 ? square : wide), "") << int(revision);
    EXPECT_EQ(sim::monitor_verdict(edid, revision < 3 ? wide : square),
              revision < 3 ? "out of range: 1024x640 is not offered" : "out of range: 1024x1024 is not offered")
        << int(revision);
  }
}

// A range-limits descriptor with the secondary GTF formula: above its
// start break frequency a standard timing is made with its own blanking
// parameters, and the syncs swap polarity.
TEST(MonitorVerdict, MakesStandardTimingsAboveTheBreakWithTheSecondaryFormula) {
  fx::BaseBlock b;
  b.revision = 3;
  b.features = 0x0b;
  b.established[0] = b.established[1] = b.established[2] = 0;
  b.range_limits = false;
  b.standard = {fx::standard_timing(1600, 0, 60)};   // 1600x1000, no list timing
  fx::Bytes d(18, 0);
  d[3] = 0xfd;
  d[5] = 50, d[6] = 75, d[7] = 30, d[8] = 80, d[9] = 17;
  d[10] = 0x02;                          // secondary GTF
  d[12] = 20;                            // break at 40 kHz
  d[13] = 80, d[14] = 0x2c, d[15] = 0x01, d[16] = 128, d[17] = 40;   // 2C, M = 300, K, 2J
  b.descriptors = {d};
  const std::vector<uint8_t> edid = fx::base_block(b);
  WireTiming secondary, plain;
  ASSERT_TRUE(sim::gtf_timing(1600, 1000, 60, false, 300, 80, 128, 40, &secondary));
  ASSERT_TRUE(sim::gtf_timing(1600, 1000, 60, &plain));
  EXPECT_TRUE(!secondary.h_negative && secondary.v_negative);
  EXPECT_NE(secondary.h_total, plain.h_total);
  EXPECT_EQ(sim::monitor_verdict(edid, secondary), "");
  EXPECT_EQ(sim::monitor_verdict(edid, plain),
            "out of range: 1600x1000 h total " + std::to_string(plain.h_total) + " (offered " +
                std::to_string(secondary.h_total) + ")");
}

TEST(MonitorVerdict, ReadsStandardTimingsAndExtensionDetailedTimings) {
  fx::BaseBlock b;
  b.established[0] = b.established[1] = b.established[2] = 0;
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
  b.standard = {fx::standard_timing(1280, 2, 60)};   // 1280x1024 at 60 Hz (5:4)
  std::vector<uint8_t> edid = fx::base_block(b);
  EXPECT_EQ(sim::monitor_verdict(edid, wire(1280, 48, 112, 1688, 1024, 1, 3, 1066, false, false, 108000)), "");
  EXPECT_EQ(sim::monitor_verdict(edid, wire(1024, 24, 136, 1344, 768, 3, 6, 806, true, true, 65000)),
            "out of range: 1024x768 is not offered");
  // A CTA-861 extension with one detailed timing: 1280x720 at 74.25 MHz,
  // negative syncs.
  std::vector<uint8_t> ext(128, 0);
  ext[0] = 0x02, ext[1] = 0x03, ext[2] = 4;
  fx::write_detailed(&ext[4], {74250, 1280, 110, 40, 370, 720, 5, 5, 30, 600, 340, false, false, false});
  edid[126] = 1;
  edid.insert(edid.end(), ext.begin(), ext.end());
  const WireTiming t720 = wire(1280, 110, 40, 1650, 720, 5, 5, 750, true, true, 74250);
  EXPECT_EQ(sim::monitor_verdict(edid, t720), "");
  WireTiming positive = t720;
  positive.v_negative = false;
  EXPECT_EQ(sim::monitor_verdict(edid, positive), "out of range: 1280x720 v sync positive (offered negative)");
}

// The television of the catalogue offers its CTA video codes (the
// 4:2:0-only 2160p50 among them) by the codes' own timings, and the DSC
// monitor its DisplayID native timing; a code the extension does not list
// is no offer, however standard its timing.
TEST(MonitorVerdict, OffersCtaVideoCodesAndDisplayIdTimings) {
  const std::vector<uint8_t> tv = sim::monitor_edid(sim::MonitorModel::HdmiTv, true);
  EXPECT_EQ(sim::monitor_verdict(tv, wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74250)), "");   // code 4
  EXPECT_EQ(sim::monitor_verdict(tv, wire(1920, 528, 44, 2640, 1080, 4, 5, 1125, false, false, 148500)), "");  // 31
  EXPECT_EQ(sim::monitor_verdict(tv, wire(3840, 1056, 88, 5280, 2160, 8, 10, 2250, false, false, 594000)), "");  // 96
  EXPECT_EQ(sim::monitor_verdict(tv, wire(720, 16, 62, 858, 480, 9, 6, 525, true, true, 27000)), "");   // 2, 3
  // 1280x720 at 50 Hz (code 19) is listed; the 1920x1080 at 24 Hz (code 32) is not.
  EXPECT_EQ(sim::monitor_verdict(tv, wire(1920, 638, 44, 2750, 1080, 4, 5, 1125, false, false, 74250)),
            "out of range: 1920x1080 h total 2750 (offered 2200)");
  const std::vector<uint8_t> dsc = sim::monitor_edid(sim::MonitorModel::DpDsc, true);
  EXPECT_EQ(sim::monitor_verdict(dsc, wire(5120, 48, 32, 5280, 2880, 3, 5, 2962, false, true, 938350)), "");
  EXPECT_EQ(sim::monitor_verdict(dsc, wire(5120, 48, 32, 5280, 2880, 3, 5, 2962, true, true, 938350)),
            "out of range: 5120x2880 h sync negative (offered positive)");
}

TEST(MonitorVerdict, APanelOffersItsNativeTimingOnly) {
  for (uint32_t chip : {uint32_t(orv::CHIP_VAVUZI), uint32_t(orv::CHIP_ZOZEDEZ)}) {
    const fx::BoardPanel* panel = fx::board_panel(chip);
    ASSERT_NE(panel, nullptr) << chip;
    const fx::DetailedTiming& d = panel->timing;
    WireTiming t = wire(uint32_t(d.hactive), uint32_t(d.hfront), uint32_t(d.hsync), uint32_t(d.hactive + d.hblank),
                        uint32_t(d.vactive), uint32_t(d.vfront), uint32_t(d.vsync), uint32_t(d.vactive + d.vblank),
                        !d.hsync_positive, !d.vsync_positive, uint32_t(d.clock_khz));
    const std::vector<uint8_t> edid = fx::board_panel_edid(*panel);
    EXPECT_EQ(sim::monitor_verdict(edid, t), "") << chip;
    t.v_sync += 3;
    EXPECT_NE(sim::monitor_verdict(edid, t).find("out of range: "), std::string::npos) << chip;
  }
}

// ---- The monitor's own timing lists and formulas ---------------------------

WireTiming interlaced(WireTiming t) {
  t.interlaced = true;
  return t;
}

std::string fields(const WireTiming& t) {
  char b[160];
  std::snprintf(b, sizeof b, "%u %u %u %u / %u %u %u %u %s%s%s %u", t.h_active, t.h_front, t.h_sync, t.h_total,
                t.v_active, t.v_front, t.v_sync, t.v_total, t.h_negative ? "-" : "+", t.v_negative ? "-" : "+",
                t.interlaced ? " i" : "", t.clock_khz);
  return b;
}

// Literal values of the published lists and of the formulas' results, so
// that a typo in the model's tables (which the driver's own tables would
// not share) shows here.
TEST(MonitorTables, HoldThePublishedTimings) {
  struct Pin {
    const char* what;
    std::function<bool(WireTiming*)> get;
    WireTiming want;
  };
  const Pin pins[] = {
      {"DMT 0x04", [](WireTiming* t) { return sim::dmt_timing(0x04, t); },
       wire(640, 16, 96, 800, 480, 10, 2, 525, true, true, 25175)},
      {"DMT 0x0F (as a frame)", [](WireTiming* t) { return sim::dmt_timing(0x0F, t); },
       interlaced(wire(1024, 8, 176, 1264, 768, 0, 8, 817, false, false, 44900))},
      {"DMT 0x3A", [](WireTiming* t) { return sim::dmt_timing(0x3A, t); },
       wire(1680, 104, 176, 2240, 1050, 3, 6, 1089, true, false, 146250)},
      {"DMT 0x44", [](WireTiming* t) { return sim::dmt_timing(0x44, t); },
       wire(1920, 48, 32, 2080, 1200, 3, 6, 1235, false, true, 154000)},
      {"DMT 0x54", [](WireTiming* t) { return sim::dmt_timing(0x54, t); },
       wire(2048, 26, 80, 2250, 1152, 1, 3, 1200, false, false, 162000)},
      {"DMT 0x55", [](WireTiming* t) { return sim::dmt_timing(0x55, t); },
       wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74250)},
      {"DMT 0x58", [](WireTiming* t) { return sim::dmt_timing(0x58, t); },
       wire(4096, 8, 32, 4176, 2160, 48, 8, 2222, false, true, 556188)},
      {"VIC 5 (as a frame)", [](WireTiming* t) { return sim::cta_vic_timing(5, t); },
       interlaced(wire(1920, 88, 44, 2200, 1080, 4, 10, 1125, false, false, 74250))},
      {"VIC 21", [](WireTiming* t) { return sim::cta_vic_timing(21, t); },
       interlaced(wire(1440, 24, 126, 1728, 576, 4, 6, 625, true, true, 27000))},
      {"VIC 39", [](WireTiming* t) { return sim::cta_vic_timing(39, t); },
       interlaced(wire(1920, 32, 168, 2304, 1080, 46, 10, 1250, false, true, 72000))},
      {"VIC 90", [](WireTiming* t) { return sim::cta_vic_timing(90, t); },
       wire(2560, 248, 44, 3000, 1080, 4, 5, 1100, false, false, 198000)},
      {"VIC 117", [](WireTiming* t) { return sim::cta_vic_timing(117, t); },
       wire(3840, 1056, 88, 5280, 2160, 8, 10, 2250, false, false, 1188000)},
      {"VIC 219", [](WireTiming* t) { return sim::cta_vic_timing(219, t); },
       wire(4096, 88, 88, 4400, 2160, 8, 10, 2250, false, false, 1188000)},
      {"HDMI VIC 4", [](WireTiming* t) { return sim::hdmi_vic_timing(4, t); },
       wire(4096, 1020, 88, 5500, 2160, 8, 10, 2250, false, false, 297000)},
      {"established bit 4", [](WireTiming* t) { return sim::established_timing(4, t); },
       wire(640, 64, 64, 864, 480, 3, 3, 525, true, true, 30240)},
      {"established bit 13", [](WireTiming* t) { return sim::established_timing(13, t); },
       wire(832, 32, 64, 1152, 624, 1, 3, 667, true, true, 57284)},
      {"CVT 1920x1080@60", [](WireTiming* t) { return sim::cvt_timing(1920, 1080, 60, false, false, t); },
       wire(1920, 128, 200, 2576, 1080, 3, 5, 1120, true, false, 173000)},
      {"CVT 1920x1080@60 reduced", [](WireTiming* t) { return sim::cvt_timing(1920, 1080, 60, true, false, t); },
       wire(1920, 48, 32, 2080, 1080, 3, 5, 1111, false, true, 138500)},
      {"CVT 1920x1080@50", [](WireTiming* t) { return sim::cvt_timing(1920, 1080, 50, false, false, t); },
       wire(1920, 112, 200, 2544, 1080, 3, 5, 1114, true, false, 141500)},
      {"CVT 1600x900@60", [](WireTiming* t) { return sim::cvt_timing(1600, 900, 60, false, false, t); },
       wire(1600, 88, 168, 2112, 900, 3, 5, 934, true, false, 118250)},
      // The display-monitor timing 0x3A is this formula's.
      {"CVT 1680x1050@60", [](WireTiming* t) { return sim::cvt_timing(1680, 1050, 60, false, false, t); },
       wire(1680, 104, 176, 2240, 1050, 3, 6, 1089, true, false, 146250)},
      // A 16:9 code of 768 lines asks for 1365 pixels: no aspect the
      // sync width names.
      {"CVT 1365x768@60", [](WireTiming* t) { return sim::cvt_timing(1365, 768, 60, false, false, t); },
       wire(1360, 72, 136, 1776, 768, 3, 10, 798, true, false, 84750)},
      // So long a line that the blanking's floor of 20 % holds, and the
      // back porch's minimum of 6 lines.
      {"CVT 640x350@24", [](WireTiming* t) { return sim::cvt_timing(640, 350, 24, false, false, t); },
       wire(640, 16, 64, 800, 350, 3, 10, 369, true, false, 6750)},
      // So few lines that the blanking's minimum of lines holds.
      {"CVT 320x240@60 reduced", [](WireTiming* t) { return sim::cvt_timing(320, 240, 60, true, false, t); },
       wire(320, 48, 32, 480, 240, 3, 4, 253, false, true, 7250)},
      {"GTF 1920x1080@60", [](WireTiming* t) { return sim::gtf_timing(1920, 1080, 60, t); },
       wire(1920, 120, 208, 2576, 1080, 1, 3, 1118, true, false, 172798)},
      {"GTF 1600x1000@60", [](WireTiming* t) { return sim::gtf_timing(1600, 1000, 60, t); },
       wire(1600, 104, 168, 2144, 1000, 1, 3, 1035, true, false, 133142)},
  };
  for (const Pin& p : pins) {
    WireTiming t;
    ASSERT_TRUE(p.get(&t)) << p.what;
    EXPECT_EQ(fields(t), fields(p.want)) << p.what;
  }
  WireTiming t;
  // At 24 Hz the GTF blanking of 640x480 is narrower than two sync pulses:
  // no timing.
  EXPECT_FALSE(sim::gtf_timing(640, 480, 24, &t));
  // 64:27 is no aspect the vertical sync's width names.
  ASSERT_TRUE(sim::cvt_timing(2560, 1080, 60, false, false, &t));
  EXPECT_EQ(t.v_sync, 10u);
  EXPECT_EQ(sim::dmt_count(), 0x58u);
  EXPECT_FALSE(sim::dmt_timing(0x00, &t));
  EXPECT_FALSE(sim::dmt_timing(0x59, &t));
  EXPECT_FALSE(sim::cta_vic_timing(128, &t));
  EXPECT_FALSE(sim::cta_vic_timing(220, &t));
  EXPECT_TRUE(sim::cta_vic_timing(193, &t));
  EXPECT_FALSE(sim::hdmi_vic_timing(5, &t));
  sim::Est3Mode m;
  ASSERT_TRUE(sim::established3_mode(0, &m));
  EXPECT_EQ(m.w * 10000 + m.h, 6400350u);
  ASSERT_TRUE(sim::established3_mode(38, &m));
  EXPECT_TRUE(m.w == 1920 && m.h == 1200 && m.hz == 60 && m.reduced);
  EXPECT_FALSE(sim::established3_mode(44, &m));
}

// How a detailed timing's sync kind bears on the polarities: only separate
// digital sync names both; with the composite kinds the monitor takes the
// syncs either way.
TEST(MonitorVerdict, JudgesPolaritiesOfSeparateDigitalSyncOnly) {
  struct Kind {
    const char* name;
    uint8_t bits;   // byte 17, bits 4-3
    const char* flipped;
  };
  const Kind kinds[] = {
      {"analog composite", 0x00, ""},
      {"bipolar analog composite", 0x08, ""},
      {"digital composite", 0x10, ""},
      {"digital separate", 0x18, "out of range: 1920x1080 h sync negative (offered positive)"},
  };
  for (const Kind& k : kinds) {
    std::vector<uint8_t> edid = monitor_edid();
    edid[54 + 17] = uint8_t((edid[54 + 17] & ~0x18) | k.bits);
    EXPECT_EQ(sim::monitor_verdict(edid, k1080), "") << k.name;
    WireTiming flipped = k1080;
    flipped.h_negative = true;
    EXPECT_EQ(sim::monitor_verdict(edid, flipped), k.flipped) << k.name;
  }
}

// Established Timings III bits name list timings, a reduced-blanking one
// whatever else the EDID says of reduced blanking; a standard timing names
// the reduced-blanking list timing of its size and refresh only where the
// monitor takes reduced blanking (a digital input before EDID 1.4); a 60 Hz
// standard timing of 1368x769 names 1366x768, made by the coordinated
// formula for 1360 and widened; a video timing block's standard timings
// count as the base block's.
TEST(MonitorVerdict, OffersEstablishedTimingsIiiStandardTimingsAndVideoTimingBlocks) {
  const uint8_t bits[6] = {0x01, 0x80, 0, 0, 0, 0};   // 1152x864@75, 1280x768@60 reduced
  for (bool digital : {true, false}) {
    fx::BaseBlock b;
    b.revision = 3;
    b.input = digital ? 0x80 : 0x08;
    b.established[0] = b.established[1] = b.established[2] = 0;
    b.standard = {uint16_t((1368 / 8 - 31) << 8 | 0xC0), fx::standard_timing(1440, 0, 60)};
    b.descriptors = {fx::est3_descriptor(bits)};
    // A video timing block with one standard timing, 1600x1200 at 60 Hz.
    fx::Bytes vtb(128, 0);
    vtb[0] = 0x10, vtb[1] = 0x01, vtb[2] = 0, vtb[3] = 0, vtb[4] = 1;
    vtb[5] = 1600 / 8 - 31, vtb[6] = 0x40;
    const std::vector<uint8_t> edid = fx::join(fx::base_block(b), {vtb});
    const char* reduced_1440 = digital ? "" : "out of range: 1440x900 h total 1600 (offered 1904)";
    const VerdictCase cases[] = {
        {"1152x864@75", [](WireTiming& t) { t = wire(1152, 64, 128, 1600, 864, 1, 3, 900, false, false, 108000); }, ""},
        {"1280x768@60 reduced",
         [](WireTiming& t) { t = wire(1280, 48, 32, 1440, 768, 3, 7, 790, false, true, 68250); }, ""},
        {"1280x768@60 normal (not named)",
         [](WireTiming& t) { t = wire(1280, 64, 128, 1664, 768, 3, 7, 798, true, false, 79500); },
         "out of range: 1280x768 h total 1664 (offered 1440)"},
        {"1440x900@60", [](WireTiming& t) { t = wire(1440, 80, 152, 1904, 900, 3, 6, 934, true, false, 106500); }, ""},
        {"1440x900@60 reduced",
         [](WireTiming& t) { t = wire(1440, 48, 32, 1600, 900, 3, 6, 926, false, true, 88750); }, reduced_1440},
        {"1366x768 widened", [](WireTiming& t) { t = wire(1366, 65, 136, 1776, 768, 3, 10, 798, true, false, 84750); },
         ""},
        {"1366x768 of the list", [](WireTiming& t) { t = wire(1366, 70, 143, 1792, 768, 3, 3, 798, false, false, 85500); },
         ""},
        {"the video timing block's 1600x1200@60",
         [](WireTiming& t) { t = wire(1600, 64, 192, 2160, 1200, 1, 3, 1250, false, false, 162000); }, ""},
    };
    for (const VerdictCase& c : cases) {
      WireTiming t = k1080;
      c.change(t);
      EXPECT_EQ(sim::monitor_verdict(edid, t), c.verdict) << c.name << (digital ? "" : ", analog");
    }
  }
}

// DisplayID timings beyond type I, the HDMI video codes of an HDMI vendor
// block, a 4:2:0-only block's native descriptor and the longer frames of
// the 240-line codes.
TEST(MonitorVerdict, OffersDisplayIdTimingsHdmiCodesAndLongerSdFrames) {
  fx::BaseBlock b;
  b.established[0] = b.established[1] = b.established[2] = 0;
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
  // Type VII: 3840x2160 at 533.25 MHz in kHz steps.
  fx::Bytes t7(3 + 20, 0);
  t7[0] = 0x22, t7[2] = 20;
  const uint32_t khz = 533250 - 1;
  t7[3] = uint8_t(khz), t7[4] = uint8_t(khz >> 8), t7[5] = uint8_t(khz >> 16);
  auto word = [&](int at, int v) { t7[3 + at] = uint8_t(v - 1), t7[3 + at + 1] = uint8_t((v - 1) >> 8); };
  word(4, 3840), word(6, 160), word(8, 48), word(10, 32), word(12, 2160), word(14, 62), word(16, 3), word(18, 5);
  t7[3 + 9] |= 0x80;   // positive horizontal sync
  const fx::Bytes type3 = {0x05, 0x00, 3, 0x04, 1600 / 8 - 1, 60 - 1};     // 1600x900@60, CVT, 16:9
  const fx::Bytes type4 = {0x06, 0x00, 2, 0x55, 0x44};                     // DMT ids
  const fx::Bytes vesa = {0x07, 0x00, 10, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0};   // DMT 0x23
  const fx::Bytes cta_map = {0x08, 0x00, 8, 0x08, 0, 0, 0, 0, 0, 0, 0};        // VIC 4
  const fx::Bytes type8 = {0x23, 0x40, 1, 16};                             // VIC 16
  const fx::Bytes type8_wide = {0x23, 0x08, 2, 0x33, 0x00};                // DMT 0x33, two-byte codes
  const fx::Bytes cta = {0x81, 0x00, 2, 0x41, 19};                         // a video block: VIC 19
  const fx::Bytes id = fx::displayid_block({t7, type3, type4, vesa, cta_map, type8, type8_wide, cta});
  // An HDMI vendor block with HDMI video present and HDMI video code 1,
  // and a video block with the 240-line code 8.
  const fx::Bytes vsdb = {(3 << 5) | 11, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 60, 0x20, 0x00, 1 << 5, 1};
  // A 4:2:0-only block's descriptors carry the native flag as a video
  // block's do (0x80 | 47: 1280x720 at 120 Hz).
  const fx::Bytes ext = fx::cta_block({fx::cta_video_block({8}), vsdb, fx::cta_extended(14, {0x80 | 47})});
  const std::vector<uint8_t> edid = fx::join(fx::base_block(b), {id, ext});
  const VerdictCase cases[] = {
      {"type VII", [](WireTiming& t) { t = wire(3840, 48, 32, 4000, 2160, 3, 5, 2222, false, true, 533250); }, ""},
      {"type III", [](WireTiming& t) { t = wire(1600, 88, 168, 2112, 900, 3, 5, 934, true, false, 118250); }, ""},
      // A formula timing a line longer or shorter, or its sync a cell late
      // or narrower, is the formula's too; two lines or two cells are not.
      {"type III a line longer", [](WireTiming& t) { t = wire(1600, 88, 168, 2112, 900, 3, 5, 935, true, false, 118250); },
       ""},
      {"type III a line shorter",
       [](WireTiming& t) { t = wire(1600, 88, 168, 2112, 900, 3, 5, 933, true, false, 118250); }, ""},
      {"type III two lines longer",
       [](WireTiming& t) { t = wire(1600, 88, 168, 2112, 900, 3, 5, 936, true, false, 118250); },
       "out of range: 1600x900 v total 936 (offered 934)"},
      {"type III, the sync a cell late and narrower",
       [](WireTiming& t) { t = wire(1600, 96, 160, 2112, 900, 3, 5, 934, true, false, 118250); }, ""},
      {"type III, the sync two cells late",
       [](WireTiming& t) { t = wire(1600, 104, 168, 2112, 900, 3, 5, 934, true, false, 118250); },
       "out of range: 1600x900 h sync start 1704 (offered 1688)"},
      {"type III, the sync two cells wider",
       [](WireTiming& t) { t = wire(1600, 88, 184, 2112, 900, 3, 5, 934, true, false, 118250); },
       "out of range: 1600x900 h sync width 184 (offered 168)"},
      // A listed timing is held to the line.
      {"timing bitmap 0x23 a line longer",
       [](WireTiming& t) { t = wire(1280, 48, 112, 1688, 1024, 1, 3, 1067, false, false, 108000); },
       "out of range: 1280x1024 v total 1067 (offered 1066)"},
      {"type IV 0x55", [](WireTiming& t) { t = wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74250); }, ""},
      {"type IV 0x44", [](WireTiming& t) { t = wire(1920, 48, 32, 2080, 1200, 3, 6, 1235, false, true, 154000); }, ""},
      {"timing bitmap 0x23",
       [](WireTiming& t) { t = wire(1280, 48, 112, 1688, 1024, 1, 3, 1066, false, false, 108000); }, ""},
      {"CTA bitmap VIC 4 at 59.94 Hz",
       [](WireTiming& t) { t = wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74176); }, ""},
      {"type VIII VIC 16", [](WireTiming&) {}, ""},
      {"type VIII DMT 0x33",
       [](WireTiming& t) { t = wire(1600, 64, 192, 2160, 1200, 1, 3, 1250, false, false, 162000); }, ""},
      {"CTA block VIC 19", [](WireTiming& t) { t = wire(1280, 440, 40, 1980, 720, 5, 5, 750, false, false, 74250); },
       ""},
      {"4:2:0-only VIC 47", [](WireTiming& t) { t = wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 148500); },
       ""},
      {"HDMI VIC 1", [](WireTiming& t) { t = wire(3840, 176, 88, 4400, 2160, 8, 10, 2250, false, false, 297000); },
       ""},
      {"VIC 8, 262 lines", [](WireTiming& t) { t = wire(1440, 38, 124, 1716, 240, 4, 3, 262, true, true, 27000); }, ""},
      {"VIC 8, 263 lines", [](WireTiming& t) { t = wire(1440, 38, 124, 1716, 240, 5, 3, 263, true, true, 27000); }, ""},
      {"VIC 8, 264 lines", [](WireTiming& t) { t = wire(1440, 38, 124, 1716, 240, 6, 3, 264, true, true, 27000); },
       "out of range: 1440x240 v total 264 (offered 262)"},
      {"HDMI VIC 2 (not listed)",
       [](WireTiming& t) { t = wire(3840, 1056, 88, 5280, 2160, 8, 10, 2250, false, false, 297000); },
       "out of range: 3840x2160 h total 5280 (offered 4400)"},
  };
  for (const VerdictCase& c : cases) {
    WireTiming t = k1080;
    c.change(t);
    EXPECT_EQ(sim::monitor_verdict(edid, t), c.verdict) << c.name;
  }
  // Nothing else: no block's other bytes read as timings.
  std::set<std::string> sizes;
  for (const WireTiming& t : sim::edid_offered_timings(edid))
    sizes.insert(std::to_string(t.h_active) + "x" + std::to_string(t.v_active) + (t.interlaced ? "i" : ""));
  EXPECT_EQ(sizes, (std::set<std::string>{"1280x1024", "1280x720", "1440x240", "1600x1200", "1600x900", "1920x1080",
                                          "1920x1200", "3840x2160"}));
}

// ---- The boards -------------------------------------------------------------

enum class Fault { SyncWidth, SyncStart, Polarity, Clock };
constexpr Fault kFaults[] = {Fault::SyncWidth, Fault::SyncStart, Fault::Polarity, Fault::Clock};
const char* fault_name(Fault f) {
  switch (f) {
    case Fault::SyncWidth: return "v sync width";
    case Fault::SyncStart: return "h sync start";
    case Fault::Polarity: return "h sync negative";
    default: return "pixel clock";
  }
}
// The field a fault's verdict names (a flipped polarity names the sent one).
std::string fault_field(Fault f, bool h_negative) {
  if (f == Fault::Polarity) return h_negative ? "h sync positive" : "h sync negative";
  return fault_name(f);
}

// Plants a fault in what the lit CRTC or OTG was programmed with; the
// returned function takes it out again.
std::function<void()> plant(sim::Gpu& gpu, int crtc, Fault f) {
  sim::RegisterFile& rf = gpu.regs();
  auto edit = [&rf](uint32_t dword, const std::function<uint32_t(uint32_t)>& change) -> std::function<void()> {
    const uint32_t at = 4 * dword, was = rf.peek(at);
    rf.poke(at, change(was));
    return [&rf, at, was] { rf.poke(at, was); };
  };
  namespace r = orv::regs;
  if (sim::DceScanout* s = gpu.dce_scanout()) {
    const uint32_t c = uint32_t(crtc);
    switch (f) {
      case Fault::SyncWidth: return edit(r::bios_crtc_reg(c, r::BIOS_CRTC_V_SYNC), [](uint32_t v) { return v + (3u << 16); });
      case Fault::SyncStart: return edit(r::bios_crtc_reg(c, r::BIOS_CRTC_H_SYNC), [](uint32_t v) { return v + 2; });
      case Fault::Polarity:
        return edit(r::bios_crtc_reg(c, r::BIOS_CRTC_MISC), [](uint32_t v) { return v ^ r::BIOS_CRTC_MISC_HSYNC_NEGATIVE; });
      case Fault::Clock: {
        sim::DceScanout::Timing t;
        s->timing(crtc, &t);
        const uint32_t reg = t.pll >= 0 ? r::bios_ppll_reg(uint32_t(t.pll), r::BIOS_PPLL_CLOCK)
                                        : r::bios_crtc_reg(c, r::BIOS_CRTC_DP_CLOCK);
        return edit(reg, [](uint32_t v) { return v * 105 / 100; });
      }
    }
  }
  if (sim::Dce12Model* m = gpu.dce12()) {
    const WireTiming w = m->wire_timing(crtc);
    const uint32_t misc = (w.h_negative ? r::BIOS_CRTC_MISC_HSYNC_NEGATIVE : 0) |
                          (w.v_negative ? r::BIOS_CRTC_MISC_VSYNC_NEGATIVE : 0);
    auto restore = [m, crtc, w, misc] {
      m->set_crtc_sync(crtc, w.h_sync, w.v_sync, misc);
      m->set_pixel_clock_khz(crtc, w.clock_khz);
    };
    switch (f) {
      case Fault::SyncWidth: m->set_crtc_sync(crtc, w.h_sync, w.v_sync + 3, misc); return restore;
      case Fault::SyncStart:
        // The blank window 2 pixels earlier on the generator's count: the
        // sync starts 2 pixels later after the active area.
        return edit(r::dce12::mmCRTC0_CRTC_H_BLANK_START_END + r::dce12::CRTC_OFFSETS[crtc],
                    [](uint32_t v) { return v - 2 - (2u << 16); });
      case Fault::Polarity:
        m->set_crtc_sync(crtc, w.h_sync, w.v_sync, misc ^ r::BIOS_CRTC_MISC_HSYNC_NEGATIVE);
        return restore;
      case Fault::Clock: m->set_pixel_clock_khz(crtc, w.clock_khz * 105 / 100); return restore;
    }
  }
  namespace d = orv::regs::dcn20;
  const uint32_t seg2 = gpu.dcn_seg2();
  const uint32_t otg = uint32_t(crtc);
  switch (f) {
    case Fault::SyncWidth:
      return edit(d::otg_reg(seg2, otg, d::OTG_OTG_V_SYNC_A), [](uint32_t v) { return v + (3u << 16); });
    case Fault::SyncStart:
      return edit(d::otg_reg(seg2, otg, d::OTG_OTG_H_SYNC_A), [](uint32_t v) { return v + 2 + (2u << 16); });
    case Fault::Polarity:
      return edit(d::otg_reg(seg2, otg, d::OTG_OTG_H_SYNC_A_CNTL), [](uint32_t v) { return v ^ 1u; });
    case Fault::Clock: {
      // The DP DTO's phase where the OTG runs from it, else the clock the
      // pixel-clock table set.
      const uint32_t rate = rf.peek(4 * d::dccg_reg(seg2, d::DCCG_OTG0_PIXEL_RATE_CNTL + otg));
      if (rate & orv::regs::dcn20_hwseq::DP_DTO_ENABLE.mask)
        return edit(seg2 + orv::regs::dcn20_hwseq::dp_dto_phase(otg), [](uint32_t v) { return v / 100 * 105; });
      sim::Dcn20Model& m = gpu.dcn20_model();
      const uint32_t was = m.otg(crtc).pixel_clock_khz;
      m.set_pixel_clock_khz(crtc, was * 105 / 100);
      return [&m, crtc, was] { m.set_pixel_clock_khz(crtc, was); };
    }
  }
  return [] {};
}

WireTiming sent(sim::Gpu& gpu, int crtc) {
  if (sim::DceScanout* s = gpu.dce_scanout()) return s->wire_timing(crtc);
  if (sim::Dce12Model* m = gpu.dce12()) return m->wire_timing(crtc);
  return gpu.dcn20_scanout()->wire_timing(crtc);
}

// One board of each display engine generation, through each path it has.
const char* const kBoots[] = {
    "VEZIZU_6780_legacy_HDMI",    "VEZIZU_6780_dc_DP",          "VEZIZU_6780_legacy_VGA",
    "ZUVADIV_6640_legacy_DVI",    "ZUVADIV_6640_dc_HDMI",       "VAVUZI_9830_legacy_panel",
    "VIVUR_6920_legacy_DP",       "VIVUR_6920_dc_HDMI",         "ZOZEDEZ_9870_legacy_panel",
    "ZOZEDEZ_9870_dc_panel",      "DEDUZUV12_6980_dc_DP",       "ZEDA10_6860_dc_HDMI",
    "ZEDA12_69A0_dc_DP",          "DADED_15DD_dc_panel",        "ZIZA10_7310_dc_DP",
    "VAZEZI_15E7_dc_HDMI",        "ROROZE_ZARUZOR_73A0_dc_DP",  "VEROZUD_163F_dc_HDMI",
    "VEZUDO_DURO_164D_dc_DP",
};

class MonitorBoards : public ::testing::TestWithParam<const char*> {};

TEST_P(MonitorBoards, EachPlantedTimingFaultDarkensTheMonitor) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b)) << GetParam();
  fx::BootOptions options;
  options.submit = false;
  std::vector<std::string> faults;
  int crtc = -1;
  options.before_picture = [&](sim::Gpu& gpu) {
    const sim::ScanoutPicture before = fx::scanout_picture(gpu);
    if (!before.lit()) return;
    crtc = before.crtc;
    for (Fault f : kFaults) {
      const bool h_negative = sent(gpu, crtc).h_negative;
      const std::function<void()> undo = plant(gpu, crtc, f);
      const sim::ScanoutPicture p = fx::scanout_picture(gpu);
      if (p.dark.rfind("out of range: ", 0) != 0 || p.dark.find(fault_field(f, h_negative)) == std::string::npos)
        faults.push_back(std::string(fault_name(f)) + ": " + (p.lit() ? "still lit" : p.dark));
      undo();
    }
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_GE(crtc, 0) << "not lit: " << fx::display_verdict(o);
  // Every fault taken out again: the row is lit as before.
  EXPECT_EQ(fx::display_verdict(o), "lit");
  EXPECT_EQ(faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Boards, MonitorBoards, ::testing::ValuesIn(kBoots),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A DVI sink on a display-core board's HDMI connector takes DVI signalling
// only: a front end left scrambling, or dividing its clock channel by 40,
// darkens it whatever the back end's mode (DCN 2.0, 2.1 and 3.01 here).
class DviSinkBoards : public ::testing::TestWithParam<const char*> {};

TEST_P(DviSinkBoards, ScramblingOrTheQuarterClockDarkensADviSink) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b)) << GetParam();
  fx::BootOptions options;
  options.submit = false;
  std::vector<std::string> seen;
  bool lit = false;
  options.before_picture = [&](sim::Gpu& gpu) {
    lit = fx::scanout_picture(gpu).lit();
    if (!lit) return;
    sim::RegisterFile& rf = gpu.regs();
    namespace d = orv::regs::dcn20;
    for (const uint32_t bit : {d::HDMI_CONTROL__HDMI_DATA_SCRAMBLE_EN_MASK, d::HDMI_CONTROL__HDMI_CLOCK_CHANNEL_RATE_MASK}) {
      // Every front end's HDMI control, so the one that drives the link.
      std::vector<uint32_t> was;
      for (uint32_t k = 0; k < d::DIG_COUNT; ++k) {
        const uint32_t at = 4 * d::dig_reg(gpu.dcn_seg2(), k, d::DIG_HDMI_CONTROL);
        was.push_back(rf.peek(at));
        rf.poke(at, was.back() | bit);
      }
      seen.push_back(fx::scanout_picture(gpu).dark);
      for (uint32_t k = 0; k < d::DIG_COUNT; ++k) rf.poke(4 * d::dig_reg(gpu.dcn_seg2(), k, d::DIG_HDMI_CONTROL), was[k]);
    }
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_TRUE(lit) << "not lit: " << fx::display_verdict(o);
  EXPECT_EQ(fx::display_verdict(o), "lit");
  const std::string dvi = "out of range: scrambled TMDS or a 1/40 clock channel to a DVI sink";
  EXPECT_EQ(seen, (std::vector<std::string>{dvi, dvi}));
}

INSTANTIATE_TEST_SUITE_P(Boards, DviSinkBoards,
                         ::testing::Values("ZIZA10_7310_dc_HDMI", "VAZEZI_15E7_dc_HDMI", "VEROZUD_163F_dc_HDMI"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
