// DCN 3.1 output timing controller against the hub model: the table built
// from DCN 3.0's, start and stop with the disable point, DRR with a
// mid-frame total, and ODM memory selection by segment width.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_optc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_optc.h"
#include "tests/dcn3x_tg/tg_rig.h"
#include "tests/support/call_ref.h"

namespace dcn31optc {

using dcn3xtg::kSeg2;
namespace r20 = orv::regs::dcn20;
namespace r31 = orv::regs::dcn31;

constexpr orv::u32 reg(int inst, orv::u32 rel) { return r31::otg_reg(kSeg2, orv::u32(inst), rel); }

// Fixture for one timing generator bound to instance 1. SetUp attaches the tables and lets the
// init function install the function table; the tests call through f() and then compare register
// values, the order of logged accesses and the state of the OTG model.
class Dcn31Optc : public dcn3xtg::TgTest {
 protected:
  orv::dcn_optc_registers tg_regs{};
  orv::dcn_optc_shift shift{};
  orv::dcn_optc_mask mask{};
  orv::optc otg{};

  void SetUp() override {
    TgTest::SetUp();
    ctx.dce_version = orv::DCN_VERSION_3_1;
    orv::dcn31_optc_shift_mask_init(&shift, &mask);
    orv::dcn31_optc_regs_init(&tg_regs, kSeg2, 1);
    otg.base.ctx = &ctx;
    otg.base.inst = 1;
    otg.tg_regs = &tg_regs;
    otg.tg_shift = &shift;
    otg.tg_mask = &mask;
    // Comes last, when the register, shift and mask tables are attached: the largest totals it
    // stores match the mask table plus one.
    orv::dcn31_timing_generator_init(&otg);
  }
  orv::timing_generator* tg() { return &otg.base; }
  const orv::timing_generator_funcs* f() { return otg.base.funcs; }
  orv::u32 rd(orv::u32 rel) const { return peek(reg(1, rel)); }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

TEST_F(Dcn31Optc, table_is_dcn30s_but_for_start_stop_drr_and_odm_combine) {
  // The total registers hold the total minus one, as 1125 lines stored as 1124 in the DRR test
  // show, so the largest total is one more than the field can hold.
  EXPECT_EQ(otg.max_h_total, r20::OTG_H_TOTAL__OTG_H_TOTAL_MASK + 1);
  EXPECT_EQ(otg.max_v_total, r20::OTG_V_TOTAL__OTG_V_TOTAL_MASK + 1);
  EXPECT_EQ(otg.min_h_blank, 32u);
  EXPECT_EQ(otg.min_h_sync_width, 4u);
  EXPECT_EQ(otg.min_v_sync_width, 1u);
  EXPECT_EQ(otg.min_v_blank, 3u);
  EXPECT_EQ(otg.min_v_blank_interlace, 5u);

  // The expected table is DCN 3.0's with the differing slots patched. A slot that is not listed
  // has to equal DCN 3.0's, so replacing another function in the DCN 3.1 table needs a line here.
  orv::timing_generator_funcs want = orv::dcn30_tg_funcs;
  want.enable_crtc = orv::optc31_enable_crtc;
  want.disable_crtc = orv::optc31_disable_crtc;
  want.immediate_disable_crtc = orv::optc31_immediate_disable_crtc;
  want.set_drr = orv::optc31_set_drr;
  want.set_vtotal_min_max = orv::optc1_set_vtotal_min_max;
  want.get_last_used_drr_vtotal = nullptr;
  want.set_odm_combine = orv::optc31_set_odm_combine;
  // Compares the tables slot by slot as plain pointers, which relies on the struct holding nothing
  // but pointers. The slot number in the message is the member's position.
  const void* const* got = reinterpret_cast<const void* const*>(f());
  const void* const* exp = reinterpret_cast<const void* const*>(&want);
  for (size_t i = 0; i < sizeof(want) / sizeof(void*); ++i) EXPECT_EQ(got[i], exp[i]) << "slot " << i;
}

TEST_F(Dcn31Optc, enable_starts_the_vtg_then_the_otg_with_a_frame_end_disable_point) {
  poke(reg(1, r20::OTG_OPTC_DATA_SOURCE_SELECT), 0x0000F001);   // one segment's count; segment 1 none
  run([&] {
    f()->enable_optc_clock(tg(), true);
    // Drops the accesses of the clock step so that the order checked below is that of enable_crtc
    // alone.
    cgs.log.clear();
    EXPECT_TRUE(f()->enable_crtc(tg()));
  });
  // Segment 0 gets the generator's own instance, 1, as its source at bit 8, and the rest is kept:
  // 0xF001 becomes 0xF101.
  EXPECT_EQ(rd(r20::OTG_OPTC_DATA_SOURCE_SELECT), 0x0000F001u | 1u << 8);
  EXPECT_EQ(field(rd(r20::OTG_CONTROL), 0, 1), 1u);
  EXPECT_EQ(field(rd(r20::OTG_OTG_CONTROL), 8, 0x300), 2u);
  EXPECT_EQ(field(rd(r20::OTG_OTG_CONTROL), 0, 1), 1u);
  // The source has to be chosen before anything runs, and the VTG enabled before the OTG.
  EXPECT_EQ(write_order(), (std::vector<orv::u32>{reg(1, r20::OTG_OPTC_DATA_SOURCE_SELECT), reg(1, r20::OTG_CONTROL),
                                                  reg(1, r20::OTG_OTG_CONTROL)}));
  // Point and enable in one write.
  EXPECT_EQ(writes_to(reg(1, r20::OTG_OTG_CONTROL)).size(), 1u);
}

TEST_F(Dcn31Optc, disable_keeps_the_disable_point_immediate_disable_clears_it_both_wait_for_idle) {
  const orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  for (bool immediate : {false, true}) {
    std::string board = on_board([&] {
      // Each round starts the generator again from the beginning, since the one before left it
      // stopped.
      f()->enable_optc_clock(tg(), true);
      f()->program_timing(tg(), &t, 10, 36, 20, 30, 4, false);
      f()->enable_crtc(tg());
      // Cleared after the start, because enable_crtc writes OTG_CONTROL too and would spoil the
      // count of one write below.
      cgs.log.clear();
      EXPECT_TRUE(immediate ? f()->immediate_disable_crtc(tg()) : f()->disable_crtc(tg()));
    });
    EXPECT_EQ(field(rd(r20::OTG_OTG_CONTROL), 0, 1), 0u);
    // Enable wrote 2 here. The plain disable leaves it, so the stop takes effect at that point;
    // the immediate one sets it to 0.
    EXPECT_EQ(field(rd(r20::OTG_OTG_CONTROL), 8, 0x300), immediate ? 0u : 2u);
    EXPECT_EQ(field(rd(r20::OTG_CONTROL), 0, 1), 0u);
    // Point and enable bit have to change together in the immediate case as well; two writes would
    // leave a moment with only one of them changed.
    EXPECT_EQ(writes_to(reg(1, r20::OTG_OTG_CONTROL)).size(), 1u);
    // The OTG stopped, so the busy bit went clear and the wait ended.
    EXPECT_GE(reads_of(reg(1, r20::OTG_OTG_CLOCK_CONTROL)), 1);
    EXPECT_FALSE(model.otg(1).running);
    EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  }
}

TEST_F(Dcn31Optc, busy_wait_that_runs_out_is_reported_and_the_stop_still_returns_true) {
  // A busy bit that never clears (the register file alone, the model's
  // clock-control hook replaced).
  regs.on_read(4 * reg(1, r20::OTG_OTG_CLOCK_CONTROL),
               [](orv::u32, orv::u32 v) { return v | r20::OTG_CLOCK_CONTROL__OTG_BUSY_MASK; });
  bool ok = false;
  const std::string board = on_board([&] { ok = f()->immediate_disable_crtc(tg()); });
  EXPECT_TRUE(ok);
  // One read per try: the limit is 100000 tries 1 us apart, and it has to be used up before the
  // timeout is reported.
  EXPECT_GE(reads_of(reg(1, r20::OTG_OTG_CLOCK_CONTROL)), 100000);
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 100000 tries - optc31_immediate_disable_crtc"), std::string::npos)
      << board;
}

TEST_F(Dcn31Optc, drr_programs_the_range_the_mid_total_and_the_manual_trigger) {
  // The frame number is wider than its 8-bit field on purpose of the check: 0x1FF is cut to 0xFF
  // and must not spill into the trigger mask at bit 16.
  const orv::drr_params p{.vertical_total_min = 1125, .vertical_total_max = 2250, .vertical_total_mid = 1500,
                          .vertical_total_mid_frame_num = 0x1FF};
  // Preset so that the exact comparison below also shows force lock being cleared.
  poke(reg(1, r20::OTG_OTG_V_TOTAL_CONTROL), r20::OTG_V_TOTAL_CONTROL__OTG_FORCE_LOCK_ON_EVENT_MASK);
  run([&] { f()->set_drr(tg(), &p); });
  EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_MID), 1499u);
  EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_MIN), 1124u);
  EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_MAX), 2249u);
  const orv::u32 c = rd(r20::OTG_OTG_V_TOTAL_CONTROL);
  EXPECT_EQ(c, 1u /*min sel*/ | 2u /*max sel*/ | 4u /*mid replaces max*/ | 0xFFu << 8 /*frame number*/ |
                   2u << 16 /*trigger A*/);
  // The mid total before the range; the trigger set up last.
  const std::vector<orv::u32> order = write_order();
  // front() and back() on an empty vector are undefined, so the test stops here if nothing was
  // written.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), reg(1, r20::OTG_OTG_V_TOTAL_MID));
  EXPECT_EQ(order.back(), reg(1, r20::OTG_OTG_TRIGA_CNTL));
  EXPECT_EQ(field(rd(r20::OTG_OTG_TRIGA_CNTL), 0, 0x1F), 21u);   // the DCN 2.0 manual trigger source
}

