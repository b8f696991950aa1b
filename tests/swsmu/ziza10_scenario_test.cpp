// The demo's default machine (Ziza 10, device 0x731F) as orvsim boots it:
// the SMU comes up live, its firmware loaded by the security processor, and
// nothing at error level is printed from the probe to the end of late init
// but the five blocks whose code is not in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_device.h"
#include "include/kernel/pci.h"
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

namespace ziza10_scenario_test {

using namespace orv;

struct Demo {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> m;
  std::vector<std::string> lines;   // message-site addresses of error lines removed
};

Demo boot(const char* cmdline) {
  Demo d;
  sim::GpuConfig g;
  g.device_id = 0x731F;
  d.gpu = std::make_shared<sim::Gpu>(g);
  d.gpu->set_address(1, 0, 0);
  sim::MachineConfig c;
  c.pci.push_back(d.gpu);
  d.m = std::make_unique<orvtest::Machine>(c);
  for (const char* chip : {"ziza10", "ziza14", "ziza12"}) d.m->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  const u32 chip = d.gpu->profile().chip;
  for (const auto& f : sim::fixtures::psp_chip_files(chip)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(chip)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(chip)) d.m->write_file(f.first, f.second);
  // The graphics block's files (both names of the Vudazi Rozev variants).
  for (bool second : {false, true})
    for (const auto& f : sim::fixtures::gfx10_chip_files(chip, 0, 0, second)) d.m->write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(chip)) d.m->write_file(f.first, f.second);
  d.m->boot(cmdline);
  d.m->run_for_ms(3000);
  static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
  for (const std::string& l : d.m->board_lines()) d.lines.push_back(std::regex_replace(l, site, "[drm] "));
  return d;
}

size_t index_of(const std::vector<std::string>& lines, const std::string& l) {
  return size_t(std::find(lines.begin(), lines.end(), l) - lines.begin());
}

namespace zs = ziza10_scenario_test;

TEST(Ziza10Scenario, the_demo_board_brings_its_smu_up_through_the_security_processor) {
  zs::Demo d = zs::boot(nullptr);
  std::string board;
  for (const auto& l : d.lines) board += l + "\n";
  // The list carries the live block, and only the two video blocks are
  // disabled.
  EXPECT_LT(zs::index_of(d.lines, "[drm] add ip block number 4 <smu>"), d.lines.size()) << board;
  // The graphics block is live; the other blocks without code are stand-ins.
  std::vector<std::string> disabled;
  for (const auto& l : d.lines)
    if (l.find("disabled ip block") != std::string::npos) disabled.push_back(l);
  EXPECT_EQ(disabled, (std::vector<std::string>{"[drm] *ERROR* disabled ip block: 8 <vcn_v2_0>",
                                                "[drm] *ERROR* disabled ip block: 9 <jpeg_v2_0>"}));
  // In order: the security processor's set-up, then the SMU's three lines,
  // before the device is initialised.
  const std::vector<std::string> order = {"[drm] reserve 0x800000 from 0x800f800000 for PSP TMR",
                                          "zeduve: use vbios provided pptable",
                                          "zeduve: smc_dpm_info table revision(format.content): 4.5",
                                          "zeduve: SMU is initialized successfully!",
                                          "[drm] Initialized zeduve 3.42.0 20150101 for 0000:01:00.0 on minor 0"};
  size_t at = 0;
  for (const std::string& l : order) {
    const size_t i = zs::index_of(d.lines, l);
    ASSERT_LT(i, d.lines.size()) << l << "\n" << board;
    EXPECT_GE(i, at) << l;
    at = i;
  }
  // The SMC image is entry 24 of the firmware list, and the security
  // processor loaded it: the firmware started from its catalogue, not from
  // a direct upload, and answered the whole bring-up.
  EXPECT_EQ(u32(ZEDUVE_UCODE_ID_SMC), 24u);
  d.m->run_kernel([&] {
    pci_dev* p = pci_get_device(0x1002, 0x731F, nullptr);
    void* dd = p ? pci_get_drvdata(p) : nullptr;
    ASSERT_NE(dd, nullptr);
    zeduve_device* adev = drm_to_adev(static_cast<drm_device*>(dd));
    const zeduve_firmware_info& u = adev->firmware.ucode[ZEDUVE_UCODE_ID_SMC];
    EXPECT_EQ(u32(u.ucode_id), 24u);
    EXPECT_NE(u.fw, nullptr);
    EXPECT_TRUE(adev->dpm_enabled);
    // The platform refused the hardware-monitor device: no attribute exists
    // and the device went on.
    EXPECT_FALSE(adev->pm.sysfs_initialized);
    EXPECT_FALSE(adev->pm_sysfs_en);
  });
  for (const std::string& l : orv_test::pm_registration_lines())
    EXPECT_EQ(std::count(d.lines.begin(), d.lines.end(), l), 1) << l;
  EXPECT_LT(zs::index_of(d.lines, orv_test::pm_registration_lines()[0]),
            zs::index_of(d.lines, orv_test::pm_registration_lines()[1]));
  const sim::FwCatalogueEntry* smc = d.gpu->fw_catalogue().find(sim::kPspFwTypeSmc);
  ASSERT_NE(smc, nullptr);
  EXPECT_EQ(smc->tag, "SMC");
  sim::Mp1Model* mp1 = d.gpu->mp1();
  ASSERT_NE(mp1, nullptr);
  EXPECT_TRUE(mp1->started());
  EXPECT_EQ(mp1->uploaded_tag(), "");
  ASSERT_FALSE(mp1->trace().empty());
  EXPECT_EQ(mp1->trace().front().name, "GetDriverIfVersion");
  for (const sim::Mp1Message& msg : mp1->trace()) EXPECT_EQ(msg.response, regs::SMU_RESP_OK) << msg.name;
  // The firmware runs the allowed features the board supports.
  EXPECT_NE(mp1->enabled_features, 0u);
  EXPECT_EQ(mp1->enabled_features, mp1->allowed_features & mp1->supported_features);
}

