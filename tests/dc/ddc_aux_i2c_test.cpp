// The I2C dispatcher, the hardware I2C engine and the bit-banged engine on
// the DCE 11.0 I2C and DDC-pin model, with a monitor's EDID EEPROM on the
// line.
#include <gtest/gtest.h>

#include "tests/dc/ddc_aux_rig.h"

namespace ddcaux {
namespace {

using orv::i2c_command;
using orv::i2c_payload;

// Commands built by this fixture borrow its members: the payload array, the offset byte and the
// receive buffer all belong to the test object. Only one command from edid_read can therefore be
// live at a time. Calls that reach the bus go through run(), because the engines need the
// simulated machine to execute them.
class DdcAuxI2c : public DdcAuxTest {
 protected:
  orv::u8 offset = 0;
  orv::u8 buf[256] = {};
  i2c_payload edid_payloads[2] = {};

  // Two blocks make 256 bytes of the pattern i * 7 + 3, cut to eight bits. Byte 0 is 3 and byte
  // 128 is 131, and the two blocks differ at every position, so a read that ignores its offset
  // can't match.
  void SetUp() override {
    DdcAuxTest::SetUp();
    lines[0].eeprom.data = edid(2);
  }
  // The first payload sets the EEPROM's offset and the second reads from there. A second call
  // rewrites the payloads of a command returned earlier. The offset goes in as a pointer, so set
  // it before submitting. len may not exceed the 256 bytes of buf.
  i2c_command edid_read(orv::u32 len, orv::u32 speed = 100) {
    edid_payloads[0] = {.write = true, .address = 0x50, .length = 1, .data = &offset};
    edid_payloads[1] = {.write = false, .address = 0x50, .length = len, .data = buf};
    return i2c_command{.payloads = edid_payloads, .number_of_payloads = 2, .engine = orv::DDC_I2C_COMMAND_ENGINE,
                       .speed = speed};
  }
  // A null pin stands for the fixture's own pair here, so a test that wants to pass a null pair
  // has to call the dispatcher directly.
  bool submit(i2c_command* cmd, orv::ddc* pin = nullptr) {
    bool ok = false;
    run([&] { ok = orv::dce_i2c_submit_command(&pool, pin ? pin : ddc->ddc_pin, cmd); });
    return ok;
  }
  // from + len must stay within the 256 EEPROM bytes, as nothing here checks it.
  bool got_edid(orv::u32 len, orv::u32 from = 0) const {
    return std::equal(buf, buf + len, lines[0].eeprom.data.begin() + from);
  }
};

// Three bytes are queued before the data arrives: 0xA0, the offset 0x00 and 0xA1. They take FIFO
// entries 0 to 2, which is why the read-back index has to be 3.
TEST_F(DdcAuxI2c, hardware_edid_read_programs_two_transactions_and_reads_from_fifo_index_three) {
  i2c_command cmd = edid_read(128);
  ASSERT_TRUE(submit(&cmd));
  EXPECT_TRUE(got_edid(128));
  ASSERT_EQ(model.i2c_trace.size(), 2u);
  // The 7-bit address 0x50 is shifted left by one, giving 0xA0 for a write; the low bit set makes
  // it 0xA1 for the read.
  EXPECT_EQ(model.i2c_trace[0].addr8, 0xA0);
  EXPECT_EQ(model.i2c_trace[0].written, std::vector<orv::u8>{0});
  // Without a stop here the read follows by a repeated start, so offset write and read stay one
  // bus transaction.
  EXPECT_FALSE(model.i2c_trace[0].stop);
  EXPECT_EQ(model.i2c_trace[1].addr8, 0xA1);
  EXPECT_EQ(model.i2c_trace[1].read_len, 128u);
  EXPECT_TRUE(model.i2c_trace[1].stop);
  EXPECT_EQ(model.fifo[0], 0xA0);
  EXPECT_EQ(model.fifo[1], 0x00);
  EXPECT_EQ(model.fifo[2], 0xA1);
  // The read-back index write.
  const auto data_writes = writes_to(ri::mmDC_I2C_DATA);
  // back() on an empty vector is undefined, so the test must end here if nothing was written.
  ASSERT_FALSE(data_writes.empty());
  EXPECT_EQ(field(data_writes.back(), ri::DC_I2C_INDEX_MASK), 3u);
  EXPECT_TRUE(data_writes.back() & ri::DC_I2C_DATA_RW_MASK);
  // Speed: reference 2 x 50 MHz, crystal divider 2 at 100 kHz.
  const orv::u32 speed = peek(ri::ddc_speed(0));
  // 100000 kHz / 2 / 100 kHz = 500.
  EXPECT_EQ(field(speed, ri::DC_I2C_DDC_PRESCALE_MASK), 500u);
  EXPECT_EQ(field(speed, ri::DC_I2C_DDC_THRESHOLD_MASK), 2u);
  EXPECT_EQ(field(speed, ri::DC_I2C_DDC_START_STOP_TIMING_CNTL_MASK), 2u);
  // Released: the pool can run the next command on hardware.
  EXPECT_FALSE(pool.i2c_hw_buffer_in_use);
  EXPECT_EQ(hw_i2c[0].ddc, nullptr);
  EXPECT_EQ(ddc->ddc_pin->pin_data->pin, nullptr);
  const orv::u32 arb = peek(ri::mmDC_I2C_ARBITRATION);
  EXPECT_TRUE(arb & ri::DC_I2C_SW_DONE_USING_I2C_REG_MASK);
  EXPECT_FALSE(arb & ri::DC_I2C_SW_USE_I2C_REG_REQ_MASK);
  const orv::u32 setup = peek(ri::ddc_setup(0));
  // SetUp builds the engines with the DCE 10 constructor, which gives a time limit of 255. The
  // engine built by dce_i2c_hw_construct in the last test gets 3.
  EXPECT_EQ(field(setup, ri::DC_I2C_DDC_TIME_LIMIT_MASK), 255u);
  EXPECT_TRUE(setup & ri::DC_I2C_DDC_ENABLE_MASK);  // kept powered up
}

// A payload must be strictly smaller than the room left in the 144-byte FIFO. After the one-byte
// write 143 bytes are free, so a read of 142 passes and one of 143 fails.
TEST_F(DdcAuxI2c, payload_filling_the_free_fifo_fails_before_programming) {
  struct Case {
    orv::u32 len;
    bool ok;
  } cases[] = {{142, true}, {143, false}};
  // The write payload takes one FIFO byte, so a DCE 8 read of 143 leaves none.
  orv::dce_i2c_hw_construct_dce8(&hw_i2c[0], &ctx, 0, &i2c_regs[0], &orv::dce110_i2c_shift, &orv::dce80_i2c_mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    model.i2c_trace.clear();
    cgs.writes.clear();
    i2c_command cmd = edid_read(c.len);
    // A refusal for size is final: the dispatcher returns false and doesn't hand the command to
    // the software engine.
    EXPECT_EQ(submit(&cmd), c.ok);
    EXPECT_EQ(model.i2c_trace.size(), c.ok ? 2u : 0u);
    // The second transaction register is written only if the read payload was accepted, so it
    // tells whether the refusal came before programming.
    EXPECT_EQ(writes_to(ri::mmDC_I2C_TRANSACTION0 + 1).empty(), !c.ok);
    EXPECT_FALSE(pool.i2c_hw_buffer_in_use);
  }
  // A single read of 144 fails; 143 passes.
  for (orv::u32 len : {143u, 144u}) {
    i2c_payload p = {.write = false, .address = 0x50, .length = len, .data = buf};
    i2c_command cmd = {.payloads = &p, .number_of_payloads = 1, .speed = 100};
    EXPECT_EQ(submit(&cmd), len == 143) << len;
  }
  // A read payload takes its length and its address byte: a read of 100
  // leaves 43 bytes of the 144, so a second read may have 42.
  for (orv::u32 len : {42u, 43u}) {
    orv::u8 more[64] = {};
    i2c_payload p[2] = {{.write = false, .address = 0x50, .length = 100, .data = buf},
                        {.write = false, .address = 0x50, .length = len, .data = more}};
    i2c_command cmd = {.payloads = p, .number_of_payloads = 2, .speed = 100};
    EXPECT_EQ(submit(&cmd), len == 42) << len;
  }
  // DCE 8 has no start/stop timing field.
  EXPECT_EQ(field(peek(ri::ddc_speed(0)), ri::DC_I2C_DDC_START_STOP_TIMING_CNTL_MASK), 0u);
}

TEST_F(DdcAuxI2c, timeout_budget_follows_speed_and_queued_bytes) {
  model.i2c_never_done = true;
  // At 1000 kHz a 2-byte read after a 1-byte write may poll
  // 32 x (16 + 8 + 2 + 10) = 1152 times, 1 µs apart.
  i2c_command cmd = edid_read(2, 1000);
  orv::u64 t0 = 0, t1 = 0;
  // ok starts as true so that the false expected below can only come from the call.
  bool ok = true;
  run([&] {
    // The clock is read inside the program, next to the call, so the cost of starting the program
    // stays out of the measurement.
    t0 = now_us();
    ok = orv::dce_i2c_submit_command(&pool, ddc->ddc_pin, &cmd);
    t1 = now_us();
  });
  EXPECT_FALSE(ok);
  EXPECT_GE(t1 - t0, 1152u);
  // The upper bound leaves room for register accesses on top of the 1 µs waits, yet still catches
  // a budget several times too long.
  EXPECT_LT(t1 - t0, 3 * 1152u);
  EXPECT_FALSE(pool.i2c_hw_buffer_in_use);
  // The busy engine was reset on release.
  EXPECT_TRUE(peek(ri::mmDC_I2C_CONTROL) & ri::DC_I2C_SOFT_RESET_MASK);
}

// The prescale is reference / divider / speed, rounded down: 100000 / 2 / 51 gives 980. A zero
// divider counts as 2 and a zero time base selects the 100000 kHz reference, while a time base of
// 27 gives 27000 / 2 / 100 = 135. The rows at 50 and 51 kHz sit on either side of the change in
// start/stop timing.
TEST_F(DdcAuxI2c, speed_register_follows_the_time_base_and_the_bus_speed) {
  struct Case {
    orv::u32 us_div, xtal_div, speed, prescale, timing;
  } cases[] = {
      {0, 0, 100, 500, 2}, {0, 0, 50, 1000, 1}, {0, 0, 51, 980, 2}, {0, 4, 100, 250, 2}, {27, 2, 100, 135, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    poke(ri::mmMICROSECOND_TIME_BASE_DIV, c.us_div | c.xtal_div << 8);
    // Cleared so that the fields checked below come from this call and not from the previous row.
    poke(ri::ddc_speed(0), 0);
    run([&] { orv::dce_i2c_hw_program_speed(&hw_i2c[0], c.speed); });
    const orv::u32 v = peek(ri::ddc_speed(0));
    EXPECT_EQ(field(v, ri::DC_I2C_DDC_PRESCALE_MASK), c.prescale);
    EXPECT_EQ(field(v, ri::DC_I2C_DDC_START_STOP_TIMING_CNTL_MASK), c.timing);
    EXPECT_EQ(field(v, ri::DC_I2C_DDC_THRESHOLD_MASK), 2u);
  }
  // A speed of zero must return before the division and leave the register as it is, which the
  // marker value shows.
  poke(ri::ddc_speed(0), 0x1234);
  run([&] { orv::dce_i2c_hw_program_speed(&hw_i2c[0], 0); });
  EXPECT_EQ(peek(ri::ddc_speed(0)), 0x1234u);
}

// The model never reports completion, so success proves that nobody waited for it. The data is not
// checked for that reason. A prescale of 500 is the one for 100 kHz, left by the engine's setup.
TEST_F(DdcAuxI2c, speed_zero_skips_the_wait_and_keeps_the_setup_speed) {
  model.i2c_never_done = true;
  i2c_command cmd = edid_read(2, 0);
  EXPECT_TRUE(submit(&cmd));
  EXPECT_EQ(field(peek(ri::ddc_speed(0)), ri::DC_I2C_DDC_PRESCALE_MASK), 500u);
}

TEST_F(DdcAuxI2c, nack_fails_the_command_on_both_engines) {
  lines[0].set_no_ack(true);
  i2c_command cmd = edid_read(8);
  EXPECT_FALSE(submit(&cmd));
  ASSERT_FALSE(model.i2c_trace.empty());
  EXPECT_FALSE(model.i2c_trace[0].acked);
  pool.i2c_hw_buffer_in_use = true;  // forces the software engine
  EXPECT_FALSE(submit(&cmd));
  // A failed transfer must still let go of both lines, or the next command would find the bus
  // busy.
  EXPECT_TRUE(lines[0].bus.master_released());
}

// Each row puts one obstacle in the way of the hardware engine. The command must then succeed by
// bit-banging, which shows as an empty hardware trace together with many pin writes.
TEST_F(DdcAuxI2c, software_engine_takes_over_when_no_hardware_engine_can_be_had) {
  struct Case {
    const char* name;
    std::function<void()> block;
  } cases[] = {
      {"line used by hardware", [&] { poke(ri::ddc_hw_status(0), ri::DC_I2C_HW_STATUS_USED_BY_HW); }},
      {"dmcu owns the engine", [&] { model.i2c_dmcu_owns = true; }},
      {"pool buffer in use", [&] { pool.i2c_hw_buffer_in_use = true; }},
      {"no engine for the line", [&] { pool.hw_i2cs[0] = nullptr; }},
      {"line past the pool's lines", [&] { caps.num_ddc = 0; }},
      {"pair without hardware assist", [&] { ddc->ddc_pin->hw_info.hw_supported = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.block();
    model.i2c_trace.clear();
    lines[0].pin_writes = 0;
    // Without this, the bytes read by the previous row would satisfy the comparison.
    std::fill(std::begin(buf), std::end(buf), 0);
    offset = 128;
    i2c_command cmd = edid_read(16);
    EXPECT_TRUE(submit(&cmd));
    EXPECT_TRUE(got_edid(16, 128));
    EXPECT_TRUE(model.i2c_trace.empty());
    // Sixteen data bytes at nine clocks each, with two clock edges per clock, already need 288 pin
    // writes.
    EXPECT_GT(lines[0].pin_writes, 100u);
    EXPECT_TRUE(lines[0].bus.master_released());
    EXPECT_EQ(ddc->ddc_pin->pin_data->pin, nullptr);
    // Every obstacle is undone whichever row ran; one left in place would let later rows pass for
    // the wrong reason.
    poke(ri::ddc_hw_status(0), 0);
    model.i2c_dmcu_owns = false;
    pool.i2c_hw_buffer_in_use = false;
    pool.hw_i2cs[0] = &hw_i2c[0];
    caps.num_ddc = 6;
    ddc->ddc_pin->hw_info.hw_supported = true;
  }
}

TEST_F(DdcAuxI2c, software_engine_bus_sequence_for_an_edid_read) {
  pool.i2c_hw_buffer_in_use = true;
  lines[0].bus.trace.clear();
  i2c_command cmd = edid_read(3);
  ASSERT_TRUE(submit(&cmd));
  EXPECT_TRUE(got_edid(3));
  using E = sim::I2cBus::Event;
  std::vector<std::pair<E, int>> seq;
  // Start and stop carry no data byte, so theirs is set to 0 to make the comparison exact.
  for (const auto& r : lines[0].bus.trace) seq.push_back({r.event, r.event == E::kStart || r.event == E::kStop ? 0 : r.byte});
  const std::vector<std::pair<E, int>> want = {
      {E::kStart, 0}, {E::kAddress, 0xA0}, {E::kWrite, 0}, {E::kStart, 0}, {E::kAddress, 0xA1},
      {E::kRead, lines[0].eeprom.data[0]}, {E::kRead, lines[0].eeprom.data[1]}, {E::kRead, lines[0].eeprom.data[2]},
      {E::kStop, 0}};
  EXPECT_EQ(seq, want);
  // ACK after each read byte but the last.
  std::vector<bool> acks;
  for (const auto& r : lines[0].bus.trace)
    if (r.event == E::kRead) acks.push_back(r.ack);
  // Refusing the last byte tells the device to release SDA, so that the master can make the stop
  // condition.
  EXPECT_EQ(acks, (std::vector<bool>{true, true, false}));
}

// With no data to move, the result is just whether the address was acknowledged. A stop must
// follow in both cases, and the null data pointer is allowed because the length is 0.
TEST_F(DdcAuxI2c, software_engine_zero_length_read_is_an_address_probe) {
  pool.i2c_hw_buffer_in_use = true;
  // The addressed device then drives its first bit; a released (1) bit lets
  // the stop through.
  lines[0].eeprom.data[0] = 0xFF;
  for (bool present : {true, false}) {
    lines[0].set_no_ack(!present);
    lines[0].bus.trace.clear();
    i2c_payload p = {.write = false, .address = 0x50, .length = 0, .data = nullptr};
    i2c_command cmd = {.payloads = &p, .number_of_payloads = 1, .speed = 100};
    EXPECT_EQ(submit(&cmd), present);
    EXPECT_EQ(lines[0].bus.count(sim::I2cBus::Event::kStop), 1);
    EXPECT_EQ(lines[0].bus.count(sim::I2cBus::Event::kRead), 0);
  }
}

TEST_F(DdcAuxI2c, software_engine_gives_up_on_stuck_lines) {
  pool.i2c_hw_buffer_in_use = true;
  struct Case {
    const char* name;
    int stuck_sda;
    bool stuck_scl;
  } cases[] = {{"sda held low at start", 1000, false}, {"clock stretched past 3 ms", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines[0].bus.stuck_sda_clocks = c.stuck_sda;
    lines[0].bus.stuck_scl = c.stuck_scl;
    lines[0].bus.trace.clear();
    // The SDA case counts reads of the pin register, so those made while setting up or by an
    // earlier row must go.
    cgs.reads.clear();
    i2c_command cmd = edid_read(1);
    orv::u64 t0 = 0, t1 = 0;
    bool ok = true;
    run([&] {
      t0 = now_us();
      ok = orv::dce_i2c_submit_command(&pool, ddc->ddc_pin, &cmd);
      t1 = now_us();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(lines[0].bus.count(sim::I2cBus::Event::kAddress), 0);
    if (c.stuck_sda) {
      // Eleven tries at the start, then the stop's clock check and three
      // looks at SDA.
      const orv::u32 y = orv::regs::dce110_gpio::mmDC_GPIO_DDC1_MASK + orv::regs::dc_gpio::GPIO_Y;
      // 11 + 1 + 3 = 15 reads; changing the number of retries or the stop sequence changes this
      // count.
      EXPECT_EQ(std::count(cgs.reads.begin(), cgs.reads.end(), y), 15);
    }
    EXPECT_LT(t1 - t0, 20000u);
    lines[0].bus.stuck_sda_clocks = 0;
    lines[0].bus.stuck_scl = false;
  }
}

// The delays fit 1000 / speed with a floor of 12: 50 kHz gives 20 and 10 kHz gives 100, while 100
// and 400 kHz would give 10 and 2 and are raised to 12. Speed 0 is replaced by 50 kHz, which is
// also what the structure then reports.
TEST_F(DdcAuxI2c, software_speed_sets_the_bit_time) {
  struct Case {
    orv::u32 speed, delay, used;
  } cases[] = {{100, 12, 100}, {50, 20, 50}, {400, 12, 400}, {10, 100, 10}, {0, 20, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    orv::dce_i2c_sw sw = {};
    run([&] { orv::dce_i2c_sw_set_speed(&sw, c.speed); });
    EXPECT_EQ(sw.clock_delay, c.delay);
    EXPECT_EQ(sw.speed, c.used);
  }
}

// The expected text includes where each check stands in the dispatcher's source, so moving either
// check means updating this test.
TEST_F(DdcAuxI2c, missing_pair_or_command_is_refused_with_its_line) {
  i2c_command cmd = edid_read(1);
  std::string board = on_board([&] { EXPECT_FALSE(orv::dce_i2c_submit_command(&pool, nullptr, &cmd)); });
  EXPECT_NE(board.find("dce_i2c_submit_command():37"), std::string::npos) << board;
  board = on_board([&] { EXPECT_FALSE(orv::dce_i2c_submit_command(&pool, ddc->ddc_pin, nullptr)); });
  EXPECT_NE(board.find("dce_i2c_submit_command():42"), std::string::npos) << board;
}

TEST_F(DdcAuxI2c, memory_low_power_wakes_the_fifo_for_a_command_and_sleeps_it_after) {
  // SetUp gave the engine the address of this table, so the registers named here take effect
  // without building the engine again.
  i2c_regs[0].DC_I2C_DDCX_MEM_PWR_CNTL = ri::mmDC_I2C_MEM_PWR_CNTL;
  i2c_regs[0].DC_I2C_DDCX_MEM_PWR_STATUS = ri::mmDC_I2C_MEM_PWR_STATUS;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    dc->debug.mem_low_power_bits = on ? orv::DC_MEM_LOW_POWER_I2C : 0;
    cgs.writes.clear();
    i2c_command cmd = edid_read(4);
    ASSERT_TRUE(submit(&cmd));
    const auto w = writes_to(ri::mmDC_I2C_MEM_PWR_CNTL);
    // Writing 0 wakes the memory and 1 puts it back to sleep, in that order. With the option off
    // the register must not be touched at all.
    EXPECT_EQ(w, on ? (std::vector<orv::u32>{0, 1}) : std::vector<orv::u32>{});
  }
}

TEST_F(DdcAuxI2c, later_engines_program_the_send_reset_length) {
  struct Case {
    bool ten;
    orv::u32 len;
  } cases[] = {{false, 9}, {true, 10}};
  for (const Case& c : cases) {
    dc->debug.scl_reset_length10 = c.ten;
    // The engine is rebuilt in place, so the pool's pointer to it stays valid, and after the
    // option is set, so the new value is seen whether it is read now or during the command.
    orv::dce_i2c_hw_construct(&hw_i2c[0], &ctx, 0, &i2c_regs[0], &orv::dce110_i2c_shift, &orv::dce110_i2c_mask);
    i2c_command cmd = edid_read(4);
    ASSERT_TRUE(submit(&cmd));
    const orv::u32 setup = peek(ri::ddc_setup(0));
    EXPECT_EQ(field(setup, ri::DC_I2C_DDC_SEND_RESET_LENGTH_MASK), c.len);
    EXPECT_EQ(field(setup, ri::DC_I2C_DDC_TIME_LIMIT_MASK), 3u);
  }
}

}  // namespace
}  // namespace ddcaux
