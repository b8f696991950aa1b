// Services of neighbouring link blocks that detection and the receiver
// capability code call: stand-ins until their blocks land (bodies in
// core/dc_pending_dc_detect.cpp).  Each keeps the signature its block will
// have, so the declarations move to that block's header unchanged.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"

namespace orv {

struct gpio;
struct gpio_service;

// Writes the source's vendor data to the receiver (DPCD 0x300 on).
void dpcd_set_source_specific_data(dc_link* link);
// Sets the eDP panel's default brightness over AUX; the second only for an
// OLED sink.
bool dp_set_default_brightness_aux(dc_link* link);
bool dc_link_set_default_brightness_aux(dc_link* link);
// Fill `verified_link_cap`: by training from `known_limit_link_setting`
// (up to `attempts` times), or for an MST branch without training.
bool dp_verify_link_cap_with_retries(dc_link* link, const dc_link_settings* known_limit_link_setting,
                                     int attempts);
bool dp_verify_mst_link_cap(dc_link* link);
// A new hot-plug pin object for the connector, or none.
gpio* get_hpd_gpio(dc_bios* dcb, graphics_object_id link_id, gpio_service* gpio_service);

}  // namespace orv
