// A program's hanging IB on the graphics ring: the scheduler's time-out
// reaches the driver, which says so; with the port's settings (recovery
// off) the desktop keeps showing, and with the automatic setting the GPU
// is reset, the guilty context is told and another program's next
// submission completes.
#include <cstring>
#include <ostream>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/poll_bound.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/sched.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_framebuffer.h"
#include "include/kernel/mm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "include/kernel/device.h"
#include "include/kernel/timer.h"
#include "include/drm/drm_crtc.h"
#include "orvgfx/desktop_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "sim/display/dp_sink.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "tests/support/poll_bounds.h"
#include "tests/programs/dm_connector.h"
#include "tests/programs/hang_job.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;

sim::ScanoutPicture picture(ProgramBoard& b) { return sim::fixtures::scanout_picture(*b.gpu); }
// The monitor shows what it showed before, pixel for pixel.
void expect_same_picture(ProgramBoard& b, const sim::ScanoutPicture& before) {
  const sim::ScanoutPicture now = picture(b);
  ASSERT_TRUE(before.lit()) << before.dark;
  ASSERT_TRUE(now.lit()) << now.dark;
  EXPECT_EQ(now.width, before.width);
  EXPECT_EQ(now.height, before.height);
  EXPECT_TRUE(now.pixels == before.pixels);
}

size_t count(const ProgramBoard& b, const std::string& part) { return b.lines_with(part).size(); }
// "zeduve: GPU reset(N) succeeded!" lines (N counts the device's resets).
size_t resets(const ProgramBoard& b) {
  size_t n = 0;
  for (const std::string& l : b.lines_with("zeduve: GPU reset(")) n += l.find(") succeeded!") != l.npos;
  return n;
}

class RecoveryOff : public ::testing::TestWithParam<Board> {};

TEST_P(RecoveryOff, a_hang_times_out_says_so_and_the_desktop_keeps_showing) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const sim::ScanoutPicture before = picture(b);
  int r = -1;
  bool done = true;
  uint64_t flags = 0;
  std::string process;
  hang(b, 12000, &r, &done, &flags, &process);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(done);
  EXPECT_EQ(count(b, " timeout, signaled seq="), 1u) << b.machine->board();
  // The hung job's program, by the thread its VM recorded (the runtime
  // names no process leader).
  EXPECT_EQ(count(b, "Process information: process "), 1u);
  EXPECT_EQ(count(b, process), 1u) << process << "\n" << b.machine->board();
  EXPECT_EQ(count(b, "zeduve: GPU recovery disabled."), 1u) << b.machine->board();
  EXPECT_EQ(count(b, "GPU reset"), 0u);
  expect_same_picture(b, before);
}

INSTANTIATE_TEST_SUITE_P(boards, RecoveryOff, ::testing::ValuesIn(kEveryGfx),
                         board_name);

class RecoveryOn : public ::testing::TestWithParam<Board> {};

TEST_P(RecoveryOn, the_gpu_is_reset_the_guilty_context_told_and_the_next_program_runs) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = -1;   // the driver's own default: recovery where the chip has it
  const sim::ScanoutPicture before = picture(b);
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  // The guilty context's wait is cancelled and its state says reset and guilty.
  EXPECT_EQ(r, -125);
  EXPECT_FALSE(done);
  EXPECT_NE(flags & orv::ZEDUVE_CTX_QUERY2_FLAGS_GUILTY, 0u);
  EXPECT_NE(flags & orv::ZEDUVE_CTX_QUERY2_FLAGS_RESET, 0u);
  EXPECT_EQ(count(b, " timeout, signaled seq="), 1u) << b.machine->board();
  EXPECT_EQ(resets(b), 1u) << b.machine->board();
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why << "\n" << b.gfx_state();
  expect_same_picture(b, before);
}

std::vector<std::string> bounded() { return orvtest::polls_at_bound(); }

// A VI board's recovery: the reset brings the SMC back as power-on does,
// so restarting the power manager sends its firmware-load messages without
// any wait running out its bound, and the board comes back.  The only
// waits that run out are the graphics teardown's, once each: the hung
// job's command processor stays busy until the ASIC reset, so the
// teardown halts neither the CP nor the RLC.
TEST(RecoveryVi, the_reset_smc_answers_the_power_managers_first_messages_at_once) {
  ProgramBoard b;
  b.boot(0x6920);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const std::vector<std::string> at_boot = bounded();
  orv::zeduve_gpu_recovery = -1;
  const sim::ScanoutPicture before = picture(b);
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  const uint32_t loads = b.gpu->smu7_smc() ? uint32_t(b.gpu->smu7_smc()->count_of(0x254)) : 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125);
  EXPECT_EQ(resets(b), 1u) << b.machine->board();
  EXPECT_EQ(count(b, "zeduve: PCI CONFIG reset"), 1u) << b.machine->board();
  std::vector<std::string> expected = at_boot;
  expected.push_back("gfx_v8_0_wait_for_idle*1");
  expected.push_back("gfx_v8_0_hw_fini*1");
  EXPECT_EQ(bounded(), expected) << b.machine->board();
  EXPECT_EQ(count(b, "zeduve: cp is busy, skip halt cp"), 1u) << b.machine->board();
  ASSERT_NE(b.gpu->smu7_smc(), nullptr);
  EXPECT_EQ(b.gpu->smu7_smc()->count_of(0x254), loads + 1) << "the firmware load is asked for again";
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why << "\n" << b.gfx_state();
  expect_same_picture(b, before);
}

// Two monitors lit through the Display Core when a program's job hangs,
// twice, recovery switched on: each reset suspends and resumes every block,
// the display's too, with both monitors lit; none of it may warn, wait out
// a bound or fail a block, and both monitors show the desktop afterwards.
struct TwoMonitors {
  const char* name;
  uint16_t device;
  int dc;   // the "dc" setting the board boots with
};
void PrintTo(const TwoMonitors& t, std::ostream* os) { *os << t.name; }

class RecoveryTwoMonitors : public ::testing::TestWithParam<TwoMonitors> {
 protected:
  void TearDown() override {
    orv::zeduve_dc = -1;
    orv::zeduve_gpu_recovery = -1;
  }
};

// Monitors showing the kernel's framebuffer pixel for pixel.
size_t monitors_showing_the_desktop(ProgramBoard& b, std::string* why) {
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = b.machine->screen_pixels(&kw, &kh);
  size_t n = 0;
  sim::DceScanout* s = b.gpu->dce_scanout();
  if (!s) return 0;
  for (int c = 0; c < 6; ++c) {
    const sim::ScanoutPicture p = s->render(c);
    if (!p.lit()) continue;
    bool same = p.width == kw && p.height == kh && p.pixels.size() == kernel.size();
    for (size_t i = 0; same && i < kernel.size(); ++i) same = (p.pixels[i] & 0xFFFFFF) == (kernel[i] & 0xFFFFFF);
    *why += "CRTC " + std::to_string(c) + (same ? " shows the desktop; " : " shows another picture; ");
    n += same;
  }
  return n;
}

// The in-kernel client lights every monitor with the desktop; the commit's
// answer.
int light_every_monitor(ProgramBoard& b) {
  int committed = -1;
  b.machine->run_kernel([&] {
    orv::drm_client_dev* client = &orv::desktop.client;
    if (orv::drm_client_modeset_probe(client, 0, 0)) return;
    orv::mutex_lock(&client->modeset_mutex);
    orv::drm_mode_set* set;
    drm_client_for_each_modeset(set, client) {
      if (!set->mode) continue;
      set->fb = orv::desktop.buffer->fb;
      set->x = set->y = 0;
    }
    orv::mutex_unlock(&client->modeset_mutex);
    committed = orv::drm_client_modeset_commit(client);
  });
  b.machine->run_for_ms(100);
  return committed;
}

