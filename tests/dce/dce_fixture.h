// A DCE 8 board booted as start-up boots it: one CIK GPU with its board's
// video BIOS (display objects, DDC lines, hot-plug pins), the driver stack
// brought up on a kernel thread; the legacy display block runs for real,
// the blocks not built yet stay switched off.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/display_boards.h"
#include "sim/fixtures/edid.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dce {

inline uint16_t device_of(uint32_t chip) {
  switch (chip) {
    case orv::CHIP_ZUVADIV: return 0x6649;
    case orv::CHIP_RAZOZO: return 0x1309;
    case orv::CHIP_VAVUZI: return 0x9830;
    case orv::CHIP_VEZIZU: return 0x6798;
    case orv::CHIP_RIZOV: return 0x6600;
    default: return 0x9850;   // ZODUDEV
  }
}

class Board {
 public:
  explicit Board(uint32_t chip, const std::string& vbios = "") {
    sim::GpuConfig g;
    g.device_id = device_of(chip);
    g.vram_bytes = 64u << 20;
    g.vbios = vbios;
    g.board_panels = false;   // the tests answer a panel's AUX themselves
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
  }

  // Brings the runtime, the DRM core and the GPU driver up, then runs fn on
  // the same kernel thread.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        ASSERT_EQ(orv::runtime_init(""), 0);
        ASSERT_EQ(orv::i2c_init(), 0);
        ASSERT_EQ(orv::drm_core_init(), 0);
        // The scheduler's fence cache, which the driver entry starts too:
        // buffer moves and page-table updates on the copy engines need it.
        ASSERT_EQ(orv::drm_sched_fence_slab_init(), 0);
        pages_before = pages();
        held_before = held_pages();
        ASSERT_EQ(orv::zeduve_init(), 0);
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
  static orv::drm_device* dev() { return adev() ? orv::adev_to_drm(adev()) : nullptr; }

  static std::vector<orv::drm_connector*> connectors() {
    std::vector<orv::drm_connector*> out;
    orv::drm_connector* c;
    list_for_each_entry(c, &dev()->mode_config.connector_list, head) out.push_back(c);
    return out;
  }
  static orv::drm_connector* connector(const std::string& name) {
    for (orv::drm_connector* c : connectors())
      if (name == c->name) return c;
    return nullptr;
  }
  static orv::zeduve_connector* zc(const std::string& name) {
    orv::drm_connector* c = connector(name);
    return c ? orv::to_zeduve_connector(c) : nullptr;
  }
  static std::vector<orv::drm_encoder*> encoders() {
    std::vector<orv::drm_encoder*> out;
    orv::drm_encoder* e;
    drm_for_each_encoder(e, dev()) out.push_back(e);
    return out;
  }

  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  uint64_t pages() const {
    return uint64_t(machine->free_pages()) + machine->page_table_pages() + orv::page_record_pages();
  }

  // pages() with the pages the allocator's size classes and the OS heap's
  // classes keep counted as free (they never go back to the system).
  uint64_t held_pages() const { return pages() + orv::slab_class_pages() + machine->heap_class_pages(); }

  // A monitor on DDC line `line` with this EDID (empty: none).
  void monitor(int line, const std::vector<uint8_t>& edid) { gpu->ddc(size_t(line)).eeprom.data = edid; }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
  uint64_t pages_before = 0;
  uint64_t held_before = 0;   // held_pages() before the driver came up
};

// EDIDs: digital (input bit 7) or analog, with a 1920x1080 preferred timing.
inline std::vector<uint8_t> edid_of(bool digital) {
  sim::fixtures::BaseBlock b;
  b.name = digital ? "ORV DIGITAL" : "ORV ANALOG";
  b.input = digital ? 0xa5 : 0x08;
  return sim::fixtures::base_block(b);
}

}  // namespace dce
