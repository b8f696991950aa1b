// Calls of the commit tail into display-manager work that is not in the
// tree yet: panel self-refresh and the panel backlight.  Their stand-ins are weak definitions in
// zeduve_dm_pending_commit.cpp, replaced by the real ones when that work
// lands.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"

namespace orv {

struct zeduve_device;

// The plane information and scan-out address of a plane state: 0 or -22.
// The source, destination and clip rectangles of a plane state: 0 or -22.
// Whether the underscan of two connector states differs in effect.
// Panel self-refresh.
bool zeduve_dm_psr_disable_all(zeduve_display_manager* dm);
bool zeduve_dm_psr_disable(dc_stream_state* stream);
bool zeduve_dm_link_setup_psr(dc_stream_state* stream);

// Sets an eDP panel's backlight to a user level.
void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness);

}  // namespace orv
