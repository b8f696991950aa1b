// Two and three monitors lit at once, one board of each display engine
// generation, through each display path the chip has: the board boots as
// the OS starts the driver with the fixture monitor on two or three of its
// connectors (the desktop on one of them, the others dark, as the hand-over
// leaves them); then the in-kernel client probes again, puts the desktop's
// framebuffer on every mode set the probe filled and commits them, twice.
// Every monitor must then show the kernel's framebuffer pixel for pixel,
// and each commit takes the virtual time its waits add up to: a few
// frames, not a bound waited out.  A "DISPLAY" mode set afterwards puts the
// desktop back on one output and switches the others off.  None of it may
// log a time-out (flip_done, commit wait, the GSL reset trigger, a VBLANK
// that cannot be armed), a vblank handled without a stream or a warning but
// the known ones (on the engines that triple-buffer fast flips, a fast flip
// of one output leaves its plane asking for triple buffering when the next
// output's full update programs every front end, and the front-end
// programming says so once).  There, a medium update of one output after
// the other's fast flip leaves the flipped output triple-buffered, as its
// flip asked; and a timing synchronisation the display manager is asked for
// puts two outputs' frames in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/pci.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_framebuffer.h"
#include "include/kernel/mutex.h"
#include "orvgfx/desktop_state.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/board_scenario.h"
#include "sim/gpu/display/dce12_model.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace {

namespace fx = sim::fixtures;

