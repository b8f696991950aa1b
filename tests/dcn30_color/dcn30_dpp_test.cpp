// The DCN 3.0 DPP: its table, pre-degamma, input format and post CSC,
// gamut remap, cursor colour, tap choice, and the double-buffered gamma
// correction, blend, shaper and 3D-table stages with their memory power.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dpp.h"
#include "tests/dcn30_color/dcn30_color_fixture.h"

namespace dpp3test {

using orv::u32;
namespace r2 = orv::regs::dcn20;
namespace r3 = orv::regs::dcn30;

constexpr u32 kSeg = 0x34C0;
constexpr u32 kInst = 1;
// Gives the absolute address the fake register file sees. It uses the same base and instance that
// SetUp hands to dcn30_dpp_regs_init, so a lookup here and a write by the driver meet at the same
// key.
constexpr u32 at(u32 reg) { return kSeg + r2::dpp_reg(kInst, reg); }
// Token pasting joins the field name to its shift and mask constants, in the member order the
// initialiser needs: shift first, then mask. F3 and F2 differ only in the namespace searched, so a
// field must be taken from the one that defines it.
#define F3(name) (orv::dc_reg_field{r3::name##__SHIFT, r3::name##_MASK})
#define F2(name) (orv::dc_reg_field{r2::name##__SHIFT, r2::name##_MASK})

// Shared base of the DPP tests. It builds one block per test against the fake registers, and the
// address table in regs also lets the stage tests find the region registers of a given curve RAM.
class Dpp3 : public cm3test::ColorTest {
 protected:
  orv::dcn_dpp_registers regs{};
  orv::dcn_dpp_fields fields{};
  std::unique_ptr<orv::dcn3_dpp> d = std::make_unique<orv::dcn3_dpp>();
  std::unique_ptr<orv::pwl_params> curve = std::make_unique<orv::pwl_params>();
  orv::dpp* base() { return &d->base; }
  // The base SetUp must come first: it installs the register hooks and fills ctx, which the
  // constructor receives. The address and field tables are filled before the construct call for
  // the same reason.
  void SetUp() override {
    ColorTest::SetUp();
    orv::dcn30_dpp_regs_init(&regs, kSeg, kInst);
    orv::dcn30_dpp_fields_init(&fields);
    ASSERT_TRUE(orv::dpp3_construct(d.get(), &ctx, kInst, &regs, &fields));
  }
  // Assigns the whole option word, so any other low-power bit is cleared too. The driver looks at
  // the option when a stage is programmed, so a test can switch it between two calls.
  void low_power(bool on) { core->debug.mem_low_power_bits = on ? 0x10 : 0; }
  // A curve of n points; grey unless coloured.
  void points(u32 n, bool grey) {
    *curve = {};
    // The curve was zeroed just before, so entry n holds 0. A load that sends one word more than n
    // must therefore get that word from the last point and its delta, not from the array.
    curve->hw_points_num = n;
    for (u32 i = 0; i < n; ++i) {
      orv::pwl_result_data& q = curve->rgb_resulted[i];
      q.red_reg = 0x100 + i;
      // The bases tell the channels apart in the data register log: 0x201 can only be green, point
      // 1. With grey the three values are equal, which is what lets the loaders use a single pass.
      q.green_reg = grey ? q.red_reg : 0x200 + i;
      q.blue_reg = grey ? q.red_reg : 0x300 + i;
      // A delta of 1 makes the closing word predictable. With n = 2 the last red point is 0x101,
      // so the extra word is 0x101 + 1 = 0x102.
      q.delta_red_reg = q.delta_green_reg = q.delta_blue_reg = 1;
    }
  }
};

TEST_F(Dpp3, table_fills_the_dcn30_slots) {
  const orv::dpp_funcs* f = d->base.funcs;
  EXPECT_EQ(f->dpp_program_gamcor_lut, &orv::dpp3_program_gamcor_lut);
  EXPECT_EQ(f->dpp_set_pre_degamma, &orv::dpp3_set_pre_degamma);
  EXPECT_EQ(f->dpp_program_cm_control_pair, &orv::dpp3_program_cm_control_pair);
  EXPECT_EQ(f->dpp_program_cm_value_triple, &orv::dpp3_program_cm_value_triple);
  EXPECT_EQ(f->dpp_reset, &orv::dpp1_reset);
  EXPECT_EQ(f->dpp_get_optimal_number_of_taps, &orv::dpp3_get_optimal_taps);
  EXPECT_EQ(f->dpp_setup, &orv::dpp3_setup_input_format);
  EXPECT_EQ(f->dpp_full_bypass, &orv::dpp1_program_bypass);
  EXPECT_EQ(f->dpp_program_blnd_lut, &orv::dpp3_program_blnd_lut);
  EXPECT_EQ(f->dpp_program_shaper_lut, &orv::dpp3_program_shaper);
  EXPECT_EQ(f->dpp_program_3dlut, &orv::dpp3_program_3dlut);
  // The DCN 1.0 and 2.0 output CSC, regamma and degamma slots stay empty.
  EXPECT_EQ(f->dpp_set_output_csc_default, nullptr);
  EXPECT_EQ(f->dpp_set_regamma_mode, nullptr);
  EXPECT_EQ(f->dpp_set_degamma, nullptr);
  EXPECT_EQ(f->dpp_program_degamma_pwl, nullptr);
  EXPECT_EQ(f->dpp_program_input_lut, nullptr);
  // The tap chooser reaches the partition calculator through caps, so this pointer decides how
  // many vertical taps fit. A later test replaces caps to control the answer.
  EXPECT_EQ(d->base.caps->dscl_calc_lb_num_partitions, &orv::dpp2_dscl_calc_lb_num_partitions);
  EXPECT_EQ(d->base.caps->dscl_data_proc_format, orv::DSCL_DATA_PRCESSING_FLOAT_FORMAT);
}

TEST_F(Dpp3, pre_degamma_follows_the_transfer_function_table) {
  // Both arrays are indexed by the transfer function number; index 11 stands for an unknown one.
  // Entry 5, for example, expects enable 1 with mode 6, while entry 0 expects the block enabled
  // with mode 0, which differs from the disabled entries only in the enable bit.
  const u32 en[] = {1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0};
  const u32 mode[] = {0, 4, 5, 0, 0, 6, 0, 1, 2, 3, 0, 0};
  for (u32 tf = 0; tf < 12; ++tf) {
    // Starting from all ones makes any bit the driver leaves alone visible in the checks below.
    fake.regs[at(r3::mmCM_PRE_DEGAM)] = 0xFFFFFFFFu;
    // Index 11 is sent as 1000, a value outside the table, which must end up disabled with mode 0.
    run([&] { orv::dpp3_set_pre_degamma(base(), tf == 11 ? 1000 : tf); });
    const u32 v = reg(at(r3::mmCM_PRE_DEGAM));
    EXPECT_EQ(field(v, F3(CM_PRE_DEGAM_EN)), en[tf]) << tf;
    EXPECT_EQ(field(v, F3(CM_PRE_DEGAM_MODE)), mode[tf]) << tf;
    EXPECT_EQ(v & ~(F3(CM_PRE_DEGAM_EN).mask | F3(CM_PRE_DEGAM_MODE).mask), 0u) << tf;  // full write
  }
}

TEST_F(Dpp3, value_registers_take_the_callers_values_whole) {
  // The upper half is set beforehand. Reading back exactly 5 later shows that the register was
  // replaced, since an update of the low half would leave 0xFFFF0005.
  fake.regs[at(r3::mmCM_VALUE_TRIPLE_0)] = 0xFFFF0000u;
  run([&] {
    orv::dpp3_program_cm_control_pair(base(), 0x12, 0x34);
    const orv::dpp_cm_value_triple t{5, 6, 7};
    orv::dpp3_program_cm_value_triple(base(), &t);
    orv::dpp3_set_hdr_multiplier(base(), 0x1F000);
  });
  // The first value goes to the low 16 bits and the second to the high 16, giving 0x00340012.
  EXPECT_EQ(reg(at(r3::mmCM_CONTROL_PAIR)), 0x12u | 0x34u << 16);
  EXPECT_EQ(reg(at(r3::mmCM_VALUE_TRIPLE_0)), 5u);
  EXPECT_EQ(reg(at(r3::mmCM_VALUE_TRIPLE_1)), 6u | 7u << 16);
  // 0x1F000 needs 17 bits, so this also shows that the multiplier is not cut to 16 bits as the
  // paired values above are.
  EXPECT_EQ(field(reg(at(r2::mmCM_HDR_MULT_COEF)), F2(CM_HDR_MULT_COEF)), 0x1F000u);
  // The state read gives the clock enable only.
  orv::dcn_dpp_state st{};
  // A marker value: the state read must leave this member as the caller had it, so 9 has to
  // survive.
  st.dgam_lut_mode = 9;
  fake.regs[at(r2::mmDPP_CONTROL)] = F2(DPP_CLOCK_ENABLE).mask;
  run([&] { orv::dpp3_read_state(base(), &st); });
  EXPECT_EQ(st.is_enabled, 1u);
  EXPECT_EQ(st.dgam_lut_mode, 9u);
}

TEST_F(Dpp3, gamut_remap_uses_one_set_and_bypasses_other_types) {
  orv::xfm_grph_csc_adjustment adj{};
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_SW;
  // Indices 0, 5 and 10 satisfy i % 5 == 0, which is the diagonal of a 3 by 4 matrix stored row by
  // row. The result is an identity matrix with no offsets.
  for (int i = 0; i < 12; ++i) adj.temperature_matrix[i] = i % 5 == 0 ? orv::dc_fixpt_one : orv::dc_fixpt_zero;
  adj.temperature_matrix[1] = orv::dc_fixpt_from_int(5);  // clamps to 3
  run([&] { orv::dpp3_set_gamut_remap(base(), &adj); });
  EXPECT_EQ(reg(at(r2::mmCM_GAMUT_REMAP_CONTROL)), 1u);
  // Each register holds two coefficients, the earlier one in the low half. With 13 fraction bits
  // 1.0 becomes 0x2000, and the 5 limited to 3 becomes 3 x 0x2000 = 0x6000.
  EXPECT_EQ(reg(at(r2::mmCM_GAMUT_REMAP_C11_C12)), 0x2000u | 0x6000u << 16);
  // Register 5 of the set holds entries 10 and 11, that is the last diagonal 1.0 and a zero
  // offset.
  EXPECT_EQ(reg(at(r2::mmCM_GAMUT_REMAP_C11_C12 + 5)), 0x2000u);
  run([&] { orv::dpp3_set_gamut_remap(base(), &adj); });  // still set A, mode 1
  EXPECT_EQ(reg(at(r2::mmCM_GAMUT_REMAP_CONTROL)), 1u);
  EXPECT_TRUE(writes_to(at(r2::mmCM_GAMUT_REMAP_B_C11_C12)).empty());

  fake.writes.clear();
  adj.gamut_adjust_type = orv::GRAPHICS_GAMUT_ADJUST_TYPE_HW;
  run([&] { orv::dpp3_set_gamut_remap(base(), &adj); });
  // Bypassing needs one write of 0 to the control register. The coefficients stay in place, and
  // the exact list would show any extra write.
  EXPECT_EQ(written_regs(), std::vector<u32>{at(r2::mmCM_GAMUT_REMAP_CONTROL)});
  EXPECT_EQ(reg(at(r2::mmCM_GAMUT_REMAP_CONTROL)), 0u);
}

// Checks a cursor update case by case. The order of the cases matters: the monochrome format 0
// comes last, because the colour checks after the loop read what that case left in the registers.
TEST_F(Dpp3, cursor_attributes_set_mode_and_expansion_and_mono_colours) {
  struct Case {
    // The expand column is 1 only when flag 0x80 is set and the format is 2 or 3. The flag alone
    // (formats 4 and 0) or format 2 alone is not enough.
    u32 format, flags, expand;
  } cases[] = {{2, 0x80, 1}, {3, 0x80, 1}, {2, 0, 0}, {4, 0x80, 0}, {0, 0x80, 0}};
  for (const Case& c : cases) {
    // Enable and expansion mode both start set. The call must clear the second and keep the first,
    // which only a read-modify-write can do.
    fake.regs[at(r2::mmCURSOR0_CONTROL)] = F2(CUR0_ENABLE).mask | F2(CUR0_EXPANSION_MODE).mask;
    orv::dc_cursor_attributes a{};
    a.color_format = c.format;
    a.attribute_flags = c.flags;
    run([&] { orv::dpp3_set_cursor_attributes(base(), &a); });
    const u32 v = reg(at(r2::mmCURSOR0_CONTROL));
    // Only the low two bits of the format are expected in the mode field, so format 4 reads back
    // as 0.
    EXPECT_EQ(field(v, F2(CUR0_MODE)), c.format & 3) << c.format;
    EXPECT_EQ(field(v, F2(CUR0_ROM_EN)), c.expand) << c.format;
    EXPECT_EQ(field(v, F2(CUR0_EXPANSION_MODE)), 0u);
    EXPECT_EQ(field(v, F2(CUR0_ENABLE)), 1u);  // an update keeps the enable
  }
  // Monochrome: colour 0 is black, colour 1 all ones; the rest is kept.
  EXPECT_EQ(reg(at(r2::mmCURSOR0_COLOR0)), 0u);
  EXPECT_EQ(reg(at(r2::mmCURSOR0_COLOR1)), F2(CUR0_COLOR).mask);
  fake.writes.clear();
  orv::dc_cursor_attributes a{};
  // Format 2 is not monochrome, so the two colour registers must not be written.
  a.color_format = 2;
  run([&] { orv::dpp3_set_cursor_attributes(base(), &a); });
  EXPECT_TRUE(writes_to(at(r2::mmCURSOR0_COLOR1)).empty());
}

TEST_F(Dpp3, input_format_table_codes_alpha_and_post_csc) {
  struct Case {
    // Columns are the pixel format, the code written for it, a flag placed at bit 8, alpha enable
    // and the resulting post CSC mode. Formats 16 and 17 share code 116 and differ only in the
    // flag: 0x74 against 0x174. Format 99 is unknown and falls back to code 0.
    u32 format, code, flag, alpha_en, post_mode;
  } cases[] = {{1, 1, 0, 1, 0},   {2, 3, 0, 0, 0},   {4, 8, 0, 1, 0},   {6, 10, 0, 1, 0},  {9, 26, 0, 1, 0},
               {10, 24, 0, 1, 0}, {11, 25, 0, 1, 0}, {16, 116, 0, 1, 0}, {17, 116, 1, 1, 0}, {18, 65, 0, 1, 1},
               {19, 64, 0, 1, 1}, {21, 66, 0, 1, 1}, {22, 0, 0, 1, 0},  {24, 115, 0, 1, 1}, {25, 12, 0, 1, 1},
               {99, 0, 0, 1, 0}};
  for (const Case& c : cases) {
    // Clearing the registers also resets the post CSC status. Each format that needs the CSC then
    // starts from mode 0 and lands in set A, so the expected mode is 1 and never 2.
    fake.regs.clear();
    fake.writes.clear();
    // The three registers start as all ones, so fields that must be cleared, such as positive
    // clamping, and bits that must be kept can be told apart.
    fake.regs[at(r2::mmFORMAT_CONTROL)] = 0xFFFFFFFFu;
    fake.regs[at(r3::mmDPP_FORMAT_RANGE_0)] = 0xFFFFFFFFu;
    fake.regs[at(r3::mmDPP_VIDEO_FORMAT_0)] = 0xFFFFFFFFu;
    // A zeroed transform has its adjustment off, so formats that use the post CSC take a built-in
    // row and the RGB ones bypass it.
    orv::dc_csc_transform csc{};
    run([&] {
      orv::dpp3_setup_input_format(base(), static_cast<orv::surface_pixel_format>(c.format), orv::EXPANSION_MODE_ZERO,
                                   csc, orv::COLOR_SPACE_SRGB, nullptr);
    });
    const u32 fc = reg(at(r2::mmFORMAT_CONTROL));
    EXPECT_EQ(field(fc, F2(ALPHA_EN)), c.alpha_en) << c.format;
    // Green from 1 and blue from 2 is the straight channel order, and it holds for each format in
    // the table.
    EXPECT_EQ(field(fc, F3(FORMAT_CROSSBAR_G)), 1u) << c.format;
    EXPECT_EQ(field(fc, F3(FORMAT_CROSSBAR_B)), 2u) << c.format;
    EXPECT_EQ(field(fc, F2(CLAMP_POSITIVE)), 0u);
    EXPECT_EQ(reg(at(r2::mmCNVC_SURFACE_PIXEL_FORMAT)), c.code | c.flag << 8) << c.format;
    EXPECT_EQ(reg(at(r3::mmDPP_FORMAT_RANGE_0)), 0u);
    EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_CONTROL)), c.post_mode) << c.format;
    // For these formats bit 0 is cleared and the other 31 bits stay set, so the register is
    // updated, not replaced. For the other formats in the table it reads back as all ones.
    const bool video_clear = c.format == 19 || c.format == 20 || c.format == 21;
    EXPECT_EQ(reg(at(r3::mmDPP_VIDEO_FORMAT_0)), video_clear ? 0xFFFFFFFEu : 0xFFFFFFFFu) << c.format;
  }
}

