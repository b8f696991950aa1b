// DCN 3.0 SoC bounding box: the construct's patches (ASIC revision, latency
// overrides, the video BIOS's latencies, the pipes the fuses leave) and the
// clock states rebuilt from the SMU's clock table.
#include <gtest/gtest.h>

#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn30bw {

namespace {

// Exercises the two entry points that shape the DCN 3.0 bounding box: init() runs the construct's
// patches, and update() rebuilds the clock states from a clock table. Both change module-wide
// records that the tests then read, so values carry over between calls within a test. BiosAnswer
// is the scripted reply of the fake video BIOS, reached through g_bios because the callback is a
// plain function pointer. Tests that set the memory channels themselves before update() take the
// BIOS away first.
struct BiosAnswer {
  orv::bios_parser_result result = orv::BP_RESULT_OK;
  orv::bios_soc_bb_info info{};
  int calls = 0;
};
BiosAnswer* g_bios;

// Fills *out whatever the result is, so a test that answers with a failure can show that the
// caller ignores the data. The call count lets a test prove that the query was not made.
orv::bios_parser_result rig_soc_bb(orv::dc_bios*, orv::bios_soc_bb_info* out) {
  ++g_bios->calls;
  *out = g_bios->info;
  return g_bios->result;
}


class Dcn30SocBb : public Dcn30Bw {
 protected:
  orv::dc_vbios_funcs vbios_funcs{};
  orv::dc_bios bios{};
  BiosAnswer answer;

  void SetUp() override {
    Dcn30Bw::SetUp();
    // Dcn30Bw::SetUp puts four made-up clock states into the box; this second reset brings back
    // the single built-in state these tests start from.
    orv::dcn30_reset_bw_records();
    g_bios = &answer;
    vbios_funcs.get_soc_bb_info = rig_soc_bb;
    bios.funcs = &vbios_funcs;
    ctx.dc_bios = &bios;
    // The lowest revision the patches accept; the range test below covers both ends.
    ctx.asic_id.hw_internal_rev = 0x28;
  }
  void TearDown() override {
    g_bios = nullptr;
    Dcn30Bw::TearDown();
  }
  std::string init(u32 fuses) {
    return on_board([&] {
      // The box is computed in floating point, which kernel code may use only between a begin and
      // an end, so the rig brackets the call as a caller has to.
      orv::dc_fpu_begin("test", 0);
      orv::dcn30_init_soc_bounding_box(dc.get(), &pool, fuses);
      orv::dc_fpu_end("test", 0);
    });
  }
  // Clock table rows {dcfclk, memclk}; the other clocks 0.
  void table(std::initializer_list<std::pair<u32, u32>> rows) {
    // Clears the whole record, so a DCFCLK that an earlier pass wrote past the row count cannot
    // survive as the largest one.
    bw = orv::clk_bw_params{};
    u32 i = 0;
    for (auto [dcf, mem] : rows) {
      bw.clk_table.entries[i].dcfclk_mhz = dcf;
      bw.clk_table.entries[i].memclk_mhz = mem;
      ++i;
    }
    bw.clk_table.num_entries = i;
  }
  void update() {
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn30_update_bw_bounding_box(dc.get(), &bw);
      orv::dc_fpu_end("test", 0);
    });
  }
  std::vector<std::pair<double, double>> states() {
    std::vector<std::pair<double, double>> s;
    for (u32 i = 0; i < orv::dcn3_0_soc.num_states; ++i)
      s.emplace_back(orv::dcn3_0_soc.clock_limits[i].dcfclk_mhz, orv::dcn3_0_soc.clock_limits[i].dram_speed_mts);
    return s;
  }
};

