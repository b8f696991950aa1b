// Scenario: the driver image's entry on a simulated PC with a ZEDA10-class
// GPU (video BIOS in its ROM, the GPU information file and the SMU image in
// the firmware folder), as orvsim boots it; the board shows the bring-up.
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include "tests/support/test_machine.h"

TEST(Scenario, zeda10_board_shows_the_bring_up_lines) {
  sim::GpuConfig g;
  g.device_id = 0x687F;
  g.rom = sim::fixtures::rom_image(0x1002, 0x687F, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_strict(true);   // every register the bring-up touches is named
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  m.write_file(sim::gpu_info_path("zeda10"), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot("");
  const std::vector<std::string> lines = m.board_lines();
  // In this order on the board (other lines between them).
  const std::vector<std::string> want = {
      "[drm] zeduve kernel modesetting enabled.",
      "[drm] initializing kernel modesetting (ZEDA10 0x1002:0x687F 0x1002:0x0000 0x00).",
      "[drm] register mmio size: 524288",
      "[drm] PCIE atomic ops is not supported",
      "[drm] add ip block number 0 <soc15_common>",
      "[drm] add ip block number 1 <gmc_v9_0>",
      "[drm] add ip block number 2 <zeda10_ih>",
      "[drm] add ip block number 3 <psp>",
      "[drm] add ip block number 4 <gfx_v9_0>",
      "[drm] add ip block number 5 <sdma_v4_0>",
      "[drm] add ip block number 6 <powerkit>",
      "[drm] add ip block number 7 <dm>",
      "[drm] add ip block number 8 <uvd_v7_0>",
      "[drm] add ip block number 9 <vce_v4_0>",
      "disabled ip block: 8 <uvd_v7_0>",
      "disabled ip block: 9 <vce_v4_0>",
      "zeduve: SE 4, SH per SE 1, CU per SH 16, active_cu_number 64",   // counted by the GFX block
      "[drm] Initialized zeduve 3.42.0 20150101 for 0000:01:00.0 on minor 0",
      "orvgfx: zeduve ready",
  };
  size_t at = 0;
  for (const std::string& w : want) {
    auto it = std::find_if(lines.begin() + long(at), lines.end(),
                           [&](const std::string& l) { return l.find(w) != std::string::npos; });
    ASSERT_NE(it, lines.end()) << "missing after line " << at << ": " << w << "\n" << m.board();
    at = size_t(it - lines.begin()) + 1;
  }
  EXPECT_EQ(m.board().find("Fatal error during GPU init"), std::string::npos);
}
