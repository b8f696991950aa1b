// Adapter numbering and checks, client creation, retries and quirks, SMBus
// native and emulated with PEC, SCDC and DP dual-mode adaptors on the model.
#include <algorithm>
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
