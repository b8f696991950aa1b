// The SI and CIK golden-register tables: only their sizes and telling rows
// are given; the rows between them must never write a register that the
// driver or the model names for any other purpose (a row that wrote a
// status register the driver later polls would keep that poll from ever
// ending).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/chip_profile.h"

namespace golden_test {

using namespace orv;

// The registers of the telling rows, as the family texts give them.
const std::set<uint32_t> kSiTelling = {0x17BC, 0x2684, 0x260C, 0x52E, 0x52F, 0x263E,
                                       0x3100, 0x200B, 0x3430, 0x3630, 0x319};
const std::set<uint32_t> kCikTelling = {0x3108, 0xC200, 0x3403, 0x3603, 0x31DC, 0x31DD,
                                        0x31E6, 0x31E7, 0xA0D4, 0xA0D5, 0x263E};

TEST(GoldenTables, rows_between_the_telling_rows_write_no_named_register) {
  for (uint32_t chip = CHIP_VEZIZU; chip <= CHIP_ZODUDEV; ++chip) {
    const bool si = chip <= CHIP_DAZEVO;
    const sim::ChipProfile p = sim::make_chip_profile(chip);
    std::map<uint32_t, std::string> named;
    for (const sim::NamedReg& r : p.regs)
      if (std::string(r.name) != "GOLDEN") named.emplace(r.dword, r.name);
    golden_table_ref t[4];
    const uint32_t n = si ? si_golden_tables(chip, t, 4) : cik_golden_tables(chip, t, 4);
    ASSERT_GE(n, 3u) << chip;
    const std::set<uint32_t>& telling = si ? kSiTelling : kCikTelling;
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t k = 0; k < t[i].triples; ++k) {
        const uint32_t reg = t[i].words[3 * k];
        if (telling.count(reg)) continue;
        const auto hit = named.find(reg);
        EXPECT_EQ(hit, named.end()) << "chip " << chip << " table " << i << " row " << k << " writes 0x" << std::hex
                                    << reg << " (" << (hit == named.end() ? "" : hit->second) << ")";
      }
  }
}

// Each table keeps the size the family text gives it.
TEST(GoldenTables, keep_their_sizes) {
  const std::map<uint32_t, std::vector<uint32_t>> sizes = {
      {CHIP_VEZIZU, {36, 7, 126, 1}}, {CHIP_ROVAZAZI, {32, 6, 94}}, {CHIP_VODEZ, {34, 6, 96, 123}},
      {CHIP_RIZOV, {32, 6, 76}},      {CHIP_DAZEVO, {34, 1, 73}},   {CHIP_ZUVADIV, {82, 41, 4, 1}},
      {CHIP_RAZOZO, {87, 25, 4, 1}},  {CHIP_VAVUZI, {55, 30, 4, 1}}, {CHIP_VURURI, {107, 36, 5, 1}},
      {CHIP_ZODUDEV, {55, 32, 4, 1}}};
  for (const auto& [chip, want] : sizes) {
    golden_table_ref t[4];
    const uint32_t n = chip <= CHIP_DAZEVO ? si_golden_tables(chip, t, 4) : cik_golden_tables(chip, t, 4);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < n; ++i) got.push_back(t[i].triples);
    EXPECT_EQ(got, want) << chip;
  }
}

}  // namespace golden_test
