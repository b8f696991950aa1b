// The DCN 2.1 timing model of one pipe: the prefetch schedule on a plane
// whose schedule is worked out by hand, its failure paths, the immediate-
// flip schedule and the watermark and DRAM clock-change model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"

namespace dml21s {

using orv::display_mode_lib;

double f(double x) { return static_cast<float>(x); }

// 100 MHz pixels, 1000-pixel lines (10 us), 200 MHz DPP and display
// clocks, no delays, no page tables or DCC: X and Y after the scaler are 0,
// VUPDATE offset 250, width (0.14 + 0.06) x 100 = 20, VREADY 75, Tsetup
// 3.45 us.  Luma: 10 prefetch lines of a 64-pixel, 4-byte swath rounded to
// 80 pixels; one-to-one lines 0.25 + 2 x 0.5 + 10 + 0.75 = 12, fewer than
// the 19.75 VSTARTUP 20 leaves.
struct prefetch_rig {
  orv::dml21_pipe pipe{};
  orv::dml21_prefetch_in in{};
  orv::dml21_prefetch_out out{};
  prefetch_rig() {
    pipe.dppclk_mhz = 200;
    pipe.dispclk_mhz = 200;
    pipe.pixel_clock_mhz = 100;
    pipe.dcfclk_deep_sleep_mhz = 100;
    pipe.dpp_per_plane = 1;
    pipe.block_width_256_bytes_y = 16;
    pipe.block_height_256_bytes_y = 8;
    pipe.vblank = 45;
    pipe.htotal = 1000;
    in.percent_pixel_and_vm = 100;
    in.percent_vm_only = 100;
    in.vstartup = 20;
    in.max_vstartup = 30;
    in.urgent_latency = 5;
    in.urgent_extra_latency = 10;
    in.prefetch_source_lines_y = 10;
    in.swath_width_y = 64;
    in.bytes_per_pixel_det_y = 4;
    in.vinit_pre_fill_y = 5;
    in.max_num_swath_y = 2;
    in.swath_height_y = 8;
  }
  bool run() { return orv::dml21_calculate_prefetch_schedule(pipe, in, &out); }
};

TEST(Dml21Prefetch, a_plane_without_page_tables_worked_out_by_hand) {
  prefetch_rig r;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.dst_x_after_scaler, 0.0);
  EXPECT_EQ(r.out.dst_y_after_scaler, 0.0);
  EXPECT_EQ(r.out.vupdate_offset_pix, 250u);
  EXPECT_NEAR(r.out.vupdate_width_pix, 20, 1e-9);
  EXPECT_EQ(r.out.vready_offset_pix, 75.0);
  EXPECT_EQ(r.out.tno_bw, 10.0);
  EXPECT_EQ(r.out.swath_width_y_ub, 80u);
  EXPECT_EQ(r.out.swath_width_c_ub, 0u);
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 12.0);
  {
    // 65 pixels round to the block edge past 64: ceil(64, 16) + 16 = 80.
    prefetch_rig w;
    w.in.swath_width_y = 65;
    w.run();
    EXPECT_EQ(w.out.swath_width_y_ub, 80u);
  }
  // 3200 pixel bytes over 12 lines less Tno_bw and two urgent latencies:
  // the pixel-first bandwidth 3200 / 100.
  EXPECT_EQ(r.out.prefetch_bandwidth, 32.0);
  EXPECT_EQ(r.out.destination_lines_to_request_vm_in_vblank, 0.25);
  EXPECT_EQ(r.out.destination_lines_to_request_row_in_vblank, 0.5);
  // Prefill 5 on 8-line swaths: h = 1, 2 x 8 / 11.
  EXPECT_EQ(r.out.vratio_prefetch_y, f(16.0 / 11));
  EXPECT_EQ(r.out.vratio_prefetch_c, 1.0);
  EXPECT_DOUBLE_EQ(r.out.required_prefetch_pix_data_bw_luma, 80 * (10.0 / 12) * 4 / 10);
  EXPECT_EQ(r.out.required_prefetch_pix_data_bw_chroma, 0.0);
  EXPECT_EQ(r.out.prefetch_vmrow_bw, 0.0);

  // At the largest VSTARTUP the bandwidth with every byte is kept unless it
  // exceeds four times the one-to-one rate; here it does not.
  r.in.max_vstartup = 20;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.prefetch_bandwidth, 32.0);
}

