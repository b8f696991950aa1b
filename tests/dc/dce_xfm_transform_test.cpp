// The DCE transform on a register file: tap choice against the line
// buffer, the scaler set-up (line buffer, overscan, mode, ratios, phases,
// coefficient upload and its cache, viewport), the pixel storage depth,
// gamut remap, output CSC and the regamma curve, on DCE 11 pipe 1 unless a
// case needs another generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dcexfm_transform {

namespace d8 = orv::regs::dce8;
namespace d10 = orv::regs::dce10;
using orv::fixed31_32;
using orv::u32;

constexpr u32 kPipe = 1;
// Distance from a register's pipe 0 address to its copy on pipe 1 for the generation that SetUp
// selects. A test that calls use() with another generation or pipe has to add that one's own
// offset instead, as the DCE 6 and DCE 8 tests do with CRTC_OFFSETS[1].
constexpr u32 kOff = 0x200;  // DCE 11 pipe 1

fixed31_32 frac(long long n, long long d) { return orv::dc_fixpt_from_fraction(n, d); }

// Fixture that holds one transform block wired to the fake registers. The block is given the
// addresses of regs and ctx, so they have to live as long as xfm, and changing either one later
// changes what the block sees. Calls go through the block's function table, so a test runs
// whichever variant the selected generation installed.
class DceXfm : public dcexfm::Rig {
 protected:
  orv::dce_transform_registers regs{};
  orv::dce_transform xfm{};
  std::unique_ptr<orv::dc> core;

  void SetUp() override {
    // The base SetUp runs first because it hooks the fake register operations into ctx, and the
    // block built by use() works through that same ctx.
    Rig::SetUp();
    use(orv::DCE_VERSION_11_0, kPipe);
  }
  // Rebuilds xfm in place for another generation and pipe; the fake's register values and write
  // log are left as they were. A failed ASSERT leaves this function but not the test that called
  // it, so the caller would go on with the block built before.
  void use(orv::dce_version v, u32 pipe) {
    ctx.dce_version = v;
    ASSERT_TRUE(orv::dce_transform_get_registers(v, pipe, &regs));
    // The choice of constructor rests on the order of the version enumerators: those up to 6.4 get
    // the DCE 6 functions and later ones the common set.
    if (v <= orv::DCE_VERSION_6_4)
      orv::dce60_transform_construct(&xfm, &ctx, pipe, &regs, orv::dce_transform_get_shift(v),
                                     orv::dce_transform_get_mask(v));
    else
      orv::dce_transform_construct(&xfm, &ctx, pipe, &regs, orv::dce_transform_get_shift(v),
                                   orv::dce_transform_get_mask(v));
  }
  orv::transform* base() { return &xfm.base; }

  // A 4-tap RGB plane: 960x810 scaled to 1920x1080 on a 1920x1080 stream.
  static orv::scaler_data upscale() {
    orv::scaler_data d{};
    d.h_active = 1920;
    d.v_active = 1080;
    d.viewport = {16, 8, 960, 810};
    d.recout = {0, 0, 1920, 1080};
    // Ratios are source over destination, so a value below one enlarges: 960 / 1920 = 0.5 across
    // and 810 / 1080 = 0.75 down. They are stored apart from the rectangles, so a test that
    // changes recout keeps these ratios unless it sets them too.
    d.ratios.horz = d.ratios.horz_c = orv::dc_fixpt_half;
    d.ratios.vert = d.ratios.vert_c = frac(3, 4);
    d.taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false};
    d.format = orv::PIXEL_FORMAT_ARGB8888;
    d.lb_params.depth = orv::LB_PIXEL_DEPTH_30BPP;
    d.lb_params.alpha_en = true;
    return d;
  }
  // Discards the board's messages; tests that look for a trace or warning make the same call
  // inside on_board() instead.
  void set_scaler(const orv::scaler_data& d) { run([&] { base()->funcs->transform_set_scaler(base(), &d); }); }
};

// ---------------------------------------------------------------------------
// Tap choice.
// ---------------------------------------------------------------------------

