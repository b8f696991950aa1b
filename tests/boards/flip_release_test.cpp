// A program that drives the display and then lets go of it.  It opens the
// primary DRM node (so it is the device's master) and flips two
// framebuffers of its own back to back on the desktop's CRTC, waiting up to
// a second for each flip's event, while the monitor (or the hub's port)
// that CRTC drives is pulled and plugged back three times; then it releases
// its file.  Releasing the file takes its framebuffers off the display,
// which switches the CRTC that showed one of them off.  A program's
// "DISPLAY" code 2 afterwards must answer as the display then is: a request
// for the desktop's own mode lights the desktop again rather than answering
// 0 with every CRTC off, and the monitor shows the kernel's framebuffer
// pixel for pixel.  So it must after a program that switched the display
// off (DPMS) and let go, and while a program still holds master the
// request answers -1 (the desktop's commit is refused then).
//
// The story runs twice in one boot, each time after an idle time longer
// than the work queues' spare workers live: the second leaves the machine
// holding what it held before it, but for what the runtime keeps by design
// (the object classes' pages, the page records' pages, the task record of
// an ended program thread bound to its slot until the slot's next thread,
// the FPU save area of each slot that entered an FPU section).
//
// On a hub port and on a single-stream monitor, on the Display Core of a
// DCN 2.0 board and on both display paths of a DCE 10 board (the legacy
// path drives no hub).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/mm.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/orvaleos.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/display_program.h"

