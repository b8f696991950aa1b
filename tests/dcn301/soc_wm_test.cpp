// DCN 3.01 clock states and watermark sets: the states rebuilt from the
// clock table (closest built-in state by DCFCLK, the copied state past the
// last, the environments that keep them, an empty or over-long table), the
// construct's bounding-box patch (revisions, BIOS latencies, fuses), and
// the four sets each at its own state with its row's latencies.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"
#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn301soc {

using orv::u32;

// The tests fill a clock table or a BIOS answer, run the DCN 3.01 update or patch function, and
// read the results from the shared records dcn3_01_soc and dcn3_01_ip. These functions change the
// records in place, so they are reset around every test and also between rounds inside a test.
class Dcn301Soc : public dcn30bw::Dcn30Bw {
 protected:
  orv::dc_bios bios{};
  orv::dc_vbios_funcs bios_funcs{};

  void SetUp() override {
    orv::dcn301_reset_bw_records();
    Dcn30Bw::SetUp();
    caps.num_timing_generator = 4;
    pool.pipe_count = 4;
    // This slot leads validation to the DCN 3.01 watermark code, while the rest of the rig's table
    // stays as it was set up.
    funcs.calculate_wm_and_dlg = orv::dcn301_calculate_wm_and_dlg;
    // The VCO speed of 3600 MHz and the two channels differ on purpose from the built-in 3550 MHz
    // and four channels, so a refreshed value can be told from an untouched one.
    clk.dentist_vco_freq_khz = 3600000;
    bw.num_channels = 2;
    bios.funcs = &bios_funcs;
    ctx.dc_bios = &bios;
  }
  void TearDown() override {
    Dcn30Bw::TearDown();
    orv::dcn301_reset_bw_records();
  }
  // Fills one row per given DCFCLK. The other clocks grow by 1 with each row, so a state that
  // takes a value from the wrong row is noticed. The row count is not checked here, so a caller
  // may give at most eight values.
  void table(std::initializer_list<u32> dcfclks) {
    bw.clk_table = {};
    u32 i = 0;
    for (u32 d : dcfclks) {
      orv::clk_limit_table_entry& e = bw.clk_table.entries[i];
      e.dcfclk_mhz = d;
      e.fclk_mhz = 1000 + i;
      e.socclk_mhz = 500 + i;
      e.memclk_mhz = 800 + i;
      ++i;
    }
    bw.clk_table.num_entries = i;
  }
  std::string update() {
    return on_board([&] { orv::dcn301_update_bw_bounding_box(dc.get(), &bw); });
  }
  // Reads the shared record and not the copy inside dc. The reference shows new contents after the
  // next update, so values to be compared across updates must be copied.
  const orv::dml_voltage_state& st(int i) { return orv::dcn3_01_soc.clock_limits[i]; }
};

// Later tests rely on these values as the unchanged baseline, such as 9.0 for the exit latency and
// 810 for the last DCFCLK.
TEST_F(Dcn301Soc, built_in_records_hold_the_five_states_and_latencies) {
  const orv::dml_soc_bounding_box& bb = orv::dcn3_01_soc;
  EXPECT_EQ(bb.num_states, 5u);
  EXPECT_EQ(bb.sr_exit_time_us, 9.0);
  EXPECT_EQ(bb.sr_enter_plus_exit_time_us, 11.0);
  EXPECT_EQ(bb.dram_clock_change_latency_us, 23.84);
  EXPECT_EQ(bb.dispclk_dppclk_vco_speed_mhz, 3550.0);
  EXPECT_EQ(bb.num_chans, 4u);
  EXPECT_EQ(st(1).fabricclk_mhz, 688.0);
  EXPECT_EQ(st(2).dram_speed_mts, 4267.0);
  EXPECT_EQ(st(3).socclk_mhz, 715.0);
  EXPECT_EQ(st(4).dcfclk_mhz, 810.0);
  EXPECT_EQ(st(4).dscclk_mhz, 338.0);
  EXPECT_EQ(orv::dcn3_01_ip.max_num_dpp, 4u);
  EXPECT_EQ(orv::dcn3_01_ip.max_num_otg, 4u);
}

