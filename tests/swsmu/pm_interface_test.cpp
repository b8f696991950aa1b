// The power-management wrappers against a test manager whose slots record
// their arguments and answer from a script: the gating books, the BACO and
// reset defaults, sensors, the video switches, firmware loading and the
// thermal work, and the defaults of a device without a manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pm_interface_test {

using namespace orv;

// What the test manager's slots saw and answer.
struct Script {
  // One entry per slot call, in call order, such as "pg(11,1)". Tests compare the whole vector, so
  // an extra, missing or reordered call fails them.
  std::vector<std::string> calls;
  int result = 0;            // every int slot's answer
  bool baco_cap = true;
  int temperature = 50000;
  // Written by pg alone; it stays false after install until a gating call arrives.
  bool pm_lock_held = false;   // during the last gating call
  // Set by install and dereferenced by pg, so a test must go through install before a gating call
  // can reach that slot.
  zeduve_device* adev = nullptr;
};
// A global, because the slots are plain function pointers that cannot capture anything; they
// ignore the handle argument and use this object directly.
Script script;

// Logs before answering, so a call scripted to fail still shows up in the list.
int rec(const std::string& call) {
  script.calls.push_back(call);
  return script.result;
}

// The lock has to be sampled inside the slot, since a wrapper that takes it has released it again
// by the time the test regains control. A bool prints as 1 or 0, so gating block 11 records
// "pg(11,1)".
int pg(void*, u32 block, bool gate) {
  script.pm_lock_held = mutex_is_locked(&script.adev->pm.lock);
  return rec("pg(" + std::to_string(block) + "," + std::to_string(gate) + ")");
}
int baco_state(void*, int state) { return rec("baco(" + std::to_string(state) + ")"); }
// Fills in the capability even when the scripted result is an error, so a caller that ignored the
// return value would still see true.
int baco_cap(void*, bool* cap) {
  *cap = script.baco_cap;
  return rec("baco_cap");
}
// Writes four bytes, the size of the int, and does so on a scripted failure too; callers must go
// by the return code.
int sensor(void*, u32 s, void* data, u32* size) {
  *static_cast<int*>(data) = script.temperature;
  *size = 4;
  return rec("sensor(" + std::to_string(s) + ")");
}

// Slots not named here are null. The performance level answers a negative error cast to u32, a
// huge number that must not be taken for a level, and it leaves no entry in the call list.
constexpr zeduve_pm_funcs kFull = {
    .read_sensor = sensor,
    .get_performance_level = +[](void*) { return u32(-EOPNOTSUPP); },
    .load_firmware = +[](void*) { return rec("load_firmware"); },
    .set_powergating_by_smu = pg,
    .set_mp1_state = +[](void*, u32 s) { return rec("mp1(" + std::to_string(s) + ")"); },
    .smu_i2c_bus_access = +[](void*, bool a) { return rec(a ? "i2c(1)" : "i2c(0)"); },
    .get_asic_baco_capability = baco_cap,
    .set_asic_baco_state = baco_state,
    .asic_reset_mode_2 = +[](void*) { return rec("mode2"); },
};
// A manager that exists but has no slots, which is a different case from a null manager pointer;
// both are tested.
constexpr zeduve_pm_funcs kEmpty = {};

// Installs the test manager (or none) with a fresh script and fresh books.
void install(zeduve_device* adev, const zeduve_pm_funcs* funcs) {
  // Replacing the whole script also clears adev, so the device is stored after this, and a test
  // must set its own result or temperature after calling install.
  script = Script{};
  script.adev = adev;
  adev->pp_funcs = funcs;
  adev->pp_handle = &script;
  // With the state unknown, the first request in either direction differs from the books and
  // reaches the slot.
  for (u32& s : adev->pm.pwr_state) s = POWER_STATE_UNKNOWN;
}

// Runs fn on the booted board (one per test process), putting the device's
// own manager back afterwards.
void on_board(zt::Board& b, orvtest::CallRef<void(zeduve_device*)> fn) {
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    // A fatal assertion leaves only the function it stands in: this one ends the lambda before
    // anything is changed, and one inside fn still lets the restore below run.
    ASSERT_NE(adev, nullptr);
    // Only these two pointers are put back. A test that changes other device fields, such as the
    // family or chip type, restores them itself where that matters.
    const zeduve_pm_funcs* saved_funcs = adev->pp_funcs;
    void* saved_handle = adev->pp_handle;
    fn(adev);
    adev->pp_funcs = saved_funcs;
    adev->pp_handle = saved_handle;
  });
}

