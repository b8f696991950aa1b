// DCN 2.0 pipe split, merge and ODM decisions: the split flags after mode
// support (policies, small planes, borders, forced ODM, 8K 4:2:0, existing
// splits), the merge before it, the choice of the second pipe, the ODM and
// MPC splits themselves and the DSC check of a split state.
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20bw {

using orv::dml_pipe_params;

class Dcn20BwSplitTest : public Dcn20BwTest {
 public:
  int split[6] = {};
  bool merge[6] = {};

  // Mode support on the state's records, then the split flags: the level.
  int flags(bool with_merge = true) {
    std::vector<dml_pipe_params> r = records();
    int level = 0;
    for (int& s : split) s = 0;
    for (bool& m : merge) m = false;
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      level = static_cast<int>(orv::dml_get_voltage_level(&state->bw_ctx.dml, r.data(), static_cast<u32>(r.size())));
      level = orv::dcn20_validate_apply_pipe_split_flags(dc.get(), state.get(), level, split,
                                                         with_merge ? merge : nullptr);
      orv::dc_fpu_end("test", 0);
    });
    return level;
  }

  // The split flags on a hand-made library result: every plane one DPP in
  // variant 0 and `dpp1` DPPs in variant 1, supported from `from_level` on.
  int synthetic_flags(int level, u32 dpp1, int from_level = 0) {
    auto& v = state->bw_ctx.dml.vba;
    v.maxMpcComb = 1;
    for (int s = 0; s < orv::DML_MAX_STATES; ++s) {
      for (int k = 0; k < orv::DML_MAX_PLANES; ++k) {
        v.NoOfDPP[s][0][k] = 1;
        v.NoOfDPP[s][1][k] = dpp1;
        v.RequiredDPPCLK[s][0][k] = 400;
        v.RequiredDPPCLK[s][1][k] = 200;
      }
      v.ModeSupport[s][0] = s >= from_level;
      v.ModeSupport[s][1] = true;
    }
    for (int k = 0; k < orv::DML_MAX_PIPES; ++k) v.pipe_plane[k] = static_cast<u32>(k);
    for (int& s : split) s = 0;
    for (bool& m : merge) m = false;
    int out = 0;
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      out = orv::dcn20_validate_apply_pipe_split_flags(dc.get(), state.get(), level, split, merge);
      orv::dc_fpu_end("test", 0);
    });
    return out;
  }

  void link_mpc(int top, int bottom) {
    pipe(top).bottom_pipe = &pipe(bottom);
    pipe(bottom).top_pipe = &pipe(top);
  }
  void link_odm(int left, int right) {
    pipe(left).next_odm_pipe = &pipe(right);
    pipe(right).prev_odm_pipe = &pipe(left);
  }
};

TEST_F(Dcn20BwSplitTest, the_split_policy_decides_with_one_and_with_two_streams) {
  struct Case {
    orv::pipe_split_policy policy;
    int streams;
    int want;  // split of pipe 0
  } cases[] = {
      {orv::MPC_SPLIT_DYNAMIC, 1, 2},
      {orv::MPC_SPLIT_DYNAMIC, 2, 2},
      {orv::MPC_SPLIT_AVOID, 1, 0},
      {orv::MPC_SPLIT_AVOID, 2, 0},
      {orv::MPC_SPLIT_AVOID_MULT_DISP, 1, 2},
      {orv::MPC_SPLIT_AVOID_MULT_DISP, 2, 0},
  };
  for (const Case& c : cases) {
    fresh_state();
    dc->debug.pipe_split_policy = c.policy;
    put(0, stream_1080p60(), make_plane(1920, 1080));
    if (c.streams == 2) put(1, stream_1080p60(), make_plane(1920, 1080));
    EXPECT_EQ(flags(), 0) << c.policy << " " << c.streams;
    EXPECT_EQ(split[0], c.want) << c.policy << " " << c.streams;
    // Avoiding falls back to the unsplit variant.
    EXPECT_EQ(state->bw_ctx.dml.vba.maxMpcComb, c.want ? 1u : 0u);
  }
}

