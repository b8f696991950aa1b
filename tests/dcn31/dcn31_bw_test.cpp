// DCN 3.1 bandwidth validation on the DCN 3.0 body with a stand-in mode
// library: the state without pipes (DCFCLK only), fast validation, set A
// and its copies, the set-A latencies, clocks, the failure line and the
// profile; the DCN 3.1 pipe records (DET and single-pipe rules, DSC input
// depth); the clock states from the SMU's table and the instance's project.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn31bw {

using orv::u32;

class Dcn31Bw : public dcn20bw::Dcn20BwTest {
 protected:
  dcn30bw::Library library;
  orv::clk_mgr clk{};
  orv::clk_bw_params bw{};
  int wm_calls = 0;

  void SetUp() override {
    orv::dcn31_reset_bw_records();
    Dcn20BwTest::SetUp();
    dcn30bw::g_lib() = &library;
    ctx.dce_version = orv::DCN_VERSION_3_1;
    pool.pipe_count = 4;
    pool.timing_generator_count = 4;
    caps.num_timing_generator = 4;
    funcs.validate_bandwidth = orv::dcn31_validate_bandwidth;
    funcs.calculate_wm_and_dlg = orv::dcn31_calculate_wm_and_dlg;
    funcs.update_soc_for_wm_a = orv::dcn31_update_soc_for_wm_a;
    funcs.populate_dml_pipes = orv::dcn31_populate_dml_pipes_slot;
    funcs.populate_dml_writeback_from_context = orv::dcn30_populate_dml_writeback_slot;
    funcs.set_mcif_arb_params = orv::dcn30_set_mcif_arb_params_slot;
    dc->clk_mgr = &clk;
    clk.bw_params = &bw;
    clk.dentist_vco_freq_khz = 3600000;
    // In microseconds: 10 for the p-state change, 20 for self-refresh exit and 30 for enter plus
    // exit. The built-in exit and enter-plus-exit figures are 9 and 11, so a result shows which
    // source supplied it.
    bw.wm_table[0] = {0, orv::WM_TYPE_PSTATE_CHG, 10.0, 20.0, 30.0, true};
    install_library(&dc->dml);
    fresh_state();
  }
  void TearDown() override {
    dcn30bw::g_lib() = nullptr;
    orv::dcn31_reset_bw_records();
  }
  void install_library(orv::display_mode_lib* lib) {
    // Levels 0 to 4 get 700, 710, 720, 730 and 740 MHz, so a SOCCLK read back from a pipe names
    // the level that was chosen. The loop has to run before dml_init_instance, which is handed
    // this record.
    for (int s = 0; s < 5; ++s) orv::dcn3_1_soc.clock_limits[s].socclk_mhz = 700 + 10 * s;
    orv::dml_init_instance(lib, &orv::dcn3_1_soc, &orv::dcn3_1_ip, orv::DML_PROJECT_DCN31);
    // The hooks are set after the initialiser, so they replace whatever it put into these two
    // slots.
    lib->funcs.validate = dcn30bw::stand_in_validate;
    lib->funcs.recalculate = dcn30bw::stand_in_recalculate;
  }
  // Runs the public entry point on the current state and returns its verdict. The log text is
  // captured on every call but handed out only when the caller passes a string.
  bool validate31(bool fast, std::string* board = nullptr) {
    bool ok = false;
    const std::string b = on_board([&] { ok = orv::dcn31_validate_bandwidth(dc.get(), state.get(), fast); });
    if (board) *board = b;
    return ok;
  }
  const orv::dcn_watermark_set& wm() { return state->bw_ctx.bw.dcn.watermarks; }
  // Poisons the results a full validation writes.
  void poison() {
    // Every 32-bit watermark field now reads 0xA5A5A5A5, and the clocks read -7. A test can
    // therefore tell a result that was written, even as zero, from one the code left alone.
    std::memset(&state->bw_ctx.bw.dcn.watermarks, 0xA5, sizeof(state->bw_ctx.bw.dcn.watermarks));
    state->bw_ctx.bw.dcn.clk.dcfclk_khz = -7;
    state->bw_ctx.bw.dcn.clk.dispclk_khz = -7;
    for (int i = 0; i < 6; ++i) state->res_ctx.pipe_ctx[i].dlg_regs.refcyc_h_blank_end = 0xA5A5;
  }
  std::vector<orv::dml_pipe_params> records31(int* n_out = nullptr) {
    std::vector<orv::dml_pipe_params> r(6);
    // Fields the populate function does not write read as zero, so the zero checks in the tests
    // are repeatable. The vector is later cut to the returned count, which makes its size the
    // number of active pipes.
    std::memset(r.data(), 0, sizeof(orv::dml_pipe_params) * 6);
    int n = 0;
    machine.run_program([&] {
      // The populate function is called directly here, not through validation, so the test opens
      // and closes the floating-point section itself. Both calls must stay inside the same program
      // run, around all the arithmetic.
      orv::dc_fpu_begin("test", 0);
      n = orv::dcn31_populate_dml_pipes_from_context(dc.get(), state.get(), r.data(), false);
      orv::dc_fpu_end("test", 0);
    });
    if (n_out) *n_out = n;
    r.resize(n);
    return r;
  }
  // Rewrites the global dcn3_1_soc and dcn3_1_ip as well as the instance in dc, so a second call
  // in the same test starts from what the first one left.
  void update_bb(orv::clk_bw_params* params) {
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn31_update_bw_bounding_box(dc.get(), params);
      orv::dc_fpu_end("test", 0);
    });
  }
};

