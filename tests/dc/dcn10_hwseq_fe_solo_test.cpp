// The DCN 1.0 sequencer's front-end programming: a plane's first full
// programming and an address-only flip, blending on the real pipe
// combiner, the DPP clock choice, stereo addresses and flip status, the
// transfer functions, gamut remap, output CSC and HDR multiplier, and the
// VM aperture hand-over.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/basics/dc_common.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_cm_common.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "tests/dc/dcn10_hwseq_fe_rig.h"

namespace dcn10hws_fe {

using namespace orv;
using dcn10hws::n;

// Checks what the front-end functions send to the blocks, partly by exact log lines and partly by
// the arguments the fakes kept. Most tests place a plane with head(), choose update flags or
// inputs, run one sequencer function and compare. Many tests walk a table of cases against one
// fixture, so the log is cleared where its lines are compared, and a fresh new state is taken
// where the pipe links differ. Streams and planes outlive a single case, which is why flags are
// reset and pointers to local curves are dropped before a test ends.
class Dcn10HwseqFe : public dcn10hws::Dcn10HwseqRig {
 protected:
  // Puts stream i and plane i on pipe i as the top of its tree. Update flags are left as they are,
  // so a test that repeats the call sets them itself.
  pipe_ctx* head(int i = 0) {
    pipe_ctx* p = place(next.get(), i, i, i);
    p->plane_res.scl_data.viewport = {0, 0, 1920, 1080};
    // Deliberately larger than the viewport, so a test can tell which of the two sizes was passed
    // on to the HUBP.
    planes[i].plane_size.surface_size = {0, 0, 4096, 4096};
    planes[i].address.type = PLN_ADDR_TYPE_GRAPHICS;
    planes[i].address.grph.addr.quad_part = 0x100000;
    return p;
  }
  // Runs against the new state, so anything placed in cur has no part in the programming unless
  // the sequencer reads d->current_state.
  void program(pipe_ctx* p) {
    run([&] { dcn10_program_pipe(d, p, next.get()); });
  }
  // Power gating requests go to the register file and not to the log, so they are read back as a
  // list of values.
  std::vector<u32> ip_request_writes() const { return writes_to(dcn10hws::kIpRequestReg); }
};

// Uses pipe 2 so that a block index wrongly left at 0 shows up in the names and ids.
TEST_F(Dcn10HwseqFe, full_update_ungates_clocks_and_programs_the_whole_chain) {
  pipe_ctx* p = head(2);
  planes[2].update_flags.bits.full_update = 1;
  // The console text may already hold output from setup; only what follows this length is
  // examined.
  const size_t before = machine.board().size();
  program(p);
  const std::string board = machine.board().substr(before);

  // Back end of the head pipe first, then power, clocks and the fetch.
  const std::vector<std::string> order = {
      "tg2.global_sync(0,0,0,0)", "tg2.vtg_params(1)", "vupdate_irq(2)", "tg2.set_blank(0)",
      "dpp_pg(2,1)", "hubp_pg(2,1)", "hubp2.clk(1)", "opp2.pipe_clock(1)", "dpp2.dppclk(1,1)",
      "hubp2.vtg_sel(2)", "hubp2.setup", "hubp2.setup_interdependent",
      "dpp2.setup(" + n(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888) + "," + n(EXPANSION_MODE_ZERO) + "," +
          n(planes[2].color_space) + ",0)",
      "dpp2.bias_scale", "mpc.insert(2,2,2,255,255,0)", "dpp2.scaler(0,8)", "hubp2.viewport(1920x1080)",
      "dpp2.gamut(0)", "dpp2.csc_default(" + n(COLOR_SPACE_SRGB) + ")",
      "hubp2.surface_config(" + n(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888) + ",0,0)", "hubp2.flip(1048576,0)",
      "hubp2.set_blank(0)", "dpp2.hdr_mult", "dpp2.degamma(0)", "dpp2.regamma(0,0)"};
  int last = -1;
  for (const std::string& s : order) {
    const int pos = at(s);
    // Other lines may stand between the listed ones, but the listed ones must come in this order.
    // A missing line gives -1 and fails here.
    EXPECT_GT(pos, last) << s << " in " << joined();
    // Keeps the highest position so far, so one missing or early line does not loosen the check on
    // the lines after it.
    last = pos > last ? pos : last;
  }
  // One request raised and one dropped, in that order: access is opened a single time and is
  // closed again afterwards.
  EXPECT_EQ(ip_request_writes(), (std::vector<u32>{1, 0}));
  EXPECT_NE(board.find("Un-gated front end for pipe 2\n"), std::string::npos);
  EXPECT_EQ(tree_of(2), "2");
  // The HUBP started with invalid ids; being set to 2 shows that the blending step recorded where
  // the plane was attached.
  EXPECT_EQ(hp[2].base.opp_id, 2);
  EXPECT_EQ(hp[2].base.mpcc_id, 2);
  EXPECT_FALSE(hp[2].base.power_gated);
  // The surface configuration sees the viewport as its surface.
  EXPECT_EQ(hp[2].size.surface_size.width, 1920);
  EXPECT_EQ(planes[2].status.requested_address.grph.addr.quad_part, 0x100000u);
  // This is 1.0 in the DPP's float format, the default for a plane that sets no multiplier.
  EXPECT_EQ(dp[2].hdr_mult, 0x1F000u);
}

// Compares the complete log, so any extra stage that starts to run on a plain flip makes it fail.
TEST_F(Dcn10HwseqFe, address_only_update_reprograms_address_and_blank_only) {
  pipe_ctx* p = head(0);
  // Clearing raw resets the flags together, and the next line then turns on a single one.
  planes[0].update_flags.raw = 0;
  planes[0].update_flags.bits.addr_update = 1;
  program(p);
  EXPECT_EQ(log, (std::vector<std::string>{"tg0.global_sync(0,0,0,0)", "tg0.vtg_params(1)", "vupdate_irq(0)",
                                           "tg0.blank_color(0,0,0)", "tg0.set_blank(0)", "hubp0.flip(1048576,0)",
                                           "hubp0.set_blank(0)", "dpp0.hdr_mult"}));
  // The HUBP is still marked power gated from SetUp, yet nothing is powered up: that work belongs
  // to a full update.
  EXPECT_TRUE(ip_request_writes().empty());
}

// Each row sets one flag and names lines that must appear and lines that must not, so both a
// skipped stage and a needless one are caught.
TEST_F(Dcn10HwseqFe, partial_updates_touch_only_their_stages) {
  struct Case {
    const char* name;
    void (*set)(dc_surface_update_flags&);
    std::vector<std::string> present, absent;
  } cases[] = {
      {"bpp", [](dc_surface_update_flags& f) { f.bits.bpp_change = 1; },
       {"dpp0.bias_scale", "hubp0.surface_config(" + n(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888) + ",0,0)"},
       {"dpp0.scaler(0,8)", "hubp0.viewport(1920x1080)"}},
      {"global alpha", [](dc_surface_update_flags& f) { f.bits.global_alpha_change = 1; },
       {"mpc.blending(0,2,255)", "dpp0.scaler(0,8)"},
       {"hubp0.viewport(1920x1080)", "dpp0.bias_scale"}},
      {"position", [](dc_surface_update_flags& f) { f.bits.position_change = 1; },
       {"dpp0.scaler(0,8)", "hubp0.viewport(1920x1080)"},
       {"mpc.blending(0,2,255)", "hubp0.surface_config(" + n(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888) + ",0,0)"}},
      {"gamma", [](dc_surface_update_flags& f) { f.bits.gamma_change = 1; },
       {"dpp0.degamma(0)"},
       {"dpp0.regamma(0,0)", "dpp0.scaler(0,8)"}},
      {"rotation", [](dc_surface_update_flags& f) { f.bits.rotation_change = 1; },
       {"hubp0.surface_config(" + n(SURFACE_PIXEL_FORMAT_GRPH_ARGB8888) + ",0,0)"},
       {"dpp0.scaler(0,8)", "dpp0.degamma(0)"}},
  };
  // The rows share one pipe and one plane; clearing the log and the flags is what keeps them
  // apart.
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = head(0);
    planes[0].update_flags.raw = 0;
    c.set(planes[0].update_flags);
    program(p);
    for (const auto& s : c.present) EXPECT_TRUE(logged(s)) << c.name << ": " << s << " in " << joined();
    for (const auto& s : c.absent) EXPECT_FALSE(logged(s)) << c.name << ": " << s;
    // Gamut remap and the HUBP setup are reached by none of these flags, so the check applies to
    // every row.
    EXPECT_FALSE(logged("dpp0.gamut(0)")) << c.name;
    EXPECT_FALSE(logged("hubp0.setup")) << c.name;
  }
}

