// The tables the Deduzuv SMC firmware runs its power management from, byte
// for byte as they sit in SMC RAM: the DPM table with its level records, the
// fan table, the memory-arbiter timing table, the PM fuse table, the two
// AVFS records and the built-in AVFS levels.  The manager keeps each image
// in SMC byte order (every 16- and 32-bit field already big-endian) and
// copies it as a byte stream; a field no step writes stays zero.  Clocks
// are in 10 kHz units, voltages marked x4 in 0.25 mV units.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv::pk {

inline constexpr u32 DEDUZUV10_MAX_GRAPHICS_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_MEMORY_LEVELS = 4;
inline constexpr u32 DEDUZUV10_MAX_LINK_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_UVD_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_VCE_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_ACP_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_SAMU_LEVELS = 8;
inline constexpr u32 DEDUZUV10_MAX_SMIO_PATTERNS = 4;
inline constexpr u32 DEDUZUV10_MAX_SMIO_WORDS = 32;
inline constexpr u32 DEDUZUV10_CAC_VIDS = 16;
inline constexpr u32 DEDUZUV10_BAPM_ENTRIES = 15;   // [iteration 5][source 3]

// Words of the firmware header (at 0x20000) that hold the tables' SMC
// addresses, as byte offsets into the header.
inline constexpr u32 DEDUZUV10_HEADER_DPM_TABLE = 0x34;
inline constexpr u32 DEDUZUV10_HEADER_FAN_TABLE = 0x38;
inline constexpr u32 DEDUZUV10_HEADER_ARB_TABLE = 0x48;
inline constexpr u32 DEDUZUV10_HEADER_PM_FUSE_TABLE = 0x4C;
inline constexpr u32 DEDUZUV10_HEADER_AVFS_MEAN_SIGMA = 0x68;
inline constexpr u32 DEDUZUV10_HEADER_AVFS_SCLK_OFFSETS = 0x6C;

// The minimum-voltage word of a level: VDDC x4 in bits 0-14, VDDCI x4 in
// bits 15-29, the number of phases in bits 30-31 (host order; the level
// holds it big-endian).
inline constexpr u32 deduzuv10_min_voltage_word(u32 vddc_x4, u32 vddci_x4, u32 phases) {
  return (vddc_x4 & 0x7FFF) | ((vddci_x4 & 0x7FFF) << 15) | ((phases & 0x3) << 30);
}

struct deduzuv10_smio_pattern {
  u16 voltage;   // x4
  u8 smio;       // the pattern's position
  u8 reserved;
};
static_assert(sizeof(deduzuv10_smio_pattern) == 4);

struct deduzuv10_sclk_setting {
  u32 frequency;
  u16 fcw_int;
  u16 fcw_frac;
  u16 pcc_fcw_int;
  u8 pll_range;
  u8 sscg_enable;
  u16 sclk_slew_rate;
  u16 pcc_up_slew_rate;
  u16 pcc_down_slew_rate;
  u16 fcw1_int;      // spread-spectrum target
  u16 fcw1_frac;
  u16 sclk_ss_slew_rate;
};
static_assert(sizeof(deduzuv10_sclk_setting) == 24);
static_assert(offsetof(deduzuv10_sclk_setting, pll_range) == 10);
static_assert(offsetof(deduzuv10_sclk_setting, sclk_slew_rate) == 12);
static_assert(offsetof(deduzuv10_sclk_setting, fcw1_int) == 18);
static_assert(offsetof(deduzuv10_sclk_setting, sclk_ss_slew_rate) == 22);

