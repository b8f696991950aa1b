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

bool dc_link_backlight_enable_aux(dc_link*, bool) { return false; }

gpio* get_hpd_gpio(dc_bios* dcb, graphics_object_id link_id, gpio_service* gpio_service) {
  if (!dcb || !dcb->funcs || !dcb->funcs->get_hpd_info || !dcb->funcs->get_gpio_pin_info || !gpio_service)
    return nullptr;
  bios_hpd_info hpd_info{};
  if (dcb->funcs->get_hpd_info(dcb, link_id, &hpd_info) != BP_RESULT_OK) return nullptr;
  bios_gpio_pin_info pin_info{};
  if (dcb->funcs->get_gpio_pin_info(dcb, hpd_info.hpd_int_gpio_uid, &pin_info) != BP_RESULT_OK) return nullptr;
  return dal_gpio_create_irq(gpio_service, pin_info.offset, pin_info.mask);
}

}  // namespace orv
