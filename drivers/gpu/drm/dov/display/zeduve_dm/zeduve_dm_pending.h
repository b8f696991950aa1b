// Calls of the display manager into work that is not in the tree yet: the
// per-frame CRTC synchronisation.  Its stand-in is in
// dc/core/dc_pending_dm_start.cpp; the declaration moves to its owner's
// header when that work lands.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_detect.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/workqueue.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_caps.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_mst.h"

namespace orv {

struct dc;
struct dc_link;
struct dc_state;
struct backlight_device;
struct dc_stream_state;

// Atomic check and commit.
void dm_enable_per_frame_crtc_master_sync(dc_state* context);

}  // namespace orv
