// The driver's memory managers on a booted board.
//
// VRAM manager: allocation and free of a 4 KB buffer, a 7 MB buffer without
// the contiguous flag (one 1792-page node at 512-page alignment) and a 64 MB
// contiguous one, in an empty manager and in one fragmented by thousands of
// 64 KB buffers with every other one freed; beside the range allocator alone
// doing the same requests over the same holes.
//
// GTT recovery: rewriting the GART entries of 10 000 bound buffers runs under
// the GTT manager's lock, that is with interrupts masked; the longest masked
// stretch of the recovery is printed beside one timer tick (10 ms), the bound
// the interrupt path needs.
#include <stdio.h>

#include <chrono>
#include <vector>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mm.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_resource.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace {

using namespace orv;
using clk = std::chrono::steady_clock;

constexpr u64 kPg = 4096;

double ns_since(clk::time_point t0, size_t n) {
  return std::chrono::duration<double, std::nano>(clk::now() - t0).count() / static_cast<double>(n);
}

orv::zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

struct Request {
  const char* name;
  u64 bytes;
  bool contiguous;
  u64 peer_align;   // what the manager asks the range allocator for
};
constexpr Request kRequests[] = {{"4 KB", 4096, false, 1},
                                 {"7 MB non-contiguous", 7ull << 20, false, 512},
                                 {"64 MB contiguous", 64ull << 20, true, 1}};

// A bare buffer record as the manager sees it.
ttm_buffer_object fake_bo(u64 bytes) {
  ttm_buffer_object b{};
  b.base.size = static_cast<size_t>(bytes);
  b.page_alignment = 1;
  b.type = ttm_bo_type_device;
  return b;
}

// Allocates and frees `r` n times through the VRAM manager; ns per pair, or
// a negative value when an allocation failed.
double manager_pairs(ttm_resource_manager* man, const Request& r, int n) {
  ttm_buffer_object b = fake_bo(r.bytes);
  ttm_place place = {0, 0, TTM_PL_VRAM, r.contiguous ? TTM_PL_FLAG_CONTIGUOUS : 0u};
  const auto t0 = clk::now();
  for (int i = 0; i < n; ++i) {
    ttm_resource* res = nullptr;
    if (man->func->alloc(man, &b, &place, &res)) return -1;
    man->func->free(man, res);
  }
  return ns_since(t0, static_cast<size_t>(n));
}

// The same requests straight to a range allocator.
double range_pairs(drm_mm* mm, const Request& r, int n) {
  drm_mm_node node{};
  const u64 pages = r.bytes / kPg;
  const auto t0 = clk::now();
  for (int i = 0; i < n; ++i) {
    if (drm_mm_insert_node_in_range(mm, &node, pages, r.peer_align, 0, 0, ~u64{0}, DRM_MM_INSERT_BEST)) return -1;
    drm_mm_remove_node(&node);
  }
  return ns_since(t0, static_cast<size_t>(n));
}

