// DCN 3.x performance calculation, prefetch and immediate-flip iteration:
// the VStartup it settles on and the VUpdate/VReady timing of a plane, the
// cursor and read bandwidths of a pass, the immediate-flip totals, the
// conditions that end the search (success, flip required, the largest
// VStartup, a failing configuration) and the DCN 3.1 differences.
#include "tests/dml3x_perf2/prefetch_rig.h"

namespace pfprefetch {

using orv::DML_PROJECT_DCN30;
using orv::DML_PROJECT_DCN31;

constexpr const char* kWarn30 = "dcn30/display_mode_vba_30:2805";
constexpr const char* kWarn31 = "dcn31/display_mode_vba_31:2978";

TEST(Dml3xPerfPrefetch, one_plane_fits_at_the_first_vstartup_with_hand_computed_timing) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  const auto lines = pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_FALSE(pfrig::warned_at(lines, kWarn30));

  // First try 13 lines; the variable is left one above it.
  EXPECT_EQ(v.VStartupLines, 14u);
  EXPECT_EQ(v.VStartup[0], 13u);
  EXPECT_TRUE(v.PrefetchModeSupported);
  EXPECT_FALSE(v.ImmediateFlipSupported);  // none asked for

  // Repeaters 8 x (2/400 + 3/600) = 0.08 us; VUpdate width (14/100 + 12/400
  // + 0.08) x 148.5; VReady max(150/400, 0.08 + 20/100 + 10/400) x 148.5.
  EXPECT_EQ(v.VUpdateOffsetPix[0], 550u);  // 2200 / 4
  EXPECT_NEAR(v.VUpdateWidthPix[0], 0.25 * 148.5, 1e-6);
  EXPECT_NEAR(v.VReadyOffsetPix[0], 0.375 * 148.5, 1e-4);

  // One 256-pixel 32-bpp cursor: 1024 bytes per 2200/148.5 us line.
  const double line = 2200 / 148.5;
  EXPECT_NEAR(v.cursor_bw[0], 1024 / line, 1e-9);
  EXPECT_NEAR(v.cursor_bw_pre[0], 1024 / line * v.VRatioPrefetchY[0], 1e-9);

  // Without VM or DCC the plane's share is the larger of its active read
  // (1920 x 4 bytes per line, plus the cursor) and its prefetch.
  ASSERT_EQ(v.meta_row_bw[0] + v.dpte_row_bw[0], 0);
  const double active = 1920 * 4 / line + 1024 / line;
  const double prefetch = v.RequiredPrefetchPixDataBWLuma[0] + v.cursor_bw_pre[0];
  EXPECT_NEAR(v.FractionOfUrgentBandwidth * v.ReturnBW, std::max(active, prefetch), 0.1);
  EXPECT_GT(v.PrefetchBandwidth[0], 0);
  EXPECT_GE(v.DestinationLinesForPrefetch[0], 2);
}

TEST(Dml3xPerfPrefetch, a_plane_on_another_timing_uses_its_masters_clock_and_line) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    SCOPED_TRACE(static_cast<int>(project));
    auto lib = pfrig::lib_with(2, project);
    orv::dml_vba_vars& v = lib->vba;
    v.BlendingAndTiming[1] = 0;
    v.HTotal[0] = 2400;
    v.PixelClock[0] = 160;
    v.DPPCLK[1] = 800;
    v.MaxVStartupLines[0] = 0;  // the master's limit is taken from plane 1
    v.MaxVStartupLines[1] = 30;
    v.MaximumMaxVStartupLines = 30;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    if (project == DML_PROJECT_DCN30) {
      EXPECT_EQ(v.VUpdateOffsetPix[1], 600u);  // 2400 / 4
      // (14/100 + 12/800 + 8 x (2/800 + 3/600)) x 160
      EXPECT_NEAR(v.VUpdateWidthPix[1], 0.215 * 160, 1e-6);
      EXPECT_EQ(v.MaxVStartupLines[0], 30u);
      EXPECT_EQ(v.VStartup[1], v.VStartupLines - 1);
    } else {
      // The DCN 3.1 schedule places VUpdate on the plane's own timing in
      // whole pixels, and VStartup looks at the plane's own limit only.
      EXPECT_EQ(v.VUpdateOffsetPix[1], 550u);
      EXPECT_EQ(v.VUpdateWidthPix[1], std::ceil(0.215 * 148.5));
      EXPECT_EQ(v.MaxVStartupLines[0], 0u);
    }
  }
}