bool complaint(const std::string& l) {
  for (const char* t : {"WARNING", "REG_WAIT timeout", "timed out", " failed "})
    if (l.find(t) != std::string::npos) return true;
  return false;
}

TEST_P(RecoveryTwoMonitors, the_reset_neither_warns_nor_times_out_and_both_monitors_show_the_desktop) {
  ProgramBoard b;
  orv::zeduve_dc = GetParam().dc;
  b.monitors = {"HDMI-A-1", "DP-1"};
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_EQ(light_every_monitor(b), 0);
  std::string why;
  ASSERT_EQ(monitors_showing_the_desktop(b, &why), 2u) << why;
  const size_t first = b.machine->board_lines().size();
  orv::zeduve_gpu_recovery = 1;
  // Two hangs: the second reset suspends what the first one's resume left.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    int r = 0;
    bool done = true;
    uint64_t flags = 0;
    hang(b, 20000, &r, &done, &flags);
    EXPECT_EQ(r, -125);
  }
  EXPECT_EQ(resets(b), 2u) << b.machine->board();
  b.machine->run_for_ms(100);
  std::vector<std::string> complaints;
  const std::vector<std::string> lines = b.machine->board_lines();
  for (size_t i = first; i < lines.size(); ++i)
    if (complaint(lines[i])) complaints.push_back(lines[i]);
  EXPECT_EQ(complaints, std::vector<std::string>{}) << b.machine->board();
  why.clear();
  EXPECT_EQ(monitors_showing_the_desktop(b, &why), 2u) << why;
}

// An SI board through the Display Core (its DCE 6 engine has no display
// microcontroller) and a VI board whose resume switches no memory arbiter set.
const TwoMonitors kTwoMonitors[] = {{"vezizu_dc", 0x6780, 1}, {"zorov", 0x694C, -1}};
INSTANTIATE_TEST_SUITE_P(boards, RecoveryTwoMonitors, ::testing::ValuesIn(kTwoMonitors),
                         [](const ::testing::TestParamInfo<TwoMonitors>& i) { return std::string(i.param.name); });

// A reset after a hot plug, each once and apart: the reset's display suspend
// holds dc_lock while it waits for the hot-plug work, which takes dc_lock
// under the connector's hpd_lock.  Deadlocked only when the plug lands in the
// reset; the lock-order check names such a cycle from this one run.
class ResetAfterHotPlug : public RecoveryTwoMonitors {};

TEST_P(ResetAfterHotPlug, names_no_lock_order_cycle) {
  ProgramBoard b;
  b.lock_faults_abort = false;
  orv::zeduve_dc = GetParam().dc;
  b.monitors = {"HDMI-A-1", "DP-1"};
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_TRUE(sim::unplug_monitor(*b.gpu, "DP-1"));
  b.machine->run_for_ms(500);
  orv::zeduve_gpu_recovery = 1;
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125);
  EXPECT_EQ(resets(b), 1u) << b.machine->board();
  EXPECT_EQ(b.machine->lock_faults(), std::vector<std::string>{});
}

// A Display Core generation with a DCE engine and one with a DCN engine.
const TwoMonitors kResetAfterPlug[] = {{"vezizu_dc", 0x6780, 1}, {"ziza10", 0x7310, -1}};
INSTANTIATE_TEST_SUITE_P(boards, ResetAfterHotPlug, ::testing::ValuesIn(kResetAfterPlug),
                         [](const ::testing::TestParamInfo<TwoMonitors>& i) { return std::string(i.param.name); });

// Two monitors lit through the Display Core (HDMI-A-1 and DP-1), a
// program's job that never ends, recovery on: DP-1 is pulled while the
// reset's display suspend holds dc_lock (the moment its stream switch-off
// writes to the receiver) and another monitor is plugged there 2 ms later.
// The hot-plug work of the pull holds the connector's hpd_lock and waits for
// dc_lock to detect; the reset must neither wait for that work while it
// holds dc_lock nor lose the plug: the reset ends, the hung job's wait
// answers -125, the monitor plugged during the reset is detected once the
// reset is over and shows the desktop, and the next desktop mode request
// (1280x1024) answers as the screen then shows.  One board of every Display
// Core generation.
class HotPlugInReset : public RecoveryTwoMonitors {};

orv::drm_connector* connector_named(const char* name) {
  orv::zeduve_device* adev = ProgramBoard::adev();
  if (!adev) return nullptr;
  orv::drm_connector* found = nullptr;
  orv::drm_connector_list_iter iter;
  orv::drm_connector* c;
  orv::drm_connector_list_iter_begin(orv::adev_to_drm(adev), &iter);
  drm_for_each_connector_iter(c, &iter) {
    if (std::string(c->name) == name) found = c;
  }
  orv::drm_connector_list_iter_end(&iter);
  return found;
}

// The monitor's EDID as the connector's sink holds it (empty without one).
std::vector<uint8_t> sink_edid(const orv::zeduve_dm_connector* ac) {
  if (!ac || !ac->dc_sink) return {};
  const orv::dc_edid& e = ac->dc_sink->dc_edid;
  return std::vector<uint8_t>(e.raw_edid, e.raw_edid + e.length);
}

// What each of the two monitors shows, with `on_dp1` the monitor on DP-1.
std::vector<sim::fixtures::ScreenView> pair_views(ProgramBoard& b, sim::MonitorModel on_dp1) {
  std::vector<sim::fixtures::ScreenView> v;
  v.push_back(sim::fixtures::screen_view(*b.machine, *b.gpu, "HDMI-A-1", sim::MonitorModel::Fixture));
  v.push_back(sim::fixtures::screen_view(*b.machine, *b.gpu, "DP-1", on_dp1));
  return v;
}

std::string views_text(const std::vector<sim::fixtures::ScreenView>& v) {
  std::string t;
  for (const sim::fixtures::ScreenView& s : v) t += s.connector + ": " + s.verdict_with_link() + "; ";
  return t;
}