TEST_F(DceXfm, line_buffer_lines_by_depth_and_width) {
  struct Case {
    int entries;
    orv::lb_pixel_depth depth;
    int width;
    int lines;
  };
  // The count is entries times pixels per entry, divided by the width and rounded down. With 144
  // bits an entry, 30 bpp fits 4 whole pixels, so 1712 * 4 = 6848 pixels, and 6848 / 3840 gives 1
  // line. At 24 bpp, 5124 * 6 = 30744, and 30744 / 1920 gives 16.
  const Case cases[] = {
      {1712, orv::LB_PIXEL_DEPTH_30BPP, 3840, 1},   // 4 pixels an entry
      {5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 16},  // 6 pixels an entry
      {1712, orv::LB_PIXEL_DEPTH_18BPP, 1920, 7},   // 8 pixels an entry
      {1712, orv::LB_PIXEL_DEPTH_36BPP, 1024, 6},   // 4 pixels an entry
  };
  for (const Case& c : cases) {
    xfm.lb_memory_size = c.entries;
    // Starts at a value that is no valid count, so a call that did not run would show up as a
    // mismatch.
    int lines = -1;
    run([&] { lines = orv::dce_transform_get_max_num_of_supported_lines(&xfm, c.depth, c.width); });
    EXPECT_EQ(lines, c.lines) << c.depth << " " << c.width;
  }
  int lines = -1;
  std::string board = on_board([&] {
    // The value 3 is none of the four depths the function handles; it has to answer 0 lines and
    // name itself on the board.
    lines = orv::dce_transform_get_max_num_of_supported_lines(&xfm, static_cast<orv::lb_pixel_depth>(3), 1920);
  });
  EXPECT_EQ(lines, 0);
  EXPECT_NE(board.find("[drm] dce_transform_get_max_num_of_supported_lines: Invalid LB pixel depth"),
            std::string::npos)
      << board;
  // A width of zero would be the divisor, so this pins down the outcome: 0 lines and exactly one
  // kernel warning.
  board = on_board([&] {
    lines = orv::dce_transform_get_max_num_of_supported_lines(&xfm, orv::LB_PIXEL_DEPTH_24BPP, 0);
  });
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

// Checks which tap counts the block picks when the caller leaves them at 0, which requests it
// keeps, and when it refuses. The rule behind the table is that a vertical filter needs fewer taps
// than the line buffer has lines, and that a scaled vertical direction needs at least two taps.
TEST_F(DceXfm, tap_choice_against_the_line_buffer) {
  const fixed31_32 one = orv::dc_fixpt_one;
  const fixed31_32 up = frac(3, 2);
  struct Case {
    const char* what;
    int entries;
    orv::lb_pixel_depth depth;
    int vp_width, recout_width;
    bool prescaler;
    // One horizontal ratio serves both luma and chroma, while the vertical ones are separate so
    // that a row can scale chroma alone.
    fixed31_32 h, v, vc;
    orv::scaling_taps in;
    bool ok;
    u32 h_taps, v_taps, h_taps_c, v_taps_c;
  };
  // Worked from 1712 entries at 24 bpp, which hold 10272 pixels: a width of 3424 gives 3 lines, so
  // the default of 4 vertical taps drops to 2; 2568 gives 4 lines and 3 taps; 5136 gives 2 lines,
  // which leaves 1 tap, and the call fails. A requested count is not lowered in this way: 3 taps
  // against 3 lines is refused outright. The zeros in refused rows are fillers that are not
  // compared.
  const Case cases[] = {
      {"3840 at 30 bpp holds one line: no vertical scaling", 1712, orv::LB_PIXEL_DEPTH_30BPP, 3840, 3840, true, one,
       up, up, {}, false, 0, 0, 0, 0},
      {"1920 at 24 bpp with 5124 entries", 5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 1920, true, up, up, up, {}, true,
       4, 4, 2, 2},
      {"1.0 across, 1.5 down, nothing requested", 5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 1920, true, one, up, up, {},
       true, 1, 4, 1, 2},
      {"requests are kept, chroma takes half", 5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 1920, true, up, up, up,
       {.v_taps = 6, .h_taps = 8, .v_taps_c = 0, .h_taps_c = 0, .integer_scaling = false}, true, 8, 6, 4, 3},
      {"three-tap requests give two chroma taps", 5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 1920, true, up, up, up,
       {.v_taps = 3, .h_taps = 3, .v_taps_c = 0, .h_taps_c = 0, .integer_scaling = false}, true, 3, 3, 2, 2},
      {"no more lines than requested taps", 1712, orv::LB_PIXEL_DEPTH_24BPP, 3424, 3424, true, up, up, up,
       {.v_taps = 3, .h_taps = 0, .v_taps_c = 0, .h_taps_c = 0, .integer_scaling = false}, false, 0, 0, 0, 0},
      {"three lines leave room for two taps", 1712, orv::LB_PIXEL_DEPTH_24BPP, 3424, 3424, true, up, up, up, {},
       true, 4, 2, 2, 2},
      {"four lines leave room for three taps", 1712, orv::LB_PIXEL_DEPTH_24BPP, 2568, 2568, true, up, up, up, {},
       true, 4, 3, 2, 2},
      {"two lines leave room for one tap", 1712, orv::LB_PIXEL_DEPTH_24BPP, 5136, 5136, true, up, up, up, {}, false,
       0, 0, 0, 0},
      {"a requested one-tap vertical scale is refused", 5124, orv::LB_PIXEL_DEPTH_24BPP, 1920, 1920, true, up, up,
       up, {.v_taps = 1, .h_taps = 0, .v_taps_c = 0, .h_taps_c = 0, .integer_scaling = false}, false, 0, 0, 0, 0},
      {"the pre-scaler counts the narrower recout", 1712, orv::LB_PIXEL_DEPTH_30BPP, 3840, 1920, true, up, up, up,
       {}, true, 4, 2, 2, 2},
      {"without the pre-scaler the viewport counts", 1712, orv::LB_PIXEL_DEPTH_30BPP, 3840, 1920, false, up, up, up,
       {}, false, 0, 0, 0, 0},
      {"chroma alone scaling with two lines", 1712, orv::LB_PIXEL_DEPTH_24BPP, 5136, 5136, true, one, one, up, {},
       false, 0, 0, 0, 0},
      {"chroma alone scaling with three lines", 1712, orv::LB_PIXEL_DEPTH_24BPP, 3424, 3424, true, one, one, up, {},
       true, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    xfm.lb_memory_size = c.entries;
    // With the pre-scaler on, the width that counts is the narrower of viewport and recout. For
    // 3840 shrunk to 1920 at 30 bpp that is 6848 / 1920 = 3 lines, enough for 2 taps; with it off,
    // 6848 / 3840 = 1 line and the plane is refused.
    xfm.prescaler_on = c.prescaler;
    orv::scaler_data d{};
    d.viewport.width = c.vp_width;
    d.recout.width = c.recout_width;
    d.lb_params.depth = c.depth;
    d.ratios = {.horz = c.h, .vert = c.v, .horz_c = c.h, .vert_c = c.vc};
    // Seeded with the opposite of the expected answer, so the check fails if the call leaves ok
    // untouched.
    bool ok = !c.ok;
    run([&] { ok = base()->funcs->transform_get_optimal_number_of_taps(base(), &d, &c.in); });
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok || !ok) continue;
    EXPECT_EQ(d.taps.h_taps, c.h_taps) << c.what;
    EXPECT_EQ(d.taps.v_taps, c.v_taps) << c.what;
    EXPECT_EQ(d.taps.h_taps_c, c.h_taps_c) << c.what;
    EXPECT_EQ(d.taps.v_taps_c, c.v_taps_c) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Scaler set-up.
// ---------------------------------------------------------------------------

TEST_F(DceXfm, scaled_plane_programs_line_buffer_borders_mode_ratios_phases_and_viewport) {
  orv::scaler_data d = upscale();
  // Moves and shrinks the output so that the four borders have different, non-zero sizes; swapped
  // fields would then be noticed. The expected ratios further down still come from the 0.5 and
  // 0.75 in the scaler data, not from this rectangle.
  d.recout = {100, 20, 1700, 1000};
  // Bits outside the coefficient memory's own field are set beforehand, to show that powering the
  // memory up and down is a read-modify-write that leaves its neighbours alone.
  fake.regs[d10::DCE11_mmDCFE_MEM_PWR_CTRL + kOff] = 0x12340000;
  fake.regs[d8::mmLB_DATA_FORMAT + kOff] = 0x7;  // depth and expansion kept
  set_scaler(d);

  const u32 lb = at(d8::mmLB_MEMORY_CTRL + kOff);
  EXPECT_EQ(XFM_FIELD(lb, LB_MEMORY_SIZE), 1712u);
  EXPECT_EQ(XFM_FIELD(lb, LB_MEMORY_CONFIG), 0u);
  EXPECT_EQ(writes_to(d8::mmSCL_OPTION_CONTROL + kOff), std::vector<u32>{0});
  // Right: 1920 - 100 - 1700; bottom: 1080 - 20 - 1000.
  const u32 lr = at(d8::mmEXT_OVERSCAN_LEFT_RIGHT + kOff), tb = at(d8::mmEXT_OVERSCAN_TOP_BOTTOM + kOff);
  EXPECT_EQ(XFM_FIELD(lr, EXT_OVERSCAN_LEFT), 100u);
  EXPECT_EQ(XFM_FIELD(lr, EXT_OVERSCAN_RIGHT), 120u);
  EXPECT_EQ(XFM_FIELD(tb, EXT_OVERSCAN_TOP), 20u);
  EXPECT_EQ(XFM_FIELD(tb, EXT_OVERSCAN_BOTTOM), 60u);
  EXPECT_EQ(writes_to(d8::mmSCL_BYPASS_CONTROL + kOff), std::vector<u32>{0});
  // The tap fields hold the count minus one, so 4 taps read back as 3.
  const u32 taps = at(d8::mmSCL_TAP_CONTROL + kOff);
  EXPECT_EQ(XFM_FIELD(taps, SCL_H_NUM_OF_TAPS), 3u);
  EXPECT_EQ(XFM_FIELD(taps, SCL_V_NUM_OF_TAPS), 3u);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_MODE + kOff), SCL_MODE), 1u);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_MODE + kOff), SCL_PSCL_EN), 1u);
  EXPECT_EQ(at(d8::mmSCL_CONTROL + kOff), d8::SCL_BOUNDARY_MODE_MASK);
  // 0.5 and 0.75 in u2.19, shifted by 5.
  EXPECT_EQ(at(d8::mmSCL_HORZ_FILTER_SCALE_RATIO + kOff), 0x800000u);
  // Worked for the vertical ratio: 0.75 * 2^19 = 0x60000, and shifting left by 5 gives 0xC00000.
  EXPECT_EQ(at(d8::mmSCL_VERT_FILTER_SCALE_RATIO + kOff), 0xC00000u);
  // (0.5 + 5) / 2 = 2.75 and (0.75 + 5) / 2 = 2.875.
  EXPECT_EQ(at(d8::mmSCL_HORZ_FILTER_INIT + kOff), (2u << 24) | 0xC00000u);
  // The whole part of the start phase sits from bit 24 up and the fraction fills the 24 bits
  // below: 2.875 is 2 << 24 plus 0.875 * 2^24 = 0xE00000.
  EXPECT_EQ(at(d8::mmSCL_VERT_FILTER_INIT + kOff), (2u << 24) | 0xE00000u);
  EXPECT_EQ(writes_to(d8::mmSCL_AUTOMATIC_MODE_CONTROL + kOff), std::vector<u32>{0});
  EXPECT_EQ(at(d8::mmVIEWPORT_START + kOff), (16u << 16) | 8u);
  EXPECT_EQ(at(d8::mmVIEWPORT_SIZE + kOff), (960u << 16) | 810u);
  EXPECT_EQ(at(d8::mmSCL_UPDATE + kOff), d8::SCL_COEF_UPDATE_COMPLETE_MASK);
  EXPECT_EQ(at(d8::mmLB_DATA_FORMAT + kOff), 0x7u | d8::LB_ALPHA_EN_MASK);
  // Both filter controls leave the hard-coded two-tap coefficients; the
  // coefficient memory is powered for the upload and given back as it was.
  EXPECT_EQ(writes_to(d8::mmSCL_VERT_FILTER_CONTROL + kOff), std::vector<u32>{0});
  EXPECT_EQ(writes_to(d8::mmSCL_HORZ_FILTER_CONTROL + kOff), std::vector<u32>{0});
  EXPECT_EQ(at(d10::DCE11_mmDCFE_MEM_PWR_CTRL + kOff), 0x12340000u);
  // Viewport before the update-complete flag, the alpha last.
  const auto order = write_order();
  // Gives the place of a register's first write in the collapsed order. A register that was not
  // written gets the length of the list and so sorts after the written ones.
  auto pos = [&](u32 r) { return std::find(order.begin(), order.end(), r) - order.begin(); };
  EXPECT_LT(pos(d8::mmVIEWPORT_SIZE + kOff), pos(d8::mmSCL_UPDATE + kOff));
  EXPECT_LT(pos(d8::mmSCL_UPDATE + kOff), pos(d8::mmLB_DATA_FORMAT + kOff));
  EXPECT_LT(pos(d8::mmLB_MEMORY_CTRL + kOff), pos(d8::mmEXT_OVERSCAN_LEFT_RIGHT + kOff));
}

