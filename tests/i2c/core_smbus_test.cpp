// Adapter numbering and checks, client creation, retries and quirks, SMBus
// native and emulated with PEC, SCDC and DP dual-mode adaptors on the model.
#include <algorithm>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

#include "fixture.h"
#include "include/drm/drm_dp_dual_mode_helper.h"
#include "include/drm/drm_scdc_helper.h"

namespace {

using i2ctest::Bus;
using i2ctest::count_of;
using namespace orv;

int calls = 0;
int eagain_then_two(i2c_adapter*, i2c_msg*, int) { return ++calls <= 2 ? -EAGAIN : 2; }
u32 smbus_plain_func(i2c_adapter*) { return I2C_FUNC_I2C; }
constexpr i2c_algorithm kRetryAlgo = {.master_xfer = eagain_then_two, .functionality = smbus_plain_func};

TEST_F(Bus, adapters_are_numbered_and_checked) {
  run([&] {
    i2c_adapter a = {}, b = {}, c = {}, unnamed = {};
    strscpy(a.name, "a", sizeof(a.name));
    strscpy(b.name, "b", sizeof(b.name));
    strscpy(c.name, "c", sizeof(c.name));
    a.algo = b.algo = c.algo = unnamed.algo = &kRetryAlgo;
    ASSERT_EQ(i2c_add_adapter(&a), 0);
    ASSERT_EQ(i2c_add_adapter(&b), 0);
    EXPECT_EQ(a.nr, 0);
    EXPECT_EQ(b.nr, 1);
    EXPECT_STREQ(dev_name(&b.dev), "i2c-1");
    EXPECT_EQ(a.timeout, 100);
    EXPECT_EQ(i2c_get_adapter(1), &b);
    i2c_put_adapter(&b);
    c.nr = 1;
    EXPECT_EQ(i2c_add_numbered_adapter(&c), -EBUSY);
    EXPECT_EQ(i2c_add_adapter(&unnamed), -EINVAL);
    // The refused adapter gave its number back; deleting frees one too.
    i2c_del_adapter(&a);
    EXPECT_EQ(i2c_get_adapter(0), nullptr);
    c.nr = -1;
    ASSERT_EQ(i2c_add_numbered_adapter(&c), 0);
    EXPECT_EQ(c.nr, 0);
    i2c_del_adapter(&b);
    i2c_del_adapter(&c);
  });
  EXPECT_EQ(count_of(board(), "i2c adapter has no name"), 1);
}

TEST_F(Bus, clients_from_board_info_and_address_checks) {
  run([&] {
    i2c_board_info info = {};
    strscpy(info.type, "eeprom", sizeof(info.type));
    info.addr = 0x50;
    ASSERT_EQ(i2c_register_board_info(2, &info, 1), 0);
    EXPECT_EQ(__i2c_first_dynamic_bus_num, 3);
    adap.nr = 2;
    ASSERT_EQ(i2c_bit_add_numbered_bus(&adap), 0);
    i2c_client* client = i2c_new_dummy_device(&adap, 0x54);
    ASSERT_FALSE(IS_ERR(client));
    EXPECT_STREQ(dev_name(&client->dev), "2-0054");
    EXPECT_STREQ(client->name, "dummy");
    i2c_board_info bad = {};
    bad.addr = 0x80;
    EXPECT_EQ(PTR_ERR(i2c_new_client(&adap, &bad)), -EINVAL);
    bad.addr = 0x3ff;
    bad.flags = I2C_CLIENT_TEN;
    i2c_client* ten = i2c_new_client(&adap, &bad);
    ASSERT_FALSE(IS_ERR(ten));
    EXPECT_STREQ(dev_name(&ten->dev), "2-a3ff");
    // An address being instantiated is busy.
    adap.addrs_in_instantiation[0x54 / 32] |= 1u << (0x54 % 32);
    EXPECT_EQ(PTR_ERR(i2c_new_dummy_device(&adap, 0x54)), -EBUSY);
    i2c_unregister_client(client);
    i2c_unregister_client(ten);
  });
  EXPECT_EQ(count_of(board(), "Invalid 7-bit I2C address 0x80\n"), 1);
  EXPECT_EQ(count_of(board(), "Can't create device"), 0);
}

// What the bus slots do for a driver bound by hand: probe inside a managed
// group (given back when the probe fails or the client is removed), the id
// row's data for the client's name, and shut-down through the driver.
namespace bus_slots {
int probe_ret, probes, removes, shutdowns, released;
unsigned long probed_id_data;
void release_action(void*) { ++released; }
int probe(i2c_client* client, const i2c_device_id* id) {
  ++probes;
  probed_id_data = id ? id->driver_data : ~0ul;
  EXPECT_EQ(devm_add_action(&client->dev, release_action, nullptr), 0);
  return probe_ret;
}
void remove(i2c_client*) { ++removes; }
void shutdown(i2c_client*) { ++shutdowns; }
constexpr i2c_device_id kIds[] = {{"other", 3}, {"sensor", 7}, {"", 0}};
constinit i2c_driver driver = {.probe = probe, .remove = remove, .shutdown = shutdown,
                               .driver = {"sensor-driver"}, .id_table = kIds};
constinit i2c_driver no_table = {.probe = probe, .driver = {"no-table"}};
}  // namespace bus_slots

TEST_F(Bus, bus_slots_probe_in_a_managed_group_and_match_the_id_row) {
  using namespace bus_slots;
  run([&] {
    ASSERT_EQ(i2c_bit_add_bus(&adap), 0);
    const struct { i2c_driver* drv; int ret; const char* name; int want, probes, released; unsigned long data; } cases[] = {
        {&driver, 0, "sensor", 0, 1, 0, 7},
        {&driver, -5, "sensor", -5, 1, 1, 7},  // a failed probe gives its resources back
        {&no_table, 0, "sensor", -ENODEV, 0, 0, 0},
        {&driver, 0, "unknown", 0, 1, 0, ~0ul},  // no row of that name
    };
    for (const auto& c : cases) {
      probes = removes = shutdowns = released = 0;
      probe_ret = c.ret;
      i2c_board_info info = {};
      strscpy(info.type, c.name, sizeof(info.type));
      info.addr = 0x48;
      i2c_client* client = i2c_new_client(&adap, &info);
      ASSERT_FALSE(IS_ERR(client));
      EXPECT_EQ(i2c_get_match_data(client), 0u) << "no driver bound yet";
      client->dev.driver = &c.drv->driver;
      EXPECT_EQ(i2c_bus_type.match(&client->dev, &c.drv->driver), c.data != ~0ul && c.drv == &driver);
      EXPECT_EQ(i2c_bus_type.probe(&client->dev), c.want) << c.name;
      EXPECT_EQ(probes, c.probes);
      EXPECT_EQ(released, c.released);
      if (c.probes) EXPECT_EQ(probed_id_data, c.data);
      EXPECT_EQ(i2c_get_match_data(client), c.data == ~0ul ? 0 : c.data);
      if (c.want == 0) {
        i2c_bus_type.shutdown(&client->dev);
        EXPECT_EQ(shutdowns, 1);
        i2c_bus_type.remove(&client->dev);
        EXPECT_EQ(removes, 1);
        EXPECT_EQ(released, 1) << "removal gives the group back";
      }
      client->dev.driver = nullptr;
      i2c_unregister_client(client);
    }
    i2c_del_adapter(&adap);
  });
}

TEST_F(Bus, transfers_retry_on_eagain_and_apply_quirks) {
  run([&] {
    i2c_adapter a = {};
    strscpy(a.name, "retry", sizeof(a.name));
    a.algo = &kRetryAlgo;
    a.retries = 2;
    ASSERT_EQ(i2c_add_adapter(&a), 0);
    u8 b = 0;
    i2c_msg msgs[3] = {{0x10, I2C_M_RD, 1, &b}, {0x10, 0, 1, &b}, {0x10, 0, 1, &b}};
    calls = 0;
    EXPECT_EQ(i2c_transfer(&a, msgs, 2), 2);
    EXPECT_EQ(calls, 3);
    calls = 0;
    a.retries = 1;
    EXPECT_EQ(i2c_transfer(&a, msgs, 2), -EAGAIN);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(__i2c_transfer(&a, msgs, 0), -EINVAL);
    constexpr i2c_adapter_quirks comb = {.flags = I2C_AQ_COMB | I2C_AQ_COMB_WRITE_FIRST};
    a.quirks = &comb;
    calls = 10;
    EXPECT_EQ(i2c_transfer(&a, msgs, 3), -EOPNOTSUPP);
    EXPECT_EQ(i2c_transfer(&a, msgs, 2), -EOPNOTSUPP);
    EXPECT_EQ(calls, 10);  // refused before the bus driver ran
    a.locked_flags = 1;
    a.quirks = nullptr;
    EXPECT_EQ(i2c_transfer(&a, msgs, 2), -ESHUTDOWN);
    EXPECT_EQ(i2c_transfer(&a, msgs, 2), -ESHUTDOWN);
    i2c_del_adapter(&a);
  });
  EXPECT_EQ(count_of(board(), "adapter quirk: too many messages (addr 0x0010, size 1, read)\n"), 1);
  EXPECT_EQ(count_of(board(), "adapter quirk: 1st comb msg must be write (addr 0x0010, size 1, read)\n"), 1);
  EXPECT_EQ(count_of(board(), "Transfer while suspended\n"), 1);
}

// An SMBus device: command then data, with a PEC byte after reads.
TEST_F(Bus, smbus_word_read_emulated_with_pec) {
  sim::ScriptedSlave slave;
  bus.attach(0x2c, &slave);
  add_bus();
  u8 frame[4] = {0x2c << 1, 0x07, (0x2c << 1) | 1, 0};
  const u8 lo = 0x34, hi = 0x12;
  const u8 pec = i2c_smbus_pec(i2c_smbus_pec(0, frame, 3), std::vector<u8>{lo, hi}.data(), 2);
  for (bool good : {true, false}) {
    slave.reads = {lo, hi, static_cast<u8>(good ? pec : pec ^ 1)};
    slave.next_read = 0;
    slave.written.clear();
    run([&] {
      i2c_client client = {};
      client.adapter = &adap;
      client.addr = 0x2c;
      client.flags = I2C_CLIENT_PEC;
      EXPECT_EQ(i2c_smbus_read_word_data(&client, 0x07), good ? 0x1234 : -EBADMSG);
    });
    EXPECT_EQ(slave.written, std::vector<uint8_t>{0x07});
    EXPECT_EQ(slave.next_read, 3u);  // two data bytes and the PEC
  }
  // A block write with PEC appends the code over address, command, length and data.
  slave.written.clear();
  run([&] {
    i2c_client client = {};
    client.adapter = &adap;
    client.addr = 0x2c;
    client.flags = I2C_CLIENT_PEC;
    const u8 data[2] = {0xAA, 0xBB};
    EXPECT_EQ(i2c_smbus_write_block_data(&client, 0x09, 2, data), 0);
    i2c_smbus_data d = {};
    EXPECT_EQ(i2c_smbus_xfer(&adap, 0x2c, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_I2C_BLOCK_DATA, &d), -EINVAL);
    EXPECT_EQ(i2c_smbus_xfer(&adap, 0x2c, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_I2C_BLOCK_BROKEN, &d), -EOPNOTSUPP);
  });
  const u8 covered[5] = {0x2c << 1, 0x09, 2, 0xAA, 0xBB};
  EXPECT_EQ(slave.written, (std::vector<uint8_t>{0x09, 2, 0xAA, 0xBB, i2c_smbus_pec(0, covered, 5)}));
  EXPECT_EQ(count_of(board(), "Unsupported transaction 6\n"), 1);
}

int native_calls = 0;
int native_smbus(i2c_adapter*, u16 addr, unsigned short, char rw, u8 command, int size, i2c_smbus_data* data) {
  ++native_calls;
  if (size != I2C_SMBUS_BYTE_DATA) return -EOPNOTSUPP;
  data->byte = static_cast<u8>(command + 1);
  return 0;
}

TEST_F(Bus, smbus_goes_native_and_falls_back_to_emulation) {
  sim::ScriptedSlave slave;
  slave.reads = {0x42, 0x43};
  bus.attach(0x2c, &slave);
  add_bus();
  i2c_algorithm both = i2c_bit_algo;
  both.smbus_xfer = native_smbus;
  run([&] {
    adap.algo = &both;
    i2c_client client = {};
    client.adapter = &adap;
    client.addr = 0x2c;
    EXPECT_EQ(i2c_smbus_read_byte_data(&client, 0x10), 0x11);  // native
    EXPECT_EQ(i2c_smbus_read_word_data(&client, 0x10), 0x4342);  // -95 natively, emulated
    EXPECT_EQ(native_calls, 2);
    EXPECT_EQ(slave.written, std::vector<uint8_t>{0x10});
  });
}

// A register file that also records how it was addressed ('w' or 'r').
class CountingRegisters : public sim::RegisterSlave {
 public:
  std::string addressed;
  bool address(bool read) override {
    addressed += read ? 'r' : 'w';
    return RegisterSlave::address(read);
  }
};

// The SMBus helpers against a register file: what reaches the registers,
// what comes back (a byte write carries its value as the command byte and
// needs no data), the 32-byte block bound and the emulated block read by
// the adapter's abilities.
u32 func_word_and_byte(i2c_adapter*) { return I2C_FUNC_SMBUS_READ_BYTE_DATA | I2C_FUNC_SMBUS_READ_WORD_DATA | I2C_FUNC_I2C; }
u32 func_byte(i2c_adapter*) { return I2C_FUNC_SMBUS_READ_BYTE_DATA | I2C_FUNC_I2C; }
u32 func_plain(i2c_adapter*) { return I2C_FUNC_I2C; }

TEST_F(Bus, smbus_helpers_move_register_bytes) {
  CountingRegisters regs;
  std::fill(std::begin(regs.writable), std::end(regs.writable), true);
  bus.attach(0x48, &regs);
  add_bus();
  run([&] {
    i2c_client client = {};
    client.adapter = &adap;
    client.addr = 0x48;
    EXPECT_EQ(i2c_smbus_write_byte_data(&client, 0x10, 0xAB), 0);
    EXPECT_EQ(regs.regs[0x10], 0xAB);
    EXPECT_EQ(i2c_smbus_write_word_data(&client, 0x20, 0x1234), 0);
    EXPECT_EQ(regs.regs[0x20], 0x34);   // low byte first
    EXPECT_EQ(regs.regs[0x21], 0x12);
    // A plain byte read follows the offset the last write left.
    regs.regs[0x40] = 0x5A;
    EXPECT_EQ(i2c_smbus_write_byte(&client, 0x40), 0);
    EXPECT_EQ(i2c_smbus_read_byte(&client), 0x5A);
    // A byte read has nowhere to put its byte without data.
    EXPECT_EQ(i2c_smbus_xfer(&adap, 0x48, 0, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, nullptr), -EINVAL);
    // I2C blocks: at most 32 bytes either way.
    u8 out[40], in[40];
    for (int i = 0; i < 40; ++i) out[i] = static_cast<u8>(i + 1);
    EXPECT_EQ(i2c_smbus_write_i2c_block_data(&client, 0x60, 40, out), 0);
    EXPECT_EQ(regs.regs[0x60 + 31], 32);
    EXPECT_EQ(regs.regs[0x60 + 32], 0);
    std::fill(std::begin(in), std::end(in), 0xEE);
    EXPECT_EQ(i2c_smbus_read_i2c_block_data(&client, 0x60, 40, in), 32);
    EXPECT_TRUE(std::equal(in, in + 32, out));
    EXPECT_EQ(in[32], 0xEE);
    // An SMBus block: the device gives the count first.
    const u8 block[] = {3, 0xC1, 0xC2, 0xC3};
    std::copy(std::begin(block), std::end(block), regs.regs + 0xA0);
    std::fill(std::begin(in), std::end(in), 0xEE);
    EXPECT_EQ(i2c_smbus_read_block_data(&client, 0xA0, in), 3);
    EXPECT_EQ(std::vector<u8>(in, in + 4), (std::vector<u8>{0xC1, 0xC2, 0xC3, 0xEE}));
    // Nobody at the address: the error comes back.
    i2c_client absent = client;
    absent.addr = 0x49;
    EXPECT_LT(i2c_smbus_read_byte(&absent), 0);
    EXPECT_LT(i2c_smbus_write_byte_data(&absent, 0, 0), 0);
    EXPECT_LT(i2c_smbus_read_block_data(&absent, 0, in), 0);
    EXPECT_LT(i2c_smbus_read_i2c_block_data_or_emulated(&absent, 0x60, 5, in), 0);
    // The block read by the adapter's abilities: one I2C block read, word
    // reads with a last byte, byte reads, or -95; five bytes from 0x60.
    const struct {
      u32 (*func)(i2c_adapter*);
      const char* transfers;   // address phases on the bus
    } rows[] = {
        {nullptr, "wr"},
        {func_word_and_byte, "wrwrwr"},
        {func_byte, "wrwrwrwrwr"},
    };
    for (const auto& r : rows) {
      i2c_algorithm algo = i2c_bit_algo;
      if (r.func) algo.functionality = r.func;
      adap.algo = &algo;
      regs.addressed.clear();
      std::fill(std::begin(in), std::end(in), 0xEE);
      EXPECT_EQ(i2c_smbus_read_i2c_block_data_or_emulated(&client, 0x60, 5, in), 5) << r.transfers;
      EXPECT_TRUE(std::equal(in, in + 5, out)) << r.transfers;
      EXPECT_EQ(in[5], 0xEE) << r.transfers;
      EXPECT_EQ(regs.addressed, r.transfers);
      adap.algo = &i2c_bit_algo;
    }
    i2c_algorithm plain = i2c_bit_algo;
    plain.functionality = func_plain;
    adap.algo = &plain;
    regs.addressed.clear();
    EXPECT_EQ(i2c_smbus_read_i2c_block_data_or_emulated(&client, 0x60, 5, in), -EOPNOTSUPP);
    EXPECT_EQ(regs.addressed, "");
    adap.algo = &i2c_bit_algo;
  });
}

// Scanning: invalid addresses are skipped with a warning, the default probe
// picks its transfer by address (a read for EEPROM ranges, a quick write
// elsewhere, a byte-data read for 0x73 on a class-1 adapter), and the first
// address that answers gets the client.
TEST_F(Bus, a_scan_probes_each_address_by_its_range_and_takes_the_first_answer) {
  CountingRegisters at_2c, at_50, at_73;
  bus.attach(0x2c, &at_2c);
  bus.attach(0x50, &at_50);
  bus.attach(0x73, &at_73);
  add_bus();
  run([&] {
    i2c_board_info info = {};
    strscpy(info.type, "probed", sizeof(info.type));
    const struct {
      std::vector<unsigned short> list;
      int found;   // the client's address, or the error
    } rows[] = {
        {{0x02, 0x08, 0x2c, 0x50, I2C_CLIENT_END}, 0x2c},
        {{0x51, 0x50, I2C_CLIENT_END}, 0x50},
        {{0x7a, 0x31, I2C_CLIENT_END}, -ENODEV},
        {{I2C_CLIENT_END}, -ENODEV},
    };
    for (const auto& r : rows) {
      i2c_client* c = i2c_new_scanned_device(&adap, &info, r.list.data(), nullptr);
      if (r.found < 0) {
        EXPECT_EQ(PTR_ERR(c), r.found);
        continue;
      }
      ASSERT_FALSE(IS_ERR(c)) << r.found;
      EXPECT_EQ(c->addr, r.found);
      EXPECT_STREQ(c->name, "probed");
      i2c_unregister_client(c);
    }
    // 0x2c answered a quick write; 0x50 two byte reads.
    EXPECT_EQ(at_2c.addressed, "w");
    EXPECT_EQ(at_50.addressed, "r");
    adap.class_ = 0x1;
    const unsigned short only_73[] = {0x73, I2C_CLIENT_END};
    i2c_client* c = i2c_new_scanned_device(&adap, &info, only_73, nullptr);
    ASSERT_FALSE(IS_ERR(c));
    i2c_unregister_client(c);
    EXPECT_EQ(at_73.addressed, "wr");
    // An adapter that can neither quick-write nor read a byte cannot probe.
    i2c_algorithm plain = i2c_bit_algo;
    plain.functionality = func_plain;
    adap.algo = &plain;
    const unsigned short only_2c[] = {0x2c, I2C_CLIENT_END};
    EXPECT_EQ(PTR_ERR(i2c_new_scanned_device(&adap, &info, only_2c, nullptr)), -ENODEV);
    adap.algo = &i2c_bit_algo;
  });
  EXPECT_EQ(count_of(board(), "Invalid 7-bit address 0x02\n"), 1);
  EXPECT_EQ(count_of(board(), "Invalid 7-bit address 0x7a\n"), 1);
  EXPECT_EQ(count_of(board(), "No suitable probing method supported for address 0x2C\n"), 1);
}

// The device-id read, the plain buffer transfer, the timing defaults, the
// bus-speed names and the DMA-safe buffers.
TEST_F(Bus, device_id_buffer_transfer_and_bus_helpers) {
  CountingRegisters id, dev;
  bus.attach(0x7c, &id);
  bus.attach(0x48, &dev);
  add_bus();
  // The identity of 0x48 lives at command 0x90: manufacturer 0xABC, part
  // 0x1D5, die revision 5.
  const u8 ident[3] = {0xAB, 0xC0 | 0xE, 0xA8 | 5};
  std::copy(std::begin(ident), std::end(ident), id.regs + 0x90);
  dev.regs[0] = 0x77;
  dev.regs[1] = 0x66;
  std::fill(std::begin(dev.writable), std::end(dev.writable), true);
  run([&] {
    i2c_client client = {};
    client.adapter = &adap;
    client.addr = 0x48;
    i2c_device_identity who = {};
    ASSERT_EQ(i2c_get_device_id(&client, &who), 0);
    EXPECT_EQ(who.manufacturer_id, 0xABC);
    EXPECT_EQ(who.part_id, 0x1D5);
    EXPECT_EQ(who.die_revision, 5);
    i2c_algorithm plain = i2c_bit_algo;
    plain.functionality = func_plain;
    adap.algo = &plain;
    EXPECT_EQ(i2c_get_device_id(&client, &who), -EOPNOTSUPP);
    adap.algo = &i2c_bit_algo;
    // A buffer transfer answers the count, or the error.
    char buf[2] = {0, 0};
    EXPECT_EQ(i2c_transfer_buffer_flags(&client, buf, 1, 0), 1);   // offset 0
    EXPECT_EQ(i2c_transfer_buffer_flags(&client, buf, 2, I2C_M_RD), 2);
    EXPECT_EQ(buf[0], 0x77);
    EXPECT_EQ(buf[1], 0x66);
    i2c_client absent = client;
    absent.addr = 0x49;
    EXPECT_LT(i2c_transfer_buffer_flags(&absent, buf, 2, I2C_M_RD), 0);
    // Timings: the defaults when asked, untouched otherwise.
    i2c_timings t;
    std::memset(&t, 0x5A, sizeof(t));
    i2c_timings kept = t;
    i2c_parse_fw_timings(nullptr, &t, false);
    EXPECT_EQ(std::memcmp(&t, &kept, sizeof(t)), 0);
    i2c_parse_fw_timings(nullptr, &t, true);
    EXPECT_EQ(t.bus_freq_hz, 100000u);
    EXPECT_EQ(t.scl_rise_ns, 1000u);
    EXPECT_EQ(t.scl_fall_ns, 300u);
    EXPECT_EQ(t.sda_fall_ns, 300u);
    EXPECT_EQ(t.scl_int_delay_ns + t.sda_hold_ns + t.digital_filter_width_ns + t.analog_filter_cutoff_freq_hz, 0u);
    const struct {
      u32 hz;
      const char* name;
    } modes[] = {{100000, "Standard Mode (100 kHz)"},   {400000, "Fast Mode (400 kHz)"},
                 {1000000, "Fast Mode Plus (1.0 MHz)"}, {1400000, "Turbo Mode (1.4 MHz)"},
                 {3400000, "High Speed Mode (3.4 MHz)"}, {5000000, "Ultra Fast Mode (5.0 MHz)"},
                 {400001, "Unknown Mode"},             {0, "Unknown Mode"}};
    for (const auto& m : modes) EXPECT_STREQ(i2c_freq_mode_string(m.hz), m.name) << m.hz;
    // DMA-safe buffers: none below the threshold, the message's own when it
    // is safe, a zeroed one for a read, a copy for a write.
    u8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    i2c_msg m = {0x48, 0, 8, data};
    EXPECT_EQ(i2c_get_dma_safe_msg_buf(&m, 9), nullptr);
    m.len = 0;
    EXPECT_EQ(i2c_get_dma_safe_msg_buf(&m, 0), nullptr);
    m.len = 8;
    m.flags = I2C_M_DMA_SAFE;
    EXPECT_EQ(i2c_get_dma_safe_msg_buf(&m, 8), data);
    m.flags = 0;
    u8* copy = i2c_get_dma_safe_msg_buf(&m, 8);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, data);
    EXPECT_TRUE(std::equal(copy, copy + 8, data));
    i2c_put_dma_safe_msg_buf(copy, &m, true);
    m.flags = I2C_M_RD;
    u8* bounce = i2c_get_dma_safe_msg_buf(&m, 1);
    ASSERT_NE(bounce, nullptr);
    EXPECT_TRUE(std::all_of(bounce, bounce + 8, [](u8 b) { return b == 0; }));
    bounce[0] = 0x99;
    i2c_put_dma_safe_msg_buf(bounce, &m, true);
    EXPECT_EQ(data[0], 0x99);
  });
}

