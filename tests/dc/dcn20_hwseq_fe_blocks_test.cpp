// The DCN 2.0 sequencer's stream start and front-end programming on the
// real DCN 2.0 blocks (OTG, HUBP, DPP, MPC, OPP) over the hub model: a
// 1080p stream is started and blanked, a desktop plane is committed between
// the pipe lock and unlock and its flip lands, then the plane is taken away
// again.  What the model latched is the oracle.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_opp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "tests/dc/dcn20_hwseq_fe_rig.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20hwss_blocks {

using namespace orv;
using dcn20pipe::kSeg2;

class Dcn20HwseqFeBlocks : public dcn20pipe::Dcn20PipeTest {
 public:
  std::vector<std::string> log;
  dcn20hwss::Answers ans;
  std::unique_ptr<dc> dcp = std::make_unique<dc>();
  // Initialised from `dcp`, so it has to stay declared after it; members are initialised in
  // declaration order.
  dc* d = dcp.get();
  std::unique_ptr<resource_pool> pool = std::make_unique<resource_pool>();
  std::unique_ptr<dc_state> cur = std::make_unique<dc_state>();
  std::unique_ptr<dc_state> nu = std::make_unique<dc_state>();
  dce_hwseq hws{};
  clock_source cs{};
  std::unique_ptr<dc_link> link = std::make_unique<dc_link>();
  std::unique_ptr<dc_stream_state> stream = std::make_unique<dc_stream_state>();
  std::unique_ptr<dc_plane_state> plane = std::make_unique<dc_plane_state>();

  dcn_optc_registers tg_regs{};
  dcn_optc_shift tg_shift{};
  dcn_optc_mask tg_mask{};
  optc otg{};
  dcn_hubp_registers hubp_regs{};
  dcn_hubp_shift hubp_shift{};
  dcn_hubp_mask hubp_mask{};
  dcn20_hubp hubp2{};
  dcn_dpp_registers dpp_regs{};
  std::unique_ptr<dcn10_dpp> dpp2 = std::make_unique<dcn10_dpp>();
  dcn_mpc_registers mpc_regs{};
  std::unique_ptr<dcn10_mpc> mpc2 = std::make_unique<dcn10_mpc>();
  dcn_opp_registers opp_regs{};
  std::unique_ptr<dcn10_opp> opp2 = std::make_unique<dcn10_opp>();

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    dcn20hwss::g_log = &log;
    // The clock source double reads its result through this pointer without a null check, so it
    // must be set before a stream is enabled.
    dcn20hwss::g_ans = &ans;
    ctx.dc = d;
    d->ctx = &ctx;
    d->res_pool = pool.get();
    d->current_state = cur.get();
    d->hwseq = &hws;
    hws.ctx = &ctx;

    dcn20_optc_shift_mask_init(&tg_shift, &tg_mask);
    dcn20_optc_regs_init(&tg_regs, kSeg2, 0);
    otg.base.ctx = &ctx;
    otg.base.inst = 0;
    otg.tg_regs = &tg_regs;
    otg.tg_shift = &tg_shift;
    otg.tg_mask = &tg_mask;
    otg.opp_count = 1;
    optc2_construct(&otg);
    dcn20_hubp_shift_mask_init(&hubp_shift, &hubp_mask);
    dcn20_hubp_regs_init(&hubp_regs, kSeg2, 0);
    // A fatal failure here leaves SetUp at once and GoogleTest skips the test body, so no test
    // runs on a half-built pipe; TearDown still clears the globals.
    ASSERT_TRUE(hubp2_construct(&hubp2, &ctx, 0, &hubp_regs, &hubp_shift, &hubp_mask));
    dcn20_dpp_regs_init(&dpp_regs, kSeg2, 0);
    dpp2_construct(dpp2.get(), &ctx, 0, &dpp_regs, &dcn20_dpp_fields);
    dcn20_mpc_regs_init(&mpc_regs, kSeg2, 6, 6);
    dcn20_mpc_construct(mpc2.get(), &ctx, &mpc_regs, &dcn20_mpc_fields, 6);
    dcn20_opp_regs_init(&opp_regs, kSeg2, 0);
    dcn20_opp_construct(opp2.get(), &ctx, 0, &opp_regs, &dcn20_opp_fields);

    // Only index 0 of the block arrays is filled below, so the count has to stay at one unless
    // more blocks are built.
    pool->pipe_count = 1;
    pool->timing_generators[0] = &otg.base;
    pool->hubps[0] = &hubp2.base;
    pool->dpps[0] = &dpp2->base;
    pool->opps[0] = &opp2->base;
    pool->mpc = &mpc2->base;
    cs.funcs = &dcn20hwss::kCsFuncs;