TEST_F(Dcn10HwseqFe, cursor_is_reprogrammed_when_the_stream_has_one) {
  pipe_ctx* p = head(1);
  // A non-zero cursor address is what marks the stream as having a cursor.
  streams[1].cursor_attributes.address = 0x4000;
  program(p);
  EXPECT_TRUE(logged("cursor_pos(1)"));
  EXPECT_TRUE(logged("cursor_attr(1)"));
}

// Blanking is decided for the whole tree, so both planes are hidden here, and the timing generator
// has to be told to blank.
TEST_F(Dcn10HwseqFe, hidden_tree_stays_blanked_and_pipes_below_leave_the_otg_alone) {
  pipe_ctx* top = head(0);
  pipe_ctx* bottom = place(next.get(), 1, 0, 1);
  stack(top, bottom);
  planes[0].visible = false;
  planes[1].visible = false;
  program(top);
  EXPECT_TRUE(logged("tg0.set_blank(1)"));
  EXPECT_FALSE(logged("hubp0.set_blank(0)"));
  // Cleared so that the check below sees just the lines of the lower pipe.
  log.clear();
  run([&] { dcn10_program_pipe(d, bottom, next.get()); });
  // Both pipes share tg0 after stack(); if the lower one programmed it too, it would repeat or
  // override the work of the head pipe.
  EXPECT_TRUE(starting_with("tg").empty()) << joined();
}

