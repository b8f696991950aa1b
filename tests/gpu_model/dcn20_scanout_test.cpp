// The DCN 2.0 scanout of the GPU model, programmed register by register as
// the driver would: the picture of a live path equals the surface in VRAM
// (through the memory controller or the display hub's system aperture),
// each broken link of the path darkens it with its reason, and pipe splits,
// ODM segments, channel orders and viewports land where they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/display/dcn20_scanout.h"
#include "sim/gpu/gpu.h"
#include "tests/support/call_ref.h"

namespace {

namespace r = orv::regs::dcn20;
constexpr uint32_t kSeg2 = r::DCN20_SEG2_BASE;
constexpr uint32_t kWidth = 64, kHeight = 48;
constexpr uint64_t kFbStart = 0x80'0000'0000ull;   // where the MC puts VRAM
constexpr uint64_t kSurface = 0x10'0000;           // VRAM offset of the surface

class Dcn20Scanout : public ::testing::Test {
 public:   // the case tables' lambdas program through these
  std::shared_ptr<sim::Gpu> gpu;
  sim::Dcn20Scanout* scanout = nullptr;

  void SetUp() override {
    sim::GpuConfig c;
    c.chip = int(orv::CHIP_ZIZA10);
    c.vram_bytes = 16u << 20;
    c.synthetic_vbios = false;
    gpu = std::make_shared<sim::Gpu>(c);
    scanout = gpu->dcn20_scanout();
    ASSERT_NE(scanout, nullptr);
    sim::Gpu::McApertures mc;
    mc.programmed = true;
    mc.fb_start = kFbStart;
    mc.fb_end = kFbStart + gpu->vram_size() - 1;
    mc.sys_low = kFbStart;
    mc.sys_high = mc.fb_end;
    gpu->set_mc_apertures(mc);
  }

  void wr(uint32_t rel, uint32_t v) { gpu->mmio()->mmio_write(4 * (kSeg2 + rel), 4, v); }
  uint32_t rd(uint32_t rel) { return uint32_t(gpu->mmio()->mmio_read(4 * (kSeg2 + rel), 4)); }
  void otg(int i, uint32_t rel, uint32_t v) { wr(r::OTG_BASE + uint32_t(i) * r::OTG_STRIDE + rel, v); }
  void hubp(int i, uint32_t rel, uint32_t v) { wr(r::HUBP_BASE + uint32_t(i) * r::HUBP_STRIDE + rel, v); }
  void dig(int i, uint32_t rel, uint32_t v) { wr(r::DIG_BASE + uint32_t(i) * r::DIG_STRIDE + rel, v); }
  void mpcc(int i, uint32_t reg, uint32_t v) { wr(r::mpcc_reg(uint32_t(i), reg), v); }

  // Pixel (x, y) of a test surface: distinct in every position.
  static uint32_t pattern(uint32_t x, uint32_t y) { return 0xFF000000u | (x * 3) << 16 | (y * 5) << 8 | ((x ^ y) & 0xFF); }

