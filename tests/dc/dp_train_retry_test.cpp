// Training with retries around a stream's pipe, and the verification of a
// link's capability at detection with fallback of rate and lane count.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "tests/dc/dp_train_rig.h"

namespace dptrain {
namespace {

// Runs link training against a modelled DP sink and judges it by what the transmitter was told
// (g_tx), by the AUX trace and by the link's fields. One fixture goes through the retry loop with
// a DP stream and its pipe; the other calls the verification entry points, which take no stream
// and leave their result in link.verified_link_cap. Both g_tx and sink.trace grow across the runs
// of a test, so a test must clear them before it counts a later run, or else count the sum.
class DpTrainRetry : public TrainRig {
 protected:
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  orv::stream_encoder stream_enc{};
  orv::clock_source pipe_clk{};
  orv::pipe_ctx pipe{};

  void SetUp() override {
    TrainRig::SetUp();
    stream->link = &link;
    stream->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    stream->timing.pix_clk_100hz = 1485000;  // 1080p60, 8 bpc RGB
    stream->timing.display_color_depth = orv::COLOR_DEPTH_888;
    stream->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    stream_enc.id = orv::ENGINE_ID_DIGB;
    // Differs from the id 8 of the rig's pool clock, so the value recorded with a PHY enable shows
    // which of the two clock sources was used.
    pipe_clk.id = 2;
    pipe.stream = stream.get();
    pipe.stream_res.stream_enc = &stream_enc;
    pipe.clock_source = &pipe_clk;
  }

