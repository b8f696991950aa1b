// The Duva SMC DPM table build: dependency voltages, graphics and memory
// levels, and the whole table's steps and failures.
#include "tests/duva_smu/duva_rig.h"

namespace duva_tables_test {

using namespace duva_rig;

// A board whose build runs to the end: two engine levels, one memory level,
// dependency tables covering them and one multimedia record.
void ready(Duva& rig) {
  rig.levels(rig.d->dpm_table.sclk, {30000, 60000});
  rig.levels(rig.d->dpm_table.mclk, {15000});
  rig.sclk({{30000, 0, 900, 0, 0}, {60000, 0, 1000, 0, 0}});
  rig.mclk({{15000, 0, 950, 850, 1500}});
  rig.mm({{1000, 2000, 3000, 4000, 900}});
  rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
  rig.d->vbios_boot_state = {.mvdd_bootup_value = 1500, .vddc_bootup_value = 900, .vddci_bootup_value = 850,
                             .sclk_bootup_value = 60000, .mclk_bootup_value = 15000};
  rig.d->current_profile_setting = {1, 0, 5, 30, 1, 0, 5, 20};
}

TEST(DuvaTables, dependency_voltage_word_by_clock) {
  on_machine([&] {
    Duva rig(false);
    auto* d = rig.d;
    d->vddci_voltage_table.count = 2;
    d->vddci_voltage_table.entries[0].value = 700;
    d->vddci_voltage_table.entries[1].value = 800;
    d->vbios_boot_state.vddci_bootup_value = 850;
    d->vbios_boot_state.mvdd_bootup_value = 1500;
    rig.sclk({{30000, 0, 900, 820, 1350}, {60000, 0, 1100, 0, 0}});
    const auto* t = rig.v1->vdd_dep_on_sclk;
    struct Case {
      u32 clock, vddci_control, mvdd_control, word, mvdd;
    } const cases[] = {
        // At or below a record: its VDDC, its VDDCI, the phases bit.
        {30000, 2, 2, 900 * 4 | 820 * 4 << 15 | 1u << 30, 1350 * 4},
        // No VDDCI in the record: the closest to VDDC - 300 (800 mV).
        {30001, 2, 2, 1100 * 4 | 800 * 4 << 15 | 1u << 30, 0},
        // Without VDDCI or MVDD control: the boot values.
        {100, 0, 0, 900 * 4 | 850 * 4 << 15 | 1u << 30, 1500 * 4},
        // Above the table: the last record, no phases bit, no VDDCI there.
        {70000, 2, 2, 1100 * 4, 0},
        {70000, 0, 0, 1100 * 4 | 850 * 4 << 15, 1500 * 4},
    };
    for (const Case& c : cases) {
      d->vddci_control = c.vddci_control;
      d->mvdd_control = c.mvdd_control;
      u32 word = 1, mvdd = 1;
      ASSERT_EQ(pk::duva_get_dependency_volt_by_clk(rig.hw(), t->count, t->entries, c.clock, &word, &mvdd), 0);
      EXPECT_EQ(word, c.word) << c.clock;
      EXPECT_EQ(mvdd, c.mvdd) << c.clock;
    }
    u32 word = 1, mvdd = 1;
    EXPECT_EQ(pk::duva_get_dependency_volt_by_clk(rig.hw(), 0, t->entries, 100, &word, &mvdd), -22);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(mvdd, 0u);
  });
}

TEST(DuvaTables, graphics_levels_pcie_levels_from_the_enable_mask) {
  struct Case {
    u32 mask;
    uint8_t l0, l1, l2;
  } const cases[] = {{0b0101, 0, 0, 0}, {0b1111, 0, 1, 3}, {0, 0, 0, 0}, {0b1110, 1, 2, 3}, {0b0110, 1, 2, 2}};
  for (const Case& c : cases) {
    on_machine([&] {
      Duva rig;
      ready(rig);
      rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000});
      rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = c.mask;
      ASSERT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), 0);
      auto& t = rig.img();
      EXPECT_EQ(t.graphics_levels[0].pcie_dpm_level, c.l0) << c.mask;
      EXPECT_EQ(t.graphics_levels[1].pcie_dpm_level, c.l1) << c.mask;
      EXPECT_EQ(t.graphics_levels[2].pcie_dpm_level, c.l2) << c.mask;
    });
  }
}

