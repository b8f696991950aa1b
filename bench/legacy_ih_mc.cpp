// On a booted Vivur board: the virtual time of the memory controller's
// hardware init (golden settings, MC programming, the sequencer upload and
// its training waits, GART enable) beside its budget of 100 ms, and 16-byte
// vectors per second through the interrupt handler (pre-filter, get_wptr,
// decode, dispatch to a source whose process does nothing, the read pointer
// through the doorbell) for bursts of 1, 31 and 1000; bench_ih gives the
// 32-byte figure of the SOC15 path beside it.
#include <stdio.h>

#include <chrono>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/spinlock.h"
#include "orvgfx/cursor.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "sim/machine.h"
#include "tests/support/test_blocks.h"

using namespace orv;

namespace {

using clk = std::chrono::steady_clock;

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* d = p ? pci_get_drvdata(p) : nullptr;
  return d ? drm_to_adev(static_cast<drm_device*>(d)) : nullptr;
}

int empty_process(zeduve_device*, zeduve_irq_src*, zeduve_iv_entry*) { return 1; }
constexpr zeduve_irq_src_funcs kFuncs = {nullptr, empty_process};
zeduve_irq_src source = {0, nullptr, &kFuncs};

void measure(zeduve_device* adev, sim::IhWriter& w, int burst) {
  constexpr int kVectors = 200'000;
  const int rounds = kVectors / burst;
  sim::IhWriter::Vector v;
  v.source = 0x2A;
  double driver_s = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < burst; ++i) w.raise(v);
    irq_masked masked;
    const auto t0 = clk::now();
    if (ih_irq_prefilter(adev->irq.irq, adev_to_drm(adev))) zeduve_irq_handler(0, adev_to_drm(adev));
    driver_s += std::chrono::duration<double>(clk::now() - t0).count();
  }
  printf("burst %4d: %10.0f 16-byte vectors/s through the handler\n", burst, double(rounds) * burst / driver_s);
}

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x6920;   // VIVUR
  g.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::IhWriter writer(*gpu);
  writer.fault().lose_line = true;   // the benchmark calls the handler itself
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  zeduve_stub_block_hook = [](zeduve_device*, int, const char*, zeduve_stub_hook, u32) { return 0; };
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || zeduve_init() != 0) return;
    zeduve_device* adev = board_adev();
    if (!adev || !adev->irq.installed || zeduve_irq_add(adev, 0, 0x2A, &source) != 0) {
      printf("legacy_ih_mc: the board did not come up\n%s", m.board().c_str());
      return;
    }
    // The memory controller again from a stopped sequencer.
    const zeduve_ip_funcs* f = gmc_v8_0_ip_block.funcs;
    (void)f->hw_fini(adev);
    gpu->legacy_mc()->set_running(false);
    const uint64_t t0 = m.now_ns();
    const int r = f->hw_init(adev);
    const double ms = double(m.now_ns() - t0) / 1e6;
    printf("Vivur memory-controller hardware init: %.3f ms of virtual time (budget 100 ms), result %d, trained %d\n",
           ms, r, gpu->legacy_mc()->trained() ? 1 : 0);
    for (int burst : {1, 31, 1000}) measure(adev, writer, burst);
    bench::completed = true;
  });
  return bench::exit_code();
}
