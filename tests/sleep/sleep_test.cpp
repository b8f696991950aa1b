// A system sleep on a live board of every graphics and display generation,
// through the driver's own power callbacks and with the GPU powered off
// while asleep (registers, firmware and engine state gone, VRAM kept), as
// a user's machine sleeps: the resume answers 0, a program's GFX
// submission completes after it, the monitor is lit again and a mode
// request after the resume lights it exactly at the new mode.  Then the
// sleep's edges: a monitor plugged while the machine sleeps, one pulled or
// plugged in the resume itself, and hot-plug work pending when the sleep
// begins.  Then the queues' rule a sleep relies on, and a GPU recovery
// after a sleep.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/spinlock.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/program_submission.h"
#include "sim/fixtures/system_sleep.h"
#include "sim/gpu/display/dmub_model.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/engines/gc_v8_model.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"

namespace {

namespace fx = sim::fixtures;

// A board of each display generation (DCE 6, 8, 10, 11 on both paths,
// DCE 12, DCN 1.0, 2.0 (two), 2.1, 3.0, 3.01, 3.02, 3.03, 3.1), which between
// them carry every graphics generation (6 to 10).
constexpr const char* kBoards[] = {
    "VEZIZU_6780_legacy_HDMI",  "VEZIZU_6780_dc_HDMI",  "ZUVADIV_6640_legacy_HDMI",     "ZUVADIV_6640_dc_HDMI",
    "VIVUR_6920_legacy_HDMI",   "VIVUR_6920_dc_HDMI",   "ZOROV_694C_legacy_HDMI",       "ZOROV_694C_dc_HDMI",
    "ZEDA10_6860_dc_HDMI",      "DADED_15DD_dc_HDMI",   "ZIZA10_7310_dc_HDMI",          "ZIZA12_7360_dc_HDMI",
    "VAZEZI_15E7_dc_HDMI",
    "VEROZUD_163F_dc_HDMI",     "DARA_ZUDIVEVO_73C0_dc_HDMI", "REDIZAV_UZUVIVEZ_73E0_dc_HDMI",
    "DORIV_UROV_7420_dc_HDMI",  "VEZUDO_DURO_164D_dc_HDMI",
};

struct SleepRun {
  fx::SleepOutcome sleep;
  std::string submission;
  fx::SubmissionOutcome compute;     // a compute submission after the resume
  fx::ScenarioOutcome outcome;
  fx::ScreenView screen;             // HDMI-A-1 at the end, judged for the monitor then on it
  bool dark_while_asleep = false;
  int dmub_boots_before = -1, dmub_boots_after = -1;   // the display firmware's boots (DCN 2.1 on)
  bool pulled = false;               // a pull in the resume happened
  size_t from_line = 0;              // the board's first line of the sleep
  std::vector<std::string> errors;   // from there: error lines a healthy run does not print
};

// What happens to the monitor on HDMI-A-1 around the sleep.
enum class Story {
  Plain,            // nothing
  SwappedAsleep,    // the 1280x1024 monitor pulled and a 1920x1080 one plugged while the machine sleeps
  PulledInResume,   // pulled in the resume itself, after its detection, before its hot-plug interrupt is on
  PulledAsSleepBegins,  // pulled as the suspend switches the hot-plug interrupt off: its work is pending then
  PluggedInResume,  // pulled while asleep, a 1920x1080 monitor plugged in the resume's window
  PulledAfter,      // pulled once the resume returned (what the one in the resume must end as)
};

// The board with a 1280x1024 monitor on its HDMI connector sleeps a second
// once start-up settled, with the story's monitor changes; after the
// resume a program submits GFX and compute work and asks for w x h.
SleepRun sleep_run(const std::string& board, Story story, uint32_t w, uint32_t h) {
  SleepRun r;
  fx::Scenario s;
  if (!fx::find_boot(board, &s.boot)) {
    ADD_FAILURE() << "no board " << board;
    return r;
  }
  const std::string c = "HDMI-A-1";
  const bool fhd_at_end = story == Story::SwappedAsleep || story == Story::PluggedInResume;
  sim::MonitorModel at_end = fhd_at_end ? sim::MonitorModel::Fixture : sim::MonitorModel::Sxga;
  s.plugs = {{c, sim::MonitorModel::Sxga}};
  fx::ScenarioEvent mode;
  mode.at_ms = 3000;
  mode.kind = fx::ScenarioEvent::Kind::Mode;
  mode.width = w, mode.height = h, mode.refresh = 60;
  s.events = {mode};
  // A pull timed by the hot-plug interrupt's control: an instant before
  // the write that switches the interrupt on takes effect (`on`: the pull
  // raises nothing), or an instant before the one that switches it off
  // (the pull raises the interrupt, whose work is then pending).
  auto pull_at_switch = [&r, c](sim::Gpu& g, bool on, bool plug = false) {
    int pin = -1;
    for (const sim::BoardConnector& b : sim::board_connectors(g.profile().chip))
      if (b.name == c) pin = b.hpd_pin;
    const uint32_t off = g.hpd_int_control_offset(pin);
    if (off == ~0u) return;
    sim::RegisterFile::WriteHook prev = g.regs().write_hook(off);
    g.regs().on_write(off, [&r, &g, off, prev, c, on, plug](uint32_t o, uint32_t v, uint32_t old) {
      constexpr uint32_t kEnable = orv::regs::dc_irq::HPD_INT_EN;
      if (!r.pulled && bool(v & kEnable) == on && bool(old & kEnable) != on) {
        r.pulled = true;
        g.regs().poke(off, old);
        if (plug) (void)sim::plug_monitor(g, c, sim::MonitorModel::Fixture);
        else (void)sim::unplug_monitor(g, c);
        g.regs().poke(off, v);
      }
      if (prev) prev(o, v, old);
    });
  };
  s.start = [&](sim::Machine& m, sim::Gpu& g) {
    m.run_for_ms(300);
    r.from_line = m.board_lines().size();
    if (g.dmub()) r.dmub_boots_before = g.dmub()->boots();
    if (story == Story::PulledAsSleepBegins) pull_at_switch(g, false);
    r.sleep = fx::system_sleep(m, g, 1000, [&] {
      r.dark_while_asleep = !fx::screen_view(m, g, c, sim::MonitorModel::Sxga).lit;
      if (story == Story::SwappedAsleep) {
        (void)sim::unplug_monitor(g, c);
        m.run_for_ms(100);
        (void)sim::plug_monitor(g, c, sim::MonitorModel::Fixture);
      }
      if (story == Story::PulledInResume) pull_at_switch(g, true);
      if (story == Story::PluggedInResume) {
        (void)sim::unplug_monitor(g, c);
        pull_at_switch(g, true, true);
      }
    });
    if (g.dmub()) r.dmub_boots_after = g.dmub()->boots();
    if (story == Story::PulledAfter) (void)sim::unplug_monitor(g, c);
    m.run_for_ms(300);
    r.submission = fx::run_submissions(m, s.boot.chip);
    fx::SubmissionOptions compute;
    compute.ip = fx::kIpCompute;
    compute.chip = s.boot.chip;
    r.compute = fx::program_submission(m, compute);
  };
  s.inspect = [&](sim::Machine& m, sim::Gpu& g) {
    r.screen = fx::screen_view(m, g, c, at_end);
    const std::vector<std::string> lines = m.board_lines();
    for (size_t i = r.from_line; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if ((l.find("*ERROR*") != l.npos || l.find("failed") != l.npos) && !orv_test::is_allowed_error_line(l))
        r.errors.push_back(l);
    }
  };
  r.outcome = fx::run_scenario(s);
  return r;
}

struct SleepCase {
  const char* board;
  Story story;
};

void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.board << " story " << int(c.story); }

