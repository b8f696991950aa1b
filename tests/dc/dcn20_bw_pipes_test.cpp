// The pipe records the DCN 2.0 validation builds from a state: timing,
// output, plane and substitute-plane fields, split groups, vertical-blank
// synchronisation, the writeback fields and the writeback arbitration.
#include "tests/dc/dcn20_bw_rig.h"

namespace dcn20bw {

using orv::dml_pipe_params;

// The baseline case: an unscaled, unrotated plane that fills a stream without DSC or writeback.
// The later tests change one property at a time, so a default that changes in the record builder
// shows up here first.
TEST_F(Dcn20BwTest, a_1080p60_plane_is_described_field_by_field) {
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // The result holds one record per pipe that carries a stream, in pipe order. Pipes without a
  // stream leave no gap, so an index into the result is a pipe number only while the used pipes
  // start at 0 without holes.
  const std::vector<dml_pipe_params> r = records();
  ASSERT_EQ(r.size(), 1u);
  const auto& src = r[0].pipe.src;
  const auto& dst = r[0].pipe.dest;
  const auto& dout = r[0].dout;
  EXPECT_EQ(r[0].clks_cfg.refclk_mhz, 100.0);
  // Blanking starts a front porch before the end of the line and ends one active width earlier:
  // 2200 - 88 = 2112, then 2112 - 1920 = 192. The vertical pair works the same way: 1125 - 4 =
  // 1121, then 1121 - 1080 = 41.
  EXPECT_EQ(dst.hblank_start, 2200u - 88);
  EXPECT_EQ(dst.hblank_end, 2200u - 88 - 1920);
  EXPECT_EQ(dst.vblank_start, 1125u - 4);
  EXPECT_EQ(dst.vblank_end, 1125u - 4 - 1080);
  EXPECT_EQ(dst.htotal, 2200u);
  EXPECT_EQ(dst.vtotal, 1125u);
  EXPECT_EQ(dst.hactive, 1920u);
  EXPECT_EQ(dst.vactive, 1080u);
  EXPECT_EQ(dst.pixel_rate_mhz, 148.5);
  EXPECT_FALSE(dst.interlaced);
  EXPECT_EQ(dst.otg_inst, 0);
  EXPECT_EQ(dst.odm_combine, 0u);
  // A single stream has nothing to be out of step with, so it counts as synchronised.
  EXPECT_TRUE(dst.synchronized_vblank_all_planes);
  EXPECT_EQ(dst.recout_width, 1920u);
  EXPECT_EQ(dst.recout_height, 1080u);
  EXPECT_EQ(dst.full_recout_width, 1920u);
  EXPECT_EQ(dst.full_recout_height, 1080u);
  EXPECT_EQ(dout.dp_lanes, 4);
  EXPECT_EQ(dout.is_virtual, 0);
  EXPECT_EQ(dout.output_type, orv::DML_OUTPUT_DP);
  EXPECT_EQ(dout.output_format, orv::DML_OUTPUT_444);
  // Three components of 8 bits each. The value is exact in binary, so a plain equality works on
  // the double.
  EXPECT_EQ(dout.output_bpp, 24.0);
  // The DSC input depth is 12 even though DSC is off here; the tests of other depths and encodings
  // expect the same 12.
  EXPECT_EQ(dout.dsc_input_bpc, 12u);
  EXPECT_EQ(dout.dsc_enable, 0);
  EXPECT_EQ(src.source_format, orv::DML_SRC_444_32);
  EXPECT_EQ(src.sw_mode, 9);
  EXPECT_EQ(src.macro_tile_size, 1);  // 64 KB tiles
  EXPECT_EQ(src.source_scan, 0);
  EXPECT_EQ(src.viewport_width, 1920u);
  EXPECT_EQ(src.viewport_height, 1080u);
  EXPECT_EQ(src.viewport_width_max, 1920u);
  EXPECT_EQ(src.surface_width_y, 1920u);
  EXPECT_EQ(src.data_pitch, 1920u);
  EXPECT_EQ(src.data_pitch_c, 0u);
  EXPECT_FALSE(src.dcc);
  EXPECT_EQ(src.dcc_rate, 1u);
  EXPECT_FALSE(src.is_hsplit);
  EXPECT_EQ(src.hsplit_grp, 0u);
  EXPECT_EQ(src.num_cursors, 1u);
  EXPECT_EQ(src.cur0_src_width, 256u);
  EXPECT_EQ(src.cur0_bpp, 1);
  EXPECT_FALSE(src.dynamic_metadata_enable);
  const auto& scl = r[0].pipe.scale_ratio_depth;
  EXPECT_EQ(scl.hscl_ratio, 1.0);
  EXPECT_EQ(scl.vscl_ratio_c, 1.0);
  EXPECT_EQ(scl.scl_enable, 0);
  EXPECT_EQ(scl.lb_depth, 4);
  EXPECT_EQ(r[0].pipe.scale_taps.htaps, 1u);
  EXPECT_EQ(r[0].pipe.scale_taps.vtaps_c, 1u);
  // The writeback fields of a stream without writeback.
  EXPECT_EQ(dout.wb_enable, 0);
  // This counter goes up by one when the writeback fields are populated, whether or not the stream
  // has a writeback enabled. wb_enable is the field that tells the two apart.
  EXPECT_EQ(dout.num_active_wb, 1);
  EXPECT_EQ(dout.wb.wb_pixel_format, 1);
  EXPECT_EQ(dout.wb.wb_hratio, 1.0);
}

// Without DSC the bits per pixel are the component depth times a factor of the encoding: 1.5 for
// 4:2:0 (11 bits give 16.5), 2 for 4:2:2 (12 bits give 24) and 3 for RGB and 4:4:4 (6 bits give
// 18). An undefined depth counts as 8 bits, hence 24. With DSC the compressed rate replaces the
// product and the component depth no longer matters.
TEST_F(Dcn20BwTest, the_output_depth_and_format_follow_encoding_depth_and_dsc) {
  struct Case {
    orv::dc_pixel_encoding enc;
    orv::dc_color_depth depth;
    bool dsc;
    // Matters for 4:2:2 with DSC, where it chooses between the S422 and N422 codes. Without DSC,
    // 4:2:2 is S422 even when this is false, as the third case shows.
    bool simple422;
    // Target rate in sixteenths of a bit: 200 / 16 = 12.5 and 128 / 16 = 8. It is 0 in the cases
    // without DSC, where the expected rate comes from the depth instead.
    orv::u32 dsc_bpp_x16;
    int format;
    double bpp;
  } cases[] = {
      {orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_101010, false, false, 0, orv::DML_OUTPUT_420, 15.0},
      {orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_111111, false, false, 0, orv::DML_OUTPUT_420, 16.5},
      {orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_121212, false, false, 0, orv::DML_OUTPUT_S422, 24.0},
      {orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_101010, true, false, 200, orv::DML_OUTPUT_N422, 12.5},
      {orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_101010, true, true, 200, orv::DML_OUTPUT_S422, 12.5},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_666, false, false, 0, orv::DML_OUTPUT_444, 18.0},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_999, false, false, 0, orv::DML_OUTPUT_444, 27.0},
      {orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_161616, false, false, 0, orv::DML_OUTPUT_444, 48.0},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_141414, false, false, 0, orv::DML_OUTPUT_444, 42.0},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_UNDEFINED, false, false, 0, orv::DML_OUTPUT_444, 24.0},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_888, true, false, 128, orv::DML_OUTPUT_444, 8.0},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    s->timing.pixel_encoding = c.enc;
    s->timing.display_color_depth = c.depth;
    s->timing.flags.DSC = c.dsc;
    s->timing.dsc_cfg.ycbcr422_simple = c.simple422;
    s->timing.dsc_cfg.bits_per_pixel = c.dsc_bpp_x16;
    // Set in all cases, with DSC on or off, because the slice count is expected to reach the
    // record either way.
    s->timing.dsc_cfg.num_slices_h = 4;
    put(0, s, make_plane(1920, 1080));
    const auto r = records();
    EXPECT_EQ(r[0].dout.output_format, c.format) << c.enc << " " << c.depth;
    // The expected rates are multiples of one half, which a double holds exactly, so no tolerance
    // is needed.
    EXPECT_EQ(r[0].dout.output_bpp, c.bpp) << c.enc << " " << c.depth;
    EXPECT_EQ(r[0].dout.dsc_enable, c.dsc ? 1 : 0);
    EXPECT_EQ(r[0].dout.dsc_slices, 4u);
    EXPECT_EQ(r[0].dout.dsc_input_bpc, 12u);
  }
}

