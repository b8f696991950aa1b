// The "smu" block's hooks on the stub chip table: the call order of every
// hook, each failing step's line, chip selection, buffers, the firmware
// start through the model, and the restore of user settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v13_0.h"
#include "tests/swsmu/swsmu_fixture.h"

namespace lifecycle_test {

using namespace swt;
using Calls = std::vector<std::string>;

// Checks which chip functions the block's hooks call, in what order, and what happens when one of
// them fails. The stub table appends each call, with its argument where that matters, to
// stub.calls; take_calls() drains that list and the tests compare it with sequences built from the
// constants here. Failures are injected through stub.fail, through replaced table entries or
// through the slab's failure counter, and teardown is then checked by null pointers and page
// counts. Chip overrides, the stub and the board's device fields outlive a single case, so they
// are reset or restored after use.
const Calls kSwInit = {"init_microcode", "init_smc_tables", "init_power", "i2c_init", "register_irq_handler"};
// These steps are common to a first start, a reset and a resume. Both engines are switched on
// before set_default_dpm_table and off after it, in the opposite order.
const Calls kSetup = {"init_display_count(0)", "set_driver_table_location", "set_tool_table_location",
                      "notify_memory_pool_location", "write_pptable", "run_btc", "set_allowed_mask",
                      "system_features_control(1)", "update_pcie_parameters", "get_thermal_temperature_range",
                      "enable_thermal_alert", "dpm_set_vcn_enable(1)", "dpm_set_jpeg_enable(1)",
                      "set_default_dpm_table", "dpm_set_jpeg_enable(0)", "dpm_set_vcn_enable(0)",
                      "notify_display_change", "set_min_dcef_deep_sleep"};
// A first start puts the readiness checks and the reading of boot values, pptable and allowed
// features in front of the common steps, and the sustainable clocks behind them. A resume repeats
// just the two checks, which is why it builds its own list.
Calls hw_init_calls() {
  Calls c = {"check_fw_status", "check_fw_version", "get_vbios_bootup_values", "setup_pptable",
             "get_allowed_feature_mask"};
  c.insert(c.end(), kSetup.begin(), kSetup.end());
  c.push_back("init_max_sustainable_clocks");
  return c;
}
const Calls kLateInit = {"set_fine_grain_gfx_freq_parameters", "post_init", "set_default_od_settings",
                         "populate_umd_state_clk", "get_power_limit", "get_unique_id", "get_fan_parameters"};
// Suspend, hw_fini and the first half of a reset share this pair. The thermal alert goes off while
// the features are still enabled.
const Calls kCleanup = {"disable_thermal_alert", "system_features_control(0)"};
// The order runs backwards through kSwInit, so the tables are freed only after the power state and
// the I2C bus that were set up later.
const Calls kSwFini = {"i2c_fini", "fini_power", "fini_smc_tables", "fini_microcode"};

// Draining the list makes each comparison cover just the calls since the previous one. A forgotten
// take_calls() would let old calls spill into the next expectation.
Calls take_calls() {
  Calls c = stub.calls;
  stub.calls.clear();
  return c;
}

TEST(SmuLifecycle, hooks_walk_their_steps_in_order) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    adev->pm.pcie_gen_mask = 0x70007;     // up to bit 18: generation value 2
    adev->pm.pcie_mlw_mask = 0x90000;     // bits 16 and 19: width value 4
    ASSERT_EQ(smu_early_init(adev), 0);
    EXPECT_EQ(adev->pp_handle, smu);
    // Early init selects the table but calls nothing in it.
    EXPECT_TRUE(take_calls().empty());
    ASSERT_EQ(smu_sw_init(adev), 0);
    EXPECT_EQ(take_calls(), kSwInit);
    EXPECT_EQ(smu->smu_table.driver_table.size, kPptableBytes);   // the largest but the tool table
    EXPECT_NE(smu->smu_table.driver_table.bo, nullptr);
    EXPECT_NE(smu->smu_table.tables[SMU_TABLE_PMSTATUSLOG].bo, nullptr);
    EXPECT_EQ(smu->smu_table.dummy_read_1_table.size, 0x40000u);
    EXPECT_NE(smu->smu_table.dummy_read_1_table.bo, nullptr);
    // No pool size is configured on this board, so the pool gets no buffer. The chip selection
    // test covers a configured size.
    EXPECT_EQ(smu->smu_table.memory_pool.bo, nullptr);
    EXPECT_EQ(smu->workload_mask, 1u);
    b.mp1.clear_trace();
    ASSERT_EQ(smu_hw_init(adev), 0);
    EXPECT_EQ(take_calls(), hw_init_calls());
    EXPECT_EQ(b.lines("zeduve: SMU is initialized successfully!"), 1u);
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_EQ(stub.pcie_gen, 2u);
    EXPECT_EQ(stub.pcie_width, 4u);
    EXPECT_EQ(adev->pm.thermal.max_temp, 99000);
    // What reached the firmware: the driver table's address, the pptable, the allowed features.
    EXPECT_EQ(b.mp1.driver_table, smu->smu_table.driver_table.mc_address);
    ASSERT_NE(b.mp1.pptable(), nullptr);
    EXPECT_EQ((*b.mp1.pptable())[1], u8(4));
    // The mask has bits in both 32-bit halves, so an upper half lost on the way to the firmware
    // would show here.
    EXPECT_EQ(b.mp1.enabled_features, 0x800000000000000Full);
    EXPECT_EQ(smu->smu_feature.enabled, 0x800000000000000Full);
    ASSERT_EQ(smu_late_init(adev), 0);
    EXPECT_EQ(take_calls(), kLateInit);
    EXPECT_EQ(smu->current_power_limit, 150u);
    EXPECT_EQ(smu->max_power_limit, 200u);
    // Suspend, then resume with a user fan mode of manual and its pwm.
    smu->user_dpm_profile.fan_mode = ZEDUVE_FAN_CTRL_MANUAL;
    smu->user_dpm_profile.fan_speed_pwm = 128;
    smu->watermarks_bitmap = WATERMARKS_EXIST | WATERMARKS_LOADED;
    ASSERT_EQ(smu_suspend(adev), 0);
    Calls suspend = kCleanup;
    suspend.push_back("set_gfx_cgpg(0)");
    EXPECT_EQ(take_calls(), suspend);
    EXPECT_FALSE(adev->dpm_enabled);
    // Suspend drops the loaded mark but keeps the one saying that watermarks exist, since the
    // firmware loses its copy while the driver keeps its own.
    EXPECT_EQ(smu->watermarks_bitmap, WATERMARKS_EXIST);
    EXPECT_EQ(b.mp1.enabled_features, 0u);
    // No device core runs here, so the test sets and clears this flag itself.
    adev->in_suspend = true;
    ASSERT_EQ(smu_resume(adev), 0);
    Calls resume = {"check_fw_status", "check_fw_version"};
    resume.insert(resume.end(), kSetup.begin(), kSetup.end());
    resume.push_back("set_gfx_cgpg(1)");
    // Resume applies the power limit itself, while the user's fan settings wait for late init.
    // There the mode goes first and the pwm after it.
    resume.push_back("set_power_limit");
    EXPECT_EQ(take_calls(), resume);
    EXPECT_EQ(b.lines("zeduve: SMU is resuming..."), 1u);
    EXPECT_EQ(b.lines("zeduve: SMU is resumed successfully!"), 1u);
    ASSERT_EQ(smu_late_init(adev), 0);
    Calls late = kLateInit;
    late.push_back("set_fan_control_mode");
    late.push_back("set_fan_speed_pwm");
    EXPECT_EQ(take_calls(), late);
    EXPECT_EQ(stub.fan_mode_set, ZEDUVE_FAN_CTRL_MANUAL);
    EXPECT_EQ(stub.pwm_set, 128u);
    EXPECT_EQ(smu->user_dpm_profile.flags & SMU_DPM_USER_PROFILE_RESTORE, 0u);
    adev->in_suspend = false;
    // Reset: fini, init and late init in a row, then the user's fan
    // settings once more.
    ASSERT_EQ(smu_reset(smu), 0);
    // Unlike a resume, a reset runs the complete hw_init list, including the boot values and the
    // pptable, and it makes no set_gfx_cgpg call.
    Calls reset = kCleanup;
    const Calls hw = hw_init_calls();
    reset.insert(reset.end(), hw.begin(), hw.end());
    reset.insert(reset.end(), kLateInit.begin(), kLateInit.end());
    reset.push_back("set_fan_control_mode");
    reset.push_back("set_fan_speed_pwm");
    EXPECT_EQ(take_calls(), reset);
    ASSERT_EQ(smu_hw_fini(adev), 0);
    EXPECT_EQ(take_calls(), kCleanup);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    ASSERT_EQ(smu_sw_fini(adev), 0);
    EXPECT_EQ(take_calls(), kSwFini);
    EXPECT_EQ(smu->smu_table.driver_table.bo, nullptr);
    EXPECT_EQ(smu->smu_table.dummy_read_1_table.bo, nullptr);
  });
}

