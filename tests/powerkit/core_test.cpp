// The hardware-manager core on a bare device: the per-chip choice and
// defaults, hardware init and its unwinding, teardown, suspend, resume and
// the task dispatcher, against the recording test layers.
#include "tests/powerkit/pk_fixture.h"

namespace {

using orv::pk::pp_hwmgr;
using pkt::Bare;

// Only the name slot of each record is filled, so every function slot is null. The records can be
// told apart, but nothing in them can be called.
const orv::pk::pp_smumgr_funcs kNamed[] = {
    {.name = "ci_smu"},       {.name = "vuzera_smu"}, {.name = "vivur_smu"}, {.name = "duva_smu"},
    {.name = "deduzuv10_smu"}, {.name = "zorov_smu"}, {.name = "smu8_smu"},  {.name = "zeda10_smu"},
    {.name = "zeda12_smu"},   {.name = "zeda20_smu"}, {.name = "smu10_smu"},
};
// Installed as the last member of pp_hwmgr_tables, so the SMU manager an early init picks is a
// record of kNamed. An unknown name gives nullptr.
const orv::pk::pp_smumgr_funcs* by_name(const char* n) {
  // The loop variable has to be a reference. The returned address must be that of the array
  // element, which lives as long as the program, and not that of a copy inside the loop.
  for (auto& s : kNamed)
    if (strcmp(s.name, n) == 0) return &s;
  return nullptr;
}

// The chip tables point at distinct markers so a test can tell the choice.
const orv::pk::pp_hwmgr_funcs kSmu7{}, kSmu8{}, kSmu10{}, kZ10{}, kZ12{}, kZ20{};
// All the markers are empty and equal in content. Only their addresses differ, so the tests
// compare pointers and never what they point to.
const orv::pk::pp_table_funcs kV0{}, kV1{}, kP10{}, kP12{}, kP20{};

// Swaps the global chip tables for the markers around each test. Both pp_hwmgr_tables and
// zeduve_dpm_setting are process-wide, so whatever a test changes there has to be put back or it
// leaks into the next one.
class Core : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = orv::pk::pp_hwmgr_tables;
    // The initializer is positional: six back ends, five table parsers, then the lookup by name.
    // Two swapped entries of the same type would still compile and would only show up as wrong
    // rows in the early init test.
    orv::pk::pp_hwmgr_tables = {&kSmu7, &kSmu8, &kSmu10, &kZ10, &kZ12, &kZ20, &kV0, &kV1, &kP10, &kP12, &kP20, by_name};
  }
  void TearDown() override {
    orv::pk::pp_hwmgr_tables = saved_;
    // hw_init_decides_power_management leaves the setting at 0 after its last row, which would
    // keep power management off in the tests that follow. -1 is the value that leaves the choice
    // to the other conditions.
    orv::pk::zeduve_dpm_setting = -1;
  }
  orv::pk::pp_hwmgr_chip_tables saved_{};
};

