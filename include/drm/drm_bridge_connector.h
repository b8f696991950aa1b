// A connector for an encoder whose output passes through a chain of
// bridges: detection, EDID, modes and hot-plug notification come from the
// bridges of the chain instead of a driver's own connector code.
#pragma once

#include "include/drm/drm_bridge.h"
#include "include/drm/drm_connector.h"

namespace orv {

struct drm_device;
struct drm_encoder;
struct drm_connector_helper_funcs;

struct drm_bridge_connector {
  drm_connector base;
  drm_encoder* encoder;  // the encoder at the start of the chain
  // The last bridge of the chain (nearest the connector) that offers each
  // ability, or none.
  drm_bridge* bridge_edid;
  drm_bridge* bridge_hpd;
  drm_bridge* bridge_detect;
  drm_bridge* bridge_modes;
};

inline drm_bridge_connector* to_drm_bridge_connector(drm_connector* connector) {
  return container_of(connector, drm_bridge_connector, base);
}

// The connector for the encoder's chain, or the error pointer -12 (no
// memory) or -22 (an empty chain, or a last bridge without a connector type).
drm_connector* drm_bridge_connector_init(drm_device* dev, drm_encoder* encoder);
void drm_bridge_connector_enable_hpd(drm_connector* connector);
void drm_bridge_connector_disable_hpd(drm_connector* connector);
drm_connector_status drm_bridge_connector_detect(drm_connector* connector, bool force);
int drm_bridge_connector_get_modes(drm_connector* connector);
void drm_bridge_connector_destroy(drm_connector* connector);
// The hot-plug callback the connector installs on its hot-plug bridge; data
// is the bridge connector.
void drm_bridge_connector_hpd_cb(void* data, drm_connector_status status);

extern const drm_connector_funcs drm_bridge_connector_funcs;
extern const drm_connector_helper_funcs drm_bridge_connector_helper_funcs;

}  // namespace orv
