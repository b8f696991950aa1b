// DCN 3.0 watermark sets A to D: each set computed at the latencies of its
// watermark row (set C at the dummy p-state latency that covers the memory
// speed), set A standing in for C without DRAM clock-change support, and the
// per-pipe clocks with their forced and minimum values.
#include <gtest/gtest.h>

#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn30bw {

class Dcn30Wm : public Dcn30Bw {
 protected:
  void SetUp() override {
    Dcn30Bw::SetUp();
    put(0, stream_1080p60(), make_plane(1920, 1080));
  }
  // Latencies the set was computed at: DRAM, exit, enter+exit (us).
  static std::tuple<double, double, double> lat(const orv::dcn_watermarks& w) {
    return {w.pstate_change_ns / 1000.0, w.cstate_exit_ns / 1000.0, w.cstate_enter_plus_exit_ns / 1000.0};
  }
  using L = std::tuple<double, double, double>;
};

TEST_F(Dcn30Wm, each_set_takes_the_latencies_of_its_row) {
  library.levels = {2};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(lat(wm().a), L(10, 20, 30));
  EXPECT_EQ(lat(wm().b), L(11, 21, 31));
  // Memory speed 8000: the first dummy entry from the top below 8160 is 1.
  EXPECT_EQ(lat(wm().c), L(101, 22, 32));
  EXPECT_EQ(lat(wm().d), lat(wm().a));
  EXPECT_EQ(wm().d.urgent_ns, wm().a.urgent_ns);
  // Urgent = voltage + 1; urgent latency = the DCFCLK of the chosen state.
  EXPECT_EQ(wm().a.urgent_ns, 3000u);
  EXPECT_EQ(wm().b.urgent_ns, 3000u);
  EXPECT_EQ(wm().a.urgent_latency_ns, 600);
  EXPECT_EQ(state->perf_params.stutter_period_us, 1234);
  // The state's copy ends with row A's latencies.
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 10.0);
}

// One eDP stream without panel self refresh may enter the idle state only
// when its stutter period is above 5 ms.
TEST_F(Dcn30Wm, edp_without_self_refresh_allows_the_idle_state_above_a_5_ms_period) {
  const struct {
    double period;
    orv::dcn_zstate_support_state want;
  } cases[] = {
      {1234.9, orv::DCN_ZSTATE_SUPPORT_DISALLOW},
      {5000.0, orv::DCN_ZSTATE_SUPPORT_DISALLOW},
      {5000.5, orv::DCN_ZSTATE_SUPPORT_ALLOW},
  };
  for (const auto& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    s->signal = orv::SIGNAL_TYPE_EDP;
    s->link->link_index = 0;
    s->link->psr_settings.psr_feature_enabled = false;
    put(0, s, make_plane(1920, 1080));
    library.stutter_period = c.period;
    ASSERT_TRUE(validate30(false));
    EXPECT_EQ(state->bw_ctx.bw.dcn.clk.zstate_support, c.want) << c.period;
  }
}

TEST_F(Dcn30Wm, level_zero_computes_set_b_at_voltage_one_with_state_zero_dcfclk) {
  library.levels = {0};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(wm().b.urgent_ns, 2000u);
  EXPECT_EQ(wm().b.urgent_latency_ns, 400);
  // The other sets go back to the level and its DCFCLK.
  EXPECT_EQ(wm().c.urgent_ns, 1000u);
  EXPECT_EQ(wm().a.urgent_ns, 1000u);
  EXPECT_EQ(wm().a.urgent_latency_ns, 600);
}

TEST_F(Dcn30Wm, dcfclk_never_below_the_watermark_floor) {
  library.levels = {1};
  library.dcfclk_state = 300;
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(wm().a.urgent_latency_ns, 500);
  EXPECT_EQ(wm().b.urgent_latency_ns, 500);
}

TEST_F(Dcn30Wm, without_pstate_support_set_a_is_set_c_without_its_dram_watermark) {
  library.levels = {1};
  library.pstate = {orv::DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED};
  ASSERT_TRUE(validate30(false));
  // The speed of the last clock entry (1250 x 16) picks the top dummy entry.
  EXPECT_EQ(lat(wm().c), L(103, 22, 32));
  EXPECT_EQ(wm().a.pstate_change_ns, 0u);
  EXPECT_EQ(wm().a.cstate_exit_ns, wm().c.cstate_exit_ns);
  EXPECT_EQ(wm().a.urgent_ns, wm().c.urgent_ns);
  EXPECT_EQ(wm().d.pstate_change_ns, 0u);
  EXPECT_EQ(wm().d.cstate_enter_plus_exit_ns, wm().c.cstate_enter_plus_exit_ns);
  EXPECT_EQ(state->bw_ctx.dml.soc.dram_clock_change_latency_us, 10.0);
}

TEST_F(Dcn30Wm, dummy_table_above_every_speed_selects_entry_zero) {
  library.levels = {1};
  library.dram_speed = 1000;
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(lat(wm().c), L(100, 22, 32));
  // Just below the margin counts as covering.
  library = Library{};
  library.levels = {1};
  library.dram_speed = 11841;   // 12000 < 11841 + 160
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(lat(wm().c), L(102, 22, 32));
}

TEST_F(Dcn30Wm, without_valid_rows_every_set_uses_the_box_latencies) {
  for (auto& e : bw.dcn3_wm_table) e.valid = false;
  library.levels = {1};
  ASSERT_TRUE(validate30(false));
  const L box(404.0, 15.5, 20.0);
  EXPECT_EQ(lat(wm().a), box);
  EXPECT_EQ(lat(wm().b), box);
  EXPECT_EQ(lat(wm().c), box);
  EXPECT_EQ(lat(wm().d), box);
}

TEST_F(Dcn30Wm, pipe_clocks_are_the_calculated_ones_unless_forced_or_raised) {
  library.levels = {1};
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 250000);

  dc->config.forced_clocks = true;
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 900000);   // state 0's DPP clock
  dc->config.forced_clocks = false;

  dc->debug.min_dpp_clk_khz = 300000;
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 300000);
  dc->debug.min_dpp_clk_khz = 200000;   // below the calculated one: no change
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  ASSERT_TRUE(validate30(false));
  EXPECT_EQ(pipe(0).plane_res.bw.dppclk_khz, 250000);
}

TEST_F(Dcn30Wm, update_soc_for_wm_a_copies_only_a_valid_row) {
  orv::dml_soc_bounding_box& soc = state->bw_ctx.dml.soc;
  machine.run_program([&] { orv::dcn30_update_soc_for_wm_a(dc.get(), state.get()); });
  EXPECT_EQ(soc.dram_clock_change_latency_us, 10.0);
  EXPECT_EQ(soc.sr_exit_time_us, 20.0);
  EXPECT_EQ(soc.sr_enter_plus_exit_time_us, 30.0);
  bw.dcn3_wm_table[0] = {.valid = false, .pstate_latency_us = 1, .sr_exit_time_us = 2, .sr_enter_plus_exit_time_us = 3};
  machine.run_program([&] { orv::dcn30_update_soc_for_wm_a(dc.get(), state.get()); });
  EXPECT_EQ(soc.dram_clock_change_latency_us, 10.0);
  EXPECT_EQ(soc.sr_exit_time_us, 20.0);
}

}  // namespace dcn30bw
