// DCN 3.0 bandwidth validation: the voltage level with the strict and the
// relaxed VBLANK policy, merges and MPC/ODM splits with their partners, the
// ODM overlay and DSC checks, the pipe records the mode library gets, the
// writeback inputs and arbitration, and the hand-out of the 3D LUTs.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_3dlut.h"
#include "drivers/gpu/drm/dov/display/dc/dc_transfer_func.h"
#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn30bw {

namespace {

// Counts the watermark passes of the running test. The hook's signature has no context argument,
// so the count lives at file scope and SetUp() has to zero it before each test.
int g_wm_calls = 0;
// Counts the call and then forwards all arguments to the real DCN 3.0 function, so a test can
// check the count and still read the computed watermarks.
void counting_wm(orv::dc* dc, orv::dc_state* st, void* pipes, int n, int vlevel) {
  ++g_wm_calls;
  orv::dcn30_calculate_wm_and_dlg(dc, st, pipes, n, vlevel);
}

}  // namespace

// A test places streams and planes on pipes, scripts the mode library's answers in `library`, runs
// validate30() and then reads the pipes, the recorded policies and the watermark count. The bool
// given to validate30() selects fast validation.
class Dcn30Validate : public Dcn30Bw {
 protected:
  void SetUp() override {
    // The base set-up runs first, so nothing in it can replace the counting hook installed below.
    Dcn30Bw::SetUp();
    g_wm_calls = 0;
    funcs.calculate_wm_and_dlg = counting_wm;
  }
  // Puts the same stream and plane on pipes `a` and `b` of `st` as an MPC pair.
  void mpc_pair(orv::dc_state* st, int a, int b, orv::dc_stream_state* s, orv::dc_plane_state* p) {
    put(a, s, p, st);
    put(b, s, p, st);
    // put() fills the two pipes separately, and these links turn them into one MPC tree with `a`
    // on top. Both ends are set because the tree is read in both directions. The links stay inside
    // `st`, so the helper can build the pair in the current state or in the new one.
    st->res_ctx.pipe_ctx[a].bottom_pipe = &st->res_ctx.pipe_ctx[b];
    st->res_ctx.pipe_ctx[b].top_pipe = &st->res_ctx.pipe_ctx[a];
  }
};

TEST_F(Dcn30Validate, state_without_streams_validates_and_computes_nothing) {
  std::string board;
  EXPECT_TRUE(validate30(false, &board));
  // A true result alone would not show that the work was skipped. The two zero counts do.
  EXPECT_EQ(library.calls, 0);
  EXPECT_EQ(g_wm_calls, 0);
  EXPECT_EQ(board.find("Mode Validation Warning"), std::string::npos) << board;
}

TEST_F(Dcn30Validate, full_validation_keeps_the_strict_policy_when_dram_clock_change_fits) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.levels = {2};
  ASSERT_TRUE(validate30(false));
  // A list holding only policy 1 shows that the strict pass was accepted and no second pass ran.
  EXPECT_EQ(library.policies, (std::vector<u32>{1}));
  EXPECT_EQ(g_wm_calls, 1);
  EXPECT_EQ(state->bw_ctx.dml.soc.vblank_dram_policy, 1u);
}

TEST_F(Dcn30Validate, no_dram_clock_change_at_the_level_retries_with_the_relaxed_policy) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // `levels` and `pstate` are read one entry per pass. The strict pass finds level 1 but cannot
  // change the DRAM clock there, and the relaxed pass finds level 3 and can. Watermarks from the
  // first answer would give (1 + 1) x 1000 = 2000 ns instead of 4000.
  library.levels = {1, 3};
  library.pstate = {orv::DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED, orv::DML30_DRAM_CLOCK_CHANGE_VBLANK};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(library.policies, (std::vector<u32>{1, 2}));
  EXPECT_EQ(state->bw_ctx.dml.soc.vblank_dram_policy, 2u);
  EXPECT_EQ(wm().a.urgent_ns, 4000u);   // computed at the retry's level 3
}

TEST_F(Dcn30Validate, retry_starts_from_fresh_split_flags) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.levels = {1, 2};
  library.split = 1;   // two DPPs per plane in both passes
  library.pstate = {orv::DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED, orv::DML30_DRAM_CLOCK_CHANGE_VBLANK};
  ASSERT_TRUE(validate30(false));
  // One split, not two: the first pass's flags were cleared.
  EXPECT_EQ(topology(0), "0>5");
  // Pipe 4 is the next free pipe from the top after 5, so a second split caused by leftover flags
  // would have landed here.
  EXPECT_EQ(pipe(4).stream, nullptr);
}