TEST(Dml21Prefetch, positions_after_the_scaler) {
  prefetch_rig r;
  r.pipe.scaler_enabled = true;
  r.pipe.number_of_cursors = 1;
  r.pipe.dpp_per_plane = 2;
  r.in.dppclk_delay_subtotal = 10;
  r.in.dppclk_delay_scl = 5;
  r.in.dppclk_delay_scl_lb_only = 100;
  r.in.dppclk_delay_cnvc_formatter = 3;
  r.in.dppclk_delay_cnvc_cursor = 2;
  r.in.dispclk_delay_subtotal = 30;
  r.in.scaler_recout_width = 100;
  r.in.dsc_delay = 7;
  // 7 + 100 x 30 / 200 + 20 x 100 / 200 + 100 (second DPP).
  r.run();
  EXPECT_EQ(r.out.dst_x_after_scaler, 7 + 15 + 10 + 100.0);
  EXPECT_EQ(r.out.dst_y_after_scaler, 0.0);
  // 4:2:0 output starts a line later; a position past the line wraps.
  r.in.output_format = orv::DML_OUTPUT_420;
  r.in.dsc_delay = 1100;
  r.run();
  EXPECT_EQ(r.out.dst_y_after_scaler, 2.0);
  EXPECT_EQ(r.out.dst_x_after_scaler, 1100 + 125 - 1000.0);
  // Interlaced without the OPP unit also starts a line later.
  r.in.output_format = orv::DML_OUTPUT_444;
  r.in.dsc_delay = 0;
  r.pipe.interlace = 1;
  r.run();
  EXPECT_EQ(r.out.dst_y_after_scaler, 1.0);
  r.in.progressive_to_interlace_unit_in_opp = true;
  r.run();
  EXPECT_EQ(r.out.dst_y_after_scaler, 0.0);
}

TEST(Dml21Prefetch, a_zero_clock_fails_at_once_and_writes_nothing) {
  for (int which = 0; which < 2; ++which) {
    prefetch_rig r;
    if (which == 0) r.pipe.dppclk_mhz = 0;
    if (which == 1) r.pipe.dispclk_mhz = 0;
    std::memset(&r.out, 0x5a, sizeof r.out);
    orv::dml21_prefetch_out before;
    std::memcpy(&before, &r.out, sizeof before);
    EXPECT_TRUE(r.run());
    EXPECT_EQ(std::memcmp(&before, &r.out, sizeof before), 0) << which;
  }
}

TEST(Dml21Prefetch, too_few_lines_fail_with_every_prefetch_output_zero) {
  prefetch_rig r;
  // VSTARTUP 1 leaves floor(4 x (1 - 0.345 + 0.125)) / 4 = 0.75 lines.
  r.in.vstartup = 1;
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 0.0);
  EXPECT_EQ(r.out.prefetch_bandwidth, 0.0);
  EXPECT_EQ(r.out.destination_lines_to_request_vm_in_vblank, 0.0);
  EXPECT_EQ(r.out.destination_lines_to_request_row_in_vblank, 0.0);
  EXPECT_EQ(r.out.vratio_prefetch_y, 0.0);
  EXPECT_EQ(r.out.vratio_prefetch_c, 0.0);
  EXPECT_EQ(r.out.required_prefetch_pix_data_bw_luma, 0.0);
  // The positions and VUPDATE values are still reported.
  EXPECT_EQ(r.out.vupdate_offset_pix, 250u);

  // A luma prefill whose lines reach the prefetch lines: h = (27 - 3) / 2
  // = 12, all 12 lines; h = (40 - 3) / 2 = 18.5.
  prefetch_rig q;
  q.in.vinit_pre_fill_y = 27;
  EXPECT_TRUE(q.run());
  EXPECT_EQ(q.out.vratio_prefetch_y, 0.0);
  prefetch_rig p;
  p.in.vinit_pre_fill_y = 40;
  EXPECT_TRUE(p.run());
  EXPECT_EQ(p.out.vratio_prefetch_y, 0.0);
  EXPECT_EQ(p.out.destination_lines_for_prefetch, 0.0);
}

