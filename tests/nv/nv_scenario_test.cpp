// Scenarios: the demo's default machine (Ziza 10, device 0x731F) through
// device init with its memory controller and interrupts live, and NV boards
// with a valid discovery table, without one and with a broken one.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "sim/fixtures/dmub_firmware.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace nv_scenario_test {

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// The machine orvsim boots by default: the GPU with its synthetic video BIOS
// and discovery table, the GPU information files, the security processor's
// and memory controller's files of the chip.
Booted boot(uint16_t device, sim::GpuConfig::Discovery disc = sim::GpuConfig::Discovery::Valid) {
  sim::GpuConfig g;
  g.device_id = device;
  g.discovery = disc;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  for (const char* chip : {"ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
    m.write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
  for (const auto& f : sim::fixtures::psp_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::gfx10_chip_files(gpu->profile().chip, device)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::dmub_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  m.boot(nullptr);
  m.run_for_ms(1000);
  return {m.board_lines(), m.board()};
}

// The board's lines with the message-site addresses of error lines removed.
std::vector<std::string> normalised(const std::vector<std::string>& lines) {
  static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(std::regex_replace(l, site, "[drm] "));
  return out;
}

}  // namespace nv_scenario_test

namespace nvs = nv_scenario_test;

// From the block list to the end of device init, line by line.
TEST(NvScenario, the_default_board_goes_through_late_init_with_its_memory_controller_psp_and_smu_live) {
  const nvs::Booted b = nvs::boot(0x731F);
  const char* const blocks[] = {"nv_common", "gmc_v10_0", "ziza10_ih", "psp",       "smu",
                                "dm",        "gfx_v10_0", "sdma_v5_0", "vcn_v2_0", "jpeg_v2_0"};
  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) want.push_back("[drm] add ip block number " + std::to_string(i) + " <" + blocks[i] + ">");
  want.push_back("zeduve 0000:01:00.0: zeduve: Fetched VBIOS from VRAM BAR");
  want.push_back("zeduve: ATOM BIOS: 113-ORV731F-026");
  // The blocks whose code is not in the tree yet: the video blocks.
  for (int i = 8; i < 10; ++i)
    want.push_back("[drm] *ERROR* disabled ip block: " + std::to_string(i) + " <" + blocks[i] + ">");
  for (const char* l : {"[drm] vm size is 262144 GB, 4 levels, block size is 9-bit, fragment size is 9-bit",
                        "zeduve: VRAM: 8192M 0x0000008000000000 - 0x00000081FFFFFFFF (8192M used)",
                        "zeduve: GART: 512M 0x0000000000000000 - 0x000000001FFFFFFF",
                        "zeduve: AGP: 267894784M 0x0000008400000000 - 0x0000FFFFFFFFFFFF",
                        "[drm] Detected VRAM RAM=8192M, BAR=256M", "[drm] RAM width 256bits GDDR6",
                        "[drm] zeduve: 8192M of VRAM memory ready", "[drm] zeduve: 192M of GTT memory ready.",
                        "[drm] GART: num cpu pages 131072, num gpu pages 131072",
                        "zeduve: PCIE GART of 512M enabled (table at 0x0000008000000000).",
                        // The security processor: its SOS runs, the TMR is reserved below
                        // the top of VRAM; the board has no trusted-application file.
                        "zeduve: psp v11.0: Failed to load firmware \"zeduve/ziza10_ta.bin\"",
                        "zeduve: PSP runtime database doesn't exist",
                        "[drm] reserve 0x800000 from 0x800f800000 for PSP TMR",
                        // The SMU, its firmware loaded by the security processor.
                        "zeduve: use vbios provided pptable",
                        "zeduve: smc_dpm_info table revision(format.content): 4.5",
                        "zeduve: SMU is initialized successfully!",
                        // The display manager's Display Core.
                        "[drm] Display Core initialized with v3.2.149!",
                        // The graphics block: its KIQ, then its compute units.
                        "[drm] kiq ring mec 2 pipe 1 q 0",
                        "zeduve: SE 4, SH per SE 2, CU per SH 20, active_cu_number 160",
                        // The rings' invalidation engines, at late init.
                        "zeduve: ring gfx_0.0.0 uses VM inv eng 0 on hub 0",
                        "zeduve: ring comp_1.0.0 uses VM inv eng 1 on hub 0",
                        "zeduve: ring kiq_2.1.0 uses VM inv eng 4 on hub 0",
                        // The copy engines' rings get their VM invalidation engines.
                        "zeduve: ring sdma0 uses VM inv eng 5 on hub 0", "zeduve: ring sdma1 uses VM inv eng 6 on hub 0",
                        "[drm] Initialized zeduve 3.42.0 20150101 for 0000:01:00.0 on minor 0", "orvgfx: zeduve ready"})
    want.push_back(l);
  // The refused hardware-monitor registration follows the engine summary.
  const auto se = std::find(want.begin(), want.end(), "zeduve: SE 4, SH per SE 2, CU per SH 20, active_cu_number 160");
  want.insert(se + 1, orv_test::pm_registration_lines().begin(), orv_test::pm_registration_lines().end());
  const std::vector<std::string> got = nvs::normalised(b.lines);
  auto first = std::find(got.begin(), got.end(), want.front());
  ASSERT_NE(first, got.end()) << b.board;
  auto last = std::find(first, got.end(), want.back());
  ASSERT_NE(last, got.end()) << b.board;
  EXPECT_EQ(std::vector<std::string>(first, last + 1), want) << b.board;
  // Nothing else at error level but the refused hardware-monitor
  // registration and the desktop hand-over's, which finds no display: no
  // monitor is plugged into this board.
  std::vector<std::string> errors;
  for (const std::string& l : got)
    if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l)) errors.push_back(l);
  EXPECT_EQ(std::count(got.begin(), got.end(), orv_test::pm_registration_lines()[1]), 1) << b.board;
  EXPECT_EQ(errors, (std::vector<std::string>{"[drm] *ERROR* orv: no connected output"})) << b.board;
  EXPECT_FALSE(b.has("Unable to locate a BIOS ROM"));
  EXPECT_FALSE(b.has("fallback to legacy init method"));
}