struct deduzuv10_graphics_level {
  u32 min_voltage;
  u8 pcie_dpm_level;
  u8 deep_sleep_div_id;
  u16 activity_level;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 dynamic_power_1;
  u32 dynamic_power_2;
  u8 sclk_did;
  u8 reserved;
  u8 enabled_for_activity;
  u8 enabled_for_throttle;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 power_throttle;
  deduzuv10_sclk_setting sclk_setting;
};
static_assert(sizeof(deduzuv10_graphics_level) == 56);
static_assert(offsetof(deduzuv10_graphics_level, activity_level) == 6);
static_assert(offsetof(deduzuv10_graphics_level, sclk_did) == 24);
static_assert(offsetof(deduzuv10_graphics_level, enabled_for_activity) == 26);
static_assert(offsetof(deduzuv10_graphics_level, up_hyst) == 28);
static_assert(offsetof(deduzuv10_graphics_level, power_throttle) == 31);
static_assert(offsetof(deduzuv10_graphics_level, sclk_setting) == 32);

struct deduzuv10_memory_level {
  u32 min_voltage;
  u32 min_mvdd;         // x4; millivolts in the memory ACPI level
  u32 mclk_frequency;
  u8 stutter_enable;
  u8 enabled_for_throttle;
  u8 enabled_for_activity;
  u8 reserved0;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 reserved1;
  u16 activity_level;
  u8 display_watermark;   // 0 low, 1 high
  u8 reserved2;
};
static_assert(sizeof(deduzuv10_memory_level) == 24);
static_assert(offsetof(deduzuv10_memory_level, stutter_enable) == 12);
static_assert(offsetof(deduzuv10_memory_level, up_hyst) == 16);
static_assert(offsetof(deduzuv10_memory_level, activity_level) == 20);
static_assert(offsetof(deduzuv10_memory_level, display_watermark) == 22);

struct deduzuv10_link_level {
  u8 pcie_gen_speed;
  u8 pcie_lane_count;     // lane code
  u8 enabled_for_activity;
  u8 spc;                 // speed-change capability
  u32 down_threshold;     // 5
  u32 up_threshold;       // 30
  u16 bif_sclk_dfs;       // BIF SCLK post divider
  u8 reserved[2];
};
static_assert(sizeof(deduzuv10_link_level) == 16);
static_assert(offsetof(deduzuv10_link_level, down_threshold) == 4);
static_assert(offsetof(deduzuv10_link_level, bif_sclk_dfs) == 12);

struct deduzuv10_acpi_level {
  u32 flags;              // bit 0: DC state
  u32 min_voltage;
  u32 sclk_frequency;
  u8 sclk_did;
  u8 display_watermark;
  u8 deep_sleep_div_id;
  u8 reserved;
  u32 dynamic_power_1;
  u32 dynamic_power_2;
  deduzuv10_sclk_setting sclk_setting;
};
static_assert(sizeof(deduzuv10_acpi_level) == 48);
static_assert(offsetof(deduzuv10_acpi_level, sclk_did) == 12);
static_assert(offsetof(deduzuv10_acpi_level, dynamic_power_1) == 16);
static_assert(offsetof(deduzuv10_acpi_level, sclk_setting) == 24);

struct deduzuv10_uvd_level {
  u32 vclk_frequency;
  u32 dclk_frequency;
  u32 min_voltage;
  u8 vclk_divider;
  u8 dclk_divider;
  u8 reserved[2];
};
static_assert(sizeof(deduzuv10_uvd_level) == 16);

// VCE, ACP and SAMU levels.
struct deduzuv10_ext_clock_level {
  u32 frequency;
  u32 min_voltage;
  u8 divider;
  u8 reserved[3];
};
static_assert(sizeof(deduzuv10_ext_clock_level) == 12);

struct deduzuv10_ulv_level {
  u32 dynamic_power_1;
  u32 dynamic_power_2;
  u16 vddc_offset;        // mV
  u8 vddc_offset_vid;     // offset x 100 / 625
  u8 vddc_phase;
  u16 bif_sclk_dfs;
  u8 reserved[2];
};
static_assert(sizeof(deduzuv10_ulv_level) == 16);
static_assert(offsetof(deduzuv10_ulv_level, vddc_offset) == 8);
static_assert(offsetof(deduzuv10_ulv_level, bif_sclk_dfs) == 12);

