// Services of neighbouring blocks that detection and the receiver
// capability code call: stand-ins until their blocks land (bodies in
// core/dc_pending_dc_detect.cpp).  Each keeps the signature its block will
// have, so the declarations move to that block's header unchanged.  The
// training and link-core headers come along for the callers that took
// their declarations from here.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

// Sets the eDP panel's default brightness over AUX; the second only for an
// OLED sink.
bool dp_set_default_brightness_aux(dc_link* link);
bool dc_link_set_default_brightness_aux(dc_link* link);

}  // namespace orv