TEST_F(Bus, scdc_switches_keep_the_other_bits) {
  sim::RegisterSlave scdc;
  scdc.writable[0x20] = true;
  scdc.regs[0x20] = 0x80;
  scdc.on_read = [&](uint8_t at) -> uint8_t { return at == 0x21 ? (scdc.regs[0x20] & 1) : scdc.regs[at]; };
  bus.attach(0x54, &scdc);
  add_bus();
  run([&] {
    EXPECT_FALSE(drm_scdc_get_scrambling_status(&adap));
    EXPECT_TRUE(drm_scdc_set_high_tmds_clock_ratio(&adap, true));
    EXPECT_EQ(scdc.regs[0x20], 0x82);
    EXPECT_TRUE(drm_scdc_set_scrambling(&adap, true));
    EXPECT_EQ(scdc.regs[0x20], 0x83);
    EXPECT_TRUE(drm_scdc_get_scrambling_status(&adap));
    EXPECT_TRUE(drm_scdc_set_scrambling(&adap, false));
    EXPECT_EQ(scdc.regs[0x20], 0x82);
  });
  bus.detach(0x54);
  run([&] { EXPECT_FALSE(drm_scdc_set_scrambling(&adap, true)); });
}

struct Adaptor {
  bool hdmi_id;
  uint8_t id;
  bool present;
  drm_dp_dual_mode_type expect;
};

