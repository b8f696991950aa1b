// Stand-in until its block lands: the panel backlight.  It is a weak
// definition doing the least harmless thing: a backlight level is kept as
// asked without programming the panel.
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_commit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"

namespace orv {


[[gnu::weak]] void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness) {
  if (bl_idx < 0 || bl_idx >= DM_MAX_EDPS) return;
  dm->brightness[bl_idx] = user_brightness;
  dm->actual_brightness[bl_idx] = user_brightness;
}

}  // namespace orv
