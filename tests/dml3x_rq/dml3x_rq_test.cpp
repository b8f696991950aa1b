// DCN 3.0 and 3.1 request, deadline and QoS register calculation: the
// request parameters and request image of linear, tiled, vertical, 4:2:0 and
// RGBE-with-alpha surfaces, the DET split, and the deadline and QoS images
// built from results placed in the library's record (the getters then find
// the inputs unchanged and recalculate nothing).  Expected values are worked
// out by hand from the formulas.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_rq_dlg_calc_30.h"
#include "tests/dml/dml_fixture.h"
#include "tests/support/call_ref.h"

namespace dml3xrq {

using orv::display_mode_lib;
using orv::dml_dlg_regs;
using orv::dml_pipe_params;
using orv::dml_rq_params;
using orv::dml_rq_regs;
using orv::dml_ttu_regs;

using rq_reg_fn = void (*)(display_mode_lib*, dml_rq_regs*, const dml_pipe_params*);
using dlg_reg_fn = void (*)(display_mode_lib*, dml_dlg_regs*, dml_ttu_regs*,
                            const dml_pipe_params*, uint32_t, uint32_t, bool, bool, bool, bool,
                            bool);
struct Gen {
  orv::dml_project project;
  rq_reg_fn rq;
  dlg_reg_fn dlg;
  bool dcn31;
};
const Gen kGens[] = {
    {orv::DML_PROJECT_DCN30, orv::dml30_rq_dlg_get_rq_reg, orv::dml30_rq_dlg_get_dlg_reg, false},
    {orv::DML_PROJECT_DCN31, orv::dml31_rq_dlg_get_rq_reg, orv::dml31_rq_dlg_get_dlg_reg, true}};

// A library with 4 KB GPU VM pages (the size the tiling rules key on).
std::unique_ptr<display_mode_lib> lib_of(orv::dml_project project) {
  auto lib = dmlfix::ziza10_lib(project);
  lib->soc.gpuvm_min_page_size_bytes = 4096;
  return lib;
}

dml_rq_params params_of(display_mode_lib* lib, const dml_pipe_params& p) {
  dml_rq_params rq;
  std::memset(&rq, 0x5a, sizeof rq);  // the calculation zero-fills it
  orv::dml30_get_rq_params(lib, &rq, &p);
  return rq;
}

dml_rq_regs regs_of(const Gen& g, display_mode_lib* lib, const dml_pipe_params& p) {
  dml_rq_regs r;
  std::memset(&r, 0xa5, sizeof r);
  g.rq(lib, &r, &p);
  return r;
}

// 4:2:0 8 bit, tiled 64 KB, luma viewport and pitch w, chroma w / 2.
dml_pipe_params yuv420_pipe(uint32_t w) {
  dml_pipe_params p = dmlfix::pipe_1080p60();
  auto& src = p.pipe.src;
  src.source_format = orv::DML_SRC_420_8;
  src.macro_tile_size = 1;
  src.viewport_width = w;
  src.data_pitch = w;
  src.viewport_width_c = w / 2;
  src.viewport_height_c = 540;
  src.data_pitch_c = w / 2;
  return p;
}

// Runs fn on a machine in a fresh process (the one-time warnings are then
// still armed) and returns, as the exit code, how many warning lines named
// the given place.
[[noreturn]] void count_warnings_in_child(orvtest::CallRef<void()> fn, const char* place) {
  const auto lines = dmlfix::on_machine(fn);
  int n = 0;
  for (const std::string& l : lines)
    if (l.find("WARNING: at ") != std::string::npos && l.find(place) != std::string::npos) ++n;
  _exit(n);
}

TEST(Dml3xRq, linear_32bpp_swath_is_bounded_by_the_pitch) {
  for (const Gen& g : kGens) {
    auto lib = lib_of(g.project);
    dml_pipe_params p = dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0);
    p.pipe.src.sw_mode = 0;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.yuv420, 0u);
    EXPECT_EQ(rq.misc_l.blk256_height, 1u);
    EXPECT_EQ(rq.misc_l.blk256_width, 64u);
    EXPECT_EQ(rq.dlg_l.swath_width_ub, 3840u);  // 3904 replaced by the pitch
    EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 60u);
    EXPECT_EQ(rq.misc_l.full_swath_bytes, 15360u);
    EXPECT_EQ(rq.misc_l.stored_swath_bytes, 15360u);
    EXPECT_EQ(rq.dlg_l.swath_height, 1u);
    EXPECT_EQ(rq.dlg_c.swath_height, 1u);
    // Page-table requests cover 8 pages of 1024 elements; the 84 requests
    // reach 84 x 8192 / 3840 = 179 lines: the tallest row, 128.
    EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
    EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, (3840u * 128 - 1) / 8192 + 1 + 1);
    EXPECT_EQ(rq.sizing_l.dpte_group_bytes, 2048u);

    const dml_rq_regs r = regs_of(g, lib.get(), p);
    EXPECT_EQ(r.rq_regs_l.swath_height, 0u);
    EXPECT_EQ(r.rq_regs_l.pte_row_height_linear, 4u);
    EXPECT_EQ(r.rq_regs_l.chunk_size, 3u);
    EXPECT_EQ(r.rq_regs_l.min_chunk_size, 3u);
    EXPECT_EQ(r.rq_regs_l.meta_chunk_size, 1u);
    EXPECT_EQ(r.rq_regs_l.min_meta_chunk_size, 3u);
    EXPECT_EQ(r.rq_regs_l.dpte_group_size, 5u);
    EXPECT_EQ(r.rq_regs_l.mpte_group_size, 5u);
    // One plane: the chroma block, the plane-1 base and the trailing
    // fields stay 0; the expansion modes are the fixed ones.
    orv::dml_rq_regs_plane zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&r.rq_regs_c, &zero, sizeof zero), 0);
    EXPECT_EQ(r.plane1_base_address, 0u);
    EXPECT_EQ(r.aperture_low_addr, 0u);
    EXPECT_EQ(r.aperture_high_addr, 0u);
    EXPECT_EQ(r.drq_expansion_mode, 2u);
    EXPECT_EQ(r.prq_expansion_mode, 1u);
    EXPECT_EQ(r.mrq_expansion_mode, 1u);
    EXPECT_EQ(r.crq_expansion_mode, 1u);
  }
}

