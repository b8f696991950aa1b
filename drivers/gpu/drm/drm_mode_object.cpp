// Mode objects: ids from the device's object id allocator, lookup with the
// lease filter, references of the counted kinds, the property set of an
// object and the two requests that read and write any object's properties.
#include "include/drm/drm_lease.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"

namespace orv {

// Gives mode objects ids from one table per device and does lookups, reference counting and
// property access on top of it. The table and the id changes are guarded by idr_mutex. Objects
// with a free callback are counted, and a successful find takes a reference on them, so it must be
// paired with a put; for the others get and put do nothing. Each object's properties are two
// parallel arrays of pointers and stored values. The two requests find the object and then either
// read those values or pass a change to the legacy or the atomic path.
int __drm_mode_object_add(drm_device* dev, drm_mode_object* obj, u32 obj_type, bool register_obj,
                          void (*obj_free_cb)(kref* kref)) {
  // An object without a free callback has no count to keep it alive for its users, so adding one
  // to a registered device draws a warning, unless the driver has a load hook.
  WARN_ON(!dev->driver->load && dev->registered && !obj_free_cb);
  mutex_lock(&dev->mode_config.idr_mutex);
  // Unregistered objects hold their id with no pointer: lookups find nothing.
  const int ret = idr_alloc(&dev->mode_config.object_idr, register_obj ? obj : nullptr, 1, 0, GFP_KERNEL);
  // Ids start at 1, which leaves 0 to mean no id. On failure id, type and count stay untouched.
  if (ret >= 0) {
    obj->id = static_cast<u32>(ret);
    obj->type = obj_type;
    if (obj_free_cb) {
      obj->free_cb = obj_free_cb;
      kref_init(&obj->refcount);
    }
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
  return ret < 0 ? ret : 0;
}

int drm_mode_object_add(drm_device* dev, drm_mode_object* obj, u32 obj_type) {
  return __drm_mode_object_add(dev, obj, obj_type, true, nullptr);
}

// Puts the pointer in the place of the null entry reserved by an unregistered add, and so makes
// the object visible to lookups. It must already have its id.
void drm_mode_object_register(drm_device* dev, drm_mode_object* obj) {
  mutex_lock(&dev->mode_config.idr_mutex);
  idr_replace(&dev->mode_config.object_idr, obj, obj->id);
  mutex_unlock(&dev->mode_config.idr_mutex);
}

void drm_mode_object_unregister(drm_device* dev, drm_mode_object* object) {
  WARN_ON(!dev->driver->load && dev->registered && !object->free_cb);
  mutex_lock(&dev->mode_config.idr_mutex);
  // Clearing the id makes a second call harmless: it finds 0 and leaves the table alone.
  if (object->id) {
    idr_remove(&dev->mode_config.object_idr, object->id);
    object->id = 0;
  }
  mutex_unlock(&dev->mode_config.idr_mutex);
}

// Only these three kinds are subject to leases; a framebuffer, for example, is found whatever the
// client leases.
bool drm_mode_object_lease_required(u32 type) {
  return type == DRM_MODE_OBJECT_CRTC || type == DRM_MODE_OBJECT_CONNECTOR || type == DRM_MODE_OBJECT_PLANE;
}

// The checks and the taking of the reference share one hold of idr_mutex, so the entry cannot be
// removed in between. Wrong type, missing lease and unknown id all give the same null result.
drm_mode_object* __drm_mode_object_find(drm_device* dev, drm_file* file, u32 id, u32 type) {
  mutex_lock(&dev->mode_config.idr_mutex);
  auto* obj = static_cast<drm_mode_object*>(idr_find(&dev->mode_config.object_idr, id));
  if (obj && type != DRM_MODE_OBJECT_ANY && obj->type != type) obj = nullptr;
  if (obj && obj->id != id) obj = nullptr;
  if (obj && drm_mode_object_lease_required(obj->type) && !_drm_lease_held(file, static_cast<int>(obj->id)))
    obj = nullptr;
  // A dying counted object is not handed out.
  if (obj && obj->free_cb && !kref_get_unless_zero(&obj->refcount)) obj = nullptr;
  mutex_unlock(&dev->mode_config.idr_mutex);
  return obj;
}

drm_mode_object* drm_mode_object_find(drm_device* dev, drm_file* file, u32 id, u32 type) {
  return __drm_mode_object_find(dev, file, id, type);
}

// The caller must already own a reference; only the lookup may start from an object that could be
// dying.
void drm_mode_object_get(drm_mode_object* obj) {
  if (!obj->free_cb) return;
  DRM_DEBUG("OBJ ID: %d (%d)\n", obj->id, kref_read(&obj->refcount));
  kref_get(&obj->refcount);
}

void drm_mode_object_put(drm_mode_object* obj) {
  if (!obj->free_cb) return;
  DRM_DEBUG("OBJ ID: %d (%d)\n", obj->id, kref_read(&obj->refcount));
  // Dropping the last reference runs free_cb within this call, so the object must not be used
  // afterwards.
  kref_put(&obj->refcount, obj->free_cb);
}

// Appends without looking for duplicates. The searches below stop at the first match, so a
// property attached twice would only ever show its first slot.
void drm_object_attach_property(drm_mode_object* obj, drm_property* property, u64 init_val) {
  drm_device* dev = property->dev;
  if (obj->type == DRM_MODE_OBJECT_CONNECTOR) {
    drm_connector* connector = obj_to_connector(obj);
    WARN_ON(!dev->driver->load && connector->registration_state == DRM_CONNECTOR_REGISTERED);
  } else {
    WARN_ON(!dev->driver->load && dev->registered);
  }
  drm_object_properties* props = obj->properties;
  const int count = props->count;
  // A full set drops the property with nothing but this warning; the caller gets no error.
  if (count == DRM_OBJECT_MAX_PROPERTY) {
    WARN(true,
         "Failed to attach object property (type: 0x%x). Please increase DRM_OBJECT_MAX_PROPERTY by 1 for each "
         "time you see this message on the same object type.\n",
         obj->type);
    return;
  }
  props->properties[count] = property;
  props->values[count] = init_val;
  props->count++;
}

// Changes only the stored value. For an atomic driver's mutable property it warns, since readers
// take that value from the current state once there is one, but it still stores.
int drm_object_property_set_value(drm_mode_object* obj, drm_property* property, u64 val) {
  WARN_ON(drm_drv_uses_atomic_modeset(property->dev) && !(property->flags & DRM_MODE_PROP_IMMUTABLE));
  for (int i = 0; i < obj->properties->count; i++) {
    if (obj->properties->properties[i] == property) {
      obj->properties->values[i] = val;
      return 0;
    }
  }
  return -EINVAL;
}

namespace {

// Whether the object keeps its mutable values in a current atomic state.
bool has_current_state(drm_mode_object* obj) {
  switch (obj->type) {
    case DRM_MODE_OBJECT_CONNECTOR:
      return obj_to_connector(obj)->state != nullptr;
    case DRM_MODE_OBJECT_CRTC:
      return obj_to_crtc(obj)->state != nullptr;
    case DRM_MODE_OBJECT_PLANE:
      return obj_to_plane(obj)->state != nullptr;
    default:
      return false;
  }
}

}  // namespace

int __drm_object_property_get_value(drm_mode_object* obj, drm_property* property, u64* val) {
  // Atomic drivers keep their mutable values in the objects' current states
  // (the caller holds the object's lock); an object that has none yet (before
  // the driver's reset) still has only the stored value.
  // Only a property attached to the object has a value on it.
  for (int i = 0; i < obj->properties->count; i++) {
    if (obj->properties->properties[i] != property) continue;
    if (drm_drv_uses_atomic_modeset(property->dev) && !(property->flags & DRM_MODE_PROP_IMMUTABLE) &&
        has_current_state(obj))
      return drm_atomic_get_property(obj, property, val);
    *val = obj->properties->values[i];
    return 0;
  }
  return -EINVAL;
}

int drm_object_property_get_value(drm_mode_object* obj, drm_property* property, u64* val) {
  WARN_ON(drm_drv_uses_atomic_modeset(property->dev));
  return __drm_object_property_get_value(obj, property, val);
}

// Writes id and value at the same index of two user arrays. The count is updated only on success,
// so a failed call leaves the caller's room as it was.
int drm_mode_object_get_properties(drm_mode_object* obj, bool atomic, user_ptr<u32> prop_ptr,
                                   user_ptr<u64> prop_values, u32* arg_count_props) {
  u32 count = 0;
  for (int i = 0; i < obj->properties->count; i++) {
    drm_property* prop = obj->properties->properties[i];
    // Atomic properties are left out of the count as well when the client is not atomic.
    if ((prop->flags & DRM_MODE_PROP_ATOMIC) && !atomic) continue;
    // Counting goes on when the room is used up: with 5 visible properties and room for 2, two
    // pairs are written and 5 is returned.
    if (*arg_count_props > count) {
      u64 val;
      const int ret = __drm_object_property_get_value(obj, prop, &val);
      if (ret) return ret;
      const u32 id = prop->base.id;
      if (copy_to_user(user_ptr<void>(prop_ptr.offset(count * sizeof(u32)).addr()), &id, sizeof(id)))
        return -EFAULT;
      if (copy_to_user(user_ptr<void>(prop_values.offset(count * sizeof(u64)).addr()), &val, sizeof(val)))
        return -EFAULT;
    }
    count++;
  }
  *arg_count_props = count;
  return 0;
}

// Searches only what is attached to this object, so the id of a property that exists elsewhere
// gives null.
drm_property* drm_mode_obj_find_prop_id(drm_mode_object* obj, u32 prop_id) {
  for (int i = 0; i < obj->properties->count; i++)
    if (obj->properties->properties[i]->base.id == prop_id) return obj->properties->properties[i];
  return nullptr;
}

int drm_mode_obj_get_properties_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* arg = static_cast<drm_mode_obj_get_properties*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_modeset_acquire_ctx ctx;
  int ret;
  // The values may come from current atomic states, so all mode-setting locks are held. The
  // closing macro can run the block again after lock contention, which is why the reference is
  // taken and dropped inside it.
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
  {
    drm_mode_object* obj = drm_mode_object_find(dev, file, arg->obj_id, arg->obj_type);
    if (!obj) {
      ret = -ENOENT;
      goto out;
    }
    if (!obj->properties) {
      ret = -EINVAL;
    } else {
      ret = drm_mode_object_get_properties(obj, file->atomic, u64_to_user_ptr<u32>(arg->props_ptr),
                                           u64_to_user_ptr<u64>(arg->prop_values_ptr), &arg->count_props);
    }
    drm_mode_object_put(obj);
  }
// A failed lookup jumps here rather than returning, so that the locks are still released.
out:
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  return ret;
}

namespace {

int set_property_legacy(drm_mode_object* obj, drm_property* prop, u64 prop_value) {
  drm_device* dev = prop->dev;
  drm_mode_object* ref;
  drm_modeset_acquire_ctx ctx;
  int ret = -EINVAL;
  // A successful check may take a reference on the object the value names. It is kept across the
  // hook and given back after the locks are released.
  if (!drm_property_change_valid_get(prop, prop_value, &ref)) return -EINVAL;
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
  switch (obj->type) {
    case DRM_MODE_OBJECT_CONNECTOR:
      ret = drm_connector_set_obj_prop(obj, prop, prop_value);
      break;
    case DRM_MODE_OBJECT_CRTC:
      ret = drm_mode_crtc_set_obj_prop(obj, prop, prop_value);
      break;
    case DRM_MODE_OBJECT_PLANE:
      ret = drm_mode_plane_set_obj_prop(obj_to_plane(obj), prop, prop_value);
      break;
    default:
      ret = -EINVAL;
      break;
  }
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  drm_property_change_valid_put(prop, ref);
  return ret;
}

// Atomic drivers: one transaction holding the property's new value (or the
// connector's DPMS change), committed; lock contention clears it and retries.
int set_property_atomic(drm_mode_object* obj, drm_file* file, drm_property* prop, u64 prop_value) {
  drm_device* dev = prop->dev;
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) return -ENOMEM;
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  // Has to be set before anything is added to the state, because the locks are taken through this
  // context.
  state->acquire_ctx = &ctx;
  int ret;
  for (;;) {
    // DPMS has its own helper, which also commits; other properties are set first and committed
    // only if that succeeded.
    if (prop == dev->mode_config.dpms_property) {
      ret = obj->type == DRM_MODE_OBJECT_CONNECTOR
                ? drm_atomic_connector_commit_dpms(state, obj_to_connector(obj), static_cast<int>(prop_value))
                : -EINVAL;
    } else {
      ret = drm_atomic_set_property(state, file, obj, prop, prop_value);
      if (!ret) ret = drm_atomic_commit(state);
    }
    if (ret != -EDEADLK) break;
    // The collected object states depend on locks that the backoff gives up, so they are thrown
    // away first and the next pass builds them afresh.
    drm_atomic_state_clear(state);
    (void)drm_modeset_backoff(&ctx);
  }
  drm_atomic_state_put(state);
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

}  // namespace

// The reference from the lookup is held for the whole change. An object without properties, or a
// property not attached to it, gives -EINVAL.
int drm_mode_obj_set_property_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* arg = static_cast<drm_mode_obj_set_property*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_mode_object* arg_obj = drm_mode_object_find(dev, file, arg->obj_id, arg->obj_type);
  if (!arg_obj) return -ENOENT;
  int ret = -EINVAL;
  drm_property* property = nullptr;
  if (arg_obj->properties) property = drm_mode_obj_find_prop_id(arg_obj, arg->prop_id);
  if (property) {
    if (drm_drv_uses_atomic_modeset(dev)) {
      ret = set_property_atomic(arg_obj, file, property, arg->value);
    } else {
      ret = set_property_legacy(arg_obj, property, arg->value);
    }
  }
  drm_mode_object_put(arg_obj);
  return ret;
}

}  // namespace orv
