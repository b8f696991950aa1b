// The Vuzera level builders on the bench: the graphics-level rules (VDDC
// look-up, phase shedding, deep sleep, PCIe level, watermark, engine spread
// spectrum), the memory-level rules (strobe, ratio, EDC, DLL, VDDCI, memory
// spread spectrum), the voltage entries' leakage voltages and the bounds
// kept on the level counts.
#include <gtest/gtest.h>

#include "tests/vuzera_tables/vuzera_tables_rig.h"

namespace vuzera_levels_test {

using namespace vuzera_rig;

u32 graphics(const Smc& s, u32 level, u32 off) { return kDpm + kSclkLevel + 48 * level + off; }
u32 memory(const Smc& s, u32 level, u32 off) { return kDpm + kMclkLevel + 72 * level + off; }

TEST(VuzeraGraphicsLevels, voltage_phases_deep_sleep_pcie_and_watermark) {
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    // Clocks below, between and above the VDDC table; phase shedding with
    // SCLK limits 50000, 70000 and 90000; deep sleep with 3000 in self-refresh.
    rig.sclk({20000, 60000, 95000, 70000});
    rig.d->vddc_phase_shed_control = 1;
    auto* ps = table<pk::phm_phase_shedding_limits_table, pk::phm_phase_shedding_limits_record>(3);
    ps->entries[0] = {1000, 50000, 40000};
    ps->entries[1] = {1100, 70000, 80000};
    ps->entries[2] = {1200, 90000, 90000};
    rig.h.vddc_phase_shed_limits_table = ps;
    pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_deep_sleep);
    rig.h.display_config->min_engine_clock_in_sr = 3000;
    // PCIe levels 0, 1 and 3 enabled: highest 1, lowest 0, middle 1.
    pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
    p.count = 4;
    for (u32 i = 0; i < 4; i++) p.levels[i] = {i != 2, i, 16};
    rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = 0b1011;
    rig.smc.ind_writes.clear();
    ASSERT_EQ(pk::vuzera_populate_all_graphic_levels(&rig.h), 0);
    const Smc& s = rig.smc;
    struct Want {
      u32 vddc, phases, divider, pcie, watermark, activity;
    } want[] = {
        {900, 0, 2, 0, 0, 1},     // 20000 >> 2 = 5000 >= 3000; first limit above
        {1000, 1, 4, 1, 0, 0},    // 60000 >> 4 = 3750
        {1100, 1, 0, 1, 0, 0},    // above the table: its last record; no limit above
        {1100, 2, 0, 1, 1, 0},    // 70000 is not above 70000
    };
    for (u32 i = 0; i < 4; i++) {
      EXPECT_EQ(s.be32(graphics(s, i, 0)), want[i].vddc * 4) << i;
      EXPECT_EQ(s.be32(graphics(s, i, 4)), want[i].phases) << i;
      EXPECT_EQ(s.ram[graphics(s, i, 13)], want[i].divider) << i;
      EXPECT_EQ(s.ram[graphics(s, i, 12)], want[i].pcie) << i;
      EXPECT_EQ(s.ram[graphics(s, i, 41)], want[i].watermark) << i;
      EXPECT_EQ(s.ram[graphics(s, i, 42)], want[i].activity) << i;
    }
    EXPECT_EQ(rig.d->display_timing.min_clock_in_sr, 3000u);
    EXPECT_EQ(s.ram[kDpm + 268], 0);   // the count is written by the whole build only
    EXPECT_EQ(rig.priv()->smc_state_table.sclk_level_count, 4);
    // The eight entries go up in one copy, from offset 292.
    EXPECT_EQ(s.writes_to(kDpm + 292).size(), 1u);
    EXPECT_EQ(s.writes_to(kDpm + 292 + 380).size(), 1u);
    EXPECT_TRUE(s.writes_to(kDpm + 292 + 384).empty());

    // Without phase-shedding control the table is not looked at.
    rig.d->vddc_phase_shed_control = 0;
    ASSERT_EQ(pk::vuzera_populate_all_graphic_levels(&rig.h), 0);
    EXPECT_EQ(s.be32(graphics(s, 0, 4)), 1u);

    // A single level keeps watermark 0.
    rig.sclk({60000});
    ASSERT_EQ(pk::vuzera_populate_all_graphic_levels(&rig.h), 0);
    EXPECT_EQ(s.ram[graphics(s, 0, 41)], 0);
    EXPECT_EQ(s.ram[graphics(s, 0, 42)], 1);
    EXPECT_EQ(s.be32(graphics(s, 1, 8)), 0u);
  });
}

