// The ZedaM level builders and table pieces on the SMU 7 back-end bench with
// SMC RAM behind window 11 and a synthetic video BIOS: graphics levels,
// memory levels with the memory PLL words, the five-word arbiter timings,
// the deep-sleep divider, the VR configuration, the fan table ZedaM never
// builds and AVFS enabling.
#include "tests/zedam_smu/zedam_rig.h"

namespace zedam_tables_test {

using namespace zedam_rig;

// --- Graphics levels ---------------------------------------------------------------

void ready_graphics(Zorov& rig) {
  rig.levels(rig.d->dpm_table.sclk, {30000, 60000, 90000});
  rig.sclk({{30000, 0, 900}, {60000, 0, 1000}, {90000, 0, 1100}});
  // Without VDDCI control the levels carry the boot value, 850, in the VDDCI part of their voltage
  // word.
  rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
  rig.d->vbios_boot_state.vddci_bootup_value = 850;
  // The profile and the hysteresis values set here differ from what the levels are expected to
  // hold: 45 at offset 6, 10 at offset 28 and 0 at offset 29. An override that leaked into a level
  // would therefore show.
  rig.d->current_profile_setting = {1, 3, 7, 99, 1, 4, 8, 77};
  rig.d->update_up_hyst = true;
  rig.d->up_hyst = 33;
  rig.d->update_down_hyst = true;
  rig.d->down_hyst = 44;
}

TEST(ZedamTables, graphics_levels_take_fixed_targets_the_bios_pll_words_and_zedam_sleep_dividers) {
  on_machine([&] {
    Zorov rig;
    ready_graphics(rig);
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    rig.set_cap(pk::phm_cap_spll_shutdown);
    rig.adev->pm.pm_display_cfg.min_engine_clock_in_sr = 10000;
    rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = 0b1110;   // lowest 1, mid 2, highest 3
    // Eight records of 60 bytes from 0xEC end at 0x2CC, so this word is the first one past the
    // upload and must survive it.
    rig.bench.smc(kDpm + 0x2CC) = 0xA5A5A5A5;
    ASSERT_EQ(pk::zorov_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.img().graphics_dpm_level_count, 3);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b111u);
    // With a minimum of 10000, 30000 / 3 gives divider 2 and 60000 / 6 gives 5. 90000 / 9 would
    // allow 8, yet level 2 is expected to have none. The BIOS answer turns spread spectrum on for
    // each clock; with SPLL shutdown enabled, level 0 has it off.
    struct Level {
      u32 clock, vddc;
      u8 divider, pcie, sscg;
    } const want[] = {{30000, 900, 2, 1, 0}, {60000, 1000, 5, 2, 1}, {90000, 1100, 0, 3, 1}};
    for (u32 i = 0; i < 3; i++) {
      const u32 l = kDpm + 0xEC + 60 * i;
      const Level& w = want[i];
      // Voltages are in quarter millivolts, VDDC from bit 0, VDDCI from bit 15 and the phases from
      // bit 30. For level 0, 900 and 850 become 3600 and 3400, and the word is 0x46A40E10.
      EXPECT_EQ(rig.be32(l), word(w.vddc, 850, 1)) << i;
      EXPECT_EQ(rig.byte(l + 4), w.pcie) << i;
      EXPECT_EQ(rig.be16(l + 6), 45) << i;
      EXPECT_EQ(rig.byte(l + 5), w.divider) << i;
      EXPECT_EQ(rig.byte(l + 26), 1) << i;   // enabled for activity
      EXPECT_EQ(rig.byte(l + 27), 1) << i;   // enabled for throttle
      EXPECT_EQ(rig.byte(l + 28), 10) << i;
      EXPECT_EQ(rig.byte(l + 29), 0) << i;
      EXPECT_EQ(rig.be32(l + 32), w.clock) << i;
      EXPECT_EQ(rig.be16(l + 36), 7) << i;        // FCW integer
      EXPECT_EQ(rig.be16(l + 38), 9) << i;        // FCW fraction
      EXPECT_EQ(rig.byte(l + 42), 1) << i;        // PLL range
      EXPECT_EQ(rig.be16(l + 44), 0x400) << i;    // slew rate
      EXPECT_EQ(rig.be16(l + 48), 0xFFFF) << i;   // PCC down slew rate
      EXPECT_EQ(rig.img().graphics_level[i].level.sclk_setting.sscg_enable, w.sscg) << i;
    }
    EXPECT_EQ(kDpm + 0xEC + 60, kDpm + 0x128u);
    // Levels 3 to 7 are uploaded empty; nothing beyond the 480 bytes.
    for (u32 at = kDpm + 0xEC + 180; at < kDpm + 0x2CC; at += 4) ASSERT_EQ(rig.bench.smc(at), 0u) << std::hex << at;
    // Zero bytes alone would not prove an upload, because RAM that was not written can read as
    // zero too; this checks that the last word of level 7 was sent.
    EXPECT_TRUE(rig.smc_written(kDpm + 0x2C8, kDpm + 0x2CC));
    EXPECT_EQ(rig.bench.smc(kDpm + 0x2CC), 0xA5A5A5A5u);
    // No DFS message even though level 0 changed.
    EXPECT_TRUE(rig.bench.sent.empty());
  });
}

