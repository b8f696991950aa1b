// GPU VMs on a booted Zeda 10 board: the lookup of a mapping by page in a VM
// with 10 000 mappings (the interval tree) beside a linear scan of the same
// ranges, and a VMID grab per job for each hub, with idle VMIDs (each job
// of a new VM takes the least recently used one) and with every VMID busy
// (the job gets the ring's shared wait fence, or builds the fence array).
// Page-table updates with each backend for 1 GB of contiguous VRAM, 512
// 2 MB-aligned 2 MB mappings and 10 000 scattered system pages: entries and
// IB dwords written, jobs per update and CPU time, beside the number of
// entries the reference walker says the mapping needs.  The copy-engine
// backend runs on a test ring of the copy kind whose page-table packets the
// model executes (the board's own copy engines are not brought up).
#include <stdio.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/dma-resv.h"
#include <set>
#include "include/drm/drm_device.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/machine.h"
#include "tests/rings/test_ring_kind.h"
#include "tests/vm/te_pte_funcs.h"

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

// A VM whose page tables the CPU updates: the board's copy engines have no
// running scheduler before the copy-engine part starts one, and a VM that
// would update through them cannot be made (-12).
int cpu_vm_init(zeduve_device* adev, zeduve_vm* vm) {
  zeduve_vm_manager& m = adev->vm_manager;
  const u32 mode = m.vm_update_mode;
  m.vm_update_mode = ZEDUVE_VM_USE_CPU_FOR_GFX | ZEDUVE_VM_USE_CPU_FOR_COMPUTE;
  const int r = zeduve_vm_init(adev, vm);
  m.vm_update_mode = mode;
  return r;
}

