// DCN 3.1 mode support, the prefetch search of every state and variant: the
// configuration's urgent latency, the host VM inefficiency factor, the extra
// latency with 102 cycles of arbiter delay, the read bandwidth with
// prefetch, the immediate-flip check, and the failures a search step gives.
// The scratch values checked are those of the last state and variant
// searched (state 4, variant 1).
#include <algorithm>

#include "tests/dml31_ms/rig.h"

namespace ms31prefetch {

using ms31::kStates;

constexpr uint32_t kLast = kStates - 1;

void rerun(orv::display_mode_lib* lib) { orv::dml31_mode_support(lib); }

double extra_latency(const orv::dml_vba_vars& v, double factor) {
  const double bytes = orv::dml31_calculate_extra_latency_bytes(
      v.ReorderingBytes, v.TotalNumberOfActiveDPP[kLast][1], v.PixelChunkSizeInKByte,
      v.TotalNumberOfDCCActiveDPP[kLast][1], v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, 1,
      v.NoOfDPP[kLast][1], v.DPTEGroupBytes, factor, v.HostVMMinPageSize,
      v.HostVMMaxNonCachedPageTableLevels);
  return (131 + 102) / v.DCFCLKState[kLast][1] + bytes / v.ReturnBWPerState[kLast][1];
}

// The VM-only return bandwidth against the state's: with DRAM at 100 MT/s
// (3200 bytes per us) the state returns 40 % of it and VM data 20 %.
TEST(Dml31MsPrefetch, host_vm_inefficiency_and_the_extra_latency) {
  const struct {
    const char* what;
    bool gpuvm, hostvm, slow_dram;
    double factor;
  } cases[] = {
      {"no VM", false, false, false, 1},
      {"GPU VM only", true, false, true, 1},
      {"host VM without GPU VM", false, true, true, 1},
      {"host VM, VM data at half the share", true, true, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = c.gpuvm;
    v.HostVMEnable = c.hostvm;
    v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly = 20;
    if (c.slow_dram) v.DRAMSpeedPerState[kLast] = 100;
    rerun(lib.get());
    if (c.slow_dram) ASSERT_FLOAT_EQ(v.ReturnBWPerState[kLast][1], 1280);
    EXPECT_DOUBLE_EQ(v.HostVMInefficiencyFactor, c.factor);
    EXPECT_DOUBLE_EQ(v.ExtraLatency, extra_latency(v, c.factor));
  }
}

// Host VM with the VM data at half the state's return bandwidth, while the
// state keeps its full bandwidth: the prefetch and flip schedules fetch
// each page-table byte twice.
TEST(Dml31MsPrefetch, the_inefficiency_factor_reaches_the_prefetch_and_flip_schedules) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.HostVMEnable = true;
  v.HostVMMaxNonCachedPageTableLevels = 1;
  const double dram = v.DRAMSpeedPerState[kLast] * 16 * 2;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly = 30720.0 / 2 / dram * 100;
  rerun(lib.get());
  ASSERT_EQ(v.ReturnBWPerState[kLast][1], 30720);
  ASSERT_FLOAT_EQ(v.HostVMInefficiencyFactor, 2);
  ASSERT_TRUE(v.PrefetchSupported[kLast][1]);
  ASSERT_TRUE(v.VRatioInPrefetchSupported[kLast][1]);

  const double lt = 2200 / 148.5;
  const double pde = static_cast<uint32_t>(v.PDEAndMetaPTEBytesPerFrameAllStates[kLast][1][0]);
  const double meta = static_cast<uint32_t>(v.MetaRowBytesAllStates[kLast][1][0]);
  const double dpte = static_cast<uint32_t>(v.DPTEBytesPerRowAllStates[kLast][1][0]);
  ASSERT_GT(pde, 0);
  ASSERT_GT(v.LinesForMetaPTE[0], 0);
  EXPECT_FLOAT_EQ(v.prefetch_vmrow_bw[0],
                  std::max(pde * 2 / (v.LinesForMetaPTE[0] * lt),
                           (meta + dpte * 2) / (v.LinesForMetaAndDPTERow[0] * lt)));

  // The flip of the last step, again with the same inputs.
  const double flip_bw = v.final_flip_bw[0];
  const double vm_lines = v.DestinationLinesToRequestVMInImmediateFlip[0];
  orv::dml31_calculate_flip_schedule(lib.get(), 0, 2, v.ExtraLatency, v.UrgLatency[kLast],
                                     v.PDEAndMetaPTEBytesPerFrameAllStates[kLast][1][0],
                                     v.MetaRowBytesAllStates[kLast][1][0],
                                     v.DPTEBytesPerRowAllStates[kLast][1][0]);
  EXPECT_DOUBLE_EQ(v.final_flip_bw[0], flip_bw);
  EXPECT_DOUBLE_EQ(v.DestinationLinesToRequestVMInImmediateFlip[0], vm_lines);
  orv::dml31_calculate_flip_schedule(lib.get(), 0, 1, v.ExtraLatency, v.UrgLatency[kLast],
                                     v.PDEAndMetaPTEBytesPerFrameAllStates[kLast][1][0],
                                     v.MetaRowBytesAllStates[kLast][1][0],
                                     v.DPTEBytesPerRowAllStates[kLast][1][0]);
  EXPECT_NE(v.final_flip_bw[0], flip_bw);
}

TEST(Dml31MsPrefetch, urgent_latency_follows_the_fabric_clock_of_the_record) {
  const struct {
    bool adjust;
    double fabric_mhz, latency;
  } cases[] = {{false, 500, 6}, {true, 1000, 6}, {true, 500, 26}, {true, 2000, -4}};
  double burst[4];
  for (uint32_t n = 0; n < 4; ++n) {
    const auto& c = cases[n];
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    v.UrgentLatencyVMDataOnly = 6;
    v.DoUrgentLatencyAdjustment = c.adjust;
    v.UrgentLatencyAdjustmentFabricClockReference = 1000;
    v.UrgentLatencyAdjustmentFabricClockComponent = 20;
    v.FabricClock = c.fabric_mhz;
    orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
    EXPECT_DOUBLE_EQ(v.UrgentLatency, c.latency) << n;
    burst[n] = v.UrgentBurstFactorLumaPre[0];
  }
  EXPECT_EQ(burst[0], burst[1]);
  EXPECT_GT(burst[2], burst[1]);
}

// A plane whose active-time pixel bandwidth alone exceeds its prefetch
// needs: DCN 3.1 adds its cursor and row bandwidth, DCN 3.0 takes the
// pixels alone.
TEST(Dml31MsPrefetch, read_bandwidth_with_prefetch_adds_pixels_cursor_and_rows) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  rerun(lib.get());
  v.VActivePixelBandwidth[kLast][1][0] = 8000;
  orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
  const double rows = v.NoOfDPP[kLast][1][0] * (v.MetaRowBandwidthAllStates[kLast][1][0] +
                                                 v.DPTERowBandwidthAllStates[kLast][1][0]);
  ASSERT_GT(rows, 0);
  EXPECT_FLOAT_EQ(v.MaximumReadBandwidthWithPrefetch,
                  8000 + v.VActiveCursorBandwidth[kLast][1][0] + rows);
  EXPECT_TRUE(v.PrefetchSupported[kLast][1]);
  orv::dml30_ms_prefetch_flip_and_watermarks(lib.get());
  EXPECT_FLOAT_EQ(v.MaximumReadBandwidthWithPrefetch, 8000);
}

