// DCN 3.x watermarks and DRAM clock-change support: the latency marks, the
// active margins of the line buffer, DET and writeback, the choice between
// active, blank and no DRAM clock change, and the self-refresh marks.  The
// base plane is 1920 pixels of 4 bytes on a 10 us line with a 164 KB DET;
// expected values are worked out by hand, comments show the arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_wm.h"
#include "tests/dml/dml_fixture.h"

namespace dml30wm {

struct planes {
  uint32_t prefetch_mode = 0, n = 1;
  double dram_latency = 20, wb_latency = 12;
  uint32_t dpp[8] = {1, 1, 1};
  bool dcc[8] = {};
  double det_y[8] = {167936, 167936, 167936};
  uint32_t sh_y[8] = {8, 8, 8}, sh_c[8] = {};
  uint32_t lb_bpp[8] = {30, 30, 30};
  double sw_y[8] = {1920, 1920, 1920}, sw_c[8] = {};
  double hratio[8] = {1, 1, 1}, hratio_c[8] = {1, 1, 1};
  uint32_t vtaps[8] = {1, 1, 1}, vtaps_c[8] = {1, 1, 1};
  double vratio[8] = {1, 1, 1}, vratio_c[8] = {1, 1, 1};
  uint32_t htotal[8] = {1000, 1000, 1000};
  double pclk[8] = {100, 100, 100};
  uint32_t bat[8] = {0, 1, 2};
  double det_bpp_y[8] = {4, 4, 4}, det_bpp_c[8] = {};
  double dstx[8] = {54, 54, 54}, dsty[8] = {};
  bool wb[8] = {};
  int32_t wb_format[8] = {};
  double wb_w[8] = {1920, 1920}, wb_h[8] = {1080, 1080}, wb_src_h[8] = {1080, 1080};

  orv::dml30_watermark_in in() const {
    orv::dml30_watermark_in i{};
    i.prefetch_mode = prefetch_mode;
    i.num_planes = n;
    i.max_line_buffer_lines = 12;
    i.line_buffer_size = 789504;
    i.writeback_interface_buffer_size_kbytes = 90;
    i.urgent_latency = 5;
    i.extra_latency = 10;
    i.writeback_latency = wb_latency;
    i.writeback_chunk_size_kbytes = 2;
    i.socclk = 500;
    i.dram_clock_change_latency = dram_latency;
    i.sr_exit_time = 8;
    i.sr_enter_plus_exit_time = 10;
    i.dcfclk_deep_sleep = 400;
    i.dpp_per_plane = dpp;
    i.dcc_enable = dcc;
    i.det_buffer_size_y = det_y;
    i.swath_height_y = sh_y;
    i.swath_height_c = sh_c;
    i.lb_bit_per_pixel = lb_bpp;
    i.swath_width_y = sw_y;
    i.swath_width_c = sw_c;
    i.hratio = hratio;
    i.hratio_chroma = hratio_c;
    i.vtaps = vtaps;
    i.vtaps_chroma = vtaps_c;
    i.vratio = vratio;
    i.vratio_chroma = vratio_c;
    i.htotal = htotal;
    i.pixel_clock = pclk;
    i.blending_and_timing = bat;
    i.bytes_per_pixel_det_y = det_bpp_y;
    i.bytes_per_pixel_det_c = det_bpp_c;
    i.dst_x_after_scaler = dstx;
    i.dst_y_after_scaler = dsty;
    i.writeback_enable = wb;
    i.writeback_pixel_format = wb_format;
    i.writeback_destination_width = wb_w;
    i.writeback_destination_height = wb_h;
    i.writeback_source_height = wb_src_h;
    return i;
  }
};

struct result {
  orv::dml30_watermark_out o;
  orv::dml_vba_vars v;
};

result run30(const planes& p, double det_c_record = 0, bool sync = false,
             double wb_dram_record = 0) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN30);
  lib->vba.DETBufferSizeC[0] = static_cast<uint32_t>(det_c_record);
  lib->vba.SynchronizedVBlank = sync;
  lib->vba.WritebackDRAMClockChangeWatermark = wb_dram_record;
  result r{};
  orv::dml30_calculate_watermarks(lib.get(), p.in(), &r.o);
  r.v = lib->vba;
  return r;
}

