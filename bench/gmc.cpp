// The memory controller's retry-fault filter and kernel buffers on a booted
// board.  The filter runs per fault interrupt: its cost per fault is
// reported for new (random) keys and for keys seen again within the window,
// beside a host hash-set insert and lookup of the same keys.  Kernel
// buffers (created, pinned, bound, mapped; then unmapped, unpinned, freed)
// of 4 KB and 1 MB in GTT and VRAM are timed beside a plain buffer-manager
// buffer of the same size created and dropped on the same device.
#include <stdio.h>

#include <chrono>
#include <random>
#include <unordered_set>
#include <vector>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_device.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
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

orv::zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

void lay_out(zeduve_device* adev) {
  zeduve_gmc& g = adev->gmc;
  pci_dev* p = adev->pdev;
  g.aper_base = static_cast<u32>(p->resource[0].start);
  g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
  g.reported_vram_size = g.usable_vram_size = 256ull << 20;
  g.visible_vram_size = g.aper_size;
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  g.gart_size = 64ull << 20;
  zeduve_gmc_place_vram(adev, &g, 0x8000000000ull);
  zeduve_gmc_place_gart(adev, &g);
  zeduve_gmc_place_agp(adev, &g);
}

void bench_filter(zeduve_device* adev) {
  const size_t kFaults = size_t(bench::scaled(2'000'000));
  std::mt19937_64 rng(7);
  std::vector<u64> random_keys(kFaults), repeated_keys(kFaults);
  for (u64& k : random_keys) k = (rng() & 0xFFFFFFFFF000ull);
  for (size_t i = 0; i < kFaults; ++i) repeated_keys[i] = 0x100000000ull + (i % 16) * 0x1000;

  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<u64>& keys = pass ? repeated_keys : random_keys;
    // Stamps 50 apart: 256 entries span more than the window, so the ring
    // never reads full and each fault walks its chain.
    u64 stamp = 1'000'000;
    size_t dropped = 0;
    const auto t0 = clk::now();
    for (u64 k : keys) dropped += zeduve_gmc_fault_seen(adev, k, 5, stamp += 50);
    const double filter_ns = ns_since(t0, kFaults);

    std::unordered_set<u64> set;
    set.reserve(pass ? 64 : kFaults);
    size_t found = 0;
    const auto t1 = clk::now();
    for (u64 k : keys) {
      const u64 key = (k << 4) | 5;
      if (set.find(key) != set.end()) ++found;
      else set.insert(key);
    }
    const double set_ns = ns_since(t1, kFaults);
    printf("fault filter, %s keys: %.1f ns per fault (%zu dropped); host hash set: %.1f ns (%zu found); ratio %.2f\n",
           pass ? "repeated" : "random", filter_ns, dropped, set_ns, found, filter_ns / set_ns);
    printf("ratio fault filter per fault, %s keys | driver %.1f ns | host %.1f ns | %.2f\n",
           pass ? "repeated" : "random", filter_ns, set_ns, filter_ns / set_ns);
  }
}

void plain_destroy(ttm_buffer_object* bo) {
  drm_gem_object_release(&bo->base);
  kfree(bo);
}

double plain_buffer_ns(zeduve_device* adev, u32 size, int n) {
  ttm_device* bdev = zeduve_ttm_device(adev);
  const auto t0 = clk::now();
  for (int i = 0; i < n; ++i) {
    auto* bo = static_cast<ttm_buffer_object*>(kzalloc(sizeof(ttm_buffer_object), GFP_KERNEL));
    drm_gem_private_object_init(adev_to_drm(adev), &bo->base, size);
    ttm_place pl = {0, 0, TTM_PL_TT, 0};
    ttm_placement placement = {1, &pl, 1, &pl};
    if (ttm_bo_init(bdev, bo, size, ttm_bo_type_kernel, &placement, 0, false, nullptr, nullptr, plain_destroy)) {
      bench::failed = true;
      printf("plain buffer failed\n");
      return 0;
    }
    ttm_bo_put(bo);
    (void)ttm_bo_delayed_delete(bdev, true);
  }
  return ns_since(t0, static_cast<size_t>(n));
}

void bench_kernel_buffers(zeduve_device* adev) {
  struct Case {
    u32 size;
    u32 domain;
    const char* name;
    int n;
  } cases[] = {{4096, ZEDUVE_GEM_DOMAIN_GTT, "4 KB GTT", 20000},
               {1u << 20, ZEDUVE_GEM_DOMAIN_GTT, "1 MB GTT", 500},
               {4096, ZEDUVE_GEM_DOMAIN_VRAM, "4 KB VRAM", 20000},
               {1u << 20, ZEDUVE_GEM_DOMAIN_VRAM, "1 MB VRAM", 2000}};
  for (Case& c : cases) {
    c.n = bench::scaled(c.n);
    const auto t0 = clk::now();
    for (int i = 0; i < c.n; ++i) {
      zeduve_bo* bo = nullptr;
      u64 gpu = 0;
      void* cpu = nullptr;
      if (zeduve_bo_create_kernel(adev, c.size, 4096, c.domain, &bo, &gpu, &cpu)) {
        bench::failed = true;
        printf("kernel buffer failed\n");
        return;
      }
      zeduve_bo_free_kernel(&bo, &gpu, &cpu);
      (void)ttm_bo_delayed_delete(&adev->mman.bdev, true);
    }
    const double kernel_ns = ns_since(t0, static_cast<size_t>(c.n));
    const double plain_ns = plain_buffer_ns(adev, c.size, c.n);
    printf("kernel buffer %s: %.0f ns create+free; plain buffer: %.0f ns; ratio %.2f\n", c.name, kernel_ns, plain_ns,
           kernel_ns / plain_ns);
    printf("ratio kernel buffer %s vs plain buffer | driver %.0f ns | host %.0f ns | %.2f\n", c.name, kernel_ns,
           plain_ns, kernel_ns / plain_ns);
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
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev) {
      printf("the board did not come up\n");
      return;
    }
    // A board whose memory controller came up has its layout and buffer
    // layer already.
    const bool live = adev->gart.ready;
    if (!live) {
      lay_out(adev);
      if (zeduve_bo_init(adev) != 0) {
        printf("buffer-object layer did not start\n");
        return;
      }
    }
    bench_filter(adev);
    bench_kernel_buffers(adev);
    if (!live) zeduve_bo_fini(adev);
    bench::completed = true;
  });
  return bench::exit_code();
}
