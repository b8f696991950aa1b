// Table steps that the CI and Vuzera SMU managers share in meaning: the fan
// table the firmware runs the fan from, and the driver's MC register table
// read from the video BIOS (CI form).  Each manager copies the results to
// SMC RAM through its own window; warnings go through the manager's own
// format (one "%s" for the message).
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv::pk {

// Builds the fan table for a firmware whose fan table sits at
// `fan_table_start`.  False when the firmware is not to run the fan: the
// capability is off, or the table cannot be built (then the microcode fan
// control capability is cleared and the driver keeps the fan).
bool smu7_build_fan_table(pp_hwmgr* hwmgr, u32 fan_table_start, smc_fan_table* t, const char* warn_fmt);

// The driver's MC register table from the video BIOS, with the low-power
// shadows, the special registers and the valid flags.  0, -12 or -22.
int smu7_init_ci_mc_reg_table(pp_hwmgr* hwmgr, ci_mc_reg_table* t, const char* warn_fmt);

}  // namespace orv::pk