TEST_F(Dpp3, two_bit_alpha_is_written_only_for_its_formats_with_a_record) {
  const orv::cnv_alpha_2bit_lut lut{1, 2, 3, 4};
  orv::dc_csc_transform csc{};
  // Format 3 comes last and must not write. The registers are not cleared between passes, so the
  // packed value checked after the loop is still the one from format 24.
  for (u32 format : {5u, 6u, 23u, 24u, 3u}) {
    fake.writes.clear();
    run([&] {
      orv::dpp3_setup_input_format(base(), static_cast<orv::surface_pixel_format>(format), orv::EXPANSION_MODE_ZERO,
                                   csc, orv::COLOR_SPACE_SRGB, &lut);
    });
    EXPECT_EQ(writes_to(at(r2::mmALPHA_2BIT_LUT)).size(), format == 3 ? 0u : 1u) << format;
  }
  // One byte per entry with the first entry lowest: 1, 2, 3, 4 give 0x04030201.
  EXPECT_EQ(reg(at(r2::mmALPHA_2BIT_LUT)), 1u | 2u << 8 | 3u << 16 | 4u << 24);
  fake.writes.clear();
  // Format 5 does use two-bit alpha, but without a record the register is left as it was.
  run([&] {
    orv::dpp3_setup_input_format(base(), static_cast<orv::surface_pixel_format>(5), orv::EXPANSION_MODE_ZERO, csc,
                                 orv::COLOR_SPACE_SRGB, nullptr);
  });
  EXPECT_TRUE(writes_to(at(r2::mmALPHA_2BIT_LUT)).empty());
}

