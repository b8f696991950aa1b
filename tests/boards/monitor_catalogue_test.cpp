// The monitors users own on live boards, beyond the board matrix's monitor
// rows (every built-in monitor plugged at boot on one board of each display
// generation, tests/boards/matrix_test.cpp): the same monitors plugged and
// swapped after start-up and behind an MST hub, the DSC monitor's
// capabilities; and a table of malformed EDIDs (given as EDID files)
// plugged at boot and hot-plugged after start-up on a DCE and a DCN board
// must end in a clear outcome: no hang, no time-out, a lit monitor at a mode
// of its EDID or a dark one with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/display/dp_sink.h"
#include "sim/display/monitor.h"
#include "sim/gpu/gpu.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/edid.h"

namespace {

namespace fx = sim::fixtures;
using sim::MonitorModel;

struct Seen {
  std::string desktop, verdict;
  bool hung = false;
  std::vector<std::string> timeouts;
};

Seen run(const std::string& board, const std::vector<fx::ScenarioPlug>& plugs,
         const std::vector<fx::ScenarioEvent>& events = {}, const std::string& judged = "") {
  fx::Scenario s;
  s.name = board;
  EXPECT_TRUE(fx::find_boot(board, &s.boot)) << board;
  s.plugs = plugs;
  s.events = events;
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  Seen seen;
  seen.desktop = o.desktop;
  seen.hung = o.boot.hung;
  seen.timeouts = o.timeouts;
  const std::string on = judged.empty() ? (plugs.empty() ? "" : plugs[0].connector) : judged;
  for (const fx::ScreenView& v : o.screens)
    if (v.connector == on) seen.verdict = v.verdict();
  return seen;
}

// The catalogue's monitors after start-up: plugged into a free connector
// and asked for their own preferred size, swapped in for the desktop's
// monitor, and behind an MST hub.
TEST(Catalogue, monitors_plugged_swapped_and_behind_a_hub_after_start_up) {
  using K = fx::ScenarioEvent::Kind;
  for (const char* board : {"VIVUR_6920_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI"}) {
    const Seen plugged = run(board, {{"HDMI-A-1", MonitorModel::Fixture}},
                             {{100, K::Unplug, "HDMI-A-1"}, {300, K::Plug, "DP-1", MonitorModel::Dp144},
                              {700, K::Mode, "", MonitorModel::Fixture, 2560, 1440, 60}},
                             "DP-1");
    EXPECT_EQ(plugged.desktop, "2560x1440@60 on DP-1") << board;
    EXPECT_EQ(plugged.verdict, "2560x1440 exact") << board;
    EXPECT_TRUE(plugged.timeouts.empty()) << board;
    const Seen swapped = run(board, {{"HDMI-A-1", MonitorModel::Fixture}},
                             {{100, K::Swap, "HDMI-A-1", MonitorModel::HdmiTv},
                              {500, K::Mode, "", MonitorModel::Fixture, 1280, 720, 60}});
    EXPECT_EQ(swapped.desktop, "1280x720@60 on HDMI-A-1") << board;
    EXPECT_EQ(swapped.verdict, "1280x720 exact") << board;
    EXPECT_TRUE(swapped.timeouts.empty()) << board;
  }
  fx::ScenarioPlug hub{"DP-1", MonitorModel::Fixture, {MonitorModel::Dp144, MonitorModel::HdmiTv}};
  const Seen behind = run("VEZUDO_DURO_164D_dc_DP", {hub}, {}, "DP-1.1");
  EXPECT_EQ(behind.desktop, "2560x1440@144 on DP-2");
  EXPECT_EQ(behind.verdict, "2560x1440 exact");
  EXPECT_TRUE(behind.timeouts.empty());
}

// The DSC monitor's receiver reports its compression capabilities; a
// monitor swapped in for it on the same connector reports none.
TEST(Catalogue, the_dsc_monitor_brings_its_dsc_caps_and_takes_them_along) {
  for (const char* board : {"VIVUR_6920_dc_DP", "VEZUDO_DURO_164D_dc_DP"}) {
    for (bool swap : {false, true}) {
      fx::Scenario s;
      ASSERT_TRUE(fx::find_boot(board, &s.boot));
      s.plugs = {{"DP-1", MonitorModel::DpDsc}};
      if (swap) s.events = {{100, fx::ScenarioEvent::Kind::Swap, "DP-1", MonitorModel::Dp144}};
      std::vector<uint8_t> caps;
      s.inspect = [&](sim::Machine&, sim::Gpu& gpu) {
        sim::BoardConnector c;
        ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, "DP-1", &c));
        sim::DpSink* rx = gpu.dp_receiver(size_t(c.ddc_line));
        ASSERT_NE(rx, nullptr);
        caps = {rx->dpcd[0x000], rx->dpcd[0x060], rx->dpcd[0x061], rx->dpcd[0x064]};
      };
      fx::run_scenario(s);
      ASSERT_EQ(caps.size(), 4u) << board;
      const std::vector<uint8_t> dsc = {caps[1], caps[2], caps[3]};
      if (swap) {
        EXPECT_EQ(dsc, (std::vector<uint8_t>{0, 0, 0})) << board << " after the swap";
      } else {
        EXPECT_EQ(caps[0], 0x14) << board;
        EXPECT_EQ(dsc, (std::vector<uint8_t>{0x01, 0x21, 0x0B})) << board;
      }
    }
  }
}

