// The Duva SMU manager: SMC start with the AVFS calibration set-up, the
// firmware header, the DPM table build (duva_smumgr_tables.cpp) and the
// run-time updates of that table, the fan table and the arbiter timings.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/duva_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

namespace orv::pk {

struct duva_power_tune_defaults_t {
  u8 svi_load_line_en;
  u8 svi_load_line_vddc;
  u8 tdc_vddc_throttle_release_limit_perc;
  u8 tdc_mawt;
  u8 tdc_waterfall_ctl;
  u8 dte_ambient_temp_base;
};
extern const duva_power_tune_defaults_t duva_power_tune_defaults;

struct duva_smumgr {
  smu7_smumgr smu7_data;
  duva_smc_dpm_table smc_state_table;
  duva_smc_pm_fuses power_tune_table;
  const duva_power_tune_defaults_t* power_tune_defaults;
};

inline duva_smumgr* duva_priv(pp_hwmgr* h) { return static_cast<duva_smumgr*>(h->smu_backend); }

int duva_smu_init(pp_hwmgr* hwmgr);
int duva_start_smu(pp_hwmgr* hwmgr);
int duva_process_firmware_header(pp_hwmgr* hwmgr);
int duva_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int duva_update_sclk_threshold(pp_hwmgr* hwmgr);
int duva_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting);
int duva_thermal_setup_fan_table(pp_hwmgr* hwmgr);
int duva_thermal_avfs_enable(pp_hwmgr* hwmgr);
int duva_initialize_mc_reg_table(pp_hwmgr* hwmgr);
u32 duva_get_mac_definition(u32 value);
bool duva_is_dpm_running(pp_hwmgr* hwmgr);
bool duva_is_hw_avfs_present(pp_hwmgr* hwmgr);
int duva_program_memory_timing_table(pp_hwmgr* hwmgr);
// The get_offsetof slot: the table's offsets, with a message for a pair the
// firmware does not have.
u32 duva_smu_get_offsetof(u32 type, u32 member);

// DPM table construction (duva_smumgr_tables.cpp).
int duva_init_smc_table(pp_hwmgr* hwmgr);
int duva_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int duva_populate_all_memory_levels(pp_hwmgr* hwmgr);
int duva_get_dependency_volt_by_clk(pp_hwmgr* hwmgr, u32 count, const phm_ppt_v1_clock_voltage_record* entries,
                                    u32 clock, u32* voltage, u32* mvdd);
int duva_setup_dpm_led_config(pp_hwmgr* hwmgr);
void duva_get_i2c_line_codes(u8 line, u8* scl, u8* sda);

extern const pp_smumgr_funcs duva_smu_funcs;

}  // namespace orv::pk