struct Row {
  const char* name;
  uint16_t device;
  fx::BootPath path;
  std::vector<std::string> connectors;   // where the monitors are
  // The monitor on each of them (empty: the fixture monitor on every one).
  std::vector<sim::MonitorModel> monitors;
  // The monitors the last connector's is swapped for, in turn (the swap
  // rows).
  std::vector<sim::MonitorModel> swaps;
  // The monitors of an MST hub on the last connector, port 1 first (the
  // hub rows): the hub takes the place of that connector's monitor.
  std::vector<sim::MonitorModel> hub;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
std::string row_name(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

using P = fx::BootPath;
const Row kRows[] = {
    // DCE 6
    {"dce60_legacy_2", 0x6780, P::Legacy, {"HDMI-A-1", "DP-1"}},
    {"dce60_legacy_3", 0x6780, P::Legacy, {"HDMI-A-1", "DP-1", "VGA-1"}},
    {"dce60_dc_2", 0x6780, P::Dc, {"HDMI-A-1", "DP-1"}},
    // DCE 8
    {"dce80_legacy_2", 0x6649, P::Legacy, {"HDMI-A-1", "DVI-I-1"}},
    {"dce80_legacy_3", 0x6649, P::Legacy, {"HDMI-A-1", "DVI-I-1", "DP-1"}},
    {"dce80_dc_2", 0x6649, P::Dc, {"HDMI-A-1", "DVI-I-1"}},
    {"dce80_dc_3", 0x6649, P::Dc, {"HDMI-A-1", "DVI-I-1", "DP-1"}},
    // DCE 10
    {"dce100_legacy_2", 0x7300, P::Legacy, {"HDMI-A-1", "DP-1"}},
    {"dce100_legacy_3", 0x7300, P::Legacy, {"HDMI-A-1", "DVI-D-1", "DP-1"}},
    {"dce100_dc_2", 0x7300, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dce100_dc_3", 0x7300, P::Dc, {"HDMI-A-1", "DVI-D-1", "DP-1"}},
    // DCE 11
    {"dce112_legacy_3", 0x67C0, P::Legacy, {"HDMI-A-1", "DVI-D-1", "DP-1"}},
    {"dce112_dc_2", 0x67C0, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dce112_dc_3", 0x67C0, P::Dc, {"HDMI-A-1", "DVI-D-1", "DP-1"}},
    // DCE 12
    {"dce120_dc_2", 0x6860, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dce120_dc_3", 0x6860, P::Dc, {"HDMI-A-1", "DP-1", "DVI-D-1"}},
    // DCN
    {"dcn10_dc_2", 0x15DD, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn20_dc_2", 0x7360, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn20_dc_3", 0x7360, P::Dc, {"HDMI-A-1", "DP-1", "DP-2"}},
    {"dcn21_dc_2", 0x15E7, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn30_dc_2", 0x73A0, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn30_dc_3", 0x73A0, P::Dc, {"HDMI-A-1", "DP-1", "DP-2"}},
    {"dcn301_dc_2", 0x163F, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn302_dc_2", 0x73E0, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn303_dc_2", 0x7420, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn31_dc_2", 0x164D, P::Dc, {"HDMI-A-1", "DP-1"}},
};

// The picture of every CRTC (OTG) of the board's scanout model.
std::vector<sim::ScanoutPicture> pictures(sim::Gpu& gpu) {
  std::vector<sim::ScanoutPicture> out;
  for (int c = 0; c < 6; ++c) {
    if (sim::DceScanout* s = gpu.dce_scanout())
      out.push_back(s->render(c));
    else if (sim::Dce12Model* s = gpu.dce12())
      out.push_back(s->render(c));
    else if (sim::Dcn20Scanout* s = gpu.dcn20_scanout())
      out.push_back(s->render(c));
  }
  return out;
}

bool timeout_line(const std::string& l) {
  if (l.find("WARNING") != std::string::npos) return !orv_test::known_warning_reason(l);
  for (const char* t : {"timed out", "Timeout", "Failed to get VBLANK", "dc_stream_state is NULL", "REG_WAIT timeout"})
    if (l.find(t) != std::string::npos) return true;
  return false;
}

struct Commit {
  int result = -1;
  int sets = 0;          // mode sets the commit carried
  uint64_t ns = 0;       // virtual time it took
};

class MultiOutput : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const Row& r = GetParam();
    sim::GpuConfig g;
    g.device_id = r.device;
    g.panel_fitted = false;   // the monitors are the board's only screens
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    for (size_t i = 0; i < r.connectors.size(); ++i) {
      const std::string& c = r.connectors[i];
      if (i + 1 == r.connectors.size() && !r.hub.empty())
        ASSERT_EQ(sim::plug_hub(*gpu, c, r.hub), c) << "no DisplayPort connector " << c;
      else
        ASSERT_EQ(sim::plug_monitor(*gpu, c, monitor(i)), c) << "no connector " << c;
    }
    sim::MachineConfig config;
    if (gpu->si_cik() && !gpu->profile().apu) config.pci.push_back(gpu->si_cik()->make_bridge());
    config.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(config);
    fx::install_board_files(*machine, *gpu);
    orv::zeduve_dc = r.path == P::Dc ? 1 : 0;
    ASSERT_NE(machine->boot(nullptr, 1), INT32_MIN) << machine->board();
    ASSERT_NE(machine->board().find("orv: desktop "), std::string::npos) << machine->board();
    machine->run_for_ms(200);
  }

  // The monitor the row puts on its i-th connector.
  sim::MonitorModel monitor(size_t i) const {
    const Row& r = GetParam();
    return i < r.monitors.size() ? r.monitors[i] : sim::MonitorModel::Fixture;
  }

  // The client probes every output again and commits the desktop's
  // framebuffer on every mode set the probe filled.
  Commit commit_all(bool probe) {
    Commit c;
    machine->run_kernel([&] {
      orv::drm_client_dev* client = &orv::desktop.client;
      if (probe && orv::drm_client_modeset_probe(client, 0, 0)) return;
      orv::mutex_lock(&client->modeset_mutex);
      orv::drm_mode_set* set;
      drm_client_for_each_modeset(set, client) {
        if (!set->mode) continue;
        set->fb = orv::desktop.buffer->fb;
        set->x = set->y = 0;
        c.sets++;
      }
      orv::mutex_unlock(&client->modeset_mutex);
      const uint64_t t0 = machine->now_ns();
      c.result = orv::drm_client_modeset_commit(client);
      c.ns = machine->now_ns() - t0;
    });
    machine->run_for_ms(100);
    return c;
  }

  std::vector<std::string> timeouts_since(size_t first_line) const {
    std::vector<std::string> out;
    const std::vector<std::string> lines = machine->board_lines();
    for (size_t i = first_line; i < lines.size(); ++i)
      if (timeout_line(lines[i])) out.push_back(lines[i]);
    return out;
  }

  // Every monitor shows the kernel's framebuffer, pixel for pixel.
  void expect_every_monitor_shows_the_desktop(size_t monitors) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_GT(kw, 0u);
    size_t lit = 0;
    for (const sim::ScanoutPicture& p : pictures(*gpu)) {
      if (!p.lit()) continue;
      ++lit;
      ASSERT_EQ(p.width, kw) << "CRTC " << p.crtc;
      ASSERT_EQ(p.height, kh) << "CRTC " << p.crtc;
      size_t differ = 0;
      for (size_t i = 0; i < kernel.size(); ++i) differ += (p.pixels[i] & 0xFFFFFF) != (kernel[i] & 0xFFFFFF);
      EXPECT_EQ(differ, 0u) << "CRTC " << p.crtc;
    }
    std::string why;
    for (const sim::ScanoutPicture& p : pictures(*gpu)) why += "\n  CRTC " + std::to_string(p.crtc) + ": " + (p.lit() ? "lit" : p.dark);
    EXPECT_EQ(lit, monitors) << why;
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
};

TEST_P(MultiOutput, every_monitor_shows_the_desktop_without_a_timeout) {
  const Row& r = GetParam();
  const size_t n = r.connectors.size();
  // The hand-over lit one monitor and left the others dark.
  {
    size_t lit = 0;
    for (const sim::ScanoutPicture& p : pictures(*gpu)) lit += p.lit();
    EXPECT_EQ(lit, 1u);
  }
  const size_t before = machine->board_lines().size();
  const Commit first = commit_all(true);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.sets, int(n));
  expect_every_monitor_shows_the_desktop(n);
  // The same sets again: nothing to change, nothing to wait out.
  const Commit again = commit_all(false);
  EXPECT_EQ(again.result, 0);
  expect_every_monitor_shows_the_desktop(n);
  // A desktop mode set afterwards puts the desktop on one output again and
  // switches the others off.
  int32_t set = -1;
  machine->run_program([&] {
    const uint32_t in[4] = {1024, 768, 32, 0};
    set = machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
  });
  machine->run_for_ms(100);
  EXPECT_EQ(set, 0);
  expect_every_monitor_shows_the_desktop(1);
  EXPECT_EQ(timeouts_since(before), std::vector<std::string>{}) << machine->board();
  // The frames the commit's steps wait for, never a bound waited out: per
  // output at most four frames at 60 Hz (a DisplayPort link's training,
  // the frame a new timing generator runs before its pipes are programmed,
  // the blank waits of its front end) and two more for the whole (the
  // reset trigger's frame, the flip), where a wait out of the reset
  // trigger's ten-frame bound goes past it; committing the same sets again
  // waits for one flip.
  constexpr uint64_t kFrameNs = 16'666'667;
  EXPECT_LT(first.ns, (4 * n + 2) * kFrameNs);
  EXPECT_LT(again.ns, 2 * kFrameNs);
  std::printf("[ commit   ] %s: %.1f ms, again %.1f ms\n", r.name, first.ns / 1e6, again.ns / 1e6);
}

INSTANTIATE_TEST_SUITE_P(Boards, MultiOutput, ::testing::ValuesIn(kRows), row_name);

// Triple buffering of two outputs lit at once on a DCN board (the engine
// takes fast flips that wait for vsync triple-buffered): a fast flip of one
// output leaves its plane asking for triple buffering, and a medium update
// of the other output then programs every front end of the state with what
// its plane asks: the flipped output stays triple-buffered, as its own flip
// left it, and the front-end programming warns about that plane once in the
// boot (the known warning, nothing else).
using MultiOutputTripleBuffer = MultiOutput;

TEST_P(MultiOutputTripleBuffer, a_medium_update_of_one_output_keeps_the_other_outputs_triple_buffering) {
  ASSERT_EQ(commit_all(true).result, 0);
  expect_every_monitor_shows_the_desktop(2);
  const size_t before = machine->board_lines().size();
  namespace r = orv::regs::dcn20;
  auto triple_buffered = [&](int hubp) {
    return (gpu->regs().peek(4 * r::hubp_reg(gpu->dcn_seg2(), uint32_t(hubp), r::HUBP_DCSURF_FLIP_CONTROL2)) &
            r::DCSURF_FLIP_CONTROL2__SURFACE_TRIPLE_BUFFER_ENABLE_MASK) != 0;
  };
  machine->run_kernel([&] {
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
    ASSERT_NE(pdev, nullptr);
    orv::zeduve_device* adev = orv::drm_to_adev(static_cast<orv::drm_device*>(orv::pci_get_drvdata(pdev)));
    orv::dc* dc = adev->dm.dc;
    ASSERT_TRUE(dc->debug.enable_tri_buf);
    orv::mutex_lock(&adev->dm.dc_lock);
    orv::dc_state* st = dc->current_state;
    ASSERT_EQ(st->stream_count, 2u);
    orv::dc_stream_state* a = st->streams[0];
    orv::dc_stream_state* b = st->streams[1];
    ASSERT_EQ(st->stream_status[0].plane_count, 1);
    ASSERT_EQ(st->stream_status[1].plane_count, 1);
    orv::dc_plane_state* pa = st->stream_status[0].plane_states[0];
    orv::dc_plane_state* pb = st->stream_status[1].plane_states[0];
    int hubp_b = -1;
    for (const orv::pipe_ctx& p : st->res_ctx.pipe_ctx)
      if (p.stream == b && p.plane_state == pb && !p.top_pipe) hubp_b = p.plane_res.hubp->inst;
    ASSERT_GE(hubp_b, 0);
    EXPECT_FALSE(triple_buffered(hubp_b));

    // A fast flip of output B that waits for vsync: triple-buffered.
    const orv::dc_flip_addrs flip = {.address = pb->address, .flip_immediate = false};
    orv::dc_surface_update fu{.surface = pb, .flip_addr = &flip};
    EXPECT_EQ(orv::dc_check_update_surfaces_for_stream(dc, &fu, 1, nullptr, &st->stream_status[1]), orv::UPDATE_TYPE_FAST);
    ASSERT_TRUE(orv::dc_update_planes_and_stream(dc, &fu, 1, b, nullptr));
    EXPECT_TRUE(pb->triplebuffer_flips);
    EXPECT_TRUE(triple_buffered(hubp_b));

    // A medium update of output A (its plane moved four pixels to the
    // left, then back): B still asks for triple buffering and its HUBP
    // keeps it; A, updated, does not ask.
    for (const int dx : {-4, 0}) {
      SCOPED_TRACE(dx);
      orv::dc_scaling_info sc{.src_rect = pa->src_rect, .dst_rect = pa->dst_rect, .clip_rect = pa->clip_rect,
                              .scaling_quality = pa->scaling_quality};
      sc.dst_rect.x = dx;
      orv::dc_surface_update mu{.surface = pa, .scaling_info = &sc};
      const orv::surface_update_type type = orv::dc_check_update_surfaces_for_stream(dc, &mu, 1, nullptr, &st->stream_status[0]);
      EXPECT_EQ(type, orv::UPDATE_TYPE_MED);
      ASSERT_TRUE(orv::dc_update_planes_and_stream(dc, &mu, 1, a, nullptr));
      EXPECT_TRUE(pb->triplebuffer_flips);
      EXPECT_TRUE(triple_buffered(hubp_b));
      EXPECT_FALSE(pa->triplebuffer_flips);
    }
    orv::mutex_unlock(&adev->dm.dc_lock);
  });
  machine->run_for_ms(100);
  expect_every_monitor_shows_the_desktop(2);
  EXPECT_EQ(timeouts_since(before), std::vector<std::string>{}) << machine->board();
  const std::vector<std::string> lines = machine->board_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), orv_test::known_warnings()[0].line), 1) << machine->board();
}

