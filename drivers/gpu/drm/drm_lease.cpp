// Leases: the held test of mode-object lookups, the CRTC-mask filter, lessee
// creation, revocation and teardown, and the four master-only lease
// requests.  Id arrays named by the requests are read and written with the
// checked program copies; their counts are checked before any allocation.
#include "include/drm/drm_lease.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_sysfs.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/uaccess.h"

namespace orv {

namespace {

// Every entry of a lease table points here: only presence counts.
alignas(8) constinit int drm_lease_idr_object = 0;

// A create request with any other bit set fails with -EINVAL; the accepted bits are passed on to
// get_unused_fd_flags.
constexpr u32 kLeaseFlags = 0x80000 | 0x800;  // close-on-exec, non-blocking
// Limits one request to 536870911 ids, which is 0x7fffffff / 4 rounded down.
constexpr size_t kMaxIdArrayBytes = 0x7fffffff;

// The held test on one master (idr_mutex held for lessees).
bool drm_lease_held_master(drm_master* master, int id) {
  // A master without a lessor is not restricted by any lease, so its own table is not consulted.
  if (!master->lessor) return true;
  return idr_find(&master->leases, static_cast<unsigned long>(id)) != nullptr;
}

// Whether any lessee of lessor already holds id (idr_mutex held).
bool drm_lease_lessee_held(drm_master* lessor, int id) {
  drm_master* lessee;
  // Revoked lessees stay on this list with empty tables, so the ids they lost can be leased again.
  list_for_each_entry(lessee, &lessor->lessees, lessee_list) {
    if (idr_find(&lessee->leases, static_cast<unsigned long>(id))) return true;
  }
  return false;
}

// Depth-first walk below top without recursion: the next master after m.
drm_master* drm_lease_next(drm_master* m, drm_master* top) {
  // For a top with lessees A and B, where A has a lessee A1, the order is top, A, A1, B. A last
  // sibling climbs to its lessor until there is a further sibling or top is reached.
  if (!list_empty(&m->lessees)) return list_first_entry(&m->lessees, drm_master, lessee_list);
  while (m != top && m->lessor && m->lessee_list.next == &m->lessor->lessees) m = m->lessor;
  // Stopping here keeps the walk away from top's own siblings, which must not be revoked with it.
  if (m == top) return nullptr;
  return list_entry(m->lessee_list.next, drm_master, lessee_list);
}

// Revokes from top downwards; idr_mutex held.
void _drm_lease_revoke(drm_master* top) {
  for (drm_master* master = top; master; master = drm_lease_next(master, top)) {
    DRM_DEBUG_LEASE("revoke leases for %p %d\n", static_cast<void*>(master), master->lessee_id);
    int object;
    void* entry;
    // Only the ids go; the master stays linked and keeps its lessee_id until drm_lease_destroy
    // runs. Held tests on a revoked lessee then fail for every id.
    idr_for_each_entry(&master->leases, entry, object) idr_remove(&master->leases, static_cast<unsigned long>(object));
  }
}

// Checks the objects of a lease request and fills the lease table.
int fill_object_idr(drm_device* dev, drm_file* file, idr* leases, u32 object_count, const u32* object_ids) {
  auto* objects = static_cast<drm_mode_object**>(kcalloc(object_count, sizeof(drm_mode_object*), GFP_KERNEL));
  if (!objects) return -ENOMEM;
  int ret = 0;
  bool has_crtc = false, has_connector = false, has_plane = false;
  // Number of leading slots in objects that hold a reference; the exit path puts exactly these.
  u32 found = 0;
  for (; found < object_count; found++) {
    objects[found] = drm_mode_object_find(dev, file, object_ids[found], DRM_MODE_OBJECT_ANY);
    if (!objects[found]) {
      ret = -ENOENT;
      goto out;
    }
    if (!drm_mode_object_lease_required(objects[found]->type)) {
      // The rejected object was looked up successfully, so it must be counted for its reference to
      // be put at out. A failed lookup leaves found at the empty slot instead.
      found++;
      DRM_DEBUG_KMS("invalid object for lease\n");
      ret = -EINVAL;
      goto out;
    }
    has_crtc |= objects[found]->type == DRM_MODE_OBJECT_CRTC;
    has_connector |= objects[found]->type == DRM_MODE_OBJECT_CONNECTOR;
    has_plane |= objects[found]->type == DRM_MODE_OBJECT_PLANE;
  }
  // A lease needs at least one CRTC and one connector. A plane is demanded only from clients with
  // universal_planes, because for the others the loop below adds the planes of each CRTC itself.
  if (!has_crtc || !has_connector || (file->universal_planes && !has_plane)) {
    DRM_DEBUG_LEASE("lease validation failed\n");
    ret = -EINVAL;
    goto out;
  }
  for (u32 o = 0; o < object_count; o++) {
    drm_mode_object* obj = objects[o];
    const int id = static_cast<int>(obj->id);
    DRM_DEBUG_LEASE("Adding object %d to lease\n", id);
    // The range [id, id + 1) admits only this id, so an id listed twice finds its slot taken and
    // fails the request instead of being given another number.
    ret = idr_alloc(leases, &drm_lease_idr_object, id, id + 1, GFP_KERNEL);
    if (ret < 0) {
      DRM_DEBUG_LEASE("Object %d cannot be inserted into leases (%d)\n", id, ret);
      goto out;
    }
    // For example, leasing CRTC 40 with primary plane 31 and cursor plane 35 stores 40, 31 and 35.
    // If one of those planes is already in the table, the request fails.
    if (obj->type == DRM_MODE_OBJECT_CRTC && !file->universal_planes) {
      drm_crtc* crtc = obj_to_crtc(obj);
      const int primary = static_cast<int>(crtc->primary->base.id);
      ret = idr_alloc(leases, &drm_lease_idr_object, primary, primary + 1, GFP_KERNEL);
      if (ret < 0) {
        DRM_DEBUG_LEASE("Object primary plane %d cannot be inserted into leases (%d)\n", id, ret);
        goto out;
      }
      if (crtc->cursor) {
        const int cursor = static_cast<int>(crtc->cursor->base.id);
        ret = idr_alloc(leases, &drm_lease_idr_object, cursor, cursor + 1, GFP_KERNEL);
        if (ret < 0) {
          DRM_DEBUG_LEASE("Object cursor plane %d cannot be inserted into leases (%d)\n", id, ret);
          goto out;
        }
      }
    }
  }
  // idr_alloc returns the id it placed, so ret may be positive here, and the caller treats any
  // nonzero result as a failure.
  ret = 0;
out:
  // References are dropped on success too, since the table keeps ids and not objects.
  for (u32 i = 0; i < found; i++)
    if (objects[i]) drm_mode_object_put(objects[i]);
  kfree(objects);
  return ret;
}

}  // namespace

// Creates a lessee of lessor holding the ids of leases (moved into it on
// success, left to the caller on failure).
drm_master* drm_lease_create(drm_master* lessor, idr* leases) {
  drm_device* dev = lessor->dev;
  DRM_DEBUG_LEASE("lessor %d\n", lessor->lessee_id);
  drm_master* lessee = drm_master_create(dev);
  if (!lessee) {
    DRM_DEBUG_LEASE("drm_master_create failed\n");
    return ERR_PTR<drm_master>(-ENOMEM);
  }
  // The checks and the linking share one critical section, so no other request can lease the same
  // object between drm_lease_lessee_held and the insertion.
  mutex_lock(&dev->mode_config.idr_mutex);
  int error = 0;
  int object;
  void* entry;
  idr_for_each_entry(leases, entry, object) {
    error = 0;
    // The object references were put when the table was filled, so an object may have left the
    // device since then.
    if (!idr_find(&dev->mode_config.object_idr, static_cast<unsigned long>(object)))
      error = -ENOENT;
    else if (drm_lease_lessee_held(lessor, object))
      error = -EBUSY;
    if (error) {
      DRM_DEBUG_LEASE("object %d failed %d\n", object, error);
      break;
    }
  }
  if (!error) {
    // Lessee ids come from the topmost master's lessee_idr and are therefore unique across the
    // whole tree. drm_lease_destroy and the revoke request look in that same table.
    drm_master* owner = drm_lease_owner(lessor);
    // Starting at 1 leaves lessee_id 0 for masters that are not lessees, which drm_lease_destroy
    // relies on. An end of 0 means no upper limit.
    const int id = idr_alloc(&owner->lessee_idr, lessee, 1, 0, GFP_KERNEL);
    if (id < 0) {
      error = id;
    } else {
      lessee->lessee_id = id;
      // This reference keeps the lessor alive as long as the lessee exists; drm_lease_destroy puts
      // it.
      lessee->lessor = drm_master_get(lessor);
      list_add_tail(&lessee->lessee_list, &lessor->lessees);
      // The table's ids move into the lessee.
      idr_for_each_entry(leases, entry, object) {
        if (idr_alloc(&lessee->leases, &drm_lease_idr_object, object, object + 1, GFP_KERNEL) < 0) error = -ENOMEM;
        idr_remove(leases, static_cast<unsigned long>(object));
      }
      DRM_DEBUG_LEASE("new lessee %d %p, lessor %d %p\n", lessee->lessee_id, static_cast<void*>(lessee),
                      lessor->lessee_id, static_cast<void*>(lessor));
    }
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
  // The put has to come after the unlock, because drm_lease_destroy takes idr_mutex itself.
  if (error) {
    // A lessee that was linked is unlinked by its teardown.
    drm_master_put(&lessee);
    return ERR_PTR<drm_master>(error);
  }
  return lessee;
}

// A master without a lessor is its own owner.
drm_master* drm_lease_owner(drm_master* master) {
  while (master->lessor) master = master->lessor;
  return master;
}

// Both list heads start out pointing to themselves, so a master that was never leased has no
// lessees and can still be unlinked harmlessly.
void drm_lease_init(drm_master* master) {
  INIT_LIST_HEAD(&master->lessee_list);
  INIT_LIST_HEAD(&master->lessees);
  idr_init(&master->leases);
  idr_init_base(&master->lessee_idr, 1);
}

// For callers that already hold idr_mutex; drm_lease_held would deadlock there. A missing file, or
// a file without a master, is bound by no lease and gets true.
bool _drm_lease_held(drm_file* file, int id) {
  if (!file || !file->master) return true;
  drm_master* master = drm_file_get_master(file);
  if (!master) return true;
  const bool held = drm_lease_held_master(master, id);
  drm_master_put(&master);
  return held;
}

bool drm_lease_held(drm_file* file, int id) {
  if (!file || !file->master) return true;
  drm_master* master = drm_file_get_master(file);
  // file->master may be cleared between the check above and the taking of the reference, hence the
  // second test.
  if (!master) return true;
  bool held;
  // An owner's answer does not depend on its table, so only lessees pay for the mutex.
  if (!master->lessor) {
    held = true;
  } else {
    drm_device* dev = master->dev;
    mutex_lock(&dev->mode_config.idr_mutex);
    held = drm_lease_held_master(master, id);
    mutex_unlock(&dev->mode_config.idr_mutex);
  }
  drm_master_put(&master);
  return held;
}

// Translates a mask numbered over all CRTCs into one numbered over the CRTCs the lessee holds.
// With three CRTCs, of which it holds the first and third, 0b110 becomes 0b010: the second is
// dropped and the third moves to position 1. Owners get their mask back unchanged.
u32 drm_lease_filter_crtcs(drm_file* file, u32 crtcs_in) {
  if (!file || !file->master) return crtcs_in;
  drm_master* master = drm_file_get_master(file);
  if (!master) return crtcs_in;
  u32 crtcs_out = crtcs_in;
  if (master->lessor) {
    drm_device* dev = master->dev;
    mutex_lock(&dev->mode_config.idr_mutex);
    crtcs_out = 0;
    int count_in = 0, count_out = 0;
    drm_crtc* crtc;
    drm_for_each_crtc(crtc, dev) {
      if (drm_lease_held_master(master, static_cast<int>(crtc->base.id))) {
        // Positions from 32 up have no bit in a u32, and shifting by them would be undefined.
        if (count_in < 32 && count_out < 32 && (crtcs_in & (1u << count_in))) crtcs_out |= 1u << count_out;
        count_out++;
      }
      // Advances for CRTCs that are not held as well, or later bits of crtcs_in would be matched
      // to the wrong CRTC.
      count_in++;
    }
    mutex_unlock(&dev->mode_config.idr_mutex);
  }
  drm_master_put(&master);
  return crtcs_out;
}

void drm_lease_destroy(drm_master* master) {
  drm_device* dev = master->dev;
  if (!master->lessor && master->lessee_id == 0 && list_empty(&master->lessees)) {
    // An owner that never leased: no table to change, so no lock to take
    // (devices whose mode configuration was never set up have masters too).
    DRM_DEBUG_LEASE("drm_lease_destroy %d\n", master->lessee_id);
    DRM_DEBUG_LEASE("drm_lease_destroy done %d\n", master->lessee_id);
    return;
  }
  mutex_lock(&dev->mode_config.idr_mutex);
  DRM_DEBUG_LEASE("drm_lease_destroy %d\n", master->lessee_id);
  // Each lessee holds a reference on its lessor, so none is expected to be left by now.
  WARN_ON(!list_empty(&master->lessees));
  if (master->lessee_id != 0) {
    DRM_DEBUG_LEASE("remove master %d from device list of lessees\n", master->lessee_id);
    // Removal happens under idr_mutex, so a revoke request, which searches this table under the
    // same mutex, cannot find a master that is past this point.
    idr_remove(&drm_lease_owner(master)->lessee_idr, static_cast<unsigned long>(master->lessee_id));
  }
  if (master->lessee_list.next) list_del_init(&master->lessee_list);
  mutex_unlock(&dev->mode_config.idr_mutex);
  // Putting the lessor may tear it down through this same function, so the mutex must already be
  // released.
  if (master->lessor) {
    drm_sysfs_lease_event(dev);
    drm_master_put(&master->lessor);
  }
  DRM_DEBUG_LEASE("drm_lease_destroy done %d\n", master->lessee_id);
}

// Locking form of the walk; drm_mode_revoke_lease_ioctl already holds idr_mutex and calls
// _drm_lease_revoke directly.
void drm_lease_revoke(drm_master* top) {
  mutex_lock(&top->dev->mode_config.idr_mutex);
  _drm_lease_revoke(top);
  mutex_unlock(&top->dev->mode_config.idr_mutex);
}

int drm_mode_create_lease_ioctl(drm_device* dev, void* data, drm_file* lessor_priv) {
  auto* cl = static_cast<drm_mode_create_lease*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  if (cl->object_count == 0) {
    DRM_DEBUG_LEASE("no objects in lease\n");
    return -EINVAL;
  }
  if (cl->flags && (cl->flags & ~kLeaseFlags)) {
    DRM_DEBUG_LEASE("invalid flags\n");
    return -EINVAL;
  }
  drm_master* lessor = drm_file_get_master(lessor_priv);
  if (!lessor) return -EINVAL;
  int ret;
  // A lessee cannot lease its objects onward; only a master without a lessor gets past this point.
  if (lessor->lessor) {
    DRM_DEBUG_LEASE("recursive leasing not allowed\n");
    ret = -EINVAL;
    goto out_lessor;
  }
  {
    // The id array is outside input: its size is checked before the
    // allocation and its contents read with the checked copy.
    if (cl->object_count > kMaxIdArrayBytes / sizeof(u32)) {
      ret = -EFAULT;
      goto out_lessor;
    }
    // After the count check this product cannot overflow, even where size_t has 32 bits.
    const size_t bytes = size_t{cl->object_count} * sizeof(u32);
    auto* object_ids = static_cast<u32*>(kmalloc_array(cl->object_count, sizeof(u32), GFP_KERNEL));
    if (!object_ids) {
      ret = -ENOMEM;
      goto out_lessor;
    }
    if (copy_from_user(object_ids, u64_to_user_ptr<const void>(cl->object_ids), bytes)) {
      kfree(object_ids);
      ret = -EFAULT;
      goto out_lessor;
    }
    idr leases;
    idr_init(&leases);
    ret = fill_object_idr(dev, lessor_priv, &leases, cl->object_count, object_ids);
    kfree(object_ids);
    // A failure part-way may leave ids in the table, so it is destroyed on this path too.
    if (ret) {
      DRM_DEBUG_LEASE("lease object lookup failed: %i\n", ret);
      idr_destroy(&leases);
      goto out_lessor;
    }
    const int fd = get_unused_fd_flags(cl->flags & kLeaseFlags);
    if (fd < 0) {
      idr_destroy(&leases);
      ret = fd;
      goto out_lessor;
    }
    DRM_DEBUG_LEASE("Creating lease\n");
    drm_master* lessee = drm_lease_create(lessor, &leases);
    idr_destroy(&leases);
    if (IS_ERR(lessee)) {
      ret = static_cast<int>(PTR_ERR(lessee));
      put_unused_fd(static_cast<unsigned>(fd));
      goto out_lessor;
    }
    // The lessee's file is a second file on the lessor's: this system has
    // no files to open beside a DRM file.
    DRM_DEBUG_LEASE("Allocating lease file\n");
    drm_master_put(&lessee);
    put_unused_fd(static_cast<unsigned>(fd));
    ret = -ENOSYS;
    goto out_lessor;
  }
out_lessor:
  drm_master_put(&lessor);
  DRM_DEBUG_LEASE("drm_mode_create_lease_ioctl failed: %d\n", ret);
  return ret;
}

// Writes at most count_lessees ids but counts every lessee with a nonempty table, so a caller can
// pass 0 to learn the number and then ask again. With three such lessees and room for two, two ids
// are written and 3 is returned.
int drm_mode_list_lessees_ioctl(drm_device* dev, void* data, drm_file* lessor_priv) {
  auto* arg = static_cast<drm_mode_list_lessees*>(data);
  if (arg->pad) return -EINVAL;
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_master* lessor = drm_file_get_master(lessor_priv);
  if (!lessor) return -EINVAL;
  DRM_DEBUG_LEASE("List lessees for %d\n", lessor->lessee_id);
  const user_ptr<void> lessee_ids = u64_to_user_ptr(arg->lessees_ptr);
  u32 count = 0;
  int ret = 0;
  mutex_lock(&dev->mode_config.idr_mutex);
  drm_master* lessee;
  list_for_each_entry(lessee, &lessor->lessees, lessee_list) {
    if (idr_is_empty(&lessee->leases)) continue;
    if (count < arg->count_lessees) {
      DRM_DEBUG_LEASE("Add lessee %d\n", lessee->lessee_id);
      const u32 id = static_cast<u32>(lessee->lessee_id);
      if (copy_to_user(lessee_ids.offset(size_t{count} * sizeof(u32)), &id, sizeof(id))) {
        ret = -EFAULT;
        break;
      }
    }
    count++;
  }
  // After a failed copy count_lessees keeps the caller's value, although some ids may already have
  // been written.
  if (ret == 0) {
    DRM_DEBUG_LEASE("Lessor leases to %d\n", count);
    arg->count_lessees = count;
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
  drm_master_put(&lessor);
  return ret;
}

int drm_mode_get_lease_ioctl(drm_device* dev, void* data, drm_file* lessee_priv) {
  auto* arg = static_cast<drm_mode_get_lease*>(data);
  if (arg->pad) return -EINVAL;
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_master* lessee = drm_file_get_master(lessee_priv);
  if (!lessee) return -EINVAL;
  DRM_DEBUG_LEASE("get lease for %d\n", lessee->lessee_id);
  const user_ptr<void> object_ids = u64_to_user_ptr(arg->objects_ptr);
  u32 count = 0;
  int ret = 0;
  mutex_lock(&dev->mode_config.idr_mutex);
  // A lessee sees just the ids leased to it, while an owner sees every id in the device's object
  // table.
  const idr* object_idr = lessee->lessor ? &lessee->leases : &dev->mode_config.object_idr;
  int object;
  void* entry;
  idr_for_each_entry(object_idr, entry, object) {
    // Ids beyond the caller's room are counted without being written: five objects and a
    // count_objects of 2 give two ids and a returned count of 5.
    if (count < arg->count_objects) {
      DRM_DEBUG_LEASE("adding object %d\n", object);
      const u32 id = static_cast<u32>(object);
      if (copy_to_user(object_ids.offset(size_t{count} * sizeof(u32)), &id, sizeof(id))) {
        ret = -EFAULT;
        break;
      }
    }
    count++;
  }
  if (ret == 0) {
    DRM_DEBUG("lease holds %d objects\n", count);
    arg->count_objects = count;
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
  drm_master_put(&lessee);
  return ret;
}

int drm_mode_revoke_lease_ioctl(drm_device* dev, void* data, drm_file* lessor_priv) {
  auto* arg = static_cast<drm_mode_revoke_lease*>(data);
  DRM_DEBUG_LEASE("revoke lease for %d\n", arg->lessee_id);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_master* lessor = drm_file_get_master(lessor_priv);
  if (!lessor) return -EINVAL;
  int ret = 0;
  mutex_lock(&dev->mode_config.idr_mutex);
  // No reference is taken on the lessee. drm_lease_destroy needs idr_mutex to take it out of this
  // table, so the pointer stays valid until the unlock.
  auto* lessee = static_cast<drm_master*>(idr_find(&drm_lease_owner(lessor)->lessee_idr, arg->lessee_id));
  // The table spans the whole tree, so the id may belong to another lessor's lessee; only the
  // direct lessor may revoke it.
  if (!lessee)
    ret = -ENOENT;
  else if (lessee->lessor != lessor)
    ret = -EACCES;
  else
    _drm_lease_revoke(lessee);
  mutex_unlock(&dev->mode_config.idr_mutex);
  drm_master_put(&lessor);
  return ret;
}

}  // namespace orv