TEST_F(Dcn20BwSplitTest, small_planes_many_planes_and_borders_prevent_every_split) {
  // A 16 x 16 overlay anywhere.
  put(0, stream_1080p60(), make_plane(1920, 1080));
  orv::dc_stream_state* s2 = stream_1080p60();
  orv::dc_plane_state* tiny = make_plane(16, 16);
  put(1, s2, make_plane(1920, 1080));
  put(2, s2, tiny);
  link_mpc(1, 2);
  synthetic_flags(0, 2);
  EXPECT_EQ(split[0] + split[1] + split[2], 0);
  // 17 pixels is not small; neither source nor destination may be 16.
  struct Size {
    int sw, sh, dw, dh;
    bool avoid;
  } sizes[] = {{17, 17, 17, 17, false}, {16, 17, 17, 17, true}, {17, 16, 17, 17, true},
               {17, 17, 16, 17, true},  {17, 17, 17, 16, true}};
  for (const Size& z : sizes) {
    tiny->src_rect.width = z.sw;
    tiny->src_rect.height = z.sh;
    tiny->dst_rect.width = z.dw;
    tiny->dst_rect.height = z.dh;
    synthetic_flags(0, 2);
    EXPECT_EQ(split[0], z.avoid ? 0 : 2) << z.sw << z.sh << z.dw << z.dh;
  }

  // Four planes on six pipes: more than half.
  fresh_state();
  for (int i = 0; i < 4; ++i) put(i, stream_1080p60(), make_plane(1920, 1080));
  synthetic_flags(0, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(split[i], 0) << i;
  // Three are not.
  fresh_state();
  for (int i = 0; i < 3; ++i) put(i, stream_1080p60(), make_plane(1920, 1080));
  synthetic_flags(0, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(split[i], 2) << i;

  // One border pixel on any stream.
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  orv::dc_stream_state* bordered = stream_1080p60();
  bordered->timing.v_border_bottom = 1;
  put(1, bordered, make_plane(1920, 1080));
  synthetic_flags(0, 2);
  EXPECT_EQ(split[0] + split[1], 0);
}

TEST_F(Dcn20BwSplitTest, avoiding_a_split_may_raise_the_level) {
  dc->debug.pipe_split_policy = orv::MPC_SPLIT_AVOID;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_1080p60(), make_plane(1920, 1080));
  // One DPP is supported only from level 2 on.
  EXPECT_EQ(synthetic_flags(0, 2, 2), 2);
  EXPECT_EQ(state->bw_ctx.dml.vba.maxMpcComb, 0u);
  EXPECT_EQ(split[0] + split[1], 0);
  // Never: the level and the split variant stay.
  EXPECT_EQ(synthetic_flags(1, 2, 9), 1);
  EXPECT_EQ(state->bw_ctx.dml.vba.maxMpcComb, 1u);
  EXPECT_EQ(split[0], 2);
  // The last searched level is the state count itself.
  EXPECT_EQ(synthetic_flags(0, 2, 5), 5);
}

TEST_F(Dcn20BwSplitTest, forced_and_stereo_and_8k_splits) {
  struct Case {
    const char* name;
    void (*setup)(Dcn20BwSplitTest&, orv::dc_stream_state*);
    int split;
    u32 odm;
  } cases[] = {
      {"none", [](Dcn20BwSplitTest&, orv::dc_stream_state*) {}, 0, 0},
      {"force single display", [](Dcn20BwSplitTest& t, orv::dc_stream_state*) { t.dc->debug.force_single_disp_pipe_split = true; }, 2, 0},
      {"4:1 MPC", [](Dcn20BwSplitTest& t, orv::dc_stream_state*) { t.dc->config.enable_4to1MPC = true; }, 4, 0},
      {"force ODM", [](Dcn20BwSplitTest& t, orv::dc_stream_state*) { t.dc->debug.force_odm_combine = 1u << 3; }, 2, 1},
      {"force ODM other tg", [](Dcn20BwSplitTest& t, orv::dc_stream_state*) { t.dc->debug.force_odm_combine = 1u << 0; }, 0, 0},
      {"force ODM 4:1", [](Dcn20BwSplitTest& t, orv::dc_stream_state*) { t.dc->debug.force_odm_combine_4to1 = 1u << 3; }, 4, 2},
      {"side by side", [](Dcn20BwSplitTest&, orv::dc_stream_state* s) {
         s->view_format = orv::VIEW_3D_FORMAT_SIDE_BY_SIDE;
         s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_SIDE_BY_SIDE;
       }, 2, 0},
      {"top and bottom view, frame packed timing", [](Dcn20BwSplitTest&, orv::dc_stream_state* s) {
         s->view_format = orv::VIEW_3D_FORMAT_TOP_AND_BOTTOM;
         s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_HW_FRAME_PACKING;
       }, 0, 0},
      {"8K 4:2:0", [](Dcn20BwSplitTest&, orv::dc_stream_state* s) {
         s->timing.h_addressable = 7681;
         s->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
       }, 4, 0},
      {"7680 4:2:0", [](Dcn20BwSplitTest&, orv::dc_stream_state* s) {
         s->timing.h_addressable = 7680;
         s->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
       }, 0, 0},
  };
  for (const Case& c : cases) {
    fresh_state();
    dc->debug = {};
    dc->config = {};
    orv::dc_stream_state* s = stream_1080p60();
    c.setup(*this, s);
    // The stream on pipe 3 (timing generator 3).
    put(3, s, make_plane(1920, 1080));
    EXPECT_EQ(synthetic_flags(0, 1), 0) << c.name;
    EXPECT_EQ(split[3], c.split) << c.name;
    const auto& v = state->bw_ctx.dml.vba;
    EXPECT_EQ(v.ODMCombineEnablePerState[0][0], c.odm) << c.name;
    EXPECT_EQ(v.ODMCombineEnabled[0], c.odm) << c.name;
    // A split the library did not ask for halves the DPP clock.
    EXPECT_EQ(v.RequiredDPPCLK[0][1][0], c.split ? 100.0 : 200.0) << c.name;
  }
}

TEST_F(Dcn20BwSplitTest, existing_splits_are_kept_or_merged) {
  struct Case {
    const char* name;
    int pipes;       // on the plane, 2 or 4
    bool odm;        // ODM chain instead of MPC
    u32 dpp1;        // what the library asks for
    int want_split[4];
    bool want_merge[4];
  } cases[] = {
      // One MPC split present: 2 more is none, none merges the second pipe.
      {"mpc2 asked 2", 2, false, 2, {0, 0}, {false, false}},
      {"mpc2 asked 1", 2, false, 1, {0, 0}, {false, true}},
      {"mpc2 asked 4", 2, false, 4, {2, 2}, {false, false}},
      // Three MPC splits present: never split further; keep what 2 asks for.
      {"mpc4 asked 2", 4, false, 2, {0, 0, 0, 0}, {false, true, false, true}},
      {"mpc4 asked 1", 4, false, 1, {0, 0, 0, 0}, {false, true, true, true}},
      {"mpc4 asked 4", 4, false, 4, {0, 0, 0, 0}, {false, false, false, false}},
      // ODM off with an ODM chain present: followers merge.
      {"odm2 asked 1", 2, true, 1, {0, 0}, {false, true}},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    orv::dc_plane_state* p = make_plane(1920, 1080);
    for (int i = 0; i < c.pipes; ++i) put(i, s, p);
    for (int i = 0; i + 1 < c.pipes; ++i) {
      if (c.odm) link_odm(i, i + 1);
      else link_mpc(i, i + 1);
    }
    synthetic_flags(0, c.dpp1);
    for (int i = 0; i < c.pipes; ++i) {
      EXPECT_EQ(split[i], c.want_split[i]) << c.name << " " << i;
      EXPECT_EQ(merge[i], c.want_merge[i]) << c.name << " " << i;
    }
  }
}

TEST_F(Dcn20BwSplitTest, existing_odm_chains_are_kept_or_merged_when_odm_stays_on) {
  struct Case {
    const char* name;
    int pipes;
    bool force_4to1;
    int want_split[4];
    bool want_merge[4];
  } cases[] = {
      // Asked 2 with one further ODM pipe: already there.
      {"odm2 asked 2", 2, false, {0, 0}, {false, false}},
      // Asked 4 with one: two more.
      {"odm2 asked 4", 2, true, {2, 2}, {false, false}},
      // Asked 2 with three: the second and the last of the chain merge.
      {"odm4 asked 2", 4, false, {0, 0, 0, 0}, {false, true, false, true}},
      {"odm4 asked 4", 4, true, {0, 0, 0, 0}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    fresh_state();
    dc->debug = {};
    if (c.force_4to1) dc->debug.force_odm_combine_4to1 = 0x3F;
    else dc->debug.force_odm_combine = 0x3F;
    orv::dc_stream_state* s = stream_1080p60();
    orv::dc_plane_state* p = make_plane(1920, 1080);
    for (int i = 0; i < c.pipes; ++i) put(i, s, p);
    for (int i = 0; i + 1 < c.pipes; ++i) link_odm(i, i + 1);
    synthetic_flags(0, 1);
    for (int i = 0; i < c.pipes; ++i) {
      EXPECT_EQ(split[i], c.want_split[i]) << c.name << " " << i;
      EXPECT_EQ(merge[i], c.want_merge[i]) << c.name << " " << i;
    }
  }
}

TEST_F(Dcn20BwSplitTest, without_a_merge_array_merge_decisions_are_dropped) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  put(0, s, p);
  put(1, s, p);
  link_mpc(0, 1);
  auto& v = state->bw_ctx.dml.vba;
  synthetic_flags(0, 1);
  ASSERT_TRUE(merge[1]);
  int out = -1;
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    out = orv::dcn20_validate_apply_pipe_split_flags(dc.get(), state.get(), 0, split, nullptr);
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(out, 0);
  EXPECT_EQ(v.maxMpcComb, 1u);
}

TEST_F(Dcn20BwSplitTest, merging_undoes_odm_chains_and_mpc_splits) {
  orv::dc_stream_state* a = stream_1080p60();
  orv::dc_plane_state* pa = make_plane(1920, 1080);
  put(0, a, pa);
  put(5, a, pa);
  link_mpc(0, 5);
  pipe(0).plane_res.scl_data.recout.width = 960;

  orv::dc_stream_state* b = stream_1080p60();
  b->timing.flags.DSC = 1;
  put(1, b, nullptr);
  put(4, b, nullptr);
  link_odm(1, 4);
  pipe(4).stream_res.dsc = &dscs[4];
  state->res_ctx.is_dsc_acquired[4] = true;
  pipe(1).stream_res.dsc = &dscs[1];
  state->res_ctx.is_dsc_acquired[1] = true;

  on_board([&] { orv::dcn20_merge_pipes_for_validate(dc.get(), state.get()); });
  EXPECT_EQ(topology(0), "0");
  EXPECT_EQ(topology(1), "1");
  for (int i : {4, 5}) {
    EXPECT_EQ(pipe(i).stream, nullptr) << i;
    EXPECT_EQ(pipe(i).plane_state, nullptr) << i;
    EXPECT_EQ(pipe(i).top_pipe, nullptr) << i;
    EXPECT_EQ(pipe(i).prev_odm_pipe, nullptr) << i;
    EXPECT_EQ(pipe(i).plane_res.dpp, nullptr) << i;
    EXPECT_EQ(pipe(i).stream_res.tg, nullptr) << i;
  }
  // The follower's DSC went back; the head keeps its own.
  EXPECT_FALSE(state->res_ctx.is_dsc_acquired[4]);
  EXPECT_TRUE(state->res_ctx.is_dsc_acquired[1]);
  EXPECT_EQ(pipe(1).stream_res.dsc, &dscs[1]);
  // The remaining pipe's scaler data shows the whole plane again.
  EXPECT_EQ(pipe(0).plane_res.scl_data.recout.width, 1920);
}

TEST_F(Dcn20BwSplitTest, a_four_way_split_merges_one_pipe_per_pass_step) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  orv::dc_plane_state* overlay = make_plane(640, 480);
  for (int i = 0; i < 4; ++i) put(i, s, p);
  put(4, s, overlay);
  for (int i = 0; i < 4; ++i) link_mpc(i, i + 1);
  on_board([&] { orv::dcn20_merge_pipes_for_validate(dc.get(), state.get()); });
  // Pipe 0 takes back pipe 1, pipe 2 takes back pipe 3; the overlay stays
  // linked below what is left of its plane.
  EXPECT_EQ(topology(0), "0>2>4");
  EXPECT_EQ(pipe(4).top_pipe, &pipe(2));
  EXPECT_EQ(pipe(1).stream, nullptr);
  EXPECT_EQ(pipe(3).stream, nullptr);
}

