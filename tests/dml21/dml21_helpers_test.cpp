// The DCN 2.1 calculation helpers on cases worked out by hand from their
// formulas: link bits per pixel, page-table and metadata sizing, deep-sleep
// DCFCLK, prefetch source lines, writeback delay, prefetch wait, urgent
// burst factors and the DSC pipeline delay.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"

namespace dml21h {

using orv::display_mode_lib;

std::unique_ptr<display_mode_lib> zeroed_lib() {
  auto lib = std::make_unique<display_mode_lib>();
  std::memset(lib.get(), 0, sizeof *lib);
  return lib;
}

double f(double x) { return static_cast<float>(x); }

struct bpp_case {
  bool dsc;
  int32_t output;
  int32_t format;
  double available;
  double desired;
  uint32_t bpc;
  uint32_t expected;
};

TEST(Dml21Helpers, trunc_to_valid_bpp_picks_the_first_fitting_rate) {
  const bpp_case cases[] = {
      // DSC 4:2:0 at 8 bpc: 1/16 steps, truncated (10.25 -> 10).
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 10.3, 0, 8, 10},
      // Desired 12 above the available 11.5.
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 11.5, 12, 8, 0},
      // Desired inside the range and below the available rate.
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 20, 10, 8, 10},
      // Below the minimum of the format (4:4:4: 8, native 4:2:2: 7).
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 7.9, 0, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_N422, 7.5, 0, 8, 7},
      // At or above the maximum (3 x 8 - 1/16) the maximum, truncated.
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 23.9375, 0, 8, 23},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 40, 0, 10, 29},
      // Desired above the maximum.
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 40, 24, 8, 0},
      // HDMI 4:2:2 compares available / 1.5: 30 -> 20.
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_S422, 30, 0, 8, 20},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_N422, 35.9, 0, 8, 20},
      // HDMI ignores DSC.
      {true, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_444, 35, 0, 8, 30},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_420, 14.9, 0, 8, 12},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_444, 17.9, 0, 8, 0},
      // DisplayPort without DSC: the lists without the HDMI 4:2:2 factor.
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_S422, 30, 0, 8, 24},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 17, 0, 8, 15},
      {false, orv::DML_OUTPUT_EDP, orv::DML_OUTPUT_444, 36, 0, 8, 36},
      // A desired rate that is listed, and one that is not.
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 36, 24, 8, 24},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 36, 27, 8, 0},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 23, 24, 8, 0},
  };
  for (const bpp_case& c : cases) {
    EXPECT_EQ(orv::dml21_trunc_to_valid_bpp(c.dsc, c.output, c.format, c.available, c.desired,
                                            c.bpc),
              c.expected)
        << c.dsc << " " << c.output << " " << c.format << " " << c.available << " " << c.desired;
  }
}

TEST(Dml21Helpers, t_wait_by_prefetch_mode) {
  EXPECT_EQ(orv::dml21_calculate_t_wait(0, 400, 4, 10), f(404));
  EXPECT_EQ(orv::dml21_calculate_t_wait(0, 1, 4, 10), f(10));
  EXPECT_EQ(orv::dml21_calculate_t_wait(1, 400, 4, 10), f(10));
  EXPECT_EQ(orv::dml21_calculate_t_wait(1, 400, 12, 10), f(12));
  EXPECT_EQ(orv::dml21_calculate_t_wait(2, 400, 4, 10), 4.0);
  EXPECT_EQ(orv::dml21_calculate_t_wait(7, 400, 4, 10), 4.0);
}

