// The DP AUX engine on the DCE 11.0 AUX model: request framing, channel
// arbitration, status classification, the retry policy and the receive
// time-out.
#include <gtest/gtest.h>

#include "tests/dc/ddc_aux_rig.h"

namespace ddcaux {
namespace {

using orv::aux_payload;
using orv::aux_return_code_type;
using sim::DpSink;
using Fault = sim::DpSink::Fault;

class DdcAuxEngine : public DdcAuxTest {
 protected:
  void SetUp() override {
    DdcAuxTest::SetUp();
    lines[0].eeprom.data = edid(1);  // the I2C-over-AUX requests read it
  }
  // Makes one attempt with no retry. The return value is the number of reply bytes, or -1 on
  // failure, while the reason for a failure arrives separately through r.
  int once(aux_payload* p, aux_return_code_type* r) {
    int ret = 0;
    run([&] { ret = orv::dce_aux_transfer_once(ddc, p, r); });
    return ret;
  }
  bool retries(aux_payload* p) {
    bool ok = false;
    run([&] { ok = orv::dce_aux_transfer_with_retries(ddc, p); });
    return ok;
  }
};

// A header is three bytes: command and top address bits, then the middle and low address bytes. A
// length byte follows only when there is data, so a zero-length read sends 3 bytes, a 16-byte read
// 4, and a 16-byte write 4 + 16 = 20.
TEST_F(DdcAuxEngine, native_requests_are_framed_with_header_length_and_write_data) {
  struct Case {
    bool write;
    orv::u32 length;
    orv::u32 wr_bytes;
  } cases[] = {{false, 0, 3}, {false, 16, 4}, {true, 1, 5}, {true, 16, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    model.aux[0].requests.clear();
    orv::u8 data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    orv::u8 reply = 0xFF;
    aux_payload p = {.write = c.write, .address = 0x12345, .length = c.length, .data = data, .reply = &reply};
    aux_return_code_type r = orv::AUX_RET_ERROR_UNKNOWN;
    once(&p, &r);
    EXPECT_EQ(r, orv::AUX_RET_SUCCESS);
    EXPECT_EQ(reply, 0);
    ASSERT_EQ(model.aux[0].requests.size(), 1u);
    const auto& q = model.aux[0].requests[0];
    EXPECT_EQ(q.write_bytes, c.wr_bytes);
    // The high nibble is the native command, 8 for write and 9 for read, and the low nibble
    // carries address bits 16 to 19. For 0x12345 a read therefore starts with 0x91 and a write
    // with 0x81.
    EXPECT_EQ(q.bytes[0], (c.write ? 0x80 : 0x90) | 0x1);
    EXPECT_EQ(q.bytes[1], 0x23);
    EXPECT_EQ(q.bytes[2], 0x45);
    // The length goes out as length minus one, so 16 bytes is sent as 15. A zero length has no
    // encoding, which is why the byte is absent in that case.
    if (c.length) EXPECT_EQ(q.bytes[3], c.length - 1);
    if (c.write) {
      EXPECT_EQ(std::vector<orv::u8>(q.bytes.begin() + 4, q.bytes.end()), std::vector<orv::u8>(data, data + c.length));
      // Checks the far end of the write as well as the request: with 16 bytes the last one must
      // land at 0x12345 + 15 = 0x12354.
      EXPECT_EQ(sink.dpcd[0x12345 + c.length - 1], data[c.length - 1]);
    }
  }
}

TEST_F(DdcAuxEngine, native_read_returns_the_sink_bytes_and_releases_the_channel) {
  sink.load(0x100, {0xA1, 0xB2, 0xC3, 0xD4});
  orv::u8 data[4] = {};
  orv::u8 reply = 0xFF;
  aux_payload p = {.address = 0x100, .length = 4, .data = data, .reply = &reply};
  aux_return_code_type r = orv::AUX_RET_ERROR_UNKNOWN;
  EXPECT_EQ(once(&p, &r), 4);
  EXPECT_EQ(r, orv::AUX_RET_SUCCESS);
  EXPECT_EQ(data[0], 0xA1);
  EXPECT_EQ(data[3], 0xD4);
  // Ownership of the channel, the engine's ddc pointer and the opened pin must all be given back,
  // or the next user of the pair could not acquire it. The enable bit is different: it stays set
  // after the release.
  EXPECT_FALSE(model.aux[0].sw_owned);
  EXPECT_EQ(engines[0].ddc, nullptr);
  EXPECT_EQ(ddc->ddc_pin->pin_data->pin, nullptr);  // the pair was closed again
  EXPECT_TRUE(peek(ra::aux_reg(0, 0)) & ra::AUX_EN_MASK);
  // A single byte is data too.
  orv::u8 one = 0;
  p = {.address = 0x103, .length = 1, .data = &one, .reply = &reply};
  EXPECT_EQ(once(&p, &r), 1);
  EXPECT_EQ(one, 0xD4);
}

// Covers three ways the lookup from a pair to its engine can come up empty. The single transfer
// must report an acquire error, the retrying one must return false, and neither may put a request
// on the channel.
TEST_F(DdcAuxEngine, no_engine_for_the_pair_fails_to_acquire) {
  struct Case {
    const char* name;
    std::function<orv::ddc_service*()> service;
  } cases[] = {
      {"no pool", [&] {
         dc->res_pool = nullptr;
         return ddc;
       }},
      {"vga line has no channel", [&] { return make_service(6, &link); }},
      {"no engine in the pool", [&] {
         pool.engines[0] = nullptr;
         return ddc;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service is obtained inside the loop because the lambdas change the shared pool. Calling
    // them while building the table would apply all the breakages at once.
    orv::ddc_service* s = c.service();
    ASSERT_NE(s, nullptr);
    orv::u8 data[1] = {};
    aux_payload p = {.address = 0, .length = 1, .data = data};
    // The result and the retry flag start at their success values, so the expected failures can
    // only come from the calls themselves.
    aux_return_code_type r = orv::AUX_RET_SUCCESS;
    int ret = 0;
    bool ok = true;
    run([&] {
      ret = orv::dce_aux_transfer_once(s, &p, &r);
      ok = orv::dce_aux_transfer_with_retries(s, &p);
    });
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(r, orv::AUX_RET_ERROR_ENGINE_ACQUIRE);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(model.aux[0].requests.empty());
    // Only the vga case builds its own service, which has to be destroyed here; the fixture's ddc
    // is left alone. The pool and engine pointers are then put back so that the next case starts
    // from an intact setup.
    if (s != ddc) run([&] { orv::dal_ddc_service_destroy(&s); });
    dc->res_pool = &pool;
    pool.engines[0] = &engines[0];
  }
}

TEST_F(DdcAuxEngine, dmcu_owned_channel_fails_without_opening_the_pins) {
  model.aux[0].dmcu_owns = true;
  orv::u8 data[1] = {};
  aux_payload p = {.address = 0, .length = 1, .data = data};
  aux_return_code_type r = orv::AUX_RET_SUCCESS;
  // Drops the writes recorded during setup, so an empty list afterwards proves that the refused
  // transfer wrote no register.
  cgs.writes.clear();
  EXPECT_EQ(once(&p, &r), -1);
  EXPECT_EQ(r, orv::AUX_RET_ERROR_ENGINE_ACQUIRE);
  EXPECT_TRUE(model.aux[0].requests.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

// Each row raises one condition and expects its own result code. A missing sink, a transfer that
// never completes and a scripted time-out all map to the same time-out code. Every failure must
// return -1 and still release the channel.
TEST_F(DdcAuxEngine, status_is_classified_hpd_then_timeout_then_errors) {
  struct Case {
    const char* name;
    bool hpd, sink, never_done;
    Fault fault;
    aux_return_code_type want;
  } cases[] = {
      {"hpd lost", false, true, false, Fault::kNone, orv::AUX_RET_ERROR_HPD_DISCON},
      {"no sink", true, false, false, Fault::kNone, orv::AUX_RET_ERROR_TIMEOUT},
      {"no done", true, true, true, Fault::kNone, orv::AUX_RET_ERROR_TIMEOUT},
      {"sink timeout", true, true, false, Fault::kTimeout, orv::AUX_RET_ERROR_TIMEOUT},
      {"receive error", true, true, false, Fault::kBusy, orv::AUX_RET_ERROR_INVALID_REPLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.aux[0].hpd = c.hpd;
    model.aux[0].sink = c.sink ? &sink : nullptr;
    model.aux[0].never_done = c.never_done;
    // Removes steps left over from an earlier row, which would otherwise be played into this one.
    sink.script.clear();
    if (c.fault != Fault::kNone) sink.add(c.fault);
    orv::u8 data[2] = {};
    aux_payload p = {.address = 0, .length = 2, .data = data};
    aux_return_code_type r = orv::AUX_RET_SUCCESS;
    EXPECT_EQ(once(&p, &r), -1);
    EXPECT_EQ(r, c.want);
    EXPECT_FALSE(model.aux[0].sw_owned);
  }
}

// The sink answers with 2 + 3 = 5 bytes for a 2-byte buffer. Copying them would overrun the
// buffer, so nothing is copied, yet the attempt reports success and returns 5. Callers must
// therefore compare the count with the requested length, as the retry loop does.
TEST_F(DdcAuxEngine, oversized_reply_leaves_data_untouched_but_counts_and_is_retried) {
  sink.load(0, {1, 2});
  model.aux[0].extra_reply_bytes = 3;
  orv::u8 data[2] = {0x55, 0x55};
  orv::u8 reply = 0xFF;
  aux_payload p = {.address = 0, .length = 2, .data = data, .reply = &reply};
  aux_return_code_type r = orv::AUX_RET_ERROR_UNKNOWN;
  EXPECT_EQ(once(&p, &r), 5);
  EXPECT_EQ(r, orv::AUX_RET_SUCCESS);
  EXPECT_EQ(data[0], 0x55);
  EXPECT_EQ(data[1], 0x55);
  // A read that did not get its length is retried until the ACK retries run out.
  sink.trace.clear();
  EXPECT_FALSE(retries(&p));
  EXPECT_EQ(sink.trace.size(), 7u);
}

// 17 is the first length over the limit; the framing test covers 16 as the largest accepted one.
// The refusal happens before anything reaches the channel.
TEST_F(DdcAuxEngine, requests_longer_than_sixteen_bytes_are_refused) {
  orv::u8 data[17] = {};
  aux_payload p = {.write = true, .address = 0, .length = 17, .data = data};
  aux_return_code_type r = orv::AUX_RET_SUCCESS;
  EXPECT_EQ(once(&p, &r), -1);
  EXPECT_EQ(r, orv::AUX_RET_ERROR_INVALID_OPERATION);
  EXPECT_TRUE(model.aux[0].requests.empty());
}

// One row of the retry table. The script holds the faults the sink plays in order, where a step's
// second value is its repeat count; once it is used up the sink acknowledges. The attempts field
// is the exact number of requests the sink must see.
struct RetryCase {
  const char* name;
  std::vector<DpSink::Step> script;
  bool i2c;
  orv::u32 defer_delay;
  bool ok;
  size_t attempts;
};

// Time-outs have their own budget of three attempts until a defer is seen, after which they draw
// on the seven-attempt defer budget. One defer and three time-outs thus still succeed on attempt
// 5, while one defer and six time-outs fail at 7. In the reset row, two time-outs, an I2C nack and
// two more time-outs are survived because the nack restarts the time-out count, giving success on
// attempt 6.
TEST_F(DdcAuxEngine, retry_policy_follows_each_reply_and_result) {
  using S = DpSink::Step;
  const RetryCase cases[] = {
      {"ack", {}, false, 0, true, 1},
      {"defer then ack", {S{Fault::kNativeDefer}}, false, 0, true, 2},
      {"seven defers use up the attempts", {S{Fault::kNativeDefer, 7}}, false, 0, false, 7},
      {"native nack fails at once", {S{Fault::kNativeNack}}, false, 0, false, 1},
      {"invalid reply code fails at once", {S{Fault::kInvalidNative}}, false, 0, false, 1},
      {"two time-outs are retried", {S{Fault::kTimeout, 2}}, false, 0, true, 3},
      {"third time-out fails", {S{Fault::kTimeout, 3}}, false, 0, false, 3},
      {"handled reply resets the time-outs", {S{Fault::kTimeout, 2}, S{Fault::kI2cNack}, S{Fault::kTimeout, 2}}, true,
       0, true, 6},
      {"time-out after a defer counts as a defer", {S{Fault::kNativeDefer}, S{Fault::kTimeout, 3}}, false, 0, true,
       5},
      {"defers and time-outs share the defer budget", {S{Fault::kNativeDefer}, S{Fault::kTimeout, 6}}, false, 0,
       false, 7},
      {"second invalid reply fails", {S{Fault::kBusy, 2}}, false, 0, false, 2},
      {"first invalid reply is retried", {S{Fault::kBusy}}, false, 0, true, 2},
      {"i2c defer then ack", {S{Fault::kI2cDefer}}, true, 0, true, 2},
      {"short read is retried", {S{Fault::kShort, 1, 1}}, false, 0, true, 2},
      {"long defer delays alone do not end the transfer", {S{Fault::kNativeDefer, 2}}, false, 30, true, 3},
      {"i2c nack retried", {S{Fault::kI2cNack, 2}}, true, 0, true, 3},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    sink.script.assign(c.script.begin(), c.script.end());
    sink.trace.clear();
    orv::u8 data[2] = {};
    // I2C rows read address 0x50, where the EDID from SetUp answers; native rows read from DPCD
    // address 0.
    aux_payload p = {.i2c_over_aux = c.i2c, .address = c.i2c ? 0x50u : 0u, .length = 2, .data = data,
                     .defer_delay = c.defer_delay};
    EXPECT_EQ(retries(&p), c.ok);
    EXPECT_EQ(sink.trace.size(), c.attempts);
    EXPECT_EQ(p.reply, nullptr);  // the call's own reply byte is never left behind
  }
}

TEST_F(DdcAuxEngine, defer_waits_sleep_the_payload_delay) {
  // Up to 1 ms the wait is busy, from 2 ms on the thread sleeps.
  struct Case {
    orv::u32 delay;
    orv::u64 min_us, max_us;
  } cases[] = {{0, 0, 3000}, {1, 1000, 4000}, {8, 8000, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    sink.script.clear();
    // One defer followed by an acknowledge means exactly one wait falls inside the measured span.
    sink.add(Fault::kNativeDefer);
    orv::u8 data[1] = {};
    aux_payload p = {.address = 0, .length = 1, .data = data, .defer_delay = c.delay};
    orv::u64 t0 = 0, t1 = 0;
    bool ok = false;
    run([&] {
      // The clock is read inside run(), so the cost of entering and leaving it is not counted as
      // waiting.
      t0 = now_us();
      ok = orv::dce_aux_transfer_with_retries(ddc, &p);
      t1 = now_us();
    });
    EXPECT_TRUE(ok);
    EXPECT_GE(t1 - t0, c.min_us);
    EXPECT_LT(t1 - t0, c.max_us);
  }
}

// The time-out is length times a unit of 8, 16, 32 or 64, picked by multiplier 0 to 3, with length
// at most 127. The smallest fitting unit is used and the length rounds up: 1016 is 127 * 8, but
// 1017 needs unit 16 and becomes 64 * 16 = 1024. 20000 is out of range and clamps to length 127
// with multiplier 3.
TEST_F(DdcAuxEngine, receive_timeout_programs_length_and_multiplier_and_returns_the_previous) {
  aux_regs[0].AUX_DPHY_RX_CONTROL1 = ra::aux_reg(0, ra::AUX_DPHY_RX_CONTROL1);
  struct Case {
    // The prev column is what the preceding row really programmed, not what it asked for, so the
    // rows depend on their order. After 1017 the next call returns 1024.
    orv::u32 t, len, mul, prev;
  } cases[] = {
      {0, 69, 0, 552},      {8, 1, 0, 552},     {1016, 127, 0, 8},     {1017, 64, 1, 1016},
      {2032, 127, 1, 1024}, {2033, 64, 2, 2032}, {4064, 127, 2, 2048}, {4065, 64, 3, 4064},
      {20000, 127, 3, 4096},
  };
  // Seeds length 69 with multiplier 0, which the first row reads back as 69 * 8 = 552. The top bit
  // lies outside both fields and shows whether the update preserves its neighbours.
  poke(ra::aux_reg(0, ra::AUX_DPHY_RX_CONTROL1), 69 | (0u << 8) | 0x80000000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    orv::u32 prev = 0;
    run([&] { prev = orv::dce_aux_set_receive_timeout(ddc, c.t); });
    const orv::u32 v = peek(ra::aux_reg(0, ra::AUX_DPHY_RX_CONTROL1));
    EXPECT_EQ(field(v, ra::AUX_RX_TIMEOUT_LEN_MASK), c.len);
    EXPECT_EQ(field(v, ra::AUX_RX_TIMEOUT_LEN_MUL_MASK), c.mul);
    EXPECT_TRUE(v & 0x80000000u);  // other bits kept
    EXPECT_EQ(prev, c.prev);
    EXPECT_EQ(engines[0].polling_timeout_period, 6 * c.t);
  }
}

// With no reset register address the block is enabled by a single write. With one, reset is raised
// together with enable and then dropped while enable stays set, giving two writes in that order.
TEST_F(DdcAuxEngine, enabling_with_the_reset_handshake_pulses_reset) {
  struct Case {
    orv::u32 reset_mask;
    std::vector<orv::u32> writes;
  } cases[] = {{0, {ra::AUX_EN_MASK}},
               {ra::aux_reg(0, ra::AUX_RESET_MASK), {ra::AUX_EN_MASK | ra::AUX_RESET_MASK_BIT, ra::AUX_EN_MASK}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset_mask);
    aux_regs[0].AUX_RESET_MASK = c.reset_mask;
    // Clears the enable bit left by the previous case; a block that is already enabled would skip
    // the sequence under test.
    poke(ra::aux_reg(0, 0), 0);
    cgs.writes.clear();
    orv::u8 data[1] = {};
    aux_payload p = {.address = 0, .length = 1, .data = data};
    aux_return_code_type r = orv::AUX_RET_ERROR_UNKNOWN;
    once(&p, &r);
    EXPECT_EQ(r, orv::AUX_RET_SUCCESS);
    EXPECT_EQ(writes_to(ra::aux_reg(0, 0)), c.writes);
    // An enabled block is not enabled again.
    cgs.writes.clear();
    once(&p, &r);
    EXPECT_TRUE(writes_to(ra::aux_reg(0, 0)).empty());
  }
}

TEST_F(DdcAuxEngine, configure_timeout_needs_the_extended_timeout_slot) {
  aux_regs[0].AUX_DPHY_RX_CONTROL1 = ra::aux_reg(0, ra::AUX_DPHY_RX_CONTROL1);
  bool ok = true;
  run([&] { ok = orv::dc_link_aux_try_to_configure_timeout(ddc, 400); });
  EXPECT_FALSE(ok);
  // For this endpoint type the call reports success without touching the engine, so the polling
  // period keeps its constructed value.
  link.ep_type = orv::DISPLAY_ENDPOINT_USB4_DPIA;
  run([&] { ok = orv::dc_link_aux_try_to_configure_timeout(ddc, 400); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(engines[0].polling_timeout_period, orv::DCE_AUX_POLLING_TIMEOUT_PERIOD);
  link.ep_type = orv::DISPLAY_ENDPOINT_PHY;
  // Rebuilding the engine with the last argument true makes the time-out call available, and the
  // same request that failed above now succeeds.
  orv::dce110_aux_engine_construct(&engines[0], &ctx, 0, orv::DCE_AUX_POLLING_TIMEOUT_PERIOD, &aux_regs[0],
                                   &orv::dce110_aux_mask, &orv::dce110_aux_shift, true);
  run([&] { ok = orv::dc_link_aux_try_to_configure_timeout(ddc, 400); });
  // The function table is global and outlives this test, so the slot is emptied again to keep
  // later tests from finding it filled.
  orv::dce_aux_engine_funcs.set_receive_timeout = nullptr;
  EXPECT_TRUE(ok);
  // A request of 400 gives a polling period of 6 * 400 = 2400 and a length field of 400 / 8 = 50.
  EXPECT_EQ(engines[0].polling_timeout_period, 2400u);
  EXPECT_EQ(field(peek(ra::aux_reg(0, ra::AUX_DPHY_RX_CONTROL1)), ra::AUX_RX_TIMEOUT_LEN_MASK), 50u);
}

}  // namespace
}  // namespace ddcaux
