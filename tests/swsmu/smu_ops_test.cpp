// The software SMU's power-management operations on the stub chip table
// with the MP1 model behind it: the -95 rule per layer state, the lock
// order, forced levels and profiles, the replay of user settings, the
// VezerIvir replacement, sensors, gating and BACO.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "tests/swsmu/swsmu_fixture.h"

namespace smu_ops_test {

using namespace swt;
using Calls = std::vector<std::string>;

// What the operations' chip slots saw, beyond the stub's call list.
struct OpsState {
  std::vector<long> profiles;   // set_power_profile_mode's profile numbers
  u32 sensor_bytes = 8;         // what the chip's sensor 99 claims to write
};
// Global because the chip slots are plain function pointers and can carry no state of their own.
// The OpsBoard constructor and fresh() both reset it.
OpsState ops;

constexpr u32 kWideSensor = 99;   // a chip sensor answering 8 bytes

// The stub's recorder for a call whose name carries its arguments.
int rec_args(const std::string& call) {
  // The call is recorded before the failure is decided, so a call told to fail still shows up in
  // stub.calls. stub.fail is compared with the whole string, arguments included:
  // "set_performance_level(1)" fails while "set_performance_level(8)" goes through.
  stub.calls.push_back(call);
  return stub.fail == call ? stub.fail_err : 0;
}

int send(smu_context* smu, u32 msg, u32 arg) { return smu_cmn_send_smc_msg_with_param(smu, msg, arg, nullptr); }

// This slot and the fan slots below record the call first and then send their argument through the
// mailbox. A test can therefore check either the call list or the MP1 trace. If rec() returns an
// error, no message is sent.
int ops_power_limit(smu_context* smu, u32 n) {
  if (int r = rec("set_power_limit")) return r;
  return send(smu, SMU_MSG_SetPptLimit, n);
}
int ops_fan_mode(smu_context* smu, u32 mode) {
  if (int r = rec("set_fan_control_mode")) return r;
  return send(smu, SMU_MSG_SetFanTemperatureTarget, mode);
}
int ops_pwm(smu_context* smu, u32 pwm) {
  if (int r = rec("set_fan_speed_pwm")) return r;
  return send(smu, SMU_MSG_SetFanMinPwm, pwm);
}
int ops_rpm(smu_context* smu, u32 rpm) {
  if (int r = rec("set_fan_speed_rpm")) return r;
  return send(smu, SMU_MSG_SetFanMaxRpm, rpm);
}
int ops_force_clk(smu_context* smu, u32 clk, u32 mask) {
  if (int r = rec_args("force_clk_levels(" + std::to_string(clk) + ")")) return r;
  // Clock and level mask share one argument, clock in the upper 16 bits. Memory clock 14 with mask
  // 0x3 becomes 14 << 16 | 3 = 0xE0003, which the replay test looks for.
  return send(smu, SMU_MSG_SetSoftMinByFreq, clk << 16 | mask);
}
// The profile number sits behind the parameters, at input[size], so the array needs size + 1
// entries; with size 0 it is input[0]. Storing it in power_profile_mode is what lets a later
// display task see that the profile is already applied.
int ops_profile(smu_context* smu, long* input, u32 size) {
  ops.profiles.push_back(input[size]);
  smu->power_profile_mode = u32(input[size]);
  return rec("set_power_profile_mode");
}
// Answers sensor 99 and refuses the others with -95, so a sensor the layer does not handle itself
// ends in that error. It writes sensor_bytes bytes without looking at the incoming *size, which
// makes it a test of whether the layer protects a smaller caller buffer.
int ops_sensor(smu_context*, u32 sensor, void* data, u32* size) {
  if (sensor != kWideSensor) return -EOPNOTSUPP;
  memset(data, 0xAB, ops.sensor_bytes);
  *size = ops.sensor_bytes;
  return rec("read_sensor");
}
// Fixed ranges in MHz: 300 to 2000 for the engine clock, 100 to 875 for the others. Either pointer
// may be null, so a caller can ask for one end of the range.
int ops_freq(smu_context*, u32 clk, u32* min, u32* max) {
  if (min) *min = clk == SMU_GFXCLK ? 300 : 100;
  if (max) *max = clk == SMU_GFXCLK ? 2000 : 875;
  return rec("get_dpm_ultimate_freq");
}

// Starts from a copy of the stub's table and replaces single slots; the rest keep the stub's
// value, empty ones included. The unary plus turns each captureless lambda into the plain function
// pointer the table holds.
constexpr smu_ppt_funcs make_ops() {
  smu_ppt_funcs f = kStubFuncs;
  f.set_power_limit = ops_power_limit;
  f.set_fan_control_mode = ops_fan_mode;
  f.set_fan_speed_pwm = ops_pwm;
  f.set_fan_speed_rpm = ops_rpm;
  f.force_clk_levels = ops_force_clk;
  f.set_power_profile_mode = ops_profile;
  f.read_sensor = ops_sensor;
  f.get_dpm_ultimate_freq = ops_freq;
  // The common implementation instead of a recorder, so the feature mask read through a sensor can
  // be compared with the MP1 model's enabled_features.
  f.get_enabled_mask = smu_cmn_get_enabled_mask;
  f.set_performance_level = +[](smu_context*, u32 l) { return rec_args("set_performance_level(" + std::to_string(l) + ")"); };
  f.baco_enter = +[](smu_context*) { return rec("baco_enter"); };
  f.baco_exit = +[](smu_context*) { return rec("baco_exit"); };
  f.gfx_state_change_set = +[](smu_context* smu, u32 state) {
    // Without the mutex a different text is recorded, so the comparison of stub.calls in the test
    // fails and names the reason.
    if (!mutex_is_locked(&smu->lock)) return rec("gfx_state_change_set without the mutex");
    return rec_args("gfx_state_change_set(" + std::to_string(state) + ")");
  };
  f.get_fan_speed_pwm = +[](smu_context*, u32* v) {
    *v = 77;
    return rec("get_fan_speed_pwm");
  };
  return f;
}
constexpr smu_ppt_funcs kOps = make_ops();
// The table is assigned after stub_setup() so that this assignment is the one that stands. kOps
// has static storage, because the context keeps a pointer to it.
void ops_setup(smu_context* smu) {
  stub_setup(smu);
  smu->ppt_funcs = &kOps;
}

const zeduve_pm_funcs* const F = &swsmu_pm_funcs;
// Just its address is used, to make dpm_context non-null. Forcing a performance level on this chip
// gives -EINVAL without a context, as the end of the gating test shows.
int dpm_context_stand_in;

// Board whose ZIZA10 chip is set up by ops_setup, so contexts brought up on it get the kOps table.
// It also clears the shared ops record left by an earlier test.
class OpsBoard : public SmuBoard {
 public:
  OpsBoard() {
    ops = OpsState{};
    smu_override_chip_setup(CHIP_ZIZA10, ops_setup);
  }
};

// Early, software and hardware init and late init: the layer running.
void up(zeduve_device* adev, smu_context* smu) {
  // The ASSERTs return from up() alone, not from the test that called it. The call list is cleared
  // last, so a test sees just the calls it causes itself; the MP1 trace and ops.profiles still
  // hold what init left there.
  SmuBoard::init_sw(adev);
  ASSERT_EQ(smu_hw_init(adev), 0);
  ASSERT_EQ(smu_late_init(adev), 0);
  smu->smu_dpm.dpm_context = &dpm_context_stand_in;
  stub.calls.clear();
}

// A new context for the next case on the same board.
void fresh(zeduve_device* adev) {
  // Resets the context and both records but not the rest of the device or the MP1 model. Flags in
  // adev->virt and the message trace therefore survive from case to case. The order per case is
  // fresh, up, down.
  adev->smu = {};
  stub = StubState{};
  ops = OpsState{};
}

void down(zeduve_device* adev) {
  // Hardware fini runs just for a layer that is still enabled. Cases that end after hw_fini, after
  // suspend or as a virtual function have dpm_enabled clear and need the software part alone.
  if (adev->dpm_enabled) EXPECT_EQ(smu_hw_fini(adev), 0);
  EXPECT_EQ(smu_sw_fini(adev), 0);
}

// Picks the messages with one generic number out of the trace, in the order sent, so back() is the
// latest of them.
std::vector<sim::Mp1Message> messages(const sim::Mp1Model& mp1, u32 generic) {
  std::vector<sim::Mp1Message> out;
  for (const sim::Mp1Message& m : mp1.trace())
    if (m.generic == generic) out.push_back(m);
  return out;
}

TEST(SmuOps, early_init_installs_the_software_smu_as_the_manager) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ASSERT_EQ(smu_early_init(adev), 0);
    EXPECT_EQ(adev->pp_funcs, &swsmu_pm_funcs);
    EXPECT_EQ(adev->pp_handle, smu);
    adev->pp_funcs = nullptr;
    adev->pp_handle = nullptr;
  });
}