// A monitor plugged into a DisplayPort connector brings its own receiver,
// whatever was there before: no hub's branch or MST capability, none of the
// monitor before's DSC capabilities, nothing the source wrote to the
// receiver before (MST enable, link settings, DSC enable), and under a hub
// no adaptor's monitor answering on the DDC wires.  A DCE and a DCN board.
TEST(Catalogue, a_monitor_plugged_brings_its_own_receiver_with_nothing_of_the_one_before) {
  struct Case {
    const char* before;
    const char* after;
    bool pulled;       // the one before is unplugged first (else the new one goes straight in)
    bool hub;          // a branch answers on the line
    bool receiver;     // a DisplayPort receiver answers on the AUX channel
    uint8_t mst_cap;   // DPCD 0x021
    uint8_t dsc_cap;   // DPCD 0x060
    bool ddc_edid;     // the line's EDID EEPROM holds one (a hub's monitors answer behind its ports)
  };
  const Case cases[] = {
      {"DP-1=hub:fhd,sxga", "DP-1=fhd", true, false, true, 0x00, 0x00, true},
      {"DP-1=hub:fhd,sxga", "DP-1=fhd", false, false, true, 0x00, 0x00, true},
      {"DP-1=hub:fhd,sxga", "DP-1=dpdsc", true, false, true, 0x00, 0x01, true},
      {"DP-1=hub:fhd,sxga", "DP-1=dvi-dp++1", true, false, false, 0x00, 0x00, true},
      {"DP-1=hub:fhd,sxga", "DP-1=hub:sxga", true, true, true, 0x01, 0x00, false},
      {"DP-1=dpdsc", "DP-1=hub:fhd,sxga", true, true, true, 0x01, 0x00, false},
      {"DP-1=fhd", "DP-1=hub:fhd,sxga", false, true, true, 0x01, 0x00, false},
      {"DP-1=hdmi-dp++2", "DP-1=hub:fhd,sxga", true, true, true, 0x01, 0x00, false},
      {"DP-1=dpdsc", "DP-1=dp144", true, false, true, 0x00, 0x00, true},
  };
  auto plug = [](sim::Gpu& gpu, const char* text) {
    fx::ScenarioPlug p;
    std::string why;
    EXPECT_TRUE(fx::parse_plug(text, &p, &why)) << text << ": " << why;
    const std::string on = p.hub.empty() ? sim::plug_monitor(gpu, p.connector, p.monitor)
                                         : sim::plug_hub(gpu, p.connector, p.hub);
    EXPECT_EQ(on, p.connector) << text;
  };
  for (const char* board : {"VIVUR_6920_dc_DP", "VEZUDO_DURO_164D_dc_DP"}) {
    fx::MatrixBoot b;
    ASSERT_TRUE(fx::find_boot(board, &b)) << board;
    for (const Case& k : cases) {
      const std::string what = std::string(board) + ": " + k.before + (k.pulled ? " pulled, then " : " then ") + k.after;
      sim::GpuConfig g;
      g.device_id = b.device;
      g.memory_type = b.memory_type;
      sim::Gpu gpu(g);
      sim::BoardConnector c;
      ASSERT_TRUE(sim::find_board_connector(gpu.profile().chip, "DP-1", &c)) << what;
      const size_t line = size_t(c.ddc_line);
      plug(gpu, k.before);
      // What the source left in the receiver it drove.
      if (sim::DpSink* rx = gpu.dp_receiver(line)) {
        rx->dpcd[0x111] = 0x07;
        rx->dpcd[0x100] = 0x14;
        rx->dpcd[0x101] = 0x84;
        rx->dpcd[0x160] = 0x01;
      }
      if (k.pulled) {
        ASSERT_TRUE(sim::unplug_monitor(gpu, "DP-1")) << what;
        EXPECT_EQ(gpu.mst_hub(line), nullptr) << what << ": the hub left with its cable";
        // Nothing on the line still points into the branch that left.
        if (sim::DpSink* rx = gpu.dp_receiver(line)) EXPECT_FALSE(bool(rx->on_write)) << what;
      }
      plug(gpu, k.after);
      EXPECT_EQ(gpu.mst_hub(line) != nullptr, k.hub) << what;
      sim::DpSink* rx = gpu.dp_receiver(line);
      ASSERT_NE(rx, nullptr) << what;
      EXPECT_EQ(rx->attached, k.receiver) << what;
      EXPECT_EQ(bool(rx->on_write), k.hub) << what << ": only a branch watches the source's writes";
      EXPECT_EQ(rx->dpcd[0x021], k.mst_cap) << what;
      EXPECT_EQ(rx->dpcd[0x060], k.dsc_cap) << what;
      const std::vector<uint8_t> written = {rx->dpcd[0x111], rx->dpcd[0x100], rx->dpcd[0x101], rx->dpcd[0x160]};
      EXPECT_EQ(written, (std::vector<uint8_t>{0, 0, 0, 0})) << what;
      EXPECT_EQ(!gpu.ddc(line).eeprom.data.empty(), k.ddc_edid) << what;
    }
  }
}

