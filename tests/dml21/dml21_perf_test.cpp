// The first stages of the DCN 2.1 performance calculation: swath heights
// and DET split, display and DPP clocks with the DFS rounding, and swath
// widths, read bandwidth and DSC figures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"
#include "tests/dml/dml_fixture.h"

namespace dml21p {

using orv::display_mode_lib;
using orv::dml_pipe_params;

std::unique_ptr<display_mode_lib> lib_with_vco(double vco) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  lib->soc.dispclk_dppclk_vco_speed_mhz = vco;
  return lib;
}

TEST(Dml21Perf, clocks_of_a_1080p_plane_on_a_3600_mhz_vco) {
  auto lib = lib_with_vco(3600);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.scale_taps.htaps = 4;
  p.pipe.scale_taps.vtaps = 4;
  // 148.5 x 1.005 x 1.01 = 150.735: 14400 / 95.  DPPCLK 149.2425 rounds
  // the global DPPCLK up to 14400 / 96 = 150, the plane to 254 / 255 of it.
  EXPECT_EQ(orv::dml_get_dispclk_calculated(lib.get(), &p, 1), 14400.0 / 95);
  EXPECT_DOUBLE_EQ(orv::dml_get_dppclk_calculated(lib.get(), &p, 1, 0), 150.0 / 255 * 254);
  const auto& v = lib->vba;
  EXPECT_EQ(v.DPPCLKUsingSingleDPP[0], 148.5);
  EXPECT_EQ(v.GlobalDPPCLK, 150.0);
  EXPECT_EQ(v.DISPCLKWithoutRampingRoundedToDFSGranularity, 150.0);
  // The limit: state 4's 1284 MHz rounded down: 14400 / 12.
  EXPECT_EQ(v.MaxDispclkRoundedToDFSGranularity, 1200.0);
}

TEST(Dml21Perf, display_clock_above_the_limit) {
  struct clk_case {
    double pclk;
    double expected;
  };
  // Without ramping 1306.5 -> 14400 / 11, above the limit: kept.  1190:
  // only the ramped clock (1207.9) is above: clamped to 1200.
  const clk_case cases[] = {{1300, 14400.0 / 11}, {1190, 1200}};
  for (const clk_case& c : cases) {
    auto lib = lib_with_vco(3600);
    dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1125, c.pclk);
    EXPECT_EQ(orv::dml_get_dispclk_calculated(lib.get(), &p, 1), c.expected) << c.pclk;
  }
}

TEST(Dml21Perf, eight_taps_need_twice_the_pixel_clock_and_odm_halves_the_display_clock) {
  auto lib = lib_with_vco(3600);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.scale_taps.vtaps = 8;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.DPPCLKUsingSingleDPP[0], 2 * 148.5);

  auto odm = lib_with_vco(3600);
  dml_pipe_params q = dmlfix::pipe_2160p60();
  q.pipe.dest.odm_combine = 1;
  orv::dml_get_dispclk_calculated(odm.get(), &q, 1);
  EXPECT_EQ(odm->vba.DISPCLKWithoutRamping, static_cast<float>(297 * 1.005));
  EXPECT_EQ(odm->vba.DISPCLKWithRamping, static_cast<float>(297 * 1.005 * 1.01));
}

TEST(Dml21Perf, swath_heights_and_det_split) {
  struct swath_case {
    int32_t format;
    int32_t tiling;
    uint32_t width;
    uint32_t sh_y;
    uint32_t sh_c;
    uint32_t det_y;
    uint32_t det_c;
  };
  const uint32_t det = 164 * 1024;
  const swath_case cases[] = {
      // Linear 32-bit: one-line swaths, the whole DET to luma.
      {orv::DML_SRC_444_32, 0, 1920, 1, 0, det, 0},
      // Tiled 32-bit: 8-line swaths fit at 1920, not at 3840
      // ((3840 + 8) x 4 x 8 > 83968).
      {orv::DML_SRC_444_32, 9, 1920, 8, 0, det, 0},
      {orv::DML_SRC_444_32, 9, 3840, 4, 0, det, 0},
      // 4:2:0 8-bit: 16 and 8 lines, two thirds of the DET to luma.
      {orv::DML_SRC_420_8, 9, 1920, 16, 8, 2 * det / 3, det / 3},
      // 64-bit on a standard 64 KB swizzle keeps its swath height.
      {orv::DML_SRC_444_64, 9, 3840, 4, 0, det, 0},
  };
  for (const swath_case& c : cases) {
    auto lib = lib_with_vco(3600);
    dml_pipe_params p = dmlfix::plane_pipe(c.width, 1080, c.width + 280, 1125, 148.5);
    p.pipe.src.source_format = static_cast<orv::dml_source_format>(c.format);
    p.pipe.src.sw_mode = c.tiling;
    orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
    const auto& v = lib->vba;
    EXPECT_EQ(v.SwathHeightY[0], c.sh_y) << c.format << " " << c.tiling << " " << c.width;
    EXPECT_EQ(v.SwathHeightC[0], c.sh_c) << c.format;
    EXPECT_EQ(v.DETBufferSizeY[0], c.det_y) << c.format;
    EXPECT_EQ(v.DETBufferSizeC[0], c.det_c) << c.format;
  }
}