// Per-pixel alpha takes effect only with a pipe below, as row two shows. Global alpha 0x40 sets
// just the alpha in global mode, but both gain and alpha in the combined mode. Pre-multiplication
// needs per-pixel blending and an RGB output, so the YCbCr row expects false.
TEST_F(Dcn10HwseqFe, blending_configuration_table) {
  struct Case {
    bool per_pixel, bottom, global, rgb;
    u32 mode;
    int gain, alpha;
    bool premult;
  } cases[] = {
      {false, false, false, true, MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA, 0xff, 0xff, false},
      {true, false, false, true, MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA, 0xff, 0xff, false},  // no bottom pipe
      {false, true, true, true, MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA, 0xff, 0x40, false},
      {true, true, false, true, MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA, 0xff, 0xff, true},
      {true, true, true, true, MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA_COMBINED_GLOBAL_GAIN, 0x40, 0x40, true},
      {true, true, false, false, MPCC_ALPHA_BLEND_MODE_PER_PIXEL_ALPHA, 0xff, 0xff, false},
  };
  for (const Case& c : cases) {
    log.clear();
    // place() does not clear bottom_pipe, so the link made by an earlier row would otherwise turn
    // a single plane into a stacked one.
    fresh_next();
    pipe_ctx* p = head(0);
    if (c.bottom) stack(p, place(next.get(), 1, 0, 1));
    planes[0].per_pixel_alpha = c.per_pixel;
    planes[0].global_alpha = c.global;
    planes[0].global_alpha_value = 0x40;
    streams[0].output_color_space = c.rgb ? COLOR_SPACE_SRGB : COLOR_SPACE_YCBCR709;
    // Without a full update the sequencer changes the blending in place, which gives the
    // mpc.blending line expected below.
    planes[0].update_flags.raw = 0;
    run([&] { dcn10_update_mpcc(d, p); });
    EXPECT_EQ(log.front(), "mpc.blending(0," + n(c.mode) + "," + n(c.alpha) + ")");
    // The blending line leaves out gain and pre-multiplication, so these are read from what the
    // real combiner stored.
    const mpcc_blnd_cfg& cfg = mpc_obj.base.mpcc_array[0].blnd_cfg;
    EXPECT_EQ(cfg.global_gain, c.gain);
    EXPECT_EQ(cfg.pre_multiplied_alpha, c.premult);
  }
}

TEST_F(Dcn10HwseqFe, full_blend_update_replaces_the_mpcc_in_the_tree) {
  pipe_ctx* p = head(0);
  planes[0].update_flags.bits.full_update = 1;
  // Turns on the check that an MPCC is idle before it is connected, which is the first line
  // expected.
  d->debug.sanity_checks = true;
  run([&] { dcn10_update_mpcc(d, p); });
  EXPECT_EQ(log[0], "mpc.idle_before_connect(0)");
  log.clear();
  // The second run finds MPCC 0 already in the tree and has to take it out before inserting it
  // again.
  run([&] { dcn10_update_mpcc(d, p); });
  EXPECT_EQ(log[0], "mpc.remove(0)");
  EXPECT_EQ(log[1], "mpc.insert(0,0,2,255,255,0)");
  // A single "0" shows that the node was replaced and not linked in twice.
  EXPECT_EQ(tree_of(0), "0");
}

TEST_F(Dcn10HwseqFe, failed_insertion_warns_once_and_still_records_the_ids) {
  pipe_ctx* p = head(0);
  planes[0].update_flags.bits.full_update = 1;
  // Works after SetUp because the combiner points at mpc_logged itself. The replacement neither
  // logs nor forwards, so the real tree stays empty.
  mpc_logged.insert_plane = [](mpc*, mpc_tree*, mpcc_blnd_cfg*, mpcc_sm_cfg*, mpcc*, int, int) -> mpcc* {
    return nullptr;
  };
  const size_t before = machine.board().size();
  run([&] { dcn10_update_mpcc(d, p); });
  // Run twice on purpose: the second failure must not print another warning.
  run([&] { dcn10_update_mpcc(d, p); });
  EXPECT_EQ(dctest::count_of(machine.board().substr(before), "WARNING"), 1);
  // The id is recorded despite the failure; before the call it held the invalid value.
  EXPECT_EQ(hp[0].base.opp_id, 0);
}

