// DCN 3.0 mode support, sizing per state and variant (swaths and DET, PTE
// buffer split, urgent latency, active-time bandwidth, maximum VStartup)
// and the return bandwidth, DCFCLK and re-ordering buffer per state.  A
// 1080p plane: 14.81 us a line, 45 lines of vertical blanking.
#include <cmath>

#include "tests/dml30_ms/ms_rig.h"

namespace mssizing {

using msrig::kStates;

constexpr double kLineTime = 2200 / 148.5;

TEST(Dml30MsSizing, swaths_follow_the_pipes_of_each_state_and_variant) {
  auto lib = msrig::validated({dmlfix::pipe_2160p60()});
  const orv::dml_vba_vars& v = lib->vba;
  // state 0: 2:1 ODM in both variants; state 1: one DPP, or two split
  EXPECT_EQ(v.SwathWidthYPerState[0][0][0], 1920u);
  EXPECT_EQ(v.SwathWidthYPerState[0][1][0], 1920u);
  EXPECT_EQ(v.SwathWidthYPerState[1][1][0], 1920u);
  EXPECT_EQ(v.NoOfDPP[1][1][0], 2u);
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_TRUE(v.ViewportSizeSupportByVariant[i][j]);
      EXPECT_GT(v.SwathHeightYPerState[i][j][0], 0u);
      EXPECT_GT(v.DETBufferSizeYAllStates[i][j][0], 0);
      EXPECT_GE(v.SwathWidthLumaUBAllStates[i][j][0], v.SwathWidthYPerState[i][j][0]);
    }
  }
  auto hd = msrig::baseline();
  EXPECT_EQ(hd->vba.SwathWidthYPerState[2][0][0], 1920u);
  EXPECT_EQ(hd->vba.SwathWidthYPerState[2][1][0], 960u);
}

