// DCN 2.0 request, deadline and QoS register calculation (both projects):
// request parameters and the request image for tiled, linear, vertical and
// 4:2:0 surfaces, and the deadline and QoS images of the realistic 1080p60
// plane after the performance calculation.  Expected values are worked out
// by hand from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_mode_vba_20.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn20/display_rq_dlg_calc_20.h"
#include "tests/dml/dml_fixture.h"

namespace dml20rqdlg {

using orv::display_mode_lib;
using orv::dml_pipe_params;
using orv::dml_rq_params;
using orv::dml_rq_regs;

using rq_params_fn = void (*)(display_mode_lib*, dml_rq_params*, const orv::dml_pipe_src_params*);
using rq_reg_fn = void (*)(display_mode_lib*, dml_rq_regs*, const dml_pipe_params*);
struct Twin {
  orv::dml_project project;
  rq_params_fn params;
  rq_reg_fn reg;
};
const Twin kTwins[] = {
    {orv::DML_PROJECT_DCN20, orv::dml20_rq_dlg_get_rq_params, orv::dml20_rq_dlg_get_rq_reg},
    {orv::DML_PROJECT_DCN20_V2, orv::dml20v2_rq_dlg_get_rq_params, orv::dml20v2_rq_dlg_get_rq_reg}};

dml_rq_params params_of(const Twin& t, display_mode_lib* lib, const dml_pipe_params& p) {
  dml_rq_params rq;
  std::memset(&rq, 0, sizeof rq);
  t.params(lib, &rq, &p.pipe.src);
  return rq;
}

dml_rq_regs regs_of(const Twin& t, display_mode_lib* lib, const dml_pipe_params& p) {
  dml_rq_regs r;
  std::memset(&r, 0xa5, sizeof r);  // the calculation zero-fills it
  t.reg(lib, &r, &p);
  return r;
}

TEST(Dml20RqDlg, tiled_1920_wide_32_bit_surface) {
  struct Case {
    uint32_t det_kbytes;
    uint32_t swath_lines;
  } cases[] = {{164, 8}, {64, 4}};  // 2 x 61696 bytes fit 164 KB, not 64 KB
  for (const Twin& t : kTwins) {
    for (const Case& c : cases) {
      auto lib = dmlfix::ziza10_lib(t.project);
      lib->ip.det_buffer_size_kbytes = c.det_kbytes;
      dml_pipe_params p = dmlfix::pipe_1080p60();
      p.pipe.src.macro_tile_size = 1;  // 64 KB
      const dml_rq_params rq = params_of(t, lib.get(), p);
      EXPECT_EQ(rq.yuv420, 0u);
      EXPECT_EQ(rq.misc_l.blk256_height, 8u);
      EXPECT_EQ(rq.misc_l.blk256_width, 8u);
      EXPECT_EQ(rq.dlg_l.swath_width_ub, 1928u);
      EXPECT_EQ(rq.dlg_l.req_per_swath_ub, 241u);
      EXPECT_EQ(rq.misc_l.full_swath_bytes, 61696u);
      EXPECT_EQ(rq.misc_l.stored_swath_bytes, 2 * 61696u);
      EXPECT_EQ(rq.dlg_l.swath_height, c.swath_lines);
      // Page-table requests of 128 bytes cover 128 x 128 elements: rows of
      // 128 lines, 2048 / 128 = 16 requests, one 2048-byte group.
      EXPECT_EQ(rq.dlg_l.dpte_row_height, 128u);
      EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, 16u);
      EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, 2048u);
      EXPECT_EQ(rq.dlg_l.dpte_groups_per_row_ub, 1u);
      EXPECT_EQ(rq.sizing_l.dpte_group_bytes, 2048u);
      // Meta requests cover 64 x 64 elements: 1984 / 64 = 31 per row of 64
      // lines; 2048-element chunks, 1984 left over is above 2 x 256 - 64.
      EXPECT_EQ(rq.dlg_l.meta_req_per_row_ub, 31u);
      EXPECT_EQ(rq.dlg_l.meta_bytes_per_row_ub, 31u * 64);
      EXPECT_EQ(rq.dlg_l.meta_row_height, 64u);
      EXPECT_EQ(rq.dlg_l.meta_chunks_per_row_ub, 2u);
      // No meta surface (pitch 0): still one request per frame.
      EXPECT_EQ(rq.dlg_l.meta_pte_bytes_per_frame_ub, 64u);

      const dml_rq_regs r = regs_of(t, lib.get(), p);
      const orv::dml_rq_regs_plane l = r.rq_regs_l;
      EXPECT_EQ(l.chunk_size, 3u);
      EXPECT_EQ(l.min_chunk_size, 3u);
      EXPECT_EQ(l.meta_chunk_size, 1u);
      EXPECT_EQ(l.min_meta_chunk_size, 3u);
      EXPECT_EQ(l.dpte_group_size, 5u);
      EXPECT_EQ(l.mpte_group_size, 5u);
      EXPECT_EQ(l.swath_height, c.swath_lines == 8 ? 3u : 2u);
      EXPECT_EQ(l.pte_row_height_linear, 4u);
      EXPECT_EQ(r.drq_expansion_mode, 2u);
      EXPECT_EQ(r.prq_expansion_mode, 1u);
      EXPECT_EQ(r.mrq_expansion_mode, 1u);
      EXPECT_EQ(r.crq_expansion_mode, 1u);
      // A single-plane surface: every chroma register and the plane-1 base 0.
      orv::dml_rq_regs_plane zero;
      std::memset(&zero, 0, sizeof zero);
      EXPECT_EQ(std::memcmp(&r.rq_regs_c, &zero, sizeof zero), 0);
      EXPECT_EQ(r.plane1_base_address, 0u);
      EXPECT_EQ(r.aperture_low_addr, 0u);
      EXPECT_EQ(r.aperture_high_addr, 0u);
    }
  }
}

