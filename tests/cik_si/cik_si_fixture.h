// A simulated SI or CIK board for the family code: one GPU of a chosen
// device id, behind a root port unless said otherwise, with the link the
// board firmware left and the MC firmware files of its chip; the driver
// brought up on a kernel thread as start-up does it.  A scratch device
// record lets a test run the family code on any chip type against the
// board's model.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace cst {

inline constexpr uint16_t kVezizu = 0x6798, kZuvadiv = 0x6649, kRazozo = 0x1304;

struct RigConfig {
  uint16_t device = kZuvadiv;
  uint8_t revision = 0;
  bool bridge = true;
  sim::SiCikSoc::Link link{};
  bool strict = true;
};

class Rig {
 public:
  explicit Rig(const RigConfig& rc = {}) {
    sim::GpuConfig g;
    g.device_id = rc.device;
    g.revision = rc.revision;
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    gpu->set_strict(rc.strict);
    sim::MachineConfig c;
    if (rc.bridge) c.pci.push_back(gpu->si_cik()->make_bridge());
    gpu->si_cik()->set_link(rc.link);
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    // The memory controller's sequencer firmware of the chips that load one.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  }

  // Brings the runtime, the DRM core and the GPU driver up (which probes the
  // GPU), then runs fn on the same kernel thread.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        EXPECT_EQ(orv::runtime_init(""), 0);
        EXPECT_EQ(orv::drm_core_init(), 0);
        (void)orv::zeduve_init();
        up = true;
      }
      if (fn) fn();
    });
  }

  static orv::zeduve_device* adev() {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
  }

  sim::SiCikSoc& soc() { return *gpu->si_cik(); }
  std::vector<std::string> lines() const { return machine->board_lines(); }
  size_t count(const std::string& part) const {
    const auto l = lines();
    return size_t(std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
  }
  size_t equal(const std::string& line) const {
    const auto l = lines();
    return size_t(std::count(l.begin(), l.end(), line));
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
};

// A copy of the booted record (aperture, PCI device, locks) with an empty
// block list, for another chip type of the family.
inline orv::zeduve_device* scratch(orv::zeduve_device* booted, uint32_t chip, bool apu = false) {
  auto* a = static_cast<orv::zeduve_device*>(orv::kzalloc(sizeof(orv::zeduve_device), orv::GFP_KERNEL));
  memcpy(static_cast<void*>(a), booted, sizeof(*a));
  a->num_ip_blocks = 0;
  memset(a->ip_blocks, 0, sizeof(a->ip_blocks));
  a->asic_type = chip;
  a->flags = chip | (apu ? orv::ZEDUVE_IS_APU : 0u);
  a->cg_flags = a->pg_flags = 0;
  a->enable_virtual_display = false;
  return a;
}
inline void drop(orv::zeduve_device* a) { orv::kfree(a); }

}  // namespace cst
