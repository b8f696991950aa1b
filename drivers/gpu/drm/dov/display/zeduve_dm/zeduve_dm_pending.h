// Calls of the display manager into work that is not in the tree yet: the
// DMUB AUX configuration reply and the per-frame CRTC synchronisation.
// Their stand-ins are in dc/core/dc_pending_dm_start.cpp; each declaration
// moves to its owner's header when that work lands.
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


// Hot-plug handling and DMUB notifications.
void dmub_aux_setconfig_callback(zeduve_device* adev, dmub_notification* notify);

// Atomic check and commit.
void dm_enable_per_frame_crtc_master_sync(dc_state* context);

}  // namespace orv
