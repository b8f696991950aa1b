// DCN 3.x performance calculation, watermark, delivery and request-time
// stage: the watermarks of each generation, the writeback DRAM clock-change
// flag, line, request and cursor delivery times, meta chunk, PTE group and
// VM group times, and the minimum time to underflow in blank by prefetch
// mode.  Each case sets the stage's inputs on a recalculated record and
// runs the stage alone.
#include "tests/dml3x_perf2/prefetch_rig.h"

namespace pfwm {

using orv::DML_PROJECT_DCN30;
using orv::DML_PROJECT_DCN31;

constexpr double kLine = 2200 / 148.5;  // line time of the rig's planes, us

TEST(Dml3xPerfWatermarks, watermarks_and_min_ttu_by_generation_and_prefetch_mode) {
  const struct {
    orv::dml_project project;
    uint32_t mode;
    bool dynamic_metadata;
    double min_ttu;
    bool allow_dram, allow_sr;
  } cases[] = {
      // DRAM clock change 404 us (3.0: the override 300 wins) + urgent 5 us
      {DML_PROJECT_DCN30, 0, false, 305 + 0.24, true, true},
      {DML_PROJECT_DCN31, 0, false, 409 + 0.24, true, true},
      // self refresh 10.9 + 1 + 10 / 100 us
      {DML_PROJECT_DCN31, 1, false, 12 + 0.24, false, true},
      {DML_PROJECT_DCN31, 2, false, 5 + 0.24, false, false},
      {DML_PROJECT_DCN30, 2, true, 5, false, false},  // no calculation time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.project) << " mode " << c.mode);
    auto lib = pfrig::lib_with(1, c.project);
    orv::dml_vba_vars& v = lib->vba;
    v.PrefetchMode[v.VoltageLevel][v.maxMpcComb] = c.mode;
    v.UrgentLatency = 4;
    v.UrgentExtraLatency = 1;
    v.DRAMClockChangeLatency = 404;
    v.FinalDRAMClockChangeLatency = 300;
    v.SREnterPlusExitTime = 10.9;
    v.SRExitTime = 8.6;
    v.SRExitZ8Time = 442;
    v.SREnterPlusExitZ8Time = 560;
    v.TCalc = 0.24;
    v.DynamicMetadataEnable[0] = c.dynamic_metadata;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_DOUBLE_EQ(v.UrgentWatermark, 5);
    EXPECT_NEAR(v.StutterExitWatermark, 8.6 + 1 + 0.1, 1e-9);
    EXPECT_NEAR(v.MinTTUVBlank[0], c.min_ttu, 1e-4);
    EXPECT_EQ(v.AllowDRAMClockChangeDuringVBlank[0], c.allow_dram);
    EXPECT_EQ(v.AllowDRAMSelfRefreshDuringVBlank[0], c.allow_sr);
    if (c.project == DML_PROJECT_DCN31) {
      EXPECT_NEAR(v.Z8StutterExitWatermark, 442 + 1 + 0.1, 1e-9);
      EXPECT_NEAR(v.Z8StutterEnterPlusExitWatermark, 560 + 1 + 0.1, 1e-9);
    }
  }
}

TEST(Dml3xPerfWatermarks, writeback_end_position_reads_the_masters_vstartup_on_dcn30) {
  const struct {
    orv::dml_project project;
    uint32_t vstartup_master, vstartup_own;
    bool allow;
  } cases[] = {
      // 40 lines of 14.8 us outlast the 416 us writeback DRAM watermark
      {DML_PROJECT_DCN30, 40, 0, true},
      {DML_PROJECT_DCN30, 0, 40, false},
      {DML_PROJECT_DCN31, 0, 40, true},
      {DML_PROJECT_DCN31, 40, 0, false},
      {DML_PROJECT_DCN31, 0, 20, false},  // 296 us
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.project) << " " << c.vstartup_own);
    auto lib = pfrig::lib_with(2, c.project);
    orv::dml_vba_vars& v = lib->vba;
    v.BlendingAndTiming[1] = 0;
    v.WritebackEnable[1] = true;
    v.WritebackDestinationWidth[1] = 1920;
    v.WritebackDestinationHeight[1] = 1080;
    v.WritebackSourceHeight[1] = 1080;
    v.WritebackLatency = 12;
    v.DRAMClockChangeLatency = v.FinalDRAMClockChangeLatency = 404;
    v.VStartup[0] = c.vstartup_master;
    v.VStartup[1] = c.vstartup_own;
    v.WritebackAllowDRAMClockChangeEndPosition[0] = true;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    ASSERT_NEAR(v.WritebackDRAMClockChangeWatermark, 416, 1e-9);
    EXPECT_EQ(v.WritebackAllowDRAMClockChangeEndPosition[1], c.allow);
    EXPECT_FALSE(v.WritebackAllowDRAMClockChangeEndPosition[0]);  // no writeback
  }
}

