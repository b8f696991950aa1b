// DCN 3.0 mode support, the prefetch search of every state and variant
// over prefetch modes and VStartup values, the immediate-flip check of each
// search step, and the watermarks that say whether the DRAM clock can
// change.  The scratch values checked are those of the last state and
// variant searched (state 4, variant 1).
#include <algorithm>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"
#include "tests/dml30_ms/ms_rig.h"

namespace msprefetch {

using msrig::kStates;

constexpr uint32_t kLast = kStates - 1;

// Mode support again over the record, as the library's entry point runs it.
void rerun(orv::display_mode_lib* lib) { orv::dml30_mode_support(lib); }

TEST(Dml30MsPrefetch, the_allowance_code_bounds_the_prefetch_modes) {
  const struct {
    int32_t code;
    uint32_t mode;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 0}};
  for (const auto& c : cases) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = c.code;
    rerun(lib.get());
    for (uint32_t i = 0; i < kStates; ++i)
      for (uint32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(v.PrefetchMode[i][j], c.mode) << c.code;
        EXPECT_TRUE(v.PrefetchSupported[i][j]) << c.code;
      }
    EXPECT_TRUE(v.ModeIsSupported);
  }
}

// Three lines of vertical blanking leave no time to prefetch: every step
// fails and the last one (the largest mode allowed) stands.
TEST(Dml30MsPrefetch, a_search_without_success_ends_at_the_largest_mode) {
  for (int32_t code : {0, 1, 2}) {
    auto lib = msrig::validated({dmlfix::plane_pipe(1920, 1080, 2200, 1083, 148.5)});
    orv::dml_vba_vars& v = lib->vba;
    v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = code;
    v.ImmediateFlipRequirement[0] = 1;
    rerun(lib.get());
    SCOPED_TRACE(code);
    for (uint32_t i = 0; i < kStates; ++i) {
      for (uint32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(v.MaxMaxVStartup[i][j], 2);
        EXPECT_EQ(v.PrefetchMode[i][j], code == 0 ? 2u : code == 1 ? 0u : 1u);
        EXPECT_FALSE(v.PrefetchSupported[i][j]);
        EXPECT_TRUE(v.NoTimeForPrefetch[i][j][0]);
        EXPECT_FALSE(v.VRatioInPrefetchSupported[i][j]);
        EXPECT_FALSE(v.ImmediateFlipSupportedForState[i][j]);
        EXPECT_FALSE(v.ModeSupport[i][j]);
      }
    }
    EXPECT_EQ(v.MaxVStartup, 2);
    EXPECT_EQ(v.VoltageLevel, kStates);
  }
}

// With GPU VM and a 160 us urgent latency the page-table fetch needs 32
// lines or more at the largest VStartup; VStartup is lowered a line at a
// time until no prefetch fits, and then the next prefetch mode is tried.
TEST(Dml30MsPrefetch, rows_too_large_lower_vstartup_before_the_next_mode) {
  auto lib = msrig::validated({dmlfix::plane_pipe(1920, 1080, 2200, 2200, 148.5)});
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.UrgentLatencyPixelDataOnly = 150;
  rerun(lib.get());
  EXPECT_EQ(v.MaxMaxVStartup[kLast][1], 1119);
  EXPECT_EQ(v.MaxVStartup, 1119);  // 30.75 lines: no lowering
  EXPECT_EQ(v.LinesForMetaPTE[0], 30.75);
  EXPECT_FALSE(v.AnyLinesForVMOrRowTooLarge);

  v.UrgentLatencyPixelDataOnly = 160;
  rerun(lib.get());
  EXPECT_EQ(v.PrefetchMode[kLast][1], 2u);
  EXPECT_FALSE(v.PrefetchSupported[kLast][1]);
  // the last step of mode 2: the first VStartup, going down from 1119,
  // without time for the prefetch
  EXPECT_EQ(v.MaxVStartup, 67);
  EXPECT_EQ(v.NextMaxVStartup, 1119);
  EXPECT_TRUE(v.NoTimeForPrefetch[kLast][1][0]);

  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 1;  // mode 0 only
  rerun(lib.get());
  EXPECT_EQ(v.PrefetchMode[kLast][1], 0u);
  EXPECT_GT(v.MaxVStartup, 67);  // mode 0 also waits for the DRAM clock change
  EXPECT_LT(v.MaxVStartup, 1119);
}

