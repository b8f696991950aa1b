// The audio endpoint on live boards, judged by the sink: the HDMI
// television plugged at boot on one HDMI path of each display engine
// generation (both paths where a chip has two) must find its own audio
// formats advertised by the source's audio endpoint, audio packets that
// would flow (samples on, clock regeneration N and CTS that fit the TMDS
// clock, the audio infoframe sent), and, on the Display Core, the ELD the
// display manager's audio component hands out must be the one its EDID
// gives.  The endpoint switched off under the stream turns the row's audio
// off with the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace sink_audio_test {

namespace fx = sim::fixtures;

struct Row {
  const char* board;
  bool dc;   // the Display Core path (which has the audio component)
};

const Row kRows[] = {
    {"VEZIZU_6780_legacy_HDMI", false}, {"VEZIZU_6780_dc_HDMI", true},   // DCE 6
    {"ZUVADIV_6640_legacy_HDMI", false}, {"ZUVADIV_6640_dc_HDMI", true}, // DCE 8
    {"VIVUR_6920_legacy_HDMI", false},  {"VIVUR_6920_dc_HDMI", true},    // DCE 10
    {"ZOROV_694C_legacy_HDMI", false},  {"ZOROV_694C_dc_HDMI", true},    // DCE 11.2
    {"ZEDA10_6860_dc_HDMI", true},                                       // DCE 12
    {"DADED_15DD_dc_HDMI", true},                                        // DCN 1.0
    {"ZIZA10_7310_dc_HDMI", true},                                       // DCN 2.0
    {"DARA_ZUDIVEVO_73C0_dc_HDMI", true},                                // DCN 3.0
    {"VEZUDO_DURO_164D_dc_HDMI", true},                                  // DCN 3.1
};

// The television's formats (EDID: LPCM 2 channels, AC-3 6 channels, both
// at 32, 44.1 and 48 kHz) advertised by the endpoint, and packets flowing.
constexpr const char* kTvAudio = "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz; packets flow";

// The ELD the television's EDID gives: version 0x10; baseline length 8
// (16 + the 9-byte name + 2 SADs of 3 bytes, rounded up, in dwords); CEA
// revision 3 with the name length 9; 2 SADs on HDMI without AI; speakers
// FL/FR, LFE, FC (0x07); manufacturer "ORT" (0x3E54) and product 0x2055
// as the EDID holds them; the name "ORV TV 55"; the SADs as in the EDID.
const std::vector<uint8_t> kTvEld = {
    0x10, 0x00, 0x08, 0x00, 0x69, 0x20, 0x00, 0x07, 0,    0,    0,    0,    0,    0,    0,    0,    0x3e, 0x54,
    0x55, 0x20, 'O',  'R',  'V',  ' ',  'T',  'V',  ' ',  '5',  '5',  0x09, 0x07, 0x07, 0x15, 0x07, 0x50, 0x00};

struct Seen {
  std::string audio, endpoint_off;
  int endpoint = -1;   // the endpoint the stream encoder routes
  std::vector<uint8_t> eld;
  int eld_port = -1;   // the audio component's port that answers
};

Seen run(const Row& r) {
  fx::Scenario s;
  s.name = r.board;
  EXPECT_TRUE(fx::find_boot(r.board, &s.boot)) << r.board;
  s.plugs = {{"HDMI-A-1", sim::MonitorModel::HdmiTv}};
  Seen seen;
  s.inspect = [&](sim::Machine& machine, sim::Gpu& gpu) {
    sim::BoardConnector c;
    ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, "HDMI-A-1", &c));
    seen.audio = gpu.sink_audio_summary(c.hpd_pin);
    seen.endpoint = gpu.sink_audio_signal(c.hpd_pin).endpoint;
    // The endpoint switched off under the stream: nothing reaches the
    // audio side.
    const uint32_t hot_plug = gpu.audio_endpoint(seen.endpoint, 0x54);
    gpu.set_audio_endpoint(seen.endpoint, 0x54, 0);
    seen.endpoint_off = gpu.sink_audio_summary(c.hpd_pin);
    gpu.set_audio_endpoint(seen.endpoint, 0x54, hot_plug);
    if (!r.dc) return;
    // The audio side binds the display manager's component and asks each
    // port for its ELD.
    machine.run_kernel([&] {
      orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
      while (p && !orv::pci_get_drvdata(p)) p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, p);
      void* d = p ? orv::pci_get_drvdata(p) : nullptr;
      orv::zeduve_device* adev = d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
      if (!adev) return;
      orv::drm_audio_component acomp{};
      if (orv::zeduve_dm_audio_component_bind(adev, &acomp) != 0) return;
      for (int port = 0; port < 8 && seen.eld_port < 0; ++port) {
        // Bytes past what the component copies stay as they were.
        unsigned char buf[128];
        memset(buf, 0xAA, sizeof(buf));
        bool enabled = false;
        const int n = acomp.ops->get_eld(acomp.dev, port, 0, &enabled, buf, int(sizeof(buf)));
        if (!enabled) continue;
        seen.eld_port = port;
        seen.eld.assign(buf, buf + (n > 0 && n <= 128 ? n : 0));
      }
      orv::zeduve_dm_audio_component_unbind(adev, &acomp);
    });
  };
  fx::run_scenario(s);
  return seen;
}

class SinkAudio : public ::testing::TestWithParam<Row> {};

TEST_P(SinkAudio, the_television_hears_what_its_edid_offers) {
  const Row& r = GetParam();
  const Seen seen = run(r);
  EXPECT_EQ(seen.audio, kTvAudio) << r.board;
  EXPECT_EQ(seen.endpoint_off, "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz; no packets: the endpoint is off") << r.board;
  if (!r.dc) return;
  // The component answers for the endpoint the stream's encoder routes,
  // with the EDID's ELD.
  EXPECT_EQ(seen.eld_port, seen.endpoint) << r.board;
  EXPECT_EQ(seen.eld, kTvEld) << r.board;
}

INSTANTIATE_TEST_SUITE_P(Boards, SinkAudio, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.board); });

}  // namespace sink_audio_test