TEST(Dml21Helpers, prefetch_source_lines_with_and_without_the_partial_swath_margin) {
  auto lib = zeroed_lib();
  double prefill = -1;
  uint32_t swaths = 99;
  // Prefill floor((1 + 1 + 1) / 2) = 1 with swath height 8: one swath and
  // max(1, 7 mod 8) = 7 partial lines.
  EXPECT_EQ(orv::dml21_calculate_prefetch_source_lines(lib.get(), false, false, 1, 1, 8, &prefill,
                                                       &swaths),
            15.0);
  EXPECT_EQ(prefill, 1.0);
  EXPECT_EQ(swaths, 1u);
  // Prefill floor((2 + 6 + 1) / 2) = 4, swath height 2: ceil(3 / 2) + 1 = 3
  // swaths and max(1, 2 mod 2) = 1 partial line.
  EXPECT_EQ(orv::dml21_calculate_prefetch_source_lines(lib.get(), false, false, 2, 6, 2, &prefill,
                                                       &swaths),
            7.0);
  EXPECT_EQ(prefill, 4.0);
  EXPECT_EQ(swaths, 3u);
  // Interlaced without the OPP unit adds half the ratio: floor((2 + 6 + 1
  // + 1) / 2) = 5; with the unit the term is left out.
  orv::dml21_calculate_prefetch_source_lines(lib.get(), true, false, 2, 6, 2, &prefill, &swaths);
  EXPECT_EQ(prefill, 5.0);
  orv::dml21_calculate_prefetch_source_lines(lib.get(), true, true, 2, 6, 2, &prefill, &swaths);
  EXPECT_EQ(prefill, 4.0);

  lib->vba.SkipPartialSwathMargin = true;
  // Prefill 4, height 2: ceil(4 / 2) = 2 swaths, 3 mod 2 = 1 partial line.
  EXPECT_EQ(orv::dml21_calculate_prefetch_source_lines(lib.get(), false, false, 2, 6, 2, &prefill,
                                                       &swaths),
            5.0);
  EXPECT_EQ(swaths, 2u);
  // Prefill 1, height 8: ceil(1 / 8) = 1, R = 1 + 8 - 1 = 8, 8 mod 8 = 0.
  EXPECT_EQ(orv::dml21_calculate_prefetch_source_lines(lib.get(), false, false, 1, 1, 8, &prefill,
                                                       &swaths),
            8.0);
  // A part without swaths prefetches nothing.
  EXPECT_EQ(orv::dml21_calculate_prefetch_source_lines(lib.get(), false, false, 1, 1, 0, &prefill,
                                                       &swaths),
            0.0);
  EXPECT_EQ(swaths, 0u);
}

TEST(Dml21Helpers, writeback_delay_takes_chroma_only_for_formats_other_than_1) {
  // Luma: max(ceil(1) / 1, (ceil(1) + 4) x 1 + 4 x 1 x ceil(480)) = 1925.
  EXPECT_EQ(orv::dml21_calculate_writeback_delay(1, 4, 4, 1, 1, 8, 8, 1920), f(1925));
  // Chroma: r2 = 0.5, ceil to 1: (2 + 4) x 1 + 8 x 1 x 480 = 3846 wins.
  EXPECT_EQ(orv::dml21_calculate_writeback_delay(0, 4, 4, 1, 1, 8, 8, 1920), f(3846));
  // A downscale by 2 doubles the luma row count: (1 + 4) x 2 + 4 x 2 x 480.
  EXPECT_EQ(orv::dml21_calculate_writeback_delay(1, 4, 4, 1, 0.5, 8, 8, 1920), f(3850));
}

