// The SMU 7 back end's voltage tables, default DPM tables, PCIe helpers
// and starting overdrive tables.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_tables_test {

using namespace s7;

TEST(Smu7Tables, pcie_generation_support) {
  struct Case {
    u32 cap, req;
    uint16_t want;
  } cases[] = {
      {0x2, 0, 1},       {0x4, 0, 2},       {0x1, 2, 0},       {0x70007, 2, 2}, {0x30003, 2, 1},
      {0x30003, 1, 1},   {0x70007, 0, 0},   {0x10001, 2, 0},   {0x40000, 1, 0}, {0x60000, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pk::smu7_get_pcie_gen_support(c.cap, c.req), c.want) << std::hex << c.cap;
}

TEST(Smu7Tables, pcie_lane_support) {
  struct Case {
    u32 mask, req;
    uint16_t want;
  } cases[] = {
      {0x200000, 4, 16}, {0x10000, 16, 1}, {0x30000, 16, 2}, {0x3F0000, 8, 8},  {0x3F0000, 3, 3},
      {0x230000, 8, 2},  {0x2C0000, 2, 4}, {0x0, 8, 8},      {0x400000 | 0x200000, 12, 16},
  };
  std::vector<std::string> lines = on_machine([&] {
    for (const Case& c : cases) EXPECT_EQ(pk::smu7_get_pcie_lane_support(c.mask, c.req), c.want) << std::hex << c.mask;
  });
  EXPECT_EQ(count_lines(lines, "No valid PCIE lane width reported"), 1);
}

TEST(Smu7Tables, version1_levels_one_per_run_of_clocks) {
  on_machine([&] {
    Rig rig;
    rig.sclk({{30000, 0}, {30000, 0}, {50000, 0}, {50000, 0}, {30000, 0}, {80000, 0}});
    rig.mclk({{15000, 0}, {100000, 0}});
    rig.d->use_pcie_performance_levels = true;
    EXPECT_EQ(pk::smu7_setup_default_dpm_tables(rig.hw()), 0);
    const auto& s = rig.d->dpm_table.sclk;
    ASSERT_EQ(s.count, 4u);
    const u32 want[] = {30000, 50000, 30000, 80000};
    for (u32 i = 0; i < 4; i++) {
      EXPECT_EQ(s.levels[i].value, want[i]);
      EXPECT_EQ(s.levels[i].enabled, i == 0);
    }
    EXPECT_EQ(rig.d->dpm_table.mclk.count, 2u);
    EXPECT_EQ(rig.h.od_engine_clock_limit, 80000u);
    EXPECT_EQ(rig.h.od_memory_clock_limit, 100000u);
    // The defaults are a copy.
    EXPECT_EQ(rig.d->default_dpm_table.sclk.levels[3].value, 80000u);
    // A limit the BIOS set is kept.
    rig.h.od_engine_clock_limit = 90000;
    pk::smu7_setup_default_dpm_tables(rig.hw());
    EXPECT_EQ(rig.h.od_engine_clock_limit, 90000u);
  });
}

TEST(Smu7Tables, version0_levels_cap_and_voltages) {
  on_machine([&] {
    Rig rig(orv::CHIP_VURURI);
    rig.h.pp_table_version = 0;
    rig.d->sclk_cap = 60000;
    rig.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 900}, {70000, 1000}, {80000, 1100}});
    rig.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 950}, {120000, 1050}});
    rig.h.mvdd_dependency_on_mclk = Rig::dep0({{15000, 1350}, {120000, 1500}});
    rig.d->use_pcie_power_saving_levels = true;
    pk::smu7_setup_default_dpm_tables(rig.hw());
    const auto& s = rig.d->dpm_table.sclk;
    ASSERT_EQ(s.count, 2u);   // 70000 and 80000 both capped to one level
    EXPECT_EQ(s.levels[1].value, 60000u);
    const auto& v = rig.d->dpm_table.vddc;
    ASSERT_EQ(v.count, 3u);
    EXPECT_EQ(v.levels[0].value, 950u);
    EXPECT_EQ(v.levels[2].value, 0u);   // no MCLK record of that index
    EXPECT_TRUE(v.levels[2].enabled);
    EXPECT_EQ(rig.d->dpm_table.mvdd.count, 2u);
    EXPECT_EQ(rig.d->dpm_table.mvdd.levels[1].value, 1500u);
    EXPECT_EQ(rig.d->dpm_table.vddci.count, 16u < 8u ? 16u : 8u);   // reset only: no table
  });
}

