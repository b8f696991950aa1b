// DDC buses built from the board BIOS's GPIO_I2C records, bit-banged over
// the GPU model's open-drain DDC pins in front of a monitor's EEPROM: names,
// slots, lookup, an EDID read checked by an I2C decoder, and the pins'
// faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/init.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

namespace r = orv::regs;
using sim::fixtures::gpio_i2c_record;

sim::Gpu* the_gpu = nullptr;
uint32_t rd(orv::zeduve_device*, uint32_t byte) { return uint32_t(the_gpu->mmio()->mmio_read(byte, 4)); }
void wr(orv::zeduve_device*, uint32_t byte, uint32_t v) { the_gpu->mmio()->mmio_write(byte, 4, v); }

// A Razozo board (classic video BIOS) and a device record whose register
// accesses reach the model's register window.
class DdcBus : public ::testing::Test {
 protected:
  orvtest::Machine machine;
  std::unique_ptr<sim::Gpu> gpu;
  std::unique_ptr<orv::zeduve_device> adev{new orv::zeduve_device()};
  std::string image;

  void SetUp() override {
    run([] {
      ASSERT_EQ(orv::runtime_init(nullptr), 0);
      ASSERT_EQ(orv::i2c_init(), 0);
    });
  }
  void TearDown() override {
    run([this] {
      orv::zeduve_atomrom_i2c_fini(adev.get());
      orv::zeduve_atomrom_fini(adev.get());
    });
    the_gpu = nullptr;
  }
  void boot(const std::string& vbios = "") {
    sim::GpuConfig c;
    c.device_id = 0x1309;
    c.board_panels = false;   // the tests use every DDC line by itself
    c.chip = orv::CHIP_RAZOZO;
    c.vbios = vbios;
    gpu = std::make_unique<sim::Gpu>(c);
    the_gpu = gpu.get();
    image = gpu->vbios();
    adev->asic_type = orv::CHIP_RAZOZO;
    adev->flags = orv::CHIP_RAZOZO;
    adev->bios = reinterpret_cast<uint8_t*>(image.data());
    adev->bios_size = uint32_t(image.size());
    adev->rmmio_size = 0;
    adev->pcie_rreg = rd;
    adev->pcie_wreg = wr;
    run([this] {
      ASSERT_EQ(orv::zeduve_atomrom_init(adev.get()), 0);
      orv::zeduve_atomrom_i2c_init(adev.get());
    });
  }
  // A board image whose table 10 holds these records.
  static std::string image_with(const std::vector<std::vector<uint8_t>>& records) {
    sim::atom::Image img;
    img.device = 0x1309;
    img.data_tables[10] = sim::fixtures::gpio_i2c_table_of(records);
    return img.build();
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }

  // Reads `len` bytes at EDID offset 0 of the bus in slot `slot`.
  int read_edid(int slot, uint8_t* buf, uint16_t len) {
    int ret = 0;
    run([&] {
      uint8_t off = 0;
      orv::i2c_msg msgs[2] = {{0x50, 0, 1, &off}, {0x50, orv::I2C_M_RD, len, buf}};
      ret = orv::i2c_transfer(&adev->i2c_bus[slot]->adapter, msgs, 2);
    });
    return ret;
  }
};

std::vector<uint8_t> monitor_edid() {
  sim::fixtures::BaseBlock b;
  b.name = "ORV DDC";
  return sim::fixtures::base_block(b);
}