TEST(Dml21Perf, read_bandwidth_and_swath_width) {
  auto lib = lib_with_vco(3600);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  const auto& v = lib->vba;
  const double t = 2200 / 148.5;
  EXPECT_DOUBLE_EQ(v.ReadBandwidthPlaneLuma[0], 1920 / t);
  EXPECT_DOUBLE_EQ(v.ReadBandwidthPlaneChroma[0], 960 * 2 / t * 0.5);
  EXPECT_DOUBLE_EQ(v.TotalDataReadBandwidth, 1920 / t + 960 / t);
  EXPECT_GE(v.DCFCLKDeepSleep, 8.0);
  // Unscaled chroma takes the plain throughput limit min(4, 2).
  EXPECT_EQ(v.PSCL_THROUGHPUT_CHROMA[0], 2.0);

  // A 1.5 horizontal downscale: chroma runs at half the luma ratio,
  // min(4, 2 x 1.5 x 0.5) = 1.5 pixels a clock.  At a vertical ratio of 6
  // it needs 1.5 x 6 x 0.25 / 1.5 = 1.5 pixel clocks, luma 1.5 x 6 / 3 = 3.
  auto down = lib_with_vco(3600);
  dml_pipe_params d = dmlfix::pipe_1080p60();
  d.pipe.src.source_format = orv::DML_SRC_420_8;
  d.pipe.scale_ratio_depth.hscl_ratio = 1.5;
  d.pipe.scale_ratio_depth.vscl_ratio = 6;
  orv::dml_get_dispclk_calculated(down.get(), &d, 1);
  EXPECT_EQ(down->vba.PSCL_THROUGHPUT_CHROMA[0], 1.5);
  EXPECT_DOUBLE_EQ(down->vba.DPPCLKUsingSingleDPPChroma, 1.5 * 148.5);
  EXPECT_DOUBLE_EQ(down->vba.DPPCLKUsingSingleDPP[0], 3 * 148.5);

  // ODM combine: half the active width times the ratio, rounded half up.
  for (uint32_t hactive : {3840u, 3839u}) {
    auto odm = lib_with_vco(3600);
    dml_pipe_params q = dmlfix::plane_pipe(2000, 2160, 4400, 2250, 594);
    q.pipe.dest.hactive = hactive;
    q.pipe.dest.odm_combine = 1;
    orv::dml_get_dispclk_calculated(odm.get(), &q, 1);
    EXPECT_EQ(odm->vba.SwathWidthY[0], 1920.0) << hactive;
  }
  // Two DPPs without ODM: half the viewport, fractional for an odd width.
  auto split = lib_with_vco(3600);
  auto& s = split->vba;
  s.NumberOfActivePlanes = 1;
  s.ViewportWidth[0] = 1921;
  s.DPPPerPlane[0] = 2;
  s.HTotal[0] = 2200;
  s.PixelClock[0] = 148.5;
  s.VRatio[0] = s.HRatio[0] = 1;
  orv::dml21::perf_bandwidth_and_dsc(split.get());
  EXPECT_EQ(s.SwathWidthY[0], 960.5);
}

TEST(Dml21Perf, dsc_clock_and_delay) {
  auto lib = lib_with_vco(3600);
  auto& v = lib->vba;
  v.NumberOfActivePlanes = 2;
  v.DISPCLKDPPCLKDSCCLKDownSpreading = 0.5;
  for (int k = 0; k < 2; ++k) {
    v.ViewportWidth[k] = 1920;
    v.DPPPerPlane[k] = 2;
    v.HTotal[k] = 4400;
    v.HActive[k] = 3840;
    v.PixelClock[k] = v.PixelClockBackEnd[k] = 594;
    v.VRatio[k] = v.HRatio[k] = 1;
    v.BlendingAndTiming[k] = 0;
  }
  // Plane 0: DSC with ODM combine and native 4:2:2; plane 1 blended onto
  // it without DSC.
  v.DSCEnabled[0] = true;
  v.ODMCombineEnabled[0] = 1;
  v.OutputFormat[0] = orv::DML_OUTPUT_N422;
  v.OutputBpp[0] = 16;
  v.NumberOfDSCSlices[0] = 4;
  v.DSCInputBitPerComponent[0] = 10;
  orv::dml21::perf_bandwidth_and_dsc(lib.get());
  EXPECT_DOUBLE_EQ(v.DSCCLK_calculated[0], 594.0 / 6 / 2 / (1 - 0.005));
  EXPECT_EQ(v.DSCCLK_calculated[1], 0.0);
  const uint32_t expected = 2 * (orv::dml21_dsc_delay_pixels(10, 960, 2, 16, 2) + 49);
  EXPECT_EQ(v.DSCDelay[0], expected);
  EXPECT_EQ(v.DSCDelay[1], expected);
  // Without bits per pixel there is no encoder delay.
  v.OutputBpp[0] = 0;
  orv::dml21::perf_bandwidth_and_dsc(lib.get());
  EXPECT_EQ(v.DSCDelay[0], 0u);
}

}  // namespace dml21p

