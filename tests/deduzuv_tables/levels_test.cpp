// The Deduzuv level builders: the voltage and MVDD look-ups, the SCLK PLL
// setting (the BIOS's answer and the computed one), the graphics levels
// with their PCIe levels and the PLL divider message, and the memory levels.
#include "tests/deduzuv_tables/dz_rig.h"

namespace dz_levels_test {

using namespace dz_rig;

TEST(DeduzuvLevels, voltage_for_clock_by_control_and_position) {
  on_machine([&] {
    Dz rig;
    auto* d = rig.d;
    d->vddci_voltage_table.count = 2;
    d->vddci_voltage_table.entries[0].value = 700;
    d->vddci_voltage_table.entries[1].value = 800;
    d->vbios_boot_state.vddci_bootup_value = 850;
    d->vbios_boot_state.mvdd_bootup_value = 1500;
    rig.sclk({{30000, 0, 900, 820, 1350}, {60000, 0, 1000, 0, 0}});
    const auto* t = rig.v1->vdd_dep_on_sclk;
    struct Case {
      u32 clock, vddci_control, mvdd_control, word, mvdd;
    } const cases[] = {
        // At or below a record: its VDDC, its VDDCI, one phase.
        {30000, 2, 2, 900 * 4 | 820 * 4 << 15 | 1u << 30, 1350 * 4},
        {1, 2, 2, 900 * 4 | 820 * 4 << 15 | 1u << 30, 1350 * 4},
        // No VDDCI in the record: the closest at or above VDDC - 200 (800 mV).
        {30001, 2, 2, 1000 * 4 | 800 * 4 << 15 | 1u << 30, 0},
        // Without VDDCI or MVDD control: the boot values.
        {30000, 0, 0, 900 * 4 | 850 * 4 << 15 | 1u << 30, 1500 * 4},
        // Above the table: the last record under the same rules, no phase.
        {60001, 2, 2, 1000 * 4 | 800 * 4 << 15, 0},
        {60001, 0, 0, 1000 * 4 | 850 * 4 << 15, 1500 * 4},
    };
    for (const Case& c : cases) {
      d->vddci_control = c.vddci_control;
      d->mvdd_control = c.mvdd_control;
      u32 word = 1, mvdd = 1;
      ASSERT_EQ(pk::deduzuv10_get_voltage_for_clock(d, t, c.clock, &word, &mvdd), 0);
      EXPECT_EQ(word, c.word) << c.clock << " " << c.vddci_control;
      EXPECT_EQ(mvdd, c.mvdd) << c.clock << " " << c.vddci_control;
    }
    u32 word = 1, mvdd = 1;
    rig.sclk({});
    EXPECT_EQ(pk::deduzuv10_get_voltage_for_clock(d, rig.v1->vdd_dep_on_sclk, 100, &word, &mvdd), -22);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(mvdd, 0u);
    word = mvdd = 1;
    EXPECT_EQ(pk::deduzuv10_get_voltage_for_clock(d, nullptr, 100, &word, &mvdd), -22);
    EXPECT_EQ(word | mvdd, 0u);
  });
}

TEST(DeduzuvLevels, mvdd_value_of_a_memory_clock) {
  std::vector<std::string> lines = on_machine([&] {
    Dz rig;
    auto* d = rig.d;
    rig.mclk({{10000, 0, 900}, {20000, 0, 950}});
    d->mvdd_voltage_table.count = 2;
    d->mvdd_voltage_table.entries[0].value = 1400;
    d->mvdd_voltage_table.entries[1].value = 1500;
    pk::deduzuv10_smio_pattern p{};
    // Without MVDD control there is nothing to look up, and nothing printed.
    EXPECT_EQ(pk::deduzuv10_populate_mvdd_value(rig.v1, d, 0, &p), -22);
    d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    struct Case {
      u32 clock;
      int rc;
      u16 mv;
    } const cases[] = {{0, 0, 1400}, {10000, 0, 1400}, {10001, 0, 1500}, {20000, 0, 1500}, {20001, -22, 0}};
    for (const Case& c : cases) {
      p = {};
      EXPECT_EQ(pk::deduzuv10_populate_mvdd_value(rig.v1, d, c.clock, &p), c.rc) << c.clock;
      EXPECT_EQ(p.voltage, c.mv) << c.clock;   // millivolts, unscaled
    }
    rig.mclk({});
    EXPECT_EQ(pk::deduzuv10_populate_mvdd_value(rig.v1, d, 0, &p), -22);
  });
  EXPECT_EQ(count_lines(lines, "MVDD Voltage is outside the supported range."), 2);
}

TEST(DeduzuvLevels, sclk_setting_takes_every_field_of_the_bios_answer) {
  on_machine([&] {
    Dz rig;
    rig.bios();
    pk::deduzuv10_sclk_setting s{};
    ASSERT_EQ(pk::deduzuv10_compute_sclk_setting(rig.hw(), 61000, &s), 0);
    EXPECT_EQ(s.frequency, 61000u);
    EXPECT_EQ(s.fcw_int, 0xC0);
    EXPECT_EQ(s.fcw_frac, 0x1234);
    EXPECT_EQ(s.pcc_fcw_int, 0xAF);
    EXPECT_EQ(s.pll_range, 5);
    EXPECT_EQ(s.sscg_enable, 1);
    EXPECT_EQ(s.fcw1_int, 0xBF);
    EXPECT_EQ(s.fcw1_frac, 0x5678);
    EXPECT_EQ(s.pcc_up_slew_rate, 0x11);
    EXPECT_EQ(s.sclk_ss_slew_rate, 0x22);
    EXPECT_EQ(s.sclk_slew_rate, 0x400);
    EXPECT_EQ(s.pcc_down_slew_rate, 0xFFFF);
  });
}

TEST(DeduzuvLevels, sclk_setting_computed_from_the_default_ranges) {
  on_machine([&] {
    Dz rig;   // no video BIOS: default ranges, computed settings
    rig.levels(rig.d->dpm_table.sclk, {30000});
    rig.sclk({{30000, 0, 900}});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    // Crystal 25 MHz: lower = 2500 x FCW lower >> post divider, upper likewise.
    const pk::deduzuv10_sclk_range_freq want[8] = {{17500, 25000},   {25000, 35000},   {35000, 50000},
                                                   {50000, 70000},   {70000, 100000},  {100000, 135000},
                                                   {135000, 200000}, {200000, 270000}};
    for (u32 k = 0; k < 8; k++) {
      EXPECT_EQ(rig.z->range_sclk[k].lower, want[k].lower) << k;
      EXPECT_EQ(rig.z->range_sclk[k].upper, want[k].upper) << k;
    }
    // The default ranges in SMC order: range 5 is {1, 2, 112, 216, 160}.
    const u32 r5 = 0x6E4 + 5 * 8;
    EXPECT_EQ(rig.cbyte(r5), 1);
    EXPECT_EQ(rig.cbyte(r5 + 1), 2);
    EXPECT_EQ(rig.cbe16(r5 + 2), 112);
    EXPECT_EQ(rig.cbe16(r5 + 4), 216);
    EXPECT_EQ(rig.cbe16(r5 + 6), 160);
    EXPECT_EQ(rig.cbe16(0x6E4 + 6 * 8 + 6), 108);
    struct Case {
      u32 clock;
      u8 range;
      u16 fcw_int, fcw_frac, pcc_int, fcw1_int, fcw1_frac;
    } const cases[] = {
        // Inside range 3 (post divider 3): 61000 << 3 / 2500 = 195.2.
        {61000, 3, 195, 0x3333, 175, 191, 0x4BC6},
        // Range bounds: the upper bound belongs to the range, the lower not.
        {50000, 2, 160, 0, 144, 156, 0xCCCC},
        {50001, 3, 160, 0xD1, 144, 156, 0xCD9E},
        {270000, 7, 216, 0, 194, 211, 0xAE14},
        // Outside every range: the setting's range (0) and its divider 4.
        {17500, 0, 112, 0, 100, 109, 0xC28F},
        {270001, 0, 1728, 0x1A3, 1555, 1693, 0x7247},
    };
    for (const Case& c : cases) {
      pk::deduzuv10_sclk_setting s{};
      ASSERT_EQ(pk::deduzuv10_compute_sclk_setting(rig.hw(), c.clock, &s), 0) << c.clock;
      EXPECT_EQ(s.frequency, c.clock);
      EXPECT_EQ(s.pll_range, c.range) << c.clock;
      EXPECT_EQ(s.fcw_int, c.fcw_int) << c.clock;
      EXPECT_EQ(s.fcw_frac, c.fcw_frac) << c.clock;
      EXPECT_EQ(s.pcc_fcw_int, c.pcc_int) << c.clock;
      EXPECT_EQ(s.sscg_enable, 1) << c.clock;
      EXPECT_EQ(s.fcw1_int, c.fcw1_int) << c.clock;
      EXPECT_EQ(s.fcw1_frac, c.fcw1_frac) << c.clock;
      EXPECT_EQ(s.sclk_slew_rate, 0) << c.clock;   // slew rates untouched
      EXPECT_EQ(s.pcc_down_slew_rate, 0) << c.clock;
    }
  });
}

TEST(DeduzuvLevels, computed_setting_with_the_callers_ranges) {
  on_machine([&] {
    Dz rig;   // no video BIOS
    // Exactly eight of each, on the heap: a read past them is caught.
    std::vector<pk::deduzuv10_sclk_range_freq> ranges(8);
    std::vector<pk::deduzuv10_sclk_fcw_range> fcw(8);
    ranges[0] = {10000, 20000};
    ranges[2] = {30000, 40000};
    fcw[0].postdiv = 1;
    fcw[2].postdiv = 2;
    struct Case {
      u32 clock;
      u8 range;
      u16 fcw_int;
    } const cases[] = {{20000, 0, 16}, {30000, 0, 24}, {30001, 2, 48}, {40001, 0, 32}};
    for (const Case& c : cases) {
      pk::deduzuv10_sclk_setting s{};
      ASSERT_EQ(pk::deduzuv10_compute_sclk_setting_with(rig.hw(), ranges.data(), fcw.data(), c.clock, &s), 0);
      EXPECT_EQ(s.pll_range, c.range) << c.clock;
      EXPECT_EQ(s.fcw_int, c.fcw_int) << c.clock;
    }
    // The largest divider a 32-bit shift takes.
    fcw[0].postdiv = 31;
    pk::deduzuv10_sclk_setting s{};
    ASSERT_EQ(pk::deduzuv10_compute_sclk_setting_with(rig.hw(), ranges.data(), fcw.data(), 15001, &s), 0);
    EXPECT_EQ(s.fcw_int, 7025);   // 0x80000000 / 2500, low 16 bits
  });
}

TEST(DeduzuvLevels, computed_setting_refuses_a_zero_crystal_or_a_huge_divider) {
  on_machine([&] {
    Dz rig;
    rig.levels(rig.d->dpm_table.sclk, {30000});
    rig.sclk({{30000, 0, 900}});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    pk::deduzuv10_sclk_setting s{};
    rig.dz().sclk_fcw_range[3].postdiv = 32;   // as a BIOS range table could name it
    EXPECT_EQ(pk::deduzuv10_compute_sclk_setting(rig.hw(), 61000, &s), -22);
    s = {};
    s.pll_range = 9;   // a setting whose range no table has, for a clock outside them all
    EXPECT_EQ(pk::deduzuv10_compute_sclk_setting(rig.hw(), 1, &s), -22);
    g_xclk = 0;
    rig.bench.writes.clear();
    EXPECT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), -22);
    EXPECT_FALSE(rig.wrote_ram(kGfx, kGfx + 448));
  });
}