TEST_F(Dcn20BwSplitTest, the_second_pipe_follows_the_committed_state) {
  put(0, stream_1080p60(), make_plane(1920, 1080), current.get());
  orv::dc_stream_state* s = stream_1080p60();
  put(0, s, make_plane(1920, 1080));
  orv::pipe_ctx* got = nullptr;

  // The committed state had an ODM partner at 3: take it.
  current->res_ctx.pipe_ctx[0].next_odm_pipe = &current->res_ctx.pipe_ctx[3];
  current->res_ctx.pipe_ctx[3].pipe_idx = 3;
  current->res_ctx.pipe_ctx[3].prev_odm_pipe = &current->res_ctx.pipe_ctx[0];
  pipe(3).pipe_idx = 0;  // a free pipe of a new state carries no index yet
  got = dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0));
  EXPECT_EQ(got, &pipe(3));
  EXPECT_EQ(got->pipe_idx, 3);
  // ... unless the new state uses it: then its bottom pipe at 2.
  put(3, stream_1080p60(), make_plane(1920, 1080));
  current->res_ctx.pipe_ctx[0].bottom_pipe = &current->res_ctx.pipe_ctx[2];
  current->res_ctx.pipe_ctx[2].pipe_idx = 2;
  current->res_ctx.pipe_ctx[2].top_pipe = &current->res_ctx.pipe_ctx[0];
  EXPECT_EQ(dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0)), &pipe(2));
  // Both used: the highest pipe that was neither a bottom pipe nor an ODM
  // follower and is free (5; 3 was a follower, 2 a bottom pipe).
  put(2, stream_1080p60(), make_plane(1920, 1080));
  EXPECT_EQ(dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0)), &pipe(5));
  current->res_ctx.pipe_ctx[5].top_pipe = &current->res_ctx.pipe_ctx[4];
  EXPECT_EQ(dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0)), &pipe(4));
  // Only former followers left free: warned, and the highest free one.
  put(4, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_1080p60(), make_plane(1920, 1080));
  std::string board = on_board([&] { got = dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0)); });
  EXPECT_EQ(got, &pipe(5));
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  // Nothing free.
  put(5, stream_1080p60(), make_plane(1920, 1080));
  on_board([&] { got = dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(0)); });
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(dcn20_find_secondary_pipe(nullptr, &state->res_ctx, &pool, &pipe(0)), nullptr);

  // Pipe 0 is a candidate of both searches.
  fresh_state();
  for (int i = 1; i < 6; ++i) put(i, stream_1080p60(), make_plane(1920, 1080));
  std::memset(&current->res_ctx, 0, sizeof current->res_ctx);
  EXPECT_EQ(dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(1)), &pipe(0));
  current->res_ctx.pipe_ctx[0].top_pipe = &current->res_ctx.pipe_ctx[1];
  on_board([&] { got = dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, &pipe(1)); });
  EXPECT_EQ(got, &pipe(0));
  EXPECT_EQ(dcn20_find_secondary_pipe(dc.get(), &state->res_ctx, &pool, nullptr), nullptr);
}

