// DCN 2.1 bandwidth validation, watermark sets and SoC clock states, on the
// DCN 2.0 bandwidth rig with a four-pipe pool and a stand-in DCN 2.1 mode
// library (the test decides the voltage level, the DPP counts and ODM
// combine; the watermarks echo the clock state and latencies they were
// computed at), so each step of the pool's own logic shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn21bw {

using orv::u32;

// What the stand-in library answers.
struct Library {
  // Must keep at least one entry, since the index is the smaller of the call count and size - 1.
  // {9, 2} answers 9 to the first call and 2 to every later one.
  std::vector<int> levels = {0};   // voltage level per call (the last repeats)
  // Grows by one entry per library call, so its length also tells how often validation was tried.
  std::vector<u32> policies;       // the VBLANK policy each call saw
  u32 dpp_per_plane = 1;
  u32 odm = 0;                     // ODM combine of plane 0
  int calls = 0;
};
// The library hooks are plain function pointers that get only the mode library, so they reach the
// running test's answers through this global. SetUp sets it and TearDown clears it; the validate
// hook dereferences it unchecked.
Library* g_lib = nullptr;

// Records the policy before answering, then fills every state and plane alike for combine index 0
// only, which is why maxMpcComb is set to 0. The clocks carry their own index: 300 + state for
// DISPCLK and 200 + plane for DPPCLK, so a value found later shows where it was read from.
void stand_in_validate(orv::display_mode_lib* lib) {
  orv::dml_vba_vars& v = lib->vba;
  g_lib->policies.push_back(lib->soc.vblank_dram_policy);
  const size_t n = g_lib->levels.size();
  v.VoltageLevel = static_cast<u32>(g_lib->levels[std::min<size_t>(static_cast<size_t>(g_lib->calls), n - 1)]);
  ++g_lib->calls;
  v.maxMpcComb = 0;
  for (int s = 0; s < orv::DML_MAX_STATES; ++s) {
    v.ModeSupport[s][0] = true;
    v.RequiredDISPCLK[s][0] = 300.0 + s;
    for (int k = 0; k < orv::DML_MAX_PLANES; ++k) {
      v.NoOfDPP[s][0][k] = g_lib->dpp_per_plane;
      v.RequiredDPPCLK[s][0][k] = 200.0 + k;
      v.ODMCombineEnablePerState[s][k] = k == 0 ? g_lib->odm : 0;
    }
  }
  // Identity maps: each plane index is its own pipe plane and its own blending and timing group,
  // so no two planes are reported as belonging together.
  for (int k = 0; k < orv::DML_MAX_PLANES; ++k) {
    v.pipe_plane[k] = static_cast<u32>(k);
    v.BlendingAndTiming[k] = static_cast<u32>(k);
  }
  // Written on every call, passing or not, in the slot just past the last state. The pitch text
  // that the failing cases look for comes from this status.
  v.ValidationStatus[lib->soc.num_states] = orv::DML_FAIL_PITCH_SUPPORT;
}

// Watermarks in microseconds that name what they were computed with: the
// urgent one the state of pipe 0 plus 1, the stutter ones and the DRAM one the
// latencies of the instance.
void stand_in_recalculate(orv::display_mode_lib* lib) {
  orv::dml_vba_vars& v = lib->vba;
  // The added 1 keeps state 0 apart from a watermark never written: state 0 gives 1 us, read back
  // as 1000 ns, and state 2 gives 3 us, read back as 3000 ns.
  v.UrgentWatermark = v.cache_pipes[0].clks_cfg.voltage + 1;
  v.StutterExitWatermark = lib->soc.sr_exit_time_us;
  v.StutterEnterPlusExitWatermark = lib->soc.sr_enter_plus_exit_time_us;
  v.DRAMClockChangeWatermark = lib->soc.dram_clock_change_latency_us;
  // Ties the latency to the DCFCLK of the record: after the conversion from microseconds to
  // nanoseconds the number is about the clock in MHz.
  v.UrgentLatency = v.cache_pipes[0].clks_cfg.dcfclk_mhz / 1000.0;
}

