// DCN 2.0 bandwidth validation on whole states: one 1080p60 plane, a
// 2160p60 plane that the library splits, modes that fail, the memory-clock
// switch retry, fast validation and the clocks, watermarks and register
// images of a full validation, each checked against the values the
// library's results and the clock states give.
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20bw {

using orv::dml_pipe_params;

// The watermark set the validation should have read for pipe records r at
// voltage v with the DCF and SOC clocks of state s.
orv::dcn_watermarks expected_set(orv::display_mode_lib* lib, std::vector<dml_pipe_params> r, int v, int s) {
  r[0].clks_cfg.voltage = v;
  r[0].clks_cfg.dcfclk_mhz = lib->soc.clock_limits[s].dcfclk_mhz;
  r[0].clks_cfg.socclk_mhz = lib->soc.clock_limits[s].socclk_mhz;
  const u32 n = static_cast<u32>(r.size());
  orv::dcn_watermarks w{};
  w.urgent_ns = orv::dml_to_u32(orv::dml_get_wm_urgent(lib, r.data(), n) * 1000);
  w.cstate_enter_plus_exit_ns = orv::dml_to_u32(orv::dml_get_wm_stutter_enter_exit(lib, r.data(), n) * 1000);
  w.cstate_exit_ns = orv::dml_to_u32(orv::dml_get_wm_stutter_exit(lib, r.data(), n) * 1000);
  w.pstate_change_ns = orv::dml_to_u32(orv::dml_get_wm_dram_clock_change(lib, r.data(), n) * 1000);
  w.pte_meta_urgent_ns = orv::dml_to_u32(orv::dml_get_wm_pte_meta_urgent(lib, r.data(), n) * 1000);
  w.frac_urg_bw_nom = orv::dml_to_u32(orv::dml_get_urgent_bw_fraction_nominal(lib, r.data(), n) * 1000);
  w.frac_urg_bw_flip = orv::dml_to_u32(orv::dml_get_urgent_bw_fraction_flip(lib, r.data(), n) * 1000);
  return w;
}

void expect_set(const orv::dcn_watermarks& got, const orv::dcn_watermarks& want, const char* name) {
  EXPECT_EQ(got.urgent_ns, want.urgent_ns) << name;
  EXPECT_EQ(got.cstate_enter_plus_exit_ns, want.cstate_enter_plus_exit_ns) << name;
  EXPECT_EQ(got.cstate_exit_ns, want.cstate_exit_ns) << name;
  EXPECT_EQ(got.pstate_change_ns, want.pstate_change_ns) << name;
  EXPECT_EQ(got.pte_meta_urgent_ns, want.pte_meta_urgent_ns) << name;
  EXPECT_EQ(got.frac_urg_bw_nom, want.frac_urg_bw_nom) << name;
  EXPECT_EQ(got.frac_urg_bw_flip, want.frac_urg_bw_flip) << name;
}

// Recomputes, on a copy of the validated library, everything the full
// validation derived from it: the four sets with their voltages and clock
// states, and the register images of each pipe.
void expect_results_follow_library(Dcn20BwTest& t, int level) {
  auto lib = std::make_unique<orv::display_mode_lib>();
  std::memcpy(lib.get(), &t.state->bw_ctx.dml, sizeof *lib);
  std::vector<dml_pipe_params> r = t.records();
  // Clocks as the validation gave them to each record.
  int k = 0;
  for (int i = 0; i < 6; ++i) {
    if (!t.pipe(i).stream) continue;
    r[k].clks_cfg.refclk_mhz = 100.0;
    r[k].clks_cfg.dispclk_mhz = lib->vba.RequiredDISPCLK[level][lib->vba.maxMpcComb];
    r[k].clks_cfg.dppclk_mhz = t.pipe(i).plane_res.bw.dppclk_khz / 1000.0;
    ++k;
  }
  const orv::dcn_watermark_set& wm = t.state->bw_ctx.bw.dcn.watermarks;
  orv::dcn_watermarks b, c, d, a;
  t.machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    // Exact DPP clocks: the validation stored kHz truncated, the records hold MHz.
    int j = 0;
    int unsplit = 0;
    for (int i = 0; i < 6; ++i) {
      if (!t.pipe(i).stream) continue;
      const bool follower = t.pipe(i).top_pipe || t.pipe(i).prev_odm_pipe;
      const int src = follower ? 0 : unsplit++;
      r[j++].clks_cfg.dppclk_mhz = lib->vba.RequiredDPPCLK[level][lib->vba.maxMpcComb][src];
    }
    b = expected_set(lib.get(), r, level < 1 ? 1 : level, level < 1 ? 1 : level);
    c = expected_set(lib.get(), r, level < 2 ? 2 : level, level < 2 ? 2 : level);
    d = expected_set(lib.get(), r, level < 3 ? 3 : level, level < 3 ? 2 : level);
    a = expected_set(lib.get(), r, level, level);
    orv::dc_fpu_end("test", 0);
  });
  expect_set(wm.b, b, "b");
  expect_set(wm.c, c, "c");
  expect_set(wm.d, d, "d");
  expect_set(wm.a, a, "a");
}