TEST(Dml21Prefetch, destination_lines_are_capped_at_63_75) {
  prefetch_rig r;
  r.in.prefetch_source_lines_y = 300;
  r.in.vstartup = 100;
  r.in.max_vstartup = 100;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 63.75);
  EXPECT_EQ(r.out.vratio_prefetch_y, f(300 / 63.75));
}

TEST(Dml21Prefetch, chroma_ratio_uses_the_swaths_whatever_its_prefill) {
  prefetch_rig r;
  r.pipe.block_width_256_bytes_c = 8;
  r.in.prefetch_source_lines_c = 5;
  r.in.bytes_per_pixel_det_c = 2;
  r.in.vinit_pre_fill_c = 2;
  r.in.max_num_swath_c = 2;
  r.in.swath_height_c = 8;
  r.in.vinit_pre_fill_y = 2;
  r.in.swath_width_y = 66;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 12.0);
  // 33 chroma pixels: ceil(32, 8) + 8; luma ceil(65, 16) + 16.
  EXPECT_EQ(r.out.swath_width_c_ub, 40u);
  EXPECT_EQ(r.out.swath_width_y_ub, 96u);
  // Chroma: h = (2 - 3) / 2 = -0.5: 2 x 8 / 12.5.  Luma with the same
  // prefill keeps the plain ratio max(10 / 12, 1).
  EXPECT_EQ(r.out.vratio_prefetch_c, f(16 / 12.5));
  EXPECT_EQ(r.out.vratio_prefetch_y, 1.0);
  // A chroma prefill of 27: h = 12, the whole 12 lines: no schedule.
  r.in.vinit_pre_fill_c = 27;
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.out.vratio_prefetch_c, 0.0);
}

TEST(Dml21Prefetch, dynamic_metadata_that_lacks_time_reports_the_vstartup_it_needs) {
  prefetch_rig r;
  r.in.dynamic_metadata_enable = true;
  r.in.dynamic_metadata_lines_before_active_required = 100;
  // 3.45 + 10 + 10 + 100 lines of 10 us: 102.345 lines.
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.out.vstartup_required_when_not_enough_time_for_dynamic_metadata, 102u);
  // -1: half the 45-line blank.
  r.in.dynamic_metadata_lines_before_active_required = -1;
  EXPECT_TRUE(r.run());
  EXPECT_EQ(r.out.vstartup_required_when_not_enough_time_for_dynamic_metadata, 24u);
  // Enough VSTARTUP: 0 and the schedule stands, later by Tdm = 10 us.
  r.in.vstartup = 30;
  r.in.max_vstartup = 40;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.vstartup_required_when_not_enough_time_for_dynamic_metadata, 0u);
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 12.0);
  r.in.vstartup = 14;
  r.in.dynamic_metadata_lines_before_active_required = 0;
  // floor(4 x (14 - 1 - 0.345 + 0.125)) / 4 = 12.75 > 12: still 12;
  // VSTARTUP 13: 11.75.
  r.run();
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 12.0);
  r.in.vstartup = 13;
  r.run();
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 11.75);
}

TEST(Dml21Prefetch, no_bandwidth_time_by_page_table_depth) {
  prefetch_rig r;
  r.in.dcc_enable = true;
  r.run();
  EXPECT_EQ(r.out.tno_bw, 2.5);
  r.in.gpuvm_enable = true;
  r.in.gpuvm_page_table_levels = 2;
  r.run();
  EXPECT_EQ(r.out.tno_bw, 0.0);
  // ((4 - 2) x (2 + 1) - 1) x 5 + 10, with the full host-VM level count.
  r.in.gpuvm_page_table_levels = 4;
  r.in.hostvm = {true, 2, 1};
  r.run();
  EXPECT_EQ(r.out.tno_bw, 35.0);
  r.in.gpuvm_page_table_levels = 3;
  r.run();
  EXPECT_EQ(r.out.tno_bw, 20.0);
}

