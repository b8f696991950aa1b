// DCN 2.0 mode support (both projects) on realistic configurations of the
// Ziza 10 engine: one 1080p60 plane and one 2160p60 plane through every
// voltage level, with key quantities worked out by hand from the formulas,
// and the checks that turn a configuration down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "tests/dml/dml_fixture.h"

namespace dml20ms {

using orv::display_mode_lib;
using orv::dml_pipe_params;

struct run_result {
  std::unique_ptr<display_mode_lib> lib;
  uint32_t level;
};

run_result run(orv::dml_project project, const dml_pipe_params* pipes, uint32_t n,
               void (*adjust)(display_mode_lib*) = nullptr) {
  run_result r{dmlfix::ziza10_lib(project), 0};
  if (adjust) adjust(r.lib.get());
  r.level = orv::dml_get_voltage_level(r.lib.get(), pipes, n);
  return r;
}

double f(double x) { return static_cast<float>(x); }

constexpr orv::dml_project kBoth[] = {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2};

TEST(Dml20ModeSupport, a_1080p60_plane_fits_the_lowest_level) {
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  for (auto project : kBoth) {
    auto r = run(project, &p, 1);
    const auto& v = r.lib->vba;
    EXPECT_EQ(r.level, 0u) << project;
    EXPECT_EQ(v.maxMpcComb, 1u);  // both variants fit: the split one is taken
    // Fabric and DRAM: min(8960 * 16 * 2, 560 * 64) / 1000 GB/s; return
    // bandwidth 40 % of min(64 * DCFCLK, that), DCC off.
    const double fabric[6] = {35.84, 44.416, 56.0, 64.0, 76.8, 76.8};
    const double ret[6] = {14336, 17766.4, 22400, 25600, 30720, 30720};
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(v.FabricAndDRAMBandwidthPerState[i], fabric[i], 1e-9) << i;
      EXPECT_NEAR(v.ReturnBWPerState[i][0], ret[i], 1e-9) << i;
      EXPECT_EQ(v.ValidationStatus[i], 0u) << i;
      EXPECT_TRUE(v.ModeSupport[i][0] && v.ModeSupport[i][1]) << i;
      // 148.5 MHz with 0.5 % spread and 1 % ramping margin; one DPP at
      // 148.5 x 1.005 in variant 0, the plane split in variant 1.
      EXPECT_EQ(v.RequiredDISPCLK[i][0], f(148.5 * 1.005 * 1.01)) << i;
      EXPECT_EQ(v.NoOfDPP[i][0][0], 1u);
      EXPECT_EQ(v.NoOfDPP[i][1][0], 2u);
      EXPECT_EQ(v.RequiredDPPCLK[i][0][0], 148.5 * 1.005);
      EXPECT_EQ(v.RequiredDPPCLK[i][1][0], 148.5 * 1.005 / 2);
      EXPECT_EQ(v.ODMCombineEnablePerState[i][0], 0u);
    }
    // 1920 pixels of 4 bytes per 2200 / 148.5 us line.
    EXPECT_NEAR(v.ReadBandwidth[0], 518.4, 1e-9);
    // (131 + 32) / 560 + 4096 * 16 / 14336 against (168 - 8) KB / 14336.
    EXPECT_NEAR(v.UrgentRoundTripAndOutOfOrderLatencyPerState[0], 163.0 / 560 + 65536.0 / 14336,
                1e-12);
    EXPECT_TRUE(v.ROBSupport[0]);
    // 64 KB tiles of 32-bit pixels: 8-line swaths; min(5120, 164 KB / 2 / (4 x 4)).
    EXPECT_EQ(v.MaxSwathHeightY[0], 8.0);
    EXPECT_EQ(v.MinSwathHeightY[0], 4.0);
    EXPECT_EQ(v.MaximumSwathWidth[0], 5120.0);
    EXPECT_EQ(v.SwathHeightYPerState[0][0][0], 8u);
    EXPECT_EQ(v.SwathWidthYPerState[0][1][0], 960u);
    // Deep sleep: max(8, 148.5 / 16, 1.1 x 4 / 64 x 148.5).
    EXPECT_EQ(v.PrefetchMode[0][0], 0u);
    // The chosen level's configuration.
    EXPECT_EQ(v.DPPPerPlane[0], 2u);
    EXPECT_EQ(v.DPPCLK[0], 148.5 * 1.005 / 2);
    EXPECT_EQ(v.DISPCLK, f(148.5 * 1.005 * 1.01));
    EXPECT_EQ(v.DCFCLK, 560.0);
    EXPECT_EQ(v.ReturnBW, 14336.0);
    EXPECT_EQ(v.FabricAndDRAMBandwidth, f(35840.0) / 1000);
    EXPECT_FALSE(v.DSCEnabled[0]);
  }
}