TEST_F(Dcn20BwTest, a_1080p60_plane_validates_at_level_0_split_onto_the_last_pipe) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  const auto& v = state->bw_ctx.dml.vba;
  EXPECT_EQ(v.VoltageLevel, 0u);
  // Both variants fit; the split one (two DPPs at half the clock) is taken
  // and the second pipe is the highest free one.
  EXPECT_EQ(v.maxMpcComb, 1u);
  EXPECT_EQ(topology(0), "0>5");
  EXPECT_EQ(pipe(5).plane_state, pipe(0).plane_state);
  EXPECT_EQ(pipe(5).plane_res.dpp, &dpps[5]);
  EXPECT_EQ(pipe(5).plane_res.hubp, &hubps[5]);
  EXPECT_EQ(pipe(0).plane_res.scl_data.recout.width, 960);
  EXPECT_EQ(pipe(5).plane_res.scl_data.recout.x, 960);

  const orv::dc_clocks& clk = state->bw_ctx.bw.dcn.clk;
  // 148.5 MHz with 0.5 % spread and the 1 % ramp margin, single precision.
  EXPECT_EQ(clk.dispclk_khz, khz(f(148.5 * 1.005 * 1.01)));
  EXPECT_EQ(clk.bw_dispclk_khz, clk.dispclk_khz);
  // Each DPP at half of 148.5 x 1.005.
  EXPECT_EQ(clk.dppclk_khz, khz(148.5 * 1.005 / 2));
  EXPECT_EQ(clk.bw_dppclk_khz, clk.dppclk_khz);
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, static_cast<int>(khz(148.5 * 1.005 / 2)));
  EXPECT_EQ(pipe(5).plane_res.bw.dppclk_khz, static_cast<int>(khz(148.5 * 1.005 / 2)));
  // Level 0 of the Ziza 10 box.
  EXPECT_EQ(clk.dcfclk_khz, 560000u);
  EXPECT_EQ(clk.socclk_khz, 560000u);
  EXPECT_EQ(clk.dramclk_khz, 8960u * 1000 / 16);
  EXPECT_EQ(clk.fclk_khz, 560000u);
  EXPECT_EQ(clk.dcfclk_deep_sleep_khz, khz(v.DCFCLKDeepSleep));
  EXPECT_EQ(clk.max_supported_dispclk_khz, 513000u);
  EXPECT_EQ(clk.max_supported_dppclk_khz, 513000u);
  EXPECT_EQ(clk.p_state_change_support, v.DRAMClockChangeSupport[0][1] != 3);
  EXPECT_FALSE(clk.dtbclk_en);
  // A DisplayPort plane: deeper idle states are not allowed.
  EXPECT_EQ(clk.zstate_support, orv::DCN_ZSTATE_SUPPORT_DISALLOW);
  // The return buffer has no room beyond the two DET buffers.
  EXPECT_EQ(state->bw_ctx.bw.dcn.compbuf_size_kb, 0u);

  for (int i : {0, 5}) {
    EXPECT_EQ(pipe(i).det_buffer_size_kb, 164) << i;
    EXPECT_FALSE(pipe(i).unbounded_req) << i;
  }
  // The latency of set B and the library's bounding box left as it was.
  EXPECT_EQ(state->bw_ctx.bw.dcn.watermarks.b.urgent_latency_ns, 4000);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 404.0);
  expect_results_follow_library(*this, 0);
}