// --- malformed EDIDs ----------------------------------------------------------------------------

fx::Bytes fhd_base() {
  fx::BaseBlock b;
  b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
  return fx::base_block(b);
}

// What the HDMI monitor shows: plugged at boot on the DCE board and on the
// DCN board, and swapped in after start-up for the fixture monitor (the
// desktop is not set again then: it keeps the fixture's 1920x1080, which
// the broken monitor shows when its own timings offer it).
struct Malformed {
  const char* name;
  fx::Bytes (*edid)();
  const char* dce_boot;
  const char* dcn_boot;
  const char* later;
};

const Malformed kMalformed[] = {
    // The base block fails its checksum: the display manager has no EDID
    // and gives the connected HDMI sink its fall-back 640x480.
    {"base_checksum", [] {
       fx::Bytes e = fhd_base();
       e[127] ^= 0x01;
       return e;
     }, "640x480 exact", "640x480 exact", "1920x1080 exact"},
    // The CTA block is kept despite its checksum, the DisplayID block dropped.
    {"extension_checksum", [] { return fx::edid_bad_ext_checksum(); }, "1920x1080 exact", "1920x1080 exact",
     "1920x1080 exact"},
    // Three extensions announced, none sent: the missing blocks read as
    // 0xff and are dropped; the base block's modes stay.
    {"truncated_extensions", [] {
       fx::Bytes e = fhd_base();
       e[126] = 3;
       fx::fix_checksums(e);
       return e;
     }, "1920x1080 exact", "1920x1080 exact", "1920x1080 exact"},
    // The only detailed timing has its front porch and sync past its
    // blanking (sync end 2220 of a total of 1960).  The mode made from it
    // has its total raised past the sync's end (2221); the DCE 8 board's
    // validation refuses that mode and the established 1024x768@60
    // serves, the DCN board sets it and the monitor, which offers only the
    // impossible total, shows nothing and says why.
    {"impossible_timing", [] {
       fx::BaseBlock b;
       b.detailed = {{148500, 1920, 200, 100, 40, 1080, 4, 5, 45, 600, 340}};
       return fx::base_block(b);
     }, "1024x768 exact", "dark: the path to it is dark: out of range: 1920x1080 h total 2221 (offered 1960)",
     "dark: the path to it is dark: out of range: 1920x1080 h total 2200 (offered 1960)"},
    // A 1024-byte file: a base block that announces 255 extensions and
    // seven CTA blocks behind it (the rest reads as 0xff).
    {"file_1024_bytes", [] {
       std::vector<fx::Bytes> x(7, fx::cta_block({fx::cta_video_block({16, 4})}));
       fx::Bytes e = fx::join(fhd_base(), x);
       e[126] = 255;
       fx::fix_checksums(e);
       return e;
     }, "1920x1080 exact", "1920x1080 exact", "1920x1080 exact"},
};

MonitorModel edid_file(const Malformed& m) {
  const std::string path = ::testing::TempDir() + "orv-malformed-" + m.name + ".bin";
  const fx::Bytes e = m.edid();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(e.data()), std::streamsize(e.size()));
  MonitorModel model = MonitorModel::Fixture;
  std::string why;
  EXPECT_TRUE(sim::monitor_model_of("edid:" + path, &model, &why)) << why;
  return model;
}