TEST(ZedamTables, graphics_level_failures_upload_nothing) {
  enum Fault { kNoPcieLevels, kNoDependencyTable, kNoPllAnswer };
  struct Case {
    Fault fault;
    const char* line;
  } const cases[] = {{kNoPcieLevels, "There must be 1 or more PCIE levels defined in PPTable."},
                     {kNoDependencyTable, "can not find VDDC voltage value for VDDC engine clock dependency table"},
                     // Neither the BIOS's answer nor a crystal clock to compute from.
                     {kNoPllAnswer, nullptr}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = on_machine([&] {
      // Without a BIOS the rig has no ATOM context, so the engine PLL command table cannot answer.
      Zorov rig(c.fault != kNoPllAnswer);
      ready_graphics(rig);
      if (c.fault == kNoPcieLevels) {
        rig.pcie({{1, 16}});
        rig.d->dpm_table.pcie_speed.count = 0;
      } else if (c.fault == kNoDependencyTable) {
        // The table is freed here and the pointer cleared so that nothing frees it a second time;
        // the builder then finds no voltage for the clock.
        orv::kfree(rig.v1->vdd_dep_on_sclk);
        rig.v1->vdd_dep_on_sclk = nullptr;
      }
      EXPECT_EQ(pk::zorov_populate_all_graphic_levels(rig.hw()), -22) << c.fault;
      // The levels are uploaded in one go after all of them are built, so a failure at any level
      // leaves the whole DPM table in SMC RAM untouched.
      EXPECT_FALSE(rig.smc_written(kDpm, kDpm + 0x7A4)) << c.fault;
    });
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << c.fault;
  }
}

TEST(ZedamTables, graphics_levels_pcie_level_follows_the_speed_table) {
  on_machine([&] {
    Zorov rig;
    ready_graphics(rig);
    rig.pcie({{1, 16}});
    // Two link levels serve three graphics levels: the index follows the graphics level and stops
    // at the last link level, giving 0, 1, 1.
    rig.levels(rig.d->dpm_table.pcie_speed, {1, 2});
    ASSERT_EQ(pk::zorov_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xEC + 4), 0);
    EXPECT_EQ(rig.byte(kDpm + 0x12C), 1);
    EXPECT_EQ(rig.byte(kDpm + 0xEC + 120 + 4), 1);
    // Without deep-sleep capability no divider is set.
    EXPECT_EQ(rig.byte(kDpm + 0xEC + 5), 0);
  });
}