// The thermal block of the live board: a temperature that reaches the high
// limit of its interrupt control raises the THM client's high source once,
// one that falls below the low limit from it or above the low source once,
// and nothing is raised while the block's interrupt enable is off.
TEST(Ziza10Scenario, the_thermal_block_raises_at_the_limits_of_its_interrupt_control) {
  zs::Demo d = zs::boot(nullptr);
  sim::Mp1Model* mp1 = d.gpu->mp1();
  ASSERT_NE(mp1, nullptr);
  const uint32_t thm = d.gpu->profile().base(orv::THM_HWIP, 0, 0);
  const uint32_t ctrl = d.gpu->regs().peek(4 * (thm + orv::smu11_regs::THM_THERMAL_INT_CTRL));
  const uint32_t high = ctrl & 0xFF, low = (ctrl >> 8) & 0xFF;
  ASSERT_NE(d.gpu->regs().peek(4 * (thm + orv::smu11_regs::THM_THERMAL_INT_ENA)), 0u);
  ASSERT_GT(high, 2u);
  std::vector<std::pair<uint32_t, uint32_t>> steps = {{high - 1, 0}, {high, 1}, {high + 1, 1}};
  // The low limit, where the manager sets one above 0 degrees.
  if (low > 1 && low + 1 < high) steps.insert(steps.end(), {{low, 1}, {low - 1, 2}, {low + 1, 2}});
  for (const auto& [degrees, vectors] : steps) {
    mp1->set_temperature(degrees);
    d.m->run_for_ms(20);
    EXPECT_EQ(mp1->thermal_vectors(), vectors) << degrees;
  }
  const uint32_t raised = mp1->thermal_vectors();
  d.gpu->regs().poke(4 * (thm + orv::smu11_regs::THM_THERMAL_INT_ENA), 0);
  mp1->set_temperature(high - 2);
  mp1->set_temperature(high + 2);
  EXPECT_EQ(mp1->thermal_vectors(), raised) << "raised with the interrupt enable off";
}

// At console level 3 the board shows what is printed at error level or
// above (and the few lines printed without a level): from the probe to the
// end of late init that is the two disabled video blocks and the two lines
// of the refused hardware-monitor registration only.
TEST(Ziza10Scenario, no_error_level_line_from_probe_to_late_init_but_the_disabled_blocks) {
  zs::Demo d = zs::boot("-v3");
  std::vector<std::string> device_init;
  for (const std::string& l : d.lines) {
    if (l.rfind("orvgfx:", 0) == 0 || l.find("*ERROR* orv:") != std::string::npos) break;
    device_init.push_back(l);
  }
  std::vector<std::string> want = {"orvdrm: 1 PCI devices",
                                   "[drm] *ERROR* disabled ip block: 8 <vcn_v2_0>",
                                   "[drm] *ERROR* disabled ip block: 9 <jpeg_v2_0>"};
  for (const std::string& l : orv_test::pm_registration_lines()) want.push_back(l);
  EXPECT_EQ(device_init, want);
  // The SMU did come up in this boot.
  EXPECT_TRUE(d.gpu->mp1()->started());
  EXPECT_NE(d.gpu->mp1()->enabled_features, 0u);
}

}  // namespace ziza10_scenario_test
