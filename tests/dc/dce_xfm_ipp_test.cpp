// The DCE input pixel processor on a register file: cursor position and
// attributes under the update lock, the prescale, the legacy input LUT and
// the fixed degamma.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_ipp.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dcexfm_ipp {

namespace d8 = orv::regs::dce8;
namespace d10 = orv::regs::dce10;
using orv::u32;

// Fixture holding one input pixel processor and the register addresses it was built with. use()
// rebuilds both for another generation or pipe, and the tests look registers up through `regs`.
// Some tests also pin entries to fixed sums, to check the address tables themselves.
class DceIpp : public dcexfm::Rig {
 protected:
  orv::dce_ipp_registers regs{};
  orv::dce_ipp ipp{};

  void SetUp() override {
    Rig::SetUp();
    // Pipe 1 of DCE 11.0 is the default, which is why the addresses sit 0x200 above the first
    // pipe's.
    use(orv::DCE_VERSION_11_0, 1);
  }
  void use(orv::dce_version v, u32 pipe) {
    ctx.dce_version = v;
    ASSERT_TRUE(orv::dce_ipp_get_registers(v, pipe, &regs));
    // Relies on the enum listing DCE 6 before the later generations. DCE 6 has a constructor of
    // its own, which gives it a different degamma function.
    if (v <= orv::DCE_VERSION_6_4)
      orv::dce60_ipp_construct(&ipp, &ctx, pipe, &regs, orv::dce_ipp_get_shift(v), orv::dce_ipp_get_mask(v));
    else
      orv::dce_ipp_construct(&ipp, &ctx, pipe, &regs, orv::dce_ipp_get_shift(v), orv::dce_ipp_get_mask(v));
  }
  orv::input_pixel_processor* base() { return &ipp.base; }
};

TEST_F(DceIpp, cursor_position_is_written_under_the_update_lock) {
  fake.regs[regs.CUR_UPDATE] = 0x1;  // another field, kept
  fake.regs[regs.CUR_CONTROL] = 0x200;
  const orv::dc_cursor_position pos{.x = 1000, .y = 700, .x_hotspot = 5, .y_hotspot = 9, .enable = true};
  run([&] { base()->funcs->ipp_cursor_set_position(base(), &pos, nullptr); });
  EXPECT_EQ(regs.CUR_UPDATE, d8::mmCUR_UPDATE + 0x200);
  // Bit 16 is the lock: it is set in the first write and cleared in the last, while the seeded bit
  // 0 stays.
  EXPECT_EQ(writes_to(regs.CUR_UPDATE), (std::vector<u32>{0x10001, 0x1}));
  EXPECT_EQ(at(regs.CUR_CONTROL), 0x201u);
  EXPECT_EQ(at(regs.CUR_POSITION), (1000u << 16) | 700u);
  EXPECT_EQ(at(regs.CUR_HOT_SPOT), (5u << 16) | 9u);
  // The first and last writes of the call both go to the lock register, so the cursor registers
  // change inside the lock.
  EXPECT_EQ(fake.writes.front().first, regs.CUR_UPDATE);
  EXPECT_EQ(fake.writes.back().first, regs.CUR_UPDATE);

  const orv::dc_cursor_position off{.x = 0, .y = 0, .x_hotspot = 0, .y_hotspot = 0, .enable = false};
  run([&] { base()->funcs->ipp_cursor_set_position(base(), &off, nullptr); });
  EXPECT_EQ(at(regs.CUR_CONTROL), 0x200u);
}

