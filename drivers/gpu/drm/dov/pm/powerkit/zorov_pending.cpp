// Stand-ins for routines of other units that are not built yet.
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"

namespace orv::pk {

// The Deduzuv level builders' voltage lookup; until it exists no memory
// level finds a voltage in a dependency table.
[[gnu::weak]] int deduzuv10_get_voltage_for_clock(pp_hwmgr*, const phm_ppt_v1_clock_voltage_table*, u32, u32* voltage,
                                                  u32* mvdd) {
  *voltage = 0;
  *mvdd = 0;
  return -EINVAL;
}

}  // namespace orv::pk
