// Legacy mode sets on the Zuvadiv board: the order of the command tables
// and register groups, the scanout registers for formats x tiling x sizes
// x pan positions, the gamma-table bypass, the PLL choice and release, the
// picture the monitor then shows, and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0_crtc.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "include/drm/drm_print.h"
#include "tests/dce/modeset_fixture.h"

namespace dce_modeset_test {
namespace {

namespace d = orv::regs::dce8;
namespace rb = orv::regs;

constexpr uint32_t fourcc(const char (&s)[5]) { return orv::fourcc_code(s[0], s[1], s[2], s[3]); }

// The tables and register groups of a mode set, in the order they happen.
struct Trace {
  std::vector<std::string> steps;
};

// Records table runs and writes of chosen registers of CRTC 0 into one
// sequence ("T12" for table 12, register names for writes); runs of the
// same step are kept once.
void record(dce::ModesetBoard& b, Trace* t) {
  struct Named {
    uint32_t reg;
    const char* name;
  };
  static const Named regs[] = {{d::mmGRPH_PRIMARY_SURFACE_ADDRESS, "surface"}, {d::mmGRPH_CONTROL, "surface"},
                               {d::mmVIEWPORT_SIZE, "surface"},           {d::mmLB_MEMORY_CTRL, "line buffer"},
                               {d::mmDPG_PIPE_URGENCY_CONTROL, "watermarks"}, {d::mmLB_DATA_FORMAT, "lb format"},
                               {d::mmDC_LUT_WRITE_EN_MASK, "gamma"},           {d::mmFMT_BIT_DEPTH_CONTROL, "bit depth"}};
  sim::BiosDisplay* bios = b.gpu->bios_display();
  auto last_calls = std::make_shared<size_t>(bios->calls.size());
  auto push = [t](const std::string& s) {
    if (t->steps.empty() || t->steps.back() != s) t->steps.push_back(s);
  };
  auto flush_tables = [bios, last_calls, push] {
    for (; *last_calls < bios->calls.size(); ++*last_calls) push("T" + std::to_string(bios->calls[*last_calls].table));
  };
  for (const Named& n : regs) {
    b.gpu->regs().on_write(4 * n.reg, [flush_tables, push, n](uint32_t, uint32_t, uint32_t) {
      flush_tables();
      push(n.name);
    });
  }
  t->steps.clear();
  // Tables after the last register write are picked up at the end.
  b.on_done = [flush_tables] { flush_tables(); };
}

TEST(DceModeset, first_mode_set_runs_tables_and_registers_in_helper_order) {
  dce::ModesetBoard b;
  ASSERT_EQ(b.connector_name, "HDMI-A-1");
  Trace t;
  b.run([&] {
    b.start_memory();
    // The helper order alone: the power manager's clock updates (a
    // bandwidth pass at each power change) are left out.
    dce::Board::adev()->dpm_enabled = false;
    orv::drm_connector* c = b.probe();
    ASSERT_NE(c, nullptr);
    orv::drm_display_mode* mode = dce::ModesetBoard::mode_of(c, 1024, 768);
    ASSERT_NE(mode, nullptr);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    ASSERT_NE(f.fb(), nullptr);
    record(b, &t);
    ASSERT_EQ(b.set(0, f.fb(), mode, c), 0);
    b.on_done();
  });
  // Table numbers: 17 adjust PLL, 42 CRTC source, 24 DAC 1, 13 power
  // gating, 44 lock, 35 enable, 65 spread spectrum, 12 pixel clock, 49
  // timing, 40 overscan, 33 scaler, 76 transmitter, 34 blank, 4 DIG encoder.
  std::vector<std::string> expected = {
      "T17",                          // CRTC mode fixup: the PLL is prepared
      "T42", "bit depth",             // encoder prepare: routed, bit depth set
      "T24",                          // the unused DAC goes off
      "T13", "T44", "T35",            // CRTC prepare: gating off, lock, DPMS off
      "T65", "T12", "T49",            // mode set: PLL, timing,
      "surface", "line buffer", "watermarks",
      "T40", "T33",                   // overscan, scaler
      "T76", "lb format",             // encoder mode set: transmitter off, LB format
      "T35", "T34", "gamma", "T44",   // CRTC commit: enable, unblank, gamma table, unlock
      "T4", "T76",                    // encoder commit: encoder and transmitter on
      "T24",                          // the helper turns the unused outputs off:
  };
  for (int crtc = 1; crtc < 6; crtc++) {   // CRTCs 1-5: DPMS off, gated
    expected.push_back("T35");
    expected.push_back("T13");
  }
  EXPECT_EQ(t.steps, expected);
}

struct SurfaceRow {
  const char* name;
  uint32_t format;
  uint64_t tiling;
  uint32_t width, height;
  int x, y;
  uint32_t control;   // expected graphics control word
  uint32_t swap;
  bool bypass;
};

// Tiling flags: array mode bits 0-3, pipe config 4-8, tile split 9-11,
// bank width 15-16, bank height 17-18, macro-tile aspect 19-20, banks
// 21-22.
constexpr uint64_t tiling(uint64_t mode, uint64_t pipe, uint64_t split, uint64_t bw, uint64_t bh, uint64_t mta,
                          uint64_t banks) {
  return mode | pipe << 4 | split << 9 | bw << 15 | bh << 17 | mta << 19 | banks << 21;
}
// Control word: banks bits 2-3, bank width 6-7, format 8-10, bank height
// 11-12, tile split 13-15, aspect 18-19, array mode 20-23, pipe 24-28.
constexpr uint32_t control(uint32_t depth_format, uint32_t mode, uint32_t pipe, uint32_t split, uint32_t bw,
                           uint32_t bh, uint32_t mta, uint32_t banks) {
  return depth_format | banks << 2 | bw << 6 | bh << 11 | split << 13 | mta << 18 | mode << 20 | pipe << 24;
}

TEST(DceModeset, surface_registers_follow_format_tiling_and_size) {
  const SurfaceRow rows[] = {
      {"XR24 linear", fourcc("XR24"), 0, 1024, 768, 0, 0, 0x2, 0, false},
      {"AR24 linear, pan 5,3", fourcc("AR24"), 0, 1280, 1024, 5, 3, 0x2, 0, false},
      {"XB24 swaps red and blue", fourcc("XB24"), 0, 1024, 768, 0, 0, 0x2, 0x220, false},
      {"AR30 bypasses the LUT", fourcc("AR30"), 0, 1024, 768, 0, 0, 0x102, 0, true},
      {"XR24 again clears the bypass", fourcc("XR24"), 0, 1024, 768, 0, 0, 0x2, 0, false},
      {"BX30", fourcc("BX30"), 0, 1024, 768, 0, 0, 0x402, 0, true},
      {"RG16", fourcc("RG16"), 0, 1024, 768, 0, 0, 0x101, 0, false},
      {"XR15", fourcc("XR15"), 0, 1024, 768, 0, 0, 0x1, 0, false},
      {"AR12", fourcc("AR12"), 0, 1024, 768, 0, 0, 0x201, 0, false},
      {"BA15", fourcc("BA15"), 0, 1024, 768, 0, 0, 0x501, 0, false},
      {"C8", orv::DRM_FORMAT_C8, 0, 1024, 768, 0, 0, 0x0, 0, false},
      {"2D tiled takes all fields", fourcc("XR24"), tiling(4, 0x12, 3, 2, 1, 3, 2), 1024, 768, 0, 0,
       control(0x2, 4, 0x12, 3, 2, 1, 3, 2), 0, false},
      {"1D tiled takes mode and pipe", fourcc("XR24"), tiling(2, 0x1F, 3, 2, 1, 3, 2), 1024, 768, 0, 0,
       control(0x2, 2, 0x1F, 0, 0, 0, 0, 0), 0, false},
      {"other array modes only the pipe", fourcc("XR24"), tiling(1, 0x5, 3, 2, 1, 3, 2), 1024, 768, 0, 0,
       control(0x2, 0, 0x5, 0, 0, 0, 0, 0), 0, false},
      {"odd pan rounds down", fourcc("XR24"), 0, 1280, 1024, 7, 9, 0x2, 0, false},
  };
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    ASSERT_NE(c, nullptr);
    orv::drm_display_mode* mode = dce::ModesetBoard::mode_of(c, 1024, 768);
    ASSERT_NE(mode, nullptr);
    for (const SurfaceRow& row : rows) {
      SCOPED_TRACE(row.name);
      auto f = b.make_fb(row.format, row.width, row.height, row.tiling);
      ASSERT_NE(f.fb(), nullptr);
      ASSERT_EQ(b.set(0, f.fb(), mode, c, row.x, row.y), 0);
      const uint64_t address = dce::ModesetBoard::address_of(f);
      EXPECT_EQ(b.reg(d::mmGRPH_CONTROL), row.control);
      EXPECT_EQ(b.reg(d::mmGRPH_SWAP_CNTL), row.swap);
      EXPECT_EQ((b.reg(d::mmGRPH_LUT_10BIT_BYPASS) & 0x100) != 0, row.bypass);
      EXPECT_EQ(b.reg(d::mmGRPH_PRIMARY_SURFACE_ADDRESS), uint32_t(address) & 0xFFFFFF00u);
      EXPECT_EQ(b.reg(d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH), uint32_t(address >> 32));
      EXPECT_EQ(b.reg(d::mmGRPH_SECONDARY_SURFACE_ADDRESS), uint32_t(address) & 0xFFFFFF00u);
      EXPECT_EQ(b.reg(d::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH), uint32_t(address >> 32));
      EXPECT_EQ(b.reg(d::mmGRPH_PITCH), f.fb()->pitches[0] / f.fb()->format->char_per_block[0]);
      EXPECT_EQ(b.reg(d::mmGRPH_X_END), row.width);
      EXPECT_EQ(b.reg(d::mmGRPH_Y_END), row.height);
      EXPECT_EQ(b.reg(d::mmLB_DESKTOP_HEIGHT), row.height);
      EXPECT_EQ(b.reg(d::mmGRPH_ENABLE), 1u);
      EXPECT_EQ(b.reg(d::mmGRPH_FLIP_CONTROL), 0u);
      EXPECT_EQ(b.reg(d::mmVIEWPORT_START), uint32_t(row.x & ~3) << 16 | uint32_t(row.y & ~1));
      EXPECT_EQ(b.reg(d::mmVIEWPORT_SIZE), 1024u << 16 | 768u);
      // The buffer of the previous row went back: only this one stays pinned.
      EXPECT_EQ(f.bo()->tbo.pin_count, 1u);
    }
  });
}