// Boots the board with monitors on HDMI-A-1 and DP-1 through the Display
// Core and lights both with the desktop, which both then show.
void boot_lit_pair(ProgramBoard& b, const TwoMonitors& p) {
  orv::zeduve_dc = p.dc;
  b.monitors = {"HDMI-A-1", "DP-1"};
  b.panel_fitted = false;
  b.boot(p.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_EQ(light_every_monitor(b), 0);
  const std::vector<sim::fixtures::ScreenView> views = pair_views(b, sim::MonitorModel::Fixture);
  for (const sim::fixtures::ScreenView& v : views) ASSERT_TRUE(v.lit && v.exact) << views_text(views);
}

// `plugged` is DP-1's sink now, and both monitors show the desktop at a
// mode they offer.
// On the legacy display path only the connector's state is checked, the
// Display Core's sink records the monitor's EDID too.
void expect_dp1_shows(ProgramBoard& b, sim::MonitorModel plugged) {
  if (orv::zeduve_dm_connector* ac = dm_connector_named("DP-1")) {
    EXPECT_EQ(ac->base.status, orv::connector_status_connected);
    const std::vector<uint8_t> edid = sim::monitor_edid(plugged, true);
    const std::vector<uint8_t> held = sink_edid(ac);
    EXPECT_TRUE(!held.empty() && held.size() <= edid.size() && std::equal(held.begin(), held.end(), edid.begin()))
        << "DP-1's sink holds " << held.size() << " EDID bytes of another monitor";
  } else {
    orv::drm_connector* c = connector_named("DP-1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->status, orv::connector_status_connected);
  }
  const std::vector<sim::fixtures::ScreenView> views = pair_views(b, plugged);
  for (const sim::fixtures::ScreenView& v : views) EXPECT_TRUE(v.lit && v.exact && v.offered) << views_text(views);
}

// The next desktop mode request (1280x1024) answers within a minute, as the
// screen then shows: success is a 1280x1024 desktop that a monitor shows (at
// that mode, or scaled onto its own); a refusal names DP-1's monitor, which
// does not offer the mode, and leaves the 1920x1080 desktop on both monitors.
// A program's desktop mode request (code 2, w x h at 32 bits), started now;
// its answer goes to *answer once it comes.
uint32_t spawn_mode_request(ProgramBoard& b, uint32_t w, uint32_t h, int32_t* answer) {
  return b.machine->spawn_program([&b, w, h, answer] {
    auto* set = static_cast<uint32_t*>(b.machine->user_alloc(16));
    set[0] = w, set[1] = h, set[2] = 32, set[3] = 0;
    *answer = b.machine->call_service("DISPLAY", 2, set, 16, nullptr, 0);
  });
}

// A mode request's answer is what the screen shows: success is a w x h
// desktop that a monitor shows (at that mode, or scaled onto its own); a
// refusal names a monitor that does not offer the mode (`refused_by` when
// given) and leaves the 1920x1080 desktop on both monitors.
template <typename Views>
void expect_answer_as_shown(ProgramBoard& b, Views views, uint32_t w, uint32_t h, int32_t answer,
                            const char* refused_by = nullptr) {
  b.machine->run_for_ms(200);
  uint32_t kw = 0, kh = 0;
  (void)b.machine->screen_pixels(&kw, &kh);
  size_t showing = 0;
  for (const sim::fixtures::ScreenView& v : views()) showing += v.lit && (v.exact || v.scaled);
  const std::string shown = "desktop " + std::to_string(kw) + "x" + std::to_string(kh) + "; " + views_text(views());
  if (answer == 0) {
    EXPECT_TRUE(kw == w && kh == h && showing >= 1) << shown;
  } else {
    EXPECT_EQ(answer, -1);
    const std::string refusal = "orv: " + std::to_string(w) + "x" + std::to_string(h) + "@0 not offered by ";
    if (refused_by) {
      EXPECT_EQ(b.lines_with(refusal + refused_by).size(), 1u) << shown;
    } else {
      EXPECT_GE(b.lines_with(refusal).size(), 1u) << shown;
    }
    EXPECT_TRUE(kw == 1920 && kh == 1080 && showing == 2) << shown;
  }
}

template <typename Views>
void expect_mode_request_answers_as_shown(ProgramBoard& b, Views views) {
  int32_t answer = 1;
  const uint32_t request = spawn_mode_request(b, 1280, 1024, &answer);
  ASSERT_TRUE(b.machine->wait_thread_for(request, 60000)) << "the mode request has not answered in a minute";
  expect_answer_as_shown(b, views, 1280, 1024, answer, "DP-1");
}

TEST_P(HotPlugInReset, the_reset_ends_and_the_monitor_plugged_during_it_is_detected_after_it) {
  const TwoMonitors& p = GetParam();
  constexpr sim::MonitorModel kPlugged = sim::MonitorModel::Dp144;
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  // What each monitor shows: the plugged one on DP-1 from the reset on.
  sim::MonitorModel on_dp1 = sim::MonitorModel::Fixture;
  auto views = [&] { return pair_views(b, on_dp1); };
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  sim::BoardConnector dp;
  ASSERT_TRUE(sim::find_board_connector(b.gpu->profile().chip, "DP-1", &dp));
  ASSERT_GE(dp.ddc_line, 0);
  sim::DpSink* rx = b.gpu->dp_receiver(size_t(dp.ddc_line));
  ASSERT_NE(rx, nullptr);
  const size_t first = b.machine->board_lines().size();

  // The reset's display suspend holds dc_lock from the start of the
  // zero-stream commit, which writes to the receiver when it switches the
  // DP stream off: the first such write during the reset pulls the cable.
  uint64_t pulled_ns = 0;
  sim::Machine* m = b.machine.get();
  sim::Gpu* gpu = b.gpu.get();
  rx->on_write = [&, m, gpu](uint32_t, uint8_t) {
    if (pulled_ns || !adev->in_gpu_reset || !adev->dm.dc_lock.owner) return;
    pulled_ns = m->now_ns();
    m->at_time(pulled_ns, [&, gpu] {
      rx->on_write = nullptr;
      sim::unplug_monitor(*gpu, "DP-1");
    });
    m->at_time(pulled_ns + 2'000'000, [gpu] { sim::plug_monitor(*gpu, "DP-1", kPlugged); });
  };
  orv::zeduve_gpu_recovery = 1;
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 30000, &r, &done, &flags);
  rx->on_write = nullptr;
  ASSERT_NE(pulled_ns, 0u) << "no write to DP-1's receiver while the reset held dc_lock\n" << b.machine->board();
  EXPECT_EQ(r, -125) << b.machine->board();
  EXPECT_FALSE(done);
  EXPECT_EQ(resets(b), 1u) << b.machine->board();
  EXPECT_EQ(adev->in_gpu_reset, 0);
  // The plug came while the reset still ran.
  const std::vector<std::string> logged = b.machine->board_lines();
  const std::vector<uint64_t> logged_at = b.machine->board_line_times();
  for (size_t i = first; i < logged.size() && i < logged_at.size(); ++i)
    if (logged[i].find("zeduve: GPU reset(") != std::string::npos && logged[i].find(") succeeded!") != std::string::npos)
      EXPECT_GT(logged_at[i], pulled_ns + 2'000'000) << "the reset ended before the plug";
  b.machine->run_for_ms(1000);
  on_dp1 = kPlugged;

  // The plugged monitor is DP-1's sink now, and shows the desktop again.
  expect_dp1_shows(b, kPlugged);

  expect_mode_request_answers_as_shown(b, views);

  std::vector<std::string> complaints;
  const std::vector<std::string> lines = b.machine->board_lines();
  for (size_t i = first; i < lines.size(); ++i)
    if (complaint(lines[i])) complaints.push_back(lines[i]);
  EXPECT_EQ(complaints, std::vector<std::string>{}) << b.machine->board();
}

const TwoMonitors kResetPlugs[] = {
    {"dce6_vezizu", 0x6780, 1},        {"dce8_zuvadiv", 0x6640, 1},     {"dce10_vivur", 0x6920, 1},
    {"dce11_zorov", 0x694C, 1},        {"dce12_zeda10", 0x6860, -1},    {"dcn10_daded", 0x15DD, -1},
    {"dcn20_ziza10", 0x7310, -1},      {"dcn21_vazezi", 0x15E7, -1},    {"dcn30_roroze_zaruzor", 0x73A0, -1},
    {"dcn301_verozud", 0x163F, -1},    {"dcn302_redizav_uzuvivez", 0x73E0, -1},
    {"dcn303_doriv_urov", 0x7420, -1}, {"dcn31_vezudo_duro", 0x164D, -1},
};
INSTANTIATE_TEST_SUITE_P(boards, HotPlugInReset, ::testing::ValuesIn(kResetPlugs),
                         [](const ::testing::TestParamInfo<TwoMonitors>& i) { return std::string(i.param.name); });

// A reset that fails before it brings the display back: the copy engine is
// stalled for good, so its ring test fails when the reset resumes it, on
// boards whose display block comes after the copy engine in the resume
// order.  The display's reset suspend holds dc_lock until its resume; the
// failed reset still brings the display back, so no work item returns
// holding that lock, both monitors show the desktop, a monitor plugged
// afterwards is detected and shown, and the next mode request answers as
// the screen shows.
class FailedReset : public RecoveryTwoMonitors {};

void stall_copy_engine(sim::Gpu& gpu) {
  if (gpu.legacy_sdma()) gpu.legacy_sdma()->engine(0).fault().stall = true;
  if (gpu.sdma_vi()) gpu.sdma_vi()->engine(0).fault().stall = true;
  if (gpu.sdma()) gpu.sdma()->engine(0).fault().stall = true;
}

// With the copy engine stalled, so that every reset fails, a program's job
// hangs on the graphics ring with recovery on and its wait ends after
// `wait_ms` (whether the job finished to *done); recovery goes off then
// unless `keep_recovery`.  Returns once the device has left reset.
void hang_through_failing_resets(ProgramBoard& b, uint64_t wait_ms, bool keep_recovery, bool* done) {
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  stall_copy_engine(*b.gpu);
  orv::zeduve_gpu_recovery = 1;
  int r = 0;
  *done = true;
  uint64_t flags = 0;
  hang(b, wait_ms, &r, done, &flags);
  if (!keep_recovery) orv::zeduve_gpu_recovery = 0;
  for (int i = 0; i < 600 && adev->in_gpu_reset; ++i) b.machine->run_for_ms(100);
  ASSERT_EQ(adev->in_gpu_reset, 0) << b.machine->board();
}

TEST_P(FailedReset, the_display_comes_back_and_answers_plugs_and_mode_requests) {
  const TwoMonitors& p = GetParam();
  constexpr sim::MonitorModel kPlugged = sim::MonitorModel::Dp144;
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  sim::MonitorModel on_dp1 = sim::MonitorModel::Fixture;
  auto views = [&] { return pair_views(b, on_dp1); };
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);

  // One job time-out, and one reset: recovery is switched off before the
  // scheduler's next time-out.
  bool done = true;
  ASSERT_NO_FATAL_FAILURE(
      hang_through_failing_resets(b, uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10 + 2000, false, &done));
  EXPECT_FALSE(done);
  size_t failed = 0;
  for (const std::string& l : b.lines_with("zeduve: GPU reset(")) failed += l.find(") failed") != l.npos;
  EXPECT_EQ(failed, 1u) << b.machine->board();
  EXPECT_EQ(resets(b), 0u) << b.machine->board();
  EXPECT_EQ(b.machine->lock_notes(), std::vector<std::string>{});
  b.machine->run_for_ms(500);
  for (const sim::fixtures::ScreenView& v : views()) EXPECT_TRUE(v.lit && v.exact) << views_text(views());

  // A monitor swapped on DP-1 after the failed reset is detected and shown.
  ASSERT_TRUE(sim::unplug_monitor(*b.gpu, "DP-1"));
  b.machine->run_for_ms(500);
  ASSERT_EQ(sim::plug_monitor(*b.gpu, "DP-1", kPlugged), "DP-1");
  b.machine->run_for_ms(1000);
  on_dp1 = kPlugged;
  expect_dp1_shows(b, kPlugged);

  expect_mode_request_answers_as_shown(b, views);
  EXPECT_EQ(b.machine->lock_notes(), std::vector<std::string>{});
}

