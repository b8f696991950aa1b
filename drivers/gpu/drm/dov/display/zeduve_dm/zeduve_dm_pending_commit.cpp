// Stand-ins until their blocks land: panel self-refresh and the panel
// backlight.  Each is a weak definition doing the least harmless thing: PSR
// is never set up (so disabling it has nothing to do) and a backlight level
// is kept as asked without programming the panel.
#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_commit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"

namespace orv {

[[gnu::weak]] bool zeduve_dm_psr_disable_all(zeduve_display_manager*) { return true; }
[[gnu::weak]] bool zeduve_dm_psr_disable(dc_stream_state*) { return true; }
[[gnu::weak]] bool zeduve_dm_link_setup_psr(dc_stream_state*) { return false; }

[[gnu::weak]] void zeduve_dm_backlight_set_level(zeduve_display_manager* dm, int bl_idx, u32 user_brightness) {
  if (bl_idx < 0 || bl_idx >= DM_MAX_EDPS) return;
  dm->brightness[bl_idx] = user_brightness;
  dm->actual_brightness[bl_idx] = user_brightness;
}

}  // namespace orv
