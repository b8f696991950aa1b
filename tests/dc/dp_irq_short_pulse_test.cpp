// Short pulses of a DP link: the interrupt data of both DPCD layouts, the
// sorting of the event (test request, PSR error, MST message, link loss,
// sink count behind an SST branch), the link-loss test and recovery, and
// the compliance test requests with their ACKs.
#include <gtest/gtest.h>

#include "tests/dc/dp_irq_rig.h"

namespace dpirqpulse {

using namespace orv;
using dpirq::g_log;
using dpirq::g_lanes;

// Feeds short-pulse interrupts and compliance requests into the link code and checks how it
// answers. A test loads the fake receiver's DPCD bytes, sets the link's state and calls the pulse
// handler, a link-loss function or the automated-test handler. The outcome is read from the
// results, the receiver's trace and the shared call log. Bytes, link fields and log entries
// persist between cases, so a case has to load or clear what it depends on.
constexpr u32 kIrqVector = 0x201;
constexpr u32 kTestRequest = 0x218;
constexpr u32 kTestResponse = 0x260;

class DpIrqShortPulse : public dpirq::DpIrqRig {
 protected:
  struct Result {
    bool redetect;
    bool link_loss;
    bool left_work;
    hpd_irq_data data;
  };
  // With defer set, the handler reports test or recovery work through left_work for the caller to
  // run; without it, the handler does that work itself. The result starts zeroed, so an output
  // that is not written reads as false.
  Result pulse(bool defer) {
    Result r{};
    run([&] { r.redetect = dc_link_handle_hpd_rx_irq(&link, &r.data, &r.link_loss, defer, &r.left_work); });
    return r;
  }
  // Sink count, IRQ vector, lane 0/1, lane 2/3, alignment, sink status.
  void load_irq(u8 count, u8 vector, u8 l01, u8 l23, u8 align) {
    sink.load(0x200, {count, vector, l01, l23, align, 0});
  }
};

// From revision 0x14 the six fields come from the block at 0x2002, where they are not adjacent:
// two at offsets 0 and 1, four at offsets 10 to 13. Each loaded byte is 0xA0 plus its offset, so
// 0xAA stands for 0x200C.
TEST_F(DpIrqShortPulse, reads_the_six_bytes_of_the_receivers_revision) {
  sink.load(0x200, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  std::vector<u8> esi(14);
  for (int i = 0; i < 14; ++i) esi[i] = u8(0xA0 + i);
  sink.load(0x2002, esi);
  struct Case {
    u8 rev;
    hpd_irq_data want;
  } cases[] = {
      {0x13, {.raw = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}}},
      {0x14, {.raw = {0xA0, 0xA1, 0xAA, 0xAB, 0xAC, 0xAD}}},
  };
  for (const Case& c : cases) {
    link.dpcd_caps.dpcd_rev = c.rev;
    hpd_irq_data got{};
    dc_status st = DC_ERROR_UNEXPECTED;
    run([&] { st = dp_read_hpd_rx_irq_data(&link, &got); });
    EXPECT_EQ(st, DC_OK);
    EXPECT_EQ(std::vector<u8>(got.raw, got.raw + 6), std::vector<u8>(c.want.raw, c.want.raw + 6)) << int(c.rev);
  }
}

// With a stored count of 5 on a branch device, a handler that carried on with empty data would see
// a changed count and ask for a re-detect. The null arguments show that both outputs are optional.
TEST_F(DpIrqShortPulse, failed_read_ends_the_handling) {
  refuse_at(0x200);
  link.type = dc_connection_sst_branch;
  link.dpcd_sink_count = 5;
  std::string log;
  Result r{};
  log = on_board([&] { r.redetect = dc_link_handle_hpd_rx_irq(&link, nullptr, &r.link_loss, false, nullptr); });
  EXPECT_FALSE(r.redetect);
  EXPECT_NE(log.find("dc_link_handle_hpd_rx_irq: DPCD read failed to obtain irq data"), std::string::npos) << log;
}

// A test request does not wait for a trained link. Bit 1 of the vector is written back in both
// modes, since that register clears on writing a one; the undeferred pulse then goes on to read
// the request.
TEST_F(DpIrqShortPulse, test_request_is_cleared_and_handled_even_on_an_untrained_link) {
  link.cur_link_settings.lane_count = LANE_COUNT_UNKNOWN;
  for (bool defer : {true, false}) {
    sink.trace.clear();
    load_irq(0x01, 0x02, 0, 0, 0);
    const Result r = pulse(defer);
    EXPECT_FALSE(r.redetect);
    EXPECT_EQ(r.left_work, defer);
    EXPECT_EQ(writes_at(kIrqVector), (std::vector<std::vector<u8>>{{0x02}}));
    // Deferred, the caller runs the test: the request is not read here.
    EXPECT_EQ(reads_at(kTestRequest), defer ? 0 : 1) << defer;
  }
}

// Each lane has a nibble with clock recovery in bit 0, equalization in bit 1 and symbol lock in
// bit 2, the even lane in the low half. So 0x57 is lane 3 at 5, without equalization, and 0x67 is
// lane 1 at 6, without clock recovery. An untrained link is ignored unless it is a branch device;
// then the message still counts but the dead lanes do not.
TEST_F(DpIrqShortPulse, sorts_the_event_of_a_trained_link) {
  struct Case {
    const char* name;
    u8 vector, l01, l23, align, count;
    dc_connection_type type;
    dc_lane_count lanes;
    bool branch;
    bool redetect, loss, left;
  } cases[] = {
      {"up request", 0x20, 0x77, 0x77, 0x01, 1, dc_connection_single, LANE_COUNT_FOUR, false, true, false, true},
      {"down reply", 0x10, 0x77, 0x77, 0x01, 1, dc_connection_single, LANE_COUNT_FOUR, false, false, false, true},
      {"lane 3 lost eq", 0x00, 0x77, 0x57, 0x01, 1, dc_connection_single, LANE_COUNT_FOUR, false, false, true, true},
      {"lane 2 lost eq", 0x00, 0x77, 0x75, 0x01, 1, dc_connection_single, LANE_COUNT_FOUR, false, false, true, true},
      {"lane 1 lost cr", 0x00, 0x67, 0x00, 0x01, 1, dc_connection_single, LANE_COUNT_TWO, false, false, true, true},
      {"lanes past count ignored", 0x00, 0x77, 0x00, 0x01, 1, dc_connection_single, LANE_COUNT_TWO, false, false,
       false, false},
      {"lane 0 lost symbol lock", 0x00, 0x03, 0x00, 0x01, 1, dc_connection_single, LANE_COUNT_ONE, false, false, true,
       true},
      {"alignment lost", 0x00, 0x77, 0x77, 0x00, 1, dc_connection_single, LANE_COUNT_FOUR, false, false, true, true},
      {"branch count changed", 0x00, 0x77, 0x77, 0x01, 0x42, dc_connection_sst_branch, LANE_COUNT_FOUR, false, true,
       false, false},
      {"branch count same", 0x00, 0x77, 0x77, 0x01, 0xC1, dc_connection_sst_branch, LANE_COUNT_FOUR, false, false,
       false, false},
      {"untrained link skipped", 0x20, 0x00, 0x00, 0x00, 2, dc_connection_sst_branch, LANE_COUNT_UNKNOWN, false,
       false, false, false},
      {"untrained branch handled", 0x20, 0x00, 0x00, 0x00, 2, dc_connection_sst_branch, LANE_COUNT_UNKNOWN, true,
       true, false, true},
  };
  // The rows with a lost lane depend on this; in D3 they would report no loss.
  sink.dpcd[0x600] = 1;  // D0
  for (const Case& c : cases) {
    load_irq(c.count, c.vector, c.l01, c.l23, c.align);
    link.type = c.type;
    // The low six bits of the count byte are compared with this: 0xC1 gives 1 and matches, 0x42
    // gives 2 and asks for a re-detect.
    link.dpcd_sink_count = 1;
    link.cur_link_settings.lane_count = c.lanes;
    link.dpcd_caps.is_branch_dev = c.branch;
    const Result r = pulse(true);
    EXPECT_EQ(r.redetect, c.redetect) << c.name;
    EXPECT_EQ(r.link_loss, c.loss) << c.name;
    EXPECT_EQ(r.left_work, c.left) << c.name;
    EXPECT_EQ(r.data.bytes.sink_cnt, c.count) << c.name;
  }
}

// Only alignment is lost here; both lane bytes are good. That counts in D0 but not in D3, and if
// the power state cannot be read, the loss stands.
TEST_F(DpIrqShortPulse, link_loss_counts_only_while_the_receiver_is_powered) {
  hpd_irq_data lost{.raw = {1, 0, 0x77, 0x77, 0x00, 0}};
  struct Case {
    const char* name;
    bool refuse;
    u8 power;
    bool want;
  } cases[] = {{"D0", false, 1, true}, {"D3", false, 2, false}, {"power unreadable", true, 1, true}};
  for (const Case& c : cases) {
    sink.dpcd[0x600] = c.power;
    if (c.refuse)
      refuse_at(0x600);
    else
      sink.refuse = nullptr;
    bool got = !c.want;
    run([&] { got = dc_link_check_link_loss_status(&link, &lost); });
    EXPECT_EQ(got, c.want) << c.name;
  }
  // The last case left the power register unreadable, which counts as loss, so false comes from
  // the missing lane count.
  link.cur_link_settings.lane_count = LANE_COUNT_UNKNOWN;
  bool got = true;
  run([&] { got = dc_link_check_link_loss_status(&link, &lost); });
  EXPECT_FALSE(got) << "untrained";
}

// Every lane is down and the receiver is in D0, so it is the eDP connector that keeps this from
// being a loss.
TEST_F(DpIrqShortPulse, edp_link_does_not_test_for_link_loss) {
  link.connector_signal = SIGNAL_TYPE_EDP;
  sink.dpcd[0x600] = 1;
  load_irq(1, 0, 0x00, 0x00, 0x00);
  const Result r = pulse(true);
  EXPECT_FALSE(r.link_loss);
  EXPECT_FALSE(r.left_work);
}

TEST_F(DpIrqShortPulse, undeferred_link_loss_recovers_the_links_streams) {
  sink.dpcd[0x600] = 1;
  load_irq(1, 0, 0x00, 0x00, 0x00);
  stream_pipe(0);
  const Result r = pulse(false);
  EXPECT_TRUE(r.link_loss);
  EXPECT_FALSE(r.left_work);
  EXPECT_EQ(logged("disable_stream"), std::vector<std::string>{"disable_stream 0"});
  EXPECT_EQ(logged("enable_stream"), std::vector<std::string>{"enable_stream 0"});
}

// Nothing counts unless bit 0 of 0x170 is set. Errors in bits 0 to 2 of 0x2006 are then cleared by
// writing the same value back, and PSR is started again; bit 3 is ignored. Without an error, sink
// state 2 at 0x2008 returns true with no write, and state 3 returns false.
TEST_F(DpIrqShortPulse, psr_panel_errors_are_cleared_and_psr_restarted) {
  link.connector_signal = SIGNAL_TYPE_EDP;
  dc->links[0] = &link;
  dc->link_count = 1;
  link.psr_settings.psr_feature_enabled = true;
  struct Case {
    const char* name;
    u8 cfg, error, sink_state;
    bool redetect, cleared;
  } cases[] = {
      {"crc error", 0x01, 0x01, 0, true, true},
      {"rfb error", 0x01, 0x02, 0, true, true},
      {"vsc sdp error", 0x01, 0x04, 0, true, true},
      {"other status bit", 0x01, 0x08, 0, false, false},
      {"sink shows its buffer", 0x01, 0x00, 0x02, true, false},
      {"sink active, other state", 0x01, 0x00, 0x03, false, false},
      {"psr off in the sink", 0x00, 0x01, 0x02, false, false},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    load_irq(1, 0, 0x77, 0x77, 0x01);
    sink.load(0x170, {c.cfg});
    sink.load(0x2006, {c.error, 0, c.sink_state});
    link.psr_settings.psr_allow_active = false;
    const Result r = pulse(true);
    EXPECT_EQ(r.redetect, c.redetect) << c.name;
    EXPECT_EQ(writes_at(0x2006).size(), c.cleared ? 1u : 0u) << c.name;
    if (c.cleared) {
      EXPECT_EQ(writes_at(0x2006)[0], std::vector<u8>{c.error}) << c.name;
      EXPECT_TRUE(link.psr_settings.psr_allow_active) << c.name;
    }
  }
}

class DpIrqLinkLoss : public dpirq::DpIrqRig {};

// Recovery handles a stream once, through its head pipe. Pipes 1 and 3 would repeat the work of
// pipes 0 and 2, pipe 4's stream is powered off and pipe 5's belongs to another link. Both streams
// are disabled before the first is enabled again.
TEST_F(DpIrqLinkLoss, disables_then_enables_each_powered_head_pipe_of_the_link) {
  dc_stream_state off_stream = stream;
  off_stream.dpms_off = true;
  dc_stream_state elsewhere = stream;
  dc_link other{};
  elsewhere.link = &other;
  stream_pipe(0);
  pipe(1).stream = &stream;  // blended under pipe 0
  pipe(1).top_pipe = &pipe(0);
  stream_pipe(2);
  pipe(3).stream = &stream;  // second half of pipe 2's ODM pair
  pipe(3).prev_odm_pipe = &pipe(2);
  pipe(2).next_odm_pipe = &pipe(3);
  pipe(4).stream = &off_stream;
  pipe(5).stream = &elsewhere;
  run([&] { dc_link_dp_handle_link_loss(&link); });
  std::vector<std::string> order;
  for (const auto& s : g_log)
    if (s.rfind("disable_stream", 0) == 0 || s.rfind("enable_stream", 0) == 0) order.push_back(s);
  EXPECT_EQ(order, (std::vector<std::string>{"disable_stream 0", "disable_stream 2", "enable_stream 0",
                                             "enable_stream 2"}));
}

TEST_F(DpIrqLinkLoss, nothing_happens_without_a_stream_on_the_link) {
  run([&] { dc_link_dp_handle_link_loss(&link); });
  EXPECT_TRUE(g_log.empty());
}

class DpIrqAutomatedTest : public dpirq::DpIrqRig {
 protected:
  void handle() {
    run([&] { dc_link_dp_handle_automated_test(&link); });
  }
  // Positions of the ACK writes among all native writes.
  std::vector<size_t> ack_positions() const {
    std::vector<size_t> out;
    size_t i = 0;
    for (const auto& t : sink.trace) {
      // Reads do not advance the index, so position 0 means the first thing the code wrote.
      if (t.request != sim::DpSink::kNativeWrite) continue;
      if (t.address == kTestResponse && t.data == std::vector<u8>{0x01}) out.push_back(i);
      ++i;
    }
    return out;
  }
};

// The ACK does not depend on the outcome: a lane count of 3 is rejected and the link keeps its
// capability, yet the request is acknowledged. Adding the pattern bit (0x03) brings a second ACK.
// Bit 7 of the lane byte is ignored, so 0x81 asks for one lane.
TEST_F(DpIrqAutomatedTest, link_training_request_is_acked_before_training_only) {
  struct Case {
    const char* name;
    u8 request, lanes, rate;
    size_t acks;
    dc_link_settings want;
  } cases[] = {
      {"training", 0x01, 0x02, 0x0A, 1, {LANE_COUNT_TWO, LINK_RATE_HIGH}},
      {"training and pattern", 0x03, 0x81, 0x06, 2, {LANE_COUNT_ONE, LINK_RATE_LOW}},
      {"bad lane count", 0x01, 0x03, 0x0A, 1, {LANE_COUNT_FOUR, LINK_RATE_HIGH2}},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    g_log.clear();
    link.verified_link_cap = {LANE_COUNT_FOUR, LINK_RATE_HIGH2};
    stream_pipe(0);
    sink.load(kTestRequest, {c.request, c.rate});
    sink.load(0x220, {c.lanes, 0x00});
    handle();
    const auto acks = ack_positions();
    ASSERT_EQ(acks.size(), c.acks) << c.name;
    EXPECT_EQ(acks[0], 0u) << c.name << ": the ACK comes first";
    EXPECT_EQ(link.verified_link_cap.lane_count, c.want.lane_count) << c.name;
    EXPECT_EQ(link.verified_link_cap.link_rate, c.want.link_rate) << c.name;
    // Four lanes are expected only in the rejected row, where the stream must not be unblanked.
    const bool trained = c.want.lane_count != LANE_COUNT_FOUR;
    const std::string unblank = "unblank 0 " + std::to_string(c.want.lane_count) + "x" +
                                std::to_string(c.want.link_rate);
    EXPECT_EQ(logged("unblank"), trained ? std::vector<std::string>{unblank} : std::vector<std::string>{})
        << c.name;
  }
}

// The misc byte holds the format in bits 1-2, the CEA range in bit 3, the 709 matrix in bit 4 and
// the depth in bits 5-7. So 0x52 is 4:2:2, 709 and depth code 2, 10 bpc. The CEA bit moves squares
// from pattern 3 to 11 but leaves the bars at 4, and depth code 4 keeps the stream's 8 bpc.
TEST_F(DpIrqAutomatedTest, link_test_pattern_follows_the_request) {
  struct Case {
    const char* name;
    u8 pattern, misc;
    const char* tg;  // the generator's pattern, or none
    const char* attr;
    dc_color_depth depth;
  } cases[] = {
      {"vesa squares", 0x03, 0x20, "tg0.pattern 3 depth2", "senc.attr cs1 enc1 vsc0 split0", COLOR_DEPTH_888},
      {"cea squares", 0x03, 0x08, "tg0.pattern 11 depth1", "senc.attr cs3 enc1 vsc0 split0", COLOR_DEPTH_666},
      {"ramp 422 709", 0x01, 0x12 | 0x40, "tg0.pattern 6 depth3", "senc.attr cs6 enc2 vsc0 split0",
       COLOR_DEPTH_101010},
      {"bars 444 601", 0x02, 0x04 | 0x60, "tg0.pattern 4 depth4", "senc.attr cs5 enc3 vsc0 split0",
       COLOR_DEPTH_121212},
      {"bars 444 709 cea", 0x02, 0x04 | 0x18 | 0x80, "tg0.pattern 4 depth2", "senc.attr cs6 enc3 vsc0 split0",
       COLOR_DEPTH_888},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    g_log.clear();
    // A request rewrites the depth in the stream itself, so each case starts from 8 bpc again.
    stream.timing.display_color_depth = COLOR_DEPTH_888;
    link.test_pattern_enabled = false;
    stream_pipe(0);
    sink.load(kTestRequest, {0x02});
    sink.load(0x221, {c.pattern});
    sink.load(0x232, {c.misc});
    handle();
    EXPECT_EQ(logged("tg0.pattern"), std::vector<std::string>{c.tg}) << c.name;
    EXPECT_EQ(logged("senc.attr"), std::vector<std::string>{c.attr}) << c.name;
    EXPECT_EQ(stream.timing.display_color_depth, c.depth) << c.name;
    EXPECT_EQ(ack_positions().size(), 1u) << c.name;
    EXPECT_TRUE(link.test_pattern_enabled) << c.name;
  }
}

TEST_F(DpIrqAutomatedTest, link_test_pattern_logs_a_bpc_change) {
  stream_pipe(0);
  sink.load(kTestRequest, {0x02});
  sink.load(0x221, {0x03});
  sink.load(0x232, {0x40});
  const std::string log = on_board([&] { dc_link_dp_handle_automated_test(&link); });
  EXPECT_NE(log.find("dp_test_send_link_test_pattern: original bpc 8, changing to 10"), std::string::npos) << log;
}

// The ACK answers the request even when no pattern could be set, so it says nothing about the
// generator.
TEST_F(DpIrqAutomatedTest, pattern_request_without_a_pipe_is_still_acked) {
  sink.load(kTestRequest, {0x02});
  sink.load(0x221, {0x03});
  handle();
  EXPECT_TRUE(logged("tg").empty());
  EXPECT_EQ(ack_positions().size(), 1u);
  EXPECT_FALSE(link.test_pattern_enabled);
}

// The low nibble of the mode byte picks the rate and the high nibble is the channel count minus
// one, capped at 8: 0x12 is 48000 Hz with 2 channels, while 0xF0 asks for 16 and gets 8. Rate code
// 7 gives 0. Bit 6 of the request sets disable_video.
TEST_F(DpIrqAutomatedTest, audio_request_is_stored_on_the_link) {
  struct Case {
    const char* name;
    u8 request, mode, type;
    u32 audio_modes;
    u32 rate, channels;
    dp_test_pattern pattern;
    std::vector<u8> periods;
    int period_reads;
  } cases[] = {
      {"sawtooth 48k 2ch", 0x20, 0x12, 1, 2, 48000, 2, DP_TEST_PATTERN_AUDIO_SAWTOOTH, {0x3, 0x4, 0, 0, 0, 0, 0, 0}, 1},
      {"operator 192k", 0x60, 0x06, 0, 2, 192000, 1, DP_TEST_PATTERN_AUDIO_OPERATOR_DEFINED, {0, 0, 0, 0, 0, 0, 0, 0},
       1},
      {"unknown type and rate", 0x20, 0x37, 2, 2, 0, 4, DP_TEST_PATTERN_AUDIO_OPERATOR_DEFINED,
       {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"32k, 16 channels asked", 0x20, 0xF0, 1, 10, 32000, 8, DP_TEST_PATTERN_AUDIO_SAWTOOTH,
       {0x3, 0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xA}, 1},
      {"fewer audio modes than channels", 0x20, 0x31, 1, 1, 44100, 4, DP_TEST_PATTERN_AUDIO_SAWTOOTH,
       {0x3, 0, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    link.audio_test_data = {};
    link.audio_test_data.pattern_period[7] = 0xEE;  // stale data is cleared
    stream_pipe(0);
    stream.audio_info.mode_count = c.audio_modes;
    sink.load(kTestRequest, {c.request});
    // Periods start at 0x273, one per channel in the low nibble, so 0xF3 gives 3. With one audio
    // mode and four channels, only the first is stored. The operator-defined type reads them but
    // leaves the array zero, and an unknown type does not read them.
    sink.load(0x271, {c.mode, c.type, 0xF3, 0x14, 0x25, 0x36, 0x47, 0x58, 0x69, 0x7A, 0x8B});
    handle();
    const dp_audio_test_data& a = link.audio_test_data;
    EXPECT_TRUE(a.flags.test_requested) << c.name;
    EXPECT_EQ(a.flags.disable_video, (c.request & 0x40) != 0) << c.name;
    EXPECT_EQ(a.sampling_rate, c.rate) << c.name;
    EXPECT_EQ(a.channel_count, c.channels) << c.name;
    EXPECT_EQ(a.pattern_type, u32(c.pattern)) << c.name;
    EXPECT_EQ(std::vector<u8>(a.pattern_period, a.pattern_period + 8), c.periods) << c.name;
    EXPECT_EQ(reads_at(0x273), c.period_reads) << c.name;
    EXPECT_EQ(ack_positions().size(), 1u) << c.name;
  }
}

// The low three bits select the pattern, so 0xF9 is 1. Requests 5 and 6 both become encoder
// pattern 6, but the force flag turns request 5 into 11, the pattern that request 7 gets. Pattern
// 11 and video write nothing to 0x10B.
TEST_F(DpIrqAutomatedTest, phy_test_pattern_follows_the_request) {
  struct Case {
    const char* name;
    u8 pattern;
    bool force_tps4;
    const char* enc;
    std::vector<std::vector<u8>> qual;  // writes of DPCD 0x10B
  } cases[] = {
      {"video", 0, false, "enc.pattern 0 size0", {}},
      {"d10.2", 1, false, "enc.pattern 1 size10 first0", {{1, 1, 1, 1}}},
      {"symbol error", 2, false, "enc.pattern 2 size10 first0", {{2, 2, 2, 2}}},
      {"prbs7", 3, false, "enc.pattern 3 size10 first0", {{3, 3, 3, 3}}},
      {"80-bit custom", 4, false, "enc.pattern 4 size10 first170", {{4, 4, 4, 4}}},
      {"cp2520 1", 5, false, "enc.pattern 6 size10 first0", {{6, 6, 6, 6}}},
      {"cp2520 2", 6, false, "enc.pattern 6 size10 first0", {{6, 6, 6, 6}}},
      {"cp2520 1 as tps4", 5, true, "enc.pattern 11 size10 first0", {}},
      {"cp2520 3", 7, false, "enc.pattern 11 size10 first0", {}},
      {"high bits ignored", 0xF9, false, "enc.pattern 1 size10 first0", {{1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    g_log.clear();
    dc->caps.force_dp_tps4_for_cp2520 = c.force_tps4;
    stream_pipe(0);
    sink.load(kTestRequest, {0x08});
    sink.load(0x248, {c.pattern});
    // Ten bytes make the 80-bit custom pattern. Request 4 passes them on, as its first byte 0xAA =
    // 170 shows; the other nonzero requests log the same size but a first byte of 0.
    sink.load(0x250, {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    sink.load(0x206, {0x4E, 0x9B});
    sink.load(0x20C, {0xE4});
    handle();
    EXPECT_EQ(logged("enc.pattern"), std::vector<std::string>{c.enc}) << c.name;
    EXPECT_EQ(writes_at(0x10B), c.qual) << c.name;
    EXPECT_EQ(ack_positions().size(), 1u) << c.name;
  }
  // Lane n's nibble: swing bits 0-1, pre-emphasis bits 2-3; post-cursor 2
  // from bits 2n..2n+1.
  const u32 want[4][3] = {{2, 3, 0}, {0, 1, 1}, {3, 2, 2}, {1, 2, 3}};
  // g_lanes keeps the last call's settings, so this checks the final row. From 0x4E, lane 0 takes
  // 0xE, which is swing 2 and pre-emphasis 3, and lane 1 takes 4, which is swing 0 and
  // pre-emphasis 1.
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(g_lanes.lane_settings[l].VOLTAGE_SWING, want[l][0]) << l;
    EXPECT_EQ(g_lanes.lane_settings[l].PRE_EMPHASIS, want[l][1]) << l;
    EXPECT_EQ(g_lanes.lane_settings[l].POST_CURSOR2, want[l][2]) << l;
  }
  // The request carries no lane count or rate here, so these match the settings the rig gave the
  // link.
  EXPECT_EQ(g_lanes.link_settings.lane_count, LANE_COUNT_FOUR);
  EXPECT_EQ(g_lanes.link_settings.link_rate, LINK_RATE_HIGH2);
}

TEST_F(DpIrqAutomatedTest, no_request_writes_no_ack) {
  sink.load(kTestRequest, {0x00});
  handle();
  EXPECT_TRUE(ack_positions().empty());
}

}  // namespace dpirqpulse