TEST_F(Dcn31Optc, drr_without_a_mid_total_leaves_the_mid_register_and_fields) {
  const orv::drr_params p{.vertical_total_min = 1125, .vertical_total_max = 1350, .vertical_total_mid = 0,
                          .vertical_total_mid_frame_num = 5};
  // Presets that have to survive: 77 in the mid register, and 3 in the frame number field although
  // the parameters carry 5. A mid total of 0 means none, whatever the frame number says.
  poke(reg(1, r20::OTG_OTG_V_TOTAL_MID), 77);
  poke(reg(1, r20::OTG_OTG_V_TOTAL_CONTROL), 0x300);
  run([&] { f()->set_drr(tg(), &p); });
  EXPECT_TRUE(writes_to(reg(1, r20::OTG_OTG_V_TOTAL_MID)).empty());
  EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_CONTROL), 0x300u | 3u | 2u << 16);
}

TEST_F(Dcn31Optc, drr_off_clears_the_controls_and_sets_a_zero_range_not_minus_one) {
  const orv::drr_params zero_min{.vertical_total_min = 0, .vertical_total_max = 2250};
  const orv::drr_params zero_max{.vertical_total_min = 1125, .vertical_total_max = 0};
  // Three ways to say off: no parameters, no minimum, no maximum. The cast gives the list's
  // elements one common type, which a bare nullptr would not.
  for (const orv::drr_params* p : {static_cast<const orv::drr_params*>(nullptr), &zero_min, &zero_max}) {
    poke(reg(1, r20::OTG_OTG_V_TOTAL_CONTROL), 0xFFFF001Fu);
    // Nonzero, so the zeros expected below have to be written and cannot be left over.
    poke(reg(1, r20::OTG_OTG_V_TOTAL_MIN), 5);
    poke(reg(1, r20::OTG_OTG_V_TOTAL_MAX), 5);
    cgs.log.clear();
    run([&] { f()->set_drr(tg(), p); });
    // Minimum and maximum select, force lock and the trigger mask cleared;
    // the mid fields and the mask enable untouched.
    EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_CONTROL), 0x4u | 0x10u);
    // With a minimum of 1125 and no maximum this is still 0, not 1124; for a zero total the usual
    // minus one would wrap to the top of the range.
    EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_MIN), 0u);
    EXPECT_EQ(rd(r20::OTG_OTG_V_TOTAL_MAX), 0u);
    EXPECT_TRUE(writes_to(reg(1, r20::OTG_OTG_TRIGA_CNTL)).empty());
    EXPECT_TRUE(writes_to(reg(1, r20::OTG_OTG_V_TOTAL_MID)).empty());
  }
}

