// DCN 3.x prefetch schedule: the wait by prefetch mode, the prefetch
// source lines, the dynamic-metadata timing, and the schedule of one plane
// in both generations.  The base plane runs a 10 us line (1000 pixels at
// 100 MHz) with pipeline delays that put it 54 pixels after the scaler;
// expected values are worked out by hand, comments show the arithmetic.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "tests/dml/dml_fixture.h"

namespace dml30prefetch {

TEST(Dml30Prefetch, wait_time_by_prefetch_mode) {
  const struct {
    uint32_t mode;
    double dram, urgent, sr, wait;
  } cases[] = {
      {0, 400, 5, 10, 405},
      {0, 1, 5, 10, 10},  // self refresh outlasts DRAM clock change
      {0, 1, 20, 10, 21},
      {1, 400, 5, 10, 10},
      {1, 400, 12, 10, 12},
      {2, 400, 5, 10, 5},
      {3, 400, 5, 10, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orv::dml30_calculate_t_wait(c.mode, c.dram, c.urgent, c.sr), c.wait) << c.mode;
}

TEST(Dml30Prefetch, prefetch_source_lines) {
  const struct {
    bool interlace, ptoi;
    double vratio, vtaps;
    uint32_t swath_height;
    double vinit;
    uint32_t max_num_swath;
    double lines;
  } cases[] = {
      // VInit floor(3 / 2) = 1: 1 swath, partial (1 + 8 - 2) % 8 = 7
      {false, false, 1, 1, 8, 1, 1, 15},
      // VInit floor(6 / 2) = 3: ceil(2 / 8) + 1 = 2 swaths, partial 1
      {false, false, 1, 4, 8, 3, 2, 17},
      // VInit 2: partial 0 becomes 1
      {false, false, 2, 1, 8, 2, 2, 17},
      // VInit floor((2 + 6 + 1) / 2) = 4: 2 swaths of 2 lines, partial 2 % 2 = 0 -> 1
      {false, false, 2, 6, 2, 4, 3, 7},
      // interlaced without the OPP unit: + 0.5 x VRatio: floor((4 + 4 + 1 + 2) / 2) = 5
      {true, false, 4, 4, 8, 5, 2, 19},
      // with the unit the field is not counted: floor(9 / 2) = 4
      {true, true, 4, 4, 8, 4, 2, 18},
      // no swaths: nothing to prefetch
      {false, false, 1, 1, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    double vinit = -1;
    uint32_t max_sw = 99;
    const double lines = orv::dml30_calculate_prefetch_source_lines(
        nullptr, c.interlace, c.ptoi, c.vratio, c.vtaps, c.swath_height, 0, &vinit, &max_sw);
    SCOPED_TRACE(testing::Message() << c.vratio << " " << c.vtaps << " " << c.swath_height << " "
                                    << c.interlace << c.ptoi);
    EXPECT_EQ(vinit, c.vinit);
    EXPECT_EQ(max_sw, c.max_num_swath);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(Dml30Prefetch, dynamic_metadata_timing) {
  const struct {
    const char* what;
    uint32_t repeaters, lines_before;
    bool interlace, ptoi;
    double tsetup, tsetup31, tdmsks;
    double width31, ready31;
  } cases[] = {
      // width (14 + 12) / 400 x 100 = 6.5, ready 150 / 400 x 100 = 37.5, offset 250
      {"no repeaters", 0, 2, false, false, 2.94, 2.95, 20, 7, 38},
      // 8 repeaters: 8 x (2 + 3) / 400 = 0.1: width 16.5, ready max(0.375, 0.175) 37.5
      {"repeaters", 8, 2, false, false, 3.04, 3.05, 20, 17, 38},
      // 40 repeaters: 0.5: width 56.5, ready (0.5 + 0.075) x 100 = 57.5
      {"repeaters set ready", 40, 2, false, false, 3.64, 3.65, 20, 57, 58},
      // no lines asked for: half the blank of 45 lines
      {"blank", 0, 0, false, false, 2.94, 2.95, 225, 7, 38},
      {"interlaced", 0, 2, true, false, 2.94, 2.95, 10, 7, 38},
      {"interlaced in the OPP", 0, 2, true, true, 2.94, 2.95, 20, 7, 38},
  };
  for (const auto& c : cases) {
    double tsetup, tdmbf, tdmec, tdmsks;
    orv::dml30_calculate_dynamic_metadata_parameters(c.repeaters, 1000, 45, 400, 400, 400, 100,
                                                     1600, c.lines_before, c.interlace, c.ptoi,
                                                     &tsetup, &tdmbf, &tdmec, &tdmsks);
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(tsetup, c.tsetup, 1e-6);
    EXPECT_DOUBLE_EQ(tdmbf, 1.0);  // 1600 / 4 / 400
    EXPECT_DOUBLE_EQ(tdmec, 10.0);
    EXPECT_DOUBLE_EQ(tdmsks, c.tdmsks);
    uint32_t offset = 0;
    double width = 0, ready = 0;
    orv::dml31_calculate_vupdate_and_dynamic_metadata_parameters(
        c.repeaters, 1000, 45, 400, 400, 400, 100, 1600, c.lines_before, c.interlace, c.ptoi,
        &tsetup, &tdmbf, &tdmec, &tdmsks, &offset, &width, &ready);
    EXPECT_NEAR(tsetup, c.tsetup31, 1e-6);
    EXPECT_EQ(offset, 250u);
    EXPECT_EQ(width, c.width31);
    EXPECT_EQ(ready, c.ready31);
  }
}

orv::dml_prefetch_pipe base_pipe() {
  orv::dml_prefetch_pipe p{};
  p.DPPCLK = 400;
  p.DISPCLK = 400;
  p.PixelClock = 100;
  p.DCFCLKDeepSleep = 400;
  p.DPPPerPlane = 1;
  p.VBlank = 45;
  p.HTotal = 1000;
  p.SourcePixelFormat = orv::DML_SRC_444_32;
  p.BytePerPixelY = 4;
  return p;
}

// 12 source lines of a 1920-wide 32-bit luma swath; no VM, DCC or
// dynamic metadata.  Position after the scaler: 116 DPP cycles (100 + 16)
// and 100 DISPCLK cycles at 400 MHz for a 100 MHz pixel: 29 + 25 = 54.
orv::dml30_prefetch_args base_args() {
  orv::dml30_prefetch_args a{};
  a.pct_ideal_bw_after_urgent_pixel_and_vm = 80;
  a.pct_ideal_bw_after_urgent_vm_only = 40;
  a.hostvm_inefficiency_factor = 2;
  a.dppclk_delay_subtotal_plus_cnvc_formatter = 100;
  a.dppclk_delay_scl = 50;
  a.dppclk_delay_scl_lb_only = 16;
  a.dppclk_delay_cnvc_cursor = 6;
  a.dispclk_delay_subtotal = 100;
  a.vstartup = 30;
  a.max_vstartup = 40;
  a.gpuvm_page_table_levels = 1;
  a.urgent_latency = 5;
  a.urgent_extra_latency = 10;
  a.tcalc = 5;
  a.twait = 5;
  a.prefetch_source_lines_y = 12;
  a.bytes_per_pixel_y = 4;
  a.vinit_pre_fill_y = 1;
  a.max_num_swath_y = 2;
  a.swath_width_y = 1920;
  a.swath_width_ub_y = 1920;
  a.swath_height_y = 8;
  return a;
}

struct run_result {
  bool impossible;
  orv::dml30_prefetch_out o;
};

run_result run(const orv::dml_prefetch_pipe& p, const orv::dml30_prefetch_args& a,
               bool dcn31 = false) {
  run_result r{};
  r.o.dst_x_after_scaler = -1;
  auto fn = dcn31 ? orv::dml31_calculate_prefetch_schedule : orv::dml30_calculate_prefetch_schedule;
  r.impossible = fn(nullptr, p, a, &r.o);
  return r;
}

TEST(Dml30Prefetch, one_to_one_schedule_fits_a_long_blank) {
  for (bool dcn31 : {false, true}) {
    const run_result r = run(base_pipe(), base_args(), dcn31);
    const orv::dml30_prefetch_out& o = r.o;
    SCOPED_TRACE(dcn31);
    EXPECT_FALSE(r.impossible);
    EXPECT_EQ(o.dst_x_after_scaler, 54);
    EXPECT_EQ(o.dst_y_after_scaler, 0);
    // no VM and no DCC: a whole line without bandwidth; VM a quarter line,
    // rows (10 - 2.5) / 2 = 3.75 us -> half a line each; 12 pixel lines
    EXPECT_EQ(o.tno_bw, 10);
    EXPECT_EQ(o.destination_lines_for_prefetch, 13.25);
    EXPECT_EQ(o.destination_lines_to_request_vm_in_vblank, 0.25);
    EXPECT_EQ(o.destination_lines_to_request_row_in_vblank, 0.5);
    EXPECT_EQ(o.prefetch_bandwidth, 768);  // 12 x 4 x 1920 / 120 us
    EXPECT_EQ(o.vratio_prefetch_y, 1);
    EXPECT_EQ(o.vratio_prefetch_c, 1);
    EXPECT_EQ(o.required_prefetch_pix_data_bw_luma, 768);
    EXPECT_EQ(o.required_prefetch_pix_data_bw_chroma, 0);
    EXPECT_EQ(o.prefetch_vmrow_bw, 0);  // nothing but pixels: no error either
    EXPECT_EQ(o.tdmdl, 15);             // wait + urgent extra latency
    EXPECT_EQ(o.tdmdl_vm, 0);
    EXPECT_FALSE(o.not_enough_time_for_dynamic_metadata);
  }
  // DCN 3.1 also reports its rounded VUpdate and VReady.
  const run_result r31 = run(base_pipe(), base_args(), true);
  EXPECT_DOUBLE_EQ(r31.o.tsetup, 2.95);
  EXPECT_EQ(r31.o.vupdate_offset_pix, 250u);
  EXPECT_EQ(r31.o.vupdate_width_pix, 7);
  EXPECT_EQ(r31.o.vready_offset_pix, 38);
}

TEST(Dml30Prefetch, short_blank_uses_every_line_left) {
  auto a = base_args();
  a.vstartup = 14;
  const run_result r = run(base_pipe(), a);
  // 14 - (15 + 2.94) / 10 - 0.054 = 12.152 -> 12.25 lines, below one-to-one (13.25);
  // no row bytes: BW2 = 92160 / (122.5 - 10 - 10)
  EXPECT_FALSE(r.impossible);
  EXPECT_EQ(r.o.destination_lines_for_prefetch, 12.25);
  EXPECT_DOUBLE_EQ(r.o.prefetch_bandwidth, 92160 / 102.5);
  EXPECT_FLOAT_EQ(r.o.vratio_prefetch_y, 12.0 / 11);  // 11 pixel lines
  EXPECT_DOUBLE_EQ(r.o.required_prefetch_pix_data_bw_luma, 12.0 / 11 * 4 * 1920 / 10);
}

TEST(Dml30Prefetch, lines_left_for_prefetch_must_exceed_one) {
  const struct {
    uint32_t vstartup;
    double twait;
    bool impossible;
  } cases[] = {
      {4, 5.0, false},  // 4 - 1.848 = 2.152 -> 2.25 lines
      {3, 5.3, true},   // 3 - 1.878 = 1.122 -> exactly 1 line
      {2, 5.0, true},
  };
  for (const auto& c : cases) {
    auto a = base_args();
    a.vstartup = c.vstartup;
    a.twait = c.twait;
    const run_result r = run(base_pipe(), a);
    SCOPED_TRACE(testing::Message() << c.vstartup << " " << c.twait);
    EXPECT_EQ(r.impossible, c.impossible);
    if (c.impossible) {
      EXPECT_EQ(r.o.destination_lines_for_prefetch, 0);
      EXPECT_EQ(r.o.prefetch_bandwidth, 0);
      EXPECT_EQ(r.o.vratio_prefetch_y, 0);
      EXPECT_EQ(r.o.required_prefetch_pix_data_bw_luma, 0);
      EXPECT_EQ(r.o.destination_lines_to_request_row_in_vblank, 0);
      EXPECT_EQ(r.o.dst_x_after_scaler, 54);  // written before the budget is known
    }
  }
}

TEST(Dml30Prefetch, no_clock_is_impossible_before_the_position_is_written) {
  for (bool dpp : {true, false}) {
    auto p = base_pipe();
    (dpp ? p.DPPCLK : p.DISPCLK) = 0;
    const run_result r = run(p, base_args());
    EXPECT_TRUE(r.impossible);
    EXPECT_EQ(r.o.dst_x_after_scaler, -1);
    EXPECT_EQ(r.o.tdmdl, 15);
  }
}

TEST(Dml30Prefetch, position_after_the_scaler) {
  const struct {
    const char* what;
    bool scaler, odm;
    uint32_t cursors, dpps;
    int32_t output_format;
    uint32_t interlace;
    bool ptoi;
    double dsc;
    double x, y;
  } cases[] = {
      {"scaler", true, false, 0, 1, 0, 0, false, 0, 150.0 / 4 + 25, 0},
      {"cursor", false, false, 1, 1, 0, 0, false, 0, 122.0 / 4 + 25, 0},
      {"odm", false, true, 0, 1, 0, 0, false, 0, 72, 0},
      {"dsc", false, false, 0, 1, 0, 0, false, 100, 154, 0},
      {"two pipes", false, false, 0, 2, 0, 0, false, 0, 54 + 480, 0},
      // 4:2:0 output starts a line later; so does interlace through the OPP
      {"420 output", false, false, 0, 1, 1, 0, false, 0, 54, 1},
      {"interlaced", false, false, 0, 1, 0, 1, false, 0, 54, 0},
      {"interlaced in the OPP", false, false, 0, 1, 0, 1, true, 0, 54, 1},
      // more than a line of delay carries into the lines
      {"line carry", false, false, 0, 1, 0, 0, false, 1000, 54, 1},
  };
  for (const auto& c : cases) {
    auto p = base_pipe();
    auto a = base_args();
    p.ScalerEnabled = c.scaler;
    p.ODMCombineEnabled = c.odm;
    p.NumberOfCursors = c.cursors;
    p.DPPPerPlane = c.dpps;
    p.InterlaceEnable = c.interlace;
    p.ProgressiveToInterlaceUnitInOPP = c.ptoi;
    a.progressive_to_interlace_unit_in_opp = c.ptoi;
    a.output_format = c.output_format;
    a.dsc_delay = c.dsc;
    a.dpp_recout_width = 480;
    for (bool dcn31 : {false, true}) {
      const run_result r = run(p, a, dcn31);
      SCOPED_TRACE(testing::Message() << c.what << " " << dcn31);
      EXPECT_DOUBLE_EQ(r.o.dst_x_after_scaler, c.x);
      EXPECT_EQ(r.o.dst_y_after_scaler, c.y);
    }
  }
}

TEST(Dml30Prefetch, vertical_ratio_needs_lines_past_the_pre_fill) {
  const struct {
    const char* what;
    double lines_y, vinit_y;
    uint32_t max_sw_y, height_y;
    bool impossible;
    double vratio;
  } cases[] = {
      // swath 8, VInit 5: the pixel lines (= source lines here) must exceed 1
      {"one line", 1, 5, 2, 8, true, 0},
      {"a quarter more", 1.25, 5, 2, 8, false, 64},  // 2 x 8 / 0.25
      // VInit of 3 or a swath of 4 lines: only the plain ratio
      {"small pre-fill", 1, 3, 2, 8, false, 1},
      {"short swath", 1, 5, 2, 4, false, 1},
      // 12 lines: max(1, 2 x 8 / (12 - 1)) = 1.4545
      {"swaths dominate", 12, 5, 2, 8, false, 16.0 / 11},
  };
  for (const auto& c : cases) {
    auto a = base_args();
    a.prefetch_source_lines_y = c.lines_y;
    a.vinit_pre_fill_y = c.vinit_y;
    a.max_num_swath_y = c.max_sw_y;
    a.swath_height_y = c.height_y;
    const run_result r = run(base_pipe(), a);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.impossible, c.impossible);
    EXPECT_FLOAT_EQ(r.o.vratio_prefetch_y, c.vratio);
  }
}

TEST(Dml30Prefetch, chroma_ratio_checks_its_pre_fill_whatever_its_size) {
  const struct {
    const char* what;
    double vinit_c;
    uint32_t max_sw_c, height_c;
    bool impossible;
    double vratio_c;
  } cases[] = {
      // 12 pixel lines: 3 x 8 / (12 - 3) = 2.667
      {"swaths dominate", 9, 3, 8, false, 24.0 / 9},
      // VInit 2: (2 - 3) / 2 = -0.5 still counts: 3 x 8 / 12.5
      {"small pre-fill counts", 2, 3, 8, false, 24 / 12.5},
      {"short swath", 9, 3, 4, false, 1},
      // (30 - 3) / 2 = 13.5 > 12 lines
      {"pre-fill too deep", 30, 3, 8, true, 0},
  };
  for (const auto& c : cases) {
    auto a = base_args();
    a.prefetch_source_lines_c = 6;
    a.bytes_per_pixel_c = 2;
    a.swath_width_ub_c = 960;
    a.vinit_pre_fill_c = c.vinit_c;
    a.max_num_swath_c = c.max_sw_c;
    a.swath_height_c = c.height_c;
    // luma with the same small pre-fill keeps its plain ratio
    a.vinit_pre_fill_y = 2;
    a.max_num_swath_y = 3;
    const run_result r = run(base_pipe(), a);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.impossible, c.impossible);
    EXPECT_FLOAT_EQ(r.o.vratio_prefetch_c, c.vratio_c);
    if (!c.impossible) {
      EXPECT_EQ(r.o.vratio_prefetch_y, 1);
      // 6 / 12 x 2 x 960 / 10
      EXPECT_DOUBLE_EQ(r.o.required_prefetch_pix_data_bw_chroma, 96);
      // (92160 + 11520) / 120
      EXPECT_DOUBLE_EQ(r.o.prefetch_bandwidth, 864);
    }
  }
}

TEST(Dml30Prefetch, vm_and_row_fetches_with_gpuvm_and_dcc) {
  auto p = base_pipe();
  p.DCCEnable = 1;
  auto a = base_args();
  a.gpuvm_enable = true;
  a.gpuvm_page_table_levels = 4;
  a.pde_and_meta_pte_bytes_frame = 960;
  a.meta_row_byte = 1984;
  a.pixel_pte_bytes_per_row = 2048;
  const run_result r = run(p, a);
  // walk 10 + 5 x 3 = 25 us; no bandwidth 10 + 5 = 15 us.  One-to-one at 768:
  // VM max(960 / 768 + 15, 25) = 25 us (2.5 lines), rows 4032 / 768 = 5.25 us
  // (0.75 lines), 2.5 + 1.5 + 12 = 16 lines
  EXPECT_FALSE(r.impossible);
  EXPECT_EQ(r.o.tno_bw, 15);
  EXPECT_EQ(r.o.destination_lines_for_prefetch, 16);
  EXPECT_EQ(r.o.destination_lines_to_request_vm_in_vblank, 2.5);
  EXPECT_EQ(r.o.destination_lines_to_request_row_in_vblank, 0.75);
  EXPECT_EQ(r.o.prefetch_bandwidth, 768);
  // VM 960 / 25, rows 4032 / 7.5
  EXPECT_FLOAT_EQ(r.o.prefetch_vmrow_bw, 537.6);
  EXPECT_EQ(r.o.vratio_prefetch_y, 1);

  // In a short blank (7.25 lines, 72.5 us) no schedule that leaves the walk
  // or the row trips their time holds, so the pixels get what is left after
  // both: 92160 / (72.5 - 25 - 10); VM 2.5 lines, rows the 5 us trip.
  a.vstartup = 9;
  const run_result s = run(p, a);
  EXPECT_FALSE(s.impossible);
  EXPECT_EQ(s.o.destination_lines_for_prefetch, 7.25);
  EXPECT_DOUBLE_EQ(s.o.prefetch_bandwidth, 92160 / 37.5);
  EXPECT_EQ(s.o.destination_lines_to_request_vm_in_vblank, 2.5);
  EXPECT_EQ(s.o.destination_lines_to_request_row_in_vblank, 0.5);
  EXPECT_FLOAT_EQ(s.o.vratio_prefetch_y, 3.2);  // 12 / 3.75
  EXPECT_FLOAT_EQ(s.o.prefetch_vmrow_bw, 806.4);  // 4032 / 5
}

TEST(Dml30Prefetch, time_without_bandwidth_by_page_table_levels) {
  const struct {
    uint32_t levels;
    double tno_bw;
  } cases[] = {{2, 0}, {3, 10}, {4, 15}};  // urgent extra 10 + urgent 5 x (levels - 3)
  for (const auto& c : cases) {
    auto a = base_args();
    a.gpuvm_enable = true;
    a.gpuvm_page_table_levels = c.levels;
    EXPECT_EQ(run(base_pipe(), a).o.tno_bw, c.tno_bw) << c.levels;
  }
}

TEST(Dml30Prefetch, vm_bandwidth_without_rows) {
  // 960 PDE bytes in the 2.5 VM lines of the one-to-one schedule, no row bytes
  auto p = base_pipe();
  p.DCCEnable = 1;
  auto a = base_args();
  a.gpuvm_enable = true;
  a.gpuvm_page_table_levels = 4;
  a.pde_and_meta_pte_bytes_frame = 960;
  const run_result r = run(p, a);
  EXPECT_FALSE(r.impossible);
  EXPECT_EQ(r.o.destination_lines_to_request_vm_in_vblank, 2.5);
  EXPECT_FLOAT_EQ(r.o.prefetch_vmrow_bw, 38.4);
}

TEST(Dml30Prefetch, dcc_without_gpuvm) {
  // DCC alone: a quarter line without bandwidth; rows take at least the rest of
  // the line after the VM quarter (7.5 us, 0.75 lines): 0.25 + 1.5 + 12 lines
  auto p = base_pipe();
  p.DCCEnable = 1;
  for (bool dcn31 : {false, true}) {
    const run_result r = run(p, base_args(), dcn31);
    EXPECT_EQ(r.o.tno_bw, 2.5) << dcn31;
    EXPECT_EQ(r.o.destination_lines_to_request_row_in_vblank, 0.75) << dcn31;
    EXPECT_EQ(r.o.destination_lines_for_prefetch, 13.75) << dcn31;
  }
}

TEST(Dml30Prefetch, largest_vstartup_leaves_the_rows_a_quarter_of_the_pixel_time) {
  // One source line and 20000 PTE bytes in 1.25 lines: at the largest VStartup the
  // rows and pixels may not need more than four times the one-to-one rate, so the
  // rows get what is left after a quarter of the pixel time and 0.75 lines.
  for (uint32_t max_vstartup : {3u, 4u}) {
    auto a = base_args();
    a.gpuvm_enable = true;
    a.urgent_latency = 1;
    a.urgent_extra_latency = 2;
    a.prefetch_source_lines_y = 1;
    a.pixel_pte_bytes_per_row = 20000;
    a.vstartup = 3;
    a.max_vstartup = max_vstartup;
    const run_result r = run(base_pipe(), a);
    SCOPED_TRACE(max_vstartup);
    if (max_vstartup == 3) {
      // 1.75 lines (17.5 us): T3 = 17.5 - 10 / 4 - 7.5 - 2.5 (walk) = 5 us for
      // 2 x 20000 bytes
      EXPECT_FALSE(r.impossible);
      EXPECT_EQ(r.o.destination_lines_for_prefetch, 1.75);
      EXPECT_DOUBLE_EQ(r.o.prefetch_bandwidth, 8000);
      EXPECT_EQ(r.o.destination_lines_to_request_row_in_vblank, 0.5);
    } else {
      // below the largest VStartup the rows and the pixel line share 15 us at
      // 47680 / 15 bytes per us and leave the pixels no line
      EXPECT_TRUE(r.impossible);
    }
  }
}

TEST(Dml30Prefetch, no_pixel_lines_left_is_impossible) {
  // Short latencies: 1.25 lines (12.5 us) give BW4 = 92160 / 5 but the VM quarter
  // and two half-line rows leave no line for the pixels.
  auto a = base_args();
  a.urgent_latency = 0.5;
  a.urgent_extra_latency = 1;
  a.tcalc = 9.52;
  a.vstartup = 3;
  const run_result r = run(base_pipe(), a);
  EXPECT_TRUE(r.impossible);
  EXPECT_EQ(r.o.vratio_prefetch_y, 0);
  EXPECT_EQ(r.o.destination_lines_for_prefetch, 0);
}

TEST(Dml30Prefetch, row_bandwidth_and_an_impossible_schedule) {
  // No VM and no DCC leave rows (10 - 2.5) / 2 us: 100 bytes in half a line.
  auto a = base_args();
  a.meta_row_byte = 100;
  const run_result ok = run(base_pipe(), a);
  EXPECT_FALSE(ok.impossible);
  EXPECT_FLOAT_EQ(ok.o.prefetch_vmrow_bw, 20);
  a.vstartup = 2;
  const run_result r = run(base_pipe(), a);
  EXPECT_TRUE(r.impossible);
  EXPECT_EQ(r.o.prefetch_vmrow_bw, 0);
}

TEST(Dml30Prefetch, dynamic_metadata_and_its_fetch_through_vm) {
  const struct {
    const char* what;
    bool dcn31, gpuvm, hostvm, dm_vm;
    uint32_t vstartup, lines_before;
    double tdmdl, tdmdl_vm;
    bool not_enough;
  } cases[] = {
      // 300 us vs 2.94 + 15 + 1 + 10 + 20
      {"fits", false, false, false, false, 30, 2, 15, 0, false},
      {"too short", false, false, false, false, 4, 2, 15, 0, true},
      // half a 45-line blank: 2.94 + 15 + 1 + 10 + 225 = 253.94
      {"blank 25", false, false, false, false, 25, 0, 15, 0, true},
      {"blank 26", false, false, false, false, 26, 0, 15, 0, false},
      // through VM with 4 levels: walk 10 + 5 x 3 = 25
      {"through vm", false, true, false, true, 30, 2, 35, 30, false},
      // host VM: 2 trips: walk 10 + 5 x (4 x 3 - 1) = 65
      {"through host vm", false, true, true, true, 30, 2, 75, 70, false},
      // DCN 3.0 needs GPU VM for the VM path; DCN 3.1 does not test it
      {"vm path without gpuvm", false, false, false, true, 30, 2, 15, 0, false},
      {"dcn31 vm path without gpuvm", true, false, false, true, 30, 2, 35, 0, false},
  };
  for (const auto& c : cases) {
    auto a = base_args();
    a.dynamic_metadata_enable = true;
    a.dynamic_metadata_transmitted_bytes = 1600;
    a.dynamic_metadata_lines_before_active_required = c.lines_before;
    a.dynamic_metadata_vm_enabled = c.dm_vm;
    a.gpuvm_enable = c.gpuvm;
    a.hostvm_enable = c.hostvm;
    a.hostvm_max_non_cached_page_table_levels = 2;
    a.gpuvm_page_table_levels = 4;
    a.vstartup = c.vstartup;
    const run_result r = run(base_pipe(), a, c.dcn31);
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(r.o.tdmdl, c.tdmdl);
    EXPECT_DOUBLE_EQ(r.o.tdmdl_vm, c.tdmdl_vm);
    EXPECT_EQ(r.o.not_enough_time_for_dynamic_metadata, c.not_enough);
  }
}

TEST(Dml30Prefetch, dcn31_one_to_one_bandwidth_is_at_least_the_pixel_rate) {
  const struct {
    const char* what;
    int32_t format;
    int32_t bpp_y, bpp_c;
    uint32_t ub_y, ub_c;
    double lines_c;
    double lines, bw;
  } cases[] = {
      // 12 lines of 64 pixels: 3072 bytes; 4 x 100 MHz = 400 beats 25.6: lines
      // ceil(4 x max(0.768, 3)) / 4 = 3, bandwidth 3072 / 30
      {"narrow swath", orv::DML_SRC_444_32, 4, 0, 64, 0, 0, 0.25 + 1 + 3, 3072 / 30.0},
      // 4:2:0 counts a quarter of the chroma bytes: 1 + 2 / 4 = 1 x 100 MHz:
      // 7200 bytes take ceil(4 x 7.2) / 4 = 7.25 lines
      {"420 rate", orv::DML_SRC_420_8, 1, 2, 400, 200, 6, 0.25 + 1 + 7.25, 7200 / 72.5},
      // a two-plane format that is not 4:2:0 counts all of it: 3 x 100 MHz
      {"422 rate", orv::DML_SRC_422_8, 1, 2, 400, 200, 6, 0.25 + 1 + 3, 7200 / 30.0},
  };
  for (const auto& c : cases) {
    auto p = base_pipe();
    p.SourcePixelFormat = c.format;
    p.BytePerPixelY = c.bpp_y;
    p.BytePerPixelC = c.bpp_c;
    auto a = base_args();
    a.swath_width_ub_y = c.ub_y;
    a.swath_width_ub_c = c.ub_c;
    a.prefetch_source_lines_c = c.lines_c;
    a.vinit_pre_fill_c = 1;
    // the DCN 3.0 bytes per pixel are not read
    a.bytes_per_pixel_y = 99;
    a.bytes_per_pixel_c = 99;
    const run_result r = run(p, a, true);
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(r.impossible);
    EXPECT_DOUBLE_EQ(r.o.destination_lines_for_prefetch, c.lines);
    EXPECT_DOUBLE_EQ(r.o.prefetch_bandwidth, c.bw);
  }
}

}  // namespace dml30prefetch
