// GPU model: PCI identity, BARs and capabilities.
#include "sim/gpu/gpu.h"

namespace sim {

Gpu::Gpu(const GpuConfig& config)
    : PciFunction(kVendor, config.device_id, kClassVga, config.revision),
      config_(config),
      regs_(config.mmio_bytes),
      doorbells_(config.doorbell_bytes) {
  set_config16(0x2C, config.subsystem_vendor);
  set_config16(0x2E, config.subsystem_device);
  set_config8(0x3D, 1);   // INTA
  add_memory_bar(0, config.vram_bytes, true, true);
  add_register_bar(2, config.doorbell_bytes, &doorbells_, true);
  add_register_bar(5, config.mmio_bytes, &regs_, false);
  if (!config.rom.empty()) set_rom(config.rom);
  // Power management: version 3, D0.
  add_capability(0x01, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
  // PCI Express v2, endpoint; device capabilities: 256-byte payload;
  // link: 16 GT/s x16 capable and trained.
  std::vector<uint8_t> pcie(0x3A, 0);
  pcie[0] = 0x02;                       // capabilities: version 2, endpoint
  pcie[2] = 0x01;                       // device capabilities: max payload 256
  pcie[6] = 0x20;                       // device control: 256-byte payload, 512-byte read request
  pcie[7] = 0x20;
  pcie[10] = 0x04;                      // link capabilities: speed 4, width 16
  pcie[11] = 0x01;
  pcie[16] = 0x04;                      // link status: speed 4, width 16
  pcie[17] = 0x01;
  pcie[42] = 0x1E;                      // link capabilities 2: 2.5 to 16 GT/s
  add_capability(0x10, pcie);
  // MSI, 64-bit, disabled.
  add_capability(0x05, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

}  // namespace sim
