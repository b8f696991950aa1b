// The display pipe processor: a 1:1 desktop plane and a scaled plane with
// the register values derived by hand, taps and line-buffer choices, the
// filter loading, cursor placement, format set-up, and the colour paths
// (double-buffered matrices and curves, shaper words, 3D LUT writes).
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "tests/dc/dcn20_pixel_fixture.h"

namespace pixdpp {

using namespace orv::regs::dcn20;
using pixtest::kSeg;

// Instance 1 enters every register address built below, and also the recout height expected under
// visual confirm: 1080 - 2 * (1 + 1) = 1076 lines.
constexpr orv::u32 kInst = 1;

// Taps, initial phases and sharpness stay zero here. A test that hands the result straight to
// set_scaler must fill in taps itself or go through taps() first, unless the plane ends up in
// bypass.
orv::scaler_data desktop_1to1(int w, int h) {
  orv::scaler_data d{};
  d.h_active = w;
  d.v_active = h;
  d.viewport = {0, 0, w, h};
  d.viewport_c = {0, 0, w, h};
  d.recout = {0, 0, w, h};
  d.ratios = {orv::dc_fixpt_one, orv::dc_fixpt_one, orv::dc_fixpt_one, orv::dc_fixpt_one};
  d.format = orv::PIXEL_FORMAT_ARGB8888;
  d.lb_params.depth = orv::LB_PIXEL_DEPTH_30BPP;
  d.lb_params.mode = orv::PIXEL_EXPANSION_MODE_DYNAMIC;
  return d;
}

// Fixture that drives the dpp through its function table and checks the fake register contents
// afterwards. Each test starts from a DCN 2.0 dpp. Tests of the DCN 1.0 functions call
// build(false) first, which swaps the function table but keeps the same register and field tables.
class PixDpp : public pixtest::PixTest {
 protected:
  orv::dcn_dpp_registers regs{};
  std::unique_ptr<orv::dcn10_dpp> dpp = std::make_unique<orv::dcn10_dpp>();
  // Allocated for each test but not connected to the context until with_core() runs, so debug
  // options set on it have no effect before that.
  std::unique_ptr<orv::dc> core = std::make_unique<orv::dc>();

  // The base set-up goes first because build() hands the context to the constructor. The register
  // table must also be filled before build(), since the dpp is given a pointer to it.
  void SetUp() override {
    PixTest::SetUp();
    orv::dcn20_dpp_regs_init(&regs, kSeg, kInst);
    build(true);
  }
  // Assigning a fresh object drops whatever the dpp remembers, such as the last scaler data, while
  // the pointer held by the test stays valid. The fake registers and the context are left alone,
  // so a test that rebuilds halfway must clear fake.regs itself if old values would matter.
  void build(bool gen20) {
    *dpp = orv::dcn10_dpp{};
    if (gen20)
      orv::dpp2_construct(dpp.get(), &ctx, kInst, &regs, &orv::dcn20_dpp_fields);
    else
      orv::dcn10_dpp_construct(dpp.get(), &ctx, kInst, &regs, &orv::dcn20_dpp_fields);
  }
  // Call this before changing core->debug for a check; the dpp reaches those options through the
  // context.
  void with_core() {
    core->ctx = &ctx;
    ctx.dc = core.get();
  }
  orv::dpp* base() { return &dpp->base; }
  // Turns a register offset into the absolute address used by the fake: segment base plus the
  // offset for instance 1. Maps such as fake.regs and fake.answer need this address, while at()
  // adds it for plain reads.
  orv::u32 abs(orv::u32 r) { return kSeg + dpp_reg(kInst, r); }
  orv::u32 at(orv::u32 r) { return reg(abs(r)); }
  // Curve registers are addressed by block (for example RGAM_RAMA or RGAM_RAMB) and by a register
  // common to the blocks, so the same name reaches either RAM.
  orv::u32 curve_abs(dpp_curve_block b, orv::u32 r) { return kSeg + dpp_curve_reg(kInst, b, r); }
  // Asks for the tap choice and returns whether the scaling is accepted. The result lands in
  // d->taps, and the ratios in d may change too: an exact 4 comes back one raw unit smaller. A
  // zero in the request means "use the default", so {} asks for defaults throughout.
  bool taps(orv::scaler_data* d, orv::scaling_taps in) {
    bool ok = false;
    run([&] { ok = base()->funcs->dpp_get_optimal_number_of_taps(base(), d, &in); });
    return ok;
  }
  // Programs the scaler from d. Passing data equal to the last programmed set writes nothing, so a
  // test that expects writes must change d, reset the dpp or rebuild it.
  void set_scaler(const orv::scaler_data& d) {
    run([&] { base()->funcs->dpp_set_scaler(base(), &d); });
  }
  // The test-debug data answers index 9 from the programmed matrix modes.
  void answer_matrix_status() {
    // The double-buffered matrices pick their next set from the mode reported as current. Deriving
    // that report from the control registers makes each write show up as "in use" for the next
    // call, which is what the alternating mode sequences in the tests rest on. The hook runs on
    // every read of the data register.
    fake.answer[abs(mmCM_TEST_DEBUG_DATA)] = [this](orv::u32) -> orv::u32 {
      // The index register must be written before the data register is read; with another index
      // the answer is 0, which would read as bypass for the matrices.
      if (at(mmCM_TEST_DEBUG_INDEX) != 9) return 0;
      return (at(mmCM_ICSC_CONTROL) << CM_TEST_DEBUG_DATA_ID9_ICSC_MODE__SHIFT) |
             (at(mmCM_OCSC_CONTROL) << CM_TEST_DEBUG_DATA_ID9_OCSC_MODE__SHIFT) |
             (at(mmCM_GAMUT_REMAP_CONTROL) << CM_TEST_DEBUG_DATA_ID9_GAMUT_MODE__SHIFT);
    };
  }
};

TEST_F(PixDpp, desktop_plane_1to1_is_444_bypass_with_one_tap) {
  orv::scaler_data d = desktop_1to1(1920, 1080);
  // An empty request would normally give the default taps, but a ratio of exactly one needs no
  // filter, so each count drops to 1. The always_scale test below shows the same plane keeping 4.
  ASSERT_TRUE(taps(&d, {}));
  EXPECT_EQ(d.taps.h_taps, 1u);
  EXPECT_EQ(d.taps.v_taps, 1u);
  EXPECT_EQ(d.taps.h_taps_c, 1u);
  EXPECT_EQ(d.taps.v_taps_c, 1u);
  set_scaler(d);
  // Mode 0 is the scaler bypass, the reason why none of the ratio, phase or coefficient registers
  // listed further down is written.
  EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), DSCL_MODE), 0u);
  EXPECT_EQ(at(mmRECOUT_START), 0u);
  // Sizes are packed with the width in the low half and the height in the high half: 1920 x 1080
  // gives 0x04380780.
  EXPECT_EQ(at(mmRECOUT_SIZE), 1920u | (1080u << 16));
  EXPECT_EQ(at(mmMPC_SIZE), 1920u | (1080u << 16));
  EXPECT_EQ(at(mmDSCL_AUTOCAL), 0u);
  // DCN 2.0 floating-point scaler: only interleave and alpha; (1920 + 5) /
  // 6 = 320 lines, configuration 1 holds 970 / 320 = 3 partitions.
  EXPECT_EQ(at(mmLB_DATA_FORMAT), 0u);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 1u);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), LB_MAX_PARTITIONS), 63u);
  // Nothing of the scaling path.
  for (orv::u32 r : {mmSCL_TAP_CONTROL, mmSCL_HORZ_FILTER_SCALE_RATIO, mmSCL_VERT_FILTER_INIT, mmSCL_BLACK_OFFSET,
                     mmSCL_COEF_RAM_TAP_DATA, mmDSCL_2TAP_CONTROL})
    EXPECT_TRUE(writes_to(abs(r)).empty()) << r;

  // The same data again programs nothing.
  fake.writes.clear();
  // The comparison is against the data the dpp remembers, not against the registers, which is why
  // the reset below is enough to force a full sequence.
  set_scaler(d);
  EXPECT_TRUE(fake.writes.empty());
  // After a reset it is programmed in full.
  run([&] { base()->funcs->dpp_reset(base()); });
  set_scaler(d);
  EXPECT_FALSE(fake.writes.empty());
}

