// The stages of the DCN 1.0 bandwidth calculation on a working record
// filled as the validation fills it: a 1920 x 1080 plane at 148.5 MHz with
// the pool's default SoC and IP figures, changed per case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/calcs/dcn_calcs.h"

namespace dcn10bw {

using V = orv::dcn_calc_vars;
// The record keeps its yes/no answers as numbers, so the tests compare a field with one of these
// two values instead of testing it for truth.
constexpr int kYes = orv::dcn_bw_yes;
constexpr int kNo = orv::dcn_bw_no;

// Clearing the whole record matters as much as the figures set below: the plane count starts at 0,
// which add_plane relies on, and a field that no line here sets, such as interlaced or
// lowest_level_allowed, is 0 until a test changes it.
std::unique_ptr<V> fresh() {
  auto v = std::make_unique<V>();
  std::memset(v.get(), 0, sizeof(V));
  const float dispclk[4] = {300, 661, 910, 1086};
  const float dppclk[4] = {300, 661, 910, 1086};
  const float dcfclk[4] = {300, 400, 600, 600};
  const float phy[4] = {600, 600, 810, 810};
  const float bw[4] = {25.6f, 29.866f, 34.133f, 38.4f};
  // The tables hold four entries for six states, so states 4 and 5 repeat entry 3: state 5 gets a
  // DISPCLK limit of 1086, a DCFCLK of 600 and a bandwidth of 38.4. A difference between states 3
  // and 4 in a result therefore comes from the calculation, not from these limits.
  for (int s = 0; s < 6; ++s) {
    const int l = s < 4 ? s : 3;
    v->state_dispclk_limit[s] = dispclk[l];
    v->state_dppclk_limit[s] = dppclk[l];
    v->state_dcfclk[s] = dcfclk[l];
    v->state_phyclk_limit[s] = phy[l];
    v->state_bandwidth[s] = bw[l];
  }
  v->self_refresh_exit_us = 9;
  v->self_refresh_enter_exit_us = 11;
  v->dram_change_latency_us = 17;
  v->urgent_wait_us = 4;
  v->writeback_wait_us = 12;
  v->usable_bandwidth_percent = 80;
  v->soc_clock_mhz = 208;
  v->round_trip_cycles = 128;
  v->out_of_order_bytes_per_channel = 256;
  v->dram_channels = 2;
  v->return_bytes_per_clock = 64;
  v->reorder_buffer_kb = 64;
  v->det_kb = 164;
  v->pixel_chunk_kb = 8;
  v->pte_chunk_kb = 2;
  v->meta_chunk_kb = 2;
  v->half_dispclk_for_two_dpp = kNo;
  v->dp_output_single_byte = kNo;
  v->line_buffer_bits = 589824;
  v->line_buffer_max_lines = 12;
  v->writeback_luma_kb = 12;
  v->writeback_chroma_kb = 8;
  v->dpp_count_limit = 4;
  v->writeback_count_limit = 2;
  v->hub_to_scaler_pixels_per_clock = 4;
  v->scaler_to_lb_pixels_per_clock = 2;
  v->h_ratio_limit = 4;
  v->v_ratio_limit = 4;
  v->h_taps_limit = 8;
  v->v_taps_limit = 8;
  v->underscan_scale = 1.1f;
  v->pte_buffer_requests = 42;
  // This and the downspread below are percentages that multiply a clock: 148.5 MHz becomes 148.5 x
  // 1.005 x 1.01 = 150.73 MHz. Several expected clocks further down write out the same factors, so
  // a change here has to be carried into them.
  v->dispclk_ramp_margin_percent = 1;
  v->downspread_percent = 0.5f;
  v->tile_repeaters = 8;
  // With yes, VSTARTUP is bounded by the blank, 1125 - 1080 - 1 = 44 lines for the plane below.
  // Tests that need a tight bound set it to no, and the bound is then one line less than
  // vsync_plus_back_porch.
  v->vstartup_may_exceed_vblank = kYes;
  v->independent_420_swath_heights = kYes;
  // Page tables and DCC both start switched off, so page-table and metadata sizes stay out of a
  // result until a test turns them on.
  v->page_tables_on = kNo;
  // Override makes the scaling stage take the scaler taps of the plane as they are given. A test
  // that wants computed taps has to replace this value.
  v->taps_source = orv::dcn_bw_override;
  v->independent_hv_ratio = kYes;
  return v;
}

// Plane k as the validation describes a 1080p DP plane shown unscaled.
void add_plane(V* v, float w = 1920, float h = 1080) {
  // The new plane goes into the next free slot, so the first call fills index 0 and a test adjusts
  // its plane there afterwards. Changes made to a slot before the call would be overwritten for
  // the fields set below.
  const int k = v->plane_count++;
  v->viewport_width[k] = w;
  v->viewport_height[k] = h;
  // The destination equals the viewport, which gives a ratio of 1 in both directions; a test that
  // wants scaling changes the destination after this call.
  v->dest_width[k] = w;
  v->dest_height[k] = h;
  // The timing does not follow w and h. A line lasts 2200 / 148.5 = 14.81 us and the blank is 1125
  // - 1080 = 45 lines, so a plane wider than this timing needs its own htotal.
  v->htotal[k] = 2200;
  v->vtotal[k] = 1125;
  v->vactive[k] = 1080;
  v->vsync_plus_back_porch[k] = 41;
  v->pixel_clock_mhz[k] = 148.5f;
  v->dcc_on[k] = kNo;
  v->scan_direction[k] = orv::dcn_bw_hor;
  v->lb_bits_per_pixel[k] = 30;
  v->pixel_format_code[k] = orv::dcn_bw_rgb_sub_32;
  v->surface_mode_code[k] = orv::dcn_bw_sw_64_kb_s;
  v->output_encoding[k] = orv::dcn_bw_444;
  v->output_bpc_code[k] = orv::dcn_bw_encoder_8bpc;
  v->output_kind[k] = orv::dcn_bw_dp;
  v->scaler_h_taps[k] = 1;
  v->scaler_v_taps[k] = 1;
  v->scaler_h_taps_c[k] = 2;
  v->scaler_v_taps_c[k] = 2;
}

// Each stage works on what the earlier ones left in the record, so the order is fixed. Tests that
// check only the per-state results stop after the second stage, and some change the record between
// two stages to reach a single decision.
void run_all(V* v) {
  orv::dcn_bw_calc_scaling_and_taps(v);
  orv::dcn_bw_calc_mode_support(v);
  orv::dcn_bw_calc_display_pipe_configuration(v);
  orv::dcn_bw_calc_clocks_and_watermarks(v);
}

TEST(Dcn10BwCalc, scaling_ratios_and_taps) {
  struct Case {
    const char* what;
    float vw, vh, dw, dh;
    int scan, taps_source, fmt;
    // These two are the taps handed in with the plane. The first row passes 5 and 5 but expects 1
    // and 1, which shows that they have no effect while the taps are computed.
    float sh_taps, sv_taps;
    float h_scale, v_scale, h_taps, v_taps, h_taps_c;
  };
  // In the vertical-scan row the viewport is 1080 x 1920 and the destination 960 x 1080. The
  // horizontal ratio takes the viewport height, 1920 / 960 = 2, and the vertical one the width,
  // 1080 / 1080 = 1.
  const Case cases[] = {
      {"unscaled, computed taps", 1920, 1080, 1920, 1080, orv::dcn_bw_hor, 0, orv::dcn_bw_rgb_sub_32, 5, 5, 1, 1, 1, 1, 0},
      {"downscale by 2", 1920, 1080, 960, 540, orv::dcn_bw_hor, 0, orv::dcn_bw_rgb_sub_32, 0, 0, 2, 2, 4, 4, 0},
      {"downscale by 3.5 to the limit", 1792, 1080, 512, 540, orv::dcn_bw_hor, 0, orv::dcn_bw_rgb_sub_32, 0, 0, 3.5f,
       2, 8, 4, 0},
      {"downscale by 5 capped", 2000, 1080, 400, 1080, orv::dcn_bw_hor, 0, orv::dcn_bw_rgb_sub_32, 0, 0, 5, 1, 8, 1, 0},
      {"upscale", 960, 540, 1920, 1080, orv::dcn_bw_hor, 0, orv::dcn_bw_rgb_sub_32, 0, 0, 0.5f, 0.5f, 4, 4, 0},
      {"scaler taps used as they come", 960, 540, 1920, 1080, orv::dcn_bw_hor, orv::dcn_bw_override,
       orv::dcn_bw_rgb_sub_32, 3, 5, 0.5f, 0.5f, 3, 5, 0},
      {"vertical scan swaps the sources", 1080, 1920, 960, 1080, orv::dcn_bw_vert, 0, orv::dcn_bw_rgb_sub_32, 0, 0, 2,
       1, 4, 1, 0},
      {"4:2:0 chroma takes the computed taps", 1920, 1080, 960, 1080, orv::dcn_bw_hor, 0, orv::dcn_bw_yuv420_sub_8, 0,
       0, 2, 1, 4, 1, 4},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get(), c.vw, c.vh);
    v->dest_width[0] = c.dw;
    v->dest_height[0] = c.dh;
    v->scan_direction[0] = c.scan;
    v->taps_source = c.taps_source;
    v->pixel_format_code[0] = c.fmt;
    v->scaler_h_taps[0] = c.sh_taps;
    v->scaler_v_taps[0] = c.sv_taps;
    // The record starts zeroed, so an expected 0 would also be met by a stage that writes nothing;
    // a starting value of 7 makes the clearing visible.
    v->h_taps_c[0] = 7;  // single-plane formats clear it
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    EXPECT_FLOAT_EQ(v->h_scale[0], c.h_scale) << c.what;
    EXPECT_FLOAT_EQ(v->v_scale[0], c.v_scale) << c.what;
    EXPECT_EQ(v->h_taps[0], c.h_taps) << c.what;
    EXPECT_EQ(v->v_taps[0], c.v_taps) << c.what;
    EXPECT_EQ(v->h_taps_c[0], c.h_taps_c) << c.what;
  }
}

