// The software SMU: its context record (also the power handle of its chips),
// the per-chip operations table that the core calls, and the "smu" IP block
// that starts, sets up and stops the power-management firmware.
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_types.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_device;
struct zeduve_ip_block_version;
struct i2c_adapter;
struct smu_context;

// Bits of `user_dpm_profile.flags`.
inline constexpr u32 SMU_DPM_USER_PROFILE_RESTORE = 0x1;
inline constexpr u32 SMU_CUSTOM_FAN_SPEED_RPM = 0x2;
inline constexpr u32 SMU_CUSTOM_FAN_SPEED_PWM = 0x4;

// Bits of `watermarks_bitmap`.
inline constexpr u32 WATERMARKS_EXIST = 0x1;
inline constexpr u32 WATERMARKS_LOADED = 0x2;

struct smu_temperature_range {
  int min, max, edge_emergency_max, hotspot_min, hotspot_crit_max, hotspot_emergency_max, mem_min, mem_crit_max,
      mem_emergency_max, software_shutdown_temp;
};
static_assert(sizeof(smu_temperature_range) == 40);

struct smu_umd_pstate_table {
  struct {
    u32 min, standard, peak;
  } gfxclk_pstate, socclk_pstate, uclk_pstate, vclk_pstate, dclk_pstate, fclk_pstate;
};

struct smu_dpm_context {
  void* dpm_context;
  u32 dpm_context_size;
  bool enable_umd_pstate;
  u32 dpm_level;
  u32 saved_dpm_level;
  u32 requested_dpm_level;
  void* dpm_current_power_state;
  void* dpm_request_power_state;
};

struct smu_power_gate {
  int vcn_gated;    // 1: gated
  int jpeg_gated;
  mutex vcn_gate_lock;    // "&smu->smu_power.power_gate.vcn_gate_lock"
  mutex jpeg_gate_lock;   // "&smu->smu_power.power_gate.jpeg_gate_lock"
};
struct smu_power_context {
  void* power_context;
  u32 power_context_size;
  smu_power_gate power_gate;
};

struct smu_baco_context {
  mutex lock;   // "&smu->smu_baco.mutex"
  u32 state;    // 0 entered, 1 left
  bool platform_support;
};

struct smu_user_dpm_profile {
  int fan_mode;   // 0 none, 1 manual, 2 automatic; -1 until set
  u32 power_limit;
  u32 fan_speed_pwm;
  u32 fan_speed_rpm;
  u32 flags;
  u32 user_od;
  u32 clk_mask[SMU_CLK_COUNT];
  u32 clk_dependency;
};