TEST_F(Dcn30SocBb, built_in_records_hold_the_given_values) {
  const orv::dml_soc_bounding_box& bb = orv::dcn3_0_soc;
  EXPECT_EQ(bb.num_states, 1u);
  EXPECT_EQ(bb.clock_limits[0].dispclk_mhz, 562.0);
  EXPECT_EQ(bb.clock_limits[0].dppclk_mhz, 300.0);
  EXPECT_EQ(bb.clock_limits[0].phyclk_mhz, 300.0);
  EXPECT_EQ(bb.clock_limits[0].dcfclk_mhz, 0.0);
  EXPECT_EQ(bb.sr_exit_time_us, 15.5);
  EXPECT_EQ(bb.sr_enter_plus_exit_time_us, 20.0);
  EXPECT_EQ(bb.urgent_latency_us, 4.0);
  EXPECT_EQ(bb.dram_clock_change_latency_us, 404.0);
  EXPECT_EQ(bb.max_avg_sdp_bw_use_normal_percent, 60.0);
  EXPECT_EQ(bb.max_avg_dram_bw_use_normal_percent, 40.0);
  EXPECT_EQ(bb.dispclk_dppclk_vco_speed_mhz, 3650.0);
  // With 0 channels the DRAM bandwidth comes out as 0, so a useful DCFCLK needs the count from the
  // BIOS or from the test.
  EXPECT_EQ(bb.num_chans, 0u);
  EXPECT_EQ(bb.return_bus_width_bytes, 64u);
  EXPECT_EQ(bb.min_dcfclk_mhz, 500.0);
  EXPECT_EQ(orv::dcn3_0_ip.max_num_dpp, 6u);
  EXPECT_EQ(orv::dcn3_0_ip.max_num_otg, 6u);
  EXPECT_EQ(orv::dcn3_0_ip.writeback_max_hscl_taps, 1u);
  EXPECT_EQ(orv::dcn3_0_ip.writeback_max_vscl_taps, 1u);
}

TEST_F(Dcn30SocBb, fuses_leave_the_mode_library_only_the_usable_pipes) {
  struct Case {
    u32 fuses;
    u32 dpps;
  };
  // Each set bit among 0 to 5 takes one pipe away: 0x21 has two of them and leaves 4, 0x3e has
  // five and leaves 1. Any mix is accepted at this level, so 0x01 leaves 5 here although the full
  // pool construct goes down to 1 for it.
  for (const Case c : {Case{0, 6}, Case{0x3e, 1}, Case{0x01, 5}, Case{0x21, 4}, Case{0xC0, 6}}) {
    orv::dcn30_reset_bw_records();
    init(c.fuses);
    EXPECT_EQ(orv::dcn3_0_ip.max_num_dpp, c.dpps) << std::hex << c.fuses;
    EXPECT_EQ(orv::dcn3_0_ip.max_num_otg, c.dpps) << std::hex << c.fuses;
  }
}

TEST_F(Dcn30SocBb, bios_latencies_replace_the_built_in_ones_in_tenths_of_a_microsecond) {
  dc->config.clamp_min_dcfclk = true;
  answer.info = {.dram_clock_change_latency_100ns = 31, .dram_sr_exit_latency_100ns = 0,
                 .dram_sr_enter_exit_latency_100ns = 7};
  const std::string board = init(0);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(orv::dcn3_0_soc.dram_clock_change_latency_us, 310.0);
  EXPECT_EQ(orv::dcn3_0_soc.sr_exit_time_us, 15.5);   // 0 keeps the value
  EXPECT_EQ(orv::dcn3_0_soc.sr_enter_plus_exit_time_us, 70.0);
  EXPECT_TRUE(orv::dcn3_0_ip.clamp_min_dcfclk);
  EXPECT_EQ(board.find("not valid soc bounding box"), std::string::npos);
}

TEST_F(Dcn30SocBb, failing_bios_query_keeps_the_latencies) {
  answer.result = orv::BP_RESULT_FAILURE;
  // All three values are non-zero and differ from the built-in ones, so using any of them would
  // show in the checks below.
  answer.info = {.dram_clock_change_latency_100ns = 31, .dram_sr_exit_latency_100ns = 2,
                 .dram_sr_enter_exit_latency_100ns = 7};
  init(0);
  EXPECT_EQ(orv::dcn3_0_soc.dram_clock_change_latency_us, 404.0);
  EXPECT_EQ(orv::dcn3_0_soc.sr_exit_time_us, 15.5);
  EXPECT_EQ(orv::dcn3_0_soc.sr_enter_plus_exit_time_us, 20.0);
}

TEST_F(Dcn30SocBb, debug_overrides_replace_differing_latencies) {
  // The overrides are in nanoseconds and the box in microseconds: 9000 becomes 9.0 and replaces
  // 15.5, while 4000 is the 4.0 already there.
  dc->bb_overrides.sr_exit_time_ns = 9000;
  dc->bb_overrides.urgent_latency_ns = 4000;   // equal: kept
  // With the BIOS query failing, the 9.0 can only come from the override.
  answer.result = orv::BP_RESULT_FAILURE;
  init(0);
  EXPECT_EQ(orv::dcn3_0_soc.sr_exit_time_us, 9.0);
  EXPECT_EQ(orv::dcn3_0_soc.urgent_latency_us, 4.0);
}

