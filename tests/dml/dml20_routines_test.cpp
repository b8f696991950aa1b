// The DCN 2.0 calculation routines (and their 2.0v2 copies): row
// bandwidth, VM and meta row sizing, the link's bits per pixel, prefetch
// source lines, writeback delay, the prefetch and flip schedules, the
// prefetch wait and the DSC encoder delay.  Expected values are worked out
// by hand from the formulas; comments show the arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "tests/dml/dml_fixture.h"

namespace dml20routines {

using orv::dml20_prefetch_in;
using orv::dml20_prefetch_out;

TEST(Dml20Routines, row_bandwidth_by_format_and_features) {
  const struct {
    bool vm, dcc;
    int32_t format;
    double meta, dpte, qual;
  } cases[] = {
      // vratio 1, line time 10: luma 1000 B / 8 lines -> 12.5, chroma half of 500 / 8 -> 3.125
      {true, true, orv::DML_SRC_420_8, 15.625, 15.625, 31.25},
      {true, true, orv::DML_SRC_444_32, 12.5, 12.5, 0},
      {false, true, orv::DML_SRC_420_10, 15.625, 0, 15.625},
      {true, false, orv::DML_SRC_420_8, 0, 15.625, 15.625},
      {false, false, orv::DML_SRC_444_32, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (auto fn : {orv::dml20_row_bandwidth, orv::dml20v2_row_bandwidth}) {
      double meta = -1, dpte = -1, qual = -1;
      fn(c.vm, c.format, c.dcc, 1.0, 10.0, 1000, 500, 8, 8, 2000, 1000, 16, 16, &meta, &dpte,
         &qual);
      EXPECT_EQ(meta, c.meta) << c.format << c.vm << c.dcc;
      EXPECT_EQ(dpte, c.dpte) << c.format << c.vm << c.dcc;
      EXPECT_EQ(qual, c.qual) << c.format << c.vm << c.dcc;
    }
  }
}

struct vm_rows {
  uint32_t total, macro_tile_width, meta_row_byte, pte_bytes, dpte_row_height, meta_row_height;
  bool not_exceeded;
};

vm_rows run_vm_row_bytes(bool dcc, uint32_t bh, uint32_t bw, int32_t tiling, bool vm,
                         uint32_t pte_buf, uint32_t meta_pitch = 1920, uint32_t vp_h = 1080,
                         bool v2 = false) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  lib->vba.GPUVMMaxPageTableLevels = 4;
  vm_rows r{};
  r.dpte_row_height = 7777;
  r.meta_row_height = 7777;
  auto fn = v2 ? orv::dml20v2_vm_row_bytes : orv::dml20_vm_row_bytes;
  r.total = fn(lib.get(), dcc, bh, bw, orv::DML_SRC_444_32, tiling, 4, 0, 1920, vp_h, 1920, vm,
               4096, pte_buf, 48, 1920, meta_pitch, &r.macro_tile_width, &r.meta_row_byte,
               &r.pte_bytes, &r.not_exceeded, &r.dpte_row_height, &r.meta_row_height);
  return r;
}

TEST(Dml20Routines, vm_and_meta_rows_of_a_tiled_1080p_surface) {
  for (bool v2 : {false, true}) {
    // 64 KB tiles, 8 x 8 blocks of 4 bytes, DCC and VM, four page-table levels.
    const vm_rows r = run_vm_row_bytes(true, 8, 8, 9, true, 84, 1920, 1080, v2);
    // meta request 64 x 64: (ceil(1919, 64) + 64) * 64 * 4 / 256 = 1984
    EXPECT_EQ(r.meta_row_byte, 1984u);
    EXPECT_EQ(r.meta_row_height, 64u);
    // tile 65536 B, 128 lines high: 65536 / 4 / 128
    EXPECT_EQ(r.macro_tile_width, 128u);
    // meta surface 1920 * (1536 + 512) * 4 / 256 = 61440: 64 * (ceil(57344 / 32768) + 1) = 192,
    // meta PDE 128 * 3 = 384; PDE 64 * (ceil((1920 * 1280 * 4 - 65536) / 2^24) + 1) = 128;
    // extra PDE 128 * 2 = 256.
    EXPECT_EQ(r.total, 192u + 384u + 128u + 256u);
    // 4 KB pages in 64 KB tiles: 128 x 128 requests of 128 bytes: 128 * (ceil(1919 / 128) + 1)
    EXPECT_EQ(r.dpte_row_height, 128u);
    EXPECT_EQ(r.pte_bytes, 2048u);
    EXPECT_TRUE(r.not_exceeded);
  }
}

TEST(Dml20Routines, vm_rows_of_a_linear_surface_and_the_pte_buffer_limit) {
  // Linear 32 bpp: requests 1 x 8192 pixels of 64 bytes; row height
  // min(128, 2^floor(log2(min(84 * 8192, 48 * 65536 / 4) / 1920))) = 128;
  // bytes 64 * (ceil((1920 * 128 - 1) / 8192) + 1) = 64 * 31.
  const vm_rows r = run_vm_row_bytes(false, 1, 64, 0, true, 84);
  EXPECT_EQ(r.macro_tile_width, 64u);
  EXPECT_EQ(r.dpte_row_height, 128u);
  EXPECT_EQ(r.pte_bytes, 1984u);
  EXPECT_TRUE(r.not_exceeded);
  EXPECT_EQ(r.meta_row_byte, 0u);
  EXPECT_EQ(r.meta_row_height, 7777u);  // not written without DCC
  // PDE 64 * (ceil((1920 * 1080 * 4 - 256) / 2^24) + 1) = 128, extra 256.
  EXPECT_EQ(r.total, 384u);

  // 30 requests: row height 2^floor(log2(245760 / 1920)) = 128, 1984 B > 64 * 30.
  const vm_rows small = run_vm_row_bytes(false, 1, 64, 0, true, 30);
  EXPECT_EQ(small.dpte_row_height, 128u);
  EXPECT_FALSE(small.not_exceeded);
  // 10 requests: 81920 / 1920 = 42.7 gives 32 lines.
  EXPECT_EQ(run_vm_row_bytes(false, 1, 64, 0, true, 10).dpte_row_height, 32u);

  // Without VM nothing is fetched for page tables and the row height stays.
  const vm_rows novm = run_vm_row_bytes(true, 8, 8, 9, false, 84);
  EXPECT_EQ(novm.pte_bytes, 0u);
  EXPECT_TRUE(novm.not_exceeded);
  EXPECT_EQ(novm.dpte_row_height, 7777u);
  EXPECT_EQ(novm.total, 0u);
  EXPECT_EQ(novm.meta_row_byte, 1984u);
}

TEST(Dml20Routines, a_meta_surface_within_one_page_needs_one_request) {
  // Meta pitch 64, 64 lines: 64 * (512 + 512) * 4 / 256 = 1024 bytes, less
  // than the 4096-byte page: one 64-byte request, plus the meta PDE 384,
  // PDE 128 and extra PDE 256 of the 64-line viewport.
  const vm_rows r = run_vm_row_bytes(true, 8, 8, 9, true, 84, 64, 64);
  EXPECT_EQ(r.total, 64u + 384u + 128u + 256u);
}

TEST(Dml20Routines, bits_per_pixel_the_link_can_carry) {
  const struct {
    bool dsc;
    int32_t output, format;
    double link;
    uint32_t bpc;
    double want;
  } cases[] = {
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 7.9, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 30, 8, 24},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 13.3, 8, 13.25},
      {true, orv::DML_OUTPUT_EDP, orv::DML_OUTPUT_420, 20, 10, 15},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 5.9, 10, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_N422, 7, 8, 7},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_N422, 6.9, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_S422, 40, 10, 30},
      {true, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_S422, 30, 8, 20},  // DSC ignored on HDMI
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_420, 16, 8, 15},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_444, 29.9, 8, 24},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_N422, 23.9, 8, 0},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 25, 8, 24},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 17.9, 8, 0},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 11, 8, 0},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_S422, 20, 8, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orv::dml20_valid_bpp(c.dsc, c.output, c.format, c.link, c.bpc), c.want)
        << c.output << "/" << c.format << " " << c.link;
}

