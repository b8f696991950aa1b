// The Zeda20 VezerIvir table (format revision 11 and later, embedded SMC
// table version 3): the parsed record with the OD8 capabilities and limits
// and the power-saving clock limits, and the private copy of the embedded
// SMC VezerIvir table patched with the board data of the video BIOS's SMC
// DPM information.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

inline constexpr u32 ZEDA20_PPCLOCK_MAX = 11;          // power-saving clocks kept
inline constexpr u32 ZEDA20_OD8_FEATURE_MAX = 10;      // OD8 capability bytes kept
inline constexpr u32 ZEDA20_OD8_SETTING_MAX = 14;      // OD8 settings kept
inline constexpr u32 ZEDA20_SMC_PPTABLE_SIZE = 1256;   // the embedded SMC table
inline constexpr u32 ZEDA20_SMC_PPTABLE_OFFSET = 0x1da;
inline constexpr u32 ZEDA20_SMC_PPTABLE_VERSION = 3;
// Fields of the SMC table the parser reads or sets.
inline constexpr u32 ZEDA20_SMC_FAN_MAXIMUM_RPM = 640, ZEDA20_SMC_FAN_TARGET_TEMPERATURE = 642;
inline constexpr u16 ZEDA20_FAN_TARGET_TEMPERATURE = 105;

struct zeda20_pptable_info {
  u8 thermal_controller_type;
  u16 power_limits[5];
  u16 software_shutdown_temp;   // degrees Celsius
  u32* power_save_max_clocks;   // by clock id, as many as the table gives (at most 11)
  u32* power_save_min_clocks;
  u8* od_feature_capabilities;  // at most 10
  u32* od_max_settings;         // at most 14
  u32* od_min_settings;
  u8* smc_table_image;          // ZEDA20_SMC_PPTABLE_SIZE bytes
};

extern const pp_table_funcs zeda20_pptable_funcs;

int zeda20_pp_tables_initialize(pp_hwmgr* hwmgr);
int zeda20_pp_tables_release(pp_hwmgr* hwmgr);

}  // namespace orv::pk