// A test whose body calls OS services runs on a simulated machine.
#define MTEST(suite, name)                                      \
  void suite##_##name##_body();                                 \
  TEST_F(suite, name) { pkt::on_machine([] { suite##_##name##_body(); }); } \
  void suite##_##name##_body()

// Every row starts with all feature bits set, so each bit a chip removes is visible. The four rows
// with -22 pair a family with a chip it does not accept and expect all three table pointers to
// stay null.
TEST_F(Core, early_init_chooses_manager_back_end_and_parser_per_chip) {
  struct Row {
    uint32_t family, chip;
    int rc;
    const char* smu;
    const orv::pk::pp_hwmgr_funcs* be;
    const orv::pk::pp_table_funcs* pt;
    // 0x8280 is bits 15, 9 and 7, so a VURURI ends at 0xffffffff & ~0x8280 = 0xffff7d7f. The
    // refused ZOZEDEZ row still loses bit 15, so that clearing depends on the family and not on a
    // successful chip choice.
    uint32_t cleared;   // feature bits the record loses
    // Refused chips expect true, so the flag follows the feature bit even when no chip matches.
    // The rows with false are chips that switch it off although the bit is set.
    bool od;            // od_enabled with feature bit 14 set
  } const rows[] = {
      {orv::ZEDUVE_FAMILY_CI, orv::CHIP_VURURI, 0, "ci_smu", &kSmu7, &kV0, 0x8280, false},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_RUZOR, 0, "vuzera_smu", &kSmu7, &kV0, 0x8280, false},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_VIVUR, 0, "vivur_smu", &kSmu7, &kV1, 0x8080, true},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DUVA, 0, "duva_smu", &kSmu7, &kV1, 0x8280, true},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DEDUZUV12, 0, "deduzuv10_smu", &kSmu7, &kV1, 0x8020, true},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_ZOROV, 0, "zorov_smu", &kSmu7, &kV1, 0x8020, true},
      {orv::ZEDUVE_FAMILY_CZ, orv::CHIP_RERADO, 0, "smu8_smu", &kSmu8, &kV0, 0x8000, false},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10, 0, "zeda10_smu", &kZ10, &kP10, 0x8000, true},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA12, 0, "zeda12_smu", &kZ12, &kP12, 0, true},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA20, 0, "zeda20_smu", &kZ20, &kP20, 0x8000, true},
      {orv::ZEDUVE_FAMILY_RV, orv::CHIP_DADED, 0, "smu10_smu", &kSmu10, &kV0, 0, false},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_ZOZEDEZ, -22, nullptr, nullptr, nullptr, 0x8000, true},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_DADED, -22, nullptr, nullptr, nullptr, 0, true},
      {orv::ZEDUVE_FAMILY_RV, orv::CHIP_ZEDA10, -22, nullptr, nullptr, nullptr, 0, true},
      {orv::ZEDUVE_FAMILY_SI, orv::CHIP_VEZIZU, -22, nullptr, nullptr, nullptr, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "family " << r.family << " chip " << r.chip);
    Bare b(r.family, r.chip);
    b.hw->feature_mask = b.adev->pm.pp_feature = 0xffffffffu;
    EXPECT_EQ(orv::pk::hwmgr_early_init(b.hw), r.rc);
    // Both sides are char pointers, so EXPECT_EQ compares addresses and not text. That holds
    // because the name under test and the expected one come from the same kNamed record.
    EXPECT_EQ(b.hw->smumgr_funcs ? b.hw->smumgr_funcs->name : nullptr, r.smu ? by_name(r.smu)->name : nullptr);
    EXPECT_EQ(b.hw->hwmgr_funcs, r.be);
    EXPECT_EQ(b.hw->pptable_funcs, r.pt);
    EXPECT_EQ(b.hw->feature_mask, 0xffffffffu & ~r.cleared);
    EXPECT_EQ(b.hw->od_enabled, r.od);
    // The defaults come before the chip choice, whatever it answers.
    EXPECT_EQ(b.hw->usec_timeout, 1000000u);
    EXPECT_EQ(b.hw->dpm_level, 0x1u);
    EXPECT_EQ(b.hw->request_dpm_level, 0x1u);
    EXPECT_TRUE(b.hw->fan_default_mode);
    EXPECT_EQ(b.hw->workload_setting[5], 5u);
    EXPECT_EQ(b.hw->workload_priority[3], 3u);
  }
  EXPECT_EQ(orv::pk::hwmgr_early_init(nullptr), -22);
}

TEST_F(Core, early_init_device_mask_loses_gfxoff_only_where_the_chip_says) {
  struct Row {
    uint32_t family, chip;
    // 0xffff7fff lacks bit 15 alone. The manager's own mask can lose more: DUVA drops 0x8280 there
    // in the test above, while the device mask gives up just 0x8000.
    uint32_t device_mask;
  } const rows[] = {
      {orv::ZEDUVE_FAMILY_CI, orv::CHIP_ZUVADIV, 0xffff7fffu},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DUVA, 0xffff7fffu},
      {orv::ZEDUVE_FAMILY_CZ, orv::CHIP_ZOZEDEZ, 0xffff7fffu},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10, 0xffff7fffu},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA12, 0xffffffffu},
      {orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA20, 0xffff7fffu},
      {orv::ZEDUVE_FAMILY_RV, orv::CHIP_DADED, 0xffffffffu},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    Bare b(r.family, r.chip);
    b.hw->feature_mask = b.adev->pm.pp_feature = 0xffffffffu;
    ASSERT_EQ(orv::pk::hwmgr_early_init(b.hw), 0);
    EXPECT_EQ(b.adev->pm.pp_feature, r.device_mask);
  }
}

