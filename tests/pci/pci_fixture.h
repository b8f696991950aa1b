// The simulated machines of the PCI tests and helpers to run the PCI layer
// on them.  The driver's PCI records live for the whole process, so each test
// builds one machine and scans it once (CTest runs every case in a process of
// its own).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/acpi.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"
#include "tests/support/call_ref.h"

namespace pcitest {

inline constexpr uint16_t kGpuA = 0x73BF;  // behind the bridge, one BAR above 4 GB
inline constexpr uint16_t kGpuB = 0x731F;  // on bus 0, holds the boot framebuffer
inline constexpr uint64_t kHighBar = 0x800000000ull;

// Host bridge 00:00.0, a PCI bridge 00:01.1 to bus 1 (8 GT/s x4), GPU A at
// 01:00.0 with its doorbell BAR above 4 GB, GPU B at 00:08.0, an ISA bridge
// at 00:14.3 (with an I/O BAR the scan must leave alone) and a VFCT with one
// image for GPU B.
struct Topology {
  sim::MachineConfig config;
  std::shared_ptr<sim::PciFunction> host, bridge, isa;
  std::shared_ptr<sim::Gpu> gpu_a, gpu_b;
  std::string vbios_b;
};

inline std::shared_ptr<sim::Gpu> small_gpu(uint16_t device, const std::string& rom = "") {
  sim::GpuConfig g;
  g.device_id = device;
  g.vram_bytes = 64u << 20;
  g.rom = rom;
  g.synthetic_vbios = false;   // the ROM BAR holds `rom` or nothing
  return std::make_shared<sim::Gpu>(g);
}

inline Topology topology() {
  Topology t;
  t.host = sim::make_host_bridge(0, 0, 0);
  t.bridge = sim::make_pci_bridge(0, 1, 1, 1, 0x1022, 0x1483, 0x0043);
  t.gpu_a = small_gpu(kGpuA, sim::fixtures::rom_image(0x1002, kGpuA, 8192));
  t.gpu_a->set_address(1, 0, 0);
  t.gpu_a->set_bar_address(2, kHighBar);
  t.gpu_b = small_gpu(kGpuB);
  t.gpu_b->set_address(0, 8, 0);
  t.isa = sim::make_isa_bridge(0, 0x14, 3);
  static sim::RegisterFile isa_io(16);
  t.isa->add_io_bar(0, 16, &isa_io);
  // List order as a firmware might give it: the GPUs before their bridge.
  t.config.pci = {t.host, t.gpu_a, t.bridge, t.gpu_b, t.isa};
  t.config.boot_framebuffer_function = 3;
  t.vbios_b = sim::fixtures::rom_image(0x1002, kGpuB, 4096);
  sim::fixtures::VfctImage img;
  img.bus = 0;
  img.device = 8;
  img.function = 0;
  img.vendor = 0x1002;
  img.device_id = kGpuB;
  img.image = t.vbios_b;
  t.config.acpi_tables.push_back(sim::fixtures::vfct_table({img}));
  return t;
}

// Runs fn on a kernel thread after the runtime's CPU identification and memory
// set-up, as start-up does them before the scan.
inline void run_driver(sim::Machine& m, orvtest::CallRef<void()> fn) {
  m.run_kernel([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    fn();
  });
}

// The board's lines that start with the PCI layer's prefix.
inline std::vector<std::string> orvdrm_lines(const sim::Machine& m) {
  std::vector<std::string> out;
  for (const std::string& l : m.board_lines())
    if (l.rfind("orvdrm: ", 0) == 0) out.push_back(l);
  return out;
}

inline orv::pci_dev* dev_at(uint32_t bus, uint32_t slot, uint32_t fn) {
  orv::pci_bus* b = orv::pci_find_bus(0, bus);
  if (!b) return nullptr;
  for (orv::pci_dev* d = b->devices_first; d; d = d->bus_next)
    if (d->devfn == orv::PCI_DEVFN(slot, fn)) return d;
  return nullptr;
}

// A function model that records the configuration writes it receives, with
// whether the writing context had interrupts enabled.
struct ConfigWrite {
  uint32_t reg, value;
  bool interrupts_on;
  bool operator==(const ConfigWrite& o) const { return reg == o.reg && value == o.value; }
};
inline void PrintTo(const ConfigWrite& w, std::ostream* os) { *os << std::hex << w.reg << "=" << w.value; }

template <class Base>
class Traced : public Base {
 public:
  using Base::Base;
  std::vector<ConfigWrite> writes;
  bool tracing = true;
  void config_write(uint32_t reg, unsigned size, uint32_t value) override {
    if (tracing) writes.push_back({reg, value, sim::t_ctx && sim::t_ctx->if_flag});
    Base::config_write(reg, size, value);
  }
};

}  // namespace pcitest