// The engines whose production debug options enable triple buffering.
const Row kTripleBufferRows[] = {
    {"dcn301_dc_2", 0x163F, P::Dc, {"HDMI-A-1", "DP-1"}},
    {"dcn31_dc_2", 0x164D, P::Dc, {"HDMI-A-1", "DP-1"}},
};
INSTANTIATE_TEST_SUITE_P(Boards, MultiOutputTripleBuffer, ::testing::ValuesIn(kTripleBufferRows), row_name);

// The display manager's timing synchronisation on demand: with its
// forced-sync setting on, every stream asks for the per-frame reset and the
// one of the highest refresh (here the first, both being equal) becomes the
// master, so the other output's timing generator restarts its frame with
// the master's: their vertical blanks then start together.  With the
// setting off the streams ask for it no more.
using MultiOutputTimingSync = MultiOutput;

TEST_P(MultiOutputTimingSync, a_forced_timing_sync_puts_the_outputs_frames_in_step) {
  ASSERT_EQ(commit_all(true).result, 0);
  expect_every_monitor_shows_the_desktop(2);
  const size_t before = machine->board_lines().size();
  orv::zeduve_device* adev = nullptr;
  int otg[2] = {-1, -1};
  orv::dc_stream_state* streams[2] = {};
  machine->run_kernel([&] {
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (pdev && !orv::pci_get_drvdata(pdev)) pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, pdev);
    ASSERT_NE(pdev, nullptr);
    adev = orv::drm_to_adev(static_cast<orv::drm_device*>(orv::pci_get_drvdata(pdev)));
    const orv::dc_state* st = adev->dm.dc->current_state;
    ASSERT_EQ(st->stream_count, 2u);
    for (int k = 0; k < 2; ++k) {
      streams[k] = st->streams[k];
      for (const orv::pipe_ctx& p : st->res_ctx.pipe_ctx)
        if (p.stream == streams[k] && !p.top_pipe && !p.prev_odm_pipe) otg[k] = p.stream_res.tg->inst;
    }
  });
  ASSERT_NE(adev, nullptr);
  ASSERT_GE(otg[0], 0);
  ASSERT_GE(otg[1], 0);
  sim::Dcn20Model& m = gpu->dcn20_model();
  // How far apart the two vertical blank starts are (ns, within a frame).
  auto apart = [&] {
    const int64_t d = int64_t(m.ns_to_vblank(otg[0])) - int64_t(m.ns_to_vblank(otg[1]));
    return d < 0 ? -d : d;
  };
  constexpr int64_t kLineNs = 14'815;   // one 2200-pixel line at 148.5 MHz
  // The commit started them in step; the second timing generator stopped
  // for 5 ms and started again runs a third of a frame apart.
  orv::timing_generator* tg1 = nullptr;
  machine->run_kernel([&] {
    for (const orv::pipe_ctx& p : adev->dm.dc->current_state->res_ctx.pipe_ctx)
      if (p.stream == streams[1] && !p.top_pipe && !p.prev_odm_pipe) tg1 = p.stream_res.tg;
    ASSERT_TRUE(tg1->funcs->disable_crtc(tg1));
  });
  machine->run_for_ms(5);
  machine->run_kernel([&] { ASSERT_TRUE(tg1->funcs->enable_crtc(tg1)); });
  machine->run_for_ms(50);
  ASSERT_GT(apart(), 100 * kLineNs);

  adev->dm.force_timing_sync = true;
  machine->run_kernel([&] { orv::zeduve_dm_trigger_timing_sync(orv::adev_to_drm(adev)); });
  machine->run_for_ms(50);
  EXPECT_TRUE(streams[0]->triggered_crtc_reset.enabled);
  EXPECT_TRUE(streams[1]->triggered_crtc_reset.enabled);
  EXPECT_EQ(streams[1]->triggered_crtc_reset.event_source, streams[0]);
  EXPECT_LE(apart(), kLineNs);
  expect_every_monitor_shows_the_desktop(2);

  adev->dm.force_timing_sync = false;
  machine->run_kernel([&] { orv::zeduve_dm_trigger_timing_sync(orv::adev_to_drm(adev)); });
  EXPECT_FALSE(streams[0]->triggered_crtc_reset.enabled);
  EXPECT_FALSE(streams[1]->triggered_crtc_reset.enabled);
  EXPECT_EQ(timeouts_since(before), std::vector<std::string>{}) << machine->board();
}