std::vector<SleepCase> sleep_cases() {
  std::vector<SleepCase> v;
  for (Story s : {Story::Plain, Story::SwappedAsleep, Story::PulledInResume, Story::PulledAsSleepBegins,
                  Story::PluggedInResume})
    for (const char* b : kBoards) v.push_back({b, s});
  return v;
}

class Sleep : public ::testing::TestWithParam<SleepCase> {};

// Sleep and resume with the GPU powered off, GFX and compute work after
// it, and the monitor as the cable is: lit again (exactly at the mode asked
// for after the resume, the new monitor's where one was plugged while
// asleep), or gone where it was pulled in the resume, as if pulled later.
TEST_P(Sleep, resumes_and_ends_as_the_cable_is) {
  const SleepCase& c = GetParam();
  const bool swapped = c.story == Story::SwappedAsleep || c.story == Story::PluggedInResume;
  const SleepRun r = sleep_run(c.board, c.story, swapped ? 1920 : 1024, swapped ? 1080 : 768);
  const std::string& log = r.outcome.boot.board;
  ASSERT_TRUE(r.sleep.device) << log;
  EXPECT_TRUE(r.sleep.slept);
  EXPECT_TRUE(r.dark_while_asleep) << "a monitor lit by a GPU without power";
  if (c.story == Story::PluggedInResume) EXPECT_TRUE(r.pulled) << "the hot-plug interrupt was never switched on";
  EXPECT_EQ(r.sleep.suspend, 0) << log;
  EXPECT_EQ(r.sleep.suspend_noirq, 0);
  EXPECT_EQ(r.sleep.resume, 0) << log;
  EXPECT_TRUE(r.submission == "done" || r.submission == "gfx done; no DMA ring") << r.submission << "\n" << log;
  EXPECT_TRUE(r.compute.completed) << r.compute.why;
  if (r.dmub_boots_before >= 0) EXPECT_EQ(r.dmub_boots_after, r.dmub_boots_before + 1) << "the display firmware booted again";
  EXPECT_EQ(r.outcome.timeouts, std::vector<std::string>{});
  if (c.story == Story::PulledInResume || c.story == Story::PulledAsSleepBegins) {
    ASSERT_TRUE(r.pulled) << "the hot-plug interrupt was never switched";
    const SleepRun later = sleep_run(c.board, Story::PulledAfter, 1024, 768);
    EXPECT_NE(later.outcome.answers, std::vector<int32_t>{0});
    EXPECT_EQ(r.outcome.answers, later.outcome.answers) << "code 2 on the empty connector\n" << log;
    EXPECT_EQ(r.errors, later.errors);
    EXPECT_FALSE(r.screen.lit) << r.screen.verdict();
    return;
  }
  EXPECT_EQ(r.errors, std::vector<std::string>{});
  EXPECT_EQ(r.screen.verdict(), swapped ? "1920x1080 exact" : "1024x768 exact") << log;
  EXPECT_EQ(r.outcome.answers, std::vector<int32_t>{0});
}

