// DCN 3.1 panel control: the eDP panel's backlight PWM and power-sequencer
// state belong to the display microcontroller firmware; every operation is
// one panel-control command through the context's DMUB service, answered
// in the same command buffer.  The object is the plain `panel_cntl` record
// (no register records); its stored backlight registers hold what the
// firmware last reported and are sent back at hardware init.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"

namespace orv {

// Sets the table, context and instance of an object the pool allocated
// zeroed (so the stored registers start at 0).
void dcn31_panel_cntl_construct(panel_cntl* panel_cntl, const panel_cntl_init_data* init_data);

void dcn31_panel_cntl_destroy(panel_cntl** panel_cntl);
u32 dcn31_panel_cntl_hw_init(panel_cntl* panel_cntl);
bool dcn31_is_backlight_on(panel_cntl* panel_cntl);
bool dcn31_is_panel_powered(panel_cntl* panel_cntl);
void dcn31_store_backlight_level(panel_cntl* panel_cntl);
u32 dcn31_get_current_backlight(panel_cntl* panel_cntl);

}  // namespace orv
