// DCN 3.0 mode support, clocks and pipes: scaler throughput and swath
// limits per plane, then per state and variant the ODM combine, the MPC
// split, spare pipes, the fallback when the pipes run out, and the DISPCLK
// and DPPCLK checks.  Ziza 10 states round their DISPCLK down to the
// 15400 MHz divider steps: state 0 allows 15400 / 31 = 496.8 MHz, state 1
// 641.7 MHz, state 4 (the last) 1283.3 MHz.
#include "tests/dml30_ms/ms_rig.h"

namespace msclocks {

using msrig::kStates;

// Both margins are stored in percent and become factors here: 0.5 percent gives 1.005, which turns
// 1280 MHz into 1286.4 MHz. DISPCLK expectations multiply by both factors, DPPCLK expectations by
// the spreading alone.
double spread(const orv::dml_vba_vars& v) { return 1 + v.DISPCLKDPPCLKDSCCLKDownSpreading / 100; }
double ramp(const orv::dml_vba_vars& v) { return 1 + v.DISPCLKRampingMargin / 100; }
// The required DISPCLK is a maximum, taken in single precision.
double sp(double x) { return static_cast<float>(x); }

// State 0 cannot carry 594 MHz plus margins on one pipe, so two ODM halves of 297 MHz each are
// expected there. From state 1 up the whole clock fits and ODM stays off.
TEST(Dml30MsClocks, uhd_plane_needs_odm_only_where_dispclk_is_short) {
  auto lib = msrig::validated({dmlfix::pipe_2160p60()});
  const orv::dml_vba_vars& v = lib->vba;
  const double d = spread(v), r = ramp(v);
  // Guards the premise of the test: with margins small enough for one pipe to fit 496.8 MHz, the
  // ODM expectations below would no longer follow.
  ASSERT_GT(594 * d * r, 496.8);
  for (uint32_t j = 0; j < 2; ++j) {
    // The two DPPs come from the ODM halves, not from an MPC split, so the split flag stays false
    // in both variants.
    EXPECT_EQ(v.NoOfDPP[0][j][0], 2u);
    EXPECT_FALSE(v.MPCCombine[0][j][0]);
    EXPECT_EQ(v.RequiredDISPCLK[0][j], sp(594 / 2.0 * d * r));
    EXPECT_DOUBLE_EQ(v.RequiredDPPCLK[0][j][0], d * v.MinDPPCLKUsingSingleDPP[0] / 2);
  }
  EXPECT_EQ(v.ODMCombineEnablePerState[0][0], 1u);
  for (uint32_t i = 1; i < kStates; ++i) EXPECT_EQ(v.ODMCombineEnablePerState[i][0], 0u) << i;
  EXPECT_EQ(v.RequiredDISPCLK[1][0], sp(594 * d * r));
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[0][0]);
}

TEST(Dml30MsClocks, odm_policy_overrides_the_clock_choice) {
  // At 148.5 MHz the plane fits one pipe in state 2, so policies 0 and 4, which leave the choice
  // to the clock, give the same result as policy 1. Policies 2 and 3 force 2:1 and 4:1, which
  // divide both clocks by 2 and 4.
  const struct {
    int32_t policy;
    uint32_t odm, dpp;
    double divider;
  } cases[] = {{1, 0, 1, 1}, {2, 1, 2, 2}, {3, 2, 4, 4}, {0, 0, 1, 1}, {4, 0, 1, 1}};
  for (const auto& c : cases) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ODMCombinePolicy = c.policy;
    // Only this stage is run after the override. It recomputes MinDPPCLKUsingSingleDPP as well, so
    // the expectations read that value after the call.
    orv::dml30_ms_clocks_and_pipes(lib.get());
    SCOPED_TRACE(c.policy);
    EXPECT_EQ(v.ODMCombineEnablePerState[2][0], c.odm);
    EXPECT_EQ(v.NoOfDPP[2][0][0], c.dpp);
    EXPECT_EQ(v.RequiredDISPCLK[2][0], sp(148.5 / c.divider * spread(v) * ramp(v)));
    EXPECT_DOUBLE_EQ(v.RequiredDPPCLK[2][0][0],
                     spread(v) * v.MinDPPCLKUsingSingleDPP[0] / c.divider);
  }
}