TEST(Dml20RqDlg, linear_surface_rows_follow_the_pitch) {
  // A 64-byte request covers 8 pages of 1024 elements: 8192 elements.  The
  // buffer holds min(65536 x 48 / 4, 84 x 8192) = 688128 elements, so the
  // row is 2 ^ floor(log2(688128 / pitch)) lines, at most 128; below one
  // line the exponent is negative and the unsigned limit makes it 128.
  struct Case {
    uint32_t pitch;
    uint32_t row_lines;
    uint32_t reg;
  } cases[] = {{1920, 128, 4},   {8192, 64, 3},        {65536, 8, 0},
               {262144, 2, 0xfffffffeu}, {1048576, 128, 4}};
  // Rows under 8 lines warn once, and the value stands.
  const auto lines = dmlfix::on_machine([&] {
  for (const Twin& t : kTwins) {
    for (const Case& c : cases) {
      auto lib = dmlfix::ziza10_lib(t.project);
      dml_pipe_params p = dmlfix::pipe_1080p60();
      p.pipe.src.sw_mode = 0;
      p.pipe.src.data_pitch = c.pitch;
      const dml_rq_params rq = params_of(t, lib.get(), p);
      EXPECT_EQ(rq.dlg_l.swath_height, 1u);
      EXPECT_EQ(rq.dlg_l.dpte_row_height, c.row_lines) << c.pitch;
      const uint32_t bound = (c.pitch * c.row_lines - 1 + 8191) / 8192 * 8192 + 8192;
      EXPECT_EQ(rq.dlg_l.dpte_req_per_row_ub, bound / 8192) << c.pitch;
      EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, bound / 8192 * 64);
      const dml_rq_regs r = regs_of(t, lib.get(), p);
      EXPECT_EQ(r.rq_regs_l.swath_height, 0u);
      EXPECT_EQ(r.rq_regs_l.pte_row_height_linear, c.reg) << c.pitch;
    }
  }
  });
  EXPECT_TRUE(dmlfix::has_line(lines, "display_rq_dlg_calc_20"));
}