// The hook a case fails in, its slot, and the lines it gives.
struct FailCase {
  const char* slot;
  const char* hook;
  Calls lines;
};

TEST(SmuLifecycle, each_failing_step_prints_its_line_and_fails_the_block) {
  const std::string setup_hw = "zeduve: Failed to setup smc hw!";
  const std::string sw = "zeduve: Failed to sw init smc table!";
  // The slot is the recorded call with its argument, so system_features_control(1) and (0) can
  // fail separately. Lines are listed from the inside out: the failing step's own message first,
  // then that of its caller. Some steps print nothing of their own, and set_default_dpm_table has
  // its text printed twice.
  const FailCase cases[] = {
      {"init_microcode", "sw_init", {"zeduve: Failed to load smu firmware!"}},
      {"init_smc_tables", "sw_init", {"zeduve: Failed to init smc tables!", sw}},
      {"init_power", "sw_init", {"zeduve: Failed to init smu_init_power!", sw}},
      {"i2c_init", "sw_init", {sw}},
      {"register_irq_handler", "sw_init", {"zeduve: Failed to register smc irq handler!"}},
      {"check_fw_status", "hw_init", {"zeduve: SMC is not ready", "zeduve: SMC engine is not correctly up!"}},
      {"check_fw_version", "hw_init", {"zeduve: SMC engine is not correctly up!"}},
      {"get_vbios_bootup_values", "hw_init", {"zeduve: Failed to get VBIOS boot clock values!"}},
      {"setup_pptable", "hw_init", {"zeduve: Failed to setup pptable!"}},
      {"get_allowed_feature_mask", "hw_init", {}},
      {"init_display_count(0)", "hw_init", {"zeduve: Failed to pre-set display count as 0!", setup_hw}},
      {"set_driver_table_location", "hw_init", {"zeduve: Failed to SetDriverDramAddr!", setup_hw}},
      {"set_tool_table_location", "hw_init", {"zeduve: Failed to SetToolsDramAddr!", setup_hw}},
      {"notify_memory_pool_location", "hw_init", {"zeduve: Failed to SetDramLogDramAddr!", setup_hw}},
      {"write_pptable", "hw_init", {"zeduve: Failed to transfer pptable to SMC!", setup_hw}},
      {"run_btc", "hw_init", {setup_hw}},
      {"set_allowed_mask", "hw_init", {"zeduve: Failed to set driver allowed features mask!", setup_hw}},
      {"system_features_control(1)", "hw_init", {"zeduve: Failed to enable requested dpm features!", setup_hw}},
      {"update_pcie_parameters", "hw_init", {"zeduve: Attempt to override pcie params failed!", setup_hw}},
      {"get_thermal_temperature_range", "hw_init", {"zeduve: Failed to get thermal temperature ranges!", setup_hw}},
      {"enable_thermal_alert", "hw_init", {"zeduve: Failed to enable thermal alert!", setup_hw}},
      {"dpm_set_vcn_enable(1)", "hw_init", {"zeduve: Failed to setup default dpm clock tables!", setup_hw}},
      {"set_default_dpm_table",
       "hw_init",
       {"zeduve: Failed to setup default dpm clock tables!", "zeduve: Failed to setup default dpm clock tables!",
        setup_hw}},
      {"notify_display_change", "hw_init", {setup_hw}},
      {"set_min_dcef_deep_sleep", "hw_init", {setup_hw}},
      {"init_max_sustainable_clocks", "hw_init", {"zeduve: Failed to init max sustainable clocks!"}},
      {"post_init", "late_init", {"zeduve: Failed to post smu init!"}},
      {"set_default_od_settings", "late_init", {"zeduve: Failed to setup default OD settings!"}},
      {"populate_umd_state_clk", "late_init", {"zeduve: Failed to populate UMD state clocks!"}},
      {"get_power_limit", "late_init", {"zeduve: Failed to get asic power limits!"}},
      {"disable_thermal_alert", "hw_fini", {"zeduve: Fail to disable thermal alert!"}},
      {"system_features_control(0)",
       "hw_fini",
       {"zeduve: Failed to disable smu features.", "zeduve: Fail to disable dpm features!"}},
      {"fini_power", "sw_fini", {"zeduve: Failed to init smu_fini_power!", "zeduve: Failed to sw fini smc table!"}},
      {"fini_smc_tables",
       "sw_fini",
       {"zeduve: Failed to smu_fini_smc_tables!", "zeduve: Failed to sw fini smc table!"}},
  };
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // Taken once before the loop, so that even a single page kept by one of the cases shows at the
    // end.
    const uint64_t pages_before = b.board.held_pages();
    for (const FailCase& c : cases) {
      SCOPED_TRACE(c.slot);
      *smu = {};
      // The same board serves all cases, so the stub's calls, flags and failure slot start afresh
      // before the new slot is set.
      stub = StubState{};
      stub.fail = c.slot;
      const size_t from = b.line_count();
      struct Hook {
        const char* name;
        int (*fn)(zeduve_device*);
      };
      const Hook hooks[] = {{"early_init", smu_early_init}, {"sw_init", smu_sw_init}, {"hw_init", smu_hw_init},
                            {"late_init", smu_late_init},   {"hw_fini", smu_hw_fini}, {"sw_fini", smu_sw_fini}};
      const char* failed = nullptr;
      // Tells whether sw_init has succeeded without a successful sw_fini since. When sw_init
      // itself fails this stays false and the test tears nothing down, so the hook has to have
      // undone its own work.
      bool sw_done = false;
      for (const Hook& h : hooks) {
        const int r = h.fn(adev);
        if (r) {
          // The stub's error must come through the hook unchanged, not replaced by another code on
          // the way up.
          EXPECT_EQ(r, -EIO) << h.name;
          failed = h.name;
          break;
        }
        if (h.fn == smu_sw_init) sw_done = true;
        if (h.fn == smu_sw_fini) sw_done = false;
      }
      ASSERT_NE(failed, nullptr);
      EXPECT_STREQ(failed, c.hook);
      Calls lines = b.smu_lines(from);
      // Cases that fail in late_init or later have passed hw_init and printed its success line. It
      // is removed so that the table can list the failure lines alone.
      lines.erase(std::remove(lines.begin(), lines.end(), "zeduve: SMU is initialized successfully!"), lines.end());
      EXPECT_EQ(lines, c.lines);
      // The device core then tears down what was set up; nothing is left.
      stub.fail.clear();
      // After a failure in hw_init or late_init both fini hooks run. After one in hw_fini only
      // sw_fini is left. A failed sw_fini is called a second time and must then succeed, so a
      // failure there may not leave the block in a state that cannot be finished.
      if (sw_done && std::string(c.hook) != "sw_fini") {
        if (std::string(c.hook) != "hw_fini") (void)smu_hw_fini(adev);
        EXPECT_EQ(smu_sw_fini(adev), 0);
      } else if (std::string(c.hook) == "sw_fini") {
        EXPECT_EQ(smu_sw_fini(adev), 0);
      }
      EXPECT_EQ(smu->smu_table.driver_table.bo, nullptr);
      EXPECT_EQ(smu->smu_table.dummy_read_1_table.bo, nullptr);
      EXPECT_EQ(smu->smu_table.tables[SMU_TABLE_PMSTATUSLOG].bo, nullptr);
    }
    EXPECT_EQ(b.board.held_pages(), pages_before);
  });
}

