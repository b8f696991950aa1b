// The DCN 3.0 clock manager: the SMU probe and the DPM levels at hardware
// initialisation, the p-state pinning of the memory clock, the hard-minimum
// requests of an update around the DENTIST, and the watermark table in GPU
// memory.
#include <gtest/gtest.h>

#include <map>

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"
#include "tests/dc/clk_dcn2x3x_fixture.h"

namespace clk2xdcn30 {

using clk2x::Gen;
namespace r = orv::regs::clk;

// Drives the DCN 3.0 clock manager against a scripted SMU and checks the messages, the hardware
// steps and the clocks it remembers. SetUp installs the reply and result functions; make() then
// builds the manager, hands it the bounding box and runs init, whose trace stays for the test to
// read. Level replies are clock id * 100 + index, so an expected 203 is memory clock (id 2) level
// 3. Counts and version_fails are read when a message arrives, so a test must set them before init
// asks for the version and the levels.
class ClkDcn30 : public clk2x::ClkRigTest {
 protected:
  // Level-count replies per SMU clock id (message 11 with index 0xFF).
  std::map<orv::u32, orv::u32> counts = {{1, 2}, {2, 4}, {8, 3}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
  bool version_fails = false;
  orv::dml_soc_bounding_box soc{};
  orv::resource_funcs pool_funcs{};

  void SetUp() override {
    ClkRigTest::SetUp();
    // The argument of messages 9, 10 and 11 packs the clock id in the high 16 bits; the low half
    // is a frequency in MHz for 9 and 10 and a level index for 11. The trace prints the pair as
    // id/value, as in 8/501.
    rig.reply = [this](orv::u32 id, orv::u32 arg) -> orv::u32 {
      switch (id) {
        case 2: return 0x2E1100;
        case 3: return 31;
        case 4: return 1;
        case 9:
        case 10: return arg & 0xFFFF;
        case 11: {
          const orv::u32 clk = arg >> 16, idx = arg & 0xFF;
          // A clock id absent from the map reports no levels. The count() test also keeps the
          // lookup from inserting an entry.
          if (idx == 0xFF) return counts.count(clk) ? counts[clk] : 0;
          return 0xABC00000u | (clk * 100 + idx);   // the high half is not a frequency
        }
        default: return arg;
      }
    };
    // Result 1 is success. Only message 2 can be made to fail, which is enough to make init treat
    // the SMU as absent.
    rig.result = [this](orv::u32 id, orv::u32) { return id == 2 && version_fails ? 0xFFu : 1u; };
    // These four latencies differ from one another, so the watermark checks can tell which field a
    // row was filled from.
    soc.dram_clock_change_latency_us = 404;
    soc.sr_exit_time_us = 12.5;
    soc.sr_enter_plus_exit_time_us = 14.5;
    soc.dummy_pstate_latency_us = 5;
    pool_funcs.update_bw_bounding_box = [](orv::dc*, orv::clk_bw_params* bw) {
      clk2x::g_rig2->trace.push_back("bounding box " + std::to_string(bw->clk_table.num_entries));
    };
    rig.pool.funcs = &pool_funcs;
  }
  void make() {
    build(Gen::dcn30);
    // The bounding box has to be set between build, which creates the manager, and init, which
    // fills the watermark rows from it. Clearing the trace here makes message 2 the first entry a
    // test sees.
    in()->dml_soc = &soc;
    rig.trace.clear();
    init();
  }
};

TEST_F(ClkDcn30, init_probes_the_smu_and_reads_every_clocks_levels) {
  make();
  EXPECT_TRUE(mgr->funcs->is_smu_present(mgr));
  EXPECT_EQ(in()->smu_ver, 0x2E1100);
  // Version, interface checks, then each clock's count and levels.
  const std::string s = rig.smu();
  // rfind with position 0 is a prefix test. Index 255 asks for the count; with 3 levels for clock
  // 8, indexes 0 to 2 follow before the next clock starts.
  EXPECT_EQ(s.rfind("smu 2 0, smu 3 0, smu 4 0, smu 11 8/255, smu 11 8/0, smu 11 8/1, smu 11 8/2, smu 11 12/255", 0), 0u)
      << s;
  // The memory clock is read last, and the bounding box callback follows it because it needs the
  // final row count.
  EXPECT_NE(rig.joined().find("smu 11 2/255, smu 11 2/0, smu 11 2/1, smu 11 2/2, smu 11 2/3, bounding box 4"),
            std::string::npos);
  const orv::clk_bw_params* bw = mgr->bw_params;
  EXPECT_EQ(bw->clk_table.num_entries, 4u);   // the memory clock's levels
  // Clock 8, index 2 replies 0xABC00000 | 802; only the low half may reach the table.
  EXPECT_EQ(bw->clk_table.entries[2].dcfclk_mhz, 802u);
  EXPECT_EQ(bw->clk_table.entries[3].dcfclk_mhz, 0u);   // DCEF has 3 levels
  EXPECT_EQ(bw->clk_table.entries[1].socclk_mhz, 101u);
  EXPECT_EQ(bw->clk_table.entries[0].dispclk_mhz, 900u);
  EXPECT_EQ(bw->clk_table.entries[0].dppclk_mhz, 1000u);
  EXPECT_EQ(bw->clk_table.entries[0].phyclk_mhz, 1100u);
  EXPECT_EQ(bw->clk_table.entries[0].dtbclk_mhz, 1200u);
  EXPECT_EQ(bw->clk_table.entries[3].memclk_mhz, 203u);
  EXPECT_NE(rig.hw().find("bounding box 4"), std::string::npos);
  // Watermark rows A, C and D; B unused.
  const auto& wm = bw->dcn3_wm_table;
  EXPECT_TRUE(wm[0].valid);
  EXPECT_FALSE(wm[1].valid);
  EXPECT_TRUE(wm[2].valid);
  EXPECT_TRUE(wm[3].valid);
  EXPECT_EQ(wm[0].wm_type, 0);
  EXPECT_EQ(wm[2].wm_type, 1);
  EXPECT_EQ(wm[3].wm_type, 2);
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(wm[i].min_dcfclk, 0);
    EXPECT_EQ(wm[i].max_dcfclk, 0xFFFF);
    // 200 is the memory clock's level 0 (2 * 100 + 0).
    EXPECT_EQ(wm[i].min_uclk, 200);
    EXPECT_EQ(wm[i].max_uclk, 0xFFFF);
  }
  EXPECT_DOUBLE_EQ(wm[0].pstate_latency_us, 404);
  EXPECT_DOUBLE_EQ(wm[0].sr_exit_time_us, 12.5);
  EXPECT_DOUBLE_EQ(wm[0].sr_enter_plus_exit_time_us, 14.5);
  // Row C takes the dummy p-state latency in place of the real one but keeps the bounding box's
  // self-refresh times.
  EXPECT_DOUBLE_EQ(wm[2].pstate_latency_us, 5);
  EXPECT_DOUBLE_EQ(wm[2].sr_exit_time_us, 12.5);
  EXPECT_DOUBLE_EQ(wm[3].pstate_latency_us, 404);
  // Row D does the reverse: the p-state latency comes from the bounding box, while the
  // self-refresh times are fixed at 2 and 4.
  EXPECT_DOUBLE_EQ(wm[3].sr_exit_time_us, 2.0);
  EXPECT_DOUBLE_EQ(wm[3].sr_enter_plus_exit_time_us, 4.0);
}

TEST_F(ClkDcn30, level_counts_fine_grained_failed_and_oversized) {
  struct Case {
    orv::u32 count_reply;
    orv::u32 rows;
  };
  // Bit 31 of a count reply marks a fine-grained clock, whose low bits are then not a number of
  // rows: 0x80000007 gives 2, not 7. Other counts are held between 1 and 8, so 0x2F (47) gives 8.
  const Case cases[] = {
      {0x80000007u, 2},   // fine grained: minimum and maximum
      {0, 1},             // no memory-clock level: still one row
      {8, 8},
      {0x2F, 8},          // more than the table has: the table's 8
      {0xFF, 8},
  };
  for (const Case& c : cases) {
    counts[2] = c.count_reply;
    make();
    EXPECT_EQ(mgr->bw_params->clk_table.num_entries, c.rows) << std::hex << c.count_reply;
    // Indexes 0 to 7 fill the 8 rows, so a query for index 8 would mean a write past the table.
    EXPECT_LE(std::count(rig.trace.begin(), rig.trace.end(), std::string("smu 11 2/8")), 0) << "no level past the table";
  }
}

TEST_F(ClkDcn30, an_smu_that_does_not_answer_makes_every_smu_operation_nothing) {
  // Way 0 lets the version message fail; way 1 forces the SMU off before init, so not even the
  // version is asked for.
  for (int way = 0; way < 2; way++) {
    version_fails = way == 0;
    build(Gen::dcn30);
    mgr->force_smu_not_present = way == 1;
    init();
    EXPECT_FALSE(mgr->funcs->is_smu_present(mgr)) << way;
    EXPECT_EQ(rig.smu(), way == 0 ? "smu 2 0" : "") << way;
    rig.want().dispclk_khz = 600000;
    rig.want().dcfclk_khz = 500000;
    rig.trace.clear();
    machine.run_program([&] {
      mgr->funcs->update_clocks(mgr, rig.state.get(), false);
      mgr->funcs->notify_wm_ranges(mgr);
      mgr->funcs->set_hard_min_memclk(mgr, true);
      mgr->funcs->set_hard_max_memclk(mgr);
      mgr->funcs->enable_pme_wa(mgr);
      mgr->funcs->get_memclk_states_from_smu(mgr);
      mgr->funcs->notify_link_rate_change(mgr, &rig.links[0]);
    });
    EXPECT_EQ(rig.joined(), "") << way;
    // The 600 MHz request must not be remembered either, or the manager would hold a clock that
    // was never set.
    EXPECT_EQ(mgr->clks.dispclk_khz, 0) << way;
  }
}

TEST_F(ClkDcn30, update_asks_hard_minimums_then_programs_the_dentist) {
  make();
  mgr->clks.dispclk_khz = 400000;   // no force reset
  mgr->clks.dppclk_khz = 400000;
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);
  auto& w = rig.want();
  // One kHz above 500 MHz shows that requests round up: the SMU is asked for 501, since 500 would
  // fall short of the need.
  w.dcfclk_khz = 500001;
  w.dcfclk_deep_sleep_khz = 300000;
  w.socclk_khz = 900000;
  w.dramclk_khz = 1600000;
  w.p_state_change_support = true;
  w.dppclk_khz = 600000;
  w.dispclk_khz = 700000;
  update(false);
  // With a display the count goes out on the raising pass.
  EXPECT_EQ(rig.smu(), "smu 14 1, smu 9 8/501, smu 13 300, smu 9 2/1600, smu 9 10/600, smu 9 9/700");
  // The SoC clock has no message of its own in the trace; it is only recorded.
  EXPECT_EQ(mgr->clks.socclk_khz, 900000);
  // DENTIST first (raising) with the dividers of the 3.65 GHz VCO:
  // 4 x 3650000 / 700000 gives 20, 4 x 3650000 / 600000 gives 24.
  EXPECT_EQ(rig.hw(), "dentist disp 20 dpp 0, dentist disp 20 dpp 24, ref_dppclk 600000, psr_wait 100");