  // Asks for at most four attempts. The settings are passed by value because the call takes a
  // mutable pointer, while callers hand in the constant kHbr2x4.
  bool retrain(orv::dc_link_settings s, bool fallback, std::string* log = nullptr) {
    bool ok = false;
    const std::string l = on_board([&] {
      ok = orv::perform_link_training_with_retries(&s, true, 4, &pipe, orv::SIGNAL_TYPE_DISPLAY_PORT, fallback);
    });
    if (log) *log = l;
    return ok;
  }
};

TEST_F(DpTrainRetry, failed_attempts_back_off_and_the_last_keeps_the_phy_on) {
  // Clock recovery still succeeds with this fault, so each attempt gets as far as equalisation
  // before it fails.
  sink.training.never_locks = sim::DpSink::LockFault::kChannelEq;
  std::string log;
  EXPECT_FALSE(retrain(kHbr2x4, false, &log));
  ASSERT_FALSE(g_tx.empty());
  EXPECT_EQ(g_tx.front().kind, TxCall::kConnect);
  EXPECT_EQ(g_tx.front().value, u32(orv::ENGINE_ID_DIGB));
  const auto enables = tx_of(TxCall::kEnableDp);
  ASSERT_EQ(enables.size(), 4u);
  for (const TxCall& e : enables) {
    EXPECT_EQ(e.value, 2u);  // the pipe's clock source
    EXPECT_EQ(e.settings.link_rate, orv::LINK_RATE_HIGH2);  // no fallback asked for
  }
  // The pause grows by 50 ms with each failure. As the 40 ms allowance is smaller than that step,
  // the accepted windows (50-90, 100-140 and 150-190 ms) do not overlap, and a constant pause
  // would fail the test.
  const orv::u64 gaps[] = {50000, 100000, 150000};
  for (int i = 0; i < 3; ++i) {
    const orv::u64 gap = enables[i + 1].time_us - enables[i].time_us;
    EXPECT_GE(gap, gaps[i]);
    EXPECT_LT(gap, gaps[i] + 40000);  // plus one training run
  }
  // Four enables but three disables: the PHY is switched off between attempts, not after the last
  // one.
  EXPECT_EQ(tx_of(TxCall::kDisable).size(), 3u);
  EXPECT_NE(g_tx.back().kind, TxCall::kDisable);
  for (int j = 1; j <= 3; ++j)
    EXPECT_NE(log.find("perform_link_training_with_retries: Link training attempt " + std::to_string(j) + " of 4 failed"),
              std::string::npos)
        << log;
  EXPECT_EQ(log.find("attempt 4 of 4"), std::string::npos);
  // The fourth failure is counted although it is not logged as a failed attempt.
  EXPECT_EQ(dc->debug_data.ltFailCount, 4u);

  // An endpoint that is not a PHY reports and disables after the last one too.
  g_tx.clear();
  link.ep_type = orv::DISPLAY_ENDPOINT_USB4_DPIA;
  EXPECT_FALSE(retrain(kHbr2x4, false, &log));
  EXPECT_NE(log.find("Link training attempt 4 of 4 failed"), std::string::npos) << log;
  EXPECT_EQ(g_tx.back().kind, TxCall::kDisable);
}

TEST_F(DpTrainRetry, success_and_training_without_aux) {
  EXPECT_TRUE(retrain(kHbr2x4, false));
  EXPECT_EQ(tx_of(TxCall::kEnableDp).size(), 1u);
  EXPECT_TRUE(tx_of(TxCall::kDisable).empty());

  // The panel's power-up delay follows the PHY enable; a pipe without a
  // stream encoder connects nothing.
  orv::dc_sink* sink_obj = nullptr;
  run([&] {
    const orv::dc_sink_init_data init = {.sink_signal = orv::SIGNAL_TYPE_DISPLAY_PORT, .link = &link};
    sink_obj = orv::dc_sink_create(&init);
  });
  ASSERT_NE(sink_obj, nullptr);
  // The delay is in milliseconds; the check below expects at least 30000 µs between the PHY enable
  // and the first training pattern.
  sink_obj->edid_caps.panel_patch.dppowerup_delay = 30;
  stream->sink = sink_obj;
  pipe.stream_res.stream_enc = nullptr;
  g_tx.clear();
  sink.trace.clear();
  EXPECT_TRUE(retrain(kHbr2x4, false));
  EXPECT_TRUE(tx_of(TxCall::kConnect).empty());
  const auto enables = tx_of(TxCall::kEnableDp);
  ASSERT_EQ(enables.size(), 1u);
  const auto first_pattern = tx_of(TxCall::kPattern);
  ASSERT_FALSE(first_pattern.empty());
  EXPECT_GE(first_pattern[0].time_us - enables[0].time_us, 30000u);
  // The stream is used again below, so it must let go of the sink before the test's reference is
  // released.
  stream->sink = nullptr;
  run([&] { orv::dc_sink_release(sink_obj); });

  // A link without AUX access is trained blind: patterns and lane settings on
  // the transmitter only, then video.
  g_tx.clear();
  sink.trace.clear();
  link.aux_access_disabled = true;
  EXPECT_TRUE(retrain(kHbr2x4, false));
  EXPECT_TRUE(sink.trace.empty());
  const auto patterns = tx_of(TxCall::kPattern);
  ASSERT_EQ(patterns.size(), 3u);
  EXPECT_EQ(patterns[0].value, u32(orv::DP_TEST_PATTERN_TRAINING_PATTERN1));
  EXPECT_EQ(patterns[1].value, u32(orv::DP_TEST_PATTERN_TRAINING_PATTERN2));
  EXPECT_EQ(patterns[2].value, u32(orv::DP_TEST_PATTERN_VIDEO_MODE));
  // Two lane-setting calls against three patterns: switching to video brings no further one.
  EXPECT_EQ(tx_of(TxCall::kLanes).size(), 2u);
  // The CR and EQ patterns are held for their default times.
  EXPECT_GE(patterns[1].time_us - patterns[0].time_us, 100u);
  EXPECT_GE(patterns[2].time_us - patterns[1].time_us, 400u);
}

TEST_F(DpTrainRetry, fallback_stops_when_the_stream_no_longer_fits) {
  // Only the sink model's register changes. The capability held in the link still says HBR2, so
  // the first attempt goes out at HBR2 and fails.
  sink.dpcd[0x001] = 0x0A;  // the sink trains only up to HBR
  struct Case {
    const char* name;
    orv::u32 pix_clk_100hz;
    bool ok;
    size_t enables;
  };
  // Four HBR lanes carry 4 x 2.7 Gb/s x 8/10 = 8.64 Gb/s. At 24 bits per pixel, 148.5 MHz needs
  // 3.564 Gb/s and fits, so a second enable follows at HBR. 594 MHz needs 14.256 Gb/s, so the loop
  // ends after one enable with attempts left.
  const Case cases[] = {
      {"fits at HBR", 1485000, true, 2},
      {"needs HBR2", 5940000, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_tx.clear();
    stream->timing.pix_clk_100hz = c.pix_clk_100hz;
    EXPECT_EQ(retrain(kHbr2x4, true), c.ok);
    const auto enables = tx_of(TxCall::kEnableDp);
    ASSERT_EQ(enables.size(), c.enables);
    EXPECT_EQ(enables.back().settings.link_rate, c.ok ? orv::LINK_RATE_HIGH : orv::LINK_RATE_HIGH2);
  }
}

class DpTrainVerify : public TrainRig {
 protected:
  void SetUp() override {
    TrainRig::SetUp();
    set_hpd(true);
    // DPCD 600h holds the sink's power state; 01h is normal operation.
    sink.dpcd[0x600] = 0x01;
  }
  // The result says whether some setting trained, and fails counts the runs that did not. A
  // successful fallback therefore returns true with a non-zero count.
  bool verify(orv::dc_link_settings known, int* fails) {
    bool ok = false;
    run([&] { ok = orv::dp_verify_link_cap(&link, &known, fails); });
    return ok;
  }
};

TEST_F(DpTrainVerify, fallback_finds_what_the_sink_trains) {
  sink.dpcd[0x001] = 0x0A;  // reports HBR2 but trains only up to HBR
  int fails = 0;
  EXPECT_TRUE(verify(kHbr2x4, &fails));
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(link.verified_link_cap.lane_count, orv::LANE_COUNT_FOUR);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH);
  EXPECT_EQ(link.verified_link_cap.link_spread, orv::LINK_SPREAD_DISABLED);
  // Clock source of the pool; the PHY is off at the end.
  const auto enables = tx_of(TxCall::kEnableDp);
  ASSERT_EQ(enables.size(), 2u);
  // With no pipe to name a clock source, the id is that of the pool's DP clock, set to 8 by the
  // rig.
  EXPECT_EQ(enables[0].value, 8u);
  EXPECT_EQ(g_tx.back().kind, TxCall::kDisable);
  EXPECT_EQ(link.cur_link_settings.lane_count, orv::LANE_COUNT_UNKNOWN);

  // With retries, a run that needed a fallback is tried again; the last
  // verified capability stays.
  bool ok = true;
  run([&] { ok = orv::dp_verify_link_cap_with_retries(&link, &link.reported_link_cap, 2); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH);
  // g_tx was not cleared, so this is a sum: two enables from the first verification, then two
  // tries of HBR2 followed by HBR, 2 + 2 x 2 = 6.
  EXPECT_EQ(tx_of(TxCall::kEnableDp).size(), 6u);
}

TEST_F(DpTrainVerify, nothing_trains_gives_one_lane_rbr) {
  sink.training.never_locks = sim::DpSink::LockFault::kClockRecovery;
  int fails = 0;
  EXPECT_FALSE(verify(kHbr2x4, &fails));
  EXPECT_EQ(fails, 3);  // HBR2, HBR, RBR at four lanes; lane 0 failing at RBR ends it
  // One lane at RBR is a floor, not a trained result: the three enables below are the three failed
  // runs, and none follows them.
  EXPECT_EQ(link.verified_link_cap.lane_count, orv::LANE_COUNT_ONE);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_LOW);
  const auto rates = tx_of(TxCall::kEnableDp);
  ASSERT_EQ(rates.size(), 3u);
  EXPECT_EQ(rates[2].settings.link_rate, orv::LINK_RATE_LOW);
  // Only the RBR run puts video back on the transmitter.
  int video = 0;
  for (const TxCall& c : tx_of(TxCall::kPattern)) video += c.value == u32(orv::DP_TEST_PATTERN_VIDEO_MODE);
  EXPECT_EQ(video, 1);
}

TEST_F(DpTrainVerify, start_is_the_smaller_of_limit_and_maximum_on_a_standard_rate) {
  struct Case {
    const char* name;
    orv::dc_link_settings known;
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
  };
  // Lane count and rate are limited separately. Rates are in units of 0.27 Gb/s: 0x19 is 6.75 Gb/s
  // and ends at HBR2 (0x14, 5.4 Gb/s), while 0x0C is 3.24 Gb/s and drops to HBR (0x0A, 2.7 Gb/s).
  // The last case is held down by the rig's own HBR2 maximum.
  const Case cases[] = {
      {"limit below", {orv::LANE_COUNT_TWO, orv::dc_link_rate(0x19)}, orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2},
      {"eDP rate rounds down", {orv::LANE_COUNT_FOUR, orv::dc_link_rate(0x0C)}, orv::LANE_COUNT_FOUR,
       orv::LINK_RATE_HIGH},
      {"limit above", {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3}, orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_tx.clear();
    int fails = 0;
    EXPECT_TRUE(verify(c.known, &fails));
    EXPECT_EQ(fails, 0);
    const auto enables = tx_of(TxCall::kEnableDp);
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].settings.lane_count, c.lanes);
    EXPECT_EQ(enables[0].settings.link_rate, c.rate);
    EXPECT_EQ(link.verified_link_cap.link_rate, c.rate);
  }
}

TEST_F(DpTrainVerify, link_loss_right_after_training_counts_a_failure) {
  int status_reads = 0;
  sink.on_read = [&](u32 address, u8* v) {
    // Counts only status reads made with no training pattern set (0x102) and a lane count
    // programmed (0x101), since the increment comes last in the condition. The first such read
    // passes unchanged; from the second on, 0x01 leaves lane 0 with clock recovery alone and lane
    // 1 with nothing.
    if (address == 0x202 && (sink.dpcd[0x102] & 0x0F) == 0 && sink.dpcd[0x101] && ++status_reads >= 2) *v = 0x01;
    return true;
  };
  int fails = 0;
  EXPECT_TRUE(verify(kHbr2x4, &fails));
  EXPECT_EQ(fails, 1);
  // The loss raises the failure count but does not lower the rate.
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH2);
  // The callback refers to locals of this test, so it must not outlive them.
  sink.on_read = nullptr;
}