TEST_F(Dcn30Validate, unsupported_configuration_fails_with_the_library_reason) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // With four states the usable levels are 0 to 3. This single entry also answers the retry, so
  // the strict and the relaxed pass both fail, and validation stops before the watermark step.
  library.levels = {4};   // the number of states: none supports it
  std::string board;
  EXPECT_FALSE(validate30(false, &board));
  EXPECT_EQ(library.policies, (std::vector<u32>{1, 2}));
  EXPECT_NE(board.find("Mode Validation Warning: Pitch support failed validation.\n"), std::string::npos) << board;
  EXPECT_EQ(g_wm_calls, 0);
  // Past the last state fails as well.
  library = Library{};
  library.levels = {7};
  // The failed run has already worked on the old state, so the second case starts from a new one
  // and has to place its pipe again. The library was reset above for the same reason: it still
  // held the earlier script and the recorded policies.
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  EXPECT_FALSE(validate30(true));
}

TEST_F(Dcn30Validate, fast_validation_never_computes_watermarks) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.levels = {1};
  ASSERT_TRUE(validate30(true));
  // Fast validation starts with the relaxed policy 2 and does not try the strict one first. The
  // zero watermark below confirms that set A was not filled by a path that bypasses the counting
  // hook.
  EXPECT_EQ(library.policies, (std::vector<u32>{2}));
  EXPECT_EQ(g_wm_calls, 0);
  EXPECT_EQ(wm().a.urgent_ns, 0u);
}

TEST_F(Dcn30Validate, two_way_mpc_split_prefers_the_current_partner) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  // The pair exists only in the current state, while the new state has just pipe 0. Pipe 2 can
  // therefore be chosen only by looking up the old partner; without that preference the search
  // from the top would give pipe 5, as in the retry test.
  mpc_pair(current.get(), 0, 2, s, p);
  put(0, s, p);
  library.levels = {1};
  library.split = 1;
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(topology(0), "0>2");
  // The partner takes over the stream and plane of pipe 0 but must keep the hardware blocks and
  // the index of its own slot. Values copied from pipe 0 would make two pipes drive the same HUBP
  // and DPP.
  EXPECT_EQ(pipe(2).plane_res.hubp, &hubps[2]);
  EXPECT_EQ(pipe(2).plane_res.dpp, &dpps[2]);
  EXPECT_EQ(pipe(2).plane_res.mpcc_inst, 2);
  EXPECT_EQ(pipe(2).pipe_idx, 2);
}

TEST_F(Dcn30Validate, four_way_mpc_split_takes_three_partners_once) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.levels = {1};
  // Split value 3 asks for four pipes on the plane, where value 1 asks for two. Three partners are
  // added to pipe 0, and pipes 1 and 2 have to stay free.
  library.split = 3;
  ASSERT_TRUE(validate30(false));
  // Free pipes from the top: the first partner 5 below 0, the second 4
  // right below 0, the third 3 below the first.
  EXPECT_EQ(topology(0), "0>4>5>3");
  EXPECT_EQ(pipe(1).stream, nullptr);
  EXPECT_EQ(pipe(2).stream, nullptr);
  // The pipe records were rebuilt for the four pipes.
  EXPECT_EQ(state->bw_ctx.dml.vba.cache_num_pipes, 4u);
}

TEST_F(Dcn30Validate, four_way_split_keeps_the_current_tree_in_place) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  mpc_pair(current.get(), 0, 1, s, p);
  // Builds the chain 0>1>2>3 in the current state by copying each pipe into the next slot. A copy
  // brings along the index and links of its source, so pipe_idx, top_pipe and bottom_pipe are set
  // again after each copy.
  current->res_ctx.pipe_ctx[1].bottom_pipe = &current->res_ctx.pipe_ctx[2];
  current->res_ctx.pipe_ctx[2] = current->res_ctx.pipe_ctx[1];
  current->res_ctx.pipe_ctx[2].pipe_idx = 2;
  current->res_ctx.pipe_ctx[2].top_pipe = &current->res_ctx.pipe_ctx[1];
  current->res_ctx.pipe_ctx[2].bottom_pipe = &current->res_ctx.pipe_ctx[3];
  current->res_ctx.pipe_ctx[3] = current->res_ctx.pipe_ctx[2];
  current->res_ctx.pipe_ctx[3].pipe_idx = 3;
  current->res_ctx.pipe_ctx[3].top_pipe = &current->res_ctx.pipe_ctx[2];
  // The copy of pipe 2 carried a bottom link to pipe 3, which is now this pipe itself. Clearing it
  // ends the chain; otherwise a walk down the tree would loop here.
  current->res_ctx.pipe_ctx[3].bottom_pipe = nullptr;
  put(0, s, p);
  library.levels = {1};
  library.split = 3;
  ASSERT_TRUE(validate30(false));
  // The order differs from the 0>4>5>3 of a split without history: each partner returns to the
  // place it held in the current tree.
  EXPECT_EQ(topology(0), "0>1>2>3");
}

