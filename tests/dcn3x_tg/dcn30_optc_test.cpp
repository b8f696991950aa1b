// DCN 3.0 output timing controller against the hub model: the table it
// installs, the update locks, the lock window inside the blanking, the
// blank colour, DSC, ODM bypass and combine, and the start-up step.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_optc.h"
#include "tests/dcn3x_tg/tg_rig.h"
#include "tests/support/call_ref.h"

namespace dcn30optc {

using dcn3xtg::kSeg2;
namespace r20 = orv::regs::dcn20;
namespace r30 = orv::regs::dcn30;

// Drives two timing generators, OTG instances 2 and 3, through the function table that
// dcn30_timing_generator_init installs, and compares the register values, the order of accesses
// and the cached opp_count with values worked out by hand. The fixture fills the register records
// and field masks first, because the init and the operations reach the hardware through them.
// Calls run inside the simulated machine, and the hub model answers status reads such as the lock
// bit. The access log is cumulative, so tests clear it before the step whose writes they check.
// The last test chains the operations into a complete start and stop of one OTG.
constexpr orv::u32 reg(int inst, orv::u32 rel) { return r30::otg_reg(kSeg2, orv::u32(inst), rel); }

// The shift and mask records are shared by both generators, while each has its own register
// record. The generators hold pointers to them, so they belong to the fixture.
class Dcn30Optc : public dcn3xtg::TgTest {
 protected:
  orv::dcn_optc_registers tg_regs[2]{};
  orv::dcn_optc_shift shift{};
  orv::dcn_optc_mask mask{};
  orv::optc otg[2]{};