// A follower hands its limit to a master without one, never over one.
TEST(Dml3xPerfPrefetch, a_follower_keeps_its_masters_own_vstartup_limit) {
  auto lib = pfrig::lib_with(2, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.BlendingAndTiming[1] = 0;
  v.MaxVStartupLines[0] = 20;
  v.MaxVStartupLines[1] = 30;
  v.MaximumMaxVStartupLines = 30;
  v.ReturnBW = 1;  // search to the end
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_EQ(v.VStartupLines, 31u);
  EXPECT_EQ(v.MaxVStartupLines[0], 20u);
  EXPECT_EQ(v.VStartup[0], 20u);
  EXPECT_EQ(v.VStartup[1], 20u);  // the master's limit
}

// Either flag alone fails the prefetch: a schedule without time (three
// lines of VStartup) and dynamic metadata that never fits in the blank.
TEST(Dml3xPerfPrefetch, no_time_for_the_schedule_or_its_metadata_fails_the_prefetch) {
  for (bool metadata : {false, true}) {
    SCOPED_TRACE(metadata);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    if (metadata) {
      v.DynamicMetadataEnable[0] = true;
      v.DynamicMetadataTransmittedBytes[0] = 1000000;  // 417 us at 600 MHz
    } else {
      v.MaxVStartupLines[0] = v.MaximumMaxVStartupLines = 3;
    }
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_EQ(v.ErrorResult[0], !metadata);
    EXPECT_EQ(v.NotEnoughTimeForDynamicMetadata[0], metadata);
    EXPECT_FALSE(v.PrefetchModeSupported);
    EXPECT_EQ(v.VStartupLines, metadata ? 45u : 14u);
  }
}

TEST(Dml3xPerfPrefetch, two_cursors_count_cursor_zero_twice) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfCursors[0] = 2;
  v.CursorWidth[0][1] = 64;
  v.CursorBPP[0][1] = 64;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_NEAR(v.cursor_bw[0], 2 * 1024 / (2200 / 148.5), 1e-9);
}

// What ends the search: per case the VStartup variable it is left at and
// the two verdicts.  The flip lever is mode support's read bandwidth,
// which only the total with flip reads.
TEST(Dml3xPerfPrefetch, search_ends_on_success_or_after_the_largest_vstartup) {
  const struct {
    const char* name;
    orv::dml_project project;
    bool flip_support, hostvm;
    uint32_t requirement0, requirement1;
    bool flip_too_big, bandwidth_too_small;
    uint32_t end;  // VStartupLines left
    bool prefetch, flip, warns;
  } cases[] = {
      {"flip fits", DML_PROJECT_DCN30, true, false, 1, 0, false, false, 14, true, true, false},
      {"flip asked, too big", DML_PROJECT_DCN30, true, false, 0, 0, true, false, 45, false, false, true},
      {"flip required of pipe 0 only", DML_PROJECT_DCN30, false, false, 0, 1, false, false, 14, true, false, false},
      {"host VM needs a flip", DML_PROJECT_DCN30, false, true, 0, 0, false, false, 45, false, false, true},
      {"no return bandwidth", DML_PROJECT_DCN30, false, false, 0, 0, false, true, 45, false, false, true},
      // DCN 3.1 starts at 9 and leaves a failed verdict as computed.
      {"3.1 fits", DML_PROJECT_DCN31, false, false, 0, 0, false, false, 10, true, false, false},
      {"3.1 flip too big", DML_PROJECT_DCN31, true, false, 0, 0, true, false, 45, true, false, true},
      {"3.1 no return bandwidth", DML_PROJECT_DCN31, false, false, 0, 0, false, true, 45, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool dcn31 = c.project == DML_PROJECT_DCN31;
    auto lib = pfrig::lib_with(1, c.project, /*dcc=*/true);
    orv::dml_vba_vars& v = lib->vba;
    ASSERT_EQ(v.MaximumMaxVStartupLines, 44u);
    v.ImmediateFlipSupport = c.flip_support;
    v.HostVMEnable = c.hostvm;
    v.ImmediateFlipRequirement[0] = c.requirement0;
    v.ImmediateFlipRequirement[1] = c.requirement1;
    if (c.flip_too_big) v.ReadBandwidthLuma[0] = 1e9;
    if (c.bandwidth_too_small) v.ReturnBW = 1;
    v.PrefetchAndImmediateFlipSupported = !c.prefetch;
    const auto lines = pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_EQ(v.VStartupLines, c.end);
    EXPECT_EQ(v.VStartup[0], c.end - 1);
    EXPECT_EQ(v.PrefetchModeSupported, c.prefetch);
    EXPECT_EQ(v.ImmediateFlipSupported, c.flip);
    EXPECT_EQ(pfrig::warned_at(lines, dcn31 ? kWarn31 : kWarn30), c.warns);
    EXPECT_FALSE(pfrig::warned_at(lines, dcn31 ? kWarn30 : kWarn31));
    if (dcn31) EXPECT_EQ(v.PrefetchAndImmediateFlipSupported, !c.warns);
  }
}

TEST(Dml3xPerfPrefetch, search_warns_once_per_generation) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    auto first = pfrig::lib_with(1, project);
    auto second = pfrig::lib_with(1, project);
    first->vba.ReturnBW = second->vba.ReturnBW = 1;
    auto run = [&] {
      orv::dml30_perf_prefetch(first.get());
      orv::dml30_perf_prefetch(second.get());
    };
    EXPECT_EXIT(perfrig::count_warnings_in_child(
                    run, project == DML_PROJECT_DCN30 ? kWarn30 : kWarn31),
                testing::ExitedWithCode(1), "");
  }
}

