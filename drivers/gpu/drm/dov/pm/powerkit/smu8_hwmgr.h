// The SMU8 hardware-manager back end of the Zozedez and Rerado APUs.  Their
// SMU firmware runs engine-clock, UVD, VCE and ACP DPM itself: the back end
// hands it the clock table, sets the soft and hard level limits, switches
// features and power islands, steers the northbridge between its memory
// P-states and reports clocks, voltages and sensors.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

// The SMU8 messages this back end sends.
enum : u16 {
  SMU8_MSG_EnableFeatures = 0x03,
  SMU8_MSG_DisableFeatures = 0x04,
  SMU8_MSG_UvdPowerOff = 0x07,
  SMU8_MSG_UvdPowerOn = 0x08,
  SMU8_MSG_VcePowerOff = 0x09,
  SMU8_MSG_VcePowerOn = 0x0A,
  SMU8_MSG_AcpPowerOff = 0x0B,
  SMU8_MSG_AcpPowerOn = 0x0C,
  SMU8_MSG_SetMinDeepSleepSclk = 0x11,
  SMU8_MSG_SetSclkSoftMin = 0x12,
  SMU8_MSG_SetSclkSoftMax = 0x13,
  SMU8_MSG_SetSclkHardMin = 0x14,
  SMU8_MSG_SetUvdHardMin = 0x1C,
  SMU8_MSG_VceStablePstateOff = 0x1E,   // sent with 1 after a zero ECLK hard minimum
  SMU8_MSG_SetEclkHardMin = 0x20,
  SMU8_MSG_DisallowLowMemoryPstate = 0x2E,
  SMU8_MSG_AllowLowMemoryPstate = 0x2F,
  SMU8_MSG_GetMaxSclkLevel = 0x3B,
  SMU8_MSG_GetMaxUvdLevel = 0x3D,
  SMU8_MSG_GetMaxEclkLevel = 0x3E,
  SMU8_MSG_GetMaxAclkLevel = 0x3F,
  SMU8_MSG_SetDramBufferGpuAddrHi = 0x42,
  SMU8_MSG_SetDramBufferGpuAddrLo = 0x43,
  SMU8_MSG_SetDramBufferCpuAddrHi = 0x44,
  SMU8_MSG_SetDramBufferCpuAddrLo = 0x45,
  SMU8_MSG_SetDramBufferSize = 0x46,
  SMU8_MSG_GetAverageGraphicsActivity = 0x269,
  SMU8_MSG_SetSclkWatermark = 0x26E,
  SMU8_MSG_SetCpuPowerStateData = 0x26F,
};

// Feature bits of EnableFeatures and DisableFeatures.
inline constexpr u32 SMU8_FEATURE_NB_DPM = 0x800, SMU8_FEATURE_UVD_DPM = 0x10000,
                     SMU8_FEATURE_SCLK_DPM_BIT = 0x80000, SMU8_FEATURE_VCE_DPM = 0x400000;

inline constexpr u32 SMU8_MAX_HARDWARE_POWERLEVELS = 8;
inline constexpr u32 SMU8_NUM_DISPLAY_CLOCKS = 8;
inline constexpr u32 SMU8_POWER_STATE_MAGIC = 0x67DCBA25;
inline constexpr u32 SMU8_POWER_STATE_SIZE = 200;   // what get_power_state_size reports
inline constexpr u32 SMU8_DEFAULT_DEEP_SLEEP_SCLK = 800;

// The clock table the SMU hands out: five domains of eight 12-byte levels.
inline constexpr u32 SMU8_CLOCK_LEVEL_SIZE = 12;
inline constexpr u32 SMU8_CLOCK_TABLE_SCLK = 0, SMU8_CLOCK_TABLE_ECLK = 232, SMU8_CLOCK_TABLE_VCLK = 360,
                     SMU8_CLOCK_TABLE_DCLK = 488, SMU8_CLOCK_TABLE_ACLK = 616;

// Northbridge actions of a hardware state.
inline constexpr u32 SMU8_ACTION_KEEP = 1, SMU8_ACTION_FORCE_HIGH = 2, SMU8_ACTION_CANCEL_FORCE_HIGH = 3;

// dpm_flags bits.
inline constexpr u32 SMU8_DPM_SCLK = 1u << 0, SMU8_DPM_UVD = 1u << 1, SMU8_DPM_VCE = 1u << 2;

struct smu8_power_level {
  u32 engine_clock;   // 10 kHz
  u8 vddc_index;
  u8 ds_divider_index;
  u8 ss_divider_index;
};

