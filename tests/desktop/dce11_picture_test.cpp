// The DCE 11 desktop: the Zozedez board (an APU, DCE 11.0) without its
// built-in panel, started as the OS starts the driver, with the device core
// refusing the display core so that the legacy block drives it, and the
// fixture monitor on its HDMI connector.  The desktop goes through the legacy display
// path and is handed to the kernel; the PNG of what the monitor shows
// equals the framebuffer the kernel draws into, at 1024x768 and at the
// monitor's preferred mode.  A surface address one page off changes the
// picture.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "sim/fixtures/system_sleep.h"
#include "include/kernel/pci.h"
#include "tests/desktop/legacy_picture.h"

namespace dce11_picture_test {
namespace {

using legacy_picture::Case;

class Dce11Desktop : public legacy_picture::LegacyDesktop {
 protected:
  // Without the board's built-in panel, which would take the desktop.
  void boot(const char* cmdline, uint16_t device = 0x9870 /* Zozedez */) {
    legacy_picture::BoardSpec b{device, false, "HDMI-A-1", true};
    b.panel_fitted = false;
    LegacyDesktop::boot(b, cmdline);
  }
};

TEST_P(Dce11Desktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  expect_handover(c, {"uvd_v6_0", "vce_v3_0"});
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(c, &kernel);
  expect_offset_surface_differs(orv::regs::dce10::mmGRPH_PRIMARY_SURFACE_ADDRESS, kernel);
}

INSTANTIATE_TEST_SUITE_P(Modes, Dce11Desktop, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

// Machines booted one after the other in one process: each starts a driver
// that has never run (its allocator, device lists and options are those of
// a fresh load), so every boot hands over its own desktop and shows it.
using Dce11Reboot = Dce11Desktop;

TEST_F(Dce11Reboot, machines_booted_one_after_another_in_one_process_each_show_their_desktop) {
  std::string banner;
  for (const Case& c : {legacy_picture::kModes[0], legacy_picture::kModes[1], legacy_picture::kModes[0]}) {
    SCOPED_TRACE(c.name);
    machine.reset();
    gpu.reset();
    boot(c.cmdline);
    expect_handover(c, {"uvd_v6_0", "vce_v3_0"});
    std::vector<uint32_t> kernel;
    expect_picture_is_the_kernel_framebuffer(c, &kernel);
    const std::vector<std::string> banners = lines_with("orvgfx (zeduve ");
    ASSERT_EQ(banners.size(), 1u) << machine->board();
    if (banner.empty()) banner = banners[0];
    EXPECT_EQ(banners[0], banner);
    EXPECT_TRUE(machine->has_service("DISPLAY"));
  }
}

// The pixel-clock programs of the 11.2 chips carry no dividers: Deduzuv 11
// programs its HDMI PHY PLL (id 20) with the mode's clock and lets the
// video BIOS find the dividers, where Zozedez's PPLL gets computed ones.
using Dce11PixelClock = Dce11Desktop;

TEST_P(Dce11PixelClock, direct_on_deduzuv_computed_on_zozedez) {
  const bool deduzuv = GetParam().width == 1;
  boot("-m1024x768@60", deduzuv ? 0x67E0 : 0x9870);
  ASSERT_EQ(monitor, "HDMI-A-1");
  EXPECT_EQ(lines_with("[drm] orv: desktop 1024x768@60 on HDMI-A-1").size(), 1u) << machine->board();
  size_t programs = 0;
  for (const sim::BiosDisplay::Call& c : gpu->bios_display()->calls) {
    if (c.table != 12 || c.ps.size() < 12) continue;
    const uint32_t clock = uint32_t(c.ps[0]) | uint32_t(c.ps[1]) << 8 | uint32_t(c.ps[2]) << 16;
    if (clock != 6500) continue;   // 65 MHz in 10 kHz units
    ++programs;
    const uint32_t fb_div = uint32_t(c.ps[4]) | uint32_t(c.ps[5]) << 8;
    if (deduzuv) {
      EXPECT_EQ(c.ps[8], 20u);
      EXPECT_EQ(fb_div, 0u);
      EXPECT_EQ(c.ps[6] | c.ps[7], 0);
    } else {
      EXPECT_LT(c.ps[8], 3u);
      EXPECT_NE(fb_div, 0u);
    }
  }
  EXPECT_GE(programs, 1u);
}

INSTANTIATE_TEST_SUITE_P(Chips, Dce11PixelClock,
                         ::testing::Values(Case{"deduzuv11", nullptr, 1, 0}, Case{"zozedez", nullptr, 0, 0}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace dce11_picture_test

namespace dce11_picture_test {
namespace {

// System sleep through the driver's power callbacks on the live board,
// the GPU powered off while asleep: suspend darkens the monitor, and resume
// lights it again with the kernel's desktop, twice in a row.
using Dce11Sleep = Dce11Desktop;

TEST_F(Dce11Sleep, the_desktop_goes_dark_in_suspend_and_comes_back_after_resume) {
  const Case& c = legacy_picture::kModes[0];
  boot(c.cmdline);
  expect_handover(c, {"uvd_v6_0", "vce_v3_0"});
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(c, &kernel);
  for (const char* step : {"first", "second"}) {
    SCOPED_TRACE(step);
    bool lit_asleep = true;
    const sim::fixtures::SleepOutcome o =
        sim::fixtures::system_sleep(*machine, *gpu, 50, [&] { lit_asleep = gpu->dce_scanout()->first_active().lit(); });
    EXPECT_TRUE(o.ok()) << o.suspend << " " << o.suspend_noirq << " " << o.resume << "\n" << machine->board();
    EXPECT_FALSE(lit_asleep) << "still lit while asleep";
    machine->run_for_ms(200);
    expect_picture_is_the_kernel_framebuffer(c, &kernel);
  }
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

}  // namespace
}  // namespace dce11_picture_test