std::string story_name(Story s) {
  switch (s) {
    case Story::Plain: return "plain";
    case Story::SwappedAsleep: return "swapped_asleep";
    case Story::PulledInResume: return "pulled_in_resume";
    case Story::PulledAsSleepBegins: return "pulled_as_sleep_begins";
    case Story::PluggedInResume: return "plugged_in_resume";
    case Story::PulledAfter: break;
  }
  return "pulled_after";
}

INSTANTIATE_TEST_SUITE_P(Boards, Sleep, ::testing::ValuesIn(sleep_cases()),
                         [](const ::testing::TestParamInfo<SleepCase>& i) {
                           return std::string(i.param.board) + "_" + story_name(i.param.story);
                         });

// A queue the KIQ preempts keeps its place: the unmap saves its read
// pointer into the queue's descriptor and the next map starts it there, so
// a driver that keeps its write pointer through the unmap (a sleep's
// suspend does) finds the queue where it left it, on every generation
// whose queues are mapped from descriptors: the compute queue of GFX 8, 9
// and 10 and the graphics queue of GFX 10.
struct QueueCase {
  const char* board;
  bool gfx;   // the graphics queue, else compute queue 0
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.board << (c.gfx ? " gfx" : " compute"); }

class PreemptedQueue : public ::testing::TestWithParam<QueueCase> {};

sim::CpEngine* engine_of(sim::Gpu& g, uint64_t mqd) {
  for (uint32_t me = 0; me < 3; ++me)
    for (uint32_t pipe = 0; pipe < 4; ++pipe)
      for (uint32_t q = 0; q < 8; ++q) {
        sim::CpEngine* e = g.gc10()    ? g.gc10()->queue(me, pipe, q)
                           : g.gc9()   ? g.gc9()->queue_engine(me, pipe, q)
                           : g.gc_v8() ? g.gc_v8()->engine(me, pipe, q)
                                       : nullptr;
        if (e && e->ring().mqd == mqd) return e;
      }
  return nullptr;
}

