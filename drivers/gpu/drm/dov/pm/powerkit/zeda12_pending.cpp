// Stand-ins for routines of other units that are not built yet.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"

namespace orv::pk {

// The BACO flush workaround belongs to the BACO sequences; until it exists
// ASIC setup goes on without it.
[[gnu::weak]] int zeda20_baco_flush_workaround(pp_hwmgr*) { return 0; }

}  // namespace orv::pk