TEST(ZedamTables, graphics_levels_beyond_eight_are_not_built) {
  // Link levels are assigned in one way from the enable mask and in another from the PCIe table;
  // both have to stop at the eighth graphics level.
  for (bool pcie_table : {false, true}) {
    on_machine([&] {
      Zorov rig;
      ready_graphics(rig);
      // Nine clocks for eight records: 80000 must end up in the last one and 90000 be dropped.
      rig.levels(rig.d->dpm_table.sclk, {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000});
      rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = 0b1110;
      if (pcie_table) {
        rig.pcie({{1, 16}});
        rig.levels(rig.d->dpm_table.pcie_speed, {1, 2});
      }
      ASSERT_EQ(pk::zorov_populate_all_graphic_levels(rig.hw()), 0);
      EXPECT_EQ(rig.img().graphics_dpm_level_count, 8) << pcie_table;
      EXPECT_EQ(rig.be32(kDpm + 0xEC + 60 * 7 + 32), 80000u) << pcie_table;
      // The record after the eighth level is the memory ACPI level.
      const pk::zorov_memory_level none{};
      EXPECT_EQ(memcmp(&rig.img().memory_acpi_level, &none, sizeof(none)), 0) << pcie_table;
    });
  }
}

TEST(ZedamTables, sleep_divider_is_the_largest_keeping_the_clock_at_or_above_the_minimum) {
  // The divider n is the largest up to 31 with clock / (n + 1) at or above the minimum, which is
  // itself at least 2500. So 7500 gives 2 and 7499 gives 1, 80000 / 32 is just 2500 and gives 31,
  // and 200000 is held at 31. A clock below the minimum gives 0 and the warning.
  struct Case {
    u32 clock, min_sr;
    u8 divider;
    bool warns;
  } const cases[] = {
      {2499, 0, 0, true},      {2500, 0, 0, false},     {5000, 0, 1, false},     {4999, 0, 0, false},
      {7499, 2500, 1, false},  {7500, 2500, 2, false},  {80000, 2500, 31, false}, {200000, 1000, 31, false},
      {30000, 10000, 2, false}, {29999, 10000, 1, false}, {9999, 10000, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines =
        on_machine([&] { EXPECT_EQ(pk::zorov_get_sleep_divider_id_from_clock(c.clock, c.min_sr), c.divider) << c.clock << " " << c.min_sr; });
    EXPECT_EQ(count_lines(lines, "Engine clock can't satisfy stutter requirement!"), c.warns ? 1 : 0) << c.clock;
  }
}

// --- Memory levels ------------------------------------------------------------------

TEST(ZedamTables, memory_pll_words_come_from_the_bios_answer) {
  std::vector<std::string> lines = on_machine([&] {
    {
      Zorov rig;
      pk::zorov_memory_level l{};
      ASSERT_EQ(pk::zorov_calculate_mclk_params(rig.hw(), 15000, &l), 0);
      // The level takes the clock from the BIOS answer, not the 15000 asked for. The low 24 bits
      // of 0x03012345 are the clock and the top byte is the post divider; 0x00070009 splits into
      // the FCW integer 7 and fraction 9.
      EXPECT_EQ(l.mclk_frequency, 0x12345u);
      EXPECT_EQ(l.fcw_int, 7);
      EXPECT_EQ(l.fcw_frac, 9);
      EXPECT_EQ(l.postdiv, 3);
    }
    Zorov rig(false);
    pk::zorov_memory_level l{};
    EXPECT_EQ(pk::zorov_calculate_mclk_params(rig.hw(), 15000, &l), -22);
  });
  EXPECT_EQ(count_lines(lines, "Failed to retrieve memory pll parameter."), 1);
}

void ready_memory(Zorov& rig) {
  // The two clocks lie on either side of the stutter limit: 60000 still allows stutter, 60001 does
  // not.
  rig.levels(rig.d->dpm_table.mclk, {60000, 60001});
  rig.tables();
  // Bit 0 of this register is the display pipe's stutter enable, without which no level gets
  // stutter.
  rig.bench.plain[0x1B35] = 1;
  rig.adev->pm.pm_display_cfg.num_display = 3;
  rig.adev->pm.pm_display_cfg.vrefresh = 75;
  // The memory values of the profile must not reach these levels, which are expected to hold 15 at
  // offset 20 and not 77.
  rig.d->current_profile_setting = {1, 3, 7, 99, 1, 4, 8, 77};
}

TEST(ZedamTables, memory_levels_content_and_upload_are_stable_across_rebuilds) {
  on_machine([&] {
    Zorov rig;
    ready_memory(rig);
    // Four records of 32 bytes from 0x2EC end at 0x36C, where the link levels begin, so this word
    // must survive the upload.
    rig.bench.smc(kDpm + 0x36C) = 0xA5A5A5A5;
    // The second pass starts from the records the first one filled, so a value that is added up or
    // left over would differ from the expected one.
    for (int run = 0; run < 2; run++) {
      ASSERT_EQ(pk::zorov_populate_all_memory_levels(rig.hw()), 0);
      EXPECT_EQ(rig.img().memory_dpm_level_count, 2);
      EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0b11u);
      EXPECT_EQ(rig.d->display_timing.num_existing_displays, 3u);
      EXPECT_EQ(rig.d->display_timing.vrefresh, 75u);
      struct Level {
        u8 stutter, watermark;
      } const want[] = {{1, 0}, {0, 1}};
      for (u32 i = 0; i < 2; i++) {
        const u32 l = kDpm + 0x2EC + 32 * i;
        // No memory dependency records were given, so both voltage words stay 0. A table that is
        // present but empty is an error instead, as memory_level_failures_upload_nothing shows.
        EXPECT_EQ(rig.be32(l), 0u) << run << i;
        EXPECT_EQ(rig.be32(l + 4), 0u) << run << i;
        EXPECT_EQ(rig.be32(l + 8), 0x12345u) << run << i;
        EXPECT_EQ(rig.byte(l + 12), want[i].stutter) << run << i;
        EXPECT_EQ(rig.byte(l + 13), 1) << run << i;
        EXPECT_EQ(rig.byte(l + 14), 1) << run << i;
        EXPECT_EQ(rig.byte(l + 16), 10) << run << i;
        EXPECT_EQ(rig.byte(l + 17), 60) << run << i;
        EXPECT_EQ(rig.be16(l + 20), 15) << run << i;
        EXPECT_EQ(rig.byte(l + 22), want[i].watermark) << run << i;
        EXPECT_EQ(rig.be16(l + 24), 7) << run << i;
        EXPECT_EQ(rig.be16(l + 26), 9) << run << i;
        EXPECT_EQ(rig.byte(l + 28), 3) << run << i;
      }
      EXPECT_TRUE(rig.smc_written(kDpm + 0x368, kDpm + 0x36C));
      EXPECT_EQ(rig.bench.smc(kDpm + 0x36C), 0xA5A5A5A5u);
    }
    // Stutter needs the display pipe's stutter bit.
    rig.bench.plain[0x1B35] = 0;
    ASSERT_EQ(pk::zorov_populate_all_memory_levels(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0x2EC + 12), 0);
  });
}

