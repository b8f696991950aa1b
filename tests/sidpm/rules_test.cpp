// The pure parts of SI power management on a bare device record: the
// firmware name, the adjustment rules, the frequency ratio, the MC register
// entry, the activity thresholds, TDP limits, the leakage table and the fan
// table, each against a reference written from the rules themselves.
#include <cmath>

#include "tests/sidpm/si_fixture.h"

namespace {

using orv::si_performance_level;
using orv::si_ps;
using orv::zeduve_ps;
using sit::BareDevice;
using sit::on_machine;

TEST(SiSmcName, firmware_file_by_pci_id_and_revision) {
  struct Row {
    uint32_t chip;
    uint16_t device;
    uint8_t rev;
    const char* name;
  } const rows[] = {
      {orv::CHIP_VEZIZU, 0x6798, 0x00, "zeduve/vezizu_smc.bin"},
      {orv::CHIP_ROVAZAZI, 0x6811, 0x81, "zeduve/rovazazi_k_smc.bin"},
      {orv::CHIP_ROVAZAZI, 0x6811, 0x00, "zeduve/rovazazi_smc.bin"},
      {orv::CHIP_ROVAZAZI, 0x6818, 0x81, "zeduve/rovazazi_smc.bin"},
      {orv::CHIP_VODEZ, 0x6820, 0x83, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6821, 0x81, "zeduve/vodez_smc.bin"},
      {orv::CHIP_VODEZ, 0x682b, 0x87, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6610, 0x83, "zeduve/rizov_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6604, 0x83, "zeduve/rizov_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6665, 0xc3, "zeduve/ruvo_k_2_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6667, 0x83, "zeduve/dazevo_k_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6660, 0x00, "zeduve/dazevo_smc.bin"},
      // Every other pair that names a "_k" file, and a near miss of each.
      {orv::CHIP_ROVAZAZI, 0x6810, 0x81, "zeduve/rovazazi_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6820, 0x81, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6820, 0x87, "zeduve/vodez_smc.bin"},
      {orv::CHIP_VODEZ, 0x6821, 0x83, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6821, 0x87, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6823, 0x87, "zeduve/vodez_k_smc.bin"},
      {orv::CHIP_VODEZ, 0x6823, 0x83, "zeduve/vodez_smc.bin"},
      {orv::CHIP_VODEZ, 0x6822, 0x87, "zeduve/vodez_smc.bin"},
      {orv::CHIP_RIZOV, 0x6600, 0x81, "zeduve/rizov_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6604, 0x81, "zeduve/rizov_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6605, 0x81, "zeduve/rizov_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6610, 0x81, "zeduve/rizov_k_smc.bin"},
      {orv::CHIP_RIZOV, 0x6606, 0x81, "zeduve/rizov_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6660, 0x81, "zeduve/dazevo_k_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6663, 0x81, "zeduve/dazevo_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6660, 0x83, "zeduve/dazevo_k_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6663, 0x83, "zeduve/dazevo_k_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6665, 0x83, "zeduve/dazevo_k_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6664, 0x83, "zeduve/dazevo_smc.bin"},
      {orv::CHIP_DAZEVO, 0x6663, 0xc3, "zeduve/dazevo_smc.bin"},
  };
  on_machine([&] {
    for (const Row& r : rows) {
      BareDevice d(r.chip, r.device, r.rev);
      char buf[30];
      orv::si_smc_firmware_name(d.adev, buf, sizeof(buf));
      EXPECT_STREQ(buf, r.name) << std::hex << r.device << " rev " << int(r.rev);
    }
  });
}

// A state of the given levels, run through the adjustment rules.
struct RuleCase {
  const char* what;
  uint32_t chip = orv::CHIP_VEZIZU;
  uint16_t device = sit::kVezizu;
  uint8_t rev = 0;
  int crtcs = 0;
  uint32_t vclk = 0, dclk = 0;
  std::vector<si_performance_level> in, out;
  std::vector<uint16_t> vddc_table = {}, vddci_table = {};   // the voltage tables the delta rule searches
  // With VCE active: the VCE state of level 0, the VCE clock/voltage
  // dependency table and the BIOS's leakage voltages.
  bool vce = false;
  orv::dov_vce_state vce_state = {};
  std::vector<orv::zeduve_vce_clock_voltage_dependency_entry> vce_table = {};
  std::vector<uint16_t> leakage = {};
};

std::vector<si_performance_level> run_rules(const RuleCase& c) {
  std::vector<si_performance_level> out;
  on_machine([&] {
    BareDevice d(c.chip, c.device, c.rev);
    d.adev->pm.dpm.new_active_crtc_count = c.crtcs;
    for (uint16_t v : c.vddc_table) d.pi->vddc_voltage_table.entries[d.pi->vddc_voltage_table.count++].value = v;
    for (uint16_t v : c.vddci_table) d.pi->vddci_voltage_table.entries[d.pi->vddci_voltage_table.count++].value = v;
    std::vector<orv::zeduve_vce_clock_voltage_dependency_entry> vce_table = c.vce_table;
    d.adev->pm.dpm.dyn_state.vce_clock_voltage_dependency_table = {uint8_t(vce_table.size()), vce_table.data()};
    d.adev->pm.dpm.vce_states[0] = c.vce_state;
    for (uint16_t v : c.leakage) {
      orv::si_leakage_voltage& lv = d.pi->leakage_voltage;
      lv.entries[lv.count] = {v, uint16_t(0xFF01 + lv.count)};
      ++lv.count;
    }
    auto* ps = new si_ps{};
    zeduve_ps rps{};
    rps.ps_priv = ps;
    rps.vclk = c.vclk;
    rps.dclk = c.dclk;
    rps.vce_active = c.vce;
    ps->performance_level_count = uint16_t(c.in.size());
    for (size_t i = 0; i < c.in.size(); ++i) ps->performance_levels[i] = c.in[i];
    orv::si_apply_state_adjust_rules(d.adev, &rps);
    for (uint32_t i = 0; i < ps->performance_level_count; ++i) out.push_back(ps->performance_levels[i]);
    delete ps;
  });
  return out;
}

si_performance_level L(uint32_t sclk, uint32_t mclk, uint16_t vddc, uint16_t vddci) {
  return {sclk, mclk, vddc, vddci, 0, 0};
}

TEST(SiRules, adjustment_rule_table) {
  const RuleCase cases[] = {
      {"level 0 vddc lowered to the next level's", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 950, 0), L(80000, 70000, 900, 0)}, {L(30000, 20000, 900, 0), L(80000, 70000, 900, 0)}},
      {"two CRTCs: every level at the highest mclk and the base vddci", orv::CHIP_VEZIZU, sit::kVezizu, 0, 2, 0, 0,
       {L(30000, 20000, 900, 800), L(40000, 30000, 950, 850), L(50000, 40000, 1000, 900)},
       {L(30000, 40000, 900, 900), L(40000, 40000, 950, 900), L(50000, 40000, 1000, 900)}},
      {"UVD clocks: all levels equal", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 53300, 40000,
       {L(30000, 20000, 900, 800), L(50000, 40000, 1000, 900)},
       {L(50000, 40000, 1000, 900), L(50000, 40000, 1000, 900)}},
      {"ratio 6 raises sclk to 30000", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0, {L(20000, 120000, 900, 0)},
       {L(30000, 120000, 900, 0)}},
      {"ratio rounding up to exactly 4 stays", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0, {L(31000, 120000, 900, 0)},
       {L(31000, 120000, 900, 0)}},
      {"sclk far above mclk lowers mclk by the delta", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(60000, 20000, 900, 0)}, {L(60000, 45000, 900, 0)}},
      {"Dazevo 0x666f revision 0 caps at 80000/95000", orv::CHIP_DAZEVO, 0x666f, 0x00, 0, 0, 0,
       {L(100000, 110000, 900, 0)}, {L(80000, 95000, 900, 0)}},
      {"Dazevo 0x666f revision 1 is not capped", orv::CHIP_DAZEVO, 0x666f, 0x01, 0, 0, 0,
       {L(100000, 110000, 900, 0)}, {L(100000, 110000, 900, 0)}},
      {"Rizov revision 0x87 on 0x6611 caps sclk at 78000", orv::CHIP_RIZOV, 0x6611, 0x87, 0, 0, 0,
       {L(90000, 90000, 900, 0)}, {L(78000, 90000, 900, 0)}},
      {"vddci far below vddc with an empty VDDCI table stays", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 1200, 900)}, {L(30000, 20000, 1200, 900)}},
      {"levels rise monotonically", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 30000, 900, 800), L(20000, 20000, 950, 700)}, {L(30000, 30000, 900, 800), L(30000, 30000, 950, 800)}},
      {"vddc 300 above vddci: vddci to the first VDDCI value at or above vddc - 200", orv::CHIP_VEZIZU,
       sit::kVezizu, 0, 0, 0, 0, {L(30000, 20000, 1200, 900)}, {L(30000, 20000, 1200, 1000)}, {}, {950, 1000, 1050}},
      {"vddci 350 above vddc: vddc to the first VDDC value at or above vddci - 200", orv::CHIP_VEZIZU, sit::kVezizu,
       0, 0, 0, 0, {L(30000, 20000, 900, 1250)}, {L(30000, 20000, 1100, 1250)}, {1000, 1100, 1150}, {}},
      {"no VDDCI value high enough: its last one", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 1250, 800)}, {L(30000, 20000, 1250, 900)}, {}, {850, 900}},
      {"a delta of exactly 200 changes nothing", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 1100, 900)}, {L(30000, 20000, 1100, 900)}, {}, {950, 1000}},
      {"Rizov revision 0xc7 caps sclk at 75000", orv::CHIP_RIZOV, 0x6600, 0xC7, 0, 0, 0, {L(90000, 90000, 900, 0)},
       {L(75000, 90000, 900, 0)}},
      {"Rizov revision 0x80 caps sclk at 75000", orv::CHIP_RIZOV, 0x6600, 0x80, 0, 0, 0, {L(90000, 90000, 900, 0)},
       {L(75000, 90000, 900, 0)}},
      {"Rizov revision 0x81 caps sclk at 75000", orv::CHIP_RIZOV, 0x6600, 0x81, 0, 0, 0, {L(90000, 90000, 900, 0)},
       {L(75000, 90000, 900, 0)}},
      {"Rizov revision 0x83 caps sclk at 75000", orv::CHIP_RIZOV, 0x6600, 0x83, 0, 0, 0, {L(90000, 90000, 900, 0)},
       {L(75000, 90000, 900, 0)}},
      {"Rizov revision 0x87 on another device caps sclk at 75000", orv::CHIP_RIZOV, 0x6610, 0x87, 0, 0, 0,
       {L(90000, 90000, 900, 0)}, {L(75000, 90000, 900, 0)}},
      {"Rizov 0x6604 of another revision caps sclk at 75000", orv::CHIP_RIZOV, 0x6604, 0x00, 0, 0, 0,
       {L(90000, 90000, 900, 0)}, {L(75000, 90000, 900, 0)}},
      {"Rizov 0x6600 of another revision is not capped", orv::CHIP_RIZOV, 0x6600, 0x00, 0, 0, 0,
       {L(90000, 90000, 900, 0)}, {L(90000, 90000, 900, 0)}},
      // VCE: the first dependency entry whose encode clocks both cover the
      // state's gives the lowest vddc (the first entry covers ecclk only).
      {"VCE raises vddc to the first entry covering both clocks", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0), L(50000, 40000, 1000, 0)}, {L(30000, 20000, 1050, 0), L(50000, 40000, 1050, 0)},
       {}, {}, true, {20000, 20000, 0, 0}, {{30000, 10000, 950}, {30000, 30000, 1050}, {60000, 60000, 1150}}},
      {"VCE clocks above every entry take the last entry's vddc", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0)}, {L(30000, 20000, 1150, 0)}, {}, {}, true, {70000, 20000, 0, 0},
       {{30000, 10000, 950}, {60000, 60000, 1150}}},
      {"VCE vddc is capped at the highest leakage voltage", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0)}, {L(30000, 20000, 1020, 0)}, {}, {}, true, {20000, 20000, 0, 0},
       {{30000, 30000, 1050}}, {1020, 1000}},
      {"VCE vddc below every leakage voltage is kept", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0)}, {L(30000, 20000, 1050, 0)}, {}, {}, true, {20000, 20000, 0, 0},
       {{30000, 30000, 1050}}, {1100, 1000}},
      {"VCE state clocks raise level 0", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0), L(50000, 40000, 1000, 0)}, {L(40000, 30000, 900, 0), L(50000, 40000, 1000, 0)},
       {}, {}, true, {20000, 20000, 40000, 30000}},
      {"an inactive VCE state changes nothing", orv::CHIP_VEZIZU, sit::kVezizu, 0, 0, 0, 0,
       {L(30000, 20000, 900, 0)}, {L(30000, 20000, 900, 0)}, {}, {}, false, {20000, 20000, 40000, 30000},
       {{30000, 30000, 1050}}},
  };
  for (const RuleCase& c : cases) {
    const auto got = run_rules(c);
    ASSERT_EQ(got.size(), c.out.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].sclk, c.out[i].sclk) << c.what << " level " << i;
      EXPECT_EQ(got[i].mclk, c.out[i].mclk) << c.what << " level " << i;
      EXPECT_EQ(got[i].vddc, c.out[i].vddc) << c.what << " level " << i;
      EXPECT_EQ(got[i].vddci, c.out[i].vddci) << c.what << " level " << i;
    }
  }
}