  // The lowering pass without a stream reports zero displays; a lower DPP
  // clock moves the DTOs before the DENTIST.
  const orv::dc_clocks want = w;
  // The wanted clocks live in the state, so they are copied out before it is replaced and written
  // back afterwards. That leaves the DPP clock as the only change, and the reference w must not be
  // used from here on.
  rig.state = std::make_unique<orv::dc_state>();
  rig.want() = want;
  rig.want().dppclk_khz = 300000;
  update(true);
  // Clocks equal to the remembered ones are not sent again, so only the display count and the DPP
  // clock appear.
  EXPECT_EQ(rig.smu(), "smu 14 0, smu 9 10/300");
  // Lowering reverses the order: the DTOs are set for the slower clock while the DENTIST still
  // runs at divider 24. Then 4 x 3650000 / 300000 gives 48.
  EXPECT_EQ(rig.hw(),
            "ref_dppclk 300000, dto 0 0, dto 1 0, dto 2 0, dto 3 0, dto 4 0, dto 5 0, dentist disp 20 dpp 24, "
            "dentist disp 20 dpp 48");
}

TEST_F(ClkDcn30, losing_pstate_support_pins_the_memory_clock_and_regaining_restores_it) {
  make();
  // Matching the wanted display clock keeps messages for it out of the trace, leaving the display
  // count and the memory clock.
  mgr->clks.dispclk_khz = 400000;
  rig.add_stream(0, orv::SIGNAL_TYPE_DISPLAY_PORT);   // with a plane
  auto& w = rig.want();
  w.dispclk_khz = 400000;
  w.dramclk_khz = 800000;
  w.p_state_change_support = true;
  update(false);
  EXPECT_EQ(rig.smu(), "smu 14 1, smu 9 2/800");

  // Raising pass without support: pinned at the highest level (row 3: 203).
  w.p_state_change_support = false;
  w.dramclk_khz = 1000000;
  update(false);
  // The pin ignores the wanted 1000 MHz and sends the last row's value, while the wanted clock is
  // kept for the return of support.
  EXPECT_EQ(rig.smu(), "smu 14 1, smu 9 2/203");
  EXPECT_FALSE(mgr->clks.p_state_change_support);
  EXPECT_EQ(mgr->clks.dramclk_khz, 1000000);   // remembered

  // Support is only given back on the lowering pass.
  w.p_state_change_support = true;
  update(false);
  // Regained support is held back here: no memory clock message goes out, and the pin stays until
  // the lowering pass below.
  EXPECT_EQ(rig.smu(), "smu 14 1");
  update(true);
  EXPECT_EQ(rig.smu(), "smu 9 2/1000");
  EXPECT_TRUE(mgr->clks.p_state_change_support);
  // Then an unchanged memory clock is not sent again.
  update(true);
  EXPECT_EQ(rig.smu(), "");

  rig.trace.clear();
  machine.run_program([&] {
    mgr->funcs->set_hard_min_memclk(mgr, true);
    mgr->funcs->set_hard_min_memclk(mgr, false);
    mgr->funcs->set_hard_max_memclk(mgr);
  });
  // True asks for the remembered memory clock, false for the lowest level (200). The hard maximum
  // goes out as message 10 with the highest level (203).
  EXPECT_EQ(rig.smu(), "smu 9 2/1000, smu 9 2/200, smu 10 2/203");
  mgr->clks.p_state_change_support = false;
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->set_hard_min_memclk(mgr, true); });
  // Without p-state support the same request yields the highest level instead of the remembered
  // 1000 MHz.
  EXPECT_EQ(rig.smu(), "smu 9 2/203");
}

