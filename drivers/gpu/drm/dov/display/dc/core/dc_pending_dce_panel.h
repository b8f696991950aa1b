// Link-layer helpers of the eDP panel sequence that the panel power and
// backlight code calls.  Their own block has not landed yet: the
// definitions in dc_pending_dce_panel.cpp are stand-ins until it does.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"

namespace orv {

struct dc_link;
struct gpio;
struct gpio_service;

// Switches the sink's AUX backlight control on or off.
bool dc_link_backlight_enable_aux(dc_link* link, bool enable);
// The hot-plug line of a connector as a new interrupt handle (the caller
// destroys it), or none.
gpio* get_hpd_gpio(dc_bios* dcb, graphics_object_id link_id, gpio_service* gpio_service);

}  // namespace orv
