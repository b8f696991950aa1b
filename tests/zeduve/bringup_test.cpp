// Device bring-up on a simulated board of each family: the order of the
// blocks' hooks, the board's lines, and the unwinding after a block fails.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "include/kernel/sched.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"

using namespace zt;
using orv::zeduve_stub_hook;
using H = orv::zeduve_stub_hook;

namespace {

constexpr auto EARLY = orv::ZEDUVE_HOOK_EARLY_INIT, SW = orv::ZEDUVE_HOOK_SW_INIT, HW = orv::ZEDUVE_HOOK_HW_INIT,
               LATE = orv::ZEDUVE_HOOK_LATE_INIT, CG = orv::ZEDUVE_HOOK_SET_CG, PG = orv::ZEDUVE_HOOK_SET_PG,
               EFINI = orv::ZEDUVE_HOOK_EARLY_FINI, HWFINI = orv::ZEDUVE_HOOK_HW_FINI,
               SWFINI = orv::ZEDUVE_HOOK_SW_FINI, LFINI = orv::ZEDUVE_HOOK_LATE_FINI;

bool is_video(uint32_t t) { return t == sim::IP_UVD || t == sim::IP_VCE || t == sim::IP_VCN || t == sim::IP_JPEG; }

// The order the bring-up steps give, from the model's block list: early init
// of every block but the video ones; software init in list order with the
// common and memory-controller blocks' hardware init right after their own;
// hardware init of the interrupt block; the security processor (from ZEDA10
// on); hardware init of the rest; late init; clock gating, then power gating.
// A display manager on a board whose BIOS lists no display objects skips
// itself in early init and takes no further step.
std::vector<Call> expected_bring_up(const sim::ChipProfile& p, bool dm_skipped) {
  std::vector<Call> out;
  const auto& b = p.blocks;
  auto add = [&](size_t i, H h, uint32_t s = 0) { out.push_back({int(i), b[i].name, h, s}); };
  // The blocks that take no step after early init.
  auto idle = [&](size_t i) { return is_video(b[i].type) || (dm_skipped && std::string(b[i].name) == "dm"); };
  std::vector<bool> hw(b.size(), false);
  for (size_t i = 0; i < b.size(); ++i)
    if (!is_video(b[i].type)) add(i, EARLY);
  for (size_t i = 0; i < b.size(); ++i) {
    if (idle(i)) continue;
    add(i, SW);
    if (b[i].type == sim::IP_COMMON || b[i].type == sim::IP_GMC) add(i, HW), hw[i] = true;
  }
  for (size_t i = 0; i < b.size(); ++i)
    if (!idle(i) && !hw[i] && b[i].type == sim::IP_IH) add(i, HW), hw[i] = true;
  if (p.chip >= orv::CHIP_ZEDA10)
    for (size_t i = 0; i < b.size(); ++i)
      if (b[i].type == sim::IP_PSP) {
        add(i, HW), hw[i] = true;
        break;
      }
  for (size_t i = 0; i < b.size(); ++i)
    if (!idle(i) && !hw[i]) add(i, HW), hw[i] = true;
  for (H h : {LATE, CG, PG})
    for (size_t i = 0; i < b.size(); ++i)
      if (!idle(i)) add(i, h, 0);
  return out;
}

struct Family {
  const char* name;
  uint16_t device;
};
const Family kFamilies[] = {
    {"SI", 0x6780},     // VEZIZU
    {"CIK", 0x6649},    // ZUVADIV
    {"VI", 0x6939},     // VIVUR
    {"SOC15", 0x687F},  // ZEDA10
    {"NV", 0x731F},     // ZIZA10
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }
class BringUp : public ::testing::TestWithParam<Family> {};

}  // namespace

