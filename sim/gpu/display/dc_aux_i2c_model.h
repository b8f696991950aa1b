// The DCE 11.0 display engine's DP AUX channels, its DC I2C engine and the
// DC GPIO pins of its DDC lines, on the registers of
// zeduve_regs_dce_aux_i2c.h and zeduve_regs_dc_gpio.h.
//
// - AUX channel i answers from `aux[i].sink` (a DpSink): a write of the go
//   bit parses the request the driver put in the software FIFO (header,
//   length byte, write data), runs it on the sink and leaves the reply code
//   and data in the reply FIFO with the status register's done bit and reply
//   byte count.  No sink is a receive time-out; a sink that lost hot-plug
//   sets the disconnect bit.  The arbitration register grants the channel to
//   software on request unless `dmcu_owns` is set.
// - The I2C engine runs the programmed transactions (start, address byte
//   from the FIFO, data written from or read into the FIFO, stop where
//   asked, stop on NACK) on the bus of the selected DDC line when the go
//   bit is written, and reports done or stopped-on-NACK in its software
//   status.  A line's hardware status and the owner status are the test's.
// - The GPIO pins of DDC line n (MASK at dce110_gpio::mmDC_GPIO_DDC1_MASK +
//   4 n) drive and read the same line's wires, for the bit-banged engine.
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/display/ddc_pins.h"
#include "sim/display/dp_sink.h"

namespace sim {

class RegisterFile;

class DcAuxI2cModel {
 public:
  // gpio_pins false: the DDC lines' GPIO pins are the owner's (the DCE 6/8
  // boards, whose bit-banged pins the GPU model drives itself).
  explicit DcAuxI2cModel(RegisterFile& regs, bool gpio_pins = true);
  DcAuxI2cModel(const DcAuxI2cModel&) = delete;
  DcAuxI2cModel& operator=(const DcAuxI2cModel&) = delete;

  struct AuxChannel {
    DpSink* sink = nullptr;  // none: every request times out
    bool hpd = true;
    bool dmcu_owns = false;
    bool never_done = false;     // the done bit never comes
    int extra_reply_bytes = 0;   // added to the reply byte count of an ACK
    bool sw_owned = false;
    uint8_t tx[32] = {};
    uint32_t tx_ptr = 0;
    uint8_t rx[32] = {};
    uint32_t rx_ptr = 0;
    // What the driver sent, request by request.
    struct Request {
      uint32_t write_bytes;  // the byte count the driver programmed
      std::vector<uint8_t> bytes;
    };
    std::vector<Request> requests;
  };
  AuxChannel aux[6];

  // DDC lines on the I2C engine and the GPIO pins; none: nothing answers.
  DdcLine* line[6] = {};
  bool i2c_dmcu_owns = false;
  bool i2c_never_done = false;  // the software status stays busy
  struct I2cTransaction {
    uint32_t line;
    uint8_t addr8;
    std::vector<uint8_t> written;  // the data bytes after the address
    uint32_t read_len;
    bool start, stop, acked;
  };
  std::vector<I2cTransaction> i2c_trace;
  uint8_t fifo[538] = {};

 private:
  void aux_go(uint32_t inst, uint32_t control);
  void i2c_go(uint32_t control);
  RegisterFile& regs_;
  uint32_t fifo_idx_ = 0;
};

}  // namespace sim