// DisplayPort and MST share one type, and HDMI and both DVI links share another. A signal without
// a type of its own, such as LVDS, is described like the virtual one: DisplayPort with is_virtual
// set.
TEST_F(Dcn20BwTest, signals_map_to_output_types) {
  struct Case {
    orv::signal_type signal;
    int type;
    int is_virtual;
    // Follows the signal and not the output type: the virtual and LVDS cases are described as
    // DisplayPort but still get 32 bytes, not 36.
    orv::u32 metadata_bytes;
  } cases[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::DML_OUTPUT_DP, 0, 36},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, orv::DML_OUTPUT_DP, 0, 36},
      {orv::SIGNAL_TYPE_EDP, orv::DML_OUTPUT_EDP, 0, 36},
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::DML_OUTPUT_HDMI, 0, 32},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, orv::DML_OUTPUT_HDMI, 0, 32},
      {orv::SIGNAL_TYPE_DVI_DUAL_LINK, orv::DML_OUTPUT_HDMI, 0, 32},
      {orv::SIGNAL_TYPE_VIRTUAL, orv::DML_OUTPUT_DP, 1, 32},
      {orv::SIGNAL_TYPE_LVDS, orv::DML_OUTPUT_DP, 1, 32},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    s->signal = c.signal;
    // Without this flag the record has dynamic metadata switched off, as the 1080p60 test expects,
    // and the size and line checks below would have nothing to look at.
    s->use_dynamic_meta = true;
    put(0, s, make_plane(1920, 1080));
    const auto r = records();
    EXPECT_EQ(r[0].dout.output_type, c.type) << c.signal;
    EXPECT_EQ(r[0].dout.is_virtual, c.is_virtual) << c.signal;
    EXPECT_EQ(r[0].dout.dp_lanes, 4);
    EXPECT_TRUE(r[0].pipe.src.dynamic_metadata_enable);
    EXPECT_EQ(r[0].pipe.src.dynamic_metadata_xmit_bytes, c.metadata_bytes) << c.signal;
    // Half of the 45 blanking lines.
    EXPECT_EQ(r[0].pipe.src.dynamic_metadata_lines_before_active, 22u);
  }
}