// Recovery stays on after the failed reset: the hung job is still pending
// and times out again, and so does a second program's hanging submission.
// Every recovery after the failed one ends, the second program's wait
// answers with an error, the device leaves reset, and the desktop keeps
// answering mode requests.
TEST_P(FailedReset, the_recoveries_after_it_end_and_the_next_hang_is_answered) {
  const TwoMonitors& p = GetParam();
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  auto views = [&] { return pair_views(b, sim::MonitorModel::Fixture); };
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  const uint64_t timeout_ms = uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10;

  bool done = true;
  ASSERT_NO_FATAL_FAILURE(hang_through_failing_resets(b, timeout_ms + 2000, true, &done));
  EXPECT_FALSE(done);
  ASSERT_EQ(b.lines_with(") failed").size(), 1u) << b.machine->board();

  // The second program hangs too, with recovery still on: the stalled
  // job times out again and is reset again, and every such reset ends
  // (each fails, the copy engine staying stalled).  The program's wait
  // answers at its bound: not finished.
  int r = -1;
  done = true;
  uint64_t flags = 0;
  hang(b, timeout_ms * 4, &r, &done, &flags);
  EXPECT_EQ(r, 0) << b.machine->board();
  EXPECT_FALSE(done);
  for (int i = 0; i < 600 && adev->in_gpu_reset; ++i) b.machine->run_for_ms(100);
  ASSERT_EQ(adev->in_gpu_reset, 0) << b.machine->board();
  const size_t begun = b.lines_with("zeduve: GPU reset begin!").size();
  EXPECT_GE(begun, 3u) << b.machine->board();
  EXPECT_EQ(b.lines_with(") failed").size(), begun) << b.machine->board();
  EXPECT_EQ(b.machine->lock_faults(), std::vector<std::string>{});
  EXPECT_EQ(b.machine->lock_notes(), std::vector<std::string>{});
  b.machine->run_for_ms(500);
  for (const sim::fixtures::ScreenView& v : views()) EXPECT_TRUE(v.lit && v.exact) << views_text(views());
  expect_mode_request_answers_as_shown(b, views);
  EXPECT_EQ(b.machine->lock_notes(), std::vector<std::string>{});
}

// A desktop mode request (code 2) for w x h at 32 bits; its answer.
int32_t request_mode(ProgramBoard& b, uint32_t w, uint32_t h) {
  int32_t answer = 1;
  const uint32_t request = b.machine->spawn_program([&] {
    auto* set = static_cast<uint32_t*>(b.machine->user_alloc(16));
    set[0] = w, set[1] = h, set[2] = 32, set[3] = 0;
    answer = b.machine->call_service("DISPLAY", 2, set, 16, nullptr, 0);
  });
  EXPECT_TRUE(b.machine->wait_thread_for(request, 60000)) << "the mode request has not answered in a minute";
  b.machine->run_for_ms(200);
  return answer;
}

// The desktop is w x h, and the monitor the mode request lit shows it
// pixel for pixel.
void expect_desktop_lit_exact_at(ProgramBoard& b, uint32_t w, uint32_t h) {
  uint32_t kw = 0, kh = 0;
  (void)b.machine->screen_pixels(&kw, &kh);
  EXPECT_TRUE(kw == w && kh == h) << "desktop " << kw << "x" << kh;
  const std::vector<sim::fixtures::ScreenView> views = pair_views(b, sim::MonitorModel::Fixture);
  size_t showing = 0;
  for (const sim::fixtures::ScreenView& v : views) showing += v.lit && v.exact && v.width == w && v.height == h;
  EXPECT_GE(showing, 1u) << views_text(views) << "\n" << b.machine->board();
}