TEST(SiRules, dc_compatible_follows_the_dc_voltage_limit) {
  on_machine([&] {
    BareDevice d;
    d.adev->pm.dpm.dyn_state.max_clock_voltage_on_dc.vddc = 1000;
    si_ps ps{};
    zeduve_ps rps{};
    rps.ps_priv = &ps;
    ps.performance_level_count = 1;
    ps.performance_levels[0] = L(30000, 20000, 1000, 0);
    orv::si_apply_state_adjust_rules(d.adev, &rps);
    EXPECT_TRUE(ps.dc_compatible);
    // On AC power the DC limit does not cap the level, which then exceeds it.
    ps.performance_levels[0] = L(30000, 20000, 1200, 0);
    d.adev->pm.dpm.dyn_state.max_clock_voltage_on_dc.vddc = 1100;
    d.adev->pm.ac_power = true;
    orv::si_apply_state_adjust_rules(d.adev, &rps);
    EXPECT_FALSE(ps.dc_compatible);
  });
}

// Two states are equal when they have the same levels (engine and memory
// clocks, PCIe generation and both voltages; the flags do not count) and
// the same UVD and VCE clocks.
TEST(SiRules, check_state_equal_compares_levels_and_video_clocks) {
  struct Change {
    const char* what;
    void (*apply)(zeduve_ps*, si_ps*);
    bool equal;
  };
  const Change changes[] = {
      {"identical", [](zeduve_ps*, si_ps*) {}, true},
      {"flags differ", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].flags = 7; }, true},
      {"one level fewer", [](zeduve_ps*, si_ps* p) { p->performance_level_count = 1; }, false},
      {"mclk", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].mclk++; }, false},
      {"sclk", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].sclk++; }, false},
      {"pcie gen", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].pcie_gen++; }, false},
      {"vddc", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].vddc++; }, false},
      {"vddci", [](zeduve_ps*, si_ps* p) { p->performance_levels[1].vddci++; }, false},
      {"vclk", [](zeduve_ps* r, si_ps*) { r->vclk++; }, false},
      {"dclk", [](zeduve_ps* r, si_ps*) { r->dclk++; }, false},
      {"evclk", [](zeduve_ps* r, si_ps*) { r->evclk++; }, false},
      {"ecclk", [](zeduve_ps* r, si_ps*) { r->ecclk++; }, false},
  };
  on_machine([&] {
    BareDevice d;
    for (const Change& c : changes) {
      si_ps a{}, b{};
      a.performance_level_count = 2;
      a.performance_levels[0] = L(30000, 20000, 900, 800);
      a.performance_levels[1] = L(60000, 50000, 1000, 900);
      b = a;
      zeduve_ps ra{}, rb{};
      ra.vclk = rb.vclk = 100;
      ra.dclk = rb.dclk = 200;
      ra.ps_priv = &a;
      rb.ps_priv = &b;
      c.apply(&rb, &b);
      bool equal = !c.equal;
      EXPECT_EQ(orv::si_dpm_funcs.check_state_equal(d.adev, &ra, &rb, &equal), 0) << c.what;
      EXPECT_EQ(equal, c.equal) << c.what;
    }
    // A current state without its levels is never equal; a missing
    // argument is refused.
    si_ps b{};
    zeduve_ps ra{}, rb{};
    rb.ps_priv = &b;
    bool equal = true;
    EXPECT_EQ(orv::si_dpm_funcs.check_state_equal(d.adev, &ra, &rb, &equal), 0);
    EXPECT_FALSE(equal);
    EXPECT_EQ(orv::si_dpm_funcs.check_state_equal(d.adev, &ra, nullptr, &equal), -22);
  });
}

