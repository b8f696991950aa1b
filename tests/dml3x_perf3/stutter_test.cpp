// DCN 3.x performance calculation, stutter efficiency: the critical plane,
// the burst and the efficiencies with and without the blank for one plane
// worked out by hand; writeback, ties, an empty swath, the DCN 3.0 and 3.1
// clamps, and the DCN 3.1 compressed buffer with zero-size requests and
// unbounded requesting.
#include "tests/dml3x_perf/perf_rig.h"

namespace perfstutter {

// One 1920-pixel 4-byte plane of a 1080p60 timing (line time 2200 / 148.5
// us) without DCC: 131072 bytes of DET hold 17.07 lines, 16 in whole
// swaths, so the stutter period is 16 lines = 237.04 us and 14.93 lines
// remain to finish the swath.  Read bandwidth 518.4 bytes/us, rows 300
// bytes/us, return bandwidth 10000, DCFCLK 500, ROB 64 KB, exit 10 us.
std::unique_ptr<orv::display_mode_lib> one_plane(orv::dml_project project, uint32_t n = 1) {
  auto lib = perfrig::lib_with_planes(n, 148.5);
  lib->project = project;
  orv::dml_vba_vars& v = lib->vba;
  for (uint32_t k = 0; k < n; ++k) {
    v.VTotal[k] = 1125;
    v.VActive[k] = 1080;
    v.DETBufferSizeY[k] = 131072;
    v.BytePerPixelY[k] = 4;
    v.BytePerPixelDETY[k] = 4;
    v.SwathWidthY[k] = 1920;
    v.SwathHeightY[k] = 16;
    v.ReadBandwidthPlaneLuma[k] = 1920 * 4 / (2200 / 148.5);
    v.ReadBandwidthPlaneChroma[k] = 0;
    v.meta_row_bw[k] = 200;
    v.dpte_row_bw[k] = 100;
    v.BlockHeight256BytesY[k] = 8;
    v.BlockWidth256BytesY[k] = 16;
  }
  v.ReturnBW = 10000;
  v.DCFCLK = 500;
  v.ROBBufferSizeInKByte = 64;
  v.SRExitTime = 10;
  v.SRExitZ8Time = 50;
  // DCN 3.1: compressed buffer 64 KB, meta FIFO 2 K entries, 8 64-byte
  // units of the ROB reserved.
  v.CompressedBufferSizeInkByte = 64;
  v.MetaFIFOSizeInKEntries = 2;
  v.CompbufReservedSpace64B = 8;
  v.ZeroSizeBufferEntries = 4096;
  v.CompbufReservedSpaceZs = 96;
  v.MinTTUVBlank[0] = 20;
  v.StutterEnterPlusExitWatermark = 100;
  v.Z8StutterEnterPlusExitWatermark = 200;
  return lib;
}

constexpr double kLineTime = 2200 / 148.5;
constexpr double kPeriod = 16 * kLineTime;

TEST(Dml3xPerfStutter, dcn30_one_plane_with_and_without_vblank) {
  auto lib = one_plane(orv::DML_PROJECT_DCN30);
  const orv::dml_vba_vars& v = lib->vba;
  orv::dml30_perf_stutter(lib.get());
  EXPECT_NEAR(v.TotalDataReadBandwidth, 518.4, 1e-9);
  EXPECT_NEAR(v.StutterPeriod, kPeriod, 1e-9);
  // 122880 bytes of burst, 65536 of them through the ROB: burst = 7.111 +
  // 6.5536 + 57344 / 32000 = 15.457 us (the rest of the swath takes 11.47).
  EXPECT_NEAR(v.StutterBurstTime, 15.456711, 1e-5);
  EXPECT_NEAR(v.StutterEfficiencyNotIncludingVBlank, 89.26045, 1e-4);
  // One plane: its 45-line blank counts whole.
  EXPECT_NEAR(v.StutterEfficiency, 89.690032, 1e-4);
}

// Plane 1 set up but not active: shorter buffer, huge read bandwidth,
// writeback, its own timing.  Nothing of it may count.
void stale_plane_1(orv::dml_vba_vars& v) {
  v.DETBufferSizeY[1] = 1024;
  v.BytePerPixelDETY[1] = 4;
  v.SwathWidthY[1] = 1920;
  v.SwathHeightY[1] = 1;
  v.VTotal[1] = 1125;
  v.VActive[1] = 1124;
  v.HTotal[1] = 2200;
  v.PixelClock[1] = 148.5;
  v.VRatio[1] = 1;
  v.ReadBandwidthPlaneLuma[1] = 1e6;
  v.meta_row_bw[1] = 1e6;
  v.DPPPerPlane[1] = 1;
  v.WritebackEnable[1] = true;
  v.BlendingAndTiming[1] = 1;
}

TEST(Dml3xPerfStutter, planes_past_the_active_count_are_left_out) {
  for (auto project : {orv::DML_PROJECT_DCN30, orv::DML_PROJECT_DCN31}) {
    auto lib = one_plane(project);
    orv::dml_vba_vars& v = lib->vba;
    stale_plane_1(v);
    v.LinesInDETY[1] = 7;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_NEAR(v.TotalDataReadBandwidth, 518.4, 1e-9);
    EXPECT_NEAR(v.StutterPeriod, kPeriod, 1e-9);
    EXPECT_EQ(v.LinesInDETY[1], 7);
    EXPECT_NEAR(v.StutterEfficiency, project == orv::DML_PROJECT_DCN30 ? 89.690032 : 88.06336,
                1e-4);
  }
}

TEST(Dml3xPerfStutter, largest_dcc_compression_by_swath_and_block_size) {
  // DCC rate 4 on luma: the average compression is 4 unless the largest
  // effective compression is 2 (a swath shorter than a 256-byte block
  // along the scan, or blocks below 256 bytes).
  const struct {
    int32_t scan;
    uint32_t block_width, block_height, swath_height, max_uncompressed;
    double expect;
  } cases[] = {
      {0, 16, 8, 16, 256, 4}, {0, 16, 16, 16, 256, 4}, {0, 16, 32, 16, 256, 2},
      {1, 16, 32, 16, 256, 4}, {1, 32, 8, 16, 256, 2}, {0, 16, 8, 16, 128, 2},
  };
  for (const auto& c : cases) {
    auto lib = one_plane(orv::DML_PROJECT_DCN30);
    orv::dml_vba_vars& v = lib->vba;
    v.DCCEnable[0] = true;
    v.DCCRateLuma[0] = 4;
    v.SourceScan[0] = c.scan;
    v.BlockWidth256BytesY[0] = c.block_width;
    v.BlockHeight256BytesY[0] = c.block_height;
    v.SwathHeightY[0] = c.swath_height;
    v.DCCYMaxUncompressedBlock[0] = c.max_uncompressed;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_NEAR(v.AverageDCCCompressionRate, c.expect, 1e-9)
        << c.scan << " " << c.block_width << "x" << c.block_height << " " << c.max_uncompressed;
  }
}

TEST(Dml3xPerfStutter, dcn30_writeback_and_unsynchronised_planes) {
  {
    auto lib = one_plane(orv::DML_PROJECT_DCN30);
    lib->vba.WritebackEnable[0] = true;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_EQ(lib->vba.StutterEfficiencyNotIncludingVBlank, 0);
    EXPECT_NEAR(lib->vba.StutterEfficiency, 4.0, 1e-4);  // blank / frame
  }
  {
    auto lib = one_plane(orv::DML_PROJECT_DCN30, 2);
    lib->vba.SynchronizedVBlank = false;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_EQ(lib->vba.SmallestVBlank, 0);
    EXPECT_NEAR(lib->vba.StutterEfficiency, lib->vba.StutterEfficiencyNotIncludingVBlank, 1e-9);
  }
}

TEST(Dml3xPerfStutter, critical_plane_is_the_first_of_the_shortest) {
  const struct {
    const char* what;
    uint32_t det1, swath_height1;
    uint32_t expect_critical;
  } cases[] = {
      {"tie keeps plane 0", 131072, 16, 0},
      {"shorter later plane", 65536, 8, 1},
      {"empty swath", 131072, 0, 1},
  };
  for (const auto& c : cases) {
    auto lib = one_plane(orv::DML_PROJECT_DCN30, 2);
    orv::dml_vba_vars& v = lib->vba;
    v.SwathWidthY[1] = 960;  // same buffering time per line count, other width
    v.DETBufferSizeY[1] = c.det1 / 2;
    v.SwathHeightY[1] = c.swath_height1;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_EQ(v.SwathWidthYCriticalPlane, c.expect_critical == 0 ? 1920 : 960) << c.what;
    EXPECT_NEAR(v.StutterPeriod, v.FullDETBufferingTimeY[c.expect_critical], 1e-9) << c.what;
  }
}

TEST(Dml3xPerfStutter, dcn30_reports_negative_efficiency_and_dcn31_clamps_it) {
  const struct {
    orv::dml_project project;
    bool negative;
  } cases[] = {{orv::DML_PROJECT_DCN30, true}, {orv::DML_PROJECT_DCN31, false}};
  for (const auto& c : cases) {
    auto lib = one_plane(c.project);
    lib->vba.SRExitTime = 300;  // longer than the stutter period
    orv::dml30_perf_stutter(lib.get());
    if (c.negative) {
      EXPECT_LT(lib->vba.StutterEfficiencyNotIncludingVBlank, 0);
    } else {
      EXPECT_EQ(lib->vba.StutterEfficiencyNotIncludingVBlank, 0);
      EXPECT_EQ(lib->vba.StutterEfficiency, 0);
      EXPECT_EQ(lib->vba.NumberOfStutterBurstsPerFrame, 0);
      EXPECT_GT(lib->vba.Z8StutterEfficiencyNotIncludingVBlank, -1);
    }
  }
}

TEST(Dml3xPerfStutter, dcn31_one_plane_bursts_and_z8) {
  auto lib = one_plane(orv::DML_PROJECT_DCN31);
  const orv::dml_vba_vars& v = lib->vba;
  orv::dml30_perf_stutter(lib.get());
  EXPECT_NEAR(v.StutterPeriod, kPeriod, 1e-9);
  // Effective compressed buffer: min(65536, 131072) + 65536 - 512 = 130560
  // bytes, so the whole 122880-byte burst fits: 7.111 + 12.288 us.
  EXPECT_NEAR(v.StutterBurstTime, 19.399111, 1e-5);
  EXPECT_NEAR(v.StutterEfficiencyNotIncludingVBlank, 87.59725, 1e-4);
  EXPECT_NEAR(v.Z8StutterEfficiencyNotIncludingVBlank, 70.72225, 1e-4);
  // 1080 active lines / 16 = 67.5 periods: 68 bursts; the last period is
  // 8 lines (118.5 us) and with 20 us of TTU clears the 100 us watermark
  // but not the 200 us Z8 one.
  EXPECT_EQ(v.NumberOfStutterBurstsPerFrame, 68);
  EXPECT_EQ(v.Z8NumberOfStutterBurstsPerFrame, 68);
  EXPECT_NEAR(v.StutterEfficiency, 88.06336, 1e-4);
  EXPECT_NEAR(v.Z8StutterEfficiency, v.Z8StutterEfficiencyNotIncludingVBlank, 1e-9);
}

TEST(Dml3xPerfStutter, dcn31_blank_counts_only_past_the_watermark) {
  auto lib = one_plane(orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  // The last period plus the TTU exactly at the watermark is not past it.
  const double last = 1080 * kLineTime - 67 * (16.0 * kLineTime / 1);
  v.StutterEnterPlusExitWatermark = last + 20;
  orv::dml30_perf_stutter(lib.get());
  EXPECT_EQ(v.StutterEfficiency, v.StutterEfficiencyNotIncludingVBlank);
}

TEST(Dml3xPerfStutter, dcn31_z8_counts_with_the_normal_burst_count) {
  auto lib = one_plane(orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  v.Z8StutterEnterPlusExitWatermark = 100;  // now the Z8 blank counts too
  orv::dml30_perf_stutter(lib.get());
  EXPECT_NEAR(v.Z8StutterEfficiency, 71.74336, 1e-4);
  // Z8 not worth it at all: no Z8 bursts, but the normal count stands.
  v.SRExitZ8Time = 400;
  orv::dml30_perf_stutter(lib.get());
  EXPECT_EQ(v.Z8NumberOfStutterBurstsPerFrame, 0);
  EXPECT_EQ(v.Z8StutterEfficiency, 0);
  EXPECT_EQ(v.NumberOfStutterBurstsPerFrame, 68);
}

TEST(Dml3xPerfStutter, dcn31_writeback_or_two_timings_without_sync) {
  {
    auto lib = one_plane(orv::DML_PROJECT_DCN31);
    lib->vba.WritebackEnable[0] = true;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_EQ(lib->vba.StutterEfficiency, 0);
    EXPECT_EQ(lib->vba.Z8StutterEfficiency, 0);
    EXPECT_EQ(lib->vba.NumberOfStutterBurstsPerFrame, 0);
  }
  {
    // Two timing masters, blanks not synchronised: the active figure holds.
    auto lib = one_plane(orv::DML_PROJECT_DCN31, 2);
    lib->vba.SynchronizedVBlank = false;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_NEAR(lib->vba.StutterEfficiency, lib->vba.StutterEfficiencyNotIncludingVBlank, 1e-9);
    // Plane 1 follows plane 0's timing: one blank again.
    lib->vba.BlendingAndTiming[1] = 0;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_GT(lib->vba.StutterEfficiency, lib->vba.StutterEfficiencyNotIncludingVBlank);
  }
}

TEST(Dml3xPerfStutter, dcn31_zero_size_requests_and_unbounded_requesting) {
  // Every DCC request zero-size at the largest compression 4: the buffer is
  // 2 K entries x 65536 x 4 + (4096 - 96) x 64 x 4 = 1548288 bytes, and the
  // compressed buffer and the ROB do not enter.  Unbounded requesting gives
  // the only plane all of it: 218.7 lines, 208 in whole swaths.
  const struct {
    bool unbounded;
    uint32_t rob_kbytes;
    int32_t compbuf_kbytes;
    double expect_lines;
  } cases[] = {
      {true, 64, 64, 208}, {true, 16, 8, 208}, {false, 64, 64, 16}};
  for (const auto& c : cases) {
    auto lib = one_plane(orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    v.DCCEnable[0] = true;
    v.DCCRateLuma[0] = 4;
    v.DCCYMaxUncompressedBlock[0] = 256;
    v.DCCFractionOfZeroSizeRequestsLuma[0] = 1;
    v.UnboundedRequestEnabled = c.unbounded;
    v.ROBBufferSizeInKByte = c.rob_kbytes;
    v.CompressedBufferSizeInkByte = c.compbuf_kbytes;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_NEAR(v.LinesInDETY[0], c.unbounded ? 1679360.0 / 4 / 1920 : 131072.0 / 4 / 1920,
                1e-9);
    EXPECT_NEAR(v.StutterPeriod, c.expect_lines * kLineTime, 1e-9) << c.rob_kbytes;
    EXPECT_NEAR(v.AverageDCCCompressionRate, 4, 1e-9);
  }
}

TEST(Dml3xPerfStutter, dcn31_effective_buffer_by_zero_size_fraction) {
  // One 4:2:0 plane with DCC: luma 518.4 and chroma 259.2 bytes/us, both at
  // the largest compression 4 with DCC rate 2 (average 2).  With unbounded
  // requesting luma's share of the effective buffer is 518.4 / 777.6.
  const struct {
    double zs_luma, zs_chroma;
    double expect_bytes;
  } cases[] = {
      // No zero-size requests: min(65536 x 2, 131072 x 2) + 65024 x 2.
      {0, 0, 131072 + 130048},
      // All zero-size (rate 4): 131072 x 4 + 4000 x 64 x 4.
      {1, 1, 524288 + 1024000},
      // Half: min(131072, 131072 / (1/2 + 1/8)) + min(130048, 256000 / (1/8)).
      {0.5, 0.5, 131072 + 130048},
      // A quarter on luma only: fraction 1/6, zero-size rate 4;
      // min(131072, 131072 / (1/2 + 1/24)) + min(130048, 256000 x 24).
      {0.25, 0, 131072 + 130048},
  };
  for (const auto& c : cases) {
    auto lib = one_plane(orv::DML_PROJECT_DCN31);
    orv::dml_vba_vars& v = lib->vba;
    v.SourcePixelFormat[0] = 3;
    v.ReadBandwidthPlaneChroma[0] = v.ReadBandwidthPlaneLuma[0] / 2;
    v.SwathHeightC[0] = 8;
    v.BlockHeight256BytesC[0] = 8;
    v.BlockWidth256BytesC[0] = 16;
    v.DCCEnable[0] = true;
    v.DCCRateLuma[0] = v.DCCRateChroma[0] = 2;
    v.DCCYMaxUncompressedBlock[0] = v.DCCCMaxUncompressedBlock[0] = 256;
    v.DCCFractionOfZeroSizeRequestsLuma[0] = c.zs_luma;
    v.DCCFractionOfZeroSizeRequestsChroma[0] = c.zs_chroma;
    v.UnboundedRequestEnabled = true;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_NEAR(v.AverageDCCCompressionRate, 2, 1e-9);
    EXPECT_NEAR(v.LinesInDETY[0], (131072 + c.expect_bytes * 2 / 3) / 4 / 1920, 1e-3)
        << c.zs_luma;
  }
}

TEST(Dml3xPerfStutter, dcn31_unbounded_buffer_is_shared_by_luma_read_bandwidth) {
  auto lib = one_plane(orv::DML_PROJECT_DCN31, 2);
  orv::dml_vba_vars& v = lib->vba;
  v.ReadBandwidthPlaneLuma[1] = 3 * v.ReadBandwidthPlaneLuma[0];
  v.UnboundedRequestEnabled = true;
  orv::dml30_perf_stutter(lib.get());
  // No DCC: min(65536, 131072) + 65024 = 130560 bytes, a quarter to plane 0.
  EXPECT_NEAR(v.LinesInDETY[0], (131072 + 130560 / 4.0) / 4 / 1920, 1e-9);
  EXPECT_NEAR(v.LinesInDETY[1], (131072 + 130560 * 3 / 4.0) / 4 / 1920, 1e-9);
}

TEST(Dml3xPerfStutter, dcn31_interlace_counts_field_lines) {
  auto lib = one_plane(orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  v.Interlace[0] = true;
  v.VTotal[0] = 1125;
  v.VActive[0] = 1081;  // fields of 562 and 540 lines
  orv::dml30_perf_stutter(lib.get());
  EXPECT_NEAR(v.FrameTimeForMinFullDETBufferingTime, 562 * kLineTime, 1e-6);
  EXPECT_EQ(v.NumberOfStutterBurstsPerFrame, 34);  // ceil(540 / 16)
  v.ProgressiveToInterlaceUnitInOPP = true;
  orv::dml30_perf_stutter(lib.get());
  EXPECT_NEAR(v.FrameTimeForMinFullDETBufferingTime, 1125 * kLineTime, 1e-6);
  EXPECT_EQ(v.NumberOfStutterBurstsPerFrame, 68);  // ceil(1081 / 16)
}

TEST(Dml3xPerfStutter, no_planes_give_zero_figures) {
  for (auto project : {orv::DML_PROJECT_DCN30, orv::DML_PROJECT_DCN31}) {
    auto lib = one_plane(project);
    orv::dml_vba_vars& v = lib->vba;
    v.NumberOfActivePlanes = 0;
    v.StutterEfficiency = v.StutterPeriod = 5;
    orv::dml30_perf_stutter(lib.get());
    EXPECT_EQ(v.TotalDataReadBandwidth, 0);
    EXPECT_EQ(v.StutterPeriod, 0);
    EXPECT_EQ(v.StutterEfficiency, 0);
  }
}

}  // namespace perfstutter
