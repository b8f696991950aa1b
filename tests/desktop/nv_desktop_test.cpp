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
#include "tests/desktop/legacy_picture.h"

namespace nv_desktop_test {
namespace {

struct Row {
  const char* name;
  uint16_t device;
  const char* connector;
};

std::string row_name(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

class NvDesktop : public legacy_picture::LegacyDesktopOf<Row> {
 protected:
  void boot_row(const Row& r, const char* cmdline = nullptr) {
    legacy_picture::BoardSpec b{r.device, false};
    b.dcn = true;
    b.monitor = r.connector;
    LegacyDesktopOf<Row>::boot(b, cmdline);
  }

  // "DISPLAY" code 2: w x h at 32 bits (refresh hz, 0: any); the
  // service's answer.
  int32_t set_mode(uint32_t w, uint32_t h, uint32_t hz = 0) {
    int32_t r = 0;
    machine->run_program([&] {
      const uint32_t in[4] = {w, h, 32, hz};
      r = machine->call_service("DISPLAY", 2, in, sizeof in, nullptr, 0);
    });
    machine->run_for_ms(100);
    return r;
  }

  // "DISPLAY" code 1: the mode records {width, height, bits, refresh}.
  std::vector<std::array<uint32_t, 4>> list_modes() {
    std::vector<std::array<uint32_t, 4>> out;
    machine->run_program([&] {
      constexpr uint32_t kMax = 32;
      auto* rec = static_cast<uint32_t*>(machine->user_alloc(kMax * 16));
      auto* n = static_cast<uint32_t*>(machine->user_alloc(4));
      *n = kMax;
      if (machine->call_service("DISPLAY", 1, rec, kMax * 16, n, 4) != 0) return;
      for (uint32_t i = 0; i < *n && i < kMax; ++i) out.push_back({rec[4 * i], rec[4 * i + 1], rec[4 * i + 2], rec[4 * i + 3]});
    });
    return out;
  }

  size_t count(const std::string& part) const { return lines_with(part).size(); }

  // A DisplayPort row: the board's receiver was trained (clock recovery
  // with pattern 1, then equalisation, the pattern switched off at the end)
  // and its lanes hold clock recovery, equalisation, symbol lock and
  // interlane alignment now.
  void expect_trained_link() {
    const sim::DpSink* rx = nullptr;
    for (size_t l = 0; l < 6 && !rx; ++l) {
      const sim::DpSink* s = gpu->dp_receiver(l);
      if (s && !s->trace.empty()) rx = s;
    }
    ASSERT_NE(rx, nullptr) << "no AUX traffic to a receiver";
    bool pattern1 = false, pattern_off_after = false;
    for (const sim::DpSink::Transaction& t : rx->trace) {
      if (t.request != sim::DpSink::kNativeWrite || t.address != 0x102 || t.data.empty()) continue;
      if ((t.data[0] & 0x3) == 1) pattern1 = true;
      if (pattern1 && (t.data[0] & 0xF) == 0) pattern_off_after = true;
    }
    EXPECT_TRUE(pattern1);
    EXPECT_TRUE(pattern_off_after);
    const uint32_t lanes = rx->dpcd[0x101] & 0x1F;
    ASSERT_GE(lanes, 1u);
    for (uint32_t l = 0; l < lanes; ++l) EXPECT_EQ(rx->dpcd[0x202 + l / 2] >> (4 * (l % 2)) & 0x7, 0x7) << "lane " << l;
    EXPECT_TRUE(rx->dpcd[0x204] & 1);
  }

  // The monitor shows exactly the kernel's w x h framebuffer at its own
  // timing.  A mode the monitor lacks is set on its 1920 x 1080 timing,
  // scaled to the largest centred rectangle of the same aspect with black
  // around it; the pipes split such a plane and each half's viewport
  // overlaps the other's by a few pixels (the renderer scales by the nearest
  // pixel, without the scaler's phases), so a pixel inside may come from a
  // source pixel up to three columns beside the ideal one.
  void expect_shows_kernel(uint32_t w, uint32_t h) {
    uint32_t kw = 0, kh = 0;
    const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
    ASSERT_EQ(kw, w);
    ASSERT_EQ(kh, h);
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&pw, &ph, &shown));
    if (pw == w && ph == h) {
      EXPECT_EQ(differing(shown, kernel), 0u);
      return;
    }
    ASSERT_EQ(pw, 1920u);
    ASSERT_EQ(ph, 1080u);
    const bool narrower = uint64_t(w) * ph < uint64_t(pw) * h;
    const uint32_t rw = narrower ? w * ph / h : pw, rh = narrower ? ph : h * pw / w;
    const uint32_t rx = (pw - rw) / 2, ry = (ph - rh) / 2;
    size_t wrong = 0;
    for (uint32_t y = 0; y < ph; ++y)
      for (uint32_t x = 0; x < pw; ++x) {
        const uint32_t got = shown[size_t(y) * pw + x] & 0xFFFFFF;
        if (x < rx || x >= rx + rw || y < ry || y >= ry + rh) {
          wrong += got != 0;
          continue;
        }
        const uint32_t sy = uint32_t(uint64_t(y - ry) * h / rh), sx = uint32_t(uint64_t(x - rx) * w / rw);
        bool found = false;
        for (int d = -3; d <= 3 && !found; ++d) {
          const int c = int(sx) + d;
          found = c >= 0 && c < int(w) && (kernel[size_t(sy) * w + size_t(c)] & 0xFFFFFF) == got;
        }
        wrong += !found;
      }
    EXPECT_EQ(wrong, 0u);
  }
};

using NvBoards = NvDesktop;

TEST_P(NvBoards, desktop_is_lit_pixel_exact_and_every_listed_mode_sets_without_a_register_wait_timing_out) {
  const Row r = GetParam();
  boot_row(r);
  ASSERT_EQ(monitor, r.connector);
  EXPECT_EQ(count(std::string("[drm] orv: desktop 1920x1080@60 on ") + r.connector), 1u) << machine->board();
  expect_shows_kernel(1920, 1080);
  if (std::string(r.connector).rfind("DP-", 0) == 0) expect_trained_link();
  // Code 1 lists the monitor's modes, the preferred one first; code 2 sets
  // each and the monitor shows it.
  const std::vector<std::array<uint32_t, 4>> modes = list_modes();
  ASSERT_GE(modes.size(), 2u) << machine->board();
  EXPECT_EQ(modes[0], (std::array<uint32_t, 4>{1920, 1080, 32, 60}));
  bool has_1024 = false;
  for (const auto& m : modes) {
    SCOPED_TRACE(std::to_string(m[0]) + "x" + std::to_string(m[1]) + "@" + std::to_string(m[3]));
    has_1024 |= m[0] == 1024 && m[1] == 768;
    ASSERT_EQ(set_mode(m[0], m[1], m[3]), 0) << machine->board();
    expect_shows_kernel(m[0], m[1]);
  }
  EXPECT_TRUE(has_1024);
  ASSERT_EQ(set_mode(1920, 1080), 0) << machine->board();
  expect_shows_kernel(1920, 1080);
  EXPECT_EQ(count("REG_WAIT timeout"), 0u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
}

// The kernel's mouse cursor as the hardware cursor: an 8 x 8 opaque block
// with hot spot (2, 3) is drawn where the mouse is and follows it.
TEST_P(NvBoards, hardware_cursor_is_drawn_and_moves_with_the_mouse) {
  const Row r = GetParam();
  boot_row(r, "-m1024x768@60");
  ASSERT_EQ(count("hardware cursor"), 1u) << machine->board();
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(kw, 1024u);
  constexpr uint32_t kColour = 0xFF20C040u;
  std::vector<uint32_t> image(32 * 32, 0);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) image[y * 32 + x] = kColour;
  orv::os::cursor_object* cursor = nullptr;
  machine->run_kernel([&] {
    cursor = machine->create_cursor(image.data(), 2, 3);
    (void)machine->select_cursor(cursor);
  });
  ASSERT_NE(cursor, nullptr);
  for (const auto& at : {std::pair<int, int>{200, 100}, {640, 480}, {1, 2}, {1023, 767}}) {
    machine->run_kernel([&] { machine->move_mouse(at.first, at.second); });
    machine->run_for_ms(50);
    std::vector<uint32_t> expected = kernel;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int sx = at.first - 2 + x, sy = at.second - 3 + y;
        if (sx >= 0 && sy >= 0 && sx < int(kw) && sy < int(kh)) expected[size_t(sy) * kw + size_t(sx)] = kColour;
      }
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(differing(shown, expected), 0u) << at.first << "," << at.second;
  }
}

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