const Row kTimingSyncRows[] = {
    {"dcn20_dc_2", 0x7360, P::Dc, {"HDMI-A-1", "DP-1"}},
};
INSTANTIATE_TEST_SUITE_P(Boards, MultiOutputTimingSync, ::testing::ValuesIn(kTimingSyncRows), row_name);

// Two monitors lit through the Display Core, then the second one's
// connector (a DisplayPort one) gets another monitor: the monitor pulled
// and the next plugged 2 ms later, as a user swaps a cable.  The hot-plug's
// restore of the lit setting drives the new monitor as its kind asks: an
// HDMI monitor behind a type 2 DP++ adaptor gets HDMI with the colour
// format its AVI infoframe names, a DisplayPort monitor after it gets
// DisplayPort again; the first monitor keeps showing the desktop.  Rows
// start from a DisplayPort monitor and from the adaptor (lit cold), on
// every Display Core generation whose board has the two connectors.
using MultiOutputSwap = MultiOutput;

TEST_P(MultiOutputSwap, the_restore_after_a_swap_lights_the_new_monitor_as_its_kind_asks) {
  const Row& r = GetParam();
  const std::string& swapped = r.connectors.back();
  std::vector<sim::MonitorModel> on;
  for (size_t i = 0; i < r.connectors.size(); ++i) on.push_back(monitor(i));
  // What each monitor shows, and over which link.
  auto views = [&] {
    std::string t;
    for (size_t i = 0; i < r.connectors.size(); ++i)
      t += "\n  " + r.connectors[i] + "=" + sim::monitor_model_name(on[i]) + ": " +
           fx::screen_view(*machine, *gpu, r.connectors[i], on[i]).verdict_with_link();
    return t;
  };
  auto expect_each_lit_as_its_kind_asks = [&] {
    for (size_t i = 0; i < r.connectors.size(); ++i) {
      const fx::ScreenView v = fx::screen_view(*machine, *gpu, r.connectors[i], on[i]);
      EXPECT_TRUE(v.lit && v.exact && v.offered) << views();
      if (on[i] == sim::MonitorModel::HdmiAdaptor) EXPECT_EQ(v.link.rfind("HDMI ", 0), 0u) << views();
    }
  };
  const size_t before = machine->board_lines().size();
  ASSERT_EQ(commit_all(true).result, 0);
  expect_every_monitor_shows_the_desktop(r.connectors.size());
  expect_each_lit_as_its_kind_asks();
  for (sim::MonitorModel next : r.swaps) {
    SCOPED_TRACE(std::string("swapped in: ") + sim::monitor_model_name(next));
    sim::unplug_monitor(*gpu, swapped);
    machine->run_for_ms(2);
    sim::plug_monitor(*gpu, swapped, next);
    on.back() = next;
    machine->run_for_ms(1000);
    expect_every_monitor_shows_the_desktop(r.connectors.size());
    expect_each_lit_as_its_kind_asks();
  }
  EXPECT_EQ(timeouts_since(before), std::vector<std::string>{}) << machine->board();
}

