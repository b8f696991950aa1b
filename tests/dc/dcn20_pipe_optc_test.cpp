// DCN 2.0 output timing controller (and the DCN 1.0 operations its table
// reuses) against the hub model: register values of a 1920x1080@60 timing
// worked out by hand, waits that end because the model's status follows
// the programmed fields, and the edge cases of the block.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "include/kernel/timer.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20pipe_optc {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;

// Every address in these tests comes from here: the block's base in segment 2, the OTG instance
// and a register's offset within the instance. The same offset therefore names the matching
// register of either OTG.
constexpr orv::u32 reg(int inst, orv::u32 rel) { return r::otg_reg(kSeg2, orv::u32(inst), rel); }

// CEA 1920x1080@60: totals 2200 x 1125, porches 88 and 4, syncs 44 and 5.
orv::dc_crtc_timing timing_1080p() {
  // Value-initialised, so the borders, the interlace flag and the 3D format start at 0. The
  // validation cases count on that, as each changes just the fields it is about.
  orv::dc_crtc_timing t{};
  t.h_total = 2200;
  t.h_addressable = 1920;
  t.h_front_porch = 88;
  t.h_sync_width = 44;
  t.v_total = 1125;
  t.v_addressable = 1080;
  t.v_front_porch = 4;
  t.v_sync_width = 5;
  // In units of 100 Hz: 2200 x 1125 x 60 = 148,500,000 Hz, which is 1485000 units.
  t.pix_clk_100hz = 1485000;
  t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  t.flags.HSYNC_POSITIVE_POLARITY = 1;
  t.flags.VSYNC_POSITIVE_POLARITY = 1;
  return t;
}

// Two OTGs built on one shift table and one mask table but with a register table each, so a test
// can let one act as master and the other as follower. The OTGs keep pointers into these members,
// which live as long as the fixture does.
class Dcn20PipeOptc : public dcn20pipe::Dcn20PipeTest {
 protected:
  orv::dcn_optc_registers tg_regs[2]{};
  orv::dcn_optc_shift shift{};
  orv::dcn_optc_mask mask{};
  orv::optc otg[2]{};

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    // The masks have to be filled before the construct call below, which works out the largest
    // totals from them.
    orv::dcn20_optc_shift_mask_init(&shift, &mask);
    for (int i = 0; i < 2; ++i) {
      orv::dcn20_optc_regs_init(&tg_regs[i], kSeg2, orv::u32(i));
      otg[i].base.ctx = &ctx;
      otg[i].base.inst = i;
      otg[i].tg_regs = &tg_regs[i];
      otg[i].tg_shift = &shift;
      otg[i].tg_mask = &mask;
      // One OPP per OTG is the state without ODM combine. The combine and bypass calls change this
      // count, and the double-buffer lock point is divided by it.
      otg[i].opp_count = 1;
      // Comes last because it reads the mask pointer set above. It also installs the function
      // table that f() hands out.
      orv::optc2_construct(&otg[i]);
    }
  }
  orv::timing_generator* tg(int i = 0) { return &otg[i].base; }
  // Returns the table of OTG 0 for both instances. Calls on tg(1) go through it too, which works
  // because both OTGs were built by the same constructor and each function takes its instance as
  // an argument.
  const orv::timing_generator_funcs* f() { return otg[0].base.funcs; }
  orv::u32 rd(int inst, orv::u32 rel) const { return peek(reg(inst, rel)); }

  // Clock, timing and start, the order the sequencer uses.
  void start(int i, const orv::dc_crtc_timing& t, int vstartup = 36) {
    machine.run_program([&] {
      orv::timing_generator* g = tg(i);
      g->funcs->enable_optc_clock(g, true);
      // The numbers are the VREADY offset (10), the VSTARTUP start, and the VUPDATE offset and
      // width (20 and 30). The 1080p register test shows where each of them lands.
      g->funcs->program_timing(g, &t, 10, vstartup, 20, 30, 4 /* HDMI */, false);
      g->funcs->enable_crtc(g);
    });
  }
};

TEST_F(Dcn20PipeOptc, construct_sets_the_limits_from_the_total_field_masks) {
  // Both generations; a narrower total field gives a lower limit.
  orv::dcn_optc_mask narrow = mask;
  // A total is stored less one, so the limit is the field's largest value plus one: 0x3FFF gives
  // 0x4000 and 0x1FFF gives 0x2000. The full masks give 32768 in the same way.
  narrow.OTG_H_TOTAL = 0x3FFF;
  narrow.OTG_V_TOTAL = 0x1FFF;
  const struct {
    void (*construct)(orv::optc*);
    const orv::dcn_optc_mask* mask;
    orv::u32 max_h, max_v;
  } cases[] = {{orv::optc2_construct, &mask, 32768, 32768},
               {orv::optc1_construct, &mask, 32768, 32768},
               {orv::optc2_construct, &narrow, 0x4000, 0x2000},
               {orv::optc1_construct, &narrow, 0x4000, 0x2000}};
  for (const auto& c : cases) {
    // Works on a copy, so the fixture's own OTG keeps its mask and limits while each constructor
    // runs. The minimums checked below are the same for both generations and do not depend on the
    // masks.
    orv::optc o = otg[1];
    o.tg_mask = c.mask;
    c.construct(&o);
    EXPECT_EQ(o.max_h_total, c.max_h);
    EXPECT_EQ(o.max_v_total, c.max_v);
    EXPECT_EQ(o.min_h_blank, 32u);
    EXPECT_EQ(o.min_h_sync_width, 4u);
    EXPECT_EQ(o.min_v_sync_width, 1u);
    EXPECT_EQ(o.min_v_blank, 3u);
    EXPECT_EQ(o.min_v_blank_interlace, 5u);
  }
  // The DCN 2.0 table lacks the DCN 1.0-only slots.
  EXPECT_EQ(f()->is_locked, nullptr);
  EXPECT_EQ(f()->set_test_pattern, nullptr);
  EXPECT_NE(f()->align_vblanks, nullptr);
}