TEST_F(PixDpp, desktop_argb8888_setup_bypasses_the_input_csc) {
  // Needed before dpp_setup, which works on the input matrix and its current mode.
  answer_matrix_status();
  orv::dc_csc_transform none{};
  run([&] {
    base()->funcs->dpp_setup(base(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, orv::EXPANSION_MODE_DYNAMIC, none,
                             orv::COLOR_SPACE_SRGB, nullptr);
  });
  EXPECT_EQ(at(mmCNVC_SURFACE_PIXEL_FORMAT), 8u);
  EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), ALPHA_EN), 1u);
  EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), CNVC_BYPASS), 0u);
  // Mode 0 is bypass for the input matrix. The next check makes sure that no coefficients were
  // loaded on the way there.
  EXPECT_EQ(at(mmCM_ICSC_CONTROL), 0u);
  EXPECT_TRUE(writes_to(abs(mmCM_ICSC_C11_C12)).empty());
  // The output buffer and scaler memories are powered.
  EXPECT_EQ(PIX_FIELD(at(mmCM_MEM_PWR_CTRL), SHARED_MEM_PWR_DIS), 1u);
  EXPECT_EQ(at(mmOBUF_MEM_PWR_CTRL), 0u);
  EXPECT_EQ(writes_to(abs(mmDSCL_MEM_PWR_CTRL)).size(), 1u);
}

TEST_F(PixDpp, dcn20_setup_table_cases) {
  answer_matrix_status();
  // Each row gives a surface format number and the expected register values. icsc_mode is 0 for
  // bypass, 1 for the ICSC set and 2 for the COMA set.
  struct Case {
    orv::u32 format, pixel_format, alpha, icsc_mode;
    bool cursor_off, alpha_lut;
  };
  // Row order matters, because the matrix set alternates from one YCbCr row to the next: formats
  // 18, 19, 24 and 25 expect 1, 2, 1, 2. Adding, removing or moving such a row flips the
  // expectation of those after it. A row that bypasses the matrix puts the next one back to set 1.
  const Case cases[] = {
      {2, 3, 0, 0, false, false},   {5, 10, 1, 0, false, true},  {12, 112, 0, 0, false, false},
      {18, 65, 1, 1, false, false}, {19, 64, 1, 2, true, false}, {24, 115, 1, 1, false, true},
      {25, 12, 1, 2, false, false}, {22, 0, 1, 0, false, false}, {40, 0, 1, 0, false, false},
  };
  // The four entries are packed with the first in the lowest byte, giving 0xFFAA5500 for the
  // formats that use the table.
  const orv::cnv_alpha_2bit_lut lut{0x00, 0x55, 0xAA, 0xFF};
  for (const Case& c : cases) {
    // Removing the stored value makes the register read 0 again, so a table written by an earlier
    // row can't be taken for a write by this one.
    fake.regs.erase(abs(mmALPHA_2BIT_LUT));
    // The cursor starts enabled in each row; a format that must switch it off has to clear the
    // bit, and the others have to leave it set.
    fake.regs[abs(mmCURSOR0_CONTROL)] = CUR0_ENABLE_MASK;
    orv::dc_csc_transform none{};
    run([&] {
      // With the colour space unknown, the choice of matrix falls to the surface format, and the
      // YCbCr formats of the table end up with the 709 coefficients.
      base()->funcs->dpp_setup(base(), static_cast<orv::surface_pixel_format>(c.format), orv::EXPANSION_MODE_ZERO, none,
                               orv::COLOR_SPACE_UNKNOWN, &lut);
    });
    EXPECT_EQ(at(mmCNVC_SURFACE_PIXEL_FORMAT), c.pixel_format) << c.format;
    EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), ALPHA_EN), c.alpha) << c.format;
    EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), FORMAT_EXPANSION_MODE), 1u) << c.format;
    EXPECT_EQ(at(mmCM_ICSC_CONTROL), c.icsc_mode) << c.format;
    EXPECT_EQ(PIX_FIELD(at(mmCURSOR0_CONTROL), CUR0_ENABLE), c.cursor_off ? 0u : 1u) << c.format;
    EXPECT_EQ(at(mmALPHA_2BIT_LUT), c.alpha_lut ? 0xFFAA5500u : 0u) << c.format;
  }
  // The YCbCr 709 row went into the ICSC set (first time) and the COMA set.
  EXPECT_EQ(reg(abs(mmCM_ICSC_C11_C12)), 0x20003265u);
  // Twelve 16-bit coefficients fill six consecutive registers, two in each, so offset 5 is the
  // last of the set. Checking the first register of one set and the last of the other covers both
  // ends of the table.
  EXPECT_EQ(reg(abs(mmCM_COMA_C11_C12 + 5)), 0xe24f3b61u);
}

TEST_F(PixDpp, scaled_plane_720p_to_1080p_with_two_taps_uses_the_hard_coded_filter) {
  orv::scaler_data d = desktop_1to1(1920, 1080);
  // The viewport is the source and the recout the destination, so the ratio is 1280 / 1920 = 720 /
  // 1080 = 2/3; values below one enlarge.
  d.viewport = {0, 0, 1280, 720};
  d.viewport_c = {0, 0, 1280, 720};
  const orv::fixed31_32 r = orv::dc_fixpt_from_fraction(2, 3);
  d.ratios = {r, r, r, r};
  // Initial phases (ratio + 1) / 2 = 5/6.
  const orv::fixed31_32 init = orv::dc_fixpt_from_fraction(5, 6);
  d.inits = {init, init, init, init};
  // The horizontal factor is 2 and the vertical one 0. A zero factor also leaves the sharpening
  // enable bit clear, which the two SHARP_EN checks below tell apart.
  d.sharpness = {2, 0};
  ASSERT_TRUE(taps(&d, {.v_taps = 2, .h_taps = 2, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false}));
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), DSCL_MODE), 1u);
  // 2/3 = 0xAAAAAAAB raw: 3.19 is 0x55555, shifted to 3.24 0xAAAAA0.
  EXPECT_EQ(at(mmSCL_HORZ_FILTER_SCALE_RATIO), 0xAAAAA0u);
  EXPECT_EQ(at(mmSCL_VERT_FILTER_SCALE_RATIO_C), 0xAAAAA0u);
  // 5/6 = 0xD5555555 raw: fraction 0x6AAAA << 5 = 0xD55540, integer 0.
  EXPECT_EQ(at(mmSCL_HORZ_FILTER_INIT), 0xD55540u);
  // The bottom field starts at 5/6 + 2/3 = 1.5: integer 1, fraction 0x800000.
  EXPECT_EQ(at(mmSCL_VERT_FILTER_INIT_BOT), 0x1800000u);
  // Each of the four tap counts is stored minus one in its own group of four bits, so 2 taps
  // everywhere reads 0x1111.
  EXPECT_EQ(at(mmSCL_TAP_CONTROL), 0x1111u);
  const orv::u32 two = at(mmDSCL_2TAP_CONTROL);
  EXPECT_EQ(PIX_FIELD(two, SCL_H_2TAP_HARDCODE_COEF_EN), 1u);
  EXPECT_EQ(PIX_FIELD(two, SCL_H_2TAP_SHARP_EN), 1u);
  EXPECT_EQ(PIX_FIELD(two, SCL_H_2TAP_SHARP_FACTOR), 2u);
  EXPECT_EQ(PIX_FIELD(two, SCL_V_2TAP_HARDCODE_COEF_EN), 1u);
  EXPECT_EQ(PIX_FIELD(two, SCL_V_2TAP_SHARP_EN), 0u);
  // With the hard-coded coefficients in use the coefficient RAM has no role, so no table data may
  // be written.
  EXPECT_TRUE(writes_to(abs(mmSCL_COEF_RAM_TAP_DATA)).empty());
  EXPECT_EQ(at(mmSCL_BLACK_OFFSET), 0u);
  // Zero is also what an unwritten register reads, so the value alone proves nothing; the write
  // count shows that the offset was really programmed.
  EXPECT_EQ(writes_to(abs(mmSCL_BLACK_OFFSET)).size(), 1u);
  // (1280 + 5) / 6 = 214 lines: configuration 1 holds 4 partitions.
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 1u);
}