void bench_lookup(zeduve_device* adev) {
  constexpr u64 kMappings = 10000;
  const u64 kLookups = u64(bench::scaled(1'000'000));
  zeduve_vm vm;
  if (const int ir = cpu_vm_init(adev, &vm)) {
    bench::failed = true;
    printf("vm init failed (%d)\n", ir);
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
  const int kJobs = bench::scaled(20000);
  static zeduve_ring_funcs funcs[ZEDUVE_VMID_HUBS];
  static zeduve_ring ring[ZEDUVE_VMID_HUBS];
  for (u32 hub = 0; hub < ZEDUVE_VMID_HUBS; ++hub) {
    funcs[hub].vmhub = hub;
    ring[hub] = {};
    ring[hub].adev = adev;
    ring[hub].funcs = &funcs[hub];
    ring[hub].idx = hub;
    zeduve_vm vm;
    if (const int ir = cpu_vm_init(adev, &vm)) {
      bench::failed = true;
      printf("vm init failed (%d)\n", ir);
      return;
    }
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

// Forwards to a backend and counts what the updates write.
struct Counts {
  u64 entries = 0, dwords = 0, jobs = 0;
};
Counts counts;
const zeduve_vm_update_funcs* real = nullptr;
int count_update(zeduve_vm_update_params* p, zeduve_bo_vm* t, u64 pe, u64 addr, unsigned n, u32 incr, u64 f) {
  zeduve_job* job = p->job;
  const u32 len = job ? job->ibs[0].length_dw : 0;
  const int r = real->update(p, t, pe, addr, n, incr, f);
  if (job && p->job != job) {   // the backend submitted its full job and began another
    counts.dwords += len;
    ++counts.jobs;
  }
  counts.entries += n;
  return r;
}
int count_commit(zeduve_vm_update_params* p, dma_fence** f) {
  if (p->job) {
    counts.dwords += p->job->ibs[0].length_dw;
    ++counts.jobs;
  }
  return real->commit(p, f);
}
zeduve_vm_update_funcs counting;

void bench_updates(zeduve_device* adev, sim::Gpu& gpu, bool sdma) {
  zeduve_vm_manager& m = adev->vm_manager;
  if (sdma && !m.vm_pte_num_scheds) {
    printf("page-table updates, copy-engine backend: no copy engine on this board\n");
    return;
  }
  const u32 mode = m.vm_update_mode;
  m.vm_update_mode = sdma ? 0 : ZEDUVE_VM_USE_CPU_FOR_GFX | ZEDUVE_VM_USE_CPU_FOR_COMPUTE;
  zeduve_vm vm;
  const int ir = zeduve_vm_init(adev, &vm);
  m.vm_update_mode = mode;
  if (ir) {
    bench::failed = true;
    printf("vm init failed (%d)\n", ir);
    return;
  }
  real = vm.update_funcs;
  counting = *real;
  counting.update = count_update;
  counting.commit = count_commit;
  vm.update_funcs = &counting;
  if (zeduve_bo_reserve(vm.root.bo, true)) return;
  const sim::VmWalker walker(gpu, {m.root_level, m.block_size, m.max_pfn, true});
  const u64 root_pa = zeduve_gmc_vram_mc2pa(adev, zeduve_bo_gpu_offset(vm.root.bo));
  std::vector<dma_addr_t> scattered(10000);
  for (size_t i = 0; i < scattered.size(); ++i)
    scattered[i] = static_cast<dma_addr_t>(0x10000000u + ((i * 7919u) % scattered.size()) * 8192u);
  struct Case {
    const char* what;
    u64 pfn, pages, each;   // `each` pages per mapping
    const dma_addr_t* pages_addr;
  };
  const Case cases[] = {
      {"1 GB contiguous VRAM", 0x100000, 262144, 262144, nullptr},
      {"512 x 2 MB VRAM, 2 MB aligned", 0x200000, 262144, 512, nullptr},
      {"10000 scattered GTT pages", 0x300000, 10000, 10000, scattered.data()},
  };
  for (const Case& c : cases) {
    counts = {};
    const u64 flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_READABLE | (c.pages_addr ? ZEDUVE_PTE_SYSTEM : 0);
    u64 updates = 0;
    auto t0 = clk::now();
    int r = 0;
    for (u64 done = 0; !r && done < c.pages; done += c.each, ++updates) {
      r = zeduve_vm_bo_update_mapping(adev, adev, &vm, false, false, nullptr, c.pfn + done, c.pfn + done + c.each - 1,
                                      flags, (done * 4096) % (32ull << 20), nullptr, c.pages_addr, nullptr, nullptr);
      if (!r) r = zeduve_vm_update_pdes(adev, &vm, false);
    }
    (void)dma_resv_wait_timeout(vm.root.bo->tbo.base.resv, true, false, 100000);
    const double ms = std::chrono::duration<double, std::milli>(clk::now() - t0).count();
    // The entries a walk ends at, one per leaf or huge entry the range needs.
    std::set<std::pair<u32, u64>> needed;
    for (u64 i = 0; i < c.pages; ++i) {
      const auto steps = walker.walk(root_pa, c.pfn + i);
      const auto& last = steps.back();
      needed.insert({last.level, (c.pfn + i) >> walker.shift(last.level)});
    }
    printf("page-table update, %s backend, %s: %s, %llu entries written (walker minimum %zu), %llu IB dwords, "
           "%.2f jobs per update, %.1f ms\n",
           sdma ? "copy-engine" : "CPU", c.what, r ? "FAILED" : "ok", static_cast<unsigned long long>(counts.entries),
           needed.size(), static_cast<unsigned long long>(counts.dwords),
           updates ? static_cast<double>(counts.jobs) / static_cast<double>(updates) : 0.0, ms);
    (void)zeduve_vm_bo_update_mapping(adev, adev, &vm, false, false, nullptr, c.pfn, c.pfn + c.pages - 1, 0, 0,
                                      nullptr, nullptr, nullptr, nullptr);
  }
  (void)dma_resv_wait_timeout(vm.root.bo->tbo.base.resv, true, false, 100000);
  zeduve_bo_unreserve(vm.root.bo);
  vm.update_funcs = real;
  zeduve_vm_fini(adev, &vm);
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
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) {
      bench::failed = true;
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
    bench_updates(adev, *gpu, false);
    // The copy engine: a test ring's scheduler serves the page-table updates.
    rt::TestRing ring;
    adev->gfx_timeout = 1000;
    if (drm_sched_fence_slab_init() != 0 || rt::start_test_ring(m, *gpu, adev, ring, 0, 4096, &rt::te_copy_funcs, true)) {
      printf("page-table updates, copy-engine backend: the test ring did not start\n");
      return;
    }
    zeduve_vm_manager& vmm = adev->vm_manager;
    vmm.vm_pte_funcs = &vmt::kTePteFuncs;
    vmm.vm_pte_scheds[0] = &ring.ring.sched;
    vmm.vm_pte_num_scheds = 1;
    bench_updates(adev, *gpu, true);
    vmm.vm_pte_num_scheds = 0;
    vmm.vm_pte_scheds[0] = nullptr;
    vmm.vm_pte_funcs = nullptr;
    rt::stop_test_ring(adev, ring, 0);
    bench::completed = true;
  });
  return bench::exit_code();
}