TEST(Dml21Prefetch, dcc_rows_without_page_tables) {
  prefetch_rig r;
  r.in.dcc_enable = true;
  r.in.meta_row_byte = 1000;
  r.in.vstartup = 40;
  r.in.max_vstartup = 50;
  // Tno_bw 2.5; Tvm 2.5 us -> 0.25 line; Tr0 = max(1000 / 32, 5, 7.5) =
  // 31.25 -> 3.25 lines; 0.25 + 6.5 + 10 + 0.75 = 17.5 lines.  Ttrips =
  // 10 - 5 = 5 exceeds Tno_bw: the rows-first bandwidth (2000 + 3200) /
  // (175 - 5).
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 17.5);
  const double bw3 = 5200 / 170.0;
  EXPECT_EQ(r.out.prefetch_bandwidth, bw3);
  EXPECT_EQ(r.out.destination_lines_to_request_vm_in_vblank, 0.25);
  // Rows: 1000 / bw3 = 32.69 us -> 3.5 lines; 10 pixel lines in 10.25.
  EXPECT_EQ(r.out.destination_lines_to_request_row_in_vblank, 3.5);
  EXPECT_EQ(r.out.vratio_prefetch_y, f(16 / 9.25));
  EXPECT_EQ(r.out.prefetch_vmrow_bw, f(1000 / 35.0));
  // Ttrips 2.5 equal to Tno_bw: the bandwidth with every byte.
  r.in.urgent_extra_latency = 7.5;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.prefetch_bandwidth, 5200 / 172.5);
}

TEST(Dml21Prefetch, page_tables_and_rows_take_their_own_lines) {
  prefetch_rig r;
  r.in.gpuvm_enable = true;
  r.in.gpuvm_page_table_levels = 1;
  // Host-VM levels without host-VM change nothing.
  r.in.hostvm = {false, 4, 1};
  r.in.percent_vm_only = 50;
  r.in.pde_and_meta_pte_bytes_frame = 1000;
  r.in.pixel_pte_bytes_per_row = 500;
  // Tno_bw 0; Ttrips = 10 + (1 - 1) x 5 = 10.  One-to-one rate 32:
  // Tvm = max(1000 / 32, 10, 2.5) = 31.25 -> 3.25 lines; Tr0 = max(500 /
  // 32, 5, max(10 - 31.25, 2.5)) = 15.625 -> 1.75 lines; 3.25 + 3.5 + 10 +
  // 0.75 = 17.5 against floor(4 x (40 - 0.22)) / 4 = 39.75.
  r.in.vstartup = 40;
  r.in.max_vstartup = 50;
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.out.destination_lines_for_prefetch, 17.5);
  // Enough time for VM and rows at the rate that carries every byte.
  const double bw1 = (1000 + 1000 + 3200) / 175.0;
  EXPECT_EQ(r.out.prefetch_bandwidth, bw1);
  // VM: 1000 / bw1 = 33.65 us -> 3.5 lines; rows 16.83 us -> 1.75 lines.
  EXPECT_EQ(r.out.destination_lines_to_request_vm_in_vblank, 3.5);
  EXPECT_EQ(r.out.destination_lines_to_request_row_in_vblank, 1.75);
  // 10 lines of pixels in 17.5 - 7: max(10 / 10.5, 16 / 9.5).
  EXPECT_EQ(r.out.vratio_prefetch_y, f(16 / 9.5));
  EXPECT_GT(r.out.prefetch_vmrow_bw, 0.0);
  EXPECT_EQ(r.out.prefetch_vmrow_bw,
            f(std::max(1000 / (r.out.destination_lines_to_request_vm_in_vblank * 10),
                       500 / (r.out.destination_lines_to_request_row_in_vblank * 10))));
}

