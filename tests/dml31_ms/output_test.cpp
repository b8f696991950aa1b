// DCN 3.1 mode support: the link rates tried per state, no fall-back to
// DSC, and the DSC delay under 2:1 ODM.
#include "tests/dml31_ms/rig.h"

namespace ms31output {

using ms31::kStates;

// A DisplayPort stream too fast for the configured lanes at 8100.
std::unique_ptr<orv::display_mode_lib> fast_dp(double pixel_clock, double lanes) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.Output[0] = orv::DML_OUTPUT_DP;
  v.OutputFormat[0] = 0;
  v.DSCEnable[0] = false;
  v.ForcedOutputLinkBPP[0] = 0;
  v.OutputLinkDPLanes[0] = lanes;
  v.PixelClock[0] = pixel_clock;
  v.PixelClockBackEnd[0] = pixel_clock;
  v.Downspreading = 0.5;
  // 810 MHz is enough for the 8100 rate, while a D18 clock of 0 keeps 10000 and 12000 closed in
  // every state. A test then opens these rates only in the states it picks.
  for (uint32_t i = 0; i < kStates; ++i) {
    v.PHYCLKPerState[i] = 810;
    v.PHYCLKD18PerState[i] = 0;
    v.ODMCombineEnablePerState[i][0] = 0;
  }
  return lib;
}

// Expected values come from the same truncation function the stage relies on, so no bpp is
// hard-coded; 0 means the rate cannot carry the stream. Downspread is not applied here: the caller
// passes a rate already reduced by it, or the full rate where none applies.
double bpp_at(orv::dml_vba_vars& v, double lanes, double rate) {
  return orv::dml31_truncate_to_valid_bpp(lanes, rate, v.PixelClockBackEnd[0], 0, false,
                                          v.Output[0], v.OutputFormat[0],
                                          v.DSCInputBitPerComponent[0], 0);
}

TEST(Dml31MsOutput, the_phy_clock_d18_opens_10000_over_four_lanes_and_12000) {
  // 594 MHz at 24 bpp needs 14256 Mbit/s: too much for two lanes at 8100.
  auto lib = fast_dp(594, 2);
  orv::dml_vba_vars& v = lib->vba;
  const double spread = 1 - 0.5 / 100;
  ASSERT_EQ(bpp_at(v, 2, spread * 8100), 0);
  // The record is configured for two lanes, yet the expected value is taken over four, because the
  // 10000 and 12000 rates are tried with four lanes whatever the configuration says.
  const double at10 = bpp_at(v, 4, spread * 10000);
  ASSERT_GT(at10, 0);
  // A rate opens when the D18 clock reaches the rate divided by 18: 555.56 MHz for 10000 and
  // 666.67 MHz for 12000. So 600 opens only the first, state 2 stops 0.01 MHz short of it, and
  // state 0 keeps its 0.
  v.PHYCLKD18PerState[1] = 600;
  v.PHYCLKD18PerState[2] = 10000.0 / 18 - 0.01;
  orv::dml31_ms_output_and_dsc(lib.get());
  EXPECT_EQ(v.OutputBppPerState[0][0], 0);
  EXPECT_EQ(v.OutputBppPerState[1][0], at10);
  EXPECT_EQ(v.OutputBppPerState[2][0], 0);
  // Not retried with DSC.
  EXPECT_FALSE(v.RequiresDSC[0][0]);
  EXPECT_FALSE(v.RequiresFEC[0][0]);
  // Link capacity judges the bpp the previous call left per state, so it has to run after the
  // output stage.
  orv::dml31_ms_link_capacity(lib.get());
  EXPECT_FALSE(v.LinkCapacitySupport[0]);
  EXPECT_TRUE(v.LinkCapacitySupport[1]);

  // 1595 MHz at 24 bpp: 4 x 10000 less spread is short, 4 x 12000 without
  // spread carries it, with spread it would not.
  auto lib2 = fast_dp(1595, 2);
  orv::dml_vba_vars& w = lib2->vba;
  ASSERT_EQ(bpp_at(w, 4, spread * 10000), 0);
  // At 80 % link efficiency 4 x 12000 carries 38400 Mbit/s, or 24.08 bpp at 1595 MHz. With 0.5 %
  // spread it drops to 38208, or 23.95 bpp, just under the 24 needed; the pixel clock is chosen to
  // fall between the two.
  const double at12 = bpp_at(w, 4, 12000);
  ASSERT_GT(at12, 0);
  ASSERT_EQ(bpp_at(w, 4, spread * 12000), 0) << "12000 must be tried without spread";
  // State 0 opens only 10000, which is too slow for this stream, state 1 clears the 666.67 MHz
  // needed for 12000, and state 2 misses it by 0.01 MHz.
  w.PHYCLKD18PerState[0] = 600;
  w.PHYCLKD18PerState[1] = 700;
  w.PHYCLKD18PerState[2] = 12000.0 / 18 - 0.01;
  orv::dml31_ms_output_and_dsc(lib2.get());
  EXPECT_EQ(w.OutputBppPerState[0][0], 0);
  EXPECT_EQ(w.OutputBppPerState[1][0], at12);
  EXPECT_EQ(w.OutputBppPerState[2][0], 0);
}