TEST_F(DceXfm, coefficient_upload_walks_types_phases_and_tap_pairs) {
  orv::scaler_data d = upscale();
  // An odd tap count is chosen for the horizontal direction so that its last pair is half empty,
  // while the vertical direction keeps 4 taps and fills both of its pairs.
  d.taps.h_taps = 3;
  set_scaler(d);
  const auto sel = writes_to(d8::mmSCL_COEF_RAM_SELECT + kOff);
  const auto data = writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff);
  // Vertical (4 taps: 2 pairs) for types 0 and 4, horizontal (3 taps: 2
  // pairs) for types 2 and 5, 9 phases each.
  ASSERT_EQ(sel.size(), 4u * 9 * 2);
  ASSERT_EQ(data.size(), sel.size());
  // The order in which the filter types are uploaded, which is not numeric: both vertical types
  // come first, then both horizontal ones.
  const u32 types[4] = {0, 4, 2, 5};
  for (int t = 0; t < 4; ++t) {
    for (int phase = 0; phase < 9; ++phase) {
      for (int pair = 0; pair < 2; ++pair) {
        // Flattens type, phase and pair into the position in the write log. For the third type (t
        // = 2), phase 1, pair 0 this is (2 * 9 + 1) * 2 + 0 = 38.
        const size_t i = (t * 9 + phase) * 2 + pair;
        EXPECT_EQ(XFM_FIELD(sel[i], SCL_C_RAM_FILTER_TYPE), types[t]) << i;
        EXPECT_EQ(XFM_FIELD(sel[i], SCL_C_RAM_PHASE), static_cast<u32>(phase)) << i;
        EXPECT_EQ(XFM_FIELD(sel[i], SCL_C_RAM_TAP_PAIR_IDX), static_cast<u32>(pair)) << i;
        // Both enable bits are expected on every word, including the one whose odd half is mere
        // padding for a 3-tap filter.
        EXPECT_EQ(data[i] & (d8::SCL_C_RAM_EVEN_TAP_COEF_EN_MASK | d8::SCL_C_RAM_ODD_TAP_COEF_EN_MASK),
                  d8::SCL_C_RAM_EVEN_TAP_COEF_EN_MASK | d8::SCL_C_RAM_ODD_TAP_COEF_EN_MASK);
      }
    }
  }
  // The 3-tap rows go out as pairs (0, 1) and (2, 0).
  const orv::u16* h = orv::get_filter_3tap_16p(d.ratios.horz);
  const orv::u16* v = orv::get_filter_4tap_16p(d.ratios.vert);
  for (int phase = 0; phase < 9; ++phase) {
    // The horizontal rows start after the two vertical passes of 9 phases, so phase 0 is found at
    // words 36 and 37.
    const size_t i = (2 * 9 + phase) * 2;
    EXPECT_EQ(XFM_FIELD(data[i], SCL_C_RAM_EVEN_TAP_COEF), h[3 * phase]);
    EXPECT_EQ(XFM_FIELD(data[i], SCL_C_RAM_ODD_TAP_COEF), h[3 * phase + 1]);
    EXPECT_EQ(XFM_FIELD(data[i + 1], SCL_C_RAM_EVEN_TAP_COEF), h[3 * phase + 2]);
    // A 3-tap row has no fourth coefficient. The slot has to be filled with 0 rather than with the
    // next value in the table, which belongs to the following phase.
    EXPECT_EQ(XFM_FIELD(data[i + 1], SCL_C_RAM_ODD_TAP_COEF), 0u);
    const size_t j = phase * 2;
    EXPECT_EQ(XFM_FIELD(data[j + 1], SCL_C_RAM_EVEN_TAP_COEF), v[4 * phase + 2]);
    EXPECT_EQ(XFM_FIELD(data[j + 1], SCL_C_RAM_ODD_TAP_COEF), v[4 * phase + 3]);
  }
}