TEST(Dml21Helpers, dcfclk_deep_sleep_never_drops_below_8_mhz) {
  auto lib = zeroed_lib();
  double out = -1;
  orv::dml21_calculate_dcfclk_deep_sleep(lib.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, &out);
  EXPECT_EQ(out, 8.0);

  // Plane 0: tiny, 16 x 4 bytes at 1 MHz: far below 8. Plane 1: 1920
  // pixels of 4 bytes on one DPP at 148.5 MHz, unscaled: the line takes
  // 1920 / 148.5 us, so 1.1 x 1920 x 4 / 64 / that = 10.209375 MHz.
  // Plane 2: 4:2:0 8-bit, 1920 luma pixels, scaled down (vratio 2) so the
  // luma time is 1920 / 2 / 400 = 2.4 us; chroma 0.5 x 2 = 1 uses the
  // pixel clock: 960 / 0.5 / 300 = 6.4 us.  max(1.1 x 1920 / 32 / 2.4,
  // 1.1 x 960 x 2 / 32 / 6.4) = 27.5.
  const double bytes_y[3] = {4, 4, 1};
  const double bytes_c[3] = {0, 0, 2};
  const double vratio[3] = {1, 1, 2};
  const double width[3] = {16, 1920, 1920};
  const uint32_t dpps[3] = {1, 1, 1};
  const double hratio[3] = {1, 1, 1};
  const double pclk[3] = {1, 148.5, 300};
  const double pscl_y[3] = {2, 2, 2};
  const double pscl_c[3] = {2, 2, 2};
  const double dppclk[3] = {1, 148.5, 400};
  orv::dml21_calculate_dcfclk_deep_sleep(lib.get(), 1, bytes_y, bytes_c, vratio, width, dpps,
                                         hratio, pclk, pscl_y, pscl_c, dppclk, &out);
  EXPECT_EQ(out, 8.0);
  EXPECT_EQ(lib->vba.DCFCLKDeepSleepPerPlane[0], f(1.1 * 16 * 4 / 64 / 16.0));
  orv::dml21_calculate_dcfclk_deep_sleep(lib.get(), 2, bytes_y, bytes_c, vratio, width, dpps,
                                         hratio, pclk, pscl_y, pscl_c, dppclk, &out);
  EXPECT_NEAR(lib->vba.DCFCLKDeepSleepPerPlane[1], 1.1 * 4 / 64 * 148.5, 1e-5);
  EXPECT_NEAR(out, 10.209375, 1e-5);
  orv::dml21_calculate_dcfclk_deep_sleep(lib.get(), 3, bytes_y, bytes_c, vratio, width, dpps,
                                         hratio, pclk, pscl_y, pscl_c, dppclk, &out);
  const double luma = 1.1 * 1920 * 1 / 32 / (1920 / 2.0 / 400);
  const double chroma = 1.1 * 0.5 * 1920 * 2 / 32 / (0.5 * 1920 / 0.5 / 300);
  EXPECT_GT(luma, chroma);
  EXPECT_EQ(lib->vba.DCFCLKDeepSleepPerPlane[2], f(luma));
  EXPECT_NEAR(out, 27.5, 1e-4);

  // A 2-byte plane fetches at 1.1 x 2 / 64 of its pixel clock, less than
  // the pixel clock / 16 it then takes.
  const double two_bytes[1] = {2};
  const double fast_pclk[1] = {400};
  orv::dml21_calculate_dcfclk_deep_sleep(lib.get(), 1, two_bytes, bytes_c, vratio, width, dpps,
                                         hratio, fast_pclk, pscl_y, pscl_c, fast_pclk, &out);
  EXPECT_EQ(out, 25.0);
}

TEST(Dml21Helpers, row_bandwidth_adds_half_the_chroma_rows_for_two_plane_formats) {
  double meta = -1;
  double pte = -1;
  // Line time 10 us, ratio 2: luma 2 x 640 / (8 x 10) = 16; chroma half of
  // 2 x 320 / (4 x 10) = 8.
  orv::dml21_calculate_row_bandwidth(true, orv::DML_SRC_420_8, true, 2, 10, 640, 320, 8, 4, 1280,
                                     640, 16, 8, &meta, &pte);
  EXPECT_EQ(meta, 16 + 8.0);
  EXPECT_EQ(pte, 16 + 8.0);
  orv::dml21_calculate_row_bandwidth(true, orv::DML_SRC_444_32, true, 2, 10, 640, 320, 8, 4, 1280,
                                     640, 16, 8, &meta, &pte);
  EXPECT_EQ(meta, 16.0);
  EXPECT_EQ(pte, 16.0);
  orv::dml21_calculate_row_bandwidth(false, orv::DML_SRC_420_8, false, 2, 10, 640, 320, 8, 4,
                                     1280, 640, 16, 8, &meta, &pte);
  EXPECT_EQ(meta, 0.0);
  EXPECT_EQ(pte, 0.0);
}