// Every entry point refuses while the layer is disabled, and calls nothing.
TEST(SmuOps, entry_points_give_minus_95_while_disabled) {
  // One row per entry point. With pm_enabled_only false the call must give -95 in all four states
  // below. With it true, -95 is expected in the virtual function state alone, since the layer's
  // own flag is set in the other three.
  struct Entry {
    const char* name;
    std::function<int(smu_context*)> call;
    bool pm_enabled_only;   // tests only the layer's own flag
  };
  // Static, so the captureless lambdas in the rows can use these objects without capturing them.
  static u32 u;
  static char buf[256];
  static long input[2];
  // The first two bytes are the table's size, low byte first: 4, 0 gives 4 = sizeof(table). The
  // header is thus valid, and a refusal must come from the disabled layer and not from the size
  // check.
  static char table[4] = {4, 0, 1, 2};
  static zeduve_pp_display_configuration cfg;
  const std::vector<Entry> entries = {
      {"set_fan_control_mode", [](smu_context* s) { return F->set_fan_control_mode(s, 1); }, false},
      {"set_fan_speed_pwm", [](smu_context* s) { return F->set_fan_speed_pwm(s, 100); }, false},
      {"set_fan_speed_rpm", [](smu_context* s) { return F->set_fan_speed_rpm(s, 1000); }, false},
      {"get_fan_speed_pwm", [](smu_context* s) { return F->get_fan_speed_pwm(s, &u); }, false},
      {"get_fan_speed_rpm", [](smu_context* s) { return F->get_fan_speed_rpm(s, &u); }, false},
      {"force_clock_level", [](smu_context* s) { return F->force_clock_level(s, PP_SCLK, 1); }, false},
      {"print_clock_levels", [](smu_context* s) { return F->print_clock_levels(s, PP_SCLK, buf); }, false},
      {"force_performance_level",
       [](smu_context* s) { return F->force_performance_level(s, ZEDUVE_DPM_FORCED_LEVEL_MANUAL); }, false},
      {"read_sensor",
       [](smu_context* s) {
         u32 size = 4;
         return F->read_sensor(s, ZEDUVE_PP_SENSOR_GPU_TEMP, &u, &size);
       },
       false},
      {"get_performance_level", [](smu_context* s) { return int(F->get_performance_level(s)); }, false},
      {"get_current_power_state", [](smu_context* s) { return int(F->get_current_power_state(s)); }, false},
      {"get_pp_table",
       [](smu_context* s) {
         char* t = nullptr;
         return F->get_pp_table(s, &t);
       },
       false},
      {"set_pp_table", [](smu_context* s) { return F->set_pp_table(s, table, sizeof(table)); }, false},
      {"switch_power_profile", [](smu_context* s) { return F->switch_power_profile(s, 3, true); }, false},
      {"dispatch_tasks", [](smu_context* s) { return F->dispatch_tasks(s, 0, nullptr); }, false},
      {"set_powergating_by_smu", [](smu_context* s) { return F->set_powergating_by_smu(s, DOV_IP_BLOCK_TYPE_VCN, false); }, false},
      {"set_power_limit", [](smu_context* s) { return F->set_power_limit(s, 100); }, false},
      {"get_power_limit", [](smu_context* s) { return F->get_power_limit(s, &u, 0, 0); }, false},
      {"get_power_profile_mode", [](smu_context* s) { return F->get_power_profile_mode(s, buf); }, false},
      {"set_power_profile_mode", [](smu_context* s) { return F->set_power_profile_mode(s, input, 0); }, false},
      {"odn_edit_dpm_table", [](smu_context* s) { return F->odn_edit_dpm_table(s, 0, input, 0); }, false},
      {"display_configuration_change", [](smu_context* s) { return F->display_configuration_change(s, &cfg); }, false},
      {"get_clock_by_type_with_latency", [](smu_context* s) { return F->get_clock_by_type_with_latency(s, 1, buf); }, false},
      {"display_clock_voltage_request", [](smu_context* s) { return F->display_clock_voltage_request(s, buf); }, false},
      {"enable_mgpu_fan_boost", [](smu_context* s) { return F->enable_mgpu_fan_boost(s); }, false},
      {"set_active_display_count", [](smu_context* s) { return F->set_active_display_count(s, 1); }, false},
      {"set_min_deep_sleep_dcefclk", [](smu_context* s) { return F->set_min_deep_sleep_dcefclk(s, 100); }, false},
      {"get_ppfeature_status", [](smu_context* s) { return F->get_ppfeature_status(s, buf); }, false},
      {"set_ppfeature_status", [](smu_context* s) { return F->set_ppfeature_status(s, 0); }, false},
      {"set_df_cstate", [](smu_context* s) { return F->set_df_cstate(s, 0); }, false},
      {"set_xgmi_pstate", [](smu_context* s) { return F->set_xgmi_pstate(s, 0); }, false},
      {"get_gpu_metrics",
       [](smu_context* s) {
         void* t = nullptr;
         return int(F->get_gpu_metrics(s, &t));
       },
       false},
      {"set_watermarks_for_clock_ranges", [](smu_context* s) { return F->set_watermarks_for_clock_ranges(s, buf); }, false},
      {"display_disable_memory_clock_switch",
       [](smu_context* s) { return F->display_disable_memory_clock_switch(s, true); }, false},
      {"get_max_sustainable_clocks_by_dc", [](smu_context* s) { return F->get_max_sustainable_clocks_by_dc(s, buf); }, false},
      {"get_uclk_dpm_states", [](smu_context* s) { return F->get_uclk_dpm_states(s, &u, &u); }, false},
      {"get_dpm_clock_table", [](smu_context* s) { return F->get_dpm_clock_table(s, buf); }, false},
      {"smu_allow_xgmi_power_down", [](smu_context* s) { return smu_allow_xgmi_power_down(s, true); }, false},
      {"smu_set_ac_dc", [](smu_context* s) { return smu_set_ac_dc(s); }, false},
      {"smu_write_watermarks_table", [](smu_context* s) { return smu_write_watermarks_table(s); }, false},
      {"set_mp1_state", [](smu_context* s) { return F->set_mp1_state(s, PP_MP1_STATE_UNLOAD); }, true},
      {"asic_reset_mode_2", [](smu_context* s) { return F->asic_reset_mode_2(s); }, true},
      {"set_asic_baco_state", [](smu_context* s) { return F->set_asic_baco_state(s, BACO_STATE_IN); }, true},
      {"load_firmware", [](smu_context* s) { return F->load_firmware(s); }, true},
      {"smu_mode1_reset", [](smu_context* s) { return smu_mode1_reset(s); }, true},
  };
  // A way to reach a disabled layer from a fresh context. The vf flag marks the state in which the
  // rows with pm_enabled_only are refused too.
  struct State {
    const char* name;
    std::function<void(zeduve_device*, smu_context*)> enter;
    bool vf;
  };
  const State states[] = {
      {"before hardware init", [](zeduve_device* adev, smu_context*) { SmuBoard::init_sw(adev); }, false},
      {"after hardware fini",
       [](zeduve_device* adev, smu_context* smu) {
         up(adev, smu);
         ASSERT_EQ(smu_hw_fini(adev), 0);
       },
       false},
      {"after suspend",
       [](zeduve_device* adev, smu_context* smu) {
         up(adev, smu);
         ASSERT_EQ(smu_suspend(adev), 0);
       },
       false},
      {"virtual function",
       [](zeduve_device* adev, smu_context*) {
         // Set before init so that init already sees a virtual function. Hardware init then still
         // returns 0 but leaves dpm_enabled false, which the ASSERT in the loop confirms.
         adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
         SmuBoard::init_sw(adev);
         ASSERT_EQ(smu_hw_init(adev), 0);
       },
       true},
  };
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (const State& st : states) {
      SCOPED_TRACE(st.name);
      fresh(adev);
      st.enter(adev, smu);
      ASSERT_FALSE(adev->dpm_enabled);
      for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // Both records are cleared before every entry, so a call or message left by an earlier row
        // is not blamed on this one.
        stub.calls.clear();
        b.mp1.clear_trace();
        const int r = e.call(smu);
        // These entry points get past the check here and may do real work. Their calls and
        // messages are therefore not compared; the result just must not be the -95 of a refusal.
        if (e.pm_enabled_only && !st.vf) {
          EXPECT_NE(r, -EOPNOTSUPP);
          continue;
        }
        EXPECT_EQ(r, -EOPNOTSUPP);
        // A refusal has to come before any side effect: no chip slot called, no mailbox message,
        // and the mutex not left locked.
        EXPECT_TRUE(stub.calls.empty());
        EXPECT_TRUE(b.mp1.trace().empty());
        EXPECT_FALSE(mutex_is_locked(&smu->lock));
      }
      // These three return a mode, a clock and a bool, so they cannot report -95. While disabled
      // they answer with a neutral value instead.
      EXPECT_EQ(F->get_fan_control_mode(smu), ZEDUVE_FAN_CTRL_NONE);
      EXPECT_EQ(F->get_sclk(smu, false), 0u);
      EXPECT_EQ(smu_mode1_reset_is_support(smu), false);
      stub.calls.clear();
      // fresh() does not touch adev->virt, so the flag has to be removed here or it would stay on
      // the device. In the states that never set it the line changes nothing.
      adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
      down(adev);
    }
  });
}