// The per-chip operations.  Every slot takes the context first; an empty
// slot is a skipped step whose result is the call's default (0 unless the
// core says otherwise).  All slots run in thread context and may sleep,
// since each may send messages (which take `message_lock` and busy-poll).
// Opaque records of the power interface are passed through as pointers.
struct smu_ppt_funcs {
  int (*run_btc)(smu_context* smu);
  int (*get_allowed_feature_mask)(smu_context* smu, u32* feature_mask, u32 num);
  int (*get_current_power_state)(smu_context* smu);
  int (*set_default_dpm_table)(smu_context* smu);
  void* slot4;   // unused
  int (*populate_umd_state_clk)(smu_context* smu);
  int (*print_clk_levels)(smu_context* smu, u32 clk_type, char* buf);
  int (*force_clk_levels)(smu_context* smu, u32 clk_type, u32 mask);
  int (*od_edit_dpm_table)(smu_context* smu, u32 type, long* input, u32 size);
  int (*restore_user_od_settings)(smu_context* smu);
  int (*get_clock_by_type_with_latency)(smu_context* smu, u32 clk_type, void* clocks);
  void* slot11;  // unused
  int (*get_power_profile_mode)(smu_context* smu, char* buf);
  int (*set_power_profile_mode)(smu_context* smu, long* input, u32 size);
  int (*dpm_set_vcn_enable)(smu_context* smu, bool enable);
  int (*dpm_set_jpeg_enable)(smu_context* smu, bool enable);
  int (*read_sensor)(smu_context* smu, u32 sensor, void* data, u32* size);
  int (*pre_display_config_changed)(smu_context* smu);
  int (*display_config_changed)(smu_context* smu);
  int (*apply_clocks_adjust_rules)(smu_context* smu);
  int (*notify_smc_display_config)(smu_context* smu);
  bool (*is_dpm_running)(smu_context* smu);
  int (*get_fan_speed_pwm)(smu_context* smu, u32* speed);
  int (*get_fan_speed_rpm)(smu_context* smu, u32* speed);
  int (*set_watermarks_table)(smu_context* smu, void* clock_ranges);
  int (*get_thermal_temperature_range)(smu_context* smu, smu_temperature_range* range);
  int (*get_uclk_dpm_states)(smu_context* smu, u32* clocks_in_khz, u32* num_states);
  int (*set_default_od_settings)(smu_context* smu);
  int (*set_performance_level)(smu_context* smu, u32 level);
  int (*display_disable_memory_clock_switch)(smu_context* smu, bool disable);
  void (*dump_pptable)(smu_context* smu);
  int (*get_power_limit)(smu_context* smu, u32* current_limit, u32* default_limit, u32* max_limit);
  int (*get_ppt_limit)(smu_context* smu, u32* limit, u32 limit_type, u32 limit_level);
  int (*set_df_cstate)(smu_context* smu, u32 state);
  int (*allow_xgmi_power_down)(smu_context* smu, bool en);
  int (*update_pcie_parameters)(smu_context* smu, u32 pcie_gen_cap, u32 pcie_width_cap);
  int (*i2c_init)(smu_context* smu, i2c_adapter* control);
  void (*i2c_fini)(smu_context* smu, i2c_adapter* control);
  void (*get_unique_id)(smu_context* smu);
  int (*get_dpm_clock_table)(smu_context* smu, void* clock_table);
  int (*init_microcode)(smu_context* smu);
  int (*load_microcode)(smu_context* smu);
  void (*fini_microcode)(smu_context* smu);
  int (*init_smc_tables)(smu_context* smu);
  int (*fini_smc_tables)(smu_context* smu);
  int (*init_power)(smu_context* smu);
  int (*fini_power)(smu_context* smu);
  int (*check_fw_status)(smu_context* smu);
  int (*set_mp1_state)(smu_context* smu, u32 mp1_state);
  int (*setup_pptable)(smu_context* smu);
  int (*get_vbios_bootup_values)(smu_context* smu);
  int (*check_fw_version)(smu_context* smu);
  int (*powergate_sdma)(smu_context* smu, bool gate);
  int (*set_gfx_cgpg)(smu_context* smu, bool enable);
  int (*write_pptable)(smu_context* smu);
  int (*set_driver_table_location)(smu_context* smu);
  int (*set_tool_table_location)(smu_context* smu);
  int (*notify_memory_pool_location)(smu_context* smu);
  int (*system_features_control)(smu_context* smu, bool en);
  int (*send_smc_msg_with_param)(smu_context* smu, u32 msg, u32 param, u32* read_arg);
  int (*send_smc_msg)(smu_context* smu, u32 msg, u32* read_arg);
  int (*init_display_count)(smu_context* smu, u32 count);
  int (*set_allowed_mask)(smu_context* smu);
  int (*get_enabled_mask)(smu_context* smu, u32* feature_mask, u32 num);
  bool (*feature_is_enabled)(smu_context* smu, u32 mask);
  int (*disable_all_features_with_exception)(smu_context* smu, bool no_hw_disablement, u32 mask);
  int (*notify_display_change)(smu_context* smu);
  int (*set_power_limit)(smu_context* smu, u32 n);
  int (*init_max_sustainable_clocks)(smu_context* smu);
  int (*enable_thermal_alert)(smu_context* smu);
  int (*disable_thermal_alert)(smu_context* smu);
  int (*set_min_dcef_deep_sleep)(smu_context* smu, u32 clk);
  int (*display_clock_voltage_request)(smu_context* smu, void* clock_req);
  u32 (*get_fan_control_mode)(smu_context* smu);
  int (*set_fan_control_mode)(smu_context* smu, u32 mode);
  int (*set_fan_speed_pwm)(smu_context* smu, u32 speed);
  int (*set_fan_speed_rpm)(smu_context* smu, u32 speed);
  int (*set_xgmi_pstate)(smu_context* smu, u32 pstate);
  int (*gfx_off_control)(smu_context* smu, bool enable);
  u32 (*get_gfx_off_status)(smu_context* smu);
  int (*register_irq_handler)(smu_context* smu);
  int (*set_audio_d3_pme)(smu_context* smu);
  int (*get_max_sustainable_clocks_by_dc)(smu_context* smu, void* max_clocks);
  bool (*baco_is_support)(smu_context* smu);
  u32 (*baco_get_state)(smu_context* smu);
  int (*baco_set_state)(smu_context* smu, u32 state);
  int (*baco_enter)(smu_context* smu);
  int (*baco_exit)(smu_context* smu);
  bool (*mode1_reset_is_support)(smu_context* smu);
  bool (*mode2_reset_is_support)(smu_context* smu);
  int (*mode1_reset)(smu_context* smu);
  int (*mode2_reset)(smu_context* smu);
  int (*get_dpm_ultimate_freq)(smu_context* smu, u32 clk_type, u32* min, u32* max);
  int (*set_soft_freq_limited_range)(smu_context* smu, u32 clk_type, u32 min, u32 max);
  int (*set_power_source)(smu_context* smu, u32 power_src);
  void (*log_thermal_throttling_event)(smu_context* smu);
  size_t (*get_pp_feature_mask)(smu_context* smu, char* buf);
  int (*set_pp_feature_mask)(smu_context* smu, u64 new_mask);
  long (*get_gpu_metrics)(smu_context* smu, void** table);
  int (*enable_mgpu_fan_boost)(smu_context* smu);
  int (*gfx_ulv_control)(smu_context* smu, bool enablement);
  int (*deep_sleep_control)(smu_context* smu, bool enablement);
  int (*get_fan_parameters)(smu_context* smu);
  int (*post_init)(smu_context* smu);
  void (*interrupt_work)(smu_context* smu);
  int (*gpo_control)(smu_context* smu, bool enablement);
  int (*gfx_state_change_set)(smu_context* smu, u32 state);
  void (*set_fine_grain_gfx_freq_parameters)(smu_context* smu);
  int (*set_light_sbr)(smu_context* smu, bool enable);
  int (*wait_for_event)(smu_context* smu, u32 event, u64 event_arg);
  int (*send_hbm_bad_pages_num)(smu_context* smu, u32 size);
};
static_assert(sizeof(smu_ppt_funcs) == 111 * sizeof(void*));

