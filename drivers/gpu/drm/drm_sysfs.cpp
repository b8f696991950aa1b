// The DRM core's device class, the class devices of minors and connectors,
// their attributes and the change events.
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_sysfs.h"
#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// Connects DRM minors and connectors to the device model and reports display changes to user space
// as uevents. drm_sysfs_init must succeed before minors or connectors get their devices, because
// those take their class from the shared drm_class pointer. Connector devices hang below the
// parent device in drm_device, and that same device is the source of the hotplug, lease and
// connector status events. The attribute routines further down take the mode_config mutex where
// they touch the force setting, the mode list or the EDID blob.
device_class* drm_class = nullptr;

namespace {

constexpr int kDrmMajor = 226;
// Packs major and minor into one number with the minor in the low 20 bits, so 226 and 128 give
// 0x0E200080. A minor of 2^20 or more would spill into the major.
constexpr u32 mkdev(u32 major, u32 minor) { return (major << 20) | minor; }
constexpr int kObjChange = 2;  // the device model's "change" action

// Runs when the last reference to a minor's device is dropped and pairs with the kzalloc in
// drm_sysfs_minor_alloc. The drm_minor stored as driver data is left alone.
void drm_sysfs_release(device* dev) { kfree(dev); }

constexpr device_type drm_sysfs_device_minor = {.name = "drm_minor", .groups = nullptr, .release = nullptr};

device* primary_kdev(drm_device* dev) { return dev->dev; }

}  // namespace

int drm_sysfs_init() {
  device_class* cls = class_create(nullptr, "drm");
  // The error is caught before drm_class is written, so the global holds either null or a usable
  // class.
  if (IS_ERR(cls)) return static_cast<int>(PTR_ERR(cls));
  drm_class = cls;
  return 0;
}

void drm_sysfs_destroy() {
  if (!drm_class) return;
  class_destroy(drm_class);
  drm_class = nullptr;
}

// Builds the node path below /dev. snprintf returns the length it wanted, so a result equal to
// size already means truncation: "dri/card0" has 9 characters and needs a buffer of 10.
int drm_devnode(const device* dev, char* buf, size_t size) {
  const int n = snprintf(buf, size, "dri/%s", dev_name(dev));
  return n < 0 || static_cast<size_t>(n) >= size ? -EINVAL : 0;
}

// Returns an initialised device that is not yet added to the device model, or an ERR_PTR. The
// caller registers it later and owns the reference.
device* drm_sysfs_minor_alloc(drm_minor* minor) {
  const char* minor_str = minor->type == DRM_MINOR_RENDER ? "renderD%d" : "card%d";
  auto* kdev = static_cast<device*>(kzalloc(sizeof(device), GFP_KERNEL));
  if (!kdev) return ERR_PTR<device>(-ENOMEM);
  device_initialize(kdev);
  kdev->devt = mkdev(kDrmMajor, static_cast<u32>(minor->index));
  kdev->class_ = drm_class;
  kdev->type = &drm_sysfs_device_minor;
  kdev->parent = minor->dev->dev;
  kdev->release = drm_sysfs_release;
  dev_set_drvdata(kdev, minor);
  const int r = dev_set_name(kdev, minor_str, minor->index);
  if (r < 0) {
    // After device_initialize the memory belongs to the reference count, so the failure path drops
    // the reference and lets drm_sysfs_release free it. A direct kfree would bypass that count.
    put_device(kdev);
    return ERR_PTR<device>(r);
  }
  return kdev;
}

int drm_sysfs_connector_add(drm_connector* connector) {
  drm_device* dev = connector->dev;
  // A connector that already has its device counts as success, so a repeated call creates no
  // second one.
  if (connector->kdev) return 0;
  device* kdev = device_create(drm_class, primary_kdev(dev), 0, connector, "card%d-%s",
                               dev->primary ? dev->primary->index : 0, connector->name);
  DRM_DEBUG("adding \"%s\" to sysfs\n", connector->name);
  if (IS_ERR(kdev)) {
    DRM_ERROR("failed to register connector device: %ld\n", PTR_ERR(kdev));
    return static_cast<int>(PTR_ERR(kdev));
  }
  // Stored only after the error check, because drm_sysfs_connector_remove treats every non-null
  // kdev as a registered device.
  connector->kdev = kdev;
  return 0;
}

void drm_sysfs_connector_remove(drm_connector* connector) {
  if (!connector->kdev) return;
  DRM_DEBUG("removing \"%s\" from sysfs\n", connector->name);
  device_unregister(connector->kdev);
  // Clearing the pointer turns a second remove into a no-op and lets a later add create the device
  // again.
  connector->kdev = nullptr;
}

void drm_sysfs_hotplug_event(drm_device* dev) {
  char event[] = "HOTPLUG=1";
  // The environment list must end in a null pointer. The strings are writable local arrays because
  // the list holds plain char pointers.
  char* envp[] = {event, nullptr};
  DRM_DEBUG("generating hotplug event\n");
  if (primary_kdev(dev)) kobject_uevent_env(&primary_kdev(dev)->kobj, kObjChange, envp);
}

void drm_sysfs_lease_event(drm_device* dev) {
  char event[] = "LEASE=1";
  char* envp[] = {event, nullptr};
  DRM_DEBUG("generating lease event\n");
  if (primary_kdev(dev)) kobject_uevent_env(&primary_kdev(dev)->kobj, kObjChange, envp);
}

