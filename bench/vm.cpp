// GPU VMs on a booted Zeda 10 board: the lookup of a mapping by page in a VM
// with 10 000 mappings (the interval tree) beside a linear scan of the same
// ranges, and a VMID grab per job for each hub, with idle VMIDs (each job
// of a new VM takes the least recently used one) and with every VMID busy
// (the job gets the ring's shared wait fence, or builds the fence array).
#include <stdio.h>

#include <chrono>
#include <random>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_device.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

namespace {

using namespace orv;
using clk = std::chrono::steady_clock;

double ns_since(clk::time_point t0, size_t n) {
  return std::chrono::duration<double, std::nano>(clk::now() - t0).count() / static_cast<double>(n);
}

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

void bench_lookup(zeduve_device* adev) {
  constexpr u64 kMappings = 10000, kLookups = 1'000'000;
  zeduve_vm vm;
  if (zeduve_vm_init(adev, &vm)) {
    printf("vm init failed\n");
    return;
  }
  zeduve_bo_va* va = zeduve_vm_bo_add(adev, &vm, nullptr);
  struct R {
    u64 start, last;
  };
  std::vector<R> ranges;
  for (u64 i = 0; i < kMappings; ++i) {
    const u64 s = 0x1000 + i * 8;
    if (zeduve_vm_bo_map(adev, va, s * 4096, 0, 4 * 4096, 0)) break;
    ranges.push_back({s, s + 3});
  }
  std::mt19937_64 rng(3);
  std::vector<u64> probes(4096);
  for (u64& p : probes) p = 0x1000 + rng() % (kMappings * 8);
  u64 hits = 0;
  auto t0 = clk::now();
  for (u64 i = 0; i < kLookups; ++i) hits += zeduve_vm_find_mapping(&vm, probes[i & 4095]) != nullptr;
  const double tree = ns_since(t0, kLookups);
  u64 hits2 = 0;
  t0 = clk::now();
  for (u64 i = 0; i < kLookups / 100; ++i) {
    const u64 p = probes[i & 4095];
    for (const R& r : ranges)
      if (r.start <= p && r.last >= p) {
        ++hits2;
        break;
      }
  }
  const double linear = ns_since(t0, kLookups / 100);
  printf("lookup among %zu mappings: tree %.0f ns, linear scan %.0f ns (hits %llu / %llu)\n", ranges.size(), tree,
         linear, static_cast<unsigned long long>(hits), static_cast<unsigned long long>(hits2 * 100));
  zeduve_vm_bo_remove(adev, va);
  zeduve_vm_fini(adev, &vm);
}

const char* gate_name(dma_fence*) { return "bench"; }
const dma_fence_ops gate_ops = {.get_driver_name = gate_name, .get_timeline_name = gate_name};
spinlock_t gate_lock;

void bench_grab(zeduve_device* adev) {
  constexpr int kJobs = 20000;
  static zeduve_ring_funcs funcs[ZEDUVE_VMID_HUBS];
  static zeduve_ring ring[ZEDUVE_VMID_HUBS];
  for (u32 hub = 0; hub < ZEDUVE_VMID_HUBS; ++hub) {
    funcs[hub].vmhub = hub;
    ring[hub] = {};
    ring[hub].adev = adev;
    ring[hub].funcs = &funcs[hub];
    ring[hub].idx = hub;
    zeduve_vm vm;
    if (zeduve_vm_init(adev, &vm)) return;
    std::vector<dma_fence*> fences(kJobs);
    for (auto& f : fences) {
      f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(f, &gate_ops, &gate_lock, dma_fence_context_alloc(1), 1);
    }
    // Idle: every job signals before the next, so a VMID is always idle.
    auto t0 = clk::now();
    for (int i = 0; i < kJobs; ++i) {
      zeduve_job job{};
      job.vm_pd_addr = 0x1000 * (i + 1);
      zeduve_sync sync;
      zeduve_sync_create(&sync);
      (void)zeduve_vmid_grab(&vm, &ring[hub], &sync, fences[i], &job);
      dma_fence_signal(fences[i]);
      zeduve_sync_free(&sync);
    }
    const double idle = ns_since(t0, kJobs);
    // Busy: the managed VMIDs hold unsignalled fences.
    std::vector<dma_fence*> busy;
    for (u32 i = 0; i + 1 < adev->vm_manager.id_mgr[hub].num_ids; ++i) {
      auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
      dma_fence_init(f, &gate_ops, &gate_lock, dma_fence_context_alloc(1), 1);
      busy.push_back(f);
      zeduve_job job{};
      job.vm_pd_addr = 0x100000 + 0x1000 * i;
      zeduve_sync sync;
      zeduve_sync_create(&sync);
      (void)zeduve_vmid_grab(&vm, &ring[hub], &sync, f, &job);
      zeduve_sync_free(&sync);
    }
    t0 = clk::now();
    for (int i = 0; i < kJobs; ++i) {
      zeduve_job job{};
      job.vm_pd_addr = 0x7000000;
      zeduve_sync sync;
      zeduve_sync_create(&sync);
      (void)zeduve_vmid_grab(&vm, &ring[hub], &sync, fences[i], &job);
      zeduve_sync_free(&sync);
    }
    const double waiting = ns_since(t0, kJobs);
    printf("vmid grab, hub %u: idle %.0f ns per job, all busy %.0f ns per job\n", hub, idle, waiting);
    for (dma_fence* f : busy) {
      dma_fence_signal(f);
      dma_fence_put(f);
    }
    dma_fence_put(ring[hub].vmid_wait);
    ring[hub].vmid_wait = nullptr;
    for (dma_fence* f : fences) dma_fence_put(f);
    zeduve_vm_fini(adev, &vm);
  }
}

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
  m.write_file(sim::gpu_info_path("zeda10"), sim::gpu_info_file());
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev || !adev->vm_manager.initialized) {
      printf("the board's memory controller did not start the VM manager\n");
      return;
    }
    bench_lookup(adev);
    bench_grab(adev);
  });
  return 0;
}
