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

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/display/monitor.h"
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

// The sync kind of a detailed timing (flags bits 4-3): only separate
// digital sync (both bits) gives the polarities in bits 2 and 1; with an
// analog or a digital composite sync those bits mean other things, so the
// monitor takes either polarity.
TEST(MonitorVerdict, CompositeSyncTimingsTakeEitherPolarity) {
  struct Row {
    const char* name;
    uint8_t kind;   // bits 4-3 of the flags byte
    const char* positive;   // the verdict on positive syncs ("" shown)
  };
  const Row rows[] = {
      {"analog composite", 0x00, ""},
      {"bipolar analog composite", 0x08, ""},
      {"digital composite", 0x10, ""},
      {"digital separate, both negative", 0x18, "out of range: 1920x1080 h sync positive (offered negative)"},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> edid = monitor_edid();
    // The first detailed timing's flags: the kind, bits 2 and 1 clear.
    edid[54 + 17] = uint8_t((edid[54 + 17] & ~0x1Eu) | row.kind);
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = uint8_t(sum + edid[i]);
    edid[127] = uint8_t(-sum);
    EXPECT_EQ(sim::monitor_verdict(edid, k1080), row.positive) << row.name;
    WireTiming negative = k1080;
    negative.h_negative = negative.v_negative = true;
    EXPECT_EQ(sim::monitor_verdict(edid, negative), "") << row.name;
  }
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

}  // namespace
