// A minimal GPU of the DOV Rezori family as the PCI bus shows it: VRAM behind
// a prefetchable 64-bit BAR 0, doorbells behind BAR 2, the register block
// behind BAR 5.  Behaviours of individual blocks attach to the register file;
// each block the driver gains brings its own model file.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "sim/gpu/pci_function.h"
#include "sim/gpu/register_file.h"

namespace sim {

struct GpuConfig {
  uint16_t device_id = 0;
  uint8_t revision = 0;
  uint16_t subsystem_vendor = 0x1002;
  uint16_t subsystem_device = 0;
  uint64_t vram_bytes = 256ull << 20;
  uint32_t doorbell_bytes = 2u << 20;
  uint32_t mmio_bytes = 512u << 10;
  std::string rom;      // expansion ROM image; empty: no ROM BAR
};

class Gpu : public PciFunction {
 public:
  static constexpr uint16_t kVendor = 0x1002;
  static constexpr uint32_t kClassVga = 0x030000;

  explicit Gpu(const GpuConfig& config);

  const GpuConfig& config() const { return config_; }
  RegisterFile& regs() { return regs_; }
  RegisterFile& doorbells() { return doorbells_; }
  uint8_t* vram() const { return bar(0).host; }
  uint64_t vram_size() const { return bar(0).size; }
  uint64_t vram_base() const { return bar_address(0); }
  uint64_t mmio_base() const { return bar_address(5); }

 private:
  GpuConfig config_;
  RegisterFile regs_;
  RegisterFile doorbells_;
};

inline std::shared_ptr<Gpu> make_gpu(uint16_t device_id, uint8_t revision = 0) {
  GpuConfig c;
  c.device_id = device_id;
  c.revision = revision;
  return std::make_shared<Gpu>(c);
}

}  // namespace sim