TEST_F(Dcn20PipeOptc, program_timing_1080p_writes_the_hand_computed_registers) {
  const orv::dc_crtc_timing t = timing_1080p();
  machine.run_program([&] { f()->program_timing(tg(), &t, 10, 36, 20, 30, 4, false); });
  EXPECT_EQ(rd(0, r::OTG_OTG_H_TOTAL), 2199u);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL), 1124u);
  // With minimum and maximum both equal to the total, the frame length is fixed. A range appears
  // when set_drr programs one.
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MIN), 1124u);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MAX), 1124u);
  // Blank start = total - front porch; blank end = start - active.
  EXPECT_EQ(rd(0, r::OTG_OTG_H_BLANK_START_END), 2112u | 192u << 16);
  // Horizontal: 2200 - 88 = 2112 and 2112 - 1920 = 192. Vertical: 1125 - 4 = 1121 and 1121 - 1080
  // = 41. The start is in the low half of the register, the end in the high half.
  EXPECT_EQ(rd(0, r::OTG_OTG_V_BLANK_START_END), 1121u | 41u << 16);
  // The sync pulse starts at count 0, so its end equals its width. That is also why the front
  // porch lies at the end of the count and blank start is the total less the porch.
  EXPECT_EQ(rd(0, r::OTG_OTG_H_SYNC_A), 0u | 44u << 16);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_SYNC_A), 0u | 5u << 16);
  // Positive syncs are polarity 0.
  EXPECT_EQ(rd(0, r::OTG_OTG_H_SYNC_A_CNTL), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_SYNC_A_CNTL), 0u);
  // HDMI: no DP start point.
  EXPECT_EQ(rd(0, r::OTG_OTG_CONTROL) & (r::OTG_CONTROL__OTG_START_POINT_CNTL_MASK | r::OTG_CONTROL__OTG_FIELD_NUMBER_CNTL_MASK), 0u);
  // Global sync, then the VTG: V init = 1121, line start = 41 - 36 + 1 > 0, so no front porch 2.
  EXPECT_EQ(rd(0, r::OTG_OTG_VSTARTUP_PARAM), 36u);
  EXPECT_EQ(rd(0, r::OTG_OTG_VUPDATE_PARAM), 20u | 30u << 16);
  EXPECT_EQ(rd(0, r::OTG_VTG0_VREADY_PARAM), 10u);
  // The whole register is compared: the VTG enable bit is clear as well, because programming the
  // timing does not start anything. That is left to enable_crtc.
  EXPECT_EQ(rd(0, r::OTG_CONTROL), 1121u << 16);
  EXPECT_EQ(rd(0, r::OTG_OTG_H_TIMING_CNTL), 0u);
  EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_FORMAT_CONTROL), 0u);
  // The start line and the signal type are also kept in the OTG's own structure, not just in
  // registers.
  EXPECT_EQ(otg[0].vstartup_start, 36);
  EXPECT_EQ(otg[0].signal, 4u);
  // The totals come before the blanking they bound, the VTG last but one.
  const std::vector<orv::u32> order = write_order();
  // Stops the test here if too little was written, since front() and back() on an empty vector are
  // undefined.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), reg(0, r::OTG_OTG_H_TOTAL));
  EXPECT_EQ(order.back(), reg(0, r::OTG_OTG_H_TIMING_CNTL));
}

// One row changes the 1080p timing or the call's arguments in one respect and lists the register
// fields that follow from it. Fields that the change does not touch keep their 1080p values, so a
// side effect on them fails the row as well.
struct TimingCase {
  const char* what;
  orv::u32 v_front_porch;
  int vstartup;
  orv::u32 signal;
  orv::dc_pixel_encoding encoding;
  bool hsync_positive;
  // 1125 less the front porch: 1121 for 4 lines. A porch of 0 counts as 1 line and gives 1124.
  orv::u32 v_blank_start;   // expected
  // Lines by which VSTARTUP reaches back past the blank end plus one. With a blank end of 41, a
  // vstartup of 50 gives 41 - 50 + 1 = -8, so 8. A vstartup of 42 gives exactly 0, and no second
  // front porch is needed.
  orv::u32 fp2;
  // Compared as zero or non-zero, not as a field value.
  orv::u32 start_point;
  orv::u32 div_by2;
  orv::u32 data_format;
  orv::u32 h_pol;
};

class Dcn20PipeOptcTiming : public Dcn20PipeOptc, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(Dcn20PipeOptcTiming, timing_rules) {
  const TimingCase c = GetParam();
  orv::dc_crtc_timing t = timing_1080p();
  t.v_front_porch = c.v_front_porch;
  t.pixel_encoding = c.encoding;
  t.flags.HSYNC_POSITIVE_POLARITY = c.hsync_positive;
  machine.run_program([&] { f()->program_timing(tg(), &t, 10, c.vstartup, 20, 30, c.signal, false); });
  // Blank start is the low 15 bits. The blank end above them is cut off, so a row does not have to
  // state it.
  EXPECT_EQ(rd(0, r::OTG_OTG_V_BLANK_START_END) & 0x7FFF, c.v_blank_start) << c.what;
  const orv::u32 vtg = rd(0, r::OTG_CONTROL);
  EXPECT_EQ((vtg & r::CONTROL__VTG0_FP2_MASK) >> r::CONTROL__VTG0_FP2__SHIFT, c.fp2) << c.what;
  // The VTG's vertical init value has to follow blank start, also when the porch was raised from 0
  // to 1.
  EXPECT_EQ(vtg >> 16, c.v_blank_start) << c.what;
  EXPECT_EQ((rd(0, r::OTG_OTG_CONTROL) & r::OTG_CONTROL__OTG_START_POINT_CNTL_MASK) != 0, c.start_point != 0) << c.what;
  EXPECT_EQ(rd(0, r::OTG_OTG_H_TIMING_CNTL), c.div_by2) << c.what;
  EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_FORMAT_CONTROL) & 3, c.data_format) << c.what;
  EXPECT_EQ(rd(0, r::OTG_OTG_H_SYNC_A_CNTL), c.h_pol) << c.what;
}

// Blank end is 41 for the 1080p timing with a 4-line porch (40 with a 1-line one).
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20PipeOptcTiming,
    ::testing::Values(
        TimingCase{"porch 0 is programmed as 1", 0, 36, 4, orv::PIXEL_ENCODING_RGB, true, 1124, 0, 0, 0, 0, 0},
        TimingCase{"vstartup reaching past blank end + 1 gives fp2", 4, 50, 4, orv::PIXEL_ENCODING_RGB, true, 1121, 8,
                   0, 0, 0, 0},
        TimingCase{"vstartup at blank end + 1 gives no fp2", 4, 42, 4, orv::PIXEL_ENCODING_RGB, true, 1121, 0, 0, 0, 0,
                   0},
        TimingCase{"DisplayPort starts at the DP start point", 4, 36, 32, orv::PIXEL_ENCODING_RGB, true, 1121, 0, 1, 0,
                   0, 0},
        TimingCase{"eDP too", 4, 36, 128, orv::PIXEL_ENCODING_RGB, true, 1121, 0, 1, 0, 0, 0},
        TimingCase{"4:2:0 is two pixels per container", 4, 36, 4, orv::PIXEL_ENCODING_YCBCR420, true, 1121, 0, 0, 1,
                   2, 0},
        TimingCase{"4:2:2 without DSC is one", 4, 36, 4, orv::PIXEL_ENCODING_YCBCR422, true, 1121, 0, 0, 0, 1, 0},
        TimingCase{"negative hsync is polarity 1", 4, 36, 4, orv::PIXEL_ENCODING_RGB, false, 1121, 0, 0, 0, 0, 1}));