TEST(Dml3xPerfWatermarks, line_and_request_delivery_follow_the_vertical_ratio_and_scan) {
  const struct {
    double vratio, vratio_pre;
    uint32_t dpp;
    int32_t scan;
    double line, line_pre;
    uint32_t requests;
  } cases[] = {
      // at most 1:1 vertically: the pixel rate, times the DPPs
      {1, 1, 1, 0, 1920 / 148.5, 1920 / 148.5, 120},
      {1, 1, 2, 0, 3840 / 148.5, 3840 / 148.5, 120},
      // scaled down: the scaler input rate, 2 pixels per 400 MHz cycle
      {2, 1, 1, 0, 1920 / 2.0 / 400, 1920 / 148.5, 120},
      {1, 3, 1, 1, 1920 / 148.5, 1920 / 2.0 / 400, 480},  // rotated: block height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vratio << " " << c.vratio_pre << " " << c.scan);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    v.VRatio[0] = c.vratio;
    v.VRatioPrefetchY[0] = c.vratio_pre;
    v.DPPPerPlane[0] = c.dpp;
    v.SourceScan[0] = c.scan;
    v.SwathWidthLumaUB[0] = 1920;
    v.PSCL_THROUGHPUT_LUMA[0] = 2;
    v.BlockWidth256BytesY[0] = 16;
    v.BlockHeight256BytesY[0] = 4;
    v.DisplayPipeLineDeliveryTimeChroma[0] = 7;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_NEAR(v.DisplayPipeLineDeliveryTimeLuma[0], c.line, 1e-9);
    EXPECT_NEAR(v.DisplayPipeLineDeliveryTimeLumaPrefetch[0], c.line_pre, 1e-9);
    EXPECT_NEAR(v.DisplayPipeRequestDeliveryTimeLuma[0], c.line / c.requests, 1e-12);
    EXPECT_NEAR(v.DisplayPipeRequestDeliveryTimeLumaPrefetch[0], c.line_pre / c.requests, 1e-12);
    // a plane without chroma has no chroma times
    EXPECT_EQ(v.DisplayPipeLineDeliveryTimeChroma[0], 0);
    EXPECT_EQ(v.DisplayPipeRequestDeliveryTimeChromaPrefetch[0], 0);
  }
}

TEST(Dml3xPerfWatermarks, a_plane_without_blocks_has_no_request_time) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.BlockWidth256BytesY[0] = 0;
  pfrig::run(orv::dml30_perf_watermarks, lib.get());
  EXPECT_GT(v.DisplayPipeLineDeliveryTimeLuma[0], 0);
  EXPECT_EQ(v.DisplayPipeRequestDeliveryTimeLuma[0], 0);
  EXPECT_EQ(v.DisplayPipeRequestDeliveryTimeLumaPrefetch[0], 0);
}

TEST(Dml3xPerfWatermarks, cursor_requests_carry_256_bytes) {
  const struct {
    uint32_t cursors, width, bpp;
    double requests;  // 0: no cursor time
  } cases[] = {
      {1, 256, 32, 4}, {1, 256, 64, 8}, {2, 128, 32, 2},
      {1, 64, 2, 1},  // 16 bytes still take one request
      {0, 256, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursors << " " << c.width << " " << c.bpp);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    v.NumberOfCursors[0] = c.cursors;
    v.CursorWidth[0][0] = c.width;
    v.CursorBPP[0][0] = c.bpp;
    v.VRatioPrefetchY[0] = 2;
    v.PSCL_THROUGHPUT_LUMA[0] = 2;
    v.CursorRequestDeliveryTime[0] = v.CursorRequestDeliveryTimePrefetch[0] = 7;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    if (c.requests == 0) {
      EXPECT_EQ(v.CursorRequestDeliveryTime[0], 0);
      EXPECT_EQ(v.CursorRequestDeliveryTimePrefetch[0], 0);
      continue;
    }
    EXPECT_NEAR(v.CursorRequestDeliveryTime[0], c.width / 148.5 / c.requests, 1e-12);
    EXPECT_NEAR(v.CursorRequestDeliveryTimePrefetch[0], c.width / 2.0 / 400 / c.requests, 1e-12);
  }
}