TEST(Dml3xPerfPrefetch, immediate_flip_totals_of_a_dcc_plane) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
  orv::dml_vba_vars& v = lib->vba;
  v.ImmediateFlipSupport = true;
  v.DPPPerPlane[0] = 2;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  ASSERT_TRUE(v.PrefetchModeSupported);
  ASSERT_GT(v.MetaRowByte[0], 0);
  EXPECT_TRUE(v.ImmediateFlipSupported);
  // Every DPP fetches the plane's page-table and row bytes once per flip;
  // the getter reads the same total.
  const uint32_t bytes = static_cast<uint32_t>(
      2 * (v.PDEAndMetaPTEBytesFrame[0] + v.MetaRowByte[0] + v.PixelPTEBytesPerRow[0]));
  EXPECT_EQ(v.TotImmediateFlipBytes, bytes);
  EXPECT_EQ(v.TotalImmediateFlipBytes, bytes);
  // DCC alone: the flip re-fetches the row at the bandwidth left.
  EXPECT_GT(v.final_flip_bw[0], 0);
  EXPECT_GT(v.DestinationLinesToRequestRowInImmediateFlip[0], 0);
  EXPECT_EQ(v.DestinationLinesToRequestVMInImmediateFlip[0], 0);
  const double line = 2200 / 148.5;
  const double active = v.ReadBandwidthPlaneLuma[0] * v.UrgentBurstFactorLuma[0] +
                        v.cursor_bw[0] * v.UrgentBurstFactorCursor[0];
  const double prefetch =
      2 * v.RequiredPrefetchPixDataBWLuma[0] * v.UrgentBurstFactorLumaPre[0] +
      v.cursor_bw_pre[0] * v.UrgentBurstFactorCursorPre[0];
  EXPECT_NEAR(v.BandwidthAvailableForImmediateFlip, v.ReturnBW - std::max(active, prefetch), 0.1);
  // The fraction with flip counts the flip bandwidth on top of the active
  // read without bursts.
  const double no_burst =
      std::max(2 * v.final_flip_bw[0] + 1920 * 4 / line + 1024 / line,
               2 * (v.final_flip_bw[0] + v.RequiredPrefetchPixDataBWLuma[0]) + v.cursor_bw_pre[0]);
  EXPECT_NEAR(v.FractionOfUrgentBandwidthImmediateFlip * v.ReturnBW,
              std::max(no_burst, 2 * v.prefetch_vmrow_bw[0]), 0.1);
  EXPECT_GT(v.FractionOfUrgentBandwidthImmediateFlip, v.FractionOfUrgentBandwidth);
}

TEST(Dml3xPerfPrefetch, a_flip_that_exceeds_the_return_bandwidth_keeps_the_total_with_bursts) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
  orv::dml_vba_vars& v = lib->vba;
  v.ImmediateFlipSupport = true;
  v.ReadBandwidthLuma[0] = 1e9;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_FALSE(v.ImmediateFlipSupported);
  EXPECT_LT(v.total_dcn_read_bw_with_flip, v.ReturnBW);  // the pass's total with bursts
  EXPECT_GT(v.total_dcn_read_bw_with_flip, v.FractionOfUrgentBandwidth * v.ReturnBW);
}