TEST(DceModeset, odd_mode_height_rounds_the_viewport_up_to_even) {
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    orv::drm_display_mode* base = dce::ModesetBoard::mode_of(c, 1024, 768);
    ASSERT_NE(base, nullptr);
    orv::drm_display_mode odd = *base;
    odd.v_display = 767;
    odd.crtc_v_display = 767;
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    ASSERT_EQ(b.set(0, f.fb(), &odd, c), 0);
    EXPECT_EQ(b.reg(d::mmVIEWPORT_SIZE), 1024u << 16 | 768u);
  });
}

TEST(DceModeset, unsupported_format_is_refused_with_its_name) {
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    orv::drm_display_mode* mode = dce::ModesetBoard::mode_of(c, 1024, 768);
    auto f = b.make_fb(orv::DRM_FORMAT_RGB888, 1024, 768);
    ASSERT_NE(f.fb(), nullptr);
    EXPECT_EQ(b.set(0, f.fb(), mode, c), -22);
  });
  EXPECT_EQ(b.lines_with("Unsupported screen format RG24").size(), 1u);
}

// The picture the monitor shows is the framebuffer: pixel for pixel at the
// mode set, through the gamma table; a wrong surface address is seen.
TEST(DceModeset, monitor_shows_the_framebuffer_and_a_wrong_address_is_seen) {
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    orv::drm_display_mode* mode = dce::ModesetBoard::preferred(c);
    ASSERT_NE(mode, nullptr);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, uint32_t(mode->h_display), uint32_t(mode->v_display));
    auto pattern = [](uint32_t x, uint32_t y) { return (x * 7 + y * 13) & 0xFF | ((x ^ y) & 0xFF) << 8 | (y & 0xFF) << 16; };
    b.fill32(f, pattern);
    ASSERT_EQ(b.set(0, f.fb(), mode, c), 0);
    const sim::ScanoutPicture pic = b.scanout().first_active();
    ASSERT_TRUE(pic.lit()) << pic.dark;
    EXPECT_EQ(pic.crtc, 0);
    ASSERT_EQ(pic.width, uint32_t(mode->h_display));
    ASSERT_EQ(pic.height, uint32_t(mode->v_display));
    size_t wrong = 0;
    for (uint32_t y = 0; y < pic.height; ++y)
      for (uint32_t x = 0; x < pic.width; ++x) wrong += pic.at(x, y) != pattern(x, y);
    EXPECT_EQ(wrong, 0u);

    // One page off: the monitor shows other bytes.
    const uint32_t at = 4 * (d::mmGRPH_PRIMARY_SURFACE_ADDRESS);
    b.gpu->regs().poke(at, b.gpu->regs().peek(at) + 4096);
    const sim::ScanoutPicture off = b.scanout().first_active();
    wrong = 0;
    for (uint32_t y = 0; y < off.height; ++y)
      for (uint32_t x = 0; x < off.width; ++x) wrong += off.at(x, y) != pattern(x, y);
    EXPECT_GT(wrong, size_t(off.width) * off.height / 2);
  });
}

