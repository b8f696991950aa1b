// Per-frame CRTC master synchronisation of a state: the streams whose
// triggered CRTC reset is enabled follow one master stream every frame.
// Called with the display manager's Display Core lock held.
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"

namespace orv {

// The master and the reset events are those the commit tail chooses.
void dm_enable_per_frame_crtc_master_sync(dc_state* context) { dm_set_timing_sync_master(context); }

}  // namespace orv