struct smu_context {
  zeduve_device* adev;
  const smu_ppt_funcs* ppt_funcs;
  const smu_msg_mapping* message_map;
  const smu_index_mapping* clock_map;
  const smu_index_mapping* feature_map;
  const smu_index_mapping* table_map;
  const smu_index_mapping* pwr_src_map;
  const smu_index_mapping* workload_map;
  mutex lock;            // "&smu->mutex": every public operation
  mutex sensor_lock;     // "&smu->sensor_lock"
  mutex metrics_lock;    // "&smu->metrics_lock": the metrics copy
  mutex message_lock;    // "&smu->message_lock": the mailbox
  u64 pool_size;

  smu_table_context smu_table;
  smu_dpm_context smu_dpm;
  smu_power_context smu_power;
  ::orv::smu_feature smu_feature;
  void* display_config;
  smu_baco_context smu_baco;
  smu_temperature_range thermal_range;
  smu_umd_pstate_table pstate_table;
  bool od_enabled;
  u32 current_power_limit;
  u32 default_power_limit;
  u32 max_power_limit;
  bool disable_watermark;
  u32 watermarks_bitmap;
  u32 hard_min_uclk_req_from_dal;
  bool disable_uclk_switch;
  u32 workload_mask;
  u32 workload_prority[WORKLOAD_PROFILE_COUNT];
  u32 workload_setting[WORKLOAD_PROFILE_COUNT];
  u32 power_profile_mode;
  u32 default_power_profile_mode;
  bool pm_enabled;
  bool is_apu;
  u32 smc_driver_if_version;
  u32 smc_fw_if_version;
  u32 smc_fw_version;
  bool uploading_custom_pp_table;
  bool dc_controlled_by_gpio;
  work_struct throttling_logging_work;
  u64 throttle_int_counter;   // changed with interrupts masked
  work_struct interrupt_work;
  u32 fan_max_rpm;
  smu_user_dpm_profile user_dpm_profile;
  // The thermal and SMU interrupt source of the SMU 11 chips (one type).
  zeduve_irq_src irq_source;
  // Throttling lines: on by default, at most one a minute.
  bool throttling_logging_on;
  ratelimit_state throttling_logging_rs;
  // The zero-tachometer warning is printed once per boot.
  bool tach_zero_reported;
};