TEST(Dml31MsOutput, the_first_rate_that_carries_the_stream_stops_the_search) {
  auto lib = fast_dp(594, 4);
  orv::dml_vba_vars& v = lib->vba;
  const double spread = 1 - 0.5 / 100;
  ASSERT_EQ(bpp_at(v, 4, spread * 2700), 0);
  const double at54 = bpp_at(v, 4, spread * 5400);
  ASSERT_GT(at54, 0);
  // The two rates must give different bpp, or a search that ran on from 5400 to 8100 and stored
  // the later result would go unnoticed.
  ASSERT_NE(at54, bpp_at(v, 4, spread * 8100));
  // Every state could also reach 10000 and 12000, so the expected 5400 result shows that the
  // search ends at the first rate that works, not at the fastest one open.
  for (uint32_t i = 0; i < kStates; ++i) v.PHYCLKD18PerState[i] = 700;
  orv::dml31_ms_output_and_dsc(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_EQ(v.OutputBppPerState[i][0], at54) << i;
}

TEST(Dml31MsOutput, a_stream_no_rate_carries_fails_every_state_without_a_dsc_retry) {
  // Two lanes and a D18 clock of 0 in every state leave 8100 as the fastest rate, which the first
  // test shows to be too slow for 594 MHz.
  auto lib = fast_dp(594, 2);
  orv::dml_vba_vars& v = lib->vba;
  orv::dml31_mode_support(lib.get());
  EXPECT_FALSE(v.ModeIsSupported);
  EXPECT_EQ(v.VoltageLevel, kStates);
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.OutputBppPerState[i][0], 0) << i;
    EXPECT_FALSE(v.RequiresDSC[i][0]) << i;
    EXPECT_FALSE(v.LinkCapacitySupport[i]) << i;
  }
  // With four lanes the same stream is carried.
  v.OutputLinkDPLanes[0] = 4;
  orv::dml31_mode_support(lib.get());
  EXPECT_TRUE(v.ModeIsSupported);
}

TEST(Dml31MsOutput, dsc_delay_under_2to1_odm_doubles_the_wrapper) {
  for (int32_t format : {0, 1, 2}) {
    // 4:2:0 (format 1) takes 48, format 2 takes 49 and 4:4:4 takes 30. Under 2:1 DCN 3.1 counts
    // one wrapper more than DCN 3.0, and the 300 / 150 ratio of pixel clock to back-end clock
    // doubles that difference: 60 for 4:4:4.
    const double wrapper = format == 1 ? 48 : format == 2 ? 49 : 30;
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.Output[0] = orv::DML_OUTPUT_DP;
    v.OutputFormat[0] = format;
    v.DSCEnable[0] = true;
    v.ForcedOutputLinkBPP[0] = 0;
    v.PixelClock[0] = 300;
    v.PixelClockBackEnd[0] = 150;
    for (uint32_t i = 0; i < kStates; ++i) v.ODMCombineEnablePerState[i][0] = 1;
    orv::dml30_ms_output_and_dsc(lib.get());
    // Both stages write their delays to the same fields, so the DCN 3.0 values are copied out
    // before the DCN 3.1 run replaces them.
    double d30[kStates];
    for (uint32_t i = 0; i < kStates; ++i) d30[i] = v.DSCDelayPerState[i][0];
    orv::dml31_ms_output_and_dsc(lib.get());
    for (uint32_t i = 0; i < kStates; ++i) {
      // A state without a bpp would have no DSC stream to compare, so the delay difference is
      // checked only once the link is known to carry one.
      ASSERT_GT(v.OutputBppPerState[i][0], 0);
      EXPECT_DOUBLE_EQ(v.DSCDelayPerState[i][0] - d30[i], wrapper * 2) << format << " " << i;
    }
    // Without ODM and under 4:1 the rule is the same as before.
    for (uint32_t odm : {0u, 2u}) {
      for (uint32_t i = 0; i < kStates; ++i) v.ODMCombineEnablePerState[i][0] = odm;
      orv::dml30_ms_output_and_dsc(lib.get());
      const double before = v.DSCDelayPerState[0][0];
      orv::dml31_ms_output_and_dsc(lib.get());
      EXPECT_DOUBLE_EQ(v.DSCDelayPerState[0][0], before) << odm;
    }
  }
}

// The stream is one that no open rate carries, the case in which the stage would have most reason
// to clear the flags; they must keep the true set here.
TEST(Dml31MsOutput, the_display_io_check_is_left_alone) {
  auto lib = fast_dp(594, 2);
  orv::dml_vba_vars& v = lib->vba;
  for (uint32_t i = 0; i < kStates; ++i) v.DIOSupport[i] = true;
  orv::dml31_ms_output_and_dsc(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_TRUE(v.DIOSupport[i]) << i;
}

}  // namespace ms31output