// One combination: n OPPs, of which the first n entries of opp count, a line of width plus border
// on each side, and the segment width, memory bits and warning expected from it.
struct Odm31Case {
  int n;
  int opp[4];
  orv::u32 width, border;
  orv::u32 segment_width;
  orv::u32 mem_sel;
  bool warns;
};

// Inherits the instance 1 set-up, so each parameter runs on a newly built generator.
class Dcn31OptcCombine : public Dcn31Optc, public ::testing::WithParamInterface<Odm31Case> {};

TEST_P(Dcn31OptcCombine, memories_follow_the_segment_width) {
  const Odm31Case c = GetParam();
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  // The segment width is the line with both borders divided by n: 5120 with a border of 1 gives
  // 5122 / 2 = 2561. That is one pixel over 2560, so each OPP needs a second memory.
  t.h_addressable = c.width;
  t.h_border_left = c.border;
  t.h_border_right = c.border;
  int opp[4] = {c.opp[0], c.opp[1], c.opp[2], c.opp[3]};
  // Filled with junk so that a source or count field left unwritten shows up in the exact
  // comparison below.
  poke(reg(1, r20::OTG_OPTC_DATA_SOURCE_SELECT), 0xABCDEF);
  poke(reg(1, r20::OTG_OPTC_MEMORY_CONFIG), 0xFFFF0000);   // a set: the rest cleared
  const std::string board = on_board([&] { f()->set_odm_combine(tg(), opp, c.n, &t); });
  EXPECT_EQ(rd(r20::OTG_OPTC_MEMORY_CONFIG), c.mem_sel) << c.width;
  EXPECT_EQ(field(rd(r20::OTG_OPTC_WIDTH_CONTROL), 0, 0x1FFF), c.segment_width);
  // The divider field at bit 4 holds n - 1: 0x10 for two segments, 0x30 for four.
  EXPECT_EQ(rd(r20::OTG_OTG_H_TIMING_CNTL), orv::u32(c.n - 1) << 4);
  EXPECT_EQ(otg.opp_count, c.n);
  orv::u32 src = 0xABCDEF;
  // For OPPs 1 and 2 this is 1 + 0x100 + 0x2000 = 0x2101: the segment field, then one 4-bit source
  // per segment from bit 8 up.
  if (c.n == 2) src = 1u | orv::u32(c.opp[0]) << 8 | orv::u32(c.opp[1]) << 12;
  if (c.n == 4)
    src = 3u | orv::u32(c.opp[0]) << 8 | orv::u32(c.opp[1]) << 12 | orv::u32(c.opp[2]) << 16 | orv::u32(c.opp[3]) << 20;
  EXPECT_EQ(rd(r20::OTG_OPTC_DATA_SOURCE_SELECT), src);
  EXPECT_EQ(board.find("WARNING") != std::string::npos, c.warns) << board;
}