// One plane serves both tables. It is edited in place after put, and records() reads it afresh on
// each call, so no new state is needed between cases.
TEST_F(Dcn20BwTest, surface_formats_and_swizzles_map_to_library_codes) {
  struct Case {
    orv::surface_pixel_format format;
    int source_format;
  } formats[] = {
      {orv::SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS, orv::DML_SRC_444_8},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB1555, orv::DML_SRC_444_16},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGB565, orv::DML_SRC_444_16},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, orv::DML_SRC_444_32},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS, orv::DML_SRC_444_32},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616, orv::DML_SRC_444_64},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F, orv::DML_SRC_444_64},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGB111110_FIX, orv::DML_SRC_444_32},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGBE, orv::DML_SRC_444_32},
      {orv::SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA, orv::DML_SRC_RGBE_ALPHA},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCRCB, orv::DML_SRC_420_8},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR, orv::DML_SRC_420_8},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCBCR, orv::DML_SRC_420_10},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_420_10BPC_YCRCB, orv::DML_SRC_420_10},
      {orv::SURFACE_PIXEL_FORMAT_VIDEO_AYCRCB8888, orv::DML_SRC_444_32},
  };
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* plane = make_plane(1920, 1080);
  // The chroma pitches are non-zero for all formats, so a 0 in the record shows that the builder
  // left them out, not that the plane had none.
  plane->plane_size.chroma_pitch = 960;
  plane->dcc.meta_pitch = 2048;
  plane->dcc.meta_pitch_c = 1024;
  put(0, s, plane);
  for (const Case& c : formats) {
    plane->format = c.format;
    const auto r = records();
    EXPECT_EQ(r[0].pipe.src.source_format, c.source_format) << c.format;
    // The luma metadata pitch is copied for all the formats, although DCC is not enabled on this
    // plane.
    EXPECT_EQ(r[0].pipe.src.meta_pitch, 2048u);
    // Chroma pitches only for the formats from the RGBE-with-alpha one on.
    const bool chroma = c.format >= orv::SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA;
    // The choice goes by position in the format enum, not by whether the format has a separate
    // chroma plane. AYCRCB8888 maps to the plain 32-bit code and still gets both chroma pitches,
    // so reordering the enum would change the records.
    EXPECT_EQ(r[0].pipe.src.data_pitch_c, chroma ? 960u : 0u) << c.format;
    EXPECT_EQ(r[0].pipe.src.meta_pitch_c, chroma ? 1024u : 0u) << c.format;
  }

  struct Sw {
    orv::swizzle_mode_values sw;
    int sw_mode;  // 0: left as the zero-filled record had it
    // 0 for the 4 KB modes, 1 for 64 KB, 2 for the variable size, and also 0 for modes without an
    // entry. It is independent of sw_mode: DC_SW_64KB_R has a tile size of 1 while its sw_mode
    // stays 0.
    int macro_tile;
  } swizzles[] = {
      {orv::DC_SW_LINEAR, 0, 0},    {orv::DC_SW_4KB_S, 5, 0},      {orv::DC_SW_4KB_D, 6, 0},
      {orv::DC_SW_64KB_S, 9, 1},    {orv::DC_SW_64KB_D, 10, 1},    {orv::DC_SW_VAR_S, 13, 2},
      {orv::DC_SW_VAR_D, 14, 2},    {orv::DC_SW_64KB_S_T, 17, 1},  {orv::DC_SW_64KB_D_T, 18, 1},
      {orv::DC_SW_4KB_S_X, 21, 0},  {orv::DC_SW_4KB_D_X, 22, 0},   {orv::DC_SW_64KB_S_X, 25, 1},
      {orv::DC_SW_64KB_D_X, 26, 1}, {orv::DC_SW_64KB_R_X, 27, 1},  {orv::DC_SW_VAR_S_X, 29, 2},
      {orv::DC_SW_VAR_D_X, 30, 2},  {orv::DC_SW_VAR_R_X, 31, 2},   {orv::DC_SW_4KB_R, 0, 0},
      {orv::DC_SW_64KB_R, 0, 1},    {orv::DC_SW_VAR_R, 0, 2},      {orv::DC_SW_256_D, 0, 0},
      {orv::DC_SW_64KB_R_T, 0, 0},  {orv::DC_SW_4KB_R_X, 0, 0},
  };
  // The format loop ends on a video format; going back to a 32-bit graphics one keeps the swizzle
  // cases independent of it.
  plane->format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
  for (const Sw& c : swizzles) {
    plane->tiling_info.gfx9.swizzle = c.sw;
    const std::vector<dml_pipe_params> r = records();
    EXPECT_EQ(r[0].pipe.src.sw_mode, c.sw_mode) << c.sw;
    EXPECT_EQ(r[0].pipe.src.macro_tile_size, c.macro_tile) << c.sw;
  }
}