TEST_F(Dcn31Bw, state_without_streams_sets_only_the_dcfclk_in_mhz) {
  poison();
  // The fraction shows how the value is converted: 612.9 is cut to 612, where rounding would give
  // 613. With 800.4 as the minimum further down, the larger of the two is taken first and then cut
  // to 800.
  state->bw_ctx.dml.vba.DCFCLKState[0][0] = 612.9;
  std::string board;
  EXPECT_TRUE(validate31(true, &board));   // fast, yet the DCFCLK step runs
  // With no pipe there is nothing to check, so the library is not asked and the verdict is still
  // true. The poison in the watermarks and the display clock proves the later steps were skipped
  // too.
  EXPECT_EQ(library.calls, 0);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dcfclk_khz, 612);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, -7);
  EXPECT_EQ(wm().a.urgent_ns, 0xA5A5A5A5u);
  EXPECT_EQ(board.find("Mode Validation Warning"), std::string::npos) << board;
  // The state's minimum DCFCLK wins when larger.
  state->bw_ctx.dml.soc.min_dcfclk_mhz = 800.4;
  EXPECT_TRUE(validate31(false));
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dcfclk_khz, 800);
}

TEST_F(Dcn31Bw, fast_validation_with_a_pipe_writes_no_results) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  poison();
  EXPECT_TRUE(validate31(true));
  // The support check itself still runs once in fast mode. What is skipped is everything after it:
  // no recalculation, no watermarks, no clocks and no per-pipe registers.
  EXPECT_EQ(library.calls, 1);
  EXPECT_EQ(library.recalcs, 0);
  EXPECT_EQ(wm().a.urgent_ns, 0xA5A5A5A5u);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dcfclk_khz, -7);
  EXPECT_EQ(pipe(0).dlg_regs.refcyc_h_blank_end, 0xA5A5u);
}

TEST_F(Dcn31Bw, full_validation_computes_set_a_and_copies_it_to_b_c_d) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // Level 2 and a DCFCLK of 600 reach the results by separate paths. The level yields an urgent
  // watermark of 2 + 1 = 3 us, or 3000 ns, while the clock yields a latency of 600 / 1000 = 0.6
  // us, or 600 ns.
  library.levels = {2};
  library.dcfclk_state = 600;
  poison();
  ASSERT_TRUE(validate31(false));
  const orv::dcn_watermarks& a = wm().a;
  EXPECT_EQ(a.urgent_ns, 3000u);                 // level 2 + 1, in ns
  EXPECT_EQ(a.cstate_exit_ns, 20000u);           // row A's latencies
  EXPECT_EQ(a.cstate_enter_plus_exit_ns, 30000u);
  EXPECT_EQ(a.pstate_change_ns, 10000u);
  EXPECT_EQ(a.urgent_latency_ns, 600);           // DCFCLK 600 / 1000 us
  // All four sets held the same poison before the call, so these comparisons would also pass if
  // nothing had been written. They mean something only together with the value checks on set A
  // above.
  EXPECT_EQ(std::memcmp(&wm().b, &a, sizeof(a)), 0);
  EXPECT_EQ(std::memcmp(&wm().c, &a, sizeof(a)), 0);
  EXPECT_EQ(std::memcmp(&wm().d, &a, sizeof(a)), 0);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 10.0);
  EXPECT_NE(pipe(0).dlg_regs.refcyc_h_blank_end, 0xA5A5u);
  EXPECT_NE(state->bw_ctx.bw.dcn.clk.dispclk_khz, -7);   // the DLG step ran
}