TEST(DeduzuvLevels, graphics_levels_content_and_upload) {
  on_machine([&] {
    Dz rig;
    ready(rig);
    rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000, 60000});
    rig.d->dpm_table.sclk.levels[1].enabled = false;
    rig.sclk({{30000, 0, 900, 0, 0}, {40000, 0, 950}, {50000, 0, 975}, {60000, 0, 1000, 0, 0}});
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    rig.adev->pm.pm_display_cfg.min_engine_clock_in_sr = 2500;
    rig.d->update_down_hyst = true;
    rig.d->down_hyst = 9;
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.dz().graphics_dpm_level_count, 4);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b1101u);
    EXPECT_EQ(rig.d->display_timing.min_clock_in_sr, 2500u);
    // Level 0 in SMC RAM: VDDCI 200 mV under VDDC under SVI2 control.
    EXPECT_EQ(rig.be32(rig.gfx(0, 0)), 900u * 4 | 700u * 4 << 15 | 1u << 30);
    EXPECT_EQ(rig.be16(rig.gfx(0, 6)), 30);   // the profile's activity
    EXPECT_EQ(rig.be32(rig.gfx(0, 16)), 0u);  // dynamic power words
    EXPECT_EQ(rig.be32(rig.gfx(0, 20)), 0u);
    EXPECT_EQ(rig.byte(rig.gfx(0, 26)), 1);   // enabled for activity: the mask's bits
    EXPECT_EQ(rig.byte(rig.gfx(1, 26)), 0);
    EXPECT_EQ(rig.byte(rig.gfx(2, 26)), 1);
    EXPECT_EQ(rig.byte(rig.gfx(3, 27)), 1);   // enabled for throttle
    EXPECT_EQ(rig.byte(rig.gfx(0, 28)), 0);   // up hysteresis of the profile
    EXPECT_EQ(rig.byte(rig.gfx(0, 29)), 9);   // down hysteresis overridden
    // Deep sleep: 30000 >> 3 >= 2500; levels above 1 get none.
    EXPECT_EQ(rig.byte(rig.gfx(0, 5)), 3);
    EXPECT_EQ(rig.byte(rig.gfx(1, 5)), 4);
    EXPECT_EQ(rig.byte(rig.gfx(2, 5)), 0);
    // The setting, big-endian: the BIOS's words.
    EXPECT_EQ(rig.be32(rig.gfx(3, 32)), 60000u);
    EXPECT_EQ(rig.be16(rig.gfx(3, 36)), 0xC0);
    EXPECT_EQ(rig.be16(rig.gfx(3, 38)), 0x1234);
    EXPECT_EQ(rig.be16(rig.gfx(3, 40)), 0xAF);
    EXPECT_EQ(rig.byte(rig.gfx(3, 42)), 5);
    EXPECT_EQ(rig.byte(rig.gfx(3, 43)), 1);
    EXPECT_EQ(rig.be16(rig.gfx(3, 44)), 0x400);
    EXPECT_EQ(rig.be16(rig.gfx(3, 46)), 0x11);
    EXPECT_EQ(rig.be16(rig.gfx(3, 48)), 0xFFFF);
    EXPECT_EQ(rig.be16(rig.gfx(3, 50)), 0xBF);
    EXPECT_EQ(rig.be16(rig.gfx(3, 52)), 0x5678);
    EXPECT_EQ(rig.be16(rig.gfx(3, 54)), 0x22);
    // Levels past the count stay empty.
    EXPECT_EQ(rig.be32(rig.gfx(4, 0)), 0u);
    EXPECT_EQ(rig.be32(rig.gfx(4, 32)), 0u);
    // Under overdrive the ODN table gives the voltage.
    rig.h.od_enabled = true;
    rig.d->odn_table.vdd_dep_on_sclk.count = 1;
    rig.d->odn_table.vdd_dep_on_sclk.entries[0] = {.clk = 70000, .vddc = 1100, .vddci = 900};
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.be32(rig.gfx(0, 0)), 1100u * 4 | 900u * 4 << 15 | 1u << 30);
    // An ODN count past its room reads only the room.
    rig.d->odn_table.vdd_dep_on_sclk.count = 1000;
    EXPECT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
  });
}