  void SetUp() override {
    TgTest::SetUp();
    // Has to come before the loop: the init called there reads its limits from the mask, and an
    // empty mask would give wrong maximum totals.
    orv::dcn30_optc_shift_mask_init(&shift, &mask);
    for (int i = 0; i < 2; ++i) {
      // Array index 0 is OTG 2 and index 1 is OTG 3. The register record and base.inst must name
      // the same instance, since some operations write the instance number into a register.
      orv::dcn30_optc_regs_init(&tg_regs[i], kSeg2, orv::u32(i + 2));
      otg[i].base.ctx = &ctx;
      otg[i].base.inst = i + 2;   // OTGs 2 and 3: the instance is not a 0 by accident
      otg[i].tg_regs = &tg_regs[i];
      otg[i].tg_shift = &shift;
      otg[i].tg_mask = &mask;
      orv::dcn30_timing_generator_init(&otg[i]);
    }
  }
  // Takes the array index, whereas rd takes the hardware instance. The defaults agree: tg() and
  // rd(rel) both mean OTG 2.
  orv::timing_generator* tg(int i = 0) { return &otg[i].base; }
  const orv::timing_generator_funcs* f() { return otg[0].base.funcs; }
  orv::u32 rd(orv::u32 rel, int inst = 2) const { return peek(reg(inst, rel)); }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

TEST_F(Dcn30Optc, init_sets_the_limits_and_the_generation_table) {
  // The limit is one above the largest value the field can hold, so the 14-bit mask 0x3FFF further
  // down gives 0x4000.
  EXPECT_EQ(otg[0].max_h_total, r20::OTG_H_TOTAL__OTG_H_TOTAL_MASK + 1);
  EXPECT_EQ(otg[0].max_v_total, r20::OTG_V_TOTAL__OTG_V_TOTAL_MASK + 1);
  EXPECT_EQ(otg[0].min_h_blank, 32u);
  EXPECT_EQ(otg[0].min_h_sync_width, 4u);
  EXPECT_EQ(otg[0].min_v_sync_width, 1u);
  EXPECT_EQ(otg[0].min_v_blank, 3u);
  EXPECT_EQ(otg[0].min_v_blank_interlace, 5u);
  // A narrower total field gives a lower limit.
  orv::dcn_optc_mask narrow = mask;
  narrow.OTG_H_TOTAL = 0x3FFF;
  narrow.OTG_V_TOTAL = 0x1FFF;
  // Only the mask pointer is set, which shows that the init needs no context and no registers.
  orv::optc o{};
  o.tg_mask = &narrow;
  orv::dcn30_timing_generator_init(&o);
  EXPECT_EQ(o.max_h_total, 0x4000u);
  EXPECT_EQ(o.max_v_total, 0x2000u);

  const orv::timing_generator_funcs* t = f();
  // DCN 3.0's own operations and the DCN 1.0 / 2.0 ones where they differ.
  EXPECT_EQ(t->lock, orv::optc3_lock);
  EXPECT_EQ(t->unlock, orv::optc1_unlock);
  EXPECT_EQ(t->triplebuffer_lock, orv::optc3_triplebuffer_lock);
  EXPECT_EQ(t->triplebuffer_unlock, orv::optc2_triplebuffer_unlock);
  EXPECT_EQ(t->lock_doublebuffer_enable, orv::optc3_lock_doublebuffer_enable);
  EXPECT_EQ(t->lock_doublebuffer_disable, orv::optc3_lock_doublebuffer_disable);
  EXPECT_EQ(t->program_blank_color, orv::optc3_program_blank_color);
  EXPECT_EQ(t->enable_crtc, orv::optc2_enable_crtc);
  EXPECT_EQ(t->disable_crtc, orv::optc1_disable_crtc);
  EXPECT_EQ(t->tg_init, orv::optc3_tg_init);
  EXPECT_EQ(t->set_dsc_config, orv::optc3_set_dsc_config);
  EXPECT_EQ(t->set_odm_bypass, orv::optc3_set_odm_bypass);
  EXPECT_EQ(t->set_odm_combine, orv::optc3_set_odm_combine);
  EXPECT_EQ(t->set_out_mux, orv::optc3_set_output_select);
  EXPECT_EQ(t->get_last_used_drr_vtotal, orv::optc2_get_last_used_drr_vtotal);
  EXPECT_EQ(t->set_drr, orv::optc1_set_drr);
  EXPECT_EQ(t->setup_manual_trigger, orv::optc2_setup_manual_trigger);
  EXPECT_EQ(t->get_optc_source, orv::optc2_get_optc_source);
  // These two are compared with null only; the output select test calls them and checks the
  // registers they write.
  EXPECT_NE(t->set_drr_trigger_window, nullptr);
  EXPECT_NE(t->set_vtotal_change_limit, nullptr);
  // Empty on DCN 3.0: callers test them.
  EXPECT_EQ(t->immediate_disable_crtc, nullptr);
  EXPECT_EQ(t->set_blank, nullptr);
  EXPECT_EQ(t->is_blanked, nullptr);
  EXPECT_EQ(t->set_overscan_color_black, nullptr);
  EXPECT_EQ(t->set_vtotal_min_max, nullptr);
  EXPECT_EQ(t->set_test_pattern, nullptr);
  EXPECT_EQ(t->set_blank_data_double_buffer, nullptr);
  EXPECT_EQ(t->set_dwb_source, nullptr);
  EXPECT_EQ(t->slot65, nullptr);
  EXPECT_EQ(t->align_vblanks, nullptr);
}

TEST_F(Dcn30Optc, records_keep_the_dcn20_layout_and_add_the_dcn30_registers) {
  EXPECT_EQ(tg_regs[0].OTG_MASTER_UPDATE_LOCK, r20::otg_reg(kSeg2, 2, r20::OTG_OTG_MASTER_UPDATE_LOCK));
  EXPECT_EQ(tg_regs[1].OTG_GLOBAL_CONTROL3, r30::otg_reg(kSeg2, 3, r30::OTG_OTG_GLOBAL_CONTROL3));
  // Spelled out by hand instead of through otg_reg, to check the address arithmetic itself: base
  // 0x600, a stride of 0x80 per instance and offset 0x46 put OTG 2's register at kSeg2 + 0x746.
  EXPECT_EQ(tg_regs[0].OTG_BLANK_DATA_COLOR_EXT, kSeg2 + 0x600 + 2 * 0x80 + 0x46);
  // Fields DCN 3.0 does not have, and the wider ones.
  EXPECT_EQ(mask.OTG_H_TIMING_DIV_BY2, 0u);
  EXPECT_EQ(mask.MASTER_UPDATE_LOCK_DB_X, 0u);
  EXPECT_EQ(mask.OPTC_NUM_OF_INPUT_SEGMENT, 0x3u);
  EXPECT_NE(mask.OTG_H_TIMING_DIV_MODE, 0u);
  // Every register of the record is inside its instance's range, and none
  // is shared by two roles.
  const orv::u32* words = reinterpret_cast<const orv::u32*>(&tg_regs[0]);
  std::vector<orv::u32> seen;
  for (size_t i = 0; i < sizeof(tg_regs[0]) / 4; ++i) {
    // A zero address marks a register that DCN 3.0 does not have. Such entries may repeat and lie
    // outside the range, so they are left out of both checks.
    if (words[i] == 0) continue;
    EXPECT_GE(words[i], reg(2, 0));
    EXPECT_LT(words[i], reg(3, 0));
    for (orv::u32 s : seen) EXPECT_NE(s, words[i]) << i;
    seen.push_back(words[i]);
  }
}

TEST_F(Dcn30Optc, lock_selects_the_instance_locks_and_waits_in_every_environment) {
  poke(reg(2, r20::OTG_OTG_GLOBAL_CONTROL0), 0x100);   // a neighbouring bit stays
  for (orv::u32 env : {orv::DCE_ENV_PRODUCTION_DRV, orv::DCE_ENV_FPGA_MAXIMUS}) {
    cgs.log.clear();
    ctx.dce_environment = env;
    const std::string board = on_board([&] { f()->lock(tg()); });
    // The low three bits select which OTG the lock applies to, here instance 2.
    EXPECT_EQ(field(rd(r20::OTG_OTG_GLOBAL_CONTROL0), 0, 7), 2u);
    EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL0) & 0x100, 0x100u);
    EXPECT_EQ(writes_to(reg(2, r20::OTG_OTG_MASTER_UPDATE_LOCK)), std::vector<orv::u32>{1});
    // The wait read the lock status (the model answers it set at once).
    EXPECT_GE(reads_of(reg(2, r20::OTG_OTG_MASTER_UPDATE_LOCK)), 1) << env;
    EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
    // Releases the lock, so the second environment starts from an unlocked OTG.
    run([&] { f()->unlock(tg()); });
  }
}