TEST_F(DdcBus, every_record_of_the_board_becomes_a_bit_banged_bus_named_by_its_id) {
  boot();
  ASSERT_EQ(gpu->ddc_lines(), size_t(r::DDC_LINE_COUNT));
  for (uint32_t i = 0; i < orv::ZEDUVE_MAX_I2C_BUS; ++i) {
    orv::zeduve_i2c_chan* bus = adev->i2c_bus[i];
    if (i >= r::DDC_LINE_COUNT) {
      EXPECT_EQ(bus, nullptr) << i;
      continue;
    }
    ASSERT_NE(bus, nullptr) << i;
    char want[48];
    snprintf(want, sizeof want, "ZEDUVE i2c bit bus 0x%x", r::DDC_LINE_ID0 + i);
    EXPECT_STREQ(bus->adapter.name, want);
    // Hardware-capable (bit 7 of the id), yet bit-banged.
    EXPECT_TRUE(bus->rec.hw_capable);
    EXPECT_EQ(bus->adapter.algo_data, &bus->bit);
    EXPECT_EQ(bus->adapter.class_, orv::I2C_CLASS_DDC);
    EXPECT_EQ(bus->bit.half_period_us, 10);
    EXPECT_EQ(bus->bit.timeout, 1);
    EXPECT_EQ(bus->rec.mask_clk_reg, r::dc_gpio_ddc_mask(i));
    EXPECT_EQ(bus->rec.en_data_reg, r::dc_gpio_ddc_mask(i) + r::DC_GPIO_DDC_EN);
    EXPECT_EQ(bus->rec.y_data_mask, 1u << r::DC_GPIO_DDC_DATA_BIT);
    EXPECT_EQ(bus->rec.a_clk_mask, 1u << r::DC_GPIO_DDC_CLK_BIT);
  }
}


// An I2C decoder from the bus standard: a start is SDA falling while SCL is
// high, a stop SDA rising while SCL is high, and a bit is SDA sampled on
// SCL's rising edge; nine bits make a byte and its acknowledge (0 = ACK).
struct Decoded {
  std::string events;   // "S", "P", and "xx+" / "xx-" per byte with ACK / NACK
  std::vector<uint8_t> data;
};
Decoded decode(const std::vector<sim::DdcLine::Level>& t) {
  Decoded d;
  int bits = 0;
  unsigned byte = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    const auto& a = t[i - 1];
    const auto& b = t[i];
    if (a.scl && b.scl && a.sda && !b.sda) {
      d.events += "S ";
      bits = 0;
      byte = 0;
    } else if (a.scl && b.scl && !a.sda && b.sda) {
      d.events += "P ";
    } else if (!a.scl && b.scl) {
      if (bits < 8) {
        byte = byte << 1 | b.sda;
        ++bits;
      } else {
        char s[8];
        snprintf(s, sizeof s, "%02x%c ", byte, b.sda ? '-' : '+');
        d.events += s;
        d.data.push_back(uint8_t(byte));
        bits = 0;
        byte = 0;
      }
    }
  }
  return d;
}


TEST_F(DdcBus, edid_read_over_the_pins_equals_the_fixture_and_decodes_as_i2c) {
  boot();
  const std::vector<uint8_t> edid = monitor_edid();
  ASSERT_EQ(edid.size(), 128u);
  gpu->ddc(0).eeprom.data = edid;
  gpu->ddc(0).tracing = true;
  std::vector<uint8_t> buf(128);
  EXPECT_EQ(read_edid(0, buf.data(), 128), 2);
  EXPECT_EQ(buf, edid);

  const Decoded d = decode(gpu->ddc(0).trace);
  std::string want = "S a0+ 00+ S a1+ ";
  for (size_t i = 0; i < 128; ++i) {
    char s[8];
    snprintf(s, sizeof s, "%02x%c ", edid[i], i == 127 ? '-' : '+');
    want += s;
  }
  want += "P ";
  EXPECT_EQ(d.events, want);
  // After the transfer the pins are back under the GPIO block's control and
  // the wires are released.
  EXPECT_TRUE(gpu->ddc(0).bus.master_released());
  EXPECT_EQ(gpu->regs().peek(4 * r::dc_gpio_ddc_mask(0)), 0u);
  // Another line carries nothing of it.
  EXPECT_TRUE(gpu->ddc(1).trace.empty());
}