// Chunks of 2 KB meta at 4 bytes per pixel and 8-line rows are 16384 pixels
// wide, the smallest 2048 (256-byte minimum); a 64-pixel request: a row's
// last partial chunk of at most 2 x 2048 - 64 pixels counts once, a longer
// one twice.
TEST(Dml3xPerfWatermarks, meta_chunks_per_row) {
  const struct {
    uint32_t row_width, min_chunk_bytes;
    double chunks;
  } cases[] = {
      {3840, 256, 1},
      {16384 + 4032, 256, 2},
      {16384 + 4033, 256, 3},
      {16384 + 4033, 0, 2},  // 0 - 64 compared as unsigned: always once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row_width << " " << c.min_chunk_bytes);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
    orv::dml_vba_vars& v = lib->vba;
    v.MetaChunkSize = 2;
    v.MinMetaChunkSizeBytes = c.min_chunk_bytes;
    v.BytePerPixelY[0] = 4;
    v.meta_row_height[0] = 8;
    v.MetaRowWidth[0] = c.row_width;
    v.MetaReqWidth[0] = 64;
    v.MetaReqHeight[0] = 100000;  // the rotated scan's request: not this one
    v.VRatio[0] = 2;
    v.DestinationLinesToRequestRowInVBlank[0] = 3;
    v.DestinationLinesToRequestRowInImmediateFlip[0] = 1.5;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_NEAR(v.TimePerMetaChunkNominal[0], 4 * kLine / c.chunks, 1e-9);
    EXPECT_NEAR(v.TimePerMetaChunkVBlank[0], 3 * kLine / c.chunks, 1e-9);
    EXPECT_NEAR(v.TimePerMetaChunkFlip[0], 1.5 * kLine / c.chunks, 1e-9);
    EXPECT_EQ(v.TimePerChromaMetaChunkNominal[0], 0);
  }
}

TEST(Dml3xPerfWatermarks, a_plane_without_dcc_has_no_meta_chunk_time) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.MetaRowWidth[0] = 4096;
  v.meta_row_height[0] = 8;
  v.TimePerMetaChunkNominal[0] = v.TimePerMetaChunkVBlank[0] = v.TimePerMetaChunkFlip[0] = 7;
  pfrig::run(orv::dml30_perf_watermarks, lib.get());
  EXPECT_EQ(v.TimePerMetaChunkNominal[0], 0);
  EXPECT_EQ(v.TimePerMetaChunkVBlank[0], 0);
  EXPECT_EQ(v.TimePerMetaChunkFlip[0], 0);
}

TEST(Dml3xPerfWatermarks, pte_groups_per_row) {
  for (bool gpuvm : {true, false}) {
    SCOPED_TRACE(gpuvm);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = gpuvm;
    v.DPTEGroupBytes[0] = 2048;
    v.PTERequestSizeY[0] = 64;
    v.PixelPTEReqWidthY[0] = 8;  // groups of 32 x 8 = 256 pixels
    v.DPTERowWidthLumaUB[0] = 1920;  // 7.5 groups: 8
    v.dpte_row_height[0] = 16;
    v.VRatio[0] = 2;
    v.DestinationLinesToRequestRowInVBlank[0] = 2;
    v.DestinationLinesToRequestRowInImmediateFlip[0] = 1;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    EXPECT_EQ(v.DSTYPerPTERowNomL[0], 8);
    EXPECT_NEAR(v.TimePerPTEGroupNomLuma[0], gpuvm ? 8 * kLine / 8 : 0, 1e-9);
    EXPECT_NEAR(v.TimePerPTEGroupVBlankLuma[0], gpuvm ? 2 * kLine / 8 : 0, 1e-9);
    EXPECT_NEAR(v.TimePerPTEGroupFlipLuma[0], gpuvm ? kLine / 8 : 0, 1e-9);
  }
}