TEST(Smu7Tables, missing_tables_warn_and_still_copy) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    rig.tables();
    EXPECT_EQ(pk::smu7_setup_default_dpm_tables(rig.hw()), 0);
    EXPECT_EQ(rig.d->default_dpm_table.sclk.count, 8u);
    EXPECT_FALSE(rig.d->default_dpm_table.sclk.levels[0].enabled);
  });
  EXPECT_EQ(count_lines(lines, "SCLK dependency table is missing."), 1);
  EXPECT_EQ(count_lines(lines, "No pcie performance levels!"), 1);
}

TEST(Smu7Tables, pcie_table_from_the_vezerivir_table) {
  on_machine([&] {
    Rig rig;
    rig.sclk({{30000, 0}});
    rig.mclk({{15000, 0}});
    rig.d->use_pcie_performance_levels = true;
    rig.d->pcie_gen_cap = 0x70007;
    rig.d->pcie_lane_cap = 0x3F0000;
    rig.pcie({{0, 16}, {1, 8}, {2, 16}});
    pk::smu7_setup_default_pcie_table(rig.hw());
    const auto& p = rig.d->dpm_table.pcie_speed;
    ASSERT_EQ(p.count, 2u);   // record 0 is not used
    EXPECT_EQ(p.levels[0].value, 1u);
    EXPECT_EQ(p.levels[0].param, 8u);
    EXPECT_EQ(p.levels[1].value, 2u);
    EXPECT_TRUE(rig.bench.called("update_smc_table 2"));
    // The boot level after the counted ones: lowest generation, x16.
    EXPECT_EQ(p.levels[2].value, 0u);
    EXPECT_EQ(p.levels[2].param, 16u);
    // A table of one record leaves only the boot level.
    rig.pcie({{2, 16}});
    pk::smu7_setup_default_pcie_table(rig.hw());
    EXPECT_EQ(p.count, 0u);
    EXPECT_TRUE(p.levels[0].enabled);
    EXPECT_EQ(p.levels[0].value, 0u);
    // With PCIe DPM off the boot level is the link's best.
    rig.d->pcie_dpm_disabled = 1;
    rig.adev->pm.pcie_gen_mask = 0x70007;
    rig.adev->pm.pcie_mlw_mask = 0x1F0000;
    pk::smu7_setup_default_pcie_table(rig.hw());
    EXPECT_EQ(p.levels[0].value, 2u);
    EXPECT_EQ(p.levels[0].param, 12u);
  });
}

TEST(Smu7Tables, pcie_default_levels_and_the_ci_boot_levels) {
  on_machine([&] {
    Rig rig(orv::CHIP_ZUVADIV);
    rig.h.pp_table_version = 0;
    rig.d->use_pcie_power_saving_levels = true;
    rig.d->pcie_gen_power_saving = {2, 0};
    rig.d->pcie_gen_cap = 0x70007;
    rig.d->pcie_lane_cap = 0x3F0000;
    rig.d->vbios_boot_state.pcie_lane_bootup_value = 8;
    pk::smu7_setup_default_pcie_table(rig.hw());
    const auto& p = rig.d->dpm_table.pcie_speed;
    ASSERT_EQ(p.count, 6u);
    // The performance ranges took the power-saving ones.
    EXPECT_EQ(rig.d->pcie_gen_performance.max, 2);
    // CI: every level and the boot level at the highest generation with the
    // boot lanes.
    for (u32 i = 0; i <= 6; i++) {
      EXPECT_EQ(p.levels[i].value, 2u) << i;
      EXPECT_EQ(p.levels[i].param, 8u) << i;
    }
  });
}

