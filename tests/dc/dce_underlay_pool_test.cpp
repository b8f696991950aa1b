// The DCE 11.0 pool with its underlay pipe: the four underlay objects at
// the underlay index, the video-plane capabilities, and taking the
// underlay for a stream programs the real underlay blocks.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "tests/dc/dce_pool_rig.h"

namespace dce_underlay_pool {

namespace ul = orv::regs::dce11_underlay;
using dcepool::DcePoolTest;
using orv::u32;

using DceUnderlayPool = DcePoolTest;

// Builds the pool on the fixture's register machine and checks its shape, then what it does to the
// registers. The first test builds and destroys a pool for two values of rev and inspects the
// objects and capabilities at the underlay index. The second asks the pool's function table for a
// pipe on behalf of a stream and reads the result back with peek. The fixture supplies dc, the
// BIOS table and the pool, so states and hooks have to be in place before a pipe is acquired.
TEST_F(DceUnderlayPool, dce110_pool_holds_the_underlay_at_its_index) {
  for (u32 rev : {1u, 0x61u}) {
    SCOPED_TRACE(rev);
    // Starts each revision from empty capabilities, since rev 1 leaves 4 planes behind and 0x61
    // must end with 3.
    dc.caps = {};
    build(dcepool::G110, rev);
    ASSERT_NE(pool, nullptr);
    // The underlay comes straight after the regular pipes: rev 1 has pipes 0 to 2 and the underlay
    // at 3, rev 0x61 has pipes 0 and 1 and the underlay at 2.
    const u32 regular = rev == 0x61 ? 2 : 3;
    const u32 u = pool->underlay_pipe_index;
    EXPECT_EQ(u, regular);
    EXPECT_EQ(pool->pipe_count, regular + 1);
    ASSERT_NE(pool->timing_generators[u], nullptr);
    ASSERT_NE(pool->mis[u], nullptr);
    ASSERT_NE(pool->transforms[u], nullptr);
    ASSERT_NE(pool->opps[u], nullptr);
    // There is no input pixel processor here although the index lies below pipe_count, so a loop
    // over ipps must allow for a null entry.
    EXPECT_EQ(pool->ipps[u], nullptr);
    const auto* tg110 = orv::DCE110TG_FROM_TG(pool->timing_generators[u]);
    EXPECT_EQ(tg110->controller_id, 7u);
    EXPECT_EQ(pool->timing_generators[u]->ctx, &ctx);
    EXPECT_NE(pool->mis[u]->funcs->mem_input_program_chroma_display_marks, nullptr);
    EXPECT_EQ(orv::TO_DCE_TRANSFORM(pool->transforms[u])->lb_memory_size, 1712);
    EXPECT_EQ(pool->opps[u]->ctx, &ctx);
    // The regular pipes' memory inputs have no chroma marks.
    EXPECT_EQ(pool->mis[0]->funcs->mem_input_program_chroma_display_marks, nullptr);

    EXPECT_EQ(dc.caps.max_slave_planes, 1u);
    EXPECT_EQ(dc.caps.max_slave_yuv_planes, 1u);
    EXPECT_EQ(dc.caps.max_slave_rgb_planes, 0u);
    EXPECT_EQ(dc.caps.max_planes, regular + 1);
    const orv::dc_plane_cap& cap = dc.caps.planes[u];
    EXPECT_EQ(cap.type, orv::DC_PLANE_TYPE_DCE_UNDERLAY);
    EXPECT_EQ(cap.pixel_format_support.nv12, 1u);
    EXPECT_EQ(cap.pixel_format_support.argb8888, 0u);
    EXPECT_EQ(cap.blends_with_above, 1u);
    EXPECT_EQ(cap.blends_with_below, 0u);
    EXPECT_EQ(cap.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(cap.max_downscale_factor.nv12, 250u);
    // The neighbour just below is still an RGB plane, which pins the change of plane type to
    // exactly index u.
    EXPECT_EQ(dc.caps.planes[u - 1].type, orv::DC_PLANE_TYPE_DCE_RGB);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(DceUnderlayPool, taking_the_underlay_programs_its_timing_request_arbitration_and_black) {
  build(dcepool::G110);
  ASSERT_NE(pool, nullptr);
  auto current = std::make_unique<orv::dc_state>();
  auto next = std::make_unique<orv::dc_state>();
  dc.current_state = current.get();
  dc.res_pool = pool;
  // The underlay is powered up as the underlay (BIOS controller 7), not
  // as pipe 0 whose instance number its generator shares.
  u32 gated_controller = 0;
  // Starts at a value other than the expected 0, so the later check passes only if the hook has
  // run.
  u32 gated_action = 9;
  // The hook is a lambda without captures, so it reaches this test's locals through static
  // pointers, which are set again on every run.
  static u32* s_controller;
  static u32* s_action;
  s_controller = &gated_controller, s_action = &gated_action;
  bios.funcs.enable_disp_power_gating = [](orv::dc_bios*, u32 controller, u32 action) {
    *s_controller = controller, *s_action = action;
    return orv::BP_RESULT_OK;
  };
  auto stream = std::make_unique<orv::dc_stream_state>();
  stream->ctx = &ctx;
  orv::dc_crtc_timing& t = stream->timing;
  // 2200 x 1125 pixels at 148.5 MHz make 60 frames a second.
  t.h_total = 2200, t.h_addressable = 1920, t.h_front_porch = 88, t.h_sync_width = 44;
  t.v_total = 1125, t.v_addressable = 1080, t.v_front_porch = 4, t.v_sync_width = 5;
  t.pix_clk_100hz = 1485000;
  next->stream_count = 1;
  orv::pipe_ctx* pipe = nullptr;
  machine.run_program([&] { pipe = pool->funcs->acquire_idle_pipe_for_layer(next.get(), pool, stream.get()); });
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(pipe->pipe_idx, pool->underlay_pipe_index);
  EXPECT_EQ(pipe->plane_res.xfm, pool->transforms[pool->underlay_pipe_index]);
  EXPECT_EQ(pipe->stream_res.opp, pool->opps[pool->underlay_pipe_index]);
  EXPECT_EQ(gated_controller, 7u);
  EXPECT_EQ(gated_action, 0u);
  EXPECT_EQ(peek(ul::mmCRTCV_H_TOTAL) & 0x3FFF, 2199u);
  EXPECT_EQ(peek(ul::mmCRTCV_V_TOTAL) & 0x3FFF, 1124u);
  EXPECT_EQ(peek(ul::mmCRTCV_H_SYNC_A), 44u << 16);
  // Front porch 4 plus sync 5 is more than 3 lines, so the start line is 4; bit 8 is clear while
  // the advanced request is on.
  EXPECT_EQ((peek(ul::mmCRTCV_START_LINE_CONTROL) >> 12) & 0xFF, 4u);
  EXPECT_EQ(peek(ul::mmCRTCV_START_LINE_CONTROL) & 0x100, 0u);
  // One pixel at 148.5 MHz lasts 6734 picoseconds.
  EXPECT_EQ(peek(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_L) & 0xFFFF, 6734u);
  EXPECT_EQ(peek(ul::mmDMIFV_PG_PIPE_ARBITRATION_CONTROL1_C) & 0xFFFF, 6734u);
  EXPECT_EQ(peek(ul::mmCRTCV_BLACK_COLOR) & 0x3FFFFFFF, 0x1F4u | 0x40u << 10 | 0x1F4u << 20);
  // Once in the state, the underlay is not given again.
  orv::pipe_ctx* again = pipe;
  machine.run_program([&] { again = pool->funcs->acquire_idle_pipe_for_layer(next.get(), pool, stream.get()); });
  EXPECT_EQ(again, nullptr);
  // Unlinks the stream from the state while both are still alive, before the pool is torn down.
  next->res_ctx.pipe_ctx[pool->underlay_pipe_index].stream = nullptr;
  machine.run_program([&] { destroy(); });
}

}  // namespace dce_underlay_pool
