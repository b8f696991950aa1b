// DCN 3.1 mode support over a record that an earlier run left filled: the
// planes past the active ones must not count, and the sizing, bandwidth,
// prefetch and watermark stages must not write past the last state.
#include "tests/dml31_ms/rig.h"

namespace ms31bounds {

using ms31::kStates;

// Stale data is planted in a record, mode support runs over it, and the results show whether any
// of it leaked in. One test reuses an instance that held two planes and compares it, through the
// helper below, with an instance that held one. The other two plant marker values just past the
// last active plane or the last state, run once, and look for the same markers afterwards. Markers
// must go in after the instance is built and before the run, and the minimum-DCFCLK flag must be
// set before the run too.
void expect_same_results(const orv::dml_vba_vars& a, const orv::dml_vba_vars& b) {
  for (uint32_t i = 0; i < kStates; ++i) {
    SCOPED_TRACE(i);
    for (uint32_t j = 0; j < 2; ++j) {
      SCOPED_TRACE(j);
      // The comparison is exact, for the floating-point fields too: both records should go through
      // the same arithmetic on the same inputs, so even a tiny stale contribution counts as a
      // difference.
      EXPECT_EQ(a.ModeSupport[i][j], b.ModeSupport[i][j]);
      EXPECT_EQ(a.ViewportSizeSupportByVariant[i][j], b.ViewportSizeSupportByVariant[i][j]);
      EXPECT_EQ(a.TotalNumberOfDCCActiveDPP[i][j], b.TotalNumberOfDCCActiveDPP[i][j]);
      EXPECT_EQ(a.TotalVActivePixelBandwidth[i][j], b.TotalVActivePixelBandwidth[i][j]);
      EXPECT_EQ(a.TotalVActiveCursorBandwidth[i][j], b.TotalVActiveCursorBandwidth[i][j]);
      EXPECT_EQ(a.TotalMetaRowBandwidth[i][j], b.TotalMetaRowBandwidth[i][j]);
      EXPECT_EQ(a.TotalDPTERowBandwidth[i][j], b.TotalDPTERowBandwidth[i][j]);
      EXPECT_EQ(a.NotUrgentLatencyHiding[i][j], b.NotUrgentLatencyHiding[i][j]);
      EXPECT_EQ(a.ProjectedDCFCLKDeepSleepAllStates[i][j],
                b.ProjectedDCFCLKDeepSleepAllStates[i][j]);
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
    }
  }
  // These fields hold one value for the whole record, so they are compared once, outside the state
  // and variant loops.
  EXPECT_EQ(a.VoltageLevel, b.VoltageLevel);
  EXPECT_EQ(a.ExtraLatency, b.ExtraLatency);
  EXPECT_EQ(a.HostVMInefficiencyFactor, b.HostVMInefficiencyFactor);
  EXPECT_EQ(a.MaximumReadBandwidthWithPrefetch, b.MaximumReadBandwidthWithPrefetch);
  EXPECT_EQ(a.TotImmediateFlipBytes, b.TotImmediateFlipBytes);
  EXPECT_EQ(a.BandwidthAvailableForImmediateFlip, b.BandwidthAvailableForImmediateFlip);
  EXPECT_EQ(a.total_dcn_read_bw_with_flip, b.total_dcn_read_bw_with_flip);
  EXPECT_EQ(a.UnboundedRequestEnabledThisState, b.UnboundedRequestEnabledThisState);
  EXPECT_EQ(a.UrgentWatermark, b.UrgentWatermark);
  EXPECT_EQ(a.DRAMClockChangeWatermark, b.DRAMClockChangeWatermark);
}

// One plane after a run with a heavy second plane (4:2:0 with DCC, GPU VM,
// a wide cursor, flips) on the same instance gives the results of a fresh
// instance; in minimum-DCFCLK mode as well.
TEST(Dml31MsRecordBounds, planes_past_the_active_ones_do_not_count) {
  // Both modes are run because the minimum-DCFCLK calculation takes in per-plane needs of its own,
  // such as VStartup and dynamic metadata, when it forms DCFCLKState.
  for (bool min_dcfclk : {false, true}) {
    SCOPED_TRACE(min_dcfclk);
    orv::dml_pipe_params one = dmlfix::pipe_1080p60();
    one.pipe.src.gpuvm = true;
    orv::dml_pipe_params heavy = dmlfix::pipe_2160p60();
    heavy.pipe.src.gpuvm = true;
    heavy.pipe.src.dcc = 1;
    heavy.pipe.src.cur0_bpp = 2;
    heavy.pipe.src.immediate_flip = true;
    heavy.pipe.dest.otg_inst = 1;

    // The order matters: the heavy pipe comes second so that it becomes plane 1, the index that
    // goes stale once only one plane is left.
    auto reused = ms31::validated({one, heavy});
    orv::dml_vba_vars& r = reused->vba;
    // If the two pipes formed a single plane, index 1 would never have been active and the later
    // comparison would prove little.
    ASSERT_EQ(r.NumberOfActivePlanes, 2u);
    r.UseMinimumRequiredDCFCLK = min_dcfclk;
    r.DynamicMetadataEnable[1] = true;
    r.DynamicMetadataTransmittedBytes[1] = 100000;
    orv::dml31_mode_support(reused.get());
    // What plane 1 left, made as bad as it gets.
    r.ReadBandwidthLuma[1] = 1e6;
    r.ReadBandwidthChroma[1] = 1e6;
    r.cursor_bw[1] = 1e6;
    r.SourcePixelFormat[1] = orv::DML_SRC_420_10;
    for (uint32_t i = 0; i < kStates; ++i)
      for (uint32_t j = 0; j < 2; ++j) {
        // The planted values cover every state and both variants, since the helper compares each
        // pair.
        r.NoOfDPP[i][j][1] = 4;
        r.DPTEBytesPerRowAllStates[i][j][1] = 1e6;
        // One line of VStartup leaves no time for prefetch. If plane 1 were still counted,
        // minimum-DCFCLK mode would raise DCFCLKState to the state's full clock, unlike the fresh
        // instance.
        r.MaximumVStartupAllStates[i][j][1] = 1;
      }
    reused->vba.UseMinimumRequiredDCFCLK = min_dcfclk;
    // Loads the single pipe into the same instance, so the planted plane 1 values are in the
    // record when the plane count drops to one.
    orv::dml_get_voltage_level(reused.get(), &one, 1);
    ASSERT_EQ(r.NumberOfActivePlanes, 1u);
    // Set again after the load, so that this run and the fresh one start in the same mode whatever
    // the load did to the flag.
    r.UseMinimumRequiredDCFCLK = min_dcfclk;
    orv::dml31_mode_support(reused.get());

    auto fresh = ms31::validated({one});
    fresh->vba.UseMinimumRequiredDCFCLK = min_dcfclk;
    orv::dml31_mode_support(fresh.get());
    expect_same_results(r, fresh->vba);
  }
}

// With one plane the entries of plane 1 are neither read nor written, in
// minimum-DCFCLK mode too.
TEST(Dml31MsRecordBounds, the_plane_past_the_last_is_neither_read_nor_written) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // Large enough to be noticed if read: state 0 offers at most 64 x 560 x 0.4 = 14336 for active
  // bandwidth, while luma and chroma here add up to 2000000, so the support check at the end would
  // fail.
  v.ReadBandwidthLuma[1] = 1e6;
  v.ReadBandwidthChroma[1] = 1e6;
  v.DPTEBytesPerRowAllStates[0][0][1] = 1e9;
  // From here on most values are markers, 7 in integer fields and 77 in floating-point ones; a
  // loop that ran one plane too far would replace them.
  v.NoOfDPPThisState[1] = 7;
  v.DETBufferSizeYThisState[1] = 7;
  v.cursor_bw[1] = 77;
  v.PrefetchBW[1] = 77;
  v.final_flip_bw[1] = 77;
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      v.SwathWidthYPerState[i][j][1] = 7;
      v.DETBufferSizeYAllStates[i][j][1] = 77;
      v.PrefetchLinesYAllStates[i][j][1] = 77;
      v.VActivePixelBandwidth[i][j][1] = 77;
      v.MaximumVStartupAllStates[i][j][1] = 77;
      v.VRatioPreY[i][j][1] = 77;
    }
  // Without this flag DCFCLKState simply equals DCFCLKPerState, and the code that lowers the clock
  // would go untested.
  v.UseMinimumRequiredDCFCLK = true;
  orv::dml31_mode_support(lib.get());
  EXPECT_EQ(v.NoOfDPPThisState[1], 7u);
  EXPECT_EQ(v.DETBufferSizeYThisState[1], 7u);
  EXPECT_EQ(v.cursor_bw[1], 77);
  EXPECT_EQ(v.PrefetchBW[1], 77);
  EXPECT_EQ(v.final_flip_bw[1], 77);
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      // Folds state and variant into one number for the failure message: state 3, variant 1 gives
      // 7.
      SCOPED_TRACE(i * 2 + j);
      EXPECT_EQ(v.SwathWidthYPerState[i][j][1], 7u);
      EXPECT_EQ(v.DETBufferSizeYAllStates[i][j][1], 77);
      EXPECT_EQ(v.PrefetchLinesYAllStates[i][j][1], 77);
      EXPECT_EQ(v.VActivePixelBandwidth[i][j][1], 77);
      EXPECT_EQ(v.MaximumVStartupAllStates[i][j][1], 77);
      EXPECT_EQ(v.VRatioPreY[i][j][1], 77);
      // Covers the read side, which the markers cannot show: the planted read bandwidth of plane 1
      // must stay out of the total.
      EXPECT_TRUE(v.TotalVerticalActiveBandwidthSupportByVariant[i][j]);
      // Strictly lower proves that the minimum-DCFCLK path ran, and that plane 1 did not push the
      // clock up to the state's own.
      EXPECT_LT(v.DCFCLKState[i][j], v.DCFCLKPerState[i]);
    }
}