TEST(Dml20ModeSupport, smallest_swath_heights_by_format_swizzle_and_scan) {
  // Single-plane formats halve the largest swath for the smallest one,
  // except 64-bit pixels read horizontally from a standard swizzle (and
  // linear surfaces); 4:2:0 halves one of its planes when read horizontally.
  struct swath_case {
    orv::dml_source_format format;
    int sw_mode;
    uint32_t scan;
    double divisor, divisor_c;  // 0: no chroma plane
  };
  const swath_case cases[] = {
      {orv::DML_SRC_444_64, 9, 0, 1, 0},   // 64 KB standard
      {orv::DML_SRC_444_64, 5, 0, 1, 0},   // 4 KB standard
      {orv::DML_SRC_444_64, 10, 0, 2, 0},  // 64 KB display
      {orv::DML_SRC_444_64, 9, 1, 2, 0},   // rotated
      {orv::DML_SRC_444_32, 9, 0, 2, 0},
      // 4:2:0 read horizontally: 8-bit halves the luma swath, 10-bit the chroma one.
      {orv::DML_SRC_420_8, 9, 0, 2, 1},
      {orv::DML_SRC_420_10, 9, 0, 1, 2},
      {orv::DML_SRC_420_10, 9, 1, 1, 1},
  };
  for (const swath_case& c : cases) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.source_format = c.format;
    p.pipe.src.sw_mode = static_cast<decltype(p.pipe.src.sw_mode)>(c.sw_mode);
    p.pipe.src.source_scan = static_cast<decltype(p.pipe.src.source_scan)>(c.scan);
    auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
    const auto& v = r.lib->vba;
    ASSERT_GE(v.MaxSwathHeightY[0], 2.0) << c.format << " " << c.sw_mode << " " << c.scan;
    EXPECT_EQ(v.MinSwathHeightY[0], v.MaxSwathHeightY[0] / c.divisor)
        << c.format << " " << c.sw_mode << " " << c.scan;
    if (c.divisor_c) {
      ASSERT_GE(v.MaxSwathHeightC[0], 2.0) << c.format << " " << c.scan;
      EXPECT_EQ(v.MinSwathHeightC[0], v.MaxSwathHeightC[0] / c.divisor_c) << c.format << " " << c.scan;
    }
  }
}

TEST(Dml20ModeSupport, output_depth_follows_the_project) {
  // Four lanes at 270 MHz carry 0.9962 x 270 x 4 x 8 / 148.5 = 57.96 bits:
  // the first project takes the deepest step, the second the one asked for.
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r2 = run(orv::DML_PROJECT_DCN20, &p, 1);
  auto r3 = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r2.lib->vba.OutputBppPerState[i][0], 36.0) << i;
    EXPECT_EQ(r3.lib->vba.OutputBppPerState[i][0], 24.0) << i;
  }
  // Over HDMI 4:4:4 with PHY clock for 36: asking for 24 gives 24, 27 gives nothing.
  dml_pipe_params h = p;
  h.dout.output_type = orv::DML_OUTPUT_HDMI;
  auto hr = run(orv::DML_PROJECT_DCN20_V2, &h, 1);
  EXPECT_EQ(hr.lib->vba.OutputBppPerState[0][0], 24.0);
  h.dout.output_bpp = 27;
  hr = run(orv::DML_PROJECT_DCN20_V2, &h, 1);
  EXPECT_EQ(hr.lib->vba.OutputBppPerState[0][0], 0.0);
  EXPECT_EQ(hr.lib->vba.ValidationStatus[0], uint32_t{orv::DML_FAIL_DIO_SUPPORT});
  EXPECT_EQ(hr.level, 6u);
}