// With GPU VM the PTE rows must fit the PTE buffer.  The luma share is 0
// unless the buffer is split or given whole to luma.
TEST(Dml30MsSizing, pte_buffer_split_between_luma_and_chroma) {
  const struct {
    const char* what;
    int32_t format, scan;
    uint32_t luma, chroma;
    bool ok_y, ok_c;
  } cases[] = {
      {"32 bpp takes both buffers", 1, 0, 0, 400, true, true},
      {"4:2:0 10-bit shares evenly", 4, 0, 0, 400, true, true},
      {"4:2:0 12-bit shares evenly", 5, 0, 400, 0, true, true},
      {"4:2:0 10-bit vertical keeps its sizes", 4, 1, 0, 400, false, true},
      {"4:2:0 8-bit keeps its sizes", 3, 0, 0, 400, false, true},
      {"4:2:0 8-bit without chroma buffer", 3, 0, 400, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = true;
    v.SourcePixelFormat[0] = c.format;
    v.SourceScan[0] = c.scan;
    v.ViewportWidthChroma[0] = 960;
    v.ViewportHeightChroma[0] = 540;
    v.SurfaceWidthC[0] = 960;
    v.SurfaceHeightC[0] = 540;
    v.PitchC[0] = 960;
    v.VRatioChroma[0] = 0.5;
    v.HRatioChroma[0] = 0.5;
    v.VTAPsChroma[0] = 2;
    v.HTAPsChroma[0] = 2;
    v.PTEBufferSizeInRequestsLuma = c.luma;
    v.PTEBufferSizeInRequestsChroma = c.chroma;
    ASSERT_TRUE(orv::dml30_mode_support_bandwidth_and_writeback(lib.get()));
    orv::dml30_ms_clocks_and_pipes(lib.get());
    orv::dml30_ms_sizing(lib.get());
    EXPECT_GT(v.DPTEBytesPerRowAllStates[1][0][0], 0);
    EXPECT_EQ(v.PTEBufferSizeNotExceededY[1][0][0], c.ok_y);
    EXPECT_EQ(v.PTEBufferSizeNotExceededC[1][0][0], c.ok_c);
    if (c.format == 1) EXPECT_EQ(v.PrefetchLinesCAllStates[1][0][0], 0);
    else EXPECT_GT(v.PrefetchLinesCAllStates[1][0][0], 0);
  }
}

TEST(Dml30MsSizing, urgent_latency_per_state_with_fabric_adjustment) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.UrgentLatencyPixelDataOnly = 3;
  v.UrgentLatencyPixelMixedWithVMData = 5;
  v.UrgentLatencyVMDataOnly = 4;
  orv::dml30_ms_sizing(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_EQ(v.UrgLatency[i], 5) << i;

  v.UrgentLatencyVMDataOnly = 6;
  v.DoUrgentLatencyAdjustment = true;
  v.UrgentLatencyAdjustmentFabricClockReference = 1000;
  v.UrgentLatencyAdjustmentFabricClockComponent = 2;
  orv::dml30_ms_sizing(lib.get());
  for (uint32_t i = 0; i < kStates; ++i)
    EXPECT_DOUBLE_EQ(v.UrgLatency[i], 6 + (1000 / v.FabricClockPerState[i] - 1) * 2) << i;
  EXPECT_GT(v.UrgLatency[0], 6);  // 560 MHz fabric
  EXPECT_LT(v.UrgLatency[4], 6);  // 1200 MHz
}

TEST(Dml30MsSizing, active_time_bandwidth_and_its_totals) {
  auto lib = msrig::validated(msrig::own_timings({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()}));
  orv::dml_vba_vars& v = lib->vba;
  v.VRatio[1] = 0.5;
  v.DCCEnable[1] = true;
  orv::dml30_ms_sizing(lib.get());
  // one 256-pixel 32-bit cursor at the plane's ratio
  EXPECT_DOUBLE_EQ(v.cursor_bw[0], 256.0 * 32 / 8 / kLineTime);
  EXPECT_DOUBLE_EQ(v.cursor_bw[1], 256.0 * 32 / 8 / kLineTime * 0.5);
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      double pix = 0, cur = 0, meta = 0, dpte = 0;
      for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_GE(v.VActivePixelBandwidth[i][j][k], v.ReadBandwidthLuma[k]);
        pix += v.VActivePixelBandwidth[i][j][k];
        cur += v.VActiveCursorBandwidth[i][j][k];
        meta += v.NoOfDPP[i][j][k] * v.MetaRowBandwidthAllStates[i][j][k];
        dpte += v.NoOfDPP[i][j][k] * v.DPTERowBandwidthAllStates[i][j][k];
      }
      EXPECT_DOUBLE_EQ(v.TotalVActivePixelBandwidth[i][j], pix);
      EXPECT_DOUBLE_EQ(v.TotalVActiveCursorBandwidth[i][j], cur);
      EXPECT_DOUBLE_EQ(v.TotalMetaRowBandwidth[i][j], meta);
      EXPECT_DOUBLE_EQ(v.TotalDPTERowBandwidth[i][j], dpte);
      EXPECT_EQ(v.TotalNumberOfDCCActiveDPP[i][j], v.NoOfDPP[i][j][1]);
      EXPECT_GT(v.ProjectedDCFCLKDeepSleepAllStates[i][j], 0);
    }
  }
  EXPECT_GT(v.TotalMetaRowBandwidth[0][0], 0);  // DCC meta rows of plane 1
}

TEST(Dml30MsSizing, writeback_delay_shortens_the_largest_vstartup) {
  auto lib = msrig::validated(msrig::own_timings({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()}));
  orv::dml_vba_vars& v = lib->vba;
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(v.MaximumVStartupAllStates[i][j][0], 44);
      EXPECT_EQ(v.MaxMaxVStartup[i][j], 44);
    }

  // Plane 1 shares plane 0's timing and writes back.
  v.BlendingAndTiming[1] = 0;
  v.WritebackEnable[1] = true;
  v.WritebackLumaVTaps[1] = 4;
  v.WritebackDestinationWidth[1] = 1920;
  v.WritebackDestinationHeight[1] = 1080;
  v.WritebackSourceHeight[1] = 1080;
  v.WritebackVRatio[1] = 1;
  v.WritebackLatency = 60;
  orv::dml30_ms_sizing(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    const double w = orv::dml30_calculate_writeback_delay(4, 1920, 1080, 1, 1080, 2200);
    const double delay = w / v.RequiredDISPCLK[i][0] + 60;
    const double lines = std::ceil(delay / kLineTime);
    EXPECT_EQ(v.MaximumVStartupAllStates[i][0][0], 45 - lines) << i;
    EXPECT_EQ(v.MaximumVStartupAllStates[i][0][1], 45 - lines) << i;
    EXPECT_EQ(v.MaxMaxVStartup[i][0], 45 - lines) << i;
  }
  EXPECT_LT(v.MaxMaxVStartup[0][0], 41);

  // On its own timing the writeback delays only its own plane.
  v.BlendingAndTiming[1] = 1;
  orv::dml30_ms_sizing(lib.get());
  EXPECT_EQ(v.MaximumVStartupAllStates[0][0][0], 44);
  EXPECT_LT(v.MaximumVStartupAllStates[0][0][1], 41);
}

