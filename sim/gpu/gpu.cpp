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
  // PCI Express v2, endpoint: 256-byte payload supported and set, 512-byte
  // read requests; link: 16 GT/s x16 capable and trained.
  PcieCap pcie;
  pcie.devcap = 0x1;
  pcie.devctl = 0x2020;
  pcie.lnkcap = 0x0104;
  pcie.lnksta = 0x0104;
  pcie.lnkcap2 = 0x1E;
  add_pcie_capability(pcie);
  // MSI, 64-bit, disabled.
  add_capability(0x05, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // MSI-X, 64 vectors in the register BAR, disabled.
  add_msix_capability(64, 5, 0x40000, 0x41000);
}

}  // namespace sim
