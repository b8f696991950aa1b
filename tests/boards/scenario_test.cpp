// The board matrix's scenario rows as a scenario test: each row (monitors
// on a board's connectors, then plugs, unplugs, swaps and mode requests
// after start-up) boots the simulated machine and must show what
// tests/boards/scenarios.tsv says: every monitor's picture (pixel-exact
// against the kernel's framebuffer at a mode its own EDID offers, or dark
// and why), the virtual time of each commit, the time-out lines and code
// 2's answers.  No row may show a time-out, a picture that differs from the
// framebuffer, or a monitor driven at a timing its EDID does not offer.
//
// Then the hot-plug interrupt of every display generation, and ten plug and
// unplug cycles (each with a mode request), ten pairs of mode changes,
// twenty hot-plug storms and a mode request failed at each of its
// allocations in turn, which must leave no memory and no connector behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_suspend.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_dp_helper.h"
#include "include/drm/drm_device.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/orvaleos.h"
#include "sim/display/dp_mst_branch.h"
#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/program_submission.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"

namespace sim::fixtures {
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
}  // namespace sim::fixtures

namespace {

namespace fx = sim::fixtures;

struct ScenarioRow {
  std::string line;
  int number = 0;
};

const std::map<std::string, ScenarioRow>& scenario_table(std::vector<std::string>* problems = nullptr) {
  static std::vector<std::string> found;
  static const std::map<std::string, ScenarioRow> m = [] {
    std::map<std::string, ScenarioRow> r;
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/boards/scenarios.tsv");
    if (!in) found.push_back("tests/boards/scenarios.tsv cannot be read");
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      if (text.empty() || text[0] == '#') continue;
      const std::string name = text.substr(0, text.find('\t'));
      if (!r.emplace(name, ScenarioRow{text, n}).second) found.push_back("line " + std::to_string(n) + ": " + name + " twice");
    }
    return r;
  }();
  if (problems) *problems = found;
  return m;
}

class ScenarioRows : public ::testing::TestWithParam<fx::Scenario> {};

TEST_P(ScenarioRows, shows_what_its_row_says) {
  const fx::Scenario& s = GetParam();
  const auto row = scenario_table().find(s.name);
  ASSERT_NE(row, scenario_table().end()) << s.name << " has no row in tests/boards/scenarios.tsv";
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  const std::string line = fx::scenario_line(s, o);
  EXPECT_EQ(line, row->second.line) << "tests/boards/scenarios.tsv:" << row->second.number << " (replay: "
                                    << fx::scenario_command(s) << ")\n"
                                    << o.boot.board;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{}) << s.name;
  for (const std::string& w : o.warnings)
    EXPECT_NE(orv_test::known_warning_reason(w), nullptr) << s.name << ": " << w << " is given for no known reason";
  for (const fx::ScreenView& v : o.screens) {
    if (!v.lit) continue;
    EXPECT_TRUE(v.offered) << s.name << ": " << v.connector << " " << v.verdict();
    EXPECT_TRUE(v.exact) << s.name << ": " << v.connector << " " << v.verdict();
  }
  // At most one monitor shows the desktop (the hand-over's, then code 2's
  // choice); every other stays dark.
  int lit = 0;
  for (const fx::ScreenView& v : o.screens) lit += v.lit;
  EXPECT_LE(lit, 1) << line;
}

std::string scenario_param_name(const ::testing::TestParamInfo<fx::Scenario>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Rows, ScenarioRows, ::testing::ValuesIn(fx::scenario_rows()), scenario_param_name);

TEST(ScenarioTable, every_row_names_a_scenario) {
  std::vector<std::string> problems;
  const auto& r = scenario_table(&problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  std::map<std::string, bool> names;
  for (const fx::Scenario& s : fx::scenario_rows()) names[s.name] = true;
  for (const auto& x : r) EXPECT_TRUE(names.count(x.first)) << "line " << x.second.number << ": no scenario " << x.first;
  EXPECT_EQ(r.size(), names.size());
}

// A story costs the same wherever the kernel range puts what it hands out.
// The sanitizer build's kernel base, its larger host stacks and its smaller
// device windows move every range the driver is given, and with them how many
// page tables the model makes; the row that once ended 0.1 ms apart between
// the plain and the sanitizer build runs with the ranges where they fall and
// again with free space left below each (ORV_SIM_KERNEL_SPREAD).  Its costed
// story (ORV_SIM_COST_TRACE: every hand-off and interrupt delivery with its
// virtual time and service count, every frame handed out), its row, its board
// and when each board line came must be the same.
TEST(ScenarioLayout, a_story_costs_the_same_wherever_the_kernel_ranges_lie) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_scenario("ZOROV_694C_legacy_DP_hdmi_dp2_after_dp144", &s));
  struct Run {
    std::string line, board, costs;
    std::vector<uint64_t> times;
    uint32_t tables = 0;
  };
  const std::string trace = ::testing::TempDir() + "scenario_layout_costs." + std::to_string(getpid());
  auto run = [&](const char* spread) {
    Run r;
    s.inspect = [&r](sim::Machine& m, sim::Gpu&) {
      r.board = m.board();
      r.times = m.board_line_times();
      r.tables = m.page_table_pages();
    };
    setenv("ORV_SIM_COST_TRACE", trace.c_str(), 1);
    if (spread) setenv("ORV_SIM_KERNEL_SPREAD", spread, 1);
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    unsetenv("ORV_SIM_COST_TRACE");
    unsetenv("ORV_SIM_KERNEL_SPREAD");
    r.line = fx::scenario_line(s, o);
    std::ifstream in(trace);
    r.costs.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(trace.c_str());
    return r;
  };
  const Run packed = run(nullptr);
  ASSERT_FALSE(packed.costs.empty()) << "no cost trace was written";
  // Odd sizes, so that ranges cross 4 MB lines (a page table each) where they did not.
  for (const char* spread : {"0x1000", "0x43000"}) {
    const Run spread_out = run(spread);
    EXPECT_EQ(spread_out.line, packed.line) << spread;
    EXPECT_EQ(spread_out.board, packed.board) << spread;
    EXPECT_EQ(spread_out.times, packed.times) << spread;
    if (std::string(spread) == "0x43000")
      EXPECT_GT(spread_out.tables, packed.tables) << "the ranges spread apart should need more page tables";
    // The first line that differs ("s FROM TO NS SERVICES", "i LINE TO ...",
    // "f FRAME PAGES ..."), not the megabytes around it.
    if (spread_out.costs != packed.costs) {
      std::istringstream a(packed.costs), b(spread_out.costs);
      std::string la, lb;
      int n = 1;
      while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++n;
      ADD_FAILURE() << "spread " << spread << ": the costed story differs from line " << n << ": \"" << la
                    << "\" packed, \"" << lb << "\" spread";
    }
  }
}

