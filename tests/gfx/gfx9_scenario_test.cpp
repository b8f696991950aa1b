// Scenario: a Zeda 10 board boots with the GFX 9 block live.  Its CP and RLC
// images come through the security processor, the graphics ring, the KIQ
// and the kernel compute queues start on the model's command processors,
// and every ring and IB test passes without an error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace gfx9_scenario_test {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  uint64_t gfx_fences = 0, gfx_ibs = 0, gfx_irqs = 0;
  uint64_t comp_fences = 0, comp_ibs = 0, comp_irqs = 0;
  std::string gfx_error, comp_error, kiq_error;
  std::vector<uint32_t> maps;   // ring ids of the queues the KIQ mapped
  uint64_t kiq_queue_mask = 0;
  std::vector<std::string> unnamed;   // accesses to registers no header names
  size_t count(const std::string& part) const {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
};

Booted boot(uint16_t device, std::vector<const char*> gpu_info, const char* cmdline) {
  sim::GpuConfig g;
  g.device_id = device;
  g.rom = sim::fixtures::rom_image(0x1002, device, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  std::vector<std::string> unnamed;
  gpu->set_strict(true, [&unnamed](uint32_t offset, bool write) {
    char t[48];
    snprintf(t, sizeof t, "%s 0x%x", write ? "write" : "read", offset);
    if (std::find(unnamed.begin(), unnamed.end(), t) == unnamed.end()) unnamed.push_back(t);
  });
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  for (const char* chip : gpu_info) m.write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot(cmdline);
  Booted b{m.board_lines(), m.board()};
  b.unnamed = unnamed;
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
  const gfx9_scenario_test::Booted b = gfx9_scenario_test::boot(0x687F, {"zeda10"}, "");
  for (const std::string& u : b.unnamed) ADD_FAILURE() << "unnamed register: " << u;
  EXPECT_EQ(b.count("[drm] add ip block number 4 <gfx_v9_0>"), 1u) << b.board;
  EXPECT_EQ(b.count("disabled ip block: 4 <gfx_v9_0>"), 0u);
  EXPECT_EQ(b.count("[drm] kiq ring mec 2 pipe 1 q 0"), 1u);
  EXPECT_EQ(b.count("[drm] Initialized zeduve"), 1u);
  // No ring or IB test failed, no fence needed the fallback timer, and the
  // only error lines are those of the video blocks still disabled, of the
  // power attributes' registration the platform refuses (the power manager
  // runs) and of the missing display.
  EXPECT_EQ(b.count("test failed"), 0u);
  EXPECT_EQ(b.count("Fence fallback timer expired"), 0u);
  EXPECT_EQ(b.count("Fatal error"), 0u);
  EXPECT_EQ(b.count("*ERROR*"), b.count("*ERROR* disabled ip block") + b.count(orv_test::pm_registration_error()) +
                                    b.count("*ERROR* orv: no connected output"))
      << b.board;
  EXPECT_EQ(b.count("*ERROR* disabled ip block"), 2u) << b.board;
  EXPECT_EQ(b.count("disabled ip block: 5 <powerkit>"), 0u) << b.board;
  EXPECT_EQ(b.count(orv_test::pm_registration_error()), 1u) << b.board;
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

// The other SOC15 chips run the same block: Zeda 12 and 20, Daded and Vazezi with a
// graphics ring, Vovudaru (GFX 9.4) and Derareriz (GFX 9.4.2) compute only.
// On each the KIQ maps the first compute queue, every ring and IB test
// passes on the model's command processors, and the board shows no error
// line but those of a healthy boot.
struct Gfx9Board {
  const char* name;
  uint16_t device;
  bool gfx_ring;
  unsigned block;   // the GFX block's place in the list
};

class Gfx9Boards : public ::testing::TestWithParam<Gfx9Board> {};

TEST_P(Gfx9Boards, boot_with_the_gfx9_block_live_and_every_ring_test_passing) {
  const Gfx9Board& p = GetParam();
  const gfx9_scenario_test::Booted b = gfx9_scenario_test::boot(
      p.device, {"zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu"}, "");
  for (const std::string& u : b.unnamed) ADD_FAILURE() << "unnamed register: " << u;
  EXPECT_EQ(b.count("[drm] add ip block number " + std::to_string(p.block) + " <gfx_v9_0>"), 1u) << b.board;
  EXPECT_EQ(b.count("<gfx_v9_0>"), 1u);
  EXPECT_EQ(b.count("[drm] kiq ring mec 2 pipe 1 q 0"), 1u);
  EXPECT_EQ(b.count("ring gfx uses VM inv eng"), p.gfx_ring ? 1u : 0u);
  EXPECT_EQ(b.count("ring comp_1.0.0 uses VM inv eng"), 1u);
  EXPECT_EQ(b.count("[drm] Initialized zeduve"), 1u);
  EXPECT_EQ(b.count("test failed"), 0u);
  EXPECT_EQ(b.count("Fence fallback timer expired"), 0u);
  EXPECT_EQ(b.count("Fatal error"), 0u);
  for (const std::string& l : b.lines)
    if (l.find("*ERROR*") != std::string::npos && l.find("*ERROR* orv: no connected output") == std::string::npos)
      EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  if (p.gfx_ring) {
    EXPECT_EQ(b.gfx_error, "");
    EXPECT_GE(b.gfx_ibs, 1u);
    EXPECT_GE(b.gfx_fences, 1u);
    EXPECT_GE(b.gfx_irqs, 1u);
  } else {
    EXPECT_EQ(b.gfx_ibs, 0u);
  }
  EXPECT_EQ(b.kiq_error, "");
  EXPECT_NE(b.kiq_queue_mask, 0u);
  EXPECT_EQ(b.maps, (std::vector<uint32_t>{sim::CpEngine::Identity{1, 0, 0}.ring_id()}));
  EXPECT_EQ(b.comp_error, "");
  EXPECT_GE(b.comp_ibs, 1u);
  EXPECT_GE(b.comp_fences, 1u);
  EXPECT_GE(b.comp_irqs, 1u);
}

INSTANTIATE_TEST_SUITE_P(soc15, Gfx9Boards,
                         ::testing::Values(Gfx9Board{"ZEDA12", 0x69A0, true, 4}, Gfx9Board{"ZEDA20", 0x66A0, true, 4},
                                           Gfx9Board{"DADED", 0x15DD, true, 4}, Gfx9Board{"VOVUDARU", 0x738C, false, 4},
                                           Gfx9Board{"VAZEZI", 0x15E7, true, 5},
                                           Gfx9Board{"DERARERIZ", 0x7408, false, 4}),
                         [](const ::testing::TestParamInfo<Gfx9Board>& i) { return std::string(i.param.name); });