TEST(Dml30Watermarks, one_plane) {
  planes p;
  p.dcc[0] = true;
  p.dpp[0] = 2;
  const result r = run30(p);
  EXPECT_EQ(r.o.urgent_watermark, 15);
  EXPECT_EQ(r.o.dram_clock_change_watermark, 35);
  EXPECT_EQ(r.o.writeback_urgent_watermark, 12);
  EXPECT_EQ(r.o.writeback_dram_clock_change_watermark, 32);
  EXPECT_EQ(r.v.TotalActiveDPP, 2u);
  EXPECT_EQ(r.v.TotalDCCActiveDPP, 2u);
  EXPECT_EQ(r.v.TotalActiveWriteback, 0u);
  // line buffer 789504 / 30 = 26316 pixels = 13 lines of 1920, capped at 12
  EXPECT_EQ(r.v.LBLatencyHidingSourceLinesY, 12u);
  // 120 us in the line buffer + 16 DET lines (160 us) - 15 - 0.54 - 35
  EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[0], 229.46, 1e-4);
  EXPECT_NEAR(r.v.MinActiveDRAMClockChangeMargin, 229.46, 1e-4);
  EXPECT_NEAR(r.o.min_active_dram_clock_change_latency_supported, 249.46, 1e-4);
  EXPECT_EQ(r.v.TotalNumberOfActiveOTG, 1);
  EXPECT_EQ(r.o.dram_clock_change_support, orv::DML30_DRAM_CLOCK_CHANGE_VACTIVE);
  // exit 8 + 10 + 10 / 400; enter and exit 20.025 below the time to finish the
  // swath: (8 - (21.87 - 16)) x 10
  EXPECT_DOUBLE_EQ(r.o.stutter_exit_watermark, 18.025);
  EXPECT_NEAR(r.o.stutter_enter_plus_exit_watermark, (8 - (167936.0 / 7680 - 16)) * 10, 1e-4);
}

TEST(Dml30Watermarks, line_buffer_hiding_by_scaling_and_taps) {
  const struct {
    double sw, hratio;
    uint32_t vtaps, lb_bpp;
    double vratio;
    uint32_t lines;
    double margin;
  } cases[] = {
      {1920, 1, 1, 30, 1, 12, 229.46},
      // downscaled 2:1 the swath is 960 source pixels wide: 27 lines, capped at 12,
      // minus 3 for the taps: 9 lines, 90 us
      {1920, 2, 4, 30, 1, 9, 199.46},
      // 3840 wide: 6 lines; DET 167936 / 15360 = 10.9 -> 8 lines
      {3840, 1, 1, 30, 1, 6, 60 + 80 - 50.54},
      // 57 bits: 13851 pixels, 7 lines
      {1920, 1, 1, 57, 1, 7, 70 + 160 - 50.54},
      // a doubled vertical ratio halves both times
      {1920, 1, 1, 30, 2, 12, 60 + 80 - 50.54},
      // no line-buffer depth: nothing held in it
      {1920, 1, 1, 0, 1, 0, 160 - 50.54},
  };
  for (const auto& c : cases) {
    planes p;
    p.sw_y[0] = c.sw;
    p.hratio[0] = c.hratio;
    p.vtaps[0] = c.vtaps;
    p.lb_bpp[0] = c.lb_bpp;
    p.vratio[0] = c.vratio;
    const result r = run30(p);
    SCOPED_TRACE(testing::Message() << c.sw << " " << c.hratio << " " << c.vtaps << " "
                                    << c.lb_bpp << " " << c.vratio);
    EXPECT_EQ(r.v.LBLatencyHidingSourceLinesY, c.lines);
    EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[0], c.margin, 1e-4);
  }
}

TEST(Dml30Watermarks, chroma_margin_counts_only_with_chroma) {
  const struct {
    double det_bpp_c, det_c_record, margin;
  } cases[] = {
      // 83968 / 2 / 960 = 43.7 -> 40 lines: 400 us, luma decides
      {2, 83968, 229.46},
      // 15360: 8 lines, 80 us: 120 + 80 - 50.54
      {2, 15360, 149.46},
      // no chroma: the record's chroma DET is not read
      {0, 15360, 229.46},
  };
  for (const auto& c : cases) {
    planes p;
    p.det_bpp_c[0] = c.det_bpp_c;
    p.sw_c[0] = 960;
    p.sh_c[0] = 8;
    const result r = run30(p, c.det_c_record);
    EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[0], c.margin, 1e-4)
        << c.det_bpp_c << " " << c.det_c_record;
  }
}

TEST(Dml30Watermarks, other_planes_take_part_of_a_swath_of_each_component) {
  // Three planes: 2/3 of a swath (53.33 us) comes off luma and chroma alike;
  // chroma 8 lines (80 us): 120 + 80 - 50.54 - 53.33
  planes p;
  p.n = 3;
  p.det_bpp_c[0] = 2;
  p.sw_c[0] = 960;
  p.sh_c[0] = 8;
  const result r = run30(p, 15360);
  EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[0], 120 + 80 - 50.54 - 160.0 / 3, 1e-4);
  EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[1], 120 + 160 - 50.54 - 160.0 / 3, 1e-4);
}

