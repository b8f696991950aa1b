// DCN 3.1 mode support, the return bandwidth from the SDP port and DRAM
// shares, the re-ordering buffer with 102 cycles of arbiter delay, the
// active-bandwidth share, and the minimum DCFCLK without margin or clamp.
#include "tests/dml31_ms/rig.h"

namespace ms31return {

using ms31::kStates;

// State 0 set by hand: a 64-byte bus at 600 MHz and a 32-byte fabric at
// 1000 MHz give F = min(38400, 32000) = 32000; DRAM 16 x 2 bytes x 1562.5
// MT/s = 50000.
void hand_state(orv::dml_vba_vars& v) {
  v.ReturnBusWidth = 64;
  v.DCFCLKPerState[0] = 600;
  v.FabricClockPerState[0] = 1000;
  v.FabricDatapathToDCNDataReturn = 32;
  v.NumberOfChannels = 16;
  v.DRAMChannelWidth = 2;
  v.DRAMSpeedPerState[0] = 1562.5;
  v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency = 60;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly = 80;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData = 30;
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31 = 50;
  v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation = 40;
  // the DCN 3.0 shares, which DCN 3.1 does not read
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly = 10;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData = 10;
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation = 10;
}

TEST(Dml31MsReturnBw, return_bandwidth_from_the_sdp_and_dram_shares) {
  const struct {
    const char* what;
    bool hostvm;
    double fabric_mhz, dram_mts;
    double return_bw;  // min(F x 60 %, DRAM x q)
    double active;     // min(F x 50 %, DRAM x 40 %)
  } cases[] = {
      {"SDP bound", false, 1000, 1562.5, 19200, 16000},
      {"host VM takes the mixed DRAM share", true, 1000, 1562.5, 15000, 16000},
      {"slower fabric", false, 500, 1562.5, 9600, 8000},
      {"slower DRAM", false, 1000, 500, 12800, 6400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    hand_state(v);
    v.HostVMEnable = c.hostvm;
    v.FabricClockPerState[0] = c.fabric_mhz;
    v.DRAMSpeedPerState[0] = c.dram_mts;
    orv::dml31_ms_return_bandwidth(lib.get());
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(v.DCFCLKState[0][j], 600);
      EXPECT_DOUBLE_EQ(v.ReturnBWPerState[0][j], c.return_bw);
      EXPECT_DOUBLE_EQ(v.MaxTotalVerticalActiveAvailableBandwidthByVariant[0][j], c.active);
    }
  }
}

TEST(Dml31MsReturnBw, active_bandwidth_within_the_allowed_share) {
  for (double total : {16000.0, 16000.5}) {
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    hand_state(v);
    v.ReadBandwidthLuma[0] = total - 100;
    v.ReadBandwidthChroma[0] = 100;
    orv::dml31_ms_return_bandwidth(lib.get());
    EXPECT_EQ(v.TotalVerticalActiveBandwidthSupportByVariant[0][0], total <= 16000) << total;
    EXPECT_EQ(v.TotalVerticalActiveBandwidthSupportByVariant[0][1], total <= 16000) << total;
  }
}

// 16 channels x 4096 bytes out of order at 560 MHz and 14336 bytes per us:
// 65536 / 14336 + (131 + 102) / 560 = 4.9875 us, 71501 bytes, where 32
// cycles of arbiter delay need 69709.  The buffer less its 8 KB chunk must
// hold more; a buffer smaller than its chunk holds nothing in both
// generations.
TEST(Dml31MsReturnBw, reordering_buffer_counts_102_cycles_of_arbiter_delay) {
  const struct {
    uint32_t kbytes;
    bool dcn31, dcn30;
  } cases[] = {{76, false, false}, {77, false, true}, {78, true, true}, {4, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kbytes);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.ROBBufferSizeInKByte = c.kbytes;
    orv::dml31_ms_return_bandwidth(lib.get());
    ASSERT_EQ(v.ReturnBWPerState[0][0], 14336);
    EXPECT_EQ(v.ReorderingBytes, 65536u);
    EXPECT_EQ(v.ROBSupportByVariant[0][0], c.dcn31);
    EXPECT_EQ(v.ROBSupportByVariant[0][1], c.dcn31);
    orv::dml30_ms_return_bandwidth(lib.get());
    EXPECT_EQ(v.ROBSupportByVariant[0][0], c.dcn30);
  }
}

TEST(Dml31MsReturnBw, no_planes_still_form_the_bandwidth_and_checks) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = 0;
  v.ReadBandwidthLuma[0] = 1e9;  // past the active planes: not read
  orv::dml31_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      EXPECT_FLOAT_EQ(v.ReturnBWPerState[i][j], 64 * v.DCFCLKPerState[i] * 0.4);
      EXPECT_TRUE(v.ROBSupportByVariant[i][j]);
      EXPECT_TRUE(v.TotalVerticalActiveBandwidthSupportByVariant[i][j]);
    }
}