struct vm_rig {
  std::unique_ptr<display_mode_lib> lib = zeroed_lib();
  orv::dml21_vm_row_out out{};
  uint32_t run(bool dcc, uint32_t bh, uint32_t bw, int32_t tiling, uint32_t bpp, int32_t scan,
               uint32_t vh, uint32_t sw, bool gpuvm, bool hostvm, uint32_t pte_buffer,
               uint32_t pitch, uint32_t meta_pitch) {
    return orv::dml21_calculate_vm_and_row_bytes(lib.get(), dcc, bh, bw, tiling, bpp, scan, vh, sw,
                                                 gpuvm, hostvm, 4, 2, 4096, pte_buffer, pitch,
                                                 meta_pitch, &out);
  }
};

TEST(Dml21Helpers, vm_and_row_bytes_of_a_linear_surface) {
  vm_rig r;
  r.lib->vba.GPUVMMaxPageTableLevels = 1;
  // Linear, 4 bytes, 1920 pitch: requests 8 x 4096 / 4 = 8192 pixels wide;
  // 168 x 8192 / 1920 = 716.8 rows -> 512, capped at 128; the row spans
  // 128 x 1920 pixels: 8192 x (1 + 30) wide, 31 requests of 64 bytes.
  EXPECT_EQ(r.run(false, 1, 64, 0, 4, 0, 1080, 1920, true, false, 168, 1920, 0), 0u);
  EXPECT_EQ(r.out.macro_tile_width, 64u);
  EXPECT_EQ(r.out.pixel_pte_req_width, 8192u);
  EXPECT_EQ(r.out.pixel_pte_req_height, 1u);
  EXPECT_EQ(r.out.pte_request_size, 64u);
  EXPECT_EQ(r.out.dpte_row_height, 128u);
  EXPECT_EQ(r.out.dpte_row_width_ub, 253952u);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 1984u);
  EXPECT_TRUE(r.out.pte_buffer_size_not_exceeded);
  EXPECT_EQ(r.out.vm_group_bytes, 2048u);
  EXPECT_EQ(r.out.dpte_group_bytes, 2048u);
  EXPECT_EQ(r.out.meta_row_byte, 0u);
  // A PTE buffer of 4 requests: 4 x 8192 / 1920 = 17.07 -> 16 rows.
  r.run(false, 1, 64, 0, 4, 0, 1080, 1920, true, false, 4, 1920, 0);
  EXPECT_EQ(r.out.dpte_row_height, 16u);

  // Without GPU-VM nothing is fetched for page tables; with host-VM the
  // group sizes are 512.
  EXPECT_EQ(r.run(false, 1, 64, 0, 4, 0, 1080, 1920, false, false, 168, 1920, 0), 0u);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 0u);
  EXPECT_TRUE(r.out.pte_buffer_size_not_exceeded);
  EXPECT_EQ(r.out.vm_group_bytes, 0u);
  EXPECT_EQ(r.out.dpte_group_bytes, 0u);
  r.run(false, 1, 64, 0, 4, 0, 1080, 1920, false, true, 168, 1920, 0);
  EXPECT_EQ(r.out.vm_group_bytes, 512u);
  EXPECT_EQ(r.out.dpte_group_bytes, 512u);
}