TEST(MalformedEdid, never_hangs_a_boot_or_a_hot_plug_and_ends_in_a_clear_outcome) {
  using K = fx::ScenarioEvent::Kind;
  for (const Malformed& m : kMalformed) {
    const MonitorModel model = edid_file(m);
    for (const char* board : {"ZUVADIV_6640_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI"}) {
      const Seen boot = run(board, {{"HDMI-A-1", model}});
      EXPECT_FALSE(boot.hung) << m.name << " " << board;
      EXPECT_TRUE(boot.timeouts.empty()) << m.name << " " << board << ": " << boot.timeouts[0];
      EXPECT_EQ(boot.verdict, std::string(board).rfind("ZUVADIV", 0) == 0 ? m.dce_boot : m.dcn_boot)
          << m.name << " " << board << " at boot";
      // The fixture monitor at boot, then the broken one swapped in.
      const Seen later = run(board, {{"HDMI-A-1", MonitorModel::Fixture}}, {{100, K::Swap, "HDMI-A-1", model}});
      EXPECT_FALSE(later.hung) << m.name << " " << board;
      EXPECT_TRUE(later.timeouts.empty()) << m.name << " " << board << ": " << later.timeouts[0];
      EXPECT_EQ(later.verdict, m.later) << m.name << " " << board << " after a hot-plug";
    }
  }
}

// --- small EDIDs of each kind of offer ---------------------------------------------------------

sim::WireTiming wire(uint32_t ha, uint32_t hf, uint32_t hs, uint32_t ht, uint32_t va, uint32_t vf, uint32_t vs,
                     uint32_t vt, bool hneg, bool vneg, uint32_t khz, bool interlaced = false) {
  sim::WireTiming t;
  t.h_active = ha, t.h_front = hf, t.h_sync = hs, t.h_total = ht;
  t.v_active = va, t.v_front = vf, t.v_sync = vs, t.v_total = vt;
  t.h_negative = hneg, t.v_negative = vneg, t.clock_khz = khz, t.interlaced = interlaced;
  return t;
}

// A base block of EDID 1.3 with a digital input, the established 640x480,
// 800x600 and 1024x768 at 60 Hz, and nothing else unless the kind adds it.
fx::BaseBlock plain_13(const char* name) {
  fx::BaseBlock b;
  b.revision = 3;
  b.input = 0x80;
  b.features = 0x0a;   // RGB colour, preferred timing first
  b.name = name;
  b.range_limits = false;
  return b;
}

// A range-limits descriptor of EDID 1.4 with the CVT formula: 56-76 Hz,
// 30-90 kHz, 200 MHz, reduced blanking taken.
fx::Bytes cvt_range_limits() {
  fx::Bytes d(18, 0);
  d[3] = 0xfd;
  d[5] = 56, d[6] = 76, d[7] = 30, d[8] = 90, d[9] = 20;
  d[10] = 0x04;         // CVT
  d[11] = 0x11;         // CVT 1.1
  d[14] = 0xf8;         // every aspect
  d[15] = 0x10;         // reduced blanking
  d[17] = 60;
  return d;
}

// A continuous-frequency (default GTF) EDID 1.3 with the 1600x900 of the
// list's reduced blanking as its detailed timing, and range limits of 50-75
// Hz, 30 to h_max kHz and that clock.
fx::Bytes range_1600x900(const char* name, uint8_t h_max, uint8_t clock_10mhz) {
  fx::BaseBlock b = plain_13(name);
  b.features = 0x0b;
  b.detailed = {{108000, 1600, 24, 80, 200, 900, 1, 3, 100, 600, 340, true, true}};
  b.range_limits = true;
  b.range[0] = 50, b.range[1] = 75, b.range[2] = 30, b.range[3] = h_max, b.max_clock_10mhz = clock_10mhz;
  return fx::base_block(b);
}

fx::Bytes with_header_right(fx::Bytes e, int wrong) {
  // Damaged on the way, after the display's own checksum.
  for (int i = 0; i < wrong; ++i) e[size_t(i == 0 ? 0 : 8 - i)] ^= 0x01;
  return e;
}

struct Offer {
  const char* what;
  sim::WireTiming sent;
  const char* verdict;   // "" taken
};
struct SmallBoot {
  const char* board;
  const char* connector;
  uint32_t w, h;          // a program's mode request after start-up (0: none)
  const char* verdict;
  uint32_t hz = 0;        // the request's refresh (0: any)
};
struct SmallEdid {
  const char* name;
  fx::Bytes (*edid)();
  std::vector<Offer> offers;
  std::vector<SmallBoot> boots;
};

constexpr const char* kDce = "ZUVADIV_6640_dc_HDMI";
constexpr const char* kDcn = "VEZUDO_DURO_164D_dc_HDMI";