// Holds by value the objects that the pool and dc are pointed at, so they live as long as the test
// does. GoogleTest builds a new fixture for each test, which also gives every test default library
// answers.
class Dcn21Bw : public dcn20bw::Dcn20BwTest {
 protected:
  Library library;
  orv::dcn20_hubbub hub{};
  orv::clk_mgr clk{};
  orv::clk_bw_params bw{};
  // dcn21_ip and dcn21_soc are globals that the bounding box update rewrites. Both are copied
  // while the fixture is constructed, before SetUp runs, and put back in TearDown so that one
  // test's clock table doesn't reach the next.
  orv::dml_ip_params saved_ip = orv::dcn21_ip;
  orv::dml_soc_bounding_box saved_soc = orv::dcn21_soc;

  void SetUp() override {
    Dcn20BwTest::SetUp();
    g_lib = &library;
    ctx.dce_version = orv::DCN_VERSION_2_1;
    pool.pipe_count = 4;
    pool.timing_generator_count = 4;
    caps.num_timing_generator = 4;
    pool.hubbub = &hub.hb.base;
    funcs.validate_bandwidth = orv::dcn21_validate_bandwidth;
    funcs.populate_dml_pipes = orv::dcn21_populate_dml_pipes_slot;
    dc->clk_mgr = &clk;
    clk.bw_params = &bw;
    bw.clk_table.num_entries = 4;
    // The tens name the latency and the units name the entry: 10 + i for the p-state change, 20 +
    // i for self-refresh exit, 30 + i for enter plus exit. A watermark of 32 us therefore came
    // from entry 2.
    for (int i = 0; i < 4; ++i) {
      bw.wm_table[i].wm_inst = static_cast<u32>(i);
      bw.wm_table[i].pstate_latency_us = 10.0 + i;
      bw.wm_table[i].sr_exit_time_us = 20.0 + i;
      bw.wm_table[i].sr_enter_plus_exit_time_us = 30.0 + i;
      bw.wm_table[i].valid = true;
    }
    orv::dml_init_instance(&dc->dml, &orv::dcn21_soc, &orv::dcn21_ip, orv::DML_PROJECT_DCN21);
    dc->dml.funcs.validate = stand_in_validate;
    dc->dml.funcs.recalculate = stand_in_recalculate;
    // Comes last, once dc, the pool and the mode library with its two hooks are set up, so the
    // state is made from the finished configuration.
    fresh_state();
  }
  void TearDown() override {
    g_lib = nullptr;
    orv::dcn21_ip = saved_ip;
    orv::dcn21_soc = saved_soc;
  }
  // Returns the verdict and, if asked, the text logged during the call. The lambda writes ok by
  // reference because on_board itself returns the log.
  bool validate21(bool fast, std::string* board = nullptr) {
    bool ok = false;
    const std::string b = on_board([&] { ok = orv::dcn21_validate_bandwidth(dc.get(), state.get(), fast); });
    if (board) *board = b;
    return ok;
  }
  const orv::dcn_watermark_set& wm() { return state->bw_ctx.bw.dcn.watermarks; }
};

TEST_F(Dcn21Bw, no_stream_validates_without_asking_the_library) {
  std::string board;
  EXPECT_TRUE(validate21(false, &board));
  EXPECT_EQ(library.calls, 0);
  EXPECT_EQ(board.find("Mode Validation Warning"), std::string::npos) << board;
}

