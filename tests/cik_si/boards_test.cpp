// The three boards of the oldest families through the whole driver entry:
// the SI desktop board (Vezizu, 0x6798), the discrete CIK desktop board
// (Zuvadiv, 0x6649, posted through the video BIOS's ASIC init, its powerkit
// power manager live) and the RZ power board (Razozo APU, 0x1304).  The discrete boards sit behind a root
// port whose link the firmware trained at gen 3 and carry their chip's MC
// sequencer firmware and their chip's GDDR5 memory; the memory controller,
// common and IH blocks are live.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace boards_test {

struct BoardCase {
  const char* name;
  uint16_t device;
  bool discrete;
  // The blocks after the common block in list order, null for a live one.
  std::vector<const char*> disabled;
  bool panel = false;   // a built-in panel takes the desktop
};

const BoardCase kBoards[] = {
    {"vezizu", 0x6798, true, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "uvd_v3_1"}},
    {"zuvadiv", 0x6649, true, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "uvd_v4_2", "vce_v2_0"}},
    {"razozo", 0x1304, false,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "uvd_v4_2", "vce_v2_0"},
     true},
};

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  bool posted;
  std::vector<std::string> mc_trace;   // the MC sequencer's view of the upload
  bool gart_enabled;                   // the model translates through context 0
  size_t count(const std::string& part) const {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
};

Booted boot(const BoardCase& c, const char* cmdline, int memory_type = -1) {
  sim::GpuConfig g;
  g.device_id = c.device;
  g.memory_type = memory_type;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  gpu->set_strict(true);
  sim::MachineConfig mc;
  if (c.discrete) mc.pci.push_back(gpu->si_cik()->make_bridge());
  mc.pci.push_back(gpu);
  orvtest::Machine m(mc);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot(cmdline);
  return {m.board_lines(), m.board(), gpu->posted(), gpu->legacy_mc()->trace(), gpu->mc_apertures().gart_enabled};
}

class Boards : public ::testing::TestWithParam<BoardCase> {};

}  // namespace boards_test

using namespace boards_test;

// At error level the board shows the blocks that are still stand-ins, the
// refused hardware-monitor registration where a power manager runs, and
// nothing else of device init; the desktop hand-over then finds no display,
// except on a board with a built-in panel, whose desktop goes to the panel.
TEST_P(Boards, device_init_shows_only_the_disabled_blocks) {
  const BoardCase& c = GetParam();
  const Booted b = boot(c, "-v3");
  std::vector<std::string> want;
  for (size_t i = 0; i < c.disabled.size(); ++i)
    if (c.disabled[i]) want.push_back("*ERROR* disabled ip block: " + std::to_string(i + 1) + " <" + c.disabled[i] + ">");
  // A board whose power manager (block 5) is live prints the refused
  // hardware-monitor registration.
  if (c.disabled.size() > 4 && !c.disabled[4]) {
    want.push_back(orv_test::pm_registration_lines()[0]);
    want.push_back(orv_test::pm_registration_error());
  }
  if (!c.panel) {
    want.push_back("*ERROR* orv: no connected output");
    want.push_back("orvgfx: init failed (-19), driver stays idle");
  }
  std::vector<std::string> got;
  for (const std::string& l : b.lines) {
    if (l.rfind("[drm:", 0) == 0 && l.find("] ") != std::string::npos) got.push_back(l.substr(l.find("] ") + 2));
    else got.push_back(l);
  }
  auto first = std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.find("*ERROR*") != std::string::npos; });
  EXPECT_EQ(std::vector<std::string>(first, got.end()), want) << b.board;
}

TEST_P(Boards, reach_the_end_of_device_init_with_the_common_block) {
  const BoardCase& c = GetParam();
  const Booted b = boot(c, "");
  const char* common = c.device == 0x6798 ? "si_common" : "cik_common";
  EXPECT_EQ(b.count(std::string("[drm] add ip block number 0 <") + common + ">"), 1u) << b.board;
  EXPECT_EQ(b.count("[drm] Initialized zeduve 3.42.0 20150101 for 0000:01:00.0 on minor 0"), 1u) << b.board;
  EXPECT_EQ(b.count("[drm] PCIE gen 3 link speeds already enabled"), c.discrete ? 1u : 0u) << b.board;
  EXPECT_EQ(b.count("Fatal error during GPU init"), 0u);
  // The discrete boards come up unposted, their memory size 0 until the
  // video BIOS's ASIC init trained the memory: the driver posts them and
  // fetches the video BIOS from the ROM without looking into VRAM first.
  if (c.discrete) {
    EXPECT_EQ(b.count("[drm] GPU posting now..."), 1u) << b.board;
    EXPECT_TRUE(b.posted);
    EXPECT_EQ(b.count("BIOS signature incorrect"), 0u) << b.board;
    EXPECT_EQ(b.count("zeduve: Fetched VBIOS from ROM BAR"), 1u) << b.board;
  }
}

// The memory controller of each board: the blocks in list order, the MC
// firmware uploaded on the discrete boards only, the GART enabled with its
// line and the model translating through it.
TEST_P(Boards, bring_the_memory_controller_and_the_gart_up) {
  const BoardCase& c = GetParam();
  const Booted b = boot(c, "");
  const bool si = c.device == 0x6798;
  const std::string gmc = si ? "gmc_v6_0" : "gmc_v7_0", ih = si ? "si_ih" : "cik_ih";
  EXPECT_EQ(b.count("[drm] add ip block number 1 <" + gmc + ">"), 1u) << b.board;
  EXPECT_EQ(b.count("[drm] add ip block number 2 <" + ih + ">"), 1u);
  EXPECT_EQ(b.count("PCIE GART of 1024M enabled (table at 0x"), 1u) << b.board;
  EXPECT_EQ(b.count(si ? "zeduve: PCIE GART of" : "[drm] PCIE GART of"), 1u);
  EXPECT_TRUE(b.gart_enabled);
  const std::vector<std::string> upload = {"cntl:8", "cntl:16", "pairs:4", "ucode:64", "cntl:8", "cntl:4", "cntl:1"};
  EXPECT_EQ(b.mc_trace, c.discrete ? upload : std::vector<std::string>{});
  EXPECT_EQ(b.count("Failed to load"), 0u);
  EXPECT_EQ(b.count("Wait for MC idle timedout"), 0u);
}

// The memory the board reports: GDDR5 on the discrete boards as their chips
// carry it, DDR3 where the board says so; the APU has no memory of its own.
TEST_P(Boards, report_the_memory_their_chip_carries) {
  const BoardCase& c = GetParam();
  const Booted gddr5 = boot(c, "");
  EXPECT_EQ(gddr5.count("[drm] RAM width "), 1u) << gddr5.board;
  EXPECT_EQ(gddr5.count("bits GDDR5"), c.discrete ? 1u : 0u) << gddr5.board;
  EXPECT_EQ(gddr5.count("bits UNKNOWN"), c.discrete ? 0u : 1u);
  const Booted ddr3 = boot(c, "", 0xB);
  EXPECT_EQ(ddr3.count("bits DDR3"), c.discrete ? 1u : 0u) << ddr3.board;
  EXPECT_EQ(ddr3.count("bits UNKNOWN"), c.discrete ? 0u : 1u);
  EXPECT_EQ(ddr3.count("[drm] Initialized zeduve"), 1u) << ddr3.board;
}

INSTANTIATE_TEST_SUITE_P(boards, Boards, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });
