// The MM hub's EA error counters and statuses of a server-class SOC15 chip:
// counters that clear on read (MM hub v1.0 and v9.4) or hold until written
// (v1.7), and error statuses that a write with the clear bit empties.
#pragma once

#include <stdint.h>

#include <vector>

namespace sim {

class Gpu;

class EaModel {
 public:
  // Attaches to the GPU's register file for a chip type's MM hub member
  // (Zeda 20 v1.0, Vovudaru v9.4, Derareriz v1.7), the MM hub segment at
  // `mmhub_base`.  Lives as long as the GPU.
  static EaModel& attach(Gpu& gpu, uint32_t chip, uint32_t mmhub_base = 0x1A000);

  uint32_t eas() const { return uint32_t(first_.size()); }
  uint32_t counters_per_ea() const { return per_ea_; }
  // Counter k (0: +0, 1: +1, 2: +0xE) of EA `ea`.
  void set_counter(uint32_t ea, uint32_t k, uint32_t v);
  uint32_t counter(uint32_t ea, uint32_t k) const;
  void set_status(uint32_t ea, uint32_t v);
  uint32_t status(uint32_t ea) const;
  uint32_t counter_dword(uint32_t ea, uint32_t k) const;

  EaModel(Gpu& gpu, uint32_t chip, uint32_t base);

 private:
  Gpu& gpu_;
  bool clear_on_read_;
  uint32_t per_ea_;
  std::vector<uint32_t> first_;   // absolute dword of each EA's first counter
};

}  // namespace sim