// One manager for the whole test.
void with_manager(const zeduve_pm_funcs* funcs, orvtest::CallRef<void(zeduve_device*)> fn) {
  zt::Board b;
  on_board(b, [&](zeduve_device* adev) {
    install(adev, funcs);
    fn(adev);
  });
}

TEST(PmInterface, power_states_are_printed_one_by_one_through_the_legacy_slot) {
  // Static so that the captureless lambda below can reach them; count is therefore zeroed by hand
  // in case the test runs more than once in a process.
  static const zeduve_ps* seen[4];
  static int count;
  count = 0;
  constexpr zeduve_pm_funcs kPrinting = {
      .print_power_state = +[](void*, zeduve_ps* ps) {
        // The bound protects the array while count keeps growing, so surplus calls show up in the
        // total and do not overrun seen.
        if (count < 4) seen[count] = ps;
        ++count;
      },
  };
  zeduve_ps states[3] = {};
  // The pass with the empty manager must add nothing: three states printed once each by the first
  // pass give the expected total of 3.
  for (const zeduve_pm_funcs* funcs : {&kPrinting, &kEmpty}) {
    with_manager(funcs, [&](zeduve_device* adev) {
      zeduve_ps* saved = adev->pm.dpm.ps;
      const int saved_n = adev->pm.dpm.num_ps;
      adev->pm.dpm.ps = states;
      adev->pm.dpm.num_ps = 3;
      zeduve_pm_print_power_states(adev);
      // num_ps is still 3 here, so it is the null pointer that has to stop the walk.
      adev->pm.dpm.ps = nullptr;  // no states: nothing printed
      zeduve_pm_print_power_states(adev);
      adev->pm.dpm.ps = saved;
      adev->pm.dpm.num_ps = saved_n;
    });
  }
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], &states[i]) << i;
}

// A request that matches the recorded state returns 0 without a call, a failed call leaves the
// record as it was, and a request with nothing to call still updates the record and returns 0.
TEST(PmInterface, gating_keeps_the_books_per_block) {
  struct Case {
    const char* name;
    u32 block;
    bool gate;
    u32 state_before;
    const zeduve_pm_funcs* funcs;
    int result;
    std::vector<std::string> calls;
    u32 state_after;
    int ret;
    // Compared only in cases that expect a call, because otherwise pg never samples the lock.
    bool under_pm_lock;
  };
  // Several rows script -EIO yet expect 0: with no slot to call, the scripted error cannot
  // surface. In "vcn ungate fails" the slot is reached, so -EIO comes back and the state stays
  // off.
  const Case cases[] = {
      {"vcn first gate", DOV_IP_BLOCK_TYPE_VCN, true, POWER_STATE_UNKNOWN, &kFull, 0, {"pg(11,1)"}, POWER_STATE_OFF, 0, false},
      {"vcn already gated", DOV_IP_BLOCK_TYPE_VCN, true, POWER_STATE_OFF, &kFull, 0, {}, POWER_STATE_OFF, 0, false},
      {"vcn ungate fails", DOV_IP_BLOCK_TYPE_VCN, false, POWER_STATE_OFF, &kFull, -EIO, {"pg(11,0)"}, POWER_STATE_OFF, -EIO, false},
      {"gfx ungated again", DOV_IP_BLOCK_TYPE_GFX, false, POWER_STATE_ON, &kFull, 0, {}, POWER_STATE_ON, 0, false},
      {"sdma gate", DOV_IP_BLOCK_TYPE_SDMA, true, POWER_STATE_ON, &kFull, 0, {"pg(7,1)"}, POWER_STATE_OFF, 0, false},
      {"gmc gate", DOV_IP_BLOCK_TYPE_GMC, true, POWER_STATE_UNKNOWN, &kFull, 0, {"pg(1,1)"}, POWER_STATE_OFF, 0, false},
      {"acp ungate", DOV_IP_BLOCK_TYPE_ACP, false, POWER_STATE_UNKNOWN, &kFull, 0, {"pg(10,0)"}, POWER_STATE_ON, 0, false},
      {"jpeg gate", DOV_IP_BLOCK_TYPE_JPEG, true, POWER_STATE_ON, &kFull, 0, {"pg(13,1)"}, POWER_STATE_OFF, 0, false},
      {"uvd gate under the lock", DOV_IP_BLOCK_TYPE_UVD, true, POWER_STATE_UNKNOWN, &kFull, 0, {"pg(8,1)"}, POWER_STATE_OFF, 0, true},
      {"vce ungate fails under the lock", DOV_IP_BLOCK_TYPE_VCE, false, POWER_STATE_OFF, &kFull, -EINVAL, {"pg(9,0)"}, POWER_STATE_OFF, -EINVAL, true},
      {"other block: no call", DOV_IP_BLOCK_TYPE_DCE, true, POWER_STATE_UNKNOWN, &kFull, -EIO, {}, POWER_STATE_OFF, 0, false},
      {"no slot", DOV_IP_BLOCK_TYPE_VCN, false, POWER_STATE_OFF, &kEmpty, -EIO, {}, POWER_STATE_ON, 0, false},
      {"no manager", DOV_IP_BLOCK_TYPE_UVD, true, POWER_STATE_ON, nullptr, -EIO, {}, POWER_STATE_OFF, 0, false},
  };
  zt::Board b;
  on_board(b, [&](zeduve_device* adev) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      install(adev, c.funcs);
      // Must follow install, which resets every block to unknown and the scripted result to 0.
      adev->pm.pwr_state[c.block] = c.state_before;
      script.result = c.result;
      EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, c.block, c.gate), c.ret);
      EXPECT_EQ(script.calls, c.calls);
      EXPECT_EQ(adev->pm.pwr_state[c.block], c.state_after);
      if (!c.calls.empty()) EXPECT_EQ(script.pm_lock_held, c.under_pm_lock);
      // Checked for failing calls as well, so an error path that kept the lock would be caught
      // here.
      EXPECT_FALSE(mutex_is_locked(&adev->pm.lock));
    }
  }
  });
}