TEST_F(Dcn30SocBb, revision_outside_the_range_skips_the_patches_with_an_error) {
  // The accepted range is 0x28 to 0x3B inclusive, and these are its two outer neighbours. An
  // override, a BIOS latency and a fuse value are all supplied, so the checks can tell the skipped
  // patches from the fuse count, which still applies.
  for (const u32 rev : {0x27u, 0x3Cu}) {
    orv::dcn30_reset_bw_records();
    ctx.asic_id.hw_internal_rev = rev;
    dc->bb_overrides.sr_exit_time_ns = 9000;
    answer.info.dram_clock_change_latency_100ns = 31;
    const std::string board = init(0x3e);
    EXPECT_NE(board.find("init_soc_bounding_box: not valid soc bounding box\n"), std::string::npos) << board;
    EXPECT_EQ(orv::dcn3_0_soc.sr_exit_time_us, 15.5);
    EXPECT_EQ(orv::dcn3_0_soc.dram_clock_change_latency_us, 404.0);
    // The fuses still count.
    EXPECT_EQ(orv::dcn3_0_ip.max_num_dpp, 1u);
  }
  // Outside the range the BIOS is not even asked. This has to be checked before the next loop,
  // whose accepted revisions do query it.
  EXPECT_EQ(answer.calls, 0);
  for (const u32 rev : {0x28u, 0x3Bu}) {
    orv::dcn30_reset_bw_records();
    ctx.asic_id.hw_internal_rev = rev;
    const std::string board = init(0);
    EXPECT_EQ(board.find("not valid soc bounding box"), std::string::npos) << rev;
  }
}

TEST_F(Dcn30SocBb, optimal_dcfclk_carries_the_smaller_of_the_dram_and_return_shares) {
  orv::dcn3_0_soc.num_chans = 4;
  orv::dcn3_0_soc.dram_channel_width_bytes = 2;
  struct Case {
    unsigned rate;
    unsigned dcfclk;
  };
  // 4 x 2 bytes x rate x 40 % / (64 x 60 %) = rate / 12.
  for (const Case c : {Case{16000, 1333}, Case{1552, 129}, Case{0, 0}, Case{12, 1}}) {
    // A start value that no case expects, so the 0 for rate 0 has to be written by the function.
    unsigned out = 77;
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn30_get_optimal_dcfclk_fclk_for_uclk(c.rate, &out);
      orv::dc_fpu_end("test", 0);
    });
    EXPECT_EQ(out, c.dcfclk) << c.rate;
  }
  // The return share is the smaller one when the DRAM may use more.
  orv::dcn3_0_soc.max_avg_dram_bw_use_normal_percent = 90;
  // At 90 % the DRAM share would give 8 x 3000 x 0.9 / 38.4 = 562, so the 60 % return share is now
  // the lower one and decides.
  unsigned out = 0;
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    orv::dcn30_get_optimal_dcfclk_fclk_for_uclk(3000, &out);
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(out, 375u);   // 8 x 3000 x 60 % / 38.4
}