// Checks the capability bits after early init. The first two rows use the same chip: with features
// 0x18 (bits 3 and 4) caps 70, 76 and 78 are set, with 0 they are cleared, and cap 119 is there
// both times.
TEST_F(Core, early_init_caps_from_defaults_feature_bits_and_chip) {
  struct Row {
    uint32_t family, chip, features;
    std::vector<uint32_t> set, clear;
    // With preset on, a cap in the clear list proves that init removes it. With preset off, as for
    // DEDUZUV11, it only proves that init does not add it.
    bool preset = true;   // start with the caps the chip may clear already set
  } const rows[] = {
      // Defaults; deep sleep and containment follow the feature bits.
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DUVA, 0x18, {9, 30, 153, 71, 96, 97, 101, 119, 70, 76, 78, 139}, {74, 77, 112, 113, 114}},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DUVA, 0x0, {119}, {70, 76, 78}},
      {orv::ZEDUVE_FAMILY_CI, orv::CHIP_ZUVADIV, 0x0, {26, 27}, {77, 112, 113, 114, 139}},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DEDUZUV10, 0x0, {139, 66, 77, 24, 26, 27, 112, 113, 114}, {164}},
      // Deduzuv11: not a kicker at early init, and no ramping caps.
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DEDUZUV11, 0x0, {139, 66, 77, 24, 26, 27, 164}, {112, 113, 114}, false},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_DEDUZUV12, 0x0, {164, 112, 113, 114}, {}},
      {orv::ZEDUVE_FAMILY_VI, orv::CHIP_ZOROV, 0x0, {112, 113, 114, 66}, {164}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "chip " << r.chip << " features " << r.features);
    Bare b(r.family, r.chip);
    b.hw->feature_mask = r.features;
    // Bits a board might bring along must not survive where the chip clears them.
    if (r.preset)
      for (uint32_t c : {74u, 77u, 112u, 113u, 114u, 70u, 76u, 78u}) orv::pk::phm_cap_set(b.hw, c);
    ASSERT_EQ(orv::pk::hwmgr_early_init(b.hw), 0);
    for (uint32_t c : r.set) EXPECT_TRUE(orv::pk::phm_cap_enabled(b.hw, c)) << "cap " << c;
    for (uint32_t c : r.clear) EXPECT_FALSE(orv::pk::phm_cap_enabled(b.hw, c)) << "cap " << c;
  }
  // Vivur gives up UVD and VCE power gating.
  Bare v(orv::ZEDUVE_FAMILY_VI, orv::CHIP_VIVUR);
  // Both caps are set by hand first. Otherwise the two EXPECT_FALSE checks would also pass for an
  // init that never touched them.
  orv::pk::phm_cap_set(v.hw, 92);
  orv::pk::phm_cap_set(v.hw, 94);
  ASSERT_EQ(orv::pk::hwmgr_early_init(v.hw), 0);
  EXPECT_FALSE(orv::pk::phm_cap_enabled(v.hw, 92));
  EXPECT_FALSE(orv::pk::phm_cap_enabled(v.hw, 94));
}

TEST_F(Core, kicker_deduzuv11_keeps_spll_shutdown_clear) {
  Bare b(orv::ZEDUVE_FAMILY_VI, orv::CHIP_DEDUZUV11);
  // The flag has to be in place before early init runs. The same chip without it ends with cap 164
  // set, as its row in the caps test shows.
  b.hw->is_kicker = true;
  ASSERT_EQ(orv::pk::hwmgr_early_init(b.hw), 0);
  EXPECT_FALSE(orv::pk::phm_cap_enabled(b.hw, 164));
}