TEST(Dml21Flip, dcc_rows_only) {
  double vm_lines = -1, row_lines = -1, bw = -1;
  bool ok = false;
  // 1000 meta bytes at 1000 x 100 / 1000 = 100 bytes/us: 10 us, one line.
  orv::dml21_calculate_flip_schedule(false, 1, 100, 100, 10, 5, 0, 0, false, 0, 1000, 0, 100, 1000,
                                     orv::DML_SRC_444_32, 10, 1, 2, true, 0, 8, 0, 0, &vm_lines,
                                     &row_lines, &bw, &ok);
  EXPECT_EQ(vm_lines, 0.0);
  EXPECT_EQ(row_lines, 1.0);
  EXPECT_EQ(bw, 100.0);
  EXPECT_TRUE(ok);  // 2 x 10 <= 8 x 10
  orv::dml21_calculate_flip_schedule(false, 1, 100, 100, 10, 5, 0, 0, false, 0, 1000, 0, 100, 1000,
                                     orv::DML_SRC_444_32, 10, 1, 2, true, 0, 1, 0, 0, &vm_lines,
                                     &row_lines, &bw, &ok);
  EXPECT_FALSE(ok);  // 20 > 10
}

TEST(Dml21Flip, page_tables_and_the_minimum_row_time) {
  double vm_lines, row_lines, bw;
  bool ok;
  auto run = [&](int32_t format, uint32_t pte_h, uint32_t pte_h_c, double extra) {
    orv::dml21_calculate_flip_schedule(false, 1, 100, 100, extra, 5, 0, 0, true, 1000, 0, 500,
                                       150, 1500, format, 10, 1, 2, false, pte_h, 0, pte_h_c, 0,
                                       &vm_lines, &row_lines, &bw, &ok);
  };
  // Flip bandwidth 1500 x 150 / 1500 = 150.  VM: max(1000 / 150 + 2, 10,
  // 2.5) = 10 us, 1 line; rows: max(500 / 150, 5, 2.5) = 5 us, 0.5 line.
  run(orv::DML_SRC_444_32, 8, 0, 10);
  EXPECT_EQ(vm_lines, 1.0);
  EXPECT_EQ(row_lines, 0.5);
  EXPECT_EQ(bw, 100.0);
  EXPECT_TRUE(ok);
  run(orv::DML_SRC_444_32, 1, 0, 10);
  EXPECT_FALSE(ok);
  // 250 PTE bytes: flip bandwidth 125, rows 5 us for 250 bytes (50) under
  // the page tables' 100.
  orv::dml21_calculate_flip_schedule(false, 1, 100, 100, 10, 5, 0, 0, true, 1000, 0, 250, 150,
                                     1500, orv::DML_SRC_444_32, 10, 1, 2, false, 8, 0, 0, 0,
                                     &vm_lines, &row_lines, &bw, &ok);
  EXPECT_EQ(vm_lines, 1.0);
  EXPECT_EQ(row_lines, 0.5);
  EXPECT_EQ(bw, 100.0);
  // Two-plane: the chroma row of 1 line counts at half the ratio: 20 us,
  // exactly the 10 + 2 x 5 the flip needs.
  run(orv::DML_SRC_420_8, 8, 1, 10);
  EXPECT_TRUE(ok);
  run(orv::DML_SRC_420_8, 8, 0, 10);
  EXPECT_FALSE(ok);
  // 32 lines for page tables are too many.
  run(orv::DML_SRC_444_32, 1000, 0, 310);
  EXPECT_EQ(vm_lines, 31.0);
  EXPECT_TRUE(ok);
  run(orv::DML_SRC_444_32, 1000, 0, 320);
  EXPECT_EQ(vm_lines, 32.0);
  EXPECT_FALSE(ok);
}

TEST(Dml21Flip, a_plane_with_nothing_to_fetch_needs_no_flip_bandwidth) {
  double vm_lines, row_lines, bw = -1;
  bool ok;
  orv::dml21_calculate_flip_schedule(false, 1, 100, 100, 10, 5, 0, 0, false, 0, 0, 0, 100, 0,
                                     orv::DML_SRC_444_32, 10, 1, 2, false, 0, 0, 0, 0, &vm_lines,
                                     &row_lines, &bw, &ok);
  EXPECT_EQ(bw, 0.0);
  EXPECT_EQ(vm_lines, 0.0);
  EXPECT_EQ(row_lines, 0.0);
}