TEST(Smu7Tables, voltage_tables_and_trimming) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    std::vector<uint16_t> v;
    for (int i = 0; i < 16; i++) v.push_back(uint16_t(800 + 10 * i));
    rig.vddc_lookup(v);
    rig.mclk({{15000, 0, 0, 900}, {30000, 0, 0, 900}, {60000, 0, 0, 950}});
    rig.bench.mac[pk::smum_mac_max_vddc_levels] = 10;
    EXPECT_EQ(pk::smu7_construct_voltage_tables(rig.hw()), 0);
    const auto& t = rig.d->vddc_voltage_table;
    ASSERT_EQ(t.count, 10u);
    EXPECT_EQ(t.entries[0].value, 860);   // the highest ten, moved to the front
    EXPECT_EQ(t.entries[9].value, 950);
    EXPECT_EQ(rig.d->vddci_voltage_table.count, 2u);   // duplicates trimmed
    // A missing source table fails the construction.
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    orv::kfree(rig.v1->vdd_dep_on_mclk);
    rig.v1->vdd_dep_on_mclk = nullptr;
    EXPECT_EQ(pk::smu7_construct_voltage_tables(rig.hw()), -22);
  });
  EXPECT_EQ(count_lines(lines, "Too many voltage values for VDDC. Trimming to fit state table."), 1);
  EXPECT_EQ(count_lines(lines, "Failed to retrieve SVI2 MVDD table from dependency table."), 1);
}

TEST(Smu7Tables, version0_svi2_table) {
  on_machine([&] {
    pk::atomctrl_voltage_table t{};
    EXPECT_EQ(pk::phm_get_svi2_voltage_table_v0(&t, nullptr), -22);
    auto* dep = Rig::dep0({{1, 900}, {2, 950}});
    t.mask_low = 5;
    EXPECT_EQ(pk::phm_get_svi2_voltage_table_v0(&t, dep), 0);
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(t.mask_low, 0u);
    EXPECT_EQ(t.entries[1].value, 950);
    orv::kfree(dep);
  });
}

TEST(Smu7Tables, overdrive_starting_tables_and_the_update_check) {
  on_machine([&] {
    Rig rig;
    rig.h.od_enabled = true;
    rig.sclk({{30000, 0, 900}, {60000, 0, 1000}});
    rig.mclk({{15000, 0, 850}, {100000, 0, 950}});
    rig.d->use_pcie_performance_levels = true;
    pk::smu7_setup_default_dpm_tables(rig.hw());
    const auto& o = rig.d->odn_table;
    // No BIOS voltage range: the range is the SCLK records' own.
    EXPECT_EQ(o.min_vddc, 900u);
    EXPECT_EQ(o.max_vddc, 1000u);
    ASSERT_EQ(o.sclk_levels.num_levels, 2u);
    EXPECT_EQ(o.sclk_levels.entries[1].clock, 60000u);
    EXPECT_EQ(o.sclk_levels.entries[1].vddc, 1000u);
    EXPECT_EQ(o.mclk_levels.entries[0].vddc, 850u);
    EXPECT_EQ(o.vdd_dep_on_sclk.count, 2u);
    EXPECT_EQ(rig.d->need_update_dpm_table, 0u);
    // An overdrive clock differs: the SCLK bit.
    rig.d->odn_table.sclk_levels.entries[1].clock = 65000;
    pk::smu7_check_dpm_table_updated(rig.hw());
    EXPECT_EQ(rig.d->need_update_dpm_table, pk::DPMTABLE_OD_UPDATE_SCLK);
    // A memory voltage differs: VDDC and MCLK, and the SCLK bit stays.
    rig.d->odn_table.vdd_dep_on_mclk.entries[0].vddc = 900;
    pk::smu7_check_dpm_table_updated(rig.hw());
    EXPECT_EQ(rig.d->need_update_dpm_table, 0x13u);
    // A pending VDDC bit without a voltage change becomes both clock bits.
    rig.d->odn_table.vdd_dep_on_mclk.entries[0].vddc = 850;
    rig.d->odn_table.sclk_levels.entries[1].clock = 60000;
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_VDDC;
    pk::smu7_check_dpm_table_updated(rig.hw());
    EXPECT_EQ(rig.d->need_update_dpm_table, 0x3u);
    // A rebuild with a range already set checks instead of resetting.
    rig.d->need_update_dpm_table = 0;
    rig.d->odn_table.sclk_levels.entries[0].clock = 31000;
    pk::smu7_setup_default_dpm_tables(rig.hw());
    EXPECT_EQ(rig.d->need_update_dpm_table, pk::DPMTABLE_OD_UPDATE_SCLK);
    // Without version-1.0 tables both refuse.
    rig.h.pp_table_version = 0;
    EXPECT_EQ(pk::smu7_odn_initial_default_setting(rig.hw()), -22);
    EXPECT_EQ(pk::smu7_check_dpm_table_updated(rig.hw()), -22);
  });
}

}  // namespace s7_tables_test
