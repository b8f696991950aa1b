// DCN 3.0 mode support over a record that earlier runs left filled: planes
// past the active ones and the state entries past the last one must not
// count, and no stage may write past the last state.
#include "tests/dml30_ms/ms_rig.h"

namespace msbounds {

using msrig::kStates;

// Compares two records after their runs, for states 0 to kStates - 1 and both variants. Arrays
// with a plane index are read at plane 0 only, since the caller spoils plane 1 by hand and those
// entries may differ. The comparisons are exact, without a tolerance: the same inputs through the
// same arithmetic must give the same numbers, so even a tiny difference means that something left
// over was counted. EXPECT rather than ASSERT lets one run list all fields that differ, with state
// and variant from the traces.
void expect_same_results(const orv::dml_vba_vars& a, const orv::dml_vba_vars& b) {
  for (uint32_t i = 0; i < kStates; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.DIOSupport[i], b.DIOSupport[i]);
    EXPECT_EQ(a.NotEnoughDSCUnits[i], b.NotEnoughDSCUnits[i]);
    EXPECT_EQ(a.ODMCombine4To1SupportCheckOK[i], b.ODMCombine4To1SupportCheckOK[i]);
    EXPECT_EQ(a.UrgLatency[i], b.UrgLatency[i]);
    for (uint32_t j = 0; j < 2; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(a.ModeSupport[i][j], b.ModeSupport[i][j]);
      EXPECT_EQ(a.RequiredDISPCLK[i][j], b.RequiredDISPCLK[i][j]);
      EXPECT_EQ(a.DISPCLK_DPPCLK_Support[i][j], b.DISPCLK_DPPCLK_Support[i][j]);
      // The totals are where a leftover plane would show first, because they are sums over the
      // planes.
      EXPECT_EQ(a.TotalNumberOfActiveDPP[i][j], b.TotalNumberOfActiveDPP[i][j]);
      EXPECT_EQ(a.TotalNumberOfDCCActiveDPP[i][j], b.TotalNumberOfDCCActiveDPP[i][j]);
      EXPECT_EQ(a.NoOfDPP[i][j][0], b.NoOfDPP[i][j][0]);
      EXPECT_EQ(a.ViewportSizeSupportByVariant[i][j], b.ViewportSizeSupportByVariant[i][j]);
      EXPECT_EQ(a.PTEBufferSizeNotExceeded[i][j], b.PTEBufferSizeNotExceeded[i][j]);
      EXPECT_EQ(a.TotalVActivePixelBandwidth[i][j], b.TotalVActivePixelBandwidth[i][j]);
      EXPECT_EQ(a.TotalVActiveCursorBandwidth[i][j], b.TotalVActiveCursorBandwidth[i][j]);
      EXPECT_EQ(a.TotalMetaRowBandwidth[i][j], b.TotalMetaRowBandwidth[i][j]);
      EXPECT_EQ(a.TotalDPTERowBandwidth[i][j], b.TotalDPTERowBandwidth[i][j]);
      EXPECT_EQ(a.NotUrgentLatencyHiding[i][j], b.NotUrgentLatencyHiding[i][j]);
      EXPECT_EQ(a.ProjectedDCFCLKDeepSleepAllStates[i][j], b.ProjectedDCFCLKDeepSleepAllStates[i][j]);
      EXPECT_EQ(a.MaxMaxVStartup[i][j], b.MaxMaxVStartup[i][j]);
      EXPECT_EQ(a.DCFCLKState[i][j], b.DCFCLKState[i][j]);
      EXPECT_EQ(a.ReturnBWPerState[i][j], b.ReturnBWPerState[i][j]);
      EXPECT_EQ(a.TotalVerticalActiveBandwidthSupportByVariant[i][j],
                b.TotalVerticalActiveBandwidthSupportByVariant[i][j]);
      EXPECT_EQ(a.PrefetchMode[i][j], b.PrefetchMode[i][j]);
      EXPECT_EQ(a.PrefetchSupported[i][j], b.PrefetchSupported[i][j]);
      EXPECT_EQ(a.DynamicMetadataSupported[i][j], b.DynamicMetadataSupported[i][j]);
      EXPECT_EQ(a.VRatioInPrefetchSupported[i][j], b.VRatioInPrefetchSupported[i][j]);
      EXPECT_EQ(a.ImmediateFlipSupportedForState[i][j], b.ImmediateFlipSupportedForState[i][j]);
      EXPECT_EQ(a.DRAMClockChangeSupport[i][j], b.DRAMClockChangeSupport[i][j]);
      EXPECT_EQ(a.VRatioPreY[i][j][0], b.VRatioPreY[i][j][0]);
    }
  }
  // From here on the values have no state index: the choice made at the end of the run, and
  // scalars that the stages share.
  EXPECT_EQ(a.VoltageLevel, b.VoltageLevel);
  EXPECT_EQ(a.maxMpcComb, b.maxMpcComb);
  EXPECT_EQ(a.DCFCLK, b.DCFCLK);
  EXPECT_EQ(a.ScaleRatioAndTapsSupport, b.ScaleRatioAndTapsSupport);
  EXPECT_EQ(a.SourceFormatPixelAndScanSupport, b.SourceFormatPixelAndScanSupport);
  EXPECT_EQ(a.NonsupportedDSCInputBPC, b.NonsupportedDSCInputBPC);
  EXPECT_EQ(a.PitchSupport, b.PitchSupport);
  EXPECT_EQ(a.TotalDSCUnitsRequired, b.TotalDSCUnitsRequired);
  EXPECT_EQ(a.ExtraLatency, b.ExtraLatency);
  EXPECT_EQ(a.MaximumReadBandwidthWithPrefetch, b.MaximumReadBandwidthWithPrefetch);
  EXPECT_EQ(a.TotImmediateFlipBytes, b.TotImmediateFlipBytes);
  EXPECT_EQ(a.BandwidthAvailableForImmediateFlip, b.BandwidthAvailableForImmediateFlip);
  EXPECT_EQ(a.total_dcn_read_bw_with_flip, b.total_dcn_read_bw_with_flip);
  EXPECT_EQ(a.UrgentWatermark, b.UrgentWatermark);
  EXPECT_EQ(a.StutterEnterPlusExitWatermark, b.StutterEnterPlusExitWatermark);
  EXPECT_EQ(a.MinActiveDRAMClockChangeLatencySupported, b.MinActiveDRAMClockChangeLatencySupported);
  // The last state and, below, its second variant are sampled for plane 0, as the entries reached
  // last by the state loops.
  EXPECT_EQ(a.DSCDelayPerState[kStates - 1][0], b.DSCDelayPerState[kStates - 1][0]);
  EXPECT_EQ(a.MaximumVStartupAllStates[kStates - 1][1][0], b.MaximumVStartupAllStates[kStates - 1][1][0]);
}