// The quirk needs both the subsystem vendor and the chip to match, so one of the four combinations
// triggers it. The other three must keep bit 1 in both masks and log nothing.
TEST_F(Core, quirky_zuvadiv_loses_mclk_dpm_in_both_masks_once) {
  for (uint16_t vendor : {uint16_t(0x106B), uint16_t(0x1002)}) {
    for (uint32_t chip : {orv::CHIP_ZUVADIV, orv::CHIP_VURURI}) {
      SCOPED_TRACE(testing::Message() << vendor << " " << chip);
      bool quirk = vendor == 0x106B && chip == orv::CHIP_ZUVADIV;
      Bare b(orv::ZEDUVE_FAMILY_CI, chip);
      b.pdev.subsystem_vendor = vendor;
      b.hw->feature_mask = b.adev->pm.pp_feature = 0xffffffffu;
      // on_machine returns the lines logged while the lambda ran, which is how the message is
      // counted. A failing ASSERT_EQ leaves the lambda only, and the checks below still run.
      auto lines = pkt::on_machine([&] { ASSERT_EQ(orv::pk::hwmgr_early_init(b.hw), 0); });
      EXPECT_EQ(pkt::count_lines(lines, "disabling MCLK DPM on quirky ASIC"), quirk ? 1 : 0);
      EXPECT_EQ((b.hw->feature_mask >> 1) & 1, quirk ? 0u : 1u);
      EXPECT_EQ((b.adev->pm.pp_feature >> 1) & 1, quirk ? 0u : 1u);
    }
  }
}

TEST_F(Core, sw_init_needs_the_manager_and_reports_its_name) {
  Bare b;
  EXPECT_EQ(orv::pk::hwmgr_sw_init(b.hw), -22);
  EXPECT_EQ(orv::pk::hwmgr_sw_init(nullptr), -22);
  b.use_test_layers();
  // The 7 comes from the test layers. It is neither 0 nor an error the core makes itself, so it
  // shows that their answer is passed on unchanged.
  std::vector<std::string> lines = pkt::on_machine([&] { EXPECT_EQ(orv::pk::hwmgr_sw_init(b.hw), 7); });
  EXPECT_EQ(pkt::count_lines(lines, "hwmgr_sw_init smu backed is test_smu"), 1);
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"irq", "smu_init"}));
  EXPECT_EQ(orv::pk::hwmgr_sw_fini(b.hw), 0);
  EXPECT_TRUE(b.script.called("smu_fini"));
  // Teardown accepts a null manager and answers 0, while hwmgr_sw_init answers -22 for the same
  // input.
  EXPECT_EQ(orv::pk::hwmgr_sw_fini(nullptr), 0);
}

// Power management needs a setting other than 0, and either bare hardware or a nonzero
// gim_feature. The last row shows that setting 0 wins even for a virtual function with 0x10. An
// MTEST body is a free function: the fixture's SetUp and TearDown run around it, but it cannot
// reach the fixture's members.
MTEST(Core, hw_init_decides_power_management) {
  struct Row {
    int setting;
    bool not_vf;
    uint32_t gim;
    bool pm_en;
  } const rows[] = {
      {-1, true, 0, true}, {0, true, 0, false}, {-1, false, 0, false}, {-1, false, 0x10, true}, {0, false, 0x10, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.setting << r.not_vf << r.gim);
    Bare b;
    b.use_test_layers();
    orv::pk::zeduve_dpm_setting = r.setting;
    b.hw->not_vf = r.not_vf;
    b.adev->virt.gim_feature = r.gim;
    EXPECT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
    EXPECT_EQ(b.hw->pm_en, r.pm_en);
    // Init returns 0 in every row, so the return value does not tell whether power management came
    // up. The parser call and pm_en do.
    EXPECT_EQ(b.script.called("pptable_init"), r.pm_en);
    EXPECT_EQ(b.hw->one_vf, r.gim != 0);
  }
}