// The ODM mode of the state reaches the prefetch schedule; the input ODM
// mode is left as the fetch set it.  Mode 0 waits for the SoC's DRAM clock
// change latency (the DCN 3.0 final latency is not read).
TEST(Dml31MsPrefetch, per_state_inputs_of_the_schedule) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 1;
  v.FinalDRAMClockChangeLatency = 1e6;
  rerun(lib.get());
  EXPECT_EQ(v.PrefetchMode[kLast][1], 0u);
  EXPECT_DOUBLE_EQ(v.TWait, 404 + v.UrgLatency[kLast]);
  const double without = v.DSTXAfterScaler[0];
  v.ODMCombineEnablePerState[kLast][0] = 1;
  orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
  EXPECT_EQ(v.ODMCombineEnabled[0], 0u);
  EXPECT_GT(v.DSTXAfterScaler[0], without);
  EXPECT_DOUBLE_EQ(v.TimeCalc, 24 / v.ProjectedDCFCLKDeepSleepAllStates[kLast][1]);
}

// With GPU VM and a 160 us urgent latency the page-table fetch needs 32
// lines or more at the largest VStartup; VStartup is lowered a line at a
// time until no prefetch fits, and then the next prefetch mode is tried.
TEST(Dml31MsPrefetch, rows_too_large_lower_vstartup_before_the_next_mode) {
  auto lib = ms31::validated({dmlfix::plane_pipe(1920, 1080, 2200, 2200, 148.5)});
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.UrgentLatencyPixelDataOnly = 160;
  rerun(lib.get());
  EXPECT_EQ(v.MaxMaxVStartup[kLast][1], 1023);
  EXPECT_EQ(v.PrefetchMode[kLast][1], 2u);
  EXPECT_FALSE(v.PrefetchSupported[kLast][1]);
  EXPECT_LT(v.MaxVStartup, 1023);
  EXPECT_GT(v.MaxVStartup, 9);
  EXPECT_EQ(v.NextMaxVStartup, 1023);
  EXPECT_TRUE(v.NoTimeForPrefetch[kLast][1][0]);
}

