// The bandwidth model's clock levels from power management (DCE 11.0,
// 11.2 and 12.0 variants, their defaults and the watermark clock ranges),
// through the display manager's power bridge over a fake table.
#include "tests/dc/dce_pool_bw_rig.h"

namespace dcepoolbw {
namespace {

using orv::u32;

// With latency_rc at 1 the with-latency slot fails for the engine and the memory clock alike, so
// the model ends up with the function's own defaults. The expected values fit eight engine levels
// from 300 to 1000 MHz in steps of 100, and the same defaults must also produce one set of
// watermark ranges.
TEST_F(DcePoolBw, dce120_defaults_when_power_management_reports_no_levels) {
  fake.latency_rc = 1;
  machine.run_program([&] { orv::dce120_bw_update_from_clock_levels(&dc); });
  // The model holds clocks in MHz as fixed point with 24 fraction bits. mhz_khz multiplies by 1000
  // and rounds to the nearest kHz, so a fraction cut off in storage does not turn 300000 into
  // 299999.
  EXPECT_EQ(mhz_khz(vbios.low_sclk), 300000u);
  EXPECT_EQ(mhz_khz(vbios.mid1_sclk), 400000u);  // level 8 * 1 / 8
  EXPECT_EQ(mhz_khz(vbios.mid6_sclk), 900000u);
  EXPECT_EQ(mhz_khz(vbios.high_sclk), 1000000u);
  // Memory defaults 250, 750, 1250 MHz, times 4 (not HBM).
  EXPECT_EQ(mhz_khz(vbios.low_yclk), 1000000u);
  EXPECT_EQ(mhz_khz(vbios.mid_yclk), 3000000u);
  EXPECT_EQ(mhz_khz(vbios.high_yclk), 5000000u);
  ASSERT_EQ(fake.ranges.size(), 1u);
  const orv::dm_pp_wm_sets_with_clock_ranges& r = fake.ranges[0];
  ASSERT_EQ(r.num_wm_sets, 4u);
  struct Want {
    u32 id, emin, emax, mmin, mmax;
  };
  // The sets cross two engine ranges with two memory ranges. The engine split is at level 8 * 3 /
  // 8 = 3 (600000), the memory split at level 3 / 2 = 1 (750000). A lower range ends 1 kHz below
  // its split, so no clock belongs to two sets. Memory bounds are plain clocks without the
  // multiplier of 4, and the upper ranges end at 5000000 rather than at the highest level.
  const Want want[] = {{0, 300000, 599999, 250000, 749999},
                       {1, 600000, 5000000, 250000, 749999},
                       {2, 300000, 599999, 750000, 5000000},
                       {3, 600000, 5000000, 750000, 5000000}};
  for (u32 s = 0; s < 4; ++s) {
    EXPECT_EQ(r.wm_clk_ranges[s].wm_set_id, want[s].id);
    EXPECT_EQ(r.wm_clk_ranges[s].wm_min_eng_clk_in_khz, want[s].emin) << s;
    EXPECT_EQ(r.wm_clk_ranges[s].wm_max_eng_clk_in_khz, want[s].emax) << s;
    EXPECT_EQ(r.wm_clk_ranges[s].wm_min_mem_clk_in_khz, want[s].mmin) << s;
    EXPECT_EQ(r.wm_clk_ranges[s].wm_max_mem_clk_in_khz, want[s].mmax) << s;
  }
}

TEST_F(DcePoolBw, dce120_and_dce112_use_the_reported_levels_with_the_memory_multiplier) {
  // Five levels do not spread evenly over the model's eight engine slots. The index k * 5 / 8 is
  // cut to a whole number, so low_sclk and mid1_sclk both get level 0.
  fake.engine = {200000, 300000, 400000, 500000, 600000};
  fake.memory = {100000, 200000, 300000, 400000};
  for (const bool hbm : {false, true}) {
    for (auto fn : {orv::dce120_bw_update_from_clock_levels, orv::dce112_bw_update_from_clock_levels}) {
      // Clearing the model keeps values of the previous round from passing the checks. It wipes
      // memory_type too, so the type has to be set after it.
      vbios = {};
      vbios.memory_type = hbm ? orv::bw_def_hbm : orv::bw_def_gddr5;
      // f_wm appends on every call, so without this the size check below would count the earlier
      // rounds as well.
      fake.ranges.clear();
      machine.run_program([&] { fn(&dc); });
      const u32 mult = hbm ? 2 : 4;
      EXPECT_EQ(mhz_khz(vbios.low_sclk), 200000u);
      EXPECT_EQ(mhz_khz(vbios.mid1_sclk), 200000u);  // 5 / 8 = 0
      EXPECT_EQ(mhz_khz(vbios.mid2_sclk), 300000u);  // 10 / 8 = 1
      EXPECT_EQ(mhz_khz(vbios.mid4_sclk), 400000u);  // 20 / 8 = 2
      EXPECT_EQ(mhz_khz(vbios.mid6_sclk), 500000u);  // 30 / 8 = 3
      EXPECT_EQ(mhz_khz(vbios.high_sclk), 600000u);
      EXPECT_EQ(mhz_khz(vbios.low_yclk), 100000u * mult);
      EXPECT_EQ(mhz_khz(vbios.mid_yclk), 300000u * mult);  // level 4 / 2
      EXPECT_EQ(mhz_khz(vbios.high_yclk), 400000u * mult);
      ASSERT_EQ(fake.ranges.size(), 1u);
      // 3n/8 = 1 for five engine levels; p/2 = 2 for four memory levels.
      EXPECT_EQ(fake.ranges[0].wm_clk_ranges[0].wm_max_eng_clk_in_khz, 299999u);
      EXPECT_EQ(fake.ranges[0].wm_clk_ranges[1].wm_min_eng_clk_in_khz, 300000u);
      EXPECT_EQ(fake.ranges[0].wm_clk_ranges[2].wm_min_mem_clk_in_khz, 300000u);
      EXPECT_EQ(fake.ranges[0].wm_clk_ranges[0].wm_max_mem_clk_in_khz, 299999u);
    }
  }
}

TEST_F(DcePoolBw, dce112_falls_back_to_the_plain_levels_without_ranges) {
  fake.latency_rc = 1;
  fake.engine = {300000, 600000};
  fake.memory = {500000};
  // After the with-latency slot fails, dce112 takes its levels from get_clock_by_type, which the
  // fake serves from the same lists. A single memory level is both lowest and highest: 500000 * 4
  // = 2000000 in both slots.
  machine.run_program([&] { orv::dce112_bw_update_from_clock_levels(&dc); });
  EXPECT_EQ(mhz_khz(vbios.low_sclk), 300000u);
  EXPECT_EQ(mhz_khz(vbios.high_sclk), 600000u);
  EXPECT_EQ(mhz_khz(vbios.low_yclk), 2000000u);
  EXPECT_EQ(mhz_khz(vbios.high_yclk), 2000000u);
  EXPECT_TRUE(fake.ranges.empty());
}

TEST_F(DcePoolBw, dce110_reads_engine_display_and_memory_levels) {
  fake.engine = {200000, 300000, 400000, 500000, 600000, 700000, 800000, 900000};
  fake.memory = {150000, 300000, 600000};
  machine.run_program([&] { orv::dce110_bw_update_from_clock_levels(&dc); });
  EXPECT_EQ(mhz_khz(vbios.low_sclk), 200000u);
  // With eight levels slot k lands on level k, since 8 * k / 8 = k: mid1 is level 1 and mid6 is
  // level 6.
  EXPECT_EQ(mhz_khz(vbios.mid1_sclk), 300000u);
  EXPECT_EQ(mhz_khz(vbios.mid3_sclk), 500000u);
  EXPECT_EQ(mhz_khz(vbios.mid6_sclk), 800000u);
  EXPECT_EQ(mhz_khz(vbios.high_sclk), 900000u);
  // Besides filling the model, dce110 leaves the engine levels in dc.sclk_lvls, in kHz and not as
  // fixed point.
  EXPECT_EQ(dc.sclk_lvls.num_levels, 8u);
  EXPECT_EQ(dc.sclk_lvls.clocks_in_khz[7], 900000u);
  // The fake answers the display clock with the engine list.
  EXPECT_EQ(mhz_khz(vbios.low_voltage_max_dispclk), 200000u);
  // The middle display clock is level 8 / 2 = 4.
  EXPECT_EQ(mhz_khz(vbios.mid_voltage_max_dispclk), 600000u);
  EXPECT_EQ(mhz_khz(vbios.high_voltage_max_dispclk), 900000u);
  EXPECT_EQ(mhz_khz(vbios.low_yclk), 600000u);
  EXPECT_EQ(mhz_khz(vbios.mid_yclk), 1200000u);
  EXPECT_EQ(mhz_khz(vbios.high_yclk), 2400000u);
  EXPECT_TRUE(fake.ranges.empty());
}

TEST_F(DcePoolBw, no_reported_levels_leave_the_model_as_it_was) {
  vbios.low_sclk = orv::bw_fixed_from_int(123);
  vbios.high_yclk = orv::bw_fixed_from_int(456);
  for (auto fn : {orv::dce110_bw_update_from_clock_levels, orv::dce112_bw_update_from_clock_levels}) {
    // Both lists are empty while the slots return 0, so the query succeeds with zero levels. That
    // has to count as no data, because there is no lowest or highest level to read.
    machine.run_program([&] { fn(&dc); });
    EXPECT_EQ(vbios.low_sclk.value, orv::bw_fixed_from_int(123).value);
    EXPECT_EQ(vbios.high_yclk.value, orv::bw_fixed_from_int(456).value);
    EXPECT_TRUE(fake.ranges.empty());
  }
}

}  // namespace
}  // namespace dcepoolbw