TEST(SiRules, memory_other_than_gddr5_never_reports_the_vblank_too_short) {
  on_machine([&] {
    // GDDR3 and DDR3 (the memory-type indexes of the "RAM width" line).
    for (const uint32_t type : {3u, 7u}) {
      BareDevice d;
      d.adev->gmc.vram_type = type;
      EXPECT_FALSE(orv::si_dpm_funcs.vblank_too_short(d.adev)) << orv::zeduve_vram_type_names[type];
    }
  });
}

TEST(SiRules, forcing_an_unknown_level_records_it_and_sends_nothing) {
  on_machine([&] {
    BareDevice d;   // no registers: a message would fault
    EXPECT_EQ(orv::si_dpm_funcs.force_performance_level(d.adev, 0x10), 0);
    EXPECT_EQ(d.adev->pm.dpm.forced_level, 0x10u);
  });
}

TEST(SiTables, frequency_ratio_of_the_memory_clock) {
  struct Row {
    uint32_t vram, mclk;
    bool strobe;
    uint8_t ratio;
  } const rows[] = {
      {5, 40000, true, 0x10 | 12}, {5, 12000, true, 0x10}, {5, 50000, true, 0x1f}, {5, 64999, false, 0},
      {5, 70000, false, 2},        {5, 140000, false, 15}, {3, 80000, false, 15},  {3, 9999, false, 0},
      {3, 10000, false, 1},        {3, 40000, true, 0x10 | 7},
  };
  on_machine([&] {
    BareDevice d;
    for (const Row& r : rows) {
      d.adev->gmc.vram_type = r.vram;
      EXPECT_EQ(orv::si_get_mclk_frequency_ratio(d.adev, r.mclk, r.strobe), r.ratio)
          << "type " << r.vram << " mclk " << r.mclk;
    }
  });
}

