// The SI desktop: the Vezizu board (discrete, DCE 6.0) started as the OS
// starts the driver, with the fixture monitor on its first digital
// connector.  The desktop goes through the legacy display path and is
// handed to the kernel; the PNG of what the monitor shows equals the
// framebuffer the kernel draws into, at 1024x768 and at the monitor's
// preferred mode.  Graphics, DMA and video decode stay stand-ins and say
// so, power management runs; nothing else logs an error.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "sim/gpu/si_smc_model.h"
#include "tests/desktop/legacy_picture.h"

namespace si_picture_test {
namespace {

using legacy_picture::Case;

class SiDesktop : public legacy_picture::LegacyDesktop {
 protected:
  void boot(const char* cmdline) { LegacyDesktop::boot({0x6798, true}, cmdline); }
};

TEST_P(SiDesktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  expect_handover(c, {"gfx_v6_0", "si_dma", "uvd_v3_1"});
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
// set (the state the display needs is the one already running, so no
// further switch follows).
TEST_F(SiDesktop, the_smc_trace_shows_the_state_switch_and_the_desktops_display) {
  boot("-m1024x768@60");
  ASSERT_EQ(lines_with("[drm] orv: desktop 1024x768@60").size(), 1u) << machine->board();
  sim::SiSmcModel* smc = gpu->si_smc();
  ASSERT_NE(smc, nullptr);
  EXPECT_TRUE(smc->running());
  EXPECT_GE(smc->switches(), 1u);
  EXPECT_TRUE(smc->has_display()) << "the display change reached the SMC";
  // The last switch's messages in order: 0x41, 0x82, 0x10, 0x80, 0x11, 0x20;
  // after it the display change (0x5e: a display is active).
  const std::vector<uint8_t> ids = smc->message_ids();
  const uint8_t order[] = {0x41, 0x82, 0x10, 0x80, 0x11, 0x20};
  size_t last_switch = ids.size();
  for (size_t i = ids.size(); i-- > 0;)
    if (ids[i] == 0x20) {
      last_switch = i;
      break;
    }
  ASSERT_LT(last_switch, ids.size());
  size_t at = 0;
  for (uint8_t want : order) {
    size_t found = ids.size();
    for (size_t i = at; i <= last_switch; ++i)
      if (ids[i] == want) {
        found = i;
        break;
      }
    ASSERT_LT(found, ids.size()) << "message 0x" << std::hex << int(want);
    at = found + 1;
  }
  bool display_after = false;
  for (size_t i = last_switch; i < ids.size(); ++i) display_after |= ids[i] == 0x5e;
  EXPECT_TRUE(display_after);
  EXPECT_TRUE(lines_with("si_set_sw_state failed").empty());
  EXPECT_TRUE(lines_with("si_upload_sw_state failed").empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SiDesktop, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

}  // namespace
}  // namespace si_picture_test