TEST(PmInterface, repeated_requests_call_once_and_a_failure_is_retried) {
  with_manager(&kFull, [](zeduve_device* adev) {
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_VCN, true), 0);
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_VCN, true), 0);
    EXPECT_EQ(script.calls.size(), 1u);
    // The block is recorded as off now. The failed ungate must leave it off; if it were recorded
    // as on, the next identical request would be skipped as a repeat.
    script.result = -EIO;
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_VCN, false), -EIO);
    script.result = 0;
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, DOV_IP_BLOCK_TYPE_VCN, false), 0);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"pg(11,1)", "pg(11,0)", "pg(11,0)"}));
    EXPECT_EQ(adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_VCN], POWER_STATE_ON);
  });
}

TEST(PmInterface, baco_and_resets_without_their_slots_do_nothing) {
  zt::Board b;
  on_board(b, [](zeduve_device* adev) {
    install(adev, &kEmpty);
    EXPECT_EQ(zeduve_dpm_baco_enter(adev), -ENOENT);
    EXPECT_EQ(zeduve_dpm_baco_exit(adev), -ENOENT);
    EXPECT_EQ(zeduve_dpm_baco_reset(adev), -ENOENT);
    EXPECT_EQ(zeduve_dpm_mode2_reset(adev), -ENOENT);
    EXPECT_FALSE(zeduve_dpm_is_baco_supported(adev));
    // Unlike the resets above, a missing slot counts as success for this call.
    EXPECT_EQ(zeduve_dpm_set_mp1_state(adev, PP_MP1_STATE_UNLOAD), 0);
    EXPECT_EQ(zeduve_dpm_smu_i2c_bus_access(adev, true), -EOPNOTSUPP);
    EXPECT_TRUE(script.calls.empty());
    // No manager at all: every board until its power block lands.
    install(adev, nullptr);
    EXPECT_EQ(zeduve_dpm_baco_reset(adev), -ENOENT);
    EXPECT_FALSE(zeduve_dpm_is_mode1_reset_supported(adev));
    EXPECT_EQ(zeduve_dpm_mode1_reset(adev), -EOPNOTSUPP);
    EXPECT_EQ(zeduve_dpm_smu_i2c_bus_access(adev, false), -EOPNOTSUPP);
    EXPECT_EQ(zeduve_dpm_get_sclk(adev, true), 0u);
    EXPECT_EQ(zeduve_pm_forced_level(adev), 0u);
    u32 v = 0, size = 4;
    EXPECT_EQ(zeduve_dpm_read_sensor(adev, ZEDUVE_PP_SENSOR_GPU_TEMP, &v, &size), -EINVAL);
    // Starts at 7 so that the copy from the stored version can be seen, even though no slot is
    // there to load anything.
    u32 version = 7;
    EXPECT_EQ(zeduve_pm_load_smu_firmware(adev, &version), 0);
    EXPECT_EQ(version, adev->pm.fw_version);
  });
}