TEST_F(DdcBus, pin_faults_end_the_transfer_with_an_error) {
  struct Case {
    const char* name;
    void (*fault)(sim::DdcLine&);
    int want;
  };
  const Case cases[] = {
      {"no ack", [](sim::DdcLine& l) { l.set_no_ack(true); }, -ENXIO},
      {"clock stretched past the time-out", [](sim::DdcLine& l) { l.set_stretch_ns(50'000'000); }, -ETIMEDOUT},
      {"clock held low from the start: the address gets no acknowledge", [](sim::DdcLine& l) { l.bus.stuck_scl = true; }, -ENXIO},
  };
  boot();
  for (const Case& c : cases) {
    sim::DdcLine& line = gpu->ddc(2);
    line.eeprom.data = monitor_edid();
    std::vector<uint8_t> buf(128);
    c.fault(line);
    EXPECT_EQ(read_edid(2, buf.data(), 128), c.want) << c.name;

    // The bus mutex was given back: once the slave lets the clock go, the
    // line reads again.
    line.set_no_ack(false);
    line.set_stretch_ns(0);
    line.bus.stuck_scl = false;
    run([] { orv::msleep(100); });
    EXPECT_EQ(read_edid(2, buf.data(), 128), 2) << c.name;
    EXPECT_EQ(buf, line.eeprom.data) << c.name;
  }
}

TEST_F(DdcBus, duplicate_ids_resolve_to_the_earlier_slot_and_multimedia_buses_are_not_created) {
  boot(image_with({gpio_i2c_record(0, 0x91), gpio_i2c_record(1, 0x91), gpio_i2c_record(2, 0xA0),
                   gpio_i2c_record(3, 0x93)}));
  ASSERT_NE(adev->i2c_bus[0], nullptr);
  ASSERT_NE(adev->i2c_bus[1], nullptr);
  EXPECT_EQ(adev->i2c_bus[2], nullptr) << "a multimedia bus";
  ASSERT_NE(adev->i2c_bus[3], nullptr);
  run([this] {
    const orv::zeduve_i2c_bus_rec dup = orv::zeduve_atomrom_lookup_i2c_gpio(adev.get(), 0x91);
    EXPECT_TRUE(dup.valid);
    EXPECT_EQ(dup.mask_clk_reg, r::dc_gpio_ddc_mask(0)) << "the table's first record";
    EXPECT_EQ(orv::zeduve_i2c_lookup(adev.get(), &dup), adev->i2c_bus[0]);
    const orv::zeduve_i2c_bus_rec last = orv::zeduve_atomrom_lookup_i2c_gpio(adev.get(), 0x93);
    EXPECT_EQ(orv::zeduve_i2c_lookup(adev.get(), &last), adev->i2c_bus[3]);
    const orv::zeduve_i2c_bus_rec none = orv::zeduve_atomrom_lookup_i2c_gpio(adev.get(), 0x55);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.mask_clk_reg, 0u);
    EXPECT_EQ(orv::zeduve_i2c_lookup(adev.get(), &none), nullptr);
  });
}

TEST_F(DdcBus, at_most_sixteen_buses_and_add_fills_the_first_empty_slot) {
  std::vector<std::vector<uint8_t>> recs;
  for (int i = 0; i < 20; ++i) recs.push_back(gpio_i2c_record(uint32_t(i % 6), uint8_t(0x10 + i)));
  boot(image_with(recs));
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(adev->i2c_bus[i], nullptr) << i;
    EXPECT_EQ(adev->i2c_bus[i]->rec.i2c_id, 0x10 + i);
  }
  run([this] {
    orv::zeduve_i2c_destroy(adev->i2c_bus[5]);
    adev->i2c_bus[5] = nullptr;
    const orv::zeduve_i2c_bus_rec rec = orv::zeduve_atomrom_lookup_i2c_gpio(adev.get(), 0x10 + 17);
    orv::zeduve_i2c_add(adev.get(), &rec, "extra");
    ASSERT_NE(adev->i2c_bus[5], nullptr);
    EXPECT_STREQ(adev->i2c_bus[5]->adapter.name, "ZEDUVE i2c bit bus extra");
  });
}