namespace dml21p {

// One 1080p 32-bit tiled plane with GPU-VM and host-VM (4 levels, 2
// cached) filled in by hand for the row and latency stage.
std::unique_ptr<display_mode_lib> vm_record() {
  auto lib = std::make_unique<display_mode_lib>();
  std::memset(lib.get(), 0, sizeof *lib);
  auto& v = lib->vba;
  v.NumberOfActivePlanes = 1;
  v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  v.SurfaceTiling[0] = 9;
  v.ViewportWidth[0] = 1920;
  v.ViewportHeight[0] = 1080;
  v.SwathWidthY[0] = 1920;
  v.SwathHeightY[0] = 8;
  v.BytePerPixelDETY[0] = 4;
  v.VRatio[0] = v.HRatio[0] = 1;
  v.vtaps[0] = 1;
  v.HTotal[0] = 2200;
  v.PixelClock[0] = 148.5;
  v.VTotal[0] = 1125;
  v.VActive[0] = 1080;
  v.DPPPerPlane[0] = 1;
  v.PitchY[0] = 1920;
  v.GPUVMEnable = v.HostVMEnable = true;
  v.GPUVMMaxPageTableLevels = 4;
  v.HostVMMaxNonCachedPageTableLevels = 4;
  v.HostVMCachedPageTableLevels = 2;
  v.VMMPageSize = 4096;
  v.PTEBufferSizeInRequestsLuma = 64;
  v.PTEBufferSizeInRequestsChroma = 20;
  v.DCFCLK = 1000;
  v.ReturnBW = 10000;
  v.DCFCLKDeepSleep = 100;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData = 80;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyVMDataOnly = 40;
  v.RoundTripPingLatencyCycles = 100;
  v.UrgentOutOfOrderReturnPerChannelVMDataOnly = 1000;
  v.NumberOfChannels = 4;
  v.PixelChunkSizeInKByte = 8;
  v.MetaChunkSize = 2;
  v.UrgentLatencyPixelDataOnly = 3;
  v.UrgentLatencyPixelMixedWithVMData = 5;
  v.UrgentLatencyVMDataOnly = 4;
  v.DISPCLK = 1e12;
  return lib;
}

TEST(Dml21Perf, latencies_with_host_vm_page_tables) {
  auto lib = vm_record();
  auto& v = lib->vba;
  orv::dml21::perf_rows_and_latencies(lib.get());
  // Single-plane: the whole PTE buffer for luma; host-VM groups of 512.
  EXPECT_EQ(v.PTEBufferSizeForLuma, 84u);
  EXPECT_EQ(v.DPTEGroupBytes[0], 512u);
  EXPECT_GT(v.dpte_row_bw[0], 0.0);
  EXPECT_EQ(v.TotalActiveDPP, 1u);
  EXPECT_EQ(v.TotalDCCActiveDPP, 0u);
  EXPECT_EQ(v.UrgentOutOfOrderReturnPerChannel, 1000.0);
  EXPECT_DOUBLE_EQ(v.UrgentRoundTripAndOutOfOrderLatency, 132 / 1000.0 + 4000 / 10000.0);
  // Each DPP's PTE groups count (4 - 2) x 8 + 1 = 17 times, by 80 / 40.
  EXPECT_DOUBLE_EQ(v.UrgentExtraLatency,
                   v.UrgentRoundTripAndOutOfOrderLatency + 8 * 1024 / 10000.0 +
                       2.0 * 512 * 17 / 10000);
  EXPECT_EQ(v.TCalc, 0.24);
  EXPECT_EQ(v.UrgentLatency, 5.0);
  EXPECT_EQ(v.VStartupLines, 13u);
  // 45 blank lines less the minimum of one.
  EXPECT_EQ(v.MaxVStartupLines[0], 44u);
  EXPECT_EQ(v.MaximumMaxVStartupLines, 44u);
  EXPECT_EQ(v.PDEAndMetaPTEBytesFrame[0] > 0, true);

  // Without GPU-VM: no PTE rows and no page-table term.
  v.GPUVMEnable = false;
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_EQ(v.dpte_row_bw[0], 0.0);
  EXPECT_DOUBLE_EQ(v.UrgentExtraLatency,
                   v.UrgentRoundTripAndOutOfOrderLatency + 8 * 1024 / 10000.0);
}

TEST(Dml21Perf, a_writeback_delay_lowers_the_largest_vstartup) {
  auto lib = vm_record();
  auto& v = lib->vba;
  // 32 us of writeback latency over 14.8 us lines: 2.16 -> 3 lines.
  v.WritebackEnable[0] = true;
  v.WritebackLatency = 32;
  v.WritebackPixelFormat[0] = 1;
  v.WritebackHRatio[0] = v.WritebackVRatio[0] = 1;
  v.WritebackLumaHTaps[0] = v.WritebackLumaVTaps[0] = 1;
  v.WritebackDestinationWidth[0] = 1920;
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_GE(v.WritebackDelay[0][0], 32.0);
  EXPECT_EQ(v.MaxVStartupLines[0], 42u);
}

TEST(Dml21Perf, a_two_plane_surface_gives_luma_only_its_share) {
  auto lib = vm_record();
  auto& v = lib->vba;
  v.NumberOfActivePlanes = 2;
  v.SourcePixelFormat[1] = orv::DML_SRC_420_8;
  v.SurfaceTiling[1] = 9;
  v.ViewportWidth[1] = 1920;
  v.ViewportHeight[1] = 1080;
  v.SwathWidthY[1] = 1920;
  v.SwathHeightY[1] = 16;
  v.SwathHeightC[1] = 8;
  v.BytePerPixelDETY[1] = 1;
  v.BytePerPixelDETC[1] = 2;
  v.VRatio[1] = v.HRatio[1] = 1;
  v.vtaps[1] = v.VTAPsChroma[1] = 1;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  v.VTotal[1] = 1125;
  v.VActive[1] = 1080;
  v.DPPPerPlane[1] = 1;
  v.PitchY[1] = v.PitchC[1] = 1920;
  v.BlendingAndTiming[1] = 1;
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_EQ(v.PTEBufferSizeForLuma, 64u);
  EXPECT_GT(v.PrefetchSourceLinesC[1], 0.0);
  EXPECT_EQ(v.BlockHeight256BytesC[1], 8u);
  EXPECT_EQ(v.DPTEGroupBytesChroma, 512u);
  EXPECT_EQ(v.TotalActiveDPP, 2u);
  // The same planes in the other order end on the single-plane one.
  std::swap(v.SourcePixelFormat[0], v.SourcePixelFormat[1]);
  std::swap(v.BytePerPixelDETY[0], v.BytePerPixelDETY[1]);
  std::swap(v.BytePerPixelDETC[0], v.BytePerPixelDETC[1]);
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_EQ(v.PTEBufferSizeForLuma, 84u);
}

}  // namespace dml21p

