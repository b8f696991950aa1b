// The tables the Vivur SMC firmware runs its power management from, byte for
// byte as they sit in SMC RAM: the DPM table with its level records, the fan
// table, the MC register table, the memory-arbiter timing table and the PM
// fuse table, with the soft-register and DPM-table offsets the manager
// reports and its one set of power-tune defaults.  The manager keeps each
// image with every multi-byte field already big-endian and copies it as a
// byte stream; a field not listed stays zero.  Clocks are in 10 kHz units,
// table voltages in 0.25 mV units.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv::pk {

inline constexpr u32 VIVUR_MAX_GRAPHICS_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_MEMORY_LEVELS = 4;
inline constexpr u32 VIVUR_MAX_LINK_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_UVD_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_VCE_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_ACP_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_SAMU_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_VDDC_LEVELS = 16;
inline constexpr u32 VIVUR_MAX_VDDGFX_LEVELS = 16;
inline constexpr u32 VIVUR_MAX_VDDCI_LEVELS = 8;
inline constexpr u32 VIVUR_MAX_SMIO_PATTERNS = 4;
inline constexpr u32 VIVUR_MAX_SMIO_WORDS = 32;
inline constexpr u32 VIVUR_MAX_MC_REGISTERS = 16;
inline constexpr u32 VIVUR_BAPM_COEFFICIENTS = 15;

// Firmware-header offset of the PM fuse table's address.
inline constexpr u32 VIVUR_HEADER_PM_FUSE_TABLE = 0x4C;

// The "min_voltage" of every level record: positions in the voltage tables.
struct vivur_smc_voltage_level {
  u8 vddc_index;     // in the VDDC lookup table
  u8 vddci_id;       // in the VDDCI voltage table
  u8 vddgfx_index;   // in the VDDGFX lookup table; 0 when VDDGFX is not on SVI2
  u8 phases;
};
static_assert(sizeof(vivur_smc_voltage_level) == 4);

struct vivur_smc_smio_pattern {
  u16 voltage;   // 0.25 mV
  u8 smio;       // index into the SMIO words
  u8 reserved;
};
static_assert(sizeof(vivur_smc_smio_pattern) == 4);

struct vivur_smc_graphics_level {
  vivur_smc_voltage_level min_voltage;
  u32 sclk_frequency;
  u8 pcie_dpm_level;
  u8 deep_sleep_div_id;      // levels 0 and 1 only
  u16 activity_level;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum_2;
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
  u8 sclk_did;
  u8 display_watermark;      // 0 low, 1 high
  u8 enabled_for_activity;
  u8 enabled_for_throttle;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 power_throttle;
};
static_assert(sizeof(vivur_smc_graphics_level) == 44);
static_assert(offsetof(vivur_smc_graphics_level, pcie_dpm_level) == 8);
static_assert(offsetof(vivur_smc_graphics_level, activity_level) == 10);
static_assert(offsetof(vivur_smc_graphics_level, cc_pwr_dyn_rm) == 28);
static_assert(offsetof(vivur_smc_graphics_level, sclk_did) == 36);
static_assert(offsetof(vivur_smc_graphics_level, up_hyst) == 40);
static_assert(offsetof(vivur_smc_graphics_level, power_throttle) == 43);

// Also the memory ACPI level.
struct vivur_smc_memory_level {
  vivur_smc_voltage_level min_voltage;
  u32 min_mvdd;              // mV in levels, 0.25 mV in the ACPI level
  u32 mclk_frequency;        // 0 in the ACPI level
  u8 edc_read_enable;
  u8 edc_write_enable;
  u8 rtt_enable;
  u8 stutter_enable;
  u8 strobe_enable;
  u8 strobe_ratio;
  u8 enabled_for_throttle;
  u8 enabled_for_activity;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 reserved0;
  u16 activity_level;
  u8 display_watermark;
  u8 reserved1;
  u32 mpll_func_cntl;
  u32 mpll_func_cntl_1;
  u32 mpll_func_cntl_2;
  u32 mpll_ad_func_cntl;
  u32 mpll_dq_func_cntl;
  u32 mclk_pwrmgt_cntl;
  u32 dll_cntl;
  u32 mpll_ss1;
  u32 mpll_ss2;
};
static_assert(sizeof(vivur_smc_memory_level) == 64);
static_assert(offsetof(vivur_smc_memory_level, edc_read_enable) == 12);
static_assert(offsetof(vivur_smc_memory_level, strobe_ratio) == 17);
static_assert(offsetof(vivur_smc_memory_level, up_hyst) == 20);
static_assert(offsetof(vivur_smc_memory_level, activity_level) == 24);
static_assert(offsetof(vivur_smc_memory_level, display_watermark) == 26);
static_assert(offsetof(vivur_smc_memory_level, mpll_func_cntl) == 28);
static_assert(offsetof(vivur_smc_memory_level, mclk_pwrmgt_cntl) == 48);
static_assert(offsetof(vivur_smc_memory_level, mpll_ss2) == 60);