TEST(DeduzuvLevels, graphics_levels_pcie_levels_from_the_enable_mask) {
  struct Case {
    u32 mask;
    u8 l0, l1, l2;
  } const cases[] = {{0b1011, 0, 1, 1}, {0, 0, 0, 0},      {0b1111, 0, 1, 3}, {0b1110, 1, 2, 3},
                     {0b1101, 0, 0, 0}, {0b0110, 1, 2, 2}, {0b1010, 1, 1, 1}, {0xFFFFFFFF, 0, 1, 31}};
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig;
      ready(rig);
      rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000});
      rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = c.mask;
      ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
      EXPECT_EQ(rig.byte(rig.gfx(0, 4)), c.l0) << c.mask;
      EXPECT_EQ(rig.byte(rig.gfx(1, 4)), c.l1) << c.mask;
      EXPECT_EQ(rig.byte(rig.gfx(2, 4)), c.l2) << c.mask;
      EXPECT_EQ(rig.byte(rig.gfx(3, 4)), 0) << c.mask;   // past the level count
    });
  }
}

TEST(DeduzuvLevels, graphics_levels_pcie_levels_from_the_speed_table) {
  std::vector<std::string> lines = on_machine([&] {
    Dz rig;
    ready(rig);
    rig.pcie({{1, 16}});
    rig.levels(rig.d->dpm_table.sclk, {30000, 40000, 50000});
    rig.levels(rig.d->dpm_table.pcie_speed, {1, 2});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.byte(rig.gfx(0, 4)), 0);
    EXPECT_EQ(rig.byte(rig.gfx(1, 4)), 1);
    EXPECT_EQ(rig.byte(rig.gfx(2, 4)), 1);
    EXPECT_EQ(rig.byte(rig.gfx(3, 4)), 0);
    // Eight levels: none is written past the last.
    rig.levels(rig.d->dpm_table.sclk, {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.byte(rig.gfx(7, 4)), 1);
    EXPECT_EQ(rig.dz().memory_acpi_level.min_mvdd, 0u);   // where a ninth level's PCIe byte would land
    rig.d->dpm_table.pcie_speed.count = 0;
    rig.bench.writes.clear();
    EXPECT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), -22);
    EXPECT_FALSE(rig.wrote_ram(kGfx, kGfx + 448));
    // A missing dependency table fails the level.
    orv::kfree(rig.v1->vdd_dep_on_sclk);
    rig.v1->vdd_dep_on_sclk = nullptr;
    EXPECT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), -22);
  });
  EXPECT_EQ(count_lines(lines, "There must be 1 or more PCIE levels defined in PPTable."), 1);
  EXPECT_EQ(count_lines(lines, "can not find VDDC voltage value for VDDC engine clock dependency table"), 1);
}