// The built-in DPM setting (-1 automatic, on; 0 off).
extern int zeduve_dpm;

// The "smu" block versions 11.0, 12.0 and 13.0 (one hook table "smu").
extern const zeduve_ip_block_version smu_v11_0_ip_block;
extern const zeduve_ip_block_version smu_v12_0_ip_block;
extern const zeduve_ip_block_version smu_v13_0_ip_block;

// Chip table slots indexed by chip type 23 to 35: the set-up each chip's
// table gives (operations and maps).  A chip whose table is not built yet
// has an empty set-up: its context keeps no operations table.
using smu_set_ppt_funcs_fn = void (*)(smu_context* smu);
// For tests: replaces the set-up of one chip type (null restores it).
void smu_override_chip_setup(u32 asic_type, smu_set_ppt_funcs_fn setup);

// Whether the software SMU (and not powerkit) manages the device: chip
// types after DADED.
bool smu_asic_uses_swsmu(zeduve_device* adev);
int smu_reset(smu_context* smu);

// The IP hooks, for callers that drive the block directly.
int smu_early_init(zeduve_device* adev);
int smu_sw_init(zeduve_device* adev);
int smu_sw_fini(zeduve_device* adev);
int smu_hw_init(zeduve_device* adev);
int smu_hw_fini(zeduve_device* adev);
int smu_late_init(zeduve_device* adev);
int smu_suspend(zeduve_device* adev);
int smu_resume(zeduve_device* adev);

// The PCIe capability values the firmware set-up hands to the chip: the
// generation 0..3 and link width 0..6 from the device's PCIe masks.
u32 smu_pcie_gen_value(u32 pcie_gen_mask);
u32 smu_pcie_width_value(u32 pcie_mlw_mask);

// VCN and JPEG power through the chip, under their gate locks.
int smu_dpm_set_vcn_enable(smu_context* smu, bool enable);
int smu_dpm_set_jpeg_enable(smu_context* smu, bool enable);

// --- The power-management operations ---------------------------------------------
// The software SMU's instance of the power-management table; its handle is
// the device's `smu_context`.  Every operation gives -95 while the layer is
// disabled (before hardware init, after fini or suspend, on a virtual
// function without power management) unless its slot says otherwise, and
// runs its chip slot under `smu->mutex`; the mailbox's `message_lock` nests
// inside it.
extern const zeduve_pm_funcs swsmu_pm_funcs;

// Generic feature of the CPU-core clock DPM.
inline constexpr u32 SMU_FEATURE_CCLK_DPM_BIT = 60;

// Direct entry points for the graphics, display, device-core and SoC code.
int smu_get_gfxoff_status(zeduve_device* adev, u32* value);
int smu_write_watermarks_table(smu_context* smu);
int smu_set_light_sbr(smu_context* smu, bool enable);
int smu_wait_for_event(zeduve_device* adev, u32 event, u64 event_arg);
int smu_allow_xgmi_power_down(smu_context* smu, bool en);
int smu_set_ac_dc(smu_context* smu);
bool smu_mode1_reset_is_support(smu_context* smu);
bool smu_mode2_reset_is_support(smu_context* smu);
int smu_mode1_reset(smu_context* smu);
// MHz; either output may be null (not both).
int smu_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max);
int smu_set_soft_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
bool smu_feature_is_cclk_dpm_enabled(smu_context* smu);
int smu_set_gfx_cgpg(smu_context* smu, bool enable);
// The profiling-pstate hook (also the block's umd-pstate slot): may replace
// `*level` (leaving profiling returns to the saved level).
int smu_enable_umd_pstate(smu_context* smu, u32* level);

}  // namespace orv