TEST_F(Bus, dual_mode_adaptors_are_told_apart) {
  sim::RegisterSlave dp;
  add_bus();
  for (const Adaptor& c : {Adaptor{false, 0, false, DRM_DP_DUAL_MODE_UNKNOWN},
                           Adaptor{true, 0x00, true, DRM_DP_DUAL_MODE_TYPE1_HDMI},
                           Adaptor{false, 0xFF, true, DRM_DP_DUAL_MODE_TYPE1_DVI},
                           Adaptor{false, 0x5A, true, DRM_DP_DUAL_MODE_TYPE1_DVI},
                           Adaptor{true, 0xA0, true, DRM_DP_DUAL_MODE_TYPE2_HDMI},
                           Adaptor{false, 0xA0, true, DRM_DP_DUAL_MODE_TYPE2_DVI},
                           Adaptor{true, 0xA8, true, DRM_DP_DUAL_MODE_LSPCON}}) {
    std::fill(std::begin(dp.regs), std::end(dp.regs), 0);
    if (c.hdmi_id) std::copy_n("DP-HDMI ADAPTOR\x04", 16, dp.regs);
    dp.regs[0x10] = c.id;
    if (c.present)
      bus.attach(0x40, &dp);
    else
      bus.detach(0x40);
    run([&] { EXPECT_EQ(drm_dp_dual_mode_detect(nullptr, &adap), c.expect) << int(c.id); });
  }
  EXPECT_EQ(count_of(board(), "[drm] *ERROR* Unexpected DP dual mode adaptor ID 5a\n"), 1);
}

