// The power-management interface: the one door through which the device
// core, the SoC, the engines and the display code reach the device's power
// manager (the software SMU, the legacy DPM of the SI and RZ parts, or
// powerkit).  Each manager fills one constant `zeduve_pm_funcs` table and
// hands over a handle; the device keeps them as `pp_funcs` and `pp_handle`.
// The `zeduve_dpm_*` wrappers add the checks, locking and bookkeeping that
// every manager shares.
#pragma once

#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"
#include "drivers/gpu/drm/dov/pm/zeduve_legacy_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"

namespace orv {

struct zeduve_device;
struct zeduve_ps;
struct zeduve_vce_clock_state;
struct dov_vce_state;

// --- Shared enumerations (the values pass through the table unchanged) -------------

// Sensors of read_sensor; the data is 32-bit unless noted.
enum zeduve_pp_sensors : u32 {
  ZEDUVE_PP_SENSOR_GFX_SCLK = 0,        // 10 kHz
  ZEDUVE_PP_SENSOR_VDDNB = 2,           // mV (APUs)
  ZEDUVE_PP_SENSOR_VDDGFX = 3,          // mV
  ZEDUVE_PP_SENSOR_GPU_LOAD = 7,        // percent
  ZEDUVE_PP_SENSOR_MEM_LOAD = 8,        // percent
  ZEDUVE_PP_SENSOR_GFX_MCLK = 9,        // 10 kHz
  ZEDUVE_PP_SENSOR_GPU_TEMP = 10,       // millidegrees (edge)
  ZEDUVE_PP_SENSOR_HOTSPOT_TEMP = 11,
  ZEDUVE_PP_SENSOR_MEM_TEMP = 12,
  ZEDUVE_PP_SENSOR_VCE_POWER = 13,      // 0 or 1
  ZEDUVE_PP_SENSOR_UVD_POWER = 14,      // 0 or 1
  ZEDUVE_PP_SENSOR_GPU_POWER = 15,      // average graphics package power
  ZEDUVE_PP_SENSOR_SS_APU_SHARE = 16,
  ZEDUVE_PP_SENSOR_SS_DGPU_SHARE = 17,
  ZEDUVE_PP_SENSOR_STABLE_PSTATE_SCLK = 18,   // 10 kHz
  ZEDUVE_PP_SENSOR_STABLE_PSTATE_MCLK = 19,   // 10 kHz
  ZEDUVE_PP_SENSOR_ENABLED_SMC_FEATURES_MASK = 20,   // 64-bit
  ZEDUVE_PP_SENSOR_MIN_FAN_RPM = 21,
  ZEDUVE_PP_SENSOR_VCN_POWER_STATE = 23,      // 1 powered
};

// Forced performance levels (one bit each).
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_AUTO = 0x1;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_MANUAL = 0x2;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_LOW = 0x4;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_HIGH = 0x8;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD = 0x10;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_SCLK = 0x20;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_MIN_MCLK = 0x40;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_PEAK = 0x80;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT = 0x100;
inline constexpr u32 ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM = 0x200;
inline constexpr u32 ZEDUVE_DPM_PROFILING_LEVELS = 0xF0;   // standard, min sclk, min mclk, peak

// Power-state types (the legacy power-state core numbers the others).
inline constexpr u32 POWER_STATE_TYPE_DEFAULT = 0;
inline constexpr u32 POWER_STATE_TYPE_BATTERY = 2;
inline constexpr u32 POWER_STATE_TYPE_BALANCED = 3;
inline constexpr u32 POWER_STATE_TYPE_PERFORMANCE = 4;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_UVD = 5;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_BOOT = 10;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_THERMAL = 11;

// Clock types of the clock-level operations.
enum pp_clock_type : u32 {
  PP_SCLK = 0, PP_MCLK, PP_PCIE, PP_SOCCLK, PP_FCLK, PP_DCEFCLK, PP_VCLK, PP_DCLK,
  OD_SCLK, OD_MCLK, OD_VDDC_CURVE, OD_RANGE, OD_VDDGFX_OFFSET, OD_CCLK,
};
// Display clock types.
enum zeduve_pp_clock_type : u32 {
  zeduve_pp_disp_clock = 1, zeduve_pp_sys_clock = 2, zeduve_pp_mem_clock = 3, zeduve_pp_dcef_clock = 4,
};

// Power profiles (workloads).
enum PP_SMC_POWER_PROFILE : u32 {
  PP_SMC_POWER_PROFILE_BOOTUP_DEFAULT = 0, PP_SMC_POWER_PROFILE_FULLSCREEN3D, PP_SMC_POWER_PROFILE_POWERSAVING,
  PP_SMC_POWER_PROFILE_VIDEO, PP_SMC_POWER_PROFILE_VR, PP_SMC_POWER_PROFILE_COMPUTE, PP_SMC_POWER_PROFILE_CUSTOM,
};

// MP1 states.
enum pp_mp1_state : u32 { PP_MP1_STATE_NONE = 0, PP_MP1_STATE_SHUTDOWN, PP_MP1_STATE_UNLOAD, PP_MP1_STATE_RESET };

// Fan modes.
inline constexpr u32 ZEDUVE_FAN_CTRL_NONE = 0;
inline constexpr u32 ZEDUVE_FAN_CTRL_MANUAL = 1;
inline constexpr u32 ZEDUVE_FAN_CTRL_AUTO = 2;

// Power-limit levels and types.
enum pp_power_limit_level : u32 {
  PP_PWR_LIMIT_CURRENT = 0, PP_PWR_LIMIT_DEFAULT, PP_PWR_LIMIT_MAX, PP_PWR_LIMIT_MIN,
};
enum pp_power_type : u32 { PP_PWR_TYPE_SUSTAINED = 0, PP_PWR_TYPE_FAST };

// BACO states of set_asic_baco_state.
inline constexpr int BACO_STATE_OUT = 0;
inline constexpr int BACO_STATE_IN = 1;

// Tasks of dispatch_tasks.
inline constexpr u32 ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE = 0;
inline constexpr u32 ZEDUVE_PP_TASK_ENABLE_USER_STATE = 1;
inline constexpr u32 ZEDUVE_PP_TASK_READJUST_POWER_STATE = 2;
inline constexpr u32 ZEDUVE_PP_TASK_COMPLETE_INIT = 3;

// Entries of `zeduve_pm::pwr_state`: power-gating state per IP block type.
inline constexpr u32 ZEDUVE_PM_BLOCK_COUNT = 14;
inline constexpr u32 POWER_STATE_UNKNOWN = 0;
inline constexpr u32 POWER_STATE_ON = 1;    // ungated
inline constexpr u32 POWER_STATE_OFF = 2;   // gated

// --- Records passed through the table --------------------------------------------

// The display configuration the newer managers receive after a display
// change.  Fields this system's callers fill; the managers read them.
struct zeduve_pp_display_configuration {
  u32 num_display;                    // active displays
  u32 vrefresh;                       // refresh rate of the first display, Hz
  u32 min_vblank_time;                // microseconds; 0xffffffff: no display
  u32 min_dcef_deep_sleep_set_clk;    // 10 kHz
  u32 min_dcef_set_clk;
  u32 min_engine_clock;
  u32 min_memory_clock;
  u32 dce_tolerable_mclk_in_active_latency;
  bool cpu_cc6_disable, cpu_pstate_disable, nb_pstate_switch_disable, multi_monitor_in_sync;
  u32 cpu_pstate_separation_time;
  u32 crossfire_display_index;
  // Written by the display manager's power bridge from the Display Core's
  // requirements (clocks in 10 kHz).
  u32 num_path_including_non_display;
  u32 min_engine_clock_in_sr;
  u32 display_clk;
  u32 crtc_index;
  u32 line_time_in_us;
  u32 min_bus_bandwidth;
  struct {
    u32 controller_id;   // pipe index + 1
  } displays[6];
};

// What get_pp_num_states answers.
struct pp_states_info {
  u32 nums;
  u32 states[16];   // power-state types
};

// The legacy managers' record: the power states and tables of the legacy
// power-state core (zeduve_legacy_dpm.h) and the fields the interface
// itself reads and writes.
struct zeduve_dpm {
  zeduve_ps* ps;             // the states, owned by the chip code
  int num_ps;
  zeduve_ps* current_ps;
  zeduve_ps* requested_ps;
  zeduve_ps* boot_ps;
  zeduve_ps* uvd_ps;
  u32 num_of_vce_states;     // 0..6
  dov_vce_state vce_states[6];
  u32 state;                 // wanted power-state type
  u32 user_state;            // the user's choice (balanced at start)
  u32 platform_caps;
  u32 voltage_response_time;
  u32 backbias_response_time;
  void* priv;                // the chip's power record
  u32 new_active_crtcs;      // bit per enabled CRTC
  int new_active_crtc_count;
  u32 current_active_crtcs;  // as of the last completed switch
  int current_active_crtc_count;
  zeduve_dpm_dynamic_state dyn_state;
  zeduve_dpm_fan fan;
  u32 tdp_limit, near_tdp_limit, near_tdp_limit_adjusted, sq_ramping_threshold, cac_leakage;
  u16 tdp_od_limit;
  u32 tdp_adjustment;
  u16 load_line_slope;
  bool power_control;
  bool thermal_active;       // a thermal event is being handled
  bool uvd_active;
  bool vce_active;
  u32 vce_level;
  u32 forced_level;          // forced performance level
  struct {
    int min_temp;            // millidegrees: below it the thermal state ends
    int max_temp;
    bool high_to_low;        // the last thermal event was a fall below the limit
    work_struct work;        // `zeduve_dpm_thermal_work_handler` on "events"
    zeduve_irq_src irq;      // the thermal interrupt source
  } thermal;
};

// The north-bridge pstate switch around wide UVD decodes on RERADO is
// powerkit's (`pk::pp_update_nbdpm_pstate`), reached only while powerkit is
// the manager.

// --- The operations table --------------------------------------------------------
// One constant instance per manager.  The handle is always the first
// argument.  Every slot runs in thread context and may sleep; the caller
// holds no power lock unless a wrapper below says so (UVD and VCE gating
// hold `pm.mutex`).  An empty slot is a missing operation: the wrappers
// give their documented default.
struct zeduve_pm_funcs {
  int (*pre_set_power_state)(void* handle);                             // 0  legacy
  int (*set_power_state)(void* handle);                                 // 1  legacy
  void (*post_set_power_state)(void* handle);                           // 2  legacy
  void (*display_configuration_changed)(void* handle);                  // 3  legacy
  void (*print_power_state)(void* handle, zeduve_ps* ps);               // 4  legacy
  bool (*vblank_too_short)(void* handle);                               // 5  legacy
  void (*enable_bapm)(void* handle, bool enable);                       // 6  legacy
  int (*check_state_equal)(void* handle, zeduve_ps* cps, zeduve_ps* rps, bool* equal);   // 7 legacy
  int (*set_fan_control_mode)(void* handle, u32 mode);                  // 8
  u32 (*get_fan_control_mode)(void* handle);                            // 9
  int (*set_fan_speed_pwm)(void* handle, u32 speed);                    // 10 pwm 0-255
  int (*get_fan_speed_pwm)(void* handle, u32* speed);                   // 11
  int (*force_clock_level)(void* handle, u32 type, u32 mask);           // 12 pp_clock_type
  int (*print_clock_levels)(void* handle, u32 type, char* buf);         // 13 bytes written
  int (*force_performance_level)(void* handle, u32 level);              // 14
  int (*get_sclk_od)(void* handle);                                     // 15 percent
  int (*set_sclk_od)(void* handle, u32 value);                          // 16
  int (*get_mclk_od)(void* handle);                                     // 17
  int (*set_mclk_od)(void* handle, u32 value);                          // 18
  int (*read_sensor)(void* handle, u32 sensor, void* data, u32* size);  // 19 size in/out, bytes
  u32 (*get_performance_level)(void* handle);                           // 20 forced level
  u32 (*get_current_power_state)(void* handle);                         // 21 power-state type
  int (*get_fan_speed_rpm)(void* handle, u32* rpm);                     // 22
  int (*set_fan_speed_rpm)(void* handle, u32 rpm);                      // 23
  int (*get_pp_num_states)(void* handle, pp_states_info* data);         // 24
  int (*get_pp_table)(void* handle, char** table);                      // 25 size or error
  int (*set_pp_table)(void* handle, const char* buf, size_t size);      // 26
  void (*print_current_performance_level)(void* handle);                // 27
  int (*switch_power_profile)(void* handle, u32 type, bool en);         // 28
  dov_vce_state* (*get_vce_clock_state)(void* handle, u32 idx);           // 29
  int (*dispatch_tasks)(void* handle, u32 task_id, u32* user_state);    // 30
  int (*load_firmware)(void* handle);                                   // 31
  int (*wait_for_fw_loading_complete)(void* handle);                    // 32
  int (*set_powergating_by_smu)(void* handle, u32 block_type, bool gate);   // 33
  int (*set_clockgating_by_smu)(void* handle, u32 msg_id);              // 34
  int (*set_power_limit)(void* handle, u32 n);                          // 35 watts
  int (*get_power_limit)(void* handle, u32* limit, u32 pp_limit_level, u32 power_type);   // 36
  int (*get_power_profile_mode)(void* handle, char* buf);               // 37 bytes written
  int (*set_power_profile_mode)(void* handle, long* input, u32 size);   // 38
  int (*set_fine_grain_clk_vol)(void* handle, u32 type, long* input, u32 size);   // 39
  int (*odn_edit_dpm_table)(void* handle, u32 type, long* input, u32 size);       // 40
  int (*set_mp1_state)(void* handle, u32 mp1_state);                    // 41
  int (*smu_i2c_bus_access)(void* handle, bool acquire);                // 42
  int (*gfx_state_change_set)(void* handle, u32 state);                 // 43
  u32 (*get_sclk)(void* handle, bool low);                              // 44 10 kHz
  u32 (*get_mclk)(void* handle, bool low);                              // 45 10 kHz
  int (*display_configuration_change)(void* handle, const zeduve_pp_display_configuration* input);   // 46
  int (*get_display_power_level)(void* handle, void* output);           // 47
  int (*get_current_clocks)(void* handle, void* clocks);                // 48
  int (*get_clock_by_type)(void* handle, u32 type, void* clocks);       // 49
  int (*get_clock_by_type_with_latency)(void* handle, u32 type, void* clocks);   // 50
  int (*get_clock_by_type_with_voltage)(void* handle, u32 type, void* clocks);   // 51
  int (*set_watermarks_for_clocks_ranges)(void* handle, void* ranges);  // 52
  int (*display_clock_voltage_request)(void* handle, void* clock);      // 53
  int (*get_display_mode_validation_clocks)(void* handle, void* clocks);   // 54
  int (*notify_smu_enable_pwe)(void* handle);                           // 55
  int (*enable_mgpu_fan_boost)(void* handle);                           // 56
  int (*set_active_display_count)(void* handle, u32 count);             // 57
  int (*set_hard_min_dcefclk_by_freq)(void* handle, u32 clock);         // 58
  int (*set_hard_min_fclk_by_freq)(void* handle, u32 clock);            // 59
  int (*set_min_deep_sleep_dcefclk)(void* handle, u32 clock);           // 60
  int (*get_asic_baco_capability)(void* handle, bool* cap);             // 61
  int (*get_asic_baco_state)(void* handle, int* state);                 // 62
  int (*set_asic_baco_state)(void* handle, int state);                  // 63 1 enter, 0 leave
  int (*get_ppfeature_status)(void* handle, char* buf);                 // 64 bytes written
  int (*set_ppfeature_status)(void* handle, u64 ppfeature_masks);       // 65
  int (*asic_reset_mode_2)(void* handle);                               // 66
  int (*set_df_cstate)(void* handle, u32 state);                        // 67
  int (*set_xgmi_pstate)(void* handle, u32 pstate);                     // 68
  long (*get_gpu_metrics)(void* handle, void** table);                  // 69 size or error
  int (*set_watermarks_for_clock_ranges)(void* handle, void* ranges);   // 70 software SMU only
  int (*display_disable_memory_clock_switch)(void* handle, bool disable);   // 71
  int (*get_max_sustainable_clocks_by_dc)(void* handle, void* max_clocks);  // 72
  int (*get_uclk_dpm_states)(void* handle, u32* clock_values_in_khz, u32* num_states);   // 73
  int (*get_dpm_clock_table)(void* handle, void* clock_table);          // 74
  int (*get_smu_prv_buffer_details)(void* handle, void** addr, size_t* size);   // 75
};
static_assert(sizeof(zeduve_pm_funcs) == 76 * sizeof(void*));

// --- The wrappers (device first; "missing": no table or no slot) ------------------

u32 zeduve_dpm_get_sclk(zeduve_device* adev, bool low);   // 10 kHz; 0 when missing
u32 zeduve_dpm_get_mclk(zeduve_device* adev, bool low);
// Block type 0-13; a block already in the wanted state is left alone.
int zeduve_dpm_set_powergating_by_smu(zeduve_device* adev, u32 block_type, bool gate);
int zeduve_dpm_baco_enter(zeduve_device* adev);   // -2 when missing
int zeduve_dpm_baco_exit(zeduve_device* adev);
int zeduve_dpm_baco_reset(zeduve_device* adev);
bool zeduve_dpm_is_baco_supported(zeduve_device* adev);   // false during S3
int zeduve_dpm_set_mp1_state(zeduve_device* adev, u32 mp1_state);
int zeduve_dpm_mode2_reset(zeduve_device* adev);          // -2 when missing
bool zeduve_dpm_is_mode1_reset_supported(zeduve_device* adev);
int zeduve_dpm_mode1_reset(zeduve_device* adev);          // -95 without the software SMU
int zeduve_dpm_switch_power_profile(zeduve_device* adev, u32 type, bool en);
int zeduve_dpm_set_xgmi_pstate(zeduve_device* adev, u32 pstate);
int zeduve_dpm_set_df_cstate(zeduve_device* adev, u32 cstate);
int zeduve_dpm_allow_xgmi_power_down(zeduve_device* adev, bool en);
int zeduve_dpm_enable_mgpu_fan_boost(zeduve_device* adev);
int zeduve_dpm_set_clockgating_by_smu(zeduve_device* adev, u32 msg_id);
int zeduve_dpm_smu_i2c_bus_access(zeduve_device* adev, bool acquire);   // -95 when missing
// -22 for null data or size and when missing; `*size` is the buffer's size
// in bytes on the way in and the bytes written on the way out.
int zeduve_dpm_read_sensor(zeduve_device* adev, u32 sensor, void* data, u32* size);
void zeduve_dpm_enable_uvd(zeduve_device* adev, bool enable);
void zeduve_dpm_enable_vce(zeduve_device* adev, bool enable);
void zeduve_dpm_enable_jpeg(zeduve_device* adev, bool enable);
int zeduve_pm_load_smu_firmware(zeduve_device* adev, u32* smu_version);
// After a display change: nothing unless DPM runs.
void zeduve_pm_compute_clocks(zeduve_device* adev);
void zeduve_pm_acpi_event_handler(zeduve_device* adev);
// Prints each of the legacy record's power states through the legacy
// operations' print_power_state (nothing without that operation).
void zeduve_pm_print_power_states(zeduve_device* adev);
void zeduve_dpm_thermal_work_handler(work_struct* work);
// The recompute of the legacy power-state core, run by
// `zeduve_pm_compute_clocks` once DPM is enabled.
void zeduve_dpm_change_power_state_locked(zeduve_device* adev);
// The forced performance level the manager reports (0 without one).
u32 zeduve_pm_forced_level(zeduve_device* adev);

}  // namespace orv