// The block remembers which filter tables it loaded last and skips the upload while they stay the
// same. Three follow-up calls are compared: one that changes just the viewport, one whose ratio
// selects another table, and one after a reset. Clearing the write log between them matters, since
// the fake keeps register values and at() would still return those of an earlier call.
TEST_F(DceXfm, unchanged_tables_are_not_loaded_again_until_reset) {
  orv::scaler_data d = upscale();
  set_scaler(d);
  fake.writes.clear();
  d.viewport.x = 32;
  set_scaler(d);
  EXPECT_TRUE(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff).empty());
  EXPECT_TRUE(writes_to(d8::mmSCL_UPDATE + kOff).empty());
  EXPECT_TRUE(writes_to(d8::mmSCL_VERT_FILTER_CONTROL + kOff).empty());
  EXPECT_EQ(XFM_FIELD(at(d8::mmVIEWPORT_START + kOff), VIEWPORT_X_START), 32u);

  // Another ratio band loads both directions again, without the filter
  // controls (a table is loaded).
  fake.writes.clear();
  // Only the vertical ratio changes, yet the full 4 * 9 * 2 = 72 words are expected: a change in
  // one direction reloads both.
  d.ratios.vert = frac(3, 2);
  set_scaler(d);
  EXPECT_EQ(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff).size(), 72u);
  EXPECT_TRUE(writes_to(d8::mmSCL_VERT_FILTER_CONTROL + kOff).empty());
  EXPECT_EQ(writes_to(d8::mmSCL_UPDATE + kOff).size(), 1u);

  fake.writes.clear();
  // Reset makes the block forget its loaded tables. The same scaler data then counts as a first
  // load, with the full upload and the two filter controls written once more.
  run([&] { base()->funcs->transform_reset(base()); });
  set_scaler(d);
  EXPECT_EQ(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff).size(), 72u);
  EXPECT_EQ(writes_to(d8::mmSCL_VERT_FILTER_CONTROL + kOff).size(), 1u);
  EXPECT_EQ(writes_to(d8::mmSCL_HORZ_FILTER_CONTROL + kOff).size(), 1u);
}

TEST_F(DceXfm, one_to_one_plane_bypasses_the_scaler) {
  orv::scaler_data d = upscale();
  // The chroma ratios keep their scaled values from upscale(), and the plane still has to bypass
  // the scaler on unit luma ratios and single taps.
  d.ratios.horz = d.ratios.vert = orv::dc_fixpt_one;
  d.taps = {.v_taps = 1, .h_taps = 1, .v_taps_c = 1, .h_taps_c = 1, .integer_scaling = false};
  // Starts the mode register at a non-zero value, so reading 0 afterwards proves that the block
  // cleared it.
  fake.regs[d8::mmSCL_MODE + kOff] = 0x11;
  set_scaler(d);
  EXPECT_EQ(at(d8::mmSCL_MODE + kOff), 0u);
  EXPECT_TRUE(writes_to(d8::mmSCL_TAP_CONTROL + kOff).empty());
  EXPECT_TRUE(writes_to(d8::mmSCL_HORZ_FILTER_SCALE_RATIO + kOff).empty());
  EXPECT_TRUE(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff).empty());
  EXPECT_TRUE(writes_to(d8::mmSCL_UPDATE + kOff).empty());
  // The bypass skips the scaler's own registers but not the viewport, which is still needed to
  // tell which part of the surface to fetch.
  EXPECT_FALSE(writes_to(d8::mmVIEWPORT_SIZE + kOff).empty());
}

TEST_F(DceXfm, video_format_scales_in_ycbcr_mode) {
  orv::scaler_data d = upscale();
  d.format = orv::PIXEL_FORMAT_420BPP8;
  set_scaler(d);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_MODE + kOff), SCL_MODE), 2u);
  // The second call on the same block shows that the mode follows the format in both directions,
  // and that floating-point RGB counts as RGB.
  d.format = orv::PIXEL_FORMAT_FP16;
  set_scaler(d);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_MODE + kOff), SCL_MODE), 1u);
}

TEST_F(DceXfm, overscan_debug_border_and_negative_borders) {
  // The debug options are read through ctx.dc, which the other tests leave null. The fixture owns
  // the object, so the raw pointer in ctx stays valid until the end of the test.
  core = std::make_unique<orv::dc>();
  ctx.dc = core.get();
  struct Case {
    bool visual_confirm;
    orv::rect recout;
    u32 right, bottom;
    bool trace;
  };
  // Visual confirm adds 2 to the right and bottom borders, and clamping to 0 comes after that
  // addition. In the third row the right border is 1920 - 10 - 1920 = -10, which is written as 0
  // and traced; in the last row the bottom one is 1080 - 1090 + 2 = -8, while the right one keeps
  // its 2.
  const Case cases[] = {
      {true, {0, 0, 1920, 1080}, 2, 2, false},
      {false, {0, 0, 1920, 1080}, 0, 0, false},
      {false, {10, 0, 1920, 1080}, 0, 0, true},  // past the right edge
      {true, {0, 0, 1920, 1090}, 2, 0, true},    // 1080 - 1090 + 2 < 0
  };
  for (const Case& c : cases) {
    core->debug.visual_confirm = c.visual_confirm ? orv::VISUAL_CONFIRM_SURFACE : orv::VISUAL_CONFIRM_DISABLE;
    orv::scaler_data d = upscale();
    d.recout = c.recout;
    std::string board = on_board([&] { base()->funcs->transform_set_scaler(base(), &d); });
    EXPECT_EQ(XFM_FIELD(at(d8::mmEXT_OVERSCAN_LEFT_RIGHT + kOff), EXT_OVERSCAN_RIGHT), c.right);
    EXPECT_EQ(XFM_FIELD(at(d8::mmEXT_OVERSCAN_TOP_BOTTOM + kOff), EXT_OVERSCAN_BOTTOM), c.bottom);
    EXPECT_EQ(board.find("program_overscan():") != std::string::npos, c.trace) << board;
  }
}

TEST_F(DceXfm, coefficient_memory_that_never_powers_is_reported_and_loaded) {
  // The status field reads non-zero on each poll, which the block takes to mean that the memory is
  // not yet powered.
  fake.answer[d10::DCE11_mmDCFE_MEM_PWR_STATUS + kOff] = [](u32) { return d8::SCL_COEFF_MEM_PWR_STATE_MASK; };
  orv::scaler_data d = upscale();
  std::string board = on_board([&] { base()->funcs->transform_set_scaler(base(), &d); });
  // Four timeouts match the four filter types uploaded. A timeout does not abort the load, so the
  // 72 words still have to arrive.
  EXPECT_EQ(dctest::count_of(board, "REG_WAIT timeout 1us * 10 tries"), 4) << board;
  EXPECT_EQ(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + kOff).size(), 72u);
}

TEST_F(DceXfm, dce8_loads_coefficients_without_memory_power) {
  use(orv::DCE_VERSION_8_0, 1);
  const u32 o = d8::CRTC_OFFSETS[1];
  orv::scaler_data d = upscale();
  // Bits that the selected generation has no field for must survive, so the mode is changed by
  // read-modify-write: the preset bit stays and the RGB mode 1 is added.
  fake.regs[d8::mmSCL_MODE + o] = d8::SCL_PSCL_EN_MASK;  // not a DCE 8 field: kept
  set_scaler(d);
  EXPECT_TRUE(writes_to(d8::mmDCFE_MEM_PWR_CTRL + o).empty());
  EXPECT_EQ(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + o).size(), 72u);
  EXPECT_EQ(at(d8::mmSCL_MODE + o), d8::SCL_PSCL_EN_MASK | 1u);
}