// OPP k owns bits 2k and 2k + 1 with one or two memories each, so OPPs 1 and 3 with two give 0xC +
// 0xC0 = 0xCC. The width field keeps 13 bits, so 10300 reads back as 2108, yet the memory count
// follows the full width.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn31OptcCombine,
    ::testing::Values(
        // Two OPPs, one memory each: a bit per OPP.
        Odm31Case{2, {0, 1}, 3840, 0, 1920, 0b101, false}, Odm31Case{2, {1, 2}, 3840, 0, 1920, 0b10100, false},
        Odm31Case{2, {0, 1}, 5120, 0, 2560, 0b101, false},
        // A 2-pixel border each side makes 2562: two memories each.
        Odm31Case{2, {0, 1}, 5120, 1, 2561, 0b1111, false}, Odm31Case{2, {1, 3}, 5124, 0, 2562, 0xCC, false},
        Odm31Case{2, {0, 1}, 12000, 0, 6000, 0x77, false}, Odm31Case{2, {2, 3}, 16000, 0, 8000, 0xFF, false},
        Odm31Case{2, {0, 1}, 20600, 0, 10300 & 0x1FFF, 0, false},   // five memories each: none
        // Four OPPs.
        Odm31Case{4, {0, 1, 2, 3}, 7680, 0, 1920, 0xF, false}, Odm31Case{4, {3, 2, 1, 0}, 10240, 0, 2560, 0xF, false},
        Odm31Case{4, {0, 1, 2, 3}, 12288, 0, 3072, 0xFF, false},
        Odm31Case{4, {0, 1, 2, 3}, 20480, 0, 5120, 0xFF, false},
        Odm31Case{4, {0, 1, 2, 3}, 24000, 0, 6000, 0xFF, true}));   // three each: all eight, a warning

TEST_F(Dcn31Optc, combine_without_memory_configuration_or_segments) {
  orv::dc_crtc_timing t = dcn3xtg::timing_1080p();
  int opp[4] = {0, 1, 2, 3};
  // A zero address stands for a register this hardware lacks. The memory step has to be skipped,
  // since a write would otherwise go to register 0.
  tg_regs.OPTC_MEMORY_CONFIG = 0;
  run([&] { f()->set_odm_combine(tg(), opp, 4, &t); });
  EXPECT_TRUE(writes_to(0).empty());
  EXPECT_TRUE(writes_to(reg(1, r20::OTG_OPTC_MEMORY_CONFIG)).empty());
  EXPECT_EQ(otg.opp_count, 4);
  cgs.log.clear();
  // Zero segments are turned away before any register is written, and the count of 4 from the call
  // above stays.
  const std::string board = on_board([&] { f()->set_odm_combine(tg(), opp, 0, &t); });
  EXPECT_EQ(writes(), 0);
  EXPECT_EQ(otg.opp_count, 4);
  EXPECT_NE(board.find("WARNING"), std::string::npos);
}

}  // namespace dcn31optc
