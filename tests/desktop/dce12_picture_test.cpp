// The DCE 12 desktops through the Display Core: the Zeda 10, Zeda 12 (DCE
// 12.0) and Zeda 20 (DCE 12.1) boards, started as the OS starts the driver,
// with the fixture monitor on each digital connector of the board in turn.
// The display manager runs as the board's display block, the Display Core
// builds the links from the firmware-information BIOS, detects the monitor
// and sets the
// desktop through the DCE 12 pool (the board firmware times,
// clocks and starts the CRTC); the PNG of what the monitor shows equals the
// framebuffer the kernel draws into, at 1024x768 and at the monitor's
// preferred mode, and a surface address one page off changes the picture.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "sim/gpu/display/dce12_irq_model.h"
#include "tests/desktop/legacy_picture.h"

namespace dce12_picture_test {
namespace {

struct BoardCase {
  const char* name;
  uint16_t device;
  const char* connector;
  std::vector<const char*> standins;   // the blocks still stood in for
  // Why the desktop does not reach this connector today (null: it does).
  // Such a row is held dark, so that the day it lights its reason goes.
  const char* dark = nullptr;
};

// A DisplayPort monitor answers as a native receiver on these boards' AUX
// channels now; the DCE 12 pool's DIG set-up for a trained DisplayPort link
// does not reach the model's engine yet.
constexpr const char* kDce12Dp = "DP on DCE 12: the DIG of a trained link is not set up in the model";

const BoardCase kBoards[] = {
    {"zeda10_hdmi", 0x6860, "HDMI-A-1", {"uvd_v7_0", "vce_v4_0"}},
    {"zeda10_dvi", 0x6860, "DVI-D-1", {"uvd_v7_0", "vce_v4_0"}},
    {"zeda10_dp", 0x6860, "DP-1", {"uvd_v7_0", "vce_v4_0"}, kDce12Dp},
    {"zeda12_dvi", 0x69A0, "DVI-D-1", {"uvd_v7_0", "vce_v4_0"}},
    {"zeda12_dp", 0x69A0, "DP-1", {"uvd_v7_0", "vce_v4_0"}, kDce12Dp},
    {"zeda20_hdmi", 0x66A0, "HDMI-A-1", {"uvd_v7_0", "vce_v4_0"}},
    {"zeda20_dp", 0x66A0, "DP-1", {"uvd_v7_0", "vce_v4_0"}, kDce12Dp},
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
// each of them switches the desktop.  A mode the monitor times itself is
// shown as the kernel's framebuffer at that mode; the modes the display
// manager adds on top are scaled to the monitor's native timing, which the
// model's DCE 12 renderer does not scale yet: the monitor keeps showing a
// picture at the native size.  (The mode sets after the first still end
// with the atomic helpers' flip-done time-outs although the engine raises
// its flip and vblank vectors; see the decision record.)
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
  size_t native = 0;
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
    if (pw == 1920 && ph == 1080 && w != 1920) continue;   // a scaled mode
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    EXPECT_EQ(ServiceRig::differing(shown, kernel), 0u);
    ++native;
  }
  // The preferred mode and the established ones the monitor times.
  EXPECT_GE(native, 4u);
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
