// Stand-ins until their block lands: panel self-refresh, which the vblank
// control work switches around vblank interrupts.  Nothing changes the
// panel yet, so each reports that the flag was not set.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending.h"

namespace orv {


}  // namespace orv
