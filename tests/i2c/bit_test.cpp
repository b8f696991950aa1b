// Bit-banged transfers over the bus model: EDID reads with the segment
// pointer, NAK retries, block lengths, clock stretching and its time-out,
// 10-bit addresses, and bus recovery.
#include <vector>

#include "fixture.h"

namespace {

using i2ctest::Bus;
using i2ctest::count_of;
using namespace orv;
using Ev = sim::I2cBus::Event;

// The i / 128 term keeps the blocks distinct. Without it the pattern repeats every 256 bytes and
// block 2 would equal block 0; with it, block 2 starts with 2 (1792 + 2, cut to a byte) where
// block 0 starts with 0.
std::vector<uint8_t> edid_blocks(int n) {
  std::vector<uint8_t> d(n * 128);
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 7 + i / 128);
  return d;
}

TEST_F(Bus, reads_edid_blocks_through_the_segment_pointer) {
  sim::EdidEeprom eeprom;
  eeprom.data = edid_blocks(4);
  bus.attach(0x30, &eeprom.segment_slave);
  bus.attach(0x50, &eeprom.data_slave);
  add_bus();
  for (int block : {0, 1, 2, 3}) {
    run([&] {
      // A segment spans two 128-byte blocks, so block 3 is segment 1 at offset 128.
      u8 segment = static_cast<u8>(block / 2), start = static_cast<u8>((block % 2) * 128);
      u8 buf[128] = {};
      i2c_msg msgs[3] = {{0x30, 0, 1, &segment}, {0x50, 0, 1, &start}, {0x50, I2C_M_RD, 128, buf}};
      const int skip = segment ? 0 : 1;  // the segment pointer only for blocks 2 and up
      // A transfer returns the number of messages completed: two for blocks 0 and 1, three once
      // the segment write is included.
      ASSERT_EQ(i2c_transfer(&adap, msgs + skip, 3 - skip), 3 - skip);
      EXPECT_EQ(std::vector<uint8_t>(buf, buf + 128),
                std::vector<uint8_t>(eeprom.data.begin() + block * 128, eeprom.data.begin() + block * 128 + 128))
          << block;
    });
  }
  EXPECT_EQ(eeprom.segment, 0);  // reset by the stop
  // The last byte of each read is not acknowledged.
  EXPECT_FALSE(bus.trace[bus.trace.size() - 2].ack);
  // Counting from the end, the trace holds the stop, the last byte read and the byte before it.
  // Only that last byte is refused, which tells the slave to let go of SDA.
  EXPECT_TRUE(bus.trace[bus.trace.size() - 3].ack);
  EXPECT_TRUE(bus.master_released());
}

TEST_F(Bus, an_absent_device_is_tried_four_times_then_gives_enxio) {
  add_bus();
  run([&] {
    u8 b = 0;
    i2c_msg msg = {0x37, 0, 1, &b};
    EXPECT_EQ(i2c_transfer(&adap, &msg, 1), -ENXIO);
  });
  // One first try plus the adapter's three retries makes four, each with its own start and address
  // byte.
  EXPECT_EQ(bus.count(Ev::kAddress), 4);
  EXPECT_EQ(bus.count(Ev::kStart), 4);
  EXPECT_EQ(bus.count(Ev::kStop), 4);  // three between the tries and the final one
  EXPECT_TRUE(bus.master_released());
}

TEST_F(Bus, a_nak_on_a_data_byte_bails_out_with_eio) {
  sim::ScriptedSlave slave;
  // Positions count from zero, so the second data byte is the one refused.
  slave.nak_write_at = {1};
  bus.attach(0x22, &slave);
  add_bus();
  run([&] {
    u8 data[3] = {1, 2, 3};
    i2c_msg msg = {0x22, 0, 3, data};
    EXPECT_EQ(i2c_transfer(&adap, &msg, 1), -EIO);
    i2c_msg ignore = {0x22, I2C_M_IGNORE_NAK, 3, data};
    EXPECT_EQ(i2c_transfer(&adap, &ignore, 1), 1);
  });
  // The refused byte is recorded too: the first transfer leaves 1, 2 and stops, while the one
  // ignoring NAKs goes on to send all three.
  EXPECT_EQ(slave.written, (std::vector<uint8_t>{1, 2, 1, 2, 3}));
  EXPECT_EQ(count_of(board(), "sendbytes: NAK bailout.\n"), 1);
}