TEST_F(Dcn10HwseqFe, visual_confirm_colour_by_mode) {
  struct Case {
    u32 mode;
    std::string want;
  } cases[] = {
      {VISUAL_CONFIRM_DISABLE, "mpc.bg(0,500,64,500)"},  // the stream's black
      {VISUAL_CONFIRM_SURFACE, "mpc.bg(0,1023,0,0)"},
      {VISUAL_CONFIRM_HDR, "mpc.bg(0,511,511,511)"},
      {9, "mpc.bg(0,1023,0,0)"},  // linear bottom plane
      {VISUAL_CONFIRM_MPCTREE, "mpc.bg(0,500,64,500)"},
  };
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = head(0);
    // Gives the stream a black that is not zero, (500,64,500) in Cr, Y, Cb order, so falling back
    // to black differs from a colour left at zero.
    streams[0].output_color_space = COLOR_SPACE_YCBCR709;
    p->plane_res.scl_data.format = PIXEL_FORMAT_ARGB8888;
    planes[0].tiling_info.gfx9.swizzle = DC_SW_LINEAR;
    // One row uses a bare 9, so the table holds plain numbers and the cast makes them the enum
    // here.
    d->debug.visual_confirm = visual_confirm(c.mode);
    tg_color color = {};
    run([&] { dcn10_update_visual_confirm_color(d, p, &color, 0); });
    // The log must hold exactly one background write per call.
    EXPECT_EQ(log, std::vector<std::string>{c.want}) << c.mode;
  }
}

// Half of 600000 is 300000, so a DPP clock of 300000 fits and 300001 does not. For 600001 the
// integer half is still 300000. Going from 600000 to 500000, a clock of 100000 would fit in half,
// but the display clock is falling, so the divider stays off.
TEST_F(Dcn10HwseqFe, dpp_clock_is_halved_only_when_it_fits_and_dispclk_is_not_falling) {
  struct Case {
    int cur_disp, new_disp, new_dpp;
    bool divide;
  } cases[] = {
      {600000, 600000, 300000, true}, {600000, 600000, 300001, false}, {600001, 600001, 300000, true},
      {600000, 500000, 100000, false},  // falling display clock: not divided yet
      {600000, 700000, 300000, true},
  };
  for (const Case& c : cases) {
    for (bool with_dccg : {true, false}) {
      log.clear();
      // A null DCCG selects the path that records the DPP clock in the clock manager instead of
      // programming a DTO.
      pool->dccg = with_dccg ? &dccg_obj : nullptr;
      clk.clks.dispclk_khz = c.cur_disp;
      // Starts from zero, so a value found afterwards was written by this run.
      clk.clks.dppclk_khz = 0;
      next->bw_ctx.bw.dcn.clk.dispclk_khz = c.new_disp;
      next->bw_ctx.bw.dcn.clk.dppclk_khz = c.new_dpp;
      pipe_ctx* p = head(0);
      // Differs from the clocks in the table, which shows that the DTO gets the clock of the pipe
      // and not that of the state.
      p->plane_res.bw.dppclk_khz = 123000;
      planes[0].update_flags.bits.full_update = 1;
      program(p);
      EXPECT_TRUE(logged("dpp0.dppclk(" + n(c.divide) + ",1)")) << c.cur_disp << " " << c.new_dpp;
      if (with_dccg) {
        EXPECT_TRUE(logged("dccg.dpp_dto(0,123000)"));
        EXPECT_EQ(clk.clks.dppclk_khz, 0);
      } else {
        // The recorded clock follows the current display clock, not the new one: when rising from
        // 600000 to 700000 with the divider on, 300000 is expected and not 350000.
        EXPECT_EQ(clk.clks.dppclk_khz, c.divide ? c.cur_disp / 2 : c.cur_disp);
      }
    }
  }
}

TEST_F(Dcn10HwseqFe, side_by_side_second_pipe_scans_the_right_eye) {
  pipe_ctx* top = head(0);
  // Both pipes show plane 0, so the address handed to the second one has to be chosen by its
  // position in the tree.
  pipe_ctx* second = place(next.get(), 1, 0, 0);
  stack(top, second);
  streams[0].timing.timing_3d_format = TIMING_3D_FORMAT_SIDE_BY_SIDE;
  planes[0].address.type = PLN_ADDR_TYPE_GRPH_STEREO;
  planes[0].address.grph_stereo.left_addr.quad_part = 0x1000;
  planes[0].address.grph_stereo.right_addr.quad_part = 0x2000;
  run([&] { dcn10_update_plane_addr(d, second); });
  EXPECT_EQ(hp[1].flipped.grph_stereo.left_addr.quad_part, 0x2000u);
  // The exchange for the right eye is temporary: the shared plane must have its left address back,
  // or the first pipe would scan the wrong eye.
  EXPECT_EQ(planes[0].address.grph_stereo.left_addr.quad_part, 0x1000u);
  run([&] { dcn10_update_plane_addr(d, top); });
  EXPECT_EQ(hp[0].flipped.grph_stereo.left_addr.quad_part, 0x1000u);
}

