// DCN 3.1 performance calculation: the DCN 3.1 differences of the clock and
// pipe stages (return bandwidth, DSC delay, host VM factor and extra
// latency, largest VStartup, DRAM clock-change latency, no-chroma flag) and
// the order of the whole calculation against DCN 3.0's.  The rig
// recalculates real pipes as DCN 3.0 and then runs stages as DCN 3.1.
#include "tests/dml3x_perf/perf_rig.h"

namespace perf31 {

std::unique_ptr<orv::display_mode_lib> recalculated(std::vector<orv::dml_pipe_params> pipes,
                                                    orv::dml_project project) {
  for (size_t i = 0; i < pipes.size(); ++i) pipes[i].pipe.dest.otg_inst = static_cast<uint8_t>(i);
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  // On a machine: the prefetch search may warn about these unclocked pipes.
  dmlfix::on_machine([&] {
    orv::dml_recalculate_params(lib.get(), pipes.data(), static_cast<uint32_t>(pipes.size()));
  });
  lib->project = project;
  orv::dml_vba_vars& v = lib->vba;
  // The DCN 3.1 shares of the ideal bandwidth (DCN 3.0's records have none).
  v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency = 90;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly = 70;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData = 50;
  v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyVMDataOnly = 30;
  return lib;
}

double sp(double x) { return static_cast<float>(x); }

TEST(Dml31PerfClocks, return_bandwidth_bounds_sdp_and_dram_by_their_own_shares) {
  const struct {
    double dcf_state, fabric, dram;
    bool hostvm;
    double expect;
  } cases[] = {
      {100, 1e9, 1e9, false, 64 * 100 * 0.9},         // return bus at mode support's DCFCLK
      {1e6, 100, 1e9, false, 100 * 32 * 0.9},         // fabric
      {1e6, 1e9, 1000, false, 1000 * 4 * 2 * 0.7},    // DRAM, pixel data only
      {1e6, 1e9, 1000, true, 1000 * 4 * 2 * 0.5},     // DRAM, mixed with VM data
  };
  for (const auto& c : cases) {
    auto lib = perfrig::lib_with_planes(1, 148.5);
    lib->project = orv::DML_PROJECT_DCN31;
    orv::dml_vba_vars& v = lib->vba;
    v.VoltageLevel = 2;
    v.maxMpcComb = 1;
    v.ReturnBusWidth = 64;
    v.DCFCLK = 1;  // not the DCFCLK DCN 3.1 uses here
    v.DCFCLKState[2][1] = c.dcf_state;
    v.FabricClockPerState[2] = c.fabric;
    v.FabricDatapathToDCNDataReturn = 32;
    v.DRAMSpeedPerState[2] = c.dram;
    v.NumberOfChannels = 4;
    v.DRAMChannelWidth = 2;
    v.HostVMEnable = c.hostvm;
    v.PercentOfIdealSDPPortBWReceivedAfterUrgLatency = 90;
    v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelDataOnly = 70;
    v.PercentOfIdealDRAMBWReceivedAfterUrgLatencyPixelMixedWithVMData = 50;
    v.IdealSDPPortBandwidthPerState[2][1] = -1;
    orv::dml30_perf_clocks(lib.get());
    EXPECT_NEAR(v.ReturnBW, c.expect, c.expect * 1e-6) << c.dcf_state << " " << c.dram;
    EXPECT_EQ(v.IdealSDPPortBandwidthPerState[2][1], -1);  // DCN 3.1 leaves it
  }
}

TEST(Dml31PerfClocks, inactive_plane_raises_no_clock) {
  auto lib = perfrig::lib_with_planes(2, 300);
  lib->project = orv::DML_PROJECT_DCN31;
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = 1;
  v.PixelClock[1] = 1000;  // its own timing master, but not active
  orv::dml30_perf_clocks(lib.get());
  // 300 MHz rounds up to 14600 / 48.
  EXPECT_NEAR(v.DISPCLK_calculated, 14600.0 / 48, 1e-3);
}

TEST(Dml31PerfClocks, missing_vco_warns_with_the_dcn31_place) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    for (auto project : {orv::DML_PROJECT_DCN30, orv::DML_PROJECT_DCN31, orv::DML_PROJECT_DCN31}) {
      auto lib = perfrig::lib_with_planes(1, 148.5);
      lib->project = project;
      lib->vba.DISPCLKDPPCLKVCOSpeed = 0;
      orv::dml30_perf_clocks(lib.get());
    }
  };
  // Once for DCN 3.1 under its own place, even after DCN 3.0 warned.
  EXPECT_EXIT(perfrig::count_warnings_in_child(run, "dcn31/display_mode_vba_31:2179"),
              testing::ExitedWithCode(1), "");
  EXPECT_EXIT(perfrig::count_warnings_in_child(run, "dcn30/display_mode_vba_30:2051"),
              testing::ExitedWithCode(1), "");
}

