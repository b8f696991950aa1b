// The legacy display's connectors: one DRM connector per physical output
// that the video BIOS's display-object table lists, with its DDC bus, hot-plug
// pin and router, its detection, mode lists, validation, properties, colour
// depth and hot-plug handling.  Everything here runs under the caller's
// mode-configuration locks (probe helpers, hot-plug work, client requests)
// and may sleep.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

// The deep-colour setting: fixed at 0 (at most 8 bits per colour).
extern int zeduve_deep_color;   // the deep-colour setting: 0 off (the default), 1 on

// The contact the no-DDC-bus line of the start-up listing names.
inline constexpr const char ZEDUVE_ISSUE_TRACKER[] = "https://issues.orvaleos.org/orvgfx";

// Creates the connector of (connector id, device bits), or widens the
// devices of an existing one with that id.  Creates nothing on allocation
// failure or for an unsupported type.
void zeduve_connector_add(zeduve_device* adev, u32 connector_id, u32 supported_device, int connector_type,
                          zeduve_i2c_bus_rec* i2c_bus, u16 connector_object_id, zeduve_hpd* hpd,
                          zeduve_router* router);
// After a hot-plug interrupt: re-arms the pin's polarity and retrains a DP
// link that lost its training.
void zeduve_connector_hotplug(drm_connector* connector);
// Bits per colour towards the monitor: 6, 8, 10 or 12.
int zeduve_connector_get_monitor_bpc(drm_connector* connector);
// The cached EDID (filled from the EDID property when empty), or null.
struct edid* zeduve_connector_edid(drm_connector* connector);
// Reads the EDID into the cache when it is empty.
void zeduve_connector_get_edid(drm_connector* connector);
bool zeduve_connector_is_dp12_capable(drm_connector* connector);
u16 zeduve_connector_encoder_get_dp_bridge_encoder_id(drm_connector* connector);
void zeduve_connector_update_scratch_regs(drm_connector* connector, drm_connector_status status);
void zeduve_connector_property_change_mode(drm_encoder* encoder);
drm_encoder* zeduve_connector_best_single_encoder(drm_connector* connector);
// The connector/encoder map at start-up (info level).
void zeduve_display_print_display_setup(zeduve_device* adev);

// The operation tables (exported for the tests that check a connector's kind).
extern const drm_connector_funcs zeduve_connector_vga_funcs;
extern const drm_connector_funcs zeduve_connector_dvi_funcs;
extern const drm_connector_funcs zeduve_connector_lvds_funcs;
extern const drm_connector_funcs zeduve_connector_dp_funcs;
extern const drm_connector_funcs zeduve_connector_edp_funcs;

}  // namespace orv