TEST(Dml3xRq, tiled_64k_surface_on_4k_pages_uses_big_page_table_requests) {
  struct Case {
    bool hostvm;
    uint32_t dpte_group_bytes, mpte_group_bytes, groups;
  } cases[] = {{false, 2048, 2048, 1}, {true, 512, 512, 4}};
  for (const Case& c : cases) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.macro_tile_size = 1;
    p.pipe.src.hostvm = c.hostvm;
    p.pipe.src.meta_pitch = 1920;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.misc_l.blk256_height, 8u);
    EXPECT_EQ(rq.misc_l.blk256_width, 8u);
    EXPECT_EQ(rq.dlg_l.swath_width_ub, 1920u);  // 1928 bounded by the pitch
    EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 240u);
    EXPECT_EQ(rq.misc_l.full_swath_bytes, 61440u);
    EXPECT_EQ(rq.dlg_l.swath_height, 8u);
    // Requests of 128 x 128 elements, 128 bytes each: 2048 / 128 = 16.
    EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
    EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 16u);
    EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, 2048u);
    EXPECT_EQ(rq.sizing_l.dpte_group_bytes, c.dpte_group_bytes);
    EXPECT_EQ(rq.sizing_l.mpte_group_bytes, c.mpte_group_bytes);
    // Groups 2 ^ (5 + 7 - 1) = 2048 elements wide, with host VM 2 ^ 9.
    EXPECT_EQ(rq.dlg_l.dpte_groups_per_row_ub, c.groups);
    // Meta requests of 64 x 64 elements: 31 per row of 64 lines; chunks
    // of 2048 elements, 1984 left over is above 2 x 256 - 64.
    EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 31u);
    EXPECT_EQ(rq.dlg_l.meta_bytes_per_row_ub, 31u * 64);
    EXPECT_EQ(rq.dlg_l.meta_row_height, 64u);
    EXPECT_EQ(rq.dlg_l.meta_chunks_per_row_ub, 2u);
    // 1920 x (1536 + 512) x 4 / 256 = 61440 meta bytes: beyond one page,
    // (round_up(57344, 32768) + 32768) / 32768 = 3 requests.
    EXPECT_EQ(rq.dlg_l.meta_pte_bytes_per_frame_ub, 3u * 64);
    const dml_rq_regs r = regs_of(kGens[0], lib.get(), p);
    EXPECT_EQ(r.rq_regs_l.dpte_group_size, c.hostvm ? 3u : 5u);
    EXPECT_EQ(r.rq_regs_l.mpte_group_size, c.hostvm ? 3u : 5u);
    EXPECT_EQ(r.rq_regs_l.swath_height, 3u);
    EXPECT_EQ(r.rq_regs_l.pte_row_height_linear, 4u);
  }
}

TEST(Dml3xRq, one_plane_swath_halves_only_beyond_the_det) {
  // Two swaths of 61440 bytes: exactly 120 KB fit, 119 KB do not.
  const uint32_t cases[][3] = {{120, 61440, 8}, {119, 30720, 4}};
  for (const auto& c : cases) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    lib->ip.det_buffer_size_kbytes = c[0];
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.macro_tile_size = 1;
    const dml_rq_params rq = params_of(lib.get(), p);
    EXPECT_EQ(rq.misc_l.stored_swath_bytes, c[1]) << c[0];
    EXPECT_EQ(rq.dlg_l.swath_height, c[2]) << c[0];
  }
}

TEST(Dml3xRq, vertical_scan_rows_and_groups_follow_the_tile) {
  // 4 KB tiles: blocks of 32 x 32 elements, 512-byte groups; 64 KB tiles
  // on 4 KB pages: big requests and 2048-byte groups.
  struct Case {
    int32_t macro_tile;
    uint32_t row_height, group_bytes, bytes_per_req, groups;
  } cases[] = {{0, 32, 512, 64, 5}, {1, 128, 2048, 128, 1}};
  for (const Case& c : cases) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.source_scan = 1;
    p.pipe.src.macro_tile_size = c.macro_tile;
    const dml_rq_params rq = params_of(lib.get(), p);
    // Down the 1080 lines: 1088, bounded by the surface's 1080 lines.
    EXPECT_EQ(rq.dlg_l.swath_width_ub, 1080u);
    EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 135u);
    EXPECT_EQ(rq.misc_l.full_swath_bytes, 1080u * 4 * 8);
    EXPECT_EQ(rq.dlg_l.swath_height, 8u);  // the block's width
    EXPECT_EQ(rq.dlg_l.meta_row_height, 64u);
    EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 18u);  // (1088 + 64) / 64
    EXPECT_EQ(rq.dlg_l.dpte_row_height, c.row_height) << c.macro_tile;
    EXPECT_EQ(rq.sizing_l.dpte_group_bytes, c.group_bytes);
    EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, rq.dlg_l.dpte_req_per_row_ub * c.bytes_per_req);
    EXPECT_EQ(rq.dlg_l.dpte_groups_per_row_ub, c.groups) << c.macro_tile;
  }
  // The surface height bounds the swath only between the viewport and the
  // rounded swath.
  auto lib = lib_of(orv::DML_PROJECT_DCN30);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.source_scan = 1;
  const uint32_t heights[][3] = {
      {1080, 1084, 1084}, {1080, 1070, 1088}, {1080, 1088, 1088}, {1080, 2160, 1088},
      {1081, 2160, 1088}, {1088, 2160, 1096}};  // viewport, surface, swath
  for (const auto& h : heights) {
    p.pipe.src.viewport_height = h[0];
    p.pipe.src.surface_height_y = h[1];
    EXPECT_EQ(params_of(lib.get(), p).dlg_l.swath_width_ub, h[2]) << h[0] << " " << h[1];
  }
}