namespace flip_release {
namespace {

namespace fx = sim::fixtures;

// Longer than three spare workers of a work queue take to end one after
// another: the machine holds no spare worker before the program starts nor
// when its memory is counted at the end.
constexpr uint64_t kIdleMs = 3 * orv::kWorkerIdleTicks * 10 + 1000;
constexpr uint64_t kFlipsEndMs = 3500;   // after the idle time: the program releases its file

// What the kernel holds of the machine's memory, less what the runtime
// keeps for good (the object classes' pages, the page records' pages), with
// every object class's live objects (less the task records bound to ended
// threads' slots and the slots' FPU save areas) and the live job records.
struct Held {
  int64_t pages = 0, blocks = 0;
  std::vector<int64_t> live;
  int32_t jobs = 0;
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  os << "pages " << h.pages << ", blocks " << h.blocks << ", jobs " << h.jobs << ", live objects";
  for (int64_t n : h.live) os << " " << n;
  return os;
}

// From the test's thread or a program's.
Held held(sim::Machine& m) {
  const sim::Machine::HeldMemory memory = m.held_memory();
  Held h;
  m.run_kernel([&] {
    uint32_t pages[orv::KMALLOC_CLASSES], free_objects[orv::KMALLOC_CLASSES];
    orv::kmalloc_class_usage(pages, free_objects);
    auto class_of = [](size_t bytes) { return 28 - __builtin_clz(static_cast<uint32_t>(bytes - 1)); };
    for (int c = 0; c < orv::KMALLOC_CLASSES; ++c)
      h.live.push_back(int64_t(pages[c]) * (4096 / (16 << c)) - free_objects[c] -
                       (c == class_of(sizeof(orv::task_record)) ? int64_t(orv::task_records_live()) : 0) -
                       (c == class_of(orv::kFpuSaveAreaBytes) ? int64_t(orv::fpu_save_areas()) : 0));
    h.pages = int64_t(memory.pages) - orv::slab_class_pages() - orv::page_record_pages();
    h.blocks = int64_t(memory.blocks) - orv::slab_class_blocks();
    h.jobs = orv::zeduve_job_live();
  });
  return h;
}

// The program: flips between its two framebuffers until `until_ns`, each
// flip with an event it waits a second for.
struct Flips {
  int asked = 0, accepted = 0, events = 0;
  std::vector<long> refusals;
  bool done = false;
  long dpms = 0;   // the DPMS request's answer
  Held before;
};

void flip_until(orvtest::DisplayProgram& p, uint64_t until_ns, Flips* f) {
  for (orv::u64 n = 1; p.m.now_ns() < until_ns; ++n) {
    ++f->asked;
    const long r = p.flip(n, p.fb_ids[n % 2]);
    if (r) {
      f->refusals.push_back(r);
      orv::schedule_timeout_uninterruptible(1);
      continue;
    }
    ++f->accepted;
    std::vector<orv::drm_event_vblank> got;
    if (p.event_within(orv::DRM_EVENT_FLIP_COMPLETE, 1000, &got) && got.back().user_data == n) ++f->events;
  }
}

// What the program does before it releases its file.
enum class Program {
  Flips,       // flips until kFlipsEndMs, then releases the file
  FlipsHeld,   // the same, but keeps the file (and master) through the first code 2 request
  DpmsOff,     // switches the desktop's display off (DPMS), keeps it so until kFlipsEndMs
};

struct Case {
  const char* name;
  Program program;
  const char* row;        // the board and display path
  const char* plug;       // the monitors before start-up
  const char* pulled;     // pulled and plugged back three times; "" none
  std::vector<const char*> modes;        // code 2 requests after kFlipsEndMs, 500 ms apart
  std::vector<int32_t> answers;
  std::vector<std::string> verdicts;     // every monitor's, in connector order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FlipsThenRelease : public ::testing::TestWithParam<Case> {};

TEST_P(FlipsThenRelease, code_2_lights_the_desktop_and_the_memory_comes_back) {
  const Case& k = GetParam();
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(k.row, &s.boot)) << k.row;
  std::string why;
  s.plugs.emplace_back();
  ASSERT_TRUE(fx::parse_plug(k.plug, &s.plugs.back(), &why)) << why;
  auto add = [&](uint64_t at_ms, const std::string& what) {
    s.events.emplace_back();
    const std::string t = std::to_string(at_ms) + ":" + what;
    EXPECT_TRUE(fx::parse_event(t, &s.events.back(), &why)) << t << ": " << why;
  };
  // The story twice, each after an idle time: the first leaves what the
  // runtime and the driver keep for later (the named caches), the second
  // must leave nothing more.
  const uint64_t story_ms = kFlipsEndMs + 500 * (k.modes.size() + 1);
  uint64_t starts[2];
  for (int n = 0; n < 2; ++n) {
    const uint64_t at = starts[n] = kIdleMs + n * (story_ms + kIdleMs);
    for (uint64_t i = 0; *k.pulled && i < 3; ++i) {
      add(at + 300 + 1000 * i, std::string("unplug:") + k.pulled);
      add(at + 1000 + 1000 * i, std::string("plug:") + k.pulled + "=fhd");
    }
    for (size_t i = 0; i < k.modes.size(); ++i) add(at + kFlipsEndMs + 500 * (i + 1), std::string("mode:") + k.modes[i]);
  }
  s.settle_ms = kIdleMs;
  Flips f[2];
  Held after;
  orvtest::DisplayProgram* programs[2] = {};
  s.start = [&](sim::Machine& m, sim::Gpu&) {
    const uint64_t base = m.now_ns();
    for (int n = 0; n < 2; ++n) {
      programs[n] = new orvtest::DisplayProgram{m};
      m.spawn_program([&k, f = &f[n], &m, program = programs[n], from = base + starts[n] * 1'000'000ull] {
        while (m.now_ns() < from) Delay(1);
        f->before = held(m);
        program->open(k.program == Program::DpmsOff ? 0 : 2);
        const uint64_t flips_end = from + kFlipsEndMs * 1'000'000ull;
        if (k.program == Program::DpmsOff && program->crtc) {
          f->dpms = program->set_dpms(orv::DRM_MODE_DPMS_OFF);
          while (m.now_ns() < flips_end) Delay(1);
        } else if (program->crtc && program->fb_ids.size() == 2) {
          flip_until(*program, flips_end, f);
        }
        // Past the first code 2 request.
        if (k.program == Program::FlipsHeld)
          while (m.now_ns() < flips_end + 700'000'000ull) Delay(1);
        program->close();
        f->done = true;
      });
    }
  };
  s.inspect = [&](sim::Machine& m, sim::Gpu&) { after = held(m); };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  for (orvtest::DisplayProgram* p : programs) delete p;
  ASSERT_FALSE(o.boot.hung) << o.boot.board;
  const std::string board = "\n" + o.boot.board;
  // Every flip returned and every accepted flip's event came.
  for (const Flips& x : f) {
    ASSERT_TRUE(x.done) << board;
    EXPECT_EQ(x.dpms, 0);
    if (k.program != Program::DpmsOff) EXPECT_GT(x.accepted, 100) << board;
    EXPECT_EQ(x.events, x.accepted) << board;
    for (long r : x.refusals) EXPECT_LT(r, 0);
  }
  std::vector<int32_t> answers = k.answers;
  answers.insert(answers.end(), k.answers.begin(), k.answers.end());
  EXPECT_EQ(o.answers, answers) << board;
  std::vector<std::string> verdicts;
  for (const fx::ScreenView& v : o.screens) verdicts.push_back(v.verdict());
  EXPECT_EQ(verdicts, k.verdicts) << board;
  EXPECT_EQ(o.timeouts, std::vector<std::string>{});
  EXPECT_EQ(o.boot.board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(after, f[1].before) << k.name << " (before the first story: " << f[0].before << ")";
}

// The hub's port 1 and the DP monitor offer no 1280x1024 on the DCN 2.0
// board's hub and on the legacy path (the Display Core adds it to a single
// stream's list as a scaled mode).  A program that still holds master
// when code 2 comes gets -1: the desktop's commit is refused then.
constexpr const char* kHubDark = "dark: the hub carries no stream to its port";
const Case kCases[] = {
    {"ziza10_hub_port_pulled", Program::Flips, "ZIZA10_7310_dc_DP", "DP-1=hub:fhd,sxga", "DP-1.1",
     {"1280x1024@60", "1920x1080@60"}, {-1, 0}, {"1920x1080 exact", kHubDark}},
    {"ziza10_hub", Program::Flips, "ZIZA10_7310_dc_DP", "DP-1=hub:fhd,sxga", "", {"1920x1080@60"}, {0},
     {"1920x1080 exact", kHubDark}},
    {"ziza10_hub_dpms_off", Program::DpmsOff, "ZIZA10_7310_dc_DP", "DP-1=hub:fhd,sxga", "", {"1920x1080@60"}, {0},
     {"1920x1080 exact", kHubDark}},
    {"ziza10_dp_pulled", Program::Flips, "ZIZA10_7310_dc_DP", "DP-1=fhd", "DP-1", {"1280x1024@60", "1920x1080@60"},
     {0, 0}, {"1920x1080 exact"}},
    {"ziza10_dp", Program::Flips, "ZIZA10_7310_dc_DP", "DP-1=fhd", "", {"1920x1080@60"}, {0}, {"1920x1080 exact"}},
    {"ziza10_dp_held", Program::FlipsHeld, "ZIZA10_7310_dc_DP", "DP-1=fhd", "", {"1920x1080@60", "1920x1080@60"},
     {-1, 0}, {"1920x1080 exact"}},
    {"vivur_dc_hub_port_pulled", Program::Flips, "VIVUR_6920_dc_DP", "DP-1=hub:fhd,sxga", "DP-1.1",
     {"1280x1024@60", "1920x1080@60"}, {-1, 0}, {"1920x1080 exact", kHubDark}},
    {"vivur_dc_dp_pulled", Program::Flips, "VIVUR_6920_dc_DP", "DP-1=fhd", "DP-1", {"1280x1024@60", "1920x1080@60"},
     {0, 0}, {"1920x1080 exact"}},
    {"vivur_dc_dp", Program::Flips, "VIVUR_6920_dc_DP", "DP-1=fhd", "", {"1920x1080@60"}, {0}, {"1920x1080 exact"}},
    {"vivur_dc_dp_dpms_off", Program::DpmsOff, "VIVUR_6920_dc_DP", "DP-1=fhd", "", {"1920x1080@60"}, {0},
     {"1920x1080 exact"}},
    {"vivur_legacy_dp_pulled", Program::Flips, "VIVUR_6920_legacy_DP", "DP-1=fhd", "DP-1",
     {"1280x1024@60", "1920x1080@60"}, {-1, 0}, {"1920x1080 exact"}},
    {"vivur_legacy_dp", Program::Flips, "VIVUR_6920_legacy_DP", "DP-1=fhd", "", {"1920x1080@60"}, {0},
     {"1920x1080 exact"}},
    {"vivur_legacy_dp_dpms_off", Program::DpmsOff, "VIVUR_6920_legacy_DP", "DP-1=fhd", "", {"1920x1080@60"}, {0},
     {"1920x1080 exact"}},
    {"vivur_legacy_dp_held", Program::FlipsHeld, "VIVUR_6920_legacy_DP", "DP-1=fhd", "",
     {"1920x1080@60", "1920x1080@60"}, {-1, 0}, {"1920x1080 exact"}},
};

INSTANTIATE_TEST_SUITE_P(Stories, FlipsThenRelease, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace flip_release
