// The audio endpoint on live boards, judged by the sink: the HDMI
// television plugged at boot on one HDMI path of each display engine
// generation (both paths where a chip has two), and the DisplayPort monitor
// with speakers on its DisplayPort path, must find their own audio formats
// advertised by the source's audio endpoint and audio packets that would
// flow (HDMI: samples on, clock regeneration N and CTS that fit the TMDS
// clock, the audio infoframe sent, the audio clock running from the
// stream's CRTC; DisplayPort: the secondary stream's audio packets on their
// own clock); on the Display Core the ELD the display manager's audio
// component hands out must be the one the EDID gives, for the endpoint the
// stream routes.  The endpoint switched off under the stream turns the
// row's audio off with the reason, and a mode set after start-up keeps the
// audio flowing at the new clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace sink_audio_test {

namespace fx = sim::fixtures;

// The television's formats (EDID: LPCM 2 channels, AC-3 6 channels, both
// at 32, 44.1 and 48 kHz) and the DisplayPort monitor's (LPCM 2 channels at
// 32-48 kHz).
constexpr const char* kTvFormats = "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz";
constexpr const char* kDpFormats = "LPCM 2ch 32-48 kHz";

struct Row {
  const char* board;
  bool dc;              // the Display Core path (which has the audio component)
  const char* formats;  // what the endpoint advertises; null: nothing reaches the sink
};

// Every engine generation's HDMI path with the television, and its
// DisplayPort path with the 144 Hz monitor.  The legacy DCE 8 and 10 paths
// set no DisplayPort audio up (DCE 6's does).
const Row kRows[] = {
    {"VEZIZU_6780_legacy_HDMI", false, kTvFormats},  {"VEZIZU_6780_dc_HDMI", true, kTvFormats},    // DCE 6
    {"VEZIZU_6780_legacy_DP", false, kDpFormats},    {"VEZIZU_6780_dc_DP", true, kDpFormats},
    {"ZUVADIV_6640_legacy_HDMI", false, kTvFormats}, {"ZUVADIV_6640_dc_HDMI", true, kTvFormats},   // DCE 8
    {"ZUVADIV_6640_legacy_DP", false, nullptr},      {"ZUVADIV_6640_dc_DP", true, kDpFormats},
    {"VIVUR_6920_legacy_HDMI", false, kTvFormats},   {"VIVUR_6920_dc_HDMI", true, kTvFormats},     // DCE 10
    {"VIVUR_6920_legacy_DP", false, nullptr},       {"VIVUR_6920_dc_DP", true, kDpFormats},
    {"ZOROV_694C_legacy_HDMI", false, kTvFormats},   {"ZOROV_694C_dc_HDMI", true, kTvFormats},     // DCE 11.2
    {"ZEDA10_6860_dc_HDMI", true, kTvFormats},       {"ZEDA10_6860_dc_DP", true, kDpFormats},      // DCE 12
    {"DADED_15DD_dc_HDMI", true, kTvFormats},        {"DADED_15DD_dc_DP", true, kDpFormats},       // DCN 1.0
    {"ZIZA10_7310_dc_HDMI", true, kTvFormats},       {"ZIZA10_7310_dc_DP", true, kDpFormats},      // DCN 2.0
    {"DARA_ZUDIVEVO_73C0_dc_HDMI", true, kTvFormats}, {"DARA_ZUDIVEVO_73C0_dc_DP", true, kDpFormats},  // DCN 3.0
    {"VEZUDO_DURO_164D_dc_HDMI", true, kTvFormats},  {"VEZUDO_DURO_164D_dc_DP", true, kDpFormats},  // DCN 3.1
};

bool dp(const Row& r) { return std::string(r.board).find("_DP") != std::string::npos; }

