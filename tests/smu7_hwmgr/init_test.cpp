// The SMU 7 back end's record and initialisation, its leakage voltages and
// the completion of the parsed tables.
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_init_test {

using namespace s7;

TEST(Smu7Init, installer_picks_the_table_functions_by_version) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 v : {0u, 1u, 2u}) {
      Rig rig(orv::CHIP_DEDUZUV10, false);
      rig.h.pp_table_version = v;
      // The Rig has already set this pointer, so it is cleared here; otherwise the check below
      // would pass without the installer doing anything.
      rig.h.hwmgr_funcs = nullptr;
      EXPECT_EQ(pk::smu7_init_function_pointers(rig.hw()), 0);
      EXPECT_EQ(rig.h.hwmgr_funcs, &pk::smu7_hwmgr_funcs);
      const pk::pp_table_funcs* want = v == 0 ? &pk::pptable_v0_funcs : v == 1 ? &pk::pptable_v1_0_funcs : nullptr;
      EXPECT_EQ(rig.h.pptable_funcs, want) << v;
    }
    EXPECT_EQ(pk::pp_hwmgr_tables.smu7_hwmgr, &pk::smu7_hwmgr_funcs);
    // The size is asked for with a null handle, so the function must not read through it.
    EXPECT_EQ(pk::smu7_hwmgr_funcs.get_power_state_size(nullptr), 56);
  });
  (void)lines;
}

// One board and what initialisation must make of it: chip and bus_width go in, the memory
// hysteresis and activity values and the two temperature limits are expected out.
struct InitCase {
  u32 chip;
  u32 bus_width;
  uint8_t up, down;
  uint16_t activity;
  u32 low, high;
};

TEST(Smu7Init, defaults_temperatures_and_memory_profile_by_chip) {
  std::vector<std::string> lines = on_machine([&] {
    // The first three chips share the memory profile 0/100/10. The DEDUZUV rows vary with the bus
    // width: 256, 128 and 64 bits give their own values, and 192 bits leaves the profile at zero.
    const InitCase cases[] = {
        {orv::CHIP_VURURI, 256, 0, 100, 10, 94500, 95000},   {orv::CHIP_ZUVADIV, 64, 0, 100, 10, 99500, 100000},
        {orv::CHIP_DUVA, 128, 0, 100, 10, 99500, 100000},    {orv::CHIP_DEDUZUV10, 256, 10, 60, 25, 99500, 100000},
        {orv::CHIP_DEDUZUV11, 128, 5, 16, 20, 99500, 100000}, {orv::CHIP_DEDUZUV10, 64, 3, 16, 20, 99500, 100000},
        {orv::CHIP_DEDUZUV11, 192, 0, 0, 0, 99500, 100000},
    };
    for (const InitCase& c : cases) {
      // No back-end record is put on the handle, because backend_init makes its own.
      Rig rig(c.chip, false);
      rig.adev->gmc.vram_bus_width = c.bus_width;
      rig.h.feature_mask = ~((1u << 1) | (1u << 8));   // MCLK DPM and ULV off
      int rc = -1;
       rc = pk::smu7_hwmgr_backend_init(rig.hw());
      ASSERT_EQ(rc, 0) << c.chip;
      auto* d = pk::smu7_priv(rig.hw());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->thermal_temp_setting.temperature_low, c.low) << c.chip;
      EXPECT_EQ(d->thermal_temp_setting.temperature_high, c.high);
      EXPECT_EQ(d->thermal_temp_setting.temperature_shutdown, 104000u);
      EXPECT_EQ(d->current_profile_setting.mclk_up_hyst, c.up) << c.chip;
      EXPECT_EQ(d->current_profile_setting.mclk_down_hyst, c.down);
      EXPECT_EQ(d->current_profile_setting.mclk_activity, c.activity);
      EXPECT_EQ(d->current_profile_setting.sclk_down_hyst, 100);
      EXPECT_EQ(d->current_profile_setting.sclk_activity, 30);
      // Clearing just two bits of the feature mask has to leave engine-clock DPM on, so this must
      // stay 0 while the memory flag below turns 1.
      EXPECT_EQ(d->sclk_dpm_disabled, 0u);
      EXPECT_EQ(d->mclk_dpm_disabled, 1u);
      EXPECT_FALSE(d->ulv_supported);
      EXPECT_EQ(d->voting_rights_clients[0], 0x3FFFC102u);
      EXPECT_EQ(d->voting_rights_clients[7], 0x3FFFC000u);
      EXPECT_EQ(d->static_screen_threshold, 200u);
      EXPECT_EQ(d->force_pcie_gen, 0xFFFF);
      EXPECT_EQ(d->pcie_lane_power_saving.min, 16);
      EXPECT_EQ(d->pcie_gen_performance.min, 2);
      EXPECT_EQ(d->pcie_spc_cap, 20u);   // the speed mask has the gen-3 bit
      EXPECT_EQ(rig.h.engine_clock_step, 500u);
      EXPECT_EQ(rig.h.vbios_interrupt_id, 0x20000400u);
      EXPECT_EQ(rig.h.power_profile_mode, 1u);
      // The display-level table always; no display block, no display-clock table.
      ASSERT_NE(rig.h.vddc_dep_on_dal_pwrl, nullptr);
      EXPECT_EQ(rig.h.vddc_dependency_on_display_clock, nullptr);
      EXPECT_TRUE(d->disable_edc_leakage_controller) << c.chip;
      // The pointers have to be null after fini, since the Rig's destructor passes the same two to
      // kfree and would otherwise free them twice.
      pk::smu7_hwmgr_backend_fini(rig.hw());
      EXPECT_EQ(rig.h.backend, nullptr);
      EXPECT_EQ(rig.h.vddc_dep_on_dal_pwrl, nullptr);
    }
  });
  (void)lines;
}