TEST_F(DceXfm, dce6_scaler_runs_inside_the_update_lock) {
  use(orv::DCE_VERSION_6_0, 1);
  namespace d6 = orv::regs::dce6;
  const u32 o = d8::CRTC_OFFSETS[1];
  orv::scaler_data d = upscale();
  set_scaler(d);
  // The first and last entries of the write log are the lock and its release, so the rest of the
  // set-up lies between them.
  EXPECT_EQ(fake.writes.front(), std::make_pair(d8::mmSCL_UPDATE + o, d6::SCL_UPDATE_LOCK));
  EXPECT_EQ(fake.writes.back(), std::make_pair(d8::mmSCL_UPDATE + o, 0u));
  EXPECT_EQ(writes_to(d6::mmLB_MEMORY_CTRL + o), std::vector<u32>{0});
  EXPECT_EQ(at(d6::mmLB_MEMORY_SIZE + o), 1712u);
  EXPECT_EQ(at(d6::mmSCL_SCALER_ENABLE + o), 1u);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_TAP_CONTROL + o), SCL_H_NUM_OF_TAPS), 3u);
  EXPECT_EQ(XFM_FIELD(at(d8::mmSCL_TAP_CONTROL + o), SCL_V_NUM_OF_TAPS), 3u);
  // The horizontal start phase is 1.0 here, although the same ratio of 0.5 with 4 taps gives 2.75
  // on DCE 11. The vertical one is worked out as there: (0.75 + 5) / 2 = 2.875.
  EXPECT_EQ(at(d8::mmSCL_HORZ_FILTER_INIT + o), 1u << 24);
  EXPECT_EQ(at(d8::mmSCL_VERT_FILTER_INIT + o), (2u << 24) | 0xE00000u);
  EXPECT_EQ(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + o).size(), 72u);
  EXPECT_TRUE(writes_to(d8::mmLB_DATA_FORMAT + o).empty());  // no alpha step
  EXPECT_TRUE(writes_to(d8::mmDCFE_MEM_PWR_CTRL + o).empty());

  fake.writes.clear();
  // The ratios still ask for scaling; dropping to one tap in both directions is enough to turn the
  // DCE 6 scaler off.
  d.taps = {.v_taps = 1, .h_taps = 1, .v_taps_c = 1, .h_taps_c = 1, .integer_scaling = false};
  set_scaler(d);
  for (u32 r : {d6::mmSCL_SCALER_ENABLE, d8::mmSCL_TAP_CONTROL, d8::mmSCL_AUTOMATIC_MODE_CONTROL,
                d8::mmSCL_OPTION_CONTROL})
    EXPECT_EQ(writes_to(r + o), std::vector<u32>{0}) << std::hex << r;
  EXPECT_TRUE(writes_to(d8::mmSCL_COEF_RAM_TAP_DATA + o).empty());
}

// ---------------------------------------------------------------------------
// Pixel storage depth.
// ---------------------------------------------------------------------------

TEST_F(DceXfm, storage_depth_sets_denormalisation_clamps_and_line_buffer_depth) {
  struct Case {
    // Held as a plain int because the last row uses a value that is not one of the enumerators.
    int depth;
    u32 denorm, lb_depth, expansion, clamp_max;
    bool invalid;
  };
  // The upper clamp is the component's largest value moved to the top of 14 bits: 18 bpp has 6
  // bits each, 0x3F << 8 = 0x3F00, and 30 bpp has 10 bits, 0x3FF << 4 = 0x3FF0. The depth of 16 is
  // unknown, so it falls back to the 30 bpp settings. It also lies outside the supported mask of
  // 0xF, hence the second message.
  const Case cases[] = {
      {orv::LB_PIXEL_DEPTH_18BPP, 1, 2, 1, 0x3F00, false}, {orv::LB_PIXEL_DEPTH_24BPP, 0, 1, 1, 0x3FC0, false},
      {orv::LB_PIXEL_DEPTH_30BPP, 3, 0, 1, 0x3FF0, false}, {orv::LB_PIXEL_DEPTH_36BPP, 5, 3, 0, 0x3FFC, false},
      {16, 3, 0, 1, 0x3FF0, true},
  };
  for (const Case& c : cases) {
    // Resets the register to the alpha bit alone for each row. Depth and expansion left by the
    // previous row are gone, and the alpha bit has to outlive the update.
    fake.regs[d8::mmLB_DATA_FORMAT + kOff] = d8::LB_ALPHA_EN_MASK;
    orv::bit_depth_reduction_params bd{};
    std::string board = on_board([&] {
      base()->funcs->transform_set_pixel_storage_depth(base(), static_cast<orv::lb_pixel_depth>(c.depth), &bd);
    });
    EXPECT_EQ(at(d8::mmDENORM_CONTROL + kOff), c.denorm) << c.depth;
    const u32 lb = at(d8::mmLB_DATA_FORMAT + kOff);
    EXPECT_EQ(XFM_FIELD(lb, LB_PIXEL_DEPTH), c.lb_depth) << c.depth;
    EXPECT_EQ(XFM_FIELD(lb, LB_PIXEL_EXPAN_MODE), c.expansion) << c.depth;
    EXPECT_EQ(XFM_FIELD(lb, LB_ALPHA_EN), 1u) << c.depth;
    for (u32 r : {d8::mmOUT_CLAMP_CONTROL_R_CR, d8::mmOUT_CLAMP_CONTROL_G_Y, d8::mmOUT_CLAMP_CONTROL_B_CB})
      EXPECT_EQ(at(r + kOff), c.clamp_max) << c.depth;  // lower bound 0
    EXPECT_EQ(board.find("The pixel depth 16 is not valid, set COLOR_DEPTH_101010 instead.") != std::string::npos,
              c.invalid)
        << board;
    EXPECT_EQ(board.find("dce_transform_set_pixel_storage_depth: Capability not supported") != std::string::npos,
              c.invalid)
        << board;
  }
}