  void fill_surface(uint64_t vram_offset, uint32_t pitch, uint32_t w, uint32_t h, uint32_t (*px)(uint32_t, uint32_t)) {
    std::vector<uint32_t> line(pitch, 0);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) line[x] = px(x, y);
      gpu->vram_file().write(vram_offset + uint64_t(y) * pitch * 4, line.data(), line.size() * 4);
    }
  }

  // OTG 0 running a 64 x 48 active area, unblanked.
  void start_otg(int o, uint32_t width = kWidth) {
    otg(o, r::OTG_OTG_H_TOTAL, width + 40 - 1);
    otg(o, r::OTG_OTG_V_TOTAL, kHeight + 12 - 1);
    otg(o, r::OTG_OTG_H_BLANK_START_END, (20 + width) | 20u << 16);
    otg(o, r::OTG_OTG_V_BLANK_START_END, (6 + kHeight) | 6u << 16);
    otg(o, r::OTG_OTG_CLOCK_CONTROL, r::OTG_CLOCK_CONTROL__OTG_CLOCK_EN_MASK);
    otg(o, r::OTG_OPTC_INPUT_CLOCK_CONTROL, r::OPTC_INPUT_CLOCK_CONTROL__OPTC_INPUT_CLK_EN_MASK);
    otg(o, r::OTG_OPTC_DATA_SOURCE_SELECT, uint32_t(o) << r::OPTC_DATA_SOURCE_SELECT__OPTC_SEG0_SRC_SEL__SHIFT);
    otg(o, r::OTG_OTG_CONTROL, r::OTG_CONTROL__OTG_MASTER_EN_MASK);
  }
  // DIG k's front end on OTG o, its back end on in HDMI mode, hot-plug pin k plugged.
  void route_encoder(int k, int o) {
    dig(k, r::DIG_DIG_FE_CNTL, uint32_t(o));
    dig(k, r::DIG_DIG_BE_CNTL, (1u << k) << r::DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT |
                                     3u << r::DIG_BE_CNTL__DIG_MODE__SHIFT |
                                     uint32_t(k) << r::DIG_BE_CNTL__DIG_HPD_SELECT__SHIFT);
    dig(k, r::DIG_DIG_BE_EN_CNTL, r::DIG_BE_EN_CNTL__DIG_ENABLE_MASK);
    gpu->set_hpd(k, true);
  }
  // Pipe h scanning a linear surface at GPU address `address` of `pitch`
  // pixels, viewport (vx, vy, vw, vh), 8888, flipped at once.
  void start_pipe(int h, uint64_t address, uint32_t pitch, uint32_t vx, uint32_t vy, uint32_t vw, uint32_t vh,
                  uint32_t format = 8) {
    hubp(h, r::HUBP_HUBP_CLK_CNTL, r::HUBP_CLK_CNTL__HUBP_CLOCK_ENABLE_MASK);
    hubp(h, r::HUBP_DCHUBP_CNTL, 0);
    hubp(h, r::HUBP_DCSURF_SURFACE_PITCH, pitch - 1);
    hubp(h, r::HUBP_DCSURF_SURFACE_CONFIG, format);
    hubp(h, r::HUBP_DCSURF_TILING_CONFIG, 0);
    hubp(h, r::HUBP_DCSURF_PRI_VIEWPORT_START, vx | vy << 16);
    hubp(h, r::HUBP_DCSURF_PRI_VIEWPORT_DIMENSION, vw | vh << 16);
    hubp(h, r::HUBP_HUBPRET_CONTROL, 2u << 20 | 3u << 22);   // channels in their places
    hubp(h, r::HUBP_DCSURF_FLIP_CONTROL, r::DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK);
    hubp(h, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, uint32_t(address >> 32));
    hubp(h, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, uint32_t(address));
  }
  void recout(int dpp, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    wr(r::dpp_reg(uint32_t(dpp), r::mmRECOUT_START), x | y << 16);
    wr(r::dpp_reg(uint32_t(dpp), r::mmRECOUT_SIZE), w | h << 16);
  }
  // OPP k's tree: MPCC j alone, showing DPP d.
  void single_tree(int opp, int j, int dpp) {
    wr(r::mpc_opp_reg(uint32_t(opp), r::mmMUX), uint32_t(j));
    mpcc(j, r::mmMPCC_TOP_SEL, uint32_t(dpp));
    mpcc(j, r::mmMPCC_BOT_SEL, 0xF);
    mpcc(j, r::mmMPCC_CONTROL, 2);
  }
  // The whole default path: OTG 0 -> OPP 0 -> MPCC 0 -> pipe 0 on DIG 0.
  void live_path() {
    fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
    start_otg(0);
    single_tree(0, 0, 0);
    start_pipe(0, kFbStart + kSurface, kWidth, 0, 0, kWidth, kHeight);
    route_encoder(0, 0);
  }
  static void expect_picture(const sim::ScanoutPicture& p, uint32_t w, uint32_t h,
                             orvtest::CallRef<uint32_t(uint32_t, uint32_t)> want) {
    ASSERT_TRUE(p.lit()) << p.dark;
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (p.at(x, y) != (want(x, y) & 0xFFFFFF) && ++wrong < 4)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << p.at(x, y) << " != " << want(x, y);
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(Dcn20Scanout, live_path_shows_the_surface_through_the_memory_controller) {
  live_path();
  EXPECT_EQ(scanout->path_state(0), "");
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
  const sim::ScanoutPicture first = scanout->first_active();
  EXPECT_EQ(first.crtc, 0);
  EXPECT_TRUE(first.lit());
  // The other OTGs are dark.
  EXPECT_EQ(scanout->path_state(1), "OTG 1 not running");
}

TEST_F(Dcn20Scanout, a_surface_one_page_off_gives_a_wrong_picture) {
  live_path();
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, uint32_t(kFbStart + kSurface + 4096));
  const sim::ScanoutPicture p = scanout->render(0);
  ASSERT_TRUE(p.lit());
  EXPECT_NE(p.at(0, 0), pattern(0, 0) & 0xFFFFFF);
  EXPECT_EQ(p.at(0, 0), pattern(0, 16) & 0xFFFFFF);   // 4096 bytes = 16 lines of 64 pixels
  // An address outside every aperture faults: black.
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, 0x7F);
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, 0);
  EXPECT_EQ(scanout->render(0).at(5, 5), 0u);
  EXPECT_GT(gpu->mc_faults(), 0u);
}