// Each property is changed on a plane that is already on its pipe and then read back through a new
// set of records. The order matters, since a property that is not put back stays in force for the
// checks after it.
TEST_F(Dcn20BwTest, plane_properties_reach_the_record) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* plane = make_plane(1920, 1080);
  put(0, s, plane);

  // Quarter turns swap the scan direction, so 90 and 270 degrees give 1, while 180 keeps the scan
  // horizontal and gives 0.
  plane->rotation = orv::ROTATION_ANGLE_90;
  EXPECT_EQ(records()[0].pipe.src.source_scan, 1);
  plane->rotation = orv::ROTATION_ANGLE_270;
  EXPECT_EQ(records()[0].pipe.src.source_scan, 1);
  plane->rotation = orv::ROTATION_ANGLE_180;
  EXPECT_EQ(records()[0].pipe.src.source_scan, 0);
  plane->rotation = orv::ROTATION_ANGLE_0;

  plane->flip_immediate = true;
  plane->dcc.enable = true;
  auto r = records();
  EXPECT_TRUE(r[0].pipe.src.immediate_flip);
  EXPECT_TRUE(r[0].pipe.src.dcc);

  // A video plane carries no cursor.
  plane->address.type = orv::PLN_ADDR_TYPE_VIDEO_PROGRESSIVE;
  EXPECT_EQ(records()[0].pipe.src.num_cursors, 0u);
  // Stereo graphics is not a video address, so the cursor comes back. This also shows that the
  // count is worked out anew from the address type.
  plane->address.type = orv::PLN_ADDR_TYPE_GRPH_STEREO;
  EXPECT_EQ(records()[0].pipe.src.num_cursors, 1u);

  // Always-scale switches the scaler on for an unscaled plane.
  dc->debug.always_scale = 1;
  EXPECT_EQ(records()[0].pipe.scale_ratio_depth.scl_enable, 1);
  // Switched off again so that the scaler checks below depend on the ratios alone.
  dc->debug.always_scale = 0;

  // A scaled plane: the ratios and taps of its scaler data.
  fresh_state();
  orv::dc_plane_state* big = make_plane(3840, 2160);
  big->dst_rect = {0, 0, 1920, 1080};
  // The clip equals the destination, so nothing is cut away and the viewport covers the whole 3840
  // x 2160 source.
  big->clip_rect = big->dst_rect;
  put(0, stream_1080p60(), big);
  r = records();
  EXPECT_EQ(r[0].pipe.scale_ratio_depth.hscl_ratio, 2.0);
  EXPECT_EQ(r[0].pipe.scale_ratio_depth.vscl_ratio, 2.0);
  EXPECT_EQ(r[0].pipe.scale_ratio_depth.scl_enable, 1);
  EXPECT_EQ(r[0].pipe.scale_taps.htaps, 4u);
  // The viewport is measured in source pixels and the recout in screen pixels: 3840 / 2.0 = 1920.
  EXPECT_EQ(r[0].pipe.src.viewport_width, 3840u);
  EXPECT_EQ(r[0].pipe.dest.recout_width, 1920u);

  // Scaled in one direction only: the scaler is on too.
  const std::pair<orv::u32, orv::u32> one_way[] = {{3840, 1080}, {1920, 2160}};
  for (auto [w, h] : one_way) {
    fresh_state();
    orv::dc_plane_state* pl = make_plane(w, h);
    pl->dst_rect = {0, 0, 1920, 1080};
    pl->clip_rect = pl->dst_rect;
    put(0, stream_1080p60(), pl);
    EXPECT_EQ(records()[0].pipe.scale_ratio_depth.scl_enable, 1) << w << " x " << h;
  }
}

