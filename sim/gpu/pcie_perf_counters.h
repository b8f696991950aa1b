// The two PCIe performance counters of the SI, CIK and VI chips behind the
// PCIe index/data pair: one value written to the count control resets and
// starts them, another latches and stops them; each counts its set events
// per second of device time, in 40 bits, whose top bytes the select
// register shows in bits 16-23 and 24-31 (its low half stays as written).
#pragma once

#include <stdint.h>

namespace sim {

class Gpu;
class IndirectSpace;

struct PciePerfRegs {
  uint32_t control;         // the count control
  uint32_t start, latch;    // its values that start and latch the counters
  uint32_t select;          // the event select, with the top bytes
  uint32_t count0, count1;  // the counters' low 32 bits
};

class PciePerfCounters {
 public:
  uint64_t rate[2] = {0, 0};   // events per second of device time, per counter
  uint32_t starts() const { return starts_; }
  // Hooks the counters into the GPU's PCIe pair at the given registers.
  void attach(Gpu& gpu, IndirectSpace& pcie, const PciePerfRegs& r);

 private:
  bool counting_ = false;
  uint64_t start_ = 0, latched_[2] = {0, 0};
  uint32_t starts_ = 0;
};

}  // namespace sim
