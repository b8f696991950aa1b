// The raster of every display engine the model has runs at the clock the
// driver programs: on one board of each engine, the desktop and each mode
// a program then asks for through "DISPLAY" (code 2) flip at the rate the
// programmed timing and pixel clock give (frame period = total pixels x
// total lines / pixel clock), and at the mode's own 60 Hz.  The rate is
// measured on the running machine (the engine's frame counter between
// vertical blank starts); the timing and clock are what the engine's
// registers send the monitor.
//
// Then the HDMI monitor of a DCN 3 board that lights after the desktop was
// on its DisplayPort monitor: the firmware's PLL, not the DP DTO that
// clocked the OTG before, sets the HDMI mode's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

// A namespace of its own: the directory's tests build as one unit.
namespace frame_rates {
namespace {

namespace fx = sim::fixtures;

// The timing the engine sends the monitor of a CRTC (OTG).
sim::WireTiming sent(sim::Gpu& gpu, int crtc) {
  if (sim::DceScanout* s = gpu.dce_scanout()) return s->wire_timing(crtc);
  if (sim::Dce12Model* m = gpu.dce12()) return m->wire_timing(crtc);
  if (sim::Dcn20Scanout* s = gpu.dcn20_scanout()) return s->wire_timing(crtc);
  return {};
}

struct Mode {
  uint32_t width, height;
};

struct EngineCase {
  const char* boot;
  const char* engine;   // as the report names it
  // The modes asked for after the desktop run with the OTG in a 4:1 ODM
  // combine (the Display Core's debug option forcing it on OTG 0): the
  // OTG's clock carries four pixels per cycle.
  bool odm4 = false;
  const char* name = nullptr;   // the row's name when the boot has two rows
};
void PrintTo(const EngineCase& c, std::ostream* os) { *os << (c.name ? c.name : c.boot); }

// One board per engine (the DCN 3 engines on both link kinds: their DP
// streams run from the DCCG's DP DTO, their HDMI streams from a PLL), and
// the legacy display block's own scanout.
const EngineCase kEngines[] = {
    {"VEZIZU_6780_legacy_HDMI", "DCE 6.0"},     {"VEZIZU_6780_dc_DP", "DCE 6.0"},
    {"RIZOV_6600_dc_DP", "DCE 6.4"},            {"ZUVADIV_6640_dc_HDMI", "DCE 8.0"},
    {"RAZOZO_1304_dc_DP", "DCE 8.1"},           {"VAVUZI_9830_dc_HDMI", "DCE 8.3"},
    {"VIVUR_6920_dc_HDMI", "DCE 10.0"},         {"RERADO_98E4_dc_DP", "DCE 11.0"},
    {"DEDUZUV12_6980_dc_DP", "DCE 11.2"},       {"ZOROV_694C_dc_DP", "DCE 11.22"},
    {"ZEDA10_6860_dc_HDMI", "DCE 12.0"},        {"ZEDA20_66A0_dc_DP", "DCE 12.1"},
    {"DADED_15DD_dc_DP", "DCN 1.0"},            {"DADED_15DD_dc_HDMI", "DCN 1.0"},
    {"ZIZA10_7310_dc_DP", "DCN 2.0"},           {"VAZEZI_15E7_dc_HDMI", "DCN 2.1"},
    {"ROROZE_ZARUZOR_73A0_dc_DP", "DCN 3.0"},   {"ROROZE_ZARUZOR_73A0_dc_HDMI", "DCN 3.0"},
    {"DARA_ZUDIVEVO_73C0_dc_DP", "DCN 3.0"},    {"VEROZUD_163F_dc_DP", "DCN 3.01"},
    {"VEROZUD_163F_dc_HDMI", "DCN 3.01"},       {"REDIZAV_UZUVIVEZ_73E0_dc_DP", "DCN 3.02"},
    {"REDIZAV_UZUVIVEZ_73E0_dc_HDMI", "DCN 3.02"}, {"DORIV_UROV_7420_dc_DP", "DCN 3.03"},
    {"DORIV_UROV_7420_dc_HDMI", "DCN 3.03"},    {"VEZUDO_DURO_164D_dc_DP", "DCN 3.1"},
    {"VEZUDO_DURO_164D_dc_HDMI", "DCN 3.1"},
    {"ROROZE_ZARUZOR_73A0_dc_DP", "DCN 3.0", true, "ROROZE_ZARUZOR_73A0_dc_DP_odm_4_to_1"},
};

// The ODM segments of the first stream's pipes (1 without a combine).
int odm_segments(sim::Machine& machine) {
  int n = 0;
  machine.run_kernel([&] {
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
    void* d = pdev ? orv::pci_get_drvdata(pdev) : nullptr;
    orv::zeduve_device* adev = d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
    if (!adev || !adev->dm.dc) return;
    const orv::resource_context& res = adev->dm.dc->current_state->res_ctx;
    for (const orv::pipe_ctx& p : res.pipe_ctx)
      if (p.stream && !p.top_pipe && !p.prev_odm_pipe) {
        for (const orv::pipe_ctx* q = &p; q; q = q->next_odm_pipe) ++n;
        return;
      }
  });
  return n;
}
void force_odm4(sim::Machine& machine) {
  machine.run_kernel([&] {
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
    void* d = pdev ? orv::pci_get_drvdata(pdev) : nullptr;
    orv::zeduve_device* adev = d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
    if (adev && adev->dm.dc) adev->dm.dc->debug.force_odm_combine_4to1 = 1;
  });
}

// The modes after the desktop's 1920x1080 (the fixture monitor offers
// these four, each at 60 Hz).
const Mode kModes[] = {{640, 480}, {1024, 768}, {800, 600}};

class FrameRate : public ::testing::TestWithParam<EngineCase> {};

TEST_P(FrameRate, each_mode_flips_at_its_programmed_timing_and_clock) {
  const EngineCase& c = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(c.boot, &b)) << c.boot;
  fx::BootOptions options;
  options.submit = false;
  options.ms = 50;
  std::vector<std::string> wrong;
  auto check = [&](sim::Machine& machine, sim::Gpu& gpu, const Mode& m) {
    const std::string mode = std::to_string(m.width) + "x" + std::to_string(m.height);
    const sim::ScanoutPicture p = fx::scanout_picture(gpu);
    if (!p.lit() || p.width != m.width || p.height != m.height) {
      wrong.push_back(mode + ": " + (p.lit() ? std::to_string(p.width) + "x" + std::to_string(p.height) : p.dark));
      return;
    }
    const sim::WireTiming t = sent(gpu, p.crtc);
    const double hz = fx::measure_frame_hz(machine, gpu, p.crtc);
    if (!t.clock_khz || !t.h_total || !t.v_total) {
      wrong.push_back(mode + ": no timing sent");
      return;
    }
    const double programmed = double(t.clock_khz) * 1000.0 / (double(t.h_total) * double(t.v_total));
    std::ostringstream s;
    s << mode << ": " << hz << " Hz measured, " << programmed << " Hz from " << t.h_total << " x " << t.v_total
      << " at " << t.clock_khz << " kHz";
    // Within a thousandth of the programmed rate, and the mode's 60 Hz
    // within one per cent (the timings' clocks round the rate).
    if (std::fabs(hz - programmed) > programmed / 1000 || std::fabs(hz - 60.0) > 0.6) wrong.push_back(s.str());
  };
  options.after_boot = [&](sim::Machine& machine, sim::Gpu& gpu, fx::BootOutcome& o) {
    if (!o.lit()) return;
    check(machine, gpu, Mode{1920, 1080});
    if (c.odm4) force_odm4(machine);
    for (const Mode& m : kModes) {
      int32_t answer = -1;
      machine.run_program([&] {
        auto* set = static_cast<uint32_t*>(machine.user_alloc(16));
        set[0] = m.width, set[1] = m.height, set[2] = 32, set[3] = 60;
        answer = machine.call_service("DISPLAY", 2, set, 16, nullptr, 0);
      });
      if (answer != 0) {
        wrong.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + ": code 2 answered " +
                        std::to_string(answer));
        continue;
      }
      machine.run_for_ms(50);
      if (c.odm4 && odm_segments(machine) != 4)
        wrong.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + ": " +
                        std::to_string(odm_segments(machine)) + " ODM segments");
      check(machine, gpu, m);
    }
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_EQ(fx::display_verdict(o), "lit") << o.board;
  EXPECT_EQ(o.engine, c.engine);
  EXPECT_EQ(wrong, std::vector<std::string>{}) << o.board;
}

