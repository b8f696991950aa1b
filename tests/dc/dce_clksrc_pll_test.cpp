// Pixel clock sources: the divider search and its limits, the spread-
// spectrum tables, the per-generation divider requests and programming,
// the DP DTO and the constructors.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dceclk_pll {

using namespace orv;
using dceclk::FakeBios;
using dceclk::ss_record;
namespace rc = orv::regs::dce11_clk_src;

// ---- Divider search on its own -----------------------------------------------------------

calc_pll_clock_source base_limits() {
  // Limits for a 100 MHz reference and a VCO of 600 to 1200 MHz. The values here are in kHz,
  // whereas the pixel clocks in pll_settings are in units of 100 Hz, a factor of ten that each
  // expectation below has to respect.
  calc_pll_clock_source c{};
  c.ref_freq_khz = 100000;
  c.min_pix_clock_pll_post_divider = 1;
  c.max_pix_clock_pll_post_divider = 127;
  c.min_pll_ref_divider = 1;
  c.max_pll_ref_divider = 1023;
  c.min_vco_khz = 600000;
  c.max_vco_khz = 1200000;
  c.min_pll_input_freq_khz = 1000;
  c.max_pll_input_freq_khz = 100000;
  // The four values depend on one another: the factor is 10^6 for six decimals, and the precision
  // factor is 10^(6 - 6) = 1. calc_pll_construct derives them; a record filled by hand has to keep
  // them consistent itself.
  c.fract_fb_divider_decimal_points_num = 6;
  c.fract_fb_divider_factor = 1000000;
  c.fract_fb_divider_precision = 6;
  c.fract_fb_divider_precision_factor = 1;
  return c;
}

// Calls the divider search directly with a limits record, so neither a BIOS nor a clock source
// object is involved.
class DceClkSrcSearch : public dctest::DcMachineTest {};

TEST_F(DceClkSrcSearch, first_pass_at_148_5_mhz_uses_the_widest_tolerance) {
  const calc_pll_clock_source c = base_limits();
  pll_settings ps{};
  ps.adjusted_pix_clk_100hz = 1485000;
  u32 result = 0;
  on_board([&] { result = calculate_pixel_clock_pll_dividers(&c, &ps); });
  // The first pass allows (0xFFFFFFFF * P mod 2^32) / 100000 = 42934 and
  // succeeds with the largest post divider the VCO allows (8).
  EXPECT_EQ(result, 0xFFFFFFFFu);
  // 148.5 MHz x 8 = 1188 MHz fits under the 1200 MHz limit, while x 9 = 1336.5 MHz does not.
  EXPECT_EQ(ps.pix_clk_post_divider, 8u);
  EXPECT_EQ(ps.reference_divider, 1u);
  // 1188 MHz over the 100 MHz reference is 11.88: the whole part goes here and the fraction, in
  // millionths, into the next field.
  EXPECT_EQ(ps.feedback_divider, 11u);
  EXPECT_EQ(ps.fract_feedback_divider, 880000u);
  EXPECT_EQ(ps.calculated_pix_clk_100hz, 1485000u);
  EXPECT_EQ(ps.vco_freq, 1188000u);
  EXPECT_EQ(ps.reference_freq, 100000u);
}

TEST_F(DceClkSrcSearch, preset_dividers_fix_the_ranges) {
  const calc_pll_clock_source c = base_limits();
  pll_settings ps{};
  ps.adjusted_pix_clk_100hz = 1485000;
  // A nonzero divider on entry is taken as fixed and the search keeps to it. Left at 0, as in the
  // test above, the divider is searched over the range of the limits.
  ps.pix_clk_post_divider = 6;
  ps.reference_divider = 4;
  on_board([&] { EXPECT_EQ(calculate_pixel_clock_pll_dividers(&c, &ps), 0xFFFFFFFFu); });
  EXPECT_EQ(ps.pix_clk_post_divider, 6u);
  EXPECT_EQ(ps.reference_divider, 4u);
  // 148.5 MHz x 6 x 4 / 100 MHz = 35.64
  EXPECT_EQ(ps.feedback_divider, 35u);
  EXPECT_EQ(ps.fract_feedback_divider, 640000u);
}

// One set of limits that leaves nothing to search. The pixel clock is in 100 Hz, the VCO and input
// limits in kHz.
struct SearchError {
  const char* name;
  u32 pixel_clock;
  u32 min_vco, max_vco;
  u32 min_input, max_input;
  const char* message;
};

class DceClkSrcSearchErrors : public DceClkSrcSearch, public ::testing::WithParamInterface<SearchError> {};

TEST_P(DceClkSrcSearchErrors, invalid_ranges_give_the_failure_result) {
  const SearchError e = GetParam();
  calc_pll_clock_source c = base_limits();
  c.min_vco_khz = e.min_vco;
  c.max_vco_khz = e.max_vco;
  c.min_pll_input_freq_khz = e.min_input;
  c.max_pll_input_freq_khz = e.max_input;
  pll_settings ps{};
  ps.adjusted_pix_clk_100hz = e.pixel_clock;
  u32 result = 0;
  const std::string board = on_board([&] { result = calculate_pixel_clock_pll_dividers(&c, &ps); });
  EXPECT_EQ(result, 0xFFFFFFFFu);
  EXPECT_NE(board.find(e.message), std::string::npos) << board;
  // The settings started at zero, so 0 shows that no feedback divider was stored on the way to the
  // error.
  EXPECT_EQ(ps.feedback_divider, 0u);
}

// The checks run in the order clock, post divider, reference divider, and the first failure is the
// one reported. In tight_vco the multiples of 148.5 MHz jump from 891 to 1039.5 MHz, so none falls
// between 1000 and 1010.
INSTANTIATE_TEST_SUITE_P(
    DceClkSrc, DceClkSrcSearchErrors,
    ::testing::Values(
        SearchError{"zero_clock", 0, 600000, 1200000, 1000, 100000,
                    "calculate_pixel_clock_pll_dividers Bad requested pixel clock"},
        // A VCO window no post divider reaches; the reference range is
        // invalid too, but the post divider is checked first.
        SearchError{"tight_vco", 1485000, 1000000, 1010000, 100000, 1000,
                    "calculate_pixel_clock_pll_dividers Post divider range is invalid"},
        SearchError{"reference_range", 1485000, 600000, 1200000, 200000, 150000,
                    "calculate_pixel_clock_pll_dividers Reference divider range is invalid"},
        // Zero input limits in a record built by hand: no division trap.
        SearchError{"zero_input_limits", 1485000, 600000, 1200000, 0, 0,
                    "calculate_pixel_clock_pll_dividers Reference divider range is invalid"}),
    [](const auto& info) { return info.param.name; });

TEST_F(DceClkSrcSearch, search_without_any_match_ends_instead_of_looping) {
  // A precision of one decimal leaves a feedback step of 10 MHz at
  // post = ref = 1: 145 MHz is 5 MHz off, above any tolerance.
  calc_pll_clock_source c = base_limits();
  c.fract_fb_divider_precision = 1;
  // One decimal of six means that the fraction moves in steps of 10^(6 - 1) = 100000 millionths.
  c.fract_fb_divider_precision_factor = 100000;
  pll_settings ps{};
  ps.adjusted_pix_clk_100hz = 1450000;
  // Presetting both dividers leaves a single candidate. Its VCO of 145 MHz is below the 600 MHz
  // limit, but a preset post divider is not held against the VCO window, so the message comes from
  // the search itself.
  ps.pix_clk_post_divider = 1;
  ps.reference_divider = 1;
  u32 result = 0;
  const std::string board = on_board([&] { result = calculate_pixel_clock_pll_dividers(&c, &ps); });
  EXPECT_EQ(result, 0xFFFFFFFFu);
  EXPECT_NE(board.find("No dividers within tolerance"), std::string::npos);
}

