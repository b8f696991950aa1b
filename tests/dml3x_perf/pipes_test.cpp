// DCN 3.0 performance calculation, pipe bandwidth, DSC delay and latencies:
// the PTE buffer share by format and scan, the DSC delay by ODM mode and
// output format and its sharing along a timing, the writeback delay of a
// timing and the largest VStartup, the latencies.  The rig recalculates
// real pipes, then changes a few inputs and runs the stage again.
#include "tests/dml3x_perf/perf_rig.h"

namespace perfpipes {

// The pipes are taken by value because each gets its own otg_inst here; a test that needs a shared
// timing sets BlendingAndTiming afterwards. The returned record is complete, including the clocks,
// return bandwidth and voltage level, which the rerun stage reads as inputs.
std::unique_ptr<orv::display_mode_lib> recalculated(std::vector<orv::dml_pipe_params> pipes) {
  for (size_t i = 0; i < pipes.size(); ++i) pipes[i].pipe.dest.otg_inst = static_cast<uint8_t>(i);
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  // On a machine: the prefetch search may warn about these unclocked pipes.
  dmlfix::on_machine([&] {
    orv::dml_recalculate_params(lib.get(), pipes.data(), static_cast<uint32_t>(pipes.size()));
  });
  return lib;
}

// A one-plane format gives luma the whole sum, 100 + 50 = 150. Formats 4 and 5 with scan 0 split
// the sum evenly, 75 each; with scan 1, and for formats 3 and 10, luma keeps its own 100.
TEST(Dml30PerfPipes, pte_buffer_share_follows_format_and_scan) {
  const struct {
    int32_t format, scan;
    bool halves;  // luma gets half of the sum, else the IP's own luma size
    bool one_plane;
  } cases[] = {{4, 0, true, false}, {5, 0, true, false}, {4, 1, false, false},
               {3, 0, false, false}, {10, 0, false, false}, {1, 0, false, true}};
  for (const auto& c : cases) {
    auto lib = recalculated({dmlfix::pipe_1080p60()});
    orv::dml_vba_vars& v = lib->vba;
    v.PTEBufferSizeInRequestsLuma = 100;
    v.PTEBufferSizeInRequestsChroma = 50;
    v.SourcePixelFormat[0] = c.format;
    v.SourceScan[0] = c.scan;
    // A leftover chroma value: for a one-plane format the stage has to clear it, or later users of
    // the record would see chroma lines that do not exist.
    v.PrefetchSourceLinesC[0] = 9;
    orv::dml30_perf_pipe_bandwidth(lib.get());
    const uint32_t expect = c.one_plane ? 150 : c.halves ? 75 : 100;
    EXPECT_EQ(v.PTEBufferSizeForLuma, expect) << c.format << " " << c.scan;
    if (c.one_plane) {
      EXPECT_EQ(v.PrefetchSourceLinesC[0], 0);
      EXPECT_EQ(v.MaxNumSwathC[0], 0u);
    }
  }
}

// With ODM each encoder handles only its part of the slices, so the encoder delay is taken for
// slices / multiple and then multiplied by 2 or 4: 8 slices under mode 2 are 4 times the delay of
// 2 slices. The constant c is added once, not per encoder. The encoder delay comes from the
// library's own function, so this test covers how the parts are combined, not that formula.
TEST(Dml30PerfPipes, dsc_delay_by_odm_mode_and_output_format) {
  const struct {
    uint32_t odm, slices, multiple, eval_slices;
    int32_t format;
    double c;
    double backend_ratio;
  } cases[] = {
      {0, 4, 1, 4, 0, 30, 1},  {1, 8, 2, 4, 0, 30, 1}, {2, 8, 4, 2, 1, 48, 1},
      {2, 8, 4, 2, 2, 49, 1},  {0, 4, 1, 4, 3, 30, 2},  // pixel clock twice the back end
  };
  for (const auto& c : cases) {
    auto lib = recalculated({dmlfix::pipe_2160p60()});
    orv::dml_vba_vars& v = lib->vba;
    v.DSCEnabled[0] = true;
    v.NumberOfDSCSlices[0] = c.slices;
    v.ODMCombineEnabled[0] = c.odm;
    v.OutputFormat[0] = c.format;
    v.DSCInputBitPerComponent[0] = 10;
    v.OutputBppPerState[v.VoltageLevel][0] = 12;
    v.PixelClockBackEnd[0] = v.PixelClock[0] / c.backend_ratio;
    orv::dml30_perf_pipe_bandwidth(lib.get());
    // The slice width rounds up and uses the full slice count, not the share of one encoder: 3840
    // over 8 slices is 480.
    const uint32_t width = (3840 + c.slices - 1) / c.slices;
    const double e = orv::dml30_calculate_dsc_encoder_delay(10, width, c.eval_slices, 12, c.format);
    // The ratio of pixel clock to back-end clock scales the whole sum, and the fraction is cut off
    // only after that; cutting earlier could lose a cycle when the ratio is 2.
    EXPECT_EQ(v.DSCDelay[0], static_cast<uint32_t>((c.multiple * e + c.c) * c.backend_ratio))
        << c.odm << " " << c.format;
  }
}

TEST(Dml30PerfPipes, dsc_delay_is_zero_without_dsc_or_bits_and_shared_along_a_timing) {
  auto lib = recalculated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  const uint32_t vl = v.VoltageLevel;
  v.DSCEnabled[0] = true;
  v.NumberOfDSCSlices[0] = 2;
  v.DSCInputBitPerComponent[0] = 8;
  v.OutputBppPerState[vl][0] = 8;
  v.BlendingAndTiming[1] = 0;
  // A stale value that the stage must replace, first with the master's delay and in the second run
  // with 0.
  v.DSCDelay[1] = 1234;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_GT(v.DSCDelay[0], 30u);
  EXPECT_EQ(v.DSCDelay[1], v.DSCDelay[0]);  // the timing master's delay

  v.BlendingAndTiming[1] = 1;
  v.DSCEnabled[1] = false;
  v.DSCDelay[1] = 1234;
  // DSC stays enabled on plane 0, so the zero delay below comes from the missing bits alone.
  v.OutputBppPerState[vl][0] = 0;  // no bits chosen
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.DSCDelay[0], 0u);
  EXPECT_EQ(v.DSCDelay[1], 0u);
}