TEST_F(Dcn20BwSplitTest, an_odm_split_halves_the_active_width_and_cuts_the_plane) {
  struct Case {
    u32 plane_w, plane_h;
    int left_vp, right_vp_x, right_vp;
  } cases[] = {
      {1920, 1080, 960, 960, 960},    // unscaled
      {3840, 2160, 1920, 1920, 1920}, // 2:1 downscale
      // Upscale: the ratio, kept to 19 fraction bits, lies just below 2/3, so 960 output
      // pixels floor to 639 source pixels.
      {1280, 720, 641, 639, 641},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    orv::dc_plane_state* p = make_plane(c.plane_w, c.plane_h);
    p->dst_rect = {0, 0, 1920, 1080};
    p->clip_rect = p->dst_rect;
    put(0, s, p);
    bool ok = false;
    on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(3)); });
    ASSERT_TRUE(ok) << c.plane_w;
    EXPECT_EQ(topology(0), "0|3");
    const orv::scaler_data& l = pipe(0).plane_res.scl_data;
    const orv::scaler_data& r = pipe(3).plane_res.scl_data;
    EXPECT_EQ(l.h_active, 960);
    EXPECT_EQ(r.h_active, 960);
    EXPECT_EQ(l.recout.width, 960);
    EXPECT_EQ(r.recout.width, 960);
    EXPECT_EQ(r.recout.x, 0);
    EXPECT_EQ(l.viewport.width, c.left_vp) << c.plane_w;
    EXPECT_EQ(r.viewport.width, c.right_vp) << c.plane_w;
    EXPECT_EQ(r.viewport.x, c.right_vp_x) << c.plane_w;
    // The right half runs on its own blocks and OPP.
    EXPECT_EQ(pipe(3).pipe_idx, 3);
    EXPECT_EQ(pipe(3).plane_res.dpp, &dpps[3]);
    EXPECT_EQ(pipe(3).plane_res.hubp, &hubps[3]);
    EXPECT_EQ(pipe(3).plane_res.mpcc_inst, 3);
    EXPECT_EQ(pipe(3).stream_res.opp, &opps[3]);
    EXPECT_EQ(pipe(3).stream_res.tg, &tgs[0]);  // one timing for both
    EXPECT_EQ(pipe(3).stream_res.dsc, nullptr);
  }
}

