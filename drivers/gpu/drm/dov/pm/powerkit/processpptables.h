// The version-0 VezerIvir table (the video BIOS's power table of the older
// chips and of the APUs): its parser, which turns the table into
// capabilities, thermal and fan settings, limits and dependency tables of
// the hardware manager, and the entry functions that hand each power state
// to the back end.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

extern const pp_table_funcs pptable_v0_funcs;

// The back end's reader of one clock-info entry of a power state's level.
using pp_clock_info_callback = int (*)(pp_hwmgr* hwmgr, pp_hw_power_state* hw_ps, unsigned int index,
                                       const void* clock_info);

int pp_tables_initialize(pp_hwmgr* hwmgr);
int pp_tables_uninitialize(pp_hwmgr* hwmgr);
int pp_tables_get_vce_state_count(pp_hwmgr* hwmgr);
int pp_tables_get_vce_state_entry(pp_hwmgr* hwmgr, unsigned long index, pp_vce_state* vce_state,
                                  void** clock_info, u32* flag);
int pp_tables_get_num_of_entries(pp_hwmgr* hwmgr, unsigned long* num_of_entries);
int pp_tables_get_entry(pp_hwmgr* hwmgr, unsigned long entry_index, pp_power_state* ps,
                        pp_clock_info_callback func);
int pp_tables_get_response_times(pp_hwmgr* hwmgr, u32* vol_rep_time, u32* bb_rep_time);

// The table Daded uses in place of a video-BIOS one (481 bytes).
inline constexpr u32 PP_DADED_TABLE_SIZE = 481;
extern const u8 pp_daded_table[PP_DADED_TABLE_SIZE];

}  // namespace orv::pk
