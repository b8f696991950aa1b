// Stand-ins for routines of the Deduzuv manager that are not built yet.
#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"

namespace orv::pk {

// The whole DPM table build; until it exists DPM bring-up stops here.
[[gnu::weak]] int deduzuv10_init_smc_table(pp_hwmgr*) { return -EINVAL; }

}  // namespace orv::pk