// The ELD the television's EDID gives: version 0x10; baseline length 8
// (16 + the 9-byte name + 2 SADs of 3 bytes, rounded up, in dwords); CEA
// revision 3 with the name length 9; 2 SADs on HDMI without AI; speakers
// FL/FR, LFE, FC (0x07); manufacturer "ORT" (0x3E54) and product 0x2055
// as the EDID holds them; the name "ORV TV 55"; the SADs as in the EDID.
const std::vector<uint8_t> kTvEld = {
    0x10, 0x00, 0x08, 0x00, 0x69, 0x20, 0x00, 0x07, 0,    0,    0,    0,    0,    0,    0,    0,    0x3e, 0x54,
    0x55, 0x20, 'O',  'R',  'V',  ' ',  'T',  'V',  ' ',  '5',  '5',  0x09, 0x07, 0x07, 0x15, 0x07, 0x50, 0x00};

// The 144 Hz monitor's: baseline length 8 (16 + the 11-byte name + one
// SAD, rounded up), CEA revision 3 and name length 11, one SAD on DisplayPort
// (connection type 1), stereo speakers; manufacturer "ORD" (0x3E44),
// product 0x1440; "ORV QHD 144"; its SAD.
const std::vector<uint8_t> kDpEld = {
    0x10, 0x00, 0x08, 0x00, 0x6b, 0x14, 0x00, 0x01, 0,   0,   0,   0,   0,   0,   0,   0,
    0x3e, 0x44, 0x40, 0x14, 'O',  'R',  'V',  ' ',  'Q', 'H', 'D', ' ', '1', '4', '4', 0x09,
    0x07, 0x07, 0x00, 0x00};

struct Seen {
  std::string desktop;
  std::string audio, endpoint_off;
  int endpoint = -1;   // the endpoint the stream encoder routes
  std::vector<uint8_t> eld;
  int eld_port = -1;   // the audio component's port that answers
};

// The audio side binds the display manager's component and asks each port
// for its ELD, into a buffer of 0xAA bytes (bytes past what the component
// copies stay as they were); `answer` takes each reply and returns true to
// ask no further.  False when no component could be bound.
bool ask_elds(sim::Machine& machine,
              const std::function<bool(int port, bool enabled, const unsigned char* buf, int n)>& answer) {
  bool bound = false;
  machine.run_kernel([&] {
    orv::drm_device* d = fx::bound_drm_device();
    orv::zeduve_device* adev = d ? orv::drm_to_adev(d) : nullptr;
    if (!adev) return;
    orv::drm_audio_component acomp{};
    if (orv::zeduve_dm_audio_component_bind(adev, &acomp) != 0) return;
    bound = true;
    for (int port = 0; port < 8; ++port) {
      unsigned char buf[128];
      memset(buf, 0xAA, sizeof(buf));
      bool enabled = false;
      const int n = acomp.ops->get_eld(acomp.dev, port, 0, &enabled, buf, int(sizeof(buf)));
      if (answer(port, enabled, buf, n)) break;
    }
    orv::zeduve_dm_audio_component_unbind(adev, &acomp);
  });
  return bound;
}

Seen run(const Row& r, const std::vector<fx::ScenarioEvent>& events = {}) {
  fx::Scenario s;
  s.events = events;
  s.name = r.board;
  EXPECT_TRUE(fx::find_boot(r.board, &s.boot)) << r.board;
  const char* connector = dp(r) ? "DP-1" : "HDMI-A-1";
  s.plugs = {{connector, dp(r) ? sim::MonitorModel::Dp144 : sim::MonitorModel::HdmiTv}};
  Seen seen;
  s.inspect = [&](sim::Machine& machine, sim::Gpu& gpu) {
    sim::BoardConnector c;
    ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, connector, &c));
    seen.audio = gpu.sink_audio_summary(c.hpd_pin);
    seen.endpoint = gpu.sink_audio_signal(c.hpd_pin).endpoint;
    // The endpoint switched off under the stream: nothing reaches the
    // audio side.
    const uint32_t hot_plug = gpu.audio_endpoint(seen.endpoint, 0x54);
    gpu.set_audio_endpoint(seen.endpoint, 0x54, 0);
    seen.endpoint_off = gpu.sink_audio_summary(c.hpd_pin);
    gpu.set_audio_endpoint(seen.endpoint, 0x54, hot_plug);
    if (!r.dc) return;
    ask_elds(machine, [&](int port, bool enabled, const unsigned char* buf, int n) {
      if (!enabled) return false;
      seen.eld_port = port;
      seen.eld.assign(buf, buf + (n > 0 && n <= 128 ? n : 0));
      return true;
    });
  };
  seen.desktop = fx::run_scenario(s).desktop;
  return seen;
}