TEST_F(Dcn20BwTest, deadline_parameters_and_register_images_come_from_the_library_per_pipe) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  auto lib = std::make_unique<orv::display_mode_lib>();
  std::memcpy(lib.get(), &state->bw_ctx.dml, sizeof *lib);
  std::vector<dml_pipe_params> r = records();
  ASSERT_EQ(r.size(), 2u);
  const auto& v = lib->vba;
  const orv::u32 mpc = v.maxMpcComb;
  struct Images {
    orv::dml_rq_regs rq;
    orv::dml_dlg_regs dlg;
    orv::dml_ttu_regs ttu;
    orv::dml_pipe_dest_params dest;
  } want[2];
  std::memset(want, 0, sizeof want);
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    for (int k = 0; k < 2; ++k) {
      r[k].clks_cfg.refclk_mhz = 100.0;
      r[k].clks_cfg.dispclk_mhz = v.RequiredDISPCLK[0][mpc];
      r[k].clks_cfg.dppclk_mhz = v.RequiredDPPCLK[0][mpc][0];
    }
    r[0].clks_cfg.voltage = 0;
    r[0].clks_cfg.dcfclk_mhz = 560;
    r[0].clks_cfg.socclk_mhz = 560;
    for (u32 k = 0; k < 2; ++k) {
      r[k].pipe.dest.vstartup_start = orv::dml_to_u32(orv::dml_get_vstartup(lib.get(), r.data(), 2, k));
      r[k].pipe.dest.vupdate_offset = orv::dml_to_u32(orv::dml_get_vupdate_offset(lib.get(), r.data(), 2, k));
      r[k].pipe.dest.vupdate_width = orv::dml_to_u32(orv::dml_get_vupdate_width(lib.get(), r.data(), 2, k));
      r[k].pipe.dest.vready_offset = orv::dml_to_u32(orv::dml_get_vready_offset(lib.get(), r.data(), 2, k));
    }
    const bool pstate = state->bw_ctx.bw.dcn.clk.p_state_change_support;
    for (u32 k = 0; k < 2; ++k) {
      want[k].dest = r[k].pipe.dest;
      lib->funcs.rq_dlg_get_dlg_reg(lib.get(), &want[k].dlg, &want[k].ttu, r.data(), 2, k,
                                    v.PrefetchMode[0][mpc] != 2, pstate, false, false, true);
      lib->funcs.rq_dlg_get_rq_reg(lib.get(), &want[k].rq, &r[k]);
    }
    orv::dc_fpu_end("test", 0);
  });
  const int pipes_of[2] = {0, 5};
  for (int k = 0; k < 2; ++k) {
    const orv::pipe_ctx& p = pipe(pipes_of[k]);
    EXPECT_GT(want[k].dest.vstartup_start, 0u);
    EXPECT_EQ(p.pipe_dlg_param.vstartup_start, want[k].dest.vstartup_start) << k;
    EXPECT_EQ(p.pipe_dlg_param.vupdate_offset, want[k].dest.vupdate_offset) << k;
    EXPECT_EQ(p.pipe_dlg_param.vupdate_width, want[k].dest.vupdate_width) << k;
    EXPECT_EQ(p.pipe_dlg_param.vready_offset, want[k].dest.vready_offset) << k;
    EXPECT_EQ(p.pipe_dlg_param.htotal, 2200u) << k;
    EXPECT_EQ(0, std::memcmp(&p.rq_regs, &want[k].rq, sizeof p.rq_regs)) << k;
    EXPECT_EQ(0, std::memcmp(&p.dlg_regs, &want[k].dlg, sizeof p.dlg_regs)) << k;
    EXPECT_EQ(0, std::memcmp(&p.ttu_regs, &want[k].ttu, sizeof p.ttu_regs)) << k;
  }
  EXPECT_NE(pipe(0).dlg_regs.refcyc_h_blank_end, 0u);
}

TEST_F(Dcn20BwTest, a_2160p60_plane_needs_level_1_and_two_pipes) {
  put(0, stream_2160p60(), make_plane(3840, 2160));
  ASSERT_TRUE(validate(false));
  const auto& v = state->bw_ctx.dml.vba;
  // 594 x 1.005 x 1.01 = 602.94 MHz is above what level 0's display clock
  // can give (15400 / 31 = 496.8 MHz); level 1 holds it.
  EXPECT_EQ(v.VoltageLevel, 1u);
  EXPECT_EQ(v.NoOfDPP[1][v.maxMpcComb][0], 2u);
  EXPECT_EQ(topology(0), "0>5");
  EXPECT_EQ(pipe(0).plane_res.scl_data.recout.width, 1920);
  EXPECT_EQ(pipe(5).plane_res.scl_data.viewport.x, 1920);
  const orv::dc_clocks& clk = state->bw_ctx.bw.dcn.clk;
  EXPECT_EQ(clk.dispclk_khz, khz(f(594 * 1.005 * 1.01)));
  EXPECT_EQ(clk.dppclk_khz, khz(594 * 1.005 / 2));
  EXPECT_EQ(clk.dcfclk_khz, 694000u);
  EXPECT_EQ(clk.dramclk_khz, 11104u * 1000 / 16);
  EXPECT_EQ(clk.max_supported_dispclk_khz, 642000u);
  expect_results_follow_library(*this, 1);
  // The records were rebuilt for the two pipes: one group, both halves.
  std::vector<dml_pipe_params> r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].pipe.src.hsplit_grp, 0u);
  EXPECT_TRUE(r[0].pipe.src.is_hsplit);
  EXPECT_EQ(r[0].pipe.dest.full_recout_width, 3840u);
}