TEST_F(DceXfm, bit_depth_reduction_picks_rounding_and_dither) {
  struct Case {
    const char* what;
    bool truncate;
    u32 depth, mode;
    bool dither;
    u32 round;      // the whole round control
    u32 dither_en;  // spatial dither enable
    bool trace;
  };
  // Truncation wins over dithering: the first row asks for both and gets no dither. Truncation
  // mode 1 adds 8 to the round control, as in 4 | 8 for depth 0, but has no effect when truncation
  // is off, as the dither row shows. Depth 3 has no setting, so it leaves a trace and a round
  // control of 0.
  const Case cases[] = {
      {"truncate depth 0", true, 0, 1, true, 4u | 8u, 0, false},
      {"truncate depth 1", true, 1, 0, false, 4u, 0, false},
      {"truncate depth 2", true, 2, 1, false, 2u | 8u, 0, false},
      {"truncate depth 3", true, 3, 0, false, 0u, 0, true},
      {"dither without truncation", false, 2, 1, true, 0u, 1, false},
      {"neither", false, 0, 0, false, 0u, 0, false},
  };
  for (const Case& c : cases) {
    orv::bit_depth_reduction_params bd{};
    bd.flags.TRUNCATE_ENABLED = c.truncate;
    bd.flags.TRUNCATE_DEPTH = c.depth;
    bd.flags.TRUNCATE_MODE = c.mode;
    bd.flags.SPATIAL_DITHER_ENABLED = c.dither;
    // Two of the three random flags are set in all rows. They have to reach the register even
    // where dithering ends up disabled, while the RGB flag has to stay 0.
    bd.flags.FRAME_RANDOM = 1;
    bd.flags.HIGHPASS_RANDOM = 1;
    std::string board = on_board(
        [&] { base()->funcs->transform_set_pixel_storage_depth(base(), orv::LB_PIXEL_DEPTH_24BPP, &bd); });
    EXPECT_EQ(at(d8::mmOUT_ROUND_CONTROL + kOff), c.round) << c.what;
    const u32 dc = at(d8::mmDCP_SPATIAL_DITHER_CNTL + kOff);
    EXPECT_EQ(XFM_FIELD(dc, DCP_SPATIAL_DITHER_EN), c.dither_en) << c.what;
    EXPECT_EQ(XFM_FIELD(dc, DCP_SPATIAL_DITHER_MODE), 1u) << c.what;
    EXPECT_EQ(XFM_FIELD(dc, DCP_SPATIAL_DITHER_DEPTH), 0u) << c.what;
    EXPECT_EQ(XFM_FIELD(dc, DCP_FRAME_RANDOM_ENABLE), 1u) << c.what;
    EXPECT_EQ(XFM_FIELD(dc, DCP_HIGHPASS_RANDOM_ENABLE), 1u) << c.what;
    EXPECT_EQ(XFM_FIELD(dc, DCP_RGB_RANDOM_ENABLE), 0u) << c.what;
    EXPECT_EQ(board.find("program_bit_depth_reduction():") != std::string::npos, c.trace) << board;
  }
}

TEST_F(DceXfm, dce6_storage_depth_has_no_clamps_or_line_buffer_depth) {
  use(orv::DCE_VERSION_6_4, 0);
  orv::bit_depth_reduction_params bd{};
  // Has to follow use(), because the constructor sets the mask to all four depths. With 24 bpp
  // alone supported, asking for 36 bpp gives a warning, but the depth is applied all the same, as
  // the denormalisation value of 5 shows.
  xfm.lb_pixel_depth_supported = orv::LB_PIXEL_DEPTH_BIT_24BPP;
  std::string board =
      on_board([&] { base()->funcs->transform_set_pixel_storage_depth(base(), orv::LB_PIXEL_DEPTH_36BPP, &bd); });
  EXPECT_EQ(at(d8::mmDENORM_CONTROL), 5u);
  EXPECT_TRUE(writes_to(d8::mmOUT_CLAMP_CONTROL_R_CR).empty());
  EXPECT_TRUE(writes_to(d8::mmLB_DATA_FORMAT).empty());
  EXPECT_NE(board.find("[drm] dce60_transform_set_pixel_storage_depth: Capability not supported"),
            std::string::npos)
      << board;
  // A depth of 0 matches no case: the block traces it and falls back to the value it uses for 30
  // bpp, which is 3.
  board = on_board([&] {
    base()->funcs->transform_set_pixel_storage_depth(base(), static_cast<orv::lb_pixel_depth>(0), &bd);
  });
  EXPECT_NE(board.find("dce60_transform_set_pixel_storage_depth():"), std::string::npos) << board;
  EXPECT_EQ(at(d8::mmDENORM_CONTROL), 3u);
}

// ---------------------------------------------------------------------------
// Gamut remap, output CSC, regamma.
// ---------------------------------------------------------------------------

TEST_F(DceXfm, gamut_remap_writes_the_software_matrix_or_bypasses) {
  orv::xfm_grph_csc_adjustment adj{};
  for (int i = 0; i < 12; ++i) adj.temperature_matrix[i] = orv::dc_fixpt_from_fraction(i - 4, 4);
  adj.temperature_matrix[11] = orv::dc_fixpt_from_int(5);  // clamped to 3.0
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
  // Fills the bits above the mode field. The control has to read exactly 1 afterwards, so the
  // block writes the whole register and does not merge with what was there.
  fake.regs[d8::mmGAMUT_REMAP_CONTROL + kOff] = 0xFFFFFFFC;
  run([&] { base()->funcs->transform_set_gamut_remap(base(), &adj); });
  // s2.13 of (i - 4) / 4: -1.0 = 0xE000, -0.75 = 0xE800, ... 3.0 = 0x6000.
  const u32 want[6] = {0xE800E000, 0xF800F000, 0x08000000, 0x18001000, 0x28002000, 0x60003000};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(at(d8::mmGAMUT_REMAP_C11_C12 + i + kOff), want[i]) << i;
  EXPECT_EQ(at(d8::mmGAMUT_REMAP_CONTROL + kOff), 1u);

  fake.writes.clear();
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_HW;
  run([&] { base()->funcs->transform_set_gamut_remap(base(), &adj); });
  // Comparing the entire log shows that the bypass is a single write and leaves the matrix
  // registers as they were.
  EXPECT_EQ(fake.writes, (std::vector<std::pair<u32, u32>>{{d8::mmGAMUT_REMAP_CONTROL + kOff, 0}}));
}