TEST(PmInterface, baco_reset_stops_at_the_first_failure) {
  with_manager(&kFull, [](zeduve_device* adev) {
    EXPECT_EQ(zeduve_dpm_baco_reset(adev), 0);
    // A reset is an enter, state 1, followed by an exit, state 0.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"baco(1)", "baco(0)"}));
    script.calls.clear();
    script.result = -ETIME;
    EXPECT_EQ(zeduve_dpm_baco_reset(adev), -ETIME);
    // When entering fails, the exit is not attempted and the error is handed back.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"baco(1)"}));
    EXPECT_EQ(zeduve_dpm_baco_exit(adev), -ETIME);
    EXPECT_EQ(zeduve_dpm_mode2_reset(adev), -ETIME);
    EXPECT_EQ(zeduve_dpm_smu_i2c_bus_access(adev, true), -ETIME);
    script.result = 0;
    EXPECT_EQ(zeduve_dpm_set_mp1_state(adev, PP_MP1_STATE_RESET), 0);
    // Only the last entry is compared, since the failing calls above have left theirs in the list.
    EXPECT_EQ(script.calls.back(), "mp1(3)");
  });
}

TEST(PmInterface, baco_support_is_false_during_s3_or_a_failed_query) {
  with_manager(&kFull, [](zeduve_device* adev) {
    EXPECT_TRUE(zeduve_dpm_is_baco_supported(adev));
    // The slot would still answer success and true, so the suspend flag alone has to turn the
    // answer to false.
    adev->in_s3 = true;
    EXPECT_FALSE(zeduve_dpm_is_baco_supported(adev));
    adev->in_s3 = false;
    // The slot still reports the capability as true here; the error code alone must make the
    // result false.
    script.result = -EIO;
    EXPECT_FALSE(zeduve_dpm_is_baco_supported(adev));
    script.result = 0;
    script.baco_cap = false;
    EXPECT_FALSE(zeduve_dpm_is_baco_supported(adev));
  });
}

TEST(PmInterface, sensors_refuse_null_outputs_without_calling) {
  with_manager(&kFull, [](zeduve_device* adev) {
    int v = 0;
    u32 size = 4;
    EXPECT_EQ(zeduve_dpm_read_sensor(adev, ZEDUVE_PP_SENSOR_GPU_TEMP, &v, nullptr), -EINVAL);
    EXPECT_EQ(zeduve_dpm_read_sensor(adev, ZEDUVE_PP_SENSOR_GPU_TEMP, nullptr, &size), -EINVAL);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(zeduve_dpm_read_sensor(adev, ZEDUVE_PP_SENSOR_GPU_TEMP, &v, &size), 0);
    EXPECT_EQ(v, 50000);
    // The single entry belongs to the valid read, which confirms that the two refused calls never
    // got as far as the slot.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"sensor(10)"}));
    // A manager answering an error number in the level word forces nothing.
    EXPECT_EQ(zeduve_pm_forced_level(adev), 0u);
  });
}

TEST(PmInterface, video_switches_gate_the_opposite_way) {
  with_manager(&kFull, [&](zeduve_device* adev) {
    // Enabling a video block means ungating it: true for UVD arrives as "pg(8,0)", while false for
    // VCE arrives as "pg(9,1)".
    zeduve_dpm_enable_uvd(adev, true);
    zeduve_dpm_enable_vce(adev, false);
    zeduve_dpm_enable_jpeg(adev, true);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"pg(8,0)", "pg(9,1)", "pg(13,0)"}));
  });
}

TEST(PmInterface, video_switch_failures_are_printed) {
  zt::Board b;
  on_board(b, [&](zeduve_device* adev) {
    install(adev, &kFull);
    // These switches return nothing, so the printed line is the only sign of failure; EIO is 5,
    // hence the "ret = -5" expected below.
    script.result = -EIO;
    zeduve_dpm_enable_uvd(adev, false);
    zeduve_dpm_enable_vce(adev, true);
    zeduve_dpm_enable_jpeg(adev, false);
    script.result = -EINVAL;
    script.calls.clear();
    EXPECT_EQ(zeduve_pm_load_smu_firmware(adev, nullptr), -EINVAL);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"load_firmware"}));
  });
  // The log is read through the board after the run, which is why this test holds its own Board
  // and does not use with_manager.
  EXPECT_EQ(b.lines_with("*ERROR* Dpm disable uvd failed, ret = -5. ").size(), 1u);
  EXPECT_EQ(b.lines_with("*ERROR* Dpm enable vce failed, ret = -5. ").size(), 1u);
  EXPECT_EQ(b.lines_with("*ERROR* Dpm disable jpeg failed, ret = -5. ").size(), 1u);
  EXPECT_EQ(b.lines_equal("smu firmware loading failed"), 1u);
}

