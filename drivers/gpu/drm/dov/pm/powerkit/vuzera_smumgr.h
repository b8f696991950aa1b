// The SMU manager of Ruzor (Vuzera): a VI-family manager on the common
// SMU 7 layer (mailbox, SMC RAM, table of contents) that uploads and starts
// its own SMC firmware, reads the firmware header, builds the Vuzera SMC
// tables (DPM, ULV, MC register, arbiter, fuse and fan tables) and serves
// the Vuzera offsets and limits.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smc_tables.h"

namespace orv::pk {

struct vuzera_smumgr {
  smu7_smumgr base;
  vuzera_smc_dpm_table smc_state_table;
  vuzera_smc_pm_fuses power_tune_table;
  vuzera_smc_ulv_settings ulv_setting;
  const vuzera_power_tune_defaults* power_tune_defaults;
  vuzera_smc_mc_registers mc_regs;
  ci_mc_reg_table mc_reg_table;
};

int vuzera_smu_init(pp_hwmgr* hwmgr);
int vuzera_start_smu(pp_hwmgr* hwmgr);
int vuzera_process_firmware_header(pp_hwmgr* hwmgr);
bool vuzera_is_dpm_running(pp_hwmgr* hwmgr);
u32 vuzera_get_offsetof(u32 type, u32 member);
// The table build (vuzera_smumgr_tables.cpp): the whole SMC table set at
// start-up, and the level and threshold rebuilds the back end runs after
// clock changes.
int vuzera_init_smc_table(pp_hwmgr* hwmgr);
int vuzera_populate_all_graphic_levels(pp_hwmgr* hwmgr);
int vuzera_populate_all_memory_levels(pp_hwmgr* hwmgr);
int vuzera_update_sclk_threshold(pp_hwmgr* hwmgr);
int vuzera_initialize_mc_reg_table(pp_hwmgr* hwmgr);
int vuzera_thermal_setup_fan_table(pp_hwmgr* hwmgr);
// The memory-arbiter table for every SCLK and MCLK level, uploaded.
int vuzera_program_memory_timing_parameters(pp_hwmgr* hwmgr);
u32 vuzera_get_mac_definition(u32 value);

// The PCIe DPM level a graphics level runs with, from the mask of enabled
// PCIe levels: level 0 the lowest enabled one, level 1 the one above it,
// levels 2 and up the top of the run of enabled levels from level 1.  An
// empty mask gives level 0 for every graphics level.
u8 vuzera_pcie_level_of_graphics_level(u32 pcie_mask, u32 graphics_level);

// Offered by name as "vuzera_smu".
extern const pp_smumgr_funcs vuzera_smu_funcs;

}  // namespace orv::pk
