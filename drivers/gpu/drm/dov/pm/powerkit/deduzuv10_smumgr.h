// The SMU manager of the Deduzuv10, Deduzuv11 and Deduzuv12 chips: firmware
// start (with the AVFS start-up configuration after a cold start), the
// firmware header, the fan table, single-field updates of the uploaded
// DPM table, the firmware's offsets and limits; the level builders
// (deduzuv10_smumgr_levels.cpp) and the DPM table build
// (deduzuv10_smumgr_tables.cpp).
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

namespace orv::pk {

struct smu7_hwmgr;

// The one built-in power-tune set (the VezerIvir table's data set id is not
// consulted).  The BAPM values are [iteration 0..4][source 0..2], host order.
struct deduzuv10_power_tune_defaults {
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u16 bapm_temperature_r[DEDUZUV10_BAPM_ENTRIES];
  u16 bapm_temperature_rc[DEDUZUV10_BAPM_ENTRIES];
};
extern const deduzuv10_power_tune_defaults deduzuv10_power_tune_defaults_set;

// The SCLK PLL ranges used when the video BIOS has no range table, in host
// order: {VCO setting, post divider, FCW PCC, FCW transition upper, lower}.
extern const deduzuv10_sclk_fcw_range deduzuv10_sclk_range_defaults[8];

struct deduzuv10_sclk_range_freq {
  u32 lower, upper;   // 10 kHz
};

struct deduzuv10_smumgr {
  smu7_smumgr smu7_data;
  u8 protected_mode;
  deduzuv10_dpm_table smc_state_table;
  deduzuv10_pm_fuses power_tune_table;
  deduzuv10_sclk_range_freq range_sclk[8];
  const deduzuv10_power_tune_defaults* power_tune_defaults;
  u32 bif_sclk_table[8];
  atomctrl_mc_reg_table mc_reg_table;
};

// Puts a boot-level byte at DPM table + offset into the SMC word that holds
// it; nothing when that word lies at or past the end of SMC RAM.
void deduzuv10_write_boot_level(pp_hwmgr* hwmgr, u32 dpm_table_start, u32 offset, u8 level);

int deduzuv10_smu_init(pp_hwmgr* hwmgr);
int deduzuv10_start_smu(pp_hwmgr* hwmgr);
// The two firmware start sequences of a cold SMC (shared with ZedaM): 0 or
// the failure of the image upload, -1 when the protected start does not pass.
int deduzuv10_start_smu_in_non_protection_mode(pp_hwmgr* hwmgr);
int deduzuv10_start_smu_in_protection_mode(pp_hwmgr* hwmgr);
int deduzuv10_avfs_event_mgr(pp_hwmgr* hwmgr);
int deduzuv10_process_firmware_header(pp_hwmgr* hwmgr);
int deduzuv10_update_sclk_threshold(pp_hwmgr* hwmgr);
int deduzuv10_program_memory_timing_parameters(pp_hwmgr* hwmgr);
int deduzuv10_thermal_setup_fan_table(pp_hwmgr* hwmgr);
int deduzuv10_thermal_avfs_enable(pp_hwmgr* hwmgr);
int deduzuv10_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int deduzuv10_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting);
int deduzuv10_initialize_mc_reg_table(pp_hwmgr* hwmgr);
bool deduzuv10_is_dpm_running(pp_hwmgr* hwmgr);
bool deduzuv10_is_hw_avfs_present(pp_hwmgr* hwmgr);
// The offsets the Deduzuv and ZedaM firmware answer: the shared soft
// registers, and of the DPM table the UVD and VCE boot levels and the low
// SCLK interrupt threshold at the given table offsets; 0 (with a warning)
// for another member.
u32 deduzuv10_get_offsetof_with(u32 type, u32 member, u32 uvd_boot_level, u32 vce_boot_level, u32 low_sclk_threshold);
u32 deduzuv10_get_offsetof(u32 type, u32 member);
u32 deduzuv10_get_mac_definition(u32 value);

// Level builders (deduzuv10_smumgr_levels.cpp).  The graphics and memory
// levels are filled from the back end's DPM tables into the record's DPM
// table copy and uploaded; 0 or a negative error, nothing uploaded then.
int deduzuv10_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int deduzuv10_populate_all_memory_levels(pp_hwmgr* hwmgr);
// The SCLK PLL setting of `clock` (host order): the video BIOS's answer, or
// computed from the record's range frequencies and the DPM table copy's
// SCLK FCW ranges.  0, or -22 when the computation has no usable reference
// clock or post divider.
int deduzuv10_compute_sclk_setting(pp_hwmgr* hwmgr, u32 clock, deduzuv10_sclk_setting* setting);
// The same with the range frequencies and FCW ranges named by the caller
// (8 of each), for a manager whose record is laid out otherwise.
int deduzuv10_compute_sclk_setting_with(pp_hwmgr* hwmgr, const deduzuv10_sclk_range_freq* ranges,
                                        const deduzuv10_sclk_fcw_range* fcw_ranges, u32 clock,
                                        deduzuv10_sclk_setting* setting);
// The SCLK setting's multi-byte fields from host to SMC order.
void deduzuv10_sclk_setting_to_smc(deduzuv10_sclk_setting* setting);
// The eight SCLK PLL ranges into `out` (SMC order) from the video BIOS, or
// the built-in ones with their engine-clock bounds into `range_sclk`.
void deduzuv10_populate_sclk_ranges(pp_hwmgr* hwmgr, deduzuv10_sclk_fcw_range* out,
                                    deduzuv10_sclk_range_freq* range_sclk);
// The PCIe levels of graphics levels 0, 1 and 2 on from the PCIe enable mask
// alone (a VezerIvir table without a PCIe table).
struct deduzuv10_pcie_picks {
  u32 lowest, mid, highest;
};
deduzuv10_pcie_picks deduzuv10_pcie_levels_from_mask(u32 mask);
// The minimum-voltage word (host order) and MVDD x4 of the first record of
// `dep` at or above `clock` (the last record, without the phases, above
// them all); -22 for an empty or missing table.
int deduzuv10_get_voltage_for_clock(const smu7_hwmgr* data, const phm_ppt_v1_clock_voltage_table* dep, u32 clock,
                                    u32* voltage, u32* mvdd);
// The MVDD of memory clock `mclk` in millivolts into `smio_pattern->voltage`
// (host order); -22 without MVDD control or when no record covers the clock.
int deduzuv10_populate_mvdd_value(const phm_ppt_v1_table_info* table, const smu7_hwmgr* data, u32 mclk,
                                  deduzuv10_smio_pattern* smio_pattern);

// The DPM table build (deduzuv10_smumgr_tables.cpp): fills the whole DPM
// table copy, uploads it and then the PM fuse table.
int deduzuv10_init_smc_table(pp_hwmgr* hwmgr);

extern const pp_smumgr_funcs deduzuv10_smu_funcs;

}  // namespace orv::pk