TEST_F(ClkDcn30, watermark_table_goes_through_gpu_memory) {
  make();
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->notify_wm_ranges(mgr); });
  const orv::u64 addr = in()->wm_range_table_addr;
  ASSERT_NE(addr, 0u);
  // Both address halves go out before message 8 starts the transfer, which reads from that
  // address.
  EXPECT_EQ(rig.smu(), "smu 5 " + std::to_string(addr >> 32) + ", smu 6 " + std::to_string(addr & 0xFFFFFFFFu) +
                           ", smu 8 1");
  const std::vector<orv::u8>& t = rig.wm_table_read;
  // The 128 bytes are four 12-byte SoC rows, four 12-byte DCF rows from byte 48, and 32 trailing
  // bytes. Row B is thus bytes 60 to 71.
  ASSERT_EQ(t.size(), 128u);
  // The SoC domain, row B and the last 32 bytes stay zero.
  for (size_t i = 0; i < 48; i++) EXPECT_EQ(t[i], 0) << i;
  for (size_t i = 60; i < 72; i++) EXPECT_EQ(t[i], 0) << i;
  for (size_t i = 96; i < 128; i++) EXPECT_EQ(t[i], 0) << i;
  for (int row : {0, 2, 3}) {
    const size_t at = 48 + 12 * row;
    EXPECT_EQ(clk2x::le16(t, at), 0);
    EXPECT_EQ(clk2x::le16(t, at + 2), 0xFFFF);
    EXPECT_EQ(clk2x::le16(t, at + 4), 200);
    EXPECT_EQ(clk2x::le16(t, at + 6), 0xFFFF);
    EXPECT_EQ(t[at + 8], row);
    // Byte 9 holds the row's watermark type, which skips the unused row B: rows 0, 2 and 3 carry
    // 0, 1 and 2.
    EXPECT_EQ(t[at + 9], row == 0 ? 0 : row - 1);
  }
  // Destruction frees the buffer.
  destroy();
  EXPECT_EQ(rig.frees.size(), 1u);
}

