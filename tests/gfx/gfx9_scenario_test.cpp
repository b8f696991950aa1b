// Scenario: a Zeda 10 board boots with the GFX 9 block live.  Its CP and RLC
// images come through the security processor, the graphics ring, the KIQ
// and the kernel compute queues start on the model's command processors,
// and every ring and IB test passes without an error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

namespace gfx9_scenario_test {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  uint64_t gfx_fences = 0, gfx_ibs = 0, gfx_irqs = 0;
  uint64_t comp_fences = 0, comp_ibs = 0, comp_irqs = 0;
  std::string gfx_error, comp_error, kiq_error;
  std::vector<uint32_t> maps;   // ring ids of the queues the KIQ mapped
  uint64_t kiq_queue_mask = 0;
  size_t count(const std::string& part) const {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
};

Booted boot(uint16_t device, const char* gpu_info, const char* cmdline) {
  sim::GpuConfig g;
  g.device_id = device;
  g.rom = sim::fixtures::rom_image(0x1002, device, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_strict(true);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  if (gpu_info) m.write_file(sim::gpu_info_path(gpu_info), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot(cmdline);
  Booted b{m.board_lines(), m.board()};
  if (!gpu->gc9()) return b;
  if (sim::CpEngine* e = gpu->gc9()->gfx_engine()) {
    b.gfx_fences = e->fences_written();
    b.gfx_ibs = e->ibs_run();
    b.gfx_irqs = e->irqs_raised();
    b.gfx_error = e->error();
  }
  if (sim::CpEngine* e = gpu->gc9()->queue_engine(1, 0, 0)) {   // comp_1.0.0
    b.comp_fences = e->fences_written();
    b.comp_ibs = e->ibs_run();
    b.comp_irqs = e->irqs_raised();
    b.comp_error = e->error();
  }
  if (sim::CpEngine* e = gpu->gc9()->queue_engine(2, 1, 0)) {   // the KIQ: MEC 2, pipe 1, queue 0
    for (const auto& r : e->maps()) b.maps.push_back(sim::CpEngine::Identity{r.me, r.pipe, r.queue}.ring_id());
    b.kiq_queue_mask = e->set_resources_mask();
    b.kiq_error = e->error();
  }
  return b;
}

}  // namespace gfx9_scenario_test

TEST(Gfx9Scenario, zeda10_board_boots_with_the_gfx9_block_live) {
  const gfx9_scenario_test::Booted b = gfx9_scenario_test::boot(0x687F, "zeda10", "");
  EXPECT_EQ(b.count("[drm] add ip block number 4 <gfx_v9_0>"), 1u) << b.board;
  EXPECT_EQ(b.count("disabled ip block: 4 <gfx_v9_0>"), 0u);
  EXPECT_EQ(b.count("[drm] kiq ring mec 2 pipe 1 q 0"), 1u);
  EXPECT_EQ(b.count("[drm] Initialized zeduve"), 1u);
  // No ring or IB test failed, no fence needed the fallback timer, and the
  // only error lines are those of the blocks still disabled and of the
  // missing display.
  EXPECT_EQ(b.count("test failed"), 0u);
  EXPECT_EQ(b.count("Fence fallback timer expired"), 0u);
  EXPECT_EQ(b.count("Fatal error"), 0u);
  EXPECT_EQ(b.count("*ERROR*"), b.count("*ERROR* disabled ip block") + b.count("*ERROR* orv: no connected output"))
      << b.board;
  EXPECT_EQ(b.count("*ERROR* disabled ip block"), 4u) << b.board;
  // The graphics ring ran its IB test and the ring test fences, with interrupts.
  EXPECT_EQ(b.gfx_error, "");
  EXPECT_GE(b.gfx_ibs, 1u);
  EXPECT_GE(b.gfx_fences, 1u);
  EXPECT_GE(b.gfx_irqs, 1u);
  // The KIQ took the queue mask and mapped the compute queue, which ran its IB test.
  EXPECT_EQ(b.kiq_error, "");
  EXPECT_NE(b.kiq_queue_mask, 0u);
  EXPECT_EQ(b.maps, (std::vector<uint32_t>{sim::CpEngine::Identity{1, 0, 0}.ring_id()}));
  EXPECT_EQ(b.comp_error, "");
  EXPECT_GE(b.comp_ibs, 1u);
  EXPECT_GE(b.comp_irqs, 1u);
}