// Frame packing doubles the pixel rate, 148.5 x 2 = 297. The interlace flag is passed on without
// halving any line count: vactive stays at the full 1080 lines plus borders.
TEST_F(Dcn20BwTest, interlace_and_frame_packing_reach_the_timing_fields) {
  orv::dc_stream_state* s = stream_1080p60();
  s->timing.flags.INTERLACE = 1;
  s->timing.timing_3d_format = orv::TIMING_3D_FORMAT_HW_FRAME_PACKING;
  // The refresh range is copied as it stands; the record keeps it apart from vtotal, which
  // describes the nominal timing.
  s->adjust.v_total_min = 1125;
  s->adjust.v_total_max = 2250;
  s->timing.h_border_left = 2;
  s->timing.h_border_right = 2;
  s->timing.v_border_top = 1;
  s->timing.v_border_bottom = 1;
  put(0, s, make_plane(1920, 1080));
  const auto r = records();
  EXPECT_TRUE(r[0].pipe.dest.interlaced);
  EXPECT_EQ(r[0].pipe.dest.pixel_rate_mhz, 297.0);
  EXPECT_EQ(r[0].pipe.dest.vtotal_min, 1125u);
  EXPECT_EQ(r[0].pipe.dest.vtotal_max, 2250u);
  // Borders count as active: 1920 + 2 + 2 = 1924 and 1080 + 1 + 1 = 1082. The ends of blanking
  // move with them, to 2112 - 1924 = 188 and 1121 - 1082 = 39.
  EXPECT_EQ(r[0].pipe.dest.hactive, 1924u);
  EXPECT_EQ(r[0].pipe.dest.vactive, 1082u);
  EXPECT_EQ(r[0].pipe.dest.hblank_end, 2200u - 88 - 1924);
  EXPECT_EQ(r[0].pipe.dest.vblank_end, 1125u - 4 - 1082);
}

// sample_rates is a bit mask with higher bits for higher rates. The two-mode cases put the higher
// rate first, so code that kept the last mode's rate would fail.
TEST_F(Dcn20BwTest, audio_sample_rate_is_the_highest_of_the_modes) {
  struct Case {
    std::vector<orv::u8> rates;
    // Whole kilohertz, rounded down: 88200 Hz gives 88 and 176400 Hz gives 176. No modes at all
    // gives 0.
    orv::u32 khz;
  } cases[] = {
      {{}, 0},
      {{0x01}, 32},
      {{0x04, 0x02}, 48},
      {{0x7F}, 192},
      {{0x08}, 88},
      {{0x20, 0x10}, 176},
      {{0x00}, 441},  // a mode without a rate counts as 441000 Hz
  };
  orv::dc_stream_state* s = stream_1080p60();
  put(0, s, make_plane(1920, 1080));
  for (const Case& c : cases) {
    s->audio_info.mode_count = static_cast<orv::u32>(c.rates.size());
    // Entries past the count keep what earlier cases wrote, so these cases also check that the
    // count limits what is read.
    for (size_t m = 0; m < c.rates.size(); ++m) s->audio_info.modes[m].sample_rates = c.rates[m];
    EXPECT_EQ(records()[0].dout.max_audio_sample_rate, c.khz) << c.khz;
  }
  // A mode count beyond the table is bounded.
  s->audio_info.mode_count = 1000;
  // Entry 0 still has the empty mask of the last case. Its 441000 Hz is above any rate the mask
  // can name, so the result does not depend on the other entries.
  EXPECT_EQ(records()[0].dout.max_audio_sample_rate, 441u);
}

TEST_F(Dcn20BwTest, streams_that_cannot_start_together_are_not_synchronised) {
  // Two streams on different timings.
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, stream_2160p60(), make_plane(3840, 2160));
  auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].pipe.dest.synchronized_vblank_all_planes);
  EXPECT_FALSE(r[1].pipe.dest.synchronized_vblank_all_planes);
  EXPECT_EQ(r[1].pipe.dest.otg_inst, 1);

  // Two streams on one timing.
  fresh_state();
  put(0, stream_1080p60(), make_plane(1920, 1080));
  // A separate stream object with equal timing, so the match must come from comparing timings and
  // not pointers. It sits on pipe 2 with pipe 1 empty, yet its record is r[1].
  put(2, stream_1080p60(), make_plane(1920, 1080));
  r = records();
  EXPECT_TRUE(r[0].pipe.dest.synchronized_vblank_all_planes);
  EXPECT_TRUE(r[1].pipe.dest.synchronized_vblank_all_planes);
  // ... unless timing synchronisation is off.
  dc->debug.disable_timing_sync = true;
  r = records();
  // The state is unchanged since the previous check; the debug flag alone turns the result round.
  EXPECT_FALSE(r[0].pipe.dest.synchronized_vblank_all_planes);

  // One stream on two split pipes stays synchronised even then.
  fresh_state();
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  // A split is the same stream and plane on two pipes, linked in both directions. With one stream
  // there are no separate timings to line up, so the debug flag has no say.
  put(0, s, p);
  put(3, s, p);
  pipe(0).bottom_pipe = &pipe(3);
  pipe(3).top_pipe = &pipe(0);
  r = records();
  EXPECT_TRUE(r[0].pipe.dest.synchronized_vblank_all_planes);
  EXPECT_TRUE(r[1].pipe.dest.synchronized_vblank_all_planes);
}