TEST_F(Dpp3, post_csc_alternates_sets_and_keeps_registers_without_a_row) {
  const u32 ctl = at(r3::mmCM_POST_CSC_CONTROL);
  // The current mode reads back as the last mode programmed.
  fake.answer[ctl] = [](u32 stored) { return stored | (stored & 3) << 4; };
  // Mode 0 is current, so the first load goes to set A and selects mode 1. The second sees mode 1
  // and uses set B with mode 2, and the third returns to set A. The set in use is thus not
  // overwritten while it is being read.
  run([&] { orv::dpp3_program_post_csc(base(), orv::COLOR_SPACE_YCBCR709, 1, nullptr); });
  EXPECT_EQ(reg(ctl), 1u);
  EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_C11_C12)), 0x3265u | 0x2000u << 16);
  // Register 5 carries coefficients 10 and 11, the end of the third row, so the whole row has
  // arrived.
  EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_C11_C12 + 5)), 0x3b61u | 0xe24fu << 16);
  run([&] { orv::dpp3_program_post_csc(base(), orv::COLOR_SPACE_YCBCR709, 1, nullptr); });
  EXPECT_EQ(reg(ctl), 2u);
  EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_B_C11_C12)), 0x3265u | 0x2000u << 16);
  run([&] { orv::dpp3_program_post_csc(base(), orv::COLOR_SPACE_YCBCR601_LIMITED, 1, nullptr); });
  EXPECT_EQ(reg(ctl), 1u);
  EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_C11_C12)), 0x3353u | 0x2568u << 16);

  // The log is emptied so that the next check covers the failing call alone.
  fake.writes.clear();
  // There is no built-in row for this colour space. The call must print a debug line with its own
  // name and write nothing, which leaves the current mode and coefficients in force.
  const std::string board = on_board([&] { orv::dpp3_program_post_csc(base(), orv::COLOR_SPACE_BT2020_YCBCR, 1, nullptr); });
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_NE(board.find("dpp3_program_post_csc():"), std::string::npos);

  // The same colour space with select 0 is a bypass request. It needs no row, so the control
  // register still goes to 0.
  run([&] { orv::dpp3_program_post_csc(base(), orv::COLOR_SPACE_BT2020_YCBCR, 0, nullptr); });
  EXPECT_EQ(reg(ctl), 0u);
  // The caller's coefficients with an adjustment: select by the format's
  // colour space (above 4 for video formats).
  orv::dc_csc_transform csc{};
  // With the adjustment on, the caller's matrix replaces the built-in row. Only entry 0 is set, so
  // the first register must be 0x2000; the built-in YCBCR601 row would give 0x2cdd in the low half
  // and 0x2000 in the high half.
  csc.enable_adjustment = true;
  csc.matrix[0] = orv::dc_fixpt_one;
  run([&] {
    orv::dpp3_setup_input_format(base(), static_cast<orv::surface_pixel_format>(18), orv::EXPANSION_MODE_ZERO, csc,
                                 orv::COLOR_SPACE_YCBCR601, nullptr);
  });
  EXPECT_EQ(reg(ctl), 1u);
  EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_C11_C12)), 0x2000u);
  run([&] {
    orv::dpp3_setup_input_format(base(), static_cast<orv::surface_pixel_format>(3), orv::EXPANSION_MODE_ZERO, csc,
                                 orv::COLOR_SPACE_SRGB, nullptr);
  });
  EXPECT_EQ(reg(ctl), 0u);  // RGB: bypass even with an adjustment
}