TEST_F(Dcn20Scanout, each_broken_link_darkens_the_path_with_its_reason) {
  const struct {
    const char* name;
    std::function<void(Dcn20Scanout&)> breaks;
    const char* reason;
  } cases[] = {
      {"master enable off", [](Dcn20Scanout& t) { t.otg(0, r::OTG_OTG_CONTROL, 0); }, "OTG 0 not running"},
      {"clock off", [](Dcn20Scanout& t) { t.otg(0, r::OTG_OTG_CLOCK_CONTROL, 0); }, "OTG 0 not running"},
      {"no timing", [](Dcn20Scanout& t) { t.otg(0, r::OTG_OTG_H_BLANK_START_END, 0); }, "OTG 0 has no timing"},
      {"OTG blanked", [](Dcn20Scanout& t) { t.otg(0, r::OTG_OTG_BLANK_CONTROL, 1); }, "OTG 0 blanked"},
      {"front end elsewhere", [](Dcn20Scanout& t) { t.dig(0, r::DIG_DIG_FE_CNTL, 1); },
       "OTG 0 routed to no enabled encoder"},
      {"back end off", [](Dcn20Scanout& t) { t.dig(0, r::DIG_DIG_BE_EN_CNTL, 0); }, "OTG 0 routed to no enabled encoder"},
      {"back end drives another front end",
       [](Dcn20Scanout& t) {
         t.dig(1, r::DIG_DIG_FE_CNTL, 2);
         t.dig(0, r::DIG_DIG_BE_CNTL, 2u << r::DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT);
       },
       "OTG 0 routed to no enabled encoder"},
      {"DP without its stream",
       [](Dcn20Scanout& t) { t.dig(0, r::DIG_DIG_BE_CNTL, 1u << r::DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT); },
       "DP stream of DIG 0 off"},
      {"sink unplugged", [](Dcn20Scanout& t) { t.gpu->set_hpd(0, false); }, "no sink on the hot-plug pin of DIG 0"},
      {"hot-plug select of an empty pin",
       [](Dcn20Scanout& t) {
         t.dig(0, r::DIG_DIG_BE_CNTL, 1u << r::DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT |
                                          3u << r::DIG_BE_CNTL__DIG_MODE__SHIFT |
                                          2u << r::DIG_BE_CNTL__DIG_HPD_SELECT__SHIFT);
       },
       "no sink on the hot-plug pin of DIG 0"},
      {"no MPCC on the OPP", [](Dcn20Scanout& t) { t.wr(r::mpc_opp_reg(0, r::mmMUX), 0xF); }, "no pipe feeds OTG 0"},
      {"MPCC without a DPP", [](Dcn20Scanout& t) { t.mpcc(0, r::mmMPCC_TOP_SEL, 0xF); }, "no pipe feeds OTG 0"},
      {"HUBP blanked", [](Dcn20Scanout& t) { t.hubp(0, r::HUBP_DCHUBP_CNTL, 1); }, "HUBP 0 blanked"},
      {"HUBP clock off", [](Dcn20Scanout& t) { t.hubp(0, r::HUBP_HUBP_CLK_CNTL, 0); }, "HUBP 0 clock off"},
      {"tiled surface", [](Dcn20Scanout& t) { t.hubp(0, r::HUBP_DCSURF_TILING_CONFIG, 9); },
       "tiled surfaces are not rendered"},
      {"16-bit surface", [](Dcn20Scanout& t) { t.hubp(0, r::HUBP_DCSURF_SURFACE_CONFIG, 3); },
       "pixel format 3 is not rendered"},
  };
  for (const auto& c : cases) {
    SetUp();
    live_path();
    ASSERT_EQ(scanout->path_state(0), "") << c.name;
    c.breaks(*this);
    EXPECT_EQ(scanout->path_state(0), c.reason) << c.name;
    const sim::ScanoutPicture p = scanout->render(0);
    EXPECT_FALSE(p.lit()) << c.name;
    EXPECT_EQ(p.dark, c.reason) << c.name;
    EXPECT_EQ(scanout->first_active().dark, c.reason) << c.name;
  }
}

