// The monitors users own on live boards: every built-in monitor of the
// catalogue plugged at boot on one board of each display generation, on a
// connector kind it fits, must give the desktop mode and the picture the
// row says; the same monitors plugged and swapped after start-up and
// behind an MST hub; and a table of malformed EDIDs (given as EDID files)
// plugged at boot and hot-plugged after start-up on a DCE and a DCN board
// must end in a clear outcome: no hang, no time-out, a lit monitor at a mode
// of its EDID or a dark one with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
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

// The desktop each built-in monitor gets at boot.  On the DCE boards the
// DisplayPort receiver trains at HBR on four lanes (8.64 Gb/s), so the
// 144 Hz mode (586 MHz, 14.1 Gb/s at 24 bits) and the DSC monitor's
// 3840x2160 (533 MHz, 12.8 Gb/s) do not fit and their 2560x1440@60 is the
// first mode that does; the DCN boards train at HBR2 (17.28 Gb/s) and fit
// both.  The DSC monitor's native 5120x2880 (938 MHz) fits no link
// uncompressed, and nothing compresses yet, so no board gives it.  The
// television lists its 3840x2160@60 as a 4:2:0-only code, so the Display
// Core sends it in YCbCr 4:2:0 (297 MHz TMDS), which the link encoders of
// DCE 11.2, DCE 12 and every DCN carry on HDMI: those boards give
// 3840x2160@60.  The DCE 6, 8, 10 and 11.0 encoders carry no 4:2:0, so the
// 60 Hz mode fails validation and the television gets 3840x2160@30 (297 MHz
// RGB, below the 300 MHz from which HDMI needs 6 Gb/s); on the DCE 11.0 APUs
// the bandwidth model passes it at their 643 MHz display clock.
// No row may wait out a register poll (the 4:2:0 formatter's phase lock,
// the timing generator's state waits).  A sink without an EDID on HDMI does
// not answer the EDID probe: the connector stays disconnected and nothing
// drives it.  The broken extension checksums keep the CTA block (the
// display's own rule) and drop the DisplayID one; the base block's
// 1920x1080@60 stays preferred.
struct CatalogueRow {
  const char* board;    // the board, without its connector kind
  bool dcn;
  bool hdmi_420;        // its link encoders carry YCbCr 4:2:0 on HDMI
};
constexpr CatalogueRow kBoards[] = {
    {"VEZIZU_6780", false, false},  {"ZUVADIV_6640", false, false}, {"VIVUR_6920", false, false},
    {"ZOZEDEZ_9870", false, false}, {"RERADO_98E4", false, false},
    {"ZOROV_694C", false, true},    {"ZEDA10_6860", false, true},   {"DADED_15DD", true, true},
    {"ZIZA10_7310", true, true},    {"VAZEZI_15E7", true, true},    {"ZIZA12_7360", true, true},
    {"VEROZUD_163F", true, true},   {"DARA_ZUDIVEVO_73C0", true, true}, {"REDIZAV_UZUVIVEZ_73E0", true, true},
    {"DORIV_UROV_7420", true, true}, {"VEZUDO_DURO_164D", true, true},
};

struct Expect {
  std::string desktop, verdict;
};

Expect expected(const CatalogueRow& b, MonitorModel m, const std::string& connector) {
  const std::string on = " on " + connector;
  switch (m) {
    case MonitorModel::HdmiTv:
      return b.hdmi_420 ? Expect{"3840x2160@60" + on, "3840x2160 exact"} : Expect{"3840x2160@30" + on, "3840x2160 exact"};
    case MonitorModel::BadExtension: return {"1920x1080@60" + on, "1920x1080 exact"};
    case MonitorModel::Dp144:
      return b.dcn ? Expect{"2560x1440@144" + on, "2560x1440 exact"} : Expect{"2560x1440@60" + on, "2560x1440 exact"};
    case MonitorModel::DpDsc:
      return b.dcn ? Expect{"3840x2160@60" + on, "3840x2160 exact"} : Expect{"2560x1440@60" + on, "2560x1440 exact"};
    case MonitorModel::DviAdaptor:
    case MonitorModel::HdmiAdaptor: return {"1920x1080@60" + on, "1920x1080 exact"};
    case MonitorModel::NoEdid: return {"", "dark: no output drives it"};
    default: return {"?", "?"};
  }
}

class CatalogueTest : public ::testing::TestWithParam<CatalogueRow> {};

TEST_P(CatalogueTest, every_built_in_monitor_gets_the_desktop_its_board_allows) {
  const CatalogueRow& b = GetParam();
  for (MonitorModel m : sim::monitor_models()) {
    if (m == MonitorModel::Fixture || m == MonitorModel::Sxga) continue;
    const std::string kind = sim::monitor_needs_dp(m) ? "DP" : "HDMI";
    const std::string connector = kind == "DP" ? "DP-1" : "HDMI-A-1";
    const Seen seen = run(std::string(b.board) + "_dc_" + kind, {{connector, m}});
    const Expect want = expected(b, m, connector);
    EXPECT_FALSE(seen.hung) << b.board << " " << sim::monitor_model_name(m);
    EXPECT_TRUE(seen.timeouts.empty()) << b.board << " " << sim::monitor_model_name(m) << ": " << seen.timeouts[0];
    EXPECT_EQ(seen.desktop, want.desktop) << b.board << " " << sim::monitor_model_name(m);
    EXPECT_EQ(seen.verdict, want.verdict) << b.board << " " << sim::monitor_model_name(m);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, CatalogueTest, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<CatalogueRow>& i) { return std::string(i.param.board); });

// A DisplayPort sink without an EDID is connected with the fall-back modes:
// the Display Core's display manager adds the DMT modes up to 640x480, the
// legacy path those up to 1024x768.
TEST(Catalogue, dp_sink_without_edid_gets_the_fallback_modes) {
  const Seen dc = run("VEZUDO_DURO_164D_dc_DP", {{"DP-1", MonitorModel::NoEdid}});
  EXPECT_EQ(dc.desktop, "640x480@60 on DP-1");
  EXPECT_EQ(dc.verdict, "640x480 exact");
  const Seen legacy = run("VEZIZU_6780_legacy_DP", {{"DP-1", MonitorModel::NoEdid}});
  EXPECT_EQ(legacy.desktop, "1024x768@60 on DP-1");
  EXPECT_EQ(legacy.verdict, "1024x768 exact");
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