TEST_F(DdcBus, records_past_the_image_or_without_a_clock_mask_give_no_bus) {
  std::vector<uint8_t> invalid = gpio_i2c_record(0, 0x42);
  invalid[0] = invalid[1] = 0;   // clock-mask register 0: not valid
  boot(image_with({invalid, gpio_i2c_record(1, 0x43)}));
  EXPECT_EQ(adev->i2c_bus[0], nullptr);
  ASSERT_NE(adev->i2c_bus[1], nullptr);
  // A table size that claims records beyond the image's end.
  run([&] {
    orv::zeduve_device* a = adev.get();
    uint16_t size;
    uint8_t* t;
    ASSERT_EQ(orv::zeduve_atomrom_get_data_table(a, 10, &size, nullptr, nullptr, &t), 0);
    // A header claiming 0xFFFF bytes: nothing is read past the image.
    t[0] = 0xFF;
    t[1] = 0xFF;
    EXPECT_FALSE(orv::zeduve_atomrom_lookup_i2c_gpio(a, 0x99).valid);
  });
}


// The router's mux chip: register 3 selects which pins are outputs,
// register 1 their levels.  Each write notes how much the DDC line had
// carried by then, so the order of mux switch and DDC transfer shows.
struct RouterChip {
  sim::RegisterSlave slave;
  std::vector<std::pair<int, size_t>> writes;   // (register, DDC records seen before it)
};


