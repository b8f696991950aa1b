// DCE stream encoder video paths on the register file: DP pixel format,
// HDMI, DVI and LVDS set-up through the BIOS, MST rate, DP blank and
// unblank.
#include <gtest/gtest.h>

#include "tests/dc/dce_senc_rig.h"

namespace dce_senc_video {

using namespace dcesenc;

// Calls the encoder through its `se->funcs` table inside a simulated program and judges the result
// from three places: final register values, the ordered write log and the BIOS requests that were
// recorded. Tests seed registers with `poke`, which bypasses the log, so a later `wrote` or
// `writes_to` reports the encoder's own accesses. Seeds are often the opposite of the expected
// value, which tells a field that was written from one that was left alone. Tests that cover
// several generations call `build` again, which replaces the register addresses in `sregs` and
// constructs the encoder afresh.
class DceSencVideo : public DceSencTest {};

// --- DP pixel format ---------------------------------------------------------------------------

TEST_F(DceSencVideo, dp_pixel_format_follows_encoding_and_depth) {
  struct Case {
    orv::dc_pixel_encoding pe;
    orv::dc_color_depth depth;
    // Matters only together with YCbCr 4:4:4 in these rows: at 8 bits it turns encoding code 2
    // into 4, while at 6 bits the code stays 2.
    bool y_only;
    // Both are field values after the shift. The depth codes run 0, 1, 2, 3 for 6, 8, 10 and 12
    // bits, and a depth without a code falls back to 0.
    u32 want_encoding, want_depth;
  };
  const Case cases[] = {
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_888, false, 0, 1},
      {orv::PIXEL_ENCODING_YCBCR422, orv::COLOR_DEPTH_101010, false, 1, 2},
      {orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_121212, false, 2, 3},
      {orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_888, true, 4, 1},
      {orv::PIXEL_ENCODING_YCBCR444, orv::COLOR_DEPTH_666, true, 2, 0},   // Y only needs more than 6 bits
      {orv::PIXEL_ENCODING_YCBCR420, orv::COLOR_DEPTH_888, false, 5, 1},
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_161616, false, 0, 0},    // no 16-bit code on DCE
      {orv::PIXEL_ENCODING_RGB, orv::COLOR_DEPTH_666, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pe) * 100 + int(c.depth));
    // Starting from all ones shows that the two fields are replaced and not ORed in: the RGB row
    // must bring the encoding down to 0. It also makes a lost neighbouring field visible, since
    // that would no longer read 1.
    poke(sregs.DP_PIXEL_FORMAT, 0xFFFFFFFF);
    orv::dc_crtc_timing t = timing_1080p();
    t.pixel_encoding = c.pe;
    t.display_color_depth = c.depth;
    t.flags.Y_ONLY = c.y_only;
    run([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 0); });
    const u32 v = peek(sregs.DP_PIXEL_FORMAT);
    EXPECT_EQ(fld(v, rs::DP_PIXEL_ENCODING), c.want_encoding);
    EXPECT_EQ(fld(v, rs::DP_COMPONENT_DEPTH), c.want_depth);
    EXPECT_EQ(fld(v, rs::DP_DYN_RANGE), 1u);   // other fields kept
  }
}

