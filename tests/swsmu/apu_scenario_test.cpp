// The APU boards as orvsim boots them: each brings its SMU up with the
// firmware the BIOS started (no SMC file), and from the probe to the
// desktop hand-over nothing is printed at error level but the disabled
// blocks and the lines listed below.
#include <gtest/gtest.h>

#include <regex>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_device.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/dmub_firmware.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace apu_scenario_test {

using namespace orv;

struct Boot {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> m;
  std::vector<std::string> lines;
};

Boot boot(uint16_t device, const char* cmdline) {
  Boot d;
  sim::GpuConfig g;
  g.device_id = device;
  d.gpu = std::make_shared<sim::Gpu>(g);
  d.gpu->set_address(1, 0, 0);
  sim::MachineConfig c;
  c.pci.push_back(d.gpu);
  d.m = std::make_unique<orvtest::Machine>(c);
  for (const char* chip : {"vazezi", "verozud", "vezudo_duro"}) d.m->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  const u32 chip = d.gpu->profile().chip;
  for (const auto& f : sim::fixtures::psp_chip_files(chip)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(chip)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(chip)) d.m->write_file(f.first, f.second);
  // The graphics block's files (both names of the Vudazi Rozev variants).
  for (bool second : {false, true})
    for (const auto& f : sim::fixtures::gfx10_chip_files(chip, 0, 0, second)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(chip)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::dmub_chip_files(chip)) d.m->write_file(f.first, f.second);
  d.m->boot(cmdline);
  d.m->run_for_ms(3000);
  static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
  for (const std::string& l : d.m->board_lines()) d.lines.push_back(std::regex_replace(l, site, "[drm] "));
  return d;
}

struct Board {
  uint16_t device;
  const char* name;
};
const Board kBoards[] = {{0x15E7, "Vazezi"}, {0x163F, "Ver Ozud"}, {0x13FE, "Dive Daredadiz"}, {0x164D, "Vezudo Duro"}};

// One board per test process: a machine's runtime lives once per process.
class ApuScenario : public ::testing::TestWithParam<Board> {};

TEST_P(ApuScenario, each_apu_brings_its_smu_up_from_the_running_firmware) {
  {
    const Board& b = GetParam();
    Boot d = boot(b.device, nullptr);
    std::string all;
    for (const auto& l : d.lines) all += l + "\n";
    EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), "zeduve: SMU is initialized successfully!"), 1) << b.name
                                                                                                            << "\n" << all;
    sim::Mp1Model* mp1 = d.gpu->mp1();
    ASSERT_NE(mp1, nullptr) << b.name;
    EXPECT_EQ(mp1->uploaded_tag(), "") << b.name;
    // The DPM clock table (where the chip has one) and the metrics travel
    // through the driver table; every message was answered.
    ASSERT_FALSE(mp1->trace().empty()) << b.name;
    for (const sim::Mp1Message& msg : mp1->trace()) EXPECT_EQ(msg.response, regs::SMU_RESP_OK) << b.name << " " << msg.name;
    EXPECT_NE(mp1->driver_table, 0u) << b.name;
    d.m->run_kernel([&] {
      pci_dev* p = pci_get_device(0x1002, b.device, nullptr);
      void* dd = p ? pci_get_drvdata(p) : nullptr;
      ASSERT_NE(dd, nullptr) << b.name;
      EXPECT_TRUE(drm_to_adev(static_cast<drm_device*>(dd))->dpm_enabled) << b.name;
    });
  }
}

TEST_P(ApuScenario, no_error_level_line_from_probe_to_the_hand_over_but_the_allowed_ones) {
  {
    const Board& b = GetParam();
    Boot d = boot(b.device, "-v3");
    std::vector<std::string> unexpected;
    for (const std::string& l : d.lines) {
      if (l.rfind("orvgfx:", 0) == 0 || l.find("*ERROR* orv:") != std::string::npos) break;
      if (l == "orvdrm: 1 PCI devices" || orv_test::is_allowed_error_line(l)) continue;
      unexpected.push_back(l);
    }
    EXPECT_EQ(unexpected, std::vector<std::string>{}) << b.name;
    EXPECT_TRUE(d.gpu->mp1()->started()) << b.name;
  }
}

INSTANTIATE_TEST_SUITE_P(boards, ApuScenario, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& i) {
                           std::string n = i.param.name;
                           n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                           return n;
                         });

}  // namespace apu_scenario_test
