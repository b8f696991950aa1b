// DCN 2.1 mode-support stages on hand-filled calculation records: the
// boundaries of the writeback, re-ordering buffer and swath checks, the DPP
// and ODM choices, the DSC clock check, and the status order, voltage level
// and combine choice of the last stage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/dml21_common.h"

namespace dml21st {

using orv::display_mode_lib;
using orv::dml_vba_vars;

double f(double x) { return static_cast<float>(x); }

std::unique_ptr<display_mode_lib> fresh() {
  auto lib = std::make_unique<display_mode_lib>();
  std::memset(lib.get(), 0, sizeof *lib);
  lib->vba.soc.num_states = 1;
  return lib;
}

// One unscaled 32-bit plane on a 100 MHz, 100-pixel line (1 us).
void one_plane(dml_vba_vars& v) {
  v.NumberOfActivePlanes = 1;
  v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  v.SurfaceTiling[0] = 9;
  v.ViewportWidth[0] = 64;
  v.ViewportHeight[0] = 64;
  v.HRatio[0] = v.VRatio[0] = 1;
  v.htaps[0] = v.vtaps[0] = v.HTAPsChroma[0] = v.VTAPsChroma[0] = 1;
  v.HTotal[0] = 100;
  v.PixelClock[0] = 100;
  v.LBBitPerPixel[0] = 24;
  v.LineBufferSize = 789504;
  v.DETBufferSizeInKByte = 164;
  v.MaxDCHUBToPSCLThroughput = 4;
  v.MaxPSCLToLBThroughput = 2;
  v.MaxHSCLRatio = v.MaxVSCLRatio = 4;
}

TEST(Dml21Stages, writeback_latency_limit_is_inclusive) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.WritebackEnable[0] = true;
  v.WritebackPixelFormat[0] = 1;
  v.WritebackInterfaceLumaBufferSize = 12288;
  v.WritebackInterfaceChromaBufferSize = 8192;
  v.WritebackLatency = 20;
  // 16 x 16 pixels per 1-us source line of 4 bytes: 1024 bytes/us, the
  // limit (12288 + 8192) / 20.
  v.WritebackDestinationWidth[0] = 16;
  v.WritebackDestinationHeight[0] = 16;
  v.WritebackSourceHeight[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.WriteBandwidth[0], 1024.0);
  EXPECT_TRUE(v.WritebackLatencySupport);
  v.WritebackDestinationHeight[0] = 17;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackLatencySupport);
  // Other formats: 1.5 x min(luma, 2 x chroma) / latency = 921.6 against
  // 16 x 16 x 1.5 = 384.
  v.WritebackPixelFormat[0] = 0;
  v.WritebackDestinationHeight[0] = 16;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.WriteBandwidth[0], 384.0);
  EXPECT_TRUE(v.WritebackLatencySupport);
  v.WritebackDestinationHeight[0] = 39;  // 936 > 921.6
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackLatencySupport);
}

TEST(Dml21Stages, rob_support_needs_strictly_more_time_than_the_latency) {
  auto lib = fresh();
  auto& v = lib->vba;
  v.ReturnBusWidth = 64;
  v.NumberOfChannels = 16;
  v.DRAMChannelWidth = 2;
  v.FabricDatapathToDCNDataReturn = 64;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelDataOnly = 100;
  v.PercentOfIdealDRAMFabricAndSDPPortBWReceivedAfterUrgLatencyPixelMixedWithVMData = 50;
  for (int i = 0; i < 2; ++i) {
    v.DCFCLKPerState[i] = 1000;
    v.DRAMSpeedPerState[i] = 100000;
    v.FabricClockPerState[i] = 100000;
  }
  v.ROBBufferSizeInKByte = 168;
  v.PixelChunkSizeInKByte = 8;
  // 160 KB at 64000 bytes/us: 2.56 us; round trip (2528 + 32) / 1000.
  v.RoundTripPingLatencyCycles = 2528;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.ReturnBWPerState[0][0], 64000.0);
  EXPECT_EQ(v.UrgentRoundTripAndOutOfOrderLatencyPerState[0], 2.56);
  EXPECT_FALSE(v.ROBSupport[0]);
  v.RoundTripPingLatencyCycles = 2527;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.ROBSupport[0]);
  // Host-VM returns the pixel-and-VM share; out-of-order bytes count per
  // channel.
  v.HostVMEnable = true;
  v.UrgentOutOfOrderReturnPerChannelVMDataOnly = 1000;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.ReturnBWPerState[1][0], 32000.0);
  EXPECT_DOUBLE_EQ(v.UrgentRoundTripAndOutOfOrderLatencyPerState[1], 2.559 + 16000 / 32000.0);
}

