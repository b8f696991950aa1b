// The tables the Duva SMC firmware runs its power management from, byte for
// byte as they sit in SMC RAM: the DPM table with its level records, the fan
// table, the memory-arbiter timing table and the PM fuse table, with the
// soft-register and DPM-table offsets the manager reports and the built-in
// AVFS graphics levels.  The manager keeps each image with every multi-byte
// field already big-endian and copies it as a byte stream; its record is
// zeroed once, so a field no step writes stays zero.  Clocks are in 10 kHz
// units, voltages in 0.25 mV units unless marked.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv::pk {

inline constexpr u32 DUVA_MAX_GRAPHICS_LEVELS = 8;
inline constexpr u32 DUVA_MAX_MEMORY_LEVELS = 4;
inline constexpr u32 DUVA_MAX_LINK_LEVELS = 8;
inline constexpr u32 DUVA_MAX_UVD_LEVELS = 8;
inline constexpr u32 DUVA_MAX_VCE_LEVELS = 8;
inline constexpr u32 DUVA_MAX_ACP_LEVELS = 8;
inline constexpr u32 DUVA_MAX_SAMU_LEVELS = 8;
inline constexpr u32 DUVA_MAX_SMIO_WORDS = 32;

// Firmware-header offset of the PM fuse table's address.
inline constexpr u32 DUVA_HEADER_PM_FUSE_TABLE = 0x4C;

// The packed minimum-voltage word of every level: VDDC in bits 0-14, VDDCI
// in bits 15-29 (0.25 mV units each), the phases flag in bit 30.
inline constexpr u32 duva_min_voltage_word(u32 vddc_x4, u32 vddci_x4, bool phases) {
  return (vddc_x4 & 0x7FFF) | ((vddci_x4 & 0x7FFF) << 15) | (phases ? 1u << 30 : 0u);
}

struct duva_smc_graphics_level {
  u32 min_voltage;
  u32 sclk_frequency;
  u8 pcie_dpm_level;
  u8 deep_sleep_div_id;
  u16 activity_level;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum_2;
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
  u8 sclk_did;
  u8 display_watermark;
  u8 enabled_for_activity;
  u8 enabled_for_throttle;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 power_throttle;
};
static_assert(sizeof(duva_smc_graphics_level) == 44);
static_assert(offsetof(duva_smc_graphics_level, pcie_dpm_level) == 8);
static_assert(offsetof(duva_smc_graphics_level, activity_level) == 10);
static_assert(offsetof(duva_smc_graphics_level, cc_pwr_dyn_rm1) == 32);
static_assert(offsetof(duva_smc_graphics_level, sclk_did) == 36);
static_assert(offsetof(duva_smc_graphics_level, power_throttle) == 43);

// Also the memory ACPI level.
struct duva_smc_memory_level {
  u32 min_voltage;
  u32 min_mvdd;            // 0.25 mV
  u32 mclk_frequency;
  u8 stutter_enable;
  u8 freq_range;
  u8 enabled_for_throttle;
  u8 enabled_for_activity;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 reserved;
  u16 activity_level;
  u8 display_watermark;
  u8 mclk_divider;
};
static_assert(sizeof(duva_smc_memory_level) == 24);
static_assert(offsetof(duva_smc_memory_level, freq_range) == 13);
static_assert(offsetof(duva_smc_memory_level, up_hyst) == 16);
static_assert(offsetof(duva_smc_memory_level, activity_level) == 20);
static_assert(offsetof(duva_smc_memory_level, mclk_divider) == 23);

struct duva_smc_link_level {
  u8 pcie_gen_speed;
  u8 pcie_lane_count;      // lane code
  u8 enabled_for_activity; // 1
  u8 spc;                  // low byte of the speed-change capability
  u32 down_threshold;      // 5
  u32 up_threshold;        // 30
  u8 reserved[4];
};
static_assert(sizeof(duva_smc_link_level) == 16);

struct duva_smc_acpi_level {
  u32 flags;
  u32 min_voltage;
  u32 sclk_frequency;
  u8 sclk_did;
  u8 display_watermark;
  u8 deep_sleep_div_id;
  u8 reserved;
  u32 cg_spll_func_cntl;
  u32 cg_spll_func_cntl_2;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum_2;
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
};
static_assert(sizeof(duva_smc_acpi_level) == 48);
static_assert(offsetof(duva_smc_acpi_level, cg_spll_func_cntl) == 16);

struct duva_smc_uvd_level {
  u32 vclk_frequency;
  u32 dclk_frequency;
  u32 min_voltage;
  u8 vclk_divider;
  u8 dclk_divider;
  u8 reserved[2];
};
static_assert(sizeof(duva_smc_uvd_level) == 16);

