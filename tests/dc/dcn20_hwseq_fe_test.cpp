// The DCN 2.0 front-end programming on test doubles: what the pipe
// comparison flags, what a commit then programs and in which order, the
// MPCC blending, the colour curves, the surface address, the pipe lock with
// its swap-lock groups and the post-unlock step.
#include <gtest/gtest.h>

#include "tests/dc/dcn20_hwseq_fe_rig.h"

namespace dcn20hwss {

// Builds a current state (cur) and a new state (nu), runs one sequencer function on them and
// compares the resulting event log as text. Most tests wire pipes, change one detail of the new
// state and then check either joined(), which pins the whole sequence, or at(), count() and
// logged(), which look at single events. The pipe comparison leaves its result in update_flags of
// the new pipes, and the commit and the post-unlock step act on those flags, so a test that calls
// post-unlock directly has to run the comparison first when it needs them.
class Dcn20HwseqFe : public Rig {
 public:
  // Pipe i of both states on stream 0, with plane `cur_plane` / `new_plane`
  // (-1 none).
  void both(int i, int cur_plane, int new_plane) {
    // Both sides get the same stream, so a test that then edits only np(i) creates exactly one
    // difference. both(0, -1, 0) models a plane appearing, both(0, 0, -1) one being removed and
    // both(0, 0, 0) one that stays.
    pipe_ctx* c = wire(cur.get(), i, stream);
    pipe_ctx* n = wire(nu.get(), i, stream);
    c->plane_state = cur_plane >= 0 ? &planes[cur_plane] : nullptr;
    n->plane_state = new_plane >= 0 ? &planes[new_plane] : nullptr;
  }
  // The names come out in the fixed order of the add calls, whatever order the flags were raised
  // in, so the expected strings must follow that order. Moving to another OPP, for instance, reads
  // "odm,opp_changed,mpcc". A flag without an add call would not show up in the comparison.
  static std::string flags(u32 raw) {
    pipe_update_flags f{};
    f.raw = raw;
    std::string s;
    // The comma goes in front of each name but the first, so a pipe without flags gives an empty
    // string, which is what the rows for unchanged pipes expect.
    const auto add = [&s](bool on, const char* n) {
      if (on) s += std::string(s.empty() ? "" : ",") + n;
    };
    add(f.bits.enable, "enable");
    add(f.bits.disable, "disable");
    add(f.bits.odm, "odm");
    add(f.bits.global_sync, "global_sync");
    add(f.bits.opp_changed, "opp_changed");
    add(f.bits.tg_changed, "tg_changed");
    add(f.bits.mpcc, "mpcc");
    add(f.bits.dppclk, "dppclk");
    add(f.bits.hubp_interdependent, "hubp_interdependent");
    add(f.bits.hubp_rq_dlg_ttu, "hubp_rq_dlg_ttu");
    add(f.bits.gamut_remap, "gamut_remap");
    add(f.bits.scaler, "scaler");
    add(f.bits.viewport, "viewport");
    add(f.bits.plane_changed, "plane_changed");
    add(f.bits.det_size, "det_size");
    return s;
  }
};

TEST_F(Dcn20HwseqFe, pipe_comparison_flags_what_changed) {
  // Each setup receives the fixture as an argument and runs later, inside the loop, because the
  // states it edits are replaced for every row after the table has been built.
  struct Case {
    const char* name;
    std::function<void(Dcn20HwseqFe*)> setup;
    const char* want;
  } cases[] = {
      {"nothing anywhere", [](Dcn20HwseqFe* t) { t->both(0, -1, -1); }, ""},
      {"new plane on a top pipe", [](Dcn20HwseqFe* t) { t->both(0, -1, 0); },
       "enable,odm,global_sync,mpcc,dppclk,hubp_interdependent,hubp_rq_dlg_ttu,gamut_remap,scaler,viewport,det_size"},
      {"new plane on a bottom pipe",
       [](Dcn20HwseqFe* t) {
         // Only the top_pipe link is added and pipe 0 stays without a plane. Compared with the row
         // above, odm and global_sync are absent: they are stream-level work that belongs to the
         // top pipe.
         t->both(1, -1, 1);
         t->np(1)->top_pipe = t->np(0);
       },
       "enable,mpcc,dppclk,hubp_interdependent,hubp_rq_dlg_ttu,gamut_remap,scaler,viewport,det_size"},
      {"plane removed", [](Dcn20HwseqFe* t) { t->both(0, 0, -1); }, "disable"},
      {"same plane, same pipe", [](Dcn20HwseqFe* t) { t->both(0, 0, 0); }, ""},
      {"another plane record", [](Dcn20HwseqFe* t) { t->both(0, 0, 1); }, "plane_changed"},
      {"plane moved to another OPP",
       [](Dcn20HwseqFe* t) {
         // The timing generator is unchanged, so tg_changed stays clear. A different OPP still
         // means a new ODM mapping and a new MPCC connection, hence three flags for one changed
         // pointer.
         t->both(0, 0, 0);
         t->np(0)->stream_res.opp = &t->opp[1];
       },
       "odm,opp_changed,mpcc"},
      {"ODM partner gained",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         odm(t->np(0), t->wire(t->nu.get(), 1, t->stream));
       },
       "odm"},
      {"ODM partner on another pipe",
       [](Dcn20HwseqFe* t) {
         // Both states have a partner, pipe 1 in the current and pipe 2 in the new one. Comparing
         // only whether a partner exists would miss this change, so the row shows that its
         // identity counts.
         t->both(0, 0, 0);
         odm(t->cp(0), t->wire(t->cur.get(), 1, t->stream));
         odm(t->np(0), t->wire(t->nu.get(), 2, t->stream));
       },
       "odm"},
      {"global sync moved",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->pipe_dlg_param.vupdate_width = 9;
       },
       "global_sync"},
      {"global sync of a bottom pipe is its top's",
       [](Dcn20HwseqFe* t) {
         // The changed vstartup_start sits on a pipe that has a top pipe in the new state. The
         // empty result shows that such a pipe's own sync values are not compared.
         t->both(1, 1, 1);
         t->np(1)->top_pipe = t->np(0);
         t->np(1)->pipe_dlg_param.vstartup_start = 9;
       },
       ""},
      {"other timing generator",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->stream_res.tg = &t->tg[1];
       },
       "tg_changed"},
      {"other DPP",
       [](Dcn20HwseqFe* t) {
         // The MPCC takes its input from the DPP, so another DPP asks for a new connection and is
         // reported as mpcc.
         t->both(0, 0, 0);
         t->np(0)->plane_res.dpp = &t->dp[1];
       },
       "mpcc"},
      {"DPP clock",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->plane_res.bw.dppclk_khz = 100000;
       },
       "dppclk"},
      {"DET size",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->det_buffer_size_kb = 164;
       },
       "det_size"},
      {"scaler taps",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->plane_res.scl_data.taps.h_taps = 4;
       },
       "scaler"},
      {"chroma viewport",
       [](Dcn20HwseqFe* t) {
         // The viewports are part of scl_data, so a viewport change also counts as a scaler
         // change. The taps row above raises scaler alone, since no viewport moved there.
         t->both(0, 0, 0);
         t->np(0)->plane_res.scl_data.viewport_c.width = 960;
       },
       "scaler,viewport"},
      {"prefetch field only",
       [](Dcn20HwseqFe* t) {
         // Both fields belong to the group that depends on the other pipes, and changing them must
         // not trigger the full request and deadline setup. The next row adds refcyc_h_blank_end,
         // which is outside that group, and gets both flags.
         t->both(0, 0, 0);
         t->np(0)->dlg_regs.dst_y_prefetch = 7;
         t->np(0)->ttu_regs.qos_level_flip = 2;
       },
       "hubp_interdependent"},
      {"prefetch and another deadline field",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->dlg_regs.dst_y_prefetch = 7;
         t->np(0)->dlg_regs.refcyc_h_blank_end = 3;
       },
       "hubp_interdependent,hubp_rq_dlg_ttu"},
      {"request register",
       [](Dcn20HwseqFe* t) {
         t->both(0, 0, 0);
         t->np(0)->rq_regs.plane1_base_address = 1;
       },
       "hubp_rq_dlg_ttu"},
  };
  for (const Case& c : cases) {
    // New states for each row keep links, planes and flags of one case out of the next. The pipe
    // indices have to be filled in again before the setup wires anything.
    cur = std::make_unique<dc_state>();
    nu = std::make_unique<dc_state>();
    for (int i = 0; i < 4; ++i) {
      cur->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
      nu->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
    }
    c.setup(this);
    for (int i = 0; i < 4; ++i) {
      np(i)->update_flags.raw = 0xffffffff;  // stale flags are cleared first
      dcn20_detect_pipe_changes(cp(i), np(i));
    }
    // All four pipes were compared, but one is checked: pipe 1 if it alone has a plane or if it
    // hangs below a top pipe, otherwise pipe 0. For the removed plane neither pipe has a plane any
    // more, so pipe 0 is read. For the ODM rows pipe 1 has neither a plane nor a top pipe, so it
    // is pipe 0 again.
    const int i = np(1)->plane_state && !np(0)->plane_state ? 1 : (np(1)->top_pipe ? 1 : 0);
    EXPECT_EQ(flags(np(i)->update_flags.raw), c.want) << c.name;
  }
}