TEST(Smu7Init, edc_boards_need_the_bios_offsets) {
  // The EDC controller is in use on these boards; without the BIOS's
  // offsets the initialisation fails and frees what it built.
  std::vector<std::string> lines = on_machine([&] {
    for (u32 chip : {orv::CHIP_DEDUZUV12, orv::CHIP_ZOROV, orv::CHIP_DEDUZUV10}) {
      Rig rig(chip, false);
      // DEDUZUV10 initialises in the test above with the controller disabled; with is_kicker set
      // it takes the failing path here. Any nonzero code is accepted.
      rig.h.is_kicker = true;
      EXPECT_NE(pk::smu7_hwmgr_backend_init(rig.hw()), 0) << chip;
      EXPECT_EQ(rig.h.backend, nullptr);
      EXPECT_EQ(rig.h.vddc_dep_on_dal_pwrl, nullptr);
    }
  });
  (void)lines;
}

TEST(Smu7Init, sclk_cap_quirk_only_without_overdrive) {
  std::vector<std::string> lines = on_machine([&] {
    for (bool od : {false, true}) {
      Rig rig(orv::CHIP_DEDUZUV11, false);
      rig.pdev.device = 0x67B0;
      rig.pdev.subsystem_vendor = 0x1043;
      rig.h.od_enabled = od;
       ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
      // Clocks count in units of 10 kHz: the cap 104000 is the 1040000 kHz of the log line, and
      // 0xFFFFFFFF means no cap.
      EXPECT_EQ(pk::smu7_priv(rig.hw())->sclk_cap, od ? 0xFFFFFFFFu : 104000u);
      pk::smu7_hwmgr_backend_fini(rig.hw());
    }
  });
  EXPECT_EQ(count_lines(lines, "sclk cap: 1040000 kHz on quirky ASIC"), 1);   // without overdrive only
}

