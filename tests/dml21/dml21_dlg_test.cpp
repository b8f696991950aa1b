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