// Pins the complete order of a first programming: the stream's timing, the clocks and
// initialisation of the pipe, then DPP, blending, scaler, viewport and cursor, then the surface
// and its address. The HUBP is unblanked only after the address is set, so it does not start
// fetching from an unprogrammed surface.
TEST_F(Dcn20HwseqFe, a_new_plane_is_programmed_once_in_full) {
  d->current_state = cur.get();
  both(0, -1, 0);
  // A non-zero cursor address gives the commit a cursor to program, which puts cursor_pos(0) and
  // cursor_attr(0) into the expected log.
  stream->cursor_attributes.address = 0x1000;
  const std::string board = run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  // opp15 in the ocsc event is the OPP number kept on the HUBP, still at its unconnected value
  // 0xf. On this path update_mpcc is only logged, so nothing stores the real number, whereas the
  // test that moves a plane sets hp[0].opp_id by hand and sees opp1.
  EXPECT_EQ(joined(),
            "hws.blank(0,0);tg0.global_sync(0,0,0,0);tg0.wait_vblank;tg0.wait_vactive;tg0.vtg_params(1);"
            "vupdate_irq(0);update_odm(0);"
            "hubp0.clk(1);hubp0.init;opp0.clock(1);"
            "dpp0.dppclk(0,1);hubp0.vtg(0);hubp0.setup;hubp0.interdependent;dpp0.setup(3,1,0);update_mpcc(0);"
            "dpp0.scaler(alpha=0);hubp0.viewport(1920x1080);cursor_pos(0);cursor_attr(0);gamut(0);ocsc(0,1,opp15);"
            "hubp0.surface(3,1920x1080,0);plane_addr(0);hubp0.blank(0);"
            "hdr(0);in_tf(0);out_tf(0);opp0.dyn_expansion(5);opp0.fmt;");
  // The console line belongs to taking a plane away, so a plane that is only added must not print
  // it.
  EXPECT_EQ(board.find("Reset mpcc"), std::string::npos);
  EXPECT_FALSE(hp[0].power_gated);
}

