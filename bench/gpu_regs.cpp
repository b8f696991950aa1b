// Register access of the GPU driver into the GPU model, and whole device
// bring-ups with test blocks: host time per access and per bring-up, and the
// share of it spent in the model (the model's own cost per access, measured
// by calling it directly, times the accesses the driver made).
#include <stdio.h>

#include <chrono>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/device.h"
#include "include/kernel/init.h"
#include "include/kernel/mm.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "bench/bench_status.h"
#include "sim/machine.h"

namespace {

const int kAccesses = bench::scaled(1'000'000);
// Each cycle starts and ends the device's kernel threads; the RAM pages and
// heap blocks a cycle does not give back are reported (none is expected).
const int kBringUps = bench::scaled(200);

double ns_since(std::chrono::steady_clock::time_point start, int n) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n;
}

}  // namespace

int main() {
  sim::GpuConfig gc;
  gc.device_id = 0x687F;   // ZEDA10
  gc.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(gc);
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  machine.write_file(sim::gpu_info_path("zeda10"), sim::gpu_info_file());
  const auto chip = gpu->profile().chip;
  for (const auto& f : sim::fixtures::psp_chip_files(chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(chip)) machine.write_file(f.first, f.second);
  bool failed = true;
  machine.run_kernel([&] {
    if (orv::runtime_init(nullptr) != 0 || orv::drm_core_init() != 0 || orv::zeduve_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    auto* ddev = pdev ? static_cast<orv::drm_device*>(orv::pci_get_drvdata(pdev)) : nullptr;
    if (!ddev) {
      printf("no device came up\n");
      return;
    }
    orv::zeduve_device* adev = orv::drm_to_adev(ddev);
    constexpr uint32_t reg = 0x3000;

    // The model alone (its MMIO entry, as the processor's access reaches it)
    // and the driver's accessor (bounds and flag checks, the MMIO primitive);
    // the best of three rounds each, interleaved.
    volatile uint32_t sink = 0;
    double model_w = 1e9, model_r = 1e9, drv_w = 1e9, drv_r = 1e9;
    auto best = [](double& b, double v) { b = v < b ? v : b; };
    for (int round = 0; round < 3; ++round) {
      auto t = std::chrono::steady_clock::now();
      for (int i = 0; i < kAccesses; ++i) gpu->mmio()->mmio_write(reg * 4, 4, uint32_t(i));
      best(model_w, ns_since(t, kAccesses));
      t = std::chrono::steady_clock::now();
      for (int i = 0; i < kAccesses; ++i) sink = sink + uint32_t(gpu->mmio()->mmio_read(reg * 4, 4));
      best(model_r, ns_since(t, kAccesses));
      t = std::chrono::steady_clock::now();
      for (int i = 0; i < kAccesses; ++i) orv::zeduve_device_wreg(adev, reg, uint32_t(i), 0);
      best(drv_w, ns_since(t, kAccesses));
      t = std::chrono::steady_clock::now();
      for (int i = 0; i < kAccesses; ++i) sink = sink + orv::zeduve_device_rreg(adev, reg, 0);
      best(drv_r, ns_since(t, kAccesses));
    }

    printf("register write: driver %.1f ns, model alone %.1f ns (model share %.0f%%)\n", drv_w, model_w,
           100.0 * model_w / drv_w);
    printf("register read:  driver %.1f ns, model alone %.1f ns (model share %.0f%%)\n", drv_r, model_r,
           100.0 * model_r / drv_r);
    printf("ratio register read | driver %.1f ns | host %.1f ns | %.2f\n", drv_r, model_r, drv_r / model_r);
    printf("ratio register write | driver %.1f ns | host %.1f ns | %.2f\n", drv_w, model_w, drv_w / model_w);

    // Whole bring-ups: remove, then probe again (device init with every block).
    // Each cycle releases the device's managed resources after the remove,
    // as the PCI core's unbind does, so the DRM device and its minor go.
    const orv::pci_device_id* id = orv::pci_match_id(orv::zeduve_pci_ids, pdev);
    const uint64_t acc0 = gpu->register_accesses();
    const uint64_t calls0 = machine.service_calls();
    // What the runtime keeps by design (its object classes' pages and the
    // pages of its page records) is not memory a cycle lost.
    // Idle workers retire one at a time, the last started first, each after
    // an idle period: the queues settle before each count.
    auto settle = [] { orv::msleep(int(orv::jiffies_to_msecs(orv::kWorkerIdleTicks)) * 8); };
    auto lost_pages = [&] {
      return int64_t(machine.held_memory().pages) - orv::slab_class_pages() - orv::page_record_pages();
    };
    settle();
    const int64_t pages0 = lost_pages();
    const uint32_t blocks0 = machine.held_memory().blocks - orv::slab_class_blocks();
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < kBringUps; ++i) {
      orv::zeduve_pci_remove(pdev);
      (void)orv::devres_release_all(&pdev->dev);
      if (orv::zeduve_pci_probe(pdev, id) != 0) {
        printf("bring-up %d failed\n", i);
        const std::string board = machine.board();
        printf("last lines of the debug board:\n%s\n", board.substr(board.size() > 2000 ? board.size() - 2000 : 0).c_str());
        return;
      }
    }
    const double per = ns_since(t, kBringUps);
    settle();
    const double accesses = double(gpu->register_accesses() - acc0) / kBringUps;
    const double calls = double(machine.service_calls() - calls0) / kBringUps;
    const double model_part = accesses * (model_r + model_w) / 2;
    printf("bring-up (remove + probe): %.1f us, %.0f register accesses, %.0f OS calls; model share %.1f%%\n",
           per / 1000, accesses, calls, 100.0 * model_part / per);
    printf("RAM pages not returned per remove + probe: %.1f (%lld in %d)\n", double(lost_pages() - pages0) / kBringUps,
           static_cast<long long>(lost_pages() - pages0), kBringUps);
    printf("heap blocks not returned per remove + probe: %.1f\n",
           (double(machine.held_memory().blocks - orv::slab_class_blocks()) - blocks0) / kBringUps);
    failed = false;
  });
  return failed ? 1 : 0;
}
