// The tables the CI SMC firmware (Zuvadiv, Vururi) runs its power
// management from, byte for byte as they sit in SMC RAM: the DPM table, the
// power-tune fuse table, the MC register table, the memory-arbiter timing
// table and the fan table, and the constant power-tune defaults chosen by
// PCI device id.  The manager keeps its images in SMC byte order: every
// 16- and 32-bit field already big-endian (except the two phase counts of
// the ACPI levels, which the firmware reads in host order).
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv::pk {

inline constexpr u32 CI_MAX_GRAPHICS_LEVELS = 8;
inline constexpr u32 CI_MAX_MEMORY_LEVELS = 6;
inline constexpr u32 CI_MAX_LINK_LEVELS = 8;
inline constexpr u32 CI_MAX_UVD_LEVELS = 8;
inline constexpr u32 CI_MAX_VCE_LEVELS = 8;
inline constexpr u32 CI_MAX_ACP_LEVELS = 8;
inline constexpr u32 CI_MAX_SAMU_LEVELS = 8;
inline constexpr u32 CI_MAX_VDDC_LEVELS = 8;
inline constexpr u32 CI_MAX_VDDCI_LEVELS = 4;
inline constexpr u32 CI_MAX_MVDD_LEVELS = 4;
inline constexpr u32 CI_MAX_SMIO_ENTRIES = 32;
inline constexpr u32 CI_MAX_MC_REGISTERS = 16;
inline constexpr u32 CI_MAX_MC_ENTRIES = 16;
inline constexpr u32 CI_MAX_ARB_SCLK_LEVELS = 8;
inline constexpr u32 CI_BAPM_VID_ENTRIES = 8;
inline constexpr u32 CI_BAPM_COEFFICIENTS = 15;

// Fixed places the manager touches directly.
inline constexpr u32 CI_SMC_DPM_BOOT_LEVELS = 0x3F768;   // bits 24-31 UVD, 16-23 VCE boot level
inline constexpr u32 CI_SMC_FIRMWARE_FLAGS = 0x3F800;    // bit 0: running
inline constexpr u32 ci_ixCG_ULV_PARAMETER = 0xC020015C;
inline constexpr u32 CI_ULV_PARAMETER_DEFAULT = 0x40035;
inline constexpr u32 ci_ixCG_FDO_CTRL1 = 0xC0300068;          // bits 0-7: full fan duty
inline constexpr u32 ci_ixCG_MULT_THERMAL_CTRL = 0xC0300010;  // bits 20-27: temperature source

struct ci_smc_voltage_level {
  u16 voltage;              // mV x 4
  u16 std_voltage_hi_sidd;  // mV x 4
  u16 std_voltage_lo_sidd;  // mV x 4
  u8 smio;
  u8 padding;
};
static_assert(sizeof(ci_smc_voltage_level) == 8);

struct ci_smc_graphics_level {
  u32 flags;
  u32 min_vddc;             // mV x 4
  u32 min_vddc_phases;
  u32 sclk_frequency;
  u8 padding[2];
  u16 activity_level;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum2;
  u32 ccw_ctrl;
  u32 sclk_frequency2;
  u8 sclk_did;
  u8 display_watermark;
  u8 enabled_for_activity;
  u8 enabled_for_throttle;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 power_throttle;
  u8 deep_sleep_div_id;
  u8 reserved[3];
};
static_assert(sizeof(ci_smc_graphics_level) == 56);
static_assert(offsetof(ci_smc_graphics_level, activity_level) == 18);
static_assert(offsetof(ci_smc_graphics_level, sclk_did) == 44);
static_assert(offsetof(ci_smc_graphics_level, up_hyst) == 48);
static_assert(offsetof(ci_smc_graphics_level, deep_sleep_div_id) == 52);

struct ci_smc_memory_level {
  u32 min_vddc;             // mV x 4
  u32 min_vddc_phases;
  u32 min_vddci;
  u32 min_mvdd;
  u32 mclk_frequency;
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
  u8 padding;
  u16 activity_level;
  u8 display_watermark;
  u8 padding1;
  u32 mpll_func_cntl;
  u32 mpll_func_cntl_1;
  u32 mpll_func_cntl_2;
  u32 mpll_ad_func_cntl;
  u32 mpll_dq_func_cntl;
  u32 mclk_pwrmgt_cntl;
  u32 dll_cntl;
  u32 mpll_ss;
  u32 mpll_ss2;
};
static_assert(sizeof(ci_smc_memory_level) == 72);
static_assert(offsetof(ci_smc_memory_level, up_hyst) == 28);
static_assert(offsetof(ci_smc_memory_level, activity_level) == 32);
static_assert(offsetof(ci_smc_memory_level, display_watermark) == 34);
static_assert(offsetof(ci_smc_memory_level, mpll_func_cntl) == 36);

struct ci_smc_link_level {
  u8 pcie_gen_speed;
  u8 pcie_lane_count;
  u8 enabled_for_activity;
  u8 padding;
  u32 down_t;
  u32 up_t;
  u32 reserved;
};
static_assert(sizeof(ci_smc_link_level) == 16);

struct ci_smc_acpi_level {
  u32 flags;
  u32 min_vddc;             // mV x 4
  u32 min_vddc_phases;      // host order
  u32 sclk_frequency;
  u8 sclk_did;
  u8 display_watermark;
  u8 deep_sleep_div_id;
  u8 padding;
  u32 cg_spll_func_cntl;
  u32 cg_spll_func_cntl_2;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum2;
  u32 ccw_ctrl;
  u32 sclk_frequency2;
};
static_assert(sizeof(ci_smc_acpi_level) == 52);
static_assert(offsetof(ci_smc_acpi_level, cg_spll_func_cntl) == 20);

struct ci_smc_uvd_level {
  u32 vclk_frequency;
  u32 dclk_frequency;
  u16 min_voltage;          // mV x 4
  u8 min_phases;
  u8 vclk_divider;
  u8 dclk_divider;
  u8 padding[3];
};
static_assert(sizeof(ci_smc_uvd_level) == 16);

struct ci_smc_ext_clock_level {
  u32 frequency;
  u16 min_voltage;
  u8 min_phases;
  u8 divider;
};
static_assert(sizeof(ci_smc_ext_clock_level) == 8);

struct ci_smc_ulv_level {
  u32 cc_pwr_dyn_rm;
  u32 cc_pwr_dyn_rm1;
  u16 vddc_offset;
  u8 vddc_offset_vid;
  u8 vddc_phase;
};
static_assert(sizeof(ci_smc_ulv_level) == 12);

// The DPM table; `ci_init_smc_table` uploads bytes 108 to 2023.
struct ci_smc_dpm_table {
  u8 controller_block[3 * 36];
  u32 sys_flags;
  u32 smio_mask_vddc;
  u32 smio_mask_vddc_phase;
  u32 smio_mask_vddci;
  u32 smio_mask_mvdd;
  u32 vddc_count;
  u32 vddci_count;
  u32 mvdd_count;
  ci_smc_voltage_level vddc_table[CI_MAX_VDDC_LEVELS];
  ci_smc_voltage_level vddci_table[CI_MAX_VDDCI_LEVELS];
  ci_smc_voltage_level mvdd_table[CI_MAX_MVDD_LEVELS];
  u8 sclk_level_count;
  u8 mclk_level_count;
  u8 pcie_level_count;
  u8 uvd_level_count;
  u8 vce_level_count;
  u8 acp_level_count;
  u8 samu_level_count;
  u8 padding;
  u32 vr_config;
  u8 reserved[16];
  ci_smc_graphics_level sclk_level[CI_MAX_GRAPHICS_LEVELS];
  ci_smc_memory_level mclk_acpi_level;
  ci_smc_memory_level mclk_level[CI_MAX_MEMORY_LEVELS];
  ci_smc_link_level pcie_level[CI_MAX_LINK_LEVELS];
  ci_smc_acpi_level sclk_acpi_level;
  ci_smc_uvd_level uvd_level[CI_MAX_UVD_LEVELS];
  ci_smc_ext_clock_level vce_level[CI_MAX_VCE_LEVELS];
  ci_smc_ext_clock_level acp_level[CI_MAX_ACP_LEVELS];
  ci_smc_ext_clock_level samu_level[CI_MAX_SAMU_LEVELS];
  ci_smc_ulv_level ulv_level;
  u8 reserved2[4];
  u32 sclk_step_size;
  u32 Smio[CI_MAX_SMIO_ENTRIES];
  u8 uvd_boot_level;
  u8 vce_boot_level;
  u8 acp_boot_level;
  u8 samu_boot_level;
  u8 sclk_settings[4];
  u8 sclk_boot_level;
  u8 sclk_settings2[5];
  u16 temp_limit_high;
  u16 temp_limit_low;
  u8 mclk_boot_level;
  u8 mclk_settings[3];
  u16 mclk_setting_words[3];
  u8 pcie_boot_level;
  u8 pcie_setting;
  u8 padding2[2];
  u8 svi2_enable;
  u8 vr_hot_gpio;
  u8 AcDcGpio;
  u8 therm_gpio;
  u16 ppm_pkg_power_limit;
  u16 ppm_temp_limit;
  u16 default_tdp;
  u16 target_tdp;
  u8 padding3[4];
  u16 bapm_coeff_a[CI_BAPM_COEFFICIENTS];
  u16 bapm_coeff_b[CI_BAPM_COEFFICIENTS];
  u8 dte_ambient_temp_base;
  u8 dte_tj_offset;
  u8 gpu_tj_max;
  u8 gpu_tj_hyst;
  u16 boot_vddc;
  u16 boot_vddci;
  u16 boot_mvdd;
  u8 padding4[2];
  u32 bapm_temp_gradient;
  u32 low_sclk_int_threshold;
};
static_assert(sizeof(ci_smc_dpm_table) == 2024);
static_assert(offsetof(ci_smc_dpm_table, sys_flags) == 108);
static_assert(offsetof(ci_smc_dpm_table, vddc_table) == 140);
static_assert(offsetof(ci_smc_dpm_table, vddci_table) == 204);
static_assert(offsetof(ci_smc_dpm_table, mvdd_table) == 236);
static_assert(offsetof(ci_smc_dpm_table, sclk_level_count) == 268);
static_assert(offsetof(ci_smc_dpm_table, vr_config) == 276);
static_assert(offsetof(ci_smc_dpm_table, sclk_level) == 296);
static_assert(offsetof(ci_smc_dpm_table, mclk_acpi_level) == 744);
static_assert(offsetof(ci_smc_dpm_table, mclk_level) == 816);
static_assert(offsetof(ci_smc_dpm_table, pcie_level) == 1248);
static_assert(offsetof(ci_smc_dpm_table, sclk_acpi_level) == 1376);
static_assert(offsetof(ci_smc_dpm_table, uvd_level) == 1428);
static_assert(offsetof(ci_smc_dpm_table, vce_level) == 1556);
static_assert(offsetof(ci_smc_dpm_table, acp_level) == 1620);
static_assert(offsetof(ci_smc_dpm_table, samu_level) == 1684);
static_assert(offsetof(ci_smc_dpm_table, ulv_level) == 1748);
static_assert(offsetof(ci_smc_dpm_table, sclk_step_size) == 1764);
static_assert(offsetof(ci_smc_dpm_table, Smio) == 1768);
static_assert(offsetof(ci_smc_dpm_table, uvd_boot_level) == 1896);
static_assert(offsetof(ci_smc_dpm_table, sclk_boot_level) == 1904);
static_assert(offsetof(ci_smc_dpm_table, temp_limit_high) == 1910);
static_assert(offsetof(ci_smc_dpm_table, mclk_boot_level) == 1914);
static_assert(offsetof(ci_smc_dpm_table, mclk_setting_words) == 1918);
static_assert(offsetof(ci_smc_dpm_table, pcie_boot_level) == 1924);
static_assert(offsetof(ci_smc_dpm_table, svi2_enable) == 1928);
static_assert(offsetof(ci_smc_dpm_table, ppm_pkg_power_limit) == 1932);
static_assert(offsetof(ci_smc_dpm_table, bapm_coeff_a) == 1944);
static_assert(offsetof(ci_smc_dpm_table, bapm_coeff_b) == 1974);
static_assert(offsetof(ci_smc_dpm_table, dte_ambient_temp_base) == 2004);
static_assert(offsetof(ci_smc_dpm_table, boot_vddc) == 2008);
static_assert(offsetof(ci_smc_dpm_table, bapm_temp_gradient) == 2016);
static_assert(offsetof(ci_smc_dpm_table, low_sclk_int_threshold) == 2020);

inline constexpr u32 CI_DPM_TABLE_UPLOAD_START = offsetof(ci_smc_dpm_table, sys_flags);

// The power-tune fuse table, at the address of firmware-header word 0x4C.
struct ci_smc_pm_fuses {
  u8 bapm_vddc_vid_hi[CI_BAPM_VID_ENTRIES];
  u8 bapm_vddc_vid_lo[CI_BAPM_VID_ENTRIES];
  u8 VddcVid[CI_BAPM_VID_ENTRIES];
  u8 SviLoadLineEn;
  u8 svi_load_line_vddc;
  u8 svi_load_line_trim;
  u8 svi_load_line_offset;
  u16 tdc_vddc_pkg_limit;
  u8 tdc_vddc_throttle_release_pct;
  u8 tdc_mawt;
  u8 TdcWaterfallCtl;
  u8 LPMLTemperatureMin;
  u8 LPMLTemperatureMax;
  u8 reserved;
  u8 bapm_vddc_vid_hi2[CI_BAPM_VID_ENTRIES];
  u8 reserved2[4];
  u16 fan_pwm_delta;
  u8 reserved3[18];
  u8 lpml_max_vid;
  u8 lpml_min_vid;
  u8 reserved4[2];
  u16 bapm_vddc_base_leakage_hi;
  u16 bapm_vddc_base_leakage_lo;
};
static_assert(sizeof(ci_smc_pm_fuses) == 76);
static_assert(offsetof(ci_smc_pm_fuses, tdc_vddc_pkg_limit) == 28);
static_assert(offsetof(ci_smc_pm_fuses, TdcWaterfallCtl) == 32);
static_assert(offsetof(ci_smc_pm_fuses, bapm_vddc_vid_hi2) == 36);
static_assert(offsetof(ci_smc_pm_fuses, fan_pwm_delta) == 48);
static_assert(offsetof(ci_smc_pm_fuses, lpml_max_vid) == 68);
static_assert(offsetof(ci_smc_pm_fuses, bapm_vddc_base_leakage_hi) == 72);

// The MC register table: address pairs of the registers in use and one
// data set per memory level.
struct ci_smc_mc_register_address {
  u16 s0;   // low-power shadow address
  u16 s1;   // register address
};
struct ci_smc_mc_register_set {
  u32 value[CI_MAX_MC_REGISTERS];
};
struct ci_smc_mc_registers {
  u8 last;   // addresses in use
  u8 reserved[3];
  ci_smc_mc_register_address address[CI_MAX_MC_REGISTERS];
  ci_smc_mc_register_set data[CI_MAX_MEMORY_LEVELS];
};
static_assert(sizeof(ci_smc_mc_registers) == 452);
static_assert(offsetof(ci_smc_mc_registers, data) == 68);

// The memory-arbiter timing table: per SCLK level a row of six MCLK
// entries, whatever the MCLK level count.
struct ci_smc_arb_entry {
  u32 mc_arb_dram_timing;
  u32 mc_arb_dram_timing2;
  u8 mc_arb_burst_time;
  u8 padding[3];
};
struct ci_smc_arb_table {
  ci_smc_arb_entry entries[CI_MAX_ARB_SCLK_LEVELS][CI_MAX_MEMORY_LEVELS];
};
static_assert(sizeof(ci_smc_arb_entry) == 12);
static_assert(sizeof(ci_smc_arb_table) == 576);

// The fan table (the same layout serves Vuzera).
struct smc_fan_table {
  u16 fdo_mode;
  u16 temp_min;
  u16 temp_med;
  u16 temp_max;
  u16 slope1;
  u16 slope2;
  u16 fdo_min;
  u16 hys_up;
  u16 hys_down;
  u16 hys_slope;
  u16 temp_resp_lim;
  u8 padding[6];
  u32 refresh_period;
  u16 fdo_max;
  u8 temp_src;
  u8 padding2;
};
static_assert(sizeof(smc_fan_table) == 36);
static_assert(offsetof(smc_fan_table, refresh_period) == 28);
static_assert(offsetof(smc_fan_table, fdo_max) == 32);

// Power-tune defaults of a board, by PCI device id (host order).
struct ci_power_tune_defaults {
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 dte_ambient_temp_base;
  u8 reserved[6];
  u32 bapm_temp_gradient;
  u16 bapmti_r[CI_BAPM_COEFFICIENTS];
  u16 bapmti_rc[CI_BAPM_COEFFICIENTS];
};
static_assert(offsetof(ci_power_tune_defaults, bapm_temp_gradient) == 12);
static_assert(offsetof(ci_power_tune_defaults, bapmti_r) == 16);
static_assert(offsetof(ci_power_tune_defaults, bapmti_rc) == 46);

const ci_power_tune_defaults* ci_power_tune_defaults_for(u16 pci_device);

// The driver's MC register table, read from the video BIOS.
struct ci_mc_reg_entry {
  u32 mclk_max;   // 10 kHz
  u32 mc_data[CI_MAX_MC_REGISTERS];
};
struct ci_mc_reg_table {
  u8 last;          // registers
  u8 num_entries;
  u16 validflag;    // bit k: register k changes between two consecutive entries
  ci_mc_reg_entry mc_reg_table_entry[CI_MAX_MC_ENTRIES];
  ci_smc_mc_register_address mc_reg_address[CI_MAX_MC_REGISTERS];
};

// Rules of the level builders that depend on the clock alone.
// The deep-sleep divider id of an engine clock (with deep sleep on); a
// clock below the stutter minimum is printed and gets 0.
u8 ci_get_sleep_divider_id_from_clock(u32 sclk);
// The strobe frequency ratio of a memory clock.
u8 ci_get_mclk_frequency_ratio(u32 mclk, bool gddr5);

}  // namespace orv::pk