TEST(Dml30Watermarks, writebacks) {
  const struct {
    const char* what;
    uint32_t planes_with_wb;
    int32_t format;
    double wb_urgent, wb_dram, margin0;
  } cases[] = {
      // hiding 90 KB / (1920 x 1080 / (1080 x 10) x 4) = 120 us, less the 50 us in
      // the record
      {"one", 1, 0, 12, 32, 70},
      // a second writeback adds 2 KB / 32 / 500 MHz = 0.128 us
      {"two", 2, 0, 12.128, 32.128, 70},
      {"64-bit format", 1, 2, 12, 32, 10},
  };
  for (const auto& c : cases) {
    planes p;
    p.n = 2;
    p.det_y[1] = 1e7;  // the second plane never has the smallest margin
    p.wb[2] = true;    // past the plane count: not counted
    for (uint32_t k = 0; k < c.planes_with_wb; ++k) {
      p.wb[k] = true;
      p.wb_format[k] = c.format;
    }
    const result r = run30(p, 0, false, 50);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.v.TotalActiveWriteback, c.planes_with_wb);
    EXPECT_DOUBLE_EQ(r.o.writeback_urgent_watermark, c.wb_urgent);
    EXPECT_DOUBLE_EQ(r.o.writeback_dram_clock_change_watermark, c.wb_dram);
    EXPECT_NEAR(r.v.ActiveDRAMClockChangeLatencyMargin[0], c.margin0, 1e-4);
  }
}

TEST(Dml30Watermarks, where_the_dram_clock_may_change) {
  const struct {
    const char* what;
    double dram_latency, dstx;
    uint32_t prefetch_mode;
    uint32_t code;
  } cases[] = {
      {"active", 20, 54, 0, 1},
      {"active, prefetch mode 1", 20, 54, 1, 1},
      // margin 120 + 160 - 15 - 265 = 0 exactly: not in active
      {"zero margin", 250, 0, 0, 2},
      {"negative, one timing generator", 300, 54, 0, 2},
      {"negative, prefetch mode 1", 300, 54, 1, 3},
  };
  for (const auto& c : cases) {
    planes p;
    p.dram_latency = c.dram_latency;
    p.dstx[0] = c.dstx;
    p.prefetch_mode = c.prefetch_mode;
    const result r = run30(p);
    EXPECT_EQ(r.o.dram_clock_change_support, c.code) << c.what;
  }
}

// Three planes: 0 and 1 share timing generator 0, plane 2 has its own.
// With 100 us of DRAM latency and 2/3 of a swath taken for the other planes
// the base margin is 120 - 15 - 0.54 - 115 - 53.33 = -63.87 plus the DET time.
TEST(Dml30Watermarks, second_minimum_skips_the_timing_generator_of_the_minimum) {
  for (bool shared : {true, false}) {
    planes p;
    p.n = 3;
    p.dram_latency = 100;
    p.det_y[0] = 30720;  // 4 lines: no whole swath, -63.87
    p.det_y[1] = 30720;
    p.dsty[1] = 1;        // 10 us later: -73.87, the minimum
    p.det_y[2] = 245760;  // 32 lines: +256.13
    p.bat[1] = shared ? 0 : 1;
    const result r = run30(p);
    SCOPED_TRACE(shared);
    EXPECT_NEAR(r.v.MinActiveDRAMClockChangeMargin, -73.87, 1e-2);
    EXPECT_EQ(r.v.TotalNumberOfActiveOTG, shared ? 2 : 3);
    // shared: the second minimum is plane 2's positive margin; separate: plane 0's
    EXPECT_EQ(r.o.dram_clock_change_support, shared ? 2u : 3u);
  }
  // Synchronised blanks allow the change in the blank anyway.
  planes p;
  p.n = 2;
  p.dram_latency = 300;
  EXPECT_EQ(run30(p).o.dram_clock_change_support, 3u);
  EXPECT_EQ(run30(p, 0, true).o.dram_clock_change_support, 2u);
}