TEST_F(DceClkSrcSearch, a_lower_post_divider_wins_when_the_largest_misses) {
  // A 400 MHz reference with one-decimal feedback steps: at post 3 the
  // nearest clock is 146.67 MHz (6.7 MHz off, beyond any tolerance), at
  // post 2 140 MHz is exact.  The VCO window allows posts 2 and 3.
  calc_pll_clock_source c = base_limits();
  c.ref_freq_khz = 400000;
  c.fract_fb_divider_precision = 1;
  c.fract_fb_divider_precision_factor = 100000;
  c.min_vco_khz = 200000;
  // 140 MHz x 2 = 280 and x 3 = 420 lie inside 200 to 450 MHz; x 1 and x 4 lie outside.
  c.max_vco_khz = 450000;
  pll_settings ps{};
  ps.adjusted_pix_clk_100hz = 1400000;
  ps.reference_divider = 1;
  on_board([&] { EXPECT_EQ(calculate_pixel_clock_pll_dividers(&c, &ps), 0xFFFFFFFFu); });
  // The search starts at the largest post divider. At 3 it needs 420 / 400 = 1.05, which one
  // decimal turns into 1.1, so it goes down to 2, where 280 / 400 = 0.7 is exact.
  EXPECT_EQ(ps.pix_clk_post_divider, 2u);
  // A whole part of 0 is a valid result here: the multiplier 0.7 consists of its fraction alone.
  EXPECT_EQ(ps.feedback_divider, 0u);
  EXPECT_EQ(ps.fract_feedback_divider, 700000u);
  EXPECT_EQ(ps.calculated_pix_clk_100hz, 1400000u);
}

// ---- Search limits -----------------------------------------------------------------------

struct LimitCase {
  const char* name;
  // Number of decimals in the feedback fraction, and how many of them the search may use.
  u32 points, precision;
  u32 crystal;
  bool fw_valid;
  bool ok;
  const char* message;  // nullptr: none expected
};

class DceClkSrcLimits : public dctest::DcMachineTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DceClkSrcLimits, construct_checks_decimals_and_firmware) {
  const LimitCase t = GetParam();
  FakeBios bios;
  bios.base.fw_info_valid = t.fw_valid;
  bios.base.fw_info.crystal_frequency = t.crystal;
  // These two case names also act as switches, because the struct has no field for the input
  // limits. Renaming such a case would leave its limit nonzero and the construction would succeed.
  if (std::strcmp(t.name, "zero_min_input") == 0) bios.base.fw_info.min_input_pxl_clk_pll_frequency = 0;
  if (std::strcmp(t.name, "zero_max_input") == 0) bios.base.fw_info.max_input_pxl_clk_pll_frequency = 0;
  calc_pll_clock_source_init_data init{};
  init.bp = &bios.base;
  init.min_pix_clk_pll_post_divider = 1;
  init.max_pix_clk_pll_post_divider = 0x7F;
  init.min_pll_ref_divider = 1;
  init.max_pll_ref_divider = 0x3FF;
  init.num_fract_fb_divider_decimal_point = t.points;
  init.num_fract_fb_divider_decimal_point_precision = t.precision;
  calc_pll_clock_source c{};
  // Begins with the wrong answer, so that the call itself has to produce the right one.
  bool ok = !t.ok;
  const std::string board = on_board([&] { ok = calc_pll_construct(&c, &init); });
  EXPECT_EQ(ok, t.ok);
  if (t.message) EXPECT_NE(board.find(t.message), std::string::npos) << board;
  if (t.ok) {
    // The factors are computed again in plain loops: 10^points and 10^(points - precision). For
    // six_of_four that is 1000000 and 100.
    u32 f = 1, g = 1;
    for (u32 i = 0; i < t.points; ++i) f *= 10;
    for (u32 i = t.precision; i < t.points; ++i) g *= 10;
    EXPECT_EQ(c.fract_fb_divider_factor, f);
    EXPECT_EQ(c.fract_fb_divider_precision_factor, g);
    // The crystal frequency of the firmware becomes the PLL reference without conversion.
    EXPECT_EQ(c.ref_freq_khz, t.crystal);
    EXPECT_EQ(c.min_vco_khz, 600000u);
    EXPECT_EQ(c.max_pll_input_freq_khz, 100000u);
  }
}

// The number of decimals must be nonzero and no smaller than the precision. A precision of zero is
// caught separately and has its own message. Zero reference or input limits are refused as well,
// since the search divides by such values.
INSTANTIATE_TEST_SUITE_P(
    DceClkSrc, DceClkSrcLimits,
    ::testing::Values(LimitCase{"six_of_six", 6, 6, 100000, true, true, nullptr},
                      LimitCase{"six_of_four", 6, 4, 100000, true, true, nullptr},
                      LimitCase{"no_points", 0, 0, 100000, true, false, "The dec point num or precision is incorrect!"},
                      LimitCase{"precision_above_points", 3, 4, 100000, true, false,
                                "The dec point num or precision is incorrect!"},
                      LimitCase{"no_precision", 6, 0, 100000, true, false,
                                "Incorrect fract feedback divider precision num!"},
                      LimitCase{"firmware_invalid", 6, 6, 100000, false, false, nullptr},
                      LimitCase{"zero_crystal", 6, 6, 0, true, false, "The PLL reference or input limits are zero!"},
                      LimitCase{"zero_min_input", 6, 6, 100000, true, false,
                                "The PLL reference or input limits are zero!"},
                      LimitCase{"zero_max_input", 6, 6, 100000, true, false,
                                "The PLL reference or input limits are zero!"}),
    [](const auto& info) { return info.param.name; });

TEST_F(DceClkSrcSearch, input_overrides_replace_the_firmware_limits) {
  FakeBios bios;
  calc_pll_clock_source_init_data init{};
  init.bp = &bios.base;
  // A nonzero override takes the place of the firmware's limit. The cases above leave both
  // overrides at 0 and get the firmware values.
  init.min_override_input_pxl_clk_pll_freq_khz = 50000;
  init.max_override_input_pxl_clk_pll_freq_khz = 90000;
  init.num_fract_fb_divider_decimal_point = 6;
  init.num_fract_fb_divider_decimal_point_precision = 6;
  calc_pll_clock_source c{};
  on_board([&] { ASSERT_TRUE(calc_pll_construct(&c, &init)); });
  EXPECT_EQ(c.min_pll_input_freq_khz, 50000u);
  EXPECT_EQ(c.max_pll_input_freq_khz, 90000u);
  // Without a record to fill or a BIOS to ask, construction gives false instead of following the
  // null pointer.
  EXPECT_FALSE(calc_pll_construct(nullptr, &init));
  init.bp = nullptr;
  EXPECT_FALSE(calc_pll_construct(&c, &init));
}

// ---- A clock source on the register file ---------------------------------------------------

class DceClkSrc : public dceclk::DceBlockTest {
 protected:
  // Records the BIOS commands, both as names in call order and with their parameters. Its answers
  // can be set per test: results, presets from the adjustment and the spread-spectrum records.
  FakeBios bios;
  dce110_clk_src_regs cregs = dceclk::clk_src_regs(1);
  dce110_clk_src_shift shift = dceclk::clk_src_shift();
  dce110_clk_src_mask mask = dceclk::clk_src_mask();
  // Starts zeroed because TearDown releases its tables in every test, including those that do not
  // construct it.
  clock_source cs{};
  dc dcore{};
  clk_mgr clkm{};

  // Construction allocates the spread-spectrum tables, so they are given back here. A test that
  // constructs cs more than once has to release the earlier tables itself.
  void TearDown() override {
    machine.run_program([&] { dce110_clk_src_release_ss_tables(&cs); });
  }
  // Gives the result back instead of asserting, so that the caller's ASSERT ends the test itself
  // and not just this helper.
  bool construct110(clock_source_id id = CLOCK_SOURCE_ID_PLL1) {
    bool ok = false;
    machine.run_program([&] { ok = dce110_clk_src_construct(&cs, &ctx, &bios.base, id, &cregs, &shift, &mask); });
    return ok;
  }
  // Adds the display core and a DP reference of 600 MHz. For vertical blank alignment both the
  // hook and a nonzero frame time limit are set; the hook does nothing, its presence is what
  // counts. Passing false does not remove them again, so a test has to use false before true.
  void attach_dc(bool vblank_alignment) {
    ctx.dc = &dcore;
    dcore.clk_mgr = &clkm;
    clkm.dprefclk_khz = 600000;
    if (vblank_alignment) {
      dcore.hwss.enable_vblanks_synchronization = [](dc*, int, int, pipe_ctx**) {};
      dcore.config.vblank_alignment_max_frame_time_diff = 1;
    }
  }
  // Controller ids count from 1 and DTO registers from 0, so the default controller 2 uses DTO 1
  // in the programming tests.
  static pixel_clk_params request(signal_type s, u32 clk_100hz, dc_color_depth depth = COLOR_DEPTH_888) {
    pixel_clk_params p{};
    p.requested_pix_clk_100hz = clk_100hz;
    p.signal_type = s;
    p.color_depth = depth;
    p.controller_id = 2;
    p.pixel_encoding = PIXEL_ENCODING_RGB;
    p.encoder_object_id = 0x211E;  // type 2, enum 1, id 0x1E
    return p;
  }
};

