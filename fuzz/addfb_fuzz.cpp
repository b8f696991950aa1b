// Random add-framebuffer requests against the framebuffer verification of
// a DCE 8 board (Zuvadiv), booted once per process on the machine model:
// an accepted framebuffer never has a plane outside its buffer, a refused
// one keeps no reference (fuzz/addfb_case.h).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "fuzz/addfb_case.h"
#include "fuzz/model_device.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace {

sim::Machine& board() {
  static std::shared_ptr<sim::Gpu> gpu = [] {
    sim::GpuConfig g;
    g.device_id = 0x6649;
    g.vram_bytes = 64u << 20;
    return std::make_shared<sim::Gpu>(g);
  }();
  static sim::Machine m([] {
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    return c;
  }());
  static bool up = false;
  if (!up) {
    // The memory controller's sequencer firmware, which the live GMC 7 loads.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
    m.run_kernel([] {
      if (orv::runtime_init("") || orv::i2c_init() || orv::drm_core_init() || orv::drm_sched_fence_slab_init() ||
          orv::zeduve_init())
        abort();
    });
    up = true;
  }
  return m;
}

orv::zeduve_device* adev() { return fuzzwork::model_adev(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Machine& m = board();
  m.run_kernel([&] {
    orv::zeduve_device* a = adev();
    if (!a || addfb::run_case(a, data, size) < 0) abort();
  });
  return 0;
}