TEST_F(Dpp3, post_csc_built_in_rows_match_the_table) {
  // Copied from the table of built-in input CSC rows (s2.13).
  struct Row {
    orv::dc_color_space cs;
    // Three rows of four, the fourth entry of each being the offset. Negative values are 16-bit
    // two's complement: 0xe991 is 59793 - 65536 = -5743, and divided by 8192 that is about -0.70.
    u32 c[12];
  } rows[] = {
      {orv::COLOR_SPACE_SRGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
      {orv::COLOR_SPACE_SRGB_LIMITED, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
      {orv::COLOR_SPACE_YCBCR601, {0x2cdd, 0x2000, 0, 0xe991, 0xe926, 0x2000, 0xf4fd, 0x10ef, 0, 0x2000, 0x38b4, 0xe3a6}},
      {orv::COLOR_SPACE_YCBCR601_LIMITED,
       {0x3353, 0x2568, 0, 0xe400, 0xe5dc, 0x2568, 0xf367, 0x1108, 0, 0x2568, 0x40de, 0xdd3a}},
      {orv::COLOR_SPACE_YCBCR709, {0x3265, 0x2000, 0, 0xe6ce, 0xf105, 0x2000, 0xfa01, 0x0a7d, 0, 0x2000, 0x3b61, 0xe24f}},
      {orv::COLOR_SPACE_YCBCR709_LIMITED,
       {0x39a6, 0x2568, 0, 0xe0d6, 0xeedd, 0x2568, 0xf925, 0x09a8, 0, 0x2568, 0x43ee, 0xdbb2}},
  };
  for (const Row& r : rows) {
    // No status answer is installed here, so the current mode keeps reading as 0 and each row
    // overwrites set A. That is why the loop below can compare one fixed group of registers.
    run([&] { orv::dpp3_program_post_csc(base(), r.cs, 1, nullptr); });  // status 0: set A
    // Six registers cover the twelve coefficients. For YCBCR601 and k = 3 the pair is entries 6
    // and 7, so the register must hold 0x10eff4fd.
    for (u32 k = 0; k < 6; ++k)
      EXPECT_EQ(reg(at(r3::mmCM_POST_CSC_C11_C12 + k)), r.c[2 * k] | r.c[2 * k + 1] << 16) << r.cs << " " << k;
  }
}

struct TapCase {
  long double h, v, hc, vc;
  // A request of 0 leaves the choice to the driver. The initialisers list vertical, horizontal,
  // vertical chroma, horizontal chroma and a flag, so {3, 4, 3, 4} means 3 vertical and 4
  // horizontal taps.
  orv::scaling_taps in;
  orv::scaling_taps want;
};

class Dpp3Taps : public Dpp3, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Dpp3Taps, chooses_taps_from_ratios_and_requests) {
  const TapCase c = GetParam();
  orv::scaler_data s{};
  s.h_active = 1920;
  s.v_active = 1080;
  // The viewport is as wide as the active area, so the source width limit does not come into play.
  // The ratios are set by hand and alone drive the choice.
  s.viewport.width = 1920;
  s.viewport.height = 1080;
  s.viewport_c = s.viewport;
  s.ratios = {dctest::fx(c.h), dctest::fx(c.v), dctest::fx(c.hc), dctest::fx(c.vc)};
  s.format = orv::PIXEL_FORMAT_ARGB8888;
  s.lb_params.depth = orv::LB_PIXEL_DEPTH_30BPP;
  bool ok = false;
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &c.in); });
  // The taps below mean something only when the call succeeds, so a refusal ends the test here.
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.taps.h_taps, c.want.h_taps);
  EXPECT_EQ(s.taps.v_taps, c.want.v_taps);
  EXPECT_EQ(s.taps.h_taps_c, c.want.h_taps_c);
  EXPECT_EQ(s.taps.v_taps_c, c.want.v_taps_c);
}

// In the last case explicit requests pass through once scaling is on. Horizontal luma 5 stays 5,
// while the horizontal chroma 5 two cases earlier becomes 4: only the chroma count is made even.
INSTANTIATE_TEST_SUITE_P(
    Ratios, Dpp3Taps,
    ::testing::Values(
        // Unscaled: one tap everywhere, even when taps were asked for.
        TapCase{1, 1, 1, 1, {4, 4, 4, 4, false}, {1, 1, 1, 1, false}},
        // Upscale (ratio below 1): 4 taps.
        TapCase{0.5L, 0.5L, 0.5L, 0.5L, {0, 0, 0, 0, false}, {4, 4, 4, 4, false}},
        // 2:1 down: horizontal 2 x 2, vertical ceil(2 x 2).
        TapCase{2, 2, 2, 2, {0, 0, 0, 0, false}, {4, 4, 4, 4, false}},
        // 1.5:1 down: horizontal 2 x ceil(1.5) = 4, vertical ceil(3) = 3.
        TapCase{1.5L, 1.5L, 1.5L, 1.5L, {0, 0, 0, 0, false}, {3, 4, 3, 4, false}},
        // 3:1 down caps at 8 horizontally and 6 vertically.
        TapCase{3, 3, 3, 3, {0, 0, 0, 0, false}, {6, 6, 6, 6, false}},
        // Odd horizontal chroma requests drop by one, 1 stays 1.
        TapCase{2, 2, 2, 2, {0, 0, 0, 5, false}, {4, 4, 4, 4, false}},
        TapCase{2, 2, 2, 2, {0, 0, 0, 1, false}, {4, 4, 4, 1, false}},
        TapCase{2, 2, 2, 2, {3, 5, 3, 2, false}, {3, 5, 3, 2, false}}));

