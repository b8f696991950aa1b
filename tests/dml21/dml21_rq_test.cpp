// The DCN 2.1 request register calculation on surfaces worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "tests/dml/dml_fixture.h"

namespace dml21rq {

using orv::display_mode_lib;
using orv::dml_pipe_params;

// The Ziza 10 records with the DCN 2.1 buffer sizes: PTE buffers of 44 and
// 42 requests, no PDE buffer.
std::unique_ptr<display_mode_lib> lib21() {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  lib->ip.dpte_buffer_size_in_pte_reqs_luma = 44;
  lib->ip.dpte_buffer_size_in_pte_reqs_chroma = 42;
  lib->ip.pde_proc_buffer_size_64k_reqs = 0;
  return lib;
}

TEST(Dml21Rq, a_linear_argb_surface) {
  auto lib = lib21();
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.sw_mode = 0;
  orv::dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1984u);
  EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 31u);
  EXPECT_EQ(rq.dlg_l.swath_height, 1u);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
  EXPECT_EQ(rq.misc_l.blk256_width, 64u);
  EXPECT_EQ(rq.misc_l.full_swath_bytes, 1984u * 4);
  EXPECT_EQ(rq.misc_l.stored_swath_bytes, 2u * 1984 * 4);
  orv::dml_rq_regs regs;
  std::memset(&regs, 0xff, sizeof regs);
  orv::dml21_rq_dlg_get_rq_reg(lib.get(), &regs, &p);
  EXPECT_EQ(regs.rq_regs_l.pte_row_height_linear, 4u);
  EXPECT_EQ(regs.rq_regs_l.chunk_size, 3u);
  EXPECT_EQ(regs.rq_regs_l.min_chunk_size, 3u);
  EXPECT_EQ(regs.rq_regs_l.meta_chunk_size, 1u);
  EXPECT_EQ(regs.rq_regs_l.min_meta_chunk_size, 3u);
  EXPECT_EQ(regs.rq_regs_l.dpte_group_size, 5u);
  EXPECT_EQ(regs.rq_regs_l.mpte_group_size, 5u);
  EXPECT_EQ(regs.rq_regs_l.swath_height, 0u);
  EXPECT_EQ(regs.rq_regs_c.swath_height, 0u);
  EXPECT_EQ(regs.rq_regs_c.chunk_size, 0u);  // cleared, single plane
  EXPECT_EQ(regs.drq_expansion_mode, 2u);
  EXPECT_EQ(regs.mrq_expansion_mode, 1u);
  EXPECT_EQ(regs.prq_expansion_mode, 1u);
  EXPECT_EQ(regs.crq_expansion_mode, 1u);
  EXPECT_EQ(regs.plane1_base_address, 0u);
  // A one-request PDE buffer: 65536 / 4 / 1920 = 8 rows.
  lib->ip.pde_proc_buffer_size_64k_reqs = 1;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 8u);
  // 8192-pixel requests: roundup(15359, 8192) + 8192 = 3 requests.
  EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 3u);
  EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, 3u * 64);
  // Host VM: 512-byte PTE and VM groups.
  p.pipe.src.hostvm = true;
  orv::dml21_rq_dlg_get_rq_reg(lib.get(), &regs, &p);
  EXPECT_EQ(regs.rq_regs_l.dpte_group_size, 3u);
  EXPECT_EQ(regs.rq_regs_l.mpte_group_size, 3u);
}

TEST(Dml21Rq, a_64k_tiled_surface) {
  auto lib = lib21();
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.macro_tile_size = 1;
  orv::dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  // 8 x 8 blocks of 4 bytes: 1928-pixel swath, 241 requests, 8 lines.
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1928u);
  EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 241u);
  EXPECT_EQ(rq.dlg_l.swath_height, 8u);
  // 64 KB class on 4 KB pages: 128 x 128 PTE requests of 128 bytes.
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
  EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 16u);
  EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, 16u * 128);
  EXPECT_EQ(rq.dlg_l.dpte_groups_per_row_ub, 1u);
  // Metadata: 64-line rows of 64-pixel requests.
  EXPECT_EQ(rq.dlg_l.meta_row_height, 64u);
  EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 31u);
  EXPECT_EQ(rq.dlg_l.meta_bytes_per_row_ub, 31u * 64);
  // A 3840 surface does not fit twice in the DET: 128-byte requests, half
  // the swath.
  dml_pipe_params q = dmlfix::pipe_2160p60();
  q.pipe.src.macro_tile_size = 1;
  orv::dml_rq_regs regs;
  orv::dml21_rq_dlg_get_rq_reg(lib.get(), &regs, &q);
  EXPECT_EQ(regs.rq_regs_l.swath_height, 2u);
}