TEST(DuvaTables, graphics_levels_content_and_upload) {
  on_machine([&] {
    Duva rig;
    ready(rig);
    rig.d->dpm_table.sclk.levels[1].enabled = false;
    rig.d->clock_registers[2] = 0xF3FFFFFF;
    rig.d->clock_registers[3] = 0x44;
    ASSERT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), 0);
    auto& t = rig.img();
    EXPECT_EQ(t.graphics_dpm_level_count, 2);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b01u);
    const u32 l0 = kDpm + 0xEC, l1 = l0 + 44;
    EXPECT_EQ(rig.be32(l0), 900u * 4 | 600u * 4 << 15 | 1u << 30);   // VDDCI from VDDC - 300
    EXPECT_EQ(rig.be32(l0 + 4), 30000u);
    EXPECT_EQ(rig.be16(l0 + 10), 30);
    EXPECT_EQ(rig.be32(l0 + 12), (0xF3FFFFFFu & ~0x3FFFFFFu) | 1u << 28);   // the BIOS's feedback divider is 0
    EXPECT_EQ(rig.be32(l0 + 16), 0x44u);
    EXPECT_EQ(rig.byte(l0 + 36), 2);    // post divider
    EXPECT_EQ(rig.byte(l0 + 37), 0);    // watermark only on the top level
    EXPECT_EQ(rig.byte(l0 + 38), 1);    // level 0 enabled for activity
    EXPECT_EQ(rig.byte(l0 + 41), 5);    // down hysteresis
    EXPECT_EQ(rig.byte(l1 + 37), 1);
    EXPECT_EQ(rig.byte(l1 + 38), 0);
    EXPECT_EQ(rig.byte(l1 + 39), 1);    // enabled for throttle
  });
}

TEST(DuvaTables, graphics_levels_pcie_table_bounds) {
  std::vector<std::string> lines = on_machine([&] {
    Duva rig;
    ready(rig);
    rig.pcie({{1, 16}});
    rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000});
    rig.levels(rig.d->dpm_table.pcie_speed, {1, 2});
    ASSERT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.img().graphics_levels[0].pcie_dpm_level, 0);
    EXPECT_EQ(rig.img().graphics_levels[1].pcie_dpm_level, 1);
    EXPECT_EQ(rig.img().graphics_levels[2].pcie_dpm_level, 1);
    rig.d->dpm_table.pcie_speed.count = 0;
    EXPECT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), -22);
    // A missing dependency table fails the level.
    orv::kfree(rig.v1->vdd_dep_on_sclk);
    rig.v1->vdd_dep_on_sclk = nullptr;
    EXPECT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), -22);
  });
  EXPECT_EQ(count_lines(lines, "There must be 1 or more PCIE levels defined in PPTable."), 1);
  EXPECT_EQ(count_lines(lines, "can not find VDDC voltage value for VDDC engine clock dependency table"), 1);
}

TEST(DuvaTables, memory_level_frequency_range_and_stutter) {
  struct Case {
    u32 clock;
    uint8_t range, stutter;
  } const cases[] = {{10000, 0, 1}, {10001, 1, 1}, {15000, 1, 1}, {15001, 2, 1}, {60000, 10, 1},
                     {60001, 11, 0}, {80000, 14, 0}, {80001, 15, 0}};
  for (const Case& c : cases) {
    on_machine([&] {
      Duva rig;
      ready(rig);
      rig.mclk({{100000, 0, 950, 850, 1500}});
      rig.levels(rig.d->dpm_table.mclk, {c.clock});
      rig.d->mclk_dpm0_activity_target = 0x10077;
      rig.bench.plain[r::duva_mmDPG_PIPE_STUTTER_CONTROL] = 1;
      ASSERT_EQ(pk::duva_populate_all_memory_levels(rig.hw()), 0);
      const u32 m0 = kDpm + 0x264;
      EXPECT_EQ(rig.byte(m0 + 13), c.range) << c.clock;
      EXPECT_EQ(rig.byte(m0 + 12), c.stutter) << c.clock;
      EXPECT_EQ(rig.be32(m0 + 8), c.clock);
      EXPECT_EQ(rig.be16(m0 + 20), 0x77);   // level 0 takes the DPM 0 target
      EXPECT_EQ(rig.byte(m0 + 23), 3);      // post divider
      EXPECT_EQ(rig.byte(m0 + 22), 1);      // highest level's watermark
    });
  }
  on_machine([&] {
    Duva rig;
    ready(rig);
    rig.bench.plain[r::duva_mmDPG_PIPE_STUTTER_CONTROL] = 1;
    rig.d->is_uvd_enabled = true;
    ASSERT_EQ(pk::duva_populate_all_memory_levels(rig.hw()), 0);
    EXPECT_EQ(rig.img().memory_levels[0].stutter_enable, 0);
    rig.levels(rig.d->dpm_table.mclk, {15000, 0});
    EXPECT_EQ(pk::duva_populate_all_memory_levels(rig.hw()), -22);
  });
}