TEST(PmInterface, firmware_loading_reports_the_version) {
  with_manager(&kFull, [](zeduve_device* adev) {
    adev->pm.fw_version = 0x00402C00;
    u32 version = 0;
    EXPECT_EQ(zeduve_pm_load_smu_firmware(adev, &version), 0);
    EXPECT_EQ(version, 0x00402C00u);
    // A null version pointer is accepted, and the firmware is loaded again: two requests give two
    // slot calls.
    EXPECT_EQ(zeduve_pm_load_smu_firmware(adev, nullptr), 0);
    EXPECT_EQ(script.calls.size(), 2u);
  });
}

TEST(PmInterface, si_video_switches_set_the_legacy_flags) {
  with_manager(&kFull, [](zeduve_device* adev) {
    const u32 family = adev->family;
    adev->family = ZEDUVE_FAMILY_SI;
    adev->pm.dpm.state = POWER_STATE_TYPE_BALANCED;
    // A nonzero level, so that the reset to 0 on enabling VCE can be observed.
    adev->pm.dpm.vce_level = 3;
    zeduve_dpm_enable_uvd(adev, true);
    zeduve_dpm_enable_vce(adev, true);
    EXPECT_TRUE(adev->pm.dpm.uvd_active);
    EXPECT_TRUE(adev->pm.dpm.vce_active);
    EXPECT_EQ(adev->pm.dpm.state, POWER_STATE_TYPE_INTERNAL_UVD);
    EXPECT_EQ(adev->pm.dpm.vce_level, 0u);
    zeduve_dpm_enable_uvd(adev, false);
    zeduve_dpm_enable_vce(adev, false);
    EXPECT_FALSE(adev->pm.dpm.uvd_active);
    EXPECT_FALSE(adev->pm.dpm.vce_active);
    // Disabling clears the two active flags but leaves the state chosen when UVD was enabled.
    EXPECT_EQ(adev->pm.dpm.state, POWER_STATE_TYPE_INTERNAL_UVD);
    // The gating slot is present, yet this family takes the flag path and never calls it.
    EXPECT_TRUE(script.calls.empty());
    adev->family = family;
  });
}

TEST(PmInterface, thermal_work_picks_the_thermal_or_the_user_state) {
  struct Case {
    const char* name;
    bool dpm;
    int read_result;
    int temperature;
    // Matters only when the sensor read fails: true selects the user state, false the thermal
    // state.
    bool high_to_low;
    u32 state;
    bool active;
  };
  // With the minimum at 60000, a reading of 40000 is below it and selects the user state, while
  // exactly 60000 is not below it and stays thermal.
  const Case cases[] = {
      {"hot", true, 0, 95000, false, POWER_STATE_TYPE_INTERNAL_THERMAL, true},
      {"cooled below the minimum", true, 0, 40000, false, POWER_STATE_TYPE_PERFORMANCE, false},
      {"at the minimum", true, 0, 60000, false, POWER_STATE_TYPE_INTERNAL_THERMAL, true},
      {"read fails, rising", true, -EIO, 0, false, POWER_STATE_TYPE_INTERNAL_THERMAL, true},
      {"read fails, falling", true, -EIO, 0, true, POWER_STATE_TYPE_PERFORMANCE, false},
      {"dpm off: nothing", false, 0, 95000, false, POWER_STATE_TYPE_BALANCED, false},
  };
  with_manager(&kFull, [&](zeduve_device* adev) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const bool dpm = adev->dpm_enabled;
      adev->dpm_enabled = c.dpm;
      adev->pm.dpm.thermal.min_temp = 60000;
      adev->pm.dpm.thermal.high_to_low = c.high_to_low;
      adev->pm.dpm.user_state = POWER_STATE_TYPE_PERFORMANCE;
      // Neither the thermal nor the user state, so a handler that did nothing, as with dpm off,
      // can be told from one that chose.
      adev->pm.dpm.state = POWER_STATE_TYPE_BALANCED;
      adev->pm.dpm.thermal_active = false;
      script.result = c.read_result;
      script.temperature = c.temperature;
      zeduve_dpm_thermal_work_handler(&adev->pm.dpm.thermal.work);
      EXPECT_EQ(adev->pm.dpm.state, c.state);
      EXPECT_EQ(adev->pm.dpm.thermal_active, c.active);
      adev->dpm_enabled = dpm;
    }
  }
  });
}