TEST_F(Dcn30Optc, triple_buffer_lock_holds_vupdate_and_skips_the_wait_in_the_fpga_environment) {
  const orv::u32 keepout = reg(2, r20::OTG_OTG_VUPDATE_KEEPOUT), lock = reg(2, r20::OTG_OTG_MASTER_UPDATE_LOCK);
  for (orv::u32 env : {orv::DCE_ENV_PRODUCTION_DRV, orv::DCE_ENV_FPGA_MAXIMUS}) {
    cgs.log.clear();
    ctx.dce_environment = env;
    run([&] { f()->triplebuffer_lock(tg()); });
    EXPECT_EQ(field(rd(r20::OTG_OTG_GLOBAL_CONTROL0), 0, 7), 2u);
    EXPECT_EQ(writes_to(keepout), std::vector<orv::u32>{r20::OTG_VUPDATE_KEEPOUT__MASTER_UPDATE_LOCK_VUPDATE_KEEPOUT_EN_MASK});
    EXPECT_EQ(writes_to(lock), std::vector<orv::u32>{1});
    const std::vector<orv::u32> order = write_order();
    // Guards the index order.size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], keepout);   // the keep-out before the lock
    EXPECT_EQ(order.back(), lock);
    // Zero reads also shows that the lock register is written whole, not read and modified. In the
    // production environment the model reports the lock at once, so a single poll is enough.
    EXPECT_EQ(reads_of(lock), env == orv::DCE_ENV_FPGA_MAXIMUS ? 0 : 1) << env;
    // The unlock releases the lock, then the keep-out.
    cgs.log.clear();
    run([&] { f()->triplebuffer_unlock(tg()); });
    EXPECT_EQ(write_order(), (std::vector<orv::u32>{lock, keepout}));
    EXPECT_EQ(rd(r20::OTG_OTG_VUPDATE_KEEPOUT), 0u);
  }
}