TEST_F(Bus, dual_mode_registers_are_read_from_offset_zero) {
  sim::RegisterSlave dp;
  dp.regs[0x1D] = 0x78;
  dp.regs[0x41] = 1;
  dp.writable[0x20] = dp.writable[0x40] = true;
  dp.on_write = [&](uint8_t at, uint8_t v) {
    if (at == 0x40) dp.regs[0x41] = v & 1;
  };
  bus.attach(0x40, &dp);
  add_bus();
  run([&] {
    u8 mode = 0;
    bus.trace.clear();
    ASSERT_EQ(drm_dp_dual_mode_read(&adap, 0x41, &mode, 1), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(bus.count(sim::I2cBus::Event::kRead), 0x42);
    EXPECT_EQ(drm_dp_dual_mode_max_tmds_clock(nullptr, DRM_DP_DUAL_MODE_TYPE2_HDMI, &adap), 300000);
    EXPECT_EQ(drm_dp_dual_mode_max_tmds_clock(nullptr, DRM_DP_DUAL_MODE_NONE, &adap), 0);
    dp.regs[0x1D] = 0xFF;
    EXPECT_EQ(drm_dp_dual_mode_max_tmds_clock(nullptr, DRM_DP_DUAL_MODE_TYPE2_HDMI, &adap), 165000);
    EXPECT_EQ(drm_dp_dual_mode_set_tmds_output(nullptr, DRM_DP_DUAL_MODE_TYPE2_HDMI, &adap, false), 0);
    EXPECT_EQ(dp.regs[0x20], 1);
    bool enabled = true;
    EXPECT_EQ(drm_dp_dual_mode_get_tmds_output(nullptr, DRM_DP_DUAL_MODE_TYPE2_HDMI, &adap, &enabled), 0);
    EXPECT_FALSE(enabled);
    drm_lspcon_mode m;
    EXPECT_EQ(drm_lspcon_get_mode(nullptr, &adap, &m), 0);
    EXPECT_EQ(m, DRM_LSPCON_MODE_PCON);
    EXPECT_EQ(drm_lspcon_set_mode(nullptr, &adap, DRM_LSPCON_MODE_LS), 0);
    EXPECT_EQ(dp.regs[0x41], 0);
    dp.writable[0x20] = false;  // a write that never sticks
    EXPECT_EQ(drm_dp_dual_mode_set_tmds_output(nullptr, DRM_DP_DUAL_MODE_TYPE2_HDMI, &adap, true), -EIO);
    EXPECT_EQ(drm_dp_dual_mode_set_tmds_output(nullptr, DRM_DP_DUAL_MODE_TYPE1_HDMI, &adap, true), 0);
  });
}

}  // namespace