TEST_F(DceIpp, cursor_attributes_by_format) {
  struct Case {
    u32 format;
    u32 flags;
    u32 mode;
    bool mono;
    bool trace;
  };
  // The mode field follows the format in the first four rows. The floating-point format is not
  // taken: it yields mode 0 and a report in the log. Flag bit 0 asks for magnification and bit 1
  // goes to CUR_INV_TRANS_CLAMP.
  const Case cases[] = {
      {orv::CURSOR_MODE_MONO, 0, 0, true, false},
      {orv::CURSOR_MODE_COLOR_1BIT_AND, 1, 1, false, false},
      {orv::CURSOR_MODE_COLOR_PRE_MULTIPLIED_ALPHA, 2, 2, false, false},
      {orv::CURSOR_MODE_COLOR_UN_PRE_MULTIPLIED_ALPHA, 3, 3, false, false},
      {orv::CURSOR_MODE_COLOR_64BIT_FP_PRE_MULTIPLIED, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    fake.writes.clear();
    // All mode bits are set beforehand so that a mode merely ORed in would show, and the enable
    // bit is set to prove that attributes leave visibility alone.
    fake.regs[regs.CUR_CONTROL] = 0x1 | d8::CURSOR_MODE_MASK;  // enabled, stale mode
    const orv::dc_cursor_attributes a{.address = 0x12ABCDEF00ull, .pitch = 64, .width = 64, .height = 64,
                                      .color_format = c.format, .sdr_white_level = 0, .attribute_flags = c.flags};
    std::string board = on_board([&] { base()->funcs->ipp_cursor_set_attributes(base(), &a); });
    const u32 cc = at(regs.CUR_CONTROL);
    EXPECT_EQ(XFM_FIELD(cc, CURSOR_MODE), c.mode) << c.format;
    EXPECT_EQ(XFM_FIELD(cc, CURSOR_EN), 1u) << c.format;
    EXPECT_EQ(XFM_FIELD(cc, CURSOR_2X_MAGNIFY), c.flags & 1) << c.format;
    EXPECT_EQ(XFM_FIELD(cc, CUR_INV_TRANS_CLAMP), (c.flags >> 1) & 1) << c.format;
    // The register takes the size minus one, so 64 by 64 is written as 63 and 63.
    EXPECT_EQ(at(regs.CUR_SIZE), (63u << 16) | 63u) << c.format;
    EXPECT_EQ(at(regs.CUR_SURFACE_ADDRESS_HIGH), 0x12u) << c.format;
    EXPECT_EQ(at(regs.CUR_SURFACE_ADDRESS), 0xABCDEF00u) << c.format;
    // A monochrome cursor is black and white; a colour one leaves both.
    EXPECT_EQ(writes_to(regs.CUR_COLOR1), c.mono ? std::vector<u32>{0} : std::vector<u32>{}) << c.format;
    EXPECT_EQ(writes_to(regs.CUR_COLOR2), c.mono ? std::vector<u32>{0xFFFFFF} : std::vector<u32>{}) << c.format;
    EXPECT_EQ(writes_to(regs.CUR_UPDATE), (std::vector<u32>{0x10000, 0}));
    EXPECT_EQ(fake.writes.back().first, regs.CUR_UPDATE);
    EXPECT_EQ(board.find("dce_ipp_cursor_set_attributes():") != std::string::npos, c.trace) << board;
  }
}

TEST_F(DceIpp, prescale_bypasses_the_legacy_lut_while_in_use) {
  fake.regs[regs.INPUT_GAMMA_CONTROL] = 0x100;
  // Each value register packs the scale in the upper 16 bits and the bias in the lower.
  const orv::ipp_prescale_params fixed{.mode = orv::IPP_PRESCALE_MODE_FIXED_UNSIGNED, .bias = 0x1234, .scale = 0x2000};
  run([&] { base()->funcs->ipp_program_prescale(base(), &fixed); });
  for (u32 r : {regs.PRESCALE_VALUES_GRPH_R, regs.PRESCALE_VALUES_GRPH_G, regs.PRESCALE_VALUES_GRPH_B})
    EXPECT_EQ(at(r), (0x2000u << 16) | 0x1234u);
  // The prescale is put in bypass, bit 4, by the first write and taken out by the second. In the
  // bypass case below the second write does not come, so the unit stays bypassed, and the legacy
  // LUT control is not written.
  EXPECT_EQ(writes_to(regs.PRESCALE_GRPH_CONTROL), (std::vector<u32>{0x10, 0}));
  // Bit 0 takes the legacy LUT out of the path; the seeded 0x100 is kept.
  EXPECT_EQ(at(regs.INPUT_GAMMA_CONTROL), 0x101u);

  fake.writes.clear();
  fake.regs[regs.INPUT_GAMMA_CONTROL] = 0;
  const orv::ipp_prescale_params bypass{.mode = orv::IPP_PRESCALE_MODE_BYPASS, .bias = 0, .scale = 0x2000};
  run([&] { base()->funcs->ipp_program_prescale(base(), &bypass); });
  EXPECT_EQ(writes_to(regs.PRESCALE_GRPH_CONTROL), std::vector<u32>{0x10});
  EXPECT_EQ(writes_to(regs.PRESCALE_VALUES_GRPH_G), std::vector<u32>{0x20000000});
  EXPECT_TRUE(writes_to(regs.INPUT_GAMMA_CONTROL).empty());
}

TEST_F(DceIpp, input_lut_rounds_each_entry_under_memory_power) {
  auto g = std::make_unique<orv::dc_gamma>();
  g->num_entries = 2;
  g->entries.red[0] = orv::dc_fixpt_from_fraction(3, 2);      // 1.5 -> 2
  g->entries.green[0] = orv::dc_fixpt_from_fraction(249, 100);  // 2.49 -> 2
  g->entries.blue[0] = orv::dc_fixpt_half;                      // 0.5 -> 1
  g->entries.red[1] = orv::dc_fixpt_from_int(0xFFFF);
  g->entries.green[1] = orv::dc_fixpt_from_fraction(1023, 4);  // 255.75 -> 256
  g->entries.blue[1] = orv::dc_fixpt_zero;
  // Seeded opposite to the expected end state: loading the LUT must bypass the prescale and take
  // the LUT out of bypass, the reverse of what programming the prescale does.
  fake.regs[regs.PRESCALE_GRPH_CONTROL] = 0;
  fake.regs[regs.INPUT_GAMMA_CONTROL] = 1;
  fake.regs[regs.DC_LUT_RW_MODE] = 1;
  run([&] { base()->funcs->ipp_program_input_lut(base(), g.get()); });
  EXPECT_EQ(regs.DCFE_MEM_PWR_CTRL, d10::DCE11_mmDCFE_MEM_PWR_CTRL + 0x200);
  // Bit 2 holds the LUT memory powered during the load and is cleared at the end.
  EXPECT_EQ(writes_to(regs.DCFE_MEM_PWR_CTRL), (std::vector<u32>{0x4, 0}));
  EXPECT_EQ(at(regs.DC_LUT_WRITE_EN_MASK), 7u);
  EXPECT_EQ(at(regs.DC_LUT_RW_MODE), 0u);
  EXPECT_EQ(at(regs.DC_LUT_CONTROL), (3u << 22) | (3u << 14) | (3u << 6));
  EXPECT_EQ(writes_to(regs.DC_LUT_RW_INDEX), std::vector<u32>{0});
  // The index is written once, then the entries follow in red, green, blue order through one
  // register, so the write order decides where a value lands. Halves round up, as 0.5 to 1.
  EXPECT_EQ(writes_to(regs.DC_LUT_SEQ_COLOR), (std::vector<u32>{2, 2, 1, 0xFFFF, 256, 0}));
  EXPECT_EQ(at(regs.PRESCALE_GRPH_CONTROL), 0x10u);
  EXPECT_EQ(at(regs.INPUT_GAMMA_CONTROL), 0u);
  // The index is set before the colours, power is given back after them.
  const auto order = write_order();
  auto pos = [&](u32 r) { return std::find(order.begin(), order.end(), r) - order.begin(); };
  EXPECT_LT(pos(regs.DC_LUT_RW_INDEX), pos(regs.DC_LUT_SEQ_COLOR));
  EXPECT_EQ(order[0], regs.DCFE_MEM_PWR_CTRL);
}

TEST_F(DceIpp, empty_and_overlong_ramps) {
  auto g = std::make_unique<orv::dc_gamma>();
  g->num_entries = 0;
  run([&] { base()->funcs->ipp_program_input_lut(base(), g.get()); });
  // An empty ramp still goes through the power cycle; just the colour writes drop out.
  EXPECT_EQ(writes_to(regs.DCFE_MEM_PWR_CTRL), (std::vector<u32>{0x4, 0}));
  EXPECT_TRUE(writes_to(regs.DC_LUT_SEQ_COLOR).empty());

  // An entry count past the ramp's capacity writes the ramp and no more.
  fake.writes.clear();
  g->num_entries = 100000;
  run([&] { base()->funcs->ipp_program_input_lut(base(), g.get()); });
  // 100000 entries are cut to GAMMA_MAX_ENTRIES, with three colour writes per entry.
  EXPECT_EQ(writes_to(regs.DC_LUT_SEQ_COLOR).size(), 3u * orv::GAMMA_MAX_ENTRIES);

  // DCE 8 has no display-plane memory power.
  use(orv::DCE_VERSION_8_1, 1);
  fake.writes.clear();
  g->num_entries = 1;
  run([&] { base()->funcs->ipp_program_input_lut(base(), g.get()); });
  // Address 0 marks a register the generation lacks, and the driver must skip it. Refilling regs
  // for DCE 8 has to overwrite the non-zero address left from DCE 11.
  EXPECT_EQ(regs.DCFE_MEM_PWR_CTRL, 0u);
  EXPECT_EQ(writes_to(d8::mmDCFE_MEM_PWR_CTRL + 0x300).size(), 0u);
  EXPECT_EQ(writes_to(regs.DC_LUT_SEQ_COLOR).size(), 3u);
  // DCE 10 powers it through the front end's memory control.
  use(orv::DCE_VERSION_10_0, 2);
  EXPECT_EQ(regs.DCFE_MEM_PWR_CTRL, d8::mmDCFE_MEM_PWR_CTRL + 0x400);
}

TEST_F(DceIpp, degamma_modes) {
  struct Case {
    orv::dce_version v;
    orv::ipp_degamma_mode mode;
    u32 want;
    int warnings;
  };
  const u32 all = (1u << 0) | (1u << 12) | (1u << 8);
  // Order matters: the xvYCC row spends the one-time warning, so the USER_PWL row after it expects
  // none. Both modes end up like bypass, with 0 in the register. DCE 6 sets two fields, at bits 0
  // and 12, and not the one at bit 8.
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, orv::IPP_DEGAMMA_MODE_HW_sRGB, all, 0},
      {orv::DCE_VERSION_11_0, orv::IPP_DEGAMMA_MODE_BYPASS, 0, 0},
      {orv::DCE_VERSION_11_0, orv::IPP_DEGAMMA_MODE_HW_xvYCC, 0, 1},
      {orv::DCE_VERSION_11_0, orv::IPP_DEGAMMA_MODE_USER_PWL, 0, 0},  // warned once already
      {orv::DCE_VERSION_6_0, orv::IPP_DEGAMMA_MODE_HW_sRGB, (1u << 0) | (1u << 12), 0},
  };
  for (const Case& c : cases) {
    use(c.v, 0);
    // With all bits seeded, the exact comparison shows that the register is written whole and no
    // old bit survives.
    fake.regs[regs.DEGAMMA_CONTROL] = 0xFFFFFFFF;
    std::string board = on_board([&] { base()->funcs->ipp_set_degamma(base(), c.mode); });
    EXPECT_EQ(at(regs.DEGAMMA_CONTROL), c.want) << c.v << " " << c.mode;
    EXPECT_EQ(dctest::count_of(board, "WARNING: at"), c.warnings) << board;
  }
}