namespace dml21p {

TEST(Dml21Perf, planes_past_the_active_ones_change_nothing) {
  auto a = lib_with_vco(3600);
  auto b = lib_with_vco(3600);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.dout.dsc_enable = 1;
  orv::dml_get_dispclk_calculated(a.get(), &p, 1);
  orv::dml_get_dispclk_calculated(b.get(), &p, 1);
  auto& v = b->vba;
  v.WritebackEnable[1] = true;
  v.WritebackPixelFormat[1] = 1;
  v.WritebackHRatio[1] = v.WritebackVRatio[1] = 1;
  v.WritebackLumaHTaps[1] = v.WritebackLumaVTaps[1] = 8;
  v.WritebackDestinationWidth[1] = 16000;
  v.PixelClock[1] = v.PixelClockBackEnd[1] = 5000;
  v.HTotal[1] = 100;
  v.HRatio[1] = v.VRatio[1] = 1;
  v.htaps[1] = v.vtaps[1] = 8;
  v.DPPPerPlane[1] = 1;
  v.BlendingAndTiming[1] = 1;
  v.DCCEnable[1] = true;
  v.DSCEnabled[1] = true;
  v.OutputBpp[1] = 8;
  v.ViewportWidth[1] = 8000;
  v.SwathHeightY[1] = 77;
  v.DPPCLK_calculated[1] = 7;
  v.DSCDelay[1] = 9;
  v.MaxVStartupLines[1] = 1000;
  v.VTotal[1] = 5000;
  orv::dml21::perf_swath_and_det(v);
  orv::dml21::perf_clocks(v);
  orv::dml21::perf_bandwidth_and_dsc(b.get());
  orv::dml21::perf_rows_and_latencies(b.get());
  const auto& u = a->vba;
  EXPECT_EQ(v.WritebackDISPCLK, u.WritebackDISPCLK);
  EXPECT_EQ(v.DISPCLKWithRamping, u.DISPCLKWithRamping);
  EXPECT_EQ(v.GlobalDPPCLK, u.GlobalDPPCLK);
  EXPECT_EQ(v.DISPCLK_calculated, u.DISPCLK_calculated);
  EXPECT_EQ(v.TotalDataReadBandwidth, u.TotalDataReadBandwidth);
  EXPECT_EQ(v.DCFCLKDeepSleep, u.DCFCLKDeepSleep);
  EXPECT_EQ(v.TotalActiveDPP, u.TotalActiveDPP);
  EXPECT_EQ(v.TotalDCCActiveDPP, u.TotalDCCActiveDPP);
  EXPECT_EQ(v.UrgentExtraLatency, u.UrgentExtraLatency);
  EXPECT_EQ(v.MaximumMaxVStartupLines, u.MaximumMaxVStartupLines);
  EXPECT_EQ(v.DSCDelay[0], u.DSCDelay[0]);
  EXPECT_EQ(v.SwathHeightY[1], 77u);
  EXPECT_EQ(v.DPPCLK_calculated[1], 7.0);
  EXPECT_EQ(v.DSCDelay[1], 9u);
  EXPECT_EQ(v.MaxVStartupLines[1], 1000u);
}

TEST(Dml21Perf, the_display_clock_limit_is_the_last_valid_state) {
  auto lib = lib_with_vco(3600);
  lib->soc.clock_limits[4].dispclk_mhz = 1000;  // state 5 keeps 1284
  dml_pipe_params p = dmlfix::pipe_1080p60();
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.MaxDispclkRoundedToDFSGranularity, 14400.0 / 15);
}

TEST(Dml21Perf, the_writeback_delay_of_a_timing_covers_its_planes) {
  auto lib = vm_record();
  auto& v = lib->vba;
  v.NumberOfActivePlanes = 2;
  v.SourcePixelFormat[1] = orv::DML_SRC_444_32;
  v.ViewportWidth[1] = 1920;
  v.ViewportHeight[1] = 1080;
  v.SwathWidthY[1] = 1920;
  v.SwathHeightY[1] = 8;
  v.BytePerPixelDETY[1] = 4;
  v.VRatio[1] = v.HRatio[1] = 1;
  v.vtaps[1] = 1;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  v.VTotal[1] = 1125;
  v.VActive[1] = 1080;
  v.DPPPerPlane[1] = 1;
  v.PitchY[1] = 1920;
  v.BlendingAndTiming[1] = 0;
  // Only plane 1 writes back: 45 us, 3.04 lines -> 4.
  v.WritebackEnable[1] = true;
  v.WritebackLatency = 45;
  v.WritebackPixelFormat[1] = 1;
  v.WritebackHRatio[1] = v.WritebackVRatio[1] = 1;
  v.WritebackLumaHTaps[1] = v.WritebackLumaVTaps[1] = 1;
  v.WritebackDestinationWidth[1] = 1920;
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_GE(v.WritebackDelay[0][0], 45.0);
  EXPECT_EQ(v.WritebackDelay[0][1], v.WritebackDelay[0][0]);
  EXPECT_EQ(v.MaxVStartupLines[0], 41u);
  EXPECT_EQ(v.MaxVStartupLines[1], 41u);
  // A writeback on another timing does not count.
  v.BlendingAndTiming[1] = 1;
  orv::dml21::perf_rows_and_latencies(lib.get());
  EXPECT_EQ(v.WritebackDelay[0][0], 0.0);
  EXPECT_EQ(v.MaxVStartupLines[0], 44u);
}