TEST(Dml20ModeSupport, a_2160p60_plane_needs_the_second_level_in_the_second_revision) {
  const dml_pipe_params p = dmlfix::pipe_2160p60();
  // 594 x 1.005 x 1.01 = 602.94 MHz: above level 0's 15400 / 31 = 496.77.
  auto r3 = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  const auto& v = r3.lib->vba;
  EXPECT_NEAR(v.MaxMaxDispclkRoundedDownToDFSGranularity, 15400.0 / 12, 1e-9);
  // The second revision combines only above the highest level's limit.
  EXPECT_EQ(v.ODMCombineEnablePerState[0][0], 0u);
  EXPECT_FALSE(v.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_EQ(v.ValidationStatus[0], uint32_t{orv::DML_FAIL_DISPCLK_DPPCLK});
  EXPECT_EQ(r3.level, 1u);
  // Level 1: 15400 / 24 = 641.67 holds 602.94 and a single DPP at 594 x 1.005.
  EXPECT_EQ(v.RequiredDISPCLK[1][0], f(594 * 1.005 * 1.01));
  EXPECT_EQ(v.NoOfDPP[1][0][0], 1u);
  EXPECT_EQ(v.RequiredDPPCLK[1][0][0], 594 * 1.005);
  EXPECT_EQ(v.NoOfDPP[1][1][0], 2u);
  EXPECT_NEAR(v.ReadBandwidth[0], 3840.0 * 4 * 594 / 4400, 1e-9);
  // 270 MHz carries 14.49 bits, too few; 540 MHz carries 28.98: 24.
  EXPECT_EQ(v.OutputBppPerState[0][0], 24.0);
  EXPECT_EQ(v.DISPCLK, f(594 * 1.005 * 1.01));
  EXPECT_EQ(v.DPPPerPlane[0], 2u);

  // The first project combines at level 0 and splits the DPP: 298.485 MHz.
  auto r2 = run(orv::DML_PROJECT_DCN20, &p, 1);
  const auto& w = r2.lib->vba;
  EXPECT_EQ(w.ODMCombineEnablePerState[0][0], 1u);
  EXPECT_TRUE(w.DISPCLK_DPPCLK_Support[0][0]);
  EXPECT_EQ(w.RequiredDISPCLK[0][0], f(297 * 1.005 * 1.01));
  EXPECT_EQ(w.NoOfDPP[0][0][0], 2u);
  EXPECT_EQ(w.RequiredDPPCLK[0][0][0], 594 * 1.005 / 2);
  EXPECT_EQ(w.ODMCombineEnablePerState[1][0], 0u);
}

TEST(Dml20ModeSupport, the_highest_level_drops_the_ramping_margin) {
  dml_pipe_params p = dmlfix::plane_pipe(2560, 1600, 2720, 1646, 600.0);
  auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1, [](display_mode_lib* lib) {
    lib->ip.odm_capable = 0;
    lib->soc.clock_limits[5].dispclk_mhz = 600;
  });
  const auto& v = r.lib->vba;
  EXPECT_EQ(v.RequiredDISPCLK[5][0], f(600 * 1.005));
  EXPECT_EQ(v.RequiredDISPCLK[4][0], f(600 * 1.005 * 1.01));
}