TEST_F(Dcn20Scanout, dp_path_with_its_stream_on_is_alive) {
  live_path();
  dig(0, r::DIG_DIG_BE_CNTL, 1u << r::DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT);   // DP mode 0, pin 0
  dig(0, r::DIG_DP_VID_STREAM_CNTL, r::DP_VID_STREAM_CNTL__DP_VID_STREAM_ENABLE_MASK);
  EXPECT_EQ(scanout->path_state(0), "");
}

TEST_F(Dcn20Scanout, channel_orders_of_the_32_bit_formats) {
  struct Case {
    const char* name;
    uint32_t format, hubpret;
    uint32_t word, rgb;
  } cases[] = {
      {"ARGB8888", 8, 2u << 20 | 3u << 22, 0xFF123456u, 0x123456u},
      {"ABGR8888", 8, 3u << 20 | 2u << 22, 0xFF123456u, 0x563412u},
      {"ARGB8888 crossbar never set", 8, 0, 0xFF123456u, 0x123456u},
      // 10-bit components 0x3FF, 0x200, 0x004: the high 8 bits of each.
      {"ARGB2101010", 10, 2u << 20 | 3u << 22, 3u << 30 | 0x3FFu << 20 | 0x200u << 10 | 0x004u, 0xFF8001u},
      {"ABGR2101010", 10, 3u << 20 | 2u << 22, 3u << 30 | 0x3FFu << 20 | 0x200u << 10 | 0x004u, 0x0180FFu},
  };
  for (const Case& c : cases) {
    SetUp();
    live_path();
    static uint32_t word;
    word = c.word;
    fill_surface(kSurface, kWidth, kWidth, kHeight, [](uint32_t, uint32_t) { return word; });
    hubp(0, r::HUBP_DCSURF_SURFACE_CONFIG, c.format);
    hubp(0, r::HUBP_HUBPRET_CONTROL, c.hubpret);
    const sim::ScanoutPicture p = scanout->render(0);
    ASSERT_TRUE(p.lit()) << c.name << ": " << p.dark;
    EXPECT_EQ(p.at(7, 9), c.rgb) << c.name;
  }
}

TEST_F(Dcn20Scanout, viewport_and_pitch_select_the_shown_part) {
  // A 128-pixel-pitch surface; the viewport starts at (10, 4).
  fill_surface(kSurface, 128, 128, 64, pattern);
  start_otg(0);
  single_tree(0, 0, 0);
  start_pipe(0, kFbStart + kSurface, 128, 10, 4, kWidth, kHeight);
  route_encoder(0, 0);
  expect_picture(scanout->render(0), kWidth, kHeight, [](uint32_t x, uint32_t y) { return pattern(x + 10, y + 4); });
}