// A 100 MHz plane never needs ODM for its clock; width limits force it.
TEST(Dml30MsClocks, wide_dsc_and_420_streams_are_combined) {
  // One pipe takes up to 5184 pixels with DSC and 4096 in 4:2:0. The upper thresholds follow
  // whole-number halves: 10369 / 2 = 5184 still fits two pipes, while 10370 / 2 = 5185 needs four;
  // likewise 8193 / 2 = 4096 fits and 8194 / 2 = 4097 does not. Without DSC or 4:2:0 no width here
  // forces a combine.
  const struct {
    const char* what;
    bool dsc;
    int32_t format;
    uint32_t hactive, odm;
  } cases[] = {
      {"DSC 5120", true, orv::DML_OUTPUT_444, 5120, 0},
      {"DSC 5184", true, orv::DML_OUTPUT_444, 5184, 0},
      {"DSC 5185", true, orv::DML_OUTPUT_444, 5185, 1},
      {"DSC 10369", true, orv::DML_OUTPUT_444, 10369, 1},
      {"DSC 10370", true, orv::DML_OUTPUT_444, 10370, 2},
      {"no DSC 10370", false, orv::DML_OUTPUT_444, 10370, 0},
      {"4:2:0 4096", false, orv::DML_OUTPUT_420, 4096, 0},
      {"4:2:0 4097", false, orv::DML_OUTPUT_420, 4097, 1},
      {"4:2:0 8193", false, orv::DML_OUTPUT_420, 8193, 1},
      {"4:2:0 8194", false, orv::DML_OUTPUT_420, 8194, 2},
      {"4:2:2 8194", false, orv::DML_OUTPUT_N422, 8194, 0},
      {"DSC 4:2:0 6000", true, orv::DML_OUTPUT_420, 6000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.PixelClock[0] = 100;
    v.DSCEnabled[0] = c.dsc;
    v.OutputFormat[0] = c.format;
    v.HActive[0] = c.hactive;
    orv::dml30_ms_clocks_and_pipes(lib.get());
    EXPECT_EQ(v.ODMCombineEnablePerState[0][0], c.odm);
    // The enable value is a code and not the divisor: 1 means two pipes, 2 means four.
    const double div = c.odm == 2 ? 4 : c.odm == 1 ? 2 : 1;
    EXPECT_EQ(v.RequiredDISPCLK[0][0], sp(100 / div * spread(v) * ramp(v)));
  }
}

// Three 1080p planes on their own timings; the read bandwidths are set to
// rank them.
std::unique_ptr<orv::display_mode_lib> planes(uint32_t n) {
  // The planes start out identical, so the bandwidths a test writes afterwards are what ranks
  // them.
  std::vector<orv::dml_pipe_params> p(n, dmlfix::pipe_1080p60());
  return msrig::validated(msrig::own_timings(p));
}

TEST(Dml30MsClocks, spare_pipes_go_to_the_largest_bandwidth_first) {
  // With four pipes, two planes leave two spare, one for each plane; three planes leave a single
  // spare, which goes to the highest bandwidth, or to the lower index on a tie. A `when` of 3
  // turns splitting off and leaves the spare idle.
  const struct {
    const char* what;
    uint32_t n;
    double bw[3];
    int32_t when;
    uint32_t dpp[3];
  } cases[] = {
      {"two planes both split", 2, {100, 200, 0}, 0, {2, 2, 0}},
      {"three planes, the largest", 3, {100, 300, 200}, 0, {1, 2, 1}},
      {"three planes, a tie takes the first", 3, {300, 100, 300}, 0, {2, 1, 1}},
      {"never split", 3, {100, 300, 200}, 3, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = planes(c.n);
    orv::dml_vba_vars& v = lib->vba;
    v.MaxNumDPP = 4;
    v.WhenToDoMPCCombine = c.when;
    for (uint32_t k = 0; k < c.n; ++k) {
      // Chroma is cleared so that the table's luma figure is the plane's whole read bandwidth.
      v.ReadBandwidthLuma[k] = c.bw[k];
      v.ReadBandwidthChroma[k] = 0;
    }
    orv::dml30_ms_clocks_and_pipes(lib.get());
    uint32_t total = 0;
    for (uint32_t k = 0; k < c.n; ++k) {
      // Variant 0 keeps one DPP per plane; spare pipes are handed out in variant 1.
      EXPECT_EQ(v.NoOfDPP[1][0][k], 1u) << k;
      EXPECT_EQ(v.NoOfDPP[1][1][k], c.dpp[k]) << k;
      EXPECT_EQ(v.MPCCombine[1][1][k], c.dpp[k] == 2) << k;
      if (c.dpp[k] == 2)
        EXPECT_DOUBLE_EQ(v.RequiredDPPCLK[1][1][k], spread(v) * v.MinDPPCLKUsingSingleDPP[k] / 2);
      total += c.dpp[k];
    }
    EXPECT_EQ(v.TotalNumberOfActiveDPP[1][1], total);
    EXPECT_EQ(v.TotalNumberOfActiveDPP[1][0], c.n);
    EXPECT_EQ(v.TotalNumberOfSingleDPPPlanes[1][0], c.n);
    // Using exactly four of four pipes still counts as available.
    EXPECT_TRUE(v.TotalAvailablePipesSupport[1][1]);
  }
}

TEST(Dml30MsClocks, too_many_pipes_fall_back_to_no_odm) {
  auto lib = planes(3);
  orv::dml_vba_vars& v = lib->vba;
  v.MaxNumDPP = 4;
  v.ODMCombinePolicy = 2;  // 2:1 everywhere: six DPPs
  orv::dml30_ms_clocks_and_pipes(lib.get());
  const double d = spread(v), r = ramp(v);
  // Every state falls back, although the policy asks for 2:1. Both variants then expect one DPP
  // per plane, so the fourth pipe stays idle.
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      // The tens digit is the state and the units digit the variant: 41 is state 4, variant 1.
      SCOPED_TRACE(i * 10 + j);
      EXPECT_EQ(v.TotalNumberOfActiveDPP[i][j], 3u);
      EXPECT_TRUE(v.TotalAvailablePipesSupport[i][j]);
      for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(v.ODMCombineEnablePerState[i][k], 0u);
        EXPECT_EQ(v.NoOfDPP[i][j][k], 1u);
        EXPECT_DOUBLE_EQ(v.RequiredDPPCLK[i][j][k], d * v.MinDPPCLKUsingSingleDPP[k]);
      }
      // the last state runs without the ramping margin
      EXPECT_EQ(v.RequiredDISPCLK[i][j], sp(i == kStates - 1 ? 148.5 * d : 148.5 * d * r));
    }
  }

  // Five planes do not fit four pipes even without ODM.
  auto five = planes(5);
  // The count still reports all five DPPs; the shortage shows in the support flag of both
  // variants.
  five->vba.MaxNumDPP = 4;
  orv::dml30_ms_clocks_and_pipes(five.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(five->vba.TotalNumberOfActiveDPP[i][1], 5u);
    EXPECT_FALSE(five->vba.TotalAvailablePipesSupport[i][0]);
    EXPECT_FALSE(five->vba.TotalAvailablePipesSupport[i][1]);
  }
}