TEST(DeduzuvLevels, spll_shutdown_sends_the_divider_when_level_zero_moves) {
  std::vector<std::string> lines = on_machine([&] {
    Dz rig;
    ready(rig);
    rig.set_cap(pk::phm_cap_spll_shutdown);
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.byte(rig.gfx(0, 43)), 0);   // level 0's spread spectrum off
    EXPECT_EQ(rig.byte(rig.gfx(1, 43)), 1);
    // The real clock (16) is below the level's: post divider 2 - 1.
    EXPECT_EQ(rig.bench.of(pk::smc_msg_set_gpu_pll_dfs_for_sclk), (std::vector<s7::Msg>{{0x300, 1}}));
    // Level 0 unchanged: no message.
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_set_gpu_pll_dfs_for_sclk).size(), 1u);
    // A real clock at the level's clock keeps the divider.
    a::Image img;
    img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = pll_answer(0x03000000 | 20000);
    rig.bios(img);
    rig.levels(rig.d->dpm_table.sclk, {20000, 60000});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_set_gpu_pll_dfs_for_sclk).back(), (s7::Msg{0x300, 3}));
    // A post divider of 0 under a lower real clock stays 0.
    img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = pll_answer(16);
    rig.bios(img);
    rig.levels(rig.d->dpm_table.sclk, {25000, 60000});
    ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_EQ(rig.bench.of(pk::smc_msg_set_gpu_pll_dfs_for_sclk).back(), (s7::Msg{0x300, 0}));
  });
  EXPECT_EQ(count_lines(lines, "can not find divide id for sclk"), 0);
  lines = on_machine([&] {
    // Without the BIOS the setting is computed but the divider is not found.
    Dz rig;
    ready(rig);
    orv::zeduve_atom_destroy(rig.adev->mode_info.atom_context);
    rig.adev->mode_info.atom_context = nullptr;
    rig.set_cap(pk::phm_cap_spll_shutdown);
    EXPECT_NE(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_set_gpu_pll_dfs_for_sclk));
  });
  EXPECT_EQ(count_lines(lines, "can not find divide id for sclk"), 1);
}

