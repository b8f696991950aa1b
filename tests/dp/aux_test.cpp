// DPCD reads and writes through the AUX channel: the wake-up read, the
// 32-try budget, which replies retry, the sleeps between tries (none after a
// time-out), short replies, and the log lines.
#include "dp_fixture.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;
using dptest::Fault;
using Sink = sim::DpSink;

TEST_F(DpTest, a_read_starts_with_a_one_byte_wake_up_read_of_the_revision) {
  sink.load(0x000, {0x12, 0x14, 0x84});
  sink.load(0x202, {0x77, 0x07, 0x01, 0x00, 0x55, 0xaa});
  u8 buf[6] = {};
  ssize_t ret = 0;
  const std::string log = on_board([&] { ret = drm_dp_dpcd_read(&aux, 0x202, buf, 6); });
  EXPECT_EQ(ret, 6);
  // The wake-up read fetches 0x12 from address 0. Comparing the whole buffer shows that this byte
  // does not end up in the caller's data.
  EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{0x77, 0x07, 0x01, 0x00, 0x55, 0xaa}));
  ASSERT_EQ(sink.trace.size(), 2u);
  EXPECT_EQ(sink.trace[0].request, Sink::kNativeRead);
  EXPECT_EQ(sink.trace[0].address, 0u);
  EXPECT_EQ(sink.trace[0].size, 1u);
  EXPECT_EQ(sink.trace[1].address, 0x202u);
  // The line is printed only because the fixture raises the console level and puts DRM_UT_DP in
  // the debug mask. The return value is padded to three columns, hence the two spaces before the
  // 6.
  EXPECT_NE(log.find("DPDDC-A: 0x00202 AUX -> (ret=  6) 77 07 01 00 55 aa\n"), std::string::npos) << log;
}

TEST_F(DpTest, a_write_has_no_wake_up_read_and_logs_the_other_arrow) {
  u8 data[2] = {0x01, 0x02};
  ssize_t ret = 0;
  const std::string log = on_board([&] { ret = drm_dp_dpcd_write(&aux, 0x111, data, 2); });
  EXPECT_EQ(ret, 2);
  ASSERT_EQ(sink.trace.size(), 1u);
  EXPECT_EQ(sink.trace[0].request, Sink::kNativeWrite);
  EXPECT_EQ(sink.dpcd[0x111], 0x01);
  EXPECT_EQ(sink.dpcd[0x112], 0x02);
  EXPECT_NE(log.find("DPDDC-A: 0x00111 AUX <- (ret=  2) 01 02\n"), std::string::npos) << log;
}

// The retry table: how many tries a fault of n transactions costs, and what
// the access answers.
TEST_F(DpTest, retry_budget_is_32_tries_and_the_first_error_is_returned) {
  // A result of 1 is the one byte written. The tries are the transactions the sink saw, the
  // successful last one included.
  struct Case {
    Fault fault;
    int count;
    ssize_t result;
    size_t tries;
  };
  // The two defer rows sit on either side of the limit: 31 faults leave the 32nd try to succeed,
  // while 32 use up the budget and the access fails. Five NACKs cost 5 + 1 = 6 tries.
  const Case cases[] = {
      {Fault::kNativeDefer, 31, 1, 32},  {Fault::kNativeDefer, 32, -EIO, 32},
      {Fault::kNativeNack, 5, 1, 6},     {Fault::kNativeNack, 32, -EIO, 32},
      {Fault::kTimeout, 32, -ETIMEDOUT, 32}, {Fault::kBusy, 32, -EBUSY, 32},
      {Fault::kShort, 32, -EPROTO, 32},
  };
  for (const Case& c : cases) {
    // All cases share one sink, so the trace has to start empty for its size to be the tries of
    // this case alone.
    sink.trace.clear();
    sink.script.clear();
    sink.add(c.fault, c.count, 0);
    u8 v = 0x5a;
    ssize_t ret = 0;
    const std::string log = on_board([&] { ret = drm_dp_dpcd_write(&aux, 0x100, &v, 1); });
    EXPECT_EQ(ret, c.result) << static_cast<int>(c.fault) << " x" << c.count;
    EXPECT_EQ(sink.trace.size(), c.tries) << static_cast<int>(c.fault) << " x" << c.count;
    if (c.result < 0)
      EXPECT_NE(log.find("DPDDC-A: Too many retries, giving up. First error: " + std::to_string(c.result) + "\n"),
                std::string::npos)
          << log;
    else
      EXPECT_EQ(count_of(log, "Too many retries"), 0);
  }
}