TEST_F(ClkDcn30, phy_clock_never_below_the_lowest_level_and_pme) {
  make();
  rig.links[0].cur_link_settings.link_rate = orv::LINK_RATE_LOW;   // 162 MHz, below the 1100 MHz level
  rig.trace.clear();
  machine.run_program([&] {
    mgr->funcs->notify_link_rate_change(mgr, &rig.links[0]);
    mgr->funcs->enable_pme_wa(mgr);
  });
  EXPECT_EQ(rig.smu(), "smu 9 11/1100, smu 17 0");
  orv::dc_clocks a{}, b{};
  // The pointers stay valid across b = a, which overwrites b in place and clears the field set in
  // the previous round, so one difference is tested at a time.
  int* fields[] = {&b.dispclk_khz, &b.dppclk_khz, &b.dcfclk_khz, &b.dcfclk_deep_sleep_khz, &b.dramclk_khz};
  for (int* f : fields) {
    b = a;
    *f = 1;
    EXPECT_FALSE(orv::dcn3_are_clock_states_equal(&a, &b));
  }
  b = a;
  b.p_state_change_support = true;
  EXPECT_FALSE(orv::dcn3_are_clock_states_equal(&a, &b));
  b = a;
  b.socclk_khz = 1;
  // The SoC clock is left out of the comparison, so states differing only there count as equal.
  EXPECT_TRUE(orv::dcn3_are_clock_states_equal(&a, &b));
}

