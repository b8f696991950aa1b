// The discrete VI boards with their power manager live: each board booted
// as the OS starts the driver, with its firmware folder and the fixture
// monitor (Ruzor has no display).  The powerkit block uploads the SMC image
// the board carries, starts the SMC, hands it the table of contents that
// loads the graphics and copy engines' microcode, and brings dynamic power
// management up on the SMU 7 back end and the chip's SMU manager; no error
// line shows but those of a healthy boot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "sim/fixtures/vi_power_tables.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "tests/bound_device.h"
#include "tests/desktop/legacy_picture.h"
#include "tests/support/call_ref.h"

namespace vipower_board_test {
namespace {

namespace pk = orv::pk;

struct Board {
  const char* name;
  uint16_t device;
  uint32_t load_mask;   // the engines' images the TOC asks the SMC to load
  const char* manager;  // the SMU manager the core picks
  // The engine and memory clock levels the desktop's state enables: Ruzor's
  // version-0 table lists its battery state (levels 0 and 1) first; the
  // later chips' tables their performance state (engine levels 1 to 3,
  // memory levels 1 and 2).
  uint32_t sclk_levels = 0xE, mclk_levels = 0x6;
};
// Ruzor loads the MEC jump tables by the TOC too; the later chips do not.
const Board kBoards[] = {
    {"ruzor", 0x6900, 0x5FE, "vuzera_smu", 0x3, 0x3},
    {"vivur", 0x6920, 0x47E, "vivur_smu"},
    {"duva", 0x7300, 0x47E, "duva_smu"},
    {"deduzuv10", 0x67C0, 0x47E, "deduzuv10_smu"},
    {"deduzuv11", 0x67E0, 0x47E, "deduzuv10_smu"},
    {"deduzuv12", 0x6980, 0x47E, "deduzuv10_smu"},
    {"zedam", 0x694C, 0x47E, "zorov_smu"},
};

class ViPowerBoard : public legacy_picture::LegacyDesktopOf<Board> {
 protected:
  void SetUp() override { saved_dc_ = orv::zeduve_dc; }
  void TearDown() override { orv::zeduve_dc = saved_dc_; }

  // Boots the board on the display path `dc` (Ruzor has none).  The
  // monitor is the board's only screen: a built-in panel (Deduzuv 11's
  // LVDS one) would take the desktop from it.
  // `panel`: the board keeps its built-in panel, which takes the desktop.
  void boot_board(const Board& b, int dc, const char* cmdline = nullptr, bool panel = false) {
    legacy_picture::BoardSpec s{b.device, false, ""};
    s.panel_fitted = panel;
    s.before_boot = [dc](sim::Gpu&) { orv::zeduve_dc = dc; };
    boot(s, cmdline);
    ASSERT_NE(gpu->smu7_smc(), nullptr);
  }
  const sim::Smu7SmcModel& smc() const { return *gpu->smu7_smc(); }
  bool has_display() const { return GetParam().device != 0x6900; }

