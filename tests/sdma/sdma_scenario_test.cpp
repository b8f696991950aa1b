// Scenarios: boards whose copy engines are live, booted as orvsim boots
// them; what a user sees (the board's lines, the rings' tests passing on the
// model's engines) and what happens when the engines' firmware is missing,
// broken, or an engine never answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/micro/mp1_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace sdma_scenario_test {

constexpr char kFw[] = "/orvaleos/drivers/gpu/firmware/zeduve/";

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  std::shared_ptr<sim::Gpu> gpu;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Error lines other than the allowed ones, with their message sites removed.
  std::vector<std::string> errors() const {
    static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l))
        out.push_back(std::regex_replace(l, site, "[drm] "));
    return out;
  }
};

// The board orvsim boots: the GPU with its video BIOS and discovery table,
// the information, security-processor, memory-controller, SMU and copy
// engine files of its chip; `files` may change the folder, `before` the GPU.
Booted boot(uint16_t device, orvtest::CallRef<void(sim::Machine&)> files = {},
            orvtest::CallRef<void(sim::Gpu&)> before = {}) {
  sim::GpuConfig g;
  g.device_id = device;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  if (before) before(*gpu);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  for (const char* chip : {"ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro", "zeda10", "zeda12", "daded",
                           "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu"})
    m.write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  const uint32_t chip = gpu->profile().chip;
  for (const auto& f : sim::fixtures::psp_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(chip)) m.write_file(f.first, f.second);
  // The graphics block is live on the NV boards too.
  for (const auto& f : sim::fixtures::gfx10_chip_files(chip, device)) m.write_file(f.first, f.second);
  if (files) files(m);
  m.boot(nullptr);
  m.run_for_ms(1000);
  return {m.board_lines(), m.board(), gpu};
}

}  // namespace sdma_scenario_test

namespace ss = sdma_scenario_test;