TEST(Dml21Rq, ten_bit_420_packs_its_swaths_and_splits_the_det) {
  auto lib = lib21();
  dml_pipe_params p = dmlfix::plane_pipe(224, 200, 400, 250, 20);
  p.pipe.src.source_format = orv::DML_SRC_420_10;
  p.pipe.src.viewport_width_c = 112;
  p.pipe.src.viewport_height_c = 100;
  p.pipe.src.data_pitch_c = 224;
  orv::dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_TRUE(rq.yuv420);
  EXPECT_TRUE(rq.yuv420_10bpc);
  // Luma: 2 bytes, 16 x 8 blocks: (224 + 16) x 2 x 8 = 3840 bytes, packed
  // to roundup(2560, 256) + 256.
  EXPECT_EQ(rq.misc_l.full_swath_bytes, 3840u);
  EXPECT_EQ(rq.misc_l.stored_swath_bytes, 2816u);
  EXPECT_EQ(rq.dlg_l.swath_height, 8u);
  EXPECT_EQ(rq.dlg_c.swath_height, 8u);
  orv::dml_rq_regs regs;
  orv::dml21_rq_dlg_get_rq_reg(lib.get(), &regs, &p);
  EXPECT_EQ(regs.rq_regs_c.chunk_size, 3u);
  EXPECT_EQ(regs.rq_regs_c.swath_height, 3u);
  // Chroma: 4 bytes, 8 x 8 blocks: (112 + 8) x 4 x 8 = 3840, packed 2816;
  // equal shares: the chroma plane starts half way, 83968 / 64.
  EXPECT_EQ(rq.misc_c.stored_swath_bytes, 2816u);
  EXPECT_EQ(regs.plane1_base_address, 1312u);
  // A luma share more than 1.5 times the chroma one: two thirds of the DET,
  // rounded down to 256 bytes: 111872 / 64.
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  p.pipe.src.viewport_width = 1920;
  orv::dml21_rq_dlg_get_rq_reg(lib.get(), &regs, &p);
  EXPECT_EQ(regs.plane1_base_address, 111872u / 64);
}

TEST(Dml21Rq, block_sizes_by_macro_tile_and_page_size) {
  auto lib = lib21();
  dml_pipe_params p = dmlfix::pipe_1080p60();
  // 4 KB blocks: 32 x 32 elements; PTE requests 256 x 32, 9 per row.
  p.pipe.src.macro_tile_size = 0;
  orv::dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 32u);
  EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 9u);
  EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, 9u * 64);
  // With 8 KB pages the 64 KB and 256 KB blocks use their own geometry:
  // 128 and 256 lines.
  lib->soc.vmm_page_size_bytes = 8192;
  for (int32_t macro : {1, 2}) {
    p.pipe.src.macro_tile_size = macro;
    std::memset(&rq, 0, sizeof rq);
    orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
    EXPECT_EQ(rq.dlg_l.dpte_row_height, macro == 1 ? 128u : 256u) << macro;
  }
}

TEST(Dml21Rq, swath_rounding_and_the_det_limit) {
  auto lib = lib21();
  orv::dml_rq_params rq;
  // One pixel past a block edge needs one block more.
  dml_pipe_params p = dmlfix::plane_pipe(1921, 1080, 2200, 1125, 148.5);
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1928u);
  // Vertical scan: the viewport height in 8-line blocks and 64-line meta
  // requests.
  p = dmlfix::plane_pipe(1920, 1089, 2200, 1125, 148.5);
  p.pipe.src.source_scan = 1;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1096u);
  EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 18u);
  EXPECT_EQ(rq.dlg_l.meta_row_height, 64u);
  // Two swaths of exactly the DET still take 256-byte requests.
  p = dmlfix::plane_pipe(2617, 1080, 2800, 1125, 148.5);
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.misc_l.stored_swath_bytes, 164u * 1024);
  EXPECT_EQ(rq.dlg_l.swath_height, 8u);
  // A linear 4:2:0 surface halves the PDE buffer: 2 -> 1 request, 65536 /
  // 1920 = 34 rows -> 32.
  lib->ip.pde_proc_buffer_size_64k_reqs = 2;
  p = dmlfix::pipe_1080p60();
  p.pipe.src.sw_mode = 0;
  p.pipe.src.source_format = orv::DML_SRC_420_8;
  p.pipe.src.viewport_width_c = 960;
  p.pipe.src.viewport_height_c = 540;
  p.pipe.src.data_pitch_c = 960;
  std::memset(&rq, 0, sizeof rq);
  orv::dml21_rq_dlg_get_rq_params(lib.get(), &rq, &p);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 32u);
}

}  // namespace dml21rq