TEST(Dml30MsPrefetch, per_state_inputs_of_the_schedule) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.ODMCombinePolicy = 2;
  rerun(lib.get());
  // the input ODM mode holds the last state searched
  EXPECT_EQ(v.ODMCombineEnabled[0], 1u);
  EXPECT_EQ(v.NoOfDPPThisState[0], 2u);
  EXPECT_DOUBLE_EQ(v.TimeCalc, 24 / v.ProjectedDCFCLKDeepSleepAllStates[kLast][1]);
  const double bytes = orv::dml30_calculate_extra_latency_bytes(
      v.ReorderingBytes, v.TotalNumberOfActiveDPP[kLast][1], v.PixelChunkSizeInKByte,
      v.TotalNumberOfDCCActiveDPP[kLast][1], v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, 1,
      v.NoOfDPP[kLast][1], v.DPTEGroupBytes,
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly, v.HostVMMinPageSize,
      v.HostVMMaxNonCachedPageTableLevels);
  EXPECT_DOUBLE_EQ(v.ExtraLatency,
                   (131 + 32) / v.DCFCLKState[kLast][1] + bytes / v.ReturnBWPerState[kLast][1]);
  // the cursor during prefetch at the prefetch ratio
  EXPECT_DOUBLE_EQ(v.cursor_bw_pre[0],
                   256.0 * 32 / 8 / (2200 / 148.5) * v.VRatioPreY[kLast][1][0]);
  EXPECT_GT(v.VRatioPreY[kLast][1][0], 1);
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) EXPECT_GT(v.RequiredPrefetchPixelDataBWLuma[i][j][0], 0);
}

// Return bandwidth set by hand, then the prefetch stage alone.
TEST(Dml30MsPrefetch, return_bandwidth_and_latency_hiding_gate_the_prefetch) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  const double active = v.TotalVActiveCursorBandwidth[2][0] + v.TotalVActivePixelBandwidth[2][0] +
                        v.TotalMetaRowBandwidth[2][0] + v.TotalDPTERowBandwidth[2][0];
  v.ReturnBWPerState[2][0] = active * 0.999;
  v.ReturnBWPerState[3][0] = active;
  orv::dml30_ms_prefetch_flip_and_watermarks(lib.get());
  EXPECT_FALSE(v.BandwidthWithoutPrefetchSupported[2][0]);
  EXPECT_FALSE(v.PrefetchSupported[2][0]);
  EXPECT_TRUE(v.BandwidthWithoutPrefetchSupported[3][0]);
  EXPECT_TRUE(v.BandwidthWithoutPrefetchSupported[2][1]);
  EXPECT_TRUE(v.PrefetchSupported[2][1]);

  auto hiding = msrig::baseline();
  hiding->vba.NotUrgentLatencyHiding[1][1] = true;
  orv::dml30_ms_prefetch_flip_and_watermarks(hiding.get());
  EXPECT_FALSE(hiding->vba.BandwidthWithoutPrefetchSupported[1][1]);
  EXPECT_FALSE(hiding->vba.PrefetchSupported[1][1]);
  EXPECT_TRUE(hiding->vba.PrefetchSupported[1][0]);
}

// The plane's active-time bandwidth raised by hand up to the return
// bandwidth of state 4 (30720 bytes per us); the active-time totals stay.
TEST(Dml30MsPrefetch, prefetch_bandwidth_must_fit_the_return_bandwidth) {
  for (double extra : {0.0, 0.5}) {
    auto lib = msrig::baseline();
    orv::dml_vba_vars& v = lib->vba;
    ASSERT_EQ(v.ReturnBWPerState[kLast][1], 30720);
    v.VActivePixelBandwidth[kLast][1][0] = 30720 + extra;
    orv::dml30_ms_prefetch_flip_and_watermarks(lib.get());
    EXPECT_EQ(v.PrefetchSupported[kLast][1], extra == 0) << extra;
    EXPECT_TRUE(v.PrefetchSupported[kLast][0]);
    EXPECT_TRUE(v.BandwidthWithoutPrefetchSupported[kLast][1]);
  }
}

// With GPU VM the flip re-fetches each DPP's page-table bytes of a frame
// and the plane's meta and PTE rows once.
TEST(Dml30MsFlip, flip_bytes_and_support_of_a_split_plane) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.ImmediateFlipRequirement[0] = 1;
  rerun(lib.get());
  ASSERT_EQ(v.NoOfDPP[kLast][1][0], 2u);
  const double pde = v.PDEAndMetaPTEBytesPerFrameAllStates[kLast][1][0];
  ASSERT_GT(pde, 0);
  EXPECT_EQ(v.TotImmediateFlipBytes,
            static_cast<uint32_t>(2 * pde + v.MetaRowBytesAllStates[kLast][1][0] +
                                  v.DPTEBytesPerRowAllStates[kLast][1][0]));
  EXPECT_TRUE(v.ImmediateFlipSupportedForPipe[0]);
  EXPECT_GT(v.final_flip_bw[0], 0);
  EXPECT_GT(v.DestinationLinesToRequestVMInImmediateFlip[0], 0);
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) EXPECT_TRUE(v.ImmediateFlipSupportedForState[i][j]);
  EXPECT_TRUE(v.ModeIsSupported);
  EXPECT_TRUE(v.ImmediateFlipSupport);

  const double available = v.BandwidthAvailableForImmediateFlip;
  double prefetch = 0;
  const double dpp = 2;
  prefetch = std::max(v.VActivePixelBandwidth[kLast][1][0] + v.VActiveCursorBandwidth[kLast][1][0],
                      dpp * (v.RequiredPrefetchPixelDataBWLuma[kLast][1][0] *
                                 v.UrgentBurstFactorLumaPre[0] +
                             v.RequiredPrefetchPixelDataBWChroma[kLast][1][0] *
                                 v.UrgentBurstFactorChromaPre[0]) +
                          v.cursor_bw_pre[0] * v.UrgentBurstFactorCursorPre[0]);
  EXPECT_FLOAT_EQ(available, v.ReturnBWPerState[kLast][1] - prefetch);
  EXPECT_LE(v.total_dcn_read_bw_with_flip, v.ReturnBWPerState[kLast][1]);
  EXPECT_GE(v.total_dcn_read_bw_with_flip, dpp * v.final_flip_bw[0]);
}