TEST(Dml21Perf, ten_bit_420_halves_the_chroma_swath_only) {
  auto lib = lib_with_vco(3600);
  auto& v = lib->vba;
  v.NumberOfActivePlanes = 1;
  v.SourcePixelFormat[0] = orv::DML_SRC_420_10;
  v.SurfaceTiling[0] = 9;
  v.ViewportWidth[0] = 4096;
  v.DPPPerPlane[0] = 1;
  v.DETBufferSizeInKByte = 164;
  orv::dml21::perf_swath_and_det(v);
  // Too wide for the maxima (8 and 8; 2 x (44032 + 256) > 83968): luma
  // keeps 8, chroma 4.
  EXPECT_EQ(v.SwathHeightY[0], 8u);
  EXPECT_EQ(v.SwathHeightC[0], 4u);
  // 4:2:0 8-bit of the same width: luma halved to 8, chroma 8.
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  orv::dml21::perf_swath_and_det(v);
  EXPECT_EQ(v.SwathHeightY[0], 8u);
  EXPECT_EQ(v.SwathHeightC[0], 8u);
  // 1920 wide: 10-bit sizes (1936 x 4/3 x 8 -> 20736, 976 x 8/3 x 8 ->
  // 21248) fit half the DET at their maxima.
  v.SourcePixelFormat[0] = orv::DML_SRC_420_10;
  v.ViewportWidth[0] = 1920;
  orv::dml21::perf_swath_and_det(v);
  EXPECT_EQ(v.SwathHeightC[0], 8u);
  EXPECT_EQ(v.DETBufferSizeY[0], 164u * 1024 / 2);
  // 3905 wide: 41813 bytes each fit half the DET, but not once rounded to
  // 256 bytes and padded (2 x 42240).
  v.ViewportWidth[0] = 3905;
  orv::dml21::perf_swath_and_det(v);
  EXPECT_EQ(v.SwathHeightC[0], 4u);
}

}  // namespace dml21p

namespace dml21p {

// Mode support first, then the performance calculation with the chosen
// clocks, as the pool's validation does.
struct validated {
  std::unique_ptr<display_mode_lib> lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  uint32_t level = 0;
  explicit validated(dml_pipe_params p) {
    level = orv::dml_get_voltage_level(lib.get(), &p, 1);
    const auto& v = lib->vba;
    p.clks_cfg.voltage = level < 6 ? static_cast<int32_t>(level) : 5;
    p.clks_cfg.dppclk_mhz = v.DPPCLK[0];
    p.clks_cfg.dispclk_mhz = v.DISPCLK;
    p.clks_cfg.dcfclk_mhz = v.DCFCLK;
    p.clks_cfg.socclk_mhz = v.SOCCLK;
    orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  }
};

TEST(Dml21Perf, vstartup_is_the_first_that_fits) {
  validated r(dmlfix::pipe_1080p60());
  auto& v = r.lib->vba;
  ASSERT_EQ(r.level, 0u);
  EXPECT_EQ(v.MaximumMaxVStartupLines, 44u);
  EXPECT_TRUE(v.PrefetchModeSupported);
  EXPECT_TRUE(v.ImmediateFlipScheduleSupported);
  const uint32_t found = v.VStartup[0];
  EXPECT_GT(found, 13u);
  EXPECT_LT(found, 44u);
  EXPECT_EQ(v.VStartupLines, found + 1);
  EXPECT_LE(v.VRatioPrefetchY[0], 4.0);
  EXPECT_GE(v.DestinationLinesForPrefetch[0], 2.0);
  // Without burst factors both bandwidth sums agree.
  EXPECT_NEAR(v.MaximumReadBandwidthWithPrefetch, v.FractionOfUrgentBandwidth * v.ReturnBW, 1e-6);
  EXPECT_GT(v.FractionOfUrgentBandwidthImmediateFlip, 0.0);
  EXPECT_EQ(v.TotImmediateFlipBytes, 0u);  // no page tables, no DCC
  // One line less does not fit.
  v.VStartupLines = found - 1;
  v.MaximumMaxVStartupLines = found - 1;
  orv::dml21::perf_prefetch_and_flip(r.lib.get());
  EXPECT_FALSE(v.PrefetchModeSupported);
  EXPECT_EQ(v.VStartup[0], found - 1);
  EXPECT_EQ(v.VStartupLines, found);
  // The largest VSTARTUP itself is still tried.
  v.VStartupLines = found - 1;
  v.MaximumMaxVStartupLines = found;
  orv::dml21::perf_prefetch_and_flip(r.lib.get());
  EXPECT_TRUE(v.PrefetchModeSupported);
  EXPECT_EQ(v.VStartup[0], found);
  // A second cursor's width counts only when the plane has two cursors.
  v.CursorWidth[0][1] = 64;
  v.CursorBPP[0][1] = 32;
  v.VStartupLines = found;
  orv::dml21::perf_prefetch_and_flip(r.lib.get());
  EXPECT_DOUBLE_EQ(v.cursor_bw[0], 256 * 32 * 0.125 / (2200 / 148.5));
}

TEST(Dml21Perf, the_search_ignores_planes_past_the_active_ones) {
  validated a(dmlfix::pipe_1080p60());
  validated b(dmlfix::pipe_1080p60());
  auto& v = b.lib->vba;
  v.ErrorResult[1] = true;
  v.PDEAndMetaPTEBytesFrame[1] = 1e6;
  v.MetaRowByte[1] = 1e6;
  v.PixelPTEBytesPerRow[1] = 1e6;
  v.ReadBandwidthPlaneLuma[1] = 1e6;
  v.RequiredPrefetchPixDataBWLuma[1] = 1e6;
  v.PrefetchVMRowBW[1] = 1e6;
  v.HTotal[1] = 100;
  v.PixelClock[1] = 100;
  v.VRatio[1] = 1;
  for (auto* l : {a.lib.get(), b.lib.get()}) {
    l->vba.VStartupLines = 13;
    orv::dml21::perf_prefetch_and_flip(l);
  }
  const auto& u = a.lib->vba;
  EXPECT_TRUE(v.PrefetchModeSupported);
  EXPECT_EQ(v.VStartup[0], u.VStartup[0]);
  EXPECT_EQ(v.TotImmediateFlipBytes, u.TotImmediateFlipBytes);
  EXPECT_EQ(v.BandwidthAvailableForImmediateFlip, u.BandwidthAvailableForImmediateFlip);
  EXPECT_EQ(v.TotalImmediateFlipBW, u.TotalImmediateFlipBW);
  EXPECT_EQ(v.MaximumReadBandwidthWithPrefetch, u.MaximumReadBandwidthWithPrefetch);
  EXPECT_EQ(v.FractionOfUrgentBandwidthImmediateFlip, u.FractionOfUrgentBandwidthImmediateFlip);
}

TEST(Dml21Perf, a_schedule_that_never_fits_ends_at_the_largest_vstartup) {
  validated r(dmlfix::plane_pipe(1920, 1080, 2200, 1083, 148.5));
  const auto& v = r.lib->vba;
  EXPECT_EQ(v.MaxVStartupLines[0], 2u);
  EXPECT_EQ(v.VStartup[0], 2u);
  EXPECT_EQ(v.VStartupLines, 14u);
  EXPECT_FALSE(v.PrefetchModeSupported);
  EXPECT_FALSE(v.ImmediateFlipScheduleSupported);
  EXPECT_TRUE(v.ErrorResult[0]);
}

}  // namespace dml21p