// The standard VDDC of a level: the CAC leakage table's voltage at the
// VDDC table index, or, with the new-CAC-voltage platform cap, at the
// VDDC-on-SCLK entry matching the voltage (else the first at or above it).
TEST(SiTables, standard_voltage_from_the_cac_leakage_table) {
  struct Row {
    const char* what;
    bool new_cac;
    std::vector<uint16_t> leakage, on_sclk;
    uint32_t index;
    uint16_t vddc, want;
  } const rows[] = {
      {"the VDDC table index", false, {901, 1001, 1101, 1201}, {900, 1000}, 2, 1000, 1101},
      {"an index past the table takes its last entry", false, {901, 1001, 1101}, {}, 5, 1150, 1101},
      {"no leakage table: the voltage itself", false, {}, {900, 1000}, 1, 1000, 1000},
      {"new CAC: the matching VDDC-on-SCLK entry", true, {901, 1001, 1101, 1201}, {900, 1000, 1100}, 0, 1000, 1001},
      {"new CAC: an exact match before a higher entry", true, {901, 1001, 1101}, {1100, 1000, 1200}, 0, 1000, 1001},
      {"new CAC: else the first entry at or above", true, {901, 1001, 1101, 1201}, {900, 1000, 1100}, 0, 950, 1001},
      {"new CAC: above every entry, the voltage itself", true, {901, 1001, 1101}, {900, 1000}, 1, 1050, 1050},
      {"new CAC: an entry past the leakage table takes its last", true, {901, 1001}, {900, 1000, 1100}, 0, 1100,
       1001},
      {"new CAC without a VDDC-on-SCLK table: the voltage itself", true, {901, 1001}, {}, 1, 1000, 1000},
  };
  on_machine([&] {
    for (const Row& r : rows) {
      BareDevice d;
      std::vector<orv::zeduve_cac_leakage_entry> leak;
      for (uint16_t v : r.leakage) leak.push_back({v, 0, 0, 0, 0});
      std::vector<orv::zeduve_clock_voltage_dependency_entry> sclk;
      for (uint16_t v : r.on_sclk) sclk.push_back({uint32_t(30000 + 10 * v), v});
      auto& dyn = d.adev->pm.dpm.dyn_state;
      dyn.cac_leakage_table = {uint32_t(leak.size()), leak.empty() ? nullptr : leak.data()};
      dyn.vddc_dependency_on_sclk = {uint32_t(sclk.size()), sclk.empty() ? nullptr : sclk.data()};
      d.adev->pm.dpm.platform_caps = r.new_cac ? 0x40000 : 0;
      EXPECT_EQ(orv::si_get_std_voltage_value(d.adev, r.index, r.vddc), r.want) << r.what;
    }
  });
}

TEST(SiTables, mc_register_entry_by_memory_clock) {
  on_machine([&] {
    BareDevice d;
    orv::si_mc_reg_table& t = d.pi->mc_reg_table;
    t.last = 3;
    t.num_entries = 2;
    t.valid_flag = 0x5;   // registers 0 and 2 vary
    t.mc_reg_table_entry[0] = {50000, {0x10, 0x20, 0x30}};
    t.mc_reg_table_entry[1] = {100000, {0x11, 0x20, 0x31}};
    uint8_t set[64];
    const struct {
      uint32_t mclk, r0, r2;
    } rows[] = {{40000, 0x10, 0x30}, {50000, 0x10, 0x30}, {90000, 0x11, 0x31}, {120000, 0x11, 0x31}};
    for (const auto& r : rows) {
      si_performance_level pl = L(30000, r.mclk, 900, 0);
      orv::si_convert_mc_reg_table_entry_to_smc(d.adev, &pl, set);
      const sit::Sram s{set};
      EXPECT_EQ(s.d(0), r.r0) << r.mclk;
      EXPECT_EQ(s.d(4), r.r2) << r.mclk;
      EXPECT_EQ(s.d(8), 0u) << r.mclk;
    }
  });
}