TEST_F(Dcn20Scanout, split_pipes_and_odm_segments_place_their_halves) {
  fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
  const uint32_t half = kWidth / 2;
  // MPC split: MPCC 0 (DPP 0, left half) over MPCC 1 (DPP 1, right half).
  start_otg(0);
  wr(r::mpc_opp_reg(0, r::mmMUX), 0);
  mpcc(0, r::mmMPCC_TOP_SEL, 0);
  mpcc(0, r::mmMPCC_BOT_SEL, 1);
  mpcc(0, r::mmMPCC_CONTROL, 3);
  mpcc(1, r::mmMPCC_TOP_SEL, 1);
  mpcc(1, r::mmMPCC_BOT_SEL, 0xF);
  mpcc(1, r::mmMPCC_CONTROL, 2);
  start_pipe(0, kFbStart + kSurface, kWidth, 0, 0, half, kHeight);
  start_pipe(1, kFbStart + kSurface, kWidth, half, 0, half, kHeight);
  recout(0, 0, 0, half, kHeight);
  recout(1, half, 0, half, kHeight);
  route_encoder(0, 0);
  ASSERT_EQ(scanout->tree(0).size(), 2u);
  EXPECT_EQ(scanout->tree(0)[0].pipe, 0);
  EXPECT_TRUE(scanout->tree(0)[0].blends);
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);

  // ODM: OPP 0 takes the left half with pipe 0, OPP 1 the right with pipe 1.
  otg(0, r::OTG_OPTC_DATA_SOURCE_SELECT, 1u | 0u << 8 | 1u << 12);
  single_tree(0, 0, 0);
  single_tree(1, 1, 1);
  recout(1, 0, 0, half, kHeight);
  EXPECT_EQ(scanout->opps(0), (std::vector<int>{0, 1}));
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
}

// A pipe's output rectangle that starts inside its ODM segment and is wider
// than what is left of it is cut at the segment's end: nothing of it shows
// in the next segment.
TEST_F(Dcn20Scanout, output_rectangle_is_cut_at_its_odm_segment_end) {
  fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
  const uint32_t half = kWidth / 2, inset = 8;
  start_otg(0);
  otg(0, r::OTG_OPTC_DATA_SOURCE_SELECT, 1u | 0u << 8 | 1u << 12);
  single_tree(0, 0, 0);
  single_tree(1, 1, 1);
  start_pipe(0, kFbStart + kSurface, kWidth, 0, 0, half, kHeight);
  start_pipe(1, kFbStart + kSurface, kWidth, half, 0, half - inset, kHeight);
  recout(0, inset, 0, half, kHeight);
  recout(1, inset, 0, half - inset, kHeight);
  route_encoder(0, 0);
  ASSERT_EQ(scanout->opps(0), (std::vector<int>{0, 1}));
  expect_picture(scanout->render(0), kWidth, kHeight, [=](uint32_t x, uint32_t y) -> uint32_t {
    // Each segment's first pixels are outside its pipe's rectangle.
    if (x < inset || (x >= half && x < half + inset)) return 0;
    return pattern(x - inset, y);
  });
}

TEST_F(Dcn20Scanout, output_rectangle_larger_than_viewport_scales_by_the_nearest_pixel) {
  fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
  start_otg(0);
  single_tree(0, 0, 0);
  start_pipe(0, kFbStart + kSurface, kWidth, 0, 0, kWidth / 2, kHeight / 2);
  recout(0, 0, 0, kWidth, kHeight);
  route_encoder(0, 0);
  expect_picture(scanout->render(0), kWidth, kHeight, [](uint32_t x, uint32_t y) { return pattern(x / 2, y / 2); });
}