TEST_F(Dcn30Optc, double_buffered_lock_window_spans_the_blanking) {
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  // The blanking numbers the lock window is built from come from this call, as the lock operation
  // reads them back from the registers. Horizontally 2112 - 192 = 1920 active pixels, vertically
  // 1121 - 41 = 1080 active lines.
  run([&] { f()->program_timing(tg(), &t, 10, 36, 20, 30, 4, false); });
  // Blank: horizontal 2112 to 192, vertical 1121 to 41.
  ASSERT_EQ(rd(r20::OTG_OTG_H_BLANK_START_END), 2112u | 192u << 16);
  ASSERT_EQ(rd(r20::OTG_OTG_V_BLANK_START_END), 1121u | 41u << 16);
  // Presets a neighbouring field of the global enable, which both the enable and the disable must
  // leave alone.
  poke(reg(2, r20::OTG_OTG_GLOBAL_CONTROL2), r20::OTG_GLOBAL_CONTROL2__DIG_UPDATE_LOCATION_MASK);
  run([&] { f()->lock_doublebuffer_enable(tg()); });
  EXPECT_EQ(rd(r30::OTG_OTG_GLOBAL_CONTROL3), 1121u | 41u << 16);
  EXPECT_EQ(rd(r30::OTG_OTG_GLOBAL_CONTROL4), 20u | 1121u << 16);
  // The window opens 201 pixels before the horizontal blank start, 2112 - 201 = 1911, and closes
  // at the blank end, 192. Bit 31 is its enable.
  EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL1), (2112u - 201) | 192u << 16 | 1u << 31);
  // Start, end and enable in one write.
  EXPECT_EQ(writes_to(reg(2, r20::OTG_OTG_GLOBAL_CONTROL1)).size(), 1u);
  EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL2), r20::OTG_GLOBAL_CONTROL2__DIG_UPDATE_LOCATION_MASK | 1u);

  cgs.log.clear();
  run([&] { f()->lock_doublebuffer_disable(tg()); });
  EXPECT_EQ(rd(r30::OTG_OTG_GLOBAL_CONTROL3), 0u);
  EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL1), 0u);
  EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL2), r20::OTG_GLOBAL_CONTROL2__DIG_UPDATE_LOCATION_MASK);
  // The window first, the global enable, then the window's enable.
  const orv::u32 c1 = reg(2, r20::OTG_OTG_GLOBAL_CONTROL1), c2 = reg(2, r20::OTG_OTG_GLOBAL_CONTROL2),
                 c3 = reg(2, r30::OTG_OTG_GLOBAL_CONTROL3);
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{c1, c3, c2, c1}));
  // The first write zeroes start and end but keeps the enable in bit 31; the second drops the
  // enable, after the global one is already off.
  EXPECT_EQ(writes_to(c1), (std::vector<orv::u32>{1u << 31, 0}));
}

TEST_F(Dcn30Optc, lock_window_of_a_line_shorter_than_its_lead_opens_at_the_line_start) {
  // The blank start is what the OTG holds; one below the 201-pixel lead
  // would wrap to a start past the end of the line.
  for (orv::u32 hs : {200u, 201u, 202u}) {
    poke(reg(2, r20::OTG_OTG_H_BLANK_START_END), hs | 40u << 16);
    run([&] { f()->lock_doublebuffer_enable(tg()); });
    // 201 and 200 both give 0, the first by plain subtraction and the second by the clamp; 202
    // gives 1. Without the clamp, 200 - 201 would fill the 15-bit field with 0x7FFF.
    EXPECT_EQ(rd(r20::OTG_OTG_GLOBAL_CONTROL1) & 0x7FFF, hs > 201 ? hs - 201 : 0u) << hs;
    // The end of the window comes from the blank end alone, so the clamp does not move it.
    EXPECT_EQ(field(rd(r20::OTG_OTG_GLOBAL_CONTROL1), 16, 0x7FFF0000), 40u);
  }
}

TEST_F(Dcn30Optc, blank_colour_splits_each_component_into_low_ten_and_upper_bits) {
  const orv::tg_color c{.color_r_cr = 0xFFFF, .color_g_y = 0x0400, .color_b_cb = 0x83FF};
  poke(reg(2, r30::OTG_OTG_BLANK_DATA_COLOR), 0xC0000000);   // bits beyond the fields: a set clears them
  run([&] { f()->program_blank_color(tg(), &c); });
  // Blue takes the lowest field, green starts at bit 10 and red at bit 20. Blue 0x83FF keeps 0x3FF
  // here, green 0x0400 has no low bits, and red 0xFFFF fills its field.
  EXPECT_EQ(rd(r30::OTG_OTG_BLANK_DATA_COLOR), 0x3FFu | 0x000u << 10 | 0x3FFu << 20);
  // The remaining six bits of each component: 0x83FF >> 10 is 0x20, 0x0400 >> 10 is 1 and 0xFFFF
  // >> 10 is 0x3F.
  EXPECT_EQ(rd(r30::OTG_OTG_BLANK_DATA_COLOR_EXT), 0x20u | 0x01u << 8 | 0x3Fu << 16);
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{reg(2, r30::OTG_OTG_BLANK_DATA_COLOR),
                                                  reg(2, r30::OTG_OTG_BLANK_DATA_COLOR_EXT)}));
  // The DCN 1.0 black colour register is not the one.
  EXPECT_TRUE(writes_to(reg(2, r20::OTG_OTG_BLACK_COLOR)).empty());
}

