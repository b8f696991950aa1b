// Calls of the display manager's DisplayPort glue and panel settings into
// link work that is not in the tree yet: the eDP AUX backlight in nits.
// Their stand-ins are in zeduve_dm_pending_mst.cpp.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_link;

// Sets the panel's backlight in millinits over AUX (HDR control when
// is_hdr), fading over transition_time_in_ms; true when written.
bool dc_link_set_backlight_level_nits(dc_link* link, bool is_hdr, u32 backlight_millinits, u32 transition_time_in_ms);
// Reads the average and peak backlight in millinits; true when read.
bool dc_link_get_backlight_level_nits(dc_link* link, u32* backlight_millinits_avg, u32* backlight_millinits_peak);

}  // namespace orv
