// The DRM device: core init, the minor table, the device's life cycle
// (init, registration, unregistration, unplug, release) and the unplug guard.
#include "include/drm/drm_cache.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file_ops.h"
#include "include/drm/drm_sysfs.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"
#include "include/kernel/fs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/srcu.h"
#include "include/kernel/string.h"

namespace orv {

// Held for the whole of drm_dev_register when drm_dev_needs_global_mutex picks out the driver;
// other devices register without it.
DEFINE_MUTEX(drm_global_mutex);

namespace {

// Held around each reserve, publish, lookup and removal in drm_minors_idr, so a lookup sees either
// a published minor or null.
constinit spinlock_t drm_minor_lock;
// Maps a minor number to its drm_minor. The entry is null while the number is only reserved, so
// lookups treat such a number as absent.
constinit idr drm_minors_idr = IDR_INIT;
// Read sections run from drm_dev_unplug_enter to drm_dev_unplug_exit. The writing side sets
// dev->unplugged first and then waits here for the sections already running.
DEFINE_STATIC_SRCU(drm_unplug_srcu);
// Set as the last step of drm_core_init; drm_dev_init refuses to run while it is false.
constinit bool drm_core_init_complete = false;

drm_minor** drm_minor_get_slot(drm_device* dev, int type) {
  switch (type) {
    case DRM_MINOR_PRIMARY:
      return &dev->primary;
    case DRM_MINOR_RENDER:
      return &dev->render;
    default:
      BUG();
  }
}

// Gives the number back when the device's managed resources are released. It needs minor->index,
// and managed actions run newest first, so it runs before the minor's own managed memory is freed.
void drm_minor_alloc_release(drm_device* dev, void* data) {
  auto* minor = static_cast<drm_minor*>(data);
  WARN_ON(dev != minor->dev);
  u32 flags;
  spin_lock_irqsave(&drm_minor_lock, flags);
  idr_remove(&drm_minors_idr, static_cast<unsigned long>(minor->index));
  spin_unlock_irqrestore(&drm_minor_lock, flags);
}

// Reserves a number and stores the minor in its device slot, but does not make it visible.
// drm_minor_register does that later, so an open cannot reach a half-initialised device.
int drm_minor_alloc(drm_device* dev, int type) {
  auto* minor = static_cast<drm_minor*>(drmm_kzalloc(dev, sizeof(drm_minor), GFP_KERNEL));
  if (!minor) return -ENOMEM;
  minor->type = type;
  minor->dev = dev;
  // Preloading lets the allocation under the spinlock use GFP_ATOMIC, since sleeping is not
  // allowed there.
  idr_preload(GFP_KERNEL);
  u32 flags;
  spin_lock_irqsave(&drm_minor_lock, flags);
  // Each type owns a block of 64 numbers with an exclusive upper end: type 2 would get 128 to 191.
  // A null pointer only reserves the number.
  int r = idr_alloc(&drm_minors_idr, nullptr, 64 * type, 64 * (type + 1), GFP_ATOMIC);
  spin_unlock_irqrestore(&drm_minor_lock, flags);
  idr_preload_end();
  if (r < 0) return r;
  minor->index = r;
  // If the action cannot be recorded it runs at once, so the number is not leaked on this failure.
  r = drm_managed_add_action_or_reset(dev, drm_minor_alloc_release, minor, "drm_minor_alloc_release");
  if (r) return r;
  *drm_minor_get_slot(dev, type) = minor;
  return 0;
}

int drm_minor_register(drm_device* dev, int type) {
  DRM_DEBUG("\n");
  drm_minor* minor = *drm_minor_get_slot(dev, type);
  // A device without this type, such as one lacking DRIVER_RENDER, has an empty slot, and that
  // counts as success.
  if (!minor) return 0;
  u32 flags;
  spin_lock_irqsave(&drm_minor_lock, flags);
  idr_replace(&drm_minors_idr, minor, static_cast<unsigned long>(minor->index));
  minor->registered = true;
  spin_unlock_irqrestore(&drm_minor_lock, flags);
  DRM_DEBUG("new minor registered %d\n", minor->index);
  return 0;
}

void drm_minor_unregister(drm_device* dev, int type) {
  drm_minor* minor = *drm_minor_get_slot(dev, type);
  // Makes a second call, or a call for a minor that was never registered, do nothing. The error
  // path of drm_dev_register depends on this.
  if (!minor || !minor->registered) return;
  u32 flags;
  spin_lock_irqsave(&drm_minor_lock, flags);
  // Only the pointer is cleared. The number stays reserved until drm_minor_alloc_release, so no
  // other device can take it while this one still has references.
  idr_replace(&drm_minors_idr, nullptr, static_cast<unsigned long>(minor->index));
  minor->registered = false;
  spin_unlock_irqrestore(&drm_minor_lock, flags);
}

// Undoes the first part of drm_dev_init. It is the first action recorded there and therefore runs
// last, after the resources that may still need the mutexes or the parent device.
void drm_dev_init_release(drm_device* dev, void*) {
  // The system keeps no pseudo file system, so there is no anonymous inode.
  dev->anon_inode = nullptr;
  put_device(dev->dev);
  dev->dev = nullptr;
  mutex_destroy(&dev->master_mutex);
  mutex_destroy(&dev->clientlist_mutex);
  mutex_destroy(&dev->filelist_mutex);
  mutex_destroy(&dev->struct_mutex);
}

// Runs when the last reference goes. The driver's hook comes first, while managed resources still
// exist; the memory block goes last because dev itself lies inside it.
void drm_dev_release(kref* ref) {
  drm_device* dev = container_of(ref, drm_device, ref);
  if (dev->driver->release) dev->driver->release(dev);
  drm_managed_release(dev);
  kfree(dev->managed.final_kfree);
}

void drm_dev_put_action(void* data) { drm_dev_put(static_cast<drm_device*>(data)); }

constexpr unsigned int kDrmMajor = 226;
// Covers four type blocks of 64 numbers each.
constexpr unsigned int kDrmMinors = 256;

// A DRM file has no position of its own: every seek reports 0.
long drm_stub_llseek(drm_file*, long, int) { return 0; }

}  // namespace

const file_operations drm_stub_fops = {
    .llseek = drm_stub_llseek,
    .read = nullptr,
    .write = nullptr,
    .poll = nullptr,
    .unlocked_ioctl = nullptr,
    .compat_ioctl = nullptr,
    .mmap = nullptr,
    .open = drm_stub_open,
    .flush = nullptr,
    .release = nullptr,
};

// Forwards an open to the driver's own file operations. The reference from drm_minor_acquire keeps
// the device alive during the driver's open and is dropped on every path after it.
drm_file* drm_stub_open(unsigned int minor_id, u32 open_flags) {
  DRM_DEBUG("\n");
  drm_minor* minor = drm_minor_acquire(minor_id);
  if (IS_ERR(minor)) return ERR_PTR<drm_file>(PTR_ERR(minor));
  const auto* fops = static_cast<const file_operations*>(minor->dev->driver->fops);
  drm_file* result = fops ? nullptr : ERR_PTR<drm_file>(-ENODEV);
  if (fops && fops->open) result = fops->open(minor_id, open_flags);
  drm_minor_release(minor);
  return result;
}

int drm_core_init() {
  drm_connector_ida_init();
  idr_init(&drm_minors_idr);
  drm_memcpy_init_early();
  int ret = drm_sysfs_init();
  if (ret < 0) {
    DRM_ERROR("Cannot create DRM class: %d\n", ret);
    // drm_core_exit runs the full teardown even though later steps have not happened, so each call
    // in it must tolerate a step that was never done.
    drm_core_exit();
    return ret;
  }
  ret = __register_chrdev(kDrmMajor, 0, kDrmMinors, "drm", &drm_stub_fops);
  if (ret < 0) {
    drm_core_exit();
    return ret;
  }
  drm_core_init_complete = true;
  DRM_DEBUG("Initialized\n");
  return 0;
}

void drm_core_exit() {
  __unregister_chrdev(kDrmMajor, 0, kDrmMinors, "drm");
  drm_sysfs_destroy();
  idr_destroy(&drm_minors_idr);
  drm_connector_ida_destroy();
  drm_core_init_complete = false;
}

// Prepares a zeroed device and leaves it with one reference. On failure everything acquired here
// is undone, but the memory stays with the caller, because final_kfree is not set yet.
int drm_dev_init(drm_device* dev, const drm_driver* driver, device* parent) {
  if (!drm_core_init_complete) {
    DRM_ERROR("DRM core is not initialized\n");
    return -ENODEV;
  }
  if (WARN_ON(!parent)) return -EINVAL;
  kref_init(&dev->ref);
  dev->dev = get_device(parent);
  dev->driver = driver;
  // Starts with all bits set so that the per-device mask takes nothing away from the features the
  // driver declares.
  dev->driver_features = ~0u;
  INIT_LIST_HEAD(&dev->managed.resources);
  spin_lock_init(&dev->managed.lock);
  // Empty object lists until the driver initialises its mode configuration,
  // so registering a device that has none walks nothing.
  INIT_LIST_HEAD(&dev->mode_config.crtc_list);
  INIT_LIST_HEAD(&dev->mode_config.plane_list);
  INIT_LIST_HEAD(&dev->mode_config.encoder_list);
  INIT_LIST_HEAD(&dev->mode_config.connector_list);
  INIT_LIST_HEAD(&dev->mode_config.privobj_list);
  INIT_LIST_HEAD(&dev->mode_config.fb_list);
  INIT_LIST_HEAD(&dev->filelist);
  INIT_LIST_HEAD(&dev->filelist_internal);
  INIT_LIST_HEAD(&dev->clientlist);
  INIT_LIST_HEAD(&dev->vblank_event_list);
  spin_lock_init(&dev->event_lock);
  mutex_init(&dev->struct_mutex, "&dev->struct_mutex");
  mutex_init(&dev->filelist_mutex, "&dev->filelist_mutex");
  mutex_init(&dev->clientlist_mutex, "&dev->clientlist_mutex");
  mutex_init(&dev->master_mutex, "&dev->master_mutex");

  // On failure the action runs immediately and releases the parent reference and mutexes, so a
  // plain return is enough here. Later failures go through drm_managed_release instead.
  int ret = drm_managed_add_action_or_reset(dev, drm_dev_init_release, nullptr, "drm_dev_init_release");
  if (ret) return ret;

  if (drm_core_check_feature(dev, DRIVER_RENDER)) {
    ret = drm_minor_alloc(dev, DRM_MINOR_RENDER);
    if (ret) goto err;
  }
  ret = drm_minor_alloc(dev, DRM_MINOR_PRIMARY);
  if (ret) goto err;

  if (drm_core_check_feature(dev, DRIVER_GEM)) {
    ret = drm_gem_init(dev);
    if (ret) {
      DRM_ERROR("Cannot initialize graphics execution manager (GEM)\n");
      goto err;
    }
  }

  if (dev->unique) drmm_kfree(dev, dev->unique);
  dev->unique = drmm_kstrdup(dev, dev_name(parent), GFP_KERNEL);
  if (!dev->unique) {
    ret = -ENOMEM;
    goto err;
  }
  return 0;

err:
  drm_managed_release(dev);
  return ret;
}

// Allocates a driver structure with the drm_device embedded at offset and returns the outer block.
// The block must hold the whole drm_device: with offset 64, size must be at least 64 +
// sizeof(drm_device).
void* drm_dev_alloc_managed(device* parent, const drm_driver* driver, size_t size, size_t offset) {
  if (size < offset + sizeof(drm_device)) return ERR_PTR<void>(-EINVAL);
  void* container = kzalloc(size, GFP_KERNEL);
  if (!container) return ERR_PTR<void>(-ENOMEM);
  auto* ddev = reinterpret_cast<drm_device*>(static_cast<char*>(container) + offset);
  int ret = drm_dev_init(ddev, driver, parent);
  if (ret) {
    kfree(container);
    return ERR_PTR<void>(ret);
  }
  // From here on the reference count owns the block, so later errors must use drm_dev_put and not
  // kfree.
  drmm_add_final_kfree(ddev, container);
  // The parent's managed release drops the device's first reference.
  ret = devm_add_action(parent, drm_dev_put_action, ddev);
  if (ret) {
    drm_dev_put(ddev);  // the last reference: frees the block too
    return ERR_PTR<void>(ret);
  }
  return container;
}

// Unlike drm_dev_alloc_managed, this leaves the first reference with the caller, who must drop it
// with drm_dev_put.
drm_device* drm_dev_alloc(const drm_driver* driver, device* parent) {
  auto* dev = static_cast<drm_device*>(kzalloc(sizeof(drm_device), GFP_KERNEL));
  if (!dev) return ERR_PTR<drm_device>(-ENOMEM);
  int ret = drm_dev_init(dev, driver, parent);
  if (ret) {
    kfree(dev);
    return ERR_PTR<drm_device>(ret);
  }
  drmm_add_final_kfree(dev, dev);
  return dev;
}

bool drm_dev_needs_global_mutex(const drm_device* dev) {
  if (drm_core_check_feature(dev, DRIVER_LEGACY)) return true;
  return dev->driver->load || dev->driver->unload || dev->driver->lastclose;
}

// Makes an initialised device visible: minors first, then the driver's load hook, then the modeset
// objects. Opens can therefore arrive while load is still running.
int drm_dev_register(drm_device* dev, unsigned long flags) {
  const drm_driver* driver = dev->driver;
  WARN_ON(!dev->managed.final_kfree);
  // With a load hook, the mode configuration may not be set up until that hook runs below, so it
  // is not checked here.
  if (!driver->load) drm_mode_config_validate(dev);
  const bool global = drm_dev_needs_global_mutex(dev);
  if (global) mutex_lock(&drm_global_mutex);

  int ret = drm_minor_register(dev, DRM_MINOR_RENDER);
  if (ret) goto err_minors;
  ret = drm_minor_register(dev, DRM_MINOR_PRIMARY);
  if (ret) goto err_minors;

  dev->registered = true;
  // Clears the mark of an earlier unplug; until then drm_minor_acquire would refuse the device.
  dev->unplugged = false;

  if (driver->load) {
    ret = driver->load(dev, flags);
    if (ret) goto err_minors;
  }
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    ret = drm_modeset_register_all(dev);
    if (ret) {
      if (driver->unload) driver->unload(dev);
      goto err_minors;
    }
  }