TEST_F(DceClkSrc, invalid_request_leaves_the_settings_alone) {
  ASSERT_TRUE(construct110());
  pll_settings ps{};
  // A marker that the refused request must leave in place. The BIOS must not be asked either.
  ps.feedback_divider = 77;
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 0);
  u32 result = 0;
  const std::string board = on_board([&] { result = cs.funcs->get_pix_clk_dividers(&cs, &p, &ps); });
  EXPECT_EQ(result, 0xFFFFFFFFu);
  EXPECT_EQ(ps.feedback_divider, 77u);
  EXPECT_NE(board.find("dce110_get_pix_clk_dividers: Invalid parameters!!"), std::string::npos);
  EXPECT_TRUE(bios.adjust.empty());
  on_board([&] { EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, nullptr, &ps), 0xFFFFFFFFu); });
}

// Each case asks for 148.5 MHz. The struct separates the pixel clock kept in the settings, in 100
// Hz, from the clock sent to the BIOS for adjustment, in kHz.
struct TargetCase {
  const char* name;
  signal_type signal;
  dc_color_depth depth;
  dc_pixel_encoding encoding;
  u32 actual;      // 100 Hz
  u32 bios_khz;    // asked of the adjustment
};

class DceClkSrcTarget : public DceClkSrc, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DceClkSrcTarget, dce110_target_clock_by_signal_and_depth) {
  const TargetCase t = GetParam();
  ASSERT_TRUE(construct110());
  pixel_clk_params p = request(t.signal, 1485000, t.depth);
  p.pixel_encoding = t.encoding;
  // Set for each signal but used only by the DisplayPort ones, whose PLL runs at the symbol clock.
  // The other rows show that it is ignored for them.
  p.requested_sym_clk = 270000;
  pll_settings ps{};
  u32 result = 0;
  on_board([&] { result = cs.funcs->get_pix_clk_dividers(&cs, &p, &ps); });
  EXPECT_EQ(ps.actual_pix_clk_100hz, t.actual);
  ASSERT_EQ(bios.adjust.size(), 1u);
  EXPECT_EQ(bios.adjust[0].pixel_clock, t.bios_khz);
  EXPECT_EQ(bios.adjust[0].signal_type, t.signal);
  EXPECT_EQ(dal_graphics_object_id_to_uint(bios.adjust[0].encoder_object_id), 0x211Eu);
  // FakeBios hands the clock back unchanged, so the adjusted value is the requested one converted
  // from kHz to 100 Hz.
  EXPECT_EQ(ps.adjusted_pix_clk_100hz, t.bios_khz * 10);
}

// HDMI scales with the colour depth: 10 bpc by 5/4, 12 bpc by 3/2 and 16 bpc by 2, so 148.5 MHz
// becomes 185.625, 222.75 and 297 MHz. YCbCr 4:2:2 and DVI stay at the pixel clock. DisplayPort
// keeps the pixel clock as the actual one but asks for the symbol clock.
INSTANTIATE_TEST_SUITE_P(
    DceClkSrc, DceClkSrcTarget,
    ::testing::Values(
        TargetCase{"hdmi_8bpc", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 1485000, 148500},
        TargetCase{"hdmi_10bpc", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_101010, PIXEL_ENCODING_RGB, 1856250, 185625},
        TargetCase{"hdmi_12bpc", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, 2227500, 222750},
        TargetCase{"hdmi_16bpc", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_161616, PIXEL_ENCODING_RGB, 2970000, 297000},
        TargetCase{"hdmi_12bpc_422", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_121212, PIXEL_ENCODING_YCBCR422, 1485000,
                   148500},
        TargetCase{"dvi_12bpc", SIGNAL_TYPE_DVI_SINGLE_LINK, COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, 1485000, 148500},
        TargetCase{"dp_symbol_clock", SIGNAL_TYPE_DISPLAY_PORT, COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, 1485000,
                   270000},
        TargetCase{"edp_symbol_clock", SIGNAL_TYPE_EDP, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 1485000, 270000}),
    [](const auto& info) { return info.param.name; });

TEST_F(DceClkSrc, failed_adjustment_falls_back_to_the_request) {
  ASSERT_TRUE(construct110());
  bios.adjust_ok = false;
  pll_settings ps{};
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000, COLOR_DEPTH_121212);
  std::string board = on_board([&] { cs.funcs->get_pix_clk_dividers(&cs, &p, &ps); });
  EXPECT_NE(board.find("dce110_get_pix_clk_dividers_helper: Failed to adjust pixel clock!!"), std::string::npos);
  // The clock scaled for 12 bpc, 2227500, is dropped along with the failed adjustment; the
  // unscaled request is used.
  EXPECT_EQ(ps.actual_pix_clk_100hz, 1485000u);
  EXPECT_EQ(ps.calculated_pix_clk_100hz, 1485000u);
  p = request(SIGNAL_TYPE_DISPLAY_PORT_MST, 1485000);
  on_board([&] { cs.funcs->get_pix_clk_dividers(&cs, &p, &ps); });
  // For DisplayPort the fallback is a fixed 100 MHz, unrelated to the requested pixel clock, which
  // is still reported as the actual one.
  EXPECT_EQ(ps.adjusted_pix_clk_100hz, 1000000u);
  EXPECT_EQ(ps.actual_pix_clk_100hz, 1485000u);
}

TEST_F(DceClkSrc, adjusted_presets_reach_the_search) {
  ASSERT_TRUE(construct110());
  // Dividers chosen by the BIOS adjustment become presets of the search. 148.5 MHz x 6 x 4 / 100
  // MHz = 35.64, the same numbers as in the preset test of the bare search.
  bios.adjust_ref_div = 4;
  bios.adjust_post_div = 6;
  pll_settings ps{};
  pixel_clk_params p = request(SIGNAL_TYPE_DVI_SINGLE_LINK, 1485000);
  on_board([&] { EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, &p, &ps), 0xFFFFFFFFu); });
  EXPECT_EQ(ps.reference_divider, 4u);
  EXPECT_EQ(ps.pix_clk_post_divider, 6u);
  EXPECT_EQ(ps.feedback_divider, 35u);
  EXPECT_EQ(ps.fract_feedback_divider, 640000u);
}

TEST_F(DceClkSrc, external_and_dto_sources_use_the_external_clock) {
  // Neither source has a PLL to compute, so the search and the BIOS adjustment are skipped and the
  // result is 0.
  for (clock_source_id id : {CLOCK_SOURCE_ID_EXTERNAL, CLOCK_SOURCE_ID_DP_DTO}) {
    ASSERT_TRUE(construct110(id));
    pll_settings ps{};
    ps.feedback_divider = 9;
    pixel_clk_params p = request(SIGNAL_TYPE_DISPLAY_PORT, 1485000);
    on_board([&] { EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, &p, &ps), 0u); });
    // The external clock of 540000 kHz in units of 100 Hz.
    EXPECT_EQ(ps.adjusted_pix_clk_100hz, 5400000u);
    EXPECT_EQ(ps.calculated_pix_clk_100hz, 5400000u);
    EXPECT_EQ(ps.actual_pix_clk_100hz, 1485000u);
    EXPECT_EQ(ps.feedback_divider, 0u);  // cleared
    // The next round constructs into the same object, so its tables have to go first.
    machine.run_program([&] { dce110_clk_src_release_ss_tables(&cs); });
  }
  EXPECT_TRUE(bios.adjust.empty());
}

TEST_F(DceClkSrc, reference_divider_source_and_dp_spread_percentage) {
  bios.ss_tables[AS_SIGNAL_TYPE_DISPLAY_PORT] = {ss_record(0, 30, 100, 33000, 100000),
                                                  ss_record(0, 50, 100, 33000, 300000)};
  ASSERT_TRUE(construct110());
  // The source field decides whether the reference counts as external: 0 and 1 do not, 2 and 7 do.
  // The setting is read from the hardware on each request, so a poke between two calls is enough.
  struct {
    u32 src;
    bool external;
  } const rows[] = {{0, false}, {1, false}, {2, true}, {7, true}};
  for (const auto& row : rows) {
    // The extra 0x5 lies outside the source field and must not influence the decision.
    poke(cregs.PLL_CNTL, row.src << rc::PLL_REF_DIV_SRC.shift | 0x5);
    pll_settings ps{};
    pixel_clk_params p = request(SIGNAL_TYPE_DISPLAY_PORT, 1485000);
    p.requested_sym_clk = 162000;
    on_board([&] { cs.funcs->get_pix_clk_dividers(&cs, &p, &ps); });
    EXPECT_EQ(ps.use_external_clk, row.external) << row.src;
    // 162 MHz is above the first range: the second entry's 0.5 %.
    EXPECT_EQ(ps.ss_percentage, 50u);
  }
}