// Ziza 10, Roroze Zaruzor and Vezudo Duro boards with each kind of table:
// a valid one gives the bases, a missing or broken one the warning and the
// chip's legacy table, and every board gets through device init.
struct TableCase {
  uint16_t device;
  const char* name;
  sim::GpuConfig::Discovery disc;
};
class NvTables : public ::testing::TestWithParam<TableCase> {};
TEST_P(NvTables, boots_through_device_init_with_or_without_a_good_table) {
  const TableCase c = GetParam();
  // The board's firmware folder has security-processor files for the Ziza 1x
  // chips only; the others load their firmware directly.
  const int load = orv::zeduve_fw_load_type;
  if (c.device != 0x731F) orv::zeduve_fw_load_type = 0;
  const nvs::Booted b = nvs::boot(c.device, c.disc);
  orv::zeduve_fw_load_type = load;
  const bool valid = c.disc == sim::GpuConfig::Discovery::Valid;
  EXPECT_EQ(b.has("[drm] failed to init reg base from ip discovery table, fallback to legacy init method"), !valid)
      << b.board;
  EXPECT_TRUE(b.has("[drm] add ip block number 1 <gmc_v10_0>")) << b.board;
  EXPECT_TRUE(b.has("PCIE GART of 512M enabled")) << b.board;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  EXPECT_FALSE(b.has("Fatal error during GPU init"));
  EXPECT_FALSE(b.has("Timeout waiting"));
}
INSTANTIATE_TEST_SUITE_P(
    boards, NvTables,
    ::testing::Values(TableCase{0x731F, "ziza10_valid", sim::GpuConfig::Discovery::Valid},
                      TableCase{0x731F, "ziza10_absent", sim::GpuConfig::Discovery::Absent},
                      TableCase{0x731F, "ziza10_bad_checksum", sim::GpuConfig::Discovery::BadChecksum},
                      TableCase{0x73A0, "roroze_valid", sim::GpuConfig::Discovery::Valid},
                      TableCase{0x73A0, "roroze_absent", sim::GpuConfig::Discovery::Absent},
                      TableCase{0x73A0, "roroze_bad_signature", sim::GpuConfig::Discovery::BadSignature},
                      TableCase{0x164D, "vezudo_valid", sim::GpuConfig::Discovery::Valid},
                      TableCase{0x164D, "vezudo_absent", sim::GpuConfig::Discovery::Absent},
                      TableCase{0x164D, "vezudo_bad_checksum", sim::GpuConfig::Discovery::BadChecksum}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// The chips from Vudazi Rozev and Roroze Zaruzor on that have no GPU
// information file of their own take their graphics configuration from the
// discovery table as the Ziza chips do (four engines of two arrays of ten
// workgroup processors), and the graphics block counts every compute unit of
// it: none of them reports a GPU without compute units.
TEST(NvScenario, chips_without_a_gpu_information_file_count_the_compute_units_of_the_discovery_table) {
  const int load = orv::zeduve_fw_load_type;
  orv::zeduve_fw_load_type = 0;
  for (uint16_t device : {0x13FE, 0x73A0, 0x73C0, 0x73E0, 0x7420}) {
    const nvs::Booted b = nvs::boot(device);
    EXPECT_FALSE(b.has("fallback to legacy init method")) << std::hex << device;
    EXPECT_TRUE(b.has("zeduve: SE 4, SH per SE 2, CU per SH 20, active_cu_number 160")) << std::hex << device << "\n"
                                                                                         << b.board;
    EXPECT_FALSE(b.has("Failed to load gpu_info firmware")) << std::hex << device;
  }
  orv::zeduve_fw_load_type = load;
}

// Every NV board names its memory from its video BIOS: the discrete boards'
// VRAM information (one GDDR6 module, 256 bits wide), the APUs' integrated
// system information (DDR4 on two 64-bit channels), none a memory without
// width or type.
TEST(NvScenario, each_board_names_the_width_and_type_of_its_memory) {
  const int load = orv::zeduve_fw_load_type;
  orv::zeduve_fw_load_type = 0;
  const struct {
    uint16_t device;
    const char* line;
  } cases[] = {{0x7340, "[drm] RAM width 256bits GDDR6"}, {0x7360, "[drm] RAM width 256bits GDDR6"},
               {0x73A0, "[drm] RAM width 256bits GDDR6"}, {0x7420, "[drm] RAM width 256bits GDDR6"},
               {0x13FE, "[drm] RAM width 128bits DDR4"},  {0x164D, "[drm] RAM width 128bits DDR4"}};
  for (const auto& c : cases) {
    const nvs::Booted b = nvs::boot(c.device);
    EXPECT_TRUE(b.has(c.line)) << std::hex << c.device << "\n" << b.board;
  }
  orv::zeduve_fw_load_type = load;
}

// Vudazi Rozev (device 0x13FE, the chip's second variant, no display) finds
// its graphics firmware under the variant's name and boots clean: its
// graphics, compute and KIQ rings come up and pass their ring and IB tests,
// and nothing is at error level but what a healthy boot without a monitor
// prints.
// With the MES setting on, the list's last block is the built scheduler
// block, not a stand-in: it comes up with the board's scheduler file and the
// rest of the board with it.
TEST(NvScenario, with_mes_on_the_scheduler_block_is_listed_last_and_comes_up) {
  const int mes = orv::zeduve_mes;
  orv::zeduve_mes = 1;
  const nvs::Booted b = nvs::boot(0x731F);
  orv::zeduve_mes = mes;
  const std::vector<std::string> lines = nvs::normalised(b.lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[drm] add ip block number 10 <mes_v10_1>"), 1) << b.board;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[drm] *ERROR* disabled ip block: 10 <mes_v10_1>"), 0) << b.board;
  EXPECT_FALSE(b.has("MES failed to response")) << b.board;
  EXPECT_TRUE(b.has("orvgfx: zeduve ready")) << b.board;
}

TEST(NvScenario, vudazi_rozev_boots_clean_with_its_gfx10_rings) {
  const int load = orv::zeduve_fw_load_type;
  orv::zeduve_fw_load_type = 0;
  const nvs::Booted b = nvs::boot(0x13FE);
  orv::zeduve_fw_load_type = load;
  EXPECT_FALSE(b.has("Failed to load")) << b.board;
  for (const char* ring : {"gfx_0.0.0", "comp_1.0.0", "kiq_2.1.0", "sdma0", "sdma1"})
    EXPECT_TRUE(b.has(std::string("zeduve: ring ") + ring + " uses VM inv eng")) << ring << "\n" << b.board;
  EXPECT_FALSE(b.has("test failed")) << b.board;
  EXPECT_TRUE(b.has("orvgfx: zeduve ready")) << b.board;
  std::vector<std::string> errors;
  for (const std::string& l : nvs::normalised(b.lines))
    if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l)) errors.push_back(l);
  EXPECT_EQ(errors, (std::vector<std::string>{"[drm] *ERROR* orv: no connected output"})) << b.board;
}

