// The back end's and the SMU manager's wrappers: answers for empty slots,
// the thermal range, the display configuration, the clock information and
// the locked message senders.
#include "tests/powerkit/pk_fixture.h"

namespace {

using pkt::Bare;
namespace pk = orv::pk;

// Every slot is null. It stands for a back end that is present but implements nothing, which the
// wrappers treat differently from having no table at all.
const pk::pp_hwmgr_funcs kEmpty = {};
const pk::pp_smumgr_funcs kEmptySmu = {.name = "empty"};

// Runs each wrapper through three stages: no manager, a manager without tables, and tables with
// empty slots. The first two must give -22 everywhere; the third gives 0 where the slot is
// optional and -22 where the caller depends on it.
TEST(PhmWrappers, empty_slots_and_missing_tables) {
  struct Row {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. Wrappers that take more
    // arguments can so be listed beside those that take the manager alone.
    int (*call)(pk::pp_hwmgr*);
    int empty;   // answer for an empty slot
  } const rows[] = {
      {"setup_asic", pk::phm_setup_asic, 0},
      {"power_off_asic", pk::phm_power_off_asic, 0},
      {"set_power_state", [](pk::pp_hwmgr* h) { return pk::phm_set_power_state(h, nullptr, nullptr); }, 0},
      {"force_dpm_levels", [](pk::pp_hwmgr* h) { return pk::phm_force_dpm_levels(h, 1); }, 0},
      {"apply_state_adjust", [](pk::pp_hwmgr* h) { return pk::phm_apply_state_adjust_rules(h, nullptr, nullptr); }, 0},
      {"apply_clock_adjust", pk::phm_apply_clock_adjust_rules, 0},
      {"powerdown_uvd", pk::phm_powerdown_uvd, 0},
      {"disable_gatings", pk::phm_disable_clock_power_gatings, 0},
      {"pre_display", pk::phm_pre_display_configuration_changed, 0},
      {"display_changed", pk::phm_display_configuration_changed, 0},
      {"notify_after", pk::phm_notify_smc_display_config_after_ps_adjustment, 0},
      {"stop_thermal", pk::phm_stop_thermal_controller, -22},
      {"register_irq", pk::phm_register_irq_handlers, 0},
      {"start_thermal", pk::phm_start_thermal_controller, 0},
      {"states_equal", [](pk::pp_hwmgr* h) { bool e; return pk::phm_check_states_equal(h, nullptr, nullptr, &e); }, -22},
      {"dal_power_level", [](pk::pp_hwmgr* h) { pk::phm_simple_clock_info i; return pk::phm_get_dal_power_level(h, &i); }, -22},
      {"cpu_power", pk::phm_set_cpu_power_state, 0},
      {"perf_level", [](pk::pp_hwmgr* h) { pk::phm_performance_level l; return pk::phm_get_performance_level(h, nullptr, 0, 0, &l); }, -22},
      {"shallow_sleep", [](pk::pp_hwmgr* h) { return pk::phm_get_current_shallow_sleep_clocks(h, nullptr, nullptr); }, -22},
      {"clock_by_type", [](pk::pp_hwmgr* h) { return pk::phm_get_clock_by_type(h, 2, nullptr); }, -22},
      {"with_latency", [](pk::pp_hwmgr* h) { return pk::phm_get_clock_by_type_with_latency(h, 2, nullptr); }, -22},
      {"with_voltage", [](pk::pp_hwmgr* h) { return pk::phm_get_clock_by_type_with_voltage(h, 2, nullptr); }, -22},
      {"watermarks", [](pk::pp_hwmgr* h) { return pk::phm_set_watermarks_for_clocks_ranges(h, nullptr); }, -22},
      {"clock_voltage", [](pk::pp_hwmgr* h) { return pk::phm_display_clock_voltage_request(h, nullptr); }, -22},
      {"max_high", [](pk::pp_hwmgr* h) { return pk::phm_get_max_high_clocks(h, nullptr); }, -22},
      {"ctf", pk::phm_disable_smc_firmware_ctf, -22},
      {"active_count", [](pk::pp_hwmgr* h) { return pk::phm_set_active_display_count(h, 1); }, -22},
      {"enable_dpm", pk::phm_enable_dynamic_state_management, -22},
      {"disable_dpm", pk::phm_disable_dynamic_state_management, -22},
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      Bare b;
      EXPECT_EQ(r.call(nullptr), -22);
      EXPECT_EQ(r.call(b.hw), -22);   // no table
      b.hw->hwmgr_funcs = &kEmpty;
      // The disable_dpm row depends on this. If DPM were reported as stopped, the wrapper would
      // return 0 before it got to the empty slot, and the expected -22 would not appear.
      b.hw->smumgr_funcs = &kEmptySmu;   // reports DPM running
      EXPECT_EQ(r.call(b.hw), r.empty);
    }
  });
}