TEST_F(Dcn301Soc, states_take_the_table_clocks_and_the_rest_from_the_closest_built_in_state) {
  // A row takes its remaining values from the highest state whose DCFCLK does not exceed its own.
  // For example, 900 lies above the 810 of state 4 and so uses that state.
  table({400, 600, 700, 900});
  pool.pipe_count = 3;  // one pipe fused off
  update();
  const orv::dml_soc_bounding_box& bb = orv::dcn3_01_soc;
  EXPECT_EQ(bb.num_states, 4u);
  // Closest built-in states: 1, 1, 3, 4; the PHY clock tells 1 (600) from 3 and 4 (810).
  const int from[] = {1, 1, 3, 4};
  const double dsc[] = {206, 206, 338, 338};
  const double phy[] = {600, 600, 810, 810};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(st(i).state, i);
    EXPECT_EQ(st(i).dcfclk_mhz, double(bw.clk_table.entries[i].dcfclk_mhz));
    EXPECT_EQ(st(i).fabricclk_mhz, 1000.0 + i);
    EXPECT_EQ(st(i).socclk_mhz, 500.0 + i);
    // The DRAM speed counts two transfers per memory clock, so row 1 with 801 MHz gives 1602.
    EXPECT_EQ(st(i).dram_speed_mts, 2.0 * (800 + i));
    EXPECT_EQ(st(i).dscclk_mhz, dsc[i]) << from[i];
    EXPECT_EQ(st(i).phyclk_mhz, phy[i]);
    EXPECT_EQ(st(i).dispclk_mhz, 1015.0);
    EXPECT_EQ(st(i).dppclk_mhz, 1015.0);
  }
  // One more state is written after the last row: it repeats state 3 but has its own number, 4. It
  // is not counted, so num_states remains 4.
  EXPECT_EQ(st(4).state, 4);
  EXPECT_EQ(st(4).dcfclk_mhz, 900.0);
  EXPECT_EQ(st(4).socclk_mhz, st(3).socclk_mhz);
  // The pipe maximum follows the pool's pipe count of 3, while the timing generator maximum stays
  // at 4. The construct's patch, tested further down, lowers both.
  EXPECT_EQ(orv::dcn3_01_ip.max_num_dpp, 3u);
  EXPECT_EQ(orv::dcn3_01_ip.max_num_otg, 4u);
  EXPECT_EQ(bb.num_chans, 2u);
  EXPECT_EQ(bb.dispclk_dppclk_vco_speed_mhz, 3600.0);
  // The library instance in dc holds its own copy of the box, so the update must refresh it after
  // changing the shared record. Otherwise calculations would go on with the old states and the VCO
  // speed of 3550.
  EXPECT_EQ(dc->dml.soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  EXPECT_EQ(dc->dml.soc.num_states, 4u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN30);
}

TEST_F(Dcn301Soc, a_dcfclk_below_every_state_takes_state_zero_and_a_second_update_searches_the_new_states) {
  // Both clocks lie below every built-in state, so the search finds no match and falls back to
  // state 0, with its PHY clock of 600 and DSC clock of 206.
  table({300, 399});
  update();
  EXPECT_EQ(st(0).phyclk_mhz, 600.0);
  EXPECT_EQ(st(0).dscclk_mhz, 206.0);
  EXPECT_EQ(st(1).dscclk_mhz, 206.0);
  // The states are now {300, 399} and a copy at 2: 500 finds state 2 (399 copy).
  st(2);
  table({500});
  update();
  EXPECT_EQ(orv::dcn3_01_soc.num_states, 1u);
  EXPECT_EQ(st(0).dcfclk_mhz, 500.0);
  // With a single row the extra copy lands in state 1, with the clocks of state 0 and the number
  // 1.
  EXPECT_EQ(st(1).dcfclk_mhz, 500.0);
  EXPECT_EQ(st(1).state, 1);
}

