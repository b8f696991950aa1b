// The Zozedez and Rerado APU boards with their power manager live: each board booted
// through the driver entry, as the OS starts it, with its firmware folder
// and the fixture monitor on HDMI.  The powerkit block hands the SMU8
// firmware the table of contents that loads the copy and graphics engines'
// microcode, and brings dynamic power management up on the SMU8 back end;
// no error line shows but the allowed ones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/cz_power_tables.h"
#include "sim/fixtures/firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu8_model.h"
#include "sim/machine.h"
#include "tests/bound_device.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace vipk_board_test {

namespace pk = orv::pk;

struct Booted {
  std::shared_ptr<sim::Gpu> gpu;
  std::string monitor;
  std::unique_ptr<orvtest::Machine> machine;
  // Error-level lines, failures, time-outs and every power-manager warning,
  // but the allowed lines.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines()) {
      if (l.find("*ERROR*") == std::string::npos && l.find("failed") == std::string::npos &&
          l.find("timed out") == std::string::npos && l.find("[powerkit]") == std::string::npos &&
          l.find("Invalid Firmware Type") == std::string::npos && l.find("aborted") == std::string::npos)
        continue;
      if (orv_test::is_allowed_error_line(l)) continue;
      out.push_back(l);
    }
    return out;
  }
  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  // The device the driver bound, read on the machine's kernel thread.
  void on_device(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    orv_test::on_bound_device(*machine, fn);
  }
};

// A file of the board's folder changed before the boot.
using Edit = std::function<void(const std::string& path, std::string* content)>;

Booted boot(const Edit& edit = {}, uint16_t device = 0x9870 /* Zozedez */) {
  Booted b;
  sim::GpuConfig g;
  g.device_id = device;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  b.monitor = sim::plug_monitor(*b.gpu, "HDMI-A-1");
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(mc);
  for (auto f : sim::fixtures::mc_chip_files(b.gpu->profile().chip)) {
    if (edit) edit(f.first, &f.second);
    b.machine->write_file(f.first, f.second);
  }
  // The device core refuses the display core: the legacy DCE 11 block
  // drives the monitor, as on the board's desktop.
  const int dc = orv::zeduve_dc;
  orv::zeduve_dc = 0;
  b.machine->boot("-v8");
  orv::zeduve_dc = dc;
  return b;
}

size_t count_of(const sim::Smu8Model& m, uint16_t id, uint32_t arg) {
  size_t n = 0;
  for (const auto& x : m.messages()) n += x.id == id && x.arg == arg;
  return n;
}

// A power board: its device id, the boot-up job's load tasks in the order
// they run (every image the device laid out) and the engines' load mask.
struct PowerBoard {
  const char* name;
  uint16_t device;
  std::vector<uint8_t> boot_job;
  uint32_t mask;
};
// Rerado has one copy engine and one MEC: its job loads neither SDMA1 nor
// the second jump table, and its mask leaves them out.
const PowerBoard kBoards[] = {
    {"zozedez", 0x9870,
     {pk::SMU8_FW_SDMA0, pk::SMU8_FW_SDMA1, pk::SMU8_FW_CP_CE, pk::SMU8_FW_CP_PFP, pk::SMU8_FW_CP_ME,
      pk::SMU8_FW_CP_MEC_JT1, pk::SMU8_FW_CP_MEC_JT2, pk::SMU8_FW_RLC_G},
     pk::SMU8_UCODE_MASK},
    {"rerado", 0x98E4,
     {pk::SMU8_FW_SDMA0, pk::SMU8_FW_CP_CE, pk::SMU8_FW_CP_PFP, pk::SMU8_FW_CP_ME, pk::SMU8_FW_CP_MEC_JT1,
      pk::SMU8_FW_RLC_G},
     pk::SMU8_UCODE_MASK_RERADO},
};