TEST(Dml21Helpers, vm_and_row_bytes_of_a_64k_tiled_surface_with_dcc) {
  vm_rig r;
  r.lib->vba.GPUVMMaxPageTableLevels = 4;
  // 64 KB blocks of 8 x 8 blocks of 4 bytes: macro tile 128 x 128.
  // Metadata: requests 64 x 64, row 1984 pixels: 1984 bytes; the meta
  // surface (1536 + 512) x 1920 x 4 / 256 = 61440 bytes: 2 pages past the
  // first, 3 requests of 64.  Page tables: 192 + 128 x (5 - 2) + PDE
  // ((1152 + 128) x 1920 x 4 - 65536 -> 1, + 1) x 64 + 128 x (5 - 3) = 960.
  EXPECT_EQ(r.run(true, 8, 8, 9, 4, 0, 1080, 1920, true, false, 32, 1920, 1920), 960u);
  EXPECT_EQ(r.out.macro_tile_width, 128u);
  EXPECT_EQ(r.out.meta_req_width, 64u);
  EXPECT_EQ(r.out.meta_req_height, 64u);
  EXPECT_EQ(r.out.meta_row_height, 64u);
  EXPECT_EQ(r.out.meta_row_width, 1984u);
  EXPECT_EQ(r.out.meta_row_byte, 1984u);
  EXPECT_EQ(r.out.meta_pte_bytes_per_frame, 192u);
  EXPECT_EQ(r.out.dpde0_bytes_per_frame, 128u);
  // Blocks above 4 KB with 4 KB pages: 128 x 128 requests of 128 bytes;
  // 16 of them per row: 2048 bytes, exactly the 32-request buffer.
  EXPECT_EQ(r.out.pixel_pte_req_width, 128u);
  EXPECT_EQ(r.out.pixel_pte_req_height, 128u);
  EXPECT_EQ(r.out.pte_request_size, 128u);
  EXPECT_EQ(r.out.dpte_row_height, 128u);
  EXPECT_EQ(r.out.dpte_row_width_ub, 2048u);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 2048u);
  EXPECT_TRUE(r.out.pte_buffer_size_not_exceeded);
  r.run(true, 8, 8, 9, 4, 0, 1080, 1920, true, false, 31, 1920, 1920);
  EXPECT_FALSE(r.out.pte_buffer_size_not_exceeded);

  // Host-VM multiplies the frame and row bytes by (4 - 2) x 8 + 1 = 17,
  // after the buffer test.
  EXPECT_EQ(r.run(true, 8, 8, 9, 4, 0, 1080, 1920, true, true, 32, 1920, 1920), 960u * 17);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 2048u * 17);
  EXPECT_TRUE(r.out.pte_buffer_size_not_exceeded);
  EXPECT_EQ(r.out.vm_group_bytes, 512u);

  // A swath one pixel past a whole meta request: ceil(1920, 64) + 64.
  r.run(true, 8, 8, 9, 4, 0, 1080, 1921, true, false, 32, 1920, 1920);
  EXPECT_EQ(r.out.meta_row_width, 1984u);
  // Without DCC only the PDE term remains.
  EXPECT_EQ(r.run(false, 8, 8, 9, 4, 0, 1080, 1920, true, false, 32, 1920, 1920), 384u);
  EXPECT_EQ(r.out.meta_row_byte, 0u);
  EXPECT_EQ(r.out.meta_pte_bytes_per_frame, 0u);
}

