// The voltages an SI board controls beside VDDC, as the SMC reads them after
// start-up: VDDC phase shedding (the phase lookup object, its mask and the
// power-play phase limits, used only when they fit together) and MVDD (the
// MVDD lookup object, split by memory clock).  Each case boots its own board;
// the expected SRAM words come from the rules, computed here from the levels
// the driver switched to.
#include "tests/sidpm/si_fixture.h"

namespace si_voltage_test {
namespace {

using sim::fixtures::SiPowerSpec;
using sit::SiBoard;

constexpr uint32_t kDriverLevels = 640 + 4, kInitialLevel = 184 + 4, kAcpiLevel = 336 + 4, kLevelBytes = 148;

struct Level {
  uint32_t sclk, mclk;
  uint16_t vddc;
};

// The levels of the state the driver switched to at start-up.
std::vector<Level> current_levels() {
  std::vector<Level> out;
  const orv::si_ps& ps = SiBoard::pi()->current_ps;
  for (uint32_t i = 0; i < ps.performance_level_count; ++i)
    out.push_back({ps.performance_levels[i].sclk, ps.performance_levels[i].mclk, ps.performance_levels[i].vddc});
  return out;
}

// The phase setting of a point: the index of the first limit whose voltage,
// engine clock and memory clock all reach the point's; the count when none.
uint32_t phase_of(const std::vector<SiPowerSpec::PhaseLimit>& limits, uint16_t v, uint32_t sclk, uint32_t mclk) {
  for (uint32_t i = 0; i < limits.size(); ++i)
    if (limits[i].voltage >= v && limits[i].sclk >= sclk && limits[i].mclk >= mclk) return i;
  return uint32_t(limits.size());
}

// Each limit decides by one field for one point: the ACPI point (928 mV, no
// clocks) fails only the voltage of limit 0, level 1 (1000 mV, 50000,
// 60000) only the engine clock of limit 1, level 2 (1100 mV, 80000, 120000)
// only the memory clock of limit 2.
const std::vector<SiPowerSpec::PhaseLimit> kLimits = {{920, 40000, 80000}, {1050, 45000, 90000}, {1100, 90000, 110000}};

struct PhaseCase {
  const char* name;
  bool object;                      // the BIOS has the phase lookup object
  std::vector<uint16_t> entries;
  uint32_t mask;
  size_t limits;                    // how many of kLimits the power-play table carries
  bool used;                        // phase shedding stays on
};

std::vector<uint16_t> entries(size_t n) {
  std::vector<uint16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(uint16_t(i + 1));
  return v;
}

const PhaseCase kPhaseCases[] = {
    {"four_phases_two_mask_bits_three_limits", true, entries(4), 0x18, 3, true},
    {"three_mask_bits_for_four_phases", true, entries(4), 0x38, 3, false},
    {"two_limits_for_four_phases", true, entries(4), 0x18, 2, false},
    {"three_limits_for_two_phases", true, entries(2), 0x08, 3, false},
    {"no_mask_bits", true, entries(1), 0, 0, false},
    {"no_phase_object", false, {}, 0x18, 3, false},
    {"empty_phase_object", true, {}, 0x18, 3, false},
    {"thirty_three_phases", true, entries(33), 0x18, 3, false},
};

class SiPhaseShedding : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(SiPhaseShedding, phase_settings_reach_the_smc_only_when_table_mask_and_limits_fit) {
  const PhaseCase& c = GetParam();
  SiPowerSpec spec;
  spec.vddc_phase = c.object;
  spec.phase_table = c.entries;
  spec.phase_mask = c.mask;
  spec.phase_limits.assign(kLimits.begin(), kLimits.begin() + long(c.limits));
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  std::vector<Level> levels;
  uint16_t acpi_vddc = 0;
  b.run([&] {
    ASSERT_NE(SiBoard::adev(), nullptr);
    EXPECT_TRUE(SiBoard::adev()->dpm_enabled) << "phase shedding never fails the enable";
    EXPECT_EQ(SiBoard::pi()->vddc_phase_shed_control, c.used);
    levels = current_levels();
    acpi_vddc = SiBoard::pi()->acpi_vddc;
  });
  ASSERT_TRUE(b.smc().running());
  ASSERT_EQ(levels.size(), 4u) << "the performance state";
  ASSERT_EQ(acpi_vddc, sim::fixtures::si_leakage_voltage_of(0xFF01));
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  const uint32_t st = t.state_table;
  // The phase mask (phase mask table, index 3), the SMIO bits of the phases
  // in the first words, and the phase delay.
  EXPECT_EQ(s.d(st + 148 + 12), c.used ? c.mask : 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(s.d(st + 4 + 4 * k) & 0x18, c.used ? k << 3 : 0u) << "SMIO word " << k;
  EXPECT_EQ(s.d(t.soft_regs + 0x88), c.used ? uint32_t(spec.phase_delay) : 0u);
  // The phase setting of each driver level, of the initial state (the boot
  // level) and of the ACPI state (its voltage with no clocks).
  const std::vector<SiPowerSpec::PhaseLimit> limits(kLimits.begin(), kLimits.begin() + long(c.limits));
  for (uint32_t i = 0; i < levels.size(); ++i)
    EXPECT_EQ(s.b(st + kDriverLevels + kLevelBytes * i + 87),
              c.used ? phase_of(limits, levels[i].vddc, levels[i].sclk, levels[i].mclk) : 0u)
        << "level " << i;
  EXPECT_EQ(s.b(st + kInitialLevel + 87),
            c.used ? phase_of(limits, s.w(st + kInitialLevel + 84), sim::fixtures::kSyntheticSclk,
                              sim::fixtures::kSyntheticMclk)
                   : 0u);
  EXPECT_EQ(s.b(st + kAcpiLevel + 87), c.used ? phase_of(limits, acpi_vddc, 0, 0) : 0u);
  if (c.used) {
    // The limits each decide one point, as laid out above.
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < levels.size(); ++i) got.push_back(s.b(st + kDriverLevels + kLevelBytes * i + 87));
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 2, 3, 3}));
    EXPECT_EQ(s.b(st + kAcpiLevel + 87), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SiPhaseShedding, ::testing::ValuesIn(kPhaseCases),
                         [](const ::testing::TestParamInfo<PhaseCase>& i) { return std::string(i.param.name); });

struct MvddCase {
  const char* name;
  uint16_t boot_mvdd;          // the BIOS's boot MVDD
  uint32_t initial_index;      // the first MVDD entry at or above it
};

const MvddCase kMvddCases[] = {
    {"boot_mvdd_unset", 0, 0},
    {"boot_mvdd_between_the_entries", 1400, 1},
    {"boot_mvdd_equal_to_the_first", 1350, 0},
};

class SiMvdd : public ::testing::TestWithParam<MvddCase> {};

// Each level's MVDD is the table's first entry up to the 30000 split and
// its last above; the initial state takes the first entry at or above the
// boot MVDD, the ACPI state the first entry.
TEST_P(SiMvdd, levels_take_the_first_entry_up_to_the_split_and_the_last_above) {
  const MvddCase& c = GetParam();
  SiPowerSpec spec;
  spec.mvdd_gpio = true;
  spec.mvdd_table = {1350, 1500};
  sit::BoardConfig bc;
  bc.power = &spec;
  bc.default_mvdd = c.boot_mvdd;
  SiBoard b(bc);
  std::vector<Level> levels;
  b.run([&] {
    ASSERT_NE(SiBoard::adev(), nullptr);
    EXPECT_TRUE(SiBoard::adev()->dpm_enabled);
    EXPECT_TRUE(SiBoard::pi()->mvdd_control);
    EXPECT_EQ(SiBoard::pi()->mvdd_split_frequency, 30000u);
    levels = current_levels();
  });
  ASSERT_TRUE(b.smc().running());
  ASSERT_EQ(levels.size(), 4u);
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  const uint32_t st = t.state_table;
  auto mvdd = [&](uint32_t level_at) { return std::pair<uint32_t, uint32_t>{s.w(level_at + 88), s.b(level_at + 90)}; };
  using P = std::pair<uint32_t, uint32_t>;
  bool below = false, above = false;
  for (uint32_t i = 0; i < levels.size(); ++i) {
    const bool low = levels[i].mclk <= 30000;
    (low ? below : above) = true;
    EXPECT_EQ(mvdd(st + kDriverLevels + kLevelBytes * i), (low ? P{1350, 0} : P{1500, 1})) << "level " << i;
  }
  EXPECT_TRUE(below && above) << "levels on both sides of the split";
  EXPECT_EQ(mvdd(st + kInitialLevel), (P{spec.mvdd_table[c.initial_index], c.initial_index}));
  EXPECT_EQ(mvdd(st + kAcpiLevel), (P{1350, 0}));
  // The MVDD object's SMIO bits and mask (voltage mask table, index 1), and
  // its change time.
  EXPECT_EQ(s.d(st + 132 + 4), 0x60u);
  EXPECT_EQ(s.d(st + 4) & 0x60, 0u);
  EXPECT_EQ(s.d(st + 8) & 0x60, 1u << 5);
  EXPECT_EQ(s.d(t.soft_regs + 0x60), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SiMvdd, ::testing::ValuesIn(kMvddCases),
                         [](const ::testing::TestParamInfo<MvddCase>& i) { return std::string(i.param.name); });

// An MVDD object without entries fails the voltage tables, so the enable
// stops before the SMC gets its firmware, and the failed hardware init
// fails the device's start.
TEST(SiMvddTable, an_empty_mvdd_table_fails_the_enable) {
  SiPowerSpec spec;
  spec.mvdd_gpio = true;
  spec.mvdd_table = {};
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  b.run([&] { EXPECT_EQ(SiBoard::adev(), nullptr); });
  EXPECT_TRUE(b.has_line("si_construct_voltage_tables failed"));
  EXPECT_FALSE(b.smc().running());
  EXPECT_EQ(b.smc().upload_words(), 0u);
}

}  // namespace
}  // namespace si_voltage_test