TEST(Smu7Init, uncontrolled_rails_clear_their_capabilities_and_device_quirk) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10, false);
    // All five are switched on by hand first, so that finding them off afterwards proves that
    // initialisation cleared them.
    for (u32 cap : {pk::phm_cap_vddgfx_control, pk::phm_cap_mvdd_control, pk::phm_cap_vddci_control,
                    pk::phm_cap_power_containment, pk::phm_cap_clock_stretcher})
      rig.set_cap(cap);
    rig.pdev.device = 0x699F;
    rig.pdev.revision = 0xCF;
    // The UVD and VCE capabilities are not set by hand like the five above, so finding them on
    // below is the work of initialisation with these two flags raised.
    rig.adev->pg_flags = (1u << 3) | (1u << 4);
     ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    auto* d = pk::smu7_priv(rig.hw());
    EXPECT_EQ(d->vddc_control, 0u);
    EXPECT_EQ(d->mvdd_control, 0u);
    for (u32 cap : {pk::phm_cap_vddgfx_control, pk::phm_cap_mvdd_control, pk::phm_cap_vddci_control,
                    pk::phm_cap_power_containment, pk::phm_cap_clock_stretcher})
      EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), cap)) << cap;
    EXPECT_FALSE(d->enable_tdc_limit_feature);
    EXPECT_FALSE(d->enable_pkg_pwr_tracking_feature);
    EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_uvd_power_gating));
    EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_vce_power_gating));
    // No internal spread spectrum in a BIOS-less board.
    EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_engine_spread_spectrum));
    pk::smu7_hwmgr_backend_fini(rig.hw());
  });
  (void)lines;
}

TEST(Smu7Init, display_clock_table_with_a_display_block) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 chip : {orv::CHIP_DUVA, orv::CHIP_DEDUZUV10}) {
      Rig rig(chip, false);
      // The device keeps only a pointer to this version record, so it is static and outlives the
      // Rig, whose destructor runs at the end of the loop body.
      static const orv::zeduve_ip_block_version dce = {.type = orv::DOV_IP_BLOCK_TYPE_DCE};
      rig.adev->ip_blocks[0].version = &dce;
      rig.adev->num_ip_blocks = 1;
       ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
      const auto* t = rig.h.vddc_dependency_on_display_clock;
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(t->count, 4u);
      // The table depends on the chip: both have four entries, but DUVA starts from clock 0 and
      // DEDUZUV10 from 38918.
      if (chip == orv::CHIP_DUVA) {
        EXPECT_EQ(t->entries[0].clk, 0u);
        EXPECT_EQ(t->entries[3].clk, 62500u);
        EXPECT_EQ(t->entries[3].v, 900u);
      } else {
        EXPECT_EQ(t->entries[0].clk, 38918u);
        EXPECT_EQ(t->entries[1].v, 740u);
      }
      pk::smu7_hwmgr_backend_fini(rig.hw());
      EXPECT_EQ(rig.h.vddc_dependency_on_display_clock, nullptr);
    }
  });
  (void)lines;
}

TEST(Smu7Init, version1_limits_and_clock_stretcher) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10, false);
    // 0xFF01 is a leakage id. Taken as a number it is 65281 and would win a plain search for the
    // maximum, so the AC limit of 1150 shows that it was passed over.
    rig.vddc_lookup({900, 1000, 1150, 0xFF01});
    // These rows leave vddc at 0; index 1 turns it into 1000, and index 2 of the memory rows into
    // 1150. The fourth value of a memory row is vddci, and the last row's 900 becomes the AC
    // limit.
    rig.sclk({{30000, 0}, {60000, 1}, {90000, 1}});
    rig.mclk({{15000, 0, 0, 800}, {175000, 2, 0, 900}});
    rig.cac().clock_stretch_amount = 5;
     ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_clock_stretcher));
    // The dependency voltages come from the lookup table; the AC VDDC is the
    // highest real lookup voltage on this chip.
    EXPECT_EQ(rig.v1->vdd_dep_on_sclk->entries[2].vddc, 1000);
    EXPECT_EQ(rig.v1->vdd_dep_on_mclk->entries[1].vddc, 1150);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.sclk, 90000u);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.mclk, 175000u);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddc, 1150);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddci, 900);
    pk::smu7_hwmgr_backend_fini(rig.hw());
  });
  (void)lines;
}