TEST_F(Dcn21Bw, records_read_through_gpu_vm_and_host_vm_as_the_iommu_says) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_1080p60(), make_plane(1920, 1080));
  for (const orv::u8 iommu : {orv::u8(0), orv::u8(1)}) {
    hub.iommu_active = iommu;
    // One record for each of the pool's four pipes, zeroed on each pass so that flags from the
    // previous IOMMU setting can't satisfy the checks.
    std::vector<orv::dml_pipe_params> r(4);
    std::memset(r.data(), 0, sizeof(orv::dml_pipe_params) * 4);
    int n = 0;
    machine.run_program([&] {
      // The populate function is called directly here, not through bandwidth validation, so the
      // test opens and closes the FPU section around it.
      orv::dc_fpu_begin("test", 0);
      n = orv::dcn21_populate_dml_pipes_from_context(dc.get(), state.get(), r.data(), false);
      orv::dc_fpu_end("test", 0);
    });
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(r[i].pipe.src.gpuvm);
      EXPECT_EQ(r[i].pipe.src.hostvm, iommu != 0);
    }
  }
}

// The default box has 8 states, so level 9 is a failure and level 8 is not. {9, 2} fails under
// policy 1, is asked again under policy 2 and passes at level 2; {9, 9} fails both times and is
// not asked a third time.
TEST_F(Dcn21Bw, the_strict_vblank_policy_is_relaxed_once_before_failing) {
  struct Case {
    std::vector<int> levels;
    bool ok;
    std::vector<u32> policies;
  } cases[] = {
      {{0}, true, {1}},
      {{9, 2}, true, {1, 2}},
      {{8}, true, {1}},          // the level equal to the state count still passes
      {{9, 9}, false, {1, 2}},
  };
  for (const Case& c : cases) {
    fresh_state();
    put(0, stream_1080p60(), make_plane(1920, 1080));
    // Resets the call count and the recorded policies as well as the answers. Otherwise the next
    // case would start partway through its levels and its policy list would include the earlier
    // calls.
    library = Library{};
    library.levels = c.levels;
    std::string board;
    EXPECT_EQ(validate21(true, &board), c.ok) << board;
    EXPECT_EQ(library.policies, c.policies);
    const bool warned =
        board.find("[drm] Mode Validation Warning: Pitch support failed validation.") != std::string::npos;
    EXPECT_EQ(warned, !c.ok) << board;
  }
}

TEST_F(Dcn21Bw, fast_validation_writes_no_watermarks_or_clocks) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  EXPECT_TRUE(validate21(true));
  // The fresh state starts with zeroed results, so any watermark written by a fast run would show
  // up in this byte comparison.
  const orv::dcn_watermark_set zero{};
  EXPECT_EQ(std::memcmp(&wm(), &zero, sizeof(zero)), 0);
  EXPECT_EQ(state->bw_ctx.bw.dcn.clk.dispclk_khz, 0);
  EXPECT_EQ(pipe(0).pipe_dlg_param.vstartup_start, 0u);
}

struct SetCase {
  int vlevel;
  orv::watermark_type d_type;
  int a, b, c, d;   // state of each set
};