TEST_P(BringUp, drives_every_block_through_the_phases_in_list_order) {
  BoardConfig bc;
  bc.device = GetParam().device;
  Board b(bc);
  b.run();
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  const sim::ChipProfile& p = b.gpu->profile();
  const bool dm_skipped = !b.lines_with("No object header, skipping DM").empty();
  EXPECT_EQ(rec.calls, expected_bring_up(p, dm_skipped)) << b.machine->board();
  // Every listed block is announced; the video blocks are switched off.
  const orv::zeduve_device* adev = Board::adev();
  ASSERT_EQ(adev->num_ip_blocks, int(p.blocks.size()));
  for (size_t i = 0; i < p.blocks.size(); ++i) {
    EXPECT_EQ(b.lines_with("[drm] add ip block number " + std::to_string(i) + " <" + p.blocks[i].name + ">").size(), 1u);
    EXPECT_EQ(adev->ip_blocks[i].version->major, p.blocks[i].major) << p.blocks[i].name;
    EXPECT_EQ(adev->ip_blocks[i].version->minor, p.blocks[i].minor) << p.blocks[i].name;
    const bool video = is_video(p.blocks[i].type);
    const bool skipped = dm_skipped && std::string(p.blocks[i].name) == "dm";
    EXPECT_EQ(b.lines_with("disabled ip block: " + std::to_string(i) + " <" + p.blocks[i].name + ">").size(),
              video ? 1u : 0u);
    EXPECT_EQ(adev->ip_blocks[i].status.valid, !video && !skipped);
    EXPECT_EQ(adev->ip_blocks[i].status.late_initialized, !video && !skipped);
  }
  EXPECT_EQ(adev->family, p.family_id);
  EXPECT_TRUE(adev->accel_working);
  EXPECT_EQ(b.lines_with("[drm] PCIE atomic ops is not supported").size(), 1u);
  EXPECT_EQ(b.lines_with("[drm] Initialized zeduve 3.42.0 20150101 for ").size(), 1u) << b.machine->board();
  // The register aperture is the family's BAR, the doorbells BAR 2 where
  // the family has them.
  EXPECT_EQ(adev->rmmio_base, uint32_t(b.gpu->mmio_base()));
  EXPECT_EQ(adev->rmmio_size, b.gpu->regs().size());
  EXPECT_EQ(adev->doorbell.ptr != nullptr, p.doorbell_bar >= 0);
  EXPECT_EQ(adev->wb.num_wb, 256u);
}