TEST(Smu7Init, version0_limits_and_patching) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_VURURI, false);
    rig.h.pp_table_version = 0;
    // The memory rows run from 950 to 1000, inside the 900 to 1100 of these rows, so the VDDC
    // minimum and maximum checked below can only come from the engine rows.
    rig.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 900}, {80000, 1100}});
    rig.h.vddc_dependency_on_mclk = Rig::dep0({{15000, 950}, {120000, 1000}});
    rig.h.vddci_dependency_on_mclk = Rig::dep0({{15000, 850}, {120000, 950}});
     ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    auto* d = pk::smu7_priv(rig.hw());
    EXPECT_EQ(d->min_vddc_in_pptable, 900);
    EXPECT_EQ(d->max_vddc_in_pptable, 1100);
    EXPECT_EQ(d->min_vddci_in_pptable, 850);
    EXPECT_EQ(d->max_vddci_in_pptable, 950);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.sclk, 80000u);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.mclk, 120000u);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddc, 1100);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddci, 950);
    pk::smu7_hwmgr_backend_fini(rig.hw());
  });
  (void)lines;
}

TEST(Smu7Init, missing_dependency_tables_only_warn) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10, false);
    rig.tables();
    // The 7 is a marker: with no engine table there is nothing to take a limit from, so it must
    // survive initialisation.
    rig.h.max_clock_voltage_on_ac.sclk = 7;
     ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.sclk, 7u);
    pk::smu7_hwmgr_backend_fini(rig.hw());
    // The newest Rig owns the global bench pointer, so everything that touches registers or
    // messages for the first one has to be done before this line.
    Rig rig0(orv::CHIP_DUVA, false);
    rig0.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 900}});
     ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig0.hw()), 0);
    EXPECT_EQ(pk::smu7_priv(rig0.hw())->max_vddc_in_pptable, 0);
    pk::smu7_hwmgr_backend_fini(rig0.hw());
  });
  EXPECT_EQ(count_lines(lines, "VDD dependency on SCLK table is missing."), 1);
  EXPECT_EQ(count_lines(lines, "VDDC dependency on MCLK table is missing. This table is mandatory"), 1);
}

// ---- leakage voltages ----

TEST(Smu7Leakage, patching_replaces_the_first_match_and_flags_leftover_ids) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    pk::smu7_leakage_voltage m{};
    m.count = 2;
    // The same id is listed twice on purpose: the first entry wins, giving 1100 and not 1200.
    m.leakage_id[0] = 0xFF01, m.actual_voltage[0] = 1100;
    m.leakage_id[1] = 0xFF01, m.actual_voltage[1] = 1200;
    // Three outcomes: a is in the list and is replaced; b looks like an id but is not listed, so
    // it stays and is reported; c is a plain voltage that passes silently. Hence the one log line
    // below.
    uint16_t a = 0xFF01, b = 0xFF05, c = 900;
    orv::u32 w = 0xFF01;
  
      pk::smu7_patch_leakage_u16(&a, &m);
      pk::smu7_patch_leakage_u16(&b, &m);
      pk::smu7_patch_leakage_u16(&c, &m);
      pk::smu7_patch_leakage_u32(&w, &m);
  
    EXPECT_EQ(a, 1100);
    EXPECT_EQ(b, 0xFF05);
    EXPECT_EQ(c, 900);
    EXPECT_EQ(w, 1100u);
  });
  EXPECT_EQ(count_lines(lines, "Voltage value looks like a Leakage ID but it's not patched"), 1);
}