TEST_F(Dcn20HwseqFe, an_invisible_new_plane_keeps_its_stream_blanked) {
  both(0, -1, 0);
  planes[0].visible = false;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  // The second argument is 1 here and 0 for a visible plane. The blank request is the very first
  // event, before any part of the pipe is touched.
  EXPECT_EQ(at("hws.blank(0,1)"), 0) << joined();
}

TEST_F(Dcn20HwseqFe, a_bottom_pipe_is_programmed_after_its_top_without_the_stream_steps) {
  both(0, -1, 0);
  both(1, -1, 1);
  stack(np(0), np(1));
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  // Blanking and global sync act on the timing generator that the whole tree shares, so they run
  // once, for the top pipe.
  EXPECT_EQ(count("hws.blank(0,0)"), 1);
  EXPECT_FALSE(logged("hws.blank(1,0)"));
  EXPECT_FALSE(logged("tg1.global_sync(0,0,0,0)"));
  // The top pipe is finished up to its unblanking before the first step on the bottom pipe begins,
  // so the two pipes' programming does not interleave.
  EXPECT_LT(at("hubp0.blank(0)"), at("hubp1.clk(1)")) << joined();
  EXPECT_TRUE(logged("hubp1.blank(0)"));
}

// The timing generator has one vready setting for all pipes it feeds, so the slowest pipe decides.
// From the top pipe the offsets 10, 30 and 20 are all considered and give 30.
TEST_F(Dcn20HwseqFe, global_sync_takes_the_largest_vready_of_the_group) {
  both(0, -1, 0);
  both(1, -1, 1);
  stack(np(0), np(1));
  np(0)->pipe_dlg_param.vready_offset = 10;
  np(1)->pipe_dlg_param.vready_offset = 30;
  // Pipe 2 joins as ODM partner of the top pipe, with a value between the other two. Asked for
  // itself it answers 20, so the walk from a partner does not return to the first pipe's tree.
  pipe_ctx* o = wire(nu.get(), 2, stream);
  odm(np(0), o);
  o->pipe_dlg_param.vready_offset = 20;
  EXPECT_EQ(dcn20_calculate_vready_offset_for_group(np(0)), 30);
  EXPECT_EQ(dcn20_calculate_vready_offset_for_group(o), 20) << "an ODM pipe's own chain only";
  EXPECT_EQ(dcn20_calculate_vready_offset_for_group(np(1)), 30);
}

TEST_F(Dcn20HwseqFe, the_private_program_pipe_slot_replaces_the_pipe_programming) {
  both(0, -1, 0);
  both(1, -1, 1);
  stack(np(0), np(1));
  // With this slot set, the expected log holds nothing but the two slot calls: neither the stream
  // steps nor any block is touched directly. The top pipe still comes before the bottom pipe.
  hws.funcs.program_pipe = s_program_pipe;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined(), "program_pipe(0);program_pipe(1);");
}

// Removal takes two phases. Under the lock the plane is only blanked and disconnected, because the
// hardware goes on with the old configuration until the update latches. Powering the pipe down is
// left to the step after the unlock.
TEST_F(Dcn20HwseqFe, a_removed_plane_is_blanked_and_disconnected_then_powered_down_after_unlock) {
  both(0, 0, -1);
  const std::string board = run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined(), "hws.blank(0,1);disconnect(0);");
  EXPECT_NE(board.find("Reset mpcc for pipe 0\n"), std::string::npos) << board;
  // This step finds the pipe through the disable flag that the commit left in nu, so it must get
  // the same state and come second.
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  EXPECT_EQ(joined(), "disable_plane(0);");
}

// The MPCC has to leave the old OPP's tree before it can join the new one, which is why
// disconnect(0) must be the first event. Everything behind the OPP (colour conversion, dynamic
// expansion, format) is then programmed again on opp1.
TEST_F(Dcn20HwseqFe, a_plane_moved_to_another_opp_is_reconnected_with_its_output_stages) {
  both(0, 0, 0);
  np(0)->stream_res.opp = &opp[1];
  // The colour conversion step takes the OPP number from the HUBP. The logged update_mpcc does not
  // store it here, so the test supplies the value a real connection would leave.
  hp[0].opp_id = 1;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(at("disconnect(0)"), 0) << joined();
  EXPECT_TRUE(logged("update_odm(0)"));
  EXPECT_TRUE(logged("update_mpcc(0)"));
  EXPECT_TRUE(logged("ocsc(0,1,opp1)"));
  EXPECT_TRUE(logged("opp1.dyn_expansion(5)"));
  EXPECT_TRUE(logged("opp1.fmt"));
  EXPECT_FALSE(logged("hubp0.clk(1)")) << "the plane stays enabled";
}

TEST_F(Dcn20HwseqFe, an_address_update_programs_only_the_address) {
  both(0, 0, 0);
  // The address update is requested by the plane's own flag, not by the pipe comparison, which
  // sees the same plane on the same pipe and raises nothing.
  planes[0].update_flags.bits.addr_update = 1;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined(), "plane_addr(0);");
  // The states stay as they were and only the request is withdrawn, so the empty log shows that
  // the address event came from this flag alone.
  planes[0].update_flags.raw = 0;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined(), "") << "nothing changed, nothing programmed";
}

