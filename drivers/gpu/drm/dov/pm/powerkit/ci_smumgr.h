// The SMU manager of the CI chips (Zuvadiv, Vururi): its own mailbox and
// SMC RAM window 0, the firmware upload straight into SMC RAM, the
// firmware header, the SMC start and stop, the fan table, the offsets and
// limits of the CI firmware, and the SMC DPM table build with its run-time
// patches.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

struct ci_smumgr {
  u32 soft_regs_start;
  u32 dpm_table_start;
  u32 mc_reg_table_start;
  u32 fan_table_start;
  u32 arb_table_start;
  ci_smc_dpm_table smc_state_table;
  ci_smc_pm_fuses power_tune_table;
  const ci_power_tune_defaults* power_tune_defaults;
  ci_smc_mc_registers mc_regs;
  ci_mc_reg_table mc_reg_table;
};

int ci_smu_init(pp_hwmgr* hwmgr);
int ci_smu_fini(pp_hwmgr* hwmgr);
int ci_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg);
int ci_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);

int ci_set_smc_sram_address(pp_hwmgr* hwmgr, u32 smc_addr, u32 limit);
int ci_copy_bytes_to_smc(pp_hwmgr* hwmgr, u32 smc_start_address, const u8* src, u32 byte_count, u32 limit);
int ci_read_smc_sram_dword(pp_hwmgr* hwmgr, u32 smc_addr, u32* value, u32 limit);

int ci_process_firmware_header(pp_hwmgr* hwmgr);
// The last step of the table build: start jump, clock on, reset released,
// then a wait for the firmware's running flag (its outcome not looked at).
int ci_start_smc(pp_hwmgr* hwmgr);
bool ci_is_dpm_running(pp_hwmgr* hwmgr);
int ci_stop_smc(pp_hwmgr* hwmgr);
int ci_thermal_setup_fan_table(pp_hwmgr* hwmgr);
// The driver's MC register table from the video BIOS, with the low-power
// shadows, the special registers and the valid flags.
int ci_initialize_mc_reg_table(pp_hwmgr* hwmgr);

u32 ci_get_offsetof(u32 type, u32 member);
u32 ci_get_mac_definition(u32 value);

// The DPM table build and its run-time patches (ci_smumgr_tables.cpp), from
// the SMU 7 back end's DPM and voltage tables and the version-0 tables.
int ci_init_smc_table(pp_hwmgr* hwmgr);
int ci_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int ci_populate_all_memory_levels(pp_hwmgr* hwmgr);
void ci_populate_smc_voltage_tables(pp_hwmgr* hwmgr, ci_smc_dpm_table* tab);
// The standard high- and low-side leakage voltages (x4) of a voltage, from
// the CAC leakage table; -22 without the SCLK/VDDC table (the voltage x4
// stays in both).
int ci_get_std_voltage_value_sidd(pp_hwmgr* hwmgr, u16 voltage, u16* hi, u16* lo);
void ci_populate_dpm_power_tune_fields(pp_hwmgr* hwmgr, ci_smc_dpm_table* tab);
int ci_populate_pm_fuses(pp_hwmgr* hwmgr);
int ci_program_memory_timing_parameters(pp_hwmgr* hwmgr);
int ci_convert_mc_reg_table_to_smc(pp_hwmgr* hwmgr, ci_smc_mc_registers* img);
int ci_update_sclk_threshold(pp_hwmgr* hwmgr);
int ci_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int ci_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting);

extern const pp_smumgr_funcs ci_smu_funcs;

}  // namespace orv::pk
