// Whole training runs against the DP sink model: clock recovery, channel
// equalisation, the sink's adjust requests, the wait times, the post-
// training adjust request, link loss after training and PHY repeaters in
// non-transparent mode.
#include <gtest/gtest.h>

#include "tests/dc/dp_train_rig.h"

namespace dptrain {
namespace {

class DpTrainRun : public TrainRig {};

TEST_F(DpTrainRun, sink_requests_are_followed_until_the_link_is_up) {
  sink_needs(2, 1);
  ASSERT_EQ(train(), orv::LINK_TRAINING_SUCCESS);
  // Link settings: down-spread, four lanes with enhanced framing, HBR2.
  EXPECT_EQ(writes_of(0x107), std::vector<u8>{0x10});
  EXPECT_EQ(writes_of(0x101), std::vector<u8>{0x84});
  EXPECT_EQ(writes_of(0x100), std::vector<u8>{0x14});
  EXPECT_EQ(writes_of(0x108), std::vector<u8>{0x01});  // 8b/10b coding
  // The first step of each phase writes the pattern and the four lane bytes
  // in one burst: TPS1 at level 0, then TPS2 (the sink has no TPS3) with the
  // levels clock recovery reached.
  const auto bursts = bursts_at(0x102);
  ASSERT_GE(bursts.size(), 3u);
  EXPECT_EQ(bursts[1], (std::vector<u8>{0x21, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bursts[2], (std::vector<u8>{0x22, 0x0A, 0x0A, 0x0A, 0x0A}));
  // Later steps write the lane bytes alone: clock recovery took the sink's
  // whole request (swing 2, pre-emphasis 1).
  const auto lanes = bursts_at(0x103);
  ASSERT_FALSE(lanes.empty());
  EXPECT_EQ(lanes.back(), (std::vector<u8>{0x0A, 0x0A, 0x0A, 0x0A}));
  // The receiver leaves training mode and the transmitter sends video.
  EXPECT_EQ(bursts.back(), std::vector<u8>{0x00});
  const auto patterns = tx_of(TxCall::kPattern);
  ASSERT_EQ(patterns.size(), 3u);
  EXPECT_EQ(patterns[0].value, u32(orv::DP_TEST_PATTERN_TRAINING_PATTERN1));
  EXPECT_EQ(patterns[1].value, u32(orv::DP_TEST_PATTERN_TRAINING_PATTERN2));
  EXPECT_EQ(patterns[2].value, u32(orv::DP_TEST_PATTERN_VIDEO_MODE));
  EXPECT_EQ(link.cur_lane_setting.VOLTAGE_SWING, orv::VOLTAGE_SWING_LEVEL2);
  EXPECT_EQ(link.cur_lane_setting.PRE_EMPHASIS, orv::PRE_EMPHASIS_LEVEL1);
  EXPECT_EQ(dc->debug_data.ltFailCount, 0u);
}

TEST_F(DpTrainRun, eq_pattern_follows_encoder_and_sink) {
  struct Case {
    const char* name;
    u32 enc_flags;
    u8 max_ln_count, max_down_spread;
    u8 want;  // pattern byte of the equalisation burst
  };
  const Case cases[] = {
      {"encoder without TPS3/4", 0, 0xC4, 0x81, 0x22},
      {"TPS4 both sides, scrambled", orv::ENCODER_FEATURE_TPS4_CAPABLE, 0x84, 0x81, 0x07},
      {"TPS4 encoder, TPS3 sink", orv::ENCODER_FEATURE_TPS4_CAPABLE, 0xC4, 0x01, 0x23},
      {"TPS3 encoder, TPS4-only sink", orv::ENCODER_FEATURE_TPS3_CAPABLE, 0x84, 0x81, 0x22},
      {"TPS3 both sides", orv::ENCODER_FEATURE_TPS3_CAPABLE, 0xC4, 0x01, 0x23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    enc.features.flags = c.enc_flags;
    link.dpcd_caps.max_ln_count = c.max_ln_count;
    link.dpcd_caps.max_down_spread = c.max_down_spread;
    ASSERT_EQ(train(), orv::LINK_TRAINING_SUCCESS);
    const auto bursts = bursts_at(0x102);
    ASSERT_GE(bursts.size(), 3u);
    EXPECT_EQ(bursts[2][0], c.want);
  }
}

TEST_F(DpTrainRun, clock_recovery_ends_on_unchanged_requests_or_max_swing) {
  struct Case {
    const char* name;
    u8 swing;
    orv::link_training_result want;
    size_t lane_writes;  // lane-byte writes after the first burst
  };
  // A sink that never locks asks for the same levels: after the first change
  // to them, five unchanged requests end the phase.  Asking for swing 3 ends
  // it as soon as swing 3 was tried.
  const Case cases[] = {
      {"same request", 1, orv::LINK_TRAINING_CR_FAIL_LANE0, 5},
      {"swing 3", 3, orv::LINK_TRAINING_CR_FAIL_LANE0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    sink_needs(c.swing, 0);
    sink.training.never_locks = sim::DpSink::LockFault::kClockRecovery;
    EXPECT_EQ(train(), c.want);
    EXPECT_EQ(bursts_at(0x103).size(), c.lane_writes);
  }
  EXPECT_EQ(dc->debug_data.ltFailCount, 2u);
}

TEST_F(DpTrainRun, lane_failure_names_the_first_lane_without_clock_recovery) {
  struct Case {
    const char* name;
    orv::dc_lane_count lanes;
    u8 lane01, lane23;
    orv::link_training_result want;
  };
  const Case cases[] = {
      {"lane 0", orv::LANE_COUNT_FOUR, 0x10, 0x11, orv::LINK_TRAINING_CR_FAIL_LANE0},
      {"lane 1", orv::LANE_COUNT_FOUR, 0x01, 0x11, orv::LINK_TRAINING_CR_FAIL_LANE1},
      {"lane 3", orv::LANE_COUNT_FOUR, 0x11, 0x01, orv::LINK_TRAINING_CR_FAIL_LANE23},
      {"lane 2", orv::LANE_COUNT_FOUR, 0x11, 0x10, orv::LINK_TRAINING_CR_FAIL_LANE23},
      {"two lanes, lane 1", orv::LANE_COUNT_TWO, 0x01, 0x00, orv::LINK_TRAINING_CR_FAIL_LANE1},
      {"two lanes ignore lanes 2-3", orv::LANE_COUNT_TWO, 0x11, 0x00, orv::LINK_TRAINING_SUCCESS},
      {"one lane ignores lane 1", orv::LANE_COUNT_ONE, 0x01, 0x00, orv::LINK_TRAINING_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u8 s[4] = {u8(c.lane01 & 0xF), u8(c.lane01 >> 4), u8(c.lane23 & 0xF), u8(c.lane23 >> 4)};
    EXPECT_EQ(orv::dp_get_cr_failure(c.lanes, s), c.want);
  }
}

TEST_F(DpTrainRun, sink_that_keeps_changing_its_request_ends_after_100_tries) {
  // The request alternates between pre-emphasis 0 and 1 at swing 0 and
  // clock recovery never comes.
  int reads = 0;
  sink.training.never_locks = sim::DpSink::LockFault::kClockRecovery;
  sink.on_read = [&](u32 address, u8* v) {
    if (address == 0x206 || address == 0x207) *v = (reads / 2) % 2 ? 0x44 : 0x00;
    if (address == 0x207) ++reads;
    return true;
  };
  bool done = false;
  const std::string log = on_board([&] {
    orv::dc_link_settings s = kHbr2x4;
    done = orv::dc_link_dp_perform_link_training(&link, &s, true) == orv::LINK_TRAINING_CR_FAIL_LANE0;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(bursts_at(0x103).size(), 99u);
  EXPECT_NE(log.find("perform_clock_recovery_sequence: Link Training Error, could not get CR after 100 tries. "
                     "Possibly voltage swing issue"),
            std::string::npos)
      << log;
}

TEST_F(DpTrainRun, equalisation_failures) {
  // Never equalised: six tries, then EQ failed.
  sink.training.never_locks = sim::DpSink::LockFault::kChannelEq;
  EXPECT_EQ(train(), orv::LINK_TRAINING_EQ_FAIL_EQ);
  EXPECT_EQ(bursts_at(0x102).size(), 4u);  // exit, CR burst, EQ burst, exit
  EXPECT_EQ(bursts_at(0x103).size(), 5u);  // the other five EQ tries
  // Clock recovery lost while equalising.
  sink.training.never_locks = sim::DpSink::LockFault::kNone;
  sink.trace.clear();
  sink.on_read = [&](u32 address, u8* v) {
    if (address == 0x202 && (sink.dpcd[0x102] & 0x0F) == 0x02) *v = 0x10;
    return true;
  };
  EXPECT_EQ(train(), orv::LINK_TRAINING_EQ_FAIL_CR);
  EXPECT_EQ(dc->debug_data.ltFailCount, 2u);
  // Equalised lanes still need symbol lock and the inter-lane alignment.
  struct Case {
    const char* name;
    u32 address;
    u8 value;
  };
  const Case cases[] = {{"no symbol lock on lane 3", 0x203, 0x37}, {"not aligned", 0x204, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.on_read = [&](u32 address, u8* v) {
      if (address == c.address && (sink.dpcd[0x102] & 0x0F) == 0x02) *v = c.value;
      return true;
    };
    EXPECT_EQ(train(), orv::LINK_TRAINING_EQ_FAIL_EQ);
  }
  sink.on_read = nullptr;
}

TEST_F(DpTrainRun, waits_follow_the_training_aux_read_interval) {
  struct Case {
    const char* name;
    u8 rev, interval;
    orv::u64 cr_us, eq_us;
  };
  const Case cases[] = {
      {"interval 0", 0x12, 0x00, 100, 400},
      {"interval 4", 0x12, 0x04, 16000, 16000},
      {"interval 4 below DPCD 1.2", 0x11, 0x04, 16000, 400},
      {"reserved bit ignored", 0x12, 0x82, 8000, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    sink.dpcd[0x00E] = c.interval;
    link.dpcd_caps.dpcd_rev = c.rev;
    sink_needs(1, 0);  // one lane-byte write per phase
    ASSERT_EQ(train(), orv::LINK_TRAINING_SUCCESS);
    const auto w = waits(0x102, 0x202);
    ASSERT_GE(w.size(), 2u);
    // The AUX transfers add a little to each wait.
    EXPECT_GE(w[0], c.cr_us);
    EXPECT_LT(w[0], c.cr_us + 300);
    EXPECT_GE(w[1], c.eq_us);
    EXPECT_LT(w[1], c.eq_us + 300);
  }
}

TEST_F(DpTrainRun, link_loss_after_training_and_video_pattern) {
  // No post-training adjust support: after success the link status is read
  // again 5 ms later; a lane that lost symbol lock is a link loss.
  link.cur_link_settings = kHbr2x4;  // the PHY runs these settings
  bool loss = true;
  sink.on_read = [&](u32 address, u8* v) {
    if (loss && address == 0x203 && (sink.dpcd[0x102] & 0x0F) == 0) *v = 0x37;
    return true;
  };
  EXPECT_EQ(train(), orv::LINK_TRAINING_LINK_LOSS);
  EXPECT_EQ(reads_at(0x200), 1);
  // eDP skips the check.
  use_connector(20);
  sink.trace.clear();
  EXPECT_EQ(train(), orv::LINK_TRAINING_SUCCESS);
  EXPECT_EQ(reads_at(0x200), 0);
  // A failed run with the video pattern skipped returns at once: no video
  // pattern on the transmitter, no link-status check.
  use_connector(19);
  sink.trace.clear();
  g_tx.clear();
  sink.training.never_locks = sim::DpSink::LockFault::kChannelEq;
  EXPECT_EQ(train(kHbr2x4, true), orv::LINK_TRAINING_EQ_FAIL_EQ);
  for (const TxCall& c : tx_of(TxCall::kPattern)) EXPECT_NE(c.value, u32(orv::DP_TEST_PATTERN_VIDEO_MODE));
  EXPECT_EQ(bursts_at(0x102).back(), std::vector<u8>{0x00});  // still out of training mode
}

TEST_F(DpTrainRun, post_training_adjust_request) {
  link.dpcd_caps.max_ln_count = 0xA4;  // post-training adjust supported
  enum Requests { kSame, kChangeOnce, kAlwaysChange };
  struct Case {
    const char* name;
    Requests requests;
    bool lose_lock;  // a lane loses lock while adjusting
    orv::link_training_result want;
    const char* message;
  };
  const Case cases[] = {
      {"one change, then done", kChangeOnce, false, orv::LINK_TRAINING_SUCCESS, nullptr},
      {"lock lost", kSame, true, orv::LINK_TRAINING_LQA_FAIL, nullptr},
      {"no change ever", kSame, false, orv::LINK_TRAINING_SUCCESS, "Post Link Training Adjust Request Timed out"},
      {"always changing", kAlwaysChange, false, orv::LINK_TRAINING_SUCCESS,
       "Post Link Training Adjust Request limit reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    int served = 0;  // adjust requests answered
    bool adjusting = false;
    sink.on_write = [&](u32 address, u8 value) {
      // Video starts: the sink asks to adjust until the grant is withdrawn.
      if (address == 0x102 && value == 0) adjusting = true;
      if (address == 0x101) adjusting = false;
    };
    sink.on_read = [&](u32 address, u8* v) {
      if (!adjusting) return true;
      const bool changing = c.requests == kAlwaysChange || (c.requests == kChangeOnce && served < 1);
      const bool in_progress = c.requests != kChangeOnce || served < 1;
      if (address == 0x204) *v = u8(0x01 | (in_progress ? 0x02 : 0x00));
      if (address == 0x202 && c.lose_lock) *v = 0x17;
      if (address == 0x206 || address == 0x207) {
        const u8 swing = changing ? u8(served % 2 ? 1 : 2) : 0;
        *v = u8(swing | swing << 4);
      }
      if (address == 0x207) ++served;
      return true;
    };
    orv::link_training_result r = orv::LINK_TRAINING_ABORT;
    const std::string log = on_board([&] {
      orv::dc_link_settings s = kHbr2x4;
      r = orv::dc_link_dp_perform_link_training(&link, &s, false);
    });
    EXPECT_EQ(r, c.want);
    // The grant goes out with the link settings and is withdrawn afterwards.
    const auto lc = writes_of(0x101);
    ASSERT_EQ(lc.size(), 2u);
    EXPECT_EQ(lc[0], 0xA4);
    EXPECT_EQ(lc[1], 0x84);
    if (c.requests == kChangeOnce) EXPECT_EQ(bursts_at(0x103).back(), (std::vector<u8>{0x02, 0x02, 0x02, 0x02}));
    if (c.message)
      EXPECT_NE(log.find(std::string("perform_post_lt_adj_req_sequence: ") + c.message), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("Post Link Training"), std::string::npos) << log;
  }
  sink.on_write = nullptr;
  sink.on_read = nullptr;
}

// Two PHY repeaters in non-transparent mode, each answering through its own
// register block: a pattern write trains the repeater at once unless the
// test makes it fail.
class DpTrainRepeaters : public TrainRig {
 protected:
  int failing_repeater = 0;
  void SetUp() override {
    TrainRig::SetUp();
    link.lttpr_mode = orv::LTTPR_MODE_NON_TRANSPARENT;
    link.dpcd_caps.lttpr_caps.phy_repeater_cnt = 0x40;  // two repeaters
    sink.dpcd[0xF0020] = 0x01;                          // repeater 1: 4 ms
    sink.dpcd[0xF0070] = 0x83;                          // repeater 2: 12 ms, bit 7 ignored
    // Repeater 2 locks once lane 0 drives at swing 1 and asks for it.
    sink.on_write = [this](u32 address, u8) {
      for (u32 n = 1; n <= 2; ++n) {
        const u32 base = 0xF0010 + 0x50 * (n - 1);
        if (address < base || address > base + 4 || sink.dpcd[base] == 0) continue;
        const u8 need = n == 2 ? 1 : 0;
        const bool ok = int(n) != failing_repeater && (sink.dpcd[base + 1] & 0x03) >= need;
        sink.dpcd[base + 0x20] = ok ? 0x77 : 0x00;
        sink.dpcd[base + 0x21] = ok ? 0x77 : 0x00;
        sink.dpcd[base + 0x22] = ok ? 0x01 : 0x00;
        sink.dpcd[base + 0x23] = u8(need | need << 4);
        sink.dpcd[base + 0x24] = u8(need | need << 4);
      }
    };
  }
};

TEST_F(DpTrainRepeaters, repeaters_train_from_the_source_side_then_the_receiver) {
  ASSERT_EQ(train(), orv::LINK_TRAINING_SUCCESS);
  EXPECT_EQ(writes_of(0xF0003), (std::vector<u8>{0x55, 0xAA}));
  EXPECT_EQ(link.dpcd_caps.lttpr_caps.mode, 0xAA);
  EXPECT_EQ(link.dpcd_caps.lttpr_caps.aux_rd_interval[0], 0x01);
  EXPECT_EQ(link.dpcd_caps.lttpr_caps.aux_rd_interval[1], 0x03);
  const auto order = writes_among({0xF0060, 0xF0010, 0x102});
  const std::vector<std::pair<u32, u8>> want = {
      {0x102, 0x00},                                   // out of training mode
      {0xF0060, 0x21}, {0xF0060, 0x07}, {0xF0060, 0x00},  // repeater 2: TPS1, TPS4, cleared
      {0xF0010, 0x21}, {0xF0010, 0x07}, {0xF0010, 0x00},  // repeater 1
      {0x102, 0x21}, {0x102, 0x22}, {0x102, 0x00},     // receiver
  };
  EXPECT_EQ(order, want);
  // Clock recovery waits 100 µs everywhere in this mode; equalisation with a
  // repeater waits that repeater's interval.
  const auto w2 = waits(0xF0060, 0xF0080);
  ASSERT_EQ(w2.size(), 2u);
  EXPECT_LT(w2[0], 400u);
  EXPECT_GE(w2[1], 12000u);
  const auto w1 = waits(0xF0010, 0xF0030);
  ASSERT_GE(w1.size(), 2u);
  EXPECT_GE(w1[1], 4000u);
  EXPECT_LT(w1[1], 8000u);
  const auto wr = waits(0x102, 0x202);
  ASSERT_GE(wr.size(), 1u);
  EXPECT_LT(wr[0], 400u);
  // The transmitter's lane settings go out only for the repeater next to it
  // (two clock-recovery steps and one equalisation step).
  EXPECT_EQ(tx_of(TxCall::kLanes).size(), 3u);
  EXPECT_EQ(bursts_at(0xF0061), (std::vector<std::vector<u8>>{{0x01, 0x01, 0x01, 0x01}}));
  // The receiver starts again from swing 0.
  const auto rx = bursts_at(0x102);
  ASSERT_GE(rx.size(), 2u);
  EXPECT_EQ(rx[1], (std::vector<u8>{0x21, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(DpTrainRepeaters, repeater_failure_skips_the_receiver) {
  failing_repeater = 1;
  EXPECT_EQ(train(), orv::LINK_TRAINING_CR_FAIL_LANE0);
  EXPECT_FALSE(bursts_at(0xF0060).empty());
  EXPECT_EQ(bursts_at(0xF0010).size(), 1u);  // CR burst, then lane writes only
  for (const auto& b : bursts_at(0x102)) EXPECT_EQ(b, std::vector<u8>{0x00});
}

}  // namespace
}  // namespace dptrain