// A new state starts without the group numbers, so the commit has to copy them over. If it did
// not, the pipe would forget a group that the pool still counts as taken.
TEST_F(Dcn20HwseqFe, a_stream_keeps_its_swap_lock_group_across_commits) {
  both(0, 0, 0);
  cp(0)->stream_res.gsl_group = 2;
  both(1, -1, -1);
  // Pipe 1 serves another stream in the new state. Its old group 3 belonged to the former stream
  // and must not follow the pipe, so the expected value is 0, while pipe 0 keeps 2.
  wire(nu.get(), 1, &streams[1]);
  cp(1)->stream_res.gsl_group = 3;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(np(0)->stream_res.gsl_group, 2);
  EXPECT_EQ(np(1)->stream_res.gsl_group, 0);
}

TEST_F(Dcn20HwseqFe, triple_buffering_is_handed_to_top_pipes_when_enabled) {
  both(0, 0, 0);
  both(1, 1, 1);
  stack(np(0), np(1));
  d->hwss.program_triplebuffer = s_triple;
  // The slot is called with the plane's setting even when that is false, so triple(0,0) means pipe
  // 0 with triple buffering off. Pipe 1 gets no call of its own because it is a bottom pipe.
  planes[0].triplebuffer_flips = false;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_FALSE(logged("triple(0,0)")) << "off unless the debug option asks";
  d->debug.enable_tri_buf = true;
  run([&] { dcn20_program_front_end_for_ctx(d, nu.get()); });
  EXPECT_EQ(joined(), "triple(0,0);");
  // Calls the sequencer's own function directly, past the recording slot, to show that the value
  // reaches the HUBP.
  run([&] { dcn20_program_triple_buffer(d, np(0), true); });
  EXPECT_EQ(joined(), "hubp0.triple(1);");
}

// Two pipes that scan out one plane must flip in the same instant. An immediate flip does not wait
// for vertical sync, so the pipes are tied together by one of three swap-lock groups for as long
// as such flips go on.
TEST_F(Dcn20HwseqFe, lock_groups_split_trees_with_immediate_flips) {
  auto tree = [&](int top, int bottom) {
    pipe_ctx* t = wire(nu.get(), top, stream);
    pipe_ctx* b = wire(nu.get(), bottom, stream);
    t->plane_state = &planes[0];
    b->plane_state = &planes[0];  // a plane split across two pipes
    stack(t, b);
    return t;
  };
  planes[0].flip_immediate = true;
  // Three trees of two pipes need six pipes, so the pool and the state are enlarged together
  // before any tree is wired.
  pool->pipe_count = 6;
  nu = std::make_unique<dc_state>();
  for (int i = 0; i < 6; ++i) nu->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
  pipe_ctx* trees[3] = {tree(0, 1), tree(2, 3), tree(4, 5)};
  // A pipe stores its group as 1 to 3, with 0 for none, while the pool's flags count from gsl_0.
  // The second tree (i = 1, timing generator 2) therefore gets group 2, the enable bits 010 and
  // the flag gsl_1. The group is set up before the lock is taken, so the lock already covers both
  // pipes.
  for (int i = 0; i < 3; ++i) {
    run([&] { dcn20_pipe_control_lock(d, trees[i], true); });
    EXPECT_EQ(trees[i]->stream_res.gsl_group, i + 1);
    const std::string g = i == 0 ? "100" : i == 1 ? "010" : "001";
    EXPECT_EQ(joined(), "tg" + I(2 * i) + ".gsl(" + g + ",1);tg" + I(2 * i) + ".gsl_source(" + I(i + 1) + ",4);tg" +
                            I(2 * i) + ".lock;");
  }
  EXPECT_TRUE(pool->gsl_groups.gsl_0 && pool->gsl_groups.gsl_1 && pool->gsl_groups.gsl_2);

  // A fourth tree finds every group taken.
  dc_state extra{};
  // Copies the first tree and then undoes what must not be shared. The copied links still point at
  // the pipes in nu and the copied group would look like one already held, so both are set anew.
  pipe_ctx* t = &extra.res_ctx.pipe_ctx[0];
  pipe_ctx* b = &extra.res_ctx.pipe_ctx[1];
  *t = *trees[0];
  *b = *trees[0]->bottom_pipe;
  t->stream_res.gsl_group = 0;
  t->bottom_pipe = b;
  b->top_pipe = t;
  b->bottom_pipe = nullptr;
  // Running out of groups is not fatal: the tree stays at group 0, a warning is printed and the
  // timing generator is locked all the same.
  const std::string board = run([&] { dcn20_pipe_control_lock(d, t, true); });
  EXPECT_EQ(t->stream_res.gsl_group, 0);
  EXPECT_EQ(joined(), "tg0.lock;");
  EXPECT_NE(board.find("dcn20_setup_gsl_group_as_lock():"), std::string::npos) << board;
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;

  // A flip that is no longer immediate gives the group back when locking.
  planes[0].flip_immediate = false;
  // This tree still holds group 2, although its plane has stopped flipping immediately. Locking
  // clears the enable bits, resets the source of group 2, frees gsl_1 in the pool and only then
  // locks, so another tree can take the group.
  run([&] { dcn20_pipe_control_lock(d, trees[1], true); });
  EXPECT_EQ(trees[1]->stream_res.gsl_group, 0);
  EXPECT_FALSE(pool->gsl_groups.gsl_1);
  EXPECT_EQ(joined(), "tg2.gsl(000,0);tg2.gsl_source(2,0);tg2.lock;");
}