// In these cases set A uses the validated level, B at least state 2, and C state 3, all capped at
// 3, the last of four table entries. D uses state 3 unless its entry is of the retraining type,
// which sends it to state 0. Level 1 thus gives 1, 2, 3 and 3 or 0.
TEST_F(Dcn21Bw, watermark_sets_take_their_state_and_latencies_from_the_clock_table) {
  const SetCase cases[] = {
      {1, orv::WM_TYPE_PSTATE_CHG, 1, 2, 3, 3},
      {1, orv::WM_TYPE_RETRAINING, 1, 2, 3, 0},
      {0, orv::WM_TYPE_PSTATE_CHG, 0, 2, 3, 3},
      {5, orv::WM_TYPE_PSTATE_CHG, 3, 3, 3, 3},   // held below the table's top
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.vlevel);
    fresh_state();
    put(0, stream_1080p60(), make_plane(1920, 1080));
    library = Library{};
    library.levels = {c.vlevel};
    // Entry 3 belongs to set D, so only that set's choice of state depends on this type.
    bw.wm_table[3].wm_type = c.d_type;
    ASSERT_TRUE(validate21(false));
    const orv::dcn_watermarks* sets[4] = {&wm().a, &wm().b, &wm().c, &wm().d};
    const int states[4] = {c.a, c.b, c.c, c.d};
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      // The urgent value follows the state chosen for the set, while the next three follow the
      // set's own table entry. At level 5 all four sets share state 3 and urgent 4000 ns, yet
      // their latencies still differ.
      EXPECT_EQ(sets[s]->urgent_ns, static_cast<u32>((states[s] + 1) * 1000));
      EXPECT_EQ(sets[s]->cstate_exit_ns, static_cast<u32>((20 + s) * 1000));
      EXPECT_EQ(sets[s]->cstate_enter_plus_exit_ns, static_cast<u32>((30 + s) * 1000));
      EXPECT_EQ(sets[s]->pstate_change_ns, static_cast<u32>((10 + s) * 1000));
      const double dcf = state->bw_ctx.dml.soc.clock_limits[states[s]].dcfclk_mhz;
      // Repeats the division and multiplication instead of using the clock directly, because the
      // result is truncated: a product that lands just under a whole number must lose the same
      // fraction on both sides.
      EXPECT_EQ(sets[s]->urgent_latency_ns, static_cast<int>(static_cast<u32>(dcf / 1000.0 * 1000)));
    }
    // The DRAM latency goes back; the self-refresh ones stay as set A left them.
    EXPECT_DOUBLE_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, orv::dcn21_soc.dram_clock_change_latency_us);
    EXPECT_DOUBLE_EQ(state->bw_ctx.dml.soc.sr_exit_time_us, 20.0);
    // The clocks and register images of the full validation follow.
    EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 200000);
  }
}

// Overrides are in nanoseconds and the table in microseconds, so 7000 becomes 7.0. They replace
// the differing latencies from SetUp, which makes all four sets equal.
TEST_F(Dcn21Bw, latency_overrides_reach_every_watermark_entry) {
  dc->bb_overrides.sr_exit_time_ns = 5000;
  dc->bb_overrides.sr_enter_plus_exit_time_ns = 6000;
  dc->bb_overrides.dram_clock_change_latency_ns = 7000;
  dc->bb_overrides.urgent_latency_ns = 8000;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate21(false));
  for (const orv::dcn_watermarks* s : {&wm().a, &wm().b, &wm().c, &wm().d}) {
    EXPECT_EQ(s->cstate_exit_ns, 5000u);
    EXPECT_EQ(s->cstate_enter_plus_exit_ns, 6000u);
    EXPECT_EQ(s->pstate_change_ns, 7000u);
  }
  // The override is written into the clock manager's own table, not only into the results. Urgent
  // latency is checked in the state's SoC box instead.
  for (const orv::wm_range_table_entry& e : bw.wm_table) EXPECT_DOUBLE_EQ(e.pstate_latency_us, 7.0);
  EXPECT_DOUBLE_EQ(state->bw_ctx.dml.soc.urgent_latency_us, 8.0);
}

TEST_F(Dcn21Bw, a_plane_asking_for_two_dpps_is_mpc_split_onto_a_free_pipe) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.dpp_per_plane = 2;
  ASSERT_TRUE(validate21(false));
  ASSERT_NE(pipe(0).bottom_pipe, nullptr);
  EXPECT_EQ(pipe(0).bottom_pipe->plane_state, pipe(0).plane_state);
  EXPECT_EQ(pipe(0).next_odm_pipe, nullptr);
  // Both halves take the plane's DPP clock.
  EXPECT_EQ(pipe(0).bottom_pipe->plane_res.bw.dppclk_khz, 200000);
}

// A global because the populate slot is a plain function pointer and can't carry a counter of its
// own.
int g_populates = 0;
int counting_populate(orv::dc* dc, orv::dc_state* ctx, void* pipes, bool fast) {
  ++g_populates;
  return orv::dcn21_populate_dml_pipes_slot(dc, ctx, pipes, fast);
}