// Each way a search step fails, set by hand on one state and variant.
TEST(Dml31MsPrefetch, failures_of_a_search_step) {
  const struct {
    const char* what;
    void (*set)(orv::dml_vba_vars& v);
    bool prefetch, ratio, metadata, other_variant;
  } cases[] = {
      {"active bandwidth above the return bandwidth",
       [](orv::dml_vba_vars& v) { v.ReturnBWPerState[2][0] = v.TotalVActivePixelBandwidth[2][0]; },
       false, true, true, true},
      {"urgent latency not hidden",
       [](orv::dml_vba_vars& v) { v.NotUrgentLatencyHiding[2][0] = true; }, false, true, true,
       true},
      {"prefetch above the return bandwidth",
       [](orv::dml_vba_vars& v) { v.VActivePixelBandwidth[2][0][0] = v.ReturnBWPerState[2][0]; },
       false, true, true, true},
      // two lines of prefetch: the ratios exceed 4
      {"VStartup of 3 lines",
       [](orv::dml_vba_vars& v) {
         v.MaximumVStartupAllStates[2][0][0] = 3;
         v.MaxMaxVStartup[2][0] = 3;
       },
       true, false, true, true},
      {"no time for the dynamic metadata",
       [](orv::dml_vba_vars& v) {
         v.DynamicMetadataEnable[0] = true;
         v.DynamicMetadataTransmittedBytes[0] = 1000;
         v.DynamicMetadataLinesBeforeActiveRequired[0] = 44;
       },
       true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lib = ms31::baseline();
    orv::dml_vba_vars& v = lib->vba;
    c.set(v);
    orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
    EXPECT_EQ(v.PrefetchSupported[2][0], c.prefetch);
    EXPECT_EQ(v.VRatioInPrefetchSupported[2][0], c.ratio);
    EXPECT_EQ(v.DynamicMetadataSupported[2][0], c.metadata);
    orv::dml31_ms_verdict(lib.get(), true, false, true, true);
    EXPECT_FALSE(v.ModeSupport[2][0]);
    EXPECT_EQ(v.ModeSupport[2][1], c.other_variant);
  }
}

TEST(Dml31MsFlip, flips_fit_per_plane_and_in_total) {
  auto lib = ms31::baseline();
  orv::dml_vba_vars& v = lib->vba;
  v.GPUVMEnable = true;
  v.ImmediateFlipRequirement[0] = 1;
  v.AllowDRAMSelfRefreshOrDRAMClockChangeInVblank = 1;
  rerun(lib.get());
  const double n = v.NoOfDPP[kLast][1][0];
  EXPECT_EQ(v.TotImmediateFlipBytes,
            static_cast<uint32_t>(n * v.PDEAndMetaPTEBytesPerFrameAllStates[kLast][1][0] +
                                  v.MetaRowBytesAllStates[kLast][1][0] +
                                  v.DPTEBytesPerRowAllStates[kLast][1][0]));
  EXPECT_TRUE(v.ImmediateFlipSupportedForPipe[0]);
  EXPECT_GT(v.final_flip_bw[0], 0);
  for (uint32_t i = 0; i < kStates; ++i)
    for (uint32_t j = 0; j < 2; ++j) EXPECT_TRUE(v.ImmediateFlipSupportedForState[i][j]);
  EXPECT_TRUE(v.ModeIsSupported);

  // The prefetch takes all the return bandwidth: it still fits, the flip
  // has almost nothing left, and a required flip fails the state.
  v.VActivePixelBandwidth[kLast][1][0] =
      v.ReturnBWPerState[kLast][1] - v.VActiveCursorBandwidth[kLast][1][0] -
      n * (v.MetaRowBandwidthAllStates[kLast][1][0] + v.DPTERowBandwidthAllStates[kLast][1][0]);
  orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
  EXPECT_TRUE(v.PrefetchSupported[kLast][1]);
  EXPECT_TRUE(v.VRatioInPrefetchSupported[kLast][1]);
  EXPECT_FALSE(v.ImmediateFlipSupportedForState[kLast][1]);
  EXPECT_TRUE(v.ImmediateFlipSupportedForState[kLast][0]);
  orv::dml31_ms_verdict(lib.get(), true, false, true, true);
  EXPECT_FALSE(v.ModeSupport[kLast][1]);
  EXPECT_TRUE(v.ModeSupport[kLast][0]);
  v.ImmediateFlipRequirement[0] = 0;
  orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
  orv::dml31_ms_verdict(lib.get(), true, false, true, true);
  EXPECT_TRUE(v.ModeSupport[kLast][1]);
  v.ImmediateFlipRequirement[0] = 1;

  // A step whose prefetch fails has no flip support.
  v.ReturnBWPerState[kLast][0] = 1;
  orv::dml31_ms_prefetch_flip_and_watermarks(lib.get(), true);
  EXPECT_FALSE(v.PrefetchSupported[kLast][0]);
  EXPECT_FALSE(v.ImmediateFlipSupportedForState[kLast][0]);
}

}  // namespace ms31prefetch
