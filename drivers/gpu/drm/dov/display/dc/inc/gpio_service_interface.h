// The GPIO service: exclusive, typed access to the display engine's pins.
// One service per Display Core; links and the DDC service make DDC pairs
// and hot-plug pins from the register offsets the video BIOS reports, open
// them in a mode, read or drive them, configure their pads and close them.
// A pin is open for one user at a time.  No locking: every call runs under
// the display manager's DC lock and may sleep (pad configuration does).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_types.h"

namespace orv {

struct gpio_service;
struct gpio;
struct ddc;
struct hw_gpio_pin;

// Service.
gpio_service* dal_gpio_service_create(enum dce_version dce_version, u32 dce_environment, dc_context* ctx);
void dal_gpio_service_destroy(gpio_service** ptr);
gpio_result dal_gpio_service_lock(gpio_service* service, gpio_id id, u32 en);
gpio_result dal_gpio_service_unlock(gpio_service* service, gpio_id id, u32 en);
void dal_gpio_service_close(gpio_service* service, hw_gpio_pin** ptr);
gpio* dal_gpio_service_create_irq(gpio_service* service, u32 offset, u32 mask);
gpio* dal_gpio_service_create_generic_mux(gpio_service* service, u32 offset, u32 mask);
gpio_pin_info dal_gpio_get_generic_pin_info(gpio_service* service, gpio_id id, u32 en);

// Handles.
gpio* dal_gpio_create(gpio_service* service, gpio_id id, u32 en, u32 output_state);
void dal_gpio_destroy(gpio** ptr);
gpio_result dal_gpio_open(gpio* gpio, gpio_mode mode);
gpio_result dal_gpio_open_ex(gpio* gpio, gpio_mode mode);
gpio_result dal_gpio_get_value(const gpio* gpio, u32* value);
gpio_result dal_gpio_set_value(const gpio* gpio, u32 value);
gpio_mode dal_gpio_get_mode(const gpio* gpio);
gpio_result dal_gpio_lock_pin(gpio* gpio);
gpio_result dal_gpio_unlock_pin(gpio* gpio);
gpio_result dal_gpio_change_mode(gpio* gpio, gpio_mode mode);
gpio_result dal_gpio_set_config(gpio* gpio, const gpio_config_data* config_data);
gpio_result dal_gpio_get_pin_info(const gpio* gpio, gpio_pin_info* pin_info);
sync_source dal_gpio_get_sync_source(const gpio* gpio);
gpio_id dal_gpio_get_id(const gpio* gpio);
u32 dal_gpio_get_enum(const gpio* gpio);
u32 dal_gpio_get_output_state(const gpio* gpio);
hw_gpio_pin* dal_gpio_get_pin(const gpio* gpio);
void dal_gpio_close(gpio* gpio);

// Interrupt (hot-plug) pins and generic mux pins.
gpio* dal_gpio_create_irq(gpio_service* service, u32 offset, u32 mask);
void dal_gpio_destroy_irq(gpio** ptr);
u32 dal_irq_get_source(const gpio* irq);     // a dc_irq_source
u32 dal_irq_get_rx_source(const gpio* irq);  // a dc_irq_source
gpio_result dal_irq_setup_hpd_filter(gpio* irq, const gpio_hpd_config* config);
gpio* dal_gpio_create_generic_mux(gpio_service* service, u32 offset, u32 mask);
void dal_gpio_destroy_generic_mux(gpio** ptr);
gpio_result dal_mux_setup_config(gpio* mux, const gpio_generic_mux_config* config);

// DDC pairs.
ddc* dal_gpio_create_ddc(gpio_service* service, u32 offset, u32 mask, const gpio_ddc_hw_info* info);
void dal_gpio_destroy_ddc(ddc** ptr);
gpio_result dal_ddc_open(ddc* ddc, gpio_mode mode, gpio_ddc_config_type config_type);
gpio_result dal_ddc_change_mode(ddc* ddc, gpio_mode mode);
gpio_result dal_ddc_set_config(ddc* ddc, gpio_ddc_config_type config_type);
u32 dal_ddc_get_line(const ddc* ddc);
void dal_ddc_close(ddc* ddc);

}  // namespace orv
