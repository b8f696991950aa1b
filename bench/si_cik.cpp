// The SI and CIK SoC code: the SI PLL divider search per call beside a
// brute-force search over every VCO and post divider, and the virtual time
// of an SI and a CIK device init (a gen 1 link raised to gen 3 with its ten
// equalization passes, the MC sequencer upload and its training, the GART,
// the UPLL and VCE PLL handshakes) beside a budget of 3 s, with the host
// time each boot takes; the Razozo APU beside them (no link raise, no MC
// firmware).
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <algorithm>
#include <chrono>
#include <random>

#include "drivers/gpu/drm/dov/zeduve/si.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_device.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The reference: every VCO, every valid post divider.
int brute(uint32_t ref, uint32_t a, uint32_t b, uint32_t* fb_out) {
  uint32_t best = ~0u;
  int r = -22;
  auto post = [](uint32_t vco, uint32_t clk) -> uint32_t {
    for (uint32_t p = 1; p <= 128; ++p)
      if ((p <= 5 || !(p & 1)) && vco / p <= clk) return p;
    return 0;
  };
  for (uint32_t vco = std::max({125000u, a, b}); vco <= 250000; vco += 100) {
    const uint64_t fb = uint64_t(vco) * 16384 / ref;
    if (fb > 0x03FFFFFF) break;
    const uint32_t pa = post(vco, a), pb = post(vco, b);
    if (!pa || !pb) break;
    const uint32_t score = (a - vco / pa) + (b - vco / pb);
    if (score < best) {
      best = score;
      *fb_out = uint32_t(fb);
      r = 0;
      if (!score) break;
    }
  }
  return r;
}

void divider_search() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> clk(20000, 100000);
  constexpr int kCalls = 2000;
  std::vector<uint32_t> a(kCalls), b(kCalls);
  for (int i = 0; i < kCalls; ++i) a[i] = clk(rng), b[i] = clk(rng);
  volatile uint32_t sink = 0;
  auto t0 = clock_type::now();
  for (int i = 0; i < kCalls; ++i) {
    orv::si_pll_dividers d{};
    if (!orv::si_calc_upll_dividers(2700, a[i], b[i], &d)) sink = sink + d.fb_div;
  }
  auto t1 = clock_type::now();
  for (int i = 0; i < kCalls; ++i) {
    uint32_t fb = 0;
    if (!brute(2700, a[i], b[i], &fb)) sink = sink + fb;
  }
  auto t2 = clock_type::now();
  const double driver = std::chrono::duration<double, std::nano>(t1 - t0).count() / kCalls;
  const double host = std::chrono::duration<double, std::nano>(t2 - t1).count() / kCalls;
  printf("SI divider search: %.0f ns per call, brute force %.0f ns per call\n", driver, host);
  printf("ratio si divider search vs brute force | driver %.0f ns | host %.0f ns | %.3f\n", driver, host,
         driver / host);
}

void device_init(const char* name, uint16_t device, bool plls, bool discrete = true) {
  sim::GpuConfig g;
  g.device_id = device;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  sim::MachineConfig mc;
  if (discrete) mc.pci.push_back(gpu->si_cik()->make_bridge());
  sim::SiCikSoc::Link l;
  l.trained_gen = 1;
  gpu->si_cik()->set_link(l);
  mc.pci.push_back(gpu);
  orv::zeduve_pcie_gen_cap = 0x70007;
  sim::Machine m(mc);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  const auto h0 = clock_type::now();
  m.boot("");
  const double virt = double(m.now_ns()) / 1e9;
  uint64_t pll_ns = 0;
  if (plls)
    m.run_kernel([&] {
      orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
      auto* adev = orv::drm_to_adev(static_cast<orv::drm_device*>(orv::pci_get_drvdata(p)));
      const uint64_t t = m.now_ns();
      (void)adev->asic_funcs->set_uvd_clocks(adev, 53300, 40000);
      (void)adev->asic_funcs->set_vce_clocks(adev, 53300, 40000);
      pll_ns = m.now_ns() - t;
    });
  const auto h1 = clock_type::now();
  printf("%s device init: %.3f s of virtual time (budget 3 s, %s), then PLL programming %.3f s, host %.1f ms, link gen %d, "
         "MC %s, GART %s\n",
         name, virt, virt <= 3.0 ? "within" : "OVER", double(pll_ns) / 1e9,
         std::chrono::duration<double, std::milli>(h1 - h0).count(), gpu->si_cik()->current_gen(),
         gpu->legacy_mc()->trained() ? "trained" : gpu->legacy_mc()->uploaded() ? "untrained" : "no upload",
         gpu->mc_apertures().gart_enabled ? "enabled" : "off");
}

}  // namespace

int main(int argc, char** argv) {
  // One machine per process: the boots run in child invocations.
  if (argc > 1) {
    const std::string which = argv[1];
    if (which == "si") device_init("SI (Vezizu)", 0x6798, true);
    else if (which == "apu") device_init("CIK APU (Razozo)", 0x1304, false, false);
    else device_init("CIK (Zuvadiv)", 0x6649, false);
    return 0;
  }
  divider_search();
  for (const char* which : {"si", "cik", "apu"}) {
    char cmd[512];
    snprintf(cmd, sizeof cmd, "%s %s", argv[0], which);
    if (system(cmd) != 0) return 1;
  }
  return 0;
}