// A ratio equal to its limit passes, and taps must be at least the ratio. Chroma is held to half
// the ratio: at 4, two chroma taps pass and one fails.
TEST(Dcn10BwCalc, scaling_support_limits) {
  struct Case {
    const char* what;
    int fmt;
    float h_scale, v_scale, h_taps, v_taps, h_taps_c, v_taps_c;
    int ok;
  };
  // The rows at 4.5 carry 8 taps so that the ratio limit is the rule they break, while the rows at
  // 3 stay within that limit and break the tap rule with 2 taps.
  const Case cases[] = {
      {"ratios at the limits", orv::dcn_bw_rgb_sub_32, 4, 4, 4, 4, 0, 0, kYes},
      {"horizontal ratio above", orv::dcn_bw_rgb_sub_32, 4.5f, 1, 8, 8, 0, 0, kNo},
      {"vertical ratio above", orv::dcn_bw_rgb_sub_32, 1, 4.5f, 8, 8, 0, 0, kNo},
      {"fewer horizontal taps than the ratio", orv::dcn_bw_rgb_sub_32, 3, 1, 2, 2, 0, 0, kNo},
      {"fewer vertical taps than the ratio", orv::dcn_bw_rgb_sub_32, 1, 3, 2, 2, 0, 0, kNo},
      {"chroma taps equal to half the ratio", orv::dcn_bw_yuv420_sub_8, 4, 4, 4, 4, 2, 2, kYes},
      {"chroma horizontal taps below half", orv::dcn_bw_yuv420_sub_8, 4, 1, 4, 4, 1, 2, kNo},
      {"chroma vertical taps below half", orv::dcn_bw_yuv420_sub_8, 1, 4, 4, 4, 2, 1, kNo},
      {"single plane ignores chroma taps", orv::dcn_bw_rgb_sub_32, 4, 4, 4, 4, 0, 0, kYes},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get());
    v->pixel_format_code[0] = c.fmt;
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    // The ratios and taps are replaced after the scaling stage has run and before the support
    // check. Running the scaling stage later would compute them again from the plane and discard
    // the case's values.
    v->h_scale[0] = c.h_scale;
    v->v_scale[0] = c.v_scale;
    v->h_taps[0] = c.h_taps;
    v->v_taps[0] = c.v_taps;
    v->h_taps_c[0] = c.h_taps_c;
    v->v_taps_c[0] = c.v_taps_c;
    orv::dcn_bw_calc_mode_support(v.get());
    EXPECT_EQ(v->scaling_ok, c.ok) << c.what;
  }
}