TEST(Dml20ModeSupport, wide_outputs_use_odm_combine_when_they_must) {
  // 4:2:0 wider than 4096 pixels: combined at every level, clock or not.
  dml_pipe_params p = dmlfix::plane_pipe(5120, 1440, 5280, 1481, 234.0);
  p.dout.output_format = orv::DML_OUTPUT_420;
  p.dout.output_bpp = 12;
  for (auto project : kBoth) {
    auto r = run(project, &p, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.lib->vba.ODMCombineEnablePerState[i][0], 1u) << i;
  }
  // A DSC stream 5760 wide: combined by the second revision only.
  dml_pipe_params d = dmlfix::plane_pipe(5760, 1080, 5920, 1111, 400.0);
  d.dout.dsc_enable = 1;
  d.dout.output_bpp = 12;
  auto r3 = run(orv::DML_PROJECT_DCN20_V2, &d, 1);
  auto r2 = run(orv::DML_PROJECT_DCN20, &d, 1);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(r3.lib->vba.ODMCombineEnablePerState[i][0], 1u) << i;
    EXPECT_EQ(r2.lib->vba.ODMCombineEnablePerState[i][0], 0u) << i;
  }
  // With combine and DSC the stream counts two DSC engines.
  EXPECT_TRUE(r3.lib->vba.RequiresDSC[1][0]);
}

TEST(Dml20ModeSupport, the_split_variant_splits_the_widest_reads) {
  dml_pipe_params p[4];
  const uint32_t widths[4] = {1920, 1280, 1600, 800};
  for (int k = 0; k < 4; ++k) {
    p[k] = dmlfix::pipe_1080p60();
    p[k].pipe.src.viewport_width = widths[k];
    p[k].pipe.dest.otg_inst = static_cast<uint8_t>(k);
  }
  auto r = run(orv::DML_PROJECT_DCN20_V2, p, 4);
  const auto& v = r.lib->vba;
  const uint32_t split[4] = {2, 1, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v.NoOfDPP[0][0][k], 1u) << k;
    EXPECT_EQ(v.NoOfDPP[0][1][k], split[k]) << k;
  }
  EXPECT_EQ(v.TotalNumberOfActiveDPP[0][1], 6u);
  EXPECT_EQ(v.TotalNumberOfActiveOTG, 4.0);
}

TEST(Dml20ModeSupport, plane_checks_turn_the_configuration_down) {
  struct check_case {
    const char* what;
    void (*apply)(dml_pipe_params&);
    uint32_t status;
  };
  const check_case cases[] = {
      {"unscaled, every tap 1", [](dml_pipe_params&) {}, orv::DML_VALIDATION_OK},
      {"unscaled with two taps",
       [](dml_pipe_params& p) { p.pipe.scale_taps.htaps = 2; }, orv::DML_FAIL_SCALE_RATIO_TAP},
      {"scaled with three taps",
       [](dml_pipe_params& p) {
         p.pipe.scale_ratio_depth.scl_enable = 1;
         p.pipe.scale_taps.htaps = 3;
       },
       orv::DML_FAIL_SCALE_RATIO_TAP},
      {"scaled with one tap",
       [](dml_pipe_params& p) { p.pipe.scale_ratio_depth.scl_enable = 1; },
       orv::DML_VALIDATION_OK},
      {"linear, rotated",
       [](dml_pipe_params& p) {
         p.pipe.src.sw_mode = 0;
         p.pipe.src.source_scan = 1;
       },
       orv::DML_FAIL_SOURCE_PIXEL_FORMAT},
      {"linear with DCC",
       [](dml_pipe_params& p) {
         p.pipe.src.sw_mode = 0;
         p.pipe.src.dcc = true;
       },
       orv::DML_FAIL_SOURCE_PIXEL_FORMAT},
      {"4:2:0 with DCC",
       [](dml_pipe_params& p) {
         p.pipe.src.source_format = orv::DML_SRC_420_8;
         p.pipe.scale_ratio_depth.scl_enable = 1;
         p.pipe.src.dcc = true;
       },
       orv::DML_FAIL_SOURCE_PIXEL_FORMAT},
      {"DSC input of 11 bits",
       [](dml_pipe_params& p) { p.dout.dsc_input_bpc = 11; }, orv::DML_FAIL_DSC_INPUT_BPC},
      {"no vertical blank to prefetch in",
       [](dml_pipe_params& p) { p.pipe.dest.vtotal = 1083; }, orv::DML_FAIL_PREFETCH_SUPPORT},
  };
  for (const auto& c : cases) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    c.apply(p);
    auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.lib->vba.ValidationStatus[i], c.status) << c.what << i;
    EXPECT_EQ(r.level, c.status == orv::DML_VALIDATION_OK ? 0u : 6u) << c.what;
  }
}

