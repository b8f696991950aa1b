// The powerkit front end: the IP block that creates the hardware manager
// and forwards the device core's lifecycle to it, and the powerkit instance
// of the power-management operations table.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv {
struct zeduve_ip_funcs;
struct zeduve_ip_block_version;
struct zeduve_pm_funcs;
}  // namespace orv

namespace orv::pk {

extern const zeduve_ip_funcs pp_ip_funcs;
extern const zeduve_ip_block_version pp_smu_ip_block;
extern const zeduve_pm_funcs pp_dpm_funcs;

// The clock information get_current_clocks fills (10 kHz units).
struct pp_clock_info {
  u32 min_engine_clock, max_engine_clock;
  u32 min_memory_clock, max_memory_clock;
  u32 min_bus_bandwidth, max_bus_bandwidth;
  u32 max_engine_clock_in_sr, min_engine_clock_in_sr;
  u32 max_clocks_state;
};
static_assert(sizeof(pp_clock_info) == 36);

// The user-state type of a power state: 2 battery, 3 balanced,
// 4 performance, 10 the boot state, 0 none.
u32 pp_user_state_type(const pp_power_state* ps);

// Allows (allow true) or forbids the low memory pstate through the back
// end; the power interface calls it around wide video decodes.  0 when the
// handle or its back end has no such operation.
int pp_update_nbdpm_pstate(void* handle, bool allow, bool lock);

}  // namespace orv::pk
