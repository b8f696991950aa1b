// A DDC line as a GPU's GPIO pins present it: open-drain clock and data
// wires in front of an I2C bus that carries a monitor's EDID EEPROM (0x50,
// with its segment pointer at 0x30) and an HDMI sink's SCDC registers
// (0x54).  While a pin's mask bit is set, its EN bit set drives the wire
// low; Y reads the wire.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/display/hdmi_sink.h"
#include "sim/display/i2c_bus.h"

namespace sim {

class DdcLine {
 public:
  DdcLine();
  I2cBus bus;
  EdidEeprom eeprom;
  // A DP++ dual-mode adaptor's identification registers at 0x40 (attached
  // by plugging one in: a type 2 adaptor answers them, a type 1 DVI
  // adaptor answers nothing there).
  RegisterSlave dual_mode;
  // The TMDS clock limit of a DP++ adaptor plugged between the connector
  // and the monitor (kHz; 0: none): a type 1 adaptor's 165 MHz, a type 2
  // one's what its identification registers give.
  uint32_t adaptor_max_tmds_khz = 0;
  void set_dual_mode(bool answers) {
    if (answers) bus.attach(0x40, &dual_mode);
    else bus.detach(0x40);
  }
  // An HDMI sink's status and control registers at 0x54: they answer while
  // the EDID on the line offers SCDC, and fall back to their power-on
  // values while no monitor is plugged.
  ScdcRegisters scdc;

  // The pins' register values changed: drive the wires.
  void drive(uint32_t mask, uint32_t en, uint32_t clk_mask, uint32_t data_mask);
  // The Y register: `stored` with the two pins' bits replaced by the wires.
  uint32_t read_y(uint32_t stored, uint32_t clk_mask, uint32_t data_mask);

  // One transaction of the GPU's I2C engine on these wires: a start, the
  // address byte (8-bit, read bit included), `out` written or `in_len`
  // bytes read into `in`, a stop.  False on a NACK or a clock the slave
  // holds low (the engine's time-out).
  bool engine_transfer(uint8_t addr8, const uint8_t* out, size_t out_len, uint8_t* in, size_t in_len);

  // Faults.
  void set_no_ack(bool on);              // no device answers at 0x50
  void set_stretch_ns(uint64_t ns) { eeprom.data_slave.stretch_ns = ns; }
  // SCL/SDA levels each time either changes (for a decoder in tests).
  struct Level {
    bool scl, sda;
  };
  std::vector<Level> trace;
  bool tracing = false;
  uint64_t pin_writes = 0;

 private:
  bool attached_ = true;
};

}  // namespace sim