TEST(ZedamTables, memory_levels_take_the_dependency_voltages_and_at_most_four_levels) {
  on_machine([&] {
    Zorov rig;
    ready_memory(rig);
    rig.levels(rig.d->dpm_table.mclk, {10000, 20000, 30000, 40000, 50000, 60000});
    // The only record is for 60000, above each of the four clocks that are built, so they all take
    // its voltages: VDDC 950, VDDCI 800 and MVDD 1500.
    rig.mclk({{60000, 0, 950, 800, 1500}});
    rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    rig.bench.smc(kDpm + 0x36C) = 0xA5A5A5A5;
    ASSERT_EQ(pk::zorov_populate_all_memory_levels(rig.hw()), 0);
    EXPECT_EQ(rig.img().memory_dpm_level_count, 4);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0xFu) << "no bit past the fourth level";
    for (u32 i = 0; i < 4; i++) {
      const u32 l = kDpm + 0x2EC + 32 * i;
      EXPECT_EQ(rig.be32(l), word(950, 800, 1)) << i;
      EXPECT_EQ(rig.be32(l + 4), 1500u * 4) << i;
      // The high watermark belongs to the last level that is built, index 3, and not to the last
      // of the six clocks.
      EXPECT_EQ(rig.byte(l + 22), i == 3 ? 1 : 0) << i;
    }
    EXPECT_EQ(rig.bench.smc(kDpm + 0x36C), 0xA5A5A5A5u);
  });
}