// One row is an edit to a valid 1080p timing and the verdict expected afterwards. Most limits come
// as a pair of rows, the last accepted value and the first refused one.
struct ValidateCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*change)(orv::dc_crtc_timing*);
  bool valid;
};

class Dcn20PipeOptcValidate : public Dcn20PipeOptc, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(Dcn20PipeOptcValidate, validate_timing) {
  orv::dc_crtc_timing t = timing_1080p();
  GetParam().change(&t);
  // Starts as the opposite of the expected verdict, so the check fails if the call never assigns a
  // result.
  bool valid = !GetParam().valid;
  const std::string board = on_board([&] { valid = f()->validate_timing(tg(), &t); });
  EXPECT_EQ(valid, GetParam().valid) << GetParam().what;
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;   // a refusal is no fault
}

// The blanking rows follow from the totals: 2200 - 2168 = 32 passes and 2200 - 2169 = 31 does not.
// A border counts as picture, so 2168 plus a left border of 1 also leaves 31. Vertically, 1125 -
// 1122 = 3 passes and 1125 - 1123 = 2 does not. The largest total itself, 32768, is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20PipeOptcValidate,
    ::testing::Values(
        ValidateCase{"1080p", [](orv::dc_crtc_timing*) {}, true},
        ValidateCase{"interlaced", [](orv::dc_crtc_timing* t) { t->flags.INTERLACE = 1; }, false},
        ValidateCase{"side by side 3D", [](orv::dc_crtc_timing* t) { t->timing_3d_format = orv::dc_timing_3d_format(10); }, true},
        ValidateCase{"3D format 3", [](orv::dc_crtc_timing* t) { t->timing_3d_format = orv::dc_timing_3d_format(3); }, false},
        ValidateCase{"h total 32768", [](orv::dc_crtc_timing* t) { t->h_total = 32768; }, true},
        ValidateCase{"h total 32769", [](orv::dc_crtc_timing* t) { t->h_total = 32769; }, false},
        ValidateCase{"v total 32769", [](orv::dc_crtc_timing* t) { t->v_total = 32769; }, false},
        ValidateCase{"h blank 32", [](orv::dc_crtc_timing* t) { t->h_addressable = 2168; }, true},
        ValidateCase{"h blank 31", [](orv::dc_crtc_timing* t) { t->h_addressable = 2169; }, false},
        ValidateCase{"h blank 31 by a border", [](orv::dc_crtc_timing* t) { t->h_addressable = 2168; t->h_border_left = 1; }, false},
        ValidateCase{"h sync 4", [](orv::dc_crtc_timing* t) { t->h_sync_width = 4; }, true},
        ValidateCase{"h sync 3", [](orv::dc_crtc_timing* t) { t->h_sync_width = 3; }, false},
        ValidateCase{"v sync 1", [](orv::dc_crtc_timing* t) { t->v_sync_width = 1; }, true},
        ValidateCase{"v sync 0", [](orv::dc_crtc_timing* t) { t->v_sync_width = 0; }, false},
        ValidateCase{"v blank 3", [](orv::dc_crtc_timing* t) { t->v_addressable = 1122; }, true},
        ValidateCase{"v blank 2", [](orv::dc_crtc_timing* t) { t->v_addressable = 1123; }, false}));

TEST_F(Dcn20PipeOptc, a_started_otg_moves_and_its_waits_end_in_time) {
  start(0, timing_1080p());
  EXPECT_TRUE(model.otg(0).running);
  EXPECT_EQ(model.otg(0).h_active, 1920u);
  EXPECT_EQ(model.otg(0).v_active, 1080u);
  // Segment 0 of the data source is the OTG's own OPP.
  EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_SOURCE_SELECT) & r::OPTC_DATA_SOURCE_SELECT__OPTC_SEG0_SRC_SEL_MASK, 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_CONTROL) & r::OTG_CONTROL__OTG_DISABLE_POINT_CNTL_MASK, 3u << 8);
  orv::u32 frames0 = 0, frames1 = 0;
  bool moving = false, active = false;
  orv::u32 w = 0, h = 0;
  const std::string board = on_board([&] {
    f()->wait_for_state(tg(), orv::CRTC_STATE_VACTIVE);
    frames0 = f()->get_vblank_counter(tg());
    f()->wait_for_state(tg(), orv::CRTC_STATE_VBLANK);
    f()->wait_for_state(tg(), orv::CRTC_STATE_VACTIVE);
    frames1 = f()->get_vblank_counter(tg());
    moving = f()->is_counter_moving(tg());
    active = f()->get_otg_active_size(tg(), &w, &h);
  });
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  // Active, blank, active again: the counter wrapped at line 0 once.
  EXPECT_EQ(frames1, frames0 + 1);
  EXPECT_TRUE(moving);
  EXPECT_TRUE(active);
  EXPECT_EQ(w, 1920u);
  EXPECT_EQ(h, 1080u);
  // Stopping waits for the OTG to go idle, which the model reports at once.
  const std::string stop = on_board([&] { f()->disable_crtc(tg()); });
  EXPECT_EQ(stop.find("REG_WAIT timeout"), std::string::npos) << stop;
  EXPECT_FALSE(model.otg(0).running);
  // A stopped raster: both readings agree.
  machine.run_program([&] { moving = f()->is_counter_moving(tg()); });
  EXPECT_FALSE(moving);
  // Stopping the OTG also switches off its VTG, which enable_crtc had turned on.
  EXPECT_EQ(rd(0, r::OTG_CONTROL) & r::CONTROL__VTG0_ENABLE_MASK, 0u);
}

TEST_F(Dcn20PipeOptc, a_wait_on_a_stopped_otg_times_out_and_goes_on) {
  // The raster of a stopped OTG does not advance, so the state never arrives. The wait gives up
  // after 100000 tries of 1 us, about 0.1 s, logs the timeout and returns to its caller. The
  // message names the DCN 1.0 function because the DCN 2.0 table reuses it.
  const std::string board = on_board([&] { f()->wait_for_state(tg(), orv::CRTC_STATE_VBLANK); });
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 100000 tries - optc1_wait_for_state"), std::string::npos) << board;
}