void bench_vram_manager(zeduve_device* adev) {
  zeduve_vram_mgr* mgr = &adev->mman.vram_mgr;
  ttm_resource_manager* man = &mgr->manager;
  // The manager over all VRAM, as with the copy engine on.
  const u64 saved_size = man->size;
  const u64 pages = adev->gmc.reported_vram_size / kPg;
  man->size = pages;
  printf("VRAM manager over %llu MB\n", static_cast<unsigned long long>(adev->gmc.reported_vram_size >> 20));

  // Fragmenting: 64 KB buffers over the lower quarter of VRAM, every other one freed.
  std::vector<ttm_resource*> frag;
  ttm_buffer_object small = fake_bo(64 << 10);
  const ttm_place low = {0, 0, TTM_PL_VRAM, 0};
  for (int pass = 0; pass < 2; ++pass) {
    drm_mm peer;
    drm_mm_init(&peer, 0, pages);
    // The peer holds what the manager holds: start-up's reservations and,
    // fragmented, the same 64 KB pieces.
    std::vector<drm_mm_node> held;
    {
      u64 n = 0;
      drm_mm_node* node;
      drm_mm_for_each_node(node, &mgr->mm)++ n;
      held.resize(n);
      size_t i = 0;
      drm_mm_for_each_node(node, &mgr->mm) {
        held[i].start = node->start;
        held[i].size = node->size;
        if (drm_mm_reserve_node(&peer, &held[i])) printf("peer reservation failed\n");
        ++i;
      }
    }
    const char* state = pass ? "fragmented" : "empty";
    if (pass) printf("(fragmented: %zu holes of 64 KB)\n", frag.size());
    for (const Request& r : kRequests) {
      const int n = bench::scaled(r.bytes >= (64ull << 20) ? 2000 : 20000);
      const double drv = manager_pairs(man, r, n);
      const double host = range_pairs(&peer, r, n);
      if (drv < 0 || host < 0) {
        printf("VRAM %s %s: allocation failed\n", r.name, state);
        continue;
      }
      printf("VRAM manager %s, %s: %.0f ns alloc+free; range allocator alone: %.0f ns; ratio %.2f\n", r.name, state,
             drv, host, drv / host);
      printf("ratio VRAM alloc+free %s, %s | driver %.0f ns | host %.0f ns | %.2f\n", r.name, state, drv, host,
             drv / host);
    }
    for (drm_mm_node& h : held) drm_mm_remove_node(&h);
    drm_mm_takedown(&peer);
    if (pass) break;
    // Make the fragmented state for the second pass.
    const u64 quarter = adev->gmc.reported_vram_size / 4 / (64 << 10);
    std::vector<ttm_resource*> all;
    for (u64 i = 0; i < quarter; ++i) {
      ttm_resource* res = nullptr;
      if (man->func->alloc(man, &small, &low, &res)) break;
      all.push_back(res);
    }
    for (size_t i = 0; i < all.size(); ++i) {
      if (i % 2) man->func->free(man, all[i]);
      else frag.push_back(all[i]);
    }
  }
  for (ttm_resource* res : frag) man->func->free(man, res);
  man->size = saved_size;
}

void bench_gtt_recovery(zeduve_device* adev) {
  constexpr int kBuffers = 10000;
  std::vector<zeduve_bo*> bos;
  bos.reserve(kBuffers);
  for (int i = 0; i < kBuffers; ++i) {
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    if (zeduve_bo_create_kernel(adev, 4096, 4096, ZEDUVE_GEM_DOMAIN_GTT, &bo, &gpu, nullptr)) {
      printf("GTT buffer %d failed\n", i);
      break;
    }
    bos.push_back(bo);
  }
  sim::Kernel& k = sim::kernel();
  double total_ns = 0;
  u64 longest = 0;
  constexpr int kRuns = 5;
  for (int run = 0; run < kRuns; ++run) {
    k.longest_masked_ns = 0;
    k.masked_since_ns = 0;
    k.watch_masked = true;
    const auto t0 = clk::now();
    const int r = zeduve_gtt_mgr_recover(&adev->mman.gtt_mgr);
    total_ns += ns_since(t0, 1);
    k.watch_masked = false;
    if (r) printf("recovery failed (%d)\n", r);
    if (k.longest_masked_ns > longest) longest = k.longest_masked_ns;
  }
  const double tick_ns = 10e6;
  printf("GTT recovery over %zu bound buffers: %.0f us per recovery; longest masked stretch %.0f us; one tick %.0f us;"
         " ratio %.3f\n",
         bos.size(), total_ns / kRuns / 1e3, static_cast<double>(longest) / 1e3, tick_ns / 1e3,
         static_cast<double>(longest) / tick_ns);
  printf("ratio GTT recovery, 10000 buffers: longest masked vs one tick | driver %.0f ns | host %.0f ns | %.3f\n",
         static_cast<double>(longest), tick_ns, static_cast<double>(longest) / tick_ns);
  for (zeduve_bo*& bo : bos) zeduve_bo_free_kernel(&bo, nullptr, nullptr);
  (void)ttm_bo_delayed_delete(&adev->mman.bdev, true);
}

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x687F;
  g.vram_bytes = 64u << 20;
  g.vram_total = 2ull << 30;
  g.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.memory_mb = 512;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  int status = 1;
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev || !adev->gart.ready || !adev->mman.initialized) {
      printf("the board's memory controller did not come up\n");
      return;
    }
    bench_vram_manager(adev);
    bench_gtt_recovery(adev);
    status = 0;
  });
  return status;
}
