// What a discrete VI board's power manager does with an SMC file or a power
// table it must not trust: the firmware header's table addresses come back
// from SMC RAM and steer every later table write, the file's header gives
// the image's size, and the video BIOS's VezerIvir table gives every count
// and offset the back end walks.  Each row boots a board with one field
// broken.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/vi_power_tables.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace vipower_bounds_test {
namespace {

namespace fx = sim::fixtures;

struct Booted {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool has(const std::string& part) const {
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// Boots Vivur (0x6920), Deduzuv 10 (0x67C0) or Ruzor (0x6900) on the legacy display with
// `smc` as every SMC file of the board and, when given, `power` as its
// power tables.
Booted boot(uint16_t device, const std::string& smc, const fx::ViPowerSpec* power = nullptr) {
  Booted b;
  sim::GpuConfig g;
  g.device_id = device;
  const uint32_t chip = device == 0x6920 ? orv::CHIP_VIVUR : device == 0x6900 ? orv::CHIP_RUZOR : orv::CHIP_DEDUZUV10;
  if (power) {
    fx::SyntheticBios s{chip, false, device};
    s.vi_power = power;
    g.vbios = fx::synthetic_vbios(s);
  }
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  (void)sim::plug_monitor(*b.gpu, "");
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(mc);
  for (const auto& f : fx::mc_chip_files(chip)) b.machine->write_file(f.first, f.second);
  for (const auto& f : fx::vi_smc_chip_files(chip)) b.machine->write_file(f.first, smc);
  const int saved = orv::zeduve_dc;
  orv::zeduve_dc = 0;
  (void)b.machine->boot(nullptr, 1);
  b.machine->run_for_ms(100);
  orv::zeduve_dc = saved;
  return b;
}

void put32le(std::string& s, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = char(v >> (8 * i));
}

uint16_t le16(const std::vector<uint8_t>& t, uint32_t at) { return uint16_t(t[at] | t[at + 1] << 8); }

constexpr const char* kBeyond = "is beyond the SMC RAM area.";   // the copy's and the window's refusal
constexpr const char* kUnaligned = "SMC address must be 4 byte aligned.";
constexpr const char* kLoadFailed = "zeduve: SMU load firmware failed";
constexpr const char* kPowerkitFailed = "*ERROR* hw_init of IP block <powerkit> failed";

struct Chip {
  const char* name;
  uint16_t device;
  uint32_t chip;
  uint32_t image_start;   // where the manager writes the SMC image
  bool display = true;
};
const Chip kChips[] = {{"vivur", 0x6920, orv::CHIP_VIVUR, 0x20000},
                       {"deduzuv10", 0x67C0, orv::CHIP_DEDUZUV10, 0x20000}};
// Ruzor's manager reads the header its own way; it has no display.
const Chip kHeaderChips[] = {kChips[0], kChips[1], {"ruzor", 0x6900, orv::CHIP_RUZOR, 0x1F000, false}};

// A table address of the firmware header that the image breaks.
struct HeaderCase {
  const char* name;
  uint32_t fx::CiSmcTables::*field;
  uint32_t value;
  const char* line;   // what the driver says
  bool lit;           // the desktop still comes up
  bool vivur_only = false;
};
const HeaderCase kHeaderCases[] = {
    // The DPM table would run past the end of SMC RAM.
    {"dpm_table_at_the_end", &fx::CiSmcTables::dpm_table, 0x3FF00, kBeyond, true},
    // Near the top of the 32-bit range: adding a field's offset wraps round
    // to the bottom of SMC RAM unless the address is bounded first.
    {"dpm_table_near_4g", &fx::CiSmcTables::dpm_table, 0xFFFFFFF0u, kBeyond, true},
    {"dpm_table_unaligned", &fx::CiSmcTables::dpm_table, 0x30002, kUnaligned, true},
    {"arb_table_near_4g", &fx::CiSmcTables::arb_table, 0xFFFFFFFCu, kBeyond, true},
    {"mc_register_table_at_the_end", &fx::CiSmcTables::mc_reg_table, 0x3FF00, kBeyond, true, true},
    {"fuse_table_near_4g", &fx::CiSmcTables::pm_fuses, 0xFFFFFFF8u, kBeyond, true},
    // The SMU keeps its load status where no SMC RAM is: the load is never
    // confirmed and the device's start-up fails.
    {"soft_registers_near_4g", &fx::CiSmcTables::soft_regs, 0xFFFFFF00u, kLoadFailed, false},
};

class ViPowerHeader : public ::testing::TestWithParam<std::tuple<Chip, HeaderCase>> {};

TEST_P(ViPowerHeader, table_address_outside_smc_ram_is_refused_and_nothing_lands_below_the_image) {
  const auto& [chip, c] = GetParam();
  if (c.vivur_only && chip.chip != orv::CHIP_VIVUR) GTEST_SKIP() << "the chip uploads no such table";
  fx::CiSmcFile f = fx::vi_smc_file(chip.chip);
  f.tables.*c.field = c.value;
  Booted b = boot(chip.device, fx::vi_smc_firmware_file(f));
  EXPECT_TRUE(b.has(c.line)) << b.machine->board();
  if (chip.display) EXPECT_EQ(b.has("orv: desktop 1920x1080"), c.lit) << b.machine->board();
  if (!c.lit) EXPECT_TRUE(b.has("zeduve probe of 0000:01:00.0 failed"));
  // Below the image only the start jump is the driver's to write.
  const sim::Smu7SmcModel& smc = *b.gpu->smu7_smc();
  for (const auto& w : smc.sram_writes())
    EXPECT_FALSE(w.address != 0 && w.address < chip.image_start) << std::hex << "write at 0x" << w.address;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViPowerHeader,
                         ::testing::Combine(::testing::ValuesIn(kHeaderChips), ::testing::ValuesIn(kHeaderCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Chip, HeaderCase>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The SMC file's own header: an image larger than the SMC's image area, or
// not whole words, is refused before the SMC starts; the SMU's firmware
// load fails and the device's start-up with it.
TEST(ViPowerFile, image_past_the_image_area_or_not_whole_words_is_refused) {
  struct Case {
    const char* name;
    uint32_t image_bytes;
    const char* line;
  };
  const Case cases[] = {{"too_large", 0x20004, kBeyond}, {"not_whole_words", 0x7E, "SMC size must be divisible by 4."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = fx::vi_smc_firmware_file(fx::vi_smc_file(orv::CHIP_VIVUR));
    // The image grows to its new size (the file's size word with it).
    if (fx::kCiSmcImageOffset + c.image_bytes > file.size()) file.resize(fx::kCiSmcImageOffset + c.image_bytes, '\0');
    put32le(file, 0, uint32_t(file.size()));
    put32le(file, 20, c.image_bytes);
    Booted b = boot(0x6920, file);
    EXPECT_TRUE(b.has(c.line)) << b.machine->board();
    EXPECT_TRUE(b.has("zeduve: fw load failed")) << b.machine->board();
    EXPECT_FALSE(b.gpu->smu7_smc()->running());
  }
}

// The VezerIvir table's counts and offsets: every one that would take the
// back end past the table is refused with the parser's message.  A
// dependency table, the state array, PCIe or multimedia table, or the power
// tune record past the end fails the power block; a state count past the
// array skips the states it does not hold, and a voltage lookup past the
// end leaves the back end without its voltage table, the desktop up both
// times.
struct TableCase {
  const char* name;
  uint32_t field;       // header word that points at the sub-table
  int32_t at;           // byte to patch in the sub-table (-1: the header word itself)
  uint8_t value;
  const char* line;
  bool lit;
};
const TableCase kTableCases[] = {
    {"sclk_count", 45, 1, 0xFF, "zeduve: Invalid VezerIvir Table!", false},
    {"mclk_count", 43, 1, 0xFF, "zeduve: Invalid VezerIvir Table!", false},
    {"pcie_count", 61, 1, 0xFF, "zeduve: Invalid VezerIvir Table!", false},
    {"multimedia_count", 51, 1, 0xFF, "zeduve: Invalid VezerIvir Table!", false},
    {"state_array_past_the_end", 35, -1, 0xFF, "zeduve: check_powerkit_tables failed", false},
    {"power_tune_past_the_end", 57, -1, 0xFF, "zeduve: Invalid VezerIvir Table!", false},
    {"state_count", 35, 1, 0xFF, "zeduve: Invalid VezerIvir Table State Array Entry.", true},
    {"voltage_lookup_count", 47, 1, 0xFF, "zeduve: Invalid CAC Leakage VezerIvir Table!", true},
};

class ViPowerTable : public ::testing::TestWithParam<std::tuple<Chip, TableCase>> {};

TEST_P(ViPowerTable, count_or_offset_past_the_table_is_refused) {
  const auto& [chip, c] = GetParam();
  fx::ViPowerSpec spec = fx::vi_power_spec(chip.chip);
  const std::vector<uint8_t> t = fx::vi_vezerivir_table(spec);
  if (c.at < 0) {
    // The header word points past the table's end.
    spec.patch8.push_back({c.field, uint8_t(t.size() - 1)});
    spec.patch8.push_back({c.field + 1, uint8_t((t.size() - 1) >> 8)});
  } else {
    spec.patch8.push_back({uint32_t(le16(t, c.field) + c.at), c.value});
  }
  Booted b = boot(chip.device, fx::vi_smc_firmware_file(fx::vi_smc_file(chip.chip)), &spec);
  EXPECT_TRUE(b.has(c.line)) << b.machine->board();
  EXPECT_EQ(b.has("orv: desktop 1920x1080"), c.lit) << b.machine->board();
  EXPECT_EQ(b.has(kPowerkitFailed), !c.lit) << b.machine->board();
}

INSTANTIATE_TEST_SUITE_P(Cases, ViPowerTable, ::testing::Combine(::testing::ValuesIn(kChips), ::testing::ValuesIn(kTableCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Chip, TableCase>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
}  // namespace vipower_bounds_test