TEST(PhmWrappers, display_slots_drop_the_back_end_result) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    EXPECT_EQ(pk::phm_pre_display_configuration_changed(b.hw), 0);
    EXPECT_EQ(pk::phm_display_configuration_changed(b.hw), 0);
    EXPECT_EQ(pk::phm_notify_smc_display_config_after_ps_adjustment(b.hw), 0);
    // The recorded names prove that the three zeros come from wrappers that called their slots,
    // and not from the shortcut for empty ones.
    EXPECT_EQ(b.script.calls, (std::vector<std::string>{"pre_display", "display_changed", "notify_after"}));
  });
}

TEST(PhmWrappers, virtual_function_skips_thermal_and_ctf) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    b.hw->not_vf = false;
    // DPM running and the thermal cap are what the disable and start wrappers otherwise need to
    // reach the back end. With both given, not_vf is the only thing that can hold them back.
    b.script.dpm_running = true;
    orv::pk::phm_cap_set(b.hw, pk::phm_cap_thermal_controller);
    // A marker value: if the start wrapper filled in the temperature range for a virtual function,
    // the 1 would be overwritten.
    b.adev->pm.thermal.max_temp = 1;
    EXPECT_EQ(pk::phm_stop_thermal_controller(b.hw), 0);
    EXPECT_EQ(pk::phm_disable_smc_firmware_ctf(b.hw), 0);
    EXPECT_EQ(pk::phm_start_thermal_controller(b.hw), 0);
    EXPECT_EQ(pk::phm_disable_dynamic_state_management(b.hw), 0);
    EXPECT_TRUE(b.script.calls.empty());
    EXPECT_EQ(b.adev->pm.thermal.max_temp, 1);
  });
}

// Follows the range from the built-in default of 0 to 80000, through the back end's own values, to
// the device. The thermal controller gets its turn only when the cap is set.
TEST(PhmWrappers, start_thermal_controller_fills_the_device_range) {
  static const pk::pp_hwmgr_funcs no_range = [] {
    pk::pp_hwmgr_funcs f = pkt::kFullBackend;
    f.get_thermal_temperature_range = nullptr;
    return f;
  }();
  struct Row {
    const pk::pp_hwmgr_funcs* f;
    bool cap;
    bool started;
    int max, hot_crit;
  } const rows[] = {
      {&pkt::kFullBackend, false, false, 80000, 105000},   // back end's range, no controller
      {&no_range, false, false, 80000, 80000},             // the default range
      {&pkt::kFullBackend, true, true, 95000, 105000},     // the controller may change it
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      Bare b;
      b.use_test_layers(r.f);
      if (r.cap) pk::phm_cap_set(b.hw, pk::phm_cap_thermal_controller);
      // An unusual answer that tells the two paths apart: 3 when the controller was started, 0
      // when it was skipped. The range must reach the device even with this nonzero answer.
      b.script.start_thermal_rc = 3;
      EXPECT_EQ(pk::phm_start_thermal_controller(b.hw), r.started ? 3 : 0);
      EXPECT_EQ(b.script.called("start_thermal"), r.started);
      const auto& t = b.adev->pm.thermal;
      EXPECT_EQ(t.min_temp, 0);
      // In the third row the controller raises the maximum from 80000 to 95000. The device shows
      // the new value, so the range is copied after the controller has run.
      EXPECT_EQ(t.max_temp, r.max);
      EXPECT_EQ(t.max_edge_emergency_temp, 80000);
      EXPECT_EQ(t.max_hotspot_crit_temp, r.hot_crit);
      EXPECT_EQ(t.max_hotspot_emergency_temp, 80000);
      EXPECT_EQ(t.max_mem_crit_temp, 80000);
      EXPECT_EQ(t.max_mem_emergency_temp, 80000);
      // The controller is handed a range that already holds the back end's 105000, so the back end
      // has to be asked before the controller starts.
      if (r.started) EXPECT_EQ(b.script.range_seen.hotspot_crit_max, 105000);
    }
  });
}

