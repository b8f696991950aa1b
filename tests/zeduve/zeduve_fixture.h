// A simulated board for the GPU driver: one GPU of a chosen device id with a
// video BIOS and the GPU information files, the driver stack brought up on
// a kernel thread as start-up does it, and test blocks behind every listed
// block that record each hook call (and fail the one a test names).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/kernel/mm.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/gpu_scheduler.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "runtime/os/orvaleos.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/support/test_blocks.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"


namespace zt {

struct Call {
  int index;
  std::string name;
  orv::zeduve_stub_hook hook;
  uint32_t state;
  bool operator==(const Call& o) const {
    return index == o.index && name == o.name && hook == o.hook && state == o.state;
  }
};

inline const char* hook_name(orv::zeduve_stub_hook h) {
  static const char* const names[] = {"early_init", "sw_init", "hw_init", "late_init", "resume", "set_cg",
                                      "set_pg", "early_fini", "hw_fini", "sw_fini", "late_fini", "suspend",
                                      "check_soft_reset", "pre_soft_reset", "soft_reset", "post_soft_reset"};
  return names[h];
}
inline void PrintTo(const Call& c, std::ostream* os) {
  *os << c.index << ":" << c.name << "." << hook_name(c.hook);
  if (c.hook == orv::ZEDUVE_HOOK_SET_CG || c.hook == orv::ZEDUVE_HOOK_SET_PG) *os << "(" << c.state << ")";
}

struct Recorder {
  std::vector<Call> calls;
  int fail_index = -1;
  orv::zeduve_stub_hook fail_hook = orv::ZEDUVE_HOOK_EARLY_INIT;
  int fail_err = 0;
};
inline Recorder rec;

inline int record_hook(orv::zeduve_device*, int index, const char* name, orv::zeduve_stub_hook hook, uint32_t state) {
  rec.calls.push_back({index, name, hook, state});
  // A gating hook fails when asked to gate; ungating it again succeeds.
  const bool gating = hook == orv::ZEDUVE_HOOK_SET_CG || hook == orv::ZEDUVE_HOOK_SET_PG;
  return index == rec.fail_index && hook == rec.fail_hook && (!gating || state == 0) ? rec.fail_err : 0;
}

// The chips that read a GPU information file, by file name.
inline const char* const kGpuInfoNames[] = {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi",
                                            "dezo_varu", "ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"};

struct BoardConfig {
  uint16_t device = 0x687F;   // ZEDA10
  uint8_t revision = 0;
  bool rom = true;
  bool gpu_info = true;
  uint32_t memory_mb = 256;   // the machine's RAM
  // The memory-controller block runs its own hooks (on the SOC15 boards it
  // starts the memory manager and the GART); false lists it as a test block
  // only, for tests that start memory themselves (memory_fixture.h).
  bool live_mc = true;
  // The SOC15 boards' graphics block runs its own hooks; false (the default)
  // lists it as a test block only, as before it was built, for the tests
  // that run the device without it (and boards too small for its buffers).
  // The other families' graphics blocks are live on every board.
  bool live_gfx = false;
  // The board's video BIOS image; empty: the chip profile's synthetic one.
  std::string vbios;
  uint64_t vram_bar = 64ull << 20;  // the VRAM window (BAR 0)
  uint64_t vram_total = 0;          // all VRAM; 0: the chip profile's
  uint32_t doorbell_bytes = 0;      // the doorbell BAR (BAR 2); 0: the chip profile's
  // The SOC15 boards' copy engines run their own hooks; false keeps them a
  // test block, as the tests written before them expect (page tables then
  // stay CPU-written, the device's first rings are the tests' own).
  bool live_sdma = false;
  // The DCE 12 boards' display manager runs its own hooks; false (the
  // default) keeps it a test block, as the tests written while it was a
  // stand-in expect (no Display Core connectors, no display buffers).
  bool live_dm = false;
  // The SOC15 power boards' (Zeda 10, 12, 20 and Daded) power manager runs
  // its own hooks; false (the default) keeps it a test block, as the tests
  // written while it was a stand-in expect (their SMU rigs drive the SMU
  // managers themselves).
  bool live_pm = false;
  // The machine is a guest whose processor reports a hypervisor: a GPU that
  // is not a virtual function is then passed through.
  bool hypervisor = false;
};

class Board {
 public:
  explicit Board(const BoardConfig& bc = {}) {
    sim::GpuConfig g;
    g.device_id = bc.device;
    g.revision = bc.revision;
    g.vram_bytes = bc.vram_bar;
    g.vram_total = bc.vram_total;
    g.doorbell_bytes = bc.doorbell_bytes;
    // The board carries its synthetic video BIOS; without one it has none.
    if (!bc.rom) g.synthetic_vbios = false;
    g.vbios = bc.vbios;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.memory_mb = bc.memory_mb;
    c.cpu_hypervisor = bc.hypervisor;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    if (bc.gpu_info) {
      for (const char* n : kGpuInfoNames) machine->write_file(sim::gpu_info_path(n), sim::gpu_info_file());
      // And the memory controller's sequencer firmware of the chips that load one.
      for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
      // And the security processor's files of the chip.
      for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
      // And the SMU firmware.
      for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
      // And the graphics block's files.
      for (const auto& f : sim::fixtures::gfx10_chip_files(gpu->profile().chip, bc.device, bc.revision))
        machine->write_file(f.first, f.second);
      for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
    }
    rec = Recorder{};
    orv::zeduve_stub_block_hook = record_hook;
    // The security processor keeps its ring and images in memory the
    // memory controller manages: without that block it is a test block too.
    orv::zeduve_stub_only_types =
        bc.live_mc ? 0u
                   : 1u << orv::DOV_IP_BLOCK_TYPE_GMC | 1u << orv::DOV_IP_BLOCK_TYPE_PSP | 1u << orv::DOV_IP_BLOCK_TYPE_GFX;
    // The SOC15 boards' graphics block is live only when asked for: most of
    // those boards are too small for its buffers.
    if (!bc.live_gfx && gpu->profile().family == sim::GpuFamily::SOC15)
      orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_GFX;
    // A chip without security-processor files on the board keeps it a test block.
    if (sim::fixtures::psp_chip_files(gpu->profile().chip).empty())
      orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_PSP;
    if (!bc.live_dm && gpu->profile().family == sim::GpuFamily::SOC15)
      orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_DCE;
    const uint32_t chip = gpu->profile().chip;
    if (!bc.live_pm && chip >= orv::CHIP_ZEDA10 && chip <= orv::CHIP_DADED)
      orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SMC;
    live_sdma = bc.live_sdma;
    if (!bc.live_sdma && gpu->profile().family == sim::GpuFamily::SOC15)
      orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SDMA;
  }
  ~Board() {
    orv::zeduve_stub_block_hook = nullptr;
    orv::zeduve_stub_only_types = 0;
  }

