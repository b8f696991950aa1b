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
// row names that poll.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "runtime/os/orvaleos.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/machine.h"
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
  // A program's GPU submission.
  EXPECT_EQ(o.submission, row->second.submission) << at << name << " submission:\n" << o.board;
  // Its buffer moved out to GTT and back on every board whose GFX ring takes
  // its work, and on no other board tried.
  const bool gfx_done = o.submission == "done" || o.submission == "gfx done; no DMA ring";
  EXPECT_EQ(o.moves, gfx_done ? "done" : "-") << at << name << " buffer moves:\n" << o.board;
  // A program's drawing shows on every lit monitor, and none is tried on a dark one.
  EXPECT_EQ(o.drawing, o.lit() ? "done" : "-") << at << name << " drawing:\n" << o.board;
  // No register wait ends in its time-out but the known ones.
  std::vector<std::string> known;
  for (const KnownWaits& k : known_waits())
    if (name == k.boot) known = k.waits;
  EXPECT_EQ(o.reg_wait_timeouts, known) << name << (known.empty() ? ": a register wait timed out" : ": the known time-outs changed (update known_waits)");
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

// Every boot with known time-outs is a boot of the matrix.
TEST(BoardMatrixTable, known_waits_name_boots) {
  std::map<std::string, bool> boots;
  for (const fx::MatrixBoot& b : fx::matrix_boots()) boots[fx::boot_name(b)] = true;
  for (const KnownWaits& k : known_waits()) EXPECT_TRUE(boots.count(k.boot)) << k.boot << ": " << k.why;
}

// The matrix covers each chip type of the id table once at least, and each
// connector kind of a chip's board on each of its display paths.
TEST(BoardMatrixTable, covers_every_chip_path_and_connector_kind) {
  std::map<uint32_t, std::map<std::string, int>> kinds;   // chip -> "path/kind" -> boots
  for (const fx::MatrixBoot& b : fx::matrix_boots())
    if (b.memory_type < 0) kinds[b.chip][std::string(fx::path_name(b.path)) + "/" + b.kind]++;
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