// Without a split the records built before the library call serve to the end, giving one build. A
// split adds a pipe those records don't describe, so they are built a second time. The library
// isn't reset between the halves; its single level 0 simply repeats.
TEST_F(Dcn21Bw, records_are_rebuilt_after_a_split_and_only_then) {
  funcs.populate_dml_pipes = counting_populate;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  g_populates = 0;
  ASSERT_TRUE(validate21(false));
  EXPECT_EQ(g_populates, 1);
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.dpp_per_plane = 2;
  g_populates = 0;
  ASSERT_TRUE(validate21(false));
  EXPECT_EQ(g_populates, 2);
  ASSERT_NE(pipe(0).bottom_pipe, nullptr);
  // The rebuilt records describe both halves, each half the plane's width.
  EXPECT_EQ(pipe(0).bottom_pipe->pipe_dlg_param.vstartup_start, pipe(0).pipe_dlg_param.vstartup_start);
}

// An MPC split divides a plane between pipes. With no plane, the library's request for two DPPs
// must leave the other three pipes unclaimed.
TEST_F(Dcn21Bw, a_stream_without_a_plane_is_not_mpc_split) {
  put(0, stream_1080p60(), nullptr);
  library.dpp_per_plane = 2;
  ASSERT_TRUE(validate21(false));
  EXPECT_EQ(pipe(0).bottom_pipe, nullptr);
  EXPECT_EQ(pipe(0).next_odm_pipe, nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(pipe(i).stream, nullptr) << i;
}

// With no entries there is no last state to cap level 2 at. Every set falls back to state 0, whose
// urgent watermark is 0 + 1 us, or 1000 ns.
TEST_F(Dcn21Bw, an_empty_clock_table_reads_every_set_at_state_0) {
  bw.clk_table.num_entries = 0;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  library.levels = {2};
  ASSERT_TRUE(validate21(false));
  for (const orv::dcn_watermarks* s : {&wm().a, &wm().b, &wm().c, &wm().d}) EXPECT_EQ(s->urgent_ns, 1000u);
}

TEST_F(Dcn21Bw, without_a_free_pipe_the_dpp_clock_is_doubled_instead) {
  // One stream per pipe uses up the whole pool, so no plane can find a second pipe.
  for (int i = 0; i < 4; ++i) put(i, stream_1080p60(), make_plane(1920, 1080));
  library.dpp_per_plane = 2;
  std::string board;
  ASSERT_TRUE(validate21(false, &board)) << board;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pipe(i).bottom_pipe, nullptr);
  EXPECT_DOUBLE_EQ(state->bw_ctx.dml.vba.RequiredDPPCLK[0][0][0], 400.0);
  EXPECT_DOUBLE_EQ(state->bw_ctx.dml.vba.RequiredDPPCLK[0][0][3], 406.0);
}

TEST_F(Dcn21Bw, an_odm_stream_without_a_plane_takes_a_partner_or_fails) {
  put(0, stream_2160p60(), nullptr);
  library.odm = 1;
  ASSERT_TRUE(validate21(true));
  ASSERT_NE(pipe(0).next_odm_pipe, nullptr);
  EXPECT_EQ(pipe(0).next_odm_pipe->stream, pipe(0).stream);

  // Every other pipe busy: nothing to combine with.
  fresh_state();
  put(0, stream_2160p60(), nullptr);
  for (int i = 1; i < 4; ++i) put(i, stream_1080p60(), make_plane(1920, 1080));
  std::string board;
  // The library still answers level 0 here, so the failure comes from the missing partner pipe and
  // not from the voltage level.
  EXPECT_FALSE(validate21(true, &board));
  EXPECT_NE(board.find("Mode Validation Warning"), std::string::npos) << board;
}