// The default board: the block is live, both engines run the ring test's
// write and the IB test's indirect buffer, their traps reach the driver
// through the interrupt ring (no fence waits for the fallback timer), and
// no error line is new.
TEST(SdmaScenario, the_default_board_runs_both_engines_ring_and_ib_tests_and_shows_no_new_error) {
  const ss::Booted b = ss::boot(0x731F);
  EXPECT_TRUE(b.has("[drm] add ip block number 7 <sdma_v5_0>")) << b.board;
  EXPECT_FALSE(b.has("disabled ip block: 7")) << b.board;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve 3.42.0")) << b.board;
  for (const char* bad : {"test failed", "IB test", "Fence fallback timer expired", "failed to be preempted",
                          "Timeout waiting", "writing more dwords"})
    EXPECT_FALSE(b.has(bad)) << bad << "\n" << b.board;
  EXPECT_EQ(b.errors(), (std::vector<std::string>{"[drm] *ERROR* orv: no connected output"})) << b.board;
  sim::SdmaModel* sdma = b.gpu->sdma();
  ASSERT_NE(sdma, nullptr);
  ASSERT_EQ(sdma->count(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    sim::SdmaEngine& e = sdma->engine(i);
    EXPECT_TRUE(e.firmware_ok()) << i;
    EXPECT_EQ(e.error(), "") << i;
    // The IB test's buffer at least, and a fence behind each submission.
    EXPECT_GE(e.ibs(), 1u) << i;
    EXPECT_GE(e.fences(), 1u) << i;
    EXPECT_GE(e.traps(), 1u) << i;
    EXPECT_EQ(e.traps_lost(), 0u) << i;
    EXPECT_EQ(e.poll_failures(), 0u) << i;
    // The board's files have feature version 31: padding is one burst NOP.
    EXPECT_GE(e.burst_nops(), 1u) << i;
  }
}

// A file missing, or one whose size field disagrees with the file: the
// block's two messages name the file and device init stops.
struct FwCase {
  const char* name;
  const char* file;          // the file to break
  bool remove;               // else: cut 4 bytes from it
};
class SdmaFirmwareFaults : public ::testing::TestWithParam<FwCase> {};
TEST_P(SdmaFirmwareFaults, a_missing_or_inconsistent_file_is_named_and_device_init_stops) {
  const FwCase c = GetParam();
  const std::string path = std::string(ss::kFw) + c.file;
  const ss::Booted b = ss::boot(0x731F, [&](sim::Machine& m) {
    if (c.remove) {
      m.write_file(path, "");
      m.faults().missing_files.push_back(path);
    } else {
      std::string f = sim::fixtures::sdma_firmware_file();
      f.resize(f.size() - 4);
      m.write_file(path, f);
    }
  });
  EXPECT_TRUE(b.has(std::string("sdma_v5_0: Failed to load firmware \"zeduve/") + c.file + "\"")) << b.board;
  EXPECT_TRUE(b.has("Failed to load sdma firmware!")) << b.board;
  EXPECT_TRUE(b.has("sw_init of IP block <sdma_v5_0> failed")) << b.board;
  EXPECT_FALSE(b.has("[drm] Initialized zeduve")) << b.board;
}
INSTANTIATE_TEST_SUITE_P(files, SdmaFirmwareFaults,
                         ::testing::Values(FwCase{"first_missing", "ziza10_sdma.bin", true},
                                           FwCase{"second_missing", "ziza10_sdma1.bin", true},
                                           FwCase{"second_cut", "ziza10_sdma1.bin", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// An engine that never consumes its ring: the ring test of sdma0 times out,
// the device core names the ring and the block's hardware init fails.
TEST(SdmaScenario, a_stalled_engine_fails_its_ring_test_and_hardware_init) {
  const ss::Booted b = ss::boot(0x731F, {}, [](sim::Gpu& g) { g.sdma()->engine(0).fault().stall = true; });
  EXPECT_TRUE(b.has("*ERROR* ring sdma0 test failed (-110)")) << b.board;
  EXPECT_TRUE(b.has("hw_init of IP block <sdma_v5_0> failed -110")) << b.board;
  EXPECT_FALSE(b.has("[drm] Initialized zeduve")) << b.board;
}

// Every NV board of the family lists: the chip's engines all start, their
// ring and IB tests pass (the firmware loaded by the security processor on
// the Ziza boards, written through the microcode registers on the others),
// and no ring test or fence line appears.  Roroze Zaruzor's fourth engine
// sits in GC segment 2 and traps from client 5.
struct BoardCase {
  uint16_t device;
  const char* name;
  const char* block;
  size_t engines;
  bool direct;
  size_t pages = 0;   // page queues among the engines (after the gfx queues)
  // The SMU already runs its own image.  A Zeda board's SMU 9 firmware is
  // started by the security processor loading it; loaded directly, nothing
  // starts it and the power manager's start-up fails the device.
  bool smu_running = false;
};
class SdmaBoards : public ::testing::TestWithParam<BoardCase> {};
TEST_P(SdmaBoards, every_engine_passes_its_ring_and_ib_tests) {
  const BoardCase c = GetParam();
  const int load = orv::zeduve_fw_load_type;
  if (c.direct) orv::zeduve_fw_load_type = 0;
  const ss::Booted b = ss::boot(c.device, {}, [&c](sim::Gpu& g) {
    if (c.smu_running) g.mp1()->start();
  });
  orv::zeduve_fw_load_type = load;
  EXPECT_TRUE(b.has(std::string("<") + c.block + ">")) << b.board;
  for (const std::string& l : b.lines)
    EXPECT_FALSE(l.find("disabled ip block") != std::string::npos && l.find(c.block) != std::string::npos) << l;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  for (const char* bad : {"test failed", "IB test", "Fence fallback timer expired", "Failed to load sdma firmware"})
    EXPECT_FALSE(b.has(bad)) << bad << "\n" << b.board;
  ASSERT_NE(b.gpu->sdma(), nullptr);
  ASSERT_EQ(b.gpu->sdma()->count(), c.engines);
  for (size_t i = 0; i < c.engines; ++i) {
    sim::SdmaEngine& e = b.gpu->sdma()->engine(i);
    EXPECT_TRUE(e.firmware_ok()) << i;
    EXPECT_EQ(e.error(), "") << i;
    EXPECT_GE(e.ibs(), 1u) << i;
    EXPECT_GE(e.traps(), 1u) << i;
    EXPECT_EQ(e.traps_lost(), 0u) << i;
    // Written through the microcode registers only when loaded directly
    // (a page queue's engine takes its instance's microcode).
    if (i < c.engines - c.pages) EXPECT_EQ(e.ucode_words().empty(), !c.direct) << i;
    else EXPECT_TRUE(e.ucode_words().empty()) << i;
  }
}
INSTANTIATE_TEST_SUITE_P(
    boards, SdmaBoards,
    ::testing::Values(BoardCase{0x731F, "ziza10_direct", "sdma_v5_0", 2, true},
                      BoardCase{0x7340, "ziza14", "sdma_v5_0", 2, false},
                      BoardCase{0x73A0, "roroze_zaruzor", "sdma_v5_2", 4, true},
                      BoardCase{0x73C0, "dara_zudivevo", "sdma_v5_2", 2, true},
                      BoardCase{0x73E0, "redizav_uzuvivez", "sdma_v5_2", 2, true},
                      BoardCase{0x163F, "verozud", "sdma_v5_2", 1, true},
                      BoardCase{0x164D, "vezudo_duro", "sdma_v5_2", 1, true},
                      // SOC15: Zeda 10 and Zeda 20 have page queues (engines 2 and 3 of the model).
                      BoardCase{0x687F, "zeda10", "sdma_v4_0", 4, false, 2},
                      BoardCase{0x687F, "zeda10_direct", "sdma_v4_0", 4, true, 2, true},
                      BoardCase{0x69A0, "zeda12", "sdma_v4_0", 2, false},
                      BoardCase{0x66A0, "zeda20", "sdma_v4_0", 4, false, 2},
                      BoardCase{0x15DD, "daded", "sdma_v4_0", 1, false},
                      BoardCase{0x738C, "vovudaru", "sdma_v4_0", 8, false},
                      BoardCase{0x15E7, "vazezi", "sdma_v4_0", 1, false},
                      BoardCase{0x7408, "derareriz", "sdma_v4_0", 5, false}),
    [](const auto& i) { return std::string(i.param.name); });