// The command line's scenario forms, and what each refuses.
TEST(ScenarioCommandLine, parses_plugs_and_events_and_refuses_malformed_ones) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case events[] = {{"100:plug:DP-1=sxga", true},   {"100:plug:DP-1", true},      {"0:unplug:HDMI-A-1", true},
                         {"5:swap:HDMI-A-1=fhd", true},  {"5:swap:HDMI-A-1", false},   {"9:mode:1280x1024@60", true},
                         {"9:mode:1280x1024", true},     {"9:mode:1280", false},       {"x:plug:DP-1", false},
                         {"100:plug:DP-1=vga", false},   {"100:jump:DP-1", false},     {"100", false},
                         {"100:unplug:DP-1=fhd", false}, {"100:plug:=fhd", false},
                         {"300:plug:DP-1=hub:fhd,sxga", true}, {"300:plug:DP-1=hub:fhd,sxga,fhd", true},
                         {"300:plug:DP-1.2=hub:fhd", false},    {"300:plug:HDMI-A-1=hub:fhd", false},
                         {"300:plug:DP-1=hub:", false},         {"300:plug:DP-1=hub:fhd,vga", false},
                         {"300:plug:DP-1=hub:fhd,fhd,fhd,fhd,fhd", false},
                         // Times: decimal milliseconds, no sign, at most ten minutes.
                         {"-5:unplug:HDMI-A-1", false}, {"+5:unplug:HDMI-A-1", false}, {"0x10:unplug:HDMI-A-1", false},
                         {" 5:unplug:HDMI-A-1", false}, {"600000:unplug:HDMI-A-1", true},
                         {"600001:unplug:HDMI-A-1", false}, {"99999999:unplug:HDMI-A-1", false},
                         {"18446744073709551611:unplug:HDMI-A-1", false},
                         // Hub ports: 1 to 15, decimal.
                         {"5:unplug:DP-1.0", false}, {"5:unplug:DP-1.-1", false}, {"5:unplug:DP-1.16", false},
                         {"5:swap:DP-1.2=sxga", true}, {"5:swap:DP-1.0=sxga", false}, {"5:swap:DP-1.2", false},
                         // A hang on a ring, a sleep of 1 ms to ten minutes.
                         {"100:hang", true}, {"100:hang:gfx", true}, {"100:hang:compute", true},
                         {"100:hang:sdma", true}, {"100:hang:vcn", false}, {"100:hang:", false},
                         {"100:sleep", true}, {"100:sleep:2000", true}, {"100:sleep:600000", true},
                         {"100:sleep:600001", false}, {"100:sleep:0", false}, {"100:sleep:-5", false},
                         {"100:sleep:", false}, {"100:sleep:1s", false}, {"100:nap", false}, {"hang", false}};
  for (const Case& c : events) {
    fx::ScenarioEvent e;
    std::string why;
    EXPECT_EQ(fx::parse_event(c.text, &e, &why), c.ok) << c.text << ": " << why;
    if (c.ok) EXPECT_EQ(fx::parse_event(fx::event_text(e), &e, &why), true) << fx::event_text(e);
  }
  fx::ScenarioEvent e;
  std::string why;
  // "010" is ten milliseconds, not eight.
  ASSERT_TRUE(fx::parse_event("010:unplug:HDMI-A-1", &e, &why));
  EXPECT_EQ(e.at_ms, 10u);
  ASSERT_TRUE(fx::parse_event("250:mode:1280x1024@60", &e, &why));
  EXPECT_EQ(e.at_ms, 250u);
  EXPECT_EQ(e.width, 1280u);
  EXPECT_EQ(e.height, 1024u);
  EXPECT_EQ(e.refresh, 60u);
  // A hub plugged after start-up: the connector, its monitors in port
  // order, and the same text back.
  ASSERT_TRUE(fx::parse_event("300:plug:DP-2=hub:sxga,fhd", &e, &why)) << why;
  EXPECT_EQ(e.kind, fx::ScenarioEvent::Kind::Plug);
  EXPECT_EQ(e.connector, "DP-2");
  EXPECT_EQ(e.port, 0);
  EXPECT_EQ(e.hub, (std::vector<sim::MonitorModel>{sim::MonitorModel::Sxga, sim::MonitorModel::Fixture}));
  EXPECT_EQ(fx::event_text(e), "300:plug:DP-2=hub:sxga,fhd");
  // A plain plug after it carries no hub.
  ASSERT_TRUE(fx::parse_event("400:plug:DP-2=fhd", &e, &why));
  EXPECT_TRUE(e.hub.empty());
  // A swap on a hub's port names the connector and the port.
  ASSERT_TRUE(fx::parse_event("500:swap:DP-1.2=tv", &e, &why)) << why;
  EXPECT_EQ(e.kind, fx::ScenarioEvent::Kind::Swap);
  EXPECT_EQ(e.connector, "DP-1");
  EXPECT_EQ(e.port, 2);
  EXPECT_EQ(e.monitor, sim::MonitorModel::HdmiTv);
  EXPECT_EQ(fx::event_text(e), "500:swap:DP-1.2=tv");
  // A hang's ring and a sleep's length, their defaults written out.
  const struct {
    const char* text;
    fx::ScenarioEvent::Kind kind;
    uint32_t ring;
    uint64_t sleep_ms;
    const char* back;
  } timed[] = {{"100:hang", fx::ScenarioEvent::Kind::Hang, sim::fixtures::kIpGfx, 1000, "100:hang:gfx"},
               {"100:hang:compute", fx::ScenarioEvent::Kind::Hang, sim::fixtures::kIpCompute, 1000, "100:hang:compute"},
               {"100:hang:sdma", fx::ScenarioEvent::Kind::Hang, sim::fixtures::kIpDma, 1000, "100:hang:sdma"},
               {"100:sleep", fx::ScenarioEvent::Kind::Sleep, 0, 1000, "100:sleep:1000"},
               {"100:sleep:2500", fx::ScenarioEvent::Kind::Sleep, 0, 2500, "100:sleep:2500"}};
  for (const auto& t : timed) {
    fx::ScenarioEvent x;
    ASSERT_TRUE(fx::parse_event(t.text, &x, &why)) << t.text << ": " << why;
    EXPECT_EQ(x.kind, t.kind) << t.text;
    if (t.kind == fx::ScenarioEvent::Kind::Hang) EXPECT_EQ(x.ring, t.ring) << t.text;
    else EXPECT_EQ(x.sleep_ms, t.sleep_ms) << t.text;
    EXPECT_EQ(fx::event_text(x), t.back);
  }
  fx::ScenarioPlug p;
  ASSERT_TRUE(fx::parse_plug("DVI-I-1=sxga", &p, &why));
  EXPECT_EQ(p.connector, "DVI-I-1");
  EXPECT_EQ(p.monitor, sim::MonitorModel::Sxga);
}

// Events that cannot happen in their order are refused before the boot:
// a hub port beyond the hub, an unplug or swap of an empty connector, a
// plug into a taken one.  Every scenario row passes the same check.
TEST(ScenarioCommandLine, refuses_events_that_cannot_happen) {
  struct Case {
    std::vector<const char*> plugs, events;
    const char* fault;   // "" : the scenario can happen
  };
  const Case cases[] = {
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1.2"}, ""},
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1.7"}, "has ports 1 to 2"},
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1.1", "200:unplug:DP-1.1"}, "nothing on DP-1.1"},
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1.1", "200:plug:DP-1.1=sxga"}, ""},
      {{"DP-1=hub:fhd,sxga"}, {"100:plug:DP-1.2=fhd"}, "holds a monitor"},
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1", "200:unplug:DP-1.1"}, "no hub on DP-1"},
      {{"HDMI-A-1"}, {"100:unplug:DP-1"}, "nothing on DP-1"},
      {{"HDMI-A-1"}, {"100:swap:DP-1=fhd"}, "nothing on DP-1 to swap"},
      {{"HDMI-A-1"}, {"100:plug:HDMI-A-1=sxga"}, "not free"},
      {{"HDMI-A-1"}, {"100:unplug:HDMI-A-1", "200:plug:HDMI-A-1=sxga"}, ""},
      {{"HDMI-A-1"}, {"100:plug:DP-1=hub:fhd", "50:unplug:DP-1.1"}, "no hub on DP-1"},   // in time order
      {{"HDMI-A-1"}, {"100:plug:DP-1=hub:fhd", "150:unplug:DP-1.1"}, ""},
      {{"HDMI-A-1"}, {"100:mode:1280x1024"}, ""},
      // A swap on a hub's port finds a monitor there; the port keeps one.
      {{"DP-1=hub:fhd,sxga"}, {"100:swap:DP-1.2=fhd", "200:swap:DP-1.2=sxga"}, ""},
      {{"DP-1=hub:fhd,sxga"}, {"100:unplug:DP-1.2", "200:swap:DP-1.2=fhd"}, "nothing on DP-1.2 to swap"},
      {{"DP-1=hub:fhd"}, {"100:swap:DP-1.2=fhd"}, "has ports 1 to 1"},
      {{"HDMI-A-1"}, {"100:swap:DP-1.1=fhd"}, "no hub on DP-1"},
      // While the machine sleeps its programs are frozen: no request, job
      // or second sleep until it wakes; cables may move.
      {{"HDMI-A-1"}, {"100:sleep:1000", "600:plug:DP-1=sxga", "1100:mode:1280x1024"}, ""},
      {{"HDMI-A-1"}, {"100:sleep:1000", "600:mode:1280x1024"}, "sleeps from 100 to 1100 ms"},
      {{"HDMI-A-1"}, {"100:sleep:1000", "1099:hang"}, "sleeps from 100 to 1100 ms"},
      {{"HDMI-A-1"}, {"100:sleep", "500:sleep"}, "sleeps from 100 to 1100 ms"},
      {{"HDMI-A-1"}, {"100:hang", "200:sleep", "1300:hang:sdma"}, ""},
  };
  for (const Case& c : cases) {
    fx::Scenario s;
    std::string why;
    for (const char* t : c.plugs) {
      s.plugs.emplace_back();
      ASSERT_TRUE(fx::parse_plug(t, &s.plugs.back(), &why)) << t << ": " << why;
    }
    for (const char* t : c.events) {
      s.events.emplace_back();
      ASSERT_TRUE(fx::parse_event(t, &s.events.back(), &why)) << t << ": " << why;
    }
    why.clear();
    const bool ok = fx::check_scenario(s, &why);
    EXPECT_EQ(ok, !*c.fault) << c.events.front() << ": " << why;
    if (*c.fault) EXPECT_NE(why.find(c.fault), std::string::npos) << why;
  }
  for (const fx::Scenario& s : fx::scenario_rows()) {
    std::string why;
    EXPECT_TRUE(fx::check_scenario(s, &why)) << s.name << ": " << why;
  }
}