TEST_F(Dcn30SocBb, clock_states_merge_the_dcfclk_targets_with_the_memory_states) {
  // Without a BIOS the channel count and width set below are the ones used: 8 bytes per transfer,
  // which makes the optimal DCFCLK rate / 12.
  ctx.dc_bios = nullptr;
  orv::dcn3_0_soc.num_chans = 4;
  orv::dcn3_0_soc.dram_channel_width_bytes = 2;
  orv::dcn3_0_soc.clock_limits[0].socclk_mhz = 777;
  table({{500, 97}, {600, 500}, {700, 875}, {1000, 1000}});
  // The two clocks sit in different rows, yet every state is expected to carry both: the largest
  // value in the table goes to all states.
  bw.clk_table.entries[2].dispclk_mhz = 1200;
  bw.clk_table.entries[1].dppclk_mhz = 1100;
  update();
  // Optimal DCFCLK per entry: 129 (raised to 500), 666, 1166, 1333; the
  // largest DCFCLK 1000 keeps the targets 694, 875 and 1000.
  const std::vector<std::pair<double, double>> want = {
      {500, 1552}, {666, 8000}, {694, 14000}, {875, 14000}, {1000, 14000}};
  // The memory speed is 16 times the memory clock, so 97 gives 1552. A target takes the speed of
  // the first entry whose optimal DCFCLK lies above it, so 694, 875 and 1000 all get 14000 from
  // the 1166 entry. That entry and the 1333 one exceed the largest DCFCLK and form no states of
  // their own, so 16000 never appears.
  EXPECT_EQ(states(), want);
  const orv::dml_soc_bounding_box& bb = orv::dcn3_0_soc;
  for (u32 s = 0; s < bb.num_states; ++s) {
    EXPECT_EQ(bb.clock_limits[s].state, static_cast<int>(s));
    EXPECT_EQ(bb.clock_limits[s].fabricclk_mhz, bb.clock_limits[s].dcfclk_mhz);
    EXPECT_EQ(bb.clock_limits[s].dispclk_mhz, 1200.0);
    EXPECT_EQ(bb.clock_limits[s].dppclk_mhz, 1100.0);
    EXPECT_EQ(bb.clock_limits[s].phyclk_mhz, 300.0);   // none in the table: built-in state 0
    EXPECT_EQ(bb.clock_limits[s].socclk_mhz, 777.0);
    EXPECT_EQ(bb.clock_limits[s].dscclk_mhz, 405.6);
    EXPECT_EQ(bb.clock_limits[s].phyclk_d18_mhz, 667.0);
  }
  // Both mode libraries take the new box.
  EXPECT_EQ(dc->dml.soc.num_states, 5u);
  EXPECT_EQ(dc->current_state->bw_ctx.dml.soc.num_states, 5u);
  EXPECT_EQ(dc->dml.project, orv::DML_PROJECT_DCN30);
}

TEST_F(Dcn30SocBb, dcfclk_targets_follow_the_largest_dcfclk) {
  ctx.dc_bios = nullptr;
  orv::dcn3_0_soc.num_chans = 4;
  orv::dcn3_0_soc.dram_channel_width_bytes = 2;
  struct Case {
    u32 max_dcfclk;
    std::vector<std::pair<double, double>> want;
  };
  // One memory state of 2000 MHz: optimal DCFCLK 2666, above every target.
  const Case cases[] = {
      {1000, {{694, 32000}, {875, 32000}, {1000, 32000}}},
      {1200, {{694, 32000}, {875, 32000}, {1000, 32000}, {1200, 32000}}},
      {1300, {{694, 32000}, {875, 32000}, {1000, 32000}, {1200, 32000}, {1300, 32000}}},
      {600, {{600, 32000}}},
      {694, {{694, 32000}}},
      {800, {{694, 32000}, {800, 32000}}},
  };
  // The built-in targets are 694, 875, 1000 and 1200. Those above the largest DCFCLK give way to
  // one state at that maximum: 800 drops three and yields 694 and 800. A maximum equal to a target
  // adds no duplicate, and one above 1200, such as 1300, is appended.
  for (const Case& c : cases) {
    // The box is module-wide, so each case goes back to one state and does not start from the
    // count the previous one left.
    orv::dcn3_0_soc.num_states = 1;
    table({{100, 2000}});
    bw.clk_table.entries[3].dcfclk_mhz = c.max_dcfclk;   // past the count, still a maximum
    update();
    EXPECT_EQ(states(), c.want) << c.max_dcfclk;
  }
}

TEST_F(Dcn30SocBb, entry_whose_optimal_dcfclk_equals_a_target_comes_first) {
  ctx.dc_bios = nullptr;
  orv::dcn3_0_soc.num_chans = 4;
  orv::dcn3_0_soc.dram_channel_width_bytes = 2;
  // Optimal DCFCLK 1000 (= the target 1000) and 1333.
  table({{100, 750}, {100, 1000}});
  bw.clk_table.entries[3].dcfclk_mhz = 1000;
  update();
  // The target 1000 is not below the entry's 1000, so the entry goes first with its own 12000. The
  // target then pairs with the next entry, 1333, and takes 16000, which gives two states of equal
  // DCFCLK.
  const std::vector<std::pair<double, double>> want = {{694, 12000}, {875, 12000}, {1000, 12000}, {1000, 16000}};
  EXPECT_EQ(states(), want);
}

