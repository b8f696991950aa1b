// The voltage helpers of the version-1.0 tables that the SMU 7 back end
// added to the shared powerkit routines.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_helpers_test {

using namespace s7;

TEST(Smu7Helpers, svi2_tables_from_dependency_and_lookup_tables) {
  std::vector<std::string> lines = on_machine([&] {
    auto* dep = Rig::dep({{15000, 0, 0, 900, 1350}, {30000, 0, 0, 900, 1350}, {60000, 0, 0, 950, 1500}});
    pk::atomctrl_voltage_table t{};
    EXPECT_EQ(pk::phm_get_svi2_mvdd_voltage_table(&t, dep), 0);
    // The three rows hold 1350, 1350 and 1500, so the repeated value is dropped and two entries
    // remain; the 900, 900 and 950 of the other rail shrink the same way.
    ASSERT_EQ(t.count, 2u);
    EXPECT_EQ(t.entries[0].value, 1350);
    EXPECT_EQ(t.entries[1].value, 1500);
    EXPECT_EQ(pk::phm_get_svi2_vddci_voltage_table(&t, dep), 0);
    ASSERT_EQ(t.count, 2u);
    EXPECT_EQ(t.entries[1].value, 950);
    EXPECT_EQ(pk::phm_get_svi2_vddci_voltage_table(nullptr, dep), -22);
    EXPECT_EQ(pk::phm_get_svi2_mvdd_voltage_table(&t, nullptr), -22);
    auto* l = Rig::lookup({900, 900, 1000});
    EXPECT_EQ(pk::phm_get_svi2_vdd_voltage_table(&t, l), 0);
    EXPECT_EQ(t.count, 3u);   // the lookup form is not trimmed
    // The result is the first entry at or above the asked voltage: 950 lands on 1000 at index 2,
    // 900 on the first of its two equal entries, and 2000, above them all, on the last index.
    EXPECT_EQ(pk::phm_get_voltage_index(l, 950), 2);
    EXPECT_EQ(pk::phm_get_voltage_index(l, 900), 0);
    EXPECT_EQ(pk::phm_get_voltage_index(l, 2000), 2);
    auto* e = Rig::lookup({});
    EXPECT_EQ(pk::phm_get_svi2_vdd_voltage_table(&t, e), -22);
    EXPECT_EQ(pk::phm_get_voltage_index(e, 900), 0);
    orv::kfree(dep);
    orv::kfree(l);
    orv::kfree(e);
  });
  EXPECT_EQ(count_lines(lines, "Voltage Dependency Table empty."), 1);
  EXPECT_EQ(count_lines(lines, "vol_table empty."), 1);
  EXPECT_EQ(count_lines(lines, "Voltage Lookup Table empty."), 1);
  // The count goes by substring, so the "Voltage Lookup Table empty." line counted above is one of
  // these two.
  EXPECT_EQ(count_lines(lines, "Lookup Table empty."), 2);
}

TEST(Smu7Helpers, engine_clock_of_a_virtual_voltage) {
  on_machine([&] {
    Rig rig;
    rig.vddc_lookup({900, 0xFF02, 0xFF01});
    rig.sclk({{30000, 0}, {40000, 9}, {50000, 2}, {60000, 1}});
    u32 sclk = 0;
    // The id 0xFF01 sits at lookup index 2. The clock records are walked in order: index 0 is
    // another voltage, index 9 lies past the three entries, and index 2 at 50000 matches.
    EXPECT_EQ(pk::phm_get_sclk_for_voltage_evv(rig.hw(), rig.v1->vddc_lookup_table, 0xFF01, &sclk), 0);
    EXPECT_EQ(sclk, 50000u);   // the first record, index 9 naming nothing
    EXPECT_EQ(pk::phm_get_sclk_for_voltage_evv(rig.hw(), rig.v1->vddc_lookup_table, 0xFF03, &sclk), -22);
    auto* e = Rig::lookup({});
    EXPECT_EQ(pk::phm_get_sclk_for_voltage_evv(rig.hw(), e, 0xFF01, &sclk), -22);
    orv::kfree(e);
  });
}

TEST(Smu7Helpers, dependency_copy_keeps_the_capacity) {
  on_machine([&] {
    std::vector<DepRow> rows;
    for (u32 i = 0; i < 10; i++) rows.push_back({1000 * (i + 1), uint8_t(i), uint16_t(800 + i)});
    auto* src = Rig::dep(rows);
    pk::smu7_odn_table o{};
    // The destination sits inside o, next to vdd_dep_on_mclk, so the third argument has to stop
    // the copy: the last two of the ten rows are dropped and the last one kept is 8000 with 800 +
    // 7 = 807.
    auto* dst = reinterpret_cast<pk::phm_ppt_v1_clock_voltage_table*>(&o.vdd_dep_on_sclk);
    EXPECT_EQ(pk::smu_get_voltage_dependency_table_ppt_v1(src, dst, 8), 0);
    EXPECT_EQ(o.vdd_dep_on_sclk.count, 8u);
    EXPECT_EQ(o.vdd_dep_on_sclk.entries[7].clk, 8000u);
    EXPECT_EQ(o.vdd_dep_on_sclk.entries[7].vddc, 807);
    EXPECT_EQ(o.vdd_dep_on_mclk.count, 0u);   // the next table is untouched
    EXPECT_EQ(pk::smu_get_voltage_dependency_table_ppt_v1(nullptr, dst, 8), -22);
    orv::kfree(src);
  });
}

}  // namespace s7_helpers_test
