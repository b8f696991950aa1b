// SI dynamic power management: the leakage lookup table (16 x 32 values of
// 32.32 fixed point) rebuilt on the host, with its worst error against a
// double-precision computation; the interrupt-masked virtual time of one SMC
// firmware upload beside words x register-access cost; and the virtual time
// of an enable and of a state switch on a booted SI board.
#include <stdio.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/init.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/si_power_tables.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The table is computed 200 times for the timing, then once more, untimed, to compare each value
// with the same formula in double.
void leakage_table() {
  // The reference below divides av, bv, t_slope and t_intercept by 1e8, so 4521550 stands for
  // 0.0452155; t_ref is used undivided.
  const orv::si_leakage_coefficients c = {0, 0, 4521550, 309631529, -1270850, 4513710, 40};
  constexpr int kRuns = 200;
  // Volatile, so the compiler must keep the sums and cannot drop the timed calls as unused.
  volatile uint32_t sink = 0;
  const auto t0 = clock_type::now();
  for (int run = 0; run < kRuns; ++run)
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 32; ++j) sink = sink + orv::si_calculate_leakage(50, &c, uint16_t(1200 - 13 * j), 1000 * (4 * i + 60));
  const double us = std::chrono::duration<double, std::micro>(clock_type::now() - t0).count() / kRuns;
  double worst = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 32; ++j) {
      // The driver takes thousandths, the reference whole units. Voltage falls from 1200 (1.2) at
      // j = 0 to 1200 - 13 * 31 = 797 (0.797), and temperature rises from 60 at i = 0 to 120 at i
      // = 15, passed as 60000 to 120000.
      const double V = (1200 - 13 * j) / 1000.0, T = 4 * i + 60;
      const double a = c.t_slope / 1e8 * V + c.t_intercept / 1e8;
      // The quotient of the two exponentials equals exp(a * (T - t_ref)), which is 1 at the
      // reference temperature. The 0.5 corresponds to the 50 passed to the driver.
      const double want = 0.5 * std::exp(a * T) / std::exp(a * c.t_ref) * (c.av / 1e8) * std::exp(c.bv / 1e8 * V) * V * 1000;
      const double got = orv::si_calculate_leakage(50, &c, uint16_t(1200 - 13 * j), 1000 * (4 * i + 60));
      // Relative error for values above 1, absolute error below, so a tiny expected value cannot
      // inflate the result.
      const double err = std::fabs(got - want) / (want > 1 ? want : 1);
      if (err > worst) worst = err;
    }
  printf("si_dpm leakage table: %.1f us per rebuild of 512 values, worst relative error %.5f against double\n", us,
         worst);
}

// The three timings run in sequence on one board, under one hold of the power-management lock. An
// early return from the kernel function leaves the figures at 0.
void board() {
  sim::GpuConfig g;
  g.device_id = 0x6798;
  g.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(g);
  // The GPU gets bus 1 because it is placed behind the bridge, which is added to the machine
  // first.
  gpu->set_address(1, 0, 0);
  sim::MachineConfig c;
  c.pci.push_back(gpu->si_cik()->make_bridge());
  c.pci.push_back(gpu);
  sim::Machine m(c);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  uint64_t upload_ns = 0, enable_ns = 0, switch_ns = 0;
  uint32_t words = 0;
  m.run_kernel([&] {
    if (orv::runtime_init("") || orv::drm_core_init()) return;
    (void)orv::zeduve_init();
    // The search goes on from the last match until it finds a device with driver data, passing
    // over those no driver has claimed.
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    while (p && !orv::pci_get_drvdata(p)) p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, p);
    if (!p) return;
    orv::zeduve_device* adev = orv::drm_to_adev(static_cast<orv::drm_device*>(orv::pci_get_drvdata(p)));
    orv::mutex_lock(&adev->pm.lock);
    // Power management is off while the firmware is loaded, and the enable timed below therefore
    // starts from the disabled state.
    orv::si_dpm_disable(adev);
    uint64_t t = m.now_ns();
    (void)orv::zeduve_si_load_smc_ucode(adev, orv::SI_SMC_SRAM_END);
    upload_ns = m.now_ns() - t;
    // Read before si_dpm_enable, so nothing the enable does can enter the count.
    words = gpu->si_smc()->upload_words();
    t = m.now_ns();
    (void)orv::si_dpm_enable(adev);
    enable_ns = m.now_ns() - t;
    t = m.now_ns();
    (void)orv::si_dpm_set_power_state(adev);
    switch_ns = m.now_ns() - t;
    orv::mutex_unlock(&adev->pm.lock);
  });
  // The second figure charges one register access per word; the gap between the two is what the
  // upload spends beyond its data words.
  printf("si_dpm upload: %u words in %.1f us of interrupt-masked virtual time; words x access cost %.1f us\n", words,
         upload_ns / 1000.0, words * double(sim::kRegAccessNs) / 1000.0);
  printf("si_dpm enable: %.3f ms virtual; state switch: %.3f ms virtual\n", enable_ns / 1e6, switch_ns / 1e6);
}

}  // namespace

int main() {
  leakage_table();
  board();
  return 0;
}
