// The SOC15 power boards with their power manager live: the Zeda 10, Zeda 12
// and Zeda 20 boards (SMU 9 firmwares, loaded by the security processor)
// and the Daded APU (SMU10 firmware, running from power on), each booted
// through the driver entry as the OS starts it, with its firmware folder,
// its video BIOS's power tables and the fixture monitor where the board has
// a display.  The powerkit block brings dynamic power management up on the
// chip's back end over the model's MP1 firmware: the levels the firmware or
// the table gives are read, forced levels reach the firmware as its own
// limits, a mode set's display clock reaches it, and suspend and resume
// bring it all back, with no error line but the allowed ones and no
// register the headers do not name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/gpu/micro/mp1_smu9.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/bound_device.h"
#include "tests/support/test_machine.h"

namespace soc15pk_board_test {

namespace pk = orv::pk;
using Chip = sim::Smu9Firmware::Chip;

struct Board {
  const char* name;
  uint16_t device;
  const char* connector;   // null: the board has no display the model runs
  const pk::pp_smumgr_funcs* smumgr;
  const pk::pp_hwmgr_funcs* hwmgr;
  // What print_clock_levels lists for the GFX clock, in MHz.
  std::vector<uint32_t> sclk_levels;
};

const Board kBoards[] = {
    {"zeda10", 0x6860, "HDMI-A-1", &pk::zeda10_smu_funcs, &pk::zeda10_hwmgr_funcs,
     {852, 991, 1084, 1138, 1200, 1401, 1536, 1630}},
    {"zeda12", 0x69A0, "DVI-D-1", &pk::zeda12_smu_funcs, &pk::zeda12_hwmgr_funcs,
     {852, 991, 1084, 1138, 1200, 1401, 1536, 1630}},
    {"zeda20", 0x66A0, "HDMI-A-1", &pk::zeda20_smu_funcs, &pk::zeda20_hwmgr_funcs,
     {852, 991, 1084, 1138, 1200, 1401, 1536, 1630}},
    {"daded", 0x15DD, nullptr, &pk::smu10_smu_funcs, &pk::smu10_hwmgr_funcs, {}},
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

struct Booted {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  std::shared_ptr<std::vector<std::string>> unnamed = std::make_shared<std::vector<std::string>>();
  // Error-level lines, failures, time-outs and every power-manager warning,
  // but the allowed lines.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines()) {
      if (l.find("*ERROR*") == std::string::npos && l.find("failed") == std::string::npos &&
          l.find("Failed") == std::string::npos && l.find("timed out") == std::string::npos &&
          l.find("[powerkit]") == std::string::npos && l.find("No response") == std::string::npos)
        continue;
      if (orv_test::is_allowed_error_line(l)) continue;
      // Daded's display manager is still a stand-in: no output to hand over.
      if (l.find("orv: no connected output") != std::string::npos ||
          l.find("orvgfx: init failed (-19), driver stays idle") != std::string::npos)
        continue;
      out.push_back(l);
    }
    for (const std::string& u : *unnamed) out.push_back(u);
    return out;
  }
  size_t count(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : machine->board_lines()) n += l.find(part) != std::string::npos;
    return n;
  }
  void on_device(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    orv_test::on_bound_device(*machine, fn);
  }
  sim::Mp1Model& mp1() { return *gpu->mp1(); }
  sim::Smu9Firmware& smu9() { return *static_cast<sim::Smu9Firmware*>(gpu->mp1()->firmware()); }
  // How many traced messages carry this name.
  size_t sent(const std::string& name) const {
    size_t n = 0;
    for (const sim::Mp1Message& m : gpu->mp1()->trace()) n += m.name == name;
    return n;
  }
};

Booted boot(const Board& board) {
  Booted b;
  sim::GpuConfig g;
  g.device_id = board.device;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  if (board.connector) EXPECT_EQ(sim::plug_monitor(*b.gpu, board.connector), board.connector);
  // The power manager's own blocks: an access there to a register no
  // header names fails the test (the display blocks of these boards are
  // other tests' business).
  auto unnamed = b.unnamed;
  std::vector<std::pair<uint32_t, uint32_t>> power;   // dword ranges
  for (uint32_t ip : {orv::MP1_HWIP, orv::THM_HWIP, orv::SMUIO_HWIP, orv::DF_HWIP})
    if (const uint32_t base = b.gpu->profile().base(ip, 0, 0)) power.push_back({base, base + 0x400});
  b.gpu->set_strict(true, [unnamed, power](uint32_t offset, bool write) {
    bool ours = false;
    for (const auto& [lo, hi] : power) ours |= offset / 4 >= lo && offset / 4 < hi;
    if (!ours) return;
    char s[64];
    snprintf(s, sizeof s, "%s of unnamed register 0x%x", write ? "write" : "read", offset);
    unnamed->push_back(s);
  });
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(mc);
  sim::fixtures::install_board_files(*b.machine, *b.gpu);
  b.machine->boot("-v8");
  return b;
}