TEST(Dml20ModeSupport, prefetch_modes_tried_by_policy) {
  // Policy 0 tries modes 0 and 1; a plane that cannot prefetch ends at 1.
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.dest.vtotal = 1083;
  auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  EXPECT_EQ(r.lib->vba.PrefetchMode[0][0], 1u);
  EXPECT_FALSE(r.lib->vba.PrefetchSupported[0][0]);
  // Policy 3 allows neither: only mode 2, for a plane that fits too.
  const dml_pipe_params q = dmlfix::pipe_1080p60();
  auto s = run(orv::DML_PROJECT_DCN20_V2, &q, 1, [](display_mode_lib* lib) {
    lib->soc.vblank_dram_policy = 3;   // the fetch hands it to the calculation
  });
  EXPECT_EQ(s.lib->vba.MinPrefetchMode, 2u);
  EXPECT_EQ(s.lib->vba.PrefetchMode[0][0], 2u);
  EXPECT_EQ(s.lib->vba.TWait, 4.0);  // the urgent latency alone
  EXPECT_EQ(s.level, 0u);
}

TEST(Dml20ModeSupport, displayport_depths_and_dsc) {
  // The 2160p60 stream at 594 MHz: nothing fits at 270, 24 at 540.  Asking
  // for DSC takes the 270 step's DSC depth: 16 x 14.49 = 231.8 -> 231/16.
  dml_pipe_params p = dmlfix::pipe_2160p60();
  p.dout.dsc_enable = 1;
  auto r = run(orv::DML_PROJECT_DCN20, &p, 1);
  const auto& v = r.lib->vba;
  EXPECT_TRUE(v.RequiresDSC[1][0]);
  EXPECT_TRUE(v.RequiresFEC[1][0]);
  EXPECT_EQ(v.OutputBppPerState[1][0], 231.0 / 16);
  // One lane: no uncompressed depth even at 810 -> DSC there; levels 0 and 1
  // have no 810 PHY clock and no depth at all.
  dml_pipe_params one = dmlfix::pipe_2160p60();
  one.dout.dp_lanes = 1;
  auto s = run(orv::DML_PROJECT_DCN20, &one, 1);
  const auto& w = s.lib->vba;
  EXPECT_EQ(w.ValidationStatus[0], uint32_t{orv::DML_FAIL_DIO_SUPPORT});
  EXPECT_EQ(w.ValidationStatus[1], uint32_t{orv::DML_FAIL_DIO_SUPPORT});
  EXPECT_FALSE(w.RequiresDSC[1][0]);
  EXPECT_TRUE(w.RequiresDSC[2][0]);
  // 0.9962 x 810 x 8 / 594 = 10.868: 173 sixteenths.
  EXPECT_EQ(w.OutputBppPerState[2][0], 173.0 / 16);
  // eDP needs no FEC.
  one.dout.output_type = orv::DML_OUTPUT_EDP;
  auto e = run(orv::DML_PROJECT_DCN20, &one, 1);
  EXPECT_TRUE(e.lib->vba.RequiresDSC[2][0]);
  EXPECT_FALSE(e.lib->vba.RequiresFEC[2][0]);
}

TEST(Dml20ModeSupport, interlaced_420_output_needs_no_progressive_unit) {
  for (uint32_t ptoi : {0u, 1u}) {
    dml_pipe_params p = dmlfix::plane_pipe(1920, 540, 2200, 562, 74.25);
    p.pipe.dest.interlaced = true;
    p.dout.output_format = orv::DML_OUTPUT_420;
    p.dout.output_bpp = 12;
    auto r = run(orv::DML_PROJECT_DCN20, &p, 1,
                 [](display_mode_lib* lib) { lib->ip.ptoi_supported = 1; });
    if (!ptoi) r = run(orv::DML_PROJECT_DCN20, &p, 1);
    EXPECT_EQ(r.lib->vba.DIOSupport[0], ptoi == 0) << ptoi;
  }
}