const SmallEdid kSmall[] = {
    {"standard_timing_1920x1200",
     [] {
       fx::BaseBlock b = plain_13("STD 1920x1200");
       b.standard = {fx::standard_timing(1920, 0, 60)};
       return fx::base_block(b);
     },
     {{"the reduced-blanking list timing", wire(1920, 48, 32, 2080, 1200, 3, 6, 1235, false, true, 154000), ""},
      {"its clock 0.7 % slow", wire(1920, 48, 32, 2080, 1200, 3, 6, 1235, false, true, 153000),
       "out of range: 1920x1200 pixel clock 153000 kHz (offered 154000 kHz)"}},
     {{kDce, "HDMI-A-1", 0, 0, "1920x1200 exact"}, {kDcn, "HDMI-A-1", 0, 0, "1920x1200 exact"}}},
    {"standard_timings_2048x1152_1280x720",
     [] {
       fx::BaseBlock b = plain_13("STD 2048 1280");
       b.standard = {fx::standard_timing(2048, 3, 60), fx::standard_timing(1280, 3, 60)};
       return fx::base_block(b);
     },
     {{"2048x1152 of the list", wire(2048, 26, 80, 2250, 1152, 1, 3, 1200, false, false, 162000), ""},
      {"1280x720 of the list", wire(1280, 110, 40, 1650, 720, 5, 5, 750, false, false, 74250), ""},
      {"2048x1152 by CVT", wire(2048, 48, 32, 2208, 1152, 3, 5, 1185, false, true, 156750),
       "out of range: 2048x1152 h total 2208 (offered 2250)"}},
     {{kDce, "HDMI-A-1", 0, 0, "2048x1152 exact"},
      {kDcn, "HDMI-A-1", 0, 0, "2048x1152 exact"},
      {kDcn, "HDMI-A-1", 1280, 720, "1280x720 exact"}}},
    // A standard timing of the list asked for by a program: the driver's
    // copy of the list timing must be the published one to the line.
    {"standard_timing_1280x1024_75",
     [] {
       fx::BaseBlock b = plain_13("STD 1280x1024");
       b.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340}};
       b.standard = {fx::standard_timing(1280, 2, 75), fx::standard_timing(1280, 2, 60)};
       return fx::base_block(b);
     },
     {{"1280x1024 at 75 Hz of the list", wire(1280, 16, 144, 1688, 1024, 1, 3, 1066, false, false, 135000), ""},
      {"a line longer", wire(1280, 16, 144, 1688, 1024, 1, 3, 1067, false, false, 135000),
       "out of range: 1280x1024 v total 1067 (offered 1066)"}},
     {{kDce, "HDMI-A-1", 0, 0, "1920x1080 exact"},
      {kDce, "HDMI-A-1", 1280, 1024, "1280x1024 exact", 75},
      {kDcn, "HDMI-A-1", 1280, 1024, "1280x1024 exact", 75},
      {kDcn, "HDMI-A-1", 1280, 1024, "1280x1024 exact", 60}}},
    // A size the list lacks: the generalized timing formula's timing, the
    // EDID being of the default-GTF kind.
    {"standard_timing_by_gtf",
     [] {
       fx::BaseBlock b = plain_13("STD GTF");
       b.features = 0x0b;
       b.range_limits = true;
       b.range[0] = 50, b.range[1] = 75, b.range[2] = 30, b.range[3] = 83, b.max_clock_10mhz = 17;
       b.standard = {fx::standard_timing(1600, 0, 60)};
       return fx::base_block(b);
     },
     {{"1600x1000 by GTF", wire(1600, 104, 168, 2144, 1000, 1, 3, 1035, true, false, 133161), ""},
      {"1600x1000 by CVT", wire(1600, 96, 168, 2128, 1000, 3, 6, 1038, true, false, 132250),
       "out of range: 1600x1000 h total 2128 (offered 2144)"}},
     {{kDce, "HDMI-A-1", 0, 0, "1600x1000 exact"}, {kDcn, "HDMI-A-1", 0, 0, "1600x1000 exact"}}},
    // A continuous-frequency EDID whose range limits (50-75 Hz, 30-83 kHz,
    // 130 MHz) give the list's timings within them up to its 1600x900: a
    // program asking for 1440x900 at 60 Hz gets the list's; one asking for
    // it at 75 Hz (136.75 MHz, past the clock) gets nothing and the desktop
    // stays.
    {"range_limits_gtf",
     [] { return range_1600x900("RANGE GTF", 83, 13); },
     {{"1440x900 at 60 Hz within the limits", wire(1440, 80, 152, 1904, 900, 3, 6, 934, true, false, 106500), ""},
      {"1440x900 at 75 Hz past the clock", wire(1440, 96, 152, 1936, 900, 3, 6, 942, true, false, 136750),
       "out of range: 1440x900 h total 1936 (offered 1904)"}},
     {{kDce, "HDMI-A-1", 0, 0, "1600x900 exact"},
      {kDce, "HDMI-A-1", 1440, 900, "1440x900 exact", 60},
      {kDcn, "HDMI-A-1", 1440, 900, "1440x900 exact", 60},
      {kDce, "HDMI-A-1", 1440, 900, "1600x900 exact", 75},
      {kDcn, "HDMI-A-1", 1440, 900, "1600x900 exact", 75}}},
    // The same with line rates of 30-65 kHz and 170 MHz: 1280x800 at 75 Hz
    // (62.8 kHz) is offered, 1152x864 at 75 Hz (67.5 kHz, past the line
    // rate) is not, nor 800x600 at 85 Hz (past the refresh).
    {"range_limits_line_rate",
     [] { return range_1600x900("RANGE LINES", 65, 17); },
     {{"1280x800 at 75 Hz within the limits", wire(1280, 80, 128, 1696, 800, 3, 6, 838, true, false, 106500), ""},
      {"1152x864 at 75 Hz past the line rate", wire(1152, 64, 128, 1600, 864, 1, 3, 900, false, false, 108000),
       "out of range: 1152x864 is not offered"},
      {"800x600 at 85 Hz past the refresh", wire(800, 32, 64, 1048, 600, 1, 3, 631, false, false, 56250),
       "out of range: 800x600 h total 1048 (offered 1056)"}},
     {{kDce, "HDMI-A-1", 1280, 800, "1280x800 exact", 75},
      {kDcn, "HDMI-A-1", 1280, 800, "1280x800 exact", 75},
      {kDce, "HDMI-A-1", 1152, 864, "1600x900 exact", 75},
      {kDcn, "HDMI-A-1", 1152, 864, "1600x900 exact", 75},
      {kDce, "HDMI-A-1", 800, 600, "1600x900 exact", 85},
      {kDcn, "HDMI-A-1", 800, 600, "1600x900 exact", 85}}},
    {"cvt_3_byte_codes",
     [] {
       fx::BaseBlock b = plain_13("CVT CODES");
       b.revision = 4;
       b.input = 0xa5;
       b.descriptors = {fx::cvt3_descriptor({fx::cvt3_code(900, 1, 0x08, 1), fx::cvt3_code(1080, 1, 0x11, 0)})};
       return fx::base_block(b);
     },
     {{"1600x900 at 60 Hz", wire(1600, 88, 168, 2112, 900, 3, 5, 934, true, false, 118250), ""},
      // The sync a cell later and narrower, as a source's integer steps
      // round it, is within the cell a monitor takes; two cells are not.
      {"1600x900 at 60 Hz, a 160-pixel sync", wire(1600, 96, 160, 2112, 900, 3, 5, 934, true, false, 118250), ""},
      {"1600x900 at 60 Hz, a 152-pixel sync", wire(1600, 104, 152, 2112, 900, 3, 5, 934, true, false, 118250),
       "out of range: 1600x900 h sync start 1704 (offered 1688)"},
      {"1920x1080 at 50 Hz", wire(1920, 112, 200, 2544, 1080, 3, 5, 1114, true, false, 141500), ""},
      {"1920x1080 at 60 Hz reduced", wire(1920, 48, 32, 2080, 1080, 3, 5, 1111, false, true, 138500), ""},
      {"1920x1080 at 60 Hz (not asked for)", wire(1920, 128, 200, 2576, 1080, 3, 5, 1120, true, false, 173000),
       "out of range: 1920x1080 h total 2576 (offered 2544)"}},
     {{kDce, "HDMI-A-1", 0, 0, "1920x1080 exact"}, {kDcn, "HDMI-A-1", 0, 0, "1920x1080 exact"}}},
    // A continuous-frequency EDID 1.4 whose detailed timing is above a
    // single DVI link's 165 MHz: on HDMI (a DVI sink, no vendor block) a
    // range-limit mode serves; on DisplayPort the detailed timing does.
    {"continuous_frequency_1_4",
     [] {
       fx::BaseBlock b = plain_13("CONTINUOUS");
       b.revision = 4;
       b.input = 0xa5;
       b.features = 0x0f;
       b.detailed = {{241500, 2560, 48, 32, 160, 1440, 3, 5, 41, 600, 340, true, false}};
       b.descriptors = {cvt_range_limits()};
       return fx::base_block(b);
     },
     {{"the detailed timing", wire(2560, 48, 32, 2720, 1440, 3, 5, 1481, false, true, 241500), ""},
      {"2048x1152 of the list", wire(2048, 26, 80, 2250, 1152, 1, 3, 1200, false, false, 162000), ""},
      {"2048x1152 by CVT, reduced", wire(2048, 48, 32, 2208, 1152, 3, 5, 1185, false, true, 156750), ""},
      {"1920x1200 of the list at 75 Hz (94 kHz)",
       wire(1920, 136, 208, 2608, 1200, 3, 6, 1255, true, false, 245250),
       "out of range: 1920x1200 h total 2608 (offered 2592)"},
      {"1920x1440 of the list above 200 MHz", wire(1920, 128, 208, 2600, 1440, 1, 3, 1500, true, false, 234000),
       "out of range: 1920x1440 is not offered"},
      {"2560x1600 of the list above 90 kHz", wire(2560, 48, 32, 2720, 1600, 3, 6, 1646, false, true, 268500),
       "out of range: 2560x1600 is not offered"}},
     {{kDce, "HDMI-A-1", 0, 0, "2048x1152 exact"},
      {kDcn, "HDMI-A-1", 0, 0, "2048x1152 exact"},
      {"VEZUDO_DURO_164D_dc_DP", "DP-1", 0, 0, "2560x1440 exact"}}},
    // 1920x540 interlaced fields: offered as the 1080-line frame the legacy
    // path sends when a program asks for it (the Display Core sets no
    // interlaced desktop and keeps the established 1024x768).
    {"interlaced_detailed_timing",
     [] {
       fx::BaseBlock b = plain_13("INTERLACED");
       b.detailed = {{74250, 1920, 88, 44, 280, 540, 2, 5, 22, 600, 340, true, true, true}};
       return fx::base_block(b);
     },
     {{"the frame", wire(1920, 88, 44, 2200, 1080, 4, 10, 1125, false, false, 74250, true), ""},
      {"the field's lines", wire(1920, 88, 44, 2200, 540, 2, 5, 562, false, false, 74250, true),
       "out of range: 1920x540i is not offered"},
      {"the frame's sync a line early", wire(1920, 88, 44, 2200, 1080, 3, 10, 1125, false, false, 74250, true),
       "out of range: 1920x1080i v sync start 1083 (offered 1084)"},
      {"progressive", wire(1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, 148500),
       "out of range: 1920x1080 is not offered"}},
     {{kDce, "HDMI-A-1", 0, 0, "1024x768 exact"},
      {kDcn, "HDMI-A-1", 0, 0, "1024x768 exact"},
      {"ZUVADIV_6640_legacy_DVI", "DVI-I-1", 1920, 1080, "1920x1080 exact"}}},
    {"header_6_of_8", [] { return fx::edid_header_6_of_8(); },
     {{"its detailed timing", wire(1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, 148500), ""}},
     {{kDce, "HDMI-A-1", 0, 0, "1920x1080 exact"}, {kDcn, "HDMI-A-1", 0, 0, "1920x1080 exact"}}},
    // Past repair: the monitor and the source fall back to 640x480.
    {"header_5_of_8", [] { return with_header_right(fhd_base(), 3); },
     {{"its detailed timing", wire(1920, 88, 44, 2200, 1080, 4, 5, 1125, false, false, 148500),
       "out of range: 1920x1080 is not offered"},
      {"640x480 at 60 Hz", wire(640, 16, 96, 800, 480, 10, 2, 525, true, true, 25175), ""}},
     {{kDce, "HDMI-A-1", 0, 0, "640x480 exact"}, {kDcn, "HDMI-A-1", 0, 0, "640x480 exact"}}},
    {"all_0xff", [] { return fx::Bytes(128, 0xff); },
     {{"640x480 at 60 Hz", wire(640, 16, 96, 800, 480, 10, 2, 525, true, true, 25175), ""},
      {"640x480 at 25.2 MHz", wire(640, 16, 96, 800, 480, 10, 2, 525, true, true, 25200), ""},
      {"640x480 with positive syncs", wire(640, 16, 96, 800, 480, 10, 2, 525, false, true, 25175),
       "out of range: 640x480 is not offered"},
      {"1024x768 at 60 Hz", wire(1024, 24, 136, 1344, 768, 3, 6, 806, true, true, 65000),
       "out of range: 1024x768 is not offered"}},
     {{kDce, "HDMI-A-1", 0, 0, "640x480 exact"}, {kDcn, "HDMI-A-1", 0, 0, "640x480 exact"}}},
};