// An entry point that reaches the mailbox holds `smu->mutex` while it waits
// for `message_lock`: the mailbox lock nests inside.
TEST(SmuOps, entry_points_take_the_mutex_before_the_mailbox_lock) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    // Shared with the kernel thread. The object is static because the thread function is a
    // captureless lambda. The result starts at 1, so a 0 at the end proves that the call stored
    // it.
    struct Run {
      smu_context* smu;
      volatile bool done;
      int result;
    };
    static Run run;
    run = {smu, false, 1};
    // With the mailbox lock held here, set_power_limit can run up to its message and no further.
    // That freezes it at the point where its hold on the outer mutex can be observed.
    mutex_lock(&smu->message_lock);
    task_record* t = kthread_create(
        [](void*) {
          run.result = F->set_power_limit(run.smu, 120);
          run.done = true;
          return 0;
        },
        nullptr, -1, "pm_order");
    ASSERT_NE(t, nullptr);
    wake_up_process(t);
    msleep(20);
    // The other thread waits for the mailbox holding the mutex.
    EXPECT_FALSE(run.done);
    EXPECT_TRUE(mutex_is_locked(&smu->lock));
    // The mutex is locked, and not by this thread, so the thread stuck at the mailbox must own it.
    // Taking the locks in the opposite order would leave the mutex free at this point.
    EXPECT_NE(smu->lock.owner, current_task());
    mutex_unlock(&smu->message_lock);
    // Polls for at most 100 * 5 ms = 500 ms, so a call that never returns becomes a failed ASSERT
    // and not an endless wait.
    for (int i = 0; i < 100 && !run.done; i++) msleep(5);
    ASSERT_TRUE(run.done);
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(mutex_is_locked(&smu->lock));
    EXPECT_EQ(b.mp1.ppt_limit, 120u);
    down(adev);
  });
}