TEST(DceModeset, unplugged_sink_or_disabled_crtc_shows_nothing) {
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    orv::drm_display_mode* mode = dce::ModesetBoard::mode_of(c, 1024, 768);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    ASSERT_EQ(b.set(0, f.fb(), mode, c), 0);
    ASSERT_TRUE(b.scanout().render(0).lit());
    b.gpu->set_hpd(1, false);
    EXPECT_EQ(b.scanout().render(0).dark, "no sink on the transmitter's hot-plug pin");
    b.gpu->set_hpd(1, true);
    ASSERT_EQ(b.set(0, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(b.scanout().render(0).lit());
    EXPECT_EQ(b.reg(d::mmGRPH_ENABLE), 0u);
  });
}

// PLLs: the first free one in the chip's order (PPLL2, then PPLL1), shared
// by a CRTC with the same clocks, kept while another CRTC uses it, switched
// off with the last user.
TEST(DceModeset, crtcs_take_ppll2_then_ppll1_share_and_release_them) {
  dce::ModesetBoard b;
  b.monitor(1, dce::edid_of(true));   // a second monitor on the DVI-I connector
  b.gpu->set_hpd(0, true);
  b.run([&] {
    b.start_memory();
    orv::drm_connector* hdmi = b.probe();
    orv::drm_connector* dvi = dce::Board::connector("DVI-I-1");
    ASSERT_NE(dvi, nullptr);
    orv::drm_display_mode* xga = dce::ModesetBoard::mode_of(hdmi, 1024, 768);
    orv::drm_display_mode* svga = dce::ModesetBoard::mode_of(dvi, 800, 600);
    orv::drm_display_mode* dvi_xga = dce::ModesetBoard::mode_of(dvi, 1024, 768);
    ASSERT_TRUE(xga && svga && dvi_xga);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    auto g = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    orv::zeduve_crtc* c0 = b.adev()->mode_info.crtcs[0];
    orv::zeduve_crtc* c1 = b.adev()->mode_info.crtcs[1];
    auto running = [&](uint32_t pll) {
      return (b.gpu->regs().peek(4 * rb::bios_ppll_reg(pll, rb::BIOS_PPLL_CNTL)) & rb::BIOS_PPLL_CNTL_ENABLE) != 0;
    };
    constexpr uint32_t PPLL1 = 0, PPLL2 = 1;

    ASSERT_EQ(b.set(0, f.fb(), xga, hdmi), 0);
    EXPECT_EQ(c0->pll_id, PPLL2);
    ASSERT_EQ(b.set(1, g.fb(), svga, dvi), 0);
    EXPECT_EQ(c1->pll_id, PPLL1);
    EXPECT_TRUE(running(PPLL1) && running(PPLL2));
    ASSERT_EQ(b.set(1, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(running(PPLL1));
    EXPECT_EQ(c1->pll_id, orv::ZEDUVE_PLL_INVALID);
    EXPECT_EQ(c1->adjusted_clock, 0u);

    // The same clocks share CRTC 0's PLL, which outlives CRTC 0.
    ASSERT_EQ(b.set(1, g.fb(), dvi_xga, dvi), 0);
    EXPECT_EQ(c1->pll_id, PPLL2);
    ASSERT_EQ(b.set(0, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(running(PPLL2));
    EXPECT_TRUE(b.scanout().render(1).lit()) << b.scanout().render(1).dark;
    ASSERT_EQ(b.set(1, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(running(PPLL2));
  });
}

TEST(DceModeset, bit_depth_follows_bits_per_colour_and_dither) {
  struct Row {
    int bpc;
    bool dither;
    uint32_t value;
  };
  const Row rows[] = {{6, false, 0x1},    {6, true, 0xA100},  {8, false, 0x11}, {8, true, 0xE900},
                      {10, false, 0x21},  {10, true, 0xF100}, {12, false, 0},   {12, true, 0}};
  for (const Row& r : rows) EXPECT_EQ(orv::dce_v8_0_bit_depth_control(r.bpc, r.dither), r.value) << r.bpc;
}

TEST(DceModeset, scanout_slots_read_the_crtc_and_bound_the_index) {
  dce::ModesetBoard b;
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    orv::drm_display_mode* mode = dce::ModesetBoard::mode_of(c, 1024, 768);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    orv::zeduve_device* a = b.adev();
    uint32_t vbl = 1, pos = 1;
    // A stopped CRTC has no vblank window.
    ASSERT_EQ(orv::dce_v8_0_crtc_get_scanoutpos(a, 0, &vbl, &pos), 0);
    EXPECT_EQ(vbl, 0u);
    ASSERT_EQ(b.set(0, f.fb(), mode, c), 0);
    ASSERT_EQ(orv::dce_v8_0_crtc_get_scanoutpos(a, 0, &vbl, &pos), 0);
    // Lines count from the vertical sync: the active lines start after the
    // sync and back porch (the blank's end) and the blank starts after them.
    const uint32_t blank_end = uint32_t(mode->v_total - mode->v_sync_start);
    EXPECT_EQ(vbl, (blank_end + 768u) | blank_end << 16);
    EXPECT_NE(blank_end, 0u);
    EXPECT_LT(pos & 0x1FFF, uint32_t(mode->v_total));
    EXPECT_LT(pos >> 16, uint32_t(mode->h_total));
    EXPECT_EQ(orv::dce_v8_0_crtc_get_scanoutpos(a, -1, &vbl, &pos), -22);
    EXPECT_EQ(orv::dce_v8_0_crtc_get_scanoutpos(a, 6, &vbl, &pos), -22);
    // The frame counter counts vblanks: about 60 in a second.
    const uint32_t before = orv::dce_v8_0_vblank_get_counter(a, 0);
    orv::msleep(1000);
    const uint32_t after = orv::dce_v8_0_vblank_get_counter(a, 0);
    EXPECT_GE(after - before, 59u);
    EXPECT_LE(after - before, 61u);
    EXPECT_EQ(orv::dce_v8_0_vblank_get_counter(a, 6), 0u);
  });
}


// With PPLL1 and PPLL2 held by the other CRTCs, a non-DisplayPort mode set
// takes PPLL0 where the chip may use it, and is refused where it never
// picks PPLL0 (every DCE 6 chip; Vavuzi and Zodudev never pick it either,
// but with two CRTCs PPLL2 and PPLL1 always suffice there).  Switching the CRTC off then stops PPLL0 through
// the board BIOS on the chips of the switch-off list.
struct Ppll0Row {
  const char* name;
  uint32_t chip;
  bool takes_ppll0;
};
class Ppll0Choice : public ::testing::TestWithParam<Ppll0Row> {};

TEST_P(Ppll0Choice, is_taken_last_or_never_and_switched_off_with_its_crtc) {
  constexpr uint32_t PPLL1 = 0, PPLL2 = 1, PPLL0 = 2;
  const Ppll0Row& r = GetParam();
  dce::ModesetBoard b(r.chip, "HDMI-A-1");
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    ASSERT_NE(c, nullptr);
    orv::drm_display_mode* xga = dce::ModesetBoard::mode_of(c, 1024, 768);
    ASSERT_NE(xga, nullptr);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    orv::zeduve_crtc* c0 = b.adev()->mode_info.crtcs[0];
    auto running = [&](uint32_t pll) {
      return (b.gpu->regs().peek(4 * rb::bios_ppll_reg(pll, rb::BIOS_PPLL_CNTL)) & rb::BIOS_PPLL_CNTL_ENABLE) != 0;
    };
    // Another CRTC holds PPLL1, a third PPLL2.
    ASSERT_GT(b.adev()->mode_info.num_crtc, 2) << "the rule needs three CRTCs";
    b.adev()->mode_info.crtcs[1]->pll_id = PPLL1;
    b.adev()->mode_info.crtcs[2]->pll_id = PPLL2;
    const size_t refused_before = b.lines_with("unable to allocate a PPLL").size();
    const int result = b.set(0, f.fb(), xga, c);
    if (!r.takes_ppll0) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(b.lines_with("unable to allocate a PPLL").size(), refused_before + 1);
      EXPECT_FALSE(running(PPLL0));
      return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(c0->pll_id, PPLL0);
    EXPECT_TRUE(running(PPLL0));
    EXPECT_TRUE(b.scanout().render(0).lit()) << b.scanout().render(0).dark;
    ASSERT_EQ(b.set(0, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(running(PPLL0));
    EXPECT_EQ(c0->pll_id, orv::ZEDUVE_PLL_INVALID);
  });
}

INSTANTIATE_TEST_SUITE_P(Chips, Ppll0Choice,
                         ::testing::Values(Ppll0Row{"zuvadiv", orv::CHIP_ZUVADIV, true},
                                           Ppll0Row{"razozo", orv::CHIP_RAZOZO, true},
                                           Ppll0Row{"vezizu", orv::CHIP_VEZIZU, false}),
                         [](const ::testing::TestParamInfo<Ppll0Row>& i) { return std::string(i.param.name); });

// The switch-off list itself: a CRTC left on PPLL0 by a chip outside the
// list (a DCE 6 chip, whose DisplayPort streams run on PPLL0) keeps the PLL
// running when it is switched off; PPLL2 stops on every chip.
struct SwitchOffRow {
  const char* name;
  uint32_t chip;
  uint32_t pll;
  bool stops;
};
class Ppll0SwitchOff : public ::testing::TestWithParam<SwitchOffRow> {};

TEST_P(Ppll0SwitchOff, follows_the_chip_list) {
  const SwitchOffRow& r = GetParam();
  dce::ModesetBoard b(r.chip, "HDMI-A-1");
  b.run([&] {
    b.start_memory();
    orv::drm_connector* c = b.probe();
    ASSERT_NE(c, nullptr);
    orv::drm_display_mode* xga = dce::ModesetBoard::mode_of(c, 1024, 768);
    ASSERT_NE(xga, nullptr);
    auto f = b.make_fb(orv::DRM_FORMAT_XRGB8888, 1024, 768);
    ASSERT_EQ(b.set(0, f.fb(), xga, c), 0);
    orv::zeduve_crtc* c0 = b.adev()->mode_info.crtcs[0];
    // The CRTC runs on the row's PLL, as a DisplayPort mode set would leave it.
    const uint32_t cntl = 4 * rb::bios_ppll_reg(r.pll, rb::BIOS_PPLL_CNTL);
    b.gpu->regs().poke(cntl, b.gpu->regs().peek(cntl) | rb::BIOS_PPLL_CNTL_ENABLE);
    c0->pll_id = r.pll;
    ASSERT_EQ(b.set(0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ((b.gpu->regs().peek(cntl) & rb::BIOS_PPLL_CNTL_ENABLE) == 0, r.stops);
  });
}

INSTANTIATE_TEST_SUITE_P(Chips, Ppll0SwitchOff,
                         ::testing::Values(SwitchOffRow{"vezizu_ppll0", orv::CHIP_VEZIZU, 2, false},
                                           SwitchOffRow{"vezizu_ppll2", orv::CHIP_VEZIZU, 1, true},
                                           SwitchOffRow{"zuvadiv_ppll0", orv::CHIP_ZUVADIV, 2, true}),
                         [](const ::testing::TestParamInfo<SwitchOffRow>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace dce_modeset_test

