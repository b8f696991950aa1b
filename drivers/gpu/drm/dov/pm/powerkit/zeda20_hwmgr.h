// The Zeda20 hardware-manager back end.  It follows the Zeda12 one (the
// SMU keeps the levels; the driver sends limits) with 34 SMC features, an
// FCLK domain, BTC runs at start, the maximum sustainable clocks, OD8
// overdrive, workload power profiles, a power limit and manual fan control.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"

namespace orv::pk {

// Messages only the Zeda20 firmware has (the shared ones are the Zeda12
// names in zeda12_hwmgr.h).
enum : u16 {
  ZEDA20_MSG_GetSmuVersion = 0x2,
  ZEDA20_MSG_SetWorkloadMask = 0xe,
  ZEDA20_MSG_SetPptLimit = 0xf,
  ZEDA20_MSG_RunBtc = 0x18,
  ZEDA20_MSG_RequestI2CBus = 0x19,
  ZEDA20_MSG_ReleaseI2CBus = 0x1a,
  ZEDA20_MSG_SetMinLinkDpmByIndex = 0x33,
  ZEDA20_MSG_SetFclkGfxClkRatio = 0x4e,
  ZEDA20_MSG_GetPptLimit = 0x53,
  ZEDA20_MSG_SetXgmiMode = 0x56,
  ZEDA20_MSG_RunAfllBtc = 0x57,
  ZEDA20_MSG_PrepareMp1ForReset = 0x59,
  ZEDA20_MSG_PrepareMp1ForShutdown = 0x5a,
  ZEDA20_MSG_SetMGpuFanBoostLimitRpm = 0x5d,
  ZEDA20_MSG_GetAVFSVoltageByDpm = 0x5f,
  ZEDA20_MSG_DFCstateControl = 0x63,
};

// SMC features whose role the back end uses besides the Zeda12 ones.
enum : u32 {
  ZEDA20_FEATURE_PPT = 13, ZEDA20_FEATURE_THERMAL = 15, ZEDA20_FEATURE_DPM_FCLK = 28, ZEDA20_FEATURE_COUNT = 34,
};
inline constexpr u64 ZEDA20_DEFAULT_DISALLOWED = 0xe0041c00ull;

// The domains of `dpm_tables`: the Zeda12 ten, then FCLK.
inline constexpr u32 ZEDA20_DPM_FCLK = 10, ZEDA20_DPM_DOMAINS = 11;

inline constexpr u32 ZEDA20_SMC_TABLE_BYTES = 1256;
inline constexpr u32 ZEDA20_METRICS_BYTES = 96;
inline constexpr u32 ZEDA20_OD_TABLE_BYTES = 32;
inline constexpr u32 ZEDA20_ACTIVITY_MONITOR_BYTES = 128;

// Fields read inside the Zeda20 SMC table.
inline constexpr u32 ZEDA20_SMC_TEMP_LIMIT_EDGE = 40, ZEDA20_SMC_MIN_VOLTAGE_GFX = 76,
                     ZEDA20_SMC_MAX_VOLTAGE_GFX = 80, ZEDA20_SMC_LINK_GEN = 600, ZEDA20_SMC_LINK_WIDTH = 602,
                     ZEDA20_SMC_LCLK_FREQ = 604, ZEDA20_SMC_FAN_MIN_PWM = 634, ZEDA20_SMC_FAN_MAX_RPM = 640,
                     ZEDA20_SMC_FAN_TARGET_TEMP = 642, ZEDA20_SMC_FAN_ZERO_RPM_ENABLE = 646;

struct zeda20_boot_values {
  u8 cooling_id;
  u16 vddc, vddci, mvddc;
  u32 gfxclk, uclk, socclk, dcefclk, eclk, dclk, vclk, fclk;   // 10 kHz
};

struct zeda20_max_sustainable_clocks {
  u32 display_clock, phy_clock, pixel_clock, uclk, dcef_clock, soc_clock;   // MHz; 0xffffffff: no limit
};

// OD8 settings, by id.
enum : u32 {
  OD8_SETTING_GFXCLK_FMIN = 0, OD8_SETTING_GFXCLK_FMAX, OD8_SETTING_GFXCLK_FREQ1, OD8_SETTING_GFXCLK_VOLTAGE1,
  OD8_SETTING_GFXCLK_FREQ2, OD8_SETTING_GFXCLK_VOLTAGE2, OD8_SETTING_GFXCLK_FREQ3, OD8_SETTING_GFXCLK_VOLTAGE3,
  OD8_SETTING_UCLK_FMAX, OD8_SETTING_POWER_PERCENTAGE, OD8_SETTING_FAN_ACOUSTIC_LIMIT, OD8_SETTING_FAN_MIN_SPEED,
  OD8_SETTING_FAN_TARGET_TEMP, OD8_SETTING_OPERATING_TEMP_MAX, OD8_SETTING_COUNT = 16,
};
struct zeda20_od8_setting {
  u32 setting_feature, min_value, max_value, current_value, default_value;
};
struct zeda20_od8_settings {
  u32 overdrive8_capabilities;
  zeda20_od8_setting od8_settings_array[OD8_SETTING_COUNT];
};

// Offsets of the overdrive table (SMU table 9, 16-bit fields).
enum : u32 {
  OD_GFXCLK_FMIN = 0, OD_GFXCLK_FMAX = 2, OD_FREQ1 = 4, OD_VOLT1 = 6, OD_FREQ2 = 8, OD_VOLT2 = 10, OD_FREQ3 = 12,
  OD_VOLT3 = 14, OD_UCLK_FMAX = 16, OD_PERCENTAGE = 18, OD_FAN_MAX_RPM = 20, OD_FAN_MIN_PWM = 22,
  OD_FAN_TARGET_TEMP = 24, OD_MAX_OP_TEMP = 26,
};

struct zeda20_hwmgr {
  zeda12_dpm_table dpm_tables[ZEDA20_DPM_DOMAINS];
  zeda12_dpm_table default_dpm_tables[ZEDA20_DPM_DOMAINS];
  u64 disallowed_features;
  u8 pcie_dpm_off;
  u8 water_marks_off, compare_deep_sleep_clock;
  u32 fclk_gfxclk_ratio;
  zeda20_boot_values boot_values;
  zeda12_latency_list uclk_latency_list;   // frequencies in kHz here
  zeda20_max_sustainable_clocks max_sustainable_clocks;
  u32 sclk_alert_threshold;
  u32 water_mark_flags;
  struct {
    u32 deep_sleep_clock, display_count;
  } recorded_display;
  u8 uvd_gated, vce_gated;
  zeda20_od8_settings od8_settings;
  zeda12_feature_record features[ZEDA20_FEATURE_COUNT];
  u8 smc_table[ZEDA20_SMC_TABLE_BYTES];
  u8 od_table[ZEDA20_OD_TABLE_BYTES];
  u8 od_gfxclk_changed, od_uclk_changed;
  u8 custom_profile_set;
  u32 metrics_tick;
  bool metrics_valid;
  u8 metrics_cache[ZEDA20_METRICS_BYTES];
  u8 gpu_metrics[GPU_METRICS_V1_0_BYTES];
  u8 water_mark_table[ZEDA12_WM_TABLE_BYTES];
};

extern const pp_hwmgr_funcs zeda20_hwmgr_funcs;

// Installs the back end and the Zeda20 table parser.
void zeda20_hwmgr_init(pp_hwmgr* hwmgr);

// Shared between the units of the back end.
zeda20_hwmgr* zeda20_backend(pp_hwmgr* hwmgr);
int zeda20_setup_single_dpm_table(pp_hwmgr* hwmgr, zeda12_dpm_table* table, u32 clock);
int zeda20_setup_gfxclk_dpm_table(pp_hwmgr* hwmgr);
int zeda20_setup_memclk_dpm_table(pp_hwmgr* hwmgr);
int zeda20_upload_dpm_min_level(pp_hwmgr* hwmgr, u32 mask);
int zeda20_upload_dpm_max_level(pp_hwmgr* hwmgr, u32 mask);

// Clocks, display and sensors (zeda20_hwmgr_clocks.cpp).
int zeda20_apply_clocks_adjust_rules(pp_hwmgr* hwmgr);
int zeda20_force_dpm_level(pp_hwmgr* hwmgr, u32 level);
u32 zeda20_dpm_get_mclk(pp_hwmgr* hwmgr, bool low);
u32 zeda20_dpm_get_sclk(pp_hwmgr* hwmgr, bool low);
int zeda20_notify_smc_display_config_after_ps_adjustment(pp_hwmgr* hwmgr);
int zeda20_pre_display_config_changed(pp_hwmgr* hwmgr);
int zeda20_display_configuration_changed_task(pp_hwmgr* hwmgr);
bool zeda20_check_smc_update_required_for_display_configuration(pp_hwmgr* hwmgr);
int zeda20_get_clock_by_type_with_latency(pp_hwmgr* hwmgr, u32 type, pp_clock_levels_with_latency* clocks);
int zeda20_set_watermarks_for_clocks_ranges(pp_hwmgr* hwmgr, void* ranges);
int zeda20_display_clock_voltage_request(pp_hwmgr* hwmgr, pp_display_clock_request* request);
int zeda20_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask);
int zeda20_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf);
int zeda20_read_sensor(pp_hwmgr* hwmgr, int sensor, void* value, int* size);
int zeda20_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range);
int zeda20_smu_i2c_bus_access(pp_hwmgr* hwmgr, bool acquire);
int zeda20_set_df_cstate(pp_hwmgr* hwmgr, u32 state);
int zeda20_set_xgmi_pstate(pp_hwmgr* hwmgr, u32 pstate);
long zeda20_get_gpu_metrics(pp_hwmgr* hwmgr, void** table);