TEST_F(Dcn20BwTest, an_unsupported_output_depth_fails_with_the_library_s_reason) {
  // HDMI at 9 bits per component: 27 bits per pixel is no HDMI depth.
  orv::dc_stream_state* s = stream_1080p60();
  s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  s->timing.display_color_depth = orv::COLOR_DEPTH_999;
  put(0, s, make_plane(1920, 1080));
  // As a copy of a committed state, it may carry a promised memory-clock
  // switch; a configuration that fails both attempts keeps it and warns.
  state->bw_ctx.bw.dcn.clk.p_state_change_support = true;
  std::string board;
  EXPECT_FALSE(validate(false, &board));
  EXPECT_EQ(state->bw_ctx.dml.vba.ValidationStatus[5], uint32_t{orv::DML_FAIL_DIO_SUPPORT});
  EXPECT_EQ(dctest::count_of(board, "[drm] Mode Validation Warning: DIO support failed validation."), 2) << board;
  EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/dov/display/dc/dml/dcn20/dcn20_bw_validate.cpp"),
            std::string::npos)
      << board;
  EXPECT_TRUE(state->bw_ctx.bw.dcn.clk.p_state_change_support);
  // Nothing of a full validation was written; the box latency is back.
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, 0u);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 404.0);
  // The fast validation gives the same verdict.
  EXPECT_FALSE(validate(true));
}

TEST_F(Dcn20BwTest, a_state_without_streams_validates_without_calculating) {
  EXPECT_TRUE(validate(false));
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dcfclk_khz, 0u);
  EXPECT_EQ(state->bw_ctx.bw.dcn.watermarks.a.urgent_ns, 0u);
  // No calculation promised a memory-clock switch, so the dummy latency is
  // tried as well; a state without streams then passes without one.
  EXPECT_EQ(populate_calls(), 2);
  EXPECT_FALSE(state->bw_ctx.bw.dcn.clk.p_state_change_support);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 404.0);
}

TEST_F(Dcn20BwTest, fast_validation_splits_but_writes_no_results) {
  put(0, stream_2160p60(), make_plane(3840, 2160));
  ASSERT_TRUE(validate(true));
  EXPECT_EQ(topology(0), "0>5");
  const auto& bw = state->bw_ctx.bw.dcn;
  EXPECT_EQ(bw.clk.dispclk_khz, 0u);
  EXPECT_EQ(bw.clk.dppclk_khz, 0u);
  EXPECT_EQ(bw.watermarks.a.urgent_ns, 0u);
  EXPECT_EQ(bw.watermarks.b.urgent_latency_ns, 0);
  EXPECT_EQ(pipe(0).pipe_dlg_param.vstartup_start, 0u);
  EXPECT_EQ(pipe(0).dlg_regs.refcyc_h_blank_end, 0u);
  EXPECT_EQ(populate_calls(), 1);
}

TEST_F(Dcn20BwTest, revalidating_a_split_state_merges_first_and_splits_the_same_way) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  const orv::dc_clocks first = state->bw_ctx.bw.dcn.clk;
  ASSERT_EQ(topology(0), "0>5");
  ASSERT_TRUE(validate(false));
  EXPECT_EQ(topology(0), "0>5");
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dppclk_khz, first.dppclk_khz);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, first.dispclk_khz);
}