TEST(Dml30Watermarks, stutter_critical_plane_is_the_last_with_the_shortest_det_time) {
  // Both planes buffer 16 DET lines (160 us); 153600 bytes are 20 lines, 4 into
  // the next swath: (8 - 4) x 10 = 40 us to finish; 167936 bytes: 21.33 us.
  for (bool second_is_20 : {true, false}) {
    planes p;
    p.n = 2;
    p.det_y[second_is_20 ? 1 : 0] = 153600;
    const result r = run30(p);
    EXPECT_NEAR(r.o.stutter_enter_plus_exit_watermark,
                second_is_20 ? 40 : (8 - (167936.0 / 7680 - 16)) * 10, 1e-4)
        << second_is_20;
  }
}

TEST(Dml30Watermarks, no_planes) {
  planes p;
  p.n = 0;
  const result r = run30(p);
  EXPECT_EQ(r.v.MinActiveDRAMClockChangeMargin, 999999);
  EXPECT_EQ(r.o.min_active_dram_clock_change_latency_supported, 999999 + 20);
  EXPECT_EQ(r.o.dram_clock_change_support, 1u);
}

// The DCN 3.1 form reads the record: the base plane written into it.
std::unique_ptr<orv::display_mode_lib> dcn31_record(const planes& p) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN31);
  orv::dml_vba_vars& v = lib->vba;
  v.NumberOfActivePlanes = p.n;
  v.MaxLineBufferLines = 12;
  v.LineBufferSize = 789504;
  v.WritebackInterfaceBufferSize = 90;
  v.WritebackLatency = 12;
  v.WritebackChunkSize = 2;
  v.DRAMClockChangeLatency = p.dram_latency;
  v.SRExitTime = 8;
  v.SREnterPlusExitTime = 10;
  v.SRExitZ8Time = 20;
  v.SREnterPlusExitZ8Time = 30;
  for (uint32_t k = 0; k < 8; ++k) {
    v.LBBitPerPixel[k] = p.lb_bpp[k];
    v.HRatio[k] = p.hratio[k];
    v.HRatioChroma[k] = p.hratio_c[k];
    v.vtaps[k] = p.vtaps[k];
    v.VTAPsChroma[k] = p.vtaps_c[k];
    v.VRatio[k] = p.vratio[k];
    v.VRatioChroma[k] = p.vratio_c[k];
    v.HTotal[k] = p.htotal[k];
    v.PixelClock[k] = p.pclk[k];
    v.BlendingAndTiming[k] = p.bat[k];
    v.DSTXAfterScaler[k] = p.dstx[k];
    v.DSTYAfterScaler[k] = p.dsty[k];
    v.WritebackEnable[k] = p.wb[k];
    v.WritebackDestinationWidth[k] = p.wb_w[k];
    v.WritebackDestinationHeight[k] = p.wb_h[k];
    v.WritebackSourceHeight[k] = p.wb_src_h[k];
  }
  return lib;
}

orv::dml30_watermark_out run31(orv::display_mode_lib* lib, const planes& p, bool unbounded = false,
                               int32_t comp_kb = 0) {
  orv::dml30_watermark_out o{};
  orv::dml31_calculate_watermarks(lib, p.prefetch_mode, 0, 0, 5, 10, 500, 400, p.det_y, p.sh_y,
                                  p.sh_c, p.sw_y, p.sw_c, p.dpp, p.det_bpp_y, p.det_bpp_c,
                                  unbounded, comp_kb, &o);
  return o;
}

TEST(Dml30Watermarks, dcn31_reads_and_writes_the_record) {
  planes p;
  p.wb[0] = true;
  auto lib = dcn31_record(p);
  const orv::dml30_watermark_out o = run31(lib.get(), p);
  const orv::dml_vba_vars& v = lib->vba;
  EXPECT_EQ(v.UrgentWatermark, 15);
  EXPECT_EQ(v.DRAMClockChangeWatermark, 35);
  EXPECT_EQ(v.WritebackUrgentWatermark, 12);
  EXPECT_EQ(v.WritebackDRAMClockChangeWatermark, 32);
  // the writeback hides 120 us less the 32 just stored
  EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], 88, 1e-4);
  EXPECT_NEAR(v.MinActiveDRAMClockChangeLatencySupported, 108, 1e-4);
  EXPECT_EQ(o.dram_clock_change_support, 1u);
  // no swath-finish term; Z8 from its own exit times
  EXPECT_DOUBLE_EQ(o.stutter_exit_watermark, 18.025);
  EXPECT_DOUBLE_EQ(o.stutter_enter_plus_exit_watermark, 20.025);
  EXPECT_DOUBLE_EQ(o.z8_stutter_exit_watermark, 30.025);
  EXPECT_DOUBLE_EQ(o.z8_stutter_enter_plus_exit_watermark, 40.025);
}