// VCE, ACP and SAMU levels.
struct duva_smc_mm_level {
  u32 frequency;
  u32 min_voltage;
  u8 divider;
  u8 reserved[3];
};
static_assert(sizeof(duva_smc_mm_level) == 12);

struct duva_smc_ulv {
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
  u16 vddc_offset;         // mV
  u8 vddc_offset_vid;      // offset x 100 / 625
  u8 vddc_phase;           // 1
};
static_assert(sizeof(duva_smc_ulv) == 12);

struct duva_smc_cks_ddt {
  u8 value0;
  u8 value1;
  u16 level_codes;
};
static_assert(sizeof(duva_smc_cks_ddt) == 4);

// The DPM table; the manager uploads it from `system_flags` to the end.
struct duva_smc_dpm_table {
  u8 pid_controllers[0x6C];   // not written and not uploaded
  u32 system_flags;           // bit 0 GPIO DC transition, bit 1 step VDDC, bit 2 GDDR5
  u32 vr_config;
  u32 smio_mask_vddci;        // not written
  u32 smio_mask_mvdd;         // not written
  u8 reserved0[36];
  u8 bapm_vddc_vid_hi_sidd[16];
  u8 bapm_vddc_vid_lo_sidd[16];
  u8 reserved1[16];
  u8 graphics_dpm_level_count;
  u8 memory_dpm_level_count;
  u8 link_level_count;
  u8 reserved2;
  u8 uvd_level_count;
  u8 vce_level_count;
  u8 acp_level_count;
  u8 samu_level_count;        // not written
  u8 therm_out_gpio;
  u8 therm_out_polarity;
  u8 therm_out_mode;          // 0 disabled, 1 thermal, 2 thermal and regulator-hot
  u8 reserved3[17];
  duva_smc_graphics_level graphics_levels[DUVA_MAX_GRAPHICS_LEVELS];
  duva_smc_memory_level memory_acpi_level;
  duva_smc_memory_level memory_levels[DUVA_MAX_MEMORY_LEVELS];
  duva_smc_link_level link_levels[DUVA_MAX_LINK_LEVELS];
  duva_smc_acpi_level acpi_level;
  duva_smc_uvd_level uvd_levels[DUVA_MAX_UVD_LEVELS];
  duva_smc_mm_level vce_levels[DUVA_MAX_VCE_LEVELS];
  duva_smc_mm_level acp_levels[DUVA_MAX_ACP_LEVELS];
  duva_smc_mm_level samu_levels[DUVA_MAX_SAMU_LEVELS];   // not written
  duva_smc_ulv ulv;
  u32 reserved4;
  u32 sclk_step_size;         // 0x4000
  u32 smio[DUVA_MAX_SMIO_WORDS];   // not written
  u8 uvd_boot_level;
  u8 vce_boot_level;
  u8 acp_boot_level;
  u8 samu_boot_level;         // not written
  u8 graphics_boot_level;
  u8 graphics_voltage_change_enable;
  u8 graphics_therm_throttle_enable;
  u8 graphics_interval;
  u8 voltage_interval;
  u8 thermal_interval;
  u16 temperature_limit_high; // degrees x 256
  u16 temperature_limit_low;
  u8 memory_boot_level;
  u8 memory_voltage_change_enable;
  u16 boot_mvdd;              // x4
  u8 memory_interval;
  u8 memory_therm_throttle_enable;
  u16 voltage_response_time;
  u16 phase_response_time;
  u8 pcie_boot_link_level;
  u8 pcie_gen_interval;
  u8 reserved5[3];
  u8 vr_hot_gpio;             // 0x7F none
  u8 ac_dc_gpio;              // 0x7F none
  u8 therm_gpio;              // 17
  u8 reserved6[4];
  u16 default_tdp;            // TDP x 128
  u16 target_tdp;
  u8 reserved7[4];
  u16 temperature_limit_edge;     // x 256
  u16 temperature_limit_hotspot;
  u16 temperature_limit_liquid1;
  u16 temperature_limit_liquid2;
  u16 temperature_limit_vr_vddc;
  u16 temperature_limit_vr_mvdd;
  u16 temperature_limit_plx;
  u16 fan_gain_edge;              // gain x 4096 / 100
  u16 fan_gain_hotspot;
  u16 fan_gain_liquid;
  u16 fan_gain_vr_vddc;
  u16 fan_gain_vr_mvdd;
  u16 fan_gain_plx;
  u16 fan_gain_hbm;
  u8 liquid1_i2c_address;
  u8 liquid2_i2c_address;
  u8 vr_i2c_address;
  u8 plx_i2c_address;
  u8 reserved8[12];
  u8 liquid_i2c_line_scl;
  u8 liquid_i2c_line_sda;
  u8 vr_i2c_line_scl;
  u8 vr_i2c_line_sda;
  u8 plx_i2c_line_scl;
  u8 plx_i2c_line_sda;
  u8 reserved9[10];
  u8 dte_ambient_temp_base;   // 45
  u8 reserved10;
  u8 gpu_tj_max;
  u8 gpu_tj_hyst;             // 8
  u16 boot_vddc;              // x4
  u16 boot_vddci;             // x4
  u8 reserved11[4];
  u32 low_sclk_interrupt_threshold;
  u8 reserved12[4];
  u8 clock_stretcher_amount;
  u8 sclk_cks_master_enable;  // bit i: SCLK dependency entry i
  u8 reserved13[2];
  u8 sclk_voltage_offset[8];  // 6.25 mV steps
  duva_smc_cks_ddt cks_ddt[4];
  u8 cks_lookup[32];          // entry 0: min MHz, max MHz (16-bit each), setting
};
inline constexpr u32 DUVA_DPM_TABLE_UPLOAD_START = 0x6C;
static_assert(sizeof(duva_smc_dpm_table) == 0x660);
static_assert(sizeof(duva_smc_dpm_table) - DUVA_DPM_TABLE_UPLOAD_START == 0x5F4);
static_assert(offsetof(duva_smc_dpm_table, system_flags) == DUVA_DPM_TABLE_UPLOAD_START);
static_assert(offsetof(duva_smc_dpm_table, bapm_vddc_vid_hi_sidd) == 0xA0);
static_assert(offsetof(duva_smc_dpm_table, bapm_vddc_vid_lo_sidd) == 0xB0);
static_assert(offsetof(duva_smc_dpm_table, graphics_dpm_level_count) == 0xD0);
static_assert(offsetof(duva_smc_dpm_table, uvd_level_count) == 0xD4);
static_assert(offsetof(duva_smc_dpm_table, therm_out_gpio) == 0xD8);
static_assert(offsetof(duva_smc_dpm_table, therm_out_mode) == 0xDA);
static_assert(offsetof(duva_smc_dpm_table, graphics_levels) == 0xEC);
static_assert(offsetof(duva_smc_dpm_table, memory_acpi_level) == 0x24C);
static_assert(offsetof(duva_smc_dpm_table, memory_levels) == 0x264);
static_assert(offsetof(duva_smc_dpm_table, link_levels) == 0x2C4);
static_assert(offsetof(duva_smc_dpm_table, acpi_level) == 0x344);
static_assert(offsetof(duva_smc_dpm_table, uvd_levels) == 0x374);
static_assert(offsetof(duva_smc_dpm_table, vce_levels) == 0x3F4);
static_assert(offsetof(duva_smc_dpm_table, acp_levels) == 0x454);
static_assert(offsetof(duva_smc_dpm_table, samu_levels) == 0x4B4);
static_assert(offsetof(duva_smc_dpm_table, ulv) == 0x514);
static_assert(offsetof(duva_smc_dpm_table, sclk_step_size) == 0x524);
static_assert(offsetof(duva_smc_dpm_table, smio) == 0x528);
static_assert(offsetof(duva_smc_dpm_table, uvd_boot_level) == 0x5A8);
static_assert(offsetof(duva_smc_dpm_table, graphics_boot_level) == 0x5AC);
static_assert(offsetof(duva_smc_dpm_table, temperature_limit_high) == 0x5B2);
static_assert(offsetof(duva_smc_dpm_table, memory_boot_level) == 0x5B6);
static_assert(offsetof(duva_smc_dpm_table, boot_mvdd) == 0x5B8);
static_assert(offsetof(duva_smc_dpm_table, voltage_response_time) == 0x5BC);
static_assert(offsetof(duva_smc_dpm_table, pcie_boot_link_level) == 0x5C0);
static_assert(offsetof(duva_smc_dpm_table, vr_hot_gpio) == 0x5C5);
static_assert(offsetof(duva_smc_dpm_table, therm_gpio) == 0x5C7);
static_assert(offsetof(duva_smc_dpm_table, default_tdp) == 0x5CC);
static_assert(offsetof(duva_smc_dpm_table, temperature_limit_edge) == 0x5D4);
static_assert(offsetof(duva_smc_dpm_table, temperature_limit_plx) == 0x5E0);
static_assert(offsetof(duva_smc_dpm_table, fan_gain_edge) == 0x5E2);
static_assert(offsetof(duva_smc_dpm_table, fan_gain_hbm) == 0x5EE);
static_assert(offsetof(duva_smc_dpm_table, liquid1_i2c_address) == 0x5F0);
static_assert(offsetof(duva_smc_dpm_table, liquid_i2c_line_scl) == 0x600);
static_assert(offsetof(duva_smc_dpm_table, plx_i2c_line_sda) == 0x605);
static_assert(offsetof(duva_smc_dpm_table, dte_ambient_temp_base) == 0x610);
static_assert(offsetof(duva_smc_dpm_table, gpu_tj_max) == 0x612);
static_assert(offsetof(duva_smc_dpm_table, boot_vddc) == 0x614);
static_assert(offsetof(duva_smc_dpm_table, low_sclk_interrupt_threshold) == 0x61C);
static_assert(offsetof(duva_smc_dpm_table, clock_stretcher_amount) == 0x624);
static_assert(offsetof(duva_smc_dpm_table, sclk_voltage_offset) == 0x628);
static_assert(offsetof(duva_smc_dpm_table, cks_ddt) == 0x630);
static_assert(offsetof(duva_smc_dpm_table, cks_lookup) == 0x640);