TEST_F(Dcn30Validate, odm_split_links_a_partner_with_its_own_opp) {
  put(0, stream_2160p60(), make_plane(3840, 2160));
  library.levels = {1};
  library.split = 1;
  library.odm = 1;
  ASSERT_TRUE(validate30(false));
  // In the topology string `|` marks an ODM link and `>` an MPC link. The same split value as in
  // the MPC tests gives an ODM pair here because `odm` is set too.
  EXPECT_EQ(topology(0), "0|5");
  EXPECT_EQ(pipe(5).stream_res.opp, &opps[5]);
  // The stream does not use DSC, so the partner gets none. It hangs on the ODM links alone, which
  // is why top_pipe stays null below.
  EXPECT_EQ(pipe(5).stream_res.dsc, nullptr);
  EXPECT_EQ(pipe(5).prev_odm_pipe, &pipe(0));
  EXPECT_EQ(pipe(5).top_pipe, nullptr);
}

TEST_F(Dcn30Validate, dsc_stream_without_a_dsc_for_its_partner_fails) {
  orv::dc_stream_state* s = stream_2160p60();
  s->timing.flags.DSC = 1;
  put(0, s, make_plane(3840, 2160));
  // The loop takes references so that the writes reach the state's flags. With all of them taken,
  // the ODM partner cannot get a DSC of its own, and validation fails before the watermark step.
  for (bool& taken : state->res_ctx.is_dsc_acquired) taken = true;
  library.levels = {1};
  library.split = 1;
  library.odm = 1;
  EXPECT_FALSE(validate30(false));
  EXPECT_EQ(g_wm_calls, 0);
}

TEST_F(Dcn30Validate, merge_returns_the_secondary_pipe) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  // The new state itself starts out split as 0>3, and the library asks for no split, so pipe 3 has
  // to be given back. The record count of 1 at the end shows that the pipe records were rebuilt
  // after the merge.
  mpc_pair(state.get(), 0, 3, s, p);
  library.levels = {1};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(topology(0), "0");
  EXPECT_EQ(pipe(3).stream, nullptr);
  EXPECT_EQ(pipe(3).plane_state, nullptr);
  EXPECT_EQ(pipe(3).top_pipe, nullptr);
  EXPECT_EQ(pipe(3).plane_res.hubp, nullptr);
  EXPECT_EQ(state->bw_ctx.dml.vba.cache_num_pipes, 1u);
}

TEST_F(Dcn30Validate, odm_secondary_merge_unlinks_it_and_frees_its_dsc) {
  orv::dc_stream_state* s = stream_2160p60();
  put(0, s, make_plane(3840, 2160));
  put(4, s, pipe(0).plane_state);
  pipe(0).next_odm_pipe = &pipe(4);
  pipe(4).prev_odm_pipe = &pipe(0);
  // The DSC is attached and marked as taken by hand, as if an earlier split had acquired it. Only
  // with the flag raised here does the last check prove that the merge released it.
  pipe(4).stream_res.dsc = &dscs[4];
  state->res_ctx.is_dsc_acquired[4] = true;
  library.levels = {1};
  library.odm = 1;
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(topology(0), "0");
  EXPECT_EQ(pipe(0).next_odm_pipe, nullptr);
  EXPECT_EQ(pipe(4).stream, nullptr);
  EXPECT_FALSE(state->res_ctx.is_dsc_acquired[4]);
}

TEST_F(Dcn30Validate, odm_plane_with_an_overlay_of_another_size_fails) {
  orv::dc_stream_state* s = stream_2160p60();
  put(0, s, make_plane(3840, 2160));
  put(1, s, make_plane(640, 480));
  pipe(0).bottom_pipe = &pipe(1);
  pipe(1).top_pipe = &pipe(0);
  // With ODM in use, the overlay must cover the same recout rectangle as the plane above it. This
  // width makes the two differ.
  pipe(1).plane_res.scl_data.recout.width = 640;
  state->stream_status[0].plane_count = 2;
  library.levels = {1};
  library.odm = 1;
  EXPECT_FALSE(validate30(false));
  // The same rectangle passes.
  library = Library{};
  library.levels = {1};
  library.odm = 1;
  // The failed run left both pipes and their links in place, so the state is reused and only the
  // rectangle changes. This ties the earlier failure to the recout.
  pipe(1).plane_res.scl_data.recout = pipe(0).plane_res.scl_data.recout;
  EXPECT_TRUE(validate30(true));
}