TEST_F(Dcn30SocBb, second_construct_counts_the_fused_pipes_from_the_pool_again) {
  // The count starts from the pool's six pipes and not from the mode library's record, which the
  // previous call has already reduced. Subtracting from that record would take five pipes from the
  // one left on the second call, and fuses of 0 could not bring back 6. Revision 0x10 repeats this
  // with the other patches skipped.
  pool.pipe_count = 6;
  pool.res_cap = &caps;
  caps.num_timing_generator = 6;
  for (const u32 rev : {0x28u, 0x10u}) {
    ctx.asic_id.hw_internal_rev = rev;
    init(0x3e);
    init(0x3e);
    EXPECT_EQ(orv::dcn3_0_ip.max_num_dpp, 1u) << rev;
    init(0);
    EXPECT_EQ(orv::dcn3_0_ip.max_num_dpp, 6u) << rev;
    EXPECT_EQ(orv::dcn3_0_ip.max_num_otg, 6u) << rev;
  }
}

TEST_F(Dcn30SocBb, without_channels_every_optimal_dcfclk_is_the_first_entrys) {
  ctx.dc_bios = nullptr;
  table({{450, 100}, {460, 500}, {470, 900}});
  // This row lies past the count of 3, so it makes no state, but it raises the largest DCFCLK to
  // 694 and so keeps the first target.
  bw.clk_table.entries[3].dcfclk_mhz = 694;
  update();
  // Each entry's optimal DCFCLK is 450; the target 694 is above every one.
  const std::vector<std::pair<double, double>> want = {{450, 1600}, {450, 8000}, {450, 14400}, {694, 0}};
  // With no channels each optimal DCFCLK is 0 and is raised to the first row's 450; the 460 and
  // 470 of the other rows are not used. No entry lies above 694, so that target finds no memory
  // speed and keeps 0.
  EXPECT_EQ(states(), want);
}

TEST_F(Dcn30SocBb, bios_channels_and_the_vco_enter_the_box) {
  bios.vram_channels = 4;
  bios.vram_channel_width_bytes = 2;
  // Given in kHz, so it becomes 3600 MHz and replaces the built-in 3650.
  clk.dentist_vco_freq_khz = 3600000;
  table({{0, 0}});
  orv::dcn3_0_soc.num_states = 1;
  update();
  EXPECT_EQ(orv::dcn3_0_soc.num_chans, 4u);
  EXPECT_EQ(orv::dcn3_0_soc.dram_channel_width_bytes, 2.0);
  EXPECT_EQ(orv::dcn3_0_soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  EXPECT_EQ(dc->dml.soc.dispclk_dppclk_vco_speed_mhz, 3600.0);
  // No memory clock in the first entry: the states stay.
  EXPECT_EQ(orv::dcn3_0_soc.num_states, 1u);
}

TEST_F(Dcn30SocBb, never_more_than_nine_states) {
  ctx.dc_bios = nullptr;
  orv::dcn3_0_soc.num_chans = 16;
  orv::dcn3_0_soc.dram_channel_width_bytes = 2;
  // Optimal DCFCLK = rate / 3: eight entries between the targets.
  table({{100, 40}, {100, 80}, {100, 120}, {100, 150}, {100, 170}, {100, 190}, {100, 210}, {100, 230}});
  bw.clk_table.num_entries = 40;   // an SMU count past the table's rows
  // The largest DCFCLK, 1300, adds a fifth target, so eight entries and five targets compete for
  // nine states.
  bw.clk_table.entries[7].dcfclk_mhz = 1300;
  update();
  // Entries 213, 426, 640, 800, 906, 1013, ... and targets 694, 875, 1000,
  // 1200, 1300 interleave by DCFCLK until the ninth state.
  const std::vector<std::pair<double, double>> want = {{213, 640},  {426, 1280},  {640, 1920},
                                                       {694, 2400}, {800, 2400},  {875, 2720},
                                                       {906, 2720}, {1000, 3040}, {1013, 3040}};
  // The cut falls after 1013, so the entries 1120 and 1226 and the targets 1200 and 1300 are
  // dropped. The highest DCFCLK values are the ones lost, because the merge runs upwards.
  EXPECT_EQ(states(), want);
}

}  // namespace

}  // namespace dcn30bw