// A hang event on each ring kind: the job never ends by itself, the
// scheduler's time-out and the recovery the setting asks for answer the
// program's wait (cancelled, its context guilty) and a job on the same ring
// completes afterwards; with recovery off the job never ends and the run
// still ends at its bound, saying so.  On an SI, a VI and a DCN 2.0 board
// (the SI copy engine, the VI one, the later one).
TEST(ScenarioHang, each_ring_hangs_and_recovers_as_the_setting_says) {
  const struct {
    const char* board;
    const char* ring;
    int recovery;
    const char* outcome;
  } cases[] = {
      {"VEZIZU_6780_legacy_HDMI", "gfx", 1, "hang gfx: wait -125, guilty; the next job completes"},
      {"VEZIZU_6780_legacy_HDMI", "compute", 1, "hang compute: wait -125, guilty; the next job completes"},
      {"VEZIZU_6780_legacy_HDMI", "sdma", 1, "hang sdma: wait -125, guilty; the next job completes"},
      {"VIVUR_6920_dc_HDMI", "sdma", 1, "hang sdma: wait -125, guilty; the next job completes"},
      {"ZIZA10_7310_dc_HDMI", "gfx", 1, "hang gfx: wait -125, guilty; the next job completes"},
      {"ZIZA10_7310_dc_HDMI", "compute", 1, "hang compute: wait -125, guilty; the next job completes"},
      {"ZIZA10_7310_dc_HDMI", "sdma", 1, "hang sdma: wait -125, guilty; the next job completes"},
      {"ZIZA10_7310_dc_HDMI", "gfx", 0, "hang gfx: the job never ended: its program still waits"},
  };
  for (const auto& c : cases) {
    fx::Scenario s;
    ASSERT_TRUE(fx::find_boot(c.board, &s.boot)) << c.board;
    std::string why;
    s.plugs.emplace_back();
    ASSERT_TRUE(fx::parse_plug("HDMI-A-1=fhd", &s.plugs.back(), &why));
    s.events.emplace_back();
    ASSERT_TRUE(fx::parse_event(std::string("200:hang:") + c.ring, &s.events.back(), &why)) << why;
    s.gpu_recovery = c.recovery;
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    const std::string replay = std::string(c.board) + " (replay: " + fx::scenario_command(s) + ")";
    ASSERT_FALSE(o.boot.hung) << replay;
    EXPECT_EQ(o.hangs_sleeps, std::vector<std::string>{c.outcome}) << replay;
    const std::vector<std::string> never = {"scenario: the program of \"200:hang:gfx\" has not ended 60 s after the "
                                            "last event and 120 s after its hang"};
    EXPECT_EQ(o.timeouts, c.recovery ? std::vector<std::string>{} : never) << replay;
    // The desktop stays on its monitor through the reset.
    ASSERT_EQ(o.screens.size(), 1u) << replay;
    EXPECT_EQ(o.screens[0].verdict(), "1920x1080 exact") << replay;
  }
}

// A desktop the Display Core scales onto a monitor's larger native mode
// (1280x720 letterboxed on the 1280x1024 monitor) is "scaled", not
// "differs"; the same desktop at a mode the monitor offers is "exact".
TEST(ScenarioVerdict, a_desktop_scaled_onto_the_monitors_mode_is_scaled) {
  for (const auto& [mode, verdict] : {std::pair<const char*, const char*>{"100:mode:1280x720", "1280x1024 scaled"},
                                      {"100:mode:800x600", "800x600 exact"}}) {
    fx::Scenario s;
    ASSERT_TRUE(fx::find_boot("ZIZA10_7310_dc_HDMI", &s.boot));
    std::string why;
    s.plugs.emplace_back();
    ASSERT_TRUE(fx::parse_plug("HDMI-A-1=sxga", &s.plugs.back(), &why));
    s.events.emplace_back();
    ASSERT_TRUE(fx::parse_event(mode, &s.events.back(), &why));
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    ASSERT_EQ(o.screens.size(), 1u) << mode;
    EXPECT_EQ(o.screens[0].verdict(), verdict) << mode;
  }
}

// The report writers: the line, its header and the JSON object come from
// one list of named columns, so each has every column; the JSON escapes
// what a value may hold (a quote, a backslash, a tab).
TEST(ReportWriters, line_header_and_json_carry_the_same_columns) {
  fx::BootOutcome o;
  const std::vector<fx::ReportField> f = fx::report_fields(o);
  const auto count = [](const std::string& t, char c) { return std::count(t.begin(), t.end(), c); };
  EXPECT_EQ(count(fx::report_line(o), '\t'), long(f.size()) - 1);
  EXPECT_EQ(count(fx::fields_header(f), '\t'), long(f.size()) - 1);
  EXPECT_EQ(fx::report_line(o), fx::fields_line(f));
  for (size_t i = 0; i < f.size(); ++i)
    for (size_t j = i + 1; j < f.size(); ++j) EXPECT_NE(f[i].name, f[j].name);
  EXPECT_EQ(fx::fields_json({{"a", "x\"y"}, {"b", "c:\\d\te\n"}}), "{\"a\": \"x\\\"y\", \"b\": \"c:\\\\d\\u0009e\\u000a\"}");
  EXPECT_EQ(fx::fields_json({}), "{}");
  fx::Scenario s;
  s.name = "row";
  const std::vector<fx::ReportField> sf = fx::scenario_fields(s, fx::ScenarioOutcome{});
  EXPECT_EQ(fx::fields_line(sf), fx::scenario_line(s, fx::ScenarioOutcome{}));
  EXPECT_EQ(fx::fields_header(sf), "name\tdesktop\tmonitors\tcommits_ms\ttimeouts\tmode_answers\thangs_sleeps");
}

// A matrix row for a live test: its boot, its connector, and boot options
// that leave out the program's submissions and run 50 ms after the entry.
struct LiveRow {
  fx::MatrixBoot b;
  sim::BoardConnector c;
  fx::BootOptions o;
  bool found = false;
  explicit LiveRow(const char* name) {
    found = fx::find_boot(name, &b) && sim::find_board_connector(b.chip, b.connector, &c);
    o.submit = false;
    o.ms = 50;
  }
};

// A monitor pulled from and put back into the desktop's connector raises
// the pin's hot-plug interrupt each time, on every display generation and
// both paths: the driver's pin then waits for the other direction.
class HotPlugInterrupt : public ::testing::TestWithParam<const char*> {};

TEST_P(HotPlugInterrupt, unplug_and_plug_each_raise_the_pins_interrupt) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  const sim::BoardConnector& c = row.c;
  fx::BootOptions& o = row.o;
  std::vector<uint32_t> counts;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
    sim::unplug_monitor(gpu, c.name);
    m.run_for_ms(200);
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
    sim::plug_monitor(gpu, c.name, sim::MonitorModel::Sxga);
    m.run_for_ms(200);
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_TRUE(out.lit()) << out.dark;
  EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1, 2})) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Generations, HotPlugInterrupt,
                         ::testing::Values("VEZIZU_6780_legacy_HDMI", "VEZIZU_6780_dc_HDMI", "ZUVADIV_6640_legacy_HDMI",
                                           "ZUVADIV_6640_dc_HDMI", "VIVUR_6920_legacy_HDMI", "VIVUR_6920_dc_HDMI",
                                           "ZOROV_694C_dc_HDMI", "ZEDA10_6860_dc_HDMI", "DADED_15DD_dc_HDMI",
                                           "ZIZA10_7310_dc_HDMI", "VAZEZI_15E7_dc_HDMI", "ZIZA12_7360_dc_HDMI",
                                           "VEROZUD_163F_dc_HDMI", "DARA_ZUDIVEVO_73C0_dc_HDMI",
                                           "DORIV_UROV_7420_dc_HDMI", "VEZUDO_DURO_164D_dc_HDMI"));

// A DisplayPort monitor whose link drops asks for attention with a short
// pulse: the engine raises the pin's short-pulse interrupt and the display
// manager trains the link again (one more training), on each generation's
// Display Core.  Without a loss the pulse trains nothing.
class ShortPulse : public ::testing::TestWithParam<const char*> {};

TEST_P(ShortPulse, a_lost_link_is_trained_again_after_the_sinks_short_pulse) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  const sim::BoardConnector& c = row.c;
  fx::BootOptions& o = row.o;
  size_t trainings0 = 0, trainings1 = 0, trainings2 = 0;
  uint32_t pulses = 0;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    sim::DpSink* rx = gpu.dp_receiver(size_t(c.ddc_line));
    ASSERT_NE(rx, nullptr);
    trainings0 = rx->training_summary().size();
    gpu.hpd_short_pulse(c.hpd_pin);   // nothing lost
    m.run_for_ms(100);
    trainings1 = rx->training_summary().size();
    for (uint32_t a = 0x202; a <= 0x204; ++a) rx->dpcd[a] = 0;   // lanes and alignment lost
    gpu.hpd_short_pulse(c.hpd_pin);
    m.run_for_ms(300);
    trainings2 = rx->training_summary().size();
    pulses = gpu.hpd_rx_interrupts(c.hpd_pin);
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_TRUE(out.lit()) << out.dark;
  EXPECT_EQ(pulses, 2u);
  EXPECT_GT(trainings0, 0u);
  EXPECT_EQ(trainings1, trainings0);
  EXPECT_EQ(trainings2, trainings0 + 1);
}

INSTANTIATE_TEST_SUITE_P(Generations, ShortPulse,
                         ::testing::Values("VIVUR_6920_dc_DP", "ZEDA10_6860_dc_DP", "DADED_15DD_dc_DP",
                                           "ZIZA10_7310_dc_DP", "ZIZA12_7360_dc_DP", "VEZUDO_DURO_164D_dc_DP"));

// A pin only interrupts for the change its polarity waits for: with the
// polarity turned to "connection" while the monitor is in, pulling it
// raises nothing, and putting it back does (DCN 2.0 pins).
TEST(HotPlugPolarity, a_change_the_polarity_does_not_wait_for_raises_nothing) {
  LiveRow row("ZIZA10_7310_dc_HDMI");
  ASSERT_TRUE(row.found) << "ZIZA10_7310_dc_HDMI";
  fx::MatrixBoot& b = row.b;
  const sim::BoardConnector& c = row.c;
  fx::BootOptions& o = row.o;
  std::vector<uint32_t> counts;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    namespace g = orv::regs::dcn20_gpio;
    const uint32_t control = 4 * (g::mmDC_HPD1_INT_CONTROL + 8 * uint32_t(c.hpd_pin));
    gpu.regs().poke(control, gpu.regs().peek(control) | orv::regs::dc_irq::HPD_INT_POLARITY);
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
    gpu.set_hpd(c.hpd_pin, false);
    m.run_for_ms(100);
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
    gpu.set_hpd(c.hpd_pin, true);
    m.run_for_ms(100);
    counts.push_back(gpu.hpd_interrupts(c.hpd_pin));
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_TRUE(out.lit()) << out.dark;
  EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 1}));
}