TEST_F(DceClkSrc, dce112_and_dcn3_requests_scale_hdmi_deep_colour) {
  // The request is an odd number so that the order of operations shows. DCE 11.2 divides first:
  // 1485001 / 4 = 371250, x 5 = 1856250. DCN 3.x multiplies first: 7425005 / 4 = 1856251. The same
  // happens at 12 bpc with 3/2, while doubling for 16 bpc loses nothing.
  struct Row {
    signal_type signal;
    dc_color_depth depth;
    u32 dce112, dcn3;
  } const rows[] = {
      {SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_888, 1485001, 1485001},
      {SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_101010, 1856250, 1856251},
      {SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_121212, 2227500, 2227501},
      {SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_161616, 2970002, 2970002},
      {SIGNAL_TYPE_DISPLAY_PORT, COLOR_DEPTH_121212, 1485001, 1485001},
  };
  clock_source c3{};
  machine.run_program([&] {
    ASSERT_TRUE(dce112_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL1, &cregs, &shift, &mask));
    ASSERT_TRUE(dcn3_clk_src_construct(&c3, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL1, &cregs, &shift, &mask));
  });
  for (const Row& r : rows) {
    pixel_clk_params p = request(r.signal, 1485001, r.depth);
    pll_settings a{}, b{};
    on_board([&] {
      EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, &p, &a), 0u);
      EXPECT_EQ(c3.funcs->get_pix_clk_dividers(&c3, &p, &b), 0u);
    });
    EXPECT_EQ(a.actual_pix_clk_100hz, r.dce112);
    EXPECT_EQ(a.adjusted_pix_clk_100hz, r.dce112);
    // DCE 11.2 reports the unscaled request as the calculated clock, whereas DCN 3.x reports the
    // scaled one.
    EXPECT_EQ(a.calculated_pix_clk_100hz, 1485001u);
    EXPECT_EQ(b.actual_pix_clk_100hz, r.dcn3);
    EXPECT_EQ(b.calculated_pix_clk_100hz, r.dcn3);
  }
  EXPECT_TRUE(bios.adjust.empty());
  // The external clock on DCE 11.2 answers the failure value; DCN 3.x has
  // no such case.
  cs.id = CLOCK_SOURCE_ID_EXTERNAL;
  c3.id = CLOCK_SOURCE_ID_EXTERNAL;
  pixel_clk_params p = request(SIGNAL_TYPE_DISPLAY_PORT, 1485000);
  pll_settings a{}, b{};
  on_board([&] {
    EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, &p, &a), 0xFFFFFFFFu);
    EXPECT_EQ(c3.funcs->get_pix_clk_dividers(&c3, &p, &b), 0u);
  });
  // The failure value does not mean that the settings are untouched: the external clock has been
  // stored.
  EXPECT_EQ(a.adjusted_pix_clk_100hz, 5400000u);
  EXPECT_EQ(b.adjusted_pix_clk_100hz, 1485000u);
  p.requested_pix_clk_100hz = 0;
  const std::string board = on_board([&] {
    EXPECT_EQ(cs.funcs->get_pix_clk_dividers(&cs, &p, &a), 0xFFFFFFFFu);
    EXPECT_EQ(c3.funcs->get_pix_clk_dividers(&c3, &p, &b), 0xFFFFFFFFu);
  });
  EXPECT_NE(board.find("dce112_get_pix_clk_dividers: Invalid parameters!!"), std::string::npos);
  EXPECT_NE(board.find("dcn3_get_pix_clk_dividers: Invalid parameters!!"), std::string::npos);
}

// ---- Spread-spectrum tables --------------------------------------------------------------

TEST_F(DceClkSrc, ss_tables_convert_skip_and_discard) {
  // The arguments are the type flags, the percentage, its divider, the modulation frequency in Hz
  // and the upper end of the clock range in kHz.
  bios.ss_tables[AS_SIGNAL_TYPE_HDMI] = {ss_record(BIOS_SS_CENTRE_SPREAD, 5, 100, 31500, 100000),
                                          ss_record(0, 7, 100, 31500, 200000),
                                          ss_record(BIOS_SS_EXTERNAL, 6, 100, 30000, 400000)};
  bios.ss_tables[AS_SIGNAL_TYPE_DISPLAY_PORT] = {ss_record(BIOS_SS_EXTERNAL | BIOS_SS_CENTRE_SPREAD, 375, 1000,
                                                           30000, 400000)};
  bios.ss_tables[AS_SIGNAL_TYPE_DVI] = {ss_record(0, 50, 100, 31500, 100000),
                                         ss_record(BIOS_SS_STEP_AND_DELAY_VALID, 50, 100, 31500, 200000)};
  bios.ss_tables[AS_SIGNAL_TYPE_LVDS] = {ss_record(0, 50, 100, 31500, 100000)};
  ASSERT_TRUE(construct110());
  // The count includes the rejected entry, so positions in this table match those of the BIOS
  // records.
  ASSERT_EQ(cs.hdmi_ss_params_cnt, 3u);
  EXPECT_EQ(cs.hdmi_ss_params[0].percentage, 5u);
  EXPECT_EQ(cs.hdmi_ss_params[0].percentage_divider, 100u);
  EXPECT_EQ(cs.hdmi_ss_params[0].flags.CENTER_SPREAD, 1u);
  EXPECT_EQ(cs.hdmi_ss_params[0].flags.EXTERNAL_SS, 0u);
  EXPECT_EQ(cs.hdmi_ss_params[0].modulation_freq_hz, 31500u);
  EXPECT_EQ(cs.hdmi_ss_params[0].freq_range_khz, 100000u);
  // 7 % is no HDMI spread: the entry stays zeroed, the table is kept.
  EXPECT_EQ(cs.hdmi_ss_params[1].percentage, 0u);
  EXPECT_EQ(cs.hdmi_ss_params[1].freq_range_khz, 0u);
  // 6 is still an HDMI spread.
  EXPECT_EQ(cs.hdmi_ss_params[2].percentage, 6u);
  EXPECT_EQ(cs.hdmi_ss_params[2].flags.EXTERNAL_SS, 1u);
  EXPECT_EQ(cs.hdmi_ss_params[2].flags.CENTER_SPREAD, 0u);
  // A divider of 1000 becomes 100 with the percentage divided by ten.
  ASSERT_EQ(cs.dp_ss_params_cnt, 1u);
  // 375 / 10 is 37 in whole numbers; the half is lost.
  EXPECT_EQ(cs.dp_ss_params[0].percentage, 37u);
  EXPECT_EQ(cs.dp_ss_params[0].percentage_divider, 100u);
  EXPECT_EQ(cs.dp_ss_params[0].flags.EXTERNAL_SS, 1u);
  EXPECT_EQ(cs.dp_ss_params[0].flags.CENTER_SPREAD, 1u);
  // A step-and-delay record discards the whole table.
  EXPECT_EQ(cs.dvi_ss_params_cnt, 0u);
  EXPECT_EQ(cs.dvi_ss_params, nullptr);
  EXPECT_EQ(cs.lvds_ss_params_cnt, 1u);
  EXPECT_NE(machine.board().find("Invalid ATOMROM SS Table!!!"), std::string::npos);
  EXPECT_NE(machine.board().find("for HDMI in ATOMROM info Table!!!"), std::string::npos);
}

TEST_F(DceClkSrc, failed_record_read_leaves_no_table) {
  bios.ss_tables[AS_SIGNAL_TYPE_DISPLAY_PORT] = {ss_record(0, 50, 100, 31500, 100000),
                                                  ss_record(0, 50, 100, 31500, 200000)};
  // Reading one of the two records fails. The table is dropped as a whole instead of being kept
  // half filled, and construction still succeeds, since spread spectrum is optional.
  bios.ss_info_fail_at = 1;
  ASSERT_TRUE(construct110());
  EXPECT_EQ(cs.dp_ss_params_cnt, 0u);
  EXPECT_EQ(cs.dp_ss_params, nullptr);
}