// A plane scaled up twice and split over two pipes, as the Display Core
// programs it: each pipe's viewport reaches past its half for the filter's
// four taps, and the right pipe's starts two source pixels early with its
// initial phase two pixels later to match.  Each output pixel shows the
// source pixel at its phase (x / 2), on both sides of the split.
TEST_F(Dcn20Scanout, split_scaled_plane_samples_by_the_scalers_ratio_and_initial_phase) {
  const uint32_t src = kWidth / 2, half = kWidth / 2;
  fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
  start_otg(0);
  wr(r::mpc_opp_reg(0, r::mmMUX), 0);
  mpcc(0, r::mmMPCC_TOP_SEL, 0);
  mpcc(0, r::mmMPCC_BOT_SEL, 1);
  mpcc(0, r::mmMPCC_CONTROL, 3);
  mpcc(1, r::mmMPCC_TOP_SEL, 1);
  mpcc(1, r::mmMPCC_BOT_SEL, 0xF);
  mpcc(1, r::mmMPCC_CONTROL, 2);
  // Ratio 1/2 and 4 taps across, 1 and 1 tap down; phases with 24
  // fraction bits: (ratio + taps + 1) / 2, plus what the viewport was moved.
  const uint32_t left_x = 0, right_x = src / 2 - 2, vw = 18;
  start_pipe(0, kFbStart + kSurface, kWidth, left_x, 0, vw, kHeight);
  start_pipe(1, kFbStart + kSurface, kWidth, right_x, 0, vw, kHeight);
  recout(0, 0, 0, half, kHeight);
  recout(1, half, 0, half, kHeight);
  for (int d = 0; d < 2; ++d) {
    wr(r::dpp_reg(uint32_t(d), r::mmSCL_MODE), 1);   // RGB scaling
    wr(r::dpp_reg(uint32_t(d), r::mmSCL_TAP_CONTROL), 3u << r::SCL_H_NUM_TAPS__SHIFT | 0u << r::SCL_V_NUM_TAPS__SHIFT);
    wr(r::dpp_reg(uint32_t(d), r::mmSCL_HORZ_FILTER_SCALE_RATIO), 0x800000);
    wr(r::dpp_reg(uint32_t(d), r::mmSCL_VERT_FILTER_SCALE_RATIO), 0x1000000);
    wr(r::dpp_reg(uint32_t(d), r::mmSCL_VERT_FILTER_INIT), 0x1800000);   // 1.5
  }
  wr(r::dpp_reg(0, r::mmSCL_HORZ_FILTER_INIT), 0x2C00000);   // 2.75
  wr(r::dpp_reg(1, r::mmSCL_HORZ_FILTER_INIT), 0x4C00000);   // 4.75
  route_encoder(0, 0);
  expect_picture(scanout->render(0), kWidth, kHeight, [](uint32_t x, uint32_t y) { return pattern(x / 2, y); });
}

// A scaling pipe samples where its ratio and initial phase say: a pipe of
// a split plane whose viewport starts two pixels left of its share (for the
// filter's taps), with the phase moved on by those two, shows its share
// from its first pixel.  Ratio 1/2, 4 taps: phase (1/2 + 5) / 2 + 2 = 4.75,
// so output column x samples 4.75 + x / 2 - 2.5 into the viewport.
TEST_F(Dcn20Scanout, scaling_pipe_samples_by_its_ratio_and_initial_phase) {
  fill_surface(kSurface, kWidth, kWidth, kHeight, pattern);
  start_otg(0);
  single_tree(0, 0, 0);
  start_pipe(0, kFbStart + kSurface, kWidth, 6, 0, kWidth / 2 + 2, kHeight / 2);
  recout(0, 0, 0, kWidth, kHeight);
  const uint32_t dpp = r::dpp_reg(0, 0);
  wr(dpp + r::mmSCL_MODE, 1u << r::DSCL_MODE__SHIFT);
  wr(dpp + r::mmSCL_TAP_CONTROL, 3u << r::SCL_H_NUM_TAPS__SHIFT | 3u << r::SCL_V_NUM_TAPS__SHIFT);
  wr(dpp + r::mmSCL_HORZ_FILTER_SCALE_RATIO, 1u << 23);
  wr(dpp + r::mmSCL_HORZ_FILTER_INIT, 4u << r::SCL_FILTER_INIT_INT__SHIFT | 3u << 22);
  // Down: ratio 1/2 too, phase 2.75 (no viewport moved): row y samples y / 2.
  wr(dpp + r::mmSCL_VERT_FILTER_SCALE_RATIO, 1u << 23);
  wr(dpp + r::mmSCL_VERT_FILTER_INIT, 2u << r::SCL_FILTER_INIT_INT__SHIFT | 3u << 22);
  route_encoder(0, 0);
  expect_picture(scanout->render(0), kWidth, kHeight, [](uint32_t x, uint32_t y) { return pattern(8 + x / 2, y / 2); });
}