// A global, because the hook that reads it is a plain function pointer and cannot capture the
// loop's counter.
int buffer_fail_at;
int oversize_table(smu_context* smu) {
  // A size no kernel buffer on the board can have, and one that a 32-bit
  // size still holds.
  smu->smu_table.tables[buffer_fail_at == 0 ? SMU_TABLE_PMSTATUSLOG : SMU_TABLE_PPTABLE].size = 0xC0000000ull;
  return 0;
}
// The context keeps a pointer to this table, so it needs static storage and cannot be a local of
// the setup function.
smu_ppt_funcs oversize_funcs;
void oversize_setup(smu_context* smu) {
  stub_setup(smu);
  oversize_funcs = kStubFuncs;
  // init_power runs after init_smc_tables has filled in the sizes and before the buffers are
  // allocated, so a size changed in this slot is the one the allocation sees.
  oversize_funcs.init_power = oversize_table;
  smu->ppt_funcs = &oversize_funcs;
}

TEST(SmuLifecycle, buffer_failures_free_what_came_before) {
  // The tool table fails, then the driver table (after the tool table was allocated).
  const char* const texts[] = {"zeduve: VRAM allocation for tool table failed!",
                               "zeduve: VRAM allocation for driver table failed!"};
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const uint64_t pages_before = b.board.held_pages();
    smu_override_chip_setup(CHIP_ZIZA10, oversize_setup);
    for (int n = 0; n < 2; n++) {
      SCOPED_TRACE(n);
      buffer_fail_at = n;
      *smu = {};
      const size_t from = b.line_count();
      ASSERT_EQ(smu_early_init(adev), 0);
      EXPECT_NE(smu_sw_init(adev), 0);
      const Calls lines = b.smu_lines(from);
      // Further lines may come between the first and the last, so only those two are compared.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[0], texts[n]);
      EXPECT_EQ(lines.back(), "zeduve: Failed to sw init smc table!");
      // The chip tables that init_smc_tables made are released by hand here, because sw_fini is
      // not run after the failed sw_init. The page count below is only comparable after that.
      EXPECT_EQ(stub_fini_smc_tables(smu), 0);
      EXPECT_EQ(smu->smu_table.driver_table.bo, nullptr);
      EXPECT_EQ(smu->smu_table.tables[SMU_TABLE_PMSTATUSLOG].bo, nullptr);
      EXPECT_EQ(b.board.held_pages(), pages_before);
    }
    // The override outlasts the board, so the usual stub is put back for the tests that follow.
    smu_override_chip_setup(CHIP_ZIZA10, stub_setup);
  });
}

