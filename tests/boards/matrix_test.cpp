// The board matrix as a scenario test: every boot of the matrix (each chip
// type of the id table, each display path, each connector kind of its
// board with the monitor on it) boots the simulated machine and must show
// what tests/boards/expected.tsv says it shows today: the desktop with the
// kernel's framebuffer on the monitor pixel for pixel ("lit"), or dark for
// the reason the table names; and a program's GPU submission on it ends as
// the row's third column says, its monitor runs at the frame rate of the
// fourth, and where that submission's GFX part
// completes, a buffer of the program's moves out of VRAM and back; on each
// lit boot a program draws into the desktop through its name, and the
// monitor shows the drawing exactly (or scaled where the path scales the
// desktop), before and after the program moves the desktop to another mode.  A boot
// that falls back fails; so does a boot that does better than its row says (the row's reason is then to be
// deleted), and a boot or a row without the other.  A boot whose log holds
// a register wait that timed out fails too, unless the wait is one of the
// known ones below, each with the model part it lacks; and so does one in
// which a timed poll of the driver waited out its bound (counted by the
// driver's poll helpers, whether the wait logs a line or not), unless the
// row names that poll; so does one whose log shows a warning that
// tests/allowed_error_lines.h does not name with its reason.  The monitor rows (every built-in monitor on the
// board of each display engine generation) show the desktop mode, the link,
// DSC and audio that the board's and the monitor's facts give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "runtime/os/orvaleos.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace sim::fixtures {
// The boot as test names show it.
void PrintTo(const MatrixBoot& b, std::ostream* os) { *os << boot_name(b); }
}  // namespace sim::fixtures

