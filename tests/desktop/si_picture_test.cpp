// The SI desktop: the Vezizu board (discrete, DCE 6.0) started as the OS
// starts the driver, with the fixture monitor on its first digital
// connector.  The desktop goes through the legacy display path and is
// handed to the kernel; the PNG of what the monitor shows equals the
// framebuffer the kernel draws into, at 1024x768 and at the monitor's
// preferred mode.  Graphics, DMA and video decode stay stand-ins and say
// so, power management runs; nothing else logs an error.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "sim/fixtures/edid.h"
#include "sim/fixtures/si_power_tables.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "tests/desktop/legacy_picture.h"

namespace si_picture_test {
namespace {

using legacy_picture::Case;

class SiDesktop : public legacy_picture::LegacyDesktop {
 protected:
  void boot(const char* cmdline, std::function<void(sim::Gpu&)> before = {}) {
    legacy_picture::BoardSpec b{0x6798, true};
    b.before_boot = std::move(before);
    LegacyDesktop::boot(b, cmdline);
  }

  // Index of the first message `id` at or after `from`, or the size.
  static size_t find(const std::vector<uint8_t>& ids, uint8_t id, size_t from) {
    while (from < ids.size() && ids[from] != id) ++from;
    return from;
  }
  // The messages of a state switch, in their order, from `from` on; the
  // index of its switch message (0x20), or the size when one is missing.
  static size_t switch_from(const std::vector<uint8_t>& ids, size_t from) {
    for (uint8_t want : {0x41, 0x82, 0x10, 0x80, 0x11, 0x20}) {
      from = find(ids, want, from);
      if (from == ids.size()) return from;
      if (want != 0x20) ++from;
    }
    return from;
  }