// A group holds at most two pipes and is named after its first. Pipe 2 therefore starts a new
// group, although pipe 1 above it shows the same plane, and pipe 3 joins it: 0, 0, 2, 2.
TEST_F(Dcn20BwTest, four_pipes_on_one_plane_form_two_groups_of_two) {
  orv::dc_stream_state* s = stream_1080p60();
  orv::dc_plane_state* p = make_plane(1920, 1080);
  for (int i = 0; i < 4; ++i) put(i, s, p);
  for (int i = 0; i < 3; ++i) {
    pipe(i).bottom_pipe = &pipe(i + 1);
    pipe(i + 1).top_pipe = &pipe(i);
  }
  // A quarter of 1920 for each pipe, so that the full width checked below has to be put together
  // from four parts: 480 + 3 x 480 = 1920.
  for (int i = 0; i < 4; ++i) pipe(i).plane_res.scl_data.recout.width = 480;
  const auto r = records();
  ASSERT_EQ(r.size(), 4u);
  const orv::u32 groups[4] = {0, 0, 2, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].pipe.src.hsplit_grp, groups[i]) << i;
    EXPECT_TRUE(r[i].pipe.src.is_hsplit) << i;
    // Each pipe's own width plus all the others' of the plane.
    EXPECT_EQ(r[i].pipe.dest.full_recout_width, 1920u) << i;
    EXPECT_EQ(r[i].pipe.dest.recout_width, 480u) << i;
  }

  // A stereo plane is never a split.
  p->stereo_format = orv::PLANE_STEREO_FORMAT_SIDE_BY_SIDE;
  // The pipes are still linked as before; the stereo format alone undoes the grouping, and a pipe
  // then carries its own number as its group.
  const auto st = records();
  EXPECT_FALSE(st[1].pipe.src.is_hsplit);
  EXPECT_EQ(st[1].pipe.src.hsplit_grp, 1u);
  EXPECT_EQ(st[3].pipe.src.hsplit_grp, 3u);
}

// The substitute is an unscaled plane of at most 1920 x 1080, even under this 3840 x 2160 stream.
// An ODM chain shares its width evenly: 1920 / 2 = 960 for two pipes and 1920 / 4 = 480 for four,
// while the full recout width stays 1920.
TEST_F(Dcn20BwTest, a_stream_without_plane_gets_a_substitute_plane) {
  struct Case {
    int odm_pipes;  // further pipes in the ODM chain
    // odm_combine is a code and not a pipe count: 0 for one pipe, 1 for two, 2 for four.
    orv::u32 viewport, recout, full, odm_combine;
  } cases[] = {
      {0, 1920, 1920, 1920, 0},
      {1, 960, 960, 1920, 1},
      {3, 480, 480, 1920, 2},
  };
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_2160p60();
    for (int i = 0; i <= c.odm_pipes; ++i) put(i, s, nullptr);
    for (int i = 0; i < c.odm_pipes; ++i) {
      // The chain is linked in both directions, since a pipe's share of the width depends on the
      // length of the whole chain and not just on its next neighbour.
      pipe(i).next_odm_pipe = &pipe(i + 1);
      pipe(i + 1).prev_odm_pipe = &pipe(i);
    }
    const auto r = records();
    ASSERT_EQ(r.size(), static_cast<size_t>(c.odm_pipes + 1));
    for (int k = 0; k <= c.odm_pipes; ++k) {
      const auto& src = r[k].pipe.src;
      const auto& dst = r[k].pipe.dest;
      EXPECT_EQ(dst.odm_combine, c.odm_combine) << c.odm_pipes;
      EXPECT_EQ(src.viewport_width, c.viewport) << c.odm_pipes;
      EXPECT_EQ(dst.recout_width, c.recout) << c.odm_pipes;
      EXPECT_EQ(dst.full_recout_width, c.full) << c.odm_pipes;
      EXPECT_EQ(src.data_pitch, 2048u);  // 1920 up to a multiple of 256, whole width
      EXPECT_EQ(src.viewport_height, 1080u);
      EXPECT_EQ(dst.recout_height, 1080u);
      EXPECT_EQ(src.surface_width_y, 1920u);
      EXPECT_EQ(src.surface_height_c, 1080u);
      EXPECT_EQ(src.sw_mode, 5);
      EXPECT_EQ(src.macro_tile_size, 1);
      EXPECT_EQ(src.source_format, orv::DML_SRC_444_32);
      // A pipe in an ODM chain counts as split even though no real plane is shared.
      EXPECT_EQ(src.is_hsplit, c.odm_pipes != 0);
      EXPECT_EQ(src.hsplit_grp, 0u);  // the head of the chain
      EXPECT_EQ(src.num_cursors, 1u);
      // The totals come from the real 2160-line timing; the limit on size applies to the
      // substitute plane and not to the stream.
      EXPECT_EQ(dst.vtotal_min, 2250u);
      EXPECT_EQ(dst.vtotal_max, 2250u);
      EXPECT_EQ(r[k].pipe.scale_ratio_depth.scl_enable, 0);
      EXPECT_EQ(r[k].pipe.scale_taps.vtaps, 1u);
    }
  }
  // A small timing keeps its own size.
  fresh_state();
  put(0, make_stream(1280, 720, 1650, 750, 742500), nullptr);
  const auto r = records();
  EXPECT_EQ(r[0].pipe.src.viewport_width, 1280u);
  EXPECT_EQ(r[0].pipe.src.viewport_height, 720u);
  // 1280 is already 5 x 256, so rounding up leaves it as it is.
  EXPECT_EQ(r[0].pipe.src.data_pitch, 1280u);
}