// Return bandwidth = min(64 x DCFCLK, 16 x 2 x DRAM, 64 x fabric) x 40 %.
TEST(Dml30MsReturnBw, each_state_runs_at_its_dcfclk_by_default) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(v.DCFCLKState[i][j], v.DCFCLKPerState[i]);
      EXPECT_DOUBLE_EQ(v.ReturnBWPerState[i][j], 64 * v.DCFCLKPerState[i] * 0.4);
    }
  }
  EXPECT_EQ(v.ReturnBWPerState[0][0], 14336);

  v.DRAMSpeedPerState[1] = 1000;  // 32000 bytes per us
  v.FabricClockPerState[2] = 100;  // 6400
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData = 30;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(v.IdealSDPPortBandwidthPerState[1][0], 32000);
  EXPECT_DOUBLE_EQ(v.ReturnBWPerState[1][0], 32000 * 0.4);
  EXPECT_DOUBLE_EQ(v.ReturnBWPerState[2][1], 6400 * 0.4);
  v.HostVMEnable = true;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_DOUBLE_EQ(v.ReturnBWPerState[2][1], 6400 * 0.3);
}

TEST(Dml30MsReturnBw, reordering_buffer_covers_the_return_latency) {
  // 16 channels x 4096 bytes out of order; at 560 MHz: 65536 / 14336 +
  // (131 + 32) / 560 = 4.862 us, 69709 bytes; the buffer less its 8 KB chunk
  // must hold more.  A buffer no larger than its chunk holds nothing: the
  // difference is signed and must not wrap round to a huge buffer.
  const struct {
    uint32_t kbytes;
    bool ok;
  } cases[] = {{76, false}, {77, true}, {168, true}, {8, false}, {4, false}, {0, false}};
  for (const auto& c : cases) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ROBBufferSizeInKByte = c.kbytes;
    orv::dml30_ms_return_bandwidth(lib.get());
    EXPECT_EQ(v.ReorderingBytes, 65536u);
    EXPECT_EQ(v.ROBSupportByVariant[0][0], c.ok) << c.kbytes;
    EXPECT_EQ(v.ROBSupportByVariant[0][1], c.ok) << c.kbytes;
  }

  // The largest of the three out-of-order amounts counts.
  auto lib = msrig::baseline();
  lib->vba.UrgentOutOfOrderReturnPerChannelVMDataOnly = 5000;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(lib->vba.ReorderingBytes, 80000u);
  lib->vba.UrgentOutOfOrderReturnPerChannelPixelMixedWithVMData = 6000;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(lib->vba.ReorderingBytes, 96000u);
}

TEST(Dml30MsReturnBw, active_bandwidth_within_the_allowed_share) {
  // State 0 may use min(35840 x 40 %, 286720 x 40 %) = 14336 bytes per us
  // (SDP port and DRAM shares of their ideal bandwidth).
  for (double total : {14336.0, 14336.5}) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ReadBandwidthLuma[0] = total - 100;
    v.ReadBandwidthChroma[0] = 100;
    orv::dml30_ms_return_bandwidth(lib.get());
    EXPECT_EQ(v.MaxTotalVerticalActiveAvailableBandwidthByVariant[0][0], 14336);
    EXPECT_EQ(v.TotalVerticalActiveBandwidthSupportByVariant[0][0], total <= 14336) << total;
  }
  auto lib = msrig::baseline();
  lib->vba.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation = 1;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(lib->vba.MaxTotalVerticalActiveAvailableBandwidthByVariant[0][0], 2867.2f);
  // Only the active planes read: a plane past the count adds nothing.
  auto none = msrig::baseline();
  none->vba.NumberOfActivePlanes = 0;
  none->vba.ReadBandwidthLuma[0] = 1e9;
  orv::dml30_ms_return_bandwidth(none.get());
  EXPECT_TRUE(none->vba.TotalVerticalActiveBandwidthSupportByVariant[0][0]);
}