// The delay is the latency plus the writeback time at DISPCLK. It is found from the planes on the
// timing and given to those planes alike, so plane 0 gets it though only plane 1 writes back. The
// largest VStartup is the blank lines less the delay in whole lines, at least one: plane 2 has no
// delay and still gets 1125 - 1080 - 1 = 44.
TEST(Dml30PerfPipes, writeback_delay_belongs_to_the_timing_and_limits_vstartup) {
  auto lib = recalculated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60(),
                           dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  const uint32_t vl = v.VoltageLevel;
  auto set_wb = [&](uint32_t k, double dst_height) {
    v.WritebackEnable[k] = true;
    v.WritebackLumaVTaps[k] = 1;
    v.WritebackVRatio[k] = 1;
    v.WritebackDestinationWidth[k] = 1920;
    v.WritebackDestinationHeight[k] = dst_height;
    v.WritebackSourceHeight[k] = 1080;
  };
  v.WritebackLatency = 1;
  set_wb(1, 1080);  // a plane sharing plane 0's timing has the writeback
  v.BlendingAndTiming[1] = 0;
  v.BlendingAndTiming[2] = 2;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  const double own = 1 + orv::dml30_calculate_writeback_delay(1, 1920, 1080, 1, 1080, 2200) / v.DISPCLK;
  EXPECT_DOUBLE_EQ(v.WritebackDelay[vl][0], static_cast<float>(own));
  EXPECT_EQ(v.WritebackDelay[vl][1], v.WritebackDelay[vl][0]);
  EXPECT_EQ(v.WritebackDelay[vl][2], 0);
  // A delay under one line still costs a line: 45 - 1.
  ASSERT_LT(own, 2200 / 148.5);
  EXPECT_EQ(v.MaxVStartupLines[0], 44u);
  EXPECT_EQ(v.MaxVStartupLines[2], 44u);
  EXPECT_EQ(v.MaximumMaxVStartupLines, 44u);

  // A line lasts 2200 / 148.5 = 14.8 us, so three lines of latency plus the writeback time round
  // up to four: 45 - 4 = 41. Plane 2 now has 1200 - 1080 = 120 blank lines and sets the overall
  // maximum, which must not come from the first plane alone.
  v.WritebackLatency = 3 * 2200 / 148.5;  // a little over three lines
  v.VTotal[2] = 1200;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.MaxVStartupLines[0], 45u - 4);
  EXPECT_EQ(v.MaxVStartupLines[2], 120u - 1);
  EXPECT_EQ(v.MaximumMaxVStartupLines, 119u);
}