// Both dimensions count: 3840x1080 matches the width of the 3840x2160 plane below it and is still
// refused.
TEST_F(Dcn21Bw, an_overlay_on_an_odm_plane_must_cover_the_same_rectangle) {
  struct Case {
    orv::u32 w, h;   // the overlay plane, shown at its own size
    bool ok;
  } cases[] = {{1920, 1080, false}, {3840, 1080, false}, {3840, 2160, true}};
  for (const Case& c : cases) {
    fresh_state();
    library = Library{};
    library.odm = 1;
    orv::dc_stream_state* s = stream_2160p60();
    orv::pipe_ctx& top = put(0, s, make_plane(3840, 2160));
    orv::pipe_ctx& ovl = put(1, s, make_plane(c.w, c.h));
    // Links the two pipes by hand into one blending chain on the same stream, the overlay below
    // the first plane.
    top.bottom_pipe = &ovl;
    ovl.top_pipe = &top;
    std::string board;
    EXPECT_EQ(validate21(true, &board), c.ok) << c.w << board;
  }
}

TEST_F(Dcn21Bw, profiling_adds_each_phase_and_counts_outcomes) {
  // A reference into dc, so the counters carry on over the three validations and over fresh_state.
  orv::dc_bw_validation_profile& prof = dc->debug.bw_val_profile;
  prof.enable = true;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate21(false));
  EXPECT_EQ(prof.total_count, 1u);
  EXPECT_GT(prof.total_ticks, 0u);
  // Not an equality, because the total also spans work between the timed phases.
  EXPECT_GE(prof.total_ticks, prof.voltage_level_ticks + prof.watermark_ticks + prof.rq_dlg_ticks);
  EXPECT_GT(prof.watermark_ticks, 0u);
  ASSERT_TRUE(validate21(true));
  EXPECT_EQ(prof.skip_fast_count, 1u);
  // The single 9 repeats, so the retry with the relaxed policy fails as well and the run counts as
  // a failure, not as a fast skip.
  library.levels = {9};
  EXPECT_FALSE(validate21(true));
  EXPECT_EQ(prof.skip_fail_count, 1u);
  EXPECT_EQ(prof.total_count, 3u);
  // An empty state leaves no phase stamp unset.
  fresh_state();
  // The earlier runs have already added ticks, so only the growth is checked. A phase measured
  // against a zero stamp would add a huge difference, far above the bound.
  const orv::u64 before = prof.voltage_level_ticks;
  ASSERT_TRUE(validate21(true));
  EXPECT_LT(prof.voltage_level_ticks - before, 1000000000ull);
}

// --- SoC clock states from the SMU's clock table ---------------------------------------------

class Dcn21Soc : public Dcn21Bw {
 protected:
  // Clears the whole table first, so slots past the list read as zero. The list must fit the
  // entries array, as nothing here checks its length.
  void table(std::initializer_list<orv::clk_limit_table_entry> e) {
    bw.clk_table = {};
    int i = 0;
    for (const auto& x : e) bw.clk_table.entries[i++] = x;
    bw.clk_table.num_entries = static_cast<u32>(e.size());
  }
  // Brackets the update in an FPU section, since it is called directly and works on floating-point
  // clocks. Returns the log so that tests can look for warnings.
  std::string update() {
    return on_board([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn21_update_bw_bounding_box(dc.get(), &bw);
      orv::dc_fpu_end("test", 0);
    });
  }
  static orv::clk_limit_table_entry entry(u32 dcf, u32 fclk, u32 mem, u32 soc) {
    orv::clk_limit_table_entry e{};
    e.dcfclk_mhz = dcf;
    e.fclk_mhz = fclk;
    e.memclk_mhz = mem;
    e.socclk_mhz = soc;
    return e;
  }
};