// Every CRTC's (OTG's) picture on the GPU's scanout model.
std::vector<sim::ScanoutPicture> pictures(sim::Gpu& gpu) {
  std::vector<sim::ScanoutPicture> v;
  for (int c = 0; c < 6; ++c) {
    if (sim::DceScanout* s = gpu.dce_scanout()) v.push_back(s->render(c));
    else if (sim::Dce12Model* s = gpu.dce12()) v.push_back(s->render(c));
    else if (sim::Dcn20Scanout* s = gpu.dcn20_scanout()) v.push_back(s->render(c));
  }
  return v;
}

// The legacy path's DisplayPort detection with the pin low asks the
// receiver for its DPCD: a monitor pulled from the connector takes its
// receiver along, so the read finds nothing and the connector is
// disconnected.  On every legacy-path board with a DisplayPort connector:
// the desktop's DP monitor pulled, a monitor plugged on another connector,
// then a program's mode request (a size other than the desktop's) moves
// the desktop there, and the DP connector is disconnected and dark.
std::vector<std::string> legacy_dp_boots() {
  std::vector<std::string> v;
  for (const fx::MatrixBoot& b : fx::matrix_boots())
    if (b.path == fx::BootPath::Legacy && b.kind == "DP" && b.monitor == sim::MonitorModel::Fixture)
      v.push_back(fx::boot_name(b));
  return v;
}

class LegacyDpUnplug : public ::testing::TestWithParam<std::string> {};

TEST_P(LegacyDpUnplug, the_desktop_moves_to_the_plugged_monitor_and_the_pulled_one_is_disconnected) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(GetParam(), &s.boot));
  const std::string dp = s.boot.connector;
  sim::BoardConnector dpc;
  ASSERT_TRUE(sim::find_board_connector(s.boot.chip, dp, &dpc));
  // Another connector with a hot-plug pin, a non-DP one where there is.
  std::string other;
  for (const sim::BoardConnector& c : sim::board_connectors(s.boot.chip)) {
    if (!c.digital || c.hpd_pin < 0 || c.name == dp || !c.name.rfind("eDP", 0) || !c.name.rfind("LVDS", 0)) continue;
    if (other.empty() || (!other.rfind("DP-", 0) && c.name.rfind("DP-", 0))) other = c.name;
  }
  ASSERT_FALSE(other.empty()) << GetParam();
  s.plugs = {{dp, sim::MonitorModel::Fixture}};
  s.events = {{100, fx::ScenarioEvent::Kind::Unplug, dp},
              {300, fx::ScenarioEvent::Kind::Plug, other, sim::MonitorModel::Sxga},
              {700, fx::ScenarioEvent::Kind::Mode, "", sim::MonitorModel::Fixture, 1280, 1024, 60}};
  int status = -1;
  std::vector<std::string> lit_on_dp;
  s.inspect = [&](sim::Machine& m, sim::Gpu& gpu) {
    m.run_kernel([&] {
      orv::drm_device* dev = fx::bound_drm_device();
      if (!dev) return;
      orv::drm_connector_list_iter it;
      orv::drm_connector* c;
      orv::drm_connector_list_iter_begin(dev, &it);
      drm_for_each_connector_iter(c, &it) {
        if (dp == c->name) status = c->status;
      }
      orv::drm_connector_list_iter_end(&it);
    });
    for (const sim::ScanoutPicture& pic : pictures(gpu))
      if (pic.lit() && pic.pin == dpc.hpd_pin) lit_on_dp.push_back("CRTC " + std::to_string(pic.crtc));
  };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  const std::string replay = " (replay: " + fx::scenario_command(s) + ")";
  EXPECT_EQ(o.answers, std::vector<int32_t>{0}) << replay;
  EXPECT_EQ(o.desktop, "1280x1024@60 on " + other) << replay;
  ASSERT_EQ(o.screens.size(), 1u) << replay;
  EXPECT_EQ(o.screens[0].connector, other);
  EXPECT_EQ(o.screens[0].verdict(), "1280x1024 exact") << replay;
  EXPECT_EQ(status, int(orv::connector_status_disconnected)) << dp << replay;
  EXPECT_EQ(lit_on_dp, std::vector<std::string>{}) << dp << replay;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{}) << replay;
}

std::string boot_param_name(const ::testing::TestParamInfo<std::string>& i) { return i.param; }

INSTANTIATE_TEST_SUITE_P(Boards, LegacyDpUnplug, ::testing::ValuesIn(legacy_dp_boots()), boot_param_name);

// The desktop at 2560x1440 on a DisplayPort monitor, which is swapped for a
// DVI monitor behind a type 1 DP++ adaptor (165 MHz): restoring the old
// setting on the new sink is refused because the sink cannot carry the mode
// (-EINVAL, not a shortage of memory); the connector stays dark until the
// next request, which lights the monitor.  Every Display Core generation.
class RefusedRestore : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedRestore, a_mode_the_swapped_in_sink_cannot_carry_is_refused_and_waits_for_the_next_request) {
  using K = fx::ScenarioEvent::Kind;
  for (bool next_request : {false, true}) {
    fx::Scenario s;
    ASSERT_TRUE(fx::find_boot(GetParam(), &s.boot)) << GetParam();
    const std::string dp = s.boot.connector;
    s.plugs = {{dp, sim::MonitorModel::Dp144}};
    s.events = {{300, K::Mode, "", sim::MonitorModel::Fixture, 2560, 1440, 0},
                {1000, K::Swap, dp, sim::MonitorModel::DviAdaptor}};
    if (next_request) s.events.push_back({1500, K::Mode, "", sim::MonitorModel::Fixture, 1920, 1080, 60});
    const fx::ScenarioOutcome o = fx::run_scenario(s);
    ASSERT_FALSE(o.boot.hung) << o.boot.board;
    const std::string replay = " (replay: " + fx::scenario_command(s) + ")";
    std::vector<std::string> restores;
    std::istringstream lines(o.boot.board);
    for (std::string l; std::getline(lines, l);)
      if (l.find("Restoring old state failed") != l.npos) restores.push_back(l.substr(l.find("] ") + 2));
    EXPECT_EQ(restores, std::vector<std::string>{"*ERROR* Restoring old state failed with -22"}) << replay;
    ASSERT_EQ(o.screens.size(), 1u) << replay;
    EXPECT_EQ(o.screens[0].verdict(), next_request ? "1920x1080 exact" : "dark: no output drives it") << replay;
    EXPECT_EQ(o.answers, std::vector<int32_t>(next_request ? 2 : 1, 0)) << replay;
    EXPECT_EQ(o.timeouts, std::vector<std::string>{}) << replay;
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, RefusedRestore,
                         ::testing::Values("VEZIZU_6780_dc_DP", "ZUVADIV_6640_dc_DP", "VIVUR_6920_dc_DP",
                                           "ZOROV_694C_dc_DP", "ZEDA10_6860_dc_DP", "DADED_15DD_dc_DP",
                                           "ZIZA10_7310_dc_DP", "VAZEZI_15E7_dc_DP", "ZIZA12_7360_dc_DP",
                                           "VEROZUD_163F_dc_DP", "DARA_ZUDIVEVO_73C0_dc_DP",
                                           "REDIZAV_UZUVIVEZ_73E0_dc_DP", "DORIV_UROV_7420_dc_DP",
                                           "VEZUDO_DURO_164D_dc_DP"));
// A television swapped in for a DVI monitor on a legacy-path board gets
// HDMI at the next request for the desktop's size, and with it the audio
// its EDID offers: the row names the link, this holds what the sink hears
// (on every legacy generation's scenario board).
std::vector<std::string> tv_after_fhd_rows() {
  std::vector<std::string> v;
  const std::string tail = "_tv_after_fhd";
  for (const fx::Scenario& s : fx::scenario_rows())
    if (s.name.size() > tail.size() && !s.name.compare(s.name.size() - tail.size(), tail.size(), tail))
      v.push_back(s.name);
  return v;
}

class LegacySinkSwap : public ::testing::TestWithParam<std::string> {};

TEST_P(LegacySinkSwap, a_television_after_a_dvi_monitor_gets_hdmi_and_its_audio) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_scenario(GetParam(), &s));
  ASSERT_FALSE(s.plugs.empty());
  std::string audio;
  s.inspect = [&](sim::Machine&, sim::Gpu& gpu) {
    sim::BoardConnector c;
    if (sim::find_board_connector(gpu.profile().chip, s.plugs[0].connector, &c))
      audio = gpu.sink_audio_summary(c.hpd_pin);
  };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  const std::string replay = " (replay: " + fx::scenario_command(s) + ")";
  EXPECT_EQ(o.answers, std::vector<int32_t>{0}) << replay;
  ASSERT_EQ(o.screens.size(), 1u) << replay;
  EXPECT_EQ(o.screens[0].verdict_with_link(), "1920x1080 exact over HDMI 148.50 MHz, 8 bpc RGB") << replay;
  EXPECT_EQ(audio, "LPCM 2ch 32-48 kHz, AC-3 6ch 32-48 kHz; packets flow") << replay;
}