TEST(DeduzuvLevels, shared_rail_and_range_table_from_the_bios) {
  struct Case {
    uint16_t device;
    uint8_t rev;
    u8 rail;
  } const cases[] = {{0x67DF, 0xE1, 7}, {0x67DF, 0xF7, 7}, {0x67DF, 0xE2, 0}, {0x6FDF, 0xFF, 7},
                     {0x6FDF, 0xE1, 0}, {0x67EF, 0xE0, 0}};
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig;
      ready(rig);
      rig.board(c.device, c.rev);
      a::DataTable smu(1, 1, 12 + 2 * 12);
      smu.u8(4, 2).u8(6, 7);
      smu.u8(12, 2).u8(13, 3).u16(14, 0x1234).u16(16, 0x2345).u16(18, 0x3456);
      smu.u8(24, 1).u8(25, 2).u16(26, 11).u16(28, 22).u16(30, 33);
      a::Image img;
      img.data_tables[pk::ATOMCTRL_SMU_INFO] = smu.build();
      rig.bios(img);
      ASSERT_EQ(pk::deduzuv10_populate_all_graphic_levels(rig.hw()), 0);
      EXPECT_EQ(rig.dz().shared_rail, c.rail) << c.device << " " << int(c.rev);
      const u32 r0 = 0x6E4;
      EXPECT_EQ(rig.cbyte(r0), 2);
      EXPECT_EQ(rig.cbyte(r0 + 1), 3);
      EXPECT_EQ(rig.cbe16(r0 + 2), 0x1234);
      EXPECT_EQ(rig.cbe16(r0 + 4), 0x2345);
      EXPECT_EQ(rig.cbe16(r0 + 6), 0x3456);
      EXPECT_EQ(rig.cbe16(r0 + 8 + 6), 33);
      EXPECT_EQ(rig.cbe16(r0 + 16 + 2), 0);   // ranges the BIOS does not list
      EXPECT_EQ(rig.z->range_sclk[0].upper, 0u);   // frequencies only for the defaults
    });
  }
}