TEST_F(Dcn20Scanout, system_aperture_goes_through_the_hub_frame_buffer_location) {
  live_path();
  // The hub's view: VRAM at 0xF4_0000_0000 (16 MB units), the pipe's
  // system aperture covering it; the surface address is in that space.
  constexpr uint64_t kHubFb = 0xF4'0000'0000ull;
  wr(r::HUBBUB_BASE + r::HUBBUB_DCN_VM_FB_LOCATION_BASE, uint32_t(kHubFb >> 24));
  wr(r::HUBBUB_BASE + r::HUBBUB_DCN_VM_FB_LOCATION_TOP, uint32_t((kHubFb + gpu->vram_size() - 1) >> 24));
  wr(r::HUBBUB_BASE + r::HUBBUB_DCN_VM_FB_OFFSET, 0);
  wr(r::HUBBUB_BASE + r::HUBBUB_DCN_VM_AGP_BOT, 0xFFFFFF);
  wr(r::HUBBUB_BASE + r::HUBBUB_DCN_VM_AGP_TOP, 0);
  hubp(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR, uint32_t(kHubFb >> 18));
  hubp(0, r::HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR, uint32_t((kHubFb + gpu->vram_size() + 0x400'0000ull - 1) >> 18));
  hubp(0, r::HUBP_DCN_VM_MX_L1_TLB_CNTL, r::DCN_VM_MX_L1_TLB_CNTL__ENABLE_L1_TLB_MASK | 3u << 3);
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, uint32_t((kHubFb + kSurface) >> 32));
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, uint32_t(kHubFb + kSurface));
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
  // The memory controller's address is outside the aperture now: it still
  // resolves through the controller.
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, uint32_t((kFbStart + kSurface) >> 32));
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, uint32_t(kFbStart + kSurface));
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
  // Inside the aperture but past the frame buffer and outside AGP: a fault.
  const uint64_t past = kHubFb + gpu->vram_size() + 0x10'0000ull;
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH, uint32_t(past >> 32));
  hubp(0, r::HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS, uint32_t(past));
  std::vector<uint8_t> buf(16, 0xAA);
  EXPECT_FALSE(scanout->hub_read(0, past, buf.data(), buf.size()));
  EXPECT_EQ(buf, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(scanout->render(0).at(1, 1), 0u);
}

// The hardware cursor: a 4 x 2 image at pitch 128 over the plane, placed at
// its position less the hot spot, blended by its mode (pre-multiplied or
// straight alpha), shown only while both the HUBP's and the DPP's cursor
// enables are set, and not drawn in a mode the renderer does not know.
TEST_F(Dcn20Scanout, hardware_cursor_blends_by_its_mode_at_position_less_hot_spot) {
  live_path();
  constexpr uint64_t kCursor = 0x20'0000;   // VRAM offset of the image
  constexpr uint32_t kPitch = 128;          // pitch code 1
  // Column 0 opaque red, column 1 half-covering grey (value 0x40, alpha
  // 0x80), columns 2 and 3 transparent.
  std::vector<uint32_t> img(kPitch * 2, 0);
  for (uint32_t y = 0; y < 2; ++y) {
    img[y * kPitch + 0] = 0xFFFF0000u;
    img[y * kPitch + 1] = 0x80404040u;
  }
  gpu->vram_file().write(kCursor, img.data(), img.size() * 4);
  const uint64_t at = kFbStart + kCursor;
  hubp(0, r::HUBP_CURSOR_SURFACE_ADDRESS_HIGH, uint32_t(at >> 32));
  hubp(0, r::HUBP_CURSOR_SURFACE_ADDRESS, uint32_t(at));
  hubp(0, r::HUBP_CURSOR_SIZE, 4u << r::CURSOR_SIZE__CURSOR_WIDTH__SHIFT | 2u);
  hubp(0, r::HUBP_CURSOR_POSITION, 12u << r::CURSOR_POSITION__CURSOR_X_POSITION__SHIFT | 9u);
  hubp(0, r::HUBP_CURSOR_HOT_SPOT, 2u << r::CURSOR_HOT_SPOT__CURSOR_HOT_SPOT_X__SHIFT | 1u);
  wr(r::dpp_reg(0, r::mmCURSOR0_CONTROL), r::CUR0_ENABLE_MASK);
  auto control = [&](uint32_t mode, bool on) {
    hubp(0, r::HUBP_CURSOR_CONTROL, (on ? r::CURSOR_CONTROL__CURSOR_ENABLE_MASK : 0u) |
                                        mode << r::CURSOR_CONTROL__CURSOR_MODE__SHIFT |
                                        1u << r::CURSOR_CONTROL__CURSOR_PITCH__SHIFT);
  };
  // Over pixel p of the plane: the grey column pre-multiplied adds 0x40 to
  // half of p, straight alpha adds half of 0x40.
  auto grey = [](uint32_t p, bool premultiplied) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t b = p >> (8 * c) & 0xFF, top = premultiplied ? 0x40u * 255 : 0x40u * 0x80;
      out |= std::min(255u, (top + b * (255 - 0x80) + 127) / 255) << (8 * c);
    }
    return out;
  };
  for (const uint32_t mode : {2u, 3u}) {
    control(mode, true);
    expect_picture(scanout->render(0), kWidth, kHeight, [&](uint32_t x, uint32_t y) {
      const bool rows = y == 8 || y == 9;
      if (rows && x == 10) return 0xFF0000u;
      if (rows && x == 11) return grey(pattern(x, y) & 0xFFFFFF, mode == 2);
      return pattern(x, y);
    });
  }
  // Either enable off, or an unknown mode: the plane alone.
  control(2, false);
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
  control(2, true);
  wr(r::dpp_reg(0, r::mmCURSOR0_CONTROL), 0);
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
  wr(r::dpp_reg(0, r::mmCURSOR0_CONTROL), r::CUR0_ENABLE_MASK);
  control(0, true);
  expect_picture(scanout->render(0), kWidth, kHeight, pattern);
}