TEST(Dml20Routines, second_revision_bits_per_pixel_with_a_desired_value) {
  const struct {
    bool dsc;
    int32_t output, format;
    double link, desired;
    uint32_t bpc;
    double want;
  } cases[] = {
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 13.3, 0, 8, 13.25},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 30, 0, 8, 23.9375},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 13, 12, 8, 12},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 11, 12, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 30, 24, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 30, 7, 8, 0},
      {true, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_420, 20, 0, 10, 14.9375},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 36, 30, 8, 30},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 36, 28, 8, 0},
      {false, orv::DML_OUTPUT_DP, orv::DML_OUTPUT_444, 36, 0, 8, 36},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_420, 18, 12, 8, 12},
      {false, orv::DML_OUTPUT_HDMI, orv::DML_OUTPUT_S422, 36, 20, 8, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orv::dml20v2_valid_bpp(c.dsc, c.output, c.format, c.link, c.desired, c.bpc), c.want)
        << c.output << "/" << c.format << " " << c.link << " desired " << c.desired;
}

TEST(Dml20Routines, prefetch_source_lines_and_swaths) {
  const struct {
    bool interlace, ptoi;
    double vratio, vtaps;
    uint32_t swath;
    double prefill;
    uint32_t swaths;
    double lines;
  } cases[] = {
      // floor(3 / 2) = 1: one swath, partial (1 + 8 - 2) mod 8 = 7
      {false, false, 1, 1, 8, 1, 1, 15},
      // floor(9 / 2) = 4: ceil(3 / 8) + 1 = 2 swaths, partial 2
      {false, false, 2, 6, 8, 4, 2, 18},
      // interlaced, no unit in the OPP: (2 + 6 + 1 + 1) / 2 = 5, partial 3
      {true, false, 2, 6, 8, 5, 2, 19},
      {true, true, 2, 6, 8, 4, 2, 18},
      // floor(12 / 2) = 6: ceil(5 / 4) + 1 = 3, partial (6 - 2) mod 4 = 0 raised to 1
      {false, false, 4, 7, 4, 6, 3, 13},
  };
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  for (const auto& c : cases) {
    for (auto fn : {orv::dml20_prefetch_source_lines, orv::dml20v2_prefetch_source_lines}) {
      double prefill = -1;
      uint32_t swaths = 99;
      EXPECT_EQ(fn(lib.get(), c.interlace, c.ptoi, c.vratio, c.vtaps, c.swath, 0, &prefill,
                   &swaths),
                c.lines)
          << c.vratio << "/" << c.vtaps;
      EXPECT_EQ(prefill, c.prefill);
      EXPECT_EQ(swaths, c.swaths);
    }
  }
}