struct smu8_power_state {
  u32 magic;
  u32 level;
  u32 uvd_vclk;   // copied from the generic record
  u32 uvd_dclk;
  u32 action;
  smu8_power_level levels[SMU8_MAX_HARDWARE_POWERLEVELS];
};
static_assert(sizeof(smu8_power_state) <= SMU8_POWER_STATE_SIZE);

struct smu8_dpm_limits {
  u32 soft_min_clk, hard_min_clk, soft_max_clk, hard_max_clk;
};

struct smu8_cc6_settings {
  bool cc6_setting_changed;
  bool nb_pstate_switch_disable;
  bool cpu_cc6_disable;
  bool cpu_pstate_disable;
  u32 cpu_pstate_separation_time;
};

struct smu8_hwmgr {
  u32 thermal_auto_throttling_threshold;
  u32 bootup_uma_clock;
  u32 bootup_engine_clock;
  u32 nb_dpm_enable;
  u32 nbp_memory_clock[2];   // [0] high, [1] low
  u32 display_clock[SMU8_NUM_DISPLAY_CLOCKS];
  u16 bootup_nb_voltage_index;
  u8 htc_tmp_lmt, htc_hyst_lmt;
  smu8_power_level boot_power_level;
  u32 dce_slow_sclk_threshold;
  u32 enable_nb_ps_policy;
  u32 is_nb_dpm_enabled;
  smu8_cc6_settings cc6_settings;
  u32 dpm_flags;
  smu8_dpm_limits sclk_dpm, uvd_dpm, vce_dpm, acp_dpm;
  bool uvd_power_gated, vce_power_gated, acp_power_gated;
  u32 max_sclk_level;
};

extern const pp_hwmgr_funcs smu8_hwmgr_funcs;

// The slots of the table.
int smu8_hwmgr_backend_fini(pp_hwmgr* hwmgr);
int smu8_hwmgr_backend_init(pp_hwmgr* hwmgr);
int smu8_setup_asic_task(pp_hwmgr* hwmgr);
int smu8_get_power_state_size(pp_hwmgr*);
int smu8_set_low_memory_pstate(pp_hwmgr* hwmgr, bool allow, bool lock);
int smu8_enable_dpm_tasks(pp_hwmgr* hwmgr);
int smu8_disable_dpm_tasks(pp_hwmgr* hwmgr);
int smu8_power_off_asic(pp_hwmgr* hwmgr);
int smu8_dpm_force_dpm_level(pp_hwmgr* hwmgr, u32 level);
int smu8_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask);
int smu8_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request, const pp_power_state* current);
int smu8_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input);
int smu8_dpm_get_num_of_pp_table_entries(pp_hwmgr* hwmgr);
int smu8_dpm_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long index, pp_power_state* ps);
int smu8_get_clock_info(pp_hwmgr* hwmgr, pp_hw_power_state* hw, unsigned int index, const void* clock_info);
int smu8_dpm_patch_boot_state(pp_hwmgr* hwmgr, pp_hw_power_state* hw_ps);
void smu8_dpm_powergate_uvd(pp_hwmgr* hwmgr, bool gate);
void smu8_dpm_powergate_vce(pp_hwmgr* hwmgr, bool gate);
void smu8_dpm_powergate_acp(pp_hwmgr* hwmgr, bool gate);
int smu8_dpm_powerdown_uvd(pp_hwmgr* hwmgr);
u32 smu8_dpm_get_sclk(pp_hwmgr* hwmgr, bool low);
u32 smu8_dpm_get_mclk(pp_hwmgr* hwmgr, bool);
int smu8_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation, u32 index,
                               phm_performance_level* level);
int smu8_get_current_shallow_sleep_clocks(pp_hwmgr*, const pp_hw_power_state* state, phm_clock_info* info);
int smu8_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info);
int smu8_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* info);
int smu8_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks);
int smu8_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf);
int smu8_read_sensor(pp_hwmgr* hwmgr, int sensor, void* value, int* size);
int smu8_store_cc6_data(pp_hwmgr* hwmgr, u32 separation_time, bool cc6_disable, bool pstate_disable,
                        bool pstate_switch_disable);
int smu8_set_cpu_power_state(pp_hwmgr* hwmgr);
int smu8_notify_smu_buffer_address(pp_hwmgr* hwmgr, u32 virtual_addr_low, u32 virtual_addr_hi, u32 mc_addr_low,
                                   u32 mc_addr_hi, u32 size);
int smu8_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range);

// Installs the back end and the version-0 table parser on the record.
void smu8_init_function_pointers(pp_hwmgr* hwmgr);

}  // namespace orv::pk
