// Zeda 20's SMU I2C master controller (SMUIO segment 0, registers 0x40-0x68
// and the SMUIO power-management register 0xC8) in front of the board
// EEPROM.  The controller runs each data-and-command write at once: the
// first byte after an enable (or a byte with the restart bit, or one that
// turns the direction) sends a start with the target address; a byte with
// the stop bit ends the transaction, which commits an EEPROM page write.
// A NAK (address or data) sets the transmit-abort interrupt and its source
// and drops every further byte until the interrupts are cleared.  A stuck
// bus leaves the transmit FIFO neither empty nor free and the activity bit
// set, so the driver's waits time out.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

namespace sim {

class Gpu;
class BoardEeprom;

class SmuI2cModel {
 public:
  // Attaches a controller to the GPU's SMUIO registers in front of the
  // EEPROM (which must outlive it while the driver uses the bus); attaching
  // again puts a new EEPROM behind the same controller.
  static SmuI2cModel& attach(Gpu& gpu, BoardEeprom* eeprom);

  SmuI2cModel(Gpu& gpu, BoardEeprom* eeprom);

  // What the bus saw: starts (address, read) in order.
  struct Start {
    uint8_t addr7;
    bool read;
    bool acked;
    bool restart_bit;   // the byte that sent it asked for a restart
  };
  const std::vector<Start>& starts() const { return starts_; }
  uint32_t data_bytes() const { return data_bytes_; }
  uint32_t clock_gate_writes() const { return clock_gate_writes_; }

 private:
  uint32_t reg(uint32_t off) const;   // byte offset of an SMUIO register
  void data_cmd(uint32_t v);
  void set_enable(uint32_t v);
  void nak(uint32_t source);
  uint64_t now() const;

  Gpu& gpu_;
  BoardEeprom* eeprom_;
  bool enabled_ = false;
  bool in_transfer_ = false;   // a start was sent and no stop yet
  bool reading_ = false;
  bool aborted_ = false;       // a NAK; bytes are dropped until the interrupts clear
  uint32_t intr_ = 0, abort_source_ = 0;
  std::vector<uint8_t> rx_;
  std::vector<Start> starts_;
  uint32_t data_bytes_ = 0;
  uint32_t clock_gate_writes_ = 0;
};

}  // namespace sim
