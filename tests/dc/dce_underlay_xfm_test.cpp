// The DCE 11.0 underlay pipe's transform and OPP on a register file: the
// scaler (viewports, modes, ratios, cached 64-phase filters), line-buffer
// depth, the alternating input and output colour converters, the graphics
// mode, denormalisation and the regamma curve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dce_underlay_xfm {

namespace ul = orv::regs::dce11_underlay;
using orv::u32;

// Fixture that builds a real transform object over the rig's fake register file, so a test calls
// through the function table and then checks register values, write order and read counts. The
// object keeps its cached filter pointers between calls in one test, and the fake registers keep
// their values, so a test that wants a fresh start must reset the transform or clear the registers
// itself.
class DceUnderlayXfm : public dcexfm::Rig {
 protected:
  orv::dce110_transform_v xv{};
  // Points into xv, which must therefore outlive it; both are members of the same fixture. The
  // tests call through this base pointer and inspect the cached state through xv.
  orv::transform* xfm = &xv.xfm.base;
  void SetUp() override {
    Rig::SetUp();
    orv::dce110_transform_v_construct(&xv, &ctx);
  }
  // Tap counts come in the order vertical, horizontal, chroma vertical, chroma horizontal. The
  // luma ratio is source over destination, 1280/1920 = 720/1080 = 2/3, and the chroma ratio is
  // half of that, 1/3, as for a 4:2:0 surface. The ratios are fixed, so a test that changes the
  // viewport or recout does not change them.
  static orv::scaler_data data(u32 v, u32 h, u32 vc, u32 hc, orv::pixel_format f) {
    orv::scaler_data d{};
    d.h_active = 1920, d.v_active = 1080;
    d.recout = {0, 0, 1920, 1080};
    d.viewport = {0, 0, 1280, 720};
    d.taps = {v, h, vc, hc, false};
    d.ratios = {orv::dc_fixpt_from_fraction(2, 3), orv::dc_fixpt_from_fraction(2, 3),
                orv::dc_fixpt_from_fraction(1, 3), orv::dc_fixpt_from_fraction(1, 3)};
    d.format = f;
    return d;
  }
  // Returns the text logged during the call, which tests search for "():" to detect a trace.
  std::string scale(const orv::scaler_data& d) {
    return on_board([&] { xfm->funcs->transform_set_scaler(xfm, &d); });
  }
  // The filter types uploaded, in order (the type of each first select write of a phase 0, pair 0).
  std::vector<u32> uploaded_types() const {
    std::vector<u32> out;
    // The type sits in bits 16 and up, and the low half is zero just for the first word of a
    // table. Each uploaded table therefore adds one entry, however many phases and pairs it has.
    for (u32 s : writes_to(ul::mmSCLV_COEF_RAM_SELECT))
      if ((s & 0xFFFF) == 0) out.push_back(s >> 16);
    return out;
  }
};

TEST_F(DceUnderlayXfm, construct_sets_the_line_buffer_and_empty_caches) {
  EXPECT_EQ(xfm->ctx, &ctx);
  EXPECT_EQ(xv.xfm.regs, nullptr);
  // This is a bit mask of depths, tested against the requested depth in the pixel storage test
  // below.
  EXPECT_EQ(xv.xfm.lb_pixel_depth_supported, 0xF);
  EXPECT_EQ(xv.xfm.lb_memory_size, 1712);
  EXPECT_EQ(xv.xfm.lb_bits_per_entry, 144);
  EXPECT_TRUE(xv.xfm.prescaler_on);
  EXPECT_EQ(xv.xfm.filter_v, nullptr);
  EXPECT_EQ(xv.filter_h_c, nullptr);
  EXPECT_EQ(xfm->funcs->opp_program_regamma_lut, nullptr);
  EXPECT_EQ(xfm->funcs->transform_get_optimal_number_of_taps, orv::dce_transform_get_optimal_number_of_taps);
  // Gamut remap and regamma mode do nothing on the underlay.
  orv::xfm_grph_csc_adjustment adj{};
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
  // Both calls ask for real work, a software gamut adjustment and mode 1, so the empty write list
  // shows that the functions ignore their arguments.
  run([&] {
    xfm->funcs->transform_set_gamut_remap(xfm, &adj);
    xfm->funcs->opp_set_regamma_mode(xfm, 1);
  });
  EXPECT_TRUE(fake.writes.empty());
}

