// Boards whose memory controller comes up live: Zeda 10, Zeda 20 and
// Vovudaru boot with the GMC 9 block, and the boot log and the hub
// registers show the placement, the GART and the programmed hubs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/fixtures/rom.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace gmc9_scenario_test {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  std::shared_ptr<sim::Gpu> gpu;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Lines at error level, without the DRM prefix.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("*ERROR*") != std::string::npos) out.push_back(l.substr(l.find("*ERROR*")));
    return out;
  }
  uint32_t reg(const char* name) const { return gpu->named(name); }
};

Booted boot(uint16_t device, const char* gpu_info) {
  sim::GpuConfig g;
  g.device_id = device;
  // A board whose power manager is live reads the SMU tables of its
  // synthetic video BIOS and its SMC file; the others carry a plain image.
  const bool live_smu = !sim::fixtures::smc_chip_files(uint32_t(sim::chip_type_of_device(device))).empty();
  if (!live_smu) g.rom = sim::fixtures::rom_image(0x1002, device, 8192);
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_strict(true);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  if (gpu_info) m.write_file(sim::gpu_info_path(gpu_info), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot("");
  return {m.board_lines(), m.board(), gpu};
}

}  // namespace gmc9_scenario_test

namespace g9s = gmc9_scenario_test;

namespace gmc9_scenario_test {

// One board's expectations: the placement lines and the hub register values
// that follow from the steps of the hub and GMC 9 descriptions (literal
// values, not the register header's constants).
struct BoardCase {
  const char* name;
  uint16_t device;
  const char* gpu_info;
  bool golden;          // MMHUB and ATHUB golden records applied
  const char* mm;       // prefix of the MM hub registers
  bool second_mm;       // Vovudaru's second MM hub instance
  std::vector<std::string> disabled;   // the disabled-block lines, from block 4 (after the live "psp"); "" a live block
  bool pm_live = false;                // its power manager runs: the refused attribute registration's line follows
};

const BoardCase kBoards[] = {
    {"ZEDA10", 0x687F, "zeda10", true, "MMVM_", false,
     {"", "", "", "", "uvd_v7_0", "vce_v4_0"}, true},
    {"ZEDA20", 0x66A0, nullptr, true, "MMVM_", false,
     {"", "", "", "", "uvd_v7_0", "vce_v4_0"}, true},
    {"VOVUDARU", 0x738C, "vovudaru", false, "MMVM_", true,
     {"", "", "", "vcn_v2_5", "jpeg_v2_5"}, true},
};

// Register values every hub shows after hardware init on these boards.
struct RegValue {
  const char* reg;
  uint32_t value;
};
const RegValue kHubValues[] = {
    {"L2_CNTL", 0x80003},                  // cache and fragment processing on, bit 19
    {"L2_CNTL2", 0x3},                     // invalidate L1 TLBs and the L2 cache
    {"L2_CNTL3", 0x80130009},              // no translate-further: 9 and 6
    {"L2_CNTL4", 0x1},
    {"L1_TLB_CNTL", 0x3859},
    // Late init took the VM-fault source's reference: every context has the
    // seven fault-interrupt enables 0x2AAA00 on top of gart_enable's value.
    {"CONTEXT0_CNTL", 0x2AAA01},           // depth 0, block size 0, enabled
    {"CONTEXT1_CNTL", 0x7FFE07},           // 0x555407: depth 3, block 9 - 9, fault defaults, no retry
    {"CONTEXT15_CNTL", 0x7FFE07},
    {"CONTEXT0_PT_START_LO", 0x0},
    {"CONTEXT0_PT_END_LO", 0x1FFFF},       // 512 MB of GART from 0
    {"CONTEXT1_PT_END_LO", 0xFFFFFFFF},    // 2^36 pages - 1
    {"CONTEXT1_PT_END_HI", 0xF},
    {"L2_PROTECTION_FAULT_CNTL", 0x1FFC},  // bits 2-12: fault-stop setting 0
    {"L2_PROTECTION_FAULT_CNTL2", 0x40000},
    {"IDENTITY_LOW_LO", 0xFFFFFFFF},
    {"IDENTITY_LOW_HI", 0xF},
    {"IDENTITY_HIGH_LO", 0x0},
    {"INVALIDATE_ENG0_ADDR_RANGE_LO", 0xFFFFFFFF},
    {"INVALIDATE_ENG17_ADDR_RANGE_HI", 0x1F},
    {"AGP_BASE", 0x0},
    {"AGP_BOT", 0x8400},                      // AGP from 0x8400000000
    {"AGP_TOP", 0xFFFFFF},
    {"SYSTEM_APERTURE_LOW", 0x200000},     // 0x8000000000 >> 18
    {"SYSTEM_APERTURE_HIGH", 0x3FFFFFFF},
    {"FB_LOCATION_BASE", 0x8000},
};

}  // namespace gmc9_scenario_test