TEST(Dml21Helpers, vm_and_row_bytes_of_a_4k_tiled_surface_scanned_vertically) {
  vm_rig r;
  r.lib->vba.GPUVMMaxPageTableLevels = 1;
  // 4 KB blocks (tiling 5): macro tile height 4 x 8 = 32, width
  // 4096 / 4 / 32 = 32.  Requests 32 high, 8 x 32 = 256 wide, 64 bytes;
  // vertical scan: row height min(256, 32) = 32, row width
  // 32 x (1 + ceil(1079 / 32)) = 32 x 35, 35 requests.
  r.run(false, 8, 8, 5, 4, 1, 1920, 1080, true, false, 64, 1920, 0);
  EXPECT_EQ(r.out.macro_tile_width, 32u);
  EXPECT_EQ(r.out.pixel_pte_req_height, 32u);
  EXPECT_EQ(r.out.pixel_pte_req_width, 256u);
  EXPECT_EQ(r.out.dpte_row_height, 32u);
  EXPECT_EQ(r.out.dpte_row_width_ub, 32u * 35);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 35u * 64);
  EXPECT_EQ(r.out.dpte_group_bytes, 512u);
  EXPECT_EQ(r.out.vm_group_bytes, 2048u);
  // One pixel past a whole number of requests needs a further one:
  // 32 x (1 + ceil(1056 / 32)) = 32 x 34.
  r.run(false, 8, 8, 5, 4, 1, 1920, 1057, true, false, 64, 1920, 0);
  EXPECT_EQ(r.out.dpte_row_width_ub, 32u * 34);
  // Scanned horizontally the row is the request height, groups 2048.
  r.run(false, 8, 8, 5, 4, 0, 1080, 1920, true, false, 64, 1920, 0);
  EXPECT_EQ(r.out.dpte_row_height, 32u);
  EXPECT_EQ(r.out.dpte_row_width_ub, 256u * 9);
  EXPECT_EQ(r.out.pixel_pte_bytes_per_row, 9u * 64);
  EXPECT_EQ(r.out.dpte_group_bytes, 2048u);
}

TEST(Dml21Helpers, urgent_burst_factors_and_latency_hiding) {
  double cur = -1, cur_pre = -1, luma = -1, luma_pre = -1, chroma = 7, chroma_pre = 7;
  bool not_enough = true, not_enough_pre = true;
  // DET 64 KB all to luma (no chroma swath): 65536 / 4 / 1024 = 16 lines,
  // rounded to the 8-line swath: 16.  Line time 2 us, ratio 1: 32 us hide
  // 4 us of latency: 32 / 28.  Cursor: 8 KB / (64 x 32 / 8) = 32 lines:
  // 64 us: 64 / 60; prefetch ratio 2 halves both times.
  orv::dml21_calculate_urgent_burst_factor(64, 8, 0, 1024, 2, 4, 8, 64, 32, 1, 2, 0, 4, 0, &cur,
                                           &cur_pre, &luma, &luma_pre, &chroma, &chroma_pre,
                                           &not_enough, &not_enough_pre);
  EXPECT_FALSE(not_enough);
  EXPECT_FALSE(not_enough_pre);
  EXPECT_DOUBLE_EQ(luma, 32.0 / 28);
  EXPECT_DOUBLE_EQ(luma_pre, 16.0 / 12);
  EXPECT_DOUBLE_EQ(cur, 64.0 / 60);
  EXPECT_DOUBLE_EQ(cur_pre, 32.0 / 28);
  // No chroma bytes: the chroma factors are left as they were.
  EXPECT_EQ(chroma, 7.0);
  EXPECT_EQ(chroma_pre, 7.0);

  // Latency 40 us is more than the 32 us the DET hides: factor 0 and the
  // active flag; the prefetch ratio 0 gives prefetch factors of 1.
  orv::dml21_calculate_urgent_burst_factor(64, 8, 0, 1024, 2, 40, 8, 0, 32, 1, 0, 0, 4, 0, &cur,
                                           &cur_pre, &luma, &luma_pre, &chroma, &chroma_pre,
                                           &not_enough, &not_enough_pre);
  EXPECT_TRUE(not_enough);
  EXPECT_FALSE(not_enough_pre);
  EXPECT_EQ(luma, 0.0);
  EXPECT_EQ(luma_pre, 1.0);

  // A luma swath taller than the chroma swath takes 2/3 of the DET: luma
  // (65536 x 2 / 3) / 1 / 1024 = 42.67 lines -> 40 (8-line swaths), chroma
  // 21845 / 2 / 512 = 21.3 -> 20 (4-line swaths), ratio 0.5: 20 x 2 us.
  orv::dml21_calculate_urgent_burst_factor(64, 8, 4, 1024, 2, 4, 8, 0, 32, 1, 1, 1, 1, 2, &cur,
                                           &cur_pre, &luma, &luma_pre, &chroma, &chroma_pre,
                                           &not_enough, &not_enough_pre);
  EXPECT_DOUBLE_EQ(luma, 80.0 / 76);
  EXPECT_DOUBLE_EQ(chroma, 80.0 / 76);
  EXPECT_DOUBLE_EQ(chroma_pre, 40.0 / 36);
  // Equal swaths split the DET in halves: luma 32 lines, 64 us.
  orv::dml21_calculate_urgent_burst_factor(64, 4, 4, 1024, 2, 4, 8, 0, 32, 1, 1, 1, 1, 2, &cur,
                                           &cur_pre, &luma, &luma_pre, &chroma, &chroma_pre,
                                           &not_enough, &not_enough_pre);
  EXPECT_DOUBLE_EQ(luma, 64.0 / 60);
  EXPECT_DOUBLE_EQ(chroma, 128.0 / 124);

  // The prefetch flag comes from prefetch factors alone.
  orv::dml21_calculate_urgent_burst_factor(64, 8, 0, 1024, 2, 20, 8, 0, 32, 1, 2, 0, 4, 0, &cur,
                                           &cur_pre, &luma, &luma_pre, &chroma, &chroma_pre,
                                           &not_enough, &not_enough_pre);
  EXPECT_FALSE(not_enough);
  EXPECT_TRUE(not_enough_pre);
  EXPECT_EQ(luma_pre, 0.0);
}