TEST(Dml21Stages, swath_limits_of_linear_and_tiled_420) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.ScalerEnabled[0] = true;
  v.SurfaceTiling[0] = 0;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MaximumSwathWidthSupport, 8192.0);
  // Linear: 1-line blocks, the luma minimum halved to 0.5 (4:2:0 8-bit
  // scanned horizontally); DET limit 83968 / 1.5 -> 8192; line buffer
  // 789504 / 24.
  EXPECT_EQ(v.MinSwathHeightY[0], 0.5);
  EXPECT_EQ(v.MaximumSwathWidthInDETBuffer, 8192.0);
  EXPECT_EQ(v.MaximumSwathWidthInLineBuffer, 32896.0);
  EXPECT_EQ(v.MaximumSwathWidth[0], 8192.0);
  v.SurfaceTiling[0] = 9;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MaximumSwathWidthSupport, 5120.0);
  // Tiled 4:2:0 8-bit scanned horizontally halves the luma swath: 16 -> 8.
  EXPECT_EQ(v.MaxSwathHeightY[0], 16.0);
  EXPECT_EQ(v.MinSwathHeightY[0], 8.0);
  EXPECT_EQ(v.MinSwathHeightC[0], 8.0);
  EXPECT_EQ(v.MaximumSwathWidth[0], 5120.0);
  // 10-bit 4:2:0 halves the chroma swath instead.
  v.SourcePixelFormat[0] = orv::DML_SRC_420_10;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinSwathHeightY[0], v.MaxSwathHeightY[0]);
  EXPECT_EQ(v.MinSwathHeightC[0], v.MaxSwathHeightC[0] / 2);
  // 64-bit on a 64 KB standard swizzle keeps both; 32-bit halves luma.
  v.SourcePixelFormat[0] = orv::DML_SRC_444_64;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinSwathHeightY[0], v.MaxSwathHeightY[0]);
  v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinSwathHeightY[0], v.MaxSwathHeightY[0] / 2);
}

TEST(Dml21Stages, single_dpp_dppclk_and_scaler_throughput) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.ScalerEnabled[0] = true;
  v.HRatio[0] = 2;
  v.VRatio[0] = 2;
  v.htaps[0] = 8;
  v.vtaps[0] = 4;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  // min(4, 2 x 2 / ceil(8 / 6)) = 2; DPPCLK 100 x max(4 / 6, 4 / 2, 1),
  // and more than 6 taps need at least twice the pixel clock: 200 either way.
  EXPECT_EQ(v.PSCL_FACTOR[0], 2.0);
  EXPECT_EQ(v.MinDPPCLKUsingSingleDPP[0], 200.0);
  v.HRatio[0] = 1;
  v.VRatio[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinDPPCLKUsingSingleDPP[0], 200.0);  // 8 taps
  v.htaps[0] = 4;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinDPPCLKUsingSingleDPP[0], 100.0);

  // 4:2:0 at ratio 2: chroma throughput min(4, 2) (hratio / 2 = 1); 8
  // chroma taps: 8 / 6 x 1 -> 133, raised to twice the pixel clock.
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.HRatio[0] = 2;
  v.htaps[0] = 2;
  v.vtaps[0] = 1;
  v.HTAPsChroma[0] = 1;
  v.VTAPsChroma[0] = 8;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.PSCL_FACTOR_CHROMA[0], 2.0);
  EXPECT_EQ(v.MinDPPCLKUsingSingleDPP[0], 200.0);
  // Six chroma taps give 1.0 and no doubling.
  v.HTAPsChroma[0] = 6;
  v.VTAPsChroma[0] = 6;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinDPPCLKUsingSingleDPP[0], 100.0);
}

TEST(Dml21Stages, scaler_and_format_checks_per_plane) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.ScalerEnabled[0] = true;
  v.htaps[0] = 8;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.ScaleRatioAndTapsSupport);
  // 4:2:0 downscaled by 4: 4 luma taps; 1 chroma horizontal tap is below
  // 4 / 2 even with enough vertical taps.
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.HRatio[0] = 4;
  v.htaps[0] = 4;
  v.HTAPsChroma[0] = 1;
  v.VTAPsChroma[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.ScaleRatioAndTapsSupport);
  v.HTAPsChroma[0] = 2;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.ScaleRatioAndTapsSupport);

  // The display-micro swizzles take 64-bit surfaces only.
  v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  v.HRatio[0] = 1;
  for (int32_t t : {6, 10, 14, 18, 22, 26, 30}) {
    v.SurfaceTiling[0] = t;
    orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
    EXPECT_FALSE(v.SourceFormatPixelAndScanSupport) << t;
    v.SourcePixelFormat[0] = orv::DML_SRC_444_64;
    orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
    EXPECT_TRUE(v.SourceFormatPixelAndScanSupport) << t;
    v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  }
  // Tiling 27 refuses 4:2:0 and 8-bit; the legacy modes need the
  // capability, horizontal scan and no DCC; DCC refuses 4:2:0.
  v.SurfaceTiling[0] = 27;
  v.SourcePixelFormat[0] = orv::DML_SRC_444_8;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.SourceFormatPixelAndScanSupport);
  v.SourcePixelFormat[0] = orv::DML_SRC_444_32;
  v.SurfaceTiling[0] = 32;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.SourceFormatPixelAndScanSupport);
  v.SupportGFX7CompatibleTilingIn32bppAnd64bpp = true;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.SourceFormatPixelAndScanSupport);
  v.SurfaceTiling[0] = 9;
  v.DCCEnable[0] = true;
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.HTAPsChroma[0] = v.VTAPsChroma[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.SourceFormatPixelAndScanSupport);
  EXPECT_TRUE(v.DCCEnabledInAnyPlane);
}