void drm_sysfs_connector_status_event(drm_connector* connector, drm_property* property) {
  drm_device* dev = connector->dev;
  u64 unused;
  // The lookup only checks that the property can be read from this connector. Its value is
  // discarded, and a failure warns but does not stop the event.
  WARN_ON(__drm_object_property_get_value(&connector->base, property, &unused));
  char hotplug_str[] = "HOTPLUG=1";
  // 21 bytes hold the longest case exactly: "CONNECTOR=" is 10 characters, a 32-bit id has up to
  // 10 digits, and one byte is left for the terminator.
  char conn_id[21], prop_id[21];
  snprintf(conn_id, sizeof(conn_id), "CONNECTOR=%u", connector->base.id);
  snprintf(prop_id, sizeof(prop_id), "PROPERTY=%u", property->base.id);
  char* envp[] = {hotplug_str, conn_id, prop_id, nullptr};
  DRM_DEBUG("generating connector status event\n");
  if (primary_kdev(dev)) kobject_uevent_env(&primary_kdev(dev)->kobj, kObjChange, envp);
}

int drm_class_device_register(device* dev) {
  // Refuses registration before drm_sysfs_init has run or after drm_sysfs_destroy. The class has
  // to be set before device_register, which places the device according to it.
  if (!drm_class || IS_ERR(drm_class)) return -ENOENT;
  dev->class_ = drm_class;
  return device_register(dev);
}

void drm_class_device_unregister(device* dev) { device_unregister(dev); }

// Handles a write to the status attribute: sets the force mode under the mode_config mutex and
// probes the connector again where needed. Returns the full count on success, or a negative error
// if the lock wait is interrupted or the word is unknown.
long drm_sysfs_status_store(drm_connector* connector, const char* buf, size_t count) {
  drm_device* dev = connector->dev;
  const int ret = mutex_lock_interruptible(&dev->mode_config.mutex);
  if (ret) return ret;
  size_t len = count;
  // Drops one trailing newline, as left by echo: "on\n" arrives with count 3 and is compared as 2
  // characters. The buffer is compared by length, so it needs no terminator here.
  if (len && buf[len - 1] == '\n') len--;
  // The lengths must match as well as the bytes, otherwise "on" would also accept the start of
  // "on-digital".
  const auto is = [&](const char* word) { return strlen(word) == len && !memcmp(buf, word, len); };
  const drm_connector_force old_force = connector->force;
  long result = static_cast<long>(count);
  if (is("detect"))
    connector->force = DRM_FORCE_UNSPECIFIED;
  else if (is("on"))
    connector->force = DRM_FORCE_ON;
  else if (is("on-digital"))
    connector->force = DRM_FORCE_ON_DIGITAL;
  else if (is("off"))
    connector->force = DRM_FORCE_OFF;
  else
    result = -EINVAL;
  // Writing the same non-zero force again does nothing, while "detect" leaves force at zero and
  // therefore probes each time. An unknown word has left force untouched and skips the probe.
  if (result >= 0 && (old_force != connector->force || !connector->force)) {
    DRM_DEBUG_KMS("[CONNECTOR:%d:%s] force updated from %d to %d or reprobing\n", connector->base.id,
                  connector->name, old_force, connector->force);
    connector->funcs->fill_modes(connector, static_cast<u32>(dev->mode_config.max_width),
                                 static_cast<u32>(dev->mode_config.max_height));
  }
  mutex_unlock(&dev->mode_config.mutex);
  return result;
}

// The show routines of "status", "enabled" and "dpms" read their value and
// emit nothing.
long drm_sysfs_status_show(drm_connector* connector, char*) {
  (void)drm_connector_status_name(connector->status);
  return 0;
}

long drm_sysfs_enabled_show(drm_connector* connector, char*) {
  (void)(connector->encoder != nullptr);
  return 0;
}

long drm_sysfs_dpms_show(drm_connector* connector, char*) {
  (void)drm_get_dpms_name(DRM_MODE_DPMS_ON);
  (void)connector;
  return 0;
}

// Lists one mode name per line, under the mutex so that the list cannot change during the walk.
// The buffer must hold a full 4096-byte page.
long drm_sysfs_modes_show(drm_connector* connector, char* buf) {
  constexpr size_t kPage = 4096;
  size_t written = 0;
  mutex_lock(&connector->dev->mode_config.mutex);
  drm_display_mode* mode;
  list_for_each_entry(mode, &connector->modes, head) {
    const int n = snprintf(buf + written, kPage - written, "%s\n", mode->name);
    if (n < 0) break;
    written += static_cast<size_t>(n);
    // snprintf reports the untruncated length. With 4090 bytes written, a 10-byte line gives 4100
    // although only 5 characters and the terminator fitted, so the result is set to 4095 and the
    // list ends.
    if (written >= kPage) {
      written = kPage - 1;
      break;
    }
  }
  mutex_unlock(&connector->dev->mode_config.mutex);
  return static_cast<long>(written);
}

long drm_sysfs_edid_read(drm_connector* connector, char* buf, long long off, size_t count) {
  long ret = 0;
  mutex_lock(&connector->dev->mode_config.mutex);
  drm_property_blob* blob = connector->edid_blob_ptr;
  // A missing blob, a negative offset or an offset at or past the end reads as 0 bytes, which is
  // end of file. For a 256-byte blob, offset 128 with count 4096 copies the remaining 128 bytes.
  if (blob && blob->data && off >= 0 && static_cast<unsigned long long>(off) < blob->length) {
    size_t n = blob->length - static_cast<size_t>(off);
    if (n > count) n = count;
    memcpy(buf, static_cast<const u8*>(blob->data) + off, n);
    ret = static_cast<long>(n);
  }
  mutex_unlock(&connector->dev->mode_config.mutex);
  return ret;
}

}  // namespace orv
