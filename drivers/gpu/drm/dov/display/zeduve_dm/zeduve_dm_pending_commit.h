// Calls of the commit tail into display-manager work that is not in the
// tree yet: the panel backlight.  Its stand-in is a weak definition in
// zeduve_dm_pending_commit.cpp, replaced by the real one when that work
// lands.  The headers of the blocks it already calls come along.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_psr.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"

namespace orv {

struct zeduve_device;

// Sets an eDP panel's backlight to a user level.
void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness);

}  // namespace orv