// A swap-lock group only serves to keep several pipes together. With one pipe there is nothing to
// synchronise, so the immediate flag makes no difference to the log.
TEST_F(Dcn20HwseqFe, a_single_pipe_never_takes_a_lock_group) {
  pipe_ctx* p = wire(nu.get(), 0, stream);
  p->plane_state = &planes[0];
  for (bool imm : {true, false}) {
    planes[0].flip_immediate = imm;
    run([&] {
      dcn20_pipe_control_lock(d, p, true);
      dcn20_pipe_control_lock(d, p, false);
    });
    EXPECT_EQ(p->stream_res.gsl_group, 0);
    EXPECT_EQ(joined(), "tg0.lock;tg0.unlock;") << imm;
  }
}

TEST_F(Dcn20HwseqFe, unlock_without_immediate_flip_gives_the_group_back) {
  pipe_ctx* t = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  stack(t, b);
  t->plane_state = &planes[0];
  b->plane_state = &planes[1];
  // The pipe's number and the pool's flag describe the same ownership and have to agree: group 1
  // on the pipe is gsl_0 in the pool. Releasing clears both.
  t->stream_res.gsl_group = 1;
  pool->gsl_groups.gsl_0 = 1;
  run([&] { dcn20_pipe_control_lock(d, t, false); });
  // The group is given back before the unlock, while the update is still held.
  EXPECT_EQ(joined(), "tg0.gsl(000,0);tg0.gsl_source(1,0);tg0.unlock;");
  EXPECT_FALSE(pool->gsl_groups.gsl_0);
}

// Taking the lock while an immediate flip is still pending could catch the pipes between two
// pictures, so each pipe of the tree is polled first.
TEST_F(Dcn20HwseqFe, lock_waits_for_pending_immediate_flips_within_a_bound) {
  pipe_ctx* t = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  stack(t, b);
  t->plane_state = &planes[0];
  b->plane_state = &planes[1];
  planes[0].flip_immediate = true;
  planes[1].flip_immediate = true;
  // Three pending answers followed by one clear answer make four polls. The second HUBP never
  // reports completion and is given up after 100000 polls with a warning. The lock is still taken
  // afterwards, so a stuck flip cannot hang the commit.
  ans.flip_pending_polls[0] = 3;
  ans.flip_pending_polls[1] = 1000000;  // never lands
  const std::string board = run([&] { dcn20_pipe_control_lock(d, t, true); });
  EXPECT_EQ(ans.flip_polls[0], 4);
  EXPECT_EQ(ans.flip_polls[1], 100000);
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_EQ(log.back(), "tg0.lock");
}

TEST_F(Dcn20HwseqFe, lock_takes_the_triple_buffer_lock_for_triple_buffered_flips_and_skips_bottom_pipes) {
  pipe_ctx* t = wire(nu.get(), 0, stream);
  pipe_ctx* b = wire(nu.get(), 1, stream);
  stack(t, b);
  t->plane_state = &planes[0];
  // The plane's setting selects the other pair of lock calls, and lock and unlock must choose
  // alike. Pipe b leaves no event because the top pipe's lock covers the timing generator they
  // share, and a null pipe is ignored.
  planes[0].triplebuffer_flips = true;
  run([&] {
    dcn20_pipe_control_lock(d, t, true);
    dcn20_pipe_control_lock(d, t, false);
    dcn20_pipe_control_lock(d, b, true);
    dcn20_pipe_control_lock(d, nullptr, true);
  });
  EXPECT_EQ(joined(), "tg0.tb_lock;tg0.tb_unlock;");
}

// Sets up a tree of two pipes (0 and 1), a single pipe 2 and a removed plane on pipe 3, with pipes
// 0 and 2 marked vtp_locked.
TEST_F(Dcn20HwseqFe, post_unlock_handles_every_vtp_locked_pipe) {
  both(0, 0, 0);
  both(2, 2, 2);
  both(3, 3, -1);
  pipe_ctx* b = np(1);
  wire(nu.get(), 1, stream);
  b->plane_state = &planes[1];
  stack(np(0), b);
  np(0)->vtp_locked = true;
  np(2)->vtp_locked = true;
  // The post-unlock step reads update_flags and does not compare the states itself, so the flags
  // have to be produced here.
  for (int i = 0; i < 4; ++i) dcn20_detect_pipe_changes(cp(i), np(i));
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  // For each marked pipe the step waits until its OPP is blank and then blanks every HUBP of its
  // tree, from top to bottom. Pipe 3 is disabled once in the first pass and once more after each
  // of the two marked pipes, three times in all.
  EXPECT_EQ(joined(),
            "disable_plane(3);wait_blank(opp0);hubp0.blank(1);hubp1.blank(1);disable_plane(3);"
            "wait_blank(opp2);hubp2.blank(1);disable_plane(3);");
  // The mark is cleared once handled, so a later call does not blank the pipe again.
  EXPECT_FALSE(np(0)->vtp_locked);
  EXPECT_FALSE(np(2)->vtp_locked);
}

TEST_F(Dcn20HwseqFe, post_unlock_waits_for_a_new_planes_first_flip) {
  both(0, -1, 0);
  dcn20_detect_pipe_changes(cp(0), np(0));
  // Five pending answers and one clear answer give six polls. The wait applies because the
  // comparison above has flagged the pipe as newly enabled.
  ans.flip_pending_polls[0] = 5;
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  EXPECT_EQ(ans.flip_polls[0], 6);
}