TEST_F(Dcn20PipeOptc, stopped_otg_lock_writes_nothing_and_active_size_is_refused) {
  // Marker values: a refused query must leave the caller's width and height as they were.
  orv::u32 w = 77, h = 88;
  bool ok = true;
  machine.run_program([&] {
    f()->lock(tg());
    ok = f()->get_otg_active_size(tg(), &w, &h);
  });
  // Covers the select register too: for a stopped OTG, lock returns before it selects an instance,
  // not merely before it sets the lock bit.
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(w, 77u);
  EXPECT_EQ(h, 88u);
}

TEST_F(Dcn20PipeOptc, lock_on_a_running_otg_selects_it_and_waits_for_the_status) {
  // Uses OTG 1 on purpose. Its select value is 1, which can be told apart from a register nobody
  // wrote, while that of OTG 0 would be 0.
  start(1, timing_1080p());
  cgs.writes.clear();
  const std::string board = on_board([&] { f()->lock(tg(1)); });
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  EXPECT_EQ(rd(1, r::OTG_OTG_GLOBAL_CONTROL0), 1u);
  EXPECT_EQ(rd(1, r::OTG_OTG_MASTER_UPDATE_LOCK) & 1, 1u);
  bool locked = false;
  // Called directly, because the is_locked slot is null in the DCN 2.0 table.
  machine.run_program([&] { locked = orv::optc1_is_locked(tg(1)); });   // DCN 1.0's status query
  EXPECT_TRUE(locked);
  machine.run_program([&] {
    f()->unlock(tg(1));
    locked = orv::optc1_is_locked(tg(1));
  });
  EXPECT_EQ(rd(1, r::OTG_OTG_MASTER_UPDATE_LOCK) & 1, 0u);
  EXPECT_FALSE(locked);
}

TEST_F(Dcn20PipeOptc, static_screen_control_masks_bit_8_and_limits_the_frames) {
  // Both arguments are out of range: 0x1FF loses bit 8 and becomes 0xFF, and 300 frames are
  // limited to 255 instead of being cut to their low 8 bits, which would give 44.
  machine.run_program([&] { f()->set_static_screen_control(tg(), 0x1FF, 300); });
  EXPECT_EQ(rd(0, r::OTG_OTG_STATIC_SCREEN_CONTROL), 0x0FFu | 255u << 16);
  // Values already in range pass unchanged: 0x82 has bit 8 clear and 255 is the limit itself.
  machine.run_program([&] { f()->set_static_screen_control(tg(), 0x82, 255); });
  EXPECT_EQ(rd(0, r::OTG_OTG_STATIC_SCREEN_CONTROL), 0x82u | 255u << 16);
}

TEST_F(Dcn20PipeOptc, drr_on_programs_limits_less_one_and_arms_the_manual_trigger) {
  // The middle frame number is wider than its 8-bit field on purpose. 0x1F3 must arrive as 0xF3
  // and not spill into the bits above.
  const orv::drr_params p = {.vertical_total_min = 1125, .vertical_total_max = 2250, .vertical_total_mid = 1500,
                             .vertical_total_mid_frame_num = 0x1F3};
  machine.run_program([&] { f()->set_drr(tg(), &p); });
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MIN), 1124u);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MAX), 2249u);
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MID), 1499u);
  const orv::u32 ctl = rd(0, r::OTG_OTG_V_TOTAL_CONTROL);
  // Compared as a whole register, so an extra bit fails just as a missing one does.
  EXPECT_EQ(ctl, r::OTG_V_TOTAL_CONTROL__OTG_V_TOTAL_MIN_SEL_MASK | r::OTG_V_TOTAL_CONTROL__OTG_V_TOTAL_MAX_SEL_MASK |
                     r::OTG_V_TOTAL_CONTROL__OTG_VTOTAL_MID_REPLACING_MAX_EN_MASK | 0xF3u << 8);
  // DCN 2.0 trigger: source 21, this pipe, rising edge, clear.
  EXPECT_EQ(rd(0, r::OTG_OTG_TRIGA_CNTL), 21u | 1u << 8 | 1u << 31);
}

struct DrrOffCase {
  const char* what;
  // When set, a null pointer is passed and min and max below are not used.
  bool null_params;
  orv::u32 min, max;
};

class Dcn20PipeOptcDrrOff : public Dcn20PipeOptc, public ::testing::WithParamInterface<DrrOffCase> {};

TEST_P(Dcn20PipeOptcDrrOff, drr_without_both_limits_switches_variable_refresh_off) {
  const DrrOffCase c = GetParam();
  // The registers start with non-zero contents, so the zeros expected below must have been written
  // by the call. The bits in the upper half show that the whole control register is cleared, not
  // just the two select bits.
  poke(reg(0, r::OTG_OTG_V_TOTAL_CONTROL), 0x3 | 0xABCDu << 16);
  poke(reg(0, r::OTG_OTG_V_TOTAL_MIN), 1000);
  poke(reg(0, r::OTG_OTG_V_TOTAL_MAX), 2000);
  // The members not named here are zero, so there is no middle total either.
  const orv::drr_params p = {.vertical_total_min = c.min, .vertical_total_max = c.max};
  machine.run_program([&] { f()->set_drr(tg(), c.null_params ? nullptr : &p); });
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_CONTROL), 0u) << c.what;
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MIN), 0u) << c.what;
  EXPECT_EQ(rd(0, r::OTG_OTG_V_TOTAL_MAX), 0u) << c.what;
  // The manual trigger is armed on the path that turns variable refresh on. Turning it off must
  // leave the trigger alone.
  EXPECT_TRUE(writes_to(reg(0, r::OTG_OTG_TRIGA_CNTL)).empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeOptcDrrOff,
                         ::testing::Values(DrrOffCase{"no record", true, 0, 0},
                                           DrrOffCase{"minimum 0 with a maximum", false, 0, 2250},
                                           DrrOffCase{"maximum 0", false, 1125, 0}));

TEST_F(Dcn20PipeOptc, crc_on_a_stopped_otg_is_refused_without_a_write) {
  const orv::crc_params p = {.windowa_x_end = 100, .enable = true};
  // Starts true, so that the refusal has to come from the call.
  bool ok = true;
  machine.run_program([&] { ok = f()->configure_crc(tg(), &p); });
  EXPECT_FALSE(ok);
  // DCN 2.0 sets its DSC and combine modes first, even for a stopped OTG.
  EXPECT_EQ(write_order(), std::vector<orv::u32>{reg(0, r::OTG_OTG_CRC_CNTL2)});
}