TEST(Dml21Stages, other_two_plane_codes_keep_both_swath_heights) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.ScalerEnabled[0] = true;
  v.SourcePixelFormat[0] = orv::DML_SRC_422_8;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinSwathHeightY[0], v.MaxSwathHeightY[0]);
  EXPECT_EQ(v.MinSwathHeightC[0], v.MaxSwathHeightC[0]);
  v.SourcePixelFormat[0] = orv::DML_SRC_420_10;
  v.SourceScan[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.MinSwathHeightC[0], v.MaxSwathHeightC[0]);
}

TEST(Dml21Stages, writeback_line_buffer_tests_by_format) {
  auto lib = fresh();
  auto& v = lib->vba;
  one_plane(v);
  v.MaxNumWriteback = 1;
  v.WritebackEnable[0] = true;
  v.WritebackLumaAndChromaScalingSupported = true;
  v.WritebackMaxHSCLRatio = v.WritebackMaxVSCLRatio = 1;
  v.WritebackMinHSCLRatio = v.WritebackMinVSCLRatio = 1;
  v.WritebackMaxHSCLTaps = v.WritebackMaxVSCLTaps = 12;
  v.WritebackHRatio[0] = v.WritebackVRatio[0] = 1;
  v.WritebackLumaHTaps[0] = 1;
  v.WritebackLumaVTaps[0] = 4;
  v.WritebackChromaHTaps[0] = 2;
  v.WritebackChromaVTaps[0] = 2;
  v.WritebackDestinationWidth[0] = 1920;
  v.WritebackDestinationHeight[0] = 1;
  v.WritebackSourceHeight[0] = 1;
  v.WritebackLineBufferLumaBufferSize = 19200;
  v.WritebackLineBufferChromaBufferSize = 1000;
  // 4:2:0 (format 3): luma 19200 x 0.8 / 1920 + 1 = 9 lines pass; chroma
  // 1000 x 0.8 / 1920 + 1 = 1.4 < 2 fails.
  v.WritebackPixelFormat[0] = 3;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_EQ(v.WritebackLumaVExtra, -1.0);
  EXPECT_EQ(v.WritebackChromaVExtra, -1.0);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackLineBufferChromaBufferSize = 2400;  // 1 + 1 = 2 lines
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.WritebackScaleRatioAndTapsSupport);
  // One luma tap for a ratio of 1 is enough; without the scaling
  // capability ratios of 1 still pass.
  v.WritebackLumaVTaps[0] = 1;
  v.WritebackLumaAndChromaScalingSupported = false;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackLumaAndChromaScalingSupported = true;
  v.WritebackLumaVTaps[0] = 4;
  // A vertical ratio below the unit's minimum.
  v.WritebackVRatio[0] = 0.5;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackVRatio[0] = 1;
  // Format 1 takes one test on both buffers: (19200 + 1000) / 3 / 1920 + 1
  // = 4.5 lines for 4 taps.
  v.WritebackLineBufferChromaBufferSize = 1000;
  v.WritebackPixelFormat[0] = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackLumaVTaps[0] = 5;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);
  // Odd luma taps above 2 fail; odd chroma taps fail only for formats
  // other than 1.
  v.WritebackLumaVTaps[0] = 4;
  v.WritebackLumaHTaps[0] = 3;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackLumaHTaps[0] = 1;
  v.WritebackChromaHTaps[0] = 3;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.WritebackScaleRatioAndTapsSupport);
  v.WritebackPixelFormat[0] = 3;
  v.WritebackLineBufferChromaBufferSize = 2400;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);
  // A ratio the unit cannot scale.
  v.WritebackChromaHTaps[0] = 2;
  v.WritebackHRatio[0] = 0.5;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackScaleRatioAndTapsSupport);

  // Writeback mode: 10-bit 4:2:0 needs the capability; counts are bounded.
  v.WritebackHRatio[0] = 1;
  v.WritebackPixelFormat[0] = 4;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackModeSupport);
  v.Writeback10bpc420Supported = 1;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_TRUE(v.WritebackModeSupport);
  EXPECT_EQ(v.ActiveWritebacksPerPlane[0], 1);
  v.ActiveWritebacksPerPlane[0] = 2;
  orv::dml21::ms_configuration_and_bandwidth(lib.get(), 1);
  EXPECT_FALSE(v.WritebackModeSupport);
}

