// Vectors per second through the interrupt handler of a booted Zeda 10
// board (pre-filter, get_wptr, decode, dispatch to a source whose process
// does nothing, set_rptr) for bursts of 1, 31 and 1000 vectors the IH model
// wrote, with the heap allocations per vector and the register accesses and
// read-pointer reports per pass beside their bounds; then the cost of the
// poll thread's idle tick (the pre-filter on an empty ring).
#include <stdio.h>

#include <chrono>

#include "bench/bench_status.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/drm/drm_device.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "orvgfx/cursor.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/ih_writer.h"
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

// The block's ring functions, wrapped to count the write-pointer reads and
// read-pointer reports of the handler (the pre-filter's read included).
const zeduve_ih_funcs* block_funcs = nullptr;
u64 wptr_reads = 0, rptr_reports = 0;
u32 counting_get_wptr(zeduve_device* adev, zeduve_ih_ring* ih) {
  ++wptr_reads;
  return block_funcs->get_wptr(adev, ih);
}
void counting_decode(zeduve_device* adev, zeduve_ih_ring* ih, zeduve_iv_entry* e) { block_funcs->decode_iv(adev, ih, e); }
void counting_set_rptr(zeduve_device* adev, zeduve_ih_ring* ih) {
  ++rptr_reports;
  block_funcs->set_rptr(adev, ih);
}
constexpr zeduve_ih_funcs kCounting = {counting_get_wptr, counting_decode, counting_set_rptr};
constexpr zeduve_irq_src_funcs kFuncs = {nullptr, empty_process};
zeduve_irq_src source = {0, nullptr, &kFuncs};
// A slot no block of the board takes (the memory controller's fault source
// holds client 18, source 0): the first free source of client 8 from 224 on.
constexpr u32 kClient = 8, kFirstSource = 224;
u32 g_source = kFirstSource;

void measure(zeduve_device* adev, sim::Gpu& gpu, sim::IhWriter& w, int burst) {
  constexpr int kVectors = 200'000;
  const int rounds = kVectors / burst;
  sim::IhWriter::Vector v;
  v.client = kClient;
  v.source = g_source;
  double driver_s = 0;
  const u64 allocs0 = slab_allocations;
  const size_t doorbell0 = w.doorbell_rptrs(0).size();
  const u64 wptr0 = wptr_reads, rptr0 = rptr_reports;
  u64 reg_in_handler = 0, calls = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < burst; ++i) w.raise(v);
    irq_masked masked;
    const u64 regs_before = gpu.register_accesses();
    const auto t0 = clk::now();
    if (ih_irq_prefilter(adev->irq.irq, adev_to_drm(adev))) {
      zeduve_irq_handler(0, adev_to_drm(adev));
      ++calls;
    }
    driver_s += std::chrono::duration<double>(clk::now() - t0).count();
    reg_in_handler += gpu.register_accesses() - regs_before;
  }
  const u64 vectors = u64(rounds) * burst;
  // A pass reads at most 31 vectors: the fewest passes a burst can take.
  const u64 passes = u64(rounds) * ((burst + 30) / 31);
  const u64 reports = rptr_reports - rptr0, reads = wptr_reads - wptr0;
  const size_t doorbells = w.doorbell_rptrs(0).size() - doorbell0;
  printf("burst %4d: %10.0f vectors/s through the handler, %.3f heap allocations per vector (bound 0)\n", burst,
         vectors / driver_s, double(slab_allocations - allocs0) / vectors);
  printf("  %llu handler calls, %llu passes of at most 31 (%.1f vectors per pass); per pass: "
         "%.2f register accesses (bound 0: the write pointer comes from its memory copy, the read pointer "
         "goes to the doorbell), %.2f read-pointer reports (bound 1; %.2f seen by the model's doorbell), "
         "%.2f write-pointer reads (bound 1, plus 2 per handler call: the pre-filter's and the loop's first: %.2f)\n",
         static_cast<unsigned long long>(calls), static_cast<unsigned long long>(passes), double(vectors) / passes,
         double(reg_in_handler) / passes, double(reports) / passes, double(doorbells) / passes,
         double(reads) / passes, 1.0 + 2.0 * calls / passes);
}

}  // namespace

int main() {
  sim::GpuConfig g;
  g.device_id = 0x687F;   // ZEDA10
  g.vram_bytes = 64u << 20;
  g.rom = sim::fixtures::rom_image(0x1002, g.device_id, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::IhWriter writer(*gpu);
  writer.fault().lose_line = true;   // the benchmark calls the handler itself
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  // Every file the board's firmware folder holds for the chip.
  sim::fixtures::install_board_files(m, *gpu);
  zeduve_stub_block_hook = [](zeduve_device*, int, const char*, zeduve_stub_hook, u32) { return 0; };
  m.run_kernel([&] {
    if (runtime_init("") != 0 || drm_core_init() != 0 || i2c_init() != 0 || zeduve_init() != 0) return;
    zeduve_device* adev = board_adev();
    if (!adev || !adev->irq.installed) {
      printf("ih: the board did not come up\n");
      return;
    }
    while (g_source < ZEDUVE_MAX_IRQ_SRC_ID && zeduve_irq_add(adev, kClient, g_source, &source) != 0) ++g_source;
    if (g_source == ZEDUVE_MAX_IRQ_SRC_ID) {
      printf("ih: every source of client %u from %u on is taken\n", kClient, kFirstSource);
      return;
    }
    block_funcs = adev->irq.ih_funcs;
    adev->irq.ih_funcs = &kCounting;
    for (int burst : {1, 31, 1000}) measure(adev, *gpu, writer, burst);
    constexpr int kTicks = 1'000'000;
    const auto t0 = clk::now();
    int busy = 0;
    const u64 reads0 = wptr_reads;
    for (int i = 0; i < kTicks; ++i) {
      irq_masked masked;
      busy += ih_irq_prefilter(adev->irq.irq, adev_to_drm(adev));
    }
    const double s = std::chrono::duration<double>(clk::now() - t0).count();
    printf("idle poll tick: %.1f ns (pre-filter on an empty ring, %d busy, %.2f write-pointer reads per tick)\n",
           s * 1e9 / kTicks, busy, double(wptr_reads - reads0) / kTicks);
    adev->irq.ih_funcs = block_funcs;
    bench::completed = true;
  });
  return bench::exit_code(m.board());
}