TEST_F(Bus, block_length_from_the_first_byte) {
  struct Case {
    uint8_t length;
    int result;
  };
  // Valid lengths run from 1 to 32, so the cases take both ends, one value between them and the
  // nearest refused value on each side.
  for (Case c : {Case{0, -EPROTO}, Case{33, -EPROTO}, Case{5, 1}, Case{32, 1}, Case{1, 1}}) {
    sim::ScriptedSlave slave;
    slave.reads = {c.length};
    for (int i = 0; i < c.length && c.length <= 32; ++i) slave.reads.push_back(static_cast<uint8_t>(0x40 + i));
    bus.attach(0x21, &slave);
    // The fixture's adapter is registered on the first pass only; after that its algo is set.
    if (!adap.algo) add_bus();
    run([&] {
      // Large enough for the length byte and the 32 data bytes of the longest block.
      u8 buf[34] = {};
      i2c_msg msg = {0x21, I2C_M_RD | I2C_M_RECV_LEN, 1, buf};
      EXPECT_EQ(i2c_transfer(&adap, &msg, 1), c.result) << int(c.length);
      if (c.result == 1) {
        // The driver grows len from 1 to cover the block. For length 5 it becomes 6, and buf[5]
        // holds the last data byte, 0x44.
        EXPECT_EQ(msg.len, 1 + c.length);
        EXPECT_EQ(buf[c.length], 0x40 + c.length - 1);
      }
    });
    // A refused length is answered with a NAK.
    const sim::I2cBus::Record& last = bus.trace[bus.trace.size() - 2];
    EXPECT_EQ(last.event, Ev::kRead);
    EXPECT_FALSE(last.ack) << int(c.length);
    // Emptied so that the next case finds its own records at the end of the trace.
    bus.trace.clear();
  }
  EXPECT_EQ(count_of(board(), "readbytes: invalid block length (33)\n"), 1);
  EXPECT_EQ(count_of(board(), "readbytes: invalid block length (0)\n"), 1);
}

TEST_F(Bus, a_stretched_clock_is_waited_for) {
  sim::ScriptedSlave slave;
  slave.reads = {0xA5, 0x5A};
  // The time-out limits each wait for SCL, not the whole transfer: three clocks already take 120
  // ms, yet the read succeeds.
  slave.stretch_ns = 40'000'000;  // 40 ms per clock, under the 100 ms time-out
  bus.attach(0x11, &slave);
  add_bus();
  run([&] {
    u8 buf[2] = {};
    i2c_msg msg = {0x11, I2C_M_RD, 2, buf};
    EXPECT_EQ(i2c_transfer(&adap, &msg, 1), 1);
    EXPECT_EQ(buf[0], 0xA5);
    EXPECT_EQ(buf[1], 0x5A);
  });
}

