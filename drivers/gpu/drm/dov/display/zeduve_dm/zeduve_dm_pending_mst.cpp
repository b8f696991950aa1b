// Stand-ins until their blocks land: the eDP AUX backlight of a link.  Each
// reports failure, so the display manager keeps the requested level and
// logs that the panel was not updated.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_pending_mst.h"

namespace orv {

[[gnu::weak]] bool dc_link_set_backlight_level_nits(dc_link*, bool, u32, u32) { return false; }
[[gnu::weak]] bool dc_link_get_backlight_level_nits(dc_link*, u32*, u32*) { return false; }

}  // namespace orv