TEST(PhmWrappers, smc_update_is_never_required_for_one_vf) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    // The back end keeps asking for an update during the whole test. The false after one_vf is set
    // is therefore the wrapper's decision. A null manager also gives false here, not -22.
    b.script.smc_update = true;
    EXPECT_TRUE(pk::phm_check_smc_update_required_for_display_configuration(b.hw));
    b.hw->one_vf = true;
    EXPECT_FALSE(pk::phm_check_smc_update_required_for_display_configuration(b.hw));
    EXPECT_FALSE(pk::phm_check_smc_update_required_for_display_configuration(nullptr));
  });
}

TEST(PhmWrappers, store_display_configuration) {
  static const pk::pp_hwmgr_funcs no_cc6 = [] {
    pk::pp_hwmgr_funcs f = pkt::kFullBackend;
    f.store_cc6_data = nullptr;
    return f;
  }();
  pkt::on_machine([] {
    orv::zeduve_pp_display_configuration cfg{};
    cfg.num_display = 2;
    cfg.min_dcef_deep_sleep_set_clk = 777;
    cfg.cpu_pstate_separation_time = 40;
    cfg.cpu_cc6_disable = true;
    cfg.nb_pstate_switch_disable = true;
    Bare b;
    b.use_test_layers();
    EXPECT_EQ(pk::phm_store_dal_configuration_data(b.hw, &cfg), 0);
    // The three steps come in this order. The closing 101 agrees with the two flags set above and
    // one between them left at false.
    EXPECT_EQ(b.script.calls, (std::vector<std::string>{"ds_dcef 777", "active 2", "cc6 40 101"}));
    EXPECT_EQ(pk::phm_store_dal_configuration_data(b.hw, nullptr), -22);
    Bare n;
    n.use_test_layers(&no_cc6);
    // The missing slot is noticed only when its turn comes. The deep sleep clock and the display
    // count have been sent by then and are not taken back.
    EXPECT_EQ(pk::phm_store_dal_configuration_data(n.hw, &cfg), -22);
    EXPECT_EQ(n.script.calls, (std::vector<std::string>{"ds_dcef 777", "active 2"}));
  });
}

TEST(PhmWrappers, clock_info_from_the_lowest_and_highest_levels) {
  auto lines = pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    // With three levels the highest index is 2, so the wrapper asks for level 0 to fill the
    // minimum fields and for level 2 to fill the maximum ones.
    b.hw->hw_activity_perf_levels = 3;
    pk::pp_hw_power_state st{};
    pk::phm_clock_info ci{};
    EXPECT_EQ(pk::phm_get_clock_info(b.hw, &st, &ci, 1), 0);
    // The second number in each entry is the level index. It shows up again in the clocks: 1000
    // and 2000 for index 0, 1002 and 2002 for index 2.
    EXPECT_EQ(b.script.calls, (std::vector<std::string>{"level 0 0", "level 1 2"}));
    EXPECT_EQ(ci.min_eng_clk, 1000u);
    EXPECT_EQ(ci.min_mem_clk, 2000u);
    EXPECT_EQ(ci.min_bus_bandwidth, 21u);
    EXPECT_EQ(ci.max_eng_clk, 1002u);
    EXPECT_EQ(ci.max_mem_clk, 2002u);
    EXPECT_EQ(ci.max_bus_bandwidth, 35u);
    EXPECT_EQ(pk::phm_get_clock_info(b.hw, nullptr, &ci, 0), -22);
    EXPECT_EQ(pk::phm_get_clock_info(b.hw, &st, nullptr, 0), -22);
    b.hw->hwmgr_funcs = &kEmpty;
    EXPECT_EQ(pk::phm_get_clock_info(b.hw, &st, &ci, 0), -22);
  });
  // The null state and the null output each log this line. The call with the empty table passes
  // that check and fails later, at the minimum clocks, with the other message.
  EXPECT_EQ(pkt::count_lines(lines, "Invalid Input!"), 2);
  EXPECT_EQ(pkt::count_lines(lines, "Failed to retrieve minimum clocks."), 1);
}

