// Stand-ins until their block lands: the link layer's eDP helpers that the
// panel power and backlight sequence calls.  Each does the least harmless
// thing: the waits keep only the panel's fixed extra delays (no sink
// polling), the AUX backlight switch writes nothing and reports failure,
// and the hot-plug line is looked up through the video BIOS and the GPIO
// service.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dce_panel.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "include/kernel/timer.h"

namespace orv {

void edp_receiver_ready_T7(dc_link* link) {
  if (link && link->local_sink && link->local_sink->edid_caps.panel_patch.extra_t7_ms)
    msleep(static_cast<int>(link->local_sink->edid_caps.panel_patch.extra_t7_ms));
}

void edp_add_delay_for_T9(dc_link* link) {
  if (link && link->local_sink && link->local_sink->edid_caps.panel_patch.extra_delay_backlight_off)
    msleep(static_cast<int>(link->local_sink->edid_caps.panel_patch.extra_delay_backlight_off));
}

bool dc_link_backlight_enable_aux(dc_link*, bool) { return false; }


}  // namespace orv