TEST(Dml30MsClocks, the_last_state_drops_the_ramping_margin_at_its_limit) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // Holds the plane to one pipe; otherwise ODM could halve the clock and keep it away from the
  // limit.
  v.ODMCombinePolicy = 1;
  v.PixelClock[0] = 1280;
  orv::dml30_ms_clocks_and_pipes(lib.get());
  const double d = spread(v), r = ramp(v);
  // Dropping the margin does not by itself make the state pass: the reduced figure is stored and
  // still fails the check below.
  EXPECT_EQ(v.RequiredDISPCLK[4][0], sp(1280 * d));  // at least the state's maximum
  EXPECT_EQ(v.RequiredDISPCLK[3][0], sp(1280 * d * r));  // not the last state's maxima
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[4][0]);             // 1286.4 > 1283.3

  v.PixelClock[0] = 1200;  // 1212 < 1284: the margin stays
  orv::dml30_ms_clocks_and_pipes(lib.get());
  EXPECT_EQ(v.RequiredDISPCLK[4][0], sp(1200 * d * r));
}

TEST(Dml30MsClocks, dppclk_and_writeback_clock_checks) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  orv::dml30_ms_clocks_and_pipes(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[i][0]);

  // A writeback needing 600 MHz: states 0 (496.8) fails, state 1 (641.7) passes.
  v.WritebackRequiredDISPCLK = 600;
  orv::dml30_ms_clocks_and_pipes(lib.get());
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[1][0]);
  // The writeback clock acts as a floor on DISPCLK and takes no margins of its own: 600 exceeds
  // 148.5 MHz with its margins and is used as it stands.
  EXPECT_EQ(v.RequiredDISPCLK[1][1], sp(600));

  // A plane whose DPPCLK fits only when split: 149.2 MHz, 74.6 MHz split.
  v.WritebackRequiredDISPCLK = 0;
  // The index is the state, so state 1 keeps its own limit and still passes at the end of this
  // test.
  v.MaxDppclk[0] = 100;
  orv::dml30_ms_clocks_and_pipes(lib.get());
  // Variant 0 does split when one DPP misses the clock limit, even though it hands out no spare
  // pipes for bandwidth.
  EXPECT_EQ(v.NoOfDPP[0][0][0], 2u);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[0][0]);

  // ... and one that does not fit even when split.
  v.MaxDppclk[0] = 60;  // 149.2 MHz, 74.6 when split
  orv::dml30_ms_clocks_and_pipes(lib.get());
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_EQ(v.NoOfDPP[0][0][0], 2u);  // split for the clock
  EXPECT_TRUE(v.MPCCombine[0][0][0]);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[1][0]);
}