// The activity thresholds as the rule states them, in plain integers.
struct AtRef {
  uint32_t up, down;
};
std::vector<AtRef> at_reference(const std::vector<uint32_t>& sclk, uint32_t bsp, uint32_t pbsp) {
  std::vector<AtRef> out(sclk.size(), {0, 0});
  if (sclk.size() < 2) {
    out[0] = {0xffff, 0};
    return out;
  }
  for (size_t i = 0; i + 1 < sclk.size(); ++i) {
    const long long t = 1000 * (long long)(i + 1), h = 500;
    long long th, tl;
    const long long fh = sclk[i + 1], fl = sclk[i];
    if (fh && fl && fl <= fh) {
      const long long k = 100 * fh / fl;
      const long long t1 = t * (k - 100);
      const long long a = (1000 * (100 * h + t1) / (10000 + t1 / 100) + 5) / 10;
      const long long ah = (a * t + 5000) / 10000;
      th = t - ah;
      tl = t + (a - ah);
    } else {
      th = t - 250;
      tl = t + 250;
    }
    out[i].up = uint32_t(tl * bsp / 20000) & 0xffff;
    out[i + 1] = {0xffff, uint32_t(th * (i + 2 == sclk.size() ? pbsp : bsp) / 20000) & 0xffff};
  }
  return out;
}

TEST(SiEnable, activity_thresholds_against_the_reference) {
  const std::vector<std::vector<uint32_t>> states = {
      {30000}, {30000, 60000}, {30000, 50000, 80000, 100000}, {60000, 30000}, {0, 30000}};
  on_machine([&] {
    BareDevice d;
    d.pi->bsp = 1200;
    d.pi->pbsp = 30000;
    for (const auto& sclks : states) {
      si_ps ps{};
      ps.performance_level_count = uint16_t(sclks.size());
      for (size_t i = 0; i < sclks.size(); ++i) ps.performance_levels[i].sclk = sclks[i];
      std::vector<uint8_t> levels(148 * 5, 0);
      ASSERT_EQ(orv::si_populate_activity_thresholds(d.adev, &ps, levels.data()), 0);
      const auto ref = at_reference(sclks, d.pi->bsp, d.pi->pbsp);
      const sit::Sram s{levels.data()};
      for (size_t i = 0; i < sclks.size(); ++i) {
        EXPECT_EQ(s.d(148 * i + 8) & 0xffff, ref[i].up) << sclks.size() << " levels, level " << i;
        EXPECT_EQ(s.d(148 * i + 8) >> 16, ref[i].down) << sclks.size() << " levels, level " << i;
      }
    }
  });
}

TEST(SiEnable, thirty_to_sixty_thousand_gives_k_200) {
  // k = 100 * 60000 / 30000 = 200: t1 = 1000 * 100, a = (1000 * 150000 / 11000 + 5) / 10 = 1364,
  // ah = 136, th = 864, tl = 2228.
  on_machine([&] {
    BareDevice d;
    d.pi->bsp = 20000;
    d.pi->pbsp = 20000;
    si_ps ps{};
    ps.performance_level_count = 2;
    ps.performance_levels[0].sclk = 30000;
    ps.performance_levels[1].sclk = 60000;
    std::vector<uint8_t> levels(148 * 2, 0);
    ASSERT_EQ(orv::si_populate_activity_thresholds(d.adev, &ps, levels.data()), 0);
    const sit::Sram s{levels.data()};
    EXPECT_EQ(s.d(8), 2228u);
    EXPECT_EQ(s.d(148 + 8), 864u << 16 | 0xffff);
  });
}

TEST(SiEnable, more_than_eight_levels_are_refused) {
  on_machine([&] {
    BareDevice d;
    si_ps ps{};
    ps.performance_level_count = 9;
    std::vector<uint8_t> levels(148 * 9, 0);
    EXPECT_EQ(orv::si_populate_activity_thresholds(d.adev, &ps, levels.data()), -22);
  });
}

TEST(SiTune, tdp_limit_cases) {
  struct Row {
    uint32_t tdp, near, adj, od;
    int r;
    uint32_t t, n, s;
  } const rows[] = {
      {100, 90, 0, 20, 0, 100, 90, 72},
      {100, 5, 10, 20, -22, 0, 0, 0},     // delta 10 is not below 5
      {100, 90, 10, 20, 0, 90, 80, 64},
      {100, 90, 30, 20, -22, 0, 0, 0},    // beyond the overdrive limit
      {100, 90, 100, 100, -22, 0, 0, 0},  // tdp 0
      {100, 120, 0, 20, -22, 0, 0, 0},    // near above tdp
  };
  for (const Row& r : rows) {
    uint32_t t = 0, n = 0, s = 0;
    EXPECT_EQ(orv::si_calculate_tdp_limits(r.tdp, r.near, r.adj, r.od, &t, &n, &s), r.r) << r.tdp << "/" << r.near;
    if (r.r) continue;
    EXPECT_EQ(t, r.t);
    EXPECT_EQ(n, r.n);
    EXPECT_EQ(s, r.s);
  }
}

TEST(SiTune, leakage_table_voltage_range) {
  uint32_t v0, step, max;
  ASSERT_EQ(orv::si_leakage_lut_range(900, 1200, 12, &v0, &step, &max), 0);
  EXPECT_EQ(step, 13u);
  EXPECT_EQ(v0, 797u);
  EXPECT_EQ(max, 1200u);
  EXPECT_EQ(orv::si_leakage_lut_range(900, 1200, 101, &v0, &step, &max), -22);
  EXPECT_EQ(orv::si_leakage_lut_range(1300, 1200, 0, &v0, &step, &max), -22);
  EXPECT_EQ(orv::si_leakage_lut_range(0, 1200, 12, &v0, &step, &max), -22);
  EXPECT_EQ(orv::si_leakage_lut_range(900, 0, 12, &v0, &step, &max), -22);
}