TEST_F(Dpp3, taps_refuse_wide_downscale_and_too_few_partitions) {
  orv::scaler_data s{};
  s.h_active = 960;
  s.v_active = 540;
  s.viewport = {0, 0, 1920, 1080};
  s.viewport_c = s.viewport;
  s.ratios = {dctest::fx(2), dctest::fx(2), dctest::fx(2), dctest::fx(2)};
  s.format = orv::PIXEL_FORMAT_ARGB8888;
  s.lb_params.depth = orv::LB_PIXEL_DEPTH_30BPP;
  const orv::scaling_taps none{};
  // The source is 1920 wide and shown at 960, so it is a downscale one pixel over the limit.
  // Raising the limit to 1920 makes the same request pass, which fixes the comparison as strictly
  // greater.
  core->caps.max_downscale_src_width = 1919;
  bool ok = true;
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
  EXPECT_FALSE(ok);
  core->caps.max_downscale_src_width = 1920;
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
  EXPECT_TRUE(ok);
  // Not downscaling horizontally: the limit does not apply.
  core->caps.max_downscale_src_width = 1000;
  s.h_active = 1920;
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
  EXPECT_TRUE(ok);
  s.h_active = 960;

  // A very wide 4.5:1 source leaves too few line-buffer partitions.
  core->caps.max_downscale_src_width = 0;
  // A limit of 0 means no limit, so from here on only the line buffer can refuse the request.
  s.viewport.width = 8192;
  s.ratios = {dctest::fx(4.5L), dctest::fx(4.5L), dctest::fx(4.5L), dctest::fx(4.5L)};
  int py = 0, pc = 0;
  s.taps = {8, 8, 8, 8, false};
  // The expectation is computed with the real calculator instead of fixed numbers. A ratio of 4.5
  // rounds up to 5, which takes 5 - 2 = 3 partitions away, and what is left must still hold at
  // least 5 taps.
  orv::dpp2_dscl_calc_lb_num_partitions(&s, orv::LB_MEMORY_CONFIG_0, &py, &pc);
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
  EXPECT_EQ(ok, py - 3 >= 5 && pc - 3 >= 5) << py << " " << pc;
  // Narrow enough: the vertical taps are lowered to what fits.
  s.viewport.width = 1920;
  s.viewport_c.width = 1920;
  run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
  ASSERT_TRUE(ok);
  // The count depends on the source, so it is fetched again for the narrower viewport before the
  // lowered tap count is compared.
  orv::dpp2_dscl_calc_lb_num_partitions(&s, orv::LB_MEMORY_CONFIG_0, &py, &pc);
  EXPECT_EQ(s.taps.v_taps, static_cast<u32>(std::min(8, py - 3)));
  // The driver would want 2 x ceil(4.5) = 10 horizontal taps and stops at 8. The line-buffer limit
  // lowers only the vertical count.
  EXPECT_EQ(s.taps.h_taps, 8u);
}

// A line-buffer calculator that answers chosen partition counts and
// records the memory configuration it was asked for.
int g_part_y = 0, g_part_c = 0;
orv::lb_memory_config g_cfg = orv::LB_MEMORY_CONFIG_1;
// The caps slot is a plain function pointer and cannot carry captured state, so the stub gets its
// answers and leaves its record through the globals above.
void stub_partitions(const orv::scaler_data*, orv::lb_memory_config cfg, int* y, int* c) {
  g_cfg = cfg;
  *y = g_part_y;
  *c = g_part_c;
}
// Lives at namespace scope because the block keeps only a pointer to its caps.
constexpr orv::dpp_caps kStubCaps = {.dscl_data_proc_format = orv::DSCL_DATA_PRCESSING_FLOAT_FORMAT,
                                     .max_lb_partitions = 0,
                                     .dscl_calc_lb_num_partitions = stub_partitions};

TEST_F(Dpp3, taps_fit_exactly_the_partitions_left_by_the_ratio) {
  d->base.caps = &kStubCaps;
  struct Case {
    long double v, vc;
    int part_y, part_c;
    bool ok;
    // The two tap counts are compared only when the request succeeds; the zeros in refused cases
    // are placeholders.
    u32 v_taps, v_taps_c;
  } cases[] = {
      {4.5L, 1, 8, 8, true, 5, 1},   // ceil 5: 8 - 3 = 5 taps, just enough
      {4.5L, 1, 7, 8, false, 0, 0},  // 4 taps left for a ratio of 5
      {1, 3, 8, 4, true, 1, 3},      // chroma ceil 3: 4 - 1 = 3, just enough
      {1, 3, 8, 3, false, 0, 0},
      {2, 2, 3, 3, true, 3, 3},      // ceil 2: nothing subtracted, 4 taps lowered to 3
  };
  for (const Case& c : cases) {
    orv::scaler_data s{};
    // Equal widths keep the source width limit out of the way, and the horizontal ratios of 1
    // leave only the vertical limit to decide.
    s.h_active = s.viewport.width = 100;
    s.ratios = {orv::dc_fixpt_one, dctest::fx(c.v), orv::dc_fixpt_one, dctest::fx(c.vc)};
    s.format = orv::PIXEL_FORMAT_ARGB8888;
    g_part_y = c.part_y;
    g_part_c = c.part_c;
    const orv::scaling_taps none{};
    // Starts as the opposite of the expected result, so a call that never ran would fail the
    // check.
    bool ok = !c.ok;
    run([&] { ok = orv::dpp3_get_optimal_taps(base(), &s, &none); });
    EXPECT_EQ(ok, c.ok) << c.v << " " << c.vc;
    if (ok) {
      EXPECT_EQ(s.taps.v_taps, c.v_taps) << c.v;
      EXPECT_EQ(s.taps.v_taps_c, c.v_taps_c) << c.vc;
    }
  }
  // 4:2:0 formats ask for the 4:2:0 memory configuration.
  const orv::pixel_format formats[] = {orv::PIXEL_FORMAT_420BPP8, orv::PIXEL_FORMAT_420BPP10, orv::PIXEL_FORMAT_FP16,
                                       orv::PIXEL_FORMAT_ARGB8888};
  const orv::lb_memory_config want[] = {orv::LB_MEMORY_CONFIG_3, orv::LB_MEMORY_CONFIG_3, orv::LB_MEMORY_CONFIG_0,
                                        orv::LB_MEMORY_CONFIG_0};
  for (int k = 0; k < 4; ++k) {
    orv::scaler_data s{};
    s.ratios = {orv::dc_fixpt_one, orv::dc_fixpt_one, orv::dc_fixpt_one, orv::dc_fixpt_one};
    s.format = formats[k];
    // Eight partitions are ample for unscaled input, so each request succeeds and only the
    // configuration asked for is under test.
    g_part_y = g_part_c = 8;
    const orv::scaling_taps none{};
    run([&] { EXPECT_TRUE(orv::dpp3_get_optimal_taps(base(), &s, &none)); });
    EXPECT_EQ(g_cfg, want[k]) << k;
  }
}

// ---- Colour stages ---------------------------------------------------------