TEST_F(Core, hw_init_without_parser_or_back_end_init_turns_power_management_off) {
  // Naming one slot as null leaves all the others null too, so this table also has no back end
  // init.
  static const orv::pk::pp_hwmgr_funcs no_init = {.asic_setup = nullptr};
  for (int c = 0; c < 2; c++) {
    Bare b;
    b.use_test_layers(c == 0 ? &pkt::kFullBackend : &no_init);
    // Must follow use_test_layers, which installs the parser that this case takes away again.
    if (c == 0) b.hw->pptable_funcs = nullptr;
    auto lines = pkt::on_machine([&] { EXPECT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0); });
    EXPECT_FALSE(b.hw->pm_en);
    EXPECT_EQ(pkt::count_lines(lines, "dpm not supported"), 1);
    EXPECT_TRUE(b.script.calls.empty());
  }
}

MTEST(Core, hw_init_runs_its_steps_in_order_and_sets_the_device_flags) {
  Bare b;
  b.use_test_layers();
  b.hw->thermal_controller.no_fan = 1;
  orv::pk::phm_cap_set(b.hw, orv::pk::phm_cap_thermal_controller);
  b.hw->max_clock_voltage_on_ac = {80000, 90000, 1, 1100, 950, 3, 4};
  // The zero engine clock marks the battery limits as incomplete. The memory clock of 50000 is
  // then not kept either but replaced by the 90000 from the AC limits.
  b.hw->max_clock_voltage_on_dc = {0, 50000, 0, 0, 0, 0, 0};
  b.script.dpm_running = true;
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  // start_thermal appears only because the thermal controller cap was set above. enable runs
  // although the script reports DPM as running, since the device is not in suspend.
  EXPECT_EQ(b.script.calls,
            (std::vector<std::string>{"pptable_init", "backend_init", "asic_setup", "enable", "start_thermal"}));
  EXPECT_TRUE(b.adev->dpm_enabled);
  EXPECT_TRUE(b.adev->pm.no_fan);
  // Engine clock 0 on battery: all AC words are copied.
  EXPECT_EQ(b.hw->max_clock_voltage_on_dc.mclk, 90000u);
  EXPECT_EQ(b.hw->max_clock_voltage_on_dc.vddci, 950);
  EXPECT_EQ(b.hw->max_clock_voltage_on_dc.vddmem, 4);
  // The table was built and the performance state requested.
  ASSERT_EQ(b.hw->num_ps, 3u);
  // Init only requests the performance state; the boot state stays current. Ids count from 1 while
  // the recorded set_ps calls count from 0, so id 2 is the 1 in "set_ps 0->1".
  EXPECT_EQ(b.hw->request_ps->id, 2u);
  EXPECT_EQ(b.hw->current_ps->class_flags, orv::pk::PP_CLASS_BOOT);
  // The thermal range the back end gave lands in the device.
  EXPECT_EQ(b.adev->pm.thermal.max_temp, 95000);
  EXPECT_EQ(b.adev->pm.thermal.max_hotspot_crit_temp, 105000);
}

MTEST(Core, battery_limits_are_kept_when_both_clocks_are_set) {
  Bare b;
  b.use_test_layers();
  b.hw->max_clock_voltage_on_ac = {80000, 90000, 1, 1100, 950, 3, 4};
  b.hw->max_clock_voltage_on_dc = {60000, 50000, 0, 900, 0, 0, 0};
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  EXPECT_EQ(b.hw->max_clock_voltage_on_dc.sclk, 60000u);
  EXPECT_EQ(b.hw->max_clock_voltage_on_dc.vddc, 900);
}

