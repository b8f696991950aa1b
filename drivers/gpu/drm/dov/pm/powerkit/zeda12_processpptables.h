// The Zeda12 VezerIvir table (format revision 9 and later): the parsed
// record with the overdrive and power-saving limits, and the private copy of
// the embedded SMC VezerIvir table that the back end uploads to the SMU,
// patched with the board data of the video BIOS's SMC DPM information.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

inline constexpr u32 ZEDA12_PPCLOCK_COUNT = 10;       // clock domains of the power-saving limits
inline constexpr u32 ZEDA12_ODSETTING_COUNT = 14;     // overdrive settings
inline constexpr u32 ZEDA12_SMC_PPTABLE_SIZE = 980;   // the embedded SMC table
inline constexpr u32 ZEDA12_SMC_PPTABLE_OFFSET = 0xec;
// Indices of the overdrive settings the parser reads.
inline constexpr u32 ZEDA12_OD_GFXCLK_MAX = 0, ZEDA12_OD_UCLK_MAX = 8, ZEDA12_OD_POWER_PERCENTAGE = 9;

struct zeda12_pptable_info {
  u8 thermal_controller_type;
  u16 power_limits[5];
  u16 software_shutdown_temp;   // degrees Celsius
  u32* power_save_max_clocks;   // ZEDA12_PPCLOCK_COUNT, by SMU clock id
  u32* power_save_min_clocks;
  void* unused;
  u32* od_max_settings;         // ZEDA12_ODSETTING_COUNT
  u32* od_min_settings;
  u8* smc_table_image;          // ZEDA12_SMC_PPTABLE_SIZE bytes
};

extern const pp_table_funcs zeda12_pptable_funcs;

int zeda12_pp_tables_initialize(pp_hwmgr* hwmgr);
int zeda12_pp_tables_release(pp_hwmgr* hwmgr);

}  // namespace orv::pk