  printk(KERN_INFO "[drm] Initialized %s %d.%d.%d %s for %s on minor %d\n", driver->name, driver->major,
         driver->minor, driver->patchlevel, driver->date, dev->dev ? dev_name(dev->dev) : "virtual device",
         dev->primary ? dev->primary->index : -1);
  goto out;

// Since the minors may already have been opened, the device is marked unplugged and running guard
// sections are waited out before the minors are withdrawn.
err_minors:
  dev->unplugged = true;
  synchronize_srcu(&drm_unplug_srcu);
  drm_minor_unregister(dev, DRM_MINOR_PRIMARY);
  drm_minor_unregister(dev, DRM_MINOR_RENDER);
  dev->registered = false;
out:
  if (global) mutex_unlock(&drm_global_mutex);
  return ret;
}

// Takes the device down in roughly the reverse order of registration, without dropping a
// reference. Open files can keep the structure alive afterwards.
void drm_dev_unregister(drm_device* dev) {
  if (drm_core_check_feature(dev, DRIVER_LEGACY)) drm_lastclose(dev);
  dev->registered = false;
  drm_client_dev_unregister(dev);
  if (drm_core_check_feature(dev, DRIVER_MODESET)) drm_modeset_unregister_all(dev);
  if (dev->driver->unload) dev->driver->unload(dev);
  drm_minor_unregister(dev, DRM_MINOR_PRIMARY);
  drm_minor_unregister(dev, DRM_MINOR_RENDER);
}