TEST(Dml3xPerfPrefetch, largest_vstartup_below_the_first_try_runs_one_clamped_pass) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    SCOPED_TRACE(static_cast<int>(project));
    auto lib = pfrig::lib_with(1, project);
    orv::dml_vba_vars& v = lib->vba;
    v.MaxVStartupLines[0] = 8;
    v.MaximumMaxVStartupLines = 8;
    v.ReturnBW = 1;  // never fits
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_EQ(v.VStartupLines, project == DML_PROJECT_DCN30 ? 14u : 10u);
    EXPECT_EQ(v.VStartup[0], 8u);
    EXPECT_FALSE(v.PrefetchModeSupported);
  }
}

// A blank shorter than the writeback delay wraps the largest VStartup
// around; the search still stops at the longest blank (45 lines).
TEST(Dml3xPerfPrefetch, a_wrapped_largest_vstartup_stops_at_the_vertical_blank) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.MaxVStartupLines[0] = 0xFFFFFFF0u;
  v.MaximumMaxVStartupLines = 0xFFFFFFF0u;
  v.ReturnBW = 1;
  const auto lines = pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_EQ(v.VStartupLines, 46u);
  EXPECT_TRUE(pfrig::warned_at(lines, kWarn30));
}

TEST(Dml3xPerfPrefetch, dcn31_waits_for_the_plain_dram_latency) {
  const struct {
    orv::dml_project project;
    double wait;  // DRAM clock-change latency the wait takes
  } cases[] = {{DML_PROJECT_DCN30, 404}, {DML_PROJECT_DCN31, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.project));
    auto lib = pfrig::lib_with(1, c.project);
    orv::dml_vba_vars& v = lib->vba;
    v.PrefetchMode[v.VoltageLevel][v.maxMpcComb] = 0;
    v.FinalDRAMClockChangeLatency = 404;
    v.DRAMClockChangeLatency = 10;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    // Without dynamic metadata through VM the schedule's Tdmdl is the wait
    // plus the urgent extra latency.
    const double wait = orv::dml30_calculate_t_wait(0, c.wait, v.UrgentLatency, v.SREnterPlusExitTime);
    EXPECT_NEAR(v.Tdmdl[0], wait + v.UrgentExtraLatency, 1e-3);
  }
}

// ODM combine adds 18 pixels after the scaler; DCN 3.1 counts only the 2:1
// and 4:1 codes.
TEST(Dml3xPerfPrefetch, odm_codes_that_count_as_combine) {
  const struct {
    orv::dml_project project;
    uint32_t code;
    double shift;
  } cases[] = {{DML_PROJECT_DCN30, 1, 18}, {DML_PROJECT_DCN30, 3, 18}, {DML_PROJECT_DCN31, 1, 18},
               {DML_PROJECT_DCN31, 2, 18}, {DML_PROJECT_DCN31, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.project) << " " << c.code);
    auto lib = pfrig::lib_with(1, c.project);
    orv::dml_vba_vars& v = lib->vba;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    const double dst_x = v.DSTXAfterScaler[0];
    v.ODMCombineEnabled[0] = c.code;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_NEAR(v.DSTXAfterScaler[0] - dst_x, c.shift, 1e-9);
  }
}

// The read bandwidth with bursts may reach the return bandwidth but not
// pass it.  A flip too big for the return bandwidth leaves that total in
// the record, which gives the exact boundary; one pass only (largest
// VStartup 13).
TEST(Dml3xPerfPrefetch, read_bandwidth_equal_to_the_return_bandwidth_fits) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
  orv::dml_vba_vars& v = lib->vba;
  v.MaxVStartupLines[0] = v.MaximumMaxVStartupLines = 13;
  v.ImmediateFlipSupport = true;
  v.ReadBandwidthLuma[0] = 1e9;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  const double with_burst = v.total_dcn_read_bw_with_flip;
  ASSERT_FALSE(v.ImmediateFlipSupported);
  v.ImmediateFlipSupport = false;
  v.ReturnBW = with_burst;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_TRUE(v.PrefetchModeSupported);
  v.ReturnBW = std::nextafter(with_burst, 0.0);
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  EXPECT_FALSE(v.PrefetchModeSupported);
}