TEST(Dml20RqDlg, vertical_scan_group_size_depends_on_the_tile) {
  struct Case {
    int32_t macro_tile;
    uint32_t group_bytes;
    uint32_t group_reg;
    uint32_t bytes_per_request;
  } cases[] = {{0, 512, 3, 64}, {1, 2048, 5, 128}};
  for (const Twin& t : kTwins) {
    for (const Case& c : cases) {
      auto lib = dmlfix::ziza10_lib(t.project);
      dml_pipe_params p = dmlfix::pipe_1080p60();
      p.pipe.src.source_scan = 1;
      p.pipe.src.macro_tile_size = c.macro_tile;
      const dml_rq_params rq = params_of(t, lib.get(), p);
      EXPECT_EQ(rq.sizing_l.dpte_group_bytes, c.group_bytes);
      EXPECT_EQ(rq.dlg_l.dpte_bytes_per_row_ub, rq.dlg_l.dpte_req_per_row_ub * c.bytes_per_request);
      // The swath runs down the 1080 lines in 8-line blocks.
      EXPECT_EQ(rq.dlg_l.swath_width_ub, 1088u);
      EXPECT_EQ(rq.misc_l.full_swath_bytes, 1088u * 8 * 4);
      EXPECT_EQ(regs_of(t, lib.get(), p).rq_regs_l.dpte_group_size, c.group_reg);
    }
  }
}

TEST(Dml20RqDlg, yuv420_detile_split_and_plane1_base) {
  // 8-bit 4:2:0 in 64 KB tiles: luma blocks 16 x 16 of 1 byte, chroma
  // 16 x 8 of 2 bytes; full swaths (width + 16 rounded) x 16 bytes each.
  // A stored luma-to-chroma ratio up to 1.5 splits the 164 KB buffer in
  // half (1312 units of 64 bytes); above it luma gets two thirds rounded
  // down to 256 bytes (111872 / 64 = 1748).
  struct Case {
    uint32_t luma_width;
    uint32_t chroma_width;
    uint32_t base;
  } cases[] = {{32, 16, 1312}, {48, 16, 1748}, {1920, 960, 1748}};
  for (const Twin& t : kTwins) {
    for (const Case& c : cases) {
      auto lib = dmlfix::ziza10_lib(t.project);
      dml_pipe_params p = dmlfix::pipe_1080p60();
      auto& src = p.pipe.src;
      src.source_format = orv::DML_SRC_420_8;
      src.macro_tile_size = 1;
      src.viewport_width = c.luma_width;
      src.viewport_width_c = c.chroma_width;
      src.viewport_height_c = 540;
      src.data_pitch_c = c.chroma_width;
      const dml_rq_params rq = params_of(t, lib.get(), p);
      EXPECT_EQ(rq.yuv420, 1u);
      EXPECT_EQ(rq.misc_l.blk256_height, 16u);
      EXPECT_EQ(rq.misc_c.blk256_height, 8u);
      EXPECT_EQ(rq.misc_l.full_swath_bytes, (c.luma_width + 16) / 16 * 16 * 16);
      EXPECT_EQ(rq.misc_c.full_swath_bytes, (c.chroma_width + 16) / 16 * 16 * 16);
      EXPECT_EQ(rq.misc_l.stored_swath_bytes, rq.misc_l.full_swath_bytes);
      EXPECT_EQ(rq.dlg_l.swath_height, 16u);
      EXPECT_EQ(rq.dlg_c.swath_height, 8u);
      const dml_rq_regs r = regs_of(t, lib.get(), p);
      EXPECT_EQ(r.plane1_base_address, c.base) << c.luma_width;
      EXPECT_EQ(r.rq_regs_c.chunk_size, 3u);
      EXPECT_EQ(r.rq_regs_c.swath_height, 3u);
      EXPECT_EQ(r.rq_regs_l.swath_height, 4u);
    }
  }
}

}  // namespace dml20rqdlg