class SinkAudio : public ::testing::TestWithParam<Row> {};

TEST_P(SinkAudio, the_monitor_hears_what_its_edid_offers) {
  const Row& r = GetParam();
  const Seen seen = run(r);
  if (!r.formats) {
    EXPECT_EQ(seen.audio, "none: the endpoint advertises no format") << r.board;
    return;
  }
  EXPECT_EQ(seen.audio, std::string(r.formats) + "; packets flow") << r.board;
  EXPECT_EQ(seen.endpoint_off, std::string(r.formats) + "; no packets: the endpoint is off") << r.board;
  if (!r.dc) return;
  // The component answers for the endpoint the stream's encoder routes,
  // with the EDID's ELD.
  EXPECT_EQ(seen.eld_port, seen.endpoint) << r.board;
  EXPECT_EQ(seen.eld, dp(r) ? kDpEld : kTvEld) << r.board;
}

// A program sets 1080p60 on the television after start-up: the clock
// regeneration follows the new TMDS clock (the legacy path's register CTS
// included) and the audio flows on.
TEST(SinkAudioModeChange, the_clock_regeneration_follows_the_new_mode) {
  const std::vector<fx::ScenarioEvent> to_1080p = {
      {100, fx::ScenarioEvent::Kind::Mode, "", sim::MonitorModel::Fixture, 1920, 1080, 60}};
  for (const Row& r : {Row{"ZUVADIV_6640_legacy_HDMI", false, kTvFormats}, Row{"ZUVADIV_6640_dc_HDMI", true, kTvFormats},
                       Row{"VEZUDO_DURO_164D_dc_HDMI", true, kTvFormats}}) {
    const Seen seen = run(r, to_1080p);
    EXPECT_EQ(seen.desktop, "1920x1080@60 on HDMI-A-1") << r.board;
    EXPECT_EQ(seen.audio, std::string(kTvFormats) + "; packets flow") << r.board;
    if (r.dc) EXPECT_EQ(seen.eld, kTvEld) << r.board;
  }
}

// An HDMI monitor without audio: a CTA-861 block with its video codes and
// the HDMI vendor block, but no audio data block and no basic-audio flag.
fx::Bytes hdmi_without_audio() {
  fx::BaseBlock b;
  b.manufacturer = "ORN";
  b.product = 0x0a0d;
  b.revision = 3;
  b.input = 0x80;
  b.name = "ORV NO AUDIO";
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
  const fx::Bytes cta = fx::cta_block({fx::cta_video_block({16, 4}), fx::cta_hdmi_vsdb(0x1000, 68)}, {}, 0x30);
  return fx::join(fx::base_block(b), {cta});
}

// A monitor whose CTA-861 block says its data blocks run past the block:
// its audio descriptors cannot be read.
fx::Bytes unreadable_audio() {
  fx::Bytes e = hdmi_without_audio();
  e[128 + 2] = 200;
  fx::fix_checksums(e);
  return e;
}

sim::MonitorModel edid_file(const char* name, const fx::Bytes& e) {
  const std::string path = ::testing::TempDir() + "orv-" + name + ".bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(e.data()), std::streamsize(e.size()));
  sim::MonitorModel model = sim::MonitorModel::Fixture;
  std::string why;
  EXPECT_TRUE(sim::monitor_model_of("edid:" + path, &model, &why)) << why;
  return model;
}

