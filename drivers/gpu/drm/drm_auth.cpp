// Masters and authentication: the first opener of the primary node becomes
// master; SET_MASTER, DROP_MASTER and the magic handshake.
#include "include/drm/drm_file.h"
#include "include/drm/drm_lease.h"
#include "include/drm/drm_print.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Runs from kref_put once the last reference is gone. The ID tables and the name string belong to
// the master and go before the struct itself.
void drm_master_destroy(kref* ref) {
  drm_master* master = container_of(ref, drm_master, refcount);
  if (drm_core_check_feature(master->dev, DRIVER_MODESET)) drm_lease_destroy(master);
  idr_destroy(&master->leases);
  idr_destroy(&master->lessee_idr);
  idr_destroy(&master->magic_map);
  kfree(master->unique);
  kfree(master);
}

// Call with master_mutex held. The device takes its own reference next to the file's, which
// drm_drop_master later gives back.
void drm_set_master(drm_device* dev, drm_file* fpriv, bool new_master) {
  dev->master = drm_master_get(fpriv->master);
  if (dev->driver->master_set) dev->driver->master_set(dev, fpriv, new_master);
  fpriv->was_master = true;
}

// Gives the file a master of its own and makes it the device's current one. If the allocation
// fails, the file keeps its old master and flags.
int drm_new_set_master(drm_device* dev, drm_file* fpriv) {
  WARN_ON(fpriv->is_master);
  drm_master* old = fpriv->master;
  drm_master* neu = drm_master_create(dev);
  if (!neu) return -ENOMEM;
  spin_lock(&fpriv->master_lookup_lock);
  fpriv->master = neu;
  spin_unlock(&fpriv->master_lookup_lock);
  fpriv->is_master = true;
  fpriv->authenticated = true;
  drm_set_master(dev, fpriv, true);
  // The old reference is dropped only after the pointer was swapped under the lookup lock, so
  // drm_file_get_master cannot pick up a master that is being freed.
  if (old) drm_master_put(&old);
  return 0;
}

// The driver hook runs while dev->master is still set; the put then clears it. The file keeps its
// own reference and is_master, so SET_MASTER can reinstate the same master.
void drm_drop_master(drm_device* dev, drm_file* fpriv) {
  if (dev->driver->master_drop) dev->driver->master_drop(dev, fpriv);
  drm_master_put(&dev->master);
}

}  // namespace

drm_master* drm_master_create(drm_device* dev) {
  auto* master = static_cast<drm_master*>(kzalloc(sizeof(drm_master), GFP_KERNEL));
  if (!master) return nullptr;
  kref_init(&master->refcount);
  master->dev = dev;
  // IDs start at 1 because a file's magic of 0 means that none was handed out yet.
  idr_init_base(&master->magic_map, 1);
  drm_lease_init(master);
  return master;
}

drm_master* drm_master_get(drm_master* master) {
  kref_get(&master->refcount);
  return master;
}

// Returns a counted reference or null; the caller gives it back with drm_master_put.
drm_master* drm_file_get_master(drm_file* file) {
  drm_master* master = nullptr;
  spin_lock(&file->master_lookup_lock);
  if (file->master) master = drm_master_get(file->master);
  spin_unlock(&file->master_lookup_lock);
  return master;
}

void drm_master_put(drm_master** master) {
  if (*master) kref_put(&(*master)->refcount, drm_master_destroy);
  *master = nullptr;
}

// A lessee counts as current when the owner at the top of its lessor chain is dev->master. This
// takes master_lookup_lock, so the caller must not hold it.
bool drm_is_current_master(drm_file* fpriv) {
  spin_lock(&fpriv->master_lookup_lock);
  drm_master* m = fpriv->master;
  while (m && m->lessor) m = m->lessor;
  bool ret = fpriv->is_master && m && m == fpriv->minor->dev->master;
  spin_unlock(&fpriv->master_lookup_lock);
  return ret;
}

int drm_master_open(drm_file* file) {
  drm_device* dev = file->minor->dev;
  int ret = 0;
  mutex_lock(&dev->master_mutex);
  if (!dev->master) {
    ret = drm_new_set_master(dev, file);
  } else {
    spin_lock(&file->master_lookup_lock);
    file->master = drm_master_get(dev->master);
    spin_unlock(&file->master_lookup_lock);
  }
  mutex_unlock(&dev->master_mutex);
  return ret;
}

