// DCN 3.0 writeback inputs of the mode library and the MCIF_WB arbitration
// parameters.
#include <gtest/gtest.h>

#include "tests/dcn30_pool/dcn30_bw_rig.h"

namespace dcn30bw {

// Puts one 1080p stream on pipe 0 with a single enabled writeback of that pipe's own plane. The
// tests then change individual fields of the request and look at the library records or the
// arbitration values that result.
class Dcn30Wb : public Dcn30Bw {
 protected:
  orv::dc_stream_state* s = nullptr;
  orv::dc_plane_state* p = nullptr;
  void SetUp() override {
    Dcn30Bw::SetUp();
    s = stream_1080p60();
    p = make_plane(1920, 1080);
    put(0, s, p);
    s->num_wb_info = 1;
    orv::dc_writeback_info& wb = s->writeback_info[0];
    wb.wb_enabled = true;
    wb.writeback_source_plane = p;
    wb.dwb_params.cnv_params.src_width = 1920;
    wb.dwb_params.cnv_params.src_height = 1080;
    // The crop size is half the source each way, and it takes effect only once a test sets
    // crop_en.
    wb.dwb_params.cnv_params.crop_width = 960;
    wb.dwb_params.cnv_params.crop_height = 540;
    wb.dwb_params.dest_width = 480;
    wb.dwb_params.dest_height = 270;
    // The two tap counts differ, so a mix-up of horizontal and vertical would show.
    wb.dwb_params.scaler_taps.h_taps = 4;
    wb.dwb_params.scaler_taps.v_taps = 2;
  }
  std::vector<orv::dml_pipe_params> wb_records() {
    // The writeback inputs are added to records that already describe the pipes, so records()
    // comes first. Each call works on a new vector, and a field set by one case cannot leak into
    // the next.
    std::vector<orv::dml_pipe_params> r = records();
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn30_populate_dml_writeback_from_context(dc.get(), &state->res_ctx, r.data());
      orv::dc_fpu_end("test", 0);
    });
    return r;
  }
};

TEST_F(Dcn30Wb, writeback_of_the_pipes_plane_enters_the_records) {
  struct Case {
    bool crop;
    u32 out_format;
    int src_w, src_h, pixel_format;
  };
  // Without the crop both ratios are 4 (1920 / 480 and 1080 / 270); with it the source is 960 x
  // 540 and both are 2. Output formats 2 and 3 both map to pixel format 2, format 0 to 1.
  for (const Case c : {Case{false, 0, 1920, 1080, 1}, Case{true, 3, 960, 540, 2}, Case{false, 2, 1920, 1080, 2}}) {
    s->writeback_info[0].dwb_params.cnv_params.crop_en = c.crop;
    s->writeback_info[0].dwb_params.out_format = c.out_format;
    const auto r = wb_records();
    ASSERT_EQ(r.size(), 1u);
    const orv::dml_writeback_params& wb = r[0].dout.wb;
    EXPECT_EQ(r[0].dout.wb_enable, 1);
    EXPECT_EQ(r[0].dout.num_active_wb, 1);
    EXPECT_EQ(wb.wb_src_width, c.src_w);
    EXPECT_EQ(wb.wb_src_height, c.src_h);
    EXPECT_EQ(wb.wb_dst_width, 480);
    EXPECT_EQ(wb.wb_dst_height, 270);
    EXPECT_EQ(wb.wb_pixel_format, c.pixel_format);
    EXPECT_EQ(wb.wb_hratio, c.src_w / 480.0);
    EXPECT_EQ(wb.wb_vratio, c.src_h / 270.0);
    // One tap each way: the IP record allows no more.
    EXPECT_EQ(wb.wb_htaps_luma, 1);
    EXPECT_EQ(wb.wb_vtaps_luma, 1);
    EXPECT_EQ(wb.wb_htaps_chroma, 0);
    EXPECT_EQ(wb.wb_vtaps_chroma, 0);
  }
}

TEST_F(Dcn30Wb, multi_tap_ip_takes_the_luma_taps_of_the_request) {
  // The tap limit is read from the `dc`-wide IP record. Above one tap, the 4 and 2 of the request
  // pass through instead of being replaced by 1.
  dc->dml.ip.writeback_max_hscl_taps = 12;
  const auto r = wb_records();
  EXPECT_EQ(r[0].dout.wb.wb_htaps_luma, 4);
  EXPECT_EQ(r[0].dout.wb.wb_vtaps_luma, 2);
}