namespace dml20rqdlg {

using orv::dml_dlg_regs;
using orv::dml_ttu_regs;

// Mode support, then the performance calculation at the level and clocks
// it chose, then the deadline and QoS images of pipe idx via the slot.
struct Images {
  std::unique_ptr<display_mode_lib> lib;
  dml_dlg_regs dlg;
  dml_ttu_regs ttu;
  dml_rq_regs rq;
};

Images images_of(orv::dml_project project, dml_pipe_params* pipes, uint32_t n, uint32_t idx) {
  Images im;
  im.lib = dmlfix::ziza10_lib(project);
  display_mode_lib* lib = im.lib.get();
  const uint32_t level = orv::dml_get_voltage_level(lib, pipes, n);
  const auto& v = lib->vba;
  for (uint32_t k = 0; k < n; ++k) {
    pipes[k].clks_cfg.voltage = static_cast<int32_t>(level);
    pipes[k].clks_cfg.dcfclk_mhz = v.DCFCLK;
    pipes[k].clks_cfg.socclk_mhz = v.SOCCLK;
    pipes[k].clks_cfg.dispclk_mhz = v.DISPCLK;
    pipes[k].clks_cfg.dppclk_mhz = v.RequiredDPPCLK[level][v.maxMpcComb][k];
  }
  std::memset(&im.dlg, 0xa5, sizeof im.dlg);
  std::memset(&im.ttu, 0xa5, sizeof im.ttu);
  lib->funcs.rq_dlg_get_dlg_reg(lib, &im.dlg, &im.ttu, pipes, n, idx, true, true, false, false,
                                false);
  lib->funcs.rq_dlg_get_rq_reg(lib, &im.rq, &pipes[idx]);
  return im;
}

TEST(Dml20RqDlg, deadline_and_qos_images_of_a_1080p60_plane) {
  for (auto project : {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2}) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.pipe.src.macro_tile_size = 1;
    Images im = images_of(project, &p, 1, 0);
    const auto& v = im.lib->vba;
    const dml_dlg_regs& d = im.dlg;
    const dml_ttu_regs& t = im.ttu;
    const double rfpf = 100 / 148.5;
    const double dppclk = p.clks_cfg.dppclk_mhz;
    EXPECT_EQ(d.ref_freq_to_pix_freq, uint32_t(rfpf * 524288));
    EXPECT_EQ(d.refcyc_per_htotal, 379259u);  // 2200 x 256 x 100 / 148.5
    EXPECT_EQ(t.qos_level_high_wm, 5925u);    // four lines
    const double ttu = v.MinTTUVBlank[0];
    EXPECT_EQ(t.min_ttu_vblank, uint32_t(ttu * 100));
    EXPECT_EQ(d.min_dst_y_next_start,
              project == orv::DML_PROJECT_DCN20 ? 4320u : uint32_t((1080 + ttu * 148.5 / 2200) * 4));
    EXPECT_EQ(d.dlg_vblank_end, 0u);
    EXPECT_EQ(d.vready_after_vcount0, 1u);
    // The prefetch budgets in quarter lines, the ratio with 19 fraction bits.
    EXPECT_EQ(d.dst_y_prefetch, uint32_t(v.DestinationLinesForPrefetch[0] * 4));
    EXPECT_EQ(d.dst_y_per_vm_vblank, uint32_t(v.DestinationLinesToRequestVMInVBlank[0] * 4));
    EXPECT_EQ(d.dst_y_per_row_vblank, uint32_t(v.DestinationLinesToRequestRowInVBlank[0] * 4));
    EXPECT_EQ(d.vratio_prefetch, uint32_t(v.VRatioPrefetchY[0] * 524288));
    EXPECT_EQ(d.vratio_prefetch_c, uint32_t(v.VRatioPrefetchC[0] * 524288));
    EXPECT_EQ(d.refcyc_x_after_scaler, uint32_t(std::trunc(v.DSTXAfterScaler[0]) * rfpf));
    // Per-row times: one PTE group and two meta chunks per row.
    const double row = v.DestinationLinesToRequestRowInVBlank[0] * 2200 * rfpf;
    EXPECT_EQ(d.refcyc_per_pte_group_vblank_l, uint32_t(row));
    EXPECT_EQ(d.refcyc_per_meta_chunk_vblank_l, uint32_t(row / 2));
    const uint32_t flip = uint32_t(v.DestinationLinesToRequestRowInImmediateFlip[0] * 2200 * rfpf);
    EXPECT_EQ(d.refcyc_per_pte_group_flip_l, flip);
    EXPECT_EQ(d.refcyc_per_meta_chunk_flip_l, flip / 2);
    // Nominal: 128-line PTE rows and 64-line meta rows at ratio 1.
    EXPECT_EQ(d.dst_y_per_pte_row_nom_l, 512u);
    EXPECT_EQ(d.refcyc_per_pte_group_nom_l, uint32_t(128 * 2200 * rfpf));
    EXPECT_EQ(d.dst_y_per_meta_row_nom_l, 256u);
    EXPECT_EQ(d.refcyc_per_meta_chunk_nom_l, uint32_t(64 * 2200 * rfpf / 2));
    // A line of 1920 pixels at ratio 1 takes 1920 pixel clocks; in
    // prefetch (ratio above 1) 1928 elements at 2 per DPP clock.
    EXPECT_GT(v.VRatioPrefetchY[0], 1.0);
    EXPECT_EQ(d.refcyc_per_line_delivery_l, 1292u);
    EXPECT_EQ(d.refcyc_per_line_delivery_pre_l, uint32_t(std::floor(100 * 1928 / (2 * dppclk))));
    EXPECT_EQ(t.refcyc_per_req_delivery_l, uint32_t(100 * 1920 / 148.5 / 241 * 1024));
    EXPECT_EQ(t.refcyc_per_req_delivery_pre_l, uint32_t(100 * 1920 / (2 * dppclk) / 241 * 1024));
    // The 256-pixel 32-bit cursor: four 64-pixel requests per line.
    EXPECT_EQ(t.refcyc_per_req_delivery_cur0, uint32_t(256 * rfpf / 4 * 1024));
    EXPECT_EQ(t.refcyc_per_req_delivery_pre_cur0, uint32_t(100 * 256 / (2 * dppclk) / 4 * 1024));
    EXPECT_EQ(t.refcyc_per_req_delivery_cur1, 0u);
    // Single plane: chroma 0 but for the two copies of the luma values.
    EXPECT_EQ(d.refcyc_per_meta_chunk_vblank_c, d.refcyc_per_meta_chunk_vblank_l);
    EXPECT_EQ(d.dst_y_per_meta_row_nom_c, d.dst_y_per_meta_row_nom_l);
    for (uint32_t x : {d.refcyc_per_pte_group_vblank_c, d.refcyc_per_pte_group_flip_c,
                       d.refcyc_per_meta_chunk_flip_c, d.dst_y_per_pte_row_nom_c,
                       d.refcyc_per_pte_group_nom_c, d.refcyc_per_meta_chunk_nom_c,
                       d.refcyc_per_line_delivery_pre_c, d.refcyc_per_line_delivery_c,
                       t.refcyc_per_req_delivery_c,
                       t.refcyc_per_req_delivery_pre_c})
      EXPECT_EQ(x, 0u);
    EXPECT_EQ(d.chunk_hdl_adjust_cur0, 3u);
    EXPECT_EQ(d.chunk_hdl_adjust_cur1, 3u);
    EXPECT_EQ(d.dst_y_delta_drq_limit, 0x7fffu);
    EXPECT_EQ(d.xfc_reg_prefetch_margin, 0u);
    EXPECT_EQ(t.qos_level_low_wm, 0u);
    EXPECT_EQ(t.qos_level_flip, 14u);
    EXPECT_EQ(t.qos_level_fixed_l, 8u);
    EXPECT_EQ(t.qos_level_fixed_c, 8u);
    EXPECT_EQ(t.qos_level_fixed_cur0, 8u);
    EXPECT_EQ(t.qos_level_fixed_cur1, 0u);
    EXPECT_EQ(t.qos_ramp_disable_l, 0u);
    EXPECT_EQ(im.rq.rq_regs_l.swath_height, 3u);
  }
}