// Start and size are each rounded to even before chroma is derived. For 4:2:0, {3, 1, 1921, 1081}
// becomes {2, 0, 1920, 1080} for luma and {1, 0, 960, 540} for chroma; for RGB, chroma repeats the
// luma numbers. In each register x or width is in the upper half and y or height in the lower.
TEST_F(DceUnderlayXfm, viewports_are_made_even_and_halved_for_420) {
  struct Case {
    const char* what;
    orv::pixel_format format;
    orv::rect vp;
    u32 start, size, start_c, size_c;
  };
  // In the negative row, -3 becomes -2, not -4, and is stored as 0x3FFE, which is -2 cut to 14
  // bits.
  const Case cases[] = {
      {"4:2:0", orv::PIXEL_FORMAT_420BPP8, {3, 1, 1921, 1081}, 2u << 16 | 0, 1920u << 16 | 1080, 1u << 16 | 0,
       960u << 16 | 540},
      {"RGB", orv::PIXEL_FORMAT_ARGB8888, {3, 1, 1921, 1081}, 2u << 16 | 0, 1920u << 16 | 1080, 2u << 16 | 0,
       1920u << 16 | 1080},
      {"negative start rounds toward zero", orv::PIXEL_FORMAT_ARGB8888, {-3, 5, 64, 64}, 0x3FFEu << 16 | 4,
       64u << 16 | 64, 0x3FFEu << 16 | 4, 64u << 16 | 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.regs.clear();
    orv::scaler_data d = data(1, 1, 1, 1, c.format);
    d.viewport = c.vp;
    // Values unlike any expected result, so a chroma register taken from this rectangle instead of
    // from the luma viewport would fail the checks.
    d.viewport_c = {100, 100, 100, 100};  // not used
    scale(d);
    EXPECT_EQ(at(ul::mmSCLV_VIEWPORT_START), c.start);
    EXPECT_EQ(at(ul::mmSCLV_VIEWPORT_SIZE), c.size);
    EXPECT_EQ(at(ul::mmSCLV_VIEWPORT_START_C), c.start_c);
    EXPECT_EQ(at(ul::mmSCLV_VIEWPORT_SIZE_C), c.size_c);
  }
  // An empty viewport writes none.
  fake.regs.clear();
  orv::scaler_data d = data(1, 1, 1, 1, orv::PIXEL_FORMAT_420BPP8);
  // A width of 1 rounds down to 0, so emptiness is judged after rounding, and the chroma registers
  // are skipped along with the luma ones.
  d.viewport = {4, 4, 1, 64};
  scale(d);
  EXPECT_EQ(fake.regs.count(ul::mmSCLV_VIEWPORT_START), 0u);
  EXPECT_EQ(fake.regs.count(ul::mmSCLV_VIEWPORT_SIZE_C), 0u);
}

// The mode has a luma part, 0x11, and a chroma part, 0x22. Either pair of taps switches its part
// on when at least one of the two counts is above 1, as the "two plus one" rows show.
TEST_F(DceUnderlayXfm, line_buffer_overscan_and_scaler_mode_by_taps_and_format) {
  struct Case {
    const char* what;
    u32 v, h, vc, hc;
    orv::pixel_format format;
    u32 mode;
    bool scales;
  };
  // With chroma taps of 1 and 1 but luma scaled, the 8-bit 4:2:0 row sets just 0x11, while the
  // ARGB8888 and 10-bit 4:2:0 rows set the chroma part as well and give 0x33.
  const Case cases[] = {
      {"no scaling", 1, 1, 1, 1, orv::PIXEL_FORMAT_420BPP8, 0, false},
      {"chroma only", 1, 1, 2, 2, orv::PIXEL_FORMAT_420BPP8, 0x22, true},
      {"chroma two plus one", 1, 1, 2, 1, orv::PIXEL_FORMAT_420BPP8, 0x22, true},
      {"luma only on 4:2:0", 4, 4, 1, 1, orv::PIXEL_FORMAT_420BPP8, 0x11, true},
      {"luma only on RGB", 4, 4, 1, 1, orv::PIXEL_FORMAT_ARGB8888, 0x33, true},
      {"luma two plus one", 2, 1, 1, 1, orv::PIXEL_FORMAT_420BPP10, 0x33, true},
      {"both", 4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8, 0x33, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.regs.clear();
    fake.writes.clear();
    // The preset shows which bits survive: the low twelve are replaced by the size 1712, bits 20
    // and 21 are cleared, and bit 12 is kept.
    fake.regs[ul::mmLBV_MEMORY_CTRL] = 0x300000 | 0xFFF | 0x1000;
    fake.regs[ul::mmSCLV_UPDATE] = 0x5;
    // The cases share one transform. Without this reset the RGB row would find the 4-tap tables
    // cached by the row before it, upload nothing and fail the coefficient check.
    run([&] { xfm->funcs->transform_reset(xfm); });
    orv::scaler_data d = data(c.v, c.h, c.vc, c.hc, c.format);
    // Leaves borders on every side: left 10, right 1920 - 10 - 1900 = 10, top 20, bottom 1080 - 20
    // - 1000 = 60.
    d.recout = {10, 20, 1900, 1000};
    const std::string board = scale(d);
    EXPECT_EQ(at(ul::mmLBV_MEMORY_CTRL), 0x1000u | 1712u);
    EXPECT_EQ(at(ul::mmSCLV_EXT_OVERSCAN_LEFT_RIGHT), 10u << 16 | 10u);
    EXPECT_EQ(at(ul::mmSCLV_EXT_OVERSCAN_TOP_BOTTOM), 20u << 16 | 60u);
    // Each count is stored less one in its own four bits, so 4, 4, 2, 2 gives 0x1133.
    EXPECT_EQ(at(ul::mmSCLV_TAP_CONTROL), (c.v - 1) | (c.h - 1) << 4 | (c.vc - 1) << 8 | (c.hc - 1) << 12);
    EXPECT_EQ(at(ul::mmSCLV_MODE), c.mode);
    EXPECT_EQ(at(ul::mmSCLV_CONTROL), 1u);
    // Ratios, inits and coefficients are written just when some filter scales; the mode, tap,
    // overscan and viewport registers are written in either case.
    EXPECT_EQ(fake.regs.count(ul::mmSCLV_HORZ_FILTER_SCALE_RATIO) == 1, c.scales);
    EXPECT_EQ(fake.regs.count(ul::mmSCLV_VERT_FILTER_INIT_C) == 1, c.scales);
    EXPECT_EQ(!writes_to(ul::mmSCLV_COEF_RAM_TAP_DATA).empty(), c.scales);
    // Bit 24 is set after new coefficients were uploaded, and the preset 0x5 must survive beside
    // it. Without an upload the register stays as it was.
    EXPECT_EQ(at(ul::mmSCLV_UPDATE), c.scales ? 0x1000005u : 0x5u);
    EXPECT_EQ(fake.regs.count(ul::mmSCLV_VIEWPORT_SIZE), 1u);
    EXPECT_EQ(board.find("():"), std::string::npos) << board;
  }
}

TEST_F(DceUnderlayXfm, ratios_inits_and_filters_in_their_order) {
  orv::scaler_data d = data(4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8);
  scale(d);
  // u2d19(2/3) << 5 and u2d19(1/3) << 5.
  const u32 two_thirds = orv::dc_fixpt_u2d19(d.ratios.horz) << 5, third = orv::dc_fixpt_u2d19(d.ratios.horz_c) << 5;
  EXPECT_EQ(at(ul::mmSCLV_HORZ_FILTER_SCALE_RATIO), two_thirds);
  EXPECT_EQ(at(ul::mmSCLV_VERT_FILTER_SCALE_RATIO), two_thirds);
  EXPECT_EQ(at(ul::mmSCLV_HORZ_FILTER_SCALE_RATIO_C), third);
  EXPECT_EQ(at(ul::mmSCLV_VERT_FILTER_SCALE_RATIO_C), third);
  const std::vector<u32> order = write_order();
  const std::vector<u32> want = {ul::mmSCLV_HORZ_FILTER_SCALE_RATIO, ul::mmSCLV_VERT_FILTER_SCALE_RATIO,
                                 ul::mmSCLV_HORZ_FILTER_SCALE_RATIO_C, ul::mmSCLV_VERT_FILTER_SCALE_RATIO_C,
                                 ul::mmSCLV_HORZ_FILTER_INIT, ul::mmSCLV_VERT_FILTER_INIT,
                                 ul::mmSCLV_HORZ_FILTER_INIT_C, ul::mmSCLV_VERT_FILTER_INIT_C};
  // std::search needs the eight writes next to each other in exactly this order, so any other
  // register written between them also fails the test.
  auto it = std::search(order.begin(), order.end(), want.begin(), want.end());
  EXPECT_NE(it, order.end());
  for (u32 r : {ul::mmSCLV_HORZ_FILTER_INIT, ul::mmSCLV_VERT_FILTER_INIT, ul::mmSCLV_HORZ_FILTER_INIT_C,
                ul::mmSCLV_VERT_FILTER_INIT_C})
    EXPECT_EQ(at(r), 0x1000000u);
  // A ratio beyond the 26-bit field is cut.
  fake.regs.clear();
  // Nine does not fit in the two integer bits above the 24 fraction bits, so the register must
  // hold nothing from bit 26 upwards.
  d.ratios.horz = orv::dc_fixpt_from_int(9);
  run([&] { xfm->funcs->transform_reset(xfm); });
  scale(d);
  EXPECT_EQ(at(ul::mmSCLV_HORZ_FILTER_SCALE_RATIO), (orv::dc_fixpt_u2d19(d.ratios.horz) << 5) & 0x3FFFFFFu);

  // Filters: luma vertical, chroma vertical, luma horizontal, chroma horizontal.
  fake.writes.clear();
  // Drops the tables cached by the earlier calls; otherwise the scaling below could find its
  // tables already loaded and upload none.
  run([&] { xfm->funcs->transform_reset(xfm); });
  d = data(4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8);
  scale(d);
  EXPECT_EQ(uploaded_types(), (std::vector<u32>{0, 1, 2, 3}));
  // 33 phases: 2 pairs for four taps, 1 for two.
  EXPECT_EQ(writes_to(ul::mmSCLV_COEF_RAM_SELECT).size(), 33u * (2 + 1 + 2 + 1));
  const orv::u16* v4 = orv::get_filter_coeffs_64p(4, d.ratios.vert);
  const orv::u16* c2 = orv::get_filter_coeffs_64p(2, d.ratios.vert_c);
  // The cache holds the address of the table itself, so these are pointer comparisons, and a later
  // call detects a change by pointer rather than by content.
  EXPECT_EQ(xv.xfm.filter_v, v4);
  EXPECT_EQ(xv.filter_v_c, c2);
  EXPECT_EQ(xv.filter_h_c, orv::get_filter_coeffs_64p(2, d.ratios.horz_c));
  const std::vector<u32> data_words = writes_to(ul::mmSCLV_COEF_RAM_TAP_DATA);
  const std::vector<u32> selects = writes_to(ul::mmSCLV_COEF_RAM_SELECT);
  // Phase 1, pair 1 of the luma vertical table: coefficients 6 and 7.
  EXPECT_EQ(selects[3], 0u << 16 | 1u << 8 | 1u);
  // Two 14-bit coefficients share a word, the earlier one in the low half, and bits 15 and 31 are
  // set next to them.
  EXPECT_EQ(data_words[3], (v4[6] & 0x3FFFu) | 0x8000u | (v4[7] & 0x3FFFu) << 16 | 0x80000000u);
  // The chroma vertical table starts after 66 luma writes.
  EXPECT_EQ(selects[66], 1u << 16);
  EXPECT_EQ(data_words[66], (c2[0] & 0x3FFFu) | 0x8000u | (c2[1] & 0x3FFFu) << 16 | 0x80000000u);
}

TEST_F(DceUnderlayXfm, coefficients_are_written_only_when_a_table_changes) {
  orv::scaler_data d = data(4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8);
  scale(d);
  fake.writes.clear();
  // Bit 24 was left set in the fake register by the first call. Clearing it lets the check below
  // tell whether the second call set it again.
  fake.regs[ul::mmSCLV_UPDATE] = 0;
  scale(d);
  EXPECT_TRUE(writes_to(ul::mmSCLV_COEF_RAM_TAP_DATA).empty());
  EXPECT_EQ(at(ul::mmSCLV_UPDATE), 0u);
  EXPECT_FALSE(writes_to(ul::mmSCLV_HORZ_FILTER_SCALE_RATIO).empty());  // ratios are still written
  // One changed table (the chroma horizontal) uploads all four again.
  d.taps.h_taps_c = 4;
  fake.writes.clear();
  scale(d);
  EXPECT_EQ(uploaded_types(), (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_EQ(at(ul::mmSCLV_UPDATE), 0x1000000u);
  // A reset forgets the tables.
  run([&] { xfm->funcs->transform_reset(xfm); });
  EXPECT_EQ(xv.xfm.filter_h, nullptr);
  EXPECT_EQ(xv.filter_v_c, nullptr);
  fake.writes.clear();
  scale(d);
  EXPECT_EQ(uploaded_types(), (std::vector<u32>{0, 1, 2, 3}));
}

// The lookup for three taps traces and gives no table. Type 0 is then missing from the uploads and
// its cache entry stays null, while the other three filters are loaded and cached normally.
TEST_F(DceUnderlayXfm, three_taps_have_no_table_and_upload_nothing_for_that_filter) {
  orv::scaler_data d = data(3, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8);
  const std::string board = scale(d);
  EXPECT_NE(board.find("():"), std::string::npos) << board;
  EXPECT_EQ(uploaded_types(), (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(xv.xfm.filter_v, nullptr);
  EXPECT_NE(xv.xfm.filter_h, nullptr);
}

TEST_F(DceUnderlayXfm, coefficient_memory_power_is_restored_and_its_wait_bounded) {
  // The preset has bits set that must come back. Each upload sets bit 8 to wake the memory, 0x24
  // to 0x124, and writes 0x24 again when it is done.
  fake.regs[ul::mmDCFEV_MEM_PWR_CTRL] = 0x24;
  fake.answer[ul::mmDCFEV_MEM_PWR_STATUS] = [](u32) { return 0x30u; };  // never awake
  scale(data(4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8));
  // Four uploads each poll ten times before giving up. Giving up does not stop an upload: the full
  // 198 data words are still written.
  EXPECT_EQ(fake.reads[ul::mmDCFEV_MEM_PWR_STATUS], 4 * 10);
  const std::vector<u32> power = writes_to(ul::mmDCFEV_MEM_PWR_CTRL);
  ASSERT_EQ(power.size(), 8u);
  for (size_t i = 0; i < power.size(); ++i) EXPECT_EQ(power[i], i % 2 ? 0x24u : 0x124u) << i;
  EXPECT_EQ(writes_to(ul::mmSCLV_COEF_RAM_TAP_DATA).size(), 33u * 6);
  // Awake at once: one read per upload.
  fake.reads.clear();
  // 0xCF has bits 4 and 5 clear and the rest of the byte set, so the wait looks at those two bits
  // and ignores the others.
  fake.answer[ul::mmDCFEV_MEM_PWR_STATUS] = [](u32) { return 0xCFu; };
  run([&] { xfm->funcs->transform_reset(xfm); });
  scale(data(4, 4, 2, 2, orv::PIXEL_FORMAT_420BPP8));
  EXPECT_EQ(fake.reads[ul::mmDCFEV_MEM_PWR_STATUS], 4);
}

TEST_F(DceUnderlayXfm, negative_overscan_traces_and_becomes_zero) {
  orv::scaler_data d = data(1, 1, 1, 1, orv::PIXEL_FORMAT_420BPP8);
  // Right is 1920 - 100 - 1900 = -80 and bottom is 1080 - 50 - 1080 = -50. Both become 0, while
  // left and top keep their values in the upper halves of the registers.
  d.recout = {100, 50, 1900, 1080};
  const std::string board = scale(d);
  EXPECT_NE(board.find("program_overscan():"), std::string::npos) << board;
  EXPECT_EQ(at(ul::mmSCLV_EXT_OVERSCAN_LEFT_RIGHT), 100u << 16);
  EXPECT_EQ(at(ul::mmSCLV_EXT_OVERSCAN_TOP_BOTTOM), 50u << 16);
}

// The trace and the warning are separate checks. The trace comes from a depth that has no code,
// the warning from a depth that shares no bit with the supported mask, and the register is written
// either way.
TEST_F(DceUnderlayXfm, pixel_storage_depth_codes_and_capability) {
  struct Case {
    u32 depth, code;
    bool trace, warn;
  };
  // With the mask 0xF, depth 16 has no code and no common bit, so it traces and warns. Depth 3 has
  // no code either, but 3 & 0xF is not zero, so it just traces.
  const Case cases[] = {{1, 6, false, false}, {2, 5, false, false}, {4, 4, false, false}, {8, 3, false, false},
                        {16, 0, true, true}, {3, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    fake.regs[ul::mmLBV_DATA_FORMAT] = 0xFFFF;
    const std::string board = on_board(
        [&] { xfm->funcs->transform_set_pixel_storage_depth(xfm, orv::lb_pixel_depth(c.depth), nullptr); });
    EXPECT_EQ(at(ul::mmLBV_DATA_FORMAT), c.code);
    EXPECT_EQ(board.find("dce110_xfmv_set_pixel_storage_depth():") != std::string::npos, c.trace) << board;
    EXPECT_EQ(board.find("[drm] dce110_xfmv_set_pixel_storage_depth: Capability not supported") !=
                  std::string::npos,
              c.warn)
        << board;
  }
  // Now a depth with a valid code falls outside the mask: the warning appears, yet code 4 is still
  // programmed.
  xv.xfm.lb_pixel_depth_supported = 0x1;
  const std::string board = on_board(
      [&] { xfm->funcs->transform_set_pixel_storage_depth(xfm, orv::LB_PIXEL_DEPTH_30BPP, nullptr); });
  EXPECT_EQ(at(ul::mmLBV_DATA_FORMAT), 4u);
  EXPECT_NE(board.find("Capability not supported"), std::string::npos) << board;
}

// --- colour converters -----------------------------------------------------------------------------

class DceUnderlayCsc : public DceUnderlayXfm {
 protected:
  // force_hw_default stays false from the zero initialisation, so the matrix step runs unless a
  // test sets the flag.
  orv::default_adjustment adj(orv::dc_color_space in, orv::dc_color_space out, orv::graphics_csc_adjust_type t,
                              orv::dc_color_depth depth = orv::COLOR_DEPTH_888) {
    orv::default_adjustment a{};
    a.in_color_space = in;
    a.out_color_space = out;
    a.csc_adjust_type = t;
    a.color_depth = depth;
    return a;
  }
  std::string program(const orv::default_adjustment& a) {
    return on_board([&] { xfm->funcs->opp_set_csc_default(xfm, &a); });
  }
  // The low three bits choose the converter: 4 is matrix set A, 5 is set B, and 0, 2 and 3 are
  // built-in modes.
  u32 out_mode() { return at(ul::mmCOL_MAN_OUTPUT_CSC_CONTROL) & 0x7; }
};

// A new matrix goes to the set that is not selected, and the mode then switches to it, so the set
// in use is not overwritten. Starting from mode 0 the order is A, B, A.
TEST_F(DceUnderlayCsc, default_csc_alternates_the_output_sets) {
  // YCbCr 601 full range output, software adjustment: the matrix stays selected.
  const orv::default_adjustment sw = adj(orv::COLOR_SPACE_YCBCR601, orv::COLOR_SPACE_YCBCR601,
                                         orv::GRAPHICS_CSC_ADJUST_TYPE_SW);
  // Bits above the mode field must be preserved through each switch.
  fake.regs[ul::mmCOL_MAN_OUTPUT_CSC_CONTROL] = 0xF0;
  const u32 want_mode[3] = {4, 5, 4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    fake.writes.clear();
    program(sw);
    EXPECT_EQ(out_mode(), want_mode[i]);
    EXPECT_EQ(at(ul::mmCOL_MAN_OUTPUT_CSC_CONTROL) & ~0x7u, 0xF0u);
    const u32 set = want_mode[i] == 4 ? ul::mmOUTPUT_CSC_C11_C12_A : ul::mmOUTPUT_CSC_C11_C12_B;
    const u32 idle = want_mode[i] == 4 ? ul::mmOUTPUT_CSC_C11_C12_B : ul::mmOUTPUT_CSC_C11_C12_A;
    EXPECT_EQ(writes_to(set), (std::vector<u32>{0xF447u << 16 | 0xE00}));
    // A set is six consecutive registers, so offset 5 is its last one and offset 0 its first.
    EXPECT_EQ(writes_to(set + 5), (std::vector<u32>{0x1000u << 16 | 0xE00}));
    EXPECT_TRUE(writes_to(idle).empty());
  }
  // Hardware adjustment: the matrix is loaded, then the built-in 601 mode chosen.
  for (int i = 0; i < 3; ++i) {
    program(adj(orv::COLOR_SPACE_YCBCR601, orv::COLOR_SPACE_YCBCR601, orv::GRAPHICS_CSC_ADJUST_TYPE_HW));
    EXPECT_EQ(out_mode(), 2u) << i;
  }
  // The force flag skips the matrix.
  orv::default_adjustment forced = sw;
  forced.force_hw_default = true;
  fake.writes.clear();
  program(forced);
  EXPECT_TRUE(writes_to(ul::mmOUTPUT_CSC_C11_C12_A).empty());
  EXPECT_TRUE(writes_to(ul::mmOUTPUT_CSC_C11_C12_B).empty());
}

TEST_F(DceUnderlayCsc, graphics_mode_by_adjustment_type_and_space) {
  struct Case {
    orv::graphics_csc_adjust_type type;
    orv::dc_color_space out;
    bool force;
    int mode;  // -1: not written after the matrix step
  };
  using T = orv::graphics_csc_adjust_type;
  const T SW = orv::GRAPHICS_CSC_ADJUST_TYPE_SW, HW = orv::GRAPHICS_CSC_ADJUST_TYPE_HW,
          BY = orv::GRAPHICS_CSC_ADJUST_TYPE_BYPASS;
  // Full-range 601 is where the types differ: the software type leaves the mode alone, the
  // hardware type picks 2. With force set the matrix step is skipped, so any write seen in those
  // rows comes from the graphics mode step.
  const Case cases[] = {
      {SW, orv::COLOR_SPACE_SRGB, true, 0},           {SW, orv::COLOR_SPACE_YCBCR601_LIMITED, true, 2},
      {SW, orv::COLOR_SPACE_YCBCR709, true, 3},       {SW, orv::COLOR_SPACE_YCBCR709_LIMITED, true, 3},
      {SW, orv::COLOR_SPACE_YCBCR601, true, -1},      {SW, orv::COLOR_SPACE_BT2020_YCBCR, true, -1},
      {HW, orv::COLOR_SPACE_SRGB, false, 0},          {HW, orv::COLOR_SPACE_YCBCR601, false, 2},
      {HW, orv::COLOR_SPACE_YCBCR601_LIMITED, false, 2}, {HW, orv::COLOR_SPACE_YCBCR709, false, 3},
      {HW, orv::COLOR_SPACE_YCBCR709_LIMITED, false, 3}, {HW, orv::COLOR_SPACE_SRGB_LIMITED, true, -1},
      {BY, orv::COLOR_SPACE_YCBCR709, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.out);
    fake.regs.clear();
    fake.writes.clear();
    // Starts from a value that no row expects, so a mode merged into the old bits without clearing
    // them first would show.
    fake.regs[ul::mmCOL_MAN_OUTPUT_CSC_CONTROL] = 0x6;
    orv::default_adjustment a = adj(orv::COLOR_SPACE_SRGB, c.out, c.type);
    a.force_hw_default = c.force;
    program(a);
    const std::vector<u32> w = writes_to(ul::mmCOL_MAN_OUTPUT_CSC_CONTROL);
    if (c.mode < 0) {
      EXPECT_EQ(w.size(), c.force ? 0u : 1u);  // only the matrix step's selection
    } else {
      // Must be an assertion that ends the test, because back() on an empty vector is undefined.
      ASSERT_FALSE(w.empty());
      EXPECT_EQ(w.back() & 0x7, u32(c.mode));
    }
  }
}

TEST_F(DceUnderlayCsc, input_csc_alternates_and_unknown_spaces_trace) {
  const orv::default_adjustment a =
      adj(orv::COLOR_SPACE_YCBCR709_LIMITED, orv::COLOR_SPACE_SRGB, orv::GRAPHICS_CSC_ADJUST_TYPE_SW);
  program(a);
  // In the input control, low bits 1 select set A and 2 select set B, with bit 9 set in both
  // cases. The choice alternates like that of the output converter.
  EXPECT_EQ(at(ul::mmCOL_MAN_INPUT_CSC_CONTROL), 0x201u);
  EXPECT_EQ(at(ul::mmINPUT_CSC_C11_C12_A), 0x2568u << 16 | 0x39A6);
  EXPECT_EQ(at(ul::mmINPUT_CSC_C11_C12_A + 5), 0xDBB2u << 16 | 0x43EE);
  fake.writes.clear();
  program(a);
  EXPECT_EQ(at(ul::mmCOL_MAN_INPUT_CSC_CONTROL), 0x202u);
  EXPECT_EQ(at(ul::mmINPUT_CSC_C11_C12_B + 2), 0x2568u << 16 | 0xEEDD);  // words 4 and 5
  EXPECT_TRUE(writes_to(ul::mmINPUT_CSC_C11_C12_A).empty());
  fake.writes.clear();
  program(a);
  EXPECT_EQ(at(ul::mmCOL_MAN_INPUT_CSC_CONTROL), 0x201u);

  struct Space {
    orv::dc_color_space space;
    u32 first;  // register 0 of set A
  };
  const Space spaces[] = {{orv::COLOR_SPACE_SRGB, 0x2000}, {orv::COLOR_SPACE_SRGB_LIMITED, 0x2000},
                          {orv::COLOR_SPACE_YCBCR601, 0x2000u << 16 | 0x2CDD},
                          {orv::COLOR_SPACE_YCBCR601_LIMITED, 0x2568u << 16 | 0x3353},
                          {orv::COLOR_SPACE_YCBCR709, 0x2000u << 16 | 0x3265}};
  for (const Space& s : spaces) {
    // The selection is read back from the control register, not remembered in the transform.
    // Clearing it sends each matrix to set A; without this every other row would land in set B.
    fake.regs.clear();
    program(adj(s.space, orv::COLOR_SPACE_SRGB, orv::GRAPHICS_CSC_ADJUST_TYPE_SW));
    EXPECT_EQ(at(ul::mmINPUT_CSC_C11_C12_A), s.first) << s.space;
  }

  // An unknown input space leaves the input converter alone; the rest runs.
  fake.regs.clear();
  fake.writes.clear();
  // Marks set A as selected, so a program step that went ahead would switch to set B and write
  // this register.
  fake.regs[ul::mmCOL_MAN_INPUT_CSC_CONTROL] = 0x201;
  const std::string board = program(adj(orv::COLOR_SPACE_BT2020_YCBCR, orv::COLOR_SPACE_SRGB,
                                        orv::GRAPHICS_CSC_ADJUST_TYPE_SW, orv::COLOR_DEPTH_101010));
  EXPECT_NE(board.find("program_input_csc():"), std::string::npos) << board;
  EXPECT_TRUE(writes_to(ul::mmCOL_MAN_INPUT_CSC_CONTROL).empty());
  EXPECT_TRUE(writes_to(ul::mmINPUT_CSC_C11_C12_A).empty());
  // The output matrix and the 10-bit denormalisation are still programmed, which shows that the
  // failed input step does not end the call.
  EXPECT_EQ(out_mode(), 4u);
  EXPECT_EQ(at(ul::mmDENORM_CLAMP_CONTROL), 0x102u);
}

TEST_F(DceUnderlayCsc, denormalization_by_depth_and_the_adjustment_matrix) {
  struct Case {
    orv::dc_color_depth depth;
    u32 want;
  };
  const Case cases[] = {{orv::COLOR_DEPTH_888, 0x101},
                        {orv::COLOR_DEPTH_101010, 0x102},
                        {orv::COLOR_DEPTH_121212, 0x103},
                        {orv::COLOR_DEPTH_666, 0x100 | 0x2},
                        {orv::COLOR_DEPTH_161616, 0x100 | 0x2}};
  for (const Case& c : cases) {
    // Renewed for each case so that the last two rows show their rule: a depth without a code of
    // its own keeps the old low bits, here 2, and just gains bit 8.
    fake.regs[ul::mmDENORM_CLAMP_CONTROL] = 0x2;
    program(adj(orv::COLOR_SPACE_SRGB, orv::COLOR_SPACE_SRGB, orv::GRAPHICS_CSC_ADJUST_TYPE_SW, c.depth));
    EXPECT_EQ(at(ul::mmDENORM_CLAMP_CONTROL), c.want) << c.depth;
  }
  orv::out_csc_color_matrix m{};
  // Twelve distinct values expose a swapped or shifted word. Register k takes value 2k in its low
  // half and 2k + 1 in its high half, so the first one is 0x0101 above 0x0100.
  for (int i = 0; i < 12; ++i) m.regval[i] = orv::u16(0x100 + i);
  fake.regs.clear();
  // Set A is in use, so the adjustment must go to set B and select mode 5, the same alternation as
  // the default matrix.
  fake.regs[ul::mmCOL_MAN_OUTPUT_CSC_CONTROL] = 4;
  run([&] { xfm->funcs->opp_set_csc_adjustment(xfm, &m); });
  EXPECT_EQ(out_mode(), 5u);
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(at(ul::mmOUTPUT_CSC_C11_C12_B + k), (0x101u + 2 * k) << 16 | (0x100u + 2 * k));
}

// --- regamma ---------------------------------------------------------------------------------------

TEST_F(DceUnderlayXfm, regamma_lut_power_regions_and_points) {
  // Power on clears bits 0, 1, 3 and 4 and sets bit 2, giving 0x124. Power off then clears bits 2
  // and 5 as well, and bit 8 is kept throughout.
  fake.regs[ul::mmDCFEV_MEM_PWR_CTRL] = 0x13B;
  fake.reads.clear();
  run([&] { xfm->funcs->opp_power_on_regamma_lut(xfm, true); });
  EXPECT_EQ(at(ul::mmDCFEV_MEM_PWR_CTRL), 0x124u);
  run([&] { xfm->funcs->opp_power_on_regamma_lut(xfm, false); });
  EXPECT_EQ(at(ul::mmDCFEV_MEM_PWR_CTRL), 0x100u);

  auto* p = new orv::pwl_params{};
  // Several corner values are wider than their fields, to show that the excess is cut: 0xFFFFFFF1
  // is stored as 0x3FFF1, 0x7FFFF as 0x3FFFF, and the end values 0x12345 and 0x1ABCD lose bit 16.
  // Corner 0 feeds the start registers, corner 1 the end registers.
  p->corner_points[0].red.custom_float_x = 0xFFFFFFF1;
  p->corner_points[0].red.custom_float_slope = 0x7FFFF;
  p->corner_points[1].red.custom_float_x = 0x12345;
  p->corner_points[1].red.custom_float_y = 0x1ABCD;
  p->corner_points[1].red.custom_float_slope = 0x5678;
  for (int i = 0; i < 16; ++i) p->arr_curve_points[i] = {u32(i * 3), i % 8};
  p->hw_points_num = 2;
  for (int i = 0; i < 2; ++i) {
    auto& r = p->rgb_resulted[i];
    r.red_reg = 10 * i + 1, r.green_reg = 10 * i + 2, r.blue_reg = 10 * i + 3;
    r.delta_red_reg = 10 * i + 4, r.delta_green_reg = 10 * i + 5, r.delta_blue_reg = 10 * i + 6;
  }
  fake.regs.clear();
  fake.writes.clear();
  fake.reads.clear();
  fake.regs[ul::mmCOL_MAN_INPUT_GAMMA_CONTROL1] = 0x13;
  fake.regs[ul::mmCOL_MAN_REGAMMA_CONTROL] = 0x5;
  run([&] { xfm->funcs->opp_program_regamma_pwl(xfm, p); });
  EXPECT_EQ(at(ul::mmREGAMMA_CNTLA_START_CNTL), 0x3FFF1u);
  EXPECT_EQ(at(ul::mmREGAMMA_CNTLA_SLOPE_CNTL), 0x3FFFFu);
  EXPECT_EQ(at(ul::mmREGAMMA_CNTLA_END_CNTL1), 0x2345u);
  EXPECT_EQ(at(ul::mmREGAMMA_CNTLA_END_CNTL2), 0x5678u << 16 | 0xABCD);
  for (u32 k = 0; k < 8; ++k) {
    const u32 even = 2 * k, odd = 2 * k + 1;
    // Two curve points share a register, the even one from bit 0 and the odd one from bit 15. For
    // k = 1 these are points 2 and 3, giving 6 | 2 << 11 | 9 << 15 | 3 << 27.
    EXPECT_EQ(at(ul::mmREGAMMA_CNTLA_REGION_0_1 + k),
              (even * 3) | (even % 8) << 11 | (odd * 3) << 15 | (odd % 8) << 27)
        << k;
  }
  EXPECT_EQ(fake.regs.count(ul::mmREGAMMA_CNTLA_REGION_0_1 + 8), 0u);  // eight region registers only
  // The low two bits are cleared and bit 4 is kept.
  EXPECT_EQ(at(ul::mmCOL_MAN_INPUT_GAMMA_CONTROL1), 0x10u);
  EXPECT_EQ(at(ul::mmCOL_MAN_REGAMMA_LUT_WRITE_EN_MASK), 7u);
  EXPECT_EQ(writes_to(ul::mmCOL_MAN_REGAMMA_LUT_INDEX), (std::vector<u32>{0}));
  // The index is written once, and the words of both points then go to the same data register:
  // red, green, blue, followed by their three deltas.
  EXPECT_EQ(writes_to(ul::mmCOL_MAN_REGAMMA_LUT_DATA), (std::vector<u32>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(writes_to(ul::mmCOL_MAN_REGAMMA_CONTROL), (std::vector<u32>{0}));
  // LUT power on before the points, off after the mode: bit 2 set then cleared,
  // each followed by a bounded wait (three reads with the memories not ready).
  EXPECT_EQ(writes_to(ul::mmDCFEV_MEM_PWR_CTRL), (std::vector<u32>{0x4, 0x0}));
  const std::vector<u32> order = write_order();
  // Finds the first write of a register, so for the power register this is the switch-on; the
  // switch-off is checked through the last entry of the order.
  const auto pos = [&](u32 r) { return std::find(order.begin(), order.end(), r) - order.begin(); };
  EXPECT_LT(pos(ul::mmCOL_MAN_INPUT_GAMMA_CONTROL1), pos(ul::mmDCFEV_MEM_PWR_CTRL));
  EXPECT_LT(pos(ul::mmDCFEV_MEM_PWR_CTRL), pos(ul::mmCOL_MAN_REGAMMA_LUT_WRITE_EN_MASK));
  EXPECT_LT(pos(ul::mmCOL_MAN_REGAMMA_LUT_DATA), pos(ul::mmCOL_MAN_REGAMMA_CONTROL));
  EXPECT_EQ(order.back(), ul::mmDCFEV_MEM_PWR_CTRL);
  // Two reads belong to the two read-modify-write steps, and each of the two waits polls three
  // times.
  EXPECT_EQ(fake.reads[ul::mmDCFEV_MEM_PWR_CTRL], 2 + 2 * 3);

  // Both LUT memories ready: the power-up wait stops at its first read.
  fake.reads.clear();
  fake.regs[ul::mmDCFEV_MEM_PWR_CTRL] = 0x20;
  run([&] { xfm->funcs->opp_program_regamma_pwl(xfm, p); });
  // Power on turns 0x20 into 0x24 and one poll suffices. Power off clears both bits, so its wait
  // still takes three polls.
  EXPECT_EQ(fake.reads[ul::mmDCFEV_MEM_PWR_CTRL], 2 + 1 + 3);
  delete p;
}

// --- OPP -------------------------------------------------------------------------------------------

TEST_F(DceUnderlayXfm, opp_takes_the_dce_operations_and_has_no_registers_to_touch) {
  orv::dce110_opp opp{};
  orv::dce110_opp_v_construct(&opp, &ctx);
  EXPECT_EQ(opp.base.ctx, &ctx);
  // The underlay shares these functions with the ordinary DCE 11.0 OPP, so a change to one of them
  // affects both.
  EXPECT_EQ(opp.base.funcs->opp_program_fmt, orv::dce110_opp_program_fmt);
  EXPECT_EQ(opp.base.funcs->opp_set_dyn_expansion, orv::dce110_opp_set_dyn_expansion);
  EXPECT_EQ(opp.base.funcs->opp_program_bit_depth_reduction, orv::dce110_opp_program_bit_depth_reduction);
  EXPECT_EQ(opp.base.funcs->opp_destroy, orv::dce110_opp_destroy);
  EXPECT_EQ(opp.base.funcs->opp_program_stereo, nullptr);
  // The formatter operations, should they reach the underlay, leave the
  // hardware alone instead of following absent register records.
  orv::bit_depth_reduction_params bd{};
  // Truncation and 4:2:0 encoding ask for actual formatter programming, so the empty write list is
  // not just the result of a request with nothing to do.
  bd.flags.TRUNCATE_ENABLED = 1;
  orv::clamping_and_pixel_encoding_params cl{};
  cl.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  fake.writes.clear();
  run([&] {
    opp.base.funcs->opp_program_fmt(&opp.base, &bd, &cl);
    opp.base.funcs->opp_set_dyn_expansion(&opp.base, orv::COLOR_SPACE_YCBCR601, orv::COLOR_DEPTH_101010,
                                          orv::SIGNAL_TYPE_HDMI_TYPE_A);
    opp.base.funcs->opp_program_bit_depth_reduction(&opp.base, &bd);
  });
  EXPECT_TRUE(fake.writes.empty());
}

}  // namespace dce_underlay_xfm