// An interlaced plane without the progressive-to-interlace unit doubles its
// vertical ratio; its prefetch then runs at the steepest ratio allowed, 4,
// which still fits.
// (Prefetch mode 0, as the record holds before mode support: the wait
// covers a DRAM clock change, so the search settles at 34 lines.)
TEST(Dml3xPerfPrefetch, a_prefetch_ratio_of_four_is_not_too_steep) {
  orv::dml_pipe_params p = pfrig::clocked_pipe(0);
  p.pipe.dest.interlaced = true;
  auto lib = dmlfix::ziza10_lib(DML_PROJECT_DCN30);
  const auto lines =
      dmlfix::on_machine([&] { orv::dml_recalculate_params(lib.get(), &p, 1); });
  orv::dml_vba_vars& v = lib->vba;
  ASSERT_EQ(v.VRatioPrefetchY[0], 4);
  EXPECT_TRUE(v.PrefetchModeSupported);
  EXPECT_EQ(v.VStartupLines, 35u);
  EXPECT_FALSE(pfrig::warned_at(lines, kWarn30));
}

// A level past the per-state tables reads the prefetch mode of the last
// entry; an index past the planes counts as the plane's own timing.
TEST(Dml3xPerfPrefetch, out_of_range_level_and_timing_index_stay_inside_the_record) {
  for (uint32_t level : {static_cast<uint32_t>(orv::DML_MAX_STATES), 20u}) {
    SCOPED_TRACE(level);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    for (auto& row : v.PrefetchMode) row[0] = row[1] = 0;
    v.PrefetchMode[orv::DML_MAX_STATES - 1][v.maxMpcComb] = 2;
    v.VoltageLevel = level;
    v.BlendingAndTiming[0] = orv::DML_MAX_PLANES;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_NEAR(v.Tdmdl[0], v.UrgentLatency + v.UrgentExtraLatency, 1e-9);  // mode 2
    EXPECT_EQ(v.VUpdateOffsetPix[0], 550u);
    // 13 lines of 14.8 us do not outlast the 416 us writeback watermark.
    v.WritebackEnable[0] = true;
    v.WritebackLatency = 12;
    v.DRAMClockChangeLatency = v.FinalDRAMClockChangeLatency = 404;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_DOUBLE_EQ(v.MinTTUVBlank[0], v.UrgentWatermark + v.TCalc);  // mode 2
    ASSERT_EQ(v.VStartup[0], 13u);
    EXPECT_FALSE(v.WritebackAllowDRAMClockChangeEndPosition[0]);
  }
}

// Plane 1 is past the active count: neither stage reads or writes it.
TEST(Dml3xPerfPrefetch, planes_past_the_active_count_are_left_alone) {
  for (orv::dml_project project : {DML_PROJECT_DCN30, DML_PROJECT_DCN31}) {
    SCOPED_TRACE(static_cast<int>(project));
    auto lib = pfrig::lib_with(1, project, /*dcc=*/true);
    orv::dml_vba_vars& v = lib->vba;
    v.ImmediateFlipSupport = true;
    v.GPUVMEnable = true;
    v.ConfigReturnBufferSizeInKByte = 1728;
    v.DETBufferSizeInKByte = 164;
    v.MaxNumDPP = 6;
    v.CompressedBufferSegmentSizeInkByte = 64;
    // what a stray plane 1 would change
    v.ErrorResult[1] = true;
    v.NotEnoughTimeForDynamicMetadata[1] = true;
    v.SourcePixelFormat[1] = 4;
    v.VTotal[1] = 100000;
    v.DPPPerPlane[1] = 1;
    v.ReadBandwidthLuma[1] = 1e9;
    v.PDEAndMetaPTEBytesFrame[1] = 1e9;
    // what a stray plane 1 would write
    v.VStartup[1] = 777;
    v.DSTXAfterScaler[1] = -1;
    v.cursor_bw[1] = -1;
    v.final_flip_bw[1] = -1;
    v.UrgentBurstFactorLuma[1] = -1;
    v.MinTTUVBlank[1] = -1;
    v.DisplayPipeLineDeliveryTimeLuma[1] = -1;
    v.DSTYPerPTERowNomL[1] = -1;
    v.TimePerMetaChunkNominal[1] = -1;
    v.TimePerPTEGroupNomLuma[1] = -1;
    v.TimePerVMGroupVBlank[1] = -1;
    v.WritebackAllowDRAMClockChangeEndPosition[1] = 7;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_TRUE(v.PrefetchModeSupported);
    EXPECT_TRUE(v.ImmediateFlipSupported);
    EXPECT_EQ(v.VStartupLines, project == DML_PROJECT_DCN30 ? 14u : 10u);
    EXPECT_LT(v.TotImmediateFlipBytes, 1e9);
    if (project == DML_PROJECT_DCN31) EXPECT_TRUE(v.UnboundedRequestEnabled);
    EXPECT_EQ(v.VStartup[1], 777u);
    EXPECT_EQ(v.DSTXAfterScaler[1], -1);
    EXPECT_EQ(v.cursor_bw[1], -1);
    EXPECT_EQ(v.final_flip_bw[1], -1);
    EXPECT_EQ(v.UrgentBurstFactorLuma[1], -1);
    EXPECT_EQ(v.MinTTUVBlank[1], -1);
    EXPECT_EQ(v.DisplayPipeLineDeliveryTimeLuma[1], -1);
    EXPECT_EQ(v.DSTYPerPTERowNomL[1], -1);
    EXPECT_EQ(v.TimePerMetaChunkNominal[1], -1);
    EXPECT_EQ(v.TimePerPTEGroupNomLuma[1], -1);
    EXPECT_EQ(v.TimePerVMGroupVBlank[1], -1);
    EXPECT_EQ(v.WritebackAllowDRAMClockChangeEndPosition[1], 7);
  }
}

