// I2C over AUX through the channel's adapter: EDID reads from the EEPROM at
// 0x50, every reply code, partial replies and write-status updates, the retry
// budget with its DEFER allowance, the transfer-size clamp and the closing
// address-only message.
#include "dp_fixture.h"
#include "sim/fixtures/edid.h"

namespace {

using namespace orv;
using dptest::Bytes;
using dptest::count_of;
using dptest::DpTest;
using dptest::Fault;
using Sink = sim::DpSink;

struct I2cOverAux : DpTest {
  sim::EdidEeprom eeprom;
  void SetUp() override {
    DpTest::SetUp();
    eeprom.data = sim::fixtures::edid_dp_tiled_monitor();
    sink.attach_i2c(0x50, &eeprom.data_slave);
    sink.attach_i2c(0x30, &eeprom.segment_slave);
    add_adapter();
    dp_aux_i2c_transfer_size = 16;
  }
  // Reads n EDID bytes from offset 0; the transfer's result.
  int read_edid(u8* buf, u16 n) {
    int ret = 0;
    last_log = on_board([&] {
      u8 start = 0;
      i2c_msg msgs[2] = {{0x50, 0, 1, &start}, {0x50, I2C_M_RD, n, buf}};
      ret = i2c_transfer(&aux.ddc, msgs, 2);
    });
    return ret;
  }
  std::vector<size_t> data_sizes(uint8_t request) const {
    std::vector<size_t> s;
    for (const auto& t : sink.trace)
      if ((t.request & ~Sink::kI2cMot) == request && t.size) s.push_back(t.size);
    return s;
  }
  std::string last_log;
};

TEST_F(I2cOverAux, reads_the_edid_in_16_byte_chunks_and_closes_the_transaction) {
  u8 buf[128] = {};
  ASSERT_EQ(read_edid(buf, 128), 2);
  EXPECT_EQ(Bytes(buf, buf + 128), Bytes(eeprom.data.begin(), eeprom.data.begin() + 128));
  ASSERT_GE(sink.trace.size(), 4u);
  // Address-only write, the offset byte, address-only read, 8 reads of 16.
  EXPECT_EQ(sink.trace[0].request, Sink::kI2cWrite | Sink::kI2cMot);
  EXPECT_EQ(sink.trace[0].size, 0u);
  EXPECT_EQ(sink.trace[1].request, Sink::kI2cWrite | Sink::kI2cMot);
  EXPECT_EQ(sink.trace[1].size, 1u);
  EXPECT_EQ(sink.trace[2].request, Sink::kI2cRead | Sink::kI2cMot);
  EXPECT_EQ(sink.trace[2].size, 0u);
  EXPECT_EQ(data_sizes(Sink::kI2cRead), std::vector<size_t>(8, 16));
  // The last transaction is address-only without the middle-of-transaction flag.
  EXPECT_EQ(sink.trace.back().request, Sink::kI2cRead);
  EXPECT_EQ(sink.trace.back().size, 0u);
  EXPECT_EQ(sink.trace.size(), 3u + 8u + 1u);
}

// Blocks 2 and 3 go segment write, offset write, read, each with the
// middle-of-transaction flag: the address changes are repeated starts, so the
// segment pointer holds for the read, and the closing stop drops it to 0.
TEST_F(I2cOverAux, every_block_of_a_four_block_edid_comes_through_the_segment_pointer) {
  eeprom.data = sim::fixtures::edid_four_blocks();
  ASSERT_EQ(eeprom.data.size(), 4u * 128);
  for (unsigned block = 0; block < 4; ++block) {
    u8 buf[128] = {};
    int ret = -1;
    on_board([&] { ret = drm_edid_probe_ddc_block(&aux.ddc, buf, block, 128); });
    EXPECT_EQ(ret, 0) << block;
    EXPECT_EQ(Bytes(buf, buf + 128), Bytes(eeprom.data.begin() + block * 128, eeprom.data.begin() + block * 128 + 128))
        << "block " << block;
    EXPECT_EQ(eeprom.segment, 0) << "after block " << block;
  }
  // Block 0 read after block 3 is block 0 again: the stop reset the segment.
  u8 buf[128] = {};
  on_board([&] { EXPECT_EQ(drm_edid_probe_ddc_block(&aux.ddc, buf, 0, 128), 0); });
  EXPECT_EQ(Bytes(buf, buf + 128), Bytes(eeprom.data.begin(), eeprom.data.begin() + 128));
}

// A refused address ends the transaction with a stop: a segment pointer
// written before it does not reach the next transfer.
TEST_F(I2cOverAux, a_refused_address_after_the_segment_pointer_drops_the_segment) {
  eeprom.data = sim::fixtures::edid_four_blocks();
  u8 segment = 1, start = 0, buf[16] = {};
  int ret = 0;
  on_board([&] {
    i2c_msg refused[2] = {{0x30, 0, 1, &segment}, {0x51, 0, 1, &start}};
    ret = i2c_transfer(&aux.ddc, refused, 2);
  });
  EXPECT_EQ(ret, -EREMOTEIO);
  EXPECT_EQ(eeprom.segment, 0);
  ASSERT_EQ(read_edid(buf, 16), 2);
  EXPECT_EQ(Bytes(buf, buf + 16), Bytes(eeprom.data.begin(), eeprom.data.begin() + 16));
}

TEST_F(I2cOverAux, a_sink_answering_4_bytes_gets_4_byte_chunks_for_the_rest_of_the_message) {
  sink.i2c_read_limit = 4;
  u8 buf[48] = {};
  ASSERT_EQ(read_edid(buf, 48), 2);
  EXPECT_EQ(Bytes(buf, buf + 48), Bytes(eeprom.data.begin(), eeprom.data.begin() + 48));
  EXPECT_EQ(count_of(last_log, "DPDDC-A: Partial I2C reply: requested 16 bytes got 4 bytes\n"), 1) << last_log;
  EXPECT_EQ(count_of(last_log, "Partial I2C reply"), 1);
  // The first chunk drains as 16, 12, 8, 4; every later chunk asks for 4.
  EXPECT_EQ(data_sizes(Sink::kI2cRead), (std::vector<size_t>{16, 12, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
}

TEST_F(I2cOverAux, a_write_taken_in_part_goes_on_as_a_write_status_update) {
  sim::ScriptedSlave slave;
  sink.attach_i2c(0x37, &slave);
  sink.i2c_write_limit = 2;
  u8 data[4] = {1, 2, 3, 4};
  int ret = 0;
  on_board([&] {
    i2c_msg msg = {0x37, 0, 4, data};
    ret = i2c_transfer(&aux.ddc, &msg, 1);
  });
  EXPECT_EQ(ret, 1);
  EXPECT_EQ(slave.written, (Bytes{1, 2, 3, 4}));
  std::vector<uint8_t> requests;
  for (const auto& t : sink.trace)
    if (t.size) requests.push_back(t.request);
  EXPECT_EQ(requests, (std::vector<uint8_t>{0x4, 0x6}));  // 0x6: status update with the flag kept
  // With the stop flag the request has no middle-of-transaction flag: 0x2.
  sink.trace.clear();
  on_board([&] {
    i2c_msg msg = {0x37, I2C_M_STOP, 4, data};
    ret = i2c_transfer(&aux.ddc, &msg, 1);
  });
  requests.clear();
  for (const auto& t : sink.trace)
    if (t.size) requests.push_back(t.request);
  EXPECT_EQ(requests, (std::vector<uint8_t>{0x0, 0x2}));
}

// Every reply code on the first (address-only) message of a one-byte read.
TEST_F(I2cOverAux, reply_codes_table) {
  struct Case {
    Fault fault;
    int repeat;
    int error;
    int result;
    const char* line;
    u32 nacks, defers;
  };
  const Case cases[] = {
      {Fault::kNativeDefer, 3, 0, 2, "DPDDC-A: native defer\n", 0, 0},
      {Fault::kNativeNack, 1, 0, -EREMOTEIO, "DPDDC-A: native nack (result=0, size=0)\n", 0, 0},
      {Fault::kInvalidNative, 1, 0, -EREMOTEIO, "[drm] *ERROR* DPDDC-A: invalid native reply 0x03\n", 0, 0},
      {Fault::kI2cNack, 1, 0, -EREMOTEIO, "DPDDC-A: I2C nack (result=0, size=0)\n", 1, 0},
      {Fault::kI2cDefer, 2, 0, 2, "DPDDC-A: I2C defer\n", 0, 2},
      {Fault::kInvalidI2c, 1, 0, -EREMOTEIO, "[drm] *ERROR* DPDDC-A: invalid I2C reply 0x0c\n", 0, 0},
      {Fault::kTimeout, 1, 0, -ETIMEDOUT, "DPDDC-A: transaction timed out\n", 0, 0},
      {Fault::kBusy, 6, 0, 2, nullptr, 0, 0},
      {Fault::kBusy, 7, 0, -EREMOTEIO, "DPDDC-A: Too many retries, giving up\n", 0, 0},
      {Fault::kError, 1, -ENODEV, -ENODEV, "DPDDC-A: transaction failed: -19\n", 0, 0},
  };
  for (const Case& c : cases) {
    sink.trace.clear();
    sink.script.clear();
    sink.script.push_back(Sink::Step{c.fault, c.repeat, 0, c.error});
    aux.i2c_nack_count = aux.i2c_defer_count = 0;
    u8 b[1] = {};
    const int ret = read_edid(b, 1);
    SCOPED_TRACE(static_cast<int>(c.fault));
    EXPECT_EQ(ret, c.result);
    if (c.line) EXPECT_NE(last_log.find(c.line), std::string::npos) << last_log;
    EXPECT_EQ(aux.i2c_nack_count, c.nacks);
    EXPECT_EQ(aux.i2c_defer_count, c.defers);
    // Closed in every case, also after an error.
    EXPECT_EQ(sink.trace.back().size, 0u);
    EXPECT_FALSE(sink.trace.back().request & Sink::kI2cMot);
  }
}

TEST_F(I2cOverAux, seven_i2c_defers_raise_an_address_only_budget_from_7_to_14) {
  for (int defers : {13, 14}) {
    sink.trace.clear();
    sink.script.clear();
    sink.add(Fault::kI2cDefer, defers);
    u8 b[1] = {};
    const int ret = read_edid(b, 1);
    EXPECT_EQ(ret, defers == 13 ? 2 : -EREMOTEIO) << defers;
  }
  // 14 tries of the first message, then the closing message.
  EXPECT_EQ(sink.trace.size(), 15u);
}

TEST_F(I2cOverAux, a_16_byte_message_gets_22_tries) {
  for (int defers : {21, 22}) {
    sink.trace.clear();
    sink.script.clear();
    // The address-only write, the offset and the address-only read pass.
    sink.add(Fault::kNone, 3);
    sink.add(Fault::kNativeDefer, defers);
    u8 buf[16] = {};
    EXPECT_EQ(read_edid(buf, 16), defers == 21 ? 2 : -EREMOTEIO) << defers;
  }
  EXPECT_EQ(data_sizes(Sink::kI2cRead).size(), 22u);
}

TEST_F(I2cOverAux, transfer_size_is_clamped_and_stored_back) {
  struct Case {
    int set, used;
  };
  for (Case c : {Case{0, 1}, Case{40, 16}, Case{-3, 1}, Case{8, 8}}) {
    sink.trace.clear();
    dp_aux_i2c_transfer_size = c.set;
    u8 buf[16] = {};
    ASSERT_EQ(read_edid(buf, 16), 2);
    EXPECT_EQ(dp_aux_i2c_transfer_size, c.used);
    EXPECT_EQ(data_sizes(Sink::kI2cRead), std::vector<size_t>(16 / c.used, c.used)) << c.set;
    EXPECT_EQ(Bytes(buf, buf + 16), Bytes(eeprom.data.begin(), eeprom.data.begin() + 16));
  }
}

TEST_F(I2cOverAux, an_empty_transfer_sends_only_the_closing_message) {
  int ret = 1;
  on_board([&] { ret = drm_dp_i2c_xfer(&aux.ddc, nullptr, 0); });
  EXPECT_EQ(ret, 0);
  ASSERT_EQ(sink.trace.size(), 1u);
  EXPECT_EQ(sink.trace[0].size, 0u);
  EXPECT_FALSE(sink.trace[0].request & Sink::kI2cMot);
}

TEST_F(I2cOverAux, an_absent_device_is_an_i2c_nack) {
  u8 b = 0;
  int ret = 0;
  on_board([&] {
    i2c_msg msg = {0x42, I2C_M_RD, 1, &b};
    ret = i2c_transfer(&aux.ddc, &msg, 1);
  });
  EXPECT_EQ(ret, -EREMOTEIO);
  EXPECT_EQ(aux.i2c_nack_count, 2u);  // the address-only start, and the closing message
  EXPECT_EQ(i2c_get_functionality(&aux.ddc), 0x0FFF800Bu);
  EXPECT_STREQ(aux.ddc.name, "DPDDC-A");
}

}  // namespace
