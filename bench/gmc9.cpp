// The GMC 9 block on a booted Zeda 10 board: register accesses of one TLB
// flush (GFX hub without the semaphore, MM hub with it) and of the block's
// hardware and late init, each beside the count its steps imply, and the
// virtual time of a hardware init beside a budget of 50 ms.
#include <stdio.h>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

namespace {

using namespace orv;

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

// Register accesses the steps imply.
constexpr u64 kFlushGfx = 3;   // request write, dummy read, one acknowledge read
constexpr u64 kFlushMm = 4;    // semaphore read, request write, acknowledge read, release
// One hub's GART enable: context 0 base/start/end 6, AGP 3, system aperture
// 2, default page 2, fault default 2, control 2 RMW 2, L1 RMW 2, L2 RMW 2 +
// RMW 2 + 2 writes, context 0 RMW 2, identity 6, contexts 1-15 15 x 6,
// engines 18 x 2.
constexpr u64 kGartEnableHub = 6 + 3 + 2 + 2 + 2 + 2 + 2 + 6 + 2 + 6 + 15 * 6 + 18 * 2;
// Golden 4 RMW, HDP set-up (RMW + 2 writes) and flush, fault defaults 2 x
// RMW, two flushes, two hubs' GART enable.
constexpr u64 kHwInit = 8 + 4 + 1 + 4 + kFlushGfx + kFlushMm + 2 * kGartEnableHub;
// DF parity-write RMW, the fault source's enable: 2 hubs x 16 contexts RMW.
constexpr u64 kLateInit = 2 + 2 * 16 * 2;

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x687F;
  g.vram_bytes = 64u << 20;
  g.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.memory_mb = 256;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev || !adev->gart.ready) {
      printf("the board's memory controller did not come up\n");
      return;
    }
    const zeduve_ip_funcs* f = gmc_v9_0_ip_block.funcs;
    u64 a0 = gpu->register_accesses();
    gmc_v9_0_flush_gpu_tlb(adev, 0, 0, 0);
    printf("TLB flush, GFX hub (no semaphore): %llu register accesses (steps: %llu)\n",
           static_cast<unsigned long long>(gpu->register_accesses() - a0), static_cast<unsigned long long>(kFlushGfx));
    a0 = gpu->register_accesses();
    gmc_v9_0_flush_gpu_tlb(adev, 0, 1, 0);
    printf("TLB flush, MM hub (semaphore): %llu register accesses (steps: %llu)\n",
           static_cast<unsigned long long>(gpu->register_accesses() - a0), static_cast<unsigned long long>(kFlushMm));
    (void)f->hw_fini(adev);
    a0 = gpu->register_accesses();
    const s64 t0 = ktime_get_ns();
    const int r = f->hw_init(adev);
    const s64 t1 = ktime_get_ns();
    printf("hardware init: %llu register accesses (steps: %llu), %.3f ms virtual (budget 50 ms)%s\n",
           static_cast<unsigned long long>(gpu->register_accesses() - a0), static_cast<unsigned long long>(kHwInit),
           static_cast<double>(t1 - t0) / 1e6, r ? " FAILED" : "");
    a0 = gpu->register_accesses();
    (void)f->late_init(adev);
    printf("late init: %llu register accesses (steps: %llu)\n",
           static_cast<unsigned long long>(gpu->register_accesses() - a0), static_cast<unsigned long long>(kLateInit));
    printf("software init: runs once at start-up with the buffer-object layer; not repeated here\n");
    bench::completed = true;
  });
  return bench::exit_code();
}