TEST_F(ClkDcn30, test_message_expects_its_argument_plus_one_and_links_past_the_table_are_ignored) {
  make();
  struct Case {
    orv::u32 reply_delta, result;
    bool ok;
  };
  // Sending 41 passes only with reply 42 and result 1. Replies 43 and 41 fail, and so does the
  // right reply with a failing result.
  for (const Case& c : {Case{1, 1, true}, Case{2, 1, false}, Case{0, 1, false}, Case{1, 0xFE, false}}) {
    rig.reply = [&](orv::u32, orv::u32 p) { return p + c.reply_delta; };
    rig.result = [&](orv::u32, orv::u32) { return c.result; };
    // Starting from the opposite of the expected value makes the check fail if the call never
    // runs.
    bool ok = !c.ok;
    machine.run_program([&] { ok = orv::dcn30_smu_test_message(in(), 41); });
    EXPECT_EQ(ok, c.ok) << c.reply_delta << " " << c.result;
  }
  rig.result = [](orv::u32, orv::u32) { return 1u; };
  orv::dc_link far{};
  far.link_index = 12;
  far.cur_link_settings.link_rate = orv::LINK_RATE_HIGH3;
  rig.trace.clear();
  machine.run_program([&] { mgr->funcs->notify_link_rate_change(mgr, &far); });
  EXPECT_EQ(rig.smu(), "");
  // The SMU is still present, so the silence above comes from link index 12 and not from the early
  // exit for an absent SMU.
  EXPECT_TRUE(in()->smu_present);
  EXPECT_EQ(mgr->clks.phyclk_khz, 0);
}

}  // namespace clk2xdcn30