TEST(Dml3xRq, yuv420_det_split_halves_the_larger_plane_first) {
  struct Case {
    uint32_t det_kbytes, width;
    uint32_t stored_l, stored_c, swath_l, swath_c, base30, base31;
  } cases[] = {
      // 2 x (30720 + 15360) > 32 KB, ratio 2: luma halved, then chroma.
      {32, 1920, 15360, 7680, 8, 4, 340, 21},
      // 2 x (15360 + 15360) > 48 KB after luma is halved: chroma too
      // (ratio 2 afterwards: two thirds of 48 KB, 32768).
      {48, 1920, 15360, 7680, 8, 4, 512, 32},
      // Exactly fits (2 x 46080 = 90 KB): nothing halved.
      {90, 1920, 30720, 15360, 16, 8, 960, 60},
      // Everything fits: both flags clear, full heights; ratio 2.
      {164, 1920, 30720, 15360, 16, 8, 1748, 109},
  };
  for (const Case& c : cases) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    lib->ip.det_buffer_size_kbytes = c.det_kbytes;
    dml_pipe_params p = yuv420_pipe(c.width);
    const dml_rq_params rq = params_of(lib.get(), p);
    SCOPED_TRACE(c.det_kbytes);
    EXPECT_EQ(rq.yuv420, 1u);
    EXPECT_EQ(rq.misc_l.full_swath_bytes, 30720u);
    EXPECT_EQ(rq.misc_c.full_swath_bytes, 15360u);
    EXPECT_EQ(rq.misc_l.stored_swath_bytes, c.stored_l);
    EXPECT_EQ(rq.misc_c.stored_swath_bytes, c.stored_c);
    EXPECT_EQ(rq.dlg_l.swath_height, c.swath_l);
    EXPECT_EQ(rq.dlg_c.swath_height, c.swath_c);
    for (const Gen& g : kGens) {
      const dml_rq_regs r = regs_of(g, lib.get(), p);
      EXPECT_EQ(r.plane1_base_address, g.dcn31 ? c.base31 : c.base30);
      EXPECT_EQ(r.rq_regs_l.swath_height, c.swath_l == 16 ? 4u : 3u);
      EXPECT_EQ(r.rq_regs_c.swath_height, c.swath_c == 8 ? 3u : 2u);
      EXPECT_EQ(r.rq_regs_c.chunk_size, 3u);
      EXPECT_EQ(r.rq_regs_c.dpte_group_size, 5u);
      EXPECT_EQ(r.rq_regs_c.pte_row_height_linear, rq.dlg_c.dpte_row_height == 128 ? 4u : 3u);
      EXPECT_EQ(r.drq_expansion_mode, 2u);
    }
  }
  // Chroma swaths above two thirds of luma: chroma is halved first (and
  // alone, when that fits); a stored ratio up to 1.5 gives half the DET.
  struct Split {
    uint32_t det_kbytes, chroma_width, stored_l, stored_c, swath_l, swath_c, base30, base31;
  } splits[] = {
      {84, 1440, 30720, 11520, 16, 4, 896, 56},    // 30720 / 11520 above 1.5: two thirds
      {164, 1440, 30720, 23040, 16, 8, 1312, 82},  // fits; 30720 / 23040 = 1.33: half
      {164, 1280, 30720, 20480, 16, 8, 1312, 82},  // fits; exactly 1.5: half
      // Exactly 1.5 and too large: luma is halved first, and then fits.
      {70, 1280, 15360, 20480, 8, 8, 560, 35},
      // Chroma halved first, and then exactly fits (2 x 41472 = 81 KB).
      {81, 1344, 30720, 10752, 16, 4, 864, 54},
  };
  for (const Split& c : splits) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    lib->ip.det_buffer_size_kbytes = c.det_kbytes;
    dml_pipe_params p = yuv420_pipe(1920);
    p.pipe.src.viewport_width_c = c.chroma_width;  // x 16 chroma bytes
    p.pipe.src.data_pitch_c = c.chroma_width;
    const dml_rq_params rq = params_of(lib.get(), p);
    SCOPED_TRACE(testing::Message() << c.det_kbytes << " " << c.chroma_width);
    EXPECT_EQ(rq.misc_c.stored_swath_bytes, c.stored_c);
    EXPECT_EQ(rq.misc_l.stored_swath_bytes, c.stored_l);
    EXPECT_EQ(rq.dlg_c.swath_height, c.swath_c);
    EXPECT_EQ(rq.dlg_l.swath_height, c.swath_l);
    EXPECT_EQ(regs_of(kGens[0], lib.get(), p).plane1_base_address, c.base30);
    EXPECT_EQ(regs_of(kGens[1], lib.get(), p).plane1_base_address, c.base31);
  }
}

TEST(Dml3xRq, ten_bit_420_packs_swath_bytes_for_the_det_decision) {
  // Luma 8 x 16 blocks of 2 bytes: a 225-pixel viewport gives 240 x 16 =
  // 3840 bytes, counted as round_up(2560, 256) + 256 = 2816.
  auto lib = lib_of(orv::DML_PROJECT_DCN30);
  dml_pipe_params p = yuv420_pipe(225);
  p.pipe.src.source_format = orv::DML_SRC_420_10;
  p.pipe.src.data_pitch = 256;
  p.pipe.src.data_pitch_c = 256;
  const dml_rq_params rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.yuv420_10bpc, 1u);
  EXPECT_EQ(rq.misc_l.full_swath_bytes, 3840u);
  EXPECT_EQ(rq.misc_l.stored_swath_bytes, 2816u);
  // Chroma 8 x 8 blocks of 4 bytes: 112 wide -> 120 x 32 = 3840 as well.
  EXPECT_EQ(rq.misc_c.full_swath_bytes, 3840u);
  EXPECT_EQ(rq.misc_c.stored_swath_bytes, 2816u);
}

TEST(Dml3xRq, rgbe_alpha_plane_has_smaller_chunks) {
  auto lib = lib_of(orv::DML_PROJECT_DCN30);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.source_format = orv::DML_SRC_RGBE_ALPHA;
  p.pipe.src.viewport_width_c = 1920;
  p.pipe.src.viewport_height_c = 1080;
  p.pipe.src.data_pitch_c = 1920;
  const dml_rq_params rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.yuv420, 1u);
  EXPECT_EQ(rq.sizing_l.chunk_bytes, 8192u);
  EXPECT_EQ(rq.sizing_c.chunk_bytes, 4096u);
  EXPECT_EQ(rq.misc_c.blk256_height, 16u);  // 1 byte per alpha element
  EXPECT_EQ(rq.misc_c.full_swath_bytes, 1920u * 16);
  const dml_rq_regs r = regs_of(kGens[0], lib.get(), p);
  EXPECT_EQ(r.rq_regs_l.chunk_size, 3u);
  EXPECT_EQ(r.rq_regs_c.chunk_size, 2u);
}