TEST_F(Dcn30Optc, dsc_config_programs_the_dcn20_fields_and_clears_the_vertical_sync_mode) {
  // Bit 1 is set next to the mode field, so the clearing can be seen to touch the mode field only.
  poke(reg(2, r20::OTG_OTG_VERT_SYNC_CONTROL), r30::OTG_VERT_SYNC_CONTROL__OTG_V_SYNC_MODE_MASK | 0x2);
  run([&] { f()->set_dsc_config(tg(), 1, 0x30, 480); });
  EXPECT_EQ(field(rd(r20::OTG_OPTC_DATA_FORMAT_CONTROL), 4, 0x30), 1u);
  EXPECT_EQ(rd(r20::OTG_OPTC_BYTES_PER_PIXEL), 0x30u);
  EXPECT_EQ(field(rd(r20::OTG_OPTC_WIDTH_CONTROL), 16, 0x1FFF0000), 480u);
  EXPECT_EQ(rd(r20::OTG_OTG_VERT_SYNC_CONTROL), 0x2u);
  EXPECT_EQ(write_order().back(), reg(2, r20::OTG_OTG_VERT_SYNC_CONTROL));
}

// One segment layout with its expected registers. Borders count towards the width: (3840 + 4 + 4)
// / 2 = 1924. In the source select, the low bits hold the segment count minus one and the OPP
// numbers follow in four-bit fields from bit 8.
struct CombineCase {
  int n;
  int opp[4];
  orv::u32 width, border;
  // Each OPP owns the bits from twice its number upwards. With two OPPs both bits are taken, so
  // OPPs 2 and 3 give 0x30 | 0xC0 = 0xF0; with four OPPs just the lower one is, giving 1 | 4 |
  // 0x10 | 0x40 = 0x55.
  orv::u32 mem_sel;            // expected memory select
  bool source_written;
  orv::u32 source;             // expected data source select when written
  orv::u32 segment_width;
};

class Dcn30OptcCombine : public Dcn30Optc, public ::testing::WithParamInterface<CombineCase> {};

TEST_P(Dcn30OptcCombine, memories_sources_width_and_divider_follow_the_opp_count) {
  const CombineCase c = GetParam();
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  t.h_addressable = c.width;
  t.h_border_left = c.border;
  t.h_border_right = c.border;
  int opp[4] = {c.opp[0], c.opp[1], c.opp[2], c.opp[3]};
  // A recognisable pattern that has to survive when the count is unsupported and the sources are
  // not written.
  poke(reg(2, r20::OTG_OPTC_DATA_SOURCE_SELECT), 0x12345678);
  // All ones, so that releasing the memories shows up as a change to 0.
  poke(reg(2, r20::OTG_OPTC_MEMORY_CONFIG), 0xFFFF);
  poke(reg(2, r20::OTG_OPTC_WIDTH_CONTROL), 0x01230000);   // the slice width stays
  const std::string board = on_board([&] { f()->set_odm_combine(tg(), opp, c.n, &t); });
  EXPECT_EQ(rd(r20::OTG_OPTC_MEMORY_CONFIG), c.mem_sel);
  EXPECT_EQ(rd(r20::OTG_OPTC_DATA_SOURCE_SELECT), c.source_written ? c.source : 0x12345678u);
  EXPECT_EQ(rd(r20::OTG_OPTC_WIDTH_CONTROL), 0x01230000u | c.segment_width);
  // The divider field at bit 4 holds the count minus one: 1 for two segments, 3 for four.
  EXPECT_EQ(rd(r20::OTG_OTG_H_TIMING_CNTL), orv::u32(c.n - 1) << 4);
  // The count is recorded for the unsupported counts 1 and 3 too, and the width and divider are
  // still programmed for them.
  EXPECT_EQ(otg[0].opp_count, c.n);
  EXPECT_EQ(board.find("WARNING") != std::string::npos, c.n != 2 && c.n != 4) << board;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn30OptcCombine,
    ::testing::Values(
        // Two OPPs take two memories each; 0 and 1 give 0b1111.
        CombineCase{2, {0, 1, 0, 0}, 3840, 0, 0xF, true, 1u | 0u << 8 | 1u << 12, 1920},
        CombineCase{2, {2, 3, 0, 0}, 3840, 4, 0xF0, true, 1u | 2u << 8 | 3u << 12, 1924},
        // Four OPPs take one each: 0b1010101.
        CombineCase{4, {0, 1, 2, 3}, 7680, 0, 0x55, true, 3u | 0u << 8 | 1u << 12 | 2u << 16 | 3u << 20, 1920},
        // A width the count does not divide rounds down.
        CombineCase{4, {3, 2, 1, 0}, 3841, 0, 0x55, true, 3u | 3u << 8 | 2u << 12 | 1u << 16 | 0u << 20, 960},
        // Any other count: memories released, sources left, a warning.
        CombineCase{3, {0, 1, 2, 0}, 3840, 0, 0, false, 0, 1280},
        CombineCase{1, {0, 0, 0, 0}, 1920, 0, 0, false, 0, 1920}));