TEST(DeduzuvLevels, memory_level_content_and_stutter) {
  struct Case {
    u32 clock, displays, pipe;
    u8 stutter;
  } const cases[] = {{40000, 1, 1, 1}, {40001, 1, 1, 0}, {40000, 2, 1, 1}, {40000, 0, 1, 0},
                     {40000, 3, 1, 0}, {40000, 1, 0, 0}, {15000, 2, 3, 1}};
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig;
      ready(rig);
      rig.mclk({{100000, 0, 950, 850, 1500}});
      rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
      rig.levels(rig.d->dpm_table.mclk, {c.clock, 90000});
      rig.adev->pm.pm_display_cfg.num_display = c.displays;
      rig.adev->pm.pm_display_cfg.vrefresh = 75;
      rig.bench.plain[0x1B35] = c.pipe;
      rig.d->dpm_table.mclk.levels[1].enabled = false;
      ASSERT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), 0);
      EXPECT_EQ(rig.byte(rig.mem(0, 12)), c.stutter) << c.clock << " " << c.displays << " " << c.pipe;
      EXPECT_EQ(rig.d->display_timing.num_existing_displays, c.displays);
      EXPECT_EQ(rig.d->display_timing.vrefresh, 75u);
      EXPECT_EQ(rig.be32(rig.mem(0, 0)), 950u * 4 | 850u * 4 << 15 | 1u << 30);
      EXPECT_EQ(rig.be32(rig.mem(0, 4)), 1500u * 4);
      EXPECT_EQ(rig.be32(rig.mem(0, 8)), c.clock);
      EXPECT_EQ(rig.byte(rig.mem(0, 13)), 1);   // enabled for throttle
      EXPECT_EQ(rig.byte(rig.mem(0, 14)), 1);   // enabled by the mask
      EXPECT_EQ(rig.byte(rig.mem(1, 14)), 0);
      EXPECT_EQ(rig.byte(rig.mem(0, 17)), 5);   // profile hysteresis
      EXPECT_EQ(rig.be16(rig.mem(0, 20)), 20);  // profile activity
      EXPECT_EQ(rig.byte(rig.mem(0, 22)), 0);   // watermark only on the last level
      EXPECT_EQ(rig.byte(rig.mem(1, 22)), 1);
      EXPECT_EQ(rig.dz().memory_dpm_level_count, 2);
      EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0b01u);
    });
  }
}

