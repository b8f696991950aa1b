// The SMU manager of Vivur ("vivur_smu"): it starts the SMC firmware (in
// protection mode or not), finds the SMC RAM tables through the firmware
// header, builds and uploads the SMC DPM table with its companions, and
// serves the SMU 7 back end with run-time updates of that table, the fan
// table, the MC register table and the memory-arbiter timings.  Mailbox,
// SMC RAM access and firmware loading are the SMU 7 common layer's.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smc_tables.h"

namespace orv::pk {

inline constexpr u32 VIVUR_MAX_MC_ENTRIES = 16;

// The driver's MC register table (host byte order).
struct vivur_mc_reg_entry {
  u32 mclk_max;   // 10 kHz
  u32 mc_data[VIVUR_MAX_MC_REGISTERS];
};
struct vivur_mc_reg_table {
  u8 last;          // registers in use
  u8 num_entries;   // memory-clock entries
  u16 validflag;    // bit k: register k differs between two consecutive entries
  vivur_mc_reg_entry mc_reg_table_entry[VIVUR_MAX_MC_ENTRIES];
  vivur_smc_mc_register_address mc_reg_address[VIVUR_MAX_MC_REGISTERS];   // s1 register, s0 its shadow
};

// The manager's record; the common SMU 7 part comes first, as the common
// layer reads it through the same pointer.
struct vivur_smumgr {
  smu7_smumgr smu7_data;
  vivur_smc_dpm_table smc_state_table;   // SMC byte order
  vivur_smc_pm_fuses power_tune_table;
  const vivur_pt_defaults* power_tune_defaults;
  vivur_smc_mc_registers mc_regs;
  vivur_mc_reg_table mc_reg_table;
};

inline vivur_smumgr* vivur_priv(pp_hwmgr* h) { return static_cast<vivur_smumgr*>(h->smu_backend); }

// The slots (results 0 or a negative errno unless said).
int vivur_smu_init(pp_hwmgr* hwmgr);
int vivur_start_smu(pp_hwmgr* hwmgr);
// 1 when one of the counted header reads failed.
int vivur_process_firmware_header(pp_hwmgr* hwmgr);
// type 0: UVD boot level, 1: VCE boot level; other types do nothing.
int vivur_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int vivur_update_sclk_threshold(pp_hwmgr* hwmgr);
int vivur_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting);
int vivur_thermal_setup_fan_table(pp_hwmgr* hwmgr);
int vivur_initialize_mc_reg_table(pp_hwmgr* hwmgr);
u32 vivur_get_mac_definition(u32 value);
bool vivur_is_dpm_running(pp_hwmgr* hwmgr);

// Shared with the table build.
int vivur_program_memory_timing_table(pp_hwmgr* hwmgr);
int vivur_fill_mc_register_sets(pp_hwmgr* hwmgr, vivur_smc_mc_registers* image);

// The DPM table build (vivur_smumgr_tables.cpp).
int vivur_init_smc_table(pp_hwmgr* hwmgr);
int vivur_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int vivur_populate_all_memory_levels(pp_hwmgr* hwmgr);
struct phm_ppt_v1_table_info;
struct phm_ppt_v1_clock_voltage_table;
struct smu7_hwmgr;
int vivur_get_dependency_volt_by_clk(const phm_ppt_v1_table_info* info, const smu7_hwmgr* data,
                                     const phm_ppt_v1_clock_voltage_table* dep, u32 clock,
                                     vivur_smc_voltage_level* voltage, u32* mvdd);

// The clock-stretcher constants of the build.
struct vivur_cks_range {
  u16 min_mhz, max_mhz;
  u8 ldo_refsel, use_for_low_freq;
};
struct vivur_cks_ddt_row {
  u16 low_mhz, high_mhz;
  u8 value0, value1;
};
extern const vivur_cks_range vivur_cks_range_table[2];
extern const u8 vivur_cks_amount_map[2][6];
extern const vivur_cks_ddt_row vivur_cks_ddt_table[2][4];

extern const pp_smumgr_funcs vivur_smu_funcs;

}  // namespace orv::pk
