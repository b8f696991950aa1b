#include "sim/display/ddc_pins.h"

namespace sim {

DdcLine::DdcLine() {
  bus.attach(0x50, &eeprom.data_slave);
  bus.attach(0x30, &eeprom.segment_slave);
}

void DdcLine::drive(uint32_t mask, uint32_t en, uint32_t clk_mask, uint32_t data_mask) {
  ++pin_writes;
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

void DdcLine::set_no_ack(bool on) {
  if (on && attached_) bus.detach(0x50);
  if (!on && !attached_) bus.attach(0x50, &eeprom.data_slave);
  attached_ = !on;
}

}  // namespace sim