TEST_F(DceClkSrc, find_ss_data_by_signal_and_range) {
  bios.ss_tables[AS_SIGNAL_TYPE_DISPLAY_PORT] = {ss_record(0, 10, 100, 1, 100000), ss_record(0, 20, 100, 1, 300000)};
  bios.ss_tables[AS_SIGNAL_TYPE_HDMI] = {ss_record(0, 3, 100, 1, 200000)};
  bios.ss_tables[AS_SIGNAL_TYPE_DVI] = {ss_record(0, 4, 100, 1, 200000)};
  bios.ss_tables[AS_SIGNAL_TYPE_LVDS] = {ss_record(0, 5, 100, 1, 200000)};
  ASSERT_TRUE(construct110());
  // Each table has its own percentage, so the value tells which table and entry answered.
  struct Row {
    signal_type s;
    u32 khz;
    int percentage;  // -1: none
  } const rows[] = {
      {SIGNAL_TYPE_DISPLAY_PORT, 100000, 10}, {SIGNAL_TYPE_DISPLAY_PORT, 100001, 20},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, 300000, 20}, {SIGNAL_TYPE_EDP, 300001, -1},
      {SIGNAL_TYPE_VIRTUAL, 5, 10},           {SIGNAL_TYPE_HDMI_TYPE_A, 150000, 3},
      {SIGNAL_TYPE_DVI_SINGLE_LINK, 1, 4},    {SIGNAL_TYPE_DVI_DUAL_LINK, 200000, 4},
      {SIGNAL_TYPE_LVDS, 2, 5},               {SIGNAL_TYPE_RGB, 1, -1},
  };
  for (const Row& r : rows) {
    const spread_spectrum_data* d = clk_src_find_ss_data(&cs, r.s, r.khz);
    if (r.percentage < 0) {
      EXPECT_EQ(d, nullptr) << r.s;
    } else {
      ASSERT_NE(d, nullptr) << r.s;
      EXPECT_EQ(d->percentage, static_cast<u32>(r.percentage)) << r.s;
    }
  }
}

TEST_F(DceClkSrc, delta_sigma_amounts) {
  // The dividers of 148.5 MHz from the search test, 11.88 with a reference divider of 1.
  pll_settings ps{};
  ps.feedback_divider = 11;
  ps.fract_feedback_divider = 880000;
  ps.reference_freq = 100000;
  ps.reference_divider = 1;
  spread_spectrum_data ss{};
  ss.percentage = 250;  // 2.5 %
  ss.percentage_divider = 100;
  ss.modulation_freq_hz = 32000;
  delta_sigma_data d{};
  machine.run_program([&] { d = calculate_ss_delta_sigma(&ps, &ss); });
  // ss_amount = 11.88 x 2.5 / 100 = 0.297: feedback 0, x = 2.97,
  // nfrac 2, 0.97 x 65536 = 63569.92; modulation time
  // 1e8 / 32000 / 2 = 1562.5, size 0.297 / 1562.5 x 655360 = 124.57.
  EXPECT_EQ(d.feedback_amount, 0u);
  EXPECT_EQ(d.nfrac_amount, 2u);
  // The amounts are cut off, not rounded: 63569.92 gives 63569 and 124.57 gives 124.
  EXPECT_EQ(d.ds_frac_amount, 63569u);
  EXPECT_EQ(d.ds_frac_size, 124u);
  ss.flags.CENTER_SPREAD = 1;  // modulation time 781.25: size 249.14
  machine.run_program([&] { d = calculate_ss_delta_sigma(&ps, &ss); });
  EXPECT_EQ(d.ds_frac_size, 249u);
  ps.feedback_divider = 400;  // ss_amount 10.022: feedback 10, x 0.22
  ss.percentage = 260;         // 10.42288: x 4.2288, 0.2288 x 65536 = 14994.6
  machine.run_program([&] { d = calculate_ss_delta_sigma(&ps, &ss); });
  // 10.42288 splits into 10, the first decimal 4 and the remainder .2288. At 2.5 % the first
  // decimal of 10.022 would have been 0, so 2.6 % is the case in which all three parts are
  // nonzero.
  EXPECT_EQ(d.feedback_amount, 10u);
  EXPECT_EQ(d.nfrac_amount, 4u);
  EXPECT_EQ(d.ds_frac_amount, 14994u);
}

// ---- Programming -------------------------------------------------------------------------

TEST_F(DceClkSrc, dce110_hdmi_programs_pll_spread_and_resync) {
  // The range reaches to 400 MHz, so it covers the 222.75 MHz that 148.5 MHz becomes at 12 bpc.
  bios.ss_tables[AS_SIGNAL_TYPE_HDMI] = {ss_record(BIOS_SS_CENTRE_SPREAD, 5, 100, 32000, 400000)};
  ASSERT_TRUE(construct110());
  poke(cregs.RESYNC_CNTL, 0xFFFFFFFF);
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000, COLOR_DEPTH_121212);
  p.flags.ENABLE_SS = 1;
  pll_settings ps{};
  bool ok = false;
  on_board([&] {
    // The dividers have to be computed first: programming takes them, and the spread percentage,
    // from the settings.
    cs.funcs->get_pix_clk_dividers(&cs, &p, &ps);
    ok = cs.funcs->program_pix_clk(&cs, &p, &ps);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(ps.ss_percentage, 5u);
  // The order matters: spread spectrum is switched off before the PLL gets new dividers and on
  // again only after the clock is set.
  ASSERT_EQ(bios.calls, (std::vector<std::string>{"adjust_pixel_clock", "ss_off", "set_pixel_clock", "ss_on"}));
  EXPECT_EQ(bios.ss[0].first.pll_id, CLOCK_SOURCE_ID_PLL1);
  EXPECT_EQ(bios.ss[0].first.percentage, 0u);
  const bios_pixel_clock_params& b = bios.set_pixel_clock[0];
  EXPECT_EQ(b.controller_id, 2u);
  EXPECT_EQ(b.pll_id, CLOCK_SOURCE_ID_PLL1);
  EXPECT_EQ(b.signal_type, SIGNAL_TYPE_HDMI_TYPE_A);
  EXPECT_EQ(b.target_pixel_clock_100hz, 2227500u);
  EXPECT_EQ(b.feedback_divider, ps.feedback_divider);
  EXPECT_EQ(b.fractional_feedback_divider, ps.fract_feedback_divider);
  EXPECT_EQ(b.pixel_clock_post_divider, ps.pix_clk_post_divider);
  EXPECT_EQ(b.reference_divider, ps.reference_divider);
  // The BIOS counts colour depths from 0 for 8 bpc, so 12 bpc is 2.
  EXPECT_EQ(b.color_depth, 2u);
  EXPECT_EQ(b.flags, 0u);
  const bios_ss_params& s = bios.ss[1].first;
  EXPECT_EQ(s.percentage, 5u);
  EXPECT_EQ(s.flags, 0x5u);  // delta-sigma and centre
  // The expected amounts come from the function that delta_sigma_amounts checks by itself. What is
  // tested here is that each one lands in the right BIOS field.
  const delta_sigma_data want = calculate_ss_delta_sigma(&ps, &cs.hdmi_ss_params[0]);
  EXPECT_EQ(s.fractional_amount, want.ds_frac_amount);
  EXPECT_EQ(s.ds_frac.feedback_amount, want.feedback_amount);
  EXPECT_EQ(s.ds_frac.fraction_amount, want.nfrac_amount);
  EXPECT_EQ(s.ds_frac.fractional_size, want.ds_frac_size);
  // Resync: cleared, then 2 for 12 bpc; the rest of the register kept.
  const std::vector<u32> w = writes_to(cregs.RESYNC_CNTL);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], 0xFFFFFFFFu & ~rc::DCCG_DEEP_COLOR_CNTL1.mask);
  EXPECT_EQ(w[1], (0xFFFFFFFFu & ~rc::DCCG_DEEP_COLOR_CNTL1.mask) | 2u << rc::DCCG_DEEP_COLOR_CNTL1.shift);
}