// Clock stage: planes of one DPP clock each, limits of 600 MHz DISPCLK and
// DPPCLK on a 2400 MHz VCO (DFS grid 9600 / 16).
void clock_planes(dml_vba_vars& v, uint32_t n) {
  v.NumberOfActivePlanes = n;
  v.DISPCLKDPPCLKVCOSpeed = 2400;
  for (int i = 0; i < 2; ++i) {
    v.MaxDispclk[i] = 600;
    v.MaxDppclk[i] = 600;
    v.PHYCLKPerState[i] = 810;
    v.MaxDSCCLK[i] = 300;
  }
  v.MaxNumDPP = 8;
  v.MaxNumOTG = 8;
  v.NumberOfDSC = 8;
  for (uint32_t k = 0; k < n; ++k) {
    v.PixelClock[k] = v.PixelClockBackEnd[k] = 100;
    v.MinDPPCLKUsingSingleDPP[k] = 100;
    v.SwathWidthYSingleDPP[k] = 1920;
    v.MaximumSwathWidth[k] = 4096;
    v.HActive[k] = 1920;
    v.HRatio[k] = 1;
    v.BlendingAndTiming[k] = k;
    v.ReadBandwidth[k] = 100 * (k + 1);
    v.Output[k] = orv::DML_OUTPUT_DP;
    v.OutputLinkDPLanes[k] = 4;
    v.DSCInputBitPerComponent[k] = 8;
  }
}

TEST(Dml21Stages, split_choice_adds_dpps_to_the_busiest_single_dpp_planes) {
  auto lib = fresh();
  auto& v = lib->vba;
  clock_planes(v, 3);
  v.MaxNumDPP = 5;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(v.NoOfDPP[0][0][k], 1u);
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][0], 3u);
  // Two more DPPs: plane 2 (300) then plane 1 (200).
  EXPECT_EQ(v.NoOfDPP[0][1][2], 2u);
  EXPECT_EQ(v.NoOfDPP[0][1][1], 2u);
  EXPECT_EQ(v.NoOfDPP[0][1][0], 1u);
  EXPECT_EQ(v.RequiredDPPCLK[0][1][2], 50.0);
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][1], 5u);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[0][1]);
  EXPECT_TRUE(v.TotalAvailablePipesSupport[0][1]);
  EXPECT_EQ(v.RequiredDISPCLK[0][0], f(100 * 1.0 * 1.0));
  // With DPPs to spare the split stops at two per plane.
  v.MaxNumDPP = 8;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][1], 6u);
  // A plane whose single-DPP clock exceeds the state's DPPCLK is split in
  // both choices; one exactly at the limit is not.
  v.MinDPPCLKUsingSingleDPP[0] = 700;
  v.MinDPPCLKUsingSingleDPP[1] = 600;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.NoOfDPP[0][0][0], 2u);
  EXPECT_EQ(v.RequiredDPPCLK[0][0][0], 350.0);
  EXPECT_EQ(v.NoOfDPP[0][0][1], 1u);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[0][0]);
  // A swath wider than the plane's limit needs two DPPs.
  v.MinDPPCLKUsingSingleDPP[0] = 100;
  v.MaximumSwathWidth[0] = 1919;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.NoOfDPP[0][0][0], 2u);
}

TEST(Dml21Stages, too_many_dpps_redo_the_choice_without_odm) {
  auto lib = fresh();
  auto& v = lib->vba;
  clock_planes(v, 2);
  v.ODMCapability = true;
  v.MaxNumDPP = 3;
  // 700 MHz pixels exceed the 600 MHz threshold: ODM combine and 2 DPPs
  // each, 4 in all, more than 3.
  v.PixelClock[0] = v.PixelClock[1] = 700;
  v.MinDPPCLKUsingSingleDPP[0] = v.MinDPPCLKUsingSingleDPP[1] = 100;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t k = 0; k < 2; ++k) {
      EXPECT_EQ(v.ODMCombineEnablePerState[i][k], 0u) << i << k;
      EXPECT_EQ(v.NoOfDPP[i][0][k], 1u);
    }
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][0], 2u);
  // Without ODM the 700 MHz DISPCLK exceeds the state.
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_EQ(v.RequiredDISPCLK[0][0], f(700.0));
  // The redo keeps the ramping margin below the highest state only; a
  // swath exactly at its limit stays on one DPP.
  v.DISPCLKRampingMargin = 10;
  v.MaximumSwathWidth[0] = 1920;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.RequiredDISPCLK[0][0], f(770.0));
  EXPECT_EQ(v.RequiredDISPCLK[1][0], f(700.0));
  EXPECT_EQ(v.NoOfDPP[0][0][0], 1u);
  v.DISPCLKRampingMargin = 0;
  // With room for the DPPs ODM combine stays and halves the DISPCLK.
  v.MaxNumDPP = 4;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.ODMCombineEnablePerState[0][0], 1u);
  EXPECT_EQ(v.NoOfDPP[0][0][0], 2u);
  EXPECT_EQ(v.RequiredDISPCLK[0][0], 350.0);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[0][0]);
}