// The depth matters for out_format 3 alone, where 0 gives pixel format 3 and 1 gives 4. The other
// out_formats tested both give 1, the same value a stream without writeback has.
TEST_F(Dcn20BwTest, writeback_fields_follow_the_stream_s_first_writeback) {
  struct Case {
    orv::u32 out_format, depth;
    int pixel_format;
  } cases[] = {{0, 0, 1}, {3, 0, 3}, {3, 1, 4}, {1, 0, 1}};
  for (const Case& c : cases) {
    fresh_state();
    orv::dc_stream_state* s = stream_1080p60();
    orv::dc_writeback_info& wb = s->writeback_info[0];
    wb.wb_enabled = true;
    // The writeback source is the cropped picture, so the crop differs from both the 1920 x 1080
    // stream and the destination. Mixing up any two of the sizes would fail a check.
    wb.dwb_params.cnv_params.crop_width = 1900;
    wb.dwb_params.cnv_params.crop_height = 1000;
    wb.dwb_params.dest_width = 1280;
    wb.dwb_params.dest_height = 720;
    wb.dwb_params.scaler_taps.h_taps_c = 2;
    wb.dwb_params.scaler_taps.v_taps_c = 3;
    wb.dwb_params.out_format = c.out_format;
    wb.dwb_params.output_depth = c.depth;
    // A stream without writeback goes first, so a builder that took the fields from the wrong
    // stream would show in r[0] or r[1].
    put(0, stream_1080p60(), make_plane(1920, 1080));
    put(1, s, make_plane(1920, 1080));
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].dout.wb_enable, 0);
    const auto& d = r[1].dout;
    EXPECT_EQ(d.wb_enable, 1);
    EXPECT_EQ(d.num_active_wb, 1);
    EXPECT_EQ(d.wb.wb_src_width, 1900);
    EXPECT_EQ(d.wb.wb_src_height, 1000);
    EXPECT_EQ(d.wb.wb_dst_width, 1280);
    EXPECT_EQ(d.wb.wb_dst_height, 720);
    EXPECT_EQ(d.wb.wb_htaps_luma, 1);
    EXPECT_EQ(d.wb.wb_vtaps_luma, 1);
    EXPECT_EQ(d.wb.wb_htaps_chroma, 2);
    EXPECT_EQ(d.wb.wb_vtaps_chroma, 3);
    // The ratio stays at 1.0 although 1000 lines go into 720: it is not derived from the two
    // sizes.
    EXPECT_EQ(d.wb.wb_vratio, 1.0);
    EXPECT_EQ(d.wb.wb_pixel_format, c.pixel_format) << c.out_format << " " << c.depth;
  }
  // Populating the writeback twice counts every stream twice.
  auto r = records();
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    orv::dcn20_populate_dml_writeback_from_context(dc.get(), &state->res_ctx, r.data());
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(r[0].dout.num_active_wb, 2);
  EXPECT_EQ(r[1].dout.num_active_wb, 2);
}