TEST_F(Dcn30Validate, failing_dsc_check_reports_status_eight) {
  orv::dc_stream_state* s = stream_2160p60();
  s->timing.flags.DSC = 1;
  s->timing.dsc_cfg.num_slices_h = 4;
  s->timing.dsc_cfg.num_slices_v = 1;
  s->timing.dsc_cfg.bits_per_pixel = 128;
  put(0, s, make_plane(3840, 2160)).stream_res.dsc = &dscs[0];
  dcn20bw::dsc_answers().accept = false;
  library.levels = {1};
  std::string board;
  EXPECT_FALSE(validate30(false, &board));
  // Index 4 is the number of states, one past the last level, and not the level 1 that the library
  // chose. The warning is worded from this entry, and this status prints as "Unknown Status".
  EXPECT_EQ(state->bw_ctx.dml.vba.ValidationStatus[4], static_cast<u32>(orv::DML_FAIL_DSC_VALIDATION_FAILURE));
  EXPECT_NE(board.find("Mode Validation Warning: Unknown Status failed validation.\n"), std::string::npos) << board;
}

TEST_F(Dcn30Validate, pipe_records_take_the_48_bit_line_buffer) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // Pipe 1 is left empty on purpose. Records are packed without gaps, so r[1] describes pipe 2,
  // and a stream without a plane gets a record as well. r[2] keeps its zeroes.
  put(2, stream_1080p60(), nullptr);
  std::vector<orv::dml_pipe_params> r(6);
  std::memset(r.data(), 0, sizeof(orv::dml_pipe_params) * 6);
  int n = 0;
  machine.run_program([&] {
    // The record code uses floating point, which kernel code may do only inside such a begin/end
    // section. The direct call here has to open it itself.
    orv::dc_fpu_begin("test", 0);
    n = orv::dcn30_populate_dml_pipes_from_context(dc.get(), state.get(), r.data(), false);
    orv::dc_fpu_end("test", 0);
  });
  ASSERT_EQ(n, 2);
  EXPECT_EQ(r[0].pipe.scale_ratio_depth.lb_depth, 4);
  EXPECT_EQ(r[1].pipe.scale_ratio_depth.lb_depth, 4);
  EXPECT_EQ(r[2].pipe.scale_ratio_depth.lb_depth, 0);
}

TEST_F(Dcn30Validate, find_split_pipe_prefers_the_given_pipe_then_heads_from_the_top) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(3, stream_1080p60(), make_plane(1920, 1080));
  orv::pipe_ctx* got = nullptr;
  machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), 2); });
  EXPECT_EQ(got, &pipe(2));
  orv::dc_stream_state* s0 = pipe(0).stream;
  // Frees pipe 0 for one call to show that index 0 counts as a real preference and not as "none".
  // The stream is put back afterwards, so the later searches see pipes 0 and 3 taken.
  pipe(0).stream = nullptr;
  machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), 0); });
  EXPECT_EQ(got, &pipe(0));
  pipe(0).stream = s0;
  // A preferred pipe that carries a stream or lies outside the pool is passed over.
  for (const int pref : {3, -1, 6, 99}) {
    machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), pref); });
    EXPECT_EQ(got, &pipe(5)) << pref;
  }
  // Pipes 5 and 4 are ODM or MPC members in the current state: 2 heads nothing.
  current->res_ctx.pipe_ctx[5].prev_odm_pipe = &current->res_ctx.pipe_ctx[0];
  current->res_ctx.pipe_ctx[4].top_pipe = &current->res_ctx.pipe_ctx[0];
  // A deliberately wrong index: the function has to write the slot number into the pipe it
  // returns.
  pipe(2).pipe_idx = 77;
  machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), -1); });
  EXPECT_EQ(got, &pipe(2));
  EXPECT_EQ(got->pipe_idx, 2);
  // Without such a pipe, the highest free one.
  for (int i : {1, 2}) current->res_ctx.pipe_ctx[i].top_pipe = &current->res_ctx.pipe_ctx[0];
  machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), -1); });
  EXPECT_EQ(got, &pipe(5));
  // All taken: none.
  for (int i : {1, 2, 4, 5}) put(i, stream_1080p60(), nullptr);
  machine.run_program([&] { got = orv::dcn30_find_split_pipe(dc.get(), state.get(), -1); });
  EXPECT_EQ(got, nullptr);
}