TEST(Dcn10BwCalc, scaler_throughput) {
  struct Case {
    float vw, dw, taps;
    float rate_y;
  };
  // Hub 4 and line buffer 2 pixels per clock; a downscale gains the ratio
  // over the tap groups of 6.
  const Case cases[] = {
      {1920, 1920, 8, 2},      // unscaled: the two limits, whatever the taps
      {1920, 960, 4, 4},       // 2 x 2 / 1, limited by the hub
      {1920, 1280, 8, 1.5f},   // 1.5 x 2 / 2
      {960, 1920, 4, 2},       // upscale
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get(), c.vw, 1080);
    v->dest_width[0] = c.dw;
    // The fixture's override setting makes this count the one in use. For the third case 8 taps
    // need two groups of 6, so the gain of 1.5 is halved: 1.5 x 2 / 2 = 1.5 pixels per clock, less
    // than the unscaled rate of 2.
    v->scaler_h_taps[0] = c.taps;
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    orv::dcn_bw_calc_mode_support(v.get());
    EXPECT_FLOAT_EQ(v->scaler_rate_y[0], c.rate_y) << c.vw << " " << c.dw;
    // The rate exists twice, once from the mode check and once from the final clock stage. Running
    // on to the end checks that both give the same figure.
    orv::dcn_bw_calc_display_pipe_configuration(v.get());
    orv::dcn_bw_calc_clocks_and_watermarks(v.get());
    EXPECT_FLOAT_EQ(v->scaler_rate_final_y[0], c.rate_y) << c.vw << " " << c.dw;
  }
}

TEST(Dcn10BwCalc, shared_ratio_interlace_and_underscan) {
  auto v = fresh();
  add_plane(v.get(), 1920, 1080);
  v->dest_width[0] = 960;   // 2
  v->dest_height[0] = 720;  // 1.5
  v->independent_hv_ratio = kNo;
  v->interlaced[0] = 1;
  v->underscanned[0] = 1;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  EXPECT_FLOAT_EQ(v->h_scale[0], 2 * 1.1f);
  EXPECT_FLOAT_EQ(v->v_scale[0], 4 * 1.1f);
}

// The rules apply in order: a ratio that alone fits wins even with more DPPs, then the ratio with
// fewer DPPs wins, and only on a tie do the clocks decide. Ratio 2 then needs half its clock
// strictly below the other: 790 / 2 = 395 beats 400, while 800 / 2 = 400 does not.
TEST(Dcn10BwCalc, clock_ratio_choice) {
  struct Case {
    const char* what;
    int ok1, ok2;
    float dpps1, dpps2, disp1, disp2;
    int ratio;
  };
  const Case cases[] = {
      {"only ratio 1 fits", kYes, kNo, 2, 1, 500, 500, 1},
      {"only ratio 2 fits", kNo, kYes, 1, 1, 500, 500, 2},
      {"ratio 2 needs more DPPs", kYes, kYes, 1, 2, 500, 500, 1},
      {"equal DPPs, half the ratio-2 clock not below", kYes, kYes, 1, 1, 400, 800, 1},
      {"equal DPPs, half the ratio-2 clock below", kYes, kYes, 1, 1, 400, 790, 2},
      {"ratio 1 needs more DPPs", kYes, kYes, 2, 1, 400, 800, 2},
      {"neither fits, equal", kNo, kNo, 1, 1, 400, 800, 1},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get());
    // These chosen-level fields are normally the result of the mode check. They are filled by hand
    // here, and only the third stage runs, so nothing replaces them. Index 0 stands for ratio 1
    // and index 1 for ratio 2.
    v->level_clock_ok_by_ratio[0] = c.ok1;
    v->level_clock_ok_by_ratio[1] = c.ok2;
    v->level_dpps_by_ratio[0][0] = c.dpps1;
    v->level_dpps_by_ratio[1][0] = c.dpps2;
    v->level_dispclk_by_ratio[0] = c.disp1;
    v->level_dispclk_by_ratio[1] = c.disp2;
    orv::dcn_bw_calc_display_pipe_configuration(v.get());
    EXPECT_EQ(v->clock_ratio, c.ratio) << c.what;
    EXPECT_EQ(v->dpps[0], c.ratio == 1 ? c.dpps1 : c.dpps2) << c.what;
  }
}

// The smaller swath height is either half the larger one or equal to it, depending on format and
// surface mode.
TEST(Dcn10BwCalc, formats_surfaces_and_swath_heights) {
  struct Case {
    const char* what;
    int fmt, sw, scan;
    int format_ok;
    float max_y, min_y;
  };
  // Rows with an unsupported combination still expect real swath heights, so the heights have to
  // be computed even when the format check fails.
  const Case cases[] = {
      {"32-bit, second-family 64 KB", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_64_kb_s, orv::dcn_bw_hor, kYes, 8, 4},
      {"32-bit, first-family 64 KB", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_64_kb_d, orv::dcn_bw_hor, kNo, 8, 4},
      {"32-bit, first-family 4 KB", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_4_kb_d, orv::dcn_bw_hor, kNo, 8, 4},
      {"32-bit, first-family 256 KB", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_var_d_x, orv::dcn_bw_hor, kNo, 8, 4},
      {"64-bit, first-family 64 KB", orv::dcn_bw_rgb_sub_64, orv::dcn_bw_sw_64_kb_d, orv::dcn_bw_hor, kYes, 4, 2},
      {"64-bit, second family keeps the height", orv::dcn_bw_rgb_sub_64, orv::dcn_bw_sw_64_kb_s, orv::dcn_bw_hor, kYes,
       4, 4},
      {"32-bit linear keeps the height", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_linear, orv::dcn_bw_hor, kYes, 1, 1},
      {"linear with vertical scan", orv::dcn_bw_rgb_sub_32, orv::dcn_bw_sw_linear, orv::dcn_bw_vert, kNo, 64, 64},
      {"4:2:0 8-bit", orv::dcn_bw_yuv420_sub_8, orv::dcn_bw_sw_64_kb_s, orv::dcn_bw_hor, kYes, 16, 8},
      {"4:2:0 10-bit, independent heights", orv::dcn_bw_yuv420_sub_10, orv::dcn_bw_sw_64_kb_s, orv::dcn_bw_hor, kYes, 8,
       8},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get());
    v->pixel_format_code[0] = c.fmt;
    v->surface_mode_code[0] = c.sw;
    v->scan_direction[0] = c.scan;
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    orv::dcn_bw_calc_mode_support(v.get());
    EXPECT_EQ(v->format_ok, c.format_ok) << c.what;
    EXPECT_EQ(v->swath_lines_max_y[0], c.max_y) << c.what;
    EXPECT_EQ(v->swath_lines_min_y[0], c.min_y) << c.what;
  }
}