TEST(DuvaTables, whole_table_build_and_upload) {
  on_machine([&] {
    Duva rig;
    ready(rig);
    rig.d->is_gddr5 = true;
    rig.set_cap(pk::phm_cap_step_vddc);
    rig.bench.smc(kArb) = 0x12345678;
    rig.cac().target_operating_temp = 90;
    rig.cac().tdp = 150;
    rig.cac().liquid_i2c_line = 0x93;
    // A second multimedia record past the table's count of one.
    rig.mm({{1000, 2000, 3000, 4000, 900}, {5000, 6000, 7000, 8000, 1000}});
    rig.tables().mm_dep_table->count = 1;
    ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.m->power_tune_defaults, &pk::duva_power_tune_defaults);
    // System flags: step VDDC and GDDR5 (the AC/DC pin is not in the BIOS).
    EXPECT_EQ(rig.be32(kDpm + 0x6C), 0b110u);
    EXPECT_EQ(rig.be32(kDpm + 0x70), 0x5020001u);
    EXPECT_EQ(rig.d->vr_config, 0x5020001u);
    EXPECT_EQ(rig.be32(kDpm + 0x524), 0x4000u);
    EXPECT_EQ(rig.be16(kDpm + 0x5B2), 90 * 256);
    EXPECT_EQ(rig.be16(kDpm + 0x5B4), 89 * 256);
    EXPECT_EQ(rig.byte(kDpm + 0x5C0), 0);   // empty PCIe table: boot link level 0
    EXPECT_EQ(rig.byte(kDpm + 0x5AC), 1);   // graphics boot level: the 600 MHz record
    EXPECT_EQ(rig.be16(kDpm + 0x5CC), 150 * 128);
    EXPECT_EQ(rig.byte(kDpm + 0x612), 90);
    EXPECT_EQ(rig.byte(kDpm + 0x600), 66);
    EXPECT_EQ(rig.byte(kDpm + 0x601), 65);
    EXPECT_EQ(rig.byte(kDpm + 0x5C5), 0x7F);
    EXPECT_EQ(rig.byte(kDpm + 0x5C7), 17);
    EXPECT_EQ(rig.byte(kDpm + 0xD8), 17);   // no thermal-out pin
    EXPECT_EQ(rig.byte(kDpm + 0xDA), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xD5), 1);    // VCE levels
    EXPECT_EQ(rig.be32(kDpm + 0x3F4), 3000u);
    EXPECT_EQ(rig.be32(kDpm + 0x3F8), 900u * 4 | 600u * 4 << 15 | 1u << 30);
    // Only the counted multimedia record becomes a VCE level: the next stays clear.
    EXPECT_EQ(rig.img().vce_levels[1].frequency, 0u);
    EXPECT_EQ(rig.img().vce_levels[1].min_voltage, 0u);
    EXPECT_EQ(rig.img().vce_levels[1].divider, 0);
    EXPECT_EQ(rig.be32(kDpm + 0x374), 2000u);   // UVD vclk
    EXPECT_EQ(rig.be32(kDpm + 0x378), 1000u);   // UVD dclk
    // ACPI level: level 0's clock, saved PLL words adjusted.
    EXPECT_EQ(rig.be32(kDpm + 0x344 + 8), 30000u);
    EXPECT_EQ(rig.byte(kDpm + 0x24C + 17), 100);   // memory ACPI down hysteresis
    EXPECT_EQ(rig.be32(kDpm + 0x24C + 4), 1500u * 4);
    // The arbiter word's top byte names the frequency set.
    EXPECT_EQ(rig.bench.smc(kArb) >> 24, 0x0Bu);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_led_config));
  });
}