TEST_F(Dcn20BwSplitTest, an_odm_split_needs_sixteen_pixels_left_of_the_middle) {
  struct Case {
    int x;
    bool ok;
  } cases[] = {{943, true}, {944, false}, {0, true}};
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_plane_state* p = make_plane(400, 300);
    p->dst_rect = {c.x, 0, 400, 300};
    p->clip_rect = p->dst_rect;
    put(0, stream_1080p60(), p);
    bool ok = !c.ok;
    on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(1)); });
    EXPECT_EQ(ok, c.ok) << c.x;
  }
}

TEST_F(Dcn20BwSplitTest, a_dsc_stream_s_second_half_gets_its_own_encoder) {
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.flags.DSC = 1;
  s->timing.dsc_cfg.num_slices_h = 4;
  put(0, s, nullptr);
  pipe(0).stream_res.dsc = &dscs[0];
  state->res_ctx.is_dsc_acquired[0] = true;
  bool ok = false;
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(2)); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(pipe(2).stream_res.dsc, &dscs[2]);
  EXPECT_TRUE(state->res_ctx.is_dsc_acquired[2]);

  // The DSC check of the pair: half the picture and half the slices each.
  on_board([&] { ok = orv::dcn20_validate_dsc(dc.get(), state.get()); });
  EXPECT_TRUE(ok);
  ASSERT_EQ(dsc_answers().asked.size(), 1u);
  EXPECT_EQ(dsc_answers().asked[0].pic_width, 960u);
  EXPECT_EQ(dsc_answers().asked[0].pic_height, 1080u);
  EXPECT_EQ(dsc_answers().asked[0].dc_dsc_cfg.num_slices_h, 2u);
  EXPECT_TRUE(dsc_answers().asked[0].is_odm);
  EXPECT_EQ(dsc_answers().asked[0].pixel_encoding, orv::PIXEL_ENCODING_RGB);
  EXPECT_EQ(dsc_answers().asked[0].color_depth, orv::COLOR_DEPTH_888);

  // Fewer encoders than OPPs, all taken: the split fails.
  fresh_state();
  caps.num_dsc = 2;
  put(0, s, nullptr);
  state->res_ctx.is_dsc_acquired[0] = state->res_ctx.is_dsc_acquired[1] = true;
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(3)); });
  EXPECT_FALSE(ok);
  // One free: the lowest free one.
  fresh_state();
  put(0, s, nullptr);
  state->res_ctx.is_dsc_acquired[0] = true;
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(3)); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(pipe(3).stream_res.dsc, &dscs[1]);
  // The encoder the committed state used on that pipe, while it is free,
  // even when a lower one is free too.
  current->res_ctx.pipe_ctx[3].stream_res.dsc = &dscs[1];
  fresh_state();
  put(0, s, nullptr);
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(3)); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(pipe(3).stream_res.dsc, &dscs[1]);
  EXPECT_FALSE(state->res_ctx.is_dsc_acquired[0]);
  // Taken in the new state: the lowest free one.
  fresh_state();
  put(0, s, nullptr);
  state->res_ctx.is_dsc_acquired[1] = true;
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(3)); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(pipe(3).stream_res.dsc, &dscs[0]);
}