TEST_F(Dcn31Bw, invalid_row_a_keeps_the_state_latencies) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // The row keeps its 20 and 30 us figures and merely loses its valid flag. Seeing 9000 and 11000
  // ns afterwards proves the flag is tested before the latencies are taken over.
  bw.wm_table[0].valid = false;
  ASSERT_TRUE(validate31(false));
  EXPECT_EQ(wm().a.cstate_exit_ns, 9000u);             // the built-in 9 us
  EXPECT_EQ(wm().a.cstate_enter_plus_exit_ns, 11000u);
  EXPECT_EQ(state->bw_ctx.dml.soc.sr_exit_time_us, 9.0);
}

TEST_F(Dcn31Bw, clocks_follow_forced_and_minimum_settings) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  struct Case {
    bool forced;
    // The minimums are in kHz and act as floors on values in MHz: 600000 becomes 600.0 and beats
    // 500.5. The last row shows the order, since forcing first gives 1200 and the floors then lift
    // it to 1300 and 1250.
    int min_disp_khz, min_dpp_khz;
    double dispclk, dppclk;
  } cases[] = {{false, 0, 0, 500.5, 250.0},
               {true, 0, 0, 1200.0, 1200.0},
               {false, 600000, 0, 600.0, 250.0},
               {false, 0, 300000, 500.5, 300.0},
               {true, 1300000, 1250000, 1300.0, 1250.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dispclk);
    dc->config.forced_clocks = c.forced;
    dc->debug.min_disp_clk_khz = c.min_disp_khz;
    dc->debug.min_dpp_clk_khz = c.min_dpp_khz;
    // Validation writes into the state, so each case starts from a new one and places its pipe
    // again.
    fresh_state();
    put(0, stream_1080p60(), make_plane(1920, 1080));
    std::vector<orv::dml_pipe_params> pipes(4);
    std::memset(pipes.data(), 0, sizeof(orv::dml_pipe_params) * 4);
    int n = 0, vlevel = 0;
    // The two inner steps are called directly because the clocks under test sit in the pipe array
    // passed between them. The second step needs the pipe count and voltage level that the first
    // one fills in.
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      ASSERT_TRUE(orv::dcn30_internal_validate_bw(dc.get(), state.get(), pipes.data(), &n, &vlevel, false));
      orv::dcn31_calculate_wm_and_dlg_fp(dc.get(), state.get(), pipes.data(), n, vlevel);
      orv::dc_fpu_end("test", 0);
    });
    EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dispclk_mhz, c.dispclk);
    EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dppclk_mhz, c.dppclk);
    EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.socclk_mhz, 700.0);   // level 0
  }
}

TEST_F(Dcn31Bw, unsupported_configuration_fails_with_the_library_reason) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // Valid levels are 0 to 4, so a level equal to the state count means that no state supports the
  // mode.
  library.levels = {5};   // past the five states
  dc->debug.bw_val_profile.enable = true;
  poison();
  std::string board;
  EXPECT_FALSE(validate31(false, &board));
  EXPECT_NE(board.find("Mode Validation Warning: "), std::string::npos) << board;
  EXPECT_NE(board.find(" failed alidation."), std::string::npos) << board;
  EXPECT_EQ(wm().a.urgent_ns, 0xA5A5A5A5u);
  const orv::dc_bw_validation_profile& p = dc->debug.bw_val_profile;
  EXPECT_EQ(p.total_count, 1u);
  EXPECT_EQ(p.skip_fail_count, 1u);
  EXPECT_EQ(p.skip_fast_count, 0u);
  EXPECT_EQ(p.watermark_ticks, 0u);
}