TEST_F(DpTrainVerify, skip_option_extended_timeout_and_missing_sink) {
  dc->debug.skip_detection_link_training = true;
  int fails = 0;
  const orv::dc_link_settings known = {orv::LANE_COUNT_TWO, orv::dc_link_rate(0x19), orv::LINK_SPREAD_DISABLED};
  EXPECT_TRUE(verify(known, &fails));
  // With training skipped, the known settings are taken over as they are: 0x19 is not rounded to a
  // standard rate here, and no AUX transfer takes place.
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::dc_link_rate(0x19));
  EXPECT_TRUE(sink.trace.empty());
  dc->debug.skip_detection_link_training = false;

  // Non-transparent mode (no repeater named) grants the extended wait.
  link.lttpr_mode = orv::LTTPR_MODE_NON_TRANSPARENT;
  link.dpcd_caps.lttpr_caps.max_ext_timeout = 0x85;
  EXPECT_TRUE(verify(kHbr2x4, &fails));
  // Of 0x85 only the top bit is written back, without the low bits. Comparing the whole vector
  // also requires exactly one write.
  EXPECT_EQ(writes_of(0xF0005), std::vector<u8>{0x80});
  link.lttpr_mode = orv::LTTPR_MODE_NON_LTTPR;

  // No sink on the hot-plug line.
  set_hpd(false);
  // The verification above filled g_tx; without clearing it, the check that the transmitter stays
  // untouched would fail.
  g_tx.clear();
  bool ok = true;
  run([&] { ok = orv::dp_verify_link_cap_with_retries(&link, &link.reported_link_cap, 2); });
  EXPECT_FALSE(ok);
  // The HBR2 result of the run before is replaced, so a missing sink does not leave an old
  // capability behind.
  EXPECT_EQ(link.verified_link_cap.lane_count, orv::LANE_COUNT_ONE);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_LOW);
  EXPECT_TRUE(g_tx.empty());
}

TEST_F(DpTrainVerify, mst_capability_is_the_common_maximum) {
  dcdetect::g_enc.max = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ};
  // The smaller value wins field by field: two lanes from the link, and 0x19, which is below the
  // encoder's HBR3 and rounds down to HBR2. Spread comes out disabled although both sides list it.
  link.reported_link_cap = {orv::LANE_COUNT_TWO, orv::dc_link_rate(0x19), orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ};
  bool ok = false;
  run([&] { ok = orv::dp_verify_mst_link_cap(&link); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(link.verified_link_cap.lane_count, orv::LANE_COUNT_TWO);
  EXPECT_EQ(link.verified_link_cap.link_rate, orv::LINK_RATE_HIGH2);
  EXPECT_EQ(link.verified_link_cap.link_spread, orv::LINK_SPREAD_DISABLED);
  // The capability is computed without training, so the PHY is never enabled.
  EXPECT_TRUE(g_tx.empty());
}

}  // namespace
}  // namespace dptrain