// Active-time bandwidth raised by hand to just below the return bandwidth:
// the prefetch still fits, the flips no longer do, so a required flip fails
// the state.
TEST(Dml30MsFlip, flips_that_exceed_the_return_bandwidth_fail_when_required) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.ImmediateFlipRequirement[0] = 1;
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 1;
  rerun(lib.get());
  ASSERT_TRUE(v.ImmediateFlipSupportedForState[kLast][1]);
  v.VActivePixelBandwidth[kLast][1][0] = v.ReturnBWPerState[kLast][1] * 0.999;
  orv::dml30_ms_prefetch_flip_and_watermarks(lib.get());
  EXPECT_TRUE(v.PrefetchSupported[kLast][1]);
  EXPECT_FALSE(v.ImmediateFlipSupportedForState[kLast][1]);
  EXPECT_TRUE(v.ImmediateFlipSupportedForState[kLast][0]);
  orv::dml30_ms_verdict(lib.get(), true, false);
  EXPECT_FALSE(v.ModeSupport[kLast][1]);
  EXPECT_TRUE(v.ModeSupport[kLast][0]);

  // The same without the requirement passes.
  v.ImmediateFlipRequirement[0] = 0;
  orv::dml30_ms_prefetch_flip_and_watermarks(lib.get());
  orv::dml30_ms_verdict(lib.get(), true, false);
  EXPECT_FALSE(v.ImmediateFlipSupportedForState[kLast][1]);
  EXPECT_TRUE(v.ModeSupport[kLast][1]);
}

TEST(Dml30MsWatermarks, dram_clock_change_support_per_state_and_variant) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  // one DPP: the DET hides no DRAM clock change, the blank does (mode 0)
  EXPECT_EQ(v.DRAMClockChangeSupport[0][0], orv::DML30_DRAM_CLOCK_CHANGE_VBLANK);
  EXPECT_EQ(v.DRAMClockChangeSupport[0][1], orv::DML30_DRAM_CLOCK_CHANGE_VACTIVE);

  // Prefetch mode 2 leaves no room in the blank; the verdict does not care.
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 3;
  rerun(lib.get());
  for (uint32_t i = 0; i < kStates; ++i) {
    EXPECT_EQ(v.DRAMClockChangeSupport[i][0], orv::DML30_DRAM_CLOCK_CHANGE_UNSUPPORTED) << i;
    EXPECT_TRUE(v.ModeSupport[i][0]) << i;
  }
  EXPECT_EQ(v.VoltageLevel, 0u);
}

TEST(Dml30MsWatermarks, watermarks_of_the_last_state_searched) {
  auto lib = msrig::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.DRAMClockChangeLatencyOverride = 50;
  rerun(lib.get());
  EXPECT_DOUBLE_EQ(v.UrgentWatermark, v.UrgLatency[kLast] + v.ExtraLatency);
  EXPECT_DOUBLE_EQ(v.DRAMClockChangeWatermark, 50 + v.UrgentWatermark);
  EXPECT_DOUBLE_EQ(v.WritebackUrgentWatermark, v.WritebackLatency);
  EXPECT_DOUBLE_EQ(v.WritebackDRAMClockChangeWatermark, 50 + v.WritebackLatency);
  EXPECT_DOUBLE_EQ(v.StutterExitWatermark,
                   v.SRExitTime + v.ExtraLatency + 10 / v.ProjectedDCFCLKDeepSleepAllStates[kLast][1]);
  EXPECT_GE(v.StutterEnterPlusExitWatermark,
            v.SREnterPlusExitTime + v.ExtraLatency +
                10 / v.ProjectedDCFCLKDeepSleepAllStates[kLast][1]);
  EXPECT_DOUBLE_EQ(v.MinActiveDRAMClockChangeLatencySupported,
                   v.MinActiveDRAMClockChangeMargin + 50);
}

}  // namespace msprefetch