// One plane after a run with a heavy second plane (a 4K writeback stream
// with DSC, DCC, a wide cursor, 4:2:0 and a bad DSC depth) on the same
// instance gives the results of a fresh instance.
TEST(Dml30MsRecordBounds, planes_past_the_active_ones_do_not_count) {
  // Runs with GPU VM off and then on, because the page-table fields spoiled below matter only when
  // translation is in use.
  for (int vm = 0; vm < 2; ++vm) {
    SCOPED_TRACE(vm);
    orv::dml_pipe_params one = dmlfix::pipe_1080p60();
    one.pipe.src.gpuvm = vm == 1;
    orv::dml_pipe_params heavy = dmlfix::pipe_2160p60();
    heavy.pipe.src.gpuvm = vm == 1;
    heavy.pipe.src.dcc = 1;
    heavy.pipe.src.cur0_src_width = 256;
    heavy.pipe.src.cur0_bpp = 2;
    heavy.dout.dsc_enable = 1;
    heavy.dout.dsc_input_bpc = 6;
    heavy.dout.wb_enable = 1;
    heavy.dout.output_type = orv::DML_OUTPUT_HDMI;

    // The first run must really have two planes, otherwise nothing would be left behind for the
    // later run to trip over. The ASSERT stops the test in that case.
    auto reused = msrig::validated(msrig::own_timings({one, heavy}));
    ASSERT_EQ(reused->vba.NumberOfActivePlanes, 2u);
    // These go straight into the record instead of through the pipe parameters, and the direct
    // call of mode support below then computes with them.
    reused->vba.WritebackEnable[1] = true;
    reused->vba.DCCEnable[1] = true;
    reused->vba.SourcePixelFormat[1] = orv::DML_SRC_420_10;
    reused->vba.BlendingAndTiming[1] = 1;
    reused->vba.DSCInputBitPerComponent[1] = 6;
    orv::dml30_mode_support(reused.get());
    // What plane 1 left, made as bad as it gets.
    orv::dml_vba_vars& r = reused->vba;
    // Spoils plane 1 in each state and both variants after the last two-plane run, so that no
    // later two-plane run can overwrite it. Flags get their failing value and amounts become huge.
    for (uint32_t i = 0; i < kStates; ++i) {
      r.RequiresDSC[i][1] = true;
      r.OutputBppPerState[i][1] = 0;
      r.ODMCombineEnablePerState[i][1] = 2;
      for (uint32_t j = 0; j < 2; ++j) {
        r.NoTimeForPrefetch[i][j][1] = true;
        r.NoTimeForDynamicMetadata[i][j][1] = true;
        r.VRatioPreY[i][j][1] = 9;
        r.VRatioPreC[i][j][1] = 9;
        r.PTEBufferSizeNotExceededY[i][j][1] = false;
        r.PTEBufferSizeNotExceededC[i][j][1] = false;
        // A million bytes per us is about 70 times the 14336 that state 0 of the 1080p baseline
        // can return, so adding plane 1 even once would upset the totals and the verdict.
        r.VActivePixelBandwidth[i][j][1] = 1e6;
        r.RequiredPrefetchPixelDataBWLuma[i][j][1] = 1e6;
        // One plane too many in the pipe count would add 4 to TotalNumberOfActiveDPP, which the
        // comparison reads.
        r.NoOfDPP[i][j][1] = 4;
      }
    }
    // These fields have a plane index but no state, so one assignment spoils them for the whole
    // run.
    r.LineTimesForPrefetch[1] = 0;
    r.LinesForMetaPTE[1] = 40;
    r.LinesForMetaAndDPTERow[1] = 20;
    r.NoUrgentLatencyHidingPre[1] = true;
    r.ImmediateFlipSupportedForPipe[1] = false;
    r.final_flip_bw[1] = 1e6;
    r.prefetch_vmrow_bw[1] = 1e6;
    r.cursor_bw_pre[1] = 1e6;
    r.UrgentBurstFactorLumaPre[1] = 9;
    // Runs the same instance again with a pipe count of 1. The spoiled entries of plane 1 are
    // still in the record when this run starts, and r refers to that same record.
    const uint32_t level = orv::dml_get_voltage_level(reused.get(), &one, 1);

    // The reference must be built from the same pipe, including its gpuvm setting, or the exact
    // comparison would fail for reasons that have nothing to do with leftovers.
    auto fresh = msrig::validated({one});
    // Checks that the second run took the new plane count. With 2 planes still active the
    // differences below would be expected and would say nothing.
    ASSERT_EQ(reused->vba.NumberOfActivePlanes, 1u);
    EXPECT_EQ(level, fresh->vba.VoltageLevel);
    expect_same_results(reused->vba, fresh->vba);
  }
}

