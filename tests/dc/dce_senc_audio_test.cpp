// DCE stream encoder audio on the register file: mute, the endpoint and
// channel set-up, the HDMI packet rate, channel status and clock
// regeneration values, DP audio enable and disable, and the small
// front-end operations.
#include <gtest/gtest.h>

#include "tests/dc/dce_senc_rig.h"

namespace dce_senc_audio {

using namespace dcesenc;

// Calls the stream encoder's audio operations, mostly through its function table, on a simulated
// register file and checks what ends up in the registers. A test presets registers with `poke`,
// runs the operation, then reads values back with `peek` and `fld`, or looks at `cgs.writes` where
// order or the absence of writes matters. The presets often set neighbouring bits, to show which
// ones an operation keeps and which it clears. The clock regeneration tests call the lookup
// function directly and need no registers. Tests that build another DCE version clear the write
// log afterwards, so that only the operation itself is counted.
class DceSencAudio : public DceSencTest {
 protected:
  // The horizontal blank is 2200 - 1920 = 280 pixels and both clocks stand for 148.5 MHz. The
  // pixel repetition stays 0, so tests that need one set it themselves.
  orv::audio_crtc_info crtc_1080p() const {
    orv::audio_crtc_info c{};
    c.h_total = 2200;
    c.h_active = 1920;
    c.requested_pixel_clock_100Hz = 1485000;
    c.calculated_pixel_clock_100Hz = 1485000;
    c.color_depth = orv::COLOR_DEPTH_888;
    return c;
  }
};

TEST_F(DceSencAudio, mute_control_switches_the_sample_send) {
  // The update bit is a neighbour in the same register. It must survive both calls, so the
  // operation has to read and modify the register, not overwrite it.
  poke(sregs.AFMT_AUDIO_PACKET_CONTROL, rs::AFMT_60958_CS_UPDATE.mask);
  run([&] { se->funcs->audio_mute_control(se, false); });
  EXPECT_EQ(peek(sregs.AFMT_AUDIO_PACKET_CONTROL), rs::AFMT_60958_CS_UPDATE.mask | rs::AFMT_AUDIO_SAMPLE_SEND.mask);
  run([&] { se->funcs->audio_mute_control(se, true); });
  EXPECT_EQ(peek(sregs.AFMT_AUDIO_PACKET_CONTROL), rs::AFMT_60958_CS_UPDATE.mask);
}

// Each speaker flag adds its channel bits: front left and right give 0x03, and LFE with front
// centre adds 0x0C, for 0x0F. Rear centre alone uses 0x10, which lies inside the 0x30 of the rear
// pair, so the two together still give 0x30. The FLC/FRC and RLC/RRC pairs share 0xC0.
TEST_F(DceSencAudio, dp_setup_selects_the_endpoint_and_the_channels_of_the_speakers) {
  struct Case {
    u32 speakers, want_channels;
  };
  const Case cases[] = {
      {orv::AUDIO_SPEAKER_FL_FR, 0x03},
      {orv::AUDIO_SPEAKER_FL_FR | orv::AUDIO_SPEAKER_LFE | orv::AUDIO_SPEAKER_FC, 0x0F},
      {orv::AUDIO_SPEAKER_RL_RR, 0x30},
      {orv::AUDIO_SPEAKER_RC, 0x10},
      {orv::AUDIO_SPEAKER_RL_RR | orv::AUDIO_SPEAKER_RC, 0x30},
      {orv::AUDIO_SPEAKER_FLC_FRC, 0xC0},
      {orv::AUDIO_SPEAKER_RLC_RRC, 0xC0},
      {0x7F, 0xFF},   // 7.1 and every other speaker
      {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speakers);
    poke(sregs.AFMT_AUDIO_SRC_CONTROL, 0xFFFFFFFF);
    // The channel field starts full, so a case with fewer speakers has to clear bits, and the case
    // without any must end at 0. The layout override shares the register and has to stay set, in
    // contrast to the source register, which is replaced whole.
    poke(sregs.AFMT_AUDIO_PACKET_CONTROL2, rs::AFMT_AUDIO_LAYOUT_OVRD.mask | rs::AFMT_AUDIO_CHANNEL_ENABLE.mask);
    orv::audio_info info{};
    info.speaker_flags = c.speakers;
    run([&] { se->funcs->dp_audio_setup(se, 5, &info); });
    EXPECT_EQ(peek(sregs.AFMT_AUDIO_SRC_CONTROL), 5u);   // written whole
    const u32 v = peek(sregs.AFMT_AUDIO_PACKET_CONTROL2);
    EXPECT_EQ(fld(v, rs::AFMT_AUDIO_CHANNEL_ENABLE), c.want_channels);
    EXPECT_EQ(fld(v, rs::AFMT_AUDIO_LAYOUT_OVRD), 1u);
  }
}

TEST_F(DceSencAudio, setup_without_audio_information_warns_once_and_writes_nothing) {
  std::string board = on_board([&] { se->funcs->dp_audio_setup(se, 1, nullptr); });
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  EXPECT_TRUE(cgs.writes.empty());
  // The warning is given once only, so the second identical call adds nothing to the board.
  board = on_board([&] { se->funcs->dp_audio_setup(se, 1, nullptr); });
  EXPECT_EQ(board.find("WARNING"), std::string::npos);
  // HDMI sets up everything but the endpoint and the channels.
  const orv::audio_crtc_info crtc = crtc_1080p();
  // The operation takes a non-const pointer while `crtc` is const, so it may only read the timing
  // through it. Unlike missing timing, missing audio information does not stop the HDMI set-up.
  run([&] { se->funcs->hdmi_audio_setup(se, 1, nullptr, const_cast<orv::audio_crtc_info*>(&crtc)); });
  EXPECT_TRUE(wrote(sregs.HDMI_ACR_32_0));
  EXPECT_FALSE(wrote(sregs.AFMT_AUDIO_SRC_CONTROL));
}

// The audio information is valid here, yet not even the endpoint is written. The missing timing
// must therefore be noticed before the first register write.
TEST_F(DceSencAudio, hdmi_setup_without_the_timing_writes_nothing) {
  orv::audio_info info{};
  const std::string board = on_board([&] { se->funcs->hdmi_audio_setup(se, 1, &info, nullptr); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_TRUE(cgs.writes.empty());
}

// The packets per line are the blank, times the repetition, less 74, divided by 32 and rounded
// down: 206 / 32 gives 6 and 478 / 32 gives 14. A repetition of 0 counts as 1, so the first two
// cases agree. A blank of exactly 74 leaves 0 packets.
TEST_F(DceSencAudio, hdmi_setup_programs_packet_rate_acr_and_channel_status) {
  struct Case {
    u32 h_total, h_active, repetition, want_per_line;
  };
  const Case cases[] = {
      {2200, 1920, 0, 6},    // blank 280: (280 - 74) / 32
      {2200, 1920, 1, 6},
      {1716, 1440, 2, 14},   // (276 x 2 - 74) / 32
      {2200, 2126, 1, 0},    // blank 74: none left over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h_total * 10 + c.repetition);
    // Both bits have to be cleared, since the register is later compared with the automatic send
    // bit alone.
    poke(sregs.HDMI_ACR_PACKET_CONTROL, rs::HDMI_ACR_SOURCE.mask | rs::HDMI_ACR_AUDIO_PRIORITY.mask);
    poke(sregs.AFMT_AUDIO_PACKET_CONTROL2, rs::AFMT_AUDIO_LAYOUT_OVRD.mask | rs::AFMT_60958_OSF_OVRD.mask);
    // The clock accuracy starts set so that its 0 further down proves a write.
    poke(sregs.AFMT_60958_0, rs::AFMT_60958_CS_CLOCK_ACCURACY.mask);
    poke(sregs.AFMT_CNTL, 0);
    orv::audio_info info{};
    info.speaker_flags = orv::AUDIO_SPEAKER_FL_FR;
    orv::audio_crtc_info crtc = crtc_1080p();
    crtc.h_total = c.h_total;
    crtc.h_active = c.h_active;
    crtc.pixel_repetition = c.repetition;
    run([&] { se->funcs->hdmi_audio_setup(se, 2, &info, &crtc); });
    EXPECT_EQ(fld(peek(sregs.AFMT_CNTL), rs::AFMT_AUDIO_CLOCK_EN), 1u);
    const u32 ap = peek(sregs.HDMI_AUDIO_PACKET_CONTROL);
    EXPECT_EQ(fld(ap, rs::HDMI_AUDIO_PACKETS_PER_LINE), c.want_per_line);
    EXPECT_EQ(fld(ap, rs::HDMI_AUDIO_DELAY_EN), 1u);
    EXPECT_EQ(fld(peek(sregs.AFMT_AUDIO_PACKET_CONTROL), rs::AFMT_60958_CS_UPDATE), 1u);
    const u32 ap2 = peek(sregs.AFMT_AUDIO_PACKET_CONTROL2);
    EXPECT_EQ(fld(ap2, rs::AFMT_AUDIO_LAYOUT_OVRD), 0u);
    EXPECT_EQ(fld(ap2, rs::AFMT_60958_OSF_OVRD), 0u);
    EXPECT_EQ(fld(ap2, rs::AFMT_AUDIO_CHANNEL_ENABLE), 0x03u);
    EXPECT_EQ(peek(sregs.HDMI_ACR_PACKET_CONTROL), rs::HDMI_ACR_AUTO_SEND.mask);
    // CTS is TMDS clock x N / (128 x sample rate). For 148.5 MHz and 32 kHz that is 148500000 x
    // 4096 / 4096000 = 148500. At 44.1 kHz, N is 6272 and the result is 165000.
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_32_0), rs::HDMI_ACR_CTS), 148500u);
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_32_1), rs::HDMI_ACR_N), 4096u);
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_44_0), rs::HDMI_ACR_CTS), 165000u);
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_44_1), rs::HDMI_ACR_N), 6272u);
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_48_0), rs::HDMI_ACR_CTS), 148500u);
    EXPECT_EQ(fld(peek(sregs.HDMI_ACR_48_1), rs::HDMI_ACR_N), 6144u);
    const u32 cs0 = peek(sregs.AFMT_60958_0);
    EXPECT_EQ(fld(cs0, rs::AFMT_60958_CS_CHANNEL_NUMBER_L), 1u);
    EXPECT_EQ(fld(cs0, rs::AFMT_60958_CS_CLOCK_ACCURACY), 0u);
    EXPECT_EQ(fld(peek(sregs.AFMT_60958_1), rs::AFMT_60958_CS_CHANNEL_NUMBER_R), 2u);
    const u32 cs2 = peek(sregs.AFMT_60958_2);
    const rs::field numbers[] = {rs::AFMT_60958_CS_CHANNEL_NUMBER_2, rs::AFMT_60958_CS_CHANNEL_NUMBER_3,
                                 rs::AFMT_60958_CS_CHANNEL_NUMBER_4, rs::AFMT_60958_CS_CHANNEL_NUMBER_5,
                                 rs::AFMT_60958_CS_CHANNEL_NUMBER_6, rs::AFMT_60958_CS_CHANNEL_NUMBER_7};
    // Left and right are numbered 1 and 2, so the remaining six fields continue with 3 to 8: the
    // field for channel 2 holds 3 and the one for channel 7 holds 8.
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(fld(cs2, numbers[i]), i + 3) << "channel " << i + 2;
    EXPECT_EQ(peek(sregs.AFMT_AUDIO_SRC_CONTROL), 2u);
  }
}

