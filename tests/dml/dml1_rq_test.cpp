// DCN 1.0 request, deadline and QoS register calculation: PTE requests
// shaped by the VM page, half rows for wide 4-byte surfaces in large tiles,
// 128-byte requests on both planes of a 4:2:0 surface that does not fit,
// linear rows from the PTE buffer alone, an extraction that writes only its
// own fields, and the deadline side's own prefetch schedule.
// Expected values are worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dml1_display_rq_dlg_calc.h"
#include "tests/dml/dml_fixture.h"

namespace dml1rq {

using orv::dml_pipe_params;
using orv::dml_rq_params;
using orv::dml_rq_regs;

dml_rq_params params_of(orv::display_mode_lib* lib, const dml_pipe_params& p) {
  dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  orv::dml1_rq_dlg_get_rq_params(lib, &rq, p.pipe.src);
  return rq;
}

TEST(Dml1Rq, wide_surfaces_in_large_tiles_keep_half_a_pte_row) {
  // 4 bytes, 64 KB tiles, 4 KB pages: a page is 32 x 32 elements, the
  // block 128 lines high, so a request stacks 4 pages: 2 x 4 PTEs, 64
  // elements by 128 lines.  Wider than 2576, half the row.
  struct Case {
    uint32_t width;
    uint32_t row_lines;
    uint32_t requests;
  } cases[] = {{2560, 128, 41}, {3840, 64, 61}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    dml_pipe_params p = dmlfix::plane_pipe(c.width, 2160, 4400, 2250, 594.0);
    p.pipe.src.macro_tile_size = 1;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.misc_l.blk256_width, 8u);
    EXPECT_EQ(rq.misc_l.blk256_height, 8u);
    EXPECT_EQ(rq.dlg_l.dpte_row_height, c.row_lines) << c.width;
    EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, c.requests);
    EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, c.requests * 64);
    EXPECT_EQ(rq.sizing_l.dpte_group_bytes, 2048u);
    // 2048-byte groups of 32 requests: 2048 elements each.
    EXPECT_EQ(rq.dlg_l.dpte_groups_per_row_ub, (c.requests * 64 + 2047) / 2048);
  }
}

TEST(Dml1Rq, vertical_scan_uses_small_groups_for_single_page_requests) {
  // A 4 KB tile is one page: 8 x 1 PTE requests (h = 0) and 512-byte
  // groups; a 64 KB tile stacks pages and keeps 2048-byte groups.
  struct Case {
    int32_t tile;
    uint32_t group_bytes;
    uint32_t group_reg;
  } cases[] = {{0, 512, 3}, {1, 2048, 5}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.source_scan = 1;
    p.pipe.src.macro_tile_size = c.tile;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.sizing_l.dpte_group_bytes, c.group_bytes);
    dml_rq_regs r;
    std::memset(&r, 0, sizeof r);
    orv::dml1_extract_rq_regs(lib.get(), &r, rq);
    EXPECT_EQ(r.rq_regs_l.dpte_group_size, c.group_reg);
  }
}

TEST(Dml1Rq, yuv420_that_does_not_fit_halves_both_swaths) {
  // Luma 16 x 16 blocks of 1 byte, chroma 16 x 8 of 2: 2 x (30976 + 15616)
  // = 93184 bytes fit 164 KB but not 64 KB.  Not fitting, both swaths halve
  // and only luma's stored bytes: 15488 / 15616 is below 1.5, half split.
  struct Case {
    uint32_t det_kbytes;
    uint32_t luma_lines;
    uint32_t chroma_lines;
    uint32_t stored_l;
    uint32_t base;
  } cases[] = {{164, 16, 8, 30976, 1748}, {64, 8, 4, 15488, 512}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    lib->ip.det_buffer_size_kbytes = c.det_kbytes;
    dml_pipe_params p = dmlfix::pipe_1080p60();
    auto& src = p.pipe.src;
    src.source_format = orv::DML_SRC_420_8;
    src.macro_tile_size = 1;
    src.viewport_width_c = 960;
    src.viewport_height_c = 540;
    src.data_pitch_c = 960;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.misc_l.full_swath_bytes, 30976u);
    EXPECT_EQ(rq.misc_c.full_swath_bytes, 15616u);
    EXPECT_EQ(rq.dlg_l.swath_height, c.luma_lines);
    EXPECT_EQ(rq.dlg_c.swath_height, c.chroma_lines);
    EXPECT_EQ(rq.misc_l.stored_swath_bytes, c.stored_l);
    EXPECT_EQ(rq.misc_c.stored_swath_bytes, 15616u);
    dml_rq_regs r;
    std::memset(&r, 0, sizeof r);
    orv::dml1_extract_rq_regs(lib.get(), &r, rq);
    EXPECT_EQ(r.plane1_base_address, c.base) << c.det_kbytes;
    EXPECT_EQ(r.rq_regs_c.chunk_size, 3u);
  }
}