// Entries past the last state hold what they held; with the record's 9
// states a bounding box of 9 or more is held to 8.
TEST(Dml30MsRecordBounds, nothing_is_written_past_the_last_state) {
  // Covers the rig's own 5 states, the largest count that is used in full, and two counts that are
  // cut down.
  for (uint32_t num_states : {5u, 8u, 9u, 12u}) {
    SCOPED_TRACE(num_states);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    // Index of the first entry that must stay untouched: 5 gives 5, 8 gives 8, and both 9 and 12
    // give 8. Index 8 is the last of the 9 entries, so the marks below stay inside the arrays.
    const uint32_t past = num_states < 9 ? num_states : 8;
    lib->soc.num_states = num_states;
    // The copies make states 5 to 7 as capable as state 4, so the larger boxes can support the
    // mode there. Entry 8 gets clocks as well, so a loop that ran too far would compute ordinary
    // results and visibly replace the marks.
    for (uint32_t i = kStates; i < 9; ++i) {  // give the added states clocks
      v.DCFCLKPerState[i] = v.DCFCLKPerState[kStates - 1];
      v.FabricClockPerState[i] = v.FabricClockPerState[kStates - 1];
      v.SOCCLKPerState[i] = v.SOCCLKPerState[kStates - 1];
      v.PHYCLKPerState[i] = v.PHYCLKPerState[kStates - 1];
      v.MaxDppclk[i] = v.MaxDppclk[kStates - 1];
      v.MaxDispclk[i] = v.MaxDispclk[kStates - 1];
      v.DRAMSpeedPerState[i] = v.DRAMSpeedPerState[kStates - 1];
    }
    const uint32_t s = past;
    // ModeSupport is set to true while several flags of the same entry are set to fail. A verdict
    // that reached state s would therefore either find those flags recomputed or turn ModeSupport
    // false, and the checks below notice both.
    v.ModeSupport[s][0] = v.ModeSupport[s][1] = true;
    v.DIOSupport[s] = false;
    v.NotEnoughDSCUnits[s] = true;
    v.ODMCombine4To1SupportCheckOK[s] = false;
    // The number marks are 7 and 77, small whole numbers that float and double hold exactly, so
    // they can be compared for equality afterwards.
    v.OutputBppPerState[s][0] = 77;
    v.DSCDelayPerState[s][0] = 77;
    v.UrgLatency[s] = 77;
    v.ODMCombineEnablePerState[s][0] = 7;
    for (uint32_t j = 0; j < 2; ++j) {
      v.NoOfDPP[s][j][0] = 7;
      v.RequiredDISPCLK[s][j] = 77;
      v.TotalAvailablePipesSupport[s][j] = false;
      v.ViewportSizeSupportByVariant[s][j] = false;
      v.SwathWidthYPerState[s][j][0] = 7;
      v.MaximumVStartupAllStates[s][j][0] = 77;
      v.MaxMaxVStartup[s][j] = 77;
      v.TotalVActivePixelBandwidth[s][j] = 77;
      v.DCFCLKState[s][j] = 77;
      v.ReturnBWPerState[s][j] = 77;
      v.ROBSupportByVariant[s][j] = false;
      v.TotalVerticalActiveBandwidthSupportByVariant[s][j] = false;
      v.PrefetchMode[s][j] = 7;
      v.PrefetchSupported[s][j] = false;
      v.ImmediateFlipSupportedForState[s][j] = true;
      v.DRAMClockChangeSupport[s][j] = 7;
      v.PTEBufferSizeNotExceeded[s][j] = false;
    }
    // the minimum-DCFCLK mode and its clamp must not reach past the last state
    v.UseMinimumRequiredDCFCLK = true;
    v.ClampMinDCFCLK = true;
    // The minimum lies above the mark in DCFCLKState: a clamp that ran one state too far would
    // raise 77 to 100.
    v.MinDCFCLK = 100;
    orv::dml30_mode_support(lib.get());
    // Adding states at the top does not change the choice, because the lowest supported state
    // wins.
    EXPECT_EQ(v.VoltageLevel, 0u);
    // The last counted state must be evaluated too, so stopping early does not pass for staying in
    // bounds. With 8, 9 or 12 states this is state 7, which the rig's five states do not include.
    EXPECT_TRUE(v.ModeSupport[s - 1][0]);
    EXPECT_TRUE(v.ModeSupport[s][0] && v.ModeSupport[s][1]);
    EXPECT_FALSE(v.DIOSupport[s]);
    EXPECT_TRUE(v.NotEnoughDSCUnits[s]);
    EXPECT_FALSE(v.ODMCombine4To1SupportCheckOK[s]);
    EXPECT_EQ(v.OutputBppPerState[s][0], 77);
    EXPECT_EQ(v.DSCDelayPerState[s][0], 77);
    EXPECT_EQ(v.UrgLatency[s], 77);
    EXPECT_EQ(v.ODMCombineEnablePerState[s][0], 7u);
    // Both variants are checked, because a stage could overrun in one of them only.
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(v.NoOfDPP[s][j][0], 7u);
      EXPECT_EQ(v.RequiredDISPCLK[s][j], 77);
      EXPECT_FALSE(v.TotalAvailablePipesSupport[s][j]);
      EXPECT_FALSE(v.ViewportSizeSupportByVariant[s][j]);
      EXPECT_EQ(v.SwathWidthYPerState[s][j][0], 7u);
      EXPECT_EQ(v.MaximumVStartupAllStates[s][j][0], 77);
      EXPECT_EQ(v.MaxMaxVStartup[s][j], 77);
      EXPECT_EQ(v.TotalVActivePixelBandwidth[s][j], 77);
      EXPECT_EQ(v.DCFCLKState[s][j], 77);
      EXPECT_EQ(v.ReturnBWPerState[s][j], 77);
      EXPECT_FALSE(v.ROBSupportByVariant[s][j]);
      EXPECT_FALSE(v.TotalVerticalActiveBandwidthSupportByVariant[s][j]);
      EXPECT_EQ(v.PrefetchMode[s][j], 7u);
      EXPECT_FALSE(v.PrefetchSupported[s][j]);
      EXPECT_TRUE(v.ImmediateFlipSupportedForState[s][j]);
      EXPECT_EQ(v.DRAMClockChangeSupport[s][j], 7u);
      EXPECT_FALSE(v.PTEBufferSizeNotExceeded[s][j]);
    }
  }
}