// The television on the desktop, then a monitor without audio swapped in on
// the same connector and a program's mode set: nothing of the television's
// formats reaches the audio side any more, on every display engine
// generation that carries audio on the legacy path (DCE 6 over HDMI and
// DisplayPort, DCE 8, 10 and 11 over HDMI: the endpoint the stream routes
// advertises no format) and on the Display Core (the endpoint is off, and
// the audio component hands out no ELD).
TEST(SinkAudioSwap, a_monitor_without_audio_advertises_none_of_the_last_monitors_formats) {
  const sim::MonitorModel no_audio_hdmi = edid_file("hdmi-without-audio", hdmi_without_audio());
  const sim::MonitorModel unreadable = edid_file("unreadable-audio", unreadable_audio());
  struct SwapRow {
    const char* board;
    const char* connector;
    sim::MonitorModel later;
    bool dc;
  };
  const SwapRow rows[] = {
      // DCE 6: the television on DisplayPort with HDMI-A-1 empty, then the
      // fixture monitor (no CTA-861 block at all) or one whose descriptors
      // cannot be read; and over HDMI.
      {"VEZIZU_6780_legacy_HDMI", "DP-1", sim::MonitorModel::Fixture, false},
      {"VEZIZU_6780_legacy_HDMI", "DP-1", unreadable, false},
      {"VEZIZU_6780_legacy_HDMI", "HDMI-A-1", no_audio_hdmi, false},
      {"ZUVADIV_6640_legacy_HDMI", "HDMI-A-1", no_audio_hdmi, false},   // DCE 8
      {"VIVUR_6920_legacy_HDMI", "HDMI-A-1", no_audio_hdmi, false},     // DCE 10
      {"ZOROV_694C_legacy_HDMI", "HDMI-A-1", no_audio_hdmi, false},     // DCE 11.2
      {"VEZIZU_6780_dc_HDMI", "DP-1", sim::MonitorModel::Fixture, true},
      {"VEZIZU_6780_dc_HDMI", "HDMI-A-1", no_audio_hdmi, true},
      {"VIVUR_6920_dc_HDMI", "HDMI-A-1", no_audio_hdmi, true},
      {"VEZUDO_DURO_164D_dc_HDMI", "HDMI-A-1", no_audio_hdmi, true},   // DCN 3.1
  };
  using K = fx::ScenarioEvent::Kind;
  for (const SwapRow& r : rows) {
    fx::Scenario s;
    s.name = r.board;
    ASSERT_TRUE(fx::find_boot(r.board, &s.boot)) << r.board;
    s.plugs = {{r.connector, sim::MonitorModel::HdmiTv}};
    s.events = {{100, K::Swap, r.connector, r.later}, {300, K::Mode, "", sim::MonitorModel::Fixture, 1920, 1080, 60}};
    std::string audio;
    int eld_ports = -1;
    s.inspect = [&](sim::Machine& machine, sim::Gpu& gpu) {
      sim::BoardConnector c;
      ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, r.connector, &c));
      audio = gpu.sink_audio_summary(c.hpd_pin);
      if (!r.dc) return;
      int ports = 0;
      if (ask_elds(machine, [&](int, bool enabled, const unsigned char*, int n) {
            ports += enabled || n > 0;
            return false;
          }))
        eld_ports = ports;
    };
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    std::string verdict;
    for (const fx::ScreenView& v : o.screens)
      if (v.connector == r.connector) verdict = v.verdict();
    EXPECT_EQ(verdict, "1920x1080 exact") << r.board << " " << r.connector;
    if (!r.dc) {
      // The legacy path sets the endpoint up for every HDMI (DCE 6: and
      // DisplayPort) stream: its descriptors cleared, it lists nothing.
      EXPECT_EQ(audio, "none: the endpoint advertises no format") << r.board << " " << r.connector;
      continue;
    }
    // The Display Core gives a stream without audio modes no endpoint: the
    // television's was switched off with its stream, and no port has an ELD.
    const std::string off = "; no packets: the endpoint is off";
    EXPECT_TRUE(audio.size() > off.size() && audio.compare(audio.size() - off.size(), off.size(), off) == 0)
        << r.board << " " << r.connector << ": " << audio;
    EXPECT_EQ(eld_ports, 0) << r.board << " " << r.connector;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, SinkAudio, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.board); });

}  // namespace sink_audio_test