TEST_F(Dcn20BwSplitTest, odm_splits_extend_chains_and_follow_the_blending_tree) {
  // A 4:1 chain grows by splitting the middle: 0|1 then 0 onto 2 gives 0|2|1.
  orv::dc_stream_state* s = stream_2160p60();
  put(0, s, nullptr);
  bool ok = false;
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(1)); });
  ASSERT_TRUE(ok);
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(2)); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(topology(0), "0|2|1");
  EXPECT_EQ(pipe(1).prev_odm_pipe, &pipe(2));

  // A pipe whose top pipe is already ODM split puts its right half below
  // the top pipe's right half and shares that pipe's OPP.
  fresh_state();
  orv::dc_stream_state* t = stream_1080p60();
  put(0, t, make_plane(1920, 1080));
  put(1, t, make_plane(1920, 1080));
  link_mpc(0, 1);
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(0), &pipe(5)); });
  ASSERT_TRUE(ok);
  on_board([&] { ok = orv::dcn20_split_stream_for_odm(dc.get(), &state->res_ctx, &pipe(1), &pipe(4)); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(pipe(5).bottom_pipe, &pipe(4));
  EXPECT_EQ(pipe(4).top_pipe, &pipe(5));
  EXPECT_EQ(pipe(4).stream_res.opp, &opps[5]);
  EXPECT_EQ(pipe(4).prev_odm_pipe, &pipe(1));
}

TEST_F(Dcn20BwSplitTest, an_mpc_split_puts_the_second_pipe_between_the_plane_and_its_overlay) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  put(0, s, p);
  put(1, s, make_plane(640, 480));
  link_mpc(0, 1);
  on_board([&] { orv::dcn20_split_stream_for_mpc(&state->res_ctx, &pool, &pipe(0), &pipe(4)); });
  EXPECT_EQ(topology(0), "0>4>1");
  EXPECT_EQ(pipe(1).top_pipe, &pipe(4));
  EXPECT_EQ(pipe(4).plane_state, p);
  EXPECT_EQ(pipe(4).stream, s);
  EXPECT_EQ(pipe(4).pipe_idx, 4);
  EXPECT_EQ(pipe(4).plane_res.dpp, &dpps[4]);
  EXPECT_EQ(pipe(4).plane_res.hubp, &hubps[4]);
  EXPECT_EQ(pipe(4).plane_res.mpcc_inst, 4);
  EXPECT_EQ(pipe(4).stream_res.opp, &opps[0]);  // same output
  EXPECT_EQ(pipe(4).stream_res.dsc, nullptr);
}