// --- clock regeneration values ------------------------------------------------------------------

TEST_F(DceSencAudio, acr_values_come_from_the_depths_table_or_the_clock) {
  struct Case {
    orv::dc_color_depth depth;
    u32 requested, calculated;   // 100 Hz
    u32 n32, cts32, n44, cts44, n48, cts48;
  };
  const Case cases[] = {
      {orv::COLOR_DEPTH_888, 741700, 0, 11648, 210937, 17836, 234375, 11648, 140625},
      {orv::COLOR_DEPTH_888, 741799, 0, 11648, 210937, 17836, 234375, 11648, 140625},   // same 10 kHz
      {orv::COLOR_DEPTH_888, 741800, 0, 4096, 74180, 6272, 74180, 6144, 74180},         // no row
      {orv::COLOR_DEPTH_888, 741800, 741812, 4096, 74181, 6272, 74181, 6144, 74181},    // the calculated clock
      {orv::COLOR_DEPTH_888, 251700, 0, 4576, 28125, 7007, 31250, 6864, 28125},         // the first row
      {orv::COLOR_DEPTH_888, 5940000, 0, 3072, 445500, 9408, 990000, 6144, 594000},     // the last row
      {orv::COLOR_DEPTH_888, 5950000, 0, 4096, 595000, 6272, 595000, 6144, 595000},     // past the last row
      {orv::COLOR_DEPTH_888, 100000, 0, 4096, 10000, 6272, 10000, 6144, 10000},         // below the first row
      {orv::COLOR_DEPTH_101010, 742500, 0, 4096, 74250, 6272, 82500, 6144, 74250},      // 30 bits: 24-bit table
      {orv::COLOR_DEPTH_121212, 742500, 0, 4096, 111375, 6272, 123750, 6144, 111375},
      {orv::COLOR_DEPTH_121212, 5940000, 0, 4096, 594000, 6272, 594000, 6144, 594000},  // no 36-bit row
      {orv::COLOR_DEPTH_161616, 742500, 0, 4096, 148500, 6272, 165000, 6144, 148500},
      {orv::COLOR_DEPTH_161616, 2970000, 0, 3072, 445500, 4704, 495000, 5120, 495000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth) * 100000000 + c.requested);
    orv::audio_clock_info a{};
    // The order is depth, requested clock, calculated clock. Swapping the two clocks would still
    // compile, since both are plain numbers.
    orv::dce110_get_audio_clock_info(c.depth, c.requested, c.calculated, &a);
    EXPECT_EQ(a.n_32khz, c.n32);
    EXPECT_EQ(a.cts_32khz, c.cts32);
    EXPECT_EQ(a.n_44khz, c.n44);
    EXPECT_EQ(a.cts_44khz, c.cts44);
    EXPECT_EQ(a.n_48khz, c.n48);
    EXPECT_EQ(a.cts_48khz, c.cts48);
  }
}