TEST_F(PixDpp, two_tap_table_is_loaded_once_into_the_ram_not_in_use) {
  orv::scaler_data d = desktop_1to1(1920, 1080);
  d.viewport = {0, 0, 960, 1080};
  d.viewport_c = {0, 0, 960, 1080};
  d.ratios.horz = d.ratios.horz_c = orv::dc_fixpt_half;
  // The taps are set directly instead of through taps(). One chroma tap next to two luma taps
  // rules out the hard-coded filter, so a coefficient table has to be loaded.
  d.taps = {.v_taps = 1, .h_taps = 2, .v_taps_c = 1, .h_taps_c = 1, .integer_scaling = false};
  // The fake reports coefficient RAM 1 as current. The load must therefore go to RAM 0 and the
  // select bit must end at 0, so that the table being displayed isn't overwritten.
  fake.regs[abs(mmSCL_MODE)] = SCL_COEF_RAM_SELECT_CURRENT_MASK;
  set_scaler(d);
  const auto data = writes_to(abs(mmSCL_COEF_RAM_TAP_DATA));
  ASSERT_EQ(data.size(), 33u);  // 33 phases of one tap pair
  // One write carries an even and an odd tap. Phase 0 sits exactly on a pixel, so the even tap has
  // the full weight 0x1000 and the odd tap 0.
  EXPECT_EQ(data[0], 0x1000u | SCL_COEF_RAM_EVEN_TAP_COEF_EN_MASK | SCL_COEF_RAM_ODD_TAP_COEF_EN_MASK);
  // Phase 32 lies halfway between two pixels: 0x800 each, which again adds up to 0x1000.
  EXPECT_EQ(data[32], 0x800u | (0x800u << 16) | SCL_COEF_RAM_EVEN_TAP_COEF_EN_MASK | SCL_COEF_RAM_ODD_TAP_COEF_EN_MASK);
  EXPECT_EQ(PIX_FIELD(at(mmSCL_COEF_RAM_TAP_SELECT), SCL_COEF_RAM_FILTER_TYPE), 1u);  // luma horizontal
  EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), SCL_COEF_RAM_SELECT), 0u);
  EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), DSCL_MODE), 1u);
  // A new recout with the same table: the table is not reloaded.
  fake.writes.clear();
  // Moving the recout makes the scaler data differ, so set_scaler does not return early and the
  // check really exercises the separate test for an unchanged table.
  d.recout.x = 8;
  set_scaler(d);
  EXPECT_TRUE(writes_to(abs(mmSCL_COEF_RAM_TAP_DATA)).empty());
  EXPECT_FALSE(writes_to(abs(mmRECOUT_START)).empty());
}

TEST_F(PixDpp, taps_defaults_odd_chroma_taps_and_the_ratio_of_four) {
  // Pairs of requested and resulting horizontal chroma taps. Odd counts above one drop to the next
  // lower even number (3 to 2, 5 to 4), 1 and 4 are kept, and 0 takes the chroma default of 2.
  struct Case {
    orv::u32 h_c_in, h_c_out;
  };
  for (Case c : {Case{3, 2}, Case{5, 4}, Case{1, 1}, Case{0, 2}, Case{4, 4}}) {
    orv::scaler_data d = desktop_1to1(1920, 1080);
    // The ratio must differ from one here, otherwise the 1:1 rule would reduce the counts to a
    // single tap and hide the rounding.
    d.ratios.horz = d.ratios.vert = d.ratios.horz_c = d.ratios.vert_c = orv::dc_fixpt_from_fraction(3, 2);
    ASSERT_TRUE(taps(&d, {.v_taps = 0, .h_taps = 0, .v_taps_c = 0, .h_taps_c = c.h_c_in, .integer_scaling = false}));
    EXPECT_EQ(d.taps.h_taps_c, c.h_c_out) << c.h_c_in;
    // Defaults at this ratio are 4 taps for luma and 2 for chroma.
    EXPECT_EQ(d.taps.h_taps, 4u);
    EXPECT_EQ(d.taps.v_taps, 4u);
    EXPECT_EQ(d.taps.v_taps_c, 2u);
  }
  orv::scaler_data d = desktop_1to1(480, 270);
  d.viewport = {0, 0, 1920, 1080};
  d.viewport_c = d.viewport;
  const orv::fixed31_32 four = orv::dc_fixpt_from_int(4);
  d.ratios = {four, four, four, four};
  d.taps = {};
  ASSERT_TRUE(taps(&d, {.v_taps = 2, .h_taps = 2, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false}));
  // An exact ratio of 4 is lowered by one raw unit of the 31.32 format, from 0x400000000 to
  // 0x3FFFFFFFF. taps() makes this change in the caller's data, so it has to run before
  // set_scaler.
  EXPECT_EQ(d.ratios.horz.value, four.value - 1);
  set_scaler(d);
  // 0x3FFFFFFFF cut down to 19 fraction bits is 0x1FFFFF, and shifting it left by 5 gives
  // 0x3FFFFE0. A ratio left at 4 would have produced 0x4000000.
  EXPECT_EQ(at(mmSCL_HORZ_FILTER_SCALE_RATIO), 0x3FFFFE0u);
  EXPECT_EQ(at(mmSCL_VERT_FILTER_SCALE_RATIO_C), 0x3FFFFE0u);
}

TEST_F(PixDpp, refusals_fp16_both_directions_and_source_too_wide) {
  build(false);  // fixed-point scaler
  orv::scaler_data d = desktop_1to1(1920, 1080);
  d.format = orv::PIXEL_FORMAT_FP16;
  // The fixed-point scaler refuses FP16 when both directions are scaled. Setting the vertical
  // ratio back to one below leaves a single scaled direction, which is accepted.
  d.ratios.horz = d.ratios.vert = orv::dc_fixpt_half;
  EXPECT_FALSE(taps(&d, {}));
  d.ratios.vert = orv::dc_fixpt_one;
  EXPECT_TRUE(taps(&d, {}));

  with_core();
  // The limit applies to a viewport wider than the recout and is inclusive: 3840 is refused, 2560
  // is accepted. Both ratios are still one here, so the refusal comes from the widths alone.
  core->debug.max_downscale_src_width = 2560;
  orv::scaler_data w = desktop_1to1(1920, 1080);
  w.viewport.width = 3840;
  EXPECT_FALSE(taps(&w, {}));
  w.viewport.width = 2560;
  EXPECT_TRUE(taps(&w, {}));
}

TEST_F(PixDpp, always_scale_keeps_taps_and_scales_444_at_1to1) {
  with_core();
  // This option turns off both shortcuts for a 1:1 plane: the default of 4 taps is not reduced to
  // 1, and the mode is 1 (4:4:4 scaling) instead of 0 (bypass).
  core->debug.always_scale = 1;
  core->debug.disable_mem_low_power = true;
  orv::scaler_data d = desktop_1to1(1920, 1080);
  ASSERT_TRUE(taps(&d, {}));
  EXPECT_EQ(d.taps.h_taps, 4u);
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), DSCL_MODE), 1u);
}