TEST(SmallEdid, each_kind_offers_its_modes_and_lights_exactly_on_a_dce_and_a_dcn_board) {
  using K = fx::ScenarioEvent::Kind;
  for (const SmallEdid& k : kSmall) {
    const fx::Bytes e = k.edid();
    for (const Offer& o : k.offers) EXPECT_EQ(sim::monitor_verdict(e, o.sent), o.verdict) << k.name << ": " << o.what;
    const Malformed file{k.name, k.edid, "", "", ""};
    const MonitorModel model = edid_file(file);
    for (const SmallBoot& b : k.boots) {
      std::vector<fx::ScenarioEvent> events;
      if (b.w) events = {{300, K::Mode, "", MonitorModel::Fixture, b.w, b.h, b.hz}};
      const Seen seen = run(b.board, {{b.connector, model}}, events);
      EXPECT_FALSE(seen.hung) << k.name << " " << b.board;
      EXPECT_TRUE(seen.timeouts.empty()) << k.name << " " << b.board << ": " << seen.timeouts[0];
      EXPECT_EQ(seen.verdict, b.verdict) << k.name << " on " << b.board << (b.w ? " after a mode request" : "");
    }
  }
}

// A monitor whose EDID has four blocks, block 2 (DisplayID) offering
// 1920x1200 and block 3 (CTA-861) 1600x900, neither named elsewhere: read
// through the segment pointer over the DisplayPort sink's I2C-over-AUX on
// both paths of a DCE board and on a DCN board, behind an MST hub, and over
// HDMI's DDC, a program's request for each size lights it exactly.
TEST(FourBlockEdid, the_sizes_of_blocks_2_and_3_light_on_every_path) {
  using K = fx::ScenarioEvent::Kind;
  const MonitorModel model = edid_file({"four_blocks", fx::edid_four_blocks, "", "", ""});
  struct Row {
    const char* board;
    fx::ScenarioPlug plug;
    const char* judged;
  };
  const Row rows[] = {
      {"ZOROV_694C_legacy_DP", {"DP-1", model}, "DP-1"},
      {"ZOROV_694C_dc_DP", {"DP-1", model}, "DP-1"},
      {"ZIZA10_7310_dc_DP", {"DP-1", model}, "DP-1"},
      {"ZIZA10_7310_dc_DP", {"DP-1", MonitorModel::Fixture, {model, MonitorModel::Fixture}}, "DP-1.1"},
      {"ZOROV_694C_dc_HDMI", {"HDMI-A-1", model}, "HDMI-A-1"},
  };
  for (const Row& r : rows)
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{1920, 1200}, {1600, 900}}) {
      const Seen seen = run(r.board, {r.plug}, {{300, K::Mode, "", MonitorModel::Fixture, w, h, 60}}, r.judged);
      const std::string want = std::to_string(w) + "x" + std::to_string(h);
      EXPECT_FALSE(seen.hung) << r.board << " " << r.judged;
      EXPECT_TRUE(seen.timeouts.empty()) << r.board << " " << r.judged << ": " << seen.timeouts[0];
      EXPECT_EQ(seen.verdict, want + " exact") << r.board << " " << r.judged;
      EXPECT_EQ(seen.desktop.rfind(want + "@60 on ", 0), 0u) << r.board << " " << r.judged << ": " << seen.desktop;
    }
}

