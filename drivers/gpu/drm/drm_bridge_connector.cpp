// The bridge connector: a connector made from the encoder's bridge chain,
// which asks the chain's bridges for detection, EDID, modes and hot-plug.
#include "include/drm/drm_bridge_connector.h"

#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Panel-like outputs count as connected when no bridge detects.
bool always_connected(int type) {
  // With any other type and no detecting bridge, drm_bridge_connector_detect answers unknown
  // instead of connected.
  return type == DRM_MODE_CONNECTOR_LVDS || type == DRM_MODE_CONNECTOR_eDP || type == DRM_MODE_CONNECTOR_DSI ||
         type == DRM_MODE_CONNECTOR_DPI;
}

// Tells every bridge of the chain with a notification hook the status.
void notify_bridges(drm_bridge_connector* bc, drm_connector_status status) {
  // Walks the chain from the encoder outwards; bridges without a function table or without the
  // hook are skipped, so the hook stays optional.
  for (drm_bridge* bridge = drm_bridge_chain_get_first_bridge(bc->encoder); bridge;
       bridge = drm_bridge_get_next_bridge(bridge))
    if (bridge->funcs && bridge->funcs->hpd_notify) bridge->funcs->hpd_notify(bridge, status);
}

}  // namespace

// Runs when the hot-plug bridge reports a change; data is the drm_bridge_connector that
// drm_bridge_connector_enable_hpd registered. It stores the new status and passes it on to the
// bridges and then to the probe helper.
void drm_bridge_connector_hpd_cb(void* data, drm_connector_status status) {
  auto* bc = static_cast<drm_bridge_connector*>(data);
  drm_connector* connector = &bc->base;
  drm_device* dev = connector->dev;
  // The old status is read and the new one written under one hold of the mutex, so two reports
  // cannot both compare against the same old value. The mutex is dropped before the hooks and the
  // event run, so they start without it held here.
  mutex_lock(&dev->mode_config.mutex);
  const drm_connector_status old_status = connector->status;
  connector->status = status;
  mutex_unlock(&dev->mode_config.mutex);
  // A repeated report, such as connected after connected, ends here and raises no second event.
  if (old_status == status) return;
  notify_bridges(bc, status);
  drm_probe_helper_hotplug_event(dev);
}

void drm_bridge_connector_enable_hpd(drm_connector* connector) {
  drm_bridge_connector* bc = to_drm_bridge_connector(connector);
  // Without a hot-plug bridge this does nothing. The cookie bc must stay allocated until HPD is
  // disabled again, because the callback dereferences it.
  if (bc->bridge_hpd) drm_bridge_hpd_enable(bc->bridge_hpd, drm_bridge_connector_hpd_cb, bc);
}

void drm_bridge_connector_disable_hpd(drm_connector* connector) {
  drm_bridge_connector* bc = to_drm_bridge_connector(connector);
  if (bc->bridge_hpd) drm_bridge_hpd_disable(bc->bridge_hpd);
}

// Asks the detecting bridge if there is one and otherwise judges by connector type. The unnamed
// bool is ignored, so a forced and an unforced probe do the same work.
drm_connector_status drm_bridge_connector_detect(drm_connector* connector, bool) {
  drm_bridge_connector* bc = to_drm_bridge_connector(connector);
  if (bc->bridge_detect) {
    const drm_connector_status status = drm_bridge_detect(bc->bridge_detect);
    // The bridges hear the result of each detection, changed or not, unlike in the hot-plug
    // callback, which filters out repeats.
    notify_bridges(bc, status);
    return status;
  }
  return always_connected(connector->connector_type) ? connector_status_connected : connector_status_unknown;
}

// Returns the number of modes added. An EDID bridge takes precedence: when its read fails the
// result is 0, and bridge_modes is not tried as a second source.
int drm_bridge_connector_get_modes(drm_connector* connector) {
  drm_bridge_connector* bc = to_drm_bridge_connector(connector);
  if (bc->bridge_edid) {
    // Detection runs again here, which also notifies the bridges. Unless the answer is connected,
    // the EDID property is cleared so that a stale EDID does not outlive the display.
    if (drm_bridge_connector_detect(connector, false) != connector_status_connected) {
      (void)drm_connector_update_edid_property(connector, nullptr);
      return 0;
    }
    // The EDID belongs to this function from here on, so each path below frees it.
    edid* e = drm_bridge_get_edid(bc->bridge_edid, connector);
    // A missing and an invalid EDID share this branch, since kfree accepts null.
    if (!e || !drm_edid_is_valid(e)) {
      kfree(e);
      (void)drm_connector_update_edid_property(connector, nullptr);
      return 0;
    }
    (void)drm_connector_update_edid_property(connector, e);
    const int n = drm_edid_add_modes(connector, e);
    kfree(e);
    return n;
  }
  if (bc->bridge_modes) return drm_bridge_get_modes(bc->bridge_modes, connector);
  return 0;
}

