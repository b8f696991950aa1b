// Link training against the sink model through the DPCD helpers.  The source
// side (the display code's) is a small loop written here: link settings,
// clock recovery with pattern 1, then equalisation, each step following the
// sink's adjust requests.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/dp/dp_fixture.h"

using namespace orv;

namespace dptest {
namespace {

constexpr int kMaxReads = 5;

struct Trained {
  bool cr = false, eq = false;
  int cr_reads = 0, eq_reads = 0;
  u8 lane_set[4] = {};
  u8 status[DP_LINK_STATUS_SIZE] = {};
};

Trained train(drm_dp_aux* aux, const u8 dpcd[DP_RECEIVER_CAP_SIZE], u8 rate, int lanes, u8 eq_pattern) {
  Trained t;
  u8 settings[2] = {rate, u8(lanes)};
  if (drm_dp_dpcd_write(aux, DP_LINK_BW_SET, settings, 2) != 2) return t;
  auto set_pattern = [&](u8 p) {
    u8 v = p == DP_TRAINING_PATTERN_DISABLE || p == DP_TRAINING_PATTERN_4 ? p : u8(p | DP_LINK_SCRAMBLING_DISABLE);
    return drm_dp_dpcd_write(aux, DP_TRAINING_PATTERN_SET, &v, 1) == 1;
  };
  auto write_lanes = [&] { return drm_dp_dpcd_write(aux, DP_TRAINING_LANE0_SET, t.lane_set, lanes) == lanes; };
  auto read_status = [&] { return drm_dp_read_link_status(aux, t.status) == DP_LINK_STATUS_SIZE; };
  // Each lane takes the swing and pre-emphasis its request names.
  auto follow_requests = [&] {
    for (int l = 0; l < lanes; ++l) {
      const u8 swing = drm_dp_adjust_request_voltage(t.status, l);
      const u8 pre = drm_dp_adjust_request_pre_emphasis(t.status, l);
      t.lane_set[l] = u8(swing | pre | (swing == 3 ? DP_TRAIN_MAX_SWING_REACHED : 0) |
                         (pre == DP_TRAIN_PRE_EMPHASIS_MASK ? DP_TRAIN_MAX_PRE_EMPHASIS_REACHED : 0));
    }
    return write_lanes();
  };
  if (!set_pattern(DP_TRAINING_PATTERN_1) || !write_lanes()) return t;
  while (t.cr_reads < kMaxReads) {
    drm_dp_link_train_cr_delay(aux, dpcd);
    if (!read_status()) return t;
    ++t.cr_reads;
    if ((t.cr = drm_dp_clock_recovery_done(t.status, lanes))) break;
    if (!follow_requests()) return t;
  }
  if (t.cr && set_pattern(eq_pattern)) {
    while (t.eq_reads < kMaxReads) {
      drm_dp_link_train_channel_eq_delay(aux, dpcd);
      if (!read_status()) return t;
      ++t.eq_reads;
      if ((t.eq = drm_dp_channel_eq_done(t.status, lanes))) break;
      if (!drm_dp_clock_recovery_done(t.status, lanes) || !follow_requests()) break;
    }
  }
  set_pattern(DP_TRAINING_PATTERN_DISABLE);
  return t;
}

class DpTraining : public DpTest {
 protected:
  // A DPCD 1.2 receiver of up to 4 lanes at HBR2, 400/100 us read intervals.
  void SetUp() override {
    DpTest::SetUp();
    sink.load(DP_DPCD_REV, {0x12, 0x14, 0x04});
    sink.training.enabled = true;
    read_caps();
  }
  void read_caps() {
    int ret = 1;
    machine.run_program([&] { ret = drm_dp_read_dpcd_caps(&aux, dpcd); });
    ASSERT_EQ(ret, 0);
  }
  Trained run(u8 rate, int lanes, u8 eq_pattern) {
    Trained t;
    machine.run_program([&] { t = train(&aux, dpcd, rate, lanes, eq_pattern); });
    return t;
  }
  u8 dpcd[DP_RECEIVER_CAP_SIZE] = {};
};

TEST(DpTrainingFields, literal_dpcd_addresses_and_fields) {
  struct Pin { u32 header, text; } pins[] = {
      {DP_LINK_BW_SET, 0x100}, {DP_LANE_COUNT_SET, 0x101}, {DP_TRAINING_PATTERN_SET, 0x102},
      {DP_TRAINING_LANE0_SET, 0x103}, {DP_LANE0_1_STATUS, 0x202}, {DP_LANE2_3_STATUS, 0x203},
      {DP_LANE_ALIGN_STATUS_UPDATED, 0x204}, {DP_ADJUST_REQUEST_LANE0_1, 0x206}, {DP_ADJUST_REQUEST_LANE2_3, 0x207},
      {DP_TRAINING_PATTERN_4, 7}, {DP_LINK_SCRAMBLING_DISABLE, 0x20}, {DP_TRAIN_MAX_SWING_REACHED, 0x04},
      {DP_TRAIN_PRE_EMPHASIS_MASK, 0x18}, {DP_TRAIN_MAX_PRE_EMPHASIS_REACHED, 0x20},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.header, p.text) << std::hex << p.text;
}

TEST_F(DpTraining, trains_1_2_and_4_lanes_following_the_sinks_requests) {
  struct Case {
    int lanes;
    u8 rate, eq_pattern;
    u8 swing[4], pre[4];
    int cr_reads, eq_reads;
    u8 lane0_1, lane2_3;   // the trained status bytes
  } cases[] = {
      // Clock recovery at once, equalisation after one request.
      {1, 0x06, DP_TRAINING_PATTERN_2, {0}, {1}, 1, 2, 0x07, 0x00},
      // Swing requests during clock recovery carry the pre-emphasis too.
      {2, 0x0A, DP_TRAINING_PATTERN_3, {2, 1}, {1, 2}, 2, 1, 0x77, 0x00},
      {4, 0x14, DP_TRAINING_PATTERN_4, {0, 1, 2, 3}, {3, 2, 1, 0}, 2, 1, 0x77, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lanes);
    memcpy(sink.training.swing, c.swing, 4);
    memcpy(sink.training.pre_emphasis, c.pre, 4);
    const Trained t = run(c.rate, c.lanes, c.eq_pattern);
    EXPECT_TRUE(t.cr);
    EXPECT_TRUE(t.eq);
    EXPECT_EQ(t.cr_reads, c.cr_reads);
    EXPECT_EQ(t.eq_reads, c.eq_reads);
    for (int l = 0; l < c.lanes; ++l) {
      EXPECT_EQ(t.lane_set[l] & DP_TRAIN_VOLTAGE_SWING_MASK, c.swing[l]) << l;
      EXPECT_EQ((t.lane_set[l] & DP_TRAIN_PRE_EMPHASIS_MASK) >> DP_TRAIN_PRE_EMPHASIS_SHIFT, c.pre[l]) << l;
      EXPECT_EQ(!!(t.lane_set[l] & DP_TRAIN_MAX_SWING_REACHED), c.swing[l] == 3) << l;
      EXPECT_EQ(!!(t.lane_set[l] & DP_TRAIN_MAX_PRE_EMPHASIS_REACHED), c.pre[l] == 3) << l;
    }
    EXPECT_EQ(t.status[0], c.lane0_1);
    EXPECT_EQ(t.status[1], c.lane2_3);
    EXPECT_EQ(t.status[2] & DP_INTERLANE_ALIGN_DONE, DP_INTERLANE_ALIGN_DONE);
    // Pattern 0 leaves the link trained.
    u8 after[DP_LINK_STATUS_SIZE] = {};
    machine.run_program([&] { ASSERT_EQ(drm_dp_read_link_status(&aux, after), DP_LINK_STATUS_SIZE); });
    EXPECT_EQ(Bytes(after, after + 3), Bytes(t.status, t.status + 3));
  }
  // New link settings drop the link until it is trained again.
  u8 st[DP_LINK_STATUS_SIZE] = {};
  machine.run_program([&] {
    u8 two = 2;
    ASSERT_EQ(drm_dp_dpcd_write(&aux, DP_LANE_COUNT_SET, &two, 1), 1);
    ASSERT_EQ(drm_dp_read_link_status(&aux, st), DP_LINK_STATUS_SIZE);
  });
  EXPECT_EQ(Bytes(st, st + 3), (Bytes{0, 0, 0}));
  EXPECT_FALSE(drm_dp_clock_recovery_done(st, 1));
}

// A receiver of DPCD 1.2 or later reports its sink count and its lane,
// alignment and sink status in the event status indicators as well (0x2002,
// 0x200C to 0x200F), where a source of DPCD 1.4 reads them after training
// and on a short pulse; an older receiver has no such field.
TEST_F(DpTraining, reports_the_link_status_in_the_event_status_indicators_from_dpcd_1_2) {
  sink.dpcd[DP_SINK_COUNT] = 0x41;
  const Trained t = run(0x14, 4, DP_TRAINING_PATTERN_4);
  ASSERT_TRUE(t.eq);
  for (const u8 rev : {u8(0x12), u8(0x14), u8(0x11)}) {
    SCOPED_TRACE(int(rev));
    sink.dpcd[DP_DPCD_REV] = rev;
    u8 esi[14] = {}, status[4] = {};
    machine.run_program([&] {
      ASSERT_EQ(drm_dp_dpcd_read(&aux, 0x2002, esi, sizeof esi), 14);
      ASSERT_EQ(drm_dp_dpcd_read(&aux, DP_LANE0_1_STATUS, status, sizeof status), 4);
    });
    const Bytes mirrored(esi + 10, esi + 14);
    EXPECT_EQ(esi[0], rev >= 0x12 ? 0x41 : 0);
    EXPECT_EQ(mirrored, rev >= 0x12 ? Bytes(status, status + 4) : Bytes(4, 0));
  }
  EXPECT_EQ(sink.dpcd[0x200C], 0) << "the mirror is read, not stored";
}

TEST_F(DpTraining, fails_on_a_sink_that_never_locks_or_settings_it_cannot_take) {
  using LockFault = sim::DpSink::LockFault;
  struct Case {
    const char* what;
    LockFault fault;
    u8 max_lanes, rate;
    int lanes;
    bool cr;
    int cr_reads, eq_reads;
  } cases[] = {
      {"no clock recovery", LockFault::kClockRecovery, 4, 0x14, 4, false, kMaxReads, 0},
      {"no symbol lock", LockFault::kChannelEq, 4, 0x14, 2, true, 1, kMaxReads},
      {"lanes above the maximum", LockFault::kNone, 2, 0x14, 4, false, kMaxReads, 0},
      {"rate above the maximum", LockFault::kNone, 4, 0x1E, 1, false, kMaxReads, 0},
      {"three lanes", LockFault::kNone, 4, 0x0A, 3, false, kMaxReads, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.training.never_locks = c.fault;
    sink.dpcd[DP_MAX_LANE_COUNT] = c.max_lanes;
    read_caps();
    const Trained t = run(c.rate, c.lanes, DP_TRAINING_PATTERN_2);
    EXPECT_EQ(t.cr, c.cr);
    EXPECT_FALSE(t.eq);
    EXPECT_EQ(t.cr_reads, c.cr_reads);
    EXPECT_EQ(t.eq_reads, c.eq_reads);
    EXPECT_EQ(t.status[0] & DP_LANE_CR_DONE, c.cr ? DP_LANE_CR_DONE : 0);
    EXPECT_EQ(t.status[0] & (DP_LANE_CHANNEL_EQ_DONE | DP_LANE_SYMBOL_LOCKED), 0);
    EXPECT_EQ(t.status[2] & DP_INTERLANE_ALIGN_DONE, 0);
  }
}

}  // namespace
}  // namespace dptest
