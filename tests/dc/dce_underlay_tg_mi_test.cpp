// The DCE 11.0 underlay pipe's timing generator and memory input on a
// register file: construction, timing, advanced request, blanking and
// colours, the refused synchronisation, surface configuration, flips,
// arbitration, watermarks and the page-table fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "tests/dc/dce_xfm_rig.h"

namespace dce_underlay_tg_mi {

namespace ul = orv::regs::dce11_underlay;
using orv::u32;

// Drives the underlay's timing generator and memory input through their function tables and checks
// the registers they leave behind. Two fixtures share one rig: each builds a single object on the
// rig's context in SetUp, and the tests call it inside run. A test presets fake.regs, or installs
// a fake.answer callback where successive reads must differ, then looks at final values, the write
// log or the read counts. That state lasts for the whole test, so cases that depend on a fresh
// start clear it themselves. Calls that print are made through on_board, which returns the text.
class DceUnderlayTg : public dcexfm::Rig {
 protected:
  orv::dce110_timing_generator tg110{};
  // Points into tg110, so the base used for calls and the outer object used for limits are the
  // same generator and nothing has to be freed.
  orv::timing_generator* tg = &tg110.base;
  void SetUp() override {
    // The context belongs to the rig, so the rig is set up before the generator is constructed on
    // it.
    Rig::SetUp();
    orv::dce110_timing_generator_v_construct(&tg110, &ctx);
  }
  // Returns a fresh copy that a test may alter freely. The back porches follow from the other
  // fields: 2200 - 1920 - 88 - 44 = 148 pixels and 1125 - 1080 - 4 - 5 = 36 lines.
  static orv::dc_crtc_timing hd() {
    orv::dc_crtc_timing t{};
    t.h_total = 2200, t.h_addressable = 1920, t.h_front_porch = 88, t.h_sync_width = 44;
    t.v_total = 1125, t.v_addressable = 1080, t.v_front_porch = 4, t.v_sync_width = 5;
    t.pix_clk_100hz = 1485000;
    return t;
  }
};

TEST_F(DceUnderlayTg, construct_sets_the_underlay_controller_and_limits) {
  EXPECT_EQ(tg110.controller_id, 7u);
  EXPECT_EQ(tg110.max_h_total, 16384u);
  EXPECT_EQ(tg110.max_v_total, 16384u);
  EXPECT_EQ(tg110.min_h_blank, 56u);
  EXPECT_EQ(tg110.min_h_front_porch, 4u);
  EXPECT_EQ(tg110.min_h_back_porch, 4u);
  // The instance is 0 while the controller id is 7, so inst alone does not tell this generator
  // from that of pipe 0.
  EXPECT_EQ(tg->inst, 0);
  EXPECT_EQ(tg->ctx, &ctx);
  // Slots the underlay lacks stay empty.
  EXPECT_EQ(tg->funcs->get_position, nullptr);
  // Code that serves regular and underlay generators alike has to test these slots for null before
  // calling through them.
  EXPECT_EQ(tg->funcs->is_blanked, nullptr);
  EXPECT_EQ(tg->funcs->set_drr, nullptr);
  EXPECT_EQ(tg->funcs->enable_crtc_reset, nullptr);
  orv::dc_crtc_timing t = hd();
  EXPECT_TRUE(tg->funcs->validate_timing(tg, &t));
  // One past max_h_total. The unchanged timing passes the other horizontal limits with room to
  // spare: blank 280 against 56, front porch 88 and back porch 148 against 4.
  t.h_total = 16385;
  EXPECT_FALSE(tg->funcs->validate_timing(tg, &t));
}

TEST_F(DceUnderlayTg, program_timing_writes_totals_blanks_syncs_and_polarities) {
  // The last three members are the expected register bits. A polarity bit is the inverse of the
  // timing flag: 1 stands for a negative sync.
  struct Case {
    const char* what;
    bool hpos, vpos, interlace;
    u32 hpol, vpol, il;
  };
  const Case cases[] = {
      {"negative syncs", false, false, false, 1, 1, 0},
      {"positive syncs, interlaced", true, true, true, 0, 0, 1},
  };
  // The registers are not cleared between the cases, so the second one passes only if the polarity
  // bits set by the first are actively cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orv::dc_crtc_timing t = hd();
    // Borders shorten the blank at its end only. Without them the horizontal end would be 192
    // instead of 184, while the start stays at 2200 - 88 = 2112.
    t.h_border_left = 2, t.h_border_right = 6, t.v_border_top = 1, t.v_border_bottom = 3;
    t.flags.HSYNC_POSITIVE_POLARITY = c.hpos;
    t.flags.VSYNC_POSITIVE_POLARITY = c.vpos;
    t.flags.INTERLACE = c.interlace;
    fake.regs[ul::mmCRTCV_H_SYNC_A_CNTL] = 0xF0;  // other bits kept
    run([&] { tg->funcs->program_timing(tg, &t, 0, 0, 0, 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, false); });
    // The total registers hold the last count, one less than the number of pixels or lines.
    EXPECT_EQ(at(ul::mmCRTCV_H_TOTAL), 2199u);
    EXPECT_EQ(at(ul::mmCRTCV_V_TOTAL), 1124u);
    // end = 2200 - (6 + 88) - 1920 - 2 = 184, start = 184 + 2 + 1920 + 6.
    EXPECT_EQ(at(ul::mmCRTCV_H_BLANK_START_END), 184u << 16 | 2112u);
    // end = 1125 - (3 + 4) - 1080 - 1 = 37, start = 37 + 1 + 1080 + 3.
    EXPECT_EQ(at(ul::mmCRTCV_V_BLANK_START_END), 37u << 16 | 1121u);
    // The low half, the sync start, is 0: positions are counted from the start of sync, and the
    // width goes into the upper half.
    EXPECT_EQ(at(ul::mmCRTCV_H_SYNC_A), 44u << 16);
    EXPECT_EQ(at(ul::mmCRTCV_V_SYNC_A), 5u << 16);
    EXPECT_EQ(at(ul::mmCRTCV_H_SYNC_A_CNTL), 0xF0u | c.hpol);
    EXPECT_EQ(at(ul::mmCRTCV_V_SYNC_A_CNTL), c.vpol);
    EXPECT_EQ(at(ul::mmCRTCV_INTERLACE_CONTROL), c.il);
  }
}