TEST(VuzeraGraphicsLevels, engine_spread_spectrum_from_the_bios_rate) {
  auto ss_bios = [](uint16_t rate) {
    a::Image img = bios();
    a::DataTable t(2, 1, 4 + 12);
    t.u32(4, 4000000).u16(8, 20).u16(10, rate).u8(12, 2).u8(13, 0);
    img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
    return img;
  };
  for (uint16_t rate : {uint16_t(30), uint16_t(0)}) {
    on_machine([&] {
      Bench rig(ss_bios(rate));
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
      rig.sclk({60000});
      ASSERT_EQ(pk::vuzera_populate_all_graphic_levels(&rig.h), 0);
      const Smc& s = rig.smc;
      if (!rate) {
        EXPECT_EQ(s.be32(graphics(s, 0, 24)), 0x5000u);
        EXPECT_EQ(s.be32(graphics(s, 0, 28)), 0x6000u);
        return;
      }
      // CLKS = 2700 x 5 / (30 x (1 + 1)) = 225 in bits 4-15 with bit 0;
      // CLKV = 20 x 4 x feedback / (225 x 10000).
      EXPECT_EQ(s.be32(graphics(s, 0, 24)), (0x5000u & ~0xFFF0u) | 225u << 4 | 1u);
      EXPECT_EQ(s.be32(graphics(s, 0, 28)), u32(80ull * kEngineFb / 2250000));
    });
  }
}

TEST(VuzeraMemoryLevels, strobe_ratio_edc_and_dll_by_memory_type_and_clock) {
  struct Case {
    bool gddr5;
    u32 clock;
    u32 threshold;   // MISC7 bits 16-19
    u8 strobe, ratio, edc;
    bool dll;
  } cases[] = {
      {true, 40000, 13, 1, 12, 0, true},     // ratio 12 below 13: MISC6
      {true, 40000, 12, 1, 12, 0, false},    // not below: MISC5
      {true, 40001, 0, 0, 0, 1, true},       // the back end's default
      {true, 12499, 0, 1, 0, 0, false},
      {true, 135001, 0, 0, 15, 1, true},
      {false, 80000, 0, 0, 15, 0, false},
      {false, 79999, 0, 0, 14, 0, false},
      {false, 9999, 0, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Bench rig(bios());
      board(rig);
      rig.d->is_gddr5 = c.gddr5;
      rig.d->dll_default_on = true;
      rig.smc.plain[r::vuzera_mmMC_SEQ_MISC5] = 0;
      rig.smc.plain[r::vuzera_mmMC_SEQ_MISC6] = 2;
      rig.smc.plain[r::vuzera_mmMC_SEQ_MISC7] = c.threshold << 16;
      rig.mclk({c.clock});
      ASSERT_EQ(pk::vuzera_populate_all_memory_levels(&rig.h), 0) << c.clock;
      const Smc& s = rig.smc;
      EXPECT_EQ(s.ram[memory(s, 0, 24)], c.strobe) << c.clock;
      EXPECT_EQ(s.ram[memory(s, 0, 25)], c.ratio) << c.clock;
      EXPECT_EQ(s.ram[memory(s, 0, 20)], c.edc) << c.clock;
      EXPECT_EQ(s.ram[memory(s, 0, 21)], c.edc) << c.clock;
      EXPECT_EQ(s.be32(memory(s, 0, 56)) & 0x300u, c.dll ? 0x300u : 0u) << c.clock;
      // GDDR5 puts the post divider and the YCLK select in the DQ PLL word.
      EXPECT_EQ(s.be32(memory(s, 0, 52)), c.gddr5 ? (0xA000u & ~0x17u) | 2u | 1u << 4 : 0xA000u) << c.clock;
      // One level: it is both the first and the highest.
      EXPECT_EQ(s.ram[memory(s, 0, 34)], 1) << c.clock;
      EXPECT_EQ(s.be16(memory(s, 0, 32)), 0x1F) << c.clock;
    });
  }
}