// Enabling is skipped only when DPM runs, the device is in suspend, and it is not a single virtual
// function, not passed through and not a DADED. The first row meets all five conditions and each
// later row breaks exactly one of them.
TEST(PhmWrappers, enable_and_disable_dpm_follow_the_smu_state) {
  struct Row {
    bool one_vf, running, passthrough, suspend;
    uint32_t chip;
    bool enable_called;
  } const rows[] = {
      {false, true, false, true, orv::CHIP_VIVUR, false},   // resume with DPM still running
      {true, true, false, true, orv::CHIP_VIVUR, true},
      {false, false, false, true, orv::CHIP_VIVUR, true},
      {false, true, true, true, orv::CHIP_VIVUR, true},
      {false, true, false, false, orv::CHIP_VIVUR, true},
      {false, true, false, true, orv::CHIP_DADED, true},
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      Bare b;
      b.use_test_layers();
      b.hw->one_vf = r.one_vf;
      b.hw->chip_id = r.chip;
      b.script.dpm_running = r.running;
      if (r.passthrough) b.adev->virt.caps |= orv::ZEDUVE_PASSTHROUGH_MODE;
      b.adev->in_suspend = r.suspend;
      // The error makes the two outcomes distinct: -5 means the back end was asked, 0 means the
      // call was left out.
      b.script.enable_rc = -5;
      EXPECT_EQ(pk::phm_enable_dynamic_state_management(b.hw), r.enable_called ? -5 : 0);
      EXPECT_EQ(b.script.called("enable"), r.enable_called);
    }
    Bare d;
    d.use_test_layers();
    EXPECT_EQ(pk::phm_disable_dynamic_state_management(d.hw), 0);
    // Disabling a DPM that is not running succeeds without touching the back end. Once the script
    // reports it as running, the same call goes through.
    EXPECT_FALSE(d.script.called("disable"));
    d.script.dpm_running = true;
    EXPECT_EQ(pk::phm_disable_dynamic_state_management(d.hw), 0);
    EXPECT_TRUE(d.script.called("disable"));
  });
}

// Sending and reading the answer happen under msg_lock, so that another sender cannot replace the
// answer in between. The test checks that the lock is held during the send and free again on both
// the good and the failed path.
TEST(SmumWrappers, message_send_reads_the_answer_under_the_lock) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    uint32_t v = 0;
    EXPECT_EQ(pk::smum_send_msg_to_smc(b.hw, 0x1ab, &v), 0);
    EXPECT_EQ(b.script.last_msg, 0x1ab);
    EXPECT_TRUE(b.script.lock_held_in_send);
    EXPECT_EQ(v, 0x1234u);
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->msg_lock));
    // A null output pointer is allowed and means that no answer is wanted.
    EXPECT_EQ(pk::smum_send_msg_to_smc_with_parameter(b.hw, 0x2cd, 0xdeadbeef, nullptr), 0);
    EXPECT_EQ(b.script.last_param, 0xdeadbeefu);
    // A failed send leaves the output alone and the lock free.
    b.script.send_rc = -62;
    // 99 differs from the 0x1234 the layer answers with, so a failed send that still wrote the
    // output would be seen.
    v = 99;
    EXPECT_EQ(pk::smum_send_msg_to_smc(b.hw, 1, &v), -62);
    EXPECT_EQ(pk::smum_send_msg_to_smc_with_parameter(b.hw, 1, 2, &v), -62);
    EXPECT_EQ(v, 99u);
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->msg_lock));
  });
}

TEST(SmumWrappers, send_refuses_before_anything_is_sent) {
  // This manager can send but cannot read an answer back. Asking it for one has to be refused up
  // front, since the message could not be recalled once sent.
  static const pk::pp_smumgr_funcs no_argument = [] {
    pk::pp_smumgr_funcs s = pkt::kSmu;
    s.get_argument = nullptr;
    return s;
  }();
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    b.hw->smumgr_funcs = &no_argument;
    uint32_t v = 5;
    EXPECT_EQ(pk::smum_send_msg_to_smc(b.hw, 7, &v), -22);
    EXPECT_EQ(pk::smum_send_msg_to_smc_with_parameter(b.hw, 7, 1, &v), -22);
    // Still 0 after two calls with message 7, so both were turned down before the send slot was
    // reached.
    EXPECT_EQ(b.script.last_msg, 0);
    EXPECT_EQ(pk::smum_send_msg_to_smc(b.hw, 7, nullptr), 0);   // no answer wanted
    EXPECT_EQ(pk::smum_send_msg_to_smc(nullptr, 7, nullptr), -22);
    b.hw->smumgr_funcs = &kEmptySmu;
    EXPECT_EQ(pk::smum_send_msg_to_smc(b.hw, 7, nullptr), -22);
    EXPECT_EQ(pk::smum_send_msg_to_smc_with_parameter(b.hw, 7, 1, nullptr), -22);
  });
}