    // The sequencer's own operations in their slots, as its table installs
    // them; slots of other parts of the sequencer stay empty.
    hws.funcs.blank_pixel_data = dcn20_blank_pixel_data;
    // The operations are spread over two tables: those in `hws.funcs` are reached through
    // `d->hwseq`, those in `d->hwss` through the dc itself. Both have to be filled for the
    // blanking and plane paths to reach the hardware blocks.
    hws.funcs.update_mpcc = dcn20_update_mpcc;
    hws.funcs.update_plane_addr = dcn20_update_plane_addr;
    hws.funcs.update_odm = dcn20_update_odm;
    hws.funcs.setup_vupdate_interrupt = dcn20_setup_vupdate_interrupt;
    hws.funcs.set_input_transfer_func = dcn20_set_input_transfer_func;
    hws.funcs.set_output_transfer_func = dcn20_set_output_transfer_func;
    hws.funcs.set_blend_lut = dcn20_set_blend_lut;
    hws.funcs.set_shaper_3dlut = dcn20_set_shaper_3dlut;
    hws.funcs.plane_atomic_disable = dcn20_plane_atomic_disable;
    hws.funcs.wait_for_blank_complete = dcn20_wait_for_blank_complete;
    d->hwss.set_disp_pattern_generator = dcn20_set_disp_pattern_generator;
    d->hwss.program_output_csc = dcn20_program_output_csc;
    d->hwss.pipe_control_lock = dcn20_pipe_control_lock;
    d->hwss.disable_plane = dcn20_disable_plane;
    d->hwss.set_flip_control_gsl = dcn20_set_flip_control_gsl;

    link->dc = d;
    stream->link = link.get();
    stream->signal = SIGNAL_TYPE_HDMI_TYPE_A;
    stream->output_color_space = COLOR_SPACE_SRGB;
    dc_crtc_timing& t = stream->timing;
    // Blanking is 2200 - 1920 = 280 pixels per line (88 front porch, 44 sync, 148 back porch) and
    // 1125 - 1080 = 45 lines per frame (4, 5 and 36).
    t.h_total = 2200;
    t.h_addressable = 1920;
    t.h_front_porch = 88;
    t.h_sync_width = 44;
    t.v_total = 1125;
    t.v_addressable = 1080;
    t.v_front_porch = 4;
    t.v_sync_width = 5;
    // In units of 100 Hz: 2200 x 1125 x 60 frames per second = 148,500,000 Hz, which is 1,485,000
    // units. Change the totals and this together to keep 60 Hz.
    t.pix_clk_100hz = 1485000;
    t.pixel_encoding = PIXEL_ENCODING_RGB;
    t.display_color_depth = COLOR_DEPTH_888;

    plane->visible = true;
    plane->format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    plane->address.type = PLN_ADDR_TYPE_GRAPHICS;
    plane->address.grph.addr.quad_part = 0x100000;
    plane->plane_size.surface_size = {0, 0, 1920, 1080};
    plane->plane_size.surface_pitch = 1920;
    plane->src_rect = {0, 0, 1920, 1080};
    plane->dst_rect = {0, 0, 1920, 1080};
    plane->clip_rect = {0, 0, 1920, 1080};
  }
  void TearDown() override {
    dcn20hwss::g_log = nullptr;
    dcn20hwss::g_ans = nullptr;
  }

  // Leaves `plane_state` null, so a freshly wired state means a stream without a plane; a test
  // adds the plane itself. The scaler data describes a full-screen 1:1 picture: viewport and
  // recout are both 1920x1080, ratios are one and taps are 1.
  pipe_ctx* wire(dc_state* st) {
    pipe_ctx* p = &st->res_ctx.pipe_ctx[0];
    p->stream = stream.get();
    p->stream_res.tg = &otg.base;
    p->stream_res.opp = &opp2->base;
    p->clock_source = &cs;
    p->plane_res.hubp = &hubp2.base;
    p->plane_res.dpp = &dpp2->base;
    scaler_data& s = p->plane_res.scl_data;
    s.h_active = 1920;
    s.v_active = 1080;
    s.viewport = {0, 0, 1920, 1080};
    s.viewport_c = {0, 0, 1920, 1080};
    s.recout = {0, 0, 1920, 1080};
    s.ratios = {dc_fixpt_one, dc_fixpt_one, dc_fixpt_one, dc_fixpt_one};
    s.taps = {1, 1, 1, 1, false};
    s.format = PIXEL_FORMAT_ARGB8888;
    s.lb_params.depth = LB_PIXEL_DEPTH_36BPP;
    s.lb_params.mode = PIXEL_EXPANSION_MODE_DYNAMIC;
    return p;
  }
  // Reads the enable from bit 0 of the OPP 0 register itself, so it reports what was really
  // written and not what the software structures remember.
  bool dpg_on() const { return (peek(kSeg2 + regs::dcn20::opp_reg(0, regs::dcn20::mmDPG_CONTROL)) & 1u) != 0; }
};