using M = sim::MonitorModel;
const std::vector<M> kDpFirst = {M::Fixture, M::Fixture}, kAdaptorFirst = {M::Fixture, M::HdmiAdaptor};
const std::vector<M> kToAdaptorAndBack = {M::HdmiAdaptor, M::Fixture}, kToDpAndBack = {M::Fixture, M::HdmiAdaptor};
const Row kSwapRows[] = {
    {"dce60_dc_dp_first", 0x6780, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dce100_dc_dp_first", 0x7300, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dce112_dc_dp_first", 0x67C0, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dce120_dc_dp_first", 0x6860, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn10_dc_dp_first", 0x15DD, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn10_dc_adaptor_first", 0x15DD, P::Dc, {"HDMI-A-1", "DP-1"}, kAdaptorFirst, kToDpAndBack},
    {"dcn20_dc_dp_first", 0x7360, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn20_dc_adaptor_first", 0x7360, P::Dc, {"HDMI-A-1", "DP-1"}, kAdaptorFirst, kToDpAndBack},
    {"dcn21_dc_dp_first", 0x15E7, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn30_dc_dp_first", 0x73A0, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn301_dc_dp_first", 0x163F, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
    {"dcn31_dc_dp_first", 0x164D, P::Dc, {"HDMI-A-1", "DP-1"}, kDpFirst, kToAdaptorAndBack},
};
INSTANTIATE_TEST_SUITE_P(Boards, MultiOutputSwap, ::testing::ValuesIn(kSwapRows), row_name);


// Three monitors on a board of two digital connectors: one on the HDMI
// connector and two behind an MST hub on the DisplayPort one, committed
// at once through the Display Core (DCE 6 and 8, whose MST transmitter
// enable names an engine it leaves unknown).  The hub's transmitter drives
// its own back end, so the HDMI transmitter keeps the one it drives: all
// three monitors show the desktop.  A "DISPLAY" mode set afterwards lights
// the desktop on one of them and switches the hub's link off, transmitter
// and all; so does one after the hub is pulled.
using MultiOutputHub = MultiOutput;

TEST_P(MultiOutputHub, a_hub_and_a_monitor_all_show_the_desktop_and_a_mode_set_after_lights_one) {
  const Row& r = GetParam();
  std::vector<std::pair<std::string, sim::MonitorModel>> screens;
  for (size_t i = 0; i + 1 < r.connectors.size(); ++i) screens.push_back({r.connectors[i], monitor(i)});
  for (size_t p = 0; p < r.hub.size(); ++p)
    screens.push_back({r.connectors.back() + "." + std::to_string(p + 1), r.hub[p]});
  auto views = [&] {
    std::string t;
    for (const auto& [c, m] : screens)
      t += "\n  " + c + "=" + sim::monitor_model_name(m) + ": " + fx::screen_view(*machine, *gpu, c, m).verdict_with_link();
    return t;
  };
  // How many of the monitors show the desktop (pixel for pixel, or scaled
  // onto a larger mode), each at a mode it offers.
  auto showing = [&] {
    size_t n = 0;
    for (const auto& [c, m] : screens) {
      const fx::ScreenView v = fx::screen_view(*machine, *gpu, c, m);
      n += v.lit && v.offered && (v.exact || v.scaled);
    }
    return n;
  };
  auto code_2 = [&] {
    int32_t set = -1;
    machine->run_program([&] {
      const uint32_t in[4] = {1024, 768, 32, 0};
      set = machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
    });
    machine->run_for_ms(100);
    return set;
  };
  // The transmitters left running: the hub's link is switched off once
  // none of its streams is lit (its PHY off, as the link encoder's disable
  // finds its back end enabled).
  auto transmitters_on = [&] {
    size_t n = 0;
    for (const auto& t : gpu->bios_display()->uniphy) n += t.enabled;
    return n;
  };
  const size_t before = machine->board_lines().size();
  const Commit all = commit_all(true);
  EXPECT_EQ(all.result, 0);
  EXPECT_EQ(all.sets, int(screens.size()));
  EXPECT_EQ(showing(), screens.size()) << views();
  EXPECT_EQ(code_2(), 0);
  EXPECT_EQ(showing(), 1u) << views();
  EXPECT_EQ(transmitters_on(), 1u);
  sim::unplug_monitor(*gpu, r.connectors.back());
  machine->run_for_ms(1000);
  EXPECT_EQ(code_2(), 0);
  EXPECT_EQ(showing(), 1u) << views();
  EXPECT_TRUE(fx::screen_view(*machine, *gpu, screens[0].first, screens[0].second).exact) << views();
  EXPECT_EQ(transmitters_on(), 1u);
  EXPECT_EQ(timeouts_since(before), std::vector<std::string>{}) << machine->board();
}

const Row kHubRows[] = {
    {"dce60_dc_hub", 0x6780, P::Dc, {"HDMI-A-1", "DP-1"}, {M::Sxga}, {}, {M::Sxga, M::Sxga}},
    {"dce80_dc_hub", 0x6640, P::Dc, {"HDMI-A-1", "DP-1"}, {M::Sxga}, {}, {M::Sxga, M::Sxga}},
};
INSTANTIATE_TEST_SUITE_P(Boards, MultiOutputHub, ::testing::ValuesIn(kHubRows), row_name);

}  // namespace