TEST_F(Dcn31Bw, profile_counts_fast_exits_and_times_the_phases) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  dc->debug.bw_val_profile.enable = true;
  EXPECT_TRUE(validate31(true));
  // This is a reference to the live counters, so the later checks through p see the effect of each
  // further validation. Turning profiling off does not reset them: the total stays at 2.
  const orv::dc_bw_validation_profile& p = dc->debug.bw_val_profile;
  EXPECT_EQ(p.total_count, 1u);
  EXPECT_EQ(p.skip_fast_count, 1u);
  EXPECT_EQ(p.watermark_ticks, 0u);
  EXPECT_EQ(p.rq_dlg_ticks, 0u);
  EXPECT_TRUE(validate31(false));
  EXPECT_EQ(p.total_count, 2u);
  EXPECT_EQ(p.skip_fast_count, 1u);
  EXPECT_EQ(p.skip_fail_count, 0u);
  // The total spans the whole validation, including work between the timed phases, so it may
  // exceed their sum but not fall below it.
  EXPECT_GE(p.total_ticks, p.voltage_level_ticks + p.watermark_ticks + p.rq_dlg_ticks);
  EXPECT_GT(p.total_ticks, 0u);
  // Profiling off: nothing counts.
  dc->debug.bw_val_profile.enable = false;
  EXPECT_TRUE(validate31(false));
  EXPECT_EQ(p.total_count, 2u);
}

TEST_F(Dcn31Bw, pipe_records_carry_the_dcn31_fields) {
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.v_front_porch = 7;
  put(0, s, make_plane(1920, 1080));
  orv::dc_stream_state* s2 = stream_1080p60();
  // Pipe 1 stays empty on purpose. Records are packed without gaps, so r[1] describes pipe 2, and
  // the differing front porches, 7 and 4, show which stream each record came from.
  put(2, s2, make_plane(1920, 1080));
  int n = 0;
  const auto r = records31(&n);
  ASSERT_EQ(n, 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(r[i].pipe.src.immediate_flip);
    EXPECT_FALSE(r[i].pipe.src.unbounded_req_mode);
    EXPECT_TRUE(r[i].pipe.src.gpuvm);
    EXPECT_EQ(r[i].pipe.src.dcc_fraction_of_zs_req_luma, 0.0);
    EXPECT_EQ(r[i].pipe.src.dcc_fraction_of_zs_req_chroma, 0.0);
    EXPECT_EQ(r[i].pipe.src.dcc_rate, 3u);
    EXPECT_EQ(r[i].dout.dsc_input_bpc, 0u);
  }
  EXPECT_EQ(r[0].pipe.dest.vfront_porch, 7u);
  EXPECT_EQ(r[1].pipe.dest.vfront_porch, 4u);
}

TEST_F(Dcn31Bw, dsc_input_depth_follows_the_colour_depth) {
  struct Case {
    orv::dc_color_depth depth;
    u32 bpc;
  } cases[] = {{orv::COLOR_DEPTH_888, 8}, {orv::COLOR_DEPTH_101010, 10}, {orv::COLOR_DEPTH_121212, 12},
               {static_cast<orv::dc_color_depth>(5), 0}, {orv::COLOR_DEPTH_666, 0}};
  // Of the depths tried, 888, 101010 and 121212 give 8, 10 and 12 bits. The enum value 5 and 666
  // have no match and give 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth));
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    s->timing.flags.DSC = 1;
    s->timing.display_color_depth = c.depth;
    put(0, s, make_plane(1920, 1080));
    const auto r = records31();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].dout.dsc_input_bpc, c.bpc);
  }
  // Without DSC no depth, whatever the colour depth.
  fresh_state();
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.display_color_depth = orv::COLOR_DEPTH_101010;
  put(0, s, make_plane(1920, 1080));
  EXPECT_EQ(records31()[0].dout.dsc_input_bpc, 0u);
}