namespace dml21p {

TEST(Dml21Perf, watermarks_and_delivery_times_of_a_1080p_plane) {
  validated r(dmlfix::pipe_1080p60());
  auto& v = r.lib->vba;
  const double lt = 2200 / 148.5;
  EXPECT_EQ(v.UrgentWatermark, v.UrgentLatency + v.UrgentExtraLatency);
  EXPECT_EQ(v.DRAMClockChangeWatermark, v.UrgentLatency + v.UrgentExtraLatency + 404);
  EXPECT_EQ(v.WritebackUrgentWatermark, 12.0);
  EXPECT_GT(v.StutterEnterPlusExitWatermark, 0.0);
  dml_pipe_params p = v.cache_pipes[0];
  EXPECT_EQ(orv::dml_get_wm_urgent(r.lib.get(), &p, 1), v.UrgentWatermark);
  // One pipe: the 1920-pixel swath rounded up past 8-pixel blocks, 1928
  // pixels per line at the pixel rate; 241 requests.
  ASSERT_EQ(v.DPPPerPlane[0], 1u);
  EXPECT_EQ(v.SwathWidthLumaUB[0], 1928u);
  EXPECT_DOUBLE_EQ(v.DisplayPipeLineDeliveryTimeLuma[0], 1928 / 1.0 / 148.5);
  EXPECT_DOUBLE_EQ(v.DisplayPipeRequestDeliveryTimeLuma[0], 1928 / 148.5 / 241);
  EXPECT_EQ(v.DisplayPipeLineDeliveryTimeChroma[0], 0.0);
  EXPECT_EQ(v.DisplayPipeRequestDeliveryTimeChroma[0], 0.0);
  EXPECT_EQ(v.TimePerMetaChunkNominal[0], 0.0);  // no DCC
  EXPECT_EQ(v.TimePerVMGroupVBlank[0], 0.0);     // no GPU-VM
  (void)lt;
}

TEST(Dml21Perf, downscaled_lines_are_delivered_at_the_scaler_rate) {
  auto lib = vm_record();
  auto& v = lib->vba;
  v.GPUVMEnable = false;
  v.SwathWidthLumaUB[0] = 1928;
  v.BlockWidth256BytesY[0] = 8;
  v.PSCL_THROUGHPUT_LUMA[0] = 2;
  v.DPPCLK[0] = 400;
  v.VRatio[0] = 2;
  v.VRatioPrefetchY[0] = 0.5;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  EXPECT_EQ(v.DisplayPipeLineDeliveryTimeLuma[0], 1928 / 2.0 / 400);
  EXPECT_EQ(v.DisplayPipeLineDeliveryTimeLumaPrefetch[0], 1928 / 148.5);
  EXPECT_EQ(v.DisplayPipeRequestDeliveryTimeLuma[0], 1928 / 2.0 / 400 / 241);
  // Chroma at half the ratio: 1 still runs at the pixel rate.
  v.BytePerPixelDETC[0] = 2;
  v.SwathWidthChromaUB[0] = 968;
  v.PSCL_THROUGHPUT_CHROMA[0] = 2;
  v.VRatioPrefetchC[0] = 2;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  EXPECT_EQ(v.DisplayPipeLineDeliveryTimeChroma[0], 968 / 0.5 / 148.5);
  EXPECT_EQ(v.DisplayPipeLineDeliveryTimeChromaPrefetch[0], 968 / 2.0 / 400);
}

TEST(Dml21Perf, a_blended_plane_starts_with_its_timing) {
  validated r(dmlfix::pipe_1080p60());
  auto& v = r.lib->vba;
  v.NumberOfActivePlanes = 2;
  v.BlendingAndTiming[1] = 0;
  v.MaxVStartupLines[1] = 5;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  v.VRatio[1] = v.HRatio[1] = 1;
  v.DPPPerPlane[1] = 1;
  v.VStartupLines = 13;
  orv::dml21::perf_prefetch_and_flip(r.lib.get());
  EXPECT_GT(v.VStartup[1], 5u);
  EXPECT_EQ(v.VStartup[1], v.VStartup[0]);
}

TEST(Dml21Perf, tap_and_scan_limits_of_the_swath_and_clock_stages) {
  // Six taps need no doubling; eight horizontal taps at ratio 1 keep the
  // plain throughput.
  auto lib = lib_with_vco(3600);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.scale_taps.vtaps = 6;
  p.pipe.scale_taps.htaps = 8;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.PSCL_THROUGHPUT_LUMA[0], 2.0);
  EXPECT_EQ(lib->vba.DPPCLKUsingSingleDPP[0], 2 * 148.5);  // the 8 taps
  p.pipe.scale_taps.htaps = 6;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.DPPCLKUsingSingleDPP[0], 148.5);
  // Eight horizontal chroma taps alone double the chroma DPPCLK.
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  p.pipe.scale_taps.htaps_c = 8;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  EXPECT_EQ(lib->vba.DPPCLKUsingSingleDPPChroma, 2 * 148.5);
  p.pipe.src.source_format = orv::DML_SRC_444_32;
  p.pipe.scale_taps.htaps_c = 1;
  orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  // 8-bit scanned vertically keeps its swath height however tall.
  auto& v = lib->vba;
  v.SourcePixelFormat[0] = orv::DML_SRC_444_8;
  v.SurfaceTiling[0] = 9;
  v.SourceScan[0] = 1;
  v.ViewportHeight[0] = 8000;
  v.DPPPerPlane[0] = 1;
  v.ODMCombineEnabled[0] = 0;
  orv::dml21::perf_swath_and_det(v);
  EXPECT_EQ(v.SwathHeightY[0], 16u);
  v.SourceScan[0] = 0;
  v.ViewportWidth[0] = 8000;
  orv::dml21::perf_swath_and_det(v);
  EXPECT_EQ(v.SwathHeightY[0], 8u);
}