// Without planes the need is the deep-sleep DCFCLK x 1.05: no margin, no
// clamp to the SoC's minimum (DCN 3.0 doubles it with a 100 % margin and
// raises it to the minimum).
TEST(Dml31MsReturnBw, minimum_dcfclk_has_no_margin_and_no_clamp) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = 0;
  v.UseMinimumRequiredDCFCLK = true;
  v.PercentMarginOverMinimumRequiredDCFCLK = 100;
  v.ClampMinDCFCLK = true;
  v.MinDCFCLK = 400;
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) v.ProjectedDCFCLKDeepSleepAllStates[i][j] = 100 + 10 * j;
  orv::dml31_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_FLOAT_EQ(v.DCFCLKState[i][0], 105) << i;
    EXPECT_FLOAT_EQ(v.DCFCLKState[i][1], 115.5) << i;
    EXPECT_FLOAT_EQ(v.ReturnBWPerState[i][0], 64 * v.DCFCLKState[i][0] * 0.4) << i;
  }
  v.ClampMinDCFCLK = false;
  orv::dml30_ms_return_bandwidth(lib.get());
  EXPECT_FLOAT_EQ(v.DCFCLKState[0][0], 210);
}

TEST(Dml31MsReturnBw, minimum_dcfclk_lowers_the_clock_unless_the_prefetch_has_no_time) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  orv::dml31_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) EXPECT_EQ(v.DCFCLKState[i][j], v.DCFCLKPerState[i]);

  v.UseMinimumRequiredDCFCLK = true;
  orv::dml31_ms_return_bandwidth(lib.get());
  double low[kStates][2];
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) {
      low[i][j] = v.DCFCLKState[i][j];
      EXPECT_GT(low[i][j], 0);
      EXPECT_LT(low[i][j], v.DCFCLKPerState[i] / 2) << i << j;
    }

  // Prefetch mode 0 waits for the SoC's DRAM clock change latency, not for
  // the DCN 3.0 final latency.
  v.MaxPrefetchMode = 0;
  v.FinalDRAMClockChangeLatency = 1e6;
  orv::dml31_ms_return_bandwidth(lib.get());
  EXPECT_LT(v.DCFCLKState[0][0], v.DCFCLKPerState[0] / 2);
  EXPECT_GT(v.DCFCLKState[0][0], low[0][0]);
  v.MaxPrefetchMode = 2;

  // The average need counts the DCN 3.1 share of the SDP port bandwidth
  // the display may use: 1 % of it asks for more than the state has.
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation = 1;
  orv::dml31_ms_return_bandwidth(lib.get());
  EXPECT_EQ(v.DCFCLKState[0][0], low[0][0]);
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31 = 1;
  orv::dml31_ms_return_bandwidth(lib.get());
  EXPECT_EQ(v.DCFCLKState[0][0], v.DCFCLKPerState[0]);
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation31 = 40;

  // One line of VStartup in variant 0 leaves no prefetch time.
  for (uint32_t i = 0; i < kStates; ++i) v.MaximumVStartupAllStates[i][0][0] = 1;
  orv::dml31_ms_return_bandwidth(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.DCFCLKState[i][0], v.DCFCLKPerState[i]) << i;
    EXPECT_EQ(v.DCFCLKState[i][1], low[i][1]) << i;
  }
}

// Every plane limited to 24 lines of VStartup, so that the prefetch sets the
// clock; the values pin the calculation, the DCN 3.0 values (with the same
// shares) show where the generations part.
TEST(Dml31MsReturnBw, minimum_dcfclk_grows_with_what_the_prefetch_must_fetch) {
  const struct {
    const char* what;
    bool gpuvm, hostvm, flip, dynamic;
    double dcn31, dcn30;  // state 0, variant 0
  } cases[] = {
      {"pixels only", false, false, false, false, 38.902760, 38.588295},
      {"GPU VM, 4 levels", true, false, false, false, 39.755096, 39.280880},
      {"GPU VM and flips", true, false, true, false, 39.839470, 39.314629},
      {"host VM", true, true, false, false, 49.751175, 46.585636},
      {"dynamic metadata", true, false, false, true, 560, 560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.UseMinimumRequiredDCFCLK = true;
    v.GPUVMEnable = c.gpuvm;
    v.HostVMEnable = c.hostvm;
    v.HostVMMaxNonCachedPageTableLevels = 2;
    v.GPUVMMaxPageTableLevels = 4;
    v.ImmediateFlipRequirement[0] = c.flip ? 1 : 0;
    v.DynamicMetadataEnable[0] = c.dynamic;
    v.DynamicMetadataTransmittedBytes[0] = 100;
    for (bool dcn31 : {true, false}) {
      if (dcn31)
        orv::dml31_ms_sizing(lib.get());
      else
        orv::dml30_ms_sizing(lib.get());
      for (uint32_t i = 0; i < kStates; ++i)
        for (uint32_t j = 0; j < 2; ++j) v.MaximumVStartupAllStates[i][j][0] = 24;
      if (dcn31)
        orv::dml31_ms_return_bandwidth(lib.get());
      else
        orv::dml30_ms_return_bandwidth(lib.get());
      EXPECT_NEAR(v.DCFCLKState[0][0], dcn31 ? c.dcn31 : c.dcn30, 1e-5) << dcn31;
    }
  }
}

}  // namespace ms31return
