// Stand-in until its block lands: the per-frame CRTC synchronisation of
// the commit.  It does the least harmless thing: no CRTC follows another.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/backlight.h"
#include "include/kernel/slab.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

// --- Atomic check and commit ---

void dm_enable_per_frame_crtc_master_sync(dc_state*) {}

}  // namespace orv