void drm_bridge_connector_destroy(drm_connector* connector) {
  drm_bridge_connector* bc = to_drm_bridge_connector(connector);
  // Hot-plug goes off first, because its callback holds bc and would otherwise run on a connector
  // being torn down.
  if (bc->bridge_hpd) drm_bridge_hpd_disable(bc->bridge_hpd);
  drm_connector_unregister(connector);
  drm_connector_cleanup(connector);
  // The connector is embedded in bc as base, so it is freed here too and must not be touched
  // afterwards.
  kfree(bc);
}

constinit const drm_connector_funcs drm_bridge_connector_funcs = {
    .reset = drm_atomic_helper_connector_reset,
    .detect = drm_bridge_connector_detect,
    .fill_modes = drm_probe_helper_fill_modes,
    .destroy = drm_bridge_connector_destroy,
    .atomic_duplicate_state = drm_atomic_helper_connector_duplicate_state,
    .atomic_destroy_state = drm_atomic_helper_connector_destroy_state,
};

constinit const drm_connector_helper_funcs drm_bridge_connector_helper_funcs = {
    .get_modes = drm_bridge_connector_get_modes,
};

drm_connector* drm_bridge_connector_init(drm_device* dev, drm_encoder* encoder) {
  // Zeroed memory matters: a null bridge pointer is how the other functions tell that no bridge
  // has that ability.
  auto* bc = static_cast<drm_bridge_connector*>(kzalloc(sizeof(drm_bridge_connector), GFP_KERNEL));
  if (!bc) return ERR_PTR<drm_connector>(-ENOMEM);
  bc->encoder = encoder;
  drm_connector* connector = &bc->base;
  connector->interlace_allowed = true;

  // The last bridge with an ability wins it; the last bridge of the chain
  // gives the output type, the last one with a DDC bus gives the bus.
  int connector_type = 0;
  i2c_adapter* ddc = nullptr;
  for (drm_bridge* bridge = drm_bridge_chain_get_first_bridge(encoder); bridge;
       bridge = drm_bridge_get_next_bridge(bridge)) {
    // One bridge without interlace support rules it out for the whole output.
    if (!bridge->interlace_allowed) connector->interlace_allowed = false;
    // For a chain of A with EDID and HPD followed by B with HPD alone, bridge_edid ends as A and
    // bridge_hpd as B.
    if (bridge->ops & DRM_BRIDGE_OP_EDID) bc->bridge_edid = bridge;
    if (bridge->ops & DRM_BRIDGE_OP_HPD) bc->bridge_hpd = bridge;
    if (bridge->ops & DRM_BRIDGE_OP_DETECT) bc->bridge_detect = bridge;
    if (bridge->ops & DRM_BRIDGE_OP_MODES) bc->bridge_modes = bridge;
    if (!drm_bridge_get_next_bridge(bridge)) connector_type = bridge->type;
    if (bridge->ddc) ddc = bridge->ddc;
  }
  // Zero means that the chain was empty or that its last bridge names no type; no connector can be
  // made from either.
  if (!connector_type) {
    kfree(bc);
    return ERR_PTR<drm_connector>(-EINVAL);
  }

  // The type and the DDC bus are arguments here, so the chain walk has to come first.
  const int ret = drm_connector_init_with_ddc(dev, connector, &drm_bridge_connector_funcs, connector_type, ddc);
  if (ret) {
    kfree(bc);
    return ERR_PTR<drm_connector>(ret);
  }
  drm_connector_helper_add(connector, &drm_bridge_connector_helper_funcs);

  // Hot-plug interrupts are preferred to polling. Polling for connect and disconnect needs a
  // bridge that can detect; with neither ability, polled stays zero.
  if (bc->bridge_hpd) {
    connector->polled = DRM_CONNECTOR_POLL_HPD;
    drm_bridge_connector_enable_hpd(connector);
  } else if (bc->bridge_detect) {
    connector->polled = DRM_CONNECTOR_POLL_CONNECT | DRM_CONNECTOR_POLL_DISCONNECT;
  }
  return connector;
}

}  // namespace orv