  // Error-level lines, failures, time-outs and the power manager's
  // warnings, but those of a healthy boot: the refused power attributes and
  // the Vuzera manager's answer for the VDDGFX levels it has none of; on
  // Ruzor, the hand-over that finds no display.
  std::vector<std::string> errors() const {
    static const char* const kMarks[] = {"*ERROR*", "ail",     "rror",   "timed out", "[powerkit]", "WARNING",
                                         "Could not", "Invalid", "Unable", "exceeds",   "should",     "can't"};
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines()) {
      bool marked = false;
      for (const char* m : kMarks) marked |= l.find(m) != std::string::npos;
      if (!marked || orv_test::is_allowed_error_line(l)) continue;
      if (!has_display() && (l == "zeduve: can't get the mac of 5" ||
                             l.find("*ERROR* orv: no connected output") != std::string::npos ||
                             l == "orvgfx: init failed (-19), driver stays idle"))
        continue;
      out.push_back(l);
    }
    return out;
  }
  std::vector<uint32_t> args_of(uint16_t id) const {
    std::vector<uint32_t> out;
    for (const auto& m : smc().messages())
      if (m.id == id) out.push_back(m.arg);
    return out;
  }
  void on_device(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    orv_test::on_bound_device(*machine, fn);
  }
  // The last voltage request is the table's voltage (times 4) for the
  // display clock the Display Core reported for its one lit display.
  void expect_vddc_request_follows_display_clock(uint16_t device);
  int saved_dc_ = -1;
};

TEST_P(ViPowerBoard, boots_with_its_smc_image_running_and_dpm_enabled) {
  const Board& b = GetParam();
  boot_board(b, 0);
  for (const std::string& l : errors()) ADD_FAILURE() << l;
  EXPECT_EQ(lines_with("zeduve: hwmgr_sw_init smu backed is " + std::string(b.manager)).size(), 1u);
  EXPECT_TRUE(smc().running());
  // The image the board carries is the one that runs: it is listed once.
  const sim::FwCatalogueEntry* fw = gpu->fw_catalogue().find(sim::kPspFwTypeSmc);
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->tag, "SMC");
  EXPECT_EQ(gpu->fw_catalogue().entries().size(), 1u);
  // The SMC loaded every engine's image of the table of contents, each the
  // model's own image of that engine.
  EXPECT_EQ(args_of(pk::smc_msg_load_firmware_set), std::vector<uint32_t>{b.load_mask});
  EXPECT_EQ(smc().loaded_ids() & b.load_mask, b.load_mask);
  // The DPM table went to the address the image's header names, and the
  // voltage controller and the engine and memory clock DPM were switched on
  // once.
  const uint32_t dpm = sim::fixtures::vi_smc_tables().dpm_table;
  size_t dpm_writes = 0;
  for (const auto& w : smc().sram_writes()) dpm_writes += w.address >= dpm && w.address < dpm + 0x1000;
  EXPECT_GT(dpm_writes, 0u);
  for (uint16_t msg : {pk::smc_msg_voltage_control_enable, pk::smc_msg_sclk_dpm_enable, pk::smc_msg_mclk_dpm_enable})
    EXPECT_EQ(smc().count_of(msg), 1u) << std::hex << msg;
  on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(adev->pp_funcs, &pk::pp_dpm_funcs);
    EXPECT_TRUE(adev->dpm_enabled);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
    // The manager read the header's version word (Duva's and the later
    // managers keep it as the SMU version).
    EXPECT_TRUE(h->smc_firmware_version == sim::fixtures::kViSmcFirmwareVersion ||
                h->smu_version == sim::fixtures::kViSmcFirmwareVersion);
  });
  if (has_display()) EXPECT_EQ(lines_with("[drm] orv: desktop 1920x1080@60 on ").size(), 1u) << machine->board();
  // The desktop runs the first state whose label shares a bit with the
  // performance label: the SMC's enabled levels are that state's, from its
  // low to its high engine and memory clock level.
  const std::vector<uint32_t> sclk = args_of(pk::smc_msg_sclk_dpm_enabled_mask);
  const std::vector<uint32_t> mclk = args_of(pk::smc_msg_mclk_dpm_enabled_mask);
  ASSERT_FALSE(sclk.empty());
  ASSERT_FALSE(mclk.empty());
  EXPECT_EQ(sclk.back(), b.sclk_levels);
  EXPECT_EQ(mclk.back(), b.mclk_levels);
}

// Suspend switches dynamic power management off (the VI managers have no
// stop of their own: the SMC keeps its image); resume finds the image
// running, has the engines' images loaded again and enables DPM anew, with
// no error line.
TEST_P(ViPowerBoard, resume_loads_the_engines_again_and_brings_dpm_back) {
  const Board& b = GetParam();
  boot_board(b, 0);
  ASSERT_TRUE(smc().running());
  on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(adev), false), 0);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(pk::smum_is_dpm_running(h));
    EXPECT_EQ(smc().count_of(pk::smc_msg_voltage_control_disable), 1u);
    EXPECT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(adev), false), 0);
    h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(pk::smum_is_dpm_running(h));
    EXPECT_TRUE(adev->dpm_enabled);
  });
  EXPECT_TRUE(smc().running());
  EXPECT_EQ(gpu->fw_catalogue().entries().size(), 1u);
  EXPECT_EQ(smc().count_of(pk::smc_msg_sclk_dpm_enable), 2u);
  EXPECT_EQ(args_of(pk::smc_msg_load_firmware_set), (std::vector<uint32_t>{b.load_mask, b.load_mask}));
  EXPECT_EQ(smc().loaded_ids() & b.load_mask, b.load_mask);
  for (const std::string& l : errors()) ADD_FAILURE() << l;
}

