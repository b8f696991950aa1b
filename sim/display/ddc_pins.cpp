/*
 * Models a display data channel at wire level, fed either by GPIO register values or by whole
 * transactions of an I2C engine. Both routes move the same two wires of one bus, so the slaves
 * attached in the constructor react alike to either. Levels are read back from the bus, which lets
 * a slave's pull show.
 */
#include "sim/display/ddc_pins.h"

namespace sim {

DdcLine::DdcLine() {
  bus.attach(0x50, &eeprom.data_slave);
  bus.attach(0x30, &eeprom.segment_slave);
  // Evaluated from the current EDID when called, so swapping the EDID needs no new attach.
  scdc.answers = [this]() {
    if (eeprom.data.empty()) scdc.reset();
    return hdmi_caps(eeprom.data).scdc;
  };
  bus.attach(0x54, &scdc);
}

void DdcLine::drive(uint32_t mask, uint32_t en, uint32_t clk_mask, uint32_t data_mask) {
  ++pin_writes;
  // A wire goes low if its bit is set in both mask and en; with either clear it is released to 1,
  // though a slave may still hold it low.
  const int scl = (mask & clk_mask) && (en & clk_mask) ? 0 : 1;
  const int sda = (mask & data_mask) && (en & data_mask) ? 0 : 1;
  // Clock first when it falls, data first when the clock rises, so one
  // register write never makes a start or stop out of a data change.
  if (!scl) {
    bus.set_scl(scl);
    bus.set_sda(sda);
  } else {
    bus.set_sda(sda);
    bus.set_scl(scl);
  }
  if (tracing) {
    const Level l{bus.scl() != 0, bus.sda() != 0};
    if (trace.empty() || trace.back().scl != l.scl || trace.back().sda != l.sda) trace.push_back(l);
  }
}

uint32_t DdcLine::read_y(uint32_t stored, uint32_t clk_mask, uint32_t data_mask) {
  uint32_t v = stored & ~(clk_mask | data_mask);
  if (bus.scl()) v |= clk_mask;
  if (bus.sda()) v |= data_mask;
  return v;
}

bool DdcLine::engine_transfer(uint8_t addr8, const uint8_t* out, size_t out_len, uint8_t* in, size_t in_len) {
  bool ok = true;
  // The engine's clock edge: a slave holding SCL low past it is a time-out.
  auto clock = [&]() {
    bus.set_scl(1);
    if (!bus.scl()) ok = false;
  };
  auto put = [&](uint8_t byte) {
    for (int b = 7; b >= 0; --b) {
      bus.set_sda((byte >> b) & 1);
      clock();
      bus.set_scl(0);
    }
    bus.set_sda(1);
    clock();
    const bool ack = !bus.sda();
    bus.set_scl(0);
    if (!ack) ok = false;
  };
  auto get = [&](bool last) {
    uint8_t v = 0;
    bus.set_sda(1);
    for (int b = 0; b < 8; ++b) {
      clock();
      v = uint8_t(v << 1 | (bus.sda() ? 1 : 0));
      bus.set_scl(0);
    }
    // The master acknowledges each byte but the last, where the released line tells the slave to
    // stop sending.
    bus.set_sda(last ? 1 : 0);
    clock();
    bus.set_scl(0);
    bus.set_sda(1);
    return v;
  };
  bus.set_sda(1);
  bus.set_scl(1);
  bus.set_sda(0);
  bus.set_scl(0);
  put(addr8);
  for (size_t i = 0; ok && i < out_len; ++i) put(out[i]);
  for (size_t i = 0; ok && i < in_len; ++i) in[i] = get(i + 1 == in_len);
  // The stop is sent after a failure too, so the wires end released by the master.
  bus.set_sda(0);
  bus.set_scl(1);
  bus.set_sda(1);
  return ok;
}

void DdcLine::set_no_ack(bool on) {
  // attached_ keeps repeated calls from attaching or detaching twice.
  if (on && attached_) bus.detach(0x50);
  if (!on && !attached_) bus.attach(0x50, &eeprom.data_slave);
  attached_ = !on;
}

}  // namespace sim
