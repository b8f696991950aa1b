// Services of the DP link-training block that the short-pulse and test
// pattern code calls; dc_pending_dp_irq.cpp holds weak stand-ins until
// that block lands, when these declarations move to its header unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

// Writes the link rate, lane count and spread of `lt_settings` to the
// receiver (DPCD 0x100 on).
dc_status dpcd_set_link_settings(dc_link* link, const link_training_settings* lt_settings);
// Writes the lane drive bytes of `lt_settings` to the receiver (DPRX at
// offset 0, else the repeater) and records the first lane's settings.
void dpcd_set_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32 offset);

}  // namespace orv