INSTANTIATE_TEST_SUITE_P(Rows, LegacySinkSwap, ::testing::ValuesIn(tv_after_fhd_rows()), boot_param_name);

// A stream behind an MST hub reaches the port its time slots are given to,
// and that port's monitor judges it by its own EDID as a monitor on the
// connector would: the monitor on port 1 (the desktop's) goes out of range
// when its EDID offers the desktop's timing with a narrower vertical sync,
// the other vertical polarity or a pixel clock 1 % off, and shows it when
// its EDID offers it as sent.  The EDID is the fixture monitor's base block
// alone (no extension, no established or standard timings), so its first
// detailed timing is the only 1920x1080 it offers.  On the DCE 8, DCE 12
// and DCN 2.0 scanouts.
std::vector<uint8_t> detailed_timing_only(int vsync_delta, uint8_t polarity_flip, int clock_delta) {
  std::vector<uint8_t> e = sim::monitor_edid(sim::MonitorModel::Fixture, true);
  e.resize(128);
  e[126] = 0;
  e[35] = e[36] = e[37] = 0;
  for (size_t i = 38; i < 54; ++i) e[i] = 0x01;
  uint8_t* d = &e[54];
  const int clock = (d[0] | d[1] << 8) + clock_delta;
  d[0] = uint8_t(clock), d[1] = uint8_t(clock >> 8);
  const int vsync = ((d[10] & 0x0F) | (d[11] & 0x03) << 4) + vsync_delta;
  d[10] = uint8_t((d[10] & 0xF0) | (vsync & 0x0F));
  d[11] = uint8_t((d[11] & ~0x03) | (vsync >> 4 & 0x03));
  d[17] ^= polarity_flip;
  uint8_t sum = 0;
  for (size_t i = 0; i < 127; ++i) sum = uint8_t(sum + e[i]);
  e[127] = uint8_t(-sum);
  return e;
}

class HubPortJudgement : public ::testing::TestWithParam<const char*> {};

TEST_P(HubPortJudgement, each_ports_stream_is_judged_by_that_ports_monitor) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(GetParam(), &s.boot));
  const std::string dp = s.boot.connector;
  sim::BoardConnector c;
  ASSERT_TRUE(sim::find_board_connector(s.boot.chip, dp, &c));
  s.plugs = {{dp, sim::MonitorModel::Fixture, {sim::MonitorModel::Fixture, sim::MonitorModel::Sxga}}};
  struct Case {
    const char* what;
    int vsync_delta;
    uint8_t polarity_flip;
    int clock_delta;   // 10 kHz
    bool shown;
  };
  const Case cases[] = {
      {"offered as sent", 0, 0, 0, true},
      {"vertical sync 3 lines narrower", -3, 0, 0, false},
      {"other vertical sync polarity", 0, 0x04, 0, false},
      {"pixel clock 1 % higher", 0, 0, 149, false},
  };
  std::vector<std::string> seen;
  s.inspect = [&](sim::Machine&, sim::Gpu& gpu) {
    sim::DpMstBranch* hub = gpu.mst_hub(size_t(c.ddc_line));
    ASSERT_NE(hub, nullptr);
    for (const Case& k : cases) {
      hub->ports[0].edid = detailed_timing_only(k.vsync_delta, k.polarity_flip, k.clock_delta);
      std::string verdict = "no stream reaches port 1";
      for (const sim::ScanoutPicture& p : pictures(gpu))
        if (p.pin == c.hpd_pin && p.hub_port == 1) verdict = p.lit() ? "shown" : p.dark;
      seen.push_back(std::string(k.what) + ": " + verdict);
    }
    hub->ports[0].edid = sim::monitor_edid(sim::MonitorModel::Fixture, true);
  };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  ASSERT_EQ(seen.size(), std::size(cases)) << o.boot.board;
  for (size_t i = 0; i < seen.size(); ++i) {
    const std::string want = std::string(cases[i].what) + ": " + (cases[i].shown ? "shown" : "out of range: ");
    EXPECT_EQ(seen[i].substr(0, want.size()), want) << seen[i];
  }
  // With the monitor's own EDID back, the row's picture.
  ASSERT_EQ(o.screens.size(), 2u);
  EXPECT_EQ(o.screens[0].verdict(), "1920x1080 exact");
  EXPECT_EQ(o.screens[1].verdict(), "dark: the hub carries no stream to its port");
}

INSTANTIATE_TEST_SUITE_P(Scanouts, HubPortJudgement,
                         ::testing::Values("ZUVADIV_6640_dc_DP", "ZEDA10_6860_dc_DP", "ZIZA10_7310_dc_DP"));

// The connectors the driver's device holds.
int connectors(sim::Machine& m) {
  int n = -1;
  m.run_kernel([&] {
    if (orv::drm_device* dev = fx::bound_drm_device()) n = dev->mode_config.num_connector;
  });
  return n;
}

// What the kernel holds: the machine's pages and blocks, every size class
// of the allocator (its pages and its free objects) and the job records.
struct Held {
  sim::Machine::HeldMemory memory;
  std::vector<uint32_t> class_pages, class_free;
  int32_t jobs = 0;
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  os << "pages " << h.memory.pages << ", blocks " << h.memory.blocks << ", jobs " << h.jobs << ", classes";
  for (size_t c = 0; c < h.class_pages.size(); ++c) os << " " << h.class_pages[c] << "/" << h.class_free[c];
  return os;
}

Held held(sim::Machine& m) {
  Held h;
  h.memory = m.held_memory();
  h.class_pages.resize(orv::KMALLOC_CLASSES);
  h.class_free.resize(orv::KMALLOC_CLASSES);
  m.run_kernel([&] {
    orv::kmalloc_class_usage(h.class_pages.data(), h.class_free.data());
    h.jobs = orv::zeduve_job_live();
  });
  return h;
}

// A program's "DISPLAY" code 2 (any refresh), then time for the commit and
// the new framebuffer's clear to finish.
int32_t request_mode(sim::Machine& m, uint32_t w, uint32_t h) {
  int32_t answer = -1;
  m.run_program([&] {
    auto* set = static_cast<uint32_t*>(m.user_alloc(16));
    set[0] = w, set[1] = h, set[2] = 32, set[3] = 0;
    answer = m.call_service("DISPLAY", 2, set, 16, nullptr, 0);
  });
  m.run_for_ms(300);
  return answer;
}

// The two desktop modes the cycles alternate between (both offered by the
// fixture monitor).
constexpr uint32_t kModes[2][2] = {{1024, 768}, {1920, 1080}};

// Ten cycles of pulling the monitor, plugging it back and asking for a
// desktop mode (the two modes in turn): the machine's free pages and the
// allocator are back where they were after the first cycles (which fill
// the object classes' caches and the page records), and no connector was
// added or lost.
class PlugCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(PlugCycles, ten_plug_unplug_cycles_leave_no_memory_or_connector_behind) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  const sim::BoardConnector& c = row.c;
  fx::BootOptions& o = row.o;
  Held first, last;
  uint32_t interrupts = 0;
  int connectors0 = 0, connectors1 = 0;
  std::vector<int32_t> answers;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    connectors0 = connectors(m);
    int n = 0;
    auto cycle = [&] {
      sim::unplug_monitor(gpu, b.connector);
      m.run_for_ms(300);
      sim::plug_monitor(gpu, b.connector, sim::MonitorModel::Fixture);
      m.run_for_ms(300);
      const uint32_t* mode = kModes[n++ % 2];
      answers.push_back(request_mode(m, mode[0], mode[1]));
    };
    cycle();
    cycle();
    first = held(m);
    for (int i = 0; i < 10; ++i) cycle();
    last = held(m);
    connectors1 = connectors(m);
    interrupts = gpu.hpd_interrupts(c.hpd_pin);
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_FALSE(out.hung);
  EXPECT_EQ(answers, std::vector<int32_t>(12, 0)) << out.board;
  EXPECT_EQ(interrupts, 24u) << "each unplug and plug raises the pin's interrupt";
  EXPECT_EQ(last, first) << GetParam();
  EXPECT_GT(connectors0, 0);
  EXPECT_EQ(connectors1, connectors0);
}

