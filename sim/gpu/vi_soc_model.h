// The VI chips' SoC registers behind the SMC and PCIe pairs as the "vi_common"
// block and the VI SoC operations meet them: the ROM window (a byte index
// into the board's ROM image and a data register that moves it on), the
// APUs' revision register, the UVD and VCE clock controls with their status
// registers (a written divider settles after a device-time delay; a fault
// switch keeps it from ever settling), and the two PCIe performance
// counters (reset and start, latch and stop; they count at a set rate per
// second of device time).
#pragma once

#include <stdint.h>

#include <vector>

#include "sim/gpu/pcie_perf_counters.h"

namespace sim {

class Gpu;

class ViSocModel {
 public:
  explicit ViSocModel(Gpu& gpu);

  // The APUs' revision id (bits 9-12 of the revision register).
  void set_apu_revision(uint32_t rev) { apu_revision_ = rev & 0xF; }

  // Video clocks.
  struct ClockWrite {
    uint32_t cntl;    // the SMC address of the control register
    uint32_t value;   // what was written
  };
  const std::vector<ClockWrite>& clock_writes() const { return clock_writes_; }
  uint64_t settle_ns = 2'000'000;   // a written control settles this long after the write
  bool never_settles = false;       // fault: the status bit never comes back

  // The PCIe performance counters.
  PciePerfCounters perf;
  uint32_t perf_starts() const { return perf.starts(); }

 private:
  uint64_t now() const;
  bool clock_status(uint32_t address, uint32_t* value) const;
  Gpu& gpu_;
  uint32_t rom_index_ = 0;
  uint32_t apu_revision_ = 0;
  std::vector<ClockWrite> clock_writes_;
  uint64_t settled_at_[3] = {0, 0, 0};   // per clock (V, D, E): when its last write settles
};

}  // namespace sim