TEST(Dml21Stages, the_highest_state_drops_the_ramping_margin_at_its_limit) {
  auto lib = fresh();
  auto& v = lib->vba;
  clock_planes(v, 1);
  v.DISPCLKRampingMargin = 10;
  v.PixelClock[0] = 550;  // 605 with the margin, past 600
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.RequiredDISPCLK[0][0], f(605));
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_EQ(v.RequiredDISPCLK[1][0], 550.0);
  EXPECT_TRUE(v.DISPCLK_DPPCLK_Support[1][0]);
  // A writeback needing more than the state refuses it.
  v.WritebackRequiredDISPCLK = 601;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.RequiredDISPCLK[1][0], 601.0);
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[1][0]);
}

TEST(Dml21Stages, the_dsc_clock_check_catches_any_plane) {
  for (uint32_t fast : {0u, 1u}) {
    auto lib = fresh();
    auto& v = lib->vba;
    clock_planes(v, 2);
    // 1000 MHz back end with DSC: 1000 / 3 > 300 (no spread).
    v.PixelClockBackEnd[fast] = 1000;
    v.DSCEnabled[fast] = true;
    orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
    EXPECT_TRUE(v.RequiresDSC[0][fast]);
    EXPECT_FALSE(v.RequiresDSC[0][1 - fast]);
    EXPECT_TRUE(v.DSCCLKRequiredMoreThanSupported[0]) << fast;
    EXPECT_FALSE(v.NotEnoughDSCUnits[0]);
    EXPECT_EQ(v.TotalDSCUnitsLastState, 1u);
    v.NumberOfDSC = 0;
    orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
    EXPECT_TRUE(v.NotEnoughDSCUnits[1]);
    // 4:2:0 halves the clock per unit: 1000 / 3 / 2 fits.
    v.OutputFormat[fast] = orv::DML_OUTPUT_420;
    orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
    EXPECT_TRUE(v.RequiresDSC[0][fast]);
    EXPECT_FALSE(v.DSCCLKRequiredMoreThanSupported[0]);
  }
  // A fast timing without DSC needs no DSC clock.
  auto lib = fresh();
  auto& v = lib->vba;
  clock_planes(v, 1);
  v.PixelClockBackEnd[0] = 1000;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_FALSE(v.RequiresDSC[0][0]);
  EXPECT_EQ(v.OutputBppPerState[0][0], 24.0);
  EXPECT_FALSE(v.DSCCLKRequiredMoreThanSupported[0]);
}

TEST(Dml21Stages, dsc_delay_by_slices_and_format) {
  struct dsc_case {
    double pb;
    int32_t format;
    uint32_t slices;
    uint32_t extra;
  };
  // 1360 MHz is still 4 slices; 1361 takes 8; above 3200 ceil(pb / 400)
  // rounded to 4.
  const dsc_case cases[] = {
      {1360, orv::DML_OUTPUT_444, 4, 30}, {1361, orv::DML_OUTPUT_444, 8, 30},
      {3300, orv::DML_OUTPUT_444, 12, 30}, {680, orv::DML_OUTPUT_444, 2, 30},
      {681, orv::DML_OUTPUT_N422, 4, 49}, {340, orv::DML_OUTPUT_420, 1, 48},
      {341, orv::DML_OUTPUT_S422, 2, 30},
  };
  for (const dsc_case& c : cases) {
    auto lib = fresh();
    auto& v = lib->vba;
    clock_planes(v, 1);
    v.PixelClock[0] = 100;
    v.PixelClockBackEnd[0] = c.pb;
    v.OutputFormat[0] = c.format;
    v.DSCEnabled[0] = true;
    v.MaxDSCCLK[0] = v.MaxDSCCLK[1] = 10000;
    v.PHYCLKPerState[0] = v.PHYCLKPerState[1] = 100000;
    v.OutputLinkDPLanes[0] = 400;
    orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
    ASSERT_TRUE(v.RequiresDSC[0][0]);
    const double bpp = v.OutputBppPerState[0][0];
    ASSERT_GT(bpp, 0.0);
    const double pixels =
        orv::dml21_dsc_delay_pixels(8, 1920 / c.slices, c.slices, bpp, c.format) + c.extra;
    EXPECT_EQ(v.DSCDelayPerState[0][0], pixels * 100 / c.pb) << c.pb;
  }
}

