// The SMU bring-up of the default board (Ziza 10, device 0x731F) inside a
// full device start-up: the messages and mailbox accesses of the SMU block
// from early to late init, its register accesses per init phase, the time
// its hooks take in virtual and host milliseconds beside a start-up budget
// of 2 s of virtual time, and the messages 1,000 sensor reads send within
// one tick (the metrics cache allows 1).
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/timer.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"
#include "tests/support/test_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

sim::Gpu* the_gpu = nullptr;
// What ran since the last hook call belongs to the block and phase then current.
bool in_smu = false;
orv::zeduve_stub_hook phase = orv::ZEDUVE_HOOK_LATE_FINI;
uint64_t mark_regs = 0;
int64_t mark_virtual = 0;
Clock::time_point mark_host;
std::map<std::string, uint64_t> smu_regs;   // by phase
double smu_virtual_ms = 0, smu_host_ms = 0;

const char* phase_name(orv::zeduve_stub_hook h) {
  switch (h) {
    case orv::ZEDUVE_HOOK_EARLY_INIT: return "early_init";
    case orv::ZEDUVE_HOOK_SW_INIT: return "sw_init";
    case orv::ZEDUVE_HOOK_HW_INIT: return "hw_init";
    case orv::ZEDUVE_HOOK_LATE_INIT: return "late_init";
    default: return "other";
  }
}

void close_span() {
  const uint64_t regs = the_gpu->register_accesses();
  const int64_t now = orv::ktime_get_ns();
  const Clock::time_point host = Clock::now();
  if (in_smu) {
    smu_regs[phase_name(phase)] += regs - mark_regs;
    smu_virtual_ms += double(now - mark_virtual) / 1e6;
    smu_host_ms += std::chrono::duration<double, std::milli>(host - mark_host).count();
  }
  mark_regs = regs;
  mark_virtual = now;
  mark_host = host;
}

int on_hook(orv::zeduve_device*, int, const char* name, orv::zeduve_stub_hook h, uint32_t) {
  close_span();
  in_smu = name && strcmp(name, "smu") == 0;
  phase = h;
  return 0;
}

}  // namespace

int main() {
  sim::GpuConfig gc;
  gc.device_id = 0x731F;
  auto gpu = std::make_shared<sim::Gpu>(gc);
  gpu->set_address(1, 0, 0);
  the_gpu = gpu.get();
  sim::Mp1Model* mp1 = gpu->mp1();
  sim::MachineConfig mc;
  mc.pci.push_back(gpu);
  sim::Machine machine(mc);
  machine.write_file(sim::gpu_info_path("ziza10"), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) machine.write_file(f.first, f.second);
  // The graphics block's CP and RLC files: without them its software init
  // fails (-2) and the device never comes up.
  for (const auto& f : sim::fixtures::gfx10_chip_files(gpu->profile().chip, gc.device_id))
    machine.write_file(f.first, f.second);
  double startup_ms = 0;
  size_t boot_messages = 0, boot_mailbox = 0, sensor_messages = 0;
  bool one_tick = false, up = false;
  machine.run_kernel([&] {
    if (orv::runtime_init(nullptr) != 0 || orv::drm_core_init() != 0 || orv::i2c_init() != 0) {
      printf("set-up failed\n");
      return;
    }
    orv::zeduve_stub_block_hook = on_hook;
    mark_regs = gpu->register_accesses();
    mark_virtual = orv::ktime_get_ns();
    mark_host = Clock::now();
    const int64_t t0 = mark_virtual;
    const int r = orv::zeduve_init();
    close_span();
    in_smu = false;
    startup_ms = double(orv::ktime_get_ns() - t0) / 1e6;
    orv::zeduve_stub_block_hook = nullptr;
    if (r) {
      printf("zeduve_init returned %d\n", r);
      return;
    }
    boot_messages = mp1->trace().size();
    boot_mailbox = mp1->writes().size() + mp1->response_reads();
    orv::pci_dev* pdev = orv::pci_get_device(0x1002, 0x731F, nullptr);
    void* drvdata = pdev ? orv::pci_get_drvdata(pdev) : nullptr;
    orv::zeduve_device* adev = drvdata ? orv::drm_to_adev(static_cast<orv::drm_device*>(drvdata)) : nullptr;
    if (!adev || !adev->dpm_enabled) {
      printf("the power manager does not run\n");
      fputs(machine.board().c_str(), stdout);
      return;
    }
    up = true;
    // Wait for a fresh tick, then read the sensors within it.
    orv::jiffies_update();
    const orv::u32 start = orv::jiffies;
    while (orv::jiffies == start) {
      orv::msleep(1);
      orv::jiffies_update();
    }
    const orv::u32 tick = orv::jiffies;
    const size_t before = mp1->trace().size();
    const orv::u32 sensors[] = {orv::ZEDUVE_PP_SENSOR_GPU_TEMP, orv::ZEDUVE_PP_SENSOR_GPU_LOAD,
                                orv::ZEDUVE_PP_SENSOR_GFX_SCLK, orv::ZEDUVE_PP_SENSOR_GPU_POWER};
    for (int i = 0; i < 1000; i++) {
      orv::u32 v = 0, size = sizeof v;
      (void)orv::zeduve_dpm_read_sensor(adev, sensors[i % 4], &v, &size);
    }
    orv::jiffies_update();
    one_tick = orv::jiffies == tick;
    sensor_messages = mp1->trace().size() - before;
  });
  if (!up) return 1;
  printf("%-34s %10s\n", "figure", "this run");
  printf("%-34s %10zu\n", "messages per bring-up", boot_messages);
  printf("%-34s %10zu\n", "mailbox accesses per bring-up", boot_mailbox);
  for (const char* p : {"early_init", "sw_init", "hw_init", "late_init"})
    printf("%-34s %10llu\n", (std::string("smu register accesses, ") + p).c_str(),
           static_cast<unsigned long long>(smu_regs[p]));
  printf("%-34s %10.3f   (host %.3f ms)\n", "smu bring-up, virtual ms", smu_virtual_ms, smu_host_ms);
  printf("%-34s %10.3f   (budget 2000 ms of virtual time)%s\n", "device start-up, virtual ms", startup_ms,
         startup_ms > 2000 ? " over budget" : "");
  printf("%-34s %10zu   (limit 1)%s%s\n", "messages per 1,000 sensor reads", sensor_messages,
         sensor_messages > 1 ? " over the limit" : "", one_tick ? "" : " (the reads crossed a tick)");
  return 0;
}