// Eight planes fill every per-plane array: the stages stay inside them.
TEST(Dml3xPerfPrefetch, eight_planes_stay_inside_the_plane_arrays) {
  auto lib = pfrig::lib_with(orv::DML_MAX_PLANES, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.ImmediateFlipSupport = true;
  pfrig::run(orv::dml30_perf_prefetch, lib.get());
  pfrig::run(orv::dml30_perf_watermarks, lib.get());
  EXPECT_GT(v.VStartup[orv::DML_MAX_PLANES - 1], 0u);
  EXPECT_GT(v.MinTTUVBlank[orv::DML_MAX_PLANES - 1], 0);
}

TEST(Dml3xPerfPrefetch, dcn31_sizes_the_compressed_buffer_after_the_search) {
  const struct {
    orv::dml_project project;
    int32_t format;
    uint32_t policy;
    bool unbounded;
    int32_t kbytes;
  } cases[] = {
      // 1728 KB less one 192 KB DET, in 64 KB segments of 64 KB
      {DML_PROJECT_DCN31, 1, 0, true, 1536},
      // less six DETs
      {DML_PROJECT_DCN31, 1, 2, false, 576},
      // a 4:2:0 plane has chroma: no unbounded requesting
      {DML_PROJECT_DCN31, 4, 0, false, 576},
      // DCN 3.0 leaves both alone
      {DML_PROJECT_DCN30, 1, 0, false, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.project) << " " << c.format);
    auto lib = pfrig::lib_with(1, c.project);
    orv::dml_vba_vars& v = lib->vba;
    v.ConfigReturnBufferSizeInKByte = 1728;
    v.DETBufferSizeInKByte = 164;
    v.MaxNumDPP = 6;
    v.CompressedBufferSegmentSizeInkByte = 64;
    v.UseUnboundedRequesting = c.policy;
    v.SourcePixelFormat[0] = c.format;
    v.UnboundedRequestEnabled = false;
    v.CompressedBufferSizeInkByte = -7;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    EXPECT_EQ(v.UnboundedRequestEnabled, c.unbounded);
    EXPECT_EQ(v.CompressedBufferSizeInkByte, c.kbytes);
  }
}

// DCN 3.1 sizes the page-table fetches of the prefetch and of a flip with
// the host VM factor of the record; one not set yet counts as 1.
TEST(Dml3xPerfPrefetch, dcn31_takes_the_host_vm_factor_with_both_vms_on) {
  auto with_factor = [](double factor, bool hostvm) {
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN31, /*dcc=*/true);
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = true;
    v.HostVMEnable = hostvm;
    v.HostVMMaxNonCachedPageTableLevels = 1;
    v.GPUVMMaxPageTableLevels = 2;
    v.PDEAndMetaPTEBytesFrame[0] = 8192;
    v.PixelPTEBytesPerRow[0] = 4096;
    v.ImmediateFlipSupport = true;
    v.HostVMInefficiencyFactor = factor;
    pfrig::run(orv::dml30_perf_prefetch, lib.get());
    return std::make_pair(v.prefetch_vmrow_bw[0], v.final_flip_bw[0]);
  };
  const auto one = with_factor(1, true);
  ASSERT_GT(one.first, 0);
  ASSERT_GT(one.second, 0);
  EXPECT_EQ(with_factor(0, true), one);
  EXPECT_EQ(with_factor(2, false), with_factor(1, false));
  const auto two = with_factor(2, true);
  EXPECT_GT(two.first, one.first);
  EXPECT_GT(two.second, one.second);
}

}  // namespace pfprefetch