TEST(Dml30MsReturnBw, dram_clock_change_latency_override) {
  for (double over : {0.0, 50.0}) {
    auto lib = msrig::baseline();
    lib->vba.DRAMClockChangeLatencyOverride = over;
    orv::dml30_ms_return_bandwidth(lib.get());
    EXPECT_EQ(lib->vba.FinalDRAMClockChangeLatency, over > 0 ? over : 404) << over;
  }
}

TEST(Dml30MsReturnBw, minimum_dcfclk_mode_lowers_and_clamps_the_clock) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.UseMinimumRequiredDCFCLK = true;
  orv::dml30_ms_return_bandwidth(lib.get());
  double low[kStates][2];
  for (uint32_t i = 0; i < kStates; ++i) {
    for (uint32_t j = 0; j < 2; ++j) {
      low[i][j] = v.DCFCLKState[i][j];
      EXPECT_GT(low[i][j], 0);
      EXPECT_LT(low[i][j], v.DCFCLKPerState[i] / 2) << i << j;
      EXPECT_DOUBLE_EQ(v.ReturnBWPerState[i][j], 64 * low[i][j] * 0.4);
    }
  }

  // A margin below 100 % adds nothing; 100 % doubles the need.
  v.PercentMarginOverMinimumRequiredDCFCLK = 99;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(v.DCFCLKState[1][0], low[1][0]);
  v.PercentMarginOverMinimumRequiredDCFCLK = 100;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_FLOAT_EQ(v.DCFCLKState[1][0], 2 * low[1][0]);

  // Clamped to the SoC's minimum only when asked.
  v.PercentMarginOverMinimumRequiredDCFCLK = 0;
  v.MinDCFCLK = 400;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_EQ(v.DCFCLKState[1][0], low[1][0]);
  v.ClampMinDCFCLK = true;
  orv::dml30_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) EXPECT_EQ(v.DCFCLKState[i][1], 400) << i;

  // Without time to prefetch a state needs its full DCFCLK.
  v.ClampMinDCFCLK = false;
  for (uint32_t i = 0; i < kStates; ++i) v.MaximumVStartupAllStates[i][0][0] = 1;
  orv::dml30_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.DCFCLKState[i][0], v.DCFCLKPerState[i]) << i;
    EXPECT_EQ(v.DCFCLKState[i][1], low[i][1]) << i;
  }
}

}  // namespace mssizing

namespace mssizing {

// Minimum-DCFCLK mode with every plane limited to 24 lines of VStartup, so
// that the prefetch, not the average bandwidth, sets the clock.  The page
// tables, host VM, flips and dynamic metadata each take time from the
// prefetch and raise the clock; the values pin the calculation.
TEST(Dml30MsReturnBw, minimum_dcfclk_grows_with_what_the_prefetch_must_fetch) {
  const struct {
    const char* what;
    bool gpuvm, hostvm, flip, dynamic, dynamic_vm;
    uint32_t levels;
    double dcfclk;  // state 0, variant 0
  } cases[] = {
      {"pixels only", false, false, false, false, false, 4, 38.588295},
      {"GPU VM, 1 level", true, false, false, false, false, 1, 38.760254},
      {"GPU VM, 2 levels", true, false, false, false, false, 2, 39.226204},
      {"GPU VM, 4 levels", true, false, false, false, false, 4, 39.280880},
      {"GPU VM and flips", true, false, true, false, false, 4, 39.314629},
      {"host VM", true, true, false, false, false, 4, 46.585636},
      // the metadata's transfer and keep-out leave no time: the state's clock
      {"dynamic metadata", true, false, false, true, false, 4, 560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.UseMinimumRequiredDCFCLK = true;
    v.GPUVMEnable = c.gpuvm;
    v.HostVMEnable = c.hostvm;
    v.HostVMMaxNonCachedPageTableLevels = 2;
    v.GPUVMMaxPageTableLevels = c.levels;
    v.ImmediateFlipRequirement[0] = c.flip ? 1 : 0;
    v.DynamicMetadataEnable[0] = c.dynamic;
    v.DynamicMetadataVMEnabled = c.dynamic_vm;
    v.DynamicMetadataTransmittedBytes[0] = 100;
    orv::dml30_ms_sizing(lib.get());
    for (uint32_t i = 0; i < kStates; ++i)
      for (uint32_t j = 0; j < 2; ++j) v.MaximumVStartupAllStates[i][j][0] = 24;
    orv::dml30_ms_return_bandwidth(lib.get());
    EXPECT_NEAR(v.DCFCLKState[0][0], c.dcfclk, 1e-5);
  }
}

}  // namespace mssizing