TEST_F(Dcn20HwseqFe, post_unlock_work_arounds) {
  hws.wa.wa_dedcn21_147 = true;
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  EXPECT_EQ(joined(), "hubbub.wa_147;");

  hws.wa.wa_dedcn21_147 = false;
  // This work-around reacts to a change in the number of planes on a single stream, here from one
  // to two. It switches self refresh off and records the frame counter, 77, at which that
  // happened.
  hws.wa.wa_no_self_refresh_mpo_transition = true;
  cur->stream_count = 1;
  nu->stream_count = 1;
  cur->stream_status[0].plane_count = 1;
  nu->stream_status[0].plane_count = 2;
  ans.vblank_counter = 77;
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  EXPECT_EQ(joined(), "hubbub.self_refresh(0);");
  EXPECT_TRUE(hws.wa_state.sr_off_applied);
  EXPECT_EQ(hws.wa_state.sr_off_frame_count, 77u);

  hws.wa_state.sr_off_applied = false;
  // With one plane in both states there is no transition, so neither the hub nor the recorded
  // state may change.
  nu->stream_status[0].plane_count = 1;
  run([&] { dcn20_post_unlock_program_front_end(d, nu.get()); });
  EXPECT_TRUE(log.empty()) << joined();
  EXPECT_FALSE(hws.wa_state.sr_off_applied);
}

TEST_F(Dcn20HwseqFe, blending_follows_the_planes_alpha) {
  // Without per-pixel alpha the mode is 2, with it 0, and with both kinds of alpha 1. When global
  // alpha is off its value is ignored and 255 is used, as in the first row, where the table holds
  // 0. In mode 1 the value goes into the gain as well, so 0x40 appears twice as 64. The RGBE_ALPHA
  // format has per-pixel alpha but is not treated as pre-multiplied.
  struct Case {
    bool ppa, ga;
    int ga_value;
    surface_pixel_format fmt;
    const char* want;
  } cases[] = {
      {false, false, 0, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, "mode2,pm0,gain255,ga255"},
      {false, true, 0x80, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, "mode2,pm0,gain255,ga128"},
      {true, false, 0, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, "mode0,pm1,gain255,ga255"},
      {true, true, 0x40, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, "mode1,pm1,gain64,ga64"},
      {true, false, 0, SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA, "mode0,pm0,gain255,ga255"},
  };
  // The pipe has index 0 but uses the blocks with index 2. Had both been 0, a mix-up of pipe index
  // and block instance would not show.
  pipe_ctx* p = wire(nu.get(), 0, stream, 2);
  p->plane_state = &planes[0];
  p->update_flags.bits.mpcc = 1;
  for (const Case& c : cases) {
    planes[0].per_pixel_alpha = c.ppa;
    planes[0].global_alpha = c.ga;
    planes[0].global_alpha_value = c.ga_value;
    planes[0].format = c.fmt;
    run([&] { dcn20_update_mpcc(d, p); });
    EXPECT_EQ(joined(), std::string("mpc.insert(opp2,dpp2,mpcc2,") + c.want + ");");
  }
  // The connection is noted on the HUBP, and later steps such as the colour conversion read the
  // OPP number from there.
  EXPECT_EQ(hp[2].opp_id, 2);
  EXPECT_EQ(hp[2].mpcc_id, 2);
}

TEST_F(Dcn20HwseqFe, blending_reconnects_only_on_a_full_or_mpcc_update) {
  pipe_ctx* p = wire(nu.get(), 0, stream);
  p->plane_state = &planes[0];
  // Without a full update or the mpcc flag only the blending settings change. The MPCC stays where
  // it is, which avoids taking a visible plane out of the tree.
  run([&] { dcn20_update_mpcc(d, p); });
  EXPECT_EQ(joined(), "mpc.blend(mpcc0,mode2,pm0);");
  EXPECT_EQ(hp[0].mpcc_id, 0xf) << "no reconnection, ids untouched";

  planes[0].update_flags.bits.full_update = 1;
  // The tree already contains an MPCC for this DPP, so it is removed first. Inserting it again
  // without that would put it into the tree twice.
  ans.found_mpcc = &mp->mpcc_array[0];
  run([&] { dcn20_update_mpcc(d, p); });
  EXPECT_EQ(joined(), "mpc.remove(opp0,mpcc0);mpc.insert(opp0,dpp0,mpcc0,mode2,pm0,gain255,ga255);");

  // With no MPCC found there is nothing to remove. The sanity option adds a check that the MPCC is
  // idle before the connection, and an insertion that fails leads to a warning.
  ans.found_mpcc = nullptr;
  d->debug.sanity_checks = true;
  ans.insert_fails = true;
  const std::string board = run([&] { dcn20_update_mpcc(d, p); });
  EXPECT_EQ(joined(), "mpc.idle_before_connect(0);mpc.insert(opp0,dpp0,mpcc0,mode2,pm0,gain255,ga255);");
  EXPECT_NE(board.find("WARNING"), std::string::npos);
}

TEST_F(Dcn20HwseqFe, a_pending_mpcc_disconnect_is_waited_for_before_blending) {
  pipe_ctx* p = wire(nu.get(), 0, stream, 1);
  p->plane_state = &planes[0];
  p->update_flags.bits.mpcc = 1;
  // The pending mark sits on opp[3] and not on the pipe's own OPP, so the search has to cover all
  // OPPs for the MPCC about to be reused. Once waited for, the mark is cleared.
  opp[3].mpcc_disconnect_pending[1] = true;
  run([&] { dcn20_update_dchubp_dpp(d, p, nu.get()); });
  EXPECT_LT(at("mpc.assert_idle(1)"), at("update_mpcc(0)")) << joined();
  EXPECT_FALSE(opp[3].mpcc_disconnect_pending[1]);
}