  // Brings the runtime, the DRM core and the GPU driver up (which probes the
  // GPU); then runs fn on the same kernel thread.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        ASSERT_EQ(orv::runtime_init(""), 0);
        ASSERT_EQ(orv::drm_core_init(), 0);
        // The I2C core, which the driver entry starts before the driver.
        ASSERT_EQ(orv::i2c_init(), 0);
        // The scheduler's fence cache, which the driver entry starts too:
        // page-table updates and buffer moves on the copy engines need it.
        ASSERT_EQ(orv::drm_sched_fence_slab_init(), 0);
        pages_before_driver = pages();
        // The SMU's firmware arrives through the security processor: where
        // that is a test block, the SMU is one too.
        // So do the copy engines' on the chips whose engines it loads, and
        // the graphics block's on the chips whose security processor loads it.
        if (orv::zeduve_stub_only_types & 1u << orv::DOV_IP_BLOCK_TYPE_PSP) {
          orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SMC;
          // (The SI and CIK copy engines need no security processor: live
          // when asked for; the VI chips' take their files from the folder.)
          const sim::GpuFamily fam = gpu->profile().family;
          const bool legacy = fam == sim::GpuFamily::SI || fam == sim::GpuFamily::CIK;
          if (fam != sim::GpuFamily::VI && !(live_sdma && legacy))
            orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_SDMA;
          if (gpu->profile().family == sim::GpuFamily::NV || gpu->profile().family == sim::GpuFamily::SOC15)
            orv::zeduve_stub_only_types |= 1u << orv::DOV_IP_BLOCK_TYPE_GFX;
        }
        ASSERT_EQ(orv::zeduve_init(), 0);
        up = true;
      }
      if (fn) fn();
    });
  }

  // The GPU's PCI record and the bound device record (null when the probe failed).
  static orv::pci_dev* pdev() { return orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr); }
  static orv::zeduve_device* adev() {
    orv::pci_dev* p = pdev();
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
  }

  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

  // Lines that are exactly `line`: a message pinned whole, prefix and all.
  size_t lines_equal(const std::string& line) const {
    size_t n = 0;
    for (const std::string& l : machine->board_lines()) n += l == line;
    return n;
  }

  // RAM pages the OS could hand out, counting the page tables it keeps.
  // Free pages plus what the OS and the runtime keep for themselves for good
  // (page tables, page-record pages), so a leak check sees only allocations.
  uint64_t pages() const {
    return uint64_t(machine->free_pages()) + machine->page_table_pages() + orv::page_record_pages();
  }
  // pages() with the pages the allocator's and the OS heap's size classes
  // took counted as held: they never go back, so a class that reaches a new
  // high-water mark keeps its page without anything leaking.
  uint64_t held_pages() const { return pages() + orv::slab_class_pages() + machine->heap_class_pages(); }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
  bool live_sdma = false;   // the SI and CIK copy engines run although the PSP is a test block
  uint64_t pages_before_driver = 0;
};

}  // namespace zt