TEST(PmInterface, a_virtual_function_switches_no_profile) {
  constexpr zeduve_pm_funcs funcs = {
      .switch_power_profile = +[](void*, u32 t, bool) { return rec("profile(" + std::to_string(t) + ")"); },
  };
  with_manager(&funcs, [](zeduve_device* adev) {
    EXPECT_EQ(zeduve_dpm_switch_power_profile(adev, PP_SMC_POWER_PROFILE_VIDEO, true), 0);
    // With this bit set the wrapper returns 0 without calling the slot, so only the earlier video
    // request, "profile(3)", is recorded.
    adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(zeduve_dpm_switch_power_profile(adev, PP_SMC_POWER_PROFILE_COMPUTE, true), 0);
    adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(script.calls, (std::vector<std::string>{"profile(3)"}));
  });
}

TEST(PmInterface, block_types_past_the_books_are_refused) {
  with_manager(&kFull, [](zeduve_device* adev) {
    // The count itself is the first invalid index into the books; the one below it, 13, is the
    // last valid block and reaches the slot.
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, ZEDUVE_PM_BLOCK_COUNT, true), -EINVAL);
    EXPECT_EQ(zeduve_dpm_set_powergating_by_smu(adev, ZEDUVE_PM_BLOCK_COUNT - 1, true), 0);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"pg(13,1)"}));
  });
}

// RERADO holds the north-bridge pstate off while UVD decodes 4K-wide images,
// through powerkit's handle.
TEST(PmInterface, wide_uvd_decodes_on_rerado_hold_the_north_bridge_pstate) {
  // Static so that the captureless callback can append to it. Each entry is the allow digit
  // followed by the lock digit.
  static std::vector<std::string> nb;
  static constexpr orv::pk::pp_hwmgr_funcs kHwmgrFuncs = {
      .update_nbdpm_pstate = +[](orv::pk::pp_hwmgr*, bool allow, bool lock) {
        nb.push_back(std::string(allow ? "1" : "0") + (lock ? "1" : "0"));
        return 0;
      },
  };
  orv::pk::pp_hwmgr hwmgr{};
  hwmgr.hwmgr_funcs = &kHwmgrFuncs;
  with_manager(&orv::pk::pp_dpm_funcs, [&](zeduve_device* adev) {
    const u32 chip = adev->asic_type;
    // with_manager has installed the script as the handle, which powerkit's functions would
    // misread, so it is replaced before the first call.
    adev->pp_handle = &hwmgr;
    adev->uvd.decode_image_width = 3840;
    zeduve_dpm_enable_uvd(adev, true);    // not RERADO: nothing
    adev->asic_type = CHIP_RERADO;
    zeduve_dpm_enable_uvd(adev, true);
    zeduve_dpm_enable_uvd(adev, false);
    adev->uvd.decode_image_width = 3839;
    zeduve_dpm_enable_uvd(adev, true);
    // Enabling at width 3840 gives "01", not allowed but locked, and disabling gives "11". Width
    // 3839 adds nothing, so 3840 is the first width that counts.
    EXPECT_EQ(nb, (std::vector<std::string>{"01", "11"}));
    // A handle without the operation is left alone.
    orv::pk::pp_hwmgr bare{};
    adev->pp_handle = &bare;
    // Wide enough to qualify on this chip, so the missing operation is the only reason nothing is
    // recorded.
    adev->uvd.decode_image_width = 4096;
    zeduve_dpm_enable_uvd(adev, false);
    EXPECT_EQ(nb.size(), 2u);
    // Another manager's handle is never read as powerkit's.
    install(adev, &kFull);
    // The handle is the test script again, while chip and width still qualify; only the check on
    // which manager is installed keeps it from being used as a pp_hwmgr.
    zeduve_dpm_enable_uvd(adev, false);
    EXPECT_EQ(nb.size(), 2u);
    adev->asic_type = chip;
    adev->uvd.decode_image_width = 0;
  });
}

}  // namespace pm_interface_test