// Unlike the side-by-side exchange, this change stays in the plane state: the type becomes stereo
// and the right address copies the left one, 0x100000.
TEST_F(Dcn10HwseqFe, a_3d_view_makes_a_mono_address_stereo_with_both_eyes_equal) {
  pipe_ctx* p = head(0);
  streams[0].view_format = VIEW_3D_FORMAT_FRAME_SEQUENTIAL;
  // With an immediate flip, status.current_address is updated within the same call, as checked
  // below.
  planes[0].flip_immediate = true;
  run([&] { dcn10_update_plane_addr(d, p); });
  EXPECT_EQ(planes[0].address.type, PLN_ADDR_TYPE_GRPH_STEREO);
  EXPECT_EQ(planes[0].address.grph_stereo.right_addr.quad_part, 0x100000u);
  EXPECT_EQ(planes[0].status.current_address.type, PLN_ADDR_TYPE_GRPH_STEREO);
  EXPECT_TRUE(logged("hubp0.flip(1048576,1)"));
  log.clear();
  // Plane -1 leaves plane_state null on this pipe.
  place(next.get(), 1, 1, -1);
  run([&] { dcn10_update_plane_addr(d, &next->res_ctx.pipe_ctx[1]); });
  EXPECT_TRUE(log.empty());  // no plane, nothing to program
}

TEST_F(Dcn10HwseqFe, pending_status_follows_the_flip_and_the_eye) {
  pipe_ctx* p = head(0);
  // A stereo type is used because the eye that is being scanned matters only for a stereo address.
  planes[0].status.requested_address.type = PLN_ADDR_TYPE_GRPH_STEREO;
  planes[0].status.requested_address.grph.addr.quad_part = 0x5000;
  hp[0].flip_pending = true;
  run([&] { dcn10_update_pending_status(p); });
  EXPECT_TRUE(planes[0].status.is_flip_pending);
  // While the flip is pending the current address keeps its old value; it moves to 0x5000 once the
  // HUBP reports the flip as done.
  EXPECT_EQ(planes[0].status.current_address.grph.addr.quad_part, 0u);
  hp[0].flip_pending = false;
  tg[0].left_eye = false;
  run([&] { dcn10_update_pending_status(p); });
  EXPECT_TRUE(planes[0].status.is_flip_pending);  // sticky until the caller clears it
  EXPECT_EQ(planes[0].status.current_address.grph.addr.quad_part, 0x5000u);
  EXPECT_TRUE(planes[0].status.is_right_eye);
}

// Self refresh was switched off at frame 7. Asking again in frame 7 changes nothing; from frame 8
// on it is restored and the flag is cleared, so it is not restored a second time.
TEST_F(Dcn10HwseqFe, self_refresh_comes_back_one_frame_after_an_mpo_transition) {
  pipe_ctx* p = head(0);
  hws.wa_state.sr_off_applied = true;
  hws.wa_state.sr_off_frame_count = 7;
  tg[0].frame = 7;
  run([&] { dcn10_update_pending_status(p); });
  EXPECT_FALSE(logged("sr_allowed(1)"));
  tg[0].frame = 8;
  // Makes the restored value 0: what comes back is the configured setting and not simply
  // "allowed".
  d->debug.disable_stutter = true;
  run([&] { dcn10_update_pending_status(p); });
  EXPECT_TRUE(logged("sr_allowed(0)"));
  EXPECT_FALSE(hws.wa_state.sr_off_applied);
}

// PQ needs both a mode and a curve, while user points load the curve alone. HLG is refused: the
// function returns false and writes nothing.
TEST_F(Dcn10HwseqFe, input_transfer_function_table) {
  struct Case {
    int type;  // -1: no function
    dc_transfer_func_predefined tf;
    bool result;
    std::vector<std::string> want;
  } cases[] = {
      {-1, TRANSFER_FUNCTION_SRGB, true, {"dpp0.degamma(0)"}},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB, true, {"dpp0.degamma(1)"}},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_BT709, true, {"dpp0.degamma(2)"}},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_PQ, true, {"dpp0.degamma(3)", "dpp0.degamma_pwl"}},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_LINEAR, true, {"dpp0.degamma(0)"}},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_HLG, false, {}},
      {TF_TYPE_BYPASS, TRANSFER_FUNCTION_SRGB, true, {"dpp0.degamma(0)"}},
      {TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB, true, {"dpp0.degamma_pwl"}},
  };
  auto tf = std::make_unique<dc_transfer_func>();
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = head(0);
    *tf = {};
    // The type is not read in the row with -1, which passes no function at all; 0 merely keeps the
    // cast valid.
    tf->type = dc_transfer_func_type(c.type < 0 ? 0 : c.type);
    tf->tf = c.tf;
    // A straight ramp from 0 to just under 1, the same for the three channels, gives the
    // translation a well-formed curve to work on.
    for (int i = 0; i < TRANSFER_FUNC_POINTS; ++i)
      tf->tf_pts.red[i] = tf->tf_pts.green[i] = tf->tf_pts.blue[i] = dc_fixpt_from_fraction(i, TRANSFER_FUNC_POINTS);
    planes[0].in_transfer_func = c.type < 0 ? nullptr : tf.get();
    bool r = false;
    run([&] { r = dcn10_set_input_transfer_func(d, p, &planes[0]); });
    EXPECT_EQ(r, c.result) << c.type << " " << c.tf;
    EXPECT_EQ(log, c.want) << c.type << " " << c.tf;
  }
  // The curve is local to this test while the plane belongs to the fixture, so the pointer is
  // dropped before the curve is freed.
  planes[0].in_transfer_func = nullptr;
}