TEST(ZedamTables, memory_level_failures_upload_nothing) {
  enum Fault { kZeroClock, kNoMemoryPll, kEmptyDependencyTable };
  struct Case {
    Fault fault;
    const char* what;
    std::vector<const char*> lines;
  } const cases[] = {
      {kZeroClock, "zero clock", {"can not populate memory level as memory clock is zero"}},
      {kNoMemoryPll, "no memory pll", {"Failed to retrieve memory pll parameter.", "Failed to calculate mclk params."}},
      {kEmptyDependencyTable, "empty dependency table",
       {"can not find MinVddc voltage value from memory VDDC voltage dependency table"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = on_machine([&] {
      Zorov rig(c.fault != kNoMemoryPll);
      ready_memory(rig);
      // The zero comes second, so the failure strikes after a good level has been built and still
      // nothing may be uploaded.
      if (c.fault == kZeroClock) rig.levels(rig.d->dpm_table.mclk, {15000, 0});
      if (c.fault == kEmptyDependencyTable) rig.mclk({});
      EXPECT_EQ(pk::zorov_populate_all_memory_levels(rig.hw()), -22) << c.what;
      EXPECT_FALSE(rig.smc_written(kDpm, kDpm + 0x7A4)) << c.what;
    });
    for (const char* l : c.lines) EXPECT_EQ(count_lines(lines, l), 1) << c.what << ": " << l;
  }
}

// --- Memory timings ---------------------------------------------------------------------

TEST(ZedamTables, arbiter_timings_hold_five_whole_words_per_pair_within_640_bytes) {
  on_machine([&] {
    Zorov rig;
    rig.bench.plain[0x9DD] = 0x11223344;
    rig.bench.plain[0x9DE] = 0x55667788;
    rig.bench.plain[0xA02] = 0xDEADBEEF;
    rig.bench.plain[0x9EC] = 0x01020304;
    rig.bench.plain[0x9CD] = 0x0A0B0C0D;
    // Eight engine clocks by four memory clocks by 20 bytes is 640, so this is the first word past
    // the table.
    rig.bench.smc(kArb + 640) = 0xA5A5A5A5;
    // One engine and one memory clock more than the table holds; the extra row and column must be
    // left out rather than written past the end.
    rig.levels(rig.d->dpm_table.sclk, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    rig.levels(rig.d->dpm_table.mclk, {1, 2, 3, 4, 5});
    ASSERT_EQ(pk::zorov_program_memory_timing_parameters(rig.hw()), 0);
    const u32 want[5] = {0x11223344, 0x55667788, 0xDEADBEEF, 0x01020304, 0x0A0B0C0D};
    // An engine clock's row is 4 x 20 = 80 bytes. The offsets checked are the first pair at 0, the
    // last at 620 and the second of the second row at 100.
    for (u32 at : {0u, 80u * 7 + 20 * 3, 80u + 20})
      for (u32 k = 0; k < 5; k++) EXPECT_EQ(rig.be32(kArb + at + 4 * k), want[k]) << at << " " << k;
    EXPECT_EQ(rig.bench.smc(kArb + 640), 0xA5A5A5A5u);
    // One pair: the table on the stack starts from zero.
    rig.levels(rig.d->dpm_table.sclk, {1});
    rig.levels(rig.d->dpm_table.mclk, {1});
    ASSERT_EQ(pk::zorov_program_memory_timing_parameters(rig.hw()), 0);
    EXPECT_EQ(rig.be32(kArb), want[0]);
    // The whole table is uploaded even for one pair, so the neighbours filled by the first run,
    // the next memory clock at 20 and the next engine clock at 80, read 0 again.
    EXPECT_EQ(rig.be32(kArb + 20), 0u);
    EXPECT_EQ(rig.be32(kArb + 80), 0u);
  });
}

// --- VR configuration ----------------------------------------------------------------------

TEST(ZedamTables, vr_configuration_codes_per_rail) {
  constexpr u32 N = pk::SMU7_VOLTAGE_CONTROL_NONE, G = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO,
                S = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  // The low byte is 1 with VDDC on SVID2, else 0. Bits 16 to 23 give VDDCI: 2 for SVID2, 3 for
  // GPIO, 5 for none. The top byte gives MVDD: 2 for SVID2, 4 for GPIO, 5 for static. VDDCI comes
  // first on the second SVI2 plane, so with S, S, S MVDD falls back to 5. MVDD may switch only
  // when its code is not 5.
  struct Case {
    u32 vddc, vddci, mvdd, word;
    bool allow_mvdd;
    const char* line;
  } const cases[] = {
      {S, N, G, 0x04050001, true, nullptr},
      {S, S, S, 0x05020001, false, "SVI2 Plane 2 is already taken, set MVDD as Static"},
      {S, G, S, 0x02030001, true, nullptr},
      {S, S, N, 0x05020001, false, nullptr},
      {S, S, G, 0x04020001, true, nullptr},
      {G, N, N, 0x05050000, false, "VDDC should be on SVI2 control in merged mode!"},
      {N, G, N, 0x05030000, false, "VDDC should be on SVI2 control in merged mode!"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = on_machine([&] {
      Zorov rig(false);
      rig.d->vddc_control = c.vddc;
      rig.d->vddci_control = c.vddci;
      rig.d->mvdd_control = c.mvdd;
      EXPECT_EQ(pk::zorov_populate_vr_config(rig.hw()), c.word) << std::hex << c.word;
      EXPECT_EQ(rig.d->vr_config, c.word);
      EXPECT_EQ(rig.bench.smc(kSoft + 0x70), c.allow_mvdd ? 1u : 0u) << std::hex << c.word;
    });
    // Both warnings are counted together, so a case also fails when it logs the other one besides
    // its own.
    int warnings = count_lines(lines, "SVI2 Plane 2 is already taken") + count_lines(lines, "VDDC should be on SVI2");
    EXPECT_EQ(warnings, c.line ? 1 : 0) << std::hex << c.word;
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << std::hex << c.word;
  }
}

// --- Fan table and AVFS -------------------------------------------------------------------

TEST(ZedamTables, fan_table_is_never_built_and_microcode_fan_control_is_cleared) {
  // A board with a fan logs the VBIOS complaint and one without stays silent, but both return 0
  // and lose the capability.
  for (bool no_fan : {false, true}) {
    std::vector<std::string> lines = on_machine([&] {
      Zorov rig(false);
      rig.set_cap(pk::phm_cap_microcode_fan_control);
      rig.h.thermal_controller.no_fan = no_fan;
      EXPECT_EQ(pk::zorov_thermal_setup_fan_table(rig.hw()), 0);
      EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_microcode_fan_control));
      EXPECT_TRUE(rig.bench.sent.empty());
      EXPECT_FALSE(rig.smc_written(0, 0x40000));
    });
    EXPECT_EQ(count_lines(lines, "VBIOS fan info is not correct!"), no_fan ? 0 : 1) << no_fan;
  }
}

TEST(ZedamTables, avfs_enable_returns_the_failing_message_and_sends_nothing_after_it) {
  // The second message depends on the CKS-off flag and on the first one having succeeded. A
  // refused message still appears in the sent list, and its code, -5 or -7, is returned unchanged.
  struct Case {
    bool supported, cks_off;
    std::map<uint16_t, int> fail;
    int rc;
    std::vector<uint16_t> sent;
  } const cases[] = {
      {false, true, {}, 0, {}},
      {true, false, {}, 0, {0x26A}},
      {true, true, {}, 0, {0x26A, 0x415}},
      {true, true, {{0x26A, -5}}, -5, {0x26A}},
      {true, true, {{0x415, -7}}, -7, {0x26A, 0x415}},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Zorov rig(false);
      rig.h.avfs_supported = c.supported;
      rig.d->apply_avfs_cks_off_voltage = c.cks_off;
      rig.bench.fail = c.fail;
      EXPECT_EQ(pk::zorov_thermal_avfs_enable(rig.hw()), c.rc);
      std::vector<uint16_t> ids;
      for (auto& m : rig.bench.sent) ids.push_back(m.id);
      EXPECT_EQ(ids, c.sent);
    });
  }
}

}  // namespace zedam_tables_test