TEST(Dcn10BwCalc, a_1080p_plane_fits_level_0_with_immediate_flip) {
  auto v = fresh();
  add_plane(v.get());
  run_all(v.get());
  EXPECT_EQ(v->chosen_level, 0);
  EXPECT_EQ(v->flip_ok, kYes);
  EXPECT_EQ(v->clock_ratio, 1);
  EXPECT_EQ(v->dpps[0], 1);
  // The first index is the state and the second the clock ratio less one, so the next line looks
  // at the last state with ratio 2.
  EXPECT_EQ(v->ms_total_dpps[0][0], 1);
  EXPECT_EQ(v->ms_total_dpps[5][1], 1);
  EXPECT_EQ(v->level_dcfclk, 300);
  // 1920 x 4 bytes per line time of 2200 / 148.5 us.
  EXPECT_NEAR(v->plane_read_bw[0], 1920 * 4 / (2200 / 148.5f), 0.01);
  // A single-plane format has no chroma part, so the luma read bandwidth, 7680 / 14.81 = 518.4, is
  // the whole total.
  EXPECT_FLOAT_EQ(v->total_read_bw, v->read_bw_y[0]);
  // A linear-like single-plane surface: full 8-line luma swaths fit the DET.
  EXPECT_EQ(v->swath_lines_y[0], 8);
  // A quarter of the line: 2200 / 4 = 550 pixels.
  EXPECT_EQ(v->vupdate_offset[0], 550);
  // The display clock lies above the pixel clock because of the downspread and ramping margins.
  // With clock ratio 1 the DPP clock is the same as the display clock.
  EXPECT_GT(v->dispclk_mhz, 148.5f);
  EXPECT_FLOAT_EQ(v->dppclk_mhz, v->dispclk_mhz);
}

TEST(Dcn10BwCalc, hdmi_above_600_mhz_fails_every_state) {
  auto v = fresh();
  add_plane(v.get());
  v->output_kind[0] = orv::dcn_bw_hdmi;
  v->output_bpc_code[0] = orv::dcn_bw_encoder_12bpc;
  v->pixel_clock_mhz[0] = 450;  // 3 x 450 x 1.5 / 3 = 675
  // Every state's own PHY limit is raised above the needed 675, so the failures below come from
  // the HDMI ceiling of 600 and not from the state table.
  for (int s = 0; s < 6; ++s) v->state_phyclk_limit[s] = 1000;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  EXPECT_FLOAT_EQ(v->needed_phyclk[0], 675);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(v->state_phy_ok[s], kNo) << s;
  // Level 5 is what remains when no state passes, but it is also a normal last level, so the level
  // alone does not tell success from failure.
  EXPECT_EQ(v->chosen_level, 5);
  // The chosen-level fields then hold state 5's values.
  EXPECT_EQ(v->level_dcfclk, v->state_dcfclk[5]);
  EXPECT_EQ(v->level_dispclk_by_ratio[0], v->ms_dispclk[5][0]);
}

// The DP rows divide by 4 and the HDMI rows do not. At 148.5 MHz plain DP needs 3 x 148.5 / 4 =
// 111.4, HDMI at 10 bpc needs 148.5 x 5 / 4 = 185.6. The HDMI 8 bpc row sets the single-byte flag
// to show that it affects DP only.
TEST(Dcn10BwCalc, output_phy_clocks) {
  struct Case {
    const char* what;
    int kind, enc, bpc, single_byte;
    float want;
  };
  const float p = 148.5f;
  const Case cases[] = {
      {"DP 4:4:4", orv::dcn_bw_dp, orv::dcn_bw_444, orv::dcn_bw_encoder_8bpc, kNo, 3 * p / 4},
      {"DP 4:2:0", orv::dcn_bw_dp, orv::dcn_bw_420, orv::dcn_bw_encoder_8bpc, kNo, 1.5f * p / 4},
      {"DP single byte", orv::dcn_bw_dp, orv::dcn_bw_444, orv::dcn_bw_encoder_8bpc, kYes, p / 4},
      {"DP single byte 4:2:0", orv::dcn_bw_dp, orv::dcn_bw_420, orv::dcn_bw_encoder_8bpc, kYes, p / 2 / 4},
      {"HDMI 8 bpc", orv::dcn_bw_hdmi, orv::dcn_bw_444, orv::dcn_bw_encoder_8bpc, kYes, p},
      {"HDMI 10 bpc", orv::dcn_bw_hdmi, orv::dcn_bw_444, orv::dcn_bw_encoder_10bpc, kNo, p * 5 / 4},
      {"HDMI 16 bpc has no factor", orv::dcn_bw_hdmi, orv::dcn_bw_444, orv::dcn_bw_encoder_16bpc, kNo, p},
      {"writeback", orv::dcn_bw_writeback, orv::dcn_bw_444, orv::dcn_bw_encoder_8bpc, kNo, 0},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get());
    v->output_kind[0] = c.kind;
    v->output_encoding[0] = c.enc;
    v->output_bpc_code[0] = c.bpc;
    v->dp_output_single_byte = c.single_byte;
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    orv::dcn_bw_calc_mode_support(v.get());
    EXPECT_NEAR(v->needed_phyclk[0], c.want, 0.001) << c.what;
  }
}

TEST(Dcn10BwCalc, dcc_lowers_the_return_bandwidth_only_when_used) {
  auto v = fresh();
  add_plane(v.get());
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  // Without DCC: the bus and fabric limit, min(64 x 300, 25.6 x 800).
  EXPECT_FLOAT_EQ(v->state_return_bw[0], 19200);
  const float plain = v->state_return_bw[0];

  // The second record differs from the first only in the DCC switch, so a lower bandwidth can have
  // no other cause.
  auto d = fresh();
  add_plane(d.get());
  d->dcc_on[0] = kYes;
  orv::dcn_bw_calc_scaling_and_taps(d.get());
  orv::dcn_bw_calc_mode_support(d.get());
  EXPECT_EQ(d->any_dcc, kYes);
  // R = 19200, W x D / 4 = 4800, B = 57344, U = 4: the first bound
  // (1 - 4 / (4 + 57344 / 14400)) x 4 x 19200 is above R; the critical
  // point 4 x 300 x 128 / (19200 x 4 + 57344) = 1.145 brings in the second,
  // 4 R U D W B / (R U + B)^2.
  const float first = (1 - 4 / (4 + 57344.0f / 14400)) * 4 * 19200;
  // The first bound is about 38300, twice the plain 19200. This line makes sure that it cannot be
  // what lowers the result.
  EXPECT_GT(first, plain);
  // This comes to about 18796, roughly 2% below the plain bandwidth, so the tolerance of 1 used
  // below still separates the two values clearly.
  const float second = 4.0f * 19200 * 4 * 300 * 64 * 57344 / (134144.0f * 134144.0f);
  EXPECT_LT(d->state_return_bw[0], plain);
  EXPECT_NEAR(d->state_return_bw[0], second, 1);
}