TEST(DuvaTables, levels_beyond_the_count_stay_clear_and_deep_sleep_stops_at_level_two) {
  on_machine([&] {
    Duva rig;
    ready(rig);
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000});
    ASSERT_EQ(pk::duva_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_NE(rig.img().graphics_levels[1].deep_sleep_div_id, 0);
    EXPECT_EQ(rig.img().graphics_levels[2].deep_sleep_div_id, 0);
    EXPECT_EQ(rig.img().graphics_levels[3].sclk_frequency, 0u);
    EXPECT_EQ(rig.be32(kDpm + 0xEC + 3 * 44 + 4), 0u);
  });
}

// The enable masks the firmware is told name only levels its arrays hold:
// eight graphics, four memory and eight link levels.  A back-end table
// longer than the array (a count past the eight records it holds, too)
// gives no bit past it.
TEST(DuvaTables, enable_masks_stop_at_the_firmware_arrays) {
  struct Case {
    const char* what;
    u32 sclk_count, mclk_count, pcie_count;
    u32 sclk_mask, mclk_mask, pcie_mask;
    uint8_t graphics, memory, links;
  } const cases[] = {
      {"within the arrays", 3, 4, 7, 0b111, 0b1111, 0x7F, 3, 4, 7},
      {"six memory levels", 2, 6, 2, 0b11, 0b1111, 0b11, 2, 4, 2},
      {"eight memory levels", 8, 8, 8, 0xFF, 0b1111, 0xFF, 8, 4, 7},
      // the count runs past the records: the next table's first word
      // would read as an enabled ninth level
      {"counts past the records", 9, 1, 9, 0xFF, 0b1, 0xFF, 8, 1, 7},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      SCOPED_TRACE(c.what);
      Duva rig;
      ready(rig);
      auto& dpm = rig.d->dpm_table;
      rig.levels(dpm.sclk, std::vector<u32>(c.sclk_count < 8 ? c.sclk_count : 8, 30000));
      rig.levels(dpm.mclk, std::vector<u32>(c.mclk_count < 8 ? c.mclk_count : 8, 15000));
      rig.levels(dpm.pcie_speed, std::vector<u32>(c.pcie_count < 8 ? c.pcie_count : 8, 1));
      dpm.sclk.count = c.sclk_count;
      dpm.pcie_speed.count = c.pcie_count;
      dpm.vddc.count = 1;   // follows the PCIe table
      ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
      const auto& m = rig.d->dpm_level_enable_mask;
      EXPECT_EQ(m.sclk_dpm_enable_mask, c.sclk_mask);
      EXPECT_EQ(m.mclk_dpm_enable_mask, c.mclk_mask);
      EXPECT_EQ(m.pcie_dpm_enable_mask, c.pcie_mask);
      EXPECT_EQ(rig.img().graphics_dpm_level_count, c.graphics);
      EXPECT_EQ(rig.img().memory_dpm_level_count, c.memory);
      EXPECT_EQ(rig.img().link_level_count, c.links);
    });
  }
}

// A memory ACPI clock above every MCLK dependency record has no MVDD: the
// warning and 0, nothing read past the table's records.
TEST(DuvaTables, memory_acpi_mvdd_above_the_dependency_table) {
  std::vector<std::string> lines = on_machine([&] {
    Duva rig;
    ready(rig);
    rig.mclk({{10000, 0, 950, 850, 1500}});
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    rig.d->mvdd_voltage_table.count = 2;
    rig.d->mvdd_voltage_table.entries[0].value = 1400;
    rig.d->mvdd_voltage_table.entries[1].value = 1450;
    ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.be32(kDpm + 0x24C + 4), 0u);
  });
  EXPECT_EQ(count_lines(lines, "MVDD Voltage is outside the supported range."), 1);
}