namespace dcepoolbw {
namespace {

// Engine levels without memory levels: the memory clocks stay and no
// ranges go out (they would need a memory level to split at).
TEST_F(DcePoolBw, engine_levels_without_memory_levels_keep_the_memory_clocks) {
  fake.engine = {300000, 600000};
  vbios.low_yclk = orv::bw_fixed_from_int(7);
  vbios.high_yclk = orv::bw_fixed_from_int(8);
  // Round 0 gets the levels through the with-latency slot and round 1 through the plain one, so
  // both paths meet the empty memory list.
  for (const int latency_rc : {0, 1}) {
    fake.latency_rc = latency_rc;
    machine.run_program([&] { orv::dce112_bw_update_from_clock_levels(&dc); });
    EXPECT_EQ(mhz_khz(vbios.high_sclk), 600000u) << latency_rc;
    EXPECT_EQ(vbios.low_yclk.value, orv::bw_fixed_from_int(7).value) << latency_rc;
    EXPECT_EQ(vbios.high_yclk.value, orv::bw_fixed_from_int(8).value) << latency_rc;
    EXPECT_TRUE(fake.ranges.empty()) << latency_rc;
  }
  // Memory levels without engine levels: no ranges either.
  fake.latency_rc = 0;
  fake.engine.clear();
  fake.memory = {500000};
  machine.run_program([&] { orv::dce112_bw_update_from_clock_levels(&dc); });
  // low_yclk still held 7 here, so the new value shows that memory levels are applied without
  // engine levels; just the ranges need both.
  EXPECT_EQ(mhz_khz(vbios.low_yclk), 2000000u);
  EXPECT_TRUE(fake.ranges.empty());
}

}  // namespace
}  // namespace dcepoolbw