TEST_F(DdcBus, ddc_probe_switches_the_router_first_and_accepts_six_of_eight_header_bytes) {
  boot();
  constexpr uint8_t kRouterAddr = 0x38;
  RouterChip chip;
  chip.slave.regs[3] = 0xFF;
  chip.slave.regs[1] = 0xFB;
  chip.slave.writable[3] = chip.slave.writable[1] = true;
  sim::DdcLine& ddc = gpu->ddc(1);
  chip.slave.on_write = [&](uint8_t reg, uint8_t) { chip.writes.push_back({reg, ddc.bus.trace.size()}); };
  gpu->ddc(3).bus.attach(kRouterAddr, &chip.slave);

  auto con = std::make_unique<orv::zeduve_connector>();
  con->ddc_bus = adev->i2c_bus[1];
  con->router_bus = adev->i2c_bus[3];
  con->router.i2c_addr = kRouterAddr;
  con->router.ddc_valid = true;
  con->router.ddc_mux_control_pin = 0x0C;
  con->router.ddc_mux_state = 0x04;

  struct Case {
    const char* name;
    int wrong_header_bytes;
    bool no_ack;
    bool want;
  };
  const Case cases[] = {
      {"a whole header", 0, false, true},
      {"two wrong bytes", 2, false, true},
      {"three wrong bytes", 3, false, false},
      {"nobody answers", 0, true, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> edid = monitor_edid();
    for (int i = 0; i < c.wrong_header_bytes; ++i) edid[1 + i] ^= 0x5A;
    ddc.eeprom.data = edid;
    ddc.set_no_ack(c.no_ack);
    ddc.bus.trace.clear();
    chip.writes.clear();
    chip.slave.regs[3] = 0xFF;
    chip.slave.regs[1] = 0xFB;
    bool got = false;
    run([&] { got = orv::zeduve_display_ddc_probe(con.get(), false); });
    EXPECT_EQ(got, c.want) << c.name;
    // Register 3: the control pins become outputs; register 1: their state.
    ASSERT_EQ(chip.writes.size(), 2u) << c.name;
    EXPECT_EQ(chip.writes[0].first, 3) << c.name;
    EXPECT_EQ(chip.writes[1].first, 1) << c.name;
    EXPECT_EQ(chip.writes[0].second, 0u) << c.name << ": the mux was switched before the DDC transfer";
    EXPECT_EQ(chip.writes[1].second, 0u) << c.name;
    EXPECT_EQ(chip.slave.regs[3], 0xF3) << c.name;
    EXPECT_EQ(chip.slave.regs[1], 0xF7) << c.name;
    EXPECT_GT(ddc.bus.trace.size(), 0u) << c.name;
  }
  ddc.set_no_ack(false);

  // The clock/data mux uses its own pins and state; an invalid mux or a
  // missing router bus sends nothing.
  con->router.cd_valid = true;
  con->router.cd_mux_control_pin = 0x30;
  con->router.cd_mux_state = 0x10;
  chip.writes.clear();
  chip.slave.regs[3] = 0xFF;
  chip.slave.regs[1] = 0xFF;
  run([&] { orv::zeduve_i2c_router_select_cd_port(con.get()); });
  EXPECT_EQ(chip.slave.regs[3], 0xCF);
  EXPECT_EQ(chip.slave.regs[1], 0xDF);
  con->router.ddc_valid = false;
  con->router.cd_valid = false;
  chip.writes.clear();
  run([&] {
    orv::zeduve_i2c_router_select_ddc_port(con.get());
    orv::zeduve_i2c_router_select_cd_port(con.get());
    EXPECT_TRUE(orv::zeduve_display_ddc_probe(con.get(), false));
  });
  EXPECT_TRUE(chip.writes.empty());
  con->router.ddc_valid = true;
  con->router_bus = nullptr;
  run([&] { EXPECT_TRUE(orv::zeduve_display_ddc_probe(con.get(), false)); });
  EXPECT_TRUE(chip.writes.empty());
  // No DDC bus: no monitor.
  con->ddc_bus = nullptr;
  run([&] { EXPECT_FALSE(orv::zeduve_display_ddc_probe(con.get(), false)); });
}

// --- hardware I2C through the board BIOS's table 54 ----------------------------------


// One request the I2C engine saw, decoded from the table's block.
struct HwReq {
  uint8_t reg, d1, d2, flags, count, addr8, line;
  bool operator==(const HwReq&) const = default;
};
std::vector<HwReq> hw_requests(const sim::Gpu& g) {
  std::vector<HwReq> v;
  for (const auto& [a0, a1] : g.hw_i2c_requests) {
    EXPECT_EQ(a0 & 0xFF, 50u) << "bus speed";
    v.push_back({uint8_t(a0 >> 8), uint8_t(a0 >> 16), uint8_t(a0 >> 24), uint8_t(a1), uint8_t(a1 >> 8),
                 uint8_t(a1 >> 16), uint8_t(a1 >> 24)});
  }
  return v;
}
std::ostream& operator<<(std::ostream& os, const HwReq& r) {
  return os << "{reg " << int(r.reg) << " d " << int(r.d1) << "," << int(r.d2) << " flags " << int(r.flags)
            << " count " << int(r.count) << " addr " << int(r.addr8) << " line " << int(r.line) << "}";
}


TEST_F(DdcBus, hw_i2c_splits_messages_into_table_transactions) {
  boot();
  sim::DdcLine& line = gpu->ddc(2);
  std::vector<uint8_t> edid(256);
  for (size_t i = 0; i < edid.size(); ++i) edid[i] = uint8_t(i * 7 + 3);
  line.eeprom.data = edid;
  sim::RegisterSlave chip;
  for (bool& w : chip.writable) w = true;
  line.bus.attach(0x3A, &chip);
  const uint8_t L = uint8_t(r::DDC_LINE_ID0 + 2);

  // A 7-byte write goes as 3 + 3 + 1: each chunk's first byte is the
  // register index, the rest the bytes after it.
  uint8_t seven[7] = {0x10, 1, 2, 3, 4, 5, 6};
  uint8_t one[1] = {0x20};
  orv::i2c_msg w7 = {0x3A, 0, 7, seven};
  orv::i2c_msg w1 = {0x3A, 0, 1, one};
  int ret = 0;
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, &w7, 1); });
  EXPECT_EQ(ret, 1);
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, &w1, 1); });
  EXPECT_EQ(ret, 1);
  const std::vector<HwReq> want_w = {
      {0x10, 1, 2, 1, 2, 0x74, L}, {3, 4, 5, 1, 2, 0x74, L}, {6, 0, 0, 1, 0, 0x74, L}, {0x20, 0, 0, 1, 0, 0x74, L}};
  EXPECT_EQ(hw_requests(*gpu), want_w);
  // Register 0x10 addressed, 1 and 2 written from it on; then 4 and 5 from 3.
  EXPECT_EQ(chip.regs[0x10], 1);
  EXPECT_EQ(chip.regs[0x11], 2);
  EXPECT_EQ(chip.regs[0x12], 0);
  EXPECT_EQ(chip.regs[3], 4);
  EXPECT_EQ(chip.regs[4], 5);
  EXPECT_EQ(chip.regs[6], 0) << "the last chunk only addresses register 6";
  EXPECT_EQ(std::vector<uint8_t>(seven, seven + 7), (std::vector<uint8_t>{0x10, 1, 2, 3, 4, 5, 6}))
      << "a write leaves the caller's bytes as they were";

  // A 300-byte read becomes 255 + 45, and the bytes arrive in order
  // through the scratch buffer.
  gpu->hw_i2c_requests.clear();
  uint8_t off = 0;
  std::vector<uint8_t> buf(300);
  orv::i2c_msg rd[2] = {{0x50, 0, 1, &off}, {0x50, orv::I2C_M_RD, 300, buf.data()}};
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, rd, 2); });
  EXPECT_EQ(ret, 2);
  const std::vector<HwReq> want_r = {{0, 0, 0, 1, 0, 0xA0, L}, {0, 0, 0, 0, 255, 0xA0, L}, {0, 0, 0, 0, 45, 0xA0, L}};
  EXPECT_EQ(hw_requests(*gpu), want_r);
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], edid[i % 256]) << i;

  // A read of no bytes is still one transaction.
  gpu->hw_i2c_requests.clear();
  run([&] { ret = orv::zeduve_atomrom_i2c_process_i2c_ch(adev->i2c_bus[2], 0x50, 0, buf.data(), 0); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(hw_requests(*gpu), (std::vector<HwReq>{{0, 0, 0, 0, 0, 0xA0, L}}));

  // A probe is one empty write: 1 when the device answers, -5 when not.
  orv::i2c_msg probe = {0x50, 0, 0, nullptr};
  gpu->hw_i2c_requests.clear();
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, &probe, 1); });
  EXPECT_EQ(ret, 1);
  EXPECT_EQ(hw_requests(*gpu), (std::vector<HwReq>{{0, 0, 0, 1, 0, 0xA0, L}})) << "register index 0, nothing after it";
  line.set_no_ack(true);
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, &probe, 1); });
  EXPECT_EQ(ret, -EIO);
  // A failed chunk ends the transfer at once with nothing copied.
  gpu->hw_i2c_requests.clear();
  std::fill(buf.begin(), buf.end(), 0xEE);
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, rd, 2); });
  EXPECT_EQ(ret, -EIO);
  EXPECT_EQ(gpu->hw_i2c_requests.size(), 1u);
  EXPECT_EQ(buf[0], 0xEE);
  line.set_no_ack(false);
  // A clock held low past the engine's time-out fails the same way.
  line.set_stretch_ns(50'000'000);
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, rd, 2); });
  EXPECT_EQ(ret, -EIO);
  line.set_stretch_ns(0);
  run([] { orv::msleep(100); });
  run([&] { ret = orv::zeduve_atomrom_i2c_xfer(&adev->i2c_bus[2]->adapter, rd, 2); });
  EXPECT_EQ(ret, 2);
}

