// The tables the ZedaM SMC firmware runs its power management from, byte for
// byte as they sit in SMC RAM.  They follow the Deduzuv conventions (SMC
// byte order, 10 kHz clocks, x4 voltages, the minimum-voltage word) and
// reuse its records where the layout is the same: a ZedaM graphics level is
// 60 bytes and a memory level 32, so every DPM-table field from the link
// levels on lies 0x48 bytes later than Deduzuv's.  ZedaM writes no fan
// table; its PM fuse table is the first 84 bytes of `deduzuv10_pm_fuses`.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smc_tables.h"

namespace orv::pk {

// Firmware-header words of the AVFS records (the others are Deduzuv's).
inline constexpr u32 ZOROV_HEADER_AVFS_MEAN_SIGMA = 0x78;
inline constexpr u32 ZOROV_HEADER_AVFS_SCLK_OFFSETS = 0x7C;

struct zorov_graphics_level {
  deduzuv10_graphics_level level;   // bytes 0-55 as Deduzuv's
  u8 reserved[4];
};
static_assert(sizeof(zorov_graphics_level) == 60);

struct zorov_memory_level {
  u32 min_voltage;
  u32 min_mvdd;           // x4; millivolts in the memory ACPI level
  u32 mclk_frequency;     // the clock the memory PLL computation returns
  u8 stutter_enable;
  u8 enabled_for_throttle;
  u8 enabled_for_activity;
  u8 reserved0;
  u8 up_hyst;
  u8 down_hyst;
  u8 voltage_down_hyst;
  u8 reserved1;
  u16 activity_level;
  u8 display_watermark;
  u8 reserved2;
  u16 fcw_int;            // memory PLL
  u16 fcw_frac;
  u8 postdiv;
  u8 reserved3[3];
};
static_assert(sizeof(zorov_memory_level) == 32);
static_assert(offsetof(zorov_memory_level, activity_level) == 20);
static_assert(offsetof(zorov_memory_level, fcw_int) == 24);
static_assert(offsetof(zorov_memory_level, postdiv) == 28);

// Five register values per SCLK level i and MCLK level j.
struct zorov_arb_timing_entry {
  u32 mc_arb_dram_timing;    // MMIO 0x9DD
  u32 mc_arb_dram_timing2;   // MMIO 0x9DE
  u32 mc_arb_burst_time;     // MMIO 0xA02, the whole register
  u32 mc_reg_9ec;            // MMIO 0x9EC
  u32 mc_reg_9cd;            // MMIO 0x9CD
};
static_assert(sizeof(zorov_arb_timing_entry) == 20);

struct zorov_arb_timing_table {
  zorov_arb_timing_entry entries[8][4];
};
static_assert(sizeof(zorov_arb_timing_table) == 640);

// The DPM table; the manager uploads it from `system_flags` to the end.
struct zorov_dpm_table {
  u8 pid_controllers[3 * 36];   // never written or uploaded
  u32 system_flags;
  u32 vr_config;
  u32 smio_mask1;               // VDDCI GPIO
  u32 smio_mask2;               // MVDD GPIO
  deduzuv10_smio_pattern smio_table1[DEDUZUV10_MAX_SMIO_PATTERNS];   // VDDCI
  deduzuv10_smio_pattern smio_table2[DEDUZUV10_MAX_SMIO_PATTERNS];   // MVDD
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
  u8 acp_level_count;           // not written
  u8 samu_level_count;          // not written
  u8 thermal_out_gpio;
  u8 thermal_out_polarity;
  u8 thermal_out_mode;
  u8 reserved1;
  u8 vr_hot_level;
  u8 ldo_ref_sel;
  u8 reserved2[2];
  u8 reserved3[4];              // fan start and stop temperatures, not written
  u16 max_vddc;                 // x4
  u8 reserved4[6];
  zorov_graphics_level graphics_level[DEDUZUV10_MAX_GRAPHICS_LEVELS];
  zorov_memory_level memory_acpi_level;
  zorov_memory_level memory_level[DEDUZUV10_MAX_MEMORY_LEVELS];
  deduzuv10_link_level link_level[DEDUZUV10_MAX_LINK_LEVELS];
  deduzuv10_acpi_level acpi_level;
  deduzuv10_uvd_level uvd_level[DEDUZUV10_MAX_UVD_LEVELS];
  deduzuv10_ext_clock_level vce_level[DEDUZUV10_MAX_VCE_LEVELS];
  deduzuv10_ext_clock_level acp_level[DEDUZUV10_MAX_ACP_LEVELS];     // not written
  deduzuv10_ext_clock_level samu_level[DEDUZUV10_MAX_SAMU_LEVELS];   // not written
  deduzuv10_ulv_level ulv;
  deduzuv10_display_watermark display_watermark[4];                  // not written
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
  u16 temperature_limit_high;
  u16 temperature_limit_low;
  u8 memory_boot_level;
  u8 memory_voltage_change_enable;
  u16 boot_mvdd;
  u8 memory_interval;
  u8 memory_thermal_throttle_enable;
  u16 voltage_response_time;
  u16 phase_response_time;
  u8 pcie_boot_link_level;
  u8 pcie_gen_interval;
  u8 reserved5[3];
  u8 vr_hot_gpio;
  u8 ac_dc_gpio;
  u8 thermal_gpio;              // 17
  u8 reserved6[4];
  u16 default_tdp;
  u16 target_tdp;
  u8 reserved7[4];
  u16 bapm_temperature_r[DEDUZUV10_BAPM_ENTRIES];
  u16 bapm_temperature_rc[DEDUZUV10_BAPM_ENTRIES];
  u16 temperature_limit_edge;
  u16 temperature_limit_hotspot;
  u16 boot_vddc;
  u16 boot_vddci;
  u16 fan_gain_edge;
  u16 fan_gain_hotspot;
  u32 low_sclk_interrupt_threshold;
  u8 reserved8[5];
  u8 clock_stretcher_enables;
  u8 reserved9[2];
  u8 sclk_voltage_offsets[8];
  u8 reserved10[48];
  u32 current_sclk_pll_range;   // 0xFF
  deduzuv10_sclk_fcw_range sclk_fcw_range[8];
  deduzuv10_droop_coefficients avfs_droop[2];   // 0 clock stretcher on, 1 off
  deduzuv10_fuse_line avfs_fuse_line[2];        // 0 on, 1 off
};
inline constexpr u32 ZOROV_DPM_TABLE_UPLOAD_START = 0x6C;
inline constexpr u32 ZOROV_DPM_TABLE_SHIFT = 0x48;   // against Deduzuv, from the link levels on
static_assert(sizeof(zorov_dpm_table) == 0x7A4);
static_assert(sizeof(zorov_dpm_table) - ZOROV_DPM_TABLE_UPLOAD_START == 0x738);
static_assert(offsetof(zorov_dpm_table, system_flags) == ZOROV_DPM_TABLE_UPLOAD_START);
static_assert(offsetof(zorov_dpm_table, max_vddc) == offsetof(deduzuv10_dpm_table, max_vddc));
static_assert(offsetof(zorov_dpm_table, graphics_level) == 0xEC);
static_assert(offsetof(zorov_dpm_table, graphics_level[1]) == 0x128);
static_assert(offsetof(zorov_dpm_table, graphics_level[1].level.pcie_dpm_level) == 0x12C);
static_assert(offsetof(zorov_dpm_table, memory_acpi_level) == 0x2CC);
static_assert(offsetof(zorov_dpm_table, memory_level) == 0x2EC);
static_assert(offsetof(zorov_dpm_table, link_level) == 0x36C);
static_assert(offsetof(zorov_dpm_table, acpi_level) == 0x3EC);
static_assert(offsetof(zorov_dpm_table, uvd_level) == 0x41C);
static_assert(offsetof(zorov_dpm_table, vce_level) == 0x49C);
static_assert(offsetof(zorov_dpm_table, acp_level) == 0x4FC);
static_assert(offsetof(zorov_dpm_table, samu_level) == 0x55C);
static_assert(offsetof(zorov_dpm_table, ulv) == 0x5BC);
static_assert(offsetof(zorov_dpm_table, display_watermark) == 0x5CC);
static_assert(offsetof(zorov_dpm_table, sclk_step_size) == 0x5EC);
static_assert(offsetof(zorov_dpm_table, smio) == 0x5F0);
static_assert(offsetof(zorov_dpm_table, uvd_boot_level) == 0x670);
static_assert(offsetof(zorov_dpm_table, graphics_boot_level) == 0x674);
static_assert(offsetof(zorov_dpm_table, graphics_voltage_change_enable) == 0x675);
static_assert(offsetof(zorov_dpm_table, temperature_limit_high) == 0x67A);
static_assert(offsetof(zorov_dpm_table, memory_boot_level) == 0x67E);
static_assert(offsetof(zorov_dpm_table, boot_mvdd) == 0x680);
static_assert(offsetof(zorov_dpm_table, pcie_boot_link_level) == 0x688);
static_assert(offsetof(zorov_dpm_table, vr_hot_gpio) == 0x68D);
static_assert(offsetof(zorov_dpm_table, thermal_gpio) == 0x68F);
static_assert(offsetof(zorov_dpm_table, default_tdp) == 0x694);
static_assert(offsetof(zorov_dpm_table, bapm_temperature_r) == 0x69C);
static_assert(offsetof(zorov_dpm_table, bapm_temperature_rc) == 0x6BA);
static_assert(offsetof(zorov_dpm_table, temperature_limit_edge) == 0x6D8);
static_assert(offsetof(zorov_dpm_table, boot_vddc) == 0x6DC);
static_assert(offsetof(zorov_dpm_table, fan_gain_edge) == 0x6E0);
static_assert(offsetof(zorov_dpm_table, low_sclk_interrupt_threshold) == 0x6E4);
static_assert(offsetof(zorov_dpm_table, clock_stretcher_enables) == 0x6ED);
static_assert(offsetof(zorov_dpm_table, sclk_voltage_offsets) == 0x6F0);
static_assert(offsetof(zorov_dpm_table, current_sclk_pll_range) == 0x728);
static_assert(offsetof(zorov_dpm_table, sclk_fcw_range) == 0x72C);
static_assert(offsetof(zorov_dpm_table, avfs_droop) == 0x76C);
static_assert(offsetof(zorov_dpm_table, avfs_fuse_line) == 0x78C);
static_assert(offsetof(zorov_dpm_table, link_level) ==
              offsetof(deduzuv10_dpm_table, link_level) + ZOROV_DPM_TABLE_SHIFT);
static_assert(offsetof(zorov_dpm_table, avfs_fuse_line) ==
              offsetof(deduzuv10_dpm_table, avfs_fuse_line) + ZOROV_DPM_TABLE_SHIFT);

}  // namespace orv::pk