TEST(Dml3xRq, odm_combine_narrows_the_fetched_viewport) {
  struct Case {
    uint32_t odm, full_recout;
    double hratio;
    uint32_t swath;
  } cases[] = {
      {1, 3840, 1.0, 1928},  // half of 3840
      {2, 3840, 1.0, 968},   // a quarter
      {1, 1000, 1.0, 1008},  // the plane is narrower than the half
      {1, 3840, 0.5, 968},   // downscaled source
  };
  for (const Case& c : cases) {
    auto lib = lib_of(orv::DML_PROJECT_DCN30);
    dml_pipe_params p = dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0);
    p.pipe.src.macro_tile_size = 1;
    p.pipe.dest.odm_combine = c.odm;
    p.pipe.dest.full_recout_width = c.full_recout;
    p.pipe.scale_ratio_depth.hscl_ratio = c.hratio;
    EXPECT_EQ(params_of(lib.get(), p).dlg_l.swath_width_ub, c.swath) << c.odm << " " << c.hratio;
  }
}

// Linear rows: q = 84 requests x 8192 elements / pitch.  q = 0 (pitch
// beyond the buffer's reach) gives the tallest row and no warning; q of 4
// gives 4 lines, -1 in the register, and the one-time warning.
void linear_rows_of_wide_pitches(const Gen& g) {
  auto lib = lib_of(g.project);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.sw_mode = 0;
  p.pipe.src.data_pitch = 688128 + 1;  // q = 0
  dml_rq_params rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
  p.pipe.src.data_pitch = 688128 / 4;  // q = 4
  rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.dlg_l.dpte_row_height, 4u);
  const dml_rq_regs r = regs_of(g, lib.get(), p);
  EXPECT_EQ(r.rq_regs_l.pte_row_height_linear, 0xffffffffu);
  regs_of(g, lib.get(), p);  // a second time: silent
  p.pipe.src.data_pitch = 0;  // degenerate: no division, the tallest row
  EXPECT_EQ(params_of(lib.get(), p).dlg_l.dpte_row_height, 128u);
}

TEST(Dml3xRq, short_linear_rows_warn_once_naming_the_generation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(count_warnings_in_child([] { linear_rows_of_wide_pitches(kGens[0]); },
                                      "dcn30/display_rq_dlg_calc_30:676"),
              testing::ExitedWithCode(1), "");
  EXPECT_EXIT(count_warnings_in_child([] { linear_rows_of_wide_pitches(kGens[1]); },
                                      "dcn31/display_rq_dlg_calc_31:673"),
              testing::ExitedWithCode(1), "");
  // In this process too the values are right whether or not it warned.
  dmlfix::on_machine([] {
    for (const Gen& g : kGens) linear_rows_of_wide_pitches(g);
  });
}

// ---- Deadline and QoS images ----

// A clocked single pipe: reference clock 100 MHz, pixel clock 200 MHz
// (ratio 0.5), htotal 2200, DPP clock 400 MHz; 64 KB tiles on 4 KB pages.
dml_pipe_params dlg_pipe() {
  dml_pipe_params p = dmlfix::plane_pipe(1920, 1080, 2200, 1125, 200.0);
  p.pipe.src.macro_tile_size = 1;
  p.pipe.dest.hblank_end = 280;
  p.pipe.dest.vblank_start = 1080;
  p.pipe.dest.vblank_end = 45;
  p.pipe.dest.vstartup_start = 40;
  p.clks_cfg.voltage = 1;
  p.clks_cfg.dcfclk_mhz = 600;
  p.clks_cfg.socclk_mhz = 700;
  p.clks_cfg.dppclk_mhz = 400;
  return p;
}

struct Images {
  dml_dlg_regs dlg;
  dml_ttu_regs ttu;
};

// Runs the recalculation once for these pipes, then places the plane-0
// results the deadline calculation reads.
struct Rig {
  std::unique_ptr<display_mode_lib> lib;
  std::vector<dml_pipe_params> pipes;

  Rig(const Gen& g, std::vector<dml_pipe_params> ps) : lib(lib_of(g.project)), pipes(ps) {
    orv::dml_recalculate_params(lib.get(), pipes.data(), static_cast<uint32_t>(pipes.size()));
    orv::dml_vba_vars& v = lib->vba;
    v.DestinationLinesForPrefetch[0] = 10.5;
    v.DestinationLinesToRequestVMInVBlank[0] = 1.25;
    v.DestinationLinesToRequestRowInVBlank[0] = 2;
    v.DestinationLinesToRequestVMInImmediateFlip[0] = 0.75;
    v.DestinationLinesToRequestRowInImmediateFlip[0] = 1.5;
    v.DSTXAfterScaler[0] = 301.7;
    v.DSTYAfterScaler[0] = 3.9;
    v.VRatioPrefetchY[0] = 1.5;
    v.VRatioPrefetchC[0] = 0.25;
    v.MinTTUVBlank[0] = 12.5;
    v.TimePerVMGroupVBlank[0] = 0.5;
    v.TimePerVMGroupFlip[0] = 100000;  // beyond 23 bits
    v.TimePerVMRequestVBlank[0] = 0.0625;
    v.TimePerVMRequestFlip[0] = 0.125;
    v.Tdmdl_vm[0] = 2.5;
    v.Tdmdl[0] = 7.25;
  }

  Images run(const Gen& g, uint32_t idx = 0) {
    Images im;
    std::memset(&im, 0xa5, sizeof im);
    g.dlg(lib.get(), &im.dlg, &im.ttu, pipes.data(), static_cast<uint32_t>(pipes.size()), idx,
          true, true, true, false, true);
    return im;
  }
};