namespace {

namespace fx = sim::fixtures;

// One row of the table: what a boot must show.
struct Expected {
  std::string display;      // "lit" or "dark: REASON"
  std::string submission;   // "done", "fails: ...", "none: ...", "gfx done; no DMA ring"
  std::string frame_rate;   // the lit monitor's frame rate, "60.0 Hz"; "-" when it shows nothing
  // The driver's timed polls that wait out their bound in this boot, as
  // the report line names them ("NAME" or "NAME*N"); an optional fifth
  // column, "-" or absent for none.
  std::vector<std::string> polls_at_bound;
  int line = 0;
};

// The table: boot name -> row; a malformed or repeated row is a failure.
const std::map<std::string, Expected>& table(std::vector<std::string>* problems = nullptr) {
  static std::vector<std::string> found;
  static const std::map<std::string, Expected> rows = [] {
    std::map<std::string, Expected> m;
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/boards/expected.tsv");
    if (!in) found.push_back("tests/boards/expected.tsv cannot be read");
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      if (text.empty() || text[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream s(text);
      for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
      if (f.size() < 4 || f.size() > 5 || (f[1] != "lit" && f[1].rfind("dark: ", 0) != 0) || f[1] == "dark: ") {
        found.push_back("line " + std::to_string(n) +
                        ": want BOOT<tab>lit|dark: REASON<tab>SUBMISSION<tab>FRAME RATE[<tab>POLLS]: " + text);
        continue;
      }
      std::vector<std::string> polls;
      if (f.size() == 5 && f[4] != "-")
        for (std::stringstream p(f[4]); !p.eof();) {
          std::string x;
          std::getline(p, x, ',');
          polls.push_back(x);
        }
      if (!m.emplace(f[0], Expected{f[1], f[2], f[3], polls, n}).second)
        found.push_back("line " + std::to_string(n) + ": " + f[0] + " listed twice");
    }
    return m;
  }();
  if (problems) *problems = found;
  return rows;
}

// Register waits of the display engines that time out on today's model,
// for the part of the model that does not answer them yet; such a boot
// must show exactly these (a new time-out fails, and so does one that no
// longer happens: then delete it here).  Every other boot shows none.
struct KnownWaits {
  const char* boot;
  std::vector<std::string> waits;
  const char* why;
};
const std::vector<KnownWaits>& known_waits() {
  // None today: every engine the matrix boots answers its waits.
  static const std::vector<KnownWaits> k = {};
  return k;
}

// The reasons a dark row may give: a short fixed list, each tied to the
// part of the driver that gives it and to the board facts (from the chip's
// profile and its board's connectors, not from the boot) that call for it.
// A dark row names one of these, and its board's facts must fit it; a boot
// whose facts fit one is dark for it.  A boot that goes dark for any other
// reason fails its row, whatever words the run prints.
struct DarkReason {
  const char* text;    // the reason as the row writes it
  const char* giver;   // what refuses the display
  bool (*fits)(const fx::BoardFacts& f);
};
const std::vector<DarkReason>& dark_reasons() {
  static const std::vector<DarkReason> r = {
      {"no display engine", "the device init: a chip without a display block lists none",
       [](const fx::BoardFacts& f) { return !f.display_engine && f.path == fx::BootPath::None; }},
      {"not applicable: the Display Core drives no VGA connector",
       "the Display Core's link construction refuses an analog connector",
       [](const fx::BoardFacts& f) { return f.display_engine && f.path == fx::BootPath::Dc && f.kind == "VGA"; }},
      {"not applicable: the Display Core drives no panel without a DDC line",
       "the display manager's connector set-up refuses a connector without I2C information",
       [](const fx::BoardFacts& f) {
         return f.display_engine && f.path == fx::BootPath::Dc && f.kind == "panel" && f.ddc_line < 0;
       }},
      {"not connected: a TMDS sink without an EDID",
       "both paths' detection: an HDMI or DVI connector is connected only when its sink answers the EDID probe",
       [](const fx::BoardFacts& f) {
         return f.display_engine && f.monitor == sim::MonitorModel::NoEdid && (f.kind == "HDMI" || f.kind == "DVI");
       }},
  };
  return r;
}

// The fixed reason a dark row names (null: none of the list).
const DarkReason* dark_reason_of(const std::string& display) {
  if (display.rfind("dark: ", 0) != 0) return nullptr;
  for (const DarkReason& r : dark_reasons())
    if (display.compare(6, std::string::npos, r.text) == 0) return &r;
  return nullptr;
}

// --- The monitor rows ---------------------------------------------------------------------------
//
// On the board of each display engine generation every built-in monitor
// on each connector kind it fits gets the desktop mode, the link and what
// its sink receives besides the picture that the board's and the
// monitor's facts give, not what the run prints: a small mode validation
// from the encoders' feature records and the boards' video BIOS
// capability records (the engines' facts below), the receivers the
// boards' DisplayPort connectors carry and the timings of the monitors'
// EDIDs (the monitors' facts below).

// What a board's engine and its connectors can drive.
struct EngineFacts {
  const char* board;
  const char* engine;
  // The DisplayPort receiver on its connector: a native DP 1.2 one at HBR2
  // on the DCN boards, the board BIOS's at HBR on the others (both 4 lanes).
  uint32_t dp_rate_khz;
  // The link encoders' feature record: the highest HDMI pixel clock (300
  // MHz on DCE 6 to 11.0, 600 MHz from DCE 11.2 on), YCbCr 4:2:0 on HDMI
  // (from DCE 11.2 on); the TMDS rates of 6 Gb/s (300 MHz and above) as
  // the BIOS's encoder capability record enables them (every board whose
  // encoders reach 600 MHz); the HDMI scrambler (DCE 11.0 on).
  uint32_t hdmi_max_khz;
  bool hdmi_420, hdmi_6g, scrambler;
  // The legacy path's audio: DCE 6's sets up DisplayPort audio and gives
  // the endpoint the connector's connection type (so an HDMI sink behind a
  // DP++ adaptor finds it not connected for HDMI); the later engines' set
  // up HDMI audio only, the endpoint connected by the signal.
  bool legacy_dp_audio;
};
constexpr uint32_t kHbr = 270000, kHbr2 = 540000;
constexpr EngineFacts kEngines[] = {
    {"VEZIZU_6780", "DCE 6.0", kHbr, 300000, false, false, false, true},
    {"ZUVADIV_6640", "DCE 8.0", kHbr, 300000, false, false, false, false},
    {"VIVUR_6920", "DCE 10.0", kHbr, 300000, false, false, false, false},
    {"ZOROV_694C", "DCE 11.22", kHbr, 600000, true, true, true, false},
    {"ZEDA10_6860", "DCE 12.0", kHbr, 600000, true, true, true, false},
    {"DADED_15DD", "DCN 1.0", kHbr2, 600000, true, true, true, false},
    {"ZIZA10_7310", "DCN 2.0", kHbr2, 600000, true, true, true, false},
    {"VAZEZI_15E7", "DCN 2.1", kHbr2, 600000, true, true, true, false},
    {"ZIZA12_7360", "DCN 2.0", kHbr2, 600000, true, true, true, false},
    {"VEROZUD_163F", "DCN 3.01", kHbr2, 600000, true, true, true, false},
    {"DARA_ZUDIVEVO_73C0", "DCN 3.0", kHbr2, 600000, true, true, true, false},
    {"REDIZAV_UZUVIVEZ_73E0", "DCN 3.02", kHbr2, 600000, true, true, true, false},
    {"DORIV_UROV_7420", "DCN 3.03", kHbr2, 600000, true, true, true, false},
    {"VEZUDO_DURO_164D", "DCN 3.1", kHbr2, 600000, true, true, true, false},
};

const EngineFacts* engine_of(const std::string& boot) {
  for (const EngineFacts& e : kEngines)
    if (boot.rfind(std::string(e.board) + "_", 0) == 0) return &e;
  return nullptr;
}

// A mode a monitor's EDID offers, in the order the desktop takes them (its
// preferred one first, then by size and rate).
struct Offered {
  uint32_t w, h, hz, khz;
  bool only_420;   // its video code is listed 4:2:0-only
};
// A monitor as its EDID and its plug describe it.
struct MonitorFacts {
  sim::MonitorModel model;
  bool hdmi;        // an HDMI vendor block: HDMI signalling (else DVI)
  bool ycbcr444;    // the CTA block's YCbCr 4:4:4 flag
  bool lte_340;     // the Forum block asks for scrambling at 340 MHz and below
  bool adaptor;     // behind a DP++ adaptor (TMDS on a DisplayPort connector)
  // Its short audio descriptors as the endpoint advertises them ("": none).
  const char* audio;
  std::vector<Offered> modes;
};
const MonitorFacts& monitor_facts(sim::MonitorModel m) {
  using M = sim::MonitorModel;
  static const std::vector<MonitorFacts> k = {
      {M::Fixture, false, false, false, false, "", {{1920, 1080, 60, 148500, false}}},
      {M::Sxga, false, false, false, false, "", {{1280, 1024, 60, 108000, false}}},
      {M::HdmiTv, true, true, true, false, "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz",
       {{3840, 2160, 60, 594000, true}, {3840, 2160, 50, 594000, true}, {3840, 2160, 30, 297000, false}}},
      {M::Dp144, false, false, false, false, "LPCM 2ch 32-48 kHz", {{2560, 1440, 144, 586350, false}, {2560, 1440, 60, 241700, false}}},
      {M::DpDsc, false, false, false, false, "",
       {{5120, 2880, 60, 938350, false}, {3840, 2160, 60, 533280, false}, {2560, 1440, 60, 241700, false}}},
      {M::DviAdaptor, false, false, false, true, "", {{1920, 1080, 60, 148500, false}}},
      {M::HdmiAdaptor, true, true, false, true, "LPCM 2ch 32-48 kHz", {{1920, 1080, 60, 148500, false}}},
      {M::NoEdid, false, false, false, false, "", {}},
      // The CTA block is kept despite its checksum; it has no HDMI block.
      {M::BadExtension, false, false, false, false, "", {{1920, 1080, 60, 148500, false}}},
      {M::HdmiUhd, true, false, false, false, "LPCM 2ch 32-48 kHz", {{3840, 2160, 60, 594000, false}, {3840, 2160, 30, 297000, false}}},
  };
  for (const MonitorFacts& f : k)
    if (f.model == m) return f;
  return k[0];
}

// What a monitor row must show.
struct MonitorExpect {
  std::string mode;   // "3840x2160@60"; "-" when dark
  std::string link, dsc, audio;
};

std::string mhz(uint32_t khz) {
  char b[32];
  std::snprintf(b, sizeof b, "%u.%02u MHz", khz / 1000, khz % 1000 / 10);
  return b;
}

// The DisplayPort link for a stream: the lowest rate, and at it the fewest
// lanes, whose bandwidth (8 data bits a symbol a lane) carries its 24 bits
// a pixel, up to the receiver's rate on four lanes (both paths search so).
std::string dp_link(uint32_t pixel_khz, uint32_t max_rate_khz) {
  for (uint32_t rate : {162000u, kHbr, kHbr2}) {
    if (rate > max_rate_khz) break;
    for (uint32_t lanes : {1u, 2u, 4u})
      if (uint64_t(lanes) * rate * 8 >= uint64_t(pixel_khz) * 24)
        return std::string("DP ") + (rate == 162000 ? "RBR" : rate == kHbr ? "HBR" : "HBR2") + " x" +
               std::to_string(lanes);
  }
  return "";
}

// The DSC decoder the sink runs: "off" for every mode the desktop takes.
// The desktop stays within 3840x2160, so the DSC monitor's native mode
// (the only one that fits no link uncompressed) is never the desktop's;
// its compressed rows are the in-kernel client's own commits, held by the
// DSC monitor test.
std::string expected_dsc(const MonitorFacts&, const Offered&) { return "off"; }
// The audio the sink hears: the short audio descriptors of its EDID as the
// endpoint advertises them, and whether packets flow. A DVI sink gets
// none; an HDMI stream carries the audio wherever the path sets it up; a
// DisplayPort stream carries it on the Display Core and on DCE 6's legacy
// path, the later legacy paths setting up no DisplayPort audio.
std::string expected_audio(const EngineFacts& e, const MonitorFacts& m, bool legacy, bool tmds) {
  if (tmds && !m.hdmi) return "none: DVI signalling";
  if (!*m.audio || (!tmds && legacy && !e.legacy_dp_audio)) return "none: the endpoint advertises no format";
  if (tmds && legacy && e.legacy_dp_audio && m.adaptor)
    return std::string(m.audio) + "; no packets: the endpoint is not connected for HDMI";
  return std::string(m.audio) + "; packets flow";
}

// The row of a monitor on a board's connector kind and path, from the
// facts alone.
MonitorExpect expected_monitor_row(const EngineFacts& e, const fx::BoardFacts& f) {
  const MonitorFacts& m = monitor_facts(f.monitor);
  const bool legacy = f.path == fx::BootPath::Legacy;
  MonitorExpect dark{"-", "-", "-", "-"};
  if (f.kind == "VGA") {
    if (!legacy) return dark;   // the Display Core drives no VGA connector
    return {std::to_string(m.modes[0].w) + "x" + std::to_string(m.modes[0].h) + "@" + std::to_string(m.modes[0].hz),
            "analog", "off", "none: no stream to the sink"};
  }
  const bool tmds = f.kind != "DP" || m.adaptor;
  if (f.monitor == sim::MonitorModel::NoEdid) {
    if (tmds) return dark;   // not connected
    // A DisplayPort sink without an EDID: the Display Core's fall-back
    // modes end at 640x480, the legacy path's at 1024x768.
    const Offered o = legacy ? Offered{1024, 768, 60, 65000, false} : Offered{640, 480, 60, 25175, false};
    return {std::to_string(o.w) + "x" + std::to_string(o.h) + "@60", dp_link(o.khz, e.dp_rate_khz), "off",
            expected_audio(e, m, legacy, false)};
  }
  for (const Offered& o : m.modes) {
    std::string link;
    if (!tmds) {
      link = dp_link(o.khz, e.dp_rate_khz);
      if (link.empty()) continue;
    } else if (!m.hdmi) {
      // DVI signalling, single link.
      if (o.khz > 165000) continue;
      link = "DVI " + mhz(o.khz);
    } else {
      // HDMI: the Display Core sends a 4:2:0-only code in 4:2:0 (where the
      // encoder carries it), else YCbCr 4:4:4 to a sink that lists it, else
      // RGB; the legacy path sends RGB only, up to 340 MHz.  Scrambling
      // above 340 MHz with the 1/40 clock ratio; at or below it where the
      // sink asks for it and the encoder has a scrambler.
      const bool y420 = o.only_420;
      if (legacy && (y420 || o.khz > 340000)) continue;
      const uint32_t rate = y420 ? o.khz / 2 : o.khz;
      if (!legacy && (rate > e.hdmi_max_khz || (y420 && !e.hdmi_420) || (!e.hdmi_6g && rate >= 300000))) continue;
      const bool high = rate > 340000;
      const bool scrambled = !legacy && e.scrambler && (high || m.lte_340);
      const char* format = legacy ? "RGB" : y420 ? "YCbCr 4:2:0" : m.ycbcr444 ? "YCbCr 4:4:4" : "RGB";
      link = "HDMI " + mhz(rate) + (scrambled ? ", scrambled" : "") + (high ? ", 1/40" : "") + ", 8 bpc " + format;
    }
    return {std::to_string(o.w) + "x" + std::to_string(o.h) + "@" + std::to_string(o.hz), link, expected_dsc(m, o),
            expected_audio(e, m, legacy, tmds)};
  }
  return dark;
}

class BoardMatrix : public ::testing::TestWithParam<fx::MatrixBoot> {};

TEST_P(BoardMatrix, shows_what_its_row_says) {
  const fx::MatrixBoot& b = GetParam();
  const std::string name = fx::boot_name(b);
  const auto row = table().find(name);
  ASSERT_NE(row, table().end()) << name << " has no row in tests/boards/expected.tsv: add one";
  fx::BootOptions opt;
  opt.draw = true;
  const fx::BootOutcome o = fx::boot_board(b, opt);
  ASSERT_FALSE(o.hung) << o.board;
  const std::string shown = fx::display_verdict(o);
  const std::string& want = row->second.display;
  const std::string at = "tests/boards/expected.tsv:" + std::to_string(row->second.line) + ": ";
  if (want == "lit")
    EXPECT_EQ(shown, want) << at << name << " falls back: " << fx::report_line(o) << "\n" << o.board;
  else if (o.lit())
    ADD_FAILURE() << at << name << " now lit: delete the reason (write \"lit\")";
  else
    EXPECT_EQ(shown, want) << at << name << " is dark for another reason: " << fx::report_line(o) << "\n" << o.board;
  if (want != "lit") {
    const DarkReason* reason = dark_reason_of(want);
    ASSERT_NE(reason, nullptr) << at << name << ": \"" << want << "\" is not a reason of the fixed list";
    EXPECT_TRUE(reason->fits(fx::board_facts(b))) << at << name << ": the board's facts do not give \"" << reason->text
                                                 << "\" (" << reason->giver << ")";
  }
  // The frame rate the monitor runs at, measured on the engine's raster.
  EXPECT_EQ(o.frame_rate, row->second.frame_rate) << at << name << " frame rate: " << fx::report_line(o);
  // A monitor row: the mode, the link, DSC and audio its facts give.
  const fx::BoardFacts facts = fx::board_facts(b);
  if (facts.monitor_row) {
    const EngineFacts* e = engine_of(name);
    ASSERT_NE(e, nullptr) << name << ": a monitor row's board without engine facts";
    const MonitorExpect want = expected_monitor_row(*e, facts);
    const std::string mode = o.desktop.empty() ? "-" : o.desktop.substr(0, o.desktop.find(' '));
    const std::string on = " (" + std::string(e->engine) + ", " + sim::monitor_model_name(b.monitor) + "): ";
    EXPECT_EQ(mode, want.mode) << name << on << fx::report_line(o);
    EXPECT_EQ(o.link, want.link) << name << on << fx::report_line(o);
    EXPECT_EQ(o.dsc, want.dsc) << name << on << fx::report_line(o);
    EXPECT_EQ(o.audio, want.audio) << name << on << fx::report_line(o);
    // No line of the boot tells of a time-out (a poll, an AUX or I2C
    // transaction, a register wait), logged at any level.
    std::stringstream board(o.board);
    for (std::string l; std::getline(board, l);)
      EXPECT_TRUE(l.find("timed out") == l.npos && l.find("Timeout") == l.npos && l.find("time-out") == l.npos &&
                  l.find("REG_WAIT timeout") == l.npos)
          << name << on << l;
    // A lit monitor runs at its mode's rate.
    if (want.mode != "-" && o.frame_rate != "-")
      EXPECT_EQ(std::lround(std::stod(o.frame_rate)), std::stol(want.mode.substr(want.mode.find('@') + 1)))
          << name << on << "frame rate " << o.frame_rate;
  }
  // A program's GPU submission.
  EXPECT_EQ(o.submission, row->second.submission) << at << name << " submission:\n" << o.board;
  // Its buffer moved out to GTT and back on every board whose GFX ring takes
  // its work, and on no other board tried.
  const bool gfx_done = o.submission == "done" || o.submission == "gfx done; no DMA ring";
  EXPECT_EQ(o.moves, gfx_done ? "done" : "-") << at << name << " buffer moves:\n" << o.board;
  // A program's drawing shows on every lit board with its own monitor, and
  // none is tried on a dark one or with another monitor of the catalogue.
  EXPECT_EQ(o.drawing, o.lit() && b.monitor == sim::MonitorModel::Fixture ? "done" : "-")
      << at << name << " drawing:\n" << o.board;
  // No register wait ends in its time-out but the known ones.
  std::vector<std::string> known;
  for (const KnownWaits& k : known_waits())
    if (name == k.boot) known = k.waits;
  EXPECT_EQ(o.reg_wait_timeouts, known) << name << (known.empty() ? ": a register wait timed out" : ": the known time-outs changed (update known_waits)");
  // No warning but the known ones, each with its reason
  // (tests/allowed_error_lines.h).
  {
    std::stringstream board(o.board);
    for (std::string l; std::getline(board, l);)
      if (l.rfind("WARNING: at ", 0) == 0)
        EXPECT_NE(orv_test::known_warning_reason(l), nullptr)
            << at << name << " warns with no reason named in tests/allowed_error_lines.h: " << l;
  }
  // No timed poll of the driver waits out its bound but those the row
  // names (each one the boot then spends in full, logged or not).
  EXPECT_EQ(o.polls_at_bound, row->second.polls_at_bound)
      << at << name << ": the polls that waited out their bound differ from the row's fifth column";
}

std::string param_name(const ::testing::TestParamInfo<fx::MatrixBoot>& i) { return fx::boot_name(i.param); }

INSTANTIATE_TEST_SUITE_P(Boots, BoardMatrix, ::testing::ValuesIn(fx::matrix_boots()), param_name);

// Every row of the table is a boot of the matrix (no row outlives its
// boot), and the table is well formed.
TEST(BoardMatrixTable, every_row_names_a_boot) {
  std::vector<std::string> problems;
  const auto& rows = table(&problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  std::map<std::string, bool> boots;
  for (const fx::MatrixBoot& b : fx::matrix_boots()) boots[fx::boot_name(b)] = true;
  for (const auto& r : rows) EXPECT_TRUE(boots.count(r.first)) << "line " << r.second.line << ": no boot " << r.first;
  EXPECT_EQ(rows.size(), boots.size());
}

// The boot and mode-set times come from when each line reached the debug
// board: a line gets the time of the write that began it, also when it is
// written in pieces or several lines come in one write.
TEST(BoardMatrixTimes, each_line_has_the_time_its_first_character_was_written) {
  orvtest::Machine m(sim::MachineConfig{});
  const uint64_t t0 = m.now_ns();
  m.run_kernel([] { SysMsgBoardStr("first\nsecond "); });
  m.run_for_ms(5);
  m.run_kernel([] { SysMsgBoardStr("still second\n\nfourth\n"); });
  const uint64_t t1 = m.now_ns();
  m.run_for_ms(3);
  m.run_kernel([] { SysMsgBoardStr("fifth"); });
  const std::vector<std::string> lines = m.board_lines();
  const std::vector<uint64_t> times = m.board_line_times();
  ASSERT_EQ(lines.size(), times.size());
  // The board holds the boot's own lines before these.
  ASSERT_GE(lines.size(), 5u);
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 4], "second still second");
  EXPECT_LE(times[n - 5], t0 + 1'000'000);
  EXPECT_EQ(times[n - 4], times[n - 5]);
  EXPECT_GE(times[n - 3], t0 + 5'000'000);
  EXPECT_EQ(times[n - 2], times[n - 3]);
  EXPECT_LE(times[n - 2], t1);
  EXPECT_GE(times[n - 1], times[n - 2] + 3'000'000);
}

// The table's dark rows against the boards' facts, without booting: each
// names a reason of the fixed list whose facts its board has, and each
// board whose facts give a reason has a row dark for it.
TEST(BoardMatrixTable, dark_rows_name_a_fixed_reason_that_their_boards_facts_give) {
  const auto& rows = table();
  for (const fx::MatrixBoot& b : fx::matrix_boots()) {
    const std::string name = fx::boot_name(b);
    const auto row = rows.find(name);
    if (row == rows.end()) continue;   // every_row_names_a_boot says so
    const fx::BoardFacts facts = fx::board_facts(b);
    const DarkReason* named = dark_reason_of(row->second.display);
    if (row->second.display != "lit")
      EXPECT_NE(named, nullptr) << "line " << row->second.line << ": " << name << ": \"" << row->second.display
                                << "\" is not a reason of the fixed list";
    for (const DarkReason& r : dark_reasons()) {
      if (r.fits(facts))
        EXPECT_EQ(named, &r) << "line " << row->second.line << ": " << name << " must be dark: " << r.text << " ("
                             << r.giver << ")";
      else if (named == &r)
        ADD_FAILURE() << "line " << row->second.line << ": " << name << ": its board's facts do not give \"" << r.text
                      << "\"";
    }
  }
}

// The monitor rows: every board of them has its engine's facts, and each
// has every built-in monitor on each connector kind of its board that the
// monitor fits, on each path of its chip.
TEST(BoardMatrixTable, monitor_rows_cover_each_generation_monitor_and_connector_kind) {
  for (const std::string& board : fx::monitor_row_boards())
    EXPECT_NE(engine_of(board + "_"), nullptr) << board << " has no engine facts";
  EXPECT_EQ(fx::monitor_row_boards().size(), sizeof kEngines / sizeof kEngines[0]);
  std::map<std::string, int> rows;   // "BOARD path kind monitor" -> boots
  std::map<std::string, int> kinds;  // "BOARD path kind" of the fixture's boots
  for (const fx::MatrixBoot& b : fx::matrix_boots()) {
    const fx::BoardFacts f = fx::board_facts(b);
    if (!f.monitor_row) continue;
    const std::string name = fx::boot_name(b);
    const std::string key = name.substr(0, name.find("_" + std::string(fx::path_name(b.path)) + "_")) + " " +
                            fx::path_name(b.path) + " " + b.kind;
    rows[key + " " + sim::monitor_model_name(b.monitor)]++;
    if (b.monitor == sim::MonitorModel::Fixture) kinds[key]++;
  }
  for (const auto& k : kinds)
    for (sim::MonitorModel m : sim::monitor_models()) {
      const std::string kind = k.first.substr(k.first.rfind(' ') + 1);
      EXPECT_EQ(rows[k.first + " " + sim::monitor_model_name(m)], fx::monitor_fits(m, kind) ? 1 : 0)
          << k.first << " " << sim::monitor_model_name(m);
    }
  // Zuvadiv's four kinds on both paths: the television and the UHD
  // monitor on HDMI, the 1280x1024 monitor on every kind.
  EXPECT_EQ(rows["ZUVADIV_6640 legacy HDMI tv"], 1);
  EXPECT_EQ(rows["ZUVADIV_6640 dc DVI tv"], 0);
  EXPECT_EQ(rows["ZUVADIV_6640 dc VGA sxga"], 1);
  EXPECT_EQ(rows["ZUVADIV_6640 legacy DP dpdsc"], 1);
}

// Every boot with known time-outs is a boot of the matrix.
TEST(BoardMatrixTable, known_waits_name_boots) {
  std::map<std::string, bool> boots;
  for (const fx::MatrixBoot& b : fx::matrix_boots()) boots[fx::boot_name(b)] = true;
  for (const KnownWaits& k : known_waits()) EXPECT_TRUE(boots.count(k.boot)) << k.boot << ": " << k.why;
}

// The matrix covers each chip type of the id table once at least, and each
// connector kind of a chip's board on each of its display paths with the
// fixture monitor.
TEST(BoardMatrixTable, covers_every_chip_path_and_connector_kind) {
  std::map<uint32_t, std::map<std::string, int>> kinds;   // chip -> "path/kind" -> boots
  for (const fx::MatrixBoot& b : fx::matrix_boots())
    if (b.memory_type < 0 && b.monitor == sim::MonitorModel::Fixture)
      kinds[b.chip][std::string(fx::path_name(b.path)) + "/" + b.kind]++;
  EXPECT_EQ(kinds.size(), size_t(orv::CHIP_LAST));
  // Zuvadiv: VGA, HDMI, DVI-I and DisplayPort, on the legacy block and the
  // Display Core; its DVI-I is listed twice (analog and digital) and booted once.
  const std::map<std::string, int> zuvadiv = {{"legacy/VGA", 1}, {"legacy/HDMI", 1}, {"legacy/DVI", 1},
                                              {"legacy/DP", 1},  {"dc/VGA", 1},      {"dc/HDMI", 1},
                                              {"dc/DVI", 1},     {"dc/DP", 1}};
  EXPECT_EQ(kinds[orv::CHIP_ZUVADIV], zuvadiv);
  // A chip without a display engine boots once.
  EXPECT_EQ(kinds[orv::CHIP_DAZEVO], (std::map<std::string, int>{{"none/-", 1}}));
  // The DCN 2.0 board: the Display Core only.
  EXPECT_EQ(kinds[orv::CHIP_ZIZA10], (std::map<std::string, int>{{"dc/HDMI", 1}, {"dc/DP", 1}}));
}

// The memory boards: a GDDR5 and a DDR3 board of each legacy family, each
// naming its memory where the device reports its VRAM.
TEST(BoardMatrixMemory, each_legacy_family_has_a_gddr5_and_a_ddr3_board_that_name_their_memory) {
  std::map<std::string, std::vector<std::string>> by_family;   // family -> memory names
  for (const fx::MatrixBoot& b : fx::matrix_boots()) {
    if (b.memory_type < 0) continue;
    const std::string name = fx::boot_name(b);
    const bool gddr5 = b.memory_type == 0x5;
    ASSERT_TRUE(gddr5 || b.memory_type == 0xB) << name;
    by_family[fx::family_name(b.chip)].push_back(gddr5 ? "GDDR5" : "DDR3");
    fx::BootOptions opt;
    opt.submit = false;
    const fx::BootOutcome o = fx::boot_board(b, opt);
    ASSERT_FALSE(o.hung) << name;
    const std::string want = gddr5 ? "bits GDDR5" : "bits DDR3";
    size_t lines = 0, named = 0;
    for (std::stringstream in(o.board); !in.eof();) {
      std::string l;
      std::getline(in, l);
      if (l.find("[drm] RAM width ") == std::string::npos) continue;
      ++lines;
      named += l.size() >= want.size() && l.compare(l.size() - want.size(), want.size(), want) == 0;
    }
    EXPECT_EQ(lines, 1u) << name << "\n" << o.board;
    EXPECT_EQ(named, 1u) << name << ": want \"" << want << "\"\n" << o.board;
  }
  const std::vector<std::string> both = {"GDDR5", "DDR3"};
  EXPECT_EQ(by_family, (std::map<std::string, std::vector<std::string>>{{"SI", both}, {"CIK", both}, {"VI", both}}));
}

}  // namespace