TEST(Dml21Stages, non_masters_and_unknown_outputs) {
  auto lib = fresh();
  auto& v = lib->vba;
  clock_planes(v, 3);
  v.NumberOfActivePlanes = 2;
  v.BlendingAndTiming[1] = 0;
  // Planes past the active ones are never looked at.
  v.DSCDelayPerState[0][2] = 77;
  v.Output[0] = 7;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.OutputBppPerState[0][1], 4294967295.0);
  EXPECT_EQ(v.OutputBppPerState[0][0], 0.0);
  EXPECT_FALSE(v.DIOSupport[0]);
  EXPECT_EQ(v.NumberOfTimingMasters, 1u);
  EXPECT_EQ(v.DSCDelayPerState[0][2], 77.0);
  v.NumberOfActivePlanes = 3;
  v.MaxNumOTG = 2;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_EQ(v.NumberOfTimingMasters, 2u);
  EXPECT_TRUE(v.NumberOfOTGSupport);
  v.MaxNumOTG = 1;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_FALSE(v.NumberOfOTGSupport);
  v.NumberOfActivePlanes = 2;
  v.SkipDIOCheck[0] = true;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_TRUE(v.DIOSupport[0]);
  // A DSC input depth other than 8, 10 or 12.
  v.DSCInputBitPerComponent[1] = 9;
  orv::dml21::ms_clocks_pipes_and_outputs(lib.get(), 1);
  EXPECT_TRUE(v.NonsupportedDSCInputBPC);
}

// Last stage: a record on which every check passes, with one plane.
void all_pass(dml_vba_vars& v) {
  v.NumberOfActivePlanes = 1;
  v.ScaleRatioAndTapsSupport = v.SourceFormatPixelAndScanSupport = true;
  v.NumberOfOTGSupport = v.WritebackModeSupport = v.WritebackLatencySupport = true;
  v.WritebackScaleRatioAndTapsSupport = true;
  for (int i = 0; i < 2; ++i) {
    v.ViewportSizeSupport[i] = v.DIOSupport[i] = v.ROBSupport[i] = true;
    v.ReturnBWToDCNPerStateAndChoice[i][0] = 1000;
    v.DRAMSpeedPerState[i] = 1000;
    v.DCFCLKPerState[i] = 100 * (i + 1);
    for (int j = 0; j < 2; ++j) {
      v.DISPCLK_DPPCLK_Support[i][j] = v.TotalAvailablePipesSupport[i][j] = true;
      v.PTEBufferSizeNotExceededY[i][j][0] = v.PTEBufferSizeNotExceededC[i][j][0] = true;
      v.ImmediateFlipSupportedForState[i][j] = true;
      v.PrefetchSupported[i][j] = v.VRatioInPrefetchSupported[i][j] = true;
      v.NoOfDPP[i][j][0] = j + 1;
    }
  }
  v.NumberOfChannels = 1;
  v.DRAMChannelWidth = 1;
  v.MaxAveragePercentOfIdealSDPPortBWDisplayCanUseInNormalSystemOperation = 100;
  v.MaxAveragePercentOfIdealDRAMBWDisplayCanUseInNormalSystemOperation = 100;
  v.ReadBandwidth[0] = 10;
}

struct breaker {
  uint32_t code;
  std::function<void(dml_vba_vars&)> apply;
};

const breaker kBreakers[] = {
    {1, [](dml_vba_vars& v) { v.ScaleRatioAndTapsSupport = false; }},
    {2, [](dml_vba_vars& v) { v.SourceFormatPixelAndScanSupport = false; }},
    {3, [](dml_vba_vars& v) { v.ViewportSizeSupport[0] = false; }},
    {5, [](dml_vba_vars& v) { v.DIOSupport[0] = false; }},
    {6, [](dml_vba_vars& v) { v.NotEnoughDSCUnits[0] = true; }},
    {7, [](dml_vba_vars& v) { v.DSCCLKRequiredMoreThanSupported[0] = true; }},
    {10, [](dml_vba_vars& v) { v.ROBSupport[0] = false; }},
    {11, [](dml_vba_vars& v) { v.DISPCLK_DPPCLK_Support[0][0] = v.DISPCLK_DPPCLK_Support[0][1] = false; }},
    {12, [](dml_vba_vars& v) { v.TotalAvailablePipesSupport[0][0] = v.TotalAvailablePipesSupport[0][1] = false; }},
    {13, [](dml_vba_vars& v) { v.NumberOfOTGSupport = false; }},
    {14, [](dml_vba_vars& v) { v.WritebackModeSupport = false; }},
    {15, [](dml_vba_vars& v) { v.WritebackLatencySupport = false; }},
    {16, [](dml_vba_vars& v) { v.WritebackScaleRatioAndTapsSupport = false; }},
    {17, [](dml_vba_vars& v) {
       v.CursorWidth[0][0] = 64;
       v.NumberOfCursors[0] = 1;
       v.CursorBPP[0][0] = 64;
     }},
    {18, [](dml_vba_vars& v) {
       v.ViewportWidth[0] = 100;
       v.PitchY[0] = 100;
       v.MacroTileWidthY[0] = 128;
     }},
    {4, [](dml_vba_vars& v) { v.ReadBandwidth[0] = 1001; }},
    {19, [](dml_vba_vars& v) { v.PTEBufferSizeNotExceededC[0][0][0] = v.PTEBufferSizeNotExceededC[0][1][0] = false; }},
    {21, [](dml_vba_vars& v) { v.NonsupportedDSCInputBPC = true; }},
    {20, [](dml_vba_vars& v) {
       v.HostVMEnable = true;
       v.ImmediateFlipSupportedForState[0][0] = v.ImmediateFlipSupportedForState[0][1] = false;
     }},
    {22, [](dml_vba_vars& v) { v.PrefetchSupported[0][0] = v.PrefetchSupported[0][1] = false; }},
    {23, [](dml_vba_vars& v) { v.VRatioInPrefetchSupported[0][0] = v.VRatioInPrefetchSupported[0][1] = false; }},
};