// Up to three planes for the watermark model.
struct wm_rig {
  std::unique_ptr<display_mode_lib> lib;
  uint32_t dpp[3] = {1, 1, 1};
  bool dcc[3] = {};
  uint32_t sh_y[3] = {8, 8, 8};
  double rbw_y[3] = {1000, 1000, 1000};
  uint32_t sh_c[3] = {};
  double rbw_c[3] = {};
  uint32_t lb_bpp[3] = {24, 24, 24};
  double sw[3] = {1920, 1920, 1920};
  double hratio[3] = {1, 1, 1};
  uint32_t vtaps[3] = {1, 1, 1};
  uint32_t vtaps_c[3] = {1, 1, 1};
  double vratio[3] = {1, 1, 1};
  uint32_t htotal[3] = {2200, 2200, 2200};
  double pclk[3] = {148.5, 148.5, 148.5};
  uint32_t bt[3] = {0, 1, 2};
  double bpp_y[3] = {4, 4, 4};
  double bpp_c[3] = {};
  bool wb[3] = {};
  int32_t wb_format[3] = {};
  double wb_w[3] = {};
  double wb_h[3] = {};
  double wb_src_h[3] = {};
  orv::dml21_watermark_in in{};
  orv::dml21_watermark_out out{};
  wm_rig() : lib(std::make_unique<display_mode_lib>()) {
    std::memset(lib.get(), 0, sizeof *lib);
    in.num_planes = 1;
    in.max_line_buffer_lines = 12;
    in.line_buffer_size = 789504;
    in.dpp_output_buffer_pixels = 2560;
    in.det_buffer_size_kbytes = 164;
    in.writeback_interface_luma_buffer_size = 12288;
    in.writeback_interface_chroma_buffer_size = 8192;
    in.urgent_latency = 4;
    in.urgent_extra_latency = 10;
    in.writeback_latency = 12;
    in.writeback_chunk_size_kbytes = 2;
    in.socclk = 512;
    in.dram_clock_change_latency = 400;
    in.sr_exit_time = 8;
    in.sr_enter_plus_exit_time = 10;
    in.dcfclk_deep_sleep = 100;
    in.dpp_per_plane = dpp;
    in.dcc_enable = dcc;
    in.swath_height_y = sh_y;
    in.read_bandwidth_luma = rbw_y;
    in.swath_height_c = sh_c;
    in.read_bandwidth_chroma = rbw_c;
    in.lb_bit_per_pixel = lb_bpp;
    in.swath_width_y = sw;
    in.hratio = hratio;
    in.vtaps = vtaps;
    in.vtaps_chroma = vtaps_c;
    in.vratio = vratio;
    in.htotal = htotal;
    in.pixel_clock = pclk;
    in.blending_and_timing = bt;
    in.bytes_per_pixel_det_y = bpp_y;
    in.bytes_per_pixel_det_c = bpp_c;
    in.writeback_enable = wb;
    in.writeback_pixel_format = wb_format;
    in.writeback_destination_width = wb_w;
    in.writeback_destination_height = wb_h;
    in.writeback_source_height = wb_src_h;
  }
  void run() { orv::dml21_calculate_watermarks_and_dram_change_support(lib.get(), in, &out); }
};