// Checks the field and the log together. On DCE 11.0 a field reading 0 could also come from a
// write of 0, so the log has to show that DP_VID_TIMING was not touched at all.
TEST_F(DceSencVideo, ycbcr420_doubles_m_only_where_the_generation_can) {
  struct Case {
    orv::dce_version version;
    u32 want_double;
  };
  for (const Case& c : {Case{orv::DCE_VERSION_11_0, 0}, Case{orv::DCE_VERSION_11_2, 1}, Case{orv::DCE_VERSION_12_0, 1}}) {
    SCOPED_TRACE(int(c.version));
    build(c.version, 1);
    // `sregs` now holds this version's addresses. Writes left in the log from the previous version
    // would be compared with the wrong registers in the loop below.
    cgs.writes.clear();
    orv::dc_crtc_timing t = timing_1080p();
    t.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
    run([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_YCBCR709, false, 0); });
    EXPECT_EQ(fld(peek(sregs.DP_VID_TIMING), rs::DP_VID_M_DOUBLE_VALUE_EN), c.want_double);
    EXPECT_EQ(wrote(sregs.DP_VID_TIMING), c.want_double == 1);
    // No MSA registers on DCE: the pixel format is the only other write.
    for (const auto& w : cgs.writes) EXPECT_TRUE(w.first == sregs.DP_PIXEL_FORMAT || w.first == sregs.DP_VID_TIMING);
  }
  // Other encodings leave the M double alone.
  for (orv::dc_pixel_encoding pe : {orv::PIXEL_ENCODING_RGB, orv::PIXEL_ENCODING_YCBCR444}) {
    // The encoder is still the DCE 12.0 one from the last case, which is able to double M, so a
    // missing write here is due to the encoding. The double bit set by that case is still in the
    // register, which is why the log is checked and not the field.
    cgs.writes.clear();
    orv::dc_crtc_timing t = timing_1080p();
    t.pixel_encoding = pe;
    run([&] { se->funcs->dp_set_stream_attribute(se, &t, orv::COLOR_SPACE_SRGB, false, 0); });
    EXPECT_FALSE(wrote(sregs.DP_VID_TIMING)) << int(pe);
  }
}

// --- HDMI --------------------------------------------------------------------------------------

TEST_F(DceSencVideo, hdmi_setup_asks_the_bios_then_programs_the_control_and_packets) {
  orv::dc_crtc_timing t = timing_1080p();
  // Both bits are set beforehand because an 8-bit stream at 148.5 MHz needs neither; the zeros
  // expected below then prove that the set-up clears leftovers of an earlier mode.
  poke(sregs.HDMI_CONTROL, rs::HDMI_DEEP_COLOR_ENABLE.mask | rs::HDMI_DATA_SCRAMBLE_EN.mask);
  // AV mute is left on as if by an earlier mode, so the final 0 in HDMI_GC must come from the
  // set-up.
  poke(sregs.HDMI_GC, rs::HDMI_GC_AVMUTE.mask);
  run([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, true); });
  ASSERT_EQ(bios.enc.size(), 1u);
  // The fake BIOS stores a copy of each request, so this reference does not depend on the
  // encoder's own structure. It stays valid as long as no further request is appended to the
  // vector.
  const orv::bios_encoder_control& c = bios.enc[0];
  EXPECT_EQ(c.action, orv::ENCODER_CONTROL_SETUP);
  EXPECT_EQ(c.engine_id, u32(orv::ENGINE_ID_DIGB));
  EXPECT_EQ(c.signal, u32(orv::SIGNAL_TYPE_HDMI_TYPE_A));
  EXPECT_EQ(c.lanes_number, 4u);
  EXPECT_EQ(c.color_depth, u32(orv::COLOR_DEPTH_888));
  // Carries the last argument of the HDMI call; the request uses this one audio field although the
  // signal is HDMI.
  EXPECT_EQ(c.enable_dp_audio, 1);
  EXPECT_EQ(c.pixel_clock, 148500u);

  const u32 h = peek(sregs.HDMI_CONTROL);
  EXPECT_EQ(fld(h, rs::HDMI_PACKET_GEN_VERSION), 1u);
  EXPECT_EQ(fld(h, rs::HDMI_KEEPOUT_MODE), 1u);
  EXPECT_EQ(fld(h, rs::HDMI_DEEP_COLOR_ENABLE), 0u);
  EXPECT_EQ(fld(h, rs::HDMI_DEEP_COLOR_DEPTH), 0u);
  EXPECT_EQ(fld(h, rs::HDMI_DATA_SCRAMBLE_EN), 0u);
  const u32 vbi = peek(sregs.HDMI_VBI_PACKET_CONTROL);
  // Compared as a whole value, so a stray bit next to the three expected ones fails the test as
  // well.
  EXPECT_EQ(vbi, rs::HDMI_GC_CONT.mask | rs::HDMI_GC_SEND.mask | rs::HDMI_NULL_SEND.mask);
  EXPECT_EQ(peek(sregs.HDMI_INFOFRAME_CONTROL0), rs::HDMI_AUDIO_INFO_SEND.mask);
  EXPECT_EQ(peek(sregs.AFMT_INFOFRAME_CONTROL0), rs::AFMT_AUDIO_INFO_UPDATE.mask);
  EXPECT_EQ(fld(peek(sregs.HDMI_INFOFRAME_CONTROL1), rs::HDMI_AUDIO_INFO_LINE), 2u);
  EXPECT_EQ(peek(sregs.HDMI_GC), 0u);
}