TEST(Dml21Helpers, dsc_delay_pixels) {
  // 8 bpc, one 1920-pixel slice at 24 bpp, 4:4:4: s = round(170.67) = 171,
  // 640 groups, no padding: L = 81 + 7 + (171 + 47) / 3 = 160; 3 x (160 +
  // 22) = 546.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 1, 24, orv::DML_OUTPUT_444), 546u);
  // A second slice adds ceil(160 / 640) x 640 pixels.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 2, 24, orv::DML_OUTPUT_444), 3u * (640 + 182));
  // Simple 4:2:2 adds one clock; 10 bpc starts at 89.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 1, 24, orv::DML_OUTPUT_S422), 549u);
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(10, 1920, 1, 24, orv::DML_OUTPUT_444), 3u * (168 + 22));
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(12, 1920, 1, 24, orv::DML_OUTPUT_444), 3u * (192 + 22));
  // 4:2:0 runs two pixels per clock: s = 4096 / 12 / 2 = 170.67 -> 171,
  // w = 960, 320 groups: L = 160, 6 x 182.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 1, 12, orv::DML_OUTPUT_420), 6u * 182);
  // w = 1001: G = 334, p = 1; (171 + 45) / 1001 = 0 so L = 88 + 218 / 3 =
  // 160; 216 mod 1001 != 0.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1001, 1, 24, orv::DML_OUTPUT_444), 546u);
  // w = 216 (s + 45 = 216): G = 72, p = 0: no extra clock.  w = 108: G =
  // 36, p = 0.  w = 72 with p = 0 too; w = 54: G = 18, p = 0.  w = 8 (8
  // divides 216): G = 3, p = 1: L = 88 + (218 + 27) / 3 = 169, + 1.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 8, 1, 24, orv::DML_OUTPUT_444), 3u * (169 + 22 + 1));
  // 4096 / (8192 / 343) = 171.5 rounds up to 172: L = 88 + 219 / 3 = 161.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 1, 8192.0 / 343, orv::DML_OUTPUT_444),
            3u * (161 + 22));
  // Degenerate streams have no encoder delay.
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 0, 1, 24, orv::DML_OUTPUT_444), 0u);
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 0, 24, orv::DML_OUTPUT_444), 0u);
  EXPECT_EQ(orv::dml21_dsc_delay_pixels(8, 1920, 1, 0, orv::DML_OUTPUT_444), 0u);
}

}  // namespace dml21h
