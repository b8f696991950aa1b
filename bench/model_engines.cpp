// The machine model's copy-engine core against the host: a fill of VRAM
// through the GPU's address path beside memset of the same bytes, and a run
// of page-table entries beside a loop that builds and copies them the same
// way into host memory.  Every test that clears buffers or maps pages on a
// board pays these costs.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_status.h"
#include "sim/gpu/engines/ring_engine.h"
#include "sim/machine.h"

namespace {

class Core : public sim::CopyEngineCore {
 public:
  explicit Core(sim::Gpu& gpu) : CopyEngineCore(gpu) {}
  using CopyEngineCore::run_fill;
  using CopyEngineCore::run_ptes;
};

template <typename F>
double best_ns(int reps, F fn) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    auto start = std::chrono::steady_clock::now();
    fn();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (ns < best) best = ns;
  }
  return best;
}

volatile uint8_t sink;

}  // namespace

int main() {
  sim::GpuConfig g;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  sim::MachineConfig config;
  config.pci.push_back(gpu);
  sim::Machine machine(config);
  Core core(*gpu);
  core.copy_packet_limit = 4;

  constexpr uint32_t kFill = 32u << 20;
  const uint64_t dst = gpu->vram_base() + (64u << 20);
  std::vector<uint8_t> host(kFill);
  const double fill = best_ns(5, [&] { core.run_fill(0, dst, 0xA5A55A5Au, kFill, 0); });
  const double set = best_ns(5, [&] {
    memset(host.data(), 0x5A, host.size());
    sink = host[kFill / 2];
  });
  uint32_t probe = 0;
  gpu->gpu_read(dst + kFill - 4, &probe, 4);
  if (probe != 0xA5A55A5Au || core.copy_packets().back().faulted) bench::failed = true;
  printf("ratio model fill of 32 MB of VRAM vs memset | driver %.0f ns | host %.0f ns | %.2f\n", fill, set, fill / set);

  constexpr uint32_t kPtes = 64 * 1024;   // 512 KB of entries: 256 MB mapped
  std::vector<uint64_t> table(kPtes);
  const double ptes = best_ns(5, [&] { core.run_ptes(0, dst, 0x100000000ull, kPtes, 4096, 0x71); });
  const double loop = best_ns(5, [&] {
    std::vector<uint64_t> built(kPtes);
    for (uint32_t i = 0; i < kPtes; ++i) built[i] = (0x100000000ull + uint64_t(i) * 4096) | 0x71;
    memcpy(table.data(), built.data(), 8ull * kPtes);
    sink = uint8_t(table[kPtes / 2]);
  });
  uint64_t last = 0;
  gpu->gpu_read(dst + 8ull * (kPtes - 1), &last, 8);
  if (last != ((0x100000000ull + uint64_t(kPtes - 1) * 4096) | 0x71) || core.pte_packets().back().faulted)
    bench::failed = true;
  core.clear_pte_packets();
  printf("ratio model PTE run of %u entries vs build and copy | driver %.0f ns | host %.0f ns | %.2f\n", kPtes, ptes,
         loop, ptes / loop);
  bench::completed = true;
  return bench::exit_code();
}