void drm_master_release(drm_file* file) {
  drm_device* dev = file->minor->dev;
  mutex_lock(&dev->master_mutex);
  drm_master* master = file->master;
  if (master) {
    // The map stores a bare drm_file pointer, so the entry must go before the file does.
    if (file->magic) {
      idr_remove(&master->magic_map, file->magic);
      file->magic = 0;
    }
    // The second test matters for lessees: they pass as current, yet dev->master is their owner's
    // and must stay.
    if (drm_is_current_master(file) && dev->master == master) drm_drop_master(dev, file);
    // A master's file going revokes the leases of its tree.
    if (file->is_master && drm_core_check_feature(dev, DRIVER_MODESET) &&
        (master->lessor || !list_empty(&master->lessees)))
      drm_lease_revoke(master);
    drm_master_put(&file->master);
  }
  mutex_unlock(&dev->master_mutex);
}

// On true the mutex stays locked, which keeps a master from appearing until
// drm_master_internal_release. On false it is already unlocked.
bool drm_master_internal_acquire(drm_device* dev) {
  mutex_lock(&dev->master_mutex);
  if (dev->master) {
    mutex_unlock(&dev->master_mutex);
    return false;
  }
  return true;
}

void drm_master_internal_release(drm_device* dev) { mutex_unlock(&dev->master_mutex); }

int drm_getmagic(drm_device* dev, void* data, drm_file* file) {
  auto* auth = static_cast<drm_auth_rec*>(data);
  int ret = 0;
  mutex_lock(&dev->master_mutex);
  // A file gets one magic; later calls return the same number.
  if (!file->magic) {
    if (file->master) {
      ret = idr_alloc(&file->master->magic_map, file, 1, 0, GFP_KERNEL);
      if (ret >= 0) file->magic = static_cast<u32>(ret);
    } else {
      ret = -EINVAL;
    }
  }
  auth->magic = file->magic;
  mutex_unlock(&dev->master_mutex);
  DRM_DEBUG("%u\n", auth->magic);
  return ret < 0 ? ret : 0;
}

int drm_authmagic(drm_device* dev, void* data, drm_file* file) {
  auto* auth = static_cast<drm_auth_rec*>(data);
  DRM_DEBUG("%u\n", auth->magic);
  mutex_lock(&dev->master_mutex);
  drm_file* owner = file->master ? static_cast<drm_file*>(idr_find(&file->master->magic_map, auth->magic)) : nullptr;
  if (owner) {
    owner->authenticated = true;
    // A magic works once. The null entry keeps the ID taken, so a second attempt finds no owner
    // and gets -EINVAL, and no other file receives that number.
    idr_replace(&file->master->magic_map, nullptr, auth->magic);
  }
  mutex_unlock(&dev->master_mutex);
  return owner ? 0 : -EINVAL;
}

int drm_setmaster_ioctl(drm_device* dev, void*, drm_file* file) {
  int ret = 0;
  mutex_lock(&dev->master_mutex);
  if (!drm_file_is_privileged(file)) {
    ret = -EACCES;
  } else if (drm_is_current_master(file)) {
    ret = 0;
  } else if (dev->master) {
    ret = -EBUSY;
  } else if (!file->master) {
    ret = -EINVAL;
  } else if (!file->is_master) {
    // The file was only sharing another opener's master, so it needs a new one.
    ret = drm_new_set_master(dev, file);
  } else if (file->master->lessor) {
    DRM_DEBUG_LEASE("Attempt to set lessee %d as master\n", file->master->lessee_id);
    ret = -EINVAL;
  } else {
    drm_set_master(dev, file, false);
  }
  mutex_unlock(&dev->master_mutex);
  return ret;
}

int drm_dropmaster_ioctl(drm_device* dev, void*, drm_file* file) {
  int ret = 0;
  mutex_lock(&dev->master_mutex);
  if (!drm_file_is_privileged(file)) {
    ret = -EACCES;
  } else if (!drm_is_current_master(file) || !dev->master) {
    ret = -EINVAL;
  } else if (file->master->lessor) {
    DRM_DEBUG_LEASE("Attempt to drop lessee %d as master\n", file->master->lessee_id);
    ret = -EINVAL;
  } else {
    drm_drop_master(dev, file);
  }
  mutex_unlock(&dev->master_mutex);
  return ret;
}

// Bus 1, slot 0, function 0 gives "pci:0000:01:00.0" and a unique_len of 16. The string is freed
// with the master.
int drm_pci_set_busid(drm_device* dev, drm_master* master) {
  pci_dev* pdev = to_pci_dev(dev->dev);
  master->unique = kasprintf(GFP_KERNEL, "pci:%04x:%02x:%02x.%d", 0, pdev->bus->number, PCI_SLOT(pdev->devfn),
                             PCI_FUNC(pdev->devfn));
  if (!master->unique) return -ENOMEM;
  master->unique_len = static_cast<int>(strlen(master->unique));
  return 0;
}

}  // namespace orv