// The 32.32 arithmetic re-implemented from its description.
namespace ref {
int m(int64_t x) {
  const uint64_t u = uint64_t(x), s = u >> 63;
  for (int b = 62; b >= 1; --b)
    if (((u >> b) & 1) != s) return b;
  return 0;
}
int64_t mul(int64_t a, int64_t b) {
  int s = m(a) + m(b) - 61;
  if (s > 0) {
    a >>= (s + 1) / 2;
    b >>= s / 2;
  } else {
    s = 0;
  }
  const int64_t p = a * b;
  return s > 32 ? int64_t(uint64_t(p) << (s - 32)) : p >> (32 - s);
}
int64_t div(int64_t a, int64_t b) {
  const int k = 62 - m(a);
  a = int64_t(uint64_t(a) << k);
  if (k < 32) b >>= 32 - k;
  int64_t q = a / b;
  if (k > 32) q >>= k - 32;
  return q;
}
int64_t exp(int64_t x) {
  const int64_t one = int64_t(1) << 32;
  const int64_t y = x < 0 ? -x : x;
  int64_t sum = one, term = y, n = 1;
  while (term >= one / 1000000) {
    sum += term;
    ++n;
    term = mul(term, y / n);
  }
  return x < 0 ? div(one, sum) : sum;
}
}  // namespace ref

TEST(SiTune, fixed_point_exp_matches_the_reference_and_double) {
  for (int64_t milli = -3000; milli <= 3000; milli += 137) {
    const int64_t x = (int64_t(milli) << 32) / 1000;
    EXPECT_EQ(orv::si_fixed_exp(x), ref::exp(x)) << milli;
    const double got = double(orv::si_fixed_exp(x)) / 4294967296.0;
    EXPECT_NEAR(got, std::exp(double(milli) / 1000), 1e-4 * std::exp(double(milli) / 1000)) << milli;
  }
}

TEST(SiTune, leakage_values_within_tolerance_of_double) {
  // The Vezizu coefficients at every row temperature and a spread of voltages.
  const orv::si_leakage_coefficients c = {0, 0, 4521550, 309631529, -1270850, 4513710, 40};
  double worst = 0;
  for (int row = 0; row < 16; ++row) {
    const int t = 1000 * (4 * row + 60);
    for (uint16_t v = 800; v <= 1250; v += 50) {
      const uint32_t got = orv::si_calculate_leakage(50, &c, v, t);
      const double V = v / 1000.0, T = t / 1000.0;
      const double a = c.t_slope / 1e8 * V + c.t_intercept / 1e8;
      const double kt = std::exp(a * T) / std::exp(a * c.t_ref);
      const double kv = c.av / 1e8 * std::exp(c.bv / 1e8 * V);
      const double want = 50 / 100.0 * kt * kv * V * 1000;
      const double err = std::fabs(double(got) - want) / (want > 1 ? want : 1);
      if (err > worst) worst = err;
    }
  }
  // Truncations of the fixed-point chain stay within half a percent.
  EXPECT_LT(worst, 0.005);
}

TEST(SiFan, a_fan_table_that_divides_by_zero_is_refused) {
  on_machine([&] {
    BareDevice d;
    uint8_t out[36];
    d.adev->pm.dpm.fan = {};
    d.adev->pm.dpm.fan.t_min = 4500;
    d.adev->pm.dpm.fan.t_med = 4500;
    d.adev->pm.dpm.fan.t_high = 8000;
    EXPECT_EQ(orv::si_build_fan_table(d.adev, 200, 2700, out), -22);
    d.adev->pm.dpm.fan.t_med = 6000;
    d.adev->pm.dpm.fan.t_high = 6000;
    EXPECT_EQ(orv::si_build_fan_table(d.adev, 200, 2700, out), -22);
  });
}

}  // namespace

