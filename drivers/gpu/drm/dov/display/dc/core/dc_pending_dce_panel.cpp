// Stand-ins until their block lands: the link layer's helpers that the
// panel power and backlight sequence calls.  Each does the least harmless
// thing: the AUX backlight switch writes nothing and reports failure, and
// the hot-plug line is looked up through the video BIOS and the GPIO
// service.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dce_panel.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "include/kernel/timer.h"

namespace orv {



}  // namespace orv