TEST_F(Dcn20HwseqFeBlocks, a_stream_starts_blanked_then_shows_its_committed_plane) {
  pipe_ctx* p = wire(nu.get());
  // Starts as an error so that the assertion below fails if the call never gets to store a result.
  dc_status st = DC_ERROR_UNEXPECTED;
  const std::string board = on_board([&] { st = dcn20_enable_stream_timing(p, nu.get(), d); });
  ASSERT_EQ(st, DC_OK) << board;
  const sim::Dcn20Model::OtgState o = model.otg(0);
  EXPECT_TRUE(o.running);
  EXPECT_EQ(o.h_total, 2200u);
  EXPECT_EQ(o.v_total, 1125u);
  EXPECT_EQ(o.h_active, 1920u);
  EXPECT_EQ(o.v_active, 1080u);
  EXPECT_TRUE(dpg_on()) << "the stream starts blanked by the pattern generator";

  // The stream is current; a commit adds the desktop plane.
  std::swap(cur, nu);
  // The swap moved ownership, so the raw pointer has to follow. Left alone it would still point at
  // the old state, which the next line frees.
  d->current_state = cur.get();
  nu = std::make_unique<dc_state>();
  p = wire(nu.get());
  // The plane hangs on the new state only. The current state has the same stream and no plane, and
  // that difference is what the commit has to act on.
  p->plane_state = plane.get();
  const std::string board2 = on_board([&] {
    // The order matters: programming happens under the lock, and the post-unlock step comes last
    // because it waits for a flip that can land only once the lock is released.
    d->hwss.pipe_control_lock(d, p, true);
    dcn20_program_front_end_for_ctx(d, nu.get());
    d->hwss.pipe_control_lock(d, p, false);
    dcn20_post_unlock_program_front_end(d, nu.get());
  });
  EXPECT_EQ(board2.find("WARNING"), std::string::npos) << board2;

  const sim::Dcn20Model::HubpState h = model.hubp(0);
  EXPECT_TRUE(h.clock_on);
  EXPECT_FALSE(h.blanked);
  EXPECT_FALSE(h.flip_pending) << "the first flip landed before the post-unlock step returned";
  EXPECT_EQ(h.in_use_address, 0x100000u);
  EXPECT_EQ(h.viewport_width, 1920u);
  EXPECT_EQ(h.viewport_height, 1080u);
  EXPECT_EQ(h.pitch, 1920u);
  EXPECT_EQ(h.otg, 0);
  EXPECT_FALSE(dpg_on()) << "the visible plane unblanked the stream";
  // Fatal on purpose, because the next line dereferences the head of the list.
  ASSERT_NE(opp2->base.mpc_tree_params.opp_list, nullptr);
  EXPECT_EQ(opp2->base.mpc_tree_params.opp_list->dpp_id, 0);
  EXPECT_EQ(hubp2.base.opp_id, 0);
  EXPECT_EQ(hubp2.base.mpcc_id, 0);
  EXPECT_EQ(plane->status.requested_address.grph.addr.quad_part, 0x100000u);

  // A flip to a second buffer is an address-only update.
  std::swap(cur, nu);
  d->current_state = cur.get();
  nu = std::make_unique<dc_state>();
  *nu = *cur;
  // The copied state already carries the stream, blocks and plane, so wire() is not called again.
  p = &nu->res_ctx.pipe_ctx[0];
  plane->address.grph.addr.quad_part = 0x900000;
  // The plane object is shared by both states, so its flags alone tell what changed. Flags from
  // the earlier commit are cleared first; otherwise they would ask for more than an address
  // update.
  plane->update_flags.raw = 0;
  plane->update_flags.bits.addr_update = 1;
  on_board([&] {
    d->hwss.pipe_control_lock(d, p, true);
    dcn20_program_front_end_for_ctx(d, nu.get());
    d->hwss.pipe_control_lock(d, p, false);
  });
  // The requested address is checked, not the one in use: this commit has no post-unlock step, so
  // nothing here waits for the flip to land.
  EXPECT_EQ(model.hubp(0).requested_address, 0x900000u);
  EXPECT_EQ(p->update_flags.raw, 0u);

  // Taking the plane away blanks the stream and, after the unlock, gates
  // the pipe's clock.
  std::swap(cur, nu);
  d->current_state = cur.get();
  nu = std::make_unique<dc_state>();
  // Wiring a fresh state without setting `plane_state` is what removes the plane; the stream and
  // its blocks stay the same.
  p = wire(nu.get());
  plane->update_flags.raw = 0;
  const std::string board3 = on_board([&] {
    d->hwss.pipe_control_lock(d, p, true);
    dcn20_program_front_end_for_ctx(d, nu.get());
    d->hwss.pipe_control_lock(d, p, false);
    dcn20_post_unlock_program_front_end(d, nu.get());
  });
  EXPECT_TRUE(dpg_on());
  // The clock goes off in the post-unlock step, after the unlock, so this would not hold if the
  // last call in the block above were dropped.
  EXPECT_FALSE(model.hubp(0).clock_on);
  EXPECT_TRUE(hubp2.base.power_gated);
  EXPECT_NE(board3.find("Power down front end 0"), std::string::npos) << board3;
  EXPECT_TRUE(model.otg(0).running) << "the stream itself stays";
}

}  // namespace dcn20hwss_blocks