TEST_F(Dcn30Optc, combine_and_bypass_without_memory_configuration_and_combine_without_segments) {
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  int opp[4] = {0, 1, 2, 3};
  // An absent memory configuration register is skipped.
  tg_regs[0].OPTC_MEMORY_CONFIG = 0;
  run([&] { f()->set_odm_combine(tg(), opp, 2, &t); });
  EXPECT_TRUE(writes_to(0).empty());
  EXPECT_TRUE(writes_to(reg(2, r20::OTG_OPTC_MEMORY_CONFIG)).empty());
  EXPECT_EQ(rd(r20::OTG_OPTC_DATA_SOURCE_SELECT), 1u | 0u << 8 | 1u << 12);
  EXPECT_EQ(otg[0].opp_count, 2);
  // The bypass skips it too.
  run([&] { f()->set_odm_bypass(tg(), &t); });
  EXPECT_TRUE(writes_to(0).empty());
  EXPECT_EQ(otg[0].opp_count, 1);
  // Brings opp_count back from the bypass's 1 to 2, so that the request with no segments has a
  // distinct state to leave unchanged.
  run([&] { f()->set_odm_combine(tg(), opp, 2, &t); });
  // No segment at all: nothing to divide the width by; nothing changes.
  cgs.log.clear();
  const std::string board = on_board([&] { f()->set_odm_combine(tg(), opp, 0, &t); });
  EXPECT_EQ(writes(), 0);
  EXPECT_EQ(otg[0].opp_count, 2);
  EXPECT_NE(board.find("WARNING"), std::string::npos);
}

TEST_F(Dcn30Optc, odm_bypass_gives_every_segment_but_the_first_no_source) {
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  int opp[4] = {0, 1, 2, 3};
  // Starts from a four-way combine, so the bypass has sources, memories and a segment count to
  // undo.
  run([&] { f()->set_odm_combine(tg(), opp, 4, &t); });
  ASSERT_EQ(otg[0].opp_count, 4);
  struct {
    orv::u32 encoding;
    bool dsc, simple;
    orv::u32 div;
  } cases[] = {{orv::PIXEL_ENCODING_RGB, false, false, 0},
               {orv::PIXEL_ENCODING_YCBCR420, false, false, 1},
               {orv::PIXEL_ENCODING_YCBCR422, true, false, 1},
               {orv::PIXEL_ENCODING_YCBCR422, true, true, 0},
               {orv::PIXEL_ENCODING_YCBCR422, false, false, 0}};
  for (const auto& c : cases) {
    poke(reg(2, r20::OTG_OTG_H_TIMING_CNTL), 0xFFFFFFFF);   // a set: every other bit cleared
    // The timing is shared by all passes, so the encoding and both DSC flags are set again in each
    // one.
    t.pixel_encoding = static_cast<orv::dc_pixel_encoding>(c.encoding);
    t.flags.DSC = c.dsc;
    t.dsc_cfg.ycbcr422_simple = c.simple;
    run([&] { f()->set_odm_bypass(tg(), &t); });
    // Segment count field 0 means one segment. Its source is the OPP with the OTG's own number, 2,
    // and 0xF in the other three fields means no source.
    EXPECT_EQ(rd(r20::OTG_OPTC_DATA_SOURCE_SELECT), 0u | 2u << 8 | 0xFu << 12 | 0xFu << 16 | 0xFu << 20);
    // The divider is 1 for 4:2:0 and for DSC 4:2:2 that is not simple, and 0 otherwise. Comparing
    // the whole register also shows that the preset ones are gone.
    EXPECT_EQ(rd(r20::OTG_OTG_H_TIMING_CNTL), c.div << 4) << c.encoding;
    EXPECT_EQ(rd(r20::OTG_OPTC_MEMORY_CONFIG), 0u);
    EXPECT_EQ(otg[0].opp_count, 1);
  }
}