// Each case uses the same 3840x2160 timing, so the outcome depends on the pipe count, the plane
// and the debug option. A lone graphics plane gets 192 KB and unbounded requests. A lone video
// plane keeps 384 KB and gets the four-way split only up to 1920x1080 inclusive, as the 1921 and
// 1081 rows show.
TEST_F(Dcn31Bw, single_pipe_rules_for_det_unbounded_requests_and_four_way_split) {
  struct Case {
    const char* name;
    int pipes;
    orv::surface_pixel_format format;
    int w, h;
    bool skip_tuning;
    u32 det_kb;
    bool unbounded, four_way;
  } cases[] = {
      {"argb", 1, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 1920, 1080, false, 192, true, false},
      {"rgbe_is_graphics", 1, orv::SURFACE_PIXEL_FORMAT_GRPH_RGBE, 1920, 1080, false, 192, true, false},
      {"rgbe_alpha_counts_as_video", 1, orv::SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA, 1920, 1080, false, 384, false, true},
      {"video_1080p", 1, orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 1920, 1080, false, 384, false, true},
      {"video_1920x1081", 1, orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 1920, 1081, false, 384, false, false},
      {"video_1921x1080", 1, orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 1921, 1080, false, 384, false, false},
      {"video_2160p", 1, orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, 3840, 2160, false, 384, false, false},
      {"two_pipes", 2, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 1920, 1080, false, 384, false, false},
      {"tuning_skipped", 1, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 1920, 1080, true, 384, false, false},
      {"no_plane", 1, orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, 0, 0, false, 384, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_state();
    // The odd size of 7 makes sure that an expected 384 was really written and is not simply left
    // over.
    state->bw_ctx.dml.ip.det_buffer_size_kbytes = 7;
    dc->config.enable_4to1MPC = true;   // cleared unless the rule sets it
    dc->debug.skip_single_pipe_tuning = c.skip_tuning;
    for (int i = 0; i < c.pipes; ++i) {
      orv::dc_plane_state* p = nullptr;
      // A width of 0 stands for a pipe with a stream but no plane, and the tuning rules then do
      // not apply.
      if (c.w) {
        p = make_plane(static_cast<u32>(c.w), static_cast<u32>(c.h));
        p->format = c.format;
      }
      put(i, make_stream(3840, 2160, 4400, 2250, 5940000), p);
    }
    const auto r = records31();
    ASSERT_EQ(r.size(), static_cast<size_t>(c.pipes));
    EXPECT_EQ(state->bw_ctx.dml.ip.det_buffer_size_kbytes, c.det_kb);
    EXPECT_EQ(r[0].pipe.src.unbounded_req_mode, c.unbounded);
    EXPECT_EQ(dc->config.enable_4to1MPC, c.four_way);
  }
}

TEST_F(Dcn31Bw, clock_states_come_from_the_smu_table) {
  orv::clk_bw_params p{};
  p.num_channels = 4;
  p.clk_table.num_entries = 4;
  const u32 dcf[4] = {400, 600, 800, 1000};
  for (u32 i = 0; i < 4; ++i) {
    orv::clk_limit_table_entry& e = p.clk_table.entries[i];
    // With the ratio of 2 set below, the expected DRAM speed is four times the memory clock: row 1
    // has 1100 MHz and must give 4400 MT/s.
    e.dcfclk_mhz = dcf[i];
    e.fclk_mhz = 800 + i;
    e.socclk_mhz = 600 + i;
    e.memclk_mhz = 1000 + 100 * i;
    e.wck_ratio = 2;
  }
  // A row past the count is not read.
  p.clk_table.entries[4].dispclk_mhz = 5000;
  p.clk_table.entries[4].dppclk_mhz = 5000;
  update_bb(&p);
  const orv::dml_soc_bounding_box& bb = orv::dcn3_1_soc;
  EXPECT_EQ(bb.num_states, 4u);
  EXPECT_EQ(bb.num_chans, 4u);
  EXPECT_EQ(orv::dcn3_1_ip.max_num_otg, 4u);
  EXPECT_EQ(orv::dcn3_1_ip.max_num_dpp, 4u);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const orv::dml_voltage_state& s = bb.clock_limits[i];
    EXPECT_EQ(s.state, int(i));
    EXPECT_EQ(s.dcfclk_mhz, dcf[i]);
    EXPECT_EQ(s.fabricclk_mhz, 800.0 + i);
    EXPECT_EQ(s.socclk_mhz, 600.0 + i);
    EXPECT_EQ(s.dram_speed_mts, (1000.0 + 100 * i) * 4);
    // All-zero clocks take the closest built-in state's (the highest: all 0 MHz DCFCLK).
    EXPECT_EQ(s.dispclk_mhz, 1200.0);
    EXPECT_EQ(s.dppclk_mhz, 1200.0);
    EXPECT_EQ(s.phyclk_mhz, 810.0);
    EXPECT_EQ(s.dscclk_mhz, 417.0);
    EXPECT_EQ(s.phyclk_d18_mhz, 667.0);
    EXPECT_EQ(s.dtbclk_mhz, 625.0);
  }
  EXPECT_EQ(bb.clock_limits[4].dscclk_mhz, 417.0);   // past n: untouched
  EXPECT_EQ(bb.dispclk_dppclk_vco_speed_mhz, 3600.0);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN31);
  EXPECT_EQ(dc->dml.soc.num_states, 4u);
  EXPECT_EQ(dc->dml.soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  EXPECT_EQ(dc->dml.ip.det_buffer_size_kbytes, 384u);
}