TEST_F(DceSencAudio, every_acr_row_regenerates_its_sample_rate) {
  // The row clocks in 10 kHz and the exact pixel clock (Hz x 1001) behind each.
  struct Row {
    u32 clock_10khz;
    // Scaling by 1001 keeps the clocks that are 1000/1001 of a round figure exact in integers.
    // Rows 2517 and 2518 share one real clock, about 25.175 MHz, rounded down in one and up in the
    // other.
    orv::u64 hz_x1001;
  };
  const Row rows[] = {
      {2517, 25200000ull * 1000}, {2518, 25200000ull * 1000}, {2520, 25200000ull * 1001},
      {2700, 27000000ull * 1001}, {2702, 27027000ull * 1001}, {2703, 27027000ull * 1001},
      {5400, 54000000ull * 1001}, {5405, 54054000ull * 1001}, {7417, 74250000ull * 1000},
      {7425, 74250000ull * 1001}, {14835, 148500000ull * 1000}, {14850, 148500000ull * 1001},
      {29670, 297000000ull * 1000}, {29700, 297000000ull * 1001}, {59340, 594000000ull * 1000},
      {59400, 594000000ull * 1001},
  };
  struct Depth {
    orv::dc_color_depth depth;
    orv::u64 tmds_num, tmds_den;   // TMDS clock = pixel clock x num / den
    u32 rows;                      // the table's row count
  };
  // The two deep-colour tables hold only the first 14 rows of the list above, so the counts leave
  // out the 594 MHz pair at its end. The order of `rows` matters for this reason.
  for (const Depth& d : {Depth{orv::COLOR_DEPTH_888, 1, 1, 16}, Depth{orv::COLOR_DEPTH_121212, 3, 2, 14},
                         Depth{orv::COLOR_DEPTH_161616, 2, 1, 14}}) {
    for (u32 i = 0; i < d.rows; ++i) {
      SCOPED_TRACE(int(d.depth) * 100000 + rows[i].clock_10khz);
      orv::audio_clock_info a{};
      // The row clock is in 10 kHz and the argument in 100 Hz, hence the factor of 100. The
      // calculated clock of 0 leaves the requested one in force.
      orv::dce110_get_audio_clock_info(d.depth, rows[i].clock_10khz * 100, 0, &a);
      ASSERT_EQ(a.pixel_clock_in_10khz, rows[i].clock_10khz);
      const struct {
        u32 n, cts, rate;
      } pairs[] = {{a.n_32khz, a.cts_32khz, 32000}, {a.n_44khz, a.cts_44khz, 44100}, {a.n_48khz, a.cts_48khz, 48000}};
      // For row 7417 at 32 kHz with N 11648 the exact quotient is 210937.5, and the table holds
      // 210937, so the expected value must round down. All factors are multiplied before the one
      // division to avoid losing precision earlier; the products, around 10 to the 16th at most,
      // fit in 64 bits.
      for (const auto& p : pairs) {
        // CTS = floor(TMDS x N / (128 x rate)).
        const orv::u64 want = rows[i].hz_x1001 * d.tmds_num * p.n / (1001ull * d.tmds_den * 128 * p.rate);
        EXPECT_EQ(p.cts, want) << p.rate << " Hz, N " << p.n;
      }
    }
  }
}