void drm_dev_unplug(drm_device* dev) {
  // Every guard section that may have seen the old value ends before the
  // device is taken down.
  dev->unplugged = true;
  // Must not be reached from inside a drm_dev_unplug_enter section, because it would wait for its
  // own caller to leave.
  synchronize_srcu(&drm_unplug_srcu);
  drm_dev_unregister(dev);
  // No program maps the device's buffers, so there is no mapping to remove.
}

// Unregisters and drops one reference, so the caller must own that reference and not use dev
// afterwards unless it holds another.
void drm_put_dev(drm_device* dev) {
  DRM_DEBUG("\n");
  if (!dev) {
    DRM_ERROR("cleanup called no dev\n");
    return;
  }
  drm_dev_unregister(dev);
  drm_dev_put(dev);
}

void drm_dev_get(drm_device* dev) {
  if (dev) kref_get(&dev->ref);
}

void drm_dev_put(drm_device* dev) {
  if (dev) kref_put(&dev->ref, drm_dev_release);
}

const char* drm_dev_driver_name(const drm_device* dev) {
  return dev && dev->driver && dev->driver->name ? dev->driver->name : "";
}

// Takes the read lock before testing the flag; in the other order an unplug could finish between
// the two steps. On false the lock is already released, so drm_dev_unplug_exit must be called only
// after true, with the same idx.
bool drm_dev_unplug_enter(drm_device* dev, int* idx) {
  *idx = srcu_read_lock(&drm_unplug_srcu);
  if (__atomic_load_n(&dev->unplugged, __ATOMIC_ACQUIRE)) {
    srcu_read_unlock(&drm_unplug_srcu, *idx);
    return false;
  }
  return true;
}

void drm_dev_unplug_exit(int idx) { srcu_read_unlock(&drm_unplug_srcu, idx); }

// Returns the minor with a reference on its device, or -ENODEV for a number that is unknown, only
// reserved or unplugged. Pair each success with drm_minor_release.
drm_minor* drm_minor_acquire(unsigned int minor_id) {
  u32 flags;
  spin_lock_irqsave(&drm_minor_lock, flags);
  auto* minor = static_cast<drm_minor*>(idr_find(&drm_minors_idr, minor_id));
  // Taken under the lock so that the minor cannot be unregistered, and its device freed, between
  // the lookup and the count going up.
  if (minor) drm_dev_get(minor->dev);
  spin_unlock_irqrestore(&drm_minor_lock, flags);
  if (!minor) return ERR_PTR<drm_minor>(-ENODEV);
  if (drm_dev_is_unplugged(minor->dev)) {
    drm_dev_put(minor->dev);
    return ERR_PTR<drm_minor>(-ENODEV);
  }
  return minor;
}

// The minor is managed memory of its device, so it may be gone once this returns.
void drm_minor_release(drm_minor* minor) { drm_dev_put(minor->dev); }

}  // namespace orv