TEST_F(Dcn20BwSplitTest, a_forced_odm_stream_validates_as_two_halves) {
  dc->debug.force_odm_combine = 1u << 0;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  EXPECT_EQ(topology(0), "0|5");
  EXPECT_EQ(pipe(0).plane_res.scl_data.recout.width, 960);
  EXPECT_EQ(pipe(5).plane_res.scl_data.viewport.x, 960);
  const auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].pipe.dest.odm_combine, 1u);
  EXPECT_EQ(r[0].pipe.dest.full_recout_width, 1920u);
  EXPECT_EQ(r[1].pipe.src.hsplit_grp, 0u);
  EXPECT_TRUE(r[1].pipe.src.is_hsplit);
  // Both halves run at the library's DPP clock for the combined plane.
  const auto& v = state->bw_ctx.dml.vba;
  EXPECT_EQ(pipe(5).plane_res.bw.dppclk_khz, pipe(0).plane_res.bw.dppclk_khz);
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, static_cast<int>(khz(v.RequiredDPPCLK[0][v.maxMpcComb][0])));
}

TEST_F(Dcn20BwSplitTest, a_stream_without_plane_is_odm_split_when_the_library_combines) {
  // The first project combines a 2160p60 stream at level 0.
  orv::dml_init_instance(&dc->dml, &orv::dcn20_soc_ziza10, &orv::dcn20_ip_ziza10, orv::DML_PROJECT_DCN20);
  fresh_state();
  put(0, stream_2160p60(), nullptr);
  ASSERT_TRUE(validate(false));
  EXPECT_EQ(state->bw_ctx.dml.vba.ODMCombineEnablePerState[0][0], 1u);
  EXPECT_EQ(topology(0), "0|5");
  EXPECT_EQ(pipe(5).stream_res.opp, &opps[5]);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, khz(f(297 * 1.005 * 1.01)));
}

