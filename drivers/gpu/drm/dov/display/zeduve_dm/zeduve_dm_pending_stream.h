// Calls of the display manager's stream construction into link work that
// is not in the tree yet; the stand-ins are in zeduve_dm_pending_stream.cpp
// and give way to the link code's definitions when it lands.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct dc_link_settings;

// The payload bandwidth of the link at the settings, in kbps.
u32 dc_link_bandwidth_kbps(const dc_link* link, const dc_link_settings* link_setting);

}  // namespace orv