TEST(Dml20ModeSupport, writebacks_and_cursors) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.dout.wb_enable = 1;
  p.dout.num_active_wb = 0;
  p.dout.wb.wb_src_height = 1080;
  p.dout.wb.wb_src_width = 1920;
  p.dout.wb.wb_dst_width = 1920;
  p.dout.wb.wb_dst_height = 1080;
  p.dout.wb.wb_pixel_format = 1;
  p.dout.wb.wb_htaps_luma = 1;
  p.dout.wb.wb_vtaps_luma = 1;
  p.dout.wb.wb_hratio = 1.0;
  p.dout.wb.wb_vratio = 1.0;
  auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  auto& v = r.lib->vba;
  EXPECT_EQ(v.TotalNumberOfActiveWriteback, 1u);
  EXPECT_EQ(v.ActiveWritebacksPerPlane[0], 1);
  EXPECT_TRUE(v.WritebackModeSupport);
  // 1920 x 1080 / (1080 x 14.81 us) x 4 bytes.
  EXPECT_NEAR(v.WriteBandwidth[0], 1920 * 4 * 148.5 / 2200, 1e-9);

  // A 64-bit cursor on an engine without 64-bit cursors.
  v.Cursor64BppSupport = false;
  v.CursorBPP[0][0] = 64;
  orv::dml20v2_mode_support(r.lib.get());
  EXPECT_FALSE(v.CursorSupport);
  EXPECT_EQ(v.ValidationStatus[0], uint32_t{orv::DML_FAIL_CURSOR_SUPPORT});
  EXPECT_EQ(v.VoltageLevel, 6u);
}

TEST(Dml20ModeSupport, dsc_slices_follow_the_back_end_clock) {
  // A 3840-wide DSC stream: 1 slice up to a 340 MHz back end, 2 up to 680,
  // then 4 (up to 1360, where the stream no longer fits one pipe).  The DSC
  // delay of an unsplit 4:4:4 stream is the encoder's for that slice count
  // plus 30 pixels.
  struct slice_case {
    double pclk;
    uint32_t slices;
  };
  const slice_case cases[] = {{340, 1}, {340.5, 2}, {680, 2}, {680.5, 4}};
  for (const slice_case& c : cases) {
    dml_pipe_params p = dmlfix::plane_pipe(3840, 2160, 4400, 2250, c.pclk);
    p.dout.dsc_enable = 1;
    auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
    const auto& v = r.lib->vba;
    int checked = 0;
    for (int i = 0; i < 6; ++i) {
      if (!v.RequiresDSC[i][0] || v.ODMCombineEnablePerState[i][0] || v.OutputBppPerState[i][0] == 0) continue;
      const double want = orv::dml20v2_dsc_encoder_delay(v.DSCInputBitPerComponent[0], 3840 / c.slices, c.slices,
                                                         v.OutputBppPerState[i][0], orv::DML_OUTPUT_444) +
                          30.0;
      EXPECT_DOUBLE_EQ(v.DSCDelayPerState[i][0], want) << c.pclk << " MHz, level " << i;
      ++checked;
    }
    EXPECT_GT(checked, 0) << c.pclk;
  }
}

TEST(Dml20ModeSupport, writeback_scaling_is_refused_past_the_ratio_limits) {
  // The engine's writeback neither up- nor downscales: ratio limits 1 and 1.
  struct wb_case {
    double hratio, vratio;
    bool ok;
  };
  const wb_case cases[] = {{1, 1, true}, {2, 1, false}, {1, 2, false}, {0.5, 1, false}, {1, 0.5, false}};
  for (const wb_case& c : cases) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.dout.wb_enable = 1;
    p.dout.wb.wb_src_height = 1080;
    p.dout.wb.wb_src_width = 1920;
    p.dout.wb.wb_dst_width = 1920;
    p.dout.wb.wb_dst_height = 1080;
    p.dout.wb.wb_pixel_format = 1;
    p.dout.wb.wb_htaps_luma = 2;   // enough taps for every ratio here
    p.dout.wb.wb_vtaps_luma = 2;
    p.dout.wb.wb_hratio = c.hratio;
    p.dout.wb.wb_vratio = c.vratio;
    auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
    EXPECT_EQ(r.lib->vba.WritebackScaleRatioAndTapsSupport, c.ok) << c.hratio << " x " << c.vratio;
  }
}