TEST_F(Dcn20PipeOptc, crc_with_enable_clear_only_clears_the_control) {
  start(0, timing_1080p());
  // A CRC that is already running: the enable bit, the continuous bit (4) and a selection of 7
  // from bit 8 up.
  poke(reg(0, r::OTG_OTG_CRC_CNTL), 0x711);
  cgs.writes.clear();
  // Asks for ODM mode and gives a window although enable is false. The combine mode is still
  // written, since it is set before enable is looked at, while the window must not be. Returning
  // true means the request was carried out, not that a CRC is running.
  const orv::crc_params p = {.windowa_x_end = 100, .odm_mode = true, .enable = false};
  bool ok = false;
  machine.run_program([&] { ok = f()->configure_crc(tg(), &p); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(rd(0, r::OTG_OTG_CRC_CNTL), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_CRC_CNTL2), r::OTG_CRC_CNTL2__OTG_CRC_DATA_STREAM_COMBINE_MODE_MASK);
  EXPECT_TRUE(writes_to(reg(0, r::OTG_OTG_CRC0_WINDOWA_X_CONTROL)).empty());
}

TEST_F(Dcn20PipeOptc, crc_enabled_programs_the_windows_then_the_control) {
  start(0, timing_1080p());
  cgs.writes.clear();
  // Eight different window values, so that swapped windows, axes or start and end fields show up
  // in the register values.
  const orv::crc_params p = {.windowa_x_start = 1, .windowa_x_end = 2, .windowa_y_start = 3, .windowa_y_end = 4,
                             .windowb_x_start = 5, .windowb_x_end = 6, .windowb_y_start = 7, .windowb_y_end = 8,
                             .selection = 5, .continuous_mode = true, .enable = true};
  machine.run_program([&] { EXPECT_TRUE(f()->configure_crc(tg(), &p)); });
  EXPECT_EQ(rd(0, r::OTG_OTG_CRC0_WINDOWA_X_CONTROL), 1u | 2u << 16);
  EXPECT_EQ(rd(0, r::OTG_OTG_CRC0_WINDOWB_Y_CONTROL), 7u | 8u << 16);
  EXPECT_EQ(rd(0, r::OTG_OTG_CRC_CNTL), 1u | 1u << 4 | 5u << 8);
  // The control register appears twice: cleared before the windows and set after them. The CRC
  // therefore never runs on windows that are half old and half new.
  const std::vector<orv::u32> want = {reg(0, r::OTG_OTG_CRC_CNTL2),           reg(0, r::OTG_OTG_CRC_CNTL),
                                      reg(0, r::OTG_OTG_CRC0_WINDOWA_X_CONTROL), reg(0, r::OTG_OTG_CRC0_WINDOWA_Y_CONTROL),
                                      reg(0, r::OTG_OTG_CRC0_WINDOWB_X_CONTROL), reg(0, r::OTG_OTG_CRC0_WINDOWB_Y_CONTROL),
                                      reg(0, r::OTG_OTG_CRC_CNTL)};
  EXPECT_EQ(write_order(), want);
  orv::u32 rr = 0, gg = 0, bb = 0;
  // Red is the low half of the RG register and green the high half. Blue has a register of its
  // own.
  poke(reg(0, r::OTG_OTG_CRC0_DATA_RG), 0x2222'1111);
  poke(reg(0, r::OTG_OTG_CRC0_DATA_B), 0x3333);
  machine.run_program([&] { EXPECT_TRUE(f()->get_crc(tg(), &rr, &gg, &bb)); });
  EXPECT_EQ(rr, 0x1111u);
  EXPECT_EQ(gg, 0x2222u);
  EXPECT_EQ(bb, 0x3333u);
}

TEST_F(Dcn20PipeOptc, unblank_clears_underflow_and_blank_reads_back) {
  start(0, timing_1080p());
  // The underflow flag stays set until something clears it. Blanking leaves it alone, as the first
  // half shows, and unblanking clears it, so that what is reported later belongs to the new
  // picture.
  model.set_otg_underflow(0, true);
  bool blanked = false, under = false;
  machine.run_program([&] {
    f()->set_blank(tg(), true);
    blanked = f()->is_blanked(tg());
    under = f()->is_optc_underflow_occurred(tg());
  });
  EXPECT_TRUE(blanked);
  EXPECT_TRUE(under);
  // Blanking leaves bit 0 of the double-buffer control at 0. This is the bit that tg_init sets.
  EXPECT_EQ(rd(0, r::OTG_OTG_DOUBLE_BUFFER_CONTROL) & 1, 0u);
  machine.run_program([&] {
    f()->set_blank(tg(), false);
    blanked = f()->is_blanked(tg());
    under = f()->is_optc_underflow_occurred(tg());
  });
  EXPECT_FALSE(blanked);
  EXPECT_FALSE(under);
}

TEST_F(Dcn20PipeOptc, clock_off_clears_a_pending_underflow_first) {
  start(0, timing_1080p());
  model.set_otg_underflow(0, true);
  cgs.writes.clear();
  machine.run_program([&] { f()->enable_optc_clock(tg(), false); });
  // Ends the test before the indexing below if there are fewer writes. The order matters: the
  // underflow clear goes out while the clocks are still on, then the OTG clock is switched off and
  // the input clock after it.
  ASSERT_GE(cgs.writes.size(), 3u);
  EXPECT_EQ(cgs.writes[0].first, reg(0, r::OTG_OPTC_INPUT_GLOBAL_CONTROL));
  EXPECT_EQ(cgs.writes[1].first, reg(0, r::OTG_OTG_CLOCK_CONTROL));
  EXPECT_EQ(cgs.writes[2].first, reg(0, r::OTG_OPTC_INPUT_CLOCK_CONTROL));
  // Taking the clock away stops the raster by itself, without a disable_crtc call before it.
  EXPECT_FALSE(model.otg(0).running);
}

TEST_F(Dcn20PipeOptc, tg_init_turns_double_buffering_on) {
  machine.run_program([&] { f()->tg_init(tg()); });
  EXPECT_EQ(rd(0, r::OTG_OTG_DOUBLE_BUFFER_CONTROL), 1u | 2u << 8);
}

// The polarity found in the follower's sync register and the trigger A value that must result from
// it.
struct TriggerCase {
  orv::u32 vsync_pol;
  orv::u32 want_triga;
};

class Dcn20PipeOptcTrigger : public Dcn20PipeOptc, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Dcn20PipeOptcTrigger, reset_trigger_edge_follows_the_sync_polarity) {
  // Set on OTG 1, the instance being armed: the edge is chosen from its own sync polarity, not
  // from that of the source OTG. Polarity 0 is a positive sync and takes the rising edge (bit 8),
  // polarity 1 the falling edge (bit 10).
  poke(reg(1, r::OTG_OTG_V_SYNC_A_CNTL), GetParam().vsync_pol);
  // The 3 is the source OTG and appears in the trigger value from bit 5 up.
  machine.run_program([&] { f()->enable_reset_trigger(tg(1), 3); });
  EXPECT_EQ(rd(1, r::OTG_OTG_TRIGA_CNTL), GetParam().want_triga);
  EXPECT_EQ(rd(1, r::OTG_OTG_FORCE_COUNT_NOW_CNTL), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeOptcTrigger,
                         ::testing::Values(TriggerCase{0, 20u | 3u << 5 | 1u << 8},    // rising edge
                                           TriggerCase{1, 20u | 3u << 5 | 1u << 10}));  // falling edge

TEST_F(Dcn20PipeOptc, crtc_reset_by_delay_and_disable_clears) {
  // Here the caller's event picks the edge, not the polarity register. The next-line delay goes
  // through the vertical sync control, so the force-count register stays untouched.
  const orv::crtc_trigger_info line = {.event = orv::CRTC_EVENT_VSYNC_FALLING, .delay = orv::TRIGGER_DELAY_NEXT_LINE};
  machine.run_program([&] { f()->enable_crtc_reset(tg(), 2, &line); });
  EXPECT_EQ(rd(0, r::OTG_OTG_TRIGA_CNTL), 20u | 2u << 5 | 1u << 10);
  EXPECT_EQ(rd(0, r::OTG_OTG_VERT_SYNC_CONTROL), 1u);
  EXPECT_TRUE(writes_to(reg(0, r::OTG_OTG_FORCE_COUNT_NOW_CNTL)).empty());
  // A delay value that matches no known mode: the trigger is still set up, but no reset method is
  // armed.
  const orv::crtc_trigger_info other = {.event = orv::CRTC_EVENT_VSYNC_RISING, .delay = 5};
  cgs.writes.clear();
  machine.run_program([&] { f()->enable_crtc_reset(tg(), 2, &other); });
  EXPECT_EQ(write_order(), std::vector<orv::u32>{reg(0, r::OTG_OTG_TRIGA_CNTL)});
  // The model reports a force-count reset only when one happened (the
  // board test's GSL sync shows that path); the next-line one is a stored
  // bit here.
  bool occurred = true;
  machine.run_program([&] { occurred = f()->did_triggered_reset_occur(tg()); });
  EXPECT_FALSE(occurred);
  // Sets the next-line flag alone, with no force-count reset having happened. Either flag is
  // enough for the query to answer true.
  poke(reg(0, r::OTG_OTG_VERT_SYNC_CONTROL), r::OTG_VERT_SYNC_CONTROL__OTG_FORCE_VSYNC_NEXT_LINE_OCCURRED_MASK);
  machine.run_program([&] { occurred = f()->did_triggered_reset_occur(tg()); });
  EXPECT_TRUE(occurred);
  cgs.writes.clear();
  machine.run_program([&] { f()->disable_reset_trigger(tg()); });
  EXPECT_EQ(rd(0, r::OTG_OTG_TRIGA_CNTL), 0u);
  // The clear bits are written; the force-count one is a pulse.
  EXPECT_EQ(writes_to(reg(0, r::OTG_OTG_FORCE_COUNT_NOW_CNTL)), std::vector<orv::u32>{1u << 16});
  EXPECT_EQ(rd(0, r::OTG_OTG_FORCE_COUNT_NOW_CNTL), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_VERT_SYNC_CONTROL), 1u << 16);
}

// A force-count reset is an armed, running follower's: trigger A on the
// master's sync alone (the mode off) or a stopped follower reports none
// however many of the master's frames pass; armed and running, the
// master's next frame start resets it.
TEST_F(Dcn20PipeOptc, force_count_reset_needs_the_mode_armed_and_the_follower_running) {
  start(0, timing_1080p());
  // Runs the machine long enough for the master to start new frames, then asks whether follower 1
  // was reset. The result is preset to true, so a false has to come from the query.
  auto occurred_after_frames = [&] {
    bool o = true;
    machine.run_program([&] {
      // At 60 Hz a frame lasts about 16.7 ms, so 40 ms cover 2.4 frames and at least two frame
      // starts of the master.
      orv::msleep(40);
      o = f()->did_triggered_reset_occur(tg(1));
    });
    return o;
  };
  machine.run_program([&] { f()->enable_reset_trigger(tg(1), 0); });
  EXPECT_FALSE(occurred_after_frames()) << "a stopped follower";
  start(1, timing_1080p());
  // Clears the force-count mode alone and leaves trigger A as it was, so that the next check tests
  // the mode and nothing else.
  machine.run_program([&] { dcn20pipe::cgs_write(&cgs.dev, reg(1, r::OTG_OTG_FORCE_COUNT_NOW_CNTL), 0); });
  // Without this precondition the next check could pass simply because trigger A had been lost
  // too.
  ASSERT_NE(rd(1, r::OTG_OTG_TRIGA_CNTL), 0u);
  EXPECT_FALSE(occurred_after_frames()) << "trigger A with the mode off";
  // The same call as for the stopped follower. What differs now is that OTG 1 is running, and that
  // is enough for the reset to happen.
  machine.run_program([&] { f()->enable_reset_trigger(tg(1), 0); });
  EXPECT_TRUE(occurred_after_frames()) << "armed and running";
}

TEST_F(Dcn20PipeOptc, global_sync_with_vstartup_0_is_stored_but_not_programmed) {
  // The arguments are VREADY offset 1, VSTARTUP 0, VUPDATE offset 2 and width 3. A VSTARTUP of 0
  // is reported in the log and ends the call before the first register write, but after the values
  // were stored in the structure.
  std::string board = on_board([&] { f()->program_global_sync(tg(), 1, 0, 2, 3); });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(otg[0].vupdate_width, 3);
  EXPECT_NE(board.find("optc1_program_global_sync():"), std::string::npos) << board;
}

TEST_F(Dcn20PipeOptc, odm_combine_sets_memory_segments_and_width) {
  const orv::dc_crtc_timing t = [] {
    orv::dc_crtc_timing x = timing_1080p();
    // The active width is what the checks depend on: each of the two segments gets 3840 / 2 = 1920
    // pixels. The other fields stay those of 1080p.
    x.h_addressable = 3840;
    return x;
  }();
  struct {
    int opp[2];
    // OPPs 0 and 1 take the low four bits of the memory selection, OPPs 2 and 3 the next four.
    orv::u32 mem;
  } cases[] = {{{0, 1}, 0x0F}, {{2, 3}, 0xF0}};
  for (auto& c : cases) {
    machine.run_program([&] { f()->set_odm_combine(tg(), c.opp, 2, &t); });
    EXPECT_EQ(rd(0, r::OTG_OPTC_MEMORY_CONFIG), c.mem);
    // The low field holds the number of segments less one, so 1 means two. The first source OPP
    // sits from bit 8 up and the second from bit 12.
    EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_SOURCE_SELECT), 1u | orv::u32(c.opp[0]) << 8 | orv::u32(c.opp[1]) << 12);
    EXPECT_EQ(rd(0, r::OTG_OPTC_WIDTH_CONTROL) & 0x1FFF, 1920u);
    EXPECT_EQ(rd(0, r::OTG_OTG_H_TIMING_CNTL), 1u);
    // Kept in software because the double-buffer lock point needs the number of OPPs later.
    EXPECT_EQ(otg[0].opp_count, 2);
  }
  orv::u32 n = 0, s0 = 0, s1 = 0;
  // Reads back the last row of the loop, which left OPPs 2 and 3 in the register.
  machine.run_program([&] { f()->get_optc_source(tg(), &n, &s0, &s1); });
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(s0, 2u);
  EXPECT_EQ(s1, 3u);
  // Bypass: one segment, own OPP, no second source, memory released.
  machine.run_program([&] { f()->set_odm_bypass(tg(), &t); });
  // 15 in the second source field stands for no OPP. get_optc_source depends on this value to tell
  // one source from two.
  EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_SOURCE_SELECT), 0u | 0u << 8 | 15u << 12);
  EXPECT_EQ(rd(0, r::OTG_OPTC_MEMORY_CONFIG), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_H_TIMING_CNTL), 0u);
  EXPECT_EQ(otg[0].opp_count, 1);
}