// A performance calculation that only sets the minimum time to urgency,
// for the timing rules of the deadline image.
void ttu_of_ten(display_mode_lib* lib) { lib->vba.MinTTUVBlank[0] = 10; }

using dlg_fn = void (*)(display_mode_lib*, dml_dlg_regs*, dml_ttu_regs*, const dml_pipe_params*,
                        uint32_t, uint32_t, bool, bool, bool, bool, bool);

void stub_images(orv::dml_project project, const dml_pipe_params& p, dml_dlg_regs* d,
                 dml_ttu_regs* t) {
  auto lib = dmlfix::ziza10_lib(project);
  lib->funcs.recalculate = ttu_of_ten;
  const dlg_fn fn = project == orv::DML_PROJECT_DCN20 ? orv::dml20_rq_dlg_get_dlg_reg
                                                      : orv::dml20v2_rq_dlg_get_dlg_reg;
  // Without a prefetch schedule the budgets are 0, which warns.
  dmlfix::on_machine([&] { fn(lib.get(), d, t, &p, 1, 0, false, false, false, false, false); });
}

TEST(Dml20RqDlg, next_start_line_and_vready_with_and_without_interlace) {
  // vblank start 1084, end 40, VSTARTUP 60; the three offsets add up to 10
  // lines of 2200.  The second revision counts 10 us of urgency time into
  // the next-start line: 10 x 148.5 / 2200 = 0.675 lines.
  struct Case {
    bool interlaced;
    uint32_t vblank_end;
    uint32_t next_start_20;
    uint32_t next_start_20v2;
    uint32_t vready;
  } cases[] = {{false, 40, 4336, 4338, 0}, {true, 20, 2168, 2170, 1}};
  for (const Case& c : cases) {
    for (auto project : {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2}) {
      dml_pipe_params p = dmlfix::pipe_1080p60();
      p.clks_cfg.dppclk_mhz = 150;
      auto& dst = p.pipe.dest;
      dst.interlaced = c.interlaced;
      dst.vblank_start = 1084;
      dst.vblank_end = 40;
      dst.vstartup_start = 60;
      dst.vready_offset = 12000;
      dst.vupdate_width = 8000;
      dst.vupdate_offset = 2000;
      dml_dlg_regs d;
      dml_ttu_regs t;
      stub_images(project, p, &d, &t);
      EXPECT_EQ(d.dlg_vblank_end, c.vblank_end);
      EXPECT_EQ(d.min_dst_y_next_start,
                project == orv::DML_PROJECT_DCN20 ? c.next_start_20 : c.next_start_20v2)
          << project << " " << c.interlaced;
      EXPECT_EQ(d.vready_after_vcount0, c.vready) << c.interlaced;
      EXPECT_EQ(t.min_ttu_vblank, 1000u);
    }
  }
}