TEST(Dml20Routines, writeback_delay_of_luma_and_chroma) {
  for (auto fn : {orv::dml20_writeback_delay, orv::dml20v2_writeback_delay}) {
    // luma: max(ceil(4 / 4) / 1, 4 * 1 * 480 + 1 * (1 + 4)) = 1925
    EXPECT_EQ(fn(1, 4, 4, 1, 1, 8, 8, 1920), 1925);
    // chroma with 2 taps: max(0.5, 2 * 1 * 480 + 5) = 965, luma wins
    EXPECT_EQ(fn(0, 4, 4, 1, 1, 2, 2, 1920), 1925);
    // chroma with 8 vertical taps: 8 * 480 + (2 + 4) = 3846
    EXPECT_EQ(fn(0, 4, 4, 1, 1, 2, 8, 1920), 3846);
    // vertical ratio 0.5: luma 4 * 2 * 480 + 2 * 5 = 3850, chroma 1 * (8 * 480 + 6)
    EXPECT_EQ(fn(0, 4, 4, 1, 0.5, 2, 8, 1920), 3850);
  }
}

// A 1080p60 32-bit plane without VM, DCC, cursor or dynamic metadata.
dml20_prefetch_in base_prefetch() {
  dml20_prefetch_in in;
  std::memset(&in, 0, sizeof in);
  in.dppclk = 600;
  in.dispclk = 600;
  in.pixel_clock = 148.5;
  in.dcfclk_deep_sleep = 400;
  in.dpp_per_plane = 1;
  in.dppclk_delay_subtotal = 77;
  in.dppclk_delay_scl = 50;
  in.dppclk_delay_scl_lb_only = 16;
  in.dppclk_delay_cnvc_formatter = 8;
  in.dppclk_delay_cnvc_cursor = 6;
  in.dispclk_delay_subtotal = 87;
  in.scaler_recout_width = 1920;
  in.output_format = orv::DML_OUTPUT_444;
  in.vblank = 45;
  in.htotal = 2200;
  in.max_inter_dcn_tile_repeaters = 8;
  in.vstartup = 40;
  in.page_table_levels = 4;
  in.urgent_latency = 4;
  in.urgent_extra_latency = 5;
  in.tcalc = 24;
  in.prefetch_source_lines_y = 8;
  in.swath_width_y = 1920;
  in.bytes_per_pixel_det_y = 4;
  in.vinit_pre_fill_y = 1;
  in.max_num_swath_y = 1;
  in.swath_height_y = 8;
  in.twait = 4;
  in.dst_x_after_scaler = (101 + 87) * 148.5 / 600;
  return in;
}