// Ten pairs of desktop mode changes from one program: each makes a new
// framebuffer, cleared on the copy engine when it is made, and frees the
// old one.  The clear's job, its IB and its fences are all given back, so
// the machine's pages, the allocator's classes and the job records are
// where the earlier pairs left them, on both display paths and on a board
// of each family (whose copy engines differ).
class ModeCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(ModeCycles, ten_mode_change_pairs_leave_no_memory_behind) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  fx::BootOptions& o = row.o;
  Held first, last;
  std::vector<int32_t> answers;
  std::vector<std::string> desktops;
  o.after_boot = [&](sim::Machine& m, sim::Gpu&, fx::BootOutcome&) {
    // One program asks for every mode: the runtime keeps a task record and
    // a save area for each OS slot that called the driver, so programs in
    // ever new slots would each leave theirs.
    m.run_program([&] {
      auto* set = static_cast<uint32_t*>(m.user_alloc(16));
      auto pair = [&] {
        for (const auto& mode : kModes) {
          set[0] = mode[0], set[1] = mode[1], set[2] = 32, set[3] = 0;
          answers.push_back(m.call_service("DISPLAY", 2, set, 16, nullptr, 0));
          Delay(30);   // the commit and the new framebuffer's clear end
        }
      };
      // Rounds of ten pairs between idle times longer than three spare
      // workers of a work queue take to end one after another: every round
      // starts and ends without spare workers.
      auto round = [&] {
        Delay(3 * orv::kWorkerIdleTicks + 100);
        for (int i = 0; i < 10; ++i) pair();
        Delay(3 * orv::kWorkerIdleTicks + 100);
      };
      round();
      first = held(m);
      round();
      last = held(m);
    });
    for (const std::string& l : m.board_lines())
      if (l.find("orv: desktop ") != l.npos) desktops.push_back(l.substr(l.find("orv: desktop ") + 13, 9));
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_FALSE(out.hung);
  ASSERT_TRUE(out.lit()) << out.dark;
  EXPECT_EQ(answers, std::vector<int32_t>(40, 0)) << out.board;
  // The boot's desktop, then each request's.
  ASSERT_EQ(desktops.size(), 41u) << out.board;
  EXPECT_EQ(desktops[39], "1024x768@") << desktops[39];
  EXPECT_EQ(desktops[40], "1920x1080") << desktops[40];
  EXPECT_EQ(last, first) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Boards, ModeCycles,
                         ::testing::Values("VEZIZU_6780_legacy_HDMI", "VEZIZU_6780_dc_HDMI", "ZUVADIV_6640_legacy_HDMI",
                                           "ZUVADIV_6640_dc_HDMI", "VIVUR_6920_legacy_HDMI", "VIVUR_6920_dc_HDMI",
                                           "ZEDA10_6860_dc_HDMI", "ZIZA10_7310_dc_HDMI"));

// The same with a hub: ten cycles of pulling the second monitor from the
// hub on the DisplayPort connector and plugging it back leave no MST
// connector or port behind and no memory.
class HubPortCycles : public ::testing::TestWithParam<const char*> {};

TEST_P(HubPortCycles, ten_hub_port_cycles_leave_no_memory_or_connector_behind) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  fx::BootOptions& o = row.o;
  o.before_boot = [&](sim::Gpu& gpu) {
    ASSERT_EQ(sim::plug_hub(gpu, b.connector, {sim::MonitorModel::Fixture, sim::MonitorModel::Sxga}), b.connector);
  };
  sim::Machine::HeldMemory first, last;
  uint32_t class_pages0 = 0, class_pages1 = 0;
  std::vector<int> counts;
  int hub_disconnects = 0;   // the hub's notices the source acknowledged
  o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    counts.push_back(connectors(m));
    auto cycle = [&] {
      ASSERT_TRUE(sim::plug_hub_port(gpu, b.connector, 2, false));
      m.run_for_ms(300);
      counts.push_back(connectors(m));
      ASSERT_TRUE(sim::plug_hub_port(gpu, b.connector, 2, true, sim::MonitorModel::Sxga));
      m.run_for_ms(300);
      counts.push_back(connectors(m));
    };
    cycle();
    cycle();
    first = m.held_memory();
    class_pages0 = orv::slab_class_pages();
    for (int i = 0; i < 10; ++i) cycle();
    last = m.held_memory();
    class_pages1 = orv::slab_class_pages();
    sim::BoardConnector c;
    if (sim::find_board_connector(b.chip, b.connector, &c)) hub_disconnects = gpu.mst_hub(size_t(c.ddc_line))->up_acks;
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_TRUE(out.lit()) << out.dark << "\n" << out.board;
  ASSERT_EQ(counts.size(), 25u);
  // The board's connectors and one per port of the hub: a pulled monitor's
  // port keeps its connector (disconnected) for the monitor that comes back,
  // so the count never changes.
  EXPECT_EQ(counts, std::vector<int>(25, counts[0]));
  EXPECT_EQ(hub_disconnects, 24) << "the source acknowledges each of the hub's connection notices";
  EXPECT_EQ(last.pages, first.pages) << GetParam();
  EXPECT_EQ(last.blocks, first.blocks) << GetParam();
  EXPECT_EQ(class_pages1, class_pages0);
}

// A hub's receiver is a native DisplayPort one: on every board, plugged
// before start-up or after it, it holds the DDC clock line low as a
// monitor's native receiver does, so the driver's detection never takes it
// for a DP++ adaptor.
class HubReceiver : public ::testing::TestWithParam<const char*> {};

TEST_P(HubReceiver, holds_the_ddc_clock_low_as_a_monitors_receiver_does) {
  fx::MatrixBoot b;
  sim::BoardConnector c;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b) && sim::find_board_connector(b.chip, b.connector, &c)) << GetParam();
  ASSERT_GE(c.ddc_line, 0);
  sim::GpuConfig config;
  config.device_id = b.device;
  const size_t line = size_t(c.ddc_line);
  sim::Gpu monitor_gpu(config);
  ASSERT_FALSE(monitor_gpu.ddc(line).bus.stuck_scl);
  ASSERT_EQ(sim::plug_monitor(monitor_gpu, b.connector, sim::MonitorModel::Fixture), b.connector);
  EXPECT_TRUE(monitor_gpu.ddc(line).bus.stuck_scl) << "a monitor's receiver";
  sim::Gpu hub_gpu(config);
  ASSERT_FALSE(hub_gpu.ddc(line).bus.stuck_scl);
  ASSERT_EQ(sim::plug_hub(hub_gpu, b.connector, {sim::MonitorModel::Fixture, sim::MonitorModel::Sxga}), b.connector);
  EXPECT_TRUE(hub_gpu.ddc(line).bus.stuck_scl) << "a hub's receiver";
  // Pulled and plugged again, as a scenario's events do.
  ASSERT_TRUE(sim::unplug_monitor(hub_gpu, b.connector));
  ASSERT_EQ(sim::plug_hub(hub_gpu, b.connector, {sim::MonitorModel::Sxga}), b.connector);
  EXPECT_TRUE(hub_gpu.ddc(line).bus.stuck_scl);
}

INSTANTIATE_TEST_SUITE_P(Boards, HubReceiver,
                         ::testing::Values("VEZIZU_6780_dc_DP", "ZEDA10_6860_dc_DP", "DADED_15DD_dc_DP",
                                           "ZIZA10_7310_dc_DP", "VAZEZI_15E7_dc_DP", "ZIZA12_7360_dc_DP",
                                           "VEROZUD_163F_dc_DP", "DARA_ZUDIVEVO_73C0_dc_DP",
                                           "REDIZAV_UZUVIVEZ_73E0_dc_DP", "DORIV_UROV_7420_dc_DP",
                                           "VEZUDO_DURO_164D_dc_DP"));

INSTANTIATE_TEST_SUITE_P(Boards, HubPortCycles, ::testing::Values("ZIZA10_7310_dc_DP", "ZEDA10_6860_dc_DP"));

// Twenty hot-plug storms in one boot, on a board of each family with two
// digital connectors: within a tenth of a second the second connector gets
// a monitor, the desktop's loses its own, the second's is swapped for
// another model, the desktop's comes back and the second's goes again;
// then programs ask for two desktop modes in turn (the storm ends in the
// mode it began with), and the machine idles longer
// than the work queues' spare workers live, so that each storm starts
// workers anew on the slots its program used.  From the first storm on the
// machine's held pages and blocks, the live jobs and the connectors stay
// where they were but for the pages the object classes keep, and so does
// every allocator class but for the task records and FPU save areas the
// runtime keeps for its OS slots.
class HotPlugStorms : public ::testing::TestWithParam<const char*> {};

