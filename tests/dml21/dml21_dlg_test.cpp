// The DCN 2.1 deadline and time-to-urgent registers of a validated pipe,
// and the cursor delivery rates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"
#include "tests/dml/dml_fixture.h"

namespace dml21dlg {

using orv::display_mode_lib;
using orv::dml_pipe_params;

TEST(Dml21Dlg, registers_of_a_validated_1080p_pipe) {
  auto lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  orv::dml_dlg_regs dlg;
  orv::dml_ttu_regs ttu;
  const auto lines = dmlfix::on_machine([&] {
    const uint32_t level = orv::dml_get_voltage_level(lib.get(), &p, 1);
    const auto& v = lib->vba;
    p.clks_cfg.voltage = static_cast<int32_t>(level);
    p.clks_cfg.dppclk_mhz = v.DPPCLK[0];
    p.clks_cfg.dispclk_mhz = v.DISPCLK;
    p.clks_cfg.dcfclk_mhz = v.DCFCLK;
    p.clks_cfg.socclk_mhz = v.SOCCLK;
    std::memset(&dlg, 0x5a, sizeof dlg);
    std::memset(&ttu, 0x5a, sizeof ttu);
    orv::dml21_rq_dlg_get_dlg_reg(lib.get(), &dlg, &ttu, &p, 1, 0, true, true, false, false,
                                  true);
  });
  EXPECT_TRUE(lines.empty()) << lines.front();
  const auto& v = lib->vba;
  const double ratio = 100 / 148.5;
  EXPECT_EQ(dlg.ref_freq_to_pix_freq, static_cast<uint32_t>(ratio * 524288));
  EXPECT_EQ(dlg.refcyc_per_htotal, static_cast<uint32_t>(ratio * 2200 * 256));
  EXPECT_EQ(dlg.dlg_vblank_end, 0u);
  EXPECT_EQ(dlg.min_dst_y_next_start, 1080u * 4);
  EXPECT_EQ(dlg.dst_y_prefetch, static_cast<uint32_t>(v.DestinationLinesForPrefetch[0] * 4));
  EXPECT_EQ(dlg.vratio_prefetch, static_cast<uint32_t>(v.VRatioPrefetchY[0] * 524288));
  EXPECT_EQ(dlg.dst_y_after_scaler, static_cast<uint32_t>(v.DSTYAfterScaler[0]));
  // Unscaled: a 1920-pixel line at the pixel rate in reference cycles.
  EXPECT_EQ(dlg.refcyc_per_line_delivery_l, static_cast<uint32_t>(100 * 1920 / 148.5));
  EXPECT_EQ(dlg.refcyc_per_line_delivery_c, 0u);
  EXPECT_EQ(dlg.refcyc_per_pte_group_vblank_c, 0u);
  EXPECT_EQ(dlg.dst_y_per_pte_row_nom_c, 0u);
  EXPECT_EQ(dlg.dst_y_per_meta_row_nom_c, dlg.dst_y_per_meta_row_nom_l);
  EXPECT_EQ(dlg.refcyc_per_meta_chunk_vblank_c, dlg.refcyc_per_meta_chunk_vblank_l);
  EXPECT_EQ(dlg.refcyc_per_meta_chunk_vblank_l, 0u);  // no DCC
  EXPECT_EQ(dlg.chunk_hdl_adjust_cur0, 3u);
  EXPECT_EQ(dlg.chunk_hdl_adjust_cur1, 3u);
  EXPECT_EQ(dlg.dst_y_offset_cur0, 0u);
  EXPECT_EQ(dlg.dst_y_delta_drq_limit, 0x7FFFu);
  EXPECT_EQ(ttu.qos_level_low_wm, 0u);
  EXPECT_EQ(ttu.qos_level_high_wm, static_cast<uint32_t>(4 * 2200 * ratio));
  EXPECT_EQ(ttu.min_ttu_vblank, static_cast<uint32_t>(100 * v.MinTTUVBlank[0]));
  EXPECT_EQ(ttu.qos_level_flip, 14u);
  EXPECT_EQ(ttu.qos_level_fixed_l, 8u);
  EXPECT_EQ(ttu.qos_level_fixed_c, 8u);
  EXPECT_EQ(ttu.qos_level_fixed_cur0, 8u);
  EXPECT_EQ(ttu.qos_level_fixed_cur1, 0u);
  EXPECT_EQ(ttu.qos_ramp_disable_l, 0u);
  EXPECT_EQ(ttu.refcyc_per_req_delivery_c, 0u);
  // One 256-pixel 32-bit cursor: 4 requests of 64, at the pixel rate.
  EXPECT_EQ(ttu.refcyc_per_req_delivery_cur0, static_cast<uint32_t>(256 * ratio / 4 * 1024));
  EXPECT_EQ(ttu.refcyc_per_req_delivery_cur1, 0u);

  // An index past the pipes gives cleared images.
  orv::dml21_rq_dlg_get_dlg_reg(lib.get(), &dlg, &ttu, &p, 1, 1, true, true, false, false, true);
  EXPECT_EQ(dlg.ref_freq_to_pix_freq, 0u);
  EXPECT_EQ(ttu.qos_level_flip, 0u);
}

TEST(Dml21Dlg, cursor_request_widths) {
  struct cursor_case {
    uint32_t width;
    int32_t bpp;
    double requests;
  };
  // A 2-bit cursor takes 256-element requests; others 16, 32 or 64.
  const cursor_case cases[] = {{64, 0, 1}, {16, 1, 1}, {17, 1, 1}, {31, 1, 1},
                               {32, 1, 1}, {100, 1, 2}, {256, 2, 4}};
  for (const cursor_case& c : cases) {
    double pre = -1, nom = -1;
    orv::dml21_calculate_ttu_cursor(&pre, &nom, c.width, 100, 0.5, 400, 1, 1, 1, c.bpp);
    EXPECT_DOUBLE_EQ(nom, c.width * 0.5 / c.requests) << c.width << " " << c.bpp;
    EXPECT_DOUBLE_EQ(pre, nom);
  }
  // Scaled down in prefetch: the scaler's rate.
  double pre = -1, nom = -1;
  orv::dml21_calculate_ttu_cursor(&pre, &nom, 64, 100, 0.5, 400, 1, 2, 1, 1);
  EXPECT_DOUBLE_EQ(pre, 100 * 64 / 400.0);
  EXPECT_DOUBLE_EQ(nom, 32.0);
  orv::dml21_calculate_ttu_cursor(&pre, &nom, 0, 100, 0.5, 400, 1, 2, 2, 1);
  EXPECT_EQ(pre, 0.0);
  EXPECT_EQ(nom, 0.0);
}

}  // namespace dml21dlg