// The urgent latency is the largest of the three inputs plus the fabric adjustment: max(4, 6, 5) =
// 6, and a fabric at half the reference clock adds (2 - 1) x 2, making 8. Plane 1 alone has DCC,
// so its 2 DPPs are the DCC count out of 3.
TEST(Dml30PerfPipes, latencies_of_the_configuration) {
  auto lib = recalculated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  v.DPPPerPlane[1] = 2;
  v.DCCEnable[0] = false;
  v.DCCEnable[1] = true;
  v.UrgentLatencyPixelDataOnly = 4;
  v.UrgentLatencyPixelMixedWithVMData = 6;
  v.UrgentLatencyVMDataOnly = 5;
  v.DoUrgentLatencyAdjustment = true;
  v.UrgentLatencyAdjustmentFabricClockReference = 1000;
  v.FabricClock = 500;
  v.UrgentLatencyAdjustmentFabricClockComponent = 2;
  v.DRAMClockChangeLatencyOverride = 0;
  v.DRAMClockChangeLatency = 11;
  // The fraction is dropped: 100 whole cycles plus a further 32 make the 132 in the extra latency
  // below.
  v.RoundTripPingLatencyCycles = 100.7;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.TotalActiveDPP, 3u);
  EXPECT_EQ(v.TotalDCCActiveDPP, 2u);
  EXPECT_DOUBLE_EQ(v.UrgentLatency, 6 + (1000 / 500.0 - 1) * 2);
  EXPECT_EQ(v.FinalDRAMClockChangeLatency, 11);
  EXPECT_DOUBLE_EQ(v.TCalc, 24 / v.DCFCLKDeepSleep);
  const double bytes = orv::dml30_calculate_extra_latency_bytes(
      v.ReorderingBytes, 3, v.PixelChunkSizeInKByte, 2, v.MetaChunkSize, v.GPUVMEnable,
      v.HostVMEnable, 2, v.DPPPerPlane, v.DPTEGroupBytes,
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData,
      v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly,
      v.HostVMMinPageSize, v.HostVMMaxNonCachedPageTableLevels);
  EXPECT_DOUBLE_EQ(v.UrgentExtraLatency, bytes / v.ReturnBW + 132 / v.DCFCLK);
  EXPECT_GT(v.ReorderingBytes, 0u);

  // Without the adjustment the largest input stands as it is, now 9 from the VM-only latency, and
  // a nonzero override replaces the DRAM clock-change latency of 11.
  v.DoUrgentLatencyAdjustment = false;
  v.DRAMClockChangeLatencyOverride = 3;
  v.UrgentLatencyVMDataOnly = 9;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.UrgentLatency, 9);
  EXPECT_EQ(v.FinalDRAMClockChangeLatency, 3);
}

TEST(Dml30PerfPipes, planes_past_the_active_count_are_left_alone) {
  auto lib = recalculated({dmlfix::pipe_1080p60(), dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  const uint32_t vl = v.VoltageLevel;
  v.NumberOfActivePlanes = 1;
  v.DSCEnabled[0] = true;
  v.NumberOfDSCSlices[0] = 2;
  v.DSCInputBitPerComponent[0] = 8;
  v.OutputBppPerState[vl][0] = 8;
  // Plane 1 shares plane 0's timing and has a long writeback, but is not
  // active: nothing of it counts and nothing of it is written.
  v.BlendingAndTiming[1] = 0;
  v.WritebackEnable[1] = true;
  v.WritebackLumaVTaps[1] = 1;
  v.WritebackVRatio[1] = 1;
  v.WritebackDestinationWidth[1] = 1920;
  v.WritebackDestinationHeight[1] = 1080;
  v.WritebackSourceHeight[1] = 1080;
  // Nearly seven lines of 14.8 us, so plane 0 would show a large delay if the search for
  // writebacks on its timing went past the active count.
  v.WritebackLatency = 100;
  v.DPPPerPlane[1] = 5;
  v.DSCDelay[1] = 7;
  v.SwathWidthY[1] = 7;
  v.WritebackDelay[vl][1] = 7;
  v.MaxVStartupLines[1] = 7;
  v.ReadBandwidthPlaneLuma[1] = 7;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.ReadBandwidthPlaneLuma[1], 7);
  EXPECT_EQ(v.WritebackDelay[vl][0], 0);
  EXPECT_EQ(v.TotalActiveDPP, 1u);
  EXPECT_EQ(v.DSCDelay[1], 7u);
  EXPECT_EQ(v.SwathWidthY[1], 7);
  EXPECT_EQ(v.WritebackDelay[vl][1], 7);
  EXPECT_EQ(v.MaxVStartupLines[1], 7u);
  // The first run covered a plane that would copy from its master; this one covers a plane that
  // would compute its own delay.
  v.BlendingAndTiming[1] = 1;  // its own timing master now, still inactive
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_EQ(v.WritebackDelay[vl][1], 7);
}

// The level is set after the recalculation, which leaves its own choice there. The DSC delay shows
// that the bits are read from the last state, since zero bits would give no delay, and the
// writeback delay shows that the result is stored there too.
TEST(Dml30PerfPipes, a_level_past_the_states_uses_the_last_per_state_entries) {
  auto lib = recalculated({dmlfix::pipe_1080p60()});
  orv::dml_vba_vars& v = lib->vba;
  constexpr uint32_t last = orv::DML_MAX_STATES - 1;
  v.VoltageLevel = orv::DML_MAX_STATES;
  v.DSCEnabled[0] = true;
  v.NumberOfDSCSlices[0] = 2;
  v.DSCInputBitPerComponent[0] = 8;
  v.OutputBppPerState[last][0] = 8;
  v.WritebackEnable[0] = true;
  v.WritebackLumaVTaps[0] = 1;
  v.WritebackVRatio[0] = 1;
  v.WritebackDestinationWidth[0] = 1920;
  v.WritebackDestinationHeight[0] = 1080;
  v.WritebackSourceHeight[0] = 1080;
  v.WritebackLatency = 1;
  // Cleared so that the value checked below can only come from this run; it exceeds the latency of
  // 1 by the writeback time.
  v.WritebackDelay[last][0] = 0;
  orv::dml30_perf_pipe_bandwidth(lib.get());
  EXPECT_GT(v.DSCDelay[0], 30u);
  EXPECT_GT(v.WritebackDelay[last][0], 1);
}

}  // namespace perfpipes