TEST(DeduzuvLevels, memory_level_failures_and_bounds) {
  std::vector<std::string> lines = on_machine([&] {
    Dz rig;
    ready(rig);
    // Without a dependency table a level's voltage words are those of a
    // fresh table, also when the copy still holds an earlier build's words.
    rig.levels(rig.d->dpm_table.mclk, {10000});
    orv::kfree(rig.v1->vdd_dep_on_mclk);
    rig.v1->vdd_dep_on_mclk = nullptr;
    rig.dz().memory_level[0].min_voltage = 0x12345678;
    rig.dz().memory_level[0].min_mvdd = 0x9ABC;
    for (int build = 0; build < 2; ++build) {
      ASSERT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), 0);
      EXPECT_EQ(rig.be32(rig.mem(0, 0)), 0u) << build;
      EXPECT_EQ(rig.be32(rig.mem(0, 4)), 0u) << build;
    }
    // More levels than the SMC holds: four are built and counted.
    rig.levels(rig.d->dpm_table.mclk, {10000, 11000, 12000, 13000, 14000, 15000});
    ASSERT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), 0);
    EXPECT_EQ(rig.dz().memory_dpm_level_count, 4);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0xFu) << "no bit past the fourth level";
    EXPECT_EQ(rig.byte(rig.mem(3, 22)), 1);
    EXPECT_EQ(rig.be32(rig.mem(3, 8)), 13000u);
    // Nothing past the fourth level, in the copy or in SMC RAM.
    EXPECT_EQ(rig.dz().link_level[0].up_threshold, 0u);
    EXPECT_FALSE(rig.wrote_ram(kLink, kLink + 16));
    // A zero clock fails before anything is uploaded.
    rig.levels(rig.d->dpm_table.mclk, {15000, 0});
    rig.bench.writes.clear();
    EXPECT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), -22);
    EXPECT_FALSE(rig.wrote_ram(kMem, kMem + 96));
    // A dependency table without records fails the level; the last level
    // still gets its watermark.
    rig.levels(rig.d->dpm_table.mclk, {15000});
    rig.dz().memory_level[0].display_watermark = 0;
    rig.h.od_enabled = true;
    rig.d->odn_table.vdd_dep_on_mclk.count = 0;
    EXPECT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), -22);
    EXPECT_EQ(rig.dz().memory_level[0].display_watermark, 1);
    // Without MCLK levels only the count, mask and copy happen.
    rig.d->dpm_table.mclk.count = 0;
    EXPECT_EQ(pk::deduzuv10_populate_all_memory_levels(rig.hw()), 0);
    EXPECT_EQ(rig.dz().memory_dpm_level_count, 0);
  });
  EXPECT_EQ(count_lines(lines, "can not populate memory level as memory clock is zero"), 1);
  EXPECT_EQ(count_lines(lines, "can not find MinVddc voltage value from memory VDDC voltage dependency table"), 1);
}

}  // namespace dz_levels_test