TEST(Dcn10BwCalc, return_bandwidth_critical_point_adjustment) {
  // A small reorder buffer puts the critical point between 1 and 4; the
  // bound is 4 R U D W B / (R U + B)^2.
  auto v = fresh();
  add_plane(v.get());
  v->dcc_on[0] = kYes;
  // B is 8192 bytes less than the buffer: 12 x 1024 - 8192 = 4096 here, against 64 x 1024 - 8192 =
  // 57344 with the fixture's 64 KB.
  v->reorder_buffer_kb = 12;  // B = 4096
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  const float R = 19200, U = 4, D = 300, W = 64, B = 4096;
  const float q = U * D * 2 * W / (R * U + B);
  // With these figures the critical point is 153600 / 80896 = 1.90. The second bound counts only
  // between 1 and 4, so a changed fixture that leaves this range stops the test here instead of
  // comparing against the wrong formula.
  ASSERT_GT(q, 1);
  ASSERT_LT(q, 4);
  const float a = (1 - U / (U + B / (R - W * D / 4))) * 4 * R;
  const float b = U * D * W * B * 4 * R / ((R * U + B) * (R * U + B));
  // The first bound is about 5099 and the second about 3692, so the second decides the result.
  EXPECT_NEAR(v->state_return_bw[0], std::fmin(a, b), 1);
}

TEST(Dcn10BwCalc, states_4_and_5_have_no_ramping_margin) {
  auto v = fresh();
  add_plane(v.get());
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  // 148.5 x 1.005, with 1% ramping for states 0 to 3.
  EXPECT_NEAR(v->ms_dispclk[3][0], 148.5f * 1.005f * 1.01f, 0.01);
  EXPECT_NEAR(v->ms_dispclk[4][0], 148.5f * 1.005f, 0.01);
  // Ratio 2 doubles the DPPCLK need within the DISPCLK.
  EXPECT_NEAR(v->ms_dispclk[5][1], 2 * 148.5f * 1.005f, 0.01);
  EXPECT_NEAR(v->ms_dispclk[3][1], 2 * 148.5f * 1.005f * 1.01f, 0.01);

  // A limit between the two: state 3 fails by the margin, state 4 passes.
  auto t = fresh();
  add_plane(t.get());
  t->pixel_clock_mhz[0] = 600;
  // All states get the same limits, so states 3 and 4 can differ only in the margin: 600 x 1.005 x
  // 1.01 = 609.03 is above 605, while 600 x 1.005 = 603 is below it.
  for (int s = 0; s < 6; ++s) {
    t->state_dispclk_limit[s] = 605;
    t->state_dppclk_limit[s] = 605;
    t->state_phyclk_limit[s] = 1000;
    t->state_dcfclk[s] = 600;
  }
  t->det_kb = 1024;
  orv::dcn_bw_calc_scaling_and_taps(t.get());
  orv::dcn_bw_calc_mode_support(t.get());
  EXPECT_EQ(t->ms_clock_ok[3][0], kNo);
  EXPECT_EQ(t->ms_clock_ok[4][0], kYes);
}

// The one-DPP clock is 297 x 1.005 x 1.01 = 301.47 MHz against a limit of 300 in state 0. It is
// the ramping margin that carries it over, since 298.49 without it would fit.
TEST(Dcn10BwCalc, too_many_dpps_fall_back_to_one_per_plane) {
  auto v = fresh();
  for (int i = 0; i < 3; ++i) add_plane(v.get());
  v->dpp_count_limit = 3;
  // State 0's limit is below every plane's one-DPP clock, so each plane
  // first asks for two DPPs (6 > 3) and then falls back to one.
  for (int k = 0; k < 3; ++k) v->pixel_clock_mhz[k] = 297;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  EXPECT_EQ(v->ms_total_dpps[0][0], 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v->ms_dpps[0][0][k], 1) << k;
  // Falling back repairs the pipe count but not the clock: three DPPs are within the limit, yet
  // 301.47 MHz is still too fast, so the two answers differ for the same state.
  EXPECT_EQ(v->ms_clock_ok[0][0], kNo);
  EXPECT_EQ(v->ms_pipes_ok[0][0], kYes);
  EXPECT_NEAR(v->ms_dispclk[0][0], 297 * 1.005f * 1.01f, 0.01);
}

TEST(Dcn10BwCalc, two_dpps_when_the_clock_needs_them) {
  auto v = fresh();
  add_plane(v.get());
  v->pixel_clock_mhz[0] = 297;
  // This lets the display clock drop to half the pixel rate when a plane is split over two DPPs;
  // the fixture has it off.
  v->half_dispclk_for_two_dpp = kYes;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  EXPECT_EQ(v->ms_dpps[0][0][0], 2);
  // Half the pixel clock against half the DPPCLK (both 148.5).
  EXPECT_NEAR(v->ms_dispclk[0][0], 148.5f * 1.005f * 1.01f, 0.01);
  EXPECT_EQ(v->ms_clock_ok[0][0], kYes);
  // State 1 allows 661 MHz, well above 301.47, so one DPP is enough and the split is not made.
  EXPECT_EQ(v->ms_dpps[1][0][0], 1);
}

// With a plane count of 0 the per-plane work has nothing to do, so these answers must come from
// starting values and minimums that the stages set for themselves.
TEST(Dcn10BwCalc, no_planes_leave_only_the_per_state_checks) {
  auto v = fresh();
  run_all(v.get());
  EXPECT_EQ(v->format_ok, kYes);
  EXPECT_EQ(v->any_dcc, kNo);
  EXPECT_EQ(v->chosen_level, 0);
  EXPECT_EQ(v->total_read_bw, 0);
  EXPECT_EQ(v->deep_sleep_dcfclk, 8);
  // 10 / 8 MHz = 1.25 us in the exit mark, none in the enter-plus-exit mark.
  EXPECT_FLOAT_EQ(v->self_refresh_exit_wm, 1.25f + v->self_refresh_exit_us + v->urgent_extra_us);
  EXPECT_FLOAT_EQ(v->self_refresh_enter_exit_wm, v->urgent_extra_us + v->self_refresh_enter_exit_us);
}