// --- DP audio -------------------------------------------------------------------------------------

TEST_F(DceSencAudio, dp_enable_sets_n_timestamps_status_then_packets_in_order) {
  // Starting from all ones shows that stale bits do not survive: both registers must end at
  // exactly the expected value.
  poke(sregs.DP_SEC_AUD_N, 0xFFFFFFFF);
  poke(sregs.DP_SEC_TIMESTAMP, 0xFFFFFFFF);
  poke(sregs.AFMT_60958_0, rs::AFMT_60958_CS_CLOCK_ACCURACY.mask | rs::AFMT_60958_CS_CHANNEL_NUMBER_L.mask);
  poke(sregs.AFMT_AUDIO_PACKET_CONTROL2, rs::AFMT_AUDIO_LAYOUT_OVRD.mask | rs::AFMT_60958_OSF_OVRD.mask);
  poke(sregs.DP_SEC_CNTL, rs::DP_SEC_GSP0_ENABLE.mask);
  run([&] { se->funcs->dp_audio_enable(se); });
  EXPECT_EQ(fld(peek(sregs.AFMT_CNTL), rs::AFMT_AUDIO_CLOCK_EN), 1u);
  EXPECT_EQ(peek(sregs.DP_SEC_AUD_N), 0x8000u);
  EXPECT_EQ(peek(sregs.DP_SEC_TIMESTAMP), 1u);
  EXPECT_EQ(fld(peek(sregs.AFMT_AUDIO_PACKET_CONTROL), rs::AFMT_60958_CS_UPDATE), 1u);
  // Both overrides were set above and nothing else was, so 0 means that each has been cleared.
  EXPECT_EQ(peek(sregs.AFMT_AUDIO_PACKET_CONTROL2), 0u);
  EXPECT_EQ(fld(peek(sregs.AFMT_INFOFRAME_CONTROL0), rs::AFMT_AUDIO_INFO_UPDATE), 1u);
  // Only the clock accuracy goes to 0. The channel number in the same register belongs to the
  // earlier set-up and must be kept.
  EXPECT_EQ(peek(sregs.AFMT_60958_0), rs::AFMT_60958_CS_CHANNEL_NUMBER_L.mask);
  // The final register value would not show the order, so the test reads the recorded writes. The
  // sample packets go on first, the timestamp and info packets follow together in one write, and
  // the stream enable comes last. Each write keeps the bits before it, including the generic
  // packet bit that was already set.
  const std::vector<u32> sec = writes_to(sregs.DP_SEC_CNTL);
  const u32 keep = rs::DP_SEC_GSP0_ENABLE.mask;
  ASSERT_EQ(sec.size(), 3u);
  EXPECT_EQ(sec[0], keep | rs::DP_SEC_ASP_ENABLE.mask);
  EXPECT_EQ(sec[1], sec[0] | rs::DP_SEC_ATP_ENABLE.mask | rs::DP_SEC_AIP_ENABLE.mask);
  EXPECT_EQ(sec[2], sec[1] | rs::DP_SEC_STREAM_ENABLE.mask);
  // The master goes on after everything else.
  EXPECT_EQ(cgs.writes.back().first, sregs.DP_SEC_CNTL);
}