TEST_F(Dcn30Optc, tg_init_sets_the_drr_double_buffer_and_clears_underflow_only) {
  model.set_otg_underflow(2, true);
  run([&] {
    // The underflow must be visible beforehand, otherwise the check after tg_init would pass
    // without anything having been cleared.
    ASSERT_TRUE(f()->is_optc_underflow_occurred(tg()));
    f()->tg_init(tg());
  });
  EXPECT_EQ(field(rd(r20::OTG_OTG_DOUBLE_BUFFER_CONTROL), 12, 0x3000), 2u);
  // Not DCN 1.0's: no blank-data double buffer, no range-timing mode.
  EXPECT_EQ(rd(r20::OTG_OTG_DOUBLE_BUFFER_CONTROL), 2u << 12);
  run([&] { EXPECT_FALSE(f()->is_optc_underflow_occurred(tg())); });
}

TEST_F(Dcn30Optc, output_select_and_the_two_drr_writers) {
  // Presets other control bits; the output select may change only its own field at bit 20.
  poke(reg(2, r20::OTG_OTG_CONTROL), 0x1100);
  run([&] {
    f()->set_out_mux(tg(), 2);
    f()->set_drr_trigger_window(tg(), 100, 2000);
    f()->set_vtotal_change_limit(tg(), 7);
  });
  EXPECT_EQ(rd(r20::OTG_OTG_CONTROL), 0x1100u | 2u << 20);
  // The window start goes into the low half and the end into the high half, in the order of the
  // arguments.
  EXPECT_EQ(rd(r30::OTG_OTG_DRR_TRIGGER_WINDOW), 100u | 2000u << 16);
  EXPECT_EQ(rd(r30::OTG_OTG_DRR_V_TOTAL_CHANGE), 7u);
  run([&] { f()->set_out_mux(tg(), 0); });
  EXPECT_EQ(rd(r20::OTG_OTG_CONTROL), 0x1100u);
}

TEST_F(Dcn30Optc, runs_a_1080p_timing_on_the_model_through_its_table) {
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  run([&] {
    orv::timing_generator* g = tg();
    g->funcs->tg_init(g);
    g->funcs->enable_optc_clock(g, true);
    g->funcs->program_timing(g, &t, 10, 36, 20, 30, 4, false);
    g->funcs->set_odm_bypass(g, &t);
    // Comes after the clock, the timing and the bypass are set up. The two waits and the
    // moving-counter check below depend on the OTG running.
    g->funcs->enable_crtc(g);
    g->funcs->lock(g);
    g->funcs->unlock(g);
    // Waiting for the blanking and then for the active area takes the OTG through a change of
    // state, which a stopped counter would not produce.
    g->funcs->wait_for_state(g, orv::CRTC_STATE_VBLANK);
    g->funcs->wait_for_state(g, orv::CRTC_STATE_VACTIVE);
    EXPECT_TRUE(g->funcs->is_counter_moving(g));
    EXPECT_TRUE(g->funcs->disable_crtc(g));
  });
  // Read from the model after the program has ended: the programmed totals are still there, while
  // the OTG has stopped.
  const sim::Dcn20Model::OtgState s = model.otg(2);
  EXPECT_EQ(s.h_total, 2200u);
  EXPECT_EQ(s.v_active, 1080u);
  EXPECT_FALSE(s.running);
}

}  // namespace dcn30optc