dml20_prefetch_out sentinel_out() {
  dml20_prefetch_out out;
  for (double* d : {&out.dst_x_after_scaler, &out.dst_y_after_scaler,
                    &out.destination_lines_for_prefetch, &out.prefetch_bandwidth,
                    &out.destination_lines_to_request_vm_in_vblank,
                    &out.destination_lines_to_request_row_in_vblank, &out.vratio_prefetch_y,
                    &out.vratio_prefetch_c, &out.required_prefetch_pix_data_bw, &out.tno_bw,
                    &out.vupdate_width_pix, &out.vready_offset_pix,
                    &out.vstartup_required_when_dm})
    *d = 7.0;
  out.vupdate_offset_pix = 7;
  return out;
}

TEST(Dml20Routines, prefetch_schedule_of_a_1080p_plane) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  const double line_time = 2200 / 148.5;
  for (bool v2 : {false, true}) {
    dml20_prefetch_in in = base_prefetch();
    dml20_prefetch_out out = sentinel_out();
    const bool failed = v2 ? orv::dml20v2_prefetch_schedule(lib.get(), in, &out)
                           : orv::dml20_prefetch_schedule(lib.get(), in, &out);
    EXPECT_FALSE(failed) << v2;
    if (!v2) {
      // DPP cycles trunc(77 + 16) + 8 = 101, display cycles 87, at 148.5 / 600.
      EXPECT_NEAR(out.dst_x_after_scaler, 188 * 0.2475, 1e-9);
      EXPECT_EQ(out.dst_y_after_scaler, 0.0);
      EXPECT_EQ(out.vstartup_required_when_dm, 0.0);
    } else {
      EXPECT_EQ(out.dst_x_after_scaler, 7.0);  // the caller's business
      EXPECT_EQ(out.vstartup_required_when_dm, 7.0);
    }
    EXPECT_EQ(out.vupdate_offset_pix, 550u);  // 2200 / 4
    // (14 / 400 + 12 / 600 + 8 * 5 / 600) * 148.5
    EXPECT_NEAR(out.vupdate_width_pix, (0.035 + 0.02 + 40.0 / 600) * 148.5, 1e-9);
    EXPECT_EQ(out.vready_offset_pix, 0.25 * 148.5);  // 150 / 600 wins
    EXPECT_NEAR(out.tno_bw, line_time / 4, 1e-12);
    // One-to-one: Tvm = line / 4, Tr0 = 3 lines / 4, Tsw = 8 lines: 9 lines,
    // below the equation's 40 - 28 / line - setup / line - x / 2200.
    EXPECT_EQ(out.destination_lines_for_prefetch, 9.0);
    // 8 * 1920 * 4 bytes over 9 lines less Tno_bw.
    EXPECT_NEAR(out.prefetch_bandwidth, 61440 / (9 * line_time - line_time / 4), 1e-9);
    EXPECT_EQ(out.destination_lines_to_request_vm_in_vblank, 0.0);
    EXPECT_EQ(out.destination_lines_to_request_row_in_vblank, 0.0);
    EXPECT_EQ(out.vratio_prefetch_y, 1.0);
    EXPECT_EQ(out.vratio_prefetch_c, 1.0);
    EXPECT_NEAR(out.required_prefetch_pix_data_bw, 460.8, 1e-9);
  }
}