TEST_F(Bus, a_clock_held_past_the_time_out_gives_etimedout_and_a_stop) {
  sim::ScriptedSlave slave;
  slave.stretch_ns = 5'000'000'000ull;
  bus.attach(0x11, &slave);
  add_bus();
  uint64_t took = 0;
  run([&] {
    u8 buf[2] = {};
    i2c_msg msg = {0x11, I2C_M_RD, 2, buf};
    const uint64_t start = machine.now_ns();
    EXPECT_EQ(i2c_transfer(&adap, &msg, 1), -ETIMEDOUT);
    took = machine.now_ns() - start;
  });
  // Measured in the machine's own time. The lower bound shows that the time-out ran in full, the
  // upper one that the driver gave up long before the 5 s stretch was over.
  EXPECT_GT(took, 100'000'000u);
  EXPECT_LT(took, 1'000'000'000u);
  EXPECT_TRUE(bus.master_released());  // the stop left both lines released
}

TEST_F(Bus, ten_bit_addresses) {
  sim::RegisterSlave slave;
  // Register i starts as 255 - i, so a register the test has not written can be told from one it
  // has.
  for (int i = 0; i < 256; ++i) slave.regs[i] = static_cast<uint8_t>(255 - i), slave.writable[i] = true;
  bus.attach(0x2A5, &slave, true);
  add_bus();
  run([&] {
    // The first byte is the register offset; 0x77 and 0x88 then land in 0x10 and 0x11.
    u8 w[3] = {0x10, 0x77, 0x88};
    i2c_msg wr = {0x2A5, I2C_M_TEN, 3, w};
    ASSERT_EQ(i2c_transfer(&adap, &wr, 1), 1);
    u8 off = 0x10, r[3] = {};
    // Both messages go in one transfer, so the read follows a repeated start and continues from
    // the offset just written. Register 0x12 was never written and still reads 255 - 18 = 237.
    i2c_msg msgs[2] = {{0x2A5, I2C_M_TEN, 1, &off}, {0x2A5, I2C_M_TEN | I2C_M_RD, 3, r}};
    ASSERT_EQ(i2c_transfer(&adap, msgs, 2), 2);
    EXPECT_EQ(r[0], 0x77);
    EXPECT_EQ(r[1], 0x88);
    EXPECT_EQ(r[2], 255 - 0x12);
    // Another 10-bit address with the same high bits is not acknowledged.
    i2c_msg absent = {0x2A6, I2C_M_TEN, 1, &off};
    EXPECT_EQ(i2c_transfer(&adap, &absent, 1), -ENXIO);
  });
  // The first address byte carries the high bits: 0xF0 | (0x2A5 >> 7 & 6).
  EXPECT_EQ(bus.trace[1].byte, 0xF4);
  // The second address byte carries the low eight bits. Record 0 is the start condition, so the
  // address bytes are records 1 and 2.
  EXPECT_EQ(bus.trace[2].byte, 0xA5);
  // 0x2A6 shares the first byte 0xF4 with the attached slave, which acknowledges it; only the low
  // byte 0xA6 goes unanswered. The single message shows that this stage is not retried.
  EXPECT_EQ(count_of(board(), "died at 2nd address code\n"), 1);
}

// Recovery accessors receive the adapter, but the model's callbacks want the pointer kept in the
// bit algorithm's data. These four wrappers unpack it, so algo_data must be set before recovery
// runs.
int model_get_scl(i2c_adapter* a) { return sim::I2cBus::getscl_cb(static_cast<i2c_algo_bit_data*>(a->algo_data)->data); }
int model_get_sda(i2c_adapter* a) { return sim::I2cBus::getsda_cb(static_cast<i2c_algo_bit_data*>(a->algo_data)->data); }
void model_set_scl(i2c_adapter* a, int v) { sim::I2cBus::setscl_cb(static_cast<i2c_algo_bit_data*>(a->algo_data)->data, v); }
void model_set_sda(i2c_adapter* a, int v) { sim::I2cBus::setsda_cb(static_cast<i2c_algo_bit_data*>(a->algo_data)->data, v); }

TEST_F(Bus, a_stuck_bus_is_recovered_by_clocking_scl) {
  sim::EdidEeprom eeprom;
  eeprom.data = edid_blocks(1);
  bus.attach(0x50, &eeprom.data_slave);
  i2c_bus_recovery_info info = {};
  info.recover_bus = i2c_generic_scl_recovery;
  info.get_scl = model_get_scl;
  info.set_scl = model_set_scl;
  info.get_sda = model_get_sda;
  info.set_sda = model_set_sda;
  // Has to be set before the bus is added, since registration checks the accessors and drops an
  // incomplete set.
  adap.bus_recovery_info = &info;
  add_bus();
  // Five clocks free SDA, within the nine that recovery may send. It is set after add_bus so that
  // registration meets an idle bus.
  bus.stuck_sda_clocks = 5;
  run([&] {
    u8 off = 0, buf[4];
    i2c_msg msgs[2] = {{0x50, 0, 1, &off}, {0x50, I2C_M_RD, 4, buf}};
    EXPECT_EQ(i2c_recover_bus(&adap), 0);
    EXPECT_EQ(bus.stuck_sda_clocks, 0);
    ASSERT_EQ(i2c_transfer(&adap, msgs, 2), 2);
    EXPECT_EQ(buf[3], eeprom.data[3]);
    // Nine clocks are not enough for a slave that wants more.
    bus.stuck_sda_clocks = 12;
    EXPECT_EQ(i2c_recover_bus(&adap), -EBUSY);
    // Frees SDA again, so that the next failure can come from SCL alone.
    bus.stuck_sda_clocks = 0;
    bus.stuck_scl = true;
    EXPECT_EQ(i2c_recover_bus(&adap), -EBUSY);
  });
  EXPECT_EQ(count_of(board(), "SCL is stuck low, exit recovery\n"), 1);
}

// With the bus test on (`i2c_bit_test`), adding a bus first checks both
// lines: a healthy bus passes; a slave holding SDA low or a clock held low
// fails the check with the line named, which refuses the bus at level 2
// only (level 1 adds it anyway).
TEST_F(Bus, the_bus_test_names_a_stuck_line_and_refuses_the_bus_only_at_level_two) {
  // The test level is a global shared with other tests, so it is saved here and put back at the
  // end. The checks in between are EXPECTs, which do not return early.
  const int saved = i2c_bit_test;
  const struct {
    int level, stuck_sda;
    bool stuck_scl;
    int want;
    const char* line;
  } cases[] = {{1, 0, false, 0, "model ddc: Test OK\n"},
               {1, 5, false, 0, "model ddc: bus seems to be busy (scl=1, sda=0)\n"},
               {2, 5, false, -ENODEV, "model ddc: bus seems to be busy (scl=1, sda=0)\n"},
               {2, 0, true, -ENODEV, "model ddc: bus seems to be busy (scl=0, sda=1)\n"},
               {2, 0, false, 0, "model ddc: Test OK\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    i2c_bit_test = c.level;
    bus.stuck_sda_clocks = c.stuck_sda;
    bus.stuck_scl = c.stuck_scl;
    // The log builds up over the cases and some expected lines repeat, so each case looks for
    // exactly one more occurrence.
    const int before = count_of(board(), c.line);
    // Starts at a value no case expects, so a call that never ran cannot pass.
    int r = 1;
    run([&] {
      r = i2c_bit_add_bus(&adap);
      // A bus that was added must be removed, because the next case adds the same adapter again. A
      // refused one was never registered.
      if (!r) i2c_del_adapter(&adap);
    });
    EXPECT_EQ(r, c.want);
    EXPECT_EQ(count_of(board(), c.line), before + 1);
    bus.stuck_sda_clocks = 0;
    bus.stuck_scl = false;
  }
  i2c_bit_test = saved;
}

TEST_F(Bus, recovery_needs_scl_accessors_and_one_sda_accessor) {
  i2c_bus_recovery_info info = {};
  info.recover_bus = i2c_generic_scl_recovery;
  info.get_scl = model_get_scl;
  info.set_scl = model_set_scl;
  adap.bus_recovery_info = &info;
  add_bus();
  // With neither SDA accessor, recovery could not see or drive the data line, so registration
  // clears the pointer. The later recovery call then fails with -EBUSY although recover_bus was
  // set.
  EXPECT_EQ(adap.bus_recovery_info, nullptr);
  EXPECT_EQ(count_of(board(), "Not using recovery: either get_sda() or set_sda() needed\n"), 1);
  run([&] { EXPECT_EQ(i2c_recover_bus(&adap), -EBUSY); });
}

TEST_F(Bus, a_bus_without_readable_scl_warns_and_gets_the_no_stretch_quirk) {
  // Cleared before the bus is added, because registration decides on the warnings and the quirk
  // from it. Without reading SCL, the driver cannot notice a slave stretching the clock.
  bit.getscl = nullptr;
  add_bus();
  ASSERT_NE(adap.quirks, nullptr);
  EXPECT_EQ(adap.quirks->flags, I2C_AQ_NO_CLK_STRETCH);
  EXPECT_EQ(adap.retries, 3);
  EXPECT_EQ(count_of(board(), "Not I2C compliant: can't read SCL\n"), 1);
  EXPECT_EQ(count_of(board(), "Bus may be unreliable\n"), 1);
}

}  // namespace