// With the request enabled, the start line is 3 when front porch plus sync is at most 3 lines and
// 4 when it is longer, so 1+2 and 2+2 sit on either side of the limit. Disabled, it is 2 and bit 8
// is set.
TEST_F(DceUnderlayTg, advanced_request_start_line_by_porch_and_sync) {
  struct Case {
    bool enable;
    u32 fp, sync;
    u32 want;
  };
  // Bits 0-2 (0x5 here) stay as the regular controller set them.
  const Case cases[] = {
      {true, 1, 2, 3u << 12 | 0x5}, {true, 2, 2, 4u << 12 | 0x5}, {false, 2, 2, 2u << 12 | 0x100 | 0x5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enable << " " << c.fp << "+" << c.sync);
    // Fills the whole start-line field, bits 12 to 19, and sets bit 8. New values must therefore
    // replace the old ones: merely OR-ing in 3 would leave 0xFF there.
    fake.regs[ul::mmCRTCV_START_LINE_CONTROL] = 0x100 | 0x5 | 0xFF000;
    orv::dc_crtc_timing t = hd();
    t.v_front_porch = c.fp, t.v_sync_width = c.sync;
    run([&] { tg->funcs->enable_advanced_request(tg, c.enable, &t); });
    EXPECT_EQ(at(ul::mmCRTCV_START_LINE_CONTROL), c.want);
  }
}