TEST_P(HotPlugStorms, twenty_storms_leave_no_memory_job_or_connector_behind) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  fx::MatrixBoot& b = row.b;
  std::string other;
  for (const sim::BoardConnector& c : sim::board_connectors(b.chip))
    if (c.digital && c.hpd_pin >= 0 && c.ddc_line >= 0 && c.name != b.connector && other.empty()) other = c.name;
  ASSERT_FALSE(other.empty()) << GetParam() << " has one digital connector";
  Held after_one, first, last;
  uint32_t records0 = 0, records1 = 0;
  int connectors0 = 0, connectors1 = 0;
  std::vector<int32_t> answers;
  row.o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    auto storm = [&] {
      sim::plug_monitor(gpu, other, sim::MonitorModel::Fixture);
      m.run_for_ms(20);
      sim::unplug_monitor(gpu, b.connector);
      m.run_for_ms(20);
      sim::unplug_monitor(gpu, other);
      m.run_for_ms(20);
      sim::plug_monitor(gpu, other, sim::MonitorModel::Sxga);
      m.run_for_ms(20);
      sim::plug_monitor(gpu, b.connector, sim::MonitorModel::Fixture);
      m.run_for_ms(20);
      sim::unplug_monitor(gpu, other);
      m.run_for_ms(300);
      for (const auto& mode : kModes) answers.push_back(request_mode(m, mode[0], mode[1]));
      m.run_for_ms(3 * orv::kWorkerIdleTicks * 10 + 1000);
    };
    // The runtime keeps a save area for each OS slot that entered an FPU
    // section: programs side by side take one for the slots a storm's
    // threads get, before anything is counted (one a storm's worker takes
    // later is left out of the counts below).
    std::vector<uint32_t> warm;
    int answered = 0;
    for (int i = 0; i < 12; ++i)
      warm.push_back(m.spawn_program([&] {
        auto* v = static_cast<uint32_t*>(m.user_alloc(4));
        EXPECT_EQ(m.call_service("DISPLAY", 0, nullptr, 0, v, 4), 0);
        ++answered;
        while (answered < 12) Delay(1);
      }));
    for (uint32_t pid : warm) m.wait_thread(pid);
    // The task records of ended programs stay bound to their slots until
    // the slots' next threads (one a slot at most): they are taken out of
    // their class's count.
    // (Their number stays within a few of where it was: a worker that
    // starts on such a slot frees the record it finds there.)
    // So are the FPU save areas, one for each slot whose thread entered an
    // FPU section, kept for the slot's later threads: the warm-up above
    // gives most slots theirs, and a storm's worker on a slot that had none
    // takes one once (on Ziza 10 in the second storm: the hot-plug work
    // that switches the pulled monitor's stream off validates the
    // bandwidth in an FPU section).
    auto held_less_records = [&](uint32_t* records) {
      Held h = held(m);
      m.run_kernel([&] {
        const auto class_of = [](size_t bytes) { return 28 - __builtin_clz(static_cast<uint32_t>(bytes - 1)); };
        *records = orv::task_records_live();
        h.class_free[class_of(sizeof(orv::task_record))] += *records;
        h.class_free[class_of(orv::kFpuSaveAreaBytes)] += orv::fpu_save_areas();
      });
      return h;
    };
    storm();
    after_one = held_less_records(&records0);
    storm();
    first = held_less_records(&records0);
    connectors0 = connectors(m);
    for (int i = 2; i < 20; ++i) storm();
    last = held_less_records(&records1);
    connectors1 = connectors(m);
  };
  const fx::BootOutcome out = fx::boot_board(b, row.o);
  ASSERT_FALSE(out.hung);
  EXPECT_EQ(answers, std::vector<int32_t>(40, 0)) << out.board;
  EXPECT_EQ(last, first) << GetParam();
  // From the first storm on, what the machine holds beyond its object
  // classes' pages stays, and so does every class's count of live objects.
  // A class may keep a page more: the runtime keeps the pages its classes
  // took for later objects of their size.  The DCE 6, 10 and 12 boards do so
  // once in the second storm: the hot-plug detection creates a Display Core
  // sink (2400 bytes, the 4096-byte class) while another object of that
  // class is still live, one more than the first storm ever had at once;
  // the sink goes, its page stays in the class.
  uint32_t class_grown = 0;
  std::vector<int64_t> live_one, live_last;
  for (size_t c = 0; c < last.class_pages.size(); ++c) {
    const int64_t per_page = 4096 / (16 << c);
    class_grown += last.class_pages[c] - after_one.class_pages[c];
    live_one.push_back(int64_t(after_one.class_pages[c]) * per_page - after_one.class_free[c]);
    live_last.push_back(int64_t(last.class_pages[c]) * per_page - last.class_free[c]);
  }
  EXPECT_EQ(last.memory.pages, after_one.memory.pages + class_grown) << GetParam();
  EXPECT_EQ(last.memory.blocks, after_one.memory.blocks + class_grown) << GetParam();
  EXPECT_EQ(live_last, live_one) << GetParam();
  EXPECT_EQ(last.jobs, after_one.jobs) << GetParam();
  EXPECT_LE(records1, records0 + 2) << GetParam();
  EXPECT_GT(connectors0, 0);
  EXPECT_EQ(connectors1, connectors0);
}

INSTANTIATE_TEST_SUITE_P(Families, HotPlugStorms,
                         ::testing::Values("VEZIZU_6780_dc_HDMI", "ZUVADIV_6640_dc_HDMI", "VIVUR_6920_dc_HDMI",
                                           "ZEDA10_6860_dc_HDMI", "ZIZA10_7310_dc_HDMI"));

// A storm of every built-in monitor on a board's HDMI-A-1 and DP-1: thirty
// plugs, pulls and swaps 3 to 300 ms apart, every fourth of them while a
// program's desktop mode request (code 2) runs, then one more request.  No
// line warns or waits out a bound, the last request answers 0 and lights a
// monitor pixel for pixel at a mode its EDID offers; every other monitor is
// dark.  Each list is one whose detections, without dc_lock around them,
// met a running request's commit on the Display Core of its board (DCE 10
// and DCN 1.0): the commit enabled DP-1 while the detection's verification
// had the link's verified capability cleared (lane count unknown), or took
// the link's PHY from under the verification's training.
struct MonitorStorm {
  const char* board;
  const char* events;   // the command line's --at forms, space-separated
};

void PrintTo(const MonitorStorm& s, std::ostream* os) { *os << s.board; }

class MonitorStorms : public ::testing::TestWithParam<MonitorStorm> {};

TEST_P(MonitorStorms, end_with_every_monitor_exact_and_no_warning) {
  const MonitorStorm& p = GetParam();
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(p.board, &s.boot)) << p.board;
  std::string why;
  s.plugs.emplace_back();
  ASSERT_TRUE(fx::parse_plug("HDMI-A-1=fhd", &s.plugs.back(), &why)) << why;
  std::istringstream words(p.events);
  for (std::string w; words >> w;) {
    s.events.emplace_back();
    ASSERT_TRUE(fx::parse_event(w, &s.events.back(), &why)) << w << ": " << why;
  }
  ASSERT_TRUE(fx::check_scenario(s, &why)) << why;
  // The story as told: thirty monitor events 3 to 300 ms apart, each
  // built-in monitor among them, a request before every fourth.
  std::vector<size_t> monitor_events, inside;
  std::set<sim::MonitorModel> seen;
  for (size_t i = 0; i < s.events.size(); ++i) {
    const fx::ScenarioEvent& e = s.events[i];
    if (e.kind == fx::ScenarioEvent::Kind::Mode) continue;
    if (!monitor_events.empty()) {
      const uint64_t gap = e.at_ms - s.events[monitor_events.back()].at_ms;
      EXPECT_TRUE(gap >= 3 && gap <= 300) << fx::event_text(e) << ": " << gap << " ms after the one before";
    }
    monitor_events.push_back(i);
    if (monitor_events.size() % 4 == 0) inside.push_back(i);
    if (e.kind != fx::ScenarioEvent::Kind::Unplug) seen.insert(e.monitor);
  }
  ASSERT_EQ(monitor_events.size(), 30u);
  for (sim::MonitorModel m : sim::monitor_models()) EXPECT_TRUE(seen.count(m)) << sim::monitor_model_name(m);
  ASSERT_EQ(s.events.back().kind, fx::ScenarioEvent::Kind::Mode);

  const fx::ScenarioOutcome o = fx::run_scenario(s);
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  const std::string replay = fx::scenario_command(s);
  // Every fourth monitor event happened while the request before it ran.
  ASSERT_EQ(o.event_us.size(), s.events.size());
  size_t request = 0;
  for (size_t i = 0; i < s.events.size(); ++i) {
    if (s.events[i].kind != fx::ScenarioEvent::Kind::Mode) continue;
    const size_t next = i + 1;
    if (std::find(inside.begin(), inside.end(), next) != inside.end())
      EXPECT_LT(o.event_us[next], o.answer_us[request])
          << fx::event_text(s.events[next]) << " after its request answered";
    ++request;
  }
  EXPECT_EQ(o.warnings, std::vector<std::string>{}) << replay << "\n" << o.boot.board;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{}) << replay;
  EXPECT_EQ(o.answers.back(), 0) << replay;
  int lit = 0;
  for (const fx::ScreenView& v : o.screens) {
    if (!v.lit) continue;
    ++lit;
    EXPECT_TRUE(v.exact && v.offered) << v.connector << ": " << v.verdict() << "\n" << replay;
  }
  EXPECT_EQ(lit, 1) << replay;
}

