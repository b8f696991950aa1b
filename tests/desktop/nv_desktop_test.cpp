// The NV boards' desktops as a user meets them: each board started as the
// OS starts the driver with the fixture monitor on one of its connectors,
// the kernel's desktop handed over, the monitor showing exactly the kernel's
// framebuffer (a DisplayPort link trained on the receiver), "DISPLAY" code 1
// listing the monitor's modes and code 2 setting each with the picture
// following, with no register wait timing out on the way; and the hardware
// cursor drawn where the mouse is.
#include <array>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/display/dcn30_model.h"
#include "sim/gpu/display/dmub_model.h"
#include "tests/desktop/dcn_desktop.h"

namespace nv_desktop_test {
namespace {

using dcn_desktop::Row;
using dcn_desktop::row_name;
using NvDesktop = dcn_desktop::DcnDesktop;

using NvBoards = NvDesktop;

TEST_P(NvBoards, desktop_is_lit_pixel_exact_and_every_listed_mode_sets_without_a_register_wait_timing_out) {
  check_desktop_and_modes(GetParam());
}

// The kernel's mouse cursor as the hardware cursor: an 8 x 8 opaque block
// with hot spot (2, 3) is drawn where the mouse is and follows it.
TEST_P(NvBoards, hardware_cursor_is_drawn_and_moves_with_the_mouse) { check_hardware_cursor(GetParam()); }

const Row kRows[] = {
    {"ziza10_hdmi", 0x7310, "HDMI-A-1"},
    {"ziza10_dp", 0x7310, "DP-1"},
    {"ziza14_dp", 0x7340, "DP-1"},
    {"ziza14_hdmi", 0x7340, "HDMI-A-1"},
    {"ziza12_hdmi", 0x7360, "HDMI-A-1"},
    {"ziza12_dp1", 0x7360, "DP-1"},
    {"ziza12_dp2", 0x7360, "DP-2"},
    // The DCN 3.0, 3.02 and 3.03 boards.
    {"roroze_zaruzor_hdmi", 0x73A0, "HDMI-A-1"},
    {"roroze_zaruzor_dp1", 0x73A0, "DP-1"},
    {"roroze_zaruzor_dp2", 0x73A0, "DP-2"},
    {"dara_zudivevo_dp", 0x73C0, "DP-1"},
    {"dara_zudivevo_hdmi", 0x73C0, "HDMI-A-1"},
    {"redizav_uzuvivez_hdmi", 0x73E0, "HDMI-A-1"},
    {"redizav_uzuvivez_dp", 0x73E0, "DP-1"},
    {"doriv_urov_hdmi", 0x7420, "HDMI-A-1"},
    {"doriv_urov_dp", 0x7420, "DP-1"},
    // The DCN 3.01 and 3.1 APU boards.
    {"verozud_dp", 0x163F, "DP-1"},
    {"verozud_hdmi", 0x163F, "HDMI-A-1"},
    {"vezudo_duro_dp", 0x164D, "DP-1"},
    {"vezudo_duro_hdmi", 0x164D, "HDMI-A-1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, NvBoards, ::testing::ValuesIn(kRows), row_name);

}  // namespace
}  // namespace nv_desktop_test

namespace nv_desktop_test {
namespace {

// The DCN 3.x mode library decides these desktops.  On a board whose SMU
// caps the display and DPP clocks at 120 MHz (their only DPM level; on the
// DCN 3.1 APU the only display level of its DPM clock table), the
// booted 1920 x 1080 desktop (148.5 MHz) validates at the lowest voltage
// level of the bounding box the clock manager built from the SMU's levels,
// split over two pipes in ODM combine (74.25 MHz each), with the display
// clock inside the level and DCFCLK between the watermark floor and the top
// state, the SMU asked for at least that DCFCLK (the APU's SMU for that
// display clock).  The monitor also offers
// 2560 x 1440 at 120 Hz (497.76 MHz): the link carries it, so it is listed,
// but even four pipes would each need more than 120 MHz, so the mode library
// refuses it and "DISPLAY" code 2 fails with the desktop kept as it was.
using Dcn3Modes = NvDesktop;

orv::zeduve_device* booted_adev() {
  orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
  void* dv = p ? orv::pci_get_drvdata(p) : nullptr;
  return dv ? orv::drm_to_adev(static_cast<orv::drm_device*>(dv)) : nullptr;
}

TEST_P(Dcn3Modes, booted_mode_takes_the_lowest_voltage_level_and_a_mode_too_wide_for_the_pipes_is_refused) {
  const Row r = GetParam();
  legacy_picture::BoardSpec b{r.device, false};
  b.dcn = true;
  b.monitor = r.connector;
  b.before_boot = [](sim::Gpu& g) {
    if (g.dcn3x_apu_smu()) {
      g.dcn3x_apu_smu()->set_display_levels({120});
    } else {
      ASSERT_NE(g.dcn30_smu(), nullptr);
      g.dcn30_smu()->set_levels(orv::regs::clk::dcn30_clk::DISPCLK, {120});
      g.dcn30_smu()->set_levels(orv::regs::clk::dcn30_clk::PIXCLK, {120});
    }
    sim::fixtures::BaseBlock e;
    e.name = "ORV DIGITAL";
    e.detailed = {{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 600, 340},
                  {497760, 2560, 48, 32, 160, 1440, 3, 5, 85, 600, 340}};
    e.range[1] = 144;
    e.range[3] = 200;
    e.max_clock_10mhz = 60;
    for (size_t l = 0; l < g.ddc_lines(); ++l) g.ddc(l).eeprom.data = sim::fixtures::base_block(e);
  };
  LegacyDesktopOf<Row>::boot(b, nullptr);
  ASSERT_EQ(monitor, r.connector);
  expect_shows_kernel(1920, 1080);
  expect_trained_link();
  // The display microcontroller booted from the board's firmware, loaded
  // through the security processor.
  ASSERT_NE(gpu->dmub(), nullptr);
  EXPECT_TRUE(gpu->dmub()->running());
  EXPECT_EQ(gpu->dmub()->boots(), 1);
  EXPECT_EQ(count("[drm] Loading DMUB firmware via PSP"), 1u);
  orv::zeduve_device* adev = booted_adev();
  ASSERT_NE(adev, nullptr);
  const orv::dc_state* st = adev->dm.dc->current_state;
  ASSERT_NE(st, nullptr);
  const orv::display_mode_lib& lib = st->bw_ctx.dml;
  const orv::dc_clocks& clk = st->bw_ctx.bw.dcn.clk;
  // Several states, from the SMU's DCEFCLK and memory levels.
  ASSERT_GE(lib.soc.num_states, 2u);
  EXPECT_EQ(lib.vba.VoltageLevel, 0u);
  EXPECT_EQ(lib.soc.clock_limits[0].dispclk_mhz, 120.0);
  // Two pipes in ODM combine feed the timing generator; each carries half
  // the pixel rate inside the level.
  EXPECT_EQ(gpu->dcn20_scanout()->opps(0).size(), 2u);
  EXPECT_GE(clk.dispclk_khz, 148500 / 2);
  EXPECT_LE(clk.dispclk_khz, 120000);
  EXPECT_GE(clk.dcfclk_khz, int(lib.soc.min_dcfclk_mhz * 1000));
  EXPECT_LE(clk.dcfclk_khz, int(lib.soc.clock_limits[lib.soc.num_states - 1].dcfclk_mhz * 1000));
  if (gpu->dcn30_smu())
    EXPECT_GE(gpu->dcn30_smu()->hard_min(orv::regs::clk::dcn30_clk::DCEFCLK) * 1000, uint32_t(clk.dcfclk_khz));
  else
    EXPECT_EQ(gpu->dcn3x_apu_smu()->dispclk_mhz(), uint32_t(clk.dispclk_khz + 999) / 1000);

  bool listed = false;
  for (const auto& m : list_modes()) listed |= m == std::array<uint32_t, 4>{2560, 1440, 32, 120};
  EXPECT_TRUE(listed);
  const size_t refusals = count("Mode Validation Warning");
  EXPECT_EQ(set_mode(2560, 1440, 120), -1);
  EXPECT_EQ(count("Mode Validation Warning"), refusals + 1);
  expect_shows_kernel(1920, 1080);
  // The desktop still sets a mode the pipes carry.
  ASSERT_EQ(set_mode(1024, 768, 60), 0);
  expect_shows_kernel(1024, 768);
}

// The APU generations (DCN 3.01 and 3.1): the booted desktop validates at
// the lowest voltage level of the states the clock manager built from the
// board's DPM clock table, with the display clock inside that level, and
// the SMU's display mailbox was asked for exactly that display clock.
using Dcn3xApuModes = NvDesktop;

TEST_P(Dcn3xApuModes, booted_mode_takes_the_lowest_voltage_level_and_the_smu_gets_its_display_clock) {
  const Row r = GetParam();
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  expect_shows_kernel(1920, 1080);
  ASSERT_NE(gpu->dmub(), nullptr);
  EXPECT_TRUE(gpu->dmub()->running());
  orv::zeduve_device* adev = booted_adev();
  ASSERT_NE(adev, nullptr);
  const orv::dc_state* st = adev->dm.dc->current_state;
  ASSERT_NE(st, nullptr);
  const orv::display_mode_lib& lib = st->bw_ctx.dml;
  const orv::dc_clocks& clk = st->bw_ctx.bw.dcn.clk;
  // Four states, one per fabric level of the board's table, each with its
  // memory speed: the table's memory clocks (400 to 1600 MHz) at double
  // data rate, and on DCN 3.1 its 1:2 WCK ratio doubling that again.
  ASSERT_EQ(lib.soc.num_states, 4u);
  const double rate = r.device == 0x164D ? 4.0 : 2.0;
  const double memclk[4] = {400, 800, 1067, 1600};
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(lib.soc.clock_limits[s].dram_speed_mts, memclk[s] * rate) << s;
  EXPECT_EQ(lib.vba.VoltageLevel, 0u);
  EXPECT_GE(clk.dispclk_khz, 148500);
  EXPECT_LE(clk.dispclk_khz, int(lib.soc.clock_limits[0].dispclk_mhz * 1000));
  ASSERT_NE(gpu->dcn3x_apu_smu(), nullptr);
  EXPECT_EQ(gpu->dcn3x_apu_smu()->dispclk_mhz(), uint32_t(clk.dispclk_khz + 999) / 1000);
}

const Row kDcn3xApuRows[] = {
    {"dcn301_verozud", 0x163F, "DP-1"},
    {"dcn31_vezudo_duro", 0x164D, "DP-1"},
};
INSTANTIATE_TEST_SUITE_P(Generations, Dcn3xApuModes, ::testing::ValuesIn(kDcn3xApuRows), row_name);

const Row kDcn3Rows[] = {
    {"dcn30_roroze_zaruzor", 0x73A0, "DP-1"},
    {"dcn302_redizav_uzuvivez", 0x73E0, "DP-1"},
    {"dcn303_doriv_urov", 0x7420, "DP-1"},
    {"dcn31_vezudo_duro", 0x164D, "DP-1"},
};
INSTANTIATE_TEST_SUITE_P(Generations, Dcn3Modes, ::testing::ValuesIn(kDcn3Rows), row_name);

}  // namespace
}  // namespace nv_desktop_test