TEST_F(DceUnderlayTg, enable_disable_counters_and_early_control) {
  bool ok = false;
  run([&] { ok = tg->funcs->enable_crtc(tg); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(writes_to(ul::mmCRTCV_MASTER_UPDATE_MODE), (std::vector<u32>{0, 0}));
  EXPECT_EQ(writes_to(ul::mmCRTCV_MASTER_EN), (std::vector<u32>{1}));

  // Disabling clears bits 0, 8 and 9 and must leave bit 12, which stands for unrelated settings.
  fake.regs[ul::mmCRTCV_CONTROL] = 0x301 | 0x1000;
  run([&] { ok = tg->funcs->disable_crtc(tg); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(at(ul::mmCRTCV_CONTROL), 0x1000u);

  run([&] { tg->funcs->set_early_control(tg, 5); });
  EXPECT_EQ(at(ul::mmCRTCV_CONTROL), 0x1000u | 5u << 20);

  // The frame count is the low 24 bits, so the 0xFF on top must not reach the caller.
  fake.regs[ul::mmCRTCV_STATUS_FRAME_COUNT] = 0xFF123456;
  u32 frames = 0;
  run([&] { frames = tg->funcs->get_vblank_counter(tg); });
  EXPECT_EQ(frames, 0x123456u);

  // Moving: either count differs between the two reads.
  struct Case {
    u32 first, second;
    bool moving;
  };
  // The last case differs in bits 30 and 31 only. These lie outside both counts, so the counter is
  // taken as standing still.
  const Case cases[] = {{0x00100010, 0x00100010, false}, {0x00100010, 0x00110010, true},
                        {0x00100010, 0x00100011, true}, {0xC0100010, 0x00100010, false}};
  for (const Case& c : cases) {
    int n = 0;
    // The first read gets one position and later reads the other; n starts again at 0 for each
    // case.
    fake.answer[ul::mmCRTCV_STATUS_POSITION] = [&](u32) { return n++ == 0 ? c.first : c.second; };
    // Seeded with the wrong answer, so the check cannot pass on a value the call never set.
    bool moving = !c.moving;
    run([&] { moving = tg->funcs->is_counter_moving(tg); });
    EXPECT_EQ(moving, c.moving) << std::hex << c.first << " " << c.second;
  }
}

TEST_F(DceUnderlayTg, wait_for_state_gives_up_when_the_counters_stand_still) {
  // Neither wait can be met: VACTIVE needs the blank to end, and VBLANK first waits for a blank
  // under way to end. Only the comparison of two equal positions lets the calls return; without it
  // this test would hang.
  fake.regs[ul::mmCRTCV_STATUS] = 1;  // in vertical blank, counters still
  run([&] { tg->funcs->wait_for_state(tg, orv::CRTC_STATE_VBLANK); });
  run([&] { tg->funcs->wait_for_state(tg, orv::CRTC_STATE_VACTIVE); });
  EXPECT_GT(fake.reads[ul::mmCRTCV_STATUS], 0);
  EXPECT_GT(fake.reads[ul::mmCRTCV_STATUS_POSITION], 0);
}

// Counts the status reads to pin down the waiting order. For VBLANK with 1, 1, 0, 0, 1 the first
// three reads see the old blank out and the next two find the new one, so a caller gets a blank
// from its beginning, not the tail of one.
TEST_F(DceUnderlayTg, wait_for_state_follows_the_blank_status_while_the_counters_move) {
  struct Case {
    orv::crtc_state state;
    std::vector<u32> status;  // successive reads of the blank status
    int reads;                // status reads until the wait returns
  };
  const Case cases[] = {
      {orv::CRTC_STATE_VACTIVE, {1, 1, 0}, 3},
      {orv::CRTC_STATE_VACTIVE, {0}, 1},
      // A blank under way ends first, then the next one starts.
      {orv::CRTC_STATE_VBLANK, {1, 1, 0, 0, 1}, 5},
      {orv::CRTC_STATE_VBLANK, {0, 0, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.status.size());
    size_t n = 0;
    u32 pos = 0;
    // The read count is compared exactly, so reads from the previous case must not add to it.
    fake.reads.clear();
    // Reads past the end of the list repeat its last value, so a wait that reads too often fails
    // on the count and does not overrun the vector.
    fake.answer[ul::mmCRTCV_STATUS] = [&](u32) { return c.status[std::min(n++, c.status.size() - 1)]; };
    // A new position on every read makes the counters look alive, which keeps the standstill exit
    // out of play.
    fake.answer[ul::mmCRTCV_STATUS_POSITION] = [&](u32) { return ++pos; };
    run([&] { tg->funcs->wait_for_state(tg, c.state); });
    EXPECT_EQ(fake.reads[ul::mmCRTCV_STATUS], c.reads);
  }
}

TEST_F(DceUnderlayTg, blanking_and_colours) {
  // Blanking sets bit 8 and clears bit 16, unblanking clears bit 8 again, and bit 0 survives both.
  fake.regs[ul::mmCRTCV_BLANK_CONTROL] = 0x10001;
  run([&] { tg->funcs->set_blank(tg, true); });
  EXPECT_EQ(at(ul::mmCRTCV_BLANK_CONTROL), 0x101u);
  run([&] { tg->funcs->set_blank(tg, false); });
  EXPECT_EQ(at(ul::mmCRTCV_BLANK_CONTROL), 0x1u);

  // The red value is wider than its 10-bit field and is cut to 0x3FF. Uncut, 0x7FF << 20 would
  // spill into bit 30.
  const orv::tg_color c = {.color_r_cr = 0x7FF, .color_g_y = 0x40, .color_b_cb = 0x1F4};
  const u32 packed = 0x1F4u | 0x40u << 10 | 0x3FFu << 20;
  fake.writes.clear();
  run([&] { tg->funcs->set_overscan_color_black(tg, &c); });
  EXPECT_EQ(write_order(),
            (std::vector<u32>{ul::mmCRTCV_OVERSCAN_COLOR, ul::mmCRTCV_BLACK_COLOR, ul::mmCRTCV_BLANK_DATA_COLOR}));
  for (u32 r : {ul::mmCRTCV_OVERSCAN_COLOR, ul::mmCRTCV_BLACK_COLOR, ul::mmCRTCV_BLANK_DATA_COLOR})
    EXPECT_EQ(at(r), packed);

  // The two bits above the three colour fields are not part of the colour and must survive the
  // update.
  fake.regs[ul::mmCRTCV_BLACK_COLOR] = 0xC0000000;
  run([&] { tg->funcs->program_blank_color(tg, &c); });
  EXPECT_EQ(at(ul::mmCRTCV_BLACK_COLOR), 0xC0000000u | packed);

  const orv::tg_color o = {.color_r_cr = 1, .color_g_y = 2, .color_b_cb = 3};
  // Only the black register gets a preset here, yet bit 31 is expected in the blank data register
  // too: the value is merged with the old black register once and then written to both.
  fake.regs.clear();
  fake.regs[ul::mmCRTCV_BLACK_COLOR] = 0x80000000;
  run([&] { tg->funcs->set_colors(tg, &c, &o); });
  EXPECT_EQ(at(ul::mmCRTCV_BLACK_COLOR), 0x80000000u | packed);
  EXPECT_EQ(at(ul::mmCRTCV_BLANK_DATA_COLOR), 0x80000000u | packed);
  EXPECT_EQ(at(ul::mmCRTCV_OVERSCAN_COLOR), 3u | 2u << 10 | 1u << 20);
  fake.regs.clear();
  // A null black colour is allowed and skips both registers. Counting entries tells a register
  // that was never written from one written as zero.
  run([&] { tg->funcs->set_colors(tg, nullptr, &o); });
  EXPECT_EQ(fake.regs.count(ul::mmCRTCV_BLACK_COLOR), 0u);
  EXPECT_EQ(fake.regs.count(ul::mmCRTCV_BLANK_DATA_COLOR), 0u);
}

TEST_F(DceUnderlayTg, synchronisation_is_refused_with_an_error_line) {
  const orv::dcp_gsl_params gsl = {0, 0};
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // Starts as true so that the false checked after the loop must come from the refused call, which
  // reports that no reset occurred.
  bool occurred = true;
  const Case cases[] = {
      {"reset occurred", [&] { occurred = tg->funcs->did_triggered_reset_occur(tg); }},
      {"swap lock", [&] { tg->funcs->setup_global_swap_lock(tg, &gsl); }},
      {"reset trigger", [&] { tg->funcs->enable_reset_trigger(tg, 1); }},
      {"reset trigger off", [&] { tg->funcs->disable_reset_trigger(tg); }},
      {"swap lock off", [&] { tg->funcs->tear_down_global_swap_lock(tg); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.writes.clear();
    // The slots are filled, so callers may call them without a null check; each call prints its
    // refusal and writes no register.
    const std::string board = on_board(c.call);
    EXPECT_NE(board.find("Timing Sync not supported on underlay pipe\n"), std::string::npos) << board;
    EXPECT_TRUE(fake.writes.empty());
  }
  EXPECT_FALSE(occurred);
  fake.writes.clear();
  // This slot is callable too, but does nothing at all.
  run([&] { tg->funcs->disable_vga(tg); });
  EXPECT_TRUE(fake.writes.empty());
}

// --- memory input ----------------------------------------------------------------------------------

class DceUnderlayMi : public dcexfm::Rig {
 protected:
  orv::dc dc{};
  orv::mem_input mi{};
  void SetUp() override {
    Rig::SetUp();
    // The memory input is given only the context, so this link is how it reaches options such as
    // dc.debug.disable_stutter, which the watermark test changes.
    ctx.dc = &dc;
    orv::dce110_mem_input_v_construct(&mi, &ctx);
  }
};

TEST_F(DceUnderlayMi, construct_fills_the_table_only) {
  EXPECT_EQ(mi.ctx, &ctx);
  // No register table is attached, so code that goes through mi.regs cannot be used with this
  // object.
  EXPECT_EQ(mi.regs, nullptr);
  EXPECT_NE(mi.funcs->mem_input_program_chroma_display_marks, nullptr);
  EXPECT_EQ(mi.funcs->reserved_0, nullptr);
  EXPECT_EQ(mi.funcs->mem_input_set_blank, nullptr);
  fake.writes.clear();
  run([&] { mi.funcs->free_mem_input(&mi, 1); });
  EXPECT_TRUE(fake.writes.empty());
}

// Checks where each tiling field lands, how the visible area is turned and which bits are kept.
// The end registers hold offset plus size: 16 + 1920 = 1936 and 8 + 1080 = 1088 for luma, 4 + 960
// = 964 and 2 + 540 = 542 for chroma.
TEST_F(DceUnderlayMi, video_surface_config_with_tiling_size_and_rotation) {
  orv::dc_tiling_info tiling{};
  auto& t = tiling.gfx8;
  t.num_banks = 2, t.bank_width = 1, t.bank_height = 3, t.tile_aspect = 2, t.tile_split = 5, t.tile_mode = 1;
  t.pipe_config = 0x12, t.array_mode = 4;
  t.bank_width_c = 2, t.bank_height_c = 1, t.tile_aspect_c = 3, t.tile_split_c = 6, t.tile_mode_c = 2;
  orv::plane_size size{};
  size.surface_size = {16, 8, 1920, 1080};
  size.chroma_size = {4, 2, 960, 540};
  size.surface_pitch = 0x8800;  // beyond 15 bits: cut
  size.chroma_pitch = 1024;
  struct Case {
    orv::dc_rotation_angle rotation;
    u32 x_end_l, y_end_l, x_end_c, y_end_c, code;
  };
  // Quarter turns swap the x and y ends on both planes. The register code runs against the angle:
  // 90 degrees is 3 and 270 degrees is 1, while 180 stays 2.
  const Case cases[] = {{orv::ROTATION_ANGLE_0, 1936, 1088, 964, 542, 0},
                        {orv::ROTATION_ANGLE_90, 1088, 1936, 542, 964, 3},
                        {orv::ROTATION_ANGLE_180, 1936, 1088, 964, 542, 2},
                        {orv::ROTATION_ANGLE_270, 1088, 1936, 542, 964, 1},
                        // A rotation code past the known angles programs no rotation.
                        {orv::dc_rotation_angle(4), 1936, 1088, 964, 542, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    fake.regs.clear();
    // The 3-bit format field starts full, so the 3 expected below shows that it was replaced,
    // while bit 7 is kept.
    fake.regs[ul::mmUNP_GRPH_CONTROL_EXP] = 0x7 | 0x80;
    run([&] {
      mi.funcs->mem_input_program_surface_config(&mi, orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, &tiling, &size,
                                                 c.rotation, nullptr, false);
    });
    EXPECT_EQ(at(ul::mmUNP_GRPH_ENABLE), 1u);
    EXPECT_EQ(at(ul::mmUNP_GRPH_CONTROL), 2u << 2 | 1u << 6 | 3u << 11 | 5u << 13 | 2u << 18 | 4u << 20 |
                                              0x12u << 24 | 1u << 29 | 1u << 31);
    // The chroma control takes only the fields with a chroma counterpart; bank count, pipe
    // configuration and array mode go into the luma control alone.
    EXPECT_EQ(at(ul::mmUNP_GRPH_CONTROL_C), 2u << 6 | 1u << 11 | 6u << 13 | 3u << 18 | 2u << 29);
    EXPECT_EQ(at(ul::mmUNP_GRPH_PITCH_L), 0x0800u);
    EXPECT_EQ(at(ul::mmUNP_GRPH_PITCH_C), 1024u);
    // Walks the offset registers by address, which relies on them being consecutive. The count
    // check makes sure that the zeros were really written.
    for (u32 r = ul::mmUNP_GRPH_SURFACE_OFFSET_X_L; r <= ul::mmUNP_GRPH_SURFACE_OFFSET_Y_C; ++r) {
      EXPECT_EQ(fake.regs.count(r), 1u) << r;
      EXPECT_EQ(at(r), 0u);
    }
    EXPECT_EQ(at(ul::mmUNP_GRPH_X_END_L), c.x_end_l);
    EXPECT_EQ(at(ul::mmUNP_GRPH_Y_END_L), c.y_end_l);
    EXPECT_EQ(at(ul::mmUNP_GRPH_X_END_C), c.x_end_c);
    EXPECT_EQ(at(ul::mmUNP_GRPH_Y_END_C), c.y_end_c);
    EXPECT_EQ(at(ul::mmUNP_HW_ROTATION), c.code);
    EXPECT_EQ(at(ul::mmUNP_GRPH_CONTROL_EXP), 0x80u | 3u);
  }
}

// Passes null for tiling and size, which leaves the format handling alone. Graphics formats choose
// a depth and format in the control register, video formats a code in the extended one.
TEST_F(DceUnderlayMi, pixel_format_depth_and_video_format) {
  struct Case {
    u32 format;
    u32 depth, fmt, video;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {1, 1, 0, 0},  {2, 1, 1, 0},  {3, 2, 0, 0},  {4, 2, 0, 0},  {5, 2, 1, 0},
      {6, 2, 1, 0},  {7, 2, 1, 0},  {8, 3, 0, 0},  {9, 3, 0, 0},  {10, 3, 0, 0}, {11, 3, 0, 0},
      {12, 2, 0, 0}, {13, 2, 0, 0}, {17, 2, 0, 0},
      // Video formats leave the graphics depth and format as they were (5, 3 here).
      {18, 1, 3, 2}, {19, 1, 3, 3}, {20, 1, 3, 0}, {25, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fake.regs.clear();
    std::string board;
    board = on_board([&] {
      mi.funcs->mem_input_program_surface_config(&mi, orv::surface_pixel_format(c.format), nullptr, nullptr,
                                                 orv::ROTATION_ANGLE_0, nullptr, false);
    });
    // Without tiling the control keeps a preset depth 1 and format 3.
    if (c.format >= 18) {
      // Runs the video formats again from preset registers. The preset 5 in the extended control
      // must give way to the new code, even for formats 20 and 25 where that code is 0.
      fake.regs.clear();
      fake.regs[ul::mmUNP_GRPH_CONTROL] = 1u | 3u << 8;
      fake.regs[ul::mmUNP_GRPH_CONTROL_EXP] = 5;
      run([&] {
        mi.funcs->mem_input_program_surface_config(&mi, orv::surface_pixel_format(c.format), nullptr, nullptr,
                                                   orv::ROTATION_ANGLE_0, nullptr, false);
      });
    }
    EXPECT_EQ(at(ul::mmUNP_GRPH_CONTROL) & 0x3, c.depth);
    EXPECT_EQ((at(ul::mmUNP_GRPH_CONTROL) >> 8) & 0x7, c.fmt);
    EXPECT_EQ(at(ul::mmUNP_GRPH_CONTROL_EXP) & 0x7, c.video);
    // Complaints carry the name of the function followed by these characters, as program_addr does
    // in the flip test, so each format listed must be accepted silently.
    EXPECT_EQ(board.find("():"), std::string::npos) << board;
  }
}

TEST_F(DceUnderlayMi, flips_by_address_type_and_pending_state) {
  orv::dc_plane_address a{};
  a.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
  // The two parts combine to 0xAB234567FF. The high register gets 0xAB, and the low one gets
  // 0x23456700, because the low 8 bits of an address are dropped.
  a.video_progressive.luma_addr.quad_part = 0x1'2345'67FFull | 0xAB00000000ull;
  a.video_progressive.chroma_addr.quad_part = 0x3'89AB'CDEFull;
  bool ok = false;
  run([&] { ok = mi.funcs->mem_input_program_surface_flip_and_addr(&mi, &a, true); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(at(ul::mmUNP_FLIP_CONTROL), 1u);
  EXPECT_EQ(write_order(),
            (std::vector<u32>{ul::mmUNP_FLIP_CONTROL, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_C,
                              ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_C, ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_L,
                              ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_L}));
  EXPECT_EQ(at(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_L), 0xABu);
  EXPECT_EQ(at(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_L), 0x23456700u);
  EXPECT_EQ(at(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_C), 0x3u);
  EXPECT_EQ(at(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_C), 0x89ABCD00u);
  // The flag does not make the address current: only the pending check does.
  EXPECT_EQ(mi.request_address.video_progressive.luma_addr.quad_part, a.video_progressive.luma_addr.quad_part);
  EXPECT_EQ(mi.current_address.video_progressive.luma_addr.quad_part, 0u);

  bool pending = false;
  // Bit 2 alone marks a pending flip: 0x4 is pending, while 0x3 with both lower bits set is not.
  fake.regs[ul::mmUNP_GRPH_UPDATE] = 0x4;
  run([&] { pending = mi.funcs->mem_input_is_flip_pending(&mi); });
  EXPECT_TRUE(pending);
  EXPECT_EQ(mi.current_address.video_progressive.luma_addr.quad_part, 0u);
  fake.regs[ul::mmUNP_GRPH_UPDATE] = 0x3;
  run([&] { pending = mi.funcs->mem_input_is_flip_pending(&mi); });
  EXPECT_FALSE(pending);
  // The requested address becomes the current one inside the pending check, so current_address
  // stays old until somebody polls after the flip is done.
  EXPECT_EQ(mi.current_address.video_progressive.luma_addr.quad_part, a.video_progressive.luma_addr.quad_part);

  orv::dc_plane_address g{};
  g.type = orv::PLN_ADDR_TYPE_GRAPHICS;
  // The high register takes 8 bits, so 0x1FF is cut to 0xFF. A graphics surface has a single plane
  // and leaves the chroma address alone.
  g.grph.addr.quad_part = 0x1FF'0000'1234ull;
  fake.writes.clear();
  run([&] { ok = mi.funcs->mem_input_program_surface_flip_and_addr(&mi, &g, false); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(writes_to(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH_L), (std::vector<u32>{0xFF}));
  EXPECT_EQ(writes_to(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_L), (std::vector<u32>{0x1200}));
  EXPECT_TRUE(writes_to(ul::mmUNP_GRPH_PRIMARY_SURFACE_ADDRESS_C).empty());

  orv::dc_plane_address s{};
  // A stereo address is not supported: it is reported and no address register is written. The call
  // still returns true and records the request, so the return value does not prove that an address
  // was programmed.
  s.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
  fake.writes.clear();
  const std::string board = on_board([&] { ok = mi.funcs->mem_input_program_surface_flip_and_addr(&mi, &s, false); });
  EXPECT_TRUE(ok);
  EXPECT_NE(board.find("program_addr():"), std::string::npos) << board;
  EXPECT_EQ(write_order(), (std::vector<u32>{ul::mmUNP_FLIP_CONTROL}));
  EXPECT_EQ(mi.request_address.type, orv::PLN_ADDR_TYPE_GRPH_STEREO);
}

TEST_F(DceUnderlayMi, allocate_programs_the_pixel_duration_on_both_paths) {
  fake.regs[ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L] = 0xABCD0000;
  // The clock is in kHz, and the duration is 1000000000 / 148500 = 6734 picoseconds. It replaces
  // the low half of the arbitration register and keeps the upper half.
  run([&] { mi.funcs->allocate_mem_input(&mi, 2200, 1125, 148500, 1); });
  EXPECT_EQ(at(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L), 0xABCD0000u | 6734u);
  EXPECT_EQ(at(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_C), 6734u);
  EXPECT_EQ(write_order(),
            (std::vector<u32>{ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_C,
                              ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_L, ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_C}));
  EXPECT_EQ(at(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_L), 0x4000800u);
  EXPECT_EQ(at(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL2_C), 0x4000800u);
  fake.writes.clear();
  // A zero clock has no pixel duration; the call ends before its first write, so the second pair
  // of arbitration registers is left alone as well.
  run([&] { mi.funcs->allocate_mem_input(&mi, 2200, 1125, 0, 1); });
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(DceUnderlayMi, watermarks_on_the_luma_and_chroma_paths) {
  struct Path {
    const char* what;
    bool chroma;
    u32 select, urgency, stutter, nbp;
  };
  const Path paths[] = {
      {"luma", false, ul::mmDPGV0_WATERMARK_MASK_CONTROL, ul::mmDPGV0_PIPE_URGENCY_CONTROL,
       ul::mmDPGV0_PIPE_STUTTER_CONTROL, ul::mmDPGV0_PIPE_NB_PSTATE_CHANGE_CONTROL},
      {"chroma", true, ul::mmDPGV1_WATERMARK_MASK_CONTROL, ul::mmDPGV1_PIPE_URGENCY_CONTROL,
       ul::mmDPGV1_PIPE_STUTTER_CONTROL, ul::mmDPGV1_PIPE_NB_PSTATE_CHANGE_CONTROL},
  };
  const orv::dce_watermarks nbp = {0x111, 0x222, 0x333, 0x444};
  // Every set has values of its own, so a mix-up would show. Only the first two of each set reach
  // registers, and the enter set passed for luma turns up in none of the expected writes.
  const orv::dce_watermarks stutter = {0x555, 0x666, 0x777, 0x888};
  const orv::dce_watermarks enter = {0x999, 0xAAA, 0xBBB, 0xCCC};
  const orv::dce_watermarks urgent = {0x12345, 0x54, 0x1, 0x2};
  for (bool disable_stutter : {false, true}) {
    for (const Path& p : paths) {
      SCOPED_TRACE(testing::Message() << p.what << " stutter off " << disable_stutter);
      dc.debug.disable_stutter = disable_stutter;
      // The mask selection is built up from the register's old value, so it has to start from zero
      // for each path.
      fake.regs.clear();
      fake.writes.clear();
      run([&] {
        if (p.chroma)
          mi.funcs->mem_input_program_chroma_display_marks(&mi, nbp, stutter, urgent, 7400);
        else
          mi.funcs->mem_input_program_display_marks(&mi, nbp, stutter, enter, urgent, 7400);
      });
      // The urgency mark is cut to 16 bits, 0x12345 to 0x2345, and the last argument, 7400, fills
      // the upper half.
      EXPECT_EQ(writes_to(p.urgency), (std::vector<u32>{7400u << 16 | 0x2345, 7400u << 16 | 0x54}));
      const std::vector<u32> nb = writes_to(p.nbp);
      ASSERT_EQ(nb.size(), 2u);
      EXPECT_EQ(nb[0], 0x111u << 16 | 0x111);
      // Only the upper half follows the watermark. The low 0x111, bits 0, 4 and 8, is the same in
      // both writes.
      EXPECT_EQ(nb[1], 0x222u << 16 | 0x111);
      const std::vector<u32> st = writes_to(p.stutter);
      ASSERT_EQ(st.size(), 2u);
      // The debug option clears bit 0 only; the watermarks are still written and bit 7 stays set.
      const u32 low = (disable_stutter ? 0u : 1u) | 0x80;
      EXPECT_EQ(st[0], 0x555u << 16 | low);
      EXPECT_EQ(st[1], 0x666u << 16 | low);
      // Set 1 then set 2 for each kind, urgency first, then NB p-state, then stutter.
      const std::vector<u32> sel = writes_to(p.select);
      // Each kind has its own field, urgency from bit 8, NB p-state from bit 16 and stutter from
      // bit 0, and keeps the others' last choice. 0x10200 is therefore NB set 1 with urgency still
      // at set 2.
      EXPECT_EQ(sel, (std::vector<u32>{0x100, 0x200, 0x10200, 0x20200, 0x20201, 0x20202}));
      // Nothing of the other path is touched.
      const u32 other = p.chroma ? ul::mmDPGV0_PIPE_URGENCY_CONTROL : ul::mmDPGV1_PIPE_URGENCY_CONTROL;
      EXPECT_TRUE(writes_to(other).empty());
    }
  }
}

TEST_F(DceUnderlayMi, page_table_fetch_by_format_tiling_and_rotation) {
  struct Case {
    const char* what;
    u32 format, array_mode;
    orv::dc_rotation_angle rotation;
    u32 luma_ctl, chroma_ctl;  // log2 width << 1 | log2 height << 5 | min PTEs << 9
  };
  // For example, ctl(12, 0, 8) is 0x18 | 0 | 0x1000 = 0x1018.
  const auto ctl = [](u32 w, u32 h, u32 min) { return w << 1 | h << 5 | min << 9; };
  // Luma blocks of the video formats cover 4096 pixels in each tiling: 4096 x 1, 512 x 8 or 64 x
  // 64. Chroma blocks cover half of that, 2048 x 1, 256 x 8 or 64 x 32. A quarter turn doubles the
  // minimum only for the 64 x 32 chroma block, which is not square. Format 26 gets 32 x 32 on both
  // paths.
  const Case cases[] = {
      // Linear: luma class 0 (4096 x 1), chroma class 1 (2048 x 1) for video.
      {"linear video", 18, 0, orv::ROTATION_ANGLE_0, ctl(12, 0, 8), ctl(11, 0, 8)},
      {"linear graphics", 3, 1, orv::ROTATION_ANGLE_0, ctl(12, 0, 8), ctl(12, 0, 8)},
      {"1D tiled video", 25, 2, orv::ROTATION_ANGLE_0, ctl(9, 3, 1), ctl(8, 3, 2)},
      {"1D tiled, mode 3", 18, 3, orv::ROTATION_ANGLE_0, ctl(9, 3, 1), ctl(8, 3, 2)},
      {"1D tiled, mode 5", 18, 5, orv::ROTATION_ANGLE_0, ctl(9, 3, 1), ctl(8, 3, 2)},
      {"2D tiled, mode 6", 18, 6, orv::ROTATION_ANGLE_0, ctl(6, 6, 8), ctl(6, 5, 8)},
      {"2D tiled video, rotated", 19, 4, orv::ROTATION_ANGLE_90, ctl(6, 6, 8), ctl(6, 5, 16)},
      {"2D tiled video, 270", 19, 4, orv::ROTATION_ANGLE_270, ctl(6, 6, 8), ctl(6, 5, 16)},
      {"2D tiled video", 19, 4, orv::ROTATION_ANGLE_180, ctl(6, 6, 8), ctl(6, 5, 8)},
      {"past the video formats", 26, 4, orv::ROTATION_ANGLE_0, ctl(5, 5, 16), ctl(5, 5, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.regs.clear();
    fake.regs[ul::mmUNP_DVMM_PTE_CONTROL] = 0x80000001;  // bits outside the fields kept
    // The limit is set to its full 16 bits, and bit 16 above the field must survive, which gives
    // 0x1FFFF.
    fake.regs[ul::mmUNP_PIPE_OUTSTANDING_REQUEST_LIMIT] = 0x10000;
    orv::dc_tiling_info tiling{};
    tiling.gfx8.array_mode = c.array_mode;
    run([&] { mi.funcs->mem_input_program_pte_vm(&mi, orv::surface_pixel_format(c.format), &tiling, c.rotation); });
    EXPECT_EQ(at(ul::mmUNP_PIPE_OUTSTANDING_REQUEST_LIMIT), 0x1FFFFu);
    EXPECT_EQ(at(ul::mmUNP_DVMM_PTE_CONTROL), 0x80000001u | c.luma_ctl);
    EXPECT_EQ(at(ul::mmUNP_DVMM_PTE_CONTROL_C), c.chroma_ctl);
    // The arbitration value is the same in every case; it does not depend on format, tiling or
    // rotation.
    EXPECT_EQ(at(ul::mmUNP_DVMM_PTE_ARB_CONTROL), 0xFF01u);
    EXPECT_EQ(at(ul::mmUNP_DVMM_PTE_ARB_CONTROL_C), 0xFF01u);
  }
}

}  // namespace dce_underlay_tg_mi