int chip_init_result;
int chip_init_calls;
int chip_generation_init(smu_context*) {
  ++chip_init_calls;
  return chip_init_result;
}

// A chip's software tables: a generation set-up that fails, or an allocation
// that fails, leaves no table, no size and no block behind; repeated, the
// size classes hold no more pages than after the first round.
TEST(SmuLifecycle, chip_tables_unwind_every_allocation) {
  SmuBoard b;
  b.run([&](zeduve_device*, smu_context* smu) {
    struct Row {
      const char* name;
      int generation_result;
      int fail_allocation;   // 1..5: that allocation fails; 0 none
      int want;
    };
    const Row rows[] = {{"generation fails", -EINVAL, 0, -EINVAL},
                        {"first allocation", 0, 1, -ENOMEM},
                        {"third allocation", 0, 3, -ENOMEM},
                        {"last allocation", 0, 5, -ENOMEM},
                        {"all succeed", 0, 0, 0}};
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      u32 pages_after_first = 0;
      // Many rounds turn a small leak into a visible one: a single 2048-byte block lost per round
      // would add up to 128 KiB, or 32 pages of 4096 bytes, well beyond what the first round's
      // pages could hide.
      for (int round = 0; round < 64; round++) {
        *smu = {};
        chip_init_result = r.generation_result;
        chip_init_calls = 0;
        // The counter is absolute, so the target is set relative to the allocations made so far:
        // after 100 of them, a value of 3 makes number 103 fail.
        if (r.fail_allocation) slab_fail_at = slab_allocations + u64(r.fail_allocation);
        const int got = smu_cmn_init_chip_tables(smu, 2048, 2048, 2048, 2048, chip_generation_init);
        // Disarmed at once, so that no later allocation can meet the failure.
        slab_fail_at = 0;
        ASSERT_EQ(got, r.want);
        // The generation step runs after the five allocations, so a failed allocation means it was
        // never called. When the step itself fails it was called once, and everything allocated
        // before it has to be given back.
        EXPECT_EQ(chip_init_calls, r.fail_allocation ? 0 : 1);
        void* const tables[] = {smu->smu_table.metrics_table, smu->smu_table.gpu_metrics_table,
                                smu->smu_dpm.dpm_context, smu->smu_dpm.dpm_current_power_state,
                                smu->smu_dpm.dpm_request_power_state};
        for (void* t : tables) {
          if (got) EXPECT_EQ(t, nullptr);
          else EXPECT_NE(t, nullptr);
          // After a success the test owns the blocks and frees them. After a failure the pointers
          // are null, which kfree accepts.
          kfree(t);
        }
        EXPECT_EQ(smu->smu_table.gpu_metrics_table_size, got ? 0u : 2048u);
        EXPECT_EQ(smu->smu_dpm.dpm_context_size, got ? 0u : 2048u);
        if (round == 0) pages_after_first = slab_class_pages();
      }
      EXPECT_EQ(slab_class_pages(), pages_after_first);
    }
    *smu = {};
  });
}