TEST_F(PixDpp, line_buffer_partitions_of_a_3840_wide_2to1_vertical_downscale) {
  build(false);
  orv::scaler_data d = desktop_1to1(3840, 1080);
  d.ratios.vert = d.ratios.vert_c = orv::dc_fixpt_from_int(2);
  // Four vertical taps at a ratio of 2 need four partitions. The checks below find 1 for
  // configuration 1 and 2 for configuration 2, so set_scaler has to go on to configuration 0 with
  // its 5.
  d.taps = {.v_taps = 4, .h_taps = 1, .v_taps_c = 4, .h_taps_c = 1, .integer_scaling = false};
  // (3840 x 10 + 71) / 72 = 534 memory lines.
  int y = 0, c = 0;
  base()->caps->dscl_calc_lb_num_partitions(&d, orv::LB_MEMORY_CONFIG_1, &y, &c);
  EXPECT_EQ(y, 1);
  base()->caps->dscl_calc_lb_num_partitions(&d, orv::LB_MEMORY_CONFIG_2, &y, &c);
  EXPECT_EQ(y, 2);
  base()->caps->dscl_calc_lb_num_partitions(&d, orv::LB_MEMORY_CONFIG_0, &y, &c);
  EXPECT_EQ(y, 5);
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 0u);
  // The fixed-point scaler programs the whole data format: 30 bpp is code
  // 0, reduce mode 1, dynamic expansion.
  const orv::u32 lb = at(mmLB_DATA_FORMAT);
  EXPECT_EQ(PIX_FIELD(lb, PIXEL_DEPTH), 0u);
  EXPECT_EQ(PIX_FIELD(lb, PIXEL_REDUCE_MODE), 1u);
  EXPECT_EQ(PIX_FIELD(lb, PIXEL_EXPAN_MODE), 1u);
  // Alpha caps the luma partitions: (3840 + 5) / 6 = 640 lines, 2752 / 640 = 4.
  d.lb_params.alpha_en = true;
  // The alpha limit works on luma alone: y falls from 5 to 4 while c keeps 5.
  base()->caps->dscl_calc_lb_num_partitions(&d, orv::LB_MEMORY_CONFIG_0, &y, &c);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(c, 5);
  // DCN 2.0 counts 6 pixels per line: 640 lines, configuration 2 gives 2.
  orv::dpp2_dscl_calc_lb_num_partitions(&d, orv::LB_MEMORY_CONFIG_2, &y, &c);
  // Here 1290 / 640 rounds down to 2; a partition that fits only in part doesn't count.
  EXPECT_EQ(y, 2);
  // Narrow lines are capped at 64 partitions.
  orv::scaler_data n = desktop_1to1(8, 8);
  orv::dpp2_dscl_calc_lb_num_partitions(&n, orv::LB_MEMORY_CONFIG_0, &y, &c);
  // A line of 8 pixels takes (8 + 5) / 6 = 2 memory lines, so the plain division would give far
  // more partitions than the cap allows.
  EXPECT_EQ(y, 64);
  EXPECT_EQ(c, 64);
}

TEST_F(PixDpp, cursor_is_shown_only_when_it_overlaps_the_viewport) {
  // Without rotation the offset is position minus hotspot minus viewport origin, and the cursor
  // shows while any part of it lies inside. The viewport below starts at x = 64, so x 128 with
  // hotspot 128 gives -64, and adding the width 64 leaves 0: just outside. At x 129 the sum is 1,
  // which is one visible column.
  struct Case {
    const char* name;
    orv::u32 x, y, hot_x, hot_y;
    orv::dc_rotation_angle rot;
    orv::u32 enable;
  };
  // At 90 degrees the hotspot axes are exchanged: x is 200 - 100 - 64 = 36 and y is 520 - 500 =
  // 20, inside; unrotated, x would be 200 - 500 - 64 = -364. At 180 degrees the hotspot is left
  // out, giving 64 - 64 = 0. At 270 degrees the size is exchanged while the hotspot is not: y is
  // 100 - 163 = -63, and -63 + 64 = 1 is still visible.
  const Case cases[] = {
      {"inside", 100, 100, 0, 0, orv::ROTATION_ANGLE_0, 1},
      {"left_edge_exactly_outside", 128, 100, 128, 0, orv::ROTATION_ANGLE_0, 0},  // x offset + width = 0
      {"one_pixel_in", 129, 100, 128, 0, orv::ROTATION_ANGLE_0, 1},
      {"right_of_viewport", 1984, 100, 0, 0, orv::ROTATION_ANGLE_0, 0},
      {"rotated_90_uses_swapped_hotspot", 200, 520, 500, 100, orv::ROTATION_ANGLE_90, 1},
      {"unrotated_same_hotspot_is_outside", 200, 520, 500, 100, orv::ROTATION_ANGLE_0, 0},
      {"rotated_180_ignores_hotspot", 64, 100, 128, 0, orv::ROTATION_ANGLE_180, 1},
      // y offset -63: inside only with the exchanged height 64 (not 36).
      {"rotated_270_swaps_size", 100, 100, 0, 163, orv::ROTATION_ANGLE_270, 1},
      {"unrotated_same_place_is_outside", 100, 100, 0, 163, orv::ROTATION_ANGLE_0, 0},
  };
  for (const Case& c : cases) {
    // The caller asks for a visible cursor in each case, so a cleared enable bit can come only
    // from the position.
    orv::dc_cursor_position pos{.x = c.x, .y = c.y, .x_hotspot = c.hot_x, .y_hotspot = c.hot_y, .enable = true,
                                .translate_by_source = false};
    orv::dc_cursor_mi_param param{};
    param.viewport = {64, 0, 1920, 1080};
    param.rotation = c.rot;
    // The register starts with the opposite of the expected value, so a case passes only if the
    // call really writes the bit.
    fake.regs[abs(mmCURSOR0_CONTROL)] = c.enable ? 0 : CUR0_ENABLE_MASK;
    // The cursor is 64 wide and 36 high. The unequal sides are what make the exchange under
    // rotation visible.
    run([&] { base()->funcs->dpp_set_cursor_position(base(), &pos, &param, 64, 36); });
    EXPECT_EQ(PIX_FIELD(at(mmCURSOR0_CONTROL), CUR0_ENABLE), c.enable) << c.name;
  }
}

TEST_F(PixDpp, cursor_colours_and_degamma_rom) {
  orv::dc_cursor_attributes mono{};
  // A monochrome cursor takes its two colours from registers, which are set to black and white.
  mono.color_format = orv::CURSOR_MODE_MONO;
  run([&] { base()->funcs->dpp_set_cursor_attributes(base(), &mono); });
  EXPECT_EQ(at(mmCURSOR0_COLOR0), 0u);
  EXPECT_EQ(at(mmCURSOR0_COLOR1), 0xFFFFFFu);
  orv::dc_cursor_attributes argb{};
  argb.color_format = orv::CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA;
  // Bit 7 of the flags switches on the cursor's degamma ROM; clearing it further down must switch
  // the ROM off again.
  argb.attribute_flags = 1u << 7;
  fake.writes.clear();
  run([&] { base()->funcs->dpp_set_cursor_attributes(base(), &argb); });
  EXPECT_EQ(PIX_FIELD(at(mmCURSOR0_CONTROL), CUR0_MODE), 2u);
  EXPECT_EQ(PIX_FIELD(at(mmCURSOR0_CONTROL), CUR0_ROM_EN), 1u);
  // Colour cursors bring their own pixel colours, so the two colour registers are left alone.
  EXPECT_TRUE(writes_to(abs(mmCURSOR0_COLOR1)).empty());
  argb.attribute_flags = 0;
  run([&] { base()->funcs->dpp_set_cursor_attributes(base(), &argb); });
  EXPECT_EQ(PIX_FIELD(at(mmCURSOR0_CONTROL), CUR0_ROM_EN), 0u);
}