TEST(Dml3xRq, deadline_and_qos_images_of_a_single_plane) {
  dmlfix::on_machine([] {
    for (const Gen& g : kGens) {
      SCOPED_TRACE(g.dcn31);
      Rig rig(g, {dlg_pipe()});
      const Images im = rig.run(g);
      const dml_dlg_regs& d = im.dlg;
      EXPECT_EQ(d.ref_freq_to_pix_freq, 1u << 18);
      EXPECT_EQ(d.refcyc_per_htotal, 281600u);  // 0.5 x 2200 x 256
      EXPECT_EQ(d.refcyc_h_blank_end, 140u);
      EXPECT_EQ(d.dlg_vblank_end, 45u);
      EXPECT_EQ(d.min_dst_y_next_start, 4320u);
      EXPECT_EQ(d.vready_after_vcount0, 1u);
      EXPECT_EQ(d.refcyc_x_after_scaler, 150u);  // 301 x 0.5
      EXPECT_EQ(d.dst_y_after_scaler, 3u);
      EXPECT_EQ(d.dst_y_prefetch, 42u);
      EXPECT_EQ(d.dst_y_per_vm_vblank, 5u);
      EXPECT_EQ(d.dst_y_per_row_vblank, 8u);
      EXPECT_EQ(d.dst_y_per_vm_flip, 3u);
      EXPECT_EQ(d.dst_y_per_row_flip, 6u);
      EXPECT_EQ(d.vratio_prefetch, 786432u);
      EXPECT_EQ(d.vratio_prefetch_c, 131072u);
      // Rv = 2 x 2200 x 0.5 = 2200 over one PTE group and two meta chunks.
      EXPECT_EQ(d.refcyc_per_pte_group_vblank_l, 2200u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_vblank_l, 1100u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_vblank_c, 1100u);  // repeats luma
      // Rf = 1650.
      EXPECT_EQ(d.refcyc_per_pte_group_flip_l, 1650u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_flip_l, 825u);
      EXPECT_EQ(d.dst_y_per_pte_row_nom_l, 512u);
      EXPECT_EQ(d.dst_y_per_meta_row_nom_l, 256u);
      EXPECT_EQ(d.refcyc_per_pte_group_nom_l, 140800u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_nom_l, 35200u);
      // Prefetch: the 1920-wide swath x 100 / 800 (hscale 2 x DPP clock);
      // active: the 1920 output pixels at the pixel rate.
      EXPECT_EQ(d.refcyc_per_line_delivery_pre_l, 240u);
      EXPECT_EQ(d.refcyc_per_line_delivery_l, 960u);
      EXPECT_EQ(d.chunk_hdl_adjust_cur0, 3u);
      EXPECT_EQ(d.chunk_hdl_adjust_cur1, 3u);
      EXPECT_EQ(d.dst_y_offset_cur0, 0u);
      EXPECT_EQ(d.dst_y_offset_cur1, 0u);
      EXPECT_EQ(d.xfc_reg_transfer_delay, 0u);
      EXPECT_EQ(d.xfc_reg_prefetch_margin, 0u);
      EXPECT_EQ(d.dst_y_delta_drq_limit, 0x7fffu);
      EXPECT_EQ(d.refcyc_per_vm_group_vblank, 50u);
      EXPECT_EQ(d.refcyc_per_vm_group_flip, 8388607u);
      EXPECT_EQ(d.refcyc_per_vm_req_vblank, 6400u);
      EXPECT_EQ(d.refcyc_per_vm_req_flip, 12800u);
      EXPECT_EQ(d.refcyc_per_vm_dmdata, 0u);  // no dynamic metadata
      EXPECT_EQ(d.dmdata_dl_delta, g.dcn31 ? 725u : 0u);
      // One plane: the chroma fields stay 0.
      EXPECT_EQ(d.refcyc_per_pte_group_vblank_c, 0u);
      EXPECT_EQ(d.refcyc_per_pte_group_flip_c, 0u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_flip_c, 0u);
      EXPECT_EQ(d.dst_y_per_pte_row_nom_c, 0u);
      EXPECT_EQ(d.refcyc_per_pte_group_nom_c, 0u);
      EXPECT_EQ(d.refcyc_per_meta_chunk_nom_c, 0u);
      EXPECT_EQ(d.refcyc_per_line_delivery_pre_c, 0u);
      EXPECT_EQ(d.refcyc_per_line_delivery_c, 0u);
      // DCN 3.0 repeats the luma meta rows; DCN 3.1 computes chroma's (none).
      EXPECT_EQ(d.dst_y_per_meta_row_nom_c, g.dcn31 ? 0u : 256u);

      const dml_ttu_regs& t = im.ttu;
      EXPECT_EQ(t.qos_level_low_wm, 0u);
      EXPECT_EQ(t.qos_level_high_wm, 4400u);
      EXPECT_EQ(t.min_ttu_vblank, 1250u);
      EXPECT_EQ(t.qos_level_flip, 14u);
      // Requests: 1920 x 100 / 800 / 240 and 960 / 240 cycles.
      EXPECT_EQ(t.refcyc_per_req_delivery_pre_l, 1024u);
      EXPECT_EQ(t.refcyc_per_req_delivery_l, 4096u);
      EXPECT_EQ(t.refcyc_per_req_delivery_pre_c, 0u);
      EXPECT_EQ(t.refcyc_per_req_delivery_c, 0u);
      // The 256-wide 32-bit cursor: four 64-pixel requests.
      EXPECT_EQ(t.refcyc_per_req_delivery_pre_cur0, 8u * 1024);
      EXPECT_EQ(t.refcyc_per_req_delivery_cur0, 32u * 1024);
      EXPECT_EQ(t.refcyc_per_req_delivery_pre_cur1, 0u);
      EXPECT_EQ(t.refcyc_per_req_delivery_cur1, 0u);
      EXPECT_EQ(t.qos_level_fixed_l, 8u);
      EXPECT_EQ(t.qos_level_fixed_c, 8u);
      EXPECT_EQ(t.qos_level_fixed_cur0, 8u);
      EXPECT_EQ(t.qos_level_fixed_cur1, 0u);
      EXPECT_EQ(t.qos_ramp_disable_l, 0u);
      EXPECT_EQ(t.qos_ramp_disable_cur1, 0u);
    }
  });
}

TEST(Dml3xRq, two_plane_surface_fills_the_chroma_fields) {
  dmlfix::on_machine([] {
    for (const Gen& g : kGens) {
      dml_pipe_params p = dlg_pipe();
      p.pipe.src.source_format = orv::DML_SRC_420_8;
      p.pipe.src.viewport_width_c = 960;
      p.pipe.src.viewport_height_c = 540;
      p.pipe.src.data_pitch_c = 960;
      p.pipe.scale_ratio_depth.vscl_ratio_c = 0.5;
      Rig rig(g, {p});
      const dml_rq_params rq = params_of(rig.lib.get(), p);
      const Images im = rig.run(g);
      const dml_dlg_regs& d = im.dlg;
      SCOPED_TRACE(g.dcn31);
      EXPECT_EQ(d.refcyc_per_pte_group_vblank_c, 2200u / rq.dlg_c.dpte_groups_per_row_ub);
      EXPECT_EQ(d.refcyc_per_pte_group_flip_c, 1650u / rq.dlg_c.dpte_groups_per_row_ub);
      EXPECT_EQ(d.refcyc_per_meta_chunk_flip_c, 1650u / rq.dlg_c.meta_chunks_per_row_ub);
      EXPECT_EQ(d.dst_y_per_pte_row_nom_c, 8u * rq.dlg_c.dpte_row_height);
      EXPECT_EQ(d.refcyc_per_pte_group_nom_c,
                2u * rq.dlg_c.dpte_row_height * 1100 / rq.dlg_c.dpte_groups_per_row_ub);
      EXPECT_EQ(d.refcyc_per_meta_chunk_nom_c,
                2u * rq.dlg_c.meta_row_height * 1100 / rq.dlg_c.meta_chunks_per_row_ub);
      EXPECT_EQ(d.dst_y_per_meta_row_nom_c,
                g.dcn31 ? 8u * rq.dlg_c.meta_row_height : 4u * rq.dlg_l.meta_row_height);
      // Chroma: prefetch ratio 0.25 and ratio 0.5 both at most 1, so the
      // 1920 output pixels at the pixel rate.
      EXPECT_EQ(d.refcyc_per_line_delivery_pre_c, 960u);
      EXPECT_EQ(d.refcyc_per_line_delivery_c, 960u);
      EXPECT_EQ(im.ttu.refcyc_per_req_delivery_c,
                static_cast<uint32_t>(1024.0 * 960 / rq.dlg_c.req_per_swath_ub));
      EXPECT_EQ(im.ttu.refcyc_per_req_delivery_pre_c, im.ttu.refcyc_per_req_delivery_c);
      EXPECT_NE(im.ttu.refcyc_per_req_delivery_c, 0u);
    }
  });
}