// The table loads only when the gamma is not an identity, the debug switch is off and the format
// takes a table; each of the last three rows breaks one of these conditions.
TEST_F(Dcn10HwseqFe, input_lut_only_for_a_real_gamma_on_a_lut_format) {
  auto gamma = std::make_unique<dc_gamma>();
  struct Case {
    bool identity, always_regamma;
    surface_pixel_format fmt;
    bool lut;
  } cases[] = {
      {false, false, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, true},
      {true, false, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false},
      {false, true, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, false},
      {false, false, SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F, false},
  };
  for (const Case& c : cases) {
    log.clear();
    pipe_ctx* p = head(0);
    gamma->is_identity = c.identity;
    d->debug.always_use_regamma = c.always_regamma;
    planes[0].format = c.fmt;
    planes[0].gamma_correction = gamma.get();
    run([&] { dcn10_set_input_transfer_func(d, p, &planes[0]); });
    // Asks the format helper as well, so the expectation follows the helper's rule for the format.
    EXPECT_EQ(logged("dpp0.input_lut"), c.lut && dce_format_uses_input_lut(c.fmt)) << c.identity << c.always_regamma;
  }
  planes[0].gamma_correction = nullptr;
  // A pipe with no plane or DPP must be turned down with false before anything on it is used.
  pipe_ctx nothing = {};
  EXPECT_FALSE(dcn10_set_input_transfer_func(d, &nothing, &planes[0]));
}

// Modes seen in the log: 0 is bypass, 1 the built-in sRGB curve and 3 a curve supplied by the
// caller, the only one that comes with parameters.
TEST_F(Dcn10HwseqFe, output_transfer_function_choices) {
  auto tf = std::make_unique<dc_transfer_func>();
  pipe_ctx* p = head(0);
  struct Case {
    int type;
    dc_transfer_func_predefined pre;
    std::string want;
  } cases[] = {
      {-1, TRANSFER_FUNCTION_SRGB, "dpp0.regamma(0,0)"},
      {TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB, "dpp0.regamma(1,0)"},
      {TF_TYPE_BYPASS, TRANSFER_FUNCTION_SRGB, "dpp0.regamma(0,0)"},
      {TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB, "dpp0.regamma(3,1)"},
  };
  for (const Case& c : cases) {
    log.clear();
    *tf = {};
    tf->type = dc_transfer_func_type(c.type < 0 ? 0 : c.type);
    tf->tf = c.pre;
    for (int i = 0; i < TRANSFER_FUNC_POINTS; ++i)
      tf->tf_pts.red[i] = tf->tf_pts.green[i] = tf->tf_pts.blue[i] = dc_fixpt_from_fraction(i, TRANSFER_FUNC_POINTS);
    streams[0].out_transfer_func = c.type < 0 ? nullptr : tf.get();
    // Zeroed first, so that finding 256 proves this call wrote it.
    dp[0].base.regamma_params.hw_points_num = 0;
    bool r = false;
    run([&] { r = dcn10_set_output_transfer_func(d, p, &streams[0]); });
    EXPECT_TRUE(r);
    EXPECT_EQ(log, std::vector<std::string>{c.want}) << c.type;
    // User points are left out, since their count comes from the curve translation and not from
    // the fixed value.
    if (c.type != TF_TYPE_DISTRIBUTED_POINTS) EXPECT_EQ(dp[0].base.regamma_params.hw_points_num, 256u);
  }
  // A predefined curve other than sRGB goes through the translation: the
  // answer is the user curve when it translates, the bypass when not.
  for (dc_transfer_func_predefined pre : {TRANSFER_FUNCTION_PQ, TRANSFER_FUNCTION_GAMMA22}) {
    log.clear();
    tf->type = TF_TYPE_PREDEFINED;
    tf->tf = pre;
    streams[0].out_transfer_func = tf.get();
    pwl_params probe = {};
    // The test runs the same translation itself to learn which answer to expect, so it holds
    // whether or not a curve can be translated.
    const bool translates = cm_helper_translate_curve_to_hw_format(tf.get(), &probe, false);
    run([&] { dcn10_set_output_transfer_func(d, p, &streams[0]); });
    EXPECT_EQ(log, std::vector<std::string>{translates ? "dpp0.regamma(3,1)" : "dpp0.regamma(0,0)"}) << pre;
  }
  streams[0].out_transfer_func = nullptr;
  // A missing stream is answered with false.
  EXPECT_FALSE(dcn10_set_output_transfer_func(d, p, nullptr));
}