// A reset that fails while DP-1's monitor is pulled and plugged again and
// a program asks for a desktop mode; recovery stays on, so the hung job
// times out again and a second reset fails too.  The mode request waits for
// the first reset and is answered; the commits it held back (the request's,
// then the hot-plug's restore on the plugged monitor) run between the two
// resets, so the second reset's zero-stream commit finds the restore's
// state still current and still the display manager's validation state.
// Afterwards every mode request for a mode the monitors offer succeeds and
// is shown pixel for pixel: the zero-stream commit's teardown must leave
// the validation state's pipes as they were (on the DCN 2.x and 3.x
// sequencers it powered the removed planes down in that very state, and
// every later check then found the stream on no pipe: "Pipe not found for
// stream", -22 for every request).
TEST_P(FailedReset, mode_requests_made_in_it_and_after_it_succeed) {
  const TwoMonitors& p = GetParam();
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  const size_t first = b.machine->board_lines().size();

  // The reset's display suspend holds dc_lock from the start of its
  // zero-stream commit, which writes to DP-1's receiver when it switches
  // the stream off: the first such write pulls the cable, the monitor is
  // plugged again 2 ms later, and then a program asks for 1280x1024.
  sim::BoardConnector dp;
  ASSERT_TRUE(sim::find_board_connector(b.gpu->profile().chip, "DP-1", &dp));
  ASSERT_GE(dp.ddc_line, 0);
  sim::DpSink* rx = b.gpu->dp_receiver(size_t(dp.ddc_line));
  ASSERT_NE(rx, nullptr);
  uint64_t pulled_ns = 0;
  bool plugged = false;
  sim::Machine* m = b.machine.get();
  sim::Gpu* gpu = b.gpu.get();
  rx->on_write = [&, m, gpu](uint32_t, uint8_t) {
    if (pulled_ns || !adev->in_gpu_reset || !adev->dm.dc_lock.owner) return;
    pulled_ns = m->now_ns();
    m->at_time(pulled_ns, [&, gpu] {
      rx->on_write = nullptr;
      sim::unplug_monitor(*gpu, "DP-1");
    });
    m->at_time(pulled_ns + 2'000'000, [&, gpu] {
      sim::plug_monitor(*gpu, "DP-1", sim::MonitorModel::Fixture);
      plugged = true;
    });
  };
  bool in_reset = false;
  int32_t in_reset_answer = 1;
  const uint32_t user = b.machine->spawn_program([&] {
    for (int i = 0; i < 120000 && !plugged; ++i) orv::msleep(1);
    in_reset = plugged && adev->in_gpu_reset;
    if (!plugged) return;
    auto* set = static_cast<uint32_t*>(b.machine->user_alloc(16));
    set[0] = 1280, set[1] = 1024, set[2] = 32, set[3] = 0;
    in_reset_answer = b.machine->call_service("DISPLAY", 2, set, 16, nullptr, 0);
  });

  stall_copy_engine(*b.gpu);
  orv::zeduve_gpu_recovery = 1;
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10 + 2000, &r, &done, &flags);
  rx->on_write = nullptr;
  // Recovery stays on as the board has it: the hung job times out again and
  // the next reset fails too, while the commits the first one held back
  // are still under way.  Then it goes off, so that no later reset darkens
  // the monitors while the checks below look at them.
  for (int i = 0; i < 600 && (count(b, "zeduve: GPU reset begin!") < 2 || adev->in_gpu_reset); ++i)
    b.machine->run_for_ms(100);
  orv::zeduve_gpu_recovery = 0;
  ASSERT_EQ(adev->in_gpu_reset, 0) << b.machine->board();
  ASSERT_TRUE(b.machine->wait_thread_for(user, 60000)) << "the mode request made in the reset has not answered";
  ASSERT_TRUE(in_reset) << "DP-1 was not pulled and plugged inside the reset\n" << b.machine->board();
  ASSERT_EQ(count(b, "zeduve: GPU reset begin!"), 2u) << b.machine->board();
  ASSERT_EQ(count(b, ") failed"), 2u) << b.machine->board();
  b.machine->run_for_ms(1000);
  EXPECT_EQ(in_reset_answer, 0) << b.machine->board();
  // The plug was detected once the reset was over.
  orv::zeduve_dm_connector* ac = dm_connector_named("DP-1");
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->base.status, orv::connector_status_connected);
  EXPECT_NE(ac->dc_sink, nullptr);

  struct Mode {
    uint32_t w, h;
  };
  for (const Mode mode : {Mode{1024, 768}, Mode{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(mode.w) + "x" + std::to_string(mode.h));
    EXPECT_EQ(request_mode(b, mode.w, mode.h), 0) << b.machine->board();
    expect_desktop_lit_exact_at(b, mode.w, mode.h);
  }
  const std::vector<std::string> lines = b.machine->board_lines();
  for (size_t i = first; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find("Pipe not found for stream"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("Restoring old state failed"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(b.machine->lock_notes(), std::vector<std::string>{});
}

// The driver is removed after a failed reset: the display the failed reset
// brought back is on the hardware again, so the teardown takes it down as
// it does after a good start: both monitors go dark and the display's
// hardware teardown runs.  Had the display stayed marked off the hardware,
// the teardown would pass it by and leave both monitors showing a desktop
// whose memory the removal gives back, its interrupt handlers still
// attached.
TEST_P(FailedReset, a_removal_after_it_takes_the_display_down) {
  const TwoMonitors& p = GetParam();
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);

  bool done = true;
  ASSERT_NO_FATAL_FAILURE(
      hang_through_failing_resets(b, uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10 + 2000, false, &done));
  ASSERT_EQ(b.lines_with(") failed").size(), 1u) << b.machine->board();
  b.machine->run_for_ms(500);
  const std::vector<sim::fixtures::ScreenView> before = pair_views(b, sim::MonitorModel::Fixture);
  for (const sim::fixtures::ScreenView& v : before) ASSERT_TRUE(v.lit && v.exact) << views_text(before);

  // The device record is kept for the check below.
  b.machine->run_kernel([&] {
    orv::drm_dev_get(orv::adev_to_drm(adev));
    orv::zeduve_pci_remove(ProgramBoard::pdev());
  });
  b.machine->run_for_ms(200);
  const std::vector<sim::fixtures::ScreenView> after = pair_views(b, sim::MonitorModel::Fixture);
  for (const sim::fixtures::ScreenView& v : after) EXPECT_FALSE(v.lit) << views_text(after) << "\n" << b.machine->board();
  // The display's hardware teardown ran: its Display Core is gone.
  EXPECT_EQ(adev->dm.dc, nullptr) << b.machine->board();
  b.machine->run_kernel([&] { orv::drm_dev_put(orv::adev_to_drm(adev)); });
}

// What a removal leaves of the driver's memory: RAM pages and blocks held
// through the OS, less what the runtime keeps for later (the allocator's
// class pages, the page records and the per-thread FPU save areas), and
// the allocator's objects in use.
struct LeftAfterRemoval {
  uint32_t pages = 0, blocks = 0, objects = 0;
};
std::ostream& operator<<(std::ostream& o, const LeftAfterRemoval& l) {
  return o << l.pages << " pages, " << l.blocks << " blocks, " << l.objects << " objects";
}

// Boots the pair, hangs a program's job on the graphics ring and removes
// the driver as the PCI layer does (its remove, then the device's managed
// resources).  With `failed_resets` 0 the job hangs with recovery off;
// with 1 or 2 it is reset that many times, each reset failing.  The
// interrupt warnings go to *stray.
LeftAfterRemoval left_after_removal(const TwoMonitors& p, int failed_resets, std::vector<std::string>* stray) {
  ProgramBoard b;
  LeftAfterRemoval left;
  boot_lit_pair(b, p);
  orv::zeduve_device* adev = b.adev();
  if (::testing::Test::HasFatalFailure() || !adev) return left;
  const uint64_t wait_ms = uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10 + 2000;
  bool done = true;
  if (failed_resets == 0) {
    orv::zeduve_gpu_recovery = 0;
    int r = 0;
    uint64_t flags = 0;
    hang(b, wait_ms, &r, &done, &flags);
  } else {
    hang_through_failing_resets(b, wait_ms, failed_resets > 1, &done);
    for (int i = 0; i < 600 && (count(b, "zeduve: GPU reset begin!") < size_t(failed_resets) || adev->in_gpu_reset);
         ++i)
      b.machine->run_for_ms(100);
    orv::zeduve_gpu_recovery = 0;
    EXPECT_EQ(count(b, ") failed"), size_t(failed_resets)) << b.machine->board();
  }
  EXPECT_FALSE(done);
  b.machine->run_for_ms(500);
  b.machine->run_kernel([] {
    orv::pci_dev* pdev = ProgramBoard::pdev();
    orv::zeduve_pci_remove(pdev);
    (void)orv::devres_release_all(&pdev->dev);
  });
  // Long enough for the work queues' idle workers to retire.
  b.machine->run_for_ms(30000);
  const sim::Machine::HeldMemory held = b.machine->held_memory();
  uint32_t class_pages = 0, records = 0, objects = 0, fpu_areas = 0;
  b.machine->run_kernel([&] {
    uint32_t pages[orv::KMALLOC_CLASSES], free_objects[orv::KMALLOC_CLASSES];
    orv::kmalloc_class_usage(pages, free_objects);
    for (int i = 0; i < orv::KMALLOC_CLASSES; ++i) {
      class_pages += pages[i];
      objects += pages[i] * (4096u >> (4 + i)) - free_objects[i];
    }
    records = orv::page_record_pages();
    fpu_areas = orv::fpu_save_areas();
  });
  left.pages = held.pages - class_pages - records;
  left.blocks = held.blocks - class_pages;
  left.objects = objects - fpu_areas;
  *stray = b.lines_with("interrupt put without a get");
  return left;
}

// The driver is removed after one failed reset, or after two (recovery
// left on, the hung job times out again): it gives back every page, block
// and object that a removal after the same hang without a reset gives
// back, and no more objects (the reset's VMID reset lets go of the hung
// job's last VM flush fence, which the hang alone leaves held by its VMID
// until the device's software teardown).  A block the failed reset left suspended (the power manager on
// boards that resume it after the copy engine) still holds what its
// hardware init made, its tables among them.  And every interrupt
// reference is given back once: a failed reset's suspend drops what the
// blocks' late init took, so the blocks it brought back take it again
// before the next suspend drops it (else the second reset would drop the
// graphics and memory controller's references a second time), and the
// removal's CRTCs give back what the teardown's disable-all dropped.
TEST_P(FailedReset, a_removal_after_one_or_two_gives_back_every_page_and_object) {
  std::vector<std::string> stray;
  const LeftAfterRemoval plain = left_after_removal(GetParam(), 0, &stray);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(stray, std::vector<std::string>{}) << "without a reset";
  for (int failed = 1; failed <= 2; ++failed) {
    SCOPED_TRACE(std::to_string(failed) + " failed resets");
    const LeftAfterRemoval left = left_after_removal(GetParam(), failed, &stray);
    EXPECT_EQ(left.pages, plain.pages) << left << "; without a reset " << plain;
    EXPECT_EQ(left.blocks, plain.blocks) << left << "; without a reset " << plain;
    EXPECT_LE(left.objects, plain.objects) << left << "; without a reset " << plain;
    EXPECT_EQ(stray, std::vector<std::string>{});
  }
}

// A VI board with a DCE engine and SOC15 APUs with DCN engines (1.0, 2.1,
// 3.01, 3.1), each resuming its copy engine before its display.
const TwoMonitors kFailedResets[] = {{"dce10_vivur", 0x6920, 1},       {"dcn10_daded", 0x15DD, -1},
                                     {"dcn21_vazezi", 0x15E7, -1},     {"dcn301_verozud", 0x163F, -1},
                                     {"dcn31_vezudo_duro", 0x164D, -1}};
INSTANTIATE_TEST_SUITE_P(boards, FailedReset, ::testing::ValuesIn(kFailedResets),
                         [](const ::testing::TestParamInfo<TwoMonitors>& i) { return std::string(i.param.name); });


// A program's graphics job hangs, recovery on, while the desktop changes:
// a code 2 request (1024x768) 2 s later, a monitor swapped on DP-1 shortly
// before the scheduler's time-out, a second job hanging on the compute ring
// as well, or a second graphics hang the moment the first reset ends (with
// the code 2 request in between).  A display change recomputes the power
// state under the display's locks, which the reset's display suspend takes:
// whatever the change waits for, the reset ends, every hung job's wait
// answers -125 as after any recovery, the request answers as the screen
// then shows, and no display lock is held afterwards.  Both display paths
// of every DCE generation, and a DCN board.
enum class Story { code2, swap_100ms, swap_1000ms, two_rings, hang_after_reset };
struct HangStory {
  const char* name;
  Story story;
};
const HangStory kStories[] = {{"code2", Story::code2},
                              {"swap_100ms_before_timeout", Story::swap_100ms},
                              {"swap_1000ms_before_timeout", Story::swap_1000ms},
                              {"two_rings", Story::two_rings},
                              {"hang_after_reset", Story::hang_after_reset}};

class HangInDisplayChange : public ::testing::TestWithParam<std::tuple<TwoMonitors, HangStory>> {
 protected:
  void TearDown() override {
    orv::zeduve_dc = -1;
    orv::zeduve_gpu_recovery = -1;
  }
};

// The display locks still held, by name.
std::vector<std::string> display_locks_held(orv::zeduve_device* adev) {
  std::vector<std::string> held;
  if (adev->dm.dc_lock.owner) held.push_back("dc_lock");
  orv::drm_mode_config& mc = orv::adev_to_drm(adev)->mode_config;
  if (mc.mutex.owner) held.push_back("mode_config.mutex");
  if (mc.connection_mutex.mutex.base.owner) held.push_back("connection_mutex");
  orv::drm_crtc* crtc;
  drm_for_each_crtc(crtc, orv::adev_to_drm(adev)) {
    if (crtc->mutex.mutex.base.owner) held.push_back(std::string("crtc ") + std::to_string(crtc->index));
  }
  return held;
}

struct HungJob {
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  uint32_t pid = 0;
};

TEST_P(HangInDisplayChange, the_reset_ends_the_jobs_answer_and_the_request_answers_as_the_screen_shows) {
  const TwoMonitors& p = std::get<0>(GetParam());
  const Story story = std::get<1>(GetParam()).story;
  constexpr sim::MonitorModel kSwapped = sim::MonitorModel::Dp144;
  ProgramBoard b;
  ASSERT_NO_FATAL_FAILURE(boot_lit_pair(b, p));
  sim::MonitorModel on_dp1 = sim::MonitorModel::Fixture;
  auto views = [&] { return pair_views(b, on_dp1); };
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  sim::Machine* m = b.machine.get();
  const uint64_t timeout_ms = uint64_t(adev->gfx.gfx_ring[0].sched.timeout) * 10;
  const uint64_t compute_ms = adev->gfx.num_compute_rings ? uint64_t(adev->gfx.compute_ring[0].sched.timeout) * 10 : 0;
  const uint64_t wait_ms = 4 * (timeout_ms > compute_ms ? timeout_ms : compute_ms);
  orv::zeduve_gpu_recovery = 1;

  HungJob first, second;
  std::vector<uint32_t> threads;
  const uint64_t t0 = m->now_ns();
  first.pid = m->spawn_program([&] { hang_here(b, sim::fixtures::kIpGfx, wait_ms, &first.r, &first.done, &first.flags); });
  threads.push_back(first.pid);
  if (story == Story::two_rings) {
    ASSERT_GT(compute_ms, 0u) << "no compute ring";
    b.machine->run_for_ms(1000);
    second.pid = m->spawn_program(
        [&] { hang_here(b, sim::fixtures::kIpCompute, wait_ms, &second.r, &second.done, &second.flags); });
    threads.push_back(second.pid);
  }
  if (story == Story::hang_after_reset) {
    // The reset's last line is written just before it unlocks the device.
    second.pid = m->spawn_program([&] {
      while (!resets(b)) orv::msleep(1);
      while (__atomic_load_n(&adev->in_gpu_reset, __ATOMIC_ACQUIRE)) orv::msleep(1);
      hang_here(b, sim::fixtures::kIpGfx, wait_ms, &second.r, &second.done, &second.flags);
    });
    threads.push_back(second.pid);
  }
  int32_t answer = 1;
  const bool requests = story != Story::swap_100ms && story != Story::swap_1000ms;
  if (requests) {
    m->run_for_ns(t0 + 2'000'000'000 - m->now_ns());
    threads.push_back(spawn_mode_request(b, 1024, 768, &answer));
  } else {
    const uint64_t before_ms = story == Story::swap_100ms ? 100 : 1000;
    const uint64_t at = t0 + (timeout_ms - before_ms) * 1'000'000;
    sim::Gpu* gpu = b.gpu.get();
    m->at_time(at, [gpu] { sim::unplug_monitor(*gpu, "DP-1"); });
    m->at_time(at + 2'000'000, [gpu] { sim::plug_monitor(*gpu, "DP-1", kSwapped); });
  }

  bool ended = true;
  for (uint32_t pid : threads) ended = m->wait_thread_for(pid, wait_ms + 60000) && ended;
  for (int i = 0; i < 600 && adev->in_gpu_reset; ++i) m->run_for_ms(100);
  std::string state = "in_gpu_reset " + std::to_string(adev->in_gpu_reset) + ", display locks held:";
  for (const std::string& l : display_locks_held(adev)) state += " " + l;
  ASSERT_TRUE(ended) << "a hung job's wait or the request has not answered; " << state << "\n" << b.machine->board();
  EXPECT_EQ(adev->in_gpu_reset, 0) << state;
  EXPECT_EQ(first.r, -125) << b.machine->board();
  EXPECT_FALSE(first.done);
  if (second.pid) {
    EXPECT_EQ(second.r, -125) << b.machine->board();
    EXPECT_FALSE(second.done);
  }
  EXPECT_GE(resets(b), story == Story::hang_after_reset ? 2u : 1u) << b.machine->board();
  b.machine->run_for_ms(1000);
  if (requests) {
    expect_answer_as_shown(b, views, 1024, 768, answer);
  } else {
    on_dp1 = kSwapped;
    expect_dp1_shows(b, kSwapped);
    const uint32_t request = spawn_mode_request(b, 1280, 1024, &answer);
    ASSERT_TRUE(m->wait_thread_for(request, 60000)) << "the mode request has not answered in a minute";
    expect_answer_as_shown(b, views, 1280, 1024, answer);
  }
  EXPECT_EQ(display_locks_held(adev), std::vector<std::string>{});
}

// Both display paths of every DCE generation (the Display Core, and the
// legacy CRTCs where the generation has them), and one DCN board.
const TwoMonitors kDisplayPaths[] = {
    {"dc_dce6_vezizu", 0x6780, 1},     {"dc_dce8_zuvadiv", 0x6640, 1},     {"dc_dce10_vivur", 0x6920, 1},
    {"dc_dce11_zorov", 0x694C, 1},     {"dc_dce12_zeda10", 0x6860, -1},    {"legacy_dce6_vezizu", 0x6780, 0},
    {"legacy_dce8_zuvadiv", 0x6640, 0}, {"legacy_dce10_vivur", 0x6920, 0}, {"legacy_dce11_zorov", 0x694C, 0},
    {"dcn20_ziza10", 0x7310, -1},
};
INSTANTIATE_TEST_SUITE_P(boards, HangInDisplayChange, ::testing::Combine(::testing::ValuesIn(kDisplayPaths),
                                                                          ::testing::ValuesIn(kStories)),
                         [](const ::testing::TestParamInfo<std::tuple<TwoMonitors, HangStory>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The boards whose chips recover with the automatic setting (not SI).
const Board kRecovering[] = {{"ziza10", 0x7310}, {"zuvadiv", 0x6640}, {"vivur", 0x6920}, {"zeda10", 0x6860}};
INSTANTIATE_TEST_SUITE_P(boards, RecoveryOn, ::testing::ValuesIn(kRecovering), board_name);

// The GFX 8 APUs, whose chips recover only when recovery is switched on: the
// time-out finds the graphics block busy with the job its command processor
// never finishes, so the GPU is reset, the guilty context is told and the
// next program's submission completes.
class RecoveryOnApu : public RecoveryOn {
 protected:
  void TearDown() override { orv::zeduve_gpu_recovery = -1; }
};

TEST_P(RecoveryOnApu, the_hung_graphics_block_is_found_and_the_gpu_is_reset) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = 1;
  const sim::ScanoutPicture before = picture(b);
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125) << b.machine->board();
  EXPECT_FALSE(done);
  EXPECT_NE(flags & orv::ZEDUVE_CTX_QUERY2_FLAGS_GUILTY, 0u);
  EXPECT_EQ(count(b, "zeduve: Timeout, but no hardware hang detected."), 0u) << b.machine->board();
  EXPECT_EQ(count(b, "zeduve: IP block:gfx_v8_0 is hung!"), 1u) << b.machine->board();
  EXPECT_EQ(resets(b), 1u) << b.machine->board();
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why << "\n" << b.gfx_state();
  expect_same_picture(b, before);
}

const Board kGfx8Apus[] = {{"zozedez", 0x9870}, {"rerado", 0x98E4}};
INSTANTIATE_TEST_SUITE_P(boards, RecoveryOnApu, ::testing::ValuesIn(kGfx8Apus), board_name);

// An SI chip does not recover with the automatic setting either; the ring
// stays stopped, so a later program's submission does not complete, but it
// is answered, and when that program has ended the next program's requests
// are answered too: releasing the ended program's file waits for its queued
// job no longer than the scheduler's time-out, then drops it.
TEST(RecoveryAuto, an_si_board_says_recovery_is_disabled_and_later_programs_are_answered) {
  ProgramBoard b;
  b.boot(0x6780);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = -1;
  const sim::ScanoutPicture before = picture(b);
  int r = -1;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 12000, &r, &done, &flags);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(done);
  EXPECT_EQ(count(b, "zeduve: GPU recovery disabled."), 1u) << b.machine->board();
  EXPECT_EQ(resets(b), 0u);
  const sim::fixtures::SubmissionOutcome later = sim::fixtures::program_submission(*b.machine);
  EXPECT_FALSE(later.completed);
  EXPECT_EQ(later.why, "ZEDUVE_WAIT_CS timed out");
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    uint32_t mask = 0;
    EXPECT_EQ(g.rings_of(sim::fixtures::kIpGfx, &mask), 0);
  });
  expect_same_picture(b, before);
}