TEST(VuzeraMemoryLevels, vddci_follows_vddc_when_not_controlled) {
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
    // The VDDCI table is not read at all then, even an empty one.
    rig.replace(rig.h.vddci_dependency_on_mclk, dep({}));
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    EXPECT_EQ(s.be32(memory(s, 0, 8)), 900u * 4);
    EXPECT_EQ(s.be32(memory(s, 1, 8)), 1000u * 4);
    EXPECT_EQ(s.be32(kDpm + kMclkAcpi + 8), 850u * 4);   // the ACPI VDDC
    EXPECT_EQ(s.be16(kDpm + 1454), 1000 * 4);            // the boot VDDC
    // Without a VDDC-on-MCLK table the minimum VDDC is 0.
    orv::kfree(rig.h.vddc_dependency_on_mclk);
    rig.h.vddc_dependency_on_mclk = nullptr;
    ASSERT_EQ(pk::vuzera_populate_all_memory_levels(&rig.h), 0);
    EXPECT_EQ(s.be32(memory(s, 1, 0)), 0u);
    EXPECT_EQ(s.be32(memory(s, 1, 8)), 0u);
  });
}

TEST(VuzeraBootLevels, a_dependency_record_past_the_firmware_levels_names_no_boot_level) {
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    // The boot memory clock is DPM level 1; the first VDDC-on-MCLK record
    // that reaches it is the fifth, past the four memory levels.  (The
    // build refuses a VDDC-on-SCLK table of more than eight records at its
    // fuse step, so the graphics bound cannot be reached through it.)
    rig.replace(rig.h.vddc_dependency_on_mclk, dep({{1000, 900}, {2000, 900}, {3000, 900}, {4000, 900}, {80000, 1000}}));
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 1358], 1);
    // Within them the dependency record's index stands.
    rig.replace(rig.h.vddc_dependency_on_mclk, dep({{1000, 900}, {2000, 900}, {3000, 900}, {80000, 1000}}));
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 1358], 3);
    EXPECT_EQ(rig.smc.ram[kDpm + 1348], 1);
  });
}

TEST(VuzeraMemoryLevels, the_acpi_mvdd_needs_mvdd_on_mclk_records) {
  auto lines = on_machine([&] {
    Bench rig(bios());
    board(rig);
    rig.replace(rig.h.mvdd_dependency_on_mclk, dep({}));
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.be32(kDpm + kMclkAcpi + 12), 0u);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: MVDD Voltage is outside the supported range."), 1);
}

TEST(VuzeraMemoryLevels, memory_spread_spectrum_from_the_bios_rate) {
  // The second entry's percentage and rate make the depth factor pass 32 bits.
  for (uint16_t percent : {uint16_t(20), uint16_t(65535)}) {
    on_machine([&] {
      a::Image img = bios();
      a::DataTable t(2, 1, 4 + 12);
      t.u32(4, 4000000).u16(8, percent).u16(10, percent == 20 ? 40 : 65535).u8(12, 1).u8(13, 0);
      img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
      Bench rig(img);
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_memory_spread_spectrum);
      rig.mclk({80000});
      ASSERT_EQ(pk::vuzera_populate_all_memory_levels(&rig.h), 0);
      if (percent == 20) {
        // QDR: nominal (80000 x 4) << 2 = 1280000, r = 474; CLKV = 474 x 474 x
        // (20 x 40 x 131 / 100) / 1280000 = 183; CLKS = 2700 x 5 / 40 = 337.
        EXPECT_EQ(rig.smc.be32(memory(rig.smc, 0, 64)), (0xE000u & ~0x3FFFFFFu) | 183u);
        EXPECT_EQ(rig.smc.be32(memory(rig.smc, 0, 68)), (0xF000u & ~0xFFFu) | 337u);
      } else {
        const u32 clk_v = u32(474ull * 474 * (65535ull * 65535 * 131 / 100) / 1280000) & 0x3FFFFFFu;
        EXPECT_EQ(rig.smc.be32(memory(rig.smc, 0, 64)), (0xE000u & ~0x3FFFFFFu) | clk_v);
        EXPECT_EQ(rig.smc.be32(memory(rig.smc, 0, 68)), 0xF000u & ~0xFFFu);   // 2700 x 5 / 65535 = 0
      }
    });
  }
}