// The boot-up job's load tasks in the order they ran, each with an address
// and a size, and every engine of the board marked loaded.
void expect_boot_job_loaded_every_engine(const sim::Smu8Model& smu, const PowerBoard& board) {
  const std::vector<uint8_t>& want = board.boot_job;
  bool found = false;
  for (const auto& job : smu.jobs()) {
    if (job.empty() || job[0].type != pk::SMU8_TASK_TYPE_UCODE_LOAD || job[0].arg != pk::SMU8_FW_SDMA0) continue;
    found = true;
    ASSERT_EQ(job.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(job[i].arg, want[i]) << i;
      EXPECT_NE(job[i].addr, 0u) << i;
      EXPECT_NE(job[i].size, 0u) << i;
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(smu.load_status() & board.mask, board.mask);
}

class ApuPowerBoard : public ::testing::TestWithParam<PowerBoard> {};

TEST_P(ApuPowerBoard, boots_with_dpm_running_and_no_error_line) {
  const PowerBoard& board = GetParam();
  Booted b = boot({}, board.device);
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
  sim::Smu8Model* smu = b.gpu->smu8();
  ASSERT_NE(smu, nullptr);
  // The SMU loaded the copy and graphics engines' own images from the TOC.
  EXPECT_TRUE(smu->toc_initialised);
  expect_boot_job_loaded_every_engine(*smu, board);
  // Engine-clock DPM switched on once; the clock table went to the SMU.
  EXPECT_EQ(count_of(*smu, pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT), 1u);
  EXPECT_EQ(smu->feature_status & pk::SMU8_FEATURE_SCLK_DPM, pk::SMU8_FEATURE_SCLK_DPM);
  EXPECT_FALSE(smu->received_clock_table.empty());
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(adev->pp_funcs, &pk::pp_dpm_funcs);
    EXPECT_EQ(adev->pm.fw_version, sim::fixtures::kCzSmuVersion >> 8);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->smumgr_funcs, &pk::smu8_smu_funcs);
    EXPECT_EQ(h->hwmgr_funcs, &pk::smu8_hwmgr_funcs);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
  });
  EXPECT_EQ(b.lines_with("[drm] orv: desktop ").size(), 1u) << b.machine->board();
}

// Suspend switches engine-clock DPM off; resume hands the SMU the TOC
// again, which loads the engines anew, and DPM comes back, with no error
// line.
TEST_P(ApuPowerBoard, resume_loads_the_engines_again_and_brings_dpm_back) {
  const PowerBoard& board = GetParam();
  Booted b = boot({}, board.device);
  sim::Smu8Model& smu = *b.gpu->smu8();
  smu.clear_traces();
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(adev), false), 0);
    EXPECT_EQ(smu.feature_status & pk::SMU8_FEATURE_SCLK_DPM, 0u);
    EXPECT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(adev), false), 0);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
  });
  expect_boot_job_loaded_every_engine(smu, board);
  EXPECT_EQ(count_of(smu, pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT), 1u);
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
}

INSTANTIATE_TEST_SUITE_P(Boards, ApuPowerBoard, ::testing::ValuesIn(kBoards),
                         [](const auto& i) { return std::string(i.param.name); });

// A CE file whose payload is not the model's graphics image: the SMU does
// not mark CE loaded, the manager's load check runs out, and the device
// stops instead of running an engine with a wrong image.
TEST(ZozedezPowerBoard, a_ce_image_that_is_not_the_engines_own_stops_the_device) {
  const std::string tag = std::string(sim::fixtures::kFwModelTag) + "GFX";
  Booted b = boot([&](const std::string& path, std::string* content) {
    if (path.find("zozedez_ce.bin") == std::string::npos) return;
    const size_t at = content->find(tag);
    ASSERT_NE(at, std::string::npos);
    (*content)[at + tag.size() - 1] = 'Y';
  });
  sim::Smu8Model& smu = *b.gpu->smu8();
  EXPECT_EQ(smu.load_status() & (1u << pk::SMU8_FW_CP_CE), 0u);
  EXPECT_EQ(smu.load_status() & pk::SMU8_UCODE_MASK, pk::SMU8_UCODE_MASK & ~(1u << pk::SMU8_FW_CP_CE));
  EXPECT_EQ(b.lines_with("zeduve: SMU firmware load failed").size(), 1u) << b.machine->board();
  EXPECT_EQ(count_of(smu, pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT), 0u);
  EXPECT_TRUE(b.lines_with("[drm] orv: desktop ").empty());
}

}  // namespace vipk_board_test
