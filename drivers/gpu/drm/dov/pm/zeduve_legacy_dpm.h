// The legacy power-state core shared by the SI and RZ power managers: the
// power-state model, the tables of the video BIOS's power-play table (data
// table 15) that are not chip-specific, the state pick and the locked state
// switch, the active-display queries, and the printing helpers.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

// Classification bits of a state (UI class in bits 0-2).
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UI_MASK = 0x7;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UI_NONE = 0;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UI_BATTERY = 1;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UI_BALANCED = 3;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UI_PERFORMANCE = 5;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_BOOT = 0x8;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_THERMAL = 0x10;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_LIMITEDPOWERSOURCE = 0x20;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_REST = 0x40;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_FORCED = 0x80;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_3DPERFORMANCE = 0x100;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_OVERDRIVETEMPLATE = 0x200;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_UVDSTATE = 0x400;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_3DLOW = 0x800;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_ACPI = 0x1000;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_HD2STATE = 0x2000;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_HDSTATE = 0x4000;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION_SDSTATE = 0x8000;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION2_LIMITEDPOWERSOURCE_2 = 0x1;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION2_ULV = 0x2;
inline constexpr u32 ATOM_PPLIB_CLASSIFICATION2_MVC = 0x4;
// Caps bits.
inline constexpr u32 ATOM_PPLIB_SINGLE_DISPLAY_ONLY = 0x1;
inline constexpr u32 ATOM_PPLIB_SUPPORTS_VIDEO_PLAYBACK = 0x2;
inline constexpr u32 ATOM_PPLIB_DISALLOW_ON_DC = 0x4000;
// Platform caps bit: CAC leakage entries are three voltages.
inline constexpr u32 ATOM_PP_PLATFORM_CAP_EVV = 0x800000;

// State types beyond those of the power interface.
inline constexpr u32 POWER_STATE_TYPE_POWERSAVE = 1;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_UVD_SD = 6;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_UVD_HD = 7;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_UVD_HD2 = 8;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_UVD_MVC = 9;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_ACPI = 12;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_ULV = 13;
inline constexpr u32 POWER_STATE_TYPE_INTERNAL_3DPERF = 14;

// Internal thermal controller types (`pm.int_thermal_type`).
enum zeduve_int_thermal_type : u32 {
  THERMAL_TYPE_NONE = 0,
  THERMAL_TYPE_EXTERNAL = 1,
  THERMAL_TYPE_EXTERNAL_GPIO = 2,
  THERMAL_TYPE_RV6XX = 3,
  THERMAL_TYPE_RV770 = 4,
  THERMAL_TYPE_ADT7473_WITH_INTERNAL = 5,
  THERMAL_TYPE_EVERGREEN = 6,
  THERMAL_TYPE_SUMO = 7,
  THERMAL_TYPE_NI = 8,
  THERMAL_TYPE_SI = 9,
  THERMAL_TYPE_EMC2103_WITH_INTERNAL = 10,
  THERMAL_TYPE_CI = 11,
  THERMAL_TYPE_KV = 12,
};

// One power state.  `class_` is the classification word.
struct zeduve_ps {
  u32 caps;
  u32 class_;
  u32 class2;
  u32 vclk, dclk;     // UVD clocks, 10 kHz
  u32 evclk, ecclk;   // VCE clocks
  bool vce_active;
  u32 vce_level;
  void* ps_priv;      // the chip's part of the state
};

struct dov_vce_state {
  u32 evclk, ecclk, sclk, mclk;   // 10 kHz
  u8 clk_idx;
  u8 pstate;
};

struct zeduve_clock_voltage_dependency_entry {
  u32 clk;
  u16 v;
};
struct zeduve_clock_voltage_dependency_table {
  u32 count;
  zeduve_clock_voltage_dependency_entry* entries;
};
struct zeduve_uvd_clock_voltage_dependency_entry {
  u32 vclk, dclk;
  u16 v;
};
struct zeduve_uvd_clock_voltage_dependency_table {
  u8 count;
  zeduve_uvd_clock_voltage_dependency_entry* entries;
};
struct zeduve_vce_clock_voltage_dependency_entry {
  u32 ecclk, evclk;
  u16 v;
};
struct zeduve_vce_clock_voltage_dependency_table {
  u8 count;
  zeduve_vce_clock_voltage_dependency_entry* entries;
};
struct zeduve_clock_array {
  u32 count;
  u32* values;
};
struct zeduve_clock_and_voltage_limits {
  u32 sclk, mclk;
  u16 vddc, vddci;
};
// A CAC leakage entry: {vddc, leakage}, or three voltages on EVV platforms.
struct zeduve_cac_leakage_entry {
  u16 vddc;
  u32 leakage;
  u16 vddc1, vddc2, vddc3;
};
struct zeduve_cac_leakage_table {
  u32 count;
  zeduve_cac_leakage_entry* entries;
};
struct zeduve_phase_shedding_limits_entry {
  u16 voltage;
  u32 sclk, mclk;
};
struct zeduve_phase_shedding_limits_table {
  u32 count;
  zeduve_phase_shedding_limits_entry* entries;
};
struct zeduve_ppm_table {
  u8 ppm_design;
  u16 cpu_core_number;
  u32 platform_tdp, small_ac_platform_tdp, platform_tdc, small_ac_platform_tdc, apu_tdp, dgpu_tdp, dgpu_ulv_power,
      tj_max;
};
struct zeduve_cac_tdp_table {
  u16 tdp, configurable_tdp, tdc, battery_power_limit, small_power_limit, low_cac_leakage, high_cac_leakage,
      maximum_power_delivery_limit;
};