TEST(Dml20RqDlg, delivery_width_of_split_and_odm_pipes) {
  // At ratio 1 a line takes refclk x W / pixel clock: W is the recout
  // width, twice it for a split pipe without a full width, the full width
  // when given, and at most half the active width with ODM.
  struct Case {
    bool split;
    uint32_t full_width;
    uint32_t odm;
    double width;
  } cases[] = {{false, 0, 0, 1920}, {true, 0, 0, 3840}, {true, 2400, 0, 2400},
               {false, 0, 1, 960},  {true, 0, 1, 0}};
  for (const Case& c : cases) {
    dml_pipe_params p = dmlfix::pipe_1080p60();
    p.clks_cfg.dppclk_mhz = 150;
    p.pipe.src.is_hsplit = c.split;
    p.pipe.dest.full_recout_width = c.full_width;
    p.pipe.dest.odm_combine = c.odm;
    dml_dlg_regs d;
    dml_ttu_regs t;
    stub_images(orv::DML_PROJECT_DCN20_V2, p, &d, &t);
    EXPECT_EQ(d.refcyc_per_line_delivery_l, uint32_t(std::floor(100 * c.width / 148.5)))
        << c.split << " " << c.full_width << " " << c.odm;
    EXPECT_EQ(t.refcyc_per_req_delivery_l, uint32_t(100 * c.width / 148.5 / 241 * 1024));
  }
}