TEST_F(Dcn20PipeOptc, optc_source_with_an_empty_second_segment_is_one_opp) {
  // The count field says two segments, but the second source is 15. The empty source wins and one
  // OPP is reported.
  poke(reg(0, r::OTG_OPTC_DATA_SOURCE_SELECT), 1u | 4u << 8 | 15u << 12);
  orv::u32 n = 0, s0 = 0, s1 = 0;
  machine.run_program([&] { f()->get_optc_source(tg(), &n, &s0, &s1); });
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(s0, 4u);
}

TEST_F(Dcn20PipeOptc, doublebuffer_lock_point_divides_by_the_opp_count) {
  otg[0].opp_count = 2;
  // The horizontal lock point counts in pixels per OPP. With two OPPs a blank start of 4201 gives
  // 2000, a little before its half, 2100. The vertical one is the line before blank start, 1121 -
  // 1 = 1120.
  poke(reg(0, r::OTG_OTG_H_BLANK_START_END), 4201);
  poke(reg(0, r::OTG_OTG_V_BLANK_START_END), 1121);
  machine.run_program([&] { f()->lock_doublebuffer_enable(tg()); });
  EXPECT_EQ(rd(0, r::OTG_OTG_GLOBAL_CONTROL1), 2000u | 1120u << 16 | 1u << 31);
  EXPECT_EQ(rd(0, r::OTG_OTG_GLOBAL_CONTROL2), 1u | 20u << 16);
  machine.run_program([&] { f()->lock_doublebuffer_disable(tg()); });
  EXPECT_EQ(rd(0, r::OTG_OTG_GLOBAL_CONTROL1), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_GLOBAL_CONTROL2), 0u);
}