// Jobs whose records are still held once the IB pools have handed back
// every signalled piece (the pools keep a piece, and the job behind its
// fence, until a later allocation reaches it).
int32_t held_jobs(ProgramBoard& b) {
  int32_t live = -1;
  b.machine->run_kernel([&] {
    orv::zeduve_device* adev = b.adev();
    for (auto& pool : adev->ib_pools)
      if (pool.bo) orv::zeduve_sa_bo_reclaim_signalled(&pool);
    orv::rcu_barrier();
    live = orv::zeduve_job_live();
  });
  return live;
}

// Rings with a fence emitted and not signalled.
std::vector<std::string> rings_behind(ProgramBoard& b) {
  std::vector<std::string> out;
  b.machine->run_kernel([&] {
    orv::zeduve_device* adev = b.adev();
    for (uint32_t i = 0; i < adev->num_rings && i < uint32_t(orv::ZEDUVE_MAX_RINGS); i++) {
      orv::zeduve_ring* ring = adev->rings[i];
      if (!ring || !ring->fence_drv.initialized) continue;
      const uint32_t last = __atomic_load_n(&ring->fence_drv.last_seq, __ATOMIC_ACQUIRE);
      if (last != ring->fence_drv.sync_seq)
        out.push_back(std::string(ring->name) + " " + std::to_string(last) + "/" + std::to_string(ring->fence_drv.sync_seq));
    }
  });
  return out;
}