TEST(SmuOps, forced_levels_profiles_and_limits) {
  // Expected dependency masks. Entry 0 is the result of forcing the fabric clock alone: memory and
  // soc clock. Entry 1 is the result of forcing the memory clock: fabric and soc clock.
  const u32 kMclkFclkSoc[] = {1u << SMU_MCLK | 1u << SMU_SOCCLK, 1u << SMU_FCLK | 1u << SMU_SOCCLK};
  // One row: act runs on a fresh, enabled layer that was put at `level`. Its result must equal ret
  // and the chip calls must equal `calls` exactly, in order. check looks at the state left behind
  // and may be null.
  struct Case {
    const char* name;
    u32 level;   // dpm_level before
    std::function<int(smu_context*)> act;
    int ret;
    Calls calls;
    std::function<void(smu_context*)> check;
  };
  const std::vector<Case> cases = {
      {"forcing clocks in automatic level", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) { return F->force_clock_level(s, PP_MCLK, 0x3); }, -EINVAL, {},
       [](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_MCLK], 0u); }},
      {"an unknown clock type", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) { return F->force_clock_level(s, OD_CCLK, 0x3); }, -EINVAL, {}, nullptr},
      {"fabric clock after memory clock", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) {
         // The first error is passed on, so a failure of the preparing step shows up in ret and is
         // not hidden by the second call.
         int r = F->force_clock_level(s, PP_MCLK, 0x3);
         return r ? r : F->force_clock_level(s, PP_FCLK, 0x1);
       },
       0, {"force_clk_levels(14)", "force_clk_levels(12)"},
       [&](smu_context* s) {
         // The memory clock set the mask to fabric plus soc clock. Forcing the fabric clock
         // afterwards leaves that mask as it is, where forcing it alone would give entry 0. Both
         // level masks stay recorded.
         EXPECT_EQ(s->user_dpm_profile.clk_dependency, kMclkFclkSoc[1]);
         EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_MCLK], 0x3u);
         EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_FCLK], 0x1u);
       }},
      {"fabric clock alone", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) { return F->force_clock_level(s, PP_FCLK, 0x2); }, 0, {"force_clk_levels(12)"},
       [&](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.clk_dependency, kMclkFclkSoc[0]); }},
      {"soc clock alone", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) { return F->force_clock_level(s, PP_SOCCLK, 0x2); }, 0, {"force_clk_levels(6)"},
       [](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.clk_dependency, 1u << SMU_MCLK | 1u << SMU_FCLK); }},
      {"engine clock leaves the dependency", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) { return F->force_clock_level(s, PP_SCLK, 0x4); }, 0, {"force_clk_levels(13)"},
       [](smu_context* s) {
         // The engine clock is not tied to the other three, so its mask is recorded while the
         // dependency stays 0.
         EXPECT_EQ(s->user_dpm_profile.clk_dependency, 0u);
         EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_SCLK], 0x4u);
       }},
      {"leaving manual forgets the masks", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) {
         int r = F->force_clock_level(s, PP_MCLK, 0x3);
         return r ? r : F->force_performance_level(s, ZEDUVE_DPM_FORCED_LEVEL_AUTO);
       },
       0, {"force_clk_levels(14)", "set_performance_level(1)"},
       [](smu_context* s) {
         // The masks belong to manual level. Once the change to automatic has succeeded, the
         // recorded masks and the dependency are dropped, so a later replay has no clocks left to
         // force.
         EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_MCLK], 0u);
         EXPECT_EQ(s->user_dpm_profile.clk_dependency, 0u);
         EXPECT_EQ(s->smu_dpm.dpm_level, ZEDUVE_DPM_FORCED_LEVEL_AUTO);
       }},
      {"profiling level and back to the saved one", ZEDUVE_DPM_FORCED_LEVEL_HIGH,
       [](smu_context* s) {
         // The level in force, HIGH, is saved on entering the profiling level. PROFILE_EXIT is not
         // a level of its own: it brings the saved one back, so the chip sees 128 and then 8.
         int r = F->force_performance_level(s, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK);
         EXPECT_TRUE(s->smu_dpm.enable_umd_pstate);
         return r ? r : F->force_performance_level(s, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT);
       },
       0, {"set_performance_level(128)", "set_performance_level(8)"},
       [](smu_context* s) {
         EXPECT_EQ(s->smu_dpm.dpm_level, ZEDUVE_DPM_FORCED_LEVEL_HIGH);
         EXPECT_FALSE(s->smu_dpm.enable_umd_pstate);
         EXPECT_EQ(F->get_performance_level(s), ZEDUVE_DPM_FORCED_LEVEL_HIGH);
       }},
      {"a failed level change keeps the masks", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) {
         int r = F->force_clock_level(s, PP_MCLK, 0x3);
         // Set after the clocks were forced, so that the level change is the step that fails. The
         // recorded masks and dpm_level may change only after the chip has accepted the new level.
         stub.fail = "set_performance_level(1)";
         return r ? r : F->force_performance_level(s, ZEDUVE_DPM_FORCED_LEVEL_AUTO);
       },
       -EIO, {"force_clk_levels(14)", "set_performance_level(1)"},
       [](smu_context* s) {
         stub.fail.clear();
         EXPECT_EQ(s->user_dpm_profile.clk_mask[SMU_MCLK], 0x3u);
         EXPECT_EQ(s->smu_dpm.dpm_level, ZEDUVE_DPM_FORCED_LEVEL_MANUAL);
       }},
      {"custom profile", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) { return F->switch_power_profile(s, PP_SMC_POWER_PROFILE_CUSTOM, true); }, -EINVAL, {},
       [](smu_context* s) { EXPECT_EQ(s->workload_mask, 1u); }},
      {"video profile on and off", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) {
         // The mask starts as 1, bit 0. Turning video on adds bit 3, which wins over bit 0, so
         // entry 3 with profile 13 is applied. Turning it off leaves bit 0 and entry 0 with
         // profile 10. The two distinct numbers show which entry was used.
         s->workload_setting[3] = 13;
         s->workload_setting[0] = 10;
         int r = F->switch_power_profile(s, PP_SMC_POWER_PROFILE_VIDEO, true);
         return r ? r : F->switch_power_profile(s, PP_SMC_POWER_PROFILE_VIDEO, false);
       },
       0, {"set_power_profile_mode", "set_power_profile_mode"},
       [](smu_context* s) {
         EXPECT_EQ(ops.profiles, (std::vector<long>{13, 10}));
         EXPECT_EQ(s->workload_mask, 1u);
       }},
      {"the only workload off falls back to entry 0", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) {
         // Clearing bit 0 of the starting mask 1 leaves 0, so no workload remains to choose from.
         // The layer then takes entry 0, profile 11, and still calls the chip.
         s->workload_setting[0] = 11;
         return F->switch_power_profile(s, PP_SMC_POWER_PROFILE_BOOTUP_DEFAULT, false);
       },
       0, {"set_power_profile_mode"},
       [](smu_context* s) {
         EXPECT_EQ(s->workload_mask, 0u);
         EXPECT_EQ(ops.profiles, (std::vector<long>{11}));
       }},
      {"profiles in manual level only record", ZEDUVE_DPM_FORCED_LEVEL_MANUAL,
       [](smu_context* s) { return F->switch_power_profile(s, PP_SMC_POWER_PROFILE_COMPUTE, true); }, 0, {},
       [](smu_context* s) { EXPECT_EQ(s->workload_mask, 1u | 1u << 5); }},
      {"power limit 0 re-applies the current one", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) { return F->set_power_limit(s, 0); }, 0, {"set_power_limit"},
       [](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.power_limit, 150u); }},
      {"power limit above the maximum", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) { return F->set_power_limit(s, 250); }, -EINVAL, {},
       [](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.power_limit, 0u); }},
      {"power limit with a type passes unchanged", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) { return F->set_power_limit(s, 1u << 24 | 250); }, 0, {"set_power_limit"},
       [](smu_context* s) { EXPECT_EQ(s->user_dpm_profile.power_limit, 0u); }},
      {"reading the limits", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) {
         // These values explain the power limit cases above. A request of 0 becomes the current
         // 150, and 250 is refused because it is over 200. The minimum is a level that cannot be
         // read here and gives -95.
         u32 cur = 0, def = 0, max = 0, min = 0;
         EXPECT_EQ(F->get_power_limit(s, &cur, PP_PWR_LIMIT_CURRENT, PP_PWR_TYPE_SUSTAINED), 0);
         EXPECT_EQ(F->get_power_limit(s, &def, PP_PWR_LIMIT_DEFAULT, PP_PWR_TYPE_SUSTAINED), 0);
         EXPECT_EQ(F->get_power_limit(s, &max, PP_PWR_LIMIT_MAX, PP_PWR_TYPE_SUSTAINED), 0);
         EXPECT_EQ(F->get_power_limit(s, &min, PP_PWR_LIMIT_MIN, PP_PWR_TYPE_SUSTAINED), -EOPNOTSUPP);
         EXPECT_EQ(cur, 150u);
         EXPECT_EQ(def, 150u);
         EXPECT_EQ(max, 200u);
         return 0;
       },
       0, {}, nullptr},
      {"fan pwm then automatic", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) {
         // Each step replaces the record of the one before. The rpm of 1500 is stored, the pwm of
         // 90 clears it and leaves just the pwm flag, and automatic mode clears speed and flag but
         // records the mode.
         EXPECT_EQ(F->set_fan_speed_rpm(s, 1500), 0);
         EXPECT_EQ(s->user_dpm_profile.fan_speed_rpm, 1500u);
         EXPECT_EQ(F->set_fan_speed_pwm(s, 90), 0);
         EXPECT_EQ(s->user_dpm_profile.flags, SMU_CUSTOM_FAN_SPEED_PWM);
         EXPECT_EQ(s->user_dpm_profile.fan_speed_pwm, 90u);
         EXPECT_EQ(s->user_dpm_profile.fan_speed_rpm, 0u);
         return F->set_fan_control_mode(s, ZEDUVE_FAN_CTRL_AUTO);
       },
       0, {"set_fan_speed_rpm", "set_fan_speed_pwm", "set_fan_control_mode"},
       [](smu_context* s) {
         EXPECT_EQ(s->user_dpm_profile.fan_mode, int(ZEDUVE_FAN_CTRL_AUTO));
         EXPECT_EQ(s->user_dpm_profile.fan_speed_pwm, 0u);
         EXPECT_EQ(s->user_dpm_profile.flags, 0u);
       }},
      {"baco state 2", ZEDUVE_DPM_FORCED_LEVEL_AUTO, [](smu_context* s) { return F->set_asic_baco_state(s, 2); },
       -EINVAL, {}, nullptr},
      {"baco enter and exit", ZEDUVE_DPM_FORCED_LEVEL_AUTO,
       [](smu_context* s) {
         int r = F->set_asic_baco_state(s, BACO_STATE_IN);
         return r ? r : F->set_asic_baco_state(s, BACO_STATE_OUT);
       },
       0, {"baco_enter", "baco_exit"}, nullptr},
  };
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      fresh(adev);
      up(adev, smu);
      // Written directly and not through force_performance_level, so the starting level causes no
      // chip call that would appear in the expected list.
      smu->smu_dpm.dpm_level = c.level;
      // up() clears stub.calls but not this list, and init may already have applied a profile.
      ops.profiles.clear();
      EXPECT_EQ(c.act(smu), c.ret);
      EXPECT_EQ(stub.calls, c.calls);
      // Runs before down(), while the context still holds the state the case left.
      if (c.check) c.check(smu);
      down(adev);
    }
  });
}