// Gives the pool three LUTs and three shapers owned by the fixture. Entry i of one array belongs
// with entry i of the other, and the zeroed `state` words mean that none is handed out.
class Dcn30Lut : public Dcn30Validate {
 protected:
  orv::dc_3dlut luts[3]{};
  orv::dc_transfer_func shapers[3]{};
  void SetUp() override {
    Dcn30Validate::SetUp();
    for (int i = 0; i < 3; ++i) {
      pool.mpc_lut[i] = &luts[i];
      pool.mpc_shaper[i] = &shapers[i];
    }
  }
  bool acquire(int mpcc, orv::dc_3dlut** l, orv::dc_transfer_func** s) {
    bool ok = false;
    machine.run_program([&] { ok = orv::dcn30_acquire_post_bldn_3dlut(&state->res_ctx, &pool, mpcc, l, s); });
    return ok;
  }
  bool release(orv::dc_3dlut** l, orv::dc_transfer_func** s) {
    bool ok = false;
    machine.run_program([&] { ok = orv::dcn30_release_post_bldn_3dlut(&state->res_ctx, &pool, l, s); });
    return ok;
  }
};

TEST_F(Dcn30Lut, luts_go_out_in_order_with_their_rmu_and_mpcc) {
  struct Want {
    int mpcc;
    u32 state;
  };
  // Valid bit 1, RMU number at bit 2, the MPCC in the RMU's own nibble.
  const Want want[] = {{5, 0x2u | 0u << 2 | 5u << 5}, {3, 0x2u | 1u << 2 | 3u << 9}, {0xF, 0x2u | 2u << 2 | 0xFu << 13}};
  for (int i = 0; i < 3; ++i) {
    orv::dc_3dlut* l = nullptr;
    orv::dc_transfer_func* s = nullptr;
    ASSERT_TRUE(acquire(want[i].mpcc, &l, &s));
    EXPECT_EQ(l, &luts[i]);
    EXPECT_EQ(s, &shapers[i]);
    EXPECT_EQ(luts[i].state, want[i].state) << i;
    EXPECT_TRUE(state->res_ctx.is_mpc_3dlut_acquired[i]);
  }
  orv::dc_3dlut* l = nullptr;
  orv::dc_transfer_func* s = nullptr;
  // All three pairs are out, so the fourth request fails and leaves the caller's pointers null.
  EXPECT_FALSE(acquire(1, &l, &s));
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(s, nullptr);
}

TEST_F(Dcn30Lut, release_frees_only_a_matching_pair) {
  orv::dc_3dlut* l0 = nullptr;
  orv::dc_transfer_func* s0 = nullptr;
  orv::dc_3dlut* l1 = nullptr;
  orv::dc_transfer_func* s1 = nullptr;
  ASSERT_TRUE(acquire(1, &l0, &s0));
  ASSERT_TRUE(acquire(2, &l1, &s1));
  // A mismatched pair changes nothing.
  orv::dc_3dlut* ml = &luts[0];
  orv::dc_transfer_func* ms = &shapers[1];
  // Both parts are acquired at this point, but LUT 0 belongs with shaper 0. The release must
  // refuse before it changes a flag, a state word or the caller's pointers.
  EXPECT_FALSE(release(&ml, &ms));
  EXPECT_EQ(ml, &luts[0]);
  EXPECT_EQ(ms, &shapers[1]);
  EXPECT_TRUE(state->res_ctx.is_mpc_3dlut_acquired[0]);
  EXPECT_NE(luts[0].state, 0u);

  EXPECT_TRUE(release(&l1, &s1));
  EXPECT_EQ(l1, nullptr);
  EXPECT_EQ(s1, nullptr);
  EXPECT_FALSE(state->res_ctx.is_mpc_3dlut_acquired[1]);
  EXPECT_EQ(luts[1].state, 0u);
  EXPECT_TRUE(state->res_ctx.is_mpc_3dlut_acquired[0]);
  // The freed one goes out again first.
  orv::dc_3dlut* l = nullptr;
  orv::dc_transfer_func* s = nullptr;
  ASSERT_TRUE(acquire(4, &l, &s));
  // LUT 0 is still held and LUT 2 was not handed out yet, so the lowest free index, 1, wins.
  EXPECT_EQ(l, &luts[1]);
}

}  // namespace dcn30bw