TEST(Smu7Leakage, add_voltage_appends_overwrites_and_refuses) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    auto* t = Rig::lookup({900, 1000});
    // Marking the 1000 entry as calculated protects it: adding 1000 again succeeds, yet its
    // us_cac_low stays 0 rather than becoming 5.
    t->entries[1].us_calculated = 1;
    int r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
    auto* empty = Rig::lookup({});
  
      const pk::phm_ppt_v1_voltage_lookup_record a{0, 1000, 5, 5, 5}, b{0, 900, 7, 8, 9}, c{0, 1200, 1, 2, 3};
      r1 = pk::phm_add_voltage(rig.hw(), t, &a);   // calculated already: unchanged
      r2 = pk::phm_add_voltage(rig.hw(), t, &b);   // from the BIOS: overwritten
      r3 = pk::phm_add_voltage(rig.hw(), t, &c);   // new: appended
      r4 = pk::phm_add_voltage(rig.hw(), empty, &c);
      // The limit drops to the current count of three. Adding 1200 then fails although that
      // voltage is already in the table, so a full table refuses even a voltage it holds.
      rig.bench.mac[pk::smum_mac_max_vddgfx_levels] = 3;
      r5 = pk::phm_add_voltage(rig.hw(), t, &c);   // full
  
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(r3, 0);
    EXPECT_EQ(r4, -22);
    EXPECT_EQ(r5, -22);
    ASSERT_EQ(t->count, 3u);
    EXPECT_EQ(t->entries[1].us_cac_low, 0);
    // The record passed in had 0 here; phm_add_voltage marks what it writes as calculated, so a
    // later add of 900 would leave this entry alone.
    EXPECT_EQ(t->entries[0].us_calculated, 1);
    EXPECT_EQ(t->entries[0].us_cac_high, 9);
    EXPECT_EQ(t->entries[2].us_vdd, 1200);
    orv::kfree(t);
    orv::kfree(empty);
  });
  (void)lines;
}

TEST(Smu7Leakage, sort_is_ascending_and_keeps_equal_voltages_in_order) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    auto* t = Rig::lookup({1100, 900, 1000, 900});
    // The two 900 entries differ just in this tag, so a sort that swaps equal voltages would show
    // as 2 before 1.
    t->entries[1].us_cac_low = 1;
    t->entries[3].us_cac_low = 2;
    int rc = 0, empty_rc = 0;
    auto* e = Rig::lookup({});
  
      rc = pk::smu7_sort_lookup_table(rig.hw(), t);
      empty_rc = pk::smu7_sort_lookup_table(rig.hw(), e);
  
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(empty_rc, -22);
    const uint16_t want[] = {900, 900, 1000, 1100};
    for (int i = 0; i < 4; i++) EXPECT_EQ(t->entries[i].us_vdd, want[i]);
    EXPECT_EQ(t->entries[0].us_cac_low, 1);
    EXPECT_EQ(t->entries[1].us_cac_low, 2);
    orv::kfree(t);
    orv::kfree(e);
  });
  (void)lines;
}

TEST(Smu7Leakage, out_of_bounds_index_stops_that_table_only) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    rig.vddc_lookup({1000, 900});
    // Rows 0 and 2 use the same valid index 1, so the 900 in one and the 0 in the other show that
    // filling stopped at row 1, whose index 5 exceeds the two-entry lookup table.
    rig.sclk({{30000, 1}, {60000, 5}, {90000, 1}});
    rig.mclk({{15000, 1}});
    pk::smu7_complete_dependency_tables(rig.hw());
    EXPECT_EQ(rig.v1->vdd_dep_on_sclk->entries[0].vddc, 900);
    EXPECT_EQ(rig.v1->vdd_dep_on_sclk->entries[2].vddc, 0);
    // The bad index ends the filling step: the memory table is not filled.
    EXPECT_EQ(rig.v1->vdd_dep_on_mclk->entries[0].vddc, 0);
    // The sort of the later step still ran.
    EXPECT_EQ(rig.v1->vddc_lookup_table->entries[0].us_vdd, 900);
  });
  EXPECT_EQ(count_lines(lines, "sclk[1] vddc index 5 out of bounds (2)"), 1);
}