TEST(Dml30MsClocks, single_dpp_clock_from_ratios_and_taps) {
  // The factor multiplies the 148.5 MHz pixel clock. Six taps still run at the pixel clock; a
  // seventh, horizontal or vertical, luma or chroma, doubles it instead of raising it by 7 / 6.
  const struct {
    const char* what;
    int32_t format;
    double hratio, vratio;
    uint32_t htaps, vtaps, htaps_c, vtaps_c;
    double factor;
  } cases[] = {
      {"unscaled", 1, 1, 1, 1, 1, 1, 1, 1},
      {"6 vertical taps", 1, 1, 1, 1, 6, 1, 1, 1},
      {"7 vertical taps", 1, 1, 1, 1, 7, 1, 1, 2},
      {"7 horizontal taps", 1, 1, 1, 7, 1, 1, 1, 2},
      // 4 x 2 over min(4, 2 x 4) pixels a clock
      {"downscale 4 x 2", 1, 4, 2, 4, 4, 1, 1, 2},
      // 8 taps take two passes: 2 x 3 / min(4, 2 x 3 / 2) = 2
      {"downscale 3 with 8 taps", 1, 3, 1, 8, 4, 1, 1, 2},
      {"4:2:0 chroma 7 taps", 3, 1, 1, 1, 1, 7, 1, 2},
      {"4:2:0 chroma 7 vertical taps", 3, 1, 1, 1, 1, 1, 7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    // The chroma byte count must change together with the format, since a format 1 plane has no
    // chroma to fetch.
    v.BytePerPixelC[0] = c.format == 3 ? 2 : 0;
    v.HRatio[0] = c.hratio;
    v.VRatio[0] = c.vratio;
    v.htaps[0] = c.htaps;
    v.vtaps[0] = c.vtaps;
    v.HRatioChroma[0] = 1;
    v.VRatioChroma[0] = 1;
    v.HTAPsChroma[0] = c.htaps_c;
    v.VTAPsChroma[0] = c.vtaps_c;
    orv::dml30_ms_clocks_and_pipes(lib.get());
    EXPECT_DOUBLE_EQ(v.MinDPPCLKUsingSingleDPP[0], 148.5 * c.factor);
    // A plane without chroma reports a chroma throughput of 0.
    EXPECT_EQ(v.PSCL_FACTOR_CHROMA[0], c.format == 3 ? 2 : 0);
  }
}

TEST(Dml30MsClocks, swath_width_limits_of_hardware_and_line_buffer) {
  // The limit is the smaller of the hardware's and the line buffer's width. Tiling lowers 8192 to
  // 5760, a vertical scan halves that only for 4:2:0, and 4:2:0 chroma gets half the luma width.
  const struct {
    const char* what;
    int32_t format, tiling, scan;
    uint32_t vtaps;
    double vratio;
    double luma, chroma;  // 0: the line buffer's value
  } cases[] = {
      {"linear", 1, 0, 0, 1, 1, 8192, 8192},
      {"tiled", 1, 9, 0, 1, 1, 5760, 5760},
      {"tiled vertical", 1, 9, 1, 1, 1, 5760, 5760},
      {"4:2:0 tiled", 3, 9, 0, 1, 1, 5760, 2880},
      {"4:2:0 tiled vertical", 3, 9, 1, 1, 1, 2880, 1440},
      {"4:2:0 linear", 3, 0, 0, 1, 1, 8192, 4096},
      {"4 taps", 1, 9, 0, 4, 1, 0, 0},
      {"4 taps at ratio 3", 1, 9, 0, 4, 3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = c.format;
    v.BytePerPixelC[0] = c.format == 3 ? 2 : 0;
    v.SurfaceTiling[0] = c.tiling;
    v.SourceScan[0] = c.scan;
    v.vtaps[0] = c.vtaps;
    v.VTAPsChroma[0] = 1;
    v.VRatio[0] = c.vratio;
    v.HRatioChroma[0] = 1;
    v.VRatioChroma[0] = 1;
    orv::dml30_ms_clocks_and_pipes(lib.get());
    const double lb = static_cast<double>(v.LineBufferSize) / v.LBBitPerPixel[0];
    // Each tap needs a buffered line, and a ratio above 2 adds its excess: 4 taps at ratio 3
    // divide the buffer by 4 + 1 = 5, at ratio 1 by 4.
    const double lb_luma = lb / (c.vtaps + (c.vratio > 2 ? c.vratio - 2 : 0));
    // With one tap the buffer must exceed the widest hardware limit, or the hardware rows would
    // measure the buffer instead.
    ASSERT_GT(lb, 8192);
    EXPECT_FLOAT_EQ(v.MaximumSwathWidthLuma[0], c.luma ? c.luma : lb_luma);
    // For format 1 the chroma column merely switches this check on, because the expected width is
    // 0; the two line-buffer rows skip it.
    if (c.chroma) EXPECT_FLOAT_EQ(v.MaximumSwathWidthChroma[0], c.format == 3 ? c.chroma : 0);
  }
}

}  // namespace msclocks