TEST(DuvaTables, ulv_cac_and_boot_levels) {
  for (bool ulv : {false, true}) {
    on_machine([&] {
      Duva rig;
      ready(rig);
      rig.d->ulv_supported = ulv;
      rig.tables().ulv_voltage_offset = 50;
      rig.vddc_lookup({900, 1000});
      rig.v1->vddc_lookup_table->entries[1].us_cac_high = 1100;
      rig.v1->vddc_lookup_table->entries[1].us_cac_low = 1000;
      rig.d->vddc_voltage_table.count = 2;
      rig.d->vddc_voltage_table.entries[0].value = 1000;
      // Boot memory clock only in the dependency table's second record.
      rig.mclk({{10000, 0, 950, 850, 1500}, {15000, 0, 950, 850, 1500}});
      // MVDD under control: the memory ACPI level takes the voltage table's
      // entry of the first record at or above its clock.
      rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
      rig.d->mvdd_voltage_table.count = 2;
      rig.d->mvdd_voltage_table.entries[0].value = 1400;
      rig.d->mvdd_voltage_table.entries[1].value = 1450;
      ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
      EXPECT_EQ(rig.be32(kDpm + 0x24C + 4), 1450u * 4);
      EXPECT_EQ(rig.byte(kDpm + 0xA2), 0);   // two lookup records: two CAC slots
      EXPECT_EQ(rig.bench.wrote(SMC, r::duva_ixCG_ULV_PARAMETER), ulv);
      EXPECT_EQ(rig.be16(kDpm + 0x514 + 8), ulv ? 50 : 0);
      EXPECT_EQ(rig.byte(kDpm + 0x514 + 10), ulv ? 8 : 0);
      EXPECT_EQ(rig.byte(kDpm + 0xA0), pk::convert_to_vid(1100));
      EXPECT_EQ(rig.byte(kDpm + 0xB0), pk::convert_to_vid(1000));
      EXPECT_EQ(rig.byte(kDpm + 0x5B6), 1);
    });
  }
  on_machine([&] {
    Duva rig;
    ready(rig);
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
    rig.vddc_lookup({900});
    rig.v1->vddc_lookup_table->entries[0].us_cac_high = 1100;
    ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xA0), 0);
  });
}

TEST(DuvaTables, pm_fuses_keep_the_smc_bytes_and_report_failures) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 fuse : {kFuse, kFuse + 2}) {
      Duva rig;
      ready(rig);
      rig.set_cap(pk::phm_cap_power_containment);
      rig.bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x4C) = fuse;
      rig.bench.smc(kFuse + 0x20) = 0xAA112233;
      rig.cac().tdc = 10;
      rig.cac().high_cac_leakage = 250;
      rig.cac().low_cac_leakage = 199;
      rig.h.fan_control_parameters.usFanOutputSensitivity = 0;
      rig.h.fan_control_parameters.usDefaultFanOutputSensitivity = 4836;
      const int rc = pk::duva_init_smc_table(rig.hw());
      if (fuse != kFuse) {
        EXPECT_EQ(rc, -22);
        continue;
      }
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(rig.bench.smc(kFuse + 0x18), 0x010F0300u);
      EXPECT_EQ(rig.bench.smc(kFuse + 0x1C), 0x0500FD19u);
      EXPECT_EQ(rig.bench.smc(kFuse + 0x20), 0x05112233u);
      EXPECT_EQ(rig.be16(kFuse + 0x38), 4836);
      EXPECT_EQ(rig.h.fan_control_parameters.usFanOutputSensitivity, 4836);
      EXPECT_EQ(rig.be16(kFuse + 0x50), 2 * 256);
      EXPECT_EQ(rig.be16(kFuse + 0x52), 1 * 256);
    }
  });
  EXPECT_EQ(count_lines(lines, "Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to  populate PM fuses to SMC memory!"), 1);
}

