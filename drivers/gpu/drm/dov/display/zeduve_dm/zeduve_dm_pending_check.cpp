// Stand-ins until their block lands: the MST bandwidth glue, as the atomic
// check calls it.  Each does the least harmless thing: no MST stream asks
// for DSC.
// They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_check.h"

namespace orv {


[[gnu::weak]] bool dm_compute_mst_dsc_for_state(drm_atomic_state*, dc_state*, dm_dsc_fairness_vars*) { return true; }

}  // namespace orv