struct duva_smc_fan_table {
  u16 fdo_mode;
  u16 temp_min;
  u16 temp_med;
  u16 temp_max;
  u16 slope1;
  u16 slope2;
  u16 fdo_min;
  u16 hyst_up;
  u16 hyst_down;
  u16 hyst_slope;
  u16 temp_resp_lim;
  u16 temp_curr;
  u16 slope_curr;
  u16 pwm_curr;
  u32 refresh_period;
  u16 fdo_max;
  u8 temp_src;
  u8 reserved;
};
static_assert(sizeof(duva_smc_fan_table) == 36);
static_assert(offsetof(duva_smc_fan_table, refresh_period) == 28);

struct duva_smc_arb_entry {
  u32 dram_timing;
  u32 dram_timing2;
  u8 burst_time;           // low 8 bits of the burst-time register
  u8 trrds;                // its bits 14:10
  u8 trrdl;                // its bits 24:20
  u8 reserved;
};
// [graphics level][memory level]; the first word doubles as the arbiter's
// frequency-set word.
struct duva_smc_arb_timing_table {
  duva_smc_arb_entry entries[DUVA_MAX_GRAPHICS_LEVELS][DUVA_MAX_MEMORY_LEVELS];
};
static_assert(sizeof(duva_smc_arb_entry) == 12);
static_assert(sizeof(duva_smc_arb_timing_table) == 384);