TEST(Dml31PerfPipes, dsc_delay_counts_the_constant_per_odm_group_and_takes_the_plane_bpp) {
  const struct {
    uint32_t odm, slices, multiple, eval_slices;
    int32_t format;
    double c;
  } cases[] = {{0, 4, 1, 4, 0, 30}, {1, 8, 2, 4, 0, 30}, {2, 8, 4, 2, 1, 48}, {2, 8, 4, 2, 2, 49}};
  for (const auto& c : cases) {
    auto lib = recalculated({dmlfix::pipe_2160p60()}, orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    v.DSCEnabled[0] = true;
    v.NumberOfDSCSlices[0] = c.slices;
    v.ODMCombineEnabled[0] = c.odm;
    v.OutputFormat[0] = c.format;
    v.DSCInputBitPerComponent[0] = 10;
    v.OutputBpp[0] = 12;
    v.OutputBppPerState[v.VoltageLevel][0] = 0;  // DCN 3.0 would give no delay
    orv::dml30_perf_pipe_bandwidth(lib.get());
    const uint32_t width = (3840 + c.slices - 1) / c.slices;
    const double e = orv::dml30_calculate_dsc_encoder_delay(10, width, c.eval_slices, 12, c.format);
    EXPECT_EQ(v.DSCDelay[0], static_cast<uint32_t>(c.multiple * (e + c.c))) << c.odm;
  }
}

TEST(Dml31PerfPipes, host_vm_factor_and_extra_latency) {
  const struct {
    bool gpuvm, hostvm;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    auto lib = recalculated({dmlfix::pipe_1080p60()}, orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = c.gpuvm;
    v.HostVMEnable = c.hostvm;
    v.ReturnBW = 20000;
    v.ReturnBusWidth = 64;
    v.DCFCLK = 500;
    v.FabricClock = 1e9;
    v.DRAMSpeed = 1000;
    v.NumberOfChannels = 4;
    v.DRAMChannelWidth = 2;
    v.RoundTripPingLatencyCycles = 100.7;
    v.HostVMInefficiencyFactor = -1;
    orv::dml30_perf_pipe_bandwidth(lib.get());
    // Both VMs: 20000 / min(64 x 500 x 0.9, 8000 x 0.3) = 20000 / 2400.
    const double factor = c.gpuvm && c.hostvm ? 20000 / 2400.0 : 1;
    EXPECT_NEAR(v.HostVMInefficiencyFactor, factor, 1e-6);
    const double bytes = orv::dml31_calculate_extra_latency_bytes(
        v.ReorderingBytes, v.TotalActiveDPP, v.PixelChunkSizeInKByte, v.TotalDCCActiveDPP,
        v.MetaChunkSize, v.GPUVMEnable, v.HostVMEnable, 1, v.DPPPerPlane, v.DPTEGroupBytes,
        v.HostVMInefficiencyFactor, v.HostVMMinPageSize, v.HostVMMaxNonCachedPageTableLevels);
    EXPECT_DOUBLE_EQ(v.UrgentExtraLatency, bytes / 20000 + (100 + 102) / 500.0);
  }
}

TEST(Dml31PerfPipes, largest_vstartup_of_interlace_and_its_10_bit_cap) {
  const struct {
    bool interlace, ptoi;
    uint32_t vtotal;
    uint32_t expect;
  } cases[] = {
      {false, false, 1125, 44},   // 45 - 1
      {true, false, 1125, 21},    // floor(45 / 2) - 1
      {true, true, 1125, 44},     // the OPP converts: whole blank
      {false, false, 2105, 1023}, // 1025 - 1 does not fit 10 bits
      {false, false, 1080, 1023}, // below 0 counts as past the cap
  };
  for (const auto& c : cases) {
    auto lib = recalculated({dmlfix::pipe_1080p60()}, orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    v.Interlace[0] = c.interlace;
    v.ProgressiveToInterlaceUnitInOPP = c.ptoi;
    v.VTotal[0] = c.vtotal;
    orv::dml30_perf_pipe_bandwidth(lib.get());
    EXPECT_EQ(v.MaxVStartupLines[0], c.expect) << c.interlace << c.ptoi << " " << c.vtotal;
  }
}

TEST(Dml31PerfPipes, deep_sleep_and_linear_rows_use_the_dcn31_helpers) {
  auto lib = recalculated({dmlfix::pipe_1080p60()}, orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  v.SurfaceTiling[0] = 0;  // linear: the two generations size PTE rows apart
  v.GPUVMEnable = true;
  orv::dml30_perf_pipe_bandwidth(lib.get());

  double ds30 = 0, ds31 = 0;
  for (auto* f : {&orv::dml30_calculate_dcfclk_deep_sleep, &orv::dml31_calculate_dcfclk_deep_sleep})
    (*f)(lib.get(), 1, v.BytePerPixelY, v.BytePerPixelC, v.VRatio, v.VRatioChroma, v.SwathWidthY,
         v.SwathWidthC, v.DPPPerPlane, v.HRatio, v.HRatioChroma, v.PixelClock,
         v.PSCL_THROUGHPUT_LUMA, v.PSCL_THROUGHPUT_CHROMA, v.DPPCLK, v.ReadBandwidthPlaneLuma,
         v.ReadBandwidthPlaneChroma, static_cast<uint32_t>(v.ReturnBusWidth + 0.5),
         f == &orv::dml30_calculate_dcfclk_deep_sleep ? &ds30 : &ds31);
  ASSERT_NE(ds30, ds31);
  EXPECT_EQ(v.DCFCLKDeepSleep, ds31);

  auto rows = [&](auto helper) {
    orv::dml30_vm_row_out out = {};
    helper(lib.get(), v.DCCEnable[0], v.BlockHeight256BytesY[0], v.BlockWidth256BytesY[0],
           v.SourcePixelFormat[0], v.SurfaceTiling[0], v.BytePerPixelY[0], v.SourceScan[0],
           static_cast<uint32_t>(v.SwathWidthY[0]), v.ViewportHeight[0], v.GPUVMEnable,
           v.HostVMEnable, v.HostVMMaxNonCachedPageTableLevels,
           static_cast<uint32_t>(v.GPUVMMinPageSize), static_cast<uint32_t>(v.HostVMMinPageSize),
           v.PTEBufferSizeInRequestsLuma + v.PTEBufferSizeInRequestsChroma, v.PitchY[0],
           v.DCCMetaPitchY[0], &out);
    return out;
  };
  const orv::dml30_vm_row_out r30 = rows(orv::dml30_calculate_vm_and_row_bytes);
  const orv::dml30_vm_row_out r31 = rows(orv::dml31_calculate_vm_and_row_bytes);
  ASSERT_TRUE(r30.dpte_row_height != r31.dpte_row_height ||
              r30.pixel_pte_bytes_per_row != r31.pixel_pte_bytes_per_row);
  EXPECT_EQ(v.dpte_row_height[0], r31.dpte_row_height);
  EXPECT_EQ(v.PixelPTEBytesPerRow[0], r31.pixel_pte_bytes_per_row);
}

TEST(Dml31PerfPipes, dram_latency_override_ignored_and_no_chroma_flag) {
  auto lib = recalculated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()},
                          orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  v.DRAMClockChangeLatencyOverride = 3;
  v.FinalDRAMClockChangeLatency = -1;
  v.NoChromaPlanes = false;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.FinalDRAMClockChangeLatency, -1);
  EXPECT_TRUE(v.NoChromaPlanes);
  v.SourcePixelFormat[1] = 4;  // 4:2:0 10-bit
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_FALSE(v.NoChromaPlanes);
}

TEST(Dml31Perf, calculation_runs_the_dcn31_stages_and_the_vstartup_adjustment) {
  // One DCC plane whose DCC blocks are stale (0): the stutter stage sees the
  // largest compression of 4 only when the DCC stage ran before it.
  auto run = [](orv::dml_project project) {
    auto lib = recalculated({dmlfix::pipe_1080p60()}, project);
    orv::dml_vba_vars& v = lib->vba;
    // DCFCLK 600 MHz, as the pipe's clocks and as mode support's choice.
    v.DCFCLK = 600;
    v.DCFCLKState[v.VoltageLevel][v.maxMpcComb] = 600;
    v.DCCEnable[0] = true;
    v.DCCRateLuma[0] = 4;
    v.DCCYMaxUncompressedBlock[0] = 0;
    v.VStartup[0] = 7;
    v.MIN_DST_Y_NEXT_START[0] = 0;
    v.TSetup[0] = 0;
    dmlfix::on_machine([&] {
      if (project == orv::DML_PROJECT_DCN30)
        orv::dml30_calculate_performance(lib.get());
      else
        orv::dml31_calculate_performance(lib.get());
    });
    return lib;
  };
  auto v30 = run(orv::DML_PROJECT_DCN30);
  auto v31 = run(orv::DML_PROJECT_DCN31);
  for (const auto* v : {&v30->vba, &v31->vba}) {
    EXPECT_EQ(v->DCCYMaxUncompressedBlock[0], 256u);
    EXPECT_NEAR(v->AverageDCCCompressionRate, 4, 1e-9);
    EXPECT_GT(v->StutterPeriod, 0);
    EXPECT_EQ(v->MaxVStartupLines[0], 44u);
  }
  // Only DCN 3.1 moves VStartup to its largest value and sets the start
  // line of the next frame (1125 - 4 front porch lines + 1 line).
  EXPECT_LT(v30->vba.VStartup[0], 44u);
  EXPECT_EQ(v30->vba.MIN_DST_Y_NEXT_START[0], 0u);
  EXPECT_EQ(v31->vba.VStartup[0], 44u);
  EXPECT_EQ(v31->vba.MIN_DST_Y_NEXT_START[0], v31->vba.VTotal[0] - v31->vba.VFrontPorch[0] + 1);
  // DCN 3.1's own return bandwidth.
  EXPECT_GT(v30->vba.ReturnBW, 0);
  EXPECT_GT(v31->vba.ReturnBW, 0);
  EXPECT_NE(v31->vba.ReturnBW, v30->vba.ReturnBW);
  EXPECT_GE(v31->vba.NumberOfStutterBurstsPerFrame, 1);
}

}  // namespace perf31