TEST(SmuOps, limit_and_baco_failures_are_printed) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    EXPECT_EQ(F->set_power_limit(smu, 250), -EINVAL);
    stub.fail = "baco_exit";
    EXPECT_EQ(F->set_asic_baco_state(smu, BACO_STATE_OUT), -EIO);
    stub.fail.clear();
    // This block type has no gating path in the layer. It is refused with -EINVAL and printed, and
    // no chip slot is needed.
    EXPECT_EQ(F->set_powergating_by_smu(smu, DOV_IP_BLOCK_TYPE_GMC, true), -EINVAL);
    down(adev);
  });
  EXPECT_EQ(b.lines("zeduve: New power limit (250) is over the max allowed 200"), 1u);
  EXPECT_EQ(b.lines("zeduve: Failed to exit BACO state!"), 1u);
  EXPECT_EQ(b.lines("zeduve: Unsupported block type!"), 1u);
}

// A user fan mode, pwm, power limit and forced clocks reach the firmware
// again after suspend and resume, and after a reset.
TEST(SmuOps, user_settings_are_replayed_after_resume_and_reset) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    // Manual level has to come first: in automatic level force_clock_level() gives -EINVAL and
    // records no mask.
    ASSERT_EQ(F->force_performance_level(smu, ZEDUVE_DPM_FORCED_LEVEL_MANUAL), 0);
    ASSERT_EQ(F->set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_MANUAL), 0);
    ASSERT_EQ(F->set_fan_speed_pwm(smu, 90), 0);
    ASSERT_EQ(F->set_power_limit(smu, 180), 0);
    ASSERT_EQ(F->force_clock_level(smu, PP_MCLK, 0x3), 0);
    const auto replayed = [&] {
      // The power limit may be sent more than once on the way up, so just the last message has to
      // carry the user's 180 W. The fan and clock messages below must each appear exactly once.
      const auto limits = messages(b.mp1, SMU_MSG_SetPptLimit);
      ASSERT_FALSE(limits.empty());
      EXPECT_EQ(limits.back().arg, 180u);
      const auto fan = messages(b.mp1, SMU_MSG_SetFanTemperatureTarget);
      ASSERT_EQ(fan.size(), 1u);
      EXPECT_EQ(fan[0].arg, ZEDUVE_FAN_CTRL_MANUAL);
      const auto pwm = messages(b.mp1, SMU_MSG_SetFanMinPwm);
      ASSERT_EQ(pwm.size(), 1u);
      EXPECT_EQ(pwm[0].arg, 90u);
      const auto clocks = messages(b.mp1, SMU_MSG_SetSoftMinByFreq);
      ASSERT_EQ(clocks.size(), 1u);
      EXPECT_EQ(clocks[0].arg, u32(SMU_MCLK) << 16 | 0x3);
      EXPECT_TRUE(messages(b.mp1, SMU_MSG_SetFanMaxRpm).empty());   // no rpm was set
    };
    // Drops the messages of the user's own calls above; what replayed() finds afterwards can come
    // just from the replay.
    b.mp1.clear_trace();
    ASSERT_EQ(smu_suspend(adev), 0);
    adev->in_suspend = true;
    ASSERT_EQ(smu_resume(adev), 0);
    ASSERT_EQ(smu_late_init(adev), 0);
    adev->in_suspend = false;
    replayed();
    // The replay recorded nothing new.
    EXPECT_EQ(smu->user_dpm_profile.power_limit, 180u);
    // The flags still hold the pwm bit alone, so sending the settings again did not run through
    // the recording path in a way that changed them.
    EXPECT_EQ(smu->user_dpm_profile.flags, SMU_CUSTOM_FAN_SPEED_PWM);
    // Cleared again because replayed() expects exactly one fan, pwm and clock message, and the
    // ones from resume would make it two.
    b.mp1.clear_trace();
    ASSERT_EQ(smu_reset(smu), 0);
    replayed();
    down(adev);
  });
}