// Entries past the last state hold what they held, in minimum-DCFCLK mode
// too.
TEST(Dml31MsRecordBounds, nothing_is_written_past_the_last_state) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // States run from 0 to kStates - 1, so this index is the first one past them; the record's
  // per-state arrays must have room for it.
  const uint32_t s = kStates;
  // The extra state gets the clocks of the last real one, so a loop that ran one state too far
  // would work from ordinary inputs and overwrite the markers with ordinary results.
  v.DCFCLKPerState[s] = v.DCFCLKPerState[s - 1];
  v.FabricClockPerState[s] = v.FabricClockPerState[s - 1];
  v.DRAMSpeedPerState[s] = v.DRAMSpeedPerState[s - 1];
  v.UrgLatency[s] = 77;
  for (uint32_t j = 0; j < 2; ++j) {
    // Plane 0 is the active plane, so it is the entry that a stray state would fill.
    v.SwathWidthYPerState[s][j][0] = 7;
    v.DETBufferSizeYAllStates[s][j][0] = 77;
    v.ProjectedDCFCLKDeepSleepAllStates[s][j] = 77;
    v.MaximumVStartupAllStates[s][j][0] = 77;
    v.MaxMaxVStartup[s][j] = 77;
    v.TotalVActivePixelBandwidth[s][j] = 77;
    v.DCFCLKState[s][j] = 77;
    v.ReturnBWPerState[s][j] = 77;
    // The marker is false because a stray pass that found the state supported would write true.
    v.ROBSupportByVariant[s][j] = false;
    v.TotalVerticalActiveBandwidthSupportByVariant[s][j] = false;
    v.PrefetchMode[s][j] = 7;
    v.PrefetchSupported[s][j] = false;
    v.ImmediateFlipSupportedForState[s][j] = true;
    v.DRAMClockChangeSupport[s][j] = 7;
  }
  v.UseMinimumRequiredDCFCLK = true;
  orv::dml31_mode_support(lib.get());
  // Shows that the clock was lowered right up to the last state, so the DCFCLKState marker next to
  // it was tested against the code that could overwrite it.
  EXPECT_LT(v.DCFCLKState[s - 1][0], v.DCFCLKPerState[s - 1]);
  EXPECT_EQ(v.UrgLatency[s], 77);
  for (uint32_t j = 0; j < 2; ++j) {
    EXPECT_EQ(v.SwathWidthYPerState[s][j][0], 7u);
    EXPECT_EQ(v.DETBufferSizeYAllStates[s][j][0], 77);
    EXPECT_EQ(v.ProjectedDCFCLKDeepSleepAllStates[s][j], 77);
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
  }
}

}  // namespace ms31bounds