TEST(Dml20Routines, prefetch_with_a_cursor_and_a_tall_prefill) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  dml20_prefetch_in in = base_prefetch();
  in.number_of_cursors = 1;
  in.vinit_pre_fill_y = 5;
  in.max_num_swath_y = 2;
  dml20_prefetch_out out = sentinel_out();
  EXPECT_FALSE(orv::dml20_prefetch_schedule(lib.get(), in, &out));
  // DPP cycles gain the cursor's 6: 107 + 87 cycles.
  EXPECT_NEAR(out.dst_x_after_scaler, 194 * 0.2475, 1e-9);
  EXPECT_EQ(out.destination_lines_for_prefetch, 9.0);
  // With a cursor: Tvm = line / 4 -> 0.25 lines, Tr0 = 3/4 line -> 0.75 lines.
  EXPECT_EQ(out.destination_lines_to_request_vm_in_vblank, 0.25);
  EXPECT_EQ(out.destination_lines_to_request_row_in_vblank, 0.75);
  // 8 lines of pixel data; pre-fill 5 above 3: max(8 / 8, 2 * 8 / (8 - 1)).
  EXPECT_EQ(out.vratio_prefetch_y, static_cast<double>(static_cast<float>(16.0 / 7)));
}

TEST(Dml20Routines, prefetch_failures_zero_the_schedule) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  struct fail_case {
    const char* what;
    void (*apply)(dml20_prefetch_in&);
  };
  const fail_case cases[] = {
      // 3 - 28 / line - setup / line - x / 2200 = 0.81 -> 0.75 lines
      {"one line or less", [](dml20_prefetch_in& in) { in.vstartup = 3; }},
      // a pre-fill of 30 lines with swaths of 8 cannot fit 9 lines
      {"pre-fill too tall", [](dml20_prefetch_in& in) {
         in.vinit_pre_fill_y = 30;
         in.max_num_swath_y = 4;
       }},
      {"dynamic metadata too late", [](dml20_prefetch_in& in) {
         in.dynamic_metadata_enable = true;
         in.vstartup = 20;
       }},
  };
  for (const auto& c : cases) {
    dml20_prefetch_in in = base_prefetch();
    c.apply(in);
    dml20_prefetch_out out = sentinel_out();
    EXPECT_TRUE(orv::dml20_prefetch_schedule(lib.get(), in, &out)) << c.what;
    for (double v : {out.prefetch_bandwidth, out.destination_lines_to_request_vm_in_vblank,
                     out.destination_lines_to_request_row_in_vblank,
                     out.destination_lines_for_prefetch, out.vratio_prefetch_y,
                     out.vratio_prefetch_c, out.required_prefetch_pix_data_bw})
      EXPECT_EQ(v, 0.0) << c.what;
    EXPECT_EQ(out.vupdate_offset_pix, 550u) << c.what;  // written before any failure
  }
  // The metadata needs setup + wait + extra latency + one line + half the
  // vertical blank: the VStartup that would have been enough.
  dml20_prefetch_in in = base_prefetch();
  in.dynamic_metadata_enable = true;
  in.vstartup = 20;
  dml20_prefetch_out out = sentinel_out();
  orv::dml20_prefetch_schedule(lib.get(), in, &out);
  const double line_time = 2200 / 148.5;
  const double setup = (550 + out.vupdate_width_pix + out.vready_offset_pix) / 148.5;
  EXPECT_NEAR(out.vstartup_required_when_dm,
              (setup + 4 + 5 + line_time + 45 * line_time / 2) / line_time, 1e-9);
  // The second revision fails the same way but reports no VStartup.
  out = sentinel_out();
  EXPECT_TRUE(orv::dml20v2_prefetch_schedule(lib.get(), in, &out));
  EXPECT_EQ(out.vstartup_required_when_dm, 7.0);
}