// Builds a table the layer accepts. The seed gives each table its own byte pattern, so memcmp can
// tell which one is in the buffer. The size must be at least 2 for the header.
std::vector<char> pp_table(u32 size, u8 seed) {
  std::vector<char> t(size);
  for (u32 i = 0; i < size; i++) t[i] = char(seed + i * 7);
  // The size goes into the first two bytes, low byte first, over the pattern. For 300 = 0x012C
  // they are 0x2C and 0x01. set_pp_table() compares this header with the size it is given.
  t[0] = char(size & 0xff);
  t[1] = char(size >> 8);
  return t;
}

TEST(SmuOps, a_larger_replacement_table_gets_a_buffer_of_its_size) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    smu_table_context* t = &smu->smu_table;
    const std::vector<char> small = pp_table(64, 1), big = pp_table(300, 2), again = pp_table(40, 3);
    char* none = nullptr;
    EXPECT_EQ(F->get_pp_table(smu, &none), -EINVAL);   // no table of either kind yet
    ASSERT_EQ(F->set_pp_table(smu, small.data(), small.size()), 0);
    ASSERT_NE(t->hardcode_pptable, nullptr);
    // A replacement table becomes the active one: the layer works from its own buffer, and the
    // caller's vector is not referenced.
    EXPECT_EQ(t->power_play_table, t->hardcode_pptable);
    EXPECT_EQ(t->power_play_table_size, 64u);
    EXPECT_EQ(memcmp(t->hardcode_pptable, small.data(), 64), 0);
    EXPECT_FALSE(smu->uploading_custom_pp_table);
    // The reset ran with the custom table: features dropped without the firmware.
    EXPECT_EQ(std::count(stub.calls.begin(), stub.calls.end(), "disable_all_features_with_exception(1)"), 1);
    // 300 bytes do not fit the buffer made for 64, so both the buffer size and the table size must
    // grow to 300 before the copy.
    ASSERT_EQ(F->set_pp_table(smu, big.data(), big.size()), 0);
    EXPECT_EQ(t->hardcode_pptable_size, 300u);
    EXPECT_EQ(t->power_play_table_size, 300u);
    EXPECT_EQ(memcmp(t->hardcode_pptable, big.data(), 300), 0);
    void* const buffer = t->hardcode_pptable;
    // A smaller one reuses the buffer.
    ASSERT_EQ(F->set_pp_table(smu, again.data(), again.size()), 0);
    EXPECT_EQ(t->hardcode_pptable, buffer);
    // hardcode_pptable_size is the capacity of the buffer and stays 300. The size of the table in
    // it is kept apart, which is why get_pp_table() below answers 40.
    EXPECT_EQ(t->hardcode_pptable_size, 300u);
    EXPECT_EQ(memcmp(t->hardcode_pptable, again.data(), 40), 0);
    char* out = nullptr;
    EXPECT_EQ(F->get_pp_table(smu, &out), 40);
    EXPECT_EQ(out, buffer);
    // A header that disagrees with the size touches nothing.
    stub.calls.clear();
    b.mp1.clear_trace();
    std::vector<char> bad = pp_table(64, 4);
    // The header now says 63 while 64 bytes are passed.
    bad[0] = 63;
    EXPECT_EQ(F->set_pp_table(smu, bad.data(), bad.size()), -EIO);
    // One byte cannot hold the two-byte header, so the size itself is refused. This and the call
    // above account for the two printed lines counted at the end.
    EXPECT_EQ(F->set_pp_table(smu, bad.data(), 1), -EIO);
    EXPECT_TRUE(stub.calls.empty());
    EXPECT_TRUE(b.mp1.trace().empty());
    EXPECT_EQ(memcmp(t->hardcode_pptable, again.data(), 40), 0);
    down(adev);
    // Software fini releases the replacement buffer and clears the pointer, so nothing refers to
    // it afterwards.
    EXPECT_EQ(t->hardcode_pptable, nullptr);
  });
  EXPECT_EQ(b.lines("zeduve: pp table size not matched !"), 2u);
}