TEST(Dml30Watermarks, dcn31_active_change_needs_prefetch_mode_0) {
  for (uint32_t mode : {0u, 1u}) {
    planes p;
    p.prefetch_mode = mode;
    auto lib = dcn31_record(p);
    EXPECT_EQ(run31(lib.get(), p).dram_clock_change_support, mode == 0 ? 1u : 3u) << mode;
  }
  planes none;
  none.n = 0;
  none.prefetch_mode = 1;
  auto lib = dcn31_record(none);
  EXPECT_EQ(run31(lib.get(), none).dram_clock_change_support, 3u);
}

// The DCN 3.1 form takes the plane count from the record; the caller's
// per-plane arrays (here on the heap, eight entries each, so a read past
// them is caught) and the record's hold eight planes.  A larger count reads
// the eight and gives what eight give.
TEST(Dml30Watermarks, dcn31_reads_no_more_than_eight_planes) {
  planes p;
  p.n = 8;
  for (uint32_t k = 0; k < 8; ++k) {
    p.dpp[k] = 1;
    p.det_y[k] = 167936;
    p.sh_y[k] = 8;
    p.lb_bpp[k] = 30;
    p.sw_y[k] = 1920;
    p.hratio[k] = p.hratio_c[k] = p.vratio[k] = p.vratio_c[k] = 1;
    p.vtaps[k] = p.vtaps_c[k] = 1;
    p.htotal[k] = 1000;
    p.pclk[k] = 100;
    p.bat[k] = k;
    p.det_bpp_y[k] = 4;
    p.dstx[k] = 54;
  }
  struct seen {
    orv::dml30_watermark_out o;
    uint32_t otgs;
    double margin;
  };
  auto run = [&](uint32_t count) {
    std::vector<double> det_y(p.det_y, p.det_y + 8), sw_y(p.sw_y, p.sw_y + 8),
        sw_c(p.sw_c, p.sw_c + 8), bpp_y(p.det_bpp_y, p.det_bpp_y + 8),
        bpp_c(p.det_bpp_c, p.det_bpp_c + 8);
    std::vector<uint32_t> sh_y(p.sh_y, p.sh_y + 8), sh_c(p.sh_c, p.sh_c + 8),
        dpp(p.dpp, p.dpp + 8);
    auto lib = dcn31_record(p);
    lib->vba.NumberOfActivePlanes = count;
    seen s{};
    orv::dml31_calculate_watermarks(lib.get(), 0, 0, 0, 5, 10, 500, 400, det_y.data(),
                                    sh_y.data(), sh_c.data(), sw_y.data(), sw_c.data(),
                                    dpp.data(), bpp_y.data(), bpp_c.data(), false, 0, &s.o);
    s.otgs = lib->vba.TotalNumberOfActiveOTG;
    s.margin = lib->vba.MinActiveDRAMClockChangeMargin;
    return s;
  };
  const seen eight = run(8);
  ASSERT_EQ(eight.otgs, 8u);
  for (uint32_t count : {9u, 255u}) {
    const seen more = run(count);
    EXPECT_EQ(more.otgs, 8u) << count;
    EXPECT_DOUBLE_EQ(more.margin, eight.margin) << count;
    EXPECT_EQ(more.o.dram_clock_change_support, eight.o.dram_clock_change_support) << count;
    EXPECT_DOUBLE_EQ(more.o.min_active_dram_clock_change_latency_supported,
                     eight.o.min_active_dram_clock_change_latency_supported)
        << count;
  }
}

TEST(Dml30Watermarks, dcn31_unbounded_requests_add_the_compressed_buffer) {
  // One plane takes all of the pixel bandwidth: 60 KB more DET, 61440 + 61440
  // bytes: 16 lines instead of 8.
  for (bool unbounded : {false, true}) {
    planes p;
    p.det_y[0] = 61440;
    auto lib = dcn31_record(p);
    run31(lib.get(), p, unbounded, 60);
    EXPECT_NEAR(lib->vba.ActiveDRAMClockChangeLatencyMargin[0],
                120 + (unbounded ? 160 : 80) - 50.54, 1e-4)
        << unbounded;
  }
  // Two equal planes share it by their bandwidth: 30 KB each.
  planes p;
  p.n = 2;
  p.det_y[0] = p.det_y[1] = 92160;
  auto lib = dcn31_record(p);
  run31(lib.get(), p, true, 60);
  // 92160 + 30720 = 16 lines: 160 us, less 4 lines for the other plane's swath
  EXPECT_NEAR(lib->vba.ActiveDRAMClockChangeLatencyMargin[0], 120 + 160 - 50.54 - 40, 1e-4);
}

}  // namespace dml30wm