INSTANTIATE_TEST_SUITE_P(families, BringUp, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// Every chip type of the id table comes up with the model's block list (the
// stand-in lists and the model's profiles agree), none refused.
std::vector<Family> every_chip() {
  std::vector<Family> out;
  for (uint32_t chip = 0; chip < orv::CHIP_LAST; ++chip)
    for (const orv::pci_device_id* r = orv::zeduve_pci_ids; r->vendor; ++r)
      if ((r->driver_data & orv::ZEDUVE_ASIC_MASK) == chip) {
        out.push_back({orv::zeduve_chip_names[chip], uint16_t(r->device)});
        break;
      }
  return out;
}
INSTANTIATE_TEST_SUITE_P(chips, BringUp, ::testing::ValuesIn(every_chip()),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// The oracle above against the steps written out for one board.
TEST(BringUpZeda10, hook_order_written_out) {
  Board b;
  b.run();
  std::vector<std::string> got;
  for (const Call& c : rec.calls) got.push_back(std::to_string(c.index) + "." + hook_name(c.hook));
  const std::vector<std::string> want = {
      "0.early_init", "1.early_init", "2.early_init", "3.early_init", "4.early_init", "5.early_init",
      "6.early_init", "7.early_init",                                                      // 8, 9: UVD, VCE
      "0.sw_init", "0.hw_init", "1.sw_init", "1.hw_init", "2.sw_init", "3.sw_init", "4.sw_init", "5.sw_init",
      "6.sw_init", "7.sw_init",
      "2.hw_init",                                                                          // interrupt block
      "3.hw_init",                                                                          // security processor
      "4.hw_init", "5.hw_init", "6.hw_init", "7.hw_init",
      "0.late_init", "1.late_init", "2.late_init", "3.late_init", "4.late_init", "5.late_init", "6.late_init",
      "7.late_init",
      "0.set_cg", "1.set_cg", "2.set_cg", "3.set_cg", "4.set_cg", "5.set_cg", "6.set_cg", "7.set_cg",
      "0.set_pg", "1.set_pg", "2.set_pg", "3.set_pg", "4.set_pg", "5.set_pg", "6.set_pg", "7.set_pg"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(b.lines_with("disabled ip block: 8 <uvd_v7_0>").size(), 1u);
  EXPECT_EQ(b.lines_with("disabled ip block: 9 <vce_v4_0>").size(), 1u);
}

// --- A block that fails ---------------------------------------------------------------------

namespace {

struct FailCase {
  const char* name;
  int index;
  H hook;
};
// ZEDA10's list: 0 common, 1 GMC, 2 IH, 3 PSP, 4 GFX, 5 SDMA, 6 SMC (powerkit), 7 display.
const FailCase kFailures[] = {
    {"early_init_of_gfx", 4, EARLY},      {"early_init_of_common", 0, EARLY},
    {"sw_init_of_gfx", 4, SW},            {"hw_init_of_common", 0, HW},
    {"hw_init_of_gmc", 1, HW},            {"hw_init_of_ih", 2, HW},
    {"hw_init_of_psp", 3, HW},            {"hw_init_of_smc", 6, HW},
    {"hw_init_of_display", 7, HW},        {"late_init_of_sdma", 5, LATE},
    {"clock_gating_of_gfx", 4, CG},       {"power_gating_of_display", 7, PG},
};

void PrintTo(const FailCase& f, std::ostream* os) { *os << f.name; }
class Unwind : public ::testing::TestWithParam<FailCase> {};

}  // namespace

TEST_P(Unwind, takes_down_exactly_what_came_up) {
  const FailCase& fc = GetParam();
  Board b;
  rec.fail_index = fc.index;
  rec.fail_hook = fc.hook;
  rec.fail_err = -5;
  b.run();
  EXPECT_EQ(Board::adev(), nullptr);
  EXPECT_EQ(b.lines_with("orvdrm: zeduve probe of ").size(), 1u);
  EXPECT_EQ(b.lines_with("failed: -5").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: Fatal error during GPU init").size(), 1u);
  EXPECT_EQ(Board::pdev()->enable_cnt, 0u);

  // What came up: the hooks that succeeded before the failing one.
  const auto fail_at = std::find_if(rec.calls.begin(), rec.calls.end(), [&](const Call& c) {
    return c.index == fc.index && c.hook == fc.hook;
  });
  ASSERT_NE(fail_at, rec.calls.end());
  std::set<int> sw, hw, late, gated;
  for (auto it = rec.calls.begin(); it != fail_at; ++it) {
    if (it->hook == SW) sw.insert(it->index);
    if (it->hook == HW) hw.insert(it->index);
    if (it->hook == LATE) late.insert(it->index);
  }
  // Late init marks a block late-initialised only after its hook succeeded;
  // a failing gating hook comes after all late inits.
  if (fc.hook == CG || fc.hook == PG) late = {0, 1, 2, 3, 4, 5, 6, 7};

  std::vector<Call> teardown(fail_at + 1, rec.calls.end());
  std::vector<Call> want;
  const auto& blocks = b.gpu->profile().blocks;
  auto add = [&](int i, H h, uint32_t s = 0) { want.push_back({i, blocks[size_t(i)].name, h, s}); };
  for (int i = 0; i < int(blocks.size()); ++i) add(i, EFINI);                 // every listed block
  for (int i = int(blocks.size()) - 1; i >= 0; --i)
    if (late.count(i)) add(i, PG, 1);                                          // ungate power, backwards
  for (int i = int(blocks.size()) - 1; i >= 0; --i)
    if (late.count(i)) add(i, CG, 1);                                          // then clocks
  if (hw.count(6)) add(6, HWFINI);                                             // the SMC block first
  for (int i = int(blocks.size()) - 1; i >= 0; --i)
    if (hw.count(i) && i != 6) add(i, HWFINI);
  for (int i = int(blocks.size()) - 1; i >= 0; --i)
    if (sw.count(i)) add(i, SWFINI);
  for (int i = int(blocks.size()) - 1; i >= 0; --i)
    if (late.count(i)) add(i, LFINI);
  EXPECT_EQ(teardown, want) << b.machine->board();

  // A second failing probe gives back every buffer and mapping it took (the
  // first warmed the allocator's caches).  The probe is called directly
  // here, so the test releases the PCI device's managed resources as the PCI
  // layer does after a failed probe: they hold the DRM device.
  const uint64_t pages = b.held_pages();
  b.run([&] {
    orv::pci_dev* p = Board::pdev();
    EXPECT_EQ(orv::zeduve_pci_probe(p, orv::pci_match_id(orv::zeduve_pci_ids, p)), -5);
    (void)orv::devres_release_all(&p->dev);
  });
  EXPECT_EQ(b.held_pages(), pages);
}

INSTANTIATE_TEST_SUITE_P(zeda10, Unwind, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// A block whose early init answers -2 is dropped without a message and the
// others come up; its later hooks are never called.
TEST(BringUpZeda10, early_init_minus_2_drops_the_block_quietly) {
  Board b;
  rec.fail_index = 5;   // SDMA
  rec.fail_hook = EARLY;
  rec.fail_err = -2;
  b.run();
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  EXPECT_FALSE(Board::adev()->ip_blocks[5].status.valid);
  EXPECT_TRUE(b.lines_with("disabled ip block: 5").empty());
  EXPECT_TRUE(b.lines_with("early_init of IP block").empty());
  for (const Call& c : rec.calls)
    if (c.index == 5) EXPECT_EQ(c.hook, EARLY) << hook_name(c.hook);
}

// The block mask switches off the memory controller: no write-back or
// scratch buffer is then created.  The copy engines (block 5), whose rings
// need the write-back slots, go with it.
TEST(BringUpZeda10, block_mask_without_gmc_creates_no_write_back_buffer) {
  Board b;
  orv::zeduve_ip_block_mask = ~(0x2u | 0x20u);
  b.run();
  orv::zeduve_ip_block_mask = ~0u;
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  EXPECT_EQ(b.lines_with("disabled ip block: 1 <gmc_v9_0>").size(), 1u);
  EXPECT_EQ(Board::adev()->wb.wb_obj, nullptr);
  EXPECT_EQ(Board::adev()->vram_scratch_bo, nullptr);
}

// The block mask switching off the SoC common block leaves the chip without
// its functions: the probe fails with -22 and one line saying why, on every
// family, with nothing left bound.
TEST_P(BringUp, a_block_mask_without_the_common_block_fails_the_probe) {
  BoardConfig bc;
  bc.device = GetParam().device;
  Board b(bc);
  orv::zeduve_ip_block_mask = ~0x1u;
  b.run();
  orv::zeduve_ip_block_mask = ~0u;
  EXPECT_EQ(Board::adev(), nullptr);
  EXPECT_EQ(b.lines_with("disabled ip block: 0 <").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("the SoC common block is switched off: the GPU cannot be brought up").size(), 1u);
  EXPECT_EQ(b.lines_with("orvdrm: zeduve probe of 0000:01:00.0 failed: -22").size(), 1u);
}

// Without a video BIOS and without the GPU information file the probe fails
// with its own errors and nothing stays bound.
TEST(BringUpZeda10, missing_video_bios_fails_with_minus_22) {
  BoardConfig bc;
  bc.rom = false;
  Board b(bc);
  b.run();
  EXPECT_EQ(Board::adev(), nullptr);
  EXPECT_EQ(b.lines_with("orvdrm: zeduve probe of 0000:01:00.0 failed: -22").size(), 1u) << b.machine->board();
}

// The GPU information file: missing, of a table version other than 1, or
// of a size its header does not give.
namespace {
struct InfoCase {
  const char* name;
  bool present;
  uint16_t major;
  int32_t size_error;
  const char* line;
  int err;
};
const InfoCase kInfoCases[] = {
    {"missing", false, 1, 0, "zeduve: Failed to load gpu_info firmware \"zeduve/zeda10_gpu_info.bin\"", -2},
    {"major_2", true, 2, 0, "zeduve: Unsupported gpu_info table 65536", -22},
    {"wrong_size", true, 1, 4, "zeduve: Failed to validate gpu_info firmware \"zeduve/zeda10_gpu_info.bin\"", -22},
};
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }
class GpuInfoFile : public ::testing::TestWithParam<InfoCase> {};
}  // namespace

TEST_P(GpuInfoFile, bad_file_fails_device_init) {
  const InfoCase& c = GetParam();
  BoardConfig bc;
  bc.gpu_info = false;
  Board b(bc);
  if (c.present) {
    sim::GpuInfo info;
    info.version_major = c.major;
    info.size_error = c.size_error;
    b.machine->write_file(sim::gpu_info_path("zeda10"), sim::gpu_info_file(info));
  }
  b.run();
  EXPECT_EQ(Board::adev(), nullptr);
  EXPECT_EQ(b.lines_with(c.line).size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("failed: " + std::to_string(c.err)).size(), 1u) << b.machine->board();
  // Nothing came up past the common block's early init.
  for (const Call& call : rec.calls)
    EXPECT_TRUE(call.hook == EARLY || call.hook == EFINI) << hook_name(call.hook);
}

INSTANTIATE_TEST_SUITE_P(zeda10, GpuInfoFile, ::testing::ValuesIn(kInfoCases),
                         [](const ::testing::TestParamInfo<InfoCase>& i) { return std::string(i.param.name); });

// The graphics configuration comes from the file; the shader-cluster
// counts only from a table of version 1.1 or later.
class GpuInfoMinor : public ::testing::TestWithParam<uint16_t> {};

TEST_P(GpuInfoMinor, gpu_info_fills_the_graphics_configuration) {
  const uint16_t minor = GetParam();
  Board b;
  sim::GpuInfo info;
  info.version_minor = minor;
  info.sc_per_sh = 3;
  info.packers_per_sc = 5;
  b.machine->write_file(sim::gpu_info_path("zeda10"), sim::gpu_info_file(info));
  b.run();
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  const orv::zeduve_gfx_config& c = Board::adev()->gfx.config;
  EXPECT_EQ(c.max_shader_engines, info.shader_engines);
  EXPECT_EQ(c.max_cu_per_sh, info.cu_per_sh);
  EXPECT_EQ(c.max_sh_per_se, info.sh_per_se);
  EXPECT_EQ(Board::adev()->gfx.cu_info.lds_size, info.lds_size);
  EXPECT_EQ(c.num_sc_per_sh, minor ? 3u : 0u);
  EXPECT_EQ(c.num_packer_per_sc, minor ? 5u : 0u);
  EXPECT_EQ(b.lines_with("zeduve: SE 4, SH per SE 1, CU per SH 16, active_cu_number 0").size(), 1u)
      << b.machine->board();
}

INSTANTIATE_TEST_SUITE_P(zeda10, GpuInfoMinor, ::testing::Values(uint16_t{0}, uint16_t{1}),
                         [](const ::testing::TestParamInfo<uint16_t>& i) { return "minor_" + std::to_string(i.param); });

// Mid-command preemption makes device init allocate the static context save
// area; without it there is none.
class Mcbp : public ::testing::TestWithParam<int> {};

TEST_P(Mcbp, the_context_save_area_exists_with_mid_command_preemption_only) {
  const int saved = orv::zeduve_mcbp;
  orv::zeduve_mcbp = GetParam();
  Board b;
  b.run();
  orv::zeduve_mcbp = saved;
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  EXPECT_EQ(Board::adev()->virt.csa_obj != nullptr, GetParam() == 1);
  EXPECT_EQ(Board::adev()->virt.csa_cpu_addr != nullptr, GetParam() == 1);
}

INSTANTIATE_TEST_SUITE_P(zeda10, Mcbp, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "mcbp_" + std::to_string(i.param); });

// The PCIe speed and width masks: a setting gives its mask, and a mask not
// set gets its default for a GPU on the root bus (the model's machines have
// no bridge above the GPU), whatever the other setting.
struct PcieCase {
  const char* name;
  uint32_t gen_cap, lane_cap;   // the settings, 0: unset
  uint32_t gen, mlw;            // the masks after device init
};
class PcieMasks : public ::testing::TestWithParam<PcieCase> {};

TEST_P(PcieMasks, a_setting_gives_its_mask_and_the_other_keeps_its_default) {
  const PcieCase& c = GetParam();
  const uint32_t saved_gen = orv::zeduve_pcie_gen_cap, saved_lane = orv::zeduve_pcie_lane_cap;
  orv::zeduve_pcie_gen_cap = c.gen_cap;
  orv::zeduve_pcie_lane_cap = c.lane_cap;
  Board b;
  b.run();
  orv::zeduve_pcie_gen_cap = saved_gen;
  orv::zeduve_pcie_lane_cap = saved_lane;
  ASSERT_NE(Board::adev(), nullptr) << b.machine->board();
  EXPECT_EQ(Board::adev()->pm.pcie_gen_mask, c.gen) << std::hex << Board::adev()->pm.pcie_gen_mask;
  EXPECT_EQ(Board::adev()->pm.pcie_mlw_mask, c.mlw) << std::hex << Board::adev()->pm.pcie_mlw_mask;
}

const PcieCase kPcieCases[] = {
    {"unset", 0, 0, 0x30007, 0x2f0000},
    {"speed_set", 0x10001, 0, 0x10001, 0x2f0000},
    {"width_set", 0, 0x10000, 0x30007, 0x10000},
};
INSTANTIATE_TEST_SUITE_P(zeda10, PcieMasks, ::testing::ValuesIn(kPcieCases),
                         [](const ::testing::TestParamInfo<PcieCase>& i) { return std::string(i.param.name); });

// Device init mends the built-in settings a user could set out of range,
// each with its warning, and keeps those in range (the limits included) as
// they are.  Each case applies one set of settings together.
struct SettingCase {
  int* setting;
  int value, mended;
  const char* warning;
  bool warned;  // false: kept, and the warning is not given
};
struct SettingsBoot {
  const char* name;
  std::vector<SettingCase> cases;
};
void PrintTo(const SettingsBoot& c, std::ostream* os) { *os << c.name; }
class Settings : public ::testing::TestWithParam<SettingsBoot> {};

TEST_P(Settings, out_of_range_settings_are_mended_with_a_warning) {
  const std::vector<SettingCase>& cases = GetParam().cases;
  std::vector<int> saved;
  for (const SettingCase& c : cases) {
    saved.push_back(*c.setting);
    *c.setting = c.value;
  }
  Board b;
  b.run();
  for (size_t i = 0; i < cases.size(); ++i) {
    const SettingCase& c = cases[i];
    EXPECT_EQ(*c.setting, c.mended) << c.warning << " " << c.value;
    EXPECT_EQ(b.lines_with(c.warning).size(), c.warned ? 1u : 0u) << b.machine->board();
    *c.setting = saved[i];
  }
}

const SettingsBoot kSettingsBoots[] = {
    {"out_of_range",
     {
         {&orv::zeduve_sched_jobs, 3, 4, "zeduve: sched jobs (3) must be at least 4", true},
         {&orv::zeduve_sched_hw_submission, 3, 4, "zeduve: sched hw submission jobs (3) must be a power of 2", true},
         {&orv::zeduve_gart_size, 31, -1, "zeduve: gart size (31) too small", true},
         {&orv::zeduve_gtt_size, 32, 32, "zeduve: gtt size", false},
         {&orv::zeduve_vm_fragment_size, 10, -1, "zeduve: valid range is between 4 and 9", true},
         {&orv::zeduve_vm_size, 0, -1, "zeduve: VM size (0) too small, min is 1GB", true},
         {&orv::zeduve_vm_block_size, 9, 9, "zeduve: VM page table size", false},
     }},
    {"at_the_limits",
     {
         {&orv::zeduve_sched_jobs, 4, 4, "zeduve: sched jobs", false},
         {&orv::zeduve_sched_hw_submission, 2, 2, "zeduve: sched hw submission jobs", false},
         {&orv::zeduve_gart_size, 32, 32, "zeduve: gart size", false},
         {&orv::zeduve_gtt_size, 31, -1, "zeduve: gtt size (31) too small", true},
         {&orv::zeduve_vm_fragment_size, 9, 9, "zeduve: valid range is between 4 and 9", false},
         {&orv::zeduve_vm_size, 1, 1, "zeduve: VM size", false},
         {&orv::zeduve_vm_block_size, 8, -1, "zeduve: VM page table size (8) too small", true},
     }},
    {"rounded_up_and_lowest_fragment",
     {
         {&orv::zeduve_sched_jobs, 5, 8, "zeduve: sched jobs (5) must be a power of 2", true},
         {&orv::zeduve_sched_hw_submission, 1, 2, "zeduve: sched hw submission jobs (1) must be at least 2", true},
         {&orv::zeduve_vm_fragment_size, 4, 4, "zeduve: valid range is between 4 and 9", false},
     }},
    {"fragment_below_the_range",
     {
         {&orv::zeduve_vm_fragment_size, 3, -1, "zeduve: valid range is between 4 and 9", true},
     }},
};
INSTANTIATE_TEST_SUITE_P(zeda10, Settings, ::testing::ValuesIn(kSettingsBoots),
                         [](const ::testing::TestParamInfo<SettingsBoot>& i) { return std::string(i.param.name); });

struct LockupCase {
  const char* name;
  const char* setting;
  long gfx, compute, sdma, video;  // ticks; -1: no limit
  bool passed_through = false;     // the GPU is passed through to a guest
};
void PrintTo(const LockupCase& c, std::ostream* os) { *os << c.name; }
class LockupTimeout : public ::testing::TestWithParam<LockupCase> {};

// "lockup_timeout": up to four values in ms, 0 keeping the default and a
// negative value meaning no limit; a single value sets every kind but compute,
// and compute too when the GPU is passed through to a guest.
TEST_P(LockupTimeout, sets_the_job_timeouts) {
  const LockupCase& c = GetParam();
  const char* saved = orv::zeduve_lockup_timeout;
  orv::zeduve_lockup_timeout = c.setting;
  BoardConfig bc;
  bc.hypervisor = c.passed_through;
  Board b(bc);
  b.run();
  orv::zeduve_lockup_timeout = saved;
  const orv::zeduve_device* adev = Board::adev();
  if (c.gfx == 0) {
    EXPECT_EQ(adev, nullptr);
    EXPECT_EQ(b.lines_with("zeduve: invalid lockup_timeout parameter syntax").size(), 1u) << b.machine->board();
    return;
  }
  ASSERT_NE(adev, nullptr) << b.machine->board();
  EXPECT_EQ(orv::zeduve_passthrough(adev), c.passed_through);
  auto ticks = [](long t) { return t < 0 ? orv::MAX_SCHEDULE_TIMEOUT : t; };
  EXPECT_EQ(adev->gfx_timeout, ticks(c.gfx));
  EXPECT_EQ(adev->compute_timeout, ticks(c.compute));
  EXPECT_EQ(adev->sdma_timeout, ticks(c.sdma));
  EXPECT_EQ(adev->video_timeout, ticks(c.video));
}

const LockupCase kLockupCases[] = {
    {"unset", "", 1000, 6000, 1000, 1000},
    {"one_value", "500", 50, 6000, 50, 50},
    {"one_value_passed_through", "500", 50, 50, 50, 50, true},
    {"two_values_passed_through", "500,200", 50, 20, 1000, 1000, true},
    {"four_values", "100,200,300,400", 10, 20, 30, 40},
    {"zero_keeps_the_default", "0,200", 1000, 20, 1000, 1000},
    {"negative_is_no_limit", "-1", -1, 6000, -1, -1},
    {"fifth_value_ignored", "100,200,300,400,500", 10, 20, 30, 40},
    {"bad_syntax_fails_the_init", "10x", 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(zeda10, LockupTimeout, ::testing::ValuesIn(kLockupCases),
                         [](const ::testing::TestParamInfo<LockupCase>& i) { return std::string(i.param.name); });

// Which chips the Display Core drives, for each value of the "dc" setting:
// the first SI and CIK chips only when asked for (above 0), the chips it
// was built for unless refused (0), and the chips without a Display Core
// block (and types past the last chip) never.
TEST(DisplayCoreChoice, by_chip_type_and_the_dc_setting) {
  enum Kind { OnRequest, UnlessRefused, Never };
  auto kind = [](uint32_t chip) {
    using namespace orv;
    switch (chip) {
      case CHIP_VEZIZU: case CHIP_ROVAZAZI: case CHIP_VODEZ: case CHIP_RIZOV:
      case CHIP_ZUVADIV: case CHIP_RAZOZO: case CHIP_VAVUZI: case CHIP_ZODUDEV:
        return OnRequest;
      case CHIP_DAZEVO: case CHIP_RUZOR: case CHIP_VOVUDARU: case CHIP_DERARERIZ: case CHIP_VUDAZI_ROZEV:
        return Never;
      default:
        return chip < CHIP_LAST ? UnlessRefused : Never;
    }
  };
  orvtest::Machine m{sim::MachineConfig{}};
  m.run_kernel([&] {
    const int saved = orv::zeduve_dc;
    for (int dc : {-1, 0, 1, 2}) {
      orv::zeduve_dc = dc;
      for (uint32_t chip = 0; chip <= orv::CHIP_LAST + 1; ++chip) {
        const Kind k = kind(chip);
        const bool want = k == OnRequest ? dc > 0 : k == UnlessRefused ? dc != 0 : false;
        EXPECT_EQ(orv::zeduve_device_asic_has_dc_support(chip), want) << "chip " << chip << " dc " << dc;
      }
    }
    orv::zeduve_dc = saved;
  });
}

// "force_asic_type" names the chip type when it lies in 0 to 35; any other
// value (the built-in -1, or the first type past the last chip) leaves the
// type the PCI id gave.  The chosen type is the one device init announces.
TEST(BringUpZeda10, forced_chip_type_is_taken_only_inside_the_chip_range) {
  struct Row {
    int force;
    const char* chip;
  };
  const int saved = orv::zeduve_force_asic_type;
  for (const Row& r : {Row{-1, "ZEDA10"}, Row{int(orv::CHIP_LAST), "ZEDA10"}, Row{int(orv::CHIP_ZEDA12), "ZEDA12"}}) {
    orv::zeduve_force_asic_type = r.force;
    Board b;
    b.run();
    orv::zeduve_force_asic_type = saved;
    EXPECT_EQ(b.lines_with(std::string("[drm] initializing kernel modesetting (") + r.chip + " 0x1002:0x687F").size(), 1u)
        << r.force << "\n" << b.machine->board();
    if (r.force != int(orv::CHIP_ZEDA12)) EXPECT_EQ(b.lines_with("[drm] Initialized zeduve").size(), 1u) << r.force;
  }
}

// The APU sub-flags each APU part's device id gives: DADED 0x15DD and
// 0x15D8 are told apart (0x1, 0x4: the power code's GFXOFF firmware rule and
// the SoC's skipped reset are for the first only), VAZEZI 0x1636 and 0x164C
// from its other ids (0x8, 0x10), VUDAZI_ROZEV 0x13FE (0x40).
TEST(BringUp, apu_sub_flags_by_device_id) {
  struct Row {
    uint16_t device;
    uint32_t flags;
  };
  for (const Row& r : {Row{0x15DD, 0x1}, Row{0x15D8, 0x4}, Row{0x1636, 0x8}, Row{0x164C, 0x8}, Row{0x15E7, 0x10}}) {
    BoardConfig bc;
    bc.device = r.device;
    Board b(bc);
    b.run([&] {
      const orv::zeduve_device* adev = Board::adev();
      ASSERT_NE(adev, nullptr) << std::hex << r.device << "\n" << b.machine->board();
      EXPECT_EQ(adev->apu_flags, r.flags) << std::hex << r.device;
    });
  }
}

// A block the mask switched off stays down through a suspend and a resume:
// the resume phases bring back only the valid blocks that are down, so the
// masked memory controller (and the copy engines that go with it) get no
// resume and are not marked up.
TEST(BringUpZeda10, suspend_and_resume_leave_the_masked_blocks_down) {
  Board b;
  orv::zeduve_ip_block_mask = ~(0x2u | 0x20u);
  b.run([&] {
    orv::zeduve_ip_block_mask = ~0u;
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    const size_t from = rec.calls.size();
    EXPECT_EQ(orv::zeduve_device_suspend(orv::adev_to_drm(adev), false), 0);
    EXPECT_EQ(orv::zeduve_device_resume(orv::adev_to_drm(adev), false), 0) << b.machine->board();
    std::set<int> resumed;
    for (size_t i = from; i < rec.calls.size(); ++i)
      if (rec.calls[i].hook == orv::ZEDUVE_HOOK_RESUME) resumed.insert(rec.calls[i].index);
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      const bool masked = i == 1 || i == 5;
      EXPECT_EQ(adev->ip_blocks[i].status.hw, !masked && adev->ip_blocks[i].status.valid) << i;
      if (masked) EXPECT_EQ(resumed.count(i), 0u) << i;
    }
  });
  orv::zeduve_ip_block_mask = ~0u;
}