TEST_F(Dcn20BwTest, the_memory_clock_switch_falls_back_to_the_dummy_latency) {
  // A 1080p60 and a 2160p60 plane on timings of their own leave no time to
  // switch the memory clock within 404 us; with the 5 us dummy latency the
  // mode fits and the state promises no switching.
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_2160p60(), make_plane(3840, 2160));
  ASSERT_TRUE(validate(false));
  // Two attempts, each describing the pipes before and after the splits.
  EXPECT_EQ(populate_calls(), 4);
  EXPECT_FALSE(state->bw_ctx.bw.dcn.clk.p_state_change_support);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 404.0);
  // The second attempt ran with the dummy latency: the library's copy of it.
  EXPECT_EQ(state->bw_ctx.dml.vba.DRAMClockChangeLatency, 5.0);
}

TEST_F(Dcn20BwTest, a_box_without_dummy_latency_never_retries) {
  state->bw_ctx.dml.soc.dummy_pstate_latency_us = 0;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_2160p60(), make_plane(3840, 2160));
  EXPECT_TRUE(validate(false));
  EXPECT_EQ(populate_calls(), 2);  // one attempt: before and after the splits
  EXPECT_FALSE(state->bw_ctx.bw.dcn.clk.p_state_change_support);
  EXPECT_EQ(state->bw_ctx.dml.vba.DRAMClockChangeLatency, 404.0);
}

TEST_F(Dcn20BwTest, debug_options_reach_the_state_s_box_and_clocks) {
  dc->debug.disable_dram_clock_change_vactive_support = true;
  dc->debug.enable_dram_clock_change_one_display_vactive = true;
  dc->debug.min_disp_clk_khz = 400000;
  dc->debug.min_dpp_clk_khz = 300000;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  EXPECT_TRUE(state->bw_ctx.dml.soc.disable_dram_clock_change_vactive_support);
  EXPECT_TRUE(state->bw_ctx.dml.soc.allow_dram_clock_one_display_vactive);
  const orv::dc_clocks& clk = state->bw_ctx.bw.dcn.clk;
  EXPECT_EQ(clk.dispclk_khz, 400000u);
  EXPECT_EQ(clk.bw_dispclk_khz, 400000u);
  // The minimum DPP clock goes into the records and from there to the pipes.
  EXPECT_EQ(clk.dppclk_khz, 300000u);
  EXPECT_EQ(pipe(5).plane_res.bw.dppclk_khz, 300000);
}

TEST_F(Dcn20BwTest, a_pool_without_its_own_writeback_slot_uses_the_shared_one) {
  funcs.populate_dml_writeback_from_context = nullptr;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  EXPECT_EQ(records()[0].dout.wb_enable, 0);
  EXPECT_GT(state->bw_ctx.bw.dcn.clk.dispclk_khz, 0u);
}

TEST_F(Dcn20BwTest, forced_clocks_use_state_0) {
  dc->config.forced_clocks = true;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(false));
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 513000);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dppclk_khz, 513000u);
}

TEST_F(Dcn20BwTest, idle_state_support_follows_planes_and_edp_self_refresh) {
  struct Case {
    bool plane;
    orv::signal_type signal;
    bool psr;
    orv::u32 link_index;
    orv::dcn_zstate_support_state want;
  } cases[] = {
      {false, orv::SIGNAL_TYPE_DISPLAY_PORT, false, 0, orv::DCN_ZSTATE_SUPPORT_ALLOW},
      {true, orv::SIGNAL_TYPE_EDP, true, 0, orv::DCN_ZSTATE_SUPPORT_ALLOW},
      {true, orv::SIGNAL_TYPE_EDP, true, 1, orv::DCN_ZSTATE_SUPPORT_DISALLOW},
      {true, orv::SIGNAL_TYPE_EDP, false, 0, orv::DCN_ZSTATE_SUPPORT_DISALLOW},
      {true, orv::SIGNAL_TYPE_DISPLAY_PORT, true, 0, orv::DCN_ZSTATE_SUPPORT_DISALLOW},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    s->signal = c.signal;
    s->link->psr_settings.psr_feature_enabled = c.psr;
    s->link->link_index = c.link_index;
    put(0, s, c.plane ? make_plane(1920, 1080) : nullptr);
    ASSERT_TRUE(validate(false));
    // A 1080p plane's stutter period stays below 5 ms.
    EXPECT_LE(state->bw_ctx.dml.vba.StutterPeriod, 5000.0);
    EXPECT_EQ(state->bw_ctx.bw.dcn.clk.zstate_support, c.want) << c.plane << " " << c.signal << " " << c.psr;
  }
}