class Dpp3Stage : public Dpp3 {
 protected:
  // Status fields read back as the last programmed mode and select.
  void mirror_status(u32 ctl, orv::dc_reg_field mode, orv::dc_reg_field sel, orv::dc_reg_field mode_cur,
                     orv::dc_reg_field sel_cur) {
    // The fake returns only what was written, so without this the status fields would not follow
    // the control fields and the driver would keep seeing a bypassed stage. The lambda copies the
    // field descriptions because it is called long after this function returns.
    fake.answer[at(ctl)] = [=](u32 v) {
      const u32 m = (v & mode.mask) >> mode.shift, s = (v & sel.mask) >> sel.shift;
      return (v & ~(mode_cur.mask | sel_cur.mask)) | m << mode_cur.shift | s << sel_cur.shift;
    };
  }
  // reg() gives the stored write and not the answered read, so this is the RAM the driver last
  // chose, independent of the mirrored status.
  u32 gamcor_select() { return field(reg(at(r3::mmCM_GAMCOR_CONTROL)), F3(CM_GAMCOR_SELECT)); }
  u32 blend_select() { return field(reg(at(r2::mmCM_BLNDGAM_CONTROL)), F3(CM_BLNDGAM_SELECT)); }
};

TEST_F(Dpp3Stage, gamcor_goes_to_ram_b_after_bypass_and_alternates) {
  mirror_status(r3::mmCM_GAMCOR_CONTROL, F3(CM_GAMCOR_MODE), F3(CM_GAMCOR_SELECT), F3(CM_GAMCOR_MODE_CURRENT),
                F3(CM_GAMCOR_SELECT_CURRENT));
  points(4, true);
  bool ok = false;
  // After bypass the gamma correction stage starts with RAM B, unlike the blend stage, which
  // starts with RAM A.
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), curve.get()); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(gamcor_select(), 1u);  // mode status was 0: RAM B
  EXPECT_EQ(field(reg(at(r3::mmCM_GAMCOR_CONTROL)), F3(CM_GAMCOR_MODE)), 2u);
  EXPECT_EQ(field(reg(at(r3::mmCM_GAMCOR_LUT_CONTROL)), F3(CM_GAMCOR_LUT_HOST_SEL)), 1u);
  // RAM B's region registers were programmed, not RAM A's.
  EXPECT_FALSE(writes_to(regs.CM_GAMCOR_RAMB.region_start).empty());
  EXPECT_TRUE(writes_to(regs.CM_GAMCOR_RAMA.region_start).empty());
  // The status fields report what the hardware uses, whatever the full
  // write of mode 2 before the load put into the control fields.
  fake.answer.clear();
  // Stores the control fields as mode 2 with select 1, plus matching status bits. The answer below
  // then replaces the status part, so a driver that looked at its own last write would choose
  // differently from one that reads the status.
  fake.regs[at(r3::mmCM_GAMCOR_CONTROL)] = 2u | 2u << 8 | 1u << 12 | 1u << 4;
  u32 status = 2u << 8 | 1u << 12;  // RAM B in use
  // Keeps the low byte of the stored value and supplies the rest from status. The capture by
  // reference lets the later assignments change what the hardware appears to be using.
  fake.answer[at(r3::mmCM_GAMCOR_CONTROL)] = [&](u32 v) { return (v & 0xFF) | status; };
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), curve.get()); });
  EXPECT_EQ(gamcor_select(), 0u);  // RAM A
  // RAM A had no region writes when it was checked above, so these must come from the load just
  // made.
  EXPECT_FALSE(writes_to(regs.CM_GAMCOR_RAMA.region_start).empty());
  status = 2u << 8;  // RAM A in use
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), curve.get()); });
  EXPECT_EQ(gamcor_select(), 1u);
  // The mode says bypassed while the select bit still names RAM B. If the driver trusted the
  // select bit it would move to RAM A, so the expected 1 shows that the mode is tested first.
  status = 0u << 8 | 1u << 12;  // bypassed (select status ignored)
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), curve.get()); });
  EXPECT_EQ(gamcor_select(), 1u);
}

TEST_F(Dpp3Stage, gamcor_bypass_and_cm_bypass_option) {
  core->debug.cm_in_bypass = true;
  // Stale control bits are planted so that the bypass is seen to write the whole register to 0.
  fake.regs[at(r3::mmCM_GAMCOR_CONTROL)] = 0xFFu;
  bool ok = true;
  // A null curve is a request to bypass. False reports that the stage is off and is not an error.
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(reg(at(r3::mmCM_GAMCOR_CONTROL)), 0u);
  EXPECT_EQ(field(reg(at(r2::mmCM_CONTROL)), F2(CM_BYPASS)), 1u);
  EXPECT_TRUE(writes_to(at(r2::mmCM_MEM_PWR_CTRL)).empty());  // no low power: power untouched
  // With low power on, the same bypass also forces the gamma memory down (force 3). The load
  // further below must lift this to 0 again before the table can be used.
  low_power(true);
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), nullptr); });
  EXPECT_EQ(field(reg(at(r2::mmCM_MEM_PWR_CTRL)), F3(GAMCOR_MEM_PWR_FORCE)), 3u);
  core->debug.cm_in_bypass = false;
  points(2, true);
  run([&] { ok = orv::dpp3_program_gamcor_lut(base(), curve.get()); });
  EXPECT_EQ(field(reg(at(r2::mmCM_CONTROL)), F2(CM_BYPASS)), 0u);
  EXPECT_EQ(field(reg(at(r2::mmCM_MEM_PWR_CTRL)), F3(GAMCOR_MEM_PWR_FORCE)), 0u);
}

TEST_F(Dpp3Stage, coloured_gamcor_resets_the_index_before_green_and_blue) {
  points(2, false);
  run([&] { EXPECT_TRUE(orv::dpp3_program_gamcor_lut(base(), curve.get())); });
  // Each channel gets its two points and a closing word, last point plus delta, so two points make
  // three words per pass.
  EXPECT_EQ(writes_to(at(r3::mmCM_GAMCOR_LUT_DATA)),
            (std::vector<u32>{0x100, 0x101, 0x102, 0x200, 0x201, 0x202, 0x300, 0x301, 0x302}));
  EXPECT_EQ(writes_to(at(r3::mmCM_GAMCOR_LUT_INDEX)), (std::vector<u32>{0, 0, 0}));
  std::vector<u32> masks;
  for (u32 v : writes_to(at(r3::mmCM_GAMCOR_LUT_CONTROL))) masks.push_back(field(v, F3(CM_GAMCOR_LUT_WRITE_COLOR_MASK)));
  // The first two writes enable the three channels together. The passes then narrow the mask to 4
  // for red, 2 for green and 1 for blue, so one channel's words do not land in another's table.
  EXPECT_EQ(masks, (std::vector<u32>{7, 7, 4, 2, 1}));
}