struct deduzuv10_sclk_fcw_range {
  u8 vco_setting;
  u8 postdiv;
  u16 fcw_pcc;
  u16 fcw_trans_upper;
  u16 fcw_trans_lower;
};
static_assert(sizeof(deduzuv10_sclk_fcw_range) == 8);

struct deduzuv10_droop_coefficients {
  u32 a0;
  u32 a1;
  u32 a2;
  u8 reserved[4];
};
static_assert(sizeof(deduzuv10_droop_coefficients) == 16);

struct deduzuv10_fuse_line {
  u32 m1;
  u32 b;
  u16 m2;
  u8 m1_shift;   // 24
  u8 m2_shift;   // 12
};
static_assert(sizeof(deduzuv10_fuse_line) == 12);

struct deduzuv10_display_watermark {
  u8 bytes[8];
};

// The DPM table; the manager uploads it from `system_flags` to the end.
struct deduzuv10_dpm_table {
  u8 pid_controllers[3 * 36];   // graphics, memory, link: never written or uploaded
  u32 system_flags;             // bit 0 GPIO DC transition, bit 1 stepped VDDC, bit 2 GDDR5
  u32 vr_config;                // 8-bit codes: VDDC, VDDGFX (0 = merged), VDDCI, MVDD
  u32 smio_mask1;               // VDDC or VDDCI GPIO
  u32 smio_mask2;               // MVDD GPIO
  deduzuv10_smio_pattern smio_table1[DEDUZUV10_MAX_SMIO_PATTERNS];
  deduzuv10_smio_pattern smio_table2[DEDUZUV10_MAX_SMIO_PATTERNS];
  u32 mvdd_level_count;
  u8 bapm_vddc_vid_hi_sidd[DEDUZUV10_CAC_VIDS];
  u8 bapm_vddc_vid_lo_sidd[DEDUZUV10_CAC_VIDS];
  u8 bapm_vddc_vid_hi_sidd2[DEDUZUV10_CAC_VIDS];
  u8 graphics_dpm_level_count;
  u8 memory_dpm_level_count;
  u8 link_level_count;
  u8 reserved0;
  u8 uvd_level_count;
  u8 vce_level_count;
  u8 acp_level_count;
  u8 samu_level_count;
  u8 thermal_out_gpio;
  u8 thermal_out_polarity;
  u8 thermal_out_mode;          // 0 off, 1 thermal, 2 thermal and VR hot
  u8 reserved1;
  u8 vr_hot_level;
  u8 ldo_ref_sel;
  u8 shared_rail;
  u8 reserved2;
  u16 fan_start_temperature;    // degrees Celsius x 256
  u16 fan_stop_temperature;
  u16 max_vddc;                 // x4
  u8 reserved3[6];
  deduzuv10_graphics_level graphics_level[DEDUZUV10_MAX_GRAPHICS_LEVELS];
  deduzuv10_memory_level memory_acpi_level;
  deduzuv10_memory_level memory_level[DEDUZUV10_MAX_MEMORY_LEVELS];
  deduzuv10_link_level link_level[DEDUZUV10_MAX_LINK_LEVELS];
  deduzuv10_acpi_level acpi_level;
  deduzuv10_uvd_level uvd_level[DEDUZUV10_MAX_UVD_LEVELS];
  deduzuv10_ext_clock_level vce_level[DEDUZUV10_MAX_VCE_LEVELS];
  deduzuv10_ext_clock_level acp_level[DEDUZUV10_MAX_ACP_LEVELS];
  deduzuv10_ext_clock_level samu_level[DEDUZUV10_MAX_SAMU_LEVELS];
  deduzuv10_ulv_level ulv;
  deduzuv10_display_watermark display_watermark[4];
  u32 sclk_step_size;           // 0x4000
  u32 smio[DEDUZUV10_MAX_SMIO_WORDS];
  // UVD (bits 24-31) and VCE (bits 16-23) boot levels share one SMC word.
  u8 uvd_boot_level;
  u8 vce_boot_level;
  u8 acp_boot_level;
  u8 samu_boot_level;
  u8 graphics_boot_level;
  u8 graphics_voltage_change_enable;
  u8 graphics_thermal_throttle_enable;
  u8 graphics_interval;
  u8 voltage_interval;
  u8 thermal_interval;
  u16 temperature_limit_high;   // degrees Celsius x 256
  u16 temperature_limit_low;
  u8 memory_boot_level;
  u8 memory_voltage_change_enable;
  u16 boot_mvdd;                // x4
  u8 memory_interval;
  u8 memory_thermal_throttle_enable;
  u16 voltage_response_time;
  u16 phase_response_time;
  u8 pcie_boot_link_level;
  u8 pcie_gen_interval;
  u8 reserved4[3];
  u8 vr_hot_gpio;               // 0x7F none
  u8 ac_dc_gpio;                // 0x7F none
  u8 thermal_gpio;              // 17
  u8 reserved5[4];
  u16 default_tdp;              // W x 128
  u16 target_tdp;
  u8 reserved6[4];
  u16 bapm_temperature_r[DEDUZUV10_BAPM_ENTRIES];
  u16 bapm_temperature_rc[DEDUZUV10_BAPM_ENTRIES];
  u16 temperature_limit_edge;   // degrees Celsius x 256
  u16 temperature_limit_hotspot;
  u16 boot_vddc;                // x4
  u16 boot_vddci;               // x4
  u16 fan_gain_edge;
  u16 fan_gain_hotspot;
  u32 low_sclk_interrupt_threshold;
  u8 reserved7[5];
  u8 clock_stretcher_enables;   // master enables, levels 0-7
  u8 reserved8[2];
  u8 sclk_voltage_offsets[8];   // clock stretcher
  u8 reserved9[48];             // the firmware's clock-stretcher tables
  u32 current_sclk_pll_range;   // 0xFF
  deduzuv10_sclk_fcw_range sclk_fcw_range[8];
  deduzuv10_droop_coefficients avfs_droop[2];   // 0 clock stretcher on, 1 off
  deduzuv10_fuse_line avfs_fuse_line[2];        // 0 clock stretcher on, 1 off
};
inline constexpr u32 DEDUZUV10_DPM_TABLE_UPLOAD_START = 0x6C;
static_assert(sizeof(deduzuv10_dpm_table) == 0x75C);
static_assert(offsetof(deduzuv10_dpm_table, system_flags) == DEDUZUV10_DPM_TABLE_UPLOAD_START);
static_assert(offsetof(deduzuv10_dpm_table, smio_table1) == 0x7C);
static_assert(offsetof(deduzuv10_dpm_table, mvdd_level_count) == 0x9C);
static_assert(offsetof(deduzuv10_dpm_table, bapm_vddc_vid_hi_sidd2) == 0xC0);
static_assert(offsetof(deduzuv10_dpm_table, graphics_dpm_level_count) == 0xD0);
static_assert(offsetof(deduzuv10_dpm_table, uvd_level_count) == 0xD4);
static_assert(offsetof(deduzuv10_dpm_table, vr_hot_level) == 0xDC);
static_assert(offsetof(deduzuv10_dpm_table, fan_start_temperature) == 0xE0);
static_assert(offsetof(deduzuv10_dpm_table, max_vddc) == 0xE4);
static_assert(offsetof(deduzuv10_dpm_table, graphics_level) == 0xEC);
static_assert(offsetof(deduzuv10_dpm_table, graphics_level[0].activity_level) == 0xF2);
static_assert(offsetof(deduzuv10_dpm_table, graphics_level[0].up_hyst) == 0x108);
static_assert(offsetof(deduzuv10_dpm_table, memory_acpi_level) == 0x2AC);
static_assert(offsetof(deduzuv10_dpm_table, memory_level) == 0x2C4);
static_assert(offsetof(deduzuv10_dpm_table, memory_level[0].activity_level) == 0x2D8);
static_assert(offsetof(deduzuv10_dpm_table, link_level) == 0x324);
static_assert(offsetof(deduzuv10_dpm_table, acpi_level) == 0x3A4);
static_assert(offsetof(deduzuv10_dpm_table, uvd_level) == 0x3D4);
static_assert(offsetof(deduzuv10_dpm_table, vce_level) == 0x454);
static_assert(offsetof(deduzuv10_dpm_table, acp_level) == 0x4B4);
static_assert(offsetof(deduzuv10_dpm_table, samu_level) == 0x514);
static_assert(offsetof(deduzuv10_dpm_table, ulv) == 0x574);
static_assert(offsetof(deduzuv10_dpm_table, display_watermark) == 0x584);
static_assert(offsetof(deduzuv10_dpm_table, sclk_step_size) == 0x5A4);
static_assert(offsetof(deduzuv10_dpm_table, smio) == 0x5A8);
static_assert(offsetof(deduzuv10_dpm_table, uvd_boot_level) == 0x628);
static_assert(offsetof(deduzuv10_dpm_table, graphics_boot_level) == 0x62C);
static_assert(offsetof(deduzuv10_dpm_table, temperature_limit_high) == 0x632);
static_assert(offsetof(deduzuv10_dpm_table, memory_boot_level) == 0x636);
static_assert(offsetof(deduzuv10_dpm_table, boot_mvdd) == 0x638);
static_assert(offsetof(deduzuv10_dpm_table, voltage_response_time) == 0x63C);
static_assert(offsetof(deduzuv10_dpm_table, pcie_boot_link_level) == 0x640);
static_assert(offsetof(deduzuv10_dpm_table, vr_hot_gpio) == 0x645);
static_assert(offsetof(deduzuv10_dpm_table, thermal_gpio) == 0x647);
static_assert(offsetof(deduzuv10_dpm_table, default_tdp) == 0x64C);
static_assert(offsetof(deduzuv10_dpm_table, bapm_temperature_r) == 0x654);
static_assert(offsetof(deduzuv10_dpm_table, bapm_temperature_rc) == 0x672);
static_assert(offsetof(deduzuv10_dpm_table, temperature_limit_edge) == 0x690);
static_assert(offsetof(deduzuv10_dpm_table, boot_vddc) == 0x694);
static_assert(offsetof(deduzuv10_dpm_table, fan_gain_edge) == 0x698);
static_assert(offsetof(deduzuv10_dpm_table, low_sclk_interrupt_threshold) == 0x69C);
static_assert(offsetof(deduzuv10_dpm_table, clock_stretcher_enables) == 0x6A5);
static_assert(offsetof(deduzuv10_dpm_table, sclk_voltage_offsets) == 0x6A8);
static_assert(offsetof(deduzuv10_dpm_table, current_sclk_pll_range) == 0x6E0);
static_assert(offsetof(deduzuv10_dpm_table, sclk_fcw_range) == 0x6E4);
static_assert(offsetof(deduzuv10_dpm_table, avfs_droop) == 0x724);
static_assert(offsetof(deduzuv10_dpm_table, avfs_fuse_line) == 0x744);
static_assert(sizeof(deduzuv10_dpm_table) - DEDUZUV10_DPM_TABLE_UPLOAD_START == 0x6F0);