// OD8 overdrive and power profiles (zeda20_hwmgr_od8.cpp).
int zeda20_od8_initialize_default_settings(pp_hwmgr* hwmgr);
int zeda20_get_sclk_od(pp_hwmgr* hwmgr);
int zeda20_set_sclk_od(pp_hwmgr* hwmgr, u32 percent);
int zeda20_get_mclk_od(pp_hwmgr* hwmgr);
int zeda20_set_mclk_od(pp_hwmgr* hwmgr, u32 percent);
int zeda20_get_power_profile_mode(pp_hwmgr* hwmgr, char* buf);
int zeda20_set_power_profile_mode(pp_hwmgr* hwmgr, long* input, u32 size);
int zeda20_odn_edit_dpm_table(pp_hwmgr* hwmgr, u32 type, long* input, u32 size);
// The OD printouts (kinds 8-11) into `buf` at `*size`.
void zeda20_print_od_levels(pp_hwmgr* hwmgr, u32 type, char* buf, int* size);

// Power limit, thermal and fan (zeda20_hwmgr_power_tune.cpp).
int zeda20_power_control_set_level(pp_hwmgr* hwmgr);
int zeda20_get_gpu_temperature(pp_hwmgr* hwmgr);
int zeda20_stop_thermal_controller(pp_hwmgr* hwmgr);
int zeda20_get_fan_speed_info(pp_hwmgr* hwmgr, void* info);
void zeda20_set_fan_control_mode(pp_hwmgr* hwmgr, u32 mode);
u32 zeda20_get_fan_control_mode(pp_hwmgr* hwmgr);
int zeda20_fan_ctrl_set_fan_speed_pwm(pp_hwmgr* hwmgr, u32 speed);
int zeda20_fan_ctrl_get_fan_speed_pwm(pp_hwmgr* hwmgr, u32* speed);
int zeda20_fan_ctrl_set_fan_speed_rpm(pp_hwmgr* hwmgr, u32 rpm);
int zeda20_get_current_rpm(pp_hwmgr* hwmgr, u32* rpm);
int zeda20_disable_thermal_alert(pp_hwmgr* hwmgr);
int zeda20_start_thermal_controller(pp_hwmgr* hwmgr, phm_temperature_range* range);
int zeda20_set_power_limit(pp_hwmgr* hwmgr, u32 limit);

}  // namespace orv::pk