TEST(Dml20RqDlg, cursor_requests_by_width_and_depth) {
  // 2-bit cursors fetch 256 pixels a request; others 16 up to 16 pixels,
  // 32 up to 31 and 64 above.  At ratio 1 a request takes width x rfpf /
  // requests; at a prefetch ratio of 2 refclk x width / rate / requests.
  struct Case {
    uint32_t width;
    int32_t bpp;
    double requests;
  } cases[] = {{10, 1, 1}, {20, 1, 1}, {40, 1, 1}, {100, 1, 2}, {200, 1, 4}, {200, 0, 1}};
  using cursor_fn = void (*)(display_mode_lib*, double*, double*, double, double, double, double,
                             double, double, uint32_t, int32_t);
  for (cursor_fn fn : {orv::dml20_calculate_ttu_cursor, orv::dml20v2_calculate_ttu_cursor}) {
    for (const Case& c : cases) {
      double pre = -1, cur = -1;
      fn(nullptr, &pre, &cur, 100, 100 / 148.5, 300, 1, 2, 1, c.width, c.bpp);
      EXPECT_DOUBLE_EQ(cur, c.width * (100 / 148.5) / c.requests) << c.width << " " << c.bpp;
      EXPECT_DOUBLE_EQ(pre, 100.0 * c.width / 300 / c.requests) << c.width << " " << c.bpp;
    }
    double pre = -1, cur = -1;
    fn(nullptr, &pre, &cur, 100, 100 / 148.5, 300, 1, 2, 1, 0, 1);
    EXPECT_EQ(pre, 0.0);
    EXPECT_EQ(cur, 0.0);
  }
}

// The three images of both pipes of the realistic two-plane configuration
// in both projects; taken from a host build, the i386 build must match.
TEST(Dml20RqDlg, images_agree_bit_for_bit_across_builds) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (auto project : {orv::DML_PROJECT_DCN20, orv::DML_PROJECT_DCN20_V2}) {
    for (uint32_t idx : {0u, 1u}) {
      dml_pipe_params p[2] = {dmlfix::pipe_1080p60(),
                              dmlfix::plane_pipe(3840, 2160, 4400, 2250, 594.0, 1)};
      Images im = images_of(project, p, 2, idx);
      mix(&im.dlg, sizeof im.dlg);
      mix(&im.ttu, sizeof im.ttu);
      mix(&im.rq, sizeof im.rq);
    }
  }
  EXPECT_EQ(h, 0x1d60182230003232ull);
}

}  // namespace dml20rqdlg

namespace dml20rqdlg {

TEST(Dml20RqDlg, each_dcn20_project_installs_its_own_four_calculations) {
  auto a = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20);
  EXPECT_EQ(a->funcs.rq_dlg_get_dlg_reg, orv::dml20_rq_dlg_get_dlg_reg);
  EXPECT_EQ(a->funcs.rq_dlg_get_rq_reg, orv::dml20_rq_dlg_get_rq_reg);
  EXPECT_EQ(a->funcs.recalculate, orv::dml20_recalculate);
  EXPECT_EQ(a->funcs.validate, orv::dml20_mode_support);
  auto b = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN20_V2);
  EXPECT_EQ(b->funcs.rq_dlg_get_dlg_reg, orv::dml20v2_rq_dlg_get_dlg_reg);
  EXPECT_EQ(b->funcs.rq_dlg_get_rq_reg, orv::dml20v2_rq_dlg_get_rq_reg);
  EXPECT_EQ(b->funcs.recalculate, orv::dml20v2_recalculate);
  EXPECT_EQ(b->funcs.validate, orv::dml20v2_mode_support);
}

}  // namespace dml20rqdlg
