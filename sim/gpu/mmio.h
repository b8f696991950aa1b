// A device's register window as the processor sees it through a mapping.
#pragma once

#include <stdint.h>

namespace sim {

// Receives the processor's accesses to a register window (an MMIO BAR, or an
// I/O range).  Offsets are relative to the window; size is 1, 2, 4 or 8.
class MmioHandler {
 public:
  virtual ~MmioHandler() = default;
  virtual uint64_t mmio_read(uint32_t offset, unsigned size) = 0;
  virtual void mmio_write(uint32_t offset, unsigned size, uint64_t value) = 0;
};

// What an address with no device behind it answers: all ones, writes vanish.
class OpenBus final : public MmioHandler {
 public:
  uint64_t mmio_read(uint32_t, unsigned size) override {
    return size >= 8 ? ~0ull : ((1ull << (size * 8)) - 1);
  }
  void mmio_write(uint32_t, unsigned, uint64_t) override {}
};

}  // namespace sim