TEST_F(DceXfm, default_output_csc_by_colour_space_and_adjustment) {
  struct Case {
    orv::dc_color_space space;
    orv::graphics_csc_adjust_type type;
    bool force;
    u32 first_word;           // C11_C12 written, 0: no matrix written
    std::vector<u32> modes;   // the control writes
  };
  using orv::GRAPHICS_CSC_ADJUST_TYPE_BYPASS;
  using orv::GRAPHICS_CSC_ADJUST_TYPE_HW;
  using orv::GRAPHICS_CSC_ADJUST_TYPE_SW;
  // The control is first set to 0, then the final mode follows. Without the forced default a
  // matrix is written and the adjustment type picks the mode: 4 for software, 2 or 3 for the fixed
  // YCbCr 601 or 709 conversion. With it no matrix is written and the colour space alone decides,
  // so a software request for 709 still gives 3. BT.2020 has no matrix here, so a software request
  // stops after the first 0.
  const Case cases[] = {
      {orv::COLOR_SPACE_SRGB, GRAPHICS_CSC_ADJUST_TYPE_SW, false, 0x2000, {0, 4}},
      {orv::COLOR_SPACE_SRGB_LIMITED, GRAPHICS_CSC_ADJUST_TYPE_SW, false, 0x1B60, {0, 4}},
      {orv::COLOR_SPACE_YCBCR601, GRAPHICS_CSC_ADJUST_TYPE_SW, false, 0xF4470E00, {0, 4}},
      {orv::COLOR_SPACE_YCBCR709, GRAPHICS_CSC_ADJUST_TYPE_SW, false, 0xF3490E00, {0, 4}},
      {orv::COLOR_SPACE_YCBCR601_LIMITED, GRAPHICS_CSC_ADJUST_TYPE_HW, false, 0xF4470E00, {0, 2}},
      {orv::COLOR_SPACE_YCBCR709_LIMITED, GRAPHICS_CSC_ADJUST_TYPE_HW, false, 0xF3490E00, {0, 3}},
      {orv::COLOR_SPACE_SRGB_LIMITED, GRAPHICS_CSC_ADJUST_TYPE_SW, true, 0, {0, 1}},
      {orv::COLOR_SPACE_YCBCR601, GRAPHICS_CSC_ADJUST_TYPE_HW, true, 0, {0, 2}},
      {orv::COLOR_SPACE_YCBCR709, GRAPHICS_CSC_ADJUST_TYPE_SW, true, 0, {0, 3}},
      {orv::COLOR_SPACE_SRGB, GRAPHICS_CSC_ADJUST_TYPE_HW, false, 0x2000, {0, 0}},
      {orv::COLOR_SPACE_SRGB, GRAPHICS_CSC_ADJUST_TYPE_BYPASS, false, 0x2000, {0, 0}},
      {orv::COLOR_SPACE_BT2020_YCBCR, GRAPHICS_CSC_ADJUST_TYPE_SW, false, 0, {0}},
      {orv::COLOR_SPACE_BT2020_YCBCR, GRAPHICS_CSC_ADJUST_TYPE_BYPASS, false, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    fake.writes.clear();
    // Clearing the values as well as the log keeps a matrix from the previous row out of the rows
    // that expect none, since at() returns 0 for a register that was not written.
    fake.regs.clear();
    orv::default_adjustment adj{};
    adj.out_color_space = c.space;
    adj.csc_adjust_type = c.type;
    adj.force_hw_default = c.force;
    run([&] { base()->funcs->opp_set_csc_default(base(), &adj); });
    EXPECT_EQ(at(d8::mmOUTPUT_CSC_C11_C12 + kOff), c.first_word) << c.space << " " << c.type;
    EXPECT_EQ(writes_to(d8::mmOUTPUT_CSC_C11_C12 + kOff).size(), c.first_word ? 1u : 0u) << c.space;
    EXPECT_EQ(writes_to(d8::mmOUTPUT_CSC_CONTROL + kOff), c.modes) << c.space << " " << c.type;
  }
  // The whole YCbCr 709 limited matrix.
  orv::default_adjustment adj{};
  adj.out_color_space = orv::COLOR_SPACE_YCBCR709_LIMITED;
  adj.csc_adjust_type = orv::GRAPHICS_CSC_ADJUST_TYPE_SW;
  run([&] { base()->funcs->opp_set_csc_default(base(), &adj); });
  const u32 want[6] = {0xF3490E00, 0x1000FEB7, 0x16E306CE, 0x0200024F, 0xF535FCCB, 0x10000E00};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(at(d8::mmOUTPUT_CSC_C11_C12 + i + kOff), want[i]) << i;
}

TEST_F(DceXfm, output_csc_adjustment_writes_the_matrix_then_programs_it) {
  orv::out_csc_color_matrix m{};
  for (int i = 0; i < 12; ++i) m.regval[i] = static_cast<orv::u16>(0x100 * (i + 1));
  run([&] { base()->funcs->opp_set_csc_adjustment(base(), &m); });
  // Two coefficients share a register, the earlier one in the low half. For i = 1 these are
  // entries 2 and 3, 0x300 and 0x400, giving 0x04000300.
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(at(d8::mmOUTPUT_CSC_C11_C12 + i + kOff), (0x100u * (2 * i + 2) << 16) | (0x100u * (2 * i + 1))) << i;
  EXPECT_EQ(writes_to(d8::mmOUTPUT_CSC_CONTROL + kOff), (std::vector<u32>{0, 4}));
  // The last register touched is the control, so the mode that uses the new matrix is switched on
  // after the matrix is complete.
  EXPECT_EQ(write_order().back(), d8::mmOUTPUT_CSC_CONTROL + kOff);
}

// Builds a curve whose values are easy to recognise in the write log. The six words of point i are
// numbered 6 * i to 6 * i + 5 in the order the block is expected to send them, so a correct upload
// reads 0, 1, 2 and so on. The corner values differ from one another, and the last region has a
// segment count of -1.
orv::pwl_params curve(u32 points) {
  orv::pwl_params p{};
  p.corner_points[0].red.custom_float_x = 0x12345;
  p.corner_points[0].red.custom_float_slope = 0x23456;
  p.corner_points[1].red.custom_float_x = 0xABCD;
  p.corner_points[1].red.custom_float_y = 0x7C00;
  p.corner_points[1].red.custom_float_slope = 0x1234;
  for (int i = 0; i < 16; ++i) p.arr_curve_points[i] = {static_cast<u32>(16 * i), i < 15 ? 4 : -1};
  p.hw_points_num = points;
  for (u32 i = 0; i < points && i < static_cast<u32>(orv::MAX_NUM_HW_POINTS); ++i) {
    p.rgb_resulted[i].red_reg = 6 * i;
    p.rgb_resulted[i].green_reg = 6 * i + 1;
    p.rgb_resulted[i].blue_reg = 6 * i + 2;
    p.rgb_resulted[i].delta_red_reg = 6 * i + 3;
    p.rgb_resulted[i].delta_green_reg = 6 * i + 4;
    p.rgb_resulted[i].delta_blue_reg = 6 * i + 5;
  }
  return p;
}

TEST_F(DceXfm, regamma_curve_regions_points_and_memory_power) {
  auto p = std::make_unique<orv::pwl_params>(curve(3));
  fake.regs[d10::DCE11_mmDCFE_MEM_PWR_CTRL + kOff] = 0x100;  // coefficient memory kept
  std::string board = on_board([&] { base()->funcs->opp_program_regamma_pwl(base(), p.get()); });
  EXPECT_EQ(at(d8::mmREGAMMA_CNTLA_START_CNTL + kOff), 0x12345u);
  EXPECT_EQ(at(d8::mmREGAMMA_CNTLA_SLOPE_CNTL + kOff), 0x23456u);
  EXPECT_EQ(at(d8::mmREGAMMA_CNTLA_END_CNTL1 + kOff), 0xABCDu);
  EXPECT_EQ(at(d8::mmREGAMMA_CNTLA_END_CNTL2 + kOff), (0x7C00u << 16) | 0x1234u);
  // Each register packs two neighbouring regions, start offset and segment count for both. For k =
  // 1 these are regions 2 and 3 with offsets 32 and 48 and a count of 4, which gives 0x40304020.
  for (u32 k = 0; k < 8; ++k) {
    const u32 odd_count = k < 7 ? 4u : 7u;  // -1 in three bits
    EXPECT_EQ(at(d8::mmREGAMMA_CNTLA_REGION_0_1 + k + kOff),
              (32u * k) | (4u << 12) | ((32u * k + 16) << 16) | (odd_count << 28))
        << k;
  }
  EXPECT_EQ(at(d8::mmREGAMMA_LUT_WRITE_EN_MASK + kOff), 7u);
  // The index is set once, to 0, and the 18 data words of the three points follow without another
  // index write.
  EXPECT_EQ(writes_to(d8::mmREGAMMA_LUT_INDEX + kOff), std::vector<u32>{0});
  std::vector<u32> want;
  for (u32 i = 0; i < 18; ++i) want.push_back(i);
  EXPECT_EQ(writes_to(d8::mmREGAMMA_LUT_DATA + kOff), want);
  // Powered on (bits 5 and 2) for the upload, then off.
  const auto power = writes_to(d10::DCE11_mmDCFE_MEM_PWR_CTRL + kOff);
  // 0x100 | 0x24 = 0x124 while the table is loaded, then back to the starting 0x100, so the
  // coefficient memory's bit is not disturbed.
  EXPECT_EQ(power, (std::vector<u32>{0x124, 0x100}));
  EXPECT_EQ(board.find("regamma lut"), std::string::npos) << board;
}

TEST_F(DceXfm, regamma_memory_that_never_powers_is_reported_and_programmed) {
  fake.answer[d10::DCE11_mmDCFE_MEM_PWR_STATUS + kOff] = [](u32) { return d8::DCP_REGAMMA_MEM_PWR_STATE_MASK; };
  auto p = std::make_unique<orv::pwl_params>(curve(2));
  std::string board = on_board([&] { base()->funcs->opp_program_regamma_pwl(base(), p.get()); });
  // The poll gives up after ten reads, and the two points then go out regardless as 2 * 6 = 12
  // words.
  EXPECT_EQ(fake.reads[d10::DCE11_mmDCFE_MEM_PWR_STATUS + kOff], 10);
  EXPECT_NE(board.find("[drm] program_pwl: regamma lut was not powered on in a timely manner, programming "
                       "still proceeds\n"),
            std::string::npos)
      << board;
  EXPECT_EQ(writes_to(d8::mmREGAMMA_LUT_DATA + kOff).size(), 12u);

  // A status that reads powered after a few polls stops the poll there.
  fake.reads.clear();
  int polls = 0;
  // The lambda counts its own calls: the first three report the memory as unpowered and the fourth
  // reports it ready, so the block must stop after four reads.
  fake.answer[d10::DCE11_mmDCFE_MEM_PWR_STATUS + kOff] = [&](u32) {
    return ++polls < 4 ? d8::DCP_REGAMMA_MEM_PWR_STATE_MASK : 0u;
  };
  board = on_board([&] { base()->funcs->opp_program_regamma_pwl(base(), p.get()); });
  EXPECT_EQ(fake.reads[d10::DCE11_mmDCFE_MEM_PWR_STATUS + kOff], 4);
  EXPECT_EQ(board.find("regamma lut"), std::string::npos) << board;
}

TEST_F(DceXfm, regamma_points_stop_at_the_curve_capacity) {
  auto p = std::make_unique<orv::pwl_params>(curve(orv::MAX_NUM_HW_POINTS));
  // Set after curve() has filled the table, so the count claims far more points than the array
  // holds. The upload has to stop at the array's end, or it would read past it.
  p->hw_points_num = 100000;
  run([&] { base()->funcs->opp_program_regamma_pwl(base(), p.get()); });
  EXPECT_EQ(writes_to(d8::mmREGAMMA_LUT_DATA + kOff).size(), 6u * orv::MAX_NUM_HW_POINTS);
}

TEST_F(DceXfm, regamma_power_and_mode_per_generation) {
  struct Case {
    orv::dce_version v;
    u32 pipe;
    u32 ctrl;  // the power register
    u32 bits;  // the two power-on fields
  };
  // The two power fields do not sit at the same bits everywhere: DCE 8.1 uses 0x44 where the other
  // three rows use 0x24. The pipes differ too, so an offset taken from the wrong generation would
  // miss the expected register.
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, 1, d10::DCE11_mmDCFE_MEM_PWR_CTRL + 0x200, 0x24},
      {orv::DCE_VERSION_10_0, 3, d8::mmDCFE_MEM_PWR_CTRL + 0x2600, 0x24},
      {orv::DCE_VERSION_8_1, 1, d8::mmDCFE_MEM_PWR_CTRL + 0x300, 0x44},
      {orv::DCE_VERSION_12_0, 2, orv::regs::dce12::mmDCFE_MEM_PWR_CTRL + 0x400, 0x24},
  };
  for (const Case& c : cases) {
    use(c.v, c.pipe);
    // An unrelated bit is set first and has to remain through both power-on and power-off.
    fake.regs[c.ctrl] = 0x80000000;
    run([&] { base()->funcs->opp_power_on_regamma_lut(base(), true); });
    EXPECT_EQ(at(c.ctrl), 0x80000000u | c.bits) << c.v;
    run([&] { base()->funcs->opp_power_on_regamma_lut(base(), false); });
    EXPECT_EQ(at(c.ctrl), 0x80000000u) << c.v;
    // Unlike the power register, the mode register is written whole: the preset 0xF0 is gone and
    // just the user mode, 3, is left. The address comes from regs, which use() refilled for this
    // generation and pipe.
    fake.regs[regs.REGAMMA_CONTROL] = 0xF0;
    run([&] { base()->funcs->opp_set_regamma_mode(base(), orv::OPP_REGAMMA_USER); });
    EXPECT_EQ(at(regs.REGAMMA_CONTROL), 3u) << c.v;
  }
}