TEST(Dml3xRq, interlaced_timing_halves_the_vertical_blank) {
  struct Case {
    bool interlaced;
    uint32_t vstartup;
    uint32_t vblank_end_field, next_start, vready_after;
  } cases[] = {
      {true, 40, 22, 1080, 1},   // 20 <= 22.5
      {true, 46, 22, 1080, 1},   // 23 - 0.5 <= 22.5
      {true, 47, 22, 1080, 0},   // 23.5 - 0.5 > 22.5
      {false, 46, 45, 2164, 0},  // 46 - 0.5 > 45
      {false, 45, 45, 2164, 1},  // 45 - 0.5 <= 45
  };
  dmlfix::on_machine([&] {
    for (const Case& c : cases) {
      dml_pipe_params p = dlg_pipe();
      p.pipe.dest.interlaced = c.interlaced;
      p.pipe.dest.vblank_start = 541;
      p.pipe.dest.vblank_end = 45;
      p.pipe.dest.vstartup_start = c.vstartup;
      p.pipe.dest.vready_offset = 500;
      p.pipe.dest.vupdate_width = 300;
      p.pipe.dest.vupdate_offset = 300;  // 1100 / 2200 = half a line
      Rig rig(kGens[0], {p});
      const Images im = rig.run(kGens[0]);
      SCOPED_TRACE(testing::Message() << c.interlaced << " " << c.vstartup);
      EXPECT_EQ(im.dlg.dlg_vblank_end, c.vblank_end_field);
      EXPECT_EQ(im.dlg.min_dst_y_next_start, c.next_start);
      EXPECT_EQ(im.dlg.vready_after_vcount0, c.vready_after);
    }
  });
}

// An ODM pipe of a 3840-wide plane at ratio 1, split group 2.
dml_pipe_params odm_pipe(uint32_t odm) {
  dml_pipe_params p = dmlfix::plane_pipe(3840, 2160, 4400, 2250, 100.0);
  p.pipe.src.is_hsplit = true;
  p.pipe.src.hsplit_grp = 2;
  p.pipe.dest.odm_combine = odm;
  p.pipe.dest.hblank_end = 280;
  p.clks_cfg = dlg_pipe().clks_cfg;
  return p;
}

TEST(Dml3xRq, odm_pipes_offset_the_blank_end_by_their_share) {
  dmlfix::on_machine([] {
    struct Case {
      uint32_t odm;
      uint32_t expect[4];
    } cases[] = {{1, {280, 2200, 280, 2200}}, {2, {280, 1240, 2200, 3160}}};
    for (const Case& c : cases) {
      const uint32_t n = c.odm == 1 ? 2 : 4;
      // Another plane's split pipe after the first: it numbers in its own
      // group and does not take an index of this one.
      dml_pipe_params other = dmlfix::plane_pipe(1920, 1080, 2200, 1125, 100.0);
      other.pipe.src.is_hsplit = true;
      other.pipe.src.hsplit_grp = 7;
      other.pipe.dest.hblank_end = 280;
      other.clks_cfg = dlg_pipe().clks_cfg;
      std::vector<dml_pipe_params> ps = {odm_pipe(c.odm), other};
      for (uint32_t i = 1; i < n; ++i) ps.push_back(odm_pipe(c.odm));
      Rig rig(kGens[0], ps);
      const uint32_t at[4] = {0, 2, 3, 4};
      for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(rig.run(kGens[0], at[i]).dlg.refcyc_h_blank_end, c.expect[i]) << c.odm << i;
      EXPECT_EQ(rig.run(kGens[0], 1).dlg.refcyc_h_blank_end, 280u);
    }
    // The numbering covers six pipes; a seventh keeps index 0.
    std::vector<dml_pipe_params> ps(7, odm_pipe(2));
    Rig rig(kGens[0], ps);
    EXPECT_EQ(rig.run(kGens[0], 5).dlg.refcyc_h_blank_end, 280u + 5 * 960);
    EXPECT_EQ(rig.run(kGens[0], 6).dlg.refcyc_h_blank_end, 280u);
  });
}