// The raw values have 32 fraction bits: 1LL << 32 is 1.0 and 3LL << 31 is 1.5. In the result one
// power of two is a step of 0x1000, so 1.0 gives 0x1F000, 1.5 adds half a step for 0x1F800, and
// 2.0 gives 0x20000. Zero means unset and is programmed as 1.0.
TEST_F(Dcn10HwseqFe, hdr_multiplier_is_a_custom_float_with_one_as_default) {
  struct Case {
    long long raw;
    u32 want;
  } cases[] = {{0, 0x1F000}, {1LL << 32, 0x1F000}, {2LL << 32, 0x20000}, {3LL << 31, 0x1F800}};
  for (const Case& c : cases) {
    pipe_ctx* p = head(0);
    planes[0].hdr_mult = fixed31_32{c.raw};
    run([&] { dcn10_set_hdr_multiplier(p); });
    EXPECT_EQ(dp[0].hdr_mult, c.want) << c.raw;
  }
}

TEST_F(Dcn10HwseqFe, gamut_remap_prefers_the_stream_matrix) {
  // The raw values 11 and 22 serve as marks that show which matrix was copied. In the bypass row
  // both matrices are still filled, yet the DPP must receive 0.
  struct Case {
    bool stream_on, plane_on;
    u32 type;
    long long first;
  } cases[] = {{true, true, GRAPHICS_GAMUT_ADJUST_TYPE_SW, 11}, {false, true, GRAPHICS_GAMUT_ADJUST_TYPE_SW, 22},
               {false, false, GRAPHICS_GAMUT_ADJUST_TYPE_BYPASS, 0}};
  for (const Case& c : cases) {
    pipe_ctx* p = head(0);
    streams[0].gamut_remap_matrix.enable_remap = c.stream_on;
    streams[0].gamut_remap_matrix.matrix[0] = fixed31_32{11};
    planes[0].gamut_remap_matrix.enable_remap = c.plane_on;
    planes[0].gamut_remap_matrix.matrix[0] = fixed31_32{22};
    run([&] { dcn10_program_gamut_remap(p); });
    EXPECT_EQ(dp[0].gamut.gamut_adjust_type, c.type);
    EXPECT_EQ(dp[0].gamut.temperature_matrix[0].value, c.first);
  }
}

// The offsets are dropped when four things hold: the plane is not layer 0, the top of its tree is
// layer 0, the output is RGB and the offset is positive. Each row after the first breaks one of
// them and keeps its offset. 0xFFF0 counts as negative because it is -16 in signed 16 bits.
TEST_F(Dcn10HwseqFe, rear_mpo_plane_gets_the_csc_without_offsets) {
  struct Case {
    const char* name;
    int layer, top_layer;
    dc_color_space space;
    u16 offset;
    u16 want;
  } cases[] = {
      {"rear RGB plane", 1, 0, COLOR_SPACE_SRGB, 16, 0},
      {"the bottom layer itself", 0, 0, COLOR_SPACE_SRGB, 16, 16},
      {"YCbCr output", 1, 0, COLOR_SPACE_YCBCR709, 16, 16},
      {"top of the tree not layer 0", 2, 1, COLOR_SPACE_SRGB, 16, 16},
      {"negative offset", 1, 0, COLOR_SPACE_SRGB, 0xFFF0, 0xFFF0},
  };
  for (const Case& c : cases) {
    log.clear();
    fresh_next();
    pipe_ctx* top = head(0);
    pipe_ctx* rear = place(next.get(), 1, 0, 1);
    stack(top, rear);
    planes[0].layer_index = c.top_layer;
    planes[1].layer_index = c.layer;
    // Selects the custom matrix; with it off, the default for the colour space is programmed, as
    // the last check shows.
    streams[0].csc_color_matrix.enable_adjustment = true;
    u16 m[12] = {1, 2, 3, c.offset, 5, 6, 7, c.offset, 9, 10, 11, c.offset};
    run([&] { dcn10_program_output_csc(d, rear, c.space, m, 0); });
    EXPECT_EQ(log, std::vector<std::string>{"dpp1.csc(" + n(c.want) + "," + n(c.want) + "," + n(c.want) + ")"})
        << c.name;
    // A coefficient that is not an offset must pass through unchanged.
    EXPECT_EQ(dp[1].csc[0], 1) << c.name;
    // The caller's matrix has to come back intact, since zeroing the offsets for one plane must
    // not affect the next one that uses it.
    EXPECT_EQ(m[3], c.offset);
    EXPECT_EQ(m[7], c.offset);
    EXPECT_EQ(m[11], c.offset);
  }
  log.clear();
  streams[0].csc_color_matrix.enable_adjustment = false;
  u16 m[12] = {};
  // Uses the pipe left in the new state by the last row, so that row's stacking still applies.
  run([&] { dcn10_program_output_csc(d, &next->res_ctx.pipe_ctx[1], COLOR_SPACE_YCBCR709, m, 0); });
  EXPECT_EQ(log, std::vector<std::string>{"dpp1.csc_default(" + n(COLOR_SPACE_YCBCR709) + ")"});
}