TEST(Dml21Watermarks, one_plane_margin_and_dram_clock_change) {
  wm_rig r;
  r.run();
  EXPECT_EQ(r.out.urgent_watermark, 14.0);
  EXPECT_EQ(r.out.dram_clock_change_watermark, 414.0);
  EXPECT_EQ(r.out.writeback_urgent_watermark, 12.0);
  EXPECT_EQ(r.out.writeback_dram_clock_change_watermark, 412.0);
  EXPECT_DOUBLE_EQ(r.out.stutter_exit_watermark, 18.1);
  // Line buffer 789504 / 24 / 1920 = 17 lines, 12 kept; one output-buffer
  // line; DET 167936 / 4 / 1920 = 21.9 lines, 16 in whole swaths.
  const double lt = 2200 / 148.5;
  const auto& v = r.lib->vba;
  EXPECT_EQ(v.LBLinesLumaPerPlane[0], 12);
  EXPECT_EQ(v.LinesInDETYRoundedDownToSwath[0], 16.0);
  EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], 29 * lt - 414, 1e-4);
  EXPECT_NEAR(v.MinActiveDRAMClockChangeMargin, 29 * lt - 414, 1e-4);
  EXPECT_NEAR(r.out.min_active_dram_clock_change_latency_supported, 29 * lt - 14, 1e-4);
  EXPECT_EQ(v.NumberOfTimingMasters, 1u);
  EXPECT_EQ(v.TotalActiveDPP, 1u);
  EXPECT_EQ(v.TotalDataReadBandwidth, 1000.0);
  EXPECT_EQ(r.out.dram_clock_change_support, 1u);
  // Stutter: the swath-critical time, (8 - (21.87 - 16)) lines, is longer
  // than the 20.1 us of self-refresh and latency.
  const double lines = 167936 / 4.0 / 1920;
  EXPECT_DOUBLE_EQ(v.LinesInDETY[0], lines);
  EXPECT_EQ(r.out.stutter_enter_plus_exit_watermark, f(lt * (8 - (lines - 16))));

  // Any prefetch mode but 0 rules DRAM clock changes out.
  r.in.prefetch_mode = 1;
  r.run();
  EXPECT_EQ(r.out.dram_clock_change_support, 3u);
  // A negative margin on the only timing master still allows the change
  // in the vertical blank.
  r.in.prefetch_mode = 0;
  r.in.dram_clock_change_latency = 500;
  r.run();
  EXPECT_LT(r.lib->vba.MinActiveDRAMClockChangeMargin, 0.0);
  EXPECT_EQ(r.out.dram_clock_change_support, 2u);
}

TEST(Dml21Watermarks, vertical_blank_change_between_several_timings) {
  wm_rig r;
  r.in.num_planes = 2;
  r.in.dram_clock_change_latency = 500;
  // Two timings, both short of the latency: no second margin above 0.
  r.run();
  EXPECT_EQ(r.lib->vba.NumberOfTimingMasters, 2u);
  EXPECT_EQ(r.out.dram_clock_change_support, 3u);
  r.lib->vba.SynchronizedVBlank = true;
  r.run();
  EXPECT_EQ(r.out.dram_clock_change_support, 2u);
  // The second plane on the first timing: one timing master.
  r.lib->vba.SynchronizedVBlank = false;
  r.bt[1] = 0;
  r.run();
  EXPECT_EQ(r.lib->vba.NumberOfTimingMasters, 1u);
  EXPECT_EQ(r.out.dram_clock_change_support, 2u);
  // A second timing with a positive margin allows the blank change: plane
  // 1 at a quarter of the pixel rate hides four times as long.
  r.bt[1] = 1;
  r.pclk[1] = 148.5 / 4;
  r.run();
  EXPECT_GT(r.lib->vba.MinActiveDRAMClockChangeMarginSecond, 0.0);
  EXPECT_EQ(r.out.dram_clock_change_support, 2u);
  // Two planes: each margin loses (8 x (1 - 1/2)) lines.
  const double lt = 2200 / 148.5;
  EXPECT_NEAR(r.lib->vba.ActiveDRAMClockChangeLatencyMargin[0], 29 * lt - 514 - 4 * lt, 1e-4);
}

// 1-us lines, 12 line-buffer lines, 16 DET lines and one output line:
// 29 us of hiding against a 25-us watermark.
void short_lines(wm_rig& r, uint32_t n) {
  r.in.num_planes = n;
  r.in.dram_clock_change_latency = 11;
  for (uint32_t k = 0; k < n; ++k) {
    r.htotal[k] = 100;
    r.pclk[k] = 100;
  }
}

