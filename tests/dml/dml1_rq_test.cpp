// DCN 1.0 request register calculation: PTE requests shaped by the VM page,
// half rows for wide 4-byte surfaces in large tiles, 128-byte requests on
// both planes of a 4:2:0 surface that does not fit, linear rows from the
// PTE buffer alone, and an extraction that writes only its own fields.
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
