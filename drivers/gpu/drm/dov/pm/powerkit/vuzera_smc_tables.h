// The tables the Vuzera SMC firmware (Ruzor) runs its power management
// from, byte for byte as they sit in SMC RAM: its own generation of the
// DPM table (48-byte graphics levels, four memory levels), the ULV settings
// block, the power-tune fuse table, the MC register table and the
// memory-arbiter table, with the power-tune defaults chosen by PCI device id.
// Records laid out as CI's are CI's.  Every multi-byte field is kept
// big-endian unless marked as host order; voltages x4 are 0.25 mV units,
// clocks 10 kHz units.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "include/kernel/types.h"

namespace orv::pk {

inline constexpr u32 VUZERA_MAX_GRAPHICS_LEVELS = 8;
inline constexpr u32 VUZERA_MAX_MEMORY_LEVELS = 4;
inline constexpr u32 VUZERA_MAX_LINK_LEVELS = 8;
inline constexpr u32 VUZERA_MAX_VDDC_LEVELS = 8;
inline constexpr u32 VUZERA_MAX_VDDCI_LEVELS = 4;
inline constexpr u32 VUZERA_MAX_MVDD_LEVELS = 4;
inline constexpr u32 VUZERA_MAX_MC_REGISTERS = 16;
inline constexpr u32 VUZERA_BAPM_COEFFICIENTS = 15;

struct vuzera_smc_graphics_level {
  u32 min_vddc;              // x4
  u32 min_vddc_phases;
  u32 sclk_frequency;
  u8 pcie_dpm_level;
  u8 deep_sleep_div_id;
  u16 activity_level;
  u32 cg_spll_func_cntl_3;
  u32 cg_spll_func_cntl_4;
  u32 spll_spread_spectrum;
  u32 spll_spread_spectrum2;
  u32 reserved0;
  u32 reserved1;
  u8 sclk_did;               // engine post divider
  u8 display_watermark;
  u8 enabled_for_activity;
  u8 enabled_for_throttle;
  u8 up_hyst;
  u8 down_hyst;
  u8 reserved2[2];
};
static_assert(sizeof(vuzera_smc_graphics_level) == 48);
static_assert(offsetof(vuzera_smc_graphics_level, pcie_dpm_level) == 12);
static_assert(offsetof(vuzera_smc_graphics_level, activity_level) == 14);
static_assert(offsetof(vuzera_smc_graphics_level, cg_spll_func_cntl_3) == 16);
static_assert(offsetof(vuzera_smc_graphics_level, spll_spread_spectrum) == 24);
static_assert(offsetof(vuzera_smc_graphics_level, sclk_did) == 40);
static_assert(offsetof(vuzera_smc_graphics_level, up_hyst) == 44);

struct vuzera_smc_link_level {
  u8 pcie_gen_speed;
  u8 pcie_lane_count;        // lane-count code
  u8 enabled_for_activity;   // 1
  u8 spc;                    // speed-change capability
  u32 down_threshold;        // 5
  u32 up_threshold;          // 30
  u32 reserved;
};
static_assert(sizeof(vuzera_smc_link_level) == 16);

// The DPM table; bytes 108 to the end are uploaded.
struct vuzera_smc_dpm_table {
  u8 controller_block[108];  // never uploaded
  u32 sys_flags;             // bit 0 automatic DC transition, bit 1 stepped VDDC, bit 2 GDDR5
  u32 smio_mask_vddc;
  u32 smio_mask_vddc_phase;
  u32 smio_mask_vddci;
  u32 smio_mask_mvdd;
  u32 vddc_count;
  u32 vddci_count;
  u32 mvdd_count;
  ci_smc_voltage_level vddc_table[VUZERA_MAX_VDDC_LEVELS];
  ci_smc_voltage_level vddci_table[VUZERA_MAX_VDDCI_LEVELS];
  ci_smc_voltage_level mvdd_table[VUZERA_MAX_MVDD_LEVELS];
  u8 sclk_level_count;
  u8 mclk_level_count;
  u8 pcie_level_count;
  u8 reserved0[5];
  u8 reserved1[16];
  vuzera_smc_graphics_level sclk_level[VUZERA_MAX_GRAPHICS_LEVELS];
  ci_smc_memory_level mclk_acpi_level;
  ci_smc_memory_level mclk_level[VUZERA_MAX_MEMORY_LEVELS];
  vuzera_smc_link_level pcie_level[VUZERA_MAX_LINK_LEVELS];
  ci_smc_acpi_level sclk_acpi_level;
  u32 sclk_step_size;        // 0x4000
  u8 reserved2[128];
  u8 sclk_boot_level;
  u8 sclk_settings[5];       // 1 each
  u16 temp_limit_high;       // degrees Celsius x 256
  u16 temp_limit_low;
  u8 mclk_boot_level;
  u8 mclk_settings[3];       // 1 each
  u8 vddci_not_svi2;
  u8 reserved3;
  u16 mclk_setting_words[2];
  u8 pcie_boot_level;
  u8 pcie_setting;           // 1
  u8 reserved4[2];
  u8 svi2_config;            // bit 0 VDDC, bit 1 VDDCI, bit 2 MVDD on SVI2
  u8 reserved5[2];           // no regulator-hot or AC/DC pin
  u8 therm_gpio;             // 17
  u8 reserved6[12];
  u16 bapm_coeff_a[VUZERA_BAPM_COEFFICIENTS];
  u16 bapm_coeff_b[VUZERA_BAPM_COEFFICIENTS];
  u8 dte_ambient_temp_base;
  u8 dte_tj_offset;
  u8 gpu_tj_max;
  u8 gpu_tj_hyst;            // 8
  u16 boot_vddc;             // x4
  u16 boot_vddci;            // x4
  u16 boot_mvdd;             // x4
  u8 reserved7[2];
  u32 bapm_temp_gradient;
  u32 low_sclk_int_threshold;
  u8 reserved8[4];
  u16 ppm_pkg_power_limit;
  u16 ppm_temp_limit;
  u16 default_tdp;           // TDP x 256
  u16 target_tdp;
};
inline constexpr u32 VUZERA_DPM_TABLE_UPLOAD_START = 108;
static_assert(sizeof(vuzera_smc_dpm_table) == 1480);
static_assert(offsetof(vuzera_smc_dpm_table, sys_flags) == VUZERA_DPM_TABLE_UPLOAD_START);
static_assert(offsetof(vuzera_smc_dpm_table, vddc_count) == 128);
static_assert(offsetof(vuzera_smc_dpm_table, vddc_table) == 140);
static_assert(offsetof(vuzera_smc_dpm_table, vddci_table) == 204);
static_assert(offsetof(vuzera_smc_dpm_table, mvdd_table) == 236);
static_assert(offsetof(vuzera_smc_dpm_table, sclk_level_count) == 268);
static_assert(offsetof(vuzera_smc_dpm_table, sclk_level) == 292);
static_assert(offsetof(vuzera_smc_dpm_table, mclk_acpi_level) == 676);
static_assert(offsetof(vuzera_smc_dpm_table, mclk_level) == 748);
static_assert(offsetof(vuzera_smc_dpm_table, pcie_level) == 1036);
static_assert(offsetof(vuzera_smc_dpm_table, sclk_acpi_level) == 1164);
static_assert(offsetof(vuzera_smc_dpm_table, sclk_step_size) == 1216);
static_assert(offsetof(vuzera_smc_dpm_table, sclk_boot_level) == 1348);
static_assert(offsetof(vuzera_smc_dpm_table, temp_limit_high) == 1354);
static_assert(offsetof(vuzera_smc_dpm_table, mclk_boot_level) == 1358);
static_assert(offsetof(vuzera_smc_dpm_table, vddci_not_svi2) == 1362);
static_assert(offsetof(vuzera_smc_dpm_table, mclk_setting_words) == 1364);
static_assert(offsetof(vuzera_smc_dpm_table, pcie_boot_level) == 1368);
static_assert(offsetof(vuzera_smc_dpm_table, svi2_config) == 1372);
static_assert(offsetof(vuzera_smc_dpm_table, therm_gpio) == 1375);
static_assert(offsetof(vuzera_smc_dpm_table, bapm_coeff_a) == 1388);
static_assert(offsetof(vuzera_smc_dpm_table, bapm_coeff_b) == 1418);
static_assert(offsetof(vuzera_smc_dpm_table, dte_ambient_temp_base) == 1448);
static_assert(offsetof(vuzera_smc_dpm_table, boot_vddc) == 1452);
static_assert(offsetof(vuzera_smc_dpm_table, bapm_temp_gradient) == 1460);
static_assert(offsetof(vuzera_smc_dpm_table, low_sclk_int_threshold) == 1464);
static_assert(offsetof(vuzera_smc_dpm_table, ppm_pkg_power_limit) == 1472);
static_assert(offsetof(vuzera_smc_dpm_table, default_tdp) == 1476);

// Written on its own, at the ULV-settings address of the firmware header.
struct vuzera_smc_ulv_settings {
  u32 reserved0;
  u32 reserved1;
  u16 vddc_offset;
  u8 vddc_offset_vid;
  u8 vddc_phase;             // 1
  u8 reserved2[4];
};
static_assert(sizeof(vuzera_smc_ulv_settings) == 16);

struct vuzera_smc_pm_fuses {
  u8 bapm_vddc_vid_hi[8];
  u8 bapm_vddc_vid_lo[8];
  u8 vddc_vid[8];
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 svi_load_line_trim;     // 3
  u8 svi_load_line_offset;   // 0
  u16 tdc_vddc_pkg_limit;    // TDC x 256
  u8 tdc_vddc_throttle_release_pct;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 reserved0[27];
  u8 reserved1[8];           // cleared on every build
  u8 reserved2[12];
  u16 bapm_vddc_base_leakage_hi;
  u16 bapm_vddc_base_leakage_lo;
};
static_assert(sizeof(vuzera_smc_pm_fuses) == 84);
static_assert(offsetof(vuzera_smc_pm_fuses, svi_load_line_en) == 24);
static_assert(offsetof(vuzera_smc_pm_fuses, tdc_vddc_pkg_limit) == 28);
static_assert(offsetof(vuzera_smc_pm_fuses, tdc_waterfall_ctl) == 32);
static_assert(offsetof(vuzera_smc_pm_fuses, reserved1) == 60);
static_assert(offsetof(vuzera_smc_pm_fuses, bapm_vddc_base_leakage_hi) == 80);

struct vuzera_smc_mc_registers {
  u8 last;                   // addresses in use
  u8 reserved[3];
  ci_smc_mc_register_address address[VUZERA_MAX_MC_REGISTERS];
  u32 data[VUZERA_MAX_MEMORY_LEVELS][VUZERA_MAX_MC_REGISTERS];
};
static_assert(sizeof(vuzera_smc_mc_registers) == 324);
static_assert(offsetof(vuzera_smc_mc_registers, data) == 68);

// Rows of SCLK levels, four MCLK entries a row.
struct vuzera_smc_arb_table {
  ci_smc_arb_entry entries[8][VUZERA_MAX_MEMORY_LEVELS];
};
static_assert(sizeof(vuzera_smc_arb_table) == 384);

using vuzera_power_tune_defaults = ci_power_tune_defaults;

// The power-tune defaults for a PCI device id; an id outside the known sets
// gets the default set and the "Unknown V.I. Device ID." warning.
const vuzera_power_tune_defaults* vuzera_power_tune_defaults_for(u16 pci_device);

}  // namespace orv::pk
