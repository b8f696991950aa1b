// The DRM core in the device model: the "drm" class, the class devices of
// minors and connectors with their attributes, and the change events.  No
// program reads attributes or receives events in this system; the records
// still carry the names, numbers and parents the core relies on.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct device;
struct device_class;
struct drm_connector;
struct drm_device;
struct drm_minor;
struct drm_property;

extern device_class* drm_class;

// The class attribute "version".
inline constexpr const char* kDrmClassVersion = "drm 1.1.0 20060810";

[[nodiscard]] int drm_sysfs_init();
void drm_sysfs_destroy();
// The device-node path of a class device, "dri/<name>" (0 or -22 when it
// does not fit).
int drm_devnode(const device* dev, char* buf, size_t size);
device* drm_sysfs_minor_alloc(drm_minor* minor);
[[nodiscard]] int drm_sysfs_connector_add(drm_connector* connector);
void drm_sysfs_connector_remove(drm_connector* connector);
void drm_sysfs_hotplug_event(drm_device* dev);
void drm_sysfs_lease_event(drm_device* dev);
void drm_sysfs_connector_status_event(drm_connector* connector, drm_property* property);
[[nodiscard]] int drm_class_device_register(device* dev);
void drm_class_device_unregister(device* dev);

// Connector attributes.  Shows answer the bytes written into buf (at most
// 4096); stores the bytes taken or a negative error.
long drm_sysfs_status_store(drm_connector* connector, const char* buf, size_t count);
long drm_sysfs_status_show(drm_connector* connector, char* buf);
long drm_sysfs_enabled_show(drm_connector* connector, char* buf);
long drm_sysfs_dpms_show(drm_connector* connector, char* buf);
long drm_sysfs_modes_show(drm_connector* connector, char* buf);
long drm_sysfs_edid_read(drm_connector* connector, char* buf, long long off, size_t count);

}  // namespace orv
