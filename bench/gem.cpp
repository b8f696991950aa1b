// GPU buffers on a booted Zeda 10 board whose copy engine is the test engine:
//  - an IB sub-allocation and free of 64 and 4096 bytes beside a host
//    malloc/free pair of the same size;
//  - 64 MB copies GTT -> VRAM and VRAM -> GTT between buffers whose GTT side
//    has no GART range (so it goes through a transfer window): jobs, window
//    updates and copy packets per MB beside the least the path can do (one
//    copy per 2 MB chunk and one window update per side without an address),
//    and the host time per MB beside a memcpy of the same size;
//  - GEM create and destroy of a 4 KB buffer through the service entry, as a
//    program makes them, beside a host malloc/free of 4 KB.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "orvgfx/drm_thread.h"
#include "orvgfx/drm_thread_client.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/rings/test_ring_kind.h"

using namespace rt;

namespace {

using clk = std::chrono::steady_clock;
constexpr u64 kMB = 1ull << 20;

double ns_since(clk::time_point t0, double n) {
  return std::chrono::duration<double, std::nano>(clk::now() - t0).count() / n;
}

void ratio(const char* what, double driver, double host) {
  printf("ratio %s | driver %.1f ns | host %.1f ns | %.2f\n", what, driver, host, driver / host);
}

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

// Keeps the host's optimiser from dropping the peer's work.
volatile uintptr_t sink;

double host_malloc_free(size_t size, int n) {
  const auto t0 = clk::now();
  for (int i = 0; i < n; ++i) {
    void* p = malloc(size);
    sink = reinterpret_cast<uintptr_t>(p);
    free(p);
  }
  return ns_since(t0, n);
}

void bench_sa(zeduve_device* adev) {
  constexpr int kN = 200'000;
  for (u32 size : {64u, 4096u}) {
    const auto t0 = clk::now();
    for (int i = 0; i < kN; ++i) {
      zeduve_ib ib = {};
      if (zeduve_ib_get(adev, nullptr, size, ZEDUVE_IB_POOL_DELAYED, &ib) != 0) {
        printf("IB sub-allocation of %u bytes failed\n", size);
        exit(1);
      }
      zeduve_ib_free(adev, &ib, nullptr);
    }
    const double drv = ns_since(t0, kN);
    char what[48];
    ::snprintf(what, sizeof(what), "IB sub-allocation + free %u B", size);
    ratio(what, drv, host_malloc_free(size, kN));
  }
}

zeduve_bo* make_bo(zeduve_device* adev, u64 size, u32 domain) {
  zeduve_bo_param bp = {};
  bp.size = static_cast<unsigned long>(size);
  bp.byte_align = 4096;
  bp.domain = domain;
  bp.type = ttm_bo_type_device;
  bp.bo_ptr_size = sizeof(zeduve_bo);
  zeduve_bo* bo = nullptr;
  if (zeduve_bo_create(adev, &bp, &bo) != 0) {
    printf("a %llu MB buffer in domain %u could not be made\n", static_cast<unsigned long long>(size / kMB), domain);
    exit(1);
  }
  return bo;
}

void bench_copies(zeduve_device* adev, TestRing& t) {
  constexpr u64 kSize = 64 * kMB;
  zeduve_bo* gtt = make_bo(adev, kSize, ZEDUVE_GEM_DOMAIN_GTT);
  zeduve_bo* vram = make_bo(adev, kSize, ZEDUVE_GEM_DOMAIN_VRAM);
  const bool gtt_window = gtt->tbo.resource->start == ZEDUVE_BO_INVALID_OFFSET;
  std::vector<u8> a(kSize, 0x5A), b(kSize);
  auto t0 = clk::now();
  memcpy(b.data(), a.data(), kSize);
  sink = b[kSize / 2];
  const double host_per_mb = ns_since(t0, kSize / kMB);
  t.engine->copy_packet_limit = 0;
  struct Dir {
    const char* name;
    zeduve_bo *src, *dst;
  } dirs[] = {{"GTT -> VRAM", gtt, vram}, {"VRAM -> GTT", vram, gtt}};
  for (const Dir& d : dirs) {
    t.engine->clear_copy_packets();
    const u64 seq0 = t.ring.fence_drv.sync_seq;
    const zeduve_copy_mem s = {&d.src->tbo, d.src->tbo.resource, 0};
    const zeduve_copy_mem m = {&d.dst->tbo, d.dst->tbo.resource, 0};
    dma_fence* f = nullptr;
    t0 = clk::now();
    const int r = zeduve_ttm_copy_mem_to_mem(adev, &s, &m, kSize, false, nullptr, &f);
    if (r == 0 && f) (void)dma_fence_wait(f, false);
    const double per_mb = ns_since(t0, kSize / kMB);
    const bool ok = r == 0 && f && f->error == 0;
    dma_fence_put(f);
    if (!ok) {
      printf("copy %s failed (%d)\n", d.name, r);
      exit(1);
    }
    u64 windows = 0, copies = 0;
    for (const auto& p : t.engine->copy_packets()) {
      if (p.op != te::OP_COPY) continue;
      // A window update writes GART entries: 8 bytes a page, into the table.
      if (p.dst == zeduve_bo_gpu_offset(adev->gart.bo) || p.dst == zeduve_bo_gpu_offset(adev->gart.bo) + 4096) ++windows;
      else ++copies;
    }
    const u64 jobs = t.ring.fence_drv.sync_seq - seq0;
    const double chunks = double(kSize) / double(2 * kMB);
    const double min_windows = chunks * (gtt_window ? 1 : 0), min_jobs = chunks + min_windows;
    const double mb = double(kSize / kMB);
    printf("copy 64 MB %s: per MB %.2f jobs (least %.2f), %.2f window updates (least %.2f), %.2f copies (least %.2f)\n",
           d.name, jobs / mb, min_jobs / mb, windows / mb, min_windows / mb, copies / mb, chunks / mb);
    char what[48];
    ::snprintf(what, sizeof(what), "copy %s per MB vs memcpy", d.name);
    ratio(what, per_mb, host_per_mb);
  }
  zeduve_bo_unref(&gtt);
  zeduve_bo_unref(&vram);
}

// Inside a program: one request with its record in program memory.  The
// program keeps one record area for all its requests, as a program's own
// stack or heap would, so the loop measures the driver and not the model's
// mapping of a fresh program page per call.
constexpr u32 kArea = 4096;
int call(void* area, zeduve_device* adev, u32 code, const void* rec, u32 size) {
  if (size > kArea) return -EINVAL;
  memcpy(area, rec, size);
  os::service_request req = {};
  req.code = code;
  req.input = static_cast<u32>(reinterpret_cast<uintptr_t>(area));
  req.input_size = size;
  const int r = drm_thread_dispatch(adev_to_drm(adev), &req);
  memcpy(const_cast<void*>(rec), area, size);
  return r;
}

void bench_gem(sim::Machine& m, zeduve_device* adev) {
  constexpr int kN = 5'000;
  double per = 0;
  bool failed = false;
  m.run_program([&] {
    void* area = m.user_alloc(kArea);
    const auto t0 = clk::now();
    for (int i = 0; i < kN && !failed; ++i) {
      drm_zeduve_gem_create c = {};
      c.in.bo_size = 4096;
      c.in.domains = ZEDUVE_GEM_DOMAIN_GTT;
      if (call(area, adev, DRM_THREAD_DRIVER_FIRST + 0x00, &c, sizeof(c)) != 0) failed = true;
      drm_gem_close_rec close = {c.out.handle, 0};
      if (!failed && call(area, adev, DRM_THREAD_CLOSE, &close, sizeof(close)) != 0) failed = true;
    }
    per = ns_since(t0, kN);
    os::service_request rel = {};
    rel.code = DRM_THREAD_RELEASE;
    (void)drm_thread_dispatch(adev_to_drm(adev), &rel);
  });
  if (failed) {
    printf("GEM create/close through the service failed\n");
    exit(1);
  }
  ratio("GEM create + close 4 KB, service", per, host_malloc_free(4096, kN));
}

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x687F;
  g.vram_bytes = 256u << 20;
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
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0 || drm_sched_fence_slab_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev || !adev->mman.initialized || !adev->gart.ready) {
      printf("the board's memory controller did not start the memory manager and the GART\n");
      return;
    }
    static TestRing t;
    adev->gfx_timeout = 1000;
    if (start_test_ring(m, *gpu, adev, t, 0, 1024, &te_copy_funcs, true) != 0) {
      printf("copy ring set-up failed\n");
      return;
    }
    // The board's own copy engine may hold the move entity already: switch
    // it off first, so the entity is made anew on the test ring's scheduler.
    zeduve_ttm_set_buffer_funcs_status(adev, false);
    adev->mman.buffer_funcs = &te_buffer_funcs_v4;
    adev->mman.buffer_funcs_ring = &t.ring;
    zeduve_ttm_set_buffer_funcs_status(adev, true);
    if (!adev->mman.buffer_funcs_enabled) {
      printf("the copy path did not switch on\n");
      return;
    }
    bench_sa(adev);
    bench_copies(adev, t);
    bench_gem(m, adev);
    zeduve_ttm_set_buffer_funcs_status(adev, false);
    status = 0;
  });
  return status;
}
