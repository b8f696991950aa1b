// Fixtures of the SI power tests: an SI board (one GPU behind a root port,
// strict registers, its firmware folder with the MC and SMC files) whose
// video BIOS carries a chosen set of power tables, brought up as start-up
// does it with si_dpm live; a reader of the SMC's big-endian SRAM written
// from the table layouts alone; and a bare device record for the rules.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/si_power_tables.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace sit {

using sim::fixtures::SiPowerSpec;

inline constexpr uint16_t kVezizu = 0x6798;

struct BoardConfig {
  uint16_t device = kVezizu;
  uint8_t revision = 0;
  const SiPowerSpec* power = nullptr;   // null: the default tables
  bool firmware = true;                 // the SMC files are in the folder
  std::string smc_file;                 // replaces every SMC file when not empty
  uint16_t default_mvdd = 0;            // the BIOS's boot MVDD (with `power`)
  int memory_type = -1;                 // the board's memory (GpuConfig); -1: the chip's GDDR5
};

class SiBoard {
 public:
  explicit SiBoard(const BoardConfig& bc = {}) {
    sim::GpuConfig g;
    g.device_id = bc.device;
    g.revision = bc.revision;
    g.vram_bytes = 64u << 20;
    g.memory_type = bc.memory_type;
    if (bc.power) {
      sim::fixtures::SyntheticBios b;
      b.chip = uint32_t(sim::chip_type_of_device(bc.device));
      b.device = bc.device;
      b.si_power = bc.power;
      b.default_mvdd = bc.default_mvdd;
      g.vbios = sim::fixtures::synthetic_vbios(b);
    }
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    gpu->set_strict(true);
    sim::MachineConfig c;
    c.pci.push_back(gpu->si_cik()->make_bridge());
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) {
      const bool smc = f.first.find("_smc.bin") != std::string::npos;
      if (smc && !bc.firmware) continue;
      machine->write_file(f.first, smc && !bc.smc_file.empty() ? bc.smc_file : f.second);
    }
  }

  // Brings the runtime, the DRM core and the GPU driver up, then runs fn on
  // the same kernel thread.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        EXPECT_EQ(orv::runtime_init(""), 0);
        EXPECT_EQ(orv::i2c_init(), 0);
        EXPECT_EQ(orv::drm_core_init(), 0);
        init_result = orv::zeduve_init();
        up = true;
      }
      if (fn) fn();
    });
  }

  static orv::zeduve_device* adev() {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (p && !orv::pci_get_drvdata(p)) p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, p);
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
  }
  // The power record of the started device; a device that did not start
  // (or started without one) fails the test here rather than at a later
  // null access.
  static orv::si_power_info* pi() {
    orv::zeduve_device* a = adev();
    orv::si_power_info* p = a ? orv::si_get_pi(a) : nullptr;
    if (!p) {
      ADD_FAILURE() << (a ? "the SI device has no power record" : "the SI device did not start");
      abort();
    }
    return p;
  }
  sim::SiSmcModel& smc() { return *gpu->si_smc(); }
  std::vector<std::string> lines() const { return machine->board_lines(); }
  bool has_line(const std::string& part) const {
    for (const std::string& l : lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
  int init_result = 0;
};

// The SMC's SRAM, big-endian, read from the layouts alone.
struct Sram {
  const uint8_t* m;
  uint32_t b(uint32_t a) const { return m[a]; }
  uint32_t w(uint32_t a) const { return b(a) << 8 | b(a + 1); }
  uint32_t d(uint32_t a) const { return w(a) << 16 | w(a + 2); }
};

// One 148-byte performance level as the SMC reads it.
struct Level {
  uint32_t mc_index, display_wm, pcie_gen, strobe, mc_flags, at, bsp;
  uint32_t sclk_words[7];
  uint32_t mclk_words[10];
  uint32_t vddc, vddc_index, std_vddc, vddci, mvdd;
  uint32_t state_flags, arb_index, sq_throttle, sq_throttle2, max_cu;
  uint32_t max_ps, near_tdp_dec, above_safe_inc, below_safe_inc, pwr_efficiency_ratio;
};
inline Level level_at(const Sram& s, uint32_t a) {
  Level l{};
  l.mc_index = s.b(a);
  l.display_wm = s.b(a + 1);
  l.pcie_gen = s.b(a + 2);
  l.strobe = s.b(a + 5);
  l.mc_flags = s.b(a + 6);
  l.at = s.d(a + 8);
  l.bsp = s.d(a + 12);
  for (uint32_t i = 0; i < 7; ++i) l.sclk_words[i] = s.d(a + 16 + 4 * i);
  for (uint32_t i = 0; i < 10; ++i) l.mclk_words[i] = s.d(a + 44 + 4 * i);
  l.vddc = s.w(a + 84);
  l.vddc_index = s.b(a + 86);
  l.mvdd = s.w(a + 88);
  l.vddci = s.w(a + 92);
  l.std_vddc = s.w(a + 96);
  l.state_flags = s.b(a + 102);
  l.arb_index = s.b(a + 103);
  l.sq_throttle = s.d(a + 104);
  l.sq_throttle2 = s.d(a + 108);
  l.max_cu = s.d(a + 112);
  l.max_ps = s.b(a + 132);
  l.near_tdp_dec = s.b(a + 137);
  l.above_safe_inc = s.b(a + 138);
  l.below_safe_inc = s.b(a + 139);
  l.pwr_efficiency_ratio = s.w(a + 142);
  return l;
}

// A bare device record with an SI power record and states, for the rules
// and the pure conversions (run inside a machine thread).
struct BareDevice {
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::si_power_info* pi = nullptr;
  explicit BareDevice(uint32_t chip = orv::CHIP_VEZIZU, uint16_t device = kVezizu, uint8_t revision = 0) {
    adev = new orv::zeduve_device{};
    adev->asic_type = chip;
    pdev.device = device;
    pdev.revision = revision;
    adev->pdev = &pdev;
    pi = new orv::si_power_info{};
    adev->pm.dpm.priv = pi;
    adev->pm.dpm.dyn_state.mclk_sclk_ratio = 4;
    adev->pm.dpm.dyn_state.sclk_mclk_delta = 15000;
    adev->pm.dpm.dyn_state.vddc_vddci_delta = 200;
    adev->pm.dpm.dyn_state.max_clock_voltage_on_dc = {200000, 200000, 1300, 1300};
    adev->pm.dpm.dyn_state.max_clock_voltage_on_ac = {200000, 200000, 1300, 1300};
    adev->gmc.vram_type = 5;
  }
  ~BareDevice() {
    delete pi;
    delete adev;
  }
};

inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

}  // namespace sit
