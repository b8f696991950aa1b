// DSC along a stream: the blocks of an ODM-combined stream share the
// picture, the timing generator and stream encoder get the block's answer,
// the receiver's enable and the PPS packet, and the refusals without a
// compressed timing or a DSC block.
#include <gtest/gtest.h>

#include "tests/dc/dc_link_hwss_rig.h"

namespace linkhwss {

using V = std::vector<std::string>;

class DcLinkHwssDsc : public LinkHwssTest {
 protected:
  // The borders belong to the compressed picture: 3836 + 2 + 2 gives a width of 3840 and 2158 + 1
  // + 1 a height of 2160. With four slices each slice is 3840 / 4 = 960 wide.
  void SetUp() override {
    LinkHwssTest::SetUp();
    orv::dc_crtc_timing& t = stream.timing;
    t.h_addressable = 3836;
    t.h_border_left = 2;
    t.h_border_right = 2;
    t.v_addressable = 2158;
    t.v_border_top = 1;
    t.v_border_bottom = 1;
    t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    t.flags.DSC = 1;
    t.dsc_cfg.num_slices_h = 4;
  }
};

// The log fixes the order: each block is configured and then started, from the head pipe onwards.
// The stream encoder follows and the timing generator comes last.
TEST_F(DcLinkHwssDsc, stream_on_splits_the_picture_across_odm_blocks_and_programs_tg_and_encoder) {
  struct Case {
    const char* what;
    // Counts the pipes added to the head, so 0 is a single pipe and 2 makes three columns.
    int odm_pipes;
    orv::signal_type signal;
    orv::dc_pixel_encoding encoding;
    orv::u32 env;
    V want;
  };
  // Width and slices are divided by the number of columns, and the slice width follows from the
  // results. Two columns get 1920 and 2 slices, still 960 per slice. Three get 1280 and 4 / 3 = 1
  // slice, so the slice grows to 1280. In the encoder and timing generator entries, the first
  // number is 1 for 4:4:4 and 2 for subsampled, and 402653184 is 1.5 bytes per pixel with 28
  // fraction bits.
  const Case cases[] = {
      {"single pipe, DP, 4:4:4", 0, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_RGB, 0,
       {"dsc0.config w3840 h2160 slices4 odm0", "dsc0.on opp10", "senc1.dsc 1 402653184 960",
        "tg0.dsc 1 402653184 960"}},
      {"two ODM pipes halve width and slices", 1, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_RGB, 0,
       {"dsc0.config w1920 h2160 slices2 odm1", "dsc0.on opp10", "dsc1.config w1920 h2160 slices2 odm1",
        "dsc1.on opp11", "senc1.dsc 1 402653184 960", "tg0.dsc 1 402653184 960"}},
      {"three pipes: 4 slices do not split evenly", 2, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_RGB, 0,
       {"dsc0.config w1280 h2160 slices1 odm1", "dsc0.on opp10", "dsc1.config w1280 h2160 slices1 odm1",
        "dsc1.on opp11", "dsc2.config w1280 h2160 slices1 odm1", "dsc2.on opp12", "senc1.dsc 1 402653184 1280",
        "tg0.dsc 1 402653184 1280"}},
      {"subsampled", 0, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_YCBCR422, 0,
       {"dsc0.config w3840 h2160 slices4 odm0", "dsc0.on opp10", "senc1.dsc 2 402653184 960",
        "tg0.dsc 2 402653184 960"}},
      {"HDMI: no stream encoder", 0, orv::SIGNAL_TYPE_HDMI_TYPE_A, orv::PIXEL_ENCODING_RGB, 0,
       {"dsc0.config w3840 h2160 slices4 odm0", "dsc0.on opp10", "tg0.dsc 1 402653184 960"}},
      {"FPGA: no stream encoder", 0, orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_RGB, 1,
       {"dsc0.config w3840 h2160 slices4 odm0", "dsc0.on opp10", "tg0.dsc 1 402653184 960"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    // Clears the ODM links of the previous row; otherwise a single-pipe row after the three-pipe
    // one could still reach the extra columns.
    for (int i = 0; i < 3; ++i) pipe(i) = orv::pipe_ctx{};
    orv::pipe_ctx& head = stream_pipe(0);
    orv::pipe_ctx* last = &head;
    for (int i = 1; i <= c.odm_pipes; ++i) {
      orv::pipe_ctx& odm = stream_pipe(i);
      // Only the head pipe keeps a stream encoder, so the encoder is programmed once however many
      // columns there are.
      odm.stream_res.stream_enc = nullptr;
      last->next_odm_pipe = &odm;
      odm.prev_odm_pipe = last;
      last = &odm;
    }
    stream.signal = c.signal;
    stream.timing.pixel_encoding = c.encoding;
    ctx.dce_environment = c.env;
    bool ok = false;
    run([&] { ok = orv::dp_set_dsc_enable(&head, true); });
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(g_log, c.want) << c.what;
  }
  // Returns the shared context to the environment the other tests use, since the last row leaves
  // it at the FPGA setting.
  ctx.dce_environment = 0;
}

// Turning off runs the other way round from turning on: the timing generator and the encoder stop
// using compression and the PPS packet stops before any DSC block is switched off.
TEST_F(DcLinkHwssDsc, stream_off_clears_tg_encoder_and_every_block_after_the_receiver) {
  orv::pipe_ctx& head = stream_pipe(0);
  orv::pipe_ctx& odm = stream_pipe(1);
  head.next_odm_pipe = &odm;
  odm.prev_odm_pipe = &head;
  bool ok = false;
  run([&] { ok = orv::dp_set_dsc_enable(&head, false); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(g_log, (V{"tg0.dsc 0 0 0", "senc1.dsc 0 0 0", "senc1.pps off", "dsc0.off", "dsc1.off"}));
  // The receiver was told first.
  ASSERT_FALSE(sink.trace.empty());
  EXPECT_EQ(sink.trace.front().address, 0x160u);
  EXPECT_EQ(sink.dpcd[0x160], 0);
}

TEST_F(DcLinkHwssDsc, receiver_enable_is_written_except_for_virtual_signals_and_fpga) {
  struct Case {
    const char* what;
    orv::signal_type signal;
    orv::u32 env;
    bool want_write;
  };
  const Case cases[] = {
      {"DP", orv::SIGNAL_TYPE_DISPLAY_PORT, 0, true},
      {"virtual", orv::SIGNAL_TYPE_VIRTUAL, 0, false},
      {"FPGA", orv::SIGNAL_TYPE_DISPLAY_PORT, 1, false},
  };
  orv::pipe_ctx& head = stream_pipe(0);
  for (const Case& c : cases) {
    sink.trace.clear();
    // The DP row leaves 1 in the receiver's DSC enable byte. Without this reset the later rows,
    // which expect no write, would read that old value.
    sink.dpcd[0x160] = 0;
    stream.signal = c.signal;
    ctx.dce_environment = c.env;
    bool ok = false;
    run([&] { ok = orv::dp_set_dsc_on_rx(&head, true); });
    // Skipping the write for a virtual signal or on FPGA still counts as success; only a failed
    // write returns false.
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(!sink.trace.empty(), c.want_write) << c.what;
    EXPECT_EQ(sink.dpcd[0x160], c.want_write ? 1 : 0) << c.what;
  }
  ctx.dce_environment = 0;
  // A receiver that does not answer: the write's failure is the answer.
  stream.signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  sink.add(sim::DpSink::Fault::kNativeNack, 100);
  // Starts true so that the false checked below must come from the call.
  bool ok = true;
  run([&] { ok = orv::dp_set_dsc_on_rx(&head, true); });
  EXPECT_FALSE(ok);
}

TEST_F(DcLinkHwssDsc, pps_packet_is_built_from_the_whole_picture_and_sent_on_dp) {
  orv::pipe_ctx& head = stream_pipe(0);
  orv::pipe_ctx& odm = stream_pipe(1);
  head.next_odm_pipe = &odm;
  odm.prev_odm_pipe = &head;
  bool ok = false;
  run([&] { ok = orv::dp_set_dsc_pps_sdp(&head, true); });
  EXPECT_TRUE(ok);
  // The PPS describes the whole picture, so it shows 3840 and 4 slices even though two columns
  // share the work and each block is configured for half. Only the head's block builds it.
  EXPECT_EQ(g_log, (V{"dsc0.pps w3840 slices4", "senc1.pps on 144"}));

  g_log.clear();
  run([&] { ok = orv::dp_set_dsc_pps_sdp(&head, false); });
  EXPECT_TRUE(ok);
  // Switching the packet off needs no PPS, so the DSC block isn't asked for one.
  EXPECT_EQ(g_log, V{"senc1.pps off"});

  g_log.clear();
  stream.signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
  run([&] {
    ok = orv::dp_set_dsc_pps_sdp(&head, true);
    // Combines both results, so a failure of the first call isn't hidden by the second. On HDMI
    // the PPS is still built, but the stream encoder is told nothing in either direction.
    ok = orv::dp_set_dsc_pps_sdp(&head, false) && ok;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(g_log, V{"dsc0.pps w3840 slices4"});
}

TEST_F(DcLinkHwssDsc, update_reprograms_stream_then_pps) {
  orv::pipe_ctx& head = stream_pipe(0);
  bool ok = false;
  run([&] { ok = orv::dp_update_dsc_config(&head); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(g_log, (V{"dsc0.config w3840 h2160 slices4 odm0", "dsc0.on opp10", "senc1.dsc 1 402653184 960",
                      "tg0.dsc 1 402653184 960", "dsc0.pps w3840 slices4", "senc1.pps on 144"}));
}

TEST_F(DcLinkHwssDsc, streams_without_compression_or_a_block_are_refused_untouched) {
  using Fn = bool (*)(orv::pipe_ctx*);
  // Lambdas that capture nothing convert to this pointer type, which lets one loop run all five
  // entry points, on and off.
  const Fn calls[] = {
      [](orv::pipe_ctx* p) { return orv::dp_set_dsc_enable(p, true); },
      [](orv::pipe_ctx* p) { return orv::dp_set_dsc_enable(p, false); },
      [](orv::pipe_ctx* p) { return orv::dp_set_dsc_pps_sdp(p, true); },
      [](orv::pipe_ctx* p) { return orv::dp_set_dsc_pps_sdp(p, false); },
      [](orv::pipe_ctx* p) { return orv::dp_update_dsc_config(p); },
  };
  // The first pass clears the compression flag and keeps the block. The second restores the flag
  // and removes the block, so each refusal has a single cause.
  for (int variant = 0; variant < 2; ++variant) {
    orv::pipe_ctx& head = stream_pipe(0);
    if (variant == 0) {
      stream.timing.flags.DSC = 0;
    } else {
      stream.timing.flags.DSC = 1;
      head.stream_res.dsc = nullptr;
    }
    for (Fn fn : calls) {
      g_log.clear();
      sink.trace.clear();
      bool ok = true;
      run([&] { ok = fn(&head); });
      EXPECT_FALSE(ok) << variant;
      EXPECT_TRUE(g_log.empty()) << variant;
      // A refused call must stop before it reaches the receiver as well as the blocks.
      EXPECT_TRUE(sink.trace.empty()) << variant;
    }
  }
}

TEST_F(DcLinkHwssDsc, config_log_prints_bytes_per_pixel_as_hex_and_decimal) {
  orv::pipe_ctx& head = stream_pipe(0);
  const std::string board = on_board([&] { orv::dp_set_dsc_on_stream(&head, true); });
  EXPECT_NE(board.find("Setting stream encoder DSC config for engine 1:"), std::string::npos) << board;
  EXPECT_NE(board.find("Setting optc DSC config for tg instance 0:"), std::string::npos) << board;
  // Printed twice, once for the stream encoder and once for the timing generator. 0x18000000
  // divided by 2^28 is 1.5.
  EXPECT_EQ(dctest::count_of(board, "\tbytes_per_pixel 0x18000000 (1.5000000)"), 2) << board;
  EXPECT_EQ(dctest::count_of(board, "\tis_pixel_format_444 1"), 2) << board;
  EXPECT_EQ(dctest::count_of(board, "\tslice_width 960"), 2) << board;
}

}  // namespace linkhwss