TEST_F(DceSencAudio, dp_disable_keeps_the_master_for_running_info_frames) {
  struct Case {
    u32 others, want_master;
  };
  // The mask includes the ACM bit, which the enable sequence above does not set but which
  // disabling must clear as well.
  const u32 audio = rs::DP_SEC_ASP_ENABLE.mask | rs::DP_SEC_ATP_ENABLE.mask | rs::DP_SEC_AIP_ENABLE.mask |
                    rs::DP_SEC_ACM_ENABLE.mask | rs::DP_SEC_STREAM_ENABLE.mask;
  for (const Case& c : {Case{0, 0}, Case{rs::DP_SEC_GSP2_ENABLE.mask, 1}, Case{rs::DP_SEC_AVI_ENABLE.mask, 1}}) {
    SCOPED_TRACE(c.others);
    poke(sregs.DP_SEC_CNTL, audio | c.others);
    poke(sregs.AFMT_CNTL, rs::AFMT_AUDIO_CLOCK_EN.mask);
    run([&] { se->funcs->dp_audio_disable(se); });
    // The stream enable also carries info frames. With only audio bits set, the register drops to
    // 0; with GSP2 or AVI still enabled, that bit and the master both stay, because clearing the
    // master would stop those packets too.
    EXPECT_EQ(peek(sregs.DP_SEC_CNTL), c.others | (c.want_master ? rs::DP_SEC_STREAM_ENABLE.mask : 0));
    // The audio clock stops in every case, even when the master stays on.
    EXPECT_EQ(peek(sregs.AFMT_CNTL), 0u);
  }
}