TEST_F(Dcn31Bw, second_rebuild_searches_the_states_the_first_left) {
  // First: four states at 400..1000 MHz with distinct further values.
  orv::clk_bw_params p{};
  p.clk_table.num_entries = 4;
  for (u32 i = 0; i < 4; ++i) p.clk_table.entries[i].dcfclk_mhz = 400 + 200 * i;
  update_bb(&p);
  // Tags each state with its own PHY clock of 100, 200, 300 or 400, a value the table does not
  // supply. After the second rebuild the tag tells which old state was matched.
  for (u32 i = 0; i < 4; ++i) orv::dcn3_1_soc.clock_limits[i].phyclk_mhz = 100.0 * (i + 1);
  // Second: DCFCLKs between and below them; the SMU's display clocks win.
  orv::clk_bw_params q{};
  q.clk_table.num_entries = 3;
  const u32 dcf[3] = {300, 650, 1000};
  const double phy[3] = {100, 200, 400};   // none below: state 0; 650: state 1; 1000: state 3
  for (u32 i = 0; i < 3; ++i) {
    q.clk_table.entries[i].dcfclk_mhz = dcf[i];
    // The peaks sit in different rows, 1400 in row 1 and 1100 in row 2, yet all three states must
    // show both. This proves a maximum over the table, not a row-by-row copy.
    q.clk_table.entries[i].dispclk_mhz = i == 1 ? 1400 : 900;
    q.clk_table.entries[i].dppclk_mhz = i == 2 ? 1100 : 0;
  }
  update_bb(&q);
  EXPECT_EQ(orv::dcn3_1_soc.num_states, 3u);
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(orv::dcn3_1_soc.clock_limits[i].phyclk_mhz, phy[i]);
    EXPECT_EQ(orv::dcn3_1_soc.clock_limits[i].dispclk_mhz, 1400.0);
    EXPECT_EQ(orv::dcn3_1_soc.clock_limits[i].dppclk_mhz, 1100.0);
  }
}

TEST_F(Dcn31Bw, table_size_and_environment_rules) {
  // An empty table keeps the built-in states but takes the channel count.
  orv::clk_bw_params empty{};
  empty.num_channels = 2;
  update_bb(&empty);
  EXPECT_EQ(orv::dcn3_1_soc.num_states, 5u);
  EXPECT_EQ(orv::dcn3_1_soc.num_chans, 2u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN31);
  EXPECT_EQ(dc->dml.soc.num_states, 5u);
  // More rows than the table holds: eight are used.
  orv::clk_bw_params big{};
  big.clk_table.num_entries = 40;
  for (u32 i = 0; i < 8; ++i) big.clk_table.entries[i].dcfclk_mhz = 100 * (i + 1);
  update_bb(&big);
  EXPECT_EQ(orv::dcn3_1_soc.num_states, 8u);
  EXPECT_EQ(orv::dcn3_1_soc.clock_limits[7].dcfclk_mhz, 800.0);
  // Environments 1 and 2 keep the records as they are.
  struct Env {
    u32 env;
    orv::dml_project project;
  } envs[] = {{1, orv::DML_PROJECT_DCN31_FPGA}, {2, orv::DML_PROJECT_DCN31}};
  for (const Env& e : envs) {
    SCOPED_TRACE(e.env);
    // The earlier rebuilds, and the previous round of this loop, may have changed the global
    // records. Without the reset, the five states and zero channels expected below would not be
    // the built-in ones.
    orv::dcn31_reset_bw_records();
    ctx.dce_environment = e.env;
    orv::clk_bw_params p{};
    // Nine channels and two rows are both meant to be ignored here. Had they been applied, the
    // record would show 9 channels and 2 states.
    p.num_channels = 9;
    p.clk_table.num_entries = 2;
    update_bb(&p);
    EXPECT_EQ(orv::dcn3_1_soc.num_states, 5u);
    EXPECT_EQ(orv::dcn3_1_soc.num_chans, 0u);
    EXPECT_EQ(dc->dml.project, e.project);
    EXPECT_EQ(dc->dml.soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
    EXPECT_EQ(dc->dml.soc.clock_limits[0].dispclk_mhz, 1200.0);
  }
}

}  // namespace dcn31bw