TEST_F(Dcn20BwSplitTest, an_overlay_on_an_odm_stream_fails_validation) {
  dc->debug.force_odm_combine = 1u << 0;
  orv::dc_stream_state* s = stream_1080p60();
  put(0, s, make_plane(1920, 1080));
  put(1, s, make_plane(640, 480));
  pipe(1).stream_res.tg = &tgs[0];  // one stream, one timing generator
  link_mpc(0, 1);
  EXPECT_FALSE(validate(true));
  // Without the forced combine the same state is fine.
  dc->debug.force_odm_combine = 0;
  fresh_state();
  put(0, s, make_plane(1920, 1080));
  put(1, s, make_plane(640, 480));
  pipe(1).stream_res.tg = &tgs[0];
  link_mpc(0, 1);
  EXPECT_TRUE(validate(true));
}

TEST_F(Dcn20BwSplitTest, releasing_a_dsc_frees_only_a_pool_encoder) {
  orv::display_stream_compressor* d = &dscs[3];
  state->res_ctx.is_dsc_acquired[3] = true;
  orv::dcn20_release_dsc(&state->res_ctx, &pool, &d);
  EXPECT_EQ(d, nullptr);
  EXPECT_FALSE(state->res_ctx.is_dsc_acquired[3]);
  orv::display_stream_compressor stranger{};
  orv::display_stream_compressor* e = &stranger;
  state->res_ctx.is_dsc_acquired[0] = true;
  orv::dcn20_release_dsc(&state->res_ctx, &pool, &e);
  EXPECT_EQ(e, &stranger);
  EXPECT_TRUE(state->res_ctx.is_dsc_acquired[0]);
}

}  // namespace dcn20bw
