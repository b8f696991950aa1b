// The DCE 12 desktops through the Display Core: the Zeda 10, Zeda 12 (DCE
// 12.0) and Zeda 20 (DCE 12.1) boards, started as the OS starts the driver,
// with the fixture monitor on each connector of the board in turn (HDMI,
// DVI-D and DisplayPort). The display manager runs as the board's display
// block, the Display Core builds the links from the firmware-information
// BIOS, detects the monitor (a DisplayPort one is a native receiver whose
// link it trains) and sets the desktop through the DCE 12 pool (the board
// firmware times, clocks and starts the CRTC); the PNG of what the monitor
// shows equals the framebuffer the kernel draws into, at 1024x768 and at
// the monitor's preferred mode, and a surface address one page off changes
// the picture.
#include "sim/fixtures/scaled_picture.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "sim/display/dp_sink.h"
#include "sim/gpu/display/dce12_irq_model.h"
#include "tests/desktop/legacy_picture.h"

namespace dce12_picture_test {
namespace {

struct BoardCase {
  const char* name;
  uint16_t device;
  const char* connector;
  int dp_line;                         // the DisplayPort receiver's DDC line (-1: no DisplayPort)
  std::vector<const char*> standins;   // the blocks still stood in for
  // Why the desktop does not reach this connector today (null: it does).
  // Such a row is held dark, so that the day it lights its reason goes.
  const char* dark = nullptr;
};

const BoardCase kBoards[] = {
    {"zeda10_hdmi", 0x6860, "HDMI-A-1", -1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda10_dvi", 0x6860, "DVI-D-1", -1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda10_dp", 0x6860, "DP-1", 1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda12_dvi", 0x69A0, "DVI-D-1", -1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda12_dp", 0x69A0, "DP-1", 1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda20_hdmi", 0x66A0, "HDMI-A-1", -1, {"uvd_v7_0", "vce_v4_0"}},
    {"zeda20_dp", 0x66A0, "DP-1", 1, {"uvd_v7_0", "vce_v4_0"}},
};

struct Param {
  BoardCase board;
  legacy_picture::Case mode;
};

class Dce12Desktop : public legacy_picture::LegacyDesktop {};
class Dce12Boards : public ::testing::TestWithParam<Param> {};

TEST_P(Dce12Boards, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Param& p = GetParam();
  struct Rig : Dce12Desktop {
    void TestBody() override {}
    using Dce12Desktop::boot;
    using Dce12Desktop::expect_offset_surface_differs;
    using Dce12Desktop::expect_picture_is_the_kernel_framebuffer;
    using Dce12Desktop::gpu;
    using Dce12Desktop::lines_with;
    using Dce12Desktop::machine;
    using Dce12Desktop::monitor;
  } rig;
  legacy_picture::BoardSpec spec{p.board.device, false, p.board.connector};
  spec.soc15 = true;
  rig.boot(spec, p.mode.cmdline);
  ASSERT_EQ(rig.monitor, p.board.connector);
  ASSERT_NE(rig.gpu->dce12(), nullptr);
  if (p.board.dark) {
    EXPECT_FALSE(rig.gpu->dce12()->first_active().lit()) << "now lit: delete the row's reason (" << p.board.dark << ")";
    return;
  }
  const std::string handed = "[drm] orv: desktop " + std::to_string(p.mode.width) + "x" +
                             std::to_string(p.mode.height) + "@60 on " + p.board.connector + ", pitch " +
                             std::to_string(p.mode.width * 4);
  EXPECT_EQ(rig.lines_with(handed).size(), 1u) << rig.machine->board();
  // The display manager is live; the stand-ins say so once each, and no
  // other line is an error.
  EXPECT_EQ(rig.lines_with("disabled ip block: 7 <dm>").size(), 0u);
  for (const char* block : p.board.standins) {
    size_t n = 0;
    for (const std::string& l : rig.lines_with("disabled ip block: ")) n += l.find(std::string("<") + block + ">") != l.npos;
    EXPECT_EQ(n, 1u) << block;
  }
  for (const std::string& l : rig.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  std::vector<uint32_t> kernel;
  rig.expect_picture_is_the_kernel_framebuffer(p.mode, &kernel);
  const int crtc = rig.gpu->dce12()->first_active().crtc;
  ASSERT_GE(crtc, 0);
  rig.expect_offset_surface_differs(orv::regs::dce12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS +
                                        orv::regs::dce12::CRTC_OFFSETS[crtc],
                                    kernel);
  if (p.board.dp_line < 0) return;
  // The DisplayPort link: the receiver saw clock recovery then
  // equalisation at the lowest rate that carries the mode (1.62 Gbps, on
  // as many lanes as it needs), ending trained and in sync.
  sim::DpSink* sink = rig.gpu->dp_receiver(size_t(p.board.dp_line));
  ASSERT_NE(sink, nullptr);
  const std::vector<std::string> summary = sink->training_summary();
  ASSERT_FALSE(summary.empty());
  EXPECT_NE(summary.back().find(" at 0x06: patterns 1 2, trained"), std::string::npos) << summary.back();
  EXPECT_EQ(sink->dpcd[0x205] & 1, 1);
  int fe = -1;
  const int be = rig.gpu->dce12()->routed_dig(crtc, &fe);
  ASSERT_GE(be, 0);
  ASSERT_GE(fe, 0);
  // The stream goes dark with any one of what carries it undone: the front
  // end's video stream off, the link's training not complete, the back end
  // out of DisplayPort mode (HDMI, 3).
  namespace le = orv::regs::dce_link_enc;
  namespace se = orv::regs::dce_senc;
  const uint32_t be_cntl = le::dig_reg(le::layout::dce12, uint32_t(be), le::DIG_BE_CNTL);
  const struct {
    const char* what;
    uint32_t reg, clear, set;
  } undone[] = {
      {"video stream off", se::kDce12.DP_VID_STREAM_CNTL + se::kDce12.dig_offsets[fe], se::DP_VID_STREAM_ENABLE.mask, 0},
      {"training not complete", le::dig_reg(le::layout::dce12, uint32_t(be), le::DP_LINK_CNTL),
       le::DP_LINK_TRAINING_COMPLETE.mask, 0},
      {"back end in HDMI mode", be_cntl, le::DIG_MODE.mask, 3u << le::DIG_MODE.shift},
  };
  for (const auto& u : undone) {
    SCOPED_TRACE(u.what);
    const uint32_t at = 4 * u.reg, was = rig.gpu->regs().peek(at);
    rig.gpu->regs().poke(at, (was & ~u.clear) | u.set);
    EXPECT_EQ(rig.gpu->dce12()->first_active().dark, "DIG " + std::to_string(be) + " not set up");
    rig.gpu->regs().poke(at, was);
    EXPECT_TRUE(rig.gpu->dce12()->first_active().lit());
  }
}

// A receiver that cannot train at its highest rate (2.7 Gbps): the Display
// Core's link check fails there, falls back to 1.62 Gbps, and the DCE 12
// desktop still lights on DisplayPort.
TEST(Dce12DisplayPort, display_core_falls_back_below_a_rate_that_does_not_train) {
  for (uint16_t device : {uint16_t(0x6860), uint16_t(0x69A0), uint16_t(0x66A0)}) {
    SCOPED_TRACE(device);
    struct Rig : Dce12Desktop {
      void TestBody() override {}
      using Dce12Desktop::boot;
      using Dce12Desktop::expect_picture_is_the_kernel_framebuffer;
      using Dce12Desktop::gpu;
      using Dce12Desktop::lines_with;
    } rig;
    legacy_picture::BoardSpec spec{device, false, "DP-1"};
    spec.soc15 = true;
    spec.before_boot = [](sim::Gpu& g) { g.dp_receiver(1)->fail_rate = 0x0A; };
    rig.boot(spec, nullptr);
    EXPECT_EQ(rig.lines_with("[drm] orv: desktop 1920x1080@60 on DP-1, pitch 7680").size(), 1u);
    std::vector<uint32_t> kernel;
    rig.expect_picture_is_the_kernel_framebuffer(legacy_picture::kModes[1], &kernel);
    sim::DpSink* sink = rig.gpu->dp_receiver(1);
    ASSERT_NE(sink, nullptr);
    bool failed_high = false;
    for (const sim::DpSink::TrainingStep& s : sink->training_trace)
      if (s.rate == 0x0A) {
        EXPECT_FALSE(s.clock_recovery);
        failed_high = true;
      }
    EXPECT_TRUE(failed_high);
    ASSERT_FALSE(sink->training_trace.empty());
    EXPECT_EQ(sink->training_trace.back().rate, 0x06);
    EXPECT_TRUE(sink->training_trace.back().aligned);
    for (const std::string& l : rig.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  }
}

std::vector<Param> params() {
  std::vector<Param> out;
  for (const BoardCase& b : kBoards)
    for (const legacy_picture::Case& m : legacy_picture::kModes) out.push_back({b, m});
  return out;
}

INSTANTIATE_TEST_SUITE_P(boards, Dce12Boards, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& i) {
                           return std::string(i.param.board.name) + "_" + i.param.mode.name;
                         });

}  // namespace
}  // namespace dce12_picture_test

namespace dce12_picture_test {
namespace {

// On each DCE 12 board, the "DISPLAY" service's mode list (code 1) names
// the modes of the monitor, native ones first, and a mode set (code 2) of
// each of them switches the desktop cleanly (each flip completes at the
// next vblank; no time-out, no error line).  A mode the monitor times
// itself is shown as the kernel's framebuffer at that mode; the modes the
// display manager adds on top run on the monitor's native timing through
// the DCE 12 scaler, which the renderer applies.
struct ServiceRig : legacy_picture::LegacyDesktop {
  void TestBody() override {}
  using LegacyDesktop::boot;
  using LegacyDesktop::differing;
  using LegacyDesktop::lines_with;
  using LegacyDesktop::gpu;
  using LegacyDesktop::machine;
  using LegacyDesktop::png;
};
class Dce12Service : public ::testing::TestWithParam<uint16_t> {};

TEST_P(Dce12Service, every_listed_mode_is_set_and_the_picture_follows) {
  legacy_picture::BoardSpec spec{GetParam(), false, ""};
  spec.soc15 = true;
  ServiceRig rig;
  rig.boot(spec, nullptr);
  auto& machine = rig.machine;
  std::vector<uint32_t> modes;   // width, height, depth, refresh per mode
  machine->run_program([&] {
    auto* rec = static_cast<uint32_t*>(machine->user_alloc(16 * 16));
    auto* count = static_cast<uint32_t*>(machine->user_alloc(4));
    *count = 16;
    ASSERT_EQ(machine->call_service("DISPLAY", 1, rec, 16 * 16, count, 4), 0);
    modes.assign(rec, rec + 4 * *count);
  });
  ASSERT_GE(modes.size(), 8u) << "at least two modes";
  EXPECT_EQ(modes[0], 1920u);
  EXPECT_EQ(modes[1], 1080u);
  size_t native = 0, scaled = 0;
  for (size_t i = 0; i < modes.size(); i += 4) {
    const uint32_t w = modes[i], h = modes[i + 1], hz = modes[i + 3];
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(hz));
    EXPECT_EQ(modes[i + 2], 32u);
    int32_t r = -1;
    machine->run_program([&] {
      auto* rec = static_cast<uint32_t*>(machine->user_alloc(16));
      rec[0] = w, rec[1] = h, rec[2] = 32, rec[3] = hz;
      r = machine->call_service("DISPLAY", 2, rec, 16, nullptr, 0);
    });
    ASSERT_EQ(r, 0) << machine->board();
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, w);
    ASSERT_EQ(kh, h);
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(rig.png(&pw, &ph, &shown));
    if (pw == w && ph == h) {
      EXPECT_EQ(ServiceRig::differing(shown, kernel), 0u);
      ++native;
      continue;
    }
    // A mode the monitor lacks runs on its 1920 x 1080 timing, scaled to
    // the largest centred rectangle of the same aspect, black around it
    // (the scaler's filter within a step per channel).
    ASSERT_EQ(pw, 1920u);
    ASSERT_EQ(ph, 1080u);
    namespace fx = sim::fixtures;
    sim::ScanoutPicture pic;
    pic.width = pw, pic.height = ph;
    pic.pixels = shown;
    std::string first;
    const size_t wrong = fx::scaled_mismatches(pic, kernel, w, h, fx::scaled_rect(w, h, pw, ph, fx::PanelScaling::Aspect),
                                               fx::kScaledTolerance, &first);
    EXPECT_EQ(wrong, 0u) << first;
    ++scaled;
  }
  // The preferred mode and the established ones the monitor times, and the
  // modes the display manager adds.
  EXPECT_GE(native, 4u);
  EXPECT_GT(scaled, 0u);
  // Every mode set completed cleanly: no error line beyond a healthy
  // boot's, no flip or commit left waiting, no register wait run out.
  for (const std::string& l : rig.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  EXPECT_EQ(rig.lines_with("timed out").size(), 0u);
  for (const std::string& l : rig.lines_with("REG_WAIT")) ADD_FAILURE() << l;
  // The display-clock changes of the mode sets reached the engine's
  // microcontroller as PSR wait-loop commands, which it took.
  size_t wait_loops = 0;
  for (const sim::DceDmcuModel::Message& m : rig.gpu->dce12()->dmcu().messages())
    wait_loops += m.code() == orv::regs::dce11_dmcu::PSR_SET_WAITLOOP;
  EXPECT_GT(wait_loops, 0u);
  // The display manager took its vblank references: the Display Core
  // armed the timing generator's vertical interrupt for each.
  EXPECT_EQ(rig.lines_with("Failed to get VBLANK!").size(), 0u);
  // The engine's vblanks and flips reach the interrupt ring while enabled.
  EXPECT_GT(rig.gpu->dce12_events()->frames(0), 0u);
  EXPECT_GE(rig.gpu->dce12_events()->flips(0), native);
  EXPECT_GT(rig.gpu->dce12_events()->vectors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(boards, Dce12Service, ::testing::Values(uint16_t(0x6860), uint16_t(0x69A0), uint16_t(0x66A0)),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return std::string(i.param == 0x6860 ? "zeda10" : i.param == 0x69A0 ? "zeda12" : "zeda20");
                         });

}  // namespace
}  // namespace dce12_picture_test

namespace dce12_picture_test {
namespace {

// The kernel's mouse cursor as the DCE 12 hardware cursor: an 8 x 8 opaque
// block with hot spot (2, 3) is drawn over the desktop where the mouse is
// and follows it, on each DCE 12 board and at each corner of the screen.
struct CursorRig : legacy_picture::LegacyDesktop {
  void TestBody() override {}
  using LegacyDesktop::boot;
  using LegacyDesktop::expect_cursor_follows_the_mouse;
  using LegacyDesktop::lines_with;
  using LegacyDesktop::machine;
};
class Dce12Cursor : public ::testing::TestWithParam<uint16_t> {};

TEST_P(Dce12Cursor, hardware_cursor_is_drawn_and_moves_with_the_mouse) {
  legacy_picture::BoardSpec spec{GetParam(), false, ""};
  spec.soc15 = true;
  CursorRig rig;
  rig.boot(spec, "-m1024x768@60");
  ASSERT_EQ(rig.lines_with("orvgfx: hardware cursor").size(), 1u) << rig.machine->board();
  rig.expect_cursor_follows_the_mouse();
  for (const std::string& l : rig.lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

INSTANTIATE_TEST_SUITE_P(boards, Dce12Cursor, ::testing::Values(uint16_t(0x6860), uint16_t(0x69A0), uint16_t(0x66A0)),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return std::string(i.param == 0x6860 ? "zeda10" : i.param == 0x69A0 ? "zeda12" : "zeda20");
                         });

}  // namespace
}  // namespace dce12_picture_test