TEST(Dcn10BwCalc, failing_states_give_level_5) {
  auto v = fresh();
  add_plane(v.get());
  // The unscaled plane has a ratio of 1, which is already above this limit, so the scaling check
  // fails in every state.
  v->h_ratio_limit = 0.5f;  // no ratio fits
  run_all(v.get());
  EXPECT_EQ(v->scaling_ok, kNo);
  EXPECT_EQ(v->chosen_level, 5);
  EXPECT_EQ(v->flip_ok, kNo);

  // The lowest level allowed bounds the search.
  auto l = fresh();
  add_plane(l.get());
  // The same plane fits level 0 when this is left at 0, so the answer of 2 comes from the bound
  // and not from the plane's needs.
  l->lowest_level_allowed = 2;
  run_all(l.get());
  EXPECT_EQ(l->chosen_level, 2);
}

TEST(Dcn10BwCalc, watermarks_and_page_tables) {
  auto off = fresh();
  add_plane(off.get());
  run_all(off.get());
  // The 128 is the fixture's round_trip_cycles and 256 x 2 its out-of-order bytes over two
  // channels. At 300 MHz and a return bandwidth of 19200 this is 0.533 + 0.027 = 0.56 us.
  const float rt = (128 + 32) / 300.0f + 256 * 2 / off->return_bw;
  EXPECT_NEAR(off->round_trip_us, rt, 1e-5);
  // Page tables off: pixel chunks only (no DCC).
  EXPECT_NEAR(off->urgent_extra_us, rt + 8 * 1024 / off->return_bw, 1e-5);
  // The 4 is the fixture's urgent_wait_us, and the 17 added for dram_change_wm is its
  // dram_change_latency_us; changing either there changes the expected values here.
  EXPECT_FLOAT_EQ(off->urgent_wm, off->urgent_extra_us + off->last_pixel_extra_us + 4);
  EXPECT_FLOAT_EQ(off->pte_meta_urgent_wm, off->urgent_wm + 8);
  EXPECT_FLOAT_EQ(off->dram_change_wm, off->urgent_wm + 17);
  EXPECT_EQ(off->pte_row_bytes[0], 0);

  auto on = fresh();
  add_plane(on.get());
  on->page_tables_on = kYes;
  run_all(on.get());
  // The round trip worked out from the first record is used again, so this check also depends on
  // page tables leaving the return bandwidth as it was. The page-table chunk adds 2 KB to the 8 KB
  // pixel chunk.
  EXPECT_NEAR(on->urgent_extra_us, rt + (8 + 2) * 1024 / on->return_bw, 1e-5);
  // 64 KB tiles, 8-line blocks: 4096 / 4 / 128 x 8 = 64 pixels per request;
  // (ceil(1919 / 64) + 1) x 64.
  EXPECT_EQ(on->pte_row_bytes[0], (30 + 1) * 64);
  // Metadata page tables need both switches: page tables are on here, but without DCC there is no
  // metadata to map.
  EXPECT_EQ(on->meta_pte_bytes[0], 0);
}

TEST(Dcn10BwCalc, dcc_metadata_sizes) {
  auto v = fresh();
  add_plane(v.get());
  v->dcc_on[0] = kYes;
  v->page_tables_on = kYes;
  run_all(v.get());
  // Request height 64, width 16384 / 4 / 64 = 64; the metadata surface
  // rounds up one request past the last pixel: 1984 x 1152.
  EXPECT_EQ(v->meta_row_bytes[0], 4 * 1984 * 64 / 256);
  // The metadata takes 4 x 1152 x 1984 / 256 = 35712 bytes. Less 4096, over 8 and over 4096 that
  // is 0.96, which rounds up to 1; one more makes 2 requests of 64 bytes, 128 in all.
  const float pte = (std::ceil((4.0f * 1152 * 1984 / 256 - 4096) / 8 / 4096) + 1) * 64;
  EXPECT_EQ(v->meta_pte_bytes[0], pte);
}

// Luma gives 2048 x 128 / 256 = 1024 bytes and chroma 2 x 1152 x 64 / 256 = 576, so the row is
// 1600 bytes. Each plane rounds its own width: 16 requests of 128 for luma, 9 for chroma.
TEST(Dcn10BwCalc, dcc_metadata_of_a_two_plane_format_adds_chroma) {
  auto v = fresh();
  add_plane(v.get());
  v->pixel_format_code[0] = orv::dcn_bw_yuv420_sub_8;
  v->dcc_on[0] = kYes;
  v->page_tables_on = kYes;
  run_all(v.get());
  // Luma: 16-line blocks, 1 byte, requests 128 high and 128 wide, surface
  // width 2048; chroma: 8-line blocks, 2 bytes, requests 64 high and 128
  // wide over 960 pixels, surface width 1152.
  EXPECT_EQ(v->meta_row_bytes[0], 1.0f * 2048 * 128 / 256 + 2.0f * 1152 * 64 / 256);
}

TEST(Dcn10BwCalc, mode_support_prefetch_repeats_until_the_rows_fit) {
  // A round trip of 16 or more line times never lets the row fetch fit:
  // the repetition runs VSTARTUP down below zero and ends there, leaving no
  // prefetch lines.
  auto v = fresh();
  add_plane(v.get());
  v->round_trip_cycles = 300000;  // 500 us even at 600 MHz (the last state)
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  // The row and prefetch line counts are kept per plane and not per state, so they show the state
  // worked out last. At 500 us a round trip there spans about 34 lines of 14.81 us.
  EXPECT_GE(v->ms_row_lines[0], 16);
  EXPECT_LT(v->ms_prefetch_lines[0], 2);
  EXPECT_EQ(v->ms_prefetch_ok[0][0], kNo);

  // A round trip of a few line times: one line off per pass until the row
  // time fits.
  auto w = fresh();
  add_plane(w.get());
  orv::dcn_bw_calc_scaling_and_taps(w.get());
  orv::dcn_bw_calc_mode_support(w.get());
  EXPECT_LT(w->ms_row_lines[0], 16);
  EXPECT_GT(w->ms_prefetch_lines[0], 2);
}