TEST(Smu7Leakage, vddgfx_completion_computes_offsets_and_adds_voltages) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig;
    // In this mode the rails are derived from each other: engine rows take vddgfx through the
    // index and add the offset to get vddc, memory rows take vddc and add it to get vddgfx.
    rig.d->vddgfx_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
    rig.d->vddgfx_leakage.count = 1;
    rig.d->vddgfx_leakage.leakage_id[0] = 0xFF02;
    rig.d->vddgfx_leakage.actual_voltage[0] = 950;
    rig.vddgfx_lookup({0xFF02, 1100});
    rig.vddc_lookup({800});
    // The offset 0xFFF5 counts as 65525 - 65535 = -10, one step away from two's complement, so
    // 1100 becomes 1090. Row 0 starts from 0xFF02, which has to be patched to 950 before 50 is
    // added.
    rig.sclk({{30000, 0, 0, 0, 0, 50}, {60000, 1, 0, 0, 0, 0xFFF5}});   // +50, -10
    rig.mclk({{15000, 0, 0, 0, 0, 25}});
    pk::smu7_complete_dependency_tables(rig.hw());
    const auto* s = rig.v1->vdd_dep_on_sclk;
    EXPECT_EQ(s->entries[0].vddgfx, 950);
    EXPECT_EQ(s->entries[0].vddc, 1000);
    EXPECT_EQ(s->entries[1].vddc, 1100 - 10);
    EXPECT_EQ(rig.v1->vdd_dep_on_mclk->entries[0].vddgfx, 825);
    // Computed VDDC voltages joined the sorted VDDC lookup table.
    const auto* l = rig.v1->vddc_lookup_table;
    ASSERT_EQ(l->count, 3u);
    EXPECT_EQ(l->entries[0].us_vdd, 800);
    EXPECT_EQ(l->entries[1].us_vdd, 1000);
    EXPECT_EQ(l->entries[2].us_vdd, 1090);
    EXPECT_EQ(l->entries[2].us_calculated, 1);
    const auto* gl = rig.v1->vddgfx_lookup_table;
    ASSERT_EQ(gl->count, 3u);
    // The memory row's 800 + 25 = 825 joins 950 and 1100 and sorts to the front.
    EXPECT_EQ(gl->entries[0].us_vdd, 825);
  });
  (void)lines;
}

struct RoCase {
  u32 chip;
  uint16_t device;
  uint8_t revision;
  uint16_t vendor;
  u32 lo, hi;
};

TEST(Smu7Leakage, ring_oscillator_range_by_board) {
  std::vector<std::string> lines = on_machine([&] {
    // A board without a video BIOS reads EVV revision 0.
    const RoCase cases[] = {
        {orv::CHIP_DEDUZUV10, 0x67DF, 0xE7, 0, 1200, 2500}, {orv::CHIP_DEDUZUV10, 0x6FDF, 0xFF, 0, 1200, 2500},
        {orv::CHIP_DEDUZUV11, 0x67FF, 0xCF, 0, 900, 2100},  {orv::CHIP_DEDUZUV10, 0x67EF, 0xE2, 0, 900, 2100},
        {orv::CHIP_DEDUZUV10, 0x67DF, 0xC7, 0x106B, 1000, 2300}, {orv::CHIP_DEDUZUV10, 0x67DF, 0xC7, 0, 1000, 2300},
        {orv::CHIP_DEDUZUV11, 0x67EF, 0xC7, 0, 1100, 2100}, {orv::CHIP_DEDUZUV12, 0x699F, 0xC7, 0, 1100, 2100},
    };
    // The rows show what decides: 0x67DF goes from 1200-2500 to 1000-2300 when the revision
    // changes from 0xE7 to 0xC7, 0x67EF at 0xE2 on DEDUZUV10 gets the same range as 0x67FF at 0xCF
    // on DEDUZUV11, and vendor 0x106B makes no difference at EVV revision 0.
    for (const RoCase& c : cases) {
      Rig rig(c.chip);
      rig.pdev.device = c.device;
      rig.pdev.revision = c.revision;
      rig.pdev.subsystem_vendor = c.vendor;
       pk::smu7_compute_ro_range(rig.hw());
      EXPECT_EQ(rig.d->ro_range_minimum, c.lo) << std::hex << c.device << " " << int(c.revision);
      EXPECT_EQ(rig.d->ro_range_maximum, c.hi);
    }
  });
  (void)lines;
}