TEST(Dml20Routines, a_zero_clock_fails_before_any_output) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  for (int which = 0; which < 2; ++which) {
    dml20_prefetch_in in = base_prefetch();
    (which ? in.dispclk : in.dppclk) = 0;
    dml20_prefetch_out out = sentinel_out();
    EXPECT_TRUE(orv::dml20_prefetch_schedule(lib.get(), in, &out));
    EXPECT_EQ(out.dst_x_after_scaler, 7.0);
    EXPECT_EQ(out.tno_bw, 7.0);
    EXPECT_EQ(out.vupdate_offset_pix, 7u);
  }
}

struct flip_result {
  double vm_lines, row_lines, final_bw;
  bool supported;
  double scratch;
};

flip_result run_flip(bool vm, bool dcc, int32_t format, uint32_t pde_bytes, uint32_t row_bytes,
                     uint32_t dpte_row_height = 16, uint32_t meta_row_height = 16) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_UNDEFINED);
  flip_result r{};
  // 100 bytes per us for this plane: 200 available, half the flip bytes.
  orv::dml20_flip_schedule(lib.get(), 4, vm, 0, 0, 200, 2000, format, 1000, 10.0, 1.0, 0,
                           pde_bytes, row_bytes, 0, dcc, dpte_row_height, meta_row_height, 55.0,
                           &r.vm_lines, &r.row_lines, &r.final_bw, &r.supported);
  r.scratch = lib->vba.ImmediateFlipBW[0];
  return r;
}