TEST(VuzeraMemoryLevels, level_counts_are_kept_to_the_tables_of_the_firmware) {
  on_machine([&] {
    Bench rig(bios());
    board(rig);
    // Six MCLK levels: the four the firmware holds are built; the link
    // levels behind them stay as they are.
    rig.mclk({10000, 20000, 30000, 40000, 50000, 60000});
    rig.priv()->smc_state_table.pcie_level[0].up_threshold = 0xABCD;
    ASSERT_EQ(pk::vuzera_populate_all_memory_levels(&rig.h), 0);
    EXPECT_EQ(rig.priv()->smc_state_table.mclk_level_count, 4);
    EXPECT_EQ(rig.smc.be32(memory(rig.smc, 3, 16)), 40000u);
    EXPECT_EQ(rig.smc.ram[memory(rig.smc, 3, 34)], 1);
    EXPECT_EQ(rig.priv()->smc_state_table.pcie_level[0].up_threshold, 0xABCDu);
    EXPECT_TRUE(rig.smc.writes_to(kDpm + kMclkLevel + 288).empty());
    // Eight PCIe DPM levels: seven and the boot entry fit the eight link levels.
    pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
    p.count = 8;
    for (u32 i = 0; i < 8; i++) p.levels[i] = {true, i % 3, 16};
    rig.mclk({40000, 80000});
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 270], 7);
    EXPECT_EQ(rig.smc.ram[kDpm + 1368], 7);
    EXPECT_EQ(rig.smc.ram[kDpm + kPcieLevel + 7 * 16], 7 % 3);
    // The arbiter rows keep four entries however many levels there are.
    EXPECT_EQ(rig.smc.be32(kArb + 1 * 48), 0x11223344u);
  });
}

TEST(VuzeraVoltageTables, leakage_voltages_of_the_vddc_entries) {
  struct Case {
    uint16_t vddc;
    std::vector<uint16_t> leak;   // CAC records {v - 50, v + 50}
    bool cac, dep;
    uint16_t hi, lo;
    const char* line;
  } cases[] = {
      {1000, {900, 1000, 1100}, true, true, 1050, 950, nullptr},   // equal voltage: record 1
      {950, {900, 1000, 1100}, true, true, 1050, 950, nullptr},    // first above: record 1
      {1200, {900, 1000, 1100}, true, true, 1200, 1200, "Unable to get std_vddc"},
      {1100, {900}, true, true, 950, 850, "exceeds the CAC Leakage Table index, using"},
      {1050, {900}, true, true, 950, 850, "in second look up"},
      {1000, {}, false, true, 1000, 1000, "CAC Leakage Table does not exist, using vddc."},
  };
  for (const Case& c : cases) {
    auto lines = on_machine([&] {
      Bench rig(bios());
      board(rig);
      Bench::volts(rig.d->vddc_voltage_table, {c.vddc});
      if (c.cac) {
        orv::kfree(rig.h.cac_leakage_table);
        auto* t = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(u32(c.leak.size()));
        for (u32 i = 0; i < c.leak.size(); i++) {
          t->entries[i].vddc1 = uint16_t(c.leak[i] - 50);
          t->entries[i].vddc2 = uint16_t(c.leak[i] + 50);
        }
        rig.h.cac_leakage_table = t;
      } else {
        orv::kfree(rig.h.cac_leakage_table);
        rig.h.cac_leakage_table = nullptr;
      }
      pk::phm_cap_unset(&rig.h, pk::phm_cap_power_containment);
      ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0) << c.vddc;
      EXPECT_EQ(rig.smc.be16(kDpm + 140), c.vddc * 4) << c.vddc;
      EXPECT_EQ(rig.smc.be16(kDpm + 142), c.hi * 4) << c.vddc;
      EXPECT_EQ(rig.smc.be16(kDpm + 144), c.lo * 4) << c.vddc;
    });
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << c.vddc;
    if (!c.line) EXPECT_EQ(count_lines(lines, "using"), 0) << c.vddc;
  }
  // Without the SCLK/VDDC table the VDDC table is given up (the build then
  // stops at the graphics levels).
  auto lines = on_machine([&] {
    Bench rig(bios());
    board(rig);
    orv::kfree(rig.h.vddc_dependency_on_sclk);
    rig.h.vddc_dependency_on_sclk = nullptr;
    EXPECT_EQ(pk::vuzera_init_smc_table(&rig.h), -22);
    EXPECT_EQ(rig.priv()->smc_state_table.vddc_table[0].voltage, 0);
    EXPECT_EQ(rig.priv()->smc_state_table.vddci_table[1].voltage, orv::u16(__builtin_bswap16(850 * 4)));
  });
  EXPECT_EQ(count_lines(lines, "zeduve: The SCLK/VDDC Dependency Table does not exist."), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: do not populate SMC VDDC voltage table"), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: can not populate VDDC voltage table to SMC"), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to initialize Graphics Level!"), 1);
}

}  // namespace vuzera_levels_test