TEST_F(DpTest, the_first_error_wins_over_later_ones) {
  sink.add(Fault::kTimeout, 1);
  // 1 + 31 faults fill the budget exactly. The last reply is a defer, which alone would give -EIO,
  // so -ETIMEDOUT can only come from the first try.
  sink.add(Fault::kNativeDefer, 31);
  u8 v = 0;
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_write(&aux, 0x100, &v, 1); });
  EXPECT_EQ(ret, -ETIMEDOUT);
}

TEST_F(DpTest, tries_are_500_to_600_us_apart_except_after_a_time_out) {
  sink.add(Fault::kNativeDefer, 3);
  u8 v = 0;
  on_board([&] { (void)drm_dp_dpcd_write(&aux, 0x100, &v, 1); });
  // Three defers and the final success make four transactions, so three gaps are checked below.
  ASSERT_EQ(sink.trace.size(), 4u);
  for (uint64_t g : gaps_us()) {
    EXPECT_GE(g, 500u);
    EXPECT_LT(g, 700u);  // the sleep plus the cost of one transaction
  }
  // Without this the gaps would also span the first access, with its sleeps.
  sink.trace.clear();
  sink.add(Fault::kTimeout, 32);
  ssize_t ret = 0;
  const uint64_t start = machine.now_ns();
  on_board([&] { ret = drm_dp_dpcd_write(&aux, 0x100, &v, 1); });
  EXPECT_EQ(ret, -ETIMEDOUT);
  ASSERT_EQ(sink.trace.size(), 32u);
  for (uint64_t g : gaps_us()) EXPECT_LT(g, 100u);  // no retry sleep at all
  // With the usual sleep, the 31 gaps would take at least 31 x 500 us = 15.5 ms, far over this 5
  // ms bound.
  EXPECT_LT(machine.now_ns() - start, 5'000'000u);
}

TEST_F(DpTest, a_failed_wake_up_read_is_the_result_and_the_real_read_never_happens) {
  // The wake-up read has the full budget to itself, so 32 NACKs are needed to make it fail. With
  // 31 it would succeed and the read at 0x200 would follow.
  sink.add(Fault::kNativeNack, 32);
  u8 buf[4] = {};
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_read(&aux, 0x200, buf, 4); });
  EXPECT_EQ(ret, -EIO);
  for (const auto& t : sink.trace) EXPECT_EQ(t.address, 0u);
}

TEST_F(DpTest, an_error_of_the_callback_ends_the_access_after_32_tries_unchanged) {
  // The step is pushed by hand because it carries its own error code, which must come back as it
  // is instead of turning into -EIO as a NACK does.
  sink.script.push_back(Sink::Step{Fault::kError, 32, 0, -ENODEV});
  u8 v = 0;
  ssize_t ret = 0;
  on_board([&] { ret = drm_dp_dpcd_write(&aux, 0x100, &v, 1); });
  EXPECT_EQ(ret, -ENODEV);
  EXPECT_EQ(sink.trace.size(), 32u);
}

TEST_F(DpTest, sink_crc_reads_six_bytes_only_when_the_test_count_moved) {
  sink.dpcd[DP_TEST_SINK] = 0x01;
  // The count is the low four bits: 0x23 & 0x0f = 3. It differs from the 0 in the fresh aux, so
  // the first call reads the CRC and stores 3; the second finds 3 again and answers -EAGAIN.
  sink.dpcd[DP_TEST_SINK_MISC] = 0x23;  // count 3
  sink.load(DP_TEST_CRC_R_CR, {1, 2, 3, 4, 5, 6});
  u8 crc[6] = {};
  int first = 1, second = 1;
  on_board([&] {
    first = drm_dp_aux_get_crc(&aux, crc);
    second = drm_dp_aux_get_crc(&aux, crc);
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(Bytes(crc, crc + 6), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(second, -EAGAIN);
  EXPECT_EQ(aux.crc_count, 3);
}

TEST_F(DpTest, start_and_stop_of_the_sink_crc_flip_the_start_bit) {
  // Bit 5 is set beforehand to show that start and stop change bit 0 alone: 0x20 becomes 0x21 and
  // then 0x20 again.
  sink.dpcd[DP_TEST_SINK] = 0x20;
  int start = 1, stop = 1;
  on_board([&] { start = drm_dp_start_crc(&aux, reinterpret_cast<drm_crtc*>(&drm)); });
  EXPECT_EQ(start, 0);
  EXPECT_EQ(sink.dpcd[DP_TEST_SINK], 0x21);
  on_board([&] { stop = drm_dp_stop_crc(&aux); });
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(sink.dpcd[DP_TEST_SINK], 0x20);
  EXPECT_EQ(aux.crtc, nullptr);
}

}  // namespace