TEST(SmuLifecycle, chip_selection) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // One value from each end of the range that has to be refused, so neither may select a table.
    for (u32 chip : {u32(CHIP_DADED), u32(CHIP_LAST)}) {
      adev->asic_type = chip;
      EXPECT_EQ(smu_early_init(adev), -EINVAL) << chip;
    }
    adev->asic_type = CHIP_DADED;
    EXPECT_FALSE(smu_asic_uses_swsmu(adev));
    adev->asic_type = CHIP_VOVUDARU;
    EXPECT_TRUE(smu_asic_uses_swsmu(adev));
    adev->asic_type = CHIP_VOVUDARU;
    // Starting with every bit set shows exactly which one early init removes on this chip: bit 15,
    // leaving 0xFFFF7FFF.
    adev->pm.pp_feature = 0xFFFFFFFFu;
    ASSERT_EQ(smu_early_init(adev), 0);
    EXPECT_EQ(adev->pm.pp_feature, ~(1u << 15));
    EXPECT_FALSE(smu->od_enabled);
    struct Apu {
      u32 chip;
      bool apu, built;
    };
    for (const Apu& a : {Apu{CHIP_VAZEZI, true, true}, Apu{CHIP_DERARERIZ, false, true},
                         Apu{CHIP_VUDAZI_ROZEV, true, true}, Apu{CHIP_VEROZUD, true, true},
                         Apu{CHIP_VEZUDO_DURO, true, true}, Apu{CHIP_DORIV_UROV, false, true}}) {
      *smu = {};
      adev->asic_type = a.chip;
      ASSERT_EQ(smu_early_init(adev), 0);
      EXPECT_EQ(smu->is_apu, a.apu) << a.chip;
      // A chip whose table is not built has an empty one: every step is
      // skipped.  Derareriz's and Vezudo Duro's are built: their firmware
      // check is SMU 13's.
      EXPECT_NE(smu->ppt_funcs, nullptr);
      // The presence of one entry stands for the whole table: a built one has a firmware check and
      // an empty one has a null there.
      EXPECT_EQ(smu->ppt_funcs->check_fw_status != nullptr, a.built) << a.chip;
      if (a.chip == CHIP_DERARERIZ || a.chip == CHIP_VEZUDO_DURO)
        EXPECT_EQ(smu->ppt_funcs->check_fw_status, &smu_v13_0_check_fw_status) << a.chip;
    }
    // The value belongs to the last chip of the loop, which has no table of its own. The next chip
    // shows a version being set.
    EXPECT_EQ(smu->smc_driver_if_version, 0u);
    *smu = {};
    adev->asic_type = CHIP_VAZEZI;
    ASSERT_EQ(smu_early_init(adev), 0);
    EXPECT_EQ(smu->smc_driver_if_version, 0xEu);
    adev->asic_type = CHIP_ZIZA10;
    // A pool size without a buffer size of its own gets a record only.
    *smu = {};
    // The shift turns 384 MiB into 402653184 bytes, and the field has to be set before init_sw,
    // which is where the pool's record is made.
    adev->pm.smu_prv_buffer_size = 384u << 20;
    SmuBoard::init_sw(adev);
    EXPECT_EQ(smu->smu_table.memory_pool.size, 384ull << 20);
    EXPECT_EQ(smu->smu_table.memory_pool.domain, SMU_TABLE_DOMAIN_GTT);
    EXPECT_EQ(smu->smu_table.memory_pool.bo, nullptr);
    EXPECT_EQ(smu_sw_fini(adev), 0);
    EXPECT_EQ(smu->smu_table.memory_pool.size, 0u);
    adev->pm.smu_prv_buffer_size = 0;
  });
}