TEST_F(PixDpp, dpp_clock_control_with_and_without_the_rate_field) {
  run([&] { base()->funcs->dpp_dppclk_control(base(), true, true); });
  EXPECT_EQ(at(mmDPP_CONTROL), DPP_CLOCK_ENABLE_MASK | DPPCLK_RATE_CONTROL_MASK);
  run([&] { base()->funcs->dpp_dppclk_control(base(), false, false); });
  // Switching the clock off clears the enable bit and nothing else: the rate bit from the first
  // call survives although the second argument is now false.
  EXPECT_EQ(at(mmDPP_CONTROL), DPPCLK_RATE_CONTROL_MASK);
  orv::dcn_dpp_fields no_rate = orv::dcn20_dpp_fields;
  // A zero shift and mask stand for a field that the register doesn't have. The copy is a local
  // variable and the dpp keeps a pointer to it, so the dpp must not be used after this test body
  // ends.
  no_rate.DPPCLK_RATE_CONTROL = {0, 0};
  dpp->tf_fields = &no_rate;
  // The rate bit set earlier would otherwise survive and be mistaken for a write through the
  // missing field.
  fake.regs.clear();
  // The message output is captured as well, since skipping an absent field must not raise a
  // warning.
  std::string board = on_board([&] { base()->funcs->dpp_dppclk_control(base(), true, true); });
  EXPECT_EQ(at(mmDPP_CONTROL), DPP_CLOCK_ENABLE_MASK);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(PixDpp, output_csc_alternates_sets_from_the_one_in_use) {
  build(false);
  answer_matrix_status();
  // Mode 4 selects the OCSC set and mode 5 the COMB set. Starting from 4, the three calls must
  // give 5, 4, 5, always filling the set that isn't displayed before switching to it.
  fake.regs[abs(mmCM_OCSC_CONTROL)] = 4;  // the OCSC set is in use
  // 0x2000 is 1.0, so this is an identity matrix. The odd value 0x1234 in the last place shows the
  // packing: m[10] goes to the low half and m[11] to the high half of the sixth register,
  // 0x12342000.
  orv::u16 m[12] = {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0x1234};
  std::vector<orv::u32> modes;
  for (int n = 0; n < 3; ++n) {
    run([&] { base()->funcs->dpp_set_output_csc_adjustment(base(), m); });
    modes.push_back(at(mmCM_OCSC_CONTROL));
  }
  EXPECT_EQ(modes, (std::vector<orv::u32>{5, 4, 5}));
  // The COMB set is loaded by the first and third calls, the OCSC set by the second.
  EXPECT_EQ(writes_to(abs(mmCM_COMB_C11_C12 + 5)).size(), 2u);
  EXPECT_EQ(at(mmCM_OCSC_C11_C12 + 5), 0x12342000u);
  // The default of an RGB space is the identity, from the Display Core's table.
  fake.writes.clear();
  run([&] { base()->funcs->dpp_set_output_csc_default(base(), orv::COLOR_SPACE_SRGB); });
  EXPECT_FALSE(fake.writes.empty());
  EXPECT_TRUE(at(mmCM_OCSC_C11_C12) == 0x2000u || at(mmCM_OCSC_C11_C12 + 5) == 0x2000u);
}

TEST_F(PixDpp, gamut_remap_double_buffers_on_dcn20_and_bypasses_other_types) {
  answer_matrix_status();
  orv::xfm_grph_csc_adjustment adj{};
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
  adj.temperature_matrix[0] = orv::dc_fixpt_one;
  // In the 16-bit format 1.0 is 0x2000, so -3 is -0x6000, stored as 0xA000. It is the second
  // coefficient and takes the high half of the first register: 0xA0002000.
  adj.temperature_matrix[1] = orv::dc_fixpt_from_int(-5);  // clamped to -3
  std::vector<orv::u32> modes;
  for (int n = 0; n < 3; ++n) {
    run([&] { base()->funcs->dpp_set_gamut_remap(base(), &adj); });
    modes.push_back(at(mmCM_GAMUT_REMAP_CONTROL));
  }
  // From bypass the first set is used, then the two sets take turns. The B register checked next
  // was therefore filled by the second call.
  EXPECT_EQ(modes, (std::vector<orv::u32>{1, 2, 1}));
  EXPECT_EQ(at(mmCM_GAMUT_REMAP_B_C11_C12), 0xA0002000u);
  orv::dcn_dpp_state s{};
  run([&] { base()->funcs->dpp_read_state(base(), &s); });
  // The state reader follows the current mode: with mode 1 it takes the coefficients from the
  // first set.
  EXPECT_EQ(s.gamut_remap_mode, 1u);
  EXPECT_EQ(s.gamut_remap_c11_c12, 0xA0002000u);
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS;
  run([&] { base()->funcs->dpp_set_gamut_remap(base(), &adj); });
  EXPECT_EQ(at(mmCM_GAMUT_REMAP_CONTROL), 0u);
  s = {};
  // Counting restarts here so that the check below sees only the reads of the next call.
  fake.reads = 0;
  run([&] { base()->funcs->dpp_read_state(base(), &s); });
  EXPECT_EQ(s.gamut_remap_c11_c12, 0u);
  // Three reads in total: in bypass the matrix coefficients are not fetched, and the state keeps
  // the zeros it was cleared to.
  EXPECT_EQ(fake.reads, 3);
}

// A four-point curve. Each point is sent as a value and a delta for three colours, so one load
// makes 4 * 6 = 24 data writes. The seed changes just the red values, which is enough to make two
// curves differ.
orv::pwl_params small_curve(orv::u32 seed) {
  orv::pwl_params p{};
  p.hw_points_num = 4;
  for (orv::u32 i = 0; i < 4; ++i) {
    p.rgb_resulted[i].red_reg = seed + i;
    p.rgb_resulted[i].delta_blue_reg = 0x3FF;
  }
  p.corner_points[0].red.custom_float_x = 0x1F000;
  // Region 1 shares a register with region 0, so its offset 8 and segment count 3 show whether the
  // second half of the pair is packed correctly.
  p.arr_curve_points[1].offset = 8;
  p.arr_curve_points[1].segments_num = 3;
  return p;
}

TEST_F(PixDpp, same_user_regamma_twice_writes_the_lut_once) {
  build(false);
  static orv::pwl_params a, b;
  a = small_curve(0x100);
  b = small_curve(0x200);
  std::vector<orv::u32> modes;
  std::vector<size_t> data_writes;
  // Each curve is passed twice. The repeat must neither load the data again nor move to the other
  // RAM, so data writes go 24, 0, 24, 0 while the mode changes only when a new curve arrives.
  for (const orv::pwl_params* p : {&a, &a, &b, &b}) {
    // Clearing the log before each call makes the count belong to that call alone.
    fake.writes.clear();
    run([&] { base()->funcs->dpp_set_regamma_mode(base(), p, orv::OPP_REGAMMA_USER); });
    modes.push_back(at(mmCM_RGAM_CONTROL));
    data_writes.push_back(writes_to(abs(mmCM_RGAM_LUT_DATA)).size());
  }
  // First into RAM B (mode 4), again B, then RAM A (mode 3) twice.
  EXPECT_EQ(modes, (std::vector<orv::u32>{4, 4, 3, 3}));
  EXPECT_EQ(data_writes, (std::vector<size_t>{24, 0, 24, 0}));
  EXPECT_EQ(PIX_FIELD(reg(curve_abs(RGAM_RAMB, CURVE_START_CNTL_R)), CURVE_REGION_START), 0x1F000u);
  EXPECT_EQ(PIX_FIELD(reg(curve_abs(RGAM_RAMA, CURVE_REGION_0_1)), CURVE_REGION1_LUT_OFFSET), 8u);
  EXPECT_EQ(PIX_FIELD(reg(curve_abs(RGAM_RAMA, CURVE_REGION_0_1)), CURVE_REGION1_NUM_SEGMENTS), 3u);
  // The hardware modes need no curve.
  run([&] { base()->funcs->dpp_set_regamma_mode(base(), nullptr, orv::OPP_REGAMMA_SRGB); });
  EXPECT_EQ(at(mmCM_RGAM_CONTROL), 1u);
  // A user curve with no data falls back to mode 0, bypass, instead of selecting a RAM with old
  // contents.
  run([&] { base()->funcs->dpp_set_regamma_mode(base(), nullptr, orv::OPP_REGAMMA_USER); });
  EXPECT_EQ(at(mmCM_RGAM_CONTROL), 0u);
}

TEST_F(PixDpp, degamma_modes_and_curve_ram_choice) {
  // These four modes reach the register unchanged, in ascending order, so the loop ends with 3 in
  // the register.
  for (orv::u32 mode : {0u, 1u, 2u, 3u}) {
    run([&] { base()->funcs->dpp_set_degamma(base(), static_cast<orv::ipp_degamma_mode>(mode)); });
    EXPECT_EQ(at(mmCM_DGAM_CONTROL), mode);
  }
  std::string board = on_board([&] { base()->funcs->dpp_set_degamma(base(), static_cast<orv::ipp_degamma_mode>(7)); });
  // The unknown mode 7 is reported in the captured output and leaves the register at 3, the value
  // from the last turn of the loop.
  EXPECT_EQ(at(mmCM_DGAM_CONTROL), 3u);
  EXPECT_NE(board.find("():"), std::string::npos);

  static orv::pwl_params c;
  c = small_curve(0x10);
  // DCN 2.0: status 4 (RAM B in use) writes RAM A.
  fake.regs[abs(mmCM_DGAM_LUT_WRITE_EN_MASK)] = 4u << CM_LUT_CONFIG_STATUS__SHIFT;
  run([&] { base()->funcs->dpp_program_degamma_pwl(base(), &c); });
  EXPECT_EQ(at(mmCM_DGAM_CONTROL), 3u);
  EXPECT_EQ(writes_to(abs(mmCM_DGAM_LUT_DATA)).size(), 24u);
  // Now RAM A is reported as current, so the same curve goes to RAM B: mode 4, with the write
  // select at 1.
  fake.regs[abs(mmCM_DGAM_LUT_WRITE_EN_MASK)] = 3u << CM_LUT_CONFIG_STATUS__SHIFT;
  run([&] { base()->funcs->dpp_program_degamma_pwl(base(), &c); });
  EXPECT_EQ(at(mmCM_DGAM_CONTROL), 4u);
  EXPECT_EQ(PIX_FIELD(at(mmCM_DGAM_LUT_WRITE_EN_MASK), CM_LUT_WRITE_SEL), 1u);
}

TEST_F(PixDpp, blend_gamma_alternates_from_bypass) {
  // The status bits are replaced by the low two bits of the control register, so the hardware
  // seems to switch RAMs as soon as it's told to. The other bits are returned as stored.
  fake.answer[abs(mmCM_BLNDGAM_LUT_WRITE_EN_MASK)] = [this](orv::u32 stored) {
    return (stored & ~CM_LUT_CONFIG_STATUS_MASK) | ((at(mmCM_BLNDGAM_CONTROL) & 3) << CM_LUT_CONFIG_STATUS__SHIFT);
  };
  static orv::pwl_params c;
  c = small_curve(0x10);
  std::vector<orv::u32> modes;
  bool ok = false;
  for (int n = 0; n < 3; ++n) {
    run([&] { ok = base()->funcs->dpp_program_blnd_lut(base(), &c); });
    EXPECT_TRUE(ok);
    modes.push_back(at(mmCM_BLNDGAM_CONTROL));
  }
  // Bypass reports status 0, from which RAM B (mode 2) is chosen first; after that the RAMs
  // alternate.
  EXPECT_EQ(modes, (std::vector<orv::u32>{2, 1, 2}));
  // A null curve means bypass and a false result. Callers can't read false as "nothing was
  // changed".
  run([&] { ok = base()->funcs->dpp_program_blnd_lut(base(), nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(at(mmCM_BLNDGAM_CONTROL), 0u);
}

TEST_F(PixDpp, shaper_points_pack_delta_and_value_into_24_bits) {
  static orv::pwl_params c;
  c = {};
  c.hw_points_num = 2;
  c.rgb_resulted[0] = {};
  // A word holds a 10-bit delta above a 14-bit value, so full-scale inputs fill it completely:
  // (0x3FF << 14) | 0x3FFF = 0xFFFFFF.
  c.rgb_resulted[0].red_reg = 0x3FFF;
  c.rgb_resulted[0].delta_red_reg = 0x3FF;
  c.rgb_resulted[0].green_reg = 0x7FFF;  // only 14 bits of the value
  c.rgb_resulted[1].blue_reg = 0x12;
  c.rgb_resulted[1].delta_blue_reg = 0x3;
  c.corner_points[1].green.custom_float_x = 0x1234;
  c.corner_points[1].green.custom_float_y = 0x3FFF;
  bool ok = false;
  run([&] { ok = base()->funcs->dpp_program_shaper_lut(base(), &c); });
  EXPECT_TRUE(ok);
  const auto words = writes_to(abs(mmCM_SHAPER_LUT_DATA));
  // Two points with three colours each, in the order red, green, blue. Index 1 is thus the green
  // word of the first point and index 5 the blue word of the second.
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[0], 0xFFFFFFu);
  // Green 0x7FFF loses its fifteenth bit and becomes 0x3FFF, so the excess can't spill into the
  // delta above it.
  EXPECT_EQ(words[1], 0x3FFFu);
  EXPECT_EQ(words[5], (0x3u << 14) | 0x12u);
  EXPECT_EQ(at(mmCM_SHAPER_CONTROL), 2u);  // RAM B from bypass
  // Corner point 1 is the end of the curve, with x in the low half and y from bit 16 upwards.
  EXPECT_EQ(reg(curve_abs(SHAPER_RAMB, SHAPER_END_CNTL_G)), 0x1234u | (0x3FFFu << 16));
  run([&] { ok = base()->funcs->dpp_program_shaper_lut(base(), nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(at(mmCM_SHAPER_CONTROL), 0u);
}

TEST_F(PixDpp, lut3d_write_counts_and_packing) {
  static orv::tetrahedral_params t;
  struct Case {
    bool nine, twelve;
    size_t data, data30;
    orv::u32 mode_size;
  };
  // A 17-point cube has 4913 entries, split into one table of 1229 and three of 1228. In 12-bit
  // mode two entries share a write for each colour, giving 615 and 614 pairs. The 9-point cube has
  // 729 entries, as 183 + 3 * 182, or 92 and 91 pairs. In 10-bit mode one write holds a whole
  // entry, hence 183 + 182 * 3 without a factor of three.
  const Case cases[] = {
      {false, true, (615 + 614 * 3) * 3, 0, 0},
      {true, true, (92 + 91 * 3) * 3, 0, 1},
      {true, false, 0, 183 + 182 * 3, 1},
  };
  for (const Case& c : cases) {
    // The tables are static and shared by the rows, so they are cleared before each one.
    t = {};
    t.use_tetrahedral_9 = c.nine;
    t.use_12bits = c.twelve;
    if (c.nine) {
      t.tetrahedral_9.lut0[0] = {0x3FF, 0x1, 0x2};
      t.tetrahedral_9.lut0[1] = {0x3, 0x4, 0x5};
      // Entry 182 is the last of the odd-length first table and has no partner to share its write
      // with.
      t.tetrahedral_9.lut0[182] = {0x7, 0x8, 0x9};
    }
    fake.writes.clear();
    bool ok = false;
    run([&] { ok = base()->funcs->dpp_program_3dlut(base(), &t); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(writes_to(abs(mmCM_3DLUT_DATA)).size(), c.data);
    EXPECT_EQ(writes_to(abs(mmCM_3DLUT_DATA_30BIT)).size(), c.data30);
    EXPECT_EQ(PIX_FIELD(at(mmCM_3DLUT_MODE), CM_3DLUT_SIZE), c.mode_size);
    EXPECT_EQ(PIX_FIELD(at(mmCM_3DLUT_READ_WRITE_CONTROL), CM_3DLUT_30BIT_EN), c.twelve ? 0u : 1u);
    if (c.nine && c.twelve) {
      const auto d = writes_to(abs(mmCM_3DLUT_DATA));
      // A 12-bit write holds the same colour of two neighbouring entries, each moved up by 4 bits:
      // 0x3FF becomes 0x3FF0 in the low half and 0x3 becomes 0x30 in the high half. Index 2 is the
      // blue word of the same pair.
      EXPECT_EQ(d[0], 0x3FF0u | (0x30u << 16));
      EXPECT_EQ(d[2], 0x20u | (0x50u << 16));
      EXPECT_EQ(d[3 * 91], 0x70u);  // the odd table's last pair: second half 0
    }
    // The 30-bit form packs red, green and blue of one entry from the top down, here 0x3FF00402.
    if (c.nine && !c.twelve) EXPECT_EQ(writes_to(abs(mmCM_3DLUT_DATA_30BIT))[0], (0x3FFu << 20) | (1u << 10) | 2u);
  }
  // With RAM A in use the next is RAM B.
  fake.regs[abs(mmCM_3DLUT_READ_WRITE_CONTROL)] = CM_3DLUT_CONFIG_STATUS_MASK;
  run([&] { base()->funcs->dpp_program_3dlut(base(), &t); });
  EXPECT_EQ(PIX_FIELD(at(mmCM_3DLUT_MODE), CM_3DLUT_MODE), 2u);
  // Starting from true means that the false checked below must come from the call.
  bool ok = true;
  run([&] { ok = base()->funcs->dpp_program_3dlut(base(), nullptr); });
  EXPECT_FALSE(ok);
  // Only the mode field goes to 0; the size bit left by the 9-point table stays set.
  EXPECT_EQ(at(mmCM_3DLUT_MODE), CM_3DLUT_SIZE_MASK);
}

TEST_F(PixDpp, input_lut_of_dcn10_rounds_and_selects_the_free_ram) {
  build(false);
  static orv::dc_gamma g;
  g = {};
  // Two entries with three colours give six writes, in the order red, green, blue for each entry.
  // The third of blue in the second entry rounds down to 0.
  g.num_entries = 2;
  g.entries.red[0] = orv::dc_fixpt_from_fraction(5, 2);  // 2.5 rounds to 3
  g.entries.green[0] = orv::dc_fixpt_from_int(7);
  g.entries.blue[1] = orv::dc_fixpt_from_fraction(1, 3);
  fake.regs[abs(mmCM_IGAM_LUT_RW_CONTROL)] = 1u << CM_IGAM_LUT_CONFIG_STATUS__SHIFT;
  run([&] { base()->funcs->dpp_program_input_lut(base(), &g); });
  EXPECT_EQ(writes_to(abs(mmCM_IGAM_LUT_SEQ_COLOR)), (std::vector<orv::u32>{3, 7, 0, 0, 0, 0}));
  // Status 1 marks the first RAM as current, so the data goes to the other one: select 1, shown as
  // mode 3.
  EXPECT_EQ(PIX_FIELD(at(mmCM_IGAM_CONTROL), CM_IGAM_LUT_MODE), 3u);
  EXPECT_EQ(PIX_FIELD(at(mmCM_IGAM_LUT_RW_CONTROL), CM_IGAM_LUT_SEL), 1u);
  EXPECT_EQ(PIX_FIELD(at(mmCM_MEM_PWR_CTRL), SHARED_MEM_PWR_DIS), 0u);
  // A count beyond the ramp's arrays is bounded by them.
  g.num_entries = 1u << 30;
  fake.writes.clear();
  // The sample arrays have GAMMA_MAX_ENTRIES places for each colour, so a larger count must stop
  // there instead of reading past their end.
  run([&] { base()->funcs->dpp_program_input_lut(base(), &g); });
  EXPECT_EQ(writes_to(abs(mmCM_IGAM_LUT_SEQ_COLOR)).size(), 3u * orv::GAMMA_MAX_ENTRIES);
}

TEST_F(PixDpp, dcn10_setup_fp16_input_csc_and_full_bypass) {
  build(false);
  answer_matrix_status();
  orv::dc_csc_transform none{};
  run([&] {
    base()->funcs->dpp_setup(base(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, orv::EXPANSION_MODE_DYNAMIC, none,
                             orv::COLOR_SPACE_UNKNOWN, nullptr);
  });
  EXPECT_EQ(at(mmCNVC_SURFACE_PIXEL_FORMAT), 24u);
  EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), OUTPUT_FP), 1u);
  // Floating-point input has its own format code 3, and the input LUT stays at mode 1. The 4:2:0
  // surface below gets code 2.
  EXPECT_EQ(PIX_FIELD(at(mmCM_IGAM_CONTROL), CM_IGAM_INPUT_FORMAT), 3u);
  EXPECT_EQ(PIX_FIELD(at(mmCM_IGAM_CONTROL), CM_IGAM_LUT_MODE), 1u);
  EXPECT_EQ(at(mmCM_ICSC_CONTROL), 0u);

  // A 4:2:0 plane with the caller's colour space: the 601 row, twice,
  // into the two input CSC sets in turn.
  for (int n = 0; n < 2; ++n)
    run([&] {
      base()->funcs->dpp_setup(base(), orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, orv::EXPANSION_MODE_DYNAMIC, none,
                               orv::COLOR_SPACE_YCBCR601, nullptr);
    });
  EXPECT_EQ(at(mmCNVC_SURFACE_PIXEL_FORMAT), 64u);
  EXPECT_EQ(PIX_FIELD(at(mmFORMAT_CONTROL), OUTPUT_FP), 0u);
  EXPECT_EQ(PIX_FIELD(at(mmCM_IGAM_CONTROL), CM_IGAM_INPUT_FORMAT), 2u);
  // The first turn filled the ICSC set and the second the COMA set, ending at mode 2. Both
  // therefore hold the 601 row, which is why the next two checks read one register from each.
  EXPECT_EQ(at(mmCM_ICSC_CONTROL), 2u);
  EXPECT_EQ(at(mmCM_ICSC_C11_C12), 0x20002cddu);
  EXPECT_EQ(at(mmCM_COMA_C11_C12 + 5), 0xe3a638b4u);
  EXPECT_EQ(PIX_FIELD(at(mmCURSOR_CONTROL), CURSOR_ENABLE), 0u);

  // The caller's matrix: RGB colour spaces still bypass.
  orv::dc_csc_transform adj{};
  // The caller's matrix is used only where a conversion applies: with an sRGB colour space the
  // matrix stays in bypass even though the adjustment is enabled.
  adj.enable_adjustment = true;
  adj.matrix[0] = orv::dc_fixpt_half;
  fake.writes.clear();
  run([&] {
    base()->funcs->dpp_setup(base(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, orv::EXPANSION_MODE_DYNAMIC, adj,
                             orv::COLOR_SPACE_SRGB, nullptr);
  });
  EXPECT_EQ(at(mmCM_ICSC_CONTROL), 0u);
  run([&] {
    base()->funcs->dpp_setup(base(), orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, orv::EXPANSION_MODE_DYNAMIC, adj,
                             orv::COLOR_SPACE_YCBCR709, nullptr);
  });
  // The preceding bypass makes the choice start again with the first set, so this is mode 1, not a
  // continuation of the earlier alternation.
  EXPECT_EQ(at(mmCM_ICSC_CONTROL), 1u);
  // 0.5 in the format where 1.0 is 0x2000 is 0x1000; the second coefficient is 0 and leaves the
  // high half empty.
  EXPECT_EQ(at(mmCM_ICSC_C11_C12), 0x1000u);

  // Full bypass has to undo the set-up above: it returns to surface format 8, clears the format
  // control and degamma mode, and sets the bypass bit of the colour block.
  run([&] { base()->funcs->dpp_full_bypass(base()); });
  EXPECT_EQ(at(mmCNVC_SURFACE_PIXEL_FORMAT), 8u);
  EXPECT_EQ(at(mmFORMAT_CONTROL), 0u);
  EXPECT_EQ(at(mmCM_CONTROL), CM_BYPASS_EN_MASK);
  EXPECT_EQ(at(mmCM_DGAM_CONTROL), 0u);
}

TEST_F(PixDpp, bias_scale_hdr_multiplier_keyer_and_cursor_scale) {
  // For each colour the scale goes into the high half of the register and the bias into the low
  // half, as in 0x20000010 for red.
  const orv::dc_bias_and_scale bs{.scale_red = 0x2000, .bias_red = 0x10, .scale_green = 0x1000, .bias_green = 0x20,
                                  .scale_blue = 0x0800, .bias_blue = 0x30};
  run([&] { orv::dpp1_program_bias_and_scale(base(), &bs); });
  EXPECT_EQ(at(mmCM_BNS_VALUES_R), 0x20000010u);
  EXPECT_EQ(at(mmCM_BNS_VALUES_G), 0x10000020u);
  EXPECT_EQ(at(mmCM_BNS_VALUES_B), 0x08000030u);
  run([&] { base()->funcs->dpp_set_hdr_multiplier(base(), 0x1F000); });
  EXPECT_EQ(at(mmCM_HDR_MULT_COEF), 0x1F000u);
  // After enable and mode come pairs of low and high limits for alpha, red, green and blue. The
  // low limit takes the low half, so alpha 0x10 to 0x20 reads 0x00200010.
  const orv::cnv_color_keyer_params k{1, 2, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  run([&] { base()->funcs->dpp_cnv_set_alpha_keyer(base(), &k); });
  EXPECT_EQ(at(mmCOLOR_KEYER_CONTROL), 1u | (2u << COLOR_KEYER_MODE__SHIFT));
  EXPECT_EQ(at(mmCOLOR_KEYER_ALPHA), 0x00200010u);
  EXPECT_EQ(at(mmCOLOR_KEYER_RED), 0x00400030u);
  EXPECT_EQ(at(mmCOLOR_KEYER_GREEN), 0x00600050u);
  EXPECT_EQ(at(mmCOLOR_KEYER_BLUE), 0x00800070u);
  const orv::dpp_cursor_attributes ca{.bias = 0x1234, .scale = 0x3C00};
  run([&] { base()->funcs->dpp_set_optional_cursor_attributes(base(), &ca); });
  EXPECT_EQ(at(mmCURSOR0_FP_SCALE_BIAS), 0x3C001234u);
  fake.writes.clear();
  // These attributes are optional: a null pointer leaves the registers as they are.
  run([&] { base()->funcs->dpp_set_optional_cursor_attributes(base(), nullptr); });
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(PixDpp, dcn10_read_state_reports_the_gamma_stages) {
  build(false);
  // The registers are preset by hand, so the state reader is checked without relying on the
  // functions that program these stages.
  fake.regs[abs(mmDPP_CONTROL)] = DPP_CLOCK_ENABLE_MASK;
  fake.regs[abs(mmCM_IGAM_CONTROL)] = 3u | (2u << CM_IGAM_INPUT_FORMAT__SHIFT);
  fake.regs[abs(mmCM_DGAM_CONTROL)] = 4;
  fake.regs[abs(mmCM_RGAM_CONTROL)] = 3;
  orv::dcn_dpp_state s{};
  run([&] { base()->funcs->dpp_read_state(base(), &s); });
  EXPECT_EQ(s.is_enabled, 1u);
  EXPECT_EQ(s.igam_lut_mode, 3u);
  EXPECT_EQ(s.igam_input_format, 2u);
  EXPECT_EQ(s.dgam_lut_mode, 4u);
  EXPECT_EQ(s.rgam_lut_mode, 3u);
  EXPECT_EQ(s.gamut_remap_mode, 0u);
}


TEST_F(PixDpp, scaler_modes_of_420_and_chroma_only_scaling) {
  // With 4:2:0 data, mode 3 scales luma and chroma, 4 leaves luma at 1:1 and 5 leaves chroma at
  // 1:1. Chroma counts as scaled if either direction is. RGB uses mode 1 as soon as any ratio
  // differs from one, even a chroma ratio.
  struct Case {
    const char* name;
    orv::pixel_format format;
    bool luma_scaled, horz_c_scaled, vert_c_scaled;
    orv::u32 mode, cbcr_offset;
  };
  // The chroma black level is 0x8000, the middle of the 16-bit range, for the 4:2:0 formats and 0
  // for RGB.
  const Case cases[] = {
      {"420_both_scaled", orv::PIXEL_FORMAT_420BPP8, true, true, false, 3, 0x8000},
      {"420_vertical_chroma_scaled", orv::PIXEL_FORMAT_420BPP10, true, false, true, 3, 0x8000},
      {"420_chroma_1to1", orv::PIXEL_FORMAT_420BPP8, true, false, false, 5, 0x8000},
      {"420_luma_1to1", orv::PIXEL_FORMAT_420BPP8, false, true, true, 4, 0x8000},
      {"rgb_chroma_only", orv::PIXEL_FORMAT_ARGB8888, false, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    // A fresh dpp and empty registers for each case, so neither remembered scaler data nor values
    // from the previous case can affect the result.
    build(true);
    fake.regs.clear();
    orv::scaler_data d = desktop_1to1(1920, 1080);
    d.format = c.format;
    const orv::fixed31_32 two = orv::dc_fixpt_from_int(2);
    if (c.luma_scaled) d.ratios.horz = two;
    if (c.horz_c_scaled) d.ratios.horz_c = two;
    if (c.vert_c_scaled) d.ratios.vert_c = two;
    d.taps = {.v_taps = 2, .h_taps = 2, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false};
    set_scaler(d);
    EXPECT_EQ(PIX_FIELD(at(mmSCL_MODE), DSCL_MODE), c.mode) << c.name;
    EXPECT_EQ(PIX_FIELD(at(mmSCL_BLACK_OFFSET), SCL_BLACK_OFFSET_CBCR), c.cbcr_offset) << c.name;
  }
}

TEST_F(PixDpp, hard_coded_two_tap_needs_luma_and_chroma_at_two_taps) {
  orv::scaler_data d = desktop_1to1(1920, 1080);
  d.ratios.vert = d.ratios.vert_c = orv::dc_fixpt_half;
  // Two vertical luma taps with a single chroma tap: the hard-coded filter is not enabled for luma
  // alone. The horizontal direction has one tap and loads no table, so the 33 writes below all
  // belong to the vertical one.
  d.taps = {.v_taps = 2, .h_taps = 1, .v_taps_c = 1, .h_taps_c = 1, .integer_scaling = false};
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmDSCL_2TAP_CONTROL), SCL_V_2TAP_HARDCODE_COEF_EN), 0u);
  // The vertical luma two-tap table is loaded instead (filter type 0).
  EXPECT_EQ(writes_to(abs(mmSCL_COEF_RAM_TAP_DATA)).size(), 33u);
  EXPECT_EQ(PIX_FIELD(at(mmSCL_COEF_RAM_TAP_SELECT), SCL_COEF_RAM_FILTER_TYPE), 0u);
}

TEST_F(PixDpp, visual_confirm_shortens_the_recout_by_the_instance) {
  with_core();
  core->debug.visual_confirm = static_cast<decltype(core->debug.visual_confirm)>(1);
  orv::scaler_data d = desktop_1to1(1920, 1080);
  set_scaler(d);
  // The height shrinks by two lines for each instance counted from one, here to 1076.
  EXPECT_EQ(PIX_FIELD(at(mmRECOUT_SIZE), RECOUT_HEIGHT), 1080u - 2 * (kInst + 1));
}

TEST_F(PixDpp, taps_equal_to_the_partitions_fit) {
  // DCN 2.0, 1920 wide: (1920 + 5) / 6 = 320 lines; configuration 1 holds
  // 970 / 320 = 3 partitions, configuration 2 1290 / 320 = 4.
  orv::scaler_data d = desktop_1to1(1920, 1080);
  d.ratios.vert = d.ratios.vert_c = orv::dc_fixpt_from_fraction(3, 2);  // rounds up to 2
  // The ratio rounded up to 2 cancels the 2 in the rule partitions - ratio + 2, so the taps may
  // equal the partitions. Three taps just fit the three partitions of configuration 1.
  d.taps = {.v_taps = 3, .h_taps = 1, .v_taps_c = 3, .h_taps_c = 1, .integer_scaling = false};
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 1u);
  // A fourth luma tap no longer fits configuration 1, even though chroma still needs three, so
  // configuration 2 with its four partitions is taken.
  d.taps.v_taps = 4;
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 2u);
  // A ratio of 3 leaves partitions - 3 + 2 for the taps: 3 taps need 4.
  d.ratios.vert = d.ratios.vert_c = orv::dc_fixpt_from_int(3);
  // Configuration 1 would leave 3 - 3 + 2 = 2 taps, too few for three; configuration 2 leaves 4 -
  // 3 + 2 = 3, an exact fit.
  d.taps.v_taps = 3;
  d.taps.v_taps_c = 3;
  set_scaler(d);
  EXPECT_EQ(PIX_FIELD(at(mmLB_MEMORY_CTRL), MEMORY_CONFIG), 2u);
}

}  // namespace pixdpp