TEST_F(DceSencAudio, hdmi_disable_stops_the_audio_clock_where_there_is_one) {
  poke(sregs.AFMT_CNTL, rs::AFMT_AUDIO_CLOCK_EN.mask);
  run([&] { se->funcs->hdmi_audio_disable(se); });
  EXPECT_EQ(peek(sregs.AFMT_CNTL), 0u);
  build(orv::DCE_VERSION_8_0, 1);
  // Drops anything that building the encoder recorded, so the empty log below speaks for the
  // disable call alone. On DCE 8.0 the call has no audio clock to stop and must not touch a
  // register.
  cgs.writes.clear();
  run([&] { se->funcs->hdmi_audio_disable(se); });
  EXPECT_TRUE(cgs.writes.empty());
}

// --- small front-end operations -------------------------------------------------------------------

TEST_F(DceSencAudio, stereo_sync_avmute_and_source_select) {
  struct Case {
    int tg;
    bool enable;
    u32 want_gate;
  };
  for (const Case& c : {Case{3, true, 0}, Case{5, false, 1}}) {
    SCOPED_TRACE(c.tg);
    cgs.writes.clear();
    // The start bit shares the register with the stereo fields and must come through unchanged.
    poke(sregs.DIG_FE_CNTL, rs::DIG_START.mask);
    run([&] { se->funcs->setup_stereo_sync(se, c.tg, c.enable); });
    const u32 v = peek(sregs.DIG_FE_CNTL);
    EXPECT_EQ(fld(v, rs::DIG_STEREOSYNC_SELECT), u32(c.tg));
    // The gate has the opposite sense to the argument: enabling stereo sync opens it with 0, and
    // disabling sets it to 1.
    EXPECT_EQ(fld(v, rs::DIG_STEREOSYNC_GATE_EN), c.want_gate);
    EXPECT_EQ(fld(v, rs::DIG_START), 1u);
    // The source select and the gate go out as two separate writes.
    EXPECT_EQ(writes_to(sregs.DIG_FE_CNTL).size(), 2u);
  }
  for (bool mute : {true, false}) {
    run([&] { se->funcs->set_avmute(se, mute); });
    EXPECT_EQ(fld(peek(sregs.HDMI_GC), rs::HDMI_GC_AVMUTE), u32(mute));
  }
  for (int tg : {4, 0}) {
    // The start value is neither of the sources tried, so a call that returned nothing useful
    // would be noticed, above all for source 0.
    unsigned int back = 99;
    run([&] {
      se->funcs->dig_connect_to_otg(se, tg);
      back = se->funcs->dig_source_otg(se);
    });
    EXPECT_EQ(back, unsigned(tg));
    // Connecting the encoder to a timing generator uses another field of the same register, so the
    // 5 from the second stereo case must still be there.
    EXPECT_EQ(fld(peek(sregs.DIG_FE_CNTL), rs::DIG_STEREOSYNC_SELECT), 5u);   // the last stereo set-up, untouched
  }
}