// Makes one step fail per row and compares the end of the call log. A layer whose own init fails
// is not finalized, only those that came up before it, and they go in reverse order.
MTEST(Core, hw_init_failures_unwind_back_end_then_parser) {
  using pkt::Script;
  struct Row {
    const char* what;
    // A pointer to member names the return code to spoil, so one loop body can serve all five
    // steps.
    int Script::*rc;
    std::vector<std::string> tail;
  };
  const Row rows[] = {
      {"parser", &Script::pptable_init_rc, {"pptable_init"}},
      {"back end", &Script::backend_init_rc, {"pptable_init", "backend_init", "pptable_fini"}},
      {"setup", &Script::setup_rc, {"asic_setup", "backend_fini", "pptable_fini"}},
      {"enable", &Script::enable_rc, {"enable", "backend_fini", "pptable_fini"}},
      {"thermal", &Script::start_thermal_rc, {"start_thermal", "backend_fini", "pptable_fini"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bare b;
    b.use_test_layers();
    orv::pk::phm_cap_set(b.hw, orv::pk::phm_cap_thermal_controller);
    b.script.*(r.rc) = -5;
    EXPECT_EQ(orv::pk::hwmgr_hw_init(b.hw), -5);
    // Guards the subtraction below, which would step in front of the first element if fewer calls
    // were recorded than the row expects.
    ASSERT_GE(b.script.calls.size(), r.tail.size());
    std::vector<std::string> tail(b.script.calls.end() - long(r.tail.size()), b.script.calls.end());
    EXPECT_EQ(tail, r.tail);
    EXPECT_FALSE(b.adev->dpm_enabled);
    // Nothing may reach the unwound back end afterwards.
    EXPECT_FALSE(b.hw->pm_en);
    EXPECT_EQ(b.hw->ps, nullptr);
    b.script.calls.clear();
    // With pm_en cleared by the failed init, a later teardown makes no calls, so neither layer is
    // finalized twice.
    EXPECT_EQ(orv::pk::hwmgr_hw_fini(b.hw), 0);
    EXPECT_TRUE(b.script.calls.empty());
  }
  // A state table whose entry cannot be read fails the init the same way.
  Bare b;
  b.use_test_layers();
  b.script.entry_fail_at = 1;
  EXPECT_EQ(orv::pk::hwmgr_hw_init(b.hw), -22);
  EXPECT_EQ(b.script.calls.back(), "pptable_fini");
}

MTEST(Core, hw_fini_ignores_every_step_and_ends_with_the_table) {
  // A copy of the full back end without its stop slot. phm_stop_thermal_controller answers -22 for
  // that, and the teardown must still go through its remaining steps and return 0.
  static const orv::pk::pp_hwmgr_funcs no_stop = [] {
    orv::pk::pp_hwmgr_funcs f = pkt::kFullBackend;
    f.stop_thermal_controller = nullptr;
    return f;
  }();
  Bare b;
  b.use_test_layers(&no_stop);
  // Without this the log below would have no "disable", because the wrapper skips the back end
  // when DPM is not running.
  b.script.dpm_running = true;
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  b.script.calls.clear();
  EXPECT_EQ(orv::pk::hwmgr_hw_fini(b.hw), 0);
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"adjust", "set_ps 0->0", "force 1", "disable",
                                                      "disable_gating", "backend_fini", "pptable_fini"}));
  EXPECT_EQ(b.hw->ps, nullptr);
  EXPECT_EQ(b.hw->current_ps, nullptr);
  // A virtual function leaves everything alone.
  Bare vf;
  vf.use_test_layers();
  // Set by hand so that not_vf is the one reason left for the teardown to do nothing.
  vf.hw->pm_en = true;
  vf.hw->not_vf = false;
  EXPECT_EQ(orv::pk::hwmgr_hw_fini(vf.hw), 0);
  EXPECT_TRUE(vf.script.calls.empty());
  EXPECT_EQ(orv::pk::hwmgr_hw_fini(nullptr), 0);
}

MTEST(Core, suspend_goes_to_boot_state_and_powers_off) {
  Bare b;
  b.use_test_layers();
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  b.script.calls.clear();
  EXPECT_EQ(orv::pk::hwmgr_suspend(b.hw), 0);
  // The boot state is already current after init, so the switch is recorded as "set_ps 0->0". It
  // is still carried out, with the level forced after it and the power off last.
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"ctf", "adjust", "set_ps 0->0", "force 1", "power_off"}));
  EXPECT_EQ(b.hw->current_ps->id, 1u);
  Bare off;
  off.use_test_layers();
  EXPECT_EQ(orv::pk::hwmgr_suspend(off.hw), 0);
  EXPECT_TRUE(off.script.calls.empty());
}