// Only the SMU table is set here, so these wrappers work without a back end table. Missing actions
// count as done with 0, while the settings update and the table manager, which move data for the
// caller, answer -22.
TEST(SmumWrappers, empty_slot_answers) {
  pkt::on_machine([] {
    Bare b;
    b.hw->smumgr_funcs = &kEmptySmu;
    void* t = nullptr;
    EXPECT_EQ(pk::smum_download_powerkit_table(b.hw, &t), 0);
    EXPECT_EQ(pk::smum_upload_powerkit_table(b.hw), 0);
    EXPECT_EQ(pk::smum_update_smc_table(b.hw, 1), 0);
    EXPECT_EQ(pk::smum_process_firmware_header(b.hw), 0);
    EXPECT_EQ(pk::smum_update_sclk_threshold(b.hw), 0);
    EXPECT_EQ(pk::smum_thermal_setup_fan_table(b.hw), 0);
    EXPECT_EQ(pk::smum_thermal_avfs_enable(b.hw), 0);
    EXPECT_EQ(pk::smum_init_smc_table(b.hw), 0);
    EXPECT_EQ(pk::smum_populate_all_graphic_levels(b.hw), 0);
    EXPECT_EQ(pk::smum_populate_all_memory_levels(b.hw), 0);
    EXPECT_EQ(pk::smum_initialize_mc_reg_table(b.hw), 0);
    EXPECT_EQ(pk::smum_get_offsetof(b.hw, 0, 1), 0u);
    EXPECT_EQ(pk::smum_get_mac_definition(b.hw, 1), 0u);
    // An absent slot counts as running here, while the AVFS query below takes an absent slot as
    // no.
    EXPECT_TRUE(pk::smum_is_dpm_running(b.hw));
    EXPECT_FALSE(pk::smum_is_hw_avfs_present(b.hw));
    EXPECT_EQ(pk::smum_update_dpm_settings(b.hw, nullptr), -22);
    EXPECT_EQ(pk::smum_smc_table_manager(b.hw, nullptr, 1, true), -22);
    EXPECT_EQ(pk::smum_stop_smc(b.hw), 0);
    // Filled slots pass their answers through, the two handle-less ones too.
    static const pk::pp_smumgr_funcs filled = {
        .name = "filled",
        .update_smc_table = [](pk::pp_hwmgr*, uint32_t type) { return int(type) + 40; },
        .get_offsetof = [](uint32_t type, uint32_t member) { return type * 100 + member; },
        .get_mac_definition = [](uint32_t v) { return v + 8; },
        .is_dpm_running = [](pk::pp_hwmgr*) { return false; },
        .is_hw_avfs_present = [](pk::pp_hwmgr*) { return true; },
        .smc_table_manager = [](pk::pp_hwmgr*, uint8_t*, uint16_t id, bool rw) { return int(id) + (rw ? 1 : 0); },
    };
    b.hw->smumgr_funcs = &filled;
    EXPECT_EQ(pk::smum_update_smc_table(b.hw, 2), 42);
    // The layer computes 1 * 100 + 3 = 103, which also proves that type and member are not swapped
    // on the way.
    EXPECT_EQ(pk::smum_get_offsetof(b.hw, 1, 3), 103u);
    EXPECT_EQ(pk::smum_get_mac_definition(b.hw, 4), 12u);
    // The opposite of what the empty slot gave above, so the answer must come from the slot
    // itself. The same goes for the AVFS query.
    EXPECT_FALSE(pk::smum_is_dpm_running(b.hw));
    EXPECT_TRUE(pk::smum_is_hw_avfs_present(b.hw));
    // 9 for the id plus 1 for the true flag gives 10, so both arguments arrive.
    EXPECT_EQ(pk::smum_smc_table_manager(b.hw, nullptr, 9, true), 10);
  });
}

}  // namespace