TEST(Smu7Leakage, evv_range_only_on_deduzuv) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 chip : {orv::CHIP_DEDUZUV10, orv::CHIP_ZOROV}) {
      Rig rig(chip);
      rig.vddc_lookup({900});
      rig.sclk({{30000, 0}});
      int rc = -1;
       rc = pk::smu7_get_evv_voltages(rig.hw());
      EXPECT_EQ(rc, 0);
      // ZOROV keeps the zero of the fresh record. The leakage list stays empty on both chips
      // because 900 is a real voltage and not a leakage id.
      EXPECT_EQ(rig.d->ro_range_minimum, chip == orv::CHIP_ZOROV ? 0u : 1000u);
      EXPECT_EQ(rig.d->vddc_leakage.count, 0);
    }
  });
  (void)lines;
}

TEST(Smu7Leakage, stretcher_without_version1_table_fails_evv) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_DUVA);
    rig.h.pp_table_version = 0;
    // The capability alone is not enough: this Rig has no version-1.0 table information to draw
    // on, so the call must fail. rc starts at 0 so that the -22 can only come from the call.
    rig.set_cap(pk::phm_cap_clock_stretcher);
    int rc = 0;
    rc = pk::smu7_get_evv_voltages(rig.hw());
    EXPECT_EQ(rc, -22);
  });
  (void)lines;
}

TEST(Smu7Leakage, version0_patching_covers_every_table) {
  std::vector<std::string> lines = on_machine([&] {
    Rig rig(orv::CHIP_VURURI);
    rig.h.pp_table_version = 0;
    rig.d->vddc_leakage.count = 1;
    // Both lists use the same id with different voltages, so each result below tells which list
    // was applied: 1050 for the VDDC fields, 880 for the VDDCI ones.
    rig.d->vddc_leakage.leakage_id[0] = 0xFF03;
    rig.d->vddc_leakage.actual_voltage[0] = 1050;
    rig.d->vddci_leakage.count = 1;
    rig.d->vddci_leakage.leakage_id[0] = 0xFF03;
    rig.d->vddci_leakage.actual_voltage[0] = 880;
    rig.h.vddc_dependency_on_sclk = Rig::dep0({{30000, 0xFF03}});
    rig.h.vddc_dependency_on_mclk = Rig::dep0({{30000, 0xFF03}});
    rig.h.vddci_dependency_on_mclk = Rig::dep0({{30000, 0xFF03}});
    rig.h.max_clock_voltage_on_ac.vddc = 0xFF03;
    rig.h.max_clock_voltage_on_dc.vddci = 0xFF03;
    // table() returns zeroed memory, so count is set by hand. Storing the pointer in rig.h passes
    // ownership to the Rig, whose destructor frees it.
    auto* cac = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(1);
    cac->count = 1;
    cac->entries[0].vddc = 0xFF03;
    rig.h.cac_leakage_table = cac;
    pk::smu7_patch_voltage_tables_v0(rig.hw());
    EXPECT_EQ(rig.h.vddc_dependency_on_sclk->entries[0].v, 1050u);
    EXPECT_EQ(rig.h.vddc_dependency_on_mclk->entries[0].v, 1050u);
    EXPECT_EQ(rig.h.vddci_dependency_on_mclk->entries[0].v, 880u);
    EXPECT_EQ(rig.h.max_clock_voltage_on_ac.vddc, 1050);
    EXPECT_EQ(rig.h.max_clock_voltage_on_dc.vddci, 880);
    EXPECT_EQ(cac->entries[0].vddc, 1050);
  });
  (void)lines;
}

}  // namespace s7_init_test