// The highest set bit decides in both functions. The generation looks at bits 16 to 19 and gives
// the bit number less 16; the width looks at bits 16 to 21 and gives the bit number less 15. So
// 0x70007, whose highest bit is 18, maps to 2 and 3, and its low three bits play no part. Bit 20
// alone gives width 5 but generation 0, the same answer as an empty mask.
TEST(SmuLifecycle, pcie_masks_map_to_generation_and_width) {
  struct Case {
    u32 mask, gen, width;
  };
  const Case cases[] = {{0, 0, 0},        {1u << 16, 0, 1},       {1u << 17, 1, 2},    {1u << 18, 2, 3},
                        {1u << 19, 3, 4}, {1u << 16 | 1u << 19, 3, 4}, {1u << 20, 0, 5}, {1u << 21, 0, 6},
                        {0x3F0000, 3, 6}, {0x70007, 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(smu_pcie_gen_value(c.mask), c.gen) << std::hex << c.mask;
    EXPECT_EQ(smu_pcie_width_value(c.mask), c.width) << std::hex << c.mask;
  }
}

TEST(SmuLifecycle, firmware_that_never_starts_is_not_ready) {
  SmuBoard b(false);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // Set before the image is added, because adding a valid image would otherwise start the
    // firmware at once.
    b.mp1.set_never_starts(true);
    b.board.gpu->fw_catalogue().add({sim::kPspFwTypeSmc, 1024, "SMC"});
    EXPECT_EQ(smu_hw_init(adev), -ETIME);
    EXPECT_EQ(b.lines("zeduve: SMC is not ready"), 1u);
    EXPECT_EQ(b.lines("zeduve: SMC engine is not correctly up!"), 1u);
    EXPECT_FALSE(adev->dpm_enabled);
    // A failed hw_init leaves the software state standing, so sw_fini still has to succeed.
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuLifecycle, firmware_starts_from_the_catalogue_with_a_valid_tag) {
  SmuBoard b(false);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // Reads the started bit through the same register path as the driver, on each call, so the one
    // lambda serves before and after the start.
    auto running = [&] { return (RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & 1) != 0; };
    EXPECT_FALSE(running());
    // Silent until started: a message gets no answer.
    adev->usec_timeout = 10;
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), -ETIME);
    // The unanswered message has left no response behind. An OK is written by hand so that the
    // next send does not take the earlier message as still pending.
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    // An image of another kind, or with a bad tag, starts nothing.
    b.board.gpu->fw_catalogue().add({sim::kPspFwTypeSmc, 1024, "GFX"});
    // This image has the right tag but the wrong type, the mirror of the one before it: a start
    // needs both to match.
    b.board.gpu->fw_catalogue().add({sim::kPspFwTypeSmc + 1, 1024, "SMC"});
    EXPECT_FALSE(running());
    b.board.gpu->fw_catalogue().add({sim::kPspFwTypeSmc, 1024, "SMC"});
    EXPECT_TRUE(running());
    // The very message that timed out above is now answered, so the start is real and not just a
    // flag in a register.
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), 0);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuLifecycle, firmware_starts_from_a_direct_upload_with_a_valid_tag) {
  SmuBoard d(false);
  d.run([&](zeduve_device* adev, smu_context*) {
    auto upload = [&](const std::string& tag) {
      std::string img = tag;
      // Padding to 64 bytes gives whole 32-bit words for the copy loop. It also means that a
      // second upload covers all of the first: the shorter SMC tag is followed by zeros, so the
      // last letter of SDMA does not survive behind it.
      img.resize(64, '\0');
      for (u32 i = 0; i < img.size(); i += 4) {
        u32 w;
        memcpy(&w, &img[i], 4);
        WREG32_PCIE(regs::smnMP1_SRAM + i, w);
      }
      // The control register is pulsed after the last word is written, so the tag is complete in
      // memory when the model looks at it.
      WREG32_PCIE(regs::smnMP1_PUB_CTRL, 1);
      WREG32_PCIE(regs::smnMP1_PUB_CTRL, 0);
    };
    upload("ORVGFX-MODEL-FW:SDMA");
    EXPECT_FALSE(d.mp1.started());
    upload("ORVGFX-MODEL-FW:SMC");
    EXPECT_TRUE(d.mp1.started());
    EXPECT_EQ(RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & 1, 1u);
  });
}