TEST_F(Dcn20HwseqFe, input_transfer_functions) {
  dc_transfer_func tf{};
  // A missing function, the bypass type and an unknown type (9) all switch the degamma off and
  // count as success. PQ needs two steps, the mode and then the table. HLG is refused: the
  // function returns false and writes nothing.
  struct Case {
    bool has_tf;
    dc_transfer_func_type type;
    dc_transfer_func_predefined pre;
    bool result;
    const char* want;
  } cases[] = {
      {false, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB, true, "dpp0.degamma(0);"},
      {true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_SRGB, true, "dpp0.degamma(1);"},
      {true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_BT709, true, "dpp0.degamma(2);"},
      {true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_PQ, true, "dpp0.degamma(3);dpp0.degamma_pwl(1);"},
      {true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_LINEAR, true, "dpp0.degamma(0);"},
      {true, TF_TYPE_PREDEFINED, TRANSFER_FUNCTION_HLG, false, ""},
      {true, TF_TYPE_BYPASS, TRANSFER_FUNCTION_SRGB, true, "dpp0.degamma(0);"},
      {true, TF_TYPE_DISTRIBUTED_POINTS, TRANSFER_FUNCTION_SRGB, true, "dpp0.degamma_pwl(1);"},
      {true, dc_transfer_func_type(9), TRANSFER_FUNCTION_SRGB, true, "dpp0.degamma(0);"},
  };
  pipe_ctx* p = wire(nu.get(), 0, stream);
  p->plane_state = &planes[0];
  for (const Case& c : cases) {
    tf.type = c.type;
    tf.tf = c.pre;
    planes[0].in_transfer_func = c.has_tf ? &tf : nullptr;
    // Starts with the opposite of the expected result, so the check passes only if the call really
    // assigned the value.
    bool r = !c.result;
    run([&] { r = dcn20_set_input_transfer_func(d, p, &planes[0]); });
    EXPECT_EQ(r, c.result) << int(c.type) << "/" << int(c.pre);
    EXPECT_EQ(joined(), c.want) << int(c.type) << "/" << int(c.pre);
  }
  planes[0].in_transfer_func = nullptr;
  // A missing plane and a pipe without a DPP are both refused with false before anything is used.
  EXPECT_FALSE(dcn20_set_input_transfer_func(d, p, nullptr));
  p->plane_res.dpp = nullptr;
  EXPECT_FALSE(dcn20_set_input_transfer_func(d, p, &planes[0]));
}

TEST_F(Dcn20HwseqFe, input_transfer_function_loads_shaper_and_blend_curves_first) {
  pipe_ctx* p = wire(nu.get(), 0, stream);
  p->plane_state = &planes[0];
  // These slots are optional and have to be filled for the curves to be loaded. Shaper, 3D LUT and
  // blend curve then come before the degamma, in the order the log shows.
  hws.funcs.set_shaper_3dlut = dcn20_set_shaper_3dlut;
  hws.funcs.set_blend_lut = dcn20_set_blend_lut;
  dc_3dlut lut{};
  planes[0].lut3d_func = &lut;
  run([&] { dcn20_set_input_transfer_func(d, p, &planes[0]); });
  EXPECT_EQ(joined(), "dpp0.shaper(0);dpp0.3dlut(0);dpp0.blnd_lut(0);dpp0.degamma(0);")
      << "an uninitialised 3D LUT is not loaded";
  // The state value marks the LUT as initialised. From then on dpp0.3dlut reports 1, while the
  // shaper is still written as off because the plane has no shaper curve.
  lut.state = 1;
  bool r = false;
  run([&] { r = dcn20_set_shaper_3dlut(p, &planes[0]); });
  EXPECT_TRUE(r);
  EXPECT_EQ(joined(), "dpp0.shaper(0);dpp0.3dlut(1);");
}

TEST_F(Dcn20HwseqFe, output_gamma_and_csc_go_to_the_mpc) {
  pipe_ctx* p = wire(nu.get(), 0, stream, 1);
  dc_transfer_func tf{};
  tf.type = TF_TYPE_PREDEFINED;
  stream->out_transfer_func = &tf;
  // The gamma memory is powered before the curve is written. The predefined type yields no table
  // to load, so ogam reports 0.
  std::string board = run([&] { EXPECT_TRUE(dcn20_set_output_transfer_func(d, p, stream)); });
  EXPECT_EQ(joined(), "mpc.ogam_power(1,1);mpc.ogam(1,0);");
  EXPECT_NE(board.find("dcn20_set_output_transfer_func():"), std::string::npos);

  u16 m[12] = {};
  run([&] { dcn20_program_output_csc(d, p, COLOR_SPACE_SRGB, m, 3); });
  EXPECT_EQ(joined(), "mpc.ogam_power(1,1);mpc.ocsc_default(opp3,1,1);");
  // This switch alone chooses between the default matrix for the colour space and the caller's
  // matrix m. MPCC 1 and OPP 3 differ on purpose, so swapped arguments would be noticed.
  stream->csc_color_matrix.enable_adjustment = true;
  run([&] { dcn20_program_output_csc(d, p, COLOR_SPACE_SRGB, m, 3); });
  EXPECT_EQ(joined(), "mpc.ogam_power(1,1);mpc.ocsc(opp3,1);");
}

