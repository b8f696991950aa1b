// The display microcontroller (DMCU) of the DCE 8 to 12 and DCN 1 to 2.1
// engines as the driver sees it: the mailbox (a command is taken when the
// driver raises the interrupt bit, which the model then clears), the IRAM
// window with its auto-incrementing address registers, the firmware state
// in the scratch register, and the reverse mailbox.  Registers are named by
// the driver's register header; the block sits at `base` (dwords) in the
// register file.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "sim/gpu/register_file.h"

namespace sim {

class DceDmcuModel {
 public:
  struct Message {
    uint32_t cmd;  // command bytes 0-2
    uint32_t data1, data2, data3;
    uint32_t code() const { return cmd & 0xFF; }
  };

  DceDmcuModel(RegisterFile& regs, uint32_t base = 0);

  // Firmware presence: silent while absent (commands are never taken).
  void set_firmware(bool present) { firmware_ = present; }
  // The scratch state the firmware reports (0 not loaded, 1 loaded, 2 running).
  void set_state(uint32_t state);
  // The firmware never takes a command (the interrupt bit stays set).
  void set_stall(bool stall) { stall_ = stall; }
  // Version bytes at IRAM 0xF1: interface, ABM, PSR, build high, build low.
  void set_version(uint8_t iface, uint8_t abm, uint8_t psr, uint16_t build);
  // The PSR state the firmware reports after enable (disable reports 0);
  // with `follow` false the state never changes.
  void set_psr_follow(bool follow) { psr_follow_ = follow; }
  // A message in the reverse mailbox, as the firmware sends it.
  void post_reverse(uint32_t cmd, uint32_t d1, uint32_t d2, uint32_t d3);

  const std::vector<Message>& messages() const { return messages_; }
  uint8_t iram(uint32_t addr) const { return iram_[addr % iram_.size()]; }
  void poke_iram(uint32_t addr, uint8_t v) { iram_[addr % iram_.size()] = v; }
  uint64_t iram_writes() const { return iram_writes_; }

 private:
  uint32_t at(uint32_t reg) const { return (base_ + reg) * 4; }
  bool host_access() const;
  void take_command();

  RegisterFile& regs_;
  uint32_t base_;
  bool firmware_ = true;
  bool stall_ = false;
  bool psr_follow_ = true;
  uint32_t wr_addr_ = 0, rd_addr_ = 0;
  uint64_t iram_writes_ = 0;
  std::array<uint8_t, 0x4000> iram_{};
  std::vector<Message> messages_;
};

}  // namespace sim