namespace {

TEST(SiTune, containment_values_per_level) {
  on_machine([&] {
    BareDevice d;
    d.pi->enable_power_containment = true;
    si_ps ps{};
    zeduve_ps rps{};
    rps.ps_priv = &ps;
    ps.performance_level_count = 3;
    ps.performance_levels[0].sclk = 30000;
    ps.performance_levels[1].sclk = 30000;   // equal: no pulse skipping
    ps.performance_levels[2].sclk = 60000;
    std::vector<uint8_t> state(4 + 148 * 3, 0);
    state[1] = 3;
    uint8_t* levels = state.data() + 4;
    // Standard voltages 900, 900 and 1000 mV.
    const uint16_t std_v[3] = {900, 900, 1000};
    for (int i = 0; i < 3; ++i) {
      levels[148 * i + 96] = uint8_t(std_v[i] >> 8);
      levels[148 * i + 97] = uint8_t(std_v[i]);
    }
    ASSERT_EQ(orv::si_populate_power_containment_values(d.adev, &rps, levels), 0);
    const sit::Sram s{levels};
    EXPECT_EQ(s.b(132), 0u);
    EXPECT_EQ(s.b(148 + 132), 0u);                          // equal clocks
    EXPECT_EQ(s.b(148 + 137), 10u);
    EXPECT_EQ(s.b(148 + 138), 5u);
    EXPECT_EQ(s.b(148 + 139), 20u);
    EXPECT_EQ(s.w(148 + 142), uint32_t(1024ull * 900 * 900 * 1010 / 1000 / (900 * 900)));
    // Level 2: min = 30000 * 99 / 100 = 29700, at least level 0's 30000.
    EXPECT_EQ(s.b(296 + 132), 256u * (60000 - 30000) / 60000);
    EXPECT_EQ(s.w(296 + 142), uint32_t(1024ull * 1000 * 1000 * 1010 / 1000 / (900 * 900)));
    // A level count other than the SMC state's is refused.
    state[1] = 2;
    EXPECT_EQ(orv::si_populate_power_containment_values(d.adev, &rps, levels), -22);
  });
}

TEST(SiTune, sq_ramping_by_threshold) {
  on_machine([&] {
    BareDevice d;
    d.pi->enable_sq_ramping = true;
    d.adev->pm.dpm.sq_ramping_threshold = 50000;
    si_ps ps{};
    zeduve_ps rps{};
    rps.ps_priv = &ps;
    ps.performance_level_count = 2;
    ps.performance_levels[0].sclk = 30000;
    ps.performance_levels[1].sclk = 50000;
    std::vector<uint8_t> state(4 + 148 * 2, 0);
    state[1] = 2;
    ASSERT_EQ(orv::si_populate_sq_ramping_values(d.adev, &rps, state.data() + 4), 0);
    const sit::Sram s{state.data() + 4};
    EXPECT_EQ(s.d(104), 0x3FFF3FFFu);
    EXPECT_EQ(s.d(108), 0x7BFF3FFFu);
    EXPECT_EQ(s.d(148 + 104), 0x3FFF0012u);
    EXPECT_EQ(s.d(148 + 108), 0x781E0015u);
    d.adev->pm.dpm.sq_ramping_threshold = 0;
    ASSERT_EQ(orv::si_populate_sq_ramping_values(d.adev, &rps, state.data() + 4), 0);
    EXPECT_FALSE(d.pi->enable_sq_ramping);
  });
}

}  // namespace