TEST_F(DceClkSrc, dce110_programming_outcomes) {
  bios.ss_tables[AS_SIGNAL_TYPE_DVI] = {ss_record(0, 0, 100, 32000, 400000)};
  bios.ss_tables[AS_SIGNAL_TYPE_HDMI] = {ss_record(0, 5, 100, 32000, 400000)};
  ASSERT_TRUE(construct110());
  // The rows follow the sequence spread off, set clock, spread on, resync. A failing step ends it,
  // so the later steps must be missing from the calls and the resync count is 0.
  struct Row {
    const char* name;
    signal_type signal;
    dc_color_depth depth;
    bool ss;
    bool set_fails, ss_fails;
    // Set by hand, independent of the table. Spread is attempted only if this is nonzero; the
    // table entry must then have a percentage too, otherwise the result is false, as in
    // zero_percentage_entry.
    u32 ss_percentage;  // in the settings
    bool result;
    std::vector<std::string> calls;
    // DVI only clears the field, one write. HDMI clears it and then writes the depth, two writes
    // even at 8 bpc. DisplayPort leaves the register alone.
    int resync_writes;
  } const rows[] = {
      {"dp_no_ss_switch_no_resync", SIGNAL_TYPE_DISPLAY_PORT, COLOR_DEPTH_101010, false, false, false, 0, true,
       {"set_pixel_clock"}, 0},
      {"set_pixel_clock_fails", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_888, false, true, false, 0, false,
       {"ss_off", "set_pixel_clock"}, 0},
      {"zero_percentage_entry", SIGNAL_TYPE_DVI_SINGLE_LINK, COLOR_DEPTH_888, true, false, false, 50, false,
       {"ss_off", "set_pixel_clock"}, 0},
      {"no_percentage_in_settings", SIGNAL_TYPE_DVI_SINGLE_LINK, COLOR_DEPTH_888, true, false, false, 0, true,
       {"ss_off", "set_pixel_clock"}, 1},
      {"ss_command_fails", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_888, true, false, true, 50, false,
       {"ss_off", "set_pixel_clock", "ss_on"}, 0},
      {"hdmi_8bpc_resync", SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_888, false, false, false, 0, true,
       {"ss_off", "set_pixel_clock"}, 2},
  };
  for (const Row& r : rows) {
    // The logs collect over the rows, so each row starts with empty ones.
    bios.calls.clear();
    cgs.writes.clear();
    bios.set_pixel_clock_result = r.set_fails ? BP_RESULT_FAILURE : BP_RESULT_OK;
    bios.ss_result = r.ss_fails ? BP_RESULT_FAILURE : BP_RESULT_OK;
    pixel_clk_params p = request(r.signal, 1485000, r.depth);
    p.flags.ENABLE_SS = r.ss;
    pll_settings ps{};
    ps.actual_pix_clk_100hz = 1485000;
    ps.calculated_pix_clk_100hz = 1485000;
    ps.ss_percentage = r.ss_percentage;
    ps.feedback_divider = 10;
    ps.reference_divider = 1;
    ps.reference_freq = 100000;
    bool ok = !r.result;
    on_board([&] { ok = cs.funcs->program_pix_clk(&cs, &p, &ps); });
    EXPECT_EQ(ok, r.result) << r.name;
    EXPECT_EQ(bios.calls, r.calls) << r.name;
    EXPECT_EQ(static_cast<int>(writes_to(cregs.RESYNC_CNTL).size()), r.resync_writes) << r.name;
  }
  // DCE 11.2 and later never switch spread spectrum off first.
  ctx.dce_version = DCE_VERSION_11_2;
  bios.calls.clear();
  bios.set_pixel_clock_result = BP_RESULT_OK;
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000);
  pll_settings ps{};
  on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  EXPECT_EQ(bios.calls, (std::vector<std::string>{"set_pixel_clock"}));
}

TEST_F(DceClkSrc, dce110_external_reference_flag) {
  ASSERT_TRUE(construct110());
  pixel_clk_params p = request(SIGNAL_TYPE_DVI_SINGLE_LINK, 1485000, COLOR_DEPTH_161616);
  pll_settings ps{};
  ps.use_external_clk = true;
  on_board([&] { cs.funcs->program_pix_clk(&cs, &p, &ps); });
  ASSERT_EQ(bios.set_pixel_clock.size(), 1u);
  // The flag comes from the settings, where the divider request stored what it read in the PLL
  // control register.
  EXPECT_EQ(bios.set_pixel_clock[0].flags, BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC);
  EXPECT_EQ(bios.set_pixel_clock[0].color_depth, 3u);
}

TEST_F(DceClkSrc, dce112_flags_resync_and_dto) {
  machine.run_program([&] {
    ASSERT_TRUE(dce112_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL1, &cregs, &shift, &mask));
  });
  ctx.dce_version = DCE_VERSION_11_2;
  // Flag 0x40 stands for the internal reference and 0x80 for an external one; 0x20 is added for
  // YCbCr 4:2:0. The DTO source gets no flags whatever the request says. In the resync register
  // the depth is in bits 4 and 5 and the double rate in bit 8. DVI has both cleared, although its
  // 4:2:0 flag still goes to the BIOS.
  struct Row {
    const char* name;
    clock_source_id id;
    signal_type signal;
    dc_color_depth depth;
    bool external, yuv420;
    u8 flags;
    int resync;  // -1: not written
  } const rows[] = {
      {"hdmi_10bpc_xtal", CLOCK_SOURCE_ID_PLL1, SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_101010, false, false, 0x40,
       1 << 4},
      {"hdmi_16bpc_420_genlock", CLOCK_SOURCE_ID_PLL1, SIGNAL_TYPE_HDMI_TYPE_A, COLOR_DEPTH_161616, true, true,
       0x80 | 0x20, 3 << 4 | 1 << 8},
      {"dvi_clears_resync", CLOCK_SOURCE_ID_PLL1, SIGNAL_TYPE_DVI_SINGLE_LINK, COLOR_DEPTH_121212, false, true,
       0x40 | 0x20, 0},
      {"dto_no_flags_no_resync", CLOCK_SOURCE_ID_DP_DTO, SIGNAL_TYPE_DISPLAY_PORT, COLOR_DEPTH_888, true, true, 0,
       -1},
  };
  for (const Row& r : rows) {
    // Set directly, so one constructed object serves for PLL and DTO rows.
    cs.id = r.id;
    bios.set_pixel_clock.clear();
    cgs.writes.clear();
    // All twelve low bits are set, so the bits that are cleared and those that are kept can both
    // be seen.
    poke(cregs.PIXCLK_RESYNC_CNTL, 0xFFF);
    pixel_clk_params p = request(r.signal, 1485000, r.depth);
    p.flags.SUPPORT_YCBCR420 = r.yuv420;
    pll_settings ps{};
    ps.actual_pix_clk_100hz = 1234567;
    ps.use_external_clk = r.external;
    ps.feedback_divider = 9;
    on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)) << r.name; });
    ASSERT_EQ(bios.set_pixel_clock.size(), 1u) << r.name;
    const bios_pixel_clock_params& b = bios.set_pixel_clock[0];
    EXPECT_EQ(b.flags, r.flags) << r.name;
    EXPECT_EQ(b.target_pixel_clock_100hz, 1234567u) << r.name;
    EXPECT_EQ(b.feedback_divider, 0u) << r.name;  // the BIOS computes the dividers
    EXPECT_EQ(b.pll_id, static_cast<u32>(r.id)) << r.name;
    const std::vector<u32> w = writes_to(cregs.PIXCLK_RESYNC_CNTL);
    if (r.resync < 0) {
      EXPECT_TRUE(w.empty()) << r.name;
    } else {
      ASSERT_EQ(w.size(), 1u) << r.name;
      // 0x130 covers bits 4, 5 and 8. The first row thus gives 0xECF | 0x10 = 0xEDF. Both fields
      // go out in one write.
      EXPECT_EQ(w[0], (0xFFFu & ~0x130u) | static_cast<u32>(r.resync)) << r.name;
    }
  }
  // Without a double-rate field only the deep-colour field is written.
  mask.PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE = 0;
  cs.id = CLOCK_SOURCE_ID_PLL1;
  cgs.writes.clear();
  poke(cregs.PIXCLK_RESYNC_CNTL, 0xFFF);
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000, COLOR_DEPTH_121212);
  p.flags.SUPPORT_YCBCR420 = 1;
  pll_settings ps{};
  on_board([&] { cs.funcs->program_pix_clk(&cs, &p, &ps); });
  // 0xFCF | 0x20 = 0xFEF: only the two depth bits have changed.
  EXPECT_EQ(writes_to(cregs.PIXCLK_RESYNC_CNTL), (std::vector<u32>{(0xFFFu & ~0x30u) | 2u << 4}));
  // A failed BIOS command fails the programming.
  bios.set_pixel_clock_result = BP_RESULT_FAILURE;
  on_board([&] { EXPECT_FALSE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
}

TEST_F(DceClkSrc, dce112_fpga_programs_the_dto_only) {
  machine.run_program([&] {
    ASSERT_TRUE(dce112_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL1, &cregs, &shift, &mask));
  });
  // Under emulation there is no BIOS command to set a PLL. The DTO of the controller is programmed
  // instead, even for HDMI.
  ctx.dce_environment = 1;
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000);
  p.controller_id = 3;
  pll_settings ps{};
  ps.actual_pix_clk_100hz = 1485000;
  on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  EXPECT_TRUE(bios.calls.empty());
  // Controller 3 uses DTO 2. The phase is the actual pixel clock in 100 Hz, taken from the
  // settings and not from the request.
  EXPECT_EQ(peek(rc::dp_dto_phase(2)), 1485000u);
  EXPECT_EQ(peek(rc::dp_dto_modulo(2)), 7000000u);
  EXPECT_EQ(peek(rc::pixel_rate_cntl(2)), rc::DP_DTO0_ENABLE.mask);
  // A controller past the DTO registers is refused, nothing written.
  p.controller_id = 7;
  cgs.writes.clear();
  on_board([&] { EXPECT_FALSE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceClkSrc, dcn20_vblank_alignment_sets_the_modulo) {
  machine.run_program([&] {
    ASSERT_TRUE(dcn20_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL1, &cregs, &shift, &mask));
  });
  ctx.dce_version = DCN_VERSION_2_0;
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000);
  pll_settings ps{};
  attach_dc(false);
  on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  // Without alignment the modulo is left as it is; only the BIOS command runs.
  EXPECT_TRUE(writes_to(rc::dp_dto_modulo(1)).empty());
  attach_dc(true);
  bios.set_pixel_clock_result = BP_RESULT_FAILURE;  // true whatever the BIOS says
  on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  // The DP reference in Hz: 600000 kHz x 1000. Controller 2 uses DTO 1.
  EXPECT_EQ(writes_to(rc::dp_dto_modulo(1)), (std::vector<u32>{600000000u}));
}