TEST(Dml21Stages, each_failed_check_reports_its_code) {
  for (const breaker& b : kBreakers) {
    auto lib = fresh();
    all_pass(lib->vba);
    b.apply(lib->vba);
    orv::dml21::ms_final_checks_and_level(lib.get(), 1);
    EXPECT_EQ(lib->vba.ValidationStatus[0], b.code);
    EXPECT_FALSE(lib->vba.ModeSupport[0][0]) << b.code;
    // Checks of the whole configuration fail every state; the others
    // were broken in state 0 only.
    const bool every_state = b.code == 1 || b.code == 2 || b.code == 4 ||
                             (b.code >= 13 && b.code <= 18) ||
                             b.code == 21;
    EXPECT_EQ(lib->vba.ValidationStatus[1], every_state ? b.code : 0u) << b.code;
    EXPECT_EQ(lib->vba.VoltageLevel, every_state ? 2u : 1u) << b.code;
  }
}

TEST(Dml21Stages, the_first_failed_check_in_order_wins) {
  // Pairs of breakers (indices into the table) in order: the earlier wins.
  const size_t n = sizeof kBreakers / sizeof kBreakers[0];
  for (size_t a = 0; a + 1 < n; ++a) {
    auto lib = fresh();
    all_pass(lib->vba);
    kBreakers[a + 1].apply(lib->vba);
    kBreakers[a].apply(lib->vba);
    orv::dml21::ms_final_checks_and_level(lib.get(), 1);
    EXPECT_EQ(lib->vba.ValidationStatus[0], kBreakers[a].code) << kBreakers[a + 1].code;
  }
}

TEST(Dml21Stages, cursor_and_pitch_checks) {
  auto lib = fresh();
  auto& v = lib->vba;
  all_pass(v);
  // A 64-bit cursor on a plane that has no cursors does not count.
  v.CursorWidth[0][0] = 64;
  v.CursorBPP[0][0] = 64;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.CursorSupport);
  // A second cursor's depth counts only when the plane has two.
  v.NumberOfCursors[0] = 1;
  v.CursorBPP[0][0] = 32;
  v.CursorBPP[0][1] = 64;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.CursorSupport);
  // A 64-bit second cursor counts.
  v.NumberOfCursors[0] = 2;
  v.CursorBPP[0][0] = 32;
  v.CursorBPP[0][1] = 64;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_FALSE(v.CursorSupport);
  v.Cursor64BppSupport = true;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.CursorSupport);

  // DCC meta pitch aligned to 64 blocks; two-plane chroma pitch to its
  // macro tile over half the viewport.
  v.ViewportWidth[0] = 100;
  v.PitchY[0] = 128;
  v.MacroTileWidthY[0] = 128;
  v.DCCEnable[0] = true;
  v.Read256BlockWidthY[0] = 4;
  v.DCCMetaPitchY[0] = 200;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(v.AlignedDCCMetaPitch[0], 256.0);
  EXPECT_FALSE(v.PitchSupport);
  v.DCCMetaPitchY[0] = 256;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.PitchSupport);
  v.SourcePixelFormat[0] = orv::DML_SRC_420_8;
  v.MacroTileWidthC[0] = 64;
  v.PitchC[0] = 50;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(v.AlignedCPitch[0], 64.0);
  EXPECT_FALSE(v.PitchSupport);
  v.PitchC[0] = 64;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.PitchSupport);
}