TEST_F(DdcBus, hw_i2c_refuses_what_the_table_cannot_carry_before_it_runs) {
  boot();
  orv::zeduve_i2c_chan* chan = adev->i2c_bus[0];
  uint8_t four[4] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    uint8_t flags;
    uint8_t* buf;
    int num;
    int want;
    const char* log;
  };
  const Case cases[] = {
      {"four bytes to write", 1, four, 4, -EINVAL, "hw i2c: tried to write too many bytes (4 vs 3)"},
      {"bytes to write without a buffer", 1, nullptr, 2, -EINVAL, "hw i2c: missing buf with num > 1"},
      {"a read longer than the count byte", 0, four, 256, -EINVAL, nullptr},
      {"a negative count to write", 1, four, -1, -EINVAL, nullptr},
      {"a negative count to read", 0, four, -1, -EINVAL, nullptr},
  };
  for (const Case& c : cases) {
    int ret = 0;
    run([&] { ret = orv::zeduve_atomrom_i2c_process_i2c_ch(chan, 0x50, c.flags, c.buf, c.num); });
    EXPECT_EQ(ret, c.want) << c.name;
    if (c.log) EXPECT_NE(machine.board().find(c.log), std::string::npos) << c.name;
  }
  EXPECT_TRUE(gpu->hw_i2c_requests.empty()) << "nothing reached the engine";
  run([&] {
    EXPECT_EQ(orv::zeduve_atomrom_i2c_func(&chan->adapter), 0x0EFF0009u);
    EXPECT_EQ(orv::zeduve_atomrom_i2c_algo.master_xfer, &orv::zeduve_atomrom_i2c_xfer);
    EXPECT_EQ(orv::zeduve_atomrom_i2c_algo.smbus_xfer, nullptr);
  });
}

