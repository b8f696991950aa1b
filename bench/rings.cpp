// Jobs per second through entity -> scheduler -> ring -> model ring engine ->
// ring fence, with 1, 4 and 16 entities feeding one test ring of a booted
// board.  The engine executes each frame (IB of 4 NOPs, fence with interrupt)
// 10 us of virtual time after the previous one; the host time it spends
// executing packets is the model's share, the rest is the driver's (the job,
// the scheduler, the ring writes, fence processing and the runtime under them).
#include <stdio.h>

#include <chrono>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/rings/test_ring_kind.h"

using namespace rt;

namespace {

using clk = std::chrono::steady_clock;
constexpr int kJobs = 20'000;
constexpr int kOutstanding = 64;

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

void measure(zeduve_device* adev, TestRing& t, int entities) {
  static drm_sched_entity ent[16];
  static dma_fence* window[kOutstanding];
  for (int i = 0; i < entities; ++i)
    if (drm_sched_entity_init(&ent[i], DRM_SCHED_PRIORITY_NORMAL, t.list, 1, nullptr) != 0) return;
  const u64 model0 = t.engine->model_ns();
  const auto t0 = clk::now();
  for (int n = 0; n < kJobs; ++n) {
    dma_fence*& slot = window[n % kOutstanding];
    if (slot) {
      // A submitter bounded by its ring: at most 64 jobs outstanding.
      (void)dma_fence_wait(slot, false);
      dma_fence_put(slot);
      slot = nullptr;
    }
    zeduve_job* job = nullptr;
    if (zeduve_job_alloc_with_ib(adev, 64, ZEDUVE_IB_POOL_DIRECT, &job) != 0) return;
    for (u32 i = 0; i < 4; ++i) job->ibs[0].ptr[i] = te::NOP;
    job->ibs[0].length_dw = 4;
    if (zeduve_job_submit(job, &ent[n % entities], nullptr, &slot) != 0) return;
  }
  for (dma_fence*& f : window) {
    if (!f) continue;
    (void)dma_fence_wait(f, false);
    dma_fence_put(f);
    f = nullptr;
  }
  const double host_ns = std::chrono::duration<double, std::nano>(clk::now() - t0).count();
  const double model_ns = double(t.engine->model_ns() - model0);
  for (int i = 0; i < entities; ++i) drm_sched_entity_destroy(&ent[i]);
  printf("%2d entities: %9.0f jobs/s; driver %8.1f ns/job, model %7.1f ns/job\n", entities,
         kJobs / (host_ns / 1e9), (host_ns - model_ns) / kJobs, model_ns / kJobs);
}

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x687F;
  g.vram_bytes = 64u << 20;
  g.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0 || drm_sched_fence_slab_init() != 0) {
      bench::failed = true;
      printf("set-up failed\n");
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev) {
      printf("the board did not come up\n");
      return;
    }
    static TestRing t;
    t.engine = std::make_unique<sim::RingEngine>(m, *gpu, 0, kLine0);
    t.engine->latency_ns = 10'000;
    t.ring.funcs = &te_funcs;
    orv::snprintf(t.ring.name, sizeof(t.ring.name), "bench");
    if (zeduve_ring_init(adev, &t.ring, 256, nullptr, 0, 1, nullptr) != 0 || zeduve_ring_test_helper(&t.ring) != 0) {
      bench::failed = true;
      printf("ring set-up failed\n");
      return;
    }
    t.list[0] = &t.ring.sched;
    irq_rings[0] = &t;
    if (request_irq(int(kLine0), ring_irq, 0, "bench", &t) != 0) return;
    for (int entities : {1, 4, 16}) measure(adev, t, entities);
    bench::completed = true;
  });
  return bench::exit_code();
}