// Ten hangs in a row, each reset: every buffer is freed afterwards (the
// managers hold what they held before), no job record is lost, every fence
// a ring emitted is signalled, and a program's submission still completes.
TEST(TenHangs, ten_hangs_in_a_row_lose_nothing) {
  ProgramBoard b;
  b.boot(0x7310);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = -1;
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  // Enough submissions that every VMID has served one (each keeps its last
  // flush's fence, and so a job record, until it serves the next).
  std::string why;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
  b.machine->run_for_ms(500);
  const sim::ScanoutPicture before = picture(b);
  const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
  const uint64_t gtt = orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr);
  const int32_t jobs = held_jobs(b);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    int r = 0;
    bool done = true;
    uint64_t flags = 0;
    hang(b, 20000, &r, &done, &flags);
    EXPECT_EQ(r, -125);
  }
  EXPECT_EQ(resets(b), 10u) << b.machine->board();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
  b.machine->run_for_ms(500);
  EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram);
  EXPECT_EQ(orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr), gtt);
  EXPECT_EQ(held_jobs(b), jobs);
  EXPECT_EQ(rings_behind(b), std::vector<std::string>{});
  expect_same_picture(b, before);
}

}  // namespace
}  // namespace programs
namespace programs {
namespace {

// A legacy display's reset forces the lit CRTC's mode back twice (the
// display block's resume, then the recovery's own pass), each time on the
// framebuffer it shows: the CRTC still holds one pin on that buffer, so the
// "DISPLAY" mode sets after the reset release each desktop buffer they
// replace unpinned (no warning), and the new desktop shows (pixel for
// pixel on a monitor, scaled onto a built-in panel's own mode).
struct LegacyReset {
  const char* name;
  uint16_t device;
};
void PrintTo(const LegacyReset& b, std::ostream* os) { *os << b.name; }

class LegacyResetModeSet : public ::testing::TestWithParam<LegacyReset> {};

TEST_P(LegacyResetModeSet, the_desktops_replaced_after_a_reset_are_released_unpinned) {
  const int dc = orv::zeduve_dc;
  orv::zeduve_dc = 0;
  ProgramBoard b;
  b.boot(GetParam().device);
  orv::zeduve_dc = dc;
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = 1;
  // The pins of the buffer the desktop shows, and of the first one.  A
  // shown desktop holds two: the CRTC's one and the desktop's own (the
  // kernel draws into it by address).
  constexpr uint32_t kShownPins = 2;
  orv::zeduve_bo* first = nullptr;
  auto pins = [&](orv::zeduve_bo** bo) {
    uint32_t n = 0;
    b.machine->run_kernel([&] {
      if (!*bo) *bo = orv::gem_to_zeduve_bo(orv::desktop.buffer->fb->obj[0]);
      n = (*bo)->tbo.pin_count;
    });
    return n;
  };
  ASSERT_EQ(pins(&first), kShownPins);
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  b.machine->run_for_ms(1000);
  ASSERT_GE(resets(b), 1u) << b.machine->board();
  EXPECT_EQ(pins(&first), kShownPins);
  for (const uint32_t w : {1024u, 800u}) {
    SCOPED_TRACE(w);
    int32_t set = -1;
    b.machine->run_program([&] {
      const uint32_t in[4] = {w, w == 1024 ? 768u : 600u, 32, 0};
      set = b.machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
    });
    b.machine->run_for_ms(200);
    EXPECT_EQ(set, 0);
    // The boot's desktop, replaced by the first mode set and not yet
    // released: its pins went with it.
    if (w == 1024) EXPECT_EQ(pins(&first), 0u);
    orv::zeduve_bo* shown = nullptr;
    EXPECT_EQ(pins(&shown), kShownPins);
    const sim::ScanoutPicture p = picture(b);
    ASSERT_TRUE(p.lit()) << p.dark;
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = b.machine->screen_pixels(&kw, &kh);
    EXPECT_EQ(kw, w);
    // A built-in panel shows the desktop scaled onto its own mode.
    if (p.width == kw)
      EXPECT_TRUE(p.pixels.size() == kernel.size() &&
                  std::equal(kernel.begin(), kernel.end(), p.pixels.begin(),
                             [](uint32_t a, uint32_t c) { return (a & 0xFFFFFF) == (c & 0xFFFFFF); }));
  }
  EXPECT_EQ(count(b, "WARNING"), 0u) << b.machine->board();
  orv::zeduve_gpu_recovery = -1;
}

const LegacyReset kLegacyResets[] = {{"dce8_razozo", 0x1304}, {"dce8_zuvadiv", 0x6640}, {"dce10_vivur", 0x6920}};
INSTANTIATE_TEST_SUITE_P(boards, LegacyResetModeSet, ::testing::ValuesIn(kLegacyResets),
                         [](const ::testing::TestParamInfo<LegacyReset>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace programs
namespace programs {
namespace {

// A hang the board does not recover from (no GPU recovery on these chips
// with the automatic setting) leaves the graphics ring's last fence
// unsignalled for good.  A "DISPLAY" mode set afterwards switches the
// legacy power state, which waits for every ring to go idle: it does not
// wait for the hung ring, and the mode set answers and shows the new
// desktop.
class ModeSetAfterUnrecoveredHang : public ::testing::TestWithParam<Board> {};

TEST_P(ModeSetAfterUnrecoveredHang, answers_and_shows_the_new_desktop) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_gpu_recovery = -1;
  int r = -1;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 12000, &r, &done, &flags);
  EXPECT_FALSE(done);
  ASSERT_EQ(count(b, "zeduve: GPU recovery disabled."), 1u) << b.machine->board();
  int32_t set = -1;
  const uint32_t pid = b.machine->spawn_program([&] {
    const uint32_t in[4] = {800, 600, 32, 0};
    set = b.machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
  });
  // Well within one job time-out (10 s): the hung ring is not waited for.
  ASSERT_TRUE(b.machine->wait_thread_for(pid, 5000)) << "the mode set did not answer\n" << b.machine->board();
  EXPECT_EQ(set, 0);
  b.machine->run_for_ms(200);
  const sim::ScanoutPicture p = picture(b);
  ASSERT_TRUE(p.lit()) << p.dark;
  uint32_t kw = 0, kh = 0;
  (void)b.machine->screen_pixels(&kw, &kh);
  EXPECT_EQ(kw, 800u);
  EXPECT_EQ(kh, 600u);
}

const Board kUnrecovered[] = {{"vezizu", 0x6780}, {"razozo", 0x1304}};
INSTANTIATE_TEST_SUITE_P(boards, ModeSetAfterUnrecoveredHang, ::testing::ValuesIn(kUnrecovered), board_name);

}  // namespace
}  // namespace programs