TEST_F(Dcn20BwTest, a_refused_dsc_configuration_fails_with_unknown_status) {
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.flags.DSC = 1;
  s->timing.dsc_cfg.num_slices_h = 4;
  s->timing.dsc_cfg.bits_per_pixel = 128;
  orv::pipe_ctx& p = put(0, s, make_plane(1920, 1080));
  p.stream_res.dsc = &dscs[0];
  state->res_ctx.is_dsc_acquired[0] = true;
  dsc_answers().accept = false;
  std::string board;
  EXPECT_FALSE(validate(false, &board));
  EXPECT_NE(board.find("[drm] Mode Validation Warning: Unknown Status failed validation."), std::string::npos)
      << board;
  EXPECT_EQ(state->bw_ctx.dml.vba.ValidationStatus[5], uint32_t{orv::DML_FAIL_DSC_VALIDATION_FAILURE});
  ASSERT_FALSE(dsc_answers().asked.empty());
  const orv::dsc_config& cfg = dsc_answers().asked.back();
  EXPECT_EQ(cfg.pic_width, 1920u);
  EXPECT_EQ(cfg.pic_height, 1080u);
  EXPECT_EQ(cfg.dc_dsc_cfg.num_slices_h, 4u);
  EXPECT_FALSE(cfg.is_odm);

  // Accepted, the same state validates.
  dsc_answers().accept = true;
  EXPECT_TRUE(validate(false));
}

TEST_F(Dcn20BwTest, a_dsc_stream_without_an_encoder_is_refused_not_followed) {
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.flags.DSC = 1;
  s->timing.dsc_cfg.num_slices_h = 2;
  s->timing.dsc_cfg.bits_per_pixel = 128;
  put(0, s, make_plane(1920, 1080));
  bool ok = true;
  on_board([&] { ok = orv::dcn20_validate_dsc(dc.get(), state.get()); });
  EXPECT_FALSE(ok);
}

TEST_F(Dcn20BwTest, profiling_counts_calls_failures_and_fast_returns) {
  dc->debug.bw_val_profile.enable = true;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate(true));
  orv::dc_stream_state* s = stream_1080p60();
  s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  s->timing.display_color_depth = orv::COLOR_DEPTH_999;
  fresh_state();
  put(0, s, make_plane(1920, 1080));
  EXPECT_FALSE(validate(true));
  const auto& prof = dc->debug.bw_val_profile;
  EXPECT_EQ(prof.total_count, 2u);
  EXPECT_EQ(prof.skip_fast_count, 1u);
  EXPECT_EQ(prof.skip_fail_count, 1u);
  EXPECT_EQ(prof.watermark_ticks, 0u);  // no full pass yet
  EXPECT_GE(prof.total_ticks, prof.voltage_level_ticks);

  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  const orv::u64 before = prof.total_ticks;
  ASSERT_TRUE(validate(false));
  EXPECT_GT(prof.total_ticks, before);
  EXPECT_GE(prof.total_ticks, prof.voltage_level_ticks + prof.watermark_ticks + prof.rq_dlg_ticks);
  EXPECT_GT(prof.watermark_ticks, 0u);
}

TEST_F(Dcn20BwTest, records_rebuilt_after_a_split_keep_nothing_of_their_old_pipe) {
  // Pipe 0's plane splits onto pipe 4, which comes before pipe 5's stream
  // (with dynamic metadata, no plane): the second record changes pipe.
  put(0, stream_1080p60(), make_plane(1920, 1080));
  orv::dc_stream_state* meta = stream_1080p60();
  meta->use_dynamic_meta = true;
  put(5, meta, nullptr);
  ASSERT_TRUE(validate(false));
  ASSERT_EQ(topology(0), "0>4");
  const auto& v = state->bw_ctx.dml.vba;
  ASSERT_EQ(v.cache_num_pipes, 3u);
  EXPECT_FALSE(v.cache_pipes[1].pipe.src.dynamic_metadata_enable);
  EXPECT_EQ(v.cache_pipes[1].pipe.src.dynamic_metadata_xmit_bytes, 0u);
  EXPECT_TRUE(v.cache_pipes[2].pipe.src.dynamic_metadata_enable);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v.cache_pipes[k].dout.num_active_wb, 1) << k;
  // The clocks the validation gave the records survive the rebuild.
  EXPECT_EQ(v.cache_pipes[1].clks_cfg.dppclk_mhz, v.cache_pipes[0].clks_cfg.dppclk_mhz);
  EXPECT_GT(v.cache_pipes[1].clks_cfg.dppclk_mhz, 0.0);
}

}  // namespace dcn20bw