TEST_F(Dcn20PipeOptc, triplebuffer_lock_holds_keepout_and_unlock_releases_it) {
  // OTG 1 was never started here. Unlike lock, this call does not ask whether the OTG runs: it
  // writes its registers and its wait still ends.
  const std::string board = on_board([&] { f()->triplebuffer_lock(tg(1)); });
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  EXPECT_EQ(rd(1, r::OTG_OTG_GLOBAL_CONTROL0), 1u);
  EXPECT_EQ(rd(1, r::OTG_OTG_VUPDATE_KEEPOUT), 1u << 31);
  EXPECT_EQ(rd(1, r::OTG_OTG_MASTER_UPDATE_LOCK) & 1, 1u);
  machine.run_program([&] { f()->triplebuffer_unlock(tg(1)); });
  EXPECT_EQ(rd(1, r::OTG_OTG_MASTER_UPDATE_LOCK), 0u);
  EXPECT_EQ(rd(1, r::OTG_OTG_VUPDATE_KEEPOUT), 0u);
  // Keepout goes on before the lock and comes off after it, so it covers the whole time the lock
  // is held. The lock register stands once in the list, although it is set and then cleared one
  // directly after the other.
  const std::vector<orv::u32> want = {reg(1, r::OTG_OTG_GLOBAL_CONTROL0), reg(1, r::OTG_OTG_VUPDATE_KEEPOUT),
                                      reg(1, r::OTG_OTG_MASTER_UPDATE_LOCK), reg(1, r::OTG_OTG_VUPDATE_KEEPOUT)};
  EXPECT_EQ(write_order(), want);
}

TEST_F(Dcn20PipeOptc, gsl_groups_and_writeback_sources_outside_the_range_change_nothing) {
  machine.run_program([&] {
    // Groups count from 1 to 3. Group 1 uses the lowest field and group 3 the one at bit 8, so the
    // two calls must not overwrite each other.
    f()->set_gsl_source_select(tg(), 1, 3);
    f()->set_gsl_source_select(tg(), 3, 5);
    f()->set_dwb_source(tg(1), 1);
  });
  EXPECT_EQ(rd(0, r::OTG_OTG_GSL_SOURCE_SELECT), 3u | 5u << 8);
  EXPECT_EQ(rd(1, r::OTG_DWB_SOURCE_SELECT), 1u << 4);
  cgs.writes.clear();
  machine.run_program([&] {
    // Groups 0 and 4 lie just outside both ends of the range, and writeback 2 is one past the last
    // valid index. Each call has to return without a write.
    f()->set_gsl_source_select(tg(), 0, 1);
    f()->set_gsl_source_select(tg(), 4, 1);
    f()->set_dwb_source(tg(), 2);
  });
  EXPECT_TRUE(cgs.writes.empty());
  // The three group enables are bits 0 to 2 and the master enable is bit 3, with the mode from bit
  // 4 up. Leaving group 1 off shows that the enables are independent.
  const orv::gsl_params g = {.gsl0_en = 1, .gsl1_en = 0, .gsl2_en = 1, .gsl_master_en = 1, .gsl_master_mode = 2};
  machine.run_program([&] { f()->set_gsl(tg(), &g); });
  EXPECT_EQ(rd(0, r::OTG_OTG_GSL_CONTROL), 1u | 4u | 8u | 2u << 4);
}