struct deduzuv10_fan_table {
  u16 fdo_mode;               // 0
  u16 temp_min;               // degrees Celsius
  u16 temp_med;
  u16 temp_max;
  u16 slope1;
  u16 slope2;
  u16 fdo_min;                // minimum duty
  u16 hys_up;                 // 1
  u16 hys_down;
  u16 hys_slope;              // 1
  u16 temp_resp_lim;          // 5
  u16 temp_curr;              // 0
  u16 slope_curr;             // 0
  u16 pwm_curr;               // 0
  u32 refresh_period;
  u16 fdo_max;                // duty of 100 %
  u8 temp_src;
  u8 reserved;
};
static_assert(sizeof(deduzuv10_fan_table) == 36);
static_assert(offsetof(deduzuv10_fan_table, refresh_period) == 28);
static_assert(offsetof(deduzuv10_fan_table, fdo_max) == 32);
static_assert(offsetof(deduzuv10_fan_table, temp_src) == 34);

struct deduzuv10_arb_timing_entry {
  u32 mc_arb_dram_timing;
  u32 mc_arb_dram_timing2;
  u8 mc_arb_burst_time;
  u8 reserved[3];
};
static_assert(sizeof(deduzuv10_arb_timing_entry) == 12);

// Entry [i][j]: SCLK level i, MCLK level j.
struct deduzuv10_arb_timing_table {
  deduzuv10_arb_timing_entry entries[8][4];
};
static_assert(sizeof(deduzuv10_arb_timing_table) == 384);