const MonitorStorm kMonitorStorms[] = {
    {"VIVUR_6920_dc_HDMI",
     "100:swap:HDMI-A-1=noedid 210:plug:DP-1=dvi-dp++1 290:unplug:DP-1 300:mode:1024x768 300:plug:DP-1=dpdsc "
     "310:swap:DP-1=dp144 413:unplug:DP-1 613:plug:DP-1=hdmi-dp++2 632:mode:800x600 633:swap:DP-1=uhd "
     "783:swap:DP-1=sxga 1083:swap:DP-1=badext 1193:unplug:DP-1 1313:mode:800x600 1313:plug:DP-1=tv "
     "1343:swap:DP-1=fhd 1443:swap:HDMI-A-1=fhd 1546:unplug:DP-1 1549:mode:1024x768 1550:swap:HDMI-A-1=sxga "
     "1650:plug:DP-1=tv 1680:unplug:DP-1 1980:plug:DP-1=uhd 1989:mode:1920x1080 1990:swap:HDMI-A-1=fhd "
     "2090:unplug:HDMI-A-1 2110:plug:HDMI-A-1=fhd 2114:unplug:DP-1 2144:mode:1920x1080 2144:unplug:HDMI-A-1 "
     "2164:plug:HDMI-A-1=badext 2169:plug:DP-1=dp144 2249:swap:HDMI-A-1=fhd 2377:mode:1024x768 2379:unplug:HDMI-A-1 "
     "2382:plug:HDMI-A-1=fhd 2385:swap:DP-1=dp144 4685:mode:1024x768"},
    {"DADED_15DD_dc_HDMI",
     "100:plug:DP-1=dvi-dp++1 110:swap:HDMI-A-1=uhd 240:unplug:DP-1 320:mode:1024x768 320:swap:HDMI-A-1=tv "
     "423:plug:DP-1=hdmi-dp++2 543:swap:DP-1=dpdsc 646:unplug:DP-1 765:mode:1920x1080 766:plug:DP-1=dp144 "
     "886:unplug:HDMI-A-1 1006:plug:HDMI-A-1=fhd 1010:swap:DP-1=badext 1210:mode:800x600 1213:unplug:DP-1 "
     "1217:plug:DP-1=sxga 1232:unplug:DP-1 1236:plug:DP-1=noedid 1240:mode:800x600 1240:swap:HDMI-A-1=sxga "
     "1343:swap:HDMI-A-1=sxga 1473:unplug:DP-1 1593:plug:DP-1=fhd 1604:mode:800x600 1608:unplug:DP-1 "
     "1908:unplug:HDMI-A-1 1988:plug:HDMI-A-1=tv 2188:plug:DP-1=hdmi-dp++2 2192:mode:1920x1080 2193:swap:DP-1=badext "
     "2396:swap:DP-1=tv 2526:swap:DP-1=fhd 2649:swap:DP-1=uhd 2759:mode:1024x768 2759:swap:DP-1=badext "
     "2889:swap:HDMI-A-1=fhd 3019:swap:DP-1=dp144 5122:mode:1024x768"},
};

INSTANTIATE_TEST_SUITE_P(DisplayCore, MonitorStorms, ::testing::ValuesIn(kMonitorStorms),
                         [](const ::testing::TestParamInfo<MonitorStorm>& i) { return std::string(i.param.board); });

// Link detection of a plugged receiver (its capabilities read, the link
// trained to verify them) runs under the display manager's dc_lock, so no
// commit enables or trains the link meanwhile: on the hot-plug path, on a
// short pulse whose branch reports another sink count (detection again),
// and on resume from sleep (every connector detected again).
class DetectionLock : public ::testing::TestWithParam<const char*> {};

TEST_P(DetectionLock, reads_a_plugged_receivers_capabilities_holding_dc_lock) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  ASSERT_GE(row.c.ddc_line, 0);
  struct Phase {
    const char* what;
    int reads = 0, held = 0;
  };
  Phase phases[] = {{"hot-plug"}, {"short pulse"}, {"resume"}};
  Phase* now = nullptr;
  row.o.after_boot = [&](sim::Machine& m, sim::Gpu& gpu, fx::BootOutcome&) {
    orv::zeduve_device* adev = nullptr;
    m.run_kernel([&] {
      if (orv::drm_device* dev = fx::bound_drm_device()) adev = orv::drm_to_adev(dev);
    });
    ASSERT_NE(adev, nullptr);
    const orv::mutex* dc_lock = &adev->dm.dc_lock;
    sim::unplug_monitor(gpu, row.c.name);
    m.run_for_ms(300);
    // A receiver that is a branch with one sink behind it.
    sim::plug_monitor(gpu, row.c.name, sim::MonitorModel::Dp144);
    sim::DpSink* rx = gpu.dp_receiver(size_t(row.c.ddc_line));
    ASSERT_NE(rx, nullptr);
    rx->dpcd[orv::DP_DOWNSTREAMPORT_PRESENT] |= orv::DP_DWN_STRM_PORT_PRESENT;
    rx->dpcd[orv::DP_SINK_COUNT] = 1;
    rx->on_read = [&](uint32_t address, uint8_t*) {
      if (address == orv::DP_DPCD_REV && now) now->reads += 1, now->held += dc_lock->owner == orv::current_task();
      return false;
    };
    now = &phases[0];
    m.run_for_ms(500);
    now = &phases[1];
    rx->dpcd[orv::DP_SINK_COUNT] = 2;
    gpu.hpd_short_pulse(row.c.hpd_pin);
    m.run_for_ms(500);
    now = &phases[2];
    m.run_kernel([&] {
      EXPECT_EQ(orv::dm_suspend(adev), 0);
      EXPECT_EQ(orv::dm_resume(adev), 0);
    });
    m.run_for_ms(500);
    now = nullptr;
    rx->on_read = nullptr;
  };
  const fx::BootOutcome out = fx::boot_board(row.b, row.o);
  ASSERT_FALSE(out.hung);
  for (const Phase& p : phases) {
    EXPECT_GT(p.reads, 0) << p.what << "\n" << out.board;
    EXPECT_EQ(p.held, p.reads) << p.what << ": capability reads made without dc_lock";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, DetectionLock,
                         ::testing::Values("VEZIZU_6780_dc_DP", "VIVUR_6920_dc_DP", "ZEDA10_6860_dc_DP",
                                           "DADED_15DD_dc_DP", "ZIZA10_7310_dc_DP", "VEZUDO_DURO_164D_dc_DP"));

// A desktop mode request with one of its allocations failed, for every
// allocation the request makes once the allocator's caches are warm (the
// pages of its 128 KB stack, then what the mode set takes from the OS): it
// answers -12 when its stack cannot be had, else it fails or gets by, and
// after the next request (the other mode) and an idle time the machine's
// pages and blocks, every allocator class and the live jobs are where the
// same requests without the fault leave them.
class FaultedModeRequest : public ::testing::TestWithParam<const char*> {};

TEST_P(FaultedModeRequest, gives_back_what_it_took_at_each_failed_allocation) {
  LiveRow row(GetParam());
  ASSERT_TRUE(row.found) << GetParam();
  struct Step {
    int64_t index;
    int32_t answer;
    Held held;
  };
  std::vector<Step> steps;
  Held base;
  uint64_t made = 0;
  row.o.after_boot = [&](sim::Machine& m, sim::Gpu&, fx::BootOutcome&) {
    // One request, allocation `fault` of it failed (-1: none); the number
    // of allocations it made.
    auto request = [&](uint32_t w, uint32_t h, int64_t fault, uint64_t* count) {
      int32_t answer = -1;
      m.run_program([&] {
        auto* set = static_cast<uint32_t*>(m.user_alloc(16));
        set[0] = w, set[1] = h, set[2] = 32, set[3] = 0;
        const uint64_t first = m.allocations();
        if (fault >= 0) m.faults().fail_alloc_at = int64_t(first) + fault;
        answer = m.call_service("DISPLAY", 2, set, 16, nullptr, 0);
        m.faults().fail_alloc_at = -1;
        if (count) *count = m.allocations() - first;
      });
      m.run_for_ms(300);
      return answer;
    };
    // Spare workers end, and the task record the last program left in its
    // slot goes with the next thread there: neither is the request's.
    auto settle = [&] {
      m.run_for_ms(3 * orv::kWorkerIdleTicks * 10 + 1000);
      Held h = held(m);
      m.run_kernel([&] {
        const int c = 28 - __builtin_clz(static_cast<uint32_t>(sizeof(orv::task_record) - 1));
        h.class_free[c] += orv::task_records_live();
      });
      return h;
    };
    for (int i = 0; i < 2; ++i) {
      request(kModes[0][0], kModes[0][1], -1, &made);
      request(kModes[1][0], kModes[1][1], -1, nullptr);
    }
    // The same story without a fault, idle time included (the first idle
    // time of a board may end something for good: the Display Core's own).
    (void)settle();
    request(kModes[0][0], kModes[0][1], -1, nullptr);
    request(kModes[1][0], kModes[1][1], -1, nullptr);
    base = settle();
    for (int64_t k = 0; k < int64_t(made); ++k) {
      Step s{k, request(kModes[0][0], kModes[0][1], k, nullptr), {}};
      EXPECT_EQ(request(kModes[1][0], kModes[1][1], -1, nullptr), 0) << "after allocation " << k;
      s.held = settle();
      steps.push_back(s);
    }
  };
  const fx::BootOutcome out = fx::boot_board(row.b, row.o);
  ASSERT_TRUE(out.lit()) << out.dark;
  ASSERT_GT(made, 32u) << "the stack's 32 pages and the mode set's own";
  ASSERT_EQ(steps.size(), made);
  for (const Step& s : steps) {
    if (s.index < 32) EXPECT_EQ(s.answer, -12) << "allocation " << s.index << " is one of the stack's pages";
    else EXPECT_TRUE(s.answer == 0 || s.answer == -1) << "allocation " << s.index << ": " << s.answer;
    EXPECT_EQ(s.held, base) << GetParam() << ", allocation " << s.index << " failed (answer " << s.answer << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultedModeRequest,
                         ::testing::Values("ZUVADIV_6640_dc_HDMI", "ZEDA10_6860_dc_HDMI", "ZIZA10_7310_dc_HDMI",
                                           "ROROZE_ZARUZOR_73A0_dc_HDMI"));

INSTANTIATE_TEST_SUITE_P(Boards, PlugCycles,
                         ::testing::Values("ZUVADIV_6640_legacy_HDMI", "ZUVADIV_6640_dc_HDMI", "ZIZA10_7310_dc_HDMI",
                                           "ZEDA10_6860_dc_HDMI"));

}  // namespace