TEST(SmuOps, sensors_stay_inside_the_callers_buffer) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    // Four different patterns, so the checks can tell which words a call wrote and which it left
    // alone.
    u32 data[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    u32 size = 4;
    // The chip would write 8 bytes into a 4-byte buffer.
    EXPECT_EQ(F->read_sensor(smu, kWideSensor, data, &size), -EINVAL);
    // The size is the buffer's capacity on the way in and the number of bytes written on the way
    // out, with 0 on failure. That is why it is set again before every read below.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], 0x11111111u);
    EXPECT_EQ(data[1], 0x22222222u);
    size = 8;
    EXPECT_EQ(F->read_sensor(smu, kWideSensor, data, &size), 0);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(data[1], 0xABABABABu);
    // The 8 bytes filled words 0 and 1; the word right behind them must keep its pattern.
    EXPECT_EQ(data[2], 0x33333333u);
    // The layer's own answers.
    size = 4;
    // A value other than 0, so the 0 checked below must have been written by the call.
    data[0] = 5;
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_MIN_FAN_RPM, data, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 0u);
    size = 4;
    // The feature mask is 64 bits wide, so a 4-byte buffer is refused and not given half of it.
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK, data, &size), -EINVAL);
    size = 8;
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK, data, &size), 0);
    EXPECT_EQ(size, 8u);
    // The low half of the mask comes first: data[0] holds bits 0 to 31 and data[1] bits 32 to 63.
    EXPECT_EQ(u64(data[1]) << 32 | data[0], b.mp1.enabled_features);
    // Pstate clocks are kept in MHz and reported in 10 kHz units: 1200 * 100 = 120000.
    smu->pstate_table.gfxclk_pstate.standard = 1200;
    size = 4;
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_STABLE_PSTATE_SCLK, data, &size), 0);
    EXPECT_EQ(data[0], 120000u);
    size = 4;
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_VCN_POWER_STATE, data, &size), 0);
    EXPECT_EQ(data[0], 0u);   // gated since the start
    size = 4;
    // The layer does not answer this sensor itself. It goes on to ops_sensor, which refuses
    // everything but 99, and its error comes back unchanged.
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_LOAD, data, &size), -EOPNOTSUPP);
    EXPECT_EQ(size, 0u);
    size = 4;
    EXPECT_EQ(F->read_sensor(smu, ZEDUVE_PP_SENSOR_GPU_TEMP, nullptr, &size), -EINVAL);
    // Through the wrapper, as other blocks read it.
    size = 4;
    EXPECT_EQ(zeduve_dpm_read_sensor(adev, ZEDUVE_PP_SENSOR_MIN_FAN_RPM, data, &size), 0);
    down(adev);
  });
}