TEST_P(PreemptedQueue, maps_again_where_it_stopped) {
  const QueueCase& c = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(c.board, &b));
  fx::BootOptions o;
  o.submit = false;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& g, fx::BootOutcome& out) {
    orv::zeduve_ring* ring = nullptr;
    uint64_t mqd = 0, place = 0;
    auto kiq_op = [&](bool map) {
      int r = -1;
      m.run_kernel([&] {
        orv::zeduve_kiq& kiq = ring->adev->gfx.kiq;
        orv::spin_lock(&kiq.ring_lock);
        r = orv::zeduve_ring_alloc(&kiq.ring, 8);
        if (!r) {
          if (kiq.pmf && map) kiq.pmf->kiq_map_queues(&kiq.ring, ring);
          else if (kiq.pmf) kiq.pmf->kiq_unmap_queues(&kiq.ring, ring, orv::PREEMPT_QUEUES, 0, 0);
          else if (map) orv::gfx_v8_0_kiq_map_queues(&kiq.ring, ring);
          // GFX 8's driver only ever resets its queues: the preempting
          // unmap in that generation's layout (action 0 in dword 1).
          else
            for (uint32_t w : {0xC004A300u, 0x20000000u, ring->doorbell_index << 2, 0u, 0u, 0u})
              orv::zeduve_ring_write(&kiq.ring, w);
          r = orv::zeduve_ring_test_helper(&kiq.ring);
        }
        orv::spin_unlock(&kiq.ring_lock);
      });
      return r;
    };
    m.run_kernel([&] {
      orv::zeduve_device* adev = orv::drm_to_adev(fx::bound_drm_device());
      ring = c.gfx ? &adev->gfx.gfx_ring[0] : &adev->gfx.compute_ring[0];
      mqd = ring->mqd_gpu_addr;
      place = ring->wptr & ring->buf_mask;
    });
    sim::CpEngine* e = engine_of(g, mqd);
    ASSERT_NE(e, nullptr) << out.board;
    ASSERT_TRUE(e->active());
    ASSERT_NE(place, 0u) << "the queue has run work since its start";
    ASSERT_EQ(e->rptr(), place);
    ASSERT_EQ(kiq_op(false), 0);
    EXPECT_FALSE(e->active());
    ASSERT_EQ(kiq_op(true), 0);
    EXPECT_TRUE(e->active());
    EXPECT_EQ(e->rptr(), place) << "the map started the queue elsewhere";
    int test = -1;
    m.run_kernel([&] { test = orv::zeduve_ring_test_helper(ring); });
    EXPECT_EQ(test, 0) << out.board;
  };
  (void)fx::boot_board(b, o);
}

INSTANTIATE_TEST_SUITE_P(Queues, PreemptedQueue,
                         ::testing::Values(QueueCase{"VIVUR_6920_dc_HDMI", false}, QueueCase{"ZEDA10_6860_dc_HDMI", false},
                                           QueueCase{"ZIZA10_7310_dc_HDMI", false}, QueueCase{"ZIZA10_7310_dc_HDMI", true}),
                         [](const ::testing::TestParamInfo<QueueCase>& i) {
                           return std::string(i.param.board).substr(0, 11) + (i.param.gfx ? "_gfx" : "_compute");
                         });

}  // namespace

namespace {

// The reset paths start the queues from their descriptors' backups with the
// driver's write pointer at 0: after a sleep (whose preempting unmaps saved
// the queues' places into the descriptors) a GPU recovery still leaves
// every queue taking work, on each generation whose queues are mapped from
// descriptors.
class ResetAfterSleep : public ::testing::TestWithParam<const char*> {};

TEST_P(ResetAfterSleep, leaves_the_queues_taking_work) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b));
  fx::BootOptions o;
  o.submit = false;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& g, fx::BootOutcome& out) {
    const fx::SleepOutcome s = fx::system_sleep(m, g, 500);
    ASSERT_TRUE(s.ok()) << out.board;
    m.run_for_ms(300);
    int r = -1;
    m.run_kernel([&] { r = orv::zeduve_device_gpu_recover(orv::drm_to_adev(fx::bound_drm_device()), nullptr); });
    EXPECT_EQ(r, 0) << m.board();
    m.run_for_ms(300);
    const std::string gfx = fx::run_submissions(m, b.chip);
    EXPECT_TRUE(gfx == "done" || gfx == "gfx done; no DMA ring") << gfx << "\n" << m.board();
    fx::SubmissionOptions compute;
    compute.ip = fx::kIpCompute;
    compute.chip = b.chip;
    const fx::SubmissionOutcome c = fx::program_submission(m, compute);
    EXPECT_TRUE(c.completed) << c.why;
  };
  (void)fx::boot_board(b, o);
}

