// Calls of the commit tail into display-manager work that is not in the
// tree yet: the plane attributes and scaling of a plane state, the
// underscan comparison of connector states, panel self-refresh and the
// panel backlight.  Their stand-ins are weak definitions in
// zeduve_dm_pending_commit.cpp, replaced by the real ones when that work
// lands.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/dc_update.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"

namespace orv {

struct zeduve_device;

// The plane information and scan-out address of a plane state: 0 or -22.
int fill_dc_plane_info_and_addr(zeduve_device* adev, const drm_plane_state* plane_state, u64 tiling_flags,
                                dc_plane_info* plane_info, dc_plane_address* address, bool tmz_surface,
                                bool force_disable_dcc);
// The source, destination and clip rectangles of a plane state: 0 or -22.
int dm_fill_scaling_info(const drm_plane_state* state, dc_scaling_info* scaling_info);
// Whether the underscan of two connector states differs in effect.
bool dm_scaling_state_differs(const dm_connector_state* dm_state, const dm_connector_state* old_dm_state);

// Panel self-refresh.
bool zeduve_dm_psr_disable_all(zeduve_display_manager* dm);
bool zeduve_dm_psr_disable(dc_stream_state* stream);
bool zeduve_dm_link_setup_psr(dc_stream_state* stream);

// Sets an eDP panel's backlight to a user level.
void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness);

}  // namespace orv