TEST(Dml20Routines, flip_schedule_limits) {
  // Tvm = max(7700 / 100, 2.5) = 77 us: 7.7 + 0.125 -> 7.75 lines, supported.
  flip_result r = run_flip(true, false, orv::DML_SRC_444_32, 7700, 0);
  EXPECT_EQ(r.vm_lines, 7.75);
  EXPECT_EQ(r.row_lines, 0.25);  // Tr0 = line / 4
  EXPECT_TRUE(r.supported);
  EXPECT_EQ(r.scratch, 100.0);
  EXPECT_EQ(r.final_bw, static_cast<double>(static_cast<float>(7700 / 77.5)));
  // 7900 bytes: 7.9 + 0.125 -> 8 lines, not supported.
  r = run_flip(true, false, orv::DML_SRC_444_32, 7900, 0);
  EXPECT_EQ(r.vm_lines, 8.0);
  EXPECT_FALSE(r.supported);
  // Rows of 16000 bytes with DCC only: 160 us -> 16 lines, not supported.
  r = run_flip(false, true, orv::DML_SRC_444_32, 0, 16000, 16, 1000);
  EXPECT_EQ(r.vm_lines, 0.0);
  EXPECT_EQ(r.row_lines, 16.0);
  EXPECT_FALSE(r.supported);
  // 15000 bytes: 150 us -> 15.125 lines to the quarter below, 15; 2 * 150 us
  // fits the 1000-line meta row.
  r = run_flip(false, true, orv::DML_SRC_444_32, 0, 15000, 16, 1000);
  EXPECT_EQ(r.row_lines, 15.0);
  EXPECT_TRUE(r.supported);
  // Same rows against the 16-line meta row: 300 us > 160 us.
  r = run_flip(false, true, orv::DML_SRC_444_32, 0, 15000, 1000, 16);
  EXPECT_FALSE(r.supported);
  // Neither VM nor DCC: nothing to fetch, supported, no bandwidth.
  r = run_flip(false, false, orv::DML_SRC_444_32, 0, 0);
  EXPECT_TRUE(r.supported);
  EXPECT_EQ(r.final_bw, 0.0);
  // 4:2:0 takes the combined row bandwidth and is always supported.
  r = run_flip(true, true, orv::DML_SRC_420_8, 1000000, 1000000);
  EXPECT_EQ(r.vm_lines, 0.0);
  EXPECT_EQ(r.row_lines, 0.0);
  EXPECT_EQ(r.final_bw, 55.0);
  EXPECT_TRUE(r.supported);
}

TEST(Dml20Routines, prefetch_wait_time_by_mode) {
  for (auto fn : {orv::dml20_prefetch_wait_time, orv::dml20v2_prefetch_wait_time}) {
    EXPECT_EQ(fn(0, 404, 4, 10.9), 408.0);
    EXPECT_EQ(fn(0, 1, 4, 10.9), static_cast<double>(10.9f));
    EXPECT_EQ(fn(1, 404, 4, 10.9), static_cast<double>(10.9f));
    EXPECT_EQ(fn(1, 404, 12, 10.9), 12.0);
    EXPECT_EQ(fn(2, 404, 4, 10.9), 4.0);
    EXPECT_EQ(fn(5, 404, 4, 10.9), 4.0);
  }
}

TEST(Dml20Routines, dsc_encoder_delay) {
  const struct {
    uint32_t bpc, slice_width, slices;
    double bpp;
    int32_t format;
    uint32_t want;
  } cases[] = {
      // 4096 / 12 = 341.33 -> 341, ix 386, wx 320, p 0, ax 129 + 88 = 217,
      // l 1: 320 * 1 + 217 + 22 = 559, times 3.
      {8, 960, 2, 12, orv::DML_OUTPUT_444, 1677},
      // 4096 / 12.1 = 338.51 rounds up to 339: ax 128 + 88 = 216.
      {8, 960, 2, 12.1, orv::DML_OUTPUT_444, 1674},
      // 4:2:0, two pixels a clock: 256, ix 301, w 500, wx 167, p 1, ax 101 + 96,
      // l 2: 2 * 167 * 3 + 197 + 22 = 1221, times 6.
      {10, 1000, 4, 8, orv::DML_OUTPUT_420, 7326},
      // simple 4:2:2, 12 bpc: ix 301 = w, p 2, l0 1, a 303, ax 101 + 120 = 221,
      // stall 1, s 1: 221 + 1 + 1 + 22 = 245, times 3.
      {12, 301, 1, 16, orv::DML_OUTPUT_S422, 735},
      {8, 0, 2, 12, orv::DML_OUTPUT_444, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orv::dml20_dsc_encoder_delay(c.bpc, c.slice_width, c.slices, c.bpp, c.format),
              c.want)
        << c.bpc << "/" << c.slice_width;
    EXPECT_EQ(orv::dml20v2_dsc_encoder_delay(c.bpc, c.slice_width, c.slices, c.bpp, c.format),
              c.want);
  }
}

}  // namespace dml20routines