namespace {

// The power-tune choice of every row of the table, by chip and device: the
// weight set, the DTE set and whether PL2 refreshes it; the defaults then
// take exactly that choice.
struct TuneCase {
  uint32_t chip;
  uint16_t device;
  const char* weights;
  const char* dte;
  bool refresh;
};
constexpr TuneCase kTuneCases[] = {
    {orv::CHIP_VEZIZU, 0x6798, "Vezizu", "T0", false},
    {orv::CHIP_VEZIZU, 0x6799, "Vezizu", "T1", false},
    {orv::CHIP_VEZIZU, 0x6790, "Vezizu", "T2", true},
    {orv::CHIP_VEZIZU, 0x6791, "Vezizu", "T2", true},
    {orv::CHIP_VEZIZU, 0x6792, "Vezizu", "T2", true},
    {orv::CHIP_VEZIZU, 0x679E, "Vezizu", "T2", true},
    {orv::CHIP_VEZIZU, 0x679A, "Vezizu", "T3", true},
    {orv::CHIP_VEZIZU, 0x679B, "Vezizu", "T4", true},
    {orv::CHIP_VEZIZU, 0x6780, "Vezizu", "T0", false},
    {orv::CHIP_ROVAZAZI, 0x6800, "Rovazazi", "P1", true},
    {orv::CHIP_ROVAZAZI, 0x6806, "Rovazazi", "P1", true},
    {orv::CHIP_ROVAZAZI, 0x6810, "Rovazazi", "P2", true},
    {orv::CHIP_ROVAZAZI, 0x6819, "Rovazazi", "P2", true},
    {orv::CHIP_ROVAZAZI, 0x6808, "Rovazazi", "off", false},
    {orv::CHIP_VODEZ, 0x6820, "V1", "V-a", false},
    {orv::CHIP_VODEZ, 0x6821, "V1", "V-b", false},
    {orv::CHIP_VODEZ, 0x6822, "V2", "V-c", false},
    {orv::CHIP_VODEZ, 0x682B, "V2", "V-c", false},
    {orv::CHIP_VODEZ, 0x6824, "V3", "off", false},
    {orv::CHIP_VODEZ, 0x682D, "V3", "off", false},
    {orv::CHIP_VODEZ, 0x6825, "V1", "off", false},
    {orv::CHIP_VODEZ, 0x6827, "V1", "off", false},
    {orv::CHIP_VODEZ, 0x6829, "V4", "off", false},
    {orv::CHIP_VODEZ, 0x683F, "V4", "off", false},
    {orv::CHIP_VODEZ, 0x682C, "V4", "S", true},
    {orv::CHIP_VODEZ, 0x682F, "V2", "off", false},
    {orv::CHIP_VODEZ, 0x6828, "V0", "off", false},
    {orv::CHIP_RIZOV, 0x6600, "O1", "O", true},
    {orv::CHIP_RIZOV, 0x6620, "O1", "O", true},
    {orv::CHIP_RIZOV, 0x6601, "O2", "O", true},
    {orv::CHIP_RIZOV, 0x6621, "O2", "O", true},
    {orv::CHIP_RIZOV, 0x6608, "O3", "O", true},
    {orv::CHIP_RIZOV, 0x6613, "O3", "O", true},
    {orv::CHIP_RIZOV, 0x6610, "O4", "O", true},
    {orv::CHIP_RIZOV, 0x6631, "O0", "off", false},
    {orv::CHIP_DAZEVO, 0x6660, "Dazevo", "S", true},
    {orv::CHIP_DAZEVO, 0x666F, "Dazevo", "S", true},
};

TEST(SiTune, power_tune_choice_by_chip_and_device) {
  for (const TuneCase& t : kTuneCases) {
    orv::si_power_tune_choice c{};
    ASSERT_TRUE(orv::si_power_tune_choice_for(t.chip, t.device, &c)) << std::hex << t.device;
    EXPECT_STREQ(c.weights_name, t.weights) << std::hex << t.device;
    EXPECT_STREQ(c.dte_name, t.dte) << std::hex << t.device;
    EXPECT_EQ(c.refresh_dte_from_pl2, t.refresh) << std::hex << t.device;
    ASSERT_NE(c.data, nullptr);
    ASSERT_NE(c.lcac_config, nullptr);
    ASSERT_NE(c.cac_override, nullptr);
    ASSERT_NE(c.cac_weights, nullptr);
    // A set that is on can be written: the DTE table needs a stage.
    if (c.dte->enable_dte_by_default) EXPECT_GT(c.dte->k, 0u) << std::hex << t.device;
    EXPECT_EQ(c.dte->enable_dte_by_default, std::string(t.dte) != "off") << std::hex << t.device;
  }
  // Differently named sets hold different data; equally named ones the same.
  for (const TuneCase& a : kTuneCases)
    for (const TuneCase& b : kTuneCases) {
      orv::si_power_tune_choice ca{}, cb{};
      ASSERT_TRUE(orv::si_power_tune_choice_for(a.chip, a.device, &ca));
      ASSERT_TRUE(orv::si_power_tune_choice_for(b.chip, b.device, &cb));
      EXPECT_EQ(std::string(a.weights) == b.weights, ca.cac_weights == cb.cac_weights) << a.device << "/" << b.device;
      EXPECT_EQ(std::string(a.dte) == b.dte, memcmp(ca.dte, cb.dte, sizeof(*ca.dte)) == 0)
          << a.device << "/" << b.device;
    }
  // Rizov's other devices use its alternate list and data; Dazevo shares
  // that list with the Rizov override but has data of its own.
  orv::si_power_tune_choice listed{}, other{}, dazevo{};
  ASSERT_TRUE(orv::si_power_tune_choice_for(orv::CHIP_RIZOV, 0x6600, &listed));
  ASSERT_TRUE(orv::si_power_tune_choice_for(orv::CHIP_RIZOV, 0x6631, &other));
  ASSERT_TRUE(orv::si_power_tune_choice_for(orv::CHIP_DAZEVO, 0x6660, &dazevo));
  EXPECT_NE(listed.lcac_config, other.lcac_config);
  EXPECT_NE(listed.data, other.data);
  EXPECT_EQ(listed.cac_override, other.cac_override);
  EXPECT_EQ(dazevo.lcac_config, other.lcac_config);
  EXPECT_EQ(dazevo.cac_override, listed.cac_override);
  EXPECT_NE(dazevo.data, other.data);
  EXPECT_NE(dazevo.data, listed.data);
  orv::si_power_tune_choice none{};
  EXPECT_FALSE(orv::si_power_tune_choice_for(orv::CHIP_ZUVADIV, 0x6649, &none));
}

TEST(SiTune, defaults_take_the_choice_and_refresh_from_pl2) {
  for (const TuneCase& t : kTuneCases) {
    bool dte = false;
    uint32_t r0 = 0, tdep_count = 0;
    orv::si_power_tune_choice c{};
    ASSERT_TRUE(orv::si_power_tune_choice_for(t.chip, t.device, &c));
    const std::vector<std::string> lines = on_machine([&] {
      BareDevice d(t.chip, t.device);
      d.adev->pm.dpm.tdp_limit = 150;
      d.adev->pm.dpm.near_tdp_limit = 120;
      orv::si_initialize_power_tune_defaults(d.adev);
      EXPECT_EQ(d.pi->power_tune_data, c.data);
      EXPECT_EQ(d.pi->lcac_config, c.lcac_config);
      EXPECT_EQ(d.pi->cac_weights, c.cac_weights);
      EXPECT_TRUE(d.pi->enable_cac);
      EXPECT_TRUE(d.pi->enable_power_containment);
      dte = d.pi->enable_dte;
      r0 = d.pi->dte_data.r[0];
      tdep_count = d.pi->dte_data.tdep_count;
      if (!t.refresh) EXPECT_EQ(memcmp(&d.pi->dte_data, c.dte, sizeof(*c.dte)) == 0, t.device != 0x6780);
    });
    const bool fallback = t.device == 0x6780;   // Vezizu's other devices: T0, never on
    EXPECT_EQ(dte, std::string(t.dte) != "off" && !fallback) << std::hex << t.device;
    bool warned = false;
    for (const std::string& l : lines) {
      EXPECT_EQ(l.find("Unknown SI asic revision"), std::string::npos) << l;
      EXPECT_EQ(l.find("Invalid PL2"), std::string::npos) << l;
      if (l.find("DTE is not enabled!") != std::string::npos) warned = true;
    }
    EXPECT_EQ(warned, fallback) << std::hex << t.device;
    if (t.refresh) {
      // r[0] = 10 x (max_t - t0 / 1000) x 16384 / (120 x 100).
      const uint64_t span = c.dte->max_t - c.dte->t0 / 1000;
      EXPECT_EQ(r0, uint32_t(10 * span * 16384 / 12000)) << std::hex << t.device;
      EXPECT_EQ(tdep_count, 3u);
    }
  }
  // A chip outside the table runs without power tune.
  const std::vector<std::string> lines = on_machine([&] {
    BareDevice d(orv::CHIP_ZUVADIV, 0x6649);
    orv::si_initialize_power_tune_defaults(d.adev);
    EXPECT_EQ(d.pi->power_tune_data, nullptr);
    EXPECT_FALSE(d.pi->enable_cac);
  });
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) {
                           return l.find("Unknown SI asic revision, failed to initialize power-tune!") !=
                                  std::string::npos;
                         }),
            lines.end());
}

}  // namespace