MTEST(Core, resume_repeats_setup_and_stops_at_the_first_error) {
  Bare b;
  b.use_test_layers();
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  b.script.calls.clear();
  EXPECT_EQ(orv::pk::hwmgr_resume(b.hw), 0);
  // Unlike init, resume runs neither the parser nor the back end init. It ends by switching from
  // the boot state to the requested performance state, index 0 to 1.
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"asic_setup", "enable", "display_changed", "adjust",
                                                      "set_ps 0->1", "notify_after", "force 1"}));
  b.script.calls.clear();
  b.script.setup_rc = -16;
  EXPECT_EQ(orv::pk::hwmgr_resume(b.hw), -16);
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"asic_setup"}));
  EXPECT_EQ(orv::pk::hwmgr_resume(nullptr), -22);
  // Power management off, or a virtual function: nothing runs.
  for (int c = 0; c < 2; c++) {
    Bare off;
    off.use_test_layers();
    // Case 0 has power management off on bare hardware, case 1 has it on in a virtual function.
    // Each condition is thus tested without the other.
    off.hw->pm_en = c == 1;
    off.hw->not_vf = c == 0;
    EXPECT_EQ(orv::pk::hwmgr_resume(off.hw), 0);
    EXPECT_TRUE(off.script.calls.empty());
  }
}

TEST_F(Core, resume_from_suspend_skips_the_enable_when_dpm_runs) {
  // Starts as true so that an ASSERT_EQ that leaves the lambda early makes the test fail instead
  // of passing unnoticed.
  bool enabled = true;
  auto lines = pkt::on_machine([&] {
    Bare b;
    b.use_test_layers();
    ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
    // Set after hwmgr_hw_init so that init enables DPM normally. The skip needs both in_suspend
    // and a running DPM when resume is called.
    b.adev->in_suspend = true;
    b.script.dpm_running = true;
    b.script.calls.clear();
    EXPECT_EQ(orv::pk::hwmgr_resume(b.hw), 0);
    enabled = b.script.called("enable");
  });
  EXPECT_FALSE(enabled);
  EXPECT_EQ(pkt::count_lines(lines, "dpm has been enabled"), 1);
}

// Each task is judged by the calls it records, so the log is cleared in between. The states carry
// over: task 0 leaves index 1 current, and the battery switch therefore reads "set_ps 1->2".
MTEST(Core, tasks) {
  Bare b;
  b.use_test_layers();
  ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
  b.script.calls.clear();
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 0, nullptr), 0);
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"pre_display", "cpu_power", "display_changed", "adjust",
                                                      "set_ps 0->1", "notify_after", "force 1"}));
  // Enable user state: battery (2) maps to label 1, the third state.
  b.script.calls.clear();
  const uint32_t battery = 2, unknown = 5;
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 1, &battery), 0);
  EXPECT_EQ(b.script.calls, (std::vector<std::string>{"adjust", "set_ps 1->2", "force 1"}));
  // The state in force is the one switched to.
  EXPECT_EQ(b.hw->current_ps->id, 3u);
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 1, &unknown), -22);
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 1, nullptr), -22);
  b.script.calls.clear();
  // An unknown task number counts as success without any call, whereas an unknown user state in
  // task 1 is an error.
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 9, nullptr), 0);
  EXPECT_TRUE(b.script.calls.empty());
  for (uint32_t t : {2u, 3u}) {
    b.script.calls.clear();
    EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, t, nullptr), 0);
    EXPECT_EQ(b.script.calls.front(), "adjust");
  }
  EXPECT_EQ(orv::pk::hwmgr_handle_task(nullptr, 0, nullptr), -22);
  // A virtual function skips the display and user-state tasks.
  b.hw->not_vf = false;
  b.script.calls.clear();
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 0, nullptr), 0);
  // The same null argument gave -22 on bare hardware above. The 0 here shows that the virtual
  // function check comes before the argument is looked at.
  EXPECT_EQ(orv::pk::hwmgr_handle_task(b.hw, 1, nullptr), 0);
  EXPECT_TRUE(b.script.calls.empty());
}

}  // namespace