struct vivur_smc_link_level {
  u8 pcie_gen_speed;
  u8 pcie_lane_count;
  u8 enabled_for_activity;   // 1
  u8 spc;                    // low byte of the speed-change capability
  u32 down_threshold;        // 5
  u32 up_threshold;          // 30
  u8 reserved[4];
};
static_assert(sizeof(vivur_smc_link_level) == 16);

struct vivur_smc_acpi_level {
  u32 flags;
  vivur_smc_voltage_level min_voltage;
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
static_assert(sizeof(vivur_smc_acpi_level) == 48);
static_assert(offsetof(vivur_smc_acpi_level, sclk_did) == 12);
static_assert(offsetof(vivur_smc_acpi_level, cg_spll_func_cntl) == 16);
static_assert(offsetof(vivur_smc_acpi_level, cc_pwr_dyn_rm1) == 44);

struct vivur_smc_uvd_level {
  u32 vclk_frequency;
  u32 dclk_frequency;
  vivur_smc_voltage_level min_voltage;
  u8 vclk_divider;
  u8 dclk_divider;
  u8 reserved[2];
};
static_assert(sizeof(vivur_smc_uvd_level) == 16);

// VCE, ACP and SAMU levels.
struct vivur_smc_mm_level {
  u32 frequency;
  vivur_smc_voltage_level min_voltage;
  u8 divider;
  u8 reserved[3];
};
static_assert(sizeof(vivur_smc_mm_level) == 12);

struct vivur_smc_ulv {
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
  u16 vddc_offset;           // mV
  u8 vddc_offset_vid;        // offset x 100 / 625
  u8 vddc_phase;             // 1
};
static_assert(sizeof(vivur_smc_ulv) == 12);

// One row of the clock-stretcher DDT table.
struct vivur_smc_cks_ddt {
  u8 value0;
  u8 value1;
  u16 level_bits;            // two bits per graphics level
};
static_assert(sizeof(vivur_smc_cks_ddt) == 4);

// The DPM table; the manager uploads it from `system_flags` to the end.
struct vivur_smc_dpm_table {
  u8 pid_controllers[3 * 36];   // never written or uploaded
  u32 system_flags;             // bit 0 GPIO DC, bit 1 step VDDC, bit 2 GDDR5, bit 6 one channel
  u32 vr_config;
  u32 smio_mask_vddci;
  u32 smio_mask_mvdd;
  vivur_smc_smio_pattern smio_table_vddci[VIVUR_MAX_SMIO_PATTERNS];
  vivur_smc_smio_pattern smio_table_mvdd[VIVUR_MAX_SMIO_PATTERNS];
  u32 vddc_level_count;
  u32 vddci_level_count;
  u32 vddgfx_level_count;
  u32 mvdd_level_count;
  u16 vddc_table[VIVUR_MAX_VDDC_LEVELS];
  u16 vddgfx_table[VIVUR_MAX_VDDGFX_LEVELS];
  u16 vddci_table[VIVUR_MAX_VDDCI_LEVELS];
  u8 bapm_vddgfx_vid_hi_sidd[16];
  u8 bapm_vddgfx_vid_lo_sidd[16];
  u8 bapm_vddgfx_vid_hi_sidd2[16];
  u8 bapm_vddc_vid_hi_sidd[16];
  u8 bapm_vddc_vid_lo_sidd[16];
  u8 bapm_vddc_vid_hi_sidd2[16];
  u8 graphics_dpm_level_count;
  u8 memory_dpm_level_count;
  u8 link_level_count;
  u8 reserved0;
  u8 uvd_level_count;
  u8 vce_level_count;
  u8 acp_level_count;
  u8 samu_level_count;
  u8 therm_out_gpio;
  u8 therm_out_polarity;
  u8 therm_out_mode;            // 0 disabled, 1 thermal, 2 thermal and regulator-hot
  u8 reserved1[17];
  vivur_smc_graphics_level graphics_levels[VIVUR_MAX_GRAPHICS_LEVELS];
  vivur_smc_memory_level memory_acpi_level;
  vivur_smc_memory_level memory_levels[VIVUR_MAX_MEMORY_LEVELS];
  vivur_smc_link_level link_levels[VIVUR_MAX_LINK_LEVELS];
  vivur_smc_acpi_level acpi_level;
  vivur_smc_uvd_level uvd_levels[VIVUR_MAX_UVD_LEVELS];
  vivur_smc_mm_level vce_levels[VIVUR_MAX_VCE_LEVELS];
  vivur_smc_mm_level acp_levels[VIVUR_MAX_ACP_LEVELS];
  vivur_smc_mm_level samu_levels[VIVUR_MAX_SAMU_LEVELS];
  vivur_smc_ulv ulv;
  u32 reserved2;
  u32 sclk_step_size;           // 0x4000
  u32 smio[VIVUR_MAX_SMIO_WORDS];
  // The four boot levels share one aligned SMC word, UVD most significant.
  u8 uvd_boot_level;
  u8 vce_boot_level;
  u8 acp_boot_level;
  u8 samu_boot_level;
  u8 graphics_boot_level;
  u8 graphics_voltage_change_enable;
  u8 graphics_therm_throttle_enable;
  u8 graphics_interval;
  u8 voltage_interval;
  u8 thermal_interval;
  u16 temperature_limit_high;   // degrees x 256
  u16 temperature_limit_low;
  u8 memory_boot_level;
  u8 memory_voltage_change_enable;
  u16 boot_mvdd;                // mV, not scaled
  u8 memory_interval;
  u8 memory_therm_throttle_enable;
  u16 voltage_response_time;
  u16 phase_response_time;
  u8 pcie_boot_link_level;
  u8 pcie_gen_interval;
  u8 reserved3[3];
  u8 vr_hot_gpio;               // 0x7F none
  u8 ac_dc_gpio;                // 0x7F none
  u8 therm_gpio;                // 17
  u32 reserved4;
  u16 default_tdp;              // TDP x 256
  u16 target_tdp;
  u8 reserved5[4];
  u16 bapmti_r[VIVUR_BAPM_COEFFICIENTS];
  u16 bapmti_rc[VIVUR_BAPM_COEFFICIENTS];
  u8 dte_ambient_temp_base;
  u8 reserved6;
  u8 gpu_tj_max;
  u8 gpu_tj_hyst;               // 8
  u8 boot_vddc;                 // voltage ids
  u8 boot_vddci;
  u8 boot_vddgfx;
  u8 reserved7;
  u32 bapm_temp_gradient;
  u32 low_sclk_interrupt_threshold;
  u32 reserved8;
  u8 clock_stretcher_amount;
  u8 sclk_cks_master_enable;    // bit i: SCLK dependency entry i
  u8 reserved9[2];
  u8 sclk_voltage_offset[8];    // 6.25 mV steps
  vivur_smc_cks_ddt cks_ddt[4];
  u8 cks_lookup[32];            // entry 0: min MHz, max MHz (16-bit each), setting
};
inline constexpr u32 VIVUR_DPM_TABLE_UPLOAD_START = 0x6C;
static_assert(sizeof(vivur_smc_dpm_table) == 0x7B4);
static_assert(sizeof(vivur_smc_dpm_table) - VIVUR_DPM_TABLE_UPLOAD_START == 0x748);
static_assert(offsetof(vivur_smc_dpm_table, system_flags) == VIVUR_DPM_TABLE_UPLOAD_START);
static_assert(offsetof(vivur_smc_dpm_table, smio_table_vddci) == 0x7C);
static_assert(offsetof(vivur_smc_dpm_table, smio_table_mvdd) == 0x8C);
static_assert(offsetof(vivur_smc_dpm_table, vddc_level_count) == 0x9C);
static_assert(offsetof(vivur_smc_dpm_table, mvdd_level_count) == 0xA8);
static_assert(offsetof(vivur_smc_dpm_table, vddc_table) == 0xAC);
static_assert(offsetof(vivur_smc_dpm_table, vddgfx_table) == 0xCC);
static_assert(offsetof(vivur_smc_dpm_table, vddci_table) == 0xEC);
static_assert(offsetof(vivur_smc_dpm_table, bapm_vddgfx_vid_hi_sidd) == 0xFC);
static_assert(offsetof(vivur_smc_dpm_table, bapm_vddc_vid_hi_sidd) == 0x12C);
static_assert(offsetof(vivur_smc_dpm_table, bapm_vddc_vid_hi_sidd2) == 0x14C);
static_assert(offsetof(vivur_smc_dpm_table, graphics_dpm_level_count) == 0x15C);
static_assert(offsetof(vivur_smc_dpm_table, uvd_level_count) == 0x160);
static_assert(offsetof(vivur_smc_dpm_table, therm_out_gpio) == 0x164);
static_assert(offsetof(vivur_smc_dpm_table, therm_out_mode) == 0x166);
static_assert(offsetof(vivur_smc_dpm_table, graphics_levels) == 0x178);
static_assert(offsetof(vivur_smc_dpm_table, memory_acpi_level) == 0x2D8);
static_assert(offsetof(vivur_smc_dpm_table, memory_levels) == 0x318);
static_assert(offsetof(vivur_smc_dpm_table, link_levels) == 0x418);
static_assert(offsetof(vivur_smc_dpm_table, acpi_level) == 0x498);
static_assert(offsetof(vivur_smc_dpm_table, uvd_levels) == 0x4C8);
static_assert(offsetof(vivur_smc_dpm_table, vce_levels) == 0x548);
static_assert(offsetof(vivur_smc_dpm_table, acp_levels) == 0x5A8);
static_assert(offsetof(vivur_smc_dpm_table, samu_levels) == 0x608);
static_assert(offsetof(vivur_smc_dpm_table, ulv) == 0x668);
static_assert(offsetof(vivur_smc_dpm_table, sclk_step_size) == 0x678);
static_assert(offsetof(vivur_smc_dpm_table, smio) == 0x67C);
static_assert(offsetof(vivur_smc_dpm_table, uvd_boot_level) == 0x6FC);
static_assert(offsetof(vivur_smc_dpm_table, graphics_boot_level) == 0x700);
static_assert(offsetof(vivur_smc_dpm_table, temperature_limit_high) == 0x706);
static_assert(offsetof(vivur_smc_dpm_table, memory_boot_level) == 0x70A);
static_assert(offsetof(vivur_smc_dpm_table, boot_mvdd) == 0x70C);
static_assert(offsetof(vivur_smc_dpm_table, voltage_response_time) == 0x710);
static_assert(offsetof(vivur_smc_dpm_table, pcie_boot_link_level) == 0x714);
static_assert(offsetof(vivur_smc_dpm_table, vr_hot_gpio) == 0x719);
static_assert(offsetof(vivur_smc_dpm_table, therm_gpio) == 0x71B);
static_assert(offsetof(vivur_smc_dpm_table, default_tdp) == 0x720);
static_assert(offsetof(vivur_smc_dpm_table, bapmti_r) == 0x728);
static_assert(offsetof(vivur_smc_dpm_table, bapmti_rc) == 0x746);
static_assert(offsetof(vivur_smc_dpm_table, dte_ambient_temp_base) == 0x764);
static_assert(offsetof(vivur_smc_dpm_table, gpu_tj_max) == 0x766);
static_assert(offsetof(vivur_smc_dpm_table, boot_vddc) == 0x768);
static_assert(offsetof(vivur_smc_dpm_table, bapm_temp_gradient) == 0x76C);
static_assert(offsetof(vivur_smc_dpm_table, low_sclk_interrupt_threshold) == 0x770);
static_assert(offsetof(vivur_smc_dpm_table, clock_stretcher_amount) == 0x778);
static_assert(offsetof(vivur_smc_dpm_table, sclk_voltage_offset) == 0x77C);
static_assert(offsetof(vivur_smc_dpm_table, cks_ddt) == 0x784);
static_assert(offsetof(vivur_smc_dpm_table, cks_lookup) == 0x794);

struct vivur_smc_fan_table {
  u16 fdo_mode;              // 0
  u16 temp_min;              // degrees Celsius
  u16 temp_med;
  u16 temp_max;
  u16 slope1;                // duty units per degree x 16
  u16 slope2;
  u16 fdo_min;
  u16 hyst_up;               // 1
  u16 hyst_down;
  u16 hyst_slope;            // 1
  u16 temp_resp_lim;         // 5
  u16 temp_curr;
  u16 slope_curr;
  u16 pwm_curr;
  u32 refresh_period;
  u16 fdo_max;               // 100 % duty
  u8 temp_src;
  u8 fan_control_gl_flag;    // 1
};
static_assert(sizeof(vivur_smc_fan_table) == 36);
static_assert(offsetof(vivur_smc_fan_table, refresh_period) == 28);
static_assert(offsetof(vivur_smc_fan_table, fan_control_gl_flag) == 35);

struct vivur_smc_mc_register_address {
  u16 s0;   // low-power shadow
  u16 s1;   // MC register dword index written at a level change
};
struct vivur_smc_mc_registers {
  u8 last;
  u8 reserved[3];
  vivur_smc_mc_register_address address[VIVUR_MAX_MC_REGISTERS];
  u32 data[VIVUR_MAX_MEMORY_LEVELS][VIVUR_MAX_MC_REGISTERS];   // value k belongs to address k
};
static_assert(sizeof(vivur_smc_mc_registers) == 324);
static_assert(offsetof(vivur_smc_mc_registers, data) == 68);

struct vivur_smc_arb_entry {
  u32 dram_timing;
  u32 dram_timing2;
  u8 burst_time;             // low 5 bits of the burst-time register
  u8 reserved[3];
};
// [graphics level][memory level]; the first word doubles as the arbiter's
// frequency-set word.
struct vivur_smc_arb_timing_table {
  vivur_smc_arb_entry entries[VIVUR_MAX_GRAPHICS_LEVELS][VIVUR_MAX_MEMORY_LEVELS];
};
static_assert(sizeof(vivur_smc_arb_entry) == 12);
static_assert(sizeof(vivur_smc_arb_timing_table) == 384);

struct vivur_smc_pm_fuses {
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 svi_load_line_trim_vddc;     // 3
  u8 svi_load_line_offset_vddc;   // 0
  u16 tdc_vddc_pkg_limit;         // TDC x 256
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 reserved0[3];
  u8 lpml_temperature_scaler[16];
  u8 reserved1[4];
  u16 fuzzy_fan_pwm_set_delta;
  u8 reserved2[2];
  u8 gnb_lpml[16];
  u8 reserved3[4];
  u16 bapm_vddc_base_leakage_hi_sidd;
  u16 bapm_vddc_base_leakage_lo_sidd;
};
static_assert(sizeof(vivur_smc_pm_fuses) == 60);
static_assert(offsetof(vivur_smc_pm_fuses, tdc_vddc_pkg_limit) == 4);
static_assert(offsetof(vivur_smc_pm_fuses, lpml_temperature_scaler) == 12);
static_assert(offsetof(vivur_smc_pm_fuses, fuzzy_fan_pwm_set_delta) == 32);
static_assert(offsetof(vivur_smc_pm_fuses, gnb_lpml) == 36);
static_assert(offsetof(vivur_smc_pm_fuses, bapm_vddc_base_leakage_hi_sidd) == 56);

struct vivur_pt_defaults {
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 dte_ambient_temp_base;
  u32 bapm_temp_gradient;
  u16 bapmti_r[VIVUR_BAPM_COEFFICIENTS];
  u16 bapmti_rc[VIVUR_BAPM_COEFFICIENTS];
};

// The one power-tune default set; the manager always uses it.
extern const vivur_pt_defaults vivur_power_tune_defaults;

// The soft-register (type 0) and DPM-table (type 1) offsets of a member;
// 0 for a member the firmware does not have.
u32 vivur_get_offsetof(u32 type, u32 member);

}  // namespace orv::pk