struct zeduve_dpm_dynamic_state {
  zeduve_clock_voltage_dependency_table vddc_dependency_on_sclk;
  zeduve_clock_voltage_dependency_table vddci_dependency_on_mclk;
  zeduve_clock_voltage_dependency_table vddc_dependency_on_mclk;
  zeduve_clock_voltage_dependency_table mvdd_dependency_on_mclk;
  zeduve_clock_voltage_dependency_table vddc_dependency_on_dispclk;
  zeduve_uvd_clock_voltage_dependency_table uvd_clock_voltage_dependency_table;
  zeduve_vce_clock_voltage_dependency_table vce_clock_voltage_dependency_table;
  zeduve_clock_voltage_dependency_table samu_clock_voltage_dependency_table;
  zeduve_clock_voltage_dependency_table acp_clock_voltage_dependency_table;
  zeduve_clock_voltage_dependency_table vddgfx_dependency_on_sclk;
  zeduve_clock_array valid_sclk_values;
  zeduve_clock_array valid_mclk_values;
  zeduve_clock_and_voltage_limits max_clock_voltage_on_dc;
  zeduve_clock_and_voltage_limits max_clock_voltage_on_ac;
  u32 mclk_sclk_ratio;
  u32 sclk_mclk_delta;
  u16 vddc_vddci_delta;
  u16 min_vddc_for_pcie_gen2;
  zeduve_cac_leakage_table cac_leakage_table;
  zeduve_phase_shedding_limits_table phase_shedding_limits_table;
  zeduve_ppm_table* ppm_table;
  zeduve_cac_tdp_table* cac_tdp_table;
};

struct zeduve_dpm_fan {
  u16 t_min, t_med, t_high;
  u16 pwm_min, pwm_med, pwm_high;
  u8 t_hyst;
  u32 cycle_delay;
  u16 t_max;
  u8 control_mode;
  u16 default_max_fan_pwm;
  u16 default_fan_output_sensitivity;
  u16 fan_output_sensitivity;
  bool ucode_fan_control;
};

// --- Display queries -------------------------------------------------------------
void zeduve_dpm_get_active_displays(zeduve_device* adev);
u32 zeduve_dpm_get_vblank_time(zeduve_device* adev);   // microseconds; 0xffffffff: no display
u32 zeduve_dpm_get_vrefresh(zeduve_device* adev);      // Hz; 0: no display

// --- Power-play table readers ----------------------------------------------------
int zeduve_get_platform_caps(zeduve_device* adev);
int zeduve_parse_extended_power_table(zeduve_device* adev);
void zeduve_free_extended_power_table(zeduve_device* adev);
// Converts `count` 5-byte entries at `raw` (bytes available: `avail`).
int zeduve_parse_clk_voltage_dep_table(zeduve_clock_voltage_dependency_table* table, const u8* raw, u32 avail);
void zeduve_add_thermal_controller(zeduve_device* adev);
u32 zeduve_get_pcie_gen_support(zeduve_device* adev, u32 sys_mask, u32 asic_gen, u32 default_gen);
dov_vce_state* zeduve_get_vce_clock_state(void* handle, u32 idx);

// The power-play table's bounds inside the image: 0 with its offset and
// size, -22 when the image has none.
int zeduve_pptable_locate(zeduve_device* adev, u32* offset, u32* size);

// --- State pick and printing -----------------------------------------------------
zeduve_ps* zeduve_dpm_pick_power_state(zeduve_device* adev, u32 dpm_state);
void zeduve_dpm_print_class_info(u32 class_, u32 class2);
void zeduve_dpm_print_cap_info(u32 caps);
void zeduve_dpm_print_ps_status(zeduve_device* adev, zeduve_ps* rps);
// Fills caps, classes and UVD clocks of a state from its non-clock record
// (`size` bytes), and records it as the boot or UVD state.
void zeduve_dpm_parse_non_clock_info(zeduve_device* adev, zeduve_ps* rps, const u8* rec, u32 size);

}  // namespace orv