TEST(Dml21Stages, immediate_flip_counts_only_with_host_vm) {
  auto lib = fresh();
  auto& v = lib->vba;
  all_pass(v);
  v.ImmediateFlipSupportedForState[0][0] = v.ImmediateFlipSupportedForState[0][1] = false;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(v.ValidationStatus[0], 0u);
  EXPECT_EQ(v.VoltageLevel, 0u);
  EXPECT_FALSE(v.ImmediateFlipSupported);
}

TEST(Dml21Stages, the_state_status_shows_the_split_choice) {
  auto lib = fresh();
  auto& v = lib->vba;
  all_pass(v);
  v.PrefetchSupported[0][1] = false;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_TRUE(v.ModeSupport[0][0]);
  EXPECT_FALSE(v.ModeSupport[0][1]);
  EXPECT_EQ(v.ValidationStatus[0], uint32_t{orv::DML_FAIL_PREFETCH_SUPPORT});
  EXPECT_EQ(v.VoltageLevel, 0u);
  EXPECT_EQ(v.maxMpcComb, 0u);
  EXPECT_EQ(v.DPPPerPlane[0], 1u);
}

TEST(Dml21Stages, combine_choice_between_two_supported_choices) {
  struct choice_case {
    int32_t policy;
    uint32_t dram_single;
    uint32_t dram_split;
    uint32_t expected;
  };
  const choice_case cases[] = {
      {0, 3, 3, 1}, {1, 1, 1, 0}, {3, 1, 3, 0},
      {2, 2, 1, 1}, {2, 3, 1, 1}, {2, 1, 1, 0},
      {2, 3, 2, 1}, {2, 2, 2, 0}, {2, 1, 2, 0},
      {2, 1, 3, 0}, {2, 3, 3, 0},
  };
  for (const choice_case& c : cases) {
    auto lib = fresh();
    auto& v = lib->vba;
    all_pass(v);
    v.WhenToDoMPCCombine = c.policy;
    v.DRAMClockChangeSupport[0][0] = c.dram_single;
    v.DRAMClockChangeSupport[0][1] = c.dram_split;
    orv::dml21::ms_final_checks_and_level(lib.get(), 1);
    EXPECT_EQ(v.maxMpcComb, c.expected) << c.policy << " " << c.dram_single << c.dram_split;
    EXPECT_EQ(v.DPPPerPlane[0], c.expected + 1);
  }
  // Only the split choice supported: split, whatever the policy.
  auto lib = fresh();
  all_pass(lib->vba);
  lib->vba.WhenToDoMPCCombine = 1;
  lib->vba.PrefetchSupported[0][0] = false;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(lib->vba.maxMpcComb, 1u);
}

TEST(Dml21Stages, the_chosen_state_is_copied_and_a_failure_copies_nothing) {
  auto lib = fresh();
  auto& v = lib->vba;
  all_pass(v);
  v.ViewportSizeSupport[0] = false;
  v.RequiredDISPCLK[1][1] = 321;
  v.RequiredDPPCLK[1][1][0] = 123;
  v.ReturnBWPerState[1][0] = 777;
  v.SOCCLKPerState[1] = 11;
  v.FabricClockPerState[1] = 22;
  v.RequiresDSC[1][0] = true;
  v.OutputBppPerState[1][0] = 12;
  v.ODMCombineEnablePerState[1][0] = 1;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(v.VoltageLevel, 1u);
  EXPECT_EQ(v.DISPCLK, 321.0);
  EXPECT_EQ(v.DPPCLK[0], 123.0);
  EXPECT_EQ(v.DPPPerPlane[0], 2u);
  EXPECT_EQ(v.DCFCLK, 200.0);
  EXPECT_EQ(v.SOCCLK, 11.0);
  EXPECT_EQ(v.FabricClock, 22.0);
  EXPECT_EQ(v.DRAMSpeed, 1000.0);
  EXPECT_EQ(v.ReturnBW, 777.0);
  EXPECT_TRUE(v.DSCEnabled[0]);
  EXPECT_EQ(v.OutputBpp[0], 12.0);
  EXPECT_EQ(v.ODMCombineEnabled[0], 1u);
  // A plane on another plane's timing never reports ODM combine.
  v.BlendingAndTiming[0] = 5;
  orv::dml21::ms_final_checks_and_level(lib.get(), 1);
  EXPECT_EQ(v.ODMCombineEnabled[0], 0u);

  // Nothing supported: the level is past the last state and the chosen
  // fields stay as they were.
  auto none = fresh();
  all_pass(none->vba);
  none->vba.DIOSupport[0] = none->vba.DIOSupport[1] = false;
  none->vba.DISPCLK = 42;
  none->vba.maxMpcComb = 1;
  orv::dml21::ms_final_checks_and_level(none.get(), 1);
  EXPECT_EQ(none->vba.VoltageLevel, 2u);
  EXPECT_EQ(none->vba.DISPCLK, 42.0);
  EXPECT_EQ(none->vba.maxMpcComb, 1u);
}

}  // namespace dml21st