TEST_F(DceXfm, constructors_set_the_defaults_and_tables) {
  for (orv::dce_version v : {orv::DCE_VERSION_6_0, orv::DCE_VERSION_8_0, orv::DCE_VERSION_11_2}) {
    use(v, 0);
    EXPECT_EQ(xfm.lb_memory_size, 1712) << v;
    EXPECT_EQ(xfm.lb_bits_per_entry, 144) << v;
    EXPECT_EQ(xfm.lb_pixel_depth_supported, 0xF) << v;
    EXPECT_TRUE(xfm.prescaler_on) << v;
    // With no table remembered, the first scaled set-up after construction loads the coefficients.
    EXPECT_EQ(xfm.filter_h, nullptr);
    EXPECT_EQ(xfm.base.inst, 0);
    EXPECT_EQ(xfm.base.ctx, &ctx);
    const orv::transform_funcs* f = xfm.base.funcs;
    // Compares two booleans, so it checks both directions: DCE 6 must have its own scaler function
    // and the other generations must not.
    EXPECT_EQ(f->transform_set_scaler == orv::dce60_transform_set_scaler, v == orv::DCE_VERSION_6_0);
    EXPECT_EQ(f->transform_set_pixel_storage_depth == orv::dce60_transform_set_pixel_storage_depth,
              v == orv::DCE_VERSION_6_0);
    EXPECT_EQ(f->transform_get_optimal_number_of_taps, orv::dce_transform_get_optimal_number_of_taps);
    // These two entries stay null in all three generations tested, so code that works through the
    // function table has to check them before calling.
    EXPECT_EQ(f->transform_set_cursor_attributes, nullptr);
    EXPECT_EQ(f->opp_program_regamma_lut, nullptr);
  }
  orv::dce_transform_registers r{};
  // The lookups turn down what they do not cover: an unsupported generation or pipe 6 on DCE 11.0
  // gives false, and the shift and mask getters give null.
  EXPECT_FALSE(orv::dce_transform_get_registers(orv::DCN_VERSION_2_0, 0, &r));
  EXPECT_FALSE(orv::dce_transform_get_registers(orv::DCE_VERSION_11_0, 6, &r));
  EXPECT_EQ(orv::dce_transform_get_shift(orv::DCN_VERSION_1_0), nullptr);
  EXPECT_EQ(orv::dce_transform_get_mask(orv::DCE_VERSION_UNKNOWN), nullptr);
}

}  // namespace dcexfm_transform