TEST_F(DceClkSrc, dcn3_dp_dto_uses_the_optimised_rates) {
  machine.run_program([&] {
    ASSERT_TRUE(dcn3_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_DP_DTO, &cregs, &shift, &mask));
  });
  ctx.dce_version = DCN_VERSION_3_0;
  attach_dc(false);
  // Phase over modulo times the 600 MHz reference is the output clock. A row of the table
  // multiplies one side by 1001 and the other by 1000. The first case gives 148.5 / 1.001, about
  // 148.3516 MHz, and the second 27 x 1.001 = 27.027 MHz, neither of which is a whole number of
  // kHz.
  struct Row {
    u32 requested;
    u32 phase, modulo;
  } const rows[] = {
      {1483500, 148500000u, 600000u * 1001},  // 148.35 MHz: the 148500 row
      {270250, 27000u * 1001, 600000u * 1000},  // 27.025 MHz: the 27000 row
      {1485000, 148500000u, 600000u * 1000},  // no row: requested x 100
  };
  for (const Row& r : rows) {
    pixel_clk_params p = request(SIGNAL_TYPE_DISPLAY_PORT, r.requested);
    pll_settings ps{};
    cgs.writes.clear();
    on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
    EXPECT_EQ(peek(rc::dp_dto_phase(1)), r.phase) << r.requested;
    EXPECT_EQ(peek(rc::dp_dto_modulo(1)), r.modulo) << r.requested;
    EXPECT_EQ(peek(rc::pixel_rate_cntl(1)) & rc::DP_DTO0_ENABLE.mask, rc::DP_DTO0_ENABLE.mask);
  }
  // With a DP signal the DTO is the whole job; the BIOS takes no part.
  EXPECT_TRUE(bios.calls.empty());
  // Other signals go through the BIOS, true even when it fails.
  bios.set_pixel_clock_result = BP_RESULT_FAILURE;
  pixel_clk_params p = request(SIGNAL_TYPE_HDMI_TYPE_A, 1485000);
  pll_settings ps{};
  on_board([&] { EXPECT_TRUE(cs.funcs->program_pix_clk(&cs, &p, &ps)); });
  EXPECT_EQ(bios.calls, (std::vector<std::string>{"set_pixel_clock"}));
}

// The validation asks the clock source whether its DP DTO can give a
// request: phase over modulo of the DP reference, so at most the reference.
TEST_F(DceClkSrc, dcn3_dp_dto_gives_at_most_its_reference) {
  clock_source dcn20{};
  machine.run_program([&] {
    ASSERT_TRUE(dcn3_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_DP_DTO, &cregs, &shift, &mask));
    ASSERT_TRUE(dcn20_clk_src_construct(&dcn20, &ctx, &bios.base, CLOCK_SOURCE_ID_DP_DTO, &cregs, &shift, &mask));
  });
  attach_dc(false);
  // The bound is inclusive: 6000000 in 100 Hz equals 600000 kHz and is accepted, one step more is
  // not. An unknown reference of 0 gives true, since there is nothing to compare with. HDMI and
  // the DCN 2.0 source are outside the rule and give true as well.
  struct Row {
    const char* what;
    bool dcn3;
    signal_type signal;
    u32 requested;
    int dp_ref_khz;
    bool gives;
  } const rows[] = {
      {"the reference itself", true, SIGNAL_TYPE_DISPLAY_PORT, 6000000, 600000, true},
      {"100 Hz above it", true, SIGNAL_TYPE_DISPLAY_PORT, 6000001, 600000, false},
      {"938.35 MHz over 730 MHz", true, SIGNAL_TYPE_DISPLAY_PORT, 9383500, 730000, false},
      {"half of it, one ODM segment", true, SIGNAL_TYPE_DISPLAY_PORT, 4691750, 600000, true},
      {"MST", true, SIGNAL_TYPE_DISPLAY_PORT_MST, 9383500, 730000, false},
      {"eDP", true, SIGNAL_TYPE_EDP, 9383500, 730000, false},
      // The 1188 MHz row's ratio 1188000 x 1000 over 730000 x 1001.
      {"an optimised row above it", true, SIGNAL_TYPE_DISPLAY_PORT, 11868150, 730000, false},
      {"HDMI takes a PLL", true, SIGNAL_TYPE_HDMI_TYPE_A, 9383500, 600000, true},
      {"no reference known", true, SIGNAL_TYPE_DISPLAY_PORT, 9383500, 0, true},
      {"a DCN 2.0 source", false, SIGNAL_TYPE_DISPLAY_PORT, 9383500, 600000, true},
  };
  for (const Row& r : rows) {
    // The reference is read at each question, so changing it between rows needs no new clock
    // source.
    clkm.dprefclk_khz = r.dp_ref_khz;
    const pixel_clk_params p = request(r.signal, r.requested);
    int ref = -1;
    EXPECT_EQ(dcn3_dp_dto_can_give(r.dcn3 ? &cs : &dcn20, &p, &ref), r.gives) << r.what;
    // The caller also gets the reference that was compared, both when the clock can be given and
    // when it cannot.
    if (r.dcn3 && r.signal != SIGNAL_TYPE_HDMI_TYPE_A) EXPECT_EQ(ref, r.dp_ref_khz) << r.what;
  }
  // The output pointer may be left out. With no source and no request the answer is true, so that
  // a missing object does not make a mode invalid.
  EXPECT_TRUE(dcn3_dp_dto_can_give(nullptr, nullptr));
}

TEST_F(DceClkSrc, optimized_rate_rows_and_edges) {
  // The ranges include both ends: 25170 and 25180 match, 25169 and 25181 do not. 148500 itself has
  // no row because the plain ratio already gives it exactly.
  struct Row {
    u32 khz;
    int target;  // -1: none
  } const rows[] = {{25169, -1},     {25170, 25200},     {25180, 25200},   {25181, -1},    {59345, 59400},
                    {1186815, 1188000}, {27020, 27000}, {54060, 54000},  {108100, 108000}, {108111, -1},
                    {148500, -1}};
  for (const Row& r : rows) {
    const pixel_rate_range_table_entry* e = dcn3_find_optimized_rate(r.khz);
    if (r.target < 0) {
      EXPECT_EQ(e, nullptr) << r.khz;
    } else {
      ASSERT_NE(e, nullptr) << r.khz;
      EXPECT_EQ(e->target_pixel_rate_khz, static_cast<u32>(r.target)) << r.khz;
    }
  }
  // The two factors state the direction: 1001 over 1000 raises 27000 to 27027 kHz, while a row
  // such as 148500 uses them the other way round to lower its rate.
  EXPECT_EQ(dcn3_find_optimized_rate(27025)->mult_factor, 1001);
  EXPECT_EQ(dcn3_find_optimized_rate(27025)->div_factor, 1000);
}