TEST_F(DceIpp, tables_and_records) {
  for (orv::dce_version v : {orv::DCE_VERSION_6_0, orv::DCE_VERSION_11_2}) {
    use(v, 3);
    const orv::ipp_funcs* f = base()->funcs;
    // Compares two booleans, so it fails both when DCE 6 lacks its own function and when DCE 11.2
    // gets it.
    EXPECT_EQ(f->ipp_set_degamma == orv::dce60_ipp_set_degamma, v == orv::DCE_VERSION_6_0);
    EXPECT_EQ(f->ipp_cursor_set_position, orv::dce_ipp_cursor_set_position);
    // Hooks this block does not provide are null in the table, so a caller has to test them first.
    EXPECT_EQ(f->ipp_full_bypass, nullptr);
    EXPECT_EQ(f->ipp_setup, nullptr);
    EXPECT_EQ(f->ipp_program_degamma_pwl, nullptr);
    EXPECT_EQ(f->ipp_destroy, nullptr);
    EXPECT_EQ(ipp.base.inst, 3u);
  }
  // regs still holds the last round of the loop, pipe 3 of DCE 11.2, whose offset is 0x2600.
  EXPECT_EQ(regs.CUR_CONTROL, d8::mmCUR_CONTROL + 0x2600);
  orv::dce_ipp_registers r{};
  // DCE 12 has the whole block at its own display-plane addresses (the
  // colour registers at the dwords the decision record chose).
  for (orv::dce_version v : {orv::DCE_VERSION_12_0, orv::DCE_VERSION_12_1}) {
    r = orv::dce_ipp_registers{};
    ASSERT_TRUE(orv::dce_ipp_get_registers(v, 2, &r));
    // Each address is the first pipe's plus 0x400 for pipe 2; `what` names the entry that differs.
    const struct {
      u32 got, want;
      const char* what;
    } rows[] = {
        {r.CUR_CONTROL, 0x3A6B + 0x400, "cursor control"},
        {r.CUR_UPDATE, 0x3A73 + 0x400, "cursor update"},
        {r.CUR_SURFACE_ADDRESS_HIGH, 0x3A6E + 0x400, "cursor address high"},
        {r.PRESCALE_GRPH_CONTROL, 0x3A36 + 0x400, "prescale control"},
        {r.PRESCALE_VALUES_GRPH_R, 0x3A37 + 0x400, "prescale red"},
        {r.PRESCALE_VALUES_GRPH_G, 0x3A38 + 0x400, "prescale green"},
        {r.PRESCALE_VALUES_GRPH_B, 0x3A39 + 0x400, "prescale blue"},
        {r.INPUT_GAMMA_CONTROL, 0x3A3A + 0x400, "input gamma control"},
        {r.DEGAMMA_CONTROL, 0x3A5E + 0x400, "degamma control"},
        {r.DC_LUT_RW_MODE, 0x3A7D + 0x400, "table access mode"},
        {r.DC_LUT_RW_INDEX, 0x3A7E + 0x400, "table index"},
        {r.DC_LUT_SEQ_COLOR, 0x3A7F + 0x400, "table sequential colour"},
        {r.DC_LUT_WRITE_EN_MASK, 0x3A83 + 0x400, "table write mask"},
        {r.DC_LUT_CONTROL, 0x3A85 + 0x400, "table control"},
        {r.DCFE_MEM_PWR_CTRL, 0x3B1D + 0x400, "memory power"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.got, row.want) << row.what;
  }
  // Pipe index 6 is out of range on both generations and is refused by a false return.
  EXPECT_FALSE(orv::dce_ipp_get_registers(orv::DCE_VERSION_12_0, 6, &r));
  EXPECT_FALSE(orv::dce_ipp_get_registers(orv::DCE_VERSION_11_0, 6, &r));
  EXPECT_EQ(orv::dce_ipp_get_shift(orv::DCN_VERSION_1_0), nullptr);
  // DCE 12 moves the registers but shares the field layout, so the same record serves both.
  EXPECT_EQ(orv::dce_ipp_get_mask(orv::DCE_VERSION_12_0), orv::dce_ipp_get_mask(orv::DCE_VERSION_11_2));
}

// Which field records each generation gets: DCE 6 its own masks, DCE 8 to
// 11.22 and DCE 12 the common ones, the DCN generations none.
TEST_F(DceIpp, field_records_by_generation) {
  enum Masks { NONE, DCE6, COMMON };
  struct Case {
    orv::dce_version v;
    bool shift;
    Masks mask;
  };
  const Case cases[] = {
      {orv::DCE_VERSION_UNKNOWN, false, NONE}, {orv::DCE_VERSION_6_0, true, DCE6},
      {orv::DCE_VERSION_6_1, true, DCE6},      {orv::DCE_VERSION_6_4, true, DCE6},
      {orv::DCE_VERSION_8_0, true, COMMON},    {orv::DCE_VERSION_8_3, true, COMMON},
      {orv::DCE_VERSION_11_2, true, COMMON},   {orv::DCE_VERSION_11_22, true, COMMON},
      {orv::DCE_VERSION_12_0, true, COMMON},   {orv::DCE_VERSION_12_1, true, COMMON},
      {orv::DCN_VERSION_2_0, false, NONE},
  };
  // The records are told apart by address. The ASSERTs make sure the two references exist and
  // differ, since otherwise the cases above could pass without proving anything.
  const orv::dce_ipp_mask* dce6 = orv::dce_ipp_get_mask(orv::DCE_VERSION_6_0);
  const orv::dce_ipp_mask* common = orv::dce_ipp_get_mask(orv::DCE_VERSION_10_0);
  ASSERT_NE(dce6, nullptr);
  ASSERT_NE(common, nullptr);
  ASSERT_NE(dce6, common);
  for (const Case& c : cases) {
    EXPECT_EQ(orv::dce_ipp_get_shift(c.v) != nullptr, c.shift) << c.v;
    EXPECT_EQ(orv::dce_ipp_get_mask(c.v), c.mask == NONE ? nullptr : c.mask == DCE6 ? dce6 : common) << c.v;
  }
}

}  // namespace dcexfm_ipp
