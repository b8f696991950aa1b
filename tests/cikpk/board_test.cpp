// The discrete CIK boards with their power manager live: the board booted
// through the driver entry, as the OS starts it, behind its PCIe root port
// with its firmware folder.  The powerkit block uploads the SMC image the
// board carries, starts the SMC and brings dynamic power management up on
// the SMU 7 back end and the CI SMU manager; no error line shows but the
// allowed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/ci_power_tables.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/machine.h"
#include "tests/bound_device.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace cikpk_board_test {

namespace pk = orv::pk;

struct Booted {
  std::shared_ptr<sim::Gpu> gpu;
  std::string monitor;   // the connector the monitor is plugged into ("": the board has none)
  std::unique_ptr<orvtest::Machine> machine;
  // Error-level lines, failures, time-outs and the power manager's warnings
  // (missing or refused tables, levels past a limit, states the back end's
  // rules do not expect), but the allowed lines
  // and, on a board without a modelled connector, the desktop hand-over that
  // finds no display.
  std::vector<std::string> errors() const {
    static const char* const kMarks[] = {"*ERROR*", "ail",     "rror",   "timed out", "[powerkit]",
                                         "Could not", "Invalid", "Unable", "exceeds",   "should"};
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines()) {
      bool marked = false;
      for (const char* m : kMarks) marked |= l.find(m) != std::string::npos;
      if (!marked) continue;
      if (orv_test::is_allowed_error_line(l)) continue;
      if (monitor.empty() && (l.find("*ERROR* orv: no connected output") != std::string::npos ||
                              l == "orvgfx: init failed (-19), driver stays idle"))
        continue;
      out.push_back(l);
    }
    return out;
  }
  // The device the driver bound, read on the machine's kernel thread.
  template <typename F>
  void on_device(F fn) {
    orv_test::on_bound_device(*machine, fn);
  }
};

Booted boot(uint16_t device, orvtest::CallRef<void(sim::Machine&)> files = {}) {
  Booted b;
  sim::GpuConfig g;
  g.device_id = device;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  // Every register the power manager reaches is one a header names.
  b.gpu->set_strict(true);
  b.monitor = sim::plug_monitor(*b.gpu, "");
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu->si_cik()->make_bridge());
  mc.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(mc);
  for (const auto& f : sim::fixtures::mc_chip_files(b.gpu->profile().chip)) b.machine->write_file(f.first, f.second);
  if (files) files(*b.machine);
  // The legacy display drives both boards' monitors: the strict check names
  // its registers, while not every register the Display Core's DCE 8 pool
  // reads is named yet.
  const int saved_dc = orv::zeduve_dc;
  orv::zeduve_dc = 0;
  b.machine->boot("-v8");
  orv::zeduve_dc = saved_dc;
  return b;
}

struct BoardCase {
  const char* name;
  uint16_t device;
};
// Both boards have the fixture's display connectors.
const BoardCase kBoards[] = {{"zuvadiv", 0x6649}, {"vururi", 0x67B0}};

class CikPowerBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(CikPowerBoard, boots_with_dpm_running_and_no_error_line) {
  Booted b = boot(GetParam().device);
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
  ASSERT_NE(b.gpu->smu7_smc(), nullptr);
  const sim::Smu7SmcModel& smc = *b.gpu->smu7_smc();
  EXPECT_TRUE(smc.running());
  // The image the board carries is the one that runs.
  const sim::FwCatalogueEntry* fw = b.gpu->fw_catalogue().find(sim::kPspFwTypeSmc);
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->tag, "SMC");
  EXPECT_EQ(b.gpu->fw_catalogue().entries().size(), 1u);
  // The DPM table went to the address the image's header names, and the
  // engine and memory clock DPM were switched on once.
  const sim::fixtures::CiSmcTables tables;
  size_t dpm_writes = 0;
  for (const auto& w : smc.sram_writes()) dpm_writes += w.address >= tables.dpm_table && w.address < tables.dpm_table + 2024;
  EXPECT_GT(dpm_writes, 0u);
  for (uint16_t msg : {pk::smc_msg_voltage_control_enable, pk::smc_msg_sclk_dpm_enable, pk::smc_msg_mclk_dpm_enable})
    EXPECT_EQ(smc.count_of(msg), 1u) << std::hex << msg;
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(adev->pp_funcs, &pk::pp_dpm_funcs);
    EXPECT_TRUE(adev->dpm_enabled);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
  });
}

// Suspend stops the SMC (the manager puts it in reset); resume uploads the
// image again, restarts it and enables DPM anew, with no error line.
TEST_P(CikPowerBoard, resume_uploads_the_image_again_and_brings_dpm_back) {
  Booted b = boot(GetParam().device);
  const sim::Smu7SmcModel& smc = *b.gpu->smu7_smc();
  ASSERT_TRUE(smc.running());
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(adev), false), 0);
    EXPECT_FALSE(smc.running());
    EXPECT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(adev), false), 0);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
    EXPECT_TRUE(adev->dpm_enabled);
  });
  EXPECT_TRUE(smc.running());
  EXPECT_EQ(b.gpu->fw_catalogue().entries().size(), 2u);
  EXPECT_EQ(smc.count_of(pk::smc_msg_sclk_dpm_enable), 2u);
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
}

// The SMC's thermal block on a live board: the running firmware reports the
// temperature the die is at; reaching the high limit of the thermal
// interrupt register raises the legacy high source once; falling to its low
// limit (0 degrees, as the manager programs it) raises nothing, nor does a
// crossing while the SMC is held in reset.
TEST_P(CikPowerBoard, the_running_smc_reports_the_temperature_and_raises_at_its_limits) {
  Booted b = boot(GetParam().device);
  sim::Smu7SmcModel& smc = *b.gpu->smu7_smc();
  ASSERT_TRUE(smc.running());
  const uint32_t v = b.gpu->smc().peek(orv::regs::smu7_ixCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  ASSERT_GT(high, 60u);
  ASSERT_EQ(low, 0u);
  const struct {
    uint32_t degrees, vectors;
  } steps[] = {{high - 1, 0}, {high, 1}, {high + 2, 1}, {low, 1}};
  for (const auto& st : steps) {
    smc.set_temperature(st.degrees);
    b.machine->run_for_ms(20);
    EXPECT_EQ(smc.thermal_vectors(), st.vectors) << st.degrees;
  }
  smc.set_temperature(57);
  b.on_device([&](orv::zeduve_device* adev) {
    uint32_t t = 0, size = sizeof(t);
    EXPECT_EQ(orv::zeduve_dpm_read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, &t, &size), 0);
    EXPECT_EQ(t, 57000u);
  });
  const uint32_t rst = b.gpu->smc().peek(orv::regs::smu7_ixSMC_SYSCON_RESET_CNTL);
  b.gpu->smc().poke(orv::regs::smu7_ixSMC_SYSCON_RESET_CNTL, rst | orv::regs::SMC_SYSCON_RESET_CNTL__RST_REG);
  ASSERT_FALSE(smc.running());
  smc.set_temperature(high + 5);
  EXPECT_EQ(smc.thermal_vectors(), 1u) << "raised by an SMC held in reset";
  b.gpu->smc().poke(orv::regs::smu7_ixSMC_SYSCON_RESET_CNTL, rst);
}

INSTANTIATE_TEST_SUITE_P(Boards, CikPowerBoard, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

}  // namespace cikpk_board_test
