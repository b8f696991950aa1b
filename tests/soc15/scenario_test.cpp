// Scenarios: a Zeda 10 board (video BIOS in its option ROM) through device
// init with only the disabled stand-in blocks off, and boards whose driver
// reads the IP discovery table the board firmware leaves in VRAM.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

Booted boot(uint16_t device, const char* gpu_info, const char* cmdline,
            sim::GpuConfig::Discovery disc = sim::GpuConfig::Discovery::Valid, bool strict = true) {
  sim::GpuConfig g;
  g.device_id = device;
  g.rom = sim::fixtures::rom_image(0x1002, device, 8192);
  g.discovery = disc;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_strict(strict);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  if (gpu_info) m.write_file(sim::gpu_info_path(gpu_info), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot(cmdline);
  return {m.board_lines(), m.board()};
}

}  // namespace

// With the console at error level, the board shows the blocks whose code is
// not in the tree, the power attributes' refused registration and nothing
// else of device init.  After device init the desktop hand-over finds no
// display (the display manager runs, but no monitor is plugged into the
// board): its two lines close the board.
TEST(Soc15Scenario, zeda10_board_completes_device_init_with_only_the_disabled_lines) {
  const Booted b = boot(0x687F, "zeda10", "-v3");
  // Blocks 1 to 7, the memory controller gmc_v9_0, the IH block zeda10_ih,
  // the security processor psp, the graphics block gfx_v9_0, the copy
  // engines sdma_v4_0, the power manager powerkit and the display manager,
  // are live.
  const char* const names[] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, "uvd_v7_0", "vce_v4_0"};
  std::vector<std::string> want;
  for (int i = 0; i < 9; ++i)
    if (names[i]) want.push_back("*ERROR* disabled ip block: " + std::to_string(i + 1) + " <" + names[i] + ">");
  want.push_back("zeduve: Unable to register hwmon device: -19");
  want.push_back(orv_test::pm_registration_error());
  want.push_back("*ERROR* orv: no connected output");
  want.push_back("orvgfx: init failed (-19), driver stays idle");
  std::vector<std::string> got;
  for (const std::string& l : b.lines) {
    if (l.rfind("[drm:", 0) == 0 && l.find("] ") != std::string::npos) got.push_back(l.substr(l.find("] ") + 2));
    else got.push_back(l);
  }
  // Lines of the runtime's start-up before the driver's entry set the level.
  auto first = std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.find("*ERROR*") != std::string::npos; });
  EXPECT_EQ(std::vector<std::string>(first, got.end()), want) << b.board;
}

TEST(Soc15Scenario, zeda10_board_reaches_the_end_of_device_init) {
  const Booted b = boot(0x687F, "zeda10", "");
  EXPECT_TRUE(b.has("[drm] add ip block number 0 <soc15_common>")) << b.board;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve 3.42.0 20150101 for 0000:01:00.0 on minor 0")) << b.board;
  EXPECT_FALSE(b.has("Fatal error during GPU init"));
}

// The model board carries a valid discovery table on the chips that read it
// (as the project's decisions record says), so neither the default NV board
// of the demo nor a VAZEZI board reports a bad table or falls back.
class ModelDiscovery : public ::testing::TestWithParam<uint16_t> {};
TEST_P(ModelDiscovery, the_model_board_carries_a_valid_discovery_table) {
  const Booted b = boot(GetParam(), nullptr, "", sim::GpuConfig::Discovery::Valid, false);
  EXPECT_FALSE(b.has("invalid ip discovery binary signature")) << b.board;
  EXPECT_FALSE(b.has("zeduve_discovery_init failed"));
  EXPECT_FALSE(b.has("fallback to legacy init method"));
  EXPECT_TRUE(b.has("[drm] add ip block number 0 <"));
}
INSTANTIATE_TEST_SUITE_P(boards, ModelDiscovery, ::testing::Values(uint16_t(0x15E7), uint16_t(0x731F)),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return std::string(i.param == 0x15E7 ? "VAZEZI" : "ZIZA10_demo_default");
                         });

// A bad or absent table on VAZEZI: the discovery errors, the fallback
// warning, and the Zeda 10 bases carry on (the strict model would stop on a
// register outside them).
class VazeziFallback : public ::testing::TestWithParam<sim::GpuConfig::Discovery> {};
TEST_P(VazeziFallback, falls_back_to_the_zeda10_bases) {
  const Booted b = boot(0x15E7, "dezo_varu", "", GetParam());
  EXPECT_TRUE(b.has("*ERROR* invalid ip discovery binary signature")) << b.board;
  EXPECT_TRUE(b.has("*ERROR* zeduve_discovery_init failed"));
  EXPECT_TRUE(b.has("[drm] failed to init reg base from ip discovery table, fallback to legacy init method"));
  EXPECT_TRUE(b.has("[drm] add ip block number 0 <soc15_common>"));
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
}
INSTANTIATE_TEST_SUITE_P(tables, VazeziFallback,
                         ::testing::Values(sim::GpuConfig::Discovery::BadSignature, sim::GpuConfig::Discovery::Absent),
                         [](const ::testing::TestParamInfo<sim::GpuConfig::Discovery>& i) {
                           return std::string(i.param == sim::GpuConfig::Discovery::Absent ? "absent" : "bad_signature");
                         });