TEST_F(DdcBus, hw_i2c_channel_trans_hands_the_address_over_unshifted) {
  boot();
  sim::RegisterSlave chip;
  for (bool& w : chip.writable) w = true;
  gpu->ddc(4).bus.attach(0x2C, &chip);
  run([&] { orv::zeduve_atomrom_i2c_channel_trans(adev.get(), 0x58, uint8_t(r::DDC_LINE_ID0 + 4), 0x07, 0xA5); });
  ASSERT_EQ(gpu->hw_i2c_requests.size(), 1u);
  EXPECT_EQ(gpu->hw_i2c_requests[0].first, 50u | 0x07u << 8 | 0xA5u << 16);
  EXPECT_EQ(gpu->hw_i2c_requests[0].second, 1u | 1u << 8 | 0x58u << 16 | (r::DDC_LINE_ID0 + 4u) << 24);
  EXPECT_EQ(chip.regs[0x07], 0xA5);
}

TEST_F(DdcBus, hw_i2c_without_table_54_fails_even_for_register_index_one) {
  // A board image with the DDC records but no table 54.
  sim::atom::Image img;
  img.device = 0x1309;
  img.data_tables[10] = sim::fixtures::gpio_i2c_table();
  boot(img.build());
  uint8_t reg1[1] = {1};
  int ret = 0;
  run([&] { ret = orv::zeduve_atomrom_i2c_process_i2c_ch(adev->i2c_bus[0], 0x50, 1, reg1, 1); });
  EXPECT_EQ(ret, -EIO);
}

TEST_F(DdcBus, router_transfers_that_fail_are_only_logged) {
  boot();
  auto con = std::make_unique<orv::zeduve_connector>();
  con->ddc_bus = adev->i2c_bus[1];
  con->router_bus = adev->i2c_bus[3];   // nobody answers at 0x38 there
  con->router.i2c_addr = 0x38;
  con->router.ddc_valid = true;
  con->router.ddc_mux_control_pin = 0x0C;
  con->router.ddc_mux_state = 0x04;
  gpu->ddc(1).eeprom.data = monitor_edid();
  bool present = false;
  run([&] {
    orv::drm_debug_mask = orv::DRM_UT_CORE;
    orv::console_set_level(7);
    present = orv::zeduve_display_ddc_probe(con.get(), false);
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
  });
  EXPECT_TRUE(present) << "the probe goes on over the DDC bus";
  const std::string log = machine.board();
  for (const char* line : {"i2c 0x03 0x00 read failed", "i2c 0x03 0x00 write failed", "i2c 0x01 0x00 read failed",
                           "i2c 0x01 0x04 write failed"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