TEST_F(Dcn301Soc, empty_table_warns_once_and_keeps_the_states_but_refreshes_the_vco_and_instance) {
  table({});
  const std::string board = update();
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_EQ(orv::dcn3_01_soc.num_states, 5u);
  EXPECT_EQ(st(4).dcfclk_mhz, 810.0);
  // An empty table stops only the rebuilding of the states. The VCO speed comes from the clock
  // manager and not from the table, so it still changes from 3550 to 3600.
  EXPECT_EQ(orv::dcn3_01_soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  EXPECT_EQ(dc->dml.soc.num_states, 5u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN30);
}

TEST_F(Dcn301Soc, environments_one_and_two_keep_states_counts_and_channels) {
  for (u32 env : {1u, 2u}) {
    orv::dcn301_reset_bw_records();
    ctx.dce_environment = env;
    table({400, 600});
    // A pipe count of 2 and a two-row table would change the results if they were used. The
    // expected five states and four pipes show that these environments ignore both, although the
    // VCO speed is still refreshed.
    pool.pipe_count = 2;
    update();
    EXPECT_EQ(orv::dcn3_01_soc.num_states, 5u) << env;
    EXPECT_EQ(orv::dcn3_01_soc.num_chans, 4u);
    EXPECT_EQ(orv::dcn3_01_ip.max_num_dpp, 4u);
    EXPECT_EQ(orv::dcn3_01_soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  }
}

TEST_F(Dcn301Soc, a_table_longer_than_its_room_is_cut_to_eight_rows) {
  table({400, 450, 500, 550, 600, 650, 700, 750});
  // The count claims 200 rows while only eight are filled. Without a limit the update would read
  // beyond the table and write beyond the state array.
  bw.clk_table.num_entries = 200;  // outside input
  update();
  EXPECT_EQ(orv::dcn3_01_soc.num_states, 8u);
  // Eight rows use states 0 to 7 and the copy goes to state 8, so the state array needs room for
  // at least nine entries.
  EXPECT_EQ(st(8).state, 8);
  EXPECT_EQ(st(8).dcfclk_mhz, 750.0);
}

// --- construct's bounding-box patch -------------------------------------------------------

struct BbCase {
  u32 rev;
  // True when the revision is accepted, which means that the BIOS is asked exactly once and no
  // message is logged.
  bool valid;
};

TEST_F(Dcn301Soc, revision_range_bios_latencies_and_the_fuse_count) {
  // The answer and the counter are static so that the lambda, which must convert to a plain
  // function pointer, can reach them without a capture.
  static orv::bios_soc_bb_info answer;
  static int asked;
  bios_funcs.get_soc_bb_info = [](orv::dc_bios*, orv::bios_soc_bb_info* info) {
    ++asked;
    *info = answer;
    return orv::BP_RESULT_OK;
  };
  answer = {};
  answer.dram_sr_exit_latency_100ns = 95;
  // The cases take both ends of the accepted range, a value in the middle and the nearest value
  // outside on each side.
  const BbCase cases[] = {{0x01, true}, {0x80, true}, {0xFE, true}, {0x00, false}, {0xFF, false}};
  for (const BbCase& c : cases) {
    SCOPED_TRACE(c.rev);
    // Without this reset the latency patched in by the accepted revisions would still be there
    // when the refused ones expect the built-in 9.0.
    orv::dcn301_reset_bw_records();
    asked = 0;
    ctx.asic_id.hw_internal_rev = c.rev;
    const std::string board = on_board([&] { orv::dcn301_init_soc_bounding_box(dc.get(), &pool, 0x2); });
    EXPECT_EQ(asked, c.valid ? 1 : 0);
    EXPECT_EQ(board.find("init_soc_bounding_box: not valid soc bounding box") != std::string::npos, !c.valid);
    EXPECT_EQ(orv::dcn3_01_soc.sr_exit_time_us, c.valid ? 950.0 : 9.0);
    // Only the exit latency was given.
    EXPECT_EQ(orv::dcn3_01_soc.dram_clock_change_latency_us, 23.84);
    EXPECT_EQ(orv::dcn3_01_soc.sr_enter_plus_exit_time_us, 11.0);
    // Fuse word 0x2 lowers both maxima from 4 to 3 for every revision, refused ones included.
    EXPECT_EQ(orv::dcn3_01_ip.max_num_dpp, 3u);
    EXPECT_EQ(orv::dcn3_01_ip.max_num_otg, 3u);
  }
}

TEST_F(Dcn301Soc, fuse_bits_count_only_below_the_pipe_count_and_a_refused_bios_changes_nothing) {
  bios_funcs.get_soc_bb_info = [](orv::dc_bios*, orv::bios_soc_bb_info* info) {
    // The callback writes a value and then reports failure. The latency must stay at 23.84, so the
    // result has to be checked before the answer is used.
    info->dram_clock_change_latency_100ns = 7;
    return orv::BP_RESULT_FAILURE;
  };
  ctx.asic_id.hw_internal_rev = 0x10;
  struct Case {
    // Only bits 0 to 3 count as pipes: 0x30 leaves all four, 0x9 removes two and 0xF removes all
    // of them.
    u32 fuses, pipes;
  } cases[] = {{0x0, 4}, {0x30, 4}, {0xF, 0}, {0x9, 2}, {0x8, 3}};
  for (const Case& c : cases) {
    orv::dcn301_reset_bw_records();
    machine.run_program([&] { orv::dcn301_init_soc_bounding_box(dc.get(), &pool, c.fuses); });
    EXPECT_EQ(orv::dcn3_01_ip.max_num_dpp, c.pipes) << c.fuses;
    EXPECT_EQ(orv::dcn3_01_ip.max_num_otg, c.pipes) << c.fuses;
    EXPECT_EQ(orv::dcn3_01_soc.dram_clock_change_latency_us, 23.84);
  }
  // Each given value alone replaces its own latency; zeros keep theirs.
  static orv::bios_soc_bb_info answer;
  bios_funcs.get_soc_bb_info = [](orv::dc_bios*, orv::bios_soc_bb_info* info) {
    *info = answer;
    return orv::BP_RESULT_OK;
  };
  answer = {};
  answer.dram_clock_change_latency_100ns = 4;
  answer.dram_sr_enter_exit_latency_100ns = 12;
  orv::dcn301_reset_bw_records();
  machine.run_program([&] { orv::dcn301_init_soc_bounding_box(dc.get(), &pool, 0); });
  EXPECT_EQ(orv::dcn3_01_soc.dram_clock_change_latency_us, 40.0);
  // The exit latency was left at 0 in the answer, which means not given, so the built-in 9.0 stays
  // and is not replaced by 0.
  EXPECT_EQ(orv::dcn3_01_soc.sr_exit_time_us, 9.0);
  EXPECT_EQ(orv::dcn3_01_soc.sr_enter_plus_exit_time_us, 120.0);
  // Without the BIOS slot nothing is asked.
  bios_funcs.get_soc_bb_info = nullptr;
  orv::dcn301_reset_bw_records();
  // With the callback slot null, the patch must test the slot before calling through it.
  machine.run_program([&] { orv::dcn301_init_soc_bounding_box(dc.get(), &pool, 0); });
  EXPECT_EQ(orv::dcn3_01_soc.sr_exit_time_us, 9.0);
}

// --- watermark sets ---------------------------------------------------------------------------

class Dcn301Wm : public Dcn301Soc {
 protected:
  void SetUp() override {
    Dcn301Soc::SetUp();
    put(0, stream_1080p60(), make_plane(1920, 1080));
    // Five rows make 4 the highest level, and higher requests are limited to it.
    bw.clk_table.num_entries = 5;
    for (u32 i = 0; i < 4; ++i) {
      orv::wm_range_table_entry& e = bw.wm_table[i];
      e = {};
      e.wm_inst = i;
      e.wm_type = orv::WM_TYPE_PSTATE_CHG;
      // Row i gives latencies of 10 + i, 20 + i and 30 + i, so a result of 12, 22 and 32 can only
      // come from row 2, the row of set C.
      e.pstate_latency_us = 10.0 + i;
      e.sr_exit_time_us = 20.0 + i;
      e.sr_enter_plus_exit_time_us = 30.0 + i;
      e.valid = true;
    }
    // Five states on the instances, so each level is a state of its own.
    orv::dcn3_0_soc.num_states = 5;
    // The DCN 3.0 records used by the rig get a fifth state, copied from the fourth with its own
    // number and DCFCLK. Set D can run at state 4, so that entry has to be filled in both the
    // shared record and the library instance.
    orv::dcn3_0_soc.clock_limits[4] = orv::dcn3_0_soc.clock_limits[3];
    orv::dcn3_0_soc.clock_limits[4].state = 4;
    orv::dcn3_0_soc.clock_limits[4].dcfclk_mhz = 800;
    install_library(&dc->dml);
    orv::dcn3_0_soc.num_states = 5;
    dc->dml.soc.num_states = 5;
    dc->dml.soc.clock_limits[4] = orv::dcn3_0_soc.clock_limits[4];
    // The state is made again after the library has changed so that it works with five states. A
    // fresh state has no stream, so the stream and plane have to be put in once more.
    fresh_state();
    put(0, stream_1080p60(), make_plane(1920, 1080));
  }
  using L = std::tuple<double, double, double>;
  // Returns the memory clock change, exit and enter-plus-exit latencies in that order, converted
  // from nanoseconds to microseconds to match the values in the rows.
  static L lat(const orv::dcn_watermarks& w) {
    return {w.pstate_change_ns / 1000.0, w.cstate_exit_ns / 1000.0, w.cstate_enter_plus_exit_ns / 1000.0};
  }
  // The stand-in's urgent watermark is the voltage + 1 (us).
  static int at(const orv::dcn_watermarks& w) { return int(w.urgent_ns / 1000) - 1; }

  orv::dml_pipe_params pipes[6]{};
  // The slot on a fresh state with the one stream's pipe record.
  void calc(int level) {
    fresh_state();
    put(0, stream_1080p60(), make_plane(1920, 1080));
    // The records belong to the fixture so that a test can read them after calc returns. They are
    // cleared first, or the clocks of an earlier call could pass for new results.
    for (auto& p : pipes) p = {};
    int n = 0;
    machine.run_program([&] {
      n = orv::dcn30_populate_dml_pipes_from_context(dc.get(), state.get(), pipes, false);
      orv::dcn301_calculate_wm_and_dlg(dc.get(), state.get(), pipes, n, level);
    });
    // A failed ASSERT leaves only calc and not the calling test, whose own checks would still run.
    ASSERT_EQ(n, 1);
  }
};

TEST_F(Dcn301Wm, each_set_at_its_own_state_with_its_rows_latencies) {
  struct Case {
    int level;
    orv::watermark_type d_type;
    // Sets A, B and C run at the requested level but at least at 0, 1 and 2. Level 0 therefore
    // gives 0, 1 and 2, and level 3 gives 3 for all of them. Level 7 is limited to 4. Set D uses
    // the highest level, 4, unless its row has the retraining type, which puts it at 0.
    int a, b, c, d;
  } cases[] = {
      {0, orv::WM_TYPE_PSTATE_CHG, 0, 1, 2, 4},
      {0, orv::WM_TYPE_RETRAINING, 0, 1, 2, 0},
      {3, orv::WM_TYPE_PSTATE_CHG, 3, 3, 3, 4},
      {7, orv::WM_TYPE_PSTATE_CHG, 4, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    bw.wm_table[3].wm_type = c.d_type;
    calc(c.level);
    EXPECT_EQ(at(wm().a), c.a);
    EXPECT_EQ(at(wm().b), c.b);
    EXPECT_EQ(at(wm().c), c.c);
    EXPECT_EQ(at(wm().d), c.d);
    // The latencies depend on the row alone. They are the same in every case, even where several
    // sets run at one level.
    EXPECT_EQ(lat(wm().a), L(10, 20, 30));
    EXPECT_EQ(lat(wm().b), L(11, 21, 31));
    EXPECT_EQ(lat(wm().c), L(12, 22, 32));
    EXPECT_EQ(lat(wm().d), L(13, 23, 33));
    // The DRAM latency goes back; the self-refresh ones stay as set A left them.
    EXPECT_EQ(state->bw_ctx.dml.soc.sr_exit_time_us, 20.0);
    EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, dc->dml.soc.dram_clock_change_latency_us);
    // The register images use the clamped level.
    EXPECT_EQ(pipes[0].clks_cfg.voltage, c.a);
  }
}

TEST_F(Dcn301Wm, validation_reaches_the_sets_through_the_pools_slot) {
  // Validation settles on level 0 here. Sets C and D must still come out at 2 and 4, which shows
  // that the call went through the slot set in the fixture and reached the DCN 3.01 code.
  library.levels = {0};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(at(wm().d), 4);
  EXPECT_EQ(at(wm().c), 2);
  EXPECT_EQ(lat(wm().c), L(12, 22, 32));
}

TEST_F(Dcn301Wm, pipe_clocks_from_the_library_with_forced_and_minimum_values) {
  calc(0);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dispclk_mhz, 500.5);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dppclk_mhz, 250.0);
  // The minimums are in kHz and the clocks in MHz: 900000 raises 500.5 to 900.0, and 250001 raises
  // 250.0 to 250.001, so the fraction must survive the conversion.
  dc->debug.min_disp_clk_khz = 900000;
  dc->debug.min_dpp_clk_khz = 250001;
  calc(0);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dispclk_mhz, 900.0);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dppclk_mhz, 250.001);
  dc->debug.min_disp_clk_khz = 500500;  // not above: kept
  dc->debug.min_dpp_clk_khz = 0;
  calc(0);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dispclk_mhz, 500.5);
  // The minimum is cleared before forced clocks are tried, so the result can be compared directly
  // with the limits of state 0, the level passed to calc.
  dc->debug.min_disp_clk_khz = 0;
  dc->config.forced_clocks = true;
  calc(0);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dispclk_mhz, state->bw_ctx.dml.soc.clock_limits[0].dispclk_mhz);
  EXPECT_DOUBLE_EQ(pipes[0].clks_cfg.dppclk_mhz, state->bw_ctx.dml.soc.clock_limits[0].dppclk_mhz);
}

TEST_F(Dcn301Wm, without_bandwidth_parameters_it_warns_and_leaves_the_sets) {
  // The parameter block holds both the clock table and the watermark rows, so without it no set
  // can be calculated. The code must warn and return before reading it, which leaves the urgent
  // value at 0.
  clk.bw_params = nullptr;
  library.levels = {0};
  std::string board;
  validate30(false, &board);
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  EXPECT_EQ(wm().a.urgent_ns, 0u);
}

}  // namespace dcn301soc