// Less than a line of vertical blanking: the largest VStartup is negative
// and no state has time to prefetch.
TEST(Dml30MsRecordBounds, a_timing_without_vertical_blank_is_not_supported) {
  // The fourth number, the total line count, equals the 1080 active lines, so there are 0 blank
  // lines. The level starts at 0, which would mean success, so the check for kStates also shows
  // that it was written.
  uint32_t level = 0;
  auto lib = msrig::validated({dmlfix::plane_pipe(1920, 1080, 2200, 1080, 148.5)}, &level);
  const orv::dml_vba_vars& v = lib->vba;
  EXPECT_EQ(level, kStates);
  for (uint32_t i = 0; i < kStates; ++i) {
    // One line is always kept back: 45 blank lines give 44 for the usual 1080p timing, and 0 lines
    // give 0 - 1 = -1. The value has to stay signed, since wrapping round would turn it into a
    // huge amount of time.
    EXPECT_EQ(v.MaximumVStartupAllStates[i][0][0], -1);
    // The maximum over the planes does not go below 0, so it differs here from the -1 of its only
    // plane.
    EXPECT_EQ(v.MaxMaxVStartup[i][0], 0);
    EXPECT_TRUE(v.NoTimeForPrefetch[i][0][0]);
    // Looks at variant 1, while the prefetch time above is checked for variant 0: splitting the
    // plane over more pipes does not create blanking time.
    EXPECT_FALSE(v.PrefetchSupported[i][1]);
  }
}

}  // namespace msbounds