TEST_F(Dpp3Stage, gamcor_power_without_low_power_is_a_full_write_of_the_disable) {
  // All ones at the start: ending with only the disable bit shows that the register was replaced
  // and not updated.
  fake.regs[at(r2::mmCM_MEM_PWR_CTRL)] = 0xFFFFFFFFu;
  run([&] { orv::dpp3_power_on_gamcor_lut(base(), false); });
  EXPECT_EQ(reg(at(r2::mmCM_MEM_PWR_CTRL)), F3(GAMCOR_MEM_PWR_DIS).mask);
  run([&] { orv::dpp3_power_on_gamcor_lut(base(), true); });
  EXPECT_EQ(reg(at(r2::mmCM_MEM_PWR_CTRL)), 0u);
  // The blend memory has a different off state: force 1 where gamma correction sets its disable
  // bit.
  run([&] { orv::dpp3_power_on_blnd_lut(base(), false); });
  EXPECT_EQ(reg(at(r2::mmCM_MEM_PWR_CTRL)), 1u << r2::BLNDGAM_MEM_PWR_FORCE__SHIFT);
  // With low power: an update to force 0, then a bounded wait for the state.
  low_power(true);
  // Bit 31 stands for an unrelated setting sharing the register. In low-power mode only the force
  // field may change, so this bit has to survive.
  fake.regs[at(r2::mmCM_MEM_PWR_CTRL)] = 0x80000000u | 3u << r3::GAMCOR_MEM_PWR_FORCE__SHIFT;
  answer(at(r3::mmCM_MEM_PWR_STATUS), 1u << r3::GAMCOR_MEM_PWR_STATE__SHIFT);  // never ready
  fake.reads.clear();
  // The status never reports ready, so the call can return only because the wait gives up. The
  // force field must be cleared all the same.
  run([&] { orv::dpp3_power_on_gamcor_lut(base(), true); });
  EXPECT_EQ(reg(at(r2::mmCM_MEM_PWR_CTRL)), 0x80000000u);
  int polls = 0;
  for (u32 a : fake.reads) polls += a == at(r3::mmCM_MEM_PWR_STATUS);
  EXPECT_EQ(polls, 6);  // one read and five tries
}

TEST_F(Dpp3Stage, blend_alternates_ram_a_and_b_and_writes_one_pass_for_grey) {
  mirror_status(r2::mmCM_BLNDGAM_CONTROL, F3(CM_BLNDGAM_MODE), F3(CM_BLNDGAM_SELECT), F3(CM_BLNDGAM_MODE_CURRENT),
                F3(CM_BLNDGAM_SELECT_CURRENT));
  points(3, true);
  std::vector<u32> sel;
  for (int k = 0; k < 3; ++k) {
    run([&] { EXPECT_TRUE(orv::dpp3_program_blnd_lut(base(), curve.get())); });
    sel.push_back(blend_select());
    EXPECT_EQ(field(reg(at(r2::mmCM_BLNDGAM_CONTROL)), F3(CM_BLNDGAM_MODE)), 2u);
  }
  // The first load finds the stage bypassed and takes RAM A. The second sees select 0 in use and
  // takes RAM B, and the third goes back.
  EXPECT_EQ(sel, (std::vector<u32>{0, 1, 0}));
  // Bypass then load: RAM A.
  run([&] { EXPECT_FALSE(orv::dpp3_program_blnd_lut(base(), nullptr)); });
  EXPECT_EQ(reg(at(r2::mmCM_BLNDGAM_CONTROL)), 0u);
  fake.writes.clear();
  run([&] { EXPECT_TRUE(orv::dpp3_program_blnd_lut(base(), curve.get())); });
  EXPECT_EQ(blend_select(), 0u);
  EXPECT_FALSE(writes_to(regs.CM_BLNDGAM_RAMA.start_cntl_b).empty());
  // Three grey points and a closing word of 0x102 + 1 = 0x103, sent once for the three channels.
  EXPECT_EQ(writes_to(at(r2::mmCM_BLNDGAM_LUT_DATA)), (std::vector<u32>{0x100, 0x101, 0x102, 0x103}));
  EXPECT_EQ(writes_to(at(r2::mmCM_BLNDGAM_LUT_INDEX)), (std::vector<u32>{0}));
  // Coloured: three passes, no index reset between them.
  points(1, false);
  fake.writes.clear();
  run([&] { EXPECT_TRUE(orv::dpp3_program_blnd_lut(base(), curve.get())); });
  // One point per channel makes two words per pass: the point itself and the point plus its delta
  // of 1.
  EXPECT_EQ(writes_to(at(r2::mmCM_BLNDGAM_LUT_DATA)), (std::vector<u32>{0x100, 0x101, 0x200, 0x201, 0x300, 0x301}));
  EXPECT_EQ(writes_to(at(r2::mmCM_BLNDGAM_LUT_INDEX)).size(), 1u);
}

TEST_F(Dpp3Stage, shaper_switches_memories_even_without_points) {
  const u32 ctl = at(r2::mmCM_SHAPER_CONTROL);
  // Mode 1 is RAM A, mode 2 is RAM B and 0 is bypass. Copying the mode into the status bits lets
  // the next load see which memory is in use.
  fake.answer[ctl] = [](u32 v) { return v | (v & 3) << 8; };  // status = mode
  // With no points there is no data to send, yet the region registers and the switch of memory
  // must still happen.
  points(0, true);
  curve->corner_points[0].blue.custom_float_x = 0x11;
  curve->corner_points[0].green.custom_float_x = 0x12;
  curve->corner_points[0].red.custom_float_x = 0x13;
  curve->corner_points[1].green.custom_float_x = 0x21;
  curve->corner_points[1].red.custom_float_x = 0x22;
  curve->corner_points[1].red.custom_float_y = 0x33;
  curve->arr_curve_points[32].offset = 5;
  curve->arr_curve_points[33].segments_num = 2;
  run([&] { EXPECT_TRUE(orv::dpp3_program_shaper(base(), curve.get())); });
  EXPECT_EQ(reg(ctl) & 3, 2u);  // RAM B (nothing was in use)
  const u32 b = kSeg + r2::dpp_curve_reg(kInst, r2::SHAPER_RAMB, 0);
  EXPECT_EQ(reg(b + r2::SHAPER_START_CNTL_B), 0x11u);
  EXPECT_EQ(reg(b + r2::SHAPER_START_CNTL_G), 0x12u);
  EXPECT_EQ(reg(b + r2::SHAPER_START_CNTL_R), 0x13u);
  EXPECT_EQ(reg(b + r2::SHAPER_END_CNTL_G), 0x21u);
  EXPECT_EQ(reg(b + r2::SHAPER_END_CNTL_R), 0x22u | 0x33u << 16);
  // One register describes regions 32 and 33. The offset of 32 sits in the low bits and the
  // segment count of 33 starts at bit 28, giving 0x20000005.
  EXPECT_EQ(reg(b + r2::SHAPER_REGION_32_33), 5u | 2u << 28);
  EXPECT_TRUE(writes_to(at(r2::mmCM_SHAPER_LUT_DATA)).empty());
  EXPECT_EQ(field(reg(at(r2::mmCM_SHAPER_LUT_WRITE_EN_MASK)), F2(CM_LUT_WRITE_SEL)), 1u);
  // Next load: RAM A with mode 1, and data words value | delta << 14.
  points(1, false);
  curve->rgb_resulted[0].red_reg = 0x13FFF;  // masked to 14 bits
  curve->rgb_resulted[0].delta_green_reg = 0x7FF;  // masked to 10 bits
  fake.writes.clear();
  run([&] { EXPECT_TRUE(orv::dpp3_program_shaper(base(), curve.get())); });
  EXPECT_EQ(reg(ctl) & 3, 1u);
  EXPECT_EQ(field(reg(at(r2::mmCM_SHAPER_LUT_WRITE_EN_MASK)), F2(CM_LUT_WRITE_SEL)), 0u);
  // The shaper packs the delta into the same word as the value, so one point is one word per
  // channel and no closing word follows. The oversized inputs show the masks: 0x13FFF becomes
  // 0x3FFF and 0x7FF becomes 0x3FF.
  EXPECT_EQ(writes_to(at(r2::mmCM_SHAPER_LUT_DATA)),
            (std::vector<u32>{0x3FFF | 1u << 14, 0x200 | 0x3FFu << 14, 0x300 | 1u << 14}));
}