TEST(Dml3xRq, delivery_per_line_and_request) {
  struct Case {
    uint32_t odm;
    double recout, vratio, rate;
    uint32_t width, reqs;
    double expect;
  } cases[] = {
      {0, 1920, 1.0, 800, 0, 1, 960},        // recout at the pixel rate
      {1, 3840, 1.0, 800, 0, 1, 1920},       // min(3840, 1920) x 2
      {2, 3840, 0.5, 800, 0, 2, 960},        // min(3840, 960) x 4 / 2 requests
      {1, 1000, 1.0, 800, 0, 1, 1000},       // the plane narrower than the share
      {0, 1920, 1.01, 800, 1928, 1, 241},    // scaled: width at the scaler's rate
      {2, 3840, 2.0, 400, 1928, 4, 120.5},   // ODM plays no part when scaled
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(orv::dml30_get_refcyc_per_delivery(c.odm, c.recout, 3840, 100, 200, c.vratio,
                                                         c.rate, c.width, c.reqs),
                     c.expect)
        << c.odm << " " << c.vratio;
}

TEST(Dml3xRq, scaler_rate_and_split_width_enter_the_line_delivery) {
  // vratio above 1 selects the scaler's rate: swath 1920 x 100 / rate.
  struct Case {
    double hratio;
    uint32_t htaps;
    uint32_t line_l;
  } cases[] = {
      {1.5, 4, 160},  // factor 3: 1920 x 100 / 1200
      {1.5, 8, 320},  // factor 1.5
      {2.5, 4, 120},  // capped at 4
      {0.5, 8, 240},  // downscale: 2
      {5.0, 8, 120},  // capped at 4
      {1.5, 6, 160},  // six taps still double the ratio
  };
  dmlfix::on_machine([&] {
    for (const Case& c : cases) {
      dml_pipe_params p = dlg_pipe();
      p.pipe.scale_ratio_depth.hscl_ratio = c.hratio;
      p.pipe.scale_taps.htaps = c.htaps;
      p.pipe.scale_ratio_depth.vscl_ratio = 1.25;
      Rig rig(kGens[0], {p});
      EXPECT_EQ(rig.run(kGens[0]).dlg.refcyc_per_line_delivery_l, c.line_l) << c.hratio;
    }
    // A split pipe without a full width counts twice its own.
    dml_pipe_params p = dlg_pipe();
    p.pipe.dest.recout_width = 960;
    p.pipe.dest.full_recout_width = 0;
    p.pipe.src.is_hsplit = true;
    Rig rig(kGens[0], {p});
    EXPECT_EQ(rig.run(kGens[0]).dlg.refcyc_per_line_delivery_l, 960u);
    p.pipe.src.is_hsplit = false;
    Rig rig2(kGens[0], {p});
    EXPECT_EQ(rig2.run(kGens[0]).dlg.refcyc_per_line_delivery_l, 480u);
  });
}

TEST(Dml3xRq, cursor_request_width_follows_width_and_format) {
  struct Case {
    uint32_t width;
    int32_t format;
    double vratio_pre;
    double pre, cur;
  } cases[] = {
      {64, 1, 1.0, 32, 32},     // one 64-pixel request: 0.5 x 64
      {20, 1, 1.0, 10, 10},     // one 32-pixel request
      {16, 1, 1.0, 8, 8},       // one 16-pixel request
      {100, 0, 1.0, 50, 50},    // 2 bits per pixel: one 256-pixel request
      {256, 1, 2.0, 8, 32},     // prefetch at the scaler's rate: 100 x 256 / 800 / 4
      {0, 1, 1.0, 0, 0},
  };
  for (const Case& c : cases) {
    double pre = -1, cur = -1;
    orv::dml30_calculate_ttu_cursor(&pre, &cur, c.width, 100, 0.5, 800, 1.0, c.vratio_pre, 1.0,
                                    c.format);
    EXPECT_DOUBLE_EQ(pre, c.pre) << c.width;
    EXPECT_DOUBLE_EQ(cur, c.cur) << c.width;
  }
}

TEST(Dml3xRq, second_cursor_and_dynamic_metadata_differ_by_generation) {
  dmlfix::on_machine([] {
    for (const Gen& g : kGens) {
      dml_pipe_params p = dlg_pipe();
      p.pipe.src.num_cursors = 2;
      p.pipe.src.cur1_src_width = 64;
      p.pipe.src.cur1_bpp = 1;
      p.pipe.src.dynamic_metadata_enable = true;
      p.pipe.src.gpuvm = true;
      p.pipe.src.hostvm = true;
      Rig rig(g, {p});
      Images im = rig.run(g);
      SCOPED_TRACE(g.dcn31);
      // DCN 3.0: 4 levels x (4 + 1) x 4 us x 100 MHz; DCN 3.1: the
      // recalculated times.
      EXPECT_EQ(im.dlg.refcyc_per_vm_dmdata, g.dcn31 ? 250u : 8000u);
      EXPECT_EQ(im.dlg.dmdata_dl_delta, g.dcn31 ? 725u : 0u);
      EXPECT_EQ(im.ttu.refcyc_per_req_delivery_cur1, g.dcn31 ? 0u : 32u * 1024);
      EXPECT_EQ(im.ttu.refcyc_per_req_delivery_pre_cur1, g.dcn31 ? 0u : 8u * 1024);
      EXPECT_EQ(im.ttu.refcyc_per_req_delivery_cur0, 32u * 1024);

      p.pipe.src.hostvm = false;
      Rig rig2(g, {p});
      EXPECT_EQ(rig2.run(g).dlg.refcyc_per_vm_dmdata, g.dcn31 ? 250u : 1600u);
      p.pipe.src.gpuvm = false;
      Rig rig3(g, {p});
      im = rig3.run(g);
      EXPECT_EQ(im.dlg.refcyc_per_vm_dmdata, 0u);
      EXPECT_EQ(im.dlg.dmdata_dl_delta, g.dcn31 ? 725u : 0u);
    }
  });
}

TEST(Dml3xRq, fpga_project_clamps_the_prefetch_ratio) {
  struct Case {
    orv::dml_project project;
    dlg_reg_fn fn;
    uint32_t expect;
  } cases[] = {
      {orv::DML_PROJECT_DCN31_FPGA, orv::dml31_rq_dlg_get_dlg_reg, 4194303},
      {orv::DML_PROJECT_DCN31, orv::dml31_rq_dlg_get_dlg_reg, 9u << 19},
      {orv::DML_PROJECT_DCN30, orv::dml30_rq_dlg_get_dlg_reg, 9u << 19},
  };
  dmlfix::on_machine([&] {
    for (const Case& c : cases) {
      const Gen g = {c.project, nullptr, c.fn, c.project != orv::DML_PROJECT_DCN30};
      Rig rig(g, {dlg_pipe()});
      rig.lib->vba.VRatioPrefetchY[0] = 9;
      rig.lib->vba.VRatioPrefetchC[0] = 9;
      const Images im = rig.run(g);
      EXPECT_EQ(im.dlg.vratio_prefetch, c.expect) << c.project;
      EXPECT_EQ(im.dlg.vratio_prefetch_c, 9u << 19);
    }
    // The nominal times clamp as the VM times do.
    Rig rig(kGens[0], {dlg_pipe()});
    rig.pipes[0].pipe.scale_ratio_depth.vscl_ratio = 0.001;
    orv::dml_recalculate_params(rig.lib.get(), rig.pipes.data(), 1);
    rig.lib->vba.DestinationLinesToRequestRowInVBlank[0] = 2;
    const Images im = rig.run(kGens[0]);
    EXPECT_EQ(im.dlg.refcyc_per_pte_group_nom_l, 8388607u);
    EXPECT_EQ(im.dlg.refcyc_per_meta_chunk_nom_l, 8388607u);
  });
}

TEST(Dml3xRq, deadline_checks_warn_naming_the_generation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A reference clock four times the pixel clock fails the ratio check and
  // drives several others out of range; each reports once.
  auto run_twice = [](const Gen& g) {
    dml_pipe_params p = dlg_pipe();
    p.pipe.dest.pixel_rate_mhz = 25;
    Rig rig(g, {p});
    rig.run(g);
    rig.run(g);
  };
  EXPECT_EXIT(count_warnings_in_child([&] { run_twice(kGens[0]); },
                                      "dcn30/display_rq_dlg_calc_30:"),
              testing::ExitedWithCode(4), "");
  EXPECT_EXIT(count_warnings_in_child([&] { run_twice(kGens[1]); },
                                      "dcn31/display_rq_dlg_calc_31:"),
              testing::ExitedWithCode(4), "");
}

TEST(Dml3xRq, deadline_checks_warn_at_their_bounds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Ratio 1 and a 75-pixel line: the blank end reaches 8192 cycles, the
  // line delivery of an 8192-wide output 8192, the nominal meta rows
  // (4 x 64 x 512) exactly 2^17 and the PTE rows beyond it, and prefetch
  // lines equal to the VM and row lines, and (one request per 8-pixel
  // swath) request deliveries of 8192 in prefetch and active, and 8192
  // cycles after the scaler: eight.  99 VM and row
  // lines stay below the short-line bound of 100, and 7.9 lines after
  // the scaler are stored (and checked) as 7.
  EXPECT_EXIT(count_warnings_in_child(
                  [] {
                    dml_pipe_params p = dlg_pipe();
                    p.pipe.dest.pixel_rate_mhz = 100;
                    p.pipe.dest.htotal = 75;
                    p.pipe.dest.hblank_end = 8192;
                    p.pipe.dest.vblank_start = 10;
                    p.pipe.dest.recout_width = 8192;
                    p.pipe.src.viewport_width = 8;  // one request per swath
                    p.pipe.src.data_pitch = 8;
                    p.pipe.scale_ratio_depth.vscl_ratio = 1.0 / 512;
                    Rig rig(kGens[0], {p});
                    orv::dml_vba_vars& v = rig.lib->vba;
                    v.DestinationLinesToRequestVMInVBlank[0] = 99;
                    v.DestinationLinesToRequestRowInVBlank[0] = 99;
                    v.DestinationLinesForPrefetch[0] = 198;  // at the sum: reported
                    v.DSTXAfterScaler[0] = 8192;  // 8192 cycles: reported
                    v.DSTYAfterScaler[0] = 7.9;
                    v.VRatioPrefetchY[0] = 1;
                    v.MinTTUVBlank[0] = 0;
                    const Images im = rig.run(kGens[0]);
                    if (im.dlg.refcyc_h_blank_end != 8192 ||
                        im.dlg.refcyc_per_line_delivery_l != 8192 ||
                        im.dlg.dst_y_per_meta_row_nom_l != (1u << 17) ||
                        im.dlg.dst_y_after_scaler != 7)
                      _exit(100);
                  },
                  "dcn30/display_rq_dlg_calc_30:"),
              testing::ExitedWithCode(8), "");
  // Cursor deliveries of exactly 8192 cycles report (once each), a cursor
  // of 256 pixels does not, one of 257 does.
  EXPECT_EXIT(count_warnings_in_child(
                  [] {
                    double pre, cur;
                    // prefetch: 100 x 256 / 0.78125 / 4; active: 128 x 256 / 4
                    orv::dml30_calculate_ttu_cursor(&pre, &cur, 256, 100, 128, 0.78125, 1.0, 2.0,
                                                    1.0, 1);
                    if (pre != 8192 || cur != 8192) _exit(100);
                    orv::dml30_calculate_ttu_cursor(&pre, &cur, 257, 100, 0.5, 800, 1.0, 1.0,
                                                    1.0, 1);
                  },
                  "dcn30/display_rq_dlg_calc_30:"),
              testing::ExitedWithCode(3), "");
}

TEST(Dml3xRq, vm_times_clamp_from_exactly_two_to_the_23) {
  dmlfix::on_machine([] {
    dml_pipe_params p = dlg_pipe();
    p.clks_cfg.refclk_mhz = 128;
    p.pipe.dest.pixel_rate_mhz = 256;
    Rig rig(kGens[0], {p});
    rig.lib->vba.TimePerVMGroupVBlank[0] = 65536;      // 2^23 cycles
    rig.lib->vba.TimePerVMGroupFlip[0] = 65535.99;     // 8388606.72
    rig.lib->vba.TimePerVMRequestVBlank[0] = 64;       // 2^23
    rig.lib->vba.TimePerVMRequestFlip[0] = 63.9921875;  // 2^23 - 1024
    const Images im = rig.run(kGens[0]);
    EXPECT_EQ(im.dlg.refcyc_per_vm_group_vblank, 8388607u);
    EXPECT_EQ(im.dlg.refcyc_per_vm_group_flip, 8388606u);
    EXPECT_EQ(im.dlg.refcyc_per_vm_req_vblank, 8388607u);
    EXPECT_EQ(im.dlg.refcyc_per_vm_req_flip, 8388608u - 1024);
  });
}

TEST(Dml3xRq, rows_one_element_past_a_request_take_another_request) {
  auto lib = lib_of(orv::DML_PROJECT_DCN30);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  p.pipe.src.macro_tile_size = 1;
  p.pipe.src.viewport_width = 1921;
  p.pipe.src.viewport_height = 1537;
  p.pipe.src.data_pitch = 2048;
  p.pipe.src.meta_pitch = 2048;
  p.pipe.src.surface_height_y = 2160;
  dml_rq_params rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1928u);
  EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 16u);  // (1920 + 128) / 128
  EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 31u);  // (1920 + 64) / 64
  // 2048 x (1536 + 512) x 4 / 256 = 65536 meta bytes: 3 requests.
  EXPECT_EQ(rq.dlg_l.meta_pte_bytes_per_frame_ub, 3u * 64);
  p.pipe.src.source_scan = 1;
  p.pipe.src.viewport_height = 1153;
  rq = params_of(lib.get(), p);
  EXPECT_EQ(rq.dlg_l.swath_width_ub, 1160u);
  EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 10u);  // (1152 + 128) / 128
  EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 19u);  // (1152 + 64) / 64
}

}  // namespace dml3xrq