TEST(SmuLifecycle, resume_with_features_running_only_reenables_them) {
  SmuBoard b;
  // This chip does not use the stub table by default, so it is put in place for the test and taken
  // out again at the end.
  smu_override_chip_setup(CHIP_DARA_ZUDIVEVO, stub_setup);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (u32 chip : {u32(CHIP_DARA_ZUDIVEVO), u32(CHIP_ZIZA10)}) {
      SCOPED_TRACE(chip);
      *smu = {};
      adev->asic_type = chip;
      SmuBoard::init_sw(adev);
      stub.calls.clear();
      // With the firmware reporting running features, resume skips the common setup steps. The
      // later chip still has its features switched on again, while the earlier one goes straight
      // to the set_gfx_cgpg call.
      stub.dpm_running = true;
      adev->in_suspend = true;
      ASSERT_EQ(smu_resume(adev), 0);
      Calls expect = {"check_fw_status", "check_fw_version"};
      if (chip == CHIP_DARA_ZUDIVEVO) expect.push_back("system_features_control(1)");
      expect.push_back("set_gfx_cgpg(1)");
      EXPECT_EQ(take_calls(), expect);
      adev->in_suspend = false;
      ASSERT_EQ(smu_sw_fini(adev), 0);
    }
  });
  smu_override_chip_setup(CHIP_DARA_ZUDIVEVO, nullptr);
}

// The two answers are globals because the lambdas below have to convert to plain function
// pointers, which rules out captures.
bool baco_supported;
int reset_method_answer;