TEST_F(Dcn30Wb, writeback_inputs_cover_only_the_pools_pipes) {
  pool.pipe_count = 1;
  put(1, stream_1080p60(), make_plane(640, 480));
  // Room for exactly one record, although pipe 1 also carries a stream. A loop that ran past
  // pipe_count would write beyond the end of this vector.
  std::vector<orv::dml_pipe_params> r(1);
  std::memset(r.data(), 0, sizeof(orv::dml_pipe_params));
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    orv::dcn30_populate_dml_writeback_from_context(dc.get(), &state->res_ctx, r.data());
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(r[0].dout.wb_enable, 1);
}

TEST_F(Dcn30Wb, writeback_of_another_plane_or_disabled_leaves_the_record_off) {
  orv::dc_plane_state* other = make_plane(640, 480);
  s->writeback_info[0].writeback_source_plane = other;
  auto r = wb_records();
  EXPECT_EQ(r[0].dout.wb_enable, 0);
  EXPECT_EQ(r[0].dout.num_active_wb, 0);
  // Each condition is restored before the next one is broken, so every check has a single cause.
  s->writeback_info[0].writeback_source_plane = p;
  s->writeback_info[0].wb_enabled = false;
  r = wb_records();
  EXPECT_EQ(r[0].dout.wb_enable, 0);
  s->writeback_info[0].wb_enabled = true;
  s->num_wb_info = 0;
  r = wb_records();
  EXPECT_EQ(r[0].dout.wb_enable, 0);
  // A request without a destination size is counted but leaves the fields.
  s->num_wb_info = 1;
  s->writeback_info[0].dwb_params.dest_width = 0;
  r = wb_records();
  EXPECT_EQ(r[0].dout.wb_enable, 1);
  // The request still says 270 lines, so a zero here shows that the size fields were skipped as a
  // whole and not just the width.
  EXPECT_EQ(r[0].dout.wb.wb_dst_height, 0);
}

TEST_F(Dcn30Wb, arbitration_follows_the_pixel_time_and_the_urgent_watermark) {
  struct Case {
    u32 phy_khz;
    u32 out_format;
    u32 time_per_pixel, max_scaled_time;
  };
  // 64e6 / 148500 = 430; 4:4:4 takes t = 107 -> 154080 - 5000; 4:2:0 t = 53 ->
  // 76320 - 5000; no PHY clock: 1440 is below the watermark, nothing is left.
  for (const Case c : {Case{148500, 0, 430, 149080}, Case{148500, 3, 430, 71320}, Case{148500, 2, 430, 71320},
                       Case{0, 0, 0, 0}}) {
    s->phy_pix_clk = c.phy_khz;
    s->writeback_info[0].dwb_params.out_format = c.out_format;
    auto r = records();
    // Together with the end position 3 below, this gives the DRAM speed change duration: 3 x 100 =
    // 300 reference clock cycles. It is set after records(), which builds the vector anew for each
    // case.
    r[0].clks_cfg.refclk_mhz = 100;
    state->bw_ctx.dml.vba.WritebackAllowDRAMClockChangeEndPosition[0] = 3;
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn30_set_mcif_arb_params(dc.get(), state.get(), r.data(), 1);
      orv::dc_fpu_end("test", 0);
    });
    const orv::mcif_arb_params& arb = state->bw_ctx.bw.dcn.mcif_wb_arb[0];
    // All four watermark sets get the same pair of values.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(arb.cli_watermark[k], 5000u);
      EXPECT_EQ(arb.pstate_watermark[k], 7500u);
    }
    EXPECT_EQ(arb.time_per_pixel, c.time_per_pixel);
    EXPECT_EQ(arb.max_scaled_time, c.max_scaled_time) << c.phy_khz << " " << c.out_format;
    EXPECT_EQ(arb.slice_lines, 2u);
    EXPECT_EQ(arb.arbitration_slice, 32u);
    EXPECT_EQ(arb.dram_speed_change_duration, 300u);
  }
}

TEST_F(Dcn30Wb, arbitration_without_an_enabled_writeback_changes_nothing) {
  s->writeback_info[0].wb_enabled = false;
  // A marker value: an enabled writeback would replace it with 2, as in the test above.
  state->bw_ctx.bw.dcn.mcif_wb_arb[0].slice_lines = 99;
  auto r = records();
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    orv::dcn30_set_mcif_arb_params(dc.get(), state.get(), r.data(), 1);
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(state->bw_ctx.bw.dcn.mcif_wb_arb[0].slice_lines, 99u);
}

}  // namespace dcn30bw