TEST_F(Dcn20PipeOptc, dsc_config_and_last_used_drr_total) {
  // The slice width of 960 goes to the upper half of the width control. The lower half, where ODM
  // combine puts its segment width, stays 0 here.
  machine.run_program([&] { f()->set_dsc_config(tg(), 2, 0x12345, 960); });
  EXPECT_EQ(rd(0, r::OTG_OPTC_DATA_FORMAT_CONTROL), 2u << 4);
  EXPECT_EQ(rd(0, r::OTG_OPTC_BYTES_PER_PIXEL), 0x12345u);
  EXPECT_EQ(rd(0, r::OTG_OPTC_WIDTH_CONTROL), 960u << 16);
  // The last used total is the upper half and the low bits must not leak into it. The value is
  // returned as stored, with no one added, unlike the totals that get_hw_timing reads back.
  poke(reg(0, r::OTG_OTG_DRR_CONTROL), 1400u << 16 | 0x7);
  orv::u32 v = 0;
  machine.run_program([&] { f()->get_last_used_drr_vtotal(tg(), &v); });
  EXPECT_EQ(v, 1400u);
}

TEST_F(Dcn20PipeOptc, hw_timing_reads_back_what_program_timing_wrote) {
  const orv::dc_crtc_timing t = timing_1080p();
  orv::dc_crtc_timing back{};
  // A marker: the pixel clock cannot be recovered from the timing registers, so the caller's value
  // has to survive the read.
  back.pix_clk_100hz = 42;
  machine.run_program([&] {
    f()->program_timing(tg(), &t, 10, 36, 20, 30, 4, false);
    EXPECT_TRUE(f()->get_hw_timing(tg(), &back));
    EXPECT_FALSE(f()->get_hw_timing(tg(), nullptr));
  });
  // The read undoes the arithmetic of the programming: 2199 + 1 = 2200, 2112 - 192 = 1920 active
  // and 2200 - 2112 = 88 of porch. The vertical values follow the same pattern.
  EXPECT_EQ(back.h_total, 2200u);
  EXPECT_EQ(back.h_addressable, 1920u);
  EXPECT_EQ(back.h_front_porch, 88u);
  EXPECT_EQ(back.h_sync_width, 44u);
  EXPECT_EQ(back.v_total, 1125u);
  EXPECT_EQ(back.v_addressable, 1080u);
  EXPECT_EQ(back.v_front_porch, 4u);
  EXPECT_EQ(back.v_sync_width, 5u);
  EXPECT_EQ(back.pix_clk_100hz, 42u);
}

TEST_F(Dcn20PipeOptc, stereo_off_clears_and_frame_packed_sets_the_3d_structure) {
  orv::crtc_stereo_flags flags{};
  // All bits set, so the zero below proves that the whole register is cleared. The timing argument
  // is null in both calls: what is checked here follows from the flags alone.
  poke(reg(0, r::OTG_OTG_STEREO_CONTROL), 0xFFFFFFFF);
  machine.run_program([&] { f()->program_stereo(tg(), nullptr, &flags); });
  EXPECT_EQ(rd(0, r::OTG_OTG_STEREO_CONTROL), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_3D_STRUCTURE_CONTROL), 0u);
  flags.PROGRAM_STEREO = 1;
  flags.PROGRAM_POLARITY = 1;
  flags.RIGHT_EYE_POLARITY = 1;
  flags.FRAME_PACKED = 1;
  flags.DISABLE_STEREO_DP_SYNC = 1;
  machine.run_program([&] { f()->program_stereo(tg(), nullptr, &flags); });
  // Frame packed: no stereo enable, sync polarity and eye polarity from the right eye.
  EXPECT_EQ(rd(0, r::OTG_OTG_STEREO_CONTROL), 1u << 16 | 1u << 17 | 1u << 18);
  EXPECT_EQ(rd(0, r::OTG_OTG_3D_STRUCTURE_CONTROL), 3u);
}

TEST_F(Dcn20PipeOptc, stereo_eye_follows_the_status_bit) {
  start(0, timing_1080p());
  bool left = true;
  machine.run_program([&] { left = f()->is_stereo_left_eye(tg()); });
  EXPECT_FALSE(left);   // stereo off: eye bit 0
  // Stereo on: the model's current-eye bit is the frame's parity.
  poke(reg(0, r::OTG_OTG_STEREO_CONTROL), r::OTG_STEREO_CONTROL__OTG_STEREO_EN_MASK);
  // Two frames in a row have different parity, so both eyes are seen.
  for (int n = 0; n < 2; ++n) {
    orv::u32 frame = 0;
    machine.run_program([&] {
      // Passing through blank into the active area puts both reads early in one new frame. The
      // counter and the eye bit then belong to the same frame, with no wrap between them.
      f()->wait_for_state(tg(), orv::CRTC_STATE_VBLANK);
      f()->wait_for_state(tg(), orv::CRTC_STATE_VACTIVE);
      frame = f()->get_vblank_counter(tg());
      left = f()->is_stereo_left_eye(tg());
    });
    EXPECT_EQ(left, (frame & 1) == 1) << frame;
  }
}

TEST_F(Dcn20PipeOptc, align_vblanks_starts_the_slave_and_restores_the_locks) {
  start(0, timing_1080p());
  start(1, timing_1080p());
  // The master's lock is set beforehand, so that restoring it can be told apart from merely
  // releasing it at the end.
  poke(reg(0, r::OTG_OTG_MASTER_UPDATE_LOCK), 1);
  const std::string board = on_board([&] { f()->align_vblanks(tg(0), tg(1), 1485000, 1485000, 1, 1); });
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
  EXPECT_TRUE(model.otg(1).running);
  // Same clocks and totals: L = 2199 x 10000, XY = 2199, Y = 1121 - 2199 - 1
  // (wrapping), X = 10000 x 2199 / 10000 = 2199 - both reset to 0 afterwards.
  EXPECT_EQ(rd(0, r::OTG_OTG_GLOBAL_CONTROL1), 0u);
  EXPECT_EQ(rd(0, r::OTG_OTG_MASTER_UPDATE_LOCK) & 1, 1u);   // the master's saved lock
  EXPECT_EQ(rd(1, r::OTG_OTG_GLOBAL_CONTROL0), 1u);           // the slave's own select again
  const std::vector<orv::u32> x_y = writes_to(reg(0, r::OTG_OTG_GLOBAL_CONTROL1));
  // The register is back at 0 by now, so the X position has to be taken from the history of
  // writes. It is in the low 15 bits of the second one, which must exist before it is indexed.
  ASSERT_GE(x_y.size(), 2u);
  EXPECT_EQ(x_y[1] & 0x7FFF, 2199u);
}

TEST_F(Dcn20PipeOptc, align_vblanks_without_a_slave_clock_touches_nothing) {
  // The fourth argument, the slave's pixel clock, is 0, so there is nothing to scale the two
  // rasters against. The call has to give up before its first write, the locks included.
  machine.run_program([&] { f()->align_vblanks(tg(0), tg(1), 1485000, 0, 1, 1); });
  EXPECT_TRUE(cgs.writes.empty());
}

}  // namespace dcn20pipe_optc