TEST(SmuLifecycle, feature_disable_keeps_baco_when_wanted) {
  struct Case {
    const char* what;
    u32 chip;
    bool runpm, s4, reset, supports;
    int method;
    bool baco_enabled;
    const char* disable;
  };
  const char* const plain = "system_features_control(0)";
  const char* const no_hw = "disable_all_features_with_exception(1)";
  const char* const keep = "disable_all_features_with_exception(0)";
  // Runtime power management and hibernation want BACO kept only if the chip supports it, while a
  // reset asks for the method instead: the row for a reset by BACO passes without support. On the
  // earlier chip this gives the call with 1. The later chip gets the call with 0, and only if the
  // feature is enabled, otherwise the plain disable. The first row shows that support and a BACO
  // method alone change nothing.
  const Case cases[] = {
      {"nothing asks for BACO", CHIP_ZIZA10, false, false, false, true, ZEDUVE_RESET_METHOD_BACO, false, plain},
      {"runtime pm without support", CHIP_ZIZA10, true, false, false, false, 0, false, plain},
      {"runtime pm with support", CHIP_ZIZA10, true, false, false, true, 0, false, no_hw},
      {"hibernation with support", CHIP_ZIZA10, false, true, false, true, 0, false, no_hw},
      {"reset by BACO", CHIP_ZIZA10, false, false, true, false, ZEDUVE_RESET_METHOD_BACO, false, no_hw},
      {"reset by mode 1", CHIP_ZIZA10, false, false, true, true, ZEDUVE_RESET_METHOD_MODE1, false, plain},
      {"later chip, BACO enabled", CHIP_DARA_ZUDIVEVO, true, false, false, true, 0, true, keep},
      {"later chip, BACO not enabled", CHIP_DARA_ZUDIVEVO, true, false, false, true, 0, false, plain},
  };
  SmuBoard b;
  smu_override_chip_setup(CHIP_DARA_ZUDIVEVO, stub_setup);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    static zeduve_asic_funcs f;
    const zeduve_asic_funcs* saved = adev->asic_funcs;
    // A copy with two entries replaced keeps the rest of the device's functions working. It is
    // static because the device holds a pointer to it until the saved table is put back.
    f = *saved;
    f.supports_baco = [](zeduve_device*) { return baco_supported; };
    f.reset_method = [](zeduve_device*) { return reset_method_answer; };
    adev->asic_funcs = &f;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      *smu = {};
      adev->asic_type = c.chip;
      SmuBoard::init_sw(adev);
      // hw_init is not run here, so the state that hw_fini looks at is set by hand.
      smu->pm_enabled = true;
      baco_supported = c.supports;
      reset_method_answer = c.method;
      adev->in_runpm = c.runpm;
      adev->in_s4 = c.s4;
      adev->in_gpu_reset = c.reset;
      // Bit 21 in the driver's record of enabled features is the one that decides for the later
      // chip whether BACO counts as enabled.
      smu->smu_feature.enabled = c.baco_enabled ? 1ull << 21 : 0;
      stub.calls.clear();
      EXPECT_EQ(smu_hw_fini(adev), 0);
      EXPECT_EQ(take_calls(), (Calls{"disable_thermal_alert", c.disable}));
      // The flags are cleared before sw_fini and the next case's init_sw, so that neither runs as
      // if the device were in a reset or power transition.
      adev->in_runpm = adev->in_s4 = false;
      adev->in_gpu_reset = 0;
      ASSERT_EQ(smu_sw_fini(adev), 0);
    }
    adev->asic_funcs = saved;
  });
  smu_override_chip_setup(CHIP_DARA_ZUDIVEVO, nullptr);
}

TEST(SmuLifecycle, direct_load_only_for_early_chips_without_the_psp) {
  struct Case {
    u32 chip, load_type;
    bool loads;
  };
  // Both conditions have to hold: a chip from the early group and a load type other than the PSP.
  // The first two rows change only the load type and the third only the chip.
  const Case cases[] = {{CHIP_DERARERIZ, ZEDUVE_FW_LOAD_DIRECT, true},
                        {CHIP_DERARERIZ, ZEDUVE_FW_LOAD_PSP, false},
                        {CHIP_ZIZA10, ZEDUVE_FW_LOAD_DIRECT, false},
                        {CHIP_VOVUDARU, ZEDUVE_FW_LOAD_SMU, true}};
  SmuBoard b;
  smu_override_chip_setup(CHIP_DERARERIZ, stub_setup);
  smu_override_chip_setup(CHIP_VOVUDARU, stub_setup);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const u32 saved = adev->firmware.load_type;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chip);
      *smu = {};
      adev->asic_type = c.chip;
      adev->firmware.load_type = c.load_type;
      SmuBoard::init_sw(adev);
      stub.calls.clear();
      smu->pm_enabled = false;   // stops after the firmware start
      ASSERT_EQ(smu_hw_init(adev), 0);
      Calls expect = {"check_fw_status", "check_fw_version"};
      // The image has to be loaded before the status check, since the check waits for the firmware
      // that the load brings in.
      if (c.loads) expect.insert(expect.begin(), "load_microcode");
      EXPECT_EQ(take_calls(), expect);
      ASSERT_EQ(smu_sw_fini(adev), 0);
    }
    // The load type belongs to the board's device and not to the context that each case clears, so
    // it has to be put back explicitly.
    adev->firmware.load_type = saved;
  });
  smu_override_chip_setup(CHIP_DERARERIZ, nullptr);
  smu_override_chip_setup(CHIP_VOVUDARU, nullptr);
}

}  // namespace lifecycle_test