// The count is ceil((width - 1) / 64) + 1, so the step comes at 1922 and not at 1921: 1920 / 64 is
// exactly 30, while 1921 / 64 rounds up to 31.
TEST(Dcn10BwCalc, row_sizes_round_past_the_last_pixel) {
  struct Case {
    float width;
    float pte_row_bytes, meta_row_bytes;
  };
  // 64 pixels per page-table request; metadata requests 64 wide and 64
  // high at 4 bytes.
  const Case cases[] = {
      {1920, (30 + 1) * 64, 4.0f * 1984 * 64 / 256},
      {1921, (30 + 1) * 64, 4.0f * 1984 * 64 / 256},
      {1922, (31 + 1) * 64, 4.0f * 2048 * 64 / 256},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get(), c.width, 1080);
    v->page_tables_on = kYes;
    v->dcc_on[0] = kYes;
    run_all(v.get());
    EXPECT_EQ(v->pte_row_bytes[0], c.pte_row_bytes) << c.width;
    EXPECT_EQ(v->meta_row_bytes[0], c.meta_row_bytes) << c.width;
  }
}

TEST(Dcn10BwCalc, final_row_time_with_and_without_page_tables) {
  // A long round trip makes the urgent extra latency the row time when
  // page tables are on; without them and without DCC the row time is what
  // is left of it after the quarter-line page-table time.
  for (const int pte : {kYes, kNo}) {
    auto v = fresh();
    add_plane(v.get());
    v->page_tables_on = pte;
    v->round_trip_cycles = 12000;
    run_all(v.get());
    const float lt = 2200 / 148.5f;
    // The expected row time below holds only while the extra latency is longer than a line. 12032
    // cycles at 300 MHz take 40.1 us against a line of 14.81 us.
    ASSERT_GT(v->urgent_extra_us, lt);
    EXPECT_EQ(v->vm_lines[0], 0.25f) << pte;
    const float row = pte == kYes ? v->urgent_extra_us : v->urgent_extra_us - lt / 4;
    // Adding an eighth and cutting to quarters rounds to the nearest quarter line: 2.70 lines give
    // floor(4 x 2.825) / 4 = 2.75.
    EXPECT_FLOAT_EQ(v->row_lines[0], std::floor(4 * (row / lt + 0.125f)) / 4) << pte;
  }
}

// The result is the smaller of 13 and the plane's limit. Without permission to exceed the blank
// the limit is the back porch figure less one: 41 leaves 40, so 13 stands, while 9 leaves 8.
TEST(Dcn10BwCalc, vstartup_takes_13_or_the_plane_limit) {
  struct Case {
    const char* what;
    int may_exceed;
    float vsync_bp;
    float want;
  };
  const Case cases[] = {
      {"vblank of 44 lines", kYes, 41, 13},
      {"limit from the back porch", kNo, 41, 13},
      {"short back porch", kNo, 9, 8},
  };
  for (const Case& c : cases) {
    auto v = fresh();
    add_plane(v.get());
    v->vstartup_may_exceed_vblank = c.may_exceed;
    v->vsync_plus_back_porch[0] = c.vsync_bp;
    run_all(v.get());
    // Mode 0 means that the first prefetch mode tried was already good enough, even for the short
    // back porch.
    EXPECT_EQ(v->prefetch_mode, 0) << c.what;
    EXPECT_EQ(v->vstartup[0], c.want) << c.what;
    EXPECT_EQ(v->vupdate_offset[0], 550) << c.what;
  }
}

TEST(Dcn10BwCalc, vstartup_search_gives_up_after_mode_2) {
  auto v = fresh();
  add_plane(v.get());
  v->vsync_plus_back_porch[0] = 3;  // limit 2: never two prefetch lines
  v->vstartup_may_exceed_vblank = kNo;
  // 2201 / 4 = 550.25 shows the rounding direction, which the usual 2200 cannot, as it divides
  // evenly.
  v->htotal[0] = 2201;  // quarter rounds up
  run_all(v.get());
  EXPECT_EQ(v->prefetch_mode, 2);
  EXPECT_EQ(v->vstartup[0], 2);
  EXPECT_LT(v->prefetch_lines[0], 2);
  EXPECT_EQ(v->vupdate_offset[0], 551);
}

TEST(Dcn10BwCalc, mode_support_prefetch_without_page_tables_ends_at_the_limit) {
  auto v = fresh();
  add_plane(v.get());
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  // No page tables, no DCC: one pass at V = vtotal - vactive - 1 = 44.
  const float lt = 2200 / 148.5f;
  // The result is floor(4 x 0.375) / 4 = 0.25: the quarter line stays even though page tables are
  // off.
  EXPECT_EQ(v->ms_vm_lines[0], std::floor(4 * (0.25f + 0.125f)) / 4);
  EXPECT_GT(v->ms_prefetch_lines[0], 40);
  // The bound works out at 43.85 lines, so nearly the whole 44 lines are left for prefetch when
  // there are no rows to fetch.
  EXPECT_LT(v->ms_prefetch_lines[0], 44 - 4 / lt + 0.125f);
  EXPECT_EQ(v->ms_prefetch_ok[0][0], kYes);
  EXPECT_EQ(v->ms_ratio_ok[0][0], kYes);
}

TEST(Dcn10BwCalc, prefetch_without_data_lines_fails_the_ratio_check) {
  auto v = fresh();
  add_plane(v.get());
  v->vsync_plus_back_porch[0] = 3;
  v->vstartup_may_exceed_vblank = kNo;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  // With a limit of 2 lines nothing is left to fetch data in. The ratio is then set to a value far
  // above the allowed 4, so the ordinary ratio check rejects the state.
  EXPECT_EQ(v->ms_prefetch_ratio_y[0][0][0], 999999);
  EXPECT_EQ(v->ms_ratio_ok[0][0], kNo);
  EXPECT_EQ(v->ms_supported[0][0], kNo);
  EXPECT_EQ(v->chosen_level, 5);
}

