// DCN 3.0 performance calculation, clocks and return bandwidth: the return
// bandwidth of the chosen state and variant, the single-DPP clock, DISPCLK
// and its clock-generator rounding and choice, the DPPCLK dividers and the
// DSC clocks; and the stage order of the whole calculation.
#include "tests/dml3x_perf/perf_rig.h"

namespace perfclocks {

using perfrig::lib_with_planes;

// The maxima are taken in single precision.
double sp(double x) { return static_cast<float>(x); }

// The ideal bandwidth is the smallest of bus width x DCFCLK, DRAM speed x channels x channel
// width, and fabric clock x datapath width; each row makes a different one the smallest. With host
// VM on, the 60 percent share replaces the 80: the last row gives 100 x 32 = 3200, then 1920.
TEST(Dml30PerfClocks, return_bandwidth_is_the_smallest_path_times_the_urgent_share) {
  const struct {
    double dcf, dram, fabric;
    bool hostvm;
    double expect_ideal;
  } cases[] = {
      {100, 1e9, 1e9, false, 64 * 100},  // return bus limits
      {1e6, 16000, 1e9, false, 16000.0 * 4 * 2},
      {1e6, 1e9, 100, true, 100.0 * 32},
  };
  for (const auto& c : cases) {
    auto lib = lib_with_planes(1, 148.5);
    orv::dml_vba_vars& v = lib->vba;
    v.VoltageLevel = 2;
    v.maxMpcComb = 1;
    v.ReturnBusWidth = 64;
    v.DCFCLK = c.dcf;
    v.DRAMSpeedPerState[2] = c.dram;
    v.NumberOfChannels = 4;
    v.DRAMChannelWidth = 2;
    v.FabricClockPerState[2] = c.fabric;
    v.FabricDatapathToDCNDataReturn = 32;
    v.HostVMEnable = c.hostvm;
    v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly = 80;
    v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData = 60;
    // A marker in variant 0: maxMpcComb is 1, so the stage may write the ideal bandwidth of
    // variant 1 only.
    v.IdealSDPPortBandwidthPerState[2][0] = -1;
    orv::dml30_perf_clocks(lib.get());
    EXPECT_DOUBLE_EQ(v.IdealSDPPortBandwidthPerState[2][1], sp(c.expect_ideal)) << c.dcf;
    EXPECT_EQ(v.IdealSDPPortBandwidthPerState[2][0], -1);  // other variant untouched
    EXPECT_DOUBLE_EQ(v.ReturnBW, sp(c.expect_ideal) * (c.hostvm ? 60 : 80) / 100);
  }
}

// VoltageLevel is one past the last valid index here, so the stage has to fall back to the last
// state for both its reads and its write. The DRAM and fabric paths are set huge in that state,
// which leaves the bus: 64 x 100 = 6400.
TEST(Dml30PerfClocks, return_bandwidth_of_a_level_past_the_states_stays_in_the_record) {
  auto lib = lib_with_planes(1, 148.5);
  orv::dml_vba_vars& v = lib->vba;
  v.VoltageLevel = orv::DML_MAX_STATES;  // no state supported the configuration
  v.ReturnBusWidth = 64;
  v.DCFCLK = 100;
  v.DRAMSpeedPerState[orv::DML_MAX_STATES - 1] = 1e9;
  v.NumberOfChannels = v.DRAMChannelWidth = 1;
  v.FabricClockPerState[orv::DML_MAX_STATES - 1] = 1e9;
  v.FabricDatapathToDCNDataReturn = 1;
  orv::dml30_perf_clocks(lib.get());
  EXPECT_DOUBLE_EQ(v.IdealSDPPortBandwidthPerState[orv::DML_MAX_STATES - 1][0], 6400);
}

// The factor is the largest of 1, vtaps / 6 x min(1, hratio), and hratio x vratio over the scaler
// throughput; more than 6 taps in either direction then raise it to at least 2. The first row gets
// 8 / 6 = 1.33 from its taps and ends at 2. Formats with a second plane repeat this with the
// chroma values, and the larger result counts.
TEST(Dml30PerfClocks, single_dpp_clock_follows_ratio_taps_and_chroma) {
  const struct {
    int32_t format;
    double hratio, vratio;
    uint32_t htaps, vtaps, vtaps_c;
    double hratio_c, vratio_c;
    double expect;  // in pixel clocks
  } cases[] = {
      {1, 1, 1, 4, 8, 4, 1, 1, 2},         // 8 vertical taps: at least twice
      {1, 1, 1, 8, 4, 4, 1, 1, 2},         // 8 horizontal taps
      {1, 2, 2, 4, 4, 4, 1, 1, 1},         // 2 x 2 / min(4, 8) = 1
      {1, 4, 4, 12, 4, 4, 1, 1, 4},        // 16 / min(4, 4 x 4 / 2)
      {1, 4, 1, 12, 4, 4, 1, 1, 2},        // 4 / min(4, 8) = 1, then the tap rule
      {1, 0.5, 1, 4, 6, 4, 1, 1, 1},       // 0.5 x 6 / 6 < 1
      {4, 1, 1, 4, 4, 4, 2, 3, 1.5},       // chroma 2 x 3 / 4 = 1.5
      {4, 1, 1, 4, 4, 8, 1, 1, 2},         // chroma taps raise it
      {1, 1, 1, 4, 4, 8, 2, 3, 1},         // one-plane format ignores chroma
      {1, 1, 1, 6, 6, 6, 1, 1, 1},         // 6 taps are not raised
      {4, 1, 1, 4, 4, 6, 1, 1, 1},         // nor 6 chroma taps
      {10, 1, 1, 4, 4, 4, 2, 3, 1.5},      // RGBE with alpha has a second plane
  };
  for (const auto& c : cases) {
    auto lib = lib_with_planes(1, 100);
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    v.HRatio[0] = c.hratio;
    v.VRatio[0] = c.vratio;
    v.htaps[0] = c.htaps;
    v.vtaps[0] = c.vtaps;
    v.VTAPsChroma[0] = c.vtaps_c;
    v.HRatioChroma[0] = c.hratio_c;
    v.VRatioChroma[0] = c.vratio_c;
    orv::dml30_perf_clocks(lib.get());
    EXPECT_NEAR(v.DPPCLKUsingSingleDPP[0], 100 * c.expect, 1e-4)
        << c.format << " " << c.hratio << " " << c.vtaps;
    // The chroma inputs are filled in for these rows too, so a zero throughput shows that the
    // format, not the inputs, decides whether chroma counts.
    if (c.format == 1) EXPECT_EQ(v.PSCL_THROUGHPUT_CHROMA[0], 0);
  }
}

// ODM mode 2 divides the pixel clock by four and mode 1 by two: plane 0 needs 2400 / 4 = 600,
// plane 1 needs 1000 / 2 = 500, and the larger one wins. Plane 2 would dominate with 5000 if it
// were counted. Down-spread and ramping then multiply the 600 by 1.005 and 1.01.
TEST(Dml30PerfClocks, dispclk_counts_timing_masters_with_their_odm_share) {
  auto lib = lib_with_planes(3, 2400);
  orv::dml_vba_vars& v = lib->vba;
  v.ODMCombineEnabled[0] = 2;
  v.PixelClock[1] = 1000;
  v.ODMCombineEnabled[1] = 1;
  v.BlendingAndTiming[2] = 0;  // shares plane 0's timing: never counted
  v.PixelClock[2] = 5000;
  v.DISPCLKDPPCLKDSCCLKDownSpreading = 0.5;
  v.DISPCLKRampingMargin = 1;
  v.MaxDispclk[0] = 5000;
  orv::dml30_perf_clocks(lib.get());
  EXPECT_DOUBLE_EQ(v.DISPCLKWithRamping, sp(600 * 1.005 * 1.01));
  EXPECT_DOUBLE_EQ(v.DISPCLKWithoutRamping, sp(600 * 1.005));
  // 14600 / floor(14600 / 609.03) = 14600 / 23.
  EXPECT_NEAR(v.DISPCLK_calculated, 14600.0 / 23, 1e-3);
  EXPECT_EQ(v.DISPCLK, v.DISPCLK_calculated);
}

// Clocks are 14600 (four times the 3650 MHz VCO) over a whole divider. The choice runs in order:
// the clock without ramping if its step is above the rounded maximum, else the maximum if the step
// with ramping is above it, else the step with ramping. In the second row 660 rounds to 663.6,
// above 634.8, while 608.3 without ramping still fits, so the maximum is taken.
TEST(Dml30PerfClocks, dispclk_rounds_up_to_a_step_and_stays_under_the_rounded_maximum) {
  const struct {
    double pixel, ramp_pct, max_dispclk, expect;
  } cases[] = {
      {600, 0, 1200, 14600.0 / 24},   // 608.33: rounded up
      {600, 10, 640, 14600.0 / 23},   // with ramping above the 634.8 maximum: the maximum
      {640, 10, 640, 14600.0 / 22},   // without ramping above it: that clock
      {600, 10, 700, 14600.0 / 22},   // 660 fits under 695.2: with ramping
  };
  for (const auto& c : cases) {
    auto lib = lib_with_planes(1, c.pixel);
    orv::dml_vba_vars& v = lib->vba;
    v.DISPCLKRampingMargin = c.ramp_pct;
    v.MaxDispclk[0] = c.max_dispclk;
    orv::dml30_perf_clocks(lib.get());
    EXPECT_NEAR(v.DISPCLK_calculated, c.expect, 1e-3) << c.pixel << " " << c.max_dispclk;
    // The maximum takes the next larger divider, so it rounds down and never passes the given
    // limit: 640 becomes 14600 / 23 = 634.8.
    EXPECT_NEAR(v.MaxDispclkRoundedToDFSGranularity,
                14600.0 / std::ceil(14600.0 / c.max_dispclk), 1e-3);
  }
}

TEST(Dml30PerfClocks, dispclk_reads_the_last_state_maximum_and_the_writeback_clock) {
  auto lib = lib_with_planes(1, 100);
  orv::dml_vba_vars& v = lib->vba;
  lib->soc.num_states = 3;
  v.MaxDispclk[0] = 50;  // not the last state
  v.MaxDispclk[2] = 1200;
  v.WritebackEnable[0] = true;
  v.WritebackPixelFormat[0] = 0;
  v.WritebackHRatio[0] = v.WritebackVRatio[0] = 1;
  v.WritebackLumaHTaps[0] = v.WritebackLumaVTaps[0] = 1;
  v.WritebackSourceWidth[0] = 1920;
  v.WritebackDestinationWidth[0] = 1920;
  v.WritebackLineBufferSize = 189000;
  orv::dml30_perf_clocks(lib.get());
  const double wb = orv::dml30_calculate_writeback_dispclk(0, 100, 1, 1, 1, 1, 1920, 1920, 2200,
                                                          189000);
  EXPECT_DOUBLE_EQ(v.WritebackDISPCLK, sp(wb));
  EXPECT_DOUBLE_EQ(v.DISPCLKWithoutRamping, sp(std::fmax(100, wb)));
  // 14600 / 1200 = 12.2, so the divider is 13 and the maximum 1123.1. Reading state 0 instead
  // would give a divider of exactly 292 and a maximum of 50.
  EXPECT_NEAR(v.MaxDispclkRoundedToDFSGranularity, 14600.0 / 13, 1e-3);
  EXPECT_GT(v.DISPCLK_calculated, 50);
}

// The global clock is the largest per-DPP need, rounded up to a step: 300 becomes 14600 / 48 =
// 304.17. Each plane then takes the next higher 1/255 of it: 150 x 255 / 304.17 = 125.75 gives
// step 126, and 300 gives 251.5, hence 252.
TEST(Dml30PerfClocks, dpp_clocks_are_steps_of_the_rounded_global_clock) {
  auto lib = lib_with_planes(3, 300);
  orv::dml_vba_vars& v = lib->vba;
  v.PixelClock[1] = 150;
  v.PixelClock[2] = 600;
  v.DPPPerPlane[2] = 2;  // 600 over two DPPs: 300 each
  orv::dml30_perf_clocks(lib.get());
  const double global = 14600.0 / 48;
  EXPECT_NEAR(v.GlobalDPPCLK, global, 1e-3);
  EXPECT_NEAR(v.DPPCLK_calculated[0], global * 252 / 255, 1e-3);
  EXPECT_NEAR(v.DPPCLK_calculated[1], global * 126 / 255, 1e-3);
  EXPECT_NEAR(v.DPPCLK_calculated[2], global * 252 / 255, 1e-3);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(v.DPPCLK[k], v.DPPCLK_calculated[k]);
}

// The two clocks apply the 2 percent differently: DPPCLK is multiplied by 1.02, while DSCCLK is
// divided by 0.98. That makes 204.08 rather than 204, which the tight tolerance tells apart. The
// DSC clock starts from the back-end pixel clock of 600, not from the 300 of PixelClock.
TEST(Dml30PerfClocks, down_spread_raises_dppclk_and_dscclk) {
  auto lib = lib_with_planes(1, 300);
  orv::dml_vba_vars& v = lib->vba;
  v.DISPCLKDPPCLKVCOSpeed = 0;  // no steps: the bare values show
  v.DISPCLKDPPCLKDSCCLKDownSpreading = 2;
  v.DSCEnabled[0] = true;
  v.PixelClockBackEnd[0] = 600;
  dmlfix::on_machine([&] { orv::dml30_perf_clocks(lib.get()); });
  EXPECT_NEAR(v.DPPCLK_calculated[0], 300 * 1.02, 1e-6);
  EXPECT_NEAR(v.DSCCLK_calculated[0], 600 / 3.0 / 0.98, 1e-9);
}

// The back-end clock is divided by 3, 6 or 12 for ODM modes 0, 1 and 2, and again by the format
// factor, which is 2 for output formats 1 and 2. The fifth row gives 1200 / 12 / 2 = 50.
TEST(Dml30PerfClocks, dsc_clock_per_stream_odm_and_output_format) {
  const struct {
    uint32_t odm;
    int32_t format;
    uint32_t factor;
    double divider;
  } cases[] = {{0, 0, 1, 3}, {1, 0, 1, 6}, {2, 0, 1, 12}, {0, 1, 2, 3}, {2, 2, 2, 12}, {0, 3, 1, 3}};
  for (const auto& c : cases) {
    auto lib = lib_with_planes(2, 1200);
    orv::dml_vba_vars& v = lib->vba;
    v.ODMCombineEnabled[0] = c.odm;
    v.OutputFormat[0] = c.format;
    v.DSCEnabled[0] = true;
    v.DSCEnabled[1] = true;
    v.BlendingAndTiming[1] = 0;  // not a timing master: no DSC clock
    v.DSCCLK_calculated[1] = 77;
    orv::dml30_perf_clocks(lib.get());
    EXPECT_EQ(v.DSCFormatFactor, c.factor) << c.format;
    EXPECT_DOUBLE_EQ(v.DSCCLK_calculated[0], 1200 / c.divider / c.factor) << c.odm;
    EXPECT_EQ(v.DSCCLK_calculated[1], 0);
  }
  auto lib = lib_with_planes(1, 1200);
  lib->vba.DSCCLK_calculated[0] = 77;
  orv::dml30_perf_clocks(lib.get());
  EXPECT_EQ(lib->vba.DSCCLK_calculated[0], 0);  // DSC off
}

TEST(Dml30PerfClocks, missing_vco_warns_once_and_keeps_the_clocks_unrounded) {
  // The threadsafe style starts the test binary anew for the child. A plain fork would inherit the
  // state of this process, where an earlier test with a zero VCO may already have used up the
  // one-time warning.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    for (int i = 0; i < 2; ++i) {
      auto lib = lib_with_planes(1, 300);
      lib->vba.DISPCLKDPPCLKVCOSpeed = 0;
      orv::dml30_perf_clocks(lib.get());
    }
  };
  // The exit code is the number of warnings, so 1 means that the second run, on a new instance,
  // stayed silent.
  EXPECT_EXIT(perfrig::count_warnings_in_child(run, "dcn30/display_mode_vba_30:2051"),
              testing::ExitedWithCode(1), "");
  auto lib = lib_with_planes(2, 300);
  orv::dml_vba_vars& v = lib->vba;
  v.DISPCLKDPPCLKVCOSpeed = 0;
  v.PixelClock[1] = 150;
  // The need per DPP is a division by this count, so zero has to be handled apart, and the clock
  // comes out as 0.
  v.DPPPerPlane[1] = 0;  // a plane without DPPs needs no DPP clock
  dmlfix::on_machine([&] { orv::dml30_perf_clocks(lib.get()); });
  EXPECT_DOUBLE_EQ(v.DISPCLK_calculated, 300);
  EXPECT_DOUBLE_EQ(v.MaxDispclkRoundedToDFSGranularity, 1200);
  EXPECT_DOUBLE_EQ(v.GlobalDPPCLK, 300);
  EXPECT_DOUBLE_EQ(v.DPPCLK[0], 300);
  EXPECT_EQ(v.DPPCLK[1], 0);
}

