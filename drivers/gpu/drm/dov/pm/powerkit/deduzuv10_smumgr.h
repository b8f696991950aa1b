// The SMU manager of the Deduzuv10, Deduzuv11 and Deduzuv12 chips: firmware
// start (with the AVFS start-up configuration after a cold start), the
// firmware header, the fan table, single-field updates of the uploaded
// DPM table, the firmware's offsets and limits.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"

namespace orv::pk {

struct deduzuv10_power_tune_defaults;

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
u32 deduzuv10_get_offsetof(u32 type, u32 member);
u32 deduzuv10_get_mac_definition(u32 value);

// The instance; the level builders and the table build are not in it yet.
extern const pp_smumgr_funcs deduzuv10_smu_funcs;

}  // namespace orv::pk