  // The SMC's SRAM as the SMC reads it: big-endian, at the addresses the
  // fixture image's firmware header gives.
  uint32_t sram32(uint32_t a) const {
    const uint8_t* m = gpu->si_smc()->sram();
    return uint32_t(m[a]) << 24 | uint32_t(m[a + 1]) << 16 | uint32_t(m[a + 2]) << 8 | m[a + 3];
  }
  // The driver software state: its level count and each level's memory
  // clock (the last word of the record's memory-clock block).
  std::vector<uint32_t> driver_state_mclks() const {
    const uint32_t state = sim::fixtures::SiSmcTables{}.state_table + 640;
    const uint32_t n = gpu->si_smc()->sram()[state + 1];
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n && i < 16; ++i) out.push_back(sram32(state + 4 + 148 * i + 44 + 36));
    return out;
  }
  uint32_t soft_register(uint32_t offset) const { return sram32(sim::fixtures::SiSmcTables{}.soft_regs + offset); }
};

TEST_P(SiDesktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  expect_handover(c, {"uvd_v3_1"});
  EXPECT_TRUE(lines_with("disabled ip block: 5 <si_dpm>").empty());
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(c, &kernel);
  // The DCE 6 line-buffer height register holds the desktop's height.
  namespace d = orv::regs::dce6;
  EXPECT_EQ(gpu->regs().peek(4 * d::mmLB_DESKTOP_HEIGHT), c.height);
  expect_offset_surface_differs(d::mmGRPH_PRIMARY_SURFACE_ADDRESS, kernel);
}

// The cursor registers reach the picture: an opaque 64x64 cursor changes
// exactly its rectangle, also when it hangs off the left edge.
TEST_F(SiDesktop, cursor_shown_changes_exactly_its_rectangle) {
  boot("-m1024x768@60");
  uint32_t kw = 0, kh = 0;
  const std::vector<uint32_t> kernel = machine->screen_pixels(&kw, &kh);
  ASSERT_EQ(kw, 1024u);
  namespace d = orv::regs::dce6;
  const uint64_t image = 0xF400000000ull + (256ull << 20);
  const uint32_t colour = 0x00FF00FF;
  std::vector<uint32_t> argb(64 * 64, 0xFF000000u | colour);
  ASSERT_TRUE(gpu->gpu_write(image, argb.data(), argb.size() * 4));
  auto& r = gpu->regs();
  r.poke(4 * d::mmCUR_SURFACE_ADDRESS_HIGH, uint32_t(image >> 32));
  r.poke(4 * d::mmCUR_SURFACE_ADDRESS, uint32_t(image));
  r.poke(4 * d::mmCUR_SIZE, 63u << 16 | 63u);
  struct Place {
    uint32_t pos, hot;
    int x0, y0;   // the rectangle's top-left on the screen
  };
  for (const Place& p : {Place{100u << 16 | 50u, 0, 100, 50}, Place{0u << 16 | 700u, 10u << 16, -10, 700}}) {
    r.poke(4 * d::mmCUR_POSITION, p.pos);
    r.poke(4 * d::mmCUR_HOT_SPOT, p.hot);
    r.poke(4 * d::mmCUR_CONTROL, 0x04000201);
    std::vector<uint32_t> expected = kernel;
    for (int y = p.y0; y < p.y0 + 64; ++y)
      for (int x = p.x0; x < p.x0 + 64; ++x)
        if (x >= 0 && y >= 0 && x < int(kw) && y < int(kh)) expected[size_t(y) * kw + size_t(x)] = colour;
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(differing(shown, expected), 0u) << p.x0 << "," << p.y0;
    EXPECT_GT(differing(shown, kernel), 0u);
    // Hidden again: the kernel's picture.
    r.poke(4 * d::mmCUR_CONTROL, 0x04000200);
    ASSERT_TRUE(png(&w, &h, &shown));
    EXPECT_EQ(differing(shown, kernel), 0u);
  }
}

// The SMC's message trace of the SI desktop boot: the power manager's state
// switch in its order (restrict the levels, halt, upload, resume, switch),
// answered, and the desktop's display reported to the SMC after the mode
// set.  The desktop's display (one CRTC, a vertical blank long enough on
// memory that is not GDDR5) asks for the state already running, so the
// recomputation after the mode set stops at the equal state: no further
// switch, and the state keeps switching its memory clock.
TEST_F(SiDesktop, the_smc_trace_shows_the_state_switch_and_the_desktops_display) {
  boot("-m1024x768@60");
  ASSERT_EQ(lines_with("[drm] orv: desktop 1024x768@60").size(), 1u) << machine->board();
  sim::SiSmcModel* smc = gpu->si_smc();
  ASSERT_NE(smc, nullptr);
  EXPECT_TRUE(smc->running());
  EXPECT_GE(smc->switches(), 1u);
  EXPECT_TRUE(smc->has_display()) << "the display change reached the SMC";
  const std::vector<uint8_t> ids = smc->message_ids();
  const size_t first_switch = switch_from(ids, 0);
  ASSERT_LT(first_switch, ids.size());
  const size_t display = find(ids, 0x5e, first_switch);
  ASSERT_LT(display, ids.size()) << "the display change (0x5e: a display is active) follows the switch";
  EXPECT_EQ(find(ids, 0x20, display), ids.size()) << "no switch after the desktop's display";
  EXPECT_EQ(driver_state_mclks(), (std::vector<uint32_t>{15000, 60000, 120000, 125000}));
  EXPECT_TRUE(lines_with("si_set_sw_state failed").empty());
  EXPECT_TRUE(lines_with("si_upload_sw_state failed").empty());
}

// A desktop whose display changes the state the rules give: GDDR5 memory
// and a monitor whose 1920x1080 mode has a 20-line vertical blank (2080 x
// 20 pixels at 137.28 MHz: 303 us, under the 450 us a memory-clock switch
// needs).  After the desktop's mode set the recomputation finds memory-
// clock switching impossible, so every level of the new state runs the
// highest memory clock, and the state is switched after the display change
// reached the SMC; the switch hands the SMC the desktop's CRTC.
TEST_F(SiDesktop, a_vblank_too_short_for_memory_switching_switches_the_state_after_the_mode_set) {
  boot(nullptr, [](sim::Gpu& g) {
    g.regs().poke(4 * orv::regs::mmMC_SEQ_MISC0, 5u << 28);   // GDDR5
    sim::fixtures::BaseBlock b;
    b.name = "ORV SHORT VBL";
    b.detailed = {{137280, 1920, 48, 32, 160, 1080, 3, 5, 20, 600, 340}};
    for (const sim::BoardConnector& c : sim::board_connectors(g.profile().chip))
      if (c.name == "HDMI-A-1") g.ddc(size_t(c.ddc_line)).eeprom.data = sim::fixtures::base_block(b);
  });
  ASSERT_EQ(lines_with("[drm] orv: desktop 1920x1080@60 on HDMI-A-1").size(), 1u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  sim::SiSmcModel* smc = gpu->si_smc();
  ASSERT_NE(smc, nullptr);
  const std::vector<uint8_t> ids = smc->message_ids();
  const size_t first_switch = switch_from(ids, 0);
  ASSERT_LT(first_switch, ids.size());
  const size_t display = find(ids, 0x5e, first_switch);
  ASSERT_LT(display, ids.size());
  EXPECT_LT(switch_from(ids, display), ids.size()) << "a whole switch after the desktop's display";
  EXPECT_TRUE(smc->running());
  EXPECT_TRUE(smc->has_display());
  EXPECT_EQ(driver_state_mclks(), (std::vector<uint32_t>{125000, 125000, 125000, 125000}));
  EXPECT_EQ(soft_register(0xc4), 0u) << "the desktop's CRTC";
  EXPECT_TRUE(lines_with("si_set_sw_state failed").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SiDesktop, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

}  // namespace
}  // namespace si_picture_test