// Plane 1 would change the results if it were counted: its writeback would give a nonzero
// WritebackDISPCLK, and its preset single-DPP clock of 5000 would push the global DPP clock far
// above 304.17. The 5s are markers that a write to the inactive plane would replace.
TEST(Dml30PerfClocks, planes_past_the_active_count_are_left_alone) {
  auto lib = lib_with_planes(2, 300);
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = 1;  // plane 1 is set up but not active
  v.PixelClock[1] = 1000;
  v.WritebackEnable[1] = true;
  v.WritebackHRatio[1] = v.WritebackVRatio[1] = 1;
  v.WritebackLumaHTaps[1] = v.WritebackLumaVTaps[1] = 1;
  v.WritebackSourceWidth[1] = 1920;
  v.WritebackDestinationWidth[1] = 1920;
  v.WritebackLineBufferSize = 189000;
  v.DSCEnabled[1] = true;
  v.DPPCLK[1] = 5;
  v.DSCCLK_calculated[1] = 5;
  v.DPPCLKUsingSingleDPP[1] = 5000;
  orv::dml30_perf_clocks(lib.get());
  EXPECT_EQ(v.WritebackDISPCLK, 0);
  EXPECT_NEAR(v.GlobalDPPCLK, 14600.0 / 48, 1e-3);
  EXPECT_EQ(v.DPPCLK[1], 5);
  EXPECT_EQ(v.DSCCLK_calculated[1], 5);
}

// The preset clocks of 1 must be gone after the whole calculation, and the results of the clock
// stage must still stand once the later stages have run.
TEST(Dml30PerfClocks, performance_calculation_replaces_the_input_clocks) {
  auto lib = lib_with_planes(1, 600);
  orv::dml_vba_vars& v = lib->vba;
  v.DISPCLK = 1;
  v.DPPCLK[0] = 1;
  // On a machine: the later stages may warn about this hand-filled plane.
  dmlfix::on_machine([&] { orv::dml30_calculate_performance(lib.get()); });
  EXPECT_NEAR(v.DISPCLK, 14600.0 / 24, 1e-3);
  // 600 is the 251.5th 1/255 step of 608.33: the next step is 252.
  EXPECT_NEAR(v.DPPCLK[0], 14600.0 / 24 * 252 / 255, 1e-3);
}

}  // namespace perfclocks