TEST(DuvaTables, clock_stretcher_settings) {
  struct Case {
    u32 top_clock;
    bool in_range;
  } const cases[] = {{60000, false}, {60100, true}, {104900, true}, {105000, false}};
  for (const Case& c : cases) {
    on_machine([&] {
      Duva rig;
      ready(rig);
      rig.levels(rig.d->dpm_table.sclk, {30000, c.top_clock});
      rig.sclk({{30000, 0, 900, 0, 0}, {110000, 0, 1000, 0, 0}});
      rig.set_cap(pk::phm_cap_clock_stretcher);
      rig.cac().clock_stretch_amount = 3;   // row 1: LDO 6, low-frequency use
      rig.bench.smc(r::duva_ixPWR_CKS_CNTL) = 0xFFFFFFFF;
      rig.bench.smc(r::duva_ixSMU_EFUSE_RO) = 0;   // ro 1000: part type 1
      ASSERT_EQ(pk::duva_init_smc_table(rig.hw()), 0) << c.top_clock;
      const u32 keep = r::PWR_CKS_CNTL__KEEP_MASK & ~1u;
      const u32 set = 6u << 18 | 1u << 16 | 5u << 3;
      EXPECT_EQ(rig.bench.smc(r::duva_ixPWR_CKS_CNTL), c.in_range ? keep | set : keep) << c.top_clock;
      EXPECT_EQ(rig.byte(kDpm + 0x624), 3);
      EXPECT_EQ(rig.byte(kDpm + 0x625), 0b11);
      EXPECT_EQ(rig.be16(kDpm + 0x640), 600);
      EXPECT_EQ(rig.be16(kDpm + 0x642), 1050);
      EXPECT_EQ(rig.byte(kDpm + 0x644), 6 | 0x80);
      // Voltage offsets with ro 1000: at 300 MHz (849 - 838) x 100 / 625 + 1,
      // at 1100 MHz (1679 - 1621) x 100 / 625 + 1.
      EXPECT_EQ(rig.byte(kDpm + 0x628), 2);
      EXPECT_EQ(rig.byte(kDpm + 0x629), 10);
      // Part type 1, row 0 {275, 550}: level 0 (300 MHz) inside, level 1 at or above 550.
      EXPECT_EQ(rig.byte(kDpm + 0x630), 104);
      EXPECT_EQ(rig.be16(kDpm + 0x632), 3 | 2 << 2);
    });
  }
}

TEST(DuvaTables, build_step_failures) {
  std::vector<std::string> lines = on_machine([&] {
    {
      Duva rig;
      ready(rig);
      rig.mm({});
      EXPECT_EQ(pk::duva_init_smc_table(rig.hw()), -22);
      EXPECT_FALSE(rig.bench.wrote(SMC, kDpm + 0x6C));
    }
    {
      // No ACPI VDDC dependency: reported, the build goes on.  The memory
      // one fails the build.
      Duva rig;
      ready(rig);
      rig.levels(rig.d->dpm_table.sclk, {30000});
      rig.d->dpm_table.mclk.levels[0].value = 15000;
      orv::kfree(rig.v1->vdd_dep_on_sclk);
      rig.v1->vdd_dep_on_sclk = nullptr;
      rig.d->sclk_dpm_disabled = 0;
      // The graphics levels need the dependency table: use the ODN copy.
      rig.h.od_enabled = true;
      rig.d->odn_table.vdd_dep_on_sclk.count = 1;
      rig.d->odn_table.vdd_dep_on_sclk.entries[0] = {.clk = 30000, .vddc = 900};
      rig.d->odn_table.vdd_dep_on_mclk.count = 1;
      rig.d->odn_table.vdd_dep_on_mclk.entries[0] = {.clk = 15000, .vddc = 950};
      EXPECT_EQ(pk::duva_init_smc_table(rig.hw()), 0);
      orv::kfree(rig.v1->vdd_dep_on_mclk);
      rig.v1->vdd_dep_on_mclk = nullptr;
      EXPECT_EQ(pk::duva_init_smc_table(rig.hw()), -22);
    }
    {
      Duva rig;
      ready(rig);
      rig.set_cap(pk::phm_cap_clock_stretcher);
      rig.cac().clock_stretch_amount = 0;
      EXPECT_EQ(pk::duva_init_smc_table(rig.hw()), -22);
      EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_clock_stretcher));
    }
  });
  EXPECT_EQ(count_lines(lines, "Failed to initialize VCE Level!"), 1);
  EXPECT_EQ(count_lines(lines, "Cannot find ACPI VDDC voltage value in Clock Dependency Table"), 2);
  EXPECT_EQ(count_lines(lines, "Cannot find ACPI VDDCI voltage value in Clock Dependency Table"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to initialize ACPI Level!"), 1);
  EXPECT_EQ(count_lines(lines, "Stretch Amount in PPTable not supported"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to populate Clock Stretcher Data Table!"), 1);
}

}  // namespace duva_tables_test