TEST_F(Dcn20HwseqFe, surface_address_is_recorded_and_stereo_halves_swap) {
  pipe_ctx* t = wire(nu.get(), 0, stream);
  t->plane_state = &planes[0];
  planes[0].address.grph.addr.quad_part = 0x100000;
  run([&] { dcn20_update_plane_addr(d, t); });
  EXPECT_EQ(joined(), "hubp0.flip(1048576,0);");
  EXPECT_EQ(planes[0].status.requested_address.grph.addr.quad_part, 0x100000u);
  EXPECT_EQ(planes[0].status.current_address.grph.addr.quad_part, 0u) << "a queued flip is not current yet";
  // An immediate flip does not wait for a frame boundary, so the requested address becomes the
  // current one at once.
  planes[0].flip_immediate = true;
  run([&] { dcn20_update_plane_addr(d, t); });
  EXPECT_EQ(planes[0].status.current_address.grph.addr.quad_part, 0x100000u);

  // The right half of a side-by-side split scans out the right eye, and the
  // plane keeps its left address afterwards.
  pipe_ctx* b = wire(nu.get(), 1, stream);
  b->plane_state = &planes[0];
  stack(t, b);
  // Pipe 1 is the lower half of a split of the same plane. Its HUBP takes the address from the
  // left field, so the right address 0x2000 (8192 in the log) is put there for the call and the
  // left one, 0x1000, is restored afterwards. Without the restore the other half would scan out
  // the wrong eye.
  planes[0].flip_immediate = false;
  planes[0].address.type = PLN_ADDR_TYPE_GRPH_STEREO;
  planes[0].address.grph_stereo.left_addr.quad_part = 0x1000;
  planes[0].address.grph_stereo.right_addr.quad_part = 0x2000;
  stream->timing.timing_3d_format = TIMING_3D_FORMAT_SIDE_BY_SIDE;
  run([&] { dcn20_update_plane_addr(d, b); });
  EXPECT_EQ(joined(), "hubp1.flip(8192,0);");
  EXPECT_EQ(planes[0].address.grph_stereo.left_addr.quad_part, 0x1000u);

  // A mono plane on a stereo stream shows its one picture to both eyes.
  dc_plane_state& mono = planes[2];
  mono.address.grph.addr.quad_part = 0x3000;
  t->plane_state = &mono;
  // Any view format other than none makes the stream stereo. The call then rewrites the plane
  // itself: its type becomes stereo and 0x3000 is copied into the right address.
  stream->view_format = view_3d_format(1);
  run([&] { dcn20_update_plane_addr(d, t); });
  EXPECT_EQ(mono.address.type, PLN_ADDR_TYPE_GRPH_STEREO);
  EXPECT_EQ(mono.address.grph_stereo.right_addr.quad_part, 0x3000u);

  t->plane_state = nullptr;
  run([&] { dcn20_update_plane_addr(d, t); });
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn20HwseqFe, plane_disable_powers_down_and_clears_the_pipe) {
  pipe_ctx* p = wire(cur.get(), 0, stream, 2);
  p->plane_state = &planes[0];
  // Group 2 on the pipe goes with gsl_1 in the pool, so the test can check that disabling the
  // plane also returns the group.
  p->stream_res.gsl_group = 2;
  pool->gsl_groups.gsl_1 = 1;
  const std::string board = run([&] { dcn20_disable_plane(d, p); });
  // The wait for the MPCC comes first, because a pipe that is still connected must not lose its
  // clocks. The swap-lock group is released next, then the clocks stop and the power goes last.
  EXPECT_EQ(joined(),
            "mpcc_wait(0);tg2.gsl(000,0);tg2.gsl_source(2,0);flip_gsl(0,0);hubp2.clk(0);dpp2.dppclk(0,0);"
            "power_down(dpp2,hubp2);");
  EXPECT_NE(board.find("Power down front end 0\n"), std::string::npos) << board;
  EXPECT_TRUE(hp[2].power_gated);
  EXPECT_FALSE(pool->gsl_groups.gsl_1);
  EXPECT_EQ(p->stream, nullptr);
  EXPECT_EQ(p->plane_state, nullptr);
  EXPECT_EQ(p->plane_res.hubp, nullptr);
  EXPECT_EQ(p->stream_res.tg, nullptr);

  // Gated or absent: nothing.
  p = wire(cur.get(), 0, stream, 2);
  run([&] { dcn20_disable_plane(d, p); });
  EXPECT_TRUE(log.empty());
  p->plane_res.hubp = nullptr;
  run([&] { dcn20_disable_plane(d, p); });
  EXPECT_TRUE(log.empty());
}

TEST_F(Dcn20HwseqFe, plane_enable_sets_the_system_aperture_and_flip_interrupt) {
  pipe_ctx* p = wire(nu.get(), 0, stream);
  p->plane_state = &planes[0];
  d->vm_pa_config.valid = true;
  d->vm_pa_config.system_aperture.start_addr = 0x1000;
  d->vm_pa_config.system_aperture.end_addr = 0x9000;
  planes[0].flip_int_enabled = true;
  run([&] { dcn20_enable_plane(d, p, nu.get()); });
  EXPECT_EQ(joined(), "hubp0.clk(1);hubp0.init;opp0.clock(1);hubp0.aperture(4096,36864);hubp0.irq_bit;");
  // The link only has to be non-null to make this pipe a bottom pipe, nothing needs to be wired
  // behind it.
  p->top_pipe = np(1);
  run([&] { dcn20_enable_plane(d, p, nu.get()); });
  EXPECT_FALSE(logged("hubp0.irq_bit")) << "only a top pipe reports flips";
}

TEST_F(Dcn20HwseqFe, flip_control_gsl_reaches_the_hubp) {
  pipe_ctx* p = wire(nu.get(), 0, stream);
  // A null pipe is tolerated, so two calls leave one event.
  run([&] {
    dcn20_set_flip_control_gsl(p, true);
    dcn20_set_flip_control_gsl(nullptr, true);
  });
  EXPECT_EQ(joined(), "hubp0.flip_gsl(1);");
}

}  // namespace dcn20hwss