// 4096 directory bytes and 2048 meta-PTE bytes in 2048-byte groups and
// 64-byte requests; 2 lines of VM requests in blank and 1 in a flip.
TEST(Dml3xPerfWatermarks, vm_group_and_request_times_by_levels_and_dcc) {
  const struct {
    bool gpuvm, dcc;
    uint32_t levels;
    double groups, requests;  // 0: all four times 0
    double scale;
  } cases[] = {
      {true, false, 2, 2, 64, 1},
      {true, false, 1, 0, 0, 1},
      {true, true, 1, 1, 32, 1},
      {true, true, 3, 4, 96, 0.5},  // halved above two levels
      {true, false, 3, 2, 64, 0.5},
      {false, true, 3, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gpuvm << c.dcc << " levels " << c.levels);
    auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    v.GPUVMEnable = c.gpuvm;
    v.DCCEnable[0] = c.dcc;
    v.GPUVMMaxPageTableLevels = c.levels;
    v.VMGroupBytes[0] = 2048;
    v.DPDE0BytesFrameL[0] = 4096;
    v.MetaPTEBytesFrameL[0] = 2048;
    v.DPDE0BytesFrameC[0] = 1 << 20;  // no chroma plane: not counted
    v.DestinationLinesToRequestVMInVBlank[0] = 2;
    v.DestinationLinesToRequestVMInImmediateFlip[0] = 1;
    pfrig::run(orv::dml30_perf_watermarks, lib.get());
    if (c.groups == 0) {
      EXPECT_EQ(v.TimePerVMGroupVBlank[0], 0);
      EXPECT_EQ(v.TimePerVMGroupFlip[0], 0);
      EXPECT_EQ(v.TimePerVMRequestVBlank[0], 0);
      EXPECT_EQ(v.TimePerVMRequestFlip[0], 0);
      continue;
    }
    EXPECT_NEAR(v.TimePerVMGroupVBlank[0], 2 * kLine / c.groups * c.scale, 1e-9);
    EXPECT_NEAR(v.TimePerVMGroupFlip[0], kLine / c.groups * c.scale, 1e-9);
    EXPECT_NEAR(v.TimePerVMRequestVBlank[0], 2 * kLine / c.requests * c.scale, 1e-9);
    EXPECT_NEAR(v.TimePerVMRequestFlip[0], kLine / c.requests * c.scale, 1e-9);
  }
}

// A 4:2:0 plane times its chroma part with the chroma sizes: 960-pixel
// swaths at half the horizontal ratio, 32-pixel blocks, 16-line meta rows of
// 2 bytes per pixel (16384-pixel chunks), 512-pixel PTE groups, and VM
// groups of luma and chroma with DCC at two levels.
TEST(Dml3xPerfWatermarks, a_two_plane_surface_times_its_chroma_part) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
  orv::dml_vba_vars& v = lib->vba;
  v.SourcePixelFormat[0] = 4;
  v.BytePerPixelC[0] = 2;
  v.SwathWidthChromaUB[0] = 960;
  v.HRatioChroma[0] = 0.5;
  v.VRatioChroma[0] = 1;
  v.VRatioPrefetchC[0] = 2;
  v.PSCL_THROUGHPUT_CHROMA[0] = 1;
  v.BlockWidth256BytesC[0] = 32;
  v.dpte_row_height_chroma[0] = 8;
  v.meta_row_height_chroma[0] = 16;
  v.MetaChunkSize = 2;
  v.MinMetaChunkSizeBytes = 256;
  v.MetaRowWidthChroma[0] = 24576;  // 1.5 chunks: a long last part, 3
  v.MetaReqWidthChroma[0] = 64;
  v.DestinationLinesToRequestRowInVBlank[0] = 3;
  v.GPUVMEnable = true;
  v.GPUVMMaxPageTableLevels = 2;
  v.DPTEGroupBytes[0] = 2048;
  v.PTERequestSizeC[0] = 64;
  v.PixelPTEReqWidthC[0] = 16;
  v.DPTERowWidthChromaUB[0] = 960;  // 1.875 groups: 2
  v.VMGroupBytes[0] = 2048;
  v.DPDE0BytesFrameL[0] = 4096;
  v.MetaPTEBytesFrameL[0] = 2048;
  v.DPDE0BytesFrameC[0] = 2048;
  v.MetaPTEBytesFrameC[0] = 1024;
  v.DestinationLinesToRequestVMInVBlank[0] = 2;
  pfrig::run(orv::dml30_perf_watermarks, lib.get());
  EXPECT_NEAR(v.DisplayPipeLineDeliveryTimeChroma[0], 1920 / 148.5, 1e-9);
  EXPECT_NEAR(v.DisplayPipeLineDeliveryTimeChromaPrefetch[0], 960 / 400.0, 1e-9);
  EXPECT_NEAR(v.DisplayPipeRequestDeliveryTimeChroma[0], 1920 / 148.5 / 30, 1e-12);
  EXPECT_NEAR(v.DisplayPipeRequestDeliveryTimeChromaPrefetch[0], 960 / 400.0 / 30, 1e-12);
  EXPECT_EQ(v.DSTYPerPTERowNomC[0], 8);
  EXPECT_EQ(v.DSTYPerMetaRowNomC[0], 16);
  EXPECT_NEAR(v.TimePerChromaMetaChunkNominal[0], 16 * kLine / 3, 1e-9);
  EXPECT_NEAR(v.TimePerChromaMetaChunkVBlank[0], 3 * kLine / 3, 1e-9);
  EXPECT_NEAR(v.TimePerPTEGroupNomChroma[0], 8 * kLine / 2, 1e-9);
  EXPECT_NEAR(v.TimePerPTEGroupVBlankChroma[0], 3 * kLine / 2, 1e-9);
  // 2 + 2 + 1 + 1 + 1 groups, 64 + 32 + 32 + 16 requests
  EXPECT_NEAR(v.TimePerVMGroupVBlank[0], 2 * kLine / 7, 1e-9);
  EXPECT_NEAR(v.TimePerVMRequestVBlank[0], 2 * kLine / 144, 1e-9);
}