// An MPCC's status follows its top select: none selected is idle and
// disabled (what the driver waits for after a disconnect), a DPP selected
// busy; the status bits are not stored by a write.
TEST_F(Dcn20Scanout, mpcc_status_follows_its_top_select) {
  const uint32_t idle = r::MPCC_IDLE_MASK, busy = r::MPCC_BUSY_MASK, disabled = r::MPCC_DISABLED_MASK;
  mpcc(3, r::mmMPCC_TOP_SEL, 0xF);
  EXPECT_EQ(rd(r::mpcc_reg(3, r::mmMPCC_STATUS)), idle | disabled);
  mpcc(3, r::mmMPCC_TOP_SEL, 2);
  EXPECT_EQ(rd(r::mpcc_reg(3, r::mmMPCC_STATUS)), busy);
  mpcc(3, r::mmMPCC_STATUS, idle | disabled | 0x100);
  EXPECT_EQ(rd(r::mpcc_reg(3, r::mmMPCC_STATUS)), busy | 0x100);
  mpcc(3, r::mmMPCC_TOP_SEL, 0xF);
  EXPECT_EQ(rd(r::mpcc_reg(3, r::mmMPCC_STATUS)), idle | disabled | 0x100);
  // Each MPCC answers for itself.
  mpcc(0, r::mmMPCC_TOP_SEL, 0);
  EXPECT_EQ(rd(r::mpcc_reg(0, r::mmMPCC_STATUS)), busy);
  EXPECT_EQ(rd(r::mpcc_reg(3, r::mmMPCC_STATUS)) & busy, 0u);
}

TEST(Dcn20ScanoutBoards, only_dcn20_chips_have_one) {
  for (uint32_t chip : {uint32_t(orv::CHIP_ZIZA10), uint32_t(orv::CHIP_ZIZA12), uint32_t(orv::CHIP_ZIZA14)}) {
    sim::GpuConfig c;
    c.chip = int(chip);
    c.vram_bytes = 16u << 20;
    c.synthetic_vbios = false;
    sim::Gpu g(c);
    EXPECT_NE(g.dcn20_scanout(), nullptr) << chip;
    EXPECT_EQ(g.dcn20_scanout(), g.dcn20_scanout());
  }
  sim::GpuConfig c;
  c.chip = int(orv::CHIP_ZIZA10) - 1;
  c.vram_bytes = 16u << 20;
  c.synthetic_vbios = false;
  sim::Gpu g(c);
  EXPECT_EQ(g.dcn20_scanout(), nullptr);
}

}  // namespace