TEST(SmuOps, gating_clocks_and_the_small_slots) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    // VCN starts gated: gating again calls nothing, ungating calls the chip.
    EXPECT_EQ(F->set_powergating_by_smu(smu, DOV_IP_BLOCK_TYPE_VCN, true), 0);
    EXPECT_TRUE(stub.calls.empty());
    // UVD takes the same path as VCN: the recorded call is dpm_set_vcn_enable(1), and it clears
    // vcn_gated.
    EXPECT_EQ(F->set_powergating_by_smu(smu, DOV_IP_BLOCK_TYPE_UVD, false), 0);
    EXPECT_EQ(F->set_powergating_by_smu(smu, DOV_IP_BLOCK_TYPE_JPEG, false), 0);
    EXPECT_EQ(stub.calls, (Calls{"dpm_set_vcn_enable(1)", "dpm_set_jpeg_enable(1)"}));
    EXPECT_EQ(smu->smu_power.power_gate.vcn_gated, 0);
    EXPECT_EQ(F->set_powergating_by_smu(smu, DOV_IP_BLOCK_TYPE_GFX, true), 0);   // no gfxoff slot
    // Clocks in 10 kHz from the DPM range.
    EXPECT_EQ(F->get_sclk(smu, true), 30000u);
    // The slot's maximum of 2000 MHz times 100. The memory clock works the same way, with 875 MHz
    // giving 87500 and the low end of 100 MHz giving 10000.
    EXPECT_EQ(F->get_sclk(smu, false), 200000u);
    EXPECT_EQ(F->get_mclk(smu, false), 87500u);
    EXPECT_EQ(zeduve_dpm_get_mclk(adev, true), 10000u);
    u32 pwm = 0;
    EXPECT_EQ(F->get_fan_speed_pwm(smu, &pwm), 0);
    EXPECT_EQ(pwm, 77u);
    pp_states_info states;
    // Filled with ones, so the zero in states[1] shows that the call clears the structure and does
    // not just set the entries it uses.
    memset(&states, 0xff, sizeof(states));
    EXPECT_EQ(F->get_pp_num_states(smu, &states), 0);
    EXPECT_EQ(states.nums, 1u);
    EXPECT_EQ(states.states[0], POWER_STATE_TYPE_DEFAULT);
    EXPECT_EQ(states.states[1], 0u);
    EXPECT_EQ(F->get_pp_num_states(smu, nullptr), -EINVAL);
    EXPECT_EQ(F->display_disable_memory_clock_switch(smu, true), -EINVAL);
    void* metrics = nullptr;
    EXPECT_EQ(F->get_gpu_metrics(smu, &metrics), -EOPNOTSUPP);
    EXPECT_EQ(F->get_clock_by_type_with_latency(smu, 7, nullptr), 0);   // no slot: nothing mapped
    // Pointer and size start out non-zero, so the null and 0 below must come from the call. It
    // returns 0 even though there is no buffer to report.
    void* addr = &pwm;
    size_t pool = 1;
    EXPECT_EQ(F->get_smu_prv_buffer_details(smu, &addr, &pool), 0);
    EXPECT_EQ(addr, nullptr);
    EXPECT_EQ(pool, 0u);
    EXPECT_EQ(F->get_smu_prv_buffer_details(smu, nullptr, &pool), -EINVAL);
    stub.calls.clear();
    zeduve_pp_display_configuration cfg = {};
    cfg.min_dcef_deep_sleep_set_clk = 30000;
    EXPECT_EQ(F->display_configuration_change(smu, &cfg), 0);
    EXPECT_EQ(F->display_configuration_change(smu, nullptr), -EINVAL);
    EXPECT_EQ(stub.calls, (Calls{"set_min_dcef_deep_sleep"}));
    // Direct entry points whose slots the chip leaves empty.
    u32 status = 9;
    EXPECT_EQ(smu_wait_for_event(adev, 0, 0), -EINVAL);
    EXPECT_EQ(smu_get_gfxoff_status(adev, &status), -EINVAL);
    // A refused call leaves the output as it was, so a caller must look at the result before using
    // the value.
    EXPECT_EQ(status, 9u);
    // Without a DPM context a discrete chip has no levels to force.
    smu->smu_dpm.dpm_context = nullptr;
    // A profiling level, which would normally set enable_umd_pstate. The context check has to come
    // before that, so the flag stays false after the refusal.
    u32 level = ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK;
    EXPECT_EQ(smu_enable_umd_pstate(smu, &level), -EINVAL);
    EXPECT_FALSE(smu->smu_dpm.enable_umd_pstate);
    EXPECT_EQ(F->force_performance_level(smu, level), -EINVAL);
    EXPECT_EQ(int(F->get_performance_level(smu)), -EINVAL);
    down(adev);
  });
}

// The GFX state change goes to the chip's slot under the SMU mutex with no
// check of its own, even with the layer off; its answer is the result, and
// a chip without the slot answers 0.
TEST(SmuOps, gfx_state_change_reaches_the_chip_under_the_mutex) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    EXPECT_EQ(F->gfx_state_change_set(smu, 2), 0);
    EXPECT_EQ(stub.calls, (Calls{"gfx_state_change_set(2)"}));
    stub.fail = "gfx_state_change_set(3)";
    stub.fail_err = -EIO;
    EXPECT_EQ(F->gfx_state_change_set(smu, 3), -EIO);
    stub.fail.clear();
    // The other entry points would now answer -95. This one passes the state on regardless; the
    // flag is set back before down().
    smu->pm_enabled = false;
    EXPECT_EQ(F->gfx_state_change_set(smu, 4), 0);
    smu->pm_enabled = true;
    EXPECT_EQ(stub.calls, (Calls{"gfx_state_change_set(2)", "gfx_state_change_set(3)", "gfx_state_change_set(4)"}));
    EXPECT_FALSE(mutex_is_locked(&smu->lock));
    // A copy of the chip's table with the one slot emptied. It lives on the stack, so the original
    // pointer has to be back in the context before this body ends and before down() uses the
    // table.
    const smu_ppt_funcs* chip = smu->ppt_funcs;
    smu_ppt_funcs bare = *chip;
    bare.gfx_state_change_set = nullptr;
    smu->ppt_funcs = &bare;
    EXPECT_EQ(F->gfx_state_change_set(smu, 2), 0);
    smu->ppt_funcs = chip;
    // Still the three calls from before: the empty slot was skipped and not reached through the
    // old table. The failed state 3 counts too, since rec_args() records before it fails.
    EXPECT_EQ(stub.calls.size(), 3u);
    down(adev);
  });
}

TEST(SmuOps, display_change_runs_the_display_steps) {
  OpsBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    up(adev, smu);
    // The starting workload mask selects entry 0. Its profile 4 differs from the one in force, so
    // the first display task calls the chip, and ops_profile then stores 4 in power_profile_mode.
    smu->workload_setting[0] = 4;
    EXPECT_EQ(F->dispatch_tasks(smu, ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE, nullptr), 0);
    EXPECT_EQ(stub.calls, (Calls{"set_power_profile_mode"}));
    EXPECT_EQ(ops.profiles, (std::vector<long>{4}));
    // The profile already applied: nothing more.
    EXPECT_EQ(F->dispatch_tasks(smu, ZEDUVE_PP_TASK_READJUST_POWER_STATE, nullptr), 0);
    EXPECT_EQ(F->dispatch_tasks(smu, ZEDUVE_PP_TASK_ENABLE_USER_STATE, nullptr), 0);
    // The two later tasks find profile 4 already in power_profile_mode, so the list still holds
    // the single call from the first task.
    EXPECT_EQ(stub.calls.size(), 1u);
    down(adev);
  });
}

}  // namespace smu_ops_test