// Sizes that leave nothing to divide by give times of 0: DCC on a plane
// without meta row heights, PTE request sizes of 0, a VM group of 0 bytes.
TEST(Dml3xPerfWatermarks, empty_chunks_groups_and_requests_have_no_time) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30, /*dcc=*/true);
  orv::dml_vba_vars& v = lib->vba;
  v.meta_row_height[0] = 0;
  v.SourcePixelFormat[0] = 4;
  v.BytePerPixelC[0] = 2;
  v.meta_row_height_chroma[0] = 0;
  v.MetaRowWidthChroma[0] = 4096;
  v.GPUVMEnable = true;
  v.GPUVMMaxPageTableLevels = 2;
  v.PTERequestSizeY[0] = 0;
  v.PTERequestSizeC[0] = 0;
  v.DPTERowWidthChromaUB[0] = 960;
  v.DPTEGroupBytes[0] = 2048;
  v.VMGroupBytes[0] = 0;
  v.DPDE0BytesFrameL[0] = 4096;
  v.DestinationLinesToRequestRowInVBlank[0] = 2;
  v.DestinationLinesToRequestVMInVBlank[0] = 2;
  pfrig::run(orv::dml30_perf_watermarks, lib.get());
  EXPECT_EQ(v.TimePerMetaChunkNominal[0], 0);
  EXPECT_EQ(v.TimePerMetaChunkVBlank[0], 0);
  EXPECT_EQ(v.TimePerChromaMetaChunkNominal[0], 0);
  EXPECT_EQ(v.TimePerChromaMetaChunkVBlank[0], 0);
  EXPECT_EQ(v.TimePerPTEGroupNomLuma[0], 0);
  EXPECT_EQ(v.TimePerPTEGroupVBlankLuma[0], 0);
  EXPECT_EQ(v.TimePerPTEGroupNomChroma[0], 0);
  EXPECT_EQ(v.TimePerPTEGroupVBlankChroma[0], 0);
  EXPECT_EQ(v.TimePerVMGroupVBlank[0], 0);
  EXPECT_EQ(v.TimePerVMRequestVBlank[0], 0);
}

TEST(Dml3xPerfWatermarks, performance_calculation_runs_both_stages) {
  auto lib = pfrig::lib_with(1, DML_PROJECT_DCN30);
  orv::dml_vba_vars& v = lib->vba;
  v.VStartup[0] = 0;
  v.MinTTUVBlank[0] = 0;
  const auto lines = pfrig::run(orv::dml30_calculate_performance, lib.get());
  EXPECT_GT(v.VStartup[0], 0u);
  EXPECT_GT(v.MinTTUVBlank[0], v.UrgentWatermark);
  EXPECT_GT(v.DisplayPipeLineDeliveryTimeLuma[0], 0);
}

}  // namespace pfwm