namespace dml21dlg {

// A validated 1080p pipe whose record fields a test may then change in the
// pipe and in the library's cached copy alike, so the getters keep the
// calculated results.
struct rig {
  std::unique_ptr<display_mode_lib> lib = dmlfix::ziza10_lib(orv::DML_PROJECT_DCN21);
  dml_pipe_params p = dmlfix::pipe_1080p60();
  orv::dml_dlg_regs dlg{};
  orv::dml_ttu_regs ttu{};
  rig() {
    const uint32_t level = orv::dml_get_voltage_level(lib.get(), &p, 1);
    const auto& v = lib->vba;
    p.clks_cfg.voltage = static_cast<int32_t>(level);
    p.clks_cfg.dppclk_mhz = v.DPPCLK[0];
    p.clks_cfg.dispclk_mhz = v.DISPCLK;
    p.clks_cfg.dcfclk_mhz = v.DCFCLK;
    p.clks_cfg.socclk_mhz = v.SOCCLK;
    orv::dml_get_dispclk_calculated(lib.get(), &p, 1);
  }
  void run() {
    lib->vba.cache_pipes[0] = p;
    dmlfix::on_machine([&] {
      orv::dml21_rq_dlg_get_dlg_reg(lib.get(), &dlg, &ttu, &p, 1, 0, true, true, false, false,
                                    true);
    });
  }
};

TEST(Dml21Dlg, vm_times_are_capped_and_slow_pixel_clocks_clamp_pte_groups) {
  rig r;
  r.lib->vba.TimePerVMGroupVBlank[0] = 1e6;
  r.lib->vba.TimePerVMRequestFlip[0] = 1e6;
  r.lib->vba.TimePerVMGroupFlip[0] = 2;
  r.run();
  EXPECT_EQ(r.dlg.refcyc_per_vm_group_vblank, (1u << 23) - 1);
  EXPECT_EQ(r.dlg.refcyc_per_vm_req_flip, (1u << 23) - 1);
  EXPECT_EQ(r.dlg.refcyc_per_vm_group_flip, 200u);
  // 20 row lines of 2200 pixels: 44000 reference cycles at 100 MHz per
  // group, written as it is; at a 27 MHz pixel clock 8191.
  r.lib->vba.DestinationLinesToRequestRowInVBlank[0] = 20;
  r.run();
  const uint32_t at_100 = r.dlg.refcyc_per_pte_group_vblank_l;
  EXPECT_GT(at_100, 8191u);
  r.p.pipe.dest.pixel_rate_mhz = 27;
  r.run();
  EXPECT_EQ(r.dlg.refcyc_per_pte_group_vblank_l, 8191u);
}

TEST(Dml21Dlg, delivery_widths_and_scaler_rates) {
  rig r;
  // A split pipe without a full width delivers twice its own.
  r.p.pipe.src.is_hsplit = true;
  r.p.pipe.dest.recout_width = 960;
  r.p.pipe.dest.full_recout_width = 0;
  r.run();
  EXPECT_EQ(r.dlg.refcyc_per_line_delivery_l, static_cast<uint32_t>(100 * 1920 / 148.5));
  r.p.pipe.dest.full_recout_width = 1000;
  r.run();
  EXPECT_EQ(r.dlg.refcyc_per_line_delivery_l, static_cast<uint32_t>(100 * 1000 / 148.5));
  // Scaled down with six taps: the scaler takes min(2 x 1.5, 4) pixels per
  // DPPCLK.
  r.p.pipe.src.is_hsplit = false;
  r.p.pipe.scale_ratio_depth.hscl_ratio = 1.5;
  r.p.pipe.scale_ratio_depth.vscl_ratio = 2;
  r.p.pipe.scale_taps.htaps = 6;
  r.run();
  const double dppclk = r.p.clks_cfg.dppclk_mhz;
  EXPECT_EQ(r.dlg.refcyc_per_line_delivery_l,
            static_cast<uint32_t>(100 * 1928 / (3 * dppclk)));
  // VREADY after VCOUNT 0: the start less the offsets against the blank end.
  r.p.pipe.dest.vstartup_start = 10;
  r.p.pipe.dest.vblank_end = 10;
  r.run();
  EXPECT_EQ(r.dlg.vready_after_vcount0, 1u);
  r.p.pipe.dest.vblank_end = 9;
  r.run();
  EXPECT_EQ(r.dlg.vready_after_vcount0, 0u);
}

TEST(Dml21Dlg, a_420_pipe_fills_the_chroma_fields) {
  rig r;
  r.p.pipe.src.source_format = orv::DML_SRC_420_8;
  r.p.pipe.src.viewport_width_c = 960;
  r.p.pipe.src.viewport_height_c = 540;
  r.p.pipe.src.data_pitch_c = 960;
  r.p.pipe.scale_ratio_depth.hscl_ratio_c = 0.5;
  r.p.pipe.scale_ratio_depth.vscl_ratio_c = 0.5;
  r.run();
  EXPECT_EQ(r.dlg.refcyc_per_line_delivery_c, static_cast<uint32_t>(100 * 1920 / 148.5));
  EXPECT_GT(r.ttu.refcyc_per_req_delivery_c, 0u);
  EXPECT_GT(r.dlg.dst_y_per_pte_row_nom_c, 0u);
}

}  // namespace dml21dlg