// HDMI carries 4:2:2 at up to 12 bits without a deep colour mode, so the 10-bit and 12-bit rows
// for it set the depth code but keep the enable at 0. At 16 bits the enable is expected for 4:2:2
// too.
TEST_F(DceSencVideo, hdmi_deep_colour_by_depth_and_encoding) {
  struct Case {
    orv::dc_color_depth depth;
    orv::dc_pixel_encoding pe;
    u32 want_depth, want_enable;
  };
  const Case cases[] = {
      {orv::COLOR_DEPTH_888, orv::PIXEL_ENCODING_RGB, 0, 0},
      {orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_RGB, 1, 1},
      {orv::COLOR_DEPTH_101010, orv::PIXEL_ENCODING_YCBCR422, 1, 0},
      {orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR444, 2, 1},
      {orv::COLOR_DEPTH_121212, orv::PIXEL_ENCODING_YCBCR422, 2, 0},
      {orv::COLOR_DEPTH_161616, orv::PIXEL_ENCODING_YCBCR422, 3, 1},
      {orv::COLOR_DEPTH_666, orv::PIXEL_ENCODING_RGB, 3, 0},   // no change: the depth left from before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth) * 10 + int(c.pe));
    // Seeds depth code 3 with the enable off. The 6-bit row must leave the 3 in place, whereas the
    // 8-bit row must bring it down to 0.
    poke(sregs.HDMI_CONTROL, rs::HDMI_DEEP_COLOR_DEPTH.mask);
    orv::dc_crtc_timing t = timing_1080p();
    t.display_color_depth = c.depth;
    t.pixel_encoding = c.pe;
    run([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
    const u32 h = peek(sregs.HDMI_CONTROL);
    EXPECT_EQ(fld(h, rs::HDMI_DEEP_COLOR_DEPTH), c.want_depth);
    EXPECT_EQ(fld(h, rs::HDMI_DEEP_COLOR_ENABLE), c.want_enable);
  }
}

// The limit is strict: 340001 kHz turns on scrambling and the changed clock channel rate, while
// 340000 kHz does neither by itself. The timing flag adds scrambling at or below the limit but
// leaves the clock rate field at 0.
TEST_F(DceSencVideo, hdmi_scrambling_by_clock_flag_and_generation) {
  struct Case {
    orv::dce_version version;
    int clock_khz;
    bool lte_340_scramble;
    u32 want_scramble, want_rate;
  };
  const Case cases[] = {
      {orv::DCE_VERSION_11_0, 340001, false, 1, 1},
      {orv::DCE_VERSION_11_0, 340000, false, 0, 0},
      {orv::DCE_VERSION_11_0, 340000, true, 1, 0},
      {orv::DCE_VERSION_11_0, 297000, true, 1, 0},
      {orv::DCE_VERSION_12_0, 594000, false, 1, 1},
      {orv::DCE_VERSION_10_0, 594000, true, 0, 0},   // no scrambler before DCE 11
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock_khz);
    build(c.version, 1);
    // `build` swaps the encoder, not the register contents, so the bits set by the row before have
    // to be removed by hand.
    poke(sregs.HDMI_CONTROL, 0);
    orv::dc_crtc_timing t = timing_1080p();
    t.flags.LTE_340MCSC_SCRAMBLE = c.lte_340_scramble;
    run([&] { se->funcs->hdmi_set_stream_attribute(se, &t, c.clock_khz, false); });
    const u32 h = peek(sregs.HDMI_CONTROL);
    EXPECT_EQ(fld(h, rs::HDMI_DATA_SCRAMBLE_EN), c.want_scramble);
    EXPECT_EQ(fld(h, rs::HDMI_CLOCK_CHANNEL_RATE), c.want_rate);
  }
}

TEST_F(DceSencVideo, tmds_attributes_go_to_the_tmds_control_before_dce11) {
  struct Case {
    orv::dce_version version;
    bool in_tmds_cntl;
  };
  for (const Case& c : {Case{orv::DCE_VERSION_8_0, true}, Case{orv::DCE_VERSION_10_0, true},
                        Case{orv::DCE_VERSION_11_0, false}, Case{orv::DCE_VERSION_12_0, false}}) {
    SCOPED_TRACE(int(c.version));
    build(c.version, 1);
    // Fills both fields with ones: the source select must survive as 7 in each case, and the
    // colour format must survive as 3 where the attributes go to TMDS_CNTL instead.
    poke(sregs.DIG_FE_CNTL, rs::TMDS_COLOR_FORMAT.mask | rs::DIG_SOURCE_SELECT.mask);
    // A zero entry in `sregs` means that the generation has no such register; poking it would
    // change dword 0.
    if (sregs.TMDS_CNTL) poke(sregs.TMDS_CNTL, rs::TMDS_COLOR_FORMAT.mask);
    orv::dc_crtc_timing t = timing_1080p();
    t.pixel_encoding = orv::PIXEL_ENCODING_YCBCR422;
    run([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 74250, false); });
    const u32 target = c.in_tmds_cntl ? peek(sregs.TMDS_CNTL) : peek(sregs.DIG_FE_CNTL);
    EXPECT_EQ(fld(target, rs::TMDS_PIXEL_ENCODING), 1u);
    EXPECT_EQ(fld(target, rs::TMDS_COLOR_FORMAT), 0u);
    EXPECT_EQ(fld(peek(sregs.DIG_FE_CNTL), rs::DIG_SOURCE_SELECT), 7u);
    if (c.in_tmds_cntl) EXPECT_EQ(fld(peek(sregs.DIG_FE_CNTL), rs::TMDS_COLOR_FORMAT), 3u);
  }
}

