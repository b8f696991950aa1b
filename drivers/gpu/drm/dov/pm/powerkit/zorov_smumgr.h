// The SMU manager of the ZedaM chip.  It serves the SMU 7 back end as the
// Deduzuv manager does and shares its sequences; what differs is the
// record (60-byte graphics and 32-byte memory levels, no MC register copy),
// the offsets of the DPM-table fields, the five-word memory-arbiter entries,
// the memory PLL of the memory levels, and a firmware that never gets a fan
// table.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smc_tables.h"

namespace orv::pk {

struct zorov_smumgr {
  smu7_smumgr smu7_data;
  u8 protected_mode;
  zorov_dpm_table smc_state_table;
  deduzuv10_ulv_level ulv_setting;   // not used
  deduzuv10_pm_fuses power_tune_table;
  deduzuv10_sclk_range_freq range_sclk[8];
  const deduzuv10_power_tune_defaults* power_tune_defaults;
  u32 bif_sclk_table[8];
};

inline zorov_smumgr* zorov_priv(pp_hwmgr* h) { return static_cast<zorov_smumgr*>(h->smu_backend); }

// The manager (zorov_smumgr.cpp).
int zorov_smu_init(pp_hwmgr* hwmgr);
int zorov_start_smu(pp_hwmgr* hwmgr);
int zorov_update_smc_table(pp_hwmgr* hwmgr, u32 type);
int zorov_update_sclk_threshold(pp_hwmgr* hwmgr);
int zorov_program_memory_timing_parameters(pp_hwmgr* hwmgr);
int zorov_thermal_setup_fan_table(pp_hwmgr* hwmgr);
int zorov_thermal_avfs_enable(pp_hwmgr* hwmgr);
u32 zorov_get_offsetof(u32 type, u32 member);
// The firmware header, the limits and the two status bits are the Deduzuv
// manager's: its functions fill those slots.

// The level builders and pieces of the table build (zorov_smumgr_tables.cpp).
int zorov_calculate_mclk_params(pp_hwmgr* hwmgr, u32 clock, zorov_memory_level* level);
int zorov_populate_all_memory_levels(pp_hwmgr* hwmgr);
int zorov_populate_all_graphic_levels(pp_hwmgr* hwmgr);
// The SCLK PLL setting of `clock` (host order) from the record's ranges.
int zorov_compute_sclk_setting(pp_hwmgr* hwmgr, u32 clock, deduzuv10_sclk_setting* setting);
// The deep-sleep divider of an engine clock against the display's minimum
// engine clock in self refresh (never below 25 MHz).
u8 zorov_get_sleep_divider_id_from_clock(u32 clock, u32 min_clock_in_sr);
// The VR configuration word from the back end's voltage-control choices.
u32 zorov_populate_vr_config(pp_hwmgr* hwmgr);
// The whole DPM table build and upload: the Deduzuv build on the ZedaM
// table (deduzuv10_smumgr_tables.cpp), with the ZedaM steps above.
int zorov_init_smc_table(pp_hwmgr* hwmgr);

extern const pp_smumgr_funcs zorov_smu_funcs;

}  // namespace orv::pk