TEST_F(Dpp3Stage, bypassing_shaper_and_3dlut_without_low_power_writes_only_the_mode) {
  // Mode 3 must be cleared and bit 31 kept, so the table bypass has to be an update of this
  // register.
  fake.regs[at(r2::mmCM_3DLUT_MODE)] = 0x80000003u;
  run([&] {
    EXPECT_FALSE(orv::dpp3_program_shaper(base(), nullptr));
    EXPECT_FALSE(orv::dpp3_program_3dlut(base(), nullptr));
  });
  // The exact list shows that no memory power register is written while low power is off.
  EXPECT_EQ(written_regs(), (std::vector<u32>{at(r2::mmCM_SHAPER_CONTROL), at(r2::mmCM_3DLUT_MODE)}));
  EXPECT_EQ(reg(at(r2::mmCM_3DLUT_MODE)), 0x80000000u | 1u << 4);  // mode 0, size 1, rest kept
  low_power(true);
  fake.writes.clear();
  run([&] {
    orv::dpp3_program_shaper(base(), nullptr);
    orv::dpp3_program_3dlut(base(), nullptr);
  });
  const u32 pwr = reg(at(r3::mmCM_MEM_PWR_CTRL2));
  // Both force fields share one register and the shaper is handled first. Finding 3 in both means
  // the second write kept the first one's field.
  EXPECT_EQ(field(pwr, F3(SHAPER_MEM_PWR_FORCE)), 3u);
  EXPECT_EQ(field(pwr, F3(HDR3DLUT_MEM_PWR_FORCE)), 3u);
}

TEST_F(Dpp3Stage, lut3d_9cube_12bit_pairs_borrow_the_next_subtables_first_entry) {
  auto t = std::make_unique<orv::tetrahedral_params>();
  *t = {};
  t->use_tetrahedral_9 = true;
  t->use_12bits = true;
  orv::tetrahedral_9x9x9& c = t->tetrahedral_9;
  // A 9-cube has 729 entries, split as 183 + 3 x 182. Entry 182 is the last of sub-table 0 and has
  // no partner in its own table, so the first entry of sub-table 1 gets distinct values to be
  // recognised by.
  c.lut0[182] = {0x10, 0x20, 0x30};
  c.lut1[0] = {0x11, 0x21, 0x31};
  low_power(true);
  const u32 mode = at(r2::mmCM_3DLUT_MODE);
  fake.answer[mode] = [](u32 v) { return v | (v & 3) << 8; };
  run([&] { EXPECT_TRUE(orv::dpp3_program_3dlut(base(), t.get())); });
  const std::vector<u32> data = writes_to(at(r2::mmCM_3DLUT_DATA));
  // Each pair takes three words, one per colour. The 183 entries make 92 pairs and the other three
  // tables 91 each, so 3 x 365 = 1095 words are expected.
  ASSERT_EQ(data.size(), 3u * (92 + 91 + 91 + 91));
  // Pair 91 of sub-table 0: entry 182 and sub-table 1's entry 0.
  EXPECT_EQ(data[3 * 91 + 0], 0x100u | 0x110u << 16);
  // Components are moved up 4 bits to fill 16: 0x30 becomes 0x300 in the low half, and the
  // borrowed 0x31 becomes 0x310 in the high half.
  EXPECT_EQ(data[3 * 91 + 2], 0x300u | 0x310u << 16);
  EXPECT_EQ(data[3 * 92 + 0], 0x110u);  // sub-table 1 starts at its entry 0
  EXPECT_TRUE(writes_to(at(r2::mmCM_3DLUT_DATA_30BIT)).empty());
  std::vector<u32> masks;
  for (u32 v : writes_to(at(r2::mmCM_3DLUT_READ_WRITE_CONTROL))) masks.push_back(field(v, F2(CM_3DLUT_WRITE_EN_MASK)));
  // The mask is first cleared, then enables one sub-table at a time. The index is written once for
  // each of them, as checked next.
  EXPECT_EQ(masks, (std::vector<u32>{0, 1, 2, 4, 8}));
  EXPECT_EQ(writes_to(at(r2::mmCM_3DLUT_INDEX)).size(), 4u);
  EXPECT_EQ(field(reg(mode), F2(CM_3DLUT_MODE)), 1u);  // RAM A
  EXPECT_EQ(field(reg(mode), F2(CM_3DLUT_SIZE)), 1u);
  EXPECT_EQ(field(reg(at(r2::mmCM_3DLUT_READ_WRITE_CONTROL)), F2(CM_3DLUT_30BIT_EN)), 0u);
  EXPECT_EQ(field(reg(at(r3::mmCM_MEM_PWR_CTRL2)), F3(HDR3DLUT_MEM_PWR_FORCE)), 0u);
  // The next load alternates to RAM B; 10-bit 17-cube entries, one word each.
  t->use_tetrahedral_9 = false;
  t->use_12bits = false;
  // The last entry of the last sub-table, so finding it as the final word shows that the load ran
  // to the very end.
  t->tetrahedral_17.lut3[1227] = {1, 2, 3};
  fake.writes.clear();
  run([&] { EXPECT_TRUE(orv::dpp3_program_3dlut(base(), t.get())); });
  const std::vector<u32> words = writes_to(at(r2::mmCM_3DLUT_DATA_30BIT));
  // 1229 + 3 x 1228 = 4913 = 17 x 17 x 17, one word for each point of the cube.
  ASSERT_EQ(words.size(), 1229u + 3 * 1228u);
  // Ten bits per component with the first one highest: 1, 2, 3 become 0x100803.
  EXPECT_EQ(words.back(), 1u << 20 | 2u << 10 | 3u);
  EXPECT_EQ(field(reg(mode), F2(CM_3DLUT_MODE)), 2u);
  EXPECT_EQ(field(reg(mode), F2(CM_3DLUT_SIZE)), 0u);
  // The RAM written through the host port must be the one the mode then selects: select 1 goes
  // with mode 2.
  EXPECT_EQ(field(reg(at(r2::mmCM_3DLUT_READ_WRITE_CONTROL)), F2(CM_3DLUT_RAM_SEL)), 1u);
  EXPECT_EQ(field(reg(at(r2::mmCM_3DLUT_READ_WRITE_CONTROL)), F2(CM_3DLUT_30BIT_EN)), 1u);
}

}  // namespace dpp3test