TEST(Dcn10BwCalc, a_chroma_prefetch_ratio_above_4_fails_where_luma_fits) {
  // A rotated 4:2:0 plane with 4 vertical chroma taps, VSTARTUP limited to
  // 10 lines: 16-line swaths for both planes, 31 luma and 33 chroma lines
  // to fetch in 8.
  auto v = fresh();
  add_plane(v.get());
  v->pixel_format_code[0] = orv::dcn_bw_yuv420_sub_8;
  v->scan_direction[0] = orv::dcn_bw_vert;
  v->scaler_v_taps_c[0] = 4;
  v->vsync_plus_back_porch[0] = 11;
  v->vstartup_may_exceed_vblank = kNo;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  EXPECT_EQ(v->ms_prefetch_ok[0][0], kYes);
  // 31 / 8 = 3.875 is within the limit of 4 and 33 / 8 = 4.125 is not, so a check that looked at
  // luma alone would accept this plane.
  EXPECT_FLOAT_EQ(v->ms_prefetch_ratio_y[0][0][0], 31 / 8.0f);
  EXPECT_FLOAT_EQ(v->ms_prefetch_ratio_c[0][0][0], 33 / 8.0f);
  EXPECT_EQ(v->ms_ratio_ok[0][0], kNo);
}

TEST(Dcn10BwCalc, writebacks_up_to_the_limit_are_supported) {
  // The limit of the fixture is 2: one writeback per plane that has one.
  struct wb_case {
    int writebacks;
    int ok;
  };
  const wb_case cases[] = {{0, kYes}, {1, kYes}, {2, kYes}, {3, kNo}};
  for (const wb_case& c : cases) {
    auto v = fresh();
    // Every case has three planes, so the number of writebacks is the only thing that changes
    // between them.
    for (int k = 0; k < 3; ++k) {
      add_plane(v.get());
      if (k < c.writebacks) v->output_kind[k] = orv::dcn_bw_writeback;
    }
    orv::dcn_bw_calc_scaling_and_taps(v.get());
    orv::dcn_bw_calc_mode_support(v.get());
    // The count is exact even when it is over the limit; it is not cut to 2 before the comparison.
    EXPECT_EQ(v->writeback_count, c.writebacks);
    EXPECT_EQ(v->writeback_count_ok, c.ok) << c.writebacks;
  }
}

TEST(Dcn10BwCalc, without_a_level_for_immediate_flip_the_lowest_level_without_it_is_chosen) {
  // A 3200-pixel plane with page tables and DCC on memory that returns a
  // fiftieth of the usual bandwidth: the flip fits no level, the plane
  // alone fits from level 3 on.
  auto v = fresh();
  add_plane(v.get(), 3200, 1080);
  v->htotal[0] = 3480;
  v->page_tables_on = kYes;
  v->dcc_on[0] = kYes;
  // The plane reads 3200 x 4 / (3480 / 148.5) = 546.2. State 2 can return at most 34.133 x 0.02 x
  // 800 = 546.1, just short of that, and state 3 reaches 614.4, which is why the change falls
  // between these two levels.
  for (int s = 0; s < 6; ++s) v->state_bandwidth[s] *= 0.02f;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(v->ms_supported_flip[s][0], kNo) << s;
    EXPECT_EQ(v->ms_supported_flip[s][1], kNo) << s;
  }
  EXPECT_EQ(v->ms_supported[2][0], kNo);
  EXPECT_EQ(v->ms_supported[2][1], kNo);
  // A level counts as usable when either clock ratio is supported, so this check does not depend
  // on which of them passes.
  EXPECT_TRUE(v->ms_supported[3][0] == kYes || v->ms_supported[3][1] == kYes);
  EXPECT_EQ(v->flip_ok, kNo);
  EXPECT_EQ(v->chosen_level, 3);
}

TEST(Dcn10BwCalc, two_plane_formats_count_no_flip_bytes) {
  auto v = fresh();
  add_plane(v.get());
  v->pixel_format_code[0] = orv::dcn_bw_yuv420_sub_8;
  v->page_tables_on = kYes;
  v->dcc_on[0] = kYes;
  orv::dcn_bw_calc_scaling_and_taps(v.get());
  orv::dcn_bw_calc_mode_support(v.get());
  EXPECT_EQ(v->ms_flip_bytes[0], 0);
  // The metadata row is really there, so the zero flip bytes above come from the two-plane format
  // and not from a plane without metadata.
  EXPECT_GT(v->ms_meta_row_bytes[0], 0);

  auto r = fresh();
  add_plane(r.get());
  r->page_tables_on = kYes;
  r->dcc_on[0] = kYes;
  orv::dcn_bw_calc_scaling_and_taps(r.get());
  orv::dcn_bw_calc_mode_support(r.get());
  EXPECT_FLOAT_EQ(r->ms_flip_bytes[0], r->ms_meta_pte_bytes[0] + r->ms_meta_row_bytes[0] + r->ms_pte_row_bytes[0]);
}

// The final clock has three outcomes: ramped while that fits the state-4 limit, the limit itself
// when it lies between the unramped and ramped values, and the unramped value when even that is
// above the limit.
TEST(Dcn10BwCalc, final_dispclk_above_the_limit_stays_unramped) {
  auto v = fresh();
  add_plane(v.get());
  run_all(v.get());
  // Normal case: ramped, below the state-4 limit.
  EXPECT_NEAR(v->dispclk_mhz, 148.5f * 1.005f * 1.01f, 0.01);

  auto b = fresh();
  add_plane(b.get());
  orv::dcn_bw_calc_scaling_and_taps(b.get());
  orv::dcn_bw_calc_mode_support(b.get());
  orv::dcn_bw_calc_display_pipe_configuration(b.get());
  // The limit is lowered only after the level and clock ratio have been chosen, so the last stage
  // alone sees it. The result of 149.24 is kept although it is above 140: the clock is not cut
  // below what the plane needs.
  b->state_dispclk_limit[4] = 140;  // below even the unramped 149.2
  orv::dcn_bw_calc_clocks_and_watermarks(b.get());
  EXPECT_NEAR(b->dispclk_mhz, 148.5f * 1.005f, 0.01);

  auto c = fresh();
  add_plane(c.get());
  orv::dcn_bw_calc_scaling_and_taps(c.get());
  orv::dcn_bw_calc_mode_support(c.get());
  orv::dcn_bw_calc_display_pipe_configuration(c.get());
  // 150 lies between 149.24 and 150.73, so the margin is given up in part and the clock stops
  // exactly at the limit.
  c->state_dispclk_limit[4] = 150;  // between unramped and ramped
  orv::dcn_bw_calc_clocks_and_watermarks(c.get());
  EXPECT_FLOAT_EQ(c->dispclk_mhz, 150);
}

}  // namespace dcn10bw