// The voltage (mV) the back end asks the SMC for at a display clock (10
// kHz): the first record of the chip's display-clock voltage table from
// the second on whose clock reaches it, else the last.
uint32_t dispclk_voltage(uint16_t device, uint32_t clk) {
  struct Rec {
    uint32_t clk, mv;
  };
  static const Rec kLater[] = {{38918, 700}, {45900, 740}, {66700, 800}, {113200, 900}};
  static const Rec kEarlier[] = {{0, 0}, {35200, 720}, {54000, 810}, {62500, 900}};
  const bool later = device != 0x6920 && device != 0x7300;   // Deduzuv 10 and later
  const Rec* t = later ? kLater : kEarlier;
  for (int i = 1; i < 4; i++)
    if (t[i].clk >= clk) return t[i].mv;
  return t[3].mv;
}

void ViPowerBoard::expect_vddc_request_follows_display_clock(uint16_t device) {
  uint32_t clk = 0, displays = 0;
  on_device([&](orv::zeduve_device* adev) {
    clk = adev->pm.pm_display_cfg.display_clk;
    displays = adev->pm.pm_display_cfg.num_display;
  });
  EXPECT_EQ(displays, 1u);
  ASSERT_GT(clk, 0u);
  const std::vector<uint32_t> now = args_of(pk::smc_msg_vddc_request);
  ASSERT_FALSE(now.empty());
  EXPECT_EQ(now.back(), 4 * dispclk_voltage(device, clk)) << "display clock " << clk;
}

// Under the Display Core a mode set hands the display clock it needs to
// the power manager, which asks the SMC for the voltage of that clock:
// while no display is lit the request is 0, after the desktop's mode set it
// is the table's voltage (times 4) for the display clock the Display Core
// reported, and a further mode set keeps the request in step.  Ruzor, with
// no display block, has no table: its requests are all 0.
TEST_P(ViPowerBoard, mode_set_requests_the_voltage_of_its_display_clock) {
  const Board& b = GetParam();
  boot_board(b, 1, "-m640x480@60");
  for (const std::string& l : errors()) ADD_FAILURE() << l;
  const std::vector<uint32_t> boot = args_of(pk::smc_msg_vddc_request);
  ASSERT_FALSE(boot.empty());
  EXPECT_EQ(boot.front(), 0u);   // the first levels went up before any display
  if (!has_display()) {
    EXPECT_EQ(boot, std::vector<uint32_t>(boot.size(), 0u));
    return;
  }
  auto expect_request_follows_display_clock = [&](const char* what) {
    SCOPED_TRACE(what);
    expect_vddc_request_follows_display_clock(b.device);
  };
  expect_request_follows_display_clock("640x480 desktop");
  struct Mode {
    uint32_t w, h, bpp, hz;
  };
  const Mode set = {1920, 1080, 32, 60};
  int32_t rc = -1;
  machine->run_program([&] { rc = machine->call_service("DISPLAY", 2, &set, sizeof set, nullptr, 0); });
  ASSERT_EQ(rc, 0);
  machine->run_for_ms(50);
  EXPECT_GT(args_of(pk::smc_msg_vddc_request).size(), boot.size());
  expect_request_follows_display_clock("1920x1080 mode set");
  for (const std::string& l : errors()) ADD_FAILURE() << l;
}

// Deduzuv 11 with its built-in 1366x768 LVDS panel fitted: the panel takes
// the desktop, and the power manager runs DPM and asks the SMC for the
// voltage of the panel's display clock as it does for a monitor.
class ViPowerPanelBoard : public ViPowerBoard {};

TEST_P(ViPowerPanelBoard, a_fitted_panel_takes_the_desktop_and_its_display_clock_sets_the_voltage) {
  const Board& b = GetParam();
  boot_board(b, 1, nullptr, true);
  for (const std::string& l : errors()) ADD_FAILURE() << l;
  EXPECT_EQ(lines_with("[drm] orv: desktop 1366x768@60 on LVDS-1, pitch ").size(), 1u) << machine->board();
  EXPECT_TRUE(smc().running());
  for (uint16_t msg : {pk::smc_msg_voltage_control_enable, pk::smc_msg_sclk_dpm_enable, pk::smc_msg_mclk_dpm_enable})
    EXPECT_EQ(smc().count_of(msg), 1u) << std::hex << msg;
  const std::vector<uint32_t> sclk = args_of(pk::smc_msg_sclk_dpm_enabled_mask);
  ASSERT_FALSE(sclk.empty());
  EXPECT_EQ(sclk.back(), b.sclk_levels);
  expect_vddc_request_follows_display_clock(b.device);
}

INSTANTIATE_TEST_SUITE_P(Boards, ViPowerBoard, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Boards, ViPowerPanelBoard, ::testing::Values(kBoards[4]),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vipower_board_test