TEST_F(DceClkSrc, dcn20_override_writes_in_order) {
  machine.run_program([&] {
    ASSERT_TRUE(dcn20_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_DP_DTO, &cregs, &shift, &mask));
  });
  ASSERT_NE(cs.funcs->override_dp_pix_clk, nullptr);
  // The enable bit starts set, next to a bit that is not the DTO's and has to be kept.
  poke(rc::pixel_rate_cntl(3), rc::DP_DTO0_ENABLE.mask | 0x1);
  on_board([&] { EXPECT_TRUE(cs.funcs->override_dp_pix_clk(&cs, 3, 1234, 5678)); });
  // The DTO is disabled first and enabled last, so it does not run on a new phase with an old
  // modulo. The final 0x11 is the enable bit 0x10 plus the kept 0x1. The index 3 selects the DTO
  // directly, without the offset that controller ids have.
  const std::vector<std::pair<u32, u32>> want = {{rc::pixel_rate_cntl(3), 0x1},
                                                 {rc::dp_dto_phase(3), 1234},
                                                 {rc::dp_dto_modulo(3), 5678},
                                                 {rc::pixel_rate_cntl(3), 0x11}};
  EXPECT_EQ(cgs.writes, want);
  // Index 6 is past the last DTO, as controller 7 was in the emulation test.
  on_board([&] { EXPECT_FALSE(cs.funcs->override_dp_pix_clk(&cs, 6, 1, 1)); });
  clock_source other{};
  machine.run_program([&] {
    ASSERT_TRUE(dce112_clk_src_construct(&other, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL0, &cregs, &shift, &mask));
  });
  EXPECT_EQ(other.funcs->override_dp_pix_clk, nullptr);
}

TEST_F(DceClkSrc, pixel_clock_read_back_from_the_dto) {
  machine.run_program([&] {
    ASSERT_TRUE(dcn20_clk_src_construct(&cs, &ctx, &bios.base, CLOCK_SOURCE_ID_DP_DTO, &cregs, &shift, &mask));
  });
  attach_dc(false);
  poke(rc::dp_dto_phase(0), 148500000);
  poke(rc::dp_dto_modulo(0), 600000000);
  unsigned int out = 0;
  on_board([&] { EXPECT_TRUE(cs.funcs->get_pixel_clk_frequency_100hz(&cs, 0, &out)); });
  // The phase is the pixel clock in Hz here, so 148500000 / 100 gives units of 100 Hz.
  EXPECT_EQ(out, 1485000u);
  attach_dc(true);
  clkm.dprefclk_khz = 600000;
  // With alignment the phase is not in Hz, and only its ratio to the modulo has a meaning. The DP
  // reference therefore enters the calculation.
  poke(rc::dp_dto_phase(0), 148500);
  poke(rc::dp_dto_modulo(0), 600000);
  on_board([&] { EXPECT_TRUE(cs.funcs->get_pixel_clk_frequency_100hz(&cs, 0, &out)); });
  EXPECT_EQ(out, 1485000u);  // 148500 x 600000 x 10 / 600000
  // A modulo of 0, as in a DTO that was not programmed, must not be divided by. The call succeeds
  // and reports 0.
  poke(rc::dp_dto_modulo(0), 0);
  on_board([&] { EXPECT_TRUE(cs.funcs->get_pixel_clk_frequency_100hz(&cs, 0, &out)); });
  EXPECT_EQ(out, 0u);
  // A PLL source has no DTO to read. The call gives false and the marker 99 stays.
  cs.id = CLOCK_SOURCE_ID_PLL0;
  out = 99;
  on_board([&] { EXPECT_FALSE(cs.funcs->get_pixel_clk_frequency_100hz(&cs, 0, &out)); });
  EXPECT_EQ(out, 99u);
}

TEST_F(DceClkSrc, power_down_keeps_dp_sources_running) {
  ASSERT_TRUE(construct110());
  // A source marked as a DP clock is left running, and the call still reports success without a
  // BIOS command.
  cs.dp_clk_src = true;
  on_board([&] { EXPECT_TRUE(cs.funcs->cs_power_down(&cs)); });
  EXPECT_TRUE(bios.calls.empty());
  cs.dp_clk_src = false;
  on_board([&] { EXPECT_TRUE(cs.funcs->cs_power_down(&cs)); });
  ASSERT_EQ(bios.set_pixel_clock.size(), 1u);
  EXPECT_EQ(bios.set_pixel_clock[0].pll_id, CLOCK_SOURCE_ID_PLL1);
  // Powering down is a set pixel clock command with controller 0 and clock 0. The force flag goes
  // with it, and a failure of the BIOS is passed on.
  EXPECT_EQ(bios.set_pixel_clock[0].controller_id, 0u);
  EXPECT_EQ(bios.set_pixel_clock[0].target_pixel_clock_100hz, 0u);
  EXPECT_EQ(bios.set_pixel_clock[0].flags, BP_PIXEL_CLOCK_FORCE_PROGRAMMING);
  bios.set_pixel_clock_result = BP_RESULT_FAILURE;
  on_board([&] { EXPECT_FALSE(cs.funcs->cs_power_down(&cs)); });
}

// ---- Constructors ------------------------------------------------------------------------

TEST_F(DceClkSrc, constructors_and_their_tables) {
  ASSERT_TRUE(construct110());
  EXPECT_EQ(cs.funcs, &dce110_clk_src_funcs);
  EXPECT_EQ(cs.ext_clk_khz, 540000u);
  EXPECT_EQ(cs.ref_freq_khz, 100000u);
  EXPECT_EQ(cs.calc_pll.max_pix_clock_pll_post_divider, 0x7Fu);
  EXPECT_EQ(cs.calc_pll.max_pll_ref_divider, 0x3FFu);
  // The HDMI search has a limits record of its own with an input range of 50 to 100 MHz, whereas
  // the general one keeps the firmware's lower limit of 1 MHz.
  EXPECT_EQ(cs.calc_pll_hdmi.min_pll_input_freq_khz, 50000u);
  EXPECT_EQ(cs.calc_pll_hdmi.max_pll_input_freq_khz, 100000u);
  EXPECT_EQ(cs.calc_pll.min_pll_input_freq_khz, 1000u);

  // The external clock stops before the spread-spectrum tables.
  bios.ss_tables[AS_SIGNAL_TYPE_DISPLAY_PORT] = {ss_record(0, 50, 100, 31500, 100000)};
  clock_source ext{};
  machine.run_program([&] {
    ASSERT_TRUE(dce110_clk_src_construct(&ext, &ctx, &bios.base, CLOCK_SOURCE_ID_EXTERNAL, &cregs, &shift, &mask));
  });
  EXPECT_EQ(ext.dp_ss_params_cnt, 0u);
  // A factor of 0 shows that the search limits were not built either. An external clock has no
  // dividers to look for.
  EXPECT_EQ(ext.calc_pll.fract_fb_divider_factor, 0u);

  // Without valid firmware information there are no limits to build from, so construction fails
  // and logs a line with the source file.
  bios.base.fw_info_valid = false;
  clock_source bad{};
  bool ok = true;
  std::string board = on_board([&] {
    ok = dce110_clk_src_construct(&bad, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL0, &cregs, &shift, &mask);
  });
  EXPECT_FALSE(ok);
  EXPECT_NE(board.find("dce_clock_source.cpp"), std::string::npos) << board;
  // The later generations share one constructor signature, which allows one loop for all of them.
  // DCN 3.01 and DCN 3.x use the same function table.
  struct Row {
    bool (*construct)(clock_source*, dc_context*, dc_bios*, clock_source_id, const dce110_clk_src_regs*,
                      const dce110_clk_src_shift*, const dce110_clk_src_mask*);
    const clock_source_funcs* table;
  } const rows[] = {{dce112_clk_src_construct, &dce112_clk_src_funcs},
                    {dcn20_clk_src_construct, &dcn20_clk_src_funcs},
                    {dcn301_clk_src_construct, &dcn3_clk_src_funcs},
                    {dcn3_clk_src_construct, &dcn3_clk_src_funcs}};
  for (const Row& r : rows) {
    clock_source c{};
    machine.run_program([&] { ok = r.construct(&c, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL0, &cregs, &shift, &mask); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.funcs, r.table);  // the table is installed either way
  }
  bios.base.fw_info_valid = true;
  for (const Row& r : rows) {
    clock_source c{};
    machine.run_program([&] { ok = r.construct(&c, &ctx, &bios.base, CLOCK_SOURCE_ID_PLL0, &cregs, &shift, &mask); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.ext_clk_khz, 540000u);
    // The BIOS still offers the DisplayPort record prepared above, but these constructors do not
    // read it. They also leave the PLL reference at 0, since the BIOS computes the dividers for
    // them.
    EXPECT_EQ(c.dp_ss_params_cnt, 0u);
    EXPECT_EQ(c.ref_freq_khz, 0u);
  }
}

}  // namespace dceclk_pll