// The reset turns deep colour off but leaves the depth field alone, and it sets the packet
// generator version and the keepout mode. On DCE 11.0 it also clears the scrambling enable and the
// clock channel rate; on DCE 10.0 those two bits keep their values.
TEST_F(DceSencAudio, reset_hdmi_attribute_clears_scrambling_only_where_it_exists) {
  struct Case {
    orv::dce_version version;
    bool scramble;
  };
  for (const Case& c : {Case{orv::DCE_VERSION_11_0, true}, Case{orv::DCE_VERSION_10_0, false}}) {
    SCOPED_TRACE(int(c.version));
    build(c.version, 1);
    cgs.writes.clear();
    const u32 before = rs::HDMI_DEEP_COLOR_ENABLE.mask | rs::HDMI_DATA_SCRAMBLE_EN.mask |
                       rs::HDMI_CLOCK_CHANNEL_RATE.mask | rs::HDMI_DEEP_COLOR_DEPTH.mask;
    poke(sregs.HDMI_CONTROL, before);
    run([&] { se->funcs->hdmi_reset_stream_attribute(se); });
    const u32 kept = c.scramble ? 0 : rs::HDMI_DATA_SCRAMBLE_EN.mask | rs::HDMI_CLOCK_CHANNEL_RATE.mask;
    EXPECT_EQ(peek(sregs.HDMI_CONTROL), rs::HDMI_PACKET_GEN_VERSION.mask | rs::HDMI_KEEPOUT_MODE.mask |
                                            rs::HDMI_DEEP_COLOR_DEPTH.mask | kept);
    // All fields change in a single register write, so no half-reset combination ever reaches the
    // register.
    EXPECT_EQ(cgs.writes.size(), 1u);
  }
  // A record without the front-end control keeps the scrambler as it is.
  build(orv::DCE_VERSION_11_0, 1);
  // The register record is changed first and the encoder constructed again afterwards, so that it
  // works from the altered record. Although this is DCE 11.0, the scrambling bits now stay set:
  // the version alone does not decide whether they are cleared.
  sregs.DIG_FE_CNTL = 0;
  construct();
  poke(sregs.HDMI_CONTROL, rs::HDMI_DATA_SCRAMBLE_EN.mask | rs::HDMI_CLOCK_CHANNEL_RATE.mask);
  run([&] { se->funcs->hdmi_reset_stream_attribute(se); });
  EXPECT_EQ(peek(sregs.HDMI_CONTROL), rs::HDMI_PACKET_GEN_VERSION.mask | rs::HDMI_KEEPOUT_MODE.mask |
                                          rs::HDMI_DATA_SCRAMBLE_EN.mask | rs::HDMI_CLOCK_CHANNEL_RATE.mask);
}

}  // namespace dce_senc_audio