TEST(Dml1Rq, linear_rows_come_from_the_pte_buffer_and_extraction_leaves_them) {
  // A 64-byte request covers 8 pages of 1024 elements; 84 requests hold
  // 688128 elements: 2 ^ floor(log2(688128 / pitch)) lines, at most 128.
  struct Case {
    uint32_t pitch;
    uint32_t row_lines;
  } cases[] = {{1920, 128}, {8192, 64}, {65536, 8}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.sw_mode = 0;
    p.pipe.src.data_pitch = c.pitch;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.misc_l.blk256_width, 64u);
    EXPECT_EQ(rq.misc_l.blk256_height, 1u);
    EXPECT_EQ(rq.dlg_l.swath_height, 1u);
    EXPECT_EQ(rq.dlg_l.dpte_row_height, c.row_lines) << c.pitch;
    // The caller's image keeps whatever the calculation does not write.
    dml_rq_regs r;
    std::memset(&r, 0xa5, sizeof r);
    orv::dml1_extract_rq_regs(lib.get(), &r, rq);
    EXPECT_EQ(r.rq_regs_l.pte_row_height_linear, 0xa5a5a5a5u);
    EXPECT_EQ(r.rq_regs_c.pte_row_height_linear, 0xa5a5a5a5u);
    EXPECT_EQ(r.rq_regs_l.swath_height, 0u);
    EXPECT_EQ(r.rq_regs_l.chunk_size, 3u);
    EXPECT_EQ(r.rq_regs_l.dpte_group_size, 5u);
    EXPECT_EQ(r.drq_expansion_mode, 2u);
  }
}

}  // namespace dml1rq

namespace dml1rq {

using orv::dml_dlg_regs;
using orv::dml_dlg_sys_params;
using orv::dml_ttu_regs;

// System parameters as the DCN 1.0 bandwidth calculation hands them over:
// watermarks of 10, 17 and 420 us, 5 us extra latency, an 8 MHz deep-sleep
// clock (3 us of calculation time).
dml_dlg_sys_params sys_params() {
  dml_dlg_sys_params s;
  std::memset(&s, 0, sizeof s);
  s.t_urg_wm_us = 10;
  s.t_sr_wm_us = 17;
  s.t_mclk_wm_us = 420;
  s.t_extra_us = 5;
  s.deepsleep_dcfclk_mhz = 8;
  return s;
}

// The 1080p60 pipe at 150 MHz DPP and 300 MHz display clock, VSTARTUP 40,
// one initial line: the delay after the scaler is 77 x 148.5 / 150 + 87 x
// 148.5 / 300 = 119 pixels.
dml_pipe_params dlg_pipe() {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.clks_cfg.dppclk_mhz = 150;
  p.clks_cfg.dispclk_mhz = 300;
  p.pipe.dest.vstartup_start = 40;
  p.pipe.scale_ratio_depth.vinit = 1;
  return p;
}

struct DlgImages {
  dml_dlg_regs dlg;
  dml_ttu_regs ttu;
};

DlgImages dlg_of(orv::display_mode_lib* lib, const dml_pipe_params& p, bool cstate, bool pstate,
                 const dml_dlg_sys_params& sys = sys_params()) {
  const dml_rq_params rq = params_of(lib, p);
  DlgImages im;
  std::memset(&im, 0xa5, sizeof im);
  dmlfix::on_machine([&] {
    orv::dml1_rq_dlg_get_dlg_params(lib, &im.dlg, &im.ttu, rq.dlg_l, rq.dlg_c, sys, p, cstate,
                                    pstate, false, false);
  });
  return im;
}

TEST(Dml1Dlg, minimum_time_to_urgency_by_power_state) {
  struct Case {
    bool cstate, pstate;
    double ttu;
  } cases[] = {{false, false, 10 + 3}, {true, false, 17 + 3}, {false, true, 420 + 3},
               {true, true, 420 + 3}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    const DlgImages im = dlg_of(lib.get(), dlg_pipe(), c.cstate, c.pstate);
    EXPECT_EQ(im.ttu.min_ttu_vblank, uint32_t(c.ttu * 100)) << c.cstate << c.pstate;
    EXPECT_EQ(im.dlg.min_dst_y_next_start, uint32_t((1080 + c.ttu * 148.5 / 2200) * 4));
  }
}

TEST(Dml1Dlg, prefetch_schedule_of_a_1080p60_pipe) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
  const DlgImages im = dlg_of(lib.get(), dlg_pipe(), false, false);
  const dml_dlg_regs& d = im.dlg;
  const dml_ttu_regs& t = im.ttu;
  const double L = 2200 / 148.5;
  // 40 lines before the next frame (VSTARTUP 40 >= 32: 41 less one), less
  // 3 us of calculation, the 4 us urgent wait and 119 / 2200 of a line:
  // 39.47, to the nearest quarter 39.5.
  EXPECT_EQ(d.dst_y_after_scaler, 0u);
  EXPECT_EQ(d.refcyc_x_after_scaler, uint32_t(119 * 100 / 148.5));
  EXPECT_NEAR(40 - (3 / L + 4 / L + 119 / 2200.0), 39.47, 0.01);
  EXPECT_EQ(d.dst_y_prefetch, 158u);
  // Without VM or DCC: a quarter line for the VM and three quarters for
  // the rows (the line less the VM quarter is above the 5 us extra).
  EXPECT_EQ(d.dst_y_per_vm_vblank, 1u);
  EXPECT_EQ(d.dst_y_per_row_vblank, 3u);
  // One 8-line swath and a 7-line partial one over 38.5 lines: below 1,
  // so ratio 1; the chroma of a single plane is 1 as well.
  EXPECT_EQ(d.vratio_prefetch, 1u << 19);
  EXPECT_EQ(d.vratio_prefetch_c, 1u << 19);
  EXPECT_EQ(d.refcyc_per_line_delivery_l, 1292u);  // 1920 pixels at 100 / 148.5
  EXPECT_EQ(d.refcyc_per_line_delivery_pre_l, 1292u);
  EXPECT_EQ(d.refcyc_per_pte_group_vblank_c, 0u);
  EXPECT_EQ(d.refcyc_per_pte_group_nom_c, 0u);
  EXPECT_EQ(d.refcyc_per_line_delivery_c, 0u);
  EXPECT_EQ(d.refcyc_per_meta_chunk_vblank_c, d.refcyc_per_meta_chunk_vblank_l);
  EXPECT_EQ(d.dst_y_per_meta_row_nom_c, d.dst_y_per_meta_row_nom_l);
  EXPECT_EQ(d.chunk_hdl_adjust_cur0, 3u);
  EXPECT_EQ(d.chunk_hdl_adjust_cur1, 0u);
  EXPECT_EQ(d.dst_y_delta_drq_limit, 0u);
  EXPECT_EQ(d.vready_after_vcount0, 0u);
  EXPECT_EQ(t.qos_level_high_wm, 5925u);
  EXPECT_EQ(t.qos_level_flip, 14u);
  EXPECT_EQ(t.qos_level_fixed_cur0, 8u);
  EXPECT_EQ(t.refcyc_per_req_delivery_cur0, uint32_t(256 * (100 / 148.5) / 4 * 1024));
  EXPECT_EQ(t.refcyc_per_req_delivery_cur1, 0u);
  EXPECT_EQ(t.refcyc_per_req_delivery_c, 0u);
}

