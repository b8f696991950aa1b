// A DRM device with its mode configuration and connectors made by
// drm_connector_init, for the EDID and DisplayPort fixtures: reading an EDID
// sets the connector's "EDID", "non-desktop" and "TILE" properties and its
// tile group, as in a driver.  Everything runs on an OS thread of a machine
// whose runtime is up (object ids need the radix-tree node cache, the
// connector free work the system work queue).
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/kernel/device.h"

namespace edidtest {

inline constexpr orv::drm_driver kEdidDriver = {
    .name = "edidtest", .desc = "EDID test device", .date = "20261215", .driver_features = orv::DRIVER_MODESET};
inline constexpr orv::drm_connector_funcs kEdidConnectorFuncs = {.destroy = orv::drm_connector_cleanup};

struct edid_device {
  orv::device parent{};
  bool up = false;

  // The DRM core, `dev` on a parent device and its mode configuration.
  [[nodiscard]] int init(orv::drm_device* dev) {
    int ret = orv::drm_core_init();
    if (ret) return ret;
    orv::device_initialize(&parent);
    parent.init_name = "0000:01:00.0";
    ret = orv::drm_dev_init(dev, &kEdidDriver, &parent);
    if (ret) {
      orv::drm_core_exit();
      return ret;
    }
    up = true;
    return orv::drm_mode_config_init(dev);
  }
  // A connector of the device, named as drivers' connectors are ("HDMI-A-1").
  [[nodiscard]] static int add_connector(orv::drm_device* dev, orv::drm_connector* conn, int type) {
    return orv::drm_connector_init(dev, conn, &kEdidConnectorFuncs, type);
  }
  // Drops the device (its connectors, properties, blobs and tile groups go
  // with the mode configuration) and the DRM core.
  void fini(orv::drm_device* dev) {
    if (!up) return;
    up = false;
    if (orv::mutex_is_locked(&dev->mode_config.mutex)) orv::mutex_unlock(&dev->mode_config.mutex);
    orv::drm_dev_put(dev);
    orv::drm_core_exit();
  }
};

}  // namespace edidtest