TEST(Dml21Watermarks, a_second_margin_of_exactly_zero_rules_the_blank_out) {
  wm_rig r;
  short_lines(r, 2);
  // Plane 0 at ratio 2: 1 + 6 + 8 - 25 - 2 = -12; plane 1: 29 - 25 - 4 = 0.
  r.vratio[0] = 2;
  r.run();
  EXPECT_EQ(r.lib->vba.ActiveDRAMClockChangeLatencyMargin[0], -12.0);
  EXPECT_EQ(r.lib->vba.ActiveDRAMClockChangeLatencyMargin[1], 0.0);
  EXPECT_EQ(r.lib->vba.MinActiveDRAMClockChangeMarginSecond, 0.0);
  EXPECT_EQ(r.out.dram_clock_change_support, 3u);
}

TEST(Dml21Watermarks, the_minimum_on_a_blended_plane_excludes_its_timing) {
  wm_rig r;
  short_lines(r, 3);
  // Three planes lose 8 x 2/3 lines each.  Plane 1 (on plane 0's timing,
  // ratio 2) has the minimum; plane 2 with 2-us lines is the second.
  r.bt[1] = 0;
  r.vratio[1] = 2;
  r.htotal[2] = 200;
  r.run();
  const auto& v = r.lib->vba;
  EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[0], 4 - 16 / 3.0, 1e-12);
  EXPECT_NEAR(v.ActiveDRAMClockChangeLatencyMargin[1], 15 - 25 - 8 / 3.0, 1e-12);
  EXPECT_NEAR(v.MinActiveDRAMClockChangeMarginSecond, 58 - 25 - 32 / 3.0, 1e-12);
  EXPECT_EQ(v.NumberOfTimingMasters, 2u);
  EXPECT_EQ(r.out.dram_clock_change_support, 2u);
}

TEST(Dml21Watermarks, writeback_chunks_count_from_two_writebacks) {
  wm_rig r;
  r.in.num_planes = 2;
  r.wb[0] = true;
  r.wb_w[0] = r.wb_h[0] = r.wb_src_h[0] = 1;
  r.run();
  EXPECT_EQ(r.out.writeback_urgent_watermark, 12.0);
  r.wb[1] = true;
  r.wb_w[1] = r.wb_h[1] = r.wb_src_h[1] = 1;
  r.run();
  EXPECT_EQ(r.lib->vba.TotalActiveWriteback, 2u);
  EXPECT_EQ(r.out.writeback_urgent_watermark, 12 + 2048 / 32 / 512.0);
  EXPECT_EQ(r.out.writeback_dram_clock_change_watermark, 412 + 2048 / 32 / 512.0);
}

TEST(Dml21Watermarks, the_last_plane_within_the_first_full_det_time_sets_the_stutter_swath) {
  wm_rig r;
  r.in.num_planes = 3;
  r.in.det_buffer_size_kbytes = 64;
  r.in.sr_enter_plus_exit_time = 0;
  r.in.urgent_extra_latency = 0;
  r.in.dcfclk_deep_sleep = 1e12;
  for (int k = 0; k < 3; ++k) {
    r.sh_y[k] = 1;
    r.bpp_y[k] = 1;
    r.sw[k] = 1024;
    r.htotal[k] = 100;
    r.pclk[k] = 100;
  }
  // 64 lines of 1 us: 5, 3 and 4 us of buffering; plane 2 comes last.
  r.vratio[0] = 12.8;
  r.vratio[1] = 64 / 3.0;
  r.vratio[2] = 16;
  r.run();
  EXPECT_NEAR(r.lib->vba.FullDETBufferingTimeY[0], 5, 1e-9);
  EXPECT_EQ(r.out.stutter_enter_plus_exit_watermark, 1 / 16.0);
}

TEST(Dml21Watermarks, no_planes) {
  wm_rig r;
  r.in.num_planes = 0;
  r.run();
  EXPECT_EQ(r.lib->vba.MinActiveDRAMClockChangeMargin, 999999.0);
  EXPECT_EQ(r.out.min_active_dram_clock_change_latency_supported, 999999.0 + 400);
  EXPECT_EQ(r.out.dram_clock_change_support, 1u);
  EXPECT_EQ(r.lib->vba.TotalActiveDPP, 0u);
  r.in.prefetch_mode = 2;
  r.run();
  EXPECT_EQ(r.out.dram_clock_change_support, 3u);
}

}  // namespace dml21s