INSTANTIATE_TEST_SUITE_P(Boards, ResetAfterSleep,
                         ::testing::Values("VIVUR_6920_dc_HDMI", "ZEDA10_6860_dc_HDMI", "ZIZA10_7310_dc_HDMI",
                                           "VEZUDO_DURO_164D_dc_HDMI"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace

namespace {

// The monitor shows the kernel's desktop through a sleep and a GPU reset,
// with no mode change after either: right after the resume (and the
// recovery) its picture is the framebuffer the kernel draws into, pixel
// for pixel, and what the kernel draws next shows there too.  A discrete
// board's desktop lies in VRAM, which the sleep's suspend empties of every
// buffer it may move.
class SleepPicture : public ::testing::TestWithParam<const char*> {};

// The monitor's account against the kernel's framebuffer, with a picture
// the kernel draws first when `colour` is not 0.
std::string desktop_shown(sim::Machine& m, sim::Gpu& g, uint32_t colour) {
  if (colour) {
    uint32_t w = 0, h = 0;
    (void)m.screen_pixels(&w, &h);
    m.draw_rect(w / 4, h / 4, w / 2, h / 2, colour);
  }
  const fx::ScreenView v = fx::screen_view(m, g, "HDMI-A-1", sim::MonitorModel::Sxga);
  return v.lit && v.exact ? "exact" : v.verdict();
}

TEST_P(SleepPicture, the_monitor_shows_the_kernels_desktop_after_a_sleep_and_a_reset) {
  fx::Scenario s;
  ASSERT_TRUE(fx::find_boot(GetParam(), &s.boot));
  s.plugs = {{"HDMI-A-1", sim::MonitorModel::Sxga}};
  std::vector<std::string> seen;
  fx::SleepOutcome slept;
  int recovered = -1;
  s.start = [&](sim::Machine& m, sim::Gpu& g) {
    m.run_for_ms(300);
    seen.push_back("before: " + desktop_shown(m, g, 0));
    slept = fx::system_sleep(m, g, 1000);
    seen.push_back("resumed: " + desktop_shown(m, g, 0));
    seen.push_back("drawn after the resume: " + desktop_shown(m, g, 0x3366CC));
    m.run_for_ms(300);
    seen.push_back("settled: " + desktop_shown(m, g, 0xCC6633));
    m.run_kernel([&] { recovered = orv::zeduve_device_gpu_recover(orv::drm_to_adev(fx::bound_drm_device()), nullptr); });
    seen.push_back("recovered: " + desktop_shown(m, g, 0));
    seen.push_back("drawn after the recovery: " + desktop_shown(m, g, 0x33CC66));
  };
  const fx::ScenarioOutcome o = fx::run_scenario(s);
  EXPECT_TRUE(slept.ok()) << o.boot.board;
  EXPECT_EQ(recovered, 0) << o.boot.board;
  EXPECT_EQ(seen, (std::vector<std::string>{"before: exact", "resumed: exact", "drawn after the resume: exact",
                                            "settled: exact", "recovered: exact", "drawn after the recovery: exact"}))
      << o.boot.board;
}

INSTANTIATE_TEST_SUITE_P(Boards, SleepPicture, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace

namespace {

// A VRAM buffer of three GART windows and more (6 MB and a page, not
// pinned) that the kernel filled before a sleep: the suspend copies it out
// to system memory through one transfer window and a pin into VRAM after
// the resume copies it back through the other, window by window, each
// window's entries written again (and the GART flushed) before its copy.
// Every word reads back as written through the CPU, in system memory after
// the resume and in VRAM after the pin, on a board of every graphics
// generation.
constexpr uint64_t kBigBuffer = (6ull << 20) + 4096;

uint32_t big_word(uint32_t k) {
  uint32_t x = (k + 1) * 0x9E3779B1u;
  return x ^ (x >> 15);
}

// Where a mapped buffer first differs from the pattern: "whole", or the
// count of wrong words and the first one's byte offset.
std::string big_buffer_check(orv::zeduve_bo* bo) {
  void* p = nullptr;
  if (orv::zeduve_bo_kmap(bo, &p)) return "no CPU mapping";
  const auto* w = static_cast<const uint32_t*>(p);
  uint32_t bad = 0, first = 0;
  for (uint32_t k = 0; k < kBigBuffer / 4; ++k)
    if (w[k] != big_word(k) && bad++ == 0) first = k * 4;
  orv::zeduve_bo_kunmap(bo);
  if (!bad) return "whole";
  char s[80];
  snprintf(s, sizeof s, "%u words wrong, the first at byte 0x%x", bad, first);
  return s;
}

class SleepBuffer : public ::testing::TestWithParam<const char*> {};

TEST_P(SleepBuffer, a_vram_buffer_larger_than_the_transfer_windows_comes_back_whole) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam(), &b));
  fx::BootOptions o;
  o.submit = false;
  o.after_boot = [&](sim::Machine& m, sim::Gpu& g, fx::BootOutcome& out) {
    orv::zeduve_bo* bo = nullptr;
    int made = -1;
    uint32_t placed = 0;
    m.run_kernel([&] {
      orv::zeduve_device* adev = orv::drm_to_adev(fx::bound_drm_device());
      orv::zeduve_bo_param bp = {};
      bp.size = kBigBuffer;
      bp.byte_align = 4096;
      bp.domain = orv::ZEDUVE_GEM_DOMAIN_VRAM;
      bp.flags = orv::ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
      bp.type = orv::ttm_bo_type_kernel;
      bp.bo_ptr_size = sizeof(orv::zeduve_bo);
      made = orv::zeduve_bo_create(adev, &bp, &bo);
      if (made) return;
      made = orv::zeduve_bo_reserve(bo, true);
      if (made) return;
      void* p = nullptr;
      made = orv::zeduve_bo_kmap(bo, &p);
      if (!made) {
        auto* w = static_cast<uint32_t*>(p);
        for (uint32_t k = 0; k < kBigBuffer / 4; ++k) w[k] = big_word(k);
        orv::zeduve_bo_kunmap(bo);
      }
      placed = orv::zeduve_bo_mem_type(bo);
      orv::zeduve_bo_unreserve(bo);
    });
    ASSERT_EQ(made, 0) << out.board;
    ASSERT_EQ(placed, orv::ZEDUVE_GEM_DOMAIN_VRAM);
    const fx::SleepOutcome s = fx::system_sleep(m, g, 500);
    ASSERT_TRUE(s.ok()) << m.board();
    m.run_for_ms(100);
    int pinned = -1;
    uint32_t evicted_to = 0, back_in = 0;
    std::string in_system, in_vram;
    m.run_kernel([&] {
      if (orv::zeduve_bo_reserve(bo, true)) return;
      evicted_to = orv::zeduve_bo_mem_type(bo);
      in_system = big_buffer_check(bo);
      pinned = orv::zeduve_bo_pin(bo, orv::ZEDUVE_GEM_DOMAIN_VRAM);
      if (!pinned) {
        back_in = orv::zeduve_bo_mem_type(bo);
        in_vram = big_buffer_check(bo);
        orv::zeduve_bo_unpin(bo);
      }
      orv::zeduve_bo_unreserve(bo);
      orv::zeduve_bo_unref(&bo);
    });
    EXPECT_EQ(evicted_to, orv::ZEDUVE_GEM_DOMAIN_GTT) << "the suspend left the buffer in VRAM";
    EXPECT_EQ(in_system, "whole");
    ASSERT_EQ(pinned, 0) << m.board();
    EXPECT_EQ(back_in, orv::ZEDUVE_GEM_DOMAIN_VRAM);
    EXPECT_EQ(in_vram, "whole");
  };
  (void)fx::boot_board(b, o);
}

// A discrete board of each graphics generation (6, 7, 8, 9, 10 and 10.3,
// the last the chip the loss was reported on); an APU's suspend leaves its
// VRAM buffers where they are.
INSTANTIATE_TEST_SUITE_P(Boards, SleepBuffer,
                         ::testing::Values("VEZIZU_6780_dc_HDMI", "ZUVADIV_6640_dc_HDMI", "VIVUR_6920_dc_HDMI",
                                           "ZEDA10_6860_dc_HDMI", "ZIZA10_7310_dc_HDMI", "DORIV_UROV_7420_dc_HDMI"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