// The time per pixel is 16000 divided by the PHY clock in MHz, which is the pixel time in
// sixteenths of a nanosecond, rounded down. The scaled time is what the buffer can hold in time,
// less the urgent watermark.
TEST_F(Dcn20BwTest, writeback_arbitration_follows_the_phy_clock_and_the_watermarks) {
  orv::dc_stream_state* s = stream_1080p60();
  s->phy_pix_clk = 594000;  // 16000 / 594 = 26.9: 26
  orv::dc_writeback_info& wb = s->writeback_info[0];
  wb.wb_enabled = true;
  wb.dwb_params.cnv_params.crop_width = 1920;
  wb.dwb_params.cnv_params.crop_height = 1080;
  wb.dwb_params.dest_width = 1920;
  wb.dwb_params.dest_height = 1080;
  put(0, stream_1080p60(), make_plane(1920, 1080));
  put(1, s, make_plane(1920, 1080));
  // The full validation has to come first: it leaves in the library the watermarks that the
  // expected values below are read from.
  ASSERT_TRUE(validate(false));
  // The library's writeback watermarks as the validation left them.
  auto& v = state->bw_ctx.dml.vba;
  // The library works in microseconds and the arbitration in nanoseconds, hence the factor of
  // 1000.
  const orv::u32 cli = orv::dml_to_u32(v.WritebackUrgentWatermark * 1000);
  const orv::u32 pstate = orv::dml_to_u32(v.WritebackDRAMClockChangeWatermark * 1000);
  EXPECT_GE(cli, 12000u);  // at least the 12 us writeback latency
  EXPECT_GT(pstate, 0u);

  struct Case {
    orv::u32 out_format, depth;
    // Rounding down happens before the multiplication: 26 / 4 = 6.5 becomes 6, so 1664 x 6 = 9984,
    // and 26 x 819 / 1024 = 20.8 becomes 20, so 640 x 20 = 12800. Multiplying first would give
    // different numbers.
    orv::u32 buffer_time;
  } cases[] = {
      {0, 0, 1664 * 6},  // packed: 26 / 4 = 6 per byte
      {3, 0, 640 * 26},  // planar 8-bit: 26 per byte
      {3, 1, 640 * 20},  // planar 10-bit: 26 x 819 / 1024 = 20 per byte
  };
  for (const Case& c : cases) {
    wb.dwb_params.out_format = c.out_format;
    wb.dwb_params.output_depth = c.depth;
    // On the records the library last calculated with: no recalculation.
    machine.run_program([&] {
      orv::dc_fpu_begin("test", 0);
      orv::dcn20_set_mcif_arb_params(dc.get(), state.get(), v.cache_pipes, static_cast<int>(v.cache_num_pipes));
      orv::dc_fpu_end("test", 0);
    });
    // Entries are numbered by writeback and not by pipe: the stream is on pipe 1, but its
    // writeback is the first one and lands in entry 0.
    const orv::mcif_arb_params& arb = state->bw_ctx.bw.dcn.mcif_wb_arb[0];
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(arb.cli_watermark[k], cli) << k;
      EXPECT_EQ(arb.pstate_watermark[k], pstate) << k;
    }
    EXPECT_EQ(arb.time_per_pixel, 26u);
    EXPECT_EQ(arb.arbitration_slice, 2u);
    EXPECT_EQ(arb.slice_lines, 32u);
    // Clamped at 0: the packed buffer's 9984 is below the 12 us watermark.
    const orv::u32 want = c.buffer_time > cli ? c.buffer_time - cli : 0;
    EXPECT_EQ(arb.max_scaled_time, want) << c.out_format << " " << c.depth;
    // Together with the 12000 lower bound above, the planar 10-bit case keeps the watermark
    // between 12000 and 12799: it must stay below 12800 for any time to be left.
    if (c.out_format == 0) EXPECT_EQ(arb.max_scaled_time, 0u);
    else EXPECT_GT(arb.max_scaled_time, 0u);
  }
}

TEST_F(Dcn20BwTest, arbitration_is_left_alone_without_an_enabled_writeback) {
  orv::dc_stream_state* s = stream_1080p60();
  s->writeback_info[0].dwb_params.dest_width = 640;  // configured but off
  put(0, s, make_plane(1920, 1080));
  // A marker that the calculation would overwrite. If it survives, the entry was not touched,
  // which a check against 0 could not tell from a calculated 0.
  state->bw_ctx.bw.dcn.mcif_wb_arb[0].time_per_pixel = 77;
  auto r = records();
  machine.run_program([&] {
    orv::dc_fpu_begin("test", 0);
    orv::dcn20_set_mcif_arb_params(dc.get(), state.get(), r.data(), 1);
    orv::dc_fpu_end("test", 0);
  });
  EXPECT_EQ(state->bw_ctx.bw.dcn.mcif_wb_arb[0].time_per_pixel, 77u);
  // An enabled writeback would have 32 here.
  EXPECT_EQ(state->bw_ctx.bw.dcn.mcif_wb_arb[0].slice_lines, 0u);
}

// The time per pixel is a division by the PHY clock, so a clock of 0 has to be caught before it
// and gives 0.
TEST_F(Dcn20BwTest, a_writeback_without_phy_clock_gets_no_time_per_pixel) {
  orv::dc_stream_state* s = stream_1080p60();
  s->phy_pix_clk = 0;  // link not enabled yet
  s->writeback_info[0].wb_enabled = true;
  s->writeback_info[0].dwb_params.dest_width = 1920;
  s->writeback_info[0].dwb_params.dest_height = 1080;
  s->writeback_info[0].dwb_params.cnv_params.crop_width = 1920;
  s->writeback_info[0].dwb_params.cnv_params.crop_height = 1080;
  put(0, s, make_plane(1920, 1080));
  auto r = records();
  std::string board = on_board([&] {
    orv::dc_fpu_begin("test", 0);
    // This test does not run validate, so the library calculates on these records here, before the
    // arbitration reads its writeback watermarks.
    orv::dml_get_voltage_level(&state->bw_ctx.dml, r.data(), 1);
    orv::dcn20_set_mcif_arb_params(dc.get(), state.get(), r.data(), 1);
    orv::dc_fpu_end("test", 0);
  });
  const orv::mcif_arb_params& arb = state->bw_ctx.bw.dcn.mcif_wb_arb[0];
  EXPECT_EQ(arb.time_per_pixel, 0u);
  // With no time per pixel the time per byte counts as 1 and not 0, so the buffer time is 1664 x
  // 1. The comparison comes before the subtraction because the values are unsigned and a larger
  // watermark would wrap round.
  EXPECT_EQ(arb.max_scaled_time, arb.cli_watermark[0] < 1664u ? 1664u - arb.cli_watermark[0] : 0u);
  // on_board returns what was printed during the run, so this checks that a clock of 0 is handled
  // without a kernel warning.
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

}  // namespace dcn20bw