TEST_F(Dcn10HwseqFe, vm_aperture_and_context0_come_from_the_memory_hub) {
  // The rig's numbers for the memory-hub registers of the record.
  u32 r = dcn10hws::kVmRegBase;
  hregs.MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB = r++;
  hregs.MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB = r++;
  hregs.MC_VM_SYSTEM_APERTURE_LOW_ADDR = r++;
  hregs.MC_VM_SYSTEM_APERTURE_HIGH_ADDR = r++;
  hregs.DCHUBBUB_SDPIF_FB_BASE = r++;
  hregs.DCHUBBUB_SDPIF_FB_OFFSET = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32 = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32 = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_START_ADDR_HI32 = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_START_ADDR_LO32 = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_END_ADDR_HI32 = r++;
  hregs.VM_CONTEXT0_PAGE_TABLE_END_ADDR_LO32 = r++;
  hregs.VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_HI32 = r++;
  hregs.VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_LO32 = r++;
  // The matching shifts stay 0, so each field starts at bit 0 of its register and the mask alone
  // limits its width.
  hmask.PHYSICAL_PAGE_NUMBER_MSB = 0xF;
  hmask.PHYSICAL_PAGE_NUMBER_LSB = 0xFFFFFFFF;
  hmask.LOGICAL_ADDR = 0x3FFFFFFF;
  hmask.SDPIF_FB_BASE = 0xFFFFFF;
  hmask.SDPIF_FB_OFFSET = 0xFFFFFF;
  // Stores directly in the register file, as if the memory hub had been set up before the display
  // code ran.
  auto set = [&](u32 reg, u32 v) { fake.regs[reg] = v; };
  set(hregs.MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_MSB, 0xF1);  // above the field: masked off
  set(hregs.MC_VM_SYSTEM_APERTURE_DEFAULT_ADDR_LSB, 0x2345);
  set(hregs.MC_VM_SYSTEM_APERTURE_LOW_ADDR, 0x10);
  set(hregs.MC_VM_SYSTEM_APERTURE_HIGH_ADDR, 0x20);
  set(hregs.DCHUBBUB_SDPIF_FB_BASE, 0x30);
  set(hregs.DCHUBBUB_SDPIF_FB_OFFSET, 0x8);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_HI32, 0x1);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LO32, 0x1000);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_START_ADDR_HI32, 0x2);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_START_ADDR_LO32, 0x3);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_END_ADDR_HI32, 0x4);
  set(hregs.VM_CONTEXT0_PAGE_TABLE_END_ADDR_LO32, 0x5);
  set(hregs.VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_HI32, 0x6);
  set(hregs.VM_L2_PROTECTION_FAULT_DEFAULT_ADDR_LO32, 0x7);
  // Without this setting the hand-over is not expected, so the test turns it on before the full
  // update.
  d->config.gpu_vm_support = true;
  pipe_ctx* p = head(0);
  planes[0].update_flags.bits.full_update = 1;
  program(p);
  EXPECT_LT(at("hubp0.vm_aperture"), at("hubp0.vm_context0"));
  // The masked high part 0x1 and the low part 0x2345 form page number 0x100002345; shifted by 12
  // bits it is the byte address 0x100002345000.
  EXPECT_EQ(hp[0].apt.sys_default.quad_part, (1ULL << 32 | 0x2345) << 12);
  // The aperture limits are in units of 256 KiB: 0x10 shifted by 18 gives 0x400000, and 0x20 gives
  // 0x800000.
  EXPECT_EQ(hp[0].apt.sys_low.quad_part, 0x10ULL << 18);
  EXPECT_EQ(hp[0].apt.sys_high.quad_part, 0x20ULL << 18);
  // Moves the table base into the display's view by adding the frame buffer base and subtracting
  // its offset, both in 16 MiB units: 0x100001000 + 0x30000000 - 0x8000000 = 0x128001000.
  EXPECT_EQ(hp[0].vm0.pte_base.quad_part, (1ULL << 32 | 0x1000) + (0x30ULL << 24) - (0x8ULL << 24));
  EXPECT_EQ(hp[0].vm0.pte_start.quad_part, 2ULL << 32 | 3);
  EXPECT_EQ(hp[0].vm0.pte_end.quad_part, 4ULL << 32 | 5);
  EXPECT_EQ(hp[0].vm0.fault_default.quad_part, 6ULL << 32 | 7);
}

TEST_F(Dcn10HwseqFe, flip_interrupt_bit_on_the_head_pipe_only) {
  pipe_ctx* top = head(0);
  pipe_ctx* bottom = place(next.get(), 1, 0, 1);
  stack(top, bottom);
  // Both planes ask for the interrupt and both get a full update, so the position in the tree is
  // the one thing that can separate the two results.
  for (int i = 0; i < 2; ++i) {
    planes[i].flip_int_enabled = true;
    planes[i].update_flags.bits.full_update = 1;
  }
  program(top);
  program(bottom);
  EXPECT_TRUE(logged("hubp0.interrupt_bit"));
  EXPECT_FALSE(logged("hubp1.interrupt_bit"));
}

}  // namespace dcn10hws_fe
