// Boards whose memory controller comes up live: Zeda 10, Zeda 20 and
// Vovudaru boot with the GMC 9 block, and the boot log and the hub
// registers show the placement, the GART and the programmed hubs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/soc15_hub_model.h"
#include "sim/machine.h"

namespace gmc9_scenario_test {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  std::shared_ptr<sim::Gpu> gpu;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Lines at error level, without the DRM prefix.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("*ERROR*") != std::string::npos) out.push_back(l.substr(l.find("*ERROR*")));
    return out;
  }
  uint32_t reg(const char* name) const { return gpu->named(name); }
};

Booted boot(uint16_t device, const char* gpu_info) {
  sim::GpuConfig g;
  g.device_id = device;
  g.rom = sim::fixtures::rom_image(0x1002, device, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_strict(true);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  if (gpu_info) m.write_file(sim::gpu_info_path(gpu_info), sim::gpu_info_file());
  m.boot("");
  return {m.board_lines(), m.board(), gpu};
}

}  // namespace gmc9_scenario_test

namespace g9s = gmc9_scenario_test;

TEST(Gmc9Scenario, zeda10_log) {
  const g9s::Booted b = g9s::boot(0x687F, "zeda10");
  ADD_FAILURE() << b.board;
}