class Gmc9Boards : public ::testing::TestWithParam<gmc9_scenario_test::BoardCase> {};

TEST_P(Gmc9Boards, memory_controller_comes_up_with_the_placement_and_the_hub_registers) {
  const g9s::BoardCase& c = GetParam();
  const g9s::Booted b = g9s::boot(c.device, c.gpu_info);
  // The placement lines of a 4 GB board from 0x8000000000, the GART and its table.
  EXPECT_TRUE(b.has("zeduve: VRAM: 4096M 0x0000008000000000 - 0x00000080FFFFFFFF (4096M used)")) << b.board;
  EXPECT_TRUE(b.has("zeduve: GART: 512M 0x0000000000000000 - 0x000000001FFFFFFF"));
  EXPECT_TRUE(b.has("zeduve: AGP: 267894784M 0x0000008400000000 - 0x0000FFFFFFFFFFFF"));
  EXPECT_TRUE(b.has("zeduve: PCIE GART of 512M enabled."));
  EXPECT_TRUE(b.has("zeduve: PTB located at 0x00000080"));
  EXPECT_TRUE(b.has("[drm] Initialized zeduve"));
  // Device init ends with only the disabled blocks at error level (and the
  // desktop hand-over's own line where the board has a display block).
  std::vector<std::string> want;
  for (size_t i = 0; i < c.disabled.size(); ++i)
    if (!c.disabled[i].empty())   // empty: a live block at that place
      want.push_back("*ERROR* disabled ip block: " + std::to_string(i + 4) + " <" + c.disabled[i] + ">");
  if (c.pm_live) want.push_back(orv_test::pm_registration_error());
  std::vector<std::string> got = b.errors();
  if (!got.empty() && got.back() == "*ERROR* orv: no connected output") got.pop_back();
  EXPECT_EQ(got, want);

  std::vector<std::string> prefixes = {"GCVM_", c.mm};
  if (c.second_mm) prefixes.push_back("MMVM1_");
  for (const std::string& p : prefixes)
    for (const g9s::RegValue& r : g9s::kHubValues)
      EXPECT_EQ(b.reg((p + r.reg).c_str()), r.value) << p << r.reg;
  // The GART table's base in context 0 (a VRAM physical address, valid bit).
  EXPECT_EQ(b.reg("GCVM_CONTEXT0_PT_BASE_LO") & 1u, 1u);
  EXPECT_EQ(b.reg("GCVM_CONTEXT0_PT_BASE_LO"), b.reg((std::string(c.mm) + "CONTEXT0_PT_BASE_LO").c_str()));
  // Golden records (AND mask, OR value over a zero reset value).
  EXPECT_EQ(b.reg("DAGB0_CNTL_MISC2"), c.golden ? 0x2u : 0u);
  EXPECT_EQ(b.reg("MMEA1_DRAM_WR_CLI2GRP_MAP0"), c.golden ? 0x20u : 0u);
  EXPECT_EQ(b.reg("RPB_ARB_CNTL"), c.golden ? 0x800u : 0u);
  EXPECT_EQ(b.reg("RPB_ARB_CNTL2"), c.golden ? 0x80008u : 0u);
  // HDP set-up: cache flush-and-invalidate, the non-surface base.
  EXPECT_EQ(b.reg("HDP_MISC_CNTL") & 1u, 1u);
  EXPECT_EQ(b.reg("HDP_NONSURFACE_BASE"), 0x80000000u);   // 0x8000000000 >> 8
  EXPECT_EQ(b.reg("HDP_MMHUB_CNTL"), c.second_mm ? 2u : 0u);
  // The model follows: the apertures and the GART are live.
  const sim::Gpu::McApertures& a = b.gpu->mc_apertures();
  EXPECT_TRUE(a.programmed);
  EXPECT_TRUE(a.gart_enabled);
  EXPECT_EQ(a.fb_start, 0x8000000000ull);
  EXPECT_EQ(a.gart_end, 0x1FFFFFFFull);
  EXPECT_EQ(b.gpu->mc_faults(), 0u);
}
INSTANTIATE_TEST_SUITE_P(boards, Gmc9Boards, ::testing::ValuesIn(g9s::kBoards),
                         [](const ::testing::TestParamInfo<g9s::BoardCase>& i) { return std::string(i.param.name); });