TEST(Dml21Perf, dcc_meta_chunks_and_page_table_groups) {
  auto lib = vm_record();
  auto& v = lib->vba;
  v.DCCEnable[0] = true;
  v.MetaChunkSize = 2;
  v.MinMetaChunkSizeBytes = 256;
  v.HostVMEnable = false;
  orv::dml21::perf_rows_and_latencies(lib.get());
  v.SwathWidthLumaUB[0] = 1928;
  v.DestinationLinesToRequestRowInVBlank[0] = 2;
  v.DestinationLinesToRequestVMInVBlank[0] = 3;
  v.DestinationLinesToRequestRowInImmediateFlip[0] = 1;
  v.DestinationLinesToRequestVMInImmediateFlip[0] = 1.5;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  const double lt = 2200 / 148.5;
  // Meta rows of 64 lines, 1984 pixels; chunks 2 KB x 256 / 4 / 64 = 2048
  // pixels wide, minimum 256: the 1984-pixel remainder is above 2 x 256 -
  // 64 and takes a second chunk.
  ASSERT_EQ(v.meta_row_height[0], 64u);
  ASSERT_EQ(v.MetaRowWidth[0], 1984u);
  EXPECT_DOUBLE_EQ(v.TimePerMetaChunkNominal[0], 64 * lt / 2);
  EXPECT_DOUBLE_EQ(v.TimePerMetaChunkVBlank[0], 2 * lt / 2);
  EXPECT_DOUBLE_EQ(v.TimePerMetaChunkFlip[0], lt / 2);
  // A 1024-byte minimum chunk: threshold 2 x 1024 - 64 = 1984, not
  // exceeded: one chunk.
  v.MinMetaChunkSizeBytes = 1024;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  EXPECT_DOUBLE_EQ(v.TimePerMetaChunkNominal[0], 64 * lt);
  EXPECT_EQ(v.DSTYPerMetaRowNomL[0], 64.0);
  EXPECT_EQ(v.DSTYPerPTERowNomL[0], v.dpte_row_height[0] / 1.0);
  EXPECT_EQ(v.DSTYPerPTERowNomC[0], 0.0);
  EXPECT_EQ(v.TimePerPTEGroupNomChroma[0], 0.0);
  EXPECT_GT(v.TimePerPTEGroupNomLuma[0], 0.0);
  // Four page-table levels halve the VM group and request times of three
  // lines; two levels do not.
  const double four = v.TimePerVMGroupVBlank[0];
  const double four_req = v.TimePerVMRequestVBlank[0];
  EXPECT_GT(four, 0.0);
  v.GPUVMMaxPageTableLevels = 2;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  EXPECT_DOUBLE_EQ(v.TimePerVMGroupVBlank[0], 2 * four);
  EXPECT_DOUBLE_EQ(v.TimePerVMRequestVBlank[0], 2 * four_req);
  EXPECT_DOUBLE_EQ(v.TimePerVMGroupFlip[0], v.TimePerVMGroupVBlank[0] / 2);
  // DCC with one level: the meta page tables alone, in 64-byte requests.
  v.GPUVMMaxPageTableLevels = 1;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  ASSERT_GT(v.MetaPTEBytesFrameL[0], 0u);
  EXPECT_DOUBLE_EQ(v.TimePerVMRequestVBlank[0], 3 * lt / (v.MetaPTEBytesFrameL[0] / 64));
  // Without DCC and with one level there are no VM groups.
  v.DCCEnable[0] = false;
  v.GPUVMMaxPageTableLevels = 1;
  orv::dml21::perf_watermarks_and_request_timing(lib.get());
  EXPECT_EQ(v.TimePerVMGroupVBlank[0], 0.0);
  EXPECT_EQ(v.TimePerVMRequestFlip[0], 0.0);
  EXPECT_EQ(v.TimePerMetaChunkNominal[0], 0.0);
}

}  // namespace dml21p

namespace dml21p {

TEST(Dml21Perf, minimum_ttu_in_vertical_blank_by_prefetch_mode) {
  auto lib = vm_record();
  auto& v = lib->vba;
  v.UrgentWatermark = 10;
  v.StutterEnterPlusExitWatermark = 20;
  v.DRAMClockChangeWatermark = 30;
  v.TCalc = 0.5;
  const double expected[3] = {30.5, 20.5, 10.5};
  for (uint32_t mode = 0; mode < 3; ++mode) {
    v.PrefetchMode[0][0] = mode;
    orv::dml21::perf_ttu_dcc_and_stutter(lib.get());
    EXPECT_EQ(v.MinTTUVBlank[0], expected[mode]) << mode;
    EXPECT_EQ(v.AllowDRAMClockChangeDuringVBlank[0], mode == 0);
    EXPECT_EQ(v.AllowDRAMSelfRefreshDuringVBlank[0], mode < 2);
  }
  // Dynamic metadata leaves the calculation time out.
  v.DynamicMetadataEnable[0] = true;
  orv::dml21::perf_ttu_dcc_and_stutter(lib.get());
  EXPECT_EQ(v.MinTTUVBlank[0], 10.0);
}

TEST(Dml21Perf, dcc_block_sizes) {
  struct dcc_case {
    double bytes;
    int32_t scan;
    uint32_t height;
    int32_t tiling;
    uint32_t uncompressed;
    uint32_t compressed;
    bool independent;
  };
  const dcc_case cases[] = {
      {4, 0, 8, 9, 256, 256, false}, {4, 0, 4, 9, 256, 64, true}, {4, 1, 4, 9, 128, 128, false},
      {1, 0, 16, 9, 256, 256, false}, {1, 0, 8, 9, 128, 128, false}, {1, 1, 8, 9, 256, 256, false},
      {2, 0, 8, 9, 256, 256, false}, {2, 1, 16, 9, 256, 256, false}, {2, 1, 8, 9, 128, 128, false},
      {2, 0, 4, 9, 256, 64, true},
      // 64-bit on a display-micro swizzle (10), then on another (9).
      {8, 0, 4, 10, 256, 256, false}, {8, 1, 8, 10, 256, 256, false},
      {8, 0, 8, 10, 128, 128, false}, {8, 1, 4, 10, 256, 64, true},
      {8, 0, 2, 9, 256, 256, false}, {8, 1, 4, 9, 128, 128, false}, {8, 1, 8, 9, 256, 256, false},
      {3, 0, 8, 9, 0, 0, false},
  };
  for (const dcc_case& c : cases) {
    auto lib = vm_record();
    auto& v = lib->vba;
    v.DCCEnable[0] = true;
    v.BytePerPixelDETY[0] = c.bytes;
    v.SourceScan[0] = c.scan;
    v.SwathHeightY[0] = c.height;
    v.SurfaceTiling[0] = c.tiling;
    orv::dml21::perf_ttu_dcc_and_stutter(lib.get());
    EXPECT_EQ(v.DCCMaxUncompressedBlock[0], c.uncompressed)
        << c.bytes << " " << c.scan << " " << c.height << " " << c.tiling;
    EXPECT_EQ(v.DCCMaxCompressedBlock[0], c.compressed) << c.bytes << c.scan << c.height;
    EXPECT_EQ(v.DCCIndependent64ByteBlock[0], c.independent) << c.bytes << c.scan << c.height;
    EXPECT_EQ(v.DCCBlockFactor[0], c.uncompressed == 256 ? 4.0 : c.uncompressed == 128 ? 2.0 : 0.0);
  }
  auto lib = vm_record();
  orv::dml21::perf_ttu_dcc_and_stutter(lib.get());
  EXPECT_EQ(lib->vba.DCCMaxUncompressedBlock[0], 0u);
}

TEST(Dml21Perf, stutter_efficiency) {
  validated r(dmlfix::pipe_1080p60());
  auto& v = r.lib->vba;
  // 167936 / 4 / 1920 = 21.9 lines, 16 in whole swaths: 16 lines of
  // 14.8 us.
  const double lt = 2200 / 148.5;
  EXPECT_EQ(v.LinesInDETYRoundedDownToSwath[0], 16.0);
  EXPECT_DOUBLE_EQ(v.MinFullDETBufferingTime, 16 * lt);
  EXPECT_DOUBLE_EQ(v.FrameTimeForMinFullDETBufferingTime, 1125 * lt);
  EXPECT_EQ(v.SmallestVBlank, static_cast<float>(45 * lt));
  EXPECT_GT(v.StutterEfficiencyNotIncludingVBlank, 0.0);
  EXPECT_LT(v.StutterEfficiencyNotIncludingVBlank, 100.0);
  EXPECT_GT(v.StutterEfficiency, v.StutterEfficiencyNotIncludingVBlank);
  EXPECT_EQ(v.AverageDCCCompressionRate, 1.0);
  // DCC at 1.5, below the limit of 4 of 256-byte blocks: the rate counts.
  v.DCCEnable[0] = true;
  v.DCCRate[0] = 1.5;
  orv::dml21::perf_ttu_dcc_and_stutter(r.lib.get());
  ASSERT_EQ(v.DCCMaxCompressedBlock[0], 256u);
  EXPECT_DOUBLE_EQ(v.AverageDCCCompressionRate, 1.5);
  v.DCCEnable[0] = false;
  // A writeback: nothing outside the blank, the blank's share of the frame.
  v.WritebackEnable[0] = true;
  orv::dml21::perf_ttu_dcc_and_stutter(r.lib.get());
  EXPECT_EQ(v.StutterEfficiencyNotIncludingVBlank, 0.0);
  EXPECT_NEAR(v.StutterEfficiency, 4.0, 1e-4);
  // Two timings that do not share their blank: no blank to count.
  v.WritebackEnable[0] = false;
  v.NumberOfActivePlanes = 2;
  v.VTotal[1] = 1125;
  v.VActive[1] = 1080;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  v.SwathHeightY[1] = 8;
  v.SwathWidthY[1] = 1920;
  v.BytePerPixelDETY[1] = 4;
  v.VRatio[1] = 1;
  orv::dml21::perf_ttu_dcc_and_stutter(r.lib.get());
  EXPECT_EQ(v.SmallestVBlank, 0.0);
  EXPECT_DOUBLE_EQ(v.StutterEfficiency, v.StutterEfficiencyNotIncludingVBlank);
  // Equal buffering times keep the first plane as the critical one.
  EXPECT_EQ(v.SwathWidthYCriticalPlane, 1920.0);
  v.SwathWidthY[1] = 3840;  // half the lines: plane 1 is critical
  orv::dml21::perf_ttu_dcc_and_stutter(r.lib.get());
  EXPECT_EQ(v.SwathWidthYCriticalPlane, 3840.0);
  v.SynchronizedVBlank = true;
  orv::dml21::perf_ttu_dcc_and_stutter(r.lib.get());
  EXPECT_EQ(v.SmallestVBlank, static_cast<float>(45 * lt));
}

}  // namespace dml21p