TEST(Dml1Dlg, prefetch_ratio_is_clamped_to_four) {
  // VSTARTUP at the minimum blank of 4 or 8 lines gives one line more (5
  // or 9); less one line and 0.53 lines of waiting the prefetch gets 3.5 or
  // 7.5 lines, less one for VM and rows: 15 swath lines over 2.5 is above 4,
  // stored as 2^21 - 1; over 6.5 it is 2.31.
  struct Case {
    uint32_t lines;
    uint32_t reg;
  } cases[] = {{4, (1u << 21) - 1}, {8, uint32_t(15 / 6.5 * 524288)}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    lib->ip.min_vblank_lines = c.lines;
    dml_pipe_params p = dlg_pipe();
    p.pipe.dest.vstartup_start = c.lines;
    const DlgImages im = dlg_of(lib.get(), p, false, false);
    EXPECT_EQ(im.dlg.vratio_prefetch, c.reg) << c.lines;
  }
}

TEST(Dml1Dlg, first_line_after_the_scaler) {
  // A 4:2:0 output starts a line later; a split pipe adds its recout width
  // to the 119-pixel delay, and past the 2200-pixel line it wraps.
  struct Case {
    int32_t output_format;
    bool split;
    uint32_t recout;
    uint32_t x, y;
  } cases[] = {{orv::DML_OUTPUT_444, false, 1920, 119, 0},
               {orv::DML_OUTPUT_420, false, 1920, 119, 1},
               {orv::DML_OUTPUT_444, true, 960, 1079, 0},
               {orv::DML_OUTPUT_444, true, 2100, 19, 1},
               {orv::DML_OUTPUT_420, true, 2100, 19, 2}};
  for (const Case& c : cases) {
    auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN10);
    dml_pipe_params p = dlg_pipe();
    p.dout.output_format = c.output_format;
    p.pipe.src.is_hsplit = c.split;
    p.pipe.dest.recout_width = c.recout;
    const DlgImages im = dlg_of(lib.get(), p, false, false);
    EXPECT_EQ(im.dlg.dst_y_after_scaler, c.y) << c.recout;
    EXPECT_EQ(im.dlg.refcyc_x_after_scaler, uint32_t(c.x * 100 / 148.5)) << c.recout;
  }
}

}  // namespace dml1rq
