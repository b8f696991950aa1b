// The boards of the discrete SMU chips as orvsim boots them (Vovudaru
// 0x738C, Derareriz 0x7408, Roroze Zaruzor 0x73A0): the SMU comes up live, and from the probe to the end of device
// init nothing is printed at error level but the lines the boards allow.
#include <gtest/gtest.h>

#include <regex>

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

namespace compute_scenario_test {

struct Case {
  const char* name;
  uint16_t device;
  const char* gpu_info;
  std::vector<std::string> order;           // lines in this order
  std::vector<std::string> also_allowed;    // further error lines of this board (not the power manager's)
};

const Case kCases[] = {
    {"Vovudaru", 0x738C, "vovudaru",
     {"zeduve: use vbios provided pptable", "zeduve: smc_dpm_info table revision(format.content): 4.6",
      "zeduve: SMU is initialized successfully!"},
     {}},
    {"Derareriz", 0x7408, nullptr,
     {"zeduve: smu fw reported version = 0x00441d01 (68.29.1)", "zeduve: use vbios provided pptable",
      "zeduve: smc_dpm_info table revision(format.content): 4.10", "zeduve: SMU is initialized successfully!"},
     {}},
    // The NV board of the Roroze Zaruzor family: "smu" is listed live and
    // its firmware 58.67.0 comes up; the display core and the engines are
    // still disabled stand-ins.
    {"RorozeZaruzor", 0x73A0, nullptr,
     {"[drm] add ip block number 4 <smu>", "zeduve: use vbios provided pptable",
      "zeduve: SMU is initialized successfully!"},
     {}},
};

struct Booted {
  std::shared_ptr<sim::Gpu> gpu;
  std::vector<std::string> lines;   // message-site addresses of error lines removed
  std::string board;
};

Booted boot(const Case& c, const char* cmdline) {
  Booted b;
  sim::GpuConfig g;
  g.device_id = c.device;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu);
  orvtest::Machine m(mc);
  if (c.gpu_info) m.write_file(sim::gpu_info_path(c.gpu_info), sim::gpu_info_file());
  const uint32_t chip = b.gpu->profile().chip;
  for (const auto& f : sim::fixtures::psp_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(chip)) m.write_file(f.first, f.second);
  // The graphics block's files (both names of the Vudazi Rozev variants).
  for (bool second : {false, true})
    for (const auto& f : sim::fixtures::gfx10_chip_files(chip, 0, 0, second)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::dmub_chip_files(chip)) m.write_file(f.first, f.second);
  m.boot(cmdline);
  m.run_for_ms(3000);
  static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
  for (const std::string& l : m.board_lines()) b.lines.push_back(std::regex_replace(l, site, "[drm] "));
  for (const auto& l : b.lines) b.board += l + "\n";
  return b;
}

class ComputeBoards : public ::testing::TestWithParam<Case> {};

TEST_P(ComputeBoards, smu_comes_up_in_order_with_its_firmware_answering) {
  const Case& c = GetParam();
  const Booted b = boot(c, nullptr);
  size_t at = 0;
  for (const std::string& l : c.order) {
    const size_t i = size_t(std::find(b.lines.begin(), b.lines.end(), l) - b.lines.begin());
    ASSERT_LT(i, b.lines.size()) << l << "\n" << b.board;
    EXPECT_GE(i, at) << l;
    at = i;
  }
  sim::Mp1Model* mp1 = b.gpu->mp1();
  ASSERT_NE(mp1, nullptr);
  EXPECT_TRUE(mp1->started());
  EXPECT_NE(mp1->enabled_features, 0u);
  for (const sim::Mp1Message& msg : mp1->trace()) EXPECT_EQ(msg.response, 1u) << msg.name;
}

// At console level 3 the board shows what is printed at error level (and
// the few unlevelled lines), up to the desktop hand-over, which finds no
// display on a compute board (nor on the NV board, whose display core is
// not built yet).
TEST_P(ComputeBoards, no_error_level_line_but_the_allowed_ones) {
  const Case& c = GetParam();
  const Booted b = boot(c, "-v3");
  std::vector<std::string> unexpected;
  for (const std::string& l : b.lines) {
    if (l.rfind("orvgfx:", 0) == 0 || l.find("*ERROR* orv:") != std::string::npos) break;
    if (l.rfind("orvdrm: ", 0) == 0) continue;   // the PCI device count
    bool ok = std::find(c.also_allowed.begin(), c.also_allowed.end(), l) != c.also_allowed.end();
    ok = ok || orv_test::is_allowed_error_line(l);
    if (!ok) unexpected.push_back(l);
  }
  EXPECT_EQ(unexpected, std::vector<std::string>{}) << b.board;
  EXPECT_TRUE(b.gpu->mp1()->started());
}

INSTANTIATE_TEST_SUITE_P(boards, ComputeBoards, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace compute_scenario_test