// The MHz values of the lines "N: XMhz" print_clock_levels wrote.
std::vector<uint32_t> listed_mhz(const std::string& text) {
  std::vector<uint32_t> out;
  size_t at = 0;
  while ((at = text.find(": ", at)) != std::string::npos) {
    at += 2;
    out.push_back(uint32_t(strtoul(text.c_str() + at, nullptr, 10)));
  }
  return out;
}

class PowerBoard : public ::testing::TestWithParam<Board> {};

TEST_P(PowerBoard, boots_with_dpm_running_and_no_error_line) {
  const Board& board = GetParam();
  Booted b = boot(board);
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
  EXPECT_EQ(b.count("disabled ip block: 6 <powerkit>"), 0u);
  ASSERT_NE(b.gpu->mp1(), nullptr);
  EXPECT_TRUE(b.mp1().started());
  // No message went unanswered or unknown.
  for (const sim::Mp1Message& m : b.mp1().trace()) EXPECT_EQ(m.response, 1u) << m.name << " 0x" << std::hex << m.chip_msg;
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(adev->pp_funcs, &pk::pp_dpm_funcs);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->smumgr_funcs, board.smumgr);
    EXPECT_EQ(h->hwmgr_funcs, board.hwmgr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(adev->dpm_enabled);
    if (board.device != 0x15DD) EXPECT_TRUE(pk::smum_is_dpm_running(h));
  });
  if (board.device == 0x15DD) {
    // Daded read its DPM clock table and the GFX clock range.
    EXPECT_EQ(b.sent("TransferTableSmu2Dram"), 1u);
    EXPECT_GE(b.sent("GetMinGfxclkFrequency"), 1u);
  } else {
    // The SMU 9 firmwares got their PPTable and run their DPM features.
    ASSERT_NE(b.mp1().pptable(), nullptr);
    EXPECT_FALSE(b.mp1().pptable()->empty());
    EXPECT_NE(b.mp1().enabled_features & 0x30F, 0u);
    EXPECT_EQ(b.count("[drm] orv: desktop 1920x1080@60 on "), 1u) << b.machine->board();
  }
}

// The GFX clock levels the power attributes list are the board's: from the
// video BIOS's table on Zeda 10, from the firmware's level tables on Zeda 12
// and 20; Daded lists its firmware's range.
TEST_P(PowerBoard, lists_the_gfx_clock_levels_of_its_board) {
  const Board& board = GetParam();
  Booted b = boot(board);
  std::string text;
  b.on_device([&](orv::zeduve_device* adev) {
    char buf[4096] = {};
    const int n = adev->pp_funcs->print_clock_levels(adev->pp_handle, orv::PP_SCLK, buf);
    ASSERT_GT(n, 0);
    text.assign(buf, size_t(n));
  });
  const std::vector<uint32_t> mhz = listed_mhz(text);
  if (board.device == 0x15DD) {
    const sim::Mp1Model::Smu10State& s = b.mp1().smu10;
    ASSERT_FALSE(mhz.empty()) << text;
    EXPECT_EQ(mhz.front(), s.gfx_min) << text;
  } else {
    EXPECT_EQ(mhz, board.sclk_levels) << text;
    // The current level is marked.
    EXPECT_NE(text.find('*'), std::string::npos) << text;
  }
}