INSTANTIATE_TEST_SUITE_P(Engines, FrameRate, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<EngineCase>& i) {
                           return std::string(i.param.name ? i.param.name : i.param.boot);
                         });

// The desktop on the DP monitor first (its OTG on the DCCG's DP DTO), then
// the HDMI monitor alone: its mode sets (a PLL programmed by the video
// BIOS's pixel-clock table) show pixel-exact at the modes asked for.
class HdmiAfterDp : public ::testing::TestWithParam<const char*> {};

TEST_P(HdmiAfterDp, the_hdmi_monitor_lights_at_its_pll_clock) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(GetParam(), &s.boot)) << GetParam();
  std::string why;
  for (const char* p : {"HDMI-A-1=sxga", "DP-1=fhd"}) {
    fx::ScenarioPlug plug;
    ASSERT_TRUE(fx::parse_plug(p, &plug, &why)) << why;
    s.plugs.push_back(plug);
  }
  for (const char* e : {"100:unplug:HDMI-A-1", "300:mode:1024x768", "600:plug:HDMI-A-1=sxga", "700:unplug:DP-1",
                        "1000:mode:800x600", "1300:mode:1280x1024@60"}) {
    fx::ScenarioEvent ev;
    ASSERT_TRUE(fx::parse_event(e, &ev, &why)) << why;
    s.events.push_back(ev);
  }
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_EQ(o.screens.size(), 1u) << o.boot.board;
  EXPECT_EQ(o.screens[0].connector, "HDMI-A-1");
  EXPECT_EQ(o.screens[0].verdict(), "1280x1024 exact") << o.boot.board;
  EXPECT_EQ(o.desktop, "1280x1024@60 on HDMI-A-1");
  EXPECT_EQ(o.answers, (std::vector<int32_t>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Dcn3, HdmiAfterDp,
                         ::testing::Values("DARA_ZUDIVEVO_73C0_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace frame_rates