// The first 84 bytes are uploaded to the PM fuse table address.
struct deduzuv10_pm_fuses {
  u8 vid_arrays[24];          // the firmware's, not written
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 svi_load_line_trim;      // 3
  u8 svi_load_line_offset;    // 0
  u16 tdc_vddc_pkg_limit;
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 lpml_temperature_min;
  u8 lpml_temperature_max;
  u8 reserved0;
  u8 lpml_temperature_scaler[16];
  u8 fuzzy_fan_error_deltas[4];   // not written
  s16 fuzzy_fan_pwm_delta;
  u8 reserved1[2];
  u8 gnb_lpml[16];
  u8 gnb_lpml_vid_bounds[4];      // not written
  u16 bapm_vddc_base_leakage_hi_sidd;
  u16 bapm_vddc_base_leakage_lo_sidd;
  u8 not_uploaded[92];
};
inline constexpr u32 DEDUZUV10_PM_FUSES_UPLOAD_BYTES = 84;
static_assert(sizeof(deduzuv10_pm_fuses) == 176);
static_assert(offsetof(deduzuv10_pm_fuses, svi_load_line_en) == 24);
static_assert(offsetof(deduzuv10_pm_fuses, tdc_vddc_pkg_limit) == 28);
static_assert(offsetof(deduzuv10_pm_fuses, lpml_temperature_scaler) == 36);
static_assert(offsetof(deduzuv10_pm_fuses, fuzzy_fan_pwm_delta) == 56);
static_assert(offsetof(deduzuv10_pm_fuses, gnb_lpml) == 60);
static_assert(offsetof(deduzuv10_pm_fuses, bapm_vddc_base_leakage_hi_sidd) == 80);
static_assert(offsetof(deduzuv10_pm_fuses, not_uploaded) == DEDUZUV10_PM_FUSES_UPLOAD_BYTES);

struct deduzuv10_avfs_mean_sigma {
  u32 aconstant[3];
  u16 dc_tol_sigma;
  u16 platform_mean;
  u16 platform_sigma;
  u16 psm_age_comfactor;
  u8 static_voltage_offset[8];
};
static_assert(sizeof(deduzuv10_avfs_mean_sigma) == 28);
static_assert(offsetof(deduzuv10_avfs_mean_sigma, dc_tol_sigma) == 12);
static_assert(offsetof(deduzuv10_avfs_mean_sigma, static_voltage_offset) == 20);

struct deduzuv10_avfs_sclk_offsets {
  u16 offset[8];
};
static_assert(sizeof(deduzuv10_avfs_sclk_offsets) == 16);

// The built-in levels the AVFS event manager writes, in SMC byte order.
struct deduzuv10_avfs_graphics_levels {
  deduzuv10_graphics_level level[DEDUZUV10_MAX_GRAPHICS_LEVELS];
};
static_assert(sizeof(deduzuv10_avfs_graphics_levels) == 448);

extern const deduzuv10_avfs_graphics_levels deduzuv10_avfs_graphics_level_table;
extern const deduzuv10_memory_level deduzuv10_avfs_memory_level;

}  // namespace orv::pk