// Forcing the highest level reaches the firmware as its own limit: the top
// GFX level the board allows as the soft minimum (Zeda 10: its index;
// Zeda 12 and 20: its frequency), Daded's hard minimum at its maximum GFX
// clock; back to automatic gives the bottom again.
TEST_P(PowerBoard, forced_levels_reach_the_firmware) {
  const Board& board = GetParam();
  Booted b = boot(board);
  auto force = [&](uint32_t level) {
    b.on_device([&](orv::zeduve_device* adev) {
      EXPECT_EQ(adev->pp_funcs->force_performance_level(adev->pp_handle, level), 0);
    });
  };
  force(orv::ZEDUVE_DPM_FORCED_LEVEL_HIGH);
  if (board.device == 0x15DD) {
    EXPECT_EQ(b.mp1().smu10.hard_min_gfx, b.mp1().smu10.gfx_max);
  } else if (board.device == 0x6860) {
    // OrvaleOS reports no external power supply: the board's DC limit
    // (1107 MHz, its table's hard limit) caps the GFX levels at index 2
    // (1084 MHz), which becomes both soft limits.
    EXPECT_EQ(b.smu9().limits[sim::Smu9Firmware::kZeda10Gfxclk].soft_min, 2u);
    EXPECT_EQ(b.smu9().limits[sim::Smu9Firmware::kZeda10Gfxclk].soft_max, 2u);
    EXPECT_EQ(b.smu9().current(sim::Smu9Firmware::kZeda10Gfxclk), 2u);
  } else {
    EXPECT_EQ(b.smu9().limits[pk::PPCLK_GFXCLK].soft_min, 1630u);
    EXPECT_EQ(b.smu9().current(pk::PPCLK_GFXCLK), 1630u);
  }
  force(orv::ZEDUVE_DPM_FORCED_LEVEL_AUTO);
  if (board.device == 0x15DD) {
    EXPECT_LT(b.mp1().smu10.hard_min_gfx, b.mp1().smu10.gfx_max);
  } else if (board.device == 0x6860) {
    EXPECT_EQ(b.smu9().current(sim::Smu9Firmware::kZeda10Gfxclk), 0u);
  } else {
    EXPECT_EQ(b.smu9().current(pk::PPCLK_GFXCLK), 852u);
  }
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
}

// Suspend leaves the firmware without DPM; resume hands it the tables again
// and DPM runs as after the boot.
TEST_P(PowerBoard, suspend_and_resume_bring_dpm_back) {
  const Board& board = GetParam();
  Booted b = boot(board);
  b.mp1().clear_trace();
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(adev), false), 0);
  });
  if (board.device != 0x15DD) EXPECT_EQ(b.mp1().enabled_features & 0x30F, 0u);
  b.mp1().received.clear();
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(adev), false), 0);
    auto* h = static_cast<pk::pp_hwmgr*>(adev->pp_handle);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->pm_en);
    EXPECT_TRUE(adev->dpm_enabled);
    if (board.device != 0x15DD) EXPECT_TRUE(pk::smum_is_dpm_running(h));
  });
  if (board.device != 0x15DD) {
    ASSERT_NE(b.mp1().pptable(), nullptr);
    EXPECT_NE(b.mp1().enabled_features & 0x30F, 0u);
  }
  for (const sim::Mp1Message& m : b.mp1().trace()) EXPECT_EQ(m.response, 1u) << m.name;
  for (const std::string& l : b.errors()) ADD_FAILURE() << l;
}

INSTANTIATE_TEST_SUITE_P(Boards, PowerBoard, ::testing::ValuesIn(kBoards),
                         [](const auto& i) { return std::string(i.param.name); });

// A mode set of the "DISPLAY" service on a Zeda board: the display clocks
// the Display Core needs for the new mode reach the firmware, as display
// clock requests (Zeda 10) or hard minimums of a display clock (Zeda 12
// and 20), both at the boot's desktop and at the new mode.
class DisplayPowerBoard : public ::testing::TestWithParam<Board> {};