// A refused BIOS request ends the set-up early. The format warnings belong to the part after the
// request, so they must be absent too, although this timing would raise them.
TEST_F(DceSencVideo, a_failing_bios_setup_touches_no_register) {
  bios.result = orv::BP_RESULT_FAILURE;
  orv::dc_crtc_timing t = timing_1080p();
  t.pixel_encoding = orv::PIXEL_ENCODING_YCBCR444;   // would warn on DVI and LVDS
  const std::string board = on_board([&] {
    se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false);
    se->funcs->dvi_set_stream_attribute(se, &t, true);
    se->funcs->lvds_set_stream_attribute(se, &t);
  });
  // One request for each of the three calls: a failure is not retried.
  EXPECT_EQ(bios.enc.size(), 3u);
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  // No BIOS parser (or no command) at all: the same.
  ctx.dc_bios = nullptr;
  // The encoder keeps its own parser pointer from construction, so clearing the one in the context
  // is not enough.
  enc110.base.bp = nullptr;
  run([&] { se->funcs->hdmi_set_stream_attribute(se, &t, 148500, false); });
  // An empty function table covers the other way to have no command: the parser exists, but its
  // `encoder_control` is null and must not be called.
  orv::dc_vbios_funcs none{};
  orv::dc_bios empty{};
  empty.funcs = &none;
  enc110.base.bp = &empty;
  run([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceSencVideo, dvi_and_lvds_bios_requests) {
  struct Case {
    int kind;   // 0 DVI single, 1 DVI dual, 2 LVDS
    u32 signal, lanes;
  };
  const Case cases[] = {{0, orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 4},
                        {1, orv::SIGNAL_TYPE_DVI_DUAL_LINK, 8},
                        {2, orv::SIGNAL_TYPE_LVDS, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Keeps the count at one for each row and makes entry 0 the request of this row.
    bios.enc.clear();
    orv::dc_crtc_timing t = timing_1080p();
    t.pix_clk_100hz = 1621239;   // truncated to kHz
    run([&] {
      if (c.kind == 2)
        se->funcs->lvds_set_stream_attribute(se, &t);
      else
        se->funcs->dvi_set_stream_attribute(se, &t, c.kind == 1);
    });
    ASSERT_EQ(bios.enc.size(), 1u);
    EXPECT_EQ(bios.enc[0].action, orv::ENCODER_CONTROL_SETUP);
    EXPECT_EQ(bios.enc[0].engine_id, u32(orv::ENGINE_ID_DIGB));
    EXPECT_EQ(bios.enc[0].signal, c.signal);
    EXPECT_EQ(bios.enc[0].lanes_number, c.lanes);
    // 1621239 units of 100 Hz are 162123.9 kHz. Integer division by 10 gives 162123, where
    // rounding would give 162124.
    EXPECT_EQ(bios.enc[0].pixel_clock, 162123u);
  }
}

TEST_F(DceSencVideo, dvi_and_lvds_warn_once_about_odd_formats_and_program_anyway) {
  orv::dc_crtc_timing t = timing_1080p();
  t.pixel_encoding = orv::PIXEL_ENCODING_YCBCR422;
  t.display_color_depth = orv::COLOR_DEPTH_101010;
  std::string board = on_board([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  // The timing is odd in two ways, encoding and depth, and DVI reports two warnings for it.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 2) << board;
  EXPECT_EQ(fld(peek(sregs.DIG_FE_CNTL), rs::TMDS_PIXEL_ENCODING), 1u);
  board = on_board([&] { se->funcs->dvi_set_stream_attribute(se, &t, false); });
  EXPECT_EQ(board.find("WARNING"), std::string::npos);   // once per site
  cgs.writes.clear();
  // LVDS still warns after the DVI warnings are used up, because each warning site counts for
  // itself. Its set-up ends with the BIOS request, so the log stays empty.
  board = on_board([&] { se->funcs->lvds_set_stream_attribute(se, &t); });
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  EXPECT_TRUE(cgs.writes.empty());
}

// --- MST rate ----------------------------------------------------------------------------------

TEST_F(DceSencVideo, mst_rate_splits_the_average_into_whole_and_26_bit_fraction) {
  struct Case {
    long long raw;   // fixed31_32
    u32 want_x, want_y;
  };
  const Case cases[] = {
      {3LL << 32, 3, 0},
      {(5LL << 32) | 0x80000000LL, 5, 1u << 25},
      {(2LL << 32) | 1, 2, 1},                                   // any fraction rounds up
      {(2LL << 32) | 64, 2, 1},
      {(2LL << 32) | 65, 2, 2},
      {(7LL << 32) | 0xFFFFFFFFLL, 8, 0},                        // rounds up to a whole slot: carries
      {(63LL << 32) | 0xFFFFFFC0LL, 63, (1u << 26) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // With all ones as the old value, any bit kept by a read-modify-write would show up outside
    // the X and Y fields.
    poke(sregs.DP_MSE_RATE_CNTL, 0xFFFFFFFF);
    const std::string board =
        on_board([&] { se->funcs->set_throttled_vcp_size(se, orv::fixed31_32{c.raw}); });
    const u32 v = peek(sregs.DP_MSE_RATE_CNTL);
    EXPECT_EQ(fld(v, rs::DP_MSE_RATE_X), c.want_x);
    EXPECT_EQ(fld(v, rs::DP_MSE_RATE_Y), c.want_y);
    EXPECT_EQ(v & ~(rs::DP_MSE_RATE_X.mask | rs::DP_MSE_RATE_Y.mask), 0u);   // written whole
    EXPECT_EQ(board.find("REG_WAIT"), std::string::npos) << board;
  }
}

TEST_F(DceSencVideo, mst_rate_update_that_never_completes_times_out_and_carries_on) {
  // The rig now leaves the pending bit set on reads, so the poll uses up its 50 tries of 10 us.
  // The rate was written before the wait and must still be there afterwards.
  hold_rate_pending = true;
  const std::string board = on_board([&] { se->funcs->set_throttled_vcp_size(se, orv::fixed31_32{4LL << 32}); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 50 tries"), std::string::npos) << board;
  EXPECT_EQ(fld(peek(sregs.DP_MSE_RATE_CNTL), rs::DP_MSE_RATE_X), 4u);
}

// --- DP blank and unblank -------------------------------------------------------------------------

TEST_F(DceSencVideo, blank_of_a_stream_that_is_off_writes_nothing) {
  // The register is not zero but its enable bit is, so the early return must depend on that bit
  // and not on the whole value.
  poke(sregs.DP_VID_STREAM_CNTL, rs::DP_VID_STREAM_DIS_DEFER.mask);
  run([&] { se->funcs->dp_blank(se); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceSencVideo, blank_stops_at_vblank_waits_then_resets_the_fifo) {
  poke(sregs.DP_VID_STREAM_CNTL, rs::DP_VID_STREAM_ENABLE.mask | rs::DP_VID_STREAM_STATUS.mask);
  const std::string board = on_board([&] { se->funcs->dp_blank(se); });
  const std::vector<u32> w = writes_to(sregs.DP_VID_STREAM_CNTL);
  // The first write only sets the deferral and keeps the enable; the second drops the enable, upon
  // which the rig clears the status and the wait can end.
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(fld(w[0], rs::DP_VID_STREAM_DIS_DEFER), 2u);
  EXPECT_EQ(fld(w[0], rs::DP_VID_STREAM_ENABLE), 1u);   // deferral latched before the stream drops
  EXPECT_EQ(fld(w[1], rs::DP_VID_STREAM_ENABLE), 0u);
  EXPECT_EQ(fld(peek(sregs.DP_STEER_FIFO), rs::DP_STEER_FIFO_RESET), 1u);
  EXPECT_GT(first_write(sregs.DP_STEER_FIFO), first_write(sregs.DP_VID_STREAM_CNTL));
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
}

TEST_F(DceSencVideo, blank_of_a_stream_that_will_not_stop_times_out_after_30ms) {
  // The rig keeps reporting an active stream even after the enable is cleared. The wait then runs
  // 3000 times 10 us, which is 30 ms, and the FIFO must be reset all the same.
  hold_stream_status = true;
  poke(sregs.DP_VID_STREAM_CNTL, rs::DP_VID_STREAM_ENABLE.mask | rs::DP_VID_STREAM_STATUS.mask);
  const std::string board = on_board([&] { se->funcs->dp_blank(se); });
  EXPECT_NE(board.find("REG_WAIT timeout 10us * 3000 tries"), std::string::npos) << board;
  EXPECT_EQ(fld(peek(sregs.DP_STEER_FIFO), rs::DP_STEER_FIFO_RESET), 1u);
}

// M is the pixel clock times N divided by the link symbol clock, with N fixed at 0x8000. For
// 148500 kHz on 270000 kHz that is 18022.4, giving 18022; 594000 on 810000 is 24029.87 and gives
// 24029, so the result is cut and not rounded.
TEST_F(DceSencVideo, unblank_programs_m_n_for_the_link_rate) {
  struct Case {
    u32 pix_clk_100hz;
    orv::dc_link_rate rate;
    u32 want_m;
  };
  const Case cases[] = {
      {1485000, orv::LINK_RATE_HIGH, 18022},       // 148.5 MHz on HBR
      {1485009, orv::LINK_RATE_HIGH, 18022},       // the clock is cut to kHz first
      {5940000, orv::LINK_RATE_HIGH2, 36044},
      {5940000, orv::LINK_RATE_HIGH3, 24029},
      {270000, orv::LINK_RATE_LOW, 5461},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pix_clk_100hz);
    // `first_write` searches from the start of the log, so writes of the previous row would spoil
    // the order checks.
    cgs.writes.clear();
    orv::encoder_unblank_param p{};
    p.timing = timing_1080p();
    p.timing.pix_clk_100hz = c.pix_clk_100hz;
    p.link_settings.link_rate = c.rate;
    run([&] { se->funcs->dp_unblank(se, &p); });
    EXPECT_EQ(fld(peek(sregs.DP_VID_N), rs::DP_VID_N), 0x8000u);
    EXPECT_EQ(fld(peek(sregs.DP_VID_M), rs::DP_VID_M), c.want_m);
    const std::vector<u32> t = writes_to(sregs.DP_VID_TIMING);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(fld(t[0], rs::DP_VID_M_N_GEN_EN), 0u);
    EXPECT_EQ(fld(t[1], rs::DP_VID_M_N_GEN_EN), 1u);
    // Generation off, N, M, generation on.
    const int off = first_write(sregs.DP_VID_TIMING);
    // A register that was not written gives index -1, which fails these comparisons too. The last
    // one starts searching after `off` to find the second timing write, the one that turns
    // generation back on.
    EXPECT_LT(off, first_write(sregs.DP_VID_N));
    EXPECT_LT(first_write(sregs.DP_VID_N), first_write(sregs.DP_VID_M));
    EXPECT_LT(first_write(sregs.DP_VID_M), first_write(sregs.DP_VID_TIMING, size_t(off) + 1));
  }
}

TEST_F(DceSencVideo, unblank_without_a_link_rate_keeps_m_n_and_still_starts_the_stream) {
  poke(sregs.DP_VID_M, 1234);
  // The FIFO starts in reset, the state in which `dp_blank` leaves it, so unblanking has to
  // release it.
  poke(sregs.DP_STEER_FIFO, rs::DP_STEER_FIFO_RESET.mask);
  // Value initialisation leaves the link rate at 0, for which no M can be computed.
  orv::encoder_unblank_param p{};
  p.timing = timing_1080p();
  const orv::u64 t0 = sim::g_kernel->now;
  run([&] { se->funcs->dp_unblank(se, &p); });
  EXPECT_FALSE(wrote(sregs.DP_VID_M));
  EXPECT_FALSE(wrote(sregs.DP_VID_N));
  EXPECT_FALSE(wrote(sregs.DP_VID_TIMING));
  EXPECT_EQ(fld(peek(sregs.DIG_FE_CNTL), rs::DIG_START), 1u);
  EXPECT_EQ(fld(peek(sregs.DP_STEER_FIFO), rs::DP_STEER_FIFO_RESET), 0u);
  EXPECT_EQ(fld(peek(sregs.DP_VID_STREAM_CNTL), rs::DP_VID_STREAM_ENABLE), 1u);
  // Start, FIFO out of reset, 100 us, then the stream.
  EXPECT_LT(first_write(sregs.DIG_FE_CNTL), first_write(sregs.DP_STEER_FIFO));
  EXPECT_LT(first_write(sregs.DP_STEER_FIFO), first_write(sregs.DP_VID_STREAM_CNTL));
  // Simulated time is in nanoseconds, so this is 100 us. It is a lower bound because register
  // accesses cost device time as well.
  EXPECT_GE(sim::g_kernel->now - t0, 100000u);
}

}  // namespace dce_senc_video
