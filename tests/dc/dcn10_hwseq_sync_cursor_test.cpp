// The DCN sequencer's cursor operations on recording blocks: position
// translation into plane and viewport space, attributes, SDR white level
// and the VUPDATE-aware cursor lock.
#include <gtest/gtest.h>

#include "include/kernel/timer.h"
#include "tests/dc/dcn10_hwseq_sync_rig.h"

namespace dcn10sync {
namespace {

using V = std::vector<std::string>;

// The position goes from stream to plane space by subtracting the destination origin and scaling
// by source over destination size. With a plane at x 100 scaled by 2, x 10 gives (10 - 100) * 2 =
// -180. A position is unsigned and cannot be negative, so it becomes 0 and the 180 moves into the
// hotspot, which keeps the cursor image in place. The source origin is added when the position
// asks for translation.
TEST_F(Dcn10HwseqSync, cursor_position_moves_into_plane_space_and_the_hotspot_takes_the_overhang) {
  struct Case {
    const char* name;
    rect src, dst;
    dc_rotation_angle rotation;
    bool translate;
    u32 x, y;
    u32 want_x, want_y, want_hx, want_hy;
  };
  const Case cases[] = {
      {"full-screen plane", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, ROTATION_ANGLE_0, false, 300, 200, 300, 200, 2, 3},
      {"left of a plane at x 100 scaled by 2", {0, 0, 1920, 1080}, {100, 0, 960, 1080}, ROTATION_ANGLE_0, false, 10,
       20, 0, 20, 2 + 180, 3},
      {"above a plane at y 50", {0, 0, 1920, 1080}, {0, 50, 1920, 540}, ROTATION_ANGLE_0, false, 30, 40, 30, 0, 2,
       3 + 20},
      {"inside a downscaled plane", {0, 0, 1920, 1080}, {100, 50, 960, 540}, ROTATION_ANGLE_0, false, 200, 150, 200,
       200, 2, 3},
      {"translated by the source origin", {200, 100, 1920, 1080}, {0, 0, 1920, 1080}, ROTATION_ANGLE_0, true, 10, 20,
       210, 120, 2, 3},
      {"the source origin without translation", {200, 100, 1920, 1080}, {0, 0, 1920, 1080}, ROTATION_ANGLE_0, false,
       10, 20, 10, 20, 2, 3},
      // 90°: x scales by source height / destination width and y by source
      // width / destination height; then into the viewport (x 0, width
      // 1920): x := 1920 - y, y := x.
      {"rotated 90", {0, 0, 540, 960}, {0, 0, 1920, 1080}, ROTATION_ANGLE_90, false, 400, 200, 1920 - 100, 200, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    planes[0].src_rect = c.src;
    planes[0].dst_rect = c.dst;
    planes[0].rotation = c.rotation;
    // The hotspot starts at 2, 3, so an overhang must be added to it and not replace it.
    streams[0]->cursor_position = {c.x, c.y, 2, 3, true, c.translate};
    run([&] { dcn10_set_cursor_position(&pipes[0]); });
    const dc_cursor_position& p = hubps[0].pos;
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
    EXPECT_EQ(p.x_hotspot, c.want_hx);
    EXPECT_EQ(p.y_hotspot, c.want_hy);
    EXPECT_TRUE(p.enable);
    // The DPP must get the same moved position as the HUBP, or the two would disagree on where the
    // cursor is.
    EXPECT_EQ(dpps[0].pos.x, c.want_x);
    EXPECT_EQ(dpps[0].pos.x_hotspot, c.want_hx);
  }
}

TEST_F(Dcn10HwseqSync, cursor_position_hands_the_memory_parameters_and_cursor_size_on) {
  hubps[0].base.curs_attr.width = 64;
  hubps[0].base.curs_attr.height = 32;
  // Mirroring is passed on as a parameter: the position itself stays at 100, as the events at the
  // end show.
  planes[0].horizontal_mirror = true;
  pipes[0].plane_res.scl_data.viewport = {16, 8, 1280, 720};
  pipes[0].plane_res.scl_data.ratios.horz = dc_fixpt_from_int(2);
  streams[0]->cursor_position = {100, 100, 0, 0, true, false};
  run([&] { dcn10_set_cursor_position(&pipes[0]); });
  const dc_cursor_mi_param& q = hubps[0].param;
  EXPECT_EQ(q.pixel_clk_khz, 148500u);
  EXPECT_EQ(q.ref_clk_khz, 100000u);
  EXPECT_EQ(q.viewport.x, 16);
  EXPECT_EQ(q.viewport.width, 1280);
  // Fixed-point ratios are compared by their raw value. The vertical ratio was not changed and is
  // therefore still one.
  EXPECT_EQ(q.h_scale_ratio.value, dc_fixpt_from_int(2).value);
  EXPECT_EQ(q.v_scale_ratio.value, dc_fixpt_one.value);
  EXPECT_TRUE(q.mirror);
  EXPECT_EQ(q.rotation, ROTATION_ANGLE_0);
  // The DPP receives the cursor size, 64 by 32, which was taken from the attributes stored in the
  // HUBP.
  EXPECT_EQ(events, (V{"hubp0:cursor_pos:100:100:1", "dpp0:cursor_pos:100:100:1:64:32"}));
}

TEST_F(Dcn10HwseqSync, cursor_position_mirrors_into_rotated_viewports) {
  // For 180 and 270 degrees the formula depends on whether the plane is split. Past the viewport,
  // 270 degrees gives 960 - (1000 - 960) = 920. With 180 degrees and a viewport at x 960, 1000
  // mirrors to 920, but 1100 lies more than the cursor width of 64 inside and gets the viewport
  // width added instead, giving 2060.
  struct Case {
    const char* name;
    dc_rotation_angle rotation;
    rect viewport;
    int split;        // 0 none, 1 a bottom pipe, 2 a next ODM pipe, 3 a top (viewport y 100) and a bottom pipe
    int other_vp_y;   // the viewport y of that other pipe
    int src_x;        // the plane's source x
    u32 x, y;
    u32 want_x, want_y;
  };
  // The plane shows its source 1:1 (1920x1080, or 1080x1920 when turned by
  // 90 or 270 degrees), so the plane position is the stream position.
  const Case cases[] = {
      {"0 leaves it", ROTATION_ANGLE_0, {10, 20, 1920, 1080}, 0, 0, 0, 100, 200, 100, 200},
      {"90", ROTATION_ANGLE_90, {10, 20, 1080, 1920}, 0, 0, 0, 100, 200, 2 * 10 + 1080 - 200, 100},
      {"180 without split mirrors inside the viewport", ROTATION_ANGLE_180, {10, 20, 1920, 1080}, 0, 0, 0, 100, 200,
       2 * 10 + 1920 - 100, 2 * 20 + 1080 - 200},
      {"270 without split", ROTATION_ANGLE_270, {10, 20, 1080, 1920}, 0, 0, 0, 100, 200, 200, 2 * 20 + 1920 - 100},
      {"270 split near the top", ROTATION_ANGLE_270, {0, 0, 1080, 960}, 1, 960, 0, 100, 200, 200, 2 * 960 - 100},
      {"270 split past the viewport height", ROTATION_ANGLE_270, {0, 0, 1080, 960}, 1, 960, 0, 1000, 200, 200,
       960 - (1000 - 960)},
      {"270 split between two pipes uses the bottom one", ROTATION_ANGLE_270, {0, 480, 1080, 960}, 3, 960, 0, 1000,
       200, 200, 2 * 960 - (1000 - 480) + 480},
      {"270 ODM offsets by the smaller viewport y", ROTATION_ANGLE_270, {0, 960, 1080, 960}, 2, 480, 0, 1000, 200,
       200, 2 * 960 - (1000 - 480) + 480},
      {"180 split right of the viewport", ROTATION_ANGLE_180, {0, 0, 960, 1080}, 1, 0, 0, 1000, 200, 2 * 960 - 1000,
       1080 - 200},
      {"180 split inside, near the edge", ROTATION_ANGLE_180, {960, 0, 960, 1080}, 1, 0, 0, 1000, 200,
       2 * 960 - 1000, 1080 - 200},
      {"180 split inside, a cursor width in", ROTATION_ANGLE_180, {960, 0, 960, 1080}, 1, 0, 0, 1100, 200,
       1100 + 960, 1080 - 200},
      {"180 ODM left of the viewport", ROTATION_ANGLE_180, {960, 0, 960, 1080}, 2, 0, 0, 100, 200, 2 * 960 - 100,
       1080 - 200},
      {"180 ODM within a cursor width of the source edge", ROTATION_ANGLE_180, {960, 0, 960, 1080}, 2, 0, 2000, 100,
       200, 100 + 960, 1080 - 200},
  };
  pipe_ctx other{};
  pipe_ctx above{};
  // A decoy: taking the offset from the top pipe would give 2 * 960 - (1000 - 100) + 100 = 1120
  // instead of the expected 1880.
  above.plane_res.scl_data.viewport = {0, 100, 1080, 960};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool turned = c.rotation == ROTATION_ANGLE_90 || c.rotation == ROTATION_ANGLE_270;
    // Width and height swap for a quarter turn so that the scale stays 1:1 and the expected
    // numbers show the mirroring alone.
    planes[0].src_rect = turned ? rect{c.src_x, 0, 1080, 1920} : rect{c.src_x, 0, 1920, 1080};
    // The links survive from one case to the next and have to be taken down before the new split
    // is built.
    pipes[0].bottom_pipe = nullptr;
    pipes[0].next_odm_pipe = nullptr;
    pipes[0].top_pipe = c.split == 3 ? &above : nullptr;
    other = pipe_ctx{};
    other.plane_res.scl_data.viewport = {0, c.other_vp_y, 1080, 960};
    if (c.split == 1 || c.split == 3) pipes[0].bottom_pipe = &other;
    if (c.split == 2) pipes[0].next_odm_pipe = &other;
    // The 180-degree cases are chosen around this width.
    hubps[0].base.curs_attr.width = 64;
    planes[0].rotation = c.rotation;
    pipes[0].plane_res.scl_data.viewport = c.viewport;
    streams[0]->cursor_position = {c.x, c.y, 0, 0, true, false};
    run([&] { dcn10_set_cursor_position(&pipes[0]); });
    EXPECT_EQ(hubps[0].pos.x, c.want_x);
    EXPECT_EQ(hubps[0].pos.y, c.want_y);
  }
}

TEST_F(Dcn10HwseqSync, cursor_is_hidden_on_video_and_under_a_covering_upper_plane) {
  // Pipe 1 (layer 0) shows the cursor; pipes 2 and 3 are above it.
  pipes[1].top_pipe = &pipes[2];
  pipes[2].bottom_pipe = &pipes[1];
  pipes[2].top_pipe = &pipes[3];
  pipes[3].bottom_pipe = &pipes[2];
  // The cursor stays on unless a visible plane of another layer covers the whole rectangle of pipe
  // 1. Halves of one split plane count as one: 900 to 1100 is covered by 0 to 960 and 960 to 1920
  // together. A single left half must not be joined with itself, since that would reach 1920 and
  // hide a cursor plane at 1000.
  struct Case {
    const char* name;
    rect own;
    int layer2, layer3;
    bool visible2, visible3;
    rect r2, r3;
    bool video;
    bool want_enable;
  };
  const rect full = {0, 0, 1920, 1080};
  const rect left = {0, 0, 960, 1080};
  const rect right = {960, 0, 960, 1080};
  const Case cases[] = {
      {"uncovered", {100, 100, 200, 200}, 1, 2, true, true, {500, 500, 100, 100}, {800, 800, 10, 10}, false, true},
      {"covered by the plane above", {100, 100, 200, 200}, 1, 2, true, true, full, {0, 0, 1, 1}, false, false},
      {"an invisible plane covers nothing", {100, 100, 200, 200}, 1, 1, false, false, full, full, false, true},
      {"a split half of its own layer covers nothing", {100, 100, 200, 200}, 0, 0, true, true, full, full, false,
       true},
      {"two halves of one split plane cover together", {900, 100, 200, 200}, 1, 1, true, true, left, right, false,
       false},
      {"one plane is not merged with itself", {1000, 100, 100, 100}, 1, 2, true, true, left, {0, 0, 1, 1}, false,
       true},
      {"covered up to the right edge", {1720, 880, 200, 200}, 1, 2, true, true, full, {0, 0, 1, 1}, false, false},
      {"partly covered stays", {900, 100, 200, 200}, 1, 2, true, true, left, {0, 0, 1, 1}, false, true},
      {"video planes never show the cursor", {100, 100, 200, 200}, 1, 2, true, true, {500, 500, 1, 1},
       {800, 800, 1, 1}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pipes[1].plane_res.scl_data.recout = c.own;
    // The plane of pipe 1 is on layer 0, so a 0 here makes the upper pipe a part of the same
    // plane.
    planes[2].layer_index = c.layer2;
    planes[3].layer_index = c.layer3;
    planes[2].visible = c.visible2;
    planes[3].visible = c.visible3;
    pipes[2].plane_res.scl_data.recout = c.r2;
    pipes[3].plane_res.scl_data.recout = c.r3;
    planes[1].address.type = c.video ? PLN_ADDR_TYPE_VIDEO_PROGRESSIVE : PLN_ADDR_TYPE_GRAPHICS;
    // The stream asks for an enabled cursor in all cases, so a disabled one is the decision of the
    // call.
    streams[1]->cursor_position = {150, 150, 0, 0, true, false};
    run([&] { dcn10_set_cursor_position(&pipes[1]); });
    EXPECT_EQ(hubps[1].pos.enable, c.want_enable);
    EXPECT_EQ(dpps[1].pos.enable, c.want_enable);
  }
}

TEST_F(Dcn10HwseqSync, cursor_attributes_reach_hubp_then_dpp) {
  streams[2]->cursor_attributes.width = 64;
  streams[2]->cursor_attributes.height = 48;
  run([&] { dcn10_set_cursor_attribute(&pipes[2]); });
  // The size comes from the stream and reaches the HUBP before the DPP.
  EXPECT_EQ(events, (V{"hubp2:cursor_attr:64:48", "dpp2:cursor_attr:64:48"}));
}

TEST_F(Dcn10HwseqSync, cursor_white_level_scales_above_80_nits) {
  // The scale is level / 80, sent as a half-precision number with the exponent in the bits from 10
  // up. 1.0 is 15 * 1024 = 15360; 120 / 80 = 1.5 adds half of 1024 and gives 15872; 400 / 80 = 5.0
  // is 17 * 1024 + 256 = 17664. Level 0 counts as 1.0, and a DPP without the optional function
  // gets no call.
  struct Case {
    u32 level;
    const dpp_funcs* funcs;
    V want;
  };
  const Case cases[] = {
      {0, &kDppFuncs, {"dpp0:opt:0:15360"}},      // 1.0
      {80, &kDppFuncs, {"dpp0:opt:0:15360"}},     // 1.0
      {160, &kDppFuncs, {"dpp0:opt:0:16384"}},    // 2.0
      {120, &kDppFuncs, {"dpp0:opt:0:15872"}},    // 1.5
      {400, &kDppFuncs, {"dpp0:opt:0:17664"}},    // 5.0
      {160, &kDppFuncsNoOptional, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    events.clear();
    dpps[0].base.funcs = c.funcs;
    streams[0]->cursor_attributes.sdr_white_level = c.level;
    run([&] { dcn10_set_cursor_sdr_white_level(&pipes[0]); });
    EXPECT_EQ(events, c.want);
  }
}

// --- Cursor lock -----------------------------------------------------------------

// VUPDATE from line 100 to 102 unless a test moves it; lines of 10 us
// (2200 pixels at 220 MHz).
inline u32 g_vupdate_start = 100;
// The window lives in globals because the lambda installed in SetUp captures nothing.
inline u32 g_vupdate_end = 102;
class Dcn10HwseqSyncLock : public Dcn10HwseqSync {
 protected:
  void SetUp() override {
    Dcn10HwseqSync::SetUp();
    // Globals outlast a test, so a window moved by an earlier one is set back here.
    g_vupdate_start = 100;
    g_vupdate_end = 102;
    dc_.hwss.calc_vupdate_position = [](dc*, pipe_ctx*, u32* s, u32* e) {
      *s = g_vupdate_start;
      *e = g_vupdate_end;
    };
    streams[0]->timing.pix_clk_100hz = 2200000;
  }
  // Microseconds the lock took.
  s64 lock_us(bool lock) {
    s64 took = 0;
    run([&] {
      // The clock is read inside run, directly around the call, so the set-up of the run is not
      // counted.
      const s64 t0 = ktime_get_raw_ns();
      dcn10_cursor_lock(&dc_, &pipes[0], lock);
      took = (ktime_get_raw_ns() - t0) / 1000;
    });
    return took;
  }
};

TEST_F(Dcn10HwseqSyncLock, lock_waits_out_a_near_vupdate_and_not_a_far_one) {
  // The call waits when VUPDATE would begin too soon: 7 lines or 70 us ahead is near, 8 lines or
  // 80 us is not. The window counts 3 lines, 100 to 102, and so adds 30 us. Inside the window the
  // full 30 us are waited, not the rest of it.
  struct Case {
    const char* name;
    int line;
    s64 want_us;
  };
  const Case cases[] = {
      {"80 lines before VUPDATE", 20, 0},
      {"8 lines before (80 us) is too far", 92, 0},
      {"7 lines before waits 70 us and the window", 93, 70 + 30},
      {"5 lines before waits 50 us and the window", 95, 50 + 30},
      {"at VUPDATE start waits the window", 100, 30},
      {"inside the window waits the window", 101, 30},
      {"at the window end does not wait", 102, 0},
      {"just after the window is a frame away", 103, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    tgs[0].pos.vertical_count = c.line;
    const s64 took = lock_us(true);
    EXPECT_GE(took, c.want_us);
    // Less than one line of slack, so a wait that is a line too long fails.
    EXPECT_LT(took, c.want_us + 10);
    // The lock is taken in all cases; the position affects only when.
    EXPECT_EQ(events, (V{"mpc:cursor_lock:0:1"}));
  }
}

TEST_F(Dcn10HwseqSyncLock, a_vupdate_window_across_the_frame_end_is_waited_out) {
  // VUPDATE from line 1124 of one frame to line 2 of the next: 4 lines.
  g_vupdate_start = 1124;
  g_vupdate_end = 2;
  struct Case {
    int line;
    s64 want_us;
  };
  const Case cases[] = {{0, 40}, {1, 40}, {1120, 40 + 40}, {500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tgs[0].pos.vertical_count = c.line;
    const s64 took = lock_us(true);
    EXPECT_GE(took, c.want_us);
    EXPECT_LT(took, c.want_us + 10);
  }
}

TEST_F(Dcn10HwseqSyncLock, unlock_and_unready_pipes_do_not_wait) {
  tgs[0].pos.vertical_count = 95;
  EXPECT_LT(lock_us(false), 10);
  EXPECT_EQ(events, (V{"mpc:cursor_lock:0:0"}));
  events.clear();
  pipes[0].stream_res.stream_enc = nullptr;  // stream not enabled yet
  EXPECT_LT(lock_us(true), 10);
  EXPECT_EQ(events, (V{"mpc:cursor_lock:0:1"}));
  events.clear();
  // Put back so that the next check depends on the absent position function alone.
  pipes[0].stream_res.stream_enc = &senc;
  dc_.hwss.get_position = nullptr;
  EXPECT_LT(lock_us(true), 10);
  EXPECT_EQ(events, (V{"mpc:cursor_lock:0:1"}));
}

TEST_F(Dcn10HwseqSyncLock, lock_is_taken_by_the_tree_top_on_its_opp_only) {
  // The OPP number differs from the pipe number, so the expected 3 shows which of them addresses
  // the lock.
  opps[0].base.inst = 3;
  // Pipe 1 now sits under pipe 0 and must leave the lock to it; a null pipe is likewise ignored.
  pipes[1].top_pipe = &pipes[0];
  run([&] {
    dcn10_cursor_lock(&dc_, nullptr, true);
    dcn10_cursor_lock(&dc_, &pipes[1], true);
  });
  EXPECT_TRUE(events.empty());
  // Far from VUPDATE, so the lock is taken without a wait.
  tgs[0].pos.vertical_count = 20;
  run([&] { dcn10_cursor_lock(&dc_, &pipes[0], true); });
  EXPECT_EQ(events, (V{"mpc:cursor_lock:3:1"}));
}

}  // namespace
}  // namespace dcn10sync
