/*
 * Counts nothing while running: a write hook notes the start time and, on the latch value, works
 * out both counts from the elapsed device time and the rates, which a read hook then shows. Both
 * hooks hold this object's address, so it must outlive their use.
 */
#include "sim/gpu/pcie_perf_counters.h"

#include "sim/gpu/gpu.h"
#include "sim/os/kernel.h"

namespace sim {

void PciePerfCounters::attach(Gpu& gpu, IndirectSpace& pcie, const PciePerfRegs& r) {
  Gpu* g = &gpu;
  auto now = [g] {
    Kernel* k = g->kernel();
    return k ? k->now : 0;
  };
  pcie.on_write([this, r, now](uint32_t a, uint32_t v) {
    if (a != r.control) return;
    if (v == r.start) {
      counting_ = true;
      start_ = now();
      latched_[0] = latched_[1] = 0;
      ++starts_;
    } else if (v == r.latch && counting_) {
      counting_ = false;
      const uint64_t ns = now() - start_;
      // At 2,000,000 events per second, 500,000 ns are 500 us and give 1000.
      for (int i = 0; i < 2; ++i) latched_[i] = (rate[i] * (ns / 1000)) / 1'000'000 & 0xFFFFFFFFFFull;
    }
  });
  IndirectSpace* ps = &pcie;
  pcie.on_read([this, ps, r](uint32_t a, uint32_t* v) {
    if (a == r.count0 || a == r.count1) {
      *v = static_cast<uint32_t>(latched_[a == r.count1]);
      return true;
    }
    if (a == r.select) {
      *v = (ps->peek(a) & 0xFFFF) | static_cast<uint32_t>(latched_[0] >> 32) << 16 |
           static_cast<uint32_t>(latched_[1] >> 32) << 24;
      return true;
    }
    return false;
  });
}

}  // namespace sim