TEST_P(DisplayPowerBoard, a_mode_set_sends_its_display_clocks_to_the_firmware) {
  const Board& board = GetParam();
  Booted b = boot(board);
  const size_t at_boot = b.smu9().display_requests.size();
  EXPECT_GT(at_boot, 0u) << "the boot's desktop asked for no display clock";
  const std::string request = board.device == 0x6860 ? "RequestDisplayClockByFreqMhz" : "SetHardMinByFreq";
  EXPECT_GT(b.sent(request), 0u);
  b.mp1().clear_trace();
  int32_t r = -1;
  b.machine->run_program([&] {
    auto* rec = static_cast<uint32_t*>(b.machine->user_alloc(16));
    rec[0] = 1024, rec[1] = 768, rec[2] = 32, rec[3] = 60;
    r = b.machine->call_service("DISPLAY", 2, rec, 16, nullptr, 0);
  });
  ASSERT_EQ(r, 0) << b.machine->board();
  EXPECT_GT(b.sent(request), 0u) << "the mode set reached the firmware with no display clock";
  const std::vector<sim::Smu9Firmware::DisplayRequest>& d = b.smu9().display_requests;
  ASSERT_GT(d.size(), at_boot);
  size_t clocked = 0;
  for (size_t i = at_boot; i < d.size(); i++) {
    clocked += d[i].mhz > 0;
    if (board.device == 0x6860) EXPECT_LE(d[i].clock, 3u) << i;
    else EXPECT_TRUE(d[i].clock >= pk::PPCLK_DCEFCLK && d[i].clock <= pk::PPCLK_PHYCLK) << i;
  }
  EXPECT_GT(clocked, 0u) << "no display clock of the new mode has a frequency";
  EXPECT_NE(b.smu9().displays, sim::Smu9Firmware::kUnset) << "the firmware was not told the display count";
  // A mode set after the first still ends with the atomic helpers' flip-done
  // time-out on these boards (the display engine's business, see the DCE 12
  // desktop tests); nothing else is an error.
  for (const std::string& l : b.errors())
    if (l.find("flip_done timed out") == std::string::npos) ADD_FAILURE() << l;
}

INSTANTIATE_TEST_SUITE_P(Boards, DisplayPowerBoard, ::testing::ValuesIn(kBoards, kBoards + 3),
                         [](const auto& i) { return std::string(i.param.name); });

// The SMU's private buffer on the SMU 9 boards: this system's device init
// always leaves its size at 0 (the setting needs a 64-bit OS); with a size
// the block's late init makes the buffer and the firmware hears its CPU
// address (high word 0), its GPU address and size as the log buffer.
class Smu9PowerBoard : public ::testing::TestWithParam<Board> {};

TEST_P(Smu9PowerBoard, late_init_hands_the_firmware_the_private_buffer) {
  const Board& board = GetParam();
  Booted b = boot(board);
  const size_t from = b.mp1().trace().size();
  uint64_t gpu = 0;
  uintptr_t cpu = 0;
  b.on_device([&](orv::zeduve_device* adev) {
    EXPECT_EQ(adev->pm.smu_prv_buffer_size, 0u);
    EXPECT_EQ(adev->pm.smu_prv_buffer, nullptr);
    adev->pm.smu_prv_buffer_size = 0x4000;
    ASSERT_EQ(pk::pp_ip_funcs.late_init(adev), 0);
    ASSERT_NE(adev->pm.smu_prv_buffer, nullptr);
    gpu = orv::zeduve_bo_gpu_offset(adev->pm.smu_prv_buffer);
    void* addr = nullptr;
    size_t size = 0;
    ASSERT_EQ(adev->pp_funcs->get_smu_prv_buffer_details(adev->pp_handle, &addr, &size), 0);
    EXPECT_EQ(size, 0x4000u);
    cpu = reinterpret_cast<uintptr_t>(addr);
  });
  std::vector<std::string> sent;
  for (size_t i = from; i < b.mp1().trace().size(); i++) {
    const sim::Mp1Message& m = b.mp1().trace()[i];
    if (m.name.rfind("SetSystemVirtualDram", 0) == 0 || m.name.rfind("DramLog", 0) == 0) sent.push_back(m.name + "(" + std::to_string(m.arg) + ")");
    EXPECT_EQ(m.response, 1u) << m.name;
  }
  auto msg = [](const char* n, uint64_t v) { return std::string(n) + "(" + std::to_string(uint32_t(v)) + ")"; };
  EXPECT_EQ(sent, (std::vector<std::string>{msg("SetSystemVirtualDramAddrHigh", 0),
                                            msg("SetSystemVirtualDramAddrLow", cpu),
                                            msg("DramLogSetDramAddrHigh", gpu >> 32),
                                            msg("DramLogSetDramAddrLow", gpu), msg("DramLogSetDramSize", 0x4000)}));
  EXPECT_EQ(b.mp1().dram_log, gpu);
  EXPECT_EQ(b.count("failed to notify SMU buffer address"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, Smu9PowerBoard, ::testing::ValuesIn(kBoards, kBoards + 3),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace soc15pk_board_test