// The DCN 3.x chips list the display manager itself, not a stand-in: it
// brings up the Display Core on the board's display paths and the display
// microcontroller from the board's firmware (loaded by the back door here),
// and with no monitor plugged each board boots clean to the hand-over,
// which finds no display.
TEST(NvScenario, dcn3x_chips_list_the_live_display_manager_and_boot_clean) {
  struct Chip {
    uint16_t device;
    const char* name;
  };
  for (const Chip& c : {Chip{0x73A0, "Roroze Zaruzor"}, Chip{0x73C0, "Dara Zudivevo"}, Chip{0x163F, "Verozud"},
                        Chip{0x73E0, "Redizav Uzuvivez"}, Chip{0x7420, "Doriv Urov"}, Chip{0x164D, "Vezudo Duro"}}) {
    SCOPED_TRACE(c.name);
    const int load = orv::zeduve_fw_load_type;
    orv::zeduve_fw_load_type = 0;
    const nvs::Booted b = nvs::boot(c.device);
    orv::zeduve_fw_load_type = load;
    EXPECT_TRUE(b.has(" <dm>")) << b.board;
    EXPECT_FALSE(b.has("disabled ip block: 5 <dm>") || b.has("disabled ip block: 7 <dm>")) << b.board;
    EXPECT_FALSE(b.has("zeduve: No object header, skipping DM")) << b.board;
    EXPECT_TRUE(b.has("[drm] Display Core initialized with v")) << b.board;
    EXPECT_TRUE(b.has("[drm] DMUB hardware initialized: version=")) << b.board;
    EXPECT_TRUE(b.has("orvgfx: zeduve ready")) << b.board;
    std::vector<std::string> errors;
    for (const std::string& l : nvs::normalised(b.lines))
      if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l) &&
          l.find("<vcn_v3_0>") == std::string::npos && l.find("<jpeg_v3_0>") == std::string::npos)
        errors.push_back(l);
    EXPECT_EQ(errors, (std::vector<std::string>{"[drm] *ERROR* orv: no connected output"})) << b.board;
  }
}