TEST(MalformedEdid, edid_files_out_of_bounds_are_refused_with_the_reason) {
  MonitorModel m;
  std::string why;
  const std::string small = ::testing::TempDir() + "orv-edid-127.bin", big = ::testing::TempDir() + "orv-edid-1025.bin";
  std::ofstream(small, std::ios::binary) << std::string(127, '\0');
  std::ofstream(big, std::ios::binary) << std::string(1025, '\0');
  EXPECT_FALSE(sim::monitor_model_of("edid:" + small, &m, &why));
  EXPECT_EQ(why, "the EDID file \"" + small + "\" has 127 bytes (128 to 1024)");
  EXPECT_FALSE(sim::monitor_model_of("edid:" + big, &m, &why));
  EXPECT_EQ(why, "the EDID file \"" + big + "\" has more than 1024 bytes (128 to 1024)");
  EXPECT_FALSE(sim::monitor_model_of("edid:/nonexistent/orv.bin", &m, &why));
  EXPECT_EQ(why, "cannot read the EDID file \"/nonexistent/orv.bin\"");
  EXPECT_FALSE(sim::monitor_model_of("tv2", &m, &why));
  EXPECT_EQ(why, "no monitor \"tv2\" (" + sim::monitor_model_names() + ")");
}

}  // namespace