struct duva_smc_pm_fuses {
  u8 reserved0[24];        // not written
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 svi_load_line_trim_vddc;     // 3
  u8 svi_load_line_offset_vddc;   // 0
  u16 tdc_vddc_pkg_limit;         // TDC x 128
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 lpml_temperature_min;
  u8 lpml_temperature_max;
  u8 reserved1;                   // kept from SMC RAM
  u8 lpml_temperature_scaler[16];
  u8 reserved2[4];
  u16 fuzzy_fan_pwm_set_delta;
  u8 reserved3[2];
  u8 gnb_lpml[16];
  u8 reserved4[4];
  u16 bapm_vddc_base_leakage_hi_sidd;
  u16 bapm_vddc_base_leakage_lo_sidd;
  u8 reserved5[92];               // not written
};
static_assert(sizeof(duva_smc_pm_fuses) == 176);
static_assert(offsetof(duva_smc_pm_fuses, svi_load_line_en) == 0x18);
static_assert(offsetof(duva_smc_pm_fuses, tdc_vddc_pkg_limit) == 0x1C);
static_assert(offsetof(duva_smc_pm_fuses, lpml_temperature_max) == 0x22);
static_assert(offsetof(duva_smc_pm_fuses, lpml_temperature_scaler) == 0x24);
static_assert(offsetof(duva_smc_pm_fuses, fuzzy_fan_pwm_set_delta) == 0x38);
static_assert(offsetof(duva_smc_pm_fuses, gnb_lpml) == 0x3C);
static_assert(offsetof(duva_smc_pm_fuses, bapm_vddc_base_leakage_hi_sidd) == 0x50);
static_assert(offsetof(duva_smc_pm_fuses, reserved5) == 0x54);

// The built-in AVFS graphics levels, in SMC byte order, copied unchanged to
// the DPM table's graphics levels during the AVFS set-up.
struct duva_avfs_level_table {
  duva_smc_graphics_level level[DUVA_MAX_GRAPHICS_LEVELS];
};
static_assert(sizeof(duva_avfs_level_table) == 352);
extern const duva_avfs_level_table duva_avfs_graphics_levels;

// The soft-register (type 0) and DPM-table (type 1) offsets of a member;
// 0 for a member the firmware does not have.
u32 duva_get_offsetof(u32 type, u32 member);

}  // namespace orv::pk