TEST(Dml20ModeSupport, a_plane_past_the_count_does_not_refuse_the_format) {
  // A linear rotated surface left in the record past the one active plane.
  const dml_pipe_params p = dmlfix::pipe_1080p60();
  auto r = run(orv::DML_PROJECT_DCN20_V2, &p, 1);
  auto& v = r.lib->vba;
  ASSERT_TRUE(v.SourceFormatPixelAndScanSupport);
  v.SurfaceTiling[1] = 0;
  v.SourceScan[1] = 1;
  v.DCCEnable[1] = true;
  orv::dml20v2_mode_support(r.lib.get());
  EXPECT_TRUE(v.SourceFormatPixelAndScanSupport);
  EXPECT_EQ(v.ValidationStatus[0], uint32_t{orv::DML_VALIDATION_OK});
}

}  // namespace dml20ms

namespace dml20ms {

// A digest of the bits of every per-level result of both realistic runs.
// The expected value was taken from a host build; the i386 build (SSE2
// doubles, as in the image) must reproduce it bit for bit.
uint64_t digest_of(const orv::dml_vba_vars& v) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(v.ReturnBWPerState, sizeof v.ReturnBWPerState);
  mix(v.FabricAndDRAMBandwidthPerState, sizeof v.FabricAndDRAMBandwidthPerState);
  mix(v.RequiredDISPCLK, sizeof v.RequiredDISPCLK);
  mix(v.RequiredDPPCLK, sizeof v.RequiredDPPCLK);
  mix(v.UrgentLatencySupportUsPerState, sizeof v.UrgentLatencySupportUsPerState);
  mix(v.VRatioPreY, sizeof v.VRatioPreY);
  mix(v.RequiredPrefetchPixelDataBWLuma, sizeof v.RequiredPrefetchPixelDataBWLuma);
  mix(v.DestinationLinesForPrefetch, sizeof v.DestinationLinesForPrefetch);
  mix(v.PrefetchBW, sizeof v.PrefetchBW);
  mix(v.DSTXAfterScaler, sizeof v.DSTXAfterScaler);
  mix(v.VUpdateWidthPix, sizeof v.VUpdateWidthPix);
  mix(v.VReadyOffsetPix, sizeof v.VReadyOffsetPix);
  mix(&v.ProjectedDCFCLKDeepSleep, sizeof v.ProjectedDCFCLKDeepSleep);
  mix(&v.ExtraLatency, sizeof v.ExtraLatency);
  mix(&v.MaximumReadBandwidthWithPrefetch, sizeof v.MaximumReadBandwidthWithPrefetch);
  mix(v.OutputBppPerState, sizeof v.OutputBppPerState);
  mix(v.ValidationStatus, sizeof v.ValidationStatus);
  return h;
}

TEST(Dml20ModeSupport, results_agree_bit_for_bit_across_builds) {
  const dml_pipe_params pipes[2] = {dmlfix::pipe_1080p60(),
                                    dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0, 1)};
  auto r = run(orv::DML_PROJECT_DCN20_V2, pipes, 2);
  auto q = run(orv::DML_PROJECT_DCN20, pipes, 2);
  const uint64_t got = digest_of(r.lib->vba) ^ (digest_of(q.lib->vba) * 3);
  EXPECT_EQ(r.level, 1u);
  EXPECT_EQ(q.level, 0u);
  EXPECT_EQ(got, 0x3b7874c95028cf51ull);
}

}  // namespace dml20ms
