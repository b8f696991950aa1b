// Start-up of the default board (Ziza 10, device 0x731F): the simulated time
// from the probe to the end of late init, beside a budget of 2 s, and the
// register accesses of the probe before the first block hook and of each
// init phase (early, software, hardware and late init over all blocks), printed beside the previous run's figures kept in
// bench/nv_baseline.txt ("phase accesses" lines, "startup_ms N").  Run with
// --write to store this run's figures as the new baseline.
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/support/test_blocks.h"

namespace {

sim::Gpu* the_gpu = nullptr;
std::map<std::string, uint64_t> accesses;   // by phase
orv::zeduve_stub_hook current = orv::ZEDUVE_HOOK_LATE_FINI;   // before the first hook: the probe
uint64_t mark = 0;

const char* phase_name(orv::zeduve_stub_hook h) {
  switch (h) {
    case orv::ZEDUVE_HOOK_EARLY_INIT: return "early_init";
    case orv::ZEDUVE_HOOK_SW_INIT: return "sw_init";
    case orv::ZEDUVE_HOOK_HW_INIT: return "hw_init";
    case orv::ZEDUVE_HOOK_LATE_INIT: return "late_init";
    case orv::ZEDUVE_HOOK_LATE_FINI: return "probe";
    default: return "other";
  }
}

// Called before every listed block's hook: what ran since the last call
// belongs to the phase then current.
int on_hook(orv::zeduve_device*, int, const char*, orv::zeduve_stub_hook h, uint32_t) {
  const uint64_t now = the_gpu->register_accesses();
  accesses[phase_name(current)] += now - mark;
  mark = now;
  current = h;
  return 0;
}

std::map<std::string, double> read_baseline(const char* path) {
  std::map<std::string, double> b;
  FILE* f = fopen(path, "r");
  if (!f) return b;
  char name[64];
  double v;
  while (fscanf(f, "%63s %lf", name, &v) == 2) b[name] = v;
  fclose(f);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc > 1 && strcmp(argv[1], "--write") == 0;
  const char* baseline_path = "bench/nv_baseline.txt";   // run from the top of the tree
  sim::GpuConfig gc;
  gc.device_id = 0x731F;
  auto gpu = std::make_shared<sim::Gpu>(gc);
  gpu->set_address(1, 0, 0);
  the_gpu = gpu.get();
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  machine.write_file(sim::gpu_info_path("ziza10"), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  double startup_ms = 0;
  machine.run_kernel([&] {
    if (orv::runtime_init(nullptr) != 0 || orv::drm_core_init() != 0 || orv::i2c_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    // Behind the hook every built block runs its own hooks; the blocks not in
    // the tree become test blocks that touch no register.
    orv::zeduve_stub_block_hook = on_hook;
    mark = gpu->register_accesses();
    const int64_t t0 = orv::ktime_get_ns();
    const int r = orv::zeduve_init();
    startup_ms = double(orv::ktime_get_ns() - t0) / 1e6;
    on_hook(nullptr, 0, nullptr, orv::ZEDUVE_HOOK_EARLY_FINI, 0);
    orv::zeduve_stub_block_hook = nullptr;
    if (r) printf("zeduve_init returned %d\n", r);
  });
  const std::map<std::string, double> base = read_baseline(baseline_path);
  auto prev = [&](const std::string& k) {
    auto it = base.find(k);
    return it == base.end() ? std::string("-") : std::to_string(static_cast<long long>(it->second));
  };
  printf("%-12s %12s %12s\n", "figure", "this run", "baseline");
  printf("%-12s %12.0f %12s   (budget 2000 ms of virtual time)\n", "startup_ms", startup_ms, prev("startup_ms").c_str());
  for (const char* p : {"probe", "early_init", "sw_init", "hw_init", "late_init"})
    printf("%-12s %12llu %12s\n", p, static_cast<unsigned long long>(accesses[p]), prev(p).c_str());
  if (startup_ms > 2000) printf("over budget\n");
  if (write) {
    FILE* f = fopen(baseline_path, "w");
    if (!f) return 1;
    fprintf(f, "startup_ms %.0f\n", startup_ms);
    for (const char* p : {"probe", "early_init", "sw_init", "hw_init", "late_init"})
      fprintf(f, "%s %llu\n", p, static_cast<unsigned long long>(accesses[p]));
    fclose(f);
  }
  return 0;
}
