// The powerkit power-management stack: the one record every layer receives
// (pp_hwmgr), the back end's operations table (pp_hwmgr_funcs, 93 slots), the
// SMU manager's table (pp_smumgr_funcs, a name and 27 slots), the table
// parser's table (pp_table_funcs) and the generic power-state record.
#pragma once

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {
// Defines the pp_hwmgr record that the layers of the stack share, the tables of function pointers
// it refers to, and the value records passed between them. hwmgr_early_init picks the tables for a
// chip, hwmgr_hw_init runs the parser and the back end on the record, and the wrappers and the
// power-state manager then work from the same fields. Many slots may be null, so a direct caller
// must test them first. What a chip supports is kept as bit numbers in platform_caps and as masks
// in feature_mask, and the two must not be mixed up.
struct zeduve_device;
struct zeduve_cgs_device;
}  // namespace orv

// The powerkit stack keeps its own namespace; the power interface reaches
// it only through the front end (zeduve_powerkit.h).

namespace orv::pk {



// Needed ahead of the full definition because the function tables take a pp_hwmgr pointer while
// the record itself points back at those tables.
struct pp_hwmgr;

// Platform capabilities named by more than one layer (bit i of the bitmap).
enum phm_platform_caps : u32 {
  // Enumerators are bit numbers, not masks: this one is bit 1 of word 0, the value 0x2.
  phm_cap_powerkit_support = 1,
  phm_cap_od_clock_limits = 2,
  // Must be set before phm_start_thermal_controller, which otherwise skips the start slot and
  // still reports success. It is not among the defaults of hwmgr_early_init.
  phm_cap_thermal_controller = 4,
  phm_cap_sbios_power_source = 5,
  phm_cap_automatic_dc_transition = 24,
  phm_cap_memory_spread_spectrum = 26,
  phm_cap_engine_spread_spectrum = 27,
  phm_cap_step_vddc = 28,
  phm_cap_mvdd_control = 54,
  phm_cap_vddci_control = 55,
  phm_cap_microcode_fan_control = 62,
  phm_cap_regulator_hot = 66,
  phm_cap_baco = 67,
  // Set or cleared by hwmgr_early_init to mirror bit 3 of feature_mask.
  phm_cap_sclk_deep_sleep = 70,
  phm_cap_dynamic_patch_power_state = 71,
  phm_cap_pcie_performance_request = 74,
  // Follows bit 4 of feature_mask, together with phm_cap_cac; hwmgr_early_init changes the two as
  // a pair.
  phm_cap_power_containment = 76,
  phm_cap_sq_ramping = 77,
  phm_cap_cac = 78,
  phm_cap_power_control = 82,
  phm_cap_uvd_power_gating = 92,
  phm_cap_vce_power_gating = 94,
  phm_cap_uvd_dpm = 96,
  phm_cap_vce_dpm = 97,
  phm_cap_platform_power_management = 108,
  phm_cap_didt_support = 111,
  phm_cap_db_ramping = 112,
  phm_cap_td_ramping = 113,
  phm_cap_tcp_ramping = 114,
  phm_cap_smc_thermal_management = 119,
  phm_cap_sclk_throttle_low_notification = 122,
  phm_cap_thermal_out_gpio = 132,
  phm_cap_disable_mclk_switching_for_frame_lock = 133,
  phm_cap_evv = 139,
  phm_cap_combine_pcc_with_thermal_signal = 141,
  phm_cap_stable_pstate = 143,
  phm_cap_od_fuzzy_fan_control = 148,
  phm_cap_vddgfx_control = 150,
  phm_cap_disable_voltage_island = 152,
  phm_cap_fan_speed_in_rpm = 153,
  phm_cap_load_post_production_firmware = 157,
  phm_cap_ac_dc_gpio_interrupt = 159,
  phm_cap_clock_stretcher = 161,
  phm_cap_spll_shutdown = 164,
  phm_cap_smc_acdc_gpio_scheme = 171,
  phm_cap_stable_pstate_clocks = 181,
  phm_cap_pptable_platform_bit4 = 194,
  // One past the highest usable bit, so valid capabilities run from 0 to 223.
  phm_cap_max = 224,
};

// 224 / 32 gives 7 words. The division rounds down, so phm_cap_max has to stay a multiple of 32 or
// the top bits would have no storage.
inline constexpr u32 PP_CAP_WORDS = phm_cap_max / 32;

// Performance levels.
inline constexpr u32 PP_LEVEL_AUTO = 0x1, PP_LEVEL_MANUAL = 0x2, PP_LEVEL_LOW = 0x4,
                     PP_LEVEL_HIGH = 0x8, PP_LEVEL_PROFILE_STANDARD = 0x10,
                     PP_LEVEL_PROFILE_MIN_SCLK = 0x20, PP_LEVEL_PROFILE_MIN_MCLK = 0x40,
                     PP_LEVEL_PROFILE_PEAK = 0x80, PP_LEVEL_PROFILE_EXIT = 0x100,
                     PP_LEVEL_PERF_DETERMINISM = 0x200;

// Classification flags of a power state.
inline constexpr u32 PP_CLASS_BOOT = 0x1, PP_CLASS_UVD = 0x200;

// The generic power-state record; the back end's own state follows it
// (`hardware`, get_power_state_size bytes).
struct pp_hw_power_state {
  u32 magic;   // the back end recognises its own state by this word
};

// Only the head of a state: sizeof does not include the back end's bytes that follow, so plain
// assignment copies an incomplete state and array indexing steps by the wrong distance when the
// back end's part is larger.
struct pp_power_state {
  u32 id;            // 1-based position in the table
  // power_state_convert in hwmgr.cpp produces these same numbers, so the two must change together.
  u32 ui_label;      // 0 none, 1 battery, 3 balanced, 5 performance
  u32 class_flags;
  u32 table_index;
  bool is_temporary, is_deletable;
  bool one_display_only, no_dc_use;
  u8 power_need;
  u32 lane_count;
  bool frame_modulation_off, refresh_limited;
  u32 refresh_source;
  u32 refresh_rate_hz;
  bool adaptive_brightness;
  bool mem_dll_off;
  u8 mem_arbiter;
  u32 temp_min, temp_max;   // thousandths of a degree
  bool no_load_balancing, timestamp_sleep;
  u32 uvd_vclk, uvd_dclk;
  // Must remain the last member, since the back end's larger state begins at this address and runs
  // on past the end of the struct. The alignment lets that state hold 64-bit fields and pointers.
  alignas(8) pp_hw_power_state hardware;
};

// A VCE clock state.
struct pp_vce_state {
  // The four clocks take 16 bytes, and the two index bytes and the reserved word bring the record
  // to 20 without hidden padding.
  u32 evclk, ecclk, sclk, mclk;
  u8 clk_idx, pstate;
  u16 reserved;
};
// Stops the build if a changed field alters the size of the record.
static_assert(sizeof(pp_vce_state) == 20);

// Limits per power source.
struct phm_clock_voltage_limits {
  // A zero sclk or mclk in the DC limits makes hwmgr_hw_init copy the complete AC record over
  // them.
  u32 sclk, mclk, gfxclk;
  u16 vddc, vddci, vddgfx, vddmem;
};

// Version-0 dependency tables (filled by the table parser).
struct phm_clock_voltage_dependency_record {
  u32 clk;
  u32 v;
};
// Variable length: entries[1] is the first of count records, so sizeof covers just one. Four
// entries need 4 + 4 * 8 = 36 bytes against a sizeof of 12, and a copy by assignment would lose
// the rest.
struct phm_clock_voltage_dependency_table {
  u32 count;
  phm_clock_voltage_dependency_record entries[1];
};
// The same trailing layout with bare values: n values need 4 + 4 * n bytes.
struct phm_clock_value_array {
  u32 count;
  u32 values[1];
};
struct phm_cac_leakage_record {
  // Two bytes of padding follow before leakage, and the record is 16 bytes in all, so a packed
  // table image cannot be copied over it directly.
  u16 vddc;
  u32 leakage;
  u16 vddc1, vddc2, vddc3;
};
struct phm_cac_leakage_table {
  u32 count;
  phm_cac_leakage_record entries[1];
};
struct phm_phase_shedding_limits_record {
  u32 voltage, sclk, mclk;
};
// Sized like the other tables, with 12-byte records; loops have to be bounded by count and not by
// the declared array length.
struct phm_phase_shedding_limits_table {
  u32 count;
  phm_phase_shedding_limits_record entries[1];
};
struct phm_vce_clock_voltage_dependency_record {
  u32 ecclk, evclk;
  u16 v;
};
struct phm_vce_clock_voltage_dependency_table {
  // An 8-bit count limits this table to 255 entries. The records start at offset 4 because of
  // their u32 fields, so three entries need 4 + 3 * 12 = 40 bytes.
  u8 count;
  phm_vce_clock_voltage_dependency_record entries[1];
};
struct phm_uvd_clock_voltage_dependency_record {
  u32 vclk, dclk;
  u16 v;
};
struct phm_uvd_clock_voltage_dependency_table {
  // Also an 8-bit count, so a larger number from a parser would be cut to its low byte when
  // stored.
  u8 count;
  phm_uvd_clock_voltage_dependency_record entries[1];
};
struct phm_acp_clock_voltage_dependency_record {
  u32 acpclk;
  u16 v;
};
struct phm_acp_clock_voltage_dependency_table {
  // Here the count is 32 bits wide, unlike in the VCE, UVD and SAMU tables, so code cannot treat
  // these tables as one type.
  u32 count;
  phm_acp_clock_voltage_dependency_record entries[1];
};
struct phm_samu_clock_voltage_dependency_record {
  u32 samclk;
  u16 v;
};
struct phm_samu_clock_voltage_dependency_table {
  u8 count;
  phm_samu_clock_voltage_dependency_record entries[1];
};
struct phm_ppm_parameters {
  u8 ppm_design;
  u16 cpu_core_number;
  u32 platform_tdp, small_ac_platform_tdp, platform_tdc, small_ac_platform_tdc, apu_tdp,
      dgpu_tdp, dgpu_ulv_power, tj_max;
};
// Most limits are 16 bits wide, so a source value above 65535 does not fit; boost_power_limit is
// the 32-bit exception.
struct phm_cac_tdp_limits {
  u16 tdp, configurable_tdp, tdc, battery_power_limit, small_power_limit, low_cac_leakage,
      high_cac_leakage, maximum_power_delivery_limit, edc_limit, operating_temp_min_limit,
      operating_temp_max_limit, operating_temp_step, operating_temp_hyst, default_target_operating_temp,
      target_operating_temp, power_tune_data_set_id, software_shutdown_temp, clock_stretch_amount,
      temperature_limit_hotspot, temperature_limit_liquid1, temperature_limit_liquid2,
      temperature_limit_vr_vddc, temperature_limit_vr_mvdd, temperature_limit_plx;
  u8 liquid1_i2c_address, liquid2_i2c_address, liquid_i2c_line, vr_i2c_address,
      vr_i2c_line, plx_i2c_address, plx_i2c_line;
  u32 boost_power_limit;
  u8 cks_ldo_refsel;
  u8 hotspot_only;
};

struct pp_thermal_controller_info {
  // no_fan is copied to adev->pm.no_fan by hwmgr_hw_init straight after the parser has run; a
  // later change here does not reach the device's copy.
  u8 ucType, ucI2cLine, ucI2cAddress, use_hw_fan_control, no_fan, fanInfo_ucTachometerPulsesPerRevolution;
  u32 fan_min_rpm, fan_max_rpm;
};

// Units differ from field to field, for example microseconds, percent and RPM, so a value should
// not be moved between similar names without checking its unit.
struct pp_fan_info {
  u16 usTMin, usTMed, usTHigh, usPWMMin, usPWMMed, usPWMHigh;
  u8 ucTHyst;
  u32 ulCycleDelay;   // microseconds
  u16 usTMax;
  u8 ucFanControlMode;
  u16 usFanPWMMinLimit;   // percent
  u16 usDefaultMaxFanPWM, usFanOutputSensitivity, usDefaultFanOutputSensitivity, usMaxFanPWM;
  u16 usFanRPMMaxLimit;
  u16 usDefaultMaxFanRPM, usMaxFanRPM;
  u16 fan_rev7_values[4];
  u32 ulMinFanSCLKAcousticLimit;
  u8 ucTargetTemperature, ucMinimumPWMLimit;
  u16 usFanGainEdge, usFanGainHotspot, usFanGainLiquid, usFanGainVrVddc, usFanGainVrMvdd,
      usFanGainPlx, usFanGainHbm;
  u8 ucEnableZeroRPM, ucFanStopTemperature, ucFanStartTemperature;
  u32 ulTargetGfxClk;
  u16 usZeroRPMStartTemperature, usZeroRPMStopTemperature, usMGpuThrottlingRPMLimit;
};

// Records passed through the operations table.
struct phm_performance_level {
  // phm_get_clock_info multiplies the frequency by the width to get a bandwidth. The product is 32
  // bits wide and wraps beyond that.
  u32 coreClock, memory_clock, vddc, vddci, nonLocalMemoryFreq, nonLocalMemoryWidth;
};
struct phm_clock_info {
  // phm_get_clock_info fills the minimum fields from the first level and the maximum fields from
  // the last, in two steps that can fail separately.
  u32 min_mem_clk, max_mem_clk, min_eng_clk, max_eng_clk, min_bus_bandwidth, max_bus_bandwidth;
};
struct phm_simple_clock_info {   // the "simple clock record"
  u32 engine_max_clock, memory_max_clock, level;
};
struct phm_temperature_range {
  // phm_start_thermal_controller initialises these by position. All nine are int, so a reordering
  // would still compile and put the defaults in the wrong limits.
  int t_min, t_max, edge_emergency_max, hotspot_min, hotspot_crit_max, hotspot_emergency_max,
      mem_min, mem_crit_max, mem_emergency_max;
};
// Nine 4-byte ints make 36, so the check catches an added or removed limit but not a changed
// order.
static_assert(sizeof(phm_temperature_range) == 36);
struct phm_set_power_state_input {
  // Both states are const and belong to the caller; the record just carries two pointers through
  // the untyped input of set_power_state_tasks.
  const pp_hw_power_state* pcurrent_state;
  const pp_hw_power_state* pnew_state;
};

// Display-interface records (opaque here; the back ends fill them).
struct pp_clock_levels_with_latency;
struct pp_clock_levels_with_voltage;
struct pp_display_clock_request;
// The clock list of the display interface: a count and the clocks in kHz.
inline constexpr u32 PP_MAX_CLOCK_LIST_LEVELS = 16;
struct zeduve_clock_list {
  // Must not exceed PP_MAX_CLOCK_LIST_LEVELS, because readers use it to walk a fixed array of 16.
  u32 count;
  u32 clock[PP_MAX_CLOCK_LIST_LEVELS];
};

// The back end's operations, 93 slots in this order.
struct pp_hwmgr_funcs {
  // Required: if it is null, hwmgr_hw_init turns power management off and returns 0. It runs after
  // pptable_init, so the parsed tables are available to it.
  int (*backend_init)(pp_hwmgr*);                                           // 0
  // Called when a later init step fails and on teardown, but not after a failed backend_init.
  int (*backend_fini)(pp_hwmgr*);                                           // 1
  // Runs both on first start and on each resume, so it must bear being repeated without a new
  // backend_init.
  int (*asic_setup)(pp_hwmgr*);                                             // 2
  int (*get_power_state_size)(pp_hwmgr*);                                   // 3
  int (*apply_state_adjust_rules)(pp_hwmgr*, pp_power_state*, const pp_power_state*);   // 4
  int (*apply_clocks_adjust_rules)(pp_hwmgr*);                              // 5
  int (*force_dpm_level)(pp_hwmgr*, u32 level);                             // 6
  // An empty slot makes the enable wrapper return -EINVAL, which fails hwmgr_hw_init, except where
  // DPM is found already running during suspend.
  int (*enable_dpm_tasks)(pp_hwmgr*);                                       // 7
  int (*disable_dpm_tasks)(pp_hwmgr*);                                      // 8
  int (*patch_boot_state)(pp_hwmgr*, pp_hw_power_state*);                   // 9
  int (*get_pp_table_entry)(pp_hwmgr*, unsigned long index, pp_power_state*);   // 10
  int (*get_num_of_pp_table_entries)(pp_hwmgr*);                            // 11
  int (*powerdown_uvd)(pp_hwmgr*);                                          // 12
  void (*powergate_vce)(pp_hwmgr*, bool gate);                              // 13
  void (*powergate_uvd)(pp_hwmgr*, bool gate);                              // 14
  void (*powergate_acp)(pp_hwmgr*, bool gate);                              // 15
  u32 (*get_mclk)(pp_hwmgr*, bool low);                                     // 16
  u32 (*get_sclk)(pp_hwmgr*, bool low);                                     // 17
  // The untyped input is a phm_set_power_state_input when the call comes from phm_set_power_state,
  // so an implementation has to cast it to that type.
  int (*set_power_state_tasks)(pp_hwmgr*, const void* input);               // 18
  // The wrapper drops the result of this slot and of the two display hooks after it, so a failure
  // that matters must be recorded in some other way.
  int (*notify_smc_display_config_after_ps_adjustment)(pp_hwmgr*);          // 19
  int (*pre_display_config_changed)(pp_hwmgr*);                             // 20
  int (*display_config_changed)(pp_hwmgr*);                                 // 21
  int (*disable_clock_power_gating)(pp_hwmgr*);                             // 22
  int (*update_clock_gatings)(pp_hwmgr*, const u32* msg_id);                // 23
  int (*set_max_fan_rpm_output)(pp_hwmgr*, u16 rpm);                        // 24
  int (*set_max_fan_pwm_output)(pp_hwmgr*, u16 pwm);                        // 25
  int (*stop_thermal_controller)(pp_hwmgr*);                                // 26
  int (*get_fan_speed_info)(pp_hwmgr*, void* info);                         // 27
  void (*set_fan_control_mode)(pp_hwmgr*, u32 mode);                        // 28
  u32 (*get_fan_control_mode)(pp_hwmgr*);                                   // 29
  int (*set_fan_speed_pwm)(pp_hwmgr*, u32 duty);                            // 30
  int (*get_fan_speed_pwm)(pp_hwmgr*, u32* duty);                           // 31
  int (*set_fan_speed_rpm)(pp_hwmgr*, u32 rpm);                             // 32
  int (*get_fan_speed_rpm)(pp_hwmgr*, u32* rpm);                            // 33
  int (*reset_fan_speed_to_default)(pp_hwmgr*);                             // 34
  int (*uninitialize_thermal_controller)(pp_hwmgr*);                        // 35
  // Called from hwmgr_sw_init, before pptable_init and backend_init have run for the first time,
  // so it cannot depend on parsed tables or on back-end data.
  int (*register_irq_handlers)(pp_hwmgr*);                                  // 36
  bool (*check_smc_update_required_for_display_configuration)(pp_hwmgr*);   // 37
  // The comparison comes back through equal; the int only says whether the comparison could be
  // made.
  int (*check_states_equal)(pp_hwmgr*, const pp_hw_power_state*, const pp_hw_power_state*, bool* equal);   // 38
  int (*set_cpu_power_state)(pp_hwmgr*);                                    // 39
  // The three bools are adjacent and swap without a compiler error.
  // phm_store_dal_configuration_data passes the CC6, CPU pstate and north-bridge switch flags in
  // that order.
  int (*store_cc6_data)(pp_hwmgr*, u32 separation_time, bool cc6_disable, bool pstate_disable,
                        bool pstate_switch_disable);                        // 40
  int (*get_dal_power_level)(pp_hwmgr*, phm_simple_clock_info* info);       // 41
  // Index counts from 0, and phm_get_clock_info asks for hw_activity_perf_levels - 1 as the
  // highest.
  int (*get_performance_level)(pp_hwmgr*, const pp_hw_power_state*, u32 designation, u32 index,
                               phm_performance_level* level);               // 42
  int (*get_current_shallow_sleep_clocks)(pp_hwmgr*, const pp_hw_power_state*, phm_clock_info*);   // 43
  int (*get_clock_by_type)(pp_hwmgr*, u32 type, zeduve_clock_list* clocks);   // 44
  int (*get_clock_by_type_with_latency)(pp_hwmgr*, u32 type, pp_clock_levels_with_latency*);   // 45
  int (*get_clock_by_type_with_voltage)(pp_hwmgr*, u32 type, pp_clock_levels_with_voltage*);   // 46
  int (*set_watermarks_for_clocks_ranges)(pp_hwmgr*, void* ranges);         // 47
  int (*display_clock_voltage_request)(pp_hwmgr*, pp_display_clock_request*);   // 48
  int (*get_max_high_clocks)(pp_hwmgr*, phm_simple_clock_info*);            // 49
  // The final step of hwmgr_suspend, whose result becomes the result of the suspend.
  int (*power_off_asic)(pp_hwmgr*);                                         // 50
  int (*force_clock_level)(pp_hwmgr*, u32 type, u32 mask);                  // 51
  int (*print_clock_levels)(pp_hwmgr*, u32 type, char* buf);                // 52
  int (*powergate_gfx)(pp_hwmgr*, bool gate);                               // 53
  int (*get_sclk_od)(pp_hwmgr*);                                            // 54
  int (*set_sclk_od)(pp_hwmgr*, u32 value);                                 // 55
  int (*get_mclk_od)(pp_hwmgr*);                                            // 56
  int (*set_mclk_od)(pp_hwmgr*, u32 value);                                 // 57
  int (*read_sensor)(pp_hwmgr*, int sensor, void* value, int* size);        // 58
  int (*avfs_control)(pp_hwmgr*, bool enable);                              // 59
  int (*disable_smc_firmware_ctf)(pp_hwmgr*);                               // 60
  int (*set_active_display_count)(pp_hwmgr*, u32 count);                    // 61
  int (*set_min_deep_sleep_dcefclk)(pp_hwmgr*, u32 clock);                  // 62
  // The range it receives has already been through get_thermal_temperature_range, and changes made
  // to it here still reach the device, since the limits are copied afterwards.
  int (*start_thermal_controller)(pp_hwmgr*, phm_temperature_range* range);   // 63
  int (*notify_smu_buffer_address)(pp_hwmgr*, u32 virtual_addr_low, u32 virtual_addr_hi,
                                   u32 mc_addr_low, u32 mc_addr_hi, u32 size);   // 64
  // SMU8 only: allow or forbid the low memory pstate (north-bridge DPM).
  int (*update_nbdpm_pstate)(pp_hwmgr*, bool allow, bool lock);             // 65
  // The range comes in with defaults, so an implementation needs to write just the limits it
  // knows. Its result is ignored by phm_start_thermal_controller.
  int (*get_thermal_temperature_range)(pp_hwmgr*, phm_temperature_range* range);   // 66
  int (*get_power_profile_mode)(pp_hwmgr*, char* buf);                      // 67
  int (*set_power_profile_mode)(pp_hwmgr*, long* input, u32 size);          // 68
  int (*odn_edit_dpm_table)(pp_hwmgr*, u32 type, long* input, u32 size);    // 69
  int (*set_fine_grain_clk_vol)(pp_hwmgr*, u32 type, long* input, u32 size);   // 70
  int (*set_power_limit)(pp_hwmgr*, u32 limit);                             // 71
  int (*powergate_mmhub)(pp_hwmgr*);                                        // 72
  int (*smus_notify_pwe)(pp_hwmgr*);                                        // 73
  int (*powergate_sdma)(pp_hwmgr*, bool gate);                              // 74
  int (*enable_mgpu_fan_boost)(pp_hwmgr*);                                  // 75
  int (*set_hard_min_dcefclk_by_freq)(pp_hwmgr*, u32 clock);                // 76
  int (*set_hard_min_fclk_by_freq)(pp_hwmgr*, u32 clock);                   // 77
  int (*smu10_slot_78)(pp_hwmgr*);                                          // 78
  int (*smu10_slot_79)(pp_hwmgr*);                                          // 79
  int (*get_asic_baco_capability)(pp_hwmgr*, bool* cap);                    // 80
  int (*get_asic_baco_state)(pp_hwmgr*, u32* state);                        // 81
  int (*set_asic_baco_state)(pp_hwmgr*, u32 state);                         // 82
  int (*get_ppfeature_status)(pp_hwmgr*, char* buf);                        // 83
  int (*set_ppfeature_status)(pp_hwmgr*, u64 ppfeature_masks);              // 84
  int (*set_mp1_state)(pp_hwmgr*, u32 mp1_state);                           // 85
  int (*asic_reset)(pp_hwmgr*, u32 mode);                                   // 86
  int (*smu_i2c_bus_access)(pp_hwmgr*, bool acquire);                       // 87
  int (*set_df_cstate)(pp_hwmgr*, u32 state);                               // 88
  int (*set_xgmi_pstate)(pp_hwmgr*, u32 pstate);                            // 89
  int (*disable_power_features_for_compute_performance)(pp_hwmgr*, bool disable);   // 90
  long (*get_gpu_metrics)(pp_hwmgr*, void** table);                         // 91
  int (*gfx_state_change)(pp_hwmgr*, u32 state);                            // 92
};
// Fails the build when a slot is added or removed without changing 93. It does not notice two
// slots being swapped, so the index comments have to be kept in step by hand.
static_assert(sizeof(pp_hwmgr_funcs) == 93 * sizeof(void*));

// The SMU manager's operations: word 0 its name, words 1-27 the slots.
struct pp_smumgr_funcs {
  // Printed by hwmgr_sw_init, so it should point to a valid string.
  const char* name;
  // Required by hwmgr_sw_init, which returns -EINVAL without it; smu_fini is optional.
  int (*smu_init)(pp_hwmgr*);                                               // 1
  int (*smu_fini)(pp_hwmgr*);                                               // 2
  int (*start_smu)(pp_hwmgr*);                                              // 3
  int (*check_fw_load_finish)(pp_hwmgr*, u32 firmware);                     // 4
  int (*request_smu_load_fw)(pp_hwmgr*);                                    // 5
  int (*request_smu_load_specific_fw)(pp_hwmgr*, u32 firmware);             // 6
  // Reads the reply to the latest message, so the senders call it under msg_lock and only after a
  // successful send. A caller that wants a reply gets -EINVAL if this slot is empty.
  u32 (*get_argument)(pp_hwmgr*);                                           // 7
  // Runs with msg_lock held when called through smum_send_msg_to_smc; 0 means success and allows
  // the reply to be read.
  int (*send_msg_to_smc)(pp_hwmgr*, u16 msg);                               // 8
  int (*send_msg_to_smc_with_parameter)(pp_hwmgr*, u16 msg, u32 parameter);   // 9
  int (*download_pptable_settings)(pp_hwmgr*, void** table);                // 10
  int (*upload_pptable_settings)(pp_hwmgr*);                                // 11
  int (*update_smc_table)(pp_hwmgr*, u32 type);                             // 12
  int (*process_firmware_header)(pp_hwmgr*);                                // 13
  int (*update_sclk_threshold)(pp_hwmgr*);                                  // 14
  int (*thermal_setup_fan_table)(pp_hwmgr*);                                // 15
  int (*thermal_avfs_enable)(pp_hwmgr*);                                    // 16
  int (*init_smc_table)(pp_hwmgr*);                                         // 17
  int (*populate_all_graphic_levels)(pp_hwmgr*);                            // 18
  int (*populate_all_memory_levels)(pp_hwmgr*);                             // 19
  int (*initialize_mc_reg_table)(pp_hwmgr*);                                // 20
  // This slot and the next take no hwmgr, so their answers must follow from the arguments alone or
  // from data fixed per chip.
  u32 (*get_offsetof)(u32 type, u32 member);                                // 21
  u32 (*get_mac_definition)(u32 value);                                     // 22
  // A null slot is read as running, so a manager that can really be stopped should provide it.
  bool (*is_dpm_running)(pp_hwmgr*);                                        // 23
  bool (*is_hw_avfs_present)(pp_hwmgr*);                                    // 24
  int (*update_dpm_settings)(pp_hwmgr*, void* profile_setting);             // 25
  int (*smc_table_manager)(pp_hwmgr*, u8* table, u16 table_id, bool rw);    // 26
  int (*stop_smc)(pp_hwmgr*);                                               // 27
};
// One name pointer and 27 function pointers give 28 words.
static_assert(sizeof(pp_smumgr_funcs) == 28 * sizeof(void*));

// The table parser's operations.
struct pp_table_funcs {
  // Required by hwmgr_hw_init. When it fails, pptable_fini is not called, so it must free its
  // partial results itself.
  int (*pptable_init)(pp_hwmgr*);
  // Optional; runs after backend_fini, so the back end may still use the parsed tables while it
  // shuts down.
  int (*pptable_fini)(pp_hwmgr*);
  int (*pptable_get_number_of_vce_state_table_entries)(pp_hwmgr*);
  int (*pptable_get_vce_state_table_entry)(pp_hwmgr*, unsigned long i, pp_vce_state* vce_state,
                                           void** clock_info, u32* flag);
};

// Fixes the size of pp_hwmgr::vce_states, so a table with more entries must be cut to six before
// it is stored there.
inline constexpr int PP_MAX_VCE_STATES = 6;
inline constexpr int PP_WORKLOAD_TYPES = 6;

// Should start out zeroed: hwmgr_early_init writes only part of it and, for instance, sets
// od_enabled without clearing it for every chip.
struct pp_hwmgr {
  // hwmgr_early_init and hwmgr_hw_init allow this to be null and then skip the updates to the
  // device.
  zeduve_device* adev;
  u32 chip_family;
  u32 chip_id;
  u32 smu_version;
  // False makes teardown, suspend, resume and thermal start return 0 without doing anything.
  bool not_vf;
  // Decided in hwmgr_hw_init and cleared on its failure paths; teardown, suspend and resume do
  // nothing while it is false.
  bool pm_en;
  // Taken from bit 4 of adev->virt.gim_feature in hwmgr_hw_init, so it is not meaningful before
  // that call. It permits pm_en even when not_vf is false.
  bool one_vf;
  mutex smu_lock;   // "&hwmgr->smu_lock"
  // Covers one message together with the read of its reply; both senders in hardwaremanager.cpp
  // take it.
  mutex msg_lock;   // "&hwmgr->msg_lock"
  // Selects the parser for the SMU 7 chips: 0 for pptable_v0, 1 for pptable_v1. It has to be set
  // before smu7_init_function_pointers.
  u32 pp_table_version;
  zeduve_cgs_device* device;
  const u8* pp_table_image;
  u32 pp_table_image_size;
  void* user_pp_table;
  bool pp_table_upload_pending;
  pp_vce_state vce_states[PP_MAX_VCE_STATES];
  u32 num_vce_states;
  // Starts at PP_LEVEL_AUTO, together with request_dpm_level.
  u32 dpm_level;
  u32 saved_dpm_level;
  u32 request_dpm_level;
  u32 usec_timeout;
  void* pptable_info;
  // Access through the phm_cap_ helpers, which split a bit number into word and shift.
  u32 platform_caps[PP_CAP_WORDS];
  u32 vbios_interrupt_id;
  u32 od_engine_clock_limit, od_memory_clock_limit;
  u32 engine_clock_step, memory_clock_step;
  // Must be at least 1 before phm_get_clock_info is used, as that subtracts 1 from this unsigned
  // count.
  u32 hw_activity_perf_levels;
  u32 min_clocks_reduction_percent;
  u32 min_od_vddc, max_od_vddc, od_vddc_step;
  u32 hw_perf_levels;
  u32 tdp_limit, near_tdp_limit, near_tdp_limit_adjusted, sq_ramping_threshold, cac_leakage;
  u16 tdp_od_limit;
  u32 tdp_adjustment;
  bool tdp_adjustment_polarity;
  u16 load_line_slope;
  u32 vid_min_limit, vid_max_limit, vid_step, vid_adjustment;
  bool vid_adjustment_polarity;
  // Untyped because the layout belongs to the chosen back end; no other layer should cast it. It
  // is not valid once backend_fini has run.
  void* backend;
  void* smu_backend;
  const pp_smumgr_funcs* smumgr_funcs;
  bool is_kicker;
  u32 dal_power_level;
  // This and the other dependency pointers refer to variable-length tables, so a null test and
  // then the table's own count must guard each access.
  phm_clock_voltage_dependency_table* vddc_dependency_on_sclk;
  phm_clock_voltage_dependency_table* vddci_dependency_on_mclk;
  phm_clock_voltage_dependency_table* vddc_dependency_on_mclk;
  phm_clock_voltage_dependency_table* mvdd_dependency_on_mclk;
  phm_clock_voltage_dependency_table* vddc_dep_on_dal_pwrl;
  phm_clock_value_array* valid_sclk_values;
  phm_clock_value_array* valid_mclk_values;
  // May be zero after parsing, in which case hwmgr_hw_init replaces it with the AC limits below,
  // after backend_init and before the power states are built.
  phm_clock_voltage_limits max_clock_voltage_on_dc;
  phm_clock_voltage_limits max_clock_voltage_on_ac;
  phm_cac_leakage_table* cac_leakage_table;
  phm_phase_shedding_limits_table* vddc_phase_shed_limits_table;
  phm_vce_clock_voltage_dependency_table* vce_clock_voltage_dependency_table;
  phm_uvd_clock_voltage_dependency_table* uvd_clock_voltage_dependency_table;
  phm_acp_clock_voltage_dependency_table* acp_clock_voltage_dependency_table;
  phm_samu_clock_voltage_dependency_table* samu_clock_voltage_dependency_table;
  phm_ppm_parameters* ppm_parameter_table;
  phm_cac_tdp_limits* dyn_cac_dtp_table;
  phm_clock_voltage_dependency_table* vdd_gfx_dependency_on_sclk;
  // Set by hwmgr_early_init and possibly null; the phm_ wrappers check it on each call.
  const pp_hwmgr_funcs* hwmgr_funcs;
  const pp_table_funcs* pptable_funcs;
  pp_power_state* ps;
  u32 num_ps;
  pp_thermal_controller_info thermal_controller;
  pp_fan_info fan_control_parameters;
  bool fan_default_mode;
  u32 saved_fan_pwm_mode;
  bool smc_fan_control_active;
  u32 saved_fan_tmin;
  u32 smc_firmware_version;
  u32 ps_size;
  pp_power_state* current_ps;
  pp_power_state* request_ps;
  pp_power_state* boot_ps;
  pp_power_state* uvd_ps;
  zeduve_pp_display_configuration* display_config;
  // Input to hwmgr_early_init, which also clears bits in it. adev->pm.pp_feature is a separate
  // copy that does not follow each of these changes.
  u32 feature_mask;
  bool avfs_supported;
  bool en_umd_pstate;
  u32 power_profile_mode;
  u32 default_power_profile_mode;
  u32 pstate_sclk, pstate_mclk;
  // Turned on by bit 14 of feature_mask, then forced off for the CI, CZ and RV families and for
  // CHIP_RUZOR.
  bool od_enabled;
  u32 power_limit, default_power_limit;
  u32 workload_mask;
  // Indexed from 0 to 5; hwmgr_early_init stores each index as its own value, as it does in
  // workload_setting.
  u32 workload_priority[PP_WORKLOAD_TYPES];
  u32 workload_setting[PP_WORKLOAD_TYPES];
  bool gfxoff_changed_by_workload;
  // The display-clock voltage table of the SMU 7 back end (count 4, clocks
  // and minimum VDDC per display-clock band).
  phm_clock_voltage_dependency_table* vddc_dependency_on_display_clock;
  // The memory controller's microcode version (SMU 7 ASIC set-up).
  u32 mc_microcode_version;
};

// Bit 139 is word 4, bit 11, since 139 = 4 * 32 + 11. There is no range check, so cap must be
// below phm_cap_max.
inline bool phm_cap_enabled(const pp_hwmgr* h, u32 cap) {
  return (h->platform_caps[cap / 32] >> (cap % 32)) & 1u;
}
// A read, change and write without a lock, so concurrent changes to capabilities in the same word
// could lose one of them.
inline void phm_cap_set(pp_hwmgr* h, u32 cap) { h->platform_caps[cap / 32] |= 1u << (cap % 32); }
inline void phm_cap_unset(pp_hwmgr* h, u32 cap) { h->platform_caps[cap / 32] &= ~(1u << (cap % 32)); }

// The chip's tables, chosen by hwmgr_early_init.  The back ends and SMU
// managers are not built yet: each pointer stays null until its unit exists,
// and a test installs its own through pp_hwmgr_test_tables.
struct pp_hwmgr_chip_tables {
  // C++ wants designated initialisers in declaration order, so moving a member here means moving
  // it in the definition in hwmgr.cpp too.
  const pp_hwmgr_funcs* smu7_hwmgr;
  const pp_hwmgr_funcs* smu8_hwmgr;
  const pp_hwmgr_funcs* smu10_hwmgr;
  const pp_hwmgr_funcs* zeda10_hwmgr;
  const pp_hwmgr_funcs* zeda12_hwmgr;
  const pp_hwmgr_funcs* zeda20_hwmgr;
  // Shared by more than one family: hwmgr_early_init uses it for the SMU8 and SMU10 chips and for
  // SMU 7 chips with table version 0.
  const pp_table_funcs* pptable_v0;
  const pp_table_funcs* pptable_v1;
  const pp_table_funcs* zeda10_pptable;
  const pp_table_funcs* zeda12_pptable;
  const pp_table_funcs* zeda20_pptable;
  // SMU managers by the name hwmgr_early_init asks for; null: none built.
  const pp_smumgr_funcs* (*smumgr_by_name)(const char* name);
};
// Writable on purpose of replacement, but hwmgr_early_init copies the pointers into the record, so
// a swap affects only records initialised afterwards.
extern pp_hwmgr_chip_tables pp_hwmgr_tables;

// The core (hwmgr.cpp).
int hwmgr_early_init(pp_hwmgr* hwmgr);
// Comes after hwmgr_early_init and before hwmgr_hw_init; hwmgr_sw_fini is its counterpart.
int hwmgr_sw_init(pp_hwmgr* hwmgr);
int hwmgr_sw_fini(pp_hwmgr* hwmgr);
int hwmgr_hw_init(pp_hwmgr* hwmgr);
// Does nothing unless hwmgr_hw_init left pm_en true and not_vf is set.
int hwmgr_hw_fini(pp_hwmgr* hwmgr);
int hwmgr_suspend(pp_hwmgr* hwmgr);
// Unlike hwmgr_suspend, which returns 0 for a null record, this returns -EINVAL.
int hwmgr_resume(pp_hwmgr* hwmgr);
int hwmgr_handle_task(pp_hwmgr* hwmgr, u32 task_id, const u32* user_state);

// The power-state manager (psm.cpp).
int psm_init_power_state_table(pp_hwmgr* hwmgr);
// Also called when psm_init_power_state_table itself failed, so it has to accept a table that was
// never completed.
int psm_fini_power_state_table(pp_hwmgr* hwmgr);
int psm_set_boot_states(pp_hwmgr* hwmgr);
int psm_set_performance_states(pp_hwmgr* hwmgr);
// label_id uses the ui_label numbering, and the state found comes back through the last parameter
// for the following adjust call.
int psm_set_user_performance_state(pp_hwmgr* hwmgr, u32 label_id, pp_power_state** state);
// The core passes a null new_ps except after a user request. It skips the display settings on
// teardown, suspend and user changes, and processes them on resume and display changes.
int psm_adjust_power_state_dynamic(pp_hwmgr* hwmgr, bool skip_display_settings, pp_power_state* new_ps);

}  // namespace orv::pk

namespace orv::pk {
// The built-in power-management setting: -1 enables it, 0 disables the stack.
extern int zeduve_dpm_setting;
}  // namespace orv::pk