TEST_F(Dcn21Soc, three_entries_give_four_states_and_a_copy_after_them) {
  bw.num_channels = 2;
  pool.pipe_count = 3;
  table({entry(300, 400, 800, 200), entry(500, 933, 933, 300), entry(700, 1200, 1200, 600)});
  update();
  const orv::dml_soc_bounding_box& bb = orv::dcn21_soc;
  ASSERT_EQ(bb.num_states, 4u);
  const double dcf[5] = {300, 300, 500, 700, 700};
  // Twice the memory clock of each entry: 800 gives 1600, 933 gives 1866 and 1200 gives 2400.
  const double dram[5] = {1600, 1600, 1866, 2400, 2400};
  // Below every state: state 0's other clocks; 500 MHz: state 1's; 700: state 5's.
  const double disp[5] = {600.0, 1028.57, 654.55, 1028.57, 1028.57};
  // Runs one past num_states on purpose: index 4 holds the copy of the last state.
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(bb.clock_limits[s].state, s);
    EXPECT_DOUBLE_EQ(bb.clock_limits[s].dcfclk_mhz, dcf[s]);
    EXPECT_DOUBLE_EQ(bb.clock_limits[s].dram_speed_mts, dram[s]);
    EXPECT_DOUBLE_EQ(bb.clock_limits[s].dispclk_mhz, disp[s]);
  }
  EXPECT_DOUBLE_EQ(bb.clock_limits[1].fabricclk_mhz, 400.0);
  EXPECT_DOUBLE_EQ(bb.clock_limits[1].socclk_mhz, 200.0);
  EXPECT_DOUBLE_EQ(bb.clock_limits[3].fabricclk_mhz, 1200.0);
  ASSERT_EQ(bw.clk_table.num_entries, 4u);
  // The caller's table is rewritten too: its three entries move up by one and the count grows to
  // 4, in step with the states.
  EXPECT_EQ(bw.clk_table.entries[1].dcfclk_mhz, 300u);
  EXPECT_EQ(bw.clk_table.entries[2].dcfclk_mhz, 500u);
  EXPECT_EQ(bw.clk_table.entries[3].dcfclk_mhz, 700u);
  EXPECT_EQ(bb.num_chans, 2u);
  EXPECT_EQ(orv::dcn21_ip.max_num_dpp, 3u);
  EXPECT_EQ(orv::dcn21_ip.max_num_otg, 4u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN21);
  // The instance in dc is set up again from the changed globals; otherwise it would keep the
  // states it was given in SetUp.
  EXPECT_EQ(dc->dml.soc.num_states, 4u);
  EXPECT_DOUBLE_EQ(dc->dml.soc.clock_limits[2].dcfclk_mhz, 500.0);
}

TEST_F(Dcn21Soc, an_empty_table_keeps_the_states_but_refreshes_the_rest) {
  table({});
  bw.num_channels = 1;
  pool.pipe_count = 2;
  // SetUp already stored the DCN21 project here, so it is cleared to make the later check prove
  // that the update initialised the instance again.
  dc->dml = {};
  const orv::dml_soc_bounding_box before = orv::dcn21_soc;
  const std::string board = update();
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(std::memcmp(before.clock_limits, orv::dcn21_soc.clock_limits, sizeof(before.clock_limits)), 0);
  EXPECT_EQ(orv::dcn21_soc.num_states, 8u);
  EXPECT_EQ(orv::dcn21_soc.num_chans, 1u);
  EXPECT_EQ(orv::dcn21_ip.max_num_dpp, 2u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN21);
  EXPECT_EQ(bw.clk_table.num_entries, 0u);
}

TEST_F(Dcn21Soc, a_table_past_seven_entries_is_cut_to_seven) {
  bw.clk_table = {};
  // DCFCLK rises by 50 per entry, from 400 to 750. Entry 7 is dropped, and the remaining seven
  // plus the leading state make 8, with the trailing copy at index 8. Slot 7 then reads 400 + 50 *
  // 6 = 700 instead of 750.
  for (u32 i = 0; i < 8; ++i) bw.clk_table.entries[i] = entry(400 + 50 * i, 800, 800 + 100 * i, 300);
  bw.clk_table.num_entries = 8;
  const std::string board = update();
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(orv::dcn21_soc.num_states, 8u);
  EXPECT_EQ(bw.clk_table.num_entries, 8u);
  EXPECT_EQ(bw.clk_table.entries[7].dcfclk_mhz, 700u);   // entry 6, moved up by the copy of entry 0
  EXPECT_EQ(orv::dcn21_soc.clock_limits[8].state, 8);
}

}  // namespace dcn21bw
